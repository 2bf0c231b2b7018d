#pragma once
#include "SwitchingList.h"
#include "SwitchingRun.h"
#include "SwitchingTables.h"
#include <platform/Dialogs.h>
#include <QAbstractItemView>
#include <QMainWindow>
#include <functional>
#include <QList>
#include <optional>

class PlotView;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The ABD0100.1.8 Appendix 1 switching-transients window: test and type
// selection, the grid of transient permutations, the preview of one row,
// the run and the report. It tells whoever opened it that it has closed
// through `closed`; it never reaches into another window.
class frmABD0100Dips : public QMainWindow, private switching::SwitchingRunView {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "ABD0100.1.8 Appendix 1: Switching Transients";

    explicit frmABD0100Dips(QWidget* parent = nullptr);

    switching::SwitchingTest test{*this};

    // Event handlers, callable by tests.
    void Form_Activate();
    void optTestTable_Click(int index);
    void cmbTestNumber_Click();
    void txtVNom_Validate();
    void txtUserDelay_Validate();
    void grdSettings_Click(int row);
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    void mnuFPrint_Click();
    void mnuECopy_Click();
    void mnuECut_Click();
    void mnuEPaste_Click();
    void cmdStart_Click();
    void cmdAbort_Click();

    int GetSelectedGroupIndex() const;
    int typeNumber() const;
    bool dataChanged() const { return m_dataChanged; }
    QString currentTestFile() const { return m_testFile; }
    int previewRow() const { return m_previewRow; }
    const switching::PreviewSamples& previewData() const { return m_preview; }
    QString statusText() const;
    PlotView* previewGraph() const { return pegoGraphic; }
    QList<switching::GridRow> gridRows() const;
    void setGridRows(const QList<switching::GridRow>& rows);

signals:
    void closed();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void openChosen(QString name);
    void save(std::function<void()> then);
    void saveAs(std::function<void()> then);
    bool m_closeAnswered = false;
    void buildUi();
    QWidget* buildSelection();
    QWidget* buildValues();
    QWidget* buildUserData();
    void buildMenus();
    void SetupGridHeaders();
    void setGridRowCount(int rows);
    void fillGrid(const switching::FilledGrid& g);
    bool loadTable(switching::TestSelection s);
    void drawFrame(int titleNumber, float v);
    void rebuildPreview(int row);
    void refreshPreviewFrame(float v);
    void UpdateOutputRelayButtons();
    bool saveTo(const QString& path);
    // The boxes an action takes at the moment of use; false when one is refused.
    bool takeEntries();
    FileDialogOptions testFileDialog(const QString& title) const;
    switching::TestValues currentValues() const;
    void applyValues(const switching::TestValues& v);
    QString tablePath(switching::TestSelection s) const;
    float presentVoltage() const;
    void refuseEntry();
    // Gives each number box its rule with the source's present limits.
    void refreshEntryRules();

    // SwitchingRunView
    void setStatus(const QString& text) override;
    void setRunning(bool running) override;
    // A file or edit action of the window's own, refused whole while its
    // run goes on.
    std::function<void()> ownFileAction(void (frmABD0100Dips::*act)());
    std::optional<QAbstractItemView::EditTriggers> m_editTriggers;  // the grid's, before the run
    void setStartEnabled(bool on) override;
    void setAbortEnabled(bool on) override;
    void showRelay(bool closed) override;
    switching::Snapshot snapshot() override;
    static bool SameTest(const switching::Snapshot& a, const switching::Snapshot& b);
    // The record of a report with no run: the selection as the window shows it.
    // The record of the selection shown, with no run's result or times.
    switching::SwitchingRecord selectionRecord(const switching::Snapshot& s) const;
    void showBuild(const switching::TransientList& list, int row) override;

    switching::TransientTable m_table;
    switching::PreviewSamples m_preview{};
    QString m_tableFolder;
    QString m_testFile;
    QString m_lastDialogFile;
    bool m_dataChanged = false;
    bool m_filling = false;       // the grid is being filled by the program
    bool m_selecting = false;     // a selection is being made by the program
    bool m_closeAfterRun = false;
    bool m_activated = false;
    float m_vnomRestore = 0;
    // A user test file has just set the nominal values and the window waits
    // for the activation its file dialog's closing brings: that activation
    // keeps them; every other one reads the source.
    bool m_keepLoadedAtActivation = false;
    int m_previewRow = 1;
    switching::GridRow m_copyBuffer;

    QGroupBox* fraTestSelection = nullptr;
    QList<QRadioButton*> optTestTable;
    QLabel* lblTestType = nullptr;
    QComboBox* cmbTestNumber = nullptr;
    QLabel* lblMs = nullptr;
    QTableWidget* grdSettings = nullptr;
    QLineEdit *txtVNom = nullptr, *txtFNom = nullptr, *txtFreqF1 = nullptr, *txtFreqF2 = nullptr;
    QLineEdit *txtUserDelay = nullptr, *txtRepeat = nullptr;
    QList<QLabel*> lblDim;
    QCheckBox* chkRetrigger = nullptr;
    QGroupBox* fraPhase = nullptr;
    QList<QCheckBox*> chkPhase;
    QPushButton *cmdStart = nullptr, *cmdAbort = nullptr, *cmdOutputOn = nullptr, *cmdOutputOff = nullptr;
    QPushButton* cmdPrint = nullptr;
    QLineEdit *txtTestedBy = nullptr, *txtEUT = nullptr, *txtSite = nullptr, *txtTemp = nullptr;
    QLineEdit *txtHumidity = nullptr, *txtPressure = nullptr, *txtComment = nullptr;
    PlotView* pegoGraphic = nullptr;
    QLabel* lblPreViewNo = nullptr;
    QLabel* statusPanel = nullptr;
    QAction *mnuFPrint = nullptr, *mnuRStart = nullptr, *mnuRAbort = nullptr;
};

#pragma once
#include "FirmwareReport.h"
#include "FirmwareRun.h"
#include "FirmwareSelection.h"
#include "GroupTestFile.h"
#include <core/ui/ClosingDialog.h>
#include <QList>
#include <QMap>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QVBoxLayout;

// The skeleton the DO-160 and legacy MIL-STD-704 windows share: the test
// boxes on their tabs, the observations tab, the standard and phase
// options, the user data, Start, Abort, Select All, Unselect All, Print
// Report, the status and progress bars and the File and Run menus. The
// window shows its FirmwareSelection and writes the operator's changes into
// it; the run, the files and the reports work on the selection.
class frmFirmwareTest : public ClosingDialog, protected FirmwareRunView {
    Q_OBJECT
    FirmwareSelection m_ownSelection;  // unless a subclass keeps the selection

public:
    ~frmFirmwareTest() override;

    FirmwareSelection& selection;
    std::unique_ptr<FirmwareRun> run;

    // Handlers.
    virtual void Form_Activate() = 0;
    void cmdStart_Click();
    void cmdAbort_Click();
    void cmdSelect_Click();
    void cmdUnselect_Click();
    void cmdPrint_Click();
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    void tabSections_Click(int index);

    // Shows the selection's present state in the controls.
    void refreshFromSelection();
    // The printed report's page of the last run as the window shows it now.
    FirmwarePage printedPage() const;
    // What a report prints: the run's record with the boxes' user data.
    ReportInfoRec printedRecord() const;
    QString statusText() const override;
    QString testTimeText() const;

protected:
    frmFirmwareTest(FirmwareSelection sel, QWidget* parent);
    // The selection lives in the subclass (it outlives this base).
    frmFirmwareTest(FirmwareSelection* external, QWidget* parent);
    // Builds the common controls; the subclass adds its own options below
    // the standard's (`column`) or as columns of their own in the options'
    // row (called from the subclass constructor).
    void buildWindow(const QString& caption, int helpTopic);
    virtual void addOwnOptions(QVBoxLayout* column, QHBoxLayout* row)
    {
        (void)column;
        (void)row;
    }
    // Buttons of the window's own, after Start and Abort.
    virtual void addOwnButtons(QBoxLayout* row) { (void)row; }
    virtual void refreshOwnOptions() {}
    // Takes the window's own entry boxes at the moment an action (Start,
    // Save, Print) uses them, the focus perhaps still in one; false when one
    // is refused (told by its message): the action then stops.
    virtual bool takeOwnEntries() { return true; }
    // The tool tips of the tabs, by the tab's caption.
    void setTabToolTips(const QMap<QString, QString>& tips);
    // After File > Open has read a file into the selection; `before` is the
    // selection as it was (the window's own rules for the loaded options).
    // The file's standard and group take effect as the operator's choice of
    // them does: the test durations follow.
    virtual void fileOpened(const FirmwareSelection& before);
    virtual void optStandard_Click(int index) = 0;
    virtual void optPhase_Click(int index) = 0;
    // A test box changed (by the operator or the program).
    virtual void testBox_Click();
    void updateTestTime();
    FirmwareSourceFacts facts() const;

    void closeEvent(QCloseEvent* e) override;
    // The word-processor report: its name (nothing when abandoned) and the writing.
    virtual std::optional<QString> chooseWordReportName();
    virtual ReportResult writeWordReport(const QString& path);
    // What the box of a saved report adds (the parts the last report could
    // not fill from its run); empty: nothing.
    virtual QString savedReportNote() const { return {}; }
    // What the printed page shows after the test conditions.
    virtual QList<PageLine> printedSummary() const { return {}; }
    // What a report prints: the boxes, revision, group and phase the last
    // run started with (the window's before any run), with the user data
    // and observations as the window holds them now; and that run's output.
    FirmwareSelection reportedSelection() const;
    OutputMode reportedOutputMode() const;
    void showEvent(QShowEvent* e) override;
    // Activation runs again when the window becomes active after another
    // window of the program (not after a message box or a file dialog).
    bool event(QEvent* e) override;
    // The test group whose boxes a tab shows (-1: none).
    virtual int groupOfTab(int tabIndex) const { return tabIndex < selection.groups.size() ? tabIndex : -1; }
    void fitToContents();

    // FirmwareRunView
    void setStatus(const QString& text) override;
    void setProgress(int value, int maximum) override;
    void markBox(int group, int index, bool running) override;
    void setLocked(bool locked) override;
    void setTestTime(const QString& text) override;
    void showOutputState() override;
    virtual void setOwnOptionsLocked(bool locked) { (void)locked; }

    QGroupBox* optionFrame(const QString& name, const QString& title, const QStringList& captions,
                           QList<QRadioButton*>& buttons, const std::function<void(int)>& clicked);

    bool m_syncing = false;
    bool m_closePending = false;
    bool m_activated = false;
    bool m_otherWindowActive = false;  // another program window took the focus
    QString m_dialogName;
    QTabWidget* tabSections = nullptr;
    QWidget* options = nullptr;  // the option frames, below the tabs
    QList<QWidget*> fraTestMode;
    QList<QList<QCheckBox*>> chk;
    QList<QRadioButton*> optStandard, optPhase;
    QGroupBox* fraStandard = nullptr;
    QGroupBox* fraPhase = nullptr;
    QLabel* lblTestTime = nullptr;
    QLabel* lblFNom = nullptr;
    QLabel* imgOutput = nullptr;
    QLabel* lblOutput = nullptr;
    QLineEdit *txtEUT = nullptr, *txtTestedBy = nullptr, *txtComment = nullptr, *txtSite = nullptr,
              *txtTemp = nullptr, *txtHumidity = nullptr, *txtPressure = nullptr;
    QPlainTextEdit* txtObservations = nullptr;
    QPushButton *cmdStart = nullptr, *cmdAbort = nullptr, *cmdSelect = nullptr, *cmdUnselect = nullptr,
                *cmdPrint = nullptr;
    QAction *mnuFPrint = nullptr, *mnuRAll = nullptr, *mnuRStop = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusPanel = nullptr;
    int m_helpTopic = 0;

private:
    bool ownRunRefuses();
    GroupFileMenu fileMenu();
};

#pragma once
#include "StepGrid.h"
#include "StepValidation.h"
#include "TransientProgramFile.h"
#include "TransientRun.h"
#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

// "Transient List Editor": the transient program as a grid of up to 100
// steps with its data-entry, phase, run, trigger and pacing options; the
// program files (.tls) and the autosave file; the run of the program on the
// source. One instance, modeless, opened from the main window. The run is
// the window-free TransientRunner; the grid logic is the StepGrid services.
class frmTrans : public QMainWindow, private transient::TransientRunView {
    Q_OBJECT
public:
    explicit frmTrans(QWidget* parent = nullptr);
    ~frmTrans() override;

    // ---- controls ----
    QTableWidget* grdRegs = nullptr;
    QLineEdit* txtComment = nullptr;
    QLabel* lblGrid = nullptr;
    QGroupBox* fraMode = nullptr;
    std::array<QRadioButton*, 2> optData{};
    QCheckBox* chkCycles = nullptr;
    QCheckBox* chkSteady = nullptr;
    QLineEdit* txtVNom = nullptr;
    QLineEdit* txtFNom = nullptr;
    QGroupBox* fraPhase = nullptr;
    std::array<QCheckBox*, 3> chkPhase{};
    std::array<QRadioButton*, 2> optMode{};
    QLineEdit* txtMode = nullptr;
    std::array<QRadioButton*, 3> optTrigSource{};
    QGroupBox* fraStep = nullptr;
    QRadioButton* optAuto = nullptr;
    QRadioButton* optOnce = nullptr;
    QCheckBox* chkBanner = nullptr;
    QCheckBox* chkMonitor = nullptr;
    QLabel* lblTrigger = nullptr;
    QLineEdit* txtTrigger = nullptr;
    std::array<QToolButton*, 2> spnTrigger{};
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    QLabel* StatusBar1 = nullptr;
    QAction* mnuFNew = nullptr;
    QAction* mnuFPrint = nullptr;
    QAction* mnuTRun = nullptr;
    QAction* mnuTStop = nullptr;

    QString CurrentFileName;
    // The grid label while the list belongs to no file.
    static constexpr const char* NewListCaption = "T&ransient List: <NEW>";
    // Where Print writes a PDF instead of asking for a printer (tests).
    QString printToPdf;

    steps::TableStepGrid& grid() { return *m_grid; }
    transient::TransientRunner& runner() { return *m_runner; }
    // A run is in progress from its Start's first line (its checks, the
    // relay question and the error read before the programming included)
    // to its end.
    bool RunInProgress() const { return m_runner->active(); }
    // The autosave file of the window.
    static QString AutosaveFile();
    // The program ends with the window open: the program it shows is kept
    // in the autosave file, as its closing keeps it (outside a run).
    void KeepProgramAtProgramEnd();

    // ---- handlers ----
    void cmdStart_Click();
    void cmdStop_Click();
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void openChosen(const QString& path);
    void mnuFSave_Click();
    void mnuFAs_Click();
    void mnuFPrint_Click();
    void mnuEInsert_Click();
    void mnuEDelete_Click();
    void optData_Click(int index);
    void optMode_Click(int index);
    void optTrigSource_Click(int index);
    void chkCycles_Click();
    void chkMonitor_Click();
    void txtVNom_LostFocus();
    void txtFNom_LostFocus();
    void spnTrigger_Click(int index);
    // The grid's LeaveCell: validates the cell left; the message, if any,
    // goes to an information box.
    void LeaveCell(int row, int column);
    void RightClick(int row, int column);
    void Form_Activate();

    // ---- grid and program ----
    void ClearTransientGrid();
    void SetRowCells(int row);
    int LastUsedRow(int startRow) const;
    transient::TransientProgram program() const;
    // The program into the window; returns the steps whose waveform the
    // source's catalogue does not hold now, each named.
    QStringList setProgram(const transient::TransientProgram& p);
    bool SaveTransientList(const QString& path);
    bool LoadTransientList(const QString& path);
    QString PrintReport(QPrinter& printer);
    QString printSubtitle() const;
    int printLastRow() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The editor of the grid cell being edited; nothing when none is open.
    QWidget* openCellEditor() const;
    // A cell still being edited when Start, Run or Save uses the grid (the
    // focus stays in its editor): its text goes through the column's rule
    // now; false when that entry was refused.
    // True, after saying which, when a step's waveform name could not be
    // saved and read back (Save and Save As then write nothing).
    bool unsavableWaveforms();
    void build();
    void buildMenus();
    void InitTransientGrid(bool absolute);
    void setRowLists(int row);
    void applyColumnLayout();
    steps::ValidationContext validationContext() const;
    transient::RunSettings runSettings() const;
    QStringList waveformList() const;

    // TransientRunView
    void setRunning(bool running) override;
    void setStatus(const QString& text) override;
    void selectRow(int row) override;
    void setNominal(const QString& vNom, const QString& fNom) override;
    void setMonitorEnabled(bool enabled) override;

    std::unique_ptr<steps::TableStepGrid> m_grid;
    std::unique_ptr<transient::TransientRunner> m_runner;
    bool m_inGridUpdate = false;
    int m_prevRow = -1, m_prevCol = -1;
};

frmTrans* TransientWindow();

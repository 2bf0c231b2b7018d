#pragma once
#include "EutAcquisition.h"
#include "Library.h"
#include "Limits.h"
#include "ProfileControls.h"
#include "ProfileHooks.h"
#include "SequenceModel.h"
#include "TableReport.h"
#include "TableRun.h"
#include "reports/TestReport.h"
#include <platform/Dialogs.h>
#include <QMainWindow>
#include <array>
#include <memory>

class PlotView;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHelpEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

// The test-table window of a standard: test libraries, power groups, the
// test table and the step grid with its Edit and File menus, the run, the
// EUT measurements with their graphs and spectrum grids, and the report.
// One class serves every standard: the profile binding says which. All
// logic lives in the engine (src/compliance/tables); this class shows it.
class frmTestTables : public QMainWindow, public tables::TableRunView, public tables::EutAcquisitionView {
    Q_OBJECT
public:
    // appPath: the folder the libraries lie in, with the measurement data in
    // its Reports folder; empty: the shipped libraries, with the data in the
    // user's own Reports folder.
    // storedRevision: the remembered library list position, taken at load
    // when the profile reads it.
    explicit frmTestTables(tables::ProfileBinding profile, const QString& appPath = {}, QWidget* parent = nullptr,
                           int storedRevision = 0);
    ~frmTestTables() override;

    const tables::TestTableProfile& profile() const { return *m_profile.data; }

    // Life cycle (load runs in the constructor).
    void Form_Activate();

    // Libraries, groups, test rows.
    void cmbAirFrame_Click(int index);
    void optTestTable_Click(int index);
    void grdTestNumbers_Click(int row);
    int GetSelectedGroupIndex() const;
    bool SelectPowerGroupTable(int group);

    // File menu.
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    // Save As; `done` gets whether the file was saved, once it has closed.
    void saveAs(std::function<void(bool)> done);
    void openChosen(const QString& picked);
    void mnuFPrint_Click();
    // Edit menu (on the grid of the selected section).
    void mnuECopy_Click();
    void mnuECut_Click();
    void mnuEPaste_Click();
    void mnuEInsert_Click();
    void mnuEDelete_Click();

    // Run.
    void cmdStart_Click();
    void cmdAbort_Click();
    // Stop and Run > Stop: beside another window's run, in a window whose
    // own test and acquisition are idle, they stop nothing and say why.
    void stopPressed();
    void cmdOutputOn_Click();
    void cmdOutputOff_Click();
    void cmbTestFrequency_Click(int index);

    // Measurements.
    void cmdUpdateMeas_Click();
    void cmdAutoAcquire_Click();
    void cmdResetPeak_Click();
    void cmdMeasAbort_Click();
    void cmdFileRead_Click();
    void cmdDispSettings_Click();
    void ShowMeasDisplay(bool threePhase);
    void optPhsWave_Click(int phase);
    void optPhsSpectrum_Click(int phase);
    void optPhsTable_Click(int phase);

    // State a caller (and a test) may look at.
    tables::SequenceModel& sequence() { return *m_seq; }
    tables::TestTableModel& testTable() { return m_table; }
    const tables::RevisionFolder& revision() const { return m_revision; }
    const tables::DistortionLimits& limits() const { return m_limits; }
    const tables::EutReadings& readings() const { return m_readings; }
    ReportInfoRec& reportRecord() { return m_info; }
    tables::TableRun& run() { return *m_run; }
    // The last report written (empty when none).
    QString lastReport() const { return m_lastReport; }
    // Run when the window closes, with the library list position (the
    // registry keeps the standard's own globals).
    std::function<void(int listIndex)> onClosed;

signals:
    // A link cell of the test table asks for another window (the registry
    // opens it; this window is not touched when that one closes).
    void linkOpened(const QString& window, const QString& caption);

public:
    // TableRunView.
    void setRunning(bool running) override;
    void setStatus(const QString& text) override;
    void setStepProgress(const QString& label, int value, int maximum) override;
    void setTestProgress(const QString& label, int value, int maximum) override;
    void selectRows(int first, int last) override;
    void showOutputState(bool on) override;
    void showTestFrequency(int index) override;
    int shownTestFrequency() const override;
    std::optional<bool> trigOutBotNow() const override;
    // TableBoxes: the engine's boxes, shown with the normal pointer.
    void tell(const QString& text, MsgIcon icon) override;
    bool askYesNo(const QString& text, MsgIcon icon, bool defaultNo) override;
    bool askOkCancel(const QString& text, MsgIcon icon, bool defaultCancel) override;
    // EutAcquisitionView.
    void setBusy(bool busy) override;
    void setAcquiring(bool acquiring, bool sweep) override;
    void showReadings(const tables::EutReadings& readings, bool threePhase) override;
    void peakReset(int phase) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    // A Save or Save As that failed: the status line and the boxes say so.
    void saveFailed(const QString& error);
    // Building (frmTestTables.cpp).
    void buildMenus();
    void fitToScreen();
    QWidget* buildSelectionPage();
    QWidget* buildControlPage();
    QWidget* buildMeasurementPage();
    QWidget* buildUserData();
    void placeUserData();
    QWidget* buildTopBar();
    // The measurement page's row for the profile's own controls.
    QWidget* buildProfileControls(QWidget* parent);
    void Form_Load();
    void loadSteps();
    // Captions, codes and availability of the groups at the present revision.
    void applyGroupRules();
    // The group label; after File > New in the profile's own form where it has one.
    QString groupLabel(int group, bool afterFileNew = false) const;
    void InitListDefaults();
    void DownloadWaveformList();
    void Display_Steady_State_Settings();
    // The non-empty catalogue names from catalogue position `from` on.
    void addCatalogueWaveforms(QComboBox* list, int from);
    void UpdateOutputRelayButtons();
    void tabSections_Click(int index);
    void setGroupButton(int group);
    void showGroupChecked(int group);
    void applyFrequencyAfterGroup(int group);
    void loadTestRow(int row);
    // The link cells of the group's test table; the link row a table row
    // belongs to (0: none); the rows' heights.
    void decorateLinkRows();
    void fitTestTableRows();
    int linkFirstRow() const;
    bool isLinkCell(int row, int column) const;

    // Grids and files (frmTestTablesEdit.cpp).
    void fillTestTableGrid();
    void fillSequenceGrid();
    void refreshSequenceCell(int row, int col);
    void ShowFrequencyColumns(bool show);
    void ShowPhaseDataColumns(bool show);
    void applyColumnVisibility();
    void grdSettings_RowChanged(int row);
    void grdSettings_Edited(int row, int col);
    // A step cell still being edited (the focus in its editor when a menu
    // command or shortcut is used) hands its text to the grid through the
    // column's rule; false when that entry was refused.
    void afterSequenceLoaded();
    // Asks before unsaved step edits are lost; false when the operator
    // chose to save and the save did not happen (the edits stay).
    // Asks about unsaved step edits (Yes saves them first); `done` gets
    // whether the action may go on.
    void confirmDiscardEdits(std::function<void(bool)> done);
    bool m_closeAnswered = false;
    tables::TableReportRequest reportRequest();
    int activeSequenceRow() const;
    int activeTableRow() const;
    QString fileFilter() const;
    FileDialogOptions testFileDialog(const QString& title) const;
    void presetDialogFolder();
    tables::ReportRunFacts reportFacts() const;
    void fitTestTableColumns();
    void fitRowNumberColumn();
    bool showCutCellText(const QHelpEvent* e);
    void showTablePointer();
    int cellTextMargin() const;

    // Run (frmTestTablesRun.cpp).
    tables::RunOptions runOptions() const;
    void fillReportRecordAtStart();
    void takeRunEnd();
    // Print and "Test in progress" once the run's checks let it go on.
    void showRunGoingAhead();
    tables::RanTest shownTest() const;
    // The run a report is the record of: the last run, as long as the
    // group, library and output it ran on are still selected (steps loaded
    // since do not end it: the run's own are kept).
    const tables::RanTest* standingRun() const;
    // The steps on hand came from the selected group and library.
    bool heldIsSelected() const;
    // Another group or library ends the last run's record: the report is
    // the selection's again, with no run's result or times.
    void dropRunRecord();
    bool ownRunRefuses();
    // The record of a window that has run nothing.
    ReportInfoRec loadRecord() const;
    void dropRunRecordForOtherSelection();
    void fillLoadRecord();
    void markHeldTestRow();
    // The test a sequence file holds: the description of the selected
    // table's row whose file it is, else the file's own description.
    QString testOfFile(const QString& path) const;
    QString GetStepTimeText(int row) const;
    void selectTestFrequencySilently(int index);

    // Measurements (frmTestTablesMeas.cpp).
    void reloadLimits(tables::LimitsTrigger trigger);
    void showLimits();
    void acquireAfterRun();
    void syncAcquisition();
    void showScalars();
    void showScalarTexts();
    // The total's caption; a second caption padded off after it names the
    // unbalance box beside the total where the profile gives that box no label.
    void showTotalCaption(const QString& text);
    void showWaveforms();
    void showSpectra();
    void Display_Spectrum_Grid(int phase);
    // Fills cells (and the grid widget when one is given) with the spectrum
    // of the readings on hand, judged against limits at frequency.
    void fillSpectrumCells(int phase, const tables::DistortionLimits& limits, double frequency,
                           tables::CellGrid& cells, QTableWidget* shown);
    void setupWaveformGraph(int phase);
    void setupSpectrumGraph(int phase);
    void ShowPassFail();
    void LoadMeasDataFile(int index);
    void tabLoadMeas_Click(int index);
    int samplesPerChannel() const;

    tables::ProfileBinding m_profile;
    QString m_appPath;
    int m_storedRevision = 0;
    tables::RevisionFolder m_revision;
    int m_groupIndex = 0;
    int m_frequencyEntry = 0;  // the test frequency in use: a refused pick goes back to it
    QString m_testDescription;
    tables::TestTableModel m_table;
    std::unique_ptr<tables::SequenceModel> m_seq;
    std::unique_ptr<tables::TableRun> m_run;
    tables::EutReadings m_readings;
    std::unique_ptr<tables::EutAcquisition> m_acq;
    // The profile's own controls; made before the pages that hold them.
    std::unique_ptr<tables::ProfileControls> m_controls;
    tables::DistortionLimits m_limits;
    ReportInfoRec m_info;
    // The group, library, test and table the steps were loaded from (the
    // selection may move on without loading others), and what the last run
    // that went ahead ran.
    std::optional<tables::RanTest> m_held;
    std::optional<tables::RanTest> m_ran;
    QString m_lastReport;
    QString m_reportsFolder;  // the data files' folder unless the report folder takes them
    const QString& useDataFolder();
    qint64 m_totalTestSeconds = 0;
    bool m_loading = false;
    bool m_filling = false;
    bool m_inActivate = false;
    bool m_awayToOtherWindow = false;
    bool m_closeConfirmed = false;
    bool m_testRunning = false;
    bool m_closeAfterRun = false;  // a close asked during a run: it follows the run's end
    int m_handlersUnderWay = 0;       // handlers of this window inside a wait (Stop's)
    bool m_closeAfterHandler = false;  // a close asked inside one: it follows its return
    bool m_showFrequency = true;
    bool m_showPhases = true;
    QString m_lastDialogName;

    // Controls (names as the operator's handbook calls them).
    QTabWidget* tabSections = nullptr;
    QComboBox* cmbAirFrame = nullptr;
    QGroupBox* fraTableSelect = nullptr;
    QGroupBox* fraUserData = nullptr;
    QList<QRadioButton*> optTestTable;
    QLabel* lblTableHeader = nullptr;
    QTableWidget* grdTestNumbers = nullptr;
    QLabel* lblTestGroup = nullptr;
    QLineEdit* txtTestFileHeader = nullptr;
    QTableWidget* grdSettings = nullptr;
    QCheckBox* chkPhaseDisplay = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QComboBox* cmbTestFrequency = nullptr;
    QLabel *txtOprnMode = nullptr, *txtFrequency = nullptr;
    std::array<QLabel*, 3> txtAmplitude{}, txtCurrent{}, txtPhaseAngle{};
    std::array<QComboBox*, 3> cmbWaveform{};
    QPushButton *cmdOutputOn = nullptr, *cmdOutputOff = nullptr, *cmdPrint = nullptr;
    QLabel* lblOutput = nullptr;
    QLabel* lblDemoMode = nullptr;
    QGroupBox* fraExecOptions = nullptr;
    QGroupBox* fraOptions = nullptr;  // the trigger-output choice
    std::array<QRadioButton*, 3> optExecutionControl{};
    QCheckBox *chkReturnSteady = nullptr, *chkAutoAcquire = nullptr;
    QRadioButton *optFuncStrobe = nullptr, *optTrigOut = nullptr;
    QLabel *lblProgressStep = nullptr, *lblProgressTest = nullptr, *lblTestInProgress = nullptr;
    QProgressBar *pgbProgressStep = nullptr, *pgbProgressTest = nullptr;
    QPushButton *cmdStart = nullptr, *cmdAbort = nullptr;
    QAction *mnuFPrint = nullptr, *mnuRStart = nullptr, *mnuRAbort = nullptr;
    // User data.
    QLineEdit *txtEUT = nullptr, *txtTestedBy = nullptr, *txtTemp = nullptr, *txtSite = nullptr,
              *txtHumidity = nullptr, *txtPressure = nullptr, *txtComment = nullptr;
    // Measurement page.
    QTabWidget* tabLoadMeas = nullptr;
    QPlainTextEdit* txtObservations = nullptr;
    std::array<QLabel*, 3> txtVoltRMS{}, txtCurrRMS{}, txtInrush{}, txtPowerFactor{}, txtCurrDistortion{},
        txtVoltDistortion{};
    std::array<QLabel*, 4> txtPowerLev{};  // 3: the unbalance
    QLabel *txtFreqMeas = nullptr, *txtVATotal = nullptr, *txtPFLeadLimit = nullptr, *txtPFLagLimit = nullptr,
           *txtPFResult = nullptr, *txtCDistLimit = nullptr, *txtCDistResult = nullptr;
    QLabel *lblVoltRMS = nullptr, *lblCurrRMS = nullptr, *lblFreqMeas = nullptr, *lblPowerlev = nullptr,
           *lblUnBal = nullptr, *lblUnbalance = nullptr, *lblAmplitude = nullptr;
    QPushButton *cmdUpdateMeas = nullptr, *cmdAutoAcquire = nullptr, *cmdResetPeak = nullptr,
                *cmdMeasAbort = nullptr, *cmdFileRead = nullptr, *cmdDispSettings = nullptr;
    QGroupBox *fraDispWave = nullptr, *fraDispSpectrum = nullptr, *fraDispTable = nullptr;
    std::array<QRadioButton*, 3> optPhsWave{}, optPhsSpectrum{}, optPhsTable{};
    std::array<PlotView*, 3> pegoCurrent{}, pegoSpectrum{};
    std::array<QTableWidget*, 3> grdSpectrum{};
    std::array<tables::CellGrid, 3> m_spectrumCells;  // what the spectrum grids show (for the report)
};

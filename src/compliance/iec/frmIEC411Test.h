#pragma once
#include "IecRun.h"
#include "IecTables.h"
#include <reports/TestReport.h>
#include <core/ui/ClosingDialog.h>
#include <array>
#include <functional>
#include <memory>

class HeldTick;

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;

// The EN 61000-4-11 dips, short interruptions and voltage variations test
// window: the set-up, the sequence grid, the observations page, the run
// (IecRun), the test files and the three report outputs.
class frmIEC411Test : public ClosingDialog, private IecRunView {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 340;

    // The run's timer: a SelfTimer unless a test gives one of its own.
    explicit frmIEC411Test(QWidget* parent = nullptr, std::unique_ptr<RunTimer> timer = nullptr);
    ~frmIEC411Test() override;

    // ---- set-up and grid ----
    void Form_Load();
    void optLevel_Click(int index);
    void SetupSequenceGrid(IecMode mode);
    void FillSequenceGrid(IecMode mode);
    SequenceReadResult ReadSequenceGrid(IecMode mode);
    void grdSequence_Change(int col, int row);  // grid numbering: col 1..6, row 1..
    void txtParm_Validate(int index);
    // A nominal box through its rule and limits, its entry finished or not.
    // False when it was refused (the value it held put back) or held to a
    // limit (shown): an action taking it stops there.
    bool acceptNominal(int index);
    // Both nominal boxes and the pre-test delay, as Start and Save take them.
    bool takeEntries();
    // A sequence cell still being edited when Start or Save uses the grid
    // (the focus stays in its editor): its text goes through the column's
    // rule now; false when that entry was refused.
    // The source's setting shown in a nominal box at load, rounded to whole
    // volts or hertz; the value held keeps its fraction.
    void showNominal(int index, double value);
    // A nominal value held, its box showing text.
    void showNominal(int index, double value, const QString& text);
    // A nominal value's text read from a test file or its companion: the
    // box shows it and the run takes it; the value held for the estimates
    // stays the one held before the file was read.
    void showFileNominal(int index, const QString& text);
    void showDateAndTime();
    void txtObservation_DblClick();
    void ClearSequenceGrid();
    void FillReportInfo();
    IecMode currentMode() const;

    // ---- run ----
    void cmdStart_Click();
    void cmdAbort_Click();

    // ---- report ----
    // A report's record: the facts of the test and the rows it lists.
    struct ReportRecord {
        ReportInfoRec info;
        GridText grid;
        IecMode mode = IecMode::Dips;  // the test type the rows are of
    };
    void cmdPrint_Click();
    // The grid's text as the reports take it.
    GridText gridText() const;
    // What a report prints: the last run's record (its rows, mode, nominal
    // values, result and times) while the window shows the test it
    // describes, until that test is changed (its rows, nominal values, a
    // file or New); else the test the window shows, with no result. A look
    // at the other test type and back keeps it. The user data and
    // observations are the boxes' as they stand.
    ReportRecord reportRecord() const;

    // ---- files ----
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    void mnuFExit_Click();
    // False, with the reason shown, when the file cannot be read to its end;
    // the window is then left as it was.
    bool OpenTestFile(const QString& path);
    bool SaveTestFile(const QString& path);
    QString testFilePath() const { return m_testFile; }
    bool isSaved() const { return m_saved; }

    IecRun& run() { return m_run; }
    QTimer* measTimer() const { return tmrMeas; }

    // Controls (named as the shared services and the tests find them).
    QTabWidget* TabStrip1 = nullptr;
    std::array<QWidget*, 3> fraIEC411{};
    QLabel* lblPhaseMode = nullptr;
    QCheckBox* chkPeakCurrent = nullptr;
    QLabel* lblPeakCurrent = nullptr;
    QLineEdit* txtPreTest = nullptr;
    std::array<QLineEdit*, 2> txtParm{};
    std::array<QRadioButton*, 2> optLevel{};
    QLabel* lblTestTime = nullptr;
    QLineEdit* txtTestedBy = nullptr;
    QLineEdit* txtSite = nullptr;
    QLineEdit* txtEUT = nullptr;
    QLineEdit* txtComment = nullptr;
    QLineEdit* txtTemp = nullptr;
    QLineEdit* txtHumidity = nullptr;
    QLineEdit* txtPressure = nullptr;
    QTableWidget* grdSequence = nullptr;
    QPlainTextEdit* txtObservation = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdAbort = nullptr;
    QPushButton* cmdPrint = nullptr;
    QLabel* lblResult = nullptr;
    std::array<QLabel*, 2> lblMData{};
    QLabel* lblOutput = nullptr;
    QLabel* imgOutput = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    std::array<QLabel*, 3> panels{};
    QAction* mnuFPrint = nullptr;
    QAction* mnuRAll = nullptr;
    QAction* mnuRAbort = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildWindow();
    void buildMenus(QMenuBar* bar);
    QWidget* buildSetupPage();
    void fitSequenceHeadings();
    void setGridText(const SequenceGridText& g);
    SequenceGridText readGridText() const;
    IecRunInputs runInputs() const;
    void refreshRecordFromBoxes(ReportInfoRec& info) const;
    // The test the record describes was changed: it no longer stands.
    void dropRunRecord() { m_ran.reset(); }
    // True while the window shows the test the last run's record describes.
    bool showsRecordedTest() const;
    void showTestTime(double seconds);
    void writeTextReport(std::shared_ptr<ReportRecord> record, std::function<void()> done);
    void writeWordReport(ReportRecord& record);
    void printToPrinter(std::shared_ptr<ReportRecord> record, std::function<void()> done);
    // Opens the test file the chooser gave.
    void openChosen(QString path);
    // Save As; `then` runs once its chooser (and question) have closed,
    // told whether the file was written.
    void saveAs(std::function<void(bool saved)> then);
    // The close goes on: the idle window's closing steps (a run stopped by
    // this close took its own), then the window goes.
    void finishClose(bool runStopped);
    // The close is called off: the window stays as it was, its changes and
    // record with it; the read-back goes on when it went before.
    void keepOpen(bool measuring);

    // IecRunView
    void setStatus(const QString& text) override;
    void setResult(const QString& text, const QColor& c) override;
    void setMeasurement(int index, const QString& text) override;
    void setPeakCurrent(const QString& text) override;
    void selectGridRow(int row) override;
    void setRunning(bool running) override;
    void setAbortEnabled(bool on) override;
    void appendObservation(const QString& note) override;
    void setPreTestDelayText(const QString& text) override;
    void showOutputState() override;
    void setMeasTimerEnabled(bool on) override;

    std::unique_ptr<RunTimer> m_timer;
    IecRun m_run;
    // The record of the last run, taken when it ended.
    std::optional<ReportRecord> m_ran;
    bool m_runGoing = false;
    QTimer* tmrMeas = nullptr;
    // One tick of the readings' timer.
    void readingsTick();
    // A readings' tick that came while another exchange waited, taken once
    // it has ended.
    HeldTick* m_readingsHeld = nullptr;
    bool m_reading = false;  // a tick's read-back waits for its replies
    QTimer* tmrClock = nullptr;  // the date and time panels
    QString m_testFile;
    QString m_dialogName;  // the test file dialog's last name
    bool m_saved = true;
    // Where the window's close stands. While one is under way (its
    // question, its Save As or its closing steps waiting), a close asked
    // again is that same close.
    enum class CloseStage {
        None,      // no close asked
        UnderWay,  // asked: the question, the Save As or the steps go on
        Decided,   // the steps are done: the next closeEvent lets it go
    };
    CloseStage m_close = CloseStage::None;
    bool m_inClose = false;  // inside closeEvent: a decision is taken there
    bool m_filling = false;  // the grid is being written by the program
    std::optional<QString> m_typed;  // the text typed into the cell being changed
    bool m_checkingNominal = false;  // a nominal entry's warning is up
    std::array<QString, 2> m_nominalShown;  // what a refused nominal entry puts back
};

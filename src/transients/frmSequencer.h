#pragma once
#include "SequenceGrid.h"
#include "SequenceReport.h"
#include "SequenceRun.h"
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QTabBar;
class QTableWidget;
class QTableWidgetItem;

// "Stimulus / Response Test Sequencer": up to 50 test steps with high and
// low limits, run against the source with the response of one phase
// checked after each step; sequence files with their user data, result
// copies and the printed report. One instance, modeless, opened from the
// main window. The grid's contents are the window-free SequenceGrid, the run
// the window-free SequenceRunner; this window shows them.
class frmSequencer : public QMainWindow {
    Q_OBJECT
public:
    explicit frmSequencer(QWidget* parent = nullptr);
    ~frmSequencer() override;

    // ---- controls ----
    QTableWidget* grdSequence = nullptr;
    QTabBar* tbsPhase = nullptr;
    std::array<QCheckBox*, 7> chkTestOption{};
    QLineEdit* txtTestedBy = nullptr;
    QLineEdit* txtEUT = nullptr;
    QLineEdit* txtComment = nullptr;
    std::array<QLabel*, 3> StatusBar1{};
    QAction* mnuTRun = nullptr;
    QAction* mnuTStop = nullptr;
    QAction* mnuTMNormal = nullptr;
    QAction* mnuTMSingle = nullptr;

    QString CurrentFileName;
    bool ParametersChanged = false;
    bool AbortRequested = false;
    // Where Print writes a PDF instead of asking for a printer (tests).
    QString printToPdf;

    sequence::SequenceGrid& grid() { return m_grid; }
    bool running() const { return m_running; }

    // ---- handlers ----
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    void mnuFPrint_Click();
    void mnuTRun_Click();
    void mnuTStop_Click();
    void mnuTMode_Click(bool single);
    void mnuTClear_Click();
    void RightClick(int row, int column);
    void Form_Activate();

    void InitSequenceGrid();
    void ClearSequenceGrid();
    void StartSequenceRun();
    // The phase a run measures: the selected tab, the second tab of a
    // split-phase source being phase C.
    int selectedPhase() const;
    sequence::RunOptions runOptions() const;
    QString PrintSequenceReport(QPrinter& printer, int phase);
    // Shows the grid's contents in the table.
    void refreshGrid();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void openChosen(const QString& path);
    void saveAs(std::function<void()> then);
    bool m_closeAnswered = false;
    void build();
    void buildMenus();
    void cellEdited(QTableWidgetItem* item);
    // A cell still being edited when a menu command or shortcut uses the
    // grid (the focus stays in its editor): its text goes through the
    // cell's rule now; false when that entry was refused.
    void printReport(int phase);
    // The report of a pass in a run: no dialog; the reason it could not be
    // printed, or empty text.
    QString printPassReport();
    // Settles where the reports of a run go; false when the operator
    // cancelled the choice of a PDF file.
    bool chooseRunPrinter();
    // The report of the given facts and grid; the user data and the date
    // are the window's as they stand.
    QString reportError(QPrinter& printer, sequence::ReportInfo facts, const sequence::SequenceGrid& grid);
    // The facts of the selection: the present output, the phase of the
    // selected tab (or given) and the options ticked.
    sequence::ReportInfo shownFacts(int phase) const;
    sequence::UserData userData() const;
    void setUserData(const sequence::UserData& u);
    bool saveTo(const QString& path);

    sequence::SequenceGrid m_grid;
    bool m_inRefresh = false;
    bool m_running = false;
    bool m_closePending = false;
    QString m_dialogName;
    // Where a run's reports go, chosen once per run (when it starts, or
    // under "Fail" when its first report is to print): the default
    // printer, or PDF files (the chosen name, then free names beside it).
    std::shared_ptr<QPrinter> m_runPrinter;
    QString m_runPdf;
    bool m_runPrinterAsked = false;  // this run asked where its reports go
    int m_runReports = 0;
    // What a run's reports name: its output, phase and options.
    sequence::ReportInfo m_runFacts;
    // The last run's record, taken when it ended: its grid of settings,
    // limits and readings with the facts above. Print prints it until the
    // readings go (New, Open, Clear Meas Data) or another run replaces it.
    struct RunRecord {
        sequence::ReportInfo facts;
        sequence::SequenceGrid grid;
    };
    std::optional<RunRecord> m_ran;
};

frmSequencer* SequencerWindow();

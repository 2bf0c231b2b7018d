#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class PlotView;
class WordDocument;

// The header facts of one test report, in the order of the record every
// test window fills (fields 0 to 16 are shared by all of them).
struct ReportInfoRec {
    QString Header0;           // first report header line
    QString Header1;           // second report header line
    QString ReportTitle;       // names the standard
    QString TestFileName;      // loaded test file, without folder; " " when none
    QString TestType;
    QString NominalVoltage;    // as typed, volts
    QString NominalFrequency;  // as typed, hertz
    QString TestResult;        // "PASS", "FAIL", "NONE, User abort"
    QString EutDescription;
    QString TestedBy;
    QString UserComment;
    QString TestSite;
    QString Temperature;
    QString Humidity;
    QString Pressure;
    QString Observations;      // several lines allowed
    QString TimeStarted;
    QString TimeEnded;         // empty or "NONE": the test did not finish
    QString Spare18;
    QString PeakInrushText;    // empty when no pre-test result exists
    QString Spare20;
    QString Spare21;
    bool EosOption = false;    // the electronic output switch was used
};

// The text of a result grid: row 0 the column headings, then the data rows;
// columns are numbered from 1 as in the grid (headings[0] is column 1).
struct GridText {
    QStringList headings;
    QList<QStringList> rows;  // data rows 1, 2, ...; each as many cells as headings
    int columnCount() const { return int(headings.size()); }
    int rowCount() const { return int(rows.size()) + 1; }  // with the heading row
    // The text of a cell; row 0 is the heading row; empty outside the grid.
    QString cell(int row, int col) const;
};

// How a report came out, for the window that asked for it.
enum class ReportOutcome {
    Complete,    // written with everything in place
    Incomplete,  // written, but some bookmarks were missing from the template
    Failed,      // not written (template, folder or disk)
};
struct ReportResult {
    ReportOutcome outcome = ReportOutcome::Complete;
    QStringList missingBookmarks;
    QString error;
};

// One word-processor report: the template it is made from, the name it is
// saved under, and up to four graphs for the bookmarks "gbk1" to "gbk4".
// gen_IECText makes the whole report; other report writers only keep the two
// names here and fill their template through WordDocument themselves.
class rptTestReport {
public:
    std::array<PlotView*, 4> Graphs{};  // Graph1 to Graph4
    QString ReportFileName;
    QString TemplateFileName;

    // The page header from texts 0 and 1, the footer, each further text k at
    // bookmark "Bk" & (k + 100), the grid's headings and rows at "Bkh" & col
    // and "bkc" & row & col (at most 32 rows, up to the first row whose first
    // cell is empty), then saved as ReportFileName. The graphs are not put in
    // (InsertGraphs is there for a report that wants them).
    // Empty texts become " " (also in the caller's list). A missing template
    // or a report that cannot be saved shows the error and fails; missing
    // bookmarks make the report incomplete (the table stops at the first
    // missing table bookmark).
    ReportResult gen_IECText(const GridText& grid, QStringList& texts);

    // Size of a graph picture in the report, millimetres (6 by 3 inches).
    static constexpr double GraphWidthMm = 152.4;
    static constexpr double GraphHeightMm = 76.2;

private:
    void FillGridTable(WordDocument& doc, const GridText& grid, ReportResult& result);
    void InsertGraphs(WordDocument& doc, ReportResult& result);
    bool InsertGraphAtBookmark(WordDocument& doc, PlotView* graph, const QString& bookmark, ReportResult& result);
    void SetHeaderFooter(WordDocument& doc, const QString& header0, const QString& header1);
};

// A message for the operator about a report that was written incomplete or
// failed; empty for a complete report.
QString ReportOutcomeText(const ReportResult& r, const QString& reportName);

// Tells the operator of a word-processor report that needs a word: one
// message box for an incomplete report (what is missing) or with the note
// when one is given. A complete report without a note shows nothing (the
// window's status texts follow it); a failed one is told by its caller.
void TellReportSaved(const ReportResult& r, const QString& path, const QString& note = {});
// The status text of a saved word-processor report: "Report saved as <path>".
QString ReportSavedStatusText(const QString& path);

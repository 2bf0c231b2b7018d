#pragma once
#include <reports/ReportHelpers.h>
#include <reports/TestReport.h>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;

// The three outputs of the EN 61000-4-11 test report: printed (printer or
// PDF), text file and word-processor document. Each takes the window's
// sequence grid and report record.

inline constexpr const char* kIecTemplateName = "IEC411Template.docx";
inline constexpr const char* kIecReportPrefix = "IEC411-";
inline constexpr int kIecReportRange = 100;

// True when the record belongs to a run that did not finish: it was
// aborted, or it has no end time.
bool RunWasAborted(const ReportInfoRec& info);
// The result of a run the source stopped by refusing its sequence: it
// names the refusal and the source's errors (on one line).
QString SourceRefusalResult(const QString& errors);
// The result of a run stopped because its error read did not answer.
QString ErrorReadUnansweredResult(const QString& errors);
bool RunWasRefused(const ReportInfoRec& info);
// The result of a start whose source set-up failed: it names what failed
// (the source's errors, on one line, or the output voltage check).
QString SetUpFailureResult(const QString& what);
bool RunSetUpFailed(const ReportInfoRec& info);
// The label of the record's end time as the reports write it, padded to
// one width: "Time test completed  = ", "... aborted    = ", after the
// source's refusal "... refused    = ", after a failed set-up
// "Time set-up failed   = ".
QString EndTimeLabel(const ReportInfoRec& info);

// The text array of the word-processor report: 0 and 1 the page header,
// element k for bookmark "Bk" & (k + 100). A test file name of more than 60
// characters is shortened to "..." and its last 60, in the record too.
QStringList IecWordTexts(ReportInfoRec& info, const QDateTime& now);

// The word-processor report from the template, under a name by the naming
// setting. Nothing when the operator abandoned it at the name prompt; the
// report's path comes back in `path`.
std::optional<ReportResult> MakeIECWordReport(const GridText& grid, ReportInfoRec& info, QString* path = nullptr);

// The printed report's page header and footer ("/n" new line, "/r" right
// part, "/p" page number). The header shortens the record's test file name
// to its file-name part.
QString IecPrintHeader(ReportInfoRec& info, const QDateTime& printStart);
QString IecPrintFooter(const ReportInfoRec& info, const QDateTime& printStart);
// The rows a report lists: up to the first whose first cell is empty.
QList<QStringList> ReportRows(const GridText& grid);
// Prints the report: the header once at the top of the first page, the
// table over as many pages as it needs, the observations after it, and the
// footer's last line (the maker, the printing time, the page number) at
// the foot of every page. False and a message box when printing failed.
bool PrintIECGridReport(const GridText& grid, ReportInfoRec& info, QPrinter& printer);

// The text report's lines (without line ends).
QStringList IecTextReportLines(const GridText& grid, ReportInfoRec& info, const QDateTime& start);
// Writes the text report (lines ended by CR LF), whole or not at all; false
// and a message box when it cannot be written.
bool WriteIECTextReport(const GridText& grid, ReportInfoRec& info, const QString& fileName);

#pragma once
#include "FirmwareSelection.h"
#include <reports/TestReport.h>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class WordDocument;

// The reports of the DO-160 and legacy MIL-STD-704 runs: the printed page
// (text items at character columns of the report font) and the
// word-processor report from the window's template.

struct PageItem {
    int column = 1;  // 1 = the left margin
    QString text;
    bool frame = false;  // a rule or the page number: the page is printed as wide as these
};
using PageLine = QList<PageItem>;

struct FirmwarePage {
    QList<PageLine> lines;
    QString error;  // why the page stopped early; empty when whole
};

// The page of the last run as the record and the selections give it.
// `eutSummary` goes after the test conditions (the advanced MIL-STD-704
// window's EUT measurements). A record whose nominal frequency is no number
// (no run yet) stops the page before the test conditions, with the error
// "Print operation failed. ..." that the window shows.
FirmwarePage BuildPrintedReport(const ReportInfoRec& info, const FirmwareSelection& s, OutputMode outputMode,
                               const QList<PageLine>& eutSummary = {});
// The page as text: every item starts at its column (an item at a column
// the line has passed goes to the next line); a blank line holds one blank.
QStringList PageText(const QList<PageLine>& lines);
// The rule of the page: 147 "-" at column 10.
PageLine PageRule();
// Prints the lines in the report font (Arial, 10 points), one character
// column being the average character width of the face the printer really
// uses. A face too wide for the rules and the page number to fit the paper
// is printed smaller; a text that runs past the edge goes on at its column
// on the next line. A page longer than the sheet is set smaller still, to
// print on the one sheet its "Page 1 of 1" promises, as long as its rows
// stay at least 7 points apart on the paper; a longer one goes on over
// further sheets, each starting with the title and its own page mark, the
// title line's mark counting them all ("Page 1 of 2"). False and a message
// when the printer cannot be used.
bool PrintPage(QPrinter& printer, const QList<PageLine>& lines, QString* error = nullptr);

// The message of the text-file choice, which these windows do not offer.
QString ReportTextNotSupportedText(FirmwareWindow w);

// The word-processor report's name by the naming setting. The DO-160
// window asks for a name in the folder; the MIL-STD-704 windows offer the
// folder and prefix, and take a complete path as well. Nothing when the
// report is abandoned.
std::optional<QString> ChooseFirmwareReportName(FirmwareWindow w, ReportNaming naming, const QString& folder,
                                                const QString& prefix);
// The prompt of the MIL-STD-704 windows' report name input box.
QString FirmwareReportPathPrompt(FirmwareWindow w);

// Template names and report prefixes.
QString FirmwareTemplateName(FirmwareWindow w);
QString FirmwareReportPrefix(FirmwareWindow w);

// The texts of the word-processor report by bookmark, in writing order;
// fills the record's empty result and user data as the report writes them.
QList<QPair<QString, QString>> FirmwareWordTexts(ReportInfoRec& info, const FirmwareSelection& s,
                                                 OutputMode outputMode, const QDateTime& now);
// Fills the template with the header lines, the printed footer and the
// texts by bookmark into a document saved at `path`. The outcome names
// missing bookmarks; a template or save failure comes back as Failed.
// `more` adds to the filled document before it is saved (pictures).
ReportResult FillFirmwareWordReport(const ReportInfoRec& info, const QList<QPair<QString, QString>>& texts,
                                    const QString& templatePath, const QString& path, const QDateTime& now,
                                    const std::function<void(WordDocument&, ReportResult&)>& more = {});
// The same in two steps, for a report whose progress starts only once its
// template is open: false (and `r` Failed, with the reason) when the
// template cannot be opened; then the filling of the opened document.
bool OpenFirmwareTemplate(WordDocument& doc, const QString& templatePath, ReportResult& r);
ReportResult FillOpenedFirmwareReport(WordDocument& doc, const ReportInfoRec& info,
                                      const QList<QPair<QString, QString>>& texts, const QString& path,
                                      const QDateTime& now,
                                      const std::function<void(WordDocument&, ReportResult&)>& more = {});
// Why a record's nominal frequency cannot be read (no run yet); empty when
// it is a number.
QString NominalFrequencyFault(const ReportInfoRec& info);
// The same with the texts of FirmwareWordTexts. A MIL-STD-704 record whose
// nominal frequency is no number fails (after the record's empty fields
// were filled).
ReportResult WriteFirmwareWordReport(ReportInfoRec& info, const FirmwareSelection& s, OutputMode outputMode,
                                     const QString& templatePath, const QString& path, const QDateTime& now);
// The caption of the error box of a failed word-processor report.
QString FirmwareWordErrorText(FirmwareWindow w, const QString& detail);

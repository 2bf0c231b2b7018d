/*
 * Turns a run's record and its sequence grid into the printed, text and word-processor reports,
 * and words the results of runs that did not finish. The word-processor path fills a text array
 * for the template, the printed path joins header, rows and footer into one print job, and the
 * text path builds a list of lines and writes it in one piece. Result texts are recognised again
 * by how they begin, so builders and tests share their constants. The report builders take the
 * record by reference and shorten its test file name in place, so a report made later sees the
 * shortened name.
 */
#include "IecReports.h"
#include <platform/WholeFile.h>
#include <reports/ReportSettings.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <QLocale>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringEncoder>

bool RunWasAborted(const ReportInfoRec& info)
{
    // The first test asks whether the end time is part of the word NONE. That holds for NONE
    // itself and for an empty end time, since every string contains the empty one, but not for a
    // real time. The second catches each result that begins with NONE, refusals and set-up
    // failures included.
    return QStringLiteral("NONE").contains(info.TimeEnded) || info.TestResult.startsWith(QLatin1String("NONE"));
}

namespace {
// Builder and test both use these two constants, so a record saved with one wording is not
// recognised once the wording changes. Both must go on beginning with NONE, or RunWasAborted would
// no longer count such runs as unfinished.
const QString kRefusedResult = QStringLiteral("NONE, The source refused the test sequence");
const QString kSetUpFailedResult = QStringLiteral("NONE, The source set-up failed");

// A result that names what happened, its details on the record's one line.
QString namedResult(const QString& head, const QString& details)
{
    // Line breaks of either kind separate the details, and empty pieces are dropped, so a text
    // that begins with a line break leaves no stray separator. "\r\nA\r\nB" becomes the head
    // followed by ": A; B", and details with no text give the head alone.
    const QStringList lines = details.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    return lines.isEmpty() ? head : head + QStringLiteral(": ") + lines.join(QStringLiteral("; "));
}
}  // namespace

QString SourceRefusalResult(const QString& errors) { return namedResult(kRefusedResult, errors); }

// This wording does not begin with the refusal constant, so RunWasRefused is false for it and
// EndTimeLabel calls the run aborted.
QString ErrorReadUnansweredResult(const QString& errors)
{
    return namedResult(QStringLiteral("NONE, The error read of the test sequence did not answer"), errors);
}

bool RunWasRefused(const ReportInfoRec& info) { return info.TestResult.startsWith(kRefusedResult); }

QString SetUpFailureResult(const QString& what) { return namedResult(kSetUpFailedResult, what); }

bool RunSetUpFailed(const ReportInfoRec& info) { return info.TestResult.startsWith(kSetUpFailedResult); }

QString EndTimeLabel(const ReportInfoRec& info)
{
    // The order matters: refused and failed set-up results begin with NONE too, so RunWasAborted
    // would claim them if it were asked first.
    const QString label = RunWasRefused(info)    ? QStringLiteral("Time test refused")
                          : RunSetUpFailed(info) ? QStringLiteral("Time set-up failed")
                          : RunWasAborted(info)  ? QStringLiteral("Time test aborted")
                                                 : QStringLiteral("Time test completed");
    // The longest label, "Time test completed", has 19 characters, so a width of 20 leaves at
    // least one space and lines up the equals signs. A longer label would not be cut and would
    // break the alignment.
    return label.leftJustified(20) + QStringLiteral(" = ");
}

QStringList IecWordTexts(ReportInfoRec& info, const QDateTime& now)
{
    // The shortened name has 63 characters and so is cut again on the next call, but its last 60
    // are the same ones, so repeated calls give the same text.
    if (info.TestFileName.size() > 60)
        info.TestFileName = QStringLiteral("...") + info.TestFileName.right(60);
    // The position in this list decides which bookmark receives a text, so entries must not be
    // moved or inserted without changing the template.
    QStringList t(26);
    t[0] = info.Header0;
    t[1] = info.Header1;
    t[2] = info.ReportTitle;
    t[3] = info.TestFileName;
    t[4] = info.TestType;
    t[5] = info.NominalVoltage;
    t[6] = info.NominalFrequency;
    t[7] = info.TestResult;
    t[8] = info.EutDescription;
    t[9] = info.TestedBy;
    t[10] = info.UserComment;
    t[11] = info.Observations;
    t[12] = info.TimeStarted;
    t[13] = info.TimeEnded;
    t[14] = info.Spare18;
    t[15] = info.PeakInrushText;
    t[16] = info.Spare20;
    t[17] = info.Spare21;
    t[18] = info.EosOption ? QStringLiteral("Electronic Output Switch (EOS) option used")
                           : QStringLiteral("Electronic Output Switch (EOS) option not used");
    // Holds the same text as element 15 with its caption in front, and stays empty when no
    // pre-test was made, so that no caption stands alone in the document.
    t[19] = info.PeakInrushText.isEmpty() ? QString() : QStringLiteral("Peak inrush current test: \t") + info.PeakInrushText;
    t[20] = ReportDateTime(now);
    t[21] = gAppTitle + QStringLiteral(" ,version: ") + gAppVersion;
    t[22] = info.TestSite;
    t[23] = info.Temperature;
    t[24] = info.Humidity;
    t[25] = info.Pressure;
    return t;
}

std::optional<ReportResult> MakeIECWordReport(const GridText& grid, ReportInfoRec& info, QString* path)
{
    rptTestReport report;
    report.TemplateFileName = ReportTemplatePath(QString::fromLatin1(kIecTemplateName));
    const QString folder = ReportFolderOf(gReportFolder);
    const std::optional<QString> name =
        ChooseReportName(CurrentReportNaming(), folder, QString::fromLatin1(kIecReportPrefix), kIecReportRange);
    // A missing name has two meanings. When the operator is asked for the name, it means the
    // prompt was abandoned, and nothing is reported; under any other naming it means the names
    // have run out, which is a failure with a message.
    if (!name) {
        if (CurrentReportNaming() == ReportNaming::Ask)
            return std::nullopt;  // the operator abandoned it
        ReportResult r;
        r.outcome = ReportOutcome::Failed;
        r.error = QStringLiteral("No free report name is left in ") + folder;
        dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        return r;
    }
    report.ReportFileName = *name;
    // Set before the report is generated, so the caller has the path even if generation then
    // fails. It is left untouched when no name was chosen.
    if (path)
        *path = *name;
    QStringList texts = IecWordTexts(info, programClock().now());
    return report.gen_IECText(grid, texts);
}

namespace {
// Each rule brings its own leading line break, so it can be appended straight after a text. What
// follows a rule has to start with a break of its own.
const QString kPrintRule = QStringLiteral("/n") + QString(62, QLatin1Char('-'));
const QString kPrintDoubleRule = QStringLiteral("/n") + QString(62, QLatin1Char('='));
}

QString IecPrintHeader(ReportInfoRec& info, const QDateTime& printStart)
{
    QString h;
    h += info.Header0;
    h += QStringLiteral("/n") + info.Header1;
    h += kPrintDoubleRule;
    h += QStringLiteral("/n") + info.ReportTitle;
    h += kPrintDoubleRule + QStringLiteral("/n");
    h += QStringLiteral("/n  Report Print Date = ") + ReportDateTime(printStart);
    h += QStringLiteral("/n  Program version    = ") + gAppTitle + QStringLiteral("; ") + gAppVersion + QStringLiteral("/n");
    h += QStringLiteral("/n IEC TEST RESULT        = ") + info.TestResult;
    h += kPrintRule;
    h += QStringLiteral("/n  Time test started        = ") + info.TimeStarted;
    h += QStringLiteral("/n  ") + EndTimeLabel(info) + info.TimeEnded;
    // Changes the caller's record as well: after printing, it holds only the file name, without
    // the folder.
    info.TestFileName = FileNameOf(info.TestFileName);
    h += QStringLiteral("/n  Selected test file        = ") + info.TestFileName;
    h += QStringLiteral("/n  Selected test type      = ") + info.TestType;
    h += QStringLiteral("/n  Test operator             = ") + info.TestedBy;
    h += QStringLiteral("/n  Test site                    = ") + info.TestSite + QStringLiteral("/n");
    h += QStringLiteral("/nTEST CONDITIONS:") + kPrintRule;
    h += QStringLiteral("/n  Nominal voltage (Un)  = ") + info.NominalVoltage + QStringLiteral(" Vrms.");
    h += QStringLiteral("/n  Nominal freq. (Fn)       = ") + info.NominalFrequency + QStringLiteral(" Hz.");
    // The line appears only when the option was used, whereas the word-processor report states it
    // either way.
    if (info.EosOption)
        h += QStringLiteral("/n  Electronic Output Switch option used.");
    h += QStringLiteral("/n  Ambient Temperature = ") + info.Temperature;
    h += QStringLiteral("/n  Relative Humidity        = ") + info.Humidity;
    h += QStringLiteral("/n  Pressure                     = ") + info.Pressure;
    h += kPrintRule;
    h += QStringLiteral("/n  Equipment under test description: /n  ") + info.EutDescription;
    h += QStringLiteral("/n  User comment regarding this test: /n  ") + info.UserComment;
    if (!info.PeakInrushText.isEmpty())
        h += QStringLiteral("/n  Peak inrush current test: /n  ") + info.PeakInrushText;
    h += QStringLiteral("/n/nTEST PARAMETERS:") + kPrintRule + QStringLiteral("/n");
    return h;
}

QString IecPrintFooter(const ReportInfoRec& info, const QDateTime& printStart)
{
    QString obs = info.Observations;
    // Carriage returns go first, so a CR LF pair becomes one "/n" and not two: "a\r\nb" turns into
    // "a/nb".
    obs.remove(QLatin1Char('\r'));
    obs.replace(QLatin1Char('\n'), QLatin1String("/n"));
    // The last "/n" has to stand directly before the maker's line, because PrintIECGridReport cuts
    // the text there.
    return obs + QStringLiteral("/n/n/n") + gManufacturer + QStringLiteral(" - Printed on: ") +
           GeneralDateTime(printStart) + QStringLiteral("/rPage #/p");
}

QList<QStringList> ReportRows(const GridText& grid)
{
    QList<QStringList> rows;
    for (const QStringList& r : grid.rows) {
        // A row with no cells at all also counts as empty here, since value(0) then returns an
        // empty string. Filled rows after the first empty one are left out.
        if (r.value(0).isEmpty())
            break;
        rows << r;
    }
    return rows;
}

bool PrintIECGridReport(const GridText& grid, ReportInfoRec& info, QPrinter& printer)
{
    // Read once and passed to both header and footer, so the two show the same printing time.
    const QDateTime start = programClock().now();
    GridPrintJob job;
    job.jobName = gAppTitle + info.ReportTitle;
    job.cancelText = QStringLiteral("Printing ") + info.ReportTitle + QStringLiteral(" - Click Cancel to quit");
    // The report's header opens the first page and the observations follow
    // the table, each as long as it is; every page ends with the maker's
    // line and its number.
    job.lead = IecPrintHeader(info, start);
    const QString footer = IecPrintFooter(info, start);
    // Splits off the last line for the foot of every page. Observations of "OK" give a tail of
    // "OK/n/n" and a footer that starts at the maker's name. The break is always found, because
    // IecPrintFooter puts three in front of that line; the 2 skips its two characters.
    const qsizetype last = footer.lastIndexOf(QLatin1String("/n"));
    job.tail = footer.left(last);
    job.footer = footer.mid(last + 2);
    job.columnHeadings = grid.headings;
    job.rows = ReportRows(grid);
    // In the order left, top, right, bottom: half an inch at the sides, one inch above and below.
    job.marginsInch = QMarginsF(0.5, 1.0, 0.5, 1.0);
    QString error;
    if (!PrintGrid(printer, job, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    return true;
}

QStringList IecTextReportLines(const GridText& grid, ReportInfoRec& info, const QDateTime& start)
{
    const QString rule(79, QLatin1Char('-'));
    QStringList l;
    l << info.Header0 << info.Header1 << QString() << info.ReportTitle << rule;
    l << QStringLiteral("Print Date           = ") + ReportDateTime(start);
    l << QStringLiteral("Program version      = ") + gAppTitle + QStringLiteral("; ") + gAppVersion;
    l << rule << QStringLiteral("IEC TEST RESULT      = ") + info.TestResult << rule;
    l << QStringLiteral("Time test started    = ") + info.TimeStarted;
    l << EndTimeLabel(info) + info.TimeEnded;
    // Shortens the name in the caller's record too, as the printed header does.
    info.TestFileName = FileNameOf(info.TestFileName);
    l << QStringLiteral("Selected test file   = ") + info.TestFileName;
    l << QStringLiteral("Selected test type   = ") + info.TestType;
    l << QStringLiteral("Test operator        = ") + info.TestedBy;
    l << QStringLiteral("Test site            = ") + info.TestSite;
    l << rule << QStringLiteral("TEST CONDITIONS:") << rule;
    l << QStringLiteral("Nominal voltage (Un) = ") + info.NominalVoltage + QStringLiteral(" Vrms.");
    l << QStringLiteral("Nominal freq. (Fn)   = ") + info.NominalFrequency + QStringLiteral(" Hz.");
    l << QStringLiteral("Ambient Temperature  = ") + info.Temperature;
    l << QStringLiteral("Relative Humidity    = ") + info.Humidity;
    l << QStringLiteral("Pressure             = ") + info.Pressure;
    l << QStringLiteral("Equipment under test description: ") << info.EutDescription;
    l << QStringLiteral("User comment regarding this test: ") << info.UserComment;
    l << rule;
    if (!info.PeakInrushText.isEmpty())
        l << QStringLiteral("Peak inrush current test: ") << info.PeakInrushText << rule;
    l << rule;
    // The table: the heading line, then the sequences up to and with the
    // first row whose first cell is empty. The last column (the delay) is
    // not listed. The grid's last row is, when it holds a sequence: the run
    // ran it (the second variation, the hundredth dip).
    const int columns = grid.columnCount() - 1;
    QString head = QStringLiteral("Step no.");
    for (int c = 0; c < columns; ++c)
        head += QLatin1Char('\t') + grid.headings.at(c);
    // The headings are read with at(), so the grid must have one for each listed column. Cells are
    // read with value(), so a row that is too short gives blank columns.
    l << head;
    for (int r = 0; r < int(grid.rows.size()); ++r) {
        const QStringList& row = grid.rows.at(r);
        QString line = QString::number(r + 1);
        for (int c = 0; c < columns; ++c)
            line += QLatin1Char('\t') + row.value(c);
        // Added before the test for an empty first cell, so the closing row is listed with its
        // number. With three filled rows and an empty fourth, this report shows four lines where
        // ReportRows gives three.
        l << line;
        if (row.value(0).isEmpty())
            break;
    }
    l << QString();
    // CR LF stands first in the pattern so that a pair counts as one break; otherwise it would
    // leave an empty line between two observations. Notes recorded at a pause begin with a line
    // break, so when nothing was entered before them, the caption line stays blank and they follow
    // below it.
    const QStringList obs = info.Observations.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    l << QStringLiteral("Operator Observations = ") + obs.value(0);
    l << obs.mid(1);
    l << QString() << QString();
    l << gManufacturer + QStringLiteral(" - Printed on: ") + GeneralDateTime(start);
    return l;
}

bool WriteIECTextReport(const GridText& grid, ReportInfoRec& info, const QString& fileName)
{
    const QStringList lines = IecTextReportLines(grid, info, programClock().now());
    QStringEncoder encode(QStringEncoder::System);
    // The join puts line ends only between the lines, so one more is added to close the last. The
    // bytes are in the system's locale encoding, which need not be UTF-8.
    const QByteArray bytes = encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The call hands back the reason for a failure, so a value here means the file was not
    // written, and an empty result means success.
    if (const auto why = WriteWholeFile(fileName, bytes)) {
        dialogs().message(QStringLiteral("The test report could not be written to %1: %2").arg(fileName, *why),
                          gAppTitle, MsgIcon::Information);
        return false;
    }
    return true;
}

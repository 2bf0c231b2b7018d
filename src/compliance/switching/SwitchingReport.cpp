/*
 * Writes a finished or aborted run into a Word template, one bookmark at a time.
 * SwitchingWordTexts first turns the record and the grid into bookmark and text pairs, and
 * WriteSwitchingReport then puts them into the document, adds the graphs row by row and saves. A
 * bookmark that cannot be filled makes the report incomplete but does not stop it, while a
 * template that does not open or a save that does not succeed makes it failed.
 */
#include "SwitchingReport.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/WordDocument.h>
#include <reports/ReportHelpers.h>
#include <reports/ReportPictures.h>

namespace switching {

namespace {
// Indexed by the integer value of TestSelection, so the order here must follow the order of the
// enumerators. Both the template name and the report prefix take their code from this table.
const char* const kCodes[kSelectionCount] = {"APP1FA", "APP1FB11", "APP1FB12", "APP1FB2"};
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }
}  // namespace

QString SwitchingTemplateName(TestSelection s)
{
    return QStringLiteral("ABD010018_%1_Template.docx").arg(QLatin1String(kCodes[int(s)]));
}

QString SwitchingReportPrefix(TestSelection s)
{
    return QStringLiteral("ABD010018_%1_").arg(QLatin1String(kCodes[int(s)]));
}

// The minimum keeps an empty grid at 0 graphs for Figure A too.
int ReportGraphRows(TestSelection s, int gridRows) { return s == TestSelection::FigureA ? qMin(1, gridRows) : gridRows; }

SwitchingTexts SwitchingWordTexts(SwitchingRecord& record, const QList<GridRow>& grid, TestSelection s,
                                  const QString& freqF1, const QString& freqF2, const QDateTime& now)
{
    ReportInfoRec& info = record.info;
    if (info.TestResult.isEmpty())
        info.TestResult = QStringLiteral("User Abort");
    // The blanks are written through pointers into the record itself, so the caller's record
    // changes as well and not just the texts.
    for (QString* f : {&info.EutDescription, &info.UserComment, &info.TestSite, &info.Temperature, &info.Humidity,
                       &info.Pressure})
        if (f->isEmpty())
            *f = QStringLiteral(" ");
    SwitchingTexts texts;
    QList<QPair<QString, QString>>* t = &texts.summary;
    // The lambda holds t by reference, so pointing t at another list sends every later put there.
    auto put = [&t](const char* bookmark, const QString& text) { *t << qMakePair(QString::fromLatin1(bookmark), text); };
    put("Bk102", info.ReportTitle);
    put("Bk300", ReportDateTime(now));
    put("Bk301", gAppTitle + " ,version: " + gAppVersion);
    put("Bk302", "Model = " + gModelName + ", Serial no.= " + gSerialNumber);
    put("Bk107", info.TestResult);
    put("Bk112", info.TimeStarted);
    put("Bk113", info.TimeEnded);
    put("Bk103", info.TestFileName);
    put("Bk104", info.TestType);
    put("Bk109", info.TestedBy);
    put("Bk108", info.EutDescription);
    put("Bk110", info.UserComment);
    put("Bk500", info.TestSite);
    put("Bk501", info.Temperature);
    put("Bk502", info.Humidity);
    put("Bk503", info.Pressure);
    const QChar dec = DisplayDecimalChar();
    // DC is told by a nominal frequency of zero, not by the output mode. With a decimal point, 115
    // and 400 give "115.0 V AC" and "400.0 Hz"; a frequency of 0 gives " V DC" after the voltage
    // and "DC" in place of the frequency.
    const bool dc = ParseSingle(info.NominalFrequency) == 0;
    put("Bk105", numtext::formatMask(ParseSingle(info.NominalVoltage), "##0.0", dec) + (dc ? " V DC" : " V AC"));
    put("Bk106", dc ? QStringLiteral("DC") : numtext::formatMask(ParseSingle(info.NominalFrequency), "##0.0", dec) + " Hz");
    put("Bk114", record.phaseLetters);
    put("Bk512", record.conformity);
    t = &texts.table;
    // Bookmark names count from 1, row before column: the cell at r = 1, c = 2 goes to "Ts0203".
    for (int r = 0; r < grid.size(); ++r)
        for (int c = 0; c < kColumnCount; ++c)
            *t << qMakePair("Ts" + twoDigits(r + 1) + twoDigits(c + 1), grid.at(r)[size_t(c)]);
    if (s == TestSelection::Table2) {
        put("Fta", freqF1);
        put("Ftb", freqF2);
    }
    return texts;
}

ReportResult WriteSwitchingReport(SwitchingRecord& record, const QList<GridRow>& grid, TestSelection s,
                                  const QString& freqF1, const QString& freqF2, const QString& templatePath,
                                  const QString& path, const QDateTime& now,
                                  const std::function<PlotView*(int row)>& previewOf,
                                  const std::function<void(const QString&)>& progress,
                                  const std::function<void(const QString& error)>& failedStep)
{
    // Built before the template is opened, so the defaults for empty fields reach the record even
    // when the opening fails.
    const SwitchingTexts texts = SwitchingWordTexts(record, grid, s, freqF1, freqF2, now);
    ReportResult r;
    WordDocument doc;
    if (!doc.openTemplate(templatePath, &r.error)) {
        r.outcome = ReportOutcome::Failed;
        return r;
    }
    // Notes the bookmark and lets the caller carry on. The outcome stays Incomplete unless the
    // save at the end turns it into Failed.
    auto missing = [&r, &failedStep](const QString& bookmark) {
        r.outcome = ReportOutcome::Incomplete;
        r.missingBookmarks << bookmark;
        if (failedStep)
            failedStep(QStringLiteral("The template has no bookmark %1.").arg(bookmark));
    };
    auto step = [&progress](const char* text) {
        if (progress)
            progress(QString::fromLatin1(text));
    };
    auto fill = [&](const QList<QPair<QString, QString>>& part) {
        for (const auto& [bookmark, text] : part)
            if (!doc.setBookmarkText(bookmark, text))
                missing(bookmark);
    };
    // The footer carries the print time alone, no page numbers.
    doc.addHeaderLines(record.info.Header0, record.info.Header1);
    doc.addPrintedFooter(now, WordDocument::FooterPages::None);
    step("Print processing: Summary Information.");
    fill(texts.summary);
    step("Print processing: ABD0100.1.8 Transient Table");
    fill(texts.table);
    step("Print processing: Waveform graphs.");
    const int graphs = ReportGraphRows(s, int(grid.size()));
    // Rows count from 1 here, both for previewOf and for the bookmark, so the first graph goes to
    // "Gbkvi1".
    for (int row = 1; row <= graphs; ++row) {
        const QString bookmark = "Gbkvi" + QString::number(row);
        // Each graph is inserted before the next row is asked for, so previewOf may return the
        // same graph object every time, redrawn for the row.
        PlotView* graph = previewOf ? previewOf(row) : nullptr;
        // Without a graph the row counts as a missing bookmark, and nothing is inserted. The pixel
        // size and the size on the page have nearly the same ratio, about 2.32 to 1, so change
        // them together or the picture is stretched.
        if (!graph
            || !InsertGraphPicture(doc, *graph, bookmark, QSize(1200, 518), QSizeF(152.4, 65.8),
                                   PrintColours::Monochrome))
            missing(bookmark);
    }
    QString err;
    // A failed save replaces an Incomplete outcome, but the list of missing bookmarks collected so
    // far is still returned.
    if (!doc.saveAs(path, &err)) {
        r.outcome = ReportOutcome::Failed;
        r.error = err;
    }
    return r;
}

}  // namespace switching

/*
 * Fills a word-processor template with a test's texts and result grid, saves it, and words the
 * outcome for the operator. gen_IECText opens the template, writes header, footer, texts and table
 * in turn, and saves last, gathering missing bookmarks in one ReportResult on the way. Only a
 * template that cannot be opened or a report that cannot be saved makes it fail; gaps in the
 * template still give a saved report. The free functions at the end turn that result into
 * messages.
 */
#include "TestReport.h"
#include "ReportPictures.h"
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/PlotView.h>
#include <platform/WordDocument.h>
#include <QDir>

QString GridText::cell(int row, int col) const
{
    // This test comes first because it guards the heading row too; at() must not be given an index
    // outside its list.
    if (col < 1 || col > headings.size())
        return {};
    if (row == 0)
        return headings.at(col - 1);
    if (row < 1 || row > rows.size())
        return {};
    // value() gives an empty text when the row has fewer cells than there are headings.
    return rows.at(row - 1).value(col - 1);
}

namespace {
constexpr int kTableRows = 32;
// Pixels of a graph picture: 6 by 3 inches at 150 dots per inch.
constexpr int kGraphPixelsWide = 900;
constexpr int kGraphPixelsHigh = 450;

void reportError(const QString& text)
{
    dialogs().message(QStringLiteral("Error in function genIECText of module rptTestReport.\r\n") + text, gAppTitle,
                      MsgIcon::Critical);
}
}  // namespace

ReportResult rptTestReport::gen_IECText(const GridText& grid, QStringList& texts)
{
    ReportResult result;
    WordDocument doc;
    QString error;
    if (!doc.openTemplate(TemplateFileName, &error)) {
        reportError(error);
        result.outcome = ReportOutcome::Failed;
        result.error = error;
        return result;
    }
    // value() reads a missing entry as empty, so a list with fewer than two texts is accepted.
    SetHeaderFooter(doc, texts.value(0), texts.value(1));
    for (int k = 2; k < texts.size(); ++k) {
        if (texts[k].isEmpty())
            texts[k] = QStringLiteral(" ");
        // Text 2 goes to "Bk102", text 3 to "Bk103"; the position in the list decides the
        // bookmark, so inserting a text shifts all that follow.
        const QString bookmark = QStringLiteral("Bk%1").arg(k + 100);
        // A missing text bookmark is noted and the loop goes on, unlike the table, which stops at
        // its first.
        if (!doc.setBookmarkText(bookmark, texts[k]))
            result.missingBookmarks << bookmark;
    }
    // However early the table filling stops, control comes back here and the report is still
    // saved.
    FillGridTable(doc, grid, result);
    // The graph members stay for a report that wants graphs; this report has none.
    if (!doc.saveAs(ReportFileName, &error)) {
        reportError(error);
        result.outcome = ReportOutcome::Failed;
        result.error = error;
        return result;
    }
    // Decided after the save, so a report that could not be saved stays Failed even when bookmarks
    // were missing too.
    if (!result.missingBookmarks.isEmpty())
        result.outcome = ReportOutcome::Incomplete;
    return result;
}

void rptTestReport::FillGridTable(WordDocument& doc, const GridText& grid, ReportResult& result)
{
    // The copying stops at the first bookmark the table lacks; what was
    // written stays.
    for (int col = 1; col <= grid.columnCount(); ++col) {
        const QString bookmark = QStringLiteral("Bkh%1").arg(col);
        if (!doc.setBookmarkText(bookmark, grid.cell(0, col))) {
            result.missingBookmarks << bookmark;
            return;
        }
    }
    // rowCount() includes the heading row, so with 5 data rows the limit is 6; row 6 reads as
    // empty in column 1 and ends the copying. With 40 data rows the limit is 32.
    const int rows = qMin(grid.rowCount(), kTableRows);
    for (int row = 1; row <= rows; ++row) {
        for (int col = 1; col <= grid.columnCount(); ++col) {
            QString text = grid.cell(row, col);
            // Only column 1 marks the end; an empty cell further right is written as a space and
            // the row continues.
            if (col == 1 && text.isEmpty())
                return;  // the end of the data
            if (text.isEmpty())
                text = QStringLiteral(" ");
            const QString bookmark = QStringLiteral("bkc%1%2").arg(row).arg(col);
            if (!doc.setBookmarkText(bookmark, text)) {
                result.missingBookmarks << bookmark;
                return;
            }
        }
    }
}

void rptTestReport::InsertGraphs(WordDocument& doc, ReportResult& result)
{
    for (int i = 0; i < 4; ++i)
        if (Graphs[size_t(i)])
            InsertGraphAtBookmark(doc, Graphs[size_t(i)], QStringLiteral("gbk%1").arg(i + 1), result);
}

bool rptTestReport::InsertGraphAtBookmark(WordDocument& doc, PlotView* graph, const QString& bookmark,
                                          ReportResult& result)
{
    // The picture on a white ground, whatever the window shows.
    if (!InsertGraphPicture(doc, *graph, bookmark, QSize(kGraphPixelsWide, kGraphPixelsHigh),
                            QSizeF(GraphWidthMm, GraphHeightMm), PrintColours::WhiteGround)) {
        result.missingBookmarks << bookmark;
        return false;
    }
    return true;
}

void rptTestReport::SetHeaderFooter(WordDocument& doc, const QString& header0, const QString& header1)
{
    doc.addHeaderLines(header0, header1);
    // The footer takes its time from the program's clock at the moment the report is made.
    doc.addPrintedFooter(programClock().now());
}

QString ReportOutcomeText(const ReportResult& r, const QString& reportName)
{
    switch (r.outcome) {
    case ReportOutcome::Complete:
        return {};
    case ReportOutcome::Incomplete:
        // Both values go in with one arg() call, so a "%2" inside the report name is not replaced
        // by the bookmark list.
        return QStringLiteral("The report was saved as\r\n%1\r\nbut it is incomplete: the template has no bookmark %2.")
            .arg(reportName, r.missingBookmarks.join(QStringLiteral(", ")));
    case ReportOutcome::Failed:
        return QStringLiteral("The report was not written.\r\n") + r.error;
    }
    return {};
}

QString ReportSavedStatusText(const QString& path)
{
    return QStringLiteral("Report saved as ") + QDir::toNativeSeparators(path);
}

void TellReportSaved(const ReportResult& r, const QString& path, const QString& note)
{
    // gen_IECText has already shown the error of a failed report; another box here would repeat
    // it, and the note would suggest a file that does not exist.
    if (r.outcome == ReportOutcome::Failed)
        return;
    QString text = ReportOutcomeText(r, path);
    // The note goes on a line of its own below the incomplete message, or stands alone when the
    // report is complete.
    if (!note.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + note;
    if (!text.isEmpty())
        dialogs().message(text, gAppTitle, MsgIcon::Exclamation);
}


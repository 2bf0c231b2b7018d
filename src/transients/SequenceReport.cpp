/*
 * Turns the grid and the facts of its run into what the grid printer takes: a job with header and
 * footer lines, and a table of texts with their backgrounds. Neither function changes the grid or
 * prints.
 */
#include "SequenceReport.h"
#include <QLocale>

namespace sequence {

QStringList RunOptionCaptions()
{
    return {QStringLiteral("Print report"), QStringLiteral("Fail"), QStringLiteral("Save data"),
            QStringLiteral("Output OFF"), QStringLiteral("Run in loop mode"),
            QStringLiteral("Abort test on any FAIL"), QStringLiteral("Auto Vrange change")};
}

gridprint::Job SequenceReportJob(const ReportInfo& info)
{
    gridprint::Job job;
    job.jobName = info.appTitle + QStringLiteral(" Stimulus - Response Test Report");
    job.cancelText = QStringLiteral("Printing Output Sequencer Report - Click Cancel to quit");
    const QString dash(128, QLatin1Char('-'));
    auto line = [&](const QString& t) { job.header.append({t, QString(), QString()}); };
    job.header.append({info.appTitle, QStringLiteral("Source Output Sequence"), QStringLiteral("Page #{page}")});
    const char* mode = info.mode == OutputMode::Dc ? "DC" : info.mode == OutputMode::AcDc ? "AC+DC" : "AC";
    QString model = "Model = " + info.modelName + ", Serial no.= " + info.serialNumber + ", Volt mode = " + mode;
    // Phase counts from 0, so 2 prints as C.
    if (info.threePhase)
        model += ", Phase = " + QString(QChar('A' + info.phase));
    line(model);
    line(dash);
    line(QStringLiteral("Information about this test run:"));
    line(dash);
    if (info.inProgress)
        line(QStringLiteral("Test in progress"));
    line("Tested by: " + info.user.testedBy);
    line("EUT info  : " + info.user.eut);
    line("Comment  : " + info.user.comment);
    line(dash);
    line(QStringLiteral("Test options selected:"));
    line(dash);
    const RunOptions& o = info.options;
    // Same order as RunOptionCaptions, paired by index. A new option needs its place in both lists
    // and in the count of 7 below, or options and captions drift apart.
    const bool set[] = {o.printReport, o.failOnly, o.saveData, o.outputOff, o.loop, o.abortOnFail, o.autoRange};
    const QStringList captions = RunOptionCaptions();
    for (int i = 0; i < 7; ++i)
        if (set[i])
            line(captions.at(i));
    job.footer.append({"Printed on: " + QLocale().toString(info.printedOn, QLocale::ShortFormat), QString(),
                       QStringLiteral("Page #{page}")});
    return job;
}

gridprint::Table SequenceReportTable(const SequenceGrid& g)
{
    // Finds the last row and column holding text; colour does not count, so grey limit cells alone
    // add no rows. If the last text is in row 5, rows 1 to 5 are printed, empty ones between
    // included. An empty grid leaves both at 0 and gives an empty table.
    int lastRow = 0, lastCol = 0;
    for (int r = 1; r <= Rows; ++r)
        for (int c = 1; c <= Columns; ++c)
            if (!g.text(r, c).isEmpty()) {
                lastRow = std::max(lastRow, r);
                lastCol = std::max(lastCol, c);
            }
    gridprint::Table t;
    // Remembers the grid's column numbers, so that the cells of each row line up with the headers.
    QList<int> cols;
    for (int c = 1; c <= lastCol; ++c)
        if (!g.columnHidden(c)) {
            cols << c;
            t.columnHeaders << g.header(c);
        }
    for (int r = 1; r <= lastRow; ++r) {
        t.rowHeaders << g.rowLabel(r);
        QStringList cells;
        QList<QColor> bg;
        for (int c : cols) {
            cells << g.text(r, c);
            bg << g.cell(r, c).colour;
        }
        t.cells << cells;
        t.backgrounds << bg;
    }
    return t;
}

}  // namespace sequence

#pragma once
#include "SwitchingRecord.h"
#include "SwitchingTables.h"
#include <reports/TestReport.h>
#include <QDateTime>
#include <functional>

class PlotView;

// The word-processor report of the switching-transients window: the
// record, the permutation grid, the frequencies of Table 2 and one preview
// graph per row, in the template of the test selection.

namespace switching {

QString SwitchingTemplateName(TestSelection s);
QString SwitchingReportPrefix(TestSelection s);
inline constexpr int kReportNumberRange = 30000;

// How many rows the report pastes a graph of: one for Figure A, else every row.
int ReportGraphRows(TestSelection s, int gridRows);

// The texts by bookmark in writing order, in two parts: the summary, then
// the transient table (with the frequencies of Table 2). An empty result
// becomes "User Abort" and empty user data one blank, in the record too.
struct SwitchingTexts {
    QList<QPair<QString, QString>> summary;
    QList<QPair<QString, QString>> table;
};
SwitchingTexts SwitchingWordTexts(SwitchingRecord& record, const QList<GridRow>& grid, TestSelection s,
                                  const QString& freqF1, const QString& freqF2, const QDateTime& now);

// Fills the template into a document saved at `path`. `previewOf(row)`
// rebuilds the preview of a row and returns the graph that shows it;
// `progress` gets the status text of each part as it is written;
// `failedStep` gets the error of each place that could not be filled, as it
// is met, and the report goes on with the next.
ReportResult WriteSwitchingReport(SwitchingRecord& record, const QList<GridRow>& grid, TestSelection s,
                                  const QString& freqF1, const QString& freqF2, const QString& templatePath,
                                  const QString& path, const QDateTime& now,
                                  const std::function<PlotView*(int row)>& previewOf,
                                  const std::function<void(const QString&)>& progress,
                                  const std::function<void(const QString& error)>& failedStep = {});

}  // namespace switching

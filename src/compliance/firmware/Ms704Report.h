#pragma once
#include "FirmwareReport.h"
#include "Ms704Measurement.h"
#include "Ms704Selection.h"
#include <core/SourceState.h>
#include <reports/TestReport.h>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <functional>
#include <optional>

// The word-processor report of the advanced MIL-STD-704 run: the facts and
// test boxes of the firmware report, then the EUT measurements of each test
// frequency of the power group, and the harmonic current tables.

// "MS704F_TAC_Template.docx" ...; "MS704_TAC-" ...
QString Ms704TemplateName(int group);
QString Ms704ReportPrefix(int group);
// The frequency blocks (test-frequency indices) a group's report holds:
// 2 (400 Hz) for the fixed-frequency groups, 0 to 3 for TVF and SVF.
QList<int> Ms704ReportBlocks(int group);

inline constexpr const char* kNotMeasured = "not measured";

// The measurements of each block: a block its run did not measure is
// nullopt and its bookmarks say "not measured".
using Ms704BlockData = QMap<int, std::optional<Ms704Readings>>;

// The blocks of a run's report, from the measurements that run took (by
// test-frequency index): the variable-frequency groups one block per
// frequency, the others the run's measurement at its test frequency under
// block 2. Data files on disk never enter a report: they may be another
// run's.
Ms704BlockData Ms704RunBlocks(int group, int testFreq, const QMap<int, Ms704Readings>& measured);

// The bookmark texts in writing order; the harmonic tables are those of
// `selected` (the run's measurement at the selected test frequency; every
// order reads "n/m" without one). `progress` is told each stage ("Print
// processing: ...").
QList<QPair<QString, QString>> Ms704WordTexts(ReportInfoRec& info, const Ms704Selection& s,
                                              const Ms704BlockData& blocks,
                                              const std::optional<Ms704Readings>& selected, const QDateTime& now,
                                              const std::function<void(const QString&)>& progress = {});
// The graph pictures of the report: the waveform (Gbkvi<p>) and the current
// spectrum (Gbkch<p>) of each phase of the group, in that order; a picture
// without data (empty png) puts "not measured" at its bookmark.
struct Ms704GraphPicture {
    QString bookmark;
    QByteArray png;
};
inline constexpr double kMs704GraphWidthMm = 152.4;
inline constexpr double kMs704GraphHeightMm = 65.8;
// The measurement the graphs and harmonic tables show: the selected test
// frequency's block for the variable-frequency groups, block 2 for the
// others (nullopt when the run did not measure it).
std::optional<Ms704Readings> Ms704GraphData(int group, int testFreq, const Ms704BlockData& blocks);
// Draws the graphs as the window does and exports them black on white for
// print (needs the widget application).
QList<Ms704GraphPicture> Ms704GraphPictures(int group, const std::optional<Ms704Readings>& data,
                                            const WaveSettingsRec& wave, const GraphSettingsRec& spectrum,
                                            double periodUs, double offsetMs);

// The printed page's EUT performance data summary: the run's measurement,
// or "not measured" in every field without one.
QList<PageLine> Ms704PrintedSummary(const std::optional<Ms704Readings>& measured);

// `progress` is told each stage of the report ("Print processing: ..."),
// the last "Print processing: Completed." once the report is saved.
ReportResult WriteMs704WordReport(ReportInfoRec& info, const Ms704Selection& s, const Ms704BlockData& blocks,
                                  const std::optional<Ms704Readings>& selected, const QString& templatePath,
                                  const QString& path,
                                  const QDateTime& now, const QList<Ms704GraphPicture>& pictures = {},
                                  const std::function<void(const QString&)>& progress = {});

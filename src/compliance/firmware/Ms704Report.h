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

// The measurements of each block: a block without data (its file missing
// or unreadable) is nullopt and its bookmarks say "not measured".
using Ms704BlockData = QMap<int, std::optional<Ms704Readings>>;

// Reads the blocks of the group: the variable-frequency groups from the
// data files of their frequencies, the others from the readings on display.
Ms704BlockData Ms704LoadBlocks(int group, const QString& reportsFolder, const Ms704Readings& onDisplay);

// The bookmark texts in writing order; `progress` is told each stage
// ("Print processing: ...").
QList<QPair<QString, QString>> Ms704WordTexts(ReportInfoRec& info, const Ms704Selection& s,
                                              const Ms704BlockData& blocks, const Ms704Readings& shown,
                                              const QDateTime& now,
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
// The measurements the graphs show: the selected test frequency's block
// for the variable-frequency groups (nullopt without its data file), the
// readings on display for the others.
std::optional<Ms704Readings> Ms704GraphData(int group, int testFreq, const Ms704BlockData& blocks,
                                            const Ms704Readings& shown);
// Draws the graphs as the window does and exports them black on white for
// print (needs the widget application).
QList<Ms704GraphPicture> Ms704GraphPictures(int group, const std::optional<Ms704Readings>& data,
                                            const WaveSettingsRec& wave, const GraphSettingsRec& spectrum,
                                            double periodUs, double offsetMs);

// The printed page's EUT performance data summary: the read-outs as shown.
QList<PageLine> Ms704PrintedSummary(const Ms704Readings& shown);

// `progress` is told each stage of the report ("Print processing: ..."),
// the last "Print processing: Completed." once the report is saved.
ReportResult WriteMs704WordReport(ReportInfoRec& info, const Ms704Selection& s, const Ms704BlockData& blocks,
                                  const Ms704Readings& shown, const QString& templatePath, const QString& path,
                                  const QDateTime& now, const QList<Ms704GraphPicture>& pictures = {},
                                  const std::function<void(const QString&)>& progress = {});

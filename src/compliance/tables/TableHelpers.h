#pragma once
#include "Profile.h"
#include "SequenceGrid.h"
#include "core/SourceTypes.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

// Durations, power groups and test frequencies of the test-table windows.
namespace tables {

// Whole seconds as "ddd:hh:mm:ss" (days at least three digits).
QString FormatDuration(qint64 seconds);
// prefix + FormatDuration(elapsed rounded, halves to even) + " / " + FormatDuration(total).
QString FormatElapsedOfTotal(const QString& prefix, double elapsed, qint64 total);

// "Selected step: " and the duration of the list that starts at row: the
// row's dwell plus the dwells of the rows its Link joins to it, times its
// Loop count (0 counts once). Without a Dwell column the times read zero.
QString StepTimeText(const CellGrid& grid, int row);

// The data of a spectrum bar graph of `points` points: the odd orders 1,
// 3, 5, ... as the first series, the even orders 2, 4, ... as the second
// (2 x points values; orders the spectrum lacks read 0).
QVector<float> SpectrumGraphBlock(const QVector<float>& spectrum, int points);

// Time labels of a waveform graph of `points` samples: eleven labels, one
// every Int(390.625 x points / 4096) points, reading the sample's time in
// milliseconds ("##0.0 ms") from the sample interval (microseconds) and the
// trigger offset (milliseconds).
QList<QPair<int, QString>> WaveformTimeLabels(int points, double periodUs, double offsetMs);

// Prepares the waveform captures of a window that opens: the shortest
// sample interval the source offers ("sens:swe:tint? min", sent back as the
// interval), the interval in use read back into gWaveAcqPeriod
// (microseconds), and no trigger offset ("sens:swe:offs " + offsetText).
// Empty replies change nothing; a reply goes back to the source only when it
// is wholly a number.
void PrepareWaveformAcquisition(const QString& offsetText = QStringLiteral("0"));

// The profile's sample interval (microseconds) when the source gave none:
// gWaveAcqPeriod 0 becomes the single- or three-phase default.
void ApplyDefaultSamplePeriod(const AcquisitionOptions& options, bool threePhase);

// The group's code and report name; "" outside the profile's groups.
QString PowerGroupCode(const TestTableProfile& profile, int index);
QString PowerGroupName(const TestTableProfile& profile, int index);

// Whether a group may be chosen in this output mode.
bool GroupFitsMode(const TestTableProfile& profile, int group, OutputMode mode, bool threePhase);
// The group an activation moves to when the selected one does not fit the
// mode: the profile's fallback for that mode, or, when that one does not fit
// either (a three-phase group on a single-phase source), the first group
// that does; -1 when none fits.
int FallbackGroup(const TestTableProfile& profile, OutputMode mode, bool threePhase);

// The warning shown when the output mode no longer fits the selected group
// and the window chose the mode's fallback group (toDc: the change was to DC).
// group: the group moved to; -1: the profile's fallback for that mode.
QString ModeChangeWarning(const TestTableProfile& profile, bool toDc, int revisionIndex, int group = -1);

// The present programmed frequency as plain number text in the workstation's
// notation ("400", "402,5"): what a window that shows it after reading a data
// file back puts in its frequency box, and what its report writes there.
QString PresentFrequencyText();

// The test-frequency entry at or below freq: 0 ("DC") in DC mode, the first
// AC entry below the list, the last entry above it (and above the profile's
// frequencyMatchTopHz where it sets one).
int MatchFrequencyIndex(const TestTableProfile& profile, OutputMode mode, double freq);
// The test-frequency entry a window opens on for the output as found, and
// whether its list opens enabled (LoadFrequency of the profile).
struct FrequencyAtLoad {
    int entry = 0;
    bool listEnabled = false;
};
FrequencyAtLoad FrequencyEntryAtLoad(const TestTableProfile& profile, OutputMode mode, double freq);

// The test-frequency entry and enabled state after a group was chosen in
// this mode; nullopt when the frequency list is not touched.
struct FrequencyChoice {
    int entry = 0;
    bool enabled = false;
};
std::optional<FrequencyChoice> FrequencyAfterGroup(const TestTableProfile& profile, int group,
                                                   OutputMode mode);

// The phase angle of the fundamental of one phase's current (0 = A), in
// degrees above -180 and at most 180. Without a link 30.0 and nothing is
// sent; an empty or unreadable reply gives none: an angle that never came
// tells no lead from lag.
std::optional<double> QueryHarmonicPhase(int phase);
// The query it sends and the angle a reply gives.
QString HarmonicPhaseQuery(int phase);
std::optional<double> HarmonicPhaseFromReply(const QString& reply);

// Number of 256-sample blocks of one waveform capture: Int(3906.25 / (period
// x f)) + 1 in AC, 1 in DC, bounded to 1..16 so that both channels fit the
// 8192-value record; 1 when f or the period is 0 or not a number.
int CaptureBlockCount(OutputMode mode, double periodUs, double frequency);

}  // namespace tables

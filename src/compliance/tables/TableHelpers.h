#pragma once
#include "Profile.h"
#include "core/SourceTypes.h"
#include <QString>

// Durations, power groups and test frequencies of the test-table windows.
namespace tables {

// Whole seconds as "ddd:hh:mm:ss" (days at least three digits).
QString FormatDuration(qint64 seconds);
// prefix + FormatDuration(elapsed rounded, halves to even) + " / " + FormatDuration(total).
QString FormatElapsedOfTotal(const QString& prefix, double elapsed, qint64 total);

// The group's code and report name; "" outside the profile's groups.
QString PowerGroupCode(const TestTableProfile& profile, int index);
QString PowerGroupName(const TestTableProfile& profile, int index);

// Whether a group may be chosen in this output mode.
bool GroupFitsMode(const TestTableProfile& profile, int group, OutputMode mode, bool threePhase);

// The test-frequency entry at or below freq: 0 ("DC") in DC mode, the first
// AC entry below the list, the last entry above it.
int MatchFrequencyIndex(const TestTableProfile& profile, OutputMode mode, double freq);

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
// sent; an empty or unreadable reply gives 0.0.
double QueryHarmonicPhase(int phase);
// The query it sends and the angle a reply gives.
QString HarmonicPhaseQuery(int phase);
double HarmonicPhaseFromReply(const QString& reply);

// Number of 256-sample blocks of one waveform capture: Int(3906.25 / (period
// x f)) + 1 in AC, 1 in DC, bounded to 1..16 so that both channels fit the
// 8192-value record; 1 when f or the period is 0 or not a number.
int CaptureBlockCount(OutputMode mode, double periodUs, double frequency);

}  // namespace tables

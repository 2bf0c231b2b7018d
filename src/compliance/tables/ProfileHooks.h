#pragma once
#include "ProfileControls.h"
#include "SequenceGrid.h"
#include "Verdict.h"
#include "core/SourceTypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// The places where one standard's test-table window behaves differently
// from another's in ways a data field cannot say. The base class holds the
// engine's own behaviour (the DO-160 rules); a profile overrides what differs.
namespace tables {

struct TestTableProfile;

// What the engine knows of the source when it picks a group.
struct SourceView {
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    double frequency = 400.0;
    VoltRange range = VoltRange::Low;
};

// Why the limits are being (re)loaded.
enum class LimitsTrigger : int {
    Activation = 0,
    RevisionChosen = 1,
    GroupChosen = 2,
    OptionChosen = 3,       // a profile's own limit-table choice
    AfterAcquisition = 4,
};

struct LimitsQuery {
    LimitsTrigger trigger = LimitsTrigger::Activation;
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    int group = 0;
    int operatorTable = 0;  // a profile's own table choice, when it has one
    // The total apparent power of the measurement; nullopt when a phase's
    // reading did not come.
    std::optional<double> totalVa;
};

// Section names of the limits file.
struct LimitsSections {
    QString ithd;       // section holding the total-distortion key
    QString harmonics;  // section holding the per-order keys
    // Set when the table hangs on a reading that did not come: no table is
    // chosen, and what would be judged against it is not measured. Empty
    // unless given.
    QString unchosen{};
};

// The readings of one measurement the power verdicts are judged from; a
// reading that did not come is nullopt.
struct PowerInputs {
    std::array<std::optional<double>, 3> va{};  // apparent power per phase
    std::array<std::optional<double>, 3> pf{};  // power factor per phase, signed as measured
    bool threePhase = false;
    OutputMode mode = OutputMode::Ac;
    double frequency = 0.0;
    int revision = 0;
    int group = 0;
    int eutCategory = 0;
    // The phase angle of phase A's fundamental current; asked only when a
    // profile needs it (some send no angle query at all).
    std::function<std::optional<double>()> angleA;
};

struct PowerJudgement {
    std::optional<double> totalVa;  // nullopt: a phase's apparent power did not come
    QString unbalanceText = QStringLiteral("-- %");
    Verdict unbalance = Verdict::NoLimit;
    QString leadLimitText = QStringLiteral("n/a");
    QString lagLimitText = QStringLiteral("n/a");
    Verdict powerFactor = Verdict::NoLimit;
    // Why a verdict could not be formed (a reading or a limit missing); the
    // window shows it. Empty when every verdict was judged.
    QString warning;
};

struct RangeQuery {
    const SequenceGrid* sequence = nullptr;
    int firstRow = 1;
    int lastRow = 1;
    bool triggerOption = false;  // the operator's "trigger list" choice
    bool threePhase = false;
};

// Commands a range needs besides its lists.
struct RangeExtras {
    QStringList beforeLists;  // sent before the list data (phase angles and the like)
    QString listTrigger;      // list-trigger command; empty: the engine's own
};

// One column of the report's sequence table: grid column -> bookmark column.
struct BookmarkColumn {
    int gridColumn = 0;
    int bookmarkColumn = 0;
};

class ProfileHooks {
public:
    virtual ~ProfileHooks() = default;

    // The group a window opens on.
    virtual int initialGroup(const TestTableProfile& profile, const SourceView& source) const;

    // The sections to read the limits from; nullopt keeps the limits loaded.
    virtual std::optional<LimitsSections> limitsTable(const TestTableProfile& profile,
                                                      const LimitsQuery& query) const;

    // Total power, unbalance and power-factor verdicts of one measurement.
    virtual PowerJudgement judgePower(const TestTableProfile& profile, const PowerInputs& in) const;

    // Extra commands of one linked range.
    virtual RangeExtras rangeExtras(const TestTableProfile& profile, const RangeQuery& query) const;

    // Columns of the report's sequence table.
    virtual QList<BookmarkColumn> sequenceBookmarks(const TestTableProfile& profile,
                                                    const SequenceGrid& sequence, int group,
                                                    bool triggerColumn) const;

    // The standard's own controls, one set for each window; the engine's
    // own rules have none.
    virtual std::unique_ptr<ProfileControls> makeControls() const;
};

// Hooks of the standards that set phases B and C of a range from the
// "PhsB" and "PhsC" columns of its first row (three-phase only).
class PhaseAngleHooks : public ProfileHooks {
public:
    RangeExtras rangeExtras(const TestTableProfile& profile, const RangeQuery& query) const override;
};
// "inst:nsel 2;:phas <PhsB>" and "inst:nsel 3;:phas <PhsC>" of one row; a
// missing column or an empty cell sends nothing for that phase.
QStringList PhaseAngleCommands(const CellGrid& grid, int row);

// Pieces of the power verdicts the standards share.
// The apparent powers of the phases judged (phase A alone, or A to C).
struct PhasePowers {
    double total = 0.0;
    double largest = 0.0;
    double smallest = 0.0;
    double spread() const { return largest - smallest; }
};
// nullopt when a judged phase's apparent power did not come: no total is
// made of the others.
std::optional<PhasePowers> PhasePowersOf(const PowerInputs& in);
// The judgement of a measurement without its total power: no unbalance
// (three phases) and, in AC, no power-factor limit chosen from the total
// and no verdict over them: "n/a" limits and verdicts, the unbalance not
// judged ("-- %").
PowerJudgement PowerWithoutTotal(const PowerInputs& in);
// The power factor furthest from unity among the phases judged, signed as
// measured; nullopt when a judged phase's power factor did not come (or is
// no number).
std::optional<double> LowestPowerFactor(const PowerInputs& in);
// The unbalance read-out: the spread in percent of the total, "#0.00 %"
// (0 without a total).
QString UnbalanceText(const PhasePowers& powers);
// The spread in VA as a percentage of the total, "#0.00 %".
QString UnbalancePercentText(double spread, double total);
// A power-factor limit as shown, "0.00".
QString PowerFactorLimitText(double limit);
// The verdict of the standards that tell a leading load from a lagging one
// by phase A's fundamental current angle (asked here): the power factor of
// the smallest size among the phases judged, by its size, against the lead
// limit when the angle is below 0, else against the size of the lag limit.
// Without an angle no verdict (NotMeasured), even where both limits would
// give the same one: the verdict hangs on a reading that did not come. A
// sign on a power factor is never taken as lead or lag.
// A phase without a power-factor reading gives NotMeasured, no angle asked.
Verdict PowerFactorByAngle(const PowerInputs& in, double leadLimit, double lagLimit);

// A profile with its hooks: what one window of the engine runs on.
struct ProfileBinding {
    const TestTableProfile* data = nullptr;
    const ProfileHooks* hooks = nullptr;
};

}  // namespace tables

/*
 * Expands a range of grid rows into one command line of comma-separated source lists. Both public
 * entry points go through expand(), which feeds the rows in order to a Builder and then has it
 * join its lists in AC or DC form. Each step starts from the levels the step before it left
 * behind, so rows cannot be expanded out of order or singly. The caller's levels carry that state
 * on to the next segment and change only when no row was refused.
 */
#include "StepExpansion.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <cmath>

namespace steps {

namespace {

enum class Mode { Ac, Dc };

// One text per list: its prefix and one entry per point.
struct ListText {
    QString prefix;
    QStringList entries;
    QString text() const { return prefix + entries.join(QLatin1Char(',')); }
};

QString dwellSeconds(float s) { return FormatForInstrument(s, QStringLiteral("###0.000")); }
QString dwellCycles(float s) { return FormatForInstrument(s, QStringLiteral("###0.0000")); }
QString freqEntry(float f) { return FormatForInstrument(f, QStringLiteral("###0.0#")); }
QString voltEntry(float v) { return FormatForInstrument(v, QStringLiteral("##0.0#")); }

// Rounds to three decimals, a tie going to the even neighbour: 2.3456 becomes 2.346.
double round3(double v) { return double(numtext::roundHalfEven(v * 1000.0)) / 1000.0; }

// Slew rate in units per second, from the size of the change alone; the direction follows from the
// target level. A change too slow for three decimals would round to 0, so it is raised to 0.001:
// 0.01 V over 30 s gives 0.00033, sent as 0.001.
QString acSlew(float delta, float seconds)
{
    double s = round3(std::fabs(delta) / seconds);
    if (s == 0)
        s = 0.001;
    return FormatForInstrument(s, QStringLiteral("##0.000"));
}

QString dcSlew(float delta, float seconds)
{
    return FormatForInstrument(round3(std::fabs(delta) / seconds), QStringLiteral("###0.000"));
}

QString typeText(int type) { return StepTypeTexts(false).value(type); }

// Collects the list entries of one segment. Call row() for each step in ascending order, then
// acLine() or dcLine() once. Every list that is sent must have the same number of entries, as
// entries at the same position form one point. After row() returns false the lists may hold part
// of a step, so the object must be dropped. The grid and the entry are held by reference and must
// outlive it.
class Builder {
public:
    Builder(const StepGrid& g, const StepEntry& e, Mode m, RememberedLevels levels)
        : grid(g), entry(e), mode(m)
    {
        // A working copy: row() moves these levels on from step to step while the caller's stay
        // untouched.
        lv = levels;
        if (!entry.absolute) {
            vNom = ParseSingle(entry.vNomText);
            fNom = ParseSingle(entry.fNomText);
        }
        trigger = ParseSingle(entry.triggerText);
        dwell.prefix = QStringLiteral(":list:dwel ");
        freq.prefix = QStringLiteral(":list:freq ");
        freqSlew.prefix = QStringLiteral(":list:freq:slew ");
        for (int p = 0; p < 3; ++p) {
            // The phase is selected in front of its voltage list only. The slew and shape lists
            // carry no selection of their own, so they have to follow their phase's voltage list
            // directly in the line.
            volt[size_t(p)].prefix = QStringLiteral(":inst:nsel %1;:list:volt ").arg(p + 1);
            voltSlew[size_t(p)].prefix = QStringLiteral(":list:volt:slew ");
            shape[size_t(p)].prefix = QStringLiteral(":list:shap ");
        }
        repeat.prefix = QStringLiteral(":list:rep ");
        ttlt.prefix = QStringLiteral(":list:ttlt ");
    }

    QString refusal;
    RememberedLevels lv;

    // Appends one step to the lists: one point, or two for a drop, surge or sag. Returns false
    // with the reason in refusal when the step cannot be sent.
    bool row(int r)
    {
        const int type = StepTypeIndex(grid.text(r, col::Type));
        const bool ac = mode == Mode::Ac;
        if (type == 0)
            return refuse(QStringLiteral("Step %1 has no step type, so the segment cannot be sent.").arg(r));
        if (!ac && type >= 5 && type <= 9)
            return refuse(QStringLiteral("Step %1 is a frequency step (%2), which a DC transient cannot run.")
                              .arg(r)
                              .arg(typeText(type)));
        float V = ParseSingle(grid.text(r, col::Volt));
        float F = ParseSingle(grid.text(r, col::Freq));
        // Relative entries are percentages of the nominal values: 50 in the voltage column with
        // 120 V nominal gives 60 V. From here on V and F are absolute.
        if (!entry.absolute) {
            V = V * vNom / 100.0f;
            F = F * fNom / 100.0f;
        }
        const float duration = ParseSingle(grid.text(r, col::Time));
        const bool inCycles = ac && entry.cycles;
        // The frequency in force before this step; lv.frequency may be overwritten further down.
        const float f0 = lv.frequency;

        // The duration in seconds with the frequency given, and its entry.
        float seconds = duration;
        // Appends the step's single dwell entry and sets seconds, which the slew calculations
        // need, so it has to run before them. Cycles are divided by the given frequency: 6 cycles
        // at 60 Hz make 0.1 s. Durations in seconds ignore the frequency, so 0 Hz is refused only
        // for cycles.
        auto convert = [&](float f) -> bool {
            if (!inCycles) {
                seconds = duration;
                dwell.entries << dwellSeconds(duration);
                return true;
            }
            if (f == 0)
                return refuse(QStringLiteral("Step %1 has its duration in cycles, but the output frequency is 0 Hz,").arg(r) +
                              QStringLiteral("\r\nso it cannot be converted to seconds. Enter the duration in seconds."));
            seconds = duration / f;
            dwell.entries << dwellCycles(seconds);
            return true;
        };

        const QString max = InstantSlew;
        // Start from "nothing changes": every level stays as it was, at the instant slew. The
        // cases below overwrite just what their step type alters, so a delay goes out as a point
        // that holds the old levels.
        QString fEntry = freqEntry(f0), fSlew = max;
        std::array<QString, 3> vEntry, vSlew;
        for (int p = 0; p < 3; ++p) {
            vEntry[size_t(p)] = voltEntry(lv.volts[size_t(p)]);
            vSlew[size_t(p)] = max;
        }
        auto setVolts = [&](const QString& e) { vEntry.fill(e); };
        // The slew is worked out per phase, since the phases may start from different levels:
        // reaching 120 V in 2 s takes 10 V/s from 100 V but 60 V/s from 0 V. It reads lv.volts, so
        // it must run before the levels are updated.
        auto sweepVolts = [&] {
            for (int p = 0; p < 3; ++p)
                vSlew[size_t(p)] = ac ? acSlew(V - lv.volts[size_t(p)], seconds)
                                      : dcSlew(V - lv.volts[size_t(p)], seconds);
        };

        switch (StepType(type)) {
        case StepType::VDrop:
            if (!convert(f0))
                return false;
            setVolts(QStringLiteral("0"));
            break;
        case StepType::VStep:
        case StepType::VSurgeSag:
            if (!convert(f0))
                return false;
            setVolts(voltEntry(V));
            break;
        case StepType::VSweep:
            if (!convert(f0))
                return false;
            setVolts(voltEntry(V));
            sweepVolts();
            break;
        case StepType::FStep:
            // A frequency step runs at its new frequency for the whole dwell, so its cycles are
            // counted at F.
            if (!convert(F))
                return false;
            fEntry = freqEntry(F);
            break;
        case StepType::FSurgeSag:
            if (!convert(f0))
                return false;
            fEntry = freqEntry(F);
            break;
        case StepType::FSweep:
            // A sweep's cycles are converted with the frequency it starts from: 120 cycles from 60
            // Hz last 2 s, whatever the end frequency.
            if (!convert(f0))
                return false;
            fEntry = freqEntry(F);
            fSlew = acSlew(F - f0, seconds);
            break;
        case StepType::VFStep:
            if (!convert(F))
                return false;
            fEntry = freqEntry(F);
            setVolts(voltEntry(V));
            break;
        case StepType::VFSweep:
            if (!convert(f0))
                return false;
            fEntry = freqEntry(F);
            fSlew = acSlew(F - f0, seconds);
            setVolts(voltEntry(V));
            sweepVolts();
            break;
        case StepType::Delay:
        case StepType::Empty:
            if (!convert(f0))
                return false;
            break;
        }

        QString shapeText;
        if (ac && entry.advanced) {
            shapeText = ShapeEntry(grid.text(r, col::Wave));
            // Checked before the shape reaches any list, as a separator in the name would break up
            // the command line.
            if (!ShapeSendable(shapeText))
                return refuse(UnsendableWaveformMessage(r, shapeText));
        }

        freq.entries << fEntry;
        freqSlew.entries << fSlew;
        for (int p = 0; p < 3; ++p) {
            volt[size_t(p)].entries << vEntry[size_t(p)];
            voltSlew[size_t(p)].entries << vSlew[size_t(p)];
        }
        const QString rep = grid.text(r, col::Repeat);
        // A fraction is cut down to the whole number below, so 2.7 repeats as 2; an empty cell
        // counts as 0.
        repeat.entries << (rep.isEmpty() ? QStringLiteral("0")
                                         : QString::number(qint64(std::floor(double(ParseSingle(rep))))));
        if (ac && entry.advanced)
            for (auto& s : shape)
                s.entries << shapeText;
        // The trigger is a grid row number, not a list position: the two drift apart once a drop,
        // surge or sag has added its second point.
        if (ac || entry.advanced)
            ttlt.entries << (float(r) == trigger ? QStringLiteral("1") : QStringLiteral("0"));

        // Levels after the step.
        switch (StepType(type)) {
        // Only steps that end at a new level move the remembered ones. Drops, surges, sags and
        // delays fall to the default, which leaves lv at the levels the return point below needs.
        case StepType::VStep:
        case StepType::VSweep:
            lv.volts.fill(V);
            break;
        case StepType::FStep:
        case StepType::FSweep:
            lv.frequency = F;
            break;
        case StepType::VFStep:
        case StepType::VFSweep:
            lv.volts.fill(V);
            lv.frequency = F;
            break;
        default:
            break;
        }

        // A drop, surge or sag returns to the levels before it within 1 ms.
        if (type == 1 || type == 3 || type == 6) {
            // A second point, appended to the same lists as the first to keep them equally long. A
            // surge to 150 V from 120 V thus gives the voltage entries 150.0,120.0. Its repeat and
            // trigger entries are 0, so both belong to the first point alone.
            dwell.entries << FormatForInstrument(MinStepTime, QStringLiteral("###0.0##"));
            freq.entries << freqEntry(lv.frequency);
            freqSlew.entries << max;
            for (int p = 0; p < 3; ++p) {
                volt[size_t(p)].entries << voltEntry(lv.volts[size_t(p)]);
                voltSlew[size_t(p)].entries << max;
            }
            if (ac && entry.advanced)
                for (auto& s : shape)
                    s.entries << shapeText;
            repeat.entries << QStringLiteral("0");
            if (ac || entry.advanced)
                ttlt.entries << QStringLiteral("0");
        }
        return true;
    }

    // Joins the lists with semicolons. Frequency applies to all phases and goes out once, ahead of
    // the per-phase lists.
    QString acLine(int phases) const
    {
        QStringList parts{dwell.text(), freq.text(), freqSlew.text()};
        if (entry.waveAcqMode)
            parts << ttlt.text();
        if (phases < 1 || phases > 7)
            phases = 0;
        for (int p = 0; p < 3; ++p) {
            // Bit p stands for phase p: phases = 5 (1 + 4) sends the lists of A and C. With 0 no
            // voltage list is sent.
            if (!(phases & (1 << p)))
                continue;
            parts << volt[size_t(p)].text() << voltSlew[size_t(p)].text();
            if (entry.advanced)
                parts << shape[size_t(p)].text();
        }
        if (phases == 0 && entry.advanced)
            parts << QStringLiteral(":list:shap sinusoid");
        parts << repeat.text();
        return parts.join(QLatin1Char(';'));
    }

    // The frequency lists filled by row() are left out here. The trigger list needs the advanced
    // option as well, the same condition under which row() fills it in DC mode.
    QString dcLine(int phases) const
    {
        QStringList parts{dwell.text()};
        if (phases < 1 || phases > 7)
            phases = 0;
        for (int p = 0; p < 3; ++p)
            if (phases & (1 << p))
                parts << volt[size_t(p)].text() << voltSlew[size_t(p)].text();
        parts << repeat.text();
        if (entry.advanced && entry.waveAcqMode)
            parts << ttlt.text();
        return parts.join(QLatin1Char(';'));
    }

private:
    bool refuse(const QString& why)
    {
        refusal = why;
        return false;
    }

    const StepGrid& grid;
    const StepEntry& entry;
    Mode mode;
    float vNom = 0, fNom = 0, trigger = 0;
    ListText dwell, freq, freqSlew, repeat, ttlt;
    std::array<ListText, 3> volt, voltSlew, shape;
};

Expansion expand(const StepGrid& grid, const StepEntry& entry, Mode mode, int phases, int firstRow, int lastRow,
                 RememberedLevels& levels)
{
    Builder b(grid, entry, mode, levels);
    for (int r = firstRow; r <= lastRow; ++r)
        if (!b.row(r))
            return {QString(), b.refusal};
    // Reached only when every row was accepted, so a refused segment can be expanded again from
    // the same starting levels.
    levels = b.lv;
    return {mode == Mode::Ac ? b.acLine(phases) : b.dcLine(phases), QString()};
}

}  // namespace

StepEntry StepEntry::fromSourceState()
{
    // The remaining fields keep their defaults (absolute values, time in seconds, no trigger text)
    // until the caller fills them in.
    StepEntry e;
    e.advanced = gOptions[Option::Advanced];
    e.waveAcqMode = gWaveAcqMode;
    return e;
}

// The shape goes into the command as it stands: the source answers a name
// it does not know with an error of its own. Nothing in it may end the
// command, split the list or open a string or block: separators (";",
// ","), quotes, blanks, line ends, control characters and characters the
// link carries as something else.
bool ShapeSendable(const QString& shape)
{
    if (shape.isEmpty())
        return false;
    for (const QChar c : shape) {
        const ushort u = c.unicode();
        // The lower bound takes in blanks and control characters, the upper one DEL and everything
        // outside ASCII.
        if (u <= 0x20 || u >= 0x7f || u == ';' || u == ',' || u == '"' || u == '\'' || u == '#')
            return false;
    }
    return true;
}

// Tests the shape the cell maps to, not the cell text: an empty cell passes because it stands for
// SINUSOID.
bool WaveformCellSendable(const QString& cell) { return ShapeSendable(ShapeEntry(cell)); }

QString UnsendableWaveformMessage(int step, const QString& name)
{
    return QStringLiteral("Step %1 names the waveform \"%2\", which cannot be sent: a waveform name holds no \";\", "
                          "\",\", quotes, \"#\", blanks or line ends.")
        .arg(step)
        .arg(name);
}

// The match is case-sensitive. Any text beginning with SINE becomes SINUSOID, while "sine" is
// passed on unchanged as a name of its own.
QString ShapeEntry(const QString& cell)
{
    if (cell.isEmpty() || cell.left(4) == QLatin1String("SINE"))
        return QStringLiteral("SINUSOID");
    if (cell == QLatin1String("SQUARE"))
        return QStringLiteral("SQUARE");
    if (cell == QLatin1String("CLIPSINE"))
        return QStringLiteral("CSIN");
    return cell;
}

Expansion BuildAcListCommands(const StepGrid& grid, const StepEntry& entry, int phases, int firstRow, int lastRow,
                              RememberedLevels& levels)
{
    return expand(grid, entry, Mode::Ac, phases, firstRow, lastRow, levels);
}

Expansion BuildDcListCommands(const StepGrid& grid, const StepEntry& entry, int phases, int firstRow, int lastRow,
                              RememberedLevels& levels)
{
    return expand(grid, entry, Mode::Dc, phases, firstRow, lastRow, levels);
}

}  // namespace steps

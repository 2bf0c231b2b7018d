/*
 * Modulates voltage or frequency around an average by loading the source with a two-point list,
 * high and low, that it repeats by itself while the program counts the seconds. The box
 * normalizers, the settings file and the limit checks all serve the ModulationRec that describes a
 * run. ModulationRunner checks that record in start and closes an open output relay; its run then
 * sends the list, reads the error queue, triggers, counts down and returns the output to the
 * average. The flag m_abort is cleared by start, set by abort and tested before the trigger and
 * during the count-down.
 */
#include "Modulation.h"
#include <core/LinkHealth.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceProbe.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/FileKind.h>
#include <platform/IniFile.h>
#include <platform/WholeFile.h>
#include <platform/NumberText.h>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <cmath>
#include <cstdio>

namespace modulation {

namespace {
const QString kVoltSection = QStringLiteral("Voltage_Modulation");
const QString kFreqSection = QStringLiteral("Frequency_Modulation");

// Rounding of the entry corrections: halves to even.
double roundEven(double v) { return std::nearbyint(v); }

// The corrected entries are shown in the workstation's notation, as typed.
QString shown(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), DisplayDecimalChar());
}

QString lines(const char* a, const char* b) { return QString::fromLatin1(a) + "\r\n" + QString::fromLatin1(b); }

// The full swing of twice the depth is to be done 1 ms before the dwell ends: depth 6 and dwell
// 0.5 give 12 / 0.499 + 0.0001, about 24.0482. At rate 500 the dwell is 0.001, where the
// subtraction would leave a divisor of 0, so the whole dwell is used. The floor of 0.001 takes
// over for a depth of 0.
double slewFor(double depth, double dwell)
{
    double slew = dwell > 0.001 ? 2 * std::fabs(depth) / (dwell - 0.001) : 2 * std::fabs(depth) / dwell;
    slew += 0.0001;
    return std::max(slew, 0.001);
}

// Each of the two points lasts half a period, so one pass of the list is one period and the count
// is run time times rate. Average 120, depth 6, rate 1 and 10 seconds give the points 126.0 and
// 114.0, slew 24.0482, dwell 0.50000 and count 10.
QString listLine(const char* kind, const ModulationRec& r, const QString& highMask)
{
    const double dwell = 1.0 / (2.0 * r.rate);
    long count = std::lround(roundEven(double(r.runTime) * r.rate));
    // A slow rate with a short run can round to 0, as 0.01 for 10 seconds does; one pass is the
    // least that is sent.
    if (count == 0)
        count = 1;
    const QString k = QString::fromLatin1(kind);
    return "list:" + k + " " + FormatForInstrument(r.average + r.depth, highMask) + ","
           + FormatForInstrument(r.average - r.depth, highMask) + ";:list:" + k + ":slew "
           + FormatForInstrument(slewFor(r.depth, dwell), "#0.0000") + ";:list:dwell "
           + FormatForInstrument(dwell, "#0.00000") + ";:list:coun " + QString::number(count);
}
}  // namespace

ModulationRec Defaults(float average)
{
    ModulationRec r;
    r.average = average;
    r.depth = average * 0.05f;
    return r;
}

QString NormalizeModDepth(const QString& text, Tab tab)
{
    const double v = std::fabs(ParseDouble(text));
    if (tab == Tab::Voltage)
        return shown(roundEven(v * 10) / 10, "#0.0");
    return shown(roundEven(v * 100) / 100, "#0.00");
}

// The step widens with the rate: hundredths up to 100, tens up to 200, 25s up to 250, and anything
// above becomes 500. So 154 gives 150, 155 gives 160, 210 gives 200, 240 gives 250 and 251 gives
// 500.
QString NormalizeModRate(const QString& text)
{
    const double r = std::fabs(ParseDouble(text));
    if (r < 0.01)
        return shown(0.01, "#0.00");
    if (r <= 100)
        return shown(roundEven(r * 100) / 100, "#0.00");
    if (r <= 200)
        return shown(roundEven(r / 10) * 10, "#0.00");
    if (r <= 250)
        return shown(roundEven(r / 25) * 25, "#0.00");
    return shown(500, "#0.00");
}

QString NormalizeRunTime(const QString& text)
{
    double v = std::fabs(ParseDouble(text));
    if (v == 0)
        v = 1;
    if (!(v <= MaxRunTime))  // also not a number
        v = MaxRunTime;
    return QString::number(qint64(roundEven(v)));
}

// A negative time counts by its size, so -30 gives 30. The 64-bit parameter lets even the lowest
// 32-bit value be negated without overflow.
int ClampRunTime(qint64 seconds)
{
    const qint64 a = seconds < 0 ? -seconds : seconds;
    return int(std::min<qint64>(a, MaxRunTime));
}

// Cuts the fraction off where NormalizeRunTime rounds: 2.7 gives 2 here and 3 there. A result of 0
// is possible and is raised to 1 by start.
int RunTimeFromText(const QString& text)
{
    const double v = std::fabs(double(ParseSingle(text)));
    if (!(v <= MaxRunTime))  // also not a number: never converted out of range
        return MaxRunTime;
    return int(v);
}

// A result of nullopt means no conflict. The average is judged by its size, so a dc level of -145
// is treated as 145: with a limit of 150, a depth of 5 just passes and 6 is refused. The last
// check keeps the swing from crossing 0; a depth equal to the average still passes.
std::optional<QString> CheckVoltageModulation(const ModulationRec& r, const ModulationLimits& l)
{
    float limit;
    if (l.dcMode)
        limit = l.highRange ? l.dcVoltHigh : l.dcVoltLow;
    else
        limit = l.highRange ? l.acVoltHigh : l.acVoltLow;
    const float a = std::fabs(r.average);
    if (a > limit)
        return lines("Data entry error. Requested average", "voltage exceeds voltage range limit.");
    if (a + r.depth > limit)
        return lines("Data entry error. Requested voltage", "modulation will exceed voltage range limit.");
    if (a < r.depth)
        return lines("Data entry error. Requested modulation", "depth exceeds average voltage.");
    return std::nullopt;
}

// Both ends of the swing must lie within the source's range, and each may touch its limit: with a
// minimum of 45, an average of 46 passes this end with depth 1 and is refused with depth 2.
std::optional<QString> CheckFrequencyModulation(const ModulationRec& r, const ModulationLimits& l)
{
    const float a = std::fabs(r.average);
    if (a > l.freqMax || a < l.freqMin)
        return lines("Data entry error. Requested average frequency", "is outside AC source frequency range.");
    if (a + r.depth > l.freqMax)
        return lines("Data entry error. Requested frequency modulation",
                     "is above AC source frequency range high limit.");
    if (a - r.depth < l.freqMin)
        return lines("Data entry error. Requested frequency modulation",
                     "is below AC source frequency range low limit.");
    return std::nullopt;
}

QString BuildVoltageModList(const ModulationRec& r) { return listLine("volt", r, "#0.0"); }
QString BuildFrequencyModList(const ModulationRec& r) { return listLine("freq", r, "#0.00"); }

// Returns an empty string on success, otherwise the message to show. The phases are stored as
// their bit sum, so phases 1 and 3 are written as 5; the frequency record's phases are not stored.
QString SaveModulationFile(const QString& path, const ModulationRec& volt, const ModulationRec& freq)
{
    // Every key in one replacement of the file: written whole or not at all.
    const struct {
        const QString& section;
        const char* key;
        QString value;
    } keys[] = {
        {kVoltSection, "Average_Voltage", FormatForInstrument(volt.average, "##0.0")},
        {kVoltSection, "Depth", FormatForInstrument(volt.depth, "##0.0")},
        {kVoltSection, "Repetition_Rate", FormatForInstrument(volt.rate, "##0.00")},
        {kVoltSection, "Run_Time", QString::number(volt.runTime)},
        {kVoltSection, "Phase_Selection", QString::number(volt.phases)},
        {kFreqSection, "Nominal_Frequency", FormatForInstrument(freq.average, "##0.00")},
        {kFreqSection, "Depth", FormatForInstrument(freq.depth, "##0.00")},
        {kFreqSection, "Repetition_Rate", FormatForInstrument(freq.rate, "##0.00")},
        {kFreqSection, "Run_Time", QString::number(freq.runTime)},
    };
    QList<IniWrite> writes;
    for (const auto& k : keys)
        writes.append({k.section, QString::fromLatin1(k.key), k.value});
    QString why;
    if (!WritePrivateProfileStrings(writes, path, &why))
        return FileNotWrittenMessage(path, why);
    return {};
}

bool LoadModulationFile(const QString& path, ModulationRec& volt, ModulationRec& freq, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.close();
    // Only a modulation file is read: a file of another kind, or one whose
    // number holds a letter, is refused whole. Keys that are missing take
    // their defaults.
    const QString kind = QStringLiteral("modulation");
    std::optional<QString> fault = filekind::iniFault(path, kind, {kVoltSection, kFreqSection});
    const IniSnapshot ini(path);
    using filekind::Number;
    const QStringList voltNumbers{QStringLiteral("Average_Voltage"), QStringLiteral("Depth"),
                                  QStringLiteral("Repetition_Rate")};
    const QStringList freqNumbers{QStringLiteral("Nominal_Frequency"), QStringLiteral("Depth"),
                                  QStringLiteral("Repetition_Rate")};
    const QStringList wholeVolt{QStringLiteral("Run_Time"), QStringLiteral("Phase_Selection")};
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, kVoltSection, voltNumbers, Number::Decimal);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, kVoltSection, wholeVolt, Number::Whole);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, kFreqSection, freqNumbers, Number::Decimal);
    if (!fault)
        fault = filekind::numbersFault(ini, path, kind, kFreqSection, {QStringLiteral("Run_Time")}, Number::Whole);
    if (fault) {
        if (error)
            *error = *fault;
        return false;
    }
    // Text that gives no number comes out as 0, while a missing run time is 60 and a missing phase
    // selection 1.
    auto num = [&](const QString& s, const char* key) {
        return float(numtext::readEitherNotation(ini.string(s, QString::fromLatin1(key), QString()).trimmed())
                         .value_or(0.0));
    };
    // Filled as copies and handed over together at the end. Fields the file doesn't set, such as
    // the phases of the frequency record, keep the caller's values.
    ModulationRec v = volt, fr = freq;
    v.average = num(kVoltSection, "Average_Voltage");
    v.depth = std::fabs(num(kVoltSection, "Depth"));
    v.rate = num(kVoltSection, "Repetition_Rate");
    v.runTime = ClampRunTime(ini.integer(kVoltSection, QStringLiteral("Run_Time"), 60));
    // Only the three phase bits are kept: 9 gives 1, and 8 gives 0, which start turns down as no
    // phase selected.
    v.phases = ini.integer(kVoltSection, QStringLiteral("Phase_Selection"), 1) & 7;
    fr.average = num(kFreqSection, "Nominal_Frequency");
    fr.depth = std::fabs(num(kFreqSection, "Depth"));
    fr.rate = num(kFreqSection, "Repetition_Rate");
    fr.runTime = ClampRunTime(ini.integer(kFreqSection, QStringLiteral("Run_Time"), 60));
    volt = v;
    freq = fr;
    return true;
}

// All phases are coupled before the voltage modes are set; with the coupling left at none by a run
// on some of the phases, the commands would reach just the last selected one.
void ResetModulationModes(bool acOutput)
{
    if (acOutput)
        SendCommand(0, QStringLiteral("freq:mode fix;:freq:slew:mode fix"));
    SendCommand(0, QStringLiteral("inst:coup all"));
    SendCommand(0, QStringLiteral("volt:mode fix;:volt:slew:mode fix"));
}

void ModulationRunner::abort()
{
    m_abort = true;
    // Only this window's own run: a close of an idle window leaves another
    // window's run alone.
    if (m_running)
        NoteOperatorAbort();
}

void ModulationRunner::status(const QString& t)
{
    if (m_view.status)
        m_view.status(t);
}

// True says that the run was entered, not that it completed: run reports its outcome through the
// status line. The record is the caller's own, so a run time raised to 1 shows there afterwards.
bool ModulationRunner::start(Tab tab, ModulationRec& rec, const ModulationLimits& lim)
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        status(why);
        return false;
    }
    const RunScope scope(ops::ModulationRun);
    m_abort = false;
    m_running = true;
    const auto ended = qScopeGuard([this] { m_running = false; });
    if (rec.runTime < 1)
        rec.runTime = 1;
    const auto conflict =
        tab == Tab::Voltage ? CheckVoltageModulation(rec, lim) : CheckFrequencyModulation(rec, lim);
    if (conflict) {
        dialogs().message(*conflict, gAppTitle, MsgIcon::Information);
        status(QStringLiteral("Modulation aborted, data entry conflict."));
        return false;
    }
    if (tab == Tab::Voltage && (rec.phases & 7) == 0) {
        dialogs().message(QStringLiteral("No phase was selected. Nothing to do.\r\nPlease select at least one phase\r\n"
                                         "to modulate. Run aborted."),
                          gAppTitle, MsgIcon::Information);
        status(QStringLiteral("Modulation aborted, no phase selected."));
        return false;
    }
    if (gOutputOn == RelayState::Open) {
        SendCommand(0, QStringLiteral("outp 1"));
        gOutputOn = RelayState::Closed;
        if (m_view.showOutputState)
            m_view.showOutputState();
        DelayMs(gRelayHoldoff);
    }
    status(QStringLiteral("Modulation started"));
    run(tab, rec, lim.dcMode);
    return true;
}

void ModulationRunner::run(Tab tab, const ModulationRec& rec, bool dcMode)
{
    if (m_view.progressRange)
        m_view.progressRange(rec.runTime);
    if (m_view.progress)
        m_view.progress(0);
    bool abortSent = false;
    SendCommand(0, QStringLiteral("list:rep 0"));
    SendCommand(0, QStringLiteral("list:ttlt 0"));
    const int phases = rec.phases & 7;
    QString startLine, restoreLine, lowPart, restoredFrequency;
    if (tab == Tab::Frequency) {
        // The start level is the list's low point, with its two decimals;
        // the return to the average is a steady frequency, which the front
        // panel holds and shows with one.
        startLine = "freq " + FormatForInstrument(rec.average - rec.depth, "#0.00");
        restoredFrequency = FormatForInstrument(rec.average, "#0.0");
        restoreLine = "freq " + restoredFrequency;
        SendCommand(0, QStringLiteral("volt:mode fix;:volt:slew:mode fix"));
        const QString list = BuildFrequencyModList(rec);
        SendCommand(0, QStringLiteral("freq:mode list"));
        SendCommand(0, QStringLiteral("freq:slew:mode list"));
        SendCommand(0, list);
    } else {
        lowPart = QString(dcMode ? ";:volt:dc " : ";:volt ") + FormatForInstrument(rec.average - rec.depth, "#0.0");
        restoreLine = QString(dcMode ? "inst:coup all;:volt:dc " : "inst:coup all;:volt ")
                      + FormatForInstrument(rec.average, "#0.0");
        SendCommand(0, QStringLiteral("freq:mode fix;:freq:slew:mode fix"));
        const QString list = BuildVoltageModList(rec);
        if (phases == 7) {
            SendCommand(0, QStringLiteral("inst:coup all"));
            SendCommand(0, QStringLiteral("volt:mode list"));
            SendCommand(0, QStringLiteral("volt:slew:mode list"));
            SendCommand(0, list);
        } else {
            // Bit n-1 stands for phase n: 5 is binary 101 and sets up phases 1 and 3. Coupling is
            // off here, so the modes and the list have to be sent again for each selected phase.
            for (int n = 1; n <= 3; ++n) {
                if (!(phases & (1 << (n - 1))))
                    continue;
                SendCommand(0, "inst:coup none;:inst:nsel " + QString::number(n));
                SendCommand(0, QStringLiteral("volt:mode list"));
                SendCommand(0, QStringLiteral("volt:slew:mode list"));
                SendCommand(0, list);
            }
        }
    }
    const ErrorQueueRead read = ReadSourceErrors();
    const QString err = read.text();
    // The run time ran out with nothing ending the run before it.
    bool ranToEnd = false;
    // Before a count-down that asks the source nothing, the probe tells
    // whether it still answers (an unanswered read had it asked already);
    // an unanswered read is no "no error": the run does not start.
    if (!RunMustStop() && !read.unanswered())
        SourceAnswersProbe();
    if (RunMustStop()) {
        status(RunStoppedStatus());
    } else if (m_abort) {
        // Aborted while the modulation was set up: it never starts.
        status(QStringLiteral("Modulation aborted by operator"));
    } else if (!err.isEmpty()) {
        status(err + " - Run aborted");
    } else {
        SendCommand(0, QStringLiteral("trig:tran:source imm;:list:step auto;:trig:coun none"));
        SendCommand(0, dcMode ? QStringLiteral(":init:cont 0")
                              : QStringLiteral(":init:cont 0;:trig:sync:phas 0;:trig:sync:sour phas"));
        // The list's first point is the high one, so the output is put at the low level before the
        // start. The first step is then a full swing, the one the slew was worked out for.
        if (tab == Tab::Frequency) {
            SendCommand(0, startLine);
        } else {
            const QString none = QStringLiteral("inst:coup none;:inst:nsel ");
            QString line;
            // The bits are turned into one line, higher phase first. For 5 on ac with a low level
            // of 114 it is inst:coup none;:inst:nsel 3;:volt 114.0;:inst:nsel 1;:volt 114.0. The
            // default is 7, since start refuses 0.
            switch (phases) {
            case 1: line = none + "1" + lowPart; break;
            case 2: line = none + "2" + lowPart; break;
            case 3: line = none + "2" + lowPart + ";:inst:nsel 1" + lowPart; break;
            case 4: line = none + "3" + lowPart; break;
            case 5: line = none + "3" + lowPart + ";:inst:nsel 1" + lowPart; break;
            case 6: line = none + "3" + lowPart + ";:inst:nsel 2" + lowPart; break;
            default: line = "inst:coup all" + lowPart; break;
            }
            SendCommand(0, line);
        }
        SendCommand(0, QStringLiteral(":init"));
        int remaining = rec.runTime;
        // The body runs at least once, and a full pass waits a second. The abort flag is tested
        // after the window's events and again after the wait, so a press handled in either place
        // ends the loop without a further wait.
        do {
            if (m_view.processEvents)
                m_view.processEvents();
            if (m_abort)
                break;
            DelayMs(1000);
            --remaining;
            if (m_view.progress)
                m_view.progress(rec.runTime - remaining);
        } while (remaining > 0 && !m_abort && !RunMustStop());
        // The record says what the run did: an Abort pressed once the run
        // time has passed (in the closing steps below) aborts nothing.
        const bool aborted = m_abort;
        // The abort and the return to the average level are the run's
        // closing steps: they go out after Abort too.
        const ClosingSteps closing;
        SendCommand(0, QStringLiteral("abort"));
        abortSent = true;
        if (tab == Tab::Voltage) {
            SendCommand(0, "inst:coup all;:" + restoreLine);
            // The restore line couples all phases, so those that weren't modulated get the average
            // too, and the stored setting of each phase must follow.
            for (auto& p : gPhaseSettings)
                (dcMode ? p.DCVolt : p.ACVolt) = rec.average;
        } else {
            SendCommand(0, restoreLine);
            // Read back from the text that was sent, so that both agree: an average of 59.96 goes
            // out as 60.0 and is stored as 60.
            gFrequency = restoredFrequency.toFloat();  // as the source took it
        }
        ranToEnd = !RunMustStop() && !aborted;
        status(RunMustStop() ? RunStoppedStatus()
               : aborted     ? QStringLiteral("Modulation aborted by operator")
                             : QStringLiteral("Modulation run time completed"));
    }
    // The run's end: its abort (once after the operator's: the count-down's
    // end sent it then), the error read, the mode put back to fixed.
    const ClosingSteps closing;
    // A run that never got past its set-up has sent no abort yet and does so here; one that ran
    // its time sends a second.
    if (!(abortSent && m_abort))
        SendCommand(0, QStringLiteral("abort"));
    // Collects what the trigger, the run and the return raised since the set-up read. It goes to a
    // box, where a set-up error went to the status line.
    const ErrorQueueRead endRead = ReadSourceErrors();
    const QString endErr = endRead.text();
    if (!endErr.isEmpty())
        dialogs().message(endErr, gAppTitle, MsgIcon::Critical);
    // The same at the end: the count-down asked the source nothing, so a
    // source that stopped answering meanwhile is found here, by the probe
    // (an unanswered read had it asked already). A run whose last error
    // read went unanswered did not complete.
    if (!RunMustStop() && !endRead.unanswered() && !SourceAnswersProbe())
        status(RunStoppedStatus());
    else if (RunMustStop())
        status(RunStoppedStatus());
    else if (ranToEnd && endRead.unanswered() && !endRead.refused)
        status(QStringLiteral("Modulation stopped: the power source did not answer its error read"));
    if (m_view.progress)
        m_view.progress(0);
    // Only the modulated quantity is put back, as the other one was set to fixed during the
    // set-up.
    SendCommand(0, tab == Tab::Voltage ? QStringLiteral("volt:mode fix;:volt:slew:mode fix")
                                       : QStringLiteral("freq:mode fix;:freq:slew:mode fix"));
}

}  // namespace modulation

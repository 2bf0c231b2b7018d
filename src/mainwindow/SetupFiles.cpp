/*
 * Moves the steady-state setup of the AC source between a text file of 31 values, the shared state
 * and the instrument. A load runs from RecordReader through parseSetup into a SetupRecord, which
 * ApplySetupToState copies into the globals; SendSetupToSource reads those globals, so it has to
 * come after. A save runs from SetupFromState through writerFor, and the text is parsed again
 * before it reaches the disk. File codes that the state cannot represent are kept beside it in
 * heldCodes(), so that a load followed by a save preserves them. The File menu functions chain
 * these steps through dialogs and hand their outcome to a callback, which may run after the
 * function has returned.
 */
#include "SetupFiles.h"
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceCodes.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/RecordFile.h>
#include <QFileInfo>
#include <cfloat>
#include <cmath>

// Floats are compared exactly, with no tolerance, so the smallest difference in a voltage or angle
// makes two phases unequal.
bool operator==(const SetupPhase& a, const SetupPhase& b)
{
    return a.ACVolt == b.ACVolt && a.CurrLimit == b.CurrLimit && a.PhaseAngle == b.PhaseAngle
           && a.WaveIndex == b.WaveIndex && a.ClipThd == b.ClipThd && a.DCVolt == b.DCVolt;
}

// heldCodes takes part in the comparison: two records with the same settings differ when one of
// them carries a code held from a file.
bool operator==(const SetupRecord& a, const SetupRecord& b)
{
    return a.modelIndex == b.modelIndex && a.frequency == b.frequency && a.voltRange == b.voltRange
           && a.outputMode == b.outputMode && a.threePhase == b.threePhase
           && a.currProtOn == b.currProtOn && a.outputOn == b.outputOn
           && a.currProtDelay == b.currProtDelay && a.extSense == b.extSense
           && a.senseCoupDC == b.senseCoupDC && a.alcMode == b.alcMode && a.vivuMode == b.vivuMode
           && a.riMode == b.riMode && a.phases == b.phases && a.heldCodes == b.heldCodes;
}

namespace {

// The coded settings of line 2 by value index, as a record gives them (an
// ALC outside the list: -1).
std::map<int, int> recordCodes(const SetupRecord& r)
{
    // The keys are the value indexes that fieldInfo and writerFor use. Indexes 2, 4 and 11 are
    // left out because checkRange admits just 0 and 1 there, so they have no foreign code to hold.
    return {{3, toStored(r.outputMode)}, {5, toStored(r.currProtOn)},  {6, toStored(r.outputOn)},
            {8, toStored(r.extSense)},   {9, toStored(r.senseCoupDC)}, {10, r.alcMode ? toStored(*r.alcMode) : -1},
            {12, toStored(r.riMode)}};
}

// The setup as the state holds it, without the codes held from a file.
SetupRecord stateRecord()
{
    // heldCodes stays empty here because stateCodes needs the plain settings; SetupFromState adds
    // the held codes afterwards.
    SetupRecord r;
    r.modelIndex = gModelIndex;
    r.frequency = gFrequency;
    r.voltRange = gVoltRange;
    r.outputMode = gOutputMode;
    r.threePhase = gThreePhase;
    r.currProtOn = gCurrProtOn;
    r.outputOn = gOutputOn;
    r.currProtDelay = gCurrProtDelay;
    r.extSense = gExtSense;
    r.senseCoupDC = gSenseCoupDC;
    r.alcMode = gAlcMode;
    r.vivuMode = gVivuMode;
    r.riMode = gRiMode;
    for (size_t p = 0; p < 3; ++p) {
        const PhaseSettingRec& s = gPhaseSettings[p];
        r.phases[p] = {s.ACVolt, s.CurrLimit, s.PhaseAngle, s.WaveIndex, s.ClipThd, s.DCVolt};
    }
    return r;
}
std::map<int, int> stateCodes() { return recordCodes(stateRecord()); }

// The codes of the setup loaded last that the state cannot hold, with the
// settings the state had right after that load: a code comes back only
// while its setting is unchanged.
struct HeldCodes {
    // Value index to the code as the file had it, for example 3 to 7 for an output mode of 7.
    std::map<int, int> codes;
    // Value index to the code of the setting in memory. It is the yardstick for whether the
    // operator has changed that setting since the load.
    std::map<int, int> stateAfterLoad;
};
// One instance serves the whole program. ApplySetupToState replaces it and resetSetup empties it.
HeldCodes& heldCodes()
{
    static HeldCodes held;
    return held;
}

}  // namespace

// Takes the current settings and puts back the held codes that still apply. A file with output
// mode 7 loads as AcDc; while the mode is AcDc, saving writes 7 again, but after a change to Dc
// the code of Dc is written.
SetupRecord SetupFromState()
{
    SetupRecord r = stateRecord();
    const HeldCodes& held = heldCodes();
    const std::map<int, int> now = stateCodes();
    // Both at() calls find their key: parseSetup takes held indexes from recordCodes, and
    // stateCodes yields that same set of indexes. After a reset the codes are empty and the loop
    // does nothing.
    for (const auto& [index, code] : held.codes)
        if (now.at(index) == held.stateAfterLoad.at(index))
            r.heldCodes[index] = code;
    return r;
}

// Changes memory without sending anything. The record's model index is not applied; ReadSetupFile
// has already compared it with the expected model.
void ApplySetupToState(const SetupRecord& r)
{
    gFrequency = r.frequency;
    gVoltRange = r.voltRange;
    gOutputMode = r.outputMode;
    gThreePhase = r.threePhase;
    gCurrProtOn = r.currProtOn;
    gOutputOn = r.outputOn;
    gCurrProtDelay = r.currProtDelay;
    gExtSense = r.extSense;
    gSenseCoupDC = r.senseCoupDC;
    // An ALC code outside the list has no setting to give, so the mode in memory stays and the
    // code itself travels in heldCodes.
    if (r.alcMode)
        gAlcMode = *r.alcMode;
    gVivuMode = r.vivuMode;
    gRiMode = r.riMode;
    // The file has six values per phase. DCOffset is not one of them, so a load leaves it as it
    // was, although SendSetupToSource sends it in AcDc mode.
    for (size_t p = 0; p < 3; ++p) {
        PhaseSettingRec& s = gPhaseSettings[p];
        const SetupPhase& f = r.phases[p];
        s.ACVolt = f.ACVolt;
        s.CurrLimit = f.CurrLimit;
        s.PhaseAngle = f.PhaseAngle;
        s.WaveIndex = f.WaveIndex;
        s.ClipThd = f.ClipThd;
        s.DCVolt = f.DCVolt;
    }
    // This must come last: stateCodes reads the globals assigned above. Taken earlier, the
    // snapshot would describe the old settings and the held codes would be dropped or kept
    // wrongly.
    heldCodes() = {r.heldCodes, stateCodes()};
}

// ---------------------------------------------------------------- writing

namespace {

// A Single as the file keeps it: at most seven significant digits, no
// trailing zeros.
void addSingle(RecordWriter& w, float v)
{
    // Widening a float to double exposes digits it never had: 0.1 becomes 0.10000000149. Rounding
    // to seven digits gives 0.1 again.
    double d = QString::number(double(v), 'g', 7).toDouble();
    if (d == 0)
        d = 0;  // no "-0"
    w.add(d);
}

// For settings that can carry a foreign code: a code held under this value index takes precedence
// over the code of the setting.
template <typename E>
void addCode(RecordWriter& w, const SetupRecord& r, int index, E value)
{
    const auto held = r.heldCodes.find(index);
    w.add(held != r.heldCodes.end() ? held->second : toStored(value));
}
// For the settings limited to 0 and 1 (voltage range, phase mode, VIVU), which have no held codes.
template <typename E>
void addCode(RecordWriter& w, E value)
{
    w.add(toStored(value));
}

// Writes five records: the model, twelve settings, then six values for each of the three phases, 1
// + 12 + 18 = 31 in total. The order must match fieldInfo and parseSetup, because a value is
// identified by its position alone.
RecordWriter writerFor(const SetupRecord& r)
{
    RecordWriter w;
    w.add(r.modelIndex);
    w.endRecord();
    addSingle(w, r.frequency);
    addCode(w, r.voltRange);
    addCode(w, r, 3, r.outputMode);
    addCode(w, r.threePhase);
    addCode(w, r, 5, r.currProtOn);
    addCode(w, r, 6, r.outputOn);
    addSingle(w, r.currProtDelay);
    addCode(w, r, 8, r.extSense);
    addCode(w, r, 9, r.senseCoupDC);
    // An ALC code outside the list is held as the file wrote it; the state
    // in memory keeps its own setting.
    addCode(w, r, 10, r.alcMode.value_or(gAlcMode));
    addCode(w, r.vivuMode);
    addCode(w, r, 12, r.riMode);
    w.endRecord();
    for (const SetupPhase& p : r.phases) {
        addSingle(w, p.ACVolt);
        addSingle(w, p.CurrLimit);
        addSingle(w, p.PhaseAngle);
        w.add(p.WaveIndex);
        w.add(p.ClipThd);
        addSingle(w, p.DCVolt);
        w.endRecord();
    }
    return w;
}

}  // namespace

QString SetupFileText(const SetupRecord& setup) { return writerFor(setup).text(); }

// ---------------------------------------------------------------- reading

namespace {

// Describes one value for both the messages and the checks: single decides whether readValue
// narrows it to float and whether checkRange demands a whole 16-bit number.
struct FieldInfo {
    QString name;
    int line;      // line of the layout
    bool single;   // Single (else Integer)
};

const FieldInfo& fieldInfo(int index)  // 0..30
{
    static const QList<FieldInfo> fields = [] {
        QList<FieldInfo> f = {
            {"the model index", 1, false},
            {"the frequency", 2, true},
            {"the voltage range", 2, false},
            {"the output mode", 2, false},
            {"the phase mode", 2, false},
            {"the current-limit protection", 2, false},
            {"the output relay", 2, false},
            {"the protection delay", 2, true},
            {"the voltage sense", 2, false},
            {"the sense coupling", 2, false},
            {"the ALC mode", 2, false},
            {"the VIVU setting", 2, false},
            {"the remote inhibit mode", 2, false},
        };
        const char* phase[3] = {"A", "B", "C"};
        for (int p = 0; p < 3; ++p) {
            const QString of = QStringLiteral(" of phase ") + phase[p];
            f.append({"the AC voltage" + of, 3 + p, true});
            f.append({"the current limit" + of, 3 + p, true});
            f.append({"the phase angle" + of, 3 + p, true});
            f.append({"the waveform" + of, 3 + p, false});
            f.append({"the clipped-sine THD" + of, 3 + p, false});
            f.append({"the DC voltage" + of, 3 + p, true});
        }
        return f;
    }();
    return fields.at(index);
}

// Uses "." whatever the workstation's locale, so that a limit in a message looks like the numbers
// in the file.
QString numberText(double v) { return numtext::shortestDoubleText(v, QLatin1Char('.')); }

QString fileProblem(const QString& path, const QString& problem)
{
    // Both texts go in through a single arg call, so a "%2" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("The setup file %1 cannot be loaded.\r\n%2\r\nNo setting was changed.")
        .arg(path, problem);
}

QString valueLabel(int index)
{
    const FieldInfo& f = fieldInfo(index);
    return QStringLiteral("Value %1 of %2 (%3, line %4)")
        .arg(index + 1)
        .arg(SetupValueCount)
        .arg(f.name)
        .arg(f.line);
}

// Reads value `index` into v and its text as the file spells it into text;
// false with the problem in *problem. Integer fields are read as numbers
// here: whether they are whole is checked with their range.
bool readValue(RecordReader& reader, int index, double& v, QString& text, QString* problem)
{
    const FieldInfo& f = fieldInfo(index);
    const bool ok = reader.nextNumber(v);
    // The spelling is kept beside the number so that messages can quote what the operator will
    // find in the file.
    text = reader.lastField().trimmed();
    if (ok) {
        if (f.single) {
            // This has to precede the narrowing below, since converting a double such as 1e39 that
            // a float cannot hold is undefined.
            if (std::fabs(v) > double(FLT_MAX)) {
                *problem = valueLabel(index) + QStringLiteral(" is too large: ") + text + ".";
                return false;
            }
            v = double(float(v));  // checked as the Single it becomes
        }
        return true;
    }
    // The end of the file is recognised by the opening words of the reader's message. If that
    // wording changes, a short file falls into the general "cannot be read" branch.
    if (reader.error().startsWith(QStringLiteral("Input past end of file")))
        *problem = QStringLiteral("The file is cut short: it ends before value %1 of %2 (%3, line %4).")
                       .arg(index + 1)
                       .arg(SetupValueCount)
                       .arg(f.name)
                       .arg(f.line);
    else
        *problem = valueLabel(index) + QStringLiteral(" cannot be read: ") + reader.error() + ".";
    return false;
}

// The allowed span of value `index`; false when the value lies outside. The
// message quotes the value as the file spells it.
bool checkRange(int index, double v, const QString& text, QString* problem)
{
    // Both bounds start open, and the two switches narrow them for the values that have a limit.
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    // Affects just the wording of the refusal: "this source allows" instead of "it must be from".
    bool sourceLimit = false;
    const FieldInfo& f = fieldInfo(index);
    // Position within the phase's six values, the same for A, B and C: index 20 gives (20 - 13) %
    // 6 = 1, the current limit. The first thirteen values get -1 and pass through the second
    // switch untouched.
    const int phaseField = index >= 13 ? (index - 13) % 6 : -1;
    switch (index) {
    case 1:  // frequency: 0, or inside the source's span
        lo = 0;
        // Without a known maximum the frequency just has to be non-negative. A frequency of 0 is
        // accepted even when it lies below gFreqMin.
        if (gFreqMax > 0 && v != 0) {
            lo = gFreqMin;
            hi = gFreqMax;
            sourceLimit = true;
        }
        break;
    case 2: case 4: case 11:  // voltage range, phase mode, VIVU: 0 or 1
        lo = 0;
        hi = 1;
        break;
    case 7:  // protection delay, whatever the source reported
        lo = 0;
        break;
    default:  // the coded settings sent as "0 or other": any whole number
        break;
    }
    switch (phaseField) {
    case 0:  // AC voltage
        lo = 0;
        // While the source's limit is not known (0), a voltage is checked for its sign alone;
        // using 0 as the upper bound would refuse every real setup.
        if (gAcVoltLimitHigh > 0) {
            hi = gAcVoltLimitHigh;
            sourceLimit = true;
        }
        break;
    case 1:  // current limit
        lo = 0;
        break;
    case 2:  // phase angle: any
        break;
    case 3:  // waveform catalog index
        lo = 0;
        hi = WaveformSlots - 1;
        break;
    case 4:  // clipped-sine THD
        lo = 0;
        break;
    case 5:  // DC voltage
        // The DC span is symmetric: a limit of 400 admits -400 to 400. With no limit known, both
        // bounds stay open.
        if (gDcVoltLimitHigh > 0) {
            lo = -gDcVoltLimitHigh;
            hi = gDcVoltLimitHigh;
            sourceLimit = true;
        }
        break;
    default:
        break;
    }
    // Integer fields hold 16 bits, as the file's writer keeps them.
    if (!f.single) {
        // Only tightens the span: the THD's 0 to infinity becomes 0 to 32767, while the voltage
        // range keeps its 0 to 1.
        lo = std::max(lo, -32768.0);
        hi = std::min(hi, 32767.0);
    }
    // Singles are compared as the Singles they become (0.1 in the file is
    // the Single 0.1, a little above the double 0.1).
    const bool inside = f.single ? float(v) >= float(lo) && float(v) <= float(hi) : v >= lo && v <= hi;
    // Kept apart from the range test so that the message can tell a fraction from a number out of
    // range.
    const bool whole = f.single || v == std::floor(v);
    if (inside && whole) {
        // A phase mode of 1 is inside its range, yet a source with gPhaseLimit 0 cannot run it, so
        // it gets its own message.
        if (index == 4 && v != 0 && gPhaseLimit == 0) {
            *problem = QStringLiteral("%1 is %2 (three phases); this source is a single-phase model.")
                           .arg(valueLabel(index), text);
            return false;
        }
        return true;
    }
    QString allowed;
    // A value of the Integer span that is no whole number.
    const bool anyWhole = !f.single && lo == -32768.0 && hi == 32767.0 && v >= lo && v <= hi;
    // The 16-bit span is finite, so a fraction within it must be caught here. An output mode of
    // 1.5 reads "it must be a whole number", one of 40000 "it must be from -32768 to 32767", and a
    // voltage range of 0.5 "it must be a whole number from 0 to 1".
    if ((lo == -HUGE_VAL && hi == HUGE_VAL) || anyWhole)
        allowed = QStringLiteral("it must be a whole number");
    else if (hi == HUGE_VAL)
        allowed = lo == 0 ? QString::fromLatin1(whole ? "it must not be negative" : "it must be a whole number, not negative")
                          : QStringLiteral("it must be at least %1").arg(numberText(lo));
    else
        allowed = QStringLiteral("%1 %2 to %3")
                      .arg(sourceLimit ? QStringLiteral("this source allows")
                           : whole     ? QStringLiteral("it must be from")
                                       : QStringLiteral("it must be a whole number from"),
                           numberText(lo), numberText(hi));
    *problem = QStringLiteral("%1 is %2; %3.").arg(valueLabel(index), text, allowed);
    return false;
}

}  // namespace

QString OtherModelMessage()
{
    return QStringLiteral(
        "Sorry, the file you are trying to load is for a different AC source model. Operation cancelled");
}

namespace {

// The 31 values from reader: Ok with `out` filled, or why not in *problem
// (for OtherModel nothing).
SetupReadResult parseSetup(RecordReader& reader, int expectedModel, SetupRecord& out, QString* problem)
{
    // Numbers and spellings are gathered side by side under the same index, because the range
    // checks run after the whole file has been read.
    std::array<double, SetupValueCount> v{};
    std::array<QString, SetupValueCount> text;
    if (!readValue(reader, 0, v[0], text[0], problem))
        return SetupReadResult::Failed;
    if (v[0] != std::floor(v[0])) {
        *problem = QStringLiteral("%1 is %2; it must be a whole number.").arg(valueLabel(0), text[0]);
        return SetupReadResult::Failed;
    }
    // Decided before the other values are read, so a file for another model is reported as such
    // even if the rest of it would not pass. From here on v[0] equals an int, which makes the
    // later cast exact.
    if (v[0] != double(expectedModel))
        return SetupReadResult::OtherModel;
    // Values may be split over lines in any way; whatever follows the last
    // value is not read.
    for (int i = 1; i < SetupValueCount; ++i)
        if (!readValue(reader, i, v[size_t(i)], text[size_t(i)], problem))
            return SetupReadResult::Failed;
    // A second pass, so that a file cut short is reported as such before any complaint about a
    // value's range.
    for (int i = 1; i < SetupValueCount; ++i)
        if (!checkRange(i, v[size_t(i)], text[size_t(i)], problem))
            return SetupReadResult::Failed;

    // Whole numbers from here on (checked above). The 0/1 settings lie
    // inside their lists; the others take the send-all procedure's meaning.
    auto code = [&v]<typename E>(size_t i, E& out) { out = fromStored<E>(int(v[i])).value(); };
    // For settings where 0 has one meaning and any other number the second: an output relay value
    // of 5 becomes Closed, and the 5 is held further down.
    auto zeroOrOther = [&v]<typename E>(size_t i, E& out, E zero, E other) { out = v[i] == 0 ? zero : other; };
    SetupRecord r;
    r.modelIndex = int(v[0]);
    r.frequency = float(v[1]);
    code(2, r.voltRange);
    r.outputMode = v[3] == 0 ? OutputMode::Ac : v[3] == 1 ? OutputMode::Dc : OutputMode::AcDc;
    code(4, r.threePhase);
    zeroOrOther(5, r.currProtOn, ProtectionMode::ConstantCurrent, ProtectionMode::Trip);
    zeroOrOther(6, r.outputOn, RelayState::Open, RelayState::Closed);
    r.currProtDelay = float(v[7]);
    zeroOrOther(8, r.extSense, SenseMode::Internal, SenseMode::External);
    zeroOrOther(9, r.senseCoupDC, SenseCoupling::Ac, SenseCoupling::Dc);
    // Codes 0 to 2 are looked up; anything else, such as 7 or -1, leaves the mode empty, which
    // makes LoadSetupFile skip the ALC command.
    r.alcMode = v[10] >= 0 && v[10] <= 2 ? fromStored<AlcMode>(int(v[10])) : std::nullopt;
    code(11, r.vivuMode);
    // Anything but 1 and 2 means Live, so a 9 is taken as Live and held as 9.
    r.riMode = v[12] == 1 ? RemoteInhibit::Latching : v[12] == 2 ? RemoteInhibit::Off : RemoteInhibit::Live;
    // Codes the settings give another code are held as the file wrote them.
    for (const auto& [index, code] : recordCodes(r))
        if (v[size_t(index)] != double(code) || (index == 10 && !r.alcMode))
            r.heldCodes[index] = int(v[size_t(index)]);
    for (size_t p = 0; p < 3; ++p) {
        // Phase A starts at value 13, B at 19 and C at 25; the last value read is 25 + 5 = 30.
        const size_t b = 13 + 6 * p;
        r.phases[p] = {float(v[b]), float(v[b + 1]), float(v[b + 2]), int(v[b + 3]), int(v[b + 4]),
                       float(v[b + 5])};
    }
    // Assigned at the very end, so a refused file leaves the caller's record as it was.
    out = r;
    return SetupReadResult::Ok;
}

}  // namespace

// Changes no setting and shows no dialog: the outcome is the result and, if message is not null,
// its text, which is emptied on success.
SetupReadResult ReadSetupFile(const QString& path, int expectedModel, SetupRecord& out, QString* message)
{
    RecordReader reader;
    QString problem;
    SetupReadResult result = SetupReadResult::Failed;
    if (!reader.open(path))
        problem = reader.error() + ".";
    else
        result = parseSetup(reader, expectedModel, out, &problem);
    if (message)
        *message = result == SetupReadResult::Ok           ? QString()
                   : result == SetupReadResult::OtherModel ? OtherModelMessage()
                                                           : fileProblem(path, problem);
    return result;
}

// ------------------------------------------------------- load, save, send

bool SaveSetupFile(const QString& path)
{
    RecordWriter w = writerFor(SetupFromState());
    // What the reader would refuse is not written: the file would not load.
    RecordReader back(w.text());
    SetupRecord read;
    QString problem;
    // The record was built with gModelIndex, the same model expected here, so a refusal comes from
    // a value and problem holds its reason.
    if (parseSetup(back, gModelIndex, read, &problem) != SetupReadResult::Ok) {
        dialogs().message(QStringLiteral("The setup cannot be saved to %1.\r\n%2\r\nNo file was written.")
                              .arg(path, problem),
                          gAppTitle, MsgIcon::Information);
        return false;
    }
    QString error;
    if (!w.save(path, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    return true;
}

// Nothing is applied or sent until the whole file has been accepted. True means that the file was
// taken into the state; a RuntimeError while sending is reported by SendSetupToSource and does not
// change the result.
bool LoadSetupFile(const QString& path, SetupPanel& panel)
{
    SetupRecord setup;
    QString message;
    if (ReadSetupFile(path, gModelIndex, setup, &message) != SetupReadResult::Ok) {
        dialogs().message(message, gAppTitle, MsgIcon::Information);
        return false;
    }
    ApplySetupToState(setup);
    // Lowered before the controls are refreshed, so that their change events do not send the new
    // values as if the operator had typed them.
    panel.panelReady = false;
    // With no valid ALC code in the file the command is left out, and the source keeps the ALC
    // mode it has.
    SendSetupToSource(setup.alcMode ? AlcCommand::Send : AlcCommand::Skip);
    panel.loadingSetup = true;
    // The refresh is skipped while the panel is already initialising, and when no refresh function
    // was supplied.
    if (!panel.initBusy && panel.initControls)
        panel.initControls();
    panel.panelReady = true;
    panel.loadingSetup = false;
    return true;
}

namespace {

// The source's phase count from its "syst:conf:nout?" reply.
bool sourceIsThreePhase(const QString& reply)
{
    // For a reply that FixedPhaseReply recognises, the model's own phase limit decides; otherwise
    // the count in the reply does, and 3 means three-phase.
    if (FixedPhaseReply(reply))
        return gPhaseLimit != 0;
    return OutputCountFromReply(reply) == 3;
}

void send(const QString& cmd) { SendCommand(0, cmd); }

}  // namespace

// Sends the globals, not a record. The order matters: the phase mode first because switching
// resets the source, then the range with the output off, then the values per phase, and the output
// relay last. A RuntimeError ends the sequence where it occurs and is shown here.
void SendSetupToSource(AlcCommand alc)
{
    if (gInterfaceType == LinkKind::None)
        return;
    // Remembers whether the busy pointer is showing, so that the catch block restores it just when
    // the failure came during the switch.
    bool pointerBusy = false;
    try {
        const QString reply = Query(0, QStringLiteral("syst:conf:nout?"), 1);
        // A phase count that did not come is no single phase: the source is
        // not switched (a switch resets it), and every phase of the setup
        // is sent.
        const bool memoryThree = gThreePhase == PhaseMode::Three;
        const bool sourceThree = reply.isEmpty() ? memoryThree : sourceIsThreePhase(reply);
        // The count follows the source, not the setup: a three-phase source without the phase-mode
        // option gets all three phases even if memory says single.
        int phases = sourceThree ? 3 : 1;
        if (gOptions[Option::PhaseMode] && sourceThree != memoryThree) {
            ui::ShowBusyPointer();
            pointerBusy = true;
            send("syst:conf:nout " + CommandWord(gThreePhase));
            // After the switch the source has the setup's phase mode, so the count is taken again
            // from there.
            phases = gThreePhase == PhaseMode::Three ? 3 : 1;
            ui::SetStatusText(1, QStringLiteral("Switching Phase Mode. Wait while AC source resets..."));
            Wait(1);
            ui::SetStatusText(1, QStringLiteral("Ready..."));
            ui::ShowNormalPointer();
            pointerBusy = false;
        }

        const bool dc = gOutputMode == OutputMode::Dc;
        const bool acdc = gOutputMode == OutputMode::AcDc;
        send("sour:mode " + CommandWord(gOutputMode));
        if (!dc)
            send("freq " + FormatForInstrument(gFrequency, "###0.0"));
        // The range command takes the upper voltage of the chosen range, from the DC limits in Dc
        // mode and from the AC limits otherwise.
        const float top = dc ? (gVoltRange == VoltRange::High ? gDcVoltLimitHigh : gDcVoltLimitLow)
                             : (gVoltRange == VoltRange::High ? gAcVoltLimitHigh : gAcVoltLimitLow);
        // The output goes off in the same message as the range change and stays off until the
        // final "outp", so the load does not see the intermediate settings.
        send("outp 0;:volt:rang " + FormatForInstrument(top, "##0.0"));
        if (alc == AlcCommand::Send)
            send("volt:alc " + CommandWord(gAlcMode));
        send("curr:prot:stat " + CommandWord(gCurrProtOn));
        send("curr:prot:del " + FormatForInstrument(gCurrProtDelay, "##0.000"));
        send("volt:sens " + CommandWord(gExtSense));
        send("sens:coup " + CommandWord(gSenseCoupDC));
        send("outp:ri:mode " + CommandWord(gRiMode));
        // Uncouples the phases, so that the commands after each "inst:nsel" reach the selected
        // phase alone.
        send(QStringLiteral("inst:coup none"));
        for (int p = 0; p < phases; ++p) {
            const PhaseSettingRec& s = gPhaseSettings[size_t(p)];
            // The instrument numbers its phases from 1. The later commands of a pass name no phase
            // and rely on this selection, so it has to go out first.
            const QString sel = "inst:nsel " + QString::number(p + 1);
            if (dc) {
                send(sel + ";:volt:dc " + FormatForInstrument(s.DCVolt, "##0.0"));
            } else {
                send(sel + ";:volt:ac " + FormatForInstrument(s.ACVolt, "##0.0"));
                send("phas " + FormatForInstrument(s.PhaseAngle, "##0.0"));
                if (gOptions[Option::Advanced])
                    send("func:csin " + FormatForInstrument(s.ClipThd, "#0.0") + " thd");
                if (acdc)
                    send("volt:offs " + FormatForInstrument(s.DCOffset, "##0.00"));  // as the panel sends it
            }
            send("curr " + FormatForInstrument(s.CurrLimit, "##0.00"));
        }
        // Comes after the limits and voltages are in place, so an output that is switched on
        // starts with the finished setup.
        send("outp " + CommandWord(gOutputOn));
    } catch (const RuntimeError& e) {
        if (pointerBusy)
            ui::ShowNormalPointer();
        dialogs().message(e.description, gAppTitle, MsgIcon::Information);
    }
}

// ---------------------------------------------------------------- File menu

QString WithSetupExtension(const QString& name)
{
    // "run1" becomes "run1.stp", while "run1.txt" keeps the extension the operator gave.
    return name.contains(QLatin1Char('.')) ? name : name + QStringLiteral(".stp");
}

// Calls done(true) at once when no limit is zero; otherwise the operator's answer is passed on. In
// single-phase mode a zero limit on phase B or C is ignored.
void ConfirmZeroCurrentSave(std::function<void(bool)> done)
{
    QString first;
    if (gThreePhase == PhaseMode::Single) {
        if (gPhaseSettings[0].CurrLimit == 0)
            first = QStringLiteral("Current limit set to zero.");
    } else if (gPhaseSettings[0].CurrLimit == 0 || gPhaseSettings[1].CurrLimit == 0
               || gPhaseSettings[2].CurrLimit == 0) {
        first = QStringLiteral("One or more current limits set to zero.");
    }
    if (first.isEmpty()) {
        done(true);
        return;
    }
    dialogs().askYesNo(first + QStringLiteral("\r\nAre you sure you want to save this setup?"), gAppTitle,
                       MsgIcon::Question, true, std::move(done));
}

namespace {
// Calling an empty std::function throws, so a caller that wants no answer can pass none.
void tell(const std::function<void(bool)>& done, bool result)
{
    if (done)
        done(result);
}
}  // namespace

static void resetSetup(SetupPanel& panel);
static void saveAsChosen(SetupPanel panel, std::function<void(bool)> done);

// The panel is taken by value and captured, because the answer may arrive after this function has
// returned and a reference could then dangle.
void FileNew(SetupPanel panel, std::function<void(bool)> done)
{
    dialogs().askYesNo(QStringLiteral("This operation will reset the AC source and erase\r\n"
                                      "all settings. Are you sure you want to continue ?"),
                       gAppTitle, MsgIcon::Question, true, [panel, done](bool yes) mutable {
                           if (!yes) {
                               tell(done, false);
                               return;
                           }
                           resetSetup(panel);
                           tell(done, true);
                       });
}

// With a source connected, it is reset and its settings are read back into memory; without one,
// the settings in memory are reset directly. Dropping the held codes first keeps a later save from
// writing a code of the old file.
static void resetSetup(SetupPanel& panel)
{
    heldCodes() = {};  // a new setup holds no file's codes
    ui::SetStatusText(1, QStringLiteral("Waiting for AC source to reset"));
    ui::ShowBusyPointer();
    if (gInterfaceType != LinkKind::None) {
        SendCommand(0, QStringLiteral("*rst"));
        Wait(3);
        ui::SetStatusText(1, QStringLiteral("Ready..."));
        ui::ShowNormalPointer();
        // Must follow the wait, or the settings could be read before the reset is complete.
        QuerySourceSettings(gModelIndex);
    } else {
        ResetOutputSettings();
        Wait(3);
        ui::SetStatusText(1, QStringLiteral("Ready..."));
        ui::ShowNormalPointer();
    }
    // The refresh only displays: its control events must send nothing.
    const bool ready = panel.panelReady;
    panel.panelReady = false;
    if (!panel.initBusy && panel.initControls)
        panel.initControls();
    // Restores the earlier value instead of setting true, so a panel that was not ready does not
    // become so through a reset.
    panel.panelReady = ready;
    // With no name left, the next Save goes to Save As and cannot overwrite the file loaded
    // before.
    panel.fileName.clear();
}

void FileOpen(SetupPanel panel, std::function<void(bool)> done)
{
    FileDialogOptions o;
    o.title = QStringLiteral("Open Steady State File...");
    o.filter = QString::fromLatin1(SetupFileFilter);
    o.filterIndex = 1;
    o.fileName = panel.fileName;
    dialogs().openFileName(o, [panel, done](const std::optional<QString>& chosen) mutable {
        if (!chosen || chosen->isEmpty()) {
            tell(done, false);
            return;
        }
        const QString path = WithSetupExtension(*chosen);
        // LoadSetupFile has already told the operator the reason, so here the failure is just
        // passed on.
        if (!LoadSetupFile(path, panel)) {
            tell(done, false);
            return;
        }
        // Set after a successful load, so a refused file leaves the previous name in use for Save.
        panel.fileName = path;
        tell(done, true);
    });
}

// Three steps can end the save with done(false): the question about zero current limits, the file
// dialog, and the overwrite question or the write itself.
void FileSaveAs(SetupPanel panel, std::function<void(bool)> done)
{
    ConfirmZeroCurrentSave([panel, done](bool go) {
        if (!go)
            tell(done, false);
        else
            saveAsChosen(panel, done);
    });
}

static void saveAsChosen(SetupPanel panel, std::function<void(bool)> done)
{
    FileDialogOptions o;
    o.title = QStringLiteral("Save Steady State As ...");
    o.filter = QString::fromLatin1(SetupFileFilter);
    o.filterIndex = 1;
    o.fileName = panel.fileName;
    dialogs().saveFileName(o, [panel, done](const std::optional<QString>& chosen) {
        if (!chosen || chosen->isEmpty()) {
            tell(done, false);
            return;
        }
        // The extension is added before the overwrite question, so the question concerns the file
        // that will really be written.
        const QString path = WithSetupExtension(*chosen);
        ConfirmOverwrite(path, QStringLiteral("File specified already exists.\r\nDo you want to overwrite this file?"),
                         gAppTitle, [panel, done, path](bool yes) {
                             if (!yes || !SaveSetupFile(path)) {
                                 tell(done, false);
                                 return;
                             }
                             // The captured panel is const in this lambda, so fileName must stay a
                             // member that can be assigned through a const SetupPanel; as a plain
                             // QString this would not compile.
                             panel.fileName = path;
                             tell(done, true);
                         });
    });
}

// Writes to the current name without an overwrite question; without a name it continues as Save
// As.
void FileSave(SetupPanel panel, std::function<void(bool)> done)
{
    ConfirmZeroCurrentSave([panel, done](bool go) {
        if (!go)
            tell(done, false);
        else if (!panel.fileName.isEmpty())
            tell(done, SaveSetupFile(panel.fileName));
        else
            FileSaveAs(panel, done);  // which asks again, as Save As does
    });
}

bool LoadStartupSetup(const QString& fileName, SetupPanel& panel)
{
    // No name, or a name that is not an existing file, is passed over without a message, so
    // start-up goes on as if no file had been set.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    // Loading the file sends it; start-up then sends the whole steady
    // state once more. A refused file sends nothing.
    if (!LoadSetupFile(fileName, panel))
        return false;
    SendSetupToSource();
    panel.fileName = fileName;
    return true;
}

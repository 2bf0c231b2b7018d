/*
 * Moves a set of AC source calibration coefficients between the instrument, the program and a
 * calibration data file. The coefficients travel as text, by phase, with the voltage measurement
 * at index i of meas and the current at i + 3; they become numbers only to be checked or
 * formatted. A write to the source first checks the whole set, then unlocks, sends phase by phase
 * and saves last. The file is read back by line offsets from each phase heading, so CalFileLines
 * and ParseCalFile must change together. Model, firmware, options and link state come from the
 * globals of core.
 */
#include "CalData.h"
#include <platform/FileKind.h>
#include <platform/WholeFile.h>
#include "CalMeasurement.h"
#include "CalOutput.h"
#include "CalibrationAccess.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

namespace cal {

namespace {
// Without a link the read makes up values and the write reports success without sending anything.
bool linked() { return gInterfaceType != LinkKind::None; }
QChar dc() { return DisplayDecimalChar(); }
void exclaim(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }
QString rule(char c, int n) { return QString(n, QLatin1Char(c)); }

// A coefficient for the source: parsed, then formatted with ".".
QString instr(const QString& text, const char* mask)
{
    // Text that is no number would go out as 0, so CoefficientsWritable must have passed the set
    // before this is used.
    return FormatForInstrument(CoefficientValue(text).value_or(0.0), QString::fromLatin1(mask));
}
constexpr const char* kCoefMask = "0.######";
// Shown both when errors are queued after the unlock and when the source rejects an output
// coefficient.
constexpr const char* kUnlockFailed = "Failed to unlock power source calibration. Operation aborted.";

// A number read from a file shown with the workstation's separator.
QString normalised(const QString& text) { return numtext::inNotation(text.trimmed(), dc()); }
}  // namespace

// No value means that the text is no number; the checks before a write and while loading a file
// rest on this.
std::optional<double> CoefficientValue(const QString& text) { return numtext::readEitherNotation(text); }

// No reading gives "not read" instead of a number. The degree sign exists in Latin-1, so it
// survives the encoding of WriteCalFile.
QString ControllerTempText(std::optional<double> celsius, QChar point)
{
    if (!celsius)
        return QStringLiteral("not read");
    return numtext::formatMask(*celsius, QStringLiteral("##0.0"), point) + QString::fromUtf8(" °C");
}

// Fills just the phases CalPhaseLoop gives; the entries of other phases keep what they held.
void ReadCalFromSource(CalCoefficients& c)
{
    auto* rnd = QRandomGenerator::global();
    for (int p : CalPhaseLoop()) {
        const size_t i = size_t(p);
        if (!linked()) {
            c.out[i] = QStringLiteral("450");
            c.meas[i] = numtext::formatMask(rnd->generateDouble() * 4096.0 - 2047.0, QStringLiteral("###0.00"), dc());
            c.meas[i + 3] = numtext::formatMask(rnd->generateDouble() * 4096.0 - 2047.0, QStringLiteral("###0.00"), dc());
            c.phase[i] = numtext::formatMask(rnd->generateDouble() - 0.5, QStringLiteral("#0.0"), dc());
            continue;
        }
        // The "cal:" queries below carry no phase number and answer for the selected output, so
        // the selection must come first. Outputs count from 1, phases here from 0.
        SendCommand(0, "inst:coup none;nsel " + QString::number(p + 1));
        c.out[i] = ShortestReplyText(Query(0, QStringLiteral("cal:volt:hran?"), 1));
        c.meas[i] = ShortestReplyText(Query(0, QStringLiteral("cal:meas:volt?"), 1));
        c.meas[i + 3] = ShortestReplyText(Query(0, QStringLiteral("cal:meas:curr?"), 1));
        c.phase[i] = ShortestReplyText(Query(0, QStringLiteral("cal:phase?"), 1));
    }
    // One value for the whole source and not for a phase, hence read once after the loop, also
    // without a link.
    c.measSPhase = ReadSinglePhaseCoefficient(numtext::inNotation(QStringLiteral("0.000"), dc()));
}

namespace {
// "Nothing was written" holds because the check runs before the first command goes to the source.
QString refusal(const QString& name, const QString& text)
{
    if (text.trimmed().isEmpty())
        return "The " + name + " is empty: the source did not give it. Nothing was written.";
    return "The " + name + " \"" + text + "\" is not a number. Nothing was written.";
}
}  // namespace

// Stops at the first coefficient that is no number and names it in error, which may be null. Only
// the phases in use are looked at, so empty entries of an absent phase do no harm.
bool CoefficientsWritable(const CalCoefficients& c, QString* error)
{
    const QList<int> loop = CalPhaseLoop();
    for (int p : loop) {
        const size_t i = size_t(p);
        const std::pair<QString, QString> items[] = {
            {"output coefficient of phase " + QString(PhaseLetter(p)), c.out[i]},
            {"voltage coefficient of phase " + QString(PhaseLetter(p)), c.meas[i]},
            {"current coefficient of phase " + QString(PhaseLetter(p)), c.meas[i + 3]},
            {"phase offset of phase " + QString(PhaseLetter(p)), c.phase[i]}};
        for (const auto& [name, text] : items)
            if (!CoefficientValue(text)) {
                if (error)
                    *error = refusal(name, text);
                return false;
            }
    }
    // This condition must stay the same as the one under which WriteCalToSource sends the
    // coefficient. Were it narrower, unreadable text would go out as 0; were it wider, a source
    // that never takes the value could not be written.
    if (gThreePhase == PhaseMode::Three && (gFirmwareRev > 0.02f || gOptions[Option::PhaseMode])
        && !CoefficientValue(c.measSPhase)) {
        if (error)
            *error = refusal(QStringLiteral("single-phase mode current coefficient"), c.measSPhase);
        return false;
    }
    return true;
}

// NothingChanged means it stopped before the source accepted a coefficient, NotStored that some
// were accepted but the write did not finish without error, and Stored that the save left no error
// or that no source is linked. lastCalDate may be null and is set only after a save on a linked
// source.
CalWriteOutcome WriteCalToSource(const CalCoefficients& c, DataWriteAccess& access, QString* lastCalDate)
{
    if (!linked())
        return CalWriteOutcome::Stored;
    QString error;
    if (!CoefficientsWritable(c, &error)) {
        exclaim(error);
        return CalWriteOutcome::NothingChanged;
    }
    if (!access.unlock(0, &error)) {
        dialogs().message(error, gAppTitle, MsgIcon::Critical);
        return CalWriteOutcome::NothingChanged;
    }
    // An empty queue here also means that errors found later come from the commands of this write.
    if (!ReadErrorQueue().isEmpty()) {
        exclaim(QString::fromLatin1(kUnlockFailed));
        return CalWriteOutcome::NothingChanged;
    }
    // From the first coefficient the source took on, it works with what
    // this write gave it.
    bool changed = false;
    for (int p : CalPhaseLoop()) {
        const size_t i = size_t(p);
        SendCommand(0, "inst:coup none;nsel " + QString::number(p + 1));
        // The output coefficient goes out as a whole number, the measurement coefficients with up
        // to six decimals.
        SendCommand(0, "cal:volt:hran " + instr(c.out[i], "0"));
        DelayMs(120);
        // The queue is read once per phase, at this point. An error from the measurement or angle
        // commands of phase A therefore shows up in the check for phase B, and one from the last
        // phase in the check after the save.
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty()) {
            exclaim(QString::fromLatin1(kUnlockFailed) + "\r\n" + errors);
            // A refusal on the first phase leaves the source as it was; on the second, phase A is
            // already at work with new values that are not saved.
            return changed ? CalWriteOutcome::NotStored : CalWriteOutcome::NothingChanged;
        }
        changed = true;
        SendCommand(0, "cal:meas:volt " + instr(c.meas[i], kCoefMask));
        DelayMs(120);
        SendCommand(0, "cal:meas:curr " + instr(c.meas[i + 3], kCoefMask));
        DelayMs(120);
        // The source has a single such coefficient, so it is sent once, along with phase A.
        if (p == 0 && gThreePhase == PhaseMode::Three) {
            if (gFirmwareRev > 0.02f) {
                SendCommand(0, "cal:meas:curr:sph " + instr(c.measSPhase, kCoefMask));
            } else if (gOptions[Option::PhaseMode]) {
                // Up to firmware 0.02 the value is written as an ordinary current coefficient
                // while the source is switched to one output. The switch back to three must follow
                // before the loop selects outputs 2 and 3.
                SendCommand(0, QStringLiteral("syst:conf:nout 1"));
                DelayMs(50);
                SendCommand(0, QStringLiteral("inst:nsel 1"));
                SendCommand(0, "cal:meas:curr " + instr(c.measSPhase, kCoefMask));
                SendCommand(0, QStringLiteral("syst:conf:nout 3"));
                DelayMs(50);
            }
        }
        SendCommand(0, "cal:phase " + instr(c.phase[i], "#0.0"));
        DelayMs(120);
    }
    // Taken once, so the source and the caller get the same text.
    const QString date = CalDateText();
    // Saved only after all phases are sent. The queue is read after both commands, so a rejected
    // date also ends as NotStored.
    SendCommand(0, QStringLiteral("cal:save"));
    SendCommand(0, "cal:date \"" + date + "\"");
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        exclaim("The source did not store the calibration coefficients:" + errors);
        return CalWriteOutcome::NotStored;
    }
    if (lastCalDate)
        *lastCalDate = date;
    return CalWriteOutcome::Stored;
}

bool SecondSeries() { return IsSecondSeriesSource(); }

QString CalReportTitle()
{
    return SecondSeries() ? QStringLiteral("Ostrel Zq Series II AC Source Calibration Coefficient Report")
                          : QStringLiteral("Ostrel Zq Series AC Source Calibration Coefficient Report");
}

// The suffixes run together in table order. Each but "-QT" brings its own comma, so Lan with QP
// gives "-QK,-QP,", and no option gives an empty text.
QString InstalledOptionsText()
{
    static const std::pair<Option, const char*> table[] = {
        {Option::Do160, "-QA,"},       {Option::Iec411, "-QB,"},   {Option::Mil704, "-QC,"},
        {Option::Mil704F, "-QD,"},     {Option::A350, "-QE,"},     {Option::Abd, "-QG,"},
        {Option::Language, "-QF,"},    {Option::Advanced, "-QU,"}, {Option::Amd24, "-QH,"},
        {Option::B787, "-QJ,"},        {Option::Lan, "-QK,"},      {Option::QL, "-QL,"},
        {Option::ClockMaster, "-QM,"}, {Option::ClockAux, "-QN,"}, {Option::QP, "-QP,"},
        {Option::PhaseMode, "-QR,"},   {Option::WattHour, "-QS,"}, {Option::QT, "-QT"}};
    QString s;
    for (const auto& [opt, suffix] : table)
        if (gOptions[opt])
            s += QString::fromLatin1(suffix);
    return s;
}

// The layout is a contract with ParseCalFile: labels, tabs and the number of lines between them
// all count. From a phase heading the output full scale is 4 lines down, the voltage 8 and the
// current 9, so a line added in between breaks loading.
QStringList CalFileLines(const CalCoefficients& c, const CalFileContext& x)
{
    const QString eq = rule('=', 79), dash = rule('-', 72), tab = QStringLiteral("\t");
    // The file keeps "." numbers, so it reads the same on a workstation of
    // the other notation.
    const QChar point = QLatin1Char('.');
    const auto number = [point](float v) { return numtext::shortestText(v, point); };
    const auto coef = [point](const QString& text) { return numtext::inNotation(text, point); };
    QStringList l;
    // The reader compares the first field after the tab in the model and serial lines. "Series II"
    // stands behind a further tab, so it does not disturb the serial number.
    l << gManufacturer << "Cal Data File:" + tab + x.path << CalReportTitle()
      << "Date:" + tab + x.when.toString(QStringLiteral("MM-dd-yyyy")) + tab + "Time:" + tab
             + x.when.toString(QStringLiteral("HH:mm:ss"))
      << eq << "AC Source Model:   " + tab + gModelName
      << "Serial Number:     " + tab + gSerialNumber + (SecondSeries() ? tab + "Series II" : QString())
      << "Firmware Revision: " + tab + number(gFirmwareRev) + tab + "FW p/n = " + gFirmwarePartNumber + tab
             + "Tctrlr = " + ControllerTempText(x.controllerTemp, point)
      << eq << "Installed Options: " + InstalledOptionsText() << eq << "Configuration Data" << eq
      << "Frequency Range: " + number(gFreqMin) + " to " + number(gFreqMax) + " Hz"
      << "Voltage Ranges : Low range = " + number(gAcVoltLimitLow) + " Volt, High Range = " + number(gAcVoltLimitHigh)
             + " Volt"
      << "Current Limit  : " + number(gCurrentLimit) + " Amps in Low Voltage Range per amplfier."
      << "VA Rating      : " + number(CalcPowerRating(gModelIndex, gCurrentLimit, gAcVoltLimitLow)) + " VA" << eq;
    // All three phases are written, whatever the source has, because the reader insists on three
    // blocks; an absent phase leaves its fields empty. The current line of phase A carries the
    // single-phase coefficient as a second field.
    for (int p = 0; p < 3; ++p) {
        const size_t i = size_t(p);
        l << dash << "Calibration Coefficients for Phase " + QString(PhaseLetter(p)) << dash
          << "Output Calibration Coefficients:" << dash << "Full Scale:" + tab + coef(c.out[i]) << dash
          << "Measurement Calibration Coefficients:" << dash << "Volt AC Full Scale:" + tab + coef(c.meas[i])
          << "Curr AC Full Scale:" + tab + coef(c.meas[i + 3]) + (p == 0 ? tab + coef(c.measSPhase) : QString());
    }
    // Names and values alternate between tabs, which is how the reader steps through this line.
    l << eq
      << "Phase Angle Calibrations:" + tab + "A = " + tab + coef(c.phase[0]) + tab + "B = " + tab
             + coef(c.phase[1]) + tab + "C = " + tab + coef(c.phase[2])
      << eq << "Program is " + tab + gAppTitle << "Version is " + tab + gAppVersion << eq
      << "Last cal date" + tab + x.lastCalDate << eq << "CALIBRATION EQUIPMENT USED:" << eq;
    for (int k = 0; k < 4; ++k)
        l << EquipmentSlotHeading(k) + "  " << EquipmentLine(x.equipment, k);
    // The shunt factor as the operator typed it (the file's reader never
    // reads the equipment lines back).
    l << "Shunt Factor: = " + x.equipment.ShuntFactor << eq << "Cal Technician: " + x.equipment.CalTechnician
      << eq;
    return l;
}

bool WriteCalFile(const CalCoefficients& c, const CalFileContext& ctx, QString* error)
{
    // Latin-1 to match the reader; a character outside it, say in the technician's name, does not
    // survive.
    const QByteArray data = (CalFileLines(c, ctx).join(QStringLiteral("\r\n")) + "\r\n").toLatin1();
    // A value returned here is the reason for the failure; none means the file was written.
    if (const auto why = WriteWholeFile(ctx.path, data)) {
        if (error)
            *error = FileNotWrittenMessage(ctx.path, *why);
        return false;
    }
    return true;
}

// Drops the label up to the first tab, then splits the rest. "Curr AC Full Scale:", 120, 118 gives
// value 120 and extra 118. With one field both get it: "Full Scale:", 450 gives 450 twice. A line
// without a tab comes back whole in both.
void SplitTabFields(QString s, QString& value, QString& extra)
{
    value = QStringLiteral("0");
    extra = QStringLiteral("0");
    int t = s.indexOf(QLatin1Char('\t'));
    if (t >= 0)
        s = s.mid(t + 1);
    t = s.indexOf(QLatin1Char('\t'));
    if (t < 0) {
        value = s;
    } else {
        value = s.left(t);
        s = s.mid(t + 1);
    }
    t = s.indexOf(QLatin1Char('\t'));
    extra = t >= 0 ? s.mid(t + 1) : s;
}

// Returns false after a refusal, which has been shown by then, or after the operator's no; c is
// then untouched.
bool ParseCalFile(const QString& path, CalCoefficients& c)
{
    const QString kind = QStringLiteral("calibration data");
    const auto refuse = [&](const QString& why) {
        exclaim(filekind::refusal(path, kind, why));
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("it cannot be read (%1).").arg(f.errorString()));
    const QByteArray bytes = f.readAll();
    if (const auto why = filekind::textFault(bytes))
        return refuse(*why);
    // Splitting at the line feed and dropping a carriage return takes files with either line end.
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // Case must not count: the file has "Calibration Coefficients", the search below "Calibration
    // coefficients".
    auto startsWith = [](const QString& line, const char* label) {
        return line.startsWith(QLatin1String(label), Qt::CaseInsensitive);
    };
    auto find = [&](int from, const char* label) {
        for (int i = from; i < lines.size(); ++i)
            if (startsWith(lines.at(i), label))
                return i;
        return -1;
    };
    // Every coefficient is read before anything is asked or taken: a file
    // that is not calibration data, or is cut short, is refused whole.
    CalCoefficients r = c;
    // An empty field is a coefficient the source never gave (or a phase
    // the source does not have): it stays empty, and a write refuses it.
    const auto coefficient = [&](const QString& text, QString& out) {
        const QString t = text.trimmed();
        if (!t.isEmpty() && !CoefficientValue(t))
            return false;
        out = normalised(t);
        return true;
    };
    const auto noNumber = [&](const QString& name, const QString& text) {
        return refuse(QStringLiteral("the %1 is \"%2\", which is no number.").arg(name, text.trimmed()));
    };
    // Runs on through the file from phase to phase, so each search finds the next heading. The
    // phase is told by the order of the blocks, not by the letter in the heading.
    int at = 0;
    QString value, extra;
    for (int p = 0; p < 3; ++p) {
        const size_t i = size_t(p);
        const QString phase = QString(QChar(u'A' + p));
        const auto cutShort = [&] {
            return refuse(QStringLiteral("it holds no whole set of coefficients for phase %1.").arg(phase));
        };
        at = find(at, "Calibration coefficients for Phase");
        if (at < 0)
            return cutShort();
        // From the heading over rule, title and rule to the "Full Scale:" line.
        at += 4;
        if (at >= lines.size())
            return cutShort();
        SplitTabFields(lines.at(at), value, extra);
        if (!coefficient(value, r.out[i]))
            return noNumber(QStringLiteral("output full scale of phase ") + phase, value);
        // Four lines on is the voltage line, or an "Ambient" line before it, which is stepped
        // over.
        at += 4;
        if (at < lines.size() && lines.at(at).contains(QLatin1String("Ambient"), Qt::CaseInsensitive))
            ++at;
        // The voltage line and the current line after it are both read without a further check, so
        // both must exist.
        if (at + 1 >= lines.size())
            return cutShort();
        SplitTabFields(lines.at(at), value, extra);
        if (!coefficient(value, r.meas[i]))
            return noNumber(QStringLiteral("voltage full scale of phase ") + phase, value);
        ++at;
        SplitTabFields(lines.at(at), value, extra);
        if (!coefficient(value, r.meas[i + 3]))
            return noNumber(QStringLiteral("current full scale of phase ") + phase, value);
        // If the line holds just one value, SplitTabFields gives it as extra too, and the
        // single-phase coefficient becomes equal to that of phase A.
        if (p == 0 && !coefficient(extra, r.measSPhase))
            return noNumber(QStringLiteral("single-phase current full scale"), extra);
        ++at;
    }
    at = find(at, "Phase Angle Calibrations:");
    if (at < 0)
        return refuse(QStringLiteral("it holds no phase angle calibrations."));
    // After the label is cut, each pass skips a name and takes the value behind it: from "A = ",
    // 1.0, "B = ", 2.0 the first pass takes 1.0 and leaves "B = ", 2.0. The last value has no tab
    // after it and takes the rest of the line.
    QString rest = lines.at(at);
    rest = rest.mid(rest.indexOf(QLatin1Char('\t')) + 1);
    for (int p = 0; p < 3; ++p) {
        int t = rest.indexOf(QLatin1Char('\t'));
        if (t >= 0)
            rest = rest.mid(t + 1);
        t = rest.indexOf(QLatin1Char('\t'));
        const QString angle = t >= 0 ? rest.left(t) : rest;
        if (t >= 0)
            rest = rest.mid(t + 1);
        if (!coefficient(angle, r.phase[size_t(p)]))
            return noNumber(QStringLiteral("phase angle calibration of phase ") + QChar(u'A' + p), angle);
    }
    const int firstPhase = find(0, "Calibration coefficients for Phase");
    const int head = firstPhase < 0 ? int(lines.size()) : firstPhase;
    // Looks only above the first phase heading. A label that is missing, or first found further
    // down, gives an empty text, which then counts as a mismatch unless the source's own value is
    // empty too.
    auto headerValue = [&](const char* label) {
        const int i = find(0, label);
        if (i < 0 || i >= head)
            return QString();
        const QString line = lines.at(i);
        const int t = line.indexOf(QLatin1Char('\t'));
        if (t < 0)
            return QString();
        return line.mid(t + 1).section(QLatin1Char('\t'), 0, 0);
    };
    const QString ask = QStringLiteral(" does not match file. Do you want to \r\ncontinue loading anyway?");
    if (headerValue("AC Source Model:") != gModelName
        && !AskYesNoStep("Source model number" + ask, gAppTitle, MsgIcon::Question, true))
        return false;
    if (headerValue("Serial Number:") != gSerialNumber
        && !AskYesNoStep("Source serial number" + ask, gAppTitle, MsgIcon::Question, true))
        return false;
    // The only change to the caller's set, made once each check and question has passed.
    c = r;
    return true;
}

// "unit7" becomes "unit7.cal", while "data.old/unit7" stays as it is.
QString WithCalExtension(const QString& name)
{
    // A "." anywhere in the name as chosen, a folder's included, keeps it
    // as it is: the file written or read is always the one named.
    return name.contains(QLatin1Char('.')) ? name : name + ".cal";
}

}  // namespace cal

/*
 * Translates the source's settings between enumerations and the words of its command language. The
 * CommandWord overloads give the word to send; the FromReply functions read an answer back, mostly
 * by looking for a keyword anywhere in it, so long and short spellings both match. Most readers
 * fall back to a fixed setting when nothing matches, so a garbled reply looks like that setting;
 * only OutputModeFromReply and OutputCountFromReply can return nothing.
 */
#include "SourceCodes.h"
#include "Numbers.h"
#include <cmath>

namespace {
// Keywords are read in any case: a source may answer "acdc" or "Sens".
bool has(const QString& reply, const char* what) { return ReplyHoldsKeyword(reply, QLatin1StringView(what)); }
}

QString CommandWord(OutputMode mode)
{
    switch (mode) {
    case OutputMode::Ac: return QStringLiteral("ac");
    case OutputMode::Dc: return QStringLiteral("dc");
    case OutputMode::AcDc: return QStringLiteral("acdc");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the other
    // switches end in a default word for the same reason.
    return QStringLiteral("ac");
}

// Any value but Three gives "1"; the other two-way overloads likewise test one value and let the
// rest share the second word.
QString CommandWord(PhaseMode mode) { return mode == PhaseMode::Three ? QStringLiteral("3") : QStringLiteral("1"); }

QString CommandWord(AlcMode mode)
{
    switch (mode) {
    case AlcMode::Off: return QStringLiteral("off");
    case AlcMode::On: return QStringLiteral("on");
    case AlcMode::Regulate: return QStringLiteral("reg");
    }
    return QStringLiteral("off");
}

QString CommandWord(ProtectionMode mode)
{
    return mode == ProtectionMode::Trip ? QStringLiteral("on") : QStringLiteral("off");
}

QString CommandWord(RelayState state) { return state == RelayState::Closed ? QStringLiteral("1") : QStringLiteral("0"); }

QString CommandWord(SenseMode mode) { return mode == SenseMode::External ? QStringLiteral("ext") : QStringLiteral("int"); }

QString CommandWord(SenseCoupling coupling)
{
    return coupling == SenseCoupling::Dc ? QStringLiteral("dc") : QStringLiteral("ac");
}

QString CommandWord(RemoteInhibit mode)
{
    switch (mode) {
    case RemoteInhibit::Live: return QStringLiteral("live");
    case RemoteInhibit::Latching: return QStringLiteral("latc");
    case RemoteInhibit::Off: return QStringLiteral("off");
    }
    return QStringLiteral("live");
}

QString CommandWord(TrigOutMode mode)
{
    return mode == TrigOutMode::FunctionStrobe ? QStringLiteral("fstr") : QStringLiteral("trig");
}

QString CommandWord(SyncMode mode)
{
    switch (mode) {
    case SyncMode::Internal: return QStringLiteral("FIX");
    case SyncMode::Line: return QStringLiteral("SENS");
    case SyncMode::Auxiliary: return QStringLiteral("EXT");
    }
    return QStringLiteral("FIX");
}

QString CommandWord(ThdMode mode) { return mode == ThdMode::Fundamental ? QStringLiteral("fund") : QStringLiteral("rmsq"); }

QString CommandWord(ClockMode mode)
{
    switch (mode) {
    case ClockMode::Standalone: return QStringLiteral("stan");
    case ClockMode::Master: return QStringLiteral("mast");
    case ClockMode::Auxiliary: return QStringLiteral("aux");
    }
    return QStringLiteral("stan");
}

std::optional<OutputMode> OutputModeFromReply(const QString& reply)
{
    // "ACDC" contains both "DC" and "AC", so it must be tested first, or a combined mode would be
    // read as Dc.
    if (has(reply, "ACDC"))
        return OutputMode::AcDc;
    if (has(reply, "DC"))
        return OutputMode::Dc;
    if (has(reply, "AC"))
        return OutputMode::Ac;
    return std::nullopt;
}

AlcMode AlcModeFromReply(const QString& reply)
{
    // Numeric replies are settled here: 1 is on, 2 is regulate, and any other number, 0 included,
    // is off. Left to ReplySwitch, a 2 would count as on.
    if (const std::optional<double> v = ReplyNumber(reply)) {
        if (*v == 1)
            return AlcMode::On;
        if (*v == 2)
            return AlcMode::Regulate;
        return AlcMode::Off;
    }
    // ReplySwitch knows only ON, OFF and numbers, so the third state has to be caught before it.
    // Only the start is compared, so "REGULATE" matches as well.
    if (ReplyIsKeyword(reply, QLatin1StringView("REG")))
        return AlcMode::Regulate;
    return ReplySwitch(reply).value_or(false) ? AlcMode::On : AlcMode::Off;
}

ProtectionMode ProtectionFromReply(const QString& reply)
{
    // A reply that is neither a switch word nor a number reads as ConstantCurrent, the same as
    // "OFF".
    return ReplySwitch(reply).value_or(false) ? ProtectionMode::Trip : ProtectionMode::ConstantCurrent;
}

RelayState RelayFromReply(const QString& reply)
{
    // An unreadable reply reads as Open, so Open alone does not prove that the source answered.
    return ReplySwitch(reply).value_or(false) ? RelayState::Closed : RelayState::Open;
}

SenseMode SenseFromReply(const QString& reply)
{
    // Internal is the fallback: an empty reply gives it just as "INT" does.
    return has(reply, "EXT") ? SenseMode::External : SenseMode::Internal;
}

SenseCoupling CouplingFromReply(const QString& reply)
{
    // Here the fallback is Dc, and a reply holding both words, such as "ACDC", gives Ac.
    return has(reply, "AC") ? SenseCoupling::Ac : SenseCoupling::Dc;
}

RemoteInhibit RemoteInhibitFromReply(const QString& reply)
{
    // "LATC" is also found in the long form "LATCHING". Whatever holds neither keyword, an empty
    // reply included, counts as Live.
    if (has(reply, "LATC"))
        return RemoteInhibit::Latching;
    if (has(reply, "OFF"))
        return RemoteInhibit::Off;
    return RemoteInhibit::Live;
}

TrigOutMode TrigOutModeFromReply(const QString& reply)
{
    // The test needs the letters FSTR together; any other reply gives Trigger.
    return has(reply, "FSTR") ? TrigOutMode::FunctionStrobe : TrigOutMode::Trigger;
}

SyncMode SyncModeFromReply(const QString& reply)
{
    if (has(reply, "SENS"))
        return SyncMode::Line;
    if (has(reply, "AUX"))
        return SyncMode::Auxiliary;
    return SyncMode::Internal;
}

ThdMode ThdModeFromReply(const QString& reply) { return has(reply, "FUND") ? ThdMode::Fundamental : ThdMode::RmsQuare; }

ClockMode ClockModeFromReply(const QString& reply)
{
    // The keywords share no text, so the order matters only for a reply holding both; Standalone
    // is what remains.
    if (has(reply, "AUX"))
        return ClockMode::Auxiliary;
    if (has(reply, "mast"))
        return ClockMode::Master;
    return ClockMode::Standalone;
}

// Looks for the same prefix that OutputCountFromReply strips, so one reply such as "FIX+3" can
// serve both: fixed phase here, three outputs there.
bool FixedPhaseReply(const QString& reply) { return has(reply, "FIX"); }

std::optional<int> OutputCountFromReply(const QString& reply)
{
    // ReplyNumber wants the number at the start, so the keyword is cut off first: "FIX+3" leaves
    // "+3" and gives 3, while a bare "FIX" leaves nothing and gives no count.
    QString rest = reply.trimmed();
    if (rest.startsWith(QLatin1String("FIX"), Qt::CaseInsensitive))
        rest = rest.mid(3);
    const std::optional<double> v = ReplyNumber(rest);
    // No source has more outputs than a few; a larger number is no count.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 99)
        return std::nullopt;
    // The bound of 99 has been checked by now, so the rounded value fits an int. A fraction goes
    // to the nearest whole number, 2.6 to 3, and a negative number keeps its sign.
    return int(std::lround(*v));
}

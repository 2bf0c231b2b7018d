#include "SourceCodes.h"

namespace {
bool has(const QString& reply, const char* what, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return reply.contains(QLatin1String(what), cs);
}
}

QString CommandWord(OutputMode mode)
{
    switch (mode) {
    case OutputMode::Ac: return QStringLiteral("ac");
    case OutputMode::Dc: return QStringLiteral("dc");
    case OutputMode::AcDc: return QStringLiteral("acdc");
    }
    return QStringLiteral("ac");
}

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
    if (has(reply, "1"))
        return AlcMode::On;
    if (has(reply, "2"))
        return AlcMode::Regulate;
    return AlcMode::Off;
}

ProtectionMode ProtectionFromReply(const QString& reply)
{
    return has(reply, "ON") || has(reply, "1") ? ProtectionMode::Trip : ProtectionMode::ConstantCurrent;
}

RelayState RelayFromReply(const QString& reply)
{
    return has(reply, "ON") || has(reply, "1") ? RelayState::Closed : RelayState::Open;
}

SenseMode SenseFromReply(const QString& reply)
{
    return has(reply, "EXT", Qt::CaseInsensitive) ? SenseMode::External : SenseMode::Internal;
}

SenseCoupling CouplingFromReply(const QString& reply)
{
    return has(reply, "AC", Qt::CaseInsensitive) ? SenseCoupling::Ac : SenseCoupling::Dc;
}

RemoteInhibit RemoteInhibitFromReply(const QString& reply)
{
    if (has(reply, "LATC", Qt::CaseInsensitive))
        return RemoteInhibit::Latching;
    if (has(reply, "OFF", Qt::CaseInsensitive))
        return RemoteInhibit::Off;
    return RemoteInhibit::Live;
}

TrigOutMode TrigOutModeFromReply(const QString& reply)
{
    return has(reply, "FSTR", Qt::CaseInsensitive) ? TrigOutMode::FunctionStrobe : TrigOutMode::Trigger;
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
    if (has(reply, "AUX", Qt::CaseInsensitive))
        return ClockMode::Auxiliary;
    if (has(reply, "mast", Qt::CaseInsensitive))
        return ClockMode::Master;
    return ClockMode::Standalone;
}

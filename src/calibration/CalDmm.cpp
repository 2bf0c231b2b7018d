/*
 * Drives an external multimeter over GPIB and averages three of its AC voltage readings. The
 * search clears the interface, puts the meter in remote, checks its identification, takes the
 * readings and returns it to local. Success of a bus call shows only in the global status word, so
 * it is tested right after the call, before another one overwrites it.
 */
#include "CalDmm.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Gpib.h>

namespace cal {

namespace {
constexpr int DmmBoard = 0;
bool failed() { return (gpib::ibsta & gpib::ERR) != 0; }
}  // namespace

DmmStatus DmmWrite(int address, const QString& command)
{
    gpib::Send(DmmBoard, gpib::Addr4882_t(address), command.toLatin1(), gpib::NLend);
    return failed() ? DmmStatus::BusError : DmmStatus::Ok;
}

DmmStatus DmmRead(int address, QString& reply)
{
    gpib::ibtmo(DmmBoard, gpib::T10s);
    QByteArray buf(2048, ' ');
    gpib::Receive(DmmBoard, gpib::Addr4882_t(address), buf, 1);
    if (failed()) {
        reply.clear();
        return DmmStatus::BusError;
    }
    // The buffer starts as 2048 blanks, so a reply without a linefeed keeps its padding; the
    // caller trims before parsing.
    const int lf = buf.indexOf('\n');
    reply = QString::fromLatin1(lf >= 0 ? buf.left(lf) : buf);
    return DmmStatus::Ok;
}

void SetDmmRemoteLocal(int address, bool remote)
{
    gpib::Addr4882_t list[3];
    int n = 0;
    if (gInterfaceType == LinkKind::Gpib)
        list[n++] = gpib::Addr4882_t(gGpibAddress);
    list[n++] = gpib::Addr4882_t(address);
    // NOADDR must end the list, hence three places for at most two devices.
    list[n] = gpib::NOADDR;
    if (remote)
        gpib::EnableRemote(gGpibBoard, list);
    else
        gpib::EnableLocal(gGpibBoard, list);
}

DmmReading FindDmmAndRead(int address, const std::function<void(const QString&)>& status)
{
    gpib::SendIFC(gGpibBoard);
    SetDmmRemoteLocal(address, true);
    if (status)
        status(LoadResString(1576));
    DmmReading r;
    // The steps run in a lambda so that each early return still reaches the switch back to local
    // below.
    [&] {
        if (DmmWrite(address, QStringLiteral("*idn?")) != DmmStatus::Ok)
            return;
        QString idn;
        if (DmmRead(address, idn) != DmmStatus::Ok)
            return;
        if (!idn.contains(QLatin1String("34401A"), Qt::CaseInsensitive)) {
            r.outcome = DmmReading::Outcome::NotDmm;
            return;
        }
        // The meter is identified, so a return from here on means Failed until the third reading
        // is in.
        r.outcome = DmmReading::Outcome::Failed;
        if (DmmWrite(address, QStringLiteral("*cls")) != DmmStatus::Ok)
            return;
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            QString reply;
            if (DmmWrite(address, QStringLiteral("meas:volt:ac?")) != DmmStatus::Ok
                || DmmRead(address, reply) != DmmStatus::Ok)
                return;
            const std::optional<double> v = ReplyNumber(reply.trimmed());
            if (!v)
                return;
            sum += *v;
        }
        r.reading = sum / 3.0;
        r.outcome = DmmReading::Outcome::Read;
    }();
    SetDmmRemoteLocal(address, false);
    if (status)
        status(LoadResString(1577));
    return r;
}

}  // namespace cal

/*
 * Opens a serial, GPIB or LAN link, asks the device for its identity and turns the reply into a
 * model index. InitInterface picks the routine for the link, then passes the reply to ParseIdn for
 * serial number and firmware and to IdentifyModel for the index. A link routine that fails sets
 * `failed` and writes its own message into `text`; a reply that is empty or names no known model
 * gets the common "unable" message instead. Serial number, firmware revision and part number are
 * left in globals, and the firmware ones can change even when the model is not recognised.
 */
#include "Identification.h"
#include "CommandServices.h"
#include "Exchange.h"
#include "Lan.h"
#include "Links.h"
#include "Numbers.h"
#include "RuntimeError.h"
#include "SourceState.h"
#include "StringTable.h"
#include "UiHooks.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>

namespace {
const char* kNoConnection = "Interface will be set to No Connection.";

QString unableText()
{
    return QStringLiteral("Unable to find supported AC Source\r\non selected port. Program will default\r\nto simulation mode !");
}

// The identification query of the link being opened, through the exchange:
// the link put in step first (a reply the source still owes from before is
// not its identity), the reply read within the wait given.
exchange::Reply askIdentity(const QString& line, exchange::Request r)
{
    r.line = line;
    r.commandPause = false;
    r.lockFrontPanel = false;
    // If the link cannot be put in step, the query is not sent and an empty reply goes back, which
    // callers treat like a silent device.
    if (!exchange::PutInStep(true))
        return {};
    return exchange::Ask(r);
}

// One identification exchange on the serial port; empty when nothing came
// within a second.
QByteArray serialAskIdentity()
{
    LinkPorts& p = ports();
    p.serialPort.output("*CLS\n");
    DelayMs(100);
    p.serialPort.output("*CLS\n");
    DelayMs(100);
    exchange::DropPendingInput();  // what the clears may have left
    // The rest of the reply gets the same second; a reply that never brings
    // its line end does not hold the program.
    exchange::Request r;
    r.directWrite = true;
    r.serialFirstMs = 1000;
    r.serialRestMs = 1000;
    const exchange::Reply reply = askIdentity(QStringLiteral("*IDN?"), r);
    return reply.text.toLatin1();
}

QString identifySerial(qint32 port, int baudIndex, QString& text, bool& failed)
{
    LinkPorts& p = ports();
    try {
        // A port that is already open keeps its present settings; number, speed and handshake are
        // set only before opening.
        if (!p.serialPort.isOpen()) {
            p.serialPort.setPortNumber(int(port));
            p.serialPort.setSettings(QString::number(BaudRateOf(baudIndex)) + ",n,8,1");
            if (gHandshake) {
                p.serialPort.setRtsEnable(true);
                p.serialPort.setRtsCts(true);
            } else {
                p.serialPort.setRtsCts(false);
            }
            p.serialPort.open();
        }
        QByteArray reply;
        // A silent port ends the loop after one wait. Otherwise the query is repeated and the
        // second reply is the one kept, even if it is empty.
        for (int attempt = 0; attempt < 2; ++attempt) {
            reply = serialAskIdentity();
            if (reply.isEmpty())
                break;
        }
        p.serialPort.close();
        return QString::fromLatin1(reply);
    } catch (const RuntimeError& e) {
        // The port is closed on this path too, so a failed attempt does not keep it occupied.
        p.serialPort.close();
        failed = true;
        if (e.number == rterr::DeviceUnavailable)
            text = QString("Device unavailable error.\r\nComm port in use by other Program\r\nor not available on this PC!\r\n") + kNoConnection;
        else
            text = "Trapped error.\r\n" + e.description + "\r\n" + kNoConnection;
        return QString();
    }
}

QString identifyGpib(qint32 address, int board, QString& text, bool& failed)
{
    if (!gpib::driverAvailable()) {
        failed = true;
        text = "Trapped error " + QString::number(rterr::DllLoad) + "\r\n" + gpib::driverError() + "\r\n" + kNoConnection;
        return QString();
    }
    // The short timeout holds only for the identification; the board is set to one second again
    // before returning.
    gpib::ibtmo(board, gpib::T300ms);
    // The address list must end with NOADDR, which tells the driver where it stops.
    const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
    gpib::EnableRemote(board, list);
    gpib::SendIFC(board);
    QString reply;
    exchange::Request r;
    r.gpibAddress = address;
    r.gpibBoard = board;
    r.gpibBlank = false;
    r.gpibBuffer = 255;
    r.gpibTermination = gpib::STOPend;
    r.afterSend = [] { ui::ShowBusyPointer(); };
    // Both rounds run whatever the first one brings, and only the second reply is returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        gpib::Send(board, gpib::Addr4882_t(address), "*cls ", gpib::NLend);
        const exchange::Reply got = askIdentity(QStringLiteral("*idn?"), r);
        ui::ShowNormalPointer();
        // Only what arrived counts; without a line end there is no reply.
        reply = got.ended ? got.text : QString();
        // A reply still on its way is dropped by the source (device clear).
        exchange::Settle();
        gpib::Send(board, gpib::Addr4882_t(address), "*cls", gpib::NLend);
    }
    gpib::ibtmo(board, gpib::T1s);
    return reply;
}

QString identifyLan(qint32 port, QString& text, bool& failed)
{
    LanLink& s = ports().lanSocket;
    try {
        // `text` comes in as the host to connect to and is overwritten with a message on failure.
        // A socket in another state is not connected anew.
        if (s.state() == LanState::Closed || s.state() == LanState::Error)
            s.connectTo(text, quint16(port));
        gLanConnected = AwaitLanConnection(s);
        if (!gLanConnected) {
            s.close();
            failed = true;
            text = QStringLiteral("Trapped Error: Ethernet connection failed.\r\nInterface will be set to No Connection.");
            return QString();
        }
        LanSend(s, "*cls");
        // The first answer is thrown away; the second is used. Unlike the serial port, the socket
        // stays open afterwards.
        askIdentity(QStringLiteral("*idn?"), {});
        return askIdentity(QStringLiteral("*idn?"), {}).text;
    } catch (const RuntimeError& e) {
        failed = true;
        text = "Trapped error " + QString::number(e.number) + "\r\n" + e.description + "\r\n" + kNoConnection;
        return QString();
    }
}

bool containsCi(const QString& s, const QString& what)
{
    // QString::contains is true for an empty string, so without the first test an empty resource
    // text would match every reply.
    return !what.isEmpty() && s.contains(what, Qt::CaseInsensitive);
}
}

int BaudRateOf(int index)
{
    if (index < 0)
        index = 0;
    if (index > 6)
        index = 6;
    // Two doubling series joined at index 3: 9600, 19200, 38400, then 57600 (7200 << 3) up to
    // 460800 at index 6. Indexes outside 0 to 6 take the nearest end.
    return index < 3 ? 9600 << index : 7200 << index;
}

bool IsDbcsSystem()
{
    // Measurement bytes travel as bytes here, never through a character set.
    return false;
}

namespace {
// The fields after the model: the serial number's and the firmware's; false
// with fewer than two commas.
bool idnFields(const QString& idn, QString& serial, QString& firmware)
{
    // "M,T,12 34,REV1.2" gives serial "1234" and firmware "REV1.2". With only two commas the
    // firmware is empty; further commas stay in it.
    const int c1 = idn.indexOf(',');
    const int c2 = c1 < 0 ? -1 : idn.indexOf(',', c1 + 1);
    if (c2 < 0)
        return false;
    const QString rest = idn.mid(c2 + 1);
    const int c3 = rest.indexOf(',');
    serial = c3 >= 0 ? rest.left(c3) : rest;
    serial.remove(QLatin1Char(' '));
    firmware = c3 >= 0 ? rest.mid(c3 + 1) : QString();
    return true;
}
}  // namespace

QString IdnSerialNumber(const QString& idn)
{
    QString serial, firmware;
    idnFields(idn, serial, firmware);
    return serial;
}

QString ParseIdn(const QString& idn)
{
    QString serial, fw;
    // Too few fields leave the firmware globals as they were.
    if (!idnFields(idn, serial, fw))
        return QString();
    if (fw.endsWith('"'))
        fw.chop(1);
    // Removes what stands before the number: everything up to "REV", or else up to the first "V",
    // and then up to "A.".
    int p = fw.indexOf("REV", 0, Qt::CaseInsensitive);
    if (p >= 0) {
        fw = fw.mid(p + 3);
    } else {
        p = fw.indexOf('V', 0, Qt::CaseInsensitive);
        if (p >= 0)
            fw = fw.mid(p + 1);
    }
    p = fw.indexOf("A.", 0, Qt::CaseInsensitive);
    if (p >= 0)
        fw = fw.mid(p + 2);
    // " X125" is read from its third character and divided by 100, giving 1.25; "1.234" is taken
    // as it stands.
    if (fw.contains(" X", Qt::CaseInsensitive))
        gFirmwareRev = float(ReplyValue(fw.mid(2)) / 100.0);
    else
        gFirmwareRev = float(ReplyValue(fw));
    // The part number's suffix depends on the length left after the cuts above: "1.234" gives
    // "KTR402-4", "1.2345" gives "KTR402-45", and other lengths give "KTR402-1".
    if (fw.size() == 5)
        gFirmwarePartNumber = "KTR402-" + fw.mid(4, 1);
    else if (fw.size() == 6)
        gFirmwarePartNumber = "KTR402-" + fw.mid(4, 2);
    else
        gFirmwarePartNumber = "KTR402-1";
    return serial;
}

int IdentifyModel(const QString& reply, const QString& serialNumber)
{
    auto name = [](int id) { return LoadResString(id); };
    auto any = [&](std::initializer_list<QString> names) {
        for (const QString& n : names)
            if (containsCi(reply, n))
                return true;
        return false;
    };
    // The first matching row wins, so the order decides for a reply that contains names from
    // several rows.
    if (any({name(1383), "Rv-L", "Zq-A"})) return 0;
    if (any({name(1384), "Rv-M", "Zq-B"})) return 1;
    if (any({name(1387), "Zq-F"})) return 4;
    if (any({name(1385), "Zq-C"})) return 2;
    if (any({name(1393), "Zp-A"})) return 10;
    if (any({name(1394), "Zp-B"})) return 11;
    if (any({name(1395), "Zp-F"})) return 12;
    if (any({name(1386), "Zp-D"})) return 3;
    if (any({name(1387), "Rv-N", "Zp-E"})) return 4;
    // A resource name with a slash also matches by the part before it: "AB/CD" accepts "AB".
    QString g = name(1389);
    if (g.contains('/'))
        g = g.left(g.indexOf('/'));
    if (any({name(1389), "Zp-G", g})) return 6;
    // Unlike the rows above, this test is case-sensitive, and it also needs a serial number.
    if (reply.indexOf("NORVANE") > 0 && reply.indexOf("Tdm") > 0 && !serialNumber.isEmpty())
        return SiblingSeriesModel;
    return -1;
}

int InitInterface(LinkKind linkType, qint32 portOrAddress, int baudOrBoard, QString& text)
{
    bool failed = false;
    QString reply;
    // The link being opened is the one the exchange reads.
    const LinkKind before = gInterfaceType;
    gInterfaceType = linkType;
    switch (linkType) {
    case LinkKind::Rs232:
        reply = identifySerial(portOrAddress, baudOrBoard, text, failed);
        break;
    case LinkKind::Gpib:
        reply = identifyGpib(portOrAddress, baudOrBoard, text, failed);
        break;
    case LinkKind::Lan:
        reply = identifyLan(portOrAddress, text, failed);
        break;
    default:
        break;
    }
    // The caller's link type is put back whether or not the attempt succeeded; choosing the new
    // link is left to the caller.
    gInterfaceType = before;
    if (failed)
        return -1;
    reply = WithoutLineEnd(reply);
    const QString serial = ParseIdn(reply);
    // A reply without a serial number keeps the one already known.
    if (!serial.isEmpty())
        gSerialNumber = serial;
    const int index = IdentifyModel(reply, serial);
    if (index < 0) {
        text = unableText();
        return -1;
    }
    // A leading NUL is dropped only for the message, after the model has been identified.
    if (reply.startsWith(QChar(0)))
        reply.remove(0, 1);
    text = "Found : \r\n" + reply + "\r\n on selected port.";
    return index;
}

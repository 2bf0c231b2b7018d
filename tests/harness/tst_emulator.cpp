// The emulated source and its three links (TCP, pseudo terminal, fake GPIB
// library), seen from a plain client.
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/PtyEmulator.h>
#include <support/TcpEmulator.h>
#include <platform/Gpib.h>
#include <QSerialPort>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>

namespace {
// Reads from a device until `n` bytes or an LF arrived, without an event loop.
QByteArray readLine(QIODevice& dev, int timeoutMs = 5000)
{
    // Collects everything the device delivers and stops at the first LF anywhere in it, or at the
    // time-out. Bytes that come with or after that LF are returned too, and on time-out the
    // partial text is returned, so the caller's compare shows what did arrive.
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.contains('\n') && t.elapsed() < timeoutMs) {
        // Bytes buffered by an earlier wait are taken at once, because waitForReadyRead() waits
        // for new data and would not report them. The short 50 ms wait brings the loop back to its
        // time limit.
        if (dev.bytesAvailable() == 0 && !dev.waitForReadyRead(50))
            continue;
        got += dev.readAll();
    }
    return got;
}

// Hands a line straight to the model and returns its first reply. No reply becomes an empty array,
// which is what the rows for plain commands expect.
QByteArray run(EmulatedSource& src, const QByteArray& line)
{
    const QList<QByteArray> r = src.handleLine(line);
    return r.isEmpty() ? QByteArray() : r.first();
}

using GpibSend = void (*)(int, unsigned short, const void*, long, int);
using GpibReceive = void (*)(int, unsigned short, void*, long, int);
using GpibBoard = void (*)(int);
using GpibList = void (*)(int, const unsigned short*);
using GpibTmo = int (*)(int, int);
using GpibInt = int (*)();
using GpibLong = long (*)();
using GpibRegister = int (*)(int*, int*, int*, long*);
using GpibVoid = void (*)();

// The failure handler is a free function, so what it sees is kept in globals. They outlive a data
// row, so the count has to be set to zero before each use.
int g_registrationFailures = 0;
QString g_registrationMessage;
void recordRegistrationFailure(const QString& message)
{
    ++g_registrationFailures;
    g_registrationMessage = message;
}
}

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data. Each test builds its own EmulatedSource, so settings, errors and
// log do not carry over; the GPIB driver layer is process-wide and has to be reset by the tests
// that use it.
class TestEmulator : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void logKeepsLinesAsReceived();
    void phaseSelectionAndCoupling();
    void waveformCatalogAndMemory();
    void replyOverrides();
    void optionCountFault();

    void tcpExchange();
    void tcpFaults_data();
    void tcpFaults();
    void tcpLateAndMissingReply();
    void tcpNewConnection();
    void tcpPeerClosesAfterLines();

    void ptySerialPort();

    void gpibDirectCalls();
    void gpibFailures();
    void gpibThroughProductLayer();
    void gpibRegistration_data();
    void gpibRegistration();
};

// ---------------------------------------------------------------------------
// The source model, without a link.
// ---------------------------------------------------------------------------

void TestEmulator::commands_data()
{
    // The setup lines run first and their replies are ignored; then the one line is sent and its
    // reply compared whole, with separators and LF. Errors made by setup stay queued, and several
    // rows read them back.
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray idn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05\n";
    QTest::newRow("idn") << QStringList() << QByteArray("*idn?") << idn;
    QTest::newRow("idn upper case") << QStringList() << QByteArray("*IDN?") << idn;
    QTest::newRow("command without query: no reply") << QStringList() << QByteArray("volt 10") << QByteArray();
    // SOURce and LEVel are optional nodes: the value is set with both present and read with both
    // left out.
    QTest::newRow("long form with optional nodes")
        << QStringList{"SOURce:VOLTage:LEVel 99"} << QByteArray("VOLTage?") << QByteArray("99\n");
    QTest::newRow("mixed case short form") << QStringList{"Volt:Ac 50"} << QByteArray("volt:ac?") << QByteArray("50\n");
    QTest::newRow("optional source root") << QStringList() << QByteArray("source:mode?") << QByteArray("AC\n");
    // Queries on one line give a single reply, with the values joined by semicolons and one LF at
    // the end.
    QTest::newRow("queries joined by semicolon") << QStringList() << QByteArray("freq?;volt?") << QByteArray("60;120\n");
    // A header after a semicolon without a leading colon continues at the level of the one before
    // it, so "del 2.5" here sets curr:prot:del.
    QTest::newRow("same level after semicolon")
        << QStringList{"curr:prot:stat 1;del 2.5"} << QByteArray("CURRent:PROTection:STATe?;DELay?")
        << QByteArray("1;2.5\n");
    // The leading colon returns to the root of the command tree. The parameters max and min ask
    // for the limits instead of the present value.
    QTest::newRow("query parameters")
        << QStringList() << QByteArray("freq? max;:freq? min;:volt? max;:curr? max")
        << QByteArray("1200;16;300;10\n");
    QTest::newRow("clipped sine distortion")
        << QStringList{"inst:nsel 1;:func:csin 20 thd"} << QByteArray("func:csin? thd") << QByteArray("20\n");
    QTest::newRow("function names") << QStringList{"func squ"} << QByteArray("func?") << QByteArray("SQUARE\n");
    QTest::newRow("clipped function name")
        << QStringList{"FUNCtion:SHAPe CSINusoid"} << QByteArray("func?") << QByteArray("CSINUSOID\n");
    // In DC mode a plain volt sets and reads the DC level: volt? gives 48 while volt:ac? still
    // gives the untouched 120.
    QTest::newRow("dc mode sets dc level")
        << QStringList{"mode dc;:volt 48"} << QByteArray("volt?;:volt:ac?;:source:mode?") << QByteArray("48;120;DC\n");
    // Start values of a fresh source, in the order of the queries. Changing a default in the model
    // changes this row, and possibly others that rely on it.
    QTest::newRow("steady state")
        << QStringList()
        << QByteArray("freq:mode?;:volt:rang?;:curr:prot:stat?;:volt:sens?;:sens:coup?;:outp:ri:mode?;"
                      ":volt:alc?;:outp?;:curr:prot:del?;:volt:offs?")
        << QByteArray("FIX;300;0;INT;AC;LATC;0;0;0.5;0\n");
    QTest::newRow("limits")
        << QStringList()
        << QByteArray("lim:freq:high?;:lim:freq:low?;:lim:volt:high?;:lim:volt:low?;:lim:curr?;:lim:phase?;"
                      ":syst:conf?;:syst:conf:nout?;:outp:ttlt:mode?;:syst:vers?;:pons:relay:hold?")
        << QByteArray("1200;45;300;150;10;0;+1,+0,NONE;+1;FSTR;1997.0;0.1\n");
    QTest::newRow("options") << QStringList() << QByteArray("*opt?")
                             << QByteArray("0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n");
    // Words given to volt:alc come back as codes: reg is answered as 2.
    QTest::newRow("settings")
        << QStringList{"outp 1", "freq:mode sens", "volt:alc reg", "sens:coup dc", "volt:rang 150", "freq 400"}
        << QByteArray("outp?;:freq:mode?;:volt:alc?;:sens:coup?;:volt:range?;:freq?")
        << QByteArray("1;SENS;2;DC;150;400\n");
    // A client may send back the code it has read, so the number 1 must be taken like a word and
    // leave no error.
    QTest::newRow("ALC by the codes it answers") << QStringList{"volt:alc reg", "volt:alc 1"} << QByteArray("volt:alc?;:syst:err?")
                                                 << QByteArray("1;0,\"No error\"\n");
    QTest::newRow("fixed frequency mode") << QStringList{"freq:mode sens", "FREQ:MODE FIX"} << QByteArray("freq:mode?")
                                          << QByteArray("FIX\n");
    QTest::newRow("empty error queue") << QStringList() << QByteArray("syst:err?") << QByteArray("0,\"No error\"\n");
    // Each syst:err? removes the entry it reports, so the third one finds the queue empty. The
    // full header also works after a plain semicolon, although the same-level rule alone would
    // look for it below syst.
    QTest::newRow("undefined header, oldest first")
        << QStringList{"foo:bar", "volt abc"} << QByteArray("syst:err?;syst:err?;syst:err?")
        << QByteArray("-113,\"Undefined header\";-104,\"Data type error\";0,\"No error\"\n");
    QTest::newRow("parameter not allowed") << QStringList{"*idn? x"} << QByteArray("syst:err?")
                                           << QByteArray("-108,\"Parameter not allowed\"\n");
    // Commands before the failing one keep their effect and those after it are not run: volt 20 is
    // set, bogus fails, volt 30 is never reached.
    QTest::newRow("failing command ends the line")
        << QStringList{"volt 20;bogus;volt 30"} << QByteArray("volt?") << QByteArray("20\n");
    QTest::newRow("cls clears errors") << QStringList{"foo", "*cls"} << QByteArray("syst:err?")
                                       << QByteArray("0,\"No error\"\n");
    // 50 goes into register 3, 90 replaces it as the live value, and the recall brings 50 back.
    QTest::newRow("save and recall") << QStringList{"volt 50", "*sav 3", "volt 90", "*RCL 3"} << QByteArray("volt?")
                                     << QByteArray("50\n");
    // Register 4 was never saved, so the recall must report an error rather than load defaults
    // silently.
    QTest::newRow("recall of empty register") << QStringList{"*rcl 4"} << QByteArray("syst:err?")
                                              << QByteArray("-221,\"Settings conflict\"\n");
    // A rejected name must leave the selected function as it was, here the start value SINUSOID.
    QTest::newRow("unknown waveform") << QStringList{"func nosuch"} << QByteArray("syst:err?;:func?")
                                      << QByteArray("-224,\"Illegal parameter value\";SINUSOID\n");
    // The empty error queue proves that all eight setup lines were accepted; the three settings
    // queried after it were also stored.
    QTest::newRow("other commands are accepted")
        << QStringList{"syst:rem", "syst:rwl", "syst:loc", "meas:array:mode bin", "sens:swe:tint min", "ABORT",
                       "phas 30", "curr 5"}
        << QByteArray("syst:err?;:meas:array:mode?;:phas?;:curr?") << QByteArray("0,\"No error\";BIN;30;5\n");
}

void TestEmulator::commands()
{
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    // A new source for each row makes its setup lines the only earlier state.
    EmulatedSource src;
    for (const QString& s : setup)
        src.handleLine(s.toLatin1());
    QCOMPARE(run(src, line), reply);
}

void TestEmulator::logKeepsLinesAsReceived()
{
    EmulatedSource src;
    src.handleLine("*cls");
    src.handleLine("VOLT 5 ");
    src.handleLine("*idn? ");
    // The log holds the raw text: letter case and trailing blanks survive, even though the parser
    // accepts the lines without regard to them.
    QCOMPARE(src.log(), (QStringList{"*cls", "VOLT 5 ", "*idn? "}));
    src.clearLog();
    QVERIFY(src.log().isEmpty());
}

void TestEmulator::phaseSelectionAndCoupling()
{
    EmulatedSource src;
    // Three-phase mode changes the configuration replies: +3 outputs and a phase limit of 120,
    // where the single-phase row above expects +1 and 0.
    src.setThreePhase(true);
    QCOMPARE(run(src, "syst:conf:nout?;:lim:phase?"), QByteArray("+3;120\n"));
    QCOMPARE(run(src, "inst:coup all;:volt 33"), QByteArray());
    // With coupling set to all, one volt command reaches all three phases. phase() counts from 0,
    // while inst:nsel counts from 1.
    for (int p = 0; p < 3; ++p)
        QCOMPARE(src.phase(p).acVolt, 33.0);
    // With coupling off only the selected phase changes. Phase 2 gets 77 and angle 100, while
    // phases 1 and 3 keep the 33 set before; phase 3 also keeps its angle of 240.
    src.handleLine("inst:coup none;:inst:nsel 2;:volt 77;:phas 100");
    QCOMPARE(run(src, "inst:nsel 1;:volt?;:inst:nsel 2;:volt?;:inst:nsel 3;:volt?"), QByteArray("33;77;33\n"));
    QCOMPARE(src.phase(1).phase, 100.0);
    QCOMPARE(src.phase(2).phase, 240.0);
    src.handleLine("inst:nsel 4");
    // value(0) yields a default entry when the queue is empty, so a missing error fails the
    // compare instead of reading past the end.
    QCOMPARE(src.errors().value(0).first, -222);
    // Lowers the limit of the third phase only, to show that volt? max answers for the selected
    // phase and not for the whole source.
    src.withState([](EmulatedSource::State& s) { s.out.phases[2].voltMax = 150; });
    QCOMPARE(run(src, "inst:coup none;:inst:nsel 3;:volt? max"), QByteArray("150\n"));
}

void TestEmulator::waveformCatalogAndMemory()
{
    EmulatedSource src;
    const QByteArray builtIns = "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\"";
    QCOMPARE(run(src, "trac:cat?"), builtIns + "\n");
    // Fixes the length of the built-in part of the catalog with its closing comma: 10 + 8 + 11
    // characters including quotes, plus 3 commas, is 32.
    QCOMPARE(QByteArray(builtIns + ",").size(), 32);

    // Two registers are just enough for Ramp and Step, so the next new name must fail.
    src.withState([](EmulatedSource::State& s) { s.waveformRegisters = 2; });
    src.handleLine("trac:def Ramp");
    // The first item names the waveform and the rest are its points, kept in order and with their
    // signs.
    src.handleLine("trac:data Ramp,0.0,0.5,-1.0");
    src.handleLine("TRACe:DEFine Step");
    QCOMPARE(run(src, "trac:cat?"), builtIns + ",\"Ramp\",\"Step\"\n");
    QCOMPARE(src.state().waveforms.first().points, (QList<double>{0.0, 0.5, -1.0}));
    QCOMPARE(run(src, "syst:err?"), QByteArray("0,\"No error\"\n"));

    src.handleLine("trac:def RAMP");  // an existing name takes no new register
    QCOMPARE(run(src, "syst:err?"), QByteArray("0,\"No error\"\n"));
    // Both registers are taken, so Third is refused. Reading the error also empties the queue for
    // the next check.
    src.handleLine("trac:def Third");
    QCOMPARE(run(src, "syst:err?"), QByteArray("-254,\"Media full\"\n"));
    // Because Third was never defined, data for it is refused as a bad parameter.
    src.handleLine("trac:data Third,0,1");
    QCOMPARE(run(src, "syst:err?"), QByteArray("-224,\"Illegal parameter value\"\n"));

    // A user waveform is selected without regard to case and answered in upper case, like the
    // built-in ones.
    src.handleLine("func ramp");
    QCOMPARE(run(src, "func?"), QByteArray("RAMP\n"));
}

void TestEmulator::replyOverrides()
{
    EmulatedSource src;
    // The override is given in short lower-case form but also catches the long upper-case query.
    // The other query on the same line still gets its normal value.
    src.overrideReply("lim:volt:high?", "xx");
    QCOMPARE(run(src, "LIMit:VOLTage:HIGH?;:lim:volt:low?"), QByteArray("xx;150\n"));
    // The last argument limits the override to one use: the first query gets 0 and the next gets
    // the real 1200.
    src.overrideReply("freq? max", "0", false, 1);
    QCOMPARE(run(src, "freq? max"), QByteArray("0\n"));
    QCOMPARE(run(src, "FREQ? MAX"), QByteArray("1200\n"));
    QCOMPARE(run(src, "freq?"), QByteArray("60\n"));
    // With true as third argument the text goes out as it stands, without LF, which imitates a
    // reply cut off midway.
    src.overrideReply("*idn?", "NORVANE Instr", true);
    QCOMPARE(run(src, "*idn?"), QByteArray("NORVANE Instr"));
    src.clearOverrides();
    QCOMPARE(run(src, "lim:volt:high?"), QByteArray("300\n"));
}

void TestEmulator::optionCountFault()
{
    EmulatedSource src;
    src.setOptionCount(25);
    // 25 values are separated by 24 commas.
    QCOMPARE(run(src, "*opt?").count(','), 24);
    // A smaller count cuts the list from the end, so the first three values remain.
    src.setOptionCount(3);
    QCOMPARE(run(src, "*opt?"), QByteArray("0,0,1\n"));
    // -1 switches the forced count off; the reply then has as many values as setOptions() was
    // given.
    src.setOptionCount(-1);
    src.setOptions({1, 1});
    QCOMPARE(run(src, "*opt?"), QByteArray("1,1\n"));
}

// ---------------------------------------------------------------------------
// TCP.
// ---------------------------------------------------------------------------

void TestEmulator::tcpExchange()
{
    EmulatedSource src;
    TcpEmulator emu(src);
    const quint16 port = emu.start();
    // start() returns the port it listens on, and 0 would mean it is not listening.
    QVERIFY(port != 0);
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(sock.waitForConnected(5000));

    // Three lines in one write, ended by LF or CR LF, must be separated correctly. Only the query
    // answers, so the first reply read is the identification.
    sock.write("*cls\nvolt 5\r\n*idn?\n");
    QCOMPARE(readLine(sock), QByteArray("NORVANE Instruments,Zq-E,HK1234,REV 1.05\n"));
    sock.write("inst:coup none;:inst:nsel 1;:volt?;:curr?\n");
    QCOMPARE(readLine(sock), QByteArray("5;10\n"));
    // A line that arrives in two writes is taken whole.
    sock.write("sys");
    // Pushes the first part out before the rest is written, so that the emulator can receive the
    // line in pieces.
    sock.flush();
    sock.write("t:err?\n");
    QCOMPARE(readLine(sock), QByteArray("0,\"No error\"\n"));
    // Line ends are stripped before logging, including the CR after volt 5, and the line sent in
    // two parts is logged once.
    QCOMPARE(src.log(), (QStringList{"*cls", "volt 5", "*idn?", "inst:coup none;:inst:nsel 1;:volt?;:curr?",
                                     "syst:err?"}));
}

void TestEmulator::tcpFaults_data()
{
    QTest::addColumn<bool>("crlf");
    // Pause in milliseconds between the two parts of a reply; -1 leaves the reply in one piece.
    QTest::addColumn<int>("splitGap");
    QTest::newRow("CR LF") << true << -1;
    QTest::newRow("split") << false << 400;
    QTest::newRow("split, CR LF") << true << 400;
}

void TestEmulator::tcpFaults()
{
    QFETCH(bool, crlf);
    QFETCH(int, splitGap);
    EmulatedSource src;
    src.setCrLf(crlf);
    // The first part is 5 bytes long: "60;120" and its line end are sent as "60;12", then "0" with
    // LF or CR LF.
    src.setSplitReply(splitGap, 5);
    TcpEmulator emu(src);
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, emu.start());
    QVERIFY(sock.waitForConnected(5000));
    sock.write("freq?;volt?\n");
    const QByteArray expected = crlf ? "60;120\r\n" : "60;120\n";
    if (splitGap >= 0) {
        // The 400 ms pause is long enough for the first part to be read alone. A client that takes
        // one read for a whole reply would fail here.
        QVERIFY(sock.waitForReadyRead(5000));
        QCOMPARE(sock.readAll(), expected.left(5));  // the first write only
    }
    QCOMPARE(readLine(sock), splitGap >= 0 ? expected.mid(5) : expected);
}

void TestEmulator::tcpLateAndMissingReply()
{
    EmulatedSource src;
    TcpEmulator emu(src);
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, emu.start());
    QVERIFY(sock.waitForConnected(5000));

    // The delay is well above the 100 ms during which the line must stay silent, and well below
    // the time limit of readLine().
    src.setReplyDelay(600);
    sock.write("*opc?\n");
    QVERIFY(!sock.waitForReadyRead(100));
    QCOMPARE(readLine(sock), QByteArray("1\n"));

    src.setReplyDelay(0);
    src.setNoReply(true);
    sock.write("volt 7;:volt?\n");
    QVERIFY(sock.waitForBytesWritten(5000));
    // With no reply to wait for, the log is the only sign that the line arrived. It is entry 2,
    // since *opc? was entry 1.
    QVERIFY(src.waitForLog(2));
    QVERIFY(!sock.waitForReadyRead(200));
    QCOMPARE(src.phase(0).acVolt, 7.0);  // the line was still carried out

    src.setNoReply(false);
    sock.write("volt?\n");
    QCOMPARE(readLine(sock), QByteArray("7\n"));
}

void TestEmulator::tcpNewConnection()
{
    EmulatedSource src;
    TcpEmulator emu(src);
    const quint16 port = emu.start();
    {
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(first.waitForConnected(5000));
        first.write("volt 12\n");
        QVERIFY(first.waitForBytesWritten(5000));
        // Waits until the source has received the line, so that closing the socket cannot overtake
        // it.
        QVERIFY(src.waitForLog(1));
        first.disconnectFromHost();
    }
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(5000));
    second.write("volt?\n");
    // The settings belong to the source and not to the connection, so the second client reads what
    // the first one set.
    QCOMPARE(readLine(second), QByteArray("12\n"));

    emu.dropConnection();
    // The state is checked first because waitForDisconnected() returns false on a socket that is
    // already closed.
    QVERIFY(second.state() == QAbstractSocket::UnconnectedState || second.waitForDisconnected(5000));
    emu.stop();
    QCOMPARE(emu.port(), quint16(0));
}

void TestEmulator::tcpPeerClosesAfterLines()
{
    EmulatedSource src;
    TcpEmulator emu(src);
    const quint16 port = emu.start();
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(sock.waitForConnected(5000));
    std::atomic<bool> seen = false;  // set in the emulator's thread
    src.onLine("freq?", [&] { seen = true; });
    // Counts received lines: volt 12 and freq? are served, and the third line triggers the close.
    src.setDropAfter(3);
    // the third line is logged but neither run nor answered; what follows
    // it in the same write is dropped with the connection
    sock.write("volt 12\nfreq?\nvolt 20;:volt?\ncurr?\n");
    // The reply to the second line must still reach the client before the connection goes down.
    QCOMPARE(readLine(sock), QByteArray("60\n"));
    QVERIFY(sock.state() == QAbstractSocket::UnconnectedState || sock.waitForDisconnected(5000));
    QVERIFY(seen);
    QCOMPARE(src.log(), (QStringList{"volt 12", "freq?", "volt 20;:volt?"}));
    // Still 12 and not 20, which shows that the logged third line had no effect.
    QCOMPARE(src.phase(0).acVolt, 12.0);

    // the fault fires once: a new connection is served as usual
    QTcpSocket again;
    again.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(again.waitForConnected(5000));
    again.write("volt?\n");
    QCOMPARE(readLine(again), QByteArray("12\n"));
}

// ---------------------------------------------------------------------------
// Pseudo terminal with QSerialPort, as the program opens its serial port.
// ---------------------------------------------------------------------------

void TestEmulator::ptySerialPort()
{
    EmulatedSource src;
    PtyEmulator emu(src);
    QVERIFY2(emu.start(), qPrintable(emu.errorString()));
    QVERIFY(emu.slavePath().startsWith("/dev/"));

    // The same exchange runs with and without hardware flow control. The port is closed and opened
    // again on the same path, so the emulator has to survive a client that leaves and returns.
    for (auto flow : {QSerialPort::HardwareControl, QSerialPort::NoFlowControl}) {
        QSerialPort port;
        port.setPortName(emu.slavePath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // Every rate must be accepted on the open port; the last one, 460800, stays set for the
        // exchange.
        for (qint32 baud : {9600, 19200, 38400, 57600, 115200, 230400, 460800})
            QVERIFY2(port.setBaudRate(baud), qPrintable(QString::number(baud) + ": " + port.errorString()));
        QVERIFY(port.setDataBits(QSerialPort::Data8));
        QVERIFY(port.setParity(QSerialPort::NoParity));
        QVERIFY(port.setStopBits(QSerialPort::OneStop));
        // RTS is raised before the flow control is set, because QSerialPort refuses to change RTS
        // by hand once hardware control is on.
        if (flow == QSerialPort::HardwareControl) {
            // A pseudo terminal has no modem lines: raising RTS fails with
            // UnsupportedOperationError, but the port stays open and usable.
            port.setRequestToSend(true);
            port.clearError();
        }
        QVERIFY2(port.setFlowControl(flow), qPrintable(port.errorString()));
        QVERIFY(port.isOpen());

        port.write("*idn?\n");
        // There is no running event loop, so this wait is what actually sends the bytes.
        QVERIFY(port.waitForBytesWritten(5000));
        QCOMPARE(readLine(port), QByteArray("NORVANE Instruments,Zq-E,HK1234,REV 1.05\n"));
        port.write("volt 3\r\nvolt?\n");
        QCOMPARE(readLine(port), QByteArray("3\n"));
        port.close();
    }
    // Three lines for each of the two rounds, with the CR removed from volt 3.
    QCOMPARE(src.log(), (QStringList{"*idn?", "volt 3", "volt?", "*idn?", "volt 3", "volt?"}));
}

// ---------------------------------------------------------------------------
// Fake GPIB library.
// ---------------------------------------------------------------------------

void TestEmulator::gpibDirectCalls()
{
    EmulatedSource src;
    // The source sits at primary address 5 on the fake bus.
    FakeGpibBus bus(src, 5);
    QVERIFY(bus.isLoaded());
    // Building the bus also sets the environment variable that names the library, so it must exist
    // before the product layer loads its driver.
    QCOMPARE(qgetenv("TORVIMO_GPIB_LIBRARY"), FakeGpibBus::libraryPath().toLocal8Bit());
    // The symbols come without type, so the casts must match the exported functions exactly; the
    // compiler cannot check them.
    auto send = reinterpret_cast<GpibSend>(bus.symbol("Send"));
    auto receive = reinterpret_cast<GpibReceive>(bus.symbol("Receive"));
    auto ifc = reinterpret_cast<GpibBoard>(bus.symbol("SendIFC"));
    auto remote = reinterpret_cast<GpibList>(bus.symbol("EnableRemote"));
    auto local = reinterpret_cast<GpibList>(bus.symbol("EnableLocal"));
    auto tmo = reinterpret_cast<GpibTmo>(bus.symbol("ibtmo"));
    auto sta = reinterpret_cast<GpibInt>(bus.symbol("ThreadIbsta"));
    auto cntl = reinterpret_cast<GpibLong>(bus.symbol("ThreadIbcntl"));
    QVERIFY(send && receive && ifc && remote && local && tmo && sta && cntl);

    // An address list ends with 0xFFFF, as in the NI-488.2 calls.
    const unsigned short list[] = {5, 0xFFFF};
    // 0x100 is CMPL, the status of a finished call without error.
    QCOMPARE(tmo(0, 10), 0x100);
    QCOMPARE(bus.boardTimeoutCode(0), 10);
    remote(0, list);
    QCOMPARE(sta(), 0x100);
    ifc(0);
    send(0, 5, "*cls ", 5, 1);
    send(0, 5, "*idn?", 5, 1);
    QCOMPARE(sta(), 0x100);
    // The count covers the 5 bytes handed in and not the LF that mode 1 adds after them.
    QCOMPARE(cntl(), 5L);

    // The buffer is filled with blanks so that any write beyond the reply would show.
    QByteArray buf(255, ' ');
    // 0x100 as the last argument ends the read on the END signal instead of on a given character;
    // the call log shows it as 256.
    receive(0, 5, buf.data(), buf.size(), 0x100);
    const QByteArray idn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05\n";
    QCOMPARE(sta(), 0x2100);  // CMPL | END
    QCOMPARE(cntl(), long(idn.size()));
    QCOMPARE(buf.left(idn.size()), idn);
    QCOMPARE(buf.mid(idn.size()), QByteArray(255 - idn.size(), ' '));  // rest untouched

    // A reply longer than the buffer leaves its rest for the next read.
    src.setCrLf(true);
    // With CR LF the reply is "60;120" plus 2 bytes, 8 in all, so it takes exactly two reads of 4.
    // Only the second reports END, which tells a client that nothing is left.
    send(0, 5, "freq?;volt?", 11, 1);
    QByteArray small(4, '#');
    receive(0, 5, small.data(), small.size(), 1);
    QCOMPARE(small, QByteArray("60;1"));
    QCOMPARE(sta(), 0x100);
    receive(0, 5, small.data(), small.size(), 1);
    QCOMPARE(small, QByteArray("20\r\n"));
    QCOMPARE(sta(), 0x2100);

    local(0, list);
    QCOMPARE(src.log(), (QStringList{"*cls ", "*idn?", "freq?;volt?"}));
    // Bus calls are logged in order with decimal arguments, and a sent line shows the LF added to
    // it. The status queries in between leave no entry.
    QCOMPARE(bus.calls(), (QStringList{"ibtmo 0 10", "EnableRemote 0 5", "SendIFC 0", "Send 0 5 *cls \\n",
                                       "Send 0 5 *idn?\\n", "Receive 0 5 255 256", "Send 0 5 freq?;volt?\\n",
                                       "Receive 0 5 4 1", "Receive 0 5 4 1", "EnableLocal 0 5"}));
    bus.clearCalls();
    QVERIFY(bus.calls().isEmpty());
}

void TestEmulator::gpibFailures()
{
    EmulatedSource src;
    FakeGpibBus bus(src, 1);
    auto send = reinterpret_cast<GpibSend>(bus.symbol("Send"));
    auto receive = reinterpret_cast<GpibReceive>(bus.symbol("Receive"));
    auto remote = reinterpret_cast<GpibList>(bus.symbol("EnableRemote"));
    auto sta = reinterpret_cast<GpibInt>(bus.symbol("ThreadIbsta"));
    auto err = reinterpret_cast<GpibInt>(bus.symbol("ThreadIberr"));
    auto cntl = reinterpret_cast<GpibLong>(bus.symbol("ThreadIbcntl"));
    // Caps the wait so that the time-out cases finish after 50 ms instead of the full board
    // time-out.
    bus.setMaxWaitMs(50);

    // Nothing to read: time-out.
    QByteArray buf(16, ' ');
    receive(0, 1, buf.data(), buf.size(), 1);
    // 0xC000 is ERR | TIMO, and error 6 is EABO, an aborted transfer. No byte is counted and the
    // buffer stays as it was.
    QCOMPARE(sta(), 0xC000);
    QCOMPARE(err(), 6);
    QCOMPARE(cntl(), 0L);
    QCOMPARE(buf, QByteArray(16, ' '));

    // No reply fault: the query runs, nothing comes back.
    src.setNoReply(true);
    send(0, 1, "volt 9;:volt? ", 14, 1);
    receive(0, 1, buf.data(), buf.size(), 1);
    QCOMPARE(sta(), 0xC000);
    // The setting took effect, so only the reply was withheld and not the command.
    QCOMPARE(src.phase(0).acVolt, 9.0);
    src.setNoReply(false);

    // No device at the address, or the no-listener switch.
    send(0, 7, "*cls", 4, 1);
    // ERR without TIMO, with error 2 (ENOL): nobody listens at address 7, since the source is at
    // 1.
    QCOMPARE(sta(), 0x8000);
    QCOMPARE(err(), 2);
    const unsigned short list[] = {1, 0xFFFF};
    // From here even the source's own address fails, for the addressing call as well as for Send.
    bus.setNoListener(true);
    remote(0, list);
    QCOMPARE(sta(), 0x8000);
    QCOMPARE(err(), 2);
    send(0, 1, "*idn?", 5, 1);
    QCOMPARE(sta(), 0x8000);
    QCOMPARE(src.log().size(), 1);  // the failed send reached nobody
    bus.setNoListener(false);

    // A late reply comes once it is due, within the board time-out.
    bus.setMaxWaitMs(0);
    src.setReplyDelay(150);
    send(0, 1, "*opc?", 5, 1);
    receive(0, 1, buf.data(), buf.size(), 1);
    QCOMPARE(sta(), 0x2100);
    QCOMPARE(buf.left(2), QByteArray("1\n"));
}

void TestEmulator::gpibThroughProductLayer()
{
    EmulatedSource src;
    FakeGpibBus bus(src, 4);
    // Makes the layer load its driver anew. It has to come after the bus is built, because the bus
    // names the library to load.
    gpib::resetDriver();
    QVERIFY2(gpib::driverAvailable(), qPrintable(gpib::driverError()));

    gpib::ibtmo(0, gpib::T1s);
    gpib::Send(0, 4, "*idn? ", gpib::NLend);
    QCOMPARE(gpib::ibsta, 0x100);
    QByteArray reply(2048, ' ');
    gpib::Receive(0, 4, reply, 1);
    QCOMPARE(gpib::ibsta, 0x2100);
    // 40 characters of identification and the LF.
    QCOMPARE(gpib::ibcntl, 41L);
    // The buffer is larger than the reply, so the text is cut at the LF before comparing.
    QCOMPARE(reply.left(reply.indexOf('\n')), QByteArray("NORVANE Instruments,Zq-E,HK1234,REV 1.05"));

    gpib::Send(0, 9, "*cls", gpib::NLend);
    QCOMPARE(gpib::ibsta, 0x8000);
    QCOMPARE(gpib::iberr, 2);
    // The thread's globals are registered once, before the first bus call, and not again for later
    // calls. The T1s constant reaches the library as code 11.
    QCOMPARE(bus.calls(), (QStringList{"RegisterGpibGlobalsForThread", "ibtmo 0 11", "Send 0 4 *idn? \\n",
                                       "Receive 0 4 2048 1", "Send 0 9 *cls\\n"}));
    gpib::resetDriver();
}

void TestEmulator::gpibRegistration_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("fails");
    QTest::newRow("registered") << 0 << QStringList{"RegisterGpibGlobalsForThread", "SendIFC 0"} << false;
    // Result 0 means success at the first try, so the bus call follows at once.
    QTest::newRow("other set registered")
        << 1
        << QStringList{"RegisterGpibGlobalsForThread", "UnregisterGpibGlobalsForThread",
                       "RegisterGpibGlobalsForThread", "SendIFC 0"}
        << false;
    // After this result the old registration is removed, but no second try is made and SendIFC
    // never reaches the library.
    QTest::newRow("cannot register")
        << 3 << QStringList{"RegisterGpibGlobalsForThread", "UnregisterGpibGlobalsForThread"} << true;
}

void TestEmulator::gpibRegistration()
{
    QFETCH(int, result);
    QFETCH(QStringList, calls);
    QFETCH(bool, fails);
    EmulatedSource src;
    FakeGpibBus bus(src, 1);
    // Must be set before the first call through the layer, since registration happens there.
    bus.setRegisterResult(result);
    gpib::resetDriver();
    g_registrationFailures = 0;
    gpib::setRegistrationFailureHandler(recordRegistrationFailure);
    gpib::SendIFC(0);
    // The handler is removed before the checks, because a failing QCOMPARE leaves the function at
    // once and would otherwise leave it installed.
    gpib::setRegistrationFailureHandler(nullptr);
    QCOMPARE(bus.calls(), calls);
    // The handler must run exactly once in the failing row and not at all when the retry succeeds.
    QCOMPARE(g_registrationFailures, fails ? 1 : 0);
    if (fails)
        QCOMPARE(g_registrationMessage, QStringLiteral("Unable to register GPIB thread globals. Quitting the Program!"));
    else
        QCOMPARE(gpib::ibsta, 0x100);  // status came through the registered variables
    gpib::resetDriver();
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestEmulator)
#include "tst_emulator.moc"

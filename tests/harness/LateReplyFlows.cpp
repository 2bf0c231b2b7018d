#include "LateReplyBench.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/Terminal.h>
#include <measurement/EutCapture.h>
#include <measurement/MeasurementLog.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceAcquisition.h>
#include <measurement/WaveSettings.h>
#include <measurement/frmMeas.h>
#include <platform/Gpib.h>
#include <support/OpenAsTheMenuDoes.h>
#include <transients/MacroEngine.h>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

namespace {
constexpr int SerialBaudIndex = 6;
constexpr int GpibAddress = 1;
}  // namespace

LateReplyBench::LateReplyBench()
{
    ResetSourceStateForTests();
    ResetCommandServicesForTests();
    ResetPorts();
    gAppTitle = "Torvimo";
    gCmdDelay = 0;
    gMonitorCommands = false;
    gMonitorResponses = false;
    gDecimalChar = '.';
    SetLanTimeout(1000);
}

LateReplyBench::~LateReplyBench()
{
    ResetPorts();
    if (lan)
        lan->stop();
    tcp.reset();
    pty.reset();
    if (bus) {
        gpib::resetDriver();
        bus.reset();
    }
    TraceTransferTimeouts() = TraceTimeouts();
}

QString LateReplyBench::connect(Link l, bool& skip)
{
    link = l;
    skip = false;
    QString text;
    if (l == Link::Serial) {
        pty = std::make_unique<PtyEmulator>(src);
        if (!pty->start())
            return pty->errorString();
        qputenv("TORVIMO_COM2", pty->slavePath().toLocal8Bit());
        gHandshake = false;
        gInterfaceType = LinkKind::Rs232;
        if (identify(text) != 4)
            return "not identified over RS-232: " + text;
        gCommPort = 2;
        gBaudIndex = SerialBaudIndex;
        ports().serialPort.setPortNumber(2);
    } else if (l == Link::Gpib) {
        bus = std::make_unique<FakeGpibBus>(src, GpibAddress);
        gpib::resetDriver();
        gGpibAddress = GpibAddress;
        gGpibBoard = 0;
        gInterfaceType = LinkKind::Gpib;
        if (identify(text) != 4)
            return "not identified over GPIB: " + text;
    } else {
        tcp = std::make_unique<TcpEmulator>(src);
        if (l == Link::OneHop) {
            lan = std::make_unique<RemoteLan>();
            const QString why = lan->start(*tcp, 20);
            if (!why.isEmpty()) {
                skip = true;
                return why;
            }
            lanPort = lan->port;
            host = DelayedNetwork::sourceAddress();
        } else {
            lanPort = tcp->start();
            host = QStringLiteral("127.0.0.1");
        }
        gIpAddress = host;
        gSocketPort = lanPort;
        gInterfaceType = LinkKind::Lan;
        if (identify(text) != 4)
            return "not identified over LAN: " + text;
    }
    gModelIndex = 4;
    src.waitForLog(1, 2000);
    src.clearLog();
    return QString();
}

InterfaceChoice LateReplyBench::choice() const
{
    InterfaceChoice c;
    switch (link) {
    case Link::Serial:
        c.linkType = LinkKind::Rs232;
        c.commPort = 2;
        c.baudIndex = SerialBaudIndex;
        break;
    case Link::Gpib:
        c.linkType = LinkKind::Gpib;
        c.gpibAddress = GpibAddress;
        c.boardText = QStringLiteral("0");
        break;
    default:
        c.linkType = LinkKind::Lan;
        c.ipAddress = host;
        c.ipPortText = QString::number(lanPort);
        break;
    }
    return c;
}

int LateReplyBench::identify(QString& text)
{
    switch (link) {
    case Link::Serial: return InitInterface(LinkKind::Rs232, 2, SerialBaudIndex, text);
    case Link::Gpib: return InitInterface(LinkKind::Gpib, GpibAddress, 0, text);
    default: text = host; return InitInterface(LinkKind::Lan, lanPort, 0, text);
    }
}

namespace {

using Arm = std::function<void()>;

// Two passes of the measurement window over phase A, each with its log line
// (the stamp left out).
void measurementPass(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    gThreePhase = PhaseMode::Single;
    gOutputMode = OutputMode::Ac;
    gVoltAverage = 1;
    gCurrAverage = 1;
    gShowLineVoltage = false;
    b.src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.Phase = {true, false, false};
    rec.Readout = {1, 1, 0, 1, 0, 0, 0, 0, 0};
    QTemporaryDir dir;
    // The window as its menu item opens it, closed through the close path
    // when the flow ends.
    RegisterMeasurementWindows();
    const OpenedAsTheMenuDoes<frmMeas> w(QStringLiteral("frmMeas"));
    QVERIFY2(w && OpenedByRegistry(w.get()), "the measurement window does not open through its menu's opener");
    w->Form_Activate();
    arm();
    for (int pass = 0; pass < 2; ++pass) {
        const QString path = dir.filePath(QString("meas%1.txt").arg(pass));
        meas::MeasurementLog log;
        if (!log.open(path, LogFileMode::Overwrite, {}))
            return;
        w->MeasData(&log);
        log.close();
        const QString at = QString("pass %1 ").arg(pass + 1);
        out << at + "window frequency " + w->Freq->text();
        for (int r = 0; r < meas::ReadoutCount; ++r)
            if (w->chkReadout[size_t(r)]->isChecked())
                out << at + QString("window readout %1 ").arg(r) + w->valueLabel(0, meas::readoutAt(r))->text();
        QFile f(path);
        QStringList fields;
        if (f.open(QIODevice::ReadOnly))
            fields = QString::fromLatin1(f.readAll()).split("\r\n").value(0).split('\t');
        int ticked = 0;
        for (int r = 0; r < meas::ReadoutCount; ++r)
            ticked += w->chkReadout[size_t(r)]->isChecked() ? 1 : 0;
        // The stamp, then the frequency and phase A's readouts.
        const QStringList values = fields.mid(fields.size() - (1 + ticked));
        out << at + "log " + values.join(" | ");
    }
    rec = LogSettingRec();
}

// A macro reading back what it sets, the same query twice in a row, a
// result saved to a file and a stop on error, Error Check ticked: each
// entry's response, the result file and the status.
void commandMacro(LateReplyBench&, const Arm& arm, QStringList& out)
{
    QTemporaryDir dir;
    macro::MacroRunner m;
    m.macroFolder = dir.path();
    m.entries = {"volt 118", "volt?", "freq?", "#SAVE(result.txt,freq?)", "freq?", "#STOP ON ERROR", "curr?"};
    m.errorCheck = true;
    m.selected = 0;
    int entry = 0;
    m.processEvents = [&] { out << QString("entry %1 response ").arg(++entry) + m.response; };
    arm();
    m.RunMacro();
    out << "status " + m.status;
    QFile f(dir.filePath("result.txt"));
    out << "result file " + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : f.errorString());
}

// What the source state holds after a read-back.
void readBackValues(QStringList& out)
{
    QString options;
    for (int k = 0; k < OptionCount; ++k)
        options += gOptions.field(k) ? '1' : '0';
    out << "options " + options << "phase limit " + QString::number(gPhaseLimit)
        << "three phase " + QString::number(int(gThreePhase)) + " multi " + QString::number(int(gMultiPhase))
        << "system " + gSystemSetting << "trigger out " + QString::number(int(gTrigOutMode))
        << "version " + gScpiVersion << "relay hold-off " + QString::number(gRelayHoldoff)
        << "frequency " + QString::number(gFrequency) << "current limit " + QString::number(gCurrentLimit)
        << "protection delay " + QString::number(gCurrProtDelay)
        << "relay " + QString::number(int(gOutputOn)) + " sense " + QString::number(int(gSenseCoupDC))
        << "voltage limits " + QString::number(gAcVoltLimitLow) + "/" + QString::number(gAcVoltLimitHigh)
        << "maximum voltages " + QString::number(gMaxVoltages[0]) + "/" + QString::number(gMaxVoltages[1]) + "/" +
               QString::number(gMaxVoltages[2]);
    for (int p = 0; p < 3; ++p)
        out << QString("phase %1 ").arg(p) + QString::number(gPhaseSettings[size_t(p)].ACVolt) + " V " +
                   QString::number(gPhaseSettings[size_t(p)].CurrLimit) + " A " +
                   QString::number(gPhaseSettings[size_t(p)].PhaseAngle) + " deg";
}

void threePhaseSource(LateReplyBench& b)
{
    b.src.setThreePhase(true);
    b.src.setOptions({0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0});
    b.src.withState([](EmulatedSource::State& s) {
        s.relayHold = 0.1;
        s.out.outputOn = true;
    });
}

// What the start-up reads from the source, and the box it tells.
void readBack(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    threePhaseSource(b);
    // Values no source answers, so a value taken from the source shows.
    gRelayHoldoff = 77;
    gPhaseLimit = 77;
    gScpiVersion = "7";
    gOptions.fill(false);
    arm();
    {
        const ReadBackRound round;
        QuerySourceLimits(4);
        QuerySourceSettings(4);
    }
    readBackValues(out);
}

// The main window reads the settings again (its activation, a menu, the
// end of a run) after a start-up that read them on time.
void menuReadBack(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    threePhaseSource(b);
    {
        const ReadBackRound round;
        QuerySourceLimits(4);
        QuerySourceSettings(4);
    }
    b.src.withState([](EmulatedSource::State& s) { s.out.phases[1].acVolt = 117; });
    arm();
    QuerySourceSettings(4);
    readBackValues(out);
    // A second re-read tells nothing more.
    QuerySourceSettings(4);
}

// Phase A's readings of a test table's EUT measurement, twice.
void eutMeasurement(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    gThreePhase = PhaseMode::Single;
    gOutputMode = OutputMode::Ac;
    gOptions[Option::Advanced] = true;
    b.src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.out.phases[0].acVolt = 115;
        s.out.phases[0].current = 5;
    });
    tables::EutReadings readings;
    tables::EutAcquisition acq(tables::B787(), readings);
    arm();
    for (int pass = 0; pass < 2; ++pass) {
        acq.measureScalars(0);
        const QString at = QString("measurement %1 ").arg(pass + 1);
        out << at + "frequency " + readings.data.totals[0];
        for (const QString& v : readings.data.phaseScalars[0])
            out << at + "phase A " + v;
    }
}

// What the terminal does to its receive box.
struct TerminalBox : TerminalView {
    QStringList calls;
    void setReceiveText(const QString& t) override { calls << "set:" + t; }
    void insertReceiveText(const QString& t) override { calls << "insert:" + t; }
    void selectSimulation() override { calls << "simulation"; }
};

// The operator's "freq?" and then "curr?" in the terminal, a query of the
// program between them.
void terminalFlow(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    b.src.withState([](EmulatedSource::State& s) { s.out.phases[0].current = 5; });
    arm();
    bool changed = false;
    for (const char* command : {"freq?", "curr?"}) {
        TerminalBox view;
        TerminalSend(b.choice(), command, changed, view);
        out << QString("terminal %1: ").arg(command) + view.calls.join(" | ");
        if (QString(command) == "freq?")
            out << "then volt? " + Query(0, "volt?", 1);
    }
}

// The shared state a capture reads: AC, output on, a binary record of one
// block at 10.4 us; short time-outs for the fetch (a second; GPIB reads
// wait the board's 3 s).
void captureState(LateReplyBench& b)
{
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gFrequency = 60;
    gFreqMin = 45;
    gWaveAcqPeriod = 10.4f;
    gWaveAcqOffset = 0;
    gWaveAcqMode = false;
    gAsciiMeasMode = false;
    gWaveSettings.BufferSize = 1;
    gWaveSettings.BufferOffset = 0;
    b.src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.arrayMode = QStringLiteral("BIN");
    });
    TraceTimeouts& t = TraceTransferTimeouts();
    t = TraceTimeouts();
    t.gpibMs = 1000;
    t.lanMs = 1000;
    t.serialFloorMs = 1000;
    t.serialFactor = 0;
    t.drainMs = 200;
}

QString sampleText(const std::vector<float>& samples, size_t k) { return QString::number(double(samples[k]), 'g', 6); }

// One block of phase A's voltage record as a test table takes it, then a
// query of the program.
void blockRead(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    captureState(b);
    arm();
    std::vector<float> samples(256, 77.0f);
    const EutCaptureOutcome o = CaptureEutWaveform(CurrentEutCaptureSetup(), {false, TraceQuantity::Voltage, 0, 1},
                                                   {1000, false, false}, samples.data(), {});
    out << "capture " + QString::number(int(o.status)) + " " + o.error + " samples " + sampleText(samples, 10) +
               " " + sampleText(samples, 100);
    out << "then volt:ac? " + Query(0, "volt:ac?", 1);
}

// The trace window's capture of phase A's voltage, then a query.
void traceCapture(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    captureState(b);
    arm();
    std::vector<float> samples(4096, 77.0f);
    TraceCapture capture;
    capture.param = TraceParam::Voltage;
    const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), capture, samples.data(), {});
    out << "capture " + QString::number(int(o.status)) + " " + o.error + " samples " + sampleText(samples, 10) +
               " " + sampleText(samples, 100);
    out << "then volt:ac? " + Query(0, "volt:ac?", 1);
}

// The link opened again and the source identified, then a query.
void identification(LateReplyBench& b, const Arm& arm, QStringList& out)
{
    arm();
    QString text;
    const int found = b.identify(text);
    out << "identified " + QString::number(found) + ": " + text;
    out << "serial " + gSerialNumber + " firmware " + QString::number(double(gFirmwareRev));
    out << "then freq? " + Query(0, "freq?", 1);
}

// Source > Self Test: the identification it shows, the verdict.
void selfTest(LateReplyBench&, const Arm& arm, QStringList& out)
{
    arm();
    const SelfTestResult r = RunSelfTest();
    out << "self test " + QString(r.passed ? "passed" : "failed") + ": " + r.display;
    out << "then freq? " + Query(0, "freq?", 1);
}

}  // namespace

QString LateQuery(Flow f, Link l)
{
    switch (f) {
    case Flow::MeasurementPass: return QStringLiteral("meas:freq?");
    case Flow::Macro: return QStringLiteral("syst:err?");
    case Flow::ReadBack:
    case Flow::MenuReadBack: return QStringLiteral("syst:conf:nout?");
    case Flow::EutMeasurement: return QStringLiteral("meas:volt:ac?");
    case Flow::Terminal: return QStringLiteral("freq?");
    case Flow::BlockRead: return EutFetchQuery(false, 0, 1);
    case Flow::TraceCapture: return TraceFetchQuery(false, 0, 1);
    case Flow::Identification: return l == Link::Serial ? QStringLiteral("*IDN?") : QStringLiteral("*idn?");
    case Flow::SelfTest: return QStringLiteral("*idn?");
    }
    return {};
}

int LateMs(Flow f, Link l)
{
    // The terminal waits 3 s for the first byte on RS-232; a GPIB block
    // read waits the board's 3 s.
    if (f == Flow::Terminal && l == Link::Serial)
        return 3500;
    if ((f == Flow::BlockRead || f == Flow::TraceCapture) && l == Link::Gpib)
        return 3500;
    // The trace capture reads its block from half a second after the fetch.
    if (f == Flow::TraceCapture && (l == Link::Local || l == Link::OneHop))
        return 2500;
    return 1500;
}

void RunLateFlow(Flow f, LateReplyBench& b, const std::function<void()>& arm, QStringList& out)
{
    switch (f) {
    case Flow::MeasurementPass: measurementPass(b, arm, out); break;
    case Flow::Macro: commandMacro(b, arm, out); break;
    case Flow::ReadBack: readBack(b, arm, out); break;
    case Flow::EutMeasurement: eutMeasurement(b, arm, out); break;
    case Flow::Terminal: terminalFlow(b, arm, out); break;
    case Flow::BlockRead: blockRead(b, arm, out); break;
    case Flow::TraceCapture: traceCapture(b, arm, out); break;
    case Flow::Identification: identification(b, arm, out); break;
    case Flow::MenuReadBack: menuReadBack(b, arm, out); break;
    case Flow::SelfTest: selfTest(b, arm, out); break;
    }
}

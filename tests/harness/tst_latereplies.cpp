// Replies that come after their query gave up, on every link that carries
// lines: LAN on this machine, LAN one network hop away and RS-232 through a
// pseudo terminal. A query kind the source answers 1.5 s late (once; twice
// in a row; once, with the lines after it answered slowly, 300 ms each)
// in four flows: a measurement pass and its log line, a command macro with
// Error Check, the start-up read-back and a test table's EUT measurement.
//
// Each flow runs three times against a fresh source: answered on time, with
// the query left unanswered, and with the query answered late. The late run
// must leave what the unanswered run leaves, value for value and line for
// line on the wire: a late reply is dropped, never read as a later query's,
// and its query shows as missing (the read-back tells the operator which).
#include <QtTest>
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <measurement/MeasurementLog.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/MainWindowFixture.h>
#include <support/PtyEmulator.h>
#include <support/RemoteLan.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <transients/MacroEngine.h>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

namespace {

enum class Link { Local, OneHop, Serial };
enum class Late { Once, Twice, ThenSlow };
enum class Flow { MeasurementPass, Macro, ReadBack, EutMeasurement };
enum class Run { OnTime, Unanswered, Late };

constexpr int LateMs = 1500;  // past the reply time-out of a second
constexpr int SlowMs = 300;

// What a run left behind: every value shown, logged, saved or judged, named
// by where it landed; the source's log; the boxes.
struct Seen {
    QStringList values;
    QStringList wire;
    QStringList boxes;
    bool down = false;
};

// The emulated source on one link, the program connected to it with a
// reply time-out of a second.
struct Bench {
    EmulatedSource src;
    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<PtyEmulator> pty;
    std::unique_ptr<RemoteLan> lan;
    ScriptedDialogs dlg;

    Bench()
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
    ~Bench()
    {
        ResetPorts();
        if (lan)
            lan->stop();
        tcp.reset();
        pty.reset();
    }
    // Empty when connected and identified, else why not; `skip` tells a
    // machine that cannot set the link up from a failure.
    QString connect(Link link, bool& skip)
    {
        skip = false;
        QString text;
        if (link == Link::Serial) {
            pty = std::make_unique<PtyEmulator>(src);
            if (!pty->start())
                return pty->errorString();
            qputenv("TORVIMO_COM2", pty->slavePath().toLocal8Bit());
            gHandshake = false;
            if (InitInterface(LinkKind::Rs232, 2, 6, text) != 4)
                return "not identified over RS-232: " + text;
            gInterfaceType = LinkKind::Rs232;
            gCommPort = 2;
            ports().serialPort.setPortNumber(2);
        } else {
            tcp = std::make_unique<TcpEmulator>(src);
            quint16 port = 0;
            if (link == Link::OneHop) {
                lan = std::make_unique<RemoteLan>();
                const QString why = lan->start(*tcp, 50);
                if (!why.isEmpty()) {
                    skip = true;
                    return why;
                }
                port = lan->port;
                text = DelayedNetwork::sourceAddress();
            } else {
                port = tcp->start();
                text = QStringLiteral("127.0.0.1");
            }
            gIpAddress = text;
            if (InitInterface(LinkKind::Lan, port, 0, text) != 4)
                return "not identified over LAN: " + text;
            gInterfaceType = LinkKind::Lan;
        }
        gModelIndex = 4;
        src.waitForLog(1, 2000);
        src.clearLog();
        return QString();
    }
};

// The source's log once the lines on their way have arrived.
QStringList settledLog(const EmulatedSource& src)
{
    QStringList before;
    for (int i = 0; i < 40; ++i) {
        before = src.log();
        QTest::qWait(25);
        if (src.log() == before && i > 2)
            break;
    }
    return src.log();
}

// ---- the flows ---------------------------------------------------------------

// Two passes of the measurement window over phase A, each with its log line
// (the stamp left out).
void measurementPass(Bench& b, QStringList& out)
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
    frmMeas w;
    w.Form_Activate();
    for (int pass = 0; pass < 2; ++pass) {
        const QString path = dir.filePath(QString("meas%1.txt").arg(pass));
        meas::MeasurementLog log;
        if (!log.open(path, LogFileMode::Overwrite, {}))
            return;
        w.MeasData(&log);
        log.close();
        const QString at = QString("pass %1 ").arg(pass + 1);
        out << at + "window frequency " + w.Freq->text();
        for (int r = 0; r < meas::ReadoutCount; ++r)
            if (w.chkReadout[size_t(r)]->isChecked())
                out << at + QString("window readout %1 ").arg(r) + w.valueLabel(0, meas::readoutAt(r))->text();
        QFile f(path);
        QStringList fields;
        if (f.open(QIODevice::ReadOnly))
            fields = QString::fromLatin1(f.readAll()).split("\r\n").value(0).split('\t');
        int ticked = 0;
        for (int r = 0; r < meas::ReadoutCount; ++r)
            ticked += w.chkReadout[size_t(r)]->isChecked() ? 1 : 0;
        // The stamp, then the frequency and phase A's readouts.
        const QStringList values = fields.mid(fields.size() - (1 + ticked));
        out << at + "log " + values.join(" | ");
    }
    rec = LogSettingRec();
}

// A macro reading back what it sets, the same query twice in a row, a
// result saved to a file and a stop on error, Error Check ticked: each
// entry's response, the result file and the status.
void commandMacro(Bench&, QStringList& out)
{
    QTemporaryDir dir;
    macro::MacroRunner m;
    m.macroFolder = dir.path();
    m.entries = {"volt 118", "volt?", "freq?", "#SAVE(result.txt,freq?)", "freq?", "#STOP ON ERROR", "curr?"};
    m.errorCheck = true;
    m.selected = 0;
    int entry = 0;
    m.processEvents = [&] { out << QString("entry %1 response ").arg(++entry) + m.response; };
    m.RunMacro();
    out << "status " + m.status;
    QFile f(dir.filePath("result.txt"));
    out << "result file " + (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : f.errorString());
}

// What the start-up reads from the source, and the box it tells.
void readBack(Bench& b, QStringList& out)
{
    b.src.setThreePhase(true);
    b.src.setOptions({0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0});
    b.src.withState([](EmulatedSource::State& s) { s.relayHold = 0.1; });
    // Values no source answers, so a value taken from the source shows.
    gRelayHoldoff = 77;
    gPhaseLimit = 77;
    gScpiVersion = "7";
    gOptions.fill(false);
    QuerySourceLimits(4);
    QuerySourceSettings(4);
    TellUnansweredReadBacks();
    QString options;
    for (int k = 0; k < OptionCount; ++k)
        options += gOptions.field(k) ? '1' : '0';
    out << "options " + options << "phase limit " + QString::number(gPhaseLimit)
        << "three phase " + QString::number(int(gThreePhase)) + " multi " + QString::number(int(gMultiPhase))
        << "system " + gSystemSetting << "trigger out " + QString::number(int(gTrigOutMode))
        << "version " + gScpiVersion << "relay hold-off " + QString::number(gRelayHoldoff)
        << "frequency " + QString::number(gFrequency) << "current limit " + QString::number(gCurrentLimit)
        << "protection delay " + QString::number(gCurrProtDelay)
        << "voltage limits " + QString::number(gAcVoltLimitLow) + "/" + QString::number(gAcVoltLimitHigh)
        << "maximum voltages " + QString::number(gMaxVoltages[0]) + "/" + QString::number(gMaxVoltages[1]) + "/" +
               QString::number(gMaxVoltages[2]);
    for (int p = 0; p < 3; ++p)
        out << QString("phase %1 ").arg(p) + QString::number(gPhaseSettings[size_t(p)].ACVolt) + " V " +
                   QString::number(gPhaseSettings[size_t(p)].CurrLimit) + " A " +
                   QString::number(gPhaseSettings[size_t(p)].PhaseAngle) + " deg";
}

// Phase A's readings of a test table's EUT measurement, twice.
void eutMeasurement(Bench& b, QStringList& out)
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
    for (int pass = 0; pass < 2; ++pass) {
        acq.measureScalars(0);
        const QString at = QString("measurement %1 ").arg(pass + 1);
        out << at + "frequency " + readings.data.totals[0];
        for (const QString& v : readings.data.phaseScalars[0])
            out << at + "phase A " + v;
    }
}

// The flow's query the source is slow to answer.
QString lateQuery(Flow f)
{
    switch (f) {
    case Flow::MeasurementPass: return QStringLiteral("meas:freq?");
    case Flow::Macro: return QStringLiteral("syst:err?");
    case Flow::ReadBack: return QStringLiteral("syst:conf:nout?");
    case Flow::EutMeasurement: return QStringLiteral("meas:volt:ac?");
    }
    return {};
}

Seen runFlow(Link link, Flow flow, Late late, const QString& query, Run run, QString& failure, bool& skip)
{
    Seen seen;
    Bench b;
    failure = b.connect(link, skip);
    if (!failure.isEmpty())
        return seen;
    const int times = late == Late::Twice ? 2 : 1;
    if (run == Run::Unanswered)
        b.src.overrideReply(query, QByteArray(), true, times);
    else if (run == Run::Late)
        b.src.setSlowReply(query, LateMs, times, late == Late::ThenSlow ? SlowMs : 0,
                           late == Late::ThenSlow ? 2 : 0);
    switch (flow) {
    case Flow::MeasurementPass: measurementPass(b, seen.values); break;
    case Flow::Macro: commandMacro(b, seen.values); break;
    case Flow::ReadBack: readBack(b, seen.values); break;
    case Flow::EutMeasurement: eutMeasurement(b, seen.values); break;
    }
    seen.wire = settledLog(b.src);
    for (const auto& box : b.dlg.shown)
        seen.boxes << box.text;
    seen.down = LinkIsDown();
    return seen;
}

}  // namespace

class TestLateReplies : public QObject, MainWindowFixture {
    Q_OBJECT

    // The rows waiting out real time-outs take minutes per link: the suite
    // runs one link per test program (TORVIMO_LATE_REPLY_LINK names it) so
    // the three run side by side; unset, every link runs.
    static bool runsLink(const char* name)
    {
        const QByteArray only = qgetenv("TORVIMO_LATE_REPLY_LINK");
        return only.isEmpty() || only == name;
    }

private slots:
    void initTestCase() { useDataDir(); }
    void cleanup() { tearDownMainWindow(); }

    // The program started against a source that answers one read-back late:
    // the start-up tells the operator, once, which read-back went
    // unanswered, and goes on in step with the source.
    void theStartUpTellsWhichReadBackWentUnanswered_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("query");
        for (const char* q : {"syst:conf:nout?", "*opt?", "pons:relay:hold?"}) {
            if (runsLink("LAN 127.0.0.1"))
                QTest::addRow("LAN: %s", q) << Link::Local << QString(q);
            if (runsLink("RS-232"))
                QTest::addRow("RS-232: %s", q) << Link::Serial << QString(q);
        }
    }
    void theStartUpTellsWhichReadBackWentUnanswered()
    {
        if (!QTest::currentDataTag())
            QSKIP("The start-up rows run over LAN 127.0.0.1 and RS-232.");
        QFETCH(Link, link);
        QFETCH(QString, query);
        setUpMainWindow();
        src->setThreePhase(true);
        TcpEmulator tcp(*src);
        PtyEmulator pty(*src);
        if (link == Link::Serial) {
            QVERIFY2(pty.start(), qPrintable(pty.errorString()));
            qputenv("TORVIMO_COM3", pty.slavePath().toLocal8Bit());
            store->set("Interface", "Bus", "1");
            store->set("Interface", "CommPort", "3");
            store->set("Interface", "Handshake", "0");
        } else {
            const quint16 port = tcp.start();
            QVERIFY(port != 0);
            store->set("Interface", "Bus", "3");
            store->set("Interface", "IPAdress", "127.0.0.1");
            store->set("Interface", "SocketPort", QString::number(port));
        }
        store->set("PowerSource", "Model_number", "4");
        src->setSlowReply(query, LateMs, 1, SlowMs, 2);
        {
            frmMain w;
            QVERIFY(w.FormLoad({"Torvimo"}));
            QCOMPARE(dlg->messages().filter("did not answer"), QStringList{UnansweredReadBacksText({query})});
            QVERIFY(!LinkIsDown());
            // The settings read-back after it read the phase count in step.
            QCOMPARE(gThreePhase, PhaseMode::Three);
            const QStringList log = src->log();
            QCOMPARE(log.mid(log.indexOf(query) + 1, 1), QStringList{"*idn?"});
            dlg->answers = {true};
            w.FormQueryUnload();
        }
    }

    void aLateReplyIsNeverAnotherQuerys_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<Late>("late");
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<QString>("query");
        const QList<QPair<Link, const char*>> links{
            {Link::Local, "LAN 127.0.0.1"}, {Link::OneHop, "LAN one hop"}, {Link::Serial, "RS-232"}};
        const QList<QPair<Late, const char*>> lates{
            {Late::Once, "late once"}, {Late::Twice, "late twice"}, {Late::ThenSlow, "late, then slow"}};
        const QList<QPair<Flow, const char*>> flows{{Flow::MeasurementPass, "measurement pass"},
                                                    {Flow::Macro, "macro with Error Check"},
                                                    {Flow::ReadBack, "read-back"},
                                                    {Flow::EutMeasurement, "EUT measurement"}};
        for (const auto& [link, ln] : links)
            if (runsLink(ln))
                for (const auto& [late, lt] : lates)
                for (const auto& [flow, fl] : flows) {
                    QStringList queries{lateQuery(flow)};
                    if (flow == Flow::ReadBack)
                        queries << "*opt?" << "syst:vers?" << "lim:phase?";
                    for (const QString& q : queries)
                        QTest::addRow("%s, %s, %s: %s", ln, fl, lt, qPrintable(q)) << link << late << flow << q;
                }
    }
    void aLateReplyIsNeverAnotherQuerys()
    {
        QFETCH(Link, link);
        QFETCH(Late, late);
        QFETCH(Flow, flow);
        QFETCH(QString, query);
        QString failure;
        bool skip = false;
        const Seen onTime = runFlow(link, flow, late, query, Run::OnTime, failure, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Seen unanswered = runFlow(link, flow, late, query, Run::Unanswered, failure, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Seen lateRun = runFlow(link, flow, late, query, Run::Late, failure, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QVERIFY(!onTime.down);
        QVERIFY2(onTime.boxes.isEmpty(), qPrintable(onTime.boxes.join('\n')));
        // The query the source is slow to answer shows: its values are
        // missing (or as no reply gives them) when it goes unanswered, or
        // the operator is told. An error check that finds no error reads
        // the same either way.
        QVERIFY(flow == Flow::Macro || onTime.values != unanswered.values || onTime.boxes != unanswered.boxes);
        // Late, every value is its own query's reply or missing, exactly as
        // with no reply at all; the source heard the same lines.
        QCOMPARE(lateRun.values, unanswered.values);
        QCOMPARE(lateRun.wire, unanswered.wire);
        QVERIFY(!lateRun.down);
        // The read-back tells the operator which value it could not read;
        // nothing else shows a box for a reply that did not come.
        if (flow == Flow::ReadBack)
            QVERIFY2(lateRun.boxes.contains(UnansweredReadBacksText({query})), qPrintable(lateRun.boxes.join('\n')));
        else
            QVERIFY2(lateRun.boxes.isEmpty(), qPrintable(lateRun.boxes.join('\n')));
        QCOMPARE(lateRun.boxes.filter("did not answer"), unanswered.boxes.filter("did not answer"));
    }
};

QTEST_MAIN(TestLateReplies)
#include "tst_latereplies.moc"

// The monitors (the 1 s log, the harmonic log, trace capture, the watt-hour
// meter and the IEC window's readings) over a source one network hop away:
// each keeps its schedule (a pass held up leaves a gap in the log, never a
// burst of passes to catch up), writes under a phase's header only that
// phase's readings, stops alone at its own Stop or Abort, gets its turn
// beside the others, and ends before the link changes, its file whole.
//
// The program runs against the emulated source through a relay that holds
// every packet (DelayedNetwork); the presses are a person's (clicks at the
// widget, Alt and the menu's letters) made from inside the monitors' waits.
// Checked on the source's transcript with the times its lines came, the log
// files read back and the windows' readouts.
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <core/LinkHealth.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmInter.h>
#include <mainwindow/frmMain.h>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/HarmonicPrint.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWattHour.h>
#include <support/MainWindowFixture.h>
#include <support/FileLines.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PersonPress.h>
#include <support/PressWhen.h>
#include <support/RemoteLan.h>
#include <support/SettledLog.h>
#include <support/TcpEmulator.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrnstList.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QAction>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>
#include <QThread>
#include <QTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The main window loaded against the emulated source one network hop away
// (each way held `delayEachWayMs`), a three-phase unit.
struct OneHopBench : MainWindowFixture {
    using MainWindowFixture::dlg;
    using MainWindowFixture::src;
    std::unique_ptr<TcpEmulator> tcp;
    RemoteLan lan;
    std::unique_ptr<frmMain> main;
    QTemporaryDir files;
    QString why;  // why the bench is not ready (no network namespace here)
    bool ready = false;

    explicit OneHopBench(int delayEachWayMs)
    {
        setUpMainWindow();
        src->setThreePhase(true);
        tcp = std::make_unique<TcpEmulator>(*src);
        why = lan.start(*tcp, delayEachWayMs);
        if (!why.isEmpty())
            return;
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", DelayedNetwork::sourceAddress());
        store->set("Interface", "SocketPort", QString::number(lan.port));
        store->set("PowerSource", "Model_number", "4");
        main = std::make_unique<frmMain>();
        ready = main->FormLoad({"Torvimo"});
        main->show();
        if (!ready)
            why = QStringLiteral("the main window did not load against the source one hop away");
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
    }
    ~OneHopBench()
    {
        src->setReplyDelay(0);
        if (main) {
            dlg->answers = {false};
            main->FormQueryUnload();
            main.reset();
        }
        ResetPorts();
        tcp.reset();
        lan.stop();
        tearDownMainWindow();
    }
    OneHopBench(const OneHopBench&) = delete;
    OneHopBench& operator=(const OneHopBench&) = delete;

    // The source's log once what is on its way has arrived.
    QStringList settledLog() { return SettledLog(*src, 150, 2500); }
    // When each line equal to `line` came to the source (ms), in order.
    QList<qint64> timesOf(const QString& line) const
    {
        const QStringList log = src->log();
        const QList<qint64> times = src->logTimes();
        QList<qint64> out;
        for (qsizetype i = 0; i < log.size() && i < times.size(); ++i)
            if (log.at(i) == line)
                out << times.at(i);
        return out;
    }
};

// A monitor goes on and is between two of its passes: nothing holds the
// source, no exchange waits (input made now acts at once).
bool BetweenPasses() { return MonitorInProgress() && SourceHolder().isEmpty() && !ExchangeWaiting(); }

// Where a person clicks an option button: on its circle and caption, which
// take the click (the button's box may be much wider).
QPoint ClickPlace(QRadioButton* b)
{
    QStyleOptionButton o;
    o.initFrom(b);
    o.text = b->text();
    return b->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &o, b).center();
}

// The longest time between two of `times`, and from the last to `end`.
qint64 LongestGap(const QList<qint64>& times, qint64 end)
{
    qint64 longest = 0;
    for (qsizetype i = 1; i < times.size(); ++i)
        longest = std::max(longest, times.at(i) - times.at(i - 1));
    if (!times.isEmpty())
        longest = std::max(longest, end - times.last());
    return longest;
}

QString Gaps(const QList<qint64>& times)
{
    QStringList out;
    for (qsizetype i = 1; i < times.size(); ++i)
        out << QString::number(times.at(i) - times.at(i - 1));
    return out.join(' ');
}

// The measurement window's log: `phases` of the source, voltage and current
// each, every second into a file of the bench's folder.
void SetUpTheLog(OneHopBench& b, frmMeas& w, std::array<bool, 3> phases)
{
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.Phase = phases;
    rec.Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    rec.Mode = LogFileMode::Overwrite;
    rec.Stamp = LogStamp::DateTime;
    rec.FileName = b.files.filePath("log.txt");
    w.show();
    w.Form_Activate();
    for (int p = 0; p < 3; ++p)
        w.chkPhase[size_t(p)]->setChecked(phases[size_t(p)]);
    for (int r = 0; r < 9; ++r)
        w.chkReadout[size_t(r)]->setChecked(r < 2);
    w.chkLog->setChecked(true);
    w.txtLog->setText("1");
    w.optMode[1]->setChecked(true);
}

}  // namespace

class TestMonitorSchedules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        RegisterMeasurementWindows();
        RegisterTraceWindows();
        RegisterTransientsWindows();
        RegisterIecWindows();
    }
    void cleanup() { QVERIFY(CloseWindowsTheRegistryOpened()); }

    void aHoldLeavesAGapInTheLog();
    void aPhaseNotMeasuredStaysBlank();
    void theHarmonicLogsStopStopsItAlone();
    void theTraceAbortStopsItAlone();
    void everyMonitorGetsItsTurn();
    void aLinkChangeEndsTheLogFirst_data();
    void aLinkChangeEndsTheLogFirst();
};

// The Interface dialog picked from the main window's System menu during the
// 1 s log, and its Close pressed between two passes with Simulation mode
// chosen: the log ends first, told, its file closed with the source's
// readings only (a line for each pass the source answered), and then the
// link changes. A Close that keeps the link leaves the log running.
void TestMonitorSchedules::aLinkChangeEndsTheLogFirst_data()
{
    QTest::addColumn<bool>("simulation");
    QTest::newRow("Close with Simulation mode") << true;
    QTest::newRow("Close with the link in use") << false;
}

void TestMonitorSchedules::aLinkChangeEndsTheLogFirst()
{
    QFETCH(bool, simulation);
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const QPointer<frmMeas> w = OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas"));
    QVERIFY(w && OpenedByRegistry(w));
    SetUpTheLog(b, *w, {true, false, false});
    b.settledLog();
    b.src->clearLog();
    QAction* item = b.main->menuItem(QStringLiteral("mnuSInter"));
    QVERIFY(item);
    const auto dialog = [] { return qobject_cast<frmInter*>(QApplication::activeModalWidget()); };
    const auto between = [] { return MonitorInProgress() && SourceHolder().isEmpty() && !gQueryBusy; };
    PressOnce open([&] { return b.src->log().count("meas:freq?") >= 2 && between(); },
                   [&] { QVERIFY(person::pickByMouse(b.main.get(), item)); });
    qsizetype closedAt = -1;
    PressOnce close([&] { return open.done() && dialog() && b.src->log().count("meas:freq?") >= 3 && between(); },
                    [&] {
                        frmInter* d = dialog();
                        if (simulation)
                            QVERIFY(person::click(d->optType(0), ClickPlace(d->optType(0))));
                        else
                            QVERIFY(person::click(d->cmdVerify()));  // Close comes with a verified link
                        QVERIFY(d->cmdOk()->isEnabled());
                        closedAt = b.src->log().size();
                        QVERIFY(person::click(d->cmdOk()));
                    });
    // Then the log is stopped, if it still runs, once it has gone on a while.
    PressOnce stop([&] { return closedAt >= 0 && b.src->log().count("meas:freq?") >= 6 && between(); },
                   [&] { person::click(w->cmdStop); });
    const qint64 started = b.src->elapsedMs();
    PressOnce late([&] { return w->cmdStop->isEnabled() && b.src->elapsedMs() - started > 30000; },
                   [&] {
                       if (QWidget* m = QApplication::activeModalWidget())
                           m->close();
                       w->cmdStop_Click();
                   });
    QVERIFY(person::click(w->cmdMeas));
    QVERIFY(closedAt >= 0);
    // The Close goes on once the log has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!gConfigBusy && !dialog(), 15000);
    QCOMPARE(gInterfaceType, simulation ? LinkKind::None : LinkKind::Lan);
    const QStringList log = b.settledLog();
    const QStringList lines = FileLines(gLogSettings[0].FileName).mid(2);
    // A line for each pass the source answered, nothing of the simulation.
    QCOMPARE(lines.size(), qsizetype(log.count("meas:freq?")));
    QStringList told;
    for (const auto& shown : b.dlg->shown)
        told << shown.text;
    const QString stopped = QStringLiteral("The measurement cycle was stopped before the link to the AC source changed.");
    if (simulation) {
        QVERIFY2(!late.done(), "the log went on after the link changed");
        QVERIFY(!stop.done());
        QCOMPARE(log.mid(closedAt).count("meas:freq?"), 0);
        QVERIFY2(told.join(" | ").contains(stopped), qPrintable(told.join(" | ")));
    } else {
        QVERIFY(stop.done() && !late.done());
        QVERIFY(log.mid(closedAt).count("meas:freq?") >= 2);
        QVERIFY2(!told.join(" | ").contains(stopped), qPrintable(told.join(" | ")));
    }
}

// The 1 s log held 4 s between two passes (the harmonic window's Print,
// picked with Alt and its letters, the printer taking 4 s to set up): the
// next pass starts at once, then one a second from there. The seconds the
// hold covered have no line: no passes run one after the other to catch up.
void TestMonitorSchedules::aHoldLeavesAGapInTheLog()
{
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOutputMode = OutputMode::Ac;
    const QPointer<frmHMeas> harm = OpenAsTheMenuDoes<frmHMeas>(QStringLiteral("frmHMeas"));
    QVERIFY(harm && OpenedByRegistry(harm));
    const QPointer<frmMeas> w = OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas"));
    QVERIFY(w && OpenedByRegistry(w));
    SetUpTheLog(b, *w, {true, false, false});
    const QString pdf = b.files.filePath("harmonics.pdf");
    bool printed = false;
    meas::setPrinterChooser([&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        QThread::msleep(4000);
        printed = true;
        return true;
    });
    b.settledLog();
    b.src->clearLog();
    // Between the second pass and the third.
    PressOnce print([&] { return b.src->log().count("meas:freq?") >= 2 && BetweenPasses(); },
                    [&] { QVERIFY(person::pickByKeys(harm, harm->mnuFPrint)); });
    PressOnce stop([&] { return b.src->log().count("meas:freq?") >= 9 && BetweenPasses(); },
                   [&] { person::click(w->cmdStop); });
    QVERIFY(person::click(w->cmdMeas));
    meas::setPrinterChooser({});
    QVERIFY(printed && QFileInfo(pdf).size() > 0);
    b.settledLog();
    const QList<qint64> starts = b.timesOf("meas:freq?");
    QVERIFY2(starts.size() >= 9, qPrintable(Gaps(starts)));
    // A second apart but once, where the hold was: never a pass right
    // after another one.
    int holds = 0;
    for (qsizetype i = 1; i < starts.size(); ++i) {
        const qint64 gap = starts.at(i) - starts.at(i - 1);
        QVERIFY2(gap >= 800, qPrintable("passes started " + Gaps(starts) + " ms apart"));
        holds += gap >= 3800 ? 1 : 0;
    }
    QVERIFY2(holds == 1, qPrintable("passes started " + Gaps(starts) + " ms apart"));
    // A line for each pass; the stamps leave the seconds of the hold out.
    const QStringList lines = FileLines(gLogSettings[0].FileName).mid(2);
    QCOMPARE(lines.size(), starts.size());
    int longest = 0;
    QTime before;
    for (const QString& line : lines) {
        const QTime t = QTime::fromString(line.section('\t', 1, 1), QStringLiteral("hh:mm:ss"));
        QVERIFY2(t.isValid(), qPrintable(line));
        if (before.isValid()) {
            QVERIFY2(before.secsTo(t) >= 0, qPrintable(lines.join('\n')));
            longest = std::max(longest, before.secsTo(t));
        }
        before = t;
    }
    QVERIFY2(longest >= 3, qPrintable(lines.join('\n')));
}

// The 1 s log of phases A, B and C on a three-phase source, switched to
// one phase in the main window ("1 Phs", a click) between two passes: the
// log keeps its columns, and from then on the fields of phases B and C and
// the line-to-line voltages made from them are blank; never phase A's
// readings under their headers. Each pass then reads phase A alone.
void TestMonitorSchedules::aPhaseNotMeasuredStaysBlank()
{
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOptions[Option::PhaseMode] = true;
    gOutputOn = RelayState::Closed;
    b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    b.main->InitControls();
    QVERIFY(b.main->optPhase[1]->isChecked());
    const QPointer<frmMeas> w = OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas"));
    QVERIFY(w && OpenedByRegistry(w));
    SetUpTheLog(b, *w, {true, true, true});
    w->chkLLMeas->setChecked(true);
    QVERIFY(gShowLineVoltage);
    b.settledLog();
    b.src->clearLog();
    qsizetype switchedAt = -1;
    PressOnce single([&] { return b.src->log().count("meas:freq?") >= 2 && BetweenPasses(); },
                     [&] {
                         switchedAt = b.src->log().size();
                         QVERIFY(person::click(b.main->optPhase[0], ClickPlace(b.main->optPhase[0])));
                     });
    PressOnce stop([&] { return b.src->log().count("meas:freq?") >= 5 && BetweenPasses(); },
                   [&] { person::click(w->cmdStop); });
    QVERIFY(person::click(w->cmdMeas));
    QCOMPARE(gThreePhase, PhaseMode::Single);
    const QStringList log = b.settledLog();
    QVERIFY(switchedAt > 0);
    const QStringList file = FileLines(gLogSettings[0].FileName);
    QVERIFY(file.size() >= 2 + 5);
    const QStringList header = file.at(1).split('\t');
    const auto column = [&](const QString& name) { return header.indexOf('"' + name + '"'); };
    const QStringList phaseB{"Vrms (V) [PhsB]", "Irms (A) [PhsB]", "Vrms (V) [PhsC]", "Irms (A) [PhsC]",
                             "Vab (V)", "Vbc (V)", "Vac (V)"};
    for (const QString& name : phaseB + QStringList{"Vrms (V) [PhsA]", "Irms (A) [PhsA]"})
        QVERIFY2(column(name) >= 0, qPrintable(name + " not in " + file.at(1)));
    const int passesBefore = int(log.mid(0, switchedAt).count("meas:freq?"));
    const QStringList lines = file.mid(2);
    QCOMPARE(lines.size(), qsizetype(log.count("meas:freq?")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split('\t');
        QCOMPARE(f.size(), header.size());
        QVERIFY2(!f.at(column("Vrms (V) [PhsA]")).isEmpty(), qPrintable(lines.at(i)));
        for (const QString& name : phaseB) {
            const QString field = f.at(column(name));
            if (i < passesBefore)
                QVERIFY2(!field.isEmpty(), qPrintable(name + ": " + lines.at(i)));
            else
                QVERIFY2(field.isEmpty(), qPrintable(name + " holds " + field + " after the switch: " + lines.at(i)));
        }
    }
    // After the switch each pass reads phase A alone, selecting no phase.
    const QStringList after = log.mid(log.indexOf("meas:freq?", switchedAt));
    QCOMPARE(after.count("fetc:volt:ac?"), after.count("meas:freq?"));
    QVERIFY2(after.filter(QRegularExpression("^inst:nsel [23]$")).isEmpty(), qPrintable(after.join('\n')));
}

// Meas. in the harmonic window during its own harmonic log's wait, and the
// log's Stop (Measurements > St&op, the menu opened by the mouse: Alt+M is
// the window's Meas.) while Meas. waits for a reply: the log stops, its file whole; Meas. reads its spectrum and both
// THD values to the end and shows them.
void TestMonitorSchedules::theHarmonicLogsStopStopsItAlone()
{
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gSenseCoupDC = SenseCoupling::Ac;
    LogSettingRec& rec = gLogSettings[1];
    rec = LogSettingRec();
    rec.FileName = b.files.filePath("harm.txt");
    rec.Mode = LogFileMode::Overwrite;
    rec.Interval = 4;
    rec.Phase = {true, false, false};
    const QPointer<frmHMeas> w = OpenAsTheMenuDoes<frmHMeas>(QStringLiteral("frmHMeas"));
    QVERIFY(w && OpenedByRegistry(w));
    w->lblVthd->clear();
    w->lblCthd->clear();
    b.settledLog();
    b.src->clearLog();
    const QString spectrum = QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?");
    qsizetype measAt = -1;
    PressOnce measure(
        [&] {
            return b.src->log().count(spectrum) >= 1 && !gQueryBusy &&
                   w->StatusBar1->currentMessage() == QLatin1String("Counting down Acquisition Interval...");
        },
        [&] {
            measAt = b.src->log().size();
            QVERIFY(person::click(w->cmdMeas));
        });
    bool stopPressed = false;
    PressOnce stop([&] { return measAt >= 0 && b.src->log().size() > measAt && gQueryBusy; },
                   [&] {
                       stopPressed = true;
                       QCOMPARE(w->mnuMLog->text(), QStringLiteral("St&op"));
                       QVERIFY(person::pickByMouse(w, w->mnuMLog));
                   });
    QVERIFY(person::pickByMouse(w, w->mnuMLog));
    QVERIFY(stopPressed);
    QVERIFY(!w->isLogging());
    QCOMPARE(w->mnuMLog->text(), QStringLiteral("Data &Log Files..."));
    const QStringList log = b.settledLog();
    const QStringList meas = log.mid(measAt);
    QVERIFY2(meas.count(spectrum) == 1 && meas.contains("meas:curr:harm:thd?") &&
                 !meas.filter(QRegularExpression(";:meas:volt:harm:thd\\?$")).isEmpty(),
             qPrintable(meas.join('\n')));
    QVERIFY2(!w->lblVthd->text().isEmpty() && !w->lblCthd->text().isEmpty(),
             qPrintable(w->lblVthd->text() + " / " + w->lblCthd->text()));
    // The log's one spectrum, its line whole; none after the stop.
    const QStringList lines = FileLines(rec.FileName);
    QCOMPARE(lines.size(), qsizetype(2 + 1));
    QCOMPARE(lines.at(2).split('\t').size(), lines.at(1).split('\t').size());
    QCOMPARE(log.count(spectrum), 2);
    rec = LogSettingRec();
}

// Transient > Read of the transient list window picked during continuous
// trace capture, and the trace window's Abort clicked while the read waits
// for the source's first list: the capture stops; the read asks for every
// list and the count, and tells of no list the source did not give.
void TestMonitorSchedules::theTraceAbortStopsItAlone()
{
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gThreePhase = PhaseMode::Single;
    gWaveSettings.BufferSize = 1;
    b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const QPointer<frmTrnstList> list = OpenAsTheMenuDoes<frmTrnstList>(QStringLiteral("frmTrnstList"));
    QVERIFY(list && OpenedByRegistry(list));
    const QPointer<frmTMeas> trace = OpenAsTheMenuDoes<frmTMeas>(QStringLiteral("frmTMeas"));
    QVERIFY(trace && OpenedByRegistry(trace));
    QVERIFY(person::pickByKeys(trace, trace->mnuAMode));
    QVERIFY(trace->mnuAMode->isChecked());
    b.settledLog();
    b.src->clearLog();
    const QRegularExpression dwell(QStringLiteral("^list:dwell"));
    // Between two traces (nothing holds the source then).
    qsizetype readAt = -1;
    PressOnce read(
        [&] { return BetweenPasses() && b.src->log().size() > 8; },
        [&] {
            readAt = b.src->log().size();
            QVERIFY(person::pickByKeys(list, list->mnuTRead));
        });
    bool aborted = false;
    PressOnce abort([&] { return readAt >= 0 && gQueryBusy && b.src->log().mid(readAt).filter(dwell).size() > 0; },
                    [&] {
                        aborted = true;
                        QVERIFY(person::click(person::toolButtonOf(trace, trace->buttons.value("tb-abort"))));
                    });
    QVERIFY(person::click(person::toolButtonOf(trace, trace->buttons.value("tb-wavemeas"))));
    QVERIFY(aborted);
    const QStringList log = b.settledLog();
    const QStringList fromRead = log.mid(readAt);
    QVERIFY2(fromRead.lastIndexOf("list:coun?") > fromRead.indexOf("list:ttlt:points?"), qPrintable(fromRead.join('\n')));
    QVERIFY2(fromRead.contains("list:freq:points?") && fromRead.contains("list:ttlt:points?"),
             qPrintable(fromRead.join('\n')));
    for (const auto& shown : b.dlg->shown)
        QVERIFY2(!shown.text.contains("did not answer"), qPrintable(shown.text));
    QVERIFY(trace->buttons.value("tb-wavemeas")->isEnabled());
}

// The IEC window's one-second readings beside the 1 s log and the watt-hour
// meter, every reply 300 ms late: each of the three reads in turn, late but
// never starved, none waiting much longer than the others' turns take.
void TestMonitorSchedules::everyMonitorGetsItsTurn()
{
    OneHopBench b(20);
    if (!b.ready)
        QSKIP(qPrintable(b.why));
    gOptions[Option::WattHour] = true;
    gOutputOn = RelayState::Closed;
    b.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = false;
    });
    b.main->InitControls();
    const QPointer<frmMeas> w = OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas"));
    QVERIFY(w && OpenedByRegistry(w));
    SetUpTheLog(b, *w, {true, false, false});
    b.settledLog();
    b.src->clearLog();
    b.src->setReplyDelay(300);
    QPointer<frmWattHour> meter;
    QPointer<frmIEC411Test> iec;
    // Once the log has read twice: the meter opened and started, then the
    // IEC window opened, both from between two of the log's passes.
    PressOnce startMeter([&] { return b.src->log().count("meas:freq?") >= 2 && !gQueryBusy; },
                         [&] {
                             meter = OpenAsTheMenuDoes<frmWattHour>(QStringLiteral("frmWattHour"));
                             if (meter)
                                 person::click(meter->cmdStart);
                         });
    PressOnce openIec([&] { return startMeter.done() && b.src->log().count("whm:who?") >= 1 && !gQueryBusy; },
                      [&] { iec = OpenAsTheMenuDoes<frmIEC411Test>(QStringLiteral("frmIEC411Test")); });
    qint64 watchFrom = -1;
    PressOnce watching([&] { return openIec.done() && b.src->log().count("meas:volt:ac?") >= 1; },
                      [&] { watchFrom = b.src->elapsedMs(); });
    constexpr qint64 WatchMs = 30000;
    // Then the IEC window closed by its close box (it is modal: the log's
    // Stop cannot be reached behind it), and the log stopped.
    PressOnce closeIec([&] { return watchFrom >= 0 && b.src->elapsedMs() - watchFrom >= WatchMs && !gQueryBusy; },
                       [&] { iec->close(); });
    PressOnce stop([&] { return closeIec.done() && !(iec && iec->isVisible()) && !gQueryBusy; },
                   [&] { person::click(w->cmdStop); });
    // A log that never got there is stopped, and fails the test.
    const qint64 started = b.src->elapsedMs();
    PressOnce late([&] { return b.src->elapsedMs() - started > 90000; },
                   [&] {
                       if (iec)
                           iec->close();
                       w->cmdStop_Click();
                   });
    QVERIFY(person::click(w->cmdMeas));
    QVERIFY2(!late.done(), "the log had to be stopped for the test");
    QVERIFY2(meter && watchFrom >= 0, "the meter and the IEC window did not open beside the log");
    const qint64 end = watchFrom + WatchMs;
    const auto inWatch = [&](const QList<qint64>& all) {
        QList<qint64> out;
        for (qint64 t : all)
            if (t >= watchFrom && t <= end)
                out << t;
        return out;
    };
    const QList<qint64> iecReads = inWatch(b.timesOf("meas:volt:ac?"));
    const QList<qint64> logReads = inWatch(b.timesOf("meas:freq?"));
    const QList<qint64> meterReads = inWatch(b.timesOf("whm:who?"));
    const QString seen = QString("IEC %1 (%2) | log %3 (%4) | meter %5 (%6)")
                             .arg(iecReads.size()).arg(Gaps(iecReads))
                             .arg(logReads.size()).arg(Gaps(logReads))
                             .arg(meterReads.size()).arg(Gaps(meterReads));
    // Each waits about 4 s for the others' turns here alone, and up to 6 s
    // on a machine loaded by some thirty tests side by side; a starved
    // monitor waited 14 to 22 s.
    constexpr qint64 TurnsMs = 8000;
    QVERIFY2(LongestGap(iecReads, end) < TurnsMs, qPrintable(seen));
    QVERIFY2(LongestGap(logReads, end) < TurnsMs, qPrintable(seen));
    QVERIFY2(LongestGap(meterReads, end) < TurnsMs, qPrintable(seen));
}

QTEST_MAIN(TestMonitorSchedules)
#include "tst_monitorschedules.moc"

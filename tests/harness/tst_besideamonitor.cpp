// Beside a monitor (the 1 s measurement log, the harmonic log) the program
// keeps working: what the operator does in any window during a pass waits
// for the pass's end and goes out between two passes, as an action of an
// idle program does; a pass never has another window's line inside it, the
// main window's output frames are disabled during each pass only, and the
// log has a line for every pass, the line after an action reading what the
// action set.
//
// Over the emulated source on LAN, its replies late; the presses are real
// input (clicks, keys) made from inside a pass's wait for a reply. Checked
// on the source's whole transcript and the log file read back.
#include "BesideARun.h"
#include <core/SourceOwner.h>
#include <mainwindow/AllWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmLogger.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PressWhen.h>
#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>

using namespace morerunson;
using meas::Readout;
using meas::indexOf;

namespace {

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The lines of one pass of the monitor: from the first `first` of its
// transcript up to the next.
QStringList OnePass(const QStringList& log, const QString& first)
{
    const qsizetype a = log.indexOf(first);
    const qsizetype b = log.indexOf(first, a + 1);
    return a < 0 || b < 0 ? QStringList() : log.mid(a, b - a);
}

// The field of a log line that holds the reading of `query`: the line
// ends with one field a reading of the pass (its first line, the frequency,
// comes before them in the line, after the stamp).
QString FieldOf(const QString& line, const QStringList& pass, const QString& query)
{
    const QStringList fields = line.split('\t');
    const qsizetype at = fields.size() - pass.size() + pass.indexOf(query);
    return pass.indexOf(query) < 0 || at < 0 ? QString() : fields.at(at);
}

// The data lines of a log file (past its creation line and column header).
QStringList DataLines(const QString& path)
{
    return FileLines(path).mid(2);
}

// The frames of the main window a pass disables while it reads.
QList<QWidget*> OutputFrames(frmMain& m)
{
    QList<QWidget*> out;
    for (QWidget* f : {static_cast<QWidget*>(m.fraOutput), static_cast<QWidget*>(m.fraFreq),
                       static_cast<QWidget*>(m.fraWave), static_cast<QWidget*>(m.fraRelay),
                       static_cast<QWidget*>(m.fraRange), static_cast<QWidget*>(m.fraPhase)})
        if (f)
            out << f;
    return out;
}

// Looks at the frames from the event loop: each moment a pass waits for a
// reply they must be disabled, each moment between two passes enabled.
class FrameWatch {
public:
    explicit FrameWatch(frmMain& m) : m_frames(OutputFrames(m))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!MonitorInProgress())
                return;
            bool anyOn = false, anyOff = false;
            for (QWidget* f : m_frames)
                (f->isEnabled() ? anyOn : anyOff) = true;
            if (gMeasBusy && gQueryBusy) {
                ++inPass;
                if (anyOn)
                    faults << "a frame enabled during a pass";
            } else if (!gMeasBusy && !gQueryBusy && !SourceRefusesHere()) {
                ++between;
                if (anyOff)
                    faults << "a frame disabled between two passes";
            }
        });
        m_timer.start(1);
    }
    int inPass = 0;
    int between = 0;
    QStringList faults;
    int frames() const { return int(m_frames.size()); }

private:
    QList<QWidget*> m_frames;
    QTimer m_timer;
};

}  // namespace

class TestBesideAMonitor : public QObject {
    Q_OBJECT

    // Runs the 1 s log of the measurement window on the bench until its
    // `passes`th pass has begun, `press` called once from inside the wait
    // for a reply of the pass `atPass` (counted from 1). The log's
    // transcript and the file's data lines.
    struct LogSeen {
        QStringList during;
        QStringList lines;
        QStringList pass;  // one pass alone, as the log sends it
        bool pressed = false;
    };
    // With `between`, the press comes once that pass is over, before the
    // next (typing into a box: the box's frame is disabled during a pass).
    LogSeen oneSecondLog(Bench& b, frmMeas& w, int passes, int atPass, const std::function<void()>& press,
                         bool between = false)
    {
        LogSeen seen;
        QCoreApplication::processEvents();
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(60);
        PressOnce inPass(
            [&] {
                if (!press || b.src->log().count("meas:freq?") < atPass)
                    return false;
                if (between)
                    return MonitorInProgress() && !gMeasBusy && !gQueryBusy;
                return gMeasBusy && gQueryBusy && b.src->log().last() != "meas:freq?";
            },
            [&] {
                seen.pressed = true;
                press();
            });
        StopAtPoll stop(b, 0, QStringLiteral("meas:freq?"), passes, [&] { w.cmdStop_Click(); });
        w.cmdMeas_Click();
        b.src->setReplyDelay(0);
        seen.during = b.settledLog();
        seen.lines = DataLines(gLogSettings[0].FileName);
        seen.pass = OnePass(seen.during, "meas:freq?");
        return seen;
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // The front panel during the 1 s log: each setting goes out between
    // two passes, the six output frames are disabled during each pass and
    // enabled between them, and the log line after the setting reads it.
    void frontPanelDuringTheLog_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("line");   // what reaches the source (its start)
        QTest::addColumn<QString>("query");  // the reading of the log line after it (empty: none)
        QTest::addColumn<QString>("value");  // what that reading is then
        QTest::newRow("117 Return") << "voltage" << "volt:ac 117" << "fetc:volt:ac?" << "117.00";
        QTest::newRow("relay Open") << "relay" << "outp 0" << "fetc:volt:ac?" << "0.00";
        QTest::newRow("current slider") << "slider" << "curr " << "" << "";
        QTest::newRow("lock box") << "lock" << "syst:" << "" << "";
        QTest::newRow("ALC") << "alc" << "volt:alc " << "" << "";
    }
    void frontPanelDuringTheLog()
    {
        QFETCH(QString, press);
        QFETCH(QString, line);
        QFETCH(QString, query);
        QFETCH(QString, value);
        Bench b;
        QVERIFY(b.ready);
        b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        gOutputOn = RelayState::Closed;
        b.main->InitControls();
        const std::unique_ptr<frmMeas> w(OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas")));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        SetUpOneSecondLog(b, *w);
        frmMain& m = *b.main;
        FrameWatch frames(m);
        QCOMPARE(frames.frames(), 6);
        const qsizetype before = b.settledLog().size();
        const LogSeen seen = oneSecondLog(b, *w, 5, 2, [&] {
            QApplication::setActiveWindow(&m);
            if (press == "voltage")
                typeInto(m.txtAmpc, "117");
            else if (press == "relay")
                QTest::mouseClick(m.optRelay[0], Qt::LeftButton);
            else if (press == "slider") {
                m.hscCur->setFocus();
                QTest::keyClick(m.hscCur, Qt::Key_PageDown);
            } else if (press == "lock") {
                m.frontLockBox()->setFocus();
                QTest::keyClick(m.frontLockBox(), Qt::Key_Space);
            }
            else
                QTest::mouseClick(m.chkALC, Qt::LeftButton);
        }, press == "voltage");
        Q_UNUSED(before);
        QVERIFY2(seen.pressed, "no press inside a pass");
        QVERIFY2(seen.pass.size() >= 4, qPrintable(seen.during.join('\n')));
        // The setting reached the source, between two passes.
        const QStringList sent = seen.during.filter(QRegularExpression("^" + QRegularExpression::escape(line)));
        QVERIFY2(!sent.isEmpty(), qPrintable("not sent:\n" + seen.during.join('\n')));
        const QString broken = PassWithForeignLine(seen.during, seen.pass);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        // A line for every pass.
        QCOMPARE(seen.lines.size(), qsizetype(seen.during.count("meas:freq?")));
        // The line after the setting reads what it set.
        if (!query.isEmpty()) {
            const qsizetype at = seen.during.indexOf(sent.first());
            const int passesBefore = int(seen.during.mid(0, at).count("meas:freq?"));
            QVERIFY(passesBefore >= 2 && passesBefore < seen.lines.size());
            QCOMPARE(FieldOf(seen.lines.at(passesBefore), seen.pass, query), value);
            QVERIFY(FieldOf(seen.lines.at(passesBefore - 1), seen.pass, query) != value);
        }
        // The frames: off in each pass, on between passes.
        QVERIFY2(frames.inPass > 0 && frames.between > 0,
                 qPrintable(QString("%1 %2").arg(frames.inPass).arg(frames.between)));
        QVERIFY2(frames.faults.isEmpty(), qPrintable(frames.faults.join(" | ").left(300)));
        for (QWidget* f : OutputFrames(m))
            QVERIFY(f->isEnabled());
        QVERIFY(m.centralWidget()->isEnabled());
    }

    // The measurement window's peak reset ("clr") during its own log goes
    // out between two passes, and the next line's peak is the reset hold.
    void peakResetDuringItsOwnLog()
    {
        Bench b;
        QVERIFY(b.ready);
        b.src->withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.meas.peakHold = {99.0, 99.0, 99.0};
        });
        gOutputOn = RelayState::Closed;
        const std::unique_ptr<frmMeas> w(OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas")));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        SetUpOneSecondLog(b, *w);
        // The peak current too: the last field of each line.
        w->chkReadout[size_t(indexOf(Readout::PeakCurrent))]->setChecked(true);
        QVERIFY(w->cmdPeakzero->isEnabled());
        const LogSeen seen =
            oneSecondLog(b, *w, 5, 2, [&] { QTest::mouseClick(w->cmdPeakzero, Qt::LeftButton); });
        QVERIFY2(seen.pressed, "no press inside a pass");
        const QString reset = QStringLiteral("inst:coup none;:inst:nsel 1;:meas:curr:ampl:res");
        QVERIFY2(seen.during.contains(reset), qPrintable(seen.during.join('\n')));
        const QString broken = PassWithForeignLine(seen.during, seen.pass);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(seen.lines.size(), qsizetype(seen.during.count("meas:freq?")));
        const qsizetype at = seen.during.indexOf(reset);
        const int passesBefore = int(seen.during.mid(0, at).count("meas:freq?"));
        QVERIFY(passesBefore >= 2 && passesBefore < seen.lines.size());
        // Before the reset the source's hold of 99 A; after it the hold the
        // source keeps from then on, as it answers now.
        const QString peak = QStringLiteral("meas:curr:ampl:max?");
        QCOMPARE(FieldOf(seen.lines.at(passesBefore - 1), seen.pass, peak), QStringLiteral("99.000"));
        double held = 0;
        b.src->withState([&](EmulatedSource::State& s) { held = s.meas.peakHold[0]; });
        const QString after = FieldOf(seen.lines.at(passesBefore), seen.pass, peak);
        QVERIFY2(!after.isEmpty() && after.toDouble() < 99.0, qPrintable(after + " / " + QString::number(held)));
    }

    // Meas. in the harmonic window during its own harmonic log: the
    // measurement runs, its lines between two of the log's spectra, and
    // the log writes a line for each of its own spectra.
    void harmonicMeasureDuringItsOwnLog()
    {
        Bench b;
        QVERIFY(b.ready);
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gSenseCoupDC = SenseCoupling::Ac;
        gOutputOn = RelayState::Closed;
        b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        LogSettingRec& rec = HarmonicLogOfPhaseA(b.files.filePath("harm.txt"));
        const std::unique_ptr<frmHMeas> w(OpenAsTheMenuDoes<frmHMeas>(QStringLiteral("frmHMeas")));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        w->acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
        QCoreApplication::processEvents();
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(60);
        const QString spectrum = QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?");
        bool pressed = false;
        PressOnce measure([&] { return gQueryBusy && b.src->log().count(spectrum) >= 2; },
                          [&] {
                              pressed = true;
                              QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
                          });
        StopAtPoll stop(b, 0, spectrum, 5, [&] { w->mnuMLog_Click(); });
        w->mnuMLog_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLogging(), 30000);
        b.src->setReplyDelay(0);
        const QStringList during = b.settledLog();
        QVERIFY(pressed);
        QVERIFY2(!w->StatusBar1->currentMessage().startsWith("Not started"),
                 qPrintable(w->StatusBar1->currentMessage()));
        // Every spectrum whole, the log's and the measurement's alike: from
        // the coupling to DC to the coupling back.
        const QStringList one = OnePass(during, "sens:coup dc");
        QVERIFY2(one.size() >= 4 && one.contains("sens:coup ac"),
                 qPrintable(during.join('\n')));
        const QStringList spectrumLines = one.mid(0, one.indexOf("sens:coup ac") + 1);
        // The stop came in the last spectrum, which is cut short.
        const QString broken = PassWithForeignLine(during.mid(0, during.lastIndexOf("sens:coup dc")), spectrumLines);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        // The log's spectra and one more, the measurement's, which is no
        // line of the log; the stop came in the fifth, which writes none.
        const int spectra = int(during.count(spectrum));
        const QStringList lines = DataLines(rec.FileName);
        QVERIFY2(spectra >= 5, qPrintable(during.join('\n')));
        QCOMPARE(lines.size(), qsizetype(spectra - 2));
        rec = LogSettingRec();
    }

    // A test-table window picked from the menu during the 1 s log (between
    // two passes, where a pick made during a pass is handed on) opens at
    // once, its opening lines before the next pass; the log goes on with a
    // line for each pass.
    void aTableWindowOpensDuringTheLog()
    {
        Bench b;
        QVERIFY(b.ready);
        gOutputMode = OutputMode::Ac;
        gFrequency = 400;
        const std::unique_ptr<frmMeas> w(OpenAsTheMenuDoes<frmMeas>(QStringLiteral("frmMeas")));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        SetUpOneSecondLog(b, *w);
        RunWindows() = {w.get()};
        WindowCloser closer(b.main.get());
        const QString item = QStringLiteral("mnuAMS704Tables");
        QAction* action = b.main->menuItem(item);
        QVERIFY(action);
        bool waited = true;
        const LogSeen seen = oneSecondLog(b, *w, 6, 2, [&] {
            QApplication::setActiveWindow(b.main.get());
            action->trigger();
            waited = b.main->waitingMenuItems().contains(item);
        }, true);
        QVERIFY(seen.pressed);
        QVERIFY2(!waited, "the window waited for the log's end");
        QVERIFY2(closer.opened.contains("frmMS704_Tables"), qPrintable(closer.opened.join(", ")));
        QVERIFY2(seen.during.filter(QRegularExpression("^trac:def ")).size() > 0,
                 qPrintable(seen.during.join('\n')));
        const QString broken = PassWithForeignLine(seen.during, seen.pass);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(seen.lines.size(), qsizetype(seen.during.count("meas:freq?")));
        RunWindows().clear();
    }

    // The watt-hour meter's reading is a monitor one tick long (it takes
    // turns with the measurement cycle, so it claims nothing between its
    // ticks): a setting made in the main window while a tick waits for a
    // reply goes out once the tick is over, never inside it; one made
    // between two ticks goes out at once. A run started while the meter
    // reads goes on alone: its transcript and record are those of the run
    // alone, the meter's ticks wait for its end, saying so, and read the
    // source's count again after it.
    void besideTheWattHourMeter()
    {
        const RunSeen alone = Alone(Run::Sequencer);
        QVERIFY2(!alone.during.isEmpty(), "the run alone sent nothing");
        Bench b;
        QVERIFY(b.ready);
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gOutputOn = RelayState::Closed;
        b.src->withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.meas.whmRunning = false;
        });
        b.main->InitControls();
        frmMain& m = *b.main;
        auto* w = OpenAsTheMenuDoes<frmWattHour>(QStringLiteral("frmWattHour"));
        QVERIFY(w);
        QCoreApplication::processEvents();
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(60);
        const QString elapsed = QStringLiteral("whm:etim?");
        const QStringList tick{elapsed, "inst:coup none", "inst:nsel 1", "whm:who?"};
        QTest::mouseClick(w->cmdStart, Qt::LeftButton);
        QVERIFY(w->tmrUpdate->isActive());

        // In the second tick's wait for a reply: 117 + Return in the panel.
        PressOnce inTick([&] { return w->meter().inTick() && gQueryBusy && b.src->log().count(elapsed) >= 2; },
                         [&] {
                             QApplication::setActiveWindow(&m);
                             typeInto(m.txtAmpc, "117");
                         });
        QTRY_VERIFY_WITH_TIMEOUT(inTick.done(), 15000);
        const auto sentAt = [&](const QString& start) {
            const QStringList l = b.src->log();
            for (qsizetype i = 0; i < l.size(); ++i)
                if (l.at(i).startsWith(start))
                    return i;
            return qsizetype(-1);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(sentAt("volt:ac 117") >= 0, qPrintable(b.src->log().join(" | ")), 15000);
        // Between two ticks: the relay's Open, out before the next tick.
        qsizetype ticksAtOpen = -1;
        PressOnce between(
            [&] {
                const QStringList log = b.src->log();
                return !w->meter().inTick() && !gQueryBusy && log.count(elapsed) >= 3 && log.last() == "whm:who?";
            },
            [&] {
                ticksAtOpen = b.src->log().count(elapsed);
                QApplication::setActiveWindow(&m);
                QTest::mouseClick(m.optRelay[0], Qt::LeftButton);
            });
        QTRY_VERIFY_WITH_TIMEOUT(between.done(), 15000);
        QTRY_VERIFY2_WITH_TIMEOUT(sentAt("outp 0") >= 0, qPrintable(b.src->log().join(" | ")), 15000);
        QStringList log = b.src->log();
        QCOMPARE(log.mid(0, sentAt("outp 0")).count(elapsed), ticksAtOpen);
        const QString broken = PassWithForeignLine(log, tick);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QVERIFY2(!w->windowTitle().startsWith("Not"), qPrintable(w->windowTitle()));

        // A run started while the meter reads: nothing of the meter in it.
        bool toldWaiting = false;
        OnceWhen waits([&] { return AnyRunInProgress() && w->windowTitle() == meas::WattHourMeter::HeldForRunText; },
                       [&] { toldWaiting = true; });
        RunSeen seen;
        RunOn(b, Run::Sequencer, 60, {}, seen);
        QVERIFY(w->tmrUpdate->isActive());
        QVERIFY2(toldWaiting, qPrintable(w->windowTitle()));
        QCOMPARE(Shape(seen.during).join('\n'), Shape(alone.during).join('\n'));
        QCOMPARE(seen.record, alone.record);
        // After it the meter reads again, its ticks whole.
        const qsizetype after = b.src->log().size();
        QTRY_VERIFY_WITH_TIMEOUT(b.src->log().mid(after).count("whm:who?") >= 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(w->windowTitle(), QStringLiteral("Watt Hour Measurement"), 5000);
        QTest::mouseClick(w->cmdStop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(b.src->log().contains("whm:stat 0"), 15000);
        b.src->setReplyDelay(0);
        log = b.settledLog();
        const QString brokenAfter = PassWithForeignLine(log, tick);
        QVERIFY2(brokenAfter.isEmpty(), qPrintable(brokenAfter));
        QVERIFY(CloseWindowsTheRegistryOpened());
    }

    // The data-log settings changed and closed during the harmonic log,
    // between two spectra (a new file, phase angles, a serial-number stamp,
    // phase B too): the running log keeps the form and the file it began
    // with, a line for each of its spectra; the new settings are stored for
    // the next log, whose file nothing has written yet.
    void settingsChangedDuringTheHarmonicLog()
    {
        Bench b;
        QVERIFY(b.ready);
        gOptions[Option::Advanced] = true;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gSenseCoupDC = SenseCoupling::Ac;
        gOutputOn = RelayState::Closed;
        b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        const QString first = b.files.filePath("harm.txt");
        const QString next = b.files.filePath("next.txt");
        LogSettingRec& rec = HarmonicLogOfPhaseA(first);
        rec.Stamp = LogStamp::DateTime;
        rec.Enabled = false;
        const OpenedAsTheMenuDoes<frmHMeas> w(QStringLiteral("frmHMeas"));
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        w->acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
        QCoreApplication::processEvents();
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(60);
        const QString spectrum = QStringLiteral("inst:nsel 1;:meas:arr:volt:harm?");
        const auto shownSettings = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("frmLogger"))
                    return qobject_cast<frmLogger*>(w);
            return static_cast<frmLogger*>(nullptr);
        };
        // Opened from the main window's menu as the operator does, then
        // changed and closed once it is up.
        PressOnce open([&] { return b.src->log().count(spectrum) >= 2 && !gQueryBusy; },
                       [&] { OpenRegisteredWindow(QStringLiteral("frmLogger")); });
        PressOnce change([&] { return open.done() && shownSettings() && !gQueryBusy; },
                         [&] {
                             frmLogger* d = shownSettings();
                             if (d->txtLog[0]->text().isEmpty())
                                 d->txtLog[0]->setText(b.files.filePath("meas.txt"));
                             d->txtLog[1]->setText(next);
                             d->optStamp[2]->setChecked(true);
                             d->chkHmPhs->setChecked(true);
                             d->chkPhase[1]->setChecked(true);
                             // Held while a spectrum is read, it acts after it.
                             QTest::mouseClick(d->cmdOk, Qt::LeftButton);
                         });
        // The spectra read once the new settings were stored.
        int spectraAtChange = -1;
        OnceWhen stored([&] { return gLogSettings[1].FileName == next; },
                        [&] { spectraAtChange = int(b.src->log().count(spectrum)); });
        StopAtPoll stop(b, 0, spectrum, 6, [&] { w->mnuMLog_Click(); });
        w->mnuMLog_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLogging(), 30000);
        b.src->setReplyDelay(0);
        const QStringList during = b.settledLog();
        QVERIFY2(stored.done() && spectraAtChange >= 2 && spectraAtChange < 5,
                 qPrintable(QString::number(spectraAtChange)));
        QVERIFY(!shownSettings());
        // Only phase A, as the log began; the stop came in the sixth
        // spectrum, which writes none.
        QCOMPARE(during.count(spectrum), 6);
        QVERIFY2(during.filter("inst:nsel 2").isEmpty(), qPrintable(during.join('\n')));
        const QStringList lines = FileLines(first);
        QCOMPARE(lines.size(), qsizetype(2 + 5));
        const qsizetype fields = lines.at(1).split('\t').size();
        for (qsizetype i = 2; i < lines.size(); ++i) {
            const QStringList f = lines.at(i).split('\t');
            QCOMPARE(f.size(), fields);
            // Date and time, as the log began (a serial number is one field).
            QVERIFY2(lines.at(1).startsWith("\"Date\"\t\"Time\"\t") && f.at(2) == "A", qPrintable(lines.at(i).left(60)));
        }
        QVERIFY(!QFile::exists(next));
        QCOMPARE(gLogSettings[1].FileName, next);
        QVERIFY(gLogSettings[1].Enabled);
        QCOMPARE(gLogSettings[1].Stamp, LogStamp::DayCount);
        QVERIFY(CloseWindowsTheRegistryOpened());
        rec = LogSettingRec();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBesideAMonitor)
#include "tst_besideamonitor.moc"

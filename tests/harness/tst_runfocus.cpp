// Keys typed after Start and after Stop, as a tester types on without
// looking. Every window that starts and stops a run is started with a real
// click on its Start button over the delayed link; once the run is under
// way "ZZ" is typed where the focus is, the window's Abort (or Stop) is
// clicked and "150" typed, and once the run has ended "ZZ150" is typed
// again. The focus is on the control that ends the run, on Start, or on
// none, never in a text box (its text selected for the next key to
// overwrite); every text box of the window and the run's record are those
// of the same run pressed alike with nothing typed.
#include "ReadingSetups.h"
#include "HeldWindow.h"
#include "RunWindowSetups.h"
#include "transients/ListFixture.h"
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/frmTestTables.h>
#include <support/RegisteredWindowProbe.h>
#include <calibration/frmCalCheck.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <measurement/frmWattHour.h>
#include <mainwindow/AllWindows.h>
#include <platform/ProgramTimer.h>
#include <transients/frmMacro.h>
#include <transients/frmModulation.h>
#include <transients/frmTrnstList.h>
#include <QAbstractButton>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

// A window that runs: how it is set up on the bench, the captions of its
// Start and of the button that ends its run (or the buttons, where a
// caption is shown more than once), a line the run sends once it is under
// way, what the run recorded, and whether it goes on (a run that holds the
// source, unless the window says otherwise).
struct RunWindow {
    std::function<QWidget*(Bench&)> make;
    QString start, stop;
    QString underWay;
    std::function<QString(QWidget*)> record;
    std::function<QAbstractButton*(QWidget*)> startButton, stopButton;
    std::function<bool(QWidget*)> running;
    // The record carries the EUT box's text.
    bool recordsEut = false;
    // Keys typed while a reply is awaited (a run that waits for nothing
    // else); they are handed on when the reply has come.
    bool typeInAWait = false;
};

// The window's shown button with the caption (mnemonic left out).
QAbstractButton* Button(QWidget* w, const QString& caption)
{
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(w) && b->window() == w && b->text().remove('&') == caption)
            return b;
    return nullptr;
}

// Every text box of the window the operator can type into, by its place
// among them and its name.
QStringList TextBoxes(QWidget* w)
{
    QStringList out;
    int n = 0;
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
        ++n;
        if (e->window() == w && !e->isReadOnly())
            out << QStringLiteral("%1 %2: %3").arg(n).arg(e->objectName(), e->text());
    }
    for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>()) {
        ++n;
        if (e->window() == w && !e->isReadOnly())
            out << QStringLiteral("%1 %2: %3").arg(n).arg(e->objectName(), e->toPlainText());
    }
    return out;
}

QString Describe(QWidget* f)
{
    if (!f)
        return QStringLiteral("(none)");
    QString d = QString::fromLatin1(f->metaObject()->className()) + " " + f->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(f))
        d += " \"" + b->text().remove('&') + "\"";
    if (auto* e = qobject_cast<QLineEdit*>(f))
        d += " \"" + e->text() + "\"" + (e->hasSelectedText() ? " (selected)" : "");
    return d;
}

// The firmware windows: one ticked box of `group`, its test two minutes
// long, on a 115 V, 400 Hz source.
void TickOneTest(frmFirmwareTest& w, Bench& b, int group)
{
    b.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 120; });
    w.selection.box(group, 0).value = 1;
    w.refreshFromSelection();
}

void FirmwareSource()
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gPhaseSettings[0].ACVolt = 115;
    gVoltRange = VoltRange::High;
    gOutputOn = RelayState::Closed;
}

QString FirmwareRecord(QWidget* w)
{
    const auto& info = static_cast<frmFirmwareTest*>(w)->run->info;
    return info.EutDescription + " | " + info.TestResult;
}

template <class Window>
RunWindow FirmwareCase(const char* name)
{
    RunWindow r;
    r.make = [name](Bench& b) -> QWidget* {
        FirmwareSource();
        auto* w = OpenAsTheMenuDoes<Window>(name);
        if (!w)
            return nullptr;
        TickOneTest(*w, b, 0);
        return w;
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("*OPC?");
    r.record = FirmwareRecord;
    r.recordsEut = true;
    return r;
}

RunWindow AdvancedMs704Case()
{
    RunWindow r;
    r.make = [](Bench& b) {
        static QTemporaryDir folder;
        SetOutputForEveryWindow();
        FirmwareSource();
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gOptions[Option::Advanced] = true;
        gWaveAcqPeriod = 10.4f;
        b.src->withState([](EmulatedSource::State& s) { s.arrayMode = QStringLiteral("BIN"); });
        auto* w = OpenAsTheMenuDoes<frmMS704>("frmMS704");
        if (!w)
            return w;
        w->ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
        auto* run = static_cast<Ms704Run*>(w->run.get());
        run->reportsFolder = folder.path();
        run->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
        run->random = [] { return 0.5; };
        TickOneTest(*w, b, 2);
        return w;
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("ms704:stat?");
    r.record = FirmwareRecord;
    r.recordsEut = true;
    return r;
}

RunWindow DcRippleCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Dc;
        gFrequency = 60;
        gOptions[Option::Advanced] = true;
        // A close during the list asks first.
        b.dlg->answers = {true};
        return OpenAsTheMenuDoes<frmDCRipple>("frmDCRipple");
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("trig:stat?");
    r.record = [](QWidget* w) { return static_cast<frmDCRipple*>(w)->statusText(); };
    return r;
}

// A 50 % dip of 2 s at 230 V / 50 Hz.
RunWindow IecCase()
{
    RunWindow r;
    r.make = [](Bench&) {
        gFrequency = 50;
        gOutputMode = OutputMode::Ac;
        gPhaseSettings[0].ACVolt = 230;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPcSecond = 970;
        auto* w = OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test");
        if (!w)
            return w;
        w->measTimer()->stop();
        w->grdSequence->item(0, 0)->setText("50");
        w->grdSequence->item(0, 3)->setText("1");
        w->grdSequence->item(0, 4)->setText("2");
        w->txtPreTest->setText("5");
        return w;
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Stop");
    r.underWay = QStringLiteral("syst:err?");
    r.record = [](QWidget* w) {
        const auto& info = static_cast<frmIEC411Test*>(w)->run().info;
        return info.EutDescription + " | " + info.TestResult;
    };
    r.recordsEut = true;
    return r;
}

RunWindow SwitchingCase()
{
    RunWindow r;
    r.make = [](Bench&) { return SwitchingWindow(); };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("trig:stat?");
    r.record = [](QWidget* w) {
        auto* s = static_cast<frmABD0100Dips*>(w);
        const auto& info = s->test.record().info;
        return s->statusText() + " | " + info.EutDescription + " | " + info.TestResult;
    };
    r.recordsEut = true;
    return r;
}

RunWindow ModulationCase()
{
    RunWindow r;
    r.make = [](Bench&) { return ModulationWindow(QStringLiteral("30")); };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral(":init");
    r.record = [](QWidget* w) { return static_cast<frmModulation*>(w)->lblStatus->text(); };
    return r;
}

RunWindow ListCase()
{
    RunWindow r;
    r.make = [](Bench&) { return ListWindow(QStringLiteral("5"), QStringLiteral("5")); };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Stop");
    r.underWay = QStringLiteral("trig:stat?");
    r.record = [](QWidget* w) { return static_cast<frmTrnstList*>(w)->StatusBar1->text(); };
    return r;
}

RunWindow TransientProgramCase()
{
    RunWindow r;
    r.make = [](Bench&) { return TransientProgramWindow(QStringLiteral("20")); };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Stop");
    r.underWay = QStringLiteral("trig:stat?");
    r.record = [](QWidget* w) { return static_cast<frmTrans*>(w)->StatusBar1->text(); };
    return r;
}

// A macro that waits, sets and measures.
RunWindow MacroCase()
{
    RunWindow r;
    r.make = [](Bench&) {
        auto* w = OpenAsTheMenuDoes<frmMacro>("frmMacro");
        if (!w)
            return w;
        w->lstMacro->addItems({"volt:ac 120", "volt:ac?", "#DELAY 5", "volt:ac 121", "meas:curr:ac?"});
        w->lstMacro->setCurrentRow(0);
        return w;
    };
    r.start = QStringLiteral("Run");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("volt:ac?");
    r.record = [](QWidget* w) { return static_cast<frmMacro*>(w)->runner.status; };
    return r;
}

RunWindow TestTableCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        frmTestTables* w = TestTableWindow(b, QStringLiteral("5"));
        // Start and the EUT box are on the run's page.
        w->findChild<QTabWidget*>(QStringLiteral("tabSections"))->setCurrentIndex(1);
        return w;
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Abort");
    r.underWay = QStringLiteral("trig:stat?");
    r.record = [](QWidget* w) {
        const auto& info = static_cast<frmTestTables*>(w)->reportRecord();
        return info.EutDescription + " | " + info.TestResult;
    };
    r.recordsEut = true;
    return r;
}

// The measurement window logging phase A every second.
RunWindow MeasurementLogCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        auto* w = OpenAsTheMenuDoes<frmMeas>("frmMeas");
        if (!w)
            return w;
        SetUpOneSecondLog(b, *w);
        return w;
    };
    r.start = QStringLiteral("Meas.");
    r.stop = QStringLiteral("Stop");
    r.underWay = QStringLiteral("meas:freq?");
    // The log's header: the form it took at its start.
    r.record = [](QWidget*) {
        QFile f(gLogSettings[0].FileName);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("no log");
        return QString::fromLatin1(f.readAll()).split("\r\n").value(1);
    };
    return r;
}

// The three-phase source's watt-hour meter, read once a second.
RunWindow WattHourCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        gThreePhase = PhaseMode::Three;
        gFrequency = 60;
        b.src->withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.meas.whmRunning = false;
        });
        return OpenAsTheMenuDoes<frmWattHour>("frmWattHour");
    };
    r.start = QStringLiteral("Start");
    r.stop = QStringLiteral("Stop");
    r.underWay = QStringLiteral("whm:etim?");
    r.record = [](QWidget* w) { return w->windowTitle(); };
    r.running = [](QWidget* w) { return static_cast<frmWattHour*>(w)->tmrUpdate->isActive(); };
    return r;
}

// A voltage calibration of phase A against a typed reference of 120.5 V.
RunWindow MeasurementCalibrationCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        gPhaseSettings[0].ACVolt = 120;
        b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        auto* w = OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs");
        if (!w)
            return w;
        w->chkManualVolt->setChecked(true);
        w->txtDMMVolt[0]->setText("120.5");
        return w;
    };
    r.startButton = [](QWidget* w) { return static_cast<frmMcJrs*>(w)->cmdCalVolt[0]; };
    r.stopButton = [](QWidget* w) { return static_cast<frmMcJrs*>(w)->cmdVoltAbort; };
    r.running = [](QWidget* w) { return !static_cast<frmMcJrs*>(w)->cmdCalVolt[0]->isEnabled(); };
    r.underWay = QStringLiteral("*OPC?");
    r.record = [](QWidget* w) {
        auto* c = static_cast<frmMcJrs*>(w);
        return c->StatusBar1->currentMessage() + " | " + c->lblVoltCoef[0]->text();
    };
    return r;
}

// The automatic high-frequency calibration of phase 1 at 115 V, 800 Hz;
// its way out is the relay's Open, which aborts it.
RunWindow HfCalibrationCase()
{
    RunWindow r;
    r.make = [](Bench&) {
        gOutputOn = RelayState::Open;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        auto* w = OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        if (!w)
            return w;
        w->txtSetVolt->setText("115.0");
        w->txtSetFreq->setText("800.0");
        return w;
    };
    r.startButton = [](QWidget* w) { return static_cast<frmHighFreqCal*>(w)->cmdAutoCal; };
    r.stopButton = [](QWidget* w) { return static_cast<frmHighFreqCal*>(w)->cmdOutputOff; };
    r.underWay = QStringLiteral("meas:volt:ac?");
    r.typeInAWait = true;
    r.record = [](QWidget* w) {
        auto* c = static_cast<frmHighFreqCal*>(w);
        QStringList factors;
        for (QLineEdit* e : c->txtFHVCoef)
            factors << e->text();
        return factors.join(' ');
    };
    r.running = [](QWidget* w) { return !static_cast<frmHighFreqCal*>(w)->cmdAutoCal->isEnabled(); };
    return r;
}

// The output check of phase A in its 150-V range at 115 V, 400 Hz: one
// button starts and stops it.
RunWindow OutputCheckCase()
{
    RunWindow r;
    r.make = [](Bench& b) {
        OutputCheckSource();
        b.dlg->answers = {true};  // the operator agrees to the check
        return OpenAsTheMenuDoes<frmCalCheck>("frmCalCheck");
    };
    r.startButton = r.stopButton = [](QWidget* w) { return static_cast<frmCalCheck*>(w)->cmdTest; };
    r.underWay = QStringLiteral("meas:volt:ac?");
    r.record = [](QWidget* w) { return static_cast<frmCalCheck*>(w)->StatusBar1->currentMessage(); };
    r.running = [](QWidget* w) { return static_cast<frmCalCheck*>(w)->cmdTest->text() != "Acquir&e"; };
    return r;
}

// What one run left: where the focus was each time keys came (or would
// have), the window's text boxes and the run's record at the end.
struct FocusSeen {
    bool ready = false;
    bool stopped = false;  // the stop was clicked while the run went on
    bool ended = false;    // the run ended and Start came back
    QStringList wrongFocus;
    QStringList focus;
    QStringList boxes;
    QString record;
};

FocusSeen Drive(const RunWindow& rw, bool type)
{
    FocusSeen seen;
    Bench b;
    if (!b.ready)
        return seen;
    b.src->setReplyDelay(20);
    const HeldWindow w(rw.make(b));
    if (!w)
        return seen;
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitFor([&] { return w->isActiveWindow(); }, 5000))
        return seen;
    if (auto* eut = w->findChild<QLineEdit*>(QStringLiteral("txtEUT")))
        eut->setText(QStringLiteral("Unit-7"));
    QAbstractButton* start = rw.startButton ? rw.startButton(w.get()) : Button(w.get(), rw.start);
    QAbstractButton* stop = rw.stopButton ? rw.stopButton(w.get()) : Button(w.get(), rw.stop);
    const auto running = [&] { return rw.running ? rw.running(w.get()) : AnyRunInProgress() || MonitorInProgress(); };
    if (!start || !stop)
        return seen;
    seen.ready = true;
    QTest::qWait(100);
    const qsizetype from = b.settledLog().size();
    const auto typeOn = [&](const QString& keys) {
        QWidget* f = QApplication::focusWidget();
        seen.focus << Describe(f);
        if (f && f != start && f != stop)
            seen.wrongFocus << keys + " on " + Describe(f);
        if (type)
            QTest::keyClicks(f ? f : w.get(), keys);
    };
    int stage = 0;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (stage == 0 && running() && (rw.typeInAWait || !QueryInProgress()) && b.src->log().mid(from).contains(rw.underWay)) {
            typeOn(QStringLiteral("ZZ"));
            stage = 1;
        } else if (stage == 1 && running() && stop->isEnabled()) {
            b.src->setReplyDelay(0);
            QTest::mouseClick(stop, Qt::LeftButton);
            typeOn(QStringLiteral("150"));
            seen.stopped = true;
            stage = 2;
        }
    });
    during.start(2);
    QTest::mouseClick(start, Qt::LeftButton);
    seen.ended = QTest::qWaitFor([&] { return stage == 2 && !running() && start->isEnabled(); }, 30000);
    during.stop();
    b.settledLog();
    typeOn(QStringLiteral("ZZ150"));
    seen.boxes = TextBoxes(w.get());
    seen.record = rw.record(w.get());
    return seen;
}

}  // namespace

Q_DECLARE_METATYPE(RunWindow)

class TestRunFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        RegisterAllWindows();
    }

    void keysAfterStartAndStopChangeNothing_data()
    {
        QTest::addColumn<RunWindow>("window");
        QTest::newRow("DO-160 firmware tests") << FirmwareCase<frmRTCA>("frmRTCA");
        QTest::newRow("MIL-STD-704 firmware tests") << FirmwareCase<frmMil704>("frmMil704");
        QTest::newRow("advanced MIL-STD-704") << AdvancedMs704Case();
        QTest::newRow("DC ripple") << DcRippleCase();
        QTest::newRow("IEC 61000-4-11") << IecCase();
        QTest::newRow("switching transients") << SwitchingCase();
        QTest::newRow("modulation") << ModulationCase();
        QTest::newRow("transient list") << ListCase();
        QTest::newRow("transient program") << TransientProgramCase();
        QTest::newRow("macro") << MacroCase();
        QTest::newRow("DO-160 test table") << TestTableCase();
        QTest::newRow("measurement log") << MeasurementLogCase();
        QTest::newRow("watt-hour meter") << WattHourCase();
        QTest::newRow("measurement calibration") << MeasurementCalibrationCase();
        QTest::newRow("high-frequency calibration") << HfCalibrationCase();
        QTest::newRow("output check") << OutputCheckCase();
    }
    void keysAfterStartAndStopChangeNothing()
    {
        QFETCH(RunWindow, window);
        const FocusSeen alone = Drive(window, false);
        QVERIFY2(alone.ready && alone.stopped, qPrintable("the run was not stopped: " + alone.record));
        const FocusSeen typed = Drive(window, true);
        QVERIFY2(typed.ready && typed.stopped, qPrintable("the run was not stopped: " + typed.record));
        QVERIFY2(alone.ended && typed.ended, "the run did not end after its stop");
        QVERIFY2(typed.wrongFocus.isEmpty(), qPrintable(typed.wrongFocus.join("; ")));
        QVERIFY2(typed.boxes == alone.boxes,
                 qPrintable("typed:\n" + typed.boxes.join('\n') + "\n--- alone:\n" + alone.boxes.join('\n')));
        QCOMPARE(typed.record, alone.record);
        if (window.recordsEut)
            QVERIFY2(typed.record.startsWith("Unit-7 |") || typed.record.contains("| Unit-7 |"),
                     qPrintable(typed.record));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestRunFocus)
#include "tst_runfocus.moc"

// A run's own questions at its ways out. A question the run asks of its
// own (its start question whether to close the relay, its verdict whether
// the EUT still works, its relay question after Off) is open when a way out
// is pressed: the window's Stop or Abort, its menu's Stop, its close box,
// File > Exit of the main window or the desktop's SIGTERM. The question goes
// with the run: its box is taken down, an answer that comes late acts on
// nothing, the source receives only the run's closing steps (and the
// shut-down's own lines), never power, the record says how the way out
// ended the run, the source is free again, and the program's end does not
// wait for an answer. The verdict question itself has Yes, No and Help
// only: Escape and the window system's close are no answer.
#include "AbortWaysCase.h"
#include "TableSteps.h"
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/tables/TableWindows.h>
#include <core/ui/WindowRegistry.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/iec/IecRunFixture.h>
#include <core/InputHold.h>
#include <core/SourceOwner.h>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A scripted service that holds one question open, as the operator who has
// not answered yet: the question whose text starts with `held`. Every other
// box is answered as scripted.
class HeldQuestion : public ScriptedDialogs {
public:
    explicit HeldQuestion(QString held) : m_held(std::move(held)) {}

    void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done) override
    {
        if (!hold(text, caption, icon, done))
            ScriptedDialogs::askYesNo(text, caption, icon, defaultNo, std::move(done));
    }
    void askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel,
                     Answered done) override
    {
        if (!hold(text, caption, icon, done))
            ScriptedDialogs::askOkCancel(text, caption, icon, defaultCancel, std::move(done));
    }
    // The question was asked, and is still shown.
    bool asked() const { return m_asked; }
    bool open() const { return m_open; }
    // The operator's answer, as it comes from the box he saw: late.
    void answer(bool yes)
    {
        if (m_done)
            std::exchange(m_done, nullptr)(yes);
        m_open = false;
    }

private:
    bool hold(const QString& text, const QString& caption, MsgIcon icon, const Answered& done)
    {
        if (!text.startsWith(m_held))
            return false;
        shown.append({"question", text, caption, icon, {}, {}});
        m_asked = true;
        m_open = true;
        m_done = done;
        // Taken down unanswered where the question is a run's that its way
        // out closes.
        OnClosedWithRun([this] { m_open = false; });
        return true;
    }

    QString m_held;
    bool m_asked = false;
    bool m_open = false;
    Answered m_done;
};

// Gives a question still open after this long its answer (Yes, OK): a run
// that waits for it for ever would hold the test too. That answer is what
// the operator who comes back gives; the case fails on what it does.
constexpr int LateAnswerMs = 4000;
// The program's end from the press: the run's closing steps and the
// shut-down's own lines against a source answering at once.
constexpr qint64 PromptEndMs = 3000;

// The ways out of a run with a question open.
enum class Out { Stop, Menu, Close, Exit, Signal };
bool EndsTheProgram(Out o) { return o == Out::Exit || o == Out::Signal; }
QString OutName(Out o)
{
    switch (o) {
    case Out::Stop: return QStringLiteral("Stop");
    case Out::Menu: return QStringLiteral("menu's Stop");
    case Out::Close: return QStringLiteral("close");
    case Out::Exit: return QStringLiteral("File > Exit");
    case Out::Signal: return QStringLiteral("SIGTERM");
    }
    return {};
}

// The lines a source may receive after the press: the run's closing
// steps, then the program's shut-down where the way ends the program.
const QStringList ShutDownLines = {"OUTP\\?", "outp 0", "\\*cls", "syst:loc", "sens:swe:tint min"};

QStringList notAllowed(const QStringList& after, const QStringList& allowed)
{
    QStringList extra;
    for (const QString& line : after) {
        bool ok = false;
        for (const QString& p : allowed)
            ok = ok || QRegularExpression("^(" + p + ")$").match(line).hasMatch();
        if (!ok)
            extra << line;
    }
    return extra;
}

// One case: the bench on LAN (the program's main window beside for the
// ways that end it), the held question, the way out pressed as soon as
// the question is open.
struct Case {
    Out out;
    std::optional<Way> programWay;
    std::unique_ptr<AbortBench> bench;
    std::unique_ptr<HeldQuestion> held;
    QElapsedTimer sincePress;
    QStringList logAtLateAnswer;

    Case(Out o, const QString& question) : out(o)
    {
        gProgramWay = o == Out::Exit ? std::optional<Way>(Way::Exit)
                      : o == Out::Signal ? std::optional<Way>(Way::Signal)
                                         : std::nullopt;
        bench = std::make_unique<AbortBench>(0);
        held = std::make_unique<HeldQuestion>(question);
        held->answers = {true, true, true};
    }
    ~Case()
    {
        held.reset();
        bench.reset();
        gProgramWay.reset();
    }
    // Presses the way out: `own` for the window's own ways.
    void press(const std::function<void()>& own)
    {
        bench->mark();
        sincePress.start();
        switch (out) {
        case Out::Exit: bench->program->exit(); break;
        case Out::Signal: bench->program->raiseSignal(); break;
        default: own(); break;
        }
    }
    // After the run has returned: the operator's late answer, the program's
    // end where the way ends it; what the source received from the press on.
    QStringList finish(AbortSeen& seen)
    {
        held->answer(true);
        QCoreApplication::processEvents();
        if (EndsTheProgram(out)) {
            while (!bench->program->isShutDown() && sincePress.elapsed() < 10000)
                QTest::qWait(10);
        }
        const qint64 endedAfter = sincePress.elapsed();
        bench->end(seen);
        seen.programEnded = EndsTheProgram(out) ? bench->program->isShutDown() && endedAfter < PromptEndMs : true;
        return seen.after;
    }
};

// The window `name` as its menu item opens it (the registry's opener, with
// the attributes it gives); fails the case for a window built any other way.
template <class W> W* openedAsTheMenuDoes(const QString& name)
{
    if (!OpenRegisteredWindow(name))
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(top); w && w->isVisible() && w->objectName() == name && OpenedByRegistry(w))
            return w;
    return nullptr;
}

// What the IEC window last showed of its run, kept while it lives: its
// close deletes it once its run has unwound.
struct IecWindowSeen {
    explicit IecWindowSeen(frmIEC411Test* w) : m_w(w)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(0);
    }
    void look()
    {
        if (!m_w)
            return;
        record = m_w->run().info.TestResult;
        result = m_w->lblResult->text();
        active = m_w->run().active();
    }
    QString record, result;
    bool active = false;

private:
    QPointer<frmIEC411Test> m_w;
    QTimer m_timer;
};

// The switching-transient window as its menu opens it, set up as the
// table's other switching rows set it up.
frmABD0100Dips* switchingWindow()
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    frmABD0100Dips* w = openedAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips");
    if (w)
        w->Form_Activate();
    return w;
}

// The DO-160 test-table window as its menu opens it, its library in `folder`.
frmTestTables* do160Window(const QString& folder)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::High;
    SetTableLibraryFolder(folder);
    return openedAsTheMenuDoes<frmTestTables>("frmDO160Tables");
}

void pressButton(QWidget* w, const char* name)
{
    auto* b = w->findChild<QPushButton*>(QLatin1String(name));
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), qPrintable(QString(name) + " is not enabled"));
    b->click();
}

}  // namespace

class TestRunQuestions : public QObject {
    Q_OBJECT

    void addOuts(const QList<Out>& outs)
    {
        QTest::addColumn<Out>("out");
        for (Out o : outs)
            QTest::newRow(qPrintable(OutName(o))) << o;
    }

private slots:
    void initTestCase()
    {
        RegisterIecWindows();
        RegisterTableWindows();
        RegisterSwitchingWindows();
    }

    void cleanup()
    {
        ResetSourceOwnerForTests();
        QVERIFY(!RunQuestionOpen());
    }

    // The IEC 61000-4-11 run's verdict, "Is the equipment under test still
    // functional?", open as the way out is pressed.
    void verdictQuestion_data() { addOuts({Out::Stop, Out::Menu, Out::Close, Out::Exit, Out::Signal}); }
    void verdictQuestion()
    {
        QFETCH(Out, out);
        Case c(out, "Is the equipment under test still functional?");
        QVERIFY(c.bench->connected);
        gFrequency = 50;
        gPhaseSettings[0].ACVolt = 230;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPcSecond = 970;
        QPointer<frmIEC411Test> w = openedAsTheMenuDoes<frmIEC411Test>("frmIEC411Test");
        QVERIFY2(w, "the window was not opened by the registry");
        w->measTimer()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!WindowOpeningInProgress() && !ExchangeWaiting(), 10000);
        w->grdSequence->item(0, 0)->setText("50");
        w->grdSequence->item(0, 3)->setText("1");
        w->grdSequence->item(0, 4)->setText("2");
        w->txtPreTest->setText("0");
        IecWindowSeen shown(w);
        c.bench->settledLog();
        c.bench->src().clearLog();
        PressOnce press([&] { return c.held->open(); }, [&] {
            c.press([&] {
                switch (out) {
                case Out::Stop:
                    QVERIFY2(w->cmdAbort->isEnabled(), "Stop is not enabled at the verdict");
                    w->cmdAbort->click();
                    break;
                case Out::Menu:
                    QVERIFY2(w->mnuRAbort->isEnabled(), "Run > Stop is not enabled at the verdict");
                    w->mnuRAbort->trigger();
                    break;
                default: w->close(); break;
                }
            });
        });
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [&] { c.held->answer(true); });
        late.start(LateAnswerMs);
        w->cmdStart->click();
        // The run goes on its own timer to its verdict.
        QTRY_VERIFY2_WITH_TIMEOUT(press.done(), "the verdict question was never asked", 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 10000);
        shown.look();
        QVERIFY2(!c.held->open(), "the question stayed open after the way out");
        QVERIFY(!RunQuestionOpen());
        const QString record = shown.record;
        AbortSeen seen;
        const QStringList after = c.finish(seen);
        // Nothing after the way out changes the record, the late Yes least.
        const QString expected = EndsTheProgram(out) ? "NONE, The program is closing" : "NONE, User abort";
        // The window's own ways wrote it at the press; the program's end
        // writes it as its shut-down stops the run.
        if (!EndsTheProgram(out))
            QCOMPARE(record, expected);
        shown.look();
        QCOMPARE(shown.record, expected);
        QCOMPARE(shown.result, QString("ABORT"));
        QVERIFY(!shown.active);
        // The run's timer, had it been left armed, ticks: its dips would go
        // out.
        const qsizetype sent = c.bench->src().log().size();
        QTest::qWait(1500);
        QCOMPARE(c.bench->src().log().size(), sent);
        // The IEC run holds the source no more.
        QVERIFY(!AnyRunInProgress());
        QVERIFY(SourceHolder().isEmpty());
        QStringList allowed = {"abort", "syst:err\\?", "abort;:volt:mode fix;:volt:slew:mode fix", "volt 230\\.00",
                               "meas:volt:ac\\?", "fetc:curr:ac\\?", "\\*CLS"};
        if (EndsTheProgram(out))
            allowed += ShutDownLines;
        const QStringList extra = notAllowed(after, allowed);
        QVERIFY2(extra.isEmpty(), qPrintable("not a closing step: " + extra.join(", ")));
        QVERIFY2(after.contains("abort;:volt:mode fix;:volt:slew:mode fix"), qPrintable(after.join(", ")));
        QVERIFY2(seen.programEnded, qPrintable("the program did not end promptly: " + seen.windowsLeft.join(", ")));
        delete w.data();
    }

    // The Start of the switching-transient window and of the test-table
    // window, the relay open, asks whether to close it ("power will be
    // applied"); the way out comes while it is open. No power is applied:
    // no `outp 1`, the relay stays open at the source and in the program.
    void startQuestion_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Out>("out");
        for (Out o : {Out::Close, Out::Exit, Out::Signal})
            QTest::newRow(qPrintable("switching, " + OutName(o))) << QString("switching") << o;
        for (Out o : {Out::Stop, Out::Close, Out::Exit, Out::Signal})
            QTest::newRow(qPrintable("test table, " + OutName(o))) << QString("test table") << o;
    }
    void startQuestion()
    {
        QFETCH(QString, window);
        QFETCH(Out, out);
        Case c(out, "WARNING: Output relay is not closed.");
        QVERIFY(c.bench->connected);
        QTemporaryDir files;
        QPointer<QWidget> w;
        std::function<void()> start;
        std::function<bool()> running;
        if (window == "switching") {
            QPointer<frmABD0100Dips> s = switchingWindow();
            QVERIFY2(s, "the window was not opened by the registry");
            w = s.data();
            start = [s] { s->cmdStart_Click(); };
            running = [s] { return s && (s->test.running() || s->test.asking()); };
        } else {
            QPointer<frmTestTables> t = do160Window(files.path());
            QVERIFY2(t, "the window was not opened by the registry");
            t->sequence().setSequence(Do160ThreeSteps("2"));
            w = t.data();
            start = [t] { t->cmdStart_Click(); };
            running = [t] { return t && t->findChild<QPushButton*>("cmdAbort")->isEnabled(); };
        }
        gOutputOn = RelayState::Open;
        c.bench->src().withState([](EmulatedSource::State& st) { st.out.outputOn = false; });
        QCoreApplication::processEvents();
        c.bench->settledLog();
        c.bench->src().clearLog();
        PressOnce press([&] { return c.held->open(); }, [&] {
            c.press([&] {
                if (out == Out::Stop)
                    pressButton(w, "cmdAbort");
                else
                    w->close();
            });
        });
        QTimer late;
        late.setSingleShot(true);
        QObject::connect(&late, &QTimer::timeout, [&] { c.held->answer(true); });
        late.start(LateAnswerMs);
        start();
        QVERIFY2(press.done(), "the start question was never asked");
        QVERIFY2(!c.held->open(), "the question stayed open after the way out");
        QVERIFY(!RunQuestionOpen());
        AbortSeen seen;
        const QStringList after = c.finish(seen);
        QVERIFY2(!after.contains("outp 1"), qPrintable("power applied: " + after.join(", ")));
        QVERIFY(!seen.relayOn);
        QVERIFY(gOutputOn != RelayState::Closed);
        // The window stays but where it was closed (its close, asked during
        // the question, goes through once its Start has unwound; the
        // program's end takes it with the program).
        QVERIFY(w || out != Out::Stop);
        QVERIFY(!running());
        QVERIFY(!AnyRunInProgress());
        // Nothing of the run went out; an idle window's close stops the
        // source and puts back its modes as it does for any close.
        // (The test-table window's close puts its neutral lists back too.)
        QStringList allowed = {"abort", "syst:err\\?", "[^1]*fix[^1]*", "inst:coup (all|none)", "inst:nsel [123]",
                               "list:[^;]* (0|max|sin|[0-9.]+)(;:list:[^;]* (0|max|sin|[0-9.]+))?"};
        if (EndsTheProgram(out))
            allowed += ShutDownLines;
        const QStringList extra = notAllowed(after, allowed);
        QVERIFY2(extra.isEmpty(), qPrintable("not a closing step: " + extra.join(", ")));
        QVERIFY2(seen.programEnded, qPrintable("the program did not end promptly: " + seen.windowsLeft.join(", ")));
        // The window's close, asked during the question, went through once
        // its Start had unwound.
        if (out == Out::Close)
            QTRY_VERIFY(!w || !w->isVisible());
        delete w.data();
    }

    // The relay question that Off asks during a run ("Opening output relay
    // will cause test to be aborted"), open as another way out ends the run:
    // the test-table window and the switching-transient window (each asks
    // it its own way). A Yes that comes after it neither opens the relay nor
    // rewrites the record.
    void relayQuestion_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Out>("out");
        for (const char* window : {"test table", "switching"})
            for (Out o : {Out::Stop, Out::Close, Out::Exit, Out::Signal})
                QTest::newRow(qPrintable(QString(window) + ", " + OutName(o))) << QString(window) << o;
    }
    void relayQuestion()
    {
        QFETCH(QString, window);
        QFETCH(Out, out);
        Case c(out, "WARNING: Test is in progress. Opening output relay");
        QVERIFY(c.bench->connected);
        QTemporaryDir files;
        QPointer<QWidget> w;
        std::function<void()> start;
        std::function<QString()> record;
        QString aborted;
        // The record as the window last showed it (its close deletes it
        // once its run has unwound).
        QString lastRecord;
        if (window == "test table") {
            gOutputOn = RelayState::Closed;
            QPointer<frmTestTables> t = do160Window(files.path());
            QVERIFY2(t, "the window was not opened by the registry");
            t->sequence().setSequence(Do160ThreeSteps("2"));
            w = t.data();
            start = [t] { t->cmdStart_Click(); };
            record = [t, &lastRecord] { return t ? lastRecord = t->reportRecord().TestResult : lastRecord; };
            aborted = tables::kResultUserAbort;
        } else {
            QPointer<frmABD0100Dips> s = switchingWindow();
            QVERIFY2(s, "the window was not opened by the registry");
            w = s.data();
            start = [s] { s->cmdStart_Click(); };
            record = [s, &lastRecord] { return s ? lastRecord = s->test.record().info.TestResult : lastRecord; };
            aborted = "Test aborted by the operator";
        }
        QTimer keep;
        QObject::connect(&keep, &QTimer::timeout, [&record] { record(); });
        keep.start(0);
        c.bench->src().withState([](EmulatedSource::State& st) { st.out.outputOn = true; });
        QCoreApplication::processEvents();
        c.bench->settledLog();
        c.bench->src().clearLog();
        // Off pressed in the run's status polls, then the way out while its
        // question is open.
        PressOnce off(Received(c.bench->src(), "trig:stat?"), [&] { pressButton(w, "cmdOutputOff"); });
        PressOnce press([&] { return c.held->open(); }, [&] {
            c.press([&] {
                if (out == Out::Stop)
                    pressButton(w, "cmdAbort");
                else
                    w->close();
            });
        });
        start();
        QVERIFY2(off.done(), "Off was never pressed");
        QVERIFY2(press.done(), "the relay question was never asked");
        QTRY_VERIFY(!AnyRunInProgress());
        QVERIFY2(!c.held->open(), "the question stayed open after the way out");
        QVERIFY(!RunQuestionOpen());
        const QString before = record();
        AbortSeen seen;
        const QStringList after = c.finish(seen);
        // The late Yes did not act: the record is the way out's, and the
        // relay was not opened for it (the shut-down's own question may).
        QCOMPARE(record(), before);
        if (!EndsTheProgram(out)) {
            QCOMPARE(record(), aborted);
            QVERIFY2(!after.contains("outp 0"), qPrintable(after.join(", ")));
        }
        QVERIFY2(seen.programEnded, qPrintable("the program did not end promptly: " + seen.windowsLeft.join(", ")));
        delete w.data();
    }

    // The verdict question as Qt shows it: Escape and the window system's
    // close box give no answer; the question stays until Yes or No, and the
    // run's record waits for it.
    void verdictIsNoDismissal_data()
    {
        QTest::addColumn<QString>("dismissal");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }
    void verdictIsNoDismissal()
    {
        QFETCH(QString, dismissal);
        LanFixture lan;
        QVERIFY(lan.connect(false));
        setDialogs(nullptr);
        gFrequency = 50;
        gPhaseSettings[0].ACVolt = 230;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPcSecond = 970;
        QPointer<frmIEC411Test> w = openedAsTheMenuDoes<frmIEC411Test>("frmIEC411Test");
        QVERIFY2(w, "the window was not opened by the registry");
        w->measTimer()->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!WindowOpeningInProgress() && !ExchangeWaiting(), 10000);
        w->grdSequence->item(0, 0)->setText("50");
        w->grdSequence->item(0, 3)->setText("1");
        w->grdSequence->item(0, 4)->setText("2");
        w->txtPreTest->setText("0");
        auto verdictBox = [] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(top);
                    b && b->isVisible() && b->text() == "Is the equipment under test still functional?")
                    return b;
            return static_cast<QMessageBox*>(nullptr);
        };
        QStringList seen;
        int phase = 0;
        QElapsedTimer since;
        QTimer operatorHand;
        operatorHand.setInterval(20);
        QObject::connect(&operatorHand, &QTimer::timeout, [&] {
            QMessageBox* box = verdictBox();
            if (phase == 0 && box) {
                // Dismissed as the operator does.
                if (dismissal == "Escape") {
                    QTest::keyClick(box, Qt::Key_Escape);
                } else {
                    box->close();
                }
                phase = 1;
                since.start();
            } else if (phase == 1 && since.elapsed() > 300) {
                // Still asked, the record untouched meanwhile.
                seen << (box ? "still open" : "gone") << w->run().info.TestResult;
                phase = 2;
                if (box)
                    box->button(QMessageBox::No)->click();
            } else if (phase == 1 && !box) {
                seen << "gone" << w->run().info.TestResult;
                phase = 2;
            }
        });
        operatorHand.start();
        w->cmdStart->click();
        // The run goes on its own timer to its verdict and waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(phase == 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->run().active(), 10000);
        operatorHand.stop();
        QCOMPARE(seen, (QStringList{"still open", QString()}));
        // The No given afterwards is the verdict.
        QCOMPARE(w->run().info.TestResult, QString("FAIL"));
        QVERIFY(!AnyRunInProgress());
        delete w.data();
    }
};

QTEST_MAIN(TestRunQuestions)
#include "tst_runquestions.moc"

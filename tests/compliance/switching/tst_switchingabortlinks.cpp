// Every button that ends a switching run (Abort, Off answered Yes, the
// window's close) pressed while the run's status poll waits for its late
// reply, on each link (between the polls on GPIB): the abort and the error
// read (and for Off the relay opened after them) reach the source once the
// poll is over, the error the source holds is read out of its queue, and
// the next Start runs every row.
#include "SwitchingRunFake.h"
#include <compliance/switching/SwitchingRun.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <support/TraceLinkFixture.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
// The way out `way` names ("Off", "close", else Abort), pressed as the
// window's control hands it to the run.
void PressWay(switching::SwitchingTest& test, const QString& way)
{
    if (way == "Off")
        test.outputOff();
    else if (way == "close")
        test.stopForClose();
    else
        test.abort();
}
}  // namespace

class TestSwitchingAbortLinks : public QObject, private TraceLinkFixture {
    Q_OBJECT

private slots:
    void abortInThePollsWait_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("way");
        for (Link l : {Link::Lan, Link::Serial, Link::Gpib})
            for (const char* way : {"Abort", "Off", "close"})
                QTest::addRow("%s, %s", linkName(l), way) << l << QString(way);
    }
    void abortInThePollsWait()
    {
        QFETCH(Link, link);
        QFETCH(QString, way);
        QVERIFY(startLink(link));
        gOutputOn = RelayState::Closed;
        src->withState([](EmulatedSource::State& st) { st.out.outputOn = true; });
        dlg->answers = {true};  // Off's question: the run is aborted
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        src->setReplyDelay(150);
        FakeSwitchingView view;
        view.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest test(view);

        // Pressed once the first poll has gone out and waits for its reply
        // (the source then holds an error of the transient); the GPIB read
        // lets nothing in while it waits, so there the press comes between
        // the polls.
        qsizetype atPress = -1;
        QTimer press;
        press.setInterval(2);
        QObject::connect(&press, &QTimer::timeout, [&] {
            const QStringList log = src->log();
            if (!log.contains(checked("trig:stat?")) || (link != Link::Gpib && !QueryInProgress()))
                return;
            press.stop();
            atPress = log.size();
            src->pushError(-222, "Data out of range");
            PressWay(test, way);
        });
        press.start();
        test.start();
        press.stop();
        QVERIFY2(atPress >= 0, "the press did not come in the poll's wait");
        const QStringList after = settled().mid(atPress);
        QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));
        QCOMPARE(view.builtRows, QList<int>({1}));
        QVERIFY2(after.contains("abort") && after.contains(checked("syst:err?")), qPrintable(after.join(", ")));
        QVERIFY2(src->errors().isEmpty(), qPrintable(after.join(", ")));
        // Off opens the relay after the closing steps; the others leave it.
        const qsizetype relay = after.indexOf("outp 0");
        if (way == "Off")
            QVERIFY2(relay > after.indexOf(checked("syst:err?")), qPrintable(after.join(", ")));
        else
            QVERIFY2(relay < 0, qPrintable(after.join(", ")));
        QCOMPARE(src->state().out.outputOn, way != "Off");
        QCOMPARE(gOutputOn, way == "Off" ? RelayState::Open : RelayState::Closed);
        gOutputOn = RelayState::Closed;

        // The next Start is not stopped by an error of the aborted one.
        src->setReplyDelay(0);
        FakeSwitchingView next;
        next.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest again(next);
        again.start();
        QCOMPARE(again.record().info.TestResult, QString("Test completed"));
        QCOMPARE(next.builtRows, QList<int>({1, 2, 3}));
        stopLink();
    }

    // The same ways out pressed while the first row's lists go out (a
    // command pause of 50 ms lets the press in between two of them): after
    // the press only the closing steps reach the source (one abort, one
    // error read, the relay opened after them for Off), no row runs after
    // it, and the relay the program keeps and shows is the source's. After
    // Off the next Start closes the relay again before its rows.
    void wayOutWhileTheListsGoOut_data() { abortInThePollsWait_data(); }
    void wayOutWhileTheListsGoOut()
    {
        QFETCH(Link, link);
        QFETCH(QString, way);
        QVERIFY(startLink(link));
        gCmdDelay = 50;
        gOutputOn = RelayState::Closed;
        dlg->answers = {true, true};  // Off's question; the next Start's relay question
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        FakeSwitchingView view;
        view.relayClosed = true;
        view.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest test(view);

        qsizetype atPress = -1;
        src->onLine("freq:mode list", [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                atPress = src->log().size();
                PressWay(test, way);
            }, Qt::QueuedConnection);
        });
        test.start();
        QVERIFY2(atPress >= 0, "the press did not come while the lists went out");
        const QStringList log = settled();
        const QStringList after = log.mid(atPress);
        QStringList closing{"abort", checked("syst:err?")};
        if (way == "Off")
            closing << "outp 0";
        QCOMPARE(after, closing);
        QCOMPARE(log.count(":init"), 0);
        QCOMPARE(view.builtRows, QList<int>({1}));
        QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));
        const bool closed = way != "Off";
        QCOMPARE(src->state().out.outputOn, closed);
        QCOMPARE(gOutputOn, closed ? RelayState::Closed : RelayState::Open);
        QCOMPARE(view.relayClosed, closed);

        // The next Start: after Off it asks to close the relay and closes
        // it first; every row plays.
        gCmdDelay = 0;
        src->clearLog();
        FakeSwitchingView next;
        next.relayClosed = view.relayClosed;
        next.snap = ThreeTable2Transients({true, false, false});
        switching::SwitchingTest again(next);
        again.start();
        const QStringList run = settled();
        QCOMPARE(run.count("outp 1"), closed ? 0 : 1);
        if (!closed)
            QCOMPARE(run.first(), QString("outp 1"));
        QCOMPARE(run.count(":init"), 3);
        QCOMPARE(again.record().info.TestResult, QString("Test completed"));
        QVERIFY(src->state().out.outputOn);
        QCOMPARE(gOutputOn, RelayState::Closed);
        QVERIFY(next.relayClosed);
        stopLink();
    }
    // A way out pressed in the exchange of the line just before one of the
    // run's set-up lines (the relay's "outp 1" that Start's question agreed
    // to, before the frequency; the first phase's voltage before the
    // second's): that line is refused and only the closing steps follow
    // the pressed one (the relay opened after them for Off); the frequency,
    // voltages and relay the program keeps afterwards are the ones the
    // source has, not the run's nominal values it never got. The press
    // comes at two moments: in the send's own event pass, right after the
    // line was written (on LAN, the one link whose send has one), and in
    // the command pause after the line, once the source has read it.
    void wayOutBeforeASetUpLine_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<bool>("inSend");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<QString>("pressedAt");
        QTest::addColumn<QString>("refused");
        const struct {
            const char* name;
            bool dc;
            const char* pressedAt;
            const char* refused;
        } moments[] = {
            {"frequency", false, "outp 1", "freq 400.0"},
            {"second AC phase", false, "inst:nsel 1;:volt:ac 115.0", "inst:nsel 2;:volt:ac 115.0"},
            {"second DC phase", true, "inst:nsel 1;:volt:dc 115.0", "inst:nsel 2;:volt:dc 115.0"},
        };
        for (Link l : {Link::Lan, Link::Serial, Link::Gpib})
            for (bool inSend : {true, false}) {
                if (inSend && l != Link::Lan)
                    continue;
                for (const auto& m : moments)
                    for (const char* way : {"Abort", "Off", "close"})
                        QTest::addRow("%s, %s, %s, %s", linkName(l), inSend ? "in the send" : "in the pause", m.name,
                                      way)
                            << l << inSend << QString(way) << m.dc << QString(m.pressedAt) << QString(m.refused);
            }
    }
    void wayOutBeforeASetUpLine()
    {
        QFETCH(Link, link);
        QFETCH(bool, inSend);
        QFETCH(QString, way);
        QFETCH(bool, dc);
        QFETCH(QString, pressedAt);
        QFETCH(QString, refused);
        QVERIFY(startLink(link));
        // A pause after each command, for the press that comes in it.
        gCmdDelay = 20;
        // The program and the source agree before the run: relay open,
        // phases uncoupled, 50 Hz, 120 V AC and 28 V DC on each phase.
        src->withState([&](EmulatedSource::State& st) {
            st.out.outputOn = false;
            st.out.coupled = false;
            st.out.mode = dc ? "DC" : "AC";
            st.out.frequency = 50.0;
            for (auto& ph : st.out.phases) {
                ph.acVolt = 120.0;
                ph.dcVolt = 28.0;
            }
        });
        gOutputMode = dc ? OutputMode::Dc : OutputMode::Ac;
        gOutputOn = RelayState::Open;
        gThreePhase = PhaseMode::Three;
        gFrequency = 50;
        for (auto& ph : gPhaseSettings) {
            ph.ACVolt = 120;
            ph.DCVolt = 28;
        }
        dlg->answers = {true, true};  // Start's relay question; Off's question
        FakeSwitchingView view;
        view.snap = ThreeTable2Transients({true, true, true});
        switching::SwitchingTest test(view);

        // The moment is the program's, whatever the machine's load: the
        // click is posted from the program's own thread as the line is
        // handed to the link (its trace), taken in at the send's event pass
        // after the write; or from the first pause after it, once the
        // source has read the line, taken in before the next line.
        bool traced = false;
        bool posted = false;
        bool pressed = false;
        bool readInTime = true;
        const auto post = [&] {
            posted = true;
            QMetaObject::invokeMethod(qApp, [&] {
                pressed = true;
                PressWay(test, way);
            }, Qt::QueuedConnection);
        };
        gMonitorCommands = true;
        const QMetaObject::Connection atLine =
            QObject::connect(&BusTrace::instance(), &BusTrace::lineAdded, qApp, [&](const QString& line) {
                if (traced || line != pressedAt)
                    return;
                traced = true;
                if (inSend)
                    post();
            });
        clock->pausesPass = [&] {
            if (traced && !posted) {
                QDeadlineTimer deadline(5000);
                while (!src->log().contains(pressedAt) && !deadline.hasExpired())
                    QThread::msleep(1);
                readInTime = src->log().contains(pressedAt);
                post();
            }
            return false;
        };
        test.start();
        QObject::disconnect(atLine);
        clock->pausesPass = {};
        gMonitorCommands = false;
        QVERIFY2(readInTime, "the source did not read the line within 5 s");
        QVERIFY2(pressed, "the press did not come in the line's exchange");
        const QStringList log = settled();
        QStringList closing{"abort", checked("syst:err?")};
        if (way == "Off")
            closing << "outp 0";
        QVERIFY2(log.contains(pressedAt) && !log.contains(refused), qPrintable(log.join(", ")));
        QCOMPARE(log.mid(log.indexOf(pressedAt) + 1), closing);
        QCOMPARE(test.record().info.TestResult, QString("Test aborted by the operator"));

        const EmulatedSource::State st = src->state();
        QCOMPARE(float(gFrequency), float(st.out.frequency));
        for (size_t p = 0; p < 3; ++p) {
            QCOMPARE(float(gPhaseSettings[p].ACVolt), float(st.out.phases[p].acVolt));
            QCOMPARE(float(gPhaseSettings[p].DCVolt), float(st.out.phases[p].dcVolt));
        }
        QCOMPARE(st.out.outputOn, way != "Off");
        QCOMPARE(gOutputOn, st.out.outputOn ? RelayState::Closed : RelayState::Open);
        QCOMPARE(view.relayClosed, st.out.outputOn);
        stopLink();
    }
};

QTEST_MAIN(TestSwitchingAbortLinks)
#include "tst_switchingabortlinks.moc"

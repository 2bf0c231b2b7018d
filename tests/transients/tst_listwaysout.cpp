#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/StringTable.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PressWhen.h>
#include <support/QuickWaitClock.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrnstList.h>
#include <functional>

// The transient list window's own run ended by the operator in each of its
// phases, over LAN: Stop, or the window's close, while the lists are being
// written (the error read after them answered late) or while the transient
// runs (a status poll's wait). The run ends through its closing steps and
// nothing else of it reaches the source; a close then puts the source back
// in fixed modes and the window goes. No run outlives its window.
namespace {

enum class Way { Stop, Close };
enum class Phase { Programming, Polling };

const QStringList kClosingSteps = {"abort", "abort", "syst:err?"};
const QStringList kFixedModes = {"freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                 "volt:mode fix;:volt:slew:mode fix", "func:mode fix"};

}  // namespace
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Phase)

class TestListWaysOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadStringTable(QFINDTESTDATA("../../resources/strings.txt"));
        RegisterTransientsWindows();
    }
    void cleanup() { QVERIFY(CloseWindowsTheRegistryOpened()); }

    void runEndsWithItsWindow_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<Phase>("phase");
        QTest::newRow("Stop while the lists are written") << Way::Stop << Phase::Programming;
        QTest::newRow("close while the lists are written") << Way::Close << Phase::Programming;
        QTest::newRow("Stop while the transient runs") << Way::Stop << Phase::Polling;
        QTest::newRow("close while the transient runs") << Way::Close << Phase::Polling;
    }
    void runEndsWithItsWindow()
    {
        QFETCH(Way, way);
        QFETCH(Phase, phase);
        LanFixture fx;
        QVERIFY(fx.connect(false));
        QuickWaitClock clock;
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
        gOutputMode = OutputMode::Ac;
        gFrequency = 60;
        gFreqMin = 45;
        gFreqMax = 1200;
        gAcVoltLimitHigh = 300;
        gOptions[Option::Advanced] = true;
        gRelayHoldoff = 100;
        gWaveformNames[0] = "SINUSOID";
        gOutputOn = RelayState::Open;

        QPointer<frmTrnstList> w = OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList");
        QVERIFY2(w && OpenedByRegistry(w), "the list window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // A phase-A voltage step of a second, twenty times over.
        w->setCell(1, 1, "1");
        w->setCell(1, 4, "120.0");
        w->setCell(1, 5, "max");
        w->setCell(1, 6, "SINUSOID");
        w->setCell(1, 13, "0");
        w->txtRepeat->setText("20");
        fx.src.clearLog();
        // The source answers late; the error read after the lists, 2.5 s late.
        fx.src.setReplyDelay(120);
        if (phase == Phase::Programming)
            fx.src.setSlowReply("syst:err?", 2500);

        qsizetype atPress = -1;
        PressOnce press(
            [&] {
                const QStringList log = fx.src.log();
                return phase == Phase::Programming ? log.contains("syst:err?") : log.count("trig:stat?") >= 2;
            },
            [&] {
                atPress = fx.src.log().size();
                if (way == Way::Close)
                    w->close();
                else
                    w->cmdStop->click();
            });
        w->cmdStart_Click();  // returns once the run has ended
        QVERIFY(press.done());
        // The window goes once its run has ended, and only then.
        if (way == Way::Close)
            QTRY_VERIFY(!w);
        else
            QVERIFY(w);
        // A press that cut a wait short leaves its reply on the way: the link
        // puts itself back in step with the probe before the next query.
        const auto after = [&] {
            QStringList l = fx.src.log().mid(atPress);
            l.removeIf(exchange::IsProbeLine);
            return l;
        };
        const QStringList expected = kClosingSteps + (way == Way::Close ? kFixedModes : QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(after(), expected, 10000);
        QTest::qWait(300);
        QCOMPARE(after(), expected);

        const EmulatedSource::State s = fx.src.state();
        QVERIFY(!s.lists.running);
        if (phase == Phase::Programming) {
            // The transient never started and the relay stayed open.
            QCOMPARE(s.lists.initCount, 0);
            QVERIFY(!s.out.outputOn);
        }
        if (way == Way::Close) {
            QCOMPARE(s.out.freqMode, QString("FIX"));
            QVERIFY(s.out.coupled);
            QVERIFY(!s.lists.phases[0].voltList && !s.lists.phases[0].slewList && !s.lists.phases[0].funcList);
        } else {
            QCOMPARE(w->StatusBar1->text(), QString("Transient execution aborted by operator."));
            QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());
            QVERIFY(fx.dlg.shown.isEmpty());
            QVERIFY(CloseWindowsTheRegistryOpened());
        }
        QVERIFY(!RunInProgress());
        fx.src.setReplyDelay(0);
    }
};

QTEST_MAIN(TestListWaysOut)
#include "tst_listwaysout.moc"

// Rows of the abort table: the measurement log cycle and the watt-hour
// meter. Neither has an abort of its own: a Stop lets the pass or the tick
// in progress read to its end (its readings are queries), and then nothing
// more of it goes to the source but the meter's own stop.
#include "AbortWaysCase.h"
#include "ReadingSetups.h"
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The reply delay of a case: 100 to 150 ms, different from case to case.
int lateMs(Stage s, Way w) { return 100 + (int(s) * 13 + int(w) * 31) % 51; }

// The lines of a text file, CR LF or LF ended, the last one kept even when
// it has no line end (a line cut short shows as one field too few).
QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// One tick of a three-phase meter, as the source receives it.
const QStringList kThreePhaseTick = {"whm:etim?", "inst:coup none", "inst:nsel 1", "whm:who?", "inst:nsel 2",
                                     "whm:who?",  "inst:nsel 3",    "whm:who?",    "inst:coup all", "whm:who?"};

}  // namespace

namespace abortways {

// The 1-s log of phase A's voltage (overwritten, a serial-number stamp):
// stopped or closed in the second pass's frequency reading, whose voltage
// reading still goes out so that its line is whole, or in the wait after
// the first pass. No pass begins after the press (a pass begins with its
// frequency query); the file holds the creation line, the header and one
// whole line for every pass that ran.
void measurementLog(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gThreePhase = PhaseMode::Single;
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gVoltAverage = 1;
    gCurrAverage = 1;
    gFieldSeparator = '\t';
    QTemporaryDir dir;
    LogSettingRec& rec = VoltageLogOfPhaseA(dir.filePath("meas.txt"));
    const RowWindowsClosedAtEnd closed;
    QPointer<frmMeas> w = OpenRowWindow<frmMeas>("frmMeas");
    QVERIFY_OPENED_BY_REGISTRY(w);
    w->optMode[1]->setChecked(true);
    QVERIFY(w->chkLog->isChecked());
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    const QString frequency = QStringLiteral("meas:freq?");
    const QString voltage = QStringLiteral("fetc:volt:ac?");
    std::function<bool()> ready = stage == Stage::Measurement
                                      ? Received(b.src(), frequency, 2)
                                      : std::function<bool()>([&] {
                                            // The first pass read whole, its line written.
                                            return !gMeasBusy && !gQueryBusy && b.src().log().count(voltage) == 1;
                                        });
    PressWhen press(ready, [&] {
        b.mark();
        if (way == Way::Close)
            w->close();
        else
            w->cmdStop->click();
    });
    w->cmdMeas_Click();
    b.end(seen);
    const int passes = stage == Stage::Measurement ? 2 : 1;
    QCOMPARE(b.src().log().count(frequency), passes);
    // The program's close refuses the rest of the pass in progress: only
    // the passes read whole have a line (at a moment of the transcript,
    // the program may end before the first pass has read its voltage).
    const int whole = !ProgramWay(way) ? passes : MomentMode() ? int(b.src().log().count(voltage)) : 1;
    QCOMPARE(b.src().log().count(voltage), whole);
    if (w) {
        seen.stillRunning = !gIdle || w->isBusy() || !w->cmdMeas->isEnabled();
        w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // Creation line, header, a line a pass; every data line has the
    // header's fields.
    const QStringList lines = fileLines(rec.FileName);
    QCOMPARE(lines.size(), 2 + whole);
    const qsizetype fields = lines.at(1).split('\t').size();
    for (qsizetype i = 2; i < lines.size(); ++i)
        QCOMPARE(lines.at(i).split('\t').size(), fields);
    // No pass read whole: the log has no line of its own, and its window
    // went with the program.
    seen.record = lines.size() > 2 ? lines.last() : QStringLiteral("closed");
    rec = LogSettingRec();
}

// A three-phase source's meter, started from the window, read once a second:
// stopped (S&top) or closed while the first phase's watt-hours are asked in
// the second tick, or in the pause between two ticks. The tick in progress
// reads to its end, coupling all phases again; no tick begins after the
// press (a tick begins with the elapsed time). Stop then sends the meter's
// stop; a close, or the program's end, sends nothing: the meter in the
// source runs on.
void wattHourMeter(Stage stage, Way way, AbortSeen& seen)
{
    AbortBench b(lateMs(stage, way));
    QVERIFY(b.connected);
    gThreePhase = PhaseMode::Three;
    gFrequency = 60;
    b.src().setThreePhase(true);
    b.src().withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = false;
    });
    const RowWindowsClosedAtEnd closed;
    QPointer<frmWattHour> w = OpenRowWindow<frmWattHour>("frmWattHour");
    QVERIFY_OPENED_BY_REGISTRY(w);
    QCoreApplication::processEvents();
    b.settledLog();
    b.src().clearLog();
    w->cmdStart->click();
    QVERIFY(w->tmrUpdate->isActive());
    // The moments are counted from the first tick on: the start is in.
    b.settledLog();
    // The meter's reading is no run of the program's: it goes on while the
    // window's timer reads, or a tick is under way.
    gMoment.runGoesOn = [&w] { return w && (w->tmrUpdate->isActive() || w->meter().inTick()); };
    const struct Forget {
        ~Forget() { gMoment.runGoesOn = {}; }
    } forget;
    const QString elapsed = QStringLiteral("whm:etim?");
    std::function<bool()> ready =
        stage == Stage::Measurement
            ? ReceivedAfter(b.src(), elapsed, QStringLiteral("whm:who?"), kThreePhaseTick.count("whm:who?") + 1)
            : std::function<bool()>([&] {
                  return w && !w->meter().inTick() && !gQueryBusy && b.src().log().count(elapsed) == 1 &&
                         b.src().log().last() == QStringLiteral("whm:who?");
              });
    PressWhen press(ready, [&] {
        b.mark();
        if (way == Way::Close)
            w->close();
        else
            w->cmdStop->click();
    });
    // Stopped: the stop out; closed: the window gone; ended with the
    // program: its shut-down over. Then two more periods, in which a timer
    // left armed would tick.
    QTRY_VERIFY_WITH_TIMEOUT(press.done() && (!w || (way == Way::Abort && !w->stopPending()) ||
                                              (ProgramWay(way) && !w->isVisible())),
                             15000);
    QTest::qWait(2 * 1000 + 200);
    b.end(seen);
    const QStringList log = b.src().log();
    const int ticks = stage == Stage::Measurement ? 2 : 1;
    // Every line the meter sent belongs to a whole tick, the stop last. The
    // program's close refuses the rest of the tick in progress: what went
    // before the signal is ticks or the start of one (the table checks the
    // lines after it).
    QCOMPARE(log.first(), QString("whm:stat 1"));
    QStringList expected{"whm:stat 1"};
    for (int i = 0; i < ticks; ++i)
        expected += kThreePhaseTick;
    if (way == Way::Abort)
        expected << "whm:stat 0";
    // At a moment of the transcript the ticks before the press are as many
    // as came; the table checks the lines after it.
    if (ProgramWay(way) || MomentMode())
        QCOMPARE(log.mid(0, b.atPress).join(" | "), expected.mid(0, b.atPress).join(" | "));
    else
        QCOMPARE(log.join(" | "), expected.join(" | "));
    if (w) {
        seen.record = w->windowTitle();
        // Hidden by the program's end, the window is never seen again: its
        // timer alone tells whether it still reads.
        seen.stillRunning = w->tmrUpdate->isActive() ||
                            (!ProgramWay(way) && (!w->cmdStart->isEnabled() || w->cmdStop->isEnabled()));
        w->close();
    } else {
        seen.record = QStringLiteral("closed");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // A close leaves the source's meter running; a stop stops it.
    bool running = false;
    b.src().withState([&](EmulatedSource::State& s) { running = s.meas.whmRunning; });
    QCOMPARE(running, way != Way::Abort);
    b.src().setThreePhase(false);
}

}  // namespace abortways

// While a run goes on the source is the run's: nothing another window does
// reaches it. Every window the registry opens (so a new window is covered
// as it is registered) is opened idle before the run, or asked for from
// inside the run's wait; then, from inside that wait, each enabled button
// and menu or tool-bar item of every window up is pressed, then Escape and
// its close, as an operator beside the run would. The running window's own
// controls are pressed during its own run too, but for the ways its run
// declares to end it. The source on LAN answers 100 to 300 ms late. One run
// kind per test entry (TORVIMO_BESIDE_RUN; the monitors, whose rule is the
// opposite, have tests of their own).
//
// Beside the log, a monitor, the presses act as in an idle program: their
// lines go out between two passes, the log writes the lines it writes alone.
//
// Beside a run the source receives nothing from the presses: what it receives while the
// run goes on is, line for line and in order, what it receives beside the
// window left idle (a poll repeated in a row counted once, its number of
// turns being a matter of time), the run ends with the same record, and
// after it the source gets nothing the operator did not do after it (a
// window asked for during the run sets the source up then, as when asked
// for after the run). Nor does the program's own state change: a snapshot
// of every open window's widgets and report record, of the stored source
// state and of the data folders' files, taken before and after each press,
// is the same but for the word in the window pressed when the press was
// refused; a press that is not refused changes only its own window's
// widgets, and none runs on to the wire.
#include "BesideARun.h"
#include "BesideRecords.h"
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/ProgramSnapshot.h>
#include <support/RegisteredWindowProbe.h>
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>
#include <core/ui/SourceDoor.h>
#include <platform/Paths.h>

namespace {

struct Press {
    QString name;
    std::function<void()> act;
};

bool inMenuOrToolBar(const QAction* a)
{
    for (QObject* o : a->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o) || qobject_cast<QToolBar*>(o))
            return true;
    return false;
}

QString nameOf(const QObject* o, const QString& text)
{
    return o->objectName().isEmpty() ? QString(text).remove('&') : o->objectName();
}

// Every enabled button and menu or tool-bar item the window shows, in the
// order the window holds them, then Escape (to the control with the focus)
// and the window's close. A window an earlier press closed (its Exit) takes
// no more input, as on the desktop: it is gone once its handlers unwind.
QList<Press> PressesIn(QWidget* w)
{
    QList<Press> out;
    const QPointer<QWidget> window = w;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(w) || !b->isEnabled() || b->window() != w)
            continue;
        out.append({nameOf(b, b->text()), [b = QPointer<QAbstractButton>(b), window] {
                        if (b && b->isEnabled() && window && window->isVisible())
                            b->click();
                    }});
    }
    for (QAction* a : w->findChildren<QAction*>()) {
        if (!a->isEnabled() || a->isSeparator() || a->menu() || a->text().isEmpty() || !inMenuOrToolBar(a))
            continue;
        out.append({nameOf(a, a->text()), [a = QPointer<QAction>(a), window] {
                        if (a && a->isEnabled() && window && window->isVisible())
                            a->trigger();
                    }});
    }
    out.append({QStringLiteral("Escape"), [w = QPointer<QWidget>(w)] {
                    if (!w || !w->isVisible())
                        return;
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus && focus->window() == w ? focus : w.data(), Qt::Key_Escape);
                }});
    out.append({QStringLiteral("close"), [w = QPointer<QWidget>(w)] {
                    if (w && w->isVisible())
                        w->close();
                }});
    return out;
}

// The word a window shows for a press refused beside the run (at its door,
// or on its controls disabled while the run holds the source).
bool IsRefusalWord(const QString& state)
{
    return state.contains(QLatin1String(" holds the AC source")) || state.contains(QLatin1String("Not started: ")) ||
           state.contains(ui::RunKeepsItsValuesText);
}

// The runs whose window the operator can press in during its own run (the
// others run with no window of their own here).
bool RunsInAWindow(Run run)
{
    switch (run) {
    case Run::List:
    case Run::Table:
    case Run::Modulation:
    case Run::Switching:
    // The sweeping window's own controls are pressed in its sweep by the
    // acquisition's own tests.
    case Run::Acquisition: return false;
    default: return true;
    }
}

// The controls a run declares to act during it (Abort, Stop, Skip, the
// relay's Off, a measurement's abort: each ends the run or what it waits
// on), and the ways out through its closing path (Exit, Escape, close).
bool EndsTheRun(const QString& name)
{
    static const QRegularExpression ends(
        QStringLiteral("^(cmd|mnu[A-Z]?)?(abort|stop|skip|off|exit)\\w*$|^cmd\\w*off$|^open output relay|^(escape|close)$"),
        QRegularExpression::CaseInsensitiveOption);
    return ends.match(name).hasMatch();
}

// The controls a window's run keeps live beyond those (its window says so:
// the sequencer's mode is switched during a run and takes effect at the
// next step; clearing its loop mode ends a loop run after the pass).
bool KeptLiveInItsRun(const QWidget* w, const QString& name)
{
    static const QHash<QString, QStringList> live{
        {QStringLiteral("frmSequencer"), {"Normal", "Single Step", "Run in loop mode"}},
    };
    return live.value(w->objectName()).contains(name);
}

// Which half of the table this test entry runs (TORVIMO_BESIDE_PART:
// "before", the windows opened before the run; "during", those asked for
// during it and the running window's own controls); both when not given.
bool InThisPart(const char* part)
{
    const QByteArray p = qgetenv("TORVIMO_BESIDE_PART");
    return p.isEmpty() || p == part;
}
#define SKIP_UNLESS_PART(part)                                                                   \
    do {                                                                                         \
        if (!InThisPart(part))                                                                   \
            QSKIP("run in the " part " entry of this run kind");                                 \
    } while (false)

// The rows of the registered windows this test entry takes
// (TORVIMO_BESIDE_SHARE "k/n": every n-th window from the k-th on, so the
// costly half of a run kind is spread over entries that run side by
// side); all when not given.
bool InThisShare(qsizetype index)
{
    const QList<QByteArray> share = qgetenv("TORVIMO_BESIDE_SHARE").split('/');
    const int k = share.value(0).toInt(), n = share.value(1).toInt();
    return n <= 0 || index % n == k - 1;
}
void AddTheRowsOfThisShare()
{
    QTest::addColumn<QString>("window");
    const QStringList all = RegisteredWindows();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (InThisShare(i))
            QTest::newRow(qPrintable(all.at(i))) << all.at(i);
}

// The folders a run's or a window's files are in.
QStringList DataFolders(const Bench& b) { return {paths::userDataFolder(), b.files.path()}; }

// Presses each of `presses` in `w`, the state taken before and after each
// (but for the windows in `leave`); the faults found go to `changed`.
// With `answer`, every box a press opens is answered Yes (or OK) and every
// file chooser with a new file of the bench's folder, as an operator who
// goes on does; else they are left as the bench answers them (No, none).
void PressEach(const QList<Press>& presses, QWidget* w, const Bench& b, const QSet<QWidget*>& leave,
               QStringList& pressed, QStringList& changed, bool answer = false)
{
    for (const Press& p : presses) {
        pressed << p.name;
        const beside::State before = beside::take(leave, DataFolders(b));
        const auto answers = b.dlg->answers;
        const auto files = b.dlg->files;
        if (answer) {
            b.dlg->answers = {true, true, true};
            b.dlg->files = {b.files.filePath("chosen-during-the-run.txt")};
        }
        p.act();
        b.dlg->answers = answers;
        b.dlg->files = files;
        const beside::State after = beside::take(leave, DataFolders(b));
        const bool closes = p.name == QLatin1String("Escape") || p.name == QLatin1String("close") ||
                            p.name.contains(QLatin1String("Exit"));
        for (const QString& f : beside::faults(before, after, w, IsRefusalWord, closes))
            changed << p.name + ": " + f;
    }
}

// The lines in the order they came, a block of up to eight lines repeated
// in a row kept once: how many turns a poll of several queries (a status
// and the readings after it) takes is a matter of time.
QStringList CycleShape(const QStringList& log)
{
    QStringList out;
    for (const QString& line : log) {
        out << line;
        for (bool folded = true; folded;) {
            folded = false;
            for (qsizetype n = 1; n <= 8 && 2 * n <= out.size(); ++n)
                if (out.mid(out.size() - n) == out.mid(out.size() - 2 * n, n)) {
                    out.resize(out.size() - n);
                    folded = true;
                    break;
                }
        }
    }
    return out;
}

// A run's record with the fields of its log's lines given once for a row
// of lines of one form: how many lines a log gets while the run polls is a
// matter of time, their form is not.
QString RecordShape(const QString& record)
{
    static const QRegularExpression repeated(QStringLiteral("\\b(\\d+)(?: \\1\\b)+"));
    return QString(record).replace(repeated, QStringLiteral("\\1"));
}

// The lines of `lines` that are not among `expected`.
QStringList NotAmong(const QStringList& lines, const QStringList& expected)
{
    const QSet<QString> known(expected.begin(), expected.end());
    QStringList out;
    for (const QString& l : lines)
        if (!known.contains(l))
            out << l;
    return out;
}

// Where two transcripts part: the lines from a little before the first that
// differs, of each.
QString Parting(const QStringList& seen, const QStringList& alone)
{
    qsizetype i = 0;
    while (i < seen.size() && i < alone.size() && seen.at(i) == alone.at(i))
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 3);
    return QString("from line %1:\n%2\n--- the run alone:\n%3")
        .arg(from + 1)
        .arg(seen.mid(from, 12).join('\n'), alone.mid(from, 12).join('\n'));
}

}  // namespace

class TestBesideRunWindows : public QObject {
    Q_OBJECT

    // Opens the window idle on a fresh bench and runs this program's run
    // beside it; with `press`, every control of the window is pressed from
    // inside the run's first wait for a reply (their names in `pressed`).
    void runBeside(const QString& window, bool press, RunSeen& seen, QStringList& pressed, QStringList& changed,
                   QStringList& after)
    {
        Bench b;
        QVERIFY(b.ready);
        const Run run = RunOfThisProgram();
        const bool opened = ActOnOpenedWindow(this, window, [&](QWidget* w) {
            // What the window sets up as it opens has gone out before the run.
            QTest::qWait(300);
            b.settledLog();
            WindowCloser closer(b.main.get());
            RunOn(b, run, 100 + int(qHash(window) % 201),
                  [&] {
                      // The program has one window of a kind: the run's own
                      // is no idle window beside it.
                      if (RunWindows().contains(w))
                          m_runsOwnWindow = true;
                      if (!press || m_runsOwnWindow)
                          return;
                      QList<Press> presses = PressesIn(w);
                      // Beside the log, whose measurement window this bench
                      // makes itself, a press that shows the program's
                      // measurement window would bring up a second one (the
                      // program has one: it is the log's).
                      if (run == Run::Log)
                          presses.removeIf([](const Press& p) { return p.name == QLatin1String("Monitor output."); });
                      PressEach(presses, w, b, RunWindows(), pressed, changed);
                  },
                  seen);
            b.src->setReplyDelay(0);
            // What comes once the run has ended.
            QTest::qWait(300);
            after = b.settledLog().mid(seen.start + seen.during.size());
        });
        QVERIFY2(opened, "the window did not open");
        b.settledLog();
    }

    // On a fresh bench the run, `window` asked for from inside its wait
    // (`during`; every window up then pressed through) or once it has
    // ended; the source's lines from the run's start until the window has
    // opened and set up, then every window that came up is closed.
    void openWithTheRun(const QString& window, bool during, RunSeen& seen, QStringList& pressed,
                        QStringList& changed, QStringList& cameUp, QStringList& lines)
    {
        Bench b;
        QVERIFY(b.ready);
        const Run run = RunOfThisProgram();
        const QSet<QWidget*> before = ShownWindows();
        RunOn(b, run, 100 + int(qHash(window) % 201),
              [&] {
                  if (!during)
                      return;
                  OpenRegisteredWindow(window);
                  const QSet<QWidget*> leave = RunWindows();
                  for (QWidget* w : ShownWindows()) {
                      if (before.contains(w) || leave.contains(w))
                          continue;
                      cameUp << w->objectName();
                      PressEach(PressesIn(w), w, b, leave, pressed, changed);
                  }
              },
              seen);
        b.src->setReplyDelay(0);
        if (!during)
            OpenRegisteredWindow(window);
        QTRY_VERIFY_WITH_TIMEOUT(!WindowWaitsForRun(window) && !ExchangeWaiting(), 20000);
        QTest::qWait(300);
        lines = b.settledLog().mid(seen.start);
        // Gone before the next bench (a window of one instance left over
        // would open again without its set-up); its questions answered No.
        b.dlg->answers = {false, false, false, false};
        for (QWidget* w : ShownWindows()) {
            if (before.contains(w))
                continue;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        b.settledLog();
    }

    // On a fresh bench this program's run, its window's own controls
    // pressed from inside its wait when `press` (but those that end the
    // run: `left`); what comes after the run in `after`.
    void ownRun(bool press, RunSeen& seen, QStringList& pressed, QStringList& left, QStringList& changed,
                QStringList& after)
    {
        Bench b;
        QVERIFY(b.ready);
        RunOn(b, RunOfThisProgram(), 150,
              [&] {
                  if (!press)
                      return;
                  for (QWidget* w : RunWindows()) {
                      QList<Press> presses;
                      for (const Press& p : PressesIn(w))
                          if (EndsTheRun(p.name) || KeptLiveInItsRun(w, p.name))
                              left << p.name;
                          else
                              presses << p;
                      // The running window's own widgets are compared too;
                      // its file actions are answered as if to go on.
                      PressEach(presses, w, b, {}, pressed, changed, true);
                  }
              },
              seen);
        b.src->setReplyDelay(0);
        QTest::qWait(300);
        after = b.settledLog().mid(seen.start + seen.during.size());
    }

    bool m_runsOwnWindow = false;

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // One row per registered window, beside the run this program is given:
    // the run with the window open idle beside it, and again with the
    // window's controls pressed during it.
    void everyPressInAnIdleWindowSendsNothing_data() { AddTheRowsOfThisShare(); }
    void everyPressInAnIdleWindowSendsNothing()
    {
        QFETCH(QString, window);
        SKIP_UNLESS_PART("before");
        // A monitor runs in its own window, of which the program has one:
        // that window is the running one, not an idle one beside it.
        if (RunOfThisProgram() == Run::Log && window == QLatin1String("frmMeas"))
            QSKIP("the 1 s log runs in the measurement window, of which the program has one");
        if (RunOfThisProgram() == Run::HarmonicLog && window == QLatin1String("frmHMeas"))
            QSKIP("the harmonic log runs in the harmonic window, of which the program has one");
        if (RunOfThisProgram() == Run::Trace && window == QLatin1String("frmTMeas"))
            QSKIP("trace capture runs in the trace window, of which the program has one");
        if (RunOfThisProgram() == Run::WattHour && window == QLatin1String("frmWattHour"))
            QSKIP("the watt-hour meter runs in its own window, of which the program has one");
        // Between two ticks the meter holds nothing and no monitor goes on, so
        // the ripple test's Start is not refused: the whole test runs inside
        // the press and the row does not end within the entry's time. Open:
        // whether a run's Start beside the running meter is to be refused
        // as beside the other monitors.
        if (RunOfThisProgram() == Run::WattHour && window == QLatin1String("frmDCRipple"))
            QSKIP("beside the watt-hour meter a run's Start is taken between two ticks (open question)");
        RunSeen idle, pressedBeside;
        QStringList pressed, changed, idleAfter, pressedAfter;
        m_runsOwnWindow = false;
        runBeside(window, false, idle, pressed, changed, idleAfter);
        if (QTest::currentTestFailed())
            return;
        if (m_runsOwnWindow)
            QSKIP("the run goes on in this window (the program has one of it): its own controls are the "
                  "running window's entries");
        QVERIFY2(!idle.during.isEmpty(), "the run sent nothing");
        runBeside(window, true, pressedBeside, pressed, changed, pressedAfter);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(pressed.size() > 2, qPrintable("pressed: " + pressed.join(", ") + "\nthe run sent: " +
                                                 pressedBeside.during.join(" / ") + "\nits record: " + pressedBeside.record));
        if (IsMonitor(RunOfThisProgram())) {
            // Beside a monitor every press acts as in an idle program: what
            // it sends goes out between two passes, never inside one, and
            // the log ends with the lines it writes alone.
            const QString broken = BrokenPass(RunOfThisProgram(), idle.during, pressedBeside.during);
            QVERIFY2(broken.isEmpty(), qPrintable(broken + "\npressed: " + pressed.join(", ")));
            QCOMPARE(pressedBeside.record, idle.record);
            return;
        }
        const QStringList shape = CycleShape(pressedBeside.during);
        const QStringList idleShape = CycleShape(idle.during);
        QVERIFY2(shape == idleShape, qPrintable("received during the run " + Parting(shape, idleShape) +
                                               "\npressed: " + pressed.join(", ")));
        QCOMPARE(RecordShape(pressedBeside.record), RecordShape(idle.record));
        QVERIFY2(changed.isEmpty(), qPrintable("the program's state changed:\n" + changed.join('\n')));
        const QStringList held = NotAmong(pressedAfter, idleAfter);
        QVERIFY2(held.isEmpty(), qPrintable("received after the run, pressed during it: " + held.join(" | ")));
    }

    // One row per registered window, asked for (as its menu asks) from
    // inside the run's wait: every window that comes up then is pressed
    // through as above. The run sends what it sends alone and ends with the
    // same record; after it the source gets the window's opening set-up,
    // as when the window is asked for right after the run, and nothing
    // else.
    void everyPressInAWindowOpenedDuringTheRunSendsNothing_data() { AddTheRowsOfThisShare(); }
    void everyPressInAWindowOpenedDuringTheRunSendsNothing()
    {
        QFETCH(QString, window);
        SKIP_UNLESS_PART("during");
        if (IsMonitor(RunOfThisProgram()))
            QSKIP("beside a monitor every window works between its exchanges (its own tests)");
        RunSeen alone, during;
        QStringList pressed, changed, cameUp, aloneLines, duringLines;
        openWithTheRun(window, false, alone, pressed, changed, cameUp, aloneLines);
        if (QTest::currentTestFailed())
            return;
        openWithTheRun(window, true, during, pressed, changed, cameUp, duringLines);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!alone.during.isEmpty(), "the run sent nothing");
        QCOMPARE(RecordShape(during.record), RecordShape(alone.record));
        QVERIFY2(changed.isEmpty(), qPrintable("the program's state changed:\n" + changed.join('\n')));
        // The run's lines and the opening's, in both: the same lines (once the
        // run has ended, a window's meter read after it and the opening that
        // waited may come in either order, and a meter's turns are a matter
        // of time).
        const QStringList extra = NotAmong(duringLines, aloneLines);
        const QStringList missing = NotAmong(aloneLines, duringLines);
        QVERIFY2(extra.isEmpty() && missing.isEmpty(),
                 qPrintable("received from the run's start on, not as when asked for after the run: " +
                            extra.join(" | ") + "\nnot received: " + missing.join(" | ") + "\nthe whole: " +
                            Parting(CycleShape(duringLines), CycleShape(aloneLines)) + "\ncame up during the run: " +
                            cameUp.join(", ") + "\npressed: " + pressed.join(", ")));
    }

    // The running window's own controls, pressed from inside its own run's
    // wait: all but the ways its run declares to end it (Abort, Stop, Skip,
    // Off, the close and Escape of its closing path) are refused, its file
    // and entry actions whole. The run sends what it sends alone and ends
    // with the same record; nothing of the presses goes out after it.
    void ownControlsDuringItsOwnRunChangeNothing()
    {
        SKIP_UNLESS_PART("during");
        if (!InThisShare(0))
            QSKIP("run in the entry of the first share of this run kind");
        const Run run = RunOfThisProgram();
        if (IsMonitor(run))
            QSKIP("beside a monitor every window works between its exchanges (its own tests)");
        if (!RunsInAWindow(run))
            QSKIP("this run goes on without a window of its own here");
        RunSeen alone, pressedInRun;
        QStringList pressed, left, changed, aloneAfter, pressedAfter;
        ownRun(false, alone, pressed, left, changed, aloneAfter);
        if (QTest::currentTestFailed())
            return;
        ownRun(true, pressedInRun, pressed, left, changed, pressedAfter);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!pressed.isEmpty(), qPrintable("nothing to press; left: " + left.join(", ")));
        qInfo("pressed in the running window: %s; left to its run: %s", qPrintable(pressed.join(", ")),
              qPrintable(left.join(", ")));
        const QStringList shape = CycleShape(pressedInRun.during);
        const QStringList aloneShape = CycleShape(alone.during);
        QVERIFY2(shape == aloneShape, qPrintable("received during the run " + Parting(shape, aloneShape) +
                                                 "\npressed: " + pressed.join(", ")));
        QCOMPARE(RecordShape(pressedInRun.record), RecordShape(alone.record));
        QVERIFY2(changed.isEmpty(), qPrintable("the program's state changed:\n" + changed.join('\n') +
                                               "\nleft to the run: " + left.join(", ")));
        const QStringList held = NotAmong(pressedAfter, aloneAfter);
        QVERIFY2(held.isEmpty(), qPrintable("received after the run, pressed during it: " + held.join(" | ")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBesideRunWindows)
#include "tst_besiderunwindows.moc"

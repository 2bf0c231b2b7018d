// While a run goes on the source is the run's: nothing another window does
// reaches it. Every window the registry opens (so a new window is covered
// as it is registered) is opened idle before the run; then, from inside the
// run's wait for a reply, each of its enabled buttons and menu or tool-bar
// items is pressed, then Escape and its close, as an operator beside the
// run would. The source on LAN answers 100 to 300 ms late. One run per test
// program (TORVIMO_BESIDE_RUN): a transient list, a test-table run, the
// sequencer, a modulation, the 1 s measurement log, a switching run and a
// test-table window's all-frequency EUT acquisition.
//
// Beside the log, a monitor, the presses act as in an idle program: their
// lines go out between two passes, the log writes the lines it writes alone.
//
// Beside a run the source receives nothing from the presses: what it receives while the
// run goes on is, line for line and in order, what it receives beside the
// window left idle (a poll repeated in a row counted once, its number of
// turns being a matter of time), and the run ends with the same record.
// Nor does the program's own state change: a snapshot of every open
// window's widgets and of the stored source state, taken before and after
// each press, is the same but for the word in the window pressed when the
// press was refused; a press that is not refused changes only its own
// window, and none runs on to the wire.
#include "BesideARun.h"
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
#include <QToolBar>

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
    return state.contains(QLatin1String(" holds the AC source")) || state.contains(QLatin1String("Not started: "));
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
    void runBeside(const QString& window, bool press, RunSeen& seen, QStringList& pressed, QStringList& changed)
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
                      if (!press)
                          return;
                      for (const Press& p : PressesIn(w)) {
                          // Beside the log, whose measurement window this
                          // bench makes itself, a press that shows the
                          // program's measurement window would bring up a
                          // second one (the program has one: it is the log's).
                          if (run == Run::Log && p.name == QLatin1String("Monitor output."))
                              continue;
                          pressed << p.name;
                          const ProgramSnapshot before = TakeProgramSnapshot(RunWindows());
                          p.act();
                          const ProgramSnapshot after = TakeProgramSnapshot(RunWindows());
                          for (const QString& f : PressFaults(before, after, w, IsRefusalWord))
                              changed << p.name + ": " + f;
                      }
                  },
                  seen);
            b.src->setReplyDelay(0);
        });
        QVERIFY2(opened, "the window did not open");
        b.settledLog();
    }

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
    void everyPressInAnIdleWindowSendsNothing_data() { AddRegisteredWindowRows(); }
    void everyPressInAnIdleWindowSendsNothing()
    {
        QFETCH(QString, window);
        if (RunOfThisProgram() == Run::Log && window == QLatin1String("frmMeas"))
            QSKIP("the 1 s log runs in the measurement window, of which the program has one");
        RunSeen idle, pressedBeside;
        QStringList pressed, changed;
        runBeside(window, false, idle, pressed, changed);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!idle.during.isEmpty(), "the run sent nothing");
        runBeside(window, true, pressedBeside, pressed, changed);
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
        const QStringList shape = Shape(pressedBeside.during);
        const QStringList idleShape = Shape(idle.during);
        QVERIFY2(shape == idleShape, qPrintable("received during the run " + Parting(shape, idleShape) +
                                               "\npressed: " + pressed.join(", ")));
        QCOMPARE(pressedBeside.record, idle.record);
        QVERIFY2(changed.isEmpty(), qPrintable("the program's state changed:\n" + changed.join('\n')));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestBesideRunWindows)
#include "tst_besiderunwindows.moc"

// Every way out at every stage of a window's opening. A window's opening
// (its construction, its show and the activation that comes with it) is a
// run of its own: a close in any of its waits, a pause or a reply's wait,
// stops the opening, and then the window's closing steps run once. Each
// window the registry opens whose opening talks to the source is opened
// over a LAN link whose replies come late, and left by its close box, by
// Escape (a dialog) and by the program's end (SIGTERM to the program beside
// it) as it shows, and in the wait that follows each line its opening
// sends. Past the lines of the opening as far as it ran, the source receives
// only what the window's own close after a whole opening sends (the
// program's end: only the shut-down's lines), and the window's ways out
// leave the emulated source as that close does.
#include "AbortWaysCase.h"
#include "WayOutLines.h"
#include <core/Exchange.h>
#include <platform/Clock.h>
#include <core/InputHold.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/PressWhen.h>
#include <support/RegisteredWindowProbe.h>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <map>

namespace {

// How the opening is left: the window's close box, Escape in a dialog, the
// program's end.
enum class OpeningWay { CloseBox, Escape, ProgramEnd };

QString openingWayName(OpeningWay w)
{
    switch (w) {
    case OpeningWay::CloseBox: return QStringLiteral("close box");
    case OpeningWay::Escape: return QStringLiteral("Escape");
    case OpeningWay::ProgramEnd: return QStringLiteral("program end");
    }
    return {};
}

// The replies of the link come this late, as over a network.
constexpr int ReplyDelayMs = 20;

// The state a way out leaves: the outputs and lists, the output mode, the
// user waveforms (a register defined and not filled shows as such) and the
// waveform limit checks.
struct OpeningEnd {
    SourceEnd source;
    QString mode;
    QStringList waveforms;
    bool limitChecks = false;
    bool operator==(const OpeningEnd&) const = default;

    static OpeningEnd of(const EmulatedSource::State& s)
    {
        OpeningEnd e;
        e.source = SourceEnd::of(s);
        e.mode = s.out.mode;
        for (const auto& w : s.waveforms)
            e.waveforms << w.name.toUpper() + (w.points.isEmpty() ? " (empty)" : "");
        e.waveforms.sort();
        e.limitChecks = s.waveformMemory.limitChecks;
        return e;
    }
    QString text() const
    {
        return source.text() + "\nmode " + mode + "; waveforms: " + waveforms.join(", ") +
               "; limit checks " + (limitChecks ? "on" : "off");
    }
};

// A case's outcome.
struct OpeningSeen {
    bool shown = false;        // the window came up
    bool byRegistry = false;   // ... brought up by the registry's opener
    bool dialog = false;       // ... as a dialog (Escape closes it)
    bool pressed = false;      // the press came
    bool inOpening = false;    // ... while the opening went on
    QStringList opening;       // lines from the window's show to the end of its opening (reference)
    QStringList wholeOpening;  // ... and from the opener's start
    QStringList after;         // lines from the press (or the reference's close) on
    QStringList log;           // every line from the opener's start
    QStringList windowsLeft;   // windows still shown at the end
    bool programEnded = false;
    OpeningEnd end;
};

// Escape to the control with the focus, as the operator presses it.
void pressEscape(QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
}

// Opens the registered window `name` over the late link and, with
// `stage` >= 0, leaves it `way` once it has shown and the source has
// received `stage` lines since; with `stage` < 0 lets the opening end and
// then closes the window by its close box (the reference).
OpeningSeen openAndLeave(const QString& name, OpeningWay way, int stage)
{
    OpeningSeen seen;
    gProgramWay.reset();
    if (way == OpeningWay::ProgramEnd && stage >= 0)
        gProgramWay = Way::Signal;
    const QSet<QWidget*> before = ShownWindows();
    {
        AbortBench b(ReplyDelayMs);
        if (!b.connected) {
            gProgramWay.reset();
            return seen;
        }
        SetOutputForEveryWindow();
        gOptions[Option::Advanced] = true;
        b.settledLog();
        b.src().clearLog();
        b.dlg().shown.clear();
        QPointer<QWidget> window;
        qsizetype shownAt = -1;
        qsizetype openingEnd = -1;
        bool done = false;
        // Looks for the window at each event pass, and presses.
        QTimer poll;
        poll.setInterval(0);
        const auto press = [&] {
            done = true;
            seen.pressed = true;
            seen.inOpening = WindowOpeningInProgress();
            if (stage < 0) {
                seen.opening = b.src().log().mid(shownAt);
                seen.wholeOpening = b.src().log();
                openingEnd = b.src().log().size();
                b.mark();
                PressCloseBox(window);
                return;
            }
            if (way == OpeningWay::ProgramEnd) {
                b.program->raiseSignal();
                return;
            }
            b.mark();
            if (way == OpeningWay::CloseBox)
                PressCloseBox(window);
            else
                pressEscape(window);
        };
        bool closing = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The program's end is asked once its close has come (from the
            // event loop, after the signal): what reaches the source from
            // then on is its answer.
            if (done && way == OpeningWay::ProgramEnd && !closing && ProgramClosing()) {
                closing = true;
                b.mark();
            }
            if (done)
                return;
            if (!window) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isWindow() && !before.contains(w) &&
                        (!b.program || w != b.program->mainWindow())) {
                        window = w;
                        shownAt = b.src().log().size();
                        seen.shown = true;
                        seen.byRegistry = OpenedByRegistry(w);
                        seen.dialog = qobject_cast<QDialog*>(w) != nullptr;
                    }
                if (!window)
                    return;
            }
            // A stage the opening did not reach: the press comes after it.
            if (!WindowOpeningInProgress() || (stage >= 0 && b.src().log().size() >= shownAt + stage))
                press();
        });
        poll.start();
        // A modal window whose close did not come is taken away, so the
        // case ends (the transcript then tells it).
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QDialog*>(window.data()))
                d->done(QDialog::Rejected);
        });
        watchdog.start(20000);
        OpenRegisteredWindow(name);
        // A modeless window's opening is over once its opener returned.
        if (!done && window)
            press();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000 && window && window->isVisible() && !(b.program && b.program->isShutDown()))
            QTest::qWait(10);
        poll.stop();
        watchdog.stop();
        if (stage < 0)
            b.atPress = openingEnd;
        AbortSeen ended;
        b.end(ended);
        seen.after = ended.after;
        seen.log = b.src().log();
        seen.programEnded = ended.programEnded;
        seen.end = OpeningEnd::of(b.src().state());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && (!b.program || w != b.program->mainWindow()))
                seen.windowsLeft << w->windowTitle();
    }
    gProgramWay.reset();
    TakeAwayWindowsLeft(before);
    SetProgramEnd(ProgramEnd::Running);
    return seen;
}

// The reference of each window: its opening whole, then its close box.
template <typename Seen>
const Seen& referenceBy(Seen (*leave)(const QString&, OpeningWay, int), const QString& name)
{
    static std::map<QString, Seen> refs;
    if (!refs.contains(name))
        refs[name] = leave(name, OpeningWay::CloseBox, -1);
    return refs.at(name);
}

const OpeningSeen& reference(const QString& name) { return referenceBy(openAndLeave, name); }

// The ways the environment asks for: "close", "escape" or "end"; all when
// unset. And the part of the registry: "1/2" takes every other window.
bool wayWanted(OpeningWay w)
{
    const QByteArray way = qgetenv("TORVIMO_OPENING_WAYS");
    if (way.isEmpty())
        return true;
    switch (w) {
    case OpeningWay::CloseBox: return way == "close";
    case OpeningWay::Escape: return way == "escape";
    case OpeningWay::ProgramEnd: return way == "end";
    }
    return false;
}

bool windowWanted(const QString& name, int index)
{
    // One window alone, by name.
    if (const QByteArray only = qgetenv("TORVIMO_OPENING_WINDOW"); !only.isEmpty())
        return name == QString::fromLatin1(only);
    const QList<QByteArray> part = qgetenv("TORVIMO_OPENING_PART").split('/');
    if (part.size() != 2)
        return true;
    const int n = part.at(1).toInt(), k = part.at(0).toInt();
    return n <= 1 || index % n == k - 1;
}

// The columns of a table of windows, ways and stages; and the windows of
// the registry asked for.
QStringList stageTableWindows()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<OpeningWay>("way");
    QTest::addColumn<int>("stage");
    QStringList out;
    const QStringList windows = RegisteredWindows();
    for (int i = 0; i < windows.size(); ++i)
        if (windowWanted(windows.at(i), i))
            out << windows.at(i);
    return out;
}

// The rows of a window: for each way asked for (Escape only in a dialog),
// one at each stage: the first (`first`), then the wait after each of the
// `lines` but the last.
void addStageRows(const QString& name, std::initializer_list<OpeningWay> ways, bool dialog, const QStringList& lines,
                  const QString& first)
{
    for (OpeningWay way : ways) {
        if (!wayWanted(way) || (way == OpeningWay::Escape && !dialog))
            continue;
        for (int stage = 0; stage < std::max<qsizetype>(1, lines.size()); ++stage)
            QTest::addRow("%s, %s, %s", qPrintable(name), qPrintable(openingWayName(way)),
                          qPrintable(stage == 0 ? first : "after " + Shortened({lines.at(stage - 1)}).first()))
                << name << way << stage;
    }
}


// A window's return from another window: the same window's activation once
// its opening is over. The window comes up whole (a modal window, whose
// opener runs its own loop, is taken away and has no such case), another
// window takes the activation, and the window is activated again; with
// `stage` >= 0 the way out comes in the activation's waits, once the source
// has received `stage` of its lines, else (the reference) once the
// activation is over, by the window's close box.
struct ActivationSeen {
    bool modeless = false;      // the window came up and stayed after its opener
    bool byRegistry = false;    // ... brought up by the registry's opener
    bool dialog = false;
    bool pressed = false;
    bool waited = false;        // its activation paused or waited for a reply
    QStringList activation;     // lines the activation sent (reference)
    QStringList before;         // lines before the activation
    QStringList log;            // every line from the opener's start
    QStringList after;          // lines from the press on
    QStringList windowsLeft;
    OpeningEnd end;
};

// Waits until the window is the active one, or has gone.
void waitActive(const QPointer<QWidget>& window)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && window && !window->isActiveWindow())
        QTest::qWait(5);
}

ActivationSeen activateAndLeave(const QString& name, OpeningWay way, int stage)
{
    ActivationSeen seen;
    gProgramWay.reset();
    const QSet<QWidget*> before = ShownWindows();
    {
        AbortBench b(ReplyDelayMs);
        if (!b.connected)
            return seen;
        SetOutputForEveryWindow();
        gOptions[Option::Advanced] = true;
        b.settledLog();
        b.src().clearLog();
        b.dlg().shown.clear();
        // A modal window's loop is left at once: it has no return from
        // another window to test here.
        PressOnce leaveModal([] { return qobject_cast<QDialog*>(QApplication::activeModalWidget()) != nullptr; },
                             [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
        OpenRegisteredWindow(name);
        QPointer<QWidget> window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !before.contains(w))
                window = w;
        if (window && window->isVisible() && !leaveModal.done()) {
            seen.modeless = true;
            seen.byRegistry = OpenedByRegistry(window);
            seen.dialog = qobject_cast<QDialog*>(window.data()) != nullptr;
            waitActive(window);
            QWidget other;
            other.setWindowTitle("other");
            other.resize(200, 100);
            other.show();
            other.activateWindow();
            if (QTest::qWaitForWindowActive(&other) && window) {
                QTest::qWait(50);
                seen.before = b.settledLog();
                const qsizetype start = seen.before.size();
                // Looked at in every event pass: a pass inside a handler's
                // wait is the activation's (nothing else runs now).
                bool done = false;
                QTimer poll;
                poll.setInterval(0);
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (Clock::eventPassDepth() == 0 || !window)
                        return;
                    seen.waited = true;
                    if (done || stage < 0 || b.src().log().size() < start + stage)
                        return;
                    done = true;
                    seen.pressed = true;
                    b.mark();
                    if (way == OpeningWay::CloseBox)
                        PressCloseBox(window);
                    else
                        pressEscape(window);
                });
                poll.start();
                window->activateWindow();
                waitActive(window);
                b.settledLog();
                poll.stop();
                if (stage < 0) {
                    seen.activation = b.src().log().mid(start);
                    seen.pressed = true;
                    b.mark();
                    if (window)
                        PressCloseBox(window);
                }
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 10000 && window && window->isVisible())
                    QTest::qWait(10);
            }
        }
        AbortSeen ended;
        b.end(ended);
        seen.after = ended.after;
        seen.log = b.src().log();
        seen.end = OpeningEnd::of(b.src().state());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && w->windowTitle() != "other")
                seen.windowsLeft << w->windowTitle();
    }
    TakeAwayWindowsLeft(before);
    return seen;
}

// The reference of each window: its activation whole, then its close box.
const ActivationSeen& activationReference(const QString& name) { return referenceBy(activateAndLeave, name); }

}  // namespace

class TestOpeningWays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    void onlyTheWindowsCloseAfterAPressInItsOpening_data()
    {
        for (const QString& name : stageTableWindows()) {
            const OpeningSeen& ref = reference(name);
            // Only a window whose opening talks to the source.
            if (ref.opening.isEmpty())
                continue;
            addStageRows(name, {OpeningWay::CloseBox, OpeningWay::Escape, OpeningWay::ProgramEnd}, ref.dialog,
                         ref.opening, QStringLiteral("as it shows"));
        }
    }
    void onlyTheWindowsCloseAfterAPressInItsOpening()
    {
        if (!QTest::currentDataTag())
            QSKIP("no window asked for talks to the source as it opens");
        QFETCH(QString, window);
        QFETCH(OpeningWay, way);
        QFETCH(int, stage);
        const OpeningSeen& ref = reference(window);
        const OpeningSeen seen = openAndLeave(window, way, stage);
        const QString what = "past the opening:\n" + Shortened(PastTheReference(seen.log, ref.wholeOpening)).join('\n') +
                             "\nafter the press:\n" + Shortened(seen.after).join('\n') +
                             "\nthe close after a whole opening:\n" + Shortened(ref.after).join('\n');
        QVERIFY2(seen.shown, "the window did not come up");
        QVERIFY2(seen.byRegistry, "the window was not opened by the registry");
        QVERIFY2(seen.pressed, qPrintable(what));
        QVERIFY2(seen.windowsLeft.isEmpty(), qPrintable("still shown: " + seen.windowsLeft.join(", ") + "\n" + what));
        if (way == OpeningWay::ProgramEnd) {
            // Nothing of the opening after the signal: only the abort a
            // run would get and the shut-down's own lines.
            QVERIFY2(seen.programEnded, qPrintable("the shut-down did not end\n" + what));
            const QStringList extra = NotAmong(PastTheReference(seen.log, ref.wholeOpening),
                                               {"abort", "sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"});
            QVERIFY2(extra.isEmpty(), qPrintable("not the shut-down's: " + Shortened(extra).join(", ") + "\n" + what));
            return;
        }
        // From the press on only what the window's own close sends, and the
        // source left as that close leaves it.
        const QStringList extra = NotAmong(PastTheReference(seen.log, ref.wholeOpening), ref.after);
        QVERIFY2(extra.isEmpty(), qPrintable("not the window's closing steps: " + Shortened(extra).join(", ") + "\n" + what));
        QVERIFY2(seen.end == ref.end, qPrintable("the source was left\n" + seen.end.text() +
                                                 "\nwhere the window's close after a whole opening leaves it\n" +
                                                 ref.end.text() + "\n" + what));
    }

    // The close box of another window pressed during an opening stops
    // nothing of it: the DC ripple window downloads every waveform and
    // takes AC+DC; the other window goes once the opening has ended.
    void anotherWindowClosedDuringAnOpening()
    {
        AbortBench b(ReplyDelayMs);
        QVERIFY(b.connected);
        SetOutputForEveryWindow();
        QDialog other;
        other.setWindowTitle("other");
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        b.settledLog();
        b.src().clearLog();
        // Looked at in every event pass of the opening.
        bool otherWentInIt = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (WindowOpeningInProgress() && !other.isVisible())
                otherWentInIt = true;
        });
        look.start(0);
        PressOnce pressOther([&] { return WindowOpeningInProgress() && b.src().log().size() >= 3; },
                             [&] { PressCloseBox(&other); });
        PressOnce closeRipple(
            [&] {
                return pressOther.done() && !WindowOpeningInProgress() &&
                       qobject_cast<QDialog*>(QApplication::activeModalWidget());
            },
            [&] { PressCloseBox(QApplication::activeModalWidget()); });
        OpenRegisteredWindow("frmDCRipple");
        QVERIFY(pressOther.done());
        // The window stays open past its opening (no loop of its own): its
        // close box goes in once the opening has ended.
        QTRY_VERIFY(closeRipple.done());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(!otherWentInIt, "the other window went inside the opening");
        QTRY_VERIFY(!other.isVisible());
        const QStringList log = b.settledLog();
        QCOMPARE(log.filter(QRegularExpression("^trac:data ")).size(), 6);
        QVERIFY(log.contains("source:mode acdc"));
    }

    // The same window's later activation, on its return from another
    // window, is held as its opening is: every window whose activation
    // talks to the source or pauses, left by its close box (Escape in a
    // dialog) in each wait of that activation, goes once the activation has
    // unwound, the program goes on, and the source is left as the window's
    // close after a whole activation leaves it.
    void aWindowClosedInItsActivationGoesAfterIt_data()
    {
        for (const QString& name : stageTableWindows()) {
            const ActivationSeen& ref = activationReference(name);
            if (!ref.modeless || (!ref.waited && ref.activation.isEmpty()))
                continue;
            addStageRows(name, {OpeningWay::CloseBox, OpeningWay::Escape}, ref.dialog, ref.activation,
                         QStringLiteral("its first wait"));
        }
    }
    void aWindowClosedInItsActivationGoesAfterIt()
    {
        if (!QTest::currentDataTag())
            QSKIP("no window asked for talks to the source or pauses as it is activated");
        QFETCH(QString, window);
        QFETCH(OpeningWay, way);
        QFETCH(int, stage);
        const ActivationSeen& ref = activationReference(window);
        const ActivationSeen seen = activateAndLeave(window, way, stage);
        const QString what = "after the press:\n" + Shortened(seen.after).join('\n') +
                             "\nthe close after a whole activation:\n" + Shortened(ref.after).join('\n');
        QVERIFY2(seen.pressed, "no wait of the activation came");
        QVERIFY2(seen.byRegistry, "the window was not opened by the registry");
        QVERIFY2(seen.windowsLeft.isEmpty(), qPrintable("still shown: " + seen.windowsLeft.join(", ") + "\n" + what));
        // Past the lines the activation sent as in the reference, only what
        // the window's own close sends.
        const QStringList past = PastTheReference(seen.log, ref.before + ref.activation);
        const QStringList extra = NotAmong(past, ref.after);
        QVERIFY2(extra.isEmpty(), qPrintable("not the window's closing steps: " + Shortened(extra).join(", ") + "\n" + what));
        QVERIFY2(seen.end == ref.end, qPrintable("the source was left\n" + seen.end.text() +
                                                 "\nwhere the window's close after a whole activation leaves it\n" +
                                                 ref.end.text() + "\n" + what));
    }

    // The main window's re-read of the source on its return from another
    // window is an activation too: its close box in the re-read's first
    // wait ends the program once the re-read has unwound; past the press
    // only the rest of the re-read and the shut-down's lines.
    void theMainWindowClosedInItsActivationEndsTheProgramAfterIt()
    {
        if (!wayWanted(OpeningWay::CloseBox) || qgetenv("TORVIMO_OPENING_PART").startsWith("2"))
            QSKIP("in the close box's first part");
        const bool autoRefresh = gAutoRefresh;
        gProgramWay = Way::CloseBox;
        {
            AbortBench b(ReplyDelayMs);
            QVERIFY(b.connected);
            gAutoRefresh = true;
            QWidget* main = b.program->mainWindow();
            QWidget other;
            other.setWindowTitle("other");
            other.show();
            const auto leaveMain = [&] {
                other.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&other));
                b.settledLog();
            };
            // The re-read whole: its lines.
            leaveMain();
            b.src().clearLog();
            main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
            const QStringList reRead = b.settledLog();
            QVERIFY2(!reRead.isEmpty(), "the main window read nothing back on its return");
            leaveMain();
            b.src().clearLog();
            PressOnce press([] { return Clock::eventPassDepth() > 0; },
                            [&] {
                                b.mark();
                                PressCloseBox(main);
                            });
            main->activateWindow();
            QTRY_VERIFY(press.done());
            AbortSeen ended;
            b.end(ended);
            QVERIFY2(ended.programEnded, qPrintable("the shut-down did not end\n" + ended.after.join('\n')));
            const QStringList extra =
                NotAmong(ended.after, reRead + QStringList{"abort", "sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"});
            QVERIFY2(extra.isEmpty(), qPrintable("neither the re-read's nor the shut-down's: " + extra.join(", ")));
        }
        gProgramWay.reset();
        gAutoRefresh = autoRefresh;
        SetProgramEnd(ProgramEnd::Running);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestOpeningWays)
#include "tst_openingways.moc"

#pragma once
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>
#include <core/ui/SourceDoor.h>
#include <support/HeldDialogs.h>
#include <support/ScriptedDialogs.h>

// File > New, Open, Save and Save As in a window during its own run: the
// run goes on with what it started with, so the action (or the answer to a
// box the window opened before the run) is refused whole. The window says
// so in its status bar, asks nothing, shows what it showed, writes no file,
// and the source gets what the run alone sends. The window gives its own
// pieces (its menu actions, how its run starts and stops, what it shows);
// the presses and the checks are the same for every window.
namespace ownrun {

// The table of every file action.
inline void fileActionRows()
{
    QTest::addColumn<QString>("action");
    for (const char* a : {"New", "Open", "Save", "Save As"})
        QTest::newRow(a) << QString(a);
}

// The table of the file actions that open a box first (a question or a
// file chooser), to be answered later.
inline void answerRows()
{
    QTest::addColumn<QString>("action");
    for (const char* a : {"New", "Open", "Save As"})
        QTest::newRow(a) << QString(a);
}

// A file's bytes, empty when there is none.
inline QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window's File menu.
struct FileActions {
    std::function<void()> fileNew, open, save, saveAs;

    void press(const QString& action) const
    {
        if (action == "New")
            fileNew();
        else if (action == "Open")
            open();
        else if (action == "Save")
            save();
        else
            saveAs();
    }
};

// The File menu of a window whose actions are its slots.
template <class Wnd>
FileActions menu(Wnd* w, void (Wnd::*fileNew)(), void (Wnd::*open)(), void (Wnd::*save)(), void (Wnd::*saveAs)())
{
    return {[w, fileNew] { (w->*fileNew)(); }, [w, open] { (w->*open)(); }, [w, save] { (w->*save)(); },
            [w, saveAs] { (w->*saveAs)(); }};
}

// A window and its run, as the checks see them.
struct Window {
    FileActions actions;
    // Starts the run and returns when it has ended; `inRun` is called once
    // at the moment the window's test picked inside the run.
    std::function<void(const std::function<void()>& inRun)> run;
    // Stops (or aborts) the run from inside it.
    std::function<void()> stop;
    // What the window shows: title, file, entries.
    std::function<QStringList()> shown;
    // The window's status bar message.
    std::function<QString()> word;
    // The source's transcript.
    std::function<QStringList()> log;
    std::function<void()> clearLog;
};

// The files: the one the window shows (saved, with its bytes), one an
// action would open (`bench`), one it would write (`other`, not there).
struct Files {
    QString running;
    QByteArray runningBytes;
    QString bench;
    QString other;
};

// A window's File menu, status bar and source (the fixture's transcript);
// the caller adds how its run goes and what it shows.
template <class Wnd, class Source>
Window window(Wnd* w, Source* src, FileActions actions)
{
    Window o;
    o.actions = std::move(actions);
    o.word = [w] { return w->statusBar()->currentMessage(); };
    o.log = [src] { return src->log(); };
    o.clearLog = [src] { src->clearLog(); };
    return o;
}

// The files of a case named `name` in `dir`, none there yet.
inline Files freshFiles(const QDir& dir, const QString& name, const QString& extension)
{
    Files f{dir.filePath(name + extension), {}, dir.filePath(name + "-bench" + extension),
            dir.filePath(name + "-other" + extension)};
    for (const QString& p : {f.running, f.bench, f.other})
        QFile::remove(p);
    return f;
}

// Keeps the bytes of the running file as saved; false when there are none.
inline bool keepRunningBytes(Files& f)
{
    f.runningBytes = bytes(f.running);
    return !f.runningBytes.isEmpty();
}

// The run alone, stopped at its moment: its transcript.
inline QStringList runAlone(const Window& w)
{
    w.clearLog();
    w.run(w.stop);
    return w.log();
}

// `action` pressed during the run: refused whole. With `alone`, the source
// got the same lines as the run alone; the window ends showing `atEnd`
// (what it showed when the action was pressed, when not given).
inline void pressDuringRun(const Window& w, ScriptedDialogs& dlg, const QString& action, const Files& f,
                           const std::optional<QStringList>& alone, const std::optional<QStringList>& atEnd)
{
    QStringList before, during;
    qsizetype boxes = 0;
    QString word;
    w.clearLog();
    w.run([&] {
        before = w.shown();
        boxes = dlg.shown.size();
        dlg.answers = {true, true};
        dlg.files = {action == "Open" ? f.bench : f.other};
        w.actions.press(action);
        during = w.shown();
        word = w.word();
        w.stop();
    });
    QVERIFY2(!before.isEmpty(), "the action came after the run");
    QCOMPARE(during, before);
    QCOMPARE(word, ui::RunKeepsItsValuesText);
    QCOMPARE(dlg.shown.size(), boxes);
    QVERIFY(!QFile::exists(f.other));
    QCOMPARE(bytes(f.running), f.runningBytes);
    if (alone)
        QCOMPARE(w.log(), *alone);
    QVERIFY(w.word() != ui::RunKeepsItsValuesText);
    QCOMPARE(w.shown(), atEnd.value_or(before));
}

// `action` pressed before the run opens a box that stays open; the box
// answered during the run: refused whole as the action itself would be.
// `beforeTheBoxesGo` (a window that must go before its dialog service) is
// done at the end, passed or failed.
inline void answerDuringRun(const Window& w, const QString& action, const Files& f, const QStringList& alone,
                            const std::function<void()>& beforeTheBoxesGo = {})
{
    HeldDialogs held;
    held.holdBoxes = true;
    struct AtEnd {
        const std::function<void()>& f;
        ~AtEnd()
        {
            if (f)
                f();
        }
    } atEnd{beforeTheBoxesGo};
    w.actions.press(action);
    QVERIFY(!held.open().isEmpty());
    QStringList before, during;
    QString word;
    w.clearLog();
    w.run([&] {
        before = w.shown();
        held.choose(action == "Open" ? f.bench : f.other);
        during = w.shown();
        word = w.word();
        w.stop();
    });
    QVERIFY2(!before.isEmpty(), "the answer came after the run");
    QVERIFY(held.open().isEmpty());
    QCOMPARE(during, before);
    QCOMPARE(word, ui::RunKeepsItsValuesText);
    QVERIFY(!QFile::exists(f.other));
    QCOMPARE(bytes(f.running), f.runningBytes);
    QCOMPARE(w.log(), alone);
}

}  // namespace ownrun

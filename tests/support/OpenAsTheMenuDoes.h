#pragma once
// Opening and closing windows in tests the way the program does: through the
// window registry's opener (with the attributes the menu item gives the
// window, behind the door, watched by the close path), never by building the
// window class directly.
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWidget>
#include <core/ui/WindowRegistry.h>

// The window `name` as its menu item opens it, shown; nullptr when the
// registry has no opener for it, it opens none, or it is of another class.
// A window asked for beside a run opens once the run has ended: nullptr
// until then.
// A window the opener makes anew each time (a modal one) is the one that came
// up, never an older one of its kind still shown, whatever the order the
// application lists its windows in.
template <class W = QWidget>
W* OpenAsTheMenuDoes(const QString& name)
{
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            before.insert(w);
    if (!OpenRegisteredWindow(name))
        return nullptr;
    W* shownBefore = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            if (auto* typed = dynamic_cast<W*>(w)) {
                if (!before.contains(w))
                    return typed;
                shownBefore = shownBefore ? shownBefore : typed;
            }
    return shownBefore;
}

// Closes every visible window the registry opened (each through its own
// close, as its close box does) and waits, up to `timeoutMs`, until the close
// path has deleted every one of them; true when none is left waiting.
inline bool CloseWindowsTheRegistryOpened(int timeoutMs = 5000)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && OpenedByRegistry(w))
            w->close();
    const bool unwound = QTest::qWaitFor([] { return !RegistryWindowsAwaitDeletion(); }, timeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return unwound;
}

// A fresh window `name` as its menu item opens it: every window the registry
// opened before is closed and gone first (a window is one instance, made on
// first use), and the window is active (what its activation does has been
// done, as before the operator's next input); nullptr when one of them does
// not go, or the window does not open through the registry's opener.
template <class W = QWidget>
W* OpenFreshAsTheMenuDoes(const QString& name)
{
    if (!CloseWindowsTheRegistryOpened())
        return nullptr;
    W* w = OpenAsTheMenuDoes<W>(name);
    return w && OpenedByRegistry(w) && QTest::qWaitForWindowActive(w) ? w : nullptr;
}

// A window opened as its menu item opens it for the scope of one test (or
// one row), closed through the close path when the scope ends, before what
// was declared ahead of it (the source, the scripted boxes, the folders the
// window reads) goes. A registered window is one instance made on first use:
// closing it here lets the next scope open a fresh one.
template <class W>
class OpenedAsTheMenuDoes {
public:
    explicit OpenedAsTheMenuDoes(const QString& name) : m_window(OpenAsTheMenuDoes<W>(name)) {}
    ~OpenedAsTheMenuDoes()
    {
        if (!CloseWindowsTheRegistryOpened())
            qWarning("a window the registry opened is still waiting for its deletion");
    }
    OpenedAsTheMenuDoes(const OpenedAsTheMenuDoes&) = delete;
    OpenedAsTheMenuDoes& operator=(const OpenedAsTheMenuDoes&) = delete;

    explicit operator bool() const { return !m_window.isNull(); }
    W* get() const { return m_window.data(); }
    W& operator*() const { return *m_window; }
    W* operator->() const { return m_window.data(); }

private:
    QPointer<W> m_window;
};

// Closes, when its scope ends, every window the registry opened in it: for
// a test that opens its window through a helper or by kind (a row's window
// chosen among several), declared before the window's pointer.
struct RegistryWindowsClosedAtScopeEnd {
    RegistryWindowsClosedAtScopeEnd() = default;
    RegistryWindowsClosedAtScopeEnd(const RegistryWindowsClosedAtScopeEnd&) = delete;
    RegistryWindowsClosedAtScopeEnd& operator=(const RegistryWindowsClosedAtScopeEnd&) = delete;
    ~RegistryWindowsClosedAtScopeEnd()
    {
        if (!CloseWindowsTheRegistryOpened())
            qWarning("a window the registry opened is still waiting for its deletion");
    }
};

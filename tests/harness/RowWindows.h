#pragma once
// The windows the program-wide tables hand to their rows: each opened as its
// menu item opens it (the window registry's opener, with the attributes the
// menu gives it), and gone before the next row opens its own.
#include <support/OpenAsTheMenuDoes.h>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>

// Why a row's window is not one the registry's opener brought up (built
// any other way, or none at all); empty when it is.
inline QString NotOpenedByRegistry(const QWidget* window)
{
    if (window && OpenedByRegistry(window))
        return {};
    return QStringLiteral("%1 was not opened by the window registry's opener")
        .arg(window ? window->objectName() : QStringLiteral("the row's window"));
}

// Fails the row on a window built any other way than by the registry's
// opener (or on none at all).
#define QVERIFY_OPENED_BY_REGISTRY(window)                                          \
    do {                                                                            \
        const QString notOpenedByRegistry_ = NotOpenedByRegistry(window);           \
        QVERIFY2(notOpenedByRegistry_.isEmpty(), qPrintable(notOpenedByRegistry_)); \
    } while (false)

// Closes every window the registry opened through its own close (as its
// close box does), waits until the close path has let them go, and deletes
// what is left of them (hidden by a program's shut-down, or a close the
// window's question refused): the next row's menu pick opens a window of
// its own, as a fresh program does. True when every window went by its
// close.
inline bool CloseRowWindows(int timeoutMs = 5000)
{
    bool gone = CloseWindowsTheRegistryOpened(timeoutMs);
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (OpenedByRegistry(w))
            left << w;
    for (const QPointer<QWidget>& w : left) {
        if (!w)
            continue;
        gone = gone && !w->isVisible();
        delete w.data();
    }
    return gone;
}

// Closes the row's windows as the row ends, however it ends.
struct RowWindowsClosedAtEnd {
    RowWindowsClosedAtEnd() = default;
    ~RowWindowsClosedAtEnd() { CloseRowWindows(); }
    RowWindowsClosedAtEnd(const RowWindowsClosedAtEnd&) = delete;
    RowWindowsClosedAtEnd& operator=(const RowWindowsClosedAtEnd&) = delete;
};

// Registers the window openers of each of `Registers` (a subsystem's
// RegisterXxxWindows), each the first time it is asked for and never again.
template <void (*Register)()>
void RegisterOpenerOnce()
{
    static const bool registered = (Register(), true);
    Q_UNUSED(registered);
}

template <void (*... Registers)()>
void RegisterOpenersOnce()
{
    (RegisterOpenerOnce<Registers>(), ...);
}

// The registered window `name` as its menu item opens it, owned by the
// caller: deleted as the owner goes, without its closing steps, as a window
// the caller built would be; empty when it did not open. The openers of
// `Registers` are registered first (once).
template <class W, void (*... Registers)()>
std::unique_ptr<W> OwnedAsTheMenuOpens(const QString& name)
{
    RegisterOpenersOnce<Registers...>();
    return std::unique_ptr<W>(OpenAsTheMenuDoes<W>(name));
}

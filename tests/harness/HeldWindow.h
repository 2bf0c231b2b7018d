#pragma once
// A case's window, let go of as the program lets go of it: one the
// registry's opener brought up is closed through its close (as its close
// box does), when it has not been closed yet, and waited for until the
// close path has deleted it; one a fixture still builds itself is deleted.
#include <support/OpenAsTheMenuDoes.h>
#include <QPointer>

inline void LetGoOfWindow(QWidget* window)
{
    QPointer<QWidget> w(window);
    if (!w)
        return;
    if (!OpenedByRegistry(w)) {
        delete w.data();
        return;
    }
    if (w->isVisible())
        w->close();
    const QString name = w->objectName();
    // A window its close does not take away fails the case it belongs to
    // (once: a case that failed already keeps its first word).
    if (!QTest::qWaitFor([&] { return !w || (!w->isVisible() && !RegistryWindowsAwaitDeletion()); }, 5000) &&
        !QTest::currentTestFailed())
        QTest::qFail(qPrintable(name + QStringLiteral(" was still there 5 s after its close")), __FILE__, __LINE__);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Holds a case's window and lets go of it when it goes out of scope.
class HeldWindow {
public:
    explicit HeldWindow(QWidget* w = nullptr) : m_w(w) {}
    HeldWindow(const HeldWindow&) = delete;
    HeldWindow& operator=(const HeldWindow&) = delete;
    ~HeldWindow() { LetGoOfWindow(m_w); }
    // Lets go of the window held and holds `w`.
    void reset(QWidget* w = nullptr)
    {
        LetGoOfWindow(m_w);
        m_w = w;
    }
    QWidget* get() const { return m_w; }
    QWidget* operator->() const { return m_w; }
    explicit operator bool() const { return m_w; }

private:
    QPointer<QWidget> m_w;
};

// The same, for a window of class W.
template <class W>
class Held : public HeldWindow {
public:
    explicit Held(W* w = nullptr) : HeldWindow(w) {}
    W* get() const { return static_cast<W*>(HeldWindow::get()); }
    W* operator->() const { return get(); }
    W& operator*() const { return *get(); }
};

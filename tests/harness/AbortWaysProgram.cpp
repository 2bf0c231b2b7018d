// The SIGTERM column of the abort table: the program's main window, loaded
// against the row's emulated source on LAN as the program starts, with the
// desktop's end requests handled as the program handles them.
#include "AbortWaysCase.h"
#include <mainwindow/frmMain.h>
#include <platform/ShutDownSignals.h>
#include <support/MemorySettingsStore.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QTest>
#include <csignal>
#include <utility>

namespace {
QWidget* windowOf(const QObject* o);
}

struct ProgramBeside::Parts {
    MemorySettingsStore store;
    std::unique_ptr<frmMain> w;
    bool started = false;
};

ProgramBeside::ProgramBeside(LanFixture& lan) : d(std::make_unique<Parts>())
{
    d->store.set("Interface", "Bus", "3");
    d->store.set("Interface", "IPAdress", "127.0.0.1");
    d->store.set("Interface", "SocketPort", QString::number(lan.tcp->port()));
    d->store.set("PowerSource", "Model_number", "4");
    d->w = std::make_unique<frmMain>();
    EndProgramOnShutDownSignals(*d->w);
    if (!d->w->FormLoad({"Torvimo"}) || gInterfaceType != LinkKind::Lan)
        return;
    d->w->show();
    EndProgramWithMainWindow(*d->w);
    // The main window's activation read-back is over before the row sets
    // up its run.
    QTest::qWait(50);
    d->started = true;
}

ProgramBeside::~ProgramBeside() = default;

bool ProgramBeside::started() const { return d->started; }

void ProgramBeside::raiseSignal()
{
    // Without the program's handler the signal would end the test itself.
    auto* n = d->w->findChild<ShutDownSignals*>();
    if (n && n->installed())
        ::raise(SIGTERM);
}

void ProgramBeside::exit()
{
    // The main window's own File > Exit, once: a window the registry opened
    // is the main window's child and may have an Exit of its own (its
    // close), which the operator did not pick.
    for (QAction* a : d->w->findChildren<QAction*>(QStringLiteral("mnuFExit")))
        if (windowOf(a) == d->w.get()) {
            a->trigger();
            return;
        }
}

void ProgramBeside::closeBox() { d->w->close(); }

void ProgramBeside::onReceived(std::function<void()> f)
{
    // The program learns of the signal in its event loop: what the source
    // receives from then on is the program's answer to it.
    if (auto* n = d->w->findChild<ShutDownSignals*>())
        QObject::connect(n, &ShutDownSignals::received, d->w.get(), [f = std::move(f)](int) { f(); });
}

namespace {
// The window an action belongs to: its nearest ancestor that is a window
// (its menus, windows of their own, aside).
QWidget* windowOf(const QObject* o)
{
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(const_cast<QObject*>(o)); w && w->isWindow() && !qobject_cast<QMenu*>(w))
            return w;
    return nullptr;
}

// Calls its function at the first close event of the watched window.
class FirstClose : public QObject {
public:
    FirstClose(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close && m_f)
            std::exchange(m_f, nullptr)();
        return false;
    }

private:
    std::function<void()> m_f;
};
}  // namespace

void ProgramBeside::onCloseAsked(std::function<void()> f)
{
    d->w->installEventFilter(new FirstClose(d->w.get(), std::move(f)));
}

bool ProgramBeside::waitForShutDown(int ms)
{
    QElapsedTimer t;
    t.start();
    while (!d->w->isShutDown() && t.elapsed() < ms)
        QTest::qWait(10);
    return d->w->isShutDown();
}

bool ProgramBeside::isShutDown() const { return d->w->isShutDown(); }

QWidget* ProgramBeside::mainWindow() const { return d->w.get(); }

QStringList ProgramBeside::windowsLeft() const
{
    QStringList out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out << (top->windowTitle().isEmpty() ? QString(top->metaObject()->className()) : top->windowTitle());
    return out;
}

#pragma once
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <functional>

// The top-level windows shown now.
inline QSet<QWidget*> ShownWindows()
{
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out.insert(w);
    return out;
}

// Opens the registered window `name` while `look` is called every 10 ms (so
// it also sees modal dialogs the opener waits on) and once more after the
// opener returned (`opened` runs right after it returns); then closes every
// visible top-level window that is not in `before` and deletes what the
// closed windows left. `look` adds the windows it has dealt with to `before`.
inline void ProbeRegisteredWindow(QObject* context, const QString& name, QSet<QWidget*>& before,
                                  const std::function<void()>& look, const std::function<void()>& opened = {})
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, context, look);
    poll.start(10);
    OpenRegisteredWindow(name);
    if (opened)
        opened();
    QCoreApplication::processEvents();
    look();
    QCoreApplication::processEvents();
    poll.stop();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the registered window `name` and hands each window that comes up to
// `act`, then rejects or closes it: a modal window from inside its own event
// loop once it has been up for a whole poll (its load is over), any other
// window once its opener has returned. The titles of the windows handed on.
inline QStringList LookAtEachOpenedWindow(QObject* context, const QString& name,
                                          const std::function<void(QWidget*)>& act)
{
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    QStringList titles;
    bool busy = false;
    bool opened = false;
    QSet<QWidget*> up;
    auto look = [&] {
        if (busy)
            return;
        busy = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.contains(w) || !w->isWindow())
                continue;
            if (!opened && (QApplication::activeModalWidget() != w || !up.contains(w))) {
                up.insert(w);
                continue;
            }
            before.insert(w);
            titles << w->windowTitle();
            // What act does may close the window, and the registry delete it.
            const QPointer<QWidget> kept(w);
            act(w);
            if (!kept)
                continue;
            if (auto* d = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, d, &QDialog::reject);
            else
                QTimer::singleShot(0, w, &QWidget::close);
        }
        busy = false;
    };
    ProbeRegisteredWindow(context, name, before, look, [&] { opened = true; });
    return titles;
}

// Opens the registered window `name` as the operator opens it (a modal one
// is dealt with from inside its own event loop once its load is over) and
// hands the first window that comes up to `act` once no exchange waits (a
// window read back as it is activated has had its reply); what act leaves up is taken
// away without its closing steps (a dialog rejected, a window hidden). False
// when no window came up.
inline bool ActOnOpenedWindow(QObject* context, const QString& name, const std::function<void(QWidget*)>& act)
{
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before.insert(w);
    bool opened = false, busy = false, done = false;
    QSet<QWidget*> up;
    auto look = [&] {
        if (busy || done)
            return;
        busy = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (done || !w->isVisible() || before.contains(w) || !w->isWindow())
                continue;
            if (!opened && (QApplication::activeModalWidget() != w || !up.contains(w))) {
                up.insert(w);
                continue;
            }
            // A window that reads the source as it is activated is in that
            // exchange's wait here; the operator's input reaches it only once
            // the reply is in (held until then), so it is handed on then.
            if (ExchangeWaiting() && QApplication::activeModalWidget() != w)
                continue;
            done = true;
            QPointer<QWidget> window = w;
            act(w);
            if (window && window->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(window.data()))
                    d->done(QDialog::Rejected);
                else
                    window->hide();
            }
        }
        busy = false;
    };
    ProbeRegisteredWindow(context, name, before, look, [&] { opened = true; });
    return done;
}

// One test row per window the registry opens, named by it, in a column
// "window".
inline void AddRegisteredWindowRows()
{
    QTest::addColumn<QString>("window");
    for (const QString& name : RegisteredWindows())
        QTest::newRow(qPrintable(name)) << name;
}

// The output every window of the registry is opened on: 400 Hz, 115 V on
// each phase, the relay open, and the user limits of a 45 to 1200 Hz source
// with 150 and 300 V ranges.
inline void SetOutputForEveryWindow()
{
    gOutputOn = RelayState::Open;
    gFrequency = 400;
    for (auto& p : gPhaseSettings)
        p.ACVolt = 115;
    gUserLimits[0] = 1200;  // frequency, maximum and minimum
    gUserLimits[1] = 45;
    gUserLimits[2] = 300;  // voltage, high and low range
    gUserLimits[3] = 150;
}

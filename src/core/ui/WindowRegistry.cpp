#include "WindowRegistry.h"
#include "EntryKeys.h"
#include "ModalWindow.h"
#include "SourceDoor.h"
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

const QList<WindowSlot>& WindowSlots()
{
    static const QList<WindowSlot> table = {
        {"frmTrans", "mnuSTrans", "transients and sequences"},
        {"frmTrnstList", "mnuSListEdit", "transients and sequences"},
        {"frmSequencer", "mnuSSequencer", "transients and sequences"},
        {"frmModulation", "frmSModulation", "transients and sequences"},
        {"frmMacro", "mnuOMacros", "transients and sequences"},
        {"frmMeas", "mnuMStand", "measurement windows"},
        {"frmHMeas", "mnuMAnal", "measurement windows"},
        {"frmTMeas", "mnuMWave", "measurement windows"},
        {"frmWattHour", "mnuMWattHour", "measurement windows"},
        {"frmLogger", "mnuMData", "measurement windows"},
        {"frmIEC411Test", "mnuAIEC411", "test reports and IEC 61000-4-11"},
        {"frmIEC_Report_setup", "mnuOReports", "test reports and IEC 61000-4-11"},
        {"frmDO160Tables", "mnuADO160RevE", "standard test-table engine"},
        {"frmRTCA", "mnuADO160RevD", "firmware-driven avionics tests"},
        {"frmMS704", "mnuAMilAdvanced", "firmware-driven avionics tests"},
        {"frmMil704", "mnuAMilLegacy", "firmware-driven avionics tests"},
        {"frmDCRipple", "mnuARTCADCRipple", "firmware-driven avionics tests"},
        {"frmMS704_Tables", "mnuAMS704Tables", "MIL-STD-704 test tables"},
        {"frmABD010018Tables", "mnuAAirbusABDTables", "ABD0100.1.8 tests"},
        {"frmABD0100Dips", "mnuAAirbusABDTransients", "ABD0100.1.8 tests"},
        {"frmABD_A350Tables", "mnuAABDA350Tables", "A350 test tables"},
        {"frmAMD24_Tables", "mnuAAirbusAMDTables", "AMD24 test tables"},
        {"frmB787_Tables", "mnuAB787Tables", "B787 test tables"},
        {"frmArb", "mnuWArb", "waveform creation"},
        {"frmHarmgen", "mnuWHarm", "waveform creation"},
        {"frmWaveLibrary", "mnuWLibrary", "waveform creation"},
        {"frmOcjrs", "mnuSCalOutput", "calibration"},
        {"frmMcJrs", "mnuSCalMeas", "calibration"},
        {"frmRJrs", "mnuSCalRep", "calibration"},
        {"frmCalCheck", "mnuSCalCheck", "calibration"},
        {"frmHighFreqCal", "mnuSCalHFVolt", "calibration"},
    };
    return table;
}

namespace {
QHash<QString, std::function<void(std::function<void()>)>>& openers()
{
    static QHash<QString, std::function<void(std::function<void()>)>> o;
    return o;
}
QHash<QString, std::function<void()>>& hiders()
{
    static QHash<QString, std::function<void()>> h;
    return h;
}

// Code that may still use a window is on its way: a wait of a run or of an
// exchange (an event pass of the program's clock), a run's own code, a
// window's opening or activation. Only back in the program's own event
// loop, with none of them left, has every run unwound.
bool codeOnItsWay()
{
    return Clock::eventPassDepth() > 0 || RunInProgress() || WindowOpeningInProgress() ||
           WindowActivationInProgress();
}

// A box of the dialog service (a message, a question, a file chooser): it
// answers its caller, and stands behind no window's door.
bool isServiceBox(const QWidget* w)
{
    for (const char* kind : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QAbstractPrintDialog",
                             "QPageSetupDialog", "QColorDialog", "QFontDialog", "QErrorMessage"})
        if (w->inherits(kind))
            return true;
    return false;
}

// The close path of every window the registry opened. A window closed
// during its run (its close is the run's way out: the run's stop, then its
// closing steps) is hidden by its close; its deletion, however it was asked
// (delete-on-close, the dialog service, the window's own), is held here
// until the run and every wait have unwound, and done then, once.
class ClosePath : public QObject {
public:
    ClosePath() : QObject(QCoreApplication::instance())
    {
        m_release.setInterval(10);
        connect(&m_release, &QTimer::timeout, this, &ClosePath::release);
        QCoreApplication::instance()->installEventFilter(this);
    }

    void watch(QWidget* w)
    {
        if (!w || m_deleteOnClose.contains(w))
            return;
        m_deleteOnClose.insert(w, w->testAttribute(Qt::WA_DeleteOnClose));
        connect(w, &QObject::destroyed, this, [this, w] { m_deleteOnClose.remove(w); });
    }

    bool watched(const QWidget* w) const { return w && m_deleteOnClose.contains(w); }

    bool waiting()
    {
        m_pending.removeAll(QPointer<QWidget>());
        return !m_pending.isEmpty();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            // A window an opener brings up (a menu or tip aside), whatever
            // it is and however it goes later.
            auto* w = qobject_cast<QWidget*>(o);
            if (w && w->isWindow() && WindowOpeningInProgress() && w != RegistryOwner()) {
                const Qt::WindowType type = w->windowType();
                if (type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen) {
                    watch(w);
                    // The window the opener brings up stands behind the
                    // door; a box of the dialog service shown meanwhile
                    // does not.
                    if (!isServiceBox(w))
                        ui::PutBehindTheDoor(w);
                }
            }
            return false;
        }
        // A call queued to a window closed and waiting for its deletion (a
        // set-up that waited for the run to end) acts on nothing.
        if (e->type() == QEvent::MetaCall && m_pending.contains(qobject_cast<QWidget*>(o)))
            return true;
        if (e->type() != QEvent::DeferredDelete || !m_deleteOnClose.contains(o) || !codeOnItsWay())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!m_pending.contains(w))
            m_pending << w;
        if (!m_release.isActive())
            m_release.start();
        return true;
    }

private:
    void release()
    {
        if (codeOnItsWay())
            return;
        m_release.stop();
        const QList<QPointer<QWidget>> pending = std::exchange(m_pending, {});
        for (const QPointer<QWidget>& w : pending) {
            if (!w)
                continue;
            // Shown again meanwhile (its menu opened it anew): it stays, as
            // its opener made it.
            if (w->isVisible()) {
                if (m_deleteOnClose.value(w.data()))
                    w->setAttribute(Qt::WA_DeleteOnClose);
                continue;
            }
            delete w.data();
        }
    }

    // The windows watched, and whether their opener gave them delete-on-close.
    QHash<const QObject*, bool> m_deleteOnClose;
    QList<QPointer<QWidget>> m_pending;
    QTimer m_release;
};

ClosePath* closePath()
{
    static QPointer<ClosePath> p;
    if (!p && QCoreApplication::instance())
        p = new ClosePath;
    return p;
}

// The windows asked for while a run of another origin held the source:
// each opens once that run has ended.
QSet<QString>& waitingForRun()
{
    static QSet<QString> w;
    return w;
}

void openNow(const QString& window, std::function<void()> then)
{
    const auto it = openers().constFind(window);
    if (it == openers().constEnd())
        return;
    KeepEnterFromDefaultButtons();
    // The window's opening is a run of its own: a close in any of its waits
    // is held until the opening has stopped (see WindowOpening).
    // Every window it brings up is deleted through the close path.
    closePath();
    const WindowOpening opening;
    (*it)(std::move(then));
}
}  // namespace

bool RegistryWindowsAwaitDeletion()
{
    ClosePath* path = closePath();
    return path && path->waiting();
}

bool OpenedByRegistry(const QWidget* window)
{
    ClosePath* path = closePath();
    return path && path->watched(window);
}

void RegisterWindowOpener(const QString& window, std::function<void()> opener)
{
    openers().insert(window, [opener = std::move(opener)](std::function<void()> then) {
        opener();
        if (then)
            then();
    });
}

void RegisterModalWindow(const QString& window, std::function<QDialog*()> make)
{
    openers().insert(window, [make = std::move(make)](std::function<void()> closed) {
        QDialog* dialog = make();
        if (ClosePath* path = closePath())
            path->watch(dialog);
        ui::PutBehindTheDoor(dialog);
        ShowModalWindow(dialog, std::move(closed));
    });
}

bool HasWindowOpener(const QString& window) { return openers().contains(window); }

QStringList RegisteredWindows()
{
    QStringList names = openers().keys();
    names.sort();
    return names;
}

void RegisterWindowHider(const QString& window, std::function<void()> hider) { hiders().insert(window, std::move(hider)); }

void HideRegisteredWindows()
{
    // A copy: a hider may register windows of its own.
    const auto all = hiders();
    for (const auto& hider : all)
        hider();
}

QWidget* RegistryOwner()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain"))
            return w;
    return nullptr;
}

bool OpenRegisteredWindow(const QString& window, std::function<void()> then)
{
    if (!openers().contains(window)) {
        dialogs().message("This window is not available in this version of the program.", gAppTitle,
                          MsgIcon::Information);
        return false;
    }
    // Asked for while a run of another origin holds the source (a link in a
    // window beside the run, say): every line of the window's opening would
    // be refused at the wire and the window would take its set-up for done.
    // The whole opening waits for the run's end instead, the window the
    // operator asked in saying so, and then goes out as when opened alone
    // (asked for again meanwhile, it still opens once).
    if (SourceRefusesHere()) {
        if (!waitingForRun().contains(window)) {
            waitingForRun().insert(window);
            ui::TellRefusalIn(QApplication::activeWindow(), SetUpWaitsText);
            WhenNoRunInProgress(QCoreApplication::instance(), [window, then = std::move(then)] {
                waitingForRun().remove(window);
                openNow(window, then);
            });
        }
        return true;
    }
    openNow(window, std::move(then));
    return true;
}

bool WindowWaitsForRun(const QString& window) { return waitingForRun().contains(window); }

QStringList PendingWindows()
{
    QStringList out;
    for (const WindowSlot& s : WindowSlots())
        if (!HasWindowOpener(s.window))
            out << QString("%1 (%2): %3").arg(s.menuItem, s.window, s.pendingOn);
    return out;
}

QWidget* RegistryParent()
{
    QWidget* owner = RegistryOwner();
    return owner ? owner : QApplication::activeWindow();
}

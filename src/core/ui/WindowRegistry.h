#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// The windows the menus open, by name, and the part of the program that
// builds each. A window registers its opener when the program starts; until
// then its menu item says it is not available.
struct WindowSlot {
    const char* window;
    const char* menuItem;
    const char* pendingOn;  // the part of the program that builds it
};
const QList<WindowSlot>& WindowSlots();
void RegisterWindowOpener(const QString& window, std::function<void()> opener);
// A window shown modal to the whole program (through ShowModalWindow, with no
// event loop of its own), built by `make` each time it opens.
void RegisterModalWindow(const QString& window, std::function<QDialog*()> make);
// Runs the window's opener; false (and a message) when it has none yet.
// `then` runs once a modal window has closed, and right after a window of
// any other kind has opened. Asked for while a run of another origin holds
// the source, the whole opening (and `then`) waits until that run has
// ended, the active window saying so (SetUpWaitsText); true then too.
bool OpenRegisteredWindow(const QString& window, std::function<void()> then = {});
// The window was asked for beside a run and opens once it has ended.
bool WindowWaitsForRun(const QString& window);
bool HasWindowOpener(const QString& window);
// The windows the registry opened are deleted through its close path: a
// window closed (and so to be deleted, whatever attributes its opener gave
// it) while a run, an opening or any wait is still on its way is kept,
// hidden, until that has unwound, and goes then; no run's code runs on a
// deleted window. A window shown again meanwhile stays.
// True while such a window waits for its deletion (tests).
bool RegistryWindowsAwaitDeletion();
// True for a window the registry's opener brought up (and so goes through
// its close path); false for one built any other way.
bool OpenedByRegistry(const QWidget* window);
// The names of every window with an opener, sorted.
QStringList RegisteredWindows();
// How a window the registry opens is hidden while it keeps its state (a
// change of the instrument link does this); nothing for a window that does
// not exist.
void RegisterWindowHider(const QString& window, std::function<void()> hider);
// Runs every registered hider.
void HideRegisteredWindows();
// The main window, the owner of the windows the registry opens; nullptr
// before it exists.
QWidget* RegistryOwner();
// The owner a registered window opens over: the main window, or the active
// window while there is none.
QWidget* RegistryParent();
// The menu items whose windows are not built yet, "item (window): part".
QStringList PendingWindows();

#pragma once
#include <QString>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>

class QLabel;
class QObject;
class QWidget;

// The door of every action of a window that talks to the source: a button,
// a menu item, an entry's Return. While a run of another origin holds the
// source (SourceOwner.h) the action is refused here, before any of its code
// runs: nothing reaches the source, no widget, stored source value or
// record changes, and the window the operator acted in says why on its own
// status line (not the main window's) until the run ends.
namespace ui {

// True when the action of `where` (a control, or its window) is refused
// now; the refusal is told in `where`'s window.
bool SourceDoorRefuses(QWidget* where);
// Tells the refusal in `where`'s window, as the door does: for a window that
// refuses an action of its own run's time (a file or entry action while its
// run goes on), or a control the operator changed that is put back.
void TellRefusalIn(QWidget* where, const QString& word);
// The word the door tells: the run that holds the source.
QString DoorRefusalText();
// The word of a window whose controls that talk to the source are disabled
// while a run holds it.
QString HeldControlsText();

// The word of a window whose own run goes on, for an action that would
// change what the run started with (its file, grid or values).
inline const QString RunKeepsItsValuesText =
    QStringLiteral("Not done: the test is running. Its file and values stay as they were until it ends.");

// The door of a window's own file and entry actions (File > New, Open,
// Save, Save As): while `running` (the window's own run goes on) the action
// is refused whole, told in `where`'s window with RunKeepsItsValuesText,
// and true is returned; the run sends and records only what it started
// with. False when the action may go on.
bool OwnRunRefuses(QWidget* where, bool running);

// Where `window` shows the word when it has no QStatusBar: `line` shows it,
// and gets back its earlier text once the run ends.
void SetDoorWordLine(QWidget* window, QLabel* line);

// The door is the default for every window the registry opens: it puts
// the window behind it as it opens, and from then on, while a run of
// another origin holds the source, a press, key, Return, shortcut or menu
// pick in that window (its menus and the lists that pop up from it
// included) is refused before any of its handlers runs, told in the window.
// The window's own run is no exception: during it only what the run
// declares acts (its Abort and Stop, marked with MarkRunStop, act as
// declared). What acts without a declaration: scrolling, tabs, the menu
// bar's titles and submenus, the window's grid, typing in a box (but its
// Return), the close box, Escape and a dialog's Cancel (they take the
// closing path); a
// button, box, list, slider, menu entry or tool-bar item acts only where
// declared.
void PutBehindTheDoor(QWidget* window);
bool BehindTheDoor(const QWidget* window);
// Declares a control (a widget, and what is inside it, or a menu or
// tool-bar action) to act beside a run: it neither talks to the source nor
// changes a record, a stored source value or a file in use, or its own
// handler keeps its door (a window's File > Open that its own run refuses
// with OwnRunRefuses).
void ActsBesideARun(QObject* control);
void ActsBesideARun(std::initializer_list<QObject*> controls);
// Whether `control` was declared so (a run's Abort or Stop is).
bool DeclaredToActBesideARun(const QObject* control);

// `act` behind the door of `where`, for a connect(): refused, it does not
// run at all.
template <class F>
auto BehindSourceDoor(QWidget* where, F act)
{
    return [where, act = std::move(act)](auto&&... args) {
        if (SourceDoorRefuses(where))
            return;
        // A handler that takes none of the signal's arguments gets none.
        if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
            act(std::forward<decltype(args)>(args)...);
        else
            act();
    };
}

}  // namespace ui

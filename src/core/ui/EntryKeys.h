#pragma once
#include <functional>
#include <memory>

// Enter presses a button only when that button has the focus. A dialog
// otherwise hands Enter on to its default button whenever the control
// with the focus leaves the key unhandled: a value confirmed with Enter,
// or Enter on a slider, an option button, a check box, a tab or a grid,
// would also program an output, start a run or open a file dialog.
//
// An entry box's own handler still takes the value (or swallows the key);
// a push button with the focus takes Enter and is pressed, as space presses
// it, in every window (outside a dialog too). The platform's
// message, input, file, print and page set-up dialogs keep Enter for
// their own buttons.
//
// Applies to every window of the program once installed; installing again
// does nothing. The program installs it at start, and the window registry
// before it opens a window; it installs KeepEntriesFromDestroyedWindows too.
void KeepEnterFromDefaultButtons();

class QLineEdit;
class QObject;
class QWidget;

// No entry handler of a window runs once the window is being destroyed. Its
// own class goes first; the dialog or widget underneath then hides it and
// the control with the focus loses it: a box's editing-finished handler, a
// window's focus filter or an open grid editor's commit would then run on
// what is left of the window. From here on a control gets no focus-out
// while its window's class is a base of the one it had when the control
// took the focus; nor does a grid's open cell editor once its window has
// been hidden (closed, or closed by the program's end): a half-typed cell is
// neither committed nor refused with a box as the window goes. Installing
// again does nothing; every function below that gives a box a handler
// installs it, and so does RoundEntryBox.
void KeepEntriesFromDestroyedWindows();

// The window's handler for the box's entry ending: Enter, or the focus
// leaving the box after a change (QLineEdit::editingFinished). The window
// is the connection's context.
void OnEntryFinished(QLineEdit* box, QObject* window, std::function<void()> handler);
// A handler for Enter in the box (the key goes no further) and for each time
// the focus leaves the box, changed or not; it goes with the box.
void OnEntryLeft(QWidget* box, std::function<void()> handler);

// Lets a window's entries act only while the window is open. The window
// shuts the gate as its close sequence begins (first thing in its done());
// a box losing the focus after that (the window hiding, a question of the
// close sequence taking the focus) commits nothing and nothing reaches the
// source.
class EntryGate {
public:
    EntryGate() = default;
    EntryGate(const EntryGate&) = delete;
    EntryGate& operator=(const EntryGate&) = delete;
    ~EntryGate() { shut(); }

    bool isOpen() const { return *m_open; }
    void shut() { *m_open = false; }
    // Runs commit when editing of the box finishes (Enter or the focus
    // leaving it) while the gate is open; context ends the connection.
    void onFinished(QLineEdit* box, QObject* context, std::function<void()> commit) const;

private:
    // Shared with the connections, which may fire after the gate is gone.
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
};

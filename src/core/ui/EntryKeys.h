#pragma once

// Enter in an entry box belongs to that box: the box's own handler takes
// the value (or swallows the key), and the key goes no further. Without
// this a dialog hands the key on to its default button, so a value
// confirmed with Enter would also program an output, start a run or open
// a file dialog.
//
// Entry boxes are line edits, spin boxes, combo boxes, grids and lists and
// text areas. The standard message, input and file dialogs keep Enter for
// their own buttons, and a push button with the focus still takes Enter
// itself.
//
// Applies to every window of the program once installed; installing again
// does nothing. The program installs it at start, and the window registry
// before it opens a window.
void KeepEnterInEntryBoxes();

class QWidget;
// The widget is an entry box in the sense above.
bool IsEntryBox(const QWidget* w);

#pragma once
#include <QString>
#include <optional>

class QAbstractItemView;
class QLineEdit;
class QModelIndex;
class QWidget;

// Every entry box and grid cell whose last entry the program refused, until
// an entry there is accepted. The refusal puts the value in force back, so
// the box or cell shows a value the operator did not give last: an action
// that reads it (a run, a save, a print, a verify) is refused with the same
// word, however the action was pressed. A mouse press on a button moves the
// focus first, and a menu opened by mouse or by Alt and its letters does
// too: the box's or cell's own refusal comes before the action's handler
// runs, and the handler finds the value put back.
//
// A refusal stands while the box or cell shows the text the refusal left
// there and nothing has been typed there since. It ends with a new edit (a
// key that changes the text, in the box or in an editor opened on the
// cell), Return or Enter there (the value shown entered again, judged by
// its rule), another value the program puts there (a file loaded, a
// default), or the cell leaving its grid (its row removed, the grid
// rebuilt). LoadEntryBox, ForgetBoxRefusal and ForgetRefusedCells end it
// where the program puts back the very text the refusal left.

// A box's entry refused: `why` (the box named) is told in one message and
// stands for the box. The caller has put the value in force back first.
void RefuseBoxEntry(QLineEdit* box, const QString& why);
// The word of the box's refusal that still stands; nothing when none.
std::optional<QString> StandingRefusal(const QLineEdit* box);
// The box's refusal ends (a value the program put there).
void ForgetBoxRefusal(QLineEdit* box);
// For an action that reads the box: true, with the word told again, while
// the box's refusal stands; the action then stops. TakeEntryBox asks it
// first; a window that takes a box by a check of its own asks it too.
bool RefusedAtUse(const QLineEdit* box);

// A grid cell's entry refused: `why` (row and column named) is told in one
// message and stands for the cell. `grid` is the view the cell was typed
// in, or the cell's editor inside it. The caller has left the cell showing
// the value in force.
void RefuseCellEntry(QWidget* gridOrEditor, const QModelIndex& cell, const QString& why);
// The word of the first cell of the grid (by row, then column) whose
// refusal still stands; nothing when none.
std::optional<QString> StandingCellRefusal(const QAbstractItemView* grid);
// Every cell refusal of the grid ends (the program filled it anew).
void ForgetRefusedCells(QAbstractItemView* grid);

// How many refusals have been told so far: a take that commits an open
// entry tells no second message for the refusal that commit just told.
int RefusalsTold();
// An action refused for a refusal that stands: its word told again.
void TellStandingRefusal(const QString& why);

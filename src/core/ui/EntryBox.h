#pragma once
#include <core/NumberEntry.h>
#include <core/ui/RefusedEntries.h>
#include <QString>
#include <initializer_list>
#include <optional>

class QLineEdit;

// A value box that rounds what the operator types, once, to its mask's
// decimals when the entry is finished (Enter or leaving the box): the box then
// shows what is sent and saved. A text that is no number in the
// workstation's notation is refused with a message naming the box, and the
// box takes back the value it held.
void RoundEntryBox(QLineEdit* box, const QString& mask, const QString& name);
// The same with the box's whole rule: an entry outside its range is refused
// too. The box keeps the rule; TakeEntryBox and LoadEntryBox use it. Given
// again, the new rule replaces the old one.
void RoundEntryBox(QLineEdit* box, const EntryRule& rule);

// The box's value at the moment an action uses it. The focus may still be in
// the box, its entry not finished: the text is taken through the box's rule
// now. Taken, the box shows the rounded value and that value is returned.
// Refused, the message names the box, the box takes back the value it held
// and nothing is returned: the action stops there, sending and saving
// nothing. A box whose last entry was refused and not entered again since
// (see RefusedEntries.h) is refused so, with the same word, though it shows
// the value it held: the press that moved the focus there refused it. A
// box given no rule is read as a plain number ("0.##########").
std::optional<double> TakeEntryBox(QLineEdit* box);
// Every box in order, each through its rule; false at the first refusal
// (one message), the boxes after it left as they are.
bool TakeEntryBoxes(std::initializer_list<QLineEdit*> boxes);
// The same for what goes on whatever the box holds: the box's own entry
// handler, or a close that keeps the values in force. A refusal that
// stands leaves the value the box shows again (the one in force), returned
// without a second word; a text typed since is taken as TakeEntryBox
// takes it.
std::optional<double> TakeEntryBoxInForce(QLineEdit* box);

// A value from the window's file into the box, through the box's rule (see
// TakeStoredEntry): the box shows it as a typed value would be shown, and
// it becomes the value a refusal puts back. Refused, the box is left as it
// is and the reason is returned (the box named), for the window to tell
// with the file's name.
std::optional<QString> LoadEntryBox(QLineEdit* box, const QString& fileText);

// The rule a box was given (nothing when none).
std::optional<EntryRule> EntryRuleOf(const QLineEdit* box);

class QAbstractItemView;

// A grid's cells at the moment an action uses them. A cell editor still
// open is committed as the editor losing the focus would (through the cell's
// delegate and the grid's own edit handlers, which refuse what their rule
// refuses with RefuseCellEntry), and the editor closes. The grid holds no
// widgets of its own in its cells, so a widget at the current cell is that
// editor. False, with the cell's word told once, when a cell's last entry
// was refused and none has been accepted there since: the action stops
// there, sending, saving and printing nothing.
bool TakeOpenCell(QAbstractItemView* grid);
// Only the commit, for what reads the grid for no action (a row inserted,
// the grid laid out again): false when no editor was open.
bool CommitOpenCell(QAbstractItemView* grid);

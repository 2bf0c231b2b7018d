#pragma once
#include <core/NumberEntry.h>
#include <QString>
#include <optional>

class QLineEdit;

// A value box whose number an action takes at the moment it is used. The box
// is accepted by the one entry rule (the workstation's notation, rounded once
// to the mask's decimals, held to the range) when its editing finishes (Enter
// or leaving it), and again by the action itself: an action pressed with the
// focus still in the box (a shortcut, a menu, the Run key) finds the text as
// typed and takes it through the same rule. A refused text gets a message
// naming the box, the box takes back the value it held, and the action stops:
// nothing is sent or saved.
struct BoxRule {
    QString mask;       // "##0.0", "0": the decimals shown, sent and saved
    EntryRange range;   // the values the box takes
    QString name;       // the box as the window labels it ("Repeat")
    QString hint;       // a sentence added to a refusal; may be empty
};

// Gives the box its rule and accepts it on Enter and on leaving it while it
// is shown.
void RuleEntryBox(QLineEdit* box, const BoxRule& rule);

// The box's value now, through its rule: the box then shows the accepted
// text. Nothing after a refusal (told once; the box shows what it held). An
// empty box is refused too: it holds no number to use.
std::optional<AcceptedEntry> TakeEntryBox(QLineEdit* box);

// The text a rule takes, or the refusal, in one sentence with the box's name:
// what TakeEntryBox tells. decimalChar is the notation of the text: the
// workstation's for a box, "." for a value read from a file.
std::variant<AcceptedEntry, QString> TakeEntryText(const QString& text, const BoxRule& rule, QChar decimalChar);

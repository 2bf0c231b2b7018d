#pragma once
#include <QChar>
#include <QString>
#include <cmath>
#include <optional>
#include <variant>

// A number the operator types into a box or a grid cell. It is read in the
// workstation's notation only (its decimal character, no digit grouping;
// a sign, "+" included, and an exponent such as "4e2" or "1,5E-3" allowed)
// and rounded once, on the digits as typed, halves away from zero, to the
// decimals of the box. The rounded text is what the box then shows and what
// the run and Save use: "0.00015" at four decimals is "0.0002", "-0" is "0".

struct AcceptedEntry {
    double value = 0;  // the rounded value
    QString text;      // the rounded value as the box shows it
};

// The entry rounded to the decimals of mask ("##0.0", "0.0000", "#0": the
// digits after the point, '0' and '#' alike; the text is the value in that
// mask with decimalChar). Nothing when the text is no number in that
// notation.
std::optional<AcceptedEntry> AcceptEntry(const QString& text, const QString& mask, QChar decimalChar);
// The same with the workstation's decimal character.
std::optional<AcceptedEntry> AcceptEntry(const QString& text, const QString& mask);

// Why an entry was refused: the text is no number, or holds the other
// notation's separator ("1.000" on a "," workstation would be a thousand
// elsewhere). One sentence, the text quoted.
QString EntryRefusal(const QString& text, QChar decimalChar);
QString EntryRefusal(const QString& text);

// The range a box or cell takes. The bounds are compared with the rounded
// entry and shown in a refusal as lowText and highText give them.
struct EntryRange {
    double low = -HUGE_VAL;
    double high = HUGE_VAL;
    QString lowText, highText;
    bool whole = false;  // the entry as typed holds no fraction (to six decimals)
};
// The entry rounded as AcceptEntry rounds it and held to the range; else
// why not, in one sentence: no number (EntryRefusal), "\"x\" is not a whole
// number." or "\"x\" is outside low to high.".
std::variant<AcceptedEntry, QString> AcceptEntryInRange(const QString& text, const QString& mask, QChar decimalChar,
                                                        const EntryRange& range);

// The text an accepted entry keeps. Rounded: the rounded value in the
// box's mask. PlainAsTyped: a plain decimal as typed ("0.100" stays
// "0.100") when the mask's decimals hold it whole; else (an exponent, more
// decimals) the rounded value. AsTyped: as typed, an exponent too ("5e-2"
// stays "5e-2"), when the mask's decimals hold the value whole; else the
// rounded value. The value is the rounded number in every case.
enum class EntryText { Rounded, PlainAsTyped, AsTyped };

// The whole rule of one box: its mask (the decimals it rounds to and the
// way it shows the value), the range it takes and the name a refusal gives.
// The same rule reads the box's value from a file, so a typed and a loaded
// value become the same number, shown, sent and saved alike.
struct EntryRule {
    QString mask;
    EntryRange range;  // any number when left as it is
    QString name;      // the box's caption in a refusal ("Unom")
    QString hint = {}; // a sentence added to a refusal; may be empty
    // The text an accepted entry keeps (see EntryText).
    EntryText text = EntryText::Rounded;
};

// A typed entry through the rule: rounded and in range; else the refusal,
// the box named first ("Unom: \"1.000\" is not a number ...").
std::variant<AcceptedEntry, QString> TakeEntry(const QString& text, const EntryRule& rule, QChar decimalChar);

// A value a file holds, through the same rule. Files hold "." numbers; a
// "," alone, as an older file written on a "," workstation may hold it, is
// read as the point too. The accepted text is in shownDecimal, as the box
// shows it; the refusal names the box and says what the file holds.
std::variant<AcceptedEntry, QString> TakeStoredEntry(const QString& fileText, const EntryRule& rule,
                                                     QChar shownDecimal);

// The value as a file stores it: the rule's mask with ".".
QString StoredEntryText(double value, const EntryRule& rule);

// A box holding an instrument's GPIB primary address: a whole number 0 to
// 30, as typed ("12.5" and "1,2" are refused, not cut to 12). name is the
// box's caption in a refusal.
EntryRule GpibAddressRule(const QString& name);
inline constexpr int MaxGpibAddress = 30;
// An address as the settings store it ("."), through the same rule; else
// why not, in one sentence ("\"35\" is outside 0 to 30.").
std::variant<AcceptedEntry, QString> TakeStoredAddress(const QString& text);

// The refusal of a grid cell: row and column named, then why.
QString CellRefusal(int row, const QString& column, const QString& text);
// The same for a grid whose rows go by a label ("Step #2").
QString CellRefusal(const QString& row, const QString& column, const QString& text);

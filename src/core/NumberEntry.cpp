/*
 * Turns typed or stored text into a number that fits a display mask, or into a sentence saying why
 * it is refused. Text is first parsed into decimal digits and a point position, then rounded as
 * text to the mask's places, and only then converted to double, so halves round on the digits as
 * written. The range check works on that rounded value. Typed and stored entries share this path
 * and differ in how the decimal character is found and how the refusal is worded.
 */
#include "NumberEntry.h"
#include <platform/NumberText.h>
#include <algorithm>
#include <cmath>

namespace {

// A typed number as its digits: value = (negative ? -1 : 1) * 0.digits * 10^point.
struct Digits {
    bool negative = false;
    QByteArray digits;  // significant digits, no leading zeros
    // Can be negative or lie past the last digit: "0.05" gives digits "5" and point -1, "1e3"
    // gives digits "1" and point 4.
    int point = 0;      // where the decimal point stands in digits
};

// Reads an optional sign, digits with at most one decimal character, and an optional exponent. The
// whole trimmed text must match, otherwise nothing is returned. Zero comes back with empty digits.
std::optional<Digits> readDigits(const QString& text, QChar decimalChar)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = int(t.size());
    Digits d;
    if (i < n && (t[i] == '+' || t[i] == '-'))
        d.negative = t[i++] == '-';
    QByteArray all;
    // -1 means no decimal character seen yet. A second one ends the scan, and the text then fails
    // the check for leftover characters.
    int intDigits = -1;
    for (; i < n; ++i) {
        const QChar c = t[i];
        if (c.unicode() >= '0' && c.unicode() <= '9')
            all += char(c.unicode());
        else if (c == decimalChar && intDigits < 0)
            intDigits = int(all.size());
        else
            break;
    }
    if (all.isEmpty())
        return std::nullopt;
    if (intDigits < 0)
        intDigits = int(all.size());
    long exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            minus = t[i++] == '-';
        int expDigits = 0;
        // Past the cap further digits are still consumed and counted but no longer added, so
        // exponent stays at 999999 or below and cannot overflow.
        for (; i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9'; ++i, ++expDigits)
            if (exponent < 100000)
                exponent = exponent * 10 + (t[i].unicode() - '0');
        if (expDigits == 0)
            return std::nullopt;
        if (minus)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    int lead = 0;
    while (lead < all.size() && all[lead] == '0')
        ++lead;
    d.digits = all.mid(lead);
    // Each leading zero dropped moves the point left: "0.05" has intDigits 1 and lead 2, so point
    // is -1.
    d.point = int(intDigits - lead + exponent);
    return d;
}

// Rounds to decimals places (halves away from zero) and gives the plain
// decimal text with "." ("-12.35", "0", "400.1").
QString roundedText(const Digits& d, int decimals)
{
    // Keep point + decimals significant digits.
    const long keep = long(d.point) + decimals;
    QByteArray digits = d.digits;
    int point = d.point;
    // With keep below 0 even the first significant digit lies beyond the rounding digit, as 0.04
    // at no decimals, so the result is zero.
    if (keep < 0 || digits.isEmpty()) {
        return QStringLiteral("0");
    }
    if (digits.size() > keep) {
        const bool up = digits[int(keep)] >= '5';
        digits.truncate(int(keep));
        // Carries through trailing nines: 9.99 at one place keeps "99", which becomes "00", then
        // "100" with point 2, giving "10.0". When keep is 0 nothing is left to raise, so 0.05 at
        // one place goes straight to the prepended 1 and gives "0.1".
        if (up) {
            int k = int(digits.size()) - 1;
            while (k >= 0 && digits[k] == '9')
                digits[k--] = '0';
            if (k >= 0)
                digits[k] = char(digits[k] + 1);
            else {
                digits.prepend('1');
                ++point;
            }
        }
    }
    if (digits.isEmpty() || digits.count('0') == digits.size())
        return QStringLiteral("0");
    QByteArray out;
    if (point <= 0)
        out = "0." + QByteArray(-point, '0') + digits;
    else if (digits.size() <= point)
        out = digits + QByteArray(point - int(digits.size()), '0');
    else
        out = digits.left(point) + '.' + digits.mid(point);
    return QString::fromLatin1(d.negative ? "-" + out : out);
}

// Counts the digit places behind the mask's first dot: "#0.00" gives 2, a mask without a dot gives
// 0.
int maskDecimals(const QString& mask)
{
    const int dot = int(mask.indexOf('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (QChar c : mask.mid(dot + 1))
        if (c == '0' || c == '#')
            ++n;
    return n;
}

// True when the rule keeps the text as typed: a number (a plain decimal,
// or with AsTyped one with an exponent too) that rounding to decimals
// places leaves as it is.
bool heldWhole(const QString& text, QChar decimalChar, int decimals, EntryText form)
{
    if (form == EntryText::Rounded)
        return false;
    if (form == EntryText::PlainAsTyped && text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return false;
    const std::optional<Digits> d = readDigits(text, decimalChar);
    if (!d)
        return false;
    const long keep = long(d->point) + decimals;
    // Trailing zeros beyond the places are harmless: "12.350" at two places is held, "12.351" is
    // not. The max keeps the index from going negative for small numbers such as 0.004 at one
    // place.
    for (qsizetype i = std::max(keep, 0L); i < d->digits.size(); ++i)
        if (d->digits[i] != '0')
            return false;
    return true;
}

}  // namespace

std::optional<AcceptedEntry> AcceptEntry(const QString& text, const QString& mask, QChar decimalChar)
{
    const std::optional<Digits> d = readDigits(text, decimalChar);
    if (!d)
        return std::nullopt;
    // Far beyond any setting: no number a box takes.
    if (d->point > 30)
        return std::nullopt;
    bool ok = false;
    const double v = roundedText(*d, maskDecimals(mask)).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double value = v == 0 ? 0.0 : v;  // no "-0"
    return AcceptedEntry{value, numtext::formatMask(value, mask, decimalChar)};
}

std::optional<AcceptedEntry> AcceptEntry(const QString& text, const QString& mask)
{
    return AcceptEntry(text, mask, numtext::workstationDecimalChar());
}

QString EntryRefusal(const QString& text, QChar decimalChar)
{
    // The other of "." and "," in the text suggests a foreign decimal character or digit grouping,
    // so the refusal names the one expected.
    const QChar other = decimalChar == '.' ? QChar(',') : QChar('.');
    const QString t = text.trimmed();
    if (t.contains(other))
        return QStringLiteral("\"%1\" is not a number on this workstation: its decimal character is \"%2\" and "
                              "digits are not grouped.")
            .arg(t, decimalChar);
    return QStringLiteral("\"%1\" is not a number.").arg(t);
}

QString EntryRefusal(const QString& text) { return EntryRefusal(text, numtext::workstationDecimalChar()); }

std::variant<AcceptedEntry, QString> AcceptEntryInRange(const QString& text, const QString& mask, QChar decimalChar,
                                                        const EntryRange& range)
{
    const std::optional<AcceptedEntry> e = AcceptEntry(text, mask, decimalChar);
    if (!e)
        return EntryRefusal(text, decimalChar);
    const QString t = text.trimmed();
    if (range.whole) {
        // The mask may already have rounded a fraction away ("2.4" under "#0" becomes 2), so
        // wholeness is tested on the text read again at six places.
        const std::optional<AcceptedEntry> fine = AcceptEntry(text, QStringLiteral("0.000000"), decimalChar);
        if (!fine || fine->value != std::round(fine->value))
            return QStringLiteral("\"%1\" is not a whole number.").arg(t);
    }
    if (e->value < range.low || e->value > range.high)
        return QStringLiteral("\"%1\" is outside %2 to %3.").arg(t, range.lowText, range.highText);
    return *e;
}

// Returns the accepted entry, or the refusal with the rule's name in front and its hint behind.
// Where rounding changes nothing and the rule allows it, the user's own spelling replaces the
// masked text.
std::variant<AcceptedEntry, QString> TakeEntry(const QString& text, const EntryRule& rule, QChar decimalChar)
{
    auto r = AcceptEntryInRange(text, rule.mask, decimalChar, rule.range);
    const QString* why = std::get_if<QString>(&r);
    if (!why) {
        if (heldWhole(text, decimalChar, maskDecimals(rule.mask), rule.text))
            std::get<AcceptedEntry>(r).text = text.trimmed();
        return r;
    }
    QString told = rule.name.isEmpty() ? *why : rule.name + QStringLiteral(": ") + *why;
    if (!rule.hint.isEmpty())
        told += QLatin1Char(' ') + rule.hint;
    return told;
}

std::variant<AcceptedEntry, QString> TakeStoredEntry(const QString& fileText, const EntryRule& rule, QChar shownDecimal)
{
    const QString t = fileText.trimmed();
    // A single comma with no dot is read as the decimal character, so "12,5" is 12.5. Anything
    // else is read with ".", and "1,234.5" is therefore refused.
    const QChar point = !t.contains('.') && t.count(',') == 1 ? QChar(',') : QChar('.');
    auto r = AcceptEntryInRange(t, rule.mask, point, rule.range);
    if (AcceptedEntry* e = std::get_if<AcceptedEntry>(&r)) {
        if (heldWhole(t, point, maskDecimals(rule.mask), rule.text))
            e->text = QString(t).replace(point, shownDecimal);
        else
            e->text = numtext::formatMask(e->value, rule.mask, shownDecimal);
        return r;
    }
    // Said in the file's own notation.
    QString why = std::get<QString>(r);
    // Replaces the sentence about the workstation's decimal character, which does not apply to
    // file text. Range and whole-number refusals pass through unchanged.
    if (point == '.' && !t.isEmpty() && !AcceptEntry(t, rule.mask, '.'))
        why = QStringLiteral("\"%1\" is not a number.").arg(t);
    return (rule.name.isEmpty() ? QString() : rule.name + QStringLiteral(": ")) + why;
}

// Writes "." on every workstation, a form TakeStoredEntry reads back regardless of the decimal
// character shown.
QString StoredEntryText(double value, const EntryRule& rule)
{
    return numtext::formatMask(value, rule.mask, QChar('.'));
}

EntryRule GpibAddressRule(const QString& name)
{
    return EntryRule{QStringLiteral("#0"),
                     EntryRange{0, MaxGpibAddress, QStringLiteral("0"), QString::number(MaxGpibAddress), true}, name};
}

// Accepts whole numbers from 0 to MaxGpibAddress. The decimal character is fixed to ".", and a
// refusal carries no field name.
std::variant<AcceptedEntry, QString> TakeStoredAddress(const QString& text)
{
    const EntryRule rule = GpibAddressRule(QString());
    return AcceptEntryInRange(text.trimmed(), rule.mask, QLatin1Char('.'), rule.range);
}

QString CellRefusal(int row, const QString& column, const QString& text)
{
    return CellRefusal(QString::number(row), column, text);
}

QString CellRefusal(const QString& row, const QString& column, const QString& text)
{
    // The three texts go in through one arg call, so a "%1" inside a column name or message is not
    // substituted again.
    return QStringLiteral("Row %1, column %2: %3").arg(row, column, text);
}

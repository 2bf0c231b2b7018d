#pragma once
#include <QChar>
#include <QString>
#include <optional>

// Number <-> text rules shared by the whole program.
namespace numtext {

// Formats a value with a fixed mask of '0' (digit always shown), '#' (digit
// shown when significant) and '.' (decimal separator, written as decimalChar),
// rounding to the mask's decimals (exact halves away from zero). Examples:
// "##0.0", "###0.0", "##0.00", "##0.000", "0.0###", "000000", "###" (0 gives
// ""). The separator is left out when no decimal is shown ("0.###" of 2 is
// "2"), and a value that rounds to zero has no minus sign.
QString formatMask(double value, const QString& mask, QChar decimalChar);

// The number at the start of a text, "." as decimal point, leading blanks,
// tabs and line ends ignored; reading stops at the first character that cannot continue it.
// 0 when the text holds no leading number.
double leadingNumber(const QString& text);

// Nearest whole number, halves to even. Values beyond the range of qint64
// are clamped to it; not-a-number gives 0.
qint64 roundHalfEven(double v);

// The decimal separator of the workstation's locale.
QChar workstationDecimalChar();

// The shortest decimal text that reads back as the same float, with the
// given decimal separator: plain digits for magnitudes from 1E-05 to below
// 1E+15 ("10.4", "0.5", "-3", "16777216"), otherwise mantissa and exponent
// ("1.5E-07", "2E+20"). Infinity and not-a-number give "0".
QString shortestText(float v, QChar decimalChar);
// The same for a double (up to 17 significant digits).
QString shortestDoubleText(double v, QChar decimalChar);

// A number as a file may hold it, written on a workstation of either
// notation: "." or "," as the decimal point, no other separator, exponent
// forms allowed. Nothing for an empty text or any other text.
std::optional<double> readEitherNotation(const QString& text);
// Such a number's text (trimmed) with its decimal point written as
// decimalChar, the digits as they stand; any other text unchanged.
QString inNotation(const QString& text, QChar decimalChar);

// Whether a fraction between -1 and 1 keeps the 0 before its decimal point.
enum class LeadingZero { Keep, Drop };

// The general form of a single-precision number in the comma-separated data
// files: "." as decimal point whatever the workstation's locale, at most
// seven significant digits, no trailing zeros, no blanks; the exponent form
// (E, sign, at least two digits) below 1E-04 and from 1E+07 on, as the digits
// after rounding give it: 1.5E-05, 115.1235, 1234567, 1.234568E+07,
// 0.25 (.25 with LeadingZero::Drop). Zero, infinity and not-a-number give "0".
QString generalText(float v, LeadingZero zero = LeadingZero::Keep);

}

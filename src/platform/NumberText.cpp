/*
 * Turns numbers into text and text into numbers. The decimal separator is passed in by the caller
 * where it can vary, and only workstationDecimalChar asks the locale for it. shortestText and
 * shortestDoubleText share one layout routine, which places the digits and exponent that
 * shortestDigits finds, and inNotation lets readEitherNotation decide whether a text is a number
 * at all. The functions keep no state, so they can be called in any order.
 */
#include "NumberText.h"
#include <QLocale>
#include <cmath>
#include <limits>

namespace numtext {

QString formatMask(double value, const QString& mask, QChar decimalChar)
{
    const int dot = mask.indexOf('.');
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    const QString decMask = dot < 0 ? QString() : mask.mid(dot + 1);
    // Only '0' counts before the point: '#' there neither adds nor removes a digit.
    int minInt = int(intMask.count('0'));
    int maxDec = 0, minDec = 0;
    // For "0.0###" the '0' sets both counts to 1 and the three '#' raise maxDec to 4. A '0' after
    // a '#' makes the places before it compulsory too.
    for (QChar c : decMask) {
        if (c == '0') { ++maxDec; minDec = maxDec; }
        else if (c == '#') ++maxDec;
    }
    if (!std::isfinite(value))
        value = 0;
    const bool negative = value < 0;
    double magnitude = std::fabs(value);
    // Fixed notation rounds an exact half to even. The value is an exact half
    // at maxDec decimals when scaling it by 2^(maxDec+1) gives an odd whole
    // number; the next double up then rounds away from zero.
    const double scaled = std::ldexp(magnitude, maxDec + 1);
    // 0.125 at two decimals scales by 8 to 1, an odd whole number, so it is moved up one step and
    // prints as 0.13 instead of 0.12.
    if (scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0)
        magnitude = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    QString digits = QString::number(magnitude, 'f', maxDec);
    QString ip = digits, fp;
    const int p = digits.indexOf('.');
    if (p >= 0) {
        ip = digits.left(p);
        fp = digits.mid(p + 1);
    }
    // Only zeros in '#' places go: 2.5 under "0.0##" is first "2.500" and ends as "2.5".
    while (fp.size() > minDec && fp.endsWith('0'))
        fp.chop(1);
    // Without a '0' before the point the lone zero disappears, so 0.5 under "#.0" gives ".5".
    if (ip == "0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    QString out = ip;
    if (!fp.isEmpty())  // no separator without decimals: "0.###" gives "2", not "2."
        out += decimalChar + fp;
    // The sign is decided on the rounded digits, not on the value: -0.04 under "0.0" shows "0.0".
    bool allZero = true;
    for (QChar c : ip + fp)
        if (c != '0') { allZero = false; break; }
    if (negative && !allZero)
        out.prepend('-');
    return out;
}

double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    QByteArray num;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        num += char(text[i++].unicode());
    bool digits = false, dot = false;
    while (i < n) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, which char() could not hold, hence the
        // limit to ASCII. A second point ends the number: "1.2.3" reads as 1.2.
        if (c.isDigit() && c.unicode() < 128) { num += char(c.unicode()); digits = true; }
        else if (c == '.' && !dot) { num += '.'; dot = true; }
        else break;
        ++i;
    }
    if (!digits)
        return 0;
    // The exponent is gathered apart and joined only when it has a digit, so "2e3" gives 2000
    // while "5em" still gives 5.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        int j = i + 1;
        QByteArray e = "e";
        if (j < n && (text[j] == '+' || text[j] == '-'))
            e += char(text[j++].unicode());
        bool ed = false;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) { e += char(text[j++].unicode()); ed = true; }
        if (ed)
            num += e;
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    // A number too large for a double gives 0, not infinity.
    return ok && std::isfinite(v) ? v : 0;
}

qint64 roundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // 2.5 gives 2 and 3.5 gives 4. The range checks above must come first, because converting a
    // double that does not fit qint64 is undefined.
    return qint64(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

QChar workstationDecimalChar()
{
    // Formats 1.0 with one decimal and takes the character after the first digit.
    const QString s = QLocale().toString(1.0, 'f', 1);
    return s.size() >= 2 ? s[1] : QChar('.');
}

// Shortest significant digits of v that read back as the same value (as a
// float when asFloat), and the decimal exponent of the first digit:
// v = d.ddd x 10^exp10.
static void shortestDigits(double v, bool asFloat, QByteArray& digits, int& exp10)
{
    QByteArray e;
    if (asFloat) {
        const float f = float(v);
        // Tries ever more digits until the text reads back as the same float; nine are enough for
        // any float. 10.4f stops at three digits, "1.04e+01".
        for (int p = 1; p <= 9; ++p) {
            e = QByteArray::number(v, 'e', p - 1);
            if (float(e.toDouble()) == f)
                break;
        }
    } else {
        e = QString::number(v, 'e', QLocale::FloatingPointShortest).toLatin1();
    }
    // e is "[-]d[.ddd]e[+-]xx"
    const int ePos = int(e.indexOf('e'));
    QByteArray mant = e.left(ePos);
    if (mant.startsWith('-'))
        mant.remove(0, 1);
    mant.replace(".", "");
    // Keeps at least one digit. Dropping zeros does not touch the exponent, which belongs to the
    // first digit.
    while (mant.size() > 1 && mant.endsWith('0'))
        mant.chop(1);
    digits = mant;
    exp10 = e.mid(ePos + 1).toInt();
}

static QString shortestNumberText(double v, bool asFloat, QChar decimalChar)
{
    if (!std::isfinite(v) || v == 0)
        return QStringLiteral("0");
    QByteArray digits;
    int exp10 = 0;
    shortestDigits(v, asFloat, digits, exp10);
    QString out;
    if (v < 0)
        out += '-';
    const int n = int(digits.size());
    // exp10 is the place of the first digit, so this range covers magnitudes from 1E-05 to below
    // 1E+15.
    if (exp10 >= -5 && exp10 < 15) {
        if (exp10 < 0) {
            out += '0';
            out += decimalChar;
            // 0.05 has the digit "5" and exp10 -2, which puts one zero after the separator.
            out += QString(-exp10 - 1, '0');
            out += QString::fromLatin1(digits);
        } else if (n <= exp10 + 1) {
            out += QString::fromLatin1(digits);
            // 300 has the digit "3" and exp10 2, so two zeros are filled in.
            out += QString(exp10 + 1 - n, '0');
        } else {
            // 10.4 has the digits "104" and exp10 1: two digits stand before the separator, one
            // after.
            out += QString::fromLatin1(digits.left(exp10 + 1));
            out += decimalChar;
            out += QString::fromLatin1(digits.mid(exp10 + 1));
        }
    } else {
        out += QChar(digits[0]);
        if (n > 1) {
            out += decimalChar;
            out += QString::fromLatin1(digits.mid(1));
        }
        out += exp10 < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        out += QStringLiteral("%1").arg(std::abs(exp10), 2, 10, QChar('0'));
    }
    return out;
}

QString shortestText(float v, QChar decimalChar)
{
    return shortestNumberText(double(v), true, decimalChar);
}

QString shortestDoubleText(double v, QChar decimalChar)
{
    return shortestNumberText(v, false, decimalChar);
}

std::optional<double> readEitherNotation(const QString& text)
{
    QString t = text.trimmed();
    // A text with both signs would need one of them as a thousands separator, so "1,234.5" is
    // refused.
    if (t.isEmpty() || (t.contains(QLatin1Char('.')) && t.contains(QLatin1Char(','))))
        return std::nullopt;
    // A single comma is always the decimal point: "1,234" reads as 1.234. Two commas become two
    // points and fail to convert.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString inNotation(const QString& text, QChar decimalChar)
{
    // Text that is no number goes back untrimmed, exactly as it came.
    if (!readEitherNotation(text))
        return text;
    QString out = text.trimmed();
    for (QChar& ch : out)
        if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
            ch = decimalChar;
    return out;
}

QString generalText(float v, LeadingZero zero)
{
    if (!std::isfinite(v) || v == 0)
        return QStringLiteral("0");
    // Qt's 'G' is locale-free and takes the exponent form exactly where the
    // form wants it: exponent below -4, or at least the seven digits shown.
    QString t = QString::number(double(v), 'G', 7);
    // Only the 0 goes and the sign stays: "-0.25" becomes "-.25".
    if (zero == LeadingZero::Drop) {
        if (t.startsWith(QLatin1String("0.")))
            t.remove(0, 1);
        else if (t.startsWith(QLatin1String("-0.")))
            t.remove(1, 1);
    }
    return t;
}

}

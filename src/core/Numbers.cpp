/*
 * Converts text to numbers in two notations that must not be mixed. Operator text goes through
 * parseLocale, which TryParseSingle, ParseSingle and ParseDouble share; source replies go through
 * ReplyNumber, on which the switch, value, flag and max tests are built. The rest turns raw
 * measurement data into floats and averages it. GetDecimalSeparator is the one function here that
 * writes shared state, the two separator globals.
 */
#include "Numbers.h"
#include "SourceState.h"
#include <platform/NumberText.h>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

QString FormatForInstrument(double value, const QString& mask)
{
    // Formatting straight with "." gives what replacing the first workstation
    // separator by "." would give.
    return numtext::formatMask(value, mask, QChar('.'));
}

// Writes out only on success, so a caller's preset value survives a refusal.
static bool parseLocale(const QString& text, double& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    // No digit grouping: "1.000" on a "," workstation is no number, never a
    // thousand.
    QLocale workstation;
    workstation.setNumberOptions(workstation.numberOptions() | QLocale::RejectGroupSeparator);
    double v = workstation.toDouble(t, &ok);
    if (!ok) {
        // The C locale's spelling (exponent forms) is accepted as well when the
        // workstation uses "." anyway.
        if (QLocale().decimalPoint() == QStringLiteral(".")) {
            QLocale c = QLocale::c();
            c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
            v = c.toDouble(t, &ok);
        }
    }
    // Words such as "inf" or "nan", which QLocale can read as numbers, are refused here too.
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool TryParseSingle(const QString& text, float& value)
{
    double v = 0;
    // The range is tested before the cast, because converting a double too large for a float is
    // undefined. "1e39" therefore fails here with 0, while ParseDouble accepts it.
    if (!parseLocale(text, v) || std::fabs(v) > double(std::numeric_limits<float>::max())) {
        value = 0;
        return false;
    }
    value = float(v);
    return true;
}

float ParseSingle(const QString& text)
{
    float v = 0;
    TryParseSingle(text, v);
    return v;
}

// A refused text and a typed "0" both give 0; a caller that must tell them apart needs
// TryParseSingle.
double ParseDouble(const QString& text)
{
    double v = 0;
    return parseLocale(text, v) ? v : 0;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

float InstrFloatToSingle(const QByteArray& text, int hexFlag)
{
    int b[4];
    if (hexFlag == 0) {
        if (text.size() < 4)
            return 0;
        for (int k = 0; k < 4; ++k)
            b[k] = quint8(text[k]);
    } else {
        if (text.size() < 8)
            return 0;
        // A character that is no hexadecimal digit makes the value unreadable.
        for (int k = 0; k < 4; ++k) {
            const int hi = HexDigitValue(text[2 * k]), lo = HexDigitValue(text[2 * k + 1]);
            if (hi < 0 || lo < 0)
                return 0;
            b[k] = 16 * hi + lo;
        }
    }
    // The exponent straddles two bytes: seven bits of the first and the top bit of the second. For
    // 3F C0 00 00, e is 63 * 2 + 1 = 127, m is 64 * 65536 = 4194304 and f is 0.5, so the result is
    // (1 + 0.5) * 2^0 = 1.5.
    const int e = (b[0] % 128) * 2 + (b[1] >= 128 ? 1 : 0);
    const double m = (b[1] % 128) * 65536.0 + b[2] * 256.0 + b[3];
    double f = m / 8388608.0;
    // These two exponents get no implied leading 1. At 0 the fraction is scaled by 2^-126, the
    // subnormal rule; at 255 it is scaled by 2^126, so the result stays finite.
    if (e == 0 || e == 255) {
        if (f != 0)
            f = e == 0 ? f / std::ldexp(1.0, 126) : f * std::ldexp(1.0, 126);
    } else {
        f = (1 + f) * std::ldexp(1.0, e - 127);
    }
    if (b[0] >= 128)
        f = -f;
    return float(f);
}

// n is the last index, not a count: n + 1 points are read and divided by. With scale 2, n = 1 and
// points 3 and 4, the sum is 36 + 64 = 100 and the result is the root of 50, about 7.07.
float CalcRms(float scale, int n, const float* points)
{
    if (n < 0 || points == nullptr)
        return 0;  // no points: nothing to average
    double sum = 0;
    for (int k = 0; k <= n; ++k) {
        const double v = double(points[k]) * double(scale);
        sum += v * v;
    }
    return float(std::sqrt(sum / (double(n) + 1)));
}

float CalcRms(float scale, int n, const QVector<float>& points)
{
    // An empty vector makes the limit -1, which the pointer version answers with 0 before it reads
    // a point.
    return CalcRms(scale, std::min(n, int(points.size()) - 1), points.constData());
}

QString FileNameOf(const QString& path)
{
    // Paths may come with either separator.
    const int p = int(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')));
    return p < 0 ? path : path.mid(p + 1);
}

double ReplyValue(const QString& reply) { return numtext::leadingNumber(reply); }

bool ReplyIsKeyword(const QString& reply, QLatin1StringView keyword)
{
    return reply.trimmed().startsWith(keyword, Qt::CaseInsensitive);
}

bool ReplyHoldsKeyword(const QString& reply, QLatin1StringView keyword)
{
    return reply.contains(keyword, Qt::CaseInsensitive);
}

std::optional<bool> ReplySwitch(const QString& reply)
{
    // The number is tried first, so "+1.0" is on; otherwise the trimmed reply must be the whole
    // word, and "ONE" gives nothing.
    if (const std::optional<double> v = ReplyNumber(reply))
        return *v != 0;
    const QString word = reply.trimmed();
    if (word.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool ReplyValueIs(const QString& reply, double value)
{
    const std::optional<double> v = ReplyNumber(reply);
    return v && *v == value;
}

bool ReplyFieldIsSet(const QString& field)
{
    const std::optional<double> v = ReplyNumber(field);
    // An empty field is no number either, so it counts as set.
    return v ? *v != 0 : true;
}

bool ReplyIsMaxMarker(const QString& item)
{
    if (item.trimmed().compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<double> v = ReplyNumber(item);
    return v && *v >= ReplySlewMax;
}

// Checks the start of the reply first, because leadingNumber's 0 alone can't tell "no number" from
// a real zero. Blanks, one sign and one point may precede the first digit: "+.5" passes, "-" and
// "IDLE" give nothing.
std::optional<double> ReplyNumber(const QString& reply)
{
    int i = 0;
    while (i < reply.size() && (reply[i] == ' ' || reply[i] == '\t' || reply[i] == '\r' || reply[i] == '\n'))
        ++i;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-'))
        ++i;
    if (i < reply.size() && reply[i] == '.')
        ++i;
    if (i >= reply.size() || !reply[i].isDigit())
        return std::nullopt;
    return numtext::leadingNumber(reply);
}

bool OperationCompleteReply(const QString& reply)
{
    const std::optional<double> v = ReplyNumber(reply);
    return v && *v == 1.0;
}

void GetDecimalSeparator()
{
    gDecimalChar = numtext::workstationDecimalChar();
    gFieldSeparator = QChar('\t');
}

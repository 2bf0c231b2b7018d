// Number formatting for the source, typed-number parsing, reply values and the
// measurement-array float decoding.
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QLocale>
#include <QtTest>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// German writes a decimal comma and English a decimal point, so running the same check under both
// shows whether a function follows the workstation's locale or keeps to its own separator.
QLocale german() { return QLocale(QLocale::German, QLocale::Germany); }
QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

// A fixed pseudo-random sequence, so every run checks the same values.
struct Lcg {
    // A fixed start value, and a generator object local to each test that uses one, keep the
    // sequence independent of which other tests ran and in what order.
    quint32 s = 12345;
    // Unsigned 32-bit arithmetic wraps modulo 2^32, which is the intended reduction. With an odd
    // increment and a multiplier that leaves 1 when divided by 4, the state runs through all 2^32
    // values before it repeats, so 20000 draws give 20000 different patterns.
    quint32 next() { return s = s * 1664525u + 1013904223u; }
};

// Lays the bits out most significant byte first on any host, because it shifts the value instead
// of copying its memory: 0x3F800000 (1.0) becomes the bytes 3F 80 00 00, with k = 0 taking the
// shift by 24.
QByteArray bigEndian(quint32 bits)
{
    QByteArray b(4, '\0');
    for (int k = 0; k < 4; ++k)
        b[k] = char((bits >> (24 - 8 * k)) & 0xFF);
    return b;
}

}  // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once per row, so the column names and
// types in a pair must agree with its QFETCH lines.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. A default-constructed QLocale is the
    // current default, so this keeps whatever was set before the test changes it.
    void init() { m_saved = QLocale(); }
    // Runs after each row even when a check failed and returned early, so a German default set by
    // one test can't leak into the next.
    void cleanup() { QLocale::setDefault(m_saved); }

    void formatForInstrument_data();
    void formatForInstrument();
    void formatMaskUsesGivenSeparator();
    void formatMaskRoundsHalvesAway_data();
    void formatMaskRoundsHalvesAway();
    void decimalSeparatorOfWorkstation();

    void parseTyped_data();
    void parseTyped();

    void replyValue_data();
    void replyValue();
    void replyMeaning_data();
    void replyMeaning();

    void roundHalfEven_data();
    void roundHalfEven();

    void instrFloatHex_data();
    void instrFloatHex();
    void instrFloatRaw_data();
    void instrFloatRaw();
    void instrFloatMatchesIeeeSingle();

    void calcRms();
    void fileNameOf_data();
    void fileNameOf();

    void shortestText_data();
    void shortestText();
    void shortestTextReadsBack();
    void generalText_data();
    void generalText();

private:
    QLocale m_saved;
};

// ------------------------------------------------------------------ format

void TestNumbers::formatForInstrument_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    // In a mask, 0 is a digit that is written in any case and # one that is written only when
    // needed. The decimals of the mask set the rounding: 230.26 with one decimal gives 230.3.
    QTest::newRow("volts") << 230.26 << "##0.0" << "230.3";
    QTest::newRow("volts zero") << 0.0 << "##0.0" << "0.0";
    QTest::newRow("volts small") << 0.04 << "##0.0" << "0.0";
    QTest::newRow("volts carry") << 9.96 << "##0.0" << "10.0";
    QTest::newRow("volts negative") << -12.34 << "##0.0" << "-12.3";
    // -0.04 rounds to zero at one decimal, and the sign has to go with the digits: the text is
    // "0.0", not "-0.0".
    QTest::newRow("no negative zero") << -0.04 << "##0.0" << "0.0";
    // The mask sets a minimum of whole digits, not a maximum. 12345.6 keeps all five although ##0
    // has three places; cutting them would send a wrong value to the source.
    QTest::newRow("more digits than mask") << 12345.6 << "##0.0" << "12345.6";
    QTest::newRow("hertz") << 1234.56 << "###0.0" << "1234.6";
    QTest::newRow("hertz small") << 50.0 << "###0.0" << "50.0";
    QTest::newRow("amperes") << 2.345678 << "##0.00" << "2.35";
    QTest::newRow("amperes negative") << -0.456 << "##0.00" << "-0.46";
    QTest::newRow("exact half up") << 0.125 << "##0.00" << "0.13";
    QTest::newRow("exact half negative") << -0.125 << "##0.00" << "-0.13";
    QTest::newRow("seconds") << 0.0166667 << "##0.000" << "0.017";
    QTest::newRow("seconds whole") << 5.0 << "##0.000" << "5.000";
    QTest::newRow("optional decimals cut") << 1.5 << "0.0###" << "1.5";
    QTest::newRow("optional decimals kept") << 0.123456 << "0.0###" << "0.1235";
    QTest::newRow("optional decimals whole") << 2.0 << "0.0###" << "2.0";
    // Rounded to the four decimals the mask allows, 1.2300001 is 1.2300; the zeros at # places are
    // then dropped, but the one 0 place after the point would stay, as in "2.0" above.
    QTest::newRow("optional decimals trailing zero") << 1.2300001 << "0.0###" << "1.23";
    // With no compulsory decimal the point goes too when nothing follows it, so 2.0 gives "2" and
    // not "2.".
    QTest::newRow("optional decimals only") << 2.0 << "0.###" << "2";
    QTest::newRow("optional decimals only, some") << 0.0014 << "0.###" << "0.001";
    QTest::newRow("optional last decimal") << 1.5 << "##0.0#" << "1.5";
    QTest::newRow("optional last decimal used") << 1.526 << "##0.0#" << "1.53";
    QTest::newRow("zero padded") << 42.0 << "000000" << "000042";
    QTest::newRow("zero padded rounds") << 41.6 << "000000" << "000042";
    QTest::newRow("zero padded negative") << -42.0 << "000000" << "-000042";
    // A mask of # alone has no compulsory digit, so zero becomes an empty text. The choice falls
    // after rounding: 0.4 rounds to 0 and is empty as well, while 7.5 gives "8".
    QTest::newRow("optional digits zero") << 0.0 << "###" << "";
    QTest::newRow("optional digits below half") << 0.4 << "###" << "";
    QTest::newRow("optional digits rounds") << 7.5 << "###" << "8";
    QTest::newRow("optional digits") << 123.0 << "###" << "123";
    QTest::newRow("optional digits negative") << -15.2 << "###" << "-15";
    QTest::newRow("factor") << 0.98734 << "#0.0000" << "0.9873";
    QTest::newRow("factor one") << 1.0 << "#0.0000" << "1.0000";
    // Not-a-number and infinity are written as a zero in the form of the mask, so no "nan" or
    // "inf" gets into a command.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "##0.0" << "0.0";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "##0.00" << "0.00";
}

// The source always gets "." as decimal point, whatever the workstation uses.
void TestNumbers::formatForInstrument()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    // The German pass is the one that would expose a formatter using the default locale, since it
    // would then write "230,3". The expected text is the same for all three.
    for (const QLocale& loc : {QLocale::c(), english(), german()}) {
        QLocale::setDefault(loc);
        QCOMPARE(FormatForInstrument(value, mask), expected);
    }
}

void TestNumbers::formatMaskUsesGivenSeparator()
{
    // formatMask takes the separator from its caller, whereas FormatForInstrument fixes it to a
    // point. A mask without decimals, as in the last check, writes no separator at all.
    QCOMPARE(numtext::formatMask(230.26, "##0.0", QChar(',')), QString("230,3"));
    QCOMPARE(numtext::formatMask(0.5, "0.0###", QChar(',')), QString("0,5"));
    QCOMPARE(numtext::formatMask(42, "000000", QChar(',')), QString("000042"));
}

// Exact halves round away from zero, on either side of zero; values only
// near a half round to the nearest.
void TestNumbers::formatMaskRoundsHalvesAway_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    QTest::newRow("2.5") << 2.5 << "##0" << "3";
    QTest::newRow("0.5") << 0.5 << "##0" << "1";
    QTest::newRow("-2.5") << -2.5 << "##0" << "-3";
    QTest::newRow("0.125") << 0.125 << "0.00" << "0.13";
    QTest::newRow("-0.125") << -0.125 << "0.00" << "-0.13";
    QTest::newRow("0.25") << 0.25 << "0.0" << "0.3";
    // 230.25 has an exact binary form, so this is a true half and goes up to 230.3. Rounding
    // halves to even would give 230.2.
    QTest::newRow("230.25") << 230.25 << "##0.0" << "230.3";
    QTest::newRow("1.375") << 1.375 << "0.0#" << "1.38";
    QTest::newRow("3.5 no decimals") << 3.5 << "000000" << "000004";
    // 1.005 has no exact binary form; the nearest double lies slightly below it, so the value is
    // under the half and rounds down to 1.00. An implementation that adds a small correction
    // before rounding would fail here.
    QTest::newRow("1.005 below half") << 1.005 << "0.00" << "1.00";
    QTest::newRow("0.1251") << 0.1251 << "0.00" << "0.13";
    QTest::newRow("0.1249") << 0.1249 << "0.00" << "0.12";
    QTest::newRow("3.0 whole") << 3.0 << "##0" << "3";
    QTest::newRow("-0.25 to one decimal") << -0.25 << "0.0" << "-0.3";
}

void TestNumbers::formatMaskRoundsHalvesAway()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(numtext::formatMask(value, mask, QChar('.')), expected);
}

void TestNumbers::decimalSeparatorOfWorkstation()
{
    QLocale::setDefault(german());
    QCOMPARE(numtext::workstationDecimalChar(), QChar(','));
    // The globals are set by this call, not by the change of locale, so the order locale, call,
    // check matters. cleanup() restores only the default locale; the globals keep what the last
    // call set.
    GetDecimalSeparator();
    QCOMPARE(gDecimalChar, QChar(','));
    QCOMPARE(gFieldSeparator, QChar('\t'));

    QLocale::setDefault(english());
    QCOMPARE(numtext::workstationDecimalChar(), QChar('.'));
    GetDecimalSeparator();
    QCOMPARE(gDecimalChar, QChar('.'));
}

// ------------------------------------------------------------------- parse

void TestNumbers::parseTyped_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("singleOk");
    QTest::addColumn<double>("value");  // expected double value; 0 when it fails

    const QLocale de = german(), en = english();
    QTest::newRow("de comma") << de << "12,5" << true << 12.5;
    QTest::newRow("de blanks") << de << "  12,5 " << true << 12.5;
    QTest::newRow("de negative") << de << "-3,25" << true << -3.25;
    QTest::newRow("de whole") << de << "230" << true << 230.0;
    QTest::newRow("de exponent") << de << "1,5E3" << true << 1500.0;
    // No digit grouping: "1.234,5" is no number, never a thousand and more.
    QTest::newRow("de grouping") << de << "1.234,5" << false << 0.0;
    // Under German rules the point is the grouping character. Reading it as 1000 or as 1 would
    // both be guesses about what the user meant, so the text is refused; "1,500" in English is the
    // mirror case.
    QTest::newRow("de point") << de << "1.000" << false << 0.0;
    QTest::newRow("en comma") << english() << "1,500" << false << 0.0;
    QTest::newRow("de text") << de << "abc" << false << 0.0;
    QTest::newRow("de empty") << de << "" << false << 0.0;
    QTest::newRow("en point") << en << "12.5" << true << 12.5;
    QTest::newRow("en leading point") << en << ".5" << true << 0.5;
    QTest::newRow("en plus") << en << "+3" << true << 3.0;
    QTest::newRow("en exponent") << en << "1.5e-3" << true << 0.0015;
    QTest::newRow("en blanks") << en << " 7 " << true << 7.0;
    QTest::newRow("en text") << en << "abc" << false << 0.0;
    QTest::newRow("en number then text") << en << "12V" << false << 0.0;
    QTest::newRow("en empty") << en << "" << false << 0.0;
    QTest::newRow("en only blanks") << en << "   " << false << 0.0;
    // The one kind of row where the two precisions differ: 1e39 is above the largest single (about
    // 3.4e38), so the single parsers fail and give 0, while ParseDouble still returns 1e39. The
    // value column therefore holds the double's result.
    QTest::newRow("en beyond single") << en << "1e39" << false << 1e39;
    // Too large even for a double: the result is 0, not infinity.
    QTest::newRow("en beyond double") << en << "1e999" << false << 0.0;
}

// TryParseSingle, ParseSingle and ParseDouble read typed text with the
// workstation's separator; failures give false and 0.
void TestNumbers::parseTyped()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, singleOk);
    QFETCH(double, value);
    QLocale::setDefault(locale);

    // Starts at a value no row expects, so the check below proves that TryParseSingle writes 0 on
    // failure and doesn't just leave the variable as it was.
    float f = 99;
    QCOMPARE(TryParseSingle(text, f), singleOk);
    QCOMPARE(f, singleOk ? float(value) : 0.0f);
    QCOMPARE(ParseSingle(text), singleOk ? float(value) : 0.0f);
    QCOMPARE(ParseDouble(text), value);
}

// ---------------------------------------------------------------- replies

void TestNumbers::replyValue_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<double>("value");

    // Blanks before the number are skipped and reading stops at the first character that can't
    // continue it, so the unit V is ignored: +1.5E+02 gives 150.
    QTest::newRow("sign exponent unit") << "  +1.5E+02V" << 150.0;
    QTest::newRow("text") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("negative") << "-3" << -3.0;
    // Unlike typed text, a reply isn't refused for what follows the number. The comma separates
    // list items, so "12,5" is 12 followed by a second item, under the German locale too.
    QTest::newRow("comma stops") << "12,5" << 12.0;
    QTest::newRow("list") << "1.25,2.5,3" << 1.25;
    QTest::newRow("second point stops") << "1.5.3" << 1.5;
    QTest::newRow("negative point exponent") << "-.5e1" << -5.0;
    // An exponent counts only when it has digits. Without them the number ends before the E,
    // giving 1 rather than a failure.
    QTest::newRow("exponent without digits") << "1E+" << 1.0;
    QTest::newRow("lower exponent") << "2e-3" << 0.002;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("point only") << "." << 0.0;
    QTest::newRow("tab") << "\t42" << 42.0;
    QTest::newRow("line end before") << "\r\n5" << 5.0;
    // An error reply starts with its number, so the same reading yields -113 and leaves the quoted
    // text alone.
    QTest::newRow("error reply") << "-113,\"Undefined header\"" << -113.0;
    QTest::newRow("no error") << "0,\"No error\"" << 0.0;
    QTest::newRow("slew max") << "9.90000E+37" << 9.9e37;
    // Overflow gives 0, as with typed numbers, so infinity doesn't reach the callers. A result of
    // 0 can thus mean zero, no number or a number too large.
    QTest::newRow("too large") << "1e999" << 0.0;
}

// Replies are read with "." whatever the workstation's locale.
void TestNumbers::replyValue()
{
    QFETCH(QString, reply);
    QFETCH(double, value);
    for (const QLocale& loc : {english(), german()}) {
        QLocale::setDefault(loc);
        // Both functions are held to the same table, so a change to the reading in one of them
        // without the other shows up here.
        QCOMPARE(ReplyValue(reply), value);
        QCOMPARE(numtext::leadingNumber(reply), value);
    }
}

// Keywords, switches, flags and the slew marker read by what the reply
// means: each reply of a row reads the same, however the source wrote it.
// switchState: 1 on, 0 off, -1 neither.
void TestNumbers::replyMeaning_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<int>("switchState");
    QTest::addColumn<bool>("fieldSet");
    QTest::addColumn<bool>("maxMarker");
    // Only a reply that is the number zero counts as a field not set, however it is spelled;
    // comparing with the text "0" would miss "+0.000000E+00" or "0e5".
    QTest::newRow("zero") << QStringList{"0", "+0", "-0", "0.0", "+0.000000E+00", "00", " 0", "0\r\n", "0e5"}
                          << 0 << false << false;
    QTest::newRow("one") << QStringList{"1", "+1", "1.0", "+1.000000E+00", "01", " 1", "1\r\n", "1e0"} << 1 << true
                         << false;
    QTest::newRow("on") << QStringList{"ON", "on", " On", "ON\r\n"} << 1 << true << false;
    // OFF switches off, yet the field counts as set, because ReplyFieldIsSet looks for a numeric
    // zero and not for the keyword.
    QTest::newRow("off") << QStringList{"OFF", "off", " Off", "OFF\r\n"} << 0 << true << false;
    // The marker is recognised by size as well as by spelling: 9.9E+37 and 1E+38 both count, while
    // 9.8E+37 in the next row doesn't. As a nonzero number it also reads as switched on.
    QTest::newRow("slew limit") << QStringList{"9.90000E+37", "+9.900000E+37", " 9.90000E+37", "9.9e37",
                                               "09.9E+37", "9.9E+37\r\n", "1E+38"}
                                << 1 << true << true;
    QTest::newRow("below the slew limit") << QStringList{"9.8E+37", "5.00000E+00"} << 1 << true << false;
    QTest::newRow("the word max") << QStringList{"MAX", "max", " Max\r\n"} << -1 << true << true;
    // Keywords must match as whole words: MAXIMUM isn't MAX and ONE isn't ON. An empty reply is
    // neither on nor off, but still counts as set since it isn't the number zero.
    QTest::newRow("other text") << QStringList{"", "x", "MAXIMUM", "ONE"} << -1 << true << false;
}

void TestNumbers::replyMeaning()
{
    QFETCH(QStringList, replies);
    QFETCH(int, switchState);
    QFETCH(bool, fieldSet);
    QFETCH(bool, maxMarker);
    for (const QString& r : replies) {
        const std::optional<bool> sw = ReplySwitch(r);
        // Folds the three outcomes into one int: no value is -1, otherwise the bool becomes 0 or
        // 1. The message names the spelling, because the row name alone covers several.
        QVERIFY2((sw ? int(*sw) : -1) == switchState, qPrintable(r));
        QVERIFY2(ReplyFieldIsSet(r) == fieldSet, qPrintable(r));
        QVERIFY2(ReplyIsMaxMarker(r) == maxMarker, qPrintable(r));
    }
    QVERIFY(ReplyValueIs("+1.995000E+03", 1995.0) && ReplyValueIs(" 01995.0\r\n", 1995.0));
    // ReplyValueIs needs an actual number: an empty reply is not equal to 0 here, although
    // ReplyValue gives 0 for it.
    QVERIFY(!ReplyValueIs("1997.0", 1995.0) && !ReplyValueIs("", 0) && !ReplyValueIs("x1995", 1995.0));
}

void TestNumbers::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    // Halves go to the even neighbour, so 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. This differs
    // on purpose from formatMask, where 2.5 gives 3; the two must not be swapped.
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("-0.5") << -0.5 << qint64(0);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("3.7") << 3.7 << qint64(4);
    QTest::newRow("-3.2") << -3.2 << qint64(-3);
    // Values outside the 64-bit range stop at its ends and not-a-number gives 0. In C++ a plain
    // conversion of such a double to an integer is undefined, so these cases have to be caught
    // before it.
    QTest::newRow("huge") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative") << -1e300 << std::numeric_limits<qint64>::min();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void TestNumbers::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(numtext::roundHalfEven(value), expected);
}

// --------------------------------------------------------- measurement data

void TestNumbers::instrFloatHex_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("value");

    // 3FC00000 has sign 0, exponent 127 and fraction 0.5, so it is 1.5 x 2^0 = 1.5. In the next
    // row C1200000 has sign 1, exponent 130 and fraction 0.25, so it is -1.25 x 2^3 = -10.
    QTest::newRow("1.5") << QByteArray("3FC00000") << 1.5f;
    QTest::newRow("-10") << QByteArray("C1200000") << -10.0f;
    QTest::newRow("smallest subnormal") << QByteArray("00000001") << std::ldexp(1.0f, -149);
    QTest::newRow("lower case") << QByteArray("3fc00000") << 1.5f;
    QTest::newRow("mixed case") << QByteArray("c1200000") << -10.0f;
    QTest::newRow("zero") << QByteArray("00000000") << 0.0f;
    QTest::newRow("largest") << QByteArray("7F7FFFFF") << std::numeric_limits<float>::max();
    QTest::newRow("smallest normal") << QByteArray("00800000") << std::numeric_limits<float>::min();
    QTest::newRow("infinity pattern") << QByteArray("7F800000") << 0.0f;
    // With all exponent bits set, the fraction bits are read as a plain integer times 2^103,
    // without the usual leading one. Here the integer is 1, giving 2^103; in FFC00000 it is 2^22,
    // giving -2^125; in the infinity pattern it is 0, giving 0.
    QTest::newRow("nan pattern") << QByteArray("7F800001") << std::ldexp(1.0f, 103);
    QTest::newRow("negative nan pattern") << QByteArray("FFC00000") << -std::ldexp(1.0f, 125);
    // Only the first eight digits are decoded, so the second number in the text has no effect.
    // Seven digits, or a character that isn't hexadecimal among the eight, give 0 instead of a
    // partial value.
    QTest::newRow("first of several") << QByteArray("3FC0000041200000") << 1.5f;
    QTest::newRow("short") << QByteArray("3FC0000") << 0.0f;
    QTest::newRow("empty") << QByteArray() << 0.0f;
    QTest::newRow("not hexadecimal") << QByteArray("3FG00000") << 0.0f;
    QTest::newRow("blank inside") << QByteArray("3FC 0000") << 0.0f;
}

void TestNumbers::instrFloatHex()
{
    QFETCH(QByteArray, text);
    QFETCH(float, value);
    const float got = InstrFloatToSingle(text, 1);
    // Compares bits, because QCOMPARE on floats allows a small relative difference and takes -0
    // for 0. The second argument of InstrFloatToSingle picks the form: 1 for hexadecimal text, 0
    // for raw bytes.
    QCOMPARE(std::bit_cast<quint32>(got), std::bit_cast<quint32>(value));
}

void TestNumbers::instrFloatRaw_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("value");
    // The length is given because the data holds zero bytes; without it QByteArray would stop at
    // the first one and the row would test a short text instead.
    QTest::newRow("1.0") << QByteArray("\x3F\x80\x00\x00", 4) << 1.0f;
    QTest::newRow("-10") << QByteArray("\xC1\x20\x00\x00", 4) << -10.0f;
    QTest::newRow("smallest subnormal") << QByteArray("\x00\x00\x00\x01", 4) << std::ldexp(1.0f, -149);
    QTest::newRow("230.5") << QByteArray("\x43\x66\x80\x00", 4) << 230.5f;
    QTest::newRow("short") << QByteArray("\x3F\x80\x00", 3) << 0.0f;
    QTest::newRow("empty") << QByteArray() << 0.0f;
}

void TestNumbers::instrFloatRaw()
{
    QFETCH(QByteArray, text);
    QFETCH(float, value);
    QCOMPARE(std::bit_cast<quint32>(InstrFloatToSingle(text, 0)), std::bit_cast<quint32>(value));
}

// For every finite bit pattern the decoding equals the IEEE-754 single of the
// four bytes in big-endian order, in both transfer forms.
void TestNumbers::instrFloatMatchesIeeeSingle()
{
    Lcg rng;
    for (int i = 0; i < 20000; ++i) {
        const quint32 bits = rng.next();
        // An exponent field of 255 marks infinity and not-a-number, which this decoder turns into
        // finite values; the hexadecimal table above covers them.
        if (((bits >> 23) & 0xFF) == 0xFF)
            continue;  // infinity and not-a-number are decoded differently
        const float expected = std::bit_cast<float>(bits);
        const QByteArray raw = bigEndian(bits);
        // toHex() gives lower-case digits, so the text is raised here and lowered again for the
        // last check, which covers both spellings for each value.
        const QByteArray hex = raw.toHex().toUpper();
        const quint32 want = std::bit_cast<quint32>(expected);
        QCOMPARE(std::bit_cast<quint32>(InstrFloatToSingle(raw, 0)), want);
        QCOMPARE(std::bit_cast<quint32>(InstrFloatToSingle(hex, 1)), want);
        QCOMPARE(std::bit_cast<quint32>(InstrFloatToSingle(hex.toLower(), 1)), want);
    }
}

// ----------------------------------------------------------------- helpers

void TestNumbers::calcRms()
{
    const float alternating[] = {1, -1, 1, -1};
    // The second argument is the last index, not a count: 3 takes all four points. Their squares
    // average 1, and the factor 2 makes the result 2.
    QCOMPARE(CalcRms(2.0f, 3, alternating), 2.0f);

    const float pair[] = {3, 4};
    // (9 + 16) / 2 = 12.5, and the result is its square root, about 3.54.
    QCOMPARE(CalcRms(1.0f, 1, pair), float(std::sqrt(12.5)));
    // The sign of the factor doesn't reach the result: -1 with the point 3 gives +3.
    QCOMPARE(CalcRms(-1.0f, 0, pair), 3.0f);  // only point 0

    // No points: 0 rather than a division by zero.
    QCOMPARE(CalcRms(1.0f, -1, pair), 0.0f);
    QCOMPARE(CalcRms(1.0f, 3, nullptr), 0.0f);

    // The vector form never reads past its end.
    const QVector<float> v{3, 4};
    QCOMPARE(CalcRms(1.0f, 1, v), float(std::sqrt(12.5)));
    // An index of 100 is limited to the two points there are, so the mean is still taken over two
    // and not over 101.
    QCOMPARE(CalcRms(1.0f, 100, v), float(std::sqrt(12.5)));
    QCOMPARE(CalcRms(1.0f, 0, QVector<float>()), 0.0f);
}

void TestNumbers::fileNameOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    // Both separators are accepted on any platform, and the name starts after the last of either
    // kind. A path ending in a separator therefore has an empty name.
    QTest::newRow("backslash path") << "C:\\Tests\\DO160\\seq1.ini" << "seq1.ini";
    QTest::newRow("ends in backslash") << "C:\\Tests\\" << "";
    QTest::newRow("name only") << "report.doc" << "report.doc";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("slash path") << "/home/op/Tests/seq1.ini" << "seq1.ini";
    QTest::newRow("mixed") << "C:/Tests\\sub/seq2.ini" << "seq2.ini";
}

void TestNumbers::fileNameOf()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameOf(path), name);
}

void TestNumbers::shortestText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("text");
    // The single nearest to 10.4 is about 10.3999996 when widened to a double. The text is the
    // shortest one that still reads back as the same single, hence "10,4".
    QTest::newRow("period comma") << 10.4f << QChar(',') << "10,4";
    QTest::newRow("period point") << 10.4f << QChar('.') << "10.4";
    QTest::newRow("half") << 0.5f << QChar('.') << "0.5";
    QTest::newRow("tenth") << 0.1f << QChar('.') << "0.1";
    QTest::newRow("whole negative") << -3.0f << QChar('.') << "-3";
    QTest::newRow("zero") << 0.0f << QChar('.') << "0";
    QTest::newRow("negative zero") << -0.0f << QChar('.') << "0";
    QTest::newRow("2^24") << 16777216.0f << QChar('.') << "16777216";
    // The next single after 1 is about 1.00000012; seven digits would turn it back into 1, so an
    // eighth is written.
    QTest::newRow("needs eight digits") << 1.0000001f << QChar('.') << "1.0000001";
    QTest::newRow("seven digits") << 123456.7f << QChar(',') << "123456,7";
    QTest::newRow("small plain") << 0.00001f << QChar('.') << "0.00001";
    QTest::newRow("tiny") << 1.5e-10f << QChar(',') << "1,5E-10";
    QTest::newRow("huge") << 2e20f << QChar('.') << "2E+20";
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << QChar('.') << "0";
}

void TestNumbers::shortestText()
{
    QFETCH(float, value);
    QFETCH(QChar, sep);
    QFETCH(QString, text);
    QCOMPARE(numtext::shortestText(value, sep), text);
}

// The text reads back as exactly the value it was made from, and as a typed
// number under the matching locale.
void TestNumbers::shortestTextReadsBack()
{
    Lcg rng;
    for (int i = 0; i < 20000; ++i) {
        const float f = std::bit_cast<float>(rng.next());
        // Not-a-number and infinity can't read back as themselves; not-a-number is written as "0",
        // for example.
        if (!std::isfinite(f))
            continue;
        const QString t = numtext::shortestText(f, QChar('.'));
        // A plain == is used because QCOMPARE would accept nearby values. Negative zero passes,
        // since its text "0" compares equal to it.
        QVERIFY2(float(t.toDouble()) == f, qPrintable(t));
        const double d = std::bit_cast<double>((quint64(rng.next()) << 32) | rng.next());
        const QString td = numtext::shortestDoubleText(d, QChar('.'));
        if (std::isfinite(d))
            QVERIFY2(td.toDouble() == d, qPrintable(td));
    }
    QLocale::setDefault(german());
    for (float f : {10.4f, -0.0375f, 1.5e-10f, 3.4e38f}) {
        const QString t = numtext::shortestText(f, QChar(','));
        // The comma passed to shortestText must match the German default that ParseSingle reads
        // with; a point would be refused and give 0.
        QVERIFY2(ParseSingle(t) == f, qPrintable(t));
    }
    QCOMPARE(numtext::shortestDoubleText(1.0 / 3, QChar('.')), QString("0.3333333333333333"));
    QCOMPARE(numtext::shortestDoubleText(0.1, QChar('.')), QString("0.1"));
}

void TestNumbers::generalText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("keep");  // 0 before the point of a fraction
    QTest::addColumn<QString>("drop");  // without it
    QTest::newRow("small: exponent") << 0.000015f << "1.5E-05" << "1.5E-05";
    // At most seven significant digits are kept, so unlike shortestText the result may not read
    // back as the same single: 115.12346 becomes 115.1235.
    QTest::newRow("cut to seven digits") << 115.12346f << "115.1235" << "115.1235";
    QTest::newRow("large: exponent") << 12345678.0f << "1.234568E+07" << "1.234568E+07";
    QTest::newRow("seven whole digits stay plain") << 1234567.0f << "1234567" << "1234567";
    QTest::newRow("ten million") << 1.0e7f << "1E+07" << "1E+07";
    QTest::newRow("1E-04 stays plain") << 0.0001f << "0.0001" << ".0001";
    QTest::newRow("just below 1E-04") << 0.00009999f << "9.999E-05" << "9.999E-05";
    // The form is chosen after rounding to seven digits. This value lies just under 1E-04 but
    // rounds up to it, so it gets the plain form, while 9.999E-05 in the row above stays below and
    // keeps its exponent.
    QTest::newRow("rounding up to the plain form") << 0.000099999999f << "0.0001" << ".0001";
    QTest::newRow("fraction") << 0.04745359f << "0.04745359" << ".04745359";
    QTest::newRow("waveform point") << 0.0061358847f << "0.006135885" << ".006135885";
    // Dropping the leading zero leaves the sign in place, "-.25". A value of zero keeps its single
    // digit in both forms, as the zero row shows.
    QTest::newRow("negative fraction") << -0.25f << "-0.25" << "-.25";
    QTest::newRow("no trailing zeros") << 2.5f << "2.5" << "2.5";
    QTest::newRow("whole negative") << -3.0f << "-3" << "-3";
    QTest::newRow("zero") << 0.0f << "0" << "0";
    QTest::newRow("negative zero") << -0.0f << "0" << "0";
    QTest::newRow("largest single") << std::numeric_limits<float>::max() << "3.402823E+38" << "3.402823E+38";
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << "0" << "0";
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << "0" << "0";
}

// The number form of the data files, "." whatever the workstation uses.
void TestNumbers::generalText()
{
    QFETCH(float, value);
    QFETCH(QString, keep);
    QFETCH(QString, drop);
    QLocale::setDefault(german());
    // Called without a second argument it must equal Keep, so callers that name no choice get the
    // 0 before the point.
    QCOMPARE(numtext::generalText(value), keep);
    QCOMPARE(numtext::generalText(value, numtext::LeadingZero::Keep), keep);
    QCOMPARE(numtext::generalText(value, numtext::LeadingZero::Drop), drop);
}

// This main creates a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"

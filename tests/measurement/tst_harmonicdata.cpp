// The harmonic data without a window: the 51-value array replies, the
// simulated spectrum, the harmonic data file, the lines of the harmonic log
// and the harmonic limit file.
#include "MeasTestSupport.h"
#include <measurement/MeasurementState.h>
#include <platform/NumberText.h>
#include <core/RuntimeError.h>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/HarmonicFiles.h>
#include <measurement/HarmonicLimits.h>
#include <QTemporaryDir>
#include <QtTest>

using namespace meas;
using namespace meastest;

using Values = QList<QVariant>;  // a float, or an invalid QVariant for "no value"
Q_DECLARE_METATYPE(Values)

namespace {
// QFINDTESTDATA returns an empty string when the file is not found, which dataFileRoundTrip and
// limitFileRead check for.
QString fixture(const char* name) { return QFINDTESTDATA(QString("fixtures/") + name); }

// Joins count numbers from 0 upwards with commas, so each value equals its index: 51 of them end
// in 50, and 60 run past the last harmonic order.
QString fiftyOne(int count, const QString& prefix = QString())
{
    QStringList v;
    for (int k = 0; k < count; ++k)
        v << prefix + QString::number(k);
    return v.join(',');
}
}  // namespace

// A slot whose name ends in _data supplies the rows for the slot of the same name without the
// ending, which then runs once per row.
class TestHarmonicData : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. Some tests write program globals such as
    // gFrequency and gPhaseSettings, so each sets the ones it depends on after this call.
    void init() { setProgramDefaults(); }

    void parsesArrayReplies_data();
    void parsesArrayReplies();
    void overflowFails();
    void missingOrdersStayMissing();
    void simulatedSpectrum();
    void titleAndKeyword();

    void dataFileRoundTrip();
    void dataFileOfAWindowState();
    void dataFileNumbersHaveSevenDigits();
    void dataFileCutShort();
    void dataFileKeepsWhatWasNotMeasured();
    void extensionOnlyWithoutADot();

    void logColumns_data();
    void logColumns();
    void logLine();

    void limitFileWrite();
    void limitFileRead_data();
    void limitFileRead();
    void limitFileRoundTrip();
};

void TestHarmonicData::parsesArrayReplies_data()
{
    QTest::addColumn<QString>("reply");
    // Counts the fields found in the reply, at most 51, whether or not they hold a number.
    QTest::addColumn<int>("fields");
    QTest::addColumn<Values>("first");   // indices 0..4
    QTest::addColumn<QVariant>("at50");

    QTest::newRow("51 values") << fiftyOne(51) << 51 << Values{0.f, 1.f, 2.f, 3.f, 4.f} << QVariant(50.f);
    QTest::newRow("60 values: the rest ignored") << fiftyOne(60) << 51 << Values{0.f, 1.f, 2.f, 3.f, 4.f}
                                                 << QVariant(50.f);
    // Five written values and 46 zeros make the full 51. The signs, both cases of the exponent
    // letter and the blanks before a number must all be accepted.
    QTest::newRow("exponents") << "1.200000E+02,-2.5e-3,+3E1,  4.5E+00,5e0" + QString(",0").repeated(46) << 51
                               << Values{120.f, -0.0025f, 30.f, 4.5f, 5.f} << QVariant(0.f);
    QTest::newRow("short: 3 values") << "230,6.9,1.5" << 3 << Values{230.f, 6.9f, 1.5f, QVariant(), QVariant()}
                                     << QVariant();
    // Nothing follows the last comma, so it opens no third field. An empty field before another
    // one does count, as the rows with empty fields and a leading comma show.
    QTest::newRow("trailing comma") << "230,6.9," << 2 << Values{230.f, 6.9f, QVariant(), QVariant(), QVariant()}
                                    << QVariant();
    QTest::newRow("empty fields") << "1,,3,,5" + QString(",7").repeated(46) << 51
                                  << Values{1.f, QVariant(), 3.f, QVariant(), 5.f} << QVariant(7.f);
    // Reading stops at the first character that does not belong to the number, so 3V gives 3,
    // while abc and x1 start with none and give no value. All five still count as fields.
    QTest::newRow("no number") << "1,abc,3V,-.5,x1" << 5 << Values{1.f, QVariant(), 3.f, -0.5f, QVariant()} << QVariant();
    QTest::newRow("leading comma") << ",2,3" << 3 << Values{QVariant(), 2.f, 3.f, QVariant(), QVariant()} << QVariant();
    QTest::newRow("one value") << "42.5" << 1 << Values{42.5f, QVariant(), QVariant(), QVariant(), QVariant()}
                               << QVariant();
    QTest::newRow("empty") << "" << 0 << Values{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()} << QVariant();
}

void TestHarmonicData::parsesArrayReplies()
{
    QFETCH(QString, reply);
    QFETCH(int, fields);
    QFETCH(Values, first);
    QFETCH(QVariant, at50);
    QList<int> progress;
    const HarmonicReply r = parseHarmonicReply(reply, [&](int k) { progress << k; });
    QCOMPARE(r.fields, fields);
    for (int k = 0; k < 5; ++k) {
        const auto& v = r.values[size_t(k)];
        // Presence is compared before the value, so a missing order cannot pass as a measured 0.
        QCOMPARE(v.has_value(), first.at(k).isValid());
        if (v)
            QCOMPARE(*v, first.at(k).toFloat());
    }
    QCOMPARE(r.values[50].has_value(), at50.isValid());
    if (at50.isValid())
        QCOMPARE(*r.values[50], at50.toFloat());
    // Every index is announced before it is read, up to the reply's end.
    QVERIFY(!progress.isEmpty() || reply.isEmpty());
    QCOMPARE(progress.first(), 0);
}

void TestHarmonicData::overflowFails()
{
    // Without the flag the test would pass if nothing was thrown, because the catch block would
    // simply be skipped.
    bool thrown = false;
    try {
        // The largest float is about 3.4E+38, so 1E+39 cannot be stored. The whole parse fails
        // with an overflow error rather than returning infinity or the values before it.
        parseHarmonicReply("1,2,1E+39,4");
    } catch (const RuntimeError& e) {
        thrown = true;
        QCOMPARE(e.number, rterr::Overflow);
    }
    QVERIFY(thrown);
}

void TestHarmonicData::missingOrdersStayMissing()
{
    // A short reply after a full one: the orders it did not carry are no
    // longer measurements (not the old value, not the last value repeated).
    HarmonicTable t;
    // Fills all orders first, so that orders 4 to 50 hold old values that the short reply must
    // clear.
    applyAmplitudes(t, parseHarmonicReply(fiftyOne(51)));
    applyPhases(t, parseHarmonicReply(fiftyOne(51)));
    applyAmplitudes(t, parseHarmonicReply("0.5,230,0.1,6.9"));
    QCOMPARE(t.amplitude[3], 6.9f);
    QVERIFY(!t.amplitudeMissing[3]);
    // The short reply carried orders 0 to 3. Each later one must have both its flag set and its
    // old amplitude reset to 0.
    for (int k = 4; k <= 50; ++k) {
        QVERIFY2(t.amplitudeMissing[size_t(k)], qPrintable(QString::number(k)));
        QCOMPARE(t.amplitude[size_t(k)], 0.f);
    }
    // The phases came whole and stay.
    QCOMPARE(t.phase[50], 50.f);
    QVERIFY(!t.phaseMissing[50]);
}

void TestHarmonicData::simulatedSpectrum()
{
    // With no link the acquirer makes up the spectrum from the phase settings instead of asking an
    // instrument. Index 1 is phase B, matching the third argument of acquire.
    gInterfaceType = LinkKind::None;
    gPhaseSettings[1].ACVolt = 115;
    gPhaseSettings[1].PhaseAngle = 240;
    HarmonicAcquirer acq;  // real random numbers: the bounds hold for any draw
    QStringList status;
    acq.status = [&](const QString& s) { status << s; };
    for (HarmParam p : {HarmParam::Voltage, HarmParam::Current}) {
        for (int round = 0; round < 20; ++round) {
            HarmonicTable t;
            HarmonicHeader h;
            QVERIFY(acq.acquire(t, p, 1, h));
            QCOMPARE(t.amplitude[0], 0.f);
            QCOMPARE(t.phase[0], 0.f);
            // Order 1 is taken from the settings, not drawn. ACVolt is used for the current
            // spectrum as well, so both parameters expect 115.
            QCOMPARE(t.amplitude[1], 115.f);
            QCOMPARE(t.phase[1], 240.f);
            QCOMPARE(t.amplitude[50], 0.f);
            for (int n = 2; n <= 50; ++n) {
                // The amplitude is draw * (50 - n) * weight * 0.001 * 115, with weight 10 for odd
                // and 1 for even orders. A draw below 1 keeps harmonic 3 under 1.15 * 47 = 54.05
                // and harmonic 4 under 0.115 * 46 = 5.29.
                const double top = (n % 2 ? 1.15 : 0.115) * (50 - n);
                QVERIFY(t.amplitude[size_t(n)] >= 0);
                // At n = 50 the factor 50 - n is 0 and so is the bound. The amplitude is then
                // exactly 0, which a strict comparison alone would reject.
                QVERIFY(t.amplitude[size_t(n)] < top || (n == 50 && t.amplitude[size_t(n)] == 0));
                QVERIFY(t.phase[size_t(n)] >= -2.5f && t.phase[size_t(n)] < 2.5f);
            }
        }
    }
    // Orders 0 and 1 are set without a draw, so the messages begin at number 2.
    QCOMPARE(status.first(), QString("Retrieving Phase B Harmonic number 2..."));
    QCOMPARE(status.last(), QString("Ready..."));
    // A fixed draw gives the formula's values.
    HarmonicAcquirer fixed([] { return 0.5; });
    HarmonicTable t;
    HarmonicHeader h;
    fixed.acquire(t, HarmParam::Voltage, 1, h);
    // 0.5 * 47 * 10 * 0.001 * 115 is 27.025; the even order 4 on the next line lacks the factor 10
    // and gives 2.645.
    QCOMPARE(t.amplitude[3], float(0.5 * 47 * 10 * 0.001 * 115));
    QCOMPARE(t.amplitude[4], float(0.5 * 46 * 1 * 0.001 * 115));
    // The drawn phases lie around zero, so the middle draw of 0.5 gives exactly 0.
    QCOMPARE(t.phase[7], 0.f);
    // The simulated THD follows the same draw: 0.5 is shown as 50 with two decimals and the
    // program's decimal character.
    const ThdTexts thd = fixed.updateThd(1);
    QCOMPARE(thd.volt, numtext::formatMask(50, "##0.00", decimalChar()));
}

void TestHarmonicData::titleAndKeyword()
{
    QCOMPARE(harmonicTitle(HarmParam::Current, 0), QString("Current phase A"));
    QCOMPARE(harmonicTitle(HarmParam::Voltage, 2), QString("Voltage phase C"));
    QCOMPARE(harmonicKeyword(HarmParam::Current), QString("curr"));
    // The stamp is taken from the program clock when the acquisition starts.
    FakeClock clock;
    clock.start = QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9));
    gInterfaceType = LinkKind::None;
    HarmonicAcquirer acq([] { return 0.25; });
    HarmonicTable t;
    HarmonicHeader h;
    // Has to be set before acquire, which puts the frequency into the header together with the
    // title and the stamp.
    gFrequency = 400;
    acq.acquire(t, HarmParam::Current, 0, h);
    QCOMPARE(h.stamp, QString("03-03-2025 , 14:05:09"));
    QCOMPARE(h.title, QString("Current phase A"));
    QCOMPARE(h.frequency, 400.f);
}

void TestHarmonicData::dataFileRoundTrip()
{
    const QString path = fixture("current_b.hmd");
    QVERIFY(!path.isEmpty());
    // The header fields are optionals, so ok() is checked before they are dereferenced.
    const HarmonicFileRead r = readHarmonicFile(path);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(*r.stamp, QString("03-03-2025 , 14:05:09"));
    QCOMPARE(*r.title, QString("Current phase B"));
    QVERIFY(titleIsCurrent(*r.title));
    QCOMPARE(*r.frequency, 50.f);
    QCOMPARE(*r.voltThd, 2.35f);
    QCOMPARE(*r.currThd, 31.25f);
    QCOMPARE(r.entries, 51);
    QCOMPARE(r.amplitude[1], 4.8f);
    QCOMPARE(r.phase[1], 240.f);
    QCOMPARE(r.amplitude[3], 1.44f);
    QCOMPARE(r.amplitude[49], 1.5e-06f);
    // Phases are kept as the file has them; -250 is not turned into 110.
    QCOMPARE(r.phase[50], -250.f);

    // The missing flags are not copied, so this works only with a fixture that has a value for
    // every order. An empty field would come back as 0 and the texts would differ.
    HarmonicFileData d;
    d.header = {*r.stamp, *r.title, *r.frequency};
    d.voltThd = *r.voltThd;
    d.currThd = *r.currThd;
    d.table.amplitude = r.amplitude;
    d.table.phase = r.phase;
    QTemporaryDir dir;
    const QString out = dir.filePath("again.hmd");
    QString error;
    QVERIFY2(writeHarmonicFile(out, d, &error), qPrintable(error));
    QCOMPARE(readFile(out), readFile(path));
}

void TestHarmonicData::dataFileOfAWindowState()
{
    HarmonicFileData d;
    d.header = {"03-03-2025 , 14:05:09", "Voltage phase A", 60};
    d.voltThd = 1.25f;
    d.currThd = 4.1f;
    d.table.amplitude[1] = 230;
    d.table.amplitude[3] = 6.9f;
    d.table.phase[1] = -90;
    const QStringList lines = harmonicFileText(d).split("\r\n");
    // Stamp, title, frequency and THD take four lines and orders 0 to 50 another 51. Order n is
    // therefore at index 4 + n, which puts harmonic 3 at index 7.
    QCOMPARE(lines.size(), 56);  // 55 lines and the empty rest after the last CR LF
    QCOMPARE(lines.mid(0, 7), (QStringList{"\"03-03-2025 , 14:05:09\"", "\"Voltage phase A\"", "60", "1.25,4.1", "0,0",
                                           "230,-90", "0,0"}));
    QCOMPARE(lines.at(7), QString("6.9,0"));
    QCOMPARE(lines.last(), QString());
}

// Numbers go out with at most seven significant digits, the very small and
// very large ones in exponent form, and read back as written.
void TestHarmonicData::dataFileNumbersHaveSevenDigits()
{
    HarmonicFileData d;
    d.header = {"03-03-2025 , 14:05:09", "Current phase C", 50.123456f};
    d.voltThd = 0.000015f;
    d.currThd = 115.12346f;
    // Eight digits are one too many, so this goes out as 1.234568E+07, while the seven-digit
    // 1234567 stays plain. At the small end 0.0001 is still plain and 0.000015 becomes 1.5E-05.
    d.table.amplitude[0] = 12345678;
    d.table.phase[0] = -0.123456789f;
    d.table.amplitude[1] = 1234567;
    d.table.phase[1] = 0.0001f;
    const QString text = harmonicFileText(d);
    const QStringList lines = text.split("\r\n");
    QCOMPARE(lines.mid(2, 4),
             (QStringList{"50.12346", "1.5E-05,115.1235", "1.234568E+07,-0.1234568", "1234567,0.0001"}));

    const HarmonicFileRead r = readHarmonicText(text);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Rounding happens once, on writing: 50.123456 is stored as 50.12346, and that is what the
    // reader must return.
    QCOMPARE(*r.frequency, 50.12346f);
    QCOMPARE(*r.voltThd, 1.5e-05f);
    QCOMPARE(*r.currThd, 115.1235f);
    QCOMPARE(r.amplitude[0], 1.234568e+07f);
    QCOMPARE(r.phase[0], -0.1234568f);
    QCOMPARE(r.phase[1], 0.0001f);
}

// A THD or an order that did not come is an empty field, never 0, and
// reads back as not measured (the last order's phase too, at the end of
// the file); what came reads back as written.
void TestHarmonicData::dataFileKeepsWhatWasNotMeasured()
{
    HarmonicFileData d;
    d.header = {"03-03-2025 , 14:05:09", "Voltage phase A", 60};
    d.currThd = 4.1f;
    d.table.amplitude[1] = 230;
    d.table.phase[1] = -90;
    // Only the amplitudes are flagged here; the phases stay at 0. Order 3 is therefore written as
    // a comma and 0, and order 50, whose phase is flagged too, as a comma alone.
    for (int k = 3; k <= 50; ++k)
        d.table.amplitudeMissing[size_t(k)] = true;
    d.table.phaseMissing[50] = true;
    const QString text = harmonicFileText(d);
    const QStringList lines = text.split("\r\n");
    QCOMPARE(lines.mid(3, 4), (QStringList{",4.1", "0,0", "230,-90", "0,0"}));
    QCOMPARE(lines.at(7), QString(",0"));
    QCOMPARE(lines.at(54), QString(","));
    const HarmonicFileRead r = readHarmonicText(text);
    QVERIFY2(r.ok(), qPrintable(r.error));
    // Tells that the THD line was there, although its voltage field was empty. Without it, a
    // missing THD could not be told from a file that ended earlier.
    QVERIFY(r.thdRead);
    QVERIFY(!r.voltThd);
    QCOMPARE(*r.currThd, 4.1f);
    QCOMPARE(r.entries, 51);
    QCOMPARE(r.amplitude[1], 230.f);
    // Order 2 was never set but is not flagged either, so it is written as 0 and counts as a
    // measured 0.
    QVERIFY(!r.amplitudeMissing[2]);
    for (int k = 3; k <= 50; ++k)
        QVERIFY2(r.amplitudeMissing[size_t(k)], qPrintable(QString::number(k)));
    QVERIFY(!r.phaseMissing[49]);
    QVERIFY(r.phaseMissing[50]);
}

void TestHarmonicData::dataFileCutShort()
{
    const HarmonicFileRead r = readHarmonicFile(fixture("cut_short.hmd"));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.contains("Input past end of file"), qPrintable(r.error));
    // What came before the end is kept: the header and 26 table lines.
    QCOMPARE(*r.title, QString("Current phase B"));
    // 26 entries are orders 0 to 25.
    QCOMPARE(r.entries, 26);
    QCOMPARE(r.amplitude[3], 1.44f);
    // A word in place of the frequency is an error as well. The title read before it stays
    // available, and the frequency stays unset.
    const HarmonicFileRead bad = readHarmonicText("\"s\"\r\n\"Voltage phase A\"\r\nsixty\r\n");
    QVERIFY(!bad.ok());
    QVERIFY(bad.title && !bad.frequency);
}

void TestHarmonicData::extensionOnlyWithoutADot()
{
    QCOMPARE(withExtension("/tmp/spectrum", ".hmd"), QString("/tmp/spectrum.hmd"));
    // A dot anywhere in the path keeps the extension off, even one in a directory name.
    QCOMPARE(withExtension("/tmp/run.1/spectrum", ".hmd"), QString("/tmp/run.1/spectrum"));
    QCOMPARE(withExtension("a.txt", ".hlm"), QString("a.txt"));
}

void TestHarmonicData::logColumns_data()
{
    QTest::addColumn<LogStamp>("stamp");
    QTest::addColumn<bool>("angles");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QStringList>("tail");
    // Stamp, phase and DC come before 50 harmonics, which makes 53. With angles each of the 51
    // orders takes two columns, so 2 + 102 = 104. A separate date and time add one to the 53.
    QTest::newRow("serial, no angles") << LogStamp::DayCount << false << 53
                                       << QStringList{"Time_serial", "Phase", "DC", "1", "2"} << QStringList{"49", "50"};
    QTest::newRow("serial, angles") << LogStamp::DayCount << true << 104
                                    << QStringList{"Time_serial", "Phase", "DC", "blank", "1", "Phs1"}
                                    << QStringList{"50", "Phs50"};
    QTest::newRow("date and time") << LogStamp::DateTime << false << 54 << QStringList{"Date", "Time", "Phase", "DC", "1"}
                                   << QStringList{"50"};
}

void TestHarmonicData::logColumns()
{
    QFETCH(LogStamp, stamp);
    QFETCH(bool, angles);
    QFETCH(int, count);
    QFETCH(QStringList, head);
    QFETCH(QStringList, tail);
    HarmonicLogFormat f;
    f.stamp = stamp;
    f.phaseAngles = angles;
    const QStringList c = harmonicLogColumns(f);
    QCOMPARE(c.size(), count);
    QCOMPARE(c.mid(0, head.size()), head);
    QCOMPARE(c.mid(c.size() - tail.size()), tail);
    // A data line has a field under every column.
    HarmonicTable t;
    // The line is tab separated. A field left out instead of left empty would shift all values
    // after it under the wrong heading.
    QCOMPARE(formatHarmonicLogLine(t, 0, QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)), f).split('\t').size(), count);
}

void TestHarmonicData::logLine()
{
    HarmonicTable t;
    t.amplitude[0] = 0.0123f;
    t.amplitude[1] = 230;
    t.phase[1] = -90;
    t.amplitude[3] = 6.9f;
    t.amplitudeMissing[50] = true;
    HarmonicLogFormat f;
    f.stamp = LogStamp::DateTime;
    f.phaseAngles = true;
    // The log uses the decimal character of its own format record; the test sets a comma and later
    // a point.
    f.decimalChar = ',';
    const QStringList fields = formatHarmonicLogLine(t, 2, QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)), f).split('\t');
    QCOMPARE(fields.mid(0, 9), (QStringList{"03-03-2025", "14:05:09", "C", "1,23E-02", "0,00E+00", "2,30E+02",
                                            "-9,00E+01", "0,00E+00", "0,00E+00"}));
    // Date, time and phase take the first three fields, then each order has an amplitude and an
    // angle. The amplitude of order n is at 3 + 2n, so harmonic 3 is at 9.
    QCOMPARE(fields.at(3 + 2 * 3), QString("6,90E+00"));
    QCOMPARE(fields.at(fields.size() - 2), QString());  // harmonic 50 was not measured
    f.stamp = LogStamp::DayCount;
    f.phaseAngles = false;
    f.decimalChar = '.';
    const QStringList serial = formatHarmonicLogLine(t, 0, QDateTime(QDate(2025, 3, 3), QTime(12, 0)), f).split('\t');
    // The day count has 30 December 1899 as day 0. 3 March 2025 is day 45719, and noon adds half a
    // day.
    QCOMPARE(serial.mid(0, 3), (QStringList{"45719.50000", "A", "1.23E-02"}));
    // The exponent has at least two digits and grows to three when it needs them.
    QCOMPARE(scientificText(1.5e-123, '.'), QString("1.50E-123"));
}

void TestHarmonicData::limitFileWrite()
{
    HarmonicLimitSet s;
    s.comment = "abc";
    s.parameter = HarmParam::Current;
    s.types[3] = LimitType::Absolute;
    s.values[3] = 2.5f;
    s.values[4] = 9;  // no type: not written
    // The text has the quoted comment, then 1 for current or 0 for voltage, then one line per
    // limit with harmonic, type number and value. A set without limits still has the first two
    // lines.
    QCOMPARE(limitFileText(s), QString("\"abc\"\r\n1\r\n3,1,2.5\r\n"));
    HarmonicLimitSet none;
    QCOMPARE(limitFileText(none), QString("\"\"\r\n0\r\n"));
    QString error;
    QVERIFY(!writeHarmonicLimitFile("", s, &error));
    QVERIFY(!error.isEmpty());
}

// Each row names one harmonic to look at after the read. In the rows that must fail, only the file
// and the ok flag matter.
void TestHarmonicData::limitFileRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<int>("harmonic");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("value");
    QTest::newRow("limits") << "limits.hlm" << true << "IEC class A, 230 V" << 7 << 1 << 1.15f;
    QTest::newRow("same harmonic twice: the later wins") << "limits_dup.hlm" << true << "dup" << 5 << 1 << 2.5f;
    // An order above 50 is pulled back to the last one, whereas one below 0 makes the whole read
    // fail.
    QTest::newRow("harmonic 75 goes to 50") << "limits_dup.hlm" << true << "dup" << 50 << 1 << 0.5f;
    QTest::newRow("header only") << "limits_empty.hlm" << true << "nothing" << 3 << 0 << 0.f;
    QTest::newRow("harmonic below 0") << "limits_bad.hlm" << false << "" << 0 << 0 << 0.f;
    QTest::newRow("missing file") << "no_such.hlm" << false << "" << 0 << 0 << 0.f;
}

void TestHarmonicData::limitFileRead()
{
    QFETCH(QString, file);
    QFETCH(bool, ok);
    QFETCH(QString, comment);
    QFETCH(int, harmonic);
    QFETCH(int, type);
    QFETCH(float, value);
    QString path = fixture(qPrintable(file));
    // A file that is absent on purpose has no fixture path. Giving it a full path in the temporary
    // directory makes the read fail on a named file that does not exist.
    if (path.isEmpty())
        path = QDir::temp().filePath(file);
    HarmonicLimitSet s;
    s.comment = "before";
    // Marks the set before the read. Afterwards the mark shows whether the set was replaced or
    // left alone.
    s.types[9] = LimitType::PerWatt;
    QString error;
    QCOMPARE(readHarmonicLimitFile(path, s, &error), ok);
    if (!ok) {
        // A failed read leaves the set as it was.
        QVERIFY(!error.isEmpty());
        QCOMPARE(s.comment, QString("before"));
        QCOMPARE(s.types[9], LimitType::PerWatt);
        return;
    }
    QCOMPARE(s.comment, comment);
    QCOMPARE(toStored(s.types[size_t(harmonic)]), type);
    QCOMPARE(s.values[size_t(harmonic)], value);
    QCOMPARE(s.types[9], LimitType::None);  // everything else is cleared
}

// Reads the limits and writes them to a new file. The texts are compared whole, so the fixture has
// to keep the writer's own line order, number format and line ends.
void TestHarmonicData::limitFileRoundTrip()
{
    const QString path = fixture("limits.hlm");
    HarmonicLimitSet s;
    QVERIFY(readHarmonicLimitFile(path, s));
    QCOMPARE(s.parameter, HarmParam::Voltage);
    QTemporaryDir dir;
    QVERIFY(writeHarmonicLimitFile(dir.filePath("x.hlm"), s));
    QCOMPARE(readFile(dir.filePath("x.hlm")), readFile(path));
}

QTEST_MAIN(TestHarmonicData)
#include "tst_harmonicdata.moc"

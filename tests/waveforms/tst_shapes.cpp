/*
 * Compares the standard shapes with expected samples and checks how parameter texts are corrected
 * and stepped. Each table test of a shape fills a 4096-point buffer with a marker, lets Compute
 * write into it and then checks the written points as well as those that must stay untouched.
 * Random numbers are handed in as a function, so noise can be tested with a fixed list or under a
 * clock that stands still. The field tests pass texts through CheckedText and SpinText, whose
 * decimal sign follows the default locale; cleanup restores that.
 */
#include <QtTest>
#include <QLocale>
#include <QSet>
#include <support/FakeClock.h>
#include <waveforms/StandardShapes.h>
#include <array>
#include <cmath>

using shapes::Field;
using shapes::Params;
using shapes::Shape;

namespace {
using Samples = QList<QPair<int, float>>;
using Buffer = std::array<float, 4096>;

const double Pi = 4 * std::atan(1.0);

Buffer untouched()
{
    Buffer b;
    // The shapes stay within -1 to 1, so a point that still holds 7 was not written.
    b.fill(7.0f);
    return b;
}

// A generator that repeats a fixed list.
shapes::Uniform sequence(QList<double> values)
{
    // The position sits behind a shared pointer so that copies of the returned function go on
    // through one list instead of each starting anew. The list must not be empty, as its size is
    // the divisor.
    auto i = std::make_shared<int>(0);
    return [values, i] { return values[(*i)++ % values.size()]; };
}
}

// The standard shapes against tables of expected samples, and the rules of
// their parameter fields.
class TestShapes : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void samples_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<Params>("params");
        QTest::addColumn<Samples>("expected");
        Params p;
        const float s45 = float(std::sin(Pi / 4));
        QTest::newRow("sine") << int(Shape::Sine) << p
                              << Samples{{0, 0}, {128, s45}, {256, 1}, {512, 0}, {768, -1}, {1023, float(std::sin(2 * Pi * 1023 / 1024))}};
        Params half4 = p;
        half4.sinePercent = 50;
        // Four cycles in 1024 points make 256 points each, so point 64 is a crest, 192 a trough
        // and 256 the start of the next cycle.
        half4.multiplier = 4;
        QTest::newRow("sine x4 at 50 %") << int(Shape::Sine) << half4 << Samples{{0, 0}, {64, 0.5f}, {192, -0.5f}, {256, 0}};
        Params x128 = p;
        // 128 cycles leave eight points for each: the crest is at 2, the trough at 6, and 8 starts
        // over.
        x128.multiplier = 128;
        QTest::newRow("sine x128") << int(Shape::Sine) << x128 << Samples{{2, 1}, {6, -1}, {8, 0}};
        QTest::newRow("triangle") << int(Shape::Triangle) << p
                                  << Samples{{0, 0}, {1, 0.00390625f}, {128, 0.5f}, {256, 1}, {512, 0}, {768, -1}, {1023, -0.00390625f}};
        // Each half period has five plateaus. As 512 is not divisible by five, they are 103, 102,
        // 102, 103 and 102 points long; the samples listed are the first and last points of the
        // plateaus, where a shift by one would show.
        QTest::newRow("twelve step") << int(Shape::TwelveStep) << p
                                     << Samples{{0, 0.25f},   {102, 0.25f}, {103, 0.75f}, {204, 0.75f}, {205, 1},
                                                {306, 1},     {307, 0.75f}, {409, 0.75f}, {410, 0.25f}, {511, 0.25f},
                                                {512, -0.25f}, {614, -0.25f}, {615, -0.75f}, {716, -0.75f}, {717, -1},
                                                {818, -1},    {819, -0.75f}, {921, -0.75f}, {922, -0.25f}, {1023, -0.25f}};
        Params clip = p;
        // Clipping by 50 % cuts at 1 - 0.5 = 0.5. The sine reaches that at 1024 / 12 = 85.3, so 86
        // is the first point cut, while point 64, at about 0.383, keeps its own value.
        clip.clipPercent = 50;
        QTest::newRow("clipped sine at 50 %") << int(Shape::ClippedSine) << clip
                                              << Samples{{0, 0}, {64, float(std::sin(Pi / 8))}, {86, 0.5f}, {256, 0.5f}, {768, -0.5f}};
        Params clip1 = p;
        clip1.clipPercent = 1;
        QTest::newRow("clipped sine at 1 %") << int(Shape::ClippedSine) << clip1 << Samples{{256, 0.99f}, {200, float(std::sin(2 * Pi * 200 / 1024))}};
    }
    void samples()
    {
        QFETCH(int, shape);
        QFETCH(Params, params);
        QFETCH(Samples, expected);
        Buffer b = untouched();
        shapes::Compute(Shape(shape), params, b.data(), sequence({0.5}));
        for (const auto& [j, v] : expected)
            QVERIFY2(std::fabs(b[j] - v) < 1e-6, qPrintable(QString("point %1: %2, not %3").arg(j).arg(b[j]).arg(v)));
        // Compute gets a bare pointer and no length, so the marker behind the period is what
        // reveals a write that goes too far.
        for (int j = 1024; j < 4096; ++j)
            QCOMPARE(b[j], 7.0f);
        // Every shape writes the whole period.
        for (int j = 0; j < 1024; ++j)
            QVERIFY(b[j] != 7.0f);
    }

    // The Goto stretch: written points and the points left alone.
    void gotoStretch_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("width 1 at 90") << 0 << 1 << 90 << 256 << 258;
        QTest::newRow("width 12 at 90") << -50 << 12 << 90 << 256 << 290;
        // 350 degrees is point 995.6, so the stretch starts at 996. It ends at 360 degrees, point
        // 1024, which is included and lies one past the period of 0 to 1023.
        QTest::newRow("width 10 at 350 reaches past the period") << 100 << 10 << 350 << 996 << 1024;
        QTest::newRow("width 5 at 0") << 25 << 5 << 0 << 0 << 14;
        // For width 12 the angle field allows at most 348, but an angle entered before the width
        // can still be 359. The stretch then runs to 371 degrees, point 1055, so the buffer must
        // be longer than one period.
        QTest::newRow("width 12 at 359, the angle entered first") << -100 << 12 << 359 << 1021 << 1055;
    }
    void gotoStretch()
    {
        QFETCH(int, level);
        QFETCH(int, width);
        QFETCH(int, angle);
        QFETCH(int, first);
        QFETCH(int, last);
        Params p;
        p.levelPercent = level;
        p.widthDegrees = width;
        p.angleDegrees = angle;
        Buffer b = untouched();
        shapes::Compute(Shape::Goto, p, b.data(), {});
        for (int j = 0; j < 4096; ++j)
            QCOMPARE(b[j], j >= first && j <= last ? float(level * 0.01) : 7.0f);
    }

    // The noise uses one generator for the whole shape; the formula is
    // (2r - 1) n + (1 - n) sin.
    void noisySine()
    {
        Params p;
        p.noisePercent = 50;
        Buffer b = untouched();
        // One number is drawn per point, so the list of four starts over at point 4. Point 0 gets
        // r = 0: -1 * 0.5 + 0.5 * 0 = -0.5. Point 2 gets 0.999: 0.998 * 0.5 = 0.499, plus half the
        // sine.
        shapes::Compute(Shape::NoisySine, p, b.data(), sequence({0.0, 0.5, 0.999, 0.25}));
        QCOMPARE(b[0], float(-0.5));
        QVERIFY(std::fabs(b[1] - 0.5 * std::sin(2 * Pi / 1024)) < 1e-7);
        QVERIFY(std::fabs(b[256] - (-0.5 + 0.5)) < 1e-7);  // r = 0.0 again, sine at its crest
        QVERIFY(std::fabs(b[2] - (0.499 + 0.5 * std::sin(4 * Pi / 1024))) < 1e-6);
        for (int j = 0; j < 1024; ++j)
            QVERIFY(b[j] >= -1 && b[j] <= 1);
    }

    // Seeded once: the noise differs from point to point although the
    // clock stands still while the shape is computed.
    void noiseSeededOnce()
    {
        FakeClock clock;
        Params p;
        p.noisePercent = 10;
        Buffer b = untouched();
        shapes::Compute(Shape::NoisySine, p, b.data(), shapes::ClockSeededUniform());
        QSet<float> noise;
        for (int j = 0; j < 1024; ++j) {
            // Taking away the sine's share of 0.9 leaves the noise alone, at most 0.1 either way;
            // the extra 1e-6 covers float rounding.
            const double n = b[j] - 0.9 * std::sin(2 * Pi * j / 1024);
            QVERIFY(std::fabs(n) <= 0.1 + 1e-6);
            noise.insert(float(n));
        }
        // A few equal draws among 1024 points are possible, so the limit is 1000. Seeding anew at
        // each point from the stopped clock would repeat one draw throughout.
        QVERIFY2(noise.size() > 1000, qPrintable(QString::number(noise.size())));
        // Two shapes in a row are not the same noise either.
        Buffer c = untouched();
        // The clock has not moved since the first shape, so the time alone cannot tell the two
        // generators apart.
        shapes::Compute(Shape::NoisySine, p, c.data(), shapes::ClockSeededUniform());
        QVERIFY(b != c);
    }

    void fieldRules_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("after");
        QTest::newRow("sine 5 -> 20") << int(Field::Sine) << "5" << 1 << "20";
        QTest::newRow("sine 150 -> 100") << int(Field::Sine) << "150" << 1 << "100";
        QTest::newRow("sine text -> 100") << int(Field::Sine) << "abc" << 1 << "100";
        QTest::newRow("sine empty -> 100") << int(Field::Sine) << "" << 1 << "100";
        QTest::newRow("sine 50.5 in range, kept as typed") << int(Field::Sine) << "50.5" << 1 << "50.5";
        // The range check uses the value rounded with halves to even, while the text itself is
        // kept: 19.5 counts as 20 and 100.5 as 100, both within 20 to 100.
        QTest::newRow("sine 19.5 rounds to 20, kept") << int(Field::Sine) << "19.5" << 1 << "19.5";
        QTest::newRow("sine 100.5 rounds to 100, kept") << int(Field::Sine) << "100.5" << 1 << "100.5";
        QTest::newRow("noise 0 -> 1") << int(Field::Noise) << "0" << 1 << "1";
        QTest::newRow("noise 50 stays") << int(Field::Noise) << "50" << 1 << "50";
        QTest::newRow("noise 51 -> 50") << int(Field::Noise) << "51" << 1 << "50";
        QTest::newRow("noise 2.5 kept as typed") << int(Field::Noise) << "2.5" << 1 << "2.5";
        QTest::newRow("noise 0.6 rounds to 1, kept") << int(Field::Noise) << "0.6" << 1 << "0.6";
        QTest::newRow("noise 49.6 rounds to 50 -> 50") << int(Field::Noise) << "49.6" << 1 << "50";
        QTest::newRow("clipped 12.25 kept as typed") << int(Field::Clipped) << "12.25" << 1 << "12.25";
        QTest::newRow("noise text -> 1") << int(Field::Noise) << "x" << 1 << "1";
        QTest::newRow("clipped text -> 1") << int(Field::Clipped) << "-" << 1 << "1";
        QTest::newRow("level -150 -> -100") << int(Field::Level) << "-150" << 1 << "-100";
        // Level and Width are rewritten as whole numbers, again with halves to even, so a width of
        // 2.5 becomes 2. The other fields can keep their decimals.
        QTest::newRow("level 99.4 rewritten") << int(Field::Level) << "99.4" << 1 << "99";
        QTest::newRow("level text -> 0") << int(Field::Level) << "-" << 1 << "0";
        QTest::newRow("width 0 -> 1") << int(Field::Width) << "0" << 1 << "1";
        QTest::newRow("width 13 -> 12") << int(Field::Width) << "13" << 1 << "12";
        QTest::newRow("width 2.5 rewritten") << int(Field::Width) << "2.5" << 1 << "2";
        QTest::newRow("width text -> 6") << int(Field::Width) << "w" << 1 << "6";
        // The width column sets the top of the angle: 360 - 10 = 350.
        QTest::newRow("angle beyond 360 - width") << int(Field::Angle) << "355" << 10 << "350";
        QTest::newRow("angle -1 -> 0") << int(Field::Angle) << "-1" << 10 << "0";
        QTest::newRow("angle 90.25 kept as typed") << int(Field::Angle) << "90.25" << 10 << "90.25";
        QTest::newRow("angle text -> 90") << int(Field::Angle) << "?" << 10 << "90";
    }
    void fieldRules()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, width);
        QFETCH(QString, after);
        QCOMPARE(shapes::CheckedText(Field(field), typed, width), after);
    }

    void commaWorkstationReadsCommaDecimals()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(shapes::CheckedText(Field::Level, "50,5", 1), QString("50"));
        QCOMPARE(shapes::CheckedText(Field::Level, "51,5", 1), QString("52"));
        QCOMPARE(shapes::CheckedText(Field::Sine, "50,5", 1), QString("50,5"));  // in range: as typed
        QCOMPARE(shapes::CheckedText(Field::Sine, "100,5", 1), QString("100,5"));
        // 100.6 rounds to 101, which is out of range, so the text is replaced by the limit; 100.5
        // just above still rounds to 100.
        QCOMPARE(shapes::CheckedText(Field::Sine, "100,6", 1), QString("100"));
    }

    void spinSteps_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("after");
        QTest::newRow("sine up at 100") << int(Field::Sine) << "100" << true << 1 << "100";
        QTest::newRow("sine down at 20") << int(Field::Sine) << "20" << false << 1 << "20";
        QTest::newRow("sine up") << int(Field::Sine) << "55" << true << 1 << "56";
        QTest::newRow("noise down at 1") << int(Field::Noise) << "1" << false << 1 << "1";
        QTest::newRow("noise up at 50") << int(Field::Noise) << "50" << true << 1 << "50";
        QTest::newRow("level down at -100") << int(Field::Level) << "-100" << false << 1 << "-100";
        QTest::newRow("level up") << int(Field::Level) << "-100" << true << 1 << "-99";
        QTest::newRow("width up at 12") << int(Field::Width) << "12" << true << 1 << "12";
        QTest::newRow("angle up at 360 - width") << int(Field::Angle) << "348" << true << 12 << "348";
        QTest::newRow("angle down at 0") << int(Field::Angle) << "0" << false << 12 << "0";
        // A text that is no number counts as the field's default before the step: 6 for the width,
        // then one up to 7.
        QTest::newRow("spin on a text") << int(Field::Width) << "x" << true << 1 << "7";
    }
    void spinSteps()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, up);
        QFETCH(int, width);
        QFETCH(QString, after);
        QCOMPARE(shapes::SpinText(Field(field), text, up, width), after);
    }
};

QTEST_GUILESS_MAIN(TestShapes)
#include "tst_shapes.moc"

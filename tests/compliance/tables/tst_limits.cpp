// Distortion limits: loading, the spectrum grid's verdicts and the THD verdict.
#include "compliance/tables/Library.h"
#include "compliance/tables/Limits.h"
#include "compliance/tables/profiles/Do160Profile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

// The first name is the section holding Ithd, the second the one holding the IHarmLimit_ keys. The
// two are looked up separately, so a file may have either one without the other.
const LimitsSections kSingle{"PHASES_1", "TABLE_1"};

// Opening with WriteOnly truncates, so a second call on the same path replaces the old content.
// The QFile closes when the helper returns, so the bytes are on disk before the caller loads the
// file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Builds limits in memory, as if a file had been found, so the grid tests don't depend on parsing.
DistortionLimits limitsWith(int order, std::optional<double> limit)
{
    DistortionLimits l;
    l.fileFound = true;
    // With 41 entries the index is the harmonic order itself, 1 to 40, and entry 0 goes unused.
    // The new entries are empty optionals, so each order but the one set below has no limit, which
    // is different from a limit of 0.
    l.harmonic.resize(41);
    l.harmonic[order] = limit;
    return l;
}

// Spectra whose fundamental is 10 A / 100 V and whose order k holds the given values.
Spectrum spectrum(double fundamental, int order, double value, int measured = -1)
{
    // Values are absolute, not percentages: a fundamental of 10 with 0.33 at order 3 is 3.3 %. The
    // default of -1 for measured is no count of orders; the tests that leave it out still get
    // their order judged.
    Spectrum s;
    s.values = QVector<float>(41, 0.0f);
    s.values[1] = float(fundamental);
    // For order 1 the fundamental set above stays and value is ignored.
    if (order > 1)
        s.values[order] = float(value);
    s.measuredOrders = measured;
    return s;
}

}  // namespace

// Qt Test finds the private slots by name and runs them. A slot ending in _data runs before its
// namesake, which then runs once for each row, so the two names must stay paired. Tests that need
// files make their own QTemporaryDir, so they share no state and may run in any order.
class TestLimits : public QObject {
    Q_OBJECT
private slots:
    void loadLimits();
    void missingFileHasNoLimits();
    void spectrumVerdicts_data();
    void spectrumVerdicts();
    void bandwidth();
    void zeroFrequencyIsAnError();
    void shortReplyNotMeasured();
    void thdVerdict_data();
    void thdVerdict();
    void powerFactorBySize();
    void limitsFollowRevisionAndMode();
    void refusedLimits_data();
    void refusedLimits();
    void missingKeyReadsZero();
};

// One file covers the ways a key can read: padded with blanks, very long, empty, not a number and
// missing. The numeric limits are optionals, while the texts for display are kept beside them.
void TestLimits::loadLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DO160_Distortion_Limits.ini");
    writeFile(path,
              "[PHASES_1]\r\nIthd=  10.0 \r\n[TABLE_1]\r\nIHarmLimit_1=100\r\nIHarmLimit_2=1.5\r\n"
              "IHarmLimit_3=00000000000000000012.5\r\nIHarmLimit_4=\r\nIHarmLimit_5=none\r\n"
              "[PHASES_3]\r\nIthd=0.0\r\n[TABLE_3]\r\nIHarmLimit_2=0.75\r\n");
    const LimitsFileInfo& info = Do160Profile().limits;
    // The last argument is the highest order to read, which gives a harmonic list of 41 entries.
    const DistortionLimits l = LoadDistortionLimits(path, info, kSingle, 40);
    QVERIFY(l.fileFound);
    QCOMPARE(l.ithdText, QStringLiteral("10.0"));
    QCOMPARE(l.ithd, std::optional<double>(10.0));
    QCOMPARE(l.harmonic[2], std::optional<double>(1.5));
    // Read whole, not cut at 19 characters.
    QCOMPARE(l.harmonic[3], std::optional<double>(12.5));
    QCOMPARE(l.harmonic[4], std::optional<double>(0.0));  // empty reads 0
    QCOMPARE(l.harmonic[5], std::nullopt);                // not a number
    // Missing is not the same as unreadable: order 6 gets a real limit of 0 and shows "0.00",
    // while order 5, holding "none", gets no limit and shows "n/a".
    QCOMPARE(l.harmonic[6], std::optional<double>(0.0));  // missing reads 0
    QCOMPARE(l.harmonicText(2), QStringLiteral("1.50"));
    QCOMPARE(l.harmonicText(6), QStringLiteral("0.00"));
    QCOMPARE(l.harmonicText(5), QStringLiteral("n/a"));
    // Another configuration reads its own sections; a 0 Ithd is no limit.
    const DistortionLimits three = LoadDistortionLimits(path, info, {"PHASES_3", "TABLE_3"}, 40);
    // Zero means different things for the two kinds of limit. Ithd=0.0 gives no limit although its
    // text still shows "0.0", whereas a harmonic limit of 0 stays a limit that can be judged.
    QCOMPARE(three.ithd, std::nullopt);
    QCOMPARE(three.ithdText, QStringLiteral("0.0"));
    QCOMPARE(three.harmonic[2], std::optional<double>(0.75));
    QCOMPARE(three.harmonic[3], std::optional<double>(0.0));
}

// A harmonic whose key the file lacks has the limit 0: it is judged
// against the limit relaxed by the voltage distortion of its order.
void TestLimits::missingKeyReadsZero()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DO160_Distortion_Limits.ini");
    writeFile(path, "[PHASES_1]\r\nIthd=10.0\r\n[TABLE_1]\r\nIHarmLimit_1=100\r\n");
    const DistortionLimits limits = LoadDistortionLimits(path, Do160Profile().limits, kSingle, 40);
    // A missing key is no problem to report, unlike a missing section or a refused value.
    QVERIFY2(limits.problems.isEmpty(), qPrintable(limits.problems.join(" | ")));
    SpectrumSettings settings;
    settings.frequency = 400.0;
    settings.layout = Do160Profile().spectrum;
    QString error;
    // E = 0.42 %, C = 0.01 %: D = 0.0125.
    const auto rows = SpectrumGrid(spectrum(10.0, 3, 0.042), spectrum(100.0, 3, 0.01), limits, settings, &error);
    QVERIFY2(rows, qPrintable(error));
    // Rows start at order 1, so order k is at index k - 1.
    const SpectrumRow& r = (*rows)[2];
    QCOMPARE(r.limit, QStringLiteral("0.00"));
    QCOMPARE(r.percentFundamental, QStringLiteral("0.42"));
    // The revised limit is the limit plus 1.25 times the voltage distortion: 0 + 1.25 * 0.01 =
    // 0.0125, shown with two decimals. The measured 0.42 % is far above it, hence the Fail.
    QCOMPARE(r.revisedLimit, QStringLiteral("0.01"));
    QCOMPARE(int(r.verdict), int(Verdict::Fail));
}

// Without a file the harmonic list still has its full size, so code that indexes it by order needs
// no check for the file first.
void TestLimits::missingFileHasNoLimits()
{
    QTemporaryDir dir;
    const DistortionLimits l =
        LoadDistortionLimits(dir.filePath("none.ini"), Do160Profile().limits, kSingle, 40);
    QVERIFY(!l.fileFound);
    QCOMPARE(l.ithd, std::nullopt);
    QCOMPARE(l.ithdText, QStringLiteral("n/a"));
    QCOMPARE(l.harmonic.size(), 41);
    for (int k = 1; k <= 40; ++k)
        QCOMPARE(l.harmonic[k], std::nullopt);
}

// In each row the current distortion is 100 * i3 / i1 and the voltage distortion equals v3, as its
// fundamental is 100. The revised limit is limit + 1.25 * v3, so a limit of 2 with v3 = 1 gives
// 3.25: a current of 0.33 is 3.3 % and fails.
void TestLimits::spectrumVerdicts_data()
{
    QTest::addColumn<double>("i1");
    QTest::addColumn<double>("i3");
    QTest::addColumn<double>("v3");
    // When this is false the limit column is ignored and the order gets an empty optional.
    QTest::addColumn<bool>("hasLimit");
    QTest::addColumn<double>("limit");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("revised");
    // Fundamental 10 A, voltage fundamental 100 V; order 3 judged.
    QTest::newRow("relaxed limit fails") << 10.0 << 0.33 << 1.0 << true << 2.0 << int(Verdict::Fail) << "3.25";
    // 0.32 of 10 is 3.2 %, over the plain limit of 2 but under the relaxed 3.25.
    QTest::newRow("relaxed limit passes") << 10.0 << 0.32 << 1.0 << true << 2.0 << int(Verdict::Pass) << "3.25";
    QTest::newRow("just below the limit passes") << 10.0 << 0.199 << 0.0 << true << 2.0 << int(Verdict::Pass) << "2.00";
    // With limit and voltage distortion both 0 the revised limit is 0 too, and the order is left
    // blank even at 5 % current. The next row has 1 % voltage distortion, so its 1 % current is
    // judged against 1.25 and passes.
    QTest::newRow("zero limit, no V: blank") << 10.0 << 0.5 << 0.0 << true << 0.0 << int(Verdict::Blank) << "0.00";
    QTest::newRow("zero limit with V judged") << 10.0 << 0.1 << 1.0 << true << 0.0 << int(Verdict::Pass) << "1.25";
    QTest::newRow("no limit: n/a") << 10.0 << 5.0 << 0.0 << false << 0.0 << int(Verdict::NoLimit) << "";
    QTest::newRow("no limit with V: n/a") << 10.0 << 0.01 << 1.0 << false << 0.0 << int(Verdict::NoLimit) << "";
    // With no fundamental there is nothing to take a percentage of. The order passes even though
    // its own current is 5.
    QTest::newRow("no fundamental passes") << 0.0 << 5.0 << 0.0 << true << 1.0 << int(Verdict::Pass) << "1.00";
    // Two decimals are for display only: the limit 1.004 shows as "1.00". A current of 1.004 %
    // sits right at the limit and is expected to fail, while the 1.99 % above passes under 2.00.
    QTest::newRow("limit shown rounded") << 10.0 << 0.1004 << 0.0 << true << 1.004 << int(Verdict::Fail) << "1.00";
}

void TestLimits::spectrumVerdicts()
{
    QFETCH(double, i1);
    QFETCH(double, i3);
    QFETCH(double, v3);
    QFETCH(bool, hasLimit);
    QFETCH(double, limit);
    QFETCH(int, verdict);
    QFETCH(QString, revised);
    const DistortionLimits limits = limitsWith(3, hasLimit ? std::optional<double>(limit) : std::nullopt);
    SpectrumSettings settings;
    settings.frequency = 400.0;
    settings.layout = Do160Profile().spectrum;
    QString error;
    const auto rows = SpectrumGrid(spectrum(i1, 3, i3), spectrum(100.0, 3, v3), limits, settings, &error);
    QVERIFY2(rows, qPrintable(error));
    // The grid has a row for each order from 1 to 40, with or without a limit.
    QCOMPARE(rows->size(), 40);
    const SpectrumRow& r = (*rows)[2];
    QCOMPARE(r.order, 3);
    // The frequency of a row is its order times the fundamental, 3 * 400 = 1200.
    QCOMPARE(r.frequency, QStringLiteral("1200.0"));
    QCOMPARE(int(r.verdict), verdict);
    QCOMPARE(r.revisedLimit, revised);
    QCOMPARE(r.limit, hasLimit ? QString::number(limit, 'f', 2) : QStringLiteral("n/a"));
    // An order without a limit is never a pass.
    for (const SpectrumRow& other : *rows) {
        // Orders beyond the bandwidth are skipped because their verdict is Blank, not NoLimit.
        if (other.order != 3 && !other.beyondBandwidth)
            QVERIFY(other.verdict == Verdict::NoLimit);
    }
}

// The highest order within the bandwidth depends on the phase configuration and the fundamental
// frequency. For three phases at 800 Hz it is 8, so order 8 is the last to show a value and 9 to
// 40 show "BWL".
void TestLimits::bandwidth()
{
    const SpectrumLayout& layout = Do160Profile().spectrum;
    QCOMPARE(BandwidthOrder(layout, false, 400.0), 48);
    QCOMPARE(BandwidthOrder(layout, true, 800.0), 8);
    // Order 9 is given 50 % current against a limit of 1, which would fail if it were judged. The
    // Blank verdict below thus shows that the bandwidth is considered before the limit.
    DistortionLimits limits = limitsWith(9, 1.0);
    SpectrumSettings settings;
    settings.frequency = 800.0;
    settings.threePhase = true;
    settings.layout = layout;
    const auto rows = SpectrumGrid(spectrum(10, 9, 5), spectrum(100, 9, 0), limits, settings, nullptr);
    QVERIFY(rows);
    QCOMPARE((*rows)[7].current, QStringLiteral("0.000"));
    QVERIFY(!(*rows)[7].beyondBandwidth);
    for (int k = 9; k <= 40; ++k) {
        const SpectrumRow& r = (*rows)[k - 1];
        QCOMPARE(r.current, QStringLiteral("BWL"));
        QVERIFY(r.beyondBandwidth);
        QCOMPARE(r.verdict, Verdict::Blank);
        QCOMPARE(r.percentFundamental, QString());
    }
    QCOMPARE((*rows)[8].limit, QStringLiteral("1.00"));  // the limit column stays
}

// Each row's frequency is a multiple of the fundamental, so zero is refused: no rows come back and
// the reason is put in error. Callers must test the result before using it.
void TestLimits::zeroFrequencyIsAnError()
{
    SpectrumSettings settings;
    settings.frequency = 0.0;
    QString error;
    QVERIFY(!SpectrumGrid(spectrum(1, 2, 1), spectrum(1, 2, 1), limitsWith(2, 1), settings, &error));
    QVERIFY(error.startsWith("Error in Display_Spectrum_Grid"));
}

void TestLimits::shortReplyNotMeasured()
{
    SpectrumSettings settings;
    settings.layout = Do160Profile().spectrum;
    // Orders 5 and 30 both have a limit of 1, one on each side of the last order that arrived.
    // Order 5 at 5 % fails as usual. Order 30 holds 0 in the spectrum, which would look like a
    // pass if the count of measured orders were ignored.
    DistortionLimits limits = limitsWith(30, 1.0);
    limits.harmonic[5] = 1.0;
    // Only orders up to 20 arrived.
    const auto rows = SpectrumGrid(spectrum(10, 5, 0.5, 20), spectrum(100, 5, 0), limits, settings, nullptr);
    QVERIFY(rows);
    QCOMPARE((*rows)[4].verdict, Verdict::Fail);
    QCOMPARE((*rows)[29].verdict, Verdict::NotMeasured);
    QCOMPARE((*rows)[29].current, QStringLiteral("n/a"));
    QCOMPARE((*rows)[29].verdict, Verdict::NotMeasured);
    QCOMPARE(VerdictText((*rows)[29].verdict), QStringLiteral("n/a"));
}

// The limit is given as text and written to a file, so these rows cover the parsing of Ithd as
// well as the comparison.
void TestLimits::thdVerdict_data()
{
    QTest::addColumn<QString>("ithd");
    QTest::addColumn<QList<double>>("phases");  // negative: not measured
    QTest::addColumn<QString>("text");
    QTest::newRow("no limit never passes") << "0.0" << QList<double>{50.0} << "n/a";
    QTest::newRow("not a number") << "abc" << QList<double>{50.0} << "n/a";
    QTest::newRow("below") << "10" << QList<double>{9.9} << "Pass";
    QTest::newRow("above") << "10" << QList<double>{10.1} << "Fail";
    // One phase over the limit fails the whole set, wherever it stands in the list.
    QTest::newRow("phase C above") << "10" << QList<double>{1, 2, 12} << "Fail";
    QTest::newRow("negative limit refused") << "-10" << QList<double>{11} << "n/a";
    // The two readings present are well below 10, yet one missing phase is enough to withhold the
    // Pass.
    QTest::newRow("missing reading") << "10" << QList<double>{1, -1, 2} << "n/a";
}

void TestLimits::thdVerdict()
{
    QFETCH(QString, ithd);
    QFETCH(QList<double>, phases);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("l.ini");
    // The file has no [TABLE_1] section. That affects the harmonic limits only; Ithd is still read
    // and judged.
    writeFile(path, "[PHASES_1]\r\nIthd=" + ithd.toLatin1() + "\r\n");
    const DistortionLimits l = LoadDistortionLimits(path, Do160Profile().limits, kSingle, 40);
    QVector<std::optional<double>> values;
    for (double v : phases)
        values.append(v < 0 ? std::nullopt : std::optional<double>(v));
    QCOMPARE(VerdictText(ThdVerdict(l, values)), text);
}

// Here the limit is a minimum, so a verdict fails when a size is too small: 0.95 and 0.9 both
// reach 0.85, but 0.8 does not. A missing reading gives NotMeasured even beside a good one, and
// without a minimum even 0.1 is not judged.
void TestLimits::powerFactorBySize()
{
    using V = QVector<std::optional<double>>;
    // A leading (negative) power factor is judged by its size, not its sign.
    QCOMPARE(PowerFactorVerdict(V{-0.95, 0.9}, 0.85), Verdict::Pass);
    QCOMPARE(PowerFactorVerdict(V{-0.8, 0.9}, 0.85), Verdict::Fail);
    QCOMPARE(PowerFactorVerdict(V{0.9, std::nullopt}, 0.85), Verdict::NotMeasured);
    QCOMPARE(PowerFactorVerdict(V{0.1}, std::nullopt), Verdict::NoLimit);
}

// Goes from a revision folder and a query to the loaded limits. Ithd differs in each section and
// file (10, 8 and 5), so the value read tells which one was used.
void TestLimits::limitsFollowRevisionAndMode()
{
    QTemporaryDir app;
    QVERIFY(QDir(app.path()).mkpath("DO160_RevF"));
    QVERIFY(QDir(app.path()).mkpath("DO160_RevG"));
    writeFile(app.filePath("DO160_RevF/DO160_Distortion_Limits.ini"),
              "[PHASES_1]\r\nIthd=10\r\n[TABLE_1]\r\nIHarmLimit_3=4\r\n[PHASES_3]\r\nIthd=8\r\n");
    writeFile(app.filePath("DO160_RevG/DO160_Distortion_Limits.ini"), "[PHASES_1]\r\nIthd=5\r\n");
    const TestTableProfile& p = Do160Profile();
    const RevisionFolder revF(p, app.path(), "DO160_RevF", 5);
    const RevisionFolder revG(p, app.path(), "DO160_RevG", 6);
    // No folder is created for this revision, so it stands for a library without a limits file.
    const RevisionFolder revA(p, app.path(), p.builtInRevisions[0], 0);
    // One query is reused and changed step by step, so a field set for one call stays set for the
    // later ones.
    LimitsQuery q;
    q.trigger = LimitsTrigger::Activation;
    std::optional<DistortionLimits> l = LimitsFor(Do160(), revF, q);
    QVERIFY(l);
    QCOMPARE(l->ithd, std::optional<double>(10.0));
    QCOMPARE(l->harmonic[3], std::optional<double>(4.0));
    // Another library: its own file, and nothing of the old one.
    q.trigger = LimitsTrigger::RevisionChosen;
    l = LimitsFor(Do160(), revG, q);
    QCOMPARE(l->ithd, std::optional<double>(5.0));
    // The RevG file has no [TABLE_1], so order 3 has no limit: neither the 4 from RevF nor the 0
    // that a missing key in an existing section would give.
    QCOMPARE(l->harmonic[3], std::nullopt);
    // A library without a limits file: no limit at all, never a pass.
    l = LimitsFor(Do160(), revA, q);
    QVERIFY(!l->fileFound);
    QCOMPARE(ThdVerdict(*l, {50.0}), Verdict::NoLimit);
    // Three-phase configuration chosen with a group.
    q.trigger = LimitsTrigger::GroupChosen;
    q.threePhase = true;
    l = LimitsFor(Do160(), revF, q);
    // The 8 comes from [PHASES_3]; the same file has 10 in [PHASES_1].
    QCOMPARE(l->ithd, std::optional<double>(8.0));
}

// A limit that is no finite number from 0 up, or longer than a read keeps,
// is refused: it judges nothing (never "Pass") and the problem is named, as
// is a missing section.
void TestLimits::refusedLimits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem");
    // The value is all digits, so only its length can refuse it. The loader must cope with such a
    // line and report it by its length, without quoting it.
    QTest::newRow("Ithd 10 MB of 9") << "[PHASES_1]\r\nIthd=" + QByteArray(10 * 1024 * 1024, '9') + "\r\n[TABLE_1]\r\n"
                                     << "[PHASES_1] Ithd is longer than 255 characters";
    // 1e308 is a finite double, so the upper bound of 1000 is what refuses it. As a limit it would
    // let any real reading pass.
    QTest::newRow("Ithd 1e308") << QByteArray("[PHASES_1]\r\nIthd=1e308\r\n[TABLE_1]\r\n")
                                << "[PHASES_1] Ithd = \"1e308\" is no limit from 0 to 1000";
    QTest::newRow("Ithd word") << QByteArray("[PHASES_1]\r\nIthd=abc\r\n[TABLE_1]\r\n")
                               << "[PHASES_1] Ithd = \"abc\" is no limit from 0 to 1000";
    QTest::newRow("Ithd negative") << QByteArray("[PHASES_1]\r\nIthd=-10\r\n[TABLE_1]\r\n")
                                   << "[PHASES_1] Ithd = \"-10\" is no limit from 0 to 1000";
    QTest::newRow("Ithd inf") << QByteArray("[PHASES_1]\r\nIthd=inf\r\n[TABLE_1]\r\n")
                              << "[PHASES_1] Ithd = \"inf\" is no limit from 0 to 1000";
    // The whole text must be a number; the leading 12 is not taken on its own.
    QTest::newRow("Ithd number and text") << QByteArray("[PHASES_1]\r\nIthd=12abc\r\n[TABLE_1]\r\n")
                                          << "[PHASES_1] Ithd = \"12abc\" is no limit from 0 to 1000";
    QTest::newRow("harmonic 1e308") << QByteArray("[PHASES_1]\r\n[TABLE_1]\r\nIHarmLimit_3=1e308\r\n")
                                    << "[TABLE_1] IHarmLimit_3 = \"1e308\" is no limit from 0 to 1000";
    QTest::newRow("harmonic cut short")
        << "[PHASES_1]\r\n[TABLE_1]\r\nIHarmLimit_3=" + QByteArray(300, '1') + "\r\n"
        << "[TABLE_1] IHarmLimit_3 is longer than 255 characters";
    QTest::newRow("no harmonic section") << QByteArray("[PHASES_1]\r\nIthd=10\r\n") << "no section [TABLE_1]";
    QTest::newRow("no sections") << QByteArray("[OTHER]\r\nIthd=10\r\n") << "no section [PHASES_1]";
}

void TestLimits::refusedLimits()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath("l.ini");
    writeFile(path, file);
    const DistortionLimits l = LoadDistortionLimits(path, Do160Profile().limits, kSingle, 40);
    // A refused value doesn't make the file count as missing.
    QVERIFY(l.fileFound);
    // The list must hold this exact text, but it may hold other problems too.
    QVERIFY2(l.problems.contains(problem), qPrintable(l.problems.join(" | ")));
    // A refused harmonic limit, or none at all without the section, is no
    // limit; a key the section lacks reads 0.
    const bool refused = problem.contains("IHarmLimit_3") || !file.contains("[TABLE_1]");
    // Rows about Ithd have an empty [TABLE_1], so order 3 reads 0 there. This shows that a refused
    // Ithd leaves the harmonic limits alone.
    QCOMPARE(l.harmonic[3], refused ? std::nullopt : std::optional<double>(0.0));
    QCOMPARE(l.harmonicText(3), refused ? QString("n/a") : QString("0.00"));
    // Only rows whose problem names Ithd are checked here. In the row without [TABLE_1], Ithd=10
    // is a good limit, so "n/a" would be wrong for it.
    if (problem.contains("Ithd")) {
        QCOMPARE(l.ithd, std::nullopt);
        QCOMPARE(l.ithdText, QString("n/a"));
        QCOMPARE(VerdictText(ThdVerdict(l, {50.0})), QString("n/a"));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include must follow
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"

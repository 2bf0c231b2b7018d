#include "ListFixture.h"
#include <QtTest>
#include <core/LinkHealth.h>
#include <QTemporaryDir>
#include <transients/SequenceRun.h>

using namespace sequence;

namespace {
void setStep(SequenceGrid& g, int n, const QStringList& stimulus, const QStringList& high = {},
             const QStringList& low = {})
{
    const int r = StepRow(n);
    for (int i = 0; i < stimulus.size(); ++i)
        g.setText(r, 2 + i, stimulus.at(i));
    for (int i = 0; i < high.size(); ++i)
        g.setText(r - 1, 6 + i, high.at(i));
    for (int i = 0; i < low.size(); ++i)
        g.setText(r + 1, 6 + i, low.at(i));
}
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// The sequence grid, its limit check, its file and a run of steps against
// the emulated source.
class TestSequence : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gDecimalChar = '.'; }

    void layout()
    {
        SequenceGrid g;
        QCOMPARE(g.rowLabel(1), QString("Hi lim 1"));
        QCOMPARE(g.rowLabel(2), QString("Step #1"));
        QCOMPARE(g.rowLabel(150), QString("Lo lim 50"));
        QCOMPARE(g.header(9), QString("Pwr(kW)"));
        QCOMPARE(g.cell(1, 2).colour, Grey);
        QCOMPARE(g.cell(3, 5).colour, Grey);
        QCOMPARE(g.cell(2, 2).colour, White);
        QCOMPARE(g.cell(1, 6).colour, White);
        g.init(true);
        QCOMPARE(g.header(6), QString("Vdc (V)"));
        QCOMPARE(g.header(7), QString("Idc (A)"));
        QVERIFY(g.columnHidden(2) && g.columnHidden(10) && !g.columnHidden(3));
    }

    // The Volt column follows the DC range limit in DC mode.
    void voltRange()
    {
        RangeLimits l;
        l.acVoltHigh = 300;
        l.dcVoltHigh = 425;
        ValueRange ac = ColumnRange(int(Col::Volt), l);
        QCOMPARE(ac.low, 0.0);
        QCOMPARE(ac.high, 300.0);
        l.dcMode = true;
        ValueRange dc = ColumnRange(int(Col::Volt), l);
        QCOMPARE(dc.low, -425.0);
        QCOMPARE(dc.high, 425.0);
    }

    void limits_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("low");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("highStatus");
        QTest::addColumn<QString>("lowStatus");
        QTest::newRow("within") << "120.00" << "121" << "119" << false << "pass" << "pass";
        QTest::newRow("equal to both passes") << "120.00" << "120" << "120" << false << "pass" << "pass";
        QTest::newRow("above") << "121.50" << "121" << "119" << true << "FAIL" << "pass";
        QTest::newRow("below") << "118.00" << "121" << "119" << true << "pass" << "FAIL";
        QTest::newRow("no limits") << "500.00" << "" << "" << false << "pass" << "pass";
        QTest::newRow("only low") << "5" << "" << "10" << true << "pass" << "FAIL";
    }
    void limits()
    {
        QFETCH(QString, value);
        QFETCH(QString, high);
        QFETCH(QString, low);
        QFETCH(bool, failed);
        QFETCH(QString, highStatus);
        QFETCH(QString, lowStatus);
        SequenceGrid g;
        const int r = StepRow(2);
        g.setText(r, 6, value);
        g.setText(r - 1, 6, high);
        g.setText(r + 1, 6, low);
        QCOMPARE(CheckAgainstLimits(g, r), failed);
        QCOMPARE(g.text(r - 1, 1), highStatus);
        QCOMPARE(g.text(r + 1, 1), lowStatus);
        QCOMPARE(g.cell(r, 6).colour, failed ? LightRed : White);
        QCOMPARE(g.cell(r - 1, 1).colour, highStatus == "FAIL" ? LightRed : White);
    }
    // What is no number is never passed: a measured value that was not read
    // fails the step and each limit of its column, with or without limits;
    // a limit that is no number fails and is named.
    void notANumberFails_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("highStatus");
        QTest::addColumn<QString>("lowStatus");
        QTest::addColumn<bool>("named");
        QTest::newRow("no reading, high limit") << "No reading" << "1" << "" << "FAIL" << "pass" << false;
        QTest::newRow("blank, both limits") << "" << "1" << "0" << "FAIL" << "FAIL" << false;
        QTest::newRow("no reading, no limits") << "No reading" << "" << "" << "pass" << "pass" << false;
        QTest::newRow("limit no number") << "0.500" << "abc" << "0" << "FAIL" << "pass" << true;
    }
    void notANumberFails()
    {
        QFETCH(QString, value);
        QFETCH(QString, high);
        QFETCH(QString, low);
        QFETCH(QString, highStatus);
        QFETCH(QString, lowStatus);
        QFETCH(bool, named);
        SequenceGrid g;
        for (int c = 6; c <= 10; ++c)
            g.setText(2, c, "0.500");
        g.setText(2, 7, value);
        g.setText(1, 7, high);
        g.setText(3, 7, low);
        QString err;
        QVERIFY(CheckAgainstLimits(g, 2, &err));
        QCOMPARE(g.text(1, 1), highStatus);
        QCOMPARE(g.text(3, 1), lowStatus);
        QCOMPARE(g.cell(2, 7).colour, LightRed);
        QCOMPARE(g.cell(2, 6).colour, White);
        QCOMPARE(err.contains("\"Irms (A)\""), named);
    }

    void fileRoundTrip()
    {
        QTemporaryDir dir;
        SequenceGrid g;
        g.init(true);
        setStep(g, 1, {"60", "120", "5", "0.5"}, {"121", "", "", "1"}, {"119"});
        g.setText(StepRow(1), 6, "122.00");
        g.cell(StepRow(1), 6).colour = LightRed;
        g.cell(1, 1) = Cell{"FAIL", LightRed};
        g.setText(StepRow(2), 3, "line1\nback\\slash,comma");
        const QString path = dir.filePath("psu.seq");
        QCOMPARE(SaveSequenceFile(path, g), QString());
        QString err;
        const auto back = LoadSequenceFile(path, &err);
        QVERIFY2(back, qPrintable(err));
        QVERIFY(*back == g);
        QCOMPARE(back->text(StepRow(2), 3), QString("line1\nback\\slash,comma"));
        QVERIFY(back->columnHidden(10));
        QCOMPARE(back->header(6), QString("Vdc (V)"));

        // Every shorter prefix of the file is refused and says so.
        const QByteArray whole = readAll(path);
        QVERIFY(whole.startsWith("Torvimo sequence grid 1\r\nhidden=2,10\r\ncells="));
        QVERIFY(whole.endsWith("end\r\n"));
        const QString cut = dir.filePath("cut.seq");
        for (qsizetype len : {qsizetype(0), qsizetype(10), whole.size() / 2, whole.size() - 6}) {
            QFile f(cut);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(whole.left(len));
            f.close();
            err.clear();
            QVERIFY2(!LoadSequenceFile(cut, &err), qPrintable(QString::number(len)));
            QVERIFY(!err.isEmpty());
        }
    }

    // A stored file written by this program reads into the grid it shows.
    void fixture()
    {
        QString err;
        const auto g = LoadSequenceFile(QFINDTESTDATA("fixtures/three_steps.seq"), &err);
        QVERIFY2(g, qPrintable(err));
        QCOMPARE(g->text(StepRow(3), 3), QString("100"));
        QCOMPARE(g->text(StepRow(1) - 1, 6), QString("121"));
        QCOMPARE(g->cell(1, 3).colour, Grey);
        QCOMPARE(g->rowLabel(StepRow(50)), QString("Step #50"));
        const auto cut = LoadSequenceFile(QFINDTESTDATA("fixtures/three_steps_cut.seq"), &err);
        QVERIFY(!cut);
        // A cell count past the lines the file holds, also at the top of the
        // int and 64-bit ranges, is refused as cut short.
        for (const char* name : {"fixtures/huge_count.seq", "fixtures/huge_count64.seq"}) {
            err.clear();
            QVERIFY(!LoadSequenceFile(QFINDTESTDATA(name), &err));
            QCOMPARE(err, QString("The sequence file is cut short or damaged."));
        }
    }

    void userData()
    {
        QTemporaryDir dir;
        const QString seq = dir.filePath("psu.seq");
        QCOMPARE(CompanionIniName(seq), dir.filePath("psu.ini"));
        QVERIFY(SaveSequenceUserData(CompanionIniName(seq), {"Lab 2", "", "Mains test"}));
        QCOMPARE(readAll(CompanionIniName(seq)),
                 QByteArray("[UserData]\r\nTestedBy=Lab 2\r\nEUT=\r\nComment=Mains test\r\n"));
        UserData u{"Test department", "Kettle", "old"};
        LoadSequenceUserData(CompanionIniName(seq), u);
        QCOMPARE(u.testedBy, QString("Lab 2"));
        QCOMPARE(u.eut, QString("Kettle"));  // an empty value keeps the box's text
        QCOMPARE(u.comment, QString("Mains test"));
        LoadSequenceUserData(dir.filePath("none.ini"), u);
        QCOMPARE(u.testedBy, QString("Lab 2"));
    }

    void resultName()
    {
        const QDateTime t(QDate(2024, 1, 31), QTime(14, 25, 1));
        QCOMPARE(*ResultFileName("/tests/psu.seq", t), QString("/tests/psu_20240131_142501.seq"));
        QCOMPARE(*ResultFileName("/tests/PSU.SEQ", t), QString("/tests/PSU_20240131_142501.seq"));
        QVERIFY(!ResultFileName("/tests/test.dat", t));
    }

    // Passes shorter than a second: each result file takes a name of its
    // own; a file of the Part's name from before is kept as it was.
    void resultFilesWithinOneSecondKeepEachPass()
    {
        ListFixture fx;
        QTemporaryDir dir;
        SetSequenceReadings([](int, OutputMode) { return Readings{120, 2, 5, 0.24, 0.99}; });
        SequenceGrid g;
        setStep(g, 1, {"60", "120", "5", "0.1"});
        setStep(g, 2, {"60", "115", "5", "0.1"});
        const QString before = dir.filePath("psu_20260105_100000.seq");
        QFile old(before);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\r\n");
        old.close();
        RunOptions opt;
        opt.saveData = true;
        SequenceRunner runner(g, {});
        for (int pass = 0; pass < 3; ++pass)
            runner.runPass(0, OutputMode::Ac, opt, dir.filePath("psu.seq"));
        SetSequenceReadings(nullptr);
        const QStringList pass = {":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 5.00",
                                  "syst:err? ", "freq 60.00;:volt:ac 115.00;:curr 5.00", "syst:err? "};
        QCOMPARE(fx.log(), pass + pass + pass);
        QVERIFY(fx.clock->ms < 1000);  // all three within one second
        QCOMPARE(readAll(before), QByteArray("kept\r\n"));
        QCOMPARE(QDir(dir.path()).entryList({"psu_*.seq"}),
                 (QStringList{"psu_20260105_100000.seq", "psu_20260105_100000_2.seq", "psu_20260105_100000_3.seq",
                              "psu_20260105_100000_4.seq"}));
        for (int n = 2; n <= 4; ++n) {
            const auto saved = LoadSequenceFile(dir.filePath(QString("psu_20260105_100000_%1.seq").arg(n)));
            QVERIFY(saved && *saved == g);
        }
    }

    // The pass's end: the result file is written, then the report printed
    // (the printing finds the result file whole, with the pass's readings).
    // A report that could not be printed is told in the status and in the
    // result file, written again whole with the note.
    void theResultIsSavedBeforeTheReportPrints_data()
    {
        QTest::addColumn<QString>("printFailure");
        QTest::newRow("printed") << QString();
        QTest::newRow("not printed") << "the printer is out of paper";
    }
    void theResultIsSavedBeforeTheReportPrints()
    {
        QFETCH(QString, printFailure);
        ListFixture fx;
        QTemporaryDir dir;
        SetSequenceReadings([](int, OutputMode) { return Readings{120, 2, 5, 0.24, 0.99}; });
        SequenceGrid g;
        setStep(g, 1, {"60", "120", "5", "0.1"});
        const QString result = dir.filePath("psu_20260105_100000.seq");
        QStringList order;
        QStringList statuses;
        SequenceView view;
        view.status = [&](const QString& t) { statuses << t; };
        view.printReport = [&] {
            const auto saved = LoadSequenceFile(result);
            order << (saved && saved->text(StepRow(1), 6) == "120.00" ? "print, the result saved"
                                                                      : "print, no result saved");
            return printFailure;
        };
        SequenceRunner runner(g, view);
        RunOptions opt;
        opt.saveData = true;
        opt.printReport = true;
        runner.runPass(0, OutputMode::Ac, opt, dir.filePath("psu.seq"));
        SetSequenceReadings(nullptr);
        QCOMPARE(order, QStringList{"print, the result saved"});
        QCOMPARE(QDir(dir.path()).entryList({"psu_*.seq"}), QStringList{"psu_20260105_100000.seq"});
        const auto saved = LoadSequenceFile(result);
        QVERIFY(saved && *saved == g);
        const QByteArray bytes = readAll(result);
        if (printFailure.isEmpty()) {
            QVERIFY(!bytes.contains("note="));
            QCOMPARE(statuses.last(), QString("Ready..."));
        } else {
            QVERIFY2(bytes.endsWith("end\r\nnote=Report not printed: " + printFailure.toLatin1() + "\r\n"),
                     bytes.constData());
            QCOMPARE(statuses.last(), "Report not printed: " + printFailure);
        }
    }

    // A result file that cannot be written: the status keeps the first
    // sentence and names the file and the system's reason.
    void resultFileNotWritten()
    {
        ListFixture fx;
        QTemporaryDir dir;
        SetSequenceReadings([](int, OutputMode) { return Readings{120, 2, 5, 0.24, 0.99}; });
        SequenceGrid g;
        setStep(g, 1, {"60", "120", "5", "0.1"});
        QStringList statuses;
        SequenceView view;
        view.status = [&](const QString& t) { statuses << t; };
        SequenceRunner runner(g, view);
        RunOptions opt;
        opt.saveData = true;
        // The folder of the sequence file is gone.
        runner.runPass(0, OutputMode::Ac, opt, dir.filePath("gone/psu.seq"));
        QVERIFY(!statuses.isEmpty());
        const QString told = statuses.last();
        QVERIFY2(told.startsWith("Data save operation failed. Possible illegal file name. The file "), qPrintable(told));
        QVERIFY2(told.contains(QDir::toNativeSeparators(dir.filePath("gone/psu_20260105_100000.seq")) +
                               " could not be written: "),
                 qPrintable(told));
        QVERIFY(!QFileInfo::exists(dir.filePath("gone")));
        // A sequence file whose name has no ".seq" gives no result name.
        statuses.clear();
        runner.runPass(0, OutputMode::Ac, opt, dir.filePath("psu.dat"));
        SetSequenceReadings(nullptr);
        QCOMPARE(statuses.last(), QString("Data save operation failed. Possible illegal file name."));
    }

    // Three steps with limits: the first passes, the second fails its high
    // voltage limit, the third its low current limit; the fourth is empty
    // and ends the pass. Readings come from a stand-in for the measurement
    // window; the settings reach the emulated source.
    void threeStepRun()
    {
        ListFixture fx;
        gPhaseSettings[1].CurrLimit = 8;
        QList<Readings> readings = {{120.1, 2, 5, 0.2, 0.99}, {231.0, 3, 7, 0.6, 0.98}, {100, 0.5, 1, 0.05, 0.9}};
        int phaseAsked = -1;
        SetSequenceReadings([&](int phase, OutputMode) {
            phaseAsked = phase;
            return readings.takeFirst();
        });
        SequenceGrid g;
        setStep(g, 1, {"50", "120", "5", "0"}, {"121", "3"}, {"119", "1"});
        setStep(g, 2, {"60", "230", "", "2.5"}, {"230.5"}, {"229.5"});
        setStep(g, 3, {"", "100", "4", ""}, {}, {"99", "1"});
        g.setText(StepRow(1), 9, "left from before");
        QStringList statuses;
        int outputShown = 0;
        SequenceView view;
        view.status = [&](const QString& s) { statuses << s; };
        view.showOutputState = [&] { ++outputShown; };
        SequenceRunner runner(g, view);
        RunOptions opt;
        opt.outputOff = true;
        runner.run(1, OutputMode::Ac, opt, QString());
        SetSequenceReadings(nullptr);

        QCOMPARE(fx.log(), QStringList({":INST:COUP ALL;NSEL 2", "outp 1",
                                        "freq 50.00;:volt:ac 120.00;:curr 5.00", "syst:err? ",
                                        "freq 60.00;:volt:ac 230.00;:curr 8.00", "syst:err? ",
                                        "freq 60.00;:volt:ac 100.00;:curr 4.00", "syst:err? ", "outp 0"}));
        QCOMPARE(phaseAsked, 1);
        // Empty cells were filled with the present settings.
        QCOMPARE(g.text(StepRow(2), 4), QString("8.000"));
        QCOMPARE(g.text(StepRow(3), 2), QString("60.000"));
        QCOMPARE(g.text(StepRow(3), 5), QString("0.000"));
        // Measured values.
        QCOMPARE(g.text(StepRow(1), 6), QString("120.10"));
        QCOMPARE(g.text(StepRow(1), 7), QString("2.000"));
        QCOMPARE(g.text(StepRow(1), 9), QString("0.200"));
        QCOMPARE(g.text(StepRow(2), 10), QString("0.980"));
        // Pass and FAIL marks.
        QCOMPARE(g.cell(1, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(3, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(4, 1), (Cell{"FAIL", LightRed}));
        QCOMPARE(g.cell(StepRow(2), 6).colour, LightRed);
        QCOMPARE(g.cell(6, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(7, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(9, 1), (Cell{"FAIL", LightRed}));
        QCOMPARE(g.cell(StepRow(3), 7).colour, LightRed);
        QCOMPARE(g.cell(StepRow(3), 6).colour, White);
        QCOMPARE(g.text(StepRow(1), 1), QString());
        QCOMPARE(g.text(StepRow(4), 1), QString("End"));
        QCOMPARE(statuses, QStringList({"Checking phase B output at 120.00 Volt...",
                                        "Executing 1 of 2 second dwell time for step 2",
                                        "Executing 2 of 2 second dwell time for step 2",
                                        "Checking phase B output at 230.00 Volt...",
                                        "Checking phase B output at 100.00 Volt...", "Ready..."}));
        QCOMPARE(outputShown, 2);
        QVERIFY(fx.dlg->messages().isEmpty());
    }

    // Abort on FAIL, the result file after a failed pass, and a DC step
    // beyond the DC range that is refused before it is sent.
    void failAbortAndResultFile()
    {
        ListFixture fx;
        QTemporaryDir dir;
        SetSequenceReadings([](int, OutputMode) { return Readings{50, 1, 2, 0.05, 1}; });
        SequenceGrid g;
        g.init(true);
        setStep(g, 1, {"", "50", "2", ""}, {"40"});
        setStep(g, 2, {"", "60", "2", ""});
        SequenceRunner runner(g, {});
        RunOptions opt;
        opt.abortOnFail = true;
        opt.saveData = true;
        opt.failOnly = true;
        QVERIFY(runner.runPass(0, OutputMode::Dc, opt, dir.filePath("psu.seq")));
        QCOMPARE(fx.log(), QStringList({":INST:COUP ALL;NSEL 1", "outp 1", "volt:dc 50.00;:curr 2.00", "syst:err? "}));
        const QString result = dir.filePath("psu_20260105_100000.seq");
        const auto saved = LoadSequenceFile(result);
        QVERIFY(saved);
        QVERIFY(*saved == g);

        // 350 V DC is beyond a 300 V DC range although within a 400 V AC one.
        fx.clearLog();
        RangeLimits l;
        l.dcMode = true;
        l.acVoltHigh = 400;
        l.dcVoltHigh = 300;
        SequenceGrid h;
        setStep(h, 1, {"", "350", "2", ""});
        SequenceRunner r2(h, {});
        r2.setRangeLimits(l);
        r2.runPass(0, OutputMode::Dc, {}, QString());
        SetSequenceReadings(nullptr);
        QCOMPARE(fx.log(), QStringList({":INST:COUP ALL;NSEL 1", "outp 1"}));
        QCOMPARE(fx.dlg->messages().size(), 1);
    }
    // A step's range change whose line is refused (the operator's abort
    // taken in at it) leaves the range and the relay the program keeps as
    // the source has them, with the relay closed (range set with the
    // output off, then on again) or open.
    void rangeKeptOnlyWhenItsLineGoesOut_data()
    {
        QTest::addColumn<bool>("relayClosed");
        QTest::newRow("relay closed") << true;
        QTest::newRow("relay open") << false;
    }
    void rangeKeptOnlyWhenItsLineGoesOut()
    {
        QFETCH(bool, relayClosed);
        ListFixture fx;
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        fx.src->withState([&](EmulatedSource::State& st) {
            st.out.voltRange = 150;
            st.out.outputOn = relayClosed;
        });
        gVoltRange = VoltRange::Low;
        gOutputOn = relayClosed ? RelayState::Closed : RelayState::Open;
        {
            const RunScope run(QStringLiteral("Sequencer"));
            SendCommand(0, QStringLiteral("inst:coup all"));  // goes out
            NoteOperatorAbort();
            SelectVoltageRange(250, OutputMode::Ac);
        }
        QCOMPARE(fx.log(), QStringList({"inst:coup all"}));
        QCOMPARE(fx.src->state().out.voltRange, 150.0);
        QCOMPARE(gVoltRange, VoltRange::Low);
        QCOMPARE(gOutputOn, relayClosed ? RelayState::Closed : RelayState::Open);

        // Sent, the range is stored (and the relay is closed again after it).
        fx.clearLog();
        {
            const RunScope run(QStringLiteral("Sequencer"));
            SelectVoltageRange(250, OutputMode::Ac);
        }
        QCOMPARE(fx.src->state().out.voltRange, 300.0);
        QCOMPARE(gVoltRange, VoltRange::High);
        QCOMPARE(fx.src->state().out.outputOn, relayClosed);
        QCOMPARE(gOutputOn, relayClosed ? RelayState::Closed : RelayState::Open);
    }
};

QTEST_MAIN(TestSequence)
#include "tst_sequence.moc"

// The measurement log file: creation line, header, stamps and data lines,
// byte for byte from cycles of the measurement window, in overwrite and
// append mode, with both decimal separators and both stamp styles; a file
// that cannot be opened or written.
#include "MeasTestSupport.h"
#include <core/CommandServices.h>
#include <core/Links.h>
#include <measurement/MeasurementLog.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace meas;
using namespace meastest;

// Formatting is tested by calling the functions directly, file contents by working the window's
// controls under a clock that the test moves. init puts the program's globals back to their
// defaults before each test, because the tests write to them freely.
class TestMeasurementLog : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Records the message boxes a test brings up; made anew in init so that a test counts its own
    // boxes only.
    std::unique_ptr<ScriptedDialogs> dlg;
    // logFile changes the process-wide default locale; cleanup puts this one back so that the
    // change does not reach the next test.
    QLocale savedLocale;

    // Three passes of a logging cycle (5 s period) on the simulated source
    // with three-phase output, phases A and B, voltage and current, and the
    // line-to-line voltages shown; returns the file.
    QByteArray runLoggingCycle(const QString& path)
    {
        // The waits of the cycle run on this clock, so the passes fall at exactly 0, 5 and 10 s
        // and the stamps can be compared byte for byte.
        ScriptedClock clock;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gShowLineVoltage = true;
        gLogSettings[0].Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        gLogSettings[0].Phase = {true, true, false};
        gLogSettings[0].FileName = path;
        const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
        // QVERIFY cannot be used here, since it returns without a value; the failure is recorded
        // by hand, and the empty result then fails the caller's comparison too.
        if (!opened) {
            QTest::qFail("the measurement window opens through its menu's opener", __FILE__, __LINE__);
            return {};
        }
        frmMeas& w = *opened;
        // A constant draw of 0.5 makes the simulated readings repeat: 120.00 V and 4.500 A in each
        // pass.
        w.setRandom([] { return 0.5; });
        w.Form_Activate();
        // Ticking the log box also selects the repeating mode, so one click on the start button
        // makes the three passes.
        w.chkLog->setChecked(true);
        w.txtLog->setText("5");
        // Stop is pressed while the third pass's wait runs.
        clock.at(12000, [&] { w.cmdStop_Click(); });
        // The call returns after the scripted Stop has ended the cycle, so the file is complete
        // when it is read.
        w.cmdMeas_Click();
        return readFile(path);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init()
    {
        savedLocale = QLocale();
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        dlg = std::make_unique<ScriptedDialogs>();
        // Defaults come first; tests set their own log settings on top of them, before they open
        // the window.
        setProgramDefaults();
        RegisterMeasurementWindows();
    }
    void cleanup()
    {
        QLocale::setDefault(savedLocale);
        QVERIFY(CloseWindowsTheRegistryOpened());
        dlg.reset();
    }

    void headerAndCreationLine();
    void stamps_data();
    void stamps();
    void logFile_data();
    void logFile();
    void onceWritesNoFile();
    void fileThatCannotBeOpened();
    void fileThatCannotBeWritten();
    void firstLinesReplaceTheFileWhole();
};

void TestMeasurementLog::headerAndCreationLine()
{
    LogColumns c;
    c.stamp = StampStyle::DateTime;
    c.phases = {true, false, true};
    // Columns run phase by phase: 2 for the stamp, 1 for frequency, 9 for A, 9 for C and 3 line
    // voltages make 24. The unticked phase B leaves no gap, and C keeps its letter.
    c.readouts = {true, true, true, true, true, true, true, true, true};
    c.lineVoltages = true;
    const QString h = headerLine(headerColumns(c), QLatin1Char('\t'));
    QCOMPARE(h, QString::fromUtf8(
                    "\"Date\"\t\"Time\"\t\"F (Hz)\"\t\"Vrms (V) [PhsA]\"\t\"Irms (A) [PhsA]\"\t\"PHS (\xC2\xB0) [PhsA]\"\t"
                    "\"PWR (KW) [PhsA]\"\t\"APP PWR (KVA) [PhsA]\"\t\"PF [PhsA]\"\t\"Ipk (A) [PhsA]\"\t\"CF [PhsA]\"\t"
                    "\"DCofs [PhsA]\"\t\"Vrms (V) [PhsC]\"\t\"Irms (A) [PhsC]\"\t\"PHS (\xC2\xB0) [PhsC]\"\t"
                    "\"PWR (KW) [PhsC]\"\t\"APP PWR (KVA) [PhsC]\"\t\"PF [PhsC]\"\t\"Ipk (A) [PhsC]\"\t\"CF [PhsC]\"\t"
                    "\"DCofs [PhsC]\"\t\"Vac (V)\"\t\"Vab (V)\"\t\"Vbc (V)\""));

    // No phase: the stamp and frequency columns only; the transient monitor's tags.
    c.stamp = StampStyle::DayCount;
    c.phases = {false, false, false};
    c.lineVoltages = false;
    QCOMPARE(headerLine(headerColumns(c), QLatin1Char(',')), QString("\"Time_serial\",\"F (Hz)\""));
    c.phases = {false, true, false};
    c.readouts = {true, false, false, false, false, false, false, false, true};
    // The other tag style turns PhsB into PhB in the voltage column, while the DC offset column
    // stays at PhsB.
    QCOMPARE(headerColumns(c, PhaseTag::Ph),
             (QStringList{"Time_serial", "F (Hz)", "Vrms (V) [PhB]", "DCofs [PhsB]"}));

    // The creation line always uses a comma; quotes in the comment stay as typed.
    QCOMPARE(creationLine(QDateTime(QDate(2026, 1, 5), QTime(9, 5, 7)), "Lab \"3\""),
             QString("#2026-01-05 09:05:07#,\"Lab \"3\"\""));
    // At exactly midnight the time is left out of the creation stamp.
    QCOMPARE(creationLine(QDateTime(QDate(2026, 1, 5), QTime(0, 0)), "x"), QString("#2026-01-05#,\"x\""));
}

void TestMeasurementLog::stamps_data()
{
    QTest::addColumn<QDateTime>("t");
    QTest::addColumn<LogStamp>("stamp");
    QTest::addColumn<QChar>("dec");
    QTest::addColumn<QStringList>("fields");
    const QDateTime t(QDate(2026, 1, 5), QTime(10, 0, 0));
    QTest::newRow("date and time") << t << LogStamp::DateTime << QChar('.') << QStringList{"01-05-2026", "10:00:00"};
    QTest::newRow("afternoon") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << LogStamp::DateTime << QChar('.')
                               << QStringList{"12-31-2025", "23:59:59"};
    // Days are counted from 30 December 1899: 5 January 2026 is day 46027, and 10:00 is 10 / 24 =
    // 0.41667 of a day.
    QTest::newRow("day count") << t << LogStamp::DayCount << QChar('.') << QStringList{"46027.41667"};
    QTest::newRow("day count, comma") << t << LogStamp::DayCount << QChar(',') << QStringList{"46027,41667"};
    // Noon on day 0 is half a day; the five decimals are kept even when they are zeros.
    QTest::newRow("the epoch") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << LogStamp::DayCount << QChar('.')
                               << QStringList{"0.50000"};
}

void TestMeasurementLog::stamps()
{
    QFETCH(QDateTime, t);
    QFETCH(LogStamp, stamp);
    QFETCH(QChar, dec);
    QFETCH(QStringList, fields);
    QCOMPARE(stampFields(t, stamp, dec), fields);
}

void TestMeasurementLog::logFile_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<LogStamp>("stamp");
    QTest::addColumn<LogFileMode>("mode");
    QTest::addColumn<QByteArray>("before");  // empty: no file
    QTest::addColumn<QByteArray>("after");

    const QByteArray created = "#2026-01-05 10:00:00#,\"Norvane Corporation. Torvimo\"\r\n";
    const QByteArray dateHeader = "\"Date\"\t\"Time\"\t\"F (Hz)\"\t\"Vrms (V) [PhsA]\"\t\"Irms (A) [PhsA]\"\t"
                                  "\"Vrms (V) [PhsB]\"\t\"Irms (A) [PhsB]\"\t\"Vac (V)\"\t\"Vab (V)\"\t\"Vbc (V)\"\r\n";
    const QByteArray serialHeader = "\"Time_serial\"\t\"F (Hz)\"\t\"Vrms (V) [PhsA]\"\t\"Irms (A) [PhsA]\"\t"
                                    "\"Vrms (V) [PhsB]\"\t\"Irms (A) [PhsB]\"\t\"Vac (V)\"\t\"Vab (V)\"\t\"Vbc (V)\"\r\n";
    // Vab is 120 V x 1.732 = 207.85 for two phases 120 degrees apart. Vac and Vbc need phase C,
    // which runLoggingCycle leaves unticked, so they stay at 0.0.
    const QByteArray dateLines = "01-05-2026\t10:00:00\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n"
                                 "01-05-2026\t10:00:05\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n"
                                 "01-05-2026\t10:00:10\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n";
    // The comma reaches the data lines alone; creation line and header are the same in both
    // locales.
    const QByteArray commaLines = "01-05-2026\t10:00:00\t60,00\t120,00\t4,500\t120,00\t4,500\t0,0\t207,85\t0,0\r\n"
                                  "01-05-2026\t10:00:05\t60,00\t120,00\t4,500\t120,00\t4,500\t0,0\t207,85\t0,0\r\n"
                                  "01-05-2026\t10:00:10\t60,00\t120,00\t4,500\t120,00\t4,500\t0,0\t207,85\t0,0\r\n";
    // 5 s is 5 / 86400 = 0.000058 day, so the fraction moves from 0.41667 to 0.41672 and 0.41678.
    const QByteArray serialLines = "46027.41667\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n"
                                   "46027.41672\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n"
                                   "46027.41678\t60.00\t120.00\t4.500\t120.00\t4.500\t0.0\t207.85\t0.0\r\n";
    const QByteArray old = "#2025-12-01 08:00:00#,\"old\"\r\nolder data\r\n";

    QTest::newRow("overwrite, new file") << "C" << LogStamp::DateTime << LogFileMode::Overwrite << QByteArray() << created + dateHeader + dateLines;
    QTest::newRow("overwrite, existing file") << "C" << LogStamp::DateTime << LogFileMode::Overwrite << old << created + dateHeader + dateLines;
    QTest::newRow("overwrite, comma separator") << "de_DE" << LogStamp::DateTime << LogFileMode::Overwrite << QByteArray()
                                                << created + dateHeader + commaLines;
    QTest::newRow("overwrite, day count") << "C" << LogStamp::DayCount << LogFileMode::Overwrite << QByteArray() << created + serialHeader + serialLines;
    // Append mode adds data lines alone: no creation line or header, even when the file is new or
    // empty as in the next two rows.
    QTest::newRow("append, existing file") << "C" << LogStamp::DateTime << LogFileMode::Append << old << old + dateLines;
    QTest::newRow("append, new file") << "C" << LogStamp::DateTime << LogFileMode::Append << QByteArray() << dateLines;
    // An empty but non-null array: logFile makes a zero-length file here, whereas QByteArray() in
    // the row above is null and makes none.
    QTest::newRow("append, empty file") << "C" << LogStamp::DayCount << LogFileMode::Append << QByteArray("") << serialLines;
}

void TestMeasurementLog::logFile()
{
    QFETCH(QString, locale);
    QFETCH(LogStamp, stamp);
    QFETCH(LogFileMode, mode);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // Set before the window opens, so that its first texts and the logged numbers use the same
    // separator.
    QLocale::setDefault(QLocale(locale));
    const QString path = dir.filePath(QString("log-%1.txt").arg(QTest::currentDataTag()));
    QFile::remove(path);
    if (!before.isNull())
        QVERIFY(writeFile(path, before));
    gLogSettings[0].Stamp = stamp;
    gLogSettings[0].Mode = mode;
    QCOMPARE(runLoggingCycle(path), after);
    QVERIFY(dlg->shown.isEmpty());
    QVERIFY(gIdle);
}

void TestMeasurementLog::onceWritesNoFile()
{
    FakeClock clock;
    const QString path = dir.filePath("once.txt");
    gLogSettings[0].FileName = path;
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.chkLog->setChecked(true);
    QVERIFY(w.optMode[1]->isChecked());  // logging goes with the cycle
    {
        // Holds back the button's signals, which would otherwise untick the log box, to reach an
        // unusual state: Once with logging still ticked.
        const QSignalBlocker keepLog(w.optMode[0]);
        w.optMode[0]->setChecked(true);
    }
    QVERIFY(w.chkLog->isChecked());
    w.cmdMeas_Click();
    // The tick alone does not start a file; a single pass writes none.
    QVERIFY(!QFile::exists(path));
    QVERIFY(gIdle);
    QVERIFY(w.cmdMeas->isEnabled());
    QVERIFY(!w.cmdStop->isEnabled());
    // Choosing "Once" unticks the log box.
    w.optMode[1]->setChecked(true);
    // The step through the cycle button is needed: Once is already chosen, and setting it again
    // would send no signal.
    w.optMode[0]->setChecked(true);
    QVERIFY(!w.chkLog->isChecked());
}

void TestMeasurementLog::fileThatCannotBeOpened()
{
    ScriptedClock clock;
    // The folder does not exist, so opening the file fails before a pass can start.
    const QString path = dir.filePath("no-such-folder/meas.txt");
    gLogSettings[0].FileName = path;
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.chkLog->setChecked(true);
    w.cmdMeas_Click();

    // Reported, and everything back to idle: no pass, no frozen main window.
    QCOMPARE(dlg->shown.size(), 1);
    QVERIFY(dlg->shown[0].text.startsWith("The measurement log file could not be opened:\r\n" + path));
    QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
    QVERIFY(gIdle);
    QVERIFY(!gMeasBusy);
    QVERIFY(w.cmdMeas->isEnabled());
    QVERIFY(!w.cmdStop->isEnabled());
    QVERIFY(w.optMode[0]->isEnabled() && w.optMode[1]->isEnabled());
    QVERIFY(w.chkLog->isEnabled() && w.txtLog->isEnabled());
    QCOMPARE(w.Freq->text(), QString("60.0"));  // no pass was made
    QVERIFY(!QFile::exists(path));
}

void TestMeasurementLog::fileThatCannotBeWritten()
{
    // /dev/full opens normally but refuses writes as if the disk were full, which brings out the
    // write error apart from the open error. Systems without it skip the test.
    if (!QFile::exists("/dev/full"))
        QSKIP("needs /dev/full");
    ScriptedClock clock;
    gLogSettings[0].FileName = "/dev/full";
    gLogSettings[0].Mode = LogFileMode::Append;  // the file opens, the first line fails
    const QPointer<frmMeas> opened = OpenFreshAsTheMenuDoes<frmMeas>("frmMeas");
    QVERIFY2(opened, "the measurement window opens through its menu's opener");
    frmMeas& w = *opened;
    w.Form_Activate();
    w.chkLog->setChecked(true);
    w.cmdMeas_Click();
    // One box although the cycle was set to repeat: the failed write stops it, and the controls go
    // back to idle.
    QCOMPARE(dlg->messages().size(), 1);
    QVERIFY(dlg->messages()[0].startsWith("The measurement log file could not be written:\r\n/dev/full"));
    // The cycle ended after that pass instead of failing every period.
    QVERIFY(clock.ms < 5000);
    QVERIFY(gIdle);
    QVERIFY(w.cmdMeas->isEnabled());
    QVERIFY(!w.cmdStop->isEnabled());
    QVERIFY(w.chkLog->isEnabled());
}

void TestMeasurementLog::firstLinesReplaceTheFileWhole()
{
    const QString path = dir.filePath("whole.txt");
    QVERIFY(writeFile(path, "keep\r\n"));
    MeasurementLog log;
    QString error;
    // The opening lines take the place of the old content in one call; each one ends in CR LF, as
    // does a line from writeLine.
    QVERIFY(log.open(path, FileMode::Overwrite, {"#2026-01-05#,\"c\"", "\"Date\""}, &error));
    QVERIFY(log.writeLine("a\tb", &error));
    log.close();
    QCOMPARE(readFile(path), QByteArray("#2026-01-05#,\"c\"\r\n\"Date\"\r\na\tb\r\n"));
    // After close a write is refused and fills the error text instead of starting the file again.
    QVERIFY(!log.writeLine("late", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!log.open(QString(), FileMode::Append, {}, &error));
}

QTEST_MAIN(TestMeasurementLog)
#include "tst_measurementlog.moc"

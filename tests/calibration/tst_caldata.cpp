/*
 * Exercises the path of calibration coefficients between the emulated source, the data window and
 * the calibration file, in both directions. The first tests call the read, parse, format and write
 * functions directly; the later ones open the window as the menu does and press its buttons, with
 * passwords, file names and answers queued in the scripted dialogs beforehand. A queued entry has
 * to be in place before the call that asks for it. Results are checked in the command log, the
 * emulator's state, the settings and the bytes of the written files.
 */
#include <QtTest>
#include <core/LinkHealth.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <calibration/CalData.h>
#include <calibration/CalEquipment.h>
#include <calibration/CalReport.h>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmRJrs.h>
#include <support/OpenAsTheMenuDoes.h>
#include "CalFixture.h"

using namespace cal;

// The calibration data window, the coefficients in the source and the
// calibration data file.
class TestCalData : public QObject, CalFixture {
    Q_OBJECT

    QTemporaryDir files;

    // These are also the coefficients the emulated source starts with, as readsTheSource compares
    // the two, so a change here needs the same change in the emulator. In meas, indexes 0 to 2 are
    // the voltage coefficients of phases A to C and 3 to 5 the current ones. The phase A current
    // has a second, single-phase coefficient, kept apart in measSPhase.
    static CalCoefficients sample()
    {
        CalCoefficients c;
        c.out = {"2600", "2610", "2590"};
        c.meas = {"1024.5", "1019.25", "1030", "512.75", "509.5", "515"};
        c.measSPhase = "1530.5";
        c.phase = {"0.2", "-0.1", "0"};
        return c;
    }
    // QFINDTESTDATA searches relative to the source file it is expanded in, among other places,
    // and gives an empty string when it finds nothing; the open or parse that follows then fails.
    static QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        // The shared state is reset first and the windows are registered afterwards, because the
        // tests below open them by name.
        setUpCal();
        RegisterCalibrationWindows();
    }
    void cleanup()
    {
        // Windows are closed while the emulated source, clock and dialogs still exist: closing can
        // send relock commands and ask a question. Tests that leave a window open therefore queue
        // a No as their last step.
        QVERIFY(CloseWindowsTheRegistryOpened());
        tearDownCal();
    }

    void readsTheSource()
    {
        CalCoefficients c;
        ReadCalFromSource(c);
        QStringList expected;
        // Each phase is selected and then asked for four values, which makes 15 log entries for
        // three phases. The log shows queries with a trailing blank and commands without one.
        for (int n = 1; n <= 3; ++n)
            expected << QString("inst:coup none;nsel %1").arg(n) << "cal:volt:hran? " << "cal:meas:volt? "
                     << "cal:meas:curr? " << "cal:phase? ";
        // The single-phase coefficient is read once, after the loop, as the sixteenth entry; the
        // write sends it within phase A instead.
        expected << "cal:meas:curr:sph? ";
        QCOMPARE(src->log(), expected);
        QCOMPARE(c.out, sample().out);
        QCOMPARE(c.meas, sample().meas);
        QCOMPARE(c.measSPhase, QString("1530.5"));
        QCOMPARE(c.phase, sample().phase);
    }

    void fileLines()
    {
        CalFileContext ctx;
        ctx.path = "/tmp/x.cal";
        ctx.when = QDateTime(QDate(2026, 1, 5), QTime(10, 0, 7));
        ctx.controllerTemp = 31.5;
        ctx.lastCalDate = "01-02-2025";
        ctx.equipment.Make[0] = "Keysight";
        ctx.equipment.ShuntFactor = "0.01";
        // This SCPI version makes the report call the source a Series II, in the title and after
        // the serial number.
        gScpiVersion = "1995.0";
        // The two options appear in the options line as -QU and -QT, in this order.
        gOptions[Option::Advanced] = true;
        gOptions[Option::QT] = true;
        const QStringList l = CalFileLines(sample(), ctx);
        // The indexes below count from 0 and depend on the fixed layout, so a line added to the
        // report shifts the ones after it.
        QCOMPARE(l.size(), 73);
        QCOMPARE(l[2], QString("Ostrel Zq Series II AC Source Calibration Coefficient Report"));
        QCOMPARE(l[3], QString("Date:\t01-05-2026\tTime:\t10:00:07"));
        QCOMPARE(l[6], QString("Serial Number:     \tHK1234\tSeries II"));
        QCOMPARE(l[7], QString::fromUtf8("Firmware Revision: \t1.05\tFW p/n = 7001-600\tTctrlr = 31.5 °C"));
        QCOMPARE(l[9], QString("Installed Options: -QU,-QT"));
        // The phase A current line has two values after its label: the normal coefficient and the
        // single-phase one. SplitTabFields takes such a line apart again.
        QCOMPARE(l[28], QString("Curr AC Full Scale:\t512.75\t1530.5"));
        QCOMPARE(l[52], QString("Phase Angle Calibrations:\tA = \t0.2\tB = \t-0.1\tC = \t0"));
        // Each instrument takes two lines, a heading and its details. With the first instrument's
        // details at 62, the second one's are at 64, empty because just the first was filled in.
        QCOMPARE(l[64], QString("Make = , Model = , Serial no. = , Cal Due Date = "));
        QCOMPARE(l[61], QString("DMM1:  "));
        QCOMPARE(l[62], QString("Make = Keysight, Model = , Serial no. = , Cal Due Date = "));
        QCOMPARE(l[69], QString("Shunt Factor: = 0.01"));
    }

    // Written and read back, on a second-series source too (the serial
    // number is followed by "Series II"), with no question asked.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("scpi");
        QTest::addColumn<PhaseMode>("mode");
        QTest::newRow("three-phase") << "1997.0" << PhaseMode::Three;
        QTest::newRow("second series") << "1995.0" << PhaseMode::Three;
        // The phase mode must not shorten the file: phases B and C are expected back in full from
        // a single-phase source as well.
        QTest::newRow("single-phase writes all three") << "1997.0" << PhaseMode::Single;
    }
    void roundTrip()
    {
        QFETCH(QString, scpi);
        QFETCH(PhaseMode, mode);
        gScpiVersion = scpi;
        gThreePhase = mode;
        gManufacturer = "Norvane, Inc.";  // a comma in the first line
        CalFileContext ctx;
        ctx.path = files.filePath("round.cal");
        // The context's temperature is left unset, so the file gets the default of 23.0 that the
        // last check looks for.
        ctx.when = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
        QString error;
        QVERIFY(WriteCalFile(sample(), ctx, &error));
        CalCoefficients back;
        // Model and serial number are still those the file was written with, so the parser has no
        // reason to ask.
        QVERIFY(ParseCalFile(ctx.path, back));
        QCOMPARE(back.out, sample().out);
        QCOMPARE(back.meas, sample().meas);
        QCOMPARE(back.measSPhase, sample().measSPhase);
        QCOMPARE(back.phase, sample().phase);
        QVERIFY(dlg->shown.isEmpty());
        QFile f(ctx.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The literal is split after \xB0 because C is a hexadecimal digit: written together, the
        // escape would take it in as part of the number.
        QVERIFY(bytes.contains("Tctrlr = 23.0 \xB0" "C\r\n"));  // the degree sign as one byte
    }

    // A file from a workstation with "," as decimal separator: the numbers
    // are read whole and shown with this workstation's separator.
    void commaLocaleFile()
    {
        CalCoefficients c;
        QVERIFY(ParseCalFile(fixture("comma-locale.cal"), c));
        QCOMPARE(c.meas[0], QString("1024.5"));
        QCOMPARE(c.meas[4], QString("509.5"));
        QCOMPARE(c.measSPhase, QString("1530.5"));
        QCOMPARE(c.phase[1], QString("-0.1"));
        // The separator affects the form in which parsed values are handed out, not how the file
        // is read: the same entry now comes back as 1024,5. The next setUpCal puts the point back.
        gDecimalChar = ',';
        CalCoefficients shown;
        QVERIFY(ParseCalFile(fixture("comma-locale.cal"), shown));
        QCOMPARE(shown.meas[0], QString("1024,5"));
    }

    void coefficientValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("point") << "1024.5" << 1024.5 << true;
        QTest::newRow("comma") << "1024,5" << 1024.5 << true;
        QTest::newRow("negative") << "-0.1" << -0.1 << true;
        // Point and comma are each accepted as the decimal separator, so a text with both is
        // refused rather than read with the comma as a thousands separator.
        QTest::newRow("both separators") << "1,024.5" << 0.0 << false;
        QTest::newRow("text") << "abc" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
    }
    void coefficientValues()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        const std::optional<double> v = CoefficientValue(text);
        QCOMPARE(v.has_value(), ok);
        // Rows that expect a refusal carry 0.0 just to fill the column; it is not compared.
        if (ok)
            QCOMPARE(*v, value);
    }

    void splitTabFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("extra");
        QTest::newRow("label and value") << "Full Scale:\t2600" << "2600" << "2600";
        // The value is the field after the first tab and the extra is the one after the second.
        // With a single tab the extra repeats the value, and without a tab both are the whole
        // text.
        QTest::newRow("phase A current") << "Curr AC Full Scale:\t512.75\t1530.5" << "512.75" << "1530.5";
        QTest::newRow("no tab") << "2600" << "2600" << "2600";
    }
    void splitTabFields()
    {
        QFETCH(QString, field);
        QString value, extra;
        SplitTabFields(field, value, extra);
        // QTEST compares with the column of the given name in the current row, so no separate
        // fetch is needed.
        QTEST(value, "value");
        QTEST(extra, "extra");
    }

    void fileChecks_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("same source") << "Zq-E" << "HK1234" << QList<bool>{} << 0 << true;
        QTest::newRow("other model, No") << "Zq-X" << "HK1234" << QList<bool>{false} << 1 << false;
        // The model is asked about before the serial number. A Yes leads on to the next check,
        // while a No ends the load at once, as the single question in the row above shows.
        QTest::newRow("other model, Yes, other serial, No") << "Zq-X" << "HK9" << QList<bool>{true, false} << 2 << false;
        QTest::newRow("other serial, Yes") << "Zq-E" << "HK9" << QList<bool>{true} << 1 << true;
    }
    void fileChecks()
    {
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(bool, loaded);
        // The file stays the same in all rows; it is the connected source's identity that changes
        // around it.
        gModelName = model;
        gSerialNumber = serial;
        for (bool a : answers)
            dlg->answers.push_back(a);
        CalCoefficients c;
        QCOMPARE(ParseCalFile(fixture("comma-locale.cal"), c), loaded);
        QCOMPARE(int(dlg->shown.size()), questions);
    }

    void fileCutShort()
    {
        QFile in(fixture("comma-locale.cal"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Splitting at the line feed leaves a carriage return, if there is one, on its line, so
        // adding the line feed back below restores the line ends.
        const QList<QByteArray> lines = in.readAll().split('\n');
        QFile out(files.filePath("cut.cal"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        for (int i = 0; i < 33; ++i)  // phase A whole, phase B begun
            out.write(lines[i] + "\n");
        // Closing flushes the shortened file to disk before the parser opens it by name.
        out.close();
        // Refused whole, with a message naming the file: nothing of it is
        // taken, and nothing is asked.
        CalCoefficients c;
        // A value set beforehand shows that a refused file leaves the caller's coefficients as
        // they were, even though phase A is complete in it.
        c.out[0] = "2500";
        QVERIFY(!ParseCalFile(out.fileName(), c));
        QCOMPARE(c.out[0], QString("2500"));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("message"));
        QVERIFY2(dlg->shown[0].text.contains("\"cut.cal\" is not a calibration data file"), qPrintable(dlg->shown[0].text));
        // A file that cannot be opened is reported in the same way, with one message that names
        // it.
        QVERIFY(!ParseCalFile(files.filePath("missing.cal"), c));
        QCOMPARE(dlg->shown.size(), 2);
        QVERIFY(dlg->shown[1].text.contains("missing.cal"));
    }

    void calExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("no dot") << "/data/unit7" << "/data/unit7.cal";
        QTest::newRow("own extension") << "/data/unit7.txt" << "/data/unit7.txt";
        // A dot anywhere in the path counts as an extension, one in a folder name included, so
        // nothing is added here. savedOnlyAfterAWrite relies on the same rule.
        QTest::newRow("dot only in a folder") << "/data/v1.2/unit7" << "/data/v1.2/unit7";
    }
    void calExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(WithCalExtension(name), path);
    }

    // Coefficients go to the source as parsed numbers formatted for it,
    // never as the file's text.
    void writesParsedNumbers()
    {
        CalCoefficients c = sample();
        c.meas[0] = "1024,5";
        // Phase offsets are sent with one decimal: -0,14 is parsed as -0.14 and goes out as -0.1,
        // and the plain 0 of phase C as 0.0.
        c.phase[1] = "-0,14";
        QString date;
        DataWriteAccess access;
        QCOMPARE(WriteCalToSource(c, access, &date), CalWriteOutcome::Stored);
        // The order matters: the elapsed time yields the limit code, that code opens the limits,
        // then the calibration is unlocked, and the error query shows whether the source accepted
        // it.
        QStringList expected{"syst:etim? ", "lim:pass 168", "cal:pass 300", "syst:err? "};
        for (int p = 0; p < 3; ++p) {
            // The error queue is read right after the output coefficient of each phase, so a
            // refused value is noticed before the rest of that phase is sent.
            expected << QString("inst:coup none;nsel %1").arg(p + 1) << "cal:volt:hran " + sample().out[size_t(p)]
                     << "syst:err? " << "cal:meas:volt " + QString(p == 0 ? "1024.5" : sample().meas[size_t(p)])
                     << "cal:meas:curr " + sample().meas[size_t(p + 3)];
            // The single-phase coefficient belongs to the phase A current and is sent while that
            // phase is selected.
            if (p == 0)
                expected << "cal:meas:curr:sph 1530.5";
            expected << "cal:phase " + QString(p == 0 ? "0.2" : p == 1 ? "-0.1" : "0.0");
        }
        // The coefficients are stored first and dated second; the last error query covers both
        // steps.
        expected << "cal:save" << "cal:date \"01-05-2026\"" << "syst:err? ";
        QCOMPARE(src->log(), expected);
        QCOMPARE(date, QString("01-05-2026"));
        const auto stored = src->state().cal.stored;
        QCOMPARE(stored.volt[0], 1024.5);
        // The emulator stored the rounded offset, not the -0.14 that was parsed.
        QCOMPARE(stored.phase[1], -0.1);
        QCOMPARE(src->state().cal.saves, 1);
    }

    void coefficientThatIsNoNumberSendsNothing()
    {
        CalCoefficients c = sample();
        // Index 4 is the current coefficient of phase B: 3 for the currents plus 1 for the phase.
        c.meas[4] = "12x";
        DataWriteAccess access;
        QCOMPARE(WriteCalToSource(c, access, nullptr), CalWriteOutcome::NothingChanged);
        // The coefficients are checked before the first command, so not even the elapsed time has
        // been queried. NothingChanged tells the caller that the source needs no power cycle.
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->messages(), QStringList{"The current coefficient of phase B \"12x\" is not a number. Nothing was written."});
    }

    void deviceErrorStopsTheWrite()
    {
        CalCoefficients c = sample();
        // Beyond what the emulated source accepts, so the error query after this coefficient
        // returns -222.
        c.out[1] = "5000";
        DataWriteAccess access;
        // NotStored differs from NothingChanged: phase A has already been taken into the working
        // values, but cal:save was not sent.
        QCOMPARE(WriteCalToSource(c, access, nullptr), CalWriteOutcome::NotStored);
        const QStringList log = src->log();
        // Nothing may follow the query that reported the error.
        QCOMPARE(log.last(), QString("syst:err? "));
        QVERIFY(log.contains("cal:volt:hran 5000"));
        QVERIFY(!log.contains("cal:save"));
        QCOMPARE(log.filter("cal:phase").size(), 1);  // phase A's only
        QVERIFY(dlg->messages().value(0).startsWith(
            "Failed to unlock power source calibration. Operation aborted.\r\n\r\n-222"));
    }

    void noElapsedTimeNoWrite()
    {
        // A reply that is no pair of numbers gives no limit code, so the write ends after this one
        // query, before it has unlocked anything.
        src->withState([](EmulatedSource::State& s) { s.cal.elapsed = "garbled"; });
        DataWriteAccess access;
        QCOMPARE(WriteCalToSource(sample(), access, nullptr), CalWriteOutcome::NothingChanged);
        QCOMPARE(src->log(), QStringList{"syst:etim? "});
    }

    void windowShowsTheSource()
    {
        // A QPointer turns null when the window is deleted, which the check on the next line would
        // catch before the window is used.
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        QCOMPARE(w.windowTitle(), QString("Zq Series Cal Data - Zq-E S/N: HK1234 [FW = 1.05]"));
        QCOMPARE(w.lblOutCoef[2]->text(), QString("2590"));
        QCOMPARE(w.lblMeasCurrSPhase->text(), QString("1530.5"));
        QCOMPARE(w.lblTambientC->text(), QString::fromUtf8("31.5 °C"));
        QCOMPARE(w.lblCalDate->text(), QString("01-02-2025"));
        QCOMPARE(w.txtShuntFactor->text(), QString("0.100"));  // as stored, not normalised
        QCOMPARE(w.txtMake[3]->text(), QString());
        // The comma must reach the settings as part of the text, as the stored value below shows.
        w.txtMake[0]->setText("Keysight, Inc.");
        w.txtCalTech->setText("J. Doe");
        screenshot(&w, "frmRJrs");
        // Answers the offer to save the coefficients to a file, which comes because they were read
        // from the source and not yet saved.
        dlg->answers = {false};
        // Opening has already sent its queries; from here on the log holds just what closing
        // sends.
        src->clearLog();
        w.reject();
        // Equipment stored and the limits locked: closing sends nothing else.
        QCOMPARE(src->log(), (QStringList{"lim:pass LP3"}));
        QCOMPARE(store->values.value("Torvimo/Calibration Equipment/Make0"), QString("Keysight, Inc."));
        QCOMPARE(store->values.value("Torvimo/Calibration Equipment/Cal Technician"), QString("J. Doe"));
        QCOMPARE(dlg->shown.size(), 1);  // the offer to save to a file
    }

    // The shunt factor keeps the form it was typed in, in the workstation's
    // notation: shown, printed, stored in the settings and filed as typed
    // (the data file's reader never reads it back). A factor with more
    // decimals than the box takes is rounded as any entry is.
    void shuntFactorAsTyped_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // the box, the printed report, the settings and the data file
        QTest::newRow("trailing zeros") << "." << "0.0100" << "0.0100";
        QTest::newRow("whole") << "." << "1.000000" << "1.000000";
        // The box takes seven decimals: 0.123456789 becomes 0.1234568, rounded up at the eighth
        // digit.
        QTest::newRow("beyond the decimals") << "." << "0.123456789" << "0.1234568";
        QTest::newRow("exponent") << "." << "5e-2" << "5e-2";
        QTest::newRow("comma workstation") << "," << "0,100" << "0,100";
        QTest::newRow("comma workstation, exponent") << "," << "1,5E-2" << "1,5E-2";
        QTest::newRow("comma workstation, beyond the decimals") << "," << "0,123456789" << "0,1234568";
    }
    void shuntFactorAsTyped()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        const QLocale locale;
        // The default locale belongs to the whole process and setUpCal does not reset it. The
        // guard restores it even when a failed comparison returns early, so later rows do not
        // inherit the German one.
        const auto restore = qScopeGuard([locale] {
            QLocale::setDefault(locale);
            gDecimalChar = '.';
        });
        if (decimal == ",")
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Qt goes by the default locale and the application's own formatting by gDecimalChar, so
        // the two must name the same separator before the window opens.
        gDecimalChar = decimal.at(0);
        // The row name becomes the file name, with hyphens for blanks and no commas, so that each
        // row writes its own file. It contains no dot, so .cal is appended on saving.
        const QString name = "shunt-" + QString(QTest::currentDataTag()).replace(' ', '-').remove(',');
        {
            const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
            QVERIFY2(win, "the calibration data window opens through its menu's opener");
            frmRJrs& w = *win;
            w.txtShuntFactor->setText(typed);
            dlg->files = {files.filePath(name)};
            w.cmdSaveCalData_Click();
            QVERIFY(w.dataSaved());
            // The box is read after the save, when an entry with too many decimals has already
            // been rounded.
            QCOMPARE(w.txtShuntFactor->text(), shown);
            QCOMPARE(w.equipment().ShuntFactor, shown);
            QFile f(files.filePath(name + ".cal"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray file = f.readAll();
            // The line ends on both sides make this match the whole line; a factor with additional
            // digits would not pass.
            QVERIFY2(file.contains("\r\nShunt Factor: = " + shown.toLatin1() + "\r\n"), file.constData());
            CalReportContext ctx;
            ctx.equipment = w.equipment();
            // The report is built from the window's own values, and filtering leaves the one line
            // of interest. It is trimmed below because the printed form may be padded.
            const QStringList printed = CalReportLines(w.coefficients(), ctx).filter("Shunt Factor: = ");
            QCOMPARE(printed.size(), 1);
            QCOMPARE(printed.first().trimmed(), "Shunt Factor: = " + shown);
            dlg->answers = {false};
            // Closing through reject is what puts the equipment into the settings, so the stored
            // value is checked after it.
            w.reject();
        }
        QCOMPARE(store->values.value("Torvimo/Calibration Equipment/Shunt Factor"), shown);
        // A new window has to take the factor from the settings and show it in the same form,
        // without normalising it.
        const QPointer<frmRJrs> againWin = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(againWin, "the calibration data window opens through its menu's opener");
        frmRJrs& again = *againWin;
        QCOMPARE(again.txtShuntFactor->text(), shown);
        dlg->answers = {false};
        again.reject();
    }

    // A coefficient or temperature the source did not give is shown, saved
    // and printed empty ("not read" for the temperature), on every phase;
    // the file it is saved in loads back as it was shown, and a write of
    // it refuses the empty coefficient before anything is sent.
    void readingThatDidNotComeStaysEmpty_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("output coefficient") << "cal:volt:hran?";
        QTest::newRow("voltage coefficient") << "cal:meas:volt?";
        QTest::newRow("current coefficient") << "cal:meas:curr?";
        QTest::newRow("phase offset") << "cal:phase?";
        QTest::newRow("single-phase coefficient") << "cal:meas:curr:sph?";
        QTest::newRow("controller temperature") << "syst:temp?";
    }
    void readingThatDidNotComeStaysEmpty()
    {
        QFETCH(QString, query);
        // The window reads the source while it opens, so the empty reply has to be in place before
        // that.
        src->overrideReply(query, QByteArray(), true);
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        // Each comparison works both ways: a label must be empty when its query got no reply and
        // filled when another query is the silent one.
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(w.lblOutCoef[p]->text().isEmpty(), query == "cal:volt:hran?");
            QCOMPARE(w.lblMeasCoef[p]->text().isEmpty(), query == "cal:meas:volt?");
            QCOMPARE(w.lblMeasCoef[p + 3]->text().isEmpty(), query == "cal:meas:curr?");
            QCOMPARE(w.lblPhaseCal[p]->text().isEmpty(), query == "cal:phase?");
        }
        QCOMPARE(w.lblMeasCurrSPhase->text().isEmpty(), query == "cal:meas:curr:sph?");
        QCOMPARE(w.lblTambientC->text(), query == "syst:temp?" ? QString("not read") : QString::fromUtf8("31.5 °C"));
        QVERIFY(dlg->messages().isEmpty());
        // One missing reply must be taken neither for a lost link nor for a reason to show a
        // message.
        QVERIFY(!LinkIsDown());
        screenshot(&w, "frmRJrs-" + QString(QTest::currentDataTag()).replace(' ', '-'));

        const QString name = QString(QTest::currentDataTag()).replace(' ', '-');
        dlg->files = {files.filePath(name)};
        w.cmdSaveCalData_Click();
        QVERIFY(w.dataSaved());
        QFile f(files.filePath(name + ".cal"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (query == "syst:temp?")
            QVERIFY(bytes.contains("Tctrlr = not read\r\n"));
        // The current lines also end in "Full Scale:" but have values in this row, so the count of
        // 3 comes from the output coefficients, one per phase.
        if (query == "cal:volt:hran?")
            QCOMPARE(bytes.count("Full Scale:\t\r\n"), 3);  // no 0 made from no answer
        if (query == "cal:phase?")
            QVERIFY(bytes.contains("Phase Angle Calibrations:\tA = \t\tB = \t\tC = \t\r\n"));

        // Read back as saved; writing it refuses the empty coefficient.
        const CalCoefficients shown = w.coefficients();
        // Other values are put into the window first, so that the comparison after loading proves
        // that the file replaced them, the empty ones included.
        w.setCoefficients(sample());
        src->clearLog();
        // The load takes three entries from the script: the password, the file, and a Yes to
        // writing the coefficients into the source.
        dlg->inputs = {QString("brimfoe_zest")};
        dlg->files = {files.filePath(name + ".cal")};
        dlg->answers = {true};
        w.cmdLoadCalData_Click();
        QCOMPARE(w.coefficients().out, shown.out);
        QCOMPARE(w.coefficients().meas, shown.meas);
        QCOMPARE(w.coefficients().measSPhase, shown.measSPhase);
        QCOMPARE(w.coefficients().phase, shown.phase);
        // The temperature is no coefficient, so in this row the set is complete and the write goes
        // through to the store.
        if (query == "syst:temp?") {
            QCOMPARE(src->state().cal.saves, 1);
        } else {
            // An empty coefficient is found before the first command, so the log stays empty; the
            // first of the two messages names it.
            QCOMPARE(src->log(), QStringList());
            QCOMPARE(dlg->messages().size(), 2);
            QVERIFY2(dlg->messages().first().endsWith(" is empty: the source did not give it. Nothing was written."),
                     qPrintable(dlg->messages().first()));
            QCOMPARE(src->state().cal.saves, 0);
        }
        dlg->answers = {false};
    }

    // A single-phase source reads phase A only; its file still holds three
    // phase blocks (B and C empty) and loads back into the window.
    void singlePhaseFileLoadsBack()
    {
        // The application and the emulator are switched to single-phase together, since each keeps
        // its own setting.
        gThreePhase = PhaseMode::Single;
        src->setThreePhase(false);
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        QCOMPARE(w.lblOutCoef[0]->text(), QString("2600"));
        QVERIFY(w.lblOutCoef[1]->text().isEmpty());
        dlg->files = {files.filePath("single")};
        w.cmdSaveCalData_Click();
        const CalCoefficients shown = w.coefficients();
        // Fills phases B and C as well, so the load has to empty them again to match what was
        // shown.
        w.setCoefficients(sample());
        dlg->inputs = {QString("brimfoe_zest")};
        dlg->files = {files.filePath("single.cal")};
        // Declines the write into the source. The loaded coefficients still stay in the window,
        // and a declined write shows no message.
        dlg->answers = {false};
        w.cmdLoadCalData_Click();
        QCOMPARE(w.coefficients().out, shown.out);
        QCOMPARE(w.coefficients().phase, shown.phase);
        QCOMPARE(dlg->messages(), QStringList());
        dlg->answers = {false};
    }

    void loadPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The comparison ignores case, both for the default password and, two rows down, for one
        // from the settings.
        QTest::newRow("default in capitals") << "" << "BRIMFOE_ZEST" << true;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("own setting") << "Sesame" << "sesame" << true;
        // A password from the settings replaces the default rather than adding a second one.
        QTest::newRow("old default after change") << "Sesame" << "brimfoe_zest" << false;
    }
    void loadPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // An empty column leaves the setting absent, so the default applies.
        if (!stored.isEmpty())
            store->set("CalibrationAccess", "File Password", stored);
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        dlg->inputs = {typed};
        w.cmdLoadCalData_Click();
        // The first dialog is the password prompt. The second is the file dialog after a correct
        // password and the refusal otherwise; value(1) gives an empty entry if there was none.
        QCOMPARE(dlg->shown.value(1).kind == "open", accepted);
        if (!accepted)
            QCOMPARE(dlg->messages(), QStringList{"Calibration password entered was invalid.\r\n"
                                                  "Access to Calibration adjustments denied."});
        // The load button must be usable again on both paths, so the operator can make another
        // attempt.
        QVERIFY(w.cmdLoadCalData->isEnabled());
    }

    void loadAndWrite()
    {
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        src->clearLog();
        dlg->inputs = {QString("brimfoe_zest")};
        dlg->files = {fixture("comma-locale.cal")};
        dlg->answers = {true};
        w.cmdLoadCalData_Click();
        // Loading counts as saved, because the coefficients shown are those of an existing file.
        QVERIFY(w.dataSaved());
        QCOMPARE(w.lblMeasCoef[0]->text(), QString("1024.5"));
        QCOMPARE(dlg->messages(),
                 QStringList{"Calibration Data written to AC Source.\r\nPlease recycle power on source to reboot."});
        QCOMPARE(src->state().cal.saves, 1);
        QVERIFY(w.cmdLoadCalData->isEnabled());
        // Closing right after loading offers no save.
        dlg->shown.clear();
        w.reject();
        QVERIFY(dlg->shown.isEmpty());
    }

    // Every way out of the window after a write into the source locks again
    // what the write opened: the calibration, then the limit protection, as
    // the source had them before. A write that stopped after the source
    // took coefficients also asks for the power cycle that brings back the
    // stored ones; one that stopped before has nothing to undo.
    void everyWayOutLocksAgain_data()
    {
        // Three outcomes of the write are combined with two ways of closing, which gives six rows.
        // The rows for one outcome differ in the way out alone and expect the same commands and
        // the same message.
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QStringList>("closing");
        QTest::addColumn<QString>("told");
        const QString written = "Calibration Data written to AC Source.\r\nPlease recycle power on source to reboot.";
        const QString failed = "Error occured during Cal Write operation.";
        const QString failedCycle = failed + "\r\nPlease recycle power on source to reboot.";
        const QStringList relock{"cal:pass 0", "lim:pass LP3"};
        for (const bool escape : {true, false}) {
            const char* way = escape ? "Escape" : "close box";
            QTest::addRow("%s, written", way) << escape << "written" << relock << written;
            QTest::addRow("%s, phase B refused", way) << escape << "phase B refused" << relock << failedCycle;
            // Without a limit code the write stops before cal:pass, so there is no calibration to
            // lock again and no power cycle to ask for; the limit protection is still relocked.
            QTest::addRow("%s, no limit unlock code", way)
                << escape << "no limit unlock code" << QStringList{"lim:pass LP3"} << failed;
        }
    }
    void everyWayOutLocksAgain()
    {
        QFETCH(bool, escape);
        QFETCH(QString, write);
        QString file = fixture("comma-locale.cal");
        if (write == "phase B refused") {
            // Phase B's output coefficient beyond what the source takes.
            QFile in(file);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray text = in.readAll();
            // Should the fixture change, the test stops here; otherwise the replacement would
            // silently match nothing and the row would write valid data.
            QVERIFY(text.contains("Full Scale:\t2610"));
            text.replace("Full Scale:\t2610", "Full Scale:\t5000");
            file = files.filePath("phase-b.cal");
            // The file object ends with this block, which closes the file and flushes it before
            // the window loads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text);
        } else if (write == "no limit unlock code") {
            src->withState([](EmulatedSource::State& s) { s.cal.elapsed = "garbled"; });
        }
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        // The window has to be really on screen: the key press goes to it, and the check that it
        // is no longer visible means something only if it was visible before.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        dlg->inputs = {QString("brimfoe_zest")};
        dlg->files = {file};
        dlg->answers = {true};
        w.cmdLoadCalData_Click();
        QFETCH(QString, told);
        // A failed write can show a more detailed message first, so the last one is compared.
        QCOMPARE(dlg->messages().last(), told);
        // Removes the traces of opening and writing, so that log and dialogs below belong to the
        // closing alone.
        src->clearLog();
        dlg->shown.clear();
        if (escape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.close();
        QVERIFY(!w.isVisible());
        QFETCH(QStringList, closing);
        QCOMPARE(src->log(), closing);
        QVERIFY(!src->state().cal.unlocked);
        QVERIFY(!src->state().cal.limitsOpen);
        QVERIFY(dlg->shown.isEmpty());  // the file was loaded: no question to save it
    }

    // The saved flag follows a file actually written.
    void savedOnlyAfterAWrite()
    {
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        // The folder does not exist, so the file cannot be created. The failure must give one
        // message, leave the data unsaved and not be remembered as the save folder.
        dlg->files = {files.filePath("no-such-folder/unit")};
        w.cmdSaveCalData_Click();
        QVERIFY(!w.dataSaved());
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(gCalSaveDir.isEmpty());
        dlg->files = {files.filePath("unit")};
        w.cmdSaveCalData_Click();
        QVERIFY(w.dataSaved());
        QVERIFY(QFile::exists(files.filePath("unit.cal")));
        // The folder is remembered once a file has been written there.
        QCOMPARE(gCalSaveDir, files.path());
        // An existing file is kept unless the operator agrees.
        const QDateTime before = QFileInfo(files.filePath("unit.cal")).lastModified();
        dlg->files = {files.filePath("unit.cal")};
        // A No to overwriting; the unchanged modification time shows that the old file was left
        // alone.
        dlg->answers = {false};
        w.cmdSaveCalData_Click();
        QCOMPARE(QFileInfo(files.filePath("unit.cal")).lastModified(), before);
        // A dot in a folder keeps the name as chosen: that file is written.
        QVERIFY(QDir(files.path()).mkpath("v1.2"));
        // The dot in v1.2 counts as an extension, so the file is written without .cal, as
        // calExtension expects.
        dlg->files = {files.filePath("v1.2/unit7")};
        w.cmdSaveCalData_Click();
        QVERIFY(QFileInfo(files.filePath("v1.2/unit7")).isFile());
        QVERIFY(!QFile::exists(files.filePath("v1.2/unit7.cal")));
    }

    void withoutLink()
    {
        // setUpCal has set up a GPIB link; it is taken away before the window opens, so that the
        // window shows its built-in values.
        gInterfaceType = LinkKind::None;
        const QPointer<frmRJrs> win = OpenFreshAsTheMenuDoes<frmRJrs>("frmRJrs");
        QVERIFY2(win, "the calibration data window opens through its menu's opener");
        frmRJrs& w = *win;
        // The emulator's coefficient would be 2600, so 450 shows that the source was not asked.
        QCOMPARE(w.lblOutCoef[0]->text(), QString("450"));
        QCOMPARE(w.lblTambientC->text(), QString::fromUtf8("23.0 °C"));
        QCOMPARE(w.lblCalDate->text(), QString("01-05-2026"));
        dlg->files = {fixture("comma-locale.cal")};
        // The question about writing is still asked without a link, and Yes leads to the same
        // final message, while the log below shows that no command went out.
        dlg->answers = {true};
        w.cmdLoadCalData_Click();
        QCOMPARE(dlg->shown.first().kind, QString("open"));  // no password without a link
        QCOMPARE(dlg->messages(),
                 QStringList{"Calibration Data written to AC Source.\r\nPlease recycle power on source to reboot."});
        QVERIFY(src->log().isEmpty());
    }
};

// The test class is declared in this .cpp, so its generated meta-object code has to be included
// after it; without that the slots could not be found and run.
QTEST_MAIN(TestCalData)
#include "tst_caldata.moc"

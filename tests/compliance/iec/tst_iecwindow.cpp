#include "IecWindowFixture.h"

// The EN 61000-4-11 window as the operator uses it: grid, nominal entries,
// a run, closing, against the emulated source in test time (its files and
// reports: tst_iecwindowfiles).
class TestIecWindow : public QObject, IecWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void cleanup() { tearDownRow(); }

    void registeredWithTheMainWindow()
    {
        RegisterReportsWindows();
        RegisterIecWindows();
        QVERIFY(HasWindowOpener("frmIEC411Test"));
        QVERIFY(HasWindowOpener("frmIEC_Report_setup"));
        for (const QString& p : PendingWindows())
            QVERIFY2(!p.contains("frmIEC411Test") && !p.contains("frmIEC_Report_setup"), qPrintable(p));
    }

    void loads()
    {
        open(false);
        QCOMPARE(w->txtParm[0]->text(), QString("231"));  // whole volts, rounded
        QCOMPARE(w->run().nominal[0], 230.5f);            // the value keeps the fraction
        QCOMPARE(w->txtParm[1]->text(), QString("50"));
        // The date panel's tip reads "System Time", the time panel's "System Date".
        QCOMPARE(w->panels[1]->toolTip(), QString("System Time"));
        QCOMPARE(w->panels[2]->toolTip(), QString("System Date"));
        QCOMPARE(w->lblPhaseMode->text(), QString("Single"));
        QCOMPARE(w->grdSequence->rowCount(), 100);
        QCOMPARE(w->grdSequence->horizontalHeaderItem(0)->text(), QString("Dip to % Unom"));
        QCOMPARE(w->lblOutput->text(), QString("Output OFF"));
        QCOMPARE(status(), QString("Ready..."));
        QCOMPARE(w->lblMData[0]->text(), QString("230.50 "));
        QCOMPARE(w->lblTestTime->text(), QString("Test time = 0:00"));
        QVERIFY(w->isSaved());
        QVERIFY(!w->cmdAbort->isEnabled());
        w->optLevel[1]->click();
        QCOMPARE(w->grdSequence->rowCount(), 2);
        QCOMPARE(w->grdSequence->horizontalHeaderItem(2)->text(), QString("Ts (cycles)"));
        QCOMPARE(w->lblTestTime->text(), QString("Test time = 00:30"));  // three empty delays of 10 s
    }

    // Beside another window's run the readings' tick stands aside: nothing
    // goes out, and the readings and the status stay as they were (a tick
    // that reached the link showed empty readings and "Not sent" there);
    // once that run has ended the tick reads again.
    void measurementTickStandsAsideBesideAnotherRun()
    {
        open();
        QTimer* tick = w->measTimer();
        tick->setInterval(1);
        const QString reading = w->lblMData[0]->text();
        const QString shown = status();
        {
            const RunScope other;
            tick->start();
            QTest::qWait(50);
            tick->stop();
            QCOMPARE(src->log(), QStringList{});
            QCOMPARE(w->lblMData[0]->text(), reading);
            QCOMPARE(status(), shown);
        }
        tick->start();
        QTRY_VERIFY(src->log().contains("meas:volt:ac? "));
        tick->stop();
        closeWindow();
    }

    // While another exchange waits for the source (another window's read-back,
    // the watt-hour meter's tick) the readings' tick sends nothing and the
    // readings and the status stay; it is taken once that exchange has
    // ended, not a period later: two windows that read every second take
    // turns instead of one's tick falling inside the other's reading.
    void measurementTickHeldWhileAnotherExchangeWaits()
    {
        open();
        QTimer* tick = w->measTimer();
        const QString reading = w->lblMData[0]->text();
        const QString shown = status();
        src->clearLog();
        gReadStateBusy = true;
        int ticks = 0;
        const QMetaObject::Connection counting = connect(tick, &QTimer::timeout, this, [&] { ++ticks; });
        tick->setInterval(1);
        tick->start();
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 2; }, 10000));
        disconnect(counting);
        // A period no test outlasts: what reads from now on is the held tick.
        tick->setInterval(600000);
        tick->start();
        QTest::qWait(100);
        const QStringList whileWaiting = src->log();
        gReadStateBusy = false;
        QCOMPARE(whileWaiting, QStringList{});
        QCOMPARE(w->lblMData[0]->text(), reading);
        QCOMPARE(status(), shown);
        QTRY_VERIFY_WITH_TIMEOUT(src->log().contains("meas:volt:ac? "), 5000);
        tick->stop();
        closeWindow();
    }

    void gridAndNominalEntries()
    {
        open(false);
        setCell(1, 1, "40");
        QVERIFY(!w->isSaved());
        // Shared columns go to the rows in use only (none copied yet: none).
        setCell(1, 4, "3");
        QCOMPARE(w->grdSequence->item(1, 3)->text(), QString());
        w->txtParm[0]->setText("250.5");
        gVoltRange = VoltRange::Low;  // low range: 150 V at most
        w->txtParm_Validate(0);
        QCOMPARE(dlg->messages().last(), QString("WARNING: User Limit violation data entry.\r\nValue reset to maximum user limit setting."));
        QCOMPARE(w->txtParm[0]->text(), QString("150"));
        QCOMPARE(w->run().nominal[0], 150.0f);
        w->txtParm[1]->setText("45.7");
        w->txtParm_Validate(1);
        QCOMPARE(w->txtParm[1]->text(), QString("45"));  // whole hertz: the run takes the box
        QCOMPARE(w->run().nominal[1], 45.7f);            // the estimate keeps the fraction
        w->txtObservation->setPlainText("something");
        w->txtObservation_DblClick();
        QCOMPARE(w->txtObservation->toPlainText(), QString("Observations:\n"));
    }

    // A nominal with a fraction is shown in whole volts and hertz, and what
    // the box shows is what the run sends, Save writes and a reopened file
    // runs again: typed (the fraction cut off; a value beyond the user limit
    // is corrected with the warning and Start goes on with it), the source's
    // setting at the window's load (rounded), a test file's values and its
    // companion's (shown as the file holds them; the Fnom held for the
    // estimates stays the one held before the file was read).
    void nominalRunsAsShown_data()
    {
        QTest::addColumn<QString>("way");   // "typed", "load", "file" or "companion"
        QTest::addColumn<QString>("unom");  // typed, the source's setting, or as the file holds it
        QTest::addColumn<QString>("fnom");
        QTest::addColumn<QString>("shownUnom");
        QTest::addColumn<QString>("shownFnom");
        QTest::addColumn<bool>("warned");
        QTest::newRow("typed fractions") << "typed" << "230.55" << "45.7" << "230" << "45" << false;
        QTest::newRow("typed above the limit") << "typed" << "250.5" << "50" << "240" << "50" << true;
        QTest::newRow("typed, fraction near the next") << "typed" << "229.999" << "50.96" << "229" << "50" << false;
        QTest::newRow("load, halves") << "load" << "230.5" << "49.5" << "231" << "50" << false;
        QTest::newRow("load, below a half") << "load" << "229.4" << "60.4" << "229" << "60" << false;
        QTest::newRow("file fractions") << "file" << "230.55" << "45.7" << "230.55" << "45.7" << false;
        QTest::newRow("file, fraction near the next") << "file" << "119.999" << "59.96" << "119.999" << "59.96" << false;
        QTest::newRow("companion fractions") << "companion" << "229.9" << "50.96" << "229.9" << "50.96" << false;
    }
    void nominalRunsAsShown()
    {
        QFETCH(QString, way);
        QFETCH(QString, unom);
        QFETCH(QString, fnom);
        QFETCH(QString, shownUnom);
        QFETCH(QString, shownFnom);
        QFETCH(bool, warned);
        // Sent as the source takes them: volts to two decimals, hertz to one.
        const float unomRun = shownUnom.toFloat();
        const QString v = QString::number(unomRun, 'f', 2), half = QString::number(unomRun * 50.0f / 100.0f, 'f', 2);
        const QStringList expected{"abort;:inst:coup none;:volt " + v + ";",
                                   "freq " + QString::number(shownFnom.toFloat(), 'f', 1),
                                   ":trig:tran:source imm;:list:step auto;:list:coun 1;:freq:mode fix;:freq:slew:mode fix;"
                                   ":func:mode fix;:volt:mode list;:volt:slew:mode list",
                                   "outp 1", "syst:err? ", "inst:nsel 1", "meas:volt:ac? ", ":volt " + v,
                                   ":list:dwell 0.000,2.000;:list:volt " + half + "," + v + ";:list:volt:slew max;:list:rep 0",
                                   ":trig:sync:phas 0.0;:trig:sync:sour phas", ":init:cont:name tran,0;:init:name tran",
                                   "syst:err? "};
        auto startLog = [this] {
            src->clearLog();
            w->cmdStart->click();
            if (!fire())
                return QStringList{"not started"};
            const QStringList log = src->log();
            w->cmdAbort->click();
            return log;
        };
        // One dip row to 50 % for 0 cycles, then 2 s at Unom.
        const QString dipRow = "[IEC-1000-4-11]\r\nSeqRepeat=1\r\nSeqDuration=2\r\nSeqNumberDips=1\r\n"
                               "TestLevel0=50\r\nCycleTime0=0\r\nStartPhase0=0\r\nGapDelay0=0\r\n";
        auto write = [this](const QString& name, const QString& text) {
            QFile f(tmp.filePath(name));
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(text.toLatin1());
            return f.fileName();
        };
        if (way == "load")
            open(true, unom.toFloat(), fnom.toFloat());
        else
            open(true);
        gUserLimits[2] = gUserLimits[3] = 240.9f;
        if (way == "typed") {
            setCell(1, 1, "50");
            setCell(1, 4, "1");
            setCell(1, 5, "2");
            w->txtParm[1]->setText(fnom);
            w->txtParm_Validate(1);
            // Typed and not yet left: Start takes the box as it stands.
            w->txtParm[0]->setText(unom);
            w->txtParm[0]->setModified(true);
        } else if (way == "load") {
            setCell(1, 1, "50");
            setCell(1, 4, "1");
            setCell(1, 5, "2");
        } else {
            // A file written by hand or by another program; a companion's
            // values come after the test file's.
            const QString path = way == "file" ? write("fractions.411", dipRow + "[Nominal]\r\nVolt_RMS=" + unom +
                                                                            "\r\nFrequency=" + fnom + "\r\n")
                                               : write("companion.411", dipRow + "[Nominal]\r\nVolt_RMS=120\r\nFrequency=60\r\n");
            QFile::remove(path + "_User");
            if (way == "companion")
                write("companion.411_User", "[Nominal]\r\nVoltage=" + unom + "\r\nfrequency=" + fnom + "\r\n");
            const std::array<float, 2> held = w->run().nominal;
            dlg->files.push_back(path);
            w->mnuFOpen_Click();
            QCOMPARE(w->testFilePath(), path);
            QCOMPARE(w->run().nominal, held);
        }
        QCOMPARE(startLog(), expected);
        QCOMPARE(w->txtParm[0]->text(), shownUnom);
        QCOMPARE(w->txtParm[1]->text(), shownFnom);
        QCOMPARE(dlg->messages().contains(
                     "WARNING: User Limit violation data entry.\r\nValue reset to maximum user limit setting."),
                 warned);

        // Saved: the test file and its companion hold what the boxes show.
        const QString saved = tmp.filePath("saved.411");
        QFile::remove(saved);
        QFile::remove(saved + "_User");
        dlg->files.push_back(saved);
        w->mnuFSAs_Click();
        QVERIFY(w->isSaved());
        QCOMPARE(GetPrivateProfileString("Nominal", "Volt_RMS", "", saved), shownUnom);
        QCOMPARE(GetPrivateProfileString("Nominal", "Frequency", "", saved), shownFnom);
        QCOMPARE(GetPrivateProfileString("Nominal", "Voltage", "", saved + "_User"), shownUnom);
        QCOMPARE(GetPrivateProfileString("Nominal", "Frequency", "", saved + "_User"), shownFnom);

        // Reopened in a new window on a source set otherwise: the same run.
        cleanup();
        open(true, 115, 60);
        gUserLimits[2] = gUserLimits[3] = 240.9f;
        dlg->files.push_back(saved);
        w->mnuFOpen_Click();
        QCOMPARE(w->txtParm[0]->text(), shownUnom);
        QCOMPARE(w->txtParm[1]->text(), shownFnom);
        QCOMPARE(startLog(), expected);
    }

    // The run switches the read-back timer off for good; the date and time
    // panels go on showing the system's time after it.
    void clockGoesOnAfterARun()
    {
        open(true);
        setCell(1, 1, "50");
        setCell(1, 4, "1");
        setCell(1, 5, "2");
        w->cmdStart->click();
        QVERIFY(fire());  // the first sequence starts
        w->cmdAbort->click();
        QVERIFY(!w->run().active());
        QVERIFY(!w->measTimer()->isActive());
        clock->advance(2 * 3600 * 1000);
        const QDateTime now = programClock().now();
        QTRY_COMPARE_WITH_TIMEOUT(w->panels[2]->text(), QLocale().toString(now.time(), QLocale::ShortFormat), 5000);
        QCOMPARE(w->panels[1]->text(), QLocale().toString(now.date(), QLocale::ShortFormat));
    }

    // Save As under a name of another extension: the companion user-data
    // file takes the name with its last four characters replaced.
    void companionOfAnotherExtension()
    {
        open(false);
        w->txtTestedBy->setText("Jane");
        dlg->files.push_back(tmp.filePath("mytest.txt"));
        w->mnuFSAs_Click();
        QVERIFY(QFile::exists(tmp.filePath("mytest.txt")));
        QCOMPARE(GetPrivateProfileString("UserData", "TestedBy", "", tmp.filePath("mytest.411_User")), QString("Jane"));
        QVERIFY(!QFile::exists(tmp.filePath("mytest.txt.411_User")));
    }

    // A sequence cell takes what was typed, brought to its column's
    // decimals, or refuses it with a word naming the row and the column.
    void typedSequenceCells_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");  // empty: refused
        QTest::newRow("level") << "en_US" << 1 << "40" << "40";
        QTest::newRow("level above 100") << "en_US" << 1 << "150" << "";
        QTest::newRow("level with decimals") << "en_US" << 1 << "40.5" << "";
        QTest::newRow("cycles, one decimal") << "en_US" << 2 << "12.5" << "12.5";
        QTest::newRow("cycles, two decimals") << "en_US" << 2 << "12.55" << "12.6";  // to the column's one
        QTest::newRow("cycles, comma workstation") << "de_DE" << 2 << "12,5" << "12,5";
        QTest::newRow("start phase below -360") << "en_US" << 3 << "-400" << "";
        QTest::newRow("delay -1") << "en_US" << 6 << "-1" << "-1";
        QTest::newRow("no number") << "en_US" << 6 << "abc" << "";
    }
    void typedSequenceCells()
    {
        QFETCH(QString, language);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QLocale::setDefault(QLocale(language));
        open(false);
        setCell(1, col, "7");
        w->show();
        w->TabStrip1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableWidget* g = w->grdSequence;
        g->setCurrentCell(0, col - 1);
        g->editItem(g->item(0, col - 1));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), typed);  // every keystroke reaches the box
        QTest::keyClick(editor, Qt::Key_Tab);
        const QString cell = g->item(0, col - 1)->text();
        const QStringList messages = dlg->messages();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        if (kept.isEmpty()) {
            QCOMPARE(cell, QString("7"));
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].startsWith("Row 1, column " + w->grdSequence->horizontalHeaderItem(col - 1)->text() +
                                            ": \"" + typed + "\""),
                     qPrintable(messages[0]));
        } else {
            QCOMPARE(cell, kept);
            QVERIFY(messages.isEmpty());
        }
    }

    // Ts typed as "0.0" shows 0 in both variation rows, and the copy at
    // Start or Save sets it back to 0.5 cycles with the warning; typed as
    // "0" it shows 1.
    void zeroTsReachesTheReset_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("reset");
        QTest::newRow("0.0") << "0.0" << "0" << true;
        QTest::newRow("0") << "0" << "1" << false;
    }
    void zeroTsReachesTheReset()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, reset);
        open(false);
        w->optLevel[1]->click();
        w->show();
        w->TabStrip1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTableWidget* g = w->grdSequence;
        setCell(1, 3, "7");
        setCell(1, 4, "5");  // Ti set: only Ts can bring the warning
        g->setCurrentCell(0, 2);
        g->editItem(g->item(0, 2));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(g->item(0, 2)->text(), shown);
        QCOMPARE(g->item(1, 2)->text(), shown);
        QVERIFY(dlg->messages().isEmpty());
        w->ReadSequenceGrid(IecMode::Variations);
        QCOMPARE(dlg->messages().size(), reset ? 1 : 0);
        if (reset) {
            QVERIFY(dlg->messages().first().startsWith("WARNING: One or more Ts or Ti values entered"));
            QCOMPARE(g->item(0, 2)->text(), QString("0.5"));
            QCOMPARE(g->item(1, 2)->text(), QString("0.5"));
        }
    }

    // A nominal typed beyond the user limit and entered with Enter, then
    // left: one warning, as the operator sees it with real message boxes.
    void nominalBeyondTheLimitWarnsOnce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Unom above the limit") << 0 << "500" << "300";
        QTest::newRow("Fnom below the limit") << 1 << "20" << "45";
    }
    void nominalBeyondTheLimitWarnsOnce()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        open(false);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        RealMessageBoxes boxes(dlg.get());
        QLineEdit* box = w->txtParm[size_t(index)];
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QTest::qWait(50);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(box, Qt::Key_Tab);  // leaving the box
        QTest::qWait(50);
        QCOMPARE(boxes.texts, QStringList{"WARNING: User Limit violation data entry.\r\n"
                                          "Value reset to maximum user limit setting."});
        QCOMPARE(box->text(), shown);
        QCOMPARE(w->run().nominal[size_t(index)], shown.toFloat());
    }

    // A run from the window: controls, observations, verdict.
    void runFromTheWindow()
    {
        open(true);
        setCell(1, 1, "50");
        setCell(1, 2, "1");
        setCell(1, 3, "0");
        setCell(1, 4, "1");
        setCell(1, 5, "2");
        setCell(1, 6, "-1");
        w->txtParm[0]->setText("230");
        w->run().tables.UserPrompt = "Check the lamp";
        dlg->inputs.push_back(QString("lamp went dark"));
        dlg->answers.push_back(true);
        w->cmdStart->click();
        QVERIFY(!w->cmdStart->isEnabled());
        QVERIFY(w->cmdAbort->isEnabled());
        QVERIFY(!w->fraIEC411[0]->isEnabled());
        QVERIFY(w->fraIEC411[2]->isEnabled());
        QCOMPARE(w->lblResult->text(), QString("BUSY"));
        QCOMPARE(w->lblOutput->text(), QString("Output ON"));
        QVERIFY(fire());
        QCOMPARE(status(), QString("Executing sequence 1 of 1"));
        QCOMPARE(timer->ms, 3000);  // (0.02 + 2) x 1 + 0.5 = 2.52
        QVERIFY(fire());  // the pause
        QVERIFY(w->txtObservation->toPlainText().startsWith("Observations:\n\n"));
        QVERIFY(w->txtObservation->toPlainText().endsWith(" step 1: lamp went dark"));
        QVERIFY(fire());
        QCOMPARE(w->lblResult->text(), QString("PASS"));
        QVERIFY(w->cmdStart->isEnabled());
        QVERIFY(w->cmdPrint->isEnabled());
        QVERIFY(!w->cmdAbort->isEnabled());
        QCOMPARE(w->run().info.TestResult, QString("PASS"));
        QVERIFY(src->log().contains("abort;:volt:mode fix;:volt:slew:mode fix"));
    }

    // During its own run the window's tables are the run's: File > New,
    // Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser). The run sends, line for line, what the
    // same run sends with no file action, ends with the same record, and
    // the test files stay as they were.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        const QString other = tmp.filePath("other-dips.411");
        const QString fresh = tmp.filePath("fresh.411");
        using ownrun::bytes;
        const ownrun::FileActions actions{[this] { w->mnuFNew_Click(); }, [this] { w->mnuFOpen_Click(); },
                                          [this] { w->mnuFSave_Click(); }, [this] { w->mnuFSAs_Click(); }};
        QStringList aloneLog;
        QString aloneResult;
        QList<QStringList> aloneRows;
        for (bool act : {false, true}) {
            // A file of other dips (10 %), saved from the window. (Each
            // window on a fixture of its own: one dialog service at a time.)
            cleanup();
            open(false);
            setCell(1, 1, "10");
            setCell(1, 4, "1");
            setCell(1, 5, "2");
            QFile::remove(other);
            QFile::remove(fresh);
            dlg->files.push_back(other);
            w->mnuFSAs_Click();
            QCOMPARE(w->testFilePath(), other);
            const QByteArray otherBytes = bytes(other);
            // The test that runs: one 50 % dip, not saved.
            cleanup();
            openWithOneDip();
            dlg->answers = {true};  // the EUT still works
            src->clearLog();
            w->cmdStart->click();
            QVERIFY(w->run().active());
            if (act) {
                const qsizetype boxes = dlg->shown.size();
                dlg->files = {other, fresh};
                actions.press(action);
                QCOMPARE(w->StatusBar1->currentMessage(), ui::RunKeepsItsValuesText);
                QCOMPARE(dlg->shown.size(), boxes);
                QCOMPARE(w->grdSequence->item(0, 0)->text(), QString("50"));
                QCOMPARE(w->testFilePath(), QString());
            }
            while (fire()) {
            }
            QVERIFY(!w->run().active());
            const QStringList log = src->log();
            const QString result = w->run().info.TestResult;
            const QList<QStringList> rows = w->reportRecord().grid.rows;
            if (!act) {
                aloneLog = log;
                aloneResult = result;
                aloneRows = rows;
                QCOMPARE(result, QString("PASS"));
                continue;
            }
            QCOMPARE(log, aloneLog);
            QCOMPARE(result, aloneResult);
            QCOMPARE(rows, aloneRows);
            QCOMPARE(bytes(other), otherBytes);
            QVERIFY(!QFile::exists(fresh));
            QVERIFY(w->StatusBar1->currentMessage() != ui::RunKeepsItsValuesText);
        }
    }

    // A look at the other test type and back leaves the run's record: the
    // reports of the test that ran keep its PASS and end time. While the
    // other type is shown, it is that test the reports describe (no
    // result); a change to the test that ran drops the record.
    void recordOutlivesALookAtTheOtherMode()
    {
        openWithOneDip();
        dlg->answers.push_back(true);  // the EUT still works
        w->cmdStart->click();
        while (fire()) {
        }
        QCOMPARE(w->run().info.TestResult, QString("PASS"));
        int n = 0;
        auto report = [&] { return printedText(QString("mode-look-%1.txt").arg(++n)); };
        struct Step {
            const char* what;
            std::function<void()> act;
            QString type, result;
            bool completed;
        };
        const QList<Step> steps = {
            {"after the run", [] {}, "Voltage dips test", "PASS", true},
            {"variations shown", [&] { w->optLevel[1]->click(); }, "Voltage variations test", "", false},
            {"dips shown again", [&] { w->optLevel[0]->click(); }, "Voltage dips test", "PASS", true},
            {"to variations and back", [&] { w->optLevel[1]->click(); w->optLevel[0]->click(); },
             "Voltage dips test", "PASS", true},
            {"a cell of the dips changed", [&] { setCell(1, 1, "40"); }, "Voltage dips test", "", false},
        };
        for (const Step& step : steps) {
            step.act();
            const QStringList lines = report();
            QVERIFY2(lines.contains("Selected test type   = " + step.type), step.what);
            QVERIFY2(lines.contains("IEC TEST RESULT      = " + step.result), step.what);
            const bool completed = !lines.filter("Time test completed  = ").isEmpty() &&
                                   lines.filter("Time test completed  = ").first().size() > 23;
            QVERIFY2(completed == step.completed, step.what);
            // The printed report's header, from the same record.
            frmIEC411Test::ReportRecord record = w->reportRecord();
            const QString printed = IecPrintHeader(record.info, QDateTime::currentDateTime());
            QVERIFY2(printed.contains("/n IEC TEST RESULT        = " + step.result + "/n"), step.what);
        }
    }

    // A start that ends before its first sequence, through the window: the
    // verdict label and the report the window writes name a failed set-up;
    // only the Stop button makes a user abort.
    void startEndsInTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("endTime");
        QTest::newRow("source error at set-up") << "error" << "SET-UP FAILED"
                                                << "NONE, The source set-up failed: -222,\"Data out of range\""
                                                << "Time set-up failed   = ";
        QTest::newRow("voltage 2.5 V off")
            << "voltage" << "SET-UP FAILED"
            << "NONE, The source set-up failed: output voltage out of tolerance, expected 230.00 V, found 232.50 V"
            << "Time set-up failed   = ";
        QTest::newRow("Stop pressed") << "stop" << "ABORT" << "NONE, User abort" << "Time test aborted    = ";
    }
    void startEndsInTheWindow()
    {
        QFETCH(QString, how);
        QFETCH(QString, label);
        QFETCH(QString, result);
        QFETCH(QString, endTime);
        openWithOneDip();
        if (how == "error")
            src->pushError(-222, "Data out of range");
        if (how == "voltage")
            src->withState([](EmulatedSource::State& s) { s.meas.voltOffset[0] = 2.5; });
        w->cmdStart->click();
        if (how == "stop") {
            QVERIFY(w->cmdAbort->isEnabled());
            w->cmdAbort->click();
        }
        QVERIFY(!w->run().active());
        QVERIFY(w->cmdStart->isEnabled());
        QCOMPARE(w->lblResult->text(), label);
        const QStringList lines = printedText("start-end-" + how + ".txt");
        QVERIFY2(lines.contains("IEC TEST RESULT      = " + result), qPrintable(lines.join('\n')));
        QCOMPARE(lines.filter(QRegularExpression("^Time test (completed|aborted|refused)|^Time set-up failed")).size(), 1);
        QVERIFY2(!lines.filter(endTime).isEmpty(), qPrintable(lines.join('\n')));
    }

    // The cells of the rows a run takes, as Start finds them. A count or gap
    // left empty (or the 0 a fresh variations grid shows) refuses Start with
    // a word naming the row and the column: nothing reaches the source and
    // the record stays as it was. Filled, the test runs through.
    void rowCellsAtStart_data()
    {
        QTest::addColumn<bool>("variations");
        QTest::addColumn<QString>("row1");  // the cells typed, "|" between columns; empty cells left alone
        QTest::addColumn<QString>("row2");
        QTest::addColumn<QString>("refusal");  // empty: the test runs
        const QString empty = ": the cell is empty; the test takes 1 to 30 there.";
        QTest::newRow("level only") << false << "50|||||" << "" << "Row 1, column No. Dips" + empty;
        QTest::newRow("level and repeat") << false << "50|||3||" << "" << "Row 1, column Gap (s)" + empty;
        QTest::newRow("level and gap") << false << "50||||10|" << "" << "Row 1, column No. Dips" + empty;
        QTest::newRow("second row, level only") << false << "50|1|90|3|10|0" << "40|||||"
                                                << "Row 2, column No. Dips" + empty;
        QTest::newRow("variations, count never typed")
            << true << "70|||||" << "" << "Row 1, column No. Vars: \"0\" is outside 1 to 30.";
        QTest::newRow("all filled") << false << "50|1|90|3|10|0" << "" << "";
    }
    void rowCellsAtStart()
    {
        QFETCH(bool, variations);
        QFETCH(QString, row1);
        QFETCH(QString, row2);
        QFETCH(QString, refusal);
        open(true);
        gReportFormat = ReportFormat::TextFile;
        w->txtParm[0]->setText("230");
        if (variations)
            w->optLevel[1]->click();
        const QStringList rows{row1, row2};
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split('|');
            for (int c = 0; c < cells.size(); ++c)
                if (!cells[c].isEmpty())
                    setCell(r + 1, c + 1, cells[c]);
        }
        const SequenceGridText before = w->gridText().rows;
        src->clearLog();
        dlg->answers.push_back(true);  // the EUT still works
        w->cmdStart->click();
        if (!refusal.isEmpty()) {
            QCOMPARE(dlg->messages(), QStringList{refusal});
            QCOMPARE(src->log(), QStringList());
            QVERIFY(!w->run().active());
            QVERIFY(!timer->ticking());
            QVERIFY(w->cmdStart->isEnabled());
            QVERIFY(!w->cmdAbort->isEnabled());
            QCOMPARE(w->lblResult->text(), QString());
            QCOMPARE(w->lblOutput->text(), QString("Output OFF"));
            QCOMPARE(w->gridText().rows, before);
            QCOMPARE(w->run().info.TestResult, QString());
            QCOMPARE(w->run().info.TimeStarted, QString());
            const QStringList lines = printedText("refused-start.txt");
            QVERIFY2(lines.contains("IEC TEST RESULT      = "), qPrintable(lines.join('\n')));
            return;
        }
        while (fire()) {
        }
        const QStringList readBack{"meas:volt:ac? ", "fetc:curr:ac? ", "syst:err? ", "*CLS"};
        const QStringList expected =
                 QStringList({"abort;:inst:coup none;:volt 230.00;", "freq 50.0",
                              ":trig:tran:source imm;:list:step auto;:list:coun 3;:freq:mode fix;:freq:slew:mode fix;"
                              ":func:mode fix;:volt:mode list;:volt:slew:mode list",
                              "outp 1", "syst:err? ", "inst:nsel 1", "meas:volt:ac? ", ":volt 230.00",
                              ":list:dwell 0.020,10.000;:list:volt 115.00,230.00;:list:volt:slew max;:list:rep 0",
                              ":trig:sync:phas 90.0;:trig:sync:sour phas", ":init:cont:name tran,0;:init:name tran",
                              "syst:err? "}) +
                     readBack + QStringList{"abort;:volt:mode fix;:volt:slew:mode fix", "volt 230.00"} + readBack;
        QCOMPARE(src->log(), expected);
        QCOMPARE(dlg->messages(), QStringList());
        QCOMPARE(w->lblResult->text(), QString("PASS"));
        QCOMPARE(w->run().info.TestResult, QString("PASS"));
        QCOMPARE(w->run().info.TestType, QString("Voltage dips test"));
        QVERIFY(!w->run().info.TimeEnded.isEmpty());
        const QStringList lines = printedText("filled-start.txt");
        QVERIFY2(lines.contains("IEC TEST RESULT      = PASS"), qPrintable(lines.join('\n')));
    }

    // Every close stops the source in fixed mode at Unom and marks the
    // record aborted, also when no test ran; while another test runs on the
    // source nothing is sent.
    void closing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << "idle";
        QTest::newRow("running") << "running";
        QTest::newRow("idle, another test running") << "other";
    }
    void closing()
    {
        QFETCH(QString, state);
        open(true);
        if (state == "running") {
            setCell(1, 1, "50");
            setCell(1, 4, "1");
            setCell(1, 5, "2");
            w->txtParm[0]->setText("230");
            w->cmdStart->click();
            QVERIFY(fire());
        }
        src->clearLog();
        dlg->answers.push_back(false);  // do not save the changes
        std::optional<RunScope> other;
        if (state == "other")
            other.emplace();
        w->close();
        const QStringList log = src->log();
        QVERIFY(!timer->enabled());
        if (state == "other") {
            QCOMPARE(log, QStringList{});
            QVERIFY(dlg->shown.isEmpty());
            return;
        }
        // stop, fixed mode at Unom, the read-back of the readings
        const QString unom = state == "running" ? "volt 230.00" : "volt 230.50";
        QCOMPARE(log, (QStringList{"abort", "syst:err? ", "abort;:volt:mode fix;:volt:slew:mode fix", unom,
                                   "meas:volt:ac? ", "fetc:curr:ac? ", "syst:err? ", "*CLS"}));
        QCOMPARE(w->run().info.TestResult, QString("NONE, User abort"));
        QVERIFY(!w->cmdAbort->isEnabled());
        QVERIFY(w->cmdStart->isEnabled());
        if (state == "idle") {
            QVERIFY(dlg->shown.isEmpty());  // nothing changed, nothing asked
            return;
        }
        QCOMPARE(dlg->shown.last().text, QString("You made changes to the EN 61000-4-11 test parameters.\r\n"
                                                 "Would you like to save these changes?"));
    }

    // The window opened from the menu on a source one hop away, its test
    // changed: a close asked again while the first close's steps wait for
    // the source (as the answers of its question and chooser ask it) is
    // that same close. The steps go out once, the question is asked once,
    // and the window goes only after them.
    void closeAskedAgainWhileItsStepsWait()
    {
        LanFixture fx;
        QVERIFY(fx.tcp && fx.tcp->port() != 0);
        QVERIFY(fx.connect());
        gOptions[Option::Advanced] = true;
        gPhaseSettings[0].ACVolt = 230.5f;
        gPhaseSettings[0].CurrLimit = 5;
        gFrequency = 50;
        RegisterIecWindows();
        QVERIFY(OpenRegisteredWindow("frmIEC411Test"));
        QPointer<frmIEC411Test> win;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* iec = qobject_cast<frmIEC411Test*>(top); iec && iec->isVisible())
                win = iec;
        QVERIFY(win);
        QVERIFY2(OpenedByRegistry(win), "the window was not opened by the registry");
        win->measTimer()->stop();
        win->grdSequence->item(0, 0)->setText("50");  // a change: the close asks about it
        fx.src.setReplyDelay(150);
        int closesAsked = 0;
        fx.src.onLine("meas:volt:ac?", [&] {
            QMetaObject::invokeMethod(qApp, [&] {
                if (win) {
                    ++closesAsked;
                    win->close();
                }
            }, Qt::QueuedConnection);
        });
        fx.dlg.answers = {false};  // not saved: the close goes on
        fx.src.clearLog();
        win->close();
        QTRY_VERIFY_WITH_TIMEOUT(!win, 10000);
        QCOMPARE(closesAsked, 1);
        // The last step on its way to the source.
        QTRY_VERIFY_WITH_TIMEOUT(fx.src.log().endsWith("*CLS"), 5000);
        QTest::qWait(100);
        const QStringList log = fx.src.log();
        QCOMPARE(log.count("abort"), 1);
        QCOMPARE(log.count("meas:volt:ac?"), 1);
        QVERIFY2(log.last() == "*CLS", qPrintable(log.join(", ")));
        qsizetype questions = 0;
        for (const auto& shown : fx.dlg.shown)
            questions += shown.kind == "question";
        QCOMPARE(questions, 1);
    }

    // A close with changes not saved, answered Yes: a file chosen in the
    // Save As keeps them and the window goes; the chooser cancelled calls
    // the close off, the window staying with its changes and its run's
    // record, and nothing is sent. A later close asks again. The closing
    // steps go out once, when the window goes, also when the source answers
    // one hop away and the chooser closes long after the question.
    void saveQuestionAtTheClose_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("late");
        QTest::newRow("No") << false << false << false;
        QTest::newRow("Yes, file chosen") << true << true << false;
        QTest::newRow("Yes, chooser cancelled") << true << false << false;
        QTest::newRow("Yes, chooser cancelled, source one hop away") << true << false << true;
        QTest::newRow("Yes, file chosen, source one hop away") << true << true << true;
    }
    void saveQuestionAtTheClose()
    {
        QFETCH(bool, yes);
        QFETCH(bool, chosen);
        QFETCH(bool, late);
        std::optional<LanFixture> fx;
        std::optional<HeldDialogs> held;
        QPointer<frmIEC411Test> win;
        // A registered window a failed check left open goes with the row.
        const auto gone = qScopeGuard([&win] { delete win.data(); });
        EmulatedSource* source = nullptr;
        QString unom;
        QString result;  // the record's result before the close
        if (late) {
            fx.emplace();
            QVERIFY(fx->tcp && fx->tcp->port() != 0);
            QVERIFY(fx->connect());
            gOptions[Option::Advanced] = true;
            gPhaseSettings[0].ACVolt = 230.5f;
            gPhaseSettings[0].CurrLimit = 5;
            gFrequency = 50;
            held.emplace();
            RegisterIecWindows();
            QVERIFY(OpenRegisteredWindow("frmIEC411Test"));
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* iec = qobject_cast<frmIEC411Test*>(top); iec && iec->isVisible())
                    win = iec;
            QVERIFY(win);
            win->measTimer()->stop();
            win->grdSequence->item(0, 0)->setText("50");  // a change, not saved
            source = &fx->src;
            // The load's read-back, its last line on its way.
            QTRY_VERIFY_WITH_TIMEOUT(source->log().endsWith("*CLS"), 5000);
            source->setReplyDelay(150);
            unom = "volt 230.50";
        } else {
            // The linked source; the window as the menu opens it, with one
            // dip (changes, not saved), run to its verdict on its own timer.
            open(true);
            closeWindow();
            gReportFormat = ReportFormat::TextFile;
            dlg.reset();
            held.emplace();
            RegisterIecWindows();
            QVERIFY(OpenRegisteredWindow("frmIEC411Test"));
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* iec = qobject_cast<frmIEC411Test*>(top); iec && iec->isVisible())
                    win = iec;
            QVERIFY(win);
            win->measTimer()->stop();
            win->grdSequence->item(0, 0)->setText("50");
            win->grdSequence->item(0, 3)->setText("1");
            win->grdSequence->item(0, 4)->setText("2");
            win->txtParm[0]->setText("230");
            win->txtPreTest->setText("0");
            held->answers = {true};  // the EUT still works
            win->cmdStart->click();
            QTRY_COMPARE_WITH_TIMEOUT(win->lblResult->text(), QString("PASS"), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 10000);
            result = "PASS";
            source = src.get();
            unom = "volt 230.00";
        }
        QVERIFY2(OpenedByRegistry(win), "the window was not opened by the registry");
        // The run's record as the window last showed it: read as it hides
        // (its close deletes it once every wait has unwound).
        RecordAtHide kept(win);
        const QString& lastRecord = kept.record;
        QVERIFY(!win->isSaved());
        const QStringList steps = {"abort", "syst:err?", "abort;:volt:mode fix;:volt:slew:mode fix", unom,
                                   "meas:volt:ac?", "fetc:curr:ac?", "syst:err?", "*CLS"};
        auto sent = [source] {
            QStringList lines;
            for (const QString& line : source->log())
                lines << line.trimmed();
            return lines;
        };
        source->clearLog();
        held->shown.clear();
        const QString path = tmp.filePath(QString("at-close-%1.411").arg(QTest::currentDataTag()).replace(' ', '-'));
        QFile::remove(path);

        held->answers = {yes};
        win->close();
        if (yes) {
            // The chooser stays open: the window with it, nothing sent yet.
            QCOMPARE(held->open(), QString("save"));
            QTest::qWait(50);
            QVERIFY(win && win->isVisible());
            QVERIFY2(sent().isEmpty(), qPrintable(sent().join(", ")));
            win->close();  // asked again meanwhile: the same close
            held->choose(chosen ? std::optional<QString>(path) : std::nullopt);
        }
        if (yes && !chosen) {
            // The close is called off.
            QTest::qWait(late ? 500 : 50);
            QVERIFY(win && win->isVisible());
            QVERIFY(!win->isSaved());
            QCOMPARE(win->grdSequence->item(0, 0)->text(), QString("50"));
            QCOMPARE(win->run().info.TestResult, result);
            if (!late)
                QCOMPARE(win->lblResult->text(), QString("PASS"));
            QVERIFY(!QFile::exists(path));
            QCOMPARE(sent(), QStringList{});
            // A later close asks again; answered No, the window goes.
            held->answers = {false};
            win->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!win, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(sent().endsWith("*CLS"), 5000);
        QTest::qWait(late ? 300 : 20);
        QCOMPARE(sent(), steps);
        qsizetype questions = 0;
        for (const auto& shown : held->shown)
            questions += shown.kind == "question" &&
                         shown.text.startsWith("You made changes to the EN 61000-4-11 test parameters.");
        QCOMPARE(questions, yes && !chosen ? 2 : 1);
        if (chosen) {
            QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "TestLevel0", "", path), QString("50"));
        } else {
            QVERIFY(!QFile::exists(path));
        }
        if (!late)
            QCOMPARE(lastRecord, QString("NONE, User abort"));
    }

};

QTEST_MAIN(TestIecWindow)
#include "tst_iecwindow.moc"

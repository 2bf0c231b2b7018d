/*
 * Runs the output check against an emulated source on a fake clock and compares the commands sent,
 * the grid cells, the dialogs and the printed report with fixed expectations. init() prepares the
 * fixture, the phase settings and the registered windows before each test, and cleanup() closes
 * those windows before the fixture goes. Some tests call RunOutputCheck directly and watch it
 * through hooks; others open frmCalCheck and call its click handlers. Answers and file names have
 * to be queued in dlg before the click that asks for them, because the handler returns only when
 * the whole run or printout is over.
 */
#include <support/PressWhen.h>
#include <QtTest>
#include <QScopeGuard>
#include <platform/PrintCancelBox.h>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <calibration/CalibrationWindows.h>
#include <calibration/OutputCheck.h>
#include <core/LinkHealth.h>
#include <calibration/frmCalCheck.h>
#include <platform/GridPrint.h>
#include "CalFixture.h"
#include <support/OpenAsTheMenuDoes.h>
#include <support/PrintedPages.h>

using namespace cal;

// The output check: steps, the question before the relay closes, the run
// against the emulated source and the window's tabs.
class TestOutputCheck : public QObject, CalFixture {
    Q_OBJECT
private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        // The fixture comes first, so the values set below hold whatever it puts into the globals.
        // Index 1 is phase B, whose 115 V is the voltage a run on that phase has to put back at
        // its end.
        setUpCal();
        gPhaseSettings[1].ACVolt = 115;
        gFrequency = 400;
        RegisterCalibrationWindows();
    }
    void cleanup()
    {
        // The windows work on the fixture's source, clock and dialogs, so they have to be gone
        // before tearDownCal() takes those away.
        QVERIFY(CloseWindowsTheRegistryOpened());
        tearDownCal();
    }

    void steps_data()
    {
        // The count is the number of whole steps that fit into the range: 270 / 20 is 13.5, which
        // gives 13 steps and a last one at 260 V, so the check stays within the range maximum. The
        // 210 V and 270 V rows also hold the step size on either side of the change from 10 V to
        // 20 V.
        QTest::addColumn<double>("rangeMax");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::newRow("150 V") << 150.0 << 10.0 << 15;
        QTest::newRow("210 V") << 210.0 << 10.0 << 21;
        QTest::newRow("300 V") << 300.0 << 20.0 << 15;
        QTest::newRow("270 V") << 270.0 << 20.0 << 13;
    }
    void steps()
    {
        QFETCH(double, rangeMax);
        const OutputCheckSteps s = OutputCheckStepsFor(rangeMax);
        QTEST(s.step, "step");
        QTEST(s.count, "count");
    }

    void runAgainstTheSource()
    {
        QList<OutputCheckRow> rows;
        OutputCheckHooks h;
        // Step numbers start at 1. The hook may be called more than once for the same step, first
        // with the programmed voltage and later with the readings, so a known step is overwritten
        // and the list ends with one row per step.
        h.row = [&](int k, const OutputCheckRow& r) {
            if (rows.size() < k)
                rows.append(r);
            else
                rows[k - 1] = r;
        };
        // The source now reads half a volt below what is programmed, which gives the measured,
        // delta and percentage columns values that can be told apart.
        src->withState([](EmulatedSource::State& s) { s.meas.deviations = {-0.5}; });
        // The phase index counts from 0 while the source counts from 1, so phase index 1 appears
        // in the log as nsel 2. A 150 V range gives 15 steps.
        QCOMPARE(RunOutputCheck(1, OutputMode::Ac, 150, 400, h), 15);
        const QStringList log = src->log();
        // The order matters here: the phase is selected uncoupled and its voltage set to 0 before
        // "outp 1" closes the relay, so the load does not meet the old voltage. Each step then
        // programs, measures the voltage and fetches current and power.
        QCOMPARE(log.mid(0, 8), (QStringList{":inst:coup none;:inst:nsel 2", ":freq 400.00;:volt:ac 0", "outp 1",
                                             "volt:ac 10.00", "meas:volt:ac? ", "fetc:curr:ac? ", "fetc:pow:ac? ",
                                             "volt:ac 20.00"}));
        // The run ends by putting back the ACVolt that init() stored for phase B, not by leaving
        // the last step of 150 V on the output.
        QCOMPARE(log.last(), QString("volt:ac 115.00"));
        QCOMPARE(rows.size(), 15);
        // Row index 2 is step 3, programmed to 30 V. Delta is programmed minus measured, 30.0 -
        // 29.5 = 0.5, so a low reading gives a positive delta.
        QCOMPARE(rows[2].programmed, 30.0);
        QCOMPARE(rows[2].measured, 29.5);
        QCOMPARE(rows[2].delta, 0.5);
        // The percentage refers to the range maximum of 150 V and not to the programmed 30 V: 0.5
        // / 150 * 100 is about 0.333.
        QVERIFY(qAbs(*rows[2].percentFs - 0.5 / 150 * 100) < 1e-9);
        QCOMPARE(rows[2].current, 30.0 / 24.0);  // fetched: the programmed output into 24 ohms
        // The fake clock shows that the run waits for the output to settle: 30000 ms over 15 steps
        // is at least 2 s a step on average.
        QVERIFY(clock->ms >= 30000);
    }

    // A reading that did not come is "n/a" in the grid, never 0.00, and the
    // check does not end "Ready...": it says readings are missing.
    void missingReadingIsNotAvailable()
    {
        // The missing reply is waited for in vain, so the bus limit is cut to a few milliseconds
        // to keep the test short.
        bus->setMaxWaitMs(5);
        src->overrideReply("fetc:curr:ac?", QByteArray(), true, 1);  // step 1's current never comes
        const QPointer<frmCalCheck> win = OpenFreshAsTheMenuDoes<frmCalCheck>("frmCalCheck");
        QVERIFY2(win, "the output check opens through its menu's opener");
        frmCalCheck& w = *win;
        w.show();
        w.tbsPhase->setCurrentIndex(1);
        dlg->answers = {true};
        w.cmdTest_Click();
        QCOMPARE(w.grdCalCheck->item(0, 0)->text(), QString("10.00"));
        QCOMPARE(w.grdCalCheck->item(0, 1)->text(), QString("10.00"));
        // Column 4 is the current. Step 1 would have shown 10 V / 24 ohms = 0.417 here.
        QCOMPARE(w.grdCalCheck->item(0, 4)->text(), QString("n/a"));
        // One missing reading does not cost the rest of the row: the power, asked for after the
        // current, is still read.
        QVERIFY(w.grdCalCheck->item(0, 5)->text() != "n/a");
        // 20 V into 24 ohms is 0.833 A, so the run also carries on with the next step.
        QCOMPARE(w.grdCalCheck->item(1, 4)->text(), QString("0.833"));  // step 2 read as usual
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Check not passed: 1 reading did not come (n/a)."));
        // A single unanswered query must not count as a lost link, and it is reported in the
        // status bar without a message box.
        QVERIFY(!LinkIsDown());
        QVERIFY(dlg->messages().isEmpty());
    }

    void dcModeUsesDcCommands()
    {
        src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        gPhaseSettings[0].DCVolt = 28;
        OutputCheckHooks h;
        int calls = 0;
        // The first call answers false and the second true, so step 1 is completed and the run
        // ends before step 2. RunOutputCheck returns the number of steps done, here 1.
        h.abortRequested = [&] { return ++calls > 1; };  // stop after one step
        QCOMPARE(RunOutputCheck(0, OutputMode::Dc, 200, 400, h), 1);
        // No frequency command goes out in DC mode, although 400 is passed in. The closing
        // "volt:dc 28.00" is phase A's stored DCVolt, which is restored after an early stop as
        // well.
        QCOMPARE(src->log(), (QStringList{":inst:coup none;:inst:nsel 1", ":volt:dc 0", "outp 1", "volt:dc 10.00",
                                          "meas:volt:dc? ", "fetc:curr:dc? ", "fetc:pow:dc? ", "volt:dc 28.00"}));
    }

    // The check closes the relay only after the operator agreed.
    void asksBeforeClosingTheRelay()
    {
        gVoltRange = VoltRange::Low;
        const QPointer<frmCalCheck> win = OpenFreshAsTheMenuDoes<frmCalCheck>("frmCalCheck");
        QVERIFY2(win, "the output check opens through its menu's opener");
        frmCalCheck& w = *win;
        // The window is not shown in this test, so its activation handler is called by hand to
        // take over the modes and the range.
        w.Form_Activate();
        dlg->answers = {false};
        w.cmdTest_Click();
        // After a No not a single command may have reached the source, not even the phase
        // selection.
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text, QString("The output check closes the output relay and steps phase A from 10 V up "
                                             "to 150 V (range maximum 150 V).\r\nMake sure the output may be energised."
                                             "\r\nDo you want to start the check?"));
        QCOMPARE(gOutputOn, RelayState::Open);
    }

    // Each time the operator comes back to the window it follows the output
    // mode and the phase mode set meanwhile in the main window.
    void comingBackFollowsTheModes()
    {
        const QPointer<frmCalCheck> win = OpenFreshAsTheMenuDoes<frmCalCheck>("frmCalCheck");
        QVERIFY2(win, "the output check opens through its menu's opener");
        frmCalCheck& w = *win;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.grdCalCheck->horizontalHeaderItem(4)->text(), QString("Irms (A)"));
        QVERIFY(w.tbsPhase->isVisible());
        // A second window takes the focus away, because it is the return of activation that makes
        // the check's window read the modes again. The globals are therefore changed while the
        // other window is active.
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        gOutputMode = OutputMode::Dc;
        gThreePhase = PhaseMode::Single;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.grdCalCheck->horizontalHeaderItem(4)->text(), QString("Idc (A)"));
        QVERIFY(!w.tbsPhase->isVisible());
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.grdCalCheck->horizontalHeaderItem(4)->text(), QString("Irms (A)"));
        QVERIFY(w.tbsPhase->isVisible());
    }

    void windowRunsTheSelectedTab()
    {
        gPhaseLimit = 180;  // split phase: tabs A and C
        const QPointer<frmCalCheck> win = OpenFreshAsTheMenuDoes<frmCalCheck>("frmCalCheck");
        QVERIFY2(win, "the output check opens through its menu's opener");
        frmCalCheck& w = *win;
        w.show();
        // With two tabs the tab index no longer equals the phase index: tab 1 stands for phase C,
        // index 2, which the source log shows as nsel 3.
        QCOMPARE(w.tbsPhase->count(), 2);
        w.tbsPhase->setCurrentIndex(1);
        QCOMPARE(w.SelectedPhase(), 2);
        dlg->answers = {true};
        // Abort during the first wait, once step 1's voltage has gone out:
        // step 1 is not read, the voltage goes back, nothing follows.
        PressOnce abort([&] { return !src->log().filter(QRegularExpression("^volt:ac ")).isEmpty(); }, [&] {
            // The click below is still running at this point; the press comes from within its
            // wait. The same button starts and aborts, so its caption tells which of the two a
            // click will do, and the tabs are locked to keep the phase fixed.
            QVERIFY(w.busy());
            QCOMPARE(w.cmdTest->text(), QString("Abor&t"));
            QVERIFY(!w.tbsPhase->isEnabled());
            w.cmdTest_Click();
        });
        w.cmdTest_Click();
        QVERIFY(!w.busy());
        QCOMPARE(w.cmdTest->text(), QString("Acquir&e"));
        QCOMPARE(src->log().first(), QString(":inst:coup none;:inst:nsel 3"));
        // The pattern is anchored at the start of the line, which leaves out the ":freq
        // ...;:volt:ac 0" line and the "meas:volt:ac?" queries.
        QCOMPARE(src->log().filter(QRegularExpression("^volt:ac ")).size(), 2);  // step 1, then back
        QCOMPARE(w.grdCalCheck->item(0, 0)->text(), QString("10.00"));
        // The programmed voltage is written when the step starts and the readings later, so an
        // aborted step leaves a null item here.
        QVERIFY(!w.grdCalCheck->item(0, 1));
        QVERIFY(src->log().filter(QRegularExpression("\\?")).isEmpty());
        QVERIFY(!w.grdCalCheck->item(1, 0));
        gThreePhase = PhaseMode::Three;
        screenshot(&w, "frmCalCheck");
        // The grid prints (here into a PDF file).
        SetPrintToPdf(true);
        // The directory removes itself with the PDF when the test ends, so the file has to be
        // checked before that.
        QTemporaryDir out;
        dlg->files = {out.filePath("check.pdf")};
        w.cmdPrint_Click();
        SetPrintToPdf(false);
        QVERIFY(QFileInfo(out.filePath("check.pdf")).size() > 1000);
        QVERIFY(dlg->messages().isEmpty());
        QCOMPARE(PrintCancelBox::lastText(), QString("Printing Output Check Report - Click Cancel to quit"));
    }

    // The printed report as the paper shows it: the title centred between
    // the program's name and the page number, no header code printed as
    // text, and the printing time with its seconds.
    void printedReport()
    {
        gThreePhase = PhaseMode::Three;
        clock->start = QDateTime(QDate(2026, 1, 5), QTime(14, 3, 27));
        const QLocale before;
        // The default locale belongs to the whole process. The guard puts it back even when a
        // failed check leaves the test early.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QPointer<frmCalCheck> win = OpenFreshAsTheMenuDoes<frmCalCheck>("frmCalCheck");
        QVERIFY2(win, "the output check opens through its menu's opener");
        frmCalCheck& w = *win;
        // Each cell gets a value that tells its place: row 15, column 3 holds 15 * 10 + 3 =
        // "153.00". A swapped or dropped column would show in the printed line. The table takes
        // ownership of the items.
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 6; ++c)
                w.grdCalCheck->setItem(r, c, new QTableWidgetItem(QString::number((r + 1) * 10 + c) + ".00"));
        SetPrintToPdf(true);
        QTemporaryDir out;
        dlg->files = {out.filePath("check.pdf")};
        w.cmdPrint_Click();
        SetPrintToPdf(false);
        QVERIFY(dlg->messages().isEmpty());
        PrintedDocument doc;
        QVERIFY(doc.read(out.filePath("check.pdf")));
        QCOMPARE(doc.pages.size(), 1);
        QVERIFY2(doc.pageFaults(18).isEmpty(), qPrintable(doc.pageFaults(18)));
        const QStringList lines = doc.pages.first().lines();
        QCOMPARE(lines.value(0), QString("Torvimo Source Output Check Page #1"));
        QCOMPARE(lines.value(1), QString("Output Frequency set to 400 Hz, Voltage range is 150 Volt"));
        QCOMPARE(lines.value(2), QString("Model = Zq-E, Serial no.= HK1234, Volt mode = AC, Phase = A"));
        QCOMPARE(lines.last(), QString("Printed on: 1/5/26 2:03:27 PM Page #1"));
        // The leading 15 is the row's number, printed in front of its six cells.
        QVERIFY(lines.contains("15 150.00 151.00 152.00 153.00 154.00 155.00"));
        // The title's middle is the middle of the paper.
        double from = 0, to = 0;
        // The title runs from the left edge of "Source" to the right edge of "Check". Its middle
        // may be up to 2 units away from 297.5, half the page width.
        for (const PrintedWord& pw : doc.pages.first().words) {
            if (pw.text == "Source")
                from = pw.box.left();
            if (pw.text == "Check")
                to = pw.box.right();
        }
        QVERIFY2(qAbs((from + to) / 2 - 595.0 / 2) < 2, qPrintable(QString("%1 - %2").arg(from).arg(to)));
    }

    void printHeader()
    {
        gThreePhase = PhaseMode::Three;
        // The codes steer the layout: /c centres, /r sets to the right, /p becomes the page number
        // and /n ends a line. printedReport() checks what they turn into on paper.
        QCOMPARE(OutputCheckHeader(OutputMode::Ac, 1),
                 QString("Torvimo/cSource Output Check/rPage #/p/nOutput Frequency set to 400 Hz, Voltage range is 150 "
                         "Volt/nModel = Zq-E, Serial no.= HK1234, Volt mode = AC, Phase = B/n"));
        // The range text follows gVoltRange, and in DC mode the frequency gives way to a note
        // about the mode.
        gVoltRange = VoltRange::High;
        QCOMPARE(OutputCheckHeader(OutputMode::Dc, 0),
                 QString("Torvimo/cSource Output Check/rPage #/p/nOutput set to DC mode. Voltage range is 300 Volt"
                         "/nModel = Zq-E, Serial no.= HK1234, Volt mode = DC, Phase = A/n"));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the moc output has to be included here, after
// its definition.
QTEST_MAIN(TestOutputCheck)
#include "tst_outputcheck.moc"

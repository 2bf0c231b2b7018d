/*
 * Opens the calibration window the way its menu does, fills its boxes, presses its buttons, and
 * then judges each run by the traces it leaves: the commands the emulated source logged, the calls
 * on the GPIB bus, the dialogs, the labels and the status bar. init() builds the fixture, meter
 * and window registry afresh for every test, and cleanup() takes them down. Stored settings must
 * be in place before openWindow(), because the load reads them. openWindow() then empties both
 * logs, so a compared log starts with the first command after the load. A different completion
 * reply has to be set after openWindow(), which installs its own.
 */
#include <support/PressWhen.h>
#include <QtTest>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <calibration/CalDmm.h>
#include <calibration/CalEquipment.h>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmMcJrs.h>
#include <support/OpenAsTheMenuDoes.h>
#include "CalFixture.h"

using namespace cal;

// The measurement calibration window: runs against the emulated source and
// a 34401A on the fake GPIB library, with the clock in test time.
class TestCalMeasurement : public QObject, CalFixture {
    Q_OBJECT

    std::unique_ptr<DmmEmulator> dmm;

    // A window with the output on at 120 V and the completion poll
    // answering "+1" (or, with plainOne, "1": the same number).
    // Opened as its menu item opens it, the one opened before closed and
    // gone first; nullptr when it does not open so.
    QPointer<frmMcJrs> openWindow(bool typedReferences = false, bool plainOne = false)
    {
        // The relay state is held twice: the window refuses a run by gOutputOn, while the emulator
        // keeps its own outputOn. Both are set here so that they agree.
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gPhaseSettings[0].ACVolt = 120;
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->overrideReply("*opc?", plainOne ? "1" : "+1");
        const QPointer<frmMcJrs> w = OpenFreshAsTheMenuDoes<frmMcJrs>("frmMcJrs");
        if (!w)
            return nullptr;
        // The boxes are ticked only after the opening, since the load sets them from the stored
        // addresses and leaves them clear for a meter address such as 4 or 5.
        if (typedReferences) {
            w->chkManualVolt->setChecked(true);
            w->chkManualCurr->setChecked(true);
        }
        // The load itself queries the coefficients, and those lines would otherwise head every
        // compared log. Dialog messages are not cleared, so a test can still see what the load
        // reported.
        src->clearLog();
        bus->clearCalls();
        return w;
    }
    // The match is exact in both directions: a listed phase must have both its voltage and its
    // current button enabled, and an unlisted one must have both disabled. With {0, 2}, an enabled
    // button on phase 1 fails just as a disabled one on phase 0 does.
    bool buttonsEnabled(frmMcJrs& w, QList<int> phases)
    {
        for (int p = 0; p < 3; ++p)
            if (w.cmdCalVolt[size_t(p)]->isEnabled() != phases.contains(p)
                || w.cmdCalCurr[size_t(p)]->isEnabled() != phases.contains(p))
                return false;
        return true;
    }

private slots:
    void initTestCase() { useDataDir(); }
    // The meter answers at address 7, so tests that want a reading store "7", and address 9 finds
    // nothing. It is created after the fixture and released before it.
    void init()
    {
        setUpCal();
        dmm = std::make_unique<DmmEmulator>(7);
        bus->setMaxWaitMs(50);
        RegisterCalibrationWindows();
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        // Qt keeps override cursors on a stack, so the loop pops until none is left. A run that
        // stopped midway therefore cannot pass its wait cursor on to the next test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        dmm.reset();
        tearDownCal();
    }

    void equipmentSettingsAtLoad()
    {
        {
            const QPointer<frmMcJrs> w = openWindow();
            QVERIFY2(w, "the measurement calibration opens through its menu's opener");
            QCOMPARE(w->txtGPIBVolt->text(), QString("4"));
            QCOMPARE(w->txtGPIBCurr->text(), QString("5"));
            QCOMPARE(w->txtShuntFactor->text(), QString("1.000000"));
            QVERIFY(!w->chkManualVolt->isChecked());
            QVERIFY(!w->chkManualCurr->isChecked());
            screenshot(w.data(), "frmMcJrs");
            // Closing the window is what writes these edits to the store. Address 0 means there is
            // no meter to read, so the window opened next comes up with the manual voltage box
            // ticked, while the untouched current address leaves its box clear.
            w->txtGPIBVolt->setText("0");
            w->txtShuntFactor->setText("0.01");
            w->reject();
        }
        QCOMPARE(store->values.value("Torvimo/Calibration Equipment/Address0"), QString("0"));
        QCOMPARE(store->values.value("Torvimo/Calibration Equipment/Shunt Factor"), QString("0.01"));
        const QPointer<frmMcJrs> again = openWindow();
        QVERIFY2(again, "the measurement calibration opens through its menu's opener");
        QVERIFY(again->chkManualVolt->isChecked());
        QVERIFY(!again->chkManualCurr->isChecked());
        // The factor comes back as the text that was stored, "0.01", not padded to six decimals
        // like the "1.000000" of the first load.
        QCOMPARE(again->txtShuntFactor->text(), QString("0.01"));
    }

    // A stored DMM address is read as its box takes one, a whole number 0
    // to 30; any other text is a failure of the load ("E1047", the text
    // named) and the field keeps what it held.
    void storedAddressThroughItsRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");  // empty: refused, the field keeps "0"
        QTest::newRow("no number") << "five" << "";
        QTest::newRow("beyond 30") << "31" << "";
        QTest::newRow("negative") << "-1" << "";
        // Cutting this to 12, or dropping the comma of the next row to get 12, would give an
        // address within range, so both rows prove that the whole text must be a number.
        QTest::newRow("fraction") << "12.5" << "";
        QTest::newRow("comma") << "1,2" << "";
        // The upper bound itself is accepted; together with the "31" row this fixes the edge of
        // the range.
        QTest::newRow("30") << "30" << "30";
        QTest::newRow("7") << "7" << "7";
    }
    void storedAddressThroughItsRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // Address1 feeds the current meter's box, and Address0 the voltage meter's.
        store->set("Calibration Equipment", "Address1", text);
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        if (shown.isEmpty()) {
            QCOMPARE(dlg->messages().size(), 1);
            QVERIFY(dlg->messages().first().startsWith("E1047\r\n"));
            QVERIFY2(dlg->messages().first().contains("\"" + text + "\""), qPrintable(dlg->messages().first()));
            // A refused address is not replaced by the 5 that shows when the test stores nothing;
            // the box stays at "0".
            QCOMPARE(w->txtGPIBCurr->text(), QString("0"));
            return;
        }
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(w->txtGPIBCurr->text(), shown);
    }

    void manualVoltageRun()
    {
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        w->chkManualVolt->setChecked(true);
        w->txtDMMVolt[1]->setText("120.5");
        w->cmdCal_Click(MeasQuantity::Voltage, 1);
        // The first three lines unlock calibration. Phases count from 0 in the window and from 1
        // at the source, so index 1 becomes "inst:nsel 2", and the reference goes out with three
        // decimals. One poll is enough because the reply is "+1". "abort" then ends the cycle even
        // on success, and the new coefficient and the source's own reading are fetched for the
        // labels.
        QCOMPARE(src->log(), (QStringList{"lim:pass LP3", "syst:err? ", "cal:pass 300", "inst:nsel 2",
                                          "cal:meas:volt 120.500", "*OPC? ", "abort", "cal:meas:volt? ", "inst:nsel 2",
                                          "meas:volt:ac? "}));
        // The exact product is 1023.496875, which the source holds rounded as 1023.5.
        QCOMPARE(src->state().cal.working.volt[1], 1023.5);  // 1019.25 * 120.5 / 120
        QCOMPARE(w->lblVoltCoef[1]->text(), QString("1023.5"));
        QCOMPARE(w->lblJrMVolt[1]->text(), QString("120.000"));
        // This flag is what makes the close offer to store the calibration.
        QVERIFY(w->changed());
        QVERIFY(buttonsEnabled(*w, {0, 1, 2}));
        QCOMPARE(w->ProgressBar1->value(), 0);
        QCOMPARE(w->StatusBar1->currentMessage(), QString("Calibration sequence completed..."));
        // The command log cannot show whether the run waited between its steps; only the test
        // clock can tell.
        QVERIFY(clock->ms >= 11000);
        // A second run sends no unlock commands.
        src->clearLog();
        w->txtDMMVolt[0]->setText("120");
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        // Unlocking lasts as long as the window is open, not for one run, so the second run starts
        // directly with the phase selection.
        QCOMPARE(src->log().first(), QString("inst:nsel 1"));
    }

    // A coefficient or reading the source did not give is shown empty, on
    // every phase, at load and after a run; never as 0. The run itself
    // completed and says so.
    void readingThatDidNotComeStaysEmpty_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("voltage coefficient") << "cal:meas:volt?";
        QTest::newRow("current coefficient") << "cal:meas:curr?";
        QTest::newRow("single-phase coefficient") << "cal:meas:curr:sph?";
        QTest::newRow("source reading") << "meas:volt:ac?";
    }
    void readingThatDidNotComeStaysEmpty()
    {
        QFETCH(QString, query);
        // The third argument makes the source stay silent instead of sending the given reply. It
        // is set before the opening because the load asks for the coefficients too, and it stays
        // in force for the run.
        src->overrideReply(query, QByteArray(), true);
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        for (int p = 0; p < 3; ++p) {
            // Comparing the two conditions checks both sides: the label is empty when its own
            // query is silenced, and filled when another one is.
            QCOMPARE(w->lblVoltCoef[p]->text().isEmpty(), query == "cal:meas:volt?");
            QCOMPARE(w->lblCurrCoef[p]->text().isEmpty(), query == "cal:meas:curr?");
        }
        QCOMPARE(w->lblMeasCurrSPhase->text().isEmpty(), query == "cal:meas:curr:sph?");
        screenshot(w.data(), "frmMcJrs-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        const QString missing("The source did not answer every reading: an empty box or label holds no value.");
        // Silencing "meas:volt:ac?" leaves the load's status unchanged, because the source's
        // reading belongs to a run and not to the load.
        QCOMPARE(w->StatusBar1->currentMessage(), query == "meas:volt:ac?" ? QString("Measurement calibration screen ready...") : missing);
        w->txtDMMVolt[1]->setText("120.5");
        w->cmdCal_Click(MeasQuantity::Voltage, 1);
        QCOMPARE(w->lblVoltCoef[1]->text(), query == "cal:meas:volt?" ? QString() : QString("1023.5"));
        QCOMPARE(w->lblJrMVolt[1]->text(), query == "meas:volt:ac?" ? QString() : QString("120.000"));
        // A voltage run reads back only the voltage coefficient and the AC voltage. With either
        // current query silenced, it therefore ends with the plain completion text, although the
        // load had reported a missing value.
        const bool runReadingMissing = query == "cal:meas:volt?" || query == "meas:volt:ac?";
        QCOMPARE(w->StatusBar1->currentMessage(), runReadingMissing ? "Calibration sequence completed...  " + missing
                                                                    : QString("Calibration sequence completed..."));
        // A single unanswered query is told in the status bar alone: it opens no dialog and does
        // not count as a lost link.
        QVERIFY(dlg->messages().isEmpty());
        QVERIFY(!LinkIsDown());
        QVERIFY(w->changed());
    }

    void dmmVoltageRun()
    {
        // The mean is (120.0 + 120.3 + 120.2) / 3 = 120.1667, shown and sent as 120.167.
        dmm->setReadings({"+1.20000000E+02", "+1.20300000E+02", "+1.20200000E+02"});
        store->set("Calibration Equipment", "Address0", "7");
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        QCOMPARE(w->txtDMMVolt[0]->text(), QString("120.167"));
        QVERIFY(src->log().contains("cal:meas:volt 120.167"));
        // The meter is identified and cleared once, and then asked three separate times, one query
        // for each value in the mean.
        QCOMPARE(dmm->received(), (QStringList{"*idn?", "*cls", "meas:volt:ac?", "meas:volt:ac?", "meas:volt:ac?"}));
        const QStringList calls = bus->calls();
        // The interface is cleared before any device is put in remote. EnableLocal later gets the
        // same numbers as EnableRemote, so what was taken into remote is also given back.
        QCOMPARE(calls.first(), QString("SendIFC 0"));
        QCOMPARE(calls.at(1), QString("EnableRemote 0 5 7"));
        QVERIFY(calls.contains("ibtmo 0 13"));
        QCOMPARE(calls.filter("EnableLocal").value(0), QString("EnableLocal 0 5 7"));
        QVERIFY(w->changed());
    }

    void dmmCurrentThroughShunt_data()
    {
        QTest::addColumn<QString>("shunt");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("runs");
        // The meter reads the voltage across the shunt, and the current is that voltage divided by
        // the shunt: 0.03 V / 0.01 ohm = 3.000 A.
        QTest::newRow("0.01 ohm") << "0.01" << "3.000" << true;
        // The same 0.03 V across 1 ohm is only 0.030 A, which is refused as too low. The box still
        // shows the value, so the user can see what was measured.
        QTest::newRow("1 ohm") << "1" << "0.030" << false;
    }
    void dmmCurrentThroughShunt()
    {
        QFETCH(QString, shunt);
        QFETCH(QString, shown);
        QFETCH(bool, runs);
        dmm->setReadings({"+3.00000000E-02"});
        // The run must go on as usual, so the model is recognised without regard to case.
        dmm->setIdentity("hewlett-packard,34401a,0,11-5-2");  // model text in lower case
        store->set("Calibration Equipment", "Address1", "7");
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        // The factor is typed after the load, which shows that a run takes it from the box and not
        // from the store.
        w->txtShuntFactor->setText(shunt);
        w->cmdCal_Click(MeasQuantity::Current, 2);
        QCOMPARE(w->txtDMMCurr[2]->text(), shown);
        QCOMPARE(src->log().contains("cal:meas:curr 3.000"), runs);
        if (!runs)
            QCOMPARE(dlg->messages(), QStringList{"DMM Measurement reading too low or invalid\r\n"
                                                  "Please make sure correct phase output is connected to DMM."});
        QVERIFY(buttonsEnabled(*w, {0, 1, 2}));
    }

    // A reading that fails is never averaged in as 0: the run stops before
    // anything reaches the source.
    void failedDmmReadingStopsTheRun_data()
    {
        QTest::addColumn<QList<QByteArray>>("readings");
        QTest::newRow("no answer") << QList<QByteArray>{"+1.2E+02", ""};
        // Counted as 0, the overload text would give (120 + 120 + 0) / 3 = 80 V, a believable but
        // wrong reference.
        QTest::newRow("not a number") << QList<QByteArray>{"+1.2E+02", "+1.2E+02", "OVLD"};
    }
    void failedDmmReadingStopsTheRun()
    {
        QFETCH(QList<QByteArray>, readings);
        dmm->setReadings(readings);
        store->set("Calibration Equipment", "Address0", "7");
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        // Not even the unlock commands have gone out, so the meter must be read before the run
        // first addresses the source.
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->messages(), QStringList{"The DMM reading failed.\r\nCalibration not started."});
        // The meter is handed back to local control on the failing path too, and only once.
        QCOMPARE(bus->calls().filter("EnableLocal").size(), 1);
        // Nothing was calibrated, so the close has nothing to offer for storing.
        QVERIFY(!w->changed());
        QVERIFY(buttonsEnabled(*w, {0, 1, 2}));
    }

    void meanOfThreeReadings()
    {
        store->set("Calibration Equipment", "Address0", "7");
        dmm->setReadings({"10.0", "10.3", "10.2"});
        const DmmReading r = FindDmmAndRead(7);
        QCOMPARE(r.outcome, DmmReading::Outcome::Read);
        // The function returns the unrounded mean, 30.5 / 3 = 10.16667; the three decimals are
        // applied later by the window.
        QVERIFY(qAbs(r.reading - 10.1667) < 1e-4);
        // The identity is asked on each call, so a device swapped at the same address is noticed.
        // A device that answers but is not the expected meter gives another outcome than an
        // address where nobody answers.
        dmm->setIdentity("NORVANE,DM-3000,1,1.0");
        QCOMPARE(FindDmmAndRead(7).outcome, DmmReading::Outcome::NotDmm);
        QCOMPARE(FindDmmAndRead(9).outcome, DmmReading::Outcome::NotFound);
    }

    void refusals_data()
    {
        QTest::addColumn<bool>("outputOn");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The typed 120 is a valid reference, so the open relay is the only reason left to refuse.
        QTest::newRow("output off") << false << "0" << "120"
                                    << "Output relay is open. Program output first and\r\nclose output relay. Then try again.";
        QTest::newRow("typed 0") << true << "0" << "0"
                                 << "Invalid DMM voltage reference reading data entry.\r\nEnter correct data and try again.";
        // Text that is no number is refused by the box's rule, the box named.
        QTest::newRow("typed text") << true << "0" << "abc"
                                    << "Phase A DMM V Readback: \"abc\" is not a number. Enter correct data and try again.";
        // A non-zero address leaves the manual box clear, so the run looks for a meter and the
        // empty voltage box is not judged as an entry. The other rows store "0" and so take the
        // typed value.
        QTest::newRow("no DMM") << true << "9" << "" << "Could not find DMM at specified address.";
    }
    void refusals()
    {
        QFETCH(bool, outputOn);
        QFETCH(QString, address);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        store->set("Calibration Equipment", "Address0", address);
        // In single-phase mode only phase A has its buttons enabled, and the refusal must bring
        // back exactly that set. The mode is set before the opening so that the window comes up in
        // it.
        gThreePhase = PhaseMode::Single;
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        // This has to follow openWindow(), which closes the relay.
        if (!outputOn)
            gOutputOn = RelayState::Open;
        w->txtDMMVolt[0]->setText(typed);
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        QCOMPARE(dlg->messages(), QStringList{message});
        // No line containing "cal:" means that neither the unlock password nor a reference reached
        // the source.
        QVERIFY(src->log().filter("cal:").isEmpty());
        QVERIFY(buttonsEnabled(*w, {0}));
    }

    // A source that answers the completion poll with a plain "1": the
    // calibration completes at the first poll.
    void completionReadAsANumber()
    {
        const QPointer<frmMcJrs> w = openWindow(true, true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        w->txtDMMVolt[0]->setText("120.5");
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        // Comparing the reply as text with "+1" would never match here: the run would use up its
        // polls and end as not confirmed.
        QCOMPARE(src->log().filter("*OPC?").size(), 1);
        QVERIFY(w->changed());
        QVERIFY(w->StatusBar1->currentMessage() != QString("Calibration sequence aborted..."));
    }

    void manualTenVoltsIsAccepted()
    {
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        // The output is programmed to 120 V, yet a typed 10 is sent on: a manual reference need
        // not lie near the programmed value.
        w->txtDMMVolt[0]->setText("10");
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        QVERIFY(src->log().contains("cal:meas:volt 10.000"));
    }

    // An aborted run restores the window and counts as a change: it reached
    // its end, so the close offers to store and, on Yes, stores after the relock.
    // From the abort on only the run's closing steps go out: no further
    // completion query, the abort (once), the coefficient and the read-back.
    void abortedRunIsAChange()
    {
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        // This replaces the "+1" that openWindow() installed, so the run cannot complete before
        // the abort is pressed.
        src->overrideReply("*opc?", "+0");  // the cycle never reports its end
        w->txtDMMCurr[0]->setText("5");
        // Pressed once the cycle has started.
        PressOnce abort([&] { return src->log().contains("cal:meas:curr 5.000"); }, [&] {
            // A current run locks the voltage buttons as well, so no second run can be started
            // inside the first.
            QVERIFY(!w->cmdCalVolt[0]->isEnabled());
            w->cmdAbort_Click();
        });
        // The call returns only when the run is over, so the press has to arrive through events
        // handled while it waits.
        w->cmdCal_Click(MeasQuantity::Current, 0);
        QCOMPARE(src->log(), (QStringList{"lim:pass LP3", "syst:err? ", "cal:pass 300", "inst:nsel 1", "cal:meas:curr 5.000",
                                          "abort", "cal:meas:curr? ", "inst:nsel 1",
                                          "meas:curr:ac? "}));
        QVERIFY(w->changed());
        QVERIFY(buttonsEnabled(*w, {0, 1, 2}));
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->StatusBar1->currentMessage(), QString("Calibration sequence aborted..."));
        src->clearLog();
        dlg->answers = {true};
        w->reject();
        QCOMPARE(src->log(), (QStringList{"cal:pass 0", "cal:save", "cal:date \"01-05-2026\""}));
        // The abort itself opened no dialog; the one shown is the question asked at the close.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown.first().kind, QString("question"));
        QCOMPARE(src->state().cal.saves, 1);
    }

    void closeDuringARunAbortsItFirst()
    {
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        src->overrideReply("*opc?", "+0");
        w->txtDMMVolt[0]->setText("120");
        // The zero timer fires as soon as the run handles events, so the close arrives inside
        // cmdCal_Click().
        QTimer::singleShot(0, w.data(), [&] { w->reject(); });
        w->cmdCal_Click(MeasQuantity::Voltage, 0);
        QVERIFY(!w->running());
        QVERIFY(!src->log().contains("cal:pass 0"));  // not relocked mid-run
        src->clearLog();
        // The first close only ended the run and left the window usable, so a second one is needed
        // to close it. With no Yes queued, it relocks but sends neither "cal:save" nor "cal:date".
        w->reject();
        QCOMPARE(src->log(), QStringList{"cal:pass 0"});
    }

    // A source that never confirms the end of its cycle, answering "not
    // done" or nothing at all: the run gives up after its polls, ends the
    // cycle and reads back as any run does, and says the source did not
    // confirm; nobody aborted it.
    void cycleThatNeverEndsIsAbandoned_data()
    {
        QTest::addColumn<QByteArray>("opcReply");
        QTest::newRow("answered not done") << QByteArray("+0");
        QTest::newRow("unanswered") << QByteArray();
    }
    void cycleThatNeverEndsIsAbandoned()
    {
        QFETCH(QByteArray, opcReply);
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        src->overrideReply("*opc?", opcReply, opcReply.isEmpty());
        w->txtDMMVolt[0]->setText("120");
        // The session is called directly because its result is what tells a cycle that was not
        // confirmed from one that completed or was aborted. The window still follows the run, as
        // its status bar shows below.
        const MeasCalSession::Result r = w->session().run(0, MeasQuantity::Voltage, true, "120");
        QCOMPARE(r, MeasCalSession::Result::NotConfirmed);
        const QStringList log = src->log();
        // The log falls into five opening lines, the polls, and four closing lines. The middle
        // part therefore starts at index 5 and is size - 9 lines long.
        QCOMPARE(log.mid(0, 5), (QStringList{"lim:pass LP3", "syst:err? ", "cal:pass 300", "inst:nsel 1",
                                             "cal:meas:volt 120.000"}));
        QCOMPARE(log.filter("*OPC?").size(), MaxCompletionPolls);
        QCOMPARE(log.mid(log.size() - 4), (QStringList{"abort", "cal:meas:volt? ", "inst:nsel 1", "meas:volt:ac? "}));
        // Between them only the polls and, for polls left unanswered, the
        // probe that finds the source still there.
        for (const QString& line : log.mid(5, log.size() - 9))
            QVERIFY2(line == "*OPC? " || exchange::IsProbeLine(line), qPrintable(line));
        QVERIFY(w->session().changed());  // the run reached its end: the close offers to store
        QCOMPARE(w->StatusBar1->currentMessage(), QString("Calibration sequence not confirmed: the AC source did not "
                                                          "report the end of its calibration cycle."));
        QVERIFY(!w->session().abortRequested());
    }

    void openAndCloseSendsOnlyTheRelock()
    {
        const QPointer<frmMcJrs> w = openWindow();
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        w->reject();
        // The relock goes out even though no run ever unlocked the source.
        QCOMPARE(src->log(), QStringList{"cal:pass 0"});
    }

    void splitPhaseEnablesAAndC()
    {
        // This limit leaves phases A and C in use and must be set before the load, which decides
        // the enabled boxes from it.
        gPhaseLimit = 180;
        const QPointer<frmMcJrs> w = openWindow(true);
        QVERIFY2(w, "the measurement calibration opens through its menu's opener");
        QVERIFY(buttonsEnabled(*w, {0, 2}));
        QVERIFY(!w->txtDMMVolt[1]->isEnabled());
        w->txtDMMVolt[2]->setText("120");
        w->cmdCal_Click(MeasQuantity::Voltage, 2);
        // The end of a run restores the set that was enabled before it, not all three phases.
        QVERIFY(buttonsEnabled(*w, {0, 2}));
    }
};

// The macro supplies main() with a QApplication, which the widgets need. The moc output is
// included after it because a class with Q_OBJECT defined in a .cpp file needs its generated code
// in the same unit.
QTEST_MAIN(TestCalMeasurement)
#include "tst_calmeasurement.moc"

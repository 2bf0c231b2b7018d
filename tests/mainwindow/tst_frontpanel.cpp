/*
 * Types, clicks and drags on the front panel of a real main window, then compares three views of
 * the result: the texts the emulated source logged, the program's global settings, and what the
 * boxes, labels and dialogs show. The tests with a source compare its log as a whole and in order,
 * so an extra or missing question fails as surely as a wrong value. The simulated tests write the
 * globals directly and call refresh() to bring the panel into line before they act on it. Options,
 * limits and locale that start-up reads have to be in place before a start helper runs; values
 * changed after it reach one side alone, which some tests use on purpose.
 */
#include "FrontPanelFixture.h"

// The front panel of the main window: golden transcripts against the emulated
// source on LAN, and the panel's checks and refresh in simulation (its
// waveform, clip, impedance, ALC and register controls and the refresh from
// the source: tst_frontpanelcontrols).
class TestFrontPanel : public FrontPanelFixture {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The two functions below it run around every data row, so a
    // row gets its own set-up and its tear-down even when a check has failed and left the test
    // early.
    void initTestCase() { useDataDir(); }
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    // ---- voltage, frequency, range, phase mode ----

    void voltageEntry_data()
    {
        // The ticks count in three-phase mode. The single-phase row ticks all three boxes and
        // still expects one command, without a phase selection in front of it.
        QTest::addColumn<bool>("three");
        QTest::addColumn<QList<bool>>("ticked");
        QTest::addColumn<QStringList>("expected");
        // The slider follows the typed value without sending it; the entry
        // sends it, once.
        const QStringList single = {"volt:ac 230.0", CM};
        QTest::newRow("single phase") << false << QList<bool>{true, true, true} << single;
        // The coupling is switched off once, in front of the first phase addressed, whichever that
        // is: before nsel 1 for A and C, before nsel 2 for B alone. An unticked phase must not
        // appear in the log at all, not even as a selection.
        const QStringList all = {"inst:coup none;:inst:nsel 1;:volt:ac 230.0", "inst:nsel 2;:volt:ac 230.0",
                                 "inst:nsel 3;:volt:ac 230.0", CM};
        QTest::newRow("three phase, all ticked") << true << QList<bool>{true, true, true} << all;
        const QStringList ac = {"inst:coup none;:inst:nsel 1;:volt:ac 230.0", "inst:nsel 3;:volt:ac 230.0", CM};
        QTest::newRow("three phase, A and C") << true << QList<bool>{true, false, true} << ac;
        const QStringList b = {"inst:coup none;:inst:nsel 2;:volt:ac 230.0", CM};
        QTest::newRow("three phase, B alone") << true << QList<bool>{false, true, false} << b;
    }
    void voltageEntry()
    {
        QFETCH(bool, three);
        QFETCH(QList<bool>, ticked);
        QFETCH(QStringList, expected);
        start(three);
        // A check that fails inside start() returns from start() and not from the test. Without
        // this question the test would carry on with a window that may not be up, and hide the
        // first failure behind others.
        if (QTest::currentTestFailed())
            return;
        // The ticks have to stand before the value is typed, because Return sends it at once to
        // the phases ticked at that moment.
        for (int p = 0; p < 3; ++p)
            w->chkPh[p]->setChecked(ticked[p]);
        type(w->txtAmpc, "230");
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(w->txtAmpc->text(), QString("230.0"));
        // The slider counts tenths of a volt, so 230.0 V is position 2300.
        QCOMPARE(w->hscAmp->value(), 2300);
        for (int p = 0; p < (three ? 3 : 1); ++p) {
            // Works out which phases should have changed. In single-phase mode the loop stops
            // after phase A, which is the target whatever its tick; with A and C ticked, B is no
            // target and must still be at 120 V in the source, in the settings and on its label.
            const bool target = ticked[p] || (!three && p == 0);
            QCOMPARE(src->phase(p).acVolt, target ? 230.0 : 120.0);
            QCOMPARE(gPhaseSettings[p].ACVolt, target ? 230.f : 120.f);
            QCOMPARE(w->lblAmp[p]->text(), QString(target ? "230.0" : "120.0"));
        }
        QVERIFY(dlg->shown.isEmpty());
    }

    // The same texts on LAN.
    void voltageEntryOnLan()
    {
        // On LAN the lines reach the source some time after the entry returns, hence the wait for
        // three log lines, two phases and the closing one, before the comparison. The expected
        // texts are compared as written here, without the onBus() step the GPIB tests take.
        startLan(true);
        if (QTest::currentTestFailed())
            return;
        w->chkPh[1]->setChecked(false);
        type(w->txtAmpc, "230");
        const QStringList ac = {"inst:coup none;:inst:nsel 1;:volt:ac 230.0", "inst:nsel 3;:volt:ac 230.0", CM};
        QVERIFY(src->waitForLog(3));
        QCOMPARE(src->log(), ac);
        QCOMPARE(src->phase(0).acVolt, 230.0);
        QCOMPARE(src->phase(1).acVolt, 120.0);
        QCOMPARE(src->phase(2).acVolt, 230.0);
    }

    void frequencyEntry_data()
    {
        // Two ceilings are varied: the operator's limit, which the panel applies itself, and the
        // maximum the emulated source enforces. The frequency column is what must be in force
        // afterwards, 60 Hz wherever the entry did not go through.
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("userMax");
        QTest::addColumn<double>("sourceMax");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<float>("frequency");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("accepted") << "400" << 1000.f << 1200.0 << QStringList{"FREQ 400.0", "syst:err?"} << 400.f
                                  << QStringList{};
        // 1100 Hz passes the panel, whose limits both stand at 1200, and is refused by the source,
        // whose maximum is 1000. The first error question brings the refusal and a second one
        // follows it; the accepted row has a single question.
        QTest::newRow("refused by the source, rolled back")
            << "1100" << 1200.f << 1000.0 << QStringList{"FREQ 1100.0", "syst:err?", "syst:err?"} << 60.f
            << QStringList{"\r\n-222,\"Data out of range\""};
        // 1100 Hz is above the operator's 1000 but within the source's 1200: the old value returns
        // with no message and nothing sent. In the next row 1300 Hz is beyond the source's range
        // as well, and there the message is due.
        QTest::newRow("outside the operator's limits: silent")
            << "1100" << 1000.f << 1200.0 << QStringList{} << 60.f << QStringList{};
        QTest::newRow("outside the source's range") << "1300" << 1200.f << 1200.0 << QStringList{} << 60.f
                                                    << QStringList{panel::EntryRefusedText()};
    }
    void frequencyEntry()
    {
        QFETCH(QString, text);
        QFETCH(float, userMax);
        QFETCH(double, sourceMax);
        QFETCH(QStringList, expected);
        QFETCH(float, frequency);
        QFETCH(QStringList, messages);
        start(false);
        if (QTest::currentTestFailed())
            return;
        // The panel must already hold 1200 Hz as the source's maximum here. The source's own
        // maximum is changed after start-up, so the panel does not learn of it, and that
        // difference is what lets the source refuse a value the panel let through.
        QCOMPARE(gFreqMax, 1200.f);
        gUserLimits[0] = userMax;
        src->withState([&](EmulatedSource::State& s) { s.freqQueryMax = sourceMax; });
        type(w->txtFreq, text);
        QCOMPARE(src->log(), onBus(expected));
        // The setting, the source and the box have to agree after a refusal too. A panel that kept
        // 1100 in any of them would show or later reuse a frequency the output never had.
        QCOMPARE(gFrequency, frequency);
        QCOMPARE(src->state().out.frequency, double(frequency));
        QCOMPARE(w->txtFreq->text(), QString::number(double(frequency), 'f', 1));
        QCOMPARE(dlg->messages(), messages);
    }

    void rangeChange_data()
    {
        QTest::addColumn<bool>("relayClosed");
        QTest::newRow("relay closed") << true;
        QTest::newRow("relay open") << false;
    }
    void rangeChange()
    {
        QFETCH(bool, relayClosed);
        // The relay state is given to start() so that the source already has it when the program
        // reads its settings; the check of gOutputOn below confirms that it was taken over.
        start(false, [&](EmulatedSource::State& s) { s.out.outputOn = relayClosed; });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gVoltRange, VoltRange::High);
        QCOMPARE(gOutputOn, relayClosed ? RelayState::Closed : RelayState::Open);
        QCOMPARE(w->optRange[0]->text(), QString("150 V"));
        w->optRange[0]->click();
        // the target phases go to 0 V, the relay opens with the range change
        // and closes again when it was closed
        QStringList expected = {CM, "volt:ac 0.0", CM, "outp 0;:volt:rang 150.0", "syst:err?"};
        // The range command opens the relay in the same line, so a relay that was closed needs a
        // command of its own to close again. One that was open must stay open: closing it would
        // put an output on that the operator had off.
        if (relayClosed)
            expected << "outp 1";
        // The highest voltage is asked for after the range is in force. The slider then ends at
        // 1500, which is 150.0 V in tenths.
        expected << CM << "volt? max";
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gVoltRange, VoltRange::Low);
        QCOMPARE(src->state().out.voltRange, 150.0);
        QCOMPARE(src->state().out.outputOn, relayClosed);
        QCOMPARE(src->phase(0).acVolt, 0.0);
        QCOMPARE(w->txtAmpc->text(), QString("0.0"));
        QCOMPARE(w->hscAmp->maximum(), 1500);
        QVERIFY(dlg->shown.isEmpty());
    }

    void phaseModeChange()
    {
        start(false, [](EmulatedSource::State& s) {
            s.options[1] = 1;  // phase-mode option
        });
        if (QTest::currentTestFailed())
            return;
        // isHidden() tells whether the widget itself was hidden, while isVisible() also needs its
        // parents to be shown. The checks of the layout use the former, so they do not depend on
        // the window being on the screen.
        QVERIFY(!w->fraPhase->isHidden());
        QVERIFY(!w->chkPh[1]->isEnabled());
        QVERIFY(w->chkPh[1]->isHidden());
        w->optPhase[1]->click();
        // the one output to 0 V in the mode in force, then the mode
        QStringList expected = {"volt:ac 0.0", "syst:conf:nout 3"};
        // After the mode command the settings of all three phases are read back, since B and C had
        // no values in single-phase mode that the panel could show.
        expected += threePhaseReadBack();
        // the whole-panel refresh: the catalog and the highest current
        expected << "trac:cat?" << "inst:nsel 1;:func:csin? thd" << "inst:nsel 2;:func:csin? thd"
                 << "inst:nsel 3;:func:csin? thd" << CM;
        // The maximum is asked for per phase here. On the way back to one phase a single plain
        // question is enough.
        expected << "syst:err?" << CM << "inst:coup none;:inst:nsel 1;:volt? max" << "inst:nsel 2;:volt? max"
                 << "inst:nsel 3;:volt? max";
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(src->state().outputCount, QString("+3"));
        QCOMPARE(w->statusPanelText(1), QString("Ready..."));
        // Starts at phase B, because A can be chosen in both modes and its controls do not depend
        // on the change.
        for (int p = 1; p < 3; ++p) {
            QVERIFY(!w->chkPh[p]->isHidden());
            QVERIFY(w->chkPh[p]->isEnabled());
            QVERIFY(w->optPhaseSelect[p]->isEnabled());
            QVERIFY(!w->cmbWave[p]->isHidden());
        }
        QCOMPARE(w->lblPhs[1]->text(), QString("120.0"));
        QVERIFY(dlg->shown.isEmpty());

        // back to one phase: phase A ticked, B and C can no longer be chosen
        w->chkPh[0]->setChecked(false);
        // The list of expected lines below covers the way back alone, so the log of the first
        // change is dropped just before the click.
        src->clearLog();
        w->optPhase[0]->click();
        // every output to 0 V, the slider at 0 already or not
        expected = QStringList{"inst:coup none;:inst:nsel 1;:volt:ac 0.0", "inst:nsel 2;:volt:ac 0.0",
                               "inst:nsel 3;:volt:ac 0.0", "syst:conf:nout 1"} +
                   kSinglePhaseReadBack;
        // One waveform question in place of three, and the maximum without a phase selection: the
        // panel must already act on the new mode during its own refresh.
        expected << "trac:cat?" << "inst:nsel 1;:func:csin? thd" << CM << "syst:err?" << CM << "volt? max";
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gThreePhase, PhaseMode::Single);
        // Phase A was unticked before the click, so this tick can only come from the mode change.
        // Without it no phase would be ticked while B and C are hidden, and the operator could not
        // tell where an entry goes.
        QVERIFY(w->chkPh[0]->isChecked());
        QVERIFY(!w->chkPh[2]->isEnabled());
        QVERIFY(w->chkPh[2]->isHidden());
    }

    // A maximum-voltage question that goes unanswered keeps the maximum in
    // force: later entries are not lowered to 0 V.
    // The buttons of the whole output: the relay reads the error queue after
    // its hold-off, protection and sense send checked; an error is shown in
    // an information box and the new setting stays; VIVU sends nothing.
    // A mode change with a link: the checked mode command, 0 V to the target
    // phases, the current range for the new mode, then the settings read
    // back and the highest voltage of phase A.
    void modeChangeOnTheSource()
    {
        // Allowing the modes comes before the start, the order all the mode tests here keep.
        allowAllModes();
        start(false);
        if (QTest::currentTestFailed())
            return;
        w->optMode[2]->click();
        // The voltage goes to 0 only after the mode command and its error question. Mode and sense
        // coupling travel in one line, so the two settings checked below have to change together.
        QStringList expected = {"source:mode acdc;:sens:coup dc ", "syst:err?", "volt:ac 0.0", CM, CM};
        // the read-back of an AC+DC source asks for the offset too
        QStringList readBack = kSinglePhaseReadBack;
        // The list is copied first, so the shared constant stays as it is for the other tests.
        // Inserting at size minus one puts the offset question in front of the last question of
        // the read-back, not behind it; the comparison is strict about that place.
        readBack.insert(readBack.size() - 1, "volt:offs?");
        expected += readBack;
        // Still a single-phase source, but here the question carries the phase selection, unlike
        // the plain one after a range change in AC.
        expected << "inst:coup none;:inst:nsel 1;:volt? max";
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gOutputMode, OutputMode::AcDc);
        QCOMPARE(gSenseCoupDC, SenseCoupling::Dc);
        QCOMPARE(src->state().out.mode, QString("ACDC"));
        QCOMPARE(w->statusPanelText(1), QString("Ready..."));
        QVERIFY(!w->txtOffset->isHidden());
        QCOMPARE(w->txtAmpc->text(), QString("0.0"));
        QVERIFY(dlg->shown.isEmpty());
    }

    void wholeOutputButtons_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("expected");
        // The rows with an error expect one more error question than those without: the first
        // answer brings the error and the queue is then asked again. VIVU expects an empty log, as
        // it is a setting of the program and not of the source.
        QTest::newRow("relay closed") << "relay" << false << QStringList{"outp 1", "syst:err?"};
        QTest::newRow("relay, error") << "relay" << true << QStringList{"outp 1", "syst:err?", "syst:err?"};
        // The blank at the end of the protection and sense commands is part of the text that is
        // sent; trimming it here would make the comparison fail.
        QTest::newRow("protection CV") << "prot" << false << QStringList{"CURR:PROT:STAT ON ", "syst:err?"};
        QTest::newRow("protection, error") << "prot" << true << QStringList{"CURR:PROT:STAT ON ", "syst:err?", "syst:err?"};
        QTest::newRow("sense external") << "sense" << false << QStringList{"volt:sens ext ", "syst:err?"};
        QTest::newRow("sense, error") << "sense" << true << QStringList{"volt:sens ext ", "syst:err?", "syst:err?"};
        QTest::newRow("VIVU flicker") << "vivu" << false << QStringList{};
    }
    void wholeOutputButtons()
    {
        QFETCH(QString, group);
        QFETCH(bool, error);
        QFETCH(QStringList, expected);
        start(false);
        if (QTest::currentTestFailed())
            return;
        // The error is queued before the click, so the command itself is carried out and the error
        // question behind it still finds something to report. That separates the message from the
        // setting, which has to change in both rows.
        if (error)
            src->pushError(-200, "Execution error");
        QRadioButton* b = group == "relay" ? w->optRelay[1] : group == "prot" ? w->optProt[1]
                        : group == "sense" ? w->optSense[1] : w->optVivu[1];
        // A radio button that is already checked does not toggle when clicked. Without this check
        // the VIVU row, which expects no traffic, could pass without having done anything.
        QVERIFY(!b->isChecked());
        b->click();
        QCOMPARE(src->log(), onBus(expected));
        if (error) {
            // One box and no more: the second error question finds the queue empty and must not
            // open another.
            QCOMPARE(dlg->shown.size(), 1);
            QVERIFY2(dlg->shown[0].text.contains("-200,\"Execution error\""), qPrintable(dlg->shown[0].text));
            QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
            QCOMPARE(dlg->shown[0].caption, gAppTitle);
        } else {
            QVERIFY(dlg->shown.isEmpty());
        }
        // These checks run for the rows with an error as well, which is what proves that the new
        // setting stays after the message.
        if (group == "relay") {
            QCOMPARE(gOutputOn, RelayState::Closed);
            QCOMPARE(w->statusPanelText(4), QString("Output ON"));
            QVERIFY(w->optRelay[1]->styleSheet().contains("255, 0, 0"));
        } else if (group == "prot") {
            QCOMPARE(gCurrProtOn, ProtectionMode::Trip);
        } else if (group == "sense") {
            QCOMPARE(gExtSense, SenseMode::External);
        } else {
            QCOMPARE(gVivuMode, VivuMode::Flicker);
        }
    }

    void maxVoltageKeptWhenQueryFails_data()
    {
        // Three ways for an answer to be useless: none at all, an empty line and a plain zero. The
        // last two arrive in time and would both read as 0 V if they were taken at face value.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("silent");
        QTest::newRow("time-out") << QByteArray() << true;
        QTest::newRow("empty") << QByteArray("\n") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
    }
    void maxVoltageKeptWhenQueryFails()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, silent);
        start(true);
        if (QTest::currentTestFailed())
            return;
        // The maxima have to be known before they can be kept. 300 V on each phase is the value
        // looked for again after the failed questions.
        QCOMPARE(gMaxVoltages, (std::array<float, 3>{300, 300, 300}));
        // Shortens the wait for an answer, so the silent row does not spend the normal time-out on
        // each of its questions.
        bus->setMaxWaitMs(50);
        src->setNoReply(silent);
        if (!silent)
            src->overrideReply("volt? max", reply, true);
        // Called directly, so the log holds its questions and nothing of a range or mode change
        // around them.
        GetMaxVoltages(3);
        // The source answers again before the entry at the end of the test, which needs a working
        // link.
        src->setNoReply(false);
        QStringList asked = {"inst:coup none;:inst:nsel 1;:volt? max", "inst:nsel 2;:volt? max",
                             "inst:nsel 3;:volt? max"};
        // After three questions without an answer the program sends one probe line to find out
        // whether the source is there. The other two rows get answers, however useless, and must
        // not lead to a probe.
        if (silent)
            asked << exchange::ProbeLine(1);
        QCOMPARE(src->log(), onBus(asked));
        QCOMPARE(gMaxVoltages, (std::array<float, 3>{300, 300, 300}));
        if (silent) {
            // Three questions in a row unanswered and the probe too: the
            // source is reported silent once; the link is opened again for
            // the entries below.
            QCOMPARE(CurrentLinkHealth(), LinkHealth::Silent);
            QVERIFY(dlg->shown.last().text.startsWith("The AC source stopped answering"));
            ResetLinkHealth();
        }
        src->clearLog();
        // 250 V is below the 300 V kept, so it must go out unchanged to all three phases. Had a
        // failed question stored 0 as the maximum, the log would show volt:ac 0.0 instead.
        type(w->txtAmpc, "250");
        const QStringList all = {"inst:coup none;:inst:nsel 1;:volt:ac 250.0", "inst:nsel 2;:volt:ac 250.0",
                                 "inst:nsel 3;:volt:ac 250.0", CM};
        QCOMPARE(src->log(), onBus(all));  // from the entry alone
        for (int p = 0; p < 3; ++p)
            QCOMPARE(src->phase(p).acVolt, 250.0);
    }

    void voltageAboveThePhaseMaximum()
    {
        // Phase B's lower maximum is set in the source before start-up, so the program learns it
        // with its ordinary questions, as the check of gMaxVoltages shows.
        start(true, [](EmulatedSource::State& s) { s.out.phases[1].voltMax = 200; });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gMaxVoltages[1], 200.f);
        type(w->txtAmpc, "250");
        // The maximum works per phase: 250 V goes to A and C, while B gets its own 200 V. The
        // entry is not refused as a whole, and B's label and setting show what was really sent to
        // it.
        const QStringList capped = {"inst:coup none;:inst:nsel 1;:volt:ac 250.0", "inst:nsel 2;:volt:ac 200.0",
                                    "inst:nsel 3;:volt:ac 250.0", CM};
        QCOMPARE(src->log(), onBus(capped));  // from the entry alone
        QCOMPARE(w->lblAmp[1]->text(), QString("200.0"));
        QCOMPARE(gPhaseSettings[1].ACVolt, 200.f);
        QCOMPARE(w->txtAmpc->text(), QString("250.0"));  // the box keeps the typed value
    }

    // Dragging the sliders: the voltage and current sliders send every
    // step of a drag on GPIB and once more when the thumb is let go, once on
    // the other links; the frequency slider shows the value while it moves
    // and sends it only when the mouse button is released, clamped to the
    // operator's limits; a key moves it without sending; with the panel's
    // sending disabled the sliders only show their values.
    void sliderDrags_data()
    {
        // Positions are in the sliders' own steps: tenths for voltage and frequency, hundredths
        // for current. 1100 is thus 110.0 V, 550 is 55.0 Hz and 500 is 5.00 A.
        QTest::addColumn<bool>("lan");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QList<int>>("positions");  // drag steps; none: one key press
        QTest::addColumn<bool>("panelReady");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("shown");
        // Two steps and the release give three commands, the last one repeating 110.0 V. On LAN
        // the same drag gives one command with the final value.
        QTest::newRow("voltage on GPIB") << false << "volt" << QList<int>{1000, 1100} << true
                                         << QStringList{"volt:ac 100.0", CM, "volt:ac 110.0", CM, "volt:ac 110.0", CM}
                                         << "110.0";
        QTest::newRow("voltage on LAN") << true << "volt" << QList<int>{1000, 1100} << true
                                        << QStringList{"volt:ac 110.0", CM} << "110.0";
        // 2900 stands for 290 V, above the operator's 250 V. The slider lowers the value and sends
        // it, where a typed value beyond the limit would be refused.
        QTest::newRow("voltage above the operator's limit") << false << "volt" << QList<int>{2900} << true
                                                            << QStringList{"volt:ac 250.0", CM, "volt:ac 250.0", CM}
                                                            << "250.0";
        QTest::newRow("voltage, sending disabled") << false << "volt" << QList<int>{1000, 1100} << false
                                                   << QStringList{} << "110.0";
        QTest::newRow("current on GPIB") << false << "curr" << QList<int>{500} << true
                                         << QStringList{"curr 5.00", "curr 5.00"} << "5.00";
        QTest::newRow("current on LAN") << true << "curr" << QList<int>{400, 500} << true
                                        << QStringList{"curr 5.00"} << "5.00";
        QTest::newRow("frequency on GPIB") << false << "freq" << QList<int>{500, 550} << true
                                           << QStringList{"FREQ 55.0"} << "55.0";
        QTest::newRow("frequency on LAN") << true << "freq" << QList<int>{500, 550} << true
                                          << QStringList{"FREQ 55.0"} << "55.0";
        QTest::newRow("frequency above the operator's limit") << false << "freq" << QList<int>{900} << true
                                                              << QStringList{"FREQ 80.0"} << "80.0";
        // One key press from 60.0 Hz moves the slider one step, to 60.1. The box follows, but the
        // frequency in force must still be 60.
        QTest::newRow("frequency by a key") << false << "freq" << QList<int>{} << true << QStringList{} << "60.1";
        QTest::newRow("frequency, sending disabled") << false << "freq" << QList<int>{550} << false
                                                     << QStringList{} << "55.0";
    }
    void sliderDrags()
    {
        QFETCH(bool, lan);
        QFETCH(QString, slider);
        QFETCH(QList<int>, positions);
        QFETCH(bool, panelReady);
        QFETCH(QStringList, expected);
        QFETCH(QString, shown);
        if (lan)
            startLan(false);
        else
            start(false);
        if (QTest::currentTestFailed())
            return;
        // The limits are written after the start, so they replace whatever start-up loaded, and
        // before the first movement, which is already checked against them.
        gUserLimits[0] = 80;   // the operator's highest frequency
        gUserLimits[2] = 250;  // and AC voltage of the high range
        QCOMPARE(gVoltRange, VoltRange::High);
        w->mPanelReady = panelReady;
        QSlider* s = slider == "volt" ? w->hscAmp : slider == "curr" ? w->hscCur : w->hscFreq;
        QLineEdit* box = slider == "volt" ? w->txtAmpc : slider == "curr" ? w->txtCurc : w->txtFreq;
        // A key press goes without setSliderDown(), so the slider's handler does not take it for a
        // drag.
        if (positions.isEmpty()) {
            QTest::keyClick(s, Qt::Key_Right);
        } else {
            // Marks the slider as held before it is moved, because the program treats movement
            // during a drag differently from other changes. Letting go takes two steps:
            // setSliderDown(false) gives the release signal of the slider, and the mouse event
            // after it is what the frequency slider waits for.
            s->setSliderDown(true);
            for (const int pos : positions)
                s->setSliderPosition(pos);
            s->setSliderDown(false);
            QTest::mouseRelease(s, Qt::LeftButton);
        }
        // Waits on LAN alone, and for as many lines as the row expects, since the lines arrive
        // after the drag has ended.
        if (lan && !expected.isEmpty())
            QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), lan ? expected : onBus(expected));
        QCOMPARE(box->text(), shown);
        // The box shows the slider's value in every row, so the setting is what tells sending from
        // showing: it follows the box when a command went out and stays at 60 Hz after a key press
        // or with sending disabled.
        if (slider == "freq" && panelReady && !expected.isEmpty())
            QCOMPARE(gFrequency, shown.toFloat());
        else if (slider == "freq")
            QCOMPARE(gFrequency, 60.f);
        // With sending disabled the box shows 110.0 while the setting must keep the 120 V it had.
        // Otherwise the program would believe in a voltage the source never received.
        if (slider == "volt")
            QCOMPARE(gPhaseSettings[0].ACVolt, panelReady ? shown.toFloat() : 120.f);
        QVERIFY(dlg->shown.isEmpty());
    }

    void protectionDelay()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        // 7 s is above the upper bound and is lowered to 5 s, without a message, instead of being
        // refused. The typed entry sends three decimals and the spin button two, hence 5.000 and
        // 0.10 in the log.
        type(w->txtCLDelay, "7");
        QCOMPARE(w->txtCLDelay->text(), QString("5.00"));
        w->txtCLDelay->setText("0.1");
        w->spnCLDelay[1]->click();  // stays at the lower bound and still sends
        QCOMPARE(src->log(), onBus(QStringList{"curr:prot:del 5.000 ", "syst:err?", "curr:prot:del 0.10 ", "syst:err?"}));
        QCOMPARE(gCurrProtDelay, 0.1f);
        QCOMPARE(src->state().out.currProtDelay, 0.1);
        QVERIFY(dlg->shown.isEmpty());
    }

    // A typed delay is rounded once, to the box's two decimals: the box, the
    // command and the kept setting carry the same value. A text that is no
    // number on this workstation is refused and nothing is sent.
    void protectionDelayRoundedOnce()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        gShowEntryErrors = true;
        // The rounding has to come before the sending: 1.2345 becomes 1.23 in the box, 1.230 in
        // the command and 1.23 in the setting. Rounding the display alone would leave 1.2345 in
        // the other two.
        type(w->txtCLDelay, "1.2345");
        QCOMPARE(w->txtCLDelay->text(), QString("1.23"));
        QCOMPARE(src->log(), onBus(QStringList{"curr:prot:del 1.230 ", "syst:err?"}));
        QCOMPARE(gCurrProtDelay, 1.23f);
        src->clearLog();
        // The decimal character here is the point, so "1,5" is no number. The box goes back to the
        // last delay accepted, and the log, emptied just before, stays empty.
        type(w->txtCLDelay, "1,5");
        QCOMPARE(w->txtCLDelay->text(), QString("1.23"));
        QCOMPARE(src->log(), QStringList{});
        QCOMPARE(dlg->messages().size(), 1);
        QCOMPARE(gCurrProtDelay, 1.23f);
    }

    // The spin buttons and the resistive box take their box as it stands,
    // its entry perhaps not finished: through the box's rule, or refused
    // with the panel's message and nothing sent.
    void spinButtonsTakeTheBox()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        gShowEntryErrors = true;
        // Puts a known delay of 1.2 s in force, so that the refusal below has a value to return to
        // that differs from the one typed.
        type(w->txtCLDelay, "1.2");
        src->clearLog();
        // setText() without Return leaves the entry unfinished, which is the state the spin button
        // finds when an operator types and then clicks it straight away.
        w->txtCLDelay->setText("0,5");
        w->spnCLDelay[0]->click();
        QCOMPARE(src->log(), QStringList{});
        QCOMPARE(dlg->messages(), QStringList{panel::EntryRefusedText()});
        QCOMPARE(w->txtCLDelay->text(), QString("1.20"));
        QCOMPARE(gCurrProtDelay, 1.2f);
        // The box's rule comes first and the step second: 1.234 is rounded to 1.23, and one step
        // of 0.01 makes 1.24. Stepping from the raw text would start from a value the box never
        // accepted.
        w->txtCLDelay->setText("1.234");
        w->spnCLDelay[0]->click();  // 1.23 and one step
        QCOMPARE(src->log(), onBus(QStringList{"curr:prot:del 1.24 ", "syst:err?"}));
        QCOMPARE(w->txtCLDelay->text(), QString("1.24"));

        // The message list and the log are compared as a whole, so both are emptied before the
        // resistive box takes its turn.
        dlg->shown.clear();
        src->clearLog();
        TYPE_RESISTIVE("1,5");
        QCOMPARE(src->log(), QStringList{});
        QCOMPARE(dlg->messages(), QStringList{panel::EntryRefusedText()});
        QCOMPARE(w->txtResistive->text(), QString("17"));
        // "2x" must not be read as 2 and stepped to 3. The click leaves the log empty and brings
        // back the 17 in force.
        w->txtResistive->setText("2x");
        w->spnResistive_Click(0);
        QCOMPARE(src->log(), QStringList{});
        QCOMPARE(w->txtResistive->text(), QString("17"));
        // Shown as sent: 20.5 mOhm is 21, and 21 goes to the source.
        TYPE_RESISTIVE("20.5");
        QCOMPARE(w->txtResistive->text(), QString("21"));
        // Looks at the last line alone, because the program may ask for the bound before it sends
        // the value. The expected text goes through onBus() as a list of one and its last line is
        // taken.
        QCOMPARE(src->log().last(), onBus(QStringList{"outp:imp:real 21"}).last());
        QCOMPARE(gPhaseSettings[0].ImpReal, 21.f);
    }

    // The impedance box on a "." and a "," workstation, ended with Return or
    // taken as it stands by the down spin button (one milliohm less): a
    // number goes to the source in whole milliohms as the box then shows
    // it, held below the source's bound; the other notation's separator or
    // a letter is refused with the panel's message, nothing sent, and the
    // impedance in force is shown again.
    void impedanceOnBothWorkstations_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("spin");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<int>("sent");       // by Return; the spin button sends one less; -1: refused
        // The sent column is written for Return; the loops below derive the spin button's value
        // from it. The 299 comes from the bound of 300 that the test gives the source: the value
        // is held one milliohm under it.
        const struct {
            const char* name;
            const char* typed;
            int sent;
        } cases[] = {
            {"more decimals", "20.4", 20}, {"half", "20.5", 21},      {"exponent", "2e1", 20},
            {"other separator", "20#5", -1}, {"letter", "2O", -1}, {"above the bound", "500", 299},
        };
        // Two notations, two ways to finish the entry and six texts make 24 rows.
        for (QChar d : {QChar('.'), QChar(',')})
            for (bool spin : {false, true})
                for (const auto& c : cases) {
                    QString typed = QString::fromLatin1(c.typed);
                    // The order of the two replacements matters. For a comma workstation "20#5"
                    // must become "20.5", the wrong notation; replacing "#" first would produce a
                    // point that the second step turns into a comma, and the row would test a
                    // correct number.
                    typed.replace('.', d).replace('#', d == '.' ? ',' : '.');
                    int sent = c.sent;
                    // The spin button takes one milliohm off, so 20 becomes 19. Refused rows stay
                    // at -1. The row above the bound stays at 299, since 500 less one is 499,
                    // still too high and held to the same value.
                    if (spin && sent > 0 && sent < 299)
                        --sent;
                    QTest::addRow("%s, %s, '%c'", c.name, spin ? "spin button" : "Return", d.toLatin1())
                        << d << spin << typed << sent;
                }
    }
    void impedanceOnBothWorkstations()
    {
        QFETCH(QChar, decimal);
        QFETCH(bool, spin);
        QFETCH(QString, typed);
        QFETCH(int, sent);
        // The checks leave the function by returning, so the locale is put back in a destructor,
        // which runs on each of those ways out.
        struct Restore {
            ~Restore() { QLocale::setDefault(QLocale::c()); }
        } restore;
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        start(false);
        if (QTest::currentTestFailed())
            return;
        // Set by hand to match the locale chosen above, since the entry rule and the refusal
        // depend on the workstation's decimal character.
        gDecimalChar = decimal;
        gShowEntryErrors = true;
        // Fixes the source's bound at 300, which is what makes 500 come out as 299.
        src->overrideReply("outp:imp:real? max", "300");
        // Puts 17 in force, so that the refused rows have a definite value to fall back on. The
        // traffic of this entry is cleared away before the one under test.
        TYPE_RESISTIVE("17");
        dlg->shown.clear();
        src->clearLog();
        w->txtResistive->setText(typed);
        if (spin) {
            w->spnResistive_Click(1);
        } else {
            // 13 is the code of the Return key, given to the box's key handler directly.
            int key = 13;
            w->txtResistive_KeyPress(key);
        }
        if (sent < 0) {
            QCOMPARE(src->log(), QStringList{});
            QCOMPARE(dlg->messages(), QStringList{panel::EntryRefusedText()});
            QCOMPARE(w->txtResistive->text(), QString("17"));
            QCOMPARE(gPhaseSettings[0].ImpReal, 17.f);
            return;
        }
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(w->txtResistive->text(), QString::number(sent));
        QCOMPARE(src->log().last(), onBus(QStringList{"outp:imp:real " + QString::number(sent)}).last());
        QCOMPARE(src->phase(0).impReal, double(sent));
    }

    // ---- simulation: entry checks and refresh ----

    void entryChecks_data()
    {
        // Each row types one text into one box and says whether it is accepted, what the box shows
        // afterwards and what the setting holds. For a refused entry the last two are the state
        // from before, in the notation of the row's locale.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("box");
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<VoltRange>("range");
        QTest::addColumn<float>("userLow");  // the operator's AC limit of the low range
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("value");
        // the state before: 100 V AC, 50 V DC, 5 A, 0 degrees, 0 % offset, 60 Hz
        QTest::newRow("volt in range") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "120" << true << "120.0" << 120.0;
        QTest::newRow("volt at the low range's limit") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "150" << true << "150.0" << 150.0;
        QTest::newRow("volt above the low range") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "150.1" << false << "100.0" << 100.0;
        QTest::newRow("volt negative in AC") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "-1" << false << "100.0" << 100.0;
        QTest::newRow("volt not a number") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "abc" << false << "100.0" << 100.0;
        QTest::newRow("volt empty") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "" << false << "100.0" << 100.0;
        // 140 V would fit the range of 150 V but not the operator's 130, so the lower of the two
        // limits decides.
        QTest::newRow("volt above the user limit") << "." << "volt" << OutputMode::Ac << VoltRange::Low << 130.f << "140" << false << "100.0" << 100.0;
        QTest::newRow("volt high range") << "." << "volt" << OutputMode::Ac << VoltRange::High << 150.f << "300" << true << "300.0" << 300.0;
        QTest::newRow("volt above the high range") << "." << "volt" << OutputMode::Ac << VoltRange::High << 150.f << "301" << false << "100.0" << 100.0;
        QTest::newRow("volt comma") << "," << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "120,5" << true << "120,5" << 120.5;
        // In German notation the point groups thousands, so a lenient reading could make 1205 of
        // this text. The entry has to be refused, not converted.
        QTest::newRow("volt point in a comma locale") << "," << "volt" << OutputMode::Ac << VoltRange::Low << 150.f << "120.5" << false << "100,0" << 100.0;
        QTest::newRow("volt DC negative") << "." << "volt" << OutputMode::Dc << VoltRange::Low << 150.f << "-150" << true << "-150.0" << -150.0;
        // In DC the voltage may be negative, but the limit works on both sides: -150 V is accepted
        // and -250 V is beyond -200. The value before is now the 50 V of the DC setting, not the
        // 100 V of the AC one.
        QTest::newRow("volt DC below the user limit") << "." << "volt" << OutputMode::Dc << VoltRange::Low << 150.f << "-250" << false << "50.0" << 50.0;
        QTest::newRow("volt DC at the user limit") << "." << "volt" << OutputMode::Dc << VoltRange::Low << 150.f << "200" << true << "200.0" << 200.0;
        QTest::newRow("volt DC comma") << "," << "volt" << OutputMode::Dc << VoltRange::High << 150.f << "-48,5" << true << "-48,5" << -48.5;
        QTest::newRow("curr zero") << "." << "curr" << OutputMode::Ac << VoltRange::Low << 150.f << "0" << true << "0.00" << 0.0;
        QTest::newRow("curr at the maximum") << "." << "curr" << OutputMode::Ac << VoltRange::Low << 150.f << "6.5" << true << "6.50" << 6.5;
        QTest::newRow("curr above") << "." << "curr" << OutputMode::Ac << VoltRange::Low << 150.f << "6.51" << false << "5.00" << 5.0;
        QTest::newRow("curr comma") << "," << "curr" << OutputMode::Ac << VoltRange::Low << 150.f << "2,25" << true << "2,25" << 2.25;
        QTest::newRow("curr not a number") << "," << "curr" << OutputMode::Ac << VoltRange::Low << 150.f << "abc" << false << "5,00" << 5.0;
        QTest::newRow("phase lower bound") << "." << "phase" << OutputMode::Ac << VoltRange::Low << 150.f << "-360" << true << "-360.0" << -360.0;
        QTest::newRow("phase above") << "." << "phase" << OutputMode::Ac << VoltRange::Low << 150.f << "361" << false << "0.0" << 0.0;
        // Accepted at the bound itself and refused a hundredth beyond it on the negative side in
        // the next row.
        QTest::newRow("offset bound") << "." << "offset" << OutputMode::AcDc << VoltRange::Low << 150.f << "50" << true << "50.00" << 50.0;
        QTest::newRow("offset below") << "." << "offset" << OutputMode::AcDc << VoltRange::Low << 150.f << "-50.01" << false << "0.00" << 0.0;
        QTest::newRow("offset comma") << "," << "offset" << OutputMode::AcDc << VoltRange::Low << 150.f << "12,5" << true << "12,50" << 12.5;
        QTest::newRow("freq at the limit") << "." << "freq" << OutputMode::Ac << VoltRange::Low << 150.f << "1000" << true << "1000.0" << 1000.0;
        QTest::newRow("freq above the source") << "." << "freq" << OutputMode::Ac << VoltRange::Low << 150.f << "1000.1" << false << "60.0" << 60.0;
        QTest::newRow("freq below the source") << "." << "freq" << OutputMode::Ac << VoltRange::Low << 150.f << "15" << false << "60.0" << 60.0;
        QTest::newRow("freq comma") << "," << "freq" << OutputMode::Ac << VoltRange::Low << 150.f << "50,5" << true << "50,5" << 50.5;
    }
    void entryChecks()
    {
        QFETCH(QString, locale);
        QFETCH(QString, box);
        QFETCH(OutputMode, mode);
        QFETCH(VoltRange, range);
        QFETCH(float, userLow);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        QFETCH(double, value);
        // Locale, stored limit and allowed modes are all set before the start. The checks after it
        // confirm that the decimal character followed the locale.
        QLocale::setDefault(locale == "," ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        // QString::number() writes a point whatever the default locale is, so the stored limit has
        // the same form in the comma rows.
        store->set("UserLimits", "VACLow", QString::number(double(userLow)));
        allowAllModes();
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gDecimalChar, locale.at(0));
        QVERIFY(gShowEntryErrors);
        // The state is written straight into the globals, and refresh() then brings ranges, boxes
        // and sliders into line with it. Typing before that would be checked against the layout of
        // the mode and range that start-up left.
        gOutputMode = mode;
        gVoltRange = range;
        // A reference, not a copy: the values read from it after the entry are those the panel has
        // just written.
        PhaseSettingRec& a = gPhaseSettings[0];
        a.ACVolt = 100;
        a.DCVolt = 50;
        a.CurrLimit = 5;
        a.PhaseAngle = 0;
        a.DCOffset = 0;
        gFrequency = 60;
        refresh();
        QCOMPARE(gCurrentMax, 6.5f);

        QLineEdit* edit = box == "volt" ? w->txtAmpc : box == "curr" ? w->txtCurc : box == "phase" ? w->txtPhsc
                        : box == "offset" ? w->txtOffset : w->txtFreq;
        type(edit, text);
        // Picks the setting that belongs to the box. The voltage box serves two of them, the DC
        // voltage in DC mode and the AC voltage in the others, so the mode decides where to look.
        const double state = box == "volt" ? double(mode == OutputMode::Dc ? a.DCVolt : a.ACVolt)
                           : box == "curr" ? double(a.CurrLimit) : box == "phase" ? double(a.PhaseAngle)
                           : box == "offset" ? double(a.DCOffset) : double(gFrequency);
        // Both sides are brought to float, the type the settings are kept in.
        QCOMPARE(float(state), float(value));
        QCOMPARE(edit->text(), shown);
        QCOMPARE(dlg->messages(), accepted ? QStringList{} : QStringList{panel::EntryRefusedText()});
        if (!dlg->shown.isEmpty()) {
            QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
            QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        }
    }

    void refusalWithoutMessage()
    {
        // The preference is stored before the start, which loads it, as the check of
        // gShowEntryErrors shows.
        store->set("UserPreferences", "DisplayEntryErrors", "0");
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!gShowEntryErrors);
        gPhaseSettings[0].CurrLimit = 2;
        refresh();
        type(w->txtCurc, "abc");
        // Switching the messages off must not switch off the refusal: the text is still replaced
        // by the 2 A in force.
        QCOMPARE(w->txtCurc->text(), QString("2.00"));
        QVERIFY(dlg->shown.isEmpty());
    }

    // Without a link the impedance bound is never answered: the value stays
    // instead of becoming -1.
    void impedanceWithoutLink()
    {
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        TYPE_RESISTIVE("500");
        QCOMPARE(w->txtResistive->text(), QString("500"));
        // The value goes to all phases. With a bound of 300 the same 500 would have been held to
        // 299.
        for (const PhaseSettingRec& p : gPhaseSettings)
            QCOMPARE(p.ImpReal, 500.f);
        w->spnResistive_Click(0);
        QCOMPARE(gPhaseSettings[0].ImpReal, 501.f);
        // 501 is in force at this point, so the 17 is not the old value coming back: an entry
        // below the lowest impedance is raised to it. At the other end 1000 is the highest, and
        // one step up leaves it there.
        TYPE_RESISTIVE("5");
        QCOMPARE(w->txtResistive->text(), QString("17"));
        TYPE_RESISTIVE("1000");
        w->spnResistive_Click(0);
        QCOMPARE(w->txtResistive->text(), QString("1000"));
    }

    void modeChangeWithoutLink()
    {
        allowAllModes();
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        // Values other than zero, so that the zeros checked after the mode change are the work of
        // the change.
        gPhaseSettings[0].ACVolt = 100;
        gPhaseSettings[0].DCOffset = 5;
        refresh();
        w->optMode[1]->click();
        QCOMPARE(gOutputMode, OutputMode::Dc);
        QCOMPARE(gSenseCoupDC, SenseCoupling::Dc);
        // All phases are cleared, those not in use included, so no voltage from the old mode can
        // turn up when they are used later.
        for (const PhaseSettingRec& p : gPhaseSettings) {
            QCOMPARE(p.ACVolt, 0.f);
            QCOMPARE(p.DCVolt, 0.f);
            QCOMPARE(p.DCOffset, 0.f);
        }
        QCOMPARE(w->optRange[0]->text(), QString("200 V"));
        QCOMPARE(w->optRange[1]->text(), QString("400 V"));
        // In DC the slider runs to both sides of zero, ±2000 tenths for the 200 V range. In AC+DC,
        // further down, it starts at 0 again.
        QCOMPARE(w->hscAmp->minimum(), -2000);
        QCOMPARE(w->hscAmp->maximum(), 2000);
        QVERIFY(w->fraFreq->isHidden());
        QVERIFY(w->hscPhase->isHidden());
        QCOMPARE(w->txtAmpc->text(), QString("0.0"));
        // Without a source to ask, the highest voltage has to come from the range itself.
        QCOMPARE(gMaxVoltages[0], 200.f);

        // AC+DC shows the offset row
        w->optMode[2]->click();
        QVERIFY(!w->txtOffset->isHidden());
        QVERIFY(w->txtOffset->isEnabled());
        QVERIFY(!w->lblPDC->isHidden());
        QCOMPARE(w->hscAmp->minimum(), 0);
    }

    // A refresh that shows a loaded state in another mode keeps its values.
    void refreshInAnotherModeKeepsTheState()
    {
        allowAllModes();
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        // The mode is changed in the settings and not by a click. The refresh then has to check
        // the DC button without the effects of a click, which would set these voltages to 0.
        gOutputMode = OutputMode::Dc;
        gPhaseSettings[0].DCVolt = -48;
        gPhaseSettings[0].ACVolt = 100;
        refresh();
        QVERIFY(w->optMode[1]->isChecked());
        QCOMPARE(gPhaseSettings[0].DCVolt, -48.f);
        QCOMPARE(gPhaseSettings[0].ACVolt, 100.f);
        QCOMPARE(w->txtAmpc->text(), QString("-48.0"));
        // -48.0 V in tenths: the sign must survive in the slider as well as in the box.
        QCOMPARE(w->hscAmp->value(), -480);
    }

    void offsetEntry()
    {
        allowAllModes();
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        gOutputMode = OutputMode::AcDc;
        gPhaseSettings[0].ACVolt = 120;
        refresh();
        // An offset of 10 % on 120 V gives the 12.0 in the second label. The voltage is therefore
        // set before the entry.
        type(w->txtOffset, "10");
        QCOMPARE(w->lblOffset[0]->text(), QString("10.00"));
        QCOMPARE(w->lblDCPctAC[0]->text(), QString("12.0"));
        QCOMPARE(gPhaseSettings[0].DCOffset, 10.f);
        QCOMPARE(w->hscOffset->value(), 100);
    }

    void phaseSelection()
    {
        startSimulated(4);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(w->lblPhs[2]->text(), QString("120.0"));
        // Choosing a phase loads its angle into the box and the slider. The setting is checked
        // afterwards because moving the slider must not write an angle back.
        w->optPhaseSelect[2]->click();
        QCOMPARE(w->txtPhsc->text(), QString("120.0"));
        QCOMPARE(w->hscPhase->value(), 1200);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.f);
        type(w->txtPhsc, "125");
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 125.f);
        QCOMPARE(w->lblPhs[2]->text(), QString("125.0"));
        // Only the phase chosen takes the typed angle; A still has its own.
        QCOMPARE(gPhaseSettings[0].PhaseAngle, 0.f);

        // early firmware keeps phase A at 0 degrees
        gFirmwareRev = 0.01f;
        // Selects A, so the angle typed next is meant for the phase that must not move: the 30
        // degrees reach neither the setting nor the label.
        w->optPhaseSelect[0]->click();
        type(w->txtPhsc, "30");
        QCOMPARE(gPhaseSettings[0].PhaseAngle, 0.f);
        QCOMPARE(w->lblPhs[0]->text(), QString("0.0"));
    }

    // In a "," workstation the phase selector copies the label's text as it
    // stands and moves the slider to the label's leading number read with
    // "."; an angle typed then goes to the selected phase.
    void phaseSelectionInCommaNotation()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        startSimulated(4);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gDecimalChar, QChar(','));
        gPhaseSettings[2].PhaseAngle = 120.5f;
        refresh();
        QCOMPARE(w->lblPhs[2]->text(), QString("120,5"));
        w->optPhaseSelect[2]->click();
        QCOMPARE(w->txtPhsc->text(), QString("120,5"));
        // Reading "120,5" with a point stops at the comma, which gives 120 and position 1200. The
        // setting must keep its 120.5 all the same, so the slider's rounder value may not flow
        // back.
        QCOMPARE(w->hscPhase->value(), 1200);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.5f);
        type(w->txtPhsc, "125,5");
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 125.5f);
        QCOMPARE(w->lblPhs[2]->text(), QString("125,5"));
        // A typed angle is read in the workstation's notation, so here the slider does get the
        // half degree.
        QCOMPARE(w->hscPhase->value(), 1255);
        QVERIFY(dlg->shown.isEmpty());
    }

    void refreshShowsTheState()
    {
        startSimulated(4);
        if (QTest::currentTestFailed())
            return;
        // Mixes valid settings with values out of bounds, as a loaded state could bring them. The
        // refresh has to show the former unchanged and correct the latter without opening a
        // dialog.
        gAlcMode = AlcMode::Regulate;
        gOutputOn = RelayState::Closed;
        gFrequency = 1200;       // above the source's 1000 Hz
        gPhaseSettings[0].ACVolt = 310;  // above the low range
        gPhaseSettings[1].ACVolt = 310;
        gPhaseSettings[0].PhaseAngle = 400;
        gPhaseSettings[1].WaveIndex = 5;  // the catalog holds three shapes
        gPhaseSettings[2].WaveIndex = 2;
        gPhaseSettings[2].ClipThd = 50;   // beyond the list
        w->cmbNvm->setCurrentIndex(12);
        refresh();
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(w->windowTitle(), QString("Torvimo - ") + gModelName + " S/N: " + gSerialNumber + " [FW = 0.3]");
        // The refresh sets the check boxes from the mode; that must not run their click handling,
        // or gAlcMode would no longer be Regulate below.
        QVERIFY(w->chkALC->isChecked());
        QVERIFY(!w->chkALCTrip->isChecked());
        QVERIFY(w->chkALCTrip->isEnabled());
        QCOMPARE(gAlcMode, AlcMode::Regulate);
        QVERIFY(w->optRelay[1]->isChecked());
        QVERIFY(w->optRelay[1]->styleSheet().contains("255, 0, 0"));
        QCOMPARE(w->statusPanelText(4), QString("Output ON"));
        QCOMPARE(gFrequency, 1000.f);
        // Phase A's 310 V is lowered to the 150 V of the low range, while the same 310 in phase B
        // stays. The refresh does not correct the voltage of every phase.
        QCOMPARE(gPhaseSettings[0].ACVolt, 150.f);
        QCOMPARE(gPhaseSettings[1].ACVolt, 310.f);
        QCOMPARE(gPhaseSettings[0].PhaseAngle, 360.f);
        QCOMPARE(gPhaseSettings[1].WaveIndex, 0);
        QCOMPARE(w->cmbWave[1]->currentIndex(), 0);
        // An index of -1 means that nothing is selected: a clip value not in the list is left
        // blank rather than shown as a neighbouring one.
        QCOMPARE(w->cmbClip[2]->currentIndex(), -1);
        QVERIFY(!w->fraClip->isHidden());
        QVERIFY(!w->cmbClip[2]->isHidden());
        // The clip list belongs to the phase whose waveform index is 2. Phase B fell back to index
        // 0, so its list stays hidden.
        QVERIFY(w->cmbClip[1]->isHidden());
        QCOMPARE(w->cmbNvm->currentIndex(), 12);
        // With 10 as the last register the list holds 0 to 10, eleven entries. The 12 selected
        // before no longer exists, and the selection moves to the last one left.
        gLastRegister = 10;
        refresh();
        QCOMPARE(w->cmbNvm->currentIndex(), 10);
        QCOMPARE(w->cmbNvm->count(), 11);

        gOutputOn = RelayState::Open;
        refresh();
        QCOMPARE(w->statusPanelText(4), QString("Output OFF"));
        QVERIFY(w->optRelay[1]->styleSheet().contains("0, 0, 0"));

        // following an external clock: no frequency slider, no limits
        gOptions[Option::ClockAux] = true;
        // Takes the option and the setting together; switching the setting off again has to bring
        // the slider and limits back.
        gAuxSync = true;
        refresh();
        QVERIFY(w->hscFreq->isHidden());
        QVERIFY(w->lblFmin->isHidden());
        QVERIFY(!w->lblFreq->isHidden());
        gAuxSync = false;
        refresh();
        QVERIFY(!w->hscFreq->isHidden());
        // The blank in front of the number is part of the label's text.
        QCOMPARE(w->lblFMax->text(), QString(" 1000"));
    }

    // The refresh selects the buttons of the settings in force, the phase
    // mode and the protection mode among them.
    void refreshSelectsTheButtonsInForce()
    {
        startSimulated(4);
        if (QTest::currentTestFailed())
            return;
        // The phase mode can be changed on units with this option, so it is switched on before the
        // mode is set.
        gOptions[Option::PhaseMode] = true;
        gThreePhase = PhaseMode::Single;
        gCurrProtOn = ProtectionMode::Trip;
        refresh();
        QVERIFY(w->optPhase[0]->isChecked());
        QVERIFY(w->optProt[1]->isChecked());
        QVERIFY(w->chkPh[1]->isHidden());
        // The second half turns both settings round, so each button is seen being selected while
        // the other of its pair was on.
        gThreePhase = PhaseMode::Three;
        gCurrProtOn = ProtectionMode::ConstantCurrent;
        refresh();
        QVERIFY(w->optPhase[1]->isChecked());
        QVERIFY(w->optProt[0]->isChecked());
        QVERIFY(!w->chkPh[1]->isHidden());
        // Checking a button from the program must not act like a click: both settings have to be
        // as they were written.
        QCOMPARE(gThreePhase, PhaseMode::Three);
        QCOMPARE(gCurrProtOn, ProtectionMode::ConstantCurrent);
        QVERIFY(dlg->shown.isEmpty());
    }

    void optionDependentItems()
    {
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        // Takes the place of the watt-hour menu entry, so the test can see the window show and
        // hide it.
        QAction wattHour;
        w->SetMenuItem("mnuMWattHour", &wattHour);
        // Starts from a unit without options, so what appears in the second half can be traced to
        // the options set there.
        gOptions.fill(0);
        gModelIndex = 100;
        refresh();
        // The position is given as the message, because a failure inside the loop would not
        // otherwise tell which toolbar entry was visible.
        for (int pos = 20; pos <= 26; ++pos)
            QVERIFY2(!w->toolbarEntry(pos)->isVisible(), qPrintable(QString::number(pos)));
        QVERIFY(w->toolbarEntry(28)->isVisible());
        QVERIFY(w->toolbarEntry(13)->isVisible());   // waveforms of a sibling-series unit
        QVERIFY(!w->toolbarEntry(17)->isVisible());  // no harmonic analysis
        QVERIFY(w->fraWave->isHidden());             // the mode layout wants the advanced option
        QVERIFY(!wattHour.isVisible());
        QVERIFY(w->fraImpedance->isHidden());

        gOptions[Option::Mil704] = true;
        gOptions[Option::WattHour] = true;
        gOptions[Option::Advanced] = true;
        gOptions[Option::PhaseMode] = true;
        gVivuOption = true;
        gModelIndex = 1;
        refresh();
        QVERIFY(w->toolbarEntry(22)->isVisible());
        // An option brings up its own entry and not its neighbours: 22 appears with the option set
        // above, 21 stays hidden.
        QVERIFY(!w->toolbarEntry(21)->isVisible());
        QVERIFY(w->toolbarEntry(17)->isVisible());
        QVERIFY(!w->fraWave->isHidden());
        QVERIFY(!w->fraVivu->isHidden());
        QVERIFY(!w->fraPhase->isHidden());
        QVERIFY(wattHour.isVisible());
    }
};

// Builds the main function that starts the application and runs the tests. The generated code is
// included below it because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestFrontPanel)
#include "tst_frontpanel.moc"

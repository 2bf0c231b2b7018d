/*
 * Drives the front panel through its own widgets and then checks four places at once: the commands
 * logged by the emulated source, the source's resulting state, the program's global settings and
 * what the panel displays. A test first shapes the source's state through a start helper, then
 * moves a combo box, clicks a button or types a value, and compares the log line by line, so the
 * order of commands is part of what is tested. Data rows carry the expected command list beside
 * the input, and onBus() turns that list into the form the bus logs. Queries that go unanswered
 * are simulated in the source, to show which value the panel keeps in that case.
 */
#include "FrontPanelFixture.h"

// The front panel's waveform, clip, impedance, ALC and register controls and
// its refresh from the source, against the emulated source.
class TestFrontPanelControls : public FrontPanelFixture {
    Q_OBJECT

private slots:
    void initTestCase() { useDataDir(); }
    // Qt Test calls init() and cleanup() around each data row, not once per test function, so a
    // row starts from a freshly built panel and source.
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    // ---- waveform, clip, impedance, ALC, registers ----

    void waveformChange_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<int>("phase");
        QTest::addColumn<double>("volts");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("expected");
        // The zeroing sequence that has to come before the shape change. It stands in front of the
        // function command in the two 100 V rows, because 100 V is above the 75 V guard; the 70 V
        // rows are below it and go straight to the function command.
        const QStringList zero = {"volt:ac 0.0", CM, "volt:ac 0.0", CM};
        QTest::newRow("square above half the range: 0 V first")
            << false << 0 << 100.0 << 1 << true
            << zero + QStringList{"inst:coup none;:inst:nsel 1;:func squ", "syst:err?", "inst:coup none;:inst:nsel 1;:volt? max"};
        QTest::newRow("clipped sine above half the range")
            << false << 0 << 100.0 << 2 << true
            << zero + QStringList{"inst:coup none;:inst:nsel 1;:func csin", "syst:err?", "inst:coup none;:inst:nsel 1;:volt? max"};
        QTest::newRow("square at 70 V") << false << 0 << 70.0 << 1 << true
                                        << QStringList{"inst:coup none;:inst:nsel 1;:func squ", "syst:err?",
                                                       "inst:coup none;:inst:nsel 1;:volt? max"};
        QTest::newRow("stored waveform") << false << 0 << 70.0 << 3 << true
                                         << QStringList{"inst:coup none;:inst:nsel 1;:func SAW1", "syst:err?",
                                                        "inst:coup none;:inst:nsel 1;:volt? max"};
        QTest::newRow("phase B") << true << 1 << 70.0 << 1 << true
                                 << QStringList{"inst:nsel 2;:func squ", "syst:err?", "inst:coup none;:inst:nsel 2;:volt? max"};
        // The list position still changes and the highest voltage is still asked for, but no func
        // command and no error query go out.
        QTest::newRow("without the advanced option nothing is sent")
            << false << 0 << 70.0 << 1 << false << QStringList{"inst:coup none;:inst:nsel 1;:volt? max"};
    }
    void waveformChange()
    {
        QFETCH(bool, three);
        QFETCH(int, phase);
        QFETCH(double, volts);
        QFETCH(int, position);
        QFETCH(bool, advanced);
        QFETCH(QStringList, expected);
        // Has to be stored before start(), since the panel takes the setting over while it loads;
        // the check of mWaveformProtection below confirms that it arrived.
        store->set("Protection", "Waveform", "1");
        start(three, [&](EmulatedSource::State& s) {
            s.out.voltRange = 150;  // low range: the guard is at 75 V
            for (auto& p : s.out.phases)
                p.acVolt = volts;
            s.waveforms.append({"SAW1", {0.0, 1.0}});
            // Option 2 decides whether the source's stored waveforms reach the list and whether a
            // shape command is sent.
            s.options[2] = advanced ? 1 : 0;
        });
        // A failed QVERIFY or QCOMPARE inside a helper returns from the helper alone. Without this
        // test the body would carry on with a panel that was not set up.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->mWaveformProtection);
        QCOMPARE(gVoltRange, VoltRange::Low);
        // Three built-in shapes plus SAW1 make 4 entries; without the option SAW1 is left out and
        // 3 remain.
        QCOMPARE(w->cmbWave[phase]->count(), advanced ? 4 : 3);
        // Changing the index in code runs the same handler as the operator's choice, so everything
        // logged from here on comes from this one step.
        w->cmbWave[phase]->setCurrentIndex(position);
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gPhaseSettings[phase].WaveIndex, position);
        if (advanced) {
            // Indexed by list position, so the order must match the combo box: 1 is the square, 2
            // the clipped sine and 3 the first stored waveform.
            const char* shapes[] = {"SINUSOID", "SQUARE", "CSINUSOID", "SAW1"};
            QCOMPARE(src->phase(phase).function, QString(shapes[position]));
        }
        // Derived from the row's own command list, so the expected voltage cannot drift from the
        // expected commands: a list that opens with the 0 V command leaves the source at 0 V, any
        // other leaves it at the row's voltage.
        const bool zeroed = expected.first() == "volt:ac 0.0";
        QCOMPARE(src->phase(phase).acVolt, zeroed ? 0.0 : volts);
        QCOMPARE(w->fraClip->isHidden(), position != 2);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The whole-panel refresh (after a menu's dialog or a waveform window)
    // with a step of its catalog read-back unanswered: the user waveform
    // running on phase A stays in the list and selected, its distortion
    // level stays, nothing goes back to the source for them, and the
    // operator is told which query went unanswered.
    void refreshWithTheCatalogUnanswered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("told");
        QTest::newRow("trac:cat?") << "trac:cat?" << "trac:cat?";
        // The source matches the bare query, while the operator's message names the line as it was
        // sent, with its phase selection in front; hence two columns.
        QTest::newRow("func:csin? thd") << "func:csin? thd" << "inst:nsel 1;:func:csin? thd";
    }
    void refreshWithTheCatalogUnanswered()
    {
        QFETCH(QString, query);
        QFETCH(QString, told);
        start(false, [](EmulatedSource::State& s) {
            s.waveforms.append({"MYWAVE", {0.0, 1.0}});
            s.out.phases[0].function = "MYWAVE";
            s.out.phases[0].clipThd = 12;
        });
        if (QTest::currentTestFailed())
            return;
        // The state before the refresh, checked first so that the same values afterwards mean
        // "kept" and not "never loaded". Slot 3 is the first one behind the three built-in shapes.
        QCOMPARE(gPhaseSettings[0].WaveIndex, 3);
        QCOMPARE(w->cmbWave[0]->currentText(), QString("MYWAVE"));
        QCOMPARE(gPhaseSettings[0].ClipThd, 12);
        // Placed after start(), whose own read-back needs a proper answer; the silence then falls
        // into the refresh that follows.
        src->overrideReply(query, QByteArray(), true, 1);
        refresh();
        QCOMPARE(gWaveformNames[3], QString("MYWAVE"));
        QCOMPARE(gPhaseSettings[0].WaveIndex, 3);
        QCOMPARE(w->cmbWave[0]->currentText(), QString("MYWAVE"));
        QCOMPARE(gPhaseSettings[0].ClipThd, 12);
        // Each logged line must be a query or a probe of a silent source. A setting command here
        // would mean that the panel had written a half-read state back to the source.
        for (const QString& line : src->log())
            QVERIFY2(line.contains('?') || exchange::IsProbeLine(line.trimmed()), qPrintable(line));
        QCOMPARE(src->phase(0).function, QString("MYWAVE"));
        // Comparing the whole filtered list also proves that the message came once and names no
        // other query.
        QCOMPARE(dlg->messages().filter("did not answer"), QStringList{UnansweredReadBacksText({told})});
    }

    void clipLevel_data()
    {
        QTest::addColumn<bool>("relayClosed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("level");
        QTest::newRow("relay open") << false << false << QStringList{"inst:nsel 2;:func:csin 12 thd ", "syst:err?"} << 12;
        // An empty command list and level 10: the refused change is taken back in the list, in
        // memory and at the source alike.
        QTest::newRow("relay closed, No") << true << false << QStringList{} << 10;
        // Yes: the source drops to 0 V for the change and the panel shows it
        // (the voltage slider's move sends 0 V to the ticked phases)
        QTest::newRow("relay closed, Yes")
            << true << true
            << QStringList{"inst:nsel 2;:func:csin 12 thd ", "syst:err?", "inst:coup none;:inst:nsel 1;:volt:ac 0.0",
                           "inst:nsel 2;:volt:ac 0.0", "inst:nsel 3;:volt:ac 0.0", CM}
            << 12;
    }
    void clipLevel()
    {
        QFETCH(bool, relayClosed);
        QFETCH(bool, answer);
        QFETCH(QStringList, expected);
        QFETCH(int, level);
        start(true, [&](EmulatedSource::State& s) { s.out.outputOn = relayClosed; });
        if (QTest::currentTestFailed())
            return;
        // The list index is the distortion level itself: the panel starts at 10, and choosing
        // index 12 sends "csin 12 thd".
        QCOMPARE(w->cmbClip[1]->currentIndex(), 10);
        // Scripted before the change, because the question is asked from inside the index-change
        // handler.
        dlg->answers = {answer};
        w->cmbClip[1]->setCurrentIndex(12);
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gPhaseSettings[1].ClipThd, level);
        // After a No the handler has to move the list back from 12 to 10, and doing so must not
        // send a command or ask a second time; the log above and the dialog count below cover
        // both.
        QCOMPARE(w->cmbClip[1]->currentIndex(), level);
        QCOMPARE(src->phase(1).clipThd, level);
        if (relayClosed) {
            QCOMPARE(dlg->shown.size(), 1);
            QCOMPARE(dlg->shown[0].text, QString("WARNING: Changing clip level will require output voltage\r\n"
                                                 "to be dropped to 0 V. Do you wish to proceed?"));
            // The change was made on phase B, yet phase A is checked: the drop to 0 V goes to all
            // three phases, and a No leaves the 120 V alone.
            QCOMPARE(gPhaseSettings[0].ACVolt, answer ? 0.f : 120.f);
        }
    }

    // Choosing the clipped sine selects the phase's level when the list
    // holds it and no item otherwise; no item is no level: the level in
    // memory stays and no clip command goes out for it.
    void clippedSineWithALevelBeyondTheList()
    {
        start(true, [](EmulatedSource::State& s) { s.options[2] = 1; });
        if (QTest::currentTestFailed())
            return;
        // Written straight into memory, past the list, which has no item for 50.
        gPhaseSettings[2].ClipThd = 50;
        w->cmbWave[2]->setCurrentIndex(ClippedSineSlot);
        // The shape command goes out for phase C without a "func:csin ... thd" line behind it.
        // Clearing the list selection to -1 fires its change handler too, and that handler must
        // not take -1 for a level.
        QCOMPARE(src->log(), onBus({"inst:nsel 3;:func csin", "syst:err?", "inst:coup none;:inst:nsel 3;:volt? max"}));
        QCOMPARE(w->cmbClip[2]->currentIndex(), -1);
        QCOMPARE(gPhaseSettings[2].ClipThd, 50);
        QVERIFY(!w->fraClip->isHidden());
        QVERIFY(!w->cmbClip[2]->isHidden());
        QVERIFY(dlg->shown.isEmpty());
    }

    // In single-phase mode a waveform change shows no clipped-sine box of
    // phase B or C, whatever waveform those phases kept.
    void clipBoxesOfPhasesOutOfUseStayHidden()
    {
        startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gThreePhase, PhaseMode::Single);
        gOptions[Option::Advanced] = false;
        // Set in memory without the combo boxes, so that no handler runs and phases B and C merely
        // look as if they had kept the clipped sine from three-phase use.
        gPhaseSettings[1].WaveIndex = ClippedSineSlot;
        gPhaseSettings[2].WaveIndex = ClippedSineSlot;
        // Phase A goes to the square first: with the clipped sine left on B and C alone, the whole
        // frame has to stay hidden.
        w->cmbWave[0]->setCurrentIndex(1);
        QCOMPARE(gPhaseSettings[0].WaveIndex, 1);
        QVERIFY(w->fraClip->isHidden());
        QVERIFY(w->cmbClip[1]->isHidden());
        QVERIFY(w->cmbClip[2]->isHidden());
        // Now phase A itself needs the frame, which must appear with the box of phase A while the
        // box of phase B stays hidden inside it.
        w->cmbWave[0]->setCurrentIndex(ClippedSineSlot);
        QVERIFY(!w->fraClip->isHidden());
        QVERIFY(!w->cmbClip[0]->isHidden());
        QVERIFY(w->cmbClip[1]->isHidden());
    }

    // Programmable impedance and ALC exclude each other, and the order on the bus matters: the one
    // in force is switched off before the other is switched on. The test goes through the change
    // in both directions.
    void impedanceExcludesAlc()
    {
        start(false, [](EmulatedSource::State& s) { s.out.alc = 1; });
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->chkALC->isChecked());
        QVERIFY(w->chkALCTrip->isChecked());
        QCOMPARE(w->txtResistive->text(), QString("17"));
        w->chkImpedance->click();
        // The ALC is off before "outp:imp:stat on", and the highest resistance is asked for before
        // the value 17 is sent, since that answer limits what may be sent.
        QCOMPARE(src->log(), onBus(QStringList{"volt:alc off", "syst:err?", "volt:alc off", "outp:imp:stat on",
                                          "outp:imp:real? max", "inst:coup none", "outp:imp:real 17"}));
        QVERIFY(!w->chkALC->isChecked());
        QVERIFY(!w->chkALCTrip->isChecked());
        QVERIFY(!w->chkALCTrip->isEnabled());
        QVERIFY(w->txtResistive->isEnabled());
        QCOMPARE(gAlcMode, AlcMode::Off);
        QCOMPARE(src->state().out.alc, 0);
        QVERIFY(src->state().out.impedanceOn);
        // A single box serves all phases, so the flag is set in each phase record, in single-phase
        // mode too.
        for (const PhaseSettingRec& p : gPhaseSettings)
            QCOMPARE(p.ImpOn, true);

        // the ALC back on switches the impedance off before its own command
        src->clearLog();
        w->chkALC->click();
        QCOMPARE(src->log(), onBus(QStringList{"outp:imp:stat off", "volt:alc reg", "syst:err?"}));
        QVERIFY(!src->state().out.impedanceOn);
        QVERIFY(!w->txtResistive->isEnabled());
    }

    // Two boxes make up three states of the source: the ALC box alone gives 2 (regulate), the trip
    // box on top of it gives 1 (on), and clearing the ALC box gives 0 (off). The trip box can be
    // used only while the ALC is on. The log shows an error query after the commands of the ALC
    // box but none after those of the trip box.
    void alcBoxes()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!w->chkALCTrip->isEnabled());
        w->chkALC->click();
        QCOMPARE(src->state().out.alc, 2);
        w->chkALCTrip->click();
        QCOMPARE(src->state().out.alc, 1);
        w->chkALCTrip->click();
        QCOMPARE(src->state().out.alc, 2);
        w->chkALC->click();
        QCOMPARE(src->state().out.alc, 0);
        QCOMPARE(src->log(), onBus(QStringList{"volt:alc reg", "syst:err?", "volt:alc on", "volt:alc reg", "volt:alc off",
                                          "syst:err?"}));
        QVERIFY(!w->chkALCTrip->isEnabled());
        QCOMPARE(gAlcMode, AlcMode::Off);
        QCOMPARE(w->statusPanelText(1), QString("Ready..."));
    }

    void flickerImpedance_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<QByteArray>("boundReply");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("shown");
        // An empty reply stands for the source's own bound, which lets the flicker value of 400
        // milliohm through unchanged.
        QTest::newRow("single phase") << false << QByteArray() << QStringList{"outp:imp:real 400"} << "400";
        QTest::newRow("three phase")
            << true << QByteArray()
            << QStringList{"inst:nsel 1;:outp:imp:real 240", "inst:nsel 2;:outp:imp:real 240", "inst:nsel 3;:outp:imp:real 240"}
            << "240";
        // A value above the bound goes out as the bound less one: a bound of 300 turns 400 into
        // 300 - 1 = 299.
        QTest::newRow("lowered below the source's bound") << false << QByteArray("300") << QStringList{"outp:imp:real 299"}
                                                           << "299";
    }
    void flickerImpedance()
    {
        QFETCH(bool, three);
        QFETCH(QByteArray, boundReply);
        QFETCH(QStringList, values);
        QFETCH(QString, shown);
        start(three);
        if (QTest::currentTestFailed())
            return;
        // Passing the empty reply on would replace the source's own answer, so the override is set
        // just for the row that brings a bound.
        if (!boundReply.isEmpty())
            src->overrideReply("outp:imp:real? max", boundReply);
        QVERIFY(!w->flickerInForce());
        w->cmdFlickZ->click();
        QCOMPARE(src->log(), onBus(QStringList({"outp:imp:real? max", "inst:coup none"}) + values));
        QCOMPARE(w->txtResistive->text(), shown);
        QVERIFY(w->flickerInForce());
        QCOMPARE(gPhaseSettings[0].ImpOn, false);  // the on/off state is not touched
        // a manual change gives the button its standard face back
        TYPE_RESISTIVE("100");
        QVERIFY(!w->flickerInForce());
    }

    // An impedance-bound question that goes unanswered keeps the bound in
    // force instead of sending -1 milliohm.
    void impedanceBoundKeptWhenQueryTimesOut()
    {
        // The first entry learns the bound: 500 against 300 gives 299. The second entry gets no
        // answer and must come to 299 again; an answer read as 0 would give 0 - 1 = -1.
        start(false);
        if (QTest::currentTestFailed())
            return;
        src->overrideReply("outp:imp:real? max", "300");
        TYPE_RESISTIVE("500");
        // Shortens the bus time-out so that the unanswered question costs little test time.
        bus->setMaxWaitMs(50);
        src->setNoReply(true);  // the bound question times out
        TYPE_RESISTIVE("500");
        src->setNoReply(false);
        const QStringList one = {"outp:imp:real? max", "inst:coup none", "outp:imp:real 299"};
        // Both entries put the same three lines on the bus, so the query is repeated for each
        // entry even though a bound is already known.
        QCOMPARE(src->log(), onBus(one + one));
        QCOMPARE(w->txtResistive->text(), QString("299"));
        QCOMPARE(gPhaseSettings[0].ImpReal, 299.f);
        QCOMPARE(src->phase(0).impReal, 299.0);
    }

    // With no bound learned before and none answered now, the flicker value of 400 goes out uncut
    // and no dialog comes up. The silent source still takes commands, which is why its resistance
    // can be checked afterwards.
    void impedanceBoundNeverAnswered()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        bus->setMaxWaitMs(50);
        src->setNoReply(true);
        w->cmdFlickZ->click();
        src->setNoReply(false);
        QCOMPARE(src->log(), onBus(QStringList{"outp:imp:real? max", "inst:coup none", "outp:imp:real 400"}));
        QCOMPARE(src->phase(0).impReal, 400.0);
        QVERIFY(dlg->shown.isEmpty());
    }

    void registerSaveAndRecall()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        // The list index is the register number sent with *sav and *RCL, so the 16 entries stand
        // for registers 0 to 15.
        QCOMPARE(w->cmbNvm->count(), 16);
        w->cmbNvm->setCurrentIndex(3);
        w->cmdSave->click();
        QCOMPARE(src->log(), onBus(QStringList{"*sav 3", "syst:err?"}));
        QVERIFY(dlg->shown.isEmpty());

        // Changes the source behind the panel's back. The 120 V and 60 Hz expected after the
        // recall can then come from nothing but the register.
        src->withState([](EmulatedSource::State& s) {
            s.out.phases[0].acVolt = 50;
            s.out.frequency = 400;
        });
        src->clearLog();
        w->cmdRecall->click();
        // The order is recall, error check, settings, then the waveform catalog and the highest
        // current. The error check comes first because a failed recall must not be followed by a
        // read-back.
        QStringList expected = {"*RCL 3", "syst:err?"};
        expected += kSinglePhaseReadBack;
        expected << "trac:cat?" << "inst:nsel 1;:func:csin? thd" << CM;
        QCOMPARE(src->log(), onBus(expected));
        QCOMPARE(gPhaseSettings[0].ACVolt, 120.f);
        QCOMPARE(gFrequency, 60.f);
        QCOMPARE(w->txtAmpc->text(), QString("120.0"));
        QCOMPARE(w->txtFreq->text(), QString("60.0"));
        // The button and mPanelReady have to be back in their working state after the read-back,
        // or the panel would stay unusable.
        QVERIFY(w->cmdRecall->isEnabled());
        QCOMPARE(w->mPanelReady, true);
        QCOMPARE(w->cmbNvm->currentIndex(), 3);  // the register stays chosen

        // an empty register: the error and no read-back
        w->cmbNvm->setCurrentIndex(7);
        src->clearLog();
        w->cmdRecall->click();
        QCOMPARE(src->log(), onBus(QStringList{"*RCL 7", "syst:err?", "syst:err?"}));
        QCOMPARE(dlg->messages(), QStringList{"\r\n-221,\"Settings conflict\" Register may be empty."});
        QVERIFY(w->cmdRecall->isEnabled());
    }

    // The front-panel lock box: on GPIB remote enable and "ABORT" lock the
    // panel and local enable unlocks it; on LAN "syst:rem" and "syst:loc";
    // without a link the operator is told and nothing else happens.
    void frontPanelLock_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::newRow("GPIB") << LinkKind::Gpib;
        QTest::newRow("LAN") << LinkKind::Lan;
        QTest::newRow("no link") << LinkKind::None;
    }
    void frontPanelLock()
    {
        QFETCH(LinkKind, link);
        if (link == LinkKind::Gpib)
            start(false);
        else if (link == LinkKind::Lan)
            startLan(false);
        else
            startSimulated(1);
        if (QTest::currentTestFailed())
            return;
        // from locked: unlock, then lock again
        w->frontLockBox()->setChecked(true);
        // The fake bus exists in the GPIB row alone; the other two start helpers leave the pointer
        // empty.
        if (bus)
            bus->clearCalls();
        src->clearLog();
        // Locking the panel just now brought up a message in the row without a link, and it must
        // not count among the two expected below.
        dlg->shown.clear();
        w->frontLockBox()->setChecked(false);
        w->frontLockBox()->setChecked(true);
        switch (link) {
        case LinkKind::Gpib:
            // Remote and local enable are calls on the bus and not text for the instrument, so the
            // source's log holds ABORT alone.
            QCOMPARE(bus->calls(), (QStringList{"EnableLocal 0 5", "EnableRemote 0 5", "Send 0 5 ABORT\\n"}));
            QCOMPARE(src->log(), QStringList{"ABORT"});
            QVERIFY(dlg->shown.isEmpty());
            break;
        case LinkKind::Lan:
            // Over LAN the lines arrive through a socket after the click has returned, so the log
            // can be compared only once both are in.
            QVERIFY(src->waitForLog(2));
            QCOMPARE(src->log(), (QStringList{"syst:loc", "syst:rem"}));
            QVERIFY(dlg->shown.isEmpty());
            break;
        default:
            // Two changes of the box, unlock and lock, give two messages.
            QCOMPARE(dlg->messages(), QStringList(2, "No interface available to Lock\r\nor Unlock Front panel!"));
            QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
            QCOMPARE(dlg->shown[0].caption, gAppTitle);
            break;
        }
    }

    // The limit of a single phase at 0 is enough for the question. No answer is scripted for the
    // first click, which counts as No and sends nothing; the second click is answered Yes and
    // saves to register 0.
    void saveWithZeroCurrentAsks()
    {
        start(true, [](EmulatedSource::State& s) { s.out.phases[1].current = 0; });
        if (QTest::currentTestFailed())
            return;
        w->cmdSave->click();  // answered No
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->shown.value(0).text,
                 QString("One or more current limits set to zero.\r\nAre you sure you want to save this setup?"));
        dlg->answers = {true};
        w->cmdSave->click();
        QCOMPARE(src->log(), onBus(QStringList{"*sav 0", "syst:err?"}));
    }

    // ---- refresh ----

    void currentRangeFromTheSource_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("asked");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<int>("sliderMax");
        // The reply is cut and not rounded, as 16.67 would lie above what the source allows. The
        // slider counts in steps of 0.01 A, so 16.66 A becomes 1666.
        QTest::newRow("16.667 cut to 0.01 A") << QByteArray("16.667") << 1 << 16.66f << 1666;
        // The maximum itself becomes 45 A, but the slider keeps the range of 1000 it had from the
        // start.
        QTest::newRow("45 A leaves the slider") << QByteArray("45.00") << 1 << 45.f << 1000;
        // no answer: the third unanswered question has the source probed,
        // the probe unanswered too marks it silent and the fourth question
        // is not sent; the panel's own value (AC high range, Zq-E:
        // 5 / 1.53846 x 3)
        QTest::newRow("silence") << QByteArray() << 3 << 9.75f << 975;
    }
    void currentRangeFromTheSource()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, asked);
        QFETCH(float, maximum);
        QFETCH(int, sliderMax);
        start(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->hscCur->maximum(), 1000);
        bus->setMaxWaitMs(50);
        if (reply.isEmpty())
            src->setNoReply(true);
        else
            src->overrideReply("curr? max", reply);
        // Enters the panel's own calculation, which is used when the source is silent: 5 / 1.53846
        // x 3 = 9.75 A.
        gCurrentLimit = 5;
        // Chosen between the rows' maxima: 20 A is above 16.66 A and 9.75 A and has to be cut
        // there, but is below 45 A and has to stay.
        gPhaseSettings[0].CurrLimit = 20;
        w->ShowCurrentRange();
        src->setNoReply(false);
        QStringList sent(asked, CM);
        // The probe follows the three unanswered questions, and nothing may come after it: the log
        // is compared whole.
        if (reply.isEmpty())
            sent << exchange::ProbeLine(1);
        QCOMPARE(src->log(), onBus(sent));
        QCOMPARE(w->mCurrentMax, maximum);
        QCOMPARE(w->hscCur->maximum(), sliderMax);
        if (maximum < 20) {
            QCOMPARE(gPhaseSettings[0].CurrLimit, maximum);
            QCOMPARE(w->txtCurc->text(), QString::number(double(maximum), 'f', 2));
            QCOMPARE(w->lblCur[0]->text(), QString::number(double(maximum), 'f', 2));
        }
    }

};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it, below.
QTEST_MAIN(TestFrontPanelControls)
#include "tst_frontpanelcontrols.moc"

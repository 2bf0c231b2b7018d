#include "TransWindowFixture.h"
#include <support/PersonPress.h>

// The transient window: its grid and options and runs of its program against
// the emulated source (its cell entries, nominal values, program files and
// report: tst_transwindowfiles).
class TestTransWindow : public TransWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    void opensFromTheMenuRegistry()
    {
        RegisterTransientsWindows();
        for (const QString& p : PendingWindows()) {
            QVERIFY(!p.contains("frmTrans"));
            QVERIFY(!p.contains("frmSequencer"));
        }
        QVERIFY(OpenRegisteredWindow("frmTrans"));
        QPointer<frmTrans> t = TransientWindow();
        QVERIFY(t && t->isVisible());
        QVERIFY(OpenRegisteredWindow("frmTrans"));
        QCOMPARE(TransientWindow(), t.data());
        QCOMPARE(t->grdRegs->rowCount(), 100);
        QCOMPARE(t->grdRegs->horizontalHeaderItem(6)->text(), QString("Strt Phs"));
        QCOMPARE(t->grid().text(1, col::Type), QString("Empty"));
        const QString shot = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (!shot.isEmpty()) {
            t->resize(980, 680);
            for (int r = 0; r < 10; ++r)
                setRow(*t, r + 1, kEveryType[r]);
            t->grab().save(shot + "/frmTrans.png");
        }
        t->close();
        QVERIFY(QFile::exists(frmTrans::AutosaveFile()));
        QTRY_VERIFY(!t);
    }

    // The DC layout and the entry boxes held within the source's limits.
    // Column widths follow the layout's character widths, in the same
    // character unit for every column: no column takes the rest of the
    // grid.
    void columnWidths_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QList<double>>("widths");  // columns 1..7, 0 hidden
        QTest::newRow("DC") << true << true << QList<double>{14, 12, 12, 0, 10.9, 0, 9};
        QTest::newRow("AC, advanced option") << false << true << QList<double>{10, 8, 8, 8, 6, 11, 6.5};
        QTest::newRow("AC, no advanced option") << false << false << QList<double>{12, 10, 10, 10, 8, 0, 7.5};
    }
    void columnWidths()
    {
        QFETCH(bool, dc);
        QFETCH(bool, advanced);
        QFETCH(QList<double>, widths);
        if (dc)
            gOutputMode = OutputMode::Dc;
        gOptions[Option::Advanced] = advanced;
        open();
        w->resize(1400, 700);
        QCoreApplication::processEvents();
        QHeaderView* h = w->grdRegs->horizontalHeader();
        auto* no = w->grdRegs->findChild<QLabel*>("lblNo");
        QVERIFY(no && no->isVisible());
        QCOMPARE(no->text(), QString("No."));
        // The unit and padding from the two widest shown columns of
        // different character widths; every other column must fit them.
        QList<int> shown;
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(w->grdRegs->isColumnHidden(c), widths.at(c) == 0);
            if (widths.at(c) > 0)
                shown << c;
        }
        const int a = shown.first(), b = shown.at(1);  // Type and Time
        const double unit = double(h->sectionSize(a) - h->sectionSize(b)) / (widths.at(a) - widths.at(b));
        const double pad = h->sectionSize(a) - unit * widths.at(a);
        for (int c : shown)
            QVERIFY2(std::abs(h->sectionSize(c) - (unit * widths.at(c) + pad)) <= 1.5,
                     qPrintable(QString("column %1: %2 px").arg(c + 1).arg(h->sectionSize(c))));
        // With TORVIMO_SHOT set: a picture of the window for a person to look at.
        if (const QString shot = qEnvironmentVariable("TORVIMO_SHOT"); !shot.isEmpty())
            QVERIFY(w->grab().save(shot + "_" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));
    }

    void dcLayoutAndEntryLimits()
    {
        gOutputMode = OutputMode::Dc;
        gVoltRange = VoltRange::High;
        gDcVoltLimitHigh = 200;
        gFreqMin = 16;
        open();
        QVERIFY(w->chkCycles->isHidden());
        QCOMPARE(w->grdRegs->horizontalHeaderItem(6)->text(), QString("Break"));
        QVERIFY(w->grdRegs->isColumnHidden(col::Freq - 1) && w->grdRegs->isColumnHidden(col::Wave - 1));
        QCOMPARE(StepTypeTexts(true).last(), QString("Delay"));
        w->optData_Click(1);
        w->txtVNom->setText("-250");
        w->txtVNom_LostFocus();
        QCOMPARE(w->txtVNom->text(), QString("-200.0"));
        w->txtFNom->setText("5");
        w->txtFNom_LostFocus();
        QCOMPARE(w->txtFNom->text(), QString("16.0"));
        // The run count and the trigger step are judged by their rule when
        // used, never corrected as they are given; the spin buttons step
        // to a row of the grid.
        w->txtMode->setText("5000");
        QCOMPARE(w->txtMode->text(), QString("5000"));
        w->txtMode->setText("1");
        w->txtTrigger->setText("150");
        QCOMPARE(w->txtTrigger->text(), QString("150"));
        w->spnTrigger_Click(1);
        QCOMPARE(w->txtTrigger->text(), QString("100"));
        w->txtTrigger->setText("abc");
        QCOMPARE(w->txtTrigger->text(), QString("abc"));
        w->spnTrigger_Click(0);
        QCOMPARE(w->txtTrigger->text(), QString("1"));
        w->spnTrigger_Click(0);
        QCOMPARE(w->txtTrigger->text(), QString("2"));
        w->spnTrigger_Click(1);
        w->spnTrigger_Click(1);
        QCOMPARE(w->txtTrigger->text(), QString("1"));
        // Choosing "Delay" leaves only the time cell in use.
        w->grid().setText(1, col::Type, "delay");
        w->LeaveCell(1, col::Type);
        QCOMPARE(w->grid().rowType(1), 10);
        QCOMPARE(w->grid().background(1, col::Volt), UnusedCellColour);
        QCOMPARE(w->grid().background(1, col::Time), QColor(Qt::white));
    }

    // A program with every step type runs against the source: checks,
    // programming, one pass of one list, the idle poll and the return to
    // fixed mode. Monitoring takes measurements through the installed
    // reader and writes them to the monitor data file it opened.
    void runsEveryStepType()
    {
        open();
        for (int r = 0; r < 10; ++r)
            setRow(r + 1, kEveryType[r]);
        w->chkMonitor->setChecked(true);
        QList<int> measuredInto;
        QList<int> opened, closed;
        SetMeasDataReader([&](int fileNo) {
            measuredInto << fileNo;
            fx->clock->advance(100);
        });
        MonitorServices mon;
        mon.logTicked = [] { return true; };
        mon.openDataFile = [&] { opened << 7; return 7; };
        mon.closeDataFile = [&](int n) { closed << n; };
        SetMonitorServices(mon);

        w->cmdStart_Click();
        const QString list =
            ":list:dwel 0.100,0.001,0.200,0.100,0.001,0.500,0.200,0.100,0.001,0.500,0.200,0.500,0.300;"
            ":list:freq 60.0,60.0,60.0,60.0,60.0,60.0,50.0,55.0,50.0,60.0,50.0,60.0,60.0;"
            ":list:freq:slew max,max,max,max,max,max,max,max,max,20.000,max,20.000,max;"
            ":inst:nsel 1;:list:volt 0,120.0,100.0,90.0,100.0,120.0,120.0,120.0,120.0,120.0,110.0,120.0,120.0;"
            ":list:volt:slew max,max,max,max,max,40.000,max,max,max,max,max,20.000,max;"
            ":list:shap SINUSOID,SINUSOID,SINUSOID,SINUSOID,SINUSOID,SINUSOID,SINUSOID,SINUSOID,SINUSOID,"
            "SINUSOID,SINUSOID,SINUSOID,SINUSOID;"
            ":list:rep 0,0,1,0,0,0,0,0,0,0,0,0,0";
        const QStringList expected = {
            "syst:err? ",
            "trig:tran:sour imm",
            "list:rep 0;:list:ttlt 0",
            "inst:coup all;:list:volt 0;:list:volt:slew inf",
            "inst:nsel 1;:list:shap sin",
            "outp 1",
            "abort;:inst:coup none;:list:step auto;:list:coun 1;:freq:mode list;:freq:slew:mode list",
            "inst:nsel 1;:volt:ac? ",
            ":inst:nsel 1;:volt:mode list;:volt:slew:mode list;:func:mode list",
            "freq? ",
            "trig:stat? ",
            list,
            "trig:sync:sour imm",
            "abort;:init:name tran",
            "syst:err? ",
            "trig:stat? ",
            "trig:stat? ",
            "freq:mode fix;:freq:slew:mode fix;:inst:nsel 1;:volt:mode fix;:volt:slew:mode fix;:func:mode fix",
            "syst:err? ",
        };
        QCOMPARE(fx->log(), expected);
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join("|")));
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution completed"));
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled() && w->grdRegs->isEnabled());
        // 3.0 s of steps at 0.1 s per measurement, and one more at the end.
        QVERIFY(measuredInto.size() >= 30);
        QVERIFY(measuredInto.size() == measuredInto.count(7));
        QCOMPARE(opened, QList<int>{7});
        QCOMPARE(closed, QList<int>{7});
        QVERIFY(w->chkMonitor->isEnabled());
    }

    // Three phases with only B ticked, a start phase in row 1, waveform
    // acquisition armed at step 1, external trigger with one step per
    // trigger, two passes: the list is built and phase-synchronised once
    // and sent on each pass.
    void phaseSyncAcquisitionAndTwoPasses()
    {
        gThreePhase = PhaseMode::Three;
        gWaveAcqMode = true;
        gWaveAcqOffset = 2;
        gWaveAcqPeriod = 100;
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "", "90"});
        setRow(2, {"F Step", "0.3", "", "50", "0", "", ""});
        w->chkPhase[0]->setChecked(false);
        w->chkPhase[1]->setChecked(true);
        w->txtMode->setText("2");
        w->optTrigSource_Click(1);
        w->optOnce->setChecked(true);
        w->cmdStart_Click();
        const QString list = ":list:dwel 0.200,0.300;:list:freq 60.0,50.0;:list:freq:slew max,max;:list:ttlt 1,0;"
                             ":inst:nsel 2;:list:volt 100.0,100.0;:list:volt:slew max,max;"
                             ":list:shap SINUSOID,SINUSOID;:list:rep 0,0";
        const QStringList expected = {
            "syst:err? ",
            "trig:tran:sour ext",
            "list:rep 0;:list:ttlt 0",
            "inst:coup all;:list:volt 0;:list:volt:slew inf",
            "inst:nsel 1;:list:shap sin",
            "inst:nsel 2;:list:shap sin",
            "inst:nsel 3;:list:shap sin",
            "outp 1",
            "abort;:inst:coup none;:list:step once;:list:coun 1;:freq:mode list;:freq:slew:mode list;"
            ":sens:swe:offs 0.002;:sens:swe:tint 0.0001000;:outp:ttlt:sour list;:outp:ttlt 1;:trig:acq:sour ttlt",
            "inst:nsel 1;:volt:ac? ",
            "inst:nsel 2;:volt:ac? ",
            "inst:nsel 3;:volt:ac? ",
            ":inst:nsel 1;:volt:mode fix;:volt:slew:mode fix;:func:mode fix;"
            ":inst:nsel 2;:volt:mode list;:volt:slew:mode list;:func:mode list;"
            ":inst:nsel 3;:volt:mode fix;:volt:slew:mode fix;:func:mode fix",
            "freq? ",
            // Pass 1: built after an idle poll, synchronised to 90 degrees.
            "trig:stat? ",
            list,
            "abort",
            ":trig:sync:phas 90.0;:trig:sync:sour phas",
            ":init:name acq",
            ":init:cont:name tran,0;:init:name tran",
            "syst:err? ",
            "trig:stat? ",
            // Pass 2: the same line again, no new build or synchronisation.
            list,
            "abort",
            ":init:name acq",
            ":init:cont:name tran,0;:init:name tran",
            "syst:err? ",
            "trig:stat? ",
            "trig:stat? ",
            "freq:mode fix;:freq:slew:mode fix;:outp:ttlt:sour bot;:outp:ttlt 0;"
            ":inst:coup all;:volt:mode fix;:volt:slew:mode fix;:func:mode fix",
            "syst:err? ",
        };
        QCOMPARE(fx->log(), expected);
        QVERIFY(fx->dlg->messages().isEmpty());
        QVERIFY(gTransientStarted);
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution completed"));
    }

    // DC: no frequency query or list modes, no shapes, no phase
    // synchronisation, and a restore line for the voltage only.
    void dcRun()
    {
        gOutputMode = OutputMode::Dc;
        fx->src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        open();
        setRow(1, {"V Step", "0.2", "24", "", "0", "", "1"});
        setRow(2, {"V Sweep", "0.5", "28", "", "0", "", ""});
        w->cmdStart_Click();
        QCOMPARE(fx->log(), (QStringList{
                                "syst:err? ",
                                "trig:tran:sour imm",
                                "list:rep 0;:list:ttlt 0",
                                "inst:coup all;:list:volt 0;:list:volt:slew inf",
                                "outp 1",
                                "abort;:inst:coup none;:list:step auto;:list:coun 1",
                                "inst:nsel 1;:volt:dc? ",
                                ":inst:nsel 1;:volt:mode list;:volt:slew:mode list",
                                "trig:stat? ",
                                ":list:dwel 0.200,0.500;:inst:nsel 1;:list:volt 24.0,28.0;:list:volt:slew max,8.000;"
                                ":list:rep 0,0",
                                "abort;:init:cont:name tran,0;:init:name tran",
                                "syst:err? ",
                                "trig:stat? ",
                                "trig:stat? ",
                                ":inst:nsel 1;:volt:mode fix;:volt:slew:mode fix",
                                "syst:err? ",
                            }));
        QVERIFY(fx->dlg->messages().isEmpty());
    }

    // The waveform cell goes to the source as typed, in whatever case and
    // whether or not the catalog read holds it: the source's own error
    // answers a name it does not know, and the run says so. A name that
    // would change the command, in any step of the program, is refused with
    // the other cells, before the run's first line: nothing at all goes out
    // (no error read, no relay, no set-up) and the window is ready again.
    void waveformNameSentAsTyped()
    {
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "sine", ""});
        w->cmdStart_Click();
        QStringList log = fx->log();
        const auto sent = log.filter(":list:dwel ");
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.first().contains(";:list:shap sine;"), qPrintable(sent.first()));
        QVERIFY2(fx->dlg->messages().join('\n').contains("-224"), qPrintable(fx->dlg->messages().join('\n')));
        QVERIFY2(!w->StatusBar1->text().contains("completed"), qPrintable(w->StatusBar1->text()));

        fx->dlg->shown.clear();
        fx->clearLog();
        const QString statusBefore = w->StatusBar1->text();
        setRow(2, {"V Step", "0.2", "110", "", "0", "SQUARE;:OUTP 0", ""});
        QVERIFY(person::click(w->cmdStart));
        QCOMPARE(fx->log(), QStringList{});
        QCOMPARE(fx->dlg->messages(), (QStringList{"Step 2 names the waveform \"SQUARE;:OUTP 0\", which cannot be "
                                                   "sent: a waveform name holds no \";\", \",\", quotes, \"#\", "
                                                   "blanks or line ends."}));
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());
        QCOMPARE(w->StatusBar1->text(), statusBefore);
    }

    // A steady-state level the source does not give (no reply, or one that
    // is no number) never becomes 0 V or 0 Hz in the list: the run ends
    // before any list is sent, says what did not come, and returns the
    // source to fixed mode. An unanswered query is no lost link: the probe
    // is asked once and answered.
    void missingSteadyLevelSendsNoList_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("three");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("reply");  // empty: none at all
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("text");
        const QStringList acStart = {
            "syst:err? ",
            "trig:tran:sour imm",
            "list:rep 0;:list:ttlt 0",
            "inst:coup all;:list:volt 0;:list:volt:slew inf",
            "inst:nsel 1;:list:shap sin",
            "outp 1",
            "abort;:inst:coup none;:list:step auto;:list:coun 1;:freq:mode list;:freq:slew:mode list",
            "inst:nsel 1;:volt:ac? ",
        };
        const QStringList acEnd = {
            "trig:stat? ",
            "freq:mode fix;:freq:slew:mode fix;:inst:nsel 1;:volt:mode fix;:volt:slew:mode fix;:func:mode fix",
            "syst:err? ",
        };
        QTest::newRow("AC voltage unanswered")
            << false << false << "volt:ac?" << QByteArray() << acStart + QStringList{exchange::ProbeLine(1) + " "} + acEnd
            << "Transient Execution not run: the AC source did not answer the steady-state voltage query";
        QTest::newRow("AC voltage no number")
            << false << false << "volt:ac?" << QByteArray("OVER") << acStart + acEnd
            << "Transient Execution not run: the AC source's reply to the steady-state voltage query is no number";
        QTest::newRow("AC frequency unanswered")
            << false << false << "freq?" << QByteArray()
            << acStart
                   + QStringList{":inst:nsel 1;:volt:mode list;:volt:slew:mode list;:func:mode list", "freq? ",
                                 exchange::ProbeLine(1) + " "}
                   + acEnd
            << "Transient Execution not run: the AC source did not answer the frequency query";
        QTest::newRow("three phases, phase A unanswered")
            << false << true << "volt:ac?" << QByteArray()
            << QStringList{
                   "syst:err? ",
                   "trig:tran:sour imm",
                   "list:rep 0;:list:ttlt 0",
                   "inst:coup all;:list:volt 0;:list:volt:slew inf",
                   "inst:nsel 1;:list:shap sin",
                   "inst:nsel 2;:list:shap sin",
                   "inst:nsel 3;:list:shap sin",
                   "outp 1",
                   "abort;:inst:coup none;:list:step auto;:list:coun 1;:freq:mode list;:freq:slew:mode list",
                   "inst:nsel 1;:volt:ac? ",
                   exchange::ProbeLine(1) + " ",
                   "trig:stat? ",
                   "freq:mode fix;:freq:slew:mode fix;:inst:coup all;:volt:mode fix;:volt:slew:mode fix;"
                   ":func:mode fix",
                   "syst:err? ",
               }
            << "Transient Execution not run: the AC source did not answer the steady-state voltage query of phase A";
        QTest::newRow("DC voltage unanswered")
            << true << false << "volt:dc?" << QByteArray()
            << QStringList{
                   "syst:err? ",
                   "trig:tran:sour imm",
                   "list:rep 0;:list:ttlt 0",
                   "inst:coup all;:list:volt 0;:list:volt:slew inf",
                   "outp 1",
                   "abort;:inst:coup none;:list:step auto;:list:coun 1",
                   "inst:nsel 1;:volt:dc? ",
                   exchange::ProbeLine(1) + " ",
                   "trig:stat? ",
                   ":inst:nsel 1;:volt:mode fix;:volt:slew:mode fix",
                   "syst:err? ",
               }
            << "Transient Execution not run: the AC source did not answer the steady-state voltage query";
    }
    void missingSteadyLevelSendsNoList()
    {
        QFETCH(bool, dc);
        QFETCH(bool, three);
        QFETCH(QString, query);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, expected);
        QFETCH(QString, text);
        if (dc) {
            gOutputMode = OutputMode::Dc;
            fx->src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        }
        if (three) {
            gThreePhase = PhaseMode::Three;
        }
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "", ""});
        setRow(2, {"V Drop", "0.1", "", "", "", "", ""});
        fx->src->overrideReply(query, reply, reply.isEmpty());
        w->cmdStart_Click();
        QCOMPARE(fx->log(), expected);
        QCOMPARE(fx->dlg->messages(), QStringList{text + "."});
        QCOMPARE(w->StatusBar1->text(), text);
        QVERIFY(!LinkIsDown());
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled() && w->grdRegs->isEnabled());
    }

    // A start phase after row 1 has the frequency asked before every pass.
    // Unanswered before the second pass, the run stops there: the second
    // pass sends no list, and the end text says the run stopped (the first
    // pass did run).
    void missingFrequencyBeforeALaterPassStopsTheRun()
    {
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "", ""});
        setRow(2, {"F Step", "0.3", "", "50", "0", "", "90"});
        w->txtMode->setText("2");
        QTimer quieten;
        quieten.setInterval(0);
        connect(&quieten, &QTimer::timeout, [&] {
            if (fx->log().contains("freq? ")) {
                fx->src->overrideReply("freq?", QByteArray(), true);
                quieten.stop();
            }
        });
        quieten.start();
        w->cmdStart_Click();
        const QString text = "Transient Execution stopped: the AC source did not answer the frequency query";
        QCOMPARE(w->StatusBar1->text(), text);
        QCOMPARE(fx->dlg->messages(), QStringList{text + "."});
        QCOMPARE(fx->log(),
                 (QStringList{
                     "syst:err? ",
                     "trig:tran:sour imm",
                     "list:rep 0;:list:ttlt 0",
                     "inst:coup all;:list:volt 0;:list:volt:slew inf",
                     "inst:nsel 1;:list:shap sin",
                     "outp 1",
                     "abort;:inst:coup none;:list:step auto;:list:coun 1;:freq:mode list;:freq:slew:mode list",
                     "inst:nsel 1;:volt:ac? ",
                     ":inst:nsel 1;:volt:mode list;:volt:slew:mode list;:func:mode list",
                     // Pass 1.
                     "freq? ",
                     "trig:stat? ",
                     ":list:dwel 0.200,0.300;:list:freq 60.0,50.0;:list:freq:slew max,max;:inst:nsel 1;"
                     ":list:volt 100.0,100.0;:list:volt:slew max,max;:list:shap SINUSOID,SINUSOID;:list:rep 0,0",
                     "trig:sync:sour imm",
                     "abort;:init:name tran",
                     "syst:err? ",
                     "trig:stat? ",
                     // Pass 2: no frequency, no list; the source back to fixed mode.
                     "freq? ",
                     exchange::ProbeLine(1) + " ",
                     "trig:stat? ",
                     "freq:mode fix;:freq:slew:mode fix;:inst:nsel 1;:volt:mode fix;:volt:slew:mode fix;:func:mode fix",
                     "syst:err? ",
                 }));
        QVERIFY(!LinkIsDown());
    }

    // Stop during a long dwell ends the wait at once; the source is told to
    // abort and still returns to fixed mode: only the closing steps, no
    // further error read or status poll of the run.
    void stopDuringADwell()
    {
        open();
        setRow(1, {"V Step", "100", "100", "", "0", "", ""});
        w->chkMonitor->setChecked(true);
        int calls = 0;
        SetMeasDataReader([&](int) {
            fx->clock->advance(100);
            if (++calls == 3) {
                w->close();   // refused while running
                w->cmdStop_Click();
            }
        });
        w->cmdStart_Click();
        QCOMPARE(calls, 4);   // three in the wait, one at the end
        QCOMPARE(fx->dlg->messages(), QStringList{"Transient execution in progress. Cannot close\r\n"
                                                  "transient window as requested. Abort transient\r\n"
                                                  "in progress first."});
        QVERIFY(w->isVisible());
        const QStringList log = fx->log();
        const int abortAt = int(log.indexOf("abort"));
        QVERIFY(abortAt > 0);
        QCOMPARE(log.mid(abortAt), (QStringList{"abort", "syst:err? ",
                                                "freq:mode fix;:freq:slew:mode fix;:inst:nsel 1;:volt:mode fix;"
                                                ":volt:slew:mode fix;:func:mode fix",
                                                "syst:err? "}));
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution aborted by operator"));
        QVERIFY(fx->clock->ms < 5000);
    }

    // During its own run the window shows the program that runs: File >
    // New, Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser), the grid, title and files as they were,
    // and the source gets what the run alone sends.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownrun::freshFiles(dir.path(), "running", ".tls");
        open();
        // A file of another program to open.
        setRow(1, {"V Srg/Sag", "0.5", "80", "", "", "", ""});
        fx->dlg->files.push_back(f.bench);
        w->mnuFAs_Click();
        QCOMPARE(w->CurrentFileName, f.bench);
        // The program in use saved as a file (Save writes to it), then changed.
        setRow(1, {"V Step", "100", "100", "", "0", "", ""});
        w->txtComment->setText("running");
        fx->dlg->files.push_back(f.running);
        w->mnuFAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        setRow(2, {"Delay", "1", "", "", "", "", ""});
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        w->chkMonitor->setChecked(true);
        // The run alone, stopped in its dwell.
        const QStringList alone = ownrun::runAlone(own);
        QVERIFY(alone.contains("abort"));
        // The run fills what the program left to it; that is what it shows.
        ownrun::pressDuringRun(own, *fx->dlg, action, f, alone, own.shown());
    }

    // A box opened before Start and answered during the run: the answer is
    // refused whole as the action itself would be.
    void answerDuringItsOwnRun_data() { ownrun::answerRows(); }
    void answerDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownrun::freshFiles(dir.path(), "answered", ".tls");
        open();
        setRow(1, {"V Srg/Sag", "0.5", "80", "", "", "", ""});
        fx->dlg->files.push_back(f.bench);
        w->mnuFAs_Click();
        setRow(1, {"V Step", "100", "100", "", "0", "", ""});
        fx->dlg->files.push_back(f.running);
        w->mnuFAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        w->chkMonitor->setChecked(true);
        const QStringList alone = ownrun::runAlone(own);
        ownrun::answerDuringRun(own, action, f, alone);
        if (QTest::currentTestFailed())
            return;
        // File > New is given back once its question is answered.
        QVERIFY(w->mnuFNew->isEnabled());
    }

    // Refusals before anything is sent: an empty first row, and a program
    // of more than 99 list points with no start phase to restart the count.
    // A start phase in a later row restarts it, and the same rows pass.
    void refusalsSendNothing()
    {
        open();
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->messages(), QStringList{"First list data point is empty. Nothing to do."});
        for (int r = 1; r <= 60; ++r)
            setRow(r, {"V Drop", "0.1", "", "", "", "", ""});
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->messages().size(), 2);
        QCOMPARE(fx->dlg->messages().at(1),
                 QString("ERROR: Analysis of the transient data you entered \r\n"
                         "reveals that the number of data points exceeds the \r\n"
                         "capability of the unit at row number 50.\r\n"
                         "Suggest putting a start phase angle in this row \r\n"
                         "which will cause the transient program to be broken \r\n"
                         "up into smaller lists."));
        QVERIFY(fx->log().isEmpty());
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());
        setRow(40, {"V Drop", "0.1", "", "", "", "", "0"});
        fx->dlg->answers.push_back(false);  // the relay question that follows the checks
        const RelayState relay = gOutputOn;
        gOutputOn = RelayState::Open;
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->messages().size(), 2);  // no capacity message this time
        QCOMPARE(fx->dlg->shown.at(2).kind, QString("question"));
        QVERIFY(fx->dlg->shown.at(2).text.startsWith("WARNING: Output relay is not closed."));
        QCOMPARE(fx->log(), QStringList{"syst:err? "});  // past the checks: only the error queue is read
        gOutputOn = relay;
        fx->dlg->shown.removeLast();
        fx->dlg->okCancelAt.clear();
        fx->clearLog();

        // The operator keeps the relay open: nothing is sent, and the status
        // bar says the run did not take place.
        for (int r = 1; r <= 60; ++r)
            setRow(r, {r == 1 ? "V Step" : "Empty", "0.1", "100", "", "0", "", ""});
        const LinkKind linked = gInterfaceType;
        gOutputOn = RelayState::Open;
        fx->dlg->answers.push_back(false);
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->shown.at(2).kind, QString("question"));
        QCOMPARE(fx->dlg->okCancelAt, QList<qsizetype>{2});
        QVERIFY(fx->dlg->shown.at(2).text.startsWith("WARNING: Output relay is not closed."));
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution not run: the output relay was left open"));
        QCOMPARE(fx->log(), QStringList{"syst:err? "});  // only the error queue is read
        QCOMPARE(gOutputOn, RelayState::Open);
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());

        // The simulated source with the relay open: the relay warning comes
        // first (OK closes the relay of the simulated source, nothing is
        // sent), then the simulation message; no completion is claimed. With
        // Cancel the simulation message is never reached.
        gInterfaceType = LinkKind::None;
        fx->clearLog();
        fx->dlg->answers.push_back(false);
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->shown.size(), 4);
        QCOMPARE(fx->dlg->okCancelAt, (QList<qsizetype>{2, 3}));
        QCOMPARE(fx->dlg->messages().size(), 2);
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution not run: the output relay was left open"));
        QCOMPARE(gOutputOn, RelayState::Open);

        fx->dlg->answers.push_back(true);
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->shown.size(), 6);
        QCOMPARE(fx->dlg->okCancelAt, (QList<qsizetype>{2, 3, 4}));
        QVERIFY(fx->dlg->shown.at(4).text.startsWith("WARNING: Output relay is not closed."));
        QCOMPARE(fx->dlg->shown.at(5).kind, QString("message"));
        QVERIFY(fx->dlg->shown.at(5).text.startsWith("GUI program is operating in simulation mode."));
        QCOMPARE(w->StatusBar1->text(), QString("Transient Execution not run: no connection to a power source"));
        QVERIFY(fx->log().isEmpty());
        QCOMPARE(gOutputOn, RelayState::Closed);
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());
        gInterfaceType = linked;
    }

    // A cell the run would send but its column does not take stops the run
    // before anything is sent, naming row, column, value and what the column
    // takes; the cell stays as it was for the operator to mend.
    void badCellsSendNothing_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("message");
        const QString end = "Nothing was sent to the source.";
        QTest::newRow("letters for a voltage")
            << false << 1 << QStringList{"V Step", "0.2", "abc", "", "0", "", ""}
            << "WARNING: Row 1, column Voltage holds \"abc\".\r\nThe column takes a number from 0 to 150. " + end;
        QTest::newRow("200 V in the 150 V range")
            << false << 1 << QStringList{"V Step", "0.2", "200", "", "0", "", ""}
            << "WARNING: Row 1, column Voltage holds \"200\".\r\nThe column takes a number from 0 to 150. " + end;
        QTest::newRow("repeat above 99")
            << false << 2 << QStringList{"V Step", "0.2", "100", "", "250", "", ""}
            << "WARNING: Row 2, column Repeat holds \"250\".\r\nThe column takes a whole number from 0 to 99. " + end;
        QTest::newRow("negative repeat")
            << false << 2 << QStringList{"F Step", "0.2", "", "50", "-3", "", ""}
            << "WARNING: Row 2, column Repeat holds \"-3\".\r\nThe column takes a whole number from 0 to 99. " + end;
        QTest::newRow("a repeat that is no whole number")
            << false << 2 << QStringList{"V Sweep", "0.2", "100", "", "2.5", "", ""}
            << "WARNING: Row 2, column Repeat holds \"2.5\".\r\nThe column takes a whole number from 0 to 99. " + end;
        QTest::newRow("a time above the longest step")
            << false << 2 << QStringList{"Delay", "90001", "", "", "", "", ""}
            << "WARNING: Row 2, column Time (s) holds \"90001\".\r\nThe column takes a number from 0.0009 to 90000. " + end;
        QTest::newRow("a start phase beyond a turn")
            << false << 2 << QStringList{"V Drop", "0.1", "", "", "", "", "400"}
            << "WARNING: Row 2, column Strt Phs holds \"400\".\r\nThe column takes a number from -360 to 360. " + end;
        QTest::newRow("DC: beyond the negative range limit")
            << true << 1 << QStringList{"V Step", "0.2", "-250", "", "0", "", ""}
            << "WARNING: Row 1, column Voltage holds \"-250\".\r\nThe column takes a number from -200 to 200. " + end;
    }
    void badCellsSendNothing()
    {
        QFETCH(bool, dc);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        QFETCH(QString, message);
        if (dc) {
            gOutputMode = OutputMode::Dc;
            fx->src->withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        }
        open();
        if (row == 2)
            setRow(1, {"V Step", "0.2", "100", "", "0", "", ""});
        setRow(row, cells);
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->messages(), QStringList{message});
        QCOMPARE(fx->log(), QStringList{});
        for (int c = 0; c < cells.size(); ++c)
            if (!cells.at(c).isEmpty())
                QCOMPARE(w->grid().text(row, c + 1), cells.at(c));
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled() && w->grdRegs->isEnabled());
    }

    // The checks before a run stop at the first cell that needs saying,
    // whichever cell the operator was in: one box, the later cells keep
    // their entries until the next start.
    void onlyTheFirstCheckIsShown()
    {
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "", ""});
        setRow(2, {"V Step", "0.2", "", "", "0", "", ""});
        setRow(3, {"V Step", "", "100", "", "0", "", ""});
        w->grdRegs->setCurrentCell(1, 2);  // in the empty voltage of row 2
        w->cmdStart_Click();
        QCOMPARE(fx->dlg->messages(),
                 QStringList{"Transient Step program error.\r\nYou must provide a Voltage value for entry 2.\r\n"
                             "Voltage set to 0 Volt."});
        QCOMPARE(w->grid().text(2, col::Volt), QString("0.0"));
        QCOMPARE(w->grid().text(3, col::Time), QString());
        QVERIFY(fx->log().isEmpty());
    }

};

QTEST_MAIN(TestTransWindow)
#include "tst_transwindow.moc"

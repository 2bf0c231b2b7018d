// The A350 test-table window end to end with the shipped sample library:
// opened from its menu item's registry name on the simulated source, a
// three-phase run with the automatic acquisition, the data file it leaves,
// the report read back through its XML; the "FSlew MAX:" box; the test
// frequency the window opens on and the question before it moves the
// output; and the link rows that open the switching-transients window,
// whose closing leaves this window as it was.
// (Its pointer, tool tips, link rows, waveform download, new file and
// missing limits: tst_a350windowrows.)
#include "A350WindowSupport.h"

class TestA350Window : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }

    // Opened as the menu item opens it, a three-phase TCF run with the
    // automatic acquisition, then the report.
    void runAcquireAndReport()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const QString out = lib.dir.filePath("out");
        QDir().mkpath(out);
        gReportFolder = out;
        SetTableLibraryFolder(lib.path());
        RegisterTableWindows();
        gA350TestRev = 1;
        frmTestTables* w = OpenTableWindow("frmABD_A350Tables");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("Airbus A350 ABD0100.1.8.1 Test Tables"));
        QCOMPARE(w->findChild<QComboBox*>("cmbAirFrame")->currentText(), QString("ABD_A350_RevB"));
        QCOMPARE(w->findChild<QComboBox*>("cmbTestFrequency")->count(), 16);
        QCOMPARE(w->findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        QVERIFY(w->findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        QCOMPARE(w->findChild<QLabel*>("lblTestGroup")->text(), QString("A350_B, TCF"));
        QCOMPARE(w->limits().ithdText, QString("10.0"));  // TABLE_A7 of the sample limits
        QVERIFY(w->findChild<QRadioButton*>("optDistTable(7)")->isChecked());
        QVERIFY(w->sequence().rowSequencePath().endsWith("A350B_TCF_Normal.ini"));
        QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.messages().join(" | ")));

        // "FSlew MAX:" shows 100 Hz/s; a finished entry reading 0 turns back
        // into 100, and no command ever takes it. (Typed entries, refusals
        // included, are in the harness's table of test-table entries.)
        auto* slew = w->findChild<QLineEdit*>("txtMaxFreqSlew");
        QVERIFY(slew);
        QCOMPARE(slew->text(), QString("100"));
        QVERIFY(w->findChild<QWidget*>("fraMaxFreqSlew")->isVisibleTo(w));
        for (const auto& [typed, shown] : QList<QPair<QString, QString>>{
                 {"0", "100"}, {"", "100"}, {"50", "50"}, {"0.0", "100"}}) {
            slew->setText(typed);
            Q_EMIT slew->editingFinished();
            QCOMPARE(slew->text(), shown);
        }
        // The Trig column shows only while "Trig List" drives the triggers.
        auto* settings = w->findChild<QTableWidget*>("grdSettings");
        const std::optional<int> trig = w->sequence().grid().findColumn("Trig");
        QVERIFY(trig);
        QVERIFY(w->findChild<QRadioButton*>("optTrigOut")->isChecked());
        QVERIFY(settings->isColumnHidden(*trig - 1));
        w->findChild<QRadioButton*>("optFuncStrobe")->click();
        QVERIFY(!settings->isColumnHidden(*trig - 1));
        QCOMPARE(settings->item(0, *trig - 1)->background().color(), QColor(255, 255, 192));
        w->findChild<QRadioButton*>("optTrigOut")->click();
        QVERIFY(settings->isColumnHidden(*trig - 1));
        ShootTableWindow(*w, 0, -1, "frmABD_A350Tables-selection");
        ShootTableWindow(*w, 1, -1, "frmABD_A350Tables-control");

        w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        w->cmdStart_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w->statusBar()->currentMessage(), QString("Test Completed."));

        // The simulated phases at a power factor of 0.87 and a lagging current.
        const EutReadings& r = w->readings();
        QVERIFY(r.power.totalVa);
        const double total = *r.power.totalVa;
        QVERIFY(total > 600.0);
        QCOMPARE(r.data.totals[1], QString::number(total, 'f', 1));
        QCOMPARE(r.power.unbalance, Verdict::Pass);
        QCOMPARE(r.power.leadLimitText, QString("0.95"));
        QCOMPARE(r.power.lagLimitText, QString("-0.75"));
        QCOMPARE(r.power.powerFactor, Verdict::Pass);
        QCOMPARE(WidgetText(*w, "txtPFResult"), QString("Pass"));
        QCOMPARE(WidgetText(*w, "txtPFLeadLimit"), QString("0.95"));
        const QString file = QDir(out).filePath("MeasData_ABD_A350_400_Hz.txt");
        const MeasDataRead read = ReadMeasDataFile(file, MeasDataLayoutOf(A350Profile()), MeasBlocks::All);
        QVERIFY2(read.ok(), qPrintable(read.error + " " + file));
        QCOMPARE(read.record.currentSpectrum[0].size(), 51);
        QVERIFY(read.record.totals == r.data.totals);
        ShootTableWindow(*w, 2, 0, "frmABD_A350Tables-parameters");
        ShootTableWindow(*w, 2, 1, "frmABD_A350Tables-waveforms");
        ShootTableWindow(*w, 2, 3, "frmABD_A350Tables-spectrum");

        dlg.inputs.push_back(QString("tcf_run"));
        w->mnuFPrint_Click();
        QVERIFY2(!w->lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        // A complete report opens no box.
        QCOMPARE(dlg.messages(), QStringList());
        const auto m = BookmarkContents(w->lastReport());
        QCOMPARE(m.value("Bk102").text, QString("Airbus A350 Test Report"));
        QCOMPARE(m.value("Bk107").text, QString("Test completed"));
        QCOMPARE(m.value("Bk114").text, QString("Three phase mode"));
        QCOMPARE(m.value("Bk504").text, QString("Table F, Rev B"));
        QCOMPARE(m.value("Bk511").text, QString("ABD_A350_RevB"));
        QCOMPARE(m.value("Bk513").text, QString("A350B_TCF_Normal.ini"));
        // The test table as the window shows it, every cell, the link cells too.
        auto* tests = w->findChild<QTableWidget*>("grdTestNumbers");
        const int linkRow = A350Profile().groups.at(int(A350Group::Tcf)).linkRow;
        const int linkColumn = A350Profile().link.column;
        QVERIFY(tests->rowCount() >= linkRow + 1);
        for (int r = 1; r <= tests->rowCount(); ++r)
            for (int c = 1; c <= tests->columnCount(); ++c) {
                const QString bookmark = TestTableBookmark(A350Profile(), r, c);
                QVERIFY2(m.contains(bookmark), qPrintable(bookmark));
                QCOMPARE(m.value(bookmark).text, tests->item(r - 1, c - 1)->text());
            }
        QCOMPARE(m.value(TestTableBookmark(A350Profile(), linkRow, linkColumn)).text, A350Profile().link.text);
        QCOMPARE(m.value(TestTableBookmark(A350Profile(), linkRow + 1, linkColumn)).text, A350Profile().link.text);
        // The sequence: columns 1-14, PhsB and PhsC at their own numbers,
        // the comment column one place back for the Trig column.
        QCOMPARE(m.value("S0101").text, settings->item(0, 0)->text());
        QCOMPARE(m.value("S0115").text, QString("240.0"));
        QCOMPARE(m.value("S0116").text, QString("120.0"));
        const std::optional<int> comment = w->sequence().grid().findColumn("Comment");
        QVERIFY(comment);
        QCOMPARE(m.value(QString("S01%1").arg(*comment - 1)).text, w->sequence().grid().cell(1, *comment));
        // The 400 Hz block, all three phases, its own verdicts.
        QCOMPARE(m.value("Bk2m10").text, QString("400.0 Hz"));
        QCOMPARE(m.value("Bk2m22").text, QString("115.00"));
        QCOMPARE(m.value("Bk2m50").text, r.data.totals[1]);
        QCOMPARE(m.value("Bk2m100").text, QString("0.95"));
        QCOMPARE(m.value("Bk2m101").text, QString("-0.75"));
        QCOMPARE(m.value("Bk2m102").text, QString("Pass"));
        QCOMPARE(m.value("Bk2m90").text, QString("10.0"));
        for (const char* g : {"Gbkvi0", "Gbkvi2", "Gbkch0", "Gbkch2"})
            QVERIFY2(m.value(g).pictures == 1, g);
        QVERIFY(w->close());
        delete w;
    }

    // A report read back field by field: the load's record (no run yet),
    // user data with empty fields, the page header and footer, a constant-
    // frequency group's 400 Hz block as measured, its graphs, its harmonic
    // tables from column 2 ending each row at "BWL", the observations, and
    // the status texts in their order.
    void reportFieldByField()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gReportHeader = {QString("Header line one"), QString("Header line two")};
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        const TablesOpened wOpened(A350(), lib.path(), 0);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1264, 752);
        w.show();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        for (const auto& [name, text] : QList<QPair<const char*, QString>>{{"txtEUT", ""},
                                                                           {"txtTestedBy", "Ann"},
                                                                           {"txtTemp", "21"},
                                                                           {"txtSite", ""},
                                                                           {"txtHumidity", ""},
                                                                           {"txtPressure", "1013"},
                                                                           {"txtComment", ""}})
            w.findChild<QLineEdit*>(QLatin1String(name))->setText(text);
        w.findChild<QPlainTextEdit*>("txtObservations")->setPlainText("Observed");
        w.cmdUpdateMeas_Click();
        QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.messages().join(" | ")));
        for (int tab = 0; tab < 4; ++tab)
            ShootTableWindow(w, 2, tab, QString("frmABD_A350Tables-1280x800-TCF-meas%1").arg(tab + 1));

        QStringList stages;
        connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& t) {
            if (!t.isEmpty() && (stages.isEmpty() || stages.last() != t))
                stages << t;
        });
        dlg.inputs.push_back(QString("fields"));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(dlg.messages(), QStringList());
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown.first().caption, QString("Test Report Filename Input Request"));
        QCOMPARE(dlg.shown.first().proposed, QString("A350_TCF-"));
        QCOMPARE(stages, (QStringList{"Printing Report, please wait...",
                                      "Print processing: Initializing MS word file.",
                                      "Print processing: Summary Information.",
                                      "Print processing: ABD A350 Test Power Group TCF",
                                      "Print processing: Test Sequence data...",
                                      "Print processing: EUT Measurement data @ 400_Hz",
                                      "Print processing: Waveform and current spectrum graphs.",
                                      "Print processing: Harmonic Current Table for Phase A",
                                      "Print processing: Harmonic Current Table for Phase B",
                                      "Print processing: Harmonic Current Table for Phase C",
                                      "Print processing: Completed.", "Ready..."}));

        const auto m = BookmarkContents(w.lastReport());
        const QRegularExpression stamp(R"(^\d\d-\d\d-\d{4} \d\d:\d\d:\d\d$)");
        QCOMPARE(m.value("Bk102").text, QString("Airbus A350 Test Report"));
        QVERIFY2(stamp.match(m.value("Bk300").text).hasMatch(), qPrintable(m.value("Bk300").text));
        QCOMPARE(m.value("Bk301").text, QString("Torvimo ,version: 1.2"));
        QCOMPARE(m.value("Bk302").text, QString("Model = AX-3000, Serial no.= SN42"));
        QCOMPARE(m.value("Bk107").text, QString("No Test Selected"));
        QVERIFY(!m.value("Bk112").text.isEmpty());
        QCOMPARE(m.value("Bk113").text, m.value("Bk112").text);  // the load's record
        // No File-menu file: the test row's sequence file, whole path.
        QCOMPARE(m.value("Bk103").text, w.sequence().rowSequencePath());
        QCOMPARE(m.value("Bk513").text, QFileInfo(w.sequence().rowSequencePath()).fileName());
        QCOMPARE(m.value("Bk104").text, QString("AC Frequency and Voltage test"));
        QCOMPARE(m.value("Bk109").text, QString("Ann"));
        for (const char* blank : {"Bk108", "Bk110", "Bk500", "Bk502"})
            QCOMPARE(m.value(blank).text, QString(" "));
        QCOMPARE(m.value("Bk501").text, QString("21"));
        QCOMPARE(m.value("Bk503").text, QString("1013"));
        QCOMPARE(m.value("Bk105").text, QString("115.0 V AC"));
        QCOMPARE(m.value("Bk106").text, QString("400.0 Hz"));
        QCOMPARE(m.value("Bk114").text, QString("Three phase mode"));
        QCOMPARE(m.value("Bk511").text, QString("ABD_A350_RevA"));
        // The chosen test row's columns 1, 2 and 3 (the TAB between is no text).
        auto* tests = w.findChild<QTableWidget*>("grdTestNumbers");
        const int row = tests->currentRow();
        QVERIFY(row >= 0);
        QCOMPARE(m.value("Bk512").text,
                 tests->item(row, 0)->text() + tests->item(row, 1)->text() + tests->item(row, 2)->text());
        QVERIFY(!m.value("Bk512").text.isEmpty());
        QCOMPARE(m.value("Bk510").text, QString("Observed"));

        // The one block, every field from the displays.
        QCOMPARE(m.value("Bk2m10").text, WidgetText(w, "txtFreqMeas"));
        const QList<QPair<QString, const char*>> perPhase{{"2", "txtVoltRMS"},        {"3", "txtCurrRMS"},
                                                          {"4", "txtPowerLev"},       {"6", "txtInrush"},
                                                          {"7", "txtPowerFactor"},    {"8", "txtCurrDistortion"},
                                                          {"11", "txtVoltDistortion"}};
        for (int k = 0; k < 3; ++k)
            for (const auto& [suffix, box] : perPhase) {
                const QString bookmark = QString("Bk2m%1%2").arg(suffix).arg(k);
                const QString shown = WidgetText(w, qPrintable(QString("%1(%2)").arg(box).arg(k)));
                QVERIFY2(!shown.isEmpty(), qPrintable(bookmark));
                QCOMPARE(m.value(bookmark).text, shown);
            }
        for (const auto& [suffix, box] : QList<QPair<QString, const char*>>{{"50", "txtVATotal"},
                                                                           {"52", "txtPowerLev(3)"},
                                                                           {"100", "txtPFLeadLimit"},
                                                                           {"101", "txtPFLagLimit"},
                                                                           {"102", "txtPFResult"},
                                                                           {"90", "txtCDistLimit"},
                                                                           {"92", "txtCDistResult"}})
            QCOMPARE(m.value("Bk2m" + suffix).text, WidgetText(w, box));
        for (int entry : {0, 1, 3, 15})
            QVERIFY(m.value(QString("Bk%1m10").arg(entry)).text.isEmpty());

        for (int k = 0; k < 3; ++k) {
            QCOMPARE(m.value(QString("Gbkvi%1").arg(k)).pictures, 1);
            QCOMPARE(m.value(QString("Gbkch%1").arg(k)).pictures, 1);
            auto* grid = w.findChild<QTableWidget*>(QString("grdSpectrum(%1)").arg(k));
            QVERIFY(grid);
            QCOMPARE(grid->rowCount(), 50);
            for (int r = 1; r <= 50; ++r) {
                QVERIFY(m.value(QString("Bk4h%1%2p%3").arg(r).arg(1).arg(k)).text.isEmpty());
                bool pastBwl = false;
                for (int c = 2; c <= grid->columnCount(); ++c) {
                    const QString cell = grid->item(r - 1, c - 1)->text();
                    const QString typed = m.value(QString("Bk4h%1%2p%3").arg(r).arg(c).arg(k)).text;
                    QCOMPARE(typed, pastBwl ? QString() : cell);
                    pastBwl = pastBwl || cell == "BWL";
                }
                // Three phases at 400 Hz: measured up to order 40.
                QCOMPARE(grid->item(r - 1, 1)->text() == "BWL", r > 40);
            }
        }

        DocxReader doc;
        QVERIFY(doc.open(w.lastReport()));
        const auto header = doc.part("word/header1.xml");
        QVERIFY(header);
        const QString headerText = DocxReader::paragraphs(header->root()).join('\n');
        QVERIFY2(headerText.contains("Header line one") && headerText.contains("Header line two"), qPrintable(headerText));
        const auto footer = doc.part("word/footer1.xml");
        QVERIFY(footer);
        const QString footerText = DocxReader::paragraphs(footer->root()).join('\n');
        QVERIFY2(QRegularExpression(R"(^Printed:<TAB>\d\d-\d\d-\d{4} \d\d:\d\d:\d\d<TAB>)").match(footerText).hasMatch(),
                 qPrintable(footerText));
    }

    // A single-phase variable-frequency group: the sweep measures every
    // entry from 360 to 900 Hz; the report gives each its own block
    // (Bk<entry>m, from that frequency's file) and phase A alone, harmonic
    // tables from the first column.
    void sweepAndVariableFrequencyReport()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gThreePhase = PhaseMode::Single;
        gFrequency = 360;
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(0)")->isChecked());
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("360_Hz"));
        QVERIFY(w.findChild<QWidget*>("fraCurrDistSelect")->isHidden());
        QCOMPARE(w.limits().ithdText, QString("10.0"));  // TABLE_A6
        w.cmdAutoAcquire_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Data acquisition completed."));
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("360_Hz"));
        // Single phase: the power-factor limits of phase A's own power.
        QVERIFY(w.readings().power.totalVa.value_or(0.0) > 600.0);
        QCOMPARE(w.readings().power.leadLimitText, QString("0.95"));
        ShootTableWindow(w, 2, 3, "frmABD_A350Tables-svf-spectrum");
        dlg.inputs.push_back(QString("svf_sweep"));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY2(!dlg.messages().join(" ").contains("bookmark"), qPrintable(dlg.messages().join(" | ")));
        const auto m = BookmarkContents(w.lastReport());
        QCOMPARE(m.value("Bk504").text, QString("Table A, Rev B"));
        QCOMPARE(m.value("Bk114").text, QString("Phase A"));
        for (int entry = 1; entry <= 15; ++entry) {
            const QString hz = QString::number(A350Profile().frequencies.at(entry).hz, 'f', 1) + " Hz";
            QCOMPARE(m.value(QString("Bk%1m10").arg(entry)).text, hz);
            QCOMPARE(m.value(QString("Bk%1m100").arg(entry)).text, QString("0.95"));
            QCOMPARE(m.value(QString("Bk%1m102").arg(entry)).text, QString("Pass"));
        }
        QVERIFY(m.value("Bk15m21").text.isEmpty());  // phase B is not reported
        QVERIFY(!m.value("Bk4h11p0").text.isEmpty());  // harmonic tables from the first column
        QVERIFY(m.value("Bk4h11p1").text.isEmpty());
    }

    // A start the operator declines (the output relay is open) runs
    // nothing, acquires nothing and never says "Test Completed.".
    void declinedStartAcquiresNothing()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOutputOn = RelayState::Open;
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        dlg.answers = {false};
        w.cmdStart_Click();
        QCOMPARE(dlg.shown.size(), 1);
        QVERIFY(w.statusBar()->currentMessage() != "Test Completed.");
        QVERIFY(w.run().testResult() != kResultCompleted);
        QVERIFY(!QFile::exists(QDir(gReportFolder).filePath("MeasData_ABD_A350_400_Hz.txt")));
    }

    // Opening on the emulated source, three phases at 880 Hz with the
    // advanced-features option: the whole load transcript against its golden
    // file. The output is programmed to its own entry (nothing asked), then
    // TVF, chosen as a click chooses it, moves it to 400 Hz; the library
    // waveform the source lacks is downloaded, then the volts are sent
    // again, with no error-queue read after the list; the lists go to their
    // neutral defaults and the capture to its shortest interval.
    void loadOnEmulatedSource()
    {
        ListFixture fx;
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        gFrequency = 880;
        gWaveAcqPeriod = 0;
        gWaveformNames[4] = "A350CLIP";
        gWaveformLast = 4;
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) {
            s.out.frequency = 880;
            s.out.outputOn = true;
            s.waveforms.append({"A350CLIP", {1, 2, 3}});
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        SampleFolder lib;
        fx.clearLog();
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(gFrequency, 400.0f);
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(1)")->isChecked());  // TVF
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        QStringList log = fx.log();
        // The waveform's 1024 points stand in the golden file as their count.
        for (QString& line : log)
            if (line.size() > 200)
                line = line.left(line.indexOf(QLatin1Char(','))) +
                       QString(",... (%1 points)").arg(line.count(QLatin1Char(',')));
        CompareGolden(log, "A350_load.txt");
        QVERIFY(w.close());
    }

    // The opening entry is Int(f / 40) - 8 within 1..15 and is programmed;
    // then the group the output calls for is chosen as a click chooses it:
    // a variable-frequency group moves the list to "400_Hz" and keeps it
    // enabled, a constant-frequency one disables it, SVF (already chosen)
    // leaves it. The whole transcript of a load without the
    // advanced-features option.
    void openingFrequencyAndGroup_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<double>("freq");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("listEnabled");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("programmed");
        const QString slewMax = "freq:slew max";
        auto to = [](const char* hz) { return QString("freq:slew 440;:freq %1").arg(hz); };
        QTest::newRow("1ph 880 Hz") << false << 880.0 << "880_Hz" << true << int(A350Group::Svf)
                                    << QStringList{to("880.0"), slewMax};
        QTest::newRow("1ph 900 Hz opens on 880") << false << 900.0 << "880_Hz" << true << int(A350Group::Svf)
                                                 << QStringList{to("880.0"), slewMax};
        QTest::newRow("1ph 1000 Hz") << false << 1000.0 << "900_Hz" << true << int(A350Group::Svf)
                                     << QStringList{to("900.0"), slewMax};
        QTest::newRow("1ph 400 Hz: SCF") << false << 400.0 << "400_Hz" << false << int(A350Group::Scf)
                                         << QStringList{to("400.0"), slewMax};
        QTest::newRow("3ph 401 Hz: 400 Hz, TCF") << true << 401.0 << "400_Hz" << false << int(A350Group::Tcf)
                                                 << QStringList{to("400.0"), slewMax};
        QTest::newRow("3ph 60 Hz: TVF moves to 400") << true << 60.0 << "400_Hz" << true << int(A350Group::Tvf)
                                                     << QStringList{to("360.0"), slewMax, to("400.0"), slewMax};
        QTest::newRow("3ph 900 Hz: TVF moves to 400") << true << 900.0 << "400_Hz" << true << int(A350Group::Tvf)
                                                      << QStringList{to("880.0"), slewMax, to("400.0"), slewMax};
    }
    void openingFrequencyAndGroup()
    {
        QFETCH(bool, three);
        QFETCH(double, freq);
        QFETCH(QStringList, programmed);
        ListFixture fx;
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        gOptions[Option::Advanced] = false;
        gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
        gFrequency = float(freq);
        fx.src->setThreePhase(three);
        fx.src->withState([freq](EmulatedSource::State& s) {
            s.out.frequency = freq;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        SampleFolder lib;
        fx.clearLog();
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        auto* list = w.findChild<QComboBox*>("cmbTestFrequency");
        QTEST(list->currentText(), "entry");
        QTEST(list->isEnabled(), "listEnabled");
        QFETCH(int, group);
        QVERIFY(w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->isChecked());
        QCOMPARE(gFrequency, float(A350Profile().frequencies.at(list->currentIndex()).hz));
        // The frequencies programmed, then the lists' neutral defaults and
        // their error-queue read; nothing else.
        const QStringList defaults{"inst:coup all",
                                   "list:volt 0;:list:volt:slew max",
                                   QString("list:freq %1;:list:freq:slew max").arg(double(gFrequency), 0, 'f', 1),
                                   "list:shap sin",
                                   "list:ttlt 0;:list:rep 0",
                                   "syst:err? "};
        // Then the first activation's error read, as the menu's window
        // is shown.
        QCOMPARE(fx.log(), programmed + defaults + QStringList{"syst:err? "});
        QVERIFY(w.close());
    }

    // A source turned single-phase under a checked three-phase group: the
    // group stays checked, the three-phase groups are disabled, nothing is
    // asked or said, nothing is sent but the error-queue read.
    void singlePhaseKeepsTheCheckedGroup()
    {
        ListFixture fx;
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        const int shownBefore = int(fx.dlg->shown.size());
        gThreePhase = PhaseMode::Single;
        fx.src->setThreePhase(false);
        fx.clearLog();
        w.Form_Activate();
        QCOMPARE(int(fx.dlg->shown.size()), shownBefore);
        QCOMPARE(fx.log(), QStringList{"syst:err? "});
        for (int k = 0; k < 9; ++k) {
            const auto* b = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(k));
            QCOMPARE(b->isChecked(), k == int(A350Group::Tcf));
            QCOMPARE(b->isEnabled(), k != 1 && k != 3 && k != 5 && k != 7);
        }
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("A350_B, TCF"));
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        ShootTableWindow(w, 0, -1, "frmABD_A350Tables-single-phase-tcf");
        w.close();
    }

    // A link cell of the test table opens the switching-transients window
    // under the A350 caption; closing that window leaves this one as it
    // was: its library, group, test, sequence and limits untouched.
    void linkRowOpensSwitchingTransients()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOptions[Option::Advanced] = false;
        SampleFolder lib;
        SetTableLibraryFolder(lib.path());
        RegisterTableWindows();
        RegisterSwitchingWindows();
        gA350TestRev = 1;
        frmTestTables* w = OpenTableWindow("frmABD_A350Tables");
        QVERIFY(w);
        QVERIFY(w->findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        auto* table = w->findChild<QTableWidget*>("grdTestNumbers");
        const int row = A350Profile().groups.at(int(A350Group::Tcf)).linkRow;
        const int col = A350Profile().link.column;
        QVERIFY(table->rowCount() >= row + 1);
        QCOMPARE(table->item(row - 1, col - 1)->text(), A350Profile().link.text);
        QCOMPARE(table->item(row, col - 1)->text(), A350Profile().link.text);
        table->scrollToItem(table->item(row, col - 1));
        ShootTableWindow(*w, 0, -1, "frmABD_A350Tables-links");

        // The link row's click also chooses that test, as any cell does.
        emit table->cellClicked(row - 1, col - 1);
        QPointer<frmABD0100Dips> dips;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmABD0100Dips*>(t); d && d->isVisible())
                dips = d;
        QVERIFY(dips);
        QCOMPARE(dips->windowTitle(), QString("ABD 350 Switching Transients"));
        if (const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS"); !dir.isEmpty())
            dips->grab().save(QDir(dir).filePath("frmABD_A350Tables-switching.png"));
        const QString path = w->sequence().rowSequencePath();
        const QStringList firstRow = w->sequence().grid().rowCells(1);
        const bool modified = w->sequence().modified();
        const QString status = w->statusBar()->currentMessage();

        QVERIFY(dips->close());
        QTRY_VERIFY(!dips);
        QVERIFY(w->isVisible());
        QVERIFY(w->findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        QCOMPARE(w->findChild<QComboBox*>("cmbAirFrame")->currentText(), QString("ABD_A350_RevB"));
        QCOMPARE(w->sequence().rowSequencePath(), path);
        QCOMPARE(w->sequence().grid().rowCells(1), firstRow);
        QCOMPARE(w->sequence().modified(), modified);
        QCOMPARE(w->statusBar()->currentMessage(), status);
        QCOMPARE(w->limits().ithdText, QString("10.0"));
        QCOMPARE(w->windowTitle(), QString("Airbus A350 ABD0100.1.8.1 Test Tables"));
        QCOMPARE(table->item(row - 1, col - 1)->text(), A350Profile().link.text);
        QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(w->close());
        delete w;
    }

    // At 1280 x 800 (the screen less a window frame) every group's test
    // table, on a single-phase and a three-phase source, shows every column
    // inside the grid's width with its heading whole and each cell's text
    // whole (broken over lines where its column is narrower); both
    // link cells read whole and take the click where they are shown (the
    // table scrolled to them), and the selected link row's text stands out
    // from the selection highlight.
    void testTableFitsAt1280x800_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("three");
        for (const bool three : {false, true})
            for (int g = 0; g < int(A350Profile().groups.size()); ++g)
                if (three || !A350Profile().groups.at(g).threePhaseOnly)
                    QTest::newRow(qPrintable(QString("%1 %2").arg(A350Profile().groups.at(g).code,
                                                                  three ? "three-phase" : "single-phase")))
                        << g << three;
    }
    void testTableFitsAt1280x800()
    {
        QFETCH(int, group);
        QFETCH(bool, three);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
        if (group == int(A350Group::Ldc))
            gOutputMode = OutputMode::Dc;
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1264, 752);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), QSize(1264, 752));
        auto* button = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group));
        button->click();
        QCoreApplication::processEvents();
        QVERIFY(button->isChecked());
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        const QString code = A350Profile().groups.at(group).code;
        ShootTableWindow(w, 0, -1, QString("frmABD_A350Tables-1280x800-%1-%2").arg(code, three ? "3ph" : "1ph"));
        auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
        const int linkRow = A350Profile().groups.at(group).linkRow;
        const int linkColumn = A350Profile().link.column - 1;
        QVERIFY(table->rowCount() >= linkRow + 1);
        const auto whole = [table](QTableWidgetItem* item) { return CutTableCell(table, item); };
        int title = -1;
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == "Title")
                title = c;
        QVERIFY(title >= 0 && title < linkColumn);
        const int viewWidth = table->viewport()->width();
        QHeaderView* head = table->horizontalHeader();
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString heading = table->horizontalHeaderItem(c)->text();
            const QRect cell = table->visualItemRect(table->item(0, c));
            QVERIFY2(cell.left() >= 0 && cell.right() < viewWidth,
                     qPrintable(QString("%1 at %2..%3 of %4").arg(heading).arg(cell.left()).arg(cell.right())
                                    .arg(viewWidth)));
            QVERIFY2(head->sectionSize(c) >= head->sectionSizeHint(c),
                     qPrintable(QString("%1: %2 px for %3 px").arg(heading).arg(head->sectionSize(c))
                                    .arg(head->sectionSizeHint(c))));
            for (int r = 0; r < table->rowCount(); ++r) {
                const QString cut = whole(table->item(r, c));
                QVERIFY2(cut.isEmpty(), qPrintable(heading + ", " + cut));
            }
        }
        // A whole title keeps the table's own tip.
        QToolTip::hideText();
        const QRect first = table->visualItemRect(table->item(0, title));
        QHelpEvent tip(QEvent::ToolTip, first.center(), table->viewport()->mapToGlobal(first.center()));
        QCoreApplication::sendEvent(table->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), QString("Test table - Selected test by clicking on row"));
        QToolTip::hideText();

        // The link rows, the first of them selected.
        table->selectRow(linkRow - 1);
        table->scrollToItem(table->item(linkRow, linkColumn));
        QCoreApplication::processEvents();
        const QImage shown = table->viewport()->grab().toImage();
        if (const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS"); !dir.isEmpty())
            w.grab().save(QDir(dir).filePath(QString("frmABD_A350Tables-1280x800-%1-%2-link.png")
                                                 .arg(code, three ? "3ph" : "1ph")));
        const QRect view = table->viewport()->rect();
        for (int r : {linkRow - 1, linkRow}) {
            QTableWidgetItem* link = table->item(r, linkColumn);
            QVERIFY(link->text().startsWith("Click here to Open Switching Transients Screen"));
            const QRect cell = table->visualItemRect(link);
            QVERIFY(view.contains(cell));
            const QString cut = whole(link);
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
            // A link cell takes the click where it is shown.
            QVERIFY(table->indexAt(cell.center()) == table->indexFromItem(link));
            const double contrast = TextContrast(shown, cell.adjusted(1, 1, -1, -1));
            QVERIFY2(contrast >= 4.5, qPrintable(QString("row %1%2: contrast %3 : 1").arg(r + 1)
                                                    .arg(r == linkRow - 1 ? " (selected)" : "").arg(contrast)));
        }
    }

};

QTEST_MAIN(TestA350Window)
#include "tst_a350window.moc"

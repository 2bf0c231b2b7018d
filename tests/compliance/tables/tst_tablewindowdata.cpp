#include "TableWindowSupport.h"

// The test-table window's EUT data and what it reaches: the acquisition after
// a run and from the window, the spectrum grids from the data file, the
// printed report and its input box, and every group on the shipped library.
class TestTableWindowData : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTableWindowTest(); }

    // A run with "Auto-acquire EUT Data after execution" measures at its end
    // and stores the data of the test frequency.
    void runThenAcquire()
    {
        ListFixture fx;
        prepareSource();
        gOptions[Option::Advanced] = true;
        gAsciiMeasMode = true;
        fx.src->withState([](EmulatedSource::State& s) {
            s.arrayMode = QStringLiteral("ASC");
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        LibraryFolder lib;
        const QString shortFile = lib.dir.filePath("short.ini");
        writeShortSequence(shortFile);
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        fx.dlg->files.push_back(shortFile);
        w.mnuFOpen_Click();
        w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        w.cmdStart_Click();
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        QVERIFY(QFile::exists(QDir(lib.path()).filePath("Reports/MeasData_DO160_400_Hz.txt")));
        QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(0)")->text(), QString("115.00"));
        QCOMPARE(w.reportRecord().TestResult, kResultCompleted);
    }

    // With the advanced option the window prepares the captures at load;
    // Update measures the EUT, shows it and stores the data file.
    void acquireFromWindow()
    {
        ListFixture fx;
        prepareSource();
        gOptions[Option::Advanced] = true;
        gAsciiMeasMode = true;  // the source's array form, as the program set it at start
        fx.src->withState([](EmulatedSource::State& s) {
            s.arrayMode = QStringLiteral("ASC");
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases) {
                p.acVolt = 115;
                p.current = 5;
            }
        });
        LibraryFolder lib;
        fx.clearLog();
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        // Load: the load frequency, the error queue, the list defaults and
        // the capture settings (no waveform list in this library); then the
        // activation of the window shown.
        QCOMPARE(fx.log(), (QStringList{"freq:slew 440;:freq 400.0", "freq:slew max", "syst:err? ", "inst:coup all",
                                        "list:volt 0;:list:volt:slew max", "list:freq 400.0;:list:freq:slew max",
                                        "list:shap sin", "list:ttlt 0;:list:rep 0", "syst:err? ",
                                        "sens:swe:tint? min ", "sens:swe:tint 1.04e-05", "sens:swe:tint? ",
                                        "sens:swe:offs 0"} +
                            activationReadBack(true)));
        QCOMPARE(gWaveAcqPeriod, 10.4f);
        w.show();
        fx.clearLog();
        w.findChild<QPushButton*>("cmdUpdateMeas")->click();
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(fx.log().last(), QString("inst:coup all"));
        QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(0)")->text(), QString("115.00"));
        QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("10.0"));
        QVERIFY(w.findChild<QPushButton*>("cmdUpdateMeas")->isEnabled());
        QVERIFY(!w.findChild<QLabel*>("txtVoltRMS(0)")->text().isEmpty());
        QVERIFY(QFile::exists(QDir(lib.path()).filePath("Reports/MeasData_DO160_400_Hz.txt")));
        QCOMPARE(grid(w, "grdSpectrum(0)")->item(0, 0)->text(), QString("400.0"));

        // A fixed-frequency group's "acquire all" measures once at the entry
        // in use: the same exchange, and no frequency programmed again.
        const QStringList once = fx.log();
        fx.clearLog();
        w.findChild<QPushButton*>("cmdAutoAcquire")->click();
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(fx.log(), once);
        QCOMPARE(w.statusBar()->currentMessage(), QString("Data acquisition completed."));
        shoot(w, 2, 0, "frmDO160Tables-acquired-parameters");
        shoot(w, 2, 1, "frmDO160Tables-acquired-waveforms");
        shoot(w, 2, 3, "frmDO160Tables-acquired-spectrum");
    }

    // A data file loaded into the displays: the spectrum grid judges it
    // against the library's limits, "Fail" red, orders past the bandwidth
    // "BWL", orders without a limit "n/a".
    void spectrumGridFromDataFile()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        gThreePhase = PhaseMode::Three;
        gOptions[Option::Advanced] = true;
        LibraryFolder lib;
        {
            QFile f(lib.file("DO160_Distortion_Limits.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[PHASES_3]\r\nIthd=8.0\r\n[TABLE_3]\r\nIHarmLimit_1=100.00\r\nIHarmLimit_2=0.30\r\n"
                    "IHarmLimit_3=2.00\r\nIHarmLimit_5=9.00\r\n");
        }
        MeasDataRecord rec;
        const MeasDataLayout layout = MeasDataLayoutOf(Do160Profile());
        rec.normalise(layout);
        rec.totals = {"400.0", "3000.0", "-- %", "8.0", "Fail"};
        rec.phaseScalars[0] = {"115.02", "8.703", "1001.0", "14.10", "0.955", "5.10", "0.31"};
        rec.phaseScalars[1] = {"114.97", "8.698", "1000.1", "14.08", "0.956", "1.42", "0.30"};
        rec.phaseScalars[2] = {"115.05", "8.701", "1000.9", "14.12", "0.955", "5.09", "0.33"};
        gWaveAcqPeriod = 10.4f;
        for (int p = 0; p < 3; ++p) {
            rec.currentSpectrum[p][1] = 10.0f;   // fundamental
            rec.currentSpectrum[p][3] = 0.5f;    // 5 %: above 2.00
            rec.currentSpectrum[p][5] = 0.1f;    // 1 %: below 9.00
            rec.voltageSpectrum[p][1] = 115.0f;
        }
        rec.currentSpectrum[1][3] = 0.1f;        // phase B passes order 3
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 256; ++k) {
                const double a = 2 * M_PI * k / 240.0 - p * 2 * M_PI / 3;
                rec.waveform[p][k] = float(162.6 * std::sin(a));
                rec.waveform[p][256 + k] = float(14.1 * std::sin(a - 0.3) + 0.7 * std::sin(3 * a));
            }
        QDir().mkpath(QDir(lib.path()).filePath("Reports"));
        QVERIFY(!WriteMeasDataFile(QDir(lib.path()).filePath("Reports/MeasData_DO160_400_Hz.txt"), rec, layout));

        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("8.0"));
        w.cmdFileRead_Click();
        QVERIFY(dlg.messages().isEmpty());
        QCOMPARE(w.findChild<QLabel*>("txtCDistResult")->text(), QString("Fail"));
        struct Cell { int phase, order, col; const char* text; bool red; };
        const Cell cells[] = {
            {0, 1, 2, "10.000", false}, {0, 3, 3, "5.00", false}, {0, 3, 4, "2.00", false},
            {0, 3, 7, "Fail", true},    {1, 3, 7, "Pass", false}, {0, 5, 7, "Pass", false},
            // Order 4 has no key: its limit reads 0 (no voltage distortion: a blank verdict).
            {0, 4, 4, "0.00", false},   {0, 4, 7, " ", false},  {0, 16, 2, "0.000", false},
            {0, 17, 2, "BWL", false},   {2, 40, 2, "BWL", false}, {0, 17, 7, " ", false},
        };
        for (const Cell& c : cells) {
            QTableWidget* t = grid(w, qPrintable(QStringLiteral("grdSpectrum(%1)").arg(c.phase)));
            const QTableWidgetItem* item = t->item(c.order - 1, c.col - 1);
            QVERIFY(item);
            QCOMPARE(item->text(), QString::fromLatin1(c.text));
            QCOMPARE(item->background().color() == QColor(255, 0, 0), c.red);
        }
        QCOMPARE(grid(w, "grdSpectrum(0)")->horizontalHeaderItem(6)->text(), QString("P/F [F]"));
        shoot(w, 2, 0, "frmDO160Tables-meas-parameters");
        shoot(w, 2, 1, "frmDO160Tables-meas-waveforms");
        shoot(w, 2, 2, "frmDO160Tables-meas-graph");
        shoot(w, 2, 3, "frmDO160Tables-meas-spectrum");

        // A file of another kind, or one damaged in its values or waveforms,
        // is refused by its name and shows nothing; one damaged in its
        // spectra is told and shows its values.
        const QString file = QDir(lib.path()).filePath("Reports/MeasData_DO160_400_Hz.txt");
        MeasDataRecord other = rec;
        other.totals[3] = "9.5";
        const QList<QByteArray> lines = MeasDataText(other, layout).split('\n');
        struct Damaged { const char* what; QByteArray bytes; bool refused; };
        const Damaged damaged[] = {
            {"binary", QByteArray("\x01\x02,\x00\x7f,").repeated(400), true},
            {"cut in the waveforms", lines.mid(0, 11).join('\n'), true},
            {"cut in the spectra", lines.mid(0, 24).join('\n'), false},
        };
        for (const Damaged& d : damaged) {
            {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(d.bytes);
            }
            dlg.shown.clear();
            w.cmdFileRead_Click();
            const QStringList m = dlg.messages();
            QVERIFY2(m.size() == 1, qPrintable(QString(d.what) + ": " + m.join(" | ")));
            if (d.refused) {
                QVERIFY2(m[0].startsWith("File MeasData_DO160_400_Hz.txt could not be read.\r\n"), qPrintable(m[0]));
                QVERIFY(m[0].endsWith("\r\nOperation aborted."));
                QCOMPARE(dlg.shown.first().icon, MsgIcon::Critical);
                QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("8.0"));
            } else {
                QVERIFY2(m[0].startsWith("Error Reading Harmonic data from disk\r\n"), qPrintable(m[0]));
                QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("9.5"));
            }
            QCOMPARE(w.findChild<QLabel*>("txtCDistResult")->text(), QString("Fail"));
            QCOMPARE(grid(w, "grdSpectrum(0)")->item(2, 6)->text(), QString("Fail"));
        }

        // A missing file is said so and changes nothing.
        dlg.shown.clear();
        w.findChild<QComboBox*>("cmbTestFrequency")->setCurrentIndex(3);
        w.cmdFileRead_Click();
        QCOMPARE(dlg.messages().value(0), QString("File MeasData_DO160_450_Hz.txt not found.\r\nRun test or acquire "
                                                  "measurement data\r\nbefore attempting to load file.\r\n"
                                                  "Operation aborted."));
        QCOMPARE(grid(w, "grdSpectrum(0)")->item(2, 6)->text(), QString("Fail"));
    }

    // Single phase shows phase A alone.
    void singlePhaseShowsPhaseA()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(!w.findChild<QWidget*>("fraDispTable")->isVisibleTo(&w));
        QVERIFY(w.findChild<QRadioButton*>("optPhsTable(0)")->isChecked());
        QVERIFY(!w.findChild<QCheckBox*>("chkPhaseDisplay")->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("txtAmplitude(1)")->text(), QString("n/a"));
    }

    // The print request writes the report under the name the operator gives.
    void printWritesReport()
    {
        // The status line while the report's name is asked for.
        struct NameDialogs : ScriptedDialogs {
            std::function<void()> asked;
            std::optional<QString> input(const QString& prompt, const QString& title, const QString& proposed,
                                         bool password) override
            {
                if (asked)
                    asked();
                return ScriptedDialogs::input(prompt, title, proposed, password);
            }
        } dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const QString folder = lib.dir.filePath("out");
        QDir().mkpath(folder);
        gReportFolder = folder;
        gFileNamePrompt = ReportNaming::Ask;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QString statusWhileAsked;
        dlg.asked = [&] { statusWhileAsked = w.statusBar()->currentMessage(); };
        dlg.inputs.push_back(QString("run1"));
        w.mnuFPrint_Click();
        QCOMPARE(statusWhileAsked, QString("Print processing: Initializing MS word file."));
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(w.lastReport().endsWith(".docx"));
        QVERIFY(QFileInfo(w.lastReport()).absolutePath() == QDir(folder).absolutePath());
        QVERIFY(QFile::exists(w.lastReport()));
        // No box of its own; the status line ends as the print request ends.
        QCOMPARE(w.statusBar()->currentMessage(), QString("Ready..."));
        QCOMPARE(dlg.messages(), QStringList());

        // The printer format is refused, saying where the word-processor
        // format is chosen.
        gReportFormat = ReportFormat::Printer;
        w.mnuFPrint_Click();
        QCOMPARE(dlg.messages().last(),
                 QString("Selected print format not supported.\r\nSelect MS Word from Options menu."));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Ready..."));
    }

    // The "Input:" box the DO-160 profile's controls put below the power
    // groups is written under its own bookmark; left empty, as a blank.
    void inputBoxReachesReport_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("text") << QString("Bus 2, 115 V") << QString("Bus 2, 115 V");
        QTest::newRow("empty") << QString() << QString(" ");
    }
    void inputBoxReachesReport()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Ask;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        auto* input = w.findChild<QLineEdit*>("txtInput");
        QVERIFY(input && input->isVisibleTo(&w));
        input->setText(typed);
        dlg.inputs.push_back(QString("input"));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(BookmarkContents(w.lastReport()).value("bkInput").text, written);
    }

    // A group whose structure table the library lacks is refused: its
    // button goes back, and the label, the table, the run and its report go
    // on naming the group in use.
    void groupWithoutTableIsRefused()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;  // no table for "A (CF): 230V/400Hz AC"
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        const QString header = w.findChild<QLabel*>("lblTableHeader")->text();
        w.findChild<QRadioButton*>("optTestTable(1)")->click();
        QCOMPARE(dlg.messages().size(), 2);
        QVERIFY2(dlg.messages().at(0).contains("DO160_Structure_ACF230.ini"), qPrintable(dlg.messages().at(0)));
        QCOMPARE(dlg.messages().at(1), QString("Load FAILED"));
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(0)")->isChecked());
        QVERIFY(!w.findChild<QRadioButton*>("optTestTable(1)")->isChecked());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("A (CF): 115V/400Hz"));
        QCOMPARE(w.findChild<QLabel*>("lblTableHeader")->text(), header);
        QCOMPARE(grid(w, "grdTestNumbers")->rowCount(), 4);

        dlg.shown.clear();
        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY2(QFileInfo(w.lastReport()).fileName().startsWith("DO160_ACF-"), qPrintable(w.lastReport()));
        const auto m = BookmarkContents(w.lastReport());
        QCOMPARE(m.value("Bk504").text, QString("Rev F, A(CF) 115V"));
        QCOMPARE(m.value("Bk513").text, QString("DO160F_ACF115_Normal.ini"));
    }

    // Every group the window offers has a table and a first test in the
    // shipped library: in a fresh user folder each one is chosen, its first
    // test runs and the report names that group.
    void everyGroupRunsOnShippedLibrary_data()
    {
        QTest::addColumn<int>("group");
        const TestTableProfile& p = Do160Profile();
        for (int g = 0; g < p.groups.size(); ++g)
            QTest::newRow(qPrintable(p.groups[g].code)) << g;
    }
    void everyGroupRunsOnShippedLibrary()
    {
        QFETCH(int, group);
        QuickWaitClock clock;
        QTemporaryDir user;
        qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        const PowerGroup& g = Do160Profile().groups[group];
        if (g.kind == GroupKind::Dc) {
            gOutputMode = OutputMode::Dc;
            gDcVoltLimitLow = 40;
            gDcVoltLimitHigh = 80;
        }
        gVoltRange = VoltRange::High;  // room for the 230 V groups
        gReportFolder = user.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const TablesOpened wOpened(Do160(), QString());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QCOMPARE(w.findChild<QComboBox*>("cmbAirFrame")->currentText(), Library);
        auto* button = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group));
        if (!button->isChecked())
            button->click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(button->isChecked());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), g.caption);
        const QString header = w.findChild<QLabel*>("lblTableHeader")->text();
        QVERIFY2(header.startsWith("Sample: " + g.reportName), qPrintable(header));
        w.grdTestNumbers_Click(1);
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(w.sequence().rowSequencePath().contains("DO160F_" + g.code + "_"));

        w.cmdStart_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY2(QFileInfo(w.lastReport()).fileName().startsWith(g.reportPrefix), qPrintable(w.lastReport()));
        QCOMPARE(BookmarkContents(w.lastReport()).value("Bk504").text, "Rev F, " + g.reportName);
        w.sequence().setModified(false);
        QVERIFY(w.close());
        qunsetenv("TORVIMO_DATA_DIR");
    }
};

QTEST_MAIN(TestTableWindowData)
#include "tst_tablewindowdata.moc"

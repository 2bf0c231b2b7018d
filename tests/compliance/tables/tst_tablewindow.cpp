#include "TableWindowSupport.h"

// The test-table window: opened through the main window's registry, its
// step edits and the files they go to, its close question and a run against
// the emulated source (its EUT data, spectrum grids and report:
// tst_tablewindowdata).
class TestTableWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForTableWindowTest(); }

    // The registry opens the window on the selected library's first test.
    void opensThroughRegistry()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        SetTableLibraryFolder(lib.path());
        RegisterTableWindows();
        QVERIFY(PendingWindows().filter("(frmDO160Tables)").isEmpty());
        QVERIFY(OpenRegisteredWindow("frmDO160Tables"));
        frmTestTables* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmTestTables*>(t))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("RTCA DO160 Test Tables"));
        auto* library = w->findChild<QComboBox*>("cmbAirFrame");
        QCOMPARE(library->count(), 7);
        QCOMPARE(library->currentText(), Library);
        QVERIFY(w->findChild<QRadioButton*>("optTestTable(0)")->isChecked());
        QCOMPARE(grid(*w, "grdTestNumbers")->rowCount(), 4);
        QCOMPARE(w->sequence().rowSequencePath(), lib.file("DO160F_ACF115_Normal.ini"));
        QCOMPARE(grid(*w, "grdSettings")->item(1, 2)->text(), QString("104.0"));
        QCOMPARE(w->findChild<QLabel*>("txtCDistLimit")->text(), QString("10.0"));
        QVERIFY(dlg.messages().isEmpty());
        shoot(*w, 0, -1, "frmDO160Tables-selection");
        shoot(*w, 1, -1, "frmDO160Tables-control");
        gDo160TablesOpen = true;
        w->close();
        QVERIFY(!gDo160TablesOpen);
        QCOMPARE(gDo160TestRev, 5);
        SetTableLibraryFolder(QString());
    }

    // An edit asks before a test-row click would lose it; Save goes to the
    // file of the File menu, never to the file a row click loaded.
    void rowClickAndSave()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const QByteArray modulation = contents(lib.file("DO160F_ACF115_Modulation.ini"));
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QTableWidget* steps = grid(w, "grdSettings");
        steps->item(0, 2)->setText("110.0");
        QVERIFY(w.sequence().modified());

        // The click asks; Yes saves under the name given, then loads the row.
        const QString mine = lib.dir.filePath("mine");
        dlg.answers = {true};
        dlg.files.push_back(mine);
        w.grdTestNumbers_Click(2);
        QCOMPARE(dlg.shown.at(0).text, kSaveChangesQuestion);
        QCOMPARE(dlg.shown.at(1).kind, QString("save"));
        QVERIFY(contents(mine + ".ini").contains("Volt_A=110.0"));
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF115_Modulation.ini"));
        QVERIFY(!w.sequence().modified());

        // An edit of the row's sequence, then File Save: the File-menu file.
        steps->item(0, 2)->setText("99.0");
        w.mnuFSave_Click();
        QVERIFY(contents(mine + ".ini").contains("Volt_A=99.0"));
        QCOMPARE(contents(lib.file("DO160F_ACF115_Modulation.ini")), modulation);

        // Answering No to the question drops the edits and loads the row.
        steps->item(0, 2)->setText("98.0");
        dlg.shown.clear();
        dlg.answers = {false};
        w.grdTestNumbers_Click(1);
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF115_Normal.ini"));
        QCOMPARE(steps->item(0, 2)->text(), QString("115.0"));
        QVERIFY(!contents(mine + ".ini").contains("98.0"));

        // Cancelling the Save As keeps the edits and the row they belong to.
        steps->item(0, 2)->setText("97.0");
        dlg.answers = {true};
        dlg.files.push_back(std::nullopt);
        w.grdTestNumbers_Click(2);
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF115_Normal.ini"));
        QCOMPARE(w.sequence().cell(1, 3), QString("97.0"));
        QVERIFY(w.sequence().modified());
        w.sequence().setModified(false);
    }

    // File Open asks about unsaved step edits first; a file refused by its
    // header (far more steps than a sequence may have) is refused at once
    // and leaves the grid, its edits and their changed mark as they were.
    void refusedSequenceKeepsTheGrid()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const QString huge = lib.dir.filePath("huge.ini");
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray body = "[Dimensions]\r\nNoRows=100000\r\nNoCols=14\r\nDescription=Huge\r\n[GridData]\r\n"
                              "Header1=Freq\r\nHeader3=Volt_A\r\nHeader14=Description\r\n";
            for (int r = 1; r <= 2000; ++r)
                body += "[RowData" + QByteArray::number(r) + "]\r\nFreq=400.0\r\nVolt_A=115.0\r\n";
            f.write(body);
        }
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QTableWidget* steps = grid(w, "grdSettings");
        const int rows = steps->rowCount();
        QVERIFY(rows > 1);
        steps->item(0, 2)->setText("110.0");
        QVERIFY(w.sequence().modified());
        dlg.shown.clear();
        dlg.answers = {false};  // do not save: the file may replace the edits
        dlg.files.push_back(huge);
        w.mnuFOpen_Click();
        QCOMPARE(dlg.shown.at(0).text, kSaveChangesQuestion);
        QCOMPARE(dlg.shown.at(1).kind, QString("open"));
        QVERIFY2(dlg.messages().last().contains("100000 is no step count"), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(steps->rowCount(), rows);
        QCOMPARE(steps->item(0, 2)->text(), QString("110.0"));
        QCOMPARE(w.sequence().cell(1, 3), QString("110.0"));
        QVERIFY(w.sequence().modified());
        QVERIFY(w.sequence().fileName().isEmpty());
        w.sequence().setModified(false);
    }

    // The Edit menu works on the grid of the section shown: the test table,
    // the step grid, or nothing on the measurement page.
    void editMenuFollowsSection()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        auto* sections = w.findChild<QTabWidget*>("tabSections");
        QTableWidget* steps = grid(w, "grdSettings");
        sections->setCurrentIndex(2);
        w.mnuEDelete_Click();
        QCOMPARE(steps->rowCount(), 4);
        QVERIFY(!w.sequence().modified());
        sections->setCurrentIndex(1);
        steps->setCurrentCell(2, 0);
        w.mnuECut_Click();  // step 3 of 4
        QCOMPARE(steps->rowCount(), 3);
        QCOMPARE(steps->item(2, 2)->text(), QString("115.0"));  // the former step 4
        steps->setCurrentCell(0, 0);
        w.mnuEPaste_Click();
        QCOMPARE(steps->rowCount(), 4);
        QCOMPARE(steps->item(0, 2)->text(), QString("122.0"));
        QVERIFY(w.sequence().modified());
        sections->setCurrentIndex(0);
        grid(w, "grdTestNumbers")->setCurrentCell(0, 0);
        w.mnuEInsert_Click();
        QCOMPARE(grid(w, "grdTestNumbers")->rowCount(), 5);
        QCOMPARE(w.testTable().table().sequenceName(1), QString());
        w.sequence().setModified(false);
    }

    // Another library would replace the step grid too: the same question.
    void libraryChangeAsks()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        grid(w, "grdSettings")->item(0, 2)->setText("110.0");
        auto* library = w.findChild<QComboBox*>("cmbAirFrame");
        library->setCurrentIndex(4);
        dlg.answers = {true};
        dlg.files.push_back(std::nullopt);  // the Save As is cancelled: nothing changes
        w.cmbAirFrame_Click(4);
        QCOMPARE(dlg.shown.at(0).text, kSaveChangesQuestion);
        QCOMPARE(library->currentIndex(), 5);
        QCOMPARE(w.revision().entry(), Library);
        QCOMPARE(w.sequence().cell(1, 3), QString("110.0"));
        dlg.answers = {false};  // No: the edits go with the library
        library->setCurrentIndex(4);
        w.cmbAirFrame_Click(4);
        QCOMPARE(w.revision().entry(), QString("DO160_RevE"));
        QVERIFY(!w.sequence().modified());
        QCOMPARE(grid(w, "grdSettings")->columnCount(), 1);
        QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("n/a"));  // no limits file there
    }

    // In a library that is there, a file it lacks is an error: a row whose
    // sequence is missing keeps the steps shown, a group whose table is
    // missing says the load failed (a revision without any folder shows the
    // default table, as libraryChangeAsks checks).
    void missingLibraryFilesAreErrors()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;  // holds no DO160F_ACF115_Distortion.ini
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(dlg.messages().isEmpty());
        w.grdTestNumbers_Click(3);
        QVERIFY2(dlg.messages().contains("ERROR: Test file failed to load."), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF115_Normal.ini"));
        QCOMPARE(grid(w, "grdSettings")->item(1, 2)->text(), QString("104.0"));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test sequence file load failed."));

        dlg.shown.clear();
        QVERIFY(QFile::remove(lib.file("DO160_Structure_ANF115.ini")));
        QVERIFY(!w.SelectPowerGroupTable(2));
        QVERIFY2(dlg.messages().contains("Load FAILED"), qPrintable(dlg.messages().join(" | ")));
    }

    // Back from the main window in DC mode with an AC group selected: the DC
    // fallback group and the warning.
    void activationFallsBackToDcGroup()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.findChild<QRadioButton*>("optTestTable(2)")->click();
        QCOMPARE(w.GetSelectedGroupIndex(), 2);
        QVERIFY(w.findChild<QComboBox*>("cmbTestFrequency")->isEnabled());
        w.findChild<QRadioButton*>("optTestTable(8)")->click();  // a DC group in AC mode
        QCOMPARE(w.GetSelectedGroupIndex(), 2);
        QVERIFY2(dlg.messages().value(0).startsWith("WARNING: Power source is in AC mode."),
                 qPrintable(dlg.messages().join(" | ")));
        dlg.shown.clear();
        gOutputMode = OutputMode::Dc;
        w.Form_Activate();
        QCOMPARE(w.GetSelectedGroupIndex(), 6);
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("DC"));
        QCOMPARE(dlg.messages().value(0),
                 QString("WARNING: Power source mode has been changed\r\nto DC mode. Power group Category A(DC) has "
                         "been\r\nselected since previously selected group\r\nwas valid for AC or AC+DC mode "
                         "only.\r\nSwitch output mode from main program if\r\nthis was not your intention."));
    }

    // Closing with unsaved edits asks; a save that does not happen keeps the
    // window open, No closes it.
    void closeAsks()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        grid(w, "grdSettings")->item(0, 2)->setText("110.0");
        dlg.answers = {true};
        dlg.files.push_back(std::nullopt);
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(w.sequence().modified());
        QCOMPARE(dlg.shown.at(0).text, kSaveChangesQuestion);
        dlg.answers = {false};
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    // The window's own exchanges: the list defaults at load and close; a run
    // started with the Start button completes on the emulated source.
    void runAgainstEmulatedSource()
    {
        ListFixture fx;
        prepareSource();
        gFrequency = 60;
        emulatePrepared(fx);
        LibraryFolder lib;
        const QString shortFile = lib.dir.filePath("short.ini");
        writeShortSequence(shortFile);
        fx.clearLog();
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        const QStringList defaults{"inst:coup all",
                                   "list:volt 0;:list:volt:slew max",
                                   "list:freq 400.0;:list:freq:slew max",
                                   "list:shap sin",
                                   "list:ttlt 0;:list:rep 0",
                                   "syst:err? "};
        // Load: the load frequency, the error queue, the list defaults; then
        // the activation of the window shown.
        QCOMPARE(fx.log(), QStringList({"freq:slew 440;:freq 400.0", "freq:slew max", "syst:err? "}) + defaults +
                               activationReadBack(false));

        fx.dlg->files.push_back(shortFile);
        w.mnuFOpen_Click();
        QCOMPARE(w.sequence().fileName(), shortFile);
        fx.clearLog();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        // During the run Start and Run > Run are disabled, Abort enabled.
        auto* runMenuStart = w.findChild<QAction*>("mnuRStart");
        QVERIFY(runMenuStart && runMenuStart->isEnabled());
        std::optional<std::array<bool, 3>> enabledDuringRun;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &w, [&] {
            if (w.run().running() && !enabledDuringRun)
                enabledDuringRun = {w.findChild<QPushButton*>("cmdStart")->isEnabled(), runMenuStart->isEnabled(),
                                    w.findChild<QPushButton*>("cmdAbort")->isEnabled()};
        });
        watch.start(0);
        w.findChild<QPushButton*>("cmdStart")->click();
        watch.stop();
        QVERIFY(enabledDuringRun);
        QCOMPARE(*enabledDuringRun, (std::array<bool, 3>{false, false, true}));
        QVERIFY(runMenuStart->isEnabled());
        QCOMPARE(fx.log(), oneStepRun("max", "SIN"));
        QVERIFY(w.findChild<QPlainTextEdit*>("txtDescription")->toPlainText().contains("linear load condition at 25C"));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        QCOMPARE(w.reportRecord().TestResult, kResultCompleted);
        QVERIFY(w.findChild<QPushButton*>("cmdStart")->isEnabled());
        QVERIFY(!w.findChild<QPushButton*>("cmdAbort")->isEnabled());
        QCOMPARE(fx.dlg->shown.size(), 1);  // the Open dialog alone

        fx.clearLog();
        QVERIFY(w.close());
        QCOMPARE(fx.log(), defaults);
    }

    // A sequence with more decimals than the grid shows: the grid shows the
    // values in the file formats, the run sends what the grid shows, and
    // Save writes it back in the file formats (slews with four decimals).
    // Keys typed after Start and after Abort, as a tester types on: the
    // focus is on the control that ends the run, or on none, never in a
    // text box with its text selected; neither the EUT box nor the record
    // the report is made from changes.
    void keysAfterStartAndAbortChangeNothing()
    {
        ListFixture fx;
        prepareSource();
        emulatePrepared(fx);
        LibraryFolder lib;
        const QString shortFile = lib.dir.filePath("short.ini");
        writeShortSequence(shortFile);
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        fx.dlg->files.push_back(shortFile);
        w.mnuFOpen_Click();
        w.show();
        QApplication::setActiveWindow(&w);
        QTRY_VERIFY(w.isActiveWindow());
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        auto* eut = w.findChild<QLineEdit*>("txtEUT");
        eut->setText("Unit-7");
        auto* start = w.findChild<QPushButton*>("cmdStart");
        auto* abortButton = w.findChild<QPushButton*>("cmdAbort");
        // What has the focus when keys come, by object name ("" for none).
        QStringList focusWhenTyping;
        auto typeOn = [&](const QString& keys) {
            QWidget* f = QApplication::focusWidget();
            focusWhenTyping << (f ? f->objectName() : QString());
            if (auto* box = qobject_cast<QLineEdit*>(f))
                focusWhenTyping.last() += box->hasSelectedText() ? " (selected)" : "";
            QTest::keyClicks(f ? f : static_cast<QWidget*>(&w), keys);
        };
        int stage = 0;
        QString eutInRecord;
        QTimer during;
        connect(&during, &QTimer::timeout, &w, [&] {
            if (!w.run().running())
                return;
            if (stage == 0) {
                eutInRecord = w.reportRecord().EutDescription;
                typeOn("ZZ");
                stage = 1;
            } else if (stage == 1) {
                QTest::mouseClick(abortButton, Qt::LeftButton);
                typeOn("150");
                stage = 2;
            }
        });
        during.start(0);
        gOutputOn = RelayState::Closed;
        QTest::mouseClick(start, Qt::LeftButton);
        during.stop();
        QCOMPARE(stage, 2);
        QCOMPARE(w.reportRecord().TestResult, kResultUserAbort);
        // After the run ended: the focus is back on Start.
        typeOn("150");
        QCOMPARE(eut->text(), QString("Unit-7"));
        QCOMPARE(eutInRecord, QString("Unit-7"));
        QCOMPARE(w.reportRecord().EutDescription, QString("Unit-7"));
        for (const QString& f : focusWhenTyping)
            QVERIFY2(f.isEmpty() || f == "cmdAbort" || f == "cmdStart", qPrintable(focusWhenTyping.join(", ")));
        QCOMPARE(focusWhenTyping.first(), QString("cmdAbort"));
        QCOMPARE(focusWhenTyping.last(), QString("cmdStart"));
    }

    void gridShowsWhatIsSentAndSaved_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("point") << QChar('.');
        QTest::newRow("comma") << QChar(',');
    }
    void gridShowsWhatIsSentAndSaved()
    {
        QFETCH(QChar, decimal);
        ListFixture fx;
        prepareSource();
        gDecimalChar = decimal;
        QLocale::setDefault(QLocale(decimal == ',' ? "de_DE" : "en_US"));
        emulatePrepared(fx);
        LibraryFolder lib;
        const QString path = lib.dir.filePath("fine.ini");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Dimensions]\r\nNoRows=1\r\nNoCols=14\r\nDescription=Fine\r\n[GridData]\r\n"
                    "Header1=Freq\r\nHeader2=Freq_Slew\r\nHeader3=Volt_A\r\nHeader4=VSlew_A\r\nHeader5=Wave_A\r\n"
                    "Header6=Volt_B\r\nHeader7=VSlew_B\r\nHeader8=Wave_B\r\nHeader9=Volt_C\r\nHeader10=VSlew_C\r\n"
                    "Header11=Wave_C\r\nHeader12=Dwell\r\nHeader13=Loop\r\nHeader14=Description\r\n"
                    "[RowData1]\r\nFreq=400.25\r\nFreq_Slew=0.0005\r\nVolt_A=115.26\r\nVSlew_A=MAX\r\nWave_A=SIN\r\n"
                    "Volt_B=115.0\r\nVSlew_B=MAX\r\nWave_B=SIN\r\nVolt_C=115.0\r\nVSlew_C=MAX\r\nWave_C=SIN\r\n"
                    "Dwell=1.00005\r\nLoop=1\r\nDescription=fine values\r\n");
        }
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        fx.dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QTableWidget* steps = grid(w, "grdSettings");
        auto shown = [decimal](QString t) { return t.replace('.', decimal); };
        QCOMPARE(steps->item(0, 0)->text(), shown("400.3"));
        QCOMPARE(steps->item(0, 1)->text(), shown("0.0005"));
        QCOMPARE(steps->item(0, 2)->text(), shown("115.3"));
        QCOMPARE(steps->item(0, 11)->text(), shown("1.0001"));

        fx.clearLog();
        fx.dlg->shown.clear();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        w.findChild<QPushButton*>("cmdStart")->click();
        QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QStringList run = oneStepRun("max", "SIN", "400.3", "115.3", "0.0005");
        run.replaceInStrings("list:dwell 1.0000", "list:dwell 1.0001");
        QCOMPARE(fx.log(), run);

        const QString out = lib.dir.filePath("saved.ini");
        fx.dlg->files.push_back(out);
        w.mnuFSAs_Click();
        QCOMPARE(GetPrivateProfileString("RowData1", "Freq", "", out), QString("400.3"));
        QCOMPARE(GetPrivateProfileString("RowData1", "Volt_A", "", out), QString("115.3"));
        QCOMPARE(GetPrivateProfileString("RowData1", "Freq_Slew", "", out), QString("0.0005"));
        QCOMPARE(GetPrivateProfileString("RowData1", "Dwell", "", out), QString("1.0001"));
    }

    // Choosing another group without loading its tests highlights none of
    // its rows, and a report before any run is that group's, with no steps
    // of the other; a run's report names the group, library, test and file
    // that ran, whatever test is loaded when it is printed.
    void reportNamesWhatRan()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib({"DO160_Structure_ACF230.ini", "DO160F_ACF230_Normal.ini"});
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QTableWidget* tests = grid(w, "grdTestNumbers");
        QCOMPARE(tests->selectionModel()->selectedRows().size(), 1);
        w.findChild<QRadioButton*>("optTestTable(1)")->click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("A (CF): 230V/400Hz AC"));
        QVERIFY(tests->item(0, tests->columnCount() - 1)->text().contains("ACF230"));
        QCOMPARE(tests->selectionModel()->selectedRows().size(), 0);
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF115_Normal.ini"));

        auto printed = [&] {
            dlg.shown.clear();
            w.mnuFPrint_Click();
            return BookmarkContents(w.lastReport());
        };
        // Printed before any run: the group selected, its table, and neither
        // the steps held (another group's) nor their test or file.
        auto m = printed();
        QCOMPARE(m.value("Bk504").text, QString("Rev F, A(CF) 230V"));
        QVERIFY2(m.value("Ts0104").text.contains("ACF230"), qPrintable(m.value("Ts0104").text));
        QCOMPARE(m.value("S0101").text, QString());
        QCOMPARE(m.value("Bk513").text.trimmed(), QString());

        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        m = printed();
        QCOMPARE(m.value("Bk504").text, QString("Rev F, A(CF) 115V"));
        QCOMPARE(m.value("Bk513").text, QString("DO160F_ACF115_Normal.ini"));
        QVERIFY2(m.value("Ts0104").text.contains("ACF115"), qPrintable(m.value("Ts0104").text));
        QVERIFY2(QFileInfo(w.lastReport()).fileName().startsWith("DO160_ACF-"), qPrintable(w.lastReport()));

        // Another test loaded after the run: the report still names the run's.
        w.grdTestNumbers_Click(1);
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF230_Normal.ini"));
        m = printed();
        QCOMPARE(m.value("Bk504").text, QString("Rev F, A(CF) 115V"));
        QCOMPARE(m.value("Bk513").text, QString("DO160F_ACF115_Normal.ini"));
        QVERIFY2(m.value("Ts0104").text.contains("ACF115"), qPrintable(m.value("Ts0104").text));
        w.sequence().setModified(false);
    }

    // After a run, another group and another test row chosen leave the
    // run's record as it was until the next run starts: the report printed
    // then is the one printed right after the run (result, times, group,
    // test, file and the blocks measured), but for the time of printing.
    void runRecordStandsUntilTheNextRun()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib({"DO160_Structure_ACF230.ini", "DO160F_ACF230_Normal.ini"});
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        auto printed = [&] {
            dlg.shown.clear();
            w.mnuFPrint_Click();
            auto m = BookmarkContents(w.lastReport());
            m.remove("Bk300");  // the time of printing
            return m;
        };
        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        const ReportInfoRec ran = w.reportRecord();
        QCOMPARE(ran.TestResult, QString("Test completed"));
        const auto afterRun = printed();
        QCOMPARE(afterRun.value("Bk107").text, QString("Test completed"));

        w.findChild<QRadioButton*>("optTestTable(1)")->click();
        w.grdTestNumbers_Click(1);
        QCOMPARE(w.sequence().rowSequencePath(), lib.file("DO160F_ACF230_Normal.ini"));
        QCOMPARE(w.reportRecord().TestResult, ran.TestResult);
        QCOMPARE(w.reportRecord().TimeStarted, ran.TimeStarted);
        QCOMPARE(w.reportRecord().TimeEnded, ran.TimeEnded);
        QCOMPARE(w.reportRecord().TestFileName, ran.TestFileName);
        const auto later = printed();
        QCOMPARE(later.keys(), afterRun.keys());
        for (auto it = afterRun.cbegin(); it != afterRun.cend(); ++it)
            QVERIFY2(later.value(it.key()).text == it->text,
                     qPrintable(it.key() + ": " + later.value(it.key()).text + " / " + it->text));

        // The next run starts a record of its own (230 V goes on past the
        // range question).
        dlg.answers.push_back(true);
        w.cmdStart_Click();
        QVERIFY2(w.reportRecord().TestFileName.contains("ACF230"),
                 qPrintable(w.reportRecord().TestFileName + " | " + w.statusBar()->currentMessage() + " | " +
                            dlg.messages().join(" | ")));
        w.sequence().setModified(false);
    }

    // Run > Run pressed beside another window's run is refused, and the
    // record of the window's own last run stays whole: its end time too,
    // in the record and in the report printed afterwards.
    void refusedBesideARunKeepsTheRecord()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        // The run ended a while ago.
        const QString ended = "Monday, December 14, 2026 2:15:10 AM";
        w.reportRecord().TimeEnded = ended;
        const ReportInfoRec before = w.reportRecord();
        const QString progress = w.findChild<QLabel*>("lblProgressTest")->text();
        {
            const RunScope other(QStringLiteral("another window's run"));
            w.findChild<QAction*>("mnuRStart")->trigger();
        }
        QVERIFY2(w.statusBar()->currentMessage().startsWith("Not started"),
                 qPrintable(w.statusBar()->currentMessage()));
        QCOMPARE(w.reportRecord().TimeEnded, ended);
        QCOMPARE(w.reportRecord().TimeStarted, before.TimeStarted);
        QCOMPARE(w.reportRecord().TestResult, before.TestResult);
        QCOMPARE(w.reportRecord().TestFileName, before.TestFileName);
        QCOMPARE(w.findChild<QLabel*>("lblProgressTest")->text(), progress);
        w.mnuFPrint_Click();
        const auto m = BookmarkContents(w.lastReport());
        QCOMPARE(m.value("Bk113").text, ended);
        QCOMPARE(m.value("Bk107").text, QString("Test completed"));
    }

    // A cell that enters editing and leaves it unchanged marks the steps as
    // edited, as a changed cell does.
    void cellEditMarksChanged()
    {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        QTableWidget* steps = grid(w, "grdSettings");
        QVERIFY(!w.sequence().modified());
        const QString before = steps->item(0, 2)->text();
        steps->setCurrentCell(0, 2);
        steps->editItem(steps->item(0, 2));
        auto* editor = steps->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits and closes queued
        QCOMPARE(steps->item(0, 2)->text(), before);
        QVERIFY(w.sequence().modified());
        w.sequence().setModified(false);
    }

    // The present-settings frame shows the workstation's notation, as the
    // step grid does.
    void presentSettingsInWorkstationNotation_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::newRow("point") << QChar('.');
        QTest::newRow("comma") << QChar(',');
    }
    void presentSettingsInWorkstationNotation()
    {
        QFETCH(QChar, decimal);
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        prepareSource();
        gDecimalChar = decimal;
        QLocale::setDefault(QLocale(decimal == ',' ? "de_DE" : "en_US"));
        gPhaseSettings[0].ACVolt = 115.5;
        gPhaseSettings[0].PhaseAngle = 0;
        LibraryFolder lib;
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        auto text = [&](const char* name) { return w.findChild<QLabel*>(name)->text(); };
        QString f = "400.0", v = "115.5", i = "10.0", a = "0.0";
        for (QString* t : {&f, &v, &i, &a})
            t->replace('.', decimal);
        QCOMPARE(text("txtFrequency"), f);
        QCOMPARE(text("txtAmplitude(0)"), v);
        QCOMPARE(text("txtCurrent(0)"), i);
        QCOMPARE(text("txtPhaseAngle(0)"), a);
    }

    // A step file whose cells the lists cannot carry, opened through File >
    // Open on a three-phase source: Start sends nothing at all (not even the
    // relay or the error read), says which row, column and value, and the
    // run is not started. Every numeric column and the shapes alike.
    void badStepCellsAreRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QStringList commas;
        for (int i = 0; i < 10000; ++i)
            commas << "1";
        QTest::newRow("Volt_A 1e308") << "Volt_A" << "1e308";
        QTest::newRow("Volt_A NaN") << "Volt_A" << "NaN";
        QTest::newRow("Volt_A inf") << "Volt_A" << "inf";
        QTest::newRow("Volt_A command") << "Volt_A" << "1;:outp 0";
        QTest::newRow("Volt_A 10,000 fields") << "Volt_A" << commas.join(',');
        QTest::newRow("Volt_A negative") << "Volt_A" << "-5";
        QTest::newRow("Volt_B word") << "Volt_B" << "abc";
        QTest::newRow("Volt_C NaN") << "Volt_C" << "NaN";
        QTest::newRow("Freq NaN") << "Freq" << "NaN";
        QTest::newRow("Freq command") << "Freq" << "400;:outp 0";
        QTest::newRow("FSlew word") << "FSlew" << "fast";
        QTest::newRow("VSlew_A command") << "VSlew_A" << "1;:outp 0";
        QTest::newRow("VSlew_C inf") << "VSlew_C" << "inf";
        QTest::newRow("Dwell 1e308") << "Dwell" << "1e308";
        QTest::newRow("Dwell negative") << "Dwell" << "-1.0000";
        QTest::newRow("Loop beyond a count") << "Loop" << "1e10";
        QTest::newRow("Loop word") << "Loop" << "twice";
        QTest::newRow("Link word") << "Link" << "next";
        QTest::newRow("PhsB word") << "PhsB" << "abc";
        QTest::newRow("PhsB beyond a turn") << "PhsB" << "400";
        QTest::newRow("PhsC inf") << "PhsC" << "inf";
        QTest::newRow("Wave_A command") << "Wave_A" << "SIN;:outp 0";
        QTest::newRow("Wave_A two points") << "Wave_A" << "SIN,SQU";
        QTest::newRow("Wave_B unknown") << "Wave_B" << "NOSUCHWAVE";
        QTest::newRow("Wave_C command") << "Wave_C" << "SQU;:outp 0";
    }
    void badStepCellsAreRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        ListFixture fx;
        prepareSource();
        gThreePhase = PhaseMode::Three;
        emulatePrepared(fx);
        LibraryFolder lib;
        const QStringList headers{"Freq",   "FSlew",  "Volt_A", "VSlew_A", "Wave_A", "Volt_B", "VSlew_B", "Wave_B", "Volt_C",
                                  "VSlew_C", "Wave_C", "Dwell",  "Loop",    "Link",   "PhsB",   "PhsC",    "Description"};
        const QStringList good{"400.0", "MAX", "115.0", "MAX", "MYWAVE", "115.0", "MAX", "SIN", "115.0",
                               "MAX",   "SQU", "1.0000", "1",  "",       "240.0", "120.0", "step"};
        QByteArray text = "[Dimensions]\r\nNoRows=2\r\nNoCols=" + QByteArray::number(headers.size()) +
                          "\r\nDescription=Bad cell\r\n[GridData]\r\n";
        for (int c = 0; c < headers.size(); ++c)
            text += "Header" + QByteArray::number(c + 1) + "=" + headers[c].toLatin1() + "\r\n";
        for (int r = 1; r <= 2; ++r) {
            text += "[RowData" + QByteArray::number(r) + "]\r\n";
            for (int c = 0; c < headers.size(); ++c)
                text += headers[c].toLatin1() + "=" + (r == 2 && headers[c] == column ? value : good[c]).toLatin1() + "\r\n";
        }
        const QString file = lib.dir.filePath("bad.ini");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        fx.dlg->files.push_back(file);
        w.mnuFOpen_Click();
        QCOMPARE(w.sequence().fileName(), file);
        fx.clearLog();
        fx.dlg->shown.clear();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        w.findChild<QPushButton*>("cmdStart")->click();
        QCOMPARE(fx.log(), QStringList());
        QCOMPARE(fx.dlg->messages().size(), 1);
        const QString message = fx.dlg->messages().first();
        // The message names the cell as loaded: a Dwell as the number its text
        // begins with (1e308 in full), a long value cut to its first 254 characters.
        QVERIFY(w.sequence().grid().findColumn(column));
        const QString shown = w.sequence().cell(2, *w.sequence().grid().findColumn(column));
        QVERIFY2(message.startsWith("WARNING: Row 2, column " + column + " holds \"" + shown.left(40)), qPrintable(message));
        QVERIFY(message.contains("Execution process will be aborted."));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test not started."));
        QCOMPARE(w.reportRecord().TestResult == kResultCompleted, false);
        // The same file with the cell mended runs.
        QVERIFY(w.sequence().grid().findColumn(column));
        const int col = *w.sequence().grid().findColumn(column);
        w.findChild<QTableWidget*>("grdSettings")->item(1, col - 1)->setText(good[col - 1]);
        QCOMPARE(w.sequence().cell(2, col), good[col - 1]);
        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        QCOMPARE(fx.log().count(":init"), 2);
    }

    // File > New empties the cells and keeps the columns. Start on that
    // table is the "no sequence" refusal; once a step is partly typed in, an
    // empty voltage or dwell is refused like any bad cell, an empty frequency
    // reads as 0 Hz and brings the frequency warning (declined here); an
    // empty shape and loop keep their meaning (a sine, once) and the step runs.
    void startAfterFileNew_data()
    {
        QTest::addColumn<QStringList>("typed");  // column=value typed into row 1 after New
        QTest::addColumn<QString>("refusal");    // the start of the one box; empty: the step runs
        QTest::addColumn<QString>("kind");       // the box: "message" or "question"
        const QString noData = "WARNING: No test sequence data is present. Select a test\r\n";
        QTest::newRow("nothing typed") << QStringList() << noData << "message";
        QTest::newRow("description only") << QStringList{"Description=step"} << noData << "message";
        QTest::newRow("voltage empty") << QStringList{"Freq=400.0", "Dwell=1.0"}
                                       << "WARNING: Row 1, column Volt_A holds \"\"." << "message";
        QTest::newRow("frequency empty") << QStringList{"Volt_A=115.0", "Dwell=1.0"}
                                         << "WARNING: One or more test frequencies specified on row 1\r\n"
                                         << "question";
        QTest::newRow("dwell empty") << QStringList{"Freq=400.0", "Volt_A=115.0"}
                                     << "WARNING: Row 1, column Dwell holds \"\"." << "message";
        QTest::newRow("shape, slews and loop empty") << QStringList{"Freq=400.0", "Volt_A=115.0", "Dwell=1.0"}
                                                     << QString() << QString();
    }
    void startAfterFileNew()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, kind);
        ListFixture fx;
        prepareSource();
        emulatePrepared(fx);
        LibraryFolder lib;
        const QString shortFile = lib.dir.filePath("short.ini");
        writeShortSequence(shortFile);
        const TablesOpened wOpened(Do160(), lib.path());
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        fx.dlg->files.push_back(shortFile);
        w.mnuFOpen_Click();
        fx.dlg->answers.push_back(true);  // clear the grid: Yes
        w.mnuFNew_Click();
        QCOMPARE(w.sequence().columnCount(), 14);
        for (const QString& t : typed) {
            const auto col = w.sequence().findColumn(t.section('=', 0, 0));
            QVERIFY(col);
            w.findChild<QTableWidget*>("grdSettings")->item(0, *col - 1)->setText(t.section('=', 1));
        }
        fx.clearLog();
        fx.dlg->shown.clear();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        w.findChild<QPushButton*>("cmdStart")->click();
        if (!refusal.isEmpty()) {
            QCOMPARE(fx.log(), QStringList());
            QCOMPARE(fx.dlg->shown.size(), 1);
            QCOMPARE(fx.dlg->shown.first().kind, kind);
            QVERIFY2(fx.dlg->shown.first().text.startsWith(refusal), qPrintable(fx.dlg->shown.first().text));
            QCOMPARE(w.statusBar()->currentMessage(), QString("Test not started."));
            return;
        }
        QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        QCOMPARE(fx.log(), oneStepRun("0.0000", "sin"));
    }

};

QTEST_MAIN(TestTableWindow)
#include "tst_tablewindow.moc"

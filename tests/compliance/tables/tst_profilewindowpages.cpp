// The five later test-table windows' pages and files: the file dialogs' folders,
// the waveform lists, the link cells, the opening rules, the report record,
// the user-data frame, the edit menu and failed prints and saves, the
// template's places and a DC entry run nested.
#include "ProfileWindowsSupport.h"


class TestProfileWindowPages : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForProfileWindowTest(); }

    void fileDialogsKeepTheirOwnFolder();
    void waveformListsTopUp_data();
    void waveformListsTopUp();
    void linkCellsOpenTheirWindow();
    void openingRules_data();
    void openingRules();
    void reportRecordAtLoad();
    void userDataFrameFollowsTheBottom_data();
    void userDataFrameFollowsTheBottom();
    void editMenuAndFailedPrint_data();
    void editMenuAndFailedPrint();
    void placesTheTemplateLacksToldAsMet_data();
    void placesTheTemplateLacksToldAsMet();
    void failedSaveAsIsTold_data();
    void failedSaveAsIsTold();
    void dcEntryRunsNested_data();
    void dcEntryRunsNested();
};

// Each window has its own test-file dialog: Open starts in the selected
// revision's folder the first time, whatever another window's dialog
// visited; Save As then starts on the name this window last opened.
void TestProfileWindowPages::fileDialogsKeepTheirOwnFolder()
{
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder ms("MS704");
    FixtureFolder abd("ABD");
    const TablesOpened mOpened(Ms704(), ms.path(), 5);
    QVERIFY(mOpened);
    frmTestTables& m = *mOpened;
    const TablesOpened aOpened(tables::Abd(), abd.path(), 1);
    QVERIFY(aOpened);
    frmTestTables& a = *aOpened;
    const QString msFolder = QDir(ms.path()).filePath("MS704_RevF");
    const QString opened = QDir(msFolder).filePath("MS704F_TAC_Steps.ini");
    dlg.shown.clear();
    dlg.files = {opened};
    m.mnuFOpen_Click();
    dlg.files = {std::nullopt, std::nullopt};
    a.mnuFOpen_Click();
    m.mnuFSAs_Click();
    QCOMPARE(dlg.shown.size(), 3);
    QCOMPARE(QDir(dlg.shown[0].file.initialDir), QDir(msFolder));
    QCOMPARE(QDir(dlg.shown[1].file.initialDir), QDir(QDir(abd.path()).filePath("ABD010018_RevE")));
    QVERIFY(dlg.shown[1].file.fileName.endsWith("ABD010018_RevE/*.ini"));
    QCOMPARE(dlg.shown[2].file.fileName, opened);
    QCOMPARE(QDir(dlg.shown[2].file.initialDir), QDir(msFolder));
}

void TestProfileWindowPages::waveformListsTopUp_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::newRow("MS704") << "MS704" << 5;
    QTest::newRow("ABD") << "ABD" << 1;
    QTest::newRow("B787") << "B787" << 1;
}

// A waveform sent after the window opened joins the steady-state waveform
// lists from the catalogue when a phase's waveform index reaches it; an
// index the catalogue does not reach either is told, and the display ends
// there: that phase's current limit is not shown.
void TestProfileWindowPages::waveformListsTopUp()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    gWaveformNames = {};
    gWaveformNames[0] = "SINE";
    gWaveformNames[1] = "SQUARE";
    gWaveformNames[2] = "CSINE";
    gWaveformLast = 2;
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    auto* list = w.findChild<QComboBox*>("cmbWaveform(1)");
    QCOMPARE(list->count(), 3);
    gWaveformNames[3] = "MYWAVE";
    gWaveformLast = 3;
    gPhaseSettings[1].WaveIndex = 3;
    w.Form_Activate();
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->currentText(), QString("MYWAVE"));
    QCOMPARE(dlg.messages(), QStringList());

    gPhaseSettings[2].WaveIndex = 9;
    gPhaseSettings[2].CurrLimit = 12;
    gPhaseSettings[1].CurrLimit = 11;
    w.Form_Activate();
    QCOMPARE(dlg.messages(), QStringList{"The waveform list of phase C has no entry 9.\r\n"
                                         "In module Display_Steady_State_Settings."});
    QCOMPARE(dlg.shown.last().icon, MsgIcon::Exclamation);
    QCOMPARE(w.findChild<QLabel*>("txtCurrent(1)")->text(), QString("11.0"));
    QCOMPARE(w.findChild<QLabel*>("txtCurrent(2)")->text(), QString("10.0"));
    QCOMPARE(w.findChild<QComboBox*>("cmbWaveform(2)")->count(), 4);
}

// The A350 link cells open the switching-transients window under their own
// caption; the registry routes the window's request to the opener that
// window's part of the program set.
void TestProfileWindowPages::linkCellsOpenTheirWindow()
{
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib("A350");
    TestTableProfile p = A350Profile();
    p.link.column = 3;  // the fixture table is narrower than the shipped ones
    p.groups[5].linkRow = 1;
    // A profile of the test's own, which no menu item opens: built here.
    frmTestTables w({&p, &A350Hooks()}, lib.path(), nullptr, 1);
    QVERIFY(w.findChild<QRadioButton*>("optTestTable(5)")->isChecked());
    auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
    QCOMPARE(table->item(0, 2)->text(), QString("Click here to Open Switching Transients Screen "));
    QVERIFY(table->item(1, 2)->font().underline());
    QCOMPARE(table->item(0, 1)->text(), QString(".1"));
    QSignalSpy spy(&w, &frmTestTables::linkOpened);
    emit table->cellClicked(1, 2);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("frmABD0100Dips"));
    QCOMPARE(spy.at(0).at(1).toString(), QString("ABD 350 Switching Transients"));
    emit table->cellClicked(1, 1);  // another column of a link row: only the test choice
    QCOMPARE(spy.size(), 1);
    // RevA keeps the link cells, without their text: a blank in the first,
    // nothing in the second.
    const QDir revB(QDir(lib.path()).filePath("ABD_A350_RevB"));
    QDir(lib.path()).mkpath("ABD_A350_RevA");
    for (const QString& f : revB.entryList(QDir::Files))
        QVERIFY(QFile::copy(revB.filePath(f), QDir(lib.path()).filePath("ABD_A350_RevA/" + f)));
    w.cmbAirFrame_Click(0);
    QVERIFY(table->item(0, 2));
    QCOMPARE(table->item(0, 2)->text(), QString(" "));
    QCOMPARE(table->item(1, 2)->text(), QString());
    QVERIFY(table->item(0, 2)->font().bold() && table->item(1, 2)->font().underline());
    // ... which still open the window.
    emit table->cellClicked(1, 2);
    QCOMPARE(spy.size(), 2);

    // Opened through the registry, the request reaches the link's opener.
    SetTableLibraryFolder(lib.path());
    RegisterTableWindows();
    QStringList opened;
    SetTableLinkOpener("frmABD0100Dips", [&](const QString& caption) { opened << caption; });
    gA350TestRev = 1;
    frmTestTables* r = openWindow("frmABD_A350Tables");
    QVERIFY(r);
    emit r->linkOpened(r->profile().link.window, r->profile().link.caption);
    QCOMPARE(opened, QStringList{"ABD 350 Switching Transients"});
    QVERIFY(r->close());
    delete r;
    SetTableLinkOpener("frmABD0100Dips", {});
}

void TestProfileWindowPages::openingRules_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("threePhase");
    QTest::addColumn<double>("freq");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("listEnabled");
    QTest::addColumn<QStringList>("sent");  // the frequency commands of the load
    auto to = [](const QString& hz) { return QStringList{"freq:slew 440;:freq " + hz, "freq:slew max"}; };
    // A350: entry Int(f / 40) - 8, programmed without a question; then the
    // group from the frequency programmed, chosen as a click chooses it:
    // SVF (already chosen) leaves the list, TVF moves it to 400 Hz, the
    // constant-frequency groups disable it.
    QTest::newRow("A350 1ph 401 Hz: 400 Hz, SCF") << "A350" << 1 << false << 401.0 << 4 << "400_Hz" << false << to("400.0");
    QTest::newRow("A350 1ph 399.9 Hz: 360 Hz, SVF") << "A350" << 1 << false << 399.9 << 0 << "360_Hz" << true << to("360.0");
    QTest::newRow("A350 1ph 500 Hz: 480 Hz, SVF") << "A350" << 1 << false << 500.0 << 0 << "480_Hz" << true << to("480.0");
    QTest::newRow("A350 3ph 360 Hz: TVF") << "A350" << 1 << true << 360.0 << 1 << "400_Hz" << true
                                          << to("360.0") + to("400.0");
    QTest::newRow("A350 3ph 500 Hz: 480 Hz, TVF") << "A350" << 1 << true << 500.0 << 1 << "400_Hz" << true
                                                  << to("480.0") + to("400.0");
    QTest::newRow("A350 3ph 400 Hz: TCF") << "A350" << 1 << true << 400.0 << 5 << "400_Hz" << false << to("400.0");
    QTest::newRow("AMD24 1ph 500 Hz: SCF") << "AMD24" << 2 << false << 500.0 << 0 << "400_Hz" << false << to("400.0");
    QTest::newRow("AMD24 3ph 500 Hz: TCF") << "AMD24" << 2 << true << 500.0 << 1 << "400_Hz" << false << to("400.0");
    QTest::newRow("ABD 3ph 440 Hz: Table A") << "ABD" << 1 << true << 440.0 << 0 << "400_Hz" << false << to("400.0");
    QTest::newRow("ABD 1ph 800 Hz: Table A") << "ABD" << 1 << false << 800.0 << 0 << "400_Hz" << false << to("400.0");
    // B787 keeps the output's own entry, the list enabled.
    QTest::newRow("B787 3ph 520 Hz") << "B787" << 1 << true << 520.0 << 0 << "520_Hz" << true << to("520.0");
    // MIL-STD-704 programs no frequency: the group follows the output's own,
    // chosen as a click chooses it, so a variable-frequency group opens with
    // its list enabled.
    QTest::newRow("MS704 3ph 500 Hz: TVF") << "MS704" << 5 << true << 500.0 << 3 << "400_Hz" << true
                                           << QStringList{"freq:slew max"};
    QTest::newRow("MS704 1ph 440 Hz: SVF") << "MS704" << 5 << false << 440.0 << 2 << "400_Hz" << true
                                           << QStringList{"freq:slew max"};
    QTest::newRow("MS704 3ph 400 Hz: TAC") << "MS704" << 5 << true << 400.0 << 1 << "400_Hz" << false
                                           << QStringList{"freq:slew max"};
    QTest::newRow("MS704 1ph 400 Hz: SAC") << "MS704" << 5 << false << 400.0 << 0 << "400_Hz" << false
                                           << QStringList{"freq:slew max"};
}

// The opening rules of the five windows on the emulated source: the entry
// chosen and programmed, then the group from the frequency programmed, the
// list's enabled state, and what the source received.
void TestProfileWindowPages::openingRules()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(bool, threePhase);
    QFETCH(double, freq);
    ListFixture fx;
    threePhaseSource();
    gInterfaceType = LinkKind::Gpib;
    gThreePhase = threePhase ? PhaseMode::Three : PhaseMode::Single;
    gFrequency = float(freq);
    fx.src->setThreePhase(threePhase);
    fx.src->withState([freq](EmulatedSource::State& s) {
        s.out.frequency = freq;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
    // The shipped libraries: a table for every group the rules may choose.
    QTemporaryDir user;
    qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
    fx.clearLog();
    const TablesOpened wOpened(bindingOf(standard), QString(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    qunsetenv("TORVIMO_DATA_DIR");
    QFETCH(int, group);
    QVERIFY(w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->isChecked());
    QCOMPARE(w.GetSelectedGroupIndex(), group);
    auto* list = w.findChild<QComboBox*>("cmbTestFrequency");
    QTEST(list->currentText(), "entry");
    QTEST(list->isEnabled(), "listEnabled");
    // The frequency commands (the activation's read-back only asks).
    QTEST(fx.log().filter(QRegularExpression("^freq[^?]*$")), "sent");
    for (const auto& s : fx.dlg->shown)
        QVERIFY2(s.kind != "question" && !s.text.contains("Load FAILED"), qPrintable(s.text));
}

// ABD fills no report record before a run; MIL-STD-704 at load.
void TestProfileWindowPages::reportRecordAtLoad()
{
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib("ABD");
    const TablesOpened wOpened(tables::Abd(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QVERIFY(w.reportRecord().TestResult.isEmpty());
    FixtureFolder ms("MS704");
    const TablesOpened mOpened(Ms704(), ms.path(), 5);
    QVERIFY(mOpened);
    frmTestTables& m = *mOpened;
    QCOMPARE(m.reportRecord().TestResult, QString("No Test Selected"));
}


void TestProfileWindowPages::userDataFrameFollowsTheBottom_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("twips");           // the profile's setting; -1: as shipped
    QTest::addColumn<int>("topAboveBottom");  // pixels; 0: the frame's own height above the status bar
    QTest::newRow("engine's own place") << "B787" << 0 << 0;
    QTest::newRow("B787 1425 twips") << "B787" << -1 << 95;
    QTest::newRow("A350 1425 twips") << "A350" << -1 << 95;
    QTest::newRow("MS704 1425 twips") << "MS704" << -1 << 95;
    QTest::newRow("ABD 1425 twips") << "ABD" << -1 << 95;
    QTest::newRow("AMD24 1425 twips") << "AMD24" << -1 << 95;
}

// The user-data frame keeps its distance from the bottom of the client area
// through every resize; the test pages end above it and the status bar
// below it, and none of its boxes is cut.
void TestProfileWindowPages::userDataFrameFollowsTheBottom()
{
    QFETCH(QString, standard);
    QFETCH(int, twips);
    QFETCH(int, topAboveBottom);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    const ProfileBinding shipped = standard == "A350"    ? tables::A350()
                                   : standard == "MS704" ? tables::Ms704()
                                   : standard == "ABD"   ? tables::Abd()
                                   : standard == "AMD24" ? tables::Amd24()
                                                         : tables::B787();
    TestTableProfile p = *shipped.data;
    if (twips >= 0)
        p.userDataTopTwips = twips;
    // A profile of the test's own, which no menu item opens: built here.
    auto w = std::make_unique<frmTestTables>(ProfileBinding{&p, shipped.hooks}, lib.path(), nullptr, 1);
    w->show();
    auto* frame = w->findChild<QWidget*>("fraUserData");
    auto* tabs = w->findChild<QWidget*>("tabSections");
    for (const QSize size : {QSize(1180, 700), QSize(1300, 950), QSize(1100, 640)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        const QString at = QString("%1x%2").arg(size.width()).arg(size.height());
        const int top = frame->mapTo(w.get(), QPoint(0, 0)).y();
        const int statusTop = w->statusBar()->geometry().top();
        if (topAboveBottom)
            QCOMPARE(w->height() - top, topAboveBottom);
        else
            QCOMPARE(frame->height(), frame->sizeHint().height());
        QVERIFY2(top + frame->height() <= statusTop, qPrintable(at));
        QVERIFY2(tabs->mapTo(w.get(), QPoint(0, tabs->height())).y() < top, qPrintable(at));
        for (auto* box : frame->findChildren<QLineEdit*>())
            QVERIFY2(frame->rect().contains(box->geometry()), qPrintable(at + " " + box->objectName()));
    }
    shoot(*w, QString("%1_userdata_%2").arg(standard).arg(topAboveBottom));
    QVERIFY(w->close());
}

void TestProfileWindowPages::editMenuAndFailedPrint_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::newRow("DO-160") << "DO160" << 0;
    QTest::newRow("MS704") << "MS704" << 5;
    QTest::newRow("ABD") << "ABD" << 1;
    QTest::newRow("A350") << "A350" << 1;
    QTest::newRow("AMD24") << "AMD24" << 2;
    QTest::newRow("B787") << "B787" << 1;
}

// Every window's Edit menu sets the row commands apart from the clipboard
// ones; a report that cannot be written (its folder is gone) is told in an
// information box and stays named in the status line, never as "Ready...".
void TestProfileWindowPages::editMenuAndFailedPrint()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    QTemporaryDir lib;
    if (standard == "DO160")
        CopyFolderTree(QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("DO160_RevF"),
                       lib.filePath("DO160_RevF"));
    else
        CopyFolderTree(QFINDTESTDATA("fixtures/" + standard), lib.path());
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;

    QMenu* edit = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == "&Edit")
            edit = a->menu();
    QVERIFY(edit);
    QStringList items;
    for (QAction* a : edit->actions())
        items << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(items, (QStringList{"Cu&t", "&Copy", "&Paste", "-", "&Insert Row", "&Delete Row"}));

    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = lib.filePath("gone/reports");
    dlg.shown.clear();
    w.mnuFPrint_Click();
    QCOMPARE(dlg.shown.size(), 1);
    const QString error = dlg.shown.first().text;
    QVERIFY2(error.startsWith("Cannot write "), qPrintable(error));
    QCOMPARE(dlg.shown.first().icon, MsgIcon::Information);
    QCOMPARE(w.statusBar()->currentMessage(), "Print request failed..." + error);
    QVERIFY(w.findChild<QPushButton*>("cmdPrint")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(QDir(lib.filePath("gone")).isEmpty() || !QDir(lib.filePath("gone")).exists());
}

void TestProfileWindowPages::failedSaveAsIsTold_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::newRow("AMD24") << "AMD24" << 2;
    QTest::newRow("B787") << "B787" << 1;
    QTest::newRow("DO-160") << "DO160" << 0;
}

// Save As into a folder that does not exist: the boxes say so, and the
// status line tells the failure instead of the last record it was saving.
void TestProfileWindowPages::failedSaveAsIsTold()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    QVERIFY(w.sequence().grid().rowCount() > 0);
    const QString target = lib.dir.filePath("missing/steps.ini");
    dlg.shown.clear();
    dlg.files.push_back(target);
    QVERIFY(!SavedAs(w));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!dlg.messages().isEmpty());
    QCOMPARE(dlg.messages().last(), QString("ERROR: Test file save failed."));
    QCOMPARE(w.statusBar()->currentMessage(), QString("ERROR: Test file save failed."));
    w.sequence().setModified(false);
}

void TestProfileWindowPages::placesTheTemplateLacksToldAsMet_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<bool>("asks");
    QTest::newRow("ABD") << "ABD" << 1 << "Error in function Print_ABD100_Word of module frmABD010018." << false;
    QTest::newRow("DO-160") << "DO160" << 0 << "Error in function Print_DO160_Word of module frmDO160." << true;
    QTest::newRow("A350") << "A350" << 1 << "Error in function Print_A350_Word of module frmABD_A350Tables." << true;
    QTest::newRow("AMD24") << "AMD24" << 2 << "Error in function Print_AMD24_Word of module frmAMD24_Tables." << true;
    QTest::newRow("B787") << "B787" << 1 << "Error in function Print_B787T_Word of module frmB787_Tables." << true;
}

// A place the template lacks (a step row past the template's last) is told
// as it is met under the window's report procedure: a window that asks goes
// on after Yes, ABD's tells it with the critical icon and goes on.
void TestProfileWindowPages::placesTheTemplateLacksToldAsMet()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(QString, firstLine);
    QFETCH(bool, asks);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    w.Form_Activate();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
    for (int k = 0; k < 101 && w.sequence().grid().rowCount() < 101; ++k)
        w.mnuEInsert_Click();
    QCOMPARE(w.sequence().grid().rowCount(), 101);
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = lib.dir.filePath("out");
    QVERIFY(QDir().mkpath(gReportFolder));
    dlg.shown.clear();
    for (int i = 0; i < 4000; ++i)
        dlg.answers.push_back(true);
    w.mnuFPrint_Click();
    QVERIFY(!dlg.shown.isEmpty());
    const auto& first = dlg.shown.first();
    QVERIFY2(first.text.startsWith(firstLine + "\r\nThe template has no bookmark "), qPrintable(first.text));
    QCOMPARE(first.icon, MsgIcon::Critical);
    QCOMPARE(first.kind, asks ? QString("question") : QString("message"));
    QCOMPARE(first.text.endsWith("\r\nDo you wish to continue?"), asks);
    // Every box is one such place, in its turn: no summing-up at the end.
    for (const auto& s : dlg.shown)
        QVERIFY2(s.text.startsWith(firstLine + "\r\nThe template has no bookmark "), qPrintable(s.text));
    QVERIFY2(!w.lastReport().isEmpty(), qPrintable(w.statusBar()->currentMessage()));
    w.sequence().setModified(false);
}

void TestProfileWindowPages::dcEntryRunsNested_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("once");  // the first AC entry's commands
    QTest::newRow("ABD") << "ABD" << 1 << QStringList{"freq:slew 440;:freq 360.0", "freq:slew max"};
    QTest::newRow("AMD24") << "AMD24" << 2 << QStringList{"freq:slew 440;:freq 390.0", "freq:slew max"};
    QTest::newRow("DO-160") << "DO160" << 0 << QStringList{"freq:slew 440;:freq 360.0", "freq:slew max"};
    // MIL-STD-704's opening group takes its frequency from the list alone:
    // each choice only lets the output settle.
    QTest::newRow("MS704") << "MS704" << 5 << QStringList{"freq:slew max"};
}

// "DC" chosen in the test-frequency list outside DC mode: the first AC
// entry takes its place, its own choice runs nested, and the first choice
// then goes on with it: its commands go out twice.
void TestProfileWindowPages::dcEntryRunsNested()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(QStringList, once);
    ListFixture fx;
    emulatedThreePhaseSource(fx);
    gOptions[Option::Advanced] = false;
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    auto* list = w.findChild<QComboBox*>("cmbTestFrequency");
    list->setEnabled(true);
    fx.clearLog();
    list->setCurrentIndex(0);
    emit list->activated(0);
    QCOMPARE(fx.log(), once + once);
    QCOMPARE(list->currentIndex(), 1);
}

QTEST_MAIN(TestProfileWindowPages)
#include "tst_profilewindowpages.moc"

// The five later test-table windows: each opens from its menu item's
// registry name on the simulated and on the emulated source, with its own
// groups, revisions and test frequencies, and runs its fixture's linked range.
#include "ProfileWindowsSupport.h"


class TestProfileWindows : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForProfileWindowTest(); }

    void opensOnSimulatedSource_data();
    void opensOnSimulatedSource();
    void revisionRules();
    void operatorLimitsTable();
    void runsOnEmulatedSource_data();
    void runsOnEmulatedSource();
    void abortRestoresWhenTicked_data();
    void abortRestoresWhenTicked();
    void closedInsideStopsWait_data();
    void closedInsideStopsWait();
    void ownTextsAndDefaults_data();
    void ownTextsAndDefaults();
    void opensOnShippedLibraries_data();
    void opensOnShippedLibraries();
    void everyGroupOnShippedLibraries_data();
    void everyGroupOnShippedLibraries();
    void sameRevisionChosenAgain_data();
    void sameRevisionChosenAgain();
    void measurementPageWithoutAdvancedOption_data();
    void measurementPageWithoutAdvancedOption();
    void dataFileReadBack_data();
    void dataFileReadBack();
    void unbalanceBoxColours_data();
    void unbalanceBoxColours();
    void singlePhaseKeepsTheGroup_data();
    void singlePhaseKeepsTheGroup();
    void stepGridHeadingsWhole_data();
    void stepGridHeadingsWhole();
    void selectionPageAt1280x800_data();
    void selectionPageAt1280x800();
};

void TestProfileWindows::opensOnSimulatedSource_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("revision");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<int>("frequencies");
    QTest::addColumn<int>("storedAfterClose");
    QTest::newRow("MS704") << "MS704" << "frmMS704_Tables" << 5 << "MS704_RevF" << 1 << "MS704F, TAC" << "400_Hz" << 13 << 5;
    // ABD never writes its revision back.
    QTest::newRow("ABD") << "ABD" << "frmABD010018Tables" << 7 << "ABD010018_RevE" << 0 << "Table A" << "400_Hz" << 13 << 7;
    QTest::newRow("A350") << "A350" << "frmABD_A350Tables" << 1 << "ABD_A350_RevB" << 5 << "A350_B, TCF" << "400_Hz" << 16 << 1;
    QTest::newRow("AMD24") << "AMD24" << "frmAMD24_Tables" << 9 << "AMD24_RevC" << 1 << "AMD24C, TCF" << "400_Hz" << 9 << 2;
    QTest::newRow("B787") << "B787" << "frmB787_Tables" << 1 << "B787_RevB" << 0 << "B787B, 115VAC" << "400_Hz" << 13 << 1;
}

// Opened through the registry, as the menu item does, without a link.
void TestProfileWindows::opensOnSimulatedSource()
{
    QFETCH(QString, standard);
    QFETCH(QString, window);
    QFETCH(int, stored);
    QFETCH(QString, revision);
    QFETCH(int, group);
    QFETCH(QString, label);
    QFETCH(QString, frequency);
    QFETCH(int, frequencies);
    QFETCH(int, storedAfterClose);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    SetTableLibraryFolder(lib.path());
    RegisterTableWindows();
    QVERIFY(PendingWindows().filter("(" + window + ")").isEmpty());
    *storedRevision(standard) = stored;
    frmTestTables* w = openWindow(window);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), w->profile().caption);
    QCOMPARE(w->findChild<QComboBox*>("cmbAirFrame")->currentText(), revision);
    QVERIFY(w->findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->isChecked());
    QCOMPARE(w->findChild<QLabel*>("lblTestGroup")->text(), label);
    auto* freq = w->findChild<QComboBox*>("cmbTestFrequency");
    QCOMPARE(freq->count(), frequencies);
    QCOMPARE(freq->currentText(), frequency);
    QCOMPARE(w->findChild<QTableWidget*>("grdTestNumbers")->rowCount(), 2);
    QVERIFY(w->sequence().rowSequencePath().endsWith("_Steps.ini"));
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    shoot(*w, standard);
    QVERIFY(w->close());
    delete w;  // the next test opens a new window on its own library
    QCOMPARE(*storedRevision(standard), storedAfterClose);
}

// Captions, codes and availability follow the chosen revision.
void TestProfileWindows::revisionRules()
{
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    {
        FixtureFolder lib("MS704");
        const TablesOpened wOpened(Ms704(), lib.path(), 5);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QCOMPARE(captions(w).mid(2, 3), (QStringList{"SVF: 115V/360-800 Hz VF AC 1 Phs",
                                                     "TVF: 115V/360-800 Hz VF AC 3 Phs", "SXF: 115V/60 Hz CF AC 1 Phs"}));
        w.cmbAirFrame_Click(0);  // RevA: no variable-frequency groups, no HDC
        const QStringList a = captions(w);
        QVERIFY(a.at(2).startsWith('-') && a.at(3).startsWith('-') && a.at(4).startsWith('-') && a.at(6).startsWith('-'));
        QVERIFY(!a.at(0).startsWith('-') && !a.at(1).startsWith('-') && !a.at(5).startsWith('-'));
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("MS704A, TAC"));
        gThreePhase = PhaseMode::Single;
        w.cmbAirFrame_Click(5);
        QVERIFY(captions(w).at(1).startsWith('-'));  // TAC needs three phases
    }
    {
        FixtureFolder lib("B787");
        const TablesOpened wOpened(tables::B787(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QCOMPARE(captions(w).at(1), QString("AC: 235V / 360 - 800 Hz VF"));
        w.cmbAirFrame_Click(0);
        const QStringList a = captions(w);
        QCOMPARE(a.at(1), QString("AC: 230V / 360 - 800 Hz VF"));
        QCOMPARE(a.at(5), QString("DC Type 2: 24 Vdc"));
        QVERIFY(a.at(2).startsWith('-') && a.at(3).startsWith('-') && a.at(9).startsWith('-'));
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("B787A, 115VAC"));
    }
}

// The A350 "Tbl 7/8" choice reloads the limits at once; each activation
// goes back to table 7.
void TestProfileWindows::operatorLimitsTable()
{
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib("A350");
    const TablesOpened wOpened(tables::A350(), lib.path(), 1);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.Form_Activate();
    QCOMPARE(w.limits().ithdText, QString("10.0"));
    auto* tbl8 = w.findChild<QRadioButton*>("optDistTable(8)");
    QVERIFY(tbl8);
    tbl8->click();
    QCOMPARE(w.limits().ithdText, QString("12.0"));
    w.Form_Activate();
    QCOMPARE(w.limits().ithdText, QString("10.0"));
    QVERIFY(w.findChild<QRadioButton*>("optDistTable(7)")->isChecked());
    gThreePhase = PhaseMode::Single;
    w.Form_Activate();
    QCOMPARE(w.limits().ithdText, QString("8.0"));
}

void TestProfileWindows::runsOnEmulatedSource_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QStringList>("ownCommands");
    QTest::newRow("MS704") << "MS704" << 5
                           << QStringList{"inst:nsel 2;:phas 240.0", "list:freq 400.00,420.00;:list:freq:slew max,100.0000"};
    QTest::newRow("ABD") << "ABD" << 1 << QStringList{"list:freq 400.0,420.0;:list:freq:slew max,100.0000"};
    // Without the advanced-features option: no function mode, fixed modes after the steps.
    QTest::newRow("A350") << "A350" << 1
                          << QStringList{"trig:coun all", ":init:cont 0;:trig:sync:sour imm", "volt:mode fix;:volt:slew:mode fix"};
    // An empty shape cell is sent as "sin", the source's own name of the sine.
    QTest::newRow("AMD24") << "AMD24" << 2 << QStringList{"inst:nsel 3;:phas 120.0", "list:shap sin,sin"};
    QTest::newRow("B787") << "B787" << 1
                          << QStringList{"inst:nsel 2;:phas 240.0", "list:freq 400.00,420.00;:list:freq:slew max,100.0000"};
}

// Opened with a link: the window's load exchanges, then Start runs the
// fixture's linked range with the standard's own commands.
void TestProfileWindows::runsOnEmulatedSource()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(QStringList, ownCommands);
    ListFixture fx;
    emulatedThreePhaseSource(fx);
    FixtureFolder lib(standard);
    SetTableLibraryFolder(lib.path());
    RegisterTableWindows();
    *storedRevision(standard) = stored;
    const ProfileBinding binding = [&] {
        for (const ProfileBinding& b : TableProfiles())
            if (b.data->windowName.contains(standard == "ABD" ? "ABD0100" : standard))
                return b;
        return ProfileBinding{};
    }();
    QVERIFY(binding.data);
    frmTestTables* w = openWindow(binding.data->windowName);
    QVERIFY(w);
    QVERIFY(fx.log().contains("inst:coup all"));  // the list defaults at load
    fx.clearLog();
    fx.dlg->shown.clear();
    w->findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
    w->cmdStart_Click();
    const QStringList log = fx.log();
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    for (const QString& c : ownCommands)
        QVERIFY2(log.contains(c), qPrintable(c + " not in " + log.join(" | ")));
    QCOMPARE(log.count(":init"), 1);
    QCOMPARE(w->statusBar()->currentMessage(), QString("Test Completed."));
    QVERIFY(w->close());
    delete w;
}

void TestProfileWindows::abortRestoresWhenTicked_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("ticked");  // "Revert to Steady State on Abort" when the window opens
    QTest::newRow("MS704") << "MS704" << 5 << true;
    QTest::newRow("ABD") << "ABD" << 1 << false;
    QTest::newRow("A350") << "A350" << 1 << true;
    QTest::newRow("AMD24") << "AMD24" << 2 << false;
    QTest::newRow("B787") << "B787" << 1 << false;
}

// Abort while the run polls the source: the steady state goes back to the
// source exactly where the window opened with the box ticked.
void TestProfileWindows::abortRestoresWhenTicked()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(bool, ticked);
    ListFixture fx;
    emulatedThreePhaseSource(fx);
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QCOMPARE(w.findChild<QCheckBox*>("chkReturnSteady")->isChecked(), ticked);
    bool aborted = false;
    connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& m) {
        if (!aborted && m.startsWith("Polling power source")) {
            aborted = true;
            w.cmdAbort_Click();
        }
    });
    fx.clearLog();
    w.cmdStart_Click();
    QVERIFY(aborted);
    const QStringList restore = fx.log().filter(QRegularExpression("volt:mode fix;:volt:ac 115\\.0"));
    QCOMPARE(restore.size(), ticked ? 3 : 0);
}

// Run > Stop outside a run waits 200 ms for the source before it reads its
// errors. The window closed inside that wait (deleted on close, as the
// registry opens it) is not deleted under the handler: the source receives
// what Stop and then the close send when the window is closed after Stop,
// and the window goes once Stop has returned.
void TestProfileWindows::closedInsideStopsWait_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::newRow("MS704") << "MS704" << 5;
    QTest::newRow("ABD") << "ABD" << 1;
    QTest::newRow("B787") << "B787" << 1;
}
void TestProfileWindows::closedInsideStopsWait()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    ListFixture fx;
    emulatedThreePhaseSource(fx);
    FixtureFolder lib(standard);
    // Stop, the close asked inside its wait or after it; what the source
    // received, whether the window was deleted while Stop ran, and whether
    // it is gone at the end.
    struct Seen {
        QStringList log;
        bool deletedInside = false;
        bool gone = false;
    };
    const auto stopAndClose = [&](bool closeInside) {
        Seen seen;
        const TablesOpened opened(bindingOf(standard), lib.path(), stored);
        QPointer<frmTestTables> w = opened.get();
        if (!w)
            return seen;
        QTest::qWait(50);
        bool inStop = false;
        connect(w.data(), &QObject::destroyed, this, [&] { seen.deletedInside = inStop; });
        fx.clearLog();
        if (closeInside)
            QTimer::singleShot(0, w.data(), [w] { w->close(); });
        inStop = true;
        w->cmdAbort_Click();
        inStop = false;
        if (!closeInside)
            w->close();
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seen.log = fx.log();
        seen.gone = !w;
        delete w;
        return seen;
    };
    const Seen after = stopAndClose(false);
    QVERIFY(after.gone);
    QVERIFY2(after.log.value(0) == "abort" && !after.log.filter(QRegularExpression("^syst:err\\?")).isEmpty(),
             qPrintable(after.log.join(" | ")));
    const Seen inside = stopAndClose(true);
    QVERIFY2(!inside.deletedInside, "the window was deleted inside its Stop handler");
    QCOMPARE(inside.log, after.log);
    QVERIFY(inside.gone);
}

void TestProfileWindows::ownTextsAndDefaults_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("frame");       // the power-group frame
    QTest::addColumn<QStringList>("buttons");  // the measurement buttons, then the peak button's tool tip
    QTest::addColumn<QString>("formatHint");  // second line of the unsupported-print-format box
    QTest::addColumn<bool>("startNote");      // Start writes the "...25C..." note into the step description
    QTest::addColumn<double>("period");       // sample interval on a three-phase source that gave none
    const QStringList engine{"Update", "Auto Acquire", "Reset Peak", "Abort", ""};
    const QStringList meas{"Update Meas.", "Acquire data at all frequencies", "clr", "Abort Meas.",
                           "Clear peak hold latch"};
    const QString hint = "Select MS Word from Options menu.";
    const QString table = "Power Group Test Table:";
    QTest::newRow("DO-160") << "DO160" << 0 << "Power Group Test Category:" << engine << hint << true << 0.0;
    QTest::newRow("MS704") << "MS704" << 5 << table << meas << hint << false << 0.0;
    // ABD puts its default in only with the advanced option (this source has none).
    QTest::newRow("ABD") << "ABD" << 1 << table << meas << hint << false << 0.0;
    QTest::newRow("A350") << "A350" << 1 << table << meas << hint << false << 0.0;
    QTest::newRow("AMD24") << "AMD24" << 2 << table << meas << hint << false << 10.4;
    const QStringList described{"Update Meas.", "Acquire data at all frequencies", "Reset Peak", "Abort", ""};
    QTest::newRow("B787") << "B787" << 1 << table << described << hint << false << 10.4;
}

// Each window's own captions, the text that refuses another report format,
// whether Start writes the DO-160 note, and the default sample interval.
void TestProfileWindows::ownTextsAndDefaults()
{
    QFETCH(QString, standard);
    QFETCH(int, stored);
    QFETCH(QStringList, buttons);
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    gWaveAcqPeriod = 0;
    std::unique_ptr<QTemporaryDir> lib;
    if (standard == "DO160") {
        lib = std::make_unique<QTemporaryDir>();
        CopyFolderTree(QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("DO160_RevF"),
                       lib->filePath("DO160_RevF"));
    } else {
        lib = std::make_unique<QTemporaryDir>();
        CopyFolderTree(QFINDTESTDATA("fixtures/" + standard), lib->path());
    }
    const TablesOpened wOpened(standard == "DO160" ? Do160() : bindingOf(standard), lib->path(), stored);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    QTEST(w.findChild<QGroupBox*>("fraTableSelect")->title(), "frame");
    QCOMPARE(QStringList({w.findChild<QPushButton*>("cmdUpdateMeas")->text(),
                          w.findChild<QPushButton*>("cmdAutoAcquire")->text(),
                          w.findChild<QPushButton*>("cmdResetPeak")->text(),
                          w.findChild<QPushButton*>("cmdMeasAbort")->text(),
                          w.findChild<QPushButton*>("cmdResetPeak")->toolTip()}),
             buttons);
    QFETCH(double, period);
    QCOMPARE(gWaveAcqPeriod, float(period));

    gReportFormat = ReportFormat::TextFile;
    dlg.shown.clear();
    w.mnuFPrint_Click();
    QCOMPARE(dlg.messages().size(), 1);
    QTEST(dlg.messages().first().section("\r\n", 1), "formatHint");
    QCOMPARE(dlg.messages().first().section("\r\n", 0, 0), QString("Selected print format not supported."));

    // Start refused at the relay question: only what Start itself wrote is left.
    auto* description = w.findChild<QPlainTextEdit*>("txtDescription");
    description->setPlainText("step text");
    gOutputOn = RelayState::Open;
    dlg.answers = {false, false, false};
    w.cmdStart_Click();
    QFETCH(bool, startNote);
    QCOMPARE(description->toPlainText().contains("linear load condition at 25C"), startNote);
    if (!startNote)
        QCOMPARE(description->toPlainText(), QString("step text"));
}

void TestProfileWindows::opensOnShippedLibraries_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("revision");
    // DO-160 always opens on its revision F.
    QTest::newRow("frmDO160Tables DO160_RevF") << "frmDO160Tables" << "DO160_RevF";
    for (const ProfileBinding& b : TableProfiles()) {
        if (b.data->windowName == "frmDO160Tables")
            continue;
        for (const QString& rev : b.data->builtInRevisions)
            QTest::newRow(qPrintable(b.data->windowName + " " + rev)) << b.data->windowName << rev;
    }
}

// A first start in a fresh user folder: each window opens from its menu
// item on the shipped library of every revision it lists, with a test
// table, a first test and its sequence.
void TestProfileWindows::opensOnShippedLibraries()
{
    QFETCH(QString, window);
    QFETCH(QString, revision);
    QTemporaryDir user;
    qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    SetTableLibraryFolder(QString());
    RegisterTableWindows();
    const ProfileBinding binding = [&] {
        for (const ProfileBinding& b : TableProfiles())
            if (b.data->windowName == window)
                return b;
        return ProfileBinding{};
    }();
    QVERIFY(binding.data);
    const int index = int(binding.data->builtInRevisions.indexOf(revision));
    QVERIFY(index >= 0);
    for (const char* key : {"MS704", "ABD", "A350", "AMD24", "B787"})
        *storedRevision(key) = 0;
    if (window != "frmDO160Tables")
        *storedRevision(window.contains("MS704")   ? "MS704"
                        : window.contains("A350")  ? "A350"
                        : window.contains("ABD")   ? "ABD"
                        : window.contains("AMD24") ? "AMD24"
                                                   : "B787") = index;
    frmTestTables* w = openWindow(window);
    QVERIFY(w);
    QCOMPARE(w->findChild<QComboBox*>("cmbAirFrame")->currentText(), revision);
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QVERIFY(w->findChild<QTableWidget*>("grdTestNumbers")->rowCount() >= 1);
    QVERIFY2(!w->sequence().rowSequencePath().isEmpty(), qPrintable(w->statusBar()->currentMessage()));
    QVERIFY(QFileInfo::exists(w->sequence().rowSequencePath()));
    QVERIFY(w->close());
    delete w;
    qunsetenv("TORVIMO_DATA_DIR");
}

void TestProfileWindows::everyGroupOnShippedLibraries_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("revision");
    const QList<ProfileBinding> all = TableProfiles();
    for (int i = 0; i < all.size(); ++i) {
        const TestTableProfile& p = *all[i].data;
        for (int r = 0; r < p.builtInRevisions.size(); ++r) {
            // DO-160 opens on its revision F whatever was remembered.
            if (p.revisionMemory == RevisionMemory::WrittenOnly && r != p.revisionEntry)
                continue;
            QTest::newRow(qPrintable(p.windowName + " " + p.builtInRevisions[r])) << i << r;
        }
    }
}

// Every group a window offers at a shipped revision, chosen in the output
// mode it needs, shows its own table of the shipped library, and that
// table's first test loads its sequence.
void TestProfileWindows::everyGroupOnShippedLibraries()
{
    QFETCH(int, profile);
    QFETCH(int, revision);
    FakeClock clock;
    QTemporaryDir user;
    qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
    const ProfileBinding binding = TableProfiles().at(profile);
    const TestTableProfile& p = *binding.data;
    const QString folder = QDir(paths::programFolder()).filePath(p.builtInRevisions[revision]);
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder + " is not shipped"));
    int chosen = 0;
    for (const bool dc : {false, true}) {
        ScriptedDialogs dlg;
        gInterfaceType = LinkKind::None;
        threePhaseSource();
        if (dc)
            gOutputMode = OutputMode::Dc;
        const TablesOpened wOpened(binding, QString(), revision);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QCOMPARE(QDir(w.revision().folder()), QDir(folder));
        for (int g = 0; g < p.groups.size(); ++g) {
            if ((p.groups[g].kind == GroupKind::Dc) != dc || !p.groupInRevision(g, revision))
                continue;
            const QString where = p.builtInRevisions[revision] + " " + p.groups[g].code;
            auto* button = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(g));
            if (!button->isChecked())
                button->click();
            QVERIFY2(dlg.messages().isEmpty(), qPrintable(where + ": " + dlg.messages().join(" | ")));
            QVERIFY2(button->isChecked(), qPrintable(where));
            const QString label = w.findChild<QLabel*>("lblTestGroup")->text();
            QVERIFY2(label == p.groupCaption(g, revision) || label.endsWith(p.groupCodeAt(g, revision)),
                     qPrintable(where + ": " + label));
            const StructureTable& t = w.testTable().table();
            QVERIFY2(t.description.startsWith("Sample"), qPrintable(where + ": " + t.description));
            int row = 1;
            while (row < t.grid.rowCount() && t.sequenceName(row).isEmpty())
                ++row;
            w.grdTestNumbers_Click(row);
            QVERIFY2(dlg.messages().isEmpty(), qPrintable(where + ": " + dlg.messages().join(" | ")));
            QCOMPARE(QFileInfo(w.sequence().rowSequencePath()).fileName(), t.sequenceName(row) + ".ini");
            QVERIFY(QFileInfo::exists(w.sequence().rowSequencePath()));
            ++chosen;
        }
        QVERIFY(w.close());
    }
    QVERIFY(chosen > 0);
    qunsetenv("TORVIMO_DATA_DIR");
}

void TestProfileWindows::sameRevisionChosenAgain_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<bool>("reloads");
    QTest::newRow("MIL-STD-704") << "MS704" << true;
    QTest::newRow("ABD0100.1.8") << "ABD" << false;
    QTest::newRow("A350") << "A350" << false;
    QTest::newRow("AMD24") << "AMD24" << true;
    QTest::newRow("B787") << "B787" << true;
}

// Choosing the revision already chosen: the table stays, and where the
// standard says so its first test is loaded again in place of the one the
// operator had clicked.
void TestProfileWindows::sameRevisionChosenAgain()
{
    QFETCH(QString, standard);
    QFETCH(bool, reloads);
    ShippedLibrarySetup setup;
    const ProfileBinding b = bindingOf(standard);
    const TablesOpened wOpened(b, QString(), b.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    const StructureTable& t = w.testTable().table();
    int second = 2;
    while (second <= t.grid.rowCount() && t.sequenceName(second).isEmpty())
        ++second;
    QVERIFY2(second <= t.grid.rowCount(), "the fixture table needs a second test");
    const QString first = w.sequence().rowSequencePath();
    QVERIFY(!first.isEmpty());
    w.grdTestNumbers_Click(second);
    const QString clicked = w.sequence().rowSequencePath();
    QVERIFY(clicked != first);
    auto* revisions = w.findChild<QComboBox*>("cmbAirFrame");
    w.cmbAirFrame_Click(revisions->currentIndex());
    QVERIFY2(setup.dlg.messages().isEmpty(), qPrintable(setup.dlg.messages().join(" | ")));
    QCOMPARE(w.sequence().rowSequencePath(), reloads ? first : clicked);
    QVERIFY(w.close());
    qunsetenv("TORVIMO_DATA_DIR");
}

void TestProfileWindows::measurementPageWithoutAdvancedOption_data()
{
    QTest::addColumn<QString>("standard");
    QTest::newRow("DO-160") << "DO160";
    QTest::newRow("MIL-STD-704") << "MS704";
    QTest::newRow("ABD0100.1.8") << "ABD";
    QTest::newRow("A350") << "A350";
    QTest::newRow("AMD24") << "AMD24";
    QTest::newRow("B787") << "B787";
}

// Without the advanced-features option every standard's window shows the
// parameters page alone: the distortion boxes, their labels and the tab
// strip are hidden.
void TestProfileWindows::measurementPageWithoutAdvancedOption()
{
    QFETCH(QString, standard);
    FakeClock clock;
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    const ProfileBinding b = bindingOf(standard);
    // DO-160 has no fixture library: its shipped one, copied.
    std::optional<FixtureFolder> fixture;
    std::optional<SampleLibraryCopy> shipped;
    if (standard == "DO160")
        shipped.emplace(b.data->builtInRevisions);
    else
        fixture.emplace(standard);
    const TablesOpened wOpened(b, shipped ? shipped->path() : fixture->path(), b.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1280, 800);
    w.show();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* tabs = w.findChild<QTabWidget*>("tabLoadMeas");
    QVERIFY(tabs->isVisible());
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!tabs->tabBar()->isVisible());
    for (const char* name : {"txtCDistLimit", "txtCDistResult", "txtCurrDistortion(0)", "txtVoltDistortion(0)"})
        QVERIFY2(!w.findChild<QWidget*>(name)->isVisible(), name);
    for (const char* name : {"lblCurrDistortion", "lblVoltDistortion", "lblCDistLimit", "lblCDistResult"})
        QVERIFY2(!w.findChild<QWidget*>(name)->isVisible(), name);
    ShootTableWindow(w, 2, -1, b.data->windowName + "-basic-parameters");
    QVERIFY(w.close());
}

void TestProfileWindows::dataFileReadBack_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<bool>("dc");
    QTest::addColumn<bool>("keepsRatios");    // power factor and distortions of each phase
    QTest::addColumn<bool>("keepsVerdicts");  // verdict colour, power-factor limits and verdict
    QTest::newRow("A350 DC") << "A350" << true << true << false;
    QTest::newRow("A350 AC") << "A350" << false << false << false;
    QTest::newRow("B787 AC") << "B787" << false << false << true;
    QTest::newRow("B787 DC") << "B787" << true << false << true;
    QTest::newRow("AMD24 DC") << "AMD24" << true << false << false;
    QTest::newRow("MS704 AC") << "MS704" << false << false << true;
    QTest::newRow("MS704 DC") << "MS704" << true << false << true;
    // The file keeps the power-factor limits and verdict it was judged by:
    // the boxes show them beside the file's readings.
    QTest::newRow("ABD AC") << "ABD" << false << false << false;
}

// Reading a data file back shows its values; what the standard keeps on
// the window stays as it was.
void TestProfileWindows::dataFileReadBack()
{
    QFETCH(QString, standard);
    QFETCH(bool, dc);
    QFETCH(bool, keepsRatios);
    QFETCH(bool, keepsVerdicts);
    FakeClock clock;
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    gOptions[Option::Advanced] = true;
    if (dc)
        gOutputMode = OutputMode::Dc;
    for (auto& p : gPhaseSettings)
        p.DCVolt = 28;
    // The shipped sample library (its DC groups too), copied.
    const ProfileBinding b = bindingOf(standard);
    SampleLibraryCopy lib(b.data->builtInRevisions);
    const TablesOpened wOpened(b, lib.path(), b.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.cmdUpdateMeas_Click();
    QDirIterator it(lib.path(), {"MeasData_*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(it.hasNext());
    const QString file = it.next();
    QVERIFY2(!it.hasNext(), qPrintable(it.next()));
    auto text = [&w](const QString& name) { return w.findChild<QLabel*>(name)->text(); };
    const QStringList ratioBoxes{"txtPowerFactor(0)", "txtCurrDistortion(0)", "txtVoltDistortion(0)"};
    const QStringList verdictBoxes{"txtPFLeadLimit", "txtPFLagLimit", "txtPFResult"};
    QStringList ratiosBefore, verdictsBefore;
    for (const QString& n : ratioBoxes)
        ratiosBefore << text(n);
    for (const QString& n : verdictBoxes)
        verdictsBefore << text(n);
    const QString colourBefore = w.findChild<QLabel*>("txtCDistResult")->styleSheet();

    const MeasDataLayout layout = MeasDataLayoutOf(*b.data);
    MeasDataRead read = ReadMeasDataFile(file, layout, MeasBlocks::All);
    QVERIFY(read.ok());
    read.record.totals[4] = "Fail";
    read.record.phaseScalars[0] = {"111.1", "2.222", "333.3", "4.44", "0.123", "45.6", "7.89"};
    read.record.powerFactor = {"0.11", "0.22", "Fail"};
    QVERIFY(!WriteMeasDataFile(file, read.record, layout));
    w.cmdFileRead_Click();
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    QCOMPARE(text("txtVoltRMS(0)"), QString("111.1"));
    QCOMPARE(text("txtCDistResult"), QString("Fail"));
    QStringList ratios, verdicts;
    for (const QString& n : ratioBoxes)
        ratios << text(n);
    for (const QString& n : verdictBoxes)
        verdicts << text(n);
    QCOMPARE(ratios, keepsRatios ? ratiosBefore : QStringList({"0.123", "45.6", "7.89"}));
    QCOMPARE(verdicts, keepsVerdicts ? verdictsBefore : QStringList({"0.11", "0.22", "Fail"}));
    QCOMPARE(w.findChild<QLabel*>("txtCDistResult")->styleSheet(),
             keepsVerdicts ? colourBefore : QString("background-color: rgb(255, 128, 128);"));
    QVERIFY(w.close());
}

void TestProfileWindows::unbalanceBoxColours_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<bool>("threePhase");
    QTest::addColumn<double>("limitBC");  // current limit of phases B and C, A has 10 A
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    const QString yellow = "background-color: rgb(255, 255, 192);";
    const QString red = "background-color: rgb(255, 128, 128);";
    // 805, 815 and 825 VA: DO-160 judges no unbalance.
    QTest::newRow("DO-160, not judged") << "DO160" << true << 10.0 << "-- %" << yellow;
    QTest::newRow("DO-160, one phase") << "DO160" << false << 10.0 << "" << "";
    // A spread of 20 VA in 2445 VA is within MIL-STD-704's limit.
    QTest::newRow("MIL-STD-704, within") << "MS704" << true << 10.0 << "0.82 %" << yellow;
    // 805, 171 and 181 VA: a spread of 634 VA in 1157 VA is beyond it.
    QTest::newRow("MIL-STD-704, beyond") << "MS704" << true << 2.0 << "54.80 %" << red;
}

// A three-phase measurement shows its unbalance on light yellow, and on
// light red beyond the limit; a single-phase one leaves the box alone.
void TestProfileWindows::unbalanceBoxColours()
{
    QFETCH(QString, standard);
    QFETCH(bool, threePhase);
    QFETCH(double, limitBC);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    FakeClock clock;
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    if (!threePhase)
        gThreePhase = PhaseMode::Single;
    gPhaseSettings[1].CurrLimit = gPhaseSettings[2].CurrLimit = float(limitBC);
    const ProfileBinding b = bindingOf(standard);
    SampleLibraryCopy lib(b.data->builtInRevisions);
    const TablesOpened wOpened(b, lib.path(), b.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.cmdUpdateMeas_Click();
    auto* box = w.findChild<QLabel*>("txtPowerLev(3)");
    QCOMPARE(box->text(), text);
    QCOMPARE(box->styleSheet(), colour);
    QVERIFY(w.close());
}

void TestProfileWindows::singlePhaseKeepsTheGroup_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("group");
    QTest::newRow("MIL-STD-704 TAC") << "MS704" << 1;
    QTest::newRow("AMD24 TCF") << "AMD24" << 1;
}

// A three-phase source that turns single-phase in AC: the three-phase group
// stays selected, its button disabled, and no mode warning is shown (the
// output mode did not change).
void TestProfileWindows::singlePhaseKeepsTheGroup()
{
    QFETCH(QString, standard);
    QFETCH(int, group);
    FakeClock clock;
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    const ProfileBinding b = bindingOf(standard);
    const TablesOpened wOpened(b, lib.path(), b.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.show();
    auto* option = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group));
    QVERIFY(option);
    option->click();
    QVERIFY(option->isChecked());
    dlg.shown.clear();
    gThreePhase = PhaseMode::Single;
    w.Form_Activate();
    QVERIFY(option->isChecked());
    QVERIFY(!option->isEnabled());
    QCOMPARE(dlg.messages(), QStringList());
    QVERIFY(w.close());
}

void TestProfileWindows::stepGridHeadingsWhole_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("sequence");
    // The shipped sample tests; ABD's ship no phase angles: its fixture.
    QTest::newRow("MIL-STD-704") << "MS704" << 5 << "@MS704_RevF/MS704F_TAC_Normal.ini";
    QTest::newRow("ABD0100.1.8") << "ABD" << 1 << "ABD010018_RevE/ABDE_A_Steps.ini";
    QTest::newRow("A350") << "A350" << 1 << "@ABD_A350_RevB/A350B_TCFH_Normal.ini";
    QTest::newRow("AMD24") << "AMD24" << 2 << "@AMD24_RevC/AMD24C_TCF_Normal.ini";
    QTest::newRow("B787") << "B787" << 1 << "@B787_RevB/B787B_115VAC_Normal.ini";
}

// At 1280 x 800 every heading of a three-phase step grid reads whole inside
// the grid, the phase-angle columns "PhsB" and "PhsC" at its right among
// them, although the sequence's column shares add up to more than the grid.
void TestProfileWindows::stepGridHeadingsWhole()
{
    QFETCH(QString, standard);
    QFETCH(int, revision);
    QFETCH(QString, sequence);
    FakeClock clock;
    ScriptedDialogs dlg;
    gInterfaceType = LinkKind::None;
    threePhaseSource();
    FixtureFolder lib(standard);
    const TablesOpened wOpened(bindingOf(standard), lib.path(), revision);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1280, 800);
    w.show();
    dlg.files = {sequence.startsWith('@') ? QDir(paths::programFolder()).filePath(sequence.mid(1))
                                          : QDir(lib.path()).filePath(sequence)};
    w.mnuFOpen_Click();
    w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    auto* steps = w.findChild<QTableWidget*>("grdSettings");
    QHeaderView* head = steps->horizontalHeader();
    QStringList headings;
    for (int c = 0; c < steps->columnCount(); ++c) {
        const QString text = steps->horizontalHeaderItem(c)->text();
        headings << text;
        if (steps->isColumnHidden(c))
            continue;
        QVERIFY2(head->sectionSize(c) >= head->sectionSizeHint(c),
                 qPrintable(QString("%1: %2 px for %3 px").arg(text).arg(head->sectionSize(c)).arg(head->sectionSizeHint(c))));
        const int right = head->sectionViewportPosition(c) + head->sectionSize(c);
        QVERIFY2(head->sectionViewportPosition(c) >= 0 && right <= steps->viewport()->width(),
                 qPrintable(QString("%1 ends at %2 of %3 px").arg(text).arg(right).arg(steps->viewport()->width())));
    }
    QVERIFY2(headings.contains("PhsC"), qPrintable(headings.join(", ")));
    ShootTableWindow(w, 1, -1, bindingOf(standard).data->windowName + "-steps");
    QVERIFY(w.close());
}

void TestProfileWindows::selectionPageAt1280x800_data()
{
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("dc");
    for (int k = 0; k < TableProfiles().size(); ++k)
        for (const bool dc : {false, true})
            QTest::newRow(qPrintable(QString("%1 %2").arg(TableProfiles().at(k).data->windowName, dc ? "DC" : "AC")))
                << k << dc;
}

// At 1280 x 800 the test selection page of every window shows the whole
// value of each box beside the test table, the widest values the source's
// settings take among them; every column of the test table reads whole.
void TestProfileWindows::selectionPageAt1280x800()
{
    QFETCH(int, profile);
    QFETCH(bool, dc);
    ShippedLibrarySetup setup;
    if (dc)
        gOutputMode = OutputMode::Dc;
    const ProfileBinding binding = TableProfiles().at(profile);
    const TablesOpened wOpened(binding, QString(), binding.data->revisionEntry);
    QVERIFY(wOpened);
    frmTestTables& w = *wOpened;
    w.resize(1264, 752);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* steady = w.findChild<QGroupBox*>("fraSteadyState");
    QVERIFY(steady);
    // The widest texts the boxes take.
    w.findChild<QLabel*>("txtOprnMode")->setText("AC+DC");
    w.findChild<QLabel*>("txtFrequency")->setText("5000.0");
    for (int p = 0; p < 3; ++p) {
        w.findChild<QLabel*>(QString("txtAmplitude(%1)").arg(p))->setText("-425.0");
        w.findChild<QLabel*>(QString("txtCurrent(%1)").arg(p))->setText("100.0");
        w.findChild<QLabel*>(QString("txtPhaseAngle(%1)").arg(p))->setText("-359.9");
    }
    QCoreApplication::processEvents();
    ShootTableWindow(w, 0, -1, binding.data->windowName + (dc ? "-selection-DC" : "-selection-AC"));
    const QStringList cut = CutValues(w.findChild<QWidget*>("fraTestMode(0)"), ListEntries::Every);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    // Every column of the test table inside the grid, its heading and each
    // cell's text whole.
    auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
    QHeaderView* head = table->horizontalHeader();
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString heading = table->horizontalHeaderItem(c)->text();
        QVERIFY2(head->sectionSize(c) >= head->sectionSizeHint(c),
                 qPrintable(QString("%1: %2 px for %3 px").arg(heading).arg(head->sectionSize(c))
                                .arg(head->sectionSizeHint(c))));
        const int right = head->sectionViewportPosition(c) + head->sectionSize(c);
        QVERIFY2(head->sectionViewportPosition(c) >= 0 && right <= table->viewport()->width(),
                 qPrintable(QString("%1 ends at %2 of %3 px").arg(heading).arg(right).arg(table->viewport()->width())));
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString cut = CutTableCell(table, table->item(r, c));
            QVERIFY2(cut.isEmpty(), qPrintable(heading + ", " + cut));
        }
    }
    // The run page's option captions read whole, at this size and at the
    // window's opening size.
    auto* tabs = w.findChild<QTabWidget*>("tabSections");
    tabs->setCurrentIndex(1);
    for (const QSize size : {QSize(1264, 752), QSize(937, 752)}) {
        w.resize(size);
        QCoreApplication::processEvents();
        for (auto* b : w.findChild<QGroupBox*>("fraExecOptions")->findChildren<QAbstractButton*>())
            QVERIFY2(b->width() >= b->sizeHint().width(),
                     qPrintable(QString("%1 at %2 px wide: %3 px for %4 px")
                                    .arg(b->text()).arg(size.width()).arg(b->width()).arg(b->sizeHint().width())));
    }
    QVERIFY(w.close());
}

QTEST_MAIN(TestProfileWindows)
#include "tst_profilewindows.moc"

// The five later test-table windows: each opens from its menu item's
// registry name on the simulated and on the emulated source, with its own
// groups, revisions and test frequencies, and runs its fixture's linked range.
#include "transients/ListFixture.h"
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <compliance/tables/profiles/Do160Profile.h>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QtTest>
#include <optional>
#include <platform/Paths.h>
#include <support/FakeClock.h>
#include <support/ValueBoxes.h>

using namespace tables;

namespace {

// A program folder holding a copy of one standard's fixture library.
struct FixtureFolder {
    QTemporaryDir dir;
    explicit FixtureFolder(const QString& standard)
    {
        // DO-160 opens on the library shipped with the program.
        if (standard == "DO160")
            CopyFolderTree(QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("DO160_RevF"),
                           dir.filePath("DO160_RevF"));
        else
            CopyFolderTree(QFINDTESTDATA("fixtures/" + standard), dir.path());
    }
    QString path() const { return dir.path(); }
};

void threePhaseSource()
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = false;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

int* storedRevision(const QString& standard)
{
    if (standard == "MS704")
        return &gMs704TestRev;
    if (standard == "ABD")
        return &gAbdTestRev;
    if (standard == "A350")
        return &gA350TestRev;
    if (standard == "AMD24")
        return &gAmd24TestRev;
    return &gB787TestRev;
}

// The simulated three-phase source without a link and a fresh per-user
// folder, for a window on the shipped libraries.
struct ShippedLibrarySetup {
    FakeClock clock;
    QTemporaryDir user;
    ScriptedDialogs dlg;
    ShippedLibrarySetup()
    {
        qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
        gInterfaceType = LinkKind::None;
        threePhaseSource();
    }
};

ProfileBinding bindingOf(const QString& standard)
{
    if (standard == "MS704")
        return Ms704();
    if (standard == "ABD")
        return tables::Abd();
    if (standard == "A350")
        return A350();
    if (standard == "AMD24")
        return Amd24();
    if (standard == "DO160")
        return Do160();
    return B787();
}

// The emulated source, three phases at 400 Hz and 115 V, output on.
void emulatedThreePhaseSource(ListFixture& fx)
{
    threePhaseSource();
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
}

frmTestTables* openWindow(const QString& name) { return OpenTableWindow(name); }

// With TORVIMO_SCREENSHOTS set: the window's first two pages as PNG files.
void shoot(frmTestTables& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    auto* tabs = w.findChild<QTabWidget*>("tabSections");
    for (int page : {0, 1}) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        w.grab().save(QDir(dir).filePath(QString("%1_%2.png").arg(name).arg(page)));
    }
    tabs->setCurrentIndex(0);
}

QStringList captions(frmTestTables& w)
{
    QStringList out;
    for (int k = 0;; ++k) {
        auto* b = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(k));
        if (!b)
            return out;
        out << (b->isEnabled() ? "" : "-") + b->text();
    }
}

}  // namespace

class TestProfileWindows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Windows closed by the last test are gone before the next opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gDecimalChar = '.';
    }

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

// Each window has its own test-file dialog: Open starts in the selected
// revision's folder the first time, whatever another window's dialog
// visited; Save As then starts on the name this window last opened.
void TestProfileWindows::fileDialogsKeepTheirOwnFolder()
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

void TestProfileWindows::waveformListsTopUp_data()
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
void TestProfileWindows::waveformListsTopUp()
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
void TestProfileWindows::linkCellsOpenTheirWindow()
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

void TestProfileWindows::openingRules_data()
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
void TestProfileWindows::openingRules()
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
void TestProfileWindows::reportRecordAtLoad()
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

QTEST_MAIN(TestProfileWindows)
#include "tst_profilewindows.moc"


void TestProfileWindows::userDataFrameFollowsTheBottom_data()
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
void TestProfileWindows::userDataFrameFollowsTheBottom()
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

void TestProfileWindows::editMenuAndFailedPrint_data()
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
void TestProfileWindows::editMenuAndFailedPrint()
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

void TestProfileWindows::failedSaveAsIsTold_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<int>("stored");
    QTest::newRow("AMD24") << "AMD24" << 2;
    QTest::newRow("B787") << "B787" << 1;
    QTest::newRow("DO-160") << "DO160" << 0;
}

// Save As into a folder that does not exist: the boxes say so, and the
// status line tells the failure instead of the last record it was saving.
void TestProfileWindows::failedSaveAsIsTold()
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

void TestProfileWindows::placesTheTemplateLacksToldAsMet_data()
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
void TestProfileWindows::placesTheTemplateLacksToldAsMet()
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

void TestProfileWindows::dcEntryRunsNested_data()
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
void TestProfileWindows::dcEntryRunsNested()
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

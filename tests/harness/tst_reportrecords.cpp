// A report is one record: the last run's (its group, steps, file, result
// and the measurements taken for it) or, once the operator has chosen
// something else, the selection's, carrying every measurement the window
// holds for it; never the two mixed. Walked in the orders an operator uses,
// over the six test-table windows, the switching-transients window and the
// three firmware windows, each report read back bookmark by bookmark:
//  (a) open, change the group, measure, report with no run;
//  (b) click a row, change the group, measure, report;
//  (c) click a row, File > Open another test's file, run, report;
//  (d) run, then change the group (tables, switching) or the boxes,
//      revision and group (firmware), measure again, report;
//  (e) a single-phase measurement after a three-phase one (tables), a phase
//      changed after the run (firmware).
// Then the windows whose records are printed pages and saved files, read
// back from the PDF and the file: the EN 61000-4-11 window, the sequencer,
// the harmonic window and the transient list, each with no run, a run and
// then another selection, a run and then a file opened, and a run and then
// a file refused.
// (The EN 61000-4-11 window, the sequencer, a print during a run, the
// harmonic record and the transient list: tst_reportrecordsmore.)
#include "ReportRecordsSupport.h"

class TestReportRecords : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }
    void cleanup() { CloseWindowsTheRegistryOpened(); }
    void tableReport_data();
    void tableReport();
    void switchingReport_data();
    void switchingReport();
    void firmwareReport_data();
    void firmwareReport();
    void printLeavesTheRecord_data();
    void printLeavesTheRecord();
    void tableRunRecordAfterAnotherRow_data();
    void tableRunRecordAfterAnotherRow();
    void tableMissingTemplateAnsweredNo_data();
    void tableMissingTemplateAnsweredNo();
};

void TestReportRecords::tableReport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QChar>("order");
    for (const char* s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
        for (const QChar order : QString("abcde"))
            QTest::newRow(qPrintable(QString(s) + " (" + order + ")")) << QString(s) << order;
    // (c) with the file of another row copied under a name no row has: the
    // steps are named by the file's own description.
    QTest::newRow("DO160 (c) a file of no row") << "DO160" << QChar('C');
    // (a) with the source turned to DC: the DC group the window falls back to.
    QTest::newRow("DO160 (a) DC") << "DO160" << QChar('D');
}

void TestReportRecords::tableReport()
{
    QFETCH(QString, name);
    QFETCH(QChar, order);
    TableWindow t(name);
    QVERIFY2(t.w, "the menu did not open the window");
    const auto changeGroup = [&t] {
        const int g = t.otherGroup();
        QVERIFY(g >= 0);
        t.w->optTestTable_Click(g);
        QCOMPARE(t.group(), g);
    };

    if (order == 'D') {
        gOutputMode = OutputMode::Dc;
        for (auto& p : gPhaseSettings)
            p.DCVolt = 28;
        t.w->Form_Activate();
        QCOMPARE(t.profile().groups.at(t.group()).kind, GroupKind::Dc);
        t.measure();
        const Bookmarks m = t.print();
        QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        verifyGroupAndBlocks(t, m);
        verifyNoForeignSteps(t, m);
    } else if (order == 'a' || order == 'b') {
        if (order == 'b') {
            const int row = t.twoRows().first;
            QVERIFY(row > 0);
            t.w->grdTestNumbers_Click(row);
        }
        changeGroup();
        t.measure();
        QVERIFY2(t.dlg.messages().isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        const Bookmarks m = t.print();
        QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        verifyGroupAndBlocks(t, m);
        verifyNoForeignSteps(t, m);
        QVERIFY(textOf(m, "Bk107") != "Test completed");
    } else if (order == 'c' || order == 'C') {
        // A row clicked, then the file of another row opened: the steps, and
        // every field naming them, are the file's: the test is the one whose
        // row the file belongs to, or the file's own description when it
        // belongs to none.
        const auto [clicked, other] = t.twoRows();
        QVERIFY(clicked > 0 && other > 0);
        t.w->grdTestNumbers_Click(clicked);
        const QString folder = QFileInfo(t.w->sequence().rowSequencePath()).path();
        QString file = QDir(folder).filePath(t.w->testTable().table().sequenceName(other) + ".ini");
        if (order == 'C') {
            const QString copy = t.dir.filePath("bench run.ini");
            QVERIFY(QFile::copy(file, copy));
            file = copy;
        }
        t.dlg.files.push_back(file);
        t.w->mnuFOpen_Click();
        QCOMPARE(t.w->sequence().fileName(), file);
        // The first row of the file's, where rows share one.
        const StructureTable& table = t.w->testTable().table();
        int row = 1;
        while (row < other && table.sequenceName(row) != table.sequenceName(other))
            ++row;
        // (The report's text keeps no tab.)
        const QString test = QString(order == 'c' ? table.testDescription(row) : t.w->sequence().description()).remove('	');
        QVERIFY(!blank(test));
        t.run();
        QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
        const Bookmarks m = t.print();
        QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        QCOMPARE(textOf(m, "Bk107"), QString("Test completed"));
        QCOMPARE(textOf(m, "Bk512"), test);
        const QString named = QFileInfo(file).fileName();
        QCOMPARE(textOf(m, "Bk513"), named);
        QVERIFY2(textOf(m, "Bk103").endsWith(named), qPrintable(textOf(m, "Bk103")));
        verifyGroupAndBlocks(t, m);
    } else if (order == 'd') {
        t.run();
        QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
        const Bookmarks ran = t.print();
        QCOMPARE(textOf(ran, "Bk107"), QString("Test completed"));
        verifyGroupAndBlocks(t, ran);
        // Another group chosen and measured: the selection's report, no run's.
        changeGroup();
        t.measure();
        const Bookmarks m = t.print();
        QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        QVERIFY2(textOf(m, "Bk107") != "Test completed", qPrintable(textOf(m, "Bk107")));
        verifyGroupAndBlocks(t, m);
        verifyNoForeignSteps(t, m);
    } else {
        // Three phases measured, then one: no total and no unbalance (the
        // three-phase total is not left standing), in the window, the data
        // file and the report.
        t.w->cmdUpdateMeas_Click();
        QVERIFY(number(t.text("txtVATotal")) > number(t.text("txtPowerLev(0)")) + 1.0);
        gThreePhase = PhaseMode::Single;
        t.w->Form_Activate();
        t.measured.clear();
        t.measure();
        QVERIFY(number(t.text("txtPowerLev(0)")) > 0);
        QVERIFY2(blank(t.text("txtVATotal")), qPrintable(t.text("txtVATotal")));
        const QString unbalance = t.text("txtPowerLev(3)");
        QVERIFY2(blank(unbalance) || unbalance == "n/a", qPrintable(unbalance));
        const MeasDataRead file = t.dataFile(t.entry());
        QVERIFY2(file.ok(), qPrintable(file.error));
        QCOMPARE(file.record.totals[1], t.text("txtVATotal"));
        QCOMPARE(file.record.totals[2], unbalance);
        const Bookmarks m = t.print();
        QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        int blocks = 0;
        for (const ReportBlock& b : t.profile().groups.at(t.group()).reportBlocks) {
            if (!t.measured.contains(b.entry))
                continue;
            const QString total = textOf(m, BlockBookmark(b.slot, "50"));
            QVERIFY2(blank(total), qPrintable(total));
            const QString u = textOf(m, BlockBookmark(b.slot, "52"));
            QVERIFY2(blank(u) || u == "n/a", qPrintable(u));
            ++blocks;
        }
        QVERIFY(blocks > 0);
    }
}

// ------------------------------------------------------------- switching

namespace {
struct SwitchingReports : WindowFixture {
    QTemporaryDir reports;
    SwitchingReports()
    {
        gReportFolder = reports.path();
        gFileNamePrompt = ReportNaming::Automatic;
        gReportFormat = ReportFormat::WordProcessor;
        gThreePhase = PhaseMode::Three;
        gPhaseSettings[0].ACVolt = 115;
    }
    Bookmarks print(frmABD0100Dips& w)
    {
        const QStringList before = QDir(reports.path()).entryList({"*.docx"}, QDir::Files);
        w.mnuFPrint_Click();
        QStringList after = QDir(reports.path()).entryList({"*.docx"}, QDir::Files);
        for (const QString& b : before)
            after.removeAll(b);
        return after.size() == 1 ? BookmarkContents(QDir(reports.path()).filePath(after.first())) : Bookmarks{};
    }
};

// The rows of the window's grid that hold a test's row.
int filledRows(const frmABD0100Dips& w)
{
    int rows = 0;
    for (const switching::GridRow& r : w.gridRows())
        if (!blank(r[0]))
            ++rows;
    return rows;
}

// The rows the report's table holds.
int reportRows(const Bookmarks& m)
{
    int rows = 0;
    while (!blank(textOf(m, QString("Ts%1%2").arg(rows + 1, 2, 10, QChar('0')).arg(1, 2, 10, QChar('0')))))
        ++rows;
    return rows;
}
}  // namespace

void TestReportRecords::switchingReport_data()
{
    QTest::addColumn<QChar>("order");
    QTest::newRow("(a) no run, another table") << QChar('a');
    QTest::newRow("(c) a one-row file in a four-row table, run") << QChar('c');
    QTest::newRow("(d) run, then another table") << QChar('d');
    QTest::newRow("(d) run, then a one-row file opened") << QChar('f');
}

void TestReportRecords::switchingReport()
{
    QFETCH(QChar, order);
    SwitchingReports fx;
    const Held<frmABD0100Dips> held(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
    QVERIFY2(held, "the menu did not open the switching window");
    frmABD0100Dips& w = *held;
    w.Form_Activate();
    // Table 2 is the other table an AC source offers beside Table 1.1.
    auto* table2 = child<QRadioButton>(&w, "optTestTable(3)");
    QVERIFY(table2->isEnabled());

    // A file of one row: Table 1.1 has four.
    const QString oneRow = fx.reports.filePath("one.ABD0100_1_8");
    QFile f(oneRow);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Row1]\r\nTime1=20\r\nTime2=10\r\nTime3=10\r\n[UserSettings]\r\nVnom=115\r\nFnom=400\r\n");
    f.close();

    if (order == 'a') {
        w.optTestTable_Click(3);
        const Bookmarks m = fx.print(w);
        QVERIFY(!m.isEmpty());
        // What the window shows: the nominal values and the table chosen.
        QCOMPARE(textOf(m, "Bk105"), child<QLineEdit>(&w, "txtVNom")->text() + " V AC");
        QCOMPARE(textOf(m, "Bk106"), child<QLineEdit>(&w, "txtFNom")->text() + " Hz");
        QCOMPARE(textOf(m, "Bk512"), ConformityText(switching::TestSelection::Table2,
                                                    child<QComboBox>(&w, "cmbTestNumber")->currentText()));
        QVERIFY(textOf(m, "Bk107") != "Test completed");
        QCOMPARE(reportRows(m), filledRows(w));
    } else if (order == 'c') {
        // The file of one row, opened into Table 1.1 of four rows, runs and
        // prints its one row.
        w.optTestTable_Click(1);
        QVERIFY(w.gridRows().size() > 1);
        fx.dlg->files.push_back(oneRow);
        w.mnuFOpen_Click();
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        const int sentBefore = int(fx.src->log().filter(QRegularExpression("^:init\\s*$")).size());
        w.cmdStart_Click();
        QCOMPARE(w.test.lastEnd(), switching::RunEnd::Completed);
        QCOMPARE(int(fx.src->log().filter(QRegularExpression("^:init\\s*$")).size()) - sentBefore, 1);
        const Bookmarks m = fx.print(w);
        QVERIFY(!m.isEmpty());
        QCOMPARE(textOf(m, "Bk107"), QString("Test completed"));
        QCOMPARE(textOf(m, "Bk103"), QFileInfo(oneRow).fileName());
        QCOMPARE(reportRows(m), 1);
        QCOMPARE(textOf(m, "Ts0101"), QString("20"));
    } else if (order == 'f') {
        // The table and type stay: the report is the run's, its rows and the
        // graphs of those rows (the preview ends on the last it drew).
        w.optTestTable_Click(1);
        const int rows = filledRows(w);
        QVERIFY(rows > 1);
        w.cmdStart_Click();
        QCOMPARE(w.test.lastEnd(), switching::RunEnd::Completed);
        fx.dlg->files.push_back(oneRow);
        w.mnuFOpen_Click();
        QCOMPARE(filledRows(w), 1);
        const Bookmarks m = fx.print(w);
        QVERIFY(!m.isEmpty());
        QCOMPARE(textOf(m, "Bk107"), QString("Test completed"));
        QCOMPARE(textOf(m, "Bk103"), QString(switching::kNoTestFile));
        QCOMPARE(reportRows(m), rows);
        QCOMPARE(m.value(QString("Gbkvi%1").arg(rows)).pictures, 1);
        QCOMPARE(child<QLabel>(&w, "lblPreViewNo")->text(), QString("Graph preview = Row %1").arg(rows));
    } else {
        w.optTestTable_Click(1);
        w.cmdStart_Click();
        QCOMPARE(w.test.lastEnd(), switching::RunEnd::Completed);
        const Bookmarks ran = fx.print(w);
        QCOMPARE(textOf(ran, "Bk107"), QString("Test completed"));
        const QString ranTable = textOf(ran, "Bk512");
        // Another table: its report names no run.
        w.optTestTable_Click(3);
        const Bookmarks m = fx.print(w);
        QVERIFY(!m.isEmpty());
        QCOMPARE(textOf(m, "Bk512"), ConformityText(switching::TestSelection::Table2,
                                                    child<QComboBox>(&w, "cmbTestNumber")->currentText()));
        QVERIFY(textOf(m, "Bk512") != ranTable);
        QVERIFY2(textOf(m, "Bk107") != "Test completed", qPrintable(textOf(m, "Bk107")));
        QVERIFY(blank(textOf(m, "Bk112")) && blank(textOf(m, "Bk113")));
        QCOMPARE(textOf(m, "Bk103"), QString(switching::kNoTestFile));
        QCOMPARE(reportRows(m), filledRows(w));
    }
    w.close();
}

// -------------------------------------------------------------- firmware

void TestReportRecords::firmwareReport_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QChar>("order");
    const QList<QPair<QString, FirmwareWindow>> windows{{"DO-160", FirmwareWindow::Do160},
                                                        {"legacy MIL-STD-704", FirmwareWindow::Mil704},
                                                        {"advanced MIL-STD-704", FirmwareWindow::Ms704}};
    for (const auto& [label, window] : windows) {
        QTest::newRow(qPrintable(label + " (d) boxes, revision and group changed")) << window << QChar('d');
        QTest::newRow(qPrintable(label + " (e) phase changed")) << window << QChar('e');
    }
}

// A run of one box (on all phases), then other boxes ticked, another
// revision and group chosen, or another phase: the report of that run
// prints the boxes, revision, group, phase and template that ran.
void TestReportRecords::firmwareReport()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QChar, order);
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    gThreePhase = PhaseMode::Three;
    QTemporaryDir dir;
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFolder = dir.path();
    Held<frmFirmwareTest> w;
    int group = 0;
    if (window == FirmwareWindow::Do160) {
        w.reset(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        group = 2;
    } else if (window == FirmwareWindow::Mil704) {
        w.reset(OpenAsTheMenuDoes<frmMil704>("frmMil704"));
    } else {
        auto* ms = OpenAsTheMenuDoes<frmMS704>("frmMS704");
        w.reset(ms);
        QVERIFY2(ms, "the menu did not open the window");
        ms->ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
        auto* run = static_cast<Ms704Run*>(ms->run.get());
        run->reportsFolder = dir.path();
        run->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
        group = 2;
    }
    QVERIFY2(w, "the menu did not open the window");
    const int allPhases = 3;
    auto* phaseAll = w->findChild<QRadioButton*>(QString("optPhase(%1)").arg(allPhases));
    QVERIFY(phaseAll && phaseAll->isEnabled());
    phaseAll->click();
    QCOMPARE(w->selection.phase, allPhases);
    // The box that runs (the first of its group), and another the window
    // shows beside it: in the window's usual group where it has one.
    const auto secondBox = [&w](int g) {
        for (int b = 1; b < w->selection.groups.at(g).boxes.size(); ++b)
            if (w->selection.box(g, b).visible)
                return b;
        return -1;
    };
    int other = secondBox(group);
    for (int g = 0; other < 0 && g < w->selection.groups.size(); ++g)
        if (w->selection.box(g, 0).visible && (other = secondBox(g)) > 0)
            group = g;
    QVERIFY(other > 0);
    w->selection.box(group, 0).value = 1;
    w->refreshFromSelection();
    const FirmwareSelection ranWith = w->selection;
    w->cmdStart_Click();
    QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));

    int standardAfter = ranWith.standard;
    if (order == 'd') {
        w->selection.box(group, other).value = 1;
        w->selection.box(group, 0).value = 0;
        w->refreshFromSelection();
        // Another revision the window offers, and (advanced) another group.
        for (int k = 0; k < ranWith.standardCaptions.size(); ++k) {
            auto* b = w->findChild<QRadioButton*>(QString("optStandard(%1)").arg(k));
            if (k != ranWith.standard && b && b->isEnabled() && b->isVisible()) {
                b->click();
                break;
            }
        }
        standardAfter = w->selection.standard;
        QVERIFY(standardAfter != ranWith.standard);
        if (window == FirmwareWindow::Ms704) {
            for (int g = 0; g < ranWith.groupCaptions.size(); ++g) {
                auto* b = w->findChild<QRadioButton*>(QString("optPowerGroup(%1)").arg(g));
                if (g != ranWith.group && b && b->isEnabled()) {
                    b->click();
                    break;
                }
            }
            QVERIFY(w->selection.group != ranWith.group);
        }
    } else {
        auto* phaseA = w->findChild<QRadioButton*>("optPhase(0)");
        QVERIFY(phaseA && phaseA->isEnabled());
        phaseA->click();
        QCOMPARE(w->selection.phase, 0);
    }
    fx.dlg->shown.clear();
    w->cmdPrint_Click();
    const QStringList made = QDir(dir.path()).entryList({"*.docx"}, QDir::Files);
    QCOMPARE(made.size(), 1);
    if (window == FirmwareWindow::Ms704)
        QVERIFY2(made.first().startsWith(Ms704ReportPrefix(ranWith.group)), qPrintable(made.first()));
    const Bookmarks m = BookmarkContents(dir.filePath(made.first()));
    QCOMPARE(textOf(m, "Bk107"), QString("COMPLETED"));
    QCOMPARE(textOf(m, "Bk114"), ranWith.phaseCaptions.value(allPhases));
    QCOMPARE(textOf(m, "Bk504"), ranWith.standardCaptions.value(ranWith.standard));
    // The run's box and the one ticked after it, by their bookmarks.
    const int stateBase = QList<int>{125, 150, 170, 190, 210, 230}.value(group);
    QCOMPARE(textOf(m, QString("Bk%1").arg(stateBase)), QString("SELECTED"));
    QCOMPARE(textOf(m, QString("Bk%1").arg(stateBase + other)), QString("SKIPPED"));
    w->close();
}

// A Print prints the record with the boxes' user data as they are; the
// record itself stays as the run (or the window's opening) left it: a
// second Print with other boxes prints those, the run's result and times
// unchanged. A test-table window with no run prints the steps on hand
// under their file's name, its record keeping its own.
void TestReportRecords::printLeavesTheRecord_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("ran");
    for (const char* s : {"DO160", "MS704"}) {
        QTest::newRow(qPrintable(QString(s) + " tables, a run")) << QString(s) << true;
        QTest::newRow(qPrintable(QString(s) + " tables, no run")) << QString(s) << false;
    }
    QTest::newRow("DO-160 firmware test, a run") << QString("frmRTCA") << true;
    QTest::newRow("MIL-STD-704 firmware test, a run") << QString("frmMil704") << true;
}

void TestReportRecords::printLeavesTheRecord()
{
    QFETCH(QString, window);
    QFETCH(bool, ran);
    const auto fields = [](const ReportInfoRec& i) {
        return QStringList{i.ReportTitle, i.TestFileName, i.TestType,    i.NominalVoltage, i.NominalFrequency,
                           i.TestResult,  i.EutDescription, i.TestedBy, i.UserComment,    i.TestSite,
                           i.Temperature, i.Humidity,     i.Pressure,   i.Observations,   i.TimeStarted,
                           i.TimeEnded};
    };
    QStringList record, after;
    Bookmarks first, second;
    if (!window.startsWith("frm")) {
        TableWindow t(window);
        if (ran) {
            t.run();
        } else {
            const int row = t.twoRows().first;
            QVERIFY(row > 0);
            t.w->grdTestNumbers_Click(row);
        }
        record = fields(t.w->reportRecord());
        t.w->findChild<QLineEdit*>("txtEUT")->setText("EUT typed after the run");
        first = t.print();
        after = fields(t.w->reportRecord());
        t.w->findChild<QLineEdit*>("txtEUT")->setText("another EUT");
        second = t.print();
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
        if (!ran)
            QVERIFY2(!blank(textOf(first, "Bk103")), "the steps on hand are not named");
    } else {
        FirmwareFixture fx;
        gInterfaceType = LinkKind::None;
        gThreePhase = PhaseMode::Three;
        QTemporaryDir dir;
        gReportFormat = ReportFormat::WordProcessor;
        gFileNamePrompt = ReportNaming::Automatic;
        gReportFolder = dir.path();
        // Opened modal as its menu item opens it; closed through the close
        // path before the folder and the fixture go.
        const RegistryWindowsClosedAtScopeEnd closed;
        QPointer<frmFirmwareTest> w = OpenAsTheMenuDoes<frmFirmwareTest>(window);
        QVERIFY2(w && OpenedByRegistry(w), qPrintable(window + " does not open through its menu's opener"));
        int group = 0;
        while (group < w->selection.groups.size() && !w->selection.box(group, 0).visible)
            ++group;
        QVERIFY(group < w->selection.groups.size());
        w->selection.box(group, 0).value = 1;
        w->refreshFromSelection();
        w->cmdStart_Click();
        QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));
        record = fields(w->run->info);
        const auto print = [&](const QString& eut) {
            w->findChild<QLineEdit*>("txtEUT")->setText(eut);
            for (const QString& f : QDir(dir.path()).entryList({"*.docx"}, QDir::Files))
                QFile::remove(dir.filePath(f));
            w->cmdPrint_Click();
            const QStringList made = QDir(dir.path()).entryList({"*.docx"}, QDir::Files);
            return made.size() == 1 ? BookmarkContents(dir.filePath(made.first())) : Bookmarks{};
        };
        first = print("EUT typed after the run");
        after = fields(w->run->info);
        second = print("another EUT");
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        w->close();
    }
    QCOMPARE(after, record);
    QCOMPARE(textOf(first, "Bk108"), QString("EUT typed after the run"));
    QCOMPARE(textOf(second, "Bk108"), QString("another EUT"));
    for (const char* bk : {"Bk103", "Bk107"})
        QCOMPARE(textOf(second, bk), textOf(first, bk));
    if (ran)
        QVERIFY2(textOf(first, "Bk107") == record.at(5), qPrintable(textOf(first, "Bk107")));
}

// After a run, another group and a test row in it chosen (nothing measured
// since): the record and the report stay the run's, so what prints agrees
// with itself: the run's result, times, test, file and blocks, as printed
// right after the run; the record keeps them until the next run starts.
void TestReportRecords::tableRunRecordAfterAnotherRow_data()
{
    QTest::addColumn<QString>("name");
    for (const char* s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
        QTest::newRow(s) << QString(s);
}

void TestReportRecords::tableRunRecordAfterAnotherRow()
{
    QFETCH(QString, name);
    TableWindow t(name);
    QVERIFY2(t.w, "the menu did not open the window");
    t.run();
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
    const ReportInfoRec ran = t.w->reportRecord();
    QCOMPARE(ran.TestResult, QString("Test completed"));
    Bookmarks afterRun = t.print();
    QVERIFY2(!afterRun.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(textOf(afterRun, "Bk107"), QString("Test completed"));

    const int g = t.otherGroup();
    QVERIFY(g >= 0);
    t.w->optTestTable_Click(g);
    QCOMPARE(t.group(), g);
    // A row with steps of its own where the table has one, else its first.
    const int row = std::max(1, t.twoRows().first);
    t.w->grdTestNumbers_Click(row);

    const ReportInfoRec now = t.w->reportRecord();
    QCOMPARE(now.TestResult, ran.TestResult);
    QCOMPARE(now.TimeStarted, ran.TimeStarted);
    QCOMPARE(now.TimeEnded, ran.TimeEnded);
    QCOMPARE(now.TestFileName, ran.TestFileName);
    Bookmarks later = t.print();
    QVERIFY2(!later.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    // All but the time of printing: the harmonic tables too, judged against
    // the run's limits (not the group's chosen since) at the entry the run
    // measured, and its graphs.
    for (Bookmarks* m : {&afterRun, &later})
        m->remove("Bk300");
    QCOMPARE(later.keys(), afterRun.keys());
    QVERIFY2(!textOf(afterRun, HarmonicBookmark(1, 2, 0)).isEmpty(), "the run's report has no harmonic table");
    QCOMPARE(afterRun.value("Gbkch0").pictures, 1);
    for (auto it = afterRun.cbegin(); it != afterRun.cend(); ++it) {
        QVERIFY2(textOf(later, it.key()) == it->text,
                 qPrintable(it.key() + ": \"" + textOf(later, it.key()) + "\", after the run \"" + it->text + "\""));
        QVERIFY2(later.value(it.key()).pictures == it->pictures,
                 qPrintable(QString("%1: %2 pictures, after the run %3")
                                .arg(it.key())
                                .arg(later.value(it.key()).pictures)
                                .arg(it->pictures)));
    }
}

// A report whose template is missing, printed from each test-table window.
// Where the window asks at a report error, No ends the report there and
// saves the blank document it was begun in under the report's name (no
// report text in it); the window that asks nothing tells the error once
// and writes nothing (a box for every step of a report that has no
// template to fill would tell the operator nothing more).
void TestReportRecords::tableMissingTemplateAnsweredNo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asks");
    for (const char* s : {"DO160", "MS704", "A350", "AMD24", "B787"})
        QTest::newRow(s) << QString(s) << true;
    QTest::newRow("ABD") << QString("ABD") << false;
}

void TestReportRecords::tableMissingTemplateAnsweredNo()
{
    QFETCH(QString, name);
    QFETCH(bool, asks);
    TableWindow t(name);
    QVERIFY2(t.w, "the menu did not open the window");
    t.run();
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
    // The shipped files without the report templates.
    const QByteArray shipped = qgetenv("TORVIMO_RESOURCES");
    QTemporaryDir bare;
    qputenv("TORVIMO_RESOURCES", bare.path().toLocal8Bit());
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("TORVIMO_RESOURCES", value); }
    } restore{shipped};
    QVERIFY(!QFileInfo::exists(ReportTemplatePath(QFileInfo(TableTemplatePath(t.profile(), t.group())).fileName())));
    t.dlg.shown.clear();
    t.dlg.answers.push_back(false);
    t.w->mnuFPrint_Click();
    const QStringList made = QDir(gReportFolder).entryList({"*.docx"}, QDir::Files);
    if (!asks) {
        QVERIFY2(made.isEmpty(), qPrintable(made.join(", ")));
        QCOMPARE(t.dlg.shown.size(), 1);
        QCOMPARE(t.dlg.shown.first().kind, QString("message"));
        QVERIFY(t.dlg.answers.size() == 1);
        return;
    }
    QCOMPARE(t.dlg.shown.size(), 1);
    QCOMPARE(t.dlg.shown.first().kind, QString("question"));
    QVERIFY2(t.dlg.shown.first().text.startsWith(t.profile().report.errorFunctionLine),
             qPrintable(t.dlg.shown.first().text));
    QVERIFY(t.dlg.answers.empty());
    // The report's name, saved with the blank document: none of the report's texts.
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().startsWith(TableReportPrefix(t.profile(), t.group(), t.w->revision().revisionIndex())),
             qPrintable(made.first()));
    QCOMPARE(t.w->lastReport(), QDir(gReportFolder).filePath(made.first()));
    DocxReader doc;
    QVERIFY(doc.open(t.w->lastReport()));
    const auto body = doc.part("word/document.xml");
    QVERIFY(body);
    for (const QString& text : DocxReader::paragraphs(body->root()))
        QVERIFY2(blank(text), qPrintable(text));
    QVERIFY(!doc.part("word/header1.xml"));
}

QTEST_MAIN(TestReportRecords)
#include "tst_reportrecords.moc"

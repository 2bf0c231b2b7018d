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
#include "MenuTables.h"
#include "RecordWindows.h"
#include "TableSteps.h"
#include "compliance/switching/SwitchingWindowFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/firmware/Ms704Report.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/frmTestTables.h>
#include <mainwindow/AllWindows.h>
#include <reports/ReportHelpers.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScriptedDialogs.h>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>

using namespace tables;

namespace {

using Bookmarks = QMap<QString, BookmarkContent>;

QString textOf(const Bookmarks& m, const QString& bookmark) { return m.value(bookmark).text; }
bool blank(const QString& t) { return t.trimmed().isEmpty(); }

// ---------------------------------------------------------------- tables

// A standard's window on the simulated three-phase source, in a program
// folder holding copies of its shipped libraries; reports are named
// automatically in the folder's "out".
struct TableWindow {
    ScriptedDialogs dlg;
    FakeClock clock;
    QTemporaryDir dir;
    Held<frmTestTables> w;
    // The test-frequency entries measured since the last run began, as the
    // window should hold them.
    QSet<int> measured;

    explicit TableWindow(const QString& name)
    {
        ResetForWindowTest();
        SimulatedThreePhaseSource();
        QStringList folders;
        QStringList files;
        int revision = 0;
        gFrequency = 400;
        if (name == "DO160") {
            folders = {"DO160_RevF"};
        } else if (name == "MS704") {
            folders = {"MS704_RevF"};
            files = {"MS704_Distortion_Limits.ini"};
            revision = 5;
        } else if (name == "ABD") {
            folders = {"ABD010018_RevD", "ABD010018_RevE"};
            revision = 1;
        } else if (name == "A350") {
            folders = {"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"};
            revision = 1;
        } else if (name == "AMD24") {
            folders = {"AMD24_RevA", "AMD24_RevB", "AMD24_RevC"};
            revision = 2;
        } else {
            folders = {"B787_RevA", "B787_RevB", "B787_RevC"};
            revision = 1;
            gFrequency = 800;
        }
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        for (const QString& f : folders)
            CopyFolderTree(res.filePath(f), dir.filePath(f));
        for (const QString& f : files)
            QFile::copy(res.filePath(f), dir.filePath(f));
        QDir().mkpath(dir.filePath("out"));
        gReportFolder = dir.filePath("out");
        gFileNamePrompt = ReportNaming::Automatic;
        w.reset(OpenTablesAsTheMenuDoes(TableProfileOf(name), dir.path(), revision));
        if (w)
            w->Form_Activate();
    }
    const TestTableProfile& profile() const { return w->profile(); }
    int group() const { return w->GetSelectedGroupIndex(); }
    int entry() const { return w->findChild<QComboBox*>("cmbTestFrequency")->currentIndex(); }
    QString text(const QString& box) const { return WidgetText(*w, qPrintable(box)); }
    QString dataFolder() const { return profile().dataFileInReportFolder ? gReportFolder : dir.filePath("Reports"); }
    MeasDataRead dataFile(int e) const
    {
        return ReadMeasDataFile(MeasDataFile(profile(), dataFolder(), e), MeasDataLayoutOf(profile()), MeasBlocks::All);
    }
    bool enabled(int g) const
    {
        auto* b = w->findChild<QRadioButton*>(QString("optTestTable(%1)").arg(g));
        return b && b->isEnabled();
    }
    // Another AC group the window offers, with report blocks: one that
    // measures at all its frequencies where there is one.
    int otherGroup() const
    {
        int fallback = -1;
        for (int g = 0; g < profile().groups.size(); ++g) {
            const tables::PowerGroup& pg = profile().groups.at(g);
            if (g == group() || !enabled(g) || pg.kind != GroupKind::Ac || pg.reportBlocks.isEmpty())
                continue;
            if (SweepsFrequencies(profile(), g))
                return g;
            if (fallback < 0)
                fallback = g;
        }
        return fallback;
    }
    // Measures as the operator does for the selected group: at all its
    // frequencies when it sweeps them, else at the entry on show.
    void measure()
    {
        if (SweepsFrequencies(profile(), group())) {
            w->cmdAutoAcquire_Click();
            for (int e : profile().groups.at(group()).sweepEntries)
                measured.insert(e);
        } else {
            w->cmdUpdateMeas_Click();
            measured.insert(entry());
        }
    }
    // A run that measures at its end.
    void run()
    {
        w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        measured.clear();
        w->cmdStart_Click();
        measured.insert(entry());
        w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(false);
    }
    Bookmarks print()
    {
        const QString before = w->lastReport();
        w->mnuFPrint_Click();
        if (w->lastReport() == before)
            return {};
        return BookmarkContents(w->lastReport());
    }
    // Two rows of the selected table with sequence files of their own: the
    // first other than the one whose steps are on hand where there is one.
    QPair<int, int> twoRows() const
    {
        const StructureTable& t = w->testTable().table();
        const QString held = w->sequence().rowSequencePath();
        const QDir folder = QFileInfo(held).dir();
        QList<int> rows;
        for (int r = 1; r <= t.grid.rowCount(); ++r)
            if (!t.sequenceName(r).isEmpty() && QFileInfo::exists(folder.filePath(t.sequenceName(r) + ".ini")))
                rows << r;
        std::stable_partition(rows.begin(), rows.end(), [&](int r) {
            return QFileInfo(held).completeBaseName() != t.sequenceName(r);
        });
        return rows.size() >= 2 ? qMakePair(rows.at(0), rows.at(1)) : qMakePair(0, 0);
    }
};

// The report belongs to the selected group and holds a block for every
// frequency of that group measured since the last run began, each as its
// data file keeps it, and no other.
void verifyGroupAndBlocks(TableWindow& t, const Bookmarks& m)
{
    const QString prefix = TableReportPrefix(t.profile(), t.group(), t.w->revision().revisionIndex());
    const QString report = QFileInfo(t.w->lastReport()).fileName();
    QVERIFY2(report.startsWith(prefix), qPrintable(report + " is not a report of " + prefix));
    int withData = 0;
    for (const ReportBlock& b : t.profile().groups.at(t.group()).reportBlocks) {
        const QString current = textOf(m, BlockBookmark(b.slot, QStringLiteral("3"), 0));
        if (t.measured.contains(b.entry)) {
            const MeasDataRead file = t.dataFile(b.entry);
            QVERIFY2(file.ok(), qPrintable(file.error));
            QVERIFY2(current == file.record.phaseScalars[0][1],
                     qPrintable(QString("block %1: \"%2\", its file \"%3\"")
                                    .arg(b.slot)
                                    .arg(current, file.record.phaseScalars[0][1])));
            ++withData;
        } else {
            QVERIFY2(blank(current) || current == tables::kNotMeasured,
                     qPrintable(QString("block %1 not measured holds \"%2\"").arg(b.slot).arg(current)));
        }
    }
    QVERIFY2(withData > 0, "no measured block to compare");
}

// The steps the report prints came from the selected group, or there are
// none and nothing names a test or a file.
void verifyNoForeignSteps(const TableWindow& t, const Bookmarks& m)
{
    if (t.profile().groupChoiceLoadsFirstTest)
        return;  // the group's own first test came with it
    for (const char* bk : {"Bk512", "Bk513", "Bk103"})
        QVERIFY2(blank(textOf(m, bk)), qPrintable(QString("%1 \"%2\"").arg(bk, textOf(m, bk))));
    QVERIFY2(blank(textOf(m, SequenceBookmark(1, 1))), qPrintable(textOf(m, SequenceBookmark(1, 1))));
}

double number(const QString& t) { return QString(t).remove(" %").trimmed().toDouble(); }

}  // namespace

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
    void iecReport_data();
    void iecReport();
    void sequencerReport_data();
    void sequencerReport();
    void sequencerPrintDuringTheRun_data();
    void sequencerPrintDuringTheRun();
    void tablePrintDuringTheRun_data();
    void tablePrintDuringTheRun();
    void printOffDuringTheRun_data();
    void printOffDuringTheRun();
    void harmonicRecord_data();
    void harmonicRecord();
    void listReport_data();
    void listReport();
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

// ------------------------------------------------------ EN 61000-4-11

void TestReportRecords::iecReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then another level", "run, then the variations", "run, then a file opened",
                              "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// A dip to 50 % that passes; the printed report is that run's while its
// test stays chosen, else the test the window shows, with no verdict.
void TestReportRecords::iecReport()
{
    QFETCH(QString, order);
    records::IecWindow x;
    x.setRows({{"50", "1", "0", "1", "1", "1"}});
    QString result, type = "Voltage dips test", file;
    QList<QList<double>> rows{{50, 1, 0, 1, 1, 1}};
    if (order != "no run") {
        x.run();
        QCOMPARE(x.w->lblResult->text(), QString("PASS"));
        result = "PASS";
    }
    if (order == "run, then another level") {
        x.setRows({{"70"}});
        result.clear();
        rows = {{70, 1, 0, 1, 1, 1}};
    } else if (order == "run, then the variations") {
        x.w->optLevel[1]->setChecked(true);
        x.w->optLevel_Click(1);
        result.clear();
        type = "Voltage variations test";
    } else if (order == "run, then a file opened") {
        x.open(x.dipFile("dips40.411", 40));
        result.clear();
        file = "dips40.411";
        rows = {{40, 10, 90, 3, 10, 10}};
    } else if (order == "run, then a file refused") {
        QFile bad(x.file("bad.411"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("[IEC-1000-4-11]\r\nSeqRepeat=X\r\n");
        bad.close();
        x.open(bad.fileName());
        QVERIFY(!x.dlg.messages().isEmpty());
    }
    // The printed page, and the text report saved (its table lists no
    // delay column).
    const QList<records::IecWindow::Page> pages{x.print(), x.textReport()};
    for (qsizetype k = 0; k < pages.size(); ++k) {
        const records::IecWindow::Page& page = pages.at(k);
        QList<QList<double>> listed = rows;
        if (k == 1)
            for (QList<double>& r : listed)
                r.removeLast();
        QVERIFY2(!page.text.isEmpty(), qPrintable(x.dlg.messages().join(" | ")));
        QVERIFY2(page.result == result, qPrintable(page.text));
        QVERIFY2(page.type == type, qPrintable(page.text));
        QVERIFY2(page.file == file, qPrintable(page.text));
        if (order == "run, then the variations")
            QVERIFY2(!page.rows.contains(listed.first()), qPrintable(page.text));  // no dip under the variations
        else
            QVERIFY2(page.rows == listed, qPrintable(page.text));
    }
}

// ------------------------------------------------------------ sequencer

void TestReportRecords::sequencerReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then the phase C tab", "run, then a file opened", "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// One step run on phase A: the printed page names the phase its readings
// came from, whichever tab is chosen since; a file opened is printed as it
// holds, under the tab's phase.
void TestReportRecords::sequencerReport()
{
    QFETCH(QString, order);
    records::SequencerWindow x;
    x.setStep();
    const QString unrun = x.stepLine();
    const QString saved = x.file("step.seq");
    x.fx.dlg->files.push_back(saved);
    x.w->mnuFSAs_Click();
    QVERIFY(QFile::exists(saved));
    QString phase = "C", step = unrun;
    if (order != "no run") {
        x.choosePhase(0);
        x.w->mnuTRun_Click();
        step = x.stepLine();
        QVERIFY2(step != unrun, qPrintable(step));  // the readings
        phase = "A";
        x.choosePhase(2);
    } else {
        x.choosePhase(2);
    }
    if (order == "run, then a file opened") {
        x.fx.dlg->files.push_back(saved);
        x.w->mnuFOpen_Click();
        phase = "C";
        step = unrun;
    } else if (order == "run, then a file refused") {
        QFile bad(x.file("bad.seq"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a sequence\r\n");
        bad.close();
        x.fx.dlg->files.push_back(bad.fileName());
        x.w->mnuFOpen_Click();
        QVERIFY(!x.fx.dlg->messages().isEmpty());
    }
    const records::SequencerWindow::Page page = x.print();
    QVERIFY2(!page.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(page.phase == phase, qPrintable(page.text));
    QVERIFY2(page.step == step, qPrintable(page.step + " where " + step));
}

void TestReportRecords::sequencerPrintDuringTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("then Stop") << "Stop";
    QTest::newRow("then the run's own end") << "end";
}

// File > Print while the run dwells on its step, then Stop or the run's own
// end: the page printed then says the run was in progress; a page printed
// once the run has ended does not.
void TestReportRecords::sequencerPrintDuringTheRun()
{
    QFETCH(QString, end);
    records::SequencerWindow x;
    x.setStep();
    x.w->grdSequence->item(sequence::StepRow(1) - 1, 4)->setText("1");  // a dwell of 1 s
    x.choosePhase(0);
    records::SequencerWindow::Page during;
    bool pressed = false;
    QTimer press;
    press.setInterval(5);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (pressed || !x.w->mnuTStop->isEnabled())
            return;
        pressed = true;
        press.stop();
        during = x.print();
        if (end == "Stop")
            x.w->mnuTStop->trigger();
    });
    press.start();
    x.w->mnuTRun_Click();
    press.stop();
    QVERIFY(pressed);
    QVERIFY(!x.w->mnuTStop->isEnabled());
    QVERIFY2(during.text.contains("Test in progress"), qPrintable(during.text));
    const records::SequencerWindow::Page after = x.print();
    QVERIFY2(!after.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(!after.text.contains("Test in progress"), qPrintable(after.text));
}

// ----------------------------------------------------- print during a run

void TestReportRecords::tablePrintDuringTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    QTest::newRow("then Abort") << "Abort" << tables::kResultUserAbort;
    QTest::newRow("then Run > Stop") << "Stop" << tables::kResultUserAbort;
    QTest::newRow("then the run's own end") << "end" << tables::kResultCompleted;
}

// File > Print as step 2 of 3 starts, then Abort, Run > Stop or the run's
// own end: the report on disk says the run was in progress when it was
// printed, with its start and no end time; printed after the run, it says
// how the run ended, with its end time.
void TestReportRecords::tablePrintDuringTheRun()
{
    QFETCH(QString, end);
    QFETCH(QString, result);
    TableWindow t("DO160");
    QVERIFY2(t.w, "the menu did not open the window");
    gVoltRange = VoltRange::High;  // room for the steps' 115 V
    t.w->sequence().setSequence(Do160ThreeSteps("2"));
    auto* print = t.w->findChild<QPushButton*>("cmdPrint");
    QVERIFY(print);
    QString during;
    bool pressed = false;
    QObject::connect(t.w->statusBar(), &QStatusBar::messageChanged, t.w.get(), [&](const QString& text) {
        if (text != "Executing test step 2 of 3" || std::exchange(pressed, true))
            return;
        QTimer::singleShot(0, t.w.get(), [&] {
            const QString before = t.w->lastReport();
            QVERIFY2(print->isEnabled(), "Print is off during the run");
            print->click();
            if (t.w->lastReport() != before)
                during = t.w->lastReport();
            if (end == "Abort")
                t.w->findChild<QPushButton*>("cmdAbort")->click();
            else if (end == "Stop")
                t.w->findChild<QAction*>("mnuRAbort")->trigger();
        });
    });
    t.w->cmdStart_Click();
    QVERIFY(pressed);
    QVERIFY2(!during.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    const Bookmarks m = BookmarkContents(during);
    QCOMPARE(textOf(m, "Bk107"), QString(kResultInProgress));
    QVERIFY(!blank(textOf(m, "Bk112")));
    QVERIFY2(blank(textOf(m, "Bk113")), qPrintable(textOf(m, "Bk113")));
    QCOMPARE(t.w->reportRecord().TestResult, result);

    // Printed once the run has ended: how it ended, with its end time; the
    // copy printed during the run stays as it was.
    const Bookmarks after = t.print();
    QVERIFY2(!after.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(textOf(after, "Bk107"), result);
    QVERIFY(!blank(textOf(after, "Bk113")));
    QCOMPARE(textOf(BookmarkContents(during), "Bk107"), QString(kResultInProgress));
}

namespace {
// The window's print controls (its Print button and File > Print) that are
// enabled now.
QStringList printControlsOn(QWidget* w)
{
    QStringList on;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->objectName() == QLatin1String("cmdPrint") && b->isEnabled())
            on << b->text();
    for (QAction* a : w->findChildren<QAction*>())
        if (QString(a->text()).remove(QLatin1Char('&')).startsWith(QLatin1String("Print")) && a->isEnabled())
            on << a->text();
    return on;
}
}  // namespace

void TestReportRecords::printOffDuringTheRun_data()
{
    QTest::addColumn<QString>("window");
    for (const char* w : {"DO-160", "legacy MIL-STD-704", "advanced MIL-STD-704", "EN 61000-4-11"})
        QTest::newRow(w) << QString(w);
}

// The firmware windows and the EN 61000-4-11 window print no report while
// their run goes on: Print is off from Start to the run's end, and on
// again after it.
void TestReportRecords::printOffDuringTheRun()
{
    QFETCH(QString, window);
    QStringList seenOn;
    int looks = 0;
    const auto look = [&](QWidget* w, bool running) {
        if (!running)
            return;
        ++looks;
        for (const QString& c : printControlsOn(w))
            seenOn << c;
    };
    if (window == "EN 61000-4-11") {
        records::IecWindow x;
        x.setRows({{"50", "1", "0", "1", "1", "1"}});
        x.dlg.answers.push_back(true);
        x.w->cmdStart_Click();
        for (int i = 0; i < 50 && x.timer->ticking(); ++i) {
            look(x.w.get(), x.w->run().active());
            x.clock.advance(quint64(x.timer->ms));
            x.w->run().onTimer();
        }
        QCOMPARE(x.w->lblResult->text(), QString("PASS"));
        QVERIFY(!printControlsOn(x.w.get()).isEmpty());
    } else {
        FirmwareFixture fx;
        gInterfaceType = LinkKind::None;
        gThreePhase = PhaseMode::Three;
        Held<frmFirmwareTest> w;
        if (window == "DO-160")
            w.reset(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        else if (window == "legacy MIL-STD-704")
            w.reset(OpenAsTheMenuDoes<frmMil704>("frmMil704"));
        else
            w.reset(OpenAsTheMenuDoes<frmMS704>("frmMS704"));
        QVERIFY2(w, "the menu did not open the window");
        w->selection.box(0, 0).value = 1;
        w->refreshFromSelection();
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, w.get(), [&] { look(w.get(), w->run->running()); });
        poll.start();
        w->cmdStart_Click();
        poll.stop();
        QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));
        QVERIFY(!printControlsOn(w.get()).isEmpty());
        w->close();
    }
    QVERIFY2(looks > 0, "the run was never seen going on");
    QVERIFY2(seenOn.isEmpty(), qPrintable("on during the run: " + seenOn.join(", ")));
}

// ------------------------------------------------------------- harmonic

namespace {
// The record printed and saved now is the one expected: the saved file's
// fields, and the printed tables' stamp, THD and fundamental and the
// chart's frequency.
void verifyHarmonicRecord(records::HarmonicWindow& x, const meas::HarmonicFileRead& e, const QString& what)
{
    const meas::HarmonicFileRead s = x.save();
    QVERIFY2(s.ok(), qPrintable(what + ": " + s.error));
    QVERIFY2(*s.stamp == *e.stamp && *s.title == *e.title && *s.frequency == *e.frequency,
             qPrintable(QString("%1: saved %2 / %3 / %4 Hz").arg(what, *s.stamp, *s.title).arg(*s.frequency)));
    QVERIFY2(*s.voltThd == *e.voltThd && *s.currThd == *e.currThd,
             qPrintable(QString("%1: saved THD %2 / %3").arg(what).arg(*s.voltThd).arg(*s.currThd)));
    QVERIFY2(s.amplitude == e.amplitude && s.phase == e.phase, qPrintable(what + ": another spectrum saved"));
    const records::HarmonicWindow::Page page = x.print();
    QVERIFY2(page.stamp == *e.stamp, qPrintable(what + ": " + page.text));
    QVERIFY2(page.thd == records::thdLine(*e.voltThd, *e.currThd), qPrintable(what + ": " + page.thd));
    QVERIFY2(std::abs(page.fundamental.toDouble() - e.amplitude[1]) < 0.0005, qPrintable(what + ": " + page.text));
    const QString hz = QString("@ %1 Hz").arg(double(*e.frequency), 0, 'f', 2);
    QVERIFY2(page.chart.contains(hz), qPrintable(what + ": " + page.chart + " without " + hz));
}

// The record of a parameter never measured.
meas::HarmonicFileRead noAcquisition(const QString& title)
{
    meas::HarmonicFileRead r;
    r.stamp = QString();
    r.title = title;
    r.frequency = 0;
    r.voltThd = 0;
    r.currThd = 0;
    r.entries = meas::HarmonicCount;
    return r;
}
}  // namespace

void TestReportRecords::harmonicRecord_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then the current parameter", "run, then a file opened",
                              "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// A voltage spectrum measured live at 60 Hz: whatever is chosen or opened
// since, each printed page and saved file is one acquisition, its own stamp,
// frequency, THD and spectrum.
void TestReportRecords::harmonicRecord()
{
    QFETCH(QString, order);
    records::HarmonicWindow x;
    if (order == "no run") {
        verifyHarmonicRecord(x, noAcquisition("Voltage phase A"), "no acquisition");
        return;
    }
    x.measure();
    const meas::HarmonicFileRead live = x.save();
    QVERIFY2(live.ok(), qPrintable(live.error));
    QCOMPARE(*live.stamp, QString("01-05-2026 , 10:00:01"));
    QCOMPARE(*live.title, QString("Voltage phase A"));
    QCOMPARE(*live.frequency, 60.f);
    QCOMPARE(*live.voltThd, 50.f);
    QCOMPARE(live.amplitude[1], 120.f);
    if (order == "run, then the current parameter") {
        x.chooseParameter(1);
        verifyHarmonicRecord(x, noAcquisition("Current phase A"), "the current parameter, not measured");
    } else if (order == "run, then a file opened") {
        const QString opened = QFINDTESTDATA("../measurement/fixtures/current_b.hmd");
        x.open(opened);
        QCOMPARE(x.w->cmbParam->currentIndex(), 1);
        verifyHarmonicRecord(x, meas::readHarmonicFile(opened), "the file opened");
    } else {
        // A setup file opened as harmonic data: read to its end, it is no
        // harmonic file.
        QFile setup(x.file("bench.stp"));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("4\r\n1\r\n1\r\n2,1\r\n115,0\r\n");
        setup.close();
        x.open(setup.fileName());
        QCOMPARE(x.dlg.messages().size(), 1);
        QCOMPARE(x.w->cmbParam->currentIndex(), 0);
    }
    if (QTest::currentTestFailed())
        return;
    x.chooseParameter(0);
    verifyHarmonicRecord(x, live, "the live voltage spectrum");
}

// ------------------------------------------------------- transient list

void TestReportRecords::listReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then Read Source List", "run, then a file opened", "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// The printed lists are the grid's; the footer names where they came from:
// the file opened or saved, or the source they were read from.
void TestReportRecords::listReport()
{
    QFETCH(QString, order);
    records::ListWindow x;
    x.typeList();
    const QString typed = x.firstRow();
    QString from;
    if (order != "no run") {
        from = x.file("first.trl");
        x.saveAs(from);
        x.run();
        QVERIFY2(!x.w->running(), qPrintable(x.w->StatusBar1->text()));
    }
    if (order == "run, then Read Source List") {
        x.w->mnuTRead_Click();
        from = "none, lists read from the source";
    } else if (order == "run, then a file opened") {
        from = x.file("bench.trl");
        QVERIFY(QFile::copy(QFINDTESTDATA("../transients/fixtures/bench.TRL"), from));
        x.open(from);
        QCOMPARE(x.w->ListFileName, from);
    } else if (order == "run, then a file refused") {
        const QString bad = x.file("bad.trl");
        QVERIFY(QFile::copy(QFINDTESTDATA("../transients/fixtures/counts_out_of_range.TRL"), bad));
        x.open(bad);
        QVERIFY(!x.fx.dlg->messages().isEmpty());
        QCOMPARE(x.firstRow(), typed);
    }
    const records::ListWindow::Page page = x.print();
    QVERIFY2(!page.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(page.listFile == from, qPrintable(page.text));
    QVERIFY2(page.firstRow == x.firstRow(), qPrintable(page.firstRow + " where the grid shows " + x.firstRow()));
}

QTEST_MAIN(TestReportRecords)
#include "tst_reportrecords.moc"

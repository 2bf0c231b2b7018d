// The six test-table windows on the simulated source with their shipped
// sample libraries: what the window shows after a measurement is what its
// data file keeps and its report writes; a start refused at its checks and a
// second run lose neither; the execution and trigger options stay chosen;
// after a sweep the box is back on its entry and the displays keep the last
// acquisition; the phase B, C columns follow their check box.
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <core/SourceState.h>
#include <platform/IniFile.h>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace tables;

namespace {

// One standard's window: its profile, the shipped folders (and program-folder
// files) it reads, the remembered revision and the output frequency it opens at.
struct Standard {
    QString name;
    QStringList folders;
    QStringList files;
    int storedRevision = 0;
    double frequency = 400;
};

ProfileBinding bindingOf(const QString& name)
{
    const QHash<QString, QString> windows{{"DO-160", "frmDO160Tables"}, {"MS704", "frmMS704_Tables"},
                                          {"ABD", "frmABD010018Tables"}, {"A350", "frmABD_A350Tables"},
                                          {"AMD24", "frmAMD24_Tables"},  {"B787", "frmB787_Tables"}};
    for (const ProfileBinding& b : TableProfiles())
        if (b.data->windowName == windows.value(name))
            return b;
    return {};
}

Standard standard(const QString& name)
{
    if (name == "DO-160")
        return {name, {"DO160_RevF"}, {}, 0, 400};
    if (name == "MS704")
        return {name, {"MS704_RevF"}, {"MS704_Distortion_Limits.ini"}, 5, 400};
    if (name == "ABD")
        return {name, {"ABD010018_RevD", "ABD010018_RevE"}, {}, 1, 400};
    if (name == "A350")
        return {name, {"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"}, {}, 1, 400};
    if (name == "AMD24")
        return {name, {"AMD24_RevA", "AMD24_RevB", "AMD24_RevC"}, {}, 2, 400};
    // The lag limit reaches its top, 0.70, at 800 Hz: the simulated power
    // factor 0.700 lies at the limit.
    return {name, {"B787_RevA", "B787_RevB", "B787_RevC"}, {}, 1, 800};
}

const QStringList kStandards{"DO-160", "MS704", "ABD", "A350", "AMD24", "B787"};

void addStandardRows()
{
    QTest::addColumn<QString>("name");
    for (const QString& s : kStandards)
        QTest::newRow(qPrintable(s)) << s;
}

// A program folder with copies of the standard's shipped files; reports go
// to its "out" folder, named automatically.
struct Library {
    QTemporaryDir dir;
    explicit Library(const Standard& s)
    {
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        for (const QString& f : s.folders)
            CopyFolderTree(res.filePath(f), dir.filePath(f));
        for (const QString& f : s.files)
            QFile::copy(res.filePath(f), dir.filePath(f));
        QDir().mkpath(dir.filePath("out"));
        gReportFolder = dir.filePath("out");
        gFileNamePrompt = ReportNaming::Automatic;
    }
    QString path() const { return dir.path(); }
    QString dataFolder(const TestTableProfile& p) const
    {
        return p.dataFileInReportFolder ? gReportFolder : dir.filePath("Reports");
    }
};

// The window of a standard on the simulated three-phase source, shown.
struct Window {
    ScriptedDialogs dlg;
    FakeClock clock;
    Standard std;
    std::unique_ptr<Library> lib;
    // As the menu item opens it; closed through the close path at the end.
    std::optional<TablesOpened> opened;
    QPointer<frmTestTables> w;

    explicit Window(const QString& name) : std(standard(name))
    {
        ResetForWindowTest();
        SimulatedThreePhaseSource();
        gFrequency = float(std.frequency);
        lib = std::make_unique<Library>(std);
        opened.emplace(bindingOf(name), lib->path(), std.storedRevision);
        w = opened->get();
        if (!w)
            qFatal("the menu's opener did not open %s", qPrintable(name));
        w->Form_Activate();
    }
    QString text(const QString& name) const { return WidgetText(*w, qPrintable(name)); }
    int entry() const { return w->findChild<QComboBox*>("cmbTestFrequency")->currentIndex(); }
    int group() const { return w->GetSelectedGroupIndex(); }
    const TestTableProfile& profile() const { return w->profile(); }
    // The report block that writes an entry of the selected group; -1: none.
    int slotOf(int entry) const
    {
        for (const ReportBlock& b : profile().groups.at(group()).reportBlocks)
            if (b.entry == entry)
                return b.slot;
        return -1;
    }
    QMap<QString, BookmarkContent> print()
    {
        const QString before = w->lastReport();
        w->mnuFPrint_Click();
        if (w->lastReport() == before)
            return {};
        return BookmarkContents(w->lastReport());
    }
    MeasDataRead dataFile(int entry) const
    {
        return ReadMeasDataFile(MeasDataFile(profile(), lib->dataFolder(profile()), entry), MeasDataLayoutOf(profile()),
                                MeasBlocks::All);
    }
};

// Every value and verdict of a report block beside the box it comes from.
QList<QPair<QString, QString>> blockFields(int phases)
{
    QList<QPair<QString, QString>> f{{"10", "txtFreqMeas"},     {"50", "txtVATotal"},      {"52", "txtPowerLev(3)"},
                                     {"100", "txtPFLeadLimit"}, {"101", "txtPFLagLimit"},  {"102", "txtPFResult"},
                                     {"92", "txtCDistResult"}};
    const QList<QPair<QString, QString>> perPhase{{"2", "txtVoltRMS"},        {"3", "txtCurrRMS"},
                                                  {"4", "txtPowerLev"},       {"6", "txtInrush"},
                                                  {"7", "txtPowerFactor"},    {"8", "txtCurrDistortion"},
                                                  {"11", "txtVoltDistortion"}};
    for (int p = 0; p < phases; ++p)
        for (const auto& [item, box] : perPhase)
            f << qMakePair(item + QString::number(p), QString("%1(%2)").arg(box).arg(p));
    return f;
}

// The radio button clicked where the operator clicks it: on its indicator.
void clickRadio(QRadioButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, b).center());
}

}  // namespace

class TestTableAgreement : public QObject {
    Q_OBJECT
private slots:
    void reportWritesWhatTheWindowShows_data() { addStandardRows(); }
    void reportWritesWhatTheWindowShows();
    void refusedStartLosesNothing_data();
    void refusedStartLosesNothing();
    void reportFrameAndSummary_data() { addStandardRows(); }
    void reportFrameAndSummary();
    void reportHoldsThePresentRun_data();
    void reportHoldsThePresentRun();
    void optionGroupsStayChosen_data() { addStandardRows(); }
    void optionGroupsStayChosen();
    void sweepKeepsTheLastAcquisition_data() { addStandardRows(); }
    void sweepKeepsTheLastAcquisition();
    void phaseColumnsFollowTheBox_data() { addStandardRows(); }
    void phaseColumnsFollowTheBox();
};

// Update, then print: the block of the frequency measured, its harmonic
// tables and the data file carry exactly the texts and verdicts on screen.
void TestTableAgreement::reportWritesWhatTheWindowShows()
{
    QFETCH(QString, name);
    Window t(name);
    t.w->cmdUpdateMeas_Click();
    QVERIFY2(t.dlg.messages().isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    const int entry = t.entry();
    const int slot = t.slotOf(entry);
    QVERIFY(slot >= 0);

    // The data file keeps the verdicts as shown.
    const MeasDataRead file = t.dataFile(entry);
    QVERIFY2(file.ok(), qPrintable(file.error));
    QCOMPARE(file.record.totals[4], t.text("txtCDistResult"));
    // The power-factor record only where the standard's file has one.
    QCOMPARE(file.powerFactor, t.profile().dataFilePowerFactor);
    if (file.powerFactor) {
        QCOMPARE(file.record.powerFactor[0], t.text("txtPFLeadLimit"));
        QCOMPARE(file.record.powerFactor[1], t.text("txtPFLagLimit"));
        QCOMPARE(file.record.powerFactor[2], t.text("txtPFResult"));
    }

    const auto m = t.print();
    QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QVERIFY(m.contains(QString("Bk%1m102").arg(slot)));
    int compared = 0;
    for (const auto& [item, box] : blockFields(3)) {
        const QString bookmark = QString("Bk%1m%2").arg(slot).arg(item);
        if (!m.contains(bookmark))
            continue;  // a field the group's template does not report
        // MIL-STD-704 shows the programmed frequency once the data is read
        // back; each block of its report names the frequency it was measured at.
        if (item == "10" && t.profile().acquisition.readShowsPresentFrequency) {
            QCOMPARE(t.text(box), PresentFrequencyText());
            continue;
        }
        QVERIFY2(m.value(bookmark).text == t.text(box),
                 qPrintable(QString("%1 \"%2\", %3 \"%4\"").arg(bookmark, m.value(bookmark).text, box, t.text(box))));
        ++compared;
    }
    QVERIFY(compared >= 12);
    const QString limit = t.text("txtCDistLimit");
    QCOMPARE(m.value(QString("Bk%1m90").arg(slot)).text, limit.isEmpty() ? QString("no limit") : limit);

    // The harmonic tables: every cell as the spectrum grid shows it.
    const PowerGroup& g = t.profile().groups.at(t.group());
    int cells = 0;
    for (int p = 0; p < 3; ++p) {
        auto* grid = t.w->findChild<QTableWidget*>(QString("grdSpectrum(%1)").arg(p));
        QVERIFY(grid);
        for (int r = 1; r <= grid->rowCount(); ++r) {
            for (int c = g.harmonicStartColumn; c <= grid->columnCount(); ++c) {
                const QString bookmark = QString("Bk4h%1%2p%3").arg(r).arg(c).arg(p);
                const QTableWidgetItem* item = grid->item(r - 1, c - 1);
                const QString shown = item ? item->text() : QString();
                if (m.contains(bookmark)) {
                    QCOMPARE(m.value(bookmark).text, shown);
                    ++cells;
                }
                if (t.profile().report.harmonicStopsAtBwl && shown == "BWL")
                    break;
            }
        }
    }
    QVERIFY(cells > 0);
    QCOMPARE(m.value("Gbkvi0").pictures, 1);
}

void TestTableAgreement::refusedStartLosesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    for (const QString& s : kStandards) {
        QTest::newRow(qPrintable(s + ", relay declined")) << s << "relay";
        QTest::newRow(qPrintable(s + ", no steps")) << s << "steps";
    }
}

// A run measures at its end; a second start that its checks stop (the relay
// question answered Cancel, or no steps to run) leaves the measured
// frequency and the report record as the first run left them, all but the
// end time, which every run sets (in ABD only a run that went ahead).
void TestTableAgreement::refusedStartLosesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    Window t(name);
    t.w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
    t.w->cmdStart_Click();
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
    const ReportInfoRec before = t.w->reportRecord();
    QCOMPARE(before.TestResult, QString("Test completed"));
    const int slot = t.slotOf(t.entry());
    QVERIFY(slot >= 0);
    const QString frequency = t.text("txtFreqMeas");
    QVERIFY(!frequency.isEmpty());

    if (refusal == "relay")
        gOutputOn = RelayState::Open;
    else
        t.w->sequence().clearToEmptyStep();
    t.clock.advance(5000);
    QTest::qSleep(1000);  // the end time counts whole seconds of the workstation's clock
    t.dlg.shown.clear();
    t.w->cmdStart_Click();
    QCOMPARE(t.dlg.shown.size(), 1);  // the relay question or the no-steps warning
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test not started."));
    QCOMPARE(t.w->reportRecord().TestResult, before.TestResult);
    QCOMPARE(t.w->reportRecord().TimeStarted, before.TimeStarted);
    QCOMPARE(t.w->reportRecord().TimeEnded != before.TimeEnded, name != "ABD");

    const auto m = t.print();
    QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(m.value("Bk107").text, QString("Test completed"));
    // MIL-STD-704 types the frequency as a plain number ("400" for "400.0 Hz").
    const QString typed = name == "MS704" ? QString::number(QString(frequency).remove(" Hz").toDouble()) : frequency;
    QCOMPARE(m.value(QString("Bk%1m10").arg(slot)).text, typed);
    QCOMPARE(m.value("Gbkvi0").pictures, 1);
}

// A run, then print through the window: the page header holds the report
// settings' two lines; the footer the print time and no page number; the
// start and end times read in the workstation's long date and time without
// a time zone; the test file is the test row's sequence by its whole path
// (B787: by its name), and its name alone beside it. Before the run, B787's
// record has no end time (ABD fills none before a run); the others' end
// when they start.
void TestTableAgreement::reportFrameAndSummary()
{
    QFETCH(QString, name);
    Window t(name);
    const bool b787 = name == "B787";
    QCOMPARE(t.w->reportRecord().TimeEnded.isEmpty(), b787 || name == "ABD");
    gReportHeader = {"Norvane", "Power Source Test System"};
    t.w->cmdStart_Click();
    gReportHeader = {"Changed", "after the run"};  // the record keeps the lines the run took
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
    const auto m = t.print();
    QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    DocxReader doc;
    QVERIFY(doc.open(t.w->lastReport()));
    const auto header = doc.part("word/header1.xml");
    QVERIFY(header);
    QCOMPARE(DocxReader::paragraphs(header->root()).mid(0, 2), (QStringList{"Norvane", "Power Source Test System"}));
    const auto footer = doc.part("word/footer1.xml");
    QVERIFY(footer);
    const QString printed = DocxReader::paragraphs(footer->root()).value(0);
    QVERIFY2(QRegularExpression("^Printed:<TAB>\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d<TAB>$").match(printed).hasMatch(),
             qPrintable(printed));

    const ReportInfoRec& rec = t.w->reportRecord();
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* bk : {"Bk112", "Bk113"}) {
        const QString text = m.value(bk).text;
        QVERIFY2(text.startsWith(QLocale().toString(now.date(), QLocale::LongFormat) + ' '), qPrintable(text));
        QVERIFY2(!text.contains(now.timeZoneAbbreviation()), qPrintable(text));
    }
    QCOMPARE(m.value("Bk112").text, rec.TimeStarted);
    QCOMPARE(m.value("Bk113").text, rec.TimeEnded);
    const QString path = t.w->sequence().rowSequencePath();
    QVERIFY(QFileInfo(path).isAbsolute());
    QCOMPARE(m.value("Bk103").text, b787 ? QFileInfo(path).completeBaseName() : path);
    QCOMPARE(m.value("Bk513").text, b787 ? QFileInfo(path).completeBaseName() : QFileInfo(path).fileName());
    if (b787)
        QCOMPARE(m.value("Bk103").text, QString("B787B_115VAC_Normal"));
}

// A measurement (Update, or a first run that acquires at its end), then a
// run that goes ahead without measuring: the window still shows the
// measurement, but the report holds only what the present run measured:
// no graph and no harmonic table. Its blocks follow the standard:
// MIL-STD-704 writes every block of its plan, each "not measured" (the
// data file of the earlier measurement is no part of this run's report);
// every other standard skips the blocks not measured in the present run.
void TestTableAgreement::reportHoldsThePresentRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("firstRun");  // measured by a first run, else by Update
    QTest::addColumn<bool>("wholePlan");
    for (const QString& s : kStandards)
        for (const bool firstRun : {false, true})
            QTest::newRow(qPrintable(s + (firstRun ? ", run measures" : ", Update measures"))) << s << firstRun
                                                                                                << (s == "MS704");
}
void TestTableAgreement::reportHoldsThePresentRun()
{
    QFETCH(QString, name);
    QFETCH(bool, firstRun);
    QFETCH(bool, wholePlan);
    Window t(name);
    auto* autoAcquire = t.w->findChild<QCheckBox*>("chkAutoAcquire");
    if (firstRun) {
        autoAcquire->setChecked(true);
        t.w->cmdStart_Click();
        QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
        autoAcquire->setChecked(false);
    } else {
        t.w->cmdUpdateMeas_Click();
    }
    const int slot = t.slotOf(t.entry());
    QVERIFY(slot >= 0);
    const QString frequency = t.text("txtFreqMeas");
    const QString current = t.text("txtCurrRMS(0)");
    QVERIFY(!frequency.isEmpty());
    t.w->cmdStart_Click();
    QCOMPARE(t.w->statusBar()->currentMessage(), QString("Test Completed."));
    QCOMPARE(t.text("txtCurrRMS(0)"), current);

    const auto m = t.print();
    QVERIFY2(!m.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(m.value("Gbkvi0").pictures, 0);
    QCOMPARE(m.value("Gbkch0").pictures, 0);
    const int column = t.profile().groups.at(t.group()).harmonicStartColumn;
    QVERIFY(m.contains(QString("Bk4h1%1p0").arg(column)));
    QCOMPARE(m.value(QString("Bk4h1%1p0").arg(column)).text, QString());
    for (const ReportBlock& b : t.profile().groups.at(t.group()).reportBlocks) {
        const QString block = QString("Bk%1m10").arg(b.slot);
        QVERIFY(m.contains(block));
        // The block measured before the run as well as the others.
        const QString expected = wholePlan ? kNotMeasured : QString();
        QCOMPARE(m.value(block).text, expected);
        QCOMPARE(m.value(QString("Bk%1m30").arg(b.slot)).text, expected);
    }
}

// "Execute all steps", "Single Step" and "Loop on Step" are one group, the
// two trigger-output choices another: clicking the chosen one keeps it, and
// a choice in one group leaves the other's.
void TestTableAgreement::optionGroupsStayChosen()
{
    QFETCH(QString, name);
    Window t(name);
    t.w->findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    std::array<QRadioButton*, 3> exec{};
    for (int k = 0; k < 3; ++k)
        exec[size_t(k)] = t.w->findChild<QRadioButton*>(QString("optExecutionControl(%1)").arg(k));
    auto* list = t.w->findChild<QRadioButton*>("optFuncStrobe");
    auto* bot = t.w->findChild<QRadioButton*>("optTrigOut");
    QVERIFY(exec[0] && exec[1] && exec[2] && list && bot);
    auto* options = t.w->findChild<QGroupBox*>("fraOptions");
    QVERIFY(options);
    QCOMPARE(list->parentWidget(), options);
    QVERIFY(!t.w->findChild<QGroupBox*>("fraExecOptions")->isAncestorOf(list));
    if (name == "A350")
        QCOMPARE(options->title(), QString("Options:"));

    if (!qEnvironmentVariableIsEmpty("TORVIMO_SCREENSHOTS")) {
        t.w->resize(1180, 752);
        ShootTableWindow(*t.w, 1, -1, name + "-control-1280x800");
        ShootTableWindow(*t.w, 2, 0, name + "-measurements-1280x800");
    }
    QVERIFY(exec[0]->isChecked());
    QRadioButton* trigger = bot->isChecked() ? bot : list;
    QRadioButton* other = trigger == bot ? list : bot;
    QVERIFY(trigger->isChecked());
    clickRadio(exec[0]);
    QVERIFY(exec[0]->isChecked());
    QVERIFY(trigger->isChecked());
    clickRadio(exec[1]);
    QVERIFY(exec[1]->isChecked() && !exec[0]->isChecked());
    QVERIFY(trigger->isChecked());
    clickRadio(trigger);
    QVERIFY(trigger->isChecked());
    QVERIFY(exec[1]->isChecked());
    clickRadio(other);
    QVERIFY(other->isChecked() && !trigger->isChecked());
    QVERIFY(exec[1]->isChecked());
    clickRadio(exec[2]);
    QVERIFY(exec[2]->isChecked() && !exec[1]->isChecked());
    QVERIFY(other->isChecked());
}

// "Acquire data at all frequencies" on a group that sweeps, started from an
// entry inside the sweep: the box returns to that entry, and the readings,
// graphs and grids keep the sweep's last acquisition, as its data file
// keeps it (no file is read back).
void TestTableAgreement::sweepKeepsTheLastAcquisition()
{
    QFETCH(QString, name);
    Window t(name);
    int sweepGroup = -1;
    for (int g = 0; g < t.profile().groups.size() && sweepGroup < 0; ++g)
        if (SweepsFrequencies(t.profile(), g) && t.profile().groups.at(g).kind == GroupKind::Ac &&
            t.w->findChild<QRadioButton*>(QString("optTestTable(%1)").arg(g))->isEnabled())
            sweepGroup = g;
    QVERIFY(sweepGroup >= 0);
    if (t.group() != sweepGroup)
        t.w->optTestTable_Click(sweepGroup);
    QCOMPARE(t.group(), sweepGroup);
    const QList<int> entries = t.profile().groups.at(sweepGroup).sweepEntries;
    QVERIFY(entries.size() > 2);
    const int start = entries.contains(2) && entries.last() != 2 ? 2 : entries.at(1);
    auto* box = t.w->findChild<QComboBox*>("cmbTestFrequency");
    box->setCurrentIndex(start);  // as the operator picks it
    QCOMPARE(t.entry(), start);
    t.dlg.shown.clear();

    t.w->cmdAutoAcquire_Click();
    QVERIFY2(t.dlg.messages().isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(t.entry(), start);
    const MeasDataRead last = t.dataFile(entries.last());
    QVERIFY2(last.ok(), qPrintable(last.error));
    QCOMPARE(t.text("txtFreqMeas"), last.record.totals[0]);
    QCOMPARE(t.text("txtCurrRMS(0)"), last.record.phaseScalars[0][1]);
    if (t.profile().dataFilePowerFactor)
        QCOMPARE(t.text("txtPFResult"), last.record.powerFactor[2]);
    // The readings themselves, as near as the file's texts keep them.
    const auto near = [](const auto& shown, const auto& kept) {
        if (shown.size() != kept.size())
            return false;
        for (qsizetype i = 0; i < kept.size(); ++i)
            if (std::abs(double(shown[i]) - double(kept[i])) > 1e-3 * std::max(1.0, std::abs(double(kept[i]))))
                return false;
        return true;
    };
    QVERIFY(near(t.w->readings().data.currentSpectrum[0], last.record.currentSpectrum[0]));
    QVERIFY(near(t.w->readings().data.waveform[0], last.record.waveform[0]));
    // The entry the box is back on was another measurement.
    QVERIFY(t.dataFile(start).record.currentSpectrum[0] != last.record.currentSpectrum[0]);
}

// "Show Phase B, C data": the step grid's columns 6 to 11 follow the box
// wherever it changes, by the operator or by the program (a single-phase
// activation clears it, a file's PhaseDisplay=0 clears it), and Save writes
// the box as it stands. MIL-STD-704 opens with it cleared, the others ticked.
void TestTableAgreement::phaseColumnsFollowTheBox()
{
    QFETCH(QString, name);
    Window t(name);
    auto* box = t.w->findChild<QCheckBox*>("chkPhaseDisplay");
    auto* grid = t.w->findChild<QTableWidget*>("grdSettings");
    auto* tabs = t.w->findChild<QTabWidget*>("tabSections");
    tabs->setCurrentIndex(1);
    QVERIFY(grid->columnCount() >= 12);
    const auto phaseColumnsShown = [grid] {
        int shown = 0;
        for (int c = 6; c <= 11; ++c)
            shown += grid->isColumnHidden(c - 1) ? 0 : 1;
        return shown;
    };
    const bool atStart = name != "MS704";
    QCOMPARE(box->isChecked(), atStart);
    QCOMPARE(phaseColumnsShown(), atStart ? 6 : 0);
    if (!atStart)
        box->click();
    QVERIFY(box->isChecked());
    QCOMPARE(phaseColumnsShown(), 6);

    // Single phase: cleared, disabled, the columns hidden at once.
    gThreePhase = PhaseMode::Single;
    t.w->Form_Activate();
    QVERIFY(!box->isChecked() && !box->isEnabled());
    QCOMPARE(phaseColumnsShown(), 0);
    // Save writes the box, not the file's 1 the steps came with.
    const QString single = t.lib->dir.filePath("single.ini");
    t.dlg.files.push_back(single);
    QVERIFY(SavedAs(*t.w));
    QCOMPARE(GetPrivateProfileString("Dimensions", "PhaseDisplay", "", single), QString("0"));

    // Three phases again, ticked; a file with PhaseDisplay=0 clears the box
    // and hides the columns without a tab change, and Save keeps the 0.
    gThreePhase = PhaseMode::Three;
    t.w->Form_Activate();
    QVERIFY(box->isEnabled());
    box->click();
    QCOMPARE(phaseColumnsShown(), 6);
    QVERIFY(WritePrivateProfileString("Dimensions", "PhaseDisplay", "0", single));
    t.dlg.shown.clear();
    t.dlg.files.push_back(single);
    t.w->mnuFOpen_Click();
    QVERIFY2(t.dlg.messages().isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!box->isChecked());
    QCOMPARE(phaseColumnsShown(), 0);
    box->click();
    QCOMPARE(phaseColumnsShown(), 6);
    t.w->mnuFSave_Click();
    QCOMPARE(GetPrivateProfileString("Dimensions", "PhaseDisplay", "", single), QString("1"));
    t.w->sequence().setModified(false);
}

QTEST_MAIN(TestTableAgreement)
#include "tst_tableagreement.moc"

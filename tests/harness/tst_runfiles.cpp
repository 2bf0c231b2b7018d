// The report and data files of a run hold only that run's values, and a run
// that could not finish a file leaves the earlier one as it was. Every
// window whose run writes data files and a report of them is run in one
// folder (its Reports folder, shared with the other windows' runs):
// the advanced MIL-STD-704 window (a data file per test frequency, its
// measurement log, its report) and the DO-160 and ABD test-table windows
// (the data file of the acquisition after the steps, their report).
// Each row: an earlier run completes in the folder and prints its report
// ("old"); the folder is then put in the row's state (room, a disk that
// fills part-way, a folder that cannot be written); the row's run goes to
// its end or is aborted at one of its stages, and its report is printed
// over "old". Then:
// - an earlier file is byte for byte as it was, unless this run measured
//   its frequency whole and the disk took it whole;
// - the report (when the disk took it) holds this run's readings where it
//   measured and "not measured" where it did not, never an earlier run's;
// - every file the run could not write is told in a box, naming the file
//   and the system's reason, and nothing says it was saved;
// - the record and the final status say how the run ended.
#include "DiskFaults.h"
#include "compliance/firmware/FirmwareFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/frmTestTables.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace tables;
using diskfaults::Files;

namespace {

enum class Disk { Room, FillsUp, ReadOnly };
enum class Stage {
    Complete,
    AbortedBeforeTest,    // in the measurement before the first test
    AbortedInTest,        // in the test's count-down
    AbortedAfterTests,    // in the measurements after the tests
    AbortedInSteps,       // in a test table's steps
    AbortedInAcquisition, // in a test table's acquisition after the steps
    CompleteAfterOtherKind,
};

const char* diskName(Disk d)
{
    switch (d) {
    case Disk::Room: return "disk with room";
    case Disk::FillsUp: return "disk filling up";
    case Disk::ReadOnly: return "read-only folder";
    }
    return "";
}

const char* stageName(Stage s)
{
    switch (s) {
    case Stage::Complete: return "complete";
    case Stage::AbortedBeforeTest: return "aborted in the measurement before the test";
    case Stage::AbortedInTest: return "aborted in the test";
    case Stage::AbortedAfterTests: return "aborted in the measurements after the tests";
    case Stage::AbortedInSteps: return "aborted in the steps";
    case Stage::AbortedInAcquisition: return "aborted in the acquisition after the steps";
    case Stage::CompleteAfterOtherKind: return "complete, after a run of another kind";
    }
    return "";
}

// The advanced MIL-STD-704 window, its statuses watched so that a test can
// act at a stage of its run as the operator does.
class WatchedMs704 : public frmMS704 {
public:
    explicit WatchedMs704(const QString& folder)
    {
        ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
        auto* r = static_cast<Ms704Run*>(run.get());
        r->reportsFolder = folder;
        r->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
        r->random = [] { return 0.5; };
    }
    std::function<void(const QString&)> onStatus;
    // Runs a group (1 TVF, 3 SVF) at 400 Hz with one test of the steady
    // state; a report asked for is named "old" and may replace it.
    void runGroup(int group)
    {
        show();
        findChild<QRadioButton*>(QString("optPowerGroup(%1)").arg(group))->click();
        findChild<QRadioButton*>("optTestFreq(2)")->click();
        selection.box(2, 0).value = 1;
        refreshFromSelection();
        cmdStart_Click();
    }

protected:
    void setStatus(const QString& t) override
    {
        frmMS704::setStatus(t);
        if (onStatus)
            onStatus(t);
    }
};

// A test-table window, watched the same way.
class WatchedTable : public frmTestTables {
public:
    using frmTestTables::frmTestTables;
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        frmTestTables::setStatus(t);
        if (onStatus)
            onStatus(t);
    }
};

// Every phase's current limit: the simulated currents of a run follow it,
// so each run's readings are its own.
void currentLimit(float amperes)
{
    for (auto& p : gPhaseSettings)
        p.CurrLimit = amperes;
}

// The report printed as the operator does: named "old", Yes to replace it.
void answerReportName(ScriptedDialogs& dlg)
{
    dlg.inputs.push_back(QStringLiteral("old"));
    dlg.answers.push_back(true);
}

// The phase A currents the data files below a folder hold (an earlier run's
// readings): no report of a later run may show one of them.
QSet<QString> earlierCurrents(const QString& folder)
{
    QSet<QString> out;
    for (const QString& name : QDir(folder).entryList({"MeasData_*.txt"}, QDir::Files)) {
        const QString path = QDir(folder).filePath(name);
        for (const MeasDataLayout& layout : {Ms704MeasDataLayout(), MeasDataLayoutOf(*Do160().data),
                                             MeasDataLayoutOf(*Abd().data)}) {
            const MeasDataRead r = ReadMeasDataFile(path, layout, MeasBlocks::Scalars);
            if (r.ok() && !r.record.phaseScalars[0][1].isEmpty())
                out.insert(r.record.phaseScalars[0][1]);
        }
    }
    return out;
}

// What one row saw.
struct RowSeen {
    Files before, after;
    QStringList boxes;   // the boxes shown from the row's run on
    QString record;      // the run's result as its report names it
    QString status;      // the window's status once the run had ended
    QSet<QString> earlier;

    // The folder once the row's run and report are done, and the boxes
    // shown since `boxesBefore`.
    void seeAfter(const QString& folder, const ScriptedDialogs& dlg, qsizetype boxesBefore)
    {
        after = diskfaults::Snapshot(folder);
        for (qsizetype i = boxesBefore; i < dlg.shown.size(); ++i)
            if (dlg.shown.at(i).kind == "message")
                boxes << dlg.shown.at(i).text;
    }
};

}  // namespace

Q_DECLARE_METATYPE(Disk)
Q_DECLARE_METATYPE(Stage)

class TstRunFiles : public QObject {
    Q_OBJECT

    // The row's disk over the folder while `work` runs; `room` is what a
    // disk that fills up still takes.
    static bool underDisk(Disk disk, const QString& folder, qint64 room, const std::function<void()>& work)
    {
        std::unique_ptr<diskfaults::FullDisk> full;
        std::unique_ptr<diskfaults::ReadOnlyFolder> readOnly;
        if (disk == Disk::FillsUp)
            full = std::make_unique<diskfaults::FullDisk>(folder, room);
        if (disk == Disk::ReadOnly) {
            readOnly = std::make_unique<diskfaults::ReadOnlyFolder>(folder);
            if (!readOnly->works())
                return false;
        }
        work();
        return true;
    }

    // A file the run could not write: its earlier bytes, and a box naming it
    // and the reason.
    static void toldNotWritten(const RowSeen& s, const QString& file, Disk disk)
    {
        const QString reason =
            disk == Disk::ReadOnly ? QStringLiteral("Permission denied") : QStringLiteral("No space left on device");
        bool told = false;
        for (const QString& b : s.boxes)
            told = told || (b.contains(file) && b.contains(reason));
        QVERIFY2(told, qPrintable("no box names " + file + " and \"" + reason + "\". Boxes: " + s.boxes.join(" | ")));
    }

    // A file the run wrote, or meant to: this run's whole (`ours` checks
    // it, read from the folder), or as it was and told. A disk with room
    // takes it; a folder that cannot be written keeps the earlier one.
    static void writtenOrTold(const RowSeen& s, const QString& folder, const QString& file, Disk disk,
                              const std::function<void(const QString& path)>& ours)
    {
        const bool kept = s.after.contains(file) == s.before.contains(file) && s.after.value(file) == s.before.value(file);
        if (kept) {
            QVERIFY2(disk != Disk::Room, qPrintable(file + " was not written"));
            toldNotWritten(s, file, disk);
        } else {
            QVERIFY2(disk != Disk::ReadOnly, qPrintable(file + " was written in a folder that cannot be written"));
            ours(QDir(folder).filePath(file));
        }
    }

    // The files every row checks alike: each earlier file is as it was or is
    // this run's whole; nothing else is left; nothing unsaved says saved.
    static void filesKeptOrRewritten(const RowSeen& s, const std::function<bool(const QString&)>& mayChange)
    {
        for (auto it = s.after.begin(); it != s.after.end(); ++it)
            QVERIFY2(s.before.contains(it.key()) || mayChange(it.key()),
                     qPrintable("a file the run should not leave: " + it.key()));
        for (auto it = s.before.begin(); it != s.before.end(); ++it) {
            QVERIFY2(s.after.contains(it.key()), qPrintable("an earlier file is gone: " + it.key()));
            if (s.after.value(it.key()) != it.value())
                QVERIFY2(mayChange(it.key()), qPrintable("an earlier file changed: " + it.key()));
        }
        for (const QString& b : s.boxes)
            if (b.contains("could not") || b.contains("cannot") || b.contains("Cannot"))
                QVERIFY2(!diskfaults::ClaimsSuccess(b), qPrintable(b));
    }

    // The report's phase A current of each block: this run's where it
    // measured, "not measured" (or nothing) elsewhere; no bookmark holds
    // an earlier run's reading.
    static void reportOfThisRun(const RowSeen& s, const QMap<QString, BookmarkContent>& report,
                                const QMap<QString, bool>& blocks, const std::function<bool(const QString&)>& ours)
    {
        QVERIFY2(!report.isEmpty(), "no report to read");
        for (auto it = blocks.begin(); it != blocks.end(); ++it) {
            const QString t = report.value(it.key()).text;
            if (it.value())
                QVERIFY2(ours(t), qPrintable(it.key() + " holds \"" + t + "\", not this run's reading"));
            else
                QVERIFY2(t == "not measured" || t.trimmed().isEmpty(),
                         qPrintable(it.key() + " was not measured by this run, yet holds \"" + t + "\""));
        }
        for (auto it = report.begin(); it != report.end(); ++it)
            QVERIFY2(!s.earlier.contains(it.value().text.trimmed()),
                     qPrintable(it.key() + " holds an earlier run's reading: " + it.value().text));
    }

private slots:
    void initTestCase()
    {
        // Readable to the user a read-only folder is tried as.
        ::chmod(QFile::encodeName(m_data.path()).constData(), 0755);
        qputenv("TORVIMO_DATA_DIR", m_data.path().toUtf8());
    }

    void ms704Run_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Disk>("disk");
        for (Stage s : {Stage::Complete, Stage::AbortedBeforeTest, Stage::AbortedInTest, Stage::AbortedAfterTests,
                        Stage::CompleteAfterOtherKind})
            for (Disk d : {Disk::Room, Disk::FillsUp, Disk::ReadOnly})
                QTest::addRow("%s, %s", stageName(s), diskName(d)) << s << d;
    }
    // TVF at 400 Hz on the simulated three-phase source: the measurement
    // before the test (400 Hz), the test, and the measurements after it at
    // 400, 360, 600 and 800 Hz. The earlier run: the same group, or SVF
    // (one phase) for a run of another kind; its files bear the same names.
    void ms704Run()
    {
        QFETCH(Stage, stage);
        QFETCH(Disk, disk);
        FirmwareFixture fx;
        gInterfaceType = LinkKind::None;
        gOptions[Option::Advanced] = true;
        gWaveAcqPeriod = 10.4f;
        gOutputOn = RelayState::Closed;
        gReportFormat = ReportFormat::WordProcessor;
        gFileNamePrompt = ReportNaming::Ask;
        QTemporaryDir root;
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        const QString folder = root.filePath("Reports");
        QDir().mkpath(folder);
        gReportFolder = folder;
        currentLimit(stage == Stage::CompleteAfterOtherKind ? 4 : 5);
        {
            WatchedMs704 earlier(folder);
            earlier.runGroup(stage == Stage::CompleteAfterOtherKind ? 3 : 1);
            answerReportName(*fx.dlg);
            earlier.cmdPrint_Click();
            earlier.close();
        }
        RowSeen s;
        s.before = diskfaults::Snapshot(folder);
        QVERIFY(s.before.contains("old.docx"));
        s.earlier = earlierCurrents(folder);
        QVERIFY(!s.earlier.isEmpty());
        const qsizetype boxesBefore = fx.dlg->shown.size();

        currentLimit(6);
        WatchedMs704 w(folder);
        int captures = 0;  // the measurements begun (each captures phase A's voltage first)
        bool inTest = false;
        w.onStatus = [&](const QString& t) {
            const bool pressed = stage == Stage::AbortedInTest ? t.endsWith(" in progress") && !inTest
                                 : t == "Retrieving Voltage waveform for phase A"
                                     ? (++captures == 1 && stage == Stage::AbortedBeforeTest) ||
                                           (captures == 3 && stage == Stage::AbortedAfterTests)
                                     : false;
            inTest = inTest || t.endsWith(" in progress");
            if (pressed)
                w.cmdAbort_Click();
        };
        // The lines the run logged (or tried to).
        int logged = 0;
        auto* run = static_cast<Ms704Run*>(w.run.get());
        const std::function<void()> shown = run->logged;
        run->logged = [&] {
            ++logged;
            if (shown)
                shown();
        };
        // A disk that fills up part-way through the first data file.
        const qint64 room = s.before.value("MeasData_400_Hz.txt").size() / 2;
        const bool ran = underDisk(disk, folder, room, [&] {
            w.runGroup(1);
            s.status = w.statusText();
            s.record = w.run->info.TestResult;
            answerReportName(*fx.dlg);
            w.cmdPrint_Click();
        });
        if (!ran)
            QSKIP("writing cannot be refused here (neither permissions nor another user apply)");
        s.seeAfter(folder, *fx.dlg, boxesBefore);

        // How the run ended.
        const QMap<Stage, QString> records{{Stage::Complete, QString(::kResultCompleted)},
                                           {Stage::CompleteAfterOtherKind, QString(::kResultCompleted)},
                                           {Stage::AbortedBeforeTest, QString(kResultAbortedBeforeTest)},
                                           {Stage::AbortedInTest, QString(::kResultAborted)},
                                           {Stage::AbortedAfterTests, QString(kResultAbortedAfterTests)}};
        QCOMPARE(s.record, records.value(stage));

        // The frequencies (test-frequency index) the run measured whole.
        QList<int> measured;
        if (stage == Stage::Complete || stage == Stage::CompleteAfterOtherKind)
            measured = {0, 1, 2, 3};
        else if (stage != Stage::AbortedBeforeTest)
            measured = {2};  // before the test, and after it as the abort came at 360 Hz
        const auto dataFileOf = [](int f) { return QFileInfo(Ms704MeasDataPath(".", f)).fileName(); };
        const auto ours = [](const QString& t) { return t == "4.200"; };
        const QString log = QStringLiteral("MS704_Meas_Log.txt");

        filesKeptOrRewritten(s, [&](const QString& f) {
            if (disk == Disk::ReadOnly)
                return false;
            if (f == log || f == "old.docx")
                return true;
            for (int m : measured)
                if (f == dataFileOf(m))
                    return true;
            return false;
        });
        if (QTest::currentTestFailed())
            return;
        // A data file the run measured holds its measurement whole.
        for (int m : measured)
            writtenOrTold(s, folder, dataFileOf(m), disk, [&](const QString& path) {
                const MeasDataRead r = ReadMeasDataFile(path, Ms704MeasDataLayout(), MeasBlocks::All);
                QVERIFY2(r.ok(), qPrintable(path + ": " + r.error));
                QVERIFY2(ours(r.record.phaseScalars[0][1]), qPrintable(path + ": " + r.record.phaseScalars[0][1]));
            });
        if (QTest::currentTestFailed())
            return;
        // The log holds whole lines, one for each the run logged; lines lost
        // are told.
        const QByteArray logBytes = s.after.value(log);
        QVERIFY2(logBytes.isEmpty() || logBytes.endsWith("\r\n"), logBytes.right(80).constData());
        QVERIFY(logged > 0);
        if (disk == Disk::Room)
            QCOMPARE(int(logBytes.count("\r\n")), logged);
        else if (logBytes == s.before.value(log) || logBytes.count("\r\n") < logged)
            toldNotWritten(s, log, disk);
        if (QTest::currentTestFailed())
            return;
        // The report.
        writtenOrTold(s, folder, "old.docx", disk, [&](const QString& path) {
            QMap<QString, bool> blocks;
            for (int b = 0; b < 4; ++b)
                blocks.insert(QString("Bk%1m30").arg(b), measured.contains(b));
            const QMap<QString, BookmarkContent> report = BookmarkContents(path);
            reportOfThisRun(s, report, blocks, ours);
            QCOMPARE(report.value("Bk107").text, records.value(stage));
        });
    }

    void tableRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<Disk>("disk");
        for (const char* window : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
            for (Stage s : {Stage::Complete, Stage::AbortedInSteps, Stage::AbortedInAcquisition,
                            Stage::CompleteAfterOtherKind})
                for (Disk d : {Disk::Room, Disk::FillsUp, Disk::ReadOnly})
                    QTest::addRow("%s, %s, %s", window, stageName(s), diskName(d)) << QString(window) << s << d;
    }
    // A test table's run with the acquisition after its steps, on the
    // simulated three-phase source. The earlier run: the same window's, or
    // for a run of another kind the advanced MIL-STD-704 window's TVF run
    // in the same Reports folder.
    void tableRun()
    {
        QFETCH(QString, window);
        QFETCH(Stage, stage);
        QFETCH(Disk, disk);
        FirmwareFixture fx;
        ResetForWindowTest();
        SimulatedThreePhaseSource();
        QTemporaryDir root;
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);
        // The window's shipped libraries, readable to the user a read-only
        // folder is tried as.
        const QMap<QString, QStringList> libraries{
            {"DO160", {"DO160_RevF"}},
            {"MS704", {"MS704_RevF", "MS704_Distortion_Limits.ini"}},
            {"ABD", {"ABD010018_RevD", "ABD010018_RevE"}},
            {"A350", {"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"}},
            {"AMD24", {"AMD24_RevA", "AMD24_RevB", "AMD24_RevC"}},
            {"B787", {"B787_RevA", "B787_RevB", "B787_RevC"}}};
        const QMap<QString, int> revisions{{"DO160", 0}, {"MS704", 5}, {"ABD", 1},
                                           {"A350", 1},  {"AMD24", 2}, {"B787", 1}};
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        for (const QString& l : libraries.value(window)) {
            if (QFileInfo(res.filePath(l)).isFile()) {
                QFile::copy(res.filePath(l), root.filePath(l));
                ::chmod(QFile::encodeName(root.filePath(l)).constData(), 0644);
                continue;
            }
            CopyFolderTree(res.filePath(l), root.filePath(l));
            QDirIterator it(root.filePath(l), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                ::chmod(QFile::encodeName(it.next()).constData(), it.fileInfo().isDir() ? 0755 : 0644);
        }
        const QString folder = root.filePath("Reports");
        QDir().mkpath(folder);
        gReportFolder = folder;
        const int revision = revisions.value(window);
        const auto open = [&] {
            gFrequency = window == "B787" ? 800 : 400;
            auto w = std::make_unique<WatchedTable>(TableProfileOf(window), root.path(), nullptr, revision);
            w->show();
            w->Form_Activate();
            w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
            return w;
        };
        currentLimit(stage == Stage::CompleteAfterOtherKind ? 4 : 5);
        if (stage == Stage::CompleteAfterOtherKind) {
            gOptions[Option::Advanced] = true;
            WatchedMs704 earlier(folder);
            earlier.runGroup(1);
            answerReportName(*fx.dlg);
            earlier.cmdPrint_Click();
            earlier.close();
            SimulatedThreePhaseSource();
            currentLimit(4);
        } else {
            auto earlier = open();
            earlier->cmdStart_Click();
            QCOMPARE(earlier->statusBar()->currentMessage(), QString("Test Completed."));
            answerReportName(*fx.dlg);
            earlier->mnuFPrint_Click();
            earlier->close();
        }
        RowSeen s;
        s.before = diskfaults::Snapshot(folder);
        QVERIFY2(s.before.contains("old.docx"), qPrintable(fx.dlg->messages().join(" | ")));
        s.earlier = earlierCurrents(folder);
        QVERIFY(!s.earlier.isEmpty());
        const qsizetype boxesBefore = fx.dlg->shown.size();

        currentLimit(6);
        auto w = open();
        const int entry = w->findChild<QComboBox*>("cmbTestFrequency")->currentIndex();
        const QString dataFile = QFileInfo(MeasDataFile(w->profile(), folder, entry)).fileName();
        bool acquiring = false;
        w->onStatus = [&](const QString& t) {
            acquiring = acquiring || t.startsWith("Acquiring EUT performance data");
            const bool pressed = stage == Stage::AbortedInSteps ? t.startsWith("Executing test step")
                                 : stage == Stage::AbortedInAcquisition
                                     ? acquiring && t == "Retrieving Voltage waveform for phase A"
                                     : false;
            if (pressed && w->findChild<QPushButton*>("cmdAbort")->isEnabled())
                w->cmdAbort_Click();
        };
        const qint64 room = s.before.value(dataFile, QByteArray(4000, ' ')).size() / 2;
        const bool ran = underDisk(disk, folder, room, [&] {
            w->cmdStart_Click();
            s.status = w->statusBar()->currentMessage();
            s.record = w->reportRecord().TestResult;
            answerReportName(*fx.dlg);
            w->mnuFPrint_Click();
        });
        if (!ran)
            QSKIP("writing cannot be refused here (neither permissions nor another user apply)");
        s.seeAfter(folder, *fx.dlg, boxesBefore);

        const bool complete = stage == Stage::Complete || stage == Stage::CompleteAfterOtherKind;
        if (complete) {
            QCOMPARE(s.status, QString("Test Completed."));
        } else {
            QVERIFY2(s.status.contains("abort", Qt::CaseInsensitive), qPrintable(s.status));
            QCOMPARE(s.record, kResultUserAbort);
        }
        const auto ours = [](const QString& t) { return t.toDouble() >= 4.2 && t.toDouble() < 4.25; };
        filesKeptOrRewritten(s, [&](const QString& f) {
            return disk != Disk::ReadOnly && (f == "old.docx" || (complete && f == dataFile));
        });
        if (QTest::currentTestFailed())
            return;
        if (complete)
            writtenOrTold(s, folder, dataFile, disk, [&](const QString& path) {
                const MeasDataRead r = ReadMeasDataFile(path, MeasDataLayoutOf(w->profile()), MeasBlocks::All);
                QVERIFY2(r.ok(), qPrintable(r.error));
                QVERIFY2(ours(r.record.phaseScalars[0][1]), qPrintable(r.record.phaseScalars[0][1]));
            });
        if (QTest::currentTestFailed())
            return;
        writtenOrTold(s, folder, "old.docx", disk, [&](const QString& path) {
            QMap<QString, bool> blocks;
            for (const ReportBlock& b : w->profile().groups.at(w->GetSelectedGroupIndex()).reportBlocks)
                blocks.insert(BlockBookmark(b.slot, QStringLiteral("3"), 0),
                              complete && b.entry == entry && s.after.value(dataFile) != s.before.value(dataFile));
            reportOfThisRun(s, BookmarkContents(path), blocks, ours);
        });
        w->close();
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TstRunFiles)
#include "tst_runfiles.moc"

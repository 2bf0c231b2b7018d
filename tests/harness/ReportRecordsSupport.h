#pragma once
// The windows whose reports the record tests read back, opened as their
// menus open them, and the helpers those tests share.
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

inline QString textOf(const Bookmarks& m, const QString& bookmark) { return m.value(bookmark).text; }
inline bool blank(const QString& t) { return t.trimmed().isEmpty(); }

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
inline void verifyGroupAndBlocks(TableWindow& t, const Bookmarks& m)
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
inline void verifyNoForeignSteps(const TableWindow& t, const Bookmarks& m)
{
    if (t.profile().groupChoiceLoadsFirstTest)
        return;  // the group's own first test came with it
    for (const char* bk : {"Bk512", "Bk513", "Bk103"})
        QVERIFY2(blank(textOf(m, bk)), qPrintable(QString("%1 \"%2\"").arg(bk, textOf(m, bk))));
    QVERIFY2(blank(textOf(m, SequenceBookmark(1, 1))), qPrintable(textOf(m, SequenceBookmark(1, 1))));
}

inline double number(const QString& t) { return QString(t).remove(" %").trimmed().toDouble(); }

}  // namespace

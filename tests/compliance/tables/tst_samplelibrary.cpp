// The shipped DO-160 sample library reads cleanly with the library layer.
#include "compliance/tables/Library.h"
#include "compliance/tables/Limits.h"
#include "compliance/tables/PreRun.h"
#include "compliance/tables/StructureFiles.h"
#include "compliance/tables/Waveforms.h"
#include "compliance/tables/profiles/Do160Profile.h"
#include "platform/Paths.h"
#include <QtTest>

using namespace tables;

// Reads the sample files from the program folder through the library's own loaders, in one test
// that goes from the revision folder down. Each structure table found leads to the step sequences
// its rows name; the waveform list and the distortion limits follow. The first failed check ends
// the test, so the files after it go unread.
class TestSampleLibrary : public QObject {
    Q_OBJECT
private slots:
    void everyFileLoads();
};

void TestSampleLibrary::everyFileLoads()
{
    const TestTableProfile& p = Do160Profile();
    const QString app = paths::programFolder();
    const QStringList entries = LibraryEntries(p, app);
    // The same index picks the folder name from the entries and goes to RevisionFolder, so the two
    // must stay a pair.
    const int index = p.revisionEntry;
    const RevisionFolder rev(p, app, entries[index], index);
    QVERIFY2(QFileInfo(rev.folder()).isDir(), qPrintable(rev.folder()));

    int tables = 0;
    for (int g = 0; g < p.groups.size(); ++g) {
        const QString path = rev.structureTable(p.groupCode(g));
        // A group without a structure table is passed over, not failed; the count of at least 3 at
        // the end keeps an empty folder from passing.
        if (!QFileInfo::exists(path))
            continue;
        ++tables;
        const Loaded<StructureTable> t = LoadStructureTable(path, MaxTableColumns);
        QVERIFY2(t, qPrintable(t.error));
        QVERIFY(t.value->description.contains("Sample"));
        for (int r = 1; r <= t.value->grid.rowCount(); ++r) {
            const QString name = t.value->sequenceName(r);
            if (name.isEmpty())
                continue;
            const Loaded<SequenceGrid> s = LoadSequenceFile(rev.sequenceFile(name), '.', MaxSequenceColumns);
            QVERIFY2(s, qPrintable(name + ": " + s.error));
            QVERIFY(s.value->description.contains("Sample"));
            const CellGrid& grid = s.value->grid;
            QCOMPARE(grid.findColumn(header::Dwell), std::optional<int>(column(StepColumn::Dwell)));
            QCOMPARE(grid.findColumn(header::Loop), std::optional<int>(column(StepColumn::Loop)));
            QCOMPARE(grid.findColumn(header::VoltC), std::optional<int>(voltColumn(2)));
            const Duration d = ComputeTotalTestTime(grid);
            QVERIFY(d.missingColumns.isEmpty());
            QVERIFY(d.seconds > 0.0);
            // Steps from link range to link range: a range of rows 2 to 4 is checked once, at row
            // 2, and the next check is at row 5.
            for (int row = 1; row <= grid.rowCount(); row = GetLinkRange(grid, row).last + 1)
                QVERIFY(!GetLinkRange(grid, row).tooLong);
        }
    }
    QVERIFY(tables >= 3);

    const std::optional<QStringList> list = ReadWaveformList(rev.waveformList());
    QVERIFY(list && !list->isEmpty());
    // With the third argument empty, the SendMissing rule must plan one download for each listed
    // waveform and raise no message.
    const WaveformPlan plan = PlanWaveformDownloads(*list, rev.folder(), {}, WaveformRule::SendMissing);
    QVERIFY2(plan.messages.isEmpty(), qPrintable(plan.messages.join('\n')));
    QCOMPARE(plan.downloads.size(), list->size());

    for (bool three : {false, true}) {
        LimitsQuery q;
        q.threePhase = three;
        const LimitsSections sec = *Do160Hooks().limitsTable(p, q);
        const DistortionLimits l = LoadDistortionLimits(rev.limitsFile(), p.limits, sec, p.spectrum.harmonics);
        QVERIFY(l.fileFound);
        QVERIFY(l.ithd.has_value());
        // Harmonics count from 1, so the last index read is p.spectrum.harmonics itself and index
        // 0 goes unchecked.
        for (int k = 1; k <= p.spectrum.harmonics; ++k)
            QVERIFY(l.harmonic[k].has_value());
    }
}

QTEST_GUILESS_MAIN(TestSampleLibrary)
#include "tst_samplelibrary.moc"

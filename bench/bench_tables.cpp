// Measures a full test-table report: the three-phase A(WF) template filled
// with the summary, a test table, a test sequence, four measurement blocks
// read from their data files, six graph pictures and three harmonic tables
// (about 800 filled bookmarks, counted in the saved document), saved as a
// new document. Target: under 2 s.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <QHash>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tables;

namespace {
struct FilledCount {
    int bookmarks = 0;  // in the saved document
    int filled = 0;     // of those, holding text or a picture
    int pictures = 0;
};

// Counts, in the saved report's document part, the bookmarks that hold
// text or a picture, walking the part in document order.
FilledCount countFilled(const QString& path)
{
    // The counts stay at zero when the document cannot be opened or has no main part, so a failed
    // save prints as 0 of 0 bookmarks.
    FilledCount out;
    DocxReader r;
    if (!r.open(path))
        return out;
    const auto doc = r.part(QStringLiteral("word/document.xml"));
    if (!doc || !doc->root())
        return out;
    QHash<QString, bool> open;  // id -> something seen inside
    // An explicit stack replaces recursion. Bookmark starts and ends are separate marker elements
    // rather than a wrapping one, so the result depends on visiting nodes strictly in document
    // order.
    std::vector<const XmlNode*> stack{doc->root()};
    while (!stack.empty()) {
        const XmlNode* n = stack.back();
        stack.pop_back();
        if (n->isElement(QStringLiteral("w:bookmarkStart"))) {
            ++out.bookmarks;
            open.insert(n->attribute(QStringLiteral("w:id")), false);
        } else if (n->isElement(QStringLiteral("w:bookmarkEnd"))) {
            const QString id = n->attribute(QStringLiteral("w:id"));
            // An end whose id was never opened reads as false here and adds nothing. A bookmark
            // without an end is counted in bookmarks but never in filled.
            if (open.value(id))
                ++out.filled;
            open.remove(id);
        } else if (n->isElement(QStringLiteral("w:drawing"))
                   || (n->isElement(QStringLiteral("w:t")) && !n->innerText().isEmpty())) {
            if (n->isElement(QStringLiteral("w:drawing")))
                ++out.pictures;
            // Content belongs to every bookmark open at this point, since they can nest or
            // overlap: start 5, start 6, text, end 6, end 5 gives two filled bookmarks.
            for (auto it = open.begin(); it != open.end(); ++it)
                it.value() = true;
            // Skipping the children keeps whatever lies inside a drawing, text included, out of
            // the counts. An empty text element does not come this way and marks nothing.
            continue;
        }
        // Children go on in reverse because the last one pushed is popped first.
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    }
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A resource folder already set in the environment wins over the source tree's.
    if (qEnvironmentVariableIsEmpty("TORVIMO_RESOURCES"))
        qputenv("TORVIMO_RESOURCES", QByteArray(TORVIMO_SOURCE_RESOURCES));
    QTemporaryDir tmp;
    const TestTableProfile& profile = Do160Profile();
    const MeasDataLayout layout = MeasDataLayoutOf(profile);
    // These four entries must match the ones flagged in measAcquired below, and the files must lie
    // in the folder given as dataFolder.
    for (int entry : {1, 2, 7, 10}) {
        MeasDataRecord rec;
        rec.totals = {profile.frequencyText(entry), "345.6", "1.2 %", "10.0", "Pass"};
        for (auto& phase : rec.phaseScalars)
            phase = {"115.02", "1.003", "115.4", "4.2", "0.98", "3.1", "0.8"};
        rec.normalise(layout);
        WriteMeasDataFile(QDir(tmp.path()).filePath(profile.dataFilePrefix + profile.frequencyText(entry) + ".txt"),
                          rec, layout);
    }
    StructureTable table;
    table.grid.resize(4, 4);
    SequenceGrid sequence;
    sequence.grid.resize(10, 14);
    // Cells are numbered from 1. One loop fills both grids, the test table taking only the 4 x 4
    // corner: cell (4, 4) is 8 there and 16 in the sequence.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 14; ++c) {
            sequence.grid.setCell(r, c, QString::number(r * c));
            if (r <= 4 && c <= 4)
                table.grid.setCell(r, c, QString::number(r + c));
        }
    std::array<CellGrid, 3> harmonics;
    for (CellGrid& g : harmonics) {
        g.resize(40, 7);
        // Rows 20 to 40 carry text instead of a number in column 3. Elsewhere row 2, column 3
        // gives 0.060.
        for (int r = 1; r <= 40; ++r)
            for (int c = 1; c <= 7; ++c)
                g.setCell(r, c, r >= 20 && c == 3 ? QStringLiteral("BWL") : QString::number(r * 0.01 * c, 'f', 3));
    }
    std::array<std::unique_ptr<PlotView>, 6> graphs;
    for (size_t i = 0; i < graphs.size(); ++i) {
        graphs[i] = std::make_unique<PlotView>();
        graphs[i]->setSeries(2, 512);
        QVector<double> v, w;
        // 512 points at 20 per radian make about four periods; the second curve trails the first
        // by 0.3 radian, or 6 points.
        for (int k = 0; k < 512; ++k) {
            v << 160 * std::sin(k / 20.0);
            w << 3 * std::sin(k / 20.0 - 0.3);
        }
        graphs[i]->setSeriesValues(0, v);
        graphs[i]->setSeriesValues(1, w);
        graphs[i]->redraw();
    }

    TableReportRequest req;
    req.profile = Do160();
    req.group = int(Do160Group::Awf115);
    req.revisionIndex = 5;
    // The request keeps plain pointers to the table, sequence, graphs and harmonic grids, so these
    // locals must outlive every BuildTableReport call.
    req.testTable = &table;
    req.sequence = &sequence;
    req.threePhase = true;
    // Eleven flags let entry 10 be used directly as an index; index 0 stays false.
    req.measAcquired = QVector<bool>(11, false);
    for (int e : {1, 2, 7, 10})
        req.measAcquired[e] = true;
    req.selectedFrequency = 2;
    req.dataFolder = tmp.path();
    // Graphs 0 to 2 serve as the waveforms and 3 to 5 as the spectra, so phase 1 takes graphs 1
    // and 4.
    for (int p = 0; p < 3; ++p) {
        req.waveformGraphs[size_t(p)] = graphs[size_t(p)].get();
        req.spectrumGraphs[size_t(p)] = graphs[size_t(p + 3)].get();
        req.harmonicGrids[size_t(p)] = &harmonics[size_t(p)];
    }
    req.printed = QDateTime::currentDateTime();

    const int runs = 3;
    qint64 best = -1;
    TableReportResult res;
    for (int i = 0; i < runs; ++i) {
        // Each run gets a fresh record and its own file name, so no run starts from the previous
        // one's results. The record is filled before the clock starts.
        ReportInfoRec info;
        info.ReportTitle = profile.report.title;
        QElapsedTimer t;
        t.start();
        res = BuildTableReport(info, req, QDir(tmp.path()).filePath(QString("report%1.docx").arg(i)));
        const qint64 ms = t.elapsed();
        // The negative start value makes the first run always count; after that only a faster run
        // replaces it.
        if (best < 0 || ms < best)
            best = ms;
    }
    // Counting reopens the last run's document after the timing is over, so it adds nothing to the
    // measured time.
    const FilledCount count = countFilled(res.fileName);
    std::printf("test-table report: %d of %d bookmarks filled, %d pictures (counted in the saved document): best of "
                "%d runs %lld ms (target < 2000 ms)%s\n",
                count.filled, count.bookmarks, count.pictures, runs, static_cast<long long>(best),
                res.report.outcome == ReportOutcome::Complete ? "" : " -- NOT COMPLETE");
    // The exit status reflects the last run's outcome only; missing the time target does not
    // change it.
    return res.report.outcome == ReportOutcome::Complete ? 0 : 1;
}

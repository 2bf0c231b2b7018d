// Rows of the missing-reading table: "Update Meas." of the six test-table
// windows on a three-phase source at 400 Hz, 250 VA a phase at a power
// factor of 0.9. Every place a reading lands: the measurement page and its
// spectrum grids, each field of the data file, the page after "Read Meas.
// Data from File", and the printed report's blocks and harmonic tables.
#include "LinkLossCase.h"
#include "MissingReadingsCase.h"
#include "RowWindows.h"
#include <compliance/tables/TableWindows.h>
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/Limits.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableSettings.h>
#include <compliance/tables/frmTestTables.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

// Splits the file at CR LF, so record 0 is the first line and a closing line break leaves an empty
// last record. A file that cannot be opened gives an empty list instead of a failure; filePlaces
// reads the list with value(), which turns a record out of range into an empty string.
QStringList FileRecords(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

namespace {

// Before the fixture: windows closed earlier are gone, the tables' stored
// settings fresh.
struct FreshTables {
    FreshTables()
    {
        // deleteLater only posts an event. Sending these events with a null receiver carries out
        // the deletions waiting on any object at once, without a turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetTableSettingsForTests();
    }
};

// A standard's window in a program folder holding copies of its shipped
// libraries, linked to the emulated three-phase source; reports are named
// automatically in the folder's "out".
struct LinkedTableWindow {
    // Member order matters. The tables are reset before the fixture is built, and destruction runs
    // backwards: the window goes first, then the link move, the folder and the emulated source it
    // was using.
    FreshTables fresh;
    LossFixture fx;
    QTemporaryDir dir;
    std::unique_ptr<LinkMove> moved;
    std::unique_ptr<frmTestTables> w;

    // Sets the program's settings and the source's state to agree, fills the folder, moves the
    // link, and only then opens and activates the window, so that the window opens on all of it.
    // The member w stays null when the opening fails; the accessors below dereference it, so a
    // test must check it first.
    explicit LinkedTableWindow(const QString& name, ListLink link = ListLink::Gpib)
    {
        gAppVersion = "1.2";
        gModelName = "AX-3000";
        gSerialNumber = "SN42";
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gVoltRange = VoltRange::Low;
        gFrequency = 400;
        gOptions[Option::Advanced] = true;
        gReportFormat = ReportFormat::WordProcessor;
        gFileNamePrompt = ReportNaming::Automatic;
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        gWaveAcqPeriod = 10.4f;
        gAsciiMeasMode = false;
        for (auto& p : gPhaseSettings) {
            p.ACVolt = 115;
            p.CurrLimit = 10000;
        }
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) {
            s.arrayMode = QStringLiteral("BIN");
            s.out.outputOn = true;
            s.out.frequency = 400;
            for (auto& p : s.out.phases) {
                p.acVolt = 115;
                p.current = 10000;
            }
            // 250 VA a phase (the source answers in kVA: the window shows
            // the number it gets) at a power factor of 0.9, leading.
            s.meas.loadOhms = {0.0529, 0.0529, 0.0529};
            // With 115 V on the phase, 115 squared over 0.0529 ohm is 250,000 VA, which answered
            // in kVA reads 250.
            s.meas.powerFactor = {0.9, 0.9, 0.9};
            s.tables.currentAngle = {330.0, 330.0, 330.0};
        });
        QStringList folders;
        QStringList files;
        // The revision counts in the profile's own numbering and is no index into the folders
        // copied: MS704 copies a single folder and still asks for 5.
        int revision = 0;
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
            // Any name not matched above lands here, so this branch does not check that it was
            // given "B787".
            folders = {"B787_RevA", "B787_RevB", "B787_RevC"};
            revision = 1;
        }
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        for (const QString& f : folders)
            CopyFolderTree(res.filePath(f), dir.filePath(f));
        for (const QString& f : files)
            QFile::copy(res.filePath(f), dir.filePath(f));
        QDir().mkpath(dir.filePath("out"));
        gReportFolder = dir.filePath("out");
        moved = std::make_unique<LinkMove>(fx, link);
        // Opened as its menu item opens it, on the revision it keeps.
        static const bool registered = [] {
            // A function-local static is initialised once, so the openers are registered for the
            // first window of the process and not again for later ones.
            RegisterTableWindows();
            return true;
        }();
        Q_UNUSED(registered);
        const tables::ProfileBinding binding = TableProfileOf(name);
        // The pointer is null for a profile that stores no revision, and the number chosen above
        // then goes unused. It has to be written after FreshTables has reset the settings and
        // before the window opens.
        if (binding.data->storedRevision)
            *binding.data->storedRevision = revision;
        SetTableLibraryFolder(dir.path());
        w = OwnedAsTheMenuOpens<frmTestTables>(binding.data->windowName);
        if (!w)
            return;
        w->Form_Activate();
    }
    const TestTableProfile& profile() const { return w->profile(); }
    int group() const { return w->GetSelectedGroupIndex(); }
    int entry() const { return w->findChild<QComboBox*>("cmbTestFrequency")->currentIndex(); }
    QString text(const QString& box) const { return WidgetText(*w, qPrintable(box)); }
    QString dataFile() const
    {
        // The profile decides where the data file lies: in the "out" folder with the reports, or
        // in "Reports" under the temporary folder.
        const QString folder = profile().dataFileInReportFolder ? gReportFolder : dir.filePath("Reports");
        return MeasDataFile(profile(), folder, entry());
    }
    QString cell(int phase, int row, int column) const
    {
        // Rows and columns count from 1 here and from 0 in the table widget, so row 1, column 2 is
        // item(0, 1). A missing grid or item gives "<no cell>", which keeps it apart from a cell
        // that exists and is empty.
        const auto* g = w->findChild<QTableWidget*>(QString("grdSpectrum(%1)").arg(phase));
        const QTableWidgetItem* item = g ? g->item(row - 1, column - 1) : nullptr;
        return item ? item->text() : QStringLiteral("<no cell>");
    }
    // The report's block of the entry on show.
    int slot() const
    {
        // An entry that no block of the group covers gives -1, which reportPlaces turns into a
        // test failure.
        for (const ReportBlock& b : profile().groups.at(group()).reportBlocks)
            if (b.entry == entry())
                return b.slot;
        return -1;
    }
    int reportedPhases() const { return profile().groups.at(group()).reportsPhaseAOnly ? 1 : 3; }
};

// What a standard's window asks besides the scalars and the current spectrum.
bool hasVoltageSpectrum(const TestTableProfile& p) { return p.spectrum.voltageSpectrum(); }
// ABD is judged on its power factor but asks no angle, so there the verdict hangs on the power
// factor query alone.
bool asksAngle(const QString& standard) { return standard != "DO160" && standard != "ABD"; }
bool judgesPowerFactor(const QString& standard) { return standard != "DO160"; }
// The power-factor limits come from the total VA.
bool limitsFromTotal(const QString& standard) { return standard != "DO160" && standard != "B787"; }

// The scalar field of a phase each query fills (the data file's order), and
// the read-out that shows it; -1: none.
int scalarField(const QString& query)
{
    // The position in this list is the index into kScalarBoxes and kScalarBookmarks too, and the
    // three must keep one order. "fetc:pow:ac:pfac?" is at 4, which gives txtPowerFactor and
    // bookmark "7". Queries that fill no scalar, such as the frequency or a spectrum, give -1.
    const QStringList order{"meas:volt:ac?",       "fetc:curr:ac?",       "fetc:pow:ac:app?", "meas:curr:ampl:max?",
                            "fetc:pow:ac:pfac?", "fetc:curr:harm:thd?", "fetc:volt:harm:thd?"};
    return int(order.indexOf(query));
}
const char* const kScalarBoxes[7] = {"txtVoltRMS",     "txtCurrRMS",        "txtPowerLev",      "txtInrush",
                                     "txtPowerFactor", "txtCurrDistortion", "txtVoltDistortion"};
const char* const kScalarBookmarks[7] = {"2", "3", "4", "6", "7", "8", "11"};
// The three kTotal arrays share one index, which is also the field's position in the file's totals
// record: 3 is the distortion limit, shown in txtCDistLimit and printed at bookmark "90".
const char* const kTotalNames[5] = {"frequency", "total VA", "unbalance", "distortion limit", "distortion verdict"};
const char* const kTotalBoxes[5] = {"txtFreqMeas", "txtVATotal", "txtPowerLev(3)", "txtCDistLimit", "txtCDistResult"};
const char* const kTotalBookmarks[5] = {"10", "50", "52", "90", "92"};
const char* const kPfBoxes[3] = {"txtPFLeadLimit", "txtPFLagLimit", "txtPFResult"};
const char* const kPfBookmarks[3] = {"100", "101", "102"};

// Which places hang on one query's reading.
struct Hanging {
    QList<int> scalars;  // fields of every phase
    QList<int> totals;   // fields of the totals record
    QList<int> pf;       // lead limit, lag limit, verdict
    QList<int> currentColumns;  // spectrum grid columns of every order inside the bandwidth
    bool currentSpectrum = false;
    bool voltageSpectrum = false;
};

// Turns a query into the fields, boxes and columns that depend on its answer; the place collectors
// then walk only these. The apparent power shows the spread: it is scalar 2 and totals 1 and 2
// everywhere, adds both limits and the verdict of the power factor for MS704, ABD, A350 and AMD24,
// and for B787 adds the distortion limit and verdict and three grid columns instead.
Hanging hangingOn(const QString& standard, const TestTableProfile& profile, const QString& query)
{
    Hanging h;
    const int field = scalarField(query);
    if (field >= 0)
        h.scalars << field;
    // Columns count from 1, so the number of headers is also the number of the last column, the
    // one holding each order's verdict.
    const int columns = SpectrumGridHeaders(profile.spectrum).size();
    if (query == "fetc:freq?") {
        h.totals << 0;
    } else if (query == "fetc:pow:ac:app?") {
        h.totals << 1 << 2;
        if (limitsFromTotal(standard))
            h.pf << 0 << 1 << 2;
        // The table of limits a three-phase B787 EUT is judged against
        // follows its total: no total, no table.
        if (standard == "B787") {
            h.totals << 3 << 4;
            h.currentColumns << 4 << 6 << columns;
        }
    } else if (query == "fetc:pow:ac:pfac?" || query == "fetc:curr:harm:phas? 1") {
        // Only the verdict hangs on these two readings. The lead and lag limits do not come from
        // them and are left out.
        if (judgesPowerFactor(standard))
            h.pf << 2;
    } else if (query == "fetc:curr:harm:thd?") {
        // Without the THD there is nothing to judge, but the limit it would be judged against
        // still stands, so field 3 is not listed.
        h.totals << 4;
    } else if (query == "fetc:arr:curr:harm?") {
        h.currentSpectrum = true;
        h.currentColumns << 2 << 3 << columns;
    } else if (query == "fetc:arr:volt:harm?") {
        h.voltageSpectrum = true;
        h.currentColumns << 5 << 6 << columns;
    }
    return h;
}

// How the status names the reading of a query (phase A's, the first asked).
QString readingName(const QString& query)
{
    static const QMap<QString, QString> names{
        {"fetc:freq?", "frequency"},
        {"meas:volt:ac?", "phase A voltage"},
        {"fetc:curr:ac?", "phase A current"},
        {"fetc:pow:ac:app?", "phase A apparent power"},
        {"meas:curr:ampl:max?", "phase A peak current"},
        {"fetc:pow:ac:pfac?", "phase A power factor"},
        {"fetc:curr:harm:thd?", "phase A current THD"},
        {"fetc:volt:harm:thd?", "phase A voltage THD"},
        {"fetc:arr:curr:harm?", "phase A current spectrum"},
        {"fetc:arr:volt:harm?", "phase A voltage spectrum"},
        {"fetc:curr:harm:phas? 1", "phase A current angle"},
    };
    // The fallback must not be empty: tableWindow builds its pattern from this name, and an empty
    // one would match at any comma or semicolon of the status.
    return names.value(query, "<unnamed>");
}

// The rows of the spectrum grids inside the measurement bandwidth.
int ordersInside(const TestTableProfile& p)
{
    // Takes the smaller of the orders the grid holds and the orders that fit the bandwidth at 400
    // Hz, the frequency the fixture sets. Orders beyond it are left out of the page and report
    // places.
    return std::min(p.spectrum.harmonics, BandwidthOrder(p.spectrum, true, 400.0));
}

// Adds a pair of name and shown text for every box and cell in the set. The name starts with the
// given word, so the page after the acquisition and the page read back from the file stay apart in
// one list.
void pagePlaces(LinkedTableWindow& t, const Hanging& h, const QString& where, bool readBack, Places& out)
{
    for (int p = 0; p < 3; ++p)
        for (int f : h.scalars)
            out << qMakePair(QString("%1: %2(%3)").arg(where, kScalarBoxes[f]).arg(p),
                             t.text(QString("%1(%2)").arg(kScalarBoxes[f]).arg(p)));
    for (int f : h.totals) {
        // Read back, the frequency box of this profile shows the frequency
        // in force, not the file's.
        if (readBack && f == 0 && t.profile().acquisition.readShowsPresentFrequency)
            continue;
        out << qMakePair(QString("%1: %2").arg(where, kTotalBoxes[f]), t.text(kTotalBoxes[f]));
    }
    for (int f : h.pf)
        out << qMakePair(QString("%1: %2").arg(where, kPfBoxes[f]), t.text(kPfBoxes[f]));
    for (int p = 0; p < 3; ++p)
        for (int r = 1; r <= ordersInside(t.profile()); ++r)
            for (int c : h.currentColumns)
                out << qMakePair(QString("%1: grdSpectrum(%2) order %3 column %4").arg(where).arg(p).arg(r).arg(c),
                                 t.cell(p, r, c));
}

void filePlaces(LinkedTableWindow& t, const Hanging& h, Places& out)
{
    const QStringList records = FileRecords(t.dataFile());
    const MeasDataLayout layout = MeasDataLayoutOf(t.profile());
    // A field the record does not have comes out as "<no field>", distinct from a field that is
    // there and empty.
    const auto field = [&](int record, int f) { return RecordFields(records.value(record)).value(f, "<no field>"); };
    for (int f : h.totals)
        out << qMakePair(QString("file: %1").arg(kTotalNames[f]), field(1, f));
    // The phases' scalar records are every second one: 3, 5 and 7 for A, B and C.
    for (int p = 0; p < 3; ++p)
        for (int f : h.scalars)
            out << qMakePair(QString("file: phase %1 %2").arg(QChar('A' + p)).arg(kScalarBoxes[f]), field(3 + 2 * p, f));
    // Each phase takes two records per spectrum, the values in the second. With the current alone,
    // the current values are in records 15, 17 and 19; with the voltage too, the current is in 15,
    // 19 and 23 and the voltage in 17, 21 and 25.
    const int stride = layout.voltageSpectrum ? 4 : 2;
    // Every entry of the file's spectrum is listed, including those outside the bandwidth that the
    // page places leave out.
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < layout.spectrumEntries; ++k) {
            if (h.currentSpectrum)
                out << qMakePair(QString("file: phase %1 current order %2").arg(QChar('A' + p)).arg(k),
                                 field(14 + stride * p + 1, k));
            if (h.voltageSpectrum)
                out << qMakePair(QString("file: phase %1 voltage order %2").arg(QChar('A' + p)).arg(k),
                                 field(14 + stride * p + 3, k));
        }
    // The power factor record follows the last spectrum, so its place moves with the stride:
    // record 21 with a stride of 2, record 27 with 4.
    for (int f : h.pf)
        out << qMakePair(QString("file: %1").arg(kPfBoxes[f]), field(14 + 3 * stride + 1, f));
}

void reportPlaces(LinkedTableWindow& t, const Hanging& h, const QMap<QString, BookmarkContent>& m, Places& out)
{
    const int slot = t.slot();
    // A failed check returns from this function only. The callers further up have to ask QTest
    // whether the test has failed before they go on.
    QVERIFY2(slot > 0, "no report block for the entry measured");
    const auto put = [&](const QString& bookmark) {
        // A report need not have a bookmark for every reading. One that is absent from the
        // document is no place at all and is skipped, not listed as empty.
        if (m.contains(bookmark))
            out << qMakePair("report: " + bookmark, m.value(bookmark).text);
    };
    for (int f : h.totals)
        put(BlockBookmark(slot, kTotalBookmarks[f]));
    for (int p = 0; p < t.reportedPhases(); ++p)
        for (int f : h.scalars)
            put(BlockBookmark(slot, kScalarBookmarks[f], p));
    for (int f : h.pf)
        put(BlockBookmark(slot, kPfBookmarks[f]));
    // The harmonic tables begin at this grid column. With a start of 3, for instance, column 2 is
    // on the page but has no place in the report.
    const int first = t.profile().groups.at(t.group()).harmonicStartColumn;
    for (int p = 0; p < t.reportedPhases(); ++p)
        for (int r = 1; r <= ordersInside(t.profile()); ++r)
            for (int c : h.currentColumns)
                if (c >= first)
                    put(HarmonicBookmark(r, c, p));
}

// Every place of one acquisition: the page, the file, the page read back
// from the file, the printed report.
Places placesOf(LinkedTableWindow& t, const Hanging& h)
{
    // The order of steps counts. The page is recorded first, because reading the file back
    // overwrites it, and the report is printed last, from the window as the file left it.
    Places out;
    pagePlaces(t, h, "window", false, out);
    filePlaces(t, h, out);
    t.w->cmdFileRead_Click();
    pagePlaces(t, h, "read back", true, out);
    // This runs twice on one window, so after the second print a path alone proves nothing: the
    // report of the first could still be the last one. Only a path that changed shows that a new
    // report was made.
    const QString before = t.w->lastReport();
    t.w->mnuFPrint_Click();
    if (t.w->lastReport() == before || t.w->lastReport().isEmpty()) {
        // qFail records the failure but does not leave the function, hence the return of what was
        // gathered so far and the callers' check of currentTestFailed.
        QTest::qFail(qPrintable("no report printed: " + t.fx.dlg->messages().join(" | ")), __FILE__, __LINE__);
        return out;
    }
    reportPlaces(t, h, BookmarkContents(t.w->lastReport()), out);
    return out;
}

// A series of phase A's waveform graph.
QVector<double> waveSeries(LinkedTableWindow& t, int series)
{
    // Despite its name the graph carries both records: series 0 is the voltage and series 1 the
    // current. A window without the graph gives an empty series.
    const auto* g = t.w->findChild<PlotView*>("pegoCurrent(0)");
    return g ? g->seriesValues(series) : QVector<double>();
}

// Phase A's voltage record (the block the fault hits) and its current
// record, where they land: the graph, the data file, the graph read back
// from the file, the graph the printed report shows.
void wavePlaces(LinkedTableWindow& t, SamplePlaces& voltage, SamplePlaces& current)
{
    // The file keeps both records in one line, voltage first, so the graph's sample count tells
    // where the current begins: values 0 to n-1 are voltage, n to 2n-1 current. The count comes
    // from the graph before the file is read back into it.
    const int n = int(waveSeries(t, 0).size());
    voltage << qMakePair(QString("graph: voltage"), waveSeries(t, 0));
    current << qMakePair(QString("graph: current"), waveSeries(t, 1));
    voltage << qMakePair(QString("file: voltage"), DataFileValues(t.dataFile(), 9, 0, n));
    current << qMakePair(QString("file: current"), DataFileValues(t.dataFile(), 9, n, n));
    // The spectra asked after the record came whole (orders 1 to 10).
    current << qMakePair(QString("file: current spectrum"), DataFileValues(t.dataFile(), 15, 1, 10));
    t.w->cmdFileRead_Click();
    voltage << qMakePair(QString("read back: voltage"), waveSeries(t, 0));
    current << qMakePair(QString("read back: current"), waveSeries(t, 1));
    const QString before = t.w->lastReport();
    t.w->mnuFPrint_Click();
    if (t.w->lastReport() == before || t.w->lastReport().isEmpty()) {
        QTest::qFail(qPrintable("no report printed: " + t.fx.dlg->messages().join(" | ")), __FILE__, __LINE__);
        return;
    }
    // These samples come from the window's graph once the report has been printed; the picture
    // inside the document is not opened.
    voltage << qMakePair(QString("report: voltage"), waveSeries(t, 0));
    current << qMakePair(QString("report: current"), waveSeries(t, 1));
}

}  // namespace

namespace missing {

void tableWaveform(const QString& standard, BlockFault fault, BlockSeen& seen)
{
    // Two acquisitions run on one window. The first, undisturbed, gives the reference samples and
    // the exact text of the query; the second repeats it with the fault armed on that query.
    LinkedTableWindow t(standard);
    QVERIFY_OPENED_BY_REGISTRY(t.w.get());
    // Drops what the opening sent, so the search below sees only the queries of this acquisition.
    t.fx.src->clearLog();
    t.w->cmdUpdateMeas_Click();
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));
    // Phase A's voltage record is the first one fetched.
    QString query;
    for (const QString& line : SettledLog(*t.fx.src))
        if (line.trimmed().startsWith("fetc:arr:volt?") && query.isEmpty())
            query = line.trimmed();
    QVERIFY2(!query.isEmpty(), "no voltage record was fetched");
    SamplePlaces current;
    wavePlaces(t, seen.answered, current);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));

    ArmBlockFault(*t.fx.src, query, fault, 300);
    t.w->cmdUpdateMeas_Click();
    // The messages are taken before wavePlaces, which reads the file and prints and could add
    // messages of its own.
    seen.boxes = t.fx.dlg->messages();
    wavePlaces(t, seen.faulted, seen.came);
}

// Lists the queries a standard's window is tested with, one table row each: nine for every
// standard, then the voltage spectrum if the profile has one and the angle if the standard asks
// it. It needs only the profile, so the rows can be made without opening a window.
QStringList TableQueries(const QString& standard)
{
    QStringList q{"fetc:freq?",          "meas:volt:ac?",       "fetc:curr:ac?",       "fetc:pow:ac:app?",
                  "meas:curr:ampl:max?", "fetc:pow:ac:pfac?",   "fetc:curr:harm:thd?", "fetc:volt:harm:thd?",
                  "fetc:arr:curr:harm?"};
    if (hasVoltageSpectrum(*TableProfileOf(standard).data))
        q << "fetc:arr:volt:harm?";
    if (asksAngle(standard))
        q << "fetc:curr:harm:phas? 1";
    return q;
}

void tableWindow(const QString& standard, const QString& query, MissingSeen& seen, BlockFault fault, ListLink link)
{
    LinkedTableWindow t(standard, link);
    QVERIFY_OPENED_BY_REGISTRY(t.w.get());
    QVERIFY(t.moved->ok);
    // The same set serves both acquisitions, so the answered and the unanswered run look at the
    // same places.
    const Hanging h = hangingOn(standard, t.profile(), query);
    t.w->cmdUpdateMeas_Click();
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));
    seen.answered = placesOf(t, h);
    if (QTest::currentTestFailed())
        return;
    // Checked a second time because placesOf has read the file and printed since, and neither may
    // bring up a message in the undisturbed run.
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));

    ArmListFault(*t.fx.src, query, fault, LateMsFor(link, 1));
    // Cleared after the undisturbed run, so seen.sent holds only what the acquisition with the
    // fault sent.
    t.fx.src->clearLog();
    t.w->cmdUpdateMeas_Click();
    seen.sent = SettledLog(*t.fx.src);
    seen.boxes = t.fx.dlg->messages();
    // Once for the acquisition, the status names what did not come (a
    // list cut short brought some of it).
    const QString status = t.w->statusBar()->currentMessage();
    // The separator after the name is needed to tell readings apart: "phase A voltage" alone would
    // also match inside "phase A voltage THD".
    const QRegularExpression named(readingName(query) + "[,;]");
    if (fault != BlockFault::CutShort)
        QVERIFY2(status.startsWith("No reading came of: ") && status.contains(named), qPrintable(status));
    // Gathered last, since it reads the file back and prints; the log, the messages and the status
    // above belong to the acquisition alone.
    seen.unanswered = placesOf(t, h);
}

void tableNotMeasuredWords(const QString& standard, const QString& query, double powerFactor, NotMeasuredWords& seen)
{
    LinkedTableWindow t(standard);
    QVERIFY_OPENED_BY_REGISTRY(t.w.get());
    QVERIFY(t.moved->ok);
    // Replaces the fixture's 0.9 on all phases before the first acquisition, so the caller chooses
    // which verdict the answered run arrives at.
    t.fx.src->withState([powerFactor](EmulatedSource::State& s) {
        s.meas.powerFactor = {powerFactor, powerFactor, powerFactor};
    });
    t.w->cmdUpdateMeas_Click();
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));
    seen.answeredVerdict = t.text("txtPFResult");
    ArmListFault(*t.fx.src, query, BlockFault::Unanswered, 0);
    t.w->cmdUpdateMeas_Click();
    // The missing reading must not raise a message box; what the window has to say about it is
    // taken from the boxes' texts and the status line below.
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));
    seen.verdict = t.text("txtPFResult");
    seen.totalVa = t.text("txtVATotal");
    seen.unbalance = t.text("txtPowerLev(3)");
    seen.status = t.w->statusBar()->currentMessage();
}

void tableSilentPartWay(const QString& standard, SilentPartWay& seen)
{
    LinkedTableWindow t(standard);
    QVERIFY_OPENED_BY_REGISTRY(t.w.get());
    // A sample of the page: scalars, totals, limits and verdicts, and the last column of phase A's
    // first five orders. Taking it the same way before and after lets the caller see whether a
    // broken acquisition changed anything.
    const auto shown = [&t] {
        Places out;
        for (const char* box : {"txtVoltRMS(0)", "txtCurrDistortion(0)", "txtVATotal", "txtCDistLimit",
                                "txtCDistResult", "txtPFLeadLimit", "txtPFLagLimit", "txtPFResult"})
            out << qMakePair(QString(box), t.text(box));
        const int verdicts = t.w->findChild<QTableWidget*>("grdSpectrum(0)")->columnCount();
        for (int r = 1; r <= 5; ++r)
            out << qMakePair(QString("grdSpectrum(0) order %1").arg(r), t.cell(0, r, verdicts));
        return out;
    };
    // The raw bytes are kept, so that even a change of formatting shows. A file that cannot be
    // opened counts as empty.
    const auto file = [&t] {
        QFile f(t.dataFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    t.fx.src->clearLog();
    t.w->cmdUpdateMeas_Click();
    QVERIFY2(t.fx.dlg->shown.isEmpty(), qPrintable(t.fx.dlg->messages().join(" | ")));
    seen.shownBefore = shown();
    seen.fileBefore = file();
    // The queries answered before the first scalar reading.
    const QStringList log = SettledLog(*t.fx.src);
    // Only lines with a question mark expect an answer, so commands are not counted. If three
    // queries precede the first voltage reading, the source is left three answers and the voltage
    // query of the next acquisition is the first to meet silence. This relies on the second
    // acquisition asking the same queries in the same order.
    int answered = 0;
    for (const QString& line : log) {
        if (line.trimmed() == "meas:volt:ac?")
            break;
        if (line.contains('?'))
            ++answered;
    }
    t.fx.src->setSilentAfter(answered);
    t.w->cmdUpdateMeas_Click();
    seen.shownAfter = shown();
    seen.fileAfter = file();
    // No check for message boxes here, unlike after the first acquisition: what the window reports
    // when the source falls silent is handed to the caller to judge.
    seen.boxes = t.fx.dlg->messages();
    seen.status = t.w->statusBar()->currentMessage();
}

}  // namespace missing

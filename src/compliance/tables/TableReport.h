#pragma once
#include "TableBoxes.h"
#include "Limits.h"
#include "Profile.h"
#include "ProfileHooks.h"
#include "SequenceGrid.h"
#include "core/SourceTypes.h"
#include "reports/TestReport.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <optional>

class PlotView;

// The word-processor report of a test-table window: the summary, the test
// table and test sequence, one block of EUT measurement values per test
// frequency (read back from that frequency's data file), the waveform and
// spectrum graphs and the harmonic current tables, typed into the template
// of the selected power group. Nothing here needs a window: the window hands
// over its state in a TableReportRequest.
namespace tables {

// What the window knows of the run when it fills its report record.
struct ReportRunFacts {
    OutputMode mode = OutputMode::Ac;
    double acVolt = 0.0;      // phase A's programmed AC voltage
    double dcVolt = 0.0;      // phase A's programmed DC voltage
    double frequency = 0.0;   // the programmed frequency
    // What supplied the steps: a file of the File menu (opened or saved
    // to), else the sequence a test row loaded (a full path); may be empty.
    QString testFileName;
    QString sequenceFile;
    QString headers[2];       // the two report header lines
    // The user-data boxes.
    QString eut, testedBy, temperature, site, humidity, pressure, comment;
    QDateTime started;
};

// Fills the run fields of the report record (title, result, test file, test
// type and nominal values, user data and start time).
void FillTableReportRecord(ReportInfoRec& info, const TestTableProfile& profile, const ReportRunFacts& facts);
// The record's test file: the File-menu file by its name, else the test
// row's sequence (by name or whole path, as the profile says).
QString RecordTestFileName(const TestTableProfile& profile, const ReportRunFacts& facts);

// What a run ran, taken as it starts: the report of that run names this
// group, revision, library, test and sequence, whatever the window shows
// when it is printed.
struct RanTest {
    int group = 0;
    int revisionIndex = 0;
    QString libraryName;
    QString selectedTestText;
    int row = 0;  // the test row the steps came from; 0: a file of the File menu
    StructureTable testTable;
    SequenceGrid sequence;
    // The output the run measured on: a report of it names these phases.
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    // Taken at the run's end, for its harmonic tables and graphs: the
    // test-frequency entry it measured at, the programmed frequency and the
    // limits its spectrum was judged against. Its report prints that
    // measurement judged so, whatever group or limits are chosen after it.
    int entry = -1;
    double frequency = 0.0;
    DistortionLimits limits;
};

// The window's state the report is written from.
struct TableReportRequest {
    ProfileBinding profile;
    int group = 0;             // the selected power group
    int revisionIndex = 0;     // 0 = revision A
    QString libraryName;       // the selected test library
    QString selectedTestText;  // description of the selected test
    std::optional<QString> inputText;  // the "Input:" box; nullopt: the profile has none
    QString observations;      // the observations box
    const StructureTable* testTable = nullptr;
    const SequenceGrid* sequence = nullptr;
    bool triggerColumn = false;
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    QVector<bool> measAcquired;   // per test-frequency entry: data taken since the run began
    int selectedFrequency = 0;    // the entry the test-frequency box selects
    QString dataFolder;           // where the measurement data files lie
    std::array<PlotView*, 3> waveformGraphs{};
    std::array<PlotView*, 3> spectrumGraphs{};
    std::array<const CellGrid*, 3> harmonicGrids{};  // the displays' harmonic grids (40 x 7)
    QDateTime printed;
    std::function<void(const QString&)> status;  // progress texts
    TableBoxes* boxes = nullptr;                 // the window's boxes; nullptr: the program's
};

// How one report came out.
struct TableReportResult {
    ReportResult report;        // Complete / Incomplete (missing bookmarks) / Failed
    bool abandoned = false;     // no name was given: nothing written
    QString fileName;           // the report written, empty when none
    QStringList notMeasured;    // blocks typed "not measured" (their data file is missing or damaged)
    bool askedAtEachError = false;  // each place the template lacks was asked about as it was met
    // No answered at a missing template: the report ends there and its
    // file is the blank document it was begun in.
    bool blankKept = false;
};

// The template of a power group (in the shipped Reports folder) and the
// prefix of its report names at a revision; empty for a group outside the profile.
QString TableTemplatePath(const TestTableProfile& profile, int group);
QString TableReportPrefix(const TestTableProfile& profile, int group, int revisionIndex = 0);

// The revision the report names (Bk504): the profile's letter of the
// selected library entry.
QString ReportRevisionLetter(const TestTableProfile& profile, const TableReportRequest& request);

// The bookmark name helpers.
QString TestTableBookmark(const TestTableProfile& profile, int row, int column);
QString SequenceBookmark(int row, int column);
QString BlockBookmark(int slot, const QString& suffix, int phase = -1);
QString HarmonicBookmark(int row, int column, int phase);

// The text typed in place of a value whose data file is missing.
inline const QString kNotMeasured = QStringLiteral("not measured");

// Fills the template and saves the report under `path` (whole or not at
// all). Missing bookmarks are skipped (nothing is typed elsewhere) and make
// the report incomplete; a missing template or a failed save writes nothing.
// Empty result and user-data fields of the record become " " (and stay so).
TableReportResult BuildTableReport(ReportInfoRec& info, const TableReportRequest& request, const QString& path);

// The window's print request: settles the report name by the naming setting
// (Cancel or an empty name abandons; an existing file is never replaced
// without the operator's consent), builds the report and tells the operator
// when it is incomplete or failed.
TableReportResult WriteTableReport(ReportInfoRec& info, const TableReportRequest& request);

}  // namespace tables

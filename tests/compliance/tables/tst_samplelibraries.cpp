// The sample libraries and report templates shipped for the MIL-STD-704,
// ABD0100.1.8, A350, AMD24 and B787 test tables: every structure table,
// sequence, waveform list with its .abw files and limits file reads cleanly
// through the test-table readers, and every report template carries the
// bookmarks its report writes.
#include "support/DocxReader.h"
#include "compliance/tables/Limits.h"
#include "compliance/tables/PreRun.h"
#include "compliance/tables/StructureFiles.h"
#include "compliance/tables/Waveforms.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace tables;

namespace {

// One report template and the bookmarks its report fills.
struct TemplateCase {
    QString stem;             // <stem>_Template.docx in Reports
    int phases = 1;           // phases of the measurement blocks and graphs
    // Tested by membership only, so the order of the numbers has no effect. The DC groups use
    // block 0 alone.
    QList<int> blocks;        // measurement block numbers (Bk<k>m...)
    int harmonicColumn = 0;   // first harmonic-table column; 0: no table
    // Has no effect while harmonicColumn is 0: templates() then asks for no harmonic bookmark and
    // reports each one it finds.
    int harmonicPhases = 1;
};

// One standard's shipped library.
struct StandardLibrary {
    QString name;
    QStringList revisions;                            // folder names
    // Takes an index into revisions, not a letter, and returns bare file names that the callers
    // join to that revision's folder.
    std::function<QStringList(int)> structureTables;  // file names of a revision
    QString waveformList;                             // %1 = revision letter
    // The index of a revision is added to this letter, so revisions has to run through consecutive
    // letters without a gap. With 'A', index 2 gives 'C' and a list name such as
    // MS704C_WaveformList.txt.
    QChar firstLetter;                                // letter of revisions[0]
    QString limitsFile;
    // True means one limits file serves every revision and lies beside the revision folders; false
    // means each revision folder holds its own.
    bool limitsInProgramFolder = false;
    // The position carries meaning: limits() expects no THD limit from entry 0 and one from every
    // later entry.
    QList<LimitsSections> limitSections;              // the first is the DC one
    // The limits file has to give orders 1 to this number and must not give the next one; the
    // harmonic tables of the templates have one row for each.
    int harmonics = 50;
    // This is the last column, inclusive, not a count from harmonicColumn: a template that starts
    // at 2 has columns 2 to 5.
    int harmonicColumns = 5;                          // columns of the harmonic table
    // True requires a Trig column of 0 and 1 in each sequence; false forbids such a column
    // altogether.
    bool triggerColumn = false;
    // The link takes this row and the one below it. A table without an entry here skips the link
    // checks.
    QMap<QString, int> linkRows;                      // structure table -> first link row
    QList<TemplateCase> templates;
    int tableRows = 30;                               // Ts rows of the templates
    int tableColumns = 6;                             // ... and columns
    int sequenceColumns = 20;                         // S columns of the templates
};

// Puts each code in place of %1 and keeps the order of the codes.
QStringList prefixed(const QString& pattern, const QStringList& codes)
{
    QStringList out;
    for (const QString& c : codes)
        out << pattern.arg(c);
    return out;
}

// Templates with these four blocks start their harmonic table at column 1, while those with only
// block 2 start at column 2.
const QList<int> kVariableBlocks{4, 3, 2, 1};

// Builds the whole list afresh on each call. The position in the list is what filesRead_data()
// stores in a test row and filesRead() looks up again, so the order must not depend on anything
// that changes between calls.
QList<StandardLibrary> Standards()
{
    QList<StandardLibrary> out;

    StandardLibrary ms;
    ms.name = "MS704";
    // Every revision the window lists, each with the groups it enables:
    // RevA without HDC, SVF, TVF and SXF only in RevF.
    ms.revisions = {"MS704_RevA", "MS704_RevB", "MS704_RevC", "MS704_RevD", "MS704_RevE", "MS704_RevF"};
    ms.firstLetter = 'A';
    ms.structureTables = [](int revision) {
        QStringList codes{"SAC", "TAC", "LDC"};
        if (revision > 0)
            codes << "HDC";
        // 5 is the position of RevF in the list above. A revision inserted before it would shift
        // this test and the one for HDC.
        if (revision == 5)
            codes << "SVF" << "TVF" << "SXF";
        return prefixed("MS704_Structure_Tbl_%1.ini", codes);
    };
    ms.waveformList = "MS704%1_WaveformList.txt";
    ms.limitsFile = "MS704_Distortion_Limits.ini";
    ms.limitsInProgramFolder = true;
    ms.limitSections = {{"PHASES_0", "TABLE_0"}, {"PHASES_1", "TABLE_1"}, {"PHASES_3", "TABLE_3"}};
    // The values follow the field order of TemplateCase. MS704_SAC has one phase, block 2 and
    // harmonic columns 2 to 5 for one phase, so with 50 orders its harmonic table needs 4 x 50 =
    // 200 bookmarks.
    ms.templates = {{"MS704_SAC", 1, {2}, 2, 1}, {"MS704_TAC", 3, {2}, 2, 3},
                    {"MS704_SVF", 1, kVariableBlocks, 1, 1}, {"MS704_TVF", 3, kVariableBlocks, 1, 3},
                    {"MS704_SXF", 1, {2}, 2, 1}, {"MS704_LDC", 1, {0}, 0, 1}, {"MS704_HDC", 1, {0}, 0, 1}};
    out << ms;

    StandardLibrary abd;
    abd.name = "ABD0100.1.8";
    abd.revisions = {"ABD010018_RevD", "ABD010018_RevE"};
    abd.firstLetter = 'D';
    abd.structureTables = [](int) { return prefixed("ABD_Structure_Tbl_%1.ini", {"A", "B", "C", "D", "E"}); };
    // Without a %1 the later arg() call leaves the name as it is, so both revisions look for the
    // same file name, each in its own folder.
    abd.waveformList = "ABD_WaveformList.txt";
    abd.limitsFile = "ABD010018_Distortion_Limits.ini";
    // Both names of a pair are the same here, so the Ithd key and the harmonic orders are read
    // from one section, unlike the PHASES and TABLE pairs of MS704.
    abd.limitSections = {{"TABLE_A", "TABLE_A"}, {"TABLE_F", "TABLE_F"}, {"TABLE_G", "TABLE_G"}};
    // Harmonic tables always carry three phases in this report.
    abd.templates = {{"ABD010018_TBLA", 3, {2}, 2, 3}, {"ABD010018_TBLB", 3, {2}, 2, 3},
                     {"ABD010018_TBLC", 3, kVariableBlocks, 1, 3}, {"ABD010018_TBLD", 3, {0}, 0, 3},
                     {"ABD010018_TBLE", 3, {0}, 0, 3}};
    out << abd;

    StandardLibrary a350;
    a350.name = "A350";
    a350.revisions = {"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"};
    a350.firstLetter = 'A';
    // The order matters below: linkRows runs parallel to this list, and the loop picks phases and
    // blocks by position. 0 to 3 take all fifteen blocks, 4 to 7 take block 2, and 8 is the DC
    // group.
    const QStringList a350Codes{"SVF", "TVF", "SVFH", "TVFH", "SCF", "TCF", "SCFH", "TCFH", "LDC"};
    // The codes are captured by value because the function object outlives this function; a
    // reference to the local list would dangle once Standards() returns.
    a350.structureTables = [a350Codes](int) { return prefixed("ABD_A350_Structure_%1.ini", a350Codes); };
    a350.waveformList = "ABD350B_WaveformList.txt";  // the same name in every revision
    a350.limitsFile = "ABD_A350_Distortion_Limits.ini";
    a350.limitSections = {{"TABLE_A0", "TABLE_A0"}, {"TABLE_A6", "TABLE_A6"}, {"TABLE_A7", "TABLE_A7"},
                          {"TABLE_A8", "TABLE_A8"}};
    a350.triggerColumn = true;
    // One first link row for each code, in the same order. SVF gets 41, so its rows 41 and 42 hold
    // the link; LDC gets 22, so rows 22 and 23.
    const QList<int> linkRows{41, 42, 41, 42, 26, 27, 26, 27, 22};
    QList<int> everyEntry;
    // Fills in blocks 15 down to 1, all of which the first four templates must carry.
    for (int j = 15; j >= 1; --j)
        everyEntry << j;
    for (int g = 0; g < a350Codes.size(); ++g) {
        const QString& code = a350Codes[g];
        // The key has to match the name that structureTables returns letter for letter. A
        // different spelling would make the link checks pass over the table without a failure.
        a350.linkRows.insert(QString("ABD_A350_Structure_%1.ini").arg(code), linkRows[g]);
        // Even positions are the single-phase codes SVF, SVFH, SCF and SCFH. LDC at position 8 is
        // even too, hence the second condition, which leaves it with three phases.
        const bool single = g % 2 == 0 && g < 8;
        const int phases = single ? 1 : 3;
        if (g < 4)
            a350.templates << TemplateCase{"A350_" + code, phases, everyEntry, 1, phases};
        else if (g < 8)
            a350.templates << TemplateCase{"A350_" + code, phases, {2}, 2, phases};
        else
            a350.templates << TemplateCase{"A350_" + code, phases, {0}, 0, phases};
    }
    // The larger table is needed for the link rows, which reach row 43, and for the eight columns
    // that structureTables() demands of a linked table.
    a350.tableRows = 50;
    a350.tableColumns = 8;
    out << a350;

    StandardLibrary amd;
    amd.name = "AMD24";
    amd.revisions = {"AMD24_RevA", "AMD24_RevB", "AMD24_RevC"};
    amd.firstLetter = 'A';
    amd.structureTables = [](int) {
        return prefixed("AMD24_Structure_Tbl_%1.ini", {"SCF", "TCF", "SVF", "TVF", "LDC"});
    };
    amd.waveformList = "AMD24%1_WaveformList.txt";
    amd.limitsFile = "AMD24_Distortion_Limits.ini";
    amd.limitSections = {{"TABLE_A.0", "TABLE_A.0"}, {"TABLE_A.4", "TABLE_A.4"}, {"TABLE_A.5", "TABLE_A.5"}};
    amd.templates = {{"AMD24_SCF", 1, {2}, 2, 1}, {"AMD24_TCF", 3, {2}, 2, 3},
                     {"AMD24_SVF", 1, kVariableBlocks, 1, 1}, {"AMD24_TVF", 3, kVariableBlocks, 1, 3},
                     {"AMD24_LDC", 1, {0}, 0, 1}};
    out << amd;

    StandardLibrary b787;
    b787.name = "B787";
    b787.revisions = {"B787_RevA", "B787_RevB", "B787_RevC"};
    b787.firstLetter = 'A';
    // Group 1 is the 230 V group at revision A and the 235 V group after it.
    b787.structureTables = [](int revision) {
        // Only the second name depends on the revision; the other nine tables are expected in each
        // folder.
        return prefixed("787_Structure_Tbl_%1.ini", {"115VAC", revision == 0 ? "230VAC" : "235VAC", "GHE115VAC",
                                                     "GHE235VAC", "TYPE1DC", "TYPE2DC", "TYPE3DC", "TYPE4DC",
                                                     "TYPE5DC", "TYPE6DC"});
    };
    b787.waveformList = "B787%1_WaveformList.txt";
    b787.limitsFile = "B787_Distortion_Limits.ini";
    b787.limitSections = {{"PHASES_0", "TABLE_0"}, {"PHASES_1", "TABLE_1"}, {"PHASES_2", "TABLE_2"},
                          {"PHASES_3", "TABLE_3"}};
    b787.harmonics = 40;
    // With 40 orders, columns 1 to 7 and three phases, each AC template needs 40 x 7 x 3 = 840
    // harmonic bookmarks.
    b787.harmonicColumns = 7;
    // The templates are listed on their own and not derived from the structure tables: ten tables
    // stand against four AC and three DC templates.
    for (const QString stem : {"B787_AC115", "B787_AC230", "B787_GHE115", "B787_GHE235"})
        b787.templates << TemplateCase{stem, 3, kVariableBlocks, 1, 3};
    for (const QString stem : {"B787_DC2XTX", "B787_DC270T5", "B787_DC130T6"})
        b787.templates << TemplateCase{stem, 3, {0}, 0, 3};
    out << b787;
    return out;
}

QString folderOf(const QString& revision)
{
    return QDir(paths::programFolder()).filePath(revision);
}

// The structure tables of these standards also read the header row's
// column 0 (the corner cell over the row numbers and its width), which the
// engine's table reader leaves to the grid: [GridData] Header0 and ColWidth0.
bool hasCornerCell(const QString& path)
{
    const IniSnapshot ini(path);
    return ini.has("GridData", "Header0") && ini.has("GridData", "ColWidth0");
}

// Every sequence named by the standard's structure tables, with its folder.
QList<QPair<QString, QString>> NamedSequences(const StandardLibrary& s)
{
    // Each entry pairs the full folder path with the name, so one name used in two revisions gives
    // two entries, while several rows of one revision that share a sequence give one.
    QList<QPair<QString, QString>> out;
    for (int r = 0; r < s.revisions.size(); ++r) {
        const QString folder = folderOf(s.revisions[r]);
        for (const QString& file : s.structureTables(r)) {
            // A table that can't be read is passed over here, because structureTables() is the
            // test that reports it with its error text.
            const Loaded<StructureTable> t = LoadStructureTable(QDir(folder).filePath(file));
            if (!t)
                continue;
            for (int row = 1; row <= t.value->grid.rowCount(); ++row) {
                const QString name = t.value->sequenceName(row);
                if (!name.isEmpty() && !out.contains({folder, name}))
                    out.append({folder, name});
            }
        }
    }
    return out;
}

// The trigger column of an A350 sequence: the first column whose header
// begins with "Trig" (any case); each cell holds 1 (the step triggers) or 0.
// The engine reads it as a plain number column, so its format is checked here.
QStringList TriggerFormatErrors(const QString& name, const CellGrid& grid)
{
    QStringList errors;
    const std::optional<int> col = grid.findColumn("Trig");
    // Without the column there are no cells to check, so this is the one error returned at once;
    // the others are gathered so that a single run shows every bad row.
    if (!col)
        return {name + ": no Trig column"};
    // Rejects the last column index and the one before it. With a column count of 19, a Trig
    // column at 17 passes and one at 18 or 19 doesn't.
    if (*col >= grid.columnCount() - 1)
        errors << name + ": the Trig column is the comment or description column";
    for (int r = 1; r <= grid.rowCount(); ++r) {
        // The text is compared, not its number: an empty cell or "1.0" is an error although a
        // number reader might accept it.
        const QString v = grid.cell(r, *col);
        if (v != "0" && v != "1")
            errors << QString("%1 row %2: Trig holds \"%3\"").arg(name).arg(r).arg(v);
    }
    return errors;
}

enum class FileKind { Structure, Sequences, Waveforms, Limits, Templates };

}  // namespace

// Lets FileKind travel through the test data as a QVariant, which addColumn and QFETCH need. The
// macro has to stand at global scope, outside the unnamed namespace, and before the first use of
// the type.
Q_DECLARE_METATYPE(FileKind)

class TestSampleLibraries : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot first and calls filesRead() once for each row it adds; it finds the
    // pair by the _data suffix.
    void filesRead_data();
    void filesRead();

private:
    // These checks are plain private methods and not slots, so Qt Test doesn't run them on their
    // own; filesRead() calls the one its row asks for.
    void structureTables(const StandardLibrary& s);
    void sequences(const StandardLibrary& s);
    void waveforms(const StandardLibrary& s);
    void limits(const StandardLibrary& s);
    void templates(const StandardLibrary& s);
};

void TestSampleLibraries::filesRead_data()
{
    QTest::addColumn<int>("standard");
    QTest::addColumn<FileKind>("kind");
    const QList<StandardLibrary> all = Standards();
    const QList<QPair<FileKind, const char*>> kinds{{FileKind::Structure, "structure tables"},
                                                    {FileKind::Sequences, "sequences"},
                                                    {FileKind::Waveforms, "waveform list and files"},
                                                    {FileKind::Limits, "limits"},
                                                    {FileKind::Templates, "report templates"}};
    // Five standards and five kinds give 25 rows with names such as "A350 limits", so a failure
    // shows at once which library and which kind of file it concerns.
    for (int i = 0; i < all.size(); ++i) {
        for (const auto& [kind, label] : kinds)
            QTest::newRow(qPrintable(all[i].name + " " + label)) << i << kind;
    }
}

void TestSampleLibraries::filesRead()
{
    QFETCH(int, standard);
    QFETCH(FileKind, kind);
    const StandardLibrary s = Standards().at(standard);
    // A failed QVERIFY only returns from the helper it stands in. Nothing may follow this switch
    // that relies on the helper having passed.
    switch (kind) {
    case FileKind::Structure: structureTables(s); break;
    case FileKind::Sequences: sequences(s); break;
    case FileKind::Waveforms: waveforms(s); break;
    case FileKind::Limits: limits(s); break;
    case FileKind::Templates: templates(s); break;
    }
}

void TestSampleLibraries::structureTables(const StandardLibrary& s)
{
    for (int r = 0; r < s.revisions.size(); ++r) {
        const QString folder = folderOf(s.revisions[r]);
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        for (const QString& file : s.structureTables(r)) {
            const QString path = QDir(folder).filePath(file);
            const QString where = s.revisions[r] + "/" + file;
            const Loaded<StructureTable> t = LoadStructureTable(path);
            QVERIFY2(t, qPrintable(where + ": " + t.error));
            QVERIFY2(t.value->description.contains("Sample"), qPrintable(where));
            QVERIFY2(hasCornerCell(path), qPrintable(where + ": no Header0/ColWidth0"));
            const CellGrid& g = t.value->grid;
            // Each cell of the grid needs a Ts bookmark to land in. templates() asks for exactly
            // tableRows by tableColumns of them, so these two checks have to use the same numbers.
            QVERIFY2(g.rowCount() <= s.tableRows && g.columnCount() <= s.tableColumns,
                     qPrintable(where + ": larger than the report's test table"));
            int named = 0;
            for (int row = 1; row <= g.rowCount(); ++row) {
                const QString name = t.value->sequenceName(row);
                // Rows without a sequence name are allowed, as long as the table has at least one
                // row with a name.
                if (name.isEmpty())
                    continue;
                ++named;
                // The table gives the name without its extension, and the file has to lie in the
                // same revision folder as the table.
                QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name + ".ini")),
                         qPrintable(QString("%1 row %2 names the missing sequence %3").arg(where).arg(row).arg(name)));
            }
            QVERIFY2(named >= 1, qPrintable(where + ": no test names a sequence"));
            // The link to the switching-transients tests sits in column 7 of
            // two rows; the sequence name stays in a column of its own.
            if (s.linkRows.contains(file)) {
                const int link = s.linkRows.value(file);
                // The second link row has to exist as well: for LDC with link row 22 the table
                // needs at least 23 rows.
                QVERIFY2(g.rowCount() >= link + 1, qPrintable(where + ": no link rows"));
                QVERIFY2(g.columnCount() >= 8, qPrintable(where + ": the link column is the sequence column"));
                // Both link rows must yield no sequence name, or NamedSequences() would take the
                // link for a sequence and sequences() would try to load it.
                QCOMPARE(t.value->sequenceName(link), QString());
                QCOMPARE(t.value->sequenceName(link + 1), QString());
            }
        }
    }
}

void TestSampleLibraries::sequences(const StandardLibrary& s)
{
    const QList<QPair<QString, QString>> named = NamedSequences(s);
    // With an empty list the loop over the named sequences would check nothing and still pass.
    QVERIFY(!named.isEmpty());
    // Every sequence file shipped is one a test names.
    for (const QString& revision : s.revisions) {
        const QString folder = folderOf(revision);
        for (const QString& file : QDir(folder).entryList({"*.ini"}, QDir::Files)) {
            // A revision folder mixes three sorts of .ini files. What is neither a structure table
            // nor the limits file counts as a sequence and must be named by some test.
            if (file.contains("_Structure_") || file == s.limitsFile)
                continue;
            // completeBaseName() removes only the last suffix, so a name that itself contains a
            // dot still matches. The folder string comes from folderOf() here and in
            // NamedSequences(), which makes the pairs comparable.
            QVERIFY2(named.contains({folder, QFileInfo(file).completeBaseName()}),
                     qPrintable(revision + "/" + file + " is named by no test"));
        }
    }
    for (const auto& [folder, name] : named) {
        const QString where = QFileInfo(folder).fileName() + "/" + name;
        const Loaded<SequenceGrid> seq = LoadSequenceFile(QDir(folder).filePath(name + ".ini"), '.');
        QVERIFY2(seq, qPrintable(where + ": " + seq.error));
        QVERIFY2(seq.value->description.contains("Sample"), qPrintable(where));
        const CellGrid& grid = seq.value->grid;
        // The column found by its header text has to be the one at the fixed index. The phase
        // index counts from 0, so voltColumn(2) belongs to VoltC.
        QCOMPARE(grid.findColumn(header::Freq), std::optional<int>(column(StepColumn::Freq)));
        QCOMPARE(grid.findColumn(header::VoltC), std::optional<int>(voltColumn(2)));
        QCOMPARE(grid.findColumn(header::Dwell), std::optional<int>(column(StepColumn::Dwell)));
        QCOMPARE(grid.findColumn(header::Loop), std::optional<int>(column(StepColumn::Loop)));
        QVERIFY(grid.findColumn(header::Link).has_value());
        // The two phase columns come together or not at all; a sequence with only one of them
        // fails.
        QCOMPARE(grid.findColumn("PhsB").has_value(), grid.findColumn("PhsC").has_value());
        // 50 is also the number of S rows that templates() looks for. One column is reserved
        // beyond the grid's own count, so with 20 template columns a grid of 19 still fits.
        QVERIFY2(grid.rowCount() <= 50 && grid.columnCount() + 1 <= s.sequenceColumns,
                 qPrintable(where + ": larger than the report's sequence table"));
        const Duration d = ComputeTotalTestTime(grid);
        QVERIFY2(d.missingColumns.isEmpty(), qPrintable(where + ": " + d.missingColumns.join(", ")));
        QVERIFY(d.seconds > 0.0);
        // Jumps from one link range to the next: if a range ends at row 4, the next lookup starts
        // at row 5.
        for (int row = 1; row <= grid.rowCount(); row = GetLinkRange(grid, row).last + 1)
            QVERIFY(!GetLinkRange(grid, row).tooLong);
        // A shape is a built-in sine or a waveform of the library's list.
        const QString folderName = QFileInfo(folder).fileName();
        // The pair holds only the folder path, so the revision index is found again from the
        // folder's name. It is always found, since NamedSequences() built the path from the same
        // list.
        const int rev = s.revisions.indexOf(folderName);
        // A list that can't be read counts as empty here, so each shape other than SIN then fails
        // as unknown; waveforms() reports the list itself.
        const QStringList waves =
            ReadWaveformList(QDir(folder).filePath(s.waveformList.arg(QChar(s.firstLetter.unicode() + rev))))
                .value_or(QStringList());
        for (int row = 1; row <= grid.rowCount(); ++row) {
            for (int p = 0; p < 3; ++p) {
                // An empty shape cell is accepted for each of the three phases.
                const QString shape = grid.cell(row, shapeColumn(p));
                QVERIFY2(shape.isEmpty() || shape == "SIN" || waves.contains(shape),
                         qPrintable(QString("%1 row %2: unknown shape %3").arg(where).arg(row).arg(shape)));
            }
        }
        if (s.triggerColumn) {
            const QStringList errors = TriggerFormatErrors(where, grid);
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        } else {
            QVERIFY2(!grid.findColumn("Trig"), qPrintable(where + ": a Trig column"));
        }
    }
}

void TestSampleLibraries::waveforms(const StandardLibrary& s)
{
    for (int r = 0; r < s.revisions.size(); ++r) {
        const QString folder = folderOf(s.revisions[r]);
        const QString listPath = QDir(folder).filePath(s.waveformList.arg(QChar(s.firstLetter.unicode() + r)));
        const std::optional<QStringList> list = ReadWaveformList(listPath);
        QVERIFY2(list && !list->isEmpty(), qPrintable(listPath));
        const WaveformPlan plan = PlanWaveformDownloads(*list, folder, {}, WaveformRule::SendMissing);
        // Checked before the count, so that a problem with a file shows the planner's own message
        // and not just two differing numbers.
        QVERIFY2(plan.messages.isEmpty(), qPrintable(plan.messages.join('\n')));
        // Each list entry has to become one download; a smaller count means that the plan left an
        // entry out.
        QCOMPARE(plan.downloads.size(), list->size());
        for (const WaveformDownload& w : plan.downloads) {
            // Points are normalised: the peak is 1.0.
            float peak = 0.0f;
            // The absolute value is taken, so a waveform whose largest swing is negative, down to
            // -1.0, also counts as normalised.
            for (float v : w.points)
                peak = std::max(peak, std::fabs(v));
            // The margins allow for rounding in the file: a peak of 0.995 passes, 0.98 and 1.001
            // fail. A waveform without points keeps the peak at 0 and fails too.
            QVERIFY2(peak > 0.99f && peak <= 1.0001f, qPrintable(w.entry.filePath));
        }
        // Every waveform file shipped is on the list.
        for (const QString& file : QDir(folder).entryList({"*.abw"}, QDir::Files))
            QVERIFY2(list->contains(QFileInfo(file).completeBaseName()), qPrintable(file + " is on no list"));
    }
}

void TestSampleLibraries::limits(const StandardLibrary& s)
{
    LimitsFileInfo info;
    info.fileName = s.limitsFile;
    const QStringList folders =
        s.limitsInProgramFolder ? QStringList{paths::programFolder()} : QStringList(s.revisions);
    for (const QString& f : folders) {
        // For the shared file f is the program folder itself. QDir::filePath() returns an absolute
        // path unchanged, so folderOf() then yields that folder and not a path below it.
        const QString path = QDir(folderOf(f)).filePath(s.limitsFile);
        for (int i = 0; i < s.limitSections.size(); ++i) {
            const LimitsSections& sec = s.limitSections[i];
            const QString where = f + "/" + s.limitsFile + " [" + sec.harmonics + "]";
            const IniSnapshot ini(path);
            // The key is looked up directly because the loaded limits can't tell a zero from a
            // missing key: both would leave ithd empty. The DC section therefore has to state its
            // zero.
            QVERIFY2(ini.has(sec.ithd, LimitsIthdKey), qPrintable(where + ": no Ithd"));
            const DistortionLimits l = LoadDistortionLimits(path, info, sec, s.harmonics);
            QVERIFY2(l.fileFound, qPrintable(where));
            // DC is not judged (a zero limit); AC tables carry a THD limit.
            QCOMPARE(l.ithd.has_value(), i > 0);
            // harmonic is indexed by the order itself, so the check starts at 1 and includes the
            // highest order.
            for (int k = 1; k <= s.harmonics; ++k)
                QVERIFY2(l.harmonic[k].has_value(), qPrintable(where + QString(": order %1").arg(k)));
            // The order after the last one must be absent: 51 for most standards, 41 for B787.
            QVERIFY2(!ini.has(sec.harmonics, LimitsHarmonicKeyPrefix + QString::number(s.harmonics + 1)),
                     qPrintable(where + ": more orders than measured"));
        }
    }
}

void TestSampleLibraries::templates(const StandardLibrary& s)
{
    // Asked of every template, whatever its phases or blocks.
    const QStringList summary{"Bk102", "Bk300", "Bk301", "Bk302", "Bk107", "Bk112", "Bk113", "Bk103",
                              "Bk104", "Bk109", "Bk108", "Bk110", "Bk500", "Bk501", "Bk502", "Bk503",
                              "Bk105", "Bk106", "Bk114", "Bk504", "Bk511", "Bk512", "Bk513", "Bk510"};
    // The phase digit is appended to these, so item 11 of phase 0 in block 2 is Bk2m110. With
    // phases 0 to 2 no such name coincides with one built from totalItems.
    const QStringList phaseItems{"2", "3", "4", "6", "7", "8", "11"};
    const QStringList totalItems{"10", "50", "52", "100", "101", "102", "90", "92"};
    for (const TemplateCase& t : s.templates) {
        const QString path = QDir(paths::programFolder()).filePath("Reports/" + t.stem + "_Template.docx");
        const QMap<QString, BookmarkContent> marks = BookmarkContents(path);
        QVERIFY2(!marks.isEmpty(), qPrintable(path));
        QStringList missing;
        // Collects the missing names and doesn't stop at the first, so that the failure text can
        // list up to ten of them.
        auto need = [&](const QString& name) {
            if (!marks.contains(name))
                missing << name;
        };
        for (const QString& b : summary)
            need(b);
        // Row and column are padded to two digits: row 3, column 6 is Ts0306.
        for (int r = 1; r <= s.tableRows; ++r)
            for (int c = 1; c <= s.tableColumns; ++c)
                need(QString("Ts%1%2").arg(r, 2, 10, QChar('0')).arg(c, 2, 10, QChar('0')));
        for (int r = 1; r <= 50; ++r)
            for (int c = 1; c <= s.sequenceColumns; ++c)
                need(QString("S%1%2").arg(r, 2, 10, QChar('0')).arg(c, 2, 10, QChar('0')));
        // Each block needs the eight total items once and the seven phase items for each phase: 15
        // bookmarks with one phase, 29 with three.
        for (int k : t.blocks) {
            for (const QString& item : totalItems)
                need(QString("Bk%1m%2").arg(k).arg(item));
            for (int p = 0; p < t.phases; ++p)
                for (const QString& item : phaseItems)
                    need(QString("Bk%1m%2%3").arg(k).arg(item).arg(p));
        }
        for (int p = 0; p < t.phases; ++p) {
            need(QString("Gbkvi%1").arg(p));
            need(QString("Gbkch%1").arg(p));
        }
        // Row and column are not padded here: order 50, column 3, phase 2 is Bk4h503p2. The column
        // stays a single digit, at most 7, so the last digit before the p is the column.
        if (t.harmonicColumn > 0) {
            for (int p = 0; p < t.harmonicPhases; ++p)
                for (int r = 1; r <= s.harmonics; ++r)
                    for (int c = t.harmonicColumn; c <= s.harmonicColumns; ++c)
                        need(QString("Bk4h%1%2p%3").arg(r).arg(c).arg(p));
        }
        QVERIFY2(missing.isEmpty(), qPrintable(t.stem + " lacks " + missing.mid(0, 10).join(", ")));

        // Nothing the report never writes: no input box, no phases or
        // blocks of other groups, no harmonic table of a DC group.
        QStringList extra;
        for (const QString& name : marks.keys()) {
            // The first pattern needs an m after the digits, so it matches neither the harmonic
            // names, which have an h there, nor the summary names. Names that fit no pattern are
            // not reported.
            static const QRegularExpression block("^Bk(\\d+)m"), graph("^Gbk(?:vi|ch)(\\d)$"),
                harmonic("^Bk4h\\d+p(\\d)$");
            if (name == "bkInput")
                extra << name;
            if (const auto m = block.match(name); m.hasMatch() && !t.blocks.contains(m.captured(1).toInt()))
                extra << name;
            // Phases count from 0, so in a template with one phase Gbkvi0 belongs and Gbkvi1 is
            // extra.
            if (const auto m = graph.match(name); m.hasMatch() && m.captured(1).toInt() >= t.phases)
                extra << name;
            // Without a harmonic table each name of this form is extra; with one, only those of a
            // phase beyond harmonicPhases.
            if (const auto m = harmonic.match(name);
                m.hasMatch() && (t.harmonicColumn == 0 || m.captured(1).toInt() >= t.harmonicPhases))
                extra << name;
        }
        QVERIFY2(extra.isEmpty(), qPrintable(t.stem + " also holds " + extra.mid(0, 10).join(", ")));
    }
}

// Runs on a QCoreApplication, so the test needs no display. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSampleLibraries)
#include "tst_samplelibraries.moc"

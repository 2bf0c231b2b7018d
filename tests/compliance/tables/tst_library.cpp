// Test libraries: the library list, structure tables and sequence files.
#include "compliance/tables/Library.h"
#include "compliance/tables/StructureFiles.h"
#include "compliance/tables/profiles/B787Profile.h"
#include "compliance/tables/profiles/Do160Profile.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sequence with every value format: numbers with more decimals than the
// display shows, a slew of "max", a tiny slew, an empty dwell and a comment
// holding commas and points.
const QByteArray kSequence =
    "[Dimensions]\r\n"
    "NoRows=2\r\nNoCols=6\r\nDescription=Sample, with comma\r\nPhaseDisplay=0\r\n"
    "[GridData]\r\n"
    "Header0=Step\r\nHeader1=Freq\r\nHeader2=FSlew\r\nHeader3=Volt_A\r\nHeader4=Dwell\r\nHeader5=Shape\r\n"
    "Header6=Comment\r\n"
    "ColWidth0=5\r\nColWidth1=10\r\nColWidth2=10\r\nColWidth3=12.4\r\nColWidth4=10\r\nColWidth5=8\r\nColWidth6=30\r\n"
    "[RowData1]\r\n"
    "Freq=400\r\nFSlew=max\r\nVolt_A=115.25\r\nDwell=0.5\r\nShape=sin\r\nComment=Normal, then 1.5 s\r\n"
    "[RowData2]\r\n"
    "Freq=400.0\r\nFSlew=0.0005\r\nVolt_A=104.0\r\nDwell=\r\nShape=5.1a\r\nComment=Surge. Ends 2,5\r\n";

}  // namespace

class TestLibrary : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void libraryList();
    void revisionPaths();
    void structureTable();
    void structureTableLimits();
    void missingFileIsAnError();
    void extensionWithoutCase_data();
    void extensionWithoutCase();
    void emptyLibraryLines_data();
    void emptyLibraryLines();
    void sequenceRoundTrip_data();
    void sequenceRoundTrip();
    void valueFormats_data();
    void valueFormats();
    void saveIsWhole();
    void saveFewerSteps();
};

void TestLibrary::libraryList()
{
    QTemporaryDir dir;
    const TestTableProfile& p = Do160Profile();
    QCOMPARE(LibraryEntries(p, dir.path()), p.builtInRevisions);
    // Two names on one line separated by a comma and a blank, a quoted one
    // holding a comma, and names that would leave the program folder.
    writeFile(dir.filePath("DO160UserTestLibraries.txt"),
              "LibOne, LibTwo\r\n\"Lib, Three\"\r\n..\r\n..\\up\r\n/etc\r\n");
    const QStringList e = LibraryEntries(p, dir.path());
    QCOMPARE(e.size(), 10);
    QCOMPARE(e[7], QStringLiteral("LibOne"));
    QCOMPARE(e[8], QStringLiteral("LibTwo"));
    QCOMPARE(e[9], QStringLiteral("Lib, Three"));
    // Every user library counts as the last revision.
    QCOMPARE(RevisionIndex(p, 8), 6);
    QCOMPARE(RevisionIndex(p, 5), 5);
    QCOMPARE(RevisionIndex(p, -1), 0);
    QCOMPARE(RevisionLetter(p, RevisionIndex(p, 5)), QChar('F'));
}

void TestLibrary::emptyLibraryLines_data()
{
    QTest::addColumn<QString>("standard");
    QTest::addColumn<QStringList>("users");  // the entries after the built-in ones
    QTest::newRow("DO-160 skips them") << "DO160" << QStringList{"LibOne", "LibTwo", "LibThree"};
    QTest::newRow("B787 keeps them") << "B787" << QStringList{"LibOne", "", "LibTwo", "LibThree"};
}

// An empty line of the user-library file: an empty entry where the profile
// keeps them, so the later libraries keep the list positions a stored
// index names.
void TestLibrary::emptyLibraryLines()
{
    QFETCH(QString, standard);
    QFETCH(QStringList, users);
    const TestTableProfile& p = standard == "B787" ? B787Profile() : Do160Profile();
    QTemporaryDir dir;
    writeFile(dir.filePath(UserLibrariesFile(p)), "LibOne\r\n\r\nLibTwo, LibThree\r\n");
    QCOMPARE(LibraryEntries(p, dir.path()), p.builtInRevisions + users);
}

void TestLibrary::revisionPaths()
{
    const TestTableProfile& p = Do160Profile();
    const RevisionFolder rev(p, "/app", "DO160_RevF", 5);
    QCOMPARE(rev.folder(), QStringLiteral("/app/DO160_RevF"));
    QCOMPARE(rev.structureTable("ACF115"), QStringLiteral("/app/DO160_RevF/DO160_Structure_ACF115.ini"));
    QCOMPARE(rev.sequenceFile("ACF_16_2"), QStringLiteral("/app/DO160_RevF/ACF_16_2.ini"));
    QCOMPARE(rev.waveformList(), QStringLiteral("/app/DO160_RevF/DO160F_WaveformList.txt"));
    QCOMPARE(rev.limitsFile(), QStringLiteral("/app/DO160_RevF/DO160_Distortion_Limits.ini"));
    QCOMPARE(rev.sequenceFile("../../etc/passwd"), QString());
    QCOMPARE(rev.sequenceFile(""), QString());
    const RevisionFolder user(p, "/app", "MyLib", 9);
    QCOMPARE(user.letter(), QChar('G'));
    QCOMPARE(MeasDataPath(p, "/app", 0), QStringLiteral("/app/Reports/MeasData_DO160_DC.txt"));
    QCOMPARE(MeasDataPath(p, "/app", 2), QStringLiteral("/app/Reports/MeasData_DO160_400_Hz.txt"));
    QCOMPARE(MeasDataPath(p, "/app", 11), QString());
}

void TestLibrary::structureTable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DO160_Structure_ACF115.ini");
    writeFile(path,
              "[Dimensions]\r\nNoRows=3\r\nNoCols=4\r\nDescription=Sample table\r\n"
              "[GridData]\r\nHeader1=Section\r\nHeader2=Test\r\nHeader3=Title\r\nHeader4=File\r\n"
              "ColWidth1=10\r\nColWidth3=40.5\r\n"
              "[RowData1]\r\nSection=16.5.1\r\nTest=.1\r\nTitle=Normal voltage\r\nFile=ACF_Normal\r\n"
              "[RowData2]\r\nsection=16.5.2\r\nTITLE=Abnormal\r\n");
    const Loaded<StructureTable> t = LoadStructureTable(path);
    QVERIFY2(t, qPrintable(t.error));
    QCOMPARE(t.value->description, QStringLiteral("Sample table"));
    QCOMPARE(t.value->grid.rowCount(), 3);
    QCOMPARE(t.value->grid.columnCount(), 4);
    QCOMPARE(t.value->grid.width(1), 10.0);
    QCOMPARE(t.value->grid.width(2), 8.0);
    QCOMPARE(t.value->grid.width(3), 40.5);
    QCOMPARE(t.value->sequenceName(1), QStringLiteral("ACF_Normal"));
    QCOMPARE(t.value->testDescription(1), QStringLiteral("16.5.1.1\tNormal voltage"));
    // Keys are matched without regard to case; missing cells are empty.
    QCOMPARE(t.value->grid.cell(2, 1), QStringLiteral("16.5.2"));
    QCOMPARE(t.value->grid.cell(2, 3), QStringLiteral("Abnormal"));
    QCOMPARE(t.value->sequenceName(2), QString());
    QCOMPARE(t.value->sequenceName(3), QString());
}

void TestLibrary::structureTableLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    writeFile(path, "[Dimensions]\r\nNoRows=1\r\nNoCols=13\r\n");
    Loaded<StructureTable> t = LoadStructureTable(path);
    QVERIFY(!t);
    QVERIFY(t.error.contains("13"));
    writeFile(path, "[Dimensions]\r\nNoRows=1\r\nNoCols=12\r\n");
    QVERIFY(LoadStructureTable(path));
    writeFile(path, "[Dimensions]\r\nNoRows=1\r\nNoCols=26\r\n");
    QVERIFY(!LoadSequenceFile(path, '.'));
    writeFile(path, "[Dimensions]\r\nNoRows=1\r\nNoCols=25\r\n");
    QVERIFY(LoadSequenceFile(path, '.'));
    // No dimensions at all: no file of either kind, refused by name (never
    // an empty table of one row and one column).
    writeFile(path, "[Other]\r\nx=1\r\n");
    const Loaded<SequenceGrid> s = LoadSequenceFile(path, '.');
    QVERIFY(!s);
    QCOMPARE(s.error, QStringLiteral("The file \"t.ini\" is not a test sequence file: it holds no [Dimensions] "
                                     "section. Nothing was loaded."));
    const Loaded<StructureTable> st = LoadStructureTable(path);
    QVERIFY(!st);
    QVERIFY(st.error.contains("\"t.ini\" is not a structure table file"));
    // A letter in a number: the key and the file are named.
    writeFile(path, "[Dimensions]\r\nNoRows=X\r\nNoCols=2\r\n");
    QVERIFY(LoadSequenceFile(path, '.').error.contains("NoRows of [Dimensions] is \"X\""));
}

void TestLibrary::missingFileIsAnError()
{
    QTemporaryDir dir;
    const Loaded<StructureTable> t = LoadStructureTable(dir.filePath("DO160_Structure_ZDC14.ini"));
    QVERIFY(!t);
    QVERIFY(t.error.contains("not found"));
    const Loaded<SequenceGrid> s = LoadSequenceFile(dir.filePath("nothing.ini"), '.');
    QVERIFY(!s);
    QVERIFY(s.error.contains("not found"));
}

void TestLibrary::extensionWithoutCase_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("opened");  // what File > Open reads
    QTest::addColumn<QString>("saved");   // what Save As writes
    QTest::newRow("no extension") << "/x/seq" << "/x/seq.ini" << "/x/seq.ini";
    QTest::newRow("upper case") << "/x/seq.INI" << "/x/seq.INI" << "/x/seq.INI.ini";
    QTest::newRow("mixed case") << "/x/seq.Ini" << "/x/seq.Ini" << "/x/seq.Ini.ini";
    // A name holding ".ini" anywhere is taken as it is.
    QTest::newRow("inside") << "/x/seq.ini.txt" << "/x/seq.ini.txt" << "/x/seq.ini.txt";
    QTest::newRow("upper case inside") << "/x/seq.INI.txt" << "/x/seq.INI.txt.ini" << "/x/seq.INI.txt.ini";
}

// Open finds the file the operator chose in any letter case of ".ini";
// Save As adds ".ini" unless the name holds it in exactly that case.
void TestLibrary::extensionWithoutCase()
{
    QFETCH(QString, chosen);
    QTEST(WithIniExtension(chosen), "opened");
    QTEST(SaveAsIniName(chosen), "saved");
    // A library file stored as ".INI" is found under its ".ini" name.
    QTemporaryDir dir;
    writeFile(dir.filePath("DO160_Structure_ACF115.INI"), "[Dimensions]\r\nNoRows=2\r\nNoCols=2\r\n");
    const Loaded<StructureTable> t = LoadStructureTable(dir.filePath("DO160_Structure_ACF115.ini"));
    QVERIFY2(t, qPrintable(t.error));
    QCOMPARE(t.value->grid.rowCount(), 2);
}

void TestLibrary::sequenceRoundTrip_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("point") << "en_US";
    QTest::newRow("comma") << "de_DE";
}

void TestLibrary::sequenceRoundTrip()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    const QChar dec = numtext::workstationDecimalChar();
    QCOMPARE(dec, locale == "de_DE" ? QChar(',') : QChar('.'));

    QTemporaryDir dir;
    const QString path = dir.filePath("seq.ini");
    writeFile(path, kSequence);
    const Loaded<SequenceGrid> s = LoadSequenceFile(path, dec);
    QVERIFY2(s, qPrintable(s.error));
    const CellGrid& g = s.value->grid;
    QCOMPARE(s.value->description, QStringLiteral("Sample, with comma"));
    QCOMPARE(s.value->phaseDisplay, false);
    QCOMPARE(g.header(0), QStringLiteral("Step"));
    QCOMPARE(g.width(3), 12.4);
    auto shown = [dec](const char* t) { return QString::fromLatin1(t).replace('.', dec); };
    QCOMPARE(g.cell(1, 1), QStringLiteral("400"));          // no point: unchanged
    QCOMPARE(g.cell(1, 2), QStringLiteral("max"));
    QCOMPARE(g.cell(1, 3), shown("115.3"));                 // one decimal: what the run sends
    QCOMPARE(g.cell(1, 4), shown("0.5000"));
    QCOMPARE(g.cell(1, 5), QStringLiteral("sin"));
    QCOMPARE(g.cell(1, 6), QStringLiteral("Normal, then 1.5 s"));  // text never reformatted
    QCOMPARE(g.cell(2, 1), shown("400.0"));
    QCOMPARE(g.cell(2, 2), shown("0.0005"));
    QCOMPARE(g.cell(2, 4), shown("0.0000"));
    QCOMPARE(g.cell(2, 5), QStringLiteral("5.1a"));         // not a number: unchanged
    QCOMPARE(g.cell(2, 6), QStringLiteral("Surge. Ends 2,5"));

    const QString out = dir.filePath("out.ini");
    QCOMPARE(SaveSequenceFile(out, *s.value, dec), std::nullopt);
    // The file holds "." numbers as the grid shows them (slews with four decimals).
    QCOMPARE(GetPrivateProfileString("RowData1", "Volt_A", "", out), QStringLiteral("115.3"));
    QCOMPARE(GetPrivateProfileString("RowData1", "Dwell", "", out), QStringLiteral("0.5000"));
    QCOMPARE(GetPrivateProfileString("RowData1", "FSlew", "", out), QStringLiteral("max"));
    QCOMPARE(GetPrivateProfileString("RowData2", "FSlew", "", out), QStringLiteral("0.0005"));
    QCOMPARE(GetPrivateProfileString("RowData2", "Freq", "", out), QStringLiteral("400.0"));
    QCOMPARE(GetPrivateProfileString("RowData2", "Comment", "", out), QStringLiteral("Surge. Ends 2,5"));
    QCOMPARE(GetPrivateProfileString("RowData2", "Shape", "", out), QStringLiteral("5.1a"));
    QCOMPARE(GetPrivateProfileString("Dimensions", "PhaseDisplay", "", out), QStringLiteral("0"));
    QCOMPARE(GetPrivateProfileString("GridData", "ColWidth3", "", out), QStringLiteral("12"));

    // Loading the saved file gives the same grid, the fine slew included.
    const Loaded<SequenceGrid> again = LoadSequenceFile(out, dec);
    QVERIFY(again);
    QCOMPARE(again.value->grid.rowCells(1), g.rowCells(1));
    QCOMPARE(again.value->grid.cell(2, 2), shown("0.0005"));
    QCOMPARE(again.value->description, s.value->description);
}

void TestLibrary::valueFormats_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("file");
    QTest::newRow("dwell") << "Dwell" << "2" << "." << "2.0000";
    QTest::newRow("dwell comma") << "Dwell" << "0,25" << "," << "0.2500";
    QTest::newRow("dwell fine") << "Dwell" << "0.000125" << "." << "0.0001";
    QTest::newRow("slew max") << "VSlew_A" << "MaX" << "." << "MaX";
    QTest::newRow("slew whole") << "FSlew" << "12" << "." << "12.0000";
    QTest::newRow("slew fine") << "FSlew" << "0.0005" << "." << "0.0005";
    QTest::newRow("slew four decimals") << "VSlew_A" << "1,2345" << "," << "1.2345";
    QTest::newRow("slew half") << "VSlew_A" << "12.5" << "." << "12.5000";
    QTest::newRow("volt two decimals") << "Volt_A" << "115.26" << "." << "115.3";
    QTest::newRow("freq two decimals") << "Freq" << "400,25" << "," << "400.3";
    QTest::newRow("volt comma") << "Volt_A" << "115,5" << "," << "115.5";
    QTest::newRow("volt whole") << "Volt_A" << "115" << "." << "115";
    QTest::newRow("volt text") << "Volt_A" << "1.5 nominal" << "." << "1.5 nominal";
    QTest::newRow("comment") << "Comment" << "1,5" << "," << "1,5";
    QTest::newRow("description") << "Description" << "3.14159" << "." << "3.14159";
    QTest::newRow("shape") << "Wave_A" << "SINE" << "." << "SINE";
    QTest::newRow("negative") << "Volt_A" << "-0.5" << "." << "-0.5";
}

void TestLibrary::valueFormats()
{
    QFETCH(QString, header);
    QFETCH(QString, cell);
    QFETCH(QString, decimal);
    QFETCH(QString, file);
    QCOMPARE(FileValue(FormatOfHeader(header), cell, decimal[0]), file);
}

void TestLibrary::saveIsWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("seq.ini");
    writeFile(path, kSequence);
    const QByteArray before = readFile(path);
    Loaded<SequenceGrid> s = LoadSequenceFile(path, '.');
    QVERIFY(s);
    // A header that cannot be a key makes the save fail as a whole: the old
    // file keeps every byte.
    s.value->grid.setHeader(3, "Volt=A");
    s.value->grid.setCell(1, 1, "999.0");
    QVERIFY(SaveSequenceFile(path, *s.value, '.').has_value());
    QCOMPARE(readFile(path), before);
    // Into a folder that does not exist: an error, nothing written.
    QVERIFY(SaveSequenceFile(dir.filePath("no/such/seq.ini"), *s.value, '.').has_value());
    QVERIFY(!QFile::exists(dir.filePath("no/such/seq.ini")));
}

void TestLibrary::saveFewerSteps()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("seq.ini");
    writeFile(path, kSequence);
    Loaded<SequenceGrid> s = LoadSequenceFile(path, '.');
    QVERIFY(s);
    s.value->grid.removeRow(2);
    QCOMPARE(SaveSequenceFile(path, *s.value, '.'), std::nullopt);
    const Loaded<SequenceGrid> again = LoadSequenceFile(path, '.');
    QVERIFY(again);
    QCOMPARE(again.value->grid.rowCount(), 1);
    // The file keeps its comments and lines the sequence does not own.
    QVERIFY(readFile(path).contains("[RowData2]"));
}

QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"

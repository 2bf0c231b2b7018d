/*
 * Runs the saving, loading and File menu handling of .160 and .704 group test files through Qt
 * Test. A test builds a selection, writes it with SaveTestFile or edits a file key by key with
 * WritePrivateProfileString, then loads it into a second selection and compares. Refused input is
 * checked from both ends: the message must name the culprit, and the selection must be as it was.
 * Menu tests queue file names and answers on the fixture's dlg before calling an action, then read
 * from dlg->shown which dialog or message came up. Tests build their own FirmwareFixture and share
 * no selection.
 */
#include "FirmwareFixture.h"
#include <compliance/firmware/GroupTestFile.h>
#include <compliance/firmware/Ms704Selection.h>
#include <core/StringTable.h>
#include <platform/IniFile.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <platform/Paths.h>
#include <QtTest>

// Needed because dialogsStartInTheTestFolder_data has a column of this type, and QTest::addColumn
// and QFETCH carry values through QVariant, which must know the type.
Q_DECLARE_METATYPE(FirmwareWindow)

// The .160 and .704 group test files and the File menu operations.
namespace {
// What a File menu action came to, its boxes answered at once.
template <class R> R outcome(GroupFileMenu& menu, void (GroupFileMenu::*action)(std::function<void(R)>))
{
    // Starts as false or the zero enumerator, so an action that never calls back looks like that
    // result. The lambda captures this local by reference, so the action has to call it before
    // returning; a later call would write to a dead variable.
    R result{};
    (menu.*action)([&](R r) { result = r; });
    return result;
}
}  // namespace

// Qt Test calls the private slots in declaration order, initTestCase first. A slot named like a
// test plus _data fills the table for that test, which then runs once per row, with a new fixture
// each time.
class TestGroupTestFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void do160RoundTrip();
    void levelsOpenRefusesAreNotSaved();
    void earlierDo160File();
    void mil704RoundTripStoresRevisionLetter();
    void revisionOfTheOtherWindow_data();
    void revisionOfTheOtherWindow();
    void failedWritesAreReported();
    void captionsAreTheKeys();
    void fileMenu();
    void badValuesRefuseTheFile_data();
    void badValuesRefuseTheFile();
    void repeatReadByItsBoxRule_data();
    void repeatReadByItsBoxRule();
    void dialogsStartInTheTestFolder_data();
    void dialogsStartInTheTestFolder();
    void ms704PowerInterruptWritten();
    void ms704PowerInterruptRead_data();
    void ms704PowerInterruptRead();
    void ms704NewKeepsTheBoxesNoFileHolds();
    void boxValueByItsFirstOne_data();
    void boxValueByItsFirstOne();

private:
    // Opened without the Text flag, so \r\n stays visible to the comparisons. A file that cannot
    // be opened gives an empty array, the same as an empty file; the unchanged-file checks
    // therefore first make sure that a save succeeded.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // QFINDTESTDATA gives an empty string when the fixture is not found, so a missing fixture
    // shows up as a failed copy or load in the calling test.
    QString fixture(const char* name) const { return QFINDTESTDATA(QString("fixtures/") + name); }
};

void TestGroupTestFile::initTestCase() { LoadStringTable(QFINDTESTDATA("../../../resources/strings.txt")); }

void TestGroupTestFile::do160RoundTrip()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    // Values are chosen away from the defaults (repeat is 5 where the default is 2, freqMod 0.5
    // where it is 0.014), so a key that was dropped on the way cannot pass as a successful round
    // trip.
    FirmwareSelection s = MakeDo160Selection();
    Do160SetStandard(s, 2);
    Do160SetGroup(s, 2);
    s.interrupt = "23";
    s.repeat = "5";
    s.freqMod = "0.5";
    s.box(1, 0).value = 1;
    s.box(1, 2).value = 1;
    s.box(2, 4).value = 1;  // the three-phase unbalance, stored under its cp1252 caption
    s.box(2, 1).value = 1;
    s.site = QString::fromUtf8("Bay \u00c5");
    s.eut = "PSU-7";
    const QString path = dir.filePath("run.160");
    QString error;
    QVERIFY2(SaveTestFile(s, path, &error), qPrintable(error));
    const QByteArray raw = bytes(path);
    // Searching for the header and keys as one run of bytes pins their order, the lack of anything
    // between them and the \r\n line ends, not just their presence.
    QVERIFY(raw.contains("[General Settings]\r\nTest_Standard=2\r\nEurocae_Group=2\r\n"));
    // The phase sign must be the single byte F8. The escape ends at the bracket because a bracket
    // is no hex digit; a letter from a to f straight after it would become part of the escape.
    QVERIFY(raw.contains("Voltage Unbalance (3 \xF8) (16.5.3.1)=1\r\n"));
    QVERIFY(raw.contains("Test Site=Bay \xC5\r\n"));
    QVERIFY(raw.contains("Power_Interrupts=23\r\nPower_Repeat=5\r\n"));
    // The test sets none of these three values, so they have to come from the new selection or
    // from the save itself.
    QVERIFY(raw.contains("[Nominal Settings]\r\nAC_Voltage=115\r\nDC_Voltage=28\r\nFrequency=400\r\n"));
    // C3 is the lead byte in UTF-8 of both special characters used here (C3 85 for the A with
    // ring, C3 B8 for the phase sign), so one search covers the site text and the caption key.
    QVERIFY(!raw.contains("\xC3"));  // nothing in UTF-8

    FirmwareSelection back = MakeDo160Selection();
    QVERIFY2(LoadTestFile(back, CurrentFirmwareFacts(), path, &error), qPrintable(error));
    QCOMPARE(back.standard, 2);
    QCOMPARE(back.group, 2);
    // The list length shows that the load also rebuilt the choices for standard 2 and group 2, and
    // did not just copy the text "23" into the field.
    QCOMPARE(back.interruptList.size(), 24);
    QCOMPARE(back.interrupt, QString("23"));
    QCOMPARE(back.repeat, QString("5"));
    QCOMPARE(back.freqMod, QString("0.5"));
    QCOMPARE(back.site, s.site);
    // Box (2, 4) is left out because it was saved as 1 but must come back as 0, which is checked
    // after the loop.
    for (int g = 0; g < 3; ++g)
        for (int b = 0; b < s.groups.at(g).boxes.size(); ++b)
            if (g != 2 || b != 4)
                QCOMPARE(back.box(g, b).value, s.box(g, b).value);
    // EUROCAE does not offer the three-phase unbalance test: read, then hidden and cleared.
    QCOMPARE(back.box(2, 4).value, 0);
}

// A modulation level Open would refuse is never written: Save refuses it
// and leaves the file as it was.
void TestGroupTestFile::levelsOpenRefusesAreNotSaved()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("levels.160");
    QString error;
    // A good file goes down first, so that the later comparison has real content to protect: a
    // refused save must not truncate or replace it.
    QVERIFY2(SaveTestFile(MakeDo160Selection(), path, &error), qPrintable(error));
    const QByteArray before = bytes(path);
    // These fail for different reasons. "2e-2" is 0.02, which lies between the accepted 0.014 and
    // 0.5, so it is the exponent form that is refused; "0,5" is the accepted 0.5 written with a
    // comma; "150" and "0" are plain numbers that are out of range.
    for (const char* level : {"2e-2", "150", "0,5", "0"}) {
        FirmwareSelection s = MakeDo160Selection();
        s.freqMod = level;
        QVERIFY(!SaveTestFile(s, path, &error));
        QVERIFY2(error.contains(QString("\"%1\"").arg(level)), qPrintable(error));
        QCOMPARE(bytes(path), before);
    }
}

void TestGroupTestFile::earlierDo160File()
{
    FirmwareFixture fx;
    FirmwareSelection s = MakeDo160Selection();
    s.testedBy = "Lab 3";
    // Must be set before the load, because loading hides and clears tests that the selected phase
    // does not offer. The second selection below keeps its initial phase and loses box (2, 4) from
    // the same file.
    s.phase = 3;  // all phases: the three-phase unbalance test is offered
    QString error;
    QVERIFY2(LoadTestFile(s, CurrentFirmwareFacts(), fixture("earlier.160"), &error), qPrintable(error));
    QCOMPARE(s.standard, 1);                 // RTCA2
    QCOMPARE(s.interrupt, QString("17"));    // offered for RTCA2
    QCOMPARE(s.voltMod, QString("5.0"));
    QCOMPARE(s.box(0, 6).value, 1);
    QCOMPARE(s.box(1, 2).value, 1);
    QCOMPARE(s.box(2, 4).value, 1);          // the cp1252 key
    QCOMPARE(s.box(2, 2).value, 2);          // "01": the greyed state
    QCOMPARE(s.site, QString::fromUtf8("Hangar \u00c6"));
    QCOMPARE(s.testedBy, QString("Lab 3"));  // empty in the file: kept
    // On phase A the same file leaves the three-phase unbalance test hidden and cleared.
    FirmwareSelection a = MakeDo160Selection();
    QVERIFY(LoadTestFile(a, CurrentFirmwareFacts(), fixture("earlier.160"), &error));
    QVERIFY(!a.box(2, 4).visible);
    QCOMPARE(a.box(2, 4).value, 0);
    // A missing parameter section gives the defaults.
    QTemporaryDir dir;
    const QString bare = dir.filePath("bare.160");
    QVERIFY(WritePrivateProfileString("General Settings", "Test_Standard", QString("0"), bare));
    // The selection is reused on purpose: it still holds voltMod 5.0 from the earlier file, so
    // reading 0.01 afterwards proves that the load puts in the default and does not merely leave
    // the field alone.
    QVERIFY(LoadTestFile(s, CurrentFirmwareFacts(), bare, &error));
    QCOMPARE(s.voltMod, QString("0.01"));
    QCOMPARE(s.freqMod, QString("0.014"));
    QCOMPARE(s.repeat, QString("2"));
}

void TestGroupTestFile::mil704RoundTripStoresRevisionLetter()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    FirmwareSelection s = MakeMil704Selection();
    // This window counts D, E and F as 0, 1 and 2, so index 2 has to be stored together with the
    // letter F.
    Mil704SetStandard(s, 2, CurrentFirmwareFacts());
    s.box(0, 0).value = 1;
    s.box(1, 1).value = 1;
    s.box(3, 3).value = 1;
    const QString path = dir.filePath("mil.704");
    QVERIFY(SaveTestFile(s, path));
    // startsWith also pins General Settings as the first section, with the letter directly after
    // the index.
    QVERIFY(bytes(path).startsWith("[General Settings]\r\nTest_Standard=2\r\nTest_Revision=F\r\n"));
    FirmwareSelection back = MakeMil704Selection();
    QVERIFY(LoadTestFile(back, CurrentFirmwareFacts(), path));
    QCOMPARE(back.standard, 2);
    QCOMPARE(back.box(1, 1).value, 1);
    QCOMPARE(back.box(3, 3).value, 1);
    QCOMPARE(back.box(0, 1).value, 0);
    // A file written before the letter was stored selects by its index.
    FirmwareSelection old = MakeMil704Selection();
    // A new selection already stands on 1 (E), which is what the file gives too. Moving it to 0
    // first makes the check below depend on the load.
    old.standard = 0;
    QVERIFY(LoadTestFile(old, CurrentFirmwareFacts(), fixture("earlier.704")));
    QCOMPARE(old.standard, 1);
    QCOMPARE(old.box(1, 1).value, 1);
}

void TestGroupTestFile::revisionOfTheOtherWindow_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("ok");
    // For a refused file this is the revision that was selected before the load, not one taken
    // from the file.
    QTest::addColumn<int>("selected");
    // The advanced window numbers its revisions A to F (0 to 5).
    QTest::newRow("advanced F") << "5" << "F" << true << 2;
    // Index 3 does not exist in this window, where D is 0, so the load has to go by the letter.
    QTest::newRow("advanced D") << "3" << "D" << true << 0;
    // Index 1 alone would be valid here and mean E. The file must still be refused, because the
    // letter B takes precedence over the index; 1 is the untouched initial selection.
    QTest::newRow("advanced B") << "1" << "B" << false << 1;
}

void TestGroupTestFile::revisionOfTheOtherWindow()
{
    QFETCH(QString, index);
    QFETCH(QString, letter);
    QFETCH(bool, ok);
    QFETCH(int, selected);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("adv.704");
    QVERIFY(WritePrivateProfileString("General Settings", "Test_Standard", index, path));
    QVERIFY(WritePrivateProfileString("General Settings", "Test_Revision", letter, path));
    FirmwareSelection s = MakeMil704Selection();  // E selected
    QString error;
    QCOMPARE(LoadTestFile(s, CurrentFirmwareFacts(), path, &error), ok);
    QCOMPARE(s.standard, selected);
    if (!ok)
        QCOMPARE(error, QString("The test file is for revision B, which this window does not offer.\r\n"
                         "The file \"adv.704\" was not loaded."));
}

void TestGroupTestFile::failedWritesAreReported()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    // Neither parent folder exists, so the write fails on any platform without needing special
    // permissions; the save is expected not to create the folders.
    const QString path = dir.filePath("missing/folder/run.160");
    FirmwareSelection s = MakeDo160Selection();
    QString error;
    QVERIFY(!SaveTestFile(s, path, &error));
    QVERIFY2(error.startsWith("The test file "), qPrintable(error));
    QVERIFY(error.contains("could not be written"));

    // Through the menu: the critical box, and the file name is not taken.
    QString current, dialogName;
    // The menu works on the caller's selection and strings: actions change s and current in place,
    // and edits made to s afterwards are seen by the next action. These variables therefore have
    // to outlive the menu.
    GroupFileMenu menu{s, current, dialogName, CurrentFirmwareFacts(), {}};
    // The queued name is what the next file dialog returns. With nothing queued, the dialog counts
    // as cancelled.
    fx.dlg->files.push_back(path);
    QVERIFY(!outcome(menu, &GroupFileMenu::SaveAs));
    QCOMPARE(fx.dlg->shown.last().kind, QString("message"));
    QCOMPARE(fx.dlg->shown.last().icon, MsgIcon::Critical);
    QVERIFY(current.isEmpty());
}

void TestGroupTestFile::captionsAreTheKeys()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("low.160");
    FirmwareSelection low = MakeDo160Selection();
    // These facts are a local copy, so the changes reach the selection only through Do160Activate,
    // which swaps the caption of box (2, 3) for the low range text.
    FirmwareSourceFacts f = CurrentFirmwareFacts();
    f.voltRange = VoltRange::Low;
    gInterfaceType = LinkKind::None;
    f.linked = false;
    Do160Activate(low, f);
    low.box(2, 3).value = 1;
    QVERIFY(SaveTestFile(low, path));
    QCOMPARE(GetPrivateProfileString("Abnormal State test", "Voltage Surge - Requires High V Range", "", path),
             QString("1"));
    FirmwareSelection high = MakeDo160Selection();
    // Ticked before the load, so the 0 below proves that a box whose key is absent from the file
    // is cleared, not skipped.
    high.box(2, 3).value = 1;
    QVERIFY(LoadTestFile(high, CurrentFirmwareFacts(), path));
    QCOMPARE(high.box(2, 3).value, 0);  // "Voltage Surge (16.5.3.3.1)" is not in the file
}

void TestGroupTestFile::fileMenu()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    FirmwareSelection s = MakeDo160Selection();
    s.box(0, 0).value = 1;
    QString current, dialogName;
    GroupFileMenu menu{s, current, dialogName, CurrentFirmwareFacts(), {}};

    // Save without a current file asks for a name; no extension gets ".160".
    fx.dlg->files.push_back(dir.filePath("first"));
    QVERIFY(outcome(menu, &GroupFileMenu::Save));
    // The menu records the name with the extension added, the one actually written, and not the
    // text the dialog returned.
    QCOMPARE(current, dir.filePath("first.160"));
    QVERIFY(QFile::exists(current));
    // Compared exactly, and the Save filter reads "DO 160" where the Open filter in
    // dialogsStartInTheTestFolder_data reads "DO-160". Changing one text does not cover the other.
    QCOMPARE(fx.dlg->shown.last().file.filter, QString("DO 160 Immunity Tests (*.160)|*.160|All Files (*.*)|*.*"));

    // Existing file, answered No: nothing written, the name unchanged.
    const QByteArray before = bytes(current);
    // The selection now differs from the file, so a write despite the No would change its bytes
    // and be noticed.
    s.box(0, 0).value = 0;
    fx.dlg->files.push_back(dir.filePath("first.160"));
    fx.dlg->answers.push_back(false);
    QVERIFY(!outcome(menu, &GroupFileMenu::SaveAs));
    QCOMPARE(bytes(current), before);

    // Opening a file of another type is refused with the message.
    fx.dlg->files.push_back(dir.filePath("test.TXT"));
    // test.TXT is never created: the name alone decides, before any reading, which is why the
    // result is NotTried and not Failed.
    QCOMPARE(outcome(menu, &GroupFileMenu::Open), GroupFileOpen::NotTried);
    QCOMPARE(fx.dlg->messages().last(),
             QString("File type selected is not a valid for this test mode.\r\nEN 61000-4 file type must be .160."));

    // "a.160.old" holds ".160": accepted.
    QFile::copy(current, dir.filePath("a.160.old"));
    fx.dlg->files.push_back(dir.filePath("a.160.old"));
    QCOMPARE(outcome(menu, &GroupFileMenu::Open), GroupFileOpen::Opened);
    QCOMPARE(current, dir.filePath("a.160.old"));
    // The box was set to 0 above while the copied file still holds 1, so this value can only have
    // come from the file.
    QCOMPARE(s.box(0, 0).value, 1);

    menu.New();
    QVERIFY(current.isEmpty());
    QCOMPARE(s.box(0, 0).value, 0);
}

// A value that is not a number in its range refuses the whole file with a
// message naming it; the selections stay as they were, so nothing of the
// file can reach a command.
void TestGroupTestFile::badValuesRefuseTheFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The text that must appear in quotes in the error message.
    QTest::addColumn<QString>("named");
    QTest::newRow("frequency modulation with a command")
        << "Normal State Parameters" << "Frequency_Modulation" << "0.2;:outp 0" << "0.2;:outp 0";
    QTest::newRow("frequency modulation word") << "Normal State Parameters" << "Frequency_Modulation" << "abc" << "abc";
    QTest::newRow("frequency modulation above the list") << "Normal State Parameters" << "Frequency_Modulation" << "1000"
                                                         << "1000";
    QTest::newRow("frequency modulation exponent") << "Normal State Parameters" << "Frequency_Modulation" << "1e1"
                                                   << "1e1";
    QTest::newRow("voltage modulation negative") << "Normal State Parameters" << "Voltage_Modulation" << "-5" << "-5";
    QTest::newRow("voltage modulation with a command")
        << "Normal State Parameters" << "Voltage_Modulation" << "5;:outp 0" << "5;:outp 0";
    QTest::newRow("standard word") << "General Settings" << "Test_Standard" << "abc" << "abc";
    QTest::newRow("group word") << "General Settings" << "Eurocae_Group" << "x" << "x";
    // Its first "1" in third place: a value no box takes.
    QTest::newRow("box value 3") << "Normal State test" << "Voltage Surge (16.5.1.5.1)" << "001" << "001";
}

void TestGroupTestFile::badValuesRefuseTheFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, named);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.160");
    QVERIFY(QFile::copy(fixture("earlier.160"), path));
    // QFile::copy takes over the permissions of the source. With a read-only fixture the copy
    // would be read-only too, and the key could not be replaced below.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Only one key of an otherwise loadable file is replaced, so a refusal can be put down to that
    // value.
    QVERIFY(WritePrivateProfileString(section, key, value, path));
    FirmwareSelection s = MakeDo160Selection();
    s.phase = 3;
    s.eut = "kept";
    // Copied after phase and eut are set, so it is the exact state that a refused load must leave
    // behind.
    const FirmwareSelection before = s;
    QString error;
    QVERIFY(!LoadTestFile(s, CurrentFirmwareFacts(), path, &error));
    QVERIFY2(error.contains("\"" + named + "\""), qPrintable(error));
    QCOMPARE(s.freqMod, before.freqMod);
    QCOMPARE(s.voltMod, before.voltMod);
    QCOMPARE(s.repeat, before.repeat);
    QCOMPARE(s.standard, before.standard);
    QCOMPARE(s.eut, QString("kept"));
    for (int g = 0; g < s.groups.size(); ++g)
        for (int b = 0; b < s.groups.at(g).boxes.size(); ++b)
            QCOMPARE(s.box(g, b).value, before.box(g, b).value);
    // Through the File menu: the message, and the file is not taken.
    QString current, dialogName;
    GroupFileMenu menu{s, current, dialogName, CurrentFirmwareFacts(), {}};
    fx.dlg->files.push_back(path);
    QCOMPARE(outcome(menu, &GroupFileMenu::Open), GroupFileOpen::Failed);
    QVERIFY(current.isEmpty());
    // The menu has to show the same text that the direct load returned in error, not a wording of
    // its own.
    QCOMPARE(fx.dlg->messages().last(), error);
    QCOMPARE(s.freqMod, before.freqMod);
}

void TestGroupTestFile::repeatReadByItsBoxRule_data()
{
    QTest::addColumn<QString>("written");
    // An empty text marks a row whose load must be refused; otherwise it is the repeat count
    // expected in the box.
    QTest::addColumn<QString>("shown");
    QTest::newRow("above 9") << "12" << "";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("a word is refused") << "often" << "";
    QTest::newRow("a fraction") << "3.7" << "";
    QTest::newRow("in range") << "4" << "4";
    QTest::newRow("the highest") << "9" << "9";
    // The comma is taken as a decimal point, and 4.0 is a whole number, so it loads as "4"; "3.7"
    // is refused for its fraction. Modulation levels are stricter: "0,5" is refused when saving.
    QTest::newRow("written on a comma workstation") << "4,0" << "4";
}

// A repeat count is read by the rule its box takes it with: a whole number
// from 1 to 9. Any other is refused, naming its key, and nothing is taken
// (shown: "").
void TestGroupTestFile::repeatReadByItsBoxRule()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("repeat.160");
    QVERIFY(QFile::copy(fixture("earlier.160"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(WritePrivateProfileString("Normal State Parameters", "Power_Repeat", written, path));
    FirmwareSelection s = MakeDo160Selection();
    QString error;
    if (shown.isEmpty()) {
        const FirmwareSelection before = s;
        QVERIFY(!LoadTestFile(s, CurrentFirmwareFacts(), path, &error));
        QVERIFY2(error.contains("Power_Repeat") && error.contains("repeat.160"), qPrintable(error));
        QCOMPARE(s.repeat, before.repeat);
        // The fixture carries eut "PSU-7", as the accepted rows show, so an unchanged eut means
        // that the other keys were not taken either.
        QCOMPARE(s.eut, before.eut);
        return;
    }
    QVERIFY2(LoadTestFile(s, CurrentFirmwareFacts(), path, &error), qPrintable(error));
    QCOMPARE(s.repeat, shown);
    QCOMPARE(s.eut, QString("PSU-7"));
    QCOMPARE(s.interrupt, QString("17"));
    QCOMPARE(s.box(0, 6).value, 1);  // Voltage Surge (16.5.1.5.1)
}

void TestGroupTestFile::dialogsStartInTheTestFolder_data()
{
    QTest::addColumn<FirmwareWindow>("window");
    QTest::addColumn<QString>("filter");
    QTest::newRow("DO-160") << FirmwareWindow::Do160 << "DO-160 Immunity Tests (*.160)|*.160|All Files (*.*)|*.*";
    QTest::newRow("MIL-STD-704") << FirmwareWindow::Mil704
                                 << "MIL-STD 704 Immunity Tests (*.704)|*.704|All Files (*.*)|*.*";
}

// The first Open (and the first Save without a file) starts in the test
// folder beside the program with the file type's pattern; later dialogs
// start where the last file was chosen.
void TestGroupTestFile::dialogsStartInTheTestFolder()
{
    QFETCH(FirmwareWindow, window);
    QFETCH(QString, filter);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString ext = GroupFileExtension(window);
    // Both windows use the same folder; only the extension in the pattern differs.
    const QString folder = QDir(paths::programFolder()).filePath("IEC_Test");
    FirmwareSelection s = window == FirmwareWindow::Do160 ? MakeDo160Selection() : MakeMil704Selection();
    QString current, dialogName;
    GroupFileMenu menu{s, current, dialogName, CurrentFirmwareFacts(), {}};
    // No name is queued, so the dialog is cancelled. NotTried stands for this as well as for a
    // file of the wrong type.
    QCOMPARE(outcome(menu, &GroupFileMenu::Open), GroupFileOpen::NotTried);  // cancelled
    FileDialogOptions o = fx.dlg->shown.last().file;
    QCOMPARE(o.initialDir, folder);
    QCOMPARE(o.fileName, folder + "/*" + ext);
    QCOMPARE(o.filter, filter);
    QCOMPARE(o.filterIndex, 1);

    // The second menu gets its own empty strings, so its first dialog cannot be influenced by what
    // the first menu stored.
    QString current2, dialogName2;
    GroupFileMenu menu2{s, current2, dialogName2, CurrentFirmwareFacts(), {}};
    QVERIFY(!outcome(menu2, &GroupFileMenu::Save));  // no file yet: Save As, cancelled
    QCOMPARE(fx.dlg->shown.last().kind, QString("save"));
    QCOMPARE(fx.dlg->shown.last().file.initialDir, folder);

    const QString chosen = dir.filePath("kept" + ext);
    fx.dlg->files.push_back(chosen);
    QVERIFY(outcome(menu, &GroupFileMenu::SaveAs));
    QCOMPARE(outcome(menu, &GroupFileMenu::Open), GroupFileOpen::NotTried);
    QCOMPARE(fx.dlg->shown.last().file.initialDir, dir.path());
    // After a successful save the dialog proposes the full path of the chosen file in place of the
    // folder and pattern.
    QCOMPARE(fx.dlg->shown.last().file.fileName, chosen);
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the declaration. The tests below may follow it because they are only definitions of slots
// already declared in the class.
QTEST_MAIN(TestGroupTestFile)
#include "tst_grouptestfile.moc"

// The advanced window's power interrupt box lies in the transient section
// of its .704 files.
void TestGroupTestFile::ms704PowerInterruptWritten()
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("adv.704");
    Ms704Selection s = MakeMs704Selection();
    // Group 2, box 0 is the power interrupt box of the advanced window. Saving, loading and the
    // menu take the base member, which is an ordinary FirmwareSelection.
    s.base.box(2, 0).value = 1;
    QVERIFY(SaveTestFile(s.base, path));
    // The file's own section order, not the order of the window's tabs.
    QCOMPARE(GetPrivateProfileSectionNames(path),
             QStringList({"General Settings", "Normal State test", "Transient State test", "Emergency State test",
                          "Abnormal State test", "UserData", "Nominal Settings"}));
    QCOMPARE(GetPrivateProfileKeys("Transient State test", path), QStringList{"Power Interrupt (Method 201)"});
    QCOMPARE(GetPrivateProfileString("Transient State test", "Power Interrupt (Method 201)", "", path), QString("1"));
    Ms704Selection back = MakeMs704Selection();
    QVERIFY(LoadTestFile(back.base, CurrentFirmwareFacts(), path));
    QCOMPARE(back.base.box(2, 0).value, 1);
}

void TestGroupTestFile::ms704PowerInterruptRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("transient section") << "[Transient State test]\r\nPower Interrupt (Method 201)=1\r\n" << 1;
    // Files written by earlier builds of the window.
    QTest::newRow("transfer section") << "[Transfer test]\r\nPower Interrupt (Method 201)=1\r\n" << 1;
    // Transfer says 1 and transient says 0, and 0 must win: the older section counts only when the
    // transient section lacks the key, not when its box is merely clear.
    QTest::newRow("both: the transient section holds")
        << "[Transfer test]\r\nPower Interrupt (Method 201)=1\r\n"
           "[Transient State test]\r\nPower Interrupt (Method 201)=0\r\n"
        << 0;
    QTest::newRow("neither") << "[Transient State test]\r\nOther=1\r\n" << 0;
}

void TestGroupTestFile::ms704PowerInterruptRead()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("adv.704");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[General Settings]\r\nTest_Standard=5\r\nTest_Revision=F\r\n" + text.toLatin1());
    // Closing flushes the text to disk; loading before that could read an incomplete file.
    f.close();
    Ms704Selection s = MakeMs704Selection();
    // The box starts at the opposite of the expected value, so a load that leaves it alone fails
    // in every row, including the one where neither section has the key.
    s.base.box(2, 0).value = value == 1 ? 0 : 1;
    QString error;
    QVERIFY2(LoadTestFile(s.base, CurrentFirmwareFacts(), path, &error), qPrintable(error));
    QCOMPARE(s.base.box(2, 0).value, value);
}

// New clears the boxes a group test file keeps; the advanced window's
// normal transients and power failure boxes, which no file holds, stay.
void TestGroupTestFile::ms704NewKeepsTheBoxesNoFileHolds()
{
    FirmwareFixture fx;
    Ms704Selection s = MakeMs704Selection();
    for (int g = 0; g < s.base.groups.size(); ++g)
        s.base.box(g, 0).value = 1;
    // The path need not exist: New only empties the name and clears boxes, without touching a
    // file.
    QString current = "/data/adv.704", dialogName;
    GroupFileMenu menu{s.base, current, dialogName, CurrentFirmwareFacts(), {}};
    menu.New();
    QVERIFY(current.isEmpty());
    QStringList ticked;
    for (int g = 0; g < s.base.groups.size(); ++g)
        if (s.base.box(g, 0).ticked())
            ticked << s.base.groups.at(g).arrayName;
    // With the first box of every group ticked beforehand, an exact list catches both a group
    // cleared wrongly and one left ticked wrongly.
    QCOMPARE(ticked, QStringList({"chkTransients", "chkPowerFail"}));
}

void TestGroupTestFile::boxValueByItsFirstOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("1 ticks") << "1" << 1;
    QTest::newRow("0 clears") << "0" << 0;
    QTest::newRow("a word is refused") << "yes" << -1;
    QTest::newRow("a letter for the 1 is refused") << "l" << -1;
    // Digits without a 1 count as cleared, so "2" gives 0 and not the greyed state, which is
    // written "01": there the first 1 is in second place, giving 2. A first 1 in third place is
    // refused, as badValuesRefuseTheFile_data shows.
    QTest::newRow("2 clears") << "2" << 0;
    QTest::newRow("11 ticks") << "11" << 1;
    QTest::newRow("01 greys") << "01" << 2;
}

// A box takes the place of the first "1" in its text (0 when there is none),
// in either window kind: the rest of the file loads with it. A text that is
// not digits is refused naming the box's key (value -1), and nothing loads:
// read as cleared, its test would be skipped without a word.
void TestGroupTestFile::boxValueByItsFirstOne()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    FirmwareFixture fx;
    QTemporaryDir dir;
    const QString path = dir.filePath("adv.704");
    Ms704Selection s = MakeMs704Selection();
    s.base.box(0, 0).value = 1;
    // This second box and eut are the witnesses for the rest of the file: they must arrive when
    // the edited text is accepted.
    s.base.box(0, 1).value = 1;
    s.base.eut = "PSU-9";
    QVERIFY(SaveTestFile(s.base, path));
    QVERIFY(WritePrivateProfileString("Normal State test", s.base.box(0, 0).caption, text, path));
    Ms704Selection back = MakeMs704Selection();
    // Starts ticked only when 0 is expected, so in each accepted row the load has to change the
    // box; for "01" it goes from 0 to 2.
    back.base.box(0, 0).value = value == 0 ? 1 : 0;
    QString error;
    if (value < 0) {
        const int shown = back.base.box(0, 0).value;
        QVERIFY(!LoadTestFile(back.base, CurrentFirmwareFacts(), path, &error));
        QVERIFY2(error.contains(s.base.box(0, 0).caption) && error.contains("adv.704"), qPrintable(error));
        QCOMPARE(back.base.box(0, 0).value, shown);
        // The file holds "PSU-9", so finding the eut of a new selection shows that nothing was
        // taken before the refusal.
        QCOMPARE(back.base.eut, MakeMs704Selection().base.eut);
        return;
    }
    QVERIFY2(LoadTestFile(back.base, CurrentFirmwareFacts(), path, &error), qPrintable(error));
    QCOMPARE(back.base.box(0, 0).value, value);
    QCOMPARE(back.base.box(0, 1).value, 1);
    QCOMPARE(back.base.eut, QString("PSU-9"));

    // Only accepted texts get this far, since refused rows have returned. The same text now goes
    // through a .160 file, into the first Emergency State box, to show that the reading rule does
    // not depend on the window kind.
    const QString rtca = dir.filePath("run.160");
    FirmwareSelection d = MakeDo160Selection();
    d.eut = "PSU-9";
    QVERIFY(SaveTestFile(d, rtca));
    QVERIFY(WritePrivateProfileString("Emergency State test", d.box(1, 0).caption, text, rtca));
    FirmwareSelection dback = MakeDo160Selection();
    QVERIFY2(LoadTestFile(dback, CurrentFirmwareFacts(), rtca, &error), qPrintable(error));
    QCOMPARE(dback.box(1, 0).value, value);
    QCOMPARE(dback.eut, QString("PSU-9"));
}

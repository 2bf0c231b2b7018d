#pragma once
// The windows that open and save files of their own, each driven through its
// File menu, with helpers to write and read back a folder of files. Shared by
// the tests that save, open and save again.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmRJrs.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/TableTestHelpers.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <mainwindow/SetupFiles.h>
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmLimitEdit.h>
#include <support/FakeClock.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScriptedDialogs.h>
#include <transients/SequenceGrid.h>
#include <transients/TransientsWindows.h>
#include <transients/StepGrid.h>
#include <transients/frmMacro.h>
#include <transients/frmModulation.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrans.h>
#include <transients/frmTrnstList.h>
#include <functional>
#include <memory>
#include <vector>

namespace filewindows {

// Every opener the rows' windows need, registered once.
inline void registerFileWindowOpeners()
{
    static const bool registered = [] {
        RegisterTransientsWindows();
        RegisterMeasurementWindows();
        RegisterIecWindows();
        RegisterFirmwareTestWindows();
        RegisterCalibrationWindows();
        RegisterSwitchingWindows();
        RegisterTableWindows();
        return true;
    }();
    Q_UNUSED(registered);
}

// The window `name` as its menu item opens it (the registry's opener, with
// the attributes, the parent and the door it gives), held by the row: deleted
// as its last holder goes, as a window the row built would be. A registered
// window is one instance of its kind, so the rows take one at a time: a
// window of that name still there from before (two rows would hold it), or
// one the opener does not bring up, ends the test program.
template <class W> std::shared_ptr<W> openedForRow(const QString& name)
{
    registerFileWindowOpeners();
    if (!QTest::qWaitFor([] { return !RegistryWindowsAwaitDeletion(); }, 5000))
        qFatal("windows closed before %s still await deletion after 5 s", qPrintable(name));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && OpenedByRegistry(w))
            qFatal("%s is still there from before: a row's window is one of its kind at a time", qPrintable(name));
    W* w = OpenAsTheMenuDoes<W>(name);
    if (!w || !OpenedByRegistry(w))
        qFatal("%s does not open through its menu's opener", qPrintable(name));
    return std::shared_ptr<W>(w);
}

using Files = QMap<QString, QByteArray>;
// Files to write, the first one the file opened; a name ending in "/" is a
// folder.
using FileList = std::vector<std::pair<QString, QByteArray>>;

// A window as its File menu drives it; the file dialogs and questions are
// answered by the scripted dialogs.
struct Window {
    std::shared_ptr<QWidget> widget;
    std::shared_ptr<void> keep;  // what the window needs while it lives
    std::function<void()> fill;  // some program of its own, not the defaults
    std::function<void()> open, save, saveAs, fileNew;
};

// The window's own program saved as `good` and opened again, as the
// operator works on it. Fails the test when nothing was saved.
inline void SaveAndReopen(Window& w, ScriptedDialogs& dlg, const QString& good)
{
    w.fill();
    dlg.files.push_back(good);
    w.saveAs();
    QVERIFY2(QFileInfo(good).size() > 0, "the good file was not saved");
    dlg.files.push_back(good);
    w.open();
}

// What File > New does with the file Save writes to: no New at all; the
// file dropped, so Save asks for a name; the file kept, so Save writes the
// cleared program to the file last opened or saved.
enum class NewFile { None, AsksForAName, KeepsTheFile };

struct Row {
    const char* name;
    QString good;                                      // the good file's name
    std::function<Window()> make;
    std::function<FileList(const QByteArray& good)> damaged;
    FileList wrongType;
    NewFile newFile = NewFile::AsksForAName;
};

inline QByteArray cutShort(const QByteArray& b, int keep) { return b.left(keep < 0 ? b.size() + keep : keep); }

template <class W> Window windowOf(std::shared_ptr<W> w)
{
    Window win;
    win.widget = w;
    win.open = [w] { w->mnuFOpen_Click(); };
    win.save = [w] { w->mnuFSave_Click(); };
    win.fileNew = [w] { w->mnuFNew_Click(); };
    return win;
}

// A firmware window with one test of a filed group ticked.
template <class W> Window firmwareWindow(const QString& name, int group)
{
    auto w = openedForRow<W>(name);
    Window win = windowOf(w);
    win.saveAs = [w] { w->mnuFSAs_Click(); };
    win.fill = [w, group] {
        w->selection.box(group, 0).value = 1;
        w->refreshFromSelection();
    };
    return win;
}

// The window on a copy of the shipped libraries, showing the steps of its
// first test.
inline Window tableWindow(tables::ProfileBinding (*binding)())
{
    static const auto lib = [] {
        auto dir = std::make_shared<QTemporaryDir>();
        CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), dir->path());
        return dir;
    }();
    // The registered windows take their libraries from the copy while the
    // row holds the window.
    SetTableLibraryFolder(lib->path());
    auto w = openedForRow<frmTestTables>(binding().data->windowName);
    Window win = windowOf(w);
    win.keep = std::shared_ptr<void>(lib.get(), [](void*) { SetTableLibraryFolder({}); });
    win.saveAs = [w] { w->mnuFSAs_Click(); };
    win.fill = [w] {
        auto* steps = w->findChild<QTableWidget*>(QStringLiteral("grdSettings"));
        QVERIFY(steps);
        w->grdTestNumbers_Click(1);
        QVERIFY(steps->rowCount() > 0 && steps->columnCount() > 2);
        steps->item(0, 2)->setText(QStringLiteral("110.0"));
    };
    return win;
}

// The steady-state setup: the File menu of the main window's setup.
struct SetupMenu {
    bool panelReady = true, initBusy = false, loadingSetup = false;
    QString fileName;
    SetupPanel panel{panelReady, initBusy, loadingSetup, fileName, {}};
};

inline const FileList kTableWrongType = {{"notes.txt", "[Setup]\r\nVolt=120\r\n"}};
inline const FileList kTableDamaged = {{"bad.ini", "[Dimensions]\r\nNoRows=2\r\nNoCols=999\r\nDescription=Other\r\n"}};

inline const std::vector<Row>& rows()
{
    static const std::vector<Row> list = {
        {"transient program", "good.tls",
         [] {
             auto w = openedForRow<frmTrans>(QStringLiteral("frmTrans"));
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFAs_Click(); };
             win.fill = [w] {
                 w->txtComment->setText("Two dips");
                 const QStringList steps[] = {{"V Srg/Sag", "0.5", "80", "", "", "", ""},
                                              {"Delay", "1", "", "", "", "", ""}};
                 for (int r = 1; r <= 2; ++r) {
                     for (int c = 0; c < steps[r - 1].size(); ++c)
                         w->grid().setText(r, c + 1, steps[r - 1].at(c));
                     w->grid().setRowType(r, steps::StepTypeIndex(steps[r - 1].at(0)));
                     w->SetRowCells(r);
                 }
             };
             return win;
         },
         [](const QByteArray& good) { return FileList{{"cut.tls", cutShort(good, -20)}}; },
         FileList{{"notes.tls", "[Setup]\r\nVolt=120\r\n"}}},

        {"transient list", "good.trl",
         [] {
             auto w = openedForRow<frmTrnstList>(QStringLiteral("frmTrnstList"));
             w->Form_Activate();
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFAs_Click(); };
             win.fill = [w] {
                 w->txtComment->setText("Three points");
                 for (int r = 1; r <= 3; ++r)
                     w->setCell(r, 1, QString::number(r * 0.5, 'f', 2));
             };
             return win;
         },
         [](const QByteArray& good) { return FileList{{"cut.trl", cutShort(good, -30)}}; },
         FileList{{"notes.txt", "volt 120\r\n"}}},

        {"sequencer", "good.seq",
         [] {
             auto w = openedForRow<frmSequencer>(QStringLiteral("frmSequencer"));
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFSAs_Click(); };
             win.fill = [w] {
                 w->txtTestedBy->setText("Ann");
                 w->txtComment->setText("Bench 2");
                 w->grdSequence->item(sequence::StepRow(1) - 1, 1)->setText("120");
             };
             return win;
         },
         // An unreadable grid file beside a readable companion with other
         // user data.
         [](const QByteArray&) {
             return FileList{{"bad.seq", "not a sequence\r\n"},
                             {"bad.ini", "[UserData]\r\nTestedBy=Mallory\r\nEUT=Pump\r\nComment=Other\r\n"}};
         },
         FileList{{"notes.seq", "[Setup]\r\nVolt=120\r\n"}}},

        {"IEC 61000-4-11 test", "good.411",
         [] {
             auto w = openedForRow<frmIEC411Test>(QStringLiteral("frmIEC411Test"));
             w->measTimer()->stop();
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFSAs_Click(); };
             win.fill = [w] {
                 IecTestTables& t = w->run().tables;
                 t.SeqRepeat = 3;
                 t.SeqDuration = 10;
                 t.SeqNumberDips = 2;
                 t.FallTimeVar = 2;
                 t.HoldTimeVar = 1;
                 t.RiseTimeVar = 2;
                 for (int r = 0; r < 2; ++r) {
                     t.TestLevel[size_t(r)] = 40 + 30 * r;
                     t.CycleTime[size_t(r)] = 10;
                     t.StartPhase[size_t(r)] = 90;
                     t.GapDelay[size_t(r)] = 5;
                 }
                 w->FillSequenceGrid(w->currentMode());
                 w->txtTestedBy->setText("Ann");
                 w->txtEUT->setText("Lamp");
                 w->txtParm[0]->setText("230");
                 w->txtParm[1]->setText("50");
             };
             return win;
         },
         // Reading stops at the second dip row, after values of its own.
         [](const QByteArray&) {
             return FileList{{"bad.411", "[IEC-1000-4-11]\r\nSeqRepeat=3\r\nSeqNumberDips=2\r\nTestLevel0=30\r\n"
                                         "StartPhase1=abc\r\n[Pretest]\r\nIncludePeak=1\r\nDelay=4\r\n"
                                         "[UserData]\r\nTestedBy=Bob\r\n[Nominal]\r\nVolt_RMS=115\r\n"},
                             {"bad.411_User", "[UserData]\r\nTestedBy=Carl\r\nEUT=Pump\r\n"}};
         },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}, NewFile::KeepsTheFile},

        {"modulation", "good.mod",
         [] {
             auto w = openedForRow<frmModulation>(QStringLiteral("frmModulation"));
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFSAs_Click(); };
             win.fill = [w] { w->txtVNom[0]->setText("110.0"); };
             return win;
         },
         // A folder of that name cannot be read.
         [](const QByteArray&) { return FileList{{"bad.mod/", {}}}; },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},

        {"command macro", "good.txt",
         [] {
             auto w = openedForRow<frmMacro>(QStringLiteral("frmMacro"));
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFSAs_Click(); };
             win.fill = [w] { w->lstMacro->addItems({"volt 120", "outp on"}); };
             return win;
         },
         // Any text file is a macro: there is no file of a wrong type.
         [](const QByteArray&) { return FileList{{"bad.txt/", {}}}; },
         FileList{}},

        {"harmonic limit set", "good.hlm",
         [] {
             auto w = openedForRow<frmLimitEdit>(QStringLiteral("frmLimitEdit"));
             Window win;
             win.widget = w;
             win.open = [w] { w->mnuOpen->trigger(); };
             win.save = [w] { w->mnuSave->trigger(); };
             win.saveAs = [w] { w->mnuSaveAs->trigger(); };
             win.fill = [w] { w->txtComment->setText("Class A"); };
             return win;
         },
         // A harmonic number out of range after a limit of its own.
         [](const QByteArray&) { return FileList{{"bad.hlm", "\"Other\"\r\n1\r\n5,2,4.5\r\n-2,1,2.5\r\n"}}; },
         FileList{{"notes.hlm", "volt 120\r\n"}}, NewFile::None},

        {"DO-160 group file", "good.160", [] { return firmwareWindow<frmRTCA>(QStringLiteral("frmRTCA"), 2); },
         [](const QByteArray&) {
             return FileList{{"bad.160", "[General Settings]\r\nTest_Standard=abc\r\nEurocae_Group=0\r\n"
                                         "[UserData]\r\nEUT=Other\r\n"}};
         },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},
        {"legacy MIL-STD-704 group file", "good.704", [] { return firmwareWindow<frmMil704>(QStringLiteral("frmMil704"), 0); },
         [](const QByteArray&) {
             return FileList{{"bad.704", "[General Settings]\r\nTest_Standard=abc\r\n[UserData]\r\nEUT=Other\r\n"}};
         },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},
        {"advanced MIL-STD-704 group file", "good.704", [] { return firmwareWindow<frmMS704>(QStringLiteral("frmMS704"), 2); },
         [](const QByteArray&) {
             return FileList{{"bad.704", "[General Settings]\r\nTest_Standard=abc\r\n[UserData]\r\nEUT=Other\r\n"}};
         },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},

        {"DO-160 test table", "good.ini",
         [] { return tableWindow(tables::Do160); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},
        {"MIL-STD-704 test table", "good.ini", [] { return tableWindow(tables::Ms704); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},
        {"ABD0100 test table", "good.ini", [] { return tableWindow(tables::Abd); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},
        {"A350 test table", "good.ini", [] { return tableWindow(tables::A350); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},
        {"AMD24 test table", "good.ini", [] { return tableWindow(tables::Amd24); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},
        {"B787 test table", "good.ini", [] { return tableWindow(tables::B787); },
         [](const QByteArray&) { return kTableDamaged; }, kTableWrongType},

        {"switching user test file", "good.ABD0100_1_8",
         [] {
             auto w = openedForRow<frmABD0100Dips>(QStringLiteral("frmABD0100Dips"));
             Window win = windowOf(w);
             win.saveAs = [w] { w->mnuFSAs_Click(); };
             win.fill = [w] {
                 auto* repeat = w->findChild<QLineEdit*>(QStringLiteral("txtRepeat"));
                 QVERIFY(repeat);
                 repeat->setText(QStringLiteral("3"));
             };
             return win;
         },
         [](const QByteArray&) {
             return FileList{{"bad.ABD0100_1_8", "[UserSettings]\r\nVnom=abc\r\nRepeat=7\r\n"}};
         },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},

        {"steady-state setup", "good.stp",
         [] {
             auto menu = std::make_shared<SetupMenu>();
             Window win;
             win.keep = menu;
             win.widget = std::make_shared<QWidget>();
             win.open = [menu] { FileOpen(menu->panel); };
             win.save = [menu] { FileSave(menu->panel); };
             win.saveAs = [menu] { FileSaveAs(menu->panel); };
             win.fileNew = [menu] { FileNew(menu->panel); };
             win.fill = [] {
                 gThreePhase = PhaseMode::Single;
                 gPhaseSettings[0].ACVolt = 120.5f;
                 gPhaseSettings[0].CurrLimit = 4;
             };
             return win;
         },
         [](const QByteArray& good) { return FileList{{"cut.stp", cutShort(good, -8)}}; },
         FileList{{"notes.txt", "[Setup]\r\nVolt=120\r\n"}}},
    };
    return list;
}

// The calibration data window: its Save asks for a name each time.
inline const Row& calibrationRow()
{
    static const Row row{"calibration data", "good.cal",
                         [] {
                             auto w = openedForRow<frmRJrs>(QStringLiteral("frmRJrs"));
                             Window win;
                             win.widget = w;
                             win.open = [w] { w->cmdLoadCalData_Click(); };
                             win.saveAs = [w] { w->cmdSaveCalData_Click(); };
                             win.save = win.saveAs;
                             win.fill = [w] {
                                 CalCoefficients c;
                                 c.out = {"2600.5", "2601.25", "2599.75"};
                                 c.meas = {"1.0125", "1.0250", "0.9875", "2.5", "2.25", "2.75"};
                                 c.measSPhase = "7.5";
                                 c.phase = {"0.5", "-0.25", "1.125"};
                                 w->setCoefficients(c);
                             };
                             return win;
                         },
                         {}, {}, NewFile::None};
    return row;
}

inline Files snapshot(const QString& folder)
{
    Files f;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            f.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return f;
}

// Before each window: the source state is fresh (the simulated three-phase
// source), no command service is left over, nor the transient autosave file.
inline void freshWindowState()
{
    ResetForWindowTest();
    ResetCommandServicesForTests();
    SimulatedThreePhaseSource();
    QFile::remove(frmTrans::AutosaveFile());
}

// Fails the test when two snapshots differ: a file only in one of them, or
// one whose bytes differ (both shown, under the given heading).
inline void compareFiles(const Files& actual, const Files& expected, const QString& differs)
{
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(actual.value(it.key()) == it.value(),
                 qPrintable(it.key() + " " + differs + ":\n" + QString::fromLatin1(it.value()) + "\n-- to --\n"
                            + QString::fromLatin1(actual.value(it.key()))));
}

inline void write(const QString& folder, const FileList& files)
{
    for (const auto& [name, bytes] : files) {
        if (name.endsWith('/')) {
            QDir(folder).mkpath(name);
            continue;
        }
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
}

}  // namespace filewindows

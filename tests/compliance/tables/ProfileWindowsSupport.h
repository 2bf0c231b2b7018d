/*
 * Sets up window tests that pick a standard by name: a folder of library files, the source
 * settings, and lookups from the name to the window profile and the remembered library position.
 * The source settings are process-wide globals that carry over between tests, so the reset has to
 * run first and the source set-up after it, before a window is opened. The remaining helpers
 * photograph an open window or read its table choices.
 */
#pragma once
#include "transients/ListFixture.h"
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <compliance/tables/profiles/Do160Profile.h>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QtTest>
#include <optional>
#include <platform/Paths.h>
#include <support/FakeClock.h>
#include <support/ValueBoxes.h>

using namespace tables;

namespace {

// A program folder holding a copy of one standard's fixture library.
struct FixtureFolder {
    QTemporaryDir dir;
    // The DO-160 library keeps its folder name below the root, while the files of another
    // standard's fixture go straight into the root with their relative paths.
    explicit FixtureFolder(const QString& standard)
    {
        // DO-160 opens on the library shipped with the program.
        if (standard == "DO160")
            CopyFolderTree(QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("DO160_RevF"),
                           dir.filePath("DO160_RevF"));
        else
            CopyFolderTree(QFINDTESTDATA("fixtures/" + standard), dir.path());
    }
    QString path() const { return dir.path(); }
};

inline void threePhaseSource()
{
    // Only the program's own globals change here; an emulated source has to be set to match
    // separately. The 115 V per phase lies below the 150 V limit of the low range.
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = false;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

// Returns the address of the global itself, so a test can set the position before opening a window
// and read it afterwards. A name not compared here gets the B787 position.
inline int* storedRevision(const QString& standard)
{
    if (standard == "MS704")
        return &gMs704TestRev;
    if (standard == "ABD")
        return &gAbdTestRev;
    if (standard == "A350")
        return &gA350TestRev;
    if (standard == "AMD24")
        return &gAmd24TestRev;
    return &gB787TestRev;
}

// The simulated three-phase source without a link and a fresh per-user
// folder, for a window on the shipped libraries.
struct ShippedLibrarySetup {
    FakeClock clock;
    QTemporaryDir user;
    ScriptedDialogs dlg;
    ShippedLibrarySetup()
    {
        qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
        // threePhaseSource leaves the link kind alone, so it is chosen here.
        gInterfaceType = LinkKind::None;
        threePhaseSource();
    }
};

inline ProfileBinding bindingOf(const QString& standard)
{
    if (standard == "MS704")
        return Ms704();
    if (standard == "ABD")
        return tables::Abd();
    if (standard == "A350")
        return A350();
    if (standard == "AMD24")
        return Amd24();
    if (standard == "DO160")
        return Do160();
    return B787();
}

// The emulated source, three phases at 400 Hz and 115 V, output on.
inline void emulatedThreePhaseSource(ListFixture& fx)
{
    // Program and emulated source get the same values, because a window reads the source's set-up
    // back when it is activated and would replace settings held only in the program.
    threePhaseSource();
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
}

// The result is nullptr if the name cannot be opened or no visible window bears it, so check it
// before use.
inline frmTestTables* openWindow(const QString& name) { return OpenTableWindow(name); }

// With TORVIMO_SCREENSHOTS set: the window's first two pages as PNG files.
inline void shoot(frmTestTables& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    auto* tabs = w.findChild<QTabWidget*>("tabSections");
    for (int page : {0, 1}) {
        tabs->setCurrentIndex(page);
        // Lets the page just selected be laid out and painted before it is grabbed.
        QCoreApplication::processEvents();
        w.grab().save(QDir(dir).filePath(QString("%1_%2.png").arg(name).arg(page)));
    }
    tabs->setCurrentIndex(0);
}

inline QStringList captions(frmTestTables& w)
{
    QStringList out;
    // Ends at the first number without a button, so later ones after a gap are not listed. A
    // disabled button is marked with a minus: "Normal" becomes "-Normal".
    for (int k = 0;; ++k) {
        auto* b = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(k));
        if (!b)
            return out;
        out << (b->isEnabled() ? "" : "-") + b->text();
    }
}


// The program's state as a profile-window test starts it: the windows the
// last test closed are gone first.
inline void ResetForProfileWindowTest()
{
    // deleteLater only posts an event, so it is delivered here by hand. Doing it before the reset
    // means that whatever the closing windows still change is reset too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetSourceStateForTests();
    gAppTitle = "Torvimo";
    gDecimalChar = '.';
}
}  // namespace

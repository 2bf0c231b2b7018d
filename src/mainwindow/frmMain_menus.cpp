// The main window's menus, the toolbar dispatch and what each menu item does
// around the window it opens.
#include "HeldActions.h"
#include "MenuLogic.h"
#include "SetupFiles.h"
#include "frmConfig.h"
#include "frmMain.h"
#include <compliance/tables/TableSettings.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Gates.h>
#include <core/InputHold.h>
#include <core/InterfaceSettings.h>
#include <core/LinkHealth.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/UiHooks.h>
#include <core/ui/Help.h>
#include <core/ui/frmAbout.h>
#include <core/ui/frmDisplayLCD.h>
#include <core/ui/ModalWindow.h>
#include <memory>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInit.h>
#include <core/ui/frmInter.h>
#include <core/ui/frmModels.h>
#include <core/ui/frmSelfTest.h>
#include <core/ui/frmViewer.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QSignalBlocker>
#include <QPrinter>
#include <QToolBar>
#include <algorithm>

namespace {
// The hourglass from before a window is shown until the handler ends.
struct BusyPointer {
    // Qt keeps override cursors on a stack, so the one pushed here is popped exactly once by the
    // destructor, on early returns too. Declare it as a named local: an unnamed temporary would be
    // destroyed at its own semicolon and the hourglass would vanish before the window opens.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};
}

// One name does three jobs: it is the action's object name, its key for SetMenuItem and menuItem,
// and the key runMenuItem uses to tell quiet items from waiting ones. Renaming an item therefore
// means changing it in the quiet list and the toolbar table as well. The action is returned so
// that the caller can add a shortcut.
QAction* frmMain::addMenuItem(QMenu* menu, const QString& name, const QString& caption, void (frmMain::*handler)())
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    // The click never calls the handler directly but goes through runMenuItem, which decides
    // whether it must wait. Name and handler are captured by value because both are parameters
    // that are gone when the click comes.
    connect(a, &QAction::triggered, this, [this, name, handler] { runMenuItem(name, handler); });
    SetMenuItem(name, a);
    return a;
}

// The test is on the item's name, not its caption. A name missing from the list counts as one that
// talks to the source, so forgetting to list a new quiet item only makes it wait, while listing
// one that talks would let it cut into a run.
bool frmMain::ActsWithoutTraffic(const QString& item)
{
    // Each sends nothing to the source as it opens (the table test beside a
    // run checks it); Exit stops a run in progress itself.
    static const QStringList quiet = {
        "mnuFPrintSet", "mnuFExit", "mnuOViewer", "mnuOGuiSettings", "mnuHContents", "mnuHAbout",
    };
    return quiet.contains(item);
}

// Turns a caption into a status line. "Save &As..." loses its mnemonic mark and then its three
// dots, and gives "Waiting for the test in progress to end before Save As opens."
QString frmMain::MenuItemWaitsText(const QString& caption)
{
    QString shown = caption;
    // Removes the mark wherever it stands, so "EN/IE&C 61000-4-11" reads "EN/IEC 61000-4-11". A
    // doubled mark meant to show a literal ampersand would be lost too.
    shown.remove(QLatin1Char('&'));
    if (shown.endsWith(QStringLiteral("...")))
        shown.chop(3);
    return QStringLiteral("Waiting for the test in progress to end before ") + shown + QStringLiteral(" opens.");
}

// The common gate for menu items and toolbar buttons. Quiet items run at once; any other is handed
// to WhenNoRunInProgress, and its name stays in mWaitingItems until its turn comes, so repeated
// picks lead to one opening.
void frmMain::runMenuItem(const QString& name, void (frmMain::*handler)())
{
    // An item that talks to the source as it opens its window would talk
    // between the steps of a run in progress, or inside another request's
    // wait: it waits for that to end, and acts then.
    if (ActsWithoutTraffic(name)) {
        (this->*handler)();
        return;
    }
    if (mWaitingItems.contains(name))
        return;  // picked again while it waits
    // The name goes in before the call below because the callback, which takes it out again, may
    // run inside that call. Added afterwards, it would stay in the list and block the item from
    // then on.
    mWaitingItems << name;
    // The text is built once and captured, so the callback can later recognise its own message.
    // Without a registered action the bare name stands in for the caption.
    const QString waits = MenuItemWaitsText(menuItem(name) ? menuItem(name)->text() : name);
    const bool now = WhenNoRunInProgress(this, [this, name, handler, waits] {
        mWaitingItems.removeAll(name);
        // The panel is cleared only while it still shows this item's message; a text written since
        // by something else is left alone. This happens before the handler runs, so whatever the
        // handler writes there is kept.
        if (statusPanelText(1) == waits)
            ui::SetStatusText(1, QString());
        (this->*handler)();
    });
    // Shown only when the action was put off. If it has already run, writing this would leave a
    // waiting message that nothing clears.
    if (!now)
        ui::SetStatusText(1, waits);
}

void frmMain::BuildMenus()
{
    // Emptying the bar first keeps a second call from adding the titles again beside the old ones.
    QMenuBar* bar = menuBar();
    bar->clear();
    // A menu is registered through its menuAction, since SetMenuItem takes an action; that action
    // stands for the title in the bar or for the submenu's entry. The menu is returned so that the
    // call can wrap addMenu.
    auto named = [this](QMenu* m, const QString& name) {
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        SetMenuItem(name, m->menuAction());
        return m;
    };
    // Only separators that must be found by name go through here. The others are added with
    // addSeparator directly and cannot be looked up.
    auto separator = [this](QMenu* m, const QString& name) {
        QAction* s = m->addSeparator();
        s->setObjectName(name);
        SetMenuItem(name, s);
    };

    mnuFile = named(bar->addMenu("&File"), "mnuFile");
    // QKeySequence::New, Open and Save follow the platform's own keys. A shortcut triggers the
    // same action as a click, so it waits in the same way.
    addMenuItem(mnuFile, "mnuFNew", "&New", &frmMain::mnuFNew_Click)->setShortcut(QKeySequence::New);
    addMenuItem(mnuFile, "mnuFOpen", "&Open", &frmMain::mnuFOpen_Click)->setShortcut(QKeySequence::Open);
    addMenuItem(mnuFile, "mnuFSave", "&Save", &frmMain::mnuFSave_Click)->setShortcut(QKeySequence::Save);
    addMenuItem(mnuFile, "mnuFAs", "Save &As...", &frmMain::mnuFAs_Click);
    mnuFile->addSeparator();
    addMenuItem(mnuFile, "mnuFPrintSet", "&Printer Setup...", &frmMain::mnuFPrintSet_Click);
    mnuFile->addSeparator();
    MarkProgramExit(addMenuItem(mnuFile, "mnuFExit", "E&xit", &frmMain::mnuFExit_Click));

    mnuSource = named(bar->addMenu("&Source"), "mnuSource");
    addMenuItem(mnuSource, "mnuSTrans", "&Transient List Editor...", &frmMain::mnuSTrans_Click);
    addMenuItem(mnuSource, "mnuSListEdit", "&Direct Transient Control...", &frmMain::mnuSListEdit_Click);
    addMenuItem(mnuSource, "mnuSSequencer", "&Output Sequencer...", &frmMain::mnuSSequencer_Click);
    addMenuItem(mnuSource, "frmSModulation", "Mod&ulation...", &frmMain::frmSModulation_Click);
    mnuSource->addSeparator();
    addMenuItem(mnuSource, "mnuSInit", "&Power-on Settings...", &frmMain::mnuSInit_Click);
    addMenuItem(mnuSource, "mnuSModel", "&Model...", &frmMain::mnuSModel_Click);
    addMenuItem(mnuSource, "mnuSConf", "&Configuration...", &frmMain::mnuSConf_Click);
    addMenuItem(mnuSource, "mnuSInter", "&Interface...", &frmMain::mnuSInter_Click);
    QMenu* cal = named(mnuSource->addMenu("C&alibration"), "mnuSCal");
    addMenuItem(cal, "mnuSCalOutput", "&Output...", &frmMain::mnuSCalOutput_Click);
    addMenuItem(cal, "mnuSCalMeas", "&Measurements...", &frmMain::mnuSCalMeas_Click);
    addMenuItem(cal, "mnuSCalRep", "&Report...", &frmMain::mnuSCalRep_Click);
    addMenuItem(cal, "mnuSCalCheck", "&Check output...", &frmMain::mnuSCalCheck_Click);
    addMenuItem(cal, "mnuSCalHFVolt", "HF &Output...", &frmMain::mnuSCalHFVolt_Click);
    addMenuItem(mnuSource, "mnuSSelftest", "Selftest...", &frmMain::mnuSSelftest_Click);
    addMenuItem(mnuSource, "mnuSDisplay", "Display...", &frmMain::mnuSDisplay_Click);

    mnuWave = named(bar->addMenu("&Waveforms"), "mnuWave");
    addMenuItem(mnuWave, "mnuWHarm", "&Harmonics...", &frmMain::mnuWHarm_Click);
    addMenuItem(mnuWave, "mnuWArb", "&Arbitrary...", &frmMain::mnuWArb_Click);
    addMenuItem(mnuWave, "mnuWLibrary", "&Disk Library...", &frmMain::mnuWLibrary_Click);

    mnuMeas = named(bar->addMenu("&Measurements"), "mnuMeas");
    addMenuItem(mnuMeas, "mnuMStand", "&Standard...", &frmMain::mnuMStand_Click);
    addMenuItem(mnuMeas, "mnuMAnal", "&Analysis...", &frmMain::mnuMAnal_Click);
    addMenuItem(mnuMeas, "mnuMWave", "&Waveform...", &frmMain::mnuMWave_Click);
    separator(mnuMeas, "mnuMBar2");
    addMenuItem(mnuMeas, "mnuMWattHour", "WattHour", &frmMain::mnuMWattHour_Click);
    mnuMeas->addSeparator();
    addMenuItem(mnuMeas, "mnuMData", "Data &Log Files...", &frmMain::mnuMData_Click);

    mnuApps = named(bar->addMenu("&Applications"), "mnuApps");
    QMenu* rtca = named(mnuApps->addMenu("&RTCA/DO-160"), "mnuARTCA");
    // The suffix in these captions matches the path taken: the (FW) items go through
    // runFirmwareTest with its mode check and questions, the (SW) items through openTableWindow.
    addMenuItem(rtca, "mnuADO160RevD", "Revision D (FW)", &frmMain::mnuADO160RevD_Click);
    addMenuItem(rtca, "mnuADO160RevE", "Revision E,F,G (SW)", &frmMain::mnuADO160RevE_Click);
    addMenuItem(rtca, "mnuARTCADCRipple", "DC Ripple Test", &frmMain::mnuARTCADCRipple_Click);
    QMenu* mil = named(mnuApps->addMenu("&MIL-STD-704"), "mnuAMil");
    addMenuItem(mil, "mnuAMilLegacy", "Revisions &D-E (FW)", &frmMain::mnuAMilLegacy_Click);
    addMenuItem(mil, "mnuAMS704Tables", "Revisions &A-F (SW)", &frmMain::mnuAMS704Tables_Click);
    addMenuItem(mil, "mnuAMilAdvanced", "Revisions A-F (FW)", &frmMain::mnuAMilAdvanced_Click);
    QMenu* abd = named(mnuApps->addMenu("&Airbus"), "mnuAABD");
    addMenuItem(abd, "mnuAAirbusABDTables", "ABD0100.1.8 Tables", &frmMain::mnuAAirbusABDTables_Click);
    addMenuItem(abd, "mnuAAirbusABDTransients", "ABD Switching Transients", &frmMain::mnuAAirbusABDTransients_Click);
    separator(abd, "mnuAABDBar1");
    addMenuItem(abd, "mnuAABDA350Tables", "ABD 0100.1.8.1 A350", &frmMain::mnuAABDA350Tables_Click);
    separator(abd, "mnuAABDBar2");
    addMenuItem(abd, "mnuAAirbusAMDTables", "AMD24 Tables", &frmMain::mnuAAirbusAMDTables_Click);
    QMenu* boeing = named(mnuApps->addMenu("&Boeing"), "mnuABoeing");
    addMenuItem(boeing, "mnuAB787Tables", "787B3-0147", &frmMain::mnuAB787Tables_Click);
    separator(mnuApps, "mnuABar1");
    addMenuItem(mnuApps, "mnuAIEC411", "EN/IE&C 61000-4-11", &frmMain::mnuAIEC411_Click);

    mnuOptions = named(bar->addMenu("&Options"), "mnuOptions");
    addMenuItem(mnuOptions, "mnuOViewer", "&Bus Monitor", &frmMain::mnuOViewer_Click);
    addMenuItem(mnuOptions, "mnuOMacros", "Command &Macros", &frmMain::mnuOMacros_Click);
    addMenuItem(mnuOptions, "mnuOReports", "Test &Report Setup...", &frmMain::mnuOReports_Click);
    addMenuItem(mnuOptions, "mnuOGuiSettings", "&GUI Settings...", &frmMain::mnuOGuiSettings_Click);

    mnuHelp = named(bar->addMenu("&Help"), "mnuHelp");
    addMenuItem(mnuHelp, "mnuHContents", "&Contents...", &frmMain::mnuHContents_Click);
    addMenuItem(mnuHelp, "mnuHAbout", "&About...", &frmMain::mnuHAbout_Click);
}

// ---- shared steps ----

void frmMain::refreshPanel()
{
    // mPanelReady is down while InitControls fills the controls. The fill is skipped while
    // mInitBusy says that one is already under way, which keeps it from being entered twice.
    mPanelReady = false;
    if (!mInitBusy)
        InitControls();
    mPanelReady = true;
}

void frmMain::reReadAndRefresh()
{
    // Without a link there are no settings to read back, and the panel is left as it stands.
    if (gInterfaceType == LinkKind::None)
        return;
    // The query comes before the refresh, so the controls are filled after the new settings have
    // been asked for.
    QuerySourceSettings(gModelIndex);
    refreshPanel();
}

// Three gates come before the window: a refusal that depends on the test, the low range question
// for the MIL-STD-704 tests, and the nominal confirmation. Failing any one of them ends the call
// before the toolbar or the menu is touched.
void frmMain::runFirmwareTest(FirmwareTest which, const char* window)
{
    if (const auto refusal = FirmwareTestModeRefusal(which)) {
        dialogs().message(*refusal, gAppTitle, MsgIcon::Information);
        return;
    }
    // Kept as a lambda because it runs either at once or from the answer to the question below. It
    // captures by value, as that answer may come after this function has returned; window is only
    // a pointer, so callers must pass a string that lives on, as the literals used here do.
    auto open = [this, which, window] {
        const bool nominal = which == FirmwareTest::Do160RevD ? ConfirmDo160Nominal() : ConfirmMil704Nominal();
        if (!nominal)
            return;
        // The toolbar and the Applications menu are shut off only after the confirmation, so a
        // refusal there has nothing to undo. Both are switched on again in the callback for the
        // closed window.
        if (Toolbar1)
            Toolbar1->setEnabled(false);
        if (mnuApps)
            mnuApps->setEnabled(false);
        // The test window is modal: the panel is read again once it has closed.
        OpenRegisteredWindow(window, [this] {
            // The re-read comes first, so the toolbar and menu become usable again only once the
            // panel has been refreshed.
            reReadAndRefresh();
            if (Toolbar1)
                Toolbar1->setEnabled(true);
            if (mnuApps)
                mnuApps->setEnabled(true);
        });
    };
    // DO-160 revision D skips the range question and goes straight to its nominal confirmation.
    // For the other tests an empty result from LowRangeQuestion means there is nothing to ask.
    if (which != FirmwareTest::Do160RevD) {
        if (const auto question = LowRangeQuestion()) {
            dialogs().askYesNo(*question, gAppTitle, MsgIcon::Question, false, [open](bool yes) {
                if (yes)
                    open();
            });
            return;
        }
    }
    open();
}

// Wraps a calibration window so that the ALC state found before it opens is put back when it
// closes. Nothing is remembered or opened until ConfirmCalibrationAccess calls back.
void frmMain::runCalibrationWindow(const char* window)
{
    ConfirmCalibrationAccess([this, window] {
        // Must be taken before the window opens, since the value is what gets restored afterwards.
        // The closing callback holds its own copy.
        const QString alc = RememberAlcState();
        OpenRegisteredWindow(window, [this, alc] {
            // The state is restored before the re-read, so the panel is refreshed from the source
            // as it is left and not as it was during calibration.
            SendCommand(0, "volt:alc " + alc);
            reReadAndRefresh();
        });
    });
}

// The flag belongs to the caller and is passed by reference. It is raised only when the window did
// open, and is never lowered here.
void frmMain::openTableWindow(const char* window, bool& openFlag)
{
    if (OpenRegisteredWindow(window))
        openFlag = true;
}

void frmMain::RefillWaveformLists()
{
    // Hiding the waveform group switches the refill off. isHidden looks at the group itself, so a
    // minimised main window does not stop it.
    if (!fraWave || fraWave->isHidden())
        return;
    // Each phase keeps the waveform it shows: the source's setting did not
    // change, so nothing is sent.
    for (int p = 0; p < 3; ++p) {
        QComboBox* list = cmbWave[p];
        if (!list)
            continue;
        // Read before the list is cleared, which would lose it. The waveform is found again by
        // name because its row may have moved.
        const QString shown = list->currentText();
        // Clearing, adding and selecting would each emit change signals, and a slot behind them
        // would take the refill for a choice by the user. The block lasts until the end of this
        // phase's pass.
        const QSignalBlocker block(list);
        list->clear();
        // gWaveformLast is the last index in use, so it is included, and WaveformSlots bounds the
        // array. Empty names are skipped, so rows can lag behind slots: with slot 1 empty, the
        // name in slot 2 lands in row 1.
        for (int n = 0; n <= gWaveformLast && n < WaveformSlots; ++n)
            if (!gWaveformNames[n].isEmpty())
                list->addItem(gWaveformNames[n]);
        int index = shown.isEmpty() ? -1 : list->findText(shown, Qt::MatchExactly);
        // A waveform that is gone falls back on the phase's stored index, cut to the last row: a
        // stored 7 in a list of five rows becomes 4.
        if (index < 0)
            index = std::min(gPhaseSettings[p].WaveIndex, int(list->count()) - 1);
        // Keeps the stored index from going negative. With an empty list the fallback gives -1,
        // which is stored as 0, while the combo box itself shows no selection.
        gPhaseSettings[p].WaveIndex = std::max(0, index);
        list->setCurrentIndex(gPhaseSettings[p].WaveIndex);
    }
}

// ---- toolbars ----

void frmMain::Toolbar1_ButtonClick(const QString& key)
{
    // Each button does what its menu item does, and waits as it waits.
    struct Button {
        // The button's own key, compared exactly and with regard to case.
        const char* key;
        // Name of the matching menu item. Because runMenuItem gets this name, a button and its
        // menu item share one entry in mWaitingItems, and using both during a run opens the window
        // once.
        const char* item;
        void (frmMain::*handler)();
    };
    // The keys do not always resemble the menu names: "tb-harmwave" opens the harmonic waveform
    // item and "tb-harmonics" the measurement analysis. "tb-do160" and "tb-do160E" both lead to
    // the revision E item.
    static const Button table[] = {
        {"tb-filenew", "mnuFNew", &frmMain::mnuFNew_Click},
        {"tb-fileopen", "mnuFOpen", &frmMain::mnuFOpen_Click},
        {"tb-filesave", "mnuFSave", &frmMain::mnuFSave_Click},
        {"tb-transients", "mnuSTrans", &frmMain::mnuSTrans_Click},
        {"tb-sequencer", "mnuSSequencer", &frmMain::mnuSSequencer_Click},
        {"tb-power_on", "mnuSInit", &frmMain::mnuSInit_Click},
        {"tb-configuration", "mnuSConf", &frmMain::mnuSConf_Click},
        {"tb-interface", "mnuSInter", &frmMain::mnuSInter_Click},
        {"tb-busmonitor", "mnuOViewer", &frmMain::mnuOViewer_Click},
        {"tb-harmwave", "mnuWHarm", &frmMain::mnuWHarm_Click},
        {"tb-arbwave", "mnuWArb", &frmMain::mnuWArb_Click},
        {"tb-measurements", "mnuMStand", &frmMain::mnuMStand_Click},
        {"tb-harmonics", "mnuMAnal", &frmMain::mnuMAnal_Click},
        {"tb-trace", "mnuMWave", &frmMain::mnuMWave_Click},
        {"tb-do160", "mnuADO160RevE", &frmMain::mnuADO160RevE_Click},
        {"tb-do160E", "mnuADO160RevE", &frmMain::mnuADO160RevE_Click},
        {"tb-ms704", "mnuAMS704Tables", &frmMain::mnuAMS704Tables_Click},
        {"tb-mil704", "mnuAMilLegacy", &frmMain::mnuAMilLegacy_Click},
        {"tb-Abd010018", "mnuAAirbusABDTables", &frmMain::mnuAAirbusABDTables_Click},
        {"tb-QE", "mnuAABDA350Tables", &frmMain::mnuAABDA350Tables_Click},
        {"tb-AMD24", "mnuAAirbusAMDTables", &frmMain::mnuAAirbusAMDTables_Click},
        {"tb-Boeing", "mnuAB787Tables", &frmMain::mnuAB787Tables_Click},
        {"tb-iec411", "mnuAIEC411", &frmMain::mnuAIEC411_Click},
        {"tb-help", "mnuHContents", &frmMain::mnuHContents_Click},
    };
    // The first match wins and ends the search; a key that is not in the table does nothing.
    for (const Button& b : table)
        if (key == QLatin1String(b.key)) {
            runMenuItem(QString::fromLatin1(b.item), b.handler);
            return;
        }
}

// About is on the quiet list, so this runs at once even beside a run.
void frmMain::Toolbar2_ButtonClick() { runMenuItem(QStringLiteral("mnuHAbout"), &frmMain::mnuHAbout_Click); }

// ---- File ----

SetupPanel frmMain::setupPanel()
{
    // Bundles the panel state that the File commands work with. The callback lets them refill the
    // controls without knowing this class; it holds this, so the bundle must not outlive the
    // window.
    return SetupPanel{mPanelReady, mInitBusy, mLoadingSetup, mSetupFileName, [this] { InitControls(); }};
}

void frmMain::mnuFNew_Click()
{
    SetupPanel p = setupPanel();
    FileNew(p);
}

void frmMain::mnuFOpen_Click()
{
    SetupPanel p = setupPanel();
    FileOpen(p);
}

void frmMain::mnuFSave_Click()
{
    SetupPanel p = setupPanel();
    FileSave(p);
}

void frmMain::mnuFAs_Click()
{
    SetupPanel p = setupPanel();
    FileSaveAs(p);
}

void frmMain::mnuFPrintSet_Click()
{
    // Opened beside a run too: modal, without holding the run's waits.
    auto printer = std::make_shared<QPrinter>();
    // The dialog does not own its printer. The empty callback captures the shared pointer only to
    // keep the printer alive for as long as the callback is held; without that it would be
    // destroyed when this handler returns.
    ShowModalWindow(new QPageSetupDialog(printer.get(), this), [printer] {});
}

// Goes through the window's close event, the same path as its title bar button.
void frmMain::mnuFExit_Click() { close(); }

// ---- Source ----

void frmMain::mnuSTrans_Click()
{
    BusyPointer busy;
    OpenRegisteredWindow("frmTrans");
}
void frmMain::mnuSListEdit_Click() { OpenRegisteredWindow("frmTrnstList"); }
void frmMain::mnuSSequencer_Click()
{
    BusyPointer busy;
    OpenRegisteredWindow("frmSequencer");
}
void frmMain::frmSModulation_Click() { OpenRegisteredWindow("frmModulation"); }
void frmMain::mnuSInit_Click() { frmInit::showModal(); }

void frmMain::mnuSModel_Click()
{
    frmModels::showModal(this, [this] {
        // Only an accepted choice with no link set is simulated here. With a link, closing the
        // dialog changes nothing in this handler.
        if (gInterfaceType == LinkKind::None && gDialogResult) {
            SimulateModel(gModelIndex);
            // Copied after SimulateModel and before InitControls, so the panel is filled with the
            // limit that goes with the chosen model.
            mCurrentMax = gCurrentMax;
            if (!mInitBusy)
                InitControls();
        }
    });
}

void frmMain::mnuSConf_Click()
{
    // The limits are read again before the dialog shows and the dialog asks
    // the source as it loads. Asked inside another exchange's wait (a query
    // of the running log waiting for its reply), every one of those queries
    // would answer empty at once, and a three-phase source would be taken
    // for a single-phase one without a word: the dialog opens once that
    // exchange has ended, as a panel action does.
    mHeldPanel->run([this] {
        // Skipped without a link, where there is no source to ask.
        if (gInterfaceType != LinkKind::None)
            QuerySourceLimits(gModelIndex);
        OpenDialog(new frmConfig(this), [this](int) {
            // The callback's own argument is ignored; gDialogResult decides whether the panel is
            // refilled. A cancelled dialog leaves it untouched.
            if (gDialogResult)
                refreshPanel();
        });
    });
}

void frmMain::mnuSInter_Click()
{
    // Raised before the dialog shows and lowered in interfaceDialogClosed, for a cancelled dialog
    // as well as an accepted one.
    gConfigBusy = true;
    frmInter::showModal(this, [this](const InterfaceDialogOutcome& o) { interfaceDialogClosed(o); });
}

// Follows up the interface dialog. Keep this to a single exit: an early return would leave
// gConfigBusy raised and the interface status unrefreshed.
void frmMain::interfaceDialogClosed(const InterfaceDialogOutcome& o)
{
    if (o.accepted) {
        // Runs with or without a link. When there is one, the source's limits and settings are
        // queried after it, so what the source reports comes last.
        SimulateModel(gModelIndex);
        if (gInterfaceType != LinkKind::None) {
            if (o.linkTypeChanged())
                hideTestWindows();
            if (!chkFront->isChecked())
                chkFront->setChecked(true);
            QuerySourceLimits(gModelIndex);
            QuerySourceSettings(gModelIndex);
            // Must come before the mode command below: over LAN that command then always asks for
            // ASCII arrays, while on other links it follows the value gAsciiMeasMode already had.
            if (gInterfaceType == LinkKind::Lan)
                gAsciiMeasMode = true;
            SendCommand(0, gAsciiMeasMode ? "meas:array:mode asc" : "meas:array:mode bin");
        }
        // Outside the link check, so a simulated model reaches the panel too.
        refreshPanel();
    }
    gConfigBusy = false;
    ShowInterfaceStatus();
}

// A new link type: the test windows go out of sight, keeping their state.
void frmMain::hideTestWindows() { HideRegisteredWindows(); }

void frmMain::mnuSCalOutput_Click() { runCalibrationWindow("frmOcjrs"); }
void frmMain::mnuSCalMeas_Click() { runCalibrationWindow("frmMcJrs"); }
void frmMain::mnuSCalRep_Click() { OpenRegisteredWindow("frmRJrs"); }
void frmMain::mnuSCalCheck_Click()
{
    OpenRegisteredWindow("frmCalCheck");
    reReadAndRefresh();
}
void frmMain::mnuSCalHFVolt_Click() { OpenRegisteredWindow("frmHighFreqCal"); }
void frmMain::mnuSSelftest_Click() { frmSelfTest::showModal(this); }
void frmMain::mnuSDisplay_Click() { frmDisplayLCD::showModeless(this); }

// ---- Waveforms ----

void frmMain::mnuWHarm_Click()
{
    BusyPointer busy;
    // The lists are refilled only if the window opened. The refill itself sends nothing to the
    // source.
    if (OpenRegisteredWindow("frmHarmgen"))
        RefillWaveformLists();
}

void frmMain::mnuWArb_Click()
{
    BusyPointer busy;
    if (OpenRegisteredWindow("frmArb"))
        RefillWaveformLists();
}

void frmMain::mnuWLibrary_Click()
{
    BusyPointer busy;
    OpenRegisteredWindow("frmWaveLibrary");
}

// ---- Measurements ----

void frmMain::mnuMStand_Click() { OpenRegisteredWindow("frmMeas"); }

void frmMain::mnuMAnal_Click()
{
    BusyPointer busy;
    // The window opens in every output mode except DC, where a message is shown instead.
    if (gOutputMode != OutputMode::Dc)
        OpenRegisteredWindow("frmHMeas");
    else
        dialogs().message(HarmonicDcRefusalText(), gAppTitle, MsgIcon::Information);
}

void frmMain::mnuMWave_Click()
{
    BusyPointer busy;
    OpenRegisteredWindow("frmTMeas");
}
void frmMain::mnuMWattHour_Click() { OpenRegisteredWindow("frmWattHour"); }
void frmMain::mnuMData_Click() { OpenRegisteredWindow("frmLogger"); }

// ---- Options ----

void frmMain::mnuOViewer_Click()
{
    frmViewer* v = frmViewer::instance(true);
    // show() alone would leave a minimised window minimised, so that case is restored with
    // showNormal. Otherwise show() covers a hidden window and raise() brings forward one that lies
    // behind others.
    if (v->isMinimized()) {
        v->showNormal();
        return;
    }
    v->show();
    v->raise();
}
void frmMain::mnuOMacros_Click() { OpenRegisteredWindow("frmMacro"); }
void frmMain::mnuOReports_Click() { OpenRegisteredWindow("frmIEC_Report_setup"); }
void frmMain::mnuOGuiSettings_Click() { frmGuiSettings::showModal(); }

// ---- Applications ----

void frmMain::mnuAMilLegacy_Click() { runFirmwareTest(FirmwareTest::Mil704Legacy, "frmMil704"); }
void frmMain::mnuAMilAdvanced_Click() { runFirmwareTest(FirmwareTest::Mil704Advanced, "frmMS704"); }
void frmMain::mnuADO160RevD_Click() { runFirmwareTest(FirmwareTest::Do160RevD, "frmRTCA"); }

void frmMain::mnuAMS704Tables_Click()
{
    // With no offer to make, the tables open at once. Otherwise they open only after a yes, once
    // the angles have been set; a no opens nothing.
    if (!Ms704TablesNeedOffer()) {
        openTableWindow("frmMS704_Tables", gMs704TablesOpen);
        return;
    }
    dialogs().askYesNo(Ms704PhaseOfferText(), gAppTitle, MsgIcon::Question, false, [this](bool yes) {
        if (!yes)
            return;
        Ms704SetStandardAngles();
        // The labels are written here by hand to match the standard angles: index 1 shows 240.0
        // and index 2 shows 120.0, with the decimal character the display uses. Index 0 is left
        // alone.
        const QChar dec = DisplayDecimalChar();
        if (lblPhs[1])
            lblPhs[1]->setText(numtext::formatMask(240, "##0.0", dec));
        if (lblPhs[2])
            lblPhs[2]->setText(numtext::formatMask(120, "##0.0", dec));
        openTableWindow("frmMS704_Tables", gMs704TablesOpen);
    });
}

void frmMain::mnuADO160RevE_Click() { openTableWindow("frmDO160Tables", gDo160TablesOpen); }

void frmMain::mnuARTCADCRipple_Click()
{
    // The window depends on the Advanced option; without it only the refusal text appears.
    if (gOptions[Option::Advanced])
        OpenRegisteredWindow("frmDCRipple");
    else
        dialogs().message(DcRippleRefusalText(), gAppTitle, MsgIcon::Exclamation);
}

// Each table window passes its own flag to openTableWindow, so one being open says nothing about
// the others. Windows opened without a flag, such as the ABD transients, go straight to
// OpenRegisteredWindow.
void frmMain::mnuAAirbusABDTables_Click() { openTableWindow("frmABD010018Tables", gAbdTablesOpen); }
void frmMain::mnuAAirbusABDTransients_Click() { OpenRegisteredWindow("frmABD0100Dips"); }
void frmMain::mnuAABDA350Tables_Click() { openTableWindow("frmABD_A350Tables", gA350TablesOpen); }
void frmMain::mnuAAirbusAMDTables_Click() { openTableWindow("frmAMD24_Tables", gAmd24TablesOpen); }
void frmMain::mnuAB787Tables_Click() { openTableWindow("frmB787_Tables", gB787TablesOpen); }
void frmMain::mnuAIEC411_Click() { OpenRegisteredWindow("frmIEC411Test"); }

// ---- Help ----

void frmMain::mnuHContents_Click() { ShowHelpTopic(0); }
void frmMain::mnuHAbout_Click() { frmAbout::showModal(this); }

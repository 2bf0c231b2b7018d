// The main window: start-up, activation and shut-down.
#include "frmMain.h"
#include "SetupFiles.h"
#include <core/ui/Help.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmSplash.h>
#include "PanelLogic.h"
#include "Settings.h"
#include "Startup.h"
#include <core/ui/ToolbarIcons.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/Numbers.h>
#include <core/Exchange.h>
#include <core/ShutDownSteps.h>
#include <core/SourceCodes.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <core/ui/frmViewer.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <platform/NumberText.h>
#include <optional>
#include <platform/Paths.h>
#include <platform/ShutDownSignals.h>
#include <reports/ReportHelpers.h>
#include <transients/frmTrans.h>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "frmMain_parts.h"

using namespace mainpanel;


void frmMain::Comm1_CommEvent(int code)
{
    const QString t = CommEventText(code, ports().serialPort.outBufferCount());
    if (!t.isEmpty())
        ui::SetStatusText(1, t);
}

bool frmMain::FormLoad(const QStringList& arguments)
{
    gAppVersion = VersionText();
    // One copy at a time, unless the operator wants another. Every copy
    // holds a lock of its own, so each later copy is asked while any runs.
    mInstanceLocks = std::make_unique<InstanceLocks>(paths::userDataFolder());
    if (mInstanceLocks->othersRunning()) {
        if (!AskYesNoStep("A previous instance of this\r\nprogram is already running.\r\nDo you want to start a new instance ?",
                                gAppTitle, MsgIcon::Question, true)) {
            m_closed = true;
            return false;
        }
    }
    mInstanceLocks->take();
    m_startUpBegun = true;
    SetHelpFile(paths::programFolder() + "/" + LoadResString(1490));
    GetDecimalSeparator();
    gQueryBusy = false;
    gReadStateBusy = false;
    SetProgramEnd(ProgramEnd::Running);
    StartUp(arguments.mid(1));
    return true;
}

void frmMain::StartUp(const QStringList& arguments)
{
    BuildToolbar();
    BuildStatusBar();
    gManufacturer = ReadOemInfo(paths::programFolder() + "/OEMInfo.ini");
    gAppTitle = AppTitleForBrand(gManufacturer);

    WindowPlacement placement;
    placement.top = geometry().y();
    placement.left = geometry().x();
    placement.height = height();
    placement.width = width();
    if (QScreen* s = QApplication::primaryScreen()) {
        placement.screenWidth = s->geometry().width();
        placement.screenHeight = s->geometry().height();
    }
    ReadSettings(placement, mWaveformProtection);
    setGeometry(placement.left, placement.top, placement.width, placement.height);
    ShowMakerLogo();

    bool splashShown = false;
    if (gInterfaceType != LinkKind::None) {
        splashShown = true;
        mSplash = frmSplash::ShowSplash();
    }
    SimulateModel(gModelIndex);
    ResetOutputSettings();
    ClampUserLimits();
    SetLanTimeout(1000);

    QString text;
    int result = gModelIndex;
    switch (gInterfaceType) {
    case LinkKind::Gpib:
        gpib::SendIFC(gGpibBoard);
        result = InitInterface(LinkKind::Gpib, gGpibAddress, gGpibBoard, text);
        break;
    case LinkKind::Rs232:
        result = InitInterface(LinkKind::Rs232, gCommPort, gBaudIndex, text);
        break;
    case LinkKind::Lan:
        text = gIpAddress;
        result = InitInterface(LinkKind::Lan, gSocketPort, gBaudIndex, text);
        break;
    default:
        break;
    }
    const bool identifyFailed = result == -1;
    if (identifyFailed)
        gInterfaceType = LinkKind::None;
    else
        gModelIndex = result;

    gAsciiMeasMode = gInterfaceType == LinkKind::Lan ? true : IsDbcsSystem();
    SendCommand(0, gAsciiMeasMode ? "meas:array:mode asc" : "meas:array:mode bin");
    SimulateModel(gModelIndex);
    mCurrentMax = gCurrentMax;

    if (gInterfaceType == LinkKind::Rs232) {
        try {
            if (!ports().serialPort.isOpen())
                ports().serialPort.open();
        } catch (const std::exception&) {
        }
        SendCommand(0, "syst:rem");
    } else if (gInterfaceType == LinkKind::Lan) {
        SendCommand(0, "syst:rem");
    }

    // One box at the end for every read-back that went unanswered.
    std::optional<ReadBackRound> readBacks(std::in_place);
    // A close asked meanwhile (the window has not shown yet): nothing more
    // is read from the source, the shut-down follows.
    if (gInterfaceType != LinkKind::None && !ProgramClosing()) {
        if (!chkFront->isChecked())
            chkFront->setChecked(true);
        QuerySourceLimits(gModelIndex);
        const QString mode = Query(0, "freq:mode?", 1);
        if (mode.toLower().contains("sens")) {
            if (AskYesNoStep("Power Source is in Ext or Line Sync Mode\r\nSome functions may be affected by this mode.\r\nDo you want to revert back to Internal Sync mode?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "freq:mode fix");
        }
    } else {
        ClampUserLimits();
    }

    const CommandLine cl = ParseCommandLine(arguments);
    SetupPanel setup = setupPanel();
    if (!LoadStartupSetup(cl.setupFile, setup) && gInterfaceType != LinkKind::None && !ProgramClosing())
        QuerySourceSettings(gModelIndex);

    mPanelReady = false;
    if (!mInitBusy)
        InitControls();
    mPanelReady = true;

    ShowInterfaceStatus();
    if (splashShown && mSplash)
        mSplash->close();
    if (identifyFailed)
        dialogs().message(text, gAppTitle, MsgIcon::Information);
    // A read-back left unanswered keeps the value in force (a three-phase
    // source stays three-phase); the operator is told once which.
    readBacks.reset();
    gIdle = true;
    m_startupDone = true;
    if (cl.hasWindowOption) {
        const QString action = WindowActionFor(cl.windowKeyword);
        if (action.isEmpty())
            dialogs().message("Requested /O option " + cl.windowKeyword + " in command line not recognized",
                              gAppTitle, MsgIcon::Information);
        else
            RunWindowAction(action);
    }
    gLogSettings[0].Phase = {true, true, true};
}

void frmMain::RunWindowAction(const QString& action)
{
    m_lastWindowAction = action;
    if (action == "mnuWArb")
        mnuWArb_Click();
    else if (action == "mnuWHarm")
        mnuWHarm_Click();
    else if (action == "mnuMStand")
        mnuMStand_Click();
    else if (action == "mnuMAnal")
        mnuMAnal_Click();
    else if (action == "mnuMWave")
        mnuMWave_Click();
}

bool frmMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void frmMain::FormActivate()
{
    // Once a close was asked (also before the window first showed, or
    // inside a wait, the close's abort going out) nothing is read back: the
    // shut-down is the last exchange with the source.
    if (!gIdle || m_closing || m_closed || m_closeDeferred || ProgramClosing())
        return;
    const bool reRead = gInterfaceType != LinkKind::None && gAutoRefresh && !gConfigBusy && !gCatalogBusy;
    if (reRead && AnyRunInProgress()) {
        // The source's settings are the run's while it goes on: the panel
        // shows those on hand, and they are read back once it has ended.
        if (!mReReadWaits) {
            mReReadWaits = true;
            WhenNoRunInProgress(this, [this] {
                mReReadWaits = false;
                FormActivate();
            });
        }
    } else if (reRead) {
        auto enableAll = [this](bool on) {
            if (Toolbar1)
                Toolbar1->setEnabled(on);
            for (QMenu* m : {mnuApps, mnuMeas, mnuSource})
                if (m)
                    m->setEnabled(on);
        };
        enableAll(false);
        QuerySourceSettings(gModelIndex);
        enableAll(true);
    }
    mPanelReady = false;
    if (!mInitBusy) {
        if (!mDisplayBusy)
            DisplaySteadyState();
        if (!mPhaseModeBusy)
            ShowPhaseMode();
        LoadWaveformLists();
    }
    mPanelReady = true;
}

void EndProgramWithMainWindow(frmMain& w)
{
    QObject::connect(&w, &frmMain::shutDownDone, qApp, [] {
        // Every other window goes without its closing steps: after the
        // shut-down no handler of theirs runs, so none asks a question or
        // talks to the source the program has let go. The transient editor's
        // autosave is the one step kept: it neither asks nor sends, and
        // without it the program the editor showed would be lost.
        if (frmTrans* t = TransientWindow())
            t->KeepProgramAtProgramEnd();
        for (QWidget* top : QApplication::topLevelWidgets())
            top->hide();
        QCoreApplication::quit();
    }, Qt::QueuedConnection);
}

void EndProgramOnShutDownSignals(frmMain& w)
{
    auto* notifier = new ShutDownSignals(&w);
    QObject::connect(notifier, &ShutDownSignals::received, &w, [&w](int) { w.EndUnattended(); });
}

void frmMain::EndUnattended()
{
    // Nobody is there to answer: every question takes its default answer,
    // one showing now too (the previous-instance question: No, the program
    // ends there).
    AnswerWithDefaults();
    if (!m_startUpBegun || m_closed)
        return;
    // The same shut-down as File > Exit, from the event loop: a signal that
    // came inside an exchange's wait finds the close deferred as any other.
    // Taken in between a run's lines (its waits over, its next line about
    // to go), the close is asked at once, as File > Exit asks it: its
    // deferral marks the program's end and sends the run's abort before
    // that line can go out, where a close queued behind the signal would
    // let the line through.
    if (TakingInWaysOut())
        close();
    else
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (m_closing && !m_closed) {
        // The shut-down is running (its waits let events in); it finishes.
        e->ignore();
        return;
    }
    if (!m_closed && Clock::eventPassDepth() > 0) {
        // Asked to close from inside a wait of an exchange still in progress
        // (the activation read-back, say). The shut-down talks to the source
        // itself, so it runs once that exchange has unwound, back in the
        // event loop; until then nothing more is sent but the abort that
        // stops a run the source executes (at once, or as soon as the query
        // that waits has ended) and that run's closing steps: every run ends
        // at its next wait and leaves the source as its Abort does before
        // the shut-down's own lines. A run whose own Abort sends no abort
        // (a measurement log) gets none from the close either.
        // One abort for the close: the close asked again meanwhile (it waits
        // its turn in the event loop) sends no second one. The program is
        // marked as ending first, so what the abort's send lets in meanwhile
        // (the main window's activation) reads nothing back.
        // A run whose own closing abort is written already (its count-down
        // ended by itself as the close came) runs nothing on the source any
        // more: that abort is the close's, and the run sends no other.
        const bool abortFirst = !m_closeDeferred && !ProgramClosing() && AbortStopsRunInProgress() &&
                                gInterfaceType != LinkKind::None;
        m_closeDeferred = true;
        SetProgramEnd(ProgramEnd::Asked);
        if (abortFirst) {
            const ShutDownTurn shutDown;
            const ClosingSteps abortGoesOut;
            SendCloseAbort();
        }
        e->ignore();
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_closed) {
        SetProgramEnd(ProgramEnd::Running);
        FormQueryUnload();
    }
    e->accept();
}

void frmMain::FormQueryUnload()
{
    if (m_closing || m_closed)
        return;
    m_closing = true;
    // The shut-down talks to the source past any run's hold.
    const ShutDownTurn shutDown;
    // Runs that go on between timer ticks stop first: their abort goes out
    // before the shut-down's own lines.
    StopRunsForShutDown();
    // Then the work no run spans: the meters stop reading, a calibration a
    // window unlocked is locked again.
    RunShutDownSteps();
    WindowPlacement placement;
    placement.top = geometry().y();
    placement.left = geometry().x();
    placement.height = height();
    placement.width = width();
    placement.minimized = isMinimized();
    SaveSettings(placement);
    if (gOptions[Option::Advanced])
        SendCommand(0, "sens:swe:tint min");
    if (gInterfaceType != LinkKind::None) {
        // The shut-down puts no link back in step (a silent source would
        // hold the end up for the probe's wait): a reply read while an
        // earlier one is still owed (a run's query cut short by the close)
        // may be that earlier one, so it can tell of a closed relay but not
        // of an open one. A GPIB source drops what it owed at the device
        // clear before the query.
        const bool earlierReplyPossible = gInterfaceType != LinkKind::Gpib && exchange::OutOfStep();
        const QString reply = Query(0, "OUTP?", 1);
        // A relay state that did not come is no open relay: while the
        // source still takes commands, the warning follows the state the
        // panel shows.
        const bool panelClosed = !TrafficRefused() && gOutputOn == RelayState::Closed;
        const bool replyClosed = !reply.isEmpty() && RelayFromReply(reply) == RelayState::Closed;
        const bool closed = replyClosed || ((reply.isEmpty() || earlierReplyPossible) && panelClosed);
        if (closed) {
            if (AskYesNoStep("WARNING : Output relay of the AC source is still closed.\r\nThis may be dangerous now that the program is closing.\r\nWould you like to open it?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "outp 0");
        }
        SendCommand(0, "*cls");
    }
    switch (gInterfaceType) {
    case LinkKind::Gpib: {
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        gpib::EnableLocal(gGpibBoard, list);
        break;
    }
    case LinkKind::Rs232:
        SerialSend("syst:loc");
        DelayMs(200);
        SerialSend("syst:loc");
        break;
    case LinkKind::Lan:
        if (!gReadStateBusy && !gConfigBusy) {
            LanSend(ports().lanSocket, "syst:loc");
            // That was the last command: what runs in the wait below (a
            // window's timer) reaches neither the closed link nor the
            // operator.
            SetProgramEnd(ProgramEnd::Closed);
            ports().lanSocket.close();
            Wait(0.5);
        } else {
            programClock().processEvents();
        }
        break;
    default:
        break;
    }
    if (frmViewer* v = frmViewer::instance(false))
        v->close();
    m_closed = true;
    // The shut-down has sent its last command: nothing more reaches the source.
    SetProgramEnd(ProgramEnd::Closed);
    // The program ends with its main window, whatever else is open.
    emit shutDownDone();
}

#include "frmMain.h"
#include "Settings.h"
#include "Startup.h"
#include "ToolbarIcons.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/ui/frmViewer.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLockFile>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
struct ToolbarRow {
    const char* key;     // nullptr for a separator
    const char* image;
    const char* tip;
};

const ToolbarRow kToolbar[29] = {
    {nullptr, nullptr, nullptr},
    {"tb-filenew", "tb-filenew", "Reset to Defaults"},
    {"tb-fileopen", "tb-fileopen", "Open Setup File"},
    {"tb-filesave", "tb-filesave", "Save Setup"},
    {nullptr, nullptr, nullptr},
    {"tb-transients", "tb-transients", "Transients"},
    {"tb-sequencer", "tb-sequencer", "Output Sequencer"},
    {"tb-power_on", "tb-poweron", "Power on Settings"},
    {"tb-configuration", "tb-configuration", "AC Source Configuration"},
    {"tb-interface", "tb-interface", "Interface Settings"},
    {"tb-busmonitor", "tb-busmonitor", "Open bus monitor window"},
    {nullptr, nullptr, nullptr},
    {"tb-harmwave", "tb-harmwave", "Create harmonic waveforms"},
    {"tb-arbwave", "tb-arbwave", "Create arbitrary waveforms"},
    {nullptr, nullptr, nullptr},
    {"tb-measurements", "tb-measurements", "Display standard measurement window"},
    {"tb-harmonics", "tb-harmonics", "Display harmonic analysis window"},
    {"tb-trace", "tb-trace", "Display waveform capture window"},
    {nullptr, nullptr, nullptr},
    {"tb-do160", "tb-do160", "RTCA DO-160 Rev E Test window (SW)"},
    {"tb-ms704", "tb-ms704", "MIL STD-704 A-F Test window (MS704 SW)"},
    {"tb-mil704", "tb-mil704", "MIL STD-704 D-E Test window (MIL704 FW)"},
    {"tb-Abd010018", "tb-Abd010018", "Airbus ABD0100.1.8 Test window (SW)"},
    {"tb-QE", "tb-QE", "Airbus ABD0100.1.8.1 A350 Test window"},
    {"tb-AMD24", "tb-AMD24", "Airbus AMD24 Test window (SW)"},
    {"tb-Boeing", "tb-Boeing", "Boeing B787 Test window (SW)"},
    {nullptr, nullptr, nullptr},
    {"tb-iec411", "tb-iec411", "EN/IEC61000-4-11 Voltage Dips Test window"},
    {"tb-help", "tb-help", "On line Help"},
};

QString fmt(double v, const char* mask)
{
    return numtext::formatMask(v, mask, QChar(ushort(gDecimalChar ? gDecimalChar : '.')));
}

// A modeless splash window shown while a configured link is opened.
QWidget* makeSplash()
{
    auto* w = new QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(w);
    auto* title = new QLabel(gAppTitle, w);
    QFont f = title->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    title->setFont(f);
    l->addWidget(title, 0, Qt::AlignCenter);
    l->addWidget(new QLabel("Version " + gAppVersion, w), 0, Qt::AlignCenter);
    l->addWidget(new QLabel("Connecting to the AC source...", w), 0, Qt::AlignCenter);
    w->resize(360, 160);
    return w;
}
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("frmMain");
    buildPanel();
    installHooks();
}

frmMain::~frmMain()
{
    ui::SetHooks({});
    if (mSplash)
        mSplash->close();
}

void frmMain::installHooks()
{
    ui::Hooks h;
    h.statusText = [this](int panel, const QString& text) {
        if (panel >= 1 && panel <= 5 && mPanels[panel])
            mPanels[panel]->setText(text);
    };
    h.busyPointer = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    h.caption = [this](const QString& c) { setWindowTitle(c); };
    h.frontPanelLock = [this] {
        if (chkFront && !chkFront->isChecked())
            chkFront->setChecked(true);  // runs chkFront_Click
    };
    ui::SetHooks(h);
}

void frmMain::buildPanel()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);

    auto* top = new QHBoxLayout;
    lblMode = new QLabel(central);
    lblRange = new QLabel(central);
    lblFreq = new QLabel(central);
    for (QLabel* l : {lblMode, lblRange, lblFreq}) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 2);
        f.setBold(true);
        l->setFont(f);
        top->addWidget(l);
    }
    top->addStretch();
    chkFront = new QCheckBox("Front Panel Loc&k", central);
    chkFront->setObjectName("chkFront");
    top->addWidget(chkFront);
    outer->addLayout(top);

    auto* box = new QGroupBox("Output", central);
    mPanelGrid = new QGridLayout(box);
    const char* heads[] = {"Phase", "Voltage (V)", "Current limit (A)", "Phase angle (deg)", "Waveform"};
    for (int c = 0; c < 5; ++c) {
        auto* h = new QLabel(heads[c], box);
        h->setStyleSheet("font-weight: bold");
        mPanelGrid->addWidget(h, 0, c);
    }
    for (int p = 0; p < 3; ++p) {
        mPanelGrid->addWidget(new QLabel(QString(QChar('A' + p)), box), p + 1, 0);
        for (int c = 0; c < 4; ++c) {
            mPhaseLabels[p][c] = new QLabel(box);
            mPhaseLabels[p][c]->setFrameShape(QFrame::StyledPanel);
            mPhaseLabels[p][c]->setMinimumWidth(90);
            mPanelGrid->addWidget(mPhaseLabels[p][c], p + 1, c + 1);
        }
    }
    outer->addWidget(box);

    lblDemoMode = new QLabel("SIMULATION MODE", central);
    lblDemoMode->setStyleSheet("color: #b00000; font-weight: bold");
    lblDemoMode->setAlignment(Qt::AlignCenter);
    outer->addStretch();
    outer->addWidget(lblDemoMode);
    setCentralWidget(central);
    mPanel = central;

    connect(chkFront, &QCheckBox::toggled, this, [this] { chkFront_Click(); });
    resize(760, 420);
}

void frmMain::BuildToolbar()
{
    if (!Toolbar1) {
        Toolbar1 = new QToolBar("Toolbar1", this);
        Toolbar1->setObjectName("Toolbar1");
        Toolbar1->setMovable(false);
        Toolbar1->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, Toolbar1);
        connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::onToolbarAction);
    }
    Toolbar1->clear();
    mToolbarEntries.fill(nullptr);
    for (int pos = 1; pos <= 29; ++pos) {
        const ToolbarRow& row = kToolbar[pos - 1];
        QAction* a = nullptr;
        if (!row.key) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(ToolbarIcon(QString::fromLatin1(row.image)), QString());
            a->setData(QString::fromLatin1(row.key));
            a->setToolTip(QString::fromLatin1(row.tip));
            a->setStatusTip(a->toolTip());  // the description
            a->setObjectName(QString::fromLatin1(row.key));
        }
        mToolbarEntries[pos] = a;
    }
}

QAction* frmMain::toolbarEntry(int position) const
{
    return position >= 1 && position <= 29 ? mToolbarEntries[position] : nullptr;
}

void frmMain::onToolbarAction(QAction* a)
{
    const QString key = a->data().toString();
    if (key == "tb-busmonitor") {
        frmViewer* v = frmViewer::instance(true);
        v->showNormal();
        v->raise();
    }
    emit toolbarButtonClicked(key);
}

void frmMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    struct PanelRow {
        Qt::Alignment align;
        int widthTwips;
        bool spring;
        const char* text;
        const char* tip;
    };
    const PanelRow rows[5] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 3500, true, "Ready...", "Program Status"},
        {Qt::AlignCenter, 850, false, "", "System Time"},
        {Qt::AlignCenter, 800, false, "", "System Date"},
        {Qt::AlignCenter, 1000, true, "", "Output relay status"},
        {Qt::AlignCenter, 1200, true, "Simulation", "Interface Status"},
    };
    for (int i = 0; i < 5; ++i) {
        auto* l = mPanels[i + 1] ? mPanels[i + 1] : new QLabel(bar);
        l->setAlignment(rows[i].align);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setText(QString::fromLatin1(rows[i].text));
        l->setToolTip(QString::fromLatin1(rows[i].tip));
        const int px = rows[i].widthTwips / 15;
        if (rows[i].spring)
            l->setMinimumWidth(px);
        else
            l->setFixedWidth(qMax(px, l->fontMetrics().horizontalAdvance(QDate(2026, 12, 28).toString(QLocale().dateFormat(QLocale::ShortFormat))) + 10));
        if (!mPanels[i + 1])
            bar->addPermanentWidget(l, rows[i].spring ? 1 : 0);
        mPanels[i + 1] = l;
    }
    if (!mClockTimer) {
        mClockTimer = new QTimer(this);
        auto tick = [this] {
            mPanels[2]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
            mPanels[3]->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
        };
        connect(mClockTimer, &QTimer::timeout, this, tick);
        mClockTimer->start(1000);
        tick();
    }
}

QString frmMain::statusPanelText(int panel) const
{
    return panel >= 1 && panel <= 5 && mPanels[panel] ? mPanels[panel]->text() : QString();
}

void frmMain::placeDemoLabel()
{
    // The simulation label sits above the logo toolbar; the layout keeps it there.
}

void frmMain::ShowInterfaceStatus()
{
    placeDemoLabel();
    QString text;
    switch (gInterfaceType) {
    case 1: text = "USB/COM" + QString::number(gCommPort); break;
    case 2: text = "IEEE-488 #" + QString::number(gGpibAddress); break;
    case 3: text = "IP# " + gIpAddress; break;
    default: text = "Simulation"; break;
    }
    ui::SetStatusText(5, text);
    chkFront->setVisible(true);
    lblDemoMode->setVisible(gInterfaceType == 0);
}

bool frmMain::simulationLabelVisible() const { return lblDemoMode && !lblDemoMode->isHidden(); }

void frmMain::ShowMakerLogo()
{
    if (!Toolbar2) {
        Toolbar2 = new QToolBar("Toolbar2", this);
        Toolbar2->setObjectName("Toolbar2");
        Toolbar2->setMovable(false);
        addToolBar(Qt::BottomToolBarArea, Toolbar2);
        lblLogo = new QLabel(Toolbar2);
        Toolbar2->addWidget(lblLogo);
    }
    lblLogo->setPixmap(MakerLogo(LogoForBrand(gManufacturer), 28));
}

void frmMain::InitControls()
{
    mInitBusy = -1;
    static const char* modes[] = {"AC", "DC", "AC+DC"};
    lblMode->setText(QString("Mode: ") + modes[qBound(0, gOutputMode, 2)]);
    lblRange->setText(gVoltRange == 1 ? "Range: High" : "Range: Low");
    lblFreq->setText("Frequency: " + fmt(gFrequency, "###0.0") + " Hz");
    const int phases = gThreePhase ? 3 : 1;
    for (int p = 0; p < 3; ++p) {
        const PhaseSettingRec& ph = gPhaseSettings[p];
        const bool shown = p < phases && !(IsSplitPhase(gModelIndex) && p == 1);
        const double volt = gOutputMode == 1 ? ph.DCVolt : ph.ACVolt;
        mPhaseLabels[p][0]->setText(fmt(volt, "##0.0"));
        mPhaseLabels[p][1]->setText(fmt(ph.CurrLimit, "##0.00"));
        mPhaseLabels[p][2]->setText(fmt(ph.PhaseAngle, "##0.0"));
        const int wi = ph.WaveIndex;
        mPhaseLabels[p][3]->setText(wi >= 0 && wi < WaveformSlots ? gWaveformNames[wi] : QString());
        for (int c = 0; c < 4; ++c)
            mPhaseLabels[p][c]->setEnabled(shown);
    }
    ui::SetStatusText(4, gOutputOn ? "Output ON" : "Output OFF");
    mInitBusy = 0;
}

void frmMain::chkFront_Click()
{
    const bool lock = chkFront->isChecked();
    switch (gInterfaceType) {
    case 1:
        SerialSend(lock ? "syst:rem" : "syst:loc");
        break;
    case 2: {
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        if (!lock) {
            gpib::EnableLocal(gGpibBoard, list);
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error finding all listeners.";
                ShowGpibError(m);
            }
        } else {
            gpib::EnableRemote(gGpibBoard, list);
            if (gpib::ibsta & gpib::ERR)
                break;
            gpib::Send(gGpibBoard, gpib::Addr4882_t(gGpibAddress), "ABORT", gpib::NLend);
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error Locking Front Panel.";
                ShowGpibError(m);
            }
        }
        break;
    }
    case 3:
        LanSend(ports().Winsock1, lock ? "syst:rem" : "syst:loc");
        DelayMs(gCmdDelay);
        break;
    default:
        dialogs().message("No interface available to Lock\r\nor Unlock Front panel!", gAppTitle, MsgIcon::Information);
        break;
    }
}

void frmMain::Comm1_CommEvent(int code)
{
    const QString t = CommEventText(code, ports().Comm1.outBufferCount());
    if (!t.isEmpty())
        ui::SetStatusText(1, t);
}

bool frmMain::FormLoad(const QStringList& arguments)
{
    gAppVersion = VersionText();
    // One copy at a time, unless the operator wants another.
    mInstanceLock = std::make_unique<QLockFile>(paths::userDataFolder() + "/Torvimo.lock");
    mInstanceLock->setStaleLockTime(0);
    if (!mInstanceLock->tryLock(0)) {
        if (!dialogs().askYesNo("A previous instance of this\r\nprogram is already running.\r\nDo you want to start a new instance ?",
                                gAppTitle, MsgIcon::Question, true)) {
            m_closed = true;
            return false;
        }
    }
    GetDecimalSeparator();
    gQueryBusy = false;
    gReadStateBusy = false;
    StartUp(arguments.mid(1).join(' '));
    return true;
}

void frmMain::StartUp(const QString& commandLine)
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
    if (gInterfaceType != 0) {
        splashShown = true;
        mSplash = makeSplash();
        mSplash->show();
        programClock().processEvents();
    }
    SimulateModel(gModelIndex);
    ResetOutputSettings();
    ClampUserLimits();
    SetLanTimeout(1000);

    QString text;
    int result = gModelIndex;
    switch (gInterfaceType) {
    case 2:
        gpib::SendIFC(gGpibBoard);
        result = InitInterface(2, gGpibAddress, gGpibBoard, text);
        break;
    case 1:
        result = InitInterface(1, gCommPort, gBaudIndex, text);
        break;
    case 3:
        text = gIpAddress;
        result = InitInterface(3, gSocketPort, gBaudIndex, text);
        break;
    default:
        break;
    }
    const bool identifyFailed = result == -1;
    if (identifyFailed)
        gInterfaceType = 0;
    else
        gModelIndex = result;

    gAsciiMeasMode = gInterfaceType == 3 ? true : IsDbcsSystem();
    SendCommand(0, gAsciiMeasMode ? "meas:array:mode asc" : "meas:array:mode bin");
    SimulateModel(gModelIndex);
    mCurrentMax = gCurrentMax;

    if (gInterfaceType == 1) {
        try {
            if (!ports().Comm1.isOpen())
                ports().Comm1.open();
        } catch (const std::exception&) {
        }
        SendCommand(0, "syst:rem");
    } else if (gInterfaceType == 3) {
        SendCommand(0, "syst:rem");
    }

    if (gInterfaceType != 0) {
        if (!chkFront->isChecked())
            chkFront->setChecked(true);
        QuerySourceLimits(gModelIndex);
        const QString mode = Query(0, "freq:mode?", 1);
        if (mode.toLower().contains("sens")) {
            if (dialogs().askYesNo("Power Source is in Ext or Line Sync Mode\r\nSome functions may be affected by this mode.\r\nDo you want to revert back to Internal Sync mode?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "freq:mode fix");
        }
    } else {
        ClampUserLimits();
    }

    const CommandLine cl = ParseCommandLine(commandLine);
    if (!cl.setupFile.isEmpty() && QFileInfo(cl.setupFile).isFile()) {
        // Setup files are read and sent by the setup-file procedures.
        mSetupFileName = cl.setupFile;
    } else if (gInterfaceType != 0) {
        QuerySourceSettings(gModelIndex);
    }

    mPanelReady = 0;
    if (mInitBusy == 0)
        InitControls();
    mPanelReady = -1;

    ShowInterfaceStatus();
    if (splashShown && mSplash)
        mSplash->close();
    if (identifyFailed)
        dialogs().message(text, gAppTitle, MsgIcon::Information);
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
    gLogSettings[0].Phase = {1, 1, 1};
}

void frmMain::RunWindowAction(const QString& action)
{
    // The measurement and waveform windows open here once they exist.
    m_lastWindowAction = action;
}

bool frmMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void frmMain::FormActivate()
{
    if (!gIdle)
        return;
    if (gInterfaceType != 0 && gAutoRefresh && !gConfigBusy && !gCatalogBusy) {
        if (Toolbar1)
            Toolbar1->setEnabled(false);
        QuerySourceSettings(gModelIndex);
        if (Toolbar1)
            Toolbar1->setEnabled(true);
    }
    mPanelReady = 0;
    if (mInitBusy == 0)
        InitControls();
    mPanelReady = -1;
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (!m_closed)
        FormQueryUnload();
    e->accept();
}

void frmMain::FormQueryUnload()
{
    if (m_closing || m_closed)
        return;
    m_closing = true;
    WindowPlacement placement;
    placement.top = geometry().y();
    placement.left = geometry().x();
    placement.height = height();
    placement.width = width();
    placement.minimized = isMinimized();
    SaveSettings(placement);
    if (gOptions[OptAdvanced] == 1)
        SendCommand(0, "sens:swe:tint min");
    if (gInterfaceType != 0) {
        const QString reply = Query(0, "OUTP?", 1);
        if (reply.contains("ON") || reply.contains("1")) {
            if (dialogs().askYesNo("WARNING : Output relay of the AC source is still closed.\r\nThis may be dangerous now that the program is closing.\r\nWould you like to open it?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "outp 0");
        }
        SendCommand(0, "*cls");
    }
    switch (gInterfaceType) {
    case 2: {
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        gpib::EnableLocal(gGpibBoard, list);
        break;
    }
    case 1:
        SerialSend("syst:loc");
        DelayMs(200);
        SerialSend("syst:loc");
        break;
    case 3:
        if (!gReadStateBusy && !gConfigBusy) {
            LanSend(ports().Winsock1, "syst:loc");
            ports().Winsock1.close();
            programClock().processEvents();
            WaitMs(500);
            programClock().processEvents();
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
}

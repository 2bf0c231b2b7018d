#pragma once
#include <optional>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <core/SourceTypes.h>
#include <array>
#include <functional>
#include <memory>

struct InterfaceDialogOutcome;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLockFile;
class InstanceLocks;
class QMenu;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class HeldActions;
struct SetupPanel;
enum class FirmwareTest;

// The front-panel window: starts and stops the program, carries the toolbar
// and status bar, and shows and sets the source's steady state phase by
// phase. Setting a control from the program raises the same handler as the
// operator's action; whole-panel refreshes clear mPanelReady around them so
// that those handlers only display.
class frmMain;
// Closing the main window ends the program, whatever else is open: once its
// shut-down has sent its last command, every other window closes and the
// event loop ends.
void EndProgramWithMainWindow(frmMain& w);
// A log-out, the workstation shutting down or a kill (SIGTERM, SIGHUP) ends
// the program through the window's shut-down, unattended (EndUnattended).
void EndProgramOnShutDownSignals(frmMain& w);

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load handler: previous-instance question, version, decimal
    // separator, start-up. False when the operator chose not to start.
    bool FormLoad(const QStringList& arguments);
    // The shut-down sequence that closing the window runs.
    void FormQueryUnload();
    // The desktop ends the program: the same shut-down as File > Exit, with
    // every question answered by its default button.
    void EndUnattended();

    void BuildToolbar();
    void BuildStatusBar();
    void ShowInterfaceStatus();
    void ShowMakerLogo();
    void Comm1_CommEvent(int code);

    // ---- whole-panel refresh ----
    // Brings every control into line with the shared state; asks the source
    // only for its waveform catalog and its highest current.
    void InitControls();
    void SetSliderLimits();
    void InitOptionControls();
    void InitApplicationMenus();
    void LoadRegisterList();
    void LoadClipLists();
    void LoadWaveformLists();
    void ShowPhaseMode();
    void ShowProtectionControls();
    void ShowCurrentRange();
    void DisplaySteadyState();
    void ShowOutputMode();
    // A value that is no output mode changes nothing.
    void ShowModeLayout(OutputMode mode);
    void ShowPhaseLayout(PhaseMode mode);
    void ShowApplicationItems(bool visible);

    // ---- senders: display, store (when mPanelReady) and send ----
    void SendVoltage(float volts);
    void SendCurrentLimit(float amps);
    void SendPhase(float& degrees);
    void SendOffset(float& percent);
    // Lowered to the source's bound when above it.
    void SendResistiveImpedance(float& milliohms);
    void SendImpedanceState(bool& on);
    float UpdateCurrentLimitRange();
    void EnablePhaseSelectors();

    // ---- handlers ----
    // Entry boxes act on Enter (key 13, consumed: set to 0).
    void txtAmpc_KeyPress(int& key);
    void txtCurc_KeyPress(int& key);
    void txtPhsc_KeyPress(int& key);
    void txtOffset_KeyPress(int& key);
    void txtOffset_LostFocus();
    void txtFreq_KeyPress(int& key);
    void txtCLDelay_KeyPress(int& key);
    void txtResistive_KeyPress(int& key);
    void spnCLDelay_Click(int index);    // 0 up, 1 down
    void spnResistive_Click(int index);  // 0 up, 1 down
    // Sliders: change = a position committed (also by the program), scroll =
    // the operator moving it, mouse-up = the mouse button released over it.
    void hscAmp_Change();
    void hscAmp_Scroll();
    void hscCur_Change();
    void hscCur_Scroll();
    void hscPhase_Scroll();
    void hscOffset_Change();
    void hscFreq_Scroll();
    void hscFreq_MouseUp();
    void optMode_Click(int index);
    void optRange_Click(int index);
    void optPhase_Click(int index);
    void optRelay_Click(int index);
    void optProt_Click(int index);
    void optSense_Click(int index);
    void optVivu_Click(int index);
    void optPhaseSelect_Click(int index);
    void cmbWave_Click(int index);
    // Rebuilds the per-phase waveform lists from the catalog after a
    // waveform was added or deleted; each phase keeps the name it shows.
    void RefillWaveformLists();
    void cmbClip_Click(int index);
    void chkImpedance_Click();
    void cmdFlickZ_Click();
    void chkALC_Click();
    void chkALCTrip_Click();
    void chkFront_Click();
    void cmdSave_Click();
    void cmdRecall_Click();

    // Main-window state shared by the panel procedures.
    bool mPanelReady = false;     // control events send to the source
    // The panel box the operator was typing in when a measurement pass
    // disabled the frames: the focus goes back to it when they are enabled.
    QPointer<QWidget> mFocusAtPass;
    bool mInitBusy = false;       // the whole-panel refresh runs
    bool mDisplayBusy = false;    // DisplaySteadyState runs
    bool mPhaseModeBusy = false;  // ShowPhaseMode runs
    int mVoltScale = 10;
    int mCurrScale = 100;
    int mPhaseScale = 10;
    int mFreqScale = 10;
    float mCurrentMax = 0;
    QString mSetupFileName;
    bool mLoadingSetup = false;   // a setup file is being applied
    bool mWaveformProtection = false;

    // ---- controls (arrays are indexed by phase 0 = A, 1 = B, 2 = C) ----
    QGroupBox* fraFreq = nullptr;
    QSlider* hscFreq = nullptr;
    QLineEdit* txtFreq = nullptr;
    QLabel* lblFmin = nullptr;
    QLabel* lblFMax = nullptr;
    QLabel* lblFreq = nullptr;
    QGroupBox* fraOutput = nullptr;
    QLineEdit* txtAmpc = nullptr;
    QLineEdit* txtCurc = nullptr;
    QLineEdit* txtPhsc = nullptr;
    QLineEdit* txtOffset = nullptr;
    QSlider* hscAmp = nullptr;
    QSlider* hscCur = nullptr;
    QSlider* hscPhase = nullptr;
    QSlider* hscOffset = nullptr;
    QLabel* lblPDC = nullptr;
    QFrame* shpPhaseBox = nullptr;
    std::array<QCheckBox*, 3> chkPh{};
    std::array<QRadioButton*, 3> optPhaseSelect{};
    std::array<QLabel*, 3> lblAmp{};
    std::array<QLabel*, 3> lblCur{};
    std::array<QLabel*, 3> lblPhs{};
    std::array<QLabel*, 3> lblOffset{};
    std::array<QLabel*, 3> lblDCPctAC{};
    QGroupBox* fraWave = nullptr;
    std::array<QComboBox*, 3> cmbWave{};
    std::array<QLabel*, 3> lblWave{};
    QGroupBox* fraClip = nullptr;
    std::array<QComboBox*, 3> cmbClip{};
    QGroupBox* fraMode = nullptr;
    std::array<QRadioButton*, 3> optMode{};
    QGroupBox* fraRange = nullptr;
    std::array<QRadioButton*, 2> optRange{};
    QGroupBox* fraPhase = nullptr;
    std::array<QRadioButton*, 2> optPhase{};
    QGroupBox* fraRelay = nullptr;
    std::array<QRadioButton*, 2> optRelay{};
    QGroupBox* fraProt = nullptr;
    std::array<QRadioButton*, 2> optProt{};
    QLineEdit* txtCLDelay = nullptr;
    std::array<QToolButton*, 2> spnCLDelay{};
    QGroupBox* fraSense = nullptr;
    std::array<QRadioButton*, 2> optSense{};
    QGroupBox* fraALC = nullptr;
    QCheckBox* chkALC = nullptr;
    QCheckBox* chkALCTrip = nullptr;
    QGroupBox* fraVivu = nullptr;
    std::array<QRadioButton*, 2> optVivu{};
    QGroupBox* fraImpedance = nullptr;
    QCheckBox* chkImpedance = nullptr;
    QLineEdit* txtResistive = nullptr;
    std::array<QToolButton*, 2> spnResistive{};
    QPushButton* cmdFlickZ = nullptr;
    QGroupBox* fraRegisters = nullptr;
    QComboBox* cmbNvm = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdRecall = nullptr;

    // Menu items whose presence follows the installed options. The menus are
    // built elsewhere and register their items here; an item not registered
    // is left alone.
    void SetMenuItem(const QString& name, QAction* item);
    QAction* menuItem(const QString& name) const;
    // The three menus that the activate handler disables while it re-reads.
    QMenu* mnuApps = nullptr;
    QMenu* mnuMeas = nullptr;
    QMenu* mnuSource = nullptr;

    // ---- menus, toolbar dispatch and window opening ----
    void BuildMenus();
    // The menu items that act at once beside a run or another request's
    // wait: they send nothing to the source. Every other item (and its
    // toolbar button) waits for the run or the request to end, the status
    // bar saying so (MenuItemWaitsText of its caption), and acts then.
    static bool ActsWithoutTraffic(const QString& item);
    static QString MenuItemWaitsText(const QString& caption);
    // The items that wait so, by name.
    QStringList waitingMenuItems() const { return mWaitingItems; }
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar2_ButtonClick();
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFAs_Click();
    void mnuFPrintSet_Click();
    void mnuFExit_Click();
    void mnuSTrans_Click();
    void mnuSListEdit_Click();
    void mnuSSequencer_Click();
    void frmSModulation_Click();
    void mnuSInit_Click();
    void mnuSModel_Click();
    void mnuSConf_Click();
    void mnuSInter_Click();
    void interfaceDialogClosed(const InterfaceDialogOutcome& o);
    void mnuSCalOutput_Click();
    void mnuSCalMeas_Click();
    void mnuSCalRep_Click();
    void mnuSCalCheck_Click();
    void mnuSCalHFVolt_Click();
    void mnuSSelftest_Click();
    void mnuSDisplay_Click();
    void mnuWHarm_Click();
    void mnuWArb_Click();
    void mnuWLibrary_Click();
    void mnuMStand_Click();
    void mnuMAnal_Click();
    void mnuMWave_Click();
    void mnuMWattHour_Click();
    void mnuMData_Click();
    void mnuOViewer_Click();
    void mnuOMacros_Click();
    void mnuOReports_Click();
    void mnuOGuiSettings_Click();
    void mnuAMilLegacy_Click();
    void mnuAMS704Tables_Click();
    void mnuAMilAdvanced_Click();
    void mnuADO160RevD_Click();
    void mnuADO160RevE_Click();
    void mnuARTCADCRipple_Click();
    void mnuAAirbusABDTables_Click();
    void mnuAAirbusABDTransients_Click();
    void mnuAABDA350Tables_Click();
    void mnuAAirbusAMDTables_Click();
    void mnuAB787Tables_Click();
    void mnuAIEC411_Click();
    void mnuHContents_Click();
    void mnuHAbout_Click();
    QMenu* mnuFile = nullptr;
    QMenu* mnuWave = nullptr;
    QMenu* mnuOptions = nullptr;
    QMenu* mnuHelp = nullptr;

    // Toolbar entries by position 1..29 (separators included).
    QAction* toolbarEntry(int position) const;
    QString statusPanelText(int panel) const;
    QCheckBox* frontLockBox() const { return chkFront; }
    bool simulationLabelVisible() const;
    bool startupFinished() const { return m_startupDone; }
    // True once the shut-down sequence has run.
    bool isShutDown() const { return m_closed; }
    // True while the flicker button shows that its value is in force.
    bool flickerInForce() const { return m_flickerInForce; }
    // The command line's window keyword that start-up ran last (tests).
    QString lastWindowAction() const { return m_lastWindowAction; }

signals:
    void toolbarButtonClicked(const QString& key);
    // The shut-down has sent its last command: every other window closes
    // and the program ends.
    void shutDownDone();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The arguments are those after the program name.
    void StartUp(const QStringList& arguments);
    void FormActivate();
    void RunWindowAction(const QString& action);
    void onToolbarAction(QAction* a);
    void installHooks();
    void buildPanel();
    QWidget* buildFrequencyFrame();
    QWidget* buildOutputFrame();
    QWidget* buildWaveformFrame();
    QWidget* buildSettingsColumn();
    void connectPanel();
    // An operator's action on a panel control: done now, or held while
    // another exchange waits for the source and done once it has ended
    // (HeldActions); `restore` sets the control back to what the operator
    // gave before the held action is done.
    void operatorAction(const std::function<void()>& act, const std::function<void()>& restore = {});
    // Menu-handler steps shared by several items.
    void refreshPanel();
    // What the setup-file procedures need of this window.
    SetupPanel setupPanel();
    void reReadAndRefresh();
    void runFirmwareTest(FirmwareTest test, const char* window);
    void runCalibrationWindow(const char* window);
    void openTableWindow(const char* window, bool& openFlag);
    void hideTestWindows();
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption, void (frmMain::*handler)());
    void runMenuItem(const QString& name, void (frmMain::*handler)());

    // Panel helpers.
    bool isTarget(int phase) const;
    int selectedPhase() const;
    void refuseEntry();
    // The resistive box through its rule ("#0"), its entry finished or not;
    // refused with the panel's message and the value in force put back.
    std::optional<float> takeResistive();
    void zeroVoltageDisplay();
    // Every output of the phase mode in force to 0 V, shown and sent.
    void zeroEveryOutput(PhaseMode inForce);
    void setFlickerFace(bool inForce);
    void setItemVisible(const QString& name, bool visible);
    void showClipBox(int phase, bool visible);
    void showRelayState();
    void setVoltageSliderSpan(int min, int max);

    QToolBar* Toolbar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QLabel* lblLogo = nullptr;
    QLabel* lblDemoMode = nullptr;
    QCheckBox* chkFront = nullptr;
    QWidget* freqSpacer = nullptr;
    std::array<QLabel*, 3> lblClip{};
    std::array<QLabel*, 6> mPanels{};
    std::array<QAction*, 30> mToolbarEntries{};
    QHash<QString, QPointer<QAction>> mMenuItems;
    QStringList mWaitingItems;
    bool mReReadWaits = false;  // activated during a run: read back after it
    QTimer* mClockTimer = nullptr;
    HeldActions* mHeldPanel = nullptr;
    QPointer<QWidget> mSplash;
    std::unique_ptr<InstanceLocks> mInstanceLocks;
    std::array<QWidget*, 5> mRowCaptions{};
    float mImpedanceBound = 0;  // the source's last known bound; 0 none yet
    bool m_senseBusy = false;
    bool m_flickerInForce = false;
    bool m_startUpBegun = false;  // past the previous-instance question
    bool m_closeDeferred = false;  // a close asked inside a wait waits for it to end
    bool m_startupDone = false;
    bool m_closing = false;
    bool m_closed = false;
    QString m_lastWindowAction;
};

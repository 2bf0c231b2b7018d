#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLockFile;
class QTimer;
class QToolBar;
class QWidget;
class QGridLayout;

// The front-panel window: starts and stops the program, carries the toolbar
// and status bar, and shows the source's steady state.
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

    void BuildToolbar();
    void BuildStatusBar();
    void ShowInterfaceStatus();
    void ShowMakerLogo();
    // Refreshes every control from the shared state.
    void InitControls();
    void Comm1_CommEvent(int code);
    void chkFront_Click();

    // Main-window state shared by the panel procedures.
    int mPanelReady = 0;
    int mInitBusy = 0;
    int mDisplayBusy = 0;
    int mPhaseModeBusy = 0;
    float mCurrentMax = 0;
    QString mSetupFileName;
    int mLoadingSetup = 0;
    bool mWaveformProtection = false;

    // Toolbar entries by position 1..29 (separators included).
    QAction* toolbarEntry(int position) const;
    QString statusPanelText(int panel) const;
    QCheckBox* frontLockBox() const { return chkFront; }
    bool simulationLabelVisible() const;
    bool startupFinished() const { return m_startupDone; }
    // The command line's window keyword that start-up ran last (tests).
    QString lastWindowAction() const { return m_lastWindowAction; }

signals:
    void toolbarButtonClicked(const QString& key);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void StartUp(const QString& commandLine);
    void FormActivate();
    void RunWindowAction(const QString& action);
    void onToolbarAction(QAction* a);
    void installHooks();
    void buildPanel();
    void placeDemoLabel();

    QToolBar* Toolbar1 = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QLabel* lblLogo = nullptr;
    QLabel* lblDemoMode = nullptr;
    QCheckBox* chkFront = nullptr;
    std::array<QLabel*, 6> mPanels{};
    std::array<QAction*, 30> mToolbarEntries{};
    QTimer* mClockTimer = nullptr;
    QWidget* mPanel = nullptr;
    QGridLayout* mPanelGrid = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblFreq = nullptr;
    QLabel* lblRange = nullptr;
    std::array<std::array<QLabel*, 4>, 3> mPhaseLabels{};
    QPointer<QWidget> mSplash;
    std::unique_ptr<QLockFile> mInstanceLock;
    bool m_startupDone = false;
    bool m_closing = false;
    bool m_closed = false;
    QString m_lastWindowAction;
};

#pragma once
#include "WattHourMeter.h"
#include <core/ShutDownSteps.h>
#include <QWidget>
#include <array>

class PlotView;
class ProgramTimer;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class HeldTick;

// "Watt Hour Measurement": starts and stops the source's watt-hour meter and
// shows its elapsed time and the watt-hours of each phase and of all phases,
// read once a second on the program clock, with a graph of each over a
// chosen time. Always above the other windows. Closing leaves the meter
// running; a tick in progress, and a stop that waits its turn, finish before
// the window goes (it is created with new: closing deletes it).
class frmWattHour : public QWidget {
    Q_OBJECT
public:
    explicit frmWattHour(QWidget* parent = nullptr);
    ~frmWattHour() override;

    void cmdStart_Click();
    void cmdStop_Click();
    // Sends the stop asked for once it is the meter's turn.
    void TryStop();
    bool stopPending() const { return m_pending == Pending::Stop; }
    // Starts the meter asked for beside the measurement cycle once it is the
    // meter's turn (the pass in progress has ended).
    void TryStart();
    bool startPending() const { return m_pending == Pending::Start; }
    void chkPlot_Click();
    void tbsPhase_Click(int position);
    // One tick of the update timer.
    void tmrUpdate_Timer();
    // Enter in the plot time box or leaving it.
    void txtPlotTime_Commit();

    void ArrangePhaseDisplay(bool singlePhase);
    void ArrangePlotArea(bool plotShown, bool singlePhase);
    int ReadPlotTime();
    void InitPhasePlot(int graph);
    void ClearPhasePlot(int graph);
    void DrawPhasePlot(int graph);

    // Asks whether the source's meter runs and shows it; beside another
    // window's run shows it unknown and asks once that run has ended.
    void ShowMeterState();
    // What a readout shows while the meter could not be asked.
    static inline const QString UnknownText = QStringLiteral("unknown");

    bool isUnloading() const { return m_unloadPending; }
    const meas::WattHourMeter& meter() const { return m_meter; }
    meas::WattHourMeter& meter() { return m_meter; }
    // The graph shown by the tab strip.
    int shownGraph() const;

    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    QLabel* lblELT = nullptr;
    QLabel* lblMELT = nullptr;
    std::array<QLabel*, 4> lblWattHour{};
    std::array<QLabel*, 4> lblMWattHour{};
    QCheckBox* chkPlot = nullptr;
    QLabel* lblPlot = nullptr;
    QLineEdit* txtPlotTime = nullptr;
    QLabel* lblHours = nullptr;
    QTabBar* tbsPhase = nullptr;
    std::array<PlotView*, 4> pegoPlot{};
    ProgramTimer* tmrUpdate = nullptr;

signals:
    void unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void Form_Load();
    void finishUnload();

    meas::WattHourMeter m_meter;
    QWidget* m_plotArea = nullptr;
    QStackedWidget* m_stack = nullptr;
    QGridLayout* m_readouts = nullptr;
    std::array<QWidget*, 4> m_blocks{};  // title and readout of A, B, C, sum
    QWidget* m_elapsedBlock = nullptr;
    QList<int> m_tabGraphs;               // graph shown by each tab
    int m_busy = 0;
    bool m_unloadPending = false;
    bool m_stateUnknown = false;  // the meter's state could not be asked
    // A start or stop asked for that waits for the meter's turn.
    enum class Pending { Nothing, Start, Stop };
    Pending m_pending = Pending::Nothing;
    // The program's shut-down stops the reading before its own lines, as a
    // close does (the meter in the source keeps running): no tick asks the
    // source anything after the shut-down's last command.
    void stopAtProgramEnd();
    ShutDownStep m_stopAtProgramEnd{[this] { stopAtProgramEnd(); }};
    // The last tick held (for a measurement pass): it is taken as soon as
    // the pass ends (takeHeldTurn), not a whole timer period later.
    bool m_tickHeld = false;
    void takeHeldTurn();
    // A tick held for another window's exchange is taken once that exchange
    // has ended, the period counted from then.
    HeldTick* m_heldForExchange = nullptr;
    bool m_singlePhase = true;
};

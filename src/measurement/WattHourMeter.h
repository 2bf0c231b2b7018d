#pragma once
#include "MeasurementPass.h"
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The watt-hour meter built into the source, read once a second: elapsed
// time and watt-hours of each phase and of all phases, with a plot store of
// 241 points per graph over a chosen time. With no link the programmed
// output is integrated instead.
namespace meas {

struct WattHourSetup {
    bool linked = false;
    bool threePhase = false;
    bool splitPhase = false;
    std::array<PhaseProgram, PhaseCount> program{};
};

class WattHourMeter {
public:
    static constexpr int PlotPoints = 241;  // indices 0..240
    static constexpr int GraphCount = 4;    // phases A, B, C and the sum
    static constexpr int SumGraph = 3;

    // The phases a tick reads: A only in single-phase mode, A and C on a
    // split-phase source, else A, B and C.
    static QList<int> phasesRead(bool threePhase, bool splitPhase);
    // The plot time entry: rounded to whole hours (halves to even), limited
    // to 1..168; returns the hours.
    static int plotHours(const QString& text);
    // Ticks between two plot points for a plot time in hours (240 intervals span it).
    static int ticksPerPoint(int hours) { return hours * 15; }
    // True when the reply to "whm:stat?" says the meter runs.
    static bool runningReply(const QString& reply);
    // The elapsed-time text and the time label of the graphs from the reply
    // to "whm:etim?" (hours,minutes,seconds,milliseconds): "01:02:03:045" and "01:02:03:".
    static QString elapsedText(const QString& reply, QString* timeLabel = nullptr);

    // Asks the source whether its meter runs (false with no link or no
    // reply); nothing beside another window's run, which holds the source
    // (the meter's state is unknown then, not stopped).
    std::optional<bool> queryRunning(bool linked);
    // Starts the meter; a start clears the plots and the plot index.
    void start(bool linked);
    // Stops the meter when it is its turn, as a tick's: true when the stop
    // went out (or nothing is to be sent), false while it must wait (holdText()
    // says for what). A stop never cuts into a run or another exchange.
    bool stop(bool linked);

    // The caption of a tick that holds: a run other than the measurement
    // cycle goes on, or another exchange waits for the source's reply.
    static inline const QString HeldForRunText =
        QStringLiteral("Watt Hour Measurement - waiting for the test in progress to end");
    static inline const QString HeldForPassText = QStringLiteral("Waiting for Meas cycle");
    static inline const QString HeldForExchangeText =
        QStringLiteral("Watt Hour Measurement - waiting for the AC source to answer another request");

    struct Tick {
        bool ran = false;            // false: skipped (a measurement pass reads, a run goes on, another
                                     // exchange waits, or a tick is already running)
        QString caption;             // window caption, empty when unchanged
        std::optional<QString> elapsed;                            // new elapsed-time text
        std::array<std::optional<QString>, GraphCount> readouts{}; // new watt-hour texts
        bool plotted = false;        // a plot point was stored
        int plotIndex = -1;          // the point stored
        QList<int> graphs;           // the graphs that gained the point
        QString timeLabel;
        QString error;               // a failure, already cleared from the busy flag
    };
    // One timer tick.
    Tick tick(const WattHourSetup& setup);
    // Why the meter may not talk to the source now (the caption of a tick
    // that holds), or nothing when it may.
    std::optional<QString> holdText(bool linked) const;

    const std::array<double, GraphCount>& wattHours() const { return m_wh; }
    const std::array<float, PlotPoints>& plot(int graph) const { return m_plot[size_t(graph)]; }
    const QString& pointLabel(int point) const { return m_labels[size_t(point)]; }
    void clearPlot(int graph);
    int plotIndex() const { return m_plotIndex; }
    int tickCounter() const { return m_tickCounter; }
    int plotInterval() const { return m_plotInterval; }
    void setPlotInterval(int ticks) { m_plotInterval = ticks; }
    qint32 simulatedSeconds() const { return m_simSeconds; }
    void resetSimulation();
    bool inTick() const { return m_inTick; }

private:
    // What a tick has set in the source: the coupling and the selected
    // phase its lines have left so far, and those a whole tick leaves.
    struct TickSettings {
        int lastPhase = 1;       // the phase a whole tick leaves selected (1..3)
        bool coupleAll = false;  // a whole tick couples all phases again (three-phase)
        bool touched = false;    // one of its commands reached the source
        bool coupled = true;
        int selected = 0;        // 0: not selected by the tick
    };
    void readLinked(const WattHourSetup& s, const QList<int>& phases, Tick& t);
    void readPhases(const WattHourSetup& s, const QList<int>& phases, Tick& t, TickSettings& set);
    // The closing steps of a tick cut short (the program's end refused the
    // rest of it): the source is left as a whole tick leaves it.
    static void restoreCutTick(const TickSettings& set);
    void simulate(const WattHourSetup& s, Tick& t);

    std::array<double, GraphCount> m_wh{};
    std::array<std::array<float, PlotPoints>, GraphCount> m_plot{};
    std::array<QString, PlotPoints> m_labels{};
    int m_plotIndex = 0;
    int m_plotInterval = 15;
    int m_tickCounter = 0;
    qint32 m_simSeconds = 0;
    bool m_inTick = false;
};

}  // namespace meas

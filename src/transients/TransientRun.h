#pragma once
#include "StepGrid.h"
#include "TransientProgramFile.h"
#include <QString>
#include <array>
#include <optional>

// The run of the transient editor's program: the checks before anything is
// sent, programming the source's list system, the passes (one list from row
// 1 to the row before the first "Empty" row), monitoring while the list
// runs, Stop, and the return of the source to fixed mode. Window-free: the
// editor hands over its grid, its options and a view.

namespace transient {

// The editor's options as a run reads them when it starts.
struct RunSettings {
    bool absolute = true;
    bool steady = false;                 // "Use Steady State"
    bool cycles = false;                 // "Time in Cycles"
    QString vNomText = QStringLiteral("120.0");
    QString fNomText = QStringLiteral("60.0");
    std::array<bool, 3> phases{true, false, false};
    RunMode mode = RunMode::Run;
    QString runCountText = QStringLiteral("1");
    TrigSource trig = TrigSource::Immediate;
    bool autoPacing = true;
    bool monitor = false;                // "Monitor output."
    bool banner = false;                 // "Show Popup when done"
    QString triggerText = QStringLiteral("1");
};

// What the run shows in the editor.
class TransientRunView {
public:
    virtual ~TransientRunView() = default;
    // Start, Run and the grid off and Stop on while running; the reverse after.
    virtual void setRunning(bool running) = 0;
    virtual void setStatus(const QString& text) = 0;
    // Highlights the running row; 0 moves the selection off the data rows.
    virtual void selectRow(int row) = 0;
    // The nominal boxes take the steady-state values.
    virtual void setNominal(const QString& vNom, const QString& fNom) = 0;
    virtual void setMonitorEnabled(bool enabled) = 0;
};

// Expected run time of rows first to last, s: repeats (the Repeat cell + 1,
// halves to even; 1 when empty) times the Time cell, or cycles over the
// present output frequency in cycles mode.
double ComputeListDuration(const steps::StepGrid& grid, int first, int last, bool cycles);
// True when no row after row 1 holds a start phase: the list is then built
// and phase-synchronised on the first pass only.
bool IsSingleList(const steps::StepGrid& grid);
// The phase mask of the ticked phases (1 A, 2 B, 4 C); 1 on a single-phase
// source.
int PhaseMask(const std::array<bool, 3>& phases, bool threePhase);

class TransientRunner {
public:
    TransientRunner(steps::StepGrid& grid, TransientRunView& view) : m_grid(grid), m_view(view) {}

    // Runs the whole program (the Start button).
    void start(const RunSettings& settings);
    // Asks a running program to stop (the Stop button).
    void stop();

    bool running() const { return m_running; }
    // From Start to the end, checks included: Stop is taken throughout.
    bool active() const { return m_active; }
    bool stopRequested() const { return m_stop; }
    // Measurement passes taken by the last run while monitoring.
    int monitorPasses() const { return m_passes; }

private:
    void failureExit();
    void endRun(bool afterPasses);
    void pollUntilIdle(bool processEvents);
    void runList(int first);
    // The steady-state level a reply gives; none when the reply is empty or
    // no number: the run is then to end, and the operator has been told
    // what did not come (unless the probe found the source silent).
    std::optional<float> levelReply(const QString& reply, const QString& what, bool afterAPass);

    steps::StepGrid& m_grid;
    TransientRunView& m_view;
    RunSettings m_set;
    bool m_running = false;   // from programming the source to the end
    bool m_active = false;    // from Start to the end, checks included
    bool m_continue = false;
    bool m_stop = false;
    // What the status bar says at the end of a run that was refused or failed
    // (empty: the run completed or the operator stopped it).
    QString m_endText;
    int m_fileNo = 0;
    int m_mask = 1;
    bool m_listLoaded = false, m_phaseSynced = false, m_single = true;
    float m_nominalFreq = 60;
    std::array<float, 3> m_steady{};
    int m_triggerStep = 1;
    QString m_listLine;
    int m_passes = 0;
};

}  // namespace transient

#pragma once
#include "StepGrid.h"
#include <QString>
#include <QStringList>
#include <array>

// Expansion of a segment of transient steps into one command line that
// programs every source list of the segment at once.

namespace steps {

// What the expansion reads of the editor besides the grid.
struct StepEntry {
    bool absolute = true;          // "Absolute" rather than "Relative (%)"
    QString vNomText = QStringLiteral("120.0");  // nominal voltage box
    QString fNomText = QStringLiteral("60.0");   // nominal frequency box
    bool cycles = false;           // "Time in Cycles" (AC and AC+DC)
    QString triggerText;           // "Trigger Waveform Acquisition at step number :"
    bool advanced = false;         // advanced-features option installed
    bool waveAcqMode = false;      // waveform capture triggered by a transient step

    // The option and the capture mode from the shared state.
    static StepEntry fromSourceState();
};

// The levels in force after the step before, carried from segment to
// segment of one run.
struct RememberedLevels {
    float frequency = 0;                // Hz (AC)
    std::array<float, 3> volts{};       // V, phases A, B, C
};

struct Expansion {
    QString line;      // the command line
    QString refusal;   // why the segment cannot be expanded (line then empty)
    bool ok() const { return refusal.isEmpty(); }
};

// phases: 1 phase A + 2 phase B + 4 phase C (outside 1..7 counts as 0).
// The levels are updated only when the segment expands.
Expansion BuildAcListCommands(const StepGrid& grid, const StepEntry& entry, int phases, int firstRow, int lastRow,
                              RememberedLevels& levels);
Expansion BuildDcListCommands(const StepGrid& grid, const StepEntry& entry, int phases, int firstRow, int lastRow,
                              RememberedLevels& levels);

// The shape entry of a waveform cell, sent as it stands (a name with a
// character that would change the command is refused).
QString ShapeEntry(const QString& cell);
// True when a waveform name holds nothing that would change the command it
// goes into (a separator, quote, "#", blank or line end); the name itself
// is the source's to refuse.
bool ShapeSendable(const QString& shape);
// True when the shape a waveform cell gives holds nothing that would change
// the command; the run and the program-file reader refuse any other.
bool WaveformCellSendable(const QString& cell);
// The refusal of a waveform name that cannot be sent, naming its step.
QString UnsendableWaveformMessage(int step, const QString& name);

}  // namespace steps

#pragma once
#include "SequenceGrid.h"
#include <QString>
#include <QStringList>
#include <optional>

// The step cells a run sends, checked before anything goes to the source:
// every number the lists carry is a finite number in its range and every
// shape a waveform the source knows. One check serves every standard.
namespace tables {

// What the run will read of the grid.
struct StepCellRules {
    bool dc = false;          // DC: no frequency, frequency slew or shape is sent
    bool threePhase = false;  // phases B and C (and their phase angles) are sent
    QString triggerColumn;    // the per-step trigger column the run reads; empty: none
    QStringList waveforms;    // the user waveforms the source holds (its catalogue)
};

// A cell the run cannot send: its row, column (with its header) and text,
// and what the column takes.
struct BadStepCell {
    int row = 0;
    int column = 0;
    QString header;
    QString value;
    QString expected;
};

// The first bad cell, row by row and within a row column by column;
// nullopt when every cell the run reads is sound. The last column (the
// step's description) is never read.
std::optional<BadStepCell> FindBadStepCell(const CellGrid& grid, const StepCellRules& rules);

// The numbers a step column takes, as the run checks them, and the words
// its refusal says that in ("a number of 0 or more").
struct StepCellRange {
    double low = 0;
    double high = 0;
    QString expected;
};
// The range of the numbers in column col (the trigger flags under the
// header triggerColumn, when not empty); nothing for a column of texts or
// one the run does not read.
std::optional<StepCellRange> StepCellRangeOf(const CellGrid& grid, int col, const QString& triggerColumn);

// Whether any step cell but the descriptions holds text: a sequence whose
// cells were all emptied (File New) has nothing to run.
bool HasStepData(const CellGrid& grid);

// The message that refuses the run: row, column and value named.
QString BadStepCellMessage(const BadStepCell& bad);

// A shape the source knows: one of its standard shapes, or a user waveform
// of its catalogue (compared without regard to case).
bool IsKnownShape(const QString& name, const QStringList& waveforms);

}  // namespace tables

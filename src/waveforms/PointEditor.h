#pragma once
#include <core/NumberEntry.h>
#include <QChar>
#include <QStringList>
#include <QVector>

// The point editor's table: 1024 rows of whole volts, row r (from 0) for
// point r of the waveform (volts = point x peak volts).
namespace pointedit {

constexpr int Rows = 1024;

// The range of a cell: the largest whole numbers not above -peak and peak
// (-213 and 212 for 212.13 V).
int CellMinimum(float peakVolts);
int CellMaximum(float peakVolts);

// The cell texts for points[0..1023]: point x peak volts with up to seven
// significant digits and decimalChar.
QStringList CellTexts(const float* points, float peakVolts, QChar decimalChar);

// The rule of a value cell: whole volts from CellMinimum to CellMaximum,
// typed as any number entry is (the workstation's notation, an exponent
// allowed).
EntryRule CellRule(float peakVolts);
// A text typed into row (from 0) through the cell's rule: the whole volts
// and their text; else the refusal naming the row (from 1) and the column.
std::variant<AcceptedEntry, QString> TakeTypedCell(const QString& text, int row, float peakVolts,
                                                   QChar decimalChar);

// An empty row ("0") goes in before row; the last row drops out.
void InsertRow(QStringList& cells, int row);
// Row goes; the rows below move up and the last row becomes "0".
void DeleteRow(QStringList& cells, int row);

// The points the cells give back: each cell read as a whole number of
// volts (workstation's decimal separator, halves to even, -32768 to 32767),
// divided by peak volts and limited to -1 ... +1. Every cell is checked
// before any point is given: badRow is the first row (from 1) that is no
// such number, 0 when all are.
struct ReadBack {
    QVector<float> points;
    int badRow = 0;
};
ReadBack PointsFromCells(const QStringList& cells, float peakVolts);

}  // namespace pointedit

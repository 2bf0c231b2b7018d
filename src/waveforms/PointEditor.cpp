/*
 * Turns the 1024 waveform points into cell texts in volts and back again. CellTexts multiplies by
 * the peak voltage, TakeTypedCell checks one typed text against CellRule, InsertRow and DeleteRow
 * shift the list without changing its length, and PointsFromCells divides by the peak. Nothing is
 * kept between calls, so both directions must be given the same peakVolts.
 */
#include "PointEditor.h"
#include <core/Numbers.h>
#include <platform/NumberText.h>
#include <algorithm>
#include <cmath>

namespace pointedit {

int CellMinimum(float peakVolts) { return int(std::floor(-double(peakVolts))); }
int CellMaximum(float peakVolts) { return int(std::floor(double(peakVolts))); }

QStringList CellTexts(const float* points, float peakVolts, QChar decimalChar)
{
    QStringList out;
    out.reserve(Rows);
    for (int r = 0; r < Rows; ++r) {
        QString t = QString::number(double(points[r] * peakVolts), 'g', 7);
        t.replace('.', decimalChar);
        out << t;
    }
    return out;
}

EntryRule CellRule(float peakVolts)
{
    const int lo = CellMinimum(peakVolts), hi = CellMaximum(peakVolts);
    const EntryRange range{double(lo), double(hi), QString::number(lo), QString::number(hi), true};
    return EntryRule{QStringLiteral("0"), range, QString()};
}

std::variant<AcceptedEntry, QString> TakeTypedCell(const QString& text, int row, float peakVolts, QChar decimalChar)
{
    auto taken = TakeEntry(text.trimmed(), CellRule(peakVolts), decimalChar);
    if (const QString* why = std::get_if<QString>(&taken))
        return CellRefusal(row + 1, QStringLiteral("Value"), *why);
    return taken;
}

void InsertRow(QStringList& cells, int row)
{
    if (row < 0 || row >= cells.size())
        return;
    cells.insert(row, QStringLiteral("0"));
    cells.removeLast();
}

void DeleteRow(QStringList& cells, int row)
{
    if (row < 0 || row >= cells.size())
        return;
    cells.removeAt(row);
    cells.append(QStringLiteral("0"));
}

ReadBack PointsFromCells(const QStringList& cells, float peakVolts)
{
    ReadBack out;
    QVector<float> points(Rows, 0.0f);
    for (int r = 0; r < Rows; ++r) {
        double v = 0;
        const QString text = r < cells.size() ? cells[r] : QString();
        float f = 0;
        // A list shorter than Rows reads as empty text here, so the first missing cell is reported
        // as the bad row. The early return leaves points empty.
        if (text.trimmed().isEmpty() || !TryParseSingle(text, f)) {
            out.badRow = r + 1;
            return out;
        }
        v = double(numtext::roundHalfEven(f));
        if (v < -32768 || v > 32767) {
            out.badRow = r + 1;
            return out;
        }
        // The cell range reaches past the peak on the negative side: -213 at 212.13 V gives about
        // -1.004, which the clamp brings back to -1.
        points[r] = float(std::clamp(v / double(peakVolts), -1.0, 1.0));
    }
    out.points = points;
    return out;
}

}  // namespace pointedit

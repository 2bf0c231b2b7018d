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

std::optional<int> TypedCellValue(const QString& text, int minimum, int maximum)
{
    const QString t = text.trimmed();
    qsizetype i = (t.startsWith('-') || t.startsWith('+')) ? 1 : 0;
    if (i == t.size() || t.size() > 12)
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9')
            return std::nullopt;
    const qint64 v = t.toLongLong();
    if (v < minimum || v > maximum)
        return std::nullopt;
    return int(v);
}

QString RefusedCellMessage(const QString& text, int minimum, int maximum)
{
    return QStringLiteral("\"%1\" is not a valid point.\r\nEnter a whole number of volts from %2 to %3.\r\n"
                          "The point keeps its value.")
        .arg(text.trimmed())
        .arg(minimum)
        .arg(maximum);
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
        if (text.trimmed().isEmpty() || !TryParseSingle(text, f)) {
            out.badRow = r + 1;
            return out;
        }
        v = double(numtext::roundHalfEven(f));
        if (v < -32768 || v > 32767) {
            out.badRow = r + 1;
            return out;
        }
        points[r] = float(std::clamp(v / double(peakVolts), -1.0, 1.0));
    }
    out.points = points;
    return out;
}

}  // namespace pointedit

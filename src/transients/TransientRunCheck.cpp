#include "TransientRunCheck.h"
#include "StepGrid.h"

namespace transient {

using namespace steps;

static int pointsOf(int type)
{
    return (type == 1 || type == 3 || type == 6) ? 2 : 1;
}

int SentListPoints(const StepGrid& grid, int first, int last)
{
    int points = 0;
    for (int row = first; row <= last; ++row) {
        const int type = StepTypeIndex(grid.text(row, col::Type));
        if (type != 0)
            points += pointsOf(type);
    }
    return points;
}

int CheckSentListCapacity(const StepGrid& grid, int first, int last)
{
    int points = 0;
    for (int row = first; row <= last; ++row) {
        const int type = StepTypeIndex(grid.text(row, col::Type));
        if (type == 0)
            continue;
        points += pointsOf(type);
        if (points > MaxListPoints)
            return row;
    }
    return 0;
}

QString CapacityErrorText(int row)
{
    return QStringLiteral("ERROR: Analysis of the transient data you entered \r\n"
                          "reveals that the number of data points exceeds the \r\n"
                          "capability of the unit at row number ")
        + QString::number(row)
        + QStringLiteral(".\r\nSuggest putting a start phase angle in this row \r\n"
                         "which will cause the transient program to be broken \r\n"
                         "up into smaller lists.");
}

} // namespace transient

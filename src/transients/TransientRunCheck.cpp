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
    // The run sends the whole program as one list, so a start phase does not
    // split the count: the remedy offered is one that shortens that list.
    return QStringLiteral("ERROR: Analysis of the transient data you entered \r\n"
                          "reveals that the number of data points exceeds the \r\n"
                          "capability of the unit at row number ")
        + QString::number(row)
        + QStringLiteral(".\r\nThe unit holds at most ") + QString::number(MaxListPoints)
        + QStringLiteral(" data points in one list, and \r\n"
                         "the rows up to the first Empty row are sent as one list \r\n"
                         "(V Drop, V Srg/Sag and F Srg/Sag rows take two points).\r\n"
                         "Suggest fewer rows: give a step a Repeat count instead \r\n"
                         "of copying its row, or split the program into two files.");
}

} // namespace transient

/*
 * Builds the message that tells the operator at which row a transient program outgrows the source
 * and how to split it; the row is the caller's finding and is printed unchanged.
 */
#include "TransientRunCheck.h"

namespace transient {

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

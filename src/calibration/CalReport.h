#pragma once
#include <optional>
#include "CalData.h"
#include <QDateTime>
#include <QStringList>

class QPrinter;

// The printed calibration report: fixed-pitch lines, text starting at
// column 8, as the calibration data window prints it.
namespace cal {

struct CalReportContext {
    QDateTime when;
    std::optional<double> controllerTemp = 23.0;  // nothing when the source did not give it
    QString lastCalDate;
    CalEquipmentRec equipment;
};

// The report's lines, exactly as printed.
QStringList CalReportLines(const CalCoefficients& c, const CalReportContext& ctx);

// Prints the lines in Courier New 10 pt, page after page; false and *error
// when the printer cannot be used.
bool PrintCalReport(QPrinter& printer, const QStringList& lines, QString* error);

}  // namespace cal

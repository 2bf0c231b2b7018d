#pragma once
#include "CalEquipment.h"
#include "CalibrationAccess.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The calibration coefficients as the calibration data window shows them
// (texts in the workstation's number format), reading them from the source,
// writing them into it, and the calibration data file (".cal").
struct CalCoefficients {
    std::array<QString, 3> out;    // output full scale, phases A..C
    std::array<QString, 6> meas;   // voltage A..C, current A..C
    QString measSPhase;            // current, single-phase mode
    std::array<QString, 3> phase;  // phase offsets A..C
};

namespace cal {

// ---- source ----
// Fills the coefficients of the phases of the loop (simulated values
// without a link); a coefficient the source gave no number for is empty.
void ReadCalFromSource(CalCoefficients& c);

// A coefficient text read as a number: "." or "," as decimal separator
// (files from either kind of workstation), nothing when it is no number.
std::optional<double> CoefficientValue(const QString& text);

// Checks that every coefficient the write would send is a number; the
// first one that is not is named in *error.
bool CoefficientsWritable(const CalCoefficients& c, QString* error);

// How a write of the coefficients into the source ended.
enum class CalWriteOutcome {
    Stored,          // written and stored, with today's date
    NothingChanged,  // stopped before the source took any coefficient
    NotStored,       // stopped after the source took coefficients: it works
                     // with them, unstored, until it is power cycled
};

// Writes the coefficients into the source's calibration memory: unlock
// (through the window's access, which then owes the relock), per phase
// "cal:volt:hran", "cal:meas:volt", "cal:meas:curr", the single-phase
// coefficient, "cal:phase", then "cal:save" and "cal:date". Every number
// goes out parsed and formatted for the instrument. A write that is not
// stored is told why first (unlock refused, a device error, a coefficient
// that is no number, in which case nothing is sent). lastCalDate gets the
// date stamped on success.
CalWriteOutcome WriteCalToSource(const CalCoefficients& c, DataWriteAccess& access, QString* lastCalDate);

// ---- file ----
struct CalFileContext {
    QString path;
    QDateTime when;
    std::optional<double> controllerTemp = 23.0;  // nothing when the source did not give it
    QString lastCalDate;
    CalEquipmentRec equipment;
};
// The controller temperature as window, file and report show it: "##0.0 °C",
// or "not read".
QString ControllerTempText(std::optional<double> celsius, QChar point);
// The 73 lines of a calibration data file (without line ends).
QStringList CalFileLines(const CalCoefficients& c, const CalFileContext& ctx);
// The installed-option suffixes ("-QA,-QB,...").
QString InstalledOptionsText();
// The title line of file and report.
QString CalReportTitle();
bool SecondSeries();
// Writes the file whole or not at all (ANSI, CR LF); false with *error.
bool WriteCalFile(const CalCoefficients& c, const CalFileContext& ctx, QString* error);

// Reads a calibration data file into c. A file that is not calibration
// data (cannot be read, empty, no text, cut short, a coefficient missing or
// no number) is refused with a message naming it, before anything is asked;
// the operator is then asked before a file of another model or serial
// number is taken. c is changed only when the file is taken.
bool ParseCalFile(const QString& path, CalCoefficients& c);

// Splits "label<TAB>value<TAB>extra" as the file reader does.
void SplitTabFields(QString s, QString& value, QString& extra);

// ".cal" appended to a name that holds no "." at all (folders included).
QString WithCalExtension(const QString& name);

}  // namespace cal

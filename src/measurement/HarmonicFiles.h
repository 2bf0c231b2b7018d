#pragma once
#include "HarmonicAcquisition.h"
#include "MeasurementTypes.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The harmonic data file (.hmd) of the analysis window and the lines of the
// harmonic data log.
//
// A data file is 55 comma-separated records ending in CR LF:
//     "03-03-2025 , 14:05:09"      acquisition stamp
//     "Current phase B"            data title; "Current..." marks the current table
//     60                           frequency (Hz)
//     1.25,4.1                     voltage and current THD (%)
//     0,0  230,12.5  ...           51 lines of amplitude,phase, index 0 (DC) to 50
// Numbers use "." as decimal point and at most seven significant digits,
// very small or large ones in exponent form: 1.5E-05, 115.1235, 1.234568E+07.
// A value that was not measured (a THD or an order that did not come) is an
// empty field, and reads back as not measured.
namespace meas {

struct HarmonicFileData {
    HarmonicHeader header;
    std::optional<float> voltThd;  // nullopt: not measured
    std::optional<float> currThd;
    HarmonicTable table;           // its missing orders are written empty
};

// True when a data title names the current table ("Current" in its first seven characters).
bool titleIsCurrent(const QString& title);

QString harmonicFileText(const HarmonicFileData& d);
// Writes the file whole or not at all; false and *error on failure.
bool writeHarmonicFile(const QString& path, const HarmonicFileData& d, QString* error = nullptr);

// What a read brought back. A read that fails part-way keeps what it read
// before the failure: the fields that were read are set, and `entries`
// counts the table lines (amplitude and phase) that were complete.
struct HarmonicFileRead {
    std::optional<QString> stamp;
    std::optional<QString> title;
    std::optional<float> frequency;
    bool thdRead = false;           // the THD record was read (either value may be missing)
    std::optional<float> voltThd;   // nullopt: not read, or stored as not measured
    std::optional<float> currThd;
    int entries = 0;
    std::array<float, HarmonicCount> amplitude{};
    std::array<float, HarmonicCount> phase{};
    // The orders stored as not measured (their values read 0).
    std::array<bool, HarmonicCount> amplitudeMissing{};
    std::array<bool, HarmonicCount> phaseMissing{};
    QString error;  // empty when the whole file was read
    bool ok() const { return error.isEmpty(); }
};
HarmonicFileRead readHarmonicFile(const QString& path);
HarmonicFileRead readHarmonicText(const QString& text);

// A path without any "." gains the extension (".hmd", ".hlm").
QString withExtension(const QString& path, const QString& extension);

// ---- harmonic data log ----

struct HarmonicLogFormat {
    StampStyle stamp = StampStyle::DateTime;
    bool phaseAngles = false;
    QChar decimalChar = QLatin1Char('.');
    QChar separator = QLatin1Char('\t');
};

// "2.30E+02": one digit, the decimal character, two decimals, "E", the
// exponent's sign and at least two digits.
QString scientificText(double v, QChar decimalChar);
// The column names of the log: Date, Time (or Time_serial), Phase, DC,
// [blank], then 1..50 with Phs1..Phs50 after each when angles are logged.
QStringList harmonicLogColumns(const HarmonicLogFormat& f);
// One data line (no line end): the stamp fields, the phase letter and the
// 51 amplitudes (each followed by its phase when angles are logged). An
// order that was not measured leaves its field empty.
QString formatHarmonicLogLine(const HarmonicTable& t, int phase, const QDateTime& now, const HarmonicLogFormat& f);

}  // namespace meas

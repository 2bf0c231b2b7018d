#pragma once
#include "MeasurementTypes.h"
#include <platform/WholeFile.h>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

// The measurement log file: a text file of CR LF lines that a spreadsheet
// opens. A new file (overwrite mode) starts with the creation line
//     #2026-01-05 10:00:00#,"<comment>"
// and the quoted column header; every pass then adds one data line whose
// fields are joined by the field separator (a TAB), with numbers as the
// window shows them (the workstation's decimal separator).
namespace meas {

// What the header of a log depends on.
struct LogColumns {
    StampStyle stamp = StampStyle::DateTime;
    std::array<bool, PhaseCount> phases{};       // phase boxes enabled and ticked
    std::array<bool, ReadoutCount> readouts{};   // readout boxes ticked
    bool lineVoltages = false;                   // the line-to-line frame is shown
};

// The form of a log's lines, taken when the log starts and kept to its end:
// its header was written for it, whatever the window's boxes and the log
// settings say meanwhile.
struct LineForm {
    LogColumns columns;
    std::array<bool, LineVoltageCount> lineVoltages{};  // the line-to-line voltages worked out
    QChar decimalChar = QLatin1Char('.');
    QChar separator = QLatin1Char('\t');
};

// How per-phase columns are tagged: "[PhsA]" in the standard log, "[PhA]" in
// the transient monitor file (whose DC offset column keeps "[PhsA]").
enum class PhaseTag { Phs, Ph };

QStringList headerColumns(const LogColumns& c, PhaseTag tag = PhaseTag::Phs);
// The names in double quotes, joined by the separator.
QString headerLine(const QStringList& columns, QChar separator);
// "#yyyy-mm-dd hh:mm:ss#," and the comment in double quotes (the time is left
// out at midnight; a quote inside the comment is written as it is).
QString creationLine(const QDateTime& created, const QString& comment);
// Days since 30 December 1899 with the time of day as the fraction.
double dayCount(const QDateTime& t);
// The stamp fields of a data line: "mm-dd-yyyy" and "hh:mm:ss", or the day
// count formatted "####0.00000" with the given decimal separator.
QStringList stampFields(const QDateTime& t, StampStyle stamp, QChar decimalChar);

// A log file open for the length of a cycle (or of a transient run). Every
// line goes to disk whole as it is written.
class MeasurementLog {
public:
    MeasurementLog() = default;
    ~MeasurementLog();
    MeasurementLog(const MeasurementLog&) = delete;
    MeasurementLog& operator=(const MeasurementLog&) = delete;

    // Overwrite: the file is replaced by one holding the given first lines
    // (nothing is lost when that cannot be done); append: the file is opened
    // for adding lines and nothing is written now. False and *error when the
    // file cannot be opened.
    bool open(const QString& path, FileMode mode, const QStringList& firstLines, QString* error = nullptr);
    // Adds one line and its CR LF, straight to disk, whole or not at all;
    // false and *error (the system's reason) on failure.
    bool writeLine(const QString& line, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.path(); }
    // The form of the lines, set when the log starts.
    void setForm(const LineForm& form) { m_form = form; }
    const std::optional<LineForm>& form() const { return m_form; }

private:
    LogAppender m_file;
    std::optional<LineForm> m_form;
};

}  // namespace meas

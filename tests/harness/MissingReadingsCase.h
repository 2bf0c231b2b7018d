#pragma once
// One row of the missing-reading tables: an acquisition run against the
// emulated source twice, once with every query answered and once with ONE
// query kind left unanswered, and every place a value that hangs on that
// reading lands: the window, each field of each file written, the same file
// read back (Read File, Open, Print) and each verdict. The tables check the
// same things of every row (tst_missingreadings, tst_missingtables); a
// runner collects the places of its own acquisition (MissingReadings*.cpp).
#include "ListLinks.h"
#include <QList>
#include <QPair>
#include <QVector>
#include <QString>
#include <QStringList>

// How a fetched sample block fails to come whole: no reply at all, a reply
// past the reader's wait, or a reply cut short.
enum class BlockFault { Unanswered, Late, CutShort };
const char* BlockFaultName(BlockFault f);

// A place and the text it holds, by where it lands: "window: txtVATotal",
// "file: total VA", "read back: txtVATotal", "report: Bk2m50", ...
using Places = QList<QPair<QString, QString>>;

struct MissingSeen {
    Places answered;    // every query answered: the places hold measurements
    Places unanswered;  // the row's query kind unanswered: the same places
    QStringList sent;   // what the source received in the second acquisition
    QStringList boxes;  // every box the second acquisition showed
};

// What a place may hold for a reading that did not come: blank, "n/a" or
// "n/m" (a verdict judged against a zero limit shows a single blank), or
// "-- %", an unbalance not judged.
inline bool IsMissingText(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("n/a") || t == QLatin1String("n/m") || t == QLatin1String("-- %");
}

// The fields of a comma-separated record; quotes are dropped (no field of
// the files checked holds a comma of its own on a "." workstation).
inline QStringList RecordFields(const QString& record)
{
    QStringList out;
    for (QString f : record.split(QLatin1Char(',')))
        out << f.remove(QLatin1Char('"')).trimmed();
    return out;
}

// The records of a file (lines ended by CR LF); empty when it is not there.
QStringList FileRecords(const QString& path);

// What every row is held to: the same places, each of which holds a
// measurement somewhere with every query answered (the row is no empty
// check); with the query unanswered, every one is missing: blank, "n/a" or
// "n/m", never a number (0 least of all) and never a verdict. The
// unanswered query is no lost link and shows no box.
void CheckMissingSeen(const MissingSeen& seen);

// ---- sample blocks --------------------------------------------------------

class EmulatedSource;
// Sets the fault up for the next line equal to `query`; a late reply comes
// lateMs after the source began on it.
void ArmBlockFault(EmulatedSource& src, const QString& query, BlockFault f, int lateMs);

// Sets the fault up for every line that asks `query` (the query of a list,
// a spectrum, at the end of the line, as "inst:nsel 2;:fetc:arr:curr:harm?"
// asks it) until cleared: no reply (any line holding the query), a reply lateMs after the source began
// on it, or a reply cut short in the middle of its second field (order 1,
// the fundamental; order 0 came whole). The fields are the source's
// 12-character numbers.
void ArmListFault(EmulatedSource& src, const QString& query, BlockFault f, int lateMs);
// A row of a list cut short: the places of order 0 (named "... of 0",
// "... order 0") hold what they held with the reply whole, every other
// place is missing (CheckMissingSeen's rule).
void CheckCutListSeen(const MissingSeen& seen);

// The samples of a block as they land in one place, by where:
// "graph: ...", "file: ...", "read back: ...", "report: ...". A sample that
// is missing there is NaN.
using SamplePlaces = QList<QPair<QString, QVector<double>>>;
// Fields first .. first+n-1 of a record of a measurement data file (0 the
// first; 9 phase A's waveform, 15 its current spectrum); an empty field is
// a value that did not come (NaN).
QVector<double> DataFileValues(const QString& path, int record, int first, int n);
struct BlockSeen {
    SamplePlaces answered;  // every block answered: the places of the block the fault then hits
    SamplePlaces faulted;   // the same places after the faulted acquisition
    SamplePlaces came;      // after it, the places of a block of it that did come
    QStringList boxes;      // the boxes of the faulted acquisition
};
// Every place held a measurement with every block answered; after the
// fault, every sample of the faulted block is missing in every place (never
// the samples before), the blocks that came are there whole, and a box told
// the operator.
void CheckBlockSeen(const BlockSeen& seen);

// The runners (MissingReadings*.cpp). `query` is the kind left unanswered,
// as the source is asked it.
namespace missing {
// The EUT acquisition of a test-table window ("DO160", "MS704", "ABD",
// "A350", "AMD24", "B787"): Update Meas., Read File, Print.
// With a fault, the row's query fails so on every phase (ArmListFault),
// with the source on `link`.
void tableWindow(const QString& standard, const QString& query, MissingSeen& seen,
                 BlockFault fault = BlockFault::Unanswered, ListLink link = ListLink::Gpib);
// "Update Meas." with the phase A voltage record failing: the waveform
// graph, the data file, the graph after "Read Meas. Data from File" and
// the graph the printed report shows.
void tableWaveform(const QString& standard, BlockFault fault, BlockSeen& seen);
// The queries a standard's acquisition sends, one row each.
QStringList TableQueries(const QString& standard);
// A measurement whole, then one the source falls silent in at its first
// scalar reading: what the page showed after each (the read-outs and
// verdicts), the data file after each, and the boxes of the second.
struct SilentPartWay {
    Places shownBefore, shownAfter;
    QByteArray fileBefore, fileAfter;
    QStringList boxes;
    QString status;
};
void tableSilentPartWay(const QString& standard, SilentPartWay& seen);
// What a test-table window shows of a measurement whose `query` went
// unanswered (on every phase) at a power factor of `powerFactor` on every
// phase, and the power-factor verdict of the same measurement answered.
struct NotMeasuredWords {
    QString answeredVerdict;  // txtPFResult with every query answered
    QString verdict;          // txtPFResult
    QString totalVa;          // txtVATotal
    QString unbalance;        // txtPowerLev(3)
    QString status;
};
void tableNotMeasuredWords(const QString& standard, const QString& query, double powerFactor, NotMeasuredWords& seen);
// The measurement window's pass of three phases with line-to-line
// voltages and its log line.
void measurementPass(const QString& query, MissingSeen& seen);
QStringList MeasurementPassQueries();
// The same pass with the source on `link`, phase A's reply to `query` cut
// to its first keepBytes bytes (no line end; below 0: all of it but its
// line end): the places of `query` and of
// `nextQuery` (the readout asked next), of every phase.
void measurementPassCut(const QString& query, const QString& nextQuery, ListLink link, int keepBytes,
                        MissingSeen& seen);
// The harmonic window: Update, its log line, Save As and Open.
void harmonicWindow(const QString& query, MissingSeen& seen, BlockFault fault = BlockFault::Unanswered,
                    ListLink link = ListLink::Gpib);
QStringList HarmonicWindowQueries();
// The trace window's readouts, the trace file saved and opened.
void traceReadouts(const QString& query, MissingSeen& seen);
QStringList TraceReadoutQueries();
// The advanced MIL-STD-704 window's measurement, its data file read back,
// and its measurement log.
void firmwareMeasurement(const QString& query, MissingSeen& seen, BlockFault fault = BlockFault::Unanswered,
                         ListLink link = ListLink::Gpib);
QStringList FirmwareMeasurementQueries();
void firmwareLog(const QString& query, MissingSeen& seen);
QStringList FirmwareLogQueries();
// The advanced MIL-STD-704 window's measurement with its phase A voltage
// record failing: the graph's series, the data file, the file read back.
void firmwareWaveform(BlockFault fault, BlockSeen& seen);
// The watt-hour meter's ticks and plot.
void wattHour(const QString& query, MissingSeen& seen);
QStringList WattHourQueries();
// The calibration data window's read-outs and the file it saves.
void calibrationData(const QString& query, MissingSeen& seen);
QStringList CalibrationDataQueries();
// The output check's rows and its verdict.
void outputCheck(const QString& query, MissingSeen& seen);
QStringList OutputCheckQueries();
}  // namespace missing

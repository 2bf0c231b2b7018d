// Rows of the missing-reading table from the firmware and calibration
// windows: the advanced MIL-STD-704 window's measurement (its read-outs,
// totals, distortion verdict and harmonic table), its data file and the
// file read back; its measurement log; the calibration data window's
// coefficients, the file it saves and the file loaded again; the output
// check's rows.
#include "LinkLossCase.h"
#include "MissingReadingsCase.h"
#include <calibration/CalData.h>
#include <calibration/OutputCheck.h>
#include <compliance/firmware/Ms704Display.h>
#include <compliance/firmware/Ms704Measurement.h>
#include <compliance/firmware/Ms704Selection.h>
#include <compliance/tables/MeasData.h>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ---- MIL-STD-704 window ------------------------------------------------------

// The read-out of a phase each query fills; -1: none.
int ms704Field(const QString& query)
{
    // The position in this list is both the read-out's index in r.phase and its field in the
    // phase's file record, so the order must fit both: fetc:pow:ac:app? gives 2 in either place.
    const QStringList order{"fetc:volt:ac?",       "fetc:curr:ac?",     "fetc:pow:ac:app?",
                            "fetc:curr:ampl:max?", "fetc:pow:ac:pfac?", "fetc:curr:harm:thd?"};
    return int(order.indexOf(query));
}

// Serves the live readings and those read back from the file, told apart by the prefix in `where`.
// A query can pass through several branches: fetc:pow:ac:app? adds three phase read-outs, the
// total and the unbalance, five places in all. A query that fits no branch adds nothing, which
// CheckMissingSeen refuses as "no place to check".
void ms704Readings(const Ms704Readings& r, const tables::DistortionLimits& limits, const QString& where,
                   const QString& query, Places& out)
{
    const int field = ms704Field(query);
    for (int p = 0; p < 3; ++p)
        if (field >= 0)
            out << qMakePair(QString("%1: phase %2 read-out %3").arg(where).arg(p).arg(field),
                             r.phase[size_t(p)][size_t(field)]);
    if (query == "fetc:freq?")
        out << qMakePair(where + ": frequency", r.frequency);
    if (query == "fetc:pow:ac:app?")
        out << qMakePair(where + ": total VA", r.vaTotal) << qMakePair(where + ": unbalance", r.unbalance);
    if (query == "fetc:curr:harm:thd?")
        out << qMakePair(where + ": distortion verdict", r.distResult);
    // Each order shown gives three places, so a spectrum that did not come must also leave its
    // percent and verdict missing. The 400.0 is the frequency linkedMs704 sets.
    if (query == "fetc:arr:curr:harm?")
        for (int p = 0; p < 3; ++p)
            for (const Ms704SpectrumRow& row : Ms704SpectrumRows(r, p, limits, 400.0)) {
                const QString order = QString("%1: phase %2 order %3").arg(where).arg(p).arg(row.order);
                out << qMakePair(order + " current", row.current) << qMakePair(order + " percent", row.percent)
                    << qMakePair(order + " verdict", row.verdict);
            }
}

void ms704File(const QString& path, const QString& query, Places& out)
{
    const QStringList records = FileRecords(path);
    // Records and fields count from 0. A field that is not there reads "<no field>", which keeps
    // it apart from one that is there but empty.
    const auto field = [&](int record, int f) { return RecordFields(records.value(record)).value(f, "<no field>"); };
    const int f = ms704Field(query);
    // The phases' read-outs stand in every second record: 3, 5 and 7.
    for (int p = 0; p < 3; ++p)
        if (f >= 0)
            out << qMakePair(QString("file: phase %1 read-out %2").arg(p).arg(f), field(3 + 2 * p, f));
    if (query == "fetc:freq?")
        out << qMakePair(QString("file: frequency"), field(1, 0));
    if (query == "fetc:pow:ac:app?")
        out << qMakePair(QString("file: total VA"), field(1, 1)) << qMakePair(QString("file: unbalance"), field(1, 2));
    if (query == "fetc:curr:harm:thd?")
        out << qMakePair(QString("file: distortion verdict"), field(1, 4));
    // The current spectra are in records 15, 17 and 19, with order k in field k.
    if (query == "fetc:arr:curr:harm?")
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < kMs704Harmonics; ++k)
                out << qMakePair(QString("file: phase %1 order %2").arg(p).arg(k), field(14 + 2 * p + 1, k));
}

// Follows one measurement through the window's readings, the data file and the file read back.
// Nothing here writes the file: it has to be there once acquire returns, so m.reportsFolder must
// already be the same `folder` the path is built from.
Places ms704Places(Ms704Measurer& m, Ms704Readings& r, Ms704Selection& s, const QString& folder,
                   const QString& query)
{
    Places out;
    const QString error = m.acquire(true);
    // An error fails the row in either pass, so an unanswered query must come out as missing
    // readings, not as a failed acquire. qFail only records the failure and does not leave the
    // function, hence the return.
    if (!error.isEmpty()) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return out;
    }
    ms704Readings(r, s.limits, "window", query, out);
    const QString path = Ms704MeasDataPath(folder, s.rec.testFreq);
    ms704File(path, query, out);
    // As the window's "Read Meas. Data from File" takes it.
    const tables::MeasDataRead read = tables::ReadMeasDataFile(path, Ms704MeasDataLayout(), tables::MeasBlocks::All);
    if (!read.ok()) {
        QTest::qFail(qPrintable(read.error), __FILE__, __LINE__);
        return out;
    }
    // Starts from empty readings, so that what is shown afterwards comes from the file's record
    // and not from r.
    Ms704Readings back;
    back.setRecord(read.record);
    ms704Readings(back, s.limits, "read back", query, out);
    return out;
}

// The log line's fields: date, time, the voltages of phases A to C, the
// frequency.
Places ms704LogPlaces(Ms704MeasLog& log, const QString& query)
{
    log.logLine();
    const QStringList lines = FileRecords(log.path());
    QString last;
    // Both passes write to the same log, so the line just added is the last one that is not empty.
    for (const QString& l : lines)
        if (!l.isEmpty())
            last = l;
    const QStringList f = last.split('\t');
    Places out;
    // Phase A's voltage is filed under meas:volt:ac? and those of B and C under fetc:volt:ac?, so
    // a fault on one query is looked for only in its own columns.
    if (query == "meas:volt:ac?")
        out << qMakePair(QString("log: voltage of phase A"), f.value(2, "<no field>"));
    if (query == "fetc:volt:ac?")
        out << qMakePair(QString("log: voltage of phase B"), f.value(3, "<no field>"))
            << qMakePair(QString("log: voltage of phase C"), f.value(4, "<no field>"));
    if (query == "fetc:freq?")
        out << qMakePair(QString("log: frequency"), f.value(5, "<no field>"));
    return out;
}

// ---- calibration -------------------------------------------------------------

// The coefficient of each phase a query fills.
QString& coefficientOf(CalCoefficients& c, const QString& query, int p)
{
    if (query == "cal:volt:hran?")
        return c.out[size_t(p)];
    if (query == "cal:meas:volt?")
        return c.meas[size_t(p)];
    // Voltages take meas[0] to meas[2] and currents meas[3] to meas[5]; the current of phase 1 is
    // meas[4].
    if (query == "cal:meas:curr?")
        return c.meas[size_t(p) + 3];
    // Any other query ends here, so a new one in CalibrationDataQueries needs its own branch above
    // unless it fills the phase coefficients.
    return c.phase[size_t(p)];
}

Places calibrationPlaces(const QString& folder, int round, const QString& query)
{
    CalCoefficients c;
    cal::ReadCalFromSource(c);
    Places out;
    for (int p = 0; p < 3; ++p)
        out << qMakePair(QString("window: phase %1").arg(p), coefficientOf(c, query, p));
    cal::CalFileContext ctx;
    // Each round writes its own file, unit1.cal and then unit2.cal, so the second pass cannot load
    // coefficients saved by the first.
    ctx.path = QDir(folder).filePath(QString("unit%1.cal").arg(round));
    ctx.when = QDateTime(QDate(2025, 3, 3), QTime(14, 5));
    QString error;
    if (!cal::WriteCalFile(c, ctx, &error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return out;
    }
    // The file's own line of each coefficient: the value after its TAB.
    const QStringList lines = FileRecords(ctx.path);
    const auto valueAfter = [](const QString& line, int tab) { return line.section('\t', tab, tab); };
    // Counts the matching lines, so the file has to list the phases in order: the first match is
    // taken as phase 0.
    int phase = 0;
    for (const QString& l : lines) {
        // startsWith keeps "Volt AC Full Scale:" and "Curr AC Full Scale:" from matching the plain
        // "Full Scale:" test.
        const bool out1 = query == "cal:volt:hran?" && l.startsWith("Full Scale:");
        const bool volt = query == "cal:meas:volt?" && l.startsWith("Volt AC Full Scale:");
        const bool curr = query == "cal:meas:curr?" && l.startsWith("Curr AC Full Scale:");
        if (out1 || volt || curr)
            out << qMakePair(QString("file: phase %1").arg(phase++), valueAfter(l, 1));
        // All three phases share this one line, their values in the TAB-separated pieces 2, 4 and
        // 6, counted from 0.
        if (query == "cal:phase?" && l.startsWith("Phase Angle Calibrations:"))
            for (int p = 0; p < 3; ++p)
                out << qMakePair(QString("file: phase %1").arg(p), valueAfter(l, 2 + 2 * p));
    }
    // Loaded again, as the window's Load does.
    CalCoefficients back;
    // Parsed into fresh coefficients, so a value still held in c cannot pass for one loaded.
    if (!cal::ParseCalFile(ctx.path, back)) {
        QTest::qFail("the file saved could not be loaded again", __FILE__, __LINE__);
        return out;
    }
    for (int p = 0; p < 3; ++p)
        out << qMakePair(QString("loaded: phase %1").arg(p), coefficientOf(back, query, p));
    return out;
}

Places outputCheckPlaces(const QString& query)
{
    Places out;
    cal::OutputCheckHooks h;
    h.row = [&](int row, const cal::OutputCheckRow& r) {
        // A row not read adds no places. If that happened in one pass only, the two lists would
        // differ in length and CheckMissingSeen would stop there.
        if (!r.read)
            return;
        // An absent value becomes empty text and a measured zero "0", so the two stay distinct.
        const auto text = [](std::optional<double> v) { return v ? QString::number(*v) : QString(); };
        const QString at = QString("step %1 ").arg(row);
        // Delta and percent are filed with the voltage: when it does not come, neither may still
        // show a number.
        if (query == "meas:volt:ac?")
            out << qMakePair(at + "measured", text(r.measured)) << qMakePair(at + "delta", text(r.delta))
                << qMakePair(at + "percent of full scale", text(r.percentFs));
        if (query == "fetc:curr:ac?")
            out << qMakePair(at + "current", text(r.current));
        if (query == "fetc:pow:ac?")
            out << qMakePair(at + "power", text(r.power));
    };
    cal::RunOutputCheck(0, OutputMode::Ac, 150, 400, h);
    return out;
}

}  // namespace

namespace missing {

// Six of these are phase read-outs known to ms704Field. The frequency and the current spectrum
// give -1 there and rely on their own branches in ms704Readings and ms704File, as any query added
// here would.
QStringList FirmwareMeasurementQueries()
{
    return {"fetc:freq?",          "fetc:volt:ac?",     "fetc:curr:ac?",       "fetc:pow:ac:app?",
            "fetc:curr:ampl:max?", "fetc:pow:ac:pfac?", "fetc:curr:harm:thd?", "fetc:arr:curr:harm?"};
}

namespace {
// A three-phase source at 400 Hz, its output on, binary records, and the
// window's selection with the shipped distortion limits.
Ms704Selection linkedMs704(LossFixture& fx)
{
    // The program's globals and the emulated source are given the same phases and frequency, so
    // that both sides agree on the set-up.
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gFrequency = 400;
    gWaveAcqPeriod = 10.4f;
    gAsciiMeasMode = false;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        // Goes together with gAsciiMeasMode = false above: the source must send records in the
        // form the program expects.
        s.arrayMode = QStringLiteral("BIN");
        s.out.outputOn = true;
        s.out.frequency = 400;
    });
    Ms704Selection s = MakeMs704Selection();
    // The environment variable must name the folder that holds the limits file.
    s.limitsPath = QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("MS704_Distortion_Limits.ini");
    s.limits = LoadMs704DistortionLimits(s.limitsPath, 3);
    return s;
}
}  // namespace

void firmwareMeasurement(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    Ms704Selection s = linkedMs704(fx);
    Ms704Readings r;
    // The measurer fills r, and both passes share the two. A reading left over from the answered
    // pass would therefore show up in the second one and fail the check.
    Ms704Measurer m(s, r);
    m.reportsFolder = dir.path();
    seen.answered = ms704Places(m, r, s, dir.path(), query);
    fx.src->overrideReply(query, QByteArray(), true);
    // Cleared after the answered pass, so seen.sent holds only what was sent while the query went
    // unanswered. The boxes are not cleared: one shown in either pass counts.
    fx.src->clearLog();
    seen.unanswered = ms704Places(m, r, s, dir.path(), query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

namespace {
// Voltage and current go to separate lists because firmwareWaveform puts its fault on a voltage
// record only: in the second pass the voltages must be missing while the currents still come
// whole.
void ms704WavePlaces(Ms704Measurer& m, Ms704Readings& r, const Ms704Selection& s, const QString& folder,
                     SamplePlaces& voltage, SamplePlaces& current)
{
    const QString error = m.acquire(true);
    if (!error.isEmpty()) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return;
    }
    const int n = r.samplesPerChannel;
    const Ms704WaveSeries shown = Ms704WaveSeriesOf(r.wave[0], n);
    voltage << qMakePair(QString("graph: voltage"), shown.voltage);
    current << qMakePair(QString("graph: current"), shown.current);
    const QString path = Ms704MeasDataPath(folder, s.rec.testFreq);
    // Record 9 holds the voltage samples followed by the current samples. With n = 256 the voltage
    // is in fields 0 to 255 and the current in 256 to 511.
    voltage << qMakePair(QString("file: voltage"), DataFileValues(path, 9, 0, n));
    current << qMakePair(QString("file: current"), DataFileValues(path, 9, n, n));
    // The spectra asked after the record came whole (orders 1 to 10).
    current << qMakePair(QString("file: current spectrum"), DataFileValues(path, 15, 1, 10));
    const tables::MeasDataRead read = tables::ReadMeasDataFile(path, Ms704MeasDataLayout(), tables::MeasBlocks::All);
    if (!read.ok()) {
        QTest::qFail(qPrintable(read.error), __FILE__, __LINE__);
        return;
    }
    Ms704Readings back;
    back.setRecord(read.record);
    const Ms704WaveSeries again = Ms704WaveSeriesOf(back.wave[0], n);
    voltage << qMakePair(QString("read back: voltage"), again.voltage);
    current << qMakePair(QString("read back: current"), again.current);
}
}  // namespace

// The first pass gives the whole samples and also reveals the exact text of the voltage query,
// which the fault is then armed on for the second pass. The currents of the first pass are not
// kept.
void firmwareWaveform(BlockFault fault, BlockSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    Ms704Selection s = linkedMs704(fx);
    Ms704Readings r;
    Ms704Measurer m(s, r);
    m.reportsFolder = dir.path();
    fx.src->clearLog();
    SamplePlaces current;
    ms704WavePlaces(m, r, s, dir.path(), seen.answered, current);
    // A failure inside ms704WavePlaces only returns from that function, so it has to be asked for
    // here before going on.
    if (QTest::currentTestFailed())
        return;
    // seen.boxes later takes the messages of both passes. With none shown so far, the box
    // CheckBlockSeen asks for can only come from the faulted pass.
    QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    QString query;
    // Keeps the first voltage fetch, whole and with any arguments, since the samples looked at are
    // those of wave[0].
    for (const QString& line : SettledLog(*fx.src))
        if (line.trimmed().startsWith("fetc:arr:volt?") && query.isEmpty())
            query = line.trimmed();
    QVERIFY2(!query.isEmpty(), "no voltage record was fetched");
    // The 300 ms count only for BlockFault::Late; the other faults ignore them.
    ArmBlockFault(*fx.src, query, fault, 300);
    ms704WavePlaces(m, r, s, dir.path(), seen.faulted, seen.came);
    seen.boxes = fx.dlg->messages();
}

QStringList FirmwareLogQueries() { return {"meas:volt:ac?", "fetc:volt:ac?", "fetc:freq?"}; }

// The log stays open over both passes while ms704LogPlaces reads its file, so each line has to be
// on disk by the time logLine returns.
void firmwareLog(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    Ms704MeasLog log;
    QVERIFY(log.open(dir.filePath("ms704.log")));
    seen.answered = ms704LogPlaces(log, query);
    fx.src->overrideReply(query, QByteArray(), true);
    fx.src->clearLog();
    seen.unanswered = ms704LogPlaces(log, query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    log.close();
}

QStringList CalibrationDataQueries() { return {"cal:volt:hran?", "cal:meas:volt?", "cal:meas:curr?", "cal:phase?"}; }

void calibrationData(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gModelName = "AX-3000";
    gSerialNumber = "SN42";
    fx.src->setThreePhase(true);
    seen.answered = calibrationPlaces(dir.path(), 1, query);
    fx.src->overrideReply(query, QByteArray(), true);
    fx.src->clearLog();
    seen.unanswered = calibrationPlaces(dir.path(), 2, query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

QStringList OutputCheckQueries() { return {"meas:volt:ac?", "fetc:curr:ac?", "fetc:pow:ac?"}; }

// Both passes run the whole output check, the second with one query unanswered, and compare it
// step by step.
void outputCheck(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gAcVoltLimitLow = 150;
    gOutputMode = OutputMode::Ac;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    // Set before the first pass and left in place, so *opc? reports completion in both passes and
    // only the row's query differs.
    fx.src->overrideReply("*opc?", "+1");
    seen.answered = outputCheckPlaces(query);
    fx.src->overrideReply(query, QByteArray(), true);
    fx.src->clearLog();
    seen.unanswered = outputCheckPlaces(query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

}  // namespace missing

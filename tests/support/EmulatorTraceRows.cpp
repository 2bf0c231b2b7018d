// The emulated source's waveform acquisition: sample interval, trigger
// offset, acquisition trigger source, the start of a capture ("init:seq3") and
// the fetch of a record's blocks ("fetc:arr:volt?" / "fetc:arr:curr?" with
// an optional "<offset>,<blocks>"), in both array modes. The reply is one
// line like any other, so the split-reply fault and the raw-line override
// (a reply cut short) apply to it; the tests build cut replies with
// emu::traceBlockReply.
//
// The scalar readouts the trace window reads besides ("fetc:volt:ac?",
// crest factor, power factor, power, DC values) are the measurement rows';
// only the distortion readings are answered here. The start-phase
// synchronisation ("trig:sync:sour", "trig:sync:phas") is the list rows'.
#include "EmulatorRows.h"
#include "EmulatorTraceState.h"
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace emu {

double sweepIntervalSeconds(const QString& setting)
{
    // The digitiser samples at whole multiples of 10.4 us, the nearest to
    // the interval asked for.
    constexpr double base = 1.04e-5;
    const QString s = setting.trimmed().toUpper();
    if (s.isEmpty() || s == QLatin1String("MIN") || s == QLatin1String("MINIMUM"))
        return base;
    if (s == QLatin1String("MAX") || s == QLatin1String("MAXIMUM"))
        return 30 * base;
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? std::clamp(std::round(v / base), 1.0, 30.0) * base : base;
}

QByteArray traceBlockReply(const QVector<float>& record, int offset, int blocks, bool ascii)
{
    QByteArray data;
    for (int k = offset * 256; k < (offset + blocks) * 256 && k < record.size(); ++k) {
        quint32 bits;
        const float v = record.at(k);
        std::memcpy(&bits, &v, sizeof bits);
        if (ascii) {
            data += QByteArray::number(bits, 16).toUpper().rightJustified(8, '0');
        } else {
            char b[4];
            qToBigEndian(bits, b);
            data += QByteArray(b, 4);
        }
    }
    const QByteArray count = QByteArray::number(data.size());
    return "#" + QByteArray::number(count.size()) + count + data;
}

namespace {

void capture(State& s)
{
    EmulatedTrace& t = s.trace;
    if (t.fixedRecord)
        return;
    const double dt = sweepIntervalSeconds(s.sweepInterval);
    const bool dc = s.out.mode == QLatin1String("DC");
    const bool acdc = s.out.mode == QLatin1String("ACDC");
    const double w = 2 * M_PI * s.out.frequency;
    for (int p = 0; p < 3; ++p) {
        const Phase& ph = s.out.phases[size_t(p)];
        QVector<float> v(4096), i(4096);
        for (int k = 0; k < 4096 && s.out.outputOn; ++k) {
            const double x = w * k * dt + ph.phase * M_PI / 180.0;
            const double sv = ph.acVolt * M_SQRT2 * std::sin(x);
            const double si = ph.current * M_SQRT2 * std::sin(x - M_PI / 6);
            v[k] = float(dc ? ph.dcVolt : acdc ? sv + ph.dcVolt : sv);
            i[k] = float(dc ? ph.current : si);
        }
        t.volt[size_t(p)] = v;
        t.curr[size_t(p)] = i;
    }
}

QString fetchArray(Ctx& c, bool current)
{
    int offset = 0, blocks = 16;
    if (!c.params.isEmpty()) {
        double o, b;
        if (!c.number(o, 0) || !c.number(b, 1))
            return QString();
        if (o != int(o) || b != int(b) || o < 0 || b < 1 || o + b > 16)
            return c.fail(-222, "Data out of range");
        offset = int(o);
        blocks = int(b);
    }
    const bool ascii = c.s.arrayMode == QLatin1String("ASC");
    if (ascii && blocks > 8)
        return c.fail(-221, "Settings conflict");
    EmulatedTrace& t = c.s.trace;
    if (t.volt[0].isEmpty())
        capture(c.s);
    ++t.fetches;
    const int p = c.s.out.selected;
    return QString::fromLatin1(traceBlockReply(current ? t.curr[size_t(p)] : t.volt[size_t(p)], offset, blocks, ascii));
}

}  // namespace

const QList<Row>& traceRows()
{
    static const QList<Row> rows = {
        // "sens:swe:tint? min" and "... max" give the limits, the bare query the setting.
        {"SENSe:SWEep:TINTerval?", Args, [](Ctx& c) {
             return fmt(sweepIntervalSeconds(c.param.trimmed().isEmpty() ? c.s.sweepInterval : c.param));
         }},
        {"SENSe:SWEep:OFFSet?", NoArgs, [](Ctx& c) { return fmt(c.s.trace.sweepOffset.toDouble()); }},
        {"SENSe:SWEep:OFFSet", Args, [](Ctx& c) {
             double v;
             if (c.number(v))
                 c.s.trace.sweepOffset = c.param.trimmed();
             return QString();
         }},
        // "sync" for a capture of the window, "ttlt" for one armed by a
        // transient list run (the list's trigger output starts it).
        {"TRIGger:ACQuire:SOURce?", NoArgs, [](Ctx& c) { return c.s.trace.acqSource; }},
        {"TRIGger:ACQuire:SOURce", Args, [](Ctx& c) {
             const int i = c.choice({"IMMediate", "SYNChronize", "TTLTrg", "BUS", "EXTernal"});
             if (i >= 0)
                 c.s.trace.acqSource = QStringList{"IMM", "SYNC", "TTLT", "BUS", "EXT"}.at(i);
             return QString();
         }},
        {"INITiate[:IMMediate]:SEQ3", NoArgs, [](Ctx& c) {
             ++c.s.trace.starts;
             c.s.trace.armed = true;
             capture(c.s);
             return QString();
         }},
        {"FETCh:ARRay:VOLTage?", Args, [](Ctx& c) { return fetchArray(c, false); }},
        {"FETCh:ARRay:CURRent?", Args, [](Ctx& c) { return fetchArray(c, true); }},
        {"FETCh[:SCALar]:VOLTage:HARMonic:THD?", NoArgs, [](Ctx& c) {
             return fmt(c.s.out.outputOn ? 1.2 : 0.0);
         }},
        {"FETCh[:SCALar]:CURRent:HARMonic:THD?", NoArgs, [](Ctx& c) {
             return fmt(c.s.out.outputOn ? 3.4 : 0.0);
         }},
    };
    return rows;
}

}  // namespace emu

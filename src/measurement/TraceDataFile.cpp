/*
 * Turns the trace window's state into a text file of records and back. The writer and the parser
 * walk the same fixed order: readouts, extremes, capture time, title, sample count, offset,
 * interval, then the samples, so a change to one side needs the same change on the other. The kind
 * of trace has no field of its own; the parser derives it from the title, and with it how many
 * traces to expect. Parsing fills a separate contents object, and the state changes only when that
 * is applied, so a file that fails halfway leaves the window as it was.
 */
#include "TraceDataFile.h"
#include "TraceDecode.h"
#include <platform/NumberText.h>
#include <platform/RecordFile.h>
#include <algorithm>

// The first match wins: single traces are known by how the title starts, three-phase ones by the
// whole title. Whatever matches nothing is taken as Both, so this never reports an unknown title.
TraceParam TraceKindOfTitle(const QString& title)
{
    if (title.left(7) == QLatin1String("Current"))
        return TraceParam::Current;
    if (title.left(7) == QLatin1String("Voltage"))
        return TraceParam::Voltage;
    if (title.left(5) == QLatin1String("Power"))
        return TraceParam::Power;
    if (title == QLatin1String("Three phase Voltage"))
        return TraceParam::ThreePhaseVoltage;
    if (title == QLatin1String("Three phase Current"))
        return TraceParam::ThreePhaseCurrent;
    return TraceParam::Both;
}

namespace {
// Without a parameter the file ends after the interval, with no samples.
void writeFile(RecordWriter& w, const TraceState& st, std::optional<TraceParam> param, const QString& offsetText,
               bool dcMode)
{
    for (int k = 0; k < TraceReadoutCount; ++k) {
        // Name and value share one field, split by the tab; the parser drops everything up to the
        // first tab.
        w.add(TraceReadoutName(k, dcMode) + " =\t" + st.readouts[size_t(k)]);
        w.endRecord();
    }
    // Six fields of one record, in the order in which the parser fills its extremes array.
    for (float v : {st.voltMax, st.voltMin, st.currMax, st.currMin, st.powerMax, st.powerMin})
        w.add(v);
    w.endRecord();
    w.add(st.captureTime);
    w.endRecord();
    w.add(st.traceTitle);
    w.endRecord();
    w.add(st.sampleCount);
    w.endRecord();
    w.add(offsetText);
    w.endRecord();
    w.add(st.sampleInterval);
    w.endRecord();
    if (!param)
        return;
    const int n = std::clamp(st.sampleCount, 0, trace::RecordSamples);
    const int traces = TraceCount(*param);
    const std::vector<float>& s = st.samples(*param);
    for (int j = 0; j < n; ++j) {
        // Memory holds the traces back to back with n as the stride, the file holds them
        // interleaved by time. With n = 4 and three traces, j = 1 writes the elements 1, 5 and 9.
        for (int t = 0; t < traces; ++t) {
            // A sample the capture did not bring is an empty field.
            const float v = s[size_t(t * n + j)];
            if (trace::IsMissing(v))
                w.addEmpty();
            else
                w.add(v);
            w.endRecord();
        }
    }
}

// The reader's failure (which names the line and field) and the item read.
QString readError(const RecordReader& r, const QString& what)
{
    return QStringLiteral("The trace file cannot be read (%1): %2").arg(what, r.error());
}
}  // namespace

QString WaveformFileText(const TraceState& st, std::optional<TraceParam> param, const QString& offsetText, bool dcMode)
{
    RecordWriter w;
    writeFile(w, st, param, offsetText, dcMode);
    return w.text();
}

bool WriteWaveformFile(const QString& path, const TraceState& st, std::optional<TraceParam> param,
                       const QString& offsetText, bool dcMode, QString* error)
{
    RecordWriter w;
    writeFile(w, st, param, offsetText, dcMode);
    return w.save(path, error);
}

namespace {
std::optional<WaveformFileContents> parse(RecordReader& r, QString* error)
{
    auto fail = [&](const QString& what) -> std::optional<WaveformFileContents> {
        if (error)
            *error = readError(r, what);
        return std::nullopt;
    };
    WaveformFileContents f;
    for (int k = 0; k < TraceReadoutCount; ++k) {
        QString field;
        if (!r.next(field))
            return fail(QStringLiteral("readout %1").arg(k + 1));
        // A field without a tab is kept whole as the value.
        const int tab = field.indexOf(QLatin1Char('\t'));
        f.readouts[size_t(k)] = tab >= 0 ? field.mid(tab + 1) : field;
    }
    float* extremes[6] = {&f.voltMax, &f.voltMin, &f.currMax, &f.currMin, &f.powerMax, &f.powerMin};
    for (float* e : extremes) {
        double v = 0;
        if (!r.nextNumber(v))
            return fail(QStringLiteral("extremes"));
        *e = float(v);
    }
    if (!r.next(f.captureTime))
        return fail(QStringLiteral("capture time"));
    if (!r.next(f.title))
        return fail(QStringLiteral("title"));
    int n = 0;
    if (!r.nextInt(n))
        return fail(QStringLiteral("sample count"));
    if (n <= 0) {
        if (error)
            *error = QStringLiteral("The trace file cannot be read (line %1): it holds %2 samples per trace.")
                         .arg(r.line())
                         .arg(n);
        return std::nullopt;
    }
    // A longer record is cut to its first RecordSamples instants. As the file is interleaved,
    // every trace is cut at the same instant, and the rest is left unread.
    f.sampleCount = std::min(n, trace::RecordSamples);
    if (!r.next(f.offsetText))
        return fail(QStringLiteral("offset"));
    if (!r.next(f.intervalText))
        return fail(QStringLiteral("sample interval"));
    f.sampleInterval = float(numtext::leadingNumber(f.intervalText));
    // Must come before the samples are read, since the kind sets how many fields belong to one
    // instant.
    f.kind = TraceKindOfTitle(f.title);
    const int traces = TraceCount(f.kind);
    const int count = f.sampleCount;
    f.samples.assign(size_t(traces * count), 0.0f);
    for (int j = 0; j < count; ++j) {
        for (int t = 0; t < traces; ++t) {
            std::optional<double> v;
            // An empty field becomes a missing sample, not 0. The error counts in file order from
            // 1: with three traces, j = 2 and t = 1 is sample 8.
            if (!r.nextNumberOrEmpty(v))
                return fail(QStringLiteral("sample %1").arg(j * traces + t + 1));
            f.samples[size_t(t * count + j)] = v ? float(*v) : trace::MissingSample;
        }
    }
    return f;
}
}  // namespace

std::optional<WaveformFileContents> ReadWaveformFile(const QString& path, QString* error)
{
    RecordReader r;
    if (!r.open(path)) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return parse(r, error);
}

std::optional<WaveformFileContents> ParseWaveformFile(const QString& text, QString* error)
{
    RecordReader r(text);
    return parse(r, error);
}

void ApplyWaveformFile(TraceState& st, const WaveformFileContents& f)
{
    st.readouts = f.readouts;
    st.voltMax = f.voltMax;
    st.voltMin = f.voltMin;
    st.currMax = f.currMax;
    st.currMin = f.currMin;
    st.powerMax = f.powerMax;
    st.powerMin = f.powerMin;
    st.captureTime = f.captureTime;
    st.traceTitle = f.title;
    st.sampleCount = f.sampleCount;
    st.sampleInterval = f.sampleInterval;
    // Only the array of the file's kind is overwritten, and no further than the shorter of the
    // two; elements past the copied ones keep their old values. The offset text is not applied
    // here.
    std::vector<float>& dst = st.samples(f.kind);
    std::copy(f.samples.begin(), f.samples.begin() + qsizetype(std::min(f.samples.size(), dst.size())), dst.begin());
}

QString WaveformFileName(const QString& chosen)
{
    // Any dot counts as an extension: "run1" becomes "run1.wfd", "run.1" stays.
    return chosen.contains(QLatin1Char('.')) ? chosen : chosen + QStringLiteral(".wfd");
}

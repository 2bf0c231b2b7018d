/*
 * Converts the measurement record of one test frequency to comma-separated text and back, and
 * finds, writes and reads the file that holds it. MeasDataText writes the records in a fixed order
 * and ParseMeasData takes them back in that same order, so the two must change together. The
 * reader flattens the bytes into one run of fields and finds a value purely by its position, which
 * is why writer and reader need the same MeasDataLayout. Parsing goes block by block, and a block
 * enters the result only when it was read whole, so an error further on leaves the earlier blocks
 * usable.
 */
#include "MeasData.h"
#include <platform/WholeFile.h>
#include "TableHelpers.h"
#include "measurement/TraceDecode.h"
#include "platform/NumberText.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tables {

namespace {

// Indexed by phase 0 to 2, for the label records and the error texts. A label is skipped on
// reading without being compared.
const char* const kPhase[3] = {"A", "B", "C"};

// Quotes one text as a field that fieldsOf can take back: 5"A,x is written as "5'A,x", and the
// comma stays inside the field. A character outside Latin-1 does not survive the conversion.
QByteArray textField(const QString& text)
{
    // A double quote would end the field early: it is written as a single quote.
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1Char('\''));
    // fieldsOf splits at line feeds before it looks at quotes, so a line break inside a text would
    // cut the field in two and shift every field after it.
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return '"' + t.toLatin1() + '"';
}

void textRecord(QByteArray& out, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (i)
            out += ',';
        out += textField(texts[i]);
    }
    out += "\r\n";
}

// A record of numbers; from missingFrom on (when it is 0 or more) the
// values were not measured and their fields stay empty, and so does the
// field of a sample that did not come.
void numberRecord(QByteArray& out, const QVector<float>& values, int count, numtext::LeadingZero zero,
                  int missingFrom = -1)
{
    // Exactly count fields are written, whatever the length of values: a vector that is too short
    // is filled up with zeros and extra values are left out. The reader depends on this fixed
    // number.
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // The comma is already written at this point, so skipping the value still keeps its place.
        // With count 4 and missingFrom 2 the record reads 1,2,, and gives four fields again.
        if (missingFrom >= 0 && i >= missingFrom)
            continue;
        const float v = i < values.size() ? values[i] : 0.0f;
        if (trace::IsMissing(v))
            continue;
        out += numtext::generalText(v, zero).toLatin1();
    }
    out += "\r\n";
}

void sized(QVector<float>& v, int n)
{
    // Qt's resize fills new places with zero and cuts off values beyond n.
    v.resize(n);
}

// Fields of the file in order: a field ends at a comma or a line end,
// leading blanks are dropped, a quoted field loses its quotes and may hold
// commas. Empty lines hold no field.
QList<QByteArray> fieldsOf(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype eol = bytes.indexOf('\n', pos);
        // A last line without a line feed still counts as a line.
        if (eol < 0)
            eol = n;
        QByteArray line = bytes.mid(pos, eol - pos);
        pos = eol + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        qsizetype i = 0;
        const qsizetype m = line.size();
        // One pass per field. The end is tested only after a field was appended, so a comma at the
        // end of a line yields one more, empty field: "1,," gives three fields. Unmeasured values
        // at the end of a record are kept this way.
        while (true) {
            while (i < m && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            QByteArray field;
            if (i < m && line[i] == '"') {
                // A quote that is never closed takes the rest of the line as its field.
                const qsizetype close = line.indexOf('"', i + 1);
                const qsizetype end = close < 0 ? m : close;
                field = line.mid(i + 1, end - i - 1);
                i = close < 0 ? m : close + 1;
                // Whatever stands between the closing quote and the next comma is dropped.
                while (i < m && line[i] != ',')
                    ++i;
            } else {
                qsizetype end = line.indexOf(',', i);
                if (end < 0)
                    end = m;
                field = line.mid(i, end - i).trimmed();
                i = end;
            }
            out.append(field);
            if (i >= m)
                break;
            ++i;  // the comma
        }
    }
    return out;
}

// Hands out the fields strictly in order. Both read methods share one position, and a successful
// read uses up exactly one field, so a single skipped or extra read would misplace everything
// behind it.
class FieldReader {
public:
    explicit FieldReader(QList<QByteArray> fields) : m_fields(std::move(fields)) {}

    bool text(QString& out)
    {
        if (m_at >= m_fields.size())
            return false;
        out = QString::fromLatin1(m_fields[m_at++]);
        return true;
    }
    // 1 read, 0 end of file, -1 not a number; with emptyIsMissing, 2 for an
    // empty field (a value that was not measured).
    int number(float& out, bool emptyIsMissing = false)
    {
        if (m_at >= m_fields.size())
            return 0;
        // The field is used up but out is left untouched, so the caller has to store its own mark
        // for the missing value.
        if (emptyIsMissing && m_fields[m_at].isEmpty()) {
            ++m_at;
            return 2;
        }
        bool ok = false;
        const double v = m_fields[m_at++].toDouble(&ok);
        // The conversion also accepts texts such as "inf" and "nan", which are refused here. The
        // bound keeps the value inside the range of a float before it is narrowed.
        if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38)
            return -1;
        out = float(v);
        return 1;
    }

private:
    QList<QByteArray> m_fields;
    qsizetype m_at = 0;
};

}  // namespace

// Builds only the path and does not check that the file exists. With no prefix in the profile, a
// library tag X and a frequency text 400 give MeasData_X_400.txt.
QString MeasDataFile(const TestTableProfile& profile, const QString& folder, int frequencyIndex)
{
    const QString tag = profile.frequencyText(frequencyIndex);
    if (tag.isEmpty())
        return {};
    // The record's prefix, else "MeasData_<library tag>_".
    const QString prefix = profile.dataFilePrefix.isEmpty()
                               ? QStringLiteral("MeasData_") + profile.libraryTag + QLatin1Char('_')
                               : profile.dataFilePrefix;
    return QDir(folder).filePath(prefix + tag + QStringLiteral(".txt"));
}

QString MeasDataNotFoundText(const QString& bareName)
{
    return QStringLiteral("File ") + bareName + QStringLiteral(" not found.\r\n") +
           QStringLiteral("Run test or acquire measurement data\r\n") +
           QStringLiteral("before attempting to load file.\r\n") + QStringLiteral("Operation aborted.");
}

// ParseMeasData calls this first and then stores values by index, so the sizes set here must cover
// every index it uses. Without a voltage spectrum in the layout those vectors become empty. The
// missing-from marks are not changed.
void MeasDataRecord::normalise(const MeasDataLayout& layout)
{
    for (int p = 0; p < 3; ++p) {
        sized(waveform[p], kWaveformValues);
        sized(currentSpectrum[p], layout.spectrumEntries);
        sized(voltageSpectrum[p], layout.voltageSpectrum ? layout.spectrumEntries : 0);
    }
}

QVector<float> MeasDataRecord::voltageSamples(int phase, int n) const
{
    if (phase < 0 || phase > 2)
        return {};
    // Half of the 8192 values is the most one channel can take, so n is held between 0 and 4096.
    n = qBound(0, n, kWaveformValues / 2);
    return waveform[phase].mid(0, n);
}

QVector<float> MeasDataRecord::currentSamples(int phase, int n) const
{
    if (phase < 0 || phase > 2)
        return {};
    n = qBound(0, n, kWaveformValues / 2);
    // The amperes start right behind the n volts, so n must be the count the measurement was
    // stored with. For n = 256 they are values 256 to 511; another n would mix the two channels.
    return waveform[phase].mid(n, n);
}

// The order of the records here is the file format itself: totals, scalars of all phases,
// waveforms of all phases, then the spectra phase by phase, and the power factor last.
QByteArray MeasDataText(const MeasDataRecord& record, const MeasDataLayout& layout)
{
    QByteArray out;
    // Sets room aside for about ten characters per waveform value; this saves reallocations and
    // does not limit the length.
    out.reserve(3 * kWaveformValues * 10);
    textRecord(out, {QStringLiteral("Frequency"), QStringLiteral("Total VA"), QStringLiteral("Unbalance %"),
                     QStringLiteral("Dist Limit %"), QStringLiteral("Pass/Fail")});
    textRecord(out, QStringList(record.totals.begin(), record.totals.end()));
    for (int p = 0; p < 3; ++p) {
        textRecord(out, {QStringLiteral("Phase %1 Scalar Data").arg(QLatin1String(kPhase[p]))});
        // Seven is the size of the scalar array, so the end of the range below cannot pass it.
        // ParseMeasData applies the same bound.
        const int fields = qBound(0, layout.phaseScalarFields, 7);
        textRecord(out, QStringList(record.phaseScalars[p].begin(), record.phaseScalars[p].begin() + fields));
    }
    for (int p = 0; p < 3; ++p) {
        textRecord(out, {QStringLiteral("Phase %1 Waveform Data").arg(QLatin1String(kPhase[p]))});
        numberRecord(out, record.waveform[p], kWaveformValues, layout.leadingZero);
    }
    for (int p = 0; p < 3; ++p) {
        textRecord(out, {QStringLiteral("Phase %1 Current Spectrum Data").arg(QLatin1String(kPhase[p]))});
        numberRecord(out, record.currentSpectrum[p], layout.spectrumEntries, layout.leadingZero,
                     record.currentMissingFrom[size_t(p)]);
        if (layout.voltageSpectrum) {
            textRecord(out, {QStringLiteral("Phase %1 Voltage Spectrum Data").arg(QLatin1String(kPhase[p]))});
            numberRecord(out, record.voltageSpectrum[p], layout.spectrumEntries, layout.leadingZero,
                         record.voltageMissingFrom[size_t(p)]);
        }
    }
    // Because this part stands last, a file without it still lines up with the reader in every
    // block before it.
    if (layout.powerFactor) {
        textRecord(out, {QStringLiteral("PF Lead Limit"), QStringLiteral("PF Lag Limit"), QStringLiteral("PF Pass/Fail")});
        textRecord(out, QStringList(record.powerFactor.begin(), record.powerFactor.end()));
    }
    return out;
}

std::optional<QString> WriteMeasDataFile(const QString& path, const MeasDataRecord& record,
                                         const MeasDataLayout& layout)
{
    const QFileInfo info(path);
    // Creates missing parent folders too, and also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("The folder %1 could not be created.").arg(info.absolutePath());
    const QByteArray bytes = MeasDataText(record, layout);
    if (const auto why = WriteWholeFile(path, bytes))
        return QStringLiteral("%1 could not be written: %2").arg(info.fileName(), *why);
    return std::nullopt;
}

// Each block is read into local copies that are moved to the result together with its flag once
// complete. Callers should look at the flags as well as at error: a file cut short in the spectrum
// still returns its scalars and waveform. Fields left over after the last expected one are
// ignored.
MeasDataRead ParseMeasData(const QByteArray& bytes, const MeasDataLayout& layout, MeasBlocks blocks)
{
    MeasDataRead res;
    res.record.normalise(layout);
    FieldReader in(fieldsOf(bytes));
    QString discard;
    // Stores the reason in res and also returns a copy of it, so a caller can return the call
    // directly or, as the spectrum lambda does, use only the stored error.
    auto early = [&res](const QString& where) {
        res.error = QStringLiteral("The measurement data file ends early, in %1.").arg(where);
        return res;
    };
    // The index i counts from 0 within the record, so for a spectrum it is the order itself.
    auto notNumber = [&res](const QString& where, int i) {
        res.error = QStringLiteral("The measurement data file holds a value that is not a number: %1, value %2.")
                        .arg(where)
                        .arg(i);
        return res;
    };

    // A file of another kind (a binary file, another of our files) is no
    // measurement data file: it holds control characters, or its first
    // record is not the header the writer writes.
    auto notOurs = [&res] {
        res.error = QStringLiteral("The file is not a measurement data file.");
        return res;
    };
    // The whole file is checked before any block is accepted, even when only the scalars are asked
    // for. Bytes above 0x7f pass, since texts are stored as Latin-1.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7f)
            return notOurs();
    }
    static const std::array<const char*, 5> kHeader{"Frequency", "Total VA", "Unbalance %", "Dist Limit %",
                                                    "Pass/Fail"};
    // Scalar block: the header, the totals, then each phase's label and scalars.
    MeasDataRecord scalars = res.record;
    for (int i = 0; i < 5; ++i) {
        // An empty file has no first field, so it is reported as ending early and not as a file of
        // another kind.
        if (!in.text(discard))
            return early(QStringLiteral("the scalar data"));
        // Case and surrounding blanks do not matter in the header names, but their order does.
        if (discard.trimmed().compare(QLatin1String(kHeader[size_t(i)]), Qt::CaseInsensitive) != 0)
            return notOurs();
    }
    for (int i = 0; i < 5; ++i)
        if (!in.text(scalars.totals[i]))
            return early(QStringLiteral("the scalar data"));
    for (int p = 0; p < 3; ++p) {
        if (!in.text(discard))
            return early(QStringLiteral("the scalar data"));
        // The layout's count must match the file. If 7 were asked of a file that stores 6, the
        // next phase's label would be taken as a scalar and all later fields would shift by one.
        for (int i = 0; i < qBound(0, layout.phaseScalarFields, 7); ++i)
            if (!in.text(scalars.phaseScalars[p][i]))
                return early(QStringLiteral("the scalar data"));
    }
    res.record.totals = scalars.totals;
    res.record.phaseScalars = scalars.phaseScalars;
    res.scalars = true;
    // Damage in the later blocks goes unreported here, because their fields are never looked at.
    if (blocks == MeasBlocks::Scalars)
        return res;

    // Waveform block: all three phases are read before any is kept. An
    // empty field is a sample that did not come.
    std::array<QVector<float>, 3> wave = res.record.waveform;
    for (int p = 0; p < 3; ++p) {
        const QString where = QStringLiteral("the waveform data of phase %1").arg(QLatin1String(kPhase[p]));
        if (!in.text(discard))
            return early(where);
        for (int i = 0; i < kWaveformValues; ++i) {
            const int r = in.number(wave[p][i], true);
            if (r == 0)
                return early(where);
            if (r < 0)
                return notNumber(where, i);
            // The place still holds the zero from normalise, which would pass for a measured
            // sample without this mark.
            if (r == 2)
                wave[p][i] = trace::MissingSample;
        }
    }
    res.record.waveform = wave;
    res.waveform = true;

    // Spectrum block: an empty field is an order that was not measured, and
    // so is every order after it.
    std::array<QVector<float>, 3> cur = res.record.currentSpectrum;
    std::array<QVector<float>, 3> volt = res.record.voltageSpectrum;
    std::array<int, 3> curMissing{-1, -1, -1};
    std::array<int, 3> voltMissing{-1, -1, -1};
    // Reads one label and one spectrum record. On false the error is already stored in res, so the
    // caller only has to return it.
    auto spectrum = [&](QVector<float>& values, int& missingFrom, const QString& where) -> bool {
        if (!in.text(discard)) {
            early(where);
            return false;
        }
        for (int i = 0; i < layout.spectrumEntries; ++i) {
            const int r = in.number(values[i], true);
            if (r == 0) {
                early(where);
                return false;
            }
            if (r < 0) {
                notNumber(where, i);
                return false;
            }
            // After the first gap the remaining fields are still read, to stay in step, and must
            // be numbers or empty, but their values are discarded. The fields 1.2,,3.4 give
            // missingFrom 1 and the values 1.2, 0, 0.
            if (r == 2 || missingFrom >= 0) {
                values[i] = 0.0f;
                if (missingFrom < 0)
                    missingFrom = i;
            }
        }
        return true;
    };
    for (int p = 0; p < 3; ++p) {
        if (!spectrum(cur[p], curMissing[size_t(p)],
                      QStringLiteral("the current spectrum of phase %1").arg(QLatin1String(kPhase[p]))))
            return res;
        // When the layout has no voltage spectrum nothing is read here, and the phase keeps -1 as
        // its mark.
        if (layout.voltageSpectrum &&
            !spectrum(volt[p], voltMissing[size_t(p)],
                      QStringLiteral("the voltage spectrum of phase %1").arg(QLatin1String(kPhase[p]))))
            return res;
    }
    res.record.currentSpectrum = cur;
    res.record.voltageSpectrum = volt;
    res.record.currentMissingFrom = curMissing;
    res.record.voltageMissingFrom = voltMissing;
    res.spectrum = true;
    if (!layout.powerFactor)
        return res;

    // Power-factor record: older files end before it; one cut short inside
    // it is damaged.
    std::array<QString, 3> pf;
    // Running out of fields exactly here is no error: the result is returned with powerFactor
    // false. Once the first label was found, the two other labels and all three values must
    // follow.
    if (!in.text(discard))
        return res;
    for (int i = 0; i < 2; ++i)
        if (!in.text(discard))
            return early(QStringLiteral("the power-factor data"));
    for (QString& t : pf)
        if (!in.text(t))
            return early(QStringLiteral("the power-factor data"));
    res.record.powerFactor = pf;
    res.powerFactor = true;
    return res;
}

// Both failures return a record already sized to the layout, with no block flag set, so its
// vectors can be indexed as after a good read. The whole file is loaded into memory before
// parsing.
MeasDataRead ReadMeasDataFile(const QString& path, const MeasDataLayout& layout, MeasBlocks blocks)
{
    QFile f(path);
    // A folder of that name also counts as not found.
    if (!QFileInfo(path).isFile()) {
        MeasDataRead res;
        res.record.normalise(layout);
        res.error = QStringLiteral("File %1 not found.").arg(QFileInfo(path).fileName());
        return res;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        MeasDataRead res;
        res.record.normalise(layout);
        res.error = QStringLiteral("%1 could not be read: %2").arg(QFileInfo(path).fileName(), f.errorString());
        return res;
    }
    return ParseMeasData(f.readAll(), layout, blocks);
}

// Gives the n that voltageSamples and currentSamples need to split a stored waveform. If the block
// count came to 4, each channel would have 1024 samples.
int StoredSamplesPerChannel(const MeasDataRecord& record, double periodUs)
{
    QString t = record.totals[0].trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("DC"), Qt::CaseInsensitive) == 0)
        return 256;
    // Accepts a frequency text written with a decimal comma: 59,5 becomes 59.5 before the number
    // is read.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const double f = numtext::leadingNumber(t);
    return 256 * CaptureBlockCount(OutputMode::Ac, periodUs, f);
}

}  // namespace tables

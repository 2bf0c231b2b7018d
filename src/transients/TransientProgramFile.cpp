#include "TransientProgramFile.h"
#include "StepExpansion.h"
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/WholeFile.h>
#include <QDir>
#include <QFile>
#include <cmath>
#include <optional>

namespace transient {

EntryRule RunCountRule()
{
    return EntryRule{QStringLiteral("0"), EntryRange{1, 999, QStringLiteral("1"), QStringLiteral("999"), true},
                     QStringLiteral("Run count"), QStringLiteral("The program runs 1 to 999 times.")};
}

EntryRule TriggerStepRule()
{
    return EntryRule{QStringLiteral("0"),
                     EntryRange{1, MaxProgramRows, QStringLiteral("1"), QString::number(MaxProgramRows), true},
                     QStringLiteral("Trigger Waveform Acquisition at step number"),
                     QStringLiteral("The step is a row number of the grid.")};
}

bool IsEndRow(const QString& type)
{
    // An exact comparison: neither blanks nor a different letter case are forgiven.
    return type.isEmpty() || type == QLatin1String("Empty");
}

// A quoted field; a double quote inside is written doubled ("") so that
// the reader gives it back unchanged.
static QByteArray q(const QString& s)
{
    QByteArray b = s.toLocal8Bit();
    b.replace('"', "\"\"");
    return '"' + b + '"';
}

// A box or cell text as the file keeps it: a number with "." as decimal
// point whatever the workstation writes; any other text unchanged.
static QByteArray qn(const QString& s) { return q(numtext::inNotation(s, QLatin1Char('.'))); }

// A text of the file as the window shows it: a number (written with either
// decimal point) in the workstation's notation.
static QString shown(const QString& s) { return numtext::inNotation(s, DisplayDecimalChar()); }

// The waveform field: the position in the Waveform list as files have
// always held it, -1 for none, or a name not in the list as typed (never a
// whole number, so the reader tells the two apart).
static QByteArray waveField(const ProgramRow& r)
{
    // A position wins over a name, so a row with both loses its name in the file.
    if (r.waveform < 0 && !r.waveName.isEmpty())
        return q(r.waveName);
    return q(QString::number(r.waveform));
}

QByteArray WriteTransientProgram(const TransientProgram& p)
{
    QByteArray out;
    auto line = [&out](const QByteArray& l) { out += l + "\r\n"; };
    auto num = [](int v) { return QByteArray::number(v); };
    QString comment = p.comment;
    comment.replace('\r', ' ').replace('\n', ' ');
    line(comment.toLocal8Bit());
    line(num(p.absolute ? -1 : 0) + ',' + qn(p.vNom) + ',' + qn(p.fNom));
    line(num(p.cycles));
    // Bit 0 is steady and bits 1 to 3 are phases A to C: steady with A and C gives 1 + 2 + 8 = 11.
    // The sum holds only while each phase is 0 or 1.
    line(num((p.steady ? 1 : 0) + 2 * p.phase[0] + 4 * p.phase[1] + 8 * p.phase[2]));
    line(num(int(p.mode)));
    line(num(p.runCount));
    line(num(int(p.trig)));
    line(num(p.autoPacing ? -1 : 0));
    line(num(p.once ? -1 : 0));
    line(num(p.banner));
    for (int i = 0; i < 3; ++i)
        line(num(p.phase[size_t(i)]));
    int written = 0;
    bool ended = false;
    for (const ProgramRow& r : p.rows) {
        if (written == MaxProgramRows)
            break;
        line(q(r.type) + ',' + qn(r.time) + ',' + qn(r.volt) + ',' + qn(r.freq) + ',' + qn(r.repeat) + ','
             + waveField(r) + ',' + qn(r.extra));
        ++written;
        // The end row itself is written and the rows after it are dropped; the reader stops at the
        // same row.
        if (IsEndRow(r.type)) {
            ended = true;
            break;
        }
    }
    // The reader stops only at an end row or after 100 rows. A program of 40 rows without an end
    // row therefore gets "Empty" as row 41, while a full 100 rows need none.
    if (!ended && written < MaxProgramRows)
        line(q("Empty") + ",\"\",\"\",\"\",\"\",\"-1\",\"\"");
    return out;
}

bool SaveTransientList(const QString& path, const TransientProgram& p, QString* error)
{
    // A value returned here is the reason for the failure; *error stays untouched on success.
    if (const auto why = WriteWholeFile(path, WriteTransientProgram(p))) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

namespace {
// Takes the comma-delimited fields after line 1 one after the other.
class FieldReader {
public:
    explicit FieldReader(const QByteArray& d, int from) : data(d), pos(from) {}
    // Returns the next field without its quotes and moves behind its delimiter. An empty field is
    // an empty text; nothing is returned only at the end of the data or when a quote is never
    // closed.
    std::optional<QString> text()
    {
        while (pos < data.size() && (data.at(pos) == ' ' || data.at(pos) == '\t'))
            ++pos;
        if (pos >= data.size())
            return std::nullopt;
        QByteArray f;
        if (data.at(pos) == '"') {
            // A doubled quote inside the field is one quote of the text.
            int end = pos + 1;
            for (;;) {
                // Each turn copies up to the next quote. For "a""b" the first turn adds a and one
                // quote, the second adds b and ends. Commas and line ends on the way stay part of
                // the text.
                const int quote = int(data.indexOf('"', end));
                if (quote < 0)
                    return std::nullopt;
                f += data.mid(end, quote - end);
                if (quote + 1 < data.size() && data.at(quote + 1) == '"') {
                    f += '"';
                    end = quote + 2;
                    continue;
                }
                end = quote;
                break;
            }
            pos = end + 1;
            // Whatever stands between the closing quote and the delimiter is skipped.
            while (pos < data.size() && data.at(pos) != ',' && data.at(pos) != '\n' && data.at(pos) != '\r')
                ++pos;
        } else {
            const int start = pos;
            while (pos < data.size() && data.at(pos) != ',' && data.at(pos) != '\n' && data.at(pos) != '\r')
                ++pos;
            f = data.mid(start, pos - start);
        }
        // The comma or line end closes the field.
        if (pos < data.size()) {
            if (data.at(pos) == ',')
                ++pos;
            else {
                // CR, LF and CR LF each count as one line end, so CR LF does not produce an extra
                // empty field.
                if (data.at(pos) == '\r')
                    ++pos;
                if (pos < data.size() && data.at(pos) == '\n')
                    ++pos;
            }
        }
        return QString::fromLocal8Bit(f);
    }
    std::optional<int> number()
    {
        const auto t = text();
        if (!t)
            return std::nullopt;
        bool ok = false;
        const double v = t->trimmed().toDouble(&ok);
        // The limits are those of a 16-bit whole number and apply after rounding: 32767.4 is taken
        // as 32767, 32767.5 is refused.
        if (!ok || std::round(v) < -32768 || std::round(v) > 32767)
            return std::nullopt;
        return int(std::lround(v));
    }

private:
    // Held by reference, so the bytes must outlive the reader.
    const QByteArray& data;
    int pos;
};
} // namespace

LoadResult ReadTransientProgram(const QByteArray& data, bool threePhase, const TransientProgram& before)
{
    LoadResult r;
    TransientProgram& p = r.program;
    // Starting from the earlier program gives a value to whatever the file does not set; an empty
    // first line, for one, leaves the earlier comment.
    p = before;
    p.rows.clear();
    // Keeps the options read so far but returns no rows, so half a list can never be taken for a
    // program.
    auto fail = [&r](const QString& why) {
        r.ok = false;
        r.error = why;
        r.program.rows.clear();
        r.program.mode = RunMode::Run;
        return r;
    };
    int eol = int(data.indexOf('\n'));
    // Without a line end there is no telling where the comment stops and the fields begin.
    if (data.isEmpty() || eol < 0)
        return fail("Input past end of file");
    QByteArray first = data.left(eol);
    if (first.endsWith('\r'))
        first.chop(1);
    if (!first.isEmpty())
        p.comment = QString::fromLocal8Bit(first);
    FieldReader in(data, eol + 1);
    const QString past = QStringLiteral("Input past end of file or bad value");

    const auto m = in.number();
    const auto v = in.text();
    const auto f = in.text();
    if (!m || !v || !f)
        return fail(past);
    p.absolute = *m == -1;
    p.vNom = shown(*v);
    p.fNom = shown(*f);
    const auto c = in.number();
    if (!c)
        return fail(past);
    p.cycles = *c == -1 ? 1 : *c;
    const auto w = in.number();
    if (!w)
        return fail(past);
    // As a bit pattern -1 would also tick all three phases, so it is taken apart from the others
    // and means steady alone. Otherwise 11 gives steady, A and C.
    if (*w == -1)
        p.steady = true;
    else {
        p.steady = (*w & 1) != 0;
        p.phase = {(*w >> 1) & 1, (*w >> 2) & 1, (*w >> 3) & 1};
        if (!threePhase)
            p.phase[0] = 1;
    }
    const auto k = in.number();
    if (!k)
        return fail(past);
    // Only 0 means continuous; any other number is read as Run.
    p.mode = (*k == 0) ? RunMode::Continuous : RunMode::Run;
    const auto n = in.number();
    if (!n)
        return fail(past);
    // The run count the window's box takes, read by the same rule.
    const auto count = TakeStoredEntry(QString::number(*n), RunCountRule(), QLatin1Char('.'));
    if (const QString* why = std::get_if<QString>(&count))
        return fail(*why);
    p.runCount = *n;
    const auto t = in.number();
    if (!t)
        return fail(past);
    // A number outside 0 to 2 falls back to Immediate instead of failing the load, which also
    // keeps the cast within the enum.
    p.trig = (*t >= 0 && *t <= 2) ? TrigSource(*t) : TrigSource::Immediate;
    const auto a = in.number();
    const auto o = in.number();
    if (!a || !o)
        return fail(past);
    p.autoPacing = *a != 0;
    // Once overrides the pacing field read before it, so the two are never both set after a load.
    if (*o != 0) {
        p.once = true;
        p.autoPacing = false;
    } else
        p.once = false;
    const auto b = in.number();
    if (!b)
        return fail(past);
    p.banner = *b;
    for (int i = 0; i < 3; ++i) {
        const auto ph = in.number();
        if (!ph)
            return fail(past);
        // Bringing any non-zero value to 1 keeps the flag word right when the program is written
        // again.
        p.phase[size_t(i)] = *ph != 0 ? 1 : 0;
    }
    for (int row = 1; row <= MaxProgramRows; ++row) {
        std::array<std::optional<QString>, 7> fs;
        // All seven fields are taken before the type is looked at, so an end row must be complete
        // as well.
        for (auto& x : fs)
            x = in.text();
        for (const auto& x : fs)
            if (!x)
                return fail(past);
        // A whole number is a position in the Waveform list; any other
        // text is a waveform name as typed, taken only if it could be sent.
        bool ok = false;
        // "12" gives position 12 and no name, "-1" gives none chosen, and a name gives -1 with the
        // name kept. An empty field is neither and fails the load.
        const int wf = fs[5]->trimmed().toInt(&ok);
        QString name;
        if (!ok) {
            if (fs[5]->trimmed().isEmpty())
                return fail("Type mismatch");
            name = *fs[5];
            if (!steps::WaveformCellSendable(name))
                return fail(steps::UnsendableWaveformMessage(row, name));
        }
        p.rows.append({*fs[0], shown(*fs[1]), shown(*fs[2]), shown(*fs[3]), shown(*fs[4]), ok ? wf : -1,
                       shown(*fs[6]), name});
        // The end row has already been appended, so it is the last of the rows; anything after it
        // in the file is not read.
        if (IsEndRow(*fs[0]))
            break;
    }
    r.ok = true;
    return r;
}

LoadResult LoadTransientList(const QString& path, bool threePhase, const TransientProgram& before)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LoadResult r;
        // Mirrors what a failed read returns: no rows and mode Run, with ok left at its false
        // default.
        r.program = before;
        r.program.rows.clear();
        r.program.mode = RunMode::Run;
        r.error = f.errorString();
        return r;
    }
    return ReadTransientProgram(f.readAll(), threePhase, before);
}

QString LoadErrorMessage(const QString& error, const QString& path)
{
    return "Trapped error " + error + " (" + QDir::toNativeSeparators(path) + ")\r\nList will be reset to empty screen.";
}

QString SaveErrorMessage(const QString& error, const QString& path)
{
    return "Trapped error " + error + " trying to save transient list (" + QDir::toNativeSeparators(path) + ").";
}

bool TransientDocument::open(const QString& path, bool threePhase)
{
    TransientProgram before = program;
    // Cleared before loading, as a file with an empty first line would otherwise take over the
    // comment of the program it replaces.
    before.comment.clear();
    LoadResult r = LoadTransientList(path, threePhase, before);
    if (!r.ok) {
        // An empty list with the options from before, which belongs to no
        // file: nothing of the unread file stays.
        lastError = r.error;
        program = before;
        program.rows.clear();
        program.mode = RunMode::Run;
        currentFileName.clear();
        return false;
    }
    program = r.program;
    currentFileName = path;
    return true;
}

bool TransientDocument::saveAs(const QString& path)
{
    // On failure the old file name stays and lastError holds the reason.
    if (!SaveTransientList(path, program, &lastError))
        return false;
    currentFileName = path;
    return true;
}

QString WithTlsExtension(const QString& path)
{
    return path.contains('.') ? path : path + ".tls";
}

} // namespace transient

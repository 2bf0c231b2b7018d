#include "IecTestFile.h"
#include <platform/FileKind.h>
#include <platform/IniFile.h>
#include <platform/NumberText.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {
const QString kSection = QString::fromLatin1(kIecSection);
const QString kKind = QStringLiteral("IEC 61000-4-11 test");

// A single as the file holds it, "." or "," as its decimal point (a file
// may come from a workstation of either notation).
std::optional<float> fileSingle(const QString& text)
{
    const std::optional<double> v = numtext::readEitherNotation(text);
    if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(*v);
}

// Reads the values of one file, read and parsed once, stopping at the
// first value that cannot be read.
struct Reader {
    QString path;
    QString error;
    IniSnapshot ini{path};

    QString text(const QString& section, const QString& key, const QString& def) const
    {
        return ini.string(section, key, def).section(QChar(0), 0, 0).trimmed();
    }
    // A 16-bit integer key, as the profile service reads it.
    bool integer(const QString& section, const QString& key, int def, int& out)
    {
        if (const auto fault = filekind::numberFault(ini, path, kKind, section, key, filekind::Number::Whole)) {
            error = *fault;
            return false;
        }
        const int v = ini.integer(section, key, def);
        if (v < -32768 || v > 32767) {
            error = filekind::refusal(path, kKind,
                                      QStringLiteral("%1 of [%2] is %3, outside the range of its whole numbers.")
                                          .arg(key, section)
                                          .arg(v));
            return false;
        }
        out = v;
        return true;
    }
    // A single; an empty text leaves the value.
    bool number(const QString& key, const QString& def, float& out)
    {
        const QString t = text(kSection, key, def);
        if (t.isEmpty())
            return true;
        const std::optional<float> v = fileSingle(t);
        if (!v) {
            // Worded as every refusal of the file's values.
            error = filekind::refusal(path, kKind,
                                      QStringLiteral("%1 of [%2] is \"%3\", which is no number.").arg(key, kSection, t));
            return false;
        }
        out = *v;
        return true;
    }
};

template <typename T>
T clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Files keep "." whatever the workstation's notation, so that they read
// back on any workstation.
QString singleText(float v) { return numtext::shortestText(v, QLatin1Char('.')); }

}  // namespace

IecFileRead LoadIecTestFile(const QString& path, IecTestTables& t)
{
    // Each value is stored with its range as soon as it is read: reading
    // that stops at a value keeps what came before it and leaves the rest.
    IecFileRead res;
    // A file of another kind (empty, no text, cut short, without the test
    // section) is refused before anything of it is taken.
    if (const auto fault = filekind::iniFault(path, kKind, {kSection})) {
        res.ok = false;
        res.error = *fault;
        return res;
    }
    Reader r{path, {}};
    auto fail = [&] {
        res.ok = false;
        res.error = r.error;
        return res;
    };
    auto integer = [&](const QString& section, const QString& key, int def, int lo, int hi, int& out) {
        int v = 0;
        if (!r.integer(section, key, def, v))
            return false;
        out = clamp(v, lo, hi);
        return true;
    };
    auto number = [&](const QString& key, const QString& def, float lo, float hi, float& out) {
        float v = out;
        if (!r.number(key, def, v))
            return false;
        out = clamp(v, lo, hi);
        return true;
    };
    // A loaded value through the rule of the grid column that shows it, the
    // value the file gave as a typed one: the rule's decimals, its limits;
    // a value the rule refuses names the key and loads nothing.
    auto asCell = [&](const QString& key, IecMode mode, int col, float& v) {
        const EntryRule rule = SequenceCellRule(mode, col);
        const auto taken = AcceptEntryInRange(singleText(v), rule.mask, QLatin1Char('.'), rule.range);
        if (const auto* refused = std::get_if<QString>(&taken)) {
            r.error = filekind::refusal(path, kKind, QStringLiteral("%1 of [%2] (%3): %4").arg(key, kSection, rule.name, *refused));
            return false;
        }
        v = float(std::get<AcceptedEntry>(taken).value);
        return true;
    };
    constexpr int Wide = 32767;
    if (!integer(kSection, "SeqRepeat", 3, 1, 60, t.SeqRepeat))
        return fail();
    if (!integer(kSection, "SeqDuration", 10, 1, 60 / t.SeqRepeat, t.SeqDuration) ||
        !integer(kSection, "InterSeqDelay", 1, 1, 60, t.InterSeqDelay))
        return fail();
    t.UserPrompt = r.text(kSection, "UserPrompt", "Prompt for user intervention");
    if (!integer(kSection, "SeqNumberDips", 1, 1, 100, t.SeqNumberDips) ||
        !integer(kSection, "MeasUpdateRate", 1000, 100, Wide, t.MeasUpdateRate) ||
        !number("FallTimeVar", "2.000", 0.0f, 1000.0f, t.FallTimeVar) ||
        !number("HoldTimeVar", "1.000", 1.0f, 1000.0f, t.HoldTimeVar) ||
        !number("RiseTimeVar", "2.000", 1.0f, 1000.0f, t.RiseTimeVar))
        return fail();
    // The variation times go through their cells' rule (Td, Ts, Ti columns),
    // so a loaded time shows, runs and saves as the same value.
    if (!asCell("FallTimeVar", IecMode::Variations, 2, t.FallTimeVar) ||
        !asCell("HoldTimeVar", IecMode::Variations, 3, t.HoldTimeVar) ||
        !asCell("RiseTimeVar", IecMode::Variations, 4, t.RiseTimeVar))
        return fail();
    int peak = 0, delay = 0;
    if (!r.integer("Pretest", "IncludePeak", 0, peak))
        return fail();
    res.settings.includePeak = peak != 0;
    if (!r.integer("Pretest", "Delay", 0, delay))
        return fail();
    res.settings.preTestDelay = QString::number(qMax(0, delay));
    res.settings.testedBy = r.text("UserData", "TestedBy", QString());
    res.settings.site = r.text("UserData", "Test_Location", QString());
    res.settings.eut = r.text("UserData", "EUT", QString());
    res.settings.comment = r.text("UserData", "Comment", QString());

    for (int n = 0; n < 100; ++n) {
        const QString k = QString::number(n);
        const size_t i = size_t(n);
        const QString cycle = r.text(kSection, "CycleTime" + k, "1.0");
        if (!cycle.isEmpty() && !fileSingle(cycle)) {
            r.error = filekind::refusal(path, kKind, QStringLiteral("CycleTime%1 is \"%2\", which is no number.").arg(k, cycle));
            return fail();
        }
        t.CycleTime[i] = std::fabs(fileSingle(cycle).value_or(0.0f));
        if (!asCell("CycleTime" + k, IecMode::Dips, 2, t.CycleTime[i]))
            return fail();
        if (r.text(kSection, "StartPhase" + k, "0.0").isEmpty())
            t.StartPhase[i] = 0;
        if (!number("StartPhase" + k, "0.0", -360.0f, 360.0f, t.StartPhase[i]) ||
            !integer(kSection, "TestLevel" + k, 0, 0, 200, t.TestLevel[i]) ||
            !integer(kSection, "GapDelay" + k, 1, -1, 60, t.GapDelay[i]))
            return fail();
        // The angle rounded as its cell rounds a typed one (to the decimal
        // the trigger takes), so a loaded angle shows as it runs; it is
        // within the cell's limits already.
        if (!asCell("StartPhase" + k, IecMode::Dips, 3, t.StartPhase[i]))
            return fail();
    }
    for (int n = 0; n < 2; ++n) {
        const QString k = QString::number(n);
        const size_t i = size_t(n);
        if (!integer(kSection, "VarLevel" + k, 0, -1, 99, t.VarLevel[i]))
            return fail();
        int wait = 0;
        if (!r.integer(kSection, "InterVarDelay" + k, 1, wait))
            return fail();
        t.InterVarDelay[i] = wait < -1 ? 0 : qMin(wait, 60);
    }
    // Read through the boxes' own rule, the text kept as the file holds it
    // ("230.55"): the box shows it, the run takes it, Save writes it back.
    auto nominal = [&](const QString& key, int index, const QString& fallback) {
        const QString v = r.text("Nominal", key, "-1").trimmed();
        if (v.isEmpty() || v == QLatin1String("-1") || numtext::readEitherNotation(v) == -1.0) {
            res.nominalMissing = true;
            return fallback;
        }
        const auto taken = TakeStoredEntry(v, NominalRule(index), DecimalChar());
        if (std::holds_alternative<QString>(taken)) {
            if (r.error.isEmpty())
                r.error = filekind::refusal(path, kKind,
                                            QStringLiteral("%1 of [Nominal] is \"%2\", which is no number.").arg(key, v));
            return fallback;
        }
        return std::get<AcceptedEntry>(taken).text;
    };
    res.settings.nominalVoltage = nominal("Volt_RMS", 0, "230");
    res.settings.nominalFrequency = nominal("Frequency", 1, "50");
    if (!r.error.isEmpty())
        return fail();
    return res;
}

QString NominalNoteText(bool nominalMissing)
{
    return (nominalMissing ? QStringLiteral("WARNING: Program could not read voltage and/or frequency setting")
                           : QStringLiteral("NOTE: Nominal voltage and frequency for this test were set")) +
           QStringLiteral("\r\nfrom setup file. Check settings in Setup tab before running this test.");
}

bool SaveIecTestFile(const QString& path, const IecTestTables& t, const IecFileSettings& s, QString* error)
{
    // Every key in one replacement of the file: all of them or none.
    QList<IniWrite> writes;
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        writes << IniWrite{section, key, value};
    };
    put(kSection, "SeqRepeat", QString::number(t.SeqRepeat));
    put(kSection, "SeqDuration", QString::number(t.SeqDuration));
    put(kSection, "SeqNumberDips", QString::number(t.SeqNumberDips));
    for (int n = 0; n < t.SeqNumberDips && n < kIecDipRows; ++n) {
        const QString k = QString::number(n);
        const size_t i = size_t(n);
        put(kSection, "TestLevel" + k, QString::number(t.TestLevel[i]));
        put(kSection, "CycleTime" + k, singleText(t.CycleTime[i]));
        put(kSection, "StartPhase" + k, singleText(t.StartPhase[i]));
        put(kSection, "GapDelay" + k, QString::number(t.GapDelay[i]));
    }
    put(kSection, "FallTimeVar", singleText(t.FallTimeVar));
    put(kSection, "HoldTimeVar", singleText(t.HoldTimeVar));
    put(kSection, "RiseTimeVar", singleText(t.RiseTimeVar));
    for (int n = 0; n < 2; ++n) {
        put(kSection, "VarLevel" + QString::number(n), QString::number(t.VarLevel[size_t(n)]));
        put(kSection, "InterVarDelay" + QString::number(n), QString::number(t.InterVarDelay[size_t(n)]));
    }
    put("UserData", "TestedBy", s.testedBy);
    put("UserData", "Test_Location", s.site);
    put("UserData", "EUT", s.eut);
    put("UserData", "Comment", s.comment);
    put("Pretest", "IncludePeak", s.includePeak ? "1" : "0");
    put("Pretest", "Delay", s.preTestDelay);
    put("Nominal", "Volt_RMS", numtext::inNotation(s.nominalVoltage, QLatin1Char('.')));
    put("Nominal", "Frequency", numtext::inNotation(s.nominalFrequency, QLatin1Char('.')));
    QString why;
    if (!WritePrivateProfileStrings(writes, path, &why)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    }
    return true;
}

QString CompanionUserFile(const QString& testFile)
{
    return testFile.left(qMax<qsizetype>(0, testFile.size() - 4)) + QStringLiteral(".411_User");
}

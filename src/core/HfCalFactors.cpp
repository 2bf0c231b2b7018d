/*
 * Loads the high-frequency correction factors from an INI file into gHfCalFactors and saves them
 * back with a calibration record. Both directions test values with HfCalFactorOf, so they agree on
 * what a factor is. Loading puts 1.0 in place of a bad entry and goes on, while saving gives up at
 * the first step that fails, before the target is written. Saving starts from the text of the file
 * that loading reads but writes to the per-user path, so these can be two different files.
 */
#include "HfCalFactors.h"
#include <platform/WholeFile.h>
#include "Numbers.h"
#include "SourceState.h"
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/IniFile.h>
#include <platform/Paths.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <limits>

namespace {

constexpr int kFrequencies = 4;  // 500, 600, 700, 800 Hz
// Phases count from 1, as in the section names, so column 0 of gHfCalFactors is not touched here.
constexpr int kPhases = 3;       // A, B, C

QString sectionName(int phase) { return QStringLiteral("Voltage%1").arg(phase); }
// The index steps by 100 Hz from 500: f = 2 gives "VF700".
QString keyName(int f) { return QStringLiteral("VF%1").arg(500 + 100 * f); }

// A factor is the leading number of its entry, "." as decimal point
// whatever the workstation's locale ("1.02abc" is 1.02), as the file keeps it.
std::optional<float> parseFactor(const QString& text) { return HfCalFactorOf(ReplyValue(text)); }

QString factorText(double v) { return FormatForInstrument(v, QStringLiteral("#0.0000")); }

void setAllToOne()
{
    for (int f = 0; f < kFrequencies; ++f)
        for (int p = 1; p <= kPhases; ++p)
            gHfCalFactors[f][p] = 1.0f;
}

void warn(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Exclamation); }

}  // namespace

std::optional<float> HfCalFactorOf(double value)
{
    // The range is tested before the cast, because converting a double beyond the range of float
    // is undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    // Rounds by writing the value as the file would and reading that text back. 0.00004 becomes
    // "0.0000", hence 0, and is refused although the value itself is not 0.
    const float kept = float(ReplyValue(factorText(value)));
    if (kept == 0.0f || !std::isfinite(kept))
        return std::nullopt;
    return kept;
}

QString HfCalFactorsReadPath() { return paths::findDataFile(QString::fromLatin1(HfCalFactorsFile)); }

QString HfCalFactorsWritePath()
{
    return paths::userDataFolder() + QLatin1Char('/') + QString::fromLatin1(HfCalFactorsFile);
}

void LoadHfCalFactors()
{
    const QString path = HfCalFactorsReadPath();
    // Opening the file first tells an unreadable file, which is reported, from a missing one,
    // which silently takes the defaults below.
    if (QFileInfo::exists(path)) {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            setAllToOne();
            warn(QStringLiteral("The high-frequency calibration factors file\r\n%1\r\ncannot be read (%2).\r\n"
                                "A factor of 1.0 (no correction) is used for every phase and frequency.")
                     .arg(QDir::toNativeSeparators(path), probe.errorString()));
            return;
        }
    }

    QStringList bad;
    for (int p = 1; p <= kPhases; ++p) {
        for (int f = 0; f < kFrequencies; ++f) {
            // The default "1.0" is itself a valid factor, so a missing key never gets into the
            // list of bad entries.
            const QString text =
                GetPrivateProfileString(sectionName(p), keyName(f), QStringLiteral("1.0"), path).trimmed();
            const std::optional<float> value = parseFactor(text);
            if (!value)
                bad << QStringLiteral("[%1] %2 = \"%3\"").arg(sectionName(p), keyName(f), text);
            gHfCalFactors[f][p] = value.value_or(1.0f);
        }
    }
    if (!bad.isEmpty())
        warn(QStringLiteral("These entries of the high-frequency calibration factors file\r\n%1\r\n"
                            "are not valid factors (numbers with \".\" as decimal point that are not 0 "
                            "to four decimals):\r\n%2\r\n"
                            "A factor of 1.0 (no correction) is used for them.")
                 .arg(QDir::toNativeSeparators(path), bad.join(QStringLiteral("\r\n"))));
}

bool SaveHfCalFactors()
{
    const QString target = HfCalFactorsWritePath();
    // Shows the reason and returns false, so that each failing step can leave with "return
    // fail(...)".
    auto fail = [&target](const QString& reason) {
        warn(QStringLiteral("The high-frequency calibration factors could not be saved to\r\n%1\r\n%2\r\n"
                            "The file was left unchanged.")
                 .arg(QDir::toNativeSeparators(target), reason));
        return false;
    };

    // A value that Load would not take back is not written: the file would
    // then hold a factor the next Load replaces by 1.0.
    QStringList bad;
    for (int p = 1; p <= kPhases; ++p)
        for (int f = 0; f < kFrequencies; ++f)
            if (!HfCalFactorOf(gHfCalFactors[f][p]))
                bad << QStringLiteral("[%1] %2 = %3")
                           .arg(sectionName(p), keyName(f), QString::number(double(gHfCalFactors[f][p]), 'g', 7));
    // One bad value refuses the whole save; the good ones are not written alone.
    if (!bad.isEmpty())
        return fail(QStringLiteral("These values are no factors (0 to four decimals, or no finite number):\r\n%1")
                        .arg(bad.join(QStringLiteral("\r\n"))));

    // Start from the file the factors were read from, so that whatever else
    // it holds is kept.
    const QString base = HfCalFactorsReadPath();
    QByteArray original;
    // With no file yet, the original stays empty and the new file is built from the entries below
    // alone.
    if (QFileInfo::exists(base)) {
        QFile in(base);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 cannot be read (%2).").arg(QDir::toNativeSeparators(base), in.errorString()));
        original = in.readAll();
        // readAll reports a failure only through error(). Without this test a partly read file
        // would be written back with its remaining lines lost.
        if (in.error() != QFileDevice::NoError)
            return fail(QStringLiteral("%1 cannot be read (%2).").arg(QDir::toNativeSeparators(base), in.errorString()));
    }

    // All keys go into the text read, which then replaces the file in one
    // step.
    QList<IniWrite> writes;
    for (int p = 1; p <= kPhases; ++p)
        for (int f = 0; f < kFrequencies; ++f)
            writes << IniWrite{sectionName(p), keyName(f), factorText(gHfCalFactors[f][p])};
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = programClock().now();
    const QString info = QStringLiteral("Calibration_Info");
    writes << IniWrite{info, QStringLiteral("Last Cal Date"), now.toString(QStringLiteral("MM-dd-yyyy"))}
           << IniWrite{info, QStringLiteral("Last Cal Time"), now.toString(QStringLiteral("HH:mm:ss"))}
           << IniWrite{info, QStringLiteral("Source Model"), gModelName}
           << IniWrite{info, QStringLiteral("Serial no"), gSerialNumber}
           << IniWrite{info, QStringLiteral("GUI version"), gAppVersion};
    QString unstored;
    const std::optional<QByteArray> bytes = WithProfileStrings(original, writes, &unstored);
    // No bytes means that an entry could not be stored; the target has not been touched at this
    // point.
    if (!bytes)
        return fail(QStringLiteral("The factors could not be stored: %1.").arg(unstored));

    // WriteWholeFile gives back a reason when it fails and nothing when it succeeds.
    if (const auto why = WriteWholeFile(target, *bytes))
        return fail(*why);
    return true;
}

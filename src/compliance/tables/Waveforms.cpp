/*
 * Turns the waveform names of a list file into an ordered plan of downloads. Each field is
 * resolved to a source name and a file path, compared with the source's catalogue, and its points
 * are read only if it is to be sent. A refused name or unreadable file becomes a message in the
 * plan and the remaining fields are still handled; nothing here sends to the source.
 */
#include "Waveforms.h"
#include "Library.h"
#include <core/WaveformCatalog.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace tables {

std::optional<QStringList> ReadWaveformList(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return ReadListInputFields(bytes);
}

std::optional<WaveformEntry> ResolveWaveformEntry(const QString& field, const QString& libraryFolder,
                                                  QString* error)
{
    const QString text = field.trimmed();
    WaveformEntry e;
    // A field with a slash of either kind is a path and bypasses libraryFolder:
    // C:\waves\notch.5.abw is read from C:/waves/notch.5.abw and named notch.5, since
    // completeBaseName cuts only at the last dot.
    if (text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'))) {
        QString path = text;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        e.filePath = path;
        e.sourceName = QFileInfo(path).completeBaseName();
    } else {
        e.sourceName = text;
        // Found whatever its letter case, as the library's tables are.
        const QString path = QDir(libraryFolder).filePath(text + QStringLiteral(".abw"));
        // Without a match the expected path is kept, so that the later read fails with a message
        // naming the file.
        e.filePath = FindFileNoCase(path).value_or(path);
    }
    // The download's own name rule, told as the list is read; the name goes
    // to the source as the list spells it.
    if (const std::optional<QString> problem = WaveformNameProblem(e.sourceName, true)) {
        if (error)
            *error = *problem;
        return std::nullopt;
    }
    return e;
}

QStringList WaveformListNames(const QString& listPath, const QString& libraryFolder)
{
    QStringList names;
    // An unreadable list counts as empty, and names the rule refuses are dropped without a
    // message.
    for (const QString& field : ReadWaveformList(listPath).value_or(QStringList()))
        if (const std::optional<WaveformEntry> entry = ResolveWaveformEntry(field, libraryFolder, nullptr))
            names << entry->sourceName;
    return names;
}

bool ReadAbwFile(const QString& path, WaveBuffer& points, QString* error)
{
    // Points the file leaves out keep this zero. After a failure the buffer may hold the points
    // read so far, so callers must go by the return value.
    points.fill(0.0f);
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QFile f(path);
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("File not found"));
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    // Line 1 (the file's own path and a blank text) is skipped.
    if (f.atEnd())
        return fail(QStringLiteral("The file is empty"));
    f.readLine();
    int last = -1;
    int lineNo = 1;
    // Stops at the first line carrying the final index; anything after it is not read.
    while (!f.atEnd() && last < kWavePoints - 1) {
        const QByteArray raw = f.readLine();
        ++lineNo;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype comma = line.indexOf(',');
        if (comma < 0)
            return fail(QStringLiteral("Line %1 holds no index and value").arg(lineNo));
        bool okIndex = false;
        bool okValue = false;
        const int index = line.left(comma).trimmed().toInt(&okIndex);
        const double value = line.mid(comma + 1).trimmed().toDouble(&okValue);
        if (!okIndex || !okValue || !std::isfinite(value))
            return fail(QStringLiteral("Line %1 is not an index and a value").arg(lineNo));
        if (index < 0 || index >= kWavePoints)
            return fail(QStringLiteral("Line %1: index %2 is outside 0 to %3").arg(lineNo).arg(index).arg(kWavePoints - 1));
        points[index] = float(value);
        last = index;
    }
    if (f.error() != QFileDevice::NoError)
        return fail(f.errorString());
    if (last < kWavePoints - 1)
        return fail(QStringLiteral("The file ends after index %1 of %2").arg(last).arg(kWavePoints - 1));
    return true;
}

QString AbwFailureMessage(const QString& reason, const QString& path)
{
    return reason + QStringLiteral("\r\nThe required arbitrary waveform file \r\n") + path
        + QStringLiteral("\r\ncould not be found. Test will be aborted.");
}

WaveformPlan PlanWaveformDownloads(const QStringList& fields, const QString& libraryFolder,
                                   const QStringList& catalog, WaveformRule rule)
{
    WaveformPlan plan;
    for (const QString& field : fields) {
        QString error;
        const std::optional<WaveformEntry> entry = ResolveWaveformEntry(field, libraryFolder, &error);
        if (!entry) {
            plan.messages.append(error);
            // Places the message among the downloads: for fields good, refused, good it stores 1,
            // after the first download and before the second.
            plan.messageBefore.append(int(plan.downloads.size()));
            plan.missingListed = true;
            continue;
        }
        WaveformDownload d;
        d.entry = *entry;
        d.replace = !IsNewWaveformName(entry->sourceName, catalog);
        if (d.replace && rule == WaveformRule::SendMissing)
            continue;  // the source holds it: its file is not even read
        // Set before the file is read, so a waveform the source lacks counts even when its file
        // proves unreadable; one being replaced does not.
        plan.missingListed = plan.missingListed || !d.replace;
        if (!ReadAbwFile(entry->filePath, d.points, &error)) {
            plan.messages.append(AbwFailureMessage(error, entry->filePath));
            plan.messageBefore.append(int(plan.downloads.size()));
            continue;
        }
        plan.downloads.append(d);
    }
    return plan;
}

bool IsNewWaveformName(const QString& name, const QStringList& catalog)
{
    const QString upper = name.toUpper();
    // Only entries 3 to 64 are compared, the upper-cased name against the entry as stored: notch
    // matches NOTCH at index 3, but not at 2 or 65. With three entries or fewer every name is new.
    for (int i = 3; i <= 64 && i < catalog.size(); ++i) {
        if (catalog[i] == upper)
            return false;
    }
    return true;
}

}  // namespace tables

/*
 * Applies the shared report settings and turns them into folders and file names. ChooseReportName
 * either takes a free numbered name or asks the operator, whose answer goes through
 * ReportNameFromAnswer; ReportPathFromAnswer is the variant that also accepts complete paths.
 * These functions return a path or nothing and create no report file themselves, so the caller
 * must stop when it gets nothing.
 */
#include "ReportSettings.h"
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

ReportFormat CurrentReportFormat() { return gReportFormat; }

ReportNaming CurrentReportNaming() { return gFileNamePrompt; }

QString ReportTemplateFolder() { return paths::programFolder() + QStringLiteral("/Reports"); }

QString ReportTemplatePath(const QString& templateName) { return ReportTemplateFolder() + QLatin1Char('/') + templateName; }

QString DefaultReportFolder()
{
    const QString folder = paths::userDataFolder() + QStringLiteral("/Reports");
    // mkpath also makes missing parent folders and accepts a folder that already exists, so it can
    // run on each call.
    QDir().mkpath(folder);
    return folder;
}

QString ReportFolderOf(const QString& folderSetting)
{
    return folderSetting.isEmpty() ? DefaultReportFolder() : folderSetting;
}

namespace {
QString joined(const QString& folder, const QString& file)
{
    // Cleaning removes the doubled separator when the folder setting ends in one: "C:/Reports/"
    // and "a.docx" give "C:/Reports/a.docx".
    return QDir::cleanPath(folder + QLatin1Char('/') + file);
}

// False when the file exists and the operator keeps it.
bool mayReplace(const QString& path)
{
    // The question is put only when the file exists; a new name passes without a dialog.
    return !QFileInfo::exists(path) ||
           AskYesNoStep(LoadResString(1511) + QStringLiteral("\r\n") + LoadResString(1512), gAppTitle,
                        MsgIcon::Question, true);
}
}

std::optional<QString> AutomaticReportName(const QString& folder, const QString& prefix, int range,
                                           const std::function<int(int)>& draw)
{
    // At least 1, because the range is the divisor of the remainder below and the upper bound of
    // the random draw.
    range = qMax(1, range);
    // A number from the supplied draw is held to 0 to range - 1; bounded() keeps to that by
    // itself.
    const int first = draw ? qBound(0, draw(range), range - 1) : int(QRandomGenerator::global()->bounded(range));
    auto nameOf = [&](int n) {
        return joined(folder, prefix + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')) + kWordReportExtension);
    };
    // From the drawn number round the range, then on past it.
    for (int i = 0; i < range; ++i) {
        // With range 10 and first 7 the numbers tried are 7, 8, 9, 0, 1 and so on to 6, so each is
        // tried once.
        const QString name = nameOf((first + i) % range);
        if (!QFileInfo::exists(name))
            return name;
    }
    // 999999 is the last number that fits the six digits of the name.
    for (int n = range; n <= 999999; ++n) {
        const QString name = nameOf(n);
        if (!QFileInfo::exists(name))
            return name;
    }
    return std::nullopt;
}

QString ReportNamePrompt(const QString& folder)
{
    // The folder is appended after arg() has run, so a percent sign in it is not taken for a place
    // marker.
    return QStringLiteral("Enter filename for test report. The '%1'\r\nextension will be added automatically.\r\n"
                          "Report will be saved in:\r\n")
               .arg(QLatin1String(kWordReportExtension)) +
           folder;
}

std::optional<QString> ReportNameFromAnswer(const QString& folder, const std::optional<QString>& answer)
{
    // Cancel, or no name, writes no report: one saved all the same would
    // have no name of its own (".docx", hidden from the folder's listing),
    // the one name every cancelled report would then go to.
    if (!answer)
        return std::nullopt;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Without this test "../x" typed for "C:/Reports" would be cleaned to "C:/x.docx", outside the
    // report folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        dialogs().message(QStringLiteral("A report name cannot name a folder:\r\n") + name, gAppTitle,
                          MsgIcon::Information);
        return std::nullopt;
    }
    const QString path = joined(folder, name + kWordReportExtension);
    if (!mayReplace(path))
        return std::nullopt;
    return path;
}

std::optional<QString> ReportPathFromAnswer(const QString& folder, const std::optional<QString>& answer)
{
    if (!answer)
        return std::nullopt;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Separators are allowed here: "sub/run5" in "C:/Reports" gives "C:/Reports/sub/run5.docx",
    // while an absolute path leaves the folder argument unused.
    const QString path = QDir::isAbsolutePath(name) ? QDir::cleanPath(name + kWordReportExtension)
                                                    : joined(folder, name + kWordReportExtension);
    if (!mayReplace(path))
        return std::nullopt;
    return path;
}

std::optional<QString> ChooseReportName(ReportNaming naming, const QString& folder, const QString& prefix, int range)
{
    if (naming == ReportNaming::Automatic)
        return AutomaticReportName(folder, prefix, range);
    // The prefix is the proposed text here, and the range plays no part.
    return ReportNameFromAnswer(
        folder, InputBoxStep(ReportNamePrompt(folder), QStringLiteral("Test Report Filename Input Request"), prefix));
}

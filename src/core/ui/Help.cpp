/*
 * Turns a help context id into an HTML page on disk and shows it in the help window if the current
 * brand has a window type. Paths are worked out from the help file setting at each call, so a
 * later SetHelpFile takes effect at the next lookup.
 */
#include "Help.h"
#include "frmHelp.h"
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <QFileInfo>

namespace {
QString& helpFileSetting()
{
    static QString path;
    return path;
}

QString cutTrailingBlanks(const QString& s)
{
    // Only spaces at the end go: "Norvane  " shrinks from 9 characters to 7; an all-blank name
    // becomes empty.
    int n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString pageOf(int contextId)
{
    return HelpFolder() + "/" + QString::number(contextId) + ".html";
}
}

void SetHelpFile(const QString& path) { helpFileSetting() = path; }

QString HelpFile()
{
    if (!helpFileSetting().isEmpty())
        return helpFileSetting();
    return paths::programFolder() + "/" + LoadResString(1490);
}

QString HelpFolder()
{
    return QFileInfo(HelpFile()).absolutePath() + "/help";
}

QString HelpTopicFile(int contextId)
{
    const QString page = pageOf(contextId);
    // A negative id goes straight to the contents page.
    if (contextId >= 0 && QFileInfo(page).isFile())
        return page;
    const QString contents = pageOf(0);
    if (QFileInfo(contents).isFile())
        return contents;
    return {};
}

QString HelpWindowType(const QString& manufacturer)
{
    const QString brand = cutTrailingBlanks(manufacturer);
    if (brand == QLatin1String("Marbek AG"))
        return QStringLiteral(">Olt7xxx_Window");
    if (brand == QLatin1String("Norvane"))
        return QStringLiteral(">Pallimor_Window");
    if (brand == QLatin1String("UQ Corporation"))
        return QStringLiteral(">Zorgui_Window");
    return {};
}

void ShowHelpTopic(int contextId) { ShowHtmlHelp(HH_HELP_CONTEXT, contextId); }

void ShowHtmlHelp(int command, int data)
{
    ui::ShowBusyPointer();
    const QString windowType = HelpWindowType(gManufacturer);
    QString page;
    bool missing = false;
    // Without a window type, missing stays false, so such a brand gets neither page nor message.
    if (!windowType.isEmpty() && (command == HH_HELP_CONTEXT || command == HH_DISPLAY_TOPIC)) {
        page = HelpTopicFile(command == HH_HELP_CONTEXT ? data : 0);
        missing = page.isEmpty();
        if (!missing)
            frmHelp::instance()->showTopic(page, windowType);
    }
    // The normal pointer returns before the message, so the operator does not answer it under a
    // busy one.
    ui::ShowNormalPointer();
    if (missing)
        dialogs().message("The help file " + HelpFile() + " cannot be found.", gAppTitle,
                          MsgIcon::Exclamation);
}

/*
 * Looks up program texts by number in one table held in memory. The first lookup fills it from the
 * program folder; an explicit load empties and refills it from any path.
 */
#include "StringTable.h"
#include <platform/Paths.h>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace {
QHash<int, QString>& table()
{
    static QHash<int, QString> t;
    return t;
}
bool g_loaded = false;
}

// Each line: the id, a TAB, the text; "\r\n" in a text stands for a line break.
void LoadStringTable(const QString& path)
{
    table().clear();
    // Set before the file is opened, so a missing file leaves all texts empty and lookups do not
    // retry it.
    g_loaded = true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int tab = line.indexOf('\t');
        // A TAB at position 0 means an empty id.
        if (tab <= 0 || line.startsWith('#'))
            continue;
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (!ok)
            continue;
        QString text = line.mid(tab + 1);
        text.replace("\\r\\n", "\r\n");
        // A repeated id keeps its last text.
        table().insert(id, text);
    }
}

QString LoadResString(int id)
{
    if (!g_loaded)
        LoadStringTable(paths::programFolder() + "/strings.txt");
    return table().value(id);
}

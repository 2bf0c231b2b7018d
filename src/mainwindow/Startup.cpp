#include "Startup.h"
#include <core/StringTable.h>
#include <platform/IniFile.h>

QString AppTitleForBrand(const QString& manufacturer)
{
    if (manufacturer.contains("UQ Corporation", Qt::CaseInsensitive))
        return QStringLiteral("Zorvel");
    if (manufacturer.contains("Marbek", Qt::CaseInsensitive))
        return QStringLiteral("Olt71??");
    return QStringLiteral("Torvimo");
}

QString LogoForBrand(const QString& manufacturer)
{
    QString v = manufacturer;
    while (v.endsWith(' '))
        v.chop(1);
    if (v == "UQ Corporation")
        return QStringLiteral("UQlogo");
    if (v == "Marbek AG")
        return QStringLiteral("MarbekLogo");
    return QStringLiteral("NVlogo");
}

QString ReadOemInfo(const QString& path)
{
    const QString maker = LoadResString(1339);
    const QString v = GetPrivateProfileString("OEM_Info", "Manufacturer", maker, path).trimmed();
    return v.isEmpty() ? maker : v;
}

CommandLine ParseCommandLine(const QString& commandLine)
{
    CommandLine c;
    const int o = commandLine.toUpper().indexOf("/O");
    if (o < 0) {
        c.setupFile = commandLine;
        return c;
    }
    c.hasWindowOption = true;
    c.setupFile = commandLine.left(commandLine.indexOf('/'));
    QString kw = commandLine.mid(o + 2).toUpper();
    while (kw.startsWith(' '))
        kw.remove(0, 1);
    c.windowKeyword = kw;
    return c;
}

QString WindowActionFor(const QString& keyword)
{
    if (keyword == "DEFN_ARB") return QStringLiteral("mnuWArb");
    if (keyword == "DEFN_HARM") return QStringLiteral("mnuWHarm");
    if (keyword == "MEAS_STANDARD") return QStringLiteral("mnuMStand");
    if (keyword == "MEAS_HARM") return QStringLiteral("mnuMAnal");
    if (keyword == "MEAS_WAVE") return QStringLiteral("mnuMWave");
    return QString();
}

QString CommEventText(int code, int charsInOutput)
{
    switch (code) {
    case 1: return "There are " + QString::number(charsInOutput) + " nr of chars in Xmit Buffer";
    case 2: return "Received RThreshold # of chars";
    case 6: return "Change in Ring Indicator";
    case 1001: return "Break Occured";
    case 1002: return "CTS Timeout";
    case 1003: return "DSR Timeout";
    case 1004: return "Framing Error";
    case 1006: return "Overrun Error";
    case 1007: return "CD Timeout";
    case 1008: return "Receive Buffer Overflow";
    case 1009: return "Parity Error";
    case 1010: return "Transmit Buffer Full";
    default: return QString();
    }
}

QString VersionText()
{
    return QString("%1.%2.%3").arg(TORVIMO_VERSION_MAJOR).arg(TORVIMO_VERSION_MINOR).arg(TORVIMO_VERSION_PATCH);
}

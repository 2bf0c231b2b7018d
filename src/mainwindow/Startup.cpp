/*
 * Start-up helpers that turn outside text into names and codes: a manufacturer string becomes a
 * title and a logo name, the argument list becomes a setup file and a keyword, and a serial line
 * event becomes a number and then a text. The pieces fit by value: WindowActionFor matches the
 * upper-case keyword ParseCommandLine makes, and the numbers CommEventCode returns for its events
 * have a case in CommEventText. InstanceLocks alone keeps state, the one lock this copy holds. Its
 * slot names come from slotPath, so that taking a slot and looking for other copies agree on the
 * files.
 */
#include "Startup.h"
#include <core/StringTable.h>
#include <platform/IniFile.h>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>

// Matches a part of the text in either case, so "marbek gmbh" is enough here. LogoForBrand
// compares the whole name and its case, and the same text gives the default logo there.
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
    // Blanks at the end are forgiven before the exact comparison; a leading blank or another case
    // leads to "NVlogo".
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
    // The maker's name is passed as the default for a missing entry. An entry that is present but
    // blank is empty after trimming, so the next line falls back a second time.
    const QString v = GetPrivateProfileString("OEM_Info", "Manufacturer", maker, path).trimmed();
    return v.isEmpty() ? maker : v;
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine c;
    const auto keywordFrom = [](QString kw) {
        kw = kw.toUpper();
        while (kw.startsWith(QLatin1Char(' ')))
            kw.remove(0, 1);
        return kw;
    };
    const auto isWindowOption = [](const QString& a) { return a.compare(QLatin1String("/O"), Qt::CaseInsensitive) == 0; };
    // With no window option the index equals the size. For "my", "run.stp", "/o", "meas_wave" it
    // is 2: the file is "my run.stp" and the keyword "MEAS_WAVE".
    const qsizetype o = std::find_if(arguments.begin(), arguments.end(), isWindowOption) - arguments.begin();
    if (o < arguments.size()) {
        c.setupFile = arguments.mid(0, o).join(QLatin1Char(' '));
        c.hasWindowOption = true;
        c.windowKeyword = keywordFrom(arguments.mid(o + 1).join(QLatin1Char(' ')));
        return c;
    }
    const QString whole = arguments.join(QLatin1Char(' '));
    c.setupFile = whole;
    // "/O" glued to its keyword, standing alone or right after the file
    // name. A path holds "/o" wherever a folder or file name starts with
    // the letter, so only the last "/O" with no slash after it counts, and
    // a command line that names an existing file is always that file.
    const qsizetype at = whole.toUpper().lastIndexOf(QLatin1String("/O"));
    // In "a.stp/OMEAS_WAVE" the option is found at 5 and no slash follows, so the line is split.
    // In "/home/op/x.stp" it is found at 5 too, but a slash follows at 8, so the whole line stays
    // the file.
    if (at < 0 || whole.indexOf(QLatin1Char('/'), at + 2) >= 0 || QFileInfo(whole).isFile())
        return c;
    QString file = whole.left(at);
    if (file.endsWith(QLatin1Char(' ')) && (at == 0 || whole.at(at - 1) == QLatin1Char(' ')))
        file.chop(1);  // the blank between two arguments
    c.setupFile = file;
    c.hasWindowOption = true;
    c.windowKeyword = keywordFrom(whole.mid(at + 2));
    return c;
}

QString WindowActionFor(const QString& keyword)
{
    // The comparison is exact, so the keyword must arrive in upper case and without leading
    // blanks.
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

int CommEventCode(SerialLineEvent e)
{
    switch (e) {
    case SerialLineEvent::Break: return 1001;
    case SerialLineEvent::FramingError: return 1004;
    case SerialLineEvent::OverrunError: return 1006;
    case SerialLineEvent::ReceiveBufferOverflow: return 1008;
    case SerialLineEvent::ParityError: return 1009;
    case SerialLineEvent::RingChange: return 6;
    }
    // CommEventText has no case for 0, so an event without a code gives an empty text.
    return 0;
}

QString VersionText()
{
    return QString("%1.%2.%3").arg(TORVIMO_VERSION_MAJOR).arg(TORVIMO_VERSION_MINOR).arg(TORVIMO_VERSION_PATCH);
}

InstanceLocks::InstanceLocks(QString folder) : m_folder(std::move(folder)) {}

// Defined here, where QLockFile is a complete type, as the header only declares it. Destroying the
// held lock frees the slot.
InstanceLocks::~InstanceLocks() = default;

QString InstanceLocks::slotPath(int slot) const
{
    // The first slot keeps the name one copy has always held.
    return m_folder + (slot == 0 ? QStringLiteral("/Torvimo.lock") : QStringLiteral("/Torvimo-%1.lock").arg(slot));
}

bool InstanceLocks::othersRunning() const
{
    for (int i = 0; i < Slots; ++i) {
        // This copy's own slot is left out, or it would count itself as another one.
        if (m_held && m_held->fileName() == slotPath(i))
            continue;
        if (!QFileInfo::exists(slotPath(i)))
            continue;
        QLockFile probe(slotPath(i));
        probe.setStaleLockTime(0);  // only a copy still running holds it
        // A probe that gets the lock gives it back at the end of the pass, so looking claims no
        // slot.
        if (!probe.tryLock(0))
            return true;
    }
    return false;
}

bool InstanceLocks::take()
{
    // A second call keeps the slot already held instead of taking another.
    if (m_held)
        return true;
    for (int i = 0; i < Slots; ++i) {
        auto lock = std::make_unique<QLockFile>(slotPath(i));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            m_held = std::move(lock);
            return true;
        }
    }
    return false;
}

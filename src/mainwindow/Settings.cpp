#include "Settings.h"
#include <compliance/tables/TableSettings.h>
#include <core/InterfaceSettings.h>
#include <core/Links.h>
#include <core/NumberEntry.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include <QLocale>
#include <QMap>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

namespace {

// A number typed under the workstation's locale (group separators and the
// workstation's decimal separator); the C spelling is accepted as well when
// the workstation uses "." anyway.
bool parseWorkstationNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    if (!ok && QLocale().decimalPoint() == QStringLiteral("."))
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// A value rounded to the nearest whole number (halves to even) that must fit
// in [lo, hi].
bool roundInto(double v, qint64 lo, qint64 hi, qint64& out)
{
    if (!std::isfinite(v) || v < double(lo) - 0.5 || v > double(hi) + 0.5)
        return false;
    const qint64 r = numtext::roundHalfEven(v);
    if (r < lo || r > hi)
        return false;
    out = r;
    return true;
}

bool toInteger(const QString& text, qint64 lo, qint64 hi, qint64& out)
{
    double v = 0;
    return parseWorkstationNumber(text, v) && roundInto(v, lo, hi, out);
}

constexpr qint64 IntMin = std::numeric_limits<qint16>::min();
constexpr qint64 IntMax = std::numeric_limits<qint16>::max();
constexpr qint64 LongMin = std::numeric_limits<qint32>::min();
constexpr qint64 LongMax = std::numeric_limits<qint32>::max();

// Reads keys one by one. A value that cannot be converted takes the key's own
// default and is noted, so one damaged key never costs the others.
class Reader {
public:
    Reader() : m_store(settingsStore()), m_app(paths::appName()) {}

    QString text(const char* section, const char* key, const QString& def)
    {
        return m_store.get(m_app, QLatin1String(section), QLatin1String(key), def);
    }

    int integer(const char* section, const char* key, int def)
    {
        return int(whole(section, key, def, IntMin, IntMax));
    }

    // An integer that must lie in [lo, hi] (a code or an index of a list);
    // any other value takes the key's default and is noted.
    int integerIn(const char* section, const char* key, int def, int lo, int hi)
    {
        return int(whole(section, key, def, lo, hi));
    }

    // A coded value kept as its code; a code that stands for nothing is
    // unreadable.
    template <typename E>
    E coded(const char* section, const char* key, E def)
    {
        const QString defText = QString::number(toStored(def));
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        qint64 v = 0;
        if (toInteger(t, IntMin, IntMax, v))
            if (const std::optional<E> e = fromStored<E>(int(v)))
                return *e;
        fail(section, key, t);
        return def;
    }

    // A flag kept as an integer: 0 is false, any other number true.
    bool intFlag(const char* section, const char* key, bool def)
    {
        return FlagFromStored(integer(section, key, FlagToStored(def)));
    }

    qint32 longValue(const char* section, const char* key, qint32 def)
    {
        return qint32(whole(section, key, def, LongMin, LongMax));
    }

    qint32 longIn(const char* section, const char* key, qint32 def, qint32 lo, qint32 hi)
    {
        return qint32(whole(section, key, def, lo, hi));
    }

    bool flag(const char* section, const char* key, bool def, const QString& defText)
    {
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        const QString s = t.trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double v = 0;
        if (parseWorkstationNumber(s, v))
            return v != 0;
        fail(section, key, t);
        return def;
    }

    // A number with a fraction, written with "." whatever the workstation's
    // notation; a "," alone is read as the point too, as earlier builds
    // wrote it on a "," workstation, so their settings open as before. Text
    // that is no number takes the key's default and is noted (a silent 0
    // would become a limit or a graph maximum).
    float number(const char* section, const char* key, float def, const QString& defText)
    {
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        // An empty text is how a limit of 0 is written.
        if (t.trimmed().isEmpty())
            return 0;
        const std::optional<double> v = numtext::readEitherNotation(t);
        if (v && std::fabs(*v) <= double(std::numeric_limits<float>::max()))
            return float(*v);
        fail(section, key, t);
        return def;
    }

    // The leading number of the text ("." as decimal point), rounded to a
    // 16-bit integer.
    int leading(const char* section, const char* key, int def)
    {
        const QString defText = QString::number(def);
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        qint64 r = 0;
        if (roundInto(numtext::leadingNumber(t), IntMin, IntMax, r))
            return int(r);
        fail(section, key, t);
        return def;
    }

    // A GPIB primary address, through the address boxes' rule: a text the
    // box would refuse at every use (no whole number, beyond 0 to 30) takes
    // the key's default and is noted.
    int address(const char* section, const char* key, int def)
    {
        const QString defText = QString::number(def);
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        const auto taken = TakeStoredAddress(t);
        if (const auto* e = std::get_if<AcceptedEntry>(&taken))
            return int(e->value);
        fail(section, key, t);
        return def;
    }

    // A number rounded to the nearest whole 32-bit value.
    qint32 roundedLong(const char* section, const char* key, qint32 def)
    {
        const QString defText = QString::number(def);
        const QString t = text(section, key, defText);
        if (t == defText)
            return def;
        qint64 r = 0;
        float v = 0;
        if (TryParseSingle(t, v) && roundInto(double(v), LongMin, LongMax, r))
            return qint32(r);
        fail(section, key, t);
        return def;
    }

    const QStringList& failedKeys() const { return m_failedKeys; }
    const QStringList& failedLines() const { return m_failedLines; }

private:
    qint64 whole(const char* section, const char* key, qint64 def, qint64 lo, qint64 hi)
    {
        const QString defText = QString::number(def);
        const QString t = text(section, key, defText);
        // The default needs no conversion (and a default that came from the
        // window itself may not fit the stored width).
        if (t == defText)
            return def;
        qint64 v = 0;
        if (toInteger(t, lo, hi, v))
            return v;
        fail(section, key, t);
        return def;
    }

    void fail(const char* section, const char* key, const QString& t)
    {
        m_failedKeys << QLatin1String(section) + '/' + QLatin1String(key);
        m_failedLines << QStringLiteral("[%1] %2 = \"%3\"")
                             .arg(QLatin1String(section), QLatin1String(key), t);
    }

    SettingsStore& m_store;
    QString m_app;
    QStringList m_failedKeys;
    QStringList m_failedLines;
};

// Limits are written as the configuration dialog shows them, to one decimal
// with "." ("55.6"), a whole number without it ("130"): the next session
// starts with the limit the operator saw in force. A limit of 0 is written
// as an empty text.
QString limitText(float v)
{
    QString t = numtext::formatMask(v, QStringLiteral("##0.0"), QChar('.'));
    if (t.endsWith(QStringLiteral(".0")))
        t.chop(2);
    return t == QStringLiteral("0") ? QString() : t;
}

QString flagText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The VIVU option is kept as the program's own true (-1).
int vivuToStored(bool on) { return on ? -1 : 0; }

const char* const WaveColorKeys[3] = {"Volt_Color", "Current_Color", "Power_Color"};
const char* const WaveYScaleKeys[3] = {"V_YScale", "C_YScale", "P_YScale"};
const char* const WaveYMaxKeys[3] = {"V_YMaximum", "C_YMaximum", "P_YMaximum"};
const float WaveYMaxDefaults[3] = {425, 34, 5000};

struct LimitKey {
    const char* key;
    float def;
    bool negative;
};
const LimitKey LimitKeys[8] = {
    {"FreqMax", 1000, false}, {"FreqMin", 16, false},  {"VACHigh", 300, false},
    {"VACLow", 150, false},   {"VPDCHigh", 400, false}, {"VPDCLow", 200, false},
    {"VNDCHigh", 400, true},  {"VNDCLow", 200, true},
};

// What SaveSettings writes, in its order.
QList<SettingsEntry> settingsEntries(const WindowPlacement& placement)
{
    QList<SettingsEntry> entries;
    auto put = [&](const char* section, const QString& key, const QString& value) {
        entries.append({QLatin1String(section), key, value});
    };
    auto putInt = [&](const char* section, const QString& key, qint64 v) { put(section, key, QString::number(v)); };
    // Numbers with a fraction are kept with "." on every workstation: the
    // settings read back alike wherever they were written.
    const QChar sep = QLatin1Char('.');

    putInt("Interface", "Bus", toStored(gInterfaceType));
    putInt("Interface", "CommPort", gCommPort);
    putInt("Interface", "CommBaud", gBaudIndex);
    putInt("Interface", "Handshake", FlagToStored(gHandshake));
    putInt("Interface", "CmdDelay", gCmdDelay);
    putInt("Interface", "GPIB_Board", gGpibBoard);
    putInt("Interface", "ACSourceAddress", gGpibAddress);
    putInt("Interface", "ScopeAddress", gScopeAddress);
    putInt("Interface", "MeterAddress", gMeterAddress);
    put("Interface", "IPAdress", gIpAddress);
    putInt("Interface", "SocketPort", gSocketPort);
    putInt("Interface", "VSlider_Delay", gVSliderDelay);
    putInt("Interface", "ArbDownload_Delay", gArbDownloadDelay);

    putInt("PowerSource", "Model_number", gModelIndex);
    putInt("PowerSource", "Controller", FlagToStored(gMultiPhase));
    putInt("PowerSource", "VIVU_Option", vivuToStored(gVivuOption));

    putInt("Scope", "Model_number", gScopeModel);

    for (int i = 0; i < 8; ++i)
        put("UserLimits", QLatin1String(LimitKeys[i].key), limitText(gUserLimits[i]));
    putInt("UserLimits", "AllowACMode", FlagToStored(gAllowedModes[0]));
    putInt("UserLimits", "AllowDCMode", FlagToStored(gAllowedModes[1]));
    putInt("UserLimits", "AllowACDCMode", FlagToStored(gAllowedModes[2]));

    for (int n = 0; n < 4; ++n)
        putInt("GraphSettings", "Color_" + QString::number(n), gGraphSettings.Color[n]);
    for (int n = 0; n < 2; ++n) {
        putInt("GraphSettings", "YScale_" + QString::number(n), gGraphSettings.YScale[n]);
        putInt("GraphSettings", "YMaximum_" + QString::number(n), gGraphSettings.YMaximum[n]);
    }
    putInt("GraphSettings", "Grid", gGraphSettings.Grid);
    putInt("GraphSettings", "PrintMode", gGraphSettings.PrintMode);

    for (int n = 0; n < 3; ++n)
        putInt("WaveSettings", QLatin1String(WaveColorKeys[n]), gWaveSettings.Color[n]);
    for (int n = 0; n < 3; ++n)
        putInt("WaveSettings", QLatin1String(WaveYScaleKeys[n]), gWaveSettings.YScale[n]);
    for (int n = 0; n < 3; ++n)
        put("WaveSettings", QLatin1String(WaveYMaxKeys[n]),
            numtext::formatMask(gWaveSettings.YMaximum[n], QStringLiteral("##0.00"), sep));
    putInt("WaveSettings", "Grid", gWaveSettings.Grid);
    putInt("WaveSettings", "PrintMode", gWaveSettings.PrintMode);
    putInt("WaveSettings", "BufferSize", gWaveSettings.BufferSize);
    putInt("WaveSettings", "BufferOffset", gWaveSettings.BufferOffset);

    putInt("WaveAcquisition", "Mode", FlagToStored(gWaveAcqMode));
    putInt("WaveAcquisition", "Offset", gWaveAcqOffset);
    put("WaveAcquisition", "Period", numtext::shortestText(gWaveAcqPeriod, sep));

    put("DiskLibrary", "DefaultDirectory", gWaveLibDir);

    put("ReportSettings", "Header0", gReportHeader[0]);
    put("ReportSettings", "Header1", gReportHeader[1]);
    putInt("ReportSettings", "ReportFormat", toStored(gReportFormat));
    putInt("ReportSettings", "FileNamePrompt", toStored(gFileNamePrompt));
    put("ReportSettings", "ReportFolder", gReportFolder);

    putInt("UserPreferences", "ShowLineVoltage", FlagToStored(gShowLineVoltage));
    put("UserPreferences", "CalSaveDirectory", gCalSaveDir);
    put("UserPreferences", "DisplayEntryErrors", flagText(gShowEntryErrors));
    put("UserPreferences", "AutoRefreshMainScreen", flagText(gAutoRefresh));
    for (const tables::StoredRevisionKey& k : tables::StoredRevisionKeys())
        putInt("UserPreferences", QLatin1String(k.key), *k.value);

    putInt("Measurements", "CycleInterval", gLogSettings[0].Interval);
    put("Measurements", "MeasFile", gLogSettings[0].FileName);
    putInt("Measurements", "HarmLogInterval", gLogSettings[1].Interval);
    put("Measurements", "HarmFile", gLogSettings[1].FileName);
    putInt("Measurements", "VoltAverage", gVoltAverage);
    putInt("Measurements", "CurrentAverage", gCurrAverage);

    put("Protection", "ArbRestriction", flagText(gArbRestriction));

    if (!placement.minimized) {
        putInt("Position", "Top", qint64(placement.top) * TwipsPerPixel);
        putInt("Position", "Left", qint64(placement.left) * TwipsPerPixel);
        putInt("Position", "Height", qint64(placement.height) * TwipsPerPixel);
        putInt("Position", "Width", qint64(placement.width) * TwipsPerPixel);
    }
    return entries;
}

// The keys that could not be read, with the text this session would write
// for each as it started (its default): unless the session changed the
// value, the stored text stays as it is, to be told again next time.
QMap<QString, QString>& unreadKeys()
{
    static QMap<QString, QString> keys;
    return keys;
}

}  // namespace

QStringList ReadSettings(WindowPlacement& placement, bool& waveformProtection)
{
    Reader r;

    // ---- Interface ----
    // The link settings must be what the interface dialog can show and set;
    // CommPort is brought into 1..8 by the dialog itself.
    gInterfaceType = r.coded("Interface", "Bus", LinkKind::None);
    gCommPort = r.integer("Interface", "CommPort", 1);
    gBaudIndex = r.integerIn("Interface", "CommBaud", 6, 0, iface::BaudCount - 1);
    gHandshake = FlagFromStored(r.integerIn("Interface", "Handshake", 1, 0, 1));
    gCmdDelay = r.integer("Interface", "CmdDelay", 0);
    gGpibBoard = r.integerIn("Interface", "GPIB_Board", 0, 0, iface::BoardMax);
    gGpibAddress = r.integerIn("Interface", "ACSourceAddress", 1, 0, iface::GpibAddressCount - 1);
    gIpAddress = r.text("Interface", "IPAdress", QString::fromLatin1(DefaultIpAddress));
    gSocketPort = r.longIn("Interface", "SocketPort", 5025, 1, 65535);
    gScopeAddress = r.address("Interface", "ScopeAddress", 0);
    gMeterAddress = r.integer("Interface", "MeterAddress", 0);
    gVSliderDelay = r.leading("Interface", "VSlider_Delay", 0);
    gArbDownloadDelay = r.leading("Interface", "ArbDownload_Delay", 300);
    gPcSecond = r.leading("Interface", "PCSecond", 970);

    // ---- Protection ----
    waveformProtection = r.integer("Protection", "Waveform", 0) != 0;
    gArbRestriction = r.flag("Protection", "ArbRestriction", false, QStringLiteral("0"));

    // ---- PowerSource ----
    gModelIndex = r.integer("PowerSource", "Model_number", 1);
    if (gModelIndex < 0 || gModelIndex > 12)
        gModelIndex = 1;
    gMultiPhase = r.intFlag("PowerSource", "Controller", true);
    gVivuOption = r.intFlag("PowerSource", "VIVU_Option", false);

    // ---- Scope ----
    gScopeModel = r.integer("Scope", "Model_number", 1);

    // ---- UserLimits: elements 6 and 7 always hold negative numbers ----
    for (int i = 0; i < 8; ++i) {
        const LimitKey& k = LimitKeys[i];
        const float v = std::fabs(r.number("UserLimits", k.key, k.def, QString::number(k.def)));
        gUserLimits[i] = k.negative ? -v : v;
    }
    gAllowedModes[0] = r.intFlag("UserLimits", "AllowACMode", true);
    gAllowedModes[1] = r.intFlag("UserLimits", "AllowDCMode", false);
    gAllowedModes[2] = r.intFlag("UserLimits", "AllowACDCMode", false);

    // ---- GraphSettings ----
    for (int n = 0; n < 4; ++n)
        gGraphSettings.Color[n] =
            r.integer("GraphSettings", QByteArray("Color_" + QByteArray::number(n)).constData(), n + 1);
    for (int n = 0; n < 2; ++n) {
        gGraphSettings.YScale[n] =
            r.integer("GraphSettings", QByteArray("YScale_" + QByteArray::number(n)).constData(), 0);
        gGraphSettings.YMaximum[n] =
            r.integer("GraphSettings", QByteArray("YMaximum_" + QByteArray::number(n)).constData(),
                      (1 - n) * 200 + 100);
    }
    gGraphSettings.Grid = r.integer("GraphSettings", "Grid", 0);
    gGraphSettings.PrintMode = r.integer("GraphSettings", "PrintMode", 0);

    // ---- WaveSettings ----
    for (int n = 0; n < 3; ++n)
        gWaveSettings.Color[n] = r.integer("WaveSettings", WaveColorKeys[n], 10 + n);
    for (int n = 0; n < 3; ++n)
        gWaveSettings.YScale[n] = r.integer("WaveSettings", WaveYScaleKeys[n], 0);
    for (int n = 0; n < 3; ++n)
        gWaveSettings.YMaximum[n] = r.number("WaveSettings", WaveYMaxKeys[n], WaveYMaxDefaults[n],
                                             QString::number(WaveYMaxDefaults[n]));
    gWaveSettings.Grid = r.integer("WaveSettings", "Grid", 0);
    gWaveSettings.PrintMode = r.integer("WaveSettings", "PrintMode", 0);
    gWaveSettings.BufferSize = r.integer("WaveSettings", "BufferSize", 16);
    gWaveSettings.BufferOffset = r.integer("WaveSettings", "BufferOffset", 0);

    // ---- WaveAcquisition ----
    gWaveAcqMode = r.intFlag("WaveAcquisition", "Mode", false);
    gWaveAcqOffset = r.roundedLong("WaveAcquisition", "Offset", 0);
    gWaveAcqPeriod = r.number("WaveAcquisition", "Period", 10.4f, QStringLiteral("10.4"));

    // ---- UserPreferences ----
    gShowLineVoltage = r.intFlag("UserPreferences", "ShowLineVoltage", false);
    gCalSaveDir = r.text("UserPreferences", "CalSaveDirectory", QString());
    gShowEntryErrors = r.flag("UserPreferences", "DisplayEntryErrors", true, flagText(true));
    gAutoRefresh = r.flag("UserPreferences", "AutoRefreshMainScreen", true, flagText(true));
    for (const tables::StoredRevisionKey& k : tables::StoredRevisionKeys())
        *k.value = r.integer("UserPreferences", k.key, k.defaultValue);

    // ---- DiskLibrary ----
    gWaveLibDir = r.text("DiskLibrary", "DefaultDirectory",
                         paths::programFolder() + QStringLiteral("/Waveform Library"));

    // ---- ReportSettings ----
    gReportHeader[0] = r.text("ReportSettings", "Header0", LoadResString(1339));
    gReportHeader[1] = r.text("ReportSettings", "Header1", QStringLiteral("Power Source Test System"));
    gReportFormat = r.coded("ReportSettings", "ReportFormat", ReportFormat::Printer);
    gFileNamePrompt = r.coded("ReportSettings", "FileNamePrompt", ReportNaming::Automatic);
    gReportFolder = r.text("ReportSettings", "ReportFolder", QString());

    // ---- Measurements ----
    gLogSettings[0].Interval = r.integer("Measurements", "CycleInterval", 5);
    gLogSettings[0].FileName = r.text("Measurements", "MeasFile", QStringLiteral("dummy.txt"));
    gLogSettings[1].Interval = r.integer("Measurements", "HarmLogInterval", 5);
    gLogSettings[1].FileName = r.text("Measurements", "HarmFile", QStringLiteral("dummy.txt"));
    gVoltAverage = r.integer("Measurements", "VoltAverage", 1);
    gCurrAverage = r.integer("Measurements", "CurrentAverage", 1);

    // ---- Position (twips in the store) ----
    // Read as 32-bit: a window on a wide screen lies beyond 32767 twips.
    const int screenW = placement.screenWidth * TwipsPerPixel;
    const int screenH = placement.screenHeight * TwipsPerPixel;
    auto toPixels = [](int twips) { return int(numtext::roundHalfEven(double(twips) / TwipsPerPixel)); };
    const int top = r.longValue("Position", "Top", placement.top * TwipsPerPixel);
    if (top < screenH)
        placement.top = toPixels(top);
    const int left = r.longValue("Position", "Left", placement.left * TwipsPerPixel);
    if (left < screenW)
        placement.left = toPixels(left);
    const int height = r.longValue("Position", "Height", placement.height * TwipsPerPixel);
    if (height < screenH)
        placement.height = toPixels(height);
    const int width = r.longValue("Position", "Width", placement.width * TwipsPerPixel);
    if (width < screenW)
        placement.width = toPixels(width);

    unreadKeys().clear();
    if (!r.failedKeys().isEmpty()) {
        for (const SettingsEntry& e : settingsEntries(placement)) {
            const QString name = e.section + '/' + e.key;
            if (r.failedKeys().contains(name))
                unreadKeys().insert(name, e.value);
        }
    }
    if (!r.failedLines().isEmpty()) {
        dialogs().message(QStringLiteral("These saved settings could not be read or lie outside "
                                         "their range; their default values are used:\n\n")
                              + r.failedLines().join('\n'),
                          gAppTitle, MsgIcon::Information);
    }
    return r.failedKeys();
}

void SaveSettings(const WindowPlacement& placement)
{
    try {
        if (ports().serialPort.isOpen())
            ports().serialPort.close();

        // The whole set goes to the store in one write-back.
        QList<SettingsEntry> entries = settingsEntries(placement);
        entries.removeIf([](const SettingsEntry& e) {
            const auto it = unreadKeys().constFind(e.section + '/' + e.key);
            return it != unreadKeys().constEnd() && *it == e.value;
        });
        QString error;
        if (!settingsStore().saveAll(paths::appName(), entries, &error))
            dialogs().message(QStringLiteral("The settings of this session could not be saved.\r\n") + error, gAppTitle,
                              MsgIcon::Information);
    } catch (const RuntimeError& e) {
        dialogs().message(e.description, gAppTitle, MsgIcon::Information);
    } catch (const std::exception& e) {
        dialogs().message(QString::fromLocal8Bit(e.what()), gAppTitle, MsgIcon::Information);
    }
}

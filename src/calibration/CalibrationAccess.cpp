/*
 * Works out the access codes, unlocks the source's limits and calibration with them, and locks
 * them again. The codes are read from the settings store at each use, so a saved change counts
 * from the next command on. For a data write the limits are opened first and calibration second;
 * RelockOwed then holds the closing commands as a shutdown step until close() settles them.
 */
#include "CalibrationAccess.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/ShutDownSteps.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include <QRegularExpression>
#include <cmath>

namespace cal {

namespace {
QString get(const char* key, const QString& def)
{
    return settingsStore().get(paths::appName(), QString::fromLatin1(kAccessSection), QString::fromLatin1(key), def);
}

// A stored text that is no whole number, such as "12.5", gives def instead of 0.
int wholeSetting(const char* key, int def)
{
    bool ok = false;
    const int v = get(key, QString::number(def)).trimmed().toInt(&ok);
    return ok ? v : def;
}

// Firmware 0.02 and older takes the list-count step; the revision is a
// single, compared with 0.02 as a single.
bool oldFirmware() { return gFirmwareRev <= 0.02f; }
}  // namespace

// A stored code that breaks its rule leaves the default in AccessCodes standing, without touching
// the other values.
AccessCodes LoadAccessCodes()
{
    AccessCodes c;
    c.unlockOffset = wholeSetting("Unlock Offset", kDefaultUnlockOffset);
    c.limitUnlockOffset = wholeSetting("Limit Unlock Offset", kDefaultLimitUnlockOffset);
    const QString limit = get("Limit Code", c.limitCode);
    // The code is sent inside a command line, where a semicolon would start the next command.
    if (limit.size() == 3 && !limit.contains(QLatin1Char(';')) && !limit.contains(QLatin1Char(' ')))
        c.limitCode = limit;
    const QString relock = get("Relock Code", c.relockCode);
    if (relock.size() == 1 && relock != QLatin1String(";") && relock != QLatin1String(" "))
        c.relockCode = relock;
    const QString pw = get("File Password", c.filePassword);
    if (!pw.isEmpty())
        c.filePassword = pw;
    return c;
}

void SaveAccessCodes(const AccessCodes& c)
{
    const QString sec = QString::fromLatin1(kAccessSection);
    settingsStore().saveAll(paths::appName(), {{sec, "Unlock Offset", QString::number(c.unlockOffset)},
                                               {sec, "Limit Code", c.limitCode},
                                               {sec, "Relock Code", c.relockCode},
                                               {sec, "Limit Unlock Offset", QString::number(c.limitUnlockOffset)},
                                               {sec, "File Password", c.filePassword}});
}

// Needs the source's high voltage limit to be known already. Halves round to even: a limit of
// 270.5 gives 270, and with an offset of 10 the code is 280.
QString CalUnlockCode()
{
    const qint64 v = numtext::roundHalfEven(double(gAcVoltLimitHigh)) + LoadAccessCodes().unlockOffset;
    return FormatForInstrument(double(v), QStringLiteral("###"));
}

std::optional<QString> LimitUnlockCode(const QString& etimReply)
{
    const QStringList f = etimReply.split(QLatin1Char(','));
    if (f.size() < 2)
        return std::nullopt;
    const std::optional<double> a = ReplyNumber(f.at(0));
    const std::optional<double> b = ReplyNumber(f.at(1));
    if (!a || !b)
        return std::nullopt;
    // Fractions are cut off and only the last three digits kept: 700 and 45 with an offset of 300
    // make 1045, so the code is "45", with no leading zero.
    qint64 v = (qint64(std::trunc(*a)) + qint64(std::trunc(*b)) + LoadAccessCodes().limitUnlockOffset) % 1000;
    // The remainder of a negative sum is negative in C++: -20 becomes 980.
    if (v < 0)
        v += 1000;
    return QString::number(v);
}

QString CalDateText() { return programClock().now().date().toString(QStringLiteral("MM-dd-yyyy")); }

QString UnlockAtLoad()
{
    const QString code = CalUnlockCode();
    SendCommandMasked(0, "cal:pass " + code, QStringLiteral("cal:pass ***"));
    return ReadErrorQueue();
}

void SendCalibrationUnlock(int unit)
{
    const QString code = CalUnlockCode();
    QString savedCount;
    if (oldFirmware()) {
        // The code is about to overwrite the list count, so the present one is fetched first and
        // put back after the password.
        savedCount = Query(unit, QStringLiteral("list:coun?"), 1);
        SendCommandMasked(unit, "list:coun " + code, QStringLiteral("list:coun ***"));
    }
    SendCommandMasked(unit, "cal:pass " + code, QStringLiteral("cal:pass ***"));
    DelayMs(50);
    if (oldFirmware())
        SendCommand(unit, "list:coun " + savedCount);
}

void MeasurementUnlock::unlock(int unit)
{
    if (m_unlocked)
        return;
    SendCommand(0, "lim:pass " + LoadAccessCodes().limitCode);
    ReadErrorQueue();
    SendCalibrationUnlock(unit);
    m_unlocked = true;
    m_relock.owe();
}

RelockOwed::RelockOwed(std::function<void()> lines) : m_lines(std::move(lines)) {}
RelockOwed::~RelockOwed() = default;

// A second call while a step is held adds nothing, so the closing lines are owed once.
void RelockOwed::owe()
{
    if (!m_step)
        m_step = std::make_unique<ShutDownStep>([this] {
            m_step.reset();
            m_lines();
        });
}

// Drops the held step and tells whether there was one; the caller then sends the closing lines
// itself.
bool RelockOwed::settle()
{
    const bool owed = m_step != nullptr;
    m_step.reset();
    return owed;
}

bool UnlockForDataWrite(int unit, QString* error)
{
    // The limit code depends on this reply, so it is asked for first; without a usable one no
    // password is sent.
    const QString reply = Query(unit, QStringLiteral("syst:etim?"), 1);
    const std::optional<QString> code = LimitUnlockCode(reply);
    if (!code) {
        if (error)
            *error = QStringLiteral("The source's elapsed-time reply \"%1\" does not give the limit unlock code.")
                         .arg(reply);
        return false;
    }
    SendCommand(unit, "lim:pass " + *code);
    DelayMs(50);
    SendCalibrationUnlock(unit);
    return true;
}

DataWriteAccess::DataWriteAccess()
    : m_owed([] {
          Relock();
          LockLimits();
      })
{
}

bool DataWriteAccess::unlock(int unit, QString* error)
{
    if (!UnlockForDataWrite(unit, error))
        return false;
    // Owed only after a successful unlock, so a failed one leaves no shutdown step behind.
    m_owed.owe();
    return true;
}

void DataWriteAccess::close()
{
    // Calibration is relocked only if this object still owes it, while the limits are locked at
    // every close.
    if (m_owed.settle())
        Relock();
    LockLimits();
}

void Relock() { SendCommand(0, "cal:pass " + LoadAccessCodes().relockCode); }

void LockLimits() { SendCommand(0, "lim:pass " + LoadAccessCodes().limitCode); }

void CloseCalibrationSession(bool changed)
{
    // The relock goes out first, whether or not this window unlocked the
    // source; storing and dating the coefficients need no open calibration.
    Relock();
    // With nothing changed the question is not asked; a "no" leaves the coefficients unsaved and
    // the date as it was.
    if (!changed
        || !AskYesNoStep(LoadResString(1572) + "\r\n" + LoadResString(1573), gAppTitle, MsgIcon::Question, true))
        return;
    SendCommand(0, QStringLiteral("cal:save"));
    DelayMs(300);
    SendCommand(0, "cal:date \"" + CalDateText() + "\"");
}

}  // namespace cal

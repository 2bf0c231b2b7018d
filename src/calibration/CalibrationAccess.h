#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ShutDownStep;

// Unlocking and relocking the source's calibration, and the codes it takes.
//
// The codes live in the per-user settings (application name, section
// "CalibrationAccess"), so a site whose sources carry other firmware codes
// sets them there; the defaults are listed in the README:
//   "Unlock Offset"        whole number added to the high-range maximum AC
//                          voltage to give the calibration unlock code
//   "Limit Code"           three characters: locks the limit protection
//   "Relock Code"          one character: locks the calibration
//   "Limit Unlock Offset"  whole number added to the first two numbers of the
//                          "syst:etim?" reply to give the limit unlock code
//   "File Password"        password for writing a calibration data file
//                          into the source
// Codes sent to the source are masked in the bus monitor and saved traces.
namespace cal {

inline constexpr const char* kAccessSection = "CalibrationAccess";
inline constexpr int kDefaultUnlockOffset = 0;
inline constexpr const char* kDefaultLimitCode = "LP3";
inline constexpr const char* kDefaultRelockCode = "0";
inline constexpr int kDefaultLimitUnlockOffset = 0;
inline constexpr const char* kDefaultFilePassword = "brimfoe_zest";

struct AccessCodes {
    int unlockOffset = kDefaultUnlockOffset;
    QString limitCode = QString::fromLatin1(kDefaultLimitCode);
    QString relockCode = QString::fromLatin1(kDefaultRelockCode);
    int limitUnlockOffset = kDefaultLimitUnlockOffset;
    QString filePassword = QString::fromLatin1(kDefaultFilePassword);
};

// The stored codes; a missing or malformed value (a limit code that is not
// three characters, a relock code that is not one, an offset that is no
// whole number, an empty password) gives its default.
AccessCodes LoadAccessCodes();
void SaveAccessCodes(const AccessCodes& codes);

// The calibration unlock code: the high-range maximum AC voltage rounded to
// a whole number plus the unlock offset, as a whole number without leading
// zeros.
QString CalUnlockCode();
// The limit unlock code from the reply to "syst:etim?": the whole parts of
// its first two comma-separated numbers plus the offset, modulo 1000;
// nothing when the reply does not start with two numbers.
std::optional<QString> LimitUnlockCode(const QString& etimReply);

// Today's date on the program clock as mm-dd-yyyy.
QString CalDateText();

// Load of the output calibration window: "cal:pass" with the unlock code,
// then the error queue, returned (empty when none).
QString UnlockAtLoad();

// The calibration unlock of both windows that write calibration data, after
// their limit command: on firmware 0.02 and older the list count is set to
// the unlock code around the "cal:pass" and restored afterwards.
void SendCalibrationUnlock(int unit);

// Sends the relock command alone.
void Relock();
// Sends the limit code that locks the limit protection.
void LockLimits();

// The relock a window that unlocked the calibration owes the source until
// its close relocks: when the program ends with the window still open
// (closed with it, a log-out, a kill), the shut-down sends the relock
// (the given lines; the calibration relock unless told otherwise).
class RelockOwed {
public:
    explicit RelockOwed(std::function<void()> lines = Relock);
    ~RelockOwed();
    RelockOwed(const RelockOwed&) = delete;
    RelockOwed& operator=(const RelockOwed&) = delete;
    // After the unlock.
    void owe();
    // The window's close relocks (CloseCalibrationSession): nothing owed.
    // True when the relock was still owed (the shut-down had not sent it).
    bool settle();

private:
    std::function<void()> m_lines;
    std::unique_ptr<ShutDownStep> m_step;
};

// The measurement calibration window's unlock: the limit code, the error
// queue read and dropped, then SendCalibrationUnlock; once per window.
class MeasurementUnlock {
public:
    void unlock(int unit);
    bool unlocked() const { return m_unlocked; }
    // Before the window's close relocks.
    void settle() { m_relock.settle(); }
private:
    bool m_unlocked = false;
    RelockOwed m_relock;
};

// The calibration data window's unlock: "syst:etim?", the limit unlock code
// built from it, then SendCalibrationUnlock. False (with the reason) when
// the reply gives no code; then nothing has been sent but the query.
bool UnlockForDataWrite(int unit, QString* error);

// The calibration data window's locks. A write opens the limit protection
// and the calibration (UnlockForDataWrite); every way out of the window
// locks both again: its close (Escape, the close box) through close(), the
// program's end with the window still open through the shut-down.
class DataWriteAccess {
public:
    DataWriteAccess();
    // UnlockForDataWrite; once it has sent its codes the relock is owed.
    bool unlock(int unit, QString* error);
    // The window's close: the relock when a write unlocked the calibration,
    // then the limit lock, which the close sends in any case.
    void close();

private:
    RelockOwed m_owed;
};

// The close of a calibration window: the relock first, always; then, when
// the window changed coefficients, the operator is asked whether to store
// them, and on Yes the source saves them and, 300 ms later, takes today's
// date.
void CloseCalibrationSession(bool changed);

}  // namespace cal

#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

// Services the test windows share.

// Shows the output relay's state on a test window: the window must carry an
// image (or any widget) named "imgOutput" and a label named "lblOutput".
// Relay closed: the image shows and the label reads "Output ON" in red;
// otherwise the image hides and the label reads "Output OFF" in black.
// Returns false, changing nothing, when the window lacks one of the two.
bool ShowOutputState(QWidget* frm);

// Sends a command to every unit of the source. Every supported source is a
// single unit, so this is one SendCommand at address offset 0; nothing is
// checked, a caller that wants the outcome reads the error queue itself.
void SendToAllUnits(const QString& cmd);

// The user data of a test kept beside its test file: section "UserData"
// (TestedBy, Test_Location, EUT, Comment) and section "Nominal" (Voltage,
// frequency), in this order. The window's controls are the entry boxes
// txtTestedBy, txtSite, txtEUT, txtComment, "txtParm(0)" (nominal voltage)
// and "txtParm(1)" (nominal frequency).
struct UserDataValues {
    QString testedBy, site, eut, comment, voltage, frequency;
};
// Reads the values (blanks around them removed); a missing file, section or
// key reads as empty.
UserDataValues ReadUserDataFile(const QString& iniFile);
// Writes the six values in one replacement of the file; false and the
// reason when the file cannot be written (it is then left as it was).
bool WriteUserDataFile(const QString& iniFile, const UserDataValues& v, QString* why = nullptr);
// Sets the window's entry boxes from the file; an empty value leaves its box
// as it was. A window without one of the boxes, or a file that cannot be
// written, gets a critical message; false then.
bool LoadUserData(QWidget* frm, const QString& iniFile);
bool SaveUserData(QWidget* frm, const QString& iniFile);

// The end-of-test question "Is the equipment under test still functional?"
// with a Help button (help context 650 for a standard naming "4-11"); the
// box's title is the standard. "PASS" for Yes, "FAIL" for No; nothing
// when the question was closed with its run (no verdict was given).
std::optional<QString> AskEUTFunctional(const QString& standard);

// A report printed while its run goes on says the run was in progress at
// that time, with no end time: never the "completed" a run's record holds
// from its Start until it ends, nor a result of an earlier stage.
inline constexpr const char* kResultInProgress = "Test in progress";
struct ReportInfoRec;
void MarkPrintedDuringRun(ReportInfoRec& info);

// Dates as the reports write them.
QString ReportDateTime(const QDateTime& t);     // mm-dd-yyyy hh:mm:ss
QString LongDateTime(const QDateTime& t);       // the workstation's long date and time
QString GeneralDateTime(const QDateTime& t);    // the workstation's short date and long time

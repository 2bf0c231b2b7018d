/*
 * Small services shared by the report code: showing the output state in a window, moving the user
 * data between entry boxes and an INI file, turning a yes/no answer into a verdict, and formatting
 * dates and times. The user data functions run over one table that ties an INI key to an entry box
 * and a field of the values record, so a new item needs only a row there and a field. Problems
 * with that data are reported to the user in a message, and the caller gets false.
 */
#include "ReportHelpers.h"
#include <platform/NumberText.h>
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <platform/IniFile.h>
#include <platform/WholeFile.h>
#include <reports/TestReport.h>
#include <QLineEdit>
#include <QLabel>
#include <QPalette>
#include <QLocale>
#include <QWidget>

// Both widgets are looked up by object name before either is touched, so false means that the
// window is unchanged. Any state other than Closed is shown as off.
bool ShowOutputState(QWidget* frm)
{
    if (!frm)
        return false;
    auto* img = frm->findChild<QWidget*>(QStringLiteral("imgOutput"));
    auto* lbl = frm->findChild<QLabel*>(QStringLiteral("lblOutput"));
    if (!img || !lbl)
        return false;
    const bool on = gOutputOn == RelayState::Closed;
    img->setVisible(on);
    lbl->setText(LoadResString(on ? 1120 : 1121));
    QPalette pal = lbl->palette();
    pal.setColor(QPalette::WindowText, on ? QColor(255, 0, 0) : QColor(0, 0, 0));
    lbl->setPalette(pal);
    return true;
}

void SendToAllUnits(const QString& cmd)
{
    SendCommand(0, cmd);
}

namespace {
struct UserDataKey {
    const char* section;
    const char* writeKey;
    const char* readKey;
    const char* control;
    // A pointer to a member: v.*k.field picks this row's string out of any UserDataValues.
    QString UserDataValues::*field;
};
// Reading and writing have separate key columns, which differ only in the last row, by the case of
// one letter. The control names are complete object names, parentheses included.
const UserDataKey kUserDataKeys[] = {
    {"UserData", "TestedBy", "TestedBy", "txtTestedBy", &UserDataValues::testedBy},
    {"UserData", "Test_Location", "Test_Location", "txtSite", &UserDataValues::site},
    {"UserData", "EUT", "EUT", "txtEUT", &UserDataValues::eut},
    {"UserData", "Comment", "Comment", "txtComment", &UserDataValues::comment},
    {"Nominal", "Voltage", "Voltage", "txtParm(0)", &UserDataValues::voltage},
    {"Nominal", "frequency", "Frequency", "txtParm(1)", &UserDataValues::frequency},
};

QLineEdit* userDataBox(QWidget* frm, const char* name)
{
    return frm ? frm->findChild<QLineEdit*>(QString::fromLatin1(name)) : nullptr;
}

// The result is always false, so that a caller can report the missing box and leave in one
// statement.
bool missingBox(const char* name)
{
    dialogs().message(QStringLiteral("The window has no entry box %1 for the user data.").arg(QLatin1String(name)),
                      gAppTitle, MsgIcon::Critical);
    return false;
}
}  // namespace

// A value is cut at its first NUL character and then trimmed, so "Lab 2 ", a NUL and leftovers
// give "Lab 2". A missing key gives an empty string, the default passed here.
UserDataValues ReadUserDataFile(const QString& iniFile)
{
    UserDataValues v;
    for (const UserDataKey& k : kUserDataKeys)
        v.*k.field = GetPrivateProfileString(QLatin1String(k.section), QLatin1String(k.readKey), QString(), iniFile)
                         .section(QChar(0), 0, 0)
                         .trimmed();
    return v;
}

bool WriteUserDataFile(const QString& iniFile, const UserDataValues& v, QString* why)
{
    QList<IniWrite> writes;
    for (const UserDataKey& k : kUserDataKeys)
        writes.append({QLatin1String(k.section), QLatin1String(k.writeKey), v.*k.field});
    return WritePrivateProfileStrings(writes, iniFile, why);
}

// A value that is empty in the file leaves its box as it was, so text already in the window stays.
// The boxes are filled in table order, and those before a missing one keep their new text.
bool LoadUserData(QWidget* frm, const QString& iniFile)
{
    const UserDataValues v = ReadUserDataFile(iniFile);
    for (const UserDataKey& k : kUserDataKeys) {
        QLineEdit* box = userDataBox(frm, k.control);
        if (!box)
            return missingBox(k.control);
        if (!(v.*k.field).isEmpty())
            box->setText(v.*k.field);
    }
    return true;
}

// All boxes are read before anything is written, so a missing box leaves the file untouched. Only
// the two Nominal values are converted as numbers; the other texts are stored as typed.
bool SaveUserData(QWidget* frm, const QString& iniFile)
{
    UserDataValues v;
    for (const UserDataKey& k : kUserDataKeys) {
        QLineEdit* box = userDataBox(frm, k.control);
        if (!box)
            return missingBox(k.control);
        // Numbers in files are written with ".".
        v.*k.field = QLatin1String(k.section) == QLatin1String("Nominal") ? numtext::inNotation(box->text(), QChar('.'))
                                                                         : box->text();
    }
    QString why;
    if (!WriteUserDataFile(iniFile, v, &why)) {
        dialogs().message(FileNotWrittenMessage(iniFile, why), gAppTitle, MsgIcon::Critical);
        return false;
    }
    return true;
}

std::optional<QString> AskEUTFunctional(const QString& standard)
{
    // Picks the help topic by a part of the standard's name: "61000-4-11" gives 650, "61000-4-5"
    // gives 0.
    const int context = standard.contains(QLatin1String("4-11")) ? 650 : 0;
    // A step of the run: its verdict waits for the answer.
    const std::optional<bool> yes =
        AskYesNoHelpStep(QStringLiteral("Is the equipment under test still functional?"), standard,
                         MsgIcon::Question, [context] { ShowHelpTopic(context); });
    // No answer is not a FAIL: the caller gets nullopt and has to handle it apart from the two
    // verdicts.
    if (!yes)
        return std::nullopt;
    return *yes ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

// A fixed format, the same on every workstation: MM is the month, mm the minutes and HH the
// 24-hour clock, so 2:05 in the afternoon prints as 14:05:00.
QString ReportDateTime(const QDateTime& t) { return t.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")); }

namespace {
// The workstation's long time (with seconds) without a time zone.
QString longTime(const QTime& t)
{
    const QLocale l;
    QString timeFormat = l.timeFormat(QLocale::LongFormat);
    // Qt's long time format carries the time zone as "t" letters. All of them are removed and the
    // blank left over is trimmed: "HH:mm:ss t" becomes "HH:mm:ss".
    timeFormat.remove(QLatin1Char('t'));
    return l.toString(t, timeFormat.trimmed());
}
}  // namespace

QString LongDateTime(const QDateTime& t)
{
    return QLocale().toString(t.date(), QLocale::LongFormat) + QLatin1Char(' ') + longTime(t.time());
}

// Differs from LongDateTime() only in the short date; the time keeps its seconds in both.
QString GeneralDateTime(const QDateTime& t)
{
    return QLocale().toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + longTime(t.time());
}

// Changes the caller's record in place, so a report printed before the end of a run shows neither
// a final verdict nor an end time. Pass a copy if the real values are still needed.
void MarkPrintedDuringRun(ReportInfoRec& info)
{
    info.TestResult = QString::fromLatin1(kResultInProgress);
    info.TimeEnded.clear();
}

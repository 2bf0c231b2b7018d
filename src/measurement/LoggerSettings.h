#pragma once
#include <QString>
#include <core/ui/EntryBox.h>
#include <array>
#include <optional>

struct LogSettingRec;

// The rules of the data-log settings dialog, apart from its window.
namespace meas {

// Which record a control of the dialog edits.
enum class LogRecord : int {
    Standard = 0,  // the standard measurement log
    Harmonic = 1,  // the harmonic data log
};

// A file name without any "." gains ".csv" when the field separator is a
// comma and ".txt" otherwise.
QString withLogExtension(const QString& name, QChar separator);

// The rule of an interval box: whole seconds, standard 1 to 3600, harmonic
// 0 to 60, in the workstation's notation. A text that is no such number is
// refused: never a number other than the one typed.
EntryRule intervalRule(LogRecord record);

// The dialog's entries for one record.
struct LoggerEntries {
    QString fileName;
    QString comment;
    int interval = 0;  // seconds, as the interval box took them
    bool overwrite = true;   // "Overwrite" chosen, else "Append"
    bool serialStamp = false;  // "Serial number" chosen, else "ASCII String"
};

struct LoggerForm {
    std::array<LoggerEntries, 2> records;
    std::array<bool, 3> harmonicPhases{true, false, false};
    bool harmonicPhaseAngles = true;
};

LoggerForm loggerFormFrom(const std::array<LogSettingRec, 2>& recs);

// Stores the entries, record by record, as "Close" does. Returns the first
// record whose file name is empty (the message is shown by the caller) and
// then stores nothing and changes nothing in the form. File names without
// an extension gain one, in the form as well.
std::optional<LogRecord> storeLoggerForm(LoggerForm& form, std::array<LogSettingRec, 2>& recs, QChar separator);

}  // namespace meas

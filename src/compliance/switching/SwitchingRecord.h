#pragma once
#include "SwitchingTables.h"
#include <reports/TestReport.h>
#include <QDateTime>
#include <array>
#include <optional>

// The report record of the switching-transients window: what the last run
// was, for the word-processor report.

namespace switching {

// The user-data boxes of the window.
struct UserData {
    QString eut, testedBy, comment, site, temperature, humidity, pressure;
};

struct SwitchingRecord {
    ReportInfoRec info;
    QString phaseLetters;  // "A", "B", "C" of the enabled and set phase boxes
    QString conformity;    // the figure or table and type the test conforms to
};

// What the record is filled from.
struct RecordInputs {
    TestSelection selection = TestSelection::Table11;
    QString typeText;                           // the selected type list entry
    std::array<bool, 3> phaseSet{};
    std::array<bool, 3> phaseEnabled{true, true, true};
    QString testFile;                           // the current user test file; empty for none
    UserData user;
    // The nominal volts and frequency the run sets; none: the source's
    // present ones.
    std::optional<float> nominalVolts, nominalFrequency;
};

inline constexpr const char* kReportTitle = "Airbus ABD0100.1.8 Switching Transients Test Report";
inline constexpr const char* kNoTestFile = "Standard Table entry selection, no user defined test file used.";
inline constexpr const char* kResultCompleted = "Test completed";

QString ConformityText(TestSelection s, const QString& typeText);
QString PhaseLetters(const std::array<bool, 3>& set, const std::array<bool, 3>& enabled);
// Fills the record at the start of a run (result "Test completed", start time now).
void FillReportInfo(SwitchingRecord& record, OutputMode mode, const RecordInputs& in, const QDateTime& now);
// The seven user-data fields.
void CopyUserData(ReportInfoRec& info, const UserData& user);

}  // namespace switching

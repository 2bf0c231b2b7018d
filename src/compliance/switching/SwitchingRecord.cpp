/*
 * Turns the inputs of a run into the record that the report is later written from. FillReportInfo
 * does this once, as the run starts, calling the small text helpers for the phases, the conformity
 * line and the user boxes. Its result and end time are provisional: the run overwrites both when
 * it ends, so the record is only final after that.
 */
#include "SwitchingRecord.h"
#include <compliance/firmware/FirmwareRecord.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <reports/ReportHelpers.h>

namespace switching {

QString ConformityText(TestSelection s, const QString& typeText)
{
    switch (s) {
    case TestSelection::FigureA: return "Conform Figure A, duration = " + typeText + " msec.";
    case TestSelection::Table11: return "Conform Figure B, Table 1.1, Type No. = " + typeText;
    case TestSelection::Table12: return "Conform Figure B, Table 1.2, Type No. = " + typeText;
    case TestSelection::Table2: return "Conform Figure B, Table 2, Type No. = " + typeText;
    }
    return QStringLiteral("Selection Unknown.");
}

// A box that is set but disabled gives no letter. With A and C set and all three enabled the
// result is "AC"; with C disabled it is "A".
QString PhaseLetters(const std::array<bool, 3>& set, const std::array<bool, 3>& enabled)
{
    QString letters;
    for (int p = 0; p < 3; ++p)
        if (set[size_t(p)] && enabled[size_t(p)])
            letters += QChar('A' + p);
    return letters;
}

void CopyUserData(ReportInfoRec& info, const UserData& user)
{
    info.EutDescription = user.eut;
    info.TestedBy = user.testedBy;
    info.UserComment = user.comment;
    info.TestSite = user.site;
    info.Temperature = user.temperature;
    info.Humidity = user.humidity;
    info.Pressure = user.pressure;
}

void FillReportInfo(SwitchingRecord& record, OutputMode mode, const RecordInputs& in, const QDateTime& now)
{
    ReportInfoRec& info = record.info;
    info.Header0 = gReportHeader[0];
    info.Header1 = gReportHeader[1];
    info.ReportTitle = kReportTitle;
    record.phaseLetters = PhaseLetters(in.phaseSet, in.phaseEnabled);
    record.conformity = ConformityText(in.selection, in.typeText);
    info.TestFileName = in.testFile.isEmpty() ? QString::fromLatin1(kNoTestFile) : FileNameOf(in.testFile);
    SetNominalFacts(info, mode, QStringLiteral("AC Switching Transients test"),
                    QStringLiteral("DC Switching Transients test"));
    // The report names the nominal values that run, not those the source
    // held before the run set them.
    if (mode == OutputMode::Ac || mode == OutputMode::Dc) {
        // These overwrite what SetNominalFacts stored, so they must come after it. In DC mode the
        // frequency stays as that call left it, even when the inputs hold one.
        if (in.nominalVolts)
            info.NominalVoltage = RecordNumber(*in.nominalVolts);
        if (mode == OutputMode::Ac && in.nominalFrequency)
            info.NominalFrequency = RecordNumber(*in.nominalFrequency);
    }
    info.TestResult = kResultCompleted;
    CopyUserData(info, in.user);
    info.TimeStarted = LongDateTime(now);
    // Cleared so that the end time of an earlier run does not stay beside the new start time.
    info.TimeEnded.clear();
}

}  // namespace switching

#pragma once
#include "FirmwareSelection.h"
#include <reports/TestReport.h>
#include <QDateTime>

// The report record of a firmware-driven test run: the header facts filled
// at the start of every run. The run writes the result and the end time;
// the print command refreshes the user data before every report.

// Fills the record for a run of the given test type (the output mode at the
// start). powerGroupCaption names the test type of an advanced MIL-STD-704
// AC run.
void InitReportHeader(ReportInfoRec& info, const FirmwareSelection& s, const QString& testFileName,
                      OutputMode testType, const QDateTime& now, const QString& powerGroupCaption = {});
// The test type and the nominal values by the output mode at the start of a
// run: the AC or DC test type with phase A's voltage (and the frequency in
// AC), "Unknown" with 0 V and 0 Hz in any other mode.
void SetNominalFacts(ReportInfoRec& info, OutputMode mode, const QString& acType, const QString& dcType);
// Copies the user-data boxes into the record.
void CopyUserData(ReportInfoRec& info, const FirmwareSelection& s);
// Numbers as the record holds them: up to seven significant digits, the
// workstation's decimal separator.
QString RecordNumber(float v);

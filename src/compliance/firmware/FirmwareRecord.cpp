/*
 * Fills the report record at the start of a firmware-driven run from the window's selections, the
 * program's global settings and the caller's arguments. InitReportHeader does the whole job and
 * leaves two parts to SetNominalFacts and CopyUserData, which can also be called alone to renew
 * just their fields. The nominal values go in as text in the display notation, and the reports
 * parse them back later, so the text must stay a plain number without a unit.
 */
#include "FirmwareRecord.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>

QString RecordNumber(float v) { return numtext::shortestText(v, DisplayDecimalChar()); }

void CopyUserData(ReportInfoRec& info, const FirmwareSelection& s)
{
    info.EutDescription = s.eut;
    info.TestedBy = s.testedBy;
    info.UserComment = s.comment;
    info.TestSite = s.site;
    info.Temperature = s.temperature;
    info.Humidity = s.humidity;
    info.Pressure = s.pressure;
}

void SetNominalFacts(ReportInfoRec& info, OutputMode mode, const QString& acType, const QString& dcType)
{
    switch (mode) {
    case OutputMode::Ac:
        info.TestType = acType;
        info.NominalVoltage = RecordNumber(gPhaseSettings[0].ACVolt);
        info.NominalFrequency = RecordNumber(gFrequency);
        break;
    case OutputMode::Dc:
        info.TestType = dcType;
        info.NominalVoltage = RecordNumber(gPhaseSettings[0].DCVolt);
        // Zero is how the reports recognise a DC run: they parse this text back and choose the DC
        // wording by it.
        info.NominalFrequency = QStringLiteral("0");
        break;
    // AC+DC ends up here. The zeros still parse as numbers, so a report can be built from such a
    // record.
    default:
        info.TestType = QStringLiteral("Unknown");
        info.NominalVoltage = QStringLiteral("0");
        info.NominalFrequency = QStringLiteral("0");
        break;
    }
}

void InitReportHeader(ReportInfoRec& info, const FirmwareSelection& s, const QString& testFileName,
                      OutputMode testType, const QDateTime& now, const QString& powerGroupCaption)
{
    info.Header0 = gReportHeader[0];
    info.Header1 = gReportHeader[1];
    if (s.window == FirmwareWindow::Do160) {
        switch (s.standard) {
        case 0: info.ReportTitle = "RTCA/DO-160D Immunity Test Report"; break;
        case 2: info.ReportTitle = "EUROCAE ED-14D Immunity Test Report"; break;
        case 3: info.ReportTitle = "AIRBUS DO-160 Immunity Test Report"; break;
        default: break;  // RTCA2 keeps the title it had
        }
    } else {
        info.ReportTitle = "MIL-STD 704 Immunity Test Report";
    }
    info.TestFileName = testFileName.isEmpty() ? QStringLiteral(" ") : FileNameOf(testFileName);
    SetNominalFacts(info, testType,
                    s.window == FirmwareWindow::Ms704 ? powerGroupCaption
                                                      : QStringLiteral("AC Frequency and Voltage test"),
                    QStringLiteral("DC Voltage test"));
    CopyUserData(info, s);
    // Replaces whatever an earlier run left in the observations, so each run starts with just the
    // heading and its line of dashes.
    info.Observations = QString(s.window == FirmwareWindow::Do160 ? "User Comments" : "User comments") + "\r\n" +
                        QString(72, QLatin1Char('-'));
    info.TimeStarted = LongDateTime(now);
}

/*
 * Decides from the shared source state whether a test window may open and which text the operator
 * sees first, and holds the small source exchanges around those windows. The refusal and question
 * functions give nullopt when nothing stands in the way, so a caller shows a text only when one
 * comes back. The phase-angle functions form a sequence: Ms704TablesNeedOffer tests,
 * Ms704PhaseOfferText asks, and Ms704SetStandardAngles acts on a yes.
 */
#include "MenuLogic.h"
#include <core/CommandServices.h>
#include <core/Gates.h>
#include <core/SourceCodes.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QHash>
#include <QWidget>

// The first two tests run in AC mode alone. The legacy test refuses just AC+DC, so both AC and DC
// pass it.
std::optional<QString> FirmwareTestModeRefusal(FirmwareTest test)
{
    switch (test) {
    case FirmwareTest::Do160RevD:
        if (gOutputMode != OutputMode::Ac)
            return gOutputMode == OutputMode::Dc ? QStringLiteral("No support for DC mode available at this time.")
                                    : QStringLiteral("Switch to AC mode before running this test.");
        break;
    case FirmwareTest::Mil704Advanced:
        if (gOutputMode != OutputMode::Ac)
            return gThreePhase == PhaseMode::Three ? QStringLiteral("No support for DC mode available at this time.")
                                    : QStringLiteral("Switch to AC mode before running this test.");
        break;
    case FirmwareTest::Mil704Legacy:
        if (gOutputMode == OutputMode::AcDc)
            return QStringLiteral("Switch to AC or DC mode before running this test.");
        break;
    }
    return std::nullopt;
}

std::optional<QString> LowRangeQuestion()
{
    // Both conditions must hold. With a low-range limit of 150 V the question comes up in the low
    // range but not in the high one; with a limit of 200 V it comes up in neither.
    if (!(gAcVoltLimitLow < 200 && gVoltRange == VoltRange::Low))
        return std::nullopt;
    return "Warning: The currently selected voltage range is limited to \r\n" +
           numtext::formatMask(gAcVoltLimitLow, "##0.0", DisplayDecimalChar()) +
           " Vrms. Some Mil-Std 704 tests require higher test\r\n"
           "voltages. Using the low voltage range will result in some\r\n"
           "tests being skipped. Do you which to continue anyway?";
}

QString Ms704PhaseOfferText()
{
    return QString::fromUtf8("Steady state settings are incorrect for this test.\r\n"
                             "Phase angle settings must be as follows:\r\n"
                             "               \u00f8A=0\u00b0, \u00f8B=240\u00b0, \u00f8C=120\u00b0.\r\n"
                             "Do you want to have these changes made and continue \r\n"
                             "with the MilStd704 test? (Output will be turned\r\n"
                             "off momentarily to change phase angles)");
}

// A DC output has no phase angles to correct, so the angle check is skipped there.
bool Ms704TablesNeedOffer() { return gOutputMode != OutputMode::Dc && !IsThreePhaseNominal(); }

void Ms704SetStandardAngles()
{
    // The output goes off before the angles move, and the 200 ms give it time to drop, so the load
    // does not see the phases jump. Each angle is stored right after its command, which keeps the
    // panel's values in step with the source.
    SendCommand(0, "outp 0");
    DelayMs(200);
    SendCommand(0, "inst:nsel 2;:phas 240");
    gPhaseSettings[1].PhaseAngle = 240;
    SendCommand(0, "inst:nsel 3;:phas 120");
    gPhaseSettings[2].PhaseAngle = 120;
    // This function does not write gOutputOn when it switches off, so the test here is for the
    // state from before: an output that was off stays off.
    if (gOutputOn == RelayState::Closed) {
        SendCommand(0, "outp 1");
        DelayMs(200);
    }
}

QString DcRippleRefusalText() { return QStringLiteral("Sorry, this function is only\r\nsupported on Zq Series models."); }

QString HarmonicDcRefusalText()
{
    return QStringLiteral("Power source is in DC mode. Harmonic analysis only\r\navailable in AC or AC+DC mode of operation.");
}

QString RememberAlcState()
{
    if (gInterfaceType != LinkKind::None) {
        // A reply that did not come puts nothing back: the setting in force
        // (as the panel shows it) is restored, never an empty "volt:alc ".
        // The reply is read, never sent back as written: "+1.000000E+00"
        // or "on" restores what "1" does.
        const QString reply = Query(0, "volt:alc?", 1).trimmed();
        if (!reply.isEmpty())
            return QString::number(toStored(AlcModeFromReply(reply)));
    }
    return QString::number(toStored(gAlcMode));  // as the source answers "volt:alc?"
}

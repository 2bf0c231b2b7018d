/*
 * Decides whether the source's present settings permit a test option or a calibration, and words
 * the refusals. The nominal checks read the shared mode, phase, frequency and model settings and
 * change none of them; the Confirm functions run a check and, when it fails, show the matching
 * message. Two answers come through callbacks, not return values: the calibration password and the
 * question about opening the relay during a run. Callers must therefore put the guarded action
 * inside the callback.
 */
#include "Gates.h"
#include "SourceModel.h"
#include "SourceState.h"
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<float, float>;

// Both ends of a range count as inside: with 113 to 118, 118 passes and 118.5 does not. An empty
// list matches nothing.
bool inAny(float v, const std::vector<Range>& ranges)
{
    for (const Range& r : ranges)
        if (v >= r.first && v <= r.second)
            return true;
    return false;
}

// Phases whose settings count: A alone in single-phase mode, otherwise A, B
// and C, or A and C on a split-phase source.
QList<int> activePhases()
{
    // The numbers are indexes into gPhaseSettings: 0 is A, 1 is B, 2 is C.
    if (gThreePhase == PhaseMode::Single)
        return {0};
    if (IsSplitPhase(gModelIndex))
        return {0, 2};
    return {0, 1, 2};
}

// The angles are compared exactly, with no tolerance, so 239.9 on B fails. A split-phase source is
// judged by C alone, at 180°. Phase A is left to the callers.
bool anglesStandard()
{
    if (IsSplitPhase(gModelIndex))
        return gPhaseSettings[2].PhaseAngle == 180.0f;
    return gPhaseSettings[1].PhaseAngle == 240.0f && gPhaseSettings[2].PhaseAngle == 120.0f;
}

// Filled by position in the callers' braces, and all three fields share one type, so reordering
// them would still compile but check voltages against frequencies.
struct NominalBounds {
    std::vector<Range> acVolts;
    std::vector<Range> frequency;
    std::vector<Range> dcVolts;
};

bool isNominal(const NominalBounds& b)
{
    // Combined AC and DC output has no ranges of its own, so it is never nominal.
    if (gOutputMode == OutputMode::AcDc)
        return false;
    const QList<int> phases = activePhases();
    bool answer = true;
    // In DC mode the voltage of each active phase decides alone; waveform, frequency and angles
    // are not looked at.
    if (gOutputMode == OutputMode::Dc) {
        for (int p : phases)
            if (!inAny(gPhaseSettings[p].DCVolt, b.dcVolts))
                answer = false;
        return answer;
    }
    // Each phase is matched on its own, so A at 115 V and B at 230 V both pass although they lie
    // in different ranges.
    for (int p : phases)
        if (!inAny(gPhaseSettings[p].ACVolt, b.acVolts) || gPhaseSettings[p].WaveIndex != SineSlot)
            answer = false;
    if (!inAny(gFrequency, b.frequency))
        answer = false;
    if (gPhaseSettings[0].PhaseAngle != 0.0f)
        answer = false;
    // The angles between phases matter only in three-phase mode, while phase A must stand at 0° in
    // every AC mode.
    if (gThreePhase == PhaseMode::Three && !anglesStandard())
        answer = false;
    return answer;
}

const QString CRLF = QStringLiteral("\r\n");

}

bool IsMil704Nominal()
{
    // At 400 Hz, 115 V passes here and for DO160; 60 Hz passes only here. In DC, 270 V passes only
    // here and 14 V only for DO160.
    return isNominal({{{113, 118}, {225, 235}}, {{360, 800}, {59, 61}}, {{27, 29}, {268, 272}}});
}

bool IsDO160Nominal()
{
    return isNominal({{{114, 116}, {228, 232}}, {{360, 800}}, {{13, 15}, {27, 29}}});
}

// Looks at angles only, not at voltage or frequency; outside three-phase mode there is nothing to
// compare and the answer is true.
bool IsThreePhaseNominal()
{
    if (gThreePhase != PhaseMode::Three)
        return true;
    return gPhaseSettings[0].PhaseAngle == 0.0f && anglesStandard();
}

QString CalPassword()
{
    const QString stored = settingsStore().get(paths::appName(), kCalPasswordSection, kCalPasswordKey,
                                               QString::fromLatin1(kDefaultCalPassword));
    // An empty stored value counts as none, so saving an empty password brings the default back.
    return stored.isEmpty() ? QString::fromLatin1(kDefaultCalPassword) : stored;
}

void SetCalPassword(const QString& password)
{
    settingsStore().save(paths::appName(), kCalPasswordSection, kCalPasswordKey, password);
}

QString CalPasswordPrompt()
{
    return QStringLiteral("Please enter the Authorization Password\rto gain access to this capability.");
}

QString CalPasswordTitle() { return QStringLiteral("Authorized User Password Verification"); }

// With no link in use, done runs with true before this returns and nothing is asked. Otherwise it
// runs from the input box's answer, and the comparison ignores case.
void CheckCalPassword(std::function<void(bool)> done)
{
    if (gInterfaceType == LinkKind::None) {
        done(true);
        return;
    }
    dialogs().inputBox(CalPasswordPrompt(), CalPasswordTitle(), QString(), true,
                       [done = std::move(done)](const std::optional<QString>& answer) {
                           // Cancel: refused.
                           done(answer && answer->toLower() == CalPassword().toLower());
                       });
}

QString Do160RefusalText()
{
    return QStringList{QStringLiteral("Steady state settings are incorrect for this test"),
                       QStringLiteral("AC mode settings must be between 114 and 116 V"),
                       QStringLiteral("or 228 and 232 V, frequency from 360 to 800 Hz."),
                       QStringLiteral("In 3 phase mode, Phs A=0°, Phs B=240°, Phs C=120°."),
                       QStringLiteral("Finally, selected waveform must be SINUSOID to run"),
                       QStringLiteral("the RTCA/DO160 Option.")}
        .join(CRLF);
}

QString Mil704RefusalText(OutputMode outputMode)
{
    if (outputMode == OutputMode::Dc)
        return QStringLiteral("Steady state settings are incorrect for this test") + CRLF +
               QStringLiteral("DC mode settings must between 27 and 29 V or 268 and 272 V.");
    return QStringList{QStringLiteral("Steady state settings are incorrect for this test"),
                       QStringLiteral("AC mode settings must be between 114 to 116 V or 225 to 235 V and"),
                       QStringLiteral("360 to 800Hz (or 60Hz for rev F, single phase EUT's only)"),
                       QStringLiteral("In 3 phase mode, Phs A=0°, Phs B=240°, Phs C=120°."),
                       QStringLiteral("Finally, selected waveform must be SINUSOID to run"),
                       QStringLiteral("the Mil-Std 704 Option.")}
        .join(CRLF);
}

QString CalPasswordRefusalText()
{
    return QStringLiteral("Invalid Calibration Password.") + CRLF + QStringLiteral("Access Denied");
}

QString CalibrationModeRefusalText()
{
    return QStringLiteral("Measurement Calibration must be done in AC mode.") + CRLF +
           QStringLiteral("Switch to AC Mode first.");
}

bool ConfirmDo160Nominal()
{
    if (IsDO160Nominal())
        return true;
    dialogs().message(Do160RefusalText(), gAppTitle, MsgIcon::Information);
    return false;
}

bool ConfirmMil704Nominal()
{
    if (IsMil704Nominal())
        return true;
    dialogs().message(Mil704RefusalText(gOutputMode), gAppTitle, MsgIcon::Information);
    return false;
}

void AskToOpenRelayDuringRun(std::function<void()> open)
{
    // The run's own question: its way out closes it, and a Yes can then
    // no longer act.
    AskYesNoForRun(QStringLiteral("WARNING: Test is in progress. Opening output relay\r\n"
                                  "will cause test to be aborted.\r\nDo you wish to proceed anyway?"),
                   gAppTitle, MsgIcon::Question, false, [open = std::move(open)](bool yes) {
                       if (yes)
                           open();
                   });
}

// The mode is checked before the password, so nobody is asked for one outside AC mode. On a
// refusal granted is not called; the message is the only sign.
void ConfirmCalibrationAccess(std::function<void()> granted)
{
    if (gOutputMode != OutputMode::Ac) {
        dialogs().message(CalibrationModeRefusalText(), gAppTitle, MsgIcon::Critical);
        return;
    }
    CheckCalPassword([granted = std::move(granted)](bool ok) {
        if (!ok) {
            dialogs().message(CalPasswordRefusalText(), gAppTitle, MsgIcon::Critical);
            return;
        }
        granted();
    });
}

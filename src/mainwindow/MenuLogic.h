#pragma once
#include <core/ui/WindowRegistry.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// What the main window's menu handlers decide before they open a window,
// kept apart from the window so it can be tested without one.

enum class FirmwareTest { Do160RevD, Mil704Advanced, Mil704Legacy };

// The output-mode refusal of a firmware-driven test, if any.
std::optional<QString> FirmwareTestModeRefusal(FirmwareTest test);
// The low-range question of the MIL-STD-704 items, when it is to be asked.
std::optional<QString> LowRangeQuestion();
// The offer to set the standard phase angles for the MIL-STD-704 tables.
QString Ms704PhaseOfferText();
// True when the MIL-STD-704 tables need the phase-angle offer first.
bool Ms704TablesNeedOffer();
// Sets phases B and C to 240 and 120 degrees on the source and in memory.
void Ms704SetStandardAngles();
QString DcRippleRefusalText();
QString HarmonicDcRefusalText();
// The ALC state to restore after a calibration window, as text: the
// source's reply, or the setting in force when none came (or no link).
QString RememberAlcState();

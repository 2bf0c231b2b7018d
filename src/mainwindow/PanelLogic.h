#pragma once
#include <core/SourceTypes.h>
#include <QList>
#include <QString>

// The front panel's rules without the window: entry checks, slider scales,
// the command texts per phase, the current-limit range and which option-
// dependent items show. The window (frmMain) calls these and then the
// command services; tests reach them directly.
namespace panel {

// Slider steps per volt (and per percent of DC offset), per ampere, per
// degree and per hertz.
inline constexpr int VoltScale = 10;
inline constexpr int CurrScale = 100;
inline constexpr int PhaseScale = 10;
inline constexpr int FreqScale = 10;

// Refusal of a typed value.
QString EntryRefusedText();

// ---- sliders ----

// value x scale rounded to the nearest whole number, halves to even.
int SliderPosition(double value, int scale);

struct SliderSpan {
    int min = 0;
    int max = 0;
    int tick = 0;
};
// Integer part of (max - min) / divisions.
int TickSpacing(int min, int max, int divisions = 10);
// The frequency slider; a fixed-frequency source (min == max) gets 0.1 Hz
// either side so that the span is never empty.
SliderSpan FrequencySpan(float freqMin, float freqMax);
// The voltage slider of a mode and range, from the source's range limits:
// DC from -limit to +limit, AC and AC+DC from 0. valid is false for a value
// that is no output mode.
SliderSpan VoltageSpan(OutputMode outputMode, VoltRange voltRange, bool* valid = nullptr);
// The highest voltage of a mode's range (the range button's value).
float RangeLimit(OutputMode outputMode, VoltRange voltRange);
// "### V" of a range limit: "150 V".
QString RangeCaption(float limit);

// ---- entry checks ----

struct Range {
    double low = 0;
    double high = 0;
};
// What the voltage box takes: in DC mode the operator's DC limits of the
// range (elements 7..5 low, 6..4 high); in AC and AC+DC mode from the voltage
// slider's lower bound (volts) to the operator's AC limit of the range.
Range VoltageEntryRange(OutputMode outputMode, VoltRange voltRange, double sliderLowVolts);
// Reads a typed value through the entry rule (the workstation's decimal
// character, no digit grouping, rounded once to the box's mask, "##0.0")
// and checks the rounded value against the range, bounds included: the
// value kept, sent and saved is the one the box then shows. False (value 0)
// when it does not parse or lies outside.
bool AcceptEntry(const QString& text, Range r, const QString& mask, float& value);

enum class FreqEntry { Refused, OutsideUserLimits, Accepted };
// The frequency box, rounded as it shows ("###0.0"): the source's range
// (refused with the message), then the operator's frequency limits
// (silently ignored).
FreqEntry CheckFrequencyEntry(const QString& text, float& value);

// The protection delay: 0.1 .. 5.0 s, never refused.
float ClampProtectionDelay(float seconds);
// The resistive impedance: the model's bounds in milliohms, never refused.
float ClampImpedance(float milliohms);

// The highest resistive impedance the source takes, from its reply to
// "outp:imp:real? max" (the reply's number minus 1). A reply that is empty,
// holds no number or no positive one (a time-out, no link) keeps the bound in
// force, so one lost reply never sends an impedance of -1.
float ImpedanceBoundFrom(const QString& reply, float boundInForce);
// The voltage a phase receives: v lowered to the phase's highest settable
// voltage; a maximum that is not above 0 is not known and lowers nothing.
float VoltageForPhase(float v, float maxVolt);

// ---- commands ----

// "inst:coup none;:inst:nsel n;:" for the first phase of a call in three-phase
// mode, "inst:nsel n;:" for later ones, nothing in single-phase mode.
QString PhasePrefix(int phase, bool threePhase, bool firstOfCall);
QString VoltageCommand(int phase, bool threePhase, bool firstOfCall, OutputMode outputMode, float volts);
// The outputs a phase mode drives: phase A alone in single-phase mode; A, B
// and C in three-phase mode, A and C on a split-phase source.
QList<int> OutputsOf(PhaseMode mode, bool splitPhase);
QString CurrentCommand(int phase, bool threePhase, bool firstOfCall, float amps);
QString PhaseAngleCommand(int phase, bool threePhase, float degrees);
QString OffsetCommand(int phase, bool threePhase, float percent, float acVolt);
QString ImpedanceCommand(int phase, bool threePhase, float milliohms);
QString ImpedanceStateCommand(bool on);
// listPosition 0 sine, 1 square, 2 clipped sine, else the stored waveform's name.
QString WaveformCommand(int phase, int listPosition, const QString& itemText);
QString ClipCommand(int phase, int thd);
QString ModeCommand(OutputMode outputMode);
QString RangeCommand(float volts);
QString PhaseModeCommand(PhaseMode mode);
QString RelayCommand(RelayState state);
QString ProtectionCommand(ProtectionMode mode);
QString SenseCommand(SenseMode mode);
QString AlcCommand(AlcMode alcMode);
QString FrequencyCommand(float hertz);
// "##0.000" from the entry box, "##0.00" from the spin buttons.
QString ProtectionDelayCommand(float seconds, bool fromSpinButtons);
QString SaveCommand(int reg);
QString RecallCommand(int reg);

// ---- current limit ----

// The highest current limit the panel offers for the present model, mode,
// range and phase A voltage (single precision, as the source's tables).
float UpdateCurrentLimitRange();
// Cut to 0.01 A.
float CutToCentiamps(float amps);

// ---- other rules ----

// The ALC mode the two ALC boxes stand for.
AlcMode AlcModeFor(bool engaged, bool trip);
// True when choosing this waveform must first take the phase to 0 V: not a
// sine, the guard on, and the shown voltage above half the range's highest
// AC voltage.
bool WaveformGuardTrips(int listPosition, bool guardOn, const QString& shownVolts);
// The zero-current question before a register save; empty when none.
QString SaveQuestion();
// gAppTitle - gModelName S/N: serial [FW = revision].
QString WindowCaption();
// The flicker reference impedance in milliohms.
float FlickerImpedance(bool threePhase);

// ---- option-dependent items ----

struct ItemVisibility {
    QString name;  // a menu item ("mnuWave") or a toolbar key ("tb-do160")
    bool visible = false;
};
// Items set by the option rules of the refresh (waveform, analysis, capture).
QList<ItemVisibility> OptionItems();
// Items set by the Applications-menu rules, in the order they are set.
QList<ItemVisibility> ApplicationItems();
// The toolbar position (1..29) of a test or waveform button key; 0 if none.
int ToolbarPosition(const QString& key);

}

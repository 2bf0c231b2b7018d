#pragma once
#include <QList>
#include <QString>

// Window-free steps of the output and measurement calibration windows.
namespace cal {

// The phases (0..2) a calibration window visits: 0 alone in single-phase
// mode; 0..2 in three-phase mode, A and C only on a split-phase source.
QList<int> CalPhaseLoop();
inline QChar PhaseLetter(int p) { return QChar('A' + p); }

// ---- set point ----
enum class SetPointResult {
    BadFrequency,  // the frequency was 0 or no number: the box goes back to its default
    BadVoltage,    // the voltage was 0 or no number
    Refused,       // the source reported errors: the relay was opened
    OutputOn,      // programmed and the relay closed
};
// Programs the calibration set point: "inst:coup all", "freq", the range
// (which opens the relay), "volt", then the error queue; closes the relay
// when the source took it all. Updates gFrequency, gVoltRange, the AC
// voltages of gPhaseSettings and gOutputOn.
SetPointResult ProgramSetPoint(const QString& freqText, const QString& voltText, bool highRange);

// ---- output calibration entries ----
struct GainEntry {
    int value = 0;
    QString text;     // what the box shows and what is sent
    QString status;   // the status bar's message when clamped or refused, else empty
    QString message;  // a text that is no number: the message box's text
    bool refused = false;  // an empty box or no number: nothing is written
};
// A gain entry: the typed number (the workstation's notation) rounded down,
// held to 0..4095. An empty box (a gain the source never gave, or one
// cleared) is refused with a status text, and text that is no number with a
// message: a gain of 0 would turn the amplifier off.
GainEntry ParseGainEntry(const QString& typed, int phase);

struct OffsetEntry {
    float value = 0;
    QString text;     // "#0.0", sent as typed here
    int slider = 0;   // tenths of a degree, halves to even
    QString status;
    QString message;  // a text that is no number: the message box's text
    bool refused = false;  // an empty box or no number: nothing is written
};
// A phase-offset entry held to -180..180 degrees, shown and sent rounded
// once to its decimal; an empty box or text that is no number is refused.
OffsetEntry ParseOffsetEntry(const QString& typed, int phase);
// The offset a slider value (tenths of a degree) stands for.
OffsetEntry OffsetFromSlider(int tenths);

// Sends "inst:coup none;:inst:nsel n" for phase index p.
void SelectCalPhase(int p);
// Writes an accepted gain or offset to the phase selected last, with the
// 50 ms pause the source needs.
void WriteGain(const GainEntry& e);
void WriteOffset(const OffsetEntry& e);

struct OutputCoefficients {
    QString gain;     // "##0"; empty when the source gave no number
    QString offset;   // "#0.0"; empty when the source gave no number
};
// Reads gain and offset of phase p (simulated without a link: gain 2600
// and a small random offset).
OutputCoefficients ReadOutputCoefficients(int p);
// The phase angle source p measures ("#0.0"); empty when no number came;
// the programmed angle without a link.
QString MeasurePhaseAngle(int p);
// The number a reply starts with as its shortest text in the workstation's
// notation; empty when no number came (a coefficient that did not come is
// never shown, saved or printed as 0).
QString ShortestReplyText(const QString& reply);
// The status text after reading when a gain, offset or angle did not come.
QString MissingReadingText();

// Texts of the windows.
QString PhaseMeasureRefusalText();
QString SetPointErrorText();

}  // namespace cal

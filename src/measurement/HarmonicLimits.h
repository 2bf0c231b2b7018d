#pragma once
#include "HarmonicAcquisition.h"
#include <QString>
#include <QStringList>
#include <array>

// Harmonic limit sets and their file (.hlm): for each harmonic 0..50 a kind
// of limit and a value.
//     "comment"
//     1                 parameter: 0 voltage, 1 current limits
//     5,2,4.5           harmonic, type, value; one line per harmonic with a limit
// Lines end in CR LF; numbers use "." as decimal point.
namespace meas {

// The kind of a limit, as the file stores it.
enum class LimitType : int {
    None = 0,
    Absolute = 1,
    PercentOfFundamental = 2,
    PerWatt = 3,
    PercentOfFundamentalPf = 4,
};
constexpr int LimitTypeCount = 5;
// The names the editor lists, in stored order.
QStringList limitTypeNames();
// From the stored number; nothing when the number is no kind.
std::optional<LimitType> limitTypeFromStored(int v);
constexpr int toStored(LimitType t) { return static_cast<int>(t); }

struct HarmonicLimitSet {
    QString comment;
    HarmParam parameter = HarmParam::Voltage;
    std::array<LimitType, HarmonicCount> types{};
    std::array<float, HarmonicCount> values{};
};

QString limitFileText(const HarmonicLimitSet& s);
// Writes the file whole or not at all; false and *error on failure.
bool writeHarmonicLimitFile(const QString& path, const HarmonicLimitSet& s, QString* error = nullptr);
// Reads a file. A harmonic above 50 is stored at 50; a later line for the
// same harmonic wins. On failure (missing file, unreadable field, harmonic
// below 0, unknown type) *out is left as it was and *error says why.
bool readHarmonicLimitFile(const QString& path, HarmonicLimitSet& out, QString* error = nullptr);
bool readHarmonicLimitText(const QString& text, HarmonicLimitSet& out, QString* error = nullptr);

// The program's present limit set and the file it was last read from
// (empty until a file was read).
extern HarmonicLimitSet gHarmLimitSet;
extern QString gHarmLimitFile;

}  // namespace meas

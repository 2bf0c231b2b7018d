#pragma once
#include "Profile.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

// The measurement data file of one test frequency: a scalar block, a
// waveform block and a spectrum block of comma-separated records.
namespace tables {

constexpr int kWaveformValues = 8192;  // per phase: N volts, N amperes, older data

struct MeasDataLayout {
    int spectrumEntries = 41;      // orders 0..40 (51 for 0..50)
    bool voltageSpectrum = true;   // a voltage spectrum follows each current spectrum
    int phaseScalarFields = 7;     // 6: the firmware window stores no voltage THD
    // Power-factor lead limit, lag limit and verdict after the spectrum
    // block; a file without them (an older one) still reads whole.
    bool powerFactor = false;
    numtext::LeadingZero leadingZero = numtext::LeadingZero::Keep;  // 0.5, or .5
};

// The layout a profile stores: orders 0..harmonics, with or without
// voltages. A file of a standard that judges the power factor keeps its
// limits and verdict as the window showed them, so nothing reading it
// judges the measurement again (from rounded texts, or by another
// measurement's phase angle).
inline MeasDataLayout MeasDataLayoutOf(const TestTableProfile& profile)
{
    MeasDataLayout layout{profile.spectrum.harmonics + 1, profile.spectrum.voltageSpectrum()};
    layout.powerFactor = profile.dataFilePowerFactor;
    layout.leadingZero = profile.dataFileLeadingZero;
    return layout;
}

struct MeasDataRecord {
    // Frequency, total VA, unbalance, distortion limit, pass/fail (as shown).
    std::array<QString, 5> totals;
    // Per phase: volt RMS, current RMS, power, inrush, power factor, current
    // THD, voltage THD (as shown).
    std::array<std::array<QString, 7>, 3> phaseScalars;
    // kWaveformValues each; a sample that did not come is trace::MissingSample,
    // an empty field in the file.
    std::array<QVector<float>, 3> waveform;
    std::array<QVector<float>, 3> currentSpectrum;  // spectrumEntries each
    std::array<QVector<float>, 3> voltageSpectrum;
    // The first order of each phase's spectrum that was not measured (the
    // reply did not come, or stopped short); -1: every order was. The
    // orders from it on have no value: the file holds them as empty fields
    // and a read gives them back as not measured, never as a measured 0.
    std::array<int, 3> currentMissingFrom{-1, -1, -1};
    std::array<int, 3> voltageMissingFrom{-1, -1, -1};
    // Power-factor lead limit, lag limit and verdict (as shown).
    std::array<QString, 3> powerFactor;

    // Sizes every array to the layout (zeros added, extra values dropped).
    void normalise(const MeasDataLayout& layout);
    // The first n values (volts) and the next n (amperes) of a phase; n is
    // bounded so that both fit the record.
    QVector<float> voltageSamples(int phase, int n) const;
    QVector<float> currentSamples(int phase, int n) const;
};

// The data file of a test-frequency entry in a folder:
// <folder>/<prefix><frequency text>.txt; empty for an entry the profile lacks.
QString MeasDataFile(const TestTableProfile& profile, const QString& folder, int frequencyIndex);

// The box that tells of a data file not found, by its bare name.
QString MeasDataNotFoundText(const QString& bareName);

// The file's text (records ended by CR LF, "." as decimal point).
QByteArray MeasDataText(const MeasDataRecord& record, const MeasDataLayout& layout);

// Writes the whole file through a temporary file that replaces the old one
// only when every byte was written. nullopt on success, else the reason.
std::optional<QString> WriteMeasDataFile(const QString& path, const MeasDataRecord& record,
                                         const MeasDataLayout& layout);

enum class MeasBlocks : int {
    Scalars = 0,   // the scalar block only
    All = 1,       // scalar, waveform and spectrum blocks
};

// What a read gave: the blocks read whole, and the reason it stopped early.
struct MeasDataRead {
    MeasDataRecord record;
    bool scalars = false;
    bool waveform = false;
    bool spectrum = false;
    bool powerFactor = false;  // the power-factor record was there (newer files)
    QString error;  // empty when every asked block was read
    bool ok() const { return error.isEmpty(); }
};

// Reads a file field by field (line breaks count as separators). A file
// that ends early or holds a non-numeric value is reported in error; an
// empty spectrum field is an order that was not measured.
MeasDataRead ReadMeasDataFile(const QString& path, const MeasDataLayout& layout, MeasBlocks blocks);
MeasDataRead ParseMeasData(const QByteArray& bytes, const MeasDataLayout& layout, MeasBlocks blocks);

// The sample count per channel of a stored measurement, from the file's own
// frequency text (its first total) and the capture's sample interval:
// 256 x CaptureBlockCount. "DC" or no frequency gives 256.
int StoredSamplesPerChannel(const MeasDataRecord& record, double periodUs);

}  // namespace tables

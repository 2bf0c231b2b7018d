#pragma once
#include <QString>
#include <QStringList>
#include <array>

// One row of the permutation grid as the source's list program (voltage,
// slew, dwell and frequency lists) and as the preview samples of the same
// transient, one per millisecond.

namespace switching {

// The preview: 20 ms before the transient, then one sample per millisecond.
inline constexpr int kPreviewSamples = 5201;
inline constexpr int kPreviewLead = 20;
using PreviewSamples = std::array<float, kPreviewSamples>;

// The window's values a build reads, as texts.
struct ListInputs {
    QString t1, t2, t3;        // the row's cells, ms
    QString vnom;              // Vnom, volts
    QString freqF1, freqF2;    // Hz
    QString delay;             // seconds after the transient
    bool figureA = false;      // straight ramps; otherwise the Figure B steps
    bool table2 = false;       // the frequency list is played (F1 before, F2 after)
};

struct TransientList {
    QString volt, slew, dwell, freq;  // the four list commands
    PreviewSamples preview{};
    // The transient needed more samples than the preview holds; the samples
    // past its end were left out (the lists are complete).
    bool previewClipped = false;
    // A level below 0 V (or above for a negative Vnom) was held at 0 V.
    bool levelClamped = false;
    QString vnomText;         // Vnom as the box shows it after the build
    bool delayWasZero = false;
    QString delayText;        // the delay box's text when it was 0
    float delaySeconds = 0;   // the post-transient delay the list ends with
};

// Builds the lists and the preview of one row.
TransientList BuildTransientList(const ListInputs& in);
// The commands that load the lists into the source, in sending order.
QStringList ListCommands(const TransientList& list, bool table2);

// Every sample 0.
void ClearPreviewData(PreviewSamples& samples);

}  // namespace switching

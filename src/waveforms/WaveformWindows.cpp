/*
 * Ties the names of the three waveform windows to their openers and answers those windows'
 * questions about link, range, peak voltage and decimal sign from the shared settings.
 */
#include "WaveformWindows.h"
#include "frmArb.h"
#include "frmHarmgen.h"
#include "frmWaveLibrary.h"
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <cmath>

void RegisterWaveformWindows()
{
    RegisterWindowOpener("frmArb", [] { frmArb::open(); });
    RegisterWindowOpener("frmHarmgen", [] { frmHarmgen::open(); });
    RegisterWindowOpener("frmWaveLibrary", [] { frmWaveLibrary::open(); });
}

namespace wavewin {

bool SourceLinked() { return gInterfaceType != LinkKind::None; }
bool SourceOnGpib() { return gInterfaceType == LinkKind::Gpib; }

float PeakVolts(bool highRange)
{
    // The limits are RMS values, so a 300 V limit gives about 424.26 V peak.
    return float(std::sqrt(2.0) * double(highRange ? gAcVoltLimitHigh : gAcVoltLimitLow));
}

bool HighRangeForArb() { return gVoltRange == VoltRange::High; }
bool HighRangeForHarmonics() { return gVoltRange == VoltRange::High; }

QChar DecimalChar() { return DisplayDecimalChar(); }

}  // namespace wavewin

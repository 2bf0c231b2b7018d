#include "WaveformWindows.h"
#include "frmArb.h"
#include "frmHarmgen.h"
#include "frmWaveLibrary.h"
#include <core/SourceState.h>
#include <mainwindow/MenuLogic.h>
#include <cmath>

void RegisterWaveformWindows()
{
    RegisterWindowOpener("frmArb", [] { frmArb::open(); });
    RegisterWindowOpener("frmHarmgen", [] { frmHarmgen::open(); });
    RegisterWindowOpener("frmWaveLibrary", [] { frmWaveLibrary::open(); });
}

namespace wavewin {

bool SourceLinked() { return gInterfaceType != 0; }
bool SourceOnGpib() { return gInterfaceType == 2; }

float PeakVolts(bool highRange)
{
    return float(std::sqrt(2.0) * double(highRange ? gAcVoltLimitHigh : gAcVoltLimitLow));
}

bool HighRangeForArb() { return gVoltRange != 0; }
bool HighRangeForHarmonics() { return gVoltRange == 1; }

QChar DecimalChar() { return gDecimalChar ? QChar(ushort(gDecimalChar)) : QChar('.'); }

}  // namespace wavewin

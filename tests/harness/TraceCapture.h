#pragma once
// What a capture on the emulated source needs: an AC output, on, and a
// short binary record, taken at the given sampling interval (10.4 us on a
// single-phase source, 31.2 us on a three-phase one).
#include <support/EmulatedSource.h>
#include <core/SourceState.h>
#include <measurement/frmTMeas.h>

inline void traceCaptureState(EmulatedSource& src, float interval)
{
    gOutputMode = OutputMode::Ac;
    gOutputOn = RelayState::Closed;
    gFrequency = 60;
    gWaveAcqPeriod = interval;
    gWaveAcqOffset = 0;
    gWaveAcqMode = false;
    gAsciiMeasMode = false;
    gWaveSettings.BufferSize = 16;
    gWaveSettings.BufferOffset = 0;
    src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.arrayMode = QStringLiteral("BIN");
    });
}

// The trace window, opened and shown as the menu opens it.
inline frmTMeas* openTraceWindow()
{
    frmTMeas* w = frmTMeas::instance(true);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->Form_Activate();
    w->show();
    return w;
}

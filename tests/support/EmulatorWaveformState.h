#pragma once

// What the emulated source keeps of its waveform memory beyond the register
// list itself (EmulatedSource::State::waveforms).
struct WaveformMemoryState {
    bool limitChecks = true;  // "trac:lim on|off"
    int deleteAllCount = 0;   // "trac:del:all" commands carried out
    double pointLimit = 0;    // largest point magnitude "trac:data" takes; 0: any
};

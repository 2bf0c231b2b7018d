#pragma once

// What the emulated source keeps for the EUT measurements' tests: a phase
// whose selection ("inst:nsel n") the source refuses, as a source with fewer
// outputs or a locked phase would.
struct EmulatorEutState {
    int refusedPhase = 0;  // 1..3; 0: every phase may be selected
};

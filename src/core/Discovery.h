#pragma once
#include <QString>

// What the source can do and how it is set.

// The range of the output relay's hold-off, ms: what the configuration
// accepts and what a reply read from the source is brought into.
constexpr int RelayHoldoffMaxMs = 1000;
void QuerySourceLimits(int modelIndex);
void QuerySourceSettings(int modelIndex);
// phaseSel 0..2 fills that phase's maximum voltage; 3 every phase in use.
void GetMaxVoltages(int phaseSel);
int CountListItems(const QString& list);
// Sets the option flags from a "*opt?" reply; flags past its last field keep
// their values (an empty reply clears them all). Returns how many fields had
// no flag to go to.
int ApplyOptionReply(const QString& reply);

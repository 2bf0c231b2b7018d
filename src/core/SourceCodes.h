#pragma once
#include "SourceTypes.h"
#include <QString>
#include <optional>

// The words the source's commands and replies use for the coded values: one
// function per direction. CommandWord gives the parameter a command sends
// for a value ("volt:alc " + CommandWord(AlcMode::Regulate) is
// "volt:alc reg"); the ...FromReply functions read a query's reply back into
// a value, by the same rules wherever the program asks.

// ---- to the source ----
QString CommandWord(OutputMode mode);        // "ac", "dc", "acdc"
QString CommandWord(PhaseMode mode);         // "1", "3" (outputs of "syst:conf:nout")
QString CommandWord(AlcMode mode);           // "off", "on", "reg"
QString CommandWord(ProtectionMode mode);    // "off", "on"
QString CommandWord(RelayState state);       // "0", "1"
QString CommandWord(SenseMode mode);         // "int", "ext"
QString CommandWord(SenseCoupling coupling); // "ac", "dc"
QString CommandWord(RemoteInhibit mode);     // "live", "latc", "off"
QString CommandWord(TrigOutMode mode);       // "trig", "fstr"
QString CommandWord(SyncMode mode);          // "FIX", "SENS", "EXT"
QString CommandWord(ThdMode mode);           // "rmsq", "fund"
QString CommandWord(ClockMode mode);         // "stan", "mast", "aux"

// ---- from the source ----
// Each reader takes the reply as a source may write it: keywords with blanks
// and line ends around them in any case, numbers in any form ("1",
// "+1.000000E+00", " 01").
// "source:mode?": holds "ACDC", else "DC", else "AC"; nullopt for none.
std::optional<OutputMode> OutputModeFromReply(const QString& reply);
// "volt:alc?": the number 1 or ON on, 2 or REG regulate, else off.
AlcMode AlcModeFromReply(const QString& reply);
// "curr:prot:stat?": ON or a number not zero: protection on.
ProtectionMode ProtectionFromReply(const QString& reply);
// "outp?": ON or a number not zero: closed.
RelayState RelayFromReply(const QString& reply);
// "volt:sens?": holds "EXT" (any case) external.
SenseMode SenseFromReply(const QString& reply);
// "sens:coup?": holds "AC" (any case) AC, else DC.
SenseCoupling CouplingFromReply(const QString& reply);
// "outp:ri:mode?": holds "LATC" latching, else "OFF" off (any case), else live.
RemoteInhibit RemoteInhibitFromReply(const QString& reply);
// "outp:ttlt:mode?": holds "FSTR" (any case) function strobe, else trigger.
TrigOutMode TrigOutModeFromReply(const QString& reply);
// "freq:mode?": holds "SENS" line, else "AUX" auxiliary, else internal.
SyncMode SyncModeFromReply(const QString& reply);
// "meas:thd:mode?": holds "FUND" fundamental, else RMS.
ThdMode ThdModeFromReply(const QString& reply);
// "pons:cloc?": holds "AUX" auxiliary, else "mast" master (any case), else standalone.
ClockMode ClockModeFromReply(const QString& reply);
// "syst:conf:nout?": whether the reply holds the FIX keyword (the phase
// count follows the phase limit).
bool FixedPhaseReply(const QString& reply);
// "syst:conf:nout?": the outputs the reply counts, also after the FIX
// keyword ("FIX+3"); nothing when it holds no number.
std::optional<int> OutputCountFromReply(const QString& reply);

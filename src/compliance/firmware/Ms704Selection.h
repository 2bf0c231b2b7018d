#pragma once
#include "FirmwareSelection.h"
#include <compliance/tables/Limits.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The advanced MIL-STD-704 window's choices: revision, EUT power group,
// test frequency, phase, execution mode and test condition, the rules that
// keep them consistent with each other and with the source, the record the
// run hands to the source and the commands that do it. No window needed.

enum class PowerGroup : int { Tac = 0, Tvf = 1, Sac = 2, Svf = 3, Sxf = 4 };

// The selection record the run and the reports read (indices of the options).
struct Ms704SelectionRec {
    int revision = 0;       // 0 = 704A ... 5 = 704F-2004
    int phase = 0;          // 0 A, 1 B, 2 C, 3 all
    int powerGroup = 0;     // PowerGroup
    int testFreq = 0;       // 0 800, 1 600, 2 400, 3 360, 4 60 Hz
    bool singleStep = false;
    int testCondition = 0;  // 0..43
    bool autoCycle = false;
};

struct Ms704Selection {
    FirmwareSelection base;  // test boxes, revision, group, phase and frequency options
    QList<bool> groupEnabled{true, true, true, true, true};
    QList<bool> testFreqEnabled{false, false, true, false, false};
    bool autoCycle = false;           // chkVarFreqRepeat
    bool autoCycleEnabled = false;
    bool singleStep = false;          // optExeMode
    int testCondition = 0;            // cmbTestCondition
    Ms704SelectionRec rec;            // filled by Ms704ReadSelections
    tables::DistortionLimits limits;  // of the selected power group
    QString limitsPath;               // empty: MS704_Distortion_Limits.ini in the program folder

    // Power-group changes (durations, estimate) reach the window here.
    std::function<void()> groupChanged;
};

inline constexpr int kMs704TestConditions = 44;
inline constexpr double kMs704AutoCycle[4] = {400.0, 360.0, 600.0, 800.0};

Ms704Selection MakeMs704Selection();

// "A".."Z" for 0..25, "AA".."RR" for 26..43.
QString TestConditionText(int index);
// 800, 600, 400, 360, 60 for the test-frequency options 0..4 (0 otherwise).
double TestFreqValue(int index);
int TestFreqIndexOf(double hz);  // -1: none
// "800_Hz" .. "60_Hz"; "???_Hz" for any other index.
QString FreqIndexName(int index);
// The first three letters of the power group's caption ("TAC", ...).
QString PowerGroupCode(int group);
bool IsVariableFrequencyGroup(int group);
bool IsThreePhaseGroup(int group);

// The permitted spread (VA) between the largest and the smallest phase
// apparent power for a total apparent power in VA.
float GetUnbalanceLimit(float totalVa);

// The commands that hand the selection record to the source, in order.
QStringList SetupCommands(const Ms704SelectionRec& rec);
// "inst:coup all" or "inst:coup none;:inst:nsel <k+1>"; empty with no phase.
QString PhaseCouplingCommand(int phase);

// Fills the record from the options.
void Ms704ReadSelections(Ms704Selection& s);
// The option handlers, with the cascade of a selection that changes.
void Ms704SelectRevision(Ms704Selection& s, int k, const FirmwareSourceFacts& f);
void Ms704SelectGroup(Ms704Selection& s, int k, const FirmwareSourceFacts& f);
void Ms704SelectTestFreq(Ms704Selection& s, int k);
void Ms704UpdatePowerGroupOptions(Ms704Selection& s, const FirmwareSourceFacts& f);
void Ms704UpdateTestFreqOptions(Ms704Selection& s);
void Ms704UpdateNominalFreqOptions(Ms704Selection& s, const FirmwareSourceFacts& f);
void Ms704EnableTestsForGroup(Ms704Selection& s, int group);
// The distortion limits of a group (section MS704_Group_<n>).
tables::DistortionLimits LoadMs704DistortionLimits(const QString& path, int group);
QString Ms704DistortionLimitsPath();
// Its file name, as the operator is told it.
QString Ms704DistortionLimitsFileName();

// The phase options and boxes a source offers (load), and the activation:
// with a link the source's present revision, frequency and group are read
// back and applied. `query` asks the source (the window passes Query).
void Ms704AdaptToSource(Ms704Selection& s, const FirmwareSourceFacts& f);
void Ms704Activate(Ms704Selection& s, const FirmwareSourceFacts& f,
                   const std::function<QString(const QString&)>& query);

#pragma once
#include "FirmwareSelection.h"
#include <QList>
#include <QString>

// The tests of the firmware-driven windows: for each table entry the
// suffix that follows the window's prefix to start the test in the source,
// the seconds it is expected to last and, for the advanced MIL-STD-704
// window, whether the frequency auto cycle repeats it.

struct TestEntry {
    QString suffix;
    qint32 seconds = 1;
    bool autoCycle = false;
};
using TestTable = QList<TestEntry>;

// The prefix of the window's test commands.
QString FirmwarePrefix(FirmwareWindow w);

// DO-160: the 19 entries with the combo texts and the default durations;
// then the durations of the selected standard and group.
TestTable BuildDo160CommandTable(const FirmwareSelection& s);
void AdjustDo160Durations(TestTable& t, const FirmwareSelection& s);

// Legacy MIL-STD-704: the 17 entries for the output mode and frequency,
// then the durations of the selected revision, phase and frequency.
TestTable BuildMil704TestTable(OutputMode mode, float frequency);
void AdjustMil704Durations(TestTable& t, const FirmwareSelection& s, OutputMode mode, float frequency);

// Advanced MIL-STD-704: the 32 suffixes and auto-cycle flags, and the
// durations of a power group (0 TAC to 4 SXF) from the durations file;
// 1 s for every value the file lacks.
TestTable BuildMs704TestTable();
void LoadMs704Durations(TestTable& t, int group, const QString& iniPath);
// MS704_Durations.ini in the program folder.
QString Ms704DurationsPath();

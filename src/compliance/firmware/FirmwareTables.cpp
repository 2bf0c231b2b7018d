#include "FirmwareTables.h"
#include <platform/IniFile.h>
#include <platform/Paths.h>
#include <QDir>

QString FirmwarePrefix(FirmwareWindow w)
{
    switch (w) {
    case FirmwareWindow::Do160: return QStringLiteral("*OPC;:DO160");
    case FirmwareWindow::Mil704: return QStringLiteral("*OPC;:MIL704");
    case FirmwareWindow::Ms704: return QStringLiteral("ms704");
    }
    return {};
}

TestTable BuildDo160CommandTable(const FirmwareSelection& s)
{
    return {
        {":NORM:VOLT_FREQ:MIN", 1802},
        {":NORM:VOLT_FREQ:MAX", 1802},
        {":NORM:VOLT:UNB", 1802},
        {":NORM:FREQ:MOD " + s.freqMod, 121},
        {":NORM:WAV:DIST", 1802},
        {":NORM:VOLT:MOD " + s.voltMod, 120},
        {":NORM:VOLT:SURGE", 331},
        {":NORM:VOLT:INT " + s.interrupt, 3},
        {":NORM:FREQ:TRAN", 352},
        {":NORM:FREQ:VAR", 345},
        {":EMER:VOLT_FREQ:MIN", 1802},
        {":EMER:VOLT_FREQ:MAX", 1802},
        {":EMER:VOLT:UNB", 1802},
        {":ABN:VOLT:MIN", 301},
        {":ABN:VOLT:MAX", 301},
        {":ABN:VOLT:UND", 9},
        {":ABN:VOLT:OVER", 36},
        {":ABN:VOLT:UNB", 1802},
        {":ABN:FREQ:TRAN", 390},
    };
}

void AdjustDo160Durations(TestTable& t, const FirmwareSelection& s)
{
    if (s.standard == 1 || s.standard == 2) {
        const bool first = s.group == 0;
        for (int k : {0, 1, 2, 12})
            t[k].seconds = first ? 1802 : 3604;
        t[6].seconds = first ? 331 : 391;
        t[13].seconds = t[14].seconds = first ? 903 : 602;
        t[8].seconds = t[9].seconds = 360;
    } else {
        t = BuildDo160CommandTable(s);
    }
}

TestTable BuildMil704TestTable(OutputMode mode, float frequency)
{
    const bool dc = mode == OutputMode::Dc;
    const bool at60 = frequency == 60.0f;
    return {
        {":SST:VOLT:LEV", 180},
        {":SST:VOLT:MOD", 121},
        {dc ? ":SST:VOLT:RIPP" : ":SST:VOLT:UNB", dc ? 123 : 180},
        {":SST:PHAS:DIFF", 121},
        {":SST:WAV:DIST", 121},
        {":SST:FREQ:LEV", 180},
        {":SST:FREQ:MOD", 242},
        {":TRAN:VOLT:HIGH", 15},
        {":TRAN:VOLT:LOW", 7},
        {":TRAN:FREQ:HIGH", at60 ? 6 : 20},
        {":TRAN:FREQ:LOW", at60 ? 6 : 20},
        {":EMER:VOLT", 180},
        {":EMER:FREQ", 180},
        {":ABN:VOLT:OVER", at60 ? 10 : 111},
        {":ABN:VOLT:UND", at60 ? 10 : 101},
        {":ABN:FREQ:OVER", 19},
        {":ABN:FREQ:UND", 19},
    };
}

void AdjustMil704Durations(TestTable& t, const FirmwareSelection& s, OutputMode mode, float frequency)
{
    const int phase = s.phase;
    const bool long15 = s.standard == 1 || (s.standard == 2 && frequency == 60.0f);
    t[15].seconds = t[16].seconds = long15 ? 19 : 14;
    t[3].seconds = phase == 0 ? 2 : phase == 3 ? 362 : 180;
    if (mode != OutputMode::Dc)
        t[2].seconds = phase == 3 ? 542 : 180;
}

TestTable BuildMs704TestTable()
{
    static const char* const suffixes[32] = {
        ":norm:ssl:nom", ":norm:ssl:high", ":norm:ssl:low", ":norm:ssl:unb", ":norm:volt:phas:diff",
        ":norm:volt:mod", ":norm:freq:mod", ":norm:volt:dist:tot", ":norm:volt:tran:over",
        ":norm:volt:tran:und", ":norm:volt:tran:comb", ":norm:freq:tran:over", ":norm:freq:tran:und",
        ":norm:freq:tran:comb", ":tran:pow:int", ":abn:lim:nom", ":abn:lim:low", ":abn:lim:high",
        ":abn:volt:tran:over", ":abn:volt:tran:und", ":abn:volt:tran:comb", ":abn:freq:tran:over",
        ":abn:freq:tran:und", ":abn:freq:tran:comb", ":emer:lim:nom", ":emer:lim:low", ":emer:lim:high",
        ":norm:ssl:unb", ":pow:fail:thr", ":pow:fail:comb:one", ":pow:fail:comb:two", ":pow:fail:phas:rev"};
    TestTable t;
    for (int k = 0; k < 32; ++k) {
        const bool cycle = (k >= 5 && k <= 10) || k == 14 || (k >= 18 && k <= 20) || k >= 28;
        t.append({QString::fromLatin1(suffixes[k]), 1, cycle});
    }
    return t;
}

void LoadMs704Durations(TestTable& t, int group, const QString& iniPath)
{
    const QString section = "MS704_Group_" + QString::number(group);
    for (int n = 0; n < t.size(); ++n) {
        // The countdown counts whole seconds in 16 bits: at least one tick, at most 32767.
        const int v = GetPrivateProfileInt(section, "time_secs_" + QString::number(n), 1, iniPath);
        t[n].seconds = qBound(1, v, 32767);
    }
}

QString Ms704DurationsPath() { return QDir(paths::programFolder()).filePath("MS704_Durations.ini"); }

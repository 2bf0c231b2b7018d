#pragma once
#include <support/EmulatedSource.h>
#include <QStringList>
#include <QTest>

// The source's log once what is on its way has arrived: unchanged for
// `quietMs`, at most `longestMs` in all. A line the program wrote reaches
// the emulator's thread a moment later, longer on a busy machine (a
// pseudo-terminal hands its bytes on from a kernel worker).
inline QStringList SettledLog(const EmulatedSource& src, int quietMs, int longestMs)
{
    constexpr int StepMs = 10;
    QStringList seen = src.log();
    int quiet = 0;
    for (int waited = 0; waited < longestMs && quiet < quietMs; waited += StepMs) {
        QTest::qWait(StepMs);
        const QStringList now = src.log();
        quiet = now == seen ? quiet + StepMs : 0;
        seen = now;
    }
    return seen;
}

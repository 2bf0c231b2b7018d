#pragma once
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

// The emulated source's built-in DO-160 and MIL-STD-704 test programs: the
// set-up the program sends ("do160:stan", "do160:gro", "mil704:vers",
// "mil704:freq"), and the test started by a test command. A started test
// runs for `testSeconds` of `clockMs` (a test points it at its program
// clock, so runs pass in test time); meanwhile "*OPC?" answers "+0", then
// "+1". "ABORT" ends it. A test command listed in `refused` (as sent, after
// the "*OPC;" and without the leading ":", in any case) is refused with
// -221 and starts nothing.
struct EmulatorFirmwareState {
    QString do160Standard = QStringLiteral("RTCA");  // RTCA, RTCA2, EUR, AIRB
    QString do160Group = QStringLiteral("1");        // 1..3, ACF, ANF, AWF
    QString mil704Version = QStringLiteral("E");     // D, E, F
    QString mil704Freq = QStringLiteral("400HZ");    // 400HZ, VFR, 60HZ
    // The advanced MIL-STD-704 program's set-up ("ms704:rev", "ms704:gro",
    // "ms704:freq", "ms704:step", "ms704:test:cond"); "ms704:stat?" answers
    // "RUNNING" while a test runs, else "IDLE".
    QString ms704Rev = QStringLiteral("F");
    QString ms704Group = QStringLiteral("TAC");
    QString ms704Freq = QStringLiteral("400");
    QString ms704Step = QStringLiteral("CONT");
    QString ms704Cond = QStringLiteral("A");

    QStringList started;      // every test started, as "DO160:NORM:VOLT:SURGE"
    QStringList refused;
    double testSeconds = 3;   // how long a started test runs
    bool ignoresAbort = false;  // "ABORT" does not end the test in progress

    // The test in progress.
    bool used = false;        // a test program has been started since reset
    bool running = false;
    quint64 startMs = 0;
    int abortMark = 0;        // the source's abort count when the test started

    std::function<quint64()> clockMs;
    quint64 nowMs() const
    {
        if (clockMs)
            return clockMs();
        static QElapsedTimer t;
        if (!t.isValid())
            t.start();
        return quint64(t.elapsed());
    }
};

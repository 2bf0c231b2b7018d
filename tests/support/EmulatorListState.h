#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

// The emulated source's transient list system: the list registers, the
// fixed or list mode of each quantity, the trigger set-up and the transient
// that "init" starts. A running transient answers "trig:stat?" with BUSY
// for its programmed duration; the duration is measured on `clockMs`, which
// a test points at its program clock so runs pass in test time (real
// milliseconds when it is not set).
struct EmulatorListState {
    // 9.9E+37 stands for "max" in the slew lists.
    static constexpr double Max = 9.9e37;
    static constexpr int MaxPoints = 100;

    struct PhaseLists {
        QList<double> volt;
        QList<double> slew;
        QStringList shape;
        bool voltList = false;   // "volt:mode list"
        bool slewList = false;   // "volt:slew:mode list"
        bool funcList = false;   // "func:mode list"
    };

    QList<double> dwell, freq, freqSlew, repeat, ttlt;
    std::array<PhaseLists, 3> phases;
    bool freqSlewList = false;     // "freq:slew:mode list" ("freq:mode list" is the output's freqMode)

    int count = 1;                 // "list:coun"
    QString step = QStringLiteral("AUTO");          // "list:step" AUTO / ONCE
    QString tranSource = QStringLiteral("IMM");     // "trig:tran:sour" IMM / EXT / BUS
    bool continuous = false;       // "init:cont:seq1"
    QString ttltSource = QStringLiteral("FORM");    // "outp:ttlt:sour"
    bool ttltOn = false;           // "outp:ttlt"
    // The start phase, shared with the waveform acquisition.
    QString syncSource = QStringLiteral("IMM");     // "trig:sync:sour" IMM / PHAS / BUS / EXT
    double syncPhase = 0;          // "trig:sync:phas", degrees

    // The transient.
    int initCount = 0;             // transients started
    bool running = false;
    quint64 runStartMs = 0;
    double runSeconds = 0;         // programmed duration; < 0 runs until "abort"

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
    bool busy()
    {
        if (running && runSeconds >= 0 && double(nowMs() - runStartMs) >= runSeconds * 1000.0)
            running = false;
        return running;
    }
};

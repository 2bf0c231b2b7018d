#pragma once
// What the measurement tests share: the program settings as start-up leaves
// them, a clock that runs scripted actions at chosen test times, and small
// helpers to read files and the emulator's transcript.
#include <core/SourceState.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <functional>
#include <map>

namespace meastest {

// The shared state as a freshly started program with an AC source has it
// (the link is left as it is).
inline void setProgramDefaults()
{
    gAppTitle = "Torvimo";
    gManufacturer = "Norvane";
    gFieldSeparator = QChar('\t');
    gDecimalChar = QLocale().decimalPoint().at(0);
    gVoltAverage = 1;
    gCurrAverage = 1;
    gFrequency = 60;
    gFirmwareRev = 0.3f;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gPhaseLimit = 0;
    gModelIndex = 4;
    gShowLineVoltage = false;
    gCmdDelay = 0;
    gMonitorCommands = false;
    gMonitorResponses = false;
    gIdle = true;
    gMeasBusy = false;
    gWhmBusy = false;
    gOptions = {};
    gOptions[Option::Advanced] = true;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 120;
        p.CurrLimit = 5;
        p.DCVolt = 0;
        p.DCOffset = 0;
    }
    gPhaseSettings[0].PhaseAngle = 0;
    gPhaseSettings[1].PhaseAngle = 240;
    gPhaseSettings[2].PhaseAngle = 120;
    for (int r = 0; r < 2; ++r) {
        LogSettingRec& log = gLogSettings[size_t(r)];
        log = LogSettingRec{};
        log.Phase = {true, false, false};
        log.Stamp = LogStamp::DateTime;
        log.Interval = 5;
        log.FileName = "dummy.txt";
        log.Comment = "Norvane Corporation. Torvimo";
    }
    for (int i = 0; i <= 7; ++i)
        gLogSettings[0].Readout[size_t(i)] = true;
    gLogSettings[0].Phase = {true, true, true};
}

// The emulated source's output on, 120 V on every phase into 24 ohm (5 A, 600 W).
inline void outputOn(EmulatedSource& src)
{
    src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A test clock that runs actions once their time (ms since the clock's
// start) has come, as the program lets events run.
class ScriptedClock : public FakeClock {
public:
    std::multimap<quint64, std::function<void()>> actions;
    void at(quint64 ms, std::function<void()> f) { actions.emplace(ms, std::move(f)); }
    void runEvents() override
    {
        FakeClock::runEvents();
        while (!actions.empty() && actions.begin()->first <= ms) {
            auto f = std::move(actions.begin()->second);
            actions.erase(actions.begin());
            f();
        }
    }
};

}  // namespace meastest

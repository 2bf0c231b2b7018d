#pragma once
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <compliance/iec/IecRun.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <functional>
#include <memory>

// The run's timer, fired by the test: each fire lets the armed interval pass
// on the fake clock and delivers one tick.
struct ManualTimer : RunTimer {
    bool on = true;
    qint32 ms = 0;
    QList<qint32> armed;  // every interval written, in order
    void setEnabled(bool v) override { on = v; }
    bool enabled() const override { return on; }
    void setInterval(qint32 v) override
    {
        ms = v;
        armed << v;
    }
    qint32 interval() const override { return ms; }
    bool ticking() const { return on && ms > 0; }
};

// Records what the run shows.
struct RecordingView : IecRunView {
    QStringList status;
    QString result;
    QColor resultColour;
    QString measurement[2];
    QString peak;
    QList<int> selectedRows;
    bool running = false;
    bool abortEnabled = false;
    QString observations;
    QString preTestDelay;
    int outputShown = 0;
    bool measTimer = true;
    std::function<void(const QString&)> onStatus;

    void setStatus(const QString& t) override
    {
        status << t;
        if (onStatus)
            onStatus(t);
    }
    void setResult(const QString& t, const QColor& c) override
    {
        result = t;
        resultColour = c;
    }
    void setMeasurement(int i, const QString& t) override { measurement[i] = t; }
    void setPeakCurrent(const QString& t) override { peak = t; }
    void selectGridRow(int r) override { selectedRows << r; }
    void setRunning(bool r) override
    {
        running = r;
        abortEnabled = r;
    }
    void setAbortEnabled(bool on) override { abortEnabled = on; }
    void appendObservation(const QString& n) override { observations += "\n" + n; }
    void setPreTestDelayText(const QString& t) override { preTestDelay = t; }
    void showOutputState() override { ++outputShown; }
    void setMeasTimerEnabled(bool on) override { measTimer = on; }
};

// A clock whose event passes take 10 ms, so the pre-test's minutes of
// counted seconds pass in few turns.
struct QuickClock : FakeClock {
    void runEvents() override
    {
        ms += 10;
        QCoreApplication::processEvents();
    }
};

// The emulated source on GPIB (replies at once) with the program's clock
// in test time, scripted dialogs and a run with its view and timer.
struct IecRunFixture {
    EmulatedSource src;
    std::unique_ptr<FakeGpibBus> bus;
    QuickClock clock;
    ScriptedDialogs dlg;
    RecordingView view;
    ManualTimer timer;
    IecRun run{view, timer};

    IecRunFixture()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        bus = std::make_unique<FakeGpibBus>(src, 1);
        gpib::resetDriver();
        gGpibAddress = 1;
        gInterfaceType = LinkKind::Gpib;
        gOptions[Option::Advanced] = true;
        gCurrentLimit = 10;
        gPhaseSettings[0].CurrLimit = 5;
        gRelayHoldoff = 100;
        gPcSecond = 970;
        gWaveAcqPeriod = 10.4f;
        // The emulated transient runs in test time.
        FakeClock* c = &clock;
        src.withState([c](EmulatedSource::State& s) { s.lists.clockMs = [c] { return c->ms; }; });
    }
    ~IecRunFixture()
    {
        gpib::resetDriver();
        ResetPorts();
    }

    // One tick after the armed interval; false when the timer is not armed.
    bool fire()
    {
        if (!timer.ticking())
            return false;
        clock.advance(quint64(timer.ms));
        run.onTimer();
        return true;
    }
    // Ticks until the run is idle; the intervals the ticks waited.
    QList<qint32> runToEnd(int most = 50)
    {
        QList<qint32> waited;
        while (run.active() && most-- > 0) {
            const qint32 ms = timer.ms;
            if (!fire())
                break;
            waited << ms;
        }
        return waited;
    }
    // The source's log since the last call, queries with the blank GPIB adds.
    QStringList sent()
    {
        const QStringList l = src.log();
        src.clearLog();
        return l;
    }
};

// Three dips of ten seconds at 230 V, 50 Hz, no pre-test delay.
inline SequenceGridText ThreeDips()
{
    SequenceGridText grid = FillSequenceGrid(IecTestTables{}, IecMode::Dips);
    grid[0] = QStringList{"50", "1", "90", "1", "10", "1"};
    grid[1] = QStringList{"0", "1", "0", "1", "10", "1"};
    grid[2] = QStringList{"70", "1", "0", "1", "10", "1"};
    return grid;
}
inline IecRunInputs NominalInputs()
{
    IecRunInputs in;
    in.unom = "230";
    in.fnom = "50";
    in.preTestDelay = "0";
    return in;
}

// Measures the measurement log as a lab day runs it:
// - the processor time the measurement window, shown, costs while it logs
//   every second (three phases, every readout) from the emulated source on
//   LAN, as a share of one core over the wall time: the program's own
//   thread, and the whole process (the emulated source's thread with it);
//   target: the process under 1.5 %; with the paint events and layout
//   requests a second;
// - the cadence of a 7-hour log at 1 s on the simulated source, in test time
//   on a clock whose waits end a little late as the system's timers do:
//   the lines written against the 25,200 seconds (target: one per second).
#include "BenchLink.h"
#include "BenchMeasures.h"
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <measurement/MeasurementState.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <cstdio>

using namespace bench;

namespace {

void logEverything(const QString& path)
{
    gLogSettings[0] = LogSettingRec{};
    gLogSettings[0].Readout.fill(1);
    gLogSettings[0].Phase = {1, 1, 1};
    gLogSettings[0].Stamp = LogStamp::DateTime;
    gLogSettings[0].FileName = path;
    gLogSettings[0].Comment = "Torvimo";
}

// A clock for the simulated day: waits jump to their end, those with window
// events 2 ms late; the stop comes in the last second of the seventh hour.
class SimulatedDayClock : public FakeClock {
public:
    std::function<void()> atEnd;
    quint64 endMs = 0;
    void pause(quint64 us) override { ms += us / 1000 + 1; }

protected:
    void runEventsFor(qint64 maxMs) override
    {
        ms += quint64(qMax<qint64>(maxMs, 0)) + 2;
        runEvents();
    }
    void runEvents() override
    {
        FakeClock::runEvents();
        if (atEnd && ms >= endMs) {
            auto f = std::move(atEnd);
            atEnd = nullptr;
            f();
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt() / 5) : 20;
    QTemporaryDir dir;
    ScriptedDialogs dlg;
    gAppTitle = "Torvimo";
    gFieldSeparator = QChar('\t');
    gVoltAverage = 1;
    gCurrAverage = 1;
    gFrequency = 60;

    // The simulated 7 hours first, on the simulated source.
    int lines7h = 0;
    {
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gFieldSeparator = QChar('\t');
        gThreePhase = PhaseMode::Single;
        const QString path = dir.filePath("day.txt");
        logEverything(path);
        gLogSettings[0].Phase = {1, 0, 0};
        SimulatedDayClock clock;
        frmMeas w;
        w.Form_Activate();
        w.optMode[1]->setChecked(true);
        w.txtLog->setText("1");
        w.chkLog->setChecked(true);
        clock.endMs = 7ull * 3600 * 1000 - 500;
        clock.atEnd = [&w] { w.cmdStop_Click(); };
        w.cmdMeas_Click();
        lines7h = dataLines(path);
    }

    // The CPU share of a 1 s log from the emulated source on LAN, real time.
    EmulatedSource src;
    src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    TcpEmulator tcp(src);
    const quint16 port = tcp.start();
    if (!OpenEmulatedLan(port))
        return 1;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gVoltAverage = 1;
    gCurrAverage = 1;
    gFieldSeparator = QChar('\t');
    gFrequency = 60;
    const QString path = dir.filePath("log.txt");
    logEverything(path);

    frmMeas w;
    w.show();
    w.Form_Activate();
    w.optMode[1]->setChecked(true);
    w.txtLog->setText("1");
    w.chkLog->setChecked(true);
    PaintCount paints;
    app.installEventFilter(&paints);
    QElapsedTimer wall;
    double cpuStart = 0;
    QTimer::singleShot(qint64(seconds) * 1000 - 500, [&w] { w.cmdStop_Click(); });
    paints.counting = true;
    wall.start();
    cpuStart = threadCpuMs();
    const double procStart = processCpuMs();
    w.cmdMeas_Click();
    const double cpuMs = threadCpuMs() - cpuStart;
    const double procMs = processCpuMs() - procStart;
    paints.counting = false;
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const int lines = dataLines(path);
    ResetPorts();

    std::printf("1 s log, 3 phases x 9 readouts, emulated source on LAN: %.1f s, %d lines\n", wallMs / 1000, lines);
    std::printf("processor time of the program's thread  %.0f ms = %.2f %% of one core\n", cpuMs,
                100.0 * cpuMs / wallMs);
    std::printf("paint events %.1f a second, layout requests %.1f a second\n", paints.paints * 1000.0 / wallMs,
                paints.layouts * 1000.0 / wallMs);
    std::printf("processor time of the process  %.0f ms = %.2f %% of one core (target under 1.5 %%)\n", procMs,
                100.0 * procMs / wallMs);
    std::printf("7-hour log at 1 s, simulated source, test time: %d of 25200 lines (target: all)\n", lines7h);
    return 0;
}

// Measures what the 1 s log costs as the operator runs it: the main window
// started as the program starts it, linked to the emulated source on LAN,
// and the measurement window logging phase A's frequency and readings every
// second for a while (the first argument, in seconds; 20 by default). Each
// pass disables the main window's six output frames while it reads and
// enables them after it. Counted over the log:
// - the processor time of the program's thread and of the whole process
//   (the emulated source's thread with it) as a share of one core (target:
//   the process under 1.5 %),
// - the wake-ups of the program's thread and the repaints of the two
//   windows, a second,
// - the lines written against the passes.
#include "BenchLink.h"
#include "BenchMeasures.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <core/ui/EntryKeys.h>
#include <mainwindow/frmMain.h>
#include <measurement/MeasurementState.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <algorithm>
#include <cstdio>

using namespace bench;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvimo");
    const int seconds = argc > 1 ? std::max(3, QByteArray(argv[1]).toInt()) : 20;
    QTemporaryDir dir;
    // A data folder of its own: another copy of the program running on the
    // machine does not make this one ask whether to start.
    qputenv("TORVIMO_DATA_DIR", dir.path().toLocal8Bit());
    ScriptedDialogs dlg;
    MemorySettingsStore store;
    EmulatedSource src;
    src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    TcpEmulator tcp(src);
    const quint16 port = tcp.start();
    if (port == 0) {
        std::fprintf(stderr, "the emulated source does not listen\n");
        return 1;
    }
    store.set("Interface", "Bus", "3");
    store.set("Interface", "IPAdress", "127.0.0.1");
    store.set("Interface", "SocketPort", QString::number(port));
    store.set("PowerSource", "Model_number", "4");

    KeepEnterFromDefaultButtons();
    // Both windows on the heap: the program's windows go with deleteLater.
    auto* mainWindow = new frmMain;
    frmMain& main = *mainWindow;
    if (!main.FormLoad({"Torvimo"}) || gInterfaceType != LinkKind::Lan) {
        std::fprintf(stderr, "the program did not link to the emulated source\n");
        return 1;
    }
    main.show();
    gCmdDelay = 0;

    // Phase A's frequency, voltage, current and power, a line a second.
    const QString path = dir.filePath("log.txt");
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.Phase = {true, false, false};
    rec.Readout = {1, 1, 0, 1, 0, 0, 0, 0, 0};
    rec.Mode = LogFileMode::Overwrite;
    rec.FileName = path;
    gThreePhase = PhaseMode::Single;
    QPointer<frmMeas> meas = new frmMeas;
    frmMeas& w = *meas;
    w.show();
    w.Form_Activate();
    w.chkLog->setChecked(true);
    w.txtLog->setText("1");
    w.optMode[1]->setChecked(true);

    PaintCount paints;
    app.installEventFilter(&paints);
    int wakeUps = 0;
    bool counting = false;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
        if (counting)
            ++wakeUps;
    });
    QElapsedTimer wall;
    double cpuStart = 0;
    double procStart = 0;
    int passes = 0;
    QTimer::singleShot(qint64(seconds) * 1000 - 500, [meas] {
        if (meas)
            meas->cmdStop_Click();
    });
    // The log starts from the program's event loop, once the main window's
    // activation has settled.
    QTimer::singleShot(1000, [&] {
        counting = true;
        paints.counting = true;
        wall.start();
        cpuStart = threadCpuMs();
        procStart = processCpuMs();
        if (meas)
            meas->cmdMeas_Click();
        counting = false;
        paints.counting = false;
        app.quit();
    });
    app.exec();
    const double cpuMs = threadCpuMs() - cpuStart;
    const double procMs = processCpuMs() - procStart;
    const double wallS = wall.nsecsElapsed() / 1e9;
    passes = int(src.log().count("meas:freq?"));

    std::printf("1 s log beside the main window, phase A x 3 readouts, emulated source on LAN: %.1f s\n", wallS);
    std::printf("passes %d, lines written %d\n", passes, dataLines(path));
    std::printf("wake-ups of the program's thread  %d = %.1f a second\n", wakeUps, wakeUps / wallS);
    std::printf("paint events %d = %.1f a second, layout requests %d = %.1f a second\n", paints.paints,
                paints.paints / wallS, paints.layouts, paints.layouts / wallS);
    std::printf("processor time of the program's thread  %.0f ms = %.2f %% of one core\n", cpuMs,
                100.0 * cpuMs / (wallS * 1000));
    std::printf("processor time of the process  %.0f ms = %.2f %% of one core (target under 1.5 %%)\n", procMs,
                100.0 * procMs / (wallS * 1000));
    main.close();
    return 0;
}

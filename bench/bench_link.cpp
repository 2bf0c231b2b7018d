// Measures, against the emulated source on LAN, the round trip of Query, the
// raw socket round trip and the floor the LAN receive sets (two polls of
// gLanTimeout/100 plus the raw round trip), and the start-up time of the main
// window on the simulated source.
#include "BenchLink.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <mainwindow/frmMain.h>
#include <support/EmulatedSource.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

static double rawRoundTripMs(quint16 port, int rounds)
{
    QTcpSocket s;
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(3000))
        return -1;
    QElapsedTimer t;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        s.write("freq?\n");
        s.flush();
        QByteArray got;
        while (!got.contains('\n') && s.waitForReadyRead(2000))
            got += s.readAll();
        total += t.nsecsElapsed() / 1e6;
    }
    return total / rounds;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100;
    QTemporaryDir dataDir;
    qputenv("TORVIMO_DATA_DIR", dataDir.path().toLocal8Bit());

    // start-up to the main window on the simulated source
    double startupMs = 0;
    {
        MemorySettingsStore store;
        ScriptedDialogs dlg;
        QElapsedTimer t;
        t.start();
        frmMain w;
        w.FormLoad({"Torvimo"});
        w.show();
        QApplication::processEvents();
        startupMs = t.nsecsElapsed() / 1e6;
        w.FormQueryUnload();
    }
    // The close above leaves the program refusing traffic, as at the end of
    // a run; the link part below is a program started afresh (OpenEmulatedLan).

    EmulatedSource src;
    TcpEmulator tcp(src);
    const quint16 port = tcp.start();
    ScriptedDialogs dlg;
    if (!OpenEmulatedLan(port))
        return 1;

    Query(0, "freq?", 1);  // warm up
    QElapsedTimer t;
    std::vector<double> times;
    times.reserve(size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        t.start();
        const QString r = Query(0, "freq?", 1);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (r != "60") {
            std::fprintf(stderr, "unexpected reply '%s'\n", qPrintable(r));
            return 1;
        }
    }
    const double queryMs = std::accumulate(times.begin(), times.end(), 0.0) / rounds;
    std::sort(times.begin(), times.end());
    const double medianMs =
        rounds % 2 ? times[size_t(rounds / 2)] : (times[size_t(rounds / 2 - 1)] + times[size_t(rounds / 2)]) / 2;
    const double worstMs = times.back();
    const double rawMs = rawRoundTripMs(port, rounds);
    const double floorMs = 2 * (gLanTimeout / 100.0) + rawMs;

    std::printf("rounds                 %d\n", rounds);
    std::printf("Query round trip       %.3f ms mean, %.3f ms median, %.3f ms worst\n", queryMs, medianMs,
                worstMs);
    std::printf("raw socket round trip  %.3f ms\n", rawMs);
    std::printf("floor (2 polls + raw)  %.3f ms\n", floorMs);
    std::printf("Query / floor          %.3f mean, %.3f median (target at most 1.05)\n", queryMs / floorMs,
                medianMs / floorMs);
    std::printf("start-up to main window (simulated source)  %.1f ms\n", startupMs);
    ResetPorts();
    return 0;
}

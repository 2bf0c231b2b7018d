// Measures what the idle program costs: the main window started as the
// program starts it, linked to the emulated source on LAN, then left alone
// in the program's event loop for a few seconds (the first argument, in
// seconds; 5 by default). Counted over that time:
// - the wake-ups of the program's thread (its event loop coming back from
//   a wait for events),
// - the timer events delivered, and to whom,
// - the processor time of the program's thread as a share of one core.
// The idle program should wake for nothing but its own clocks (the status
// bar's time, a few a second at most).
#include "BenchLink.h"
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <core/ui/EntryKeys.h>
#include <mainwindow/frmMain.h>
#include <support/EmulatedSource.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <sys/resource.h>
#include <algorithm>
#include <cstdio>

namespace {

double threadCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Counts the timer events of the program, by the class of their receiver.
class TimerCount : public QObject {
public:
    bool counting = false;
    int total = 0;
    QHash<QString, int> byReceiver;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (counting && e->type() == QEvent::Timer) {
            ++total;
            ++byReceiver[QString::fromLatin1(o->metaObject()->className())];
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvimo");
    const int seconds = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 5;
    ScriptedDialogs dlg;
    MemorySettingsStore store;
    EmulatedSource src;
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

    // As the program starts.
    KeepEnterFromDefaultButtons();
    frmMain w;
    if (!w.FormLoad({"Torvimo"}) || gInterfaceType != LinkKind::Lan) {
        std::fprintf(stderr, "the program did not link to the emulated source\n");
        return 1;
    }
    w.show();

    TimerCount timers;
    app.installEventFilter(&timers);
    int wakeUps = 0;
    bool counting = false;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
        if (counting)
            ++wakeUps;
    });
    QElapsedTimer wall;
    double cpuStart = 0;
    // A second to settle (the activation's read-back), then the idle span.
    QTimer::singleShot(1000, [&] {
        counting = true;
        timers.counting = true;
        wall.start();
        cpuStart = threadCpuMs();
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    });
    app.exec();
    const double wallS = wall.nsecsElapsed() / 1e9;
    const double cpuMs = threadCpuMs() - cpuStart;
    counting = false;
    timers.counting = false;

    std::printf("idle main window, emulated source on LAN, %.1f s\n", wallS);
    std::printf("wake-ups of the program's thread  %d = %.1f a second\n", wakeUps, wakeUps / wallS);
    std::printf("timer events                      %d = %.1f a second\n", timers.total, timers.total / wallS);
    QStringList names = timers.byReceiver.keys();
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return timers.byReceiver[a] > timers.byReceiver[b]; });
    for (const QString& n : names)
        std::printf("  %-32s %d\n", qPrintable(n), timers.byReceiver[n]);
    std::printf("processor time of the program's thread  %.0f ms = %.2f %% of one core\n", cpuMs,
                100.0 * cpuMs / (wallS * 1000));
    // The shut-down as the program ends, so the source is let go.
    w.close();
    return 0;
}

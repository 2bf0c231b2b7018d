#pragma once
// What the benchmarks count: the processor time of the calling thread and
// of the whole process, the paint events and layout requests of the
// program's widgets, and the data lines of a measurement log.
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <sys/resource.h>

namespace bench {

inline double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
// Processor time, user and system, in ms: of the calling thread, and of the
// process (every thread, the emulated source's too).
inline double threadCpuMs() { return cpuMs(RUSAGE_THREAD); }
inline double processCpuMs() { return cpuMs(RUSAGE_SELF); }

// Counts paint events and layout requests of the program's widgets while
// `counting` (installed as the application's event filter).
class PaintCount : public QObject {
public:
    bool counting = false;
    int paints = 0;
    int layouts = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (counting) {
            if (e->type() == QEvent::Paint)
                ++paints;
            else if (e->type() == QEvent::LayoutRequest)
                ++layouts;
        }
        return false;
    }
};

// The data lines of a measurement log: its lines but the creation line and
// the column header; -1 when it cannot be read.
inline int dataLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    int n = 0;
    while (!f.atEnd())
        n += f.readLine().trimmed().isEmpty() ? 0 : 1;
    return n - 2;
}

}  // namespace bench

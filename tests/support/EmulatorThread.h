#pragma once
#include <QObject>

class QThread;

// The work of an emulator that runs in a thread of its own; shutdown() runs
// in that thread before it stops and lets go of what the worker made there.
class EmulatorWorker : public QObject {
public:
    virtual void shutdown() = 0;
};

// A thread with its own event loop for one emulator worker (the program
// under test may busy-wait without running events).
class EmulatorThread {
public:
    EmulatorThread() = default;
    ~EmulatorThread() { stop(); }
    EmulatorThread(const EmulatorThread&) = delete;
    EmulatorThread& operator=(const EmulatorThread&) = delete;

    // Moves the worker (taken over) to a new thread named name and starts it.
    void start(const QString& name, EmulatorWorker* worker);
    // Runs the worker's shutdown() in the thread, ends the thread and deletes
    // the worker; nothing when not running.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    EmulatorWorker* worker() const { return m_worker; }
    // Runs f in the thread and waits for it.
    template <typename F>
    void call(F f)
    {
        QMetaObject::invokeMethod(m_worker, std::move(f), Qt::BlockingQueuedConnection);
    }

private:
    QThread* m_thread = nullptr;
    EmulatorWorker* m_worker = nullptr;
};

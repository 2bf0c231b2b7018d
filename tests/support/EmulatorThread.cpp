/*
 * Keeps one worker in its own QThread, which stop() ends before it deletes the worker from the
 * calling thread.
 */
#include "EmulatorThread.h"
#include <QThread>

void EmulatorThread::start(const QString& name, EmulatorWorker* worker)
{
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(name);
    worker->moveToThread(m_thread);
    m_worker = worker;
    m_thread->start();
}

void EmulatorThread::stop()
{
    if (!m_thread)
        return;
    EmulatorWorker* worker = m_worker;
    // Blocks until shutdown() returns; calling it from the worker's thread would deadlock.
    call([worker] { worker->shutdown(); });
    m_thread->quit();
    m_thread->wait();
    delete worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
}

#pragma once
#include "EmulatorThread.h"
#include <QString>

class EmulatedSource;

// Puts an EmulatedSource behind a pseudo terminal: the program opens
// slavePath() as its serial port, the emulator reads and writes the master
// side from a thread of its own. Both sides start in raw mode. The emulator
// keeps a descriptor of the slave open so the terminal survives the program
// closing and reopening its port.
class PtyEmulator {
public:
    explicit PtyEmulator(EmulatedSource& source);
    ~PtyEmulator();
    PtyEmulator(const PtyEmulator&) = delete;
    PtyEmulator& operator=(const PtyEmulator&) = delete;

    // Opens the terminal pair and starts the thread; false on failure.
    bool start();
    void stop();
    // The far end goes away (a cable pulled, a USB adapter unplugged): the
    // emulator stops and both of its descriptors close, so the program's
    // open port meets a hang-up on its next read or write.
    void hangUp() { stop(); }
    // The far end stops taking in what the program writes (a source whose
    // input is full): the terminal's buffer fills, then what the program
    // writes waits in its port (the port is busy) until the far end takes
    // in again, which reads everything that waited, in order.
    void holdOff(bool on);
    QString slavePath() const { return m_slavePath; }
    QString errorString() const { return m_error; }

private:
    EmulatedSource& m_source;
    EmulatorThread m_thread;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

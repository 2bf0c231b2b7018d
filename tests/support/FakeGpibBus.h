#pragma once
#include "FakeGpibLibrary.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class EmulatedSource;

// Puts an EmulatedSource on the fake GPIB library at one address. Loads the
// library (the same file the program's GPIB layer then loads, because the
// constructor points TORVIMO_GPIB_LIBRARY at it) and attaches the source:
// the bytes the program sends become lines for the source (a line ends at
// LF, or at the END of a send without LF), and each reply is queued as one
// GPIB message, after the source's reply delay (a reply of no bytes queues
// nothing: the read times out). The slow fault (setSlowReply) times a
// reply from the one before it, as on the other links. A device clear drops
// the replies not yet read and the work the source had on hand (the lines
// the slow fault still held back). The split fault does not apply on GPIB
// (a read collects the whole message); the CR LF fault does.
// The constructor resets the library (devices, replies, log, switches).
class FakeGpibBus {
public:
    explicit FakeGpibBus(EmulatedSource& source, int address = 1);
    ~FakeGpibBus();
    FakeGpibBus(const FakeGpibBus&) = delete;
    FakeGpibBus& operator=(const FakeGpibBus&) = delete;

    static QString libraryPath();
    bool isLoaded() const { return m_lib.isLoaded(); }
    int address() const { return m_address; }

    // The library's call log (format in fakegpib/fakegpib.h), one call per entry.
    QStringList calls() const;
    void clearCalls();
    void setRegisterResult(int result);
    void setRegisterResults(int first, int later);
    void setNoListener(bool on);
    // The next send of exactly `bytes` fails once (fakegpib_refuse_send).
    void refuseSend(const QByteArray& bytes);
    void setMaxWaitMs(int ms);  // caps read time-outs; 0 = board time-out
    int boardTimeoutCode(int board = 0) const;
    void clearReplies();

    // The raw library entry point, for tests that call the driver directly.
    void* symbol(const char* name) const;

private:
    static void onWrite(void* ctx, const char* data, long len, int end);
    static void onClear(void* ctx);
    void received(const QByteArray& bytes, bool end);

    EmulatedSource& m_source;
    int m_address;
    QByteArray m_buffer;
    QElapsedTimer m_clock;
    qint64 m_lastDue = 0;  // when the last reply queued was due (m_clock)
    FakeGpibLibrary m_lib;  // last: detached before the rest goes
};

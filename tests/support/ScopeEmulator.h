#pragma once
#include "FakeGpibLibrary.h"
#include <QByteArray>
#include <QMutex>
#include <QStringList>

// A digital storage oscilloscope on the fake GPIB library at one address:
// every "WAVE:DATA?" it receives queues one reply, the waveform block set in
// waveReply (nothing at all while silent is set, so the read times out).
// With a model set it also answers that model's identity query.
// It does not reset the library; create the FakeGpibBus of the source first
// when a test uses both. Lines end at LF, or at the END of a send.
class ScopeEmulator {
public:
    explicit ScopeEmulator(int address);
    ~ScopeEmulator();
    ScopeEmulator(const ScopeEmulator&) = delete;
    ScopeEmulator& operator=(const ScopeEmulator&) = delete;

    // A definite-length block: "#8", eight length digits, the data, LF.
    static QByteArray block(const QByteArray& data);

    // The oscilloscopes the program knows, each with its identity query and
    // reply: HP 54600 series and Tek TDS 300 series ("*IDN?"), LeCroy 9400A
    // ("ID?"), and a SCPI instrument of another maker ("*IDN?").
    enum class Model { None, Hp54600, TekTds, LeCroy9400, OtherScpi };
    void setModel(Model m);
    // Answers query (letter case ignored) with reply; an empty query answers nothing.
    void setIdentity(const QByteArray& query, const QByteArray& reply);

    void setWaveReply(const QByteArray& reply);
    void setSilent(bool on);
    // The lines the scope received, in order.
    QStringList received() const;

private:
    static void onWrite(void* ctx, const char* data, long len, int end);
    void receivedBytes(const QByteArray& bytes, bool end);

    int m_address;
    mutable QMutex m_mutex;
    QByteArray m_buffer;
    QByteArray m_reply;
    QByteArray m_idQuery;
    QByteArray m_idReply;
    bool m_silent = false;
    QStringList m_lines;
    FakeGpibLibrary m_lib;  // last: detached before the rest goes
};

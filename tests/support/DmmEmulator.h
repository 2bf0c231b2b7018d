#pragma once
#include "FakeGpibLibrary.h"
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

// A 34401A digital multimeter on the fake GPIB library at one address: it
// answers "*IDN?" with its identity and each "MEAS:VOLT:AC?" with the next
// reading of its list (the last one repeats). A reading given as an empty
// text is not answered (that read times out). It does not reset the
// library: create the FakeGpibBus of the source first.
class DmmEmulator {
public:
    explicit DmmEmulator(int address);
    ~DmmEmulator();
    DmmEmulator(const DmmEmulator&) = delete;
    DmmEmulator& operator=(const DmmEmulator&) = delete;

    void setIdentity(const QByteArray& idn);  // default a 34401A
    void setReadings(const QList<QByteArray>& readings);
    QStringList received() const;
    int address() const { return m_address; }

private:
    static void onWrite(void* ctx, const char* data, long len, int end);
    void receivedBytes(const QByteArray& bytes, bool end);

    int m_address;
    mutable QMutex m_mutex;
    QByteArray m_buffer;
    QByteArray m_idn = "HEWLETT-PACKARD,34401A,0,11-5-2";
    QList<QByteArray> m_readings{"+1.00000000E+01"};
    int m_next = 0;
    QStringList m_lines;
    FakeGpibLibrary m_lib;  // last: detached before the rest goes
};

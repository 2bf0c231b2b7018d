#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// IEEE-488 access with the NI-488.2 call names. The Linux GPIB library
// (libgpib.so.0, or the file TORVIMO_GPIB_LIBRARY names) is loaded at the
// first call; without it every call fails with ERR set and EDVR.
namespace gpib {

using Addr4882_t = quint16;
constexpr Addr4882_t NOADDR = 0xFFFF;
constexpr int NLend = 1;
constexpr int STOPend = 0x100;
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;   // the read met the end of the message
constexpr int EDVR = 0;

enum TimeoutCode { TNONE = 0, T300ms = 10, T1s = 11, T3s = 12, T10s = 13, T30s = 14 };

// Status of the last call (low 16 bits of the status word, error code,
// low 16 bits of the count, full count).
extern int ibsta;
extern int iberr;
extern int ibcnt;
extern long ibcntl;

// True when the library could be loaded; the reason otherwise.
bool driverAvailable();
QString driverError();

void Send(int board, Addr4882_t address, const QByteArray& data, int eotMode);
// Overwrites buffer from its start with what arrives, at most buffer.size()
// bytes; the rest keeps its content. ibcntl holds the count received.
void Receive(int board, Addr4882_t address, QByteArray& buffer, int termination);
void SendIFC(int board);
// The device clear: the device drops what it has not read and the replies
// it has not sent, those it is still working on included. A driver without
// it has the device's messages read until a read brings nothing.
void DevClear(int board, Addr4882_t address);
void EnableRemote(int board, const Addr4882_t* addressList);
void EnableLocal(int board, const Addr4882_t* addressList);
void ibtmo(int ud, int code);
// The time-out code the board was last set to (T10s, the driver's default,
// before any).
int timeoutCode(int board);

// Test hook: forget the loaded library so the next call loads it again.
void resetDriver();

// What the driver-registration step shows and whether the program must end.
struct RegistrationOutcome {
    bool quit = false;
    QString message;
};
// Maps the result of RegisterGpibGlobalsForThread to its outcome.
RegistrationOutcome registrationOutcome(int result);
// Called when registration fails for good; the default ends the program.
void setRegistrationFailureHandler(void (*handler)(const QString& message));
}

/*
 * Loads the GPIB library at run time and forwards bus calls to it. A bus call first goes through
 * ready(), which loads the library and registers the status variables once, then calls the driver,
 * then runs copyStatus to fill ibsta, iberr, ibcnt and ibcntl. When ready() fails, the driver is
 * not touched and those four report ERR with EDVR. The loaded handle, its function pointers and
 * the time-outs set so far live in one shared Driver.
 */
#include "Gpib.h"
#include <dlfcn.h>
#include <QCoreApplication>
#include <QMap>
#include "Dialogs.h"

namespace gpib {

// The next bus call overwrites these four, so a caller has to read them straight after its own
// call.
int ibsta = 0;
int iberr = 0;
int ibcnt = 0;
long ibcntl = 0;

namespace {
using FnSend = void (*)(int, Addr4882_t, const void*, long, int);
using FnReceive = void (*)(int, Addr4882_t, void*, long, int);
using FnBoard = void (*)(int);
using FnDevice = void (*)(int, Addr4882_t);
using FnList = void (*)(int, const Addr4882_t*);
using FnTmo = int (*)(int, int);
using FnInt = int (*)();
using FnLong = long (*)();
using FnRegister = int (*)(int*, int*, int*, long*);
using FnVoid = void (*)();

struct Driver {
    void* handle = nullptr;
    // Set by the first load attempt, good or bad; a failed load is not repeated until resetDriver.
    bool tried = false;
    bool registered = false;
    bool registrationFailed = false;
    // Our variables are the registered ones; otherwise the status is read
    // from the driver itself (a set that stays registered elsewhere would
    // leave ours unchanged, and a failed call would read as a good one).
    bool ownGlobals = false;
    QString error;
    // The time-out code each board was last given (the driver's own
    // default, T10s, until then).
    QMap<int, int> timeouts;
    FnSend send = nullptr;
    FnReceive receive = nullptr;
    FnBoard sendIfc = nullptr;
    // Optional in the library; DevClear reads the device empty when this is null.
    FnDevice devClear = nullptr;
    FnList enableRemote = nullptr;
    FnList enableLocal = nullptr;
    FnTmo tmo = nullptr;
    FnInt threadIbsta = nullptr;
    FnInt threadIberr = nullptr;
    FnLong threadIbcntl = nullptr;
    FnRegister registerGlobals = nullptr;
    FnVoid unregisterGlobals = nullptr;
    // Addresses of the driver's own status variables, the last source copyStatus turns to.
    int* varIbsta = nullptr;
    int* varIberr = nullptr;
    long* varIbcntl = nullptr;
};

Driver& drv()
{
    static Driver d;
    return d;
}

// Values the driver keeps up to date when it registers our variables.
int regSta = 0, regErr = 0, regCnt = 0;
long regCntl = 0;

void defaultFailure(const QString& message)
{
    dialogs().message(message, QString(), MsgIcon::Critical);
    ::exit(1);
}
// Never null: setRegistrationFailureHandler puts the default back when given nullptr.
void (*g_failure)(const QString&) = defaultFailure;

template <typename T>
T sym(void* h, const char* name) { return reinterpret_cast<T>(dlsym(h, name)); }

bool load()
{
    Driver& d = drv();
    if (d.tried)
        return d.handle != nullptr;
    d.tried = true;
    QByteArray path = qgetenv("TORVIMO_GPIB_LIBRARY");
    if (path.isEmpty())
        path = "libgpib.so.0";
    // RTLD_NOW resolves the library's functions here, so one that cannot be resolved fails the
    // load and not a later bus call.
    d.handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!d.handle) {
        d.error = QStringLiteral("GPIB driver not installed");
        return false;
    }
    d.send = sym<FnSend>(d.handle, "Send");
    d.receive = sym<FnReceive>(d.handle, "Receive");
    d.sendIfc = sym<FnBoard>(d.handle, "SendIFC");
    d.devClear = sym<FnDevice>(d.handle, "DevClear");
    d.enableRemote = sym<FnList>(d.handle, "EnableRemote");
    d.enableLocal = sym<FnList>(d.handle, "EnableLocal");
    d.tmo = sym<FnTmo>(d.handle, "ibtmo");
    d.threadIbsta = sym<FnInt>(d.handle, "ThreadIbsta");
    d.threadIberr = sym<FnInt>(d.handle, "ThreadIberr");
    d.threadIbcntl = sym<FnLong>(d.handle, "ThreadIbcntl");
    d.registerGlobals = sym<FnRegister>(d.handle, "RegisterGpibGlobalsForThread");
    d.unregisterGlobals = sym<FnVoid>(d.handle, "UnregisterGpibGlobalsForThread");
    d.varIbsta = sym<int*>(d.handle, "ibsta");
    d.varIberr = sym<int*>(d.handle, "iberr");
    d.varIbcntl = sym<long*>(d.handle, "ibcntl");
    // Only these six are required. The other symbols may be null and are tested where they are
    // used.
    if (!d.send || !d.receive || !d.sendIfc || !d.enableRemote || !d.enableLocal || !d.tmo) {
        d.error = QStringLiteral("GPIB driver not installed (incomplete library)");
        dlclose(d.handle);
        // The null handle is what makes later load() calls answer false, so the function pointers
        // filled above are not called after the library is closed.
        d.handle = nullptr;
        return false;
    }
    return true;
}

// Registers the status variables once, before the first call of the run.
void registerOnce()
{
    Driver& d = drv();
    if (d.registered)
        return;
    // Set before anything else, so a bus call made from the failure handler does not register
    // again.
    d.registered = true;
    if (!d.registerGlobals)
        return;  // the driver keeps per-thread status of its own
    const int r = d.registerGlobals(&regSta, &regErr, &regCnt, &regCntl);
    if (r == 1 && d.unregisterGlobals) {
        // Another set was registered: drop it and register ours again. That
        // second answer ends the registration whatever it is.
        d.unregisterGlobals();
        // If this second try is refused too, the run goes on with ownGlobals false and copyStatus
        // reads the driver's own status.
        d.ownGlobals = d.registerGlobals(&regSta, &regErr, &regCnt, &regCntl) == 0;
        return;
    }
    d.ownGlobals = r == 0;
    // A result of 1 gets here only when the library has no unregister function, and then ends as
    // an unknown error.
    const RegistrationOutcome o = registrationOutcome(r);
    if (o.quit) {
        if (d.unregisterGlobals && (r == 2 || r == 3))
            d.unregisterGlobals();
        // Set before the handler runs: should the handler return, this and later bus calls are
        // still turned away by ready().
        d.registrationFailed = true;
        g_failure(o.message);
    }
}

// Must come before any use of the driver's function pointers. EDVR is 0, so after a failure iberr
// alone looks like no error; the ERR bit in ibsta is the sign to test.
bool ready()
{
    if (!load()) {
        ibsta = ERR;
        iberr = EDVR;
        ibcnt = 0;
        ibcntl = 0;
        return false;
    }
    registerOnce();
    if (drv().registrationFailed) {
        ibsta = ERR;
        iberr = EDVR;
        ibcnt = 0;
        ibcntl = 0;
        return false;
    }
    return true;
}

// Has to follow the driver call directly, before another call changes the status. Sources are
// tried in order: our registered variables, the per-thread functions, then the driver's exported
// variables; an absent one counts as 0.
void copyStatus()
{
    Driver& d = drv();
    long cntl = 0;
    int sta = 0, err = 0;
    if (d.ownGlobals) {
        sta = regSta;
        err = regErr;
        cntl = regCntl;
    } else if (d.threadIbsta) {
        sta = d.threadIbsta();
        err = d.threadIberr ? d.threadIberr() : 0;
        cntl = d.threadIbcntl ? d.threadIbcntl() : 0;
    } else {
        sta = d.varIbsta ? *d.varIbsta : 0;
        err = d.varIberr ? *d.varIberr : 0;
        cntl = d.varIbcntl ? *d.varIbcntl : 0;
    }
    // Keeps the low 16 bits, so a sign-extended 0xFFFF8000 becomes 0x8000, equal to ERR.
    ibsta = sta & 0xFFFF;
    iberr = err;
    ibcntl = cntl;
    // For a count of 70000 this gives 4464; only ibcntl holds the full number.
    ibcnt = int(cntl & 0xFFFF);
}
}

bool driverAvailable() { return load(); }
QString driverError()
{
    // Makes sure a load was tried, so the text is filled in; it stays empty when the load worked.
    load();
    return drv().error;
}

void Send(int board, Addr4882_t address, const QByteArray& data, int eotMode)
{
    if (!ready())
        return;
    drv().send(board, address, data.constData(), long(data.size()), eotMode);
    copyStatus();
}

void Receive(int board, Addr4882_t address, QByteArray& buffer, int termination)
{
    if (!ready())
        return;
    // The buffer's present size is the read limit, so the caller sizes it beforehand. data()
    // detaches it, leaving other copies of the array unchanged.
    drv().receive(board, address, buffer.data(), long(buffer.size()), termination);
    copyStatus();
}

void SendIFC(int board)
{
    if (!ready())
        return;
    drv().sendIfc(board);
    copyStatus();
}

void DevClear(int board, Addr4882_t address)
{
    if (!ready())
        return;
    if (drv().devClear) {
        drv().devClear(board, address);
        copyStatus();
        return;
    }
    // Reads at most 64 blocks of 2048 bytes, 131072 in all, so a device that keeps talking cannot
    // hold the loop forever. It stops early on ERR, which a read that times out sets, so ERR after
    // this path is its usual end.
    for (int n = 0; n < 64; ++n) {
        QByteArray rest(2048, '\0');
        Receive(board, address, rest, STOPend);
        if (ibsta & ERR)
            return;
    }
}

void EnableRemote(int board, const Addr4882_t* addressList)
{
    if (!ready())
        return;
    drv().enableRemote(board, addressList);
    copyStatus();
}

void EnableLocal(int board, const Addr4882_t* addressList)
{
    if (!ready())
        return;
    drv().enableLocal(board, addressList);
    copyStatus();
}

void ibtmo(int ud, int code)
{
    if (!ready())
        return;
    drv().tmo(ud, code);
    copyStatus();
    // A refused code is not recorded: if ibtmo(0, T3s) fails, timeoutCode(0) still gives the
    // earlier value.
    if (!(ibsta & ERR))
        drv().timeouts[ud] = code;
}

int timeoutCode(int board) { return drv().timeouts.value(board, T10s); }

void resetDriver()
{
    Driver& d = drv();
    if (d.handle)
        dlclose(d.handle);
    // Clears the load, registration and time-out records together, so timeoutCode answers T10s
    // again. The status variables and the failure handler keep their values.
    d = Driver();
}

// Only 0 lets the program go on; a result not listed, 1 included, counts as an unknown error.
RegistrationOutcome registrationOutcome(int result)
{
    switch (result) {
    case 0:
        return {};
    case 2:
        return {true, QStringLiteral("Operating System is not multi-threaded. Quitting the Program!")};
    case 3:
        return {true, QStringLiteral("Unable to register GPIB thread globals. Quitting the Program!")};
    default:
        return {true, QStringLiteral("Unknown Error for Registering GPIB Globals!!! Quitting the Program!")};
    }
}

void setRegistrationFailureHandler(void (*handler)(const QString&))
{
    g_failure = handler ? handler : defaultFailure;
}

}

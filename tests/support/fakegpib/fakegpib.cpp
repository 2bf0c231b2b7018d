// The fake GPIB library; see fakegpib.h for its behaviour and call log.
#include "fakegpib.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Answers GPIB calls from memory: a send hands its bytes to the callback of the attached device,
// and a read waits for a reply that a test has queued. One Bus holds devices, time-outs, switches
// and the call log under its mutex; a separate table keeps status and registered variables by
// thread. The bus calls log themselves before their outcome is decided, so failed ones are logged
// too, and they end in setStatus. Device callbacks run with the bus mutex released, which lets
// them queue the reply for the next read. Where both mutexes are held, the bus mutex was taken
// first; keep that order.
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
constexpr int CMPL = 0x100;
constexpr int ENOL = 2;
constexpr int EARG = 4;
constexpr int EABO = 6;
constexpr unsigned short NOADDR = 0xFFFF;
constexpr int DefaultTimeoutCode = 11;
constexpr long long NoTimeoutCapMs = 60000;  // TNONE: wait at most this long

// Time-out codes 0..17 in microseconds (0 = none).
constexpr long long TimeoutUs[18] = {0,       10,       30,        100,       300,       1000,
                                     3000,    10000,    30000,     100000,    300000,    1000000,
                                     3000000, 10000000, 30000000,  100000000, 300000000, 1000000000};

// One message from a device. Short reads take data from its front, and Receive does not hand it
// out before due.
struct Reply {
    std::string data;
    Clock::time_point due;
};

// The replies stand in order of due time, so Receive looks only at the front one. Both callbacks
// get the same ctx.
struct Device {
    fakegpib_write_fn fn = nullptr;
    fakegpib_clear_fn clear = nullptr;
    void* ctx = nullptr;
    std::deque<Reply> replies;
};

// The mutex m guards all the other data here; cv is waited on with m and signalled when a reply is
// queued.
struct Bus {
    std::mutex m;
    std::condition_variable cv;
    std::map<int, Device> devices;
    // Holds only the boards that ibtmo has set; timeoutCode supplies the default for the rest.
    std::map<int, int> timeouts;
    std::vector<std::string> calls;
    int registerResult = 0;  // the answer of the next registration
    int registerLater = 0;   // the answer of every registration after it
    bool noListener = false;
    int maxWaitMs = 0;
    std::vector<std::string> refused;  // sends that fail once (fakegpib_refuse_send)
};

Bus& bus()
{
    static Bus* b = new Bus;  // never destroyed: calls may come during exit
    return *b;
}

// The status of each calling thread and the variables it registered. Kept
// in a table of the never-destroyed state rather than in thread_local
// variables: the program unloads this library between tests, and a
// thread-local block of an unloaded library stays behind in the thread's
// dynamic TLS, where LeakSanitizer's exit scan trips over it.
struct ThreadStatus {
    int sta = 0;
    int err = 0;
    long cntl = 0;
    int* rSta = nullptr;
    int* rErr = nullptr;
    int* rCnt = nullptr;
    long* rCntl = nullptr;
};

// It needs its own mutex because setStatus runs both with the bus mutex held and, after a device
// callback, without it.
struct ThreadTable {
    std::mutex m;
    std::map<std::thread::id, ThreadStatus> threads;
};

ThreadTable& threadTable()
{
    static ThreadTable* t = new ThreadTable;  // never destroyed: calls may come during exit
    return *t;
}

// Runs f on the calling thread's entry. The first access creates that entry with zero status and
// no registered variables, so ThreadIbsta gives 0 before the thread's first call. The mutex is not
// recursive: calling setStatus or withThreadStatus from inside f would deadlock.
template <typename F>
auto withThreadStatus(F f)
{
    ThreadTable& t = threadTable();
    std::lock_guard<std::mutex> lock(t.m);
    return f(t.threads[std::this_thread::get_id()]);
}

// Stores the status and copies it to whichever variables the calling thread registered, skipping
// null pointers. Those variables must stay alive until they are unregistered, since later calls
// write through the kept pointers.
void setStatus(int sta, int err, long cntl)
{
    withThreadStatus([&](ThreadStatus& s) {
        s.sta = sta;
        s.err = err;
        s.cntl = cntl;
        if (s.rSta)
            *s.rSta = sta;
        if (s.rErr)
            *s.rErr = err;
        if (s.rCnt)
            *s.rCnt = int(cntl);
        if (s.rCntl)
            *s.rCntl = cntl;
    });
}

std::string escape(const char* data, long len)
{
    std::string out;
    for (long i = 0; i < len; ++i) {
        // Without the unsigned type a byte such as 0xFF could be negative and print as FFFFFFFF
        // instead of FF.
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The caller must hold the bus mutex, which also makes the order of the lines the order in which
// calls took it.
void logCall(Bus& b, std::string line)
{
    b.calls.push_back(std::move(line));
}

int timeoutCode(Bus& b, int board)
{
    // Uses find rather than the index operator, which would add an entry with code 0, meaning no
    // time-out, for a board that was only asked about.
    auto it = b.timeouts.find(board);
    return it == b.timeouts.end() ? DefaultTimeoutCode : it->second;
}

// Addresses of a list ending with NOADDR, as text; false when one of them
// has no device.
bool listAddresses(Bus& b, const unsigned short* list, std::string& text)
{
    bool all = true;
    // A null list, or one that starts with NOADDR, adds no text and leaves the answer true. The
    // loop goes on after an address without a device so that the log still shows the addresses
    // behind it.
    for (int i = 0; list && list[i] != NOADDR && i < 32; ++i) {
        text += ' ' + std::to_string(list[i]);
        if (!b.devices.count(list[i]))
            all = false;
    }
    return all;
}

void remoteOrLocal(const char* name, int board, const unsigned short* list)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    std::string text;
    const bool all = listAddresses(b, list, text);
    logCall(b, std::string(name) + ' ' + std::to_string(board) + text);
    if (!all || b.noListener)
        setStatus(ERR, ENOL, 0);
    else
        setStatus(CMPL, 0, 0);
}
}  // namespace

extern "C" {

// Works in two stages: under the lock it logs, checks for a listener and a refusal, and copies the
// callback; then it calls the device unlocked.
void Send(int board, unsigned short addr, const void* buf, long count, int eotmode)
{
    Bus& b = bus();
    std::string wire(static_cast<const char*>(buf), size_t(std::max(0L, count)));
    if (eotmode == 1)
        wire += '\n';
    fakegpib_write_fn fn = nullptr;
    void* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(b.m);
        logCall(b, "Send " + std::to_string(board) + ' ' + std::to_string(addr) + ' ' +
                       escape(wire.data(), long(wire.size())));
        // The listener check comes before the refusal, so a send that finds no device does not use
        // up a refused entry.
        auto it = b.devices.find(addr);
        if (it == b.devices.end() || b.noListener) {
            setStatus(ERR, ENOL, 0);
            return;
        }
        // Compares the caller's bytes, not wire, so a refused "*RST" matches with or without the
        // LF of end mode 1. One entry is erased per failure: the same text refused twice fails two
        // sends.
        const auto refused = std::find(b.refused.begin(), b.refused.end(),
                                       std::string(static_cast<const char*>(buf), size_t(std::max(0L, count))));
        if (refused != b.refused.end()) {
            b.refused.erase(refused);
            setStatus(ERR, EABO, 0);
            return;
        }
        fn = it->second.fn;
        ctx = it->second.ctx;
    }
    // The callback may call fakegpib_queue_reply, which locks the bus mutex; calling it with the
    // lock held would deadlock.
    if (fn)
        fn(ctx, wire.data(), long(wire.size()), eotmode != 0 ? 1 : 0);
    // Set after the callback, so that GPIB calls made inside it on this thread do not leave their
    // status behind. The count excludes the added LF: 5 bytes sent with end mode 1 put 6 on the
    // bus and report 5.
    setStatus(CMPL, 0, count);
}

// Loops until the front reply is due or the deadline passes, sleeping in between with the mutex
// released. An address without a device is no immediate error: the read waits out its time, and a
// device attached meanwhile can still answer it.
void Receive(int board, unsigned short addr, void* buf, long count, int termination)
{
    Bus& b = bus();
    std::unique_lock<std::mutex> lock(b.m);
    logCall(b, "Receive " + std::to_string(board) + ' ' + std::to_string(addr) + ' ' + std::to_string(count) +
                   ' ' + std::to_string(termination));
    const int code = timeoutCode(b, board);
    // The index stays within the table because ibtmo stores only codes 0 to 17.
    long long waitUs = TimeoutUs[code];
    if (waitUs == 0)
        waitUs = NoTimeoutCapMs * 1000;
    // The cap can only shorten the wait: with the default code 11 (1000000 us) and a cap of 50 ms
    // the read waits 50000 us, while a cap of 5000 ms changes nothing.
    if (b.maxWaitMs > 0)
        waitUs = std::min<long long>(waitUs, b.maxWaitMs * 1000LL);
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(waitUs);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Looked up again on each pass, because another thread may detach the device or clear its
        // replies during the wait, which would leave an old iterator dangling.
        auto it = b.devices.find(addr);
        const bool pending = it != b.devices.end() && !it->second.replies.empty();
        // Tested before the deadline, so a reply that falls due exactly at the deadline is still
        // delivered.
        if (pending && it->second.replies.front().due <= now) {
            Reply& r = it->second.replies.front();
            const long n = std::min<long>(std::max(0L, count), long(r.data.size()));
            std::memcpy(buf, r.data.data(), size_t(n));
            int sta = CMPL;
            // With a 10-byte reply and count 4, the first read gets 4 bytes and CMPL, and 6 bytes
            // stay in front of the queue; a second read with count 6 takes them and adds END.
            if (size_t(n) == r.data.size()) {
                it->second.replies.pop_front();
                sta |= END;
            } else {
                r.data.erase(0, size_t(n));
            }
            setStatus(sta, 0, n);
            return;
        }
        if (now >= deadline) {
            setStatus(ERR | TIMO, EABO, 0);
            return;
        }
        Clock::time_point until = deadline;
        // Wakes at the due time if that is earlier; queueing signals cv only once, so nothing else
        // would end the sleep when a delayed reply falls due.
        if (pending)
            until = std::min(until, it->second.replies.front().due);
        b.cv.wait_until(lock, until);
    }
}

void SendIFC(int board)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    logCall(b, "SendIFC " + std::to_string(board));
    setStatus(CMPL, 0, 0);
}

// Drops the replies before the callback runs, so replies that the callback queues survive the
// clear.
void DevClear(int board, unsigned short addr)
{
    Bus& b = bus();
    fakegpib_clear_fn fn = nullptr;
    void* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(b.m);
        logCall(b, "DevClear " + std::to_string(board) + ' ' + std::to_string(addr));
        auto it = b.devices.find(addr);
        if (it == b.devices.end() || b.noListener) {
            setStatus(ERR, ENOL, 0);
            return;
        }
        it->second.replies.clear();
        fn = it->second.clear;
        ctx = it->second.ctx;
    }
    if (fn)
        fn(ctx);
    setStatus(CMPL, 0, 0);
}

void EnableRemote(int board, const unsigned short* list) { remoteOrLocal("EnableRemote", board, list); }

void EnableLocal(int board, const unsigned short* list) { remoteOrLocal("EnableLocal", board, list); }

int ibtmo(int ud, int code)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    logCall(b, "ibtmo " + std::to_string(ud) + ' ' + std::to_string(code));
    // A rejected code leaves the board's earlier time-out in force.
    if (code < 0 || code > 17) {
        setStatus(ERR, EARG, 0);
        return ERR;
    }
    b.timeouts[ud] = code;
    setStatus(CMPL, 0, 0);
    return CMPL;
}

int ThreadIbsta(void) { return withThreadStatus([](ThreadStatus& s) { return s.sta; }); }
int ThreadIberr(void) { return withThreadStatus([](ThreadStatus& s) { return s.err; }); }
long ThreadIbcntl(void) { return withThreadStatus([](ThreadStatus& s) { return s.cntl; }); }

int RegisterGpibGlobalsForThread(int* sta, int* err, int* cnt, long* cntl)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    logCall(b, "RegisterGpibGlobalsForThread");
    // A nonzero result leaves any earlier registration of this thread as it was.
    const int r = b.registerResult;
    if (r == 0) {
        withThreadStatus([&](ThreadStatus& s) {
            s.rSta = sta;
            s.rErr = err;
            s.rCnt = cnt;
            s.rCntl = cntl;
        });
    }
    b.registerResult = b.registerLater;
    return r;
}

void UnregisterGpibGlobalsForThread(void)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    logCall(b, "UnregisterGpibGlobalsForThread");
    // Only the pointers go; the stored status remains readable through ThreadIbsta and its
    // companions.
    withThreadStatus([](ThreadStatus& s) {
        s.rSta = s.rErr = s.rCnt = nullptr;
        s.rCntl = nullptr;
    });
}

void fakegpib_attach(int address, fakegpib_write_fn fn, void* ctx)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    // Attaching again at an address in use replaces fn and ctx but keeps the queued replies and
    // the clear callback.
    Device& d = b.devices[address];
    d.fn = fn;
    d.ctx = ctx;
}

// Has an effect only after fakegpib_attach; for an address without a device the callback is
// dropped silently.
void fakegpib_on_clear(int address, fakegpib_clear_fn fn)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    auto it = b.devices.find(address);
    if (it != b.devices.end())
        it->second.clear = fn;
}

void fakegpib_detach(int address)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.devices.erase(address);
}

void fakegpib_queue_reply_delayed(int address, const char* data, long len, int delayMs)
{
    Bus& b = bus();
    {
        std::lock_guard<std::mutex> lock(b.m);
        auto it = b.devices.find(address);
        if (it == b.devices.end())
            return;
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(0, delayMs));
        // Keeps the due times in queue order: if a reply due in 500 ms is waiting, one queued now
        // with no delay also becomes due at those 500 ms instead of overtaking it.
        if (!it->second.replies.empty())
            due = std::max(due, it->second.replies.back().due);
        it->second.replies.push_back({std::string(data, size_t(std::max(0L, len))), due});
    }
    // Wakes all waiting reads, since one condition variable serves every address and a single
    // wake-up could reach a read for another device.
    b.cv.notify_all();
}

void fakegpib_queue_reply(int address, const char* data, long len)
{
    fakegpib_queue_reply_delayed(address, data, len, 0);
}

void fakegpib_clear_replies(int address)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    auto it = b.devices.find(address);
    if (it != b.devices.end())
        it->second.replies.clear();
}

void fakegpib_set_register_result(int result)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.registerResult = result;
    b.registerLater = result == 1 ? 0 : result;
}

void fakegpib_set_register_results(int first, int later)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.registerResult = first;
    b.registerLater = later;
}

void fakegpib_set_no_listener(int on)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.noListener = on != 0;
}

void fakegpib_refuse_send(const char* data)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.refused.emplace_back(data ? data : "");
}

void fakegpib_set_max_wait_ms(int ms)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.maxWaitMs = std::max(0, ms);
}

int fakegpib_board_timeout(int board)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    return timeoutCode(b, board);
}

long fakegpib_calls(char* buf, long size)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    std::string all;
    for (size_t i = 0; i < b.calls.size(); ++i) {
        if (i)
            all += '\n';
        all += b.calls[i];
    }
    if (buf && size > 0) {
        // One byte is kept for the NUL: a log of "SendIFC 0" with size 5 gives "Send" and returns
        // 9. A null buf or zero size gives just the length, from which a caller can size its
        // buffer.
        const size_t n = std::min(all.size(), size_t(size - 1));
        std::memcpy(buf, all.data(), n);
        buf[n] = '\0';
    }
    return long(all.size());
}

void fakegpib_clear_calls(void)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.calls.clear();
}

void fakegpib_reset(void)
{
    Bus& b = bus();
    std::lock_guard<std::mutex> lock(b.m);
    b.devices.clear();
    b.timeouts.clear();
    b.calls.clear();
    b.registerResult = 0;
    b.registerLater = 0;
    b.noListener = false;
    b.maxWaitMs = 0;
    b.refused.clear();
}

}  // extern "C"

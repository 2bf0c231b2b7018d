#pragma once
// A stand-in GPIB library with the NI-488.2 call names, for the tests. The
// program's GPIB layer loads it (TORVIMO_GPIB_LIBRARY) like the real one;
// the test side attaches devices to addresses and reads the call log.
//
// Behaviour:
// - Status word: ERR 0x8000, TIMO 0x4000, END 0x2000, CMPL 0x100; error
//   codes ENOL 2 (no listener), EARG 4 (bad argument), EABO 6 (time-out).
//   Success gives CMPL (plus END when a read took a whole reply); failure
//   gives ERR (plus TIMO for a read time-out). After every call the status,
//   error code and count are kept per thread (ThreadIbsta/ThreadIberr/
//   ThreadIbcntl) and written into the variables registered by the calling
//   thread, if any.
// - Send: to an address with no attached device, or with the no-listener
//   switch on: ERR, ENOL. Otherwise the device's callback gets the bytes as
//   they go on the bus (with end mode 1, NLend, an LF is appended) and
//   end = 1 when the END message goes with the last byte (end mode not 0).
// - Receive: waits until a reply queued for the address is due, at most the
//   board time-out (ibtmo codes 0 none ... 10 300 ms, 11 1 s, 12 3 s, 13 10 s,
//   14 30 s ...; default 11), optionally capped by fakegpib_set_max_wait_ms.
//   Each queued reply is one message: the read copies it to the start of the
//   buffer (at most count bytes, the rest of the buffer untouched), status
//   CMPL|END, ibcntl = bytes copied. A reply longer than the buffer leaves
//   its rest for the next read (status CMPL without END). Nothing due in
//   time: ERR|TIMO, EABO, count 0. The termination argument is not used.
// - DevClear: the device's queued replies are dropped (those not yet due
//   too: a device clear ends the replies the device is still working on),
//   and the device's clear callback runs, if it set one. ENOL as Send.
// - EnableRemote/EnableLocal: ENOL when a listed address has no device or
//   the no-listener switch is on.
// - RegisterGpibGlobalsForThread returns the result set by
//   fakegpib_set_register_result (default 0). 0 registers the variables for
//   the calling thread. 1 ("another set registered") is returned once and
//   the setting falls back to 0, so that unregister + register succeeds.
//   Any other value registers nothing and stays set.
//   fakegpib_set_register_results gives the first answer and the answer of
//   every later call (1, 1: another set stays registered).
//
// Call log: one line per call, in call order:
//   "SendIFC <board>"
//   "DevClear <board> <addr>"
//   "EnableRemote <board> <addr> <addr>..."   (list up to 0xFFFF)
//   "EnableLocal <board> <addr>..."
//   "ibtmo <ud> <code>"
//   "Send <board> <addr> <bytes>"   bytes as they go on the bus, escaped
//   "Receive <board> <addr> <count> <termination>"
//   "RegisterGpibGlobalsForThread", "UnregisterGpibGlobalsForThread"
// Escaping of bytes: printable ASCII as is (blank included, so a trailing
// blank stays visible before "\n"), backslash as "\\", LF "\n", CR "\r",
// TAB "\t", any other byte "\xHH" (two upper-case hex digits). Example: the
// program's query "*idn? " sent with NLend logs as: Send 0 1 *idn? \n
// ThreadIbsta, ThreadIberr and ThreadIbcntl are not logged.

#ifdef __cplusplus
extern "C" {
#endif

// Device side: called (outside the library's lock) for every Send.
typedef void (*fakegpib_write_fn)(void* ctx, const char* data, long len, int end);

// NI-488.2 calls.
void Send(int board, unsigned short addr, const void* buf, long count, int eotmode);
void Receive(int board, unsigned short addr, void* buf, long count, int termination);
void SendIFC(int board);
void DevClear(int board, unsigned short addr);
void EnableRemote(int board, const unsigned short* list);
void EnableLocal(int board, const unsigned short* list);
int ibtmo(int ud, int code);
int ThreadIbsta(void);
int ThreadIberr(void);
long ThreadIbcntl(void);
int RegisterGpibGlobalsForThread(int* sta, int* err, int* cnt, long* cntl);
void UnregisterGpibGlobalsForThread(void);

// Control functions for the tests.
void fakegpib_attach(int address, fakegpib_write_fn fn, void* ctx);
// Called (outside the library's lock) when the device at the address is
// cleared; ctx as given to fakegpib_attach.
typedef void (*fakegpib_clear_fn)(void* ctx);
void fakegpib_on_clear(int address, fakegpib_clear_fn fn);
void fakegpib_detach(int address);  // also drops its queued replies
void fakegpib_queue_reply(int address, const char* data, long len);
void fakegpib_queue_reply_delayed(int address, const char* data, long len, int delayMs);
void fakegpib_clear_replies(int address);
void fakegpib_set_register_result(int result);
void fakegpib_set_register_results(int first, int later);
void fakegpib_set_no_listener(int on);
// The next Send of exactly these bytes (before the LF of NLend) fails once
// with ERR, EABO, count 0, as a handshake that timed out: nothing reaches
// the device; later sends go through.
void fakegpib_refuse_send(const char* data);
void fakegpib_set_max_wait_ms(int ms);  // 0: no cap
int fakegpib_board_timeout(int board);  // present ibtmo code of the board
// Copies the call log (lines joined by "\n", no trailing "\n") into buf
// (NUL-terminated, cut to size - 1); returns the full length.
long fakegpib_calls(char* buf, long size);
void fakegpib_clear_calls(void);
// Back to the start: no devices, no replies, empty log, default switches
// and time-outs. Registered variables stay registered.
void fakegpib_reset(void);

#ifdef __cplusplus
}
#endif

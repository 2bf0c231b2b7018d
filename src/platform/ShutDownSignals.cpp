#include "ShutDownSignals.h"
#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};
// [0] is written by the handler, [1] read by the notifier.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];
// Set by the handler once its byte is written: a request not read yet.
std::atomic<bool> g_unread{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The object that holds the handlers (none: none).
ShutDownSignals* g_holder = nullptr;

extern "C" void onShutDownSignal(int signalNumber)
{
    // Only async-signal-safe calls: one byte into a non-blocking socket.
    const int savedErrno = errno;
    const unsigned char b = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &b, 1);
    g_unread.store(true);
    errno = savedErrno;
}

void closePipe()
{
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
}  // namespace

ShutDownSignals::ShutDownSignals(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return;  // another object has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // A full socket drops a repeated signal rather than block the handler.
    ::fcntl(g_pipe[0], F_SETFL, ::fcntl(g_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = onShutDownSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], &sa, &g_previous[i]) != 0) {
            for (size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            closePipe();
            return;
        }
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutDownSignals::readPending);
    g_holder = this;
}

ShutDownSignals::~ShutDownSignals()
{
    if (!m_notifier)
        return;
    g_holder = nullptr;
    g_unread.store(false);
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    closePipe();
}

void ShutDownSignals::takeInPending()
{
    if (g_holder && g_unread.load())
        g_holder->readPending();
}

void ShutDownSignals::readPending()
{
    // Signals that came together are one request. A byte written after
    // this read is the notifier's to find.
    g_unread.store(false);
    unsigned char b = 0;
    int last = 0;
    while (::read(g_pipe[1], &b, 1) == 1)
        last = int(b);
    if (last != 0)
        emit received(last);
}

/*
 * Builds two network namespaces with one TUN device each and carries packets between them with a
 * delay. start() does the building on a short-lived thread, because unshare() moves only the
 * thread that calls it, then hands the two device descriptors to a relay thread. That thread reads
 * packets from either device, queues them with a due time and writes them to the other device once
 * they are due. stop() wakes and joins the relay before it closes the descriptors, and start()
 * also uses it to clear up a failed setup.
 */
#include "DelayedNetwork.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Steady = std::chrono::steady_clock;

// Reads errno, so it must be called straight after the failing call; openTun() builds its text
// before close() can overwrite the value.
QString failure(const char* what) { return QString("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno))); }

// thread-self names the calling thread's namespace, which can differ from that of the process's
// main thread after unshare() or setns().
int openNamespace() { return open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }

void closeFd(int& fd)
{
    if (fd >= 0)
        close(fd);
    // The -1 makes a second call do nothing, so stop() can run at any stage of the setup and more
    // than once.
    fd = -1;
}

// Gives the device of the calling thread's namespace an address in a /24
// (when address is set) and brings it up.
QString bringUp(const char* name, const char* address)
{
    // The socket carries no traffic. It is a handle for the ioctl calls, which look the device up
    // in the namespace the socket was made in.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failure("socket");
    ifreq ifr{};
    strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    QString error;
    if (address) {
        auto* a = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address, &a->sin_addr);
        if (ioctl(s, SIOCSIFADDR, &ifr) != 0)
            error = failure("SIOCSIFADDR");
        // Address, netmask and flags share one union in ifreq, so each is filled in only after the
        // request before it is done. The device name lies outside the union and stays.
        auto* m = reinterpret_cast<sockaddr_in*>(&ifr.ifr_netmask);
        m->sin_family = AF_INET;
        inet_pton(AF_INET, "255.255.255.0", &m->sin_addr);
        if (error.isEmpty() && ioctl(s, SIOCSIFNETMASK, &ifr) != 0)
            error = failure("SIOCSIFNETMASK");
    }
    // The present flags are read first so that setting the new ones keeps the rest.
    if (error.isEmpty() && ioctl(s, SIOCGIFFLAGS, &ifr) != 0)
        error = failure("SIOCGIFFLAGS");
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (error.isEmpty() && ioctl(s, SIOCSIFFLAGS, &ifr) != 0)
        error = failure("SIOCSIFFLAGS");
    close(s);
    return error;
}

// A TUN device of the calling thread's namespace; -1 and error on failure.
int openTun(const char* name, QString& error)
{
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = failure("/dev/net/tun");
        return -1;
    }
    ifreq ifr{};
    // IFF_NO_PI leaves out the packet information header, so what is read from one device can be
    // written to the other unchanged.
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
        error = failure("TUNSETIFF");
        close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

struct DelayedNetwork::Relay {
    std::thread thread;
};

DelayedNetwork::DelayedNetwork() = default;

DelayedNetwork::~DelayedNetwork() { stop(); }

bool DelayedNetwork::start(int delayEachWayMs)
{
    stop();
    m_delayMs = delayEachWayMs;
    m_stop = false;
    m_why.clear();
    // Made from a thread of its own, so the caller's namespace never moves.
    std::thread setUp([this] {
        const auto fail = [this](const QString& why) { m_why = why; };
        if (unshare(CLONE_NEWNET) != 0)
            return fail(failure("unshare(CLONE_NEWNET)"));
        // Taken between the two unshare() calls: the thread leaves this namespace at the second
        // one, and the descriptor keeps it reachable.
        m_nsProgram = openNamespace();
        QString error = bringUp("lo", nullptr);
        if (error.isEmpty())
            m_tunProgram = openTun("tvprog", error);
        if (error.isEmpty())
            error = bringUp("tvprog", "192.0.2.1");
        if (!error.isEmpty())
            return fail(error);
        if (unshare(CLONE_NEWNET) != 0)
            return fail(failure("unshare(CLONE_NEWNET)"));
        m_nsSource = openNamespace();
        error = bringUp("lo", nullptr);
        if (error.isEmpty())
            m_tunSource = openTun("tvsrc", error);
        if (error.isEmpty())
            error = bringUp("tvsrc", "192.0.2.2");
        if (!error.isEmpty())
            return fail(error);
    });
    // The thread writes m_why and the descriptors without a lock; they may be read only after this
    // join.
    setUp.join();
    if (m_why.isEmpty() && (m_nsProgram < 0 || m_nsSource < 0))
        m_why = QStringLiteral("the namespaces cannot be opened");
    if (m_why.isEmpty() && pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        m_why = failure("pipe2");
    if (!m_why.isEmpty()) {
        // Closes whatever was opened before the failure; m_why is left alone, so why() still has
        // the reason.
        stop();
        return false;
    }
    m_relay = std::make_unique<Relay>();
    m_relay->thread = std::thread([this] { relayLoop(); });
    return true;
}

void DelayedNetwork::stop()
{
    if (m_relay) {
        // The flag is set before the byte is written, so the relay finds it set when poll()
        // returns.
        m_stop = true;
        const char c = 0;
        [[maybe_unused]] const ssize_t n = write(m_wake[1], &c, 1);
        m_relay->thread.join();
        m_relay.reset();
    }
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
    // The devices go with their descriptors, the namespaces with theirs.
    closeFd(m_tunProgram);
    closeFd(m_tunSource);
    closeFd(m_nsProgram);
    closeFd(m_nsSource);
}

void DelayedNetwork::relayLoop()
{
    struct Packet {
        Steady::time_point due;
        std::vector<char> bytes;
    };
    // [0]: from the program to the source, [1]: back.
    std::deque<Packet> queue[2];
    const int from[2] = {m_tunProgram, m_tunSource};
    const int to[2] = {m_tunSource, m_tunProgram};
    std::vector<char> buffer(65536);
    while (!m_stop) {
        const Steady::time_point now = Steady::now();
        // Sleeps until a packet is due, one comes, or stop() wakes it.
        int timeoutMs = 200;
        for (const auto& q : queue)
            if (!q.empty()) {
                // Each queue is ordered by due time, so its front is enough. Rounding up avoids
                // waking early: 12.3 ms left gives a wait of 13 ms, and an overdue packet gives 0.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(q.front().due - now).count();
                timeoutMs = std::min<int>(timeoutMs, int(std::max<long long>(left, 0)));
            }
        pollfd fds[3] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 3, timeoutMs) < 0 && errno != EINTR)
            break;
        for (int way = 0; way < 2; ++way) {
            // A bounded number of packets per pass; the rest wait for the next.
            for (int k = 0; k < 256 && (fds[way].revents & POLLIN); ++k) {
                const ssize_t n = read(from[way], buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                // The delay is read per packet. If it drops from 50 to 10 ms, a packet read at 0
                // is due at 50, and one read at 5 would be due at 15 but is moved to 50 behind it.
                Steady::time_point due = Steady::now() + std::chrono::milliseconds(m_delayMs.load());
                // Packets of one way keep their order when the delay shrinks.
                if (!queue[way].empty())
                    due = std::max(due, queue[way].back().due);
                queue[way].push_back({due, std::vector<char>(buffer.begin(), buffer.begin() + n)});
            }
        }
        const Steady::time_point after = Steady::now();
        for (int way = 0; way < 2; ++way)
            while (!queue[way].empty() && queue[way].front().due <= after) {
                const Packet& p = queue[way].front();
                [[maybe_unused]] const ssize_t n = write(to[way], p.bytes.data(), p.bytes.size());
                queue[way].pop_front();
                ++m_relayed;
            }
    }
}

DelayedNetwork::Inside::Inside(const DelayedNetwork& net)
{
    // Without a started network m_home stays -1, ok() is false and the destructor does nothing.
    if (net.m_nsProgram < 0)
        return;
    m_home = openNamespace();
    m_ok = m_home >= 0 && setns(net.m_nsProgram, CLONE_NEWNET) == 0;
}

DelayedNetwork::Inside::~Inside()
{
    if (m_home >= 0) {
        // setns() moves only the calling thread, so the object must be destroyed on the thread
        // that created it.
        setns(m_home, CLONE_NEWNET);
        close(m_home);
    }
}

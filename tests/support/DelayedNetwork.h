#pragma once
#include <QString>
#include <atomic>
#include <memory>

// A source one network hop away, with a real round trip: two network
// namespaces of this process's own, the program's and the source's, each
// holding one TUN device, and a relay thread that carries every packet from
// one device to the other after holding it for the delay of that way. The
// program connects from its namespace (enter it with Inside) to
// SourceAddress, where the emulator listens from the source's namespace
// (TcpEmulator::start with sourceNamespace()).
//
// Nothing outside the process is touched: the namespaces are anonymous
// (they go with their last thread and descriptor) and the TUN devices go
// with their namespaces and descriptors, so even a test that crashes leaves
// nothing behind. Setting up needs root (CAP_NET_ADMIN, CAP_SYS_ADMIN) and
// /dev/net/tun; without them start() fails and says why.
class DelayedNetwork {
public:
    DelayedNetwork();
    ~DelayedNetwork();
    DelayedNetwork(const DelayedNetwork&) = delete;
    DelayedNetwork& operator=(const DelayedNetwork&) = delete;

    // Sets the namespaces up and starts the relay; false when they cannot
    // be made (why() says what failed).
    bool start(int delayEachWayMs);
    void stop();
    QString why() const { return m_why; }
    // Changes the delay of packets relayed from now on.
    void setDelay(int eachWayMs) { m_delayMs = eachWayMs; }
    int delay() const { return m_delayMs; }
    // Packets relayed so far (both ways).
    long long relayed() const { return m_relayed.load(); }

    // The source's address and the program's, inside the namespaces.
    static QString sourceAddress() { return QStringLiteral("192.0.2.2"); }
    static QString programAddress() { return QStringLiteral("192.0.2.1"); }
    // A descriptor of the source's namespace (for a thread to join), -1
    // before start().
    int sourceNamespace() const { return m_nsSource; }

    // Puts the calling thread into the program's namespace for its lifetime,
    // and back where it was afterwards. ok() is false when it could not.
    class Inside {
    public:
        explicit Inside(const DelayedNetwork& net);
        ~Inside();
        Inside(const Inside&) = delete;
        Inside& operator=(const Inside&) = delete;
        bool ok() const { return m_ok; }

    private:
        int m_home = -1;
        bool m_ok = false;
    };

private:
    struct Relay;
    void relayLoop();

    QString m_why;
    int m_nsProgram = -1;
    int m_nsSource = -1;
    int m_tunProgram = -1;
    int m_tunSource = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_delayMs{0};
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_relayed{0};
    std::unique_ptr<Relay> m_relay;
};

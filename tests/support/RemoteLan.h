#pragma once
#include <support/DelayedNetwork.h>
#include <support/TcpEmulator.h>
#include <memory>

// The emulated source served one network hop away (DelayedNetwork), with
// the calling thread (the program's) inside the program's namespace for
// the fixture's lifetime. start() returns an empty text when the source
// listens, else why it cannot be set up (the test skips with it).
struct RemoteLan {
    DelayedNetwork net;
    std::unique_ptr<DelayedNetwork::Inside> inside;
    quint16 port = 0;

    QString start(TcpEmulator& tcp, int delayEachWayMs)
    {
        if (!net.start(delayEachWayMs))
            return "no network namespace with a delaying relay here: " + net.why();
        port = tcp.start(QHostAddress(DelayedNetwork::sourceAddress()), net.sourceNamespace());
        if (port == 0)
            return QStringLiteral("the emulator does not listen inside the source's namespace");
        inside = std::make_unique<DelayedNetwork::Inside>(net);
        if (!inside->ok())
            return QStringLiteral("this thread cannot join the program's namespace");
        return QString();
    }
    // Leaves the program's namespace; the caller stops the emulator and
    // closes the program's socket first.
    void stop()
    {
        inside.reset();
        net.stop();
    }
    ~RemoteLan() { stop(); }
};

#pragma once
// The emulated source of a bus fixture (ListFixture) put on LAN or behind
// the pseudo terminal instead, for the rows that read a reply through each
// link's own reader. On those links the program runs on a clock whose
// window-event waits pass at once while reply time-outs run in real time
// (the fake clock of the bus fixture would let a reply wait end before the
// bytes could come).
#include "transients/ListFixture.h"
#include <core/InterfaceSettings.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <support/PtyEmulator.h>
#include <support/QuickWaitClock.h>
#include <support/TcpEmulator.h>
#include <memory>

enum class ListLink { Gpib, Lan, Serial };

inline const char* ListLinkName(ListLink l)
{
    return l == ListLink::Lan ? "LAN" : l == ListLink::Serial ? "RS-232" : "GPIB";
}

// The standing LAN reply time-out on the moved link: short, as a quick
// source's replies come at once.
constexpr int ListLanTimeoutMs = 300;

// How late a reply must come to be past the wait of a query asked with a
// time-out of tmo seconds, on the link as LinkMove leaves it.
inline int LateMsFor(ListLink l, int tmo)
{
    switch (l) {
    case ListLink::Gpib: return 300;  // the bus fixture's reads wait 5 ms at most
    // The reader polls the socket a hundred times over the time-out, each
    // poll no shorter than the event loop's timer allows: a second and more
    // on a loaded machine for the standing 300 ms.
    case ListLink::Lan: return tmo > 1 ? tmo * 1000 + 600 : 3000;
    case ListLink::Serial: return (tmo > 1 ? tmo * 1000 : 1000) + 600;
    }
    return 0;
}

class LinkMove {
public:
    LinkMove(ListFixture& fx, ListLink l)
    {
        if (l == ListLink::Gpib) {
            ok = true;
            return;
        }
        // The list runs' clock goes with the fake clock.
        fx.src->withState([](EmulatedSource::State& s) { s.lists.clockMs = {}; });
        fx.clock.reset();
        if (l == ListLink::Lan) {
            m_tcp = std::make_unique<TcpEmulator>(*fx.src);
            const quint16 port = m_tcp->start();
            if (port == 0 || !ConnectLanLink("127.0.0.1", port))
                return;
            gInterfaceType = LinkKind::Lan;
            SetLanTimeout(ListLanTimeoutMs);
        } else {
            m_pty = std::make_unique<PtyEmulator>(*fx.src);
            if (!m_pty->start())
                return;
            qputenv("TORVIMO_COM2", m_pty->slavePath().toLocal8Bit());
            gInterfaceType = LinkKind::Rs232;
            gHandshake = false;
            ports().serialPort.setPortNumber(2);
            ports().serialPort.setSettings("115200,n,8,1");
        }
        m_clock = std::make_unique<QuickWaitClock>();
        fx.src->clearLog();
        ok = true;
    }
    ~LinkMove()
    {
        if (!m_tcp && !m_pty)
            return;
        m_clock.reset();
        ResetPorts();
        m_tcp.reset();
        m_pty.reset();
        gInterfaceType = LinkKind::Gpib;
    }
    LinkMove(const LinkMove&) = delete;
    LinkMove& operator=(const LinkMove&) = delete;

    bool ok = false;

private:
    std::unique_ptr<TcpEmulator> m_tcp;
    std::unique_ptr<PtyEmulator> m_pty;
    std::unique_ptr<QuickWaitClock> m_clock;
};

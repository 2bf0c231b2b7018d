#pragma once
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <support/EmulatedSource.h>
#include <support/PtyEmulator.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <memory>

// An emulated source on LAN with the program connected to it: fresh shared
// state, scripted dialogs, the link identified and the source's log empty.
// With Start::Nothing the emulator is put on no link: the test starts the
// pseudo terminal (startSerial) or a link of its own.
struct LanFixture {
    enum class Start { Lan, Nothing };

    EmulatedSource src;
    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<PtyEmulator> pty;
    ScriptedDialogs dlg;
    int modelIndex = -1;

    explicit LanFixture(Start start = Start::Lan)
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        if (start == Start::Lan) {
            SetLanTimeout(1000);
            startLan();
        }
    }
    ~LanFixture()
    {
        ResetPorts();
        tcp.reset();
        pty.reset();
    }
    // Serves the emulator on 127.0.0.1; returns the port (0 when it does not listen).
    quint16 startLan()
    {
        tcp = std::make_unique<TcpEmulator>(src);
        return tcp->start();
    }
    // Puts the emulator behind a pseudo terminal that the program opens as
    // Com2; false when the terminal could not be opened (pty->errorString()).
    bool startSerial()
    {
        pty = std::make_unique<PtyEmulator>(src);
        if (!pty->start())
            return false;
        qputenv("TORVIMO_COM2", pty->slavePath().toLocal8Bit());
        return true;
    }
    // Connects and identifies; true when the source was identified. The bus
    // monitor's list is loaded (emptied, both directions traced) unless
    // loadMonitor is false.
    // The set-up's identification is tried up to three times: on a machine
    // loaded by some thirty tests side by side the emulator's thread may
    // answer after the program's time-out, which is the bench's trouble,
    // not what a test looks at.
    bool connect(bool loadMonitor = true)
    {
        const qsizetype shownBefore = dlg.shown.size();
        for (int attempt = 0; attempt < 3; ++attempt) {
            QString text = "127.0.0.1";
            modelIndex = InitInterface(LinkKind::Lan, tcp->port(), 0, text);
            if (modelIndex >= 0)
                break;
            // The failed attempt's box is no test's to read.
            dlg.shown.resize(shownBefore);
        }
        if (modelIndex < 0)
            return false;
        gInterfaceType = LinkKind::Lan;
        gModelIndex = modelIndex;
        src.clearLog();
        if (loadMonitor)
            BusTrace::instance().load();
        return true;
    }
};

// For a test class that sets a LanFixture up afresh for every test function
// (init/cleanup): src, dlg, tcp and pty point into the present fixture.
class LanFixtureTest {
protected:
    std::unique_ptr<LanFixture> fx;
    EmulatedSource* src = nullptr;
    ScriptedDialogs* dlg = nullptr;
    TcpEmulator* tcp = nullptr;
    PtyEmulator* pty = nullptr;

    // A fresh fixture; false when the LAN emulator was asked for and does
    // not listen.
    bool setUpFixture(LanFixture::Start start = LanFixture::Start::Lan)
    {
        tearDownFixture();
        fx = std::make_unique<LanFixture>(start);
        src = &fx->src;
        dlg = &fx->dlg;
        tcp = fx->tcp.get();
        return start != LanFixture::Start::Lan || tcp->port() != 0;
    }
    quint16 startLan()
    {
        const quint16 port = fx->startLan();
        tcp = fx->tcp.get();
        return port;
    }
    bool startSerial()
    {
        const bool ok = fx->startSerial();
        pty = fx->pty.get();
        return ok;
    }
    void tearDownFixture()
    {
        src = nullptr;
        dlg = nullptr;
        tcp = nullptr;
        pty = nullptr;
        fx.reset();
    }
};

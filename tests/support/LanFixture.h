#pragma once
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <support/EmulatedSource.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <memory>

// An emulated source on LAN with the program connected to it: fresh shared
// state, scripted dialogs, the link identified and the source's log empty.
struct LanFixture {
    EmulatedSource src;
    std::unique_ptr<TcpEmulator> tcp;
    ScriptedDialogs dlg;
    int modelIndex = -1;

    LanFixture()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        SetLanTimeout(1000);
        tcp = std::make_unique<TcpEmulator>(src);
        tcp->start();
    }
    ~LanFixture()
    {
        ResetPorts();
        tcp.reset();
    }
    // Connects and identifies; true when the source was identified.
    bool connect()
    {
        QString text = "127.0.0.1";
        modelIndex = InitInterface(3, tcp->port(), 0, text);
        if (modelIndex < 0)
            return false;
        gInterfaceType = 3;
        gModelIndex = modelIndex;
        src.clearLog();
        BusTrace::instance().load();
        return true;
    }
};

#pragma once
// The benchmarks' link to the emulated source over LAN.
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/SourceState.h>
#include <cstdio>

// Opens the program's LAN link to the emulated source listening on the port,
// as a program started afresh: reply time-out 1 s, no command delay. False,
// with a line on the error output, when the source cannot be reached.
inline bool OpenEmulatedLan(quint16 port)
{
    ResetSourceStateForTests();
    ResetCommandServicesForTests();
    gAppTitle = "Torvimo";
    gCmdDelay = 0;
    SetLanTimeout(1000);
    QString text = "127.0.0.1";
    if (InitInterface(LinkKind::Lan, port, 0, text) < 0) {
        std::fprintf(stderr, "could not reach the emulated source: %s\n", qPrintable(text));
        return false;
    }
    gInterfaceType = LinkKind::Lan;
    return true;
}

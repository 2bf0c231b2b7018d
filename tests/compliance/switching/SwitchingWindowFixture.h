#pragma once
// What the switching-transients window tests share: a named child of the
// window, and the emulated source the window opens on.
#include <compliance/firmware/FirmwareFixture.h>
#include <QWidget>

template <class T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// A three-phase source at 400 Hz over the emulated GPIB link, its output
// relay closed, with the limits the window's entries are checked against.
struct WindowFixture : FirmwareFixture {
    WindowFixture()
    {
        gOutputOn = RelayState::Closed;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        gFreqMin = 45;
        gFreqMax = 1200;
        gShowEntryErrors = true;
    }
};

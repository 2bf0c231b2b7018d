#pragma once
// The EN 61000-4-11 window as its menu item opens it (the registry's opener,
// modal, behind the door, watched by the close path), its run on a timer the
// test fires instead of its own: the opener is handed the test's timer for
// this one opening. Let go of through the close path (as its close box does)
// when it goes out of scope.
#include "HeldWindow.h"
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <support/OpenAsTheMenuDoes.h>

template <class Timer>
struct IecWindowOnTestTimer {
    Timer* timer = nullptr;
    Held<frmIEC411Test> held;

    IecWindowOnTestTimer()
    {
        RegisterIecWindows();
        SetIecWindowRunTimer([this] {
            auto t = std::make_unique<Timer>();
            timer = t.get();
            return t;
        });
        held.reset(OpenAsTheMenuDoes<frmIEC411Test>(QStringLiteral("frmIEC411Test")));
        SetIecWindowRunTimer({});
    }
    IecWindowOnTestTimer(const IecWindowOnTestTimer&) = delete;
    IecWindowOnTestTimer& operator=(const IecWindowOnTestTimer&) = delete;

    // Opened, by the registry's opener, on the test's timer.
    bool opened() const { return held && OpenedByRegistry(held.get()) && timer; }
    frmIEC411Test& window() const { return *held; }
};

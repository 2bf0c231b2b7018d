#pragma once
// The main window's surroundings for rows where it closes part-way: the
// emulated source on GPIB address 5, settings that link the program to it,
// scripted dialogs and a quick test clock the source's lists run on. The
// test builds the main window itself and loads it.
#include "compliance/iec/IecRunFixture.h"
#include <compliance/tables/TableSettings.h>
#include <support/MemorySettingsStore.h>
#include <QTemporaryDir>
#include <memory>

struct MainWindowOnBus {
    QTemporaryDir data;
    std::unique_ptr<MemorySettingsStore> store;
    std::unique_ptr<ScriptedDialogs> dlg;
    EmulatedSource src;
    std::unique_ptr<FakeGpibBus> bus;
    QuickClock clock;

    MainWindowOnBus()
    {
        qputenv("TORVIMO_DATA_DIR", data.path().toLocal8Bit());
        ResetSourceStateForTests();
        tables::ResetTableSettingsForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        store = std::make_unique<MemorySettingsStore>();
        dlg = std::make_unique<ScriptedDialogs>();
        bus = std::make_unique<FakeGpibBus>(src, 5);
        gpib::resetDriver();
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        src.withState([this](EmulatedSource::State& s) { s.lists.clockMs = [this] { return clock.ms; }; });
    }
    ~MainWindowOnBus()
    {
        gpib::resetDriver();
        ResetPorts();
    }
};

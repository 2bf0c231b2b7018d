#pragma once
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/DmmEmulator.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// What a calibration test sets up for every test function: fresh shared
// state of a three-phase 150/300 V source, settings in memory, scripted
// dialogs, a clock that lets waits pass at once, and the emulated source on
// GPIB address 5 (linked or not). The per-user data folder is a temporary one.
class CalFixture {
protected:
    QTemporaryDir dataDir;
    std::unique_ptr<EmulatedSource> src;
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ScriptedDialogs> dlg;
    std::unique_ptr<MemorySettingsStore> store;

    void useDataDir() { qputenv("TORVIMO_DATA_DIR", dataDir.path().toLocal8Bit()); }

    void setUpCal(bool linked = true)
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gManufacturer = "Norvane";
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        gFirmwareRev = 1.05f;
        gFirmwarePartNumber = "7001-600";
        gScpiVersion = "1997.0";
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        gDcVoltLimitLow = 200;
        gDcVoltLimitHigh = 400;
        gCurrentLimit = 10;
        gFreqMin = 45;
        gFreqMax = 1200;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gDecimalChar = '.';
        gOutputMode = OutputMode::Ac;
        src = std::make_unique<EmulatedSource>();
        src->setThreePhase(true);
        bus = std::make_unique<FakeGpibBus>(*src, 5);
        gpib::resetDriver();
        clock = std::make_unique<FakeClock>();
        dlg = std::make_unique<ScriptedDialogs>();
        store = std::make_unique<MemorySettingsStore>();
        gInterfaceType = linked ? LinkKind::Gpib : LinkKind::None;
        gGpibAddress = 5;
        BusTrace::instance().clear();
        src->clearLog();
    }
    void tearDownCal()
    {
        store.reset();
        dlg.reset();
        clock.reset();
        bus.reset();
        gpib::resetDriver();
        src.reset();
        ResetPorts();
    }

    // Writes the window as a PNG into the folder TORVIMO_SCREENSHOT_DIR names.
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w->adjustSize();
        w->grab().save(dir + "/" + name + ".png");
    }
};

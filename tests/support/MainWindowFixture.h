#pragma once
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <support/EmulatedSource.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <QTemporaryDir>
#include <memory>

// What a main-window test class sets up around the window: a data
// directory for the whole test program (useDataDir from initTestCase) and,
// for every test function (setUpMainWindow/tearDownMainWindow from
// init/cleanup), fresh shared state, settings in memory, scripted dialogs
// and, unless left out, an emulated source.
class MainWindowFixture {
protected:
    QTemporaryDir dataDir;
    std::unique_ptr<MemorySettingsStore> store;
    std::unique_ptr<ScriptedDialogs> dlg;
    std::unique_ptr<EmulatedSource> src;

    void useDataDir() { qputenv("TORVIMO_DATA_DIR", dataDir.path().toLocal8Bit()); }
    void setUpMainWindow(bool withSource = true)
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        store = std::make_unique<MemorySettingsStore>();
        dlg = std::make_unique<ScriptedDialogs>();
        if (withSource)
            src = std::make_unique<EmulatedSource>();
    }
    void tearDownMainWindow()
    {
        ResetPorts();
        src.reset();
        dlg.reset();
        store.reset();
    }
};

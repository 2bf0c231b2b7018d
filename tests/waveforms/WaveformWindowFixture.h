#pragma once
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

// What a waveform-window test sets up for every test function: fresh
// shared state with a catalog of user waveforms, scripted dialogs, a clock
// that lets pauses pass at once and the emulated source on GPIB address 5
// (linked or not). The per-user data folder is a temporary one.
class WaveformWindowFixture {
protected:
    QTemporaryDir dataDir;
    std::unique_ptr<EmulatedSource> src;
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<ScriptedDialogs> dlg;

    void useDataDir() { qputenv("TORVIMO_DATA_DIR", dataDir.path().toLocal8Bit()); }

    void setUpWindowTest(bool linked, const QStringList& userWaveforms)
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        src = std::make_unique<EmulatedSource>();
        bus = std::make_unique<FakeGpibBus>(*src, 5);
        gpib::resetDriver();
        clock = std::make_unique<FakeClock>();
        dlg = std::make_unique<ScriptedDialogs>();
        gInterfaceType = linked ? LinkKind::Gpib : LinkKind::None;
        gGpibAddress = 5;
        gOptions[Option::Advanced] = true;
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        gVoltRange = VoltRange::Low;
        gDecimalChar = '.';
        gWaveformLast = 59;
        gWaveformNames[0] = "SINUSOID";
        gWaveformNames[1] = "SQUARE";
        gWaveformNames[2] = "CSINUSOID";
        for (int i = 0; i < userWaveforms.size(); ++i)
            gWaveformNames[3 + i] = userWaveforms[i];
        src->withState([&](EmulatedSource::State& s) {
            for (const QString& n : userWaveforms)
                if (!n.isEmpty())
                    s.waveforms.append({n, {}});
        });
    }
    void tearDownWindowTest()
    {
        dlg.reset();
        clock.reset();
        bus.reset();
        gpib::resetDriver();
        src.reset();
        ResetPorts();
    }

    QStringList sourceNames() const
    {
        QStringList out;
        for (const auto& w : src->state().waveforms)
            out << w.name;
        return out;
    }

    // Writes the window as a PNG into the folder TORVIMO_SCREENSHOT_DIR names
    // (nothing when it is not set).
    static void screenshot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w->grab().save(dir + "/" + name + ".png");
    }
};

#pragma once
#include <compliance/firmware/FirmwareRun.h>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <QCoreApplication>
#include <functional>
#include <memory>

// Records what a run shows; `onStatus` lets a test act at a point of the run.
struct RecordingRunView : FirmwareRunView {
    QStringList status;
    QList<QPair<int, int>> marked;
    QList<bool> locks;
    QString testTime;
    int progressMax = 0, progressValue = 0;
    std::function<void(const QString&)> onStatus;
    std::function<void(int value)> onProgress;

    void setStatus(const QString& t) override
    {
        status << t;
        if (onStatus)
            onStatus(t);
    }
    QString statusText() const override { return status.isEmpty() ? QString() : status.last(); }
    void setProgress(int v, int m) override
    {
        progressValue = v;
        progressMax = m;
        if (onProgress)
            onProgress(v);
    }
    void markBox(int g, int i, bool on) override
    {
        if (on)
            marked << qMakePair(g, i);
    }
    void setLocked(bool l) override { locks << l; }
    void setTestTime(const QString& t) override { testTime = t; }
    void showOutputState() override {}
};

// A clock whose event passes take 10 ms, so waits of seconds pass in few turns.
struct TenMsClock : FakeClock {
    void runEvents() override
    {
        ms += 10;
        QCoreApplication::processEvents();
    }
};

// The emulated source on the fake GPIB bus (queries carry the blank the
// GPIB send appends), its test programs timed on the program's fake clock,
// and scripted dialogs.
struct FirmwareFixture {
    std::unique_ptr<TenMsClock> clock = std::make_unique<TenMsClock>();
    std::unique_ptr<EmulatedSource> src = std::make_unique<EmulatedSource>();
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<ScriptedDialogs> dlg = std::make_unique<ScriptedDialogs>();

    FirmwareFixture()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        bus = std::make_unique<FakeGpibBus>(*src, 1);
        gpib::resetDriver();
        gGpibAddress = 1;
        gInterfaceType = LinkKind::Gpib;
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        gDecimalChar = '.';
        gFrequency = 400;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 115;
        gPhaseSettings[0].DCVolt = 28;
        gRelayHoldoff = 100;
        gReportHeader = {"Test Lab", "Building 2"};
        TenMsClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.firmware.clockMs = [c] { return c->ms; };
            s.lists.clockMs = [c] { return c->ms; };
        });
    }
    ~FirmwareFixture()
    {
        gpib::resetDriver();
        bus.reset();
        ResetPorts();
    }
    // The source's log since the last call.
    QStringList sent()
    {
        const QStringList l = src->log();
        src->clearLog();
        return l;
    }
};

// Consecutive repeats of a line collapse into "<line> xN" (polls).
inline QStringList collapsed(const QStringList& lines)
{
    QStringList out;
    int n = 0;
    for (int i = 0; i < lines.size(); ++i) {
        ++n;
        if (i + 1 < lines.size() && lines.at(i + 1) == lines.at(i))
            continue;
        out << (n > 1 ? QString("%1 x%2").arg(lines.at(i)).arg(n) : lines.at(i));
        n = 0;
    }
    return out;
}

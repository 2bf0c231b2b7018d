#pragma once
// A switching run's view that records what the run shows, and a short
// table the runs are tested with.
#include <compliance/switching/SwitchingRun.h>
#include <QList>
#include <QStringList>
#include <array>
#include <functional>

struct FakeSwitchingView : switching::SwitchingRunView {
    switching::Snapshot snap;
    QStringList status;
    QList<int> builtRows;
    bool running = false, startEnabled = true, relayClosed = false;
    std::function<void(const QString&)> onStatus;

    void setStatus(const QString& t) override
    {
        status << t;
        if (onStatus)
            onStatus(t);
    }
    void setRunning(bool r) override { running = r; }
    void setStartEnabled(bool on) override { startEnabled = on; }
    void setAbortEnabled(bool) override {}
    void showRelay(bool closed) override { relayClosed = closed; }
    switching::Snapshot snapshot() override { return snap; }
    void showBuild(const switching::TransientList&, int row) override { builtRows << row; }
};

// Three type II transients of Table 2 at 115 V / 400 Hz on the given phases.
inline switching::Snapshot ThreeTable2Transients(std::array<bool, 3> phases)
{
    switching::Snapshot s;
    s.selection = switching::TestSelection::Table2;
    s.typeText = "II";
    s.values.rows = {{"10", "2", "4"}, {"20", "10", "10"}, {"1", "4", "1"}};
    s.values.vnom = "115.0";
    s.values.fnom = "400.0";
    s.values.freqF1 = "400";
    s.values.freqF2 = "360";
    s.values.delay = "0.5";
    s.values.repeat = "1";
    s.values.phases = phases;
    return s;
}

#pragma once
// The test tables' all-frequency EUT acquisition as a run of the harness:
// the sweep of DO-160 group A(NF) on a single-phase 115 V, 400 Hz source,
// ended by the measurement's abort as it settles at its first entry (so it
// measures 360 Hz and sets 400 Hz back): a row beside it stays short. Included by
// BesideARun.h once the bench is known; RunOn calls it.
#include "TableSteps.h"
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <QDir>

namespace acquisitionrunon {

// The statuses of the sweep; asks its abort at the entry named.
struct SweepView : tables::EutAcquisitionView {
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
};

inline void AcquisitionSweep(Bench& b, RunSeen& seen, qsizetype& start)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = false;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
    b.src->setThreePhase(false);
    const QString folder = b.files.filePath("Reports");
    QDir().mkpath(folder);
    tables::EutReadings readings;
    SweepView view;
    tables::EutAcquisition acquisition(tables::Do160(), readings, &view);
    acquisition.dataFolder = folder;
    view.onStatus = [&](const QString& t) {
        if (t.contains("Data at 360_Hz,"))
            acquisition.requestAbort();
    };
    RecordingTableView runView;
    tables::TableRun table(tables::Do160(), &runView);
    table.setSource(tableSource());
    QCoreApplication::processEvents();
    start = b.settledLog().size();
    const QString result = tables::AcquireAllFrequencies(acquisition, table, 2, 2, false, {});
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    seen.record = result + " | " + view.statuses.join(" | ") + " | files " + files.join(' ');
}

}  // namespace acquisitionrunon

#pragma once
// Run windows set up on the bench the same way by the tables that type
// during and around a run: switching transients, modulation on phase A, a
// three-row transient list, the transient program's one voltage step and
// three DO-160 test-table steps. Each returns the window shown, ready for
// its Start.
#include "BesideARun.h"
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/frmTestTables.h>
#include <transients/frmModulation.h>
#include <transients/frmTrnstList.h>

inline frmABD0100Dips* SwitchingWindow()
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    auto* w = new frmABD0100Dips;
    w->show();
    w->Form_Activate();
    return w;
}

// 120 V modulated 6 % at 10 Hz for `runTime` seconds.
inline frmModulation* ModulationWindow(const QString& runTime)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    auto* w = new frmModulation;
    w->show();
    w->txtVNom[0]->setText("120");
    w->txtModDepth[0]->setText("6");
    w->txtModFreq[0]->setText("10");
    w->txtRunTime[0]->setText(runTime);
    return w;
}

// 120, 80 and 120 V rows; the first of `firstSeconds`, the others of
// `otherSeconds` each, played once.
inline frmTrnstList* ListWindow(const QString& firstSeconds, const QString& otherSeconds)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    auto* w = new frmTrnstList;
    w->resize(900, 560);
    w->show();
    w->Form_Activate();
    const QList<QPair<int, QStringList>> columns{
        {1, {firstSeconds, otherSeconds, otherSeconds}}, {4, {"120", "80", "120"}}, {5, {"max", "max", "max"}},
        {6, {"SINUSOID", "SINUSOID", "SINUSOID"}}, {13, {"0", "0", "0"}}};
    for (const auto& [column, cells] : columns)
        for (int row = 0; row < cells.size(); ++row)
            w->setCell(row + 1, column, cells.at(row));
    w->txtRepeat->setText("1");
    return w;
}

// One voltage step to 100 V of `seconds`, the relay closed.
inline frmTrans* TransientProgramWindow(const QString& seconds)
{
    const OneVoltStepSettings settings;
    gOutputOn = RelayState::Closed;
    auto* w = new frmTrans;
    w->show();
    const QStringList cells{"V Step", seconds, "100", "", "0", "", ""};
    for (int c = 0; c < cells.size(); ++c)
        w->grid().setText(1, c + 1, cells.at(c));
    w->grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
    w->SetRowCells(1);
    return w;
}

// Three DO-160 steps of `dwell` seconds; the run's question to close the
// relay is answered yes.
inline frmTestTables* TestTableWindow(Bench& b, const QString& dwell)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    gVoltRange = VoltRange::High;
    auto* w = new frmTestTables(tables::Do160(), b.files.path());
    w->show();
    w->sequence().setSequence(Do160ThreeSteps(dwell));
    b.dlg->answers = {true};
    return w;
}

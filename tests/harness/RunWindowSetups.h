#pragma once
// Run windows set up on the bench the same way by the tables that type
// during and around a run: switching transients, modulation on phase A, a
// three-row transient list, the transient program's one voltage step and
// three DO-160 test-table steps. Each returns the window shown, ready for
// its Start, opened as its menu item opens it (the window registry's
// opener, with the menu's attributes); nullptr when it did not open.
#include "BesideARun.h"
#include "RowWindows.h"
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <transients/TransientsWindows.h>
#include <transients/frmModulation.h>
#include <transients/frmTrnstList.h>
#include <utility>

// The openers of these windows, registered once.
inline void RegisterRunWindowOpeners()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterTransientsWindows();
    RegisterTableWindows();
    RegisterSwitchingWindows();
}

// The registered window `name` as its menu item opens it.
template <class W>
W* OpenRunWindow(const QString& name)
{
    RegisterRunWindowOpeners();
    return OpenAsTheMenuDoes<W>(name);
}

// The test-table window `name` as its menu item opens it, its libraries
// (and data) in `folder`.
inline frmTestTables* OpenTestTableWindow(const QString& name, const QString& folder)
{
    RegisterRunWindowOpeners();
    SetTableLibraryFolder(folder);
    return OpenAsTheMenuDoes<frmTestTables>(name);
}

inline frmABD0100Dips* SwitchingWindow()
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    auto* w = OpenRunWindow<frmABD0100Dips>(QStringLiteral("frmABD0100Dips"));
    if (w)
        w->Form_Activate();
    return w;
}

// 120 V modulated 6 % at 10 Hz for `runTime` seconds.
inline frmModulation* ModulationWindow(const QString& runTime)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Three;
    gOutputOn = RelayState::Closed;
    auto* w = OpenRunWindow<frmModulation>(QStringLiteral("frmModulation"));
    if (!w)
        return nullptr;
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
    auto* w = OpenRunWindow<frmTrnstList>(QStringLiteral("frmTrnstList"));
    if (!w)
        return nullptr;
    w->resize(900, 560);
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
    auto* w = OpenRunWindow<frmTrans>(QStringLiteral("frmTrans"));
    if (w)
        morerunson::OneVoltStep(*w, seconds);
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
    auto* w = OpenTestTableWindow(QStringLiteral("frmDO160Tables"), b.files.path());
    if (!w)
        return nullptr;
    w->sequence().setSequence(Do160ThreeSteps(dwell));
    b.dlg->answers = {true};
    return w;
}

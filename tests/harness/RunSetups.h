#pragma once
// Windows and runs set up the same way by the lost-link table and the
// unanswered-query table: the transient program with one voltage step, the
// sequencer's three steps, the advanced MIL-STD-704 run and the DC ripple
// test.
#include "compliance/firmware/FirmwareFixture.h"
#include <compliance/firmware/DcRipple.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <transients/SequenceRun.h>
#include <transients/StepGrid.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrans.h>
#include <support/OpenAsTheMenuDoes.h>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

// Single-phase AC in the low range up to 150 V, no autosaved program.
struct OneVoltStepSettings {
    OneVoltStepSettings()
    {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gWaveAcqMode = false;
        gWaveformLast = 3;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;  // the step's 100 V lies in the range in force
        QFile::remove(frmTrans::AutosaveFile());
    }
};

// The transient program's window as its menu item opens it, active, holding
// one voltage step to 100 V of `seconds`; closed through the close path when
// the program goes.
struct OneVoltStepProgram : OneVoltStepSettings {
    OpenedAsTheMenuDoes<frmTrans> opened;
    frmTrans& w;
    explicit OneVoltStepProgram(const QString& seconds) : opened(registeredName()), w(openedWindow(opened))
    {
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the transient window did not become active");
        const QStringList cells{"V Step", seconds, "100", "", "0", "", ""};
        for (int c = 0; c < cells.size(); ++c)
            w.grid().setText(1, c + 1, cells.at(c));
        w.grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
        w.SetRowCells(1);
    }

private:
    static QString registeredName()
    {
        RegisterTransientsWindows();
        return QStringLiteral("frmTrans");
    }
    static frmTrans& openedWindow(const OpenedAsTheMenuDoes<frmTrans>& o)
    {
        if (!o || !OpenedByRegistry(o.get()))
            qFatal("the transient window does not open through its menu's opener");
        return *o;
    }
};

// Three sequencer steps of 120 V, 60 Hz, 5 A, each dwelling `dwell` seconds.
inline sequence::SequenceGrid ThreeSequencerSteps(const QString& dwell)
{
    sequence::SequenceGrid g;
    for (int n = 1; n <= 3; ++n) {
        const int r = sequence::StepRow(n);
        g.setText(r, 2, "60");
        g.setText(r, 3, "120");
        g.setText(r, 4, "5");
        g.setText(r, 5, dwell);
    }
    return g;
}

// The advanced MIL-STD-704 selection on a linked three-phase source of
// 115 V: one step, test condition 26, Steady State Limits at Nominal
// Voltage. Sets the program's options and the source's array mode first.
inline Ms704Selection AdvancedMs704Selection(EmulatedSource& src)
{
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 10.4f;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 5;
    }
    src.withState([](EmulatedSource::State& s) { s.arrayMode = QStringLiteral("BIN"); });
    Ms704Selection sel = MakeMs704Selection();
    sel.limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
    FirmwareSourceFacts facts;
    facts.threePhase = true;
    facts.linked = true;
    Ms704AdaptToSource(sel, facts);
    sel.singleStep = true;
    sel.testCondition = 26;
    sel.base.box(0, 0).value = 1;  // Steady State Limits, Nominal Voltage
    return sel;
}
inline Ms704Selection AdvancedMs704Selection(FirmwareFixture& fx) { return AdvancedMs704Selection(*fx.src); }

// The advanced run's reports into `folder`, its durations, a fixed draw.
inline void SetUpAdvancedRun(Ms704Run& run, const QString& folder)
{
    run.reportsFolder = folder;
    run.durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
    run.random = [] { return 0.5; };
}

struct RippleView : DcRippleView {
    QStringList status;
    std::function<void(int)> onProgress;
    void setStatus(const QString& t) override { status << t; }
    void setProgress(int v, int) override
    {
        if (onProgress)
            onProgress(v);
    }
    void setProgressText(const QString&) override {}
    void setStartEnabled(bool) override {}
    void setSettingsEnabled(bool) override {}
    void setAbortEnabled(bool) override {}
    void showRelay(bool) override {}
    void setBusyCursor(bool) override {}
};

// The ripple test loaded and its window activated, the relay closed.
struct RippleRow : FirmwareFixture {
    RippleView view;
    DcRippleTest test{view};
    RippleRow()
    {
        bus->setMaxWaitMs(5);
        gOutputOn = RelayState::Closed;
        test.load();
        test.activate();
    }
};

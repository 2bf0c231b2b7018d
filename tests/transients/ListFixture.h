#pragma once
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <transients/ListRun.h>
#include <transients/TransientLists.h>
#include <QStringList>
#include <functional>
#include <memory>

// The emulated source on the fake GPIB bus with the program linked to it, a
// fake program clock that the source's transient runs are timed on, and
// scripted dialogs. Commands reach the source as sent; queries carry the
// blank the GPIB send appends.
// The source as the list tests have the program know it: 60 Hz within
// 45 to 1200 Hz, 300 V AC and 400 V DC at most, the advanced option, the
// built-in waveforms and one of the user's.
inline void SetListTestSource()
{
    gAppTitle = "Torvimo";
    gManufacturer = "Norvane";
    gDecimalChar = '.';
    gFrequency = 60;
    gFreqMin = 45;
    gFreqMax = 1200;
    gAcVoltLimitHigh = 300;
    gDcVoltLimitHigh = 400;
    gOptions[Option::Advanced] = true;
    gRelayHoldoff = 100;
    gWaveformNames[0] = "SINUSOID";
    gWaveformNames[1] = "SQUARE";
    gWaveformNames[2] = "CSINUSOID";
    gWaveformNames[3] = "MYWAVE";
}

struct ListFixture {
    std::unique_ptr<FakeClock> clock = std::make_unique<FakeClock>();
    std::unique_ptr<EmulatedSource> src = std::make_unique<EmulatedSource>();
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<ScriptedDialogs> dlg = std::make_unique<ScriptedDialogs>();

    ListFixture()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        bus = std::make_unique<FakeGpibBus>(*src, 1);
        gpib::resetDriver();
        gGpibAddress = 1;
        gInterfaceType = LinkKind::Gpib;
        SetListTestSource();
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.lists.clockMs = [c] { return c->ms; };
            s.waveforms.append({"MYWAVE", {1, 2, 3}});
        });
    }
    ~ListFixture()
    {
        gpib::resetDriver();
        bus.reset();
    }
    QStringList log() const { return src->log(); }
    void clearLog() { src->clearLog(); }
};

inline void setList(lists::ListTable& t, int list, const QList<lists::ListPoint>& points)
{
    for (int i = 0; i < points.size(); ++i)
        t.at(list, i + 1) = points.at(i);
    t.setCount(list, int(points.size()));
}

// The edge of the paper that an ordinary printer cannot print on, in points
// (a quarter inch); printed words stay inside it.
constexpr double PrintableMargin = 18;

inline lists::ListPoint N(double v) { return lists::ListPoint::num(v); }
inline lists::ListPoint T(const QString& s) { return lists::ListPoint::txt(s); }

// The lists of a three-step voltage transient on phase A: dwells 0.5, 0.25
// and 0.25 s, a trigger out at step 2, 120-80-120 V at full slew.
inline void setThreeStepVoltList(lists::ListTable& data)
{
    setList(data, 1, {N(0.5), N(0.25), N(0.25)});
    setList(data, 13, {N(0), N(0), N(0)});
    setList(data, 14, {N(0), N(1), N(0)});
    setList(data, 4, {N(120), N(80), N(120)});
    setList(data, 5, {T("max"), T("max"), T("max")});
    setList(data, 6, {T("SINUSOID"), T("SINUSOID"), T("SINUSOID")});
}

// The three-step voltage list on phase A with its selections, repeated
// `repeat` times.
struct PhaseAVoltRun {
    lists::ListTable data;
    lists::ListSelections sel;
    lists::TriggerSettings trig;
    explicit PhaseAVoltRun(const QString& repeat)
    {
        setThreeStepVoltList(data);
        sel.volt = {true, false, false};
        trig.repeatText = repeat;
    }
};

// What a list run showed in its window; onStatus sees each status as shown.
struct RecordingListView : lists::ListRunView {
    QList<bool> running;
    QStringList statuses;
    int outputShown = 0;
    std::function<void(const QString&)> onStatus;
    void setRunning(bool r) override { running << r; }
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
    void showOutputState() override { ++outputShown; }
};

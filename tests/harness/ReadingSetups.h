#pragma once
// Readings set up the same way by the lost-link table and the
// unanswered-reading table: the trace capture of phase A's voltage, the
// measurement and harmonic logs of phase A, and a slow source on the LAN.
#include <measurement/TraceComposition.h>
#include <support/EmulatedSource.h>
#include <support/LanFixture.h>
#include <QString>
#include <QTest>

// The output check's source as the program knows it: phase A alone, AC,
// in its 150-V range at 115 V and 400 Hz, the relay closed.
inline void OutputCheckSource()
{
    gOutputOn = RelayState::Closed;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    gAcVoltLimitLow = 150;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 115;
}

// Phase A's voltage traces, binary, of an AC source with its output on.
inline TraceRunSettings PhaseAVoltageTrace(EmulatedSource& src)
{
    gOutputMode = OutputMode::Ac;
    gWaveAcqPeriod = 10.4f;
    gWaveAcqMode = false;
    gAsciiMeasMode = false;
    gWaveSettings.BufferSize = 16;
    gWaveSettings.BufferOffset = 0;
    src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.arrayMode = QStringLiteral("BIN");
    });
    TraceRunSettings run;
    run.param = TraceParam::Voltage;
    return run;
}

// The measurement log of phase A's voltage into `path`, overwritten, enabled,
// a pass a second.
inline LogSettingRec& VoltageLogOfPhaseA(const QString& path)
{
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.FileName = path;
    rec.Mode = LogFileMode::Overwrite;
    rec.Enabled = true;
    rec.Interval = 1;
    rec.Phase = {true, false, false};
    rec.Readout = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    return rec;
}

// The harmonic log of phase A into `path`, overwritten, a spectrum a second.
inline LogSettingRec& HarmonicLogOfPhaseA(const QString& path)
{
    LogSettingRec& rec = gLogSettings[1];
    rec = LogSettingRec();
    rec.FileName = path;
    rec.Mode = LogFileMode::Overwrite;
    rec.Interval = 1;
    rec.Phase = {true, false, false};
    return rec;
}

// A source on the LAN, output on, taking `replyDelayMs` for
// every reply, commands and replies unmonitored. Fails the test when the
// link does not come up: check QTest::currentTestFailed() after it.
inline void SlowLanSource(LanFixture& fx, int replyDelayMs)
{
    QVERIFY(fx.connect(false));
    gAppTitle = "Torvimo";
    gModelIndex = 4;
    gCmdDelay = 0;
    gMonitorCommands = false;
    gMonitorResponses = false;
    gDecimalChar = '.';
    fx.src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    gOutputOn = RelayState::Closed;
    fx.src.setReplyDelay(replyDelayMs);
}

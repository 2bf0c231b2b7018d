#pragma once
#include "SettledLog.h"
#include "Slowdown.h"
#include <core/SourceState.h>
#include <measurement/TraceAcquisition.h>
#include <platform/Gpib.h>
#include <support/FakeGpibBus.h>
#include <support/LanFixture.h>
#include <support/QuickWaitClock.h>
#include <QStringList>
#include <QTest>
#include <limits>
#include <memory>

// The emulated source on one of the three links for the waveform capture
// tests, with the fixed waits of a capture passing at once (QuickWaitClock)
// and short reply time-outs, so a reply that never completes fails in
// fractions of a second.
class TraceLinkFixture : public LanFixtureTest {
protected:
    enum class Link { Lan, Serial, Gpib };
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<QuickWaitClock> clock;
    Link link = Link::Lan;

    static const char* linkName(Link l)
    {
        return l == Link::Lan ? "LAN" : l == Link::Serial ? "RS-232" : "GPIB";
    }

    // Starts the emulator on the link and sets the shared state a capture
    // reads to a plain AC source with the output on and a 16-block binary
    // record; the source's log starts empty.
    bool startLink(Link l)
    {
        link = l;
        bus.reset();
        clock.reset();
        if (l == Link::Lan) {
            if (!setUpFixture() || !fx->connect(false))
                return false;
            // Short polls for the text replies; a capture puts 1000 ms back.
            SetLanTimeout(300);
        } else {
            setUpFixture(LanFixture::Start::Nothing);
            if (l == Link::Serial) {
                if (!startSerial())
                    return false;
                gInterfaceType = LinkKind::Rs232;
                gHandshake = false;
                ports().serialPort.setPortNumber(2);
                ports().serialPort.setSettings("115200,n,8,1");
            } else {
                bus = std::make_unique<FakeGpibBus>(*src, 1);
                bus->setMaxWaitMs(300);
                gpib::resetDriver();
                gInterfaceType = LinkKind::Gpib;
                gGpibAddress = 1;
                gGpibBoard = 0;
            }
        }
        gAppTitle = "Torvimo";
        gMonitorCommands = false;
        gMonitorResponses = false;
        gCmdDelay = 0;
        gOutputMode = OutputMode::Ac;
        gOutputOn = RelayState::Closed;
        gFrequency = 60;
        gFreqMin = 45;
        gWaveAcqPeriod = 10.4f;
        gWaveAcqOffset = 0;
        gWaveAcqMode = false;
        setForm(ArrayForm::Binary);
        gWaveSettings.BufferSize = 16;
        gWaveSettings.BufferOffset = 0;
        TraceTimeouts& t = TraceTransferTimeouts();
        t = TraceTimeouts();
        // Short enough for the cases that wait one out, scaled where the
        // build runs slower (the emulator's thread writes the blocks).
        t.gpibMs = 1500 * Slowdown();
        t.lanMs = 600 * Slowdown();
        t.serialFloorMs = 600 * Slowdown();
        t.serialFactor = 0;
        t.drainMs = 200;
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->clearLog();
        clock = std::make_unique<QuickWaitClock>();
        return true;
    }

    void stopLink()
    {
        clock.reset();
        ResetPorts();
        bus.reset();
        gpib::resetDriver();
        TraceTransferTimeouts() = TraceTimeouts();
        tearDownFixture();
    }

    void setForm(ArrayForm form)
    {
        gAsciiMeasMode = form == ArrayForm::Hex;
        if (src)
            src->withState([form](EmulatedSource::State& s) {
                s.arrayMode = form == ArrayForm::Hex ? QStringLiteral("ASC") : QStringLiteral("BIN");
            });
    }

    // A command as the source receives it: a checked command or a query
    // goes out on GPIB with one blank appended.
    QString checked(const QString& cmd) const { return link == Link::Gpib ? cmd + " " : cmd; }

    // The lines a capture sends, as the log shows them after it.
    QStringList settled()
    {
        // Commands that need no reply may still be on their way.
        return SettledLog(*src, 150, 3000);
    }

    // Puts a record of its own in the source: phase p's voltage is
    // 1000 * p + k / 8 with special values at the start, its current the
    // negative of that.
    static QVector<float> specialRecord(int p)
    {
        QVector<float> v(4096);
        for (int k = 0; k < 4096; ++k)
            v[k] = float(1000 * p + k / 8.0);
        v[0] = -0.0f;
        v[1] = std::numeric_limits<float>::denorm_min();
        v[2] = -std::numeric_limits<float>::denorm_min() * 12345;
        v[3] = -3.25f;
        v[4] = std::numeric_limits<float>::max();
        v[5] = -1.0e-30f;
        return v;
    }
    void putSpecialRecord()
    {
        src->withState([](EmulatedSource::State& s) {
            s.trace.fixedRecord = true;
            for (int p = 0; p < 3; ++p) {
                s.trace.volt[size_t(p)] = specialRecord(p);
                QVector<float> c = specialRecord(p);
                for (float& x : c)
                    x = -x;
                s.trace.curr[size_t(p)] = c;
            }
        });
    }
};

// The emulated source's measurement queries and watt-hour meter: readings
// that follow the programmed output.
#include <support/EmulatedSource.h>
#include <support/EmulatorMeasurement.h>
#include <QtTest>

namespace {
// Sends one line to the emulated source and gives back the first reply line without its line end.
// A line that brings no reply gives a null string, so a missing answer fails a comparison with an
// expected "0".
QString ask(EmulatedSource& src, const char* line)
{
    const QList<QByteArray> r = src.handleLine(line);
    return r.isEmpty() ? QString() : QString::fromLatin1(r.first()).trimmed();
}
}  // namespace

class TestMeasurementEmulator : public QObject {
    Q_OBJECT
private slots:
    void followsTheProgrammedOutput()
    {
        EmulatedSource src;
        QCOMPARE(ask(src, "fetc:volt:ac?"), QString("0"));  // relay open
        src.handleLine("outp 1;:inst:coup none;:inst:nsel 2;:volt:ac 240");
        // The figures fit a 24 ohm load: 240 V / 24 gives 10 A, and 240 V x 10 A = 2400 VA is
        // reported as 2.4, so power comes in thousands.
        QCOMPARE(ask(src, "fetc:volt:ac?;fetc:curr:ac?;fetc:pow:ac?;fetc:pow:ac:app?"), QString("240;10;2.4;2.4"));
        QCOMPARE(ask(src, "fetc:phas?;meas:freq?;fetc:curr:cres?"), QString("120;60;1.414213562"));
        QCOMPARE(ask(src, "MEASure:SCALar:VOLTage:AC?"), QString("240"));
        src.handleLine("inst:nsel 1");
        QCOMPARE(ask(src, "fetc:volt:dc?;fetc:curr:dc?"), QString("0;0"));
        // DC mode: the DC forms, power factor 1, no frequency.
        src.handleLine("mode dc;:inst:coup all;:volt:dc 48");
        QCOMPARE(ask(src, "meas:volt:dc?;fetc:curr:dc?;fetc:pow:dc?;meas:freq?"), QString("48;2;0.096;0"));
        // AC+DC: the offset is the DC part.
        src.handleLine("mode acdc;:volt:ac 100;:volt:offs 10");
        QCOMPARE(ask(src, "fetc:volt:ac?;fetc:volt:dc?"), QString("100;10"));
    }

    void freshReadingsAndPeakHold()
    {
        EmulatedSource src;
        src.withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.meas.deviations = {1, -1};
        });
        // MEAS takes a fresh reading and walks through the deviations in turn, starting over after
        // the second: 120 + 1, 120 - 1, 120 + 1. FETC gives the plain 120.
        QCOMPARE(ask(src, "meas:volt:ac?;meas:volt:ac?;meas:volt:ac?;fetc:volt:ac?"), QString("121;119;121;120"));
        QCOMPARE(ask(src, "meas:curr:ampl:max?"), QString("7.071067812"));
        src.handleLine("volt:ac 60");
        // The halved voltage gives 2.5 A with a peak of 3.536, but the hold keeps 5 x 1.4142 =
        // 7.071 until the reset below.
        QCOMPARE(ask(src, "meas:curr:ampl:max?"), QString("7.071067812"));
        src.handleLine("meas:curr:ampl:res");
        QCOMPARE(ask(src, "meas:curr:ampl:max?"), QString("3.535533906"));
        QCOMPARE(src.state().meas.peakResets, 1);
    }

    void wattHourMeter()
    {
        EmulatedSource src;
        src.withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.meas.whmStepMs = 0;
        });
        QCOMPARE(ask(src, "whm:stat?"), QString("0"));
        src.handleLine("whm:stat 1");
        // 3723045 ms is 1 h, 2 min, 3 s and 45 ms, the four fields of the reply.
        src.withState([](EmulatedSource::State& s) { emu::advanceWattHourMeter(s, 3723045); });
        QCOMPARE(ask(src, "whm:etim?"), QString("1,2,3,45"));
        // One phase at 600 W for 3723.045 s is 600 x 3723.045 / 3600 = 620.5075 Wh; coupled, the
        // three phases add up to 1861.5225.
        QCOMPARE(ask(src, "inst:coup none;:inst:nsel 1;:whm:who?"), QString("620.5075"));
        QCOMPARE(ask(src, "inst:coup all;:whm:who?"), QString("1861.5225"));
        src.handleLine("whm:stat 0");
        src.withState([](EmulatedSource::State& s) { emu::advanceWattHourMeter(s, 1000); });
        QCOMPARE(ask(src, "whm:etim?"), QString("1,2,3,45"));  // stopped: the count stands
        src.handleLine("whm:stat on");
        QCOMPARE(ask(src, "whm:etim?;whm:stat?"), QString("0,0,0,0;1"));  // a start begins anew
    }
};

QTEST_MAIN(TestMeasurementEmulator)
#include "tst_measurementemulator.moc"

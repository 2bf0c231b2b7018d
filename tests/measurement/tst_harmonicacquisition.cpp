// The harmonic acquisition over the emulated source (LAN): the whole command
// transcript in each output mode and coupling, the source's errors, the
// coupling put back when the acquisition fails, a reply cut short, and the
// THD queries.
#include "MeasTestSupport.h"
#include <measurement/MeasurementState.h>
#include <platform/NumberText.h>
#include <measurement/HarmonicAcquisition.h>
#include <support/LanFixture.h>
#include <QtTest>

using namespace meas;
using namespace meastest;

// Qt runs init before each slot and cleanup after it, so overrides, queued errors and cut replies
// set in one test meet a newly set up fixture in the next. Tests compare the lines the emulated
// source logged, the table the acquirer filled, and the boxes recorded in dlg.
class TestHarmonicAcquisition : public QObject, LanFixtureTest {
    Q_OBJECT
private slots:
    void init()
    {
        // The order matters: the program defaults leave the link alone and do not cover the sense
        // coupling, which is therefore set on its own, and the log is cleared last so that
        // transcripts begin with the acquisition's first command.
        QVERIFY(setUpFixture());
        QVERIFY(fx->connect(false));
        setProgramDefaults();
        gSenseCoupDC = SenseCoupling::Ac;
        outputOn(*src);
        src->clearLog();
    }
    void cleanup() { tearDownFixture(); }

    void transcript_data();
    void transcript();
    void sourceErrorsAreShown();
    void failureRestoresTheCoupling();
    void shortReplyMarksTheRestMissing();
    void missingReplyLeavesThatHalfMissing();
    void thdQueries();
    void emulatorDcComponentFollowsTheCoupling();
};

// Checks the emulator itself through handleLine, without the acquirer or the link, because the
// other tests take its spectrum and its record of couplings as given.
void TestHarmonicAcquisition::emulatorDcComponentFollowsTheCoupling()
{
    // AC+DC output with a 10 % offset: the DC component is seen with DC
    // coupling only.
    EmulatedSource e;
    e.handleLine("outp 1;:mode acdc;:volt:ac 100;:volt:offs 10");
    auto first = [&e](const char* q) {
        // value(0) yields an empty text when there is no reply, so a missing answer fails the
        // comparison instead of indexing past the list.
        return QString::fromLatin1(e.handleLine(q).value(0)).trimmed().split(',');
    };
    // Element 0 is the DC component and element 1 the fundamental: AC coupling gives 0 and 100, DC
    // coupling gives 10 and 100.
    QCOMPARE(first("meas:arr:volt:harm?").mid(0, 2), (QStringList{"0.000000E+00", "1.000000E+02"}));
    e.handleLine("sens:coup dc");
    QCOMPARE(first("MEASure:ARRay:VOLTage:HARMonic?").mid(0, 2), (QStringList{"1.000000E+01", "1.000000E+02"}));
    // 51 values are the orders 0 to 50.
    QCOMPARE(first("fetc:arr:volt:harm:phas?").size(), 51);
    // One entry per array query so far, in order: the first ran before "sens:coup dc", the other
    // two after it.
    QCOMPARE(e.state().harmonics.couplingAtArrayQuery, (QStringList{"AC", "DC", "DC"}));
    e.withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 3; });
    QCOMPARE(first("meas:arr:curr:harm?").size(), 3);
    QCOMPARE(first("meas:volt:harm:thd?"), QStringList{"2.893095228"});
}

void TestHarmonicAcquisition::transcript_data()
{
    // Phase is 0-based here and 1-based in "inst:nsel". The last column holds the coupling the
    // source had at the amplitude query and at the phase query, which shows that a switch took
    // effect before the reading.
    QTest::addColumn<OutputMode>("mode");
    QTest::addColumn<SenseCoupling>("coupling");
    QTest::addColumn<HarmParam>("param");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("couplingAtQueries");

    QTest::newRow("AC output, AC coupling")
        << OutputMode::Ac << SenseCoupling::Ac << HarmParam::Voltage << 0
        << QStringList{"sens:coup dc", "inst:nsel 1;:meas:arr:volt:harm?", "syst:err?", "fetch:arr:volt:harm:phas?",
                       "sens:coup ac"}
        << QStringList{"DC", "DC"};
    // With an AC+DC output the coupling is not touched, even though it is AC, so both queries run
    // AC coupled and no "sens:coup" line appears.
    QTest::newRow("AC+DC output")
        << OutputMode::AcDc << SenseCoupling::Ac << HarmParam::Voltage << 1
        << QStringList{"inst:nsel 2;:meas:arr:volt:harm?", "syst:err?", "fetch:arr:volt:harm:phas?"}
        << QStringList{"AC", "AC"};
    // Nothing to switch means nothing to put back: the transcript has neither "sens:coup" line.
    QTest::newRow("DC coupling already")
        << OutputMode::Ac << SenseCoupling::Dc << HarmParam::Voltage << 0
        << QStringList{"inst:nsel 1;:meas:arr:volt:harm?", "syst:err?", "fetch:arr:volt:harm:phas?"}
        << QStringList{"DC", "DC"};
    QTest::newRow("current of phase C")
        << OutputMode::Ac << SenseCoupling::Ac << HarmParam::Current << 2
        << QStringList{"sens:coup dc", "inst:nsel 3;:meas:arr:curr:harm?", "syst:err?", "fetch:arr:curr:harm:phas?",
                       "sens:coup ac"}
        << QStringList{"DC", "DC"};
}

void TestHarmonicAcquisition::transcript()
{
    QFETCH(OutputMode, mode);
    QFETCH(SenseCoupling, coupling);
    QFETCH(HarmParam, param);
    QFETCH(int, phase);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, couplingAtQueries);
    gOutputMode = mode;
    gSenseCoupDC = coupling;
    // The emulator must agree with the globals just set, and changing its state directly logs no
    // command. 230 V and 33 degrees differ from the defaults of 120 V and 0, so the values checked
    // below can only come from the source's reply.
    src->withState([&](EmulatedSource::State& s) {
        s.out.senseCoupling = coupling == SenseCoupling::Dc ? "DC" : "AC";
        s.out.mode = mode == OutputMode::AcDc ? "ACDC" : "AC";
        s.out.phases[size_t(phase)].phase = 33;
        s.out.phases[size_t(phase)].acVolt = 230;
    });
    src->clearLog();
    HarmonicAcquirer acq;
    QStringList status;
    acq.status = [&](const QString& s) { status << s; };
    HarmonicTable t;
    HarmonicHeader h;
    QVERIFY(acq.acquire(t, param, phase, h));
    QVERIFY(src->waitForLog(int(lines.size())));  // a command's line may still be on its way
    QCOMPARE(src->log(), lines);
    QCOMPARE(src->state().harmonics.couplingAtArrayQuery, couplingAtQueries);
    // The program's own record of the coupling and the source's real one must both be back at
    // their starting value.
    QCOMPARE(gSenseCoupDC, coupling);
    QCOMPARE(src->state().out.senseCoupling, coupling == SenseCoupling::Dc ? QString("DC") : QString("AC"));
    QVERIFY(dlg->shown.isEmpty());
    // The emulated spectrum came back whole.
    const float fund = param == HarmParam::Voltage ? 230.f : 230.f / 24;
    // Current follows from the 24 ohm load: 230 / 24 is about 9.58 A, and its third harmonic at 30
    // % about 2.875 A. For voltage, 2.5 % of 230 V is 5.75 V.
    QCOMPARE(t.amplitude[1], fund);
    const float third = param == HarmParam::Voltage ? 2.5f : 30.f;
    QVERIFY(qAbs(t.amplitude[3] - fund * third / 100) < 1e-4);
    QCOMPARE(t.phase[1], 33.f);
    QCOMPARE(t.phase[3], 30.f);
    QCOMPARE(t.phase[4], -20.f);
    for (int k = 0; k <= 50; ++k)
        QVERIFY(!t.amplitudeMissing[size_t(k)] && !t.phaseMissing[size_t(k)]);
    const QChar L('A' + phase);
    QCOMPARE(status.first(), QString("Retrieving Phase %1 Harmonic Amplitude Data...").arg(L));
    QVERIFY(status.contains(QString("Extracting Phase %1 Harmonic number 50...").arg(L)));
    QVERIFY(status.contains(QString("Retrieving Phase %1 Harmonic Phase Data...").arg(L)));
    QCOMPARE(status.last(), QString("Ready..."));
    QCOMPARE(h.title, harmonicTitle(param, phase));
}

void TestHarmonicAcquisition::sourceErrorsAreShown()
{
    // Both errors are queued before the acquisition, which reads them after its amplitude query.
    // They do not end it: acquire still returns true, fetches the phases and gathers both texts in
    // one box.
    src->pushError(-221, "Settings conflict");
    src->pushError(-222, "Data out of range");
    HarmonicAcquirer acq;
    HarmonicTable t;
    HarmonicHeader h;
    QVERIFY(acq.acquire(t, HarmParam::Voltage, 0, h));
    QVERIFY(src->waitForLog(8));
    // Two errors and the 0 that ends the queue, then one more read that
    // finds the queue empty.
    QCOMPARE(src->log(), (QStringList{"sens:coup dc", "inst:nsel 1;:meas:arr:volt:harm?", "syst:err?", "syst:err?",
                                      "syst:err?", "syst:err?", "fetch:arr:volt:harm:phas?", "sens:coup ac"}));
    QCOMPARE(dlg->shown.size(), 1);
    QCOMPARE(dlg->shown[0].icon, MsgIcon::None);
    QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
    QVERIFY(dlg->shown[0].text.contains("Settings conflict") && dlg->shown[0].text.contains("Data out of range"));
}

void TestHarmonicAcquisition::failureRestoresTheCoupling()
{
    // A value beyond single precision ends the acquisition; the coupling it
    // switched to DC is switched back all the same.
    src->overrideReply("meas:arr:volt:harm?", "0,230,1E+39,4");
    HarmonicAcquirer acq;
    QStringList status;
    acq.status = [&](const QString& s) { status << s; };
    HarmonicTable t;
    t.amplitude[1] = 99;
    HarmonicHeader h;
    QVERIFY(!acq.acquire(t, HarmParam::Voltage, 0, h));
    QVERIFY(src->waitForLog(3));
    // The acquisition stops at the bad reply: no error query and no phase query follow, only the
    // coupling command.
    QCOMPARE(src->log(), (QStringList{"sens:coup dc", "inst:nsel 1;:meas:arr:volt:harm?", "sens:coup ac"}));
    QCOMPARE(gSenseCoupDC, SenseCoupling::Ac);
    QCOMPARE(src->state().out.senseCoupling, QString("AC"));
    QCOMPARE(dlg->messages(), QStringList{"Overflow"});
    QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
    QCOMPARE(status.last(), QString("Overflow"));
    QCOMPARE(t.amplitude[1], 99.f);  // the failed reply wrote nothing
}

void TestHarmonicAcquisition::shortReplyMarksTheRestMissing()
{
    // Four values cover the orders 0 to 3, so 4 to 50 must be marked missing in both halves. The
    // third harmonic is 2.5 % of 120 V, which is 3.
    src->withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 4; });
    HarmonicAcquirer acq;
    HarmonicTable t;
    // Filling with 7 first proves that the missing orders are actively set to 0 and do not just
    // keep a zero they started with.
    t.amplitude.fill(7);
    HarmonicHeader h;
    QVERIFY(acq.acquire(t, HarmParam::Voltage, 0, h));
    QCOMPARE(t.amplitude[1], 120.f);
    QVERIFY(qAbs(t.amplitude[3] - 3.f) < 1e-4);
    for (int k = 4; k <= 50; ++k) {
        QVERIFY(t.amplitudeMissing[size_t(k)]);
        QVERIFY(t.phaseMissing[size_t(k)]);
        QCOMPARE(t.amplitude[size_t(k)], 0.f);  // not 3, the last value received
    }
}

void TestHarmonicAcquisition::missingReplyLeavesThatHalfMissing()
{
    HarmonicTable t;
    // 11 stands for phases left from an earlier spectrum; they must be cleared although the
    // amplitudes arrive and acquire returns true.
    t.phase.fill(11);
    src->overrideReply("fetc:arr:volt:harm:phas?", "");
    HarmonicAcquirer acq;
    HarmonicHeader h;
    QVERIFY(acq.acquire(t, HarmParam::Voltage, 0, h));
    QCOMPARE(t.amplitude[1], 120.f);
    // The phases of the spectrum before are not this spectrum's.
    for (size_t k = 0; k < size_t(HarmonicCount); ++k) {
        QVERIFY(t.phaseMissing[k]);
        QCOMPARE(t.phase[k], 0.f);
    }
    // Five lines: coupling to DC, amplitude query, error query, phase query, coupling back to AC.
    QVERIFY(src->waitForLog(5));
    QCOMPARE(src->log().last(), QString("sens:coup ac"));
}

void TestHarmonicAcquisition::thdQueries()
{
    HarmonicAcquirer acq;
    QStringList status;
    acq.status = [&](const QString& s) { status << s; };
    src->overrideReply("meas:volt:harm:thd?", "2.346");
    const ThdTexts t = acq.updateThd(1);
    // Only the voltage query carries the phase selection; the current query relies on it, so their
    // order must stay. Both are queries, and their replies have been read by now, so the log needs
    // no wait.
    QCOMPARE(src->log(), (QStringList{"inst:nsel 2;:meas:volt:harm:thd?", "meas:curr:harm:thd?"}));
    const QChar dec = decimalChar();
    // Figures are rounded to two decimals, 2.346 to 2.35, and use the program's decimal character,
    // not a fixed point.
    QCOMPARE(t.volt, QString("2") + dec + "35");
    QCOMPARE(t.curr, QString("34") + dec + "71");  // sqrt(30^2 + 15^2 + 8^2 + 4^2)
    QCOMPARE(status, (QStringList{"Retrieving Total Harmonic Distortion values from AC source...",
                                  "Use left mouse button to zoom graph..."}));
    src->clearLog();
    // A figure that did not come is left blank, never shown as 0.00.
    src->overrideReply("meas:curr:harm:thd?", "");
    QCOMPARE(acq.updateThd(0).curr, QString());
}

QTEST_MAIN(TestHarmonicAcquisition)
#include "tst_harmonicacquisition.moc"

/*
 * Runs identification, the limits read, the settings read-back and a checked command against an
 * emulated source over LAN, IEEE-488 and RS-232, and compares both the parsed values and the exact
 * lines the source logged. Each test row first switches the emulator to CR LF, then connects
 * through identifyOn, which leaves the log empty, and then makes the calls under test. The
 * expected transcripts are written once for all links and asSent adapts them to IEEE-488. Results
 * arrive in globals, and the model index set during identification is what the later reads are
 * called with.
 */
#include <QtTest>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/LanFixture.h>
#include <memory>

namespace {

// What the limits read asks, in order.
const QStringList kLimitQueries = {"syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                   "source:mode?", "lim:volt:high?", "lim:volt:low?", "inst:nsel 1;:curr? max",
                                   "volt:range?", "lim:curr?", "syst:conf?", "*opt?", "lim:phase?",
                                   "syst:conf:nout?", "outp:ttlt:mode?", "syst:vers?"};

// What the read-back of a three-phase source asks, in order.
QStringList settingsTranscript()
{
    QStringList t = {"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?", "curr:prot:stat?",
                     "volt:sens?", "sens:coup?", "outp:ri:mode?", "volt:alc?", "outp?", "curr:prot:del?",
                     "syst:conf:nout?", "trac:cat?"};
    for (int p = 1; p <= 3; ++p)
        t << QString("inst:nsel %1;:func:csin? thd").arg(p);
    // The phase is selected first because the five queries after it name none. With the 14 opening
    // lines, the three func:csin? lines above and the three maximum queries below, the transcript
    // comes to 38 lines.
    for (int p = 1; p <= 3; ++p)
        t << QString("inst:nsel %1").arg(p) << "volt?" << "func?" << "func:csin? thd" << "curr?" << "phas?";
    t << "inst:coup none;:inst:nsel 1;:volt? max" << "inst:nsel 2;:volt? max" << "inst:nsel 3;:volt? max";
    return t;
}

// On IEEE-488 every query goes out with a trailing blank, commands without.
QStringList asSent(LinkKind link, const QStringList& lines)
{
    if (link != LinkKind::Gpib)
        return lines;
    QStringList out;
    // The question mark counts wherever it stands, but the blank goes to the end of the line:
    // "inst:nsel 2;:volt? max" gets it after "max", while "inst:nsel 2" stays as it is.
    for (const QString& l : lines)
        out << (l.contains('?') ? l + " " : l);
    return out;
}
}  // namespace

// A source that ends its replies with CR LF instead of LF: every reply is
// taken without its line end, on every link.
class TestReplyLineEnds : public QObject, LanFixtureTest {
    Q_OBJECT

    std::unique_ptr<FakeGpibBus> bus;

    // Puts the emulator on the link and identifies the source there; the
    // log starts empty afterwards.
    void identifyOn(LinkKind link)
    {
        QString text;
        // Stays -1 for LinkKind::None, so that the comparison with 4 below fails instead of
        // passing without a connection.
        int index = -1;
        switch (link) {
        case LinkKind::Lan:
            QVERIFY(startLan() != 0);
            text = "127.0.0.1";
            // On LAN the text carries the address in and the report out; on the other links it
            // goes in empty.
            index = InitInterface(LinkKind::Lan, tcp->port(), 0, text);
            break;
        case LinkKind::Gpib:
            bus = std::make_unique<FakeGpibBus>(*src, 1);
            gpib::resetDriver();
            gGpibAddress = 1;
            index = InitInterface(LinkKind::Gpib, 1, 0, text);
            break;
        case LinkKind::Rs232:
            QVERIFY2(startSerial(), qPrintable(pty->errorString()));
            gHandshake = false;
            index = InitInterface(LinkKind::Rs232, 2, 0, text);
            ports().serialPort.setPortNumber(2);
            break;
        case LinkKind::None:
            break;
        }
        // A failed check returns from this helper alone and the calling test would carry on, which
        // is why callers look at QTest::currentTestFailed() right after the call.
        QCOMPARE(index, 4);
        // The CR LF pairs here belong to the report. A CR left on the reply would show up as "REV
        // 1.05\r\r\n".
        QCOMPARE(text, QString("Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port."));
        QCOMPARE(gSerialNumber, QString("HK1234"));
        QCOMPARE(gFirmwarePartNumber, QString("KTR402-5"));
        gInterfaceType = link;
        gModelIndex = index;
        src->clearLog();
    }

private slots:
    void init()
    {
        setUpFixture(LanFixture::Start::Nothing);
        SetLanTimeout(1000);
    }
    void cleanup()
    {
        // The ports are reset while the fake bus and the source still exist. The bus was built on
        // the fixture's source, so it goes before the fixture is torn down; it is set in the
        // IEEE-488 rows only.
        ResetPorts();
        if (bus) {
            gpib::resetDriver();
            bus.reset();
        }
        tearDownFixture();
    }

    void repliesAreTakenWithoutCrLf_data()
    {
        QTest::addColumn<LinkKind>("link");
        QTest::newRow("LAN") << LinkKind::Lan;
        QTest::newRow("IEEE-488") << LinkKind::Gpib;
        QTest::newRow("RS-232") << LinkKind::Rs232;
    }
    void repliesAreTakenWithoutCrLf()
    {
        QFETCH(LinkKind, link);
        src->setCrLf(true);
        src->setThreePhase(true);
        src->withState([](EmulatedSource::State& s) {
            s.waveforms.append(EmulatedSource::UserWaveform{"MYWAVE1", {}});
            // A different function on each phase, two built in and one user-defined, shows up a
            // mix-up between phases as well as a name that fails to match.
            s.out.phases[0].function = "SIN";
            s.out.phases[1].function = "MYWAVE1";
            s.out.phases[2].function = "SQUARE";
        });
        identifyOn(link);
        if (QTest::currentTestFailed())
            return;
        BusTrace::instance().load();

        QuerySourceLimits(gModelIndex);
        QCOMPARE(gScpiVersion, QString("1997.0"));
        QCOMPARE(gTrigOutMode, TrigOutMode::FunctionStrobe);
        QCOMPARE(gThreePhase, PhaseMode::Three);
        // The limits read sends 17 queries and then pons:relay:hold?, so 18 lines are expected, or
        // 19 on the serial link with its extra command in between.
        QStringList expected = asSent(link, kLimitQueries);
        if (link == LinkKind::Rs232)
            expected << "syst:rwl";  // the serial link locks the front panel here
        expected += asSent(link, {"pons:relay:hold?"});
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);

        // A panel that showed other waveforms before the read-back, with
        // the user registers the model has.
        gWaveformLast = 59;
        // None of the three indexes expected below is 2, so a phase that the read-back skipped
        // cannot pass by accident.
        for (PhaseSettingRec& ph : gPhaseSettings)
            ph.WaveIndex = 2;
        src->clearLog();
        QuerySourceSettings(gModelIndex);
        QCOMPARE(gWaveformNames[3], QString("MYWAVE1"));
        QCOMPARE(gPhaseSettings[0].WaveIndex, 0);  // "SIN"
        QCOMPARE(gPhaseSettings[1].WaveIndex, 3);  // "MYWAVE1"
        QCOMPARE(gPhaseSettings[2].WaveIndex, 1);  // "SQUARE"
        QCOMPARE(src->log(), asSent(link, settingsTranscript()));

        // The bus monitor shows the replies without line ends as well.
        const QStringList trace = BusTrace::instance().lines();
        // These two checks prove that replies were traced at all; the loop below would also pass
        // on an empty trace.
        QVERIFY(trace.contains("<-- 1997.0"));
        QVERIFY(trace.contains("<-- MYWAVE1"));
        for (const QString& line : trace)
            QVERIFY2(!line.contains('\r') && !line.contains('\n'), qPrintable(line));
    }

    void errorQueueTextHasOnlyItsSeparators_data() { repliesAreTakenWithoutCrLf_data(); }
    void errorQueueTextHasOnlyItsSeparators()
    {
        QFETCH(LinkKind, link);
        src->setCrLf(true);
        identifyOn(link);
        if (QTest::currentTestFailed())
            return;
        src->pushError(-222, "Data out of range");
        // Each entry starts with its own CR LF, and a CR kept from a reply would add a stray one.
        // One pushed error is expected twice in the text, with three syst:err? queries in the log,
        // so a change in how the queue is read shows up in both checks.
        QCOMPARE(SendCommandChecked(0, "freq 5000"), QString("\r\n-222,\"Data out of range\"\r\n-222,\"Data out of range\""));
        QVERIFY(src->waitForLog(4));
        // This line is built by hand because asSent adds the blank only to lines with a question
        // mark.
        const QString sent = link == LinkKind::Gpib ? "freq 5000 " : "freq 5000";  // a checked command too
        QCOMPARE(src->log(), QStringList{sent} + asSent(link, {"syst:err?", "syst:err?", "syst:err?"}));
    }
};

QTEST_MAIN(TestReplyLineEnds)
#include "tst_replylineends.moc"

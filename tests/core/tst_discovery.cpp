#include <QtTest>
#include <core/Exchange.h>
#include <core/Discovery.h>
#include <core/LinkHealth.h>
#include <core/RuntimeError.h>
#include <core/SourceModel.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <support/LanFixture.h>
#include <support/SettledLanClock.h>
#include <functional>
#include <vector>

namespace {
// Which read-back asks the query: the limits, the settings (the start-up
// and Refresh) or the waveform catalog as the menus and waveform windows
// refresh it.
enum class Round { Limits, Settings, Catalog };
// A read-back query, the value it sets as the test shows it, and that value
// set to what no source answers.
struct ReadBackRow {
    const char* query;
    Round round;
    std::function<void()> set;
    std::function<QString()> value;
    // Lines holding the query that go unanswered in each pass (a query the
    // round asks twice), and the queries the operator is then told of.
    int linesPerPass = 1;
    QStringList told = {};
    // The source's state beyond the common one.
    std::function<void(EmulatedSource::State&)> source = {};
};
QString userNames()
{
    QStringList names;
    for (int i = 3; i <= 5; ++i)
        names << gWaveformNames[i];
    return names.join(',');
}
void knownUserWaveform()
{
    gOptions[Option::Advanced] = true;
    gWaveformLast = 59;
    ClearWaveformNames(3, 59);
    gWaveformNames[3] = "MYWAVE";
}
void sourceWaveforms(EmulatedSource::State& s)
{
    s.waveforms = {EmulatedSource::UserWaveform{"MYWAVE", {}}, EmulatedSource::UserWaveform{"Other", {}}};
}
template <typename T>
QString n(T v)
{
    return QString::number(double(v));
}
const std::vector<ReadBackRow>& readBackRows()
{
    static const std::vector<ReadBackRow> rows = {
        {"syst:conf?", Round::Limits, [] { gSystemSetting = "NONE"; }, [] { return gSystemSetting; }},
        {"*opt?", Round::Limits, [] { gOptions.fill(false); gOptions.field(2) = true; },
         [] { QString o; for (int k = 0; k < OptionCount; ++k) o += gOptions.field(k) ? '1' : '0'; return o; }},
        {"syst:conf:nout?", Round::Limits, [] { gThreePhase = PhaseMode::Three; gMultiPhase = true; },
         [] { return n(int(gThreePhase)) + "/" + n(int(gMultiPhase)); }},
        {"outp:ttlt:mode?", Round::Limits, [] { gTrigOutMode = TrigOutMode::FunctionStrobe; },
         [] { return n(int(gTrigOutMode)); }},
        {"source:mode?", Round::Settings, [] { gOutputMode = OutputMode::Dc; gFirmwareRev = 1.05f; },
         [] { return n(int(gOutputMode)); }},
        {"freq:mode?", Round::Settings, [] { gLineSync = true; gAuxSync = true; },
         [] { return n(int(gLineSync)) + "/" + n(int(gAuxSync)); }},
        {"volt:rang?", Round::Settings, [] { gVoltRange = VoltRange::High; }, [] { return n(int(gVoltRange)); }},
        {"curr:prot:stat?", Round::Settings, [] { gCurrProtOn = ProtectionMode::Trip; }, [] { return n(int(gCurrProtOn)); }},
        {"volt:sens?", Round::Settings, [] { gExtSense = SenseMode::External; }, [] { return n(int(gExtSense)); }},
        {"sens:coup?", Round::Settings, [] { gSenseCoupDC = SenseCoupling::Ac; }, [] { return n(int(gSenseCoupDC)); }},
        {"outp:ri:mode?", Round::Settings, [] { gRiMode = RemoteInhibit::Latching; }, [] { return n(int(gRiMode)); }},
        {"volt:alc?", Round::Settings, [] { gAlcMode = AlcMode::On; }, [] { return n(int(gAlcMode)); }},
        {"outp?", Round::Settings, [] { gOutputOn = RelayState::Closed; }, [] { return n(int(gOutputOn)); }},
        {"syst:conf:nout?", Round::Settings, [] { gThreePhase = PhaseMode::Three; gPhaseLimit = 120; },
         [] { return n(int(gThreePhase)); }},
        {"func?", Round::Settings, [] { gOptions.field(2) = true; gPhaseSettings[0].WaveIndex = 2; },
         [] { return n(gPhaseSettings[0].WaveIndex); }},
        {"volt:offs?", Round::Settings, [] { gPhaseSettings[0].DCOffset = 7; }, [] { return n(gPhaseSettings[0].DCOffset); }},
        // The start-up and Refresh read-back's further steps.
        {"freq?", Round::Settings, [] { gFrequency = 77; }, [] { return n(gFrequency); }},
        {"curr:prot:del?", Round::Settings, [] { gCurrProtDelay = 3; }, [] { return n(gCurrProtDelay); }},
        {"volt?", Round::Settings, [] { gPhaseSettings[0].ACVolt = 99; }, [] { return n(gPhaseSettings[0].ACVolt); }},
        {"curr?", Round::Settings, [] { gPhaseSettings[0].CurrLimit = 3; }, [] { return n(gPhaseSettings[0].CurrLimit); }},
        {"phas?", Round::Settings, [] { gPhaseSettings[0].PhaseAngle = 33; },
         [] { return n(gPhaseSettings[0].PhaseAngle); }},
        {"volt? max", Round::Settings, [] { gMaxVoltages[0] = 250; }, [] { return n(gMaxVoltages[0]); }},
        {"trac:cat?", Round::Settings, knownUserWaveform, userNames, 1, {}, sourceWaveforms},
        // The catalog's and the phase's own distortion query.
        {"func:csin? thd", Round::Settings, [] { gOptions[Option::Advanced] = true; gPhaseSettings[0].ClipThd = 7; },
         [] { return n(gPhaseSettings[0].ClipThd); }, 2, {"inst:nsel 1;:func:csin? thd", "func:csin? thd"}},
        // The menus' and waveform windows' catalog refresh.
        {"trac:cat?", Round::Catalog, knownUserWaveform, userNames, 1, {}, sourceWaveforms},
        {"func:csin? thd", Round::Catalog, [] { gOptions[Option::Advanced] = true; gPhaseSettings[0].ClipThd = 7; },
         [] { return n(gPhaseSettings[0].ClipThd); }, 1, {"inst:nsel 1;:func:csin? thd"}},
        // The limits' further steps.
        {"freq? max", Round::Limits, [] { gFreqQueryMax = 500; }, [] { return n(gFreqQueryMax); }},
        {"lim:freq:high?", Round::Limits, [] { gFreqMax = 500; }, [] { return n(gFreqMax); }},
        {"freq? min", Round::Limits, [] { gFreqQueryMin = 20; }, [] { return n(gFreqQueryMin); }},
        {"lim:freq:low?", Round::Limits, [] { gFreqMin = 50; }, [] { return n(gFreqMin); }},
        {"source:mode?", Round::Limits, [] { gOutputMode = OutputMode::Dc; }, [] { return n(int(gOutputMode)); }},
        {"lim:volt:high?", Round::Limits, [] { gOutputMode = OutputMode::Ac; gAcVoltLimitHigh = 270; },
         [] { return n(gAcVoltLimitHigh); }},
        {"lim:volt:low?", Round::Limits, [] { gOutputMode = OutputMode::Ac; gAcVoltLimitLow = 135; },
         [] { return n(gAcVoltLimitLow); }},
        {"curr? max", Round::Limits, [] { gCurrentMax = 5; }, [] { return n(gCurrentMax); }, 1,
         {"inst:nsel 1;:curr? max"}},
        {"lim:curr?", Round::Limits, [] { gCurrentLimit = 5; }, [] { return n(gCurrentLimit); }},
        {"lim:phase?", Round::Limits, [] { gPhaseLimit = 120; }, [] { return n(gPhaseLimit); }},
        {"syst:vers?", Round::Limits, [] { gScpiVersion = "1999.0"; }, [] { return gScpiVersion; }},
        {"pons:relay:hold?", Round::Limits, [] { gRelayHoldoff = 300; }, [] { return n(gRelayHoldoff); }},
    };
    return rows;
}
}  // namespace

// Limits, settings read-back and the waveform catalog against replies of
// every shape, good and bad. Each test runs on a clock that waits for the
// emulated source before time moves on: a reply missing or cut short times
// out at once.
class TestDiscovery : public QObject {
    Q_OBJECT
private slots:
    void dcModeWritesTheDcLimits()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        f.src.withState([](EmulatedSource::State& s) { s.out.mode = "DC"; });
        gAcVoltLimitHigh = 111;
        QuerySourceLimits(4);
        QCOMPARE(gOutputMode, OutputMode::Dc);
        QCOMPARE(gDcVoltLimitHigh, 300.f);
        QCOMPARE(gDcNegVoltLimitHigh, -300.f);
        QCOMPARE(gAcVoltLimitHigh, 111.f);
    }

    // A reply that lists fewer options than the program knows sets those it
    // lists; the others keep their values.
    void shortOptionReplyKeepsTheOthers()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        const QString before = "011110100110011101111";
        for (int k = 0; k < OptionCount; ++k)
            gOptions.field(k) = before[k] == QLatin1Char('1');
        f.src.overrideReply("*opt?", "1,0,1");
        f.src.clearLog();
        QuerySourceLimits(4);
        QString after;
        for (int k = 0; k < OptionCount; ++k)
            after += gOptions.field(k) ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(after, QString("101110100110011101111"));
        QCOMPARE(f.src.log(), (QStringList{"syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                           "source:mode?", "lim:volt:high?", "lim:volt:low?",
                                           "inst:nsel 1;:curr? max", "volt:range?", "lim:curr?", "syst:conf?",
                                           "*opt?", "lim:phase?", "syst:conf:nout?", "outp:ttlt:mode?",
                                           "syst:vers?", "pons:relay:hold?"}));
        QVERIFY(f.dlg.shown.isEmpty());
    }

    void phaseConfiguration_data()
    {
        QTest::addColumn<int>("limPhase");
        QTest::addColumn<QString>("nout");
        QTest::addColumn<PhaseMode>("threeLimits");
        QTest::addColumn<PhaseMode>("threeSettings");
        QTest::newRow("FIX single phase beats +3 in the limits") << 0 << "FIX+3" << PhaseMode::Single << PhaseMode::Three;
        QTest::newRow("FIX on a three-phase unit") << 120 << "FIX" << PhaseMode::Three << PhaseMode::Three;
        QTest::newRow("+3") << 120 << "+3" << PhaseMode::Three << PhaseMode::Three;
        QTest::newRow("+1 single") << 0 << "+1" << PhaseMode::Single << PhaseMode::Single;
    }
    void phaseConfiguration()
    {
        QFETCH(int, limPhase);
        QFETCH(QString, nout);
        QFETCH(PhaseMode, threeLimits);
        QFETCH(PhaseMode, threeSettings);
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        f.src.withState([&](EmulatedSource::State& s) {
            s.limPhase = limPhase;
            s.outputCount = nout;
        });
        QuerySourceLimits(4);
        QCOMPARE(gThreePhase, threeLimits);
        QuerySourceSettings(4);
        QCOMPARE(gThreePhase, threeSettings);
    }

    // Garbage, empty and cut-short replies leave the procedures finishing
    // with their busy flags down and no value made up from nothing; a reply
    // cut short is no reply (the "12" of "120").
    void malformedReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("raw");
        QTest::newRow("garbage") << QByteArray("#?!") << false;
        QTest::newRow("empty line") << QByteArray("") << false;
        QTest::newRow("cut short, no line end") << QByteArray("12") << true;
    }
    void malformedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, raw);
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        SimulateModel(4);
        gInterfaceType = LinkKind::Lan;
        const float freqMax = gFreqMax;
        for (const char* q : {"lim:freq:high?", "freq? max", "*opt?", "lim:phase?", "source:mode?", "freq?",
                              "trac:cat?", "volt?", "curr?"})
            f.src.overrideReply(q, reply, raw);
        QuerySourceLimits(4);
        QuerySourceSettings(4);
        QVERIFY(!gConfigBusy);
        QVERIFY(!gReadStateBusy);
        QVERIFY(!gCatalogBusy);
        QVERIFY(!gQueryBusy);
        if (!raw)
            QCOMPARE(gFreqMax, freqMax);  // a reply of one character or none changes nothing
        QVERIFY(qIsFinite(gFrequency));
        if (!raw) {
            QCOMPARE(f.dlg.shown.size(), 0);
            return;
        }
        // A reply that stopped before its line end is no reply: the value in
        // force is kept, and the operator is told which queries went
        // unanswered, as for a source that said nothing.
        QCOMPARE(gFreqMax, freqMax);
        QStringList told;
        for (const auto& box : f.dlg.shown)
            told << box.text;
        for (const char* q : {"freq? max", "lim:freq:high?", "*opt?", "freq?", "trac:cat?", "volt?"})
            QVERIFY2(told.join('\n').contains(QLatin1String(q)), qPrintable(told.join('\n')));
    }

    // A failure part way through the read-back: its description in a box,
    // the failure in the status bar, the pointer and the busy flag back to
    // normal, and what was read before it kept.
    void failedReadBackSaysSo()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        f.src.overrideReply("freq?", "55.5");
        QStringList status;
        QList<bool> pointer;
        ui::Hooks hooks;
        hooks.statusText = [&](int panel, const QString& t) {
            if (panel == 1)
                status << t;
        };
        hooks.busyPointer = [&](bool busy) {
            pointer << busy;
            if (busy && pointer.count(true) == 2)  // the waveform catalog's, after the frequency
                throw RuntimeError(rterr::Overflow, "Overflow");
        };
        ui::SetHooks(hooks);
        QuerySourceSettings(4);
        ui::SetHooks({});
        QCOMPARE(f.dlg.messages(), QStringList{"Overflow"});
        QCOMPARE(status, (QStringList{"Obtaining AC source steady state settings...",
                                      "Query of AC source steady state settings failed..."}));
        QCOMPARE(pointer.last(), false);
        QVERIFY(!gReadStateBusy);
        QCOMPARE(gFrequency, 55.5f);
    }

    // An empty reply, and no reply at all: firmware 0.03 leaves the query
    // unanswered in AC+DC mode; any other firmware keeps the mode in force
    // when no reply comes, and takes AC from an empty one.
    void emptyModeReplyDependsOnFirmware_data()
    {
        QTest::addColumn<float>("rev");
        QTest::addColumn<bool>("unanswered");
        QTest::addColumn<OutputMode>("mode");
        QTest::newRow("empty, rev 0.03 means AC+DC") << 0.03f << false << OutputMode::AcDc;
        QTest::newRow("empty, any other AC") << 1.05f << false << OutputMode::Ac;
        QTest::newRow("no reply, rev 0.03 means AC+DC") << 0.03f << true << OutputMode::AcDc;
        QTest::newRow("no reply, any other keeps DC") << 1.05f << true << OutputMode::Dc;
    }
    void emptyModeReplyDependsOnFirmware()
    {
        QFETCH(float, rev);
        QFETCH(bool, unanswered);
        QFETCH(OutputMode, mode);
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        f.src.overrideReply("source:mode?", "", unanswered);
        gFirmwareRev = rev;
        gOutputMode = OutputMode::Dc;
        QuerySourceSettings(4);
        QCOMPARE(gOutputMode, mode);
    }

    // Each read-back that gets no reply keeps the value in force, however
    // the source is set, and the operator is told once which: a later
    // read-back that also goes unanswered shows no second box, the next
    // answered one takes the source's value.
    void aReadBackWithoutReplyKeepsTheValueInForce_data()
    {
        QTest::addColumn<int>("row");
        const char* rounds[] = {"limits", "settings", "catalog"};
        for (int r = 0; r < int(readBackRows().size()); ++r)
            QTest::addRow("%s: %s", rounds[int(readBackRows()[size_t(r)].round)], readBackRows()[size_t(r)].query) << r;
    }
    void aReadBackWithoutReplyKeepsTheValueInForce()
    {
        QFETCH(int, row);
        const ReadBackRow& r = readBackRows()[size_t(row)];
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        // The source is set otherwise than the program's values in force.
        f.src.setThreePhase(false);
        f.src.setOptions({1, 0, 1});
        f.src.withState([](EmulatedSource::State& s) {
            s.out.freqMode = "SENS";
            s.out.voltRange = 150;
            s.out.currProt = false;
            s.out.voltSense = "INT";
            s.out.senseCoupling = "DC";
            s.out.riMode = "OFF";
            s.out.alc = 2;
            s.out.outputOn = false;
            s.out.mode = "ACDC";
            s.out.phases[0].offset = 12;
            s.out.phases[0].function = "SQUARE";
            s.systemConfig = "+1,+0,AUX";
            s.trigOutMode = "TRIG";
        });
        if (r.source)
            f.src.withState(r.source);
        r.set();
        const QString inForce = r.value();
        f.src.overrideReply(r.query, QByteArray(), true, 2 * r.linesPerPass);
        auto readBack = [&r] {
            switch (r.round) {
            case Round::Limits: QuerySourceLimits(4); break;
            case Round::Settings: QuerySourceSettings(4); break;
            case Round::Catalog: QueryWaveformCatalog(4); break;
            }
        };
        for (int pass = 0; pass < 2; ++pass) {
            readBack();
            QCOMPARE(r.value(), inForce);
        }
        QVERIFY(!LinkIsDown());
        // Nothing unread went back to the source: the round sent queries,
        // the probes that put the link back in step and phase selections.
        for (const QString& line : f.src.log())
            QVERIFY2(line.contains('?') || exchange::IsProbeLine(line) || line.startsWith("inst:nsel "),
                     qPrintable(line));
        const QStringList told = r.told.isEmpty() ? QStringList{r.query} : r.told;
        QCOMPARE(f.dlg.messages().filter("did not answer"), QStringList{UnansweredReadBacksText(told)});
        readBack();
        QVERIFY2(r.value() != inForce, qPrintable(r.value()));
    }

    void catalogParsing()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        gOptions[Option::Advanced] = true;
        gWaveformLast = 59;
        gWaveformNames[10] = "STALE";
        f.src.withState([](EmulatedSource::State& s) {
            s.waveforms.append(EmulatedSource::UserWaveform{"Ramp", {}});
            s.waveforms.append(EmulatedSource::UserWaveform{"tri_1", {}});
        });
        QueryWaveformCatalog(4);
        QCOMPARE(gWaveformNames[3], QString("RAMP"));
        QCOMPARE(gWaveformNames[4], QString("TRI_1"));
        QCOMPARE(gWaveformNames[10], QString());
        QCOMPARE(f.src.log(), (QStringList{"trac:cat?", "inst:nsel 1;:func:csin? thd"}));
    }

    void catalogSplitPhaseAndNoAdvancedOption()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        gOptions[Option::Advanced] = true;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 180;
        QueryWaveformCatalog(4);
        QCOMPARE(f.src.log(), (QStringList{"trac:cat?", "inst:nsel 1;:func:csin? thd", "inst:nsel 3;:func:csin? thd"}));
        f.src.clearLog();
        gOptions[Option::Advanced] = false;
        gPhaseSettings[0].ClipThd = 7;
        QueryWaveformCatalog(4);
        QVERIFY(f.src.log().isEmpty());
        QCOMPARE(gPhaseSettings[0].ClipThd, 7);
    }

    void catalogTooLongIsReportedInTheStatusBar()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        gOptions[Option::Advanced] = true;
        gWaveformLast = 59;
        f.src.withState([](EmulatedSource::State& s) {
            s.waveformRegisters = 80;
            for (int i = 0; i < 70; ++i)
                s.waveforms.append(EmulatedSource::UserWaveform{QString("W%1").arg(i), {}});
        });
        QueryWaveformCatalog(4);
        QCOMPARE(ui::StatusText(1), QString("Query of AC source waveform catalog failed..."));
        QCOMPARE(gWaveformNames[64], QString("W61"));
        QVERIFY(!gCatalogBusy);
    }

    void maxVoltagesKeepTheValueInForce()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SettledLanClock clock(*f.tcp);
        gThreePhase = PhaseMode::Single;
        gMaxVoltages = {250, 0, 0};
        f.src.overrideReply("volt? max", QByteArray(), true, 1);
        GetMaxVoltages(3);
        QCOMPARE(gMaxVoltages[0], 250.f);
        GetMaxVoltages(3);
        QCOMPARE(gMaxVoltages[0], 300.f);
        // The unanswered query puts the link back in step with the probe.
        QCOMPARE(f.src.log(), (QStringList{"volt? max", exchange::ProbeLine(1), "volt? max"}));
    }
};

QTEST_MAIN(TestDiscovery)
#include "tst_discovery.moc"

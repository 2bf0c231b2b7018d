#include <QtTest>
#include <core/CommandServices.h>
#include <core/SourceCodes.h>
#include <core/SourceState.h>
#include <core/SourceTypes.h>
#include <support/LanFixture.h>
#include <set>

// The coded values and their codes: every enumerator survives the way to its
// code and back, and the way to the source and back (the command word sent,
// the query's reply read) against the emulated source.
class TestSourceCodes : public QObject, LanFixtureTest {
    Q_OBJECT

    // Every enumerator: its code leads back to it, the codes rise one by one
    // from the first, and the codes either side of the list stand for nothing.
    template <typename E>
    static void checkCodes(const char* name)
    {
        const auto all = allValues<E>();
        std::set<int> codes;
        for (const E e : all) {
            QVERIFY2(fromStored<E>(toStored(e)) == e, name);
            codes.insert(toStored(e));
        }
        QVERIFY2(codes.size() == all.size(), name);
        QVERIFY2(*codes.rbegin() - *codes.begin() == int(all.size()) - 1, name);
        QVERIFY2(!fromStored<E>(*codes.begin() - 1), name);
        QVERIFY2(!fromStored<E>(*codes.rbegin() + 1), name);
    }

    // Every enumerator, sent with its command word, is read back from the
    // query's reply as itself; the source accepts every word.
    template <typename E>
    void checkSourceWords(const QString& command, const QString& query, E (*fromReply)(const QString&))
    {
        for (const E e : allValues<E>()) {
            SendCommand(0, command + " " + CommandWord(e));
            const QString reply = Query(0, query, 1);
            QVERIFY2(fromReply(reply) == e, qPrintable(command + " " + CommandWord(e) + " -> " + reply));
        }
        QVERIFY2(src->errors().isEmpty(), qPrintable(src->errors().value(0).second));
    }

private slots:
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    void codesRoundTrip()
    {
        checkCodes<LinkKind>("LinkKind");
        checkCodes<OutputMode>("OutputMode");
        checkCodes<VoltRange>("VoltRange");
        checkCodes<PhaseMode>("PhaseMode");
        checkCodes<AlcMode>("AlcMode");
        checkCodes<ProtectionMode>("ProtectionMode");
        checkCodes<RelayState>("RelayState");
        checkCodes<SenseMode>("SenseMode");
        checkCodes<SenseCoupling>("SenseCoupling");
        checkCodes<RemoteInhibit>("RemoteInhibit");
        checkCodes<VivuMode>("VivuMode");
        checkCodes<TrigOutMode>("TrigOutMode");
        checkCodes<SyncMode>("SyncMode");
        checkCodes<ThdMode>("ThdMode");
        checkCodes<ClockMode>("ClockMode");
        checkCodes<LanState>("LanState");
        checkCodes<ReportFormat>("ReportFormat");
        checkCodes<ReportNaming>("ReportNaming");
        checkCodes<LogFileMode>("LogFileMode");
        checkCodes<LogStamp>("LogStamp");
        checkCodes<Option>("Option");
        QCOMPARE(toStored(LinkKind::Lan), 3);
        QCOMPARE(toStored(OutputMode::AcDc), 2);
        QCOMPARE(toStored(LanState::Connected), 7);
        QCOMPARE(toStored(Option::QT), 17);
        QVERIFY(FlagFromStored(-1) && FlagFromStored(1) && !FlagFromStored(0));
        QCOMPARE(FlagToStored(true), 1);
        QCOMPARE(FlagToStored(false), 0);
    }

    // A named option and its field of the option reply are one flag.
    void optionsByNameAndField()
    {
        OptionSet s;
        for (const Option o : allValues<Option>()) {
            s.fill(false);
            s[o] = true;
            for (int k = 0; k < OptionCount; ++k)
                QCOMPARE(s.field(k), k == toStored(o));
        }
        s.fill(false);
        s.field(20) = true;  // a field without a name yet
        for (const Option o : allValues<Option>())
            QVERIFY(!s[o]);
    }

    void sourceWordsRoundTrip()
    {
        QVERIFY(fx->connect(false));
        checkSourceWords<AlcMode>("volt:alc", "volt:alc?", AlcModeFromReply);
        checkSourceWords<ProtectionMode>("curr:prot:stat", "curr:prot:stat?", ProtectionFromReply);
        checkSourceWords<RelayState>("outp", "outp?", RelayFromReply);
        checkSourceWords<SenseMode>("volt:sens", "volt:sens?", SenseFromReply);
        checkSourceWords<SenseCoupling>("sens:coup", "sens:coup?", CouplingFromReply);
        checkSourceWords<RemoteInhibit>("outp:ri:mode", "outp:ri:mode?", RemoteInhibitFromReply);
        checkSourceWords<TrigOutMode>("outp:ttlt:mode", "outp:ttlt:mode?", TrigOutModeFromReply);
        checkSourceWords<SyncMode>("freq:mode", "freq:mode?", SyncModeFromReply);
        checkSourceWords<ThdMode>("meas:thd:mode", "meas:thd:mode?", ThdModeFromReply);
        checkSourceWords<ClockMode>("pons:cloc", "pons:cloc?", ClockModeFromReply);
        for (const OutputMode m : allValues<OutputMode>()) {
            SendCommand(0, "source:mode " + CommandWord(m));
            QCOMPARE(OutputModeFromReply(Query(0, "source:mode?", 1)), std::optional<OutputMode>(m));
        }
        for (const PhaseMode m : allValues<PhaseMode>()) {
            SendCommand(0, "syst:conf:nout " + CommandWord(m));
            QCOMPARE(Query(0, "syst:conf:nout?", 1), "+" + CommandWord(m));
        }
        QVERIFY(src->errors().isEmpty());
    }

    // The rules the replies are read by, where a word holds another.
    void replyRules()
    {
        QCOMPARE(OutputModeFromReply("ACDC"), std::optional<OutputMode>(OutputMode::AcDc));
        QCOMPARE(OutputModeFromReply("DC"), std::optional<OutputMode>(OutputMode::Dc));
        QCOMPARE(OutputModeFromReply(""), std::optional<OutputMode>());
        QCOMPARE(OutputModeFromReply("ac"), std::optional<OutputMode>());  // exact case
        QCOMPARE(AlcModeFromReply("12"), AlcMode::On);
        QCOMPARE(RelayFromReply("on"), RelayState::Open);                 // exact case
        QCOMPARE(CouplingFromReply("dc"), SenseCoupling::Dc);
        QCOMPARE(CouplingFromReply("ac"), SenseCoupling::Ac);             // any case
        QCOMPARE(RemoteInhibitFromReply("off"), RemoteInhibit::Off);
        QCOMPARE(ClockModeFromReply("MASTER"), ClockMode::Master);
        QCOMPARE(SyncModeFromReply("sens"), SyncMode::Internal);          // exact case
    }
};

QTEST_GUILESS_MAIN(TestSourceCodes)
#include "tst_sourcecodes.moc"

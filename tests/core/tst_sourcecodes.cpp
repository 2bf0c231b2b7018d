/*
 * Checks the coded values from two sides. The template helpers walk allValues for a type, so a
 * newly listed enumerator is tested without a change here: checkCodes needs no link, while
 * checkSourceWords sends commands and therefore needs the fixture connected first. The reply
 * readers are then fed hand-written texts directly, and their results are turned back into command
 * words so that one table of strings can serve every type.
 */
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
        // The list must not be empty, because the lowest and highest codes are read from the set
        // below.
        const auto all = allValues<E>();
        std::set<int> codes;
        for (const E e : all) {
            // A code that stands for nothing gives an empty result, which compares unequal to any
            // enumerator, so this one test covers both a missing and a wrong way back.
            QVERIFY2(fromStored<E>(toStored(e)) == e, name);
            codes.insert(toStored(e));
        }
        // The set drops duplicates, so two enumerators sharing a code make it smaller than the
        // list.
        QVERIFY2(codes.size() == all.size(), name);
        // With distinct codes, a span of one less than the count leaves no room for a gap: 1, 2, 3
        // span 2 and pass, while 1, 2, 4 span 3 and fail. The first code need not be 0.
        QVERIFY2(*codes.rbegin() - *codes.begin() == int(all.size()) - 1, name);
        QVERIFY2(!fromStored<E>(*codes.begin() - 1), name);
        QVERIFY2(!fromStored<E>(*codes.rbegin() + 1), name);
    }

    // Every enumerator, sent with its command word, is read back from the
    // query's reply as itself; the source accepts every word.
    template <typename E>
    void checkSourceWords(const QString& command, const QString& query, E (*fromReply)(const QString&))
    {
        // The value is set before it is asked for, so each reply has to reflect the word just sent
        // and not the source's starting state.
        for (const E e : allValues<E>()) {
            SendCommand(0, command + " " + CommandWord(e));
            const QString reply = Query(0, query, 1);
            QVERIFY2(fromReply(reply) == e, qPrintable(command + " " + CommandWord(e) + " -> " + reply));
        }
        // A refused word could still read back correctly if the source already had that value, so
        // the error list is checked too. value(0) gives an empty entry when there are no errors,
        // which keeps the message expression valid.
        QVERIFY2(src->errors().isEmpty(), qPrintable(src->errors().value(0).second));
    }

private slots:
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    void codesRoundTrip()
    {
        // A failed check returns from the helper only, so the remaining types are still checked;
        // the name passed in tells which one failed.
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
        // checkCodes would also pass if a whole list moved up or down by one. These fixed numbers
        // pin the position of four of the lists.
        QCOMPARE(toStored(LinkKind::Lan), 3);
        QCOMPARE(toStored(OutputMode::AcDc), 2);
        QCOMPARE(toStored(LanState::Connected), 7);
        QCOMPARE(toStored(Option::QT), 17);
        // Reading takes both -1 and 1 as true, but writing gives only 1, so a stored -1 does not
        // come back as -1.
        QVERIFY(FlagFromStored(-1) && FlagFromStored(1) && !FlagFromStored(0));
        QCOMPARE(FlagToStored(true), 1);
        QCOMPARE(FlagToStored(false), 0);
    }

    // A named option and its field of the option reply are one flag.
    void optionsByNameAndField()
    {
        OptionSet s;
        for (const Option o : allValues<Option>()) {
            // Cleared on each round so that exactly one flag is set; the inner loop then finds it
            // at the field numbered by the option's code and nowhere else.
            s.fill(false);
            s[o] = true;
            for (int k = 0; k < OptionCount; ++k)
                QCOMPARE(s.field(k), k == toStored(o));
        }
        s.fill(false);
        // Field 20 must exist but have no option. If an option is given code 20, pick another free
        // field here.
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
        // OutputModeFromReply returns an optional, since a reply may name no mode, and so does not
        // fit the function pointer checkSourceWords takes.
        for (const OutputMode m : allValues<OutputMode>()) {
            SendCommand(0, "source:mode " + CommandWord(m));
            QCOMPARE(OutputModeFromReply(Query(0, "source:mode?", 1)), std::optional<OutputMode>(m));
        }
        for (const PhaseMode m : allValues<PhaseMode>()) {
            SendCommand(0, "syst:conf:nout " + CommandWord(m));
            // Compared as text, not through a reader: the source puts a plus sign before the word,
            // so 3 comes back as +3.
            QCOMPARE(Query(0, "syst:conf:nout?", 1), "+" + CommandWord(m));
        }
        // The two loops above do not go through checkSourceWords, so their refused words are
        // caught here.
        QVERIFY(src->errors().isEmpty());
    }

    // Each reader over the forms a source may write its reply in: keywords
    // in any case with blanks and line ends around them, numbers in any
    // form. Every reply of a row reads as the row's word (the command word
    // that sets that value; "none" for no value).
    void replyForms_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("reads");
        const QStringList one{"1", "+1", "+1.000000E+00", " 01\r\n", "ON", "on", " On\r\n"};
        // An empty reply counts as zero, so for the readers using this list a query that timed out
        // reads as off or open. The output mode differs: there an empty reply is no value.
        const QStringList zero{"0", "+0", "+0.000000E+00", " 00\r\n", "OFF", "off", ""};
        QTest::newRow("mode ACDC") << "source:mode?" << QStringList{"ACDC", "acdc", " AcDc\r\n"} << "acdc";
        QTest::newRow("mode DC") << "source:mode?" << QStringList{"DC", "dc", " dc\r\n"} << "dc";
        QTest::newRow("mode AC") << "source:mode?" << QStringList{"AC", "ac", " Ac\r\n"} << "ac";
        QTest::newRow("mode none") << "source:mode?" << QStringList{"", " \r\n"} << "none";
        QTest::newRow("alc on") << "volt:alc?" << one << "on";
        QTest::newRow("alc regulate") << "volt:alc?" << QStringList{"2", "+2.000000E+00", " 02", "REG", "reg"} << "reg";
        QTest::newRow("alc off") << "volt:alc?" << zero << "off";
        // The relay's command words are 1 and 0, not on and off, although it accepts the same
        // replies as the other switches.
        QTest::newRow("relay closed") << "outp?" << one << "1";
        QTest::newRow("relay open") << "outp?" << zero << "0";
        QTest::newRow("protection on") << "curr:prot:stat?" << one << "on";
        QTest::newRow("protection off") << "curr:prot:stat?" << zero << "off";
        QTest::newRow("sense external") << "volt:sens?" << QStringList{"EXT", "ext", " Ext\r\n"} << "ext";
        QTest::newRow("coupling AC") << "sens:coup?" << QStringList{"AC", "ac", " ac\r\n"} << "ac";
        QTest::newRow("coupling DC") << "sens:coup?" << QStringList{"DC", "dc", " dc\r\n"} << "dc";
        QTest::newRow("inhibit latching") << "outp:ri:mode?" << QStringList{"LATC", "latc", " Latc\r\n"} << "latc";
        QTest::newRow("inhibit off") << "outp:ri:mode?" << QStringList{"OFF", "off", " off\r\n"} << "off";
        QTest::newRow("inhibit live") << "outp:ri:mode?" << QStringList{"LIVE", "live"} << "live";
        QTest::newRow("trigger out strobe") << "outp:ttlt:mode?" << QStringList{"FSTR", "fstr", " Fstr\r\n"} << "fstr";
        QTest::newRow("sync line") << "freq:mode?" << QStringList{"SENS", "sens", " Sens\r\n"} << "SENS";
        // The words differ by direction: the source answers AUX for the mode that is set with EXT.
        QTest::newRow("sync auxiliary") << "freq:mode?" << QStringList{"AUX", "aux"} << "EXT";
        QTest::newRow("sync fixed") << "freq:mode?" << QStringList{"FIX", "fix"} << "FIX";
        QTest::newRow("thd fundamental") << "meas:thd:mode?" << QStringList{"FUND", "fund", " Fund\r\n"} << "fund";
        // Both the short keyword and the full word are accepted.
        QTest::newRow("clock master") << "pons:cloc?" << QStringList{"MAST", "master", " Mast\r\n"} << "mast";
        QTest::newRow("clock auxiliary") << "pons:cloc?" << QStringList{"AUX", "aux"} << "aux";
        QTest::newRow("outputs three") << "syst:conf:nout?"
                                       << QStringList{"+3", "3", "+3.000000E+00", " 03\r\n"} << "3";
        QTest::newRow("outputs one") << "syst:conf:nout?" << QStringList{"+1", "1", "+1.000000E+00", " 01"} << "1";
        QTest::newRow("outputs fixed") << "syst:conf:nout?" << QStringList{"FIX", "fix", " Fix\r\n"} << "FIX";
        // FIX3 is this table's own notation for a fixed reply that also carries a count; the
        // reader entry below joins the two parts.
        QTest::newRow("outputs fixed with a count") << "syst:conf:nout?" << QStringList{"FIX+3", "fix+3.0"}
                                                    << "FIX3";
        QTest::newRow("outputs none") << "syst:conf:nout?" << QStringList{"", "NONE"} << "";
    }
    void replyForms()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, replies);
        QFETCH(QString, reads);
        // Keyed by the query text of the rows. A row with a query that has no entry would get an
        // empty function, and calling that throws, so add the reader together with the row.
        const QHash<QString, std::function<QString(const QString&)>> readers = {
            {"source:mode?", [](const QString& r) {
                 const auto m = OutputModeFromReply(r);
                 return m ? CommandWord(*m) : QStringLiteral("none");
             }},
            {"volt:alc?", [](const QString& r) { return CommandWord(AlcModeFromReply(r)); }},
            {"outp?", [](const QString& r) { return CommandWord(RelayFromReply(r)); }},
            {"curr:prot:stat?", [](const QString& r) { return CommandWord(ProtectionFromReply(r)); }},
            {"volt:sens?", [](const QString& r) { return CommandWord(SenseFromReply(r)); }},
            {"sens:coup?", [](const QString& r) { return CommandWord(CouplingFromReply(r)); }},
            {"outp:ri:mode?", [](const QString& r) { return CommandWord(RemoteInhibitFromReply(r)); }},
            {"outp:ttlt:mode?", [](const QString& r) { return CommandWord(TrigOutModeFromReply(r)); }},
            {"freq:mode?", [](const QString& r) { return CommandWord(SyncModeFromReply(r)); }},
            {"meas:thd:mode?", [](const QString& r) { return CommandWord(ThdModeFromReply(r)); }},
            {"pons:cloc?", [](const QString& r) { return CommandWord(ClockModeFromReply(r)); }},
            {"syst:conf:nout?", [](const QString& r) {
                 const auto n = OutputCountFromReply(r);
                 // The two readers work independently on the same reply: FIX gives the flag alone,
                 // +3.000000E+00 the count alone, FIX+3 both, and NONE neither, which leaves an
                 // empty string.
                 return (FixedPhaseReply(r) ? QStringLiteral("FIX") : QString()) +
                        (n ? QString::number(*n) : QString());
             }},
        };
        // The first reply that reads wrongly ends the row, and the message shows the reply with
        // what it was read as.
        for (const QString& reply : replies)
            QVERIFY2(readers.value(query)(reply) == reads, qPrintable(query + " \"" + reply + "\" read as " +
                                                                    readers.value(query)(reply)));
    }
};

// Runs on a QCoreApplication, so nothing these tests reach may create a widget.
QTEST_GUILESS_MAIN(TestSourceCodes)
#include "tst_sourcecodes.moc"

/*
 * Checks the list table's route in both directions against an emulated source: reply text parsed
 * into table points, and table points checked, formatted and sent as commands. Tests set the
 * source's state or the global mode variables, call one of the list functions, then compare the
 * fixture's log, the table and the returned text, where an empty string means nothing to report.
 * In the expected logs a query ends in a blank and a plain command does not. Lists are addressed
 * by number: 1 dwell, 2 and 3 frequency and its slew, 4 to 12 voltage, slew and shape for three
 * phases, 13 repeat, 14 trigger.
 */
#include "ListFixture.h"
#include <QtTest>
#include <core/LinkHealth.h>

using namespace lists;
// QtTest carries column values in QVariant, so addColumn and QFETCH need ListPoint, and through it
// QList<ListPoint>, known to the meta-type system.
Q_DECLARE_METATYPE(lists::ListPoint)

// The list data and the commands that move it to and from the emulated
// source: read-back, defaults, list and fixed modes, completeness checks and
// the values a command may carry.
class TestListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;

    // One point in each list that a phase A run in AC mode needs. The trigger list 14 stays empty
    // on purpose: it is not required, and SetListModes then sends "list:ttlt 0".
    static ListTable complete()
    {
        ListTable t;
        setList(t, 1, {N(1)});
        setList(t, 13, {N(0)});
        setList(t, 4, {N(120)});
        setList(t, 5, {T("Max")});
        setList(t, 6, {T("SINUSOID")});
        return t;
    }
    // The three flags stand for phases A, B and C in that order. Together with complete() this
    // gives a request that SetListModes accepts, which the refusal rows then spoil in one place.
    static ListSelections onlyA()
    {
        ListSelections s;
        s.volt = {true, false, false};
        return s;
    }

private slots:
    // QtTest calls init() and cleanup() around each data row, so replies overridden and lines
    // logged in one row do not reach the next.
    void init() { fx = std::make_unique<ListFixture>(); }
    // Runs after a failed check too. Without it the assignment in init() would construct the new
    // fixture while the old one still existed.
    void cleanup() { fx.reset(); }

    // The rows fix which replies become the word "max" and which stay numbers. It takes a slew
    // list and a value at a threshold above 9.8E+37 and no higher than 9.9E+37; 1E+38 counts as
    // well, so it is no test for equality.
    void parseListReply_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<ListPoint>>("points");
        QTest::newRow("slew: the max value becomes max") << 5 << "5.00000E+00,9.90000E+37" << QList<ListPoint>{N(5), T("max")};
        QTest::newRow("slew: max in every spelling") << 5 << "+9.900000E+37, 9.90000E+37,9.9e37,1E+38,9.9E+37\r\n"
                                                     << QList<ListPoint>{T("max"), T("max"), T("max"), T("max"), T("max")};
        QTest::newRow("slew: the word max in any case") << 8 << "MAX,max, Max\r\n"
                                                        << QList<ListPoint>{T("max"), T("max"), T("max")};
        QTest::newRow("frequency slew: max too") << 3 << "+9.900000E+37,+1.000000E+01"
                                                 << QList<ListPoint>{T("max"), N(10)};
        QTest::newRow("slew: below the limit a number") << 11 << "9.8E+37,+5.000000E+00" << QList<ListPoint>{N(9.8e37), N(5)};
        QTest::newRow("shape names as text") << 9 << "SINUSOID,MYWAVE" << QList<ListPoint>{T("SINUSOID"), T("MYWAVE")};
        // Reading stops at the first character that cannot belong to the number: "55.5Hz" gives
        // 55.5, and " 060" gives 60 despite the blank and the leading zero.
        QTest::newRow("leading numbers in any form") << 2 << "6.00000E+01,+6.000000E+01, 060,55.5Hz"
                                                     << QList<ListPoint>{N(60), N(60), N(60), N(55.5)};
        // List 4 holds voltages, so "MAX" is ordinary text here and keeps its capitals, whereas in
        // the slew lists it becomes "max".
        QTest::newRow("an item that is no number stays text, never 0") << 4 << "1.2E+02,x,MAX"
                                                                       << QList<ListPoint>{N(120), T("x"), T("MAX")};
        // An empty reply has to give zero points, not one empty point as a plain split at the
        // commas would.
        QTest::newRow("empty reply") << 1 << "" << QList<ListPoint>{};
    }
    void parseListReply()
    {
        QFETCH(int, list);
        QFETCH(QString, reply);
        QFETCH(QList<ListPoint>, points);
        ListTable t;
        // The return value is the number of points stored. Table rows count from 1 while the
        // expected QList counts from 0, hence the i + 1 below.
        QCOMPARE(ParseListReply(reply, list, t), int(points.size()));
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(t.at(list, i + 1), points.at(i));
    }

    void readFromSource()
    {
        // Single phase limits the read to phase A, so the three voltages put into phases[1]
        // further down must not turn up in list 7.
        gThreePhase = PhaseMode::Single;
        fx->src->withState([](EmulatedSource::State& s) {
            s.lists.dwell = {0.5, 0.25};
            s.lists.repeat = {0, 1};
            s.lists.ttlt = {1, 0};
            s.lists.phases[0].volt = {120, 80};
            // The emulated maximum is reported as 9.9E+37 and has to come back as the word "max"
            // in row 1 of list 5, next to the plain number 5.
            s.lists.phases[0].slew = {EmulatorListState::Max, 5};
            s.lists.phases[0].shape = {"SINUSOID", "SQUARE"};
            s.lists.phases[1].volt = {1, 2, 3};  // not read in single phase
        });
        ListTable t;
        setList(t, 2, {N(50), N(51)});  // the source's empty list replaces it
        QCOMPARE(ReadListsFromSource(t, ListSource::fromSourceState()), QString());
        // Every list is asked for its point count first and for its values only when that count is
        // not zero. Both frequency lists are empty, so they show one query each, while dwell shows
        // two.
        QCOMPARE(fx->log(), (QStringList{"list:dwell:points? ", "list:dwell? ", "list:freq:points? ",
                                         "list:freq:slew:points? ", "inst:nsel 1;:list:volt:points? ",
                                         "inst:nsel 1;:list:volt? ", "list:volt:slew:points? ", "list:volt:slew? ",
                                         "list:shap:points? ", "list:shap? ", "list:rep:points? ", "list:rep? ",
                                         "list:ttlt:points? ", "list:ttlt? "}));
        QCOMPARE(t.count(1), 2);
        QCOMPARE(t.at(1, 2), N(0.25));
        QCOMPARE(t.count(2), 0);
        QCOMPARE(t.count(4), 2);
        QCOMPARE(t.at(5, 1), T("max"));
        QCOMPARE(t.at(5, 2), N(5));
        QCOMPARE(t.at(6, 2), T("SQUARE"));
        QCOMPARE(t.count(7), 0);
        QCOMPARE(t.at(14, 1), N(1));
        QCOMPARE(QueryListCount(), QString("1"));
    }

    // A list whose count or points the source did not give is no empty
    // list: the window keeps the list it showed and the note names it; the
    // other lists are read. The link stays up.
    void unansweredListKeepsTheWindows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");
        // Without a count the values are not asked for: the read goes straight on to the frequency
        // list. In the second row the count came, so both dwell queries are in the log.
        QTest::newRow("count unanswered") << "list:dwell:points?"
                                          << QStringList{"list:dwell:points? ", "list:freq:points? "};
        QTest::newRow("points unanswered") << "list:dwell?"
                                           << QStringList{"list:dwell:points? ", "list:dwell? ", "list:freq:points? "};
    }
    void unansweredListKeepsTheWindows()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        // Shortens the wait for a reply, as the overridden query will get none.
        fx->bus->setMaxWaitMs(5);
        fx->src->withState([](EmulatedSource::State& s) {
            s.lists.dwell = {0.5, 0.25};
            s.lists.repeat = {0, 1};
        });
        fx->src->overrideReply(query, QByteArray(), true);
        ListTable t;
        // Three points against the source's two, so that a kept list can be told from a list that
        // was read.
        setList(t, 1, {N(3), N(4), N(5)});
        QCOMPARE(ReadListsFromSource(t, ListSource::fromSourceState()),
                 QString("The source did not answer the query of its \"Dwell\" list; the window keeps the list it "
                         "showed."));
        // Only the start of the log is compared: enough to show that the read moved on to the next
        // list without repeating the failed query.
        QCOMPARE(fx->log().mid(0, sent.size()), sent);
        QCOMPARE(t.count(1), 3);
        QCOMPARE(t.at(1, 3), N(5));
        QCOMPARE(t.count(13), 2);  // the repeat list came
        QVERIFY(!LinkIsDown());
    }

    void readInDcSkipsFrequencyAndShapes()
    {
        gOutputMode = OutputMode::Dc;
        ListTable t;
        ReadListsFromSource(t, ListSource::fromSourceState());
        // The loop alone would also pass on an empty log; the size check after it proves that the
        // remaining lists were really asked for.
        for (const QString& line : fx->log())
            QVERIFY2(!line.contains("freq") && !line.contains("shap"), qPrintable(line));
        QCOMPARE(fx->log().size(), 5);  // dwell, phase A voltage and slew, repeat, trigger: all empty
    }

    void longReplyKeepsTheFirstHundred()
    {
        QStringList items;
        // Each value equals its row number, so finding 100 in row 100 shows that the surplus was
        // cut from the end and that nothing shifted.
        for (int i = 1; i <= 105; ++i)
            items << QString::number(i) + ".00000E+00";
        fx->src->overrideReply("list:dwell:points?", "105");
        fx->src->overrideReply("list:dwell?", items.join(',').toLatin1());
        ListTable t;
        // Cutting a list is reported through the returned text, yet the first 100 points are
        // stored all the same.
        QCOMPARE(ReadListsFromSource(t, ListSource::fromSourceState()),
                 QString("The source's \"Dwell\" list holds 105 points; the window keeps the first 100."));
        QCOMPARE(t.count(1), 100);
        QCOMPARE(t.at(1, 100), N(100));
    }

    // Having no link differs from having a source that does not answer: here the old point in list
    // 1 is dropped and the list ends empty, while an unanswered query leaves the table's list
    // alone. The repeat count falls back to "1" in both cases.
    void noLinkReadsEmptyLists()
    {
        gInterfaceType = LinkKind::None;
        ListTable t;
        setList(t, 1, {N(3)});
        ReadListsFromSource(t, ListSource::fromSourceState());
        QCOMPARE(t.count(1), 0);
        QCOMPARE(QueryListCount(), QString("1"));
        QVERIFY(fx->log().isEmpty());
    }

    void listCount()
    {
        fx->src->withState([](EmulatedSource::State& s) { s.lists.count = 250; });
        QCOMPARE(QueryListCount(), QString("250"));
        // With no answer the count must not keep the 250 read before; QueryListCount returns "1",
        // a count that can be run.
        fx->src->setNoReply(true);
        fx->bus->setMaxWaitMs(5);
        QCOMPARE(QueryListCount(), QString("1"));
    }

    void defaultLists()
    {
        gThreePhase = PhaseMode::Three;
        // Three-phase mode is split further by this limit: 120 addresses phases A, B and C, while
        // 240 in the split-phase test below leaves out phase B.
        gPhaseLimit = 120;
        SendDefaultLists(ListSource::fromSourceState());
        QCOMPARE(fx->log(), (QStringList{"list:dwell 1", "list:freq 60.0", "list:freq:slew Max", "inst:nsel 1;:list:volt 0",
                                         "list:volt:slew Max", "list:shap sinusoid", "inst:nsel 2;:list:volt 0",
                                         "list:volt:slew Max", "list:shap sinusoid", "inst:nsel 3;:list:volt 0",
                                         "list:volt:slew Max", "list:shap sinusoid", "list:rep 0", "list:ttlt 1"}));
        // The emulated source checks what it receives, so an empty error list shows that the
        // default values lie in its range as well as being spelled as expected.
        QVERIFY(fx->src->errors().isEmpty());
        fx->clearLog();
        // DC drops the frequency lists and the shape, and single phase drops phases B and C, which
        // leaves five of the fourteen commands.
        gOutputMode = OutputMode::Dc;
        gThreePhase = PhaseMode::Single;
        SendDefaultLists(ListSource::fromSourceState());
        QCOMPARE(fx->log(), (QStringList{"list:dwell 1", "inst:nsel 1;:list:volt 0", "list:volt:slew Max", "list:rep 0",
                                         "list:ttlt 1"}));
    }

    void listModesThreePhase()
    {
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        ListTable t;
        setList(t, 1, {N(0.5), N(0.25)});
        setList(t, 13, {N(0), N(1)});
        // No point fires here, so SetListModes turns the first into 1. It changes the caller's
        // table as well as the command, which is why t cannot be const.
        setList(t, 14, {N(0), N(0)});
        setList(t, 2, {N(50), N(60)});
        setList(t, 3, {T("max"), N(10)});
        setList(t, 4, {N(120), N(80)});
        setList(t, 5, {T("Max"), N(5)});
        setList(t, 6, {T("SINUSOID"), T("mywave")});
        setList(t, 10, {N(110), N(100)});
        setList(t, 11, {T("max"), T("MAX")});
        setList(t, 12, {T("SQUARE"), T("CSINUSOID")});
        ListSelections sel;
        sel.freq = true;
        // Phase B is left out although the source has it. It is then put in fixed mode explicitly,
        // so that it does not stay in a list mode set earlier.
        sel.volt = {true, false, true};
        QCOMPARE(SetListModes(t, ListSource::fromSourceState(), sel), QString());
        // The order matters: the lists shared by the phases go first, then frequency, then
        // "inst:coup none" before the first phase is selected, so that A and C can hold different
        // values. Numbers are sent with four decimals for dwell and slew, two for frequency and
        // one for voltage; text such as "Max" or "mywave" keeps its case.
        QCOMPARE(fx->log(), (QStringList{
                                "list:dwell 0.5000,0.2500", "list:rep 0,1", "list:ttlt 1,0",
                                "freq:mode list;:freq:slew:mode list", "list:freq 50.00,60.00", "list:freq:slew max,10.0000",
                                "inst:coup none",
                                "inst:nsel 1;:volt:mode list;:volt:slew:mode list", "inst:nsel 1;:list:volt 120.0,80.0",
                                "list:volt:slew Max,5.0000", "func:mode list", "list:shap SINUSOID,mywave",
                                "inst:nsel 2;:volt:mode fix;:volt:slew:mode fix",
                                "inst:nsel 3;:volt:mode list;:volt:slew:mode list", "inst:nsel 3;:list:volt 110.0,100.0",
                                "list:volt:slew max,MAX", "func:mode list", "list:shap SQUARE,CSINUSOID"}));
        QCOMPARE(t.at(14, 1), N(1));  // the first point fires the trigger
        // The source took every list and runs them: equal lengths, all in range.
        QVERIFY(fx->src->errors().isEmpty());
        // Starting the transient is the real proof that the lists fit together, because the source
        // compares their lengths at this point and not as they arrive.
        SendCommand(0, ":init");
        QVERIFY(fx->src->errors().isEmpty());
        QVERIFY(fx->src->state().lists.running);
        QCOMPARE(fx->src->state().lists.phases[2].shape, (QStringList{"SQUARE", "CSINUSOID"}));

        fx->clearLog();
        SetFixedModes(ListSource::fromSourceState());
        // Coupling comes back before the voltage and function modes, so one command without a
        // phase select reaches each phase.
        QCOMPARE(fx->log(), (QStringList{"freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                         "volt:mode fix;:volt:slew:mode fix", "func:mode fix"}));
        const auto s = fx->src->state();
        QCOMPARE(s.out.freqMode, QString("FIX"));
        // Phase C was the last one selected, so finding the function list off in phase A as well
        // shows that the coupled command was not limited to the selected phase.
        QVERIFY(!s.lists.phases[2].voltList && !s.lists.phases[0].funcList);
    }

    void listModesSplitPhaseAndDc()
    {
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 240;  // split phase: phases A and C
        gOutputMode = OutputMode::Dc;
        // Phase C gets a voltage and a slew but no shape, and is still complete, since DC mode
        // neither needs nor sends shapes. Phase B gets no fixed-mode command here, unlike in the
        // true three-phase case.
        ListTable t = complete();
        setList(t, 10, {N(-24)});
        setList(t, 11, {N(2)});
        ListSelections sel;
        sel.volt = {true, false, true};  // the window clears "Volt B Select" on a split-phase source
        QCOMPARE(SetListModes(t, ListSource::fromSourceState(), sel), QString());
        QCOMPARE(fx->log(), (QStringList{"list:dwell 1.0000", "list:rep 0", "list:ttlt 0", "inst:coup none",
                                         "inst:nsel 1;:volt:mode list;:volt:slew:mode list",
                                         "inst:nsel 1;:list:volt 120.0", "list:volt:slew Max",
                                         "inst:nsel 3;:volt:mode list;:volt:slew:mode list",
                                         "inst:nsel 3;:list:volt -24.0", "list:volt:slew 2.0000"}));
        fx->clearLog();
        SetFixedModes(ListSource::fromSourceState());
        QCOMPARE(fx->log(), (QStringList{"inst:coup all", "volt:mode fix;:volt:slew:mode fix"}));
    }

    void trigList_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QList<ListPoint>>("points");
        QTest::addColumn<QString>("command");
        QTest::newRow("empty list sends 0") << true << QList<ListPoint>{} << "list:ttlt 0";
        QTest::newRow("option: the first point fires") << true << QList<ListPoint>{N(0), N(0), N(0)} << "list:ttlt 1,0,0";
        QTest::newRow("no option: unchanged") << false << QList<ListPoint>{N(0), N(0), N(0)} << "list:ttlt 0,0,0";
        QTest::newRow("a firing point is kept") << true << QList<ListPoint>{N(0), N(1)} << "list:ttlt 0,1";
        // 0.6 is sent as 1 through rounding, but the search for a firing point looks at the value
        // before rounding. It finds none and sets the first point too, giving "1,1".
        QTest::newRow("a fraction is no firing point") << true << QList<ListPoint>{N(0), N(0.6)} << "list:ttlt 1,1";
    }
    void trigList()
    {
        QFETCH(bool, advanced);
        QFETCH(QList<ListPoint>, points);
        QFETCH(QString, command);
        gOptions[Option::Advanced] = advanced ? 1 : 0;
        ListTable t = complete();
        // The trigger list may have three points beside one-point lists: SetListModes does not
        // compare lengths, it leaves that to the source at the start.
        setList(t, 14, points);
        QCOMPARE(SetListModes(t, ListSource::fromSourceState(), onlyA()), QString());
        // Dwell and repeat are sent first, so the trigger list is the third line of the log.
        QCOMPARE(fx->log().at(2), command);
    }

    // Refused before anything is sent.
    void refusals_data()
    {
        // The "change" column is a keyword that refusals() turns into one alteration of a complete
        // request. "freq dc" matches two of its branches: it selects frequency and also switches
        // to DC.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString phaseA = "Voltage phase A list is selected but not\r\nall data is entered. Run aborted.";
        QTest::newRow("nothing selected") << "none" << "None of the available list systems\r\nis selected. Nothing do to.";
        QTest::newRow("frequency slews missing") << "freq" << "Frequency list is selected but not\r\nall data is entered. Run aborted.";
        QTest::newRow("frequency selected in DC mode") << "freq dc" << "Frequency list is selected but not\r\nall data is entered. Run aborted.";
        QTest::newRow("shapes missing with the option") << "noshape" << phaseA;
        QTest::newRow("phase B missing") << "b" << "Voltage phase B list is selected but not\r\nall data is entered. Run aborted.";
        QTest::newRow("no dwell") << "nodwell" << "Dwell or repeat list\r\nhas no data. Run aborted.";
        QTest::newRow("a command in a slew cell") << "slew"
            << "Row 2 of the \"Slew\" list holds \"1;*rst\", which is not a number or \"max\".\r\nNothing was sent to the source.";
        // A semicolon ends one command and begins the next, so this cell sent as it stands would
        // switch the output off in the middle of loading a list.
        QTest::newRow("a command in a shape cell") << "shape"
            << "Row 1 of the \"Function\" list holds \"SQUARE;:OUTP 0\", which is not a waveform name that can be sent "
               "(no \";\", \",\", quotes, \"#\", blanks or line ends).\r\nNothing was sent to the source.";
        QTest::newRow("text in the dwell list") << "dwelltext"
            << "Row 1 of the \"Dwell\" list holds \"max\", which is not a number.\r\nNothing was sent to the source.";
    }
    void refusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        ListTable t = complete();
        ListSelections sel = onlyA();
        if (change == "none")
            sel.volt = {false, false, false};
        if (change.startsWith("freq")) {
            sel.freq = true;
            // Only the frequencies are filled in. The slew list 3 stays empty, which is what makes
            // a selected frequency list incomplete.
            setList(t, 2, {N(50)});
        }
        if (change.contains("dc"))
            gOutputMode = OutputMode::Dc;
        if (change == "noshape")
            t.setCount(6, 0);
        if (change == "b") {
            gThreePhase = PhaseMode::Three;
            gPhaseLimit = 120;
            sel.volt[1] = true;
        }
        if (change == "nodwell")
            t.setCount(1, 0);
        if (change == "slew")
            setList(t, 5, {T("max"), T("1;*rst")});
        if (change == "shape")
            setList(t, 6, {T("SQUARE;:OUTP 0")});
        if (change == "dwelltext")
            setList(t, 1, {T("max")});
        QCOMPARE(SetListModes(t, ListSource::fromSourceState(), sel), message);
        // Checking comes before sending for the whole table. The dwell and repeat lists are good
        // in the slew row, and would be in the log if lists were checked one by one as they went
        // out.
        QVERIFY(fx->log().isEmpty());
    }

    void sendablePoints_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<ListPoint>("point");
        QTest::addColumn<QString>("sent");  // "-" when refused
        QTest::newRow("slew max in any case") << 8 << T("MAX") << "MAX";
        QTest::newRow("slew number") << 8 << N(2.5) << "2.5000";
        // Digits typed as text are treated as a number and get the format of their list, so "12"
        // goes out as "12.0000".
        QTest::newRow("slew text holding a number") << 3 << T("12") << "12.0000";
        QTest::newRow("slew with a command") << 3 << T("max;:outp 1") << "-";
        QTest::newRow("negative DC voltage") << 7 << N(-12.34) << "-12.3";
        QTest::newRow("text in a voltage list") << 4 << T("abc") << "-";
        QTest::newRow("max in the dwell list") << 1 << T("max") << "-";
        QTest::newRow("empty point") << 13 << ListPoint{} << "-";
        QTest::newRow("catalog name as typed") << 12 << T("square") << "square";
        QTest::newRow("user waveform") << 12 << T("MyWave") << "MyWave";
        // An unknown but well-formed name is passed on, leaving the decision to the source. The
        // emulated one answers TRIANGLE with error -224, as the last test shows.
        QTest::newRow("a name the catalog read lacks") << 12 << T("TRIANGLE") << "TRIANGLE";
        QTest::newRow("short form of the sine") << 6 << T("SIN") << "SIN";
        QTest::newRow("short form of the clipped sine") << 9 << T("CSIN") << "CSIN";
        QTest::newRow("blanks around a name") << 6 << T(" CSIN ") << "CSIN";
        QTest::newRow("a blank inside a name") << 6 << T("MY WAVE") << "-";
        QTest::newRow("a separator in a name") << 6 << T("SIN,SQU") << "-";
        QTest::newRow("a quote in a name") << 6 << T("\"SIN\"") << "-";
        QTest::newRow("number in a shape list") << 12 << N(0) << "-";
        QTest::newRow("whole list") << 13 << N(3) << "3";
    }
    void sendablePoints()
    {
        QFETCH(int, list);
        QFETCH(ListPoint, point);
        QFETCH(QString, sent);
        const auto v = SendablePoint(point, list);
        // SendablePoint returns an optional; "-" stands in for the empty one, so a refusal fits
        // into the same text column as the sent values.
        QCOMPARE(v.value_or("-"), sent);
    }

    void emulatedListSystem()
    {
        // 400 V is beyond the emulated range: the source queues -222 and stores nothing, which is
        // why the voltage list reports 0 points below.
        SendCommand(0, "list:volt 400");
        SendCommand(0, "list:volt:slew max,5;:list:shap square,TRIANGLE");
        QCOMPARE(Query(0, "list:volt:slew?"), QString("9.90000E+37,5.00000E+00"));
        QCOMPARE(Query(0, "list:volt:points?"), QString("0"));
        // Errors come out oldest first, each after a line break. Reading empties the queue, so the
        // later checks see just the errors raised since.
        QCOMPARE(ReadErrorQueue(), QString("\r\n-222,\"Data out of range\"\r\n-224,\"Illegal parameter value\""));
        // Three dwell times against two repeats cannot start. The one-point trigger list is no
        // obstacle: the start further down succeeds with it once the repeat list has three points.
        SendCommand(0, "list:dwell 1,2,3;:list:rep 0,1;:list:ttlt 0");
        SendCommand(0, ":init");
        QCOMPARE(ReadErrorQueue(), QString("\r\n-226,\"Lists not same length\""));
        QCOMPARE(Query(0, "trig:stat?"), QString("IDLE"));
        SendCommand(0, "list:rep 0,1,0;:list:coun 2;:init");
        QCOMPARE(Query(0, "trig:stat?"), QString("BUSY"));
        // A repeat value of r plays its point r + 1 times, so one pass takes 1 + 2 x 2 + 3 = 8 s
        // and two take 16 s. The source is still busy at 15 s and idle at exactly 16 s.
        fx->clock->advance(15000);  // 2 x (1 + 2 x 2 + 3) s
        QCOMPARE(Query(0, "trig:stat?"), QString("BUSY"));
        fx->clock->advance(1000);
        QCOMPARE(Query(0, "trig:stat?"), QString("IDLE"));
        // In continuous mode the transient has no end of its own, so even 100 s later it is busy.
        // A second start is then refused with -213, and "abort" is what brings it to idle.
        SendCommand(0, "init:cont:seq1 1;:init");
        fx->clock->advance(100000);
        QCOMPARE(Query(0, "trig:stat?"), QString("BUSY"));
        SendCommand(0, ":init");
        SendCommand(0, "abort");
        QCOMPARE(Query(0, "trig:stat?"), QString("IDLE"));
        QCOMPARE(ReadErrorQueue(), QString("\r\n-213,\"Init ignored\""));
    }
};

// QTEST_MAIN supplies main(), so this source builds a test program of its own. The moc output is
// included after it because a Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TestListModel)
#include "tst_listmodel.moc"

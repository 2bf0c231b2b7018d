// Replies that come after their query gave up, on every link: LAN on this
// machine, LAN one network hop away, RS-232 through a pseudo terminal and
// GPIB through the fake GPIB library. A query kind the source answers late
// (LateReplyBench.h says how) in each of the program's readers of the link
// (the flows of LateReplyFlows.cpp).
//
// Each flow runs three times against a fresh source: answered on time, with
// the query left unanswered, and with the query answered late (the first
// two once for all the rows that arm them alike). The late run
// must leave what the unanswered run leaves, value for value and line for
// line on the wire: a late reply is dropped, never read as a later query's,
// and its query shows as missing (the read-back tells the operator which).
#include "LateReplyBench.h"
#include <QtTest>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <mainwindow/frmMain.h>
#include <support/MainWindowFixture.h>
#include <QHash>
#include <QTimer>

namespace {

enum class Run { OnTime, Unanswered, Late };

// What a run left behind: every value shown, logged, saved or judged, named
// by where it landed; the source's log; the boxes.
struct Seen {
    QStringList values;
    QStringList wire;
    QStringList boxes;
    bool down = false;
};

Seen runFlow(Link link, Flow flow, Late late, const QString& query, Run run, QString& failure, bool& skip)
{
    Seen seen;
    LateReplyBench b;
    failure = b.connect(link, skip);
    if (!failure.isEmpty())
        return seen;
    // An earlier "*idn?" late: asked before the flow, as Self Test asks it;
    // the flow's own identification query is the late one itself.
    const bool idnFirst = late == Late::LateIdn && query.compare("*idn?", Qt::CaseInsensitive) != 0;
    const QString slow = idnFirst ? QStringLiteral("*idn?") : query;
    const auto arm = [&] {
        // The identification asks twice and takes the second reply: both late.
        const int times = late == Late::Twice || flow == Flow::Identification ? 2 : 1;
        if (run == Run::Unanswered) {
            b.src.setUnansweredLine(slow, times);
        } else if (run == Run::Late) {
            const int ms = late == Late::LongLate ? 4500 : LateMs(flow, link);
            switch (late) {
            case Late::ThenSlow: b.src.setSlowReply(slow, ms, times, 300, 2); break;
            case Late::ProbeLate: b.src.setSlowReply(slow, ms, times, 3000, 1); break;
            case Late::LateIdn: b.src.setSlowReply(slow, ms, 1, 200, 1); break;
            default: b.src.setSlowReply(slow, ms, times); break;
            }
        }
        if (idnFirst)
            seen.values << "*idn? before it: " + Query(0, "*idn?", 1);
    };
    RunLateFlow(flow, b, arm, seen.values);
    seen.wire = SettledLateLog(b.src);
    for (const auto& box : b.dlg.shown)
        seen.boxes << box.text;
    seen.down = LinkIsDown();
    return seen;
}

// The on-time and the unanswered run of a flow do not depend on how late
// the late run's reply comes, only on how they are armed: each is run once
// per link, flow and arming (an identification asked first; for the
// unanswered run, the query left unanswered and how many times), and every
// row armed alike compares with that run. A run that failed is not kept.
Seen referenceRun(Link link, Flow flow, Late late, const QString& query, Run run, QString& failure, bool& skip)
{
    const bool idnFirst = late == Late::LateIdn && query.compare("*idn?", Qt::CaseInsensitive) != 0;
    const int times = late == Late::Twice || flow == Flow::Identification ? 2 : 1;
    const bool unanswered = run == Run::Unanswered;
    const QString key = QStringList{QString::number(int(link)), QString::number(int(flow)), QString::number(int(run)),
                                    QString::number(int(idnFirst)),
                                    unanswered ? (idnFirst ? QStringLiteral("*idn?") : query) : QString(),
                                    unanswered ? QString::number(times) : QString()}
                            .join('|');
    struct Kept {
        Seen seen;
        QString failure;
        bool skip = false;
    };
    static QHash<QString, Kept> kept;
    if (const auto it = kept.constFind(key); it != kept.constEnd()) {
        failure = it->failure;
        skip = it->skip;
        return it->seen;
    }
    const Seen seen = runFlow(link, flow, late, query, run, failure, skip);
    if ((failure.isEmpty() || skip) && !QTest::currentTestFailed())
        kept.insert(key, {seen, failure, skip});
    return seen;
}

// The flows that read the source's settings back: they tell the operator
// which read-back went unanswered.
bool readsBack(Flow f) { return f == Flow::ReadBack || f == Flow::MenuReadBack; }

}  // namespace

class TestLateReplies : public QObject, MainWindowFixture {
    Q_OBJECT

    // The rows waiting out real time-outs take minutes per link: the suite
    // runs one link per test program (TORVIMO_LATE_REPLY_LINK names it) so
    // the four run side by side; unset, every link runs.
    static bool runsLink(const char* name)
    {
        const QByteArray only = qgetenv("TORVIMO_LATE_REPLY_LINK");
        return only.isEmpty() || only == name;
    }

private slots:
    void initTestCase() { useDataDir(); }
    void cleanup() { tearDownMainWindow(); }

    // The program started against a source that answers one read-back late:
    // the start-up tells the operator, once, which read-back went
    // unanswered, and goes on in step with the source.
    void theStartUpTellsWhichReadBackWentUnanswered_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("query");
        for (const char* q : {"syst:conf:nout?", "*opt?", "pons:relay:hold?"}) {
            if (runsLink("LAN 127.0.0.1"))
                QTest::addRow("LAN: %s", q) << Link::Local << QString(q);
            if (runsLink("RS-232"))
                QTest::addRow("RS-232: %s", q) << Link::Serial << QString(q);
        }
    }
    void theStartUpTellsWhichReadBackWentUnanswered()
    {
        if (!QTest::currentDataTag())
            QSKIP("The start-up rows run over LAN 127.0.0.1 and RS-232.");
        QFETCH(Link, link);
        QFETCH(QString, query);
        setUpMainWindow();
        src->setThreePhase(true);
        TcpEmulator tcp(*src);
        PtyEmulator pty(*src);
        if (link == Link::Serial) {
            QVERIFY2(pty.start(), qPrintable(pty.errorString()));
            qputenv("TORVIMO_COM3", pty.slavePath().toLocal8Bit());
            store->set("Interface", "Bus", "1");
            store->set("Interface", "CommPort", "3");
            store->set("Interface", "Handshake", "0");
        } else {
            const quint16 port = tcp.start();
            QVERIFY(port != 0);
            store->set("Interface", "Bus", "3");
            store->set("Interface", "IPAdress", "127.0.0.1");
            store->set("Interface", "SocketPort", QString::number(port));
        }
        store->set("PowerSource", "Model_number", "4");
        src->setSlowReply(query, 1500, 1, 300, 2);
        {
            frmMain w;
            QVERIFY(w.FormLoad({"Torvimo"}));
            QCOMPARE(dlg->messages().filter("did not answer"), QStringList{UnansweredReadBacksText({query})});
            QVERIFY(!LinkIsDown());
            // The settings read-back after it read the phase count in step.
            QCOMPARE(gThreePhase, PhaseMode::Three);
            const QStringList log = src->log();
            QVERIFY2(exchange::IsProbeLine(log.value(log.indexOf(query) + 1)), qPrintable(log.join('\n')));
            dlg->answers = {true};
            w.FormQueryUnload();
        }
    }

    // The probe's reply is the source's identification and the number the
    // probe set, read by meaning as every reply: a blank before the
    // identification, CR LF, the number written with sign and exponent. On
    // GPIB the probe follows three unanswered queries in a row.
    void theProbesReplyIsReadByMeaning_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<QString>("form");
        const QList<QPair<Link, const char*>> links{
            {Link::Local, "LAN 127.0.0.1"}, {Link::Serial, "RS-232"}, {Link::Gpib, "GPIB"}};
        for (const auto& [link, ln] : links)
            if (runsLink(ln))
                for (const char* form : {"a blank before the identification", "CR LF", "sign and exponent"})
                    QTest::addRow("%s, %s", ln, form) << link << QString(form);
    }
    void theProbesReplyIsReadByMeaning()
    {
        if (!QTest::currentDataTag())
            QSKIP("These rows run over LAN 127.0.0.1, RS-232 and GPIB.");
        QFETCH(Link, link);
        QFETCH(QString, form);
        LateReplyBench b;
        if (form.startsWith("a blank"))
            b.src.setIdn(" NORVANE Instruments,Zq-E,HK1234,REV 1.05");
        bool skip = false;
        const QString failure = b.connect(link, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (form == "CR LF")
            b.src.setCrLf(true);
        else if (form == "sign and exponent")
            b.src.setAnswerForm("*ese?", [](const QString& v) { return "+" + v + ".000000E+00"; });
        const QString blank = link == Link::Gpib ? " " : "";
        const int times = link == Link::Gpib ? MaxUnansweredQueries : 1;
        if (link == Link::Gpib)
            b.src.overrideReply("meas:freq?", QByteArray(), true, times);
        else
            b.src.setSlowReply("meas:freq?", 1500);
        for (int n = 0; n < times; ++n)
            QCOMPARE(Query(0, "meas:freq?", 1), QString());
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QVERIFY(!LinkIsDown());
        QVERIFY2(b.dlg.shown.isEmpty(), qPrintable(b.dlg.messages().join('\n')));
        const QStringList log = SettledLateLog(b.src);
        QCOMPARE(log.size(), times + 2);
        QCOMPARE(log.count("meas:freq?" + blank), times);
        QVERIFY2(exchange::IsProbeLine(log[times]), qPrintable(log.join('\n')));
        QCOMPARE(log.last(), "freq?" + blank);
    }

    // The probe's own reply comes 4.5 s late, after the source took long
    // over the query before it: the source answers, so it is not silent,
    // and the next query reads its own reply. On GPIB the probe follows
    // three unanswered queries in a row.
    void aProbeAnsweredLateIsNoSilence_data()
    {
        QTest::addColumn<Link>("link");
        const QList<QPair<Link, const char*>> links{
            {Link::Local, "LAN 127.0.0.1"}, {Link::Serial, "RS-232"}, {Link::Gpib, "GPIB"}};
        for (const auto& [link, ln] : links)
            if (runsLink(ln))
                QTest::newRow(ln) << link;
    }
    void aProbeAnsweredLateIsNoSilence()
    {
        if (!QTest::currentDataTag())
            QSKIP("These rows run over LAN 127.0.0.1, RS-232 and GPIB.");
        QFETCH(Link, link);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const int times = link == Link::Gpib ? MaxUnansweredQueries : 1;
        b.src.setUnansweredLine("meas:freq?", times);
        b.src.setSlowReply(exchange::ProbeLine(1), 4500);
        for (int n = 0; n < times; ++n)
            QCOMPARE(Query(0, "meas:freq?", 1), QString());
        QVERIFY(!LinkIsDown());
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QVERIFY2(b.dlg.shown.isEmpty(), qPrintable(b.dlg.messages().join('\n')));
        const QStringList log = SettledLateLog(b.src);
        QCOMPARE(log.size(), times + 2);
        QVERIFY2(exchange::IsProbeLine(log[times]), qPrintable(log.join('\n')));
    }

    // A probe whose wait the operator's Abort cut short is answered after
    // all, ahead of the next probe's reply: it is not taken for it (a probe
    // with the same reply each time would be, and leave the next query
    // reading the probe's reply).
    void anEarlierProbesReplyIsNotTheNextOnes_data()
    {
        QTest::addColumn<Link>("link");
        if (runsLink("LAN 127.0.0.1"))
            QTest::newRow("LAN 127.0.0.1") << Link::Local;
        if (runsLink("RS-232"))
            QTest::newRow("RS-232") << Link::Serial;
    }
    void anEarlierProbesReplyIsNotTheNextOnes()
    {
        if (!QTest::currentDataTag())
            QSKIP("These rows run over LAN 127.0.0.1 and RS-232.");
        QFETCH(Link, link);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The late reply 1.5 s after its query, the probe's 1.5 s after that;
        // the Abort in between.
        b.src.setSlowReply("meas:freq?", 1500, 1, 1500, 1);
        QTimer::singleShot(2200, [] { SendUrgentCommand(0, "ABORT"); });
        QCOMPARE(Query(0, "meas:freq?", 1), QString());
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QCOMPARE(Query(0, "curr?", 1), QString("10"));
        QVERIFY(!LinkIsDown());
        const QStringList log = SettledLateLog(b.src);
        QCOMPARE(log.size(), 6);
        QCOMPARE(log[0], QString("meas:freq?"));
        QCOMPARE(log[2], QString("ABORT"));
        QCOMPARE(log.mid(4), (QStringList{"freq?", "curr?"}));
        QVERIFY(exchange::IsProbeLine(log[1]) && exchange::IsProbeLine(log[3]) && log[1] != log[3]);
    }

    // Three queries abandoned in their wait (an Abort, Stop or Off: an
    // urgent command cuts the wait short), the source answering each 150 ms
    // after it began on it, well within the second the query would have
    // waited: the replies are dropped, the link puts itself back in step,
    // and none counts as late (no box). A reply later than its own query's
    // time-out still counts.
    void anAbandonedQuerysReplyIsNotLate_data()
    {
        QTest::addColumn<Link>("link");
        const QList<QPair<Link, const char*>> links{
            {Link::Local, "LAN 127.0.0.1"}, {Link::OneHop, "LAN one hop"}, {Link::Serial, "RS-232"}};
        for (const auto& [link, ln] : links)
            if (runsLink(ln))
                QTest::newRow(ln) << link;
    }
    void anAbandonedQuerysReplyIsNotLate()
    {
        if (!QTest::currentDataTag())
            QSKIP("These rows run over LAN and RS-232.");
        QFETCH(Link, link);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (int n = 0; n < LateRepliesToReport; ++n) {
            b.src.setSlowReply("meas:freq?", 150);
            QTimer::singleShot(50, [] { SendUrgentCommand(0, "ABORT"); });
            QCOMPARE(Query(0, "meas:freq?", 1), QString());
            QCOMPARE(Query(0, "freq?", 1), QString("60"));
        }
        QCOMPARE(LateReplies(), 0);
        QVERIFY2(b.dlg.shown.isEmpty(), qPrintable(b.dlg.messages().join('\n')));
        QVERIFY(!LinkIsDown());
        QCOMPARE(SettledLateLog(b.src).count("ABORT"), LateRepliesToReport);
        // Beyond its own time-out a reply is late.
        b.src.setSlowReply("meas:freq?", 1500);
        QCOMPARE(Query(0, "meas:freq?", 1), QString());
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        QCOMPARE(LateReplies(), 1);
    }

    void aLateReplyIsNeverAnotherQuerys_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<Late>("late");
        QTest::addColumn<Flow>("flow");
        QTest::addColumn<QString>("query");
        const QList<QPair<Link, const char*>> links{{Link::Local, "LAN 127.0.0.1"},
                                                    {Link::OneHop, "LAN one hop"},
                                                    {Link::Serial, "RS-232"},
                                                    {Link::Gpib, "GPIB"}};
        // Every reader late once, once with the lines after it slow (the
        // late reply then comes alone, ahead of the next line's: the error
        // check, the next query, the self test's), with the probe's reply
        // late after it, and after a late "*idn?"; the first four also late
        // twice, the measurement pass 4.5 s late.
        const QList<QPair<Late, const char*>> lates{{Late::Once, "late once"},
                                                    {Late::Twice, "late twice"},
                                                    {Late::ThenSlow, "late, then slow"},
                                                    {Late::ProbeLate, "late, the probe's reply late too"},
                                                    {Late::LongLate, "4.5 s late"},
                                                    {Late::LateIdn, "after a late *idn?"}};
        const QList<QPair<Flow, const char*>> flows{{Flow::MeasurementPass, "measurement pass"},
                                                    {Flow::Macro, "macro with Error Check"},
                                                    {Flow::ReadBack, "read-back"},
                                                    {Flow::EutMeasurement, "EUT measurement"},
                                                    {Flow::Terminal, "terminal"},
                                                    {Flow::BlockRead, "block read"},
                                                    {Flow::TraceCapture, "trace capture"},
                                                    {Flow::Identification, "identification"},
                                                    {Flow::MenuReadBack, "menu read-back"},
                                                    {Flow::SelfTest, "self test"}};
        const auto rows = [](Flow f, Late l) {
            const bool older = f == Flow::MeasurementPass || f == Flow::Macro || f == Flow::ReadBack ||
                               f == Flow::EutMeasurement;
            if (l == Late::Twice)
                return older;
            if (l == Late::LongLate)
                return f == Flow::MeasurementPass;
            // The identification and the self test ask "*idn?" themselves.
            if (l == Late::LateIdn)
                return f != Flow::Identification && f != Flow::SelfTest;
            return true;
        };
        for (const auto& [link, ln] : links)
            if (runsLink(ln))
                for (const auto& [late, lt] : lates)
                    for (const auto& [flow, fl] : flows) {
                        if (!rows(flow, late))
                            continue;
                        QStringList queries{LateQuery(flow, link)};
                        if (flow == Flow::ReadBack && late != Late::LateIdn)
                            queries << "*opt?" << "syst:vers?" << "lim:phase?";
                        for (const QString& q : queries)
                            QTest::addRow("%s, %s, %s: %s", ln, fl, lt, qPrintable(q)) << link << late << flow << q;
                    }
    }
    void aLateReplyIsNeverAnotherQuerys()
    {
        QFETCH(Link, link);
        QFETCH(Late, late);
        QFETCH(Flow, flow);
        QFETCH(QString, query);
        QString failure;
        bool skip = false;
        const Seen onTime = referenceRun(link, flow, late, query, Run::OnTime, failure, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Seen unanswered = referenceRun(link, flow, late, query, Run::Unanswered, failure, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const Seen lateRun = runFlow(link, flow, late, query, Run::Late, failure, skip);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        QVERIFY(!onTime.down);
        QVERIFY2(onTime.boxes.isEmpty(), qPrintable(onTime.boxes.join('\n')));
        // The query the source is slow to answer shows: its values are
        // missing (or as no reply gives them) when it goes unanswered, or
        // the operator is told. An error check that finds no error reads
        // the same either way.
        QVERIFY(flow == Flow::Macro || onTime.values != unanswered.values || onTime.boxes != unanswered.boxes);
        // Late, every value is its own query's reply or missing, exactly as
        // with no reply at all; the source heard the same lines, and the
        // operator was told the same.
        QCOMPARE(lateRun.values, unanswered.values);
        QVERIFY2(lateRun.wire == unanswered.wire,
                 qPrintable("late: " + lateRun.wire.join(" | ") + "\nunanswered: " + unanswered.wire.join(" | ")));
        QCOMPARE(lateRun.boxes, unanswered.boxes);
        // A source that answers, however late, is never called silent.
        QVERIFY(!lateRun.down);
        // A read-back keeps what it could not read and tells the operator
        // which, once.
        if (readsBack(flow) && late != Late::LateIdn)
            QCOMPARE(lateRun.boxes.filter("did not answer"), QStringList{UnansweredReadBacksText({query})});
        if (flow == Flow::MenuReadBack && late != Late::LateIdn)
            QCOMPARE(lateRun.values, onTime.values);
    }
};

QTEST_MAIN(TestLateReplies)
#include "tst_latereplies.moc"

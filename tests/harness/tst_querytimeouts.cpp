// Every reply time-out the program's queries ask for, on every link: LAN on
// this machine, RS-232 through a pseudo terminal and GPIB through the fake
// GPIB library. The time-outs come from the program's own query calls: the
// list below is checked against every Query call in the program's sources,
// so a call with a new time-out adds its rows here.
//
// A source answering within the time-out a query asks for (half of it; a
// time-out of 0, no limit of the caller's own, the link's own second, is
// answered after 300 ms) gives the query its reply: nothing is taken for a
// time-out, no probe follows, the link stays in step.
#include "LateReplyBench.h"
#include <QtTest>
#include <core/CommandServices.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <platform/Gpib.h>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// The time-outs (seconds) the program's Query calls pass, each once.
const QList<int> kTimeouts{0, 1, 2, 3, 4, 10};

// The wait of the source before it answers a query asking for `tmo`.
int answerAfterMs(int tmo) { return tmo > 0 ? tmo * 500 : 300; }

const char* linkName(Link l)
{
    switch (l) {
    case Link::Local: return "LAN";
    case Link::Serial: return "RS-232";
    case Link::Gpib: return "GPIB";
    default: return "";
    }
}

// Copies the string or character literal that starts at i to `out`; i is
// left on its closing quote.
void copyQuoted(const QString& s, qsizetype& i, QString& out)
{
    const QChar quote = s.at(i);
    out += quote;
    for (++i; i < s.size() && s.at(i) != quote; ++i) {
        out += s.at(i);
        if (s.at(i) == '\\' && i + 1 < s.size())
            out += s.at(++i);
    }
    if (i < s.size())
        out += s.at(i);
}

// The source text without its comments; strings and line breaks kept, so
// that positions keep their line numbers.
QString withoutComments(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == '"' || c == '\'') {
            copyQuoted(s, i, out);
        } else if (c == '/' && s.mid(i, 2) == "//") {
            while (i < s.size() && s.at(i) != '\n')
                ++i;
            if (i < s.size())
                out += '\n';
        } else if (c == '/' && s.mid(i, 2) == "/*") {
            const qsizetype end = s.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? s.size() : end + 2;
            for (; i < stop; ++i)
                if (s.at(i) == '\n')
                    out += '\n';
            --i;
        } else {
            out += c;
        }
    }
    return out;
}

// The arguments of the call whose "(" is at `open`, split at the commas
// outside brackets and strings; empty when the call does not close.
QStringList callArguments(const QString& s, qsizetype open)
{
    QStringList args;
    QString arg;
    int depth = 0;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == '"' || c == '\'') {
            copyQuoted(s, i, arg);
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                args << arg.simplified();
                return args;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            args << arg.simplified();
            arg.clear();
            continue;
        }
        arg += c;
    }
    return {};
}

// Every time-out argument of a Query or QueryList call in the program's
// sources, with where it is passed; the calls without one (the default of
// 1) are not listed. A named time-out is read from its constant in the same file.
// `unread` gets the calls whose time-out is neither.
QMap<int, QStringList> queryTimeouts(const QString& srcDir, QStringList& unread)
{
    QMap<int, QStringList> found;
    static const QRegularExpression call(QStringLiteral("\\bQuery(?:List)?\\s*\\("));
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    QDirIterator it(srcDir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = withoutComments(QString::fromUtf8(f.readAll()));
        const QString name = QDir(srcDir).relativeFilePath(path);
        auto m = call.globalMatch(text);
        while (m.hasNext()) {
            const auto match = m.next();
            const QStringList args = callArguments(text, match.capturedEnd() - 1);
            // The declaration and the definition name their parameters.
            if (args.size() != 3 || args.at(0).startsWith("int "))
                continue;
            const QString site = name + ":" + QString::number(text.left(match.capturedStart()).count('\n') + 1);
            const QString t = args.at(2);
            if (number.match(t).hasMatch()) {
                found[t.toInt()] << site;
                continue;
            }
            const QRegularExpression constant("\\b" + QRegularExpression::escape(t) + "\\s*=\\s*(\\d+)\\s*;");
            const auto c = constant.match(text);
            if (c.hasMatch())
                found[c.captured(1).toInt()] << site + " (" + t + ")";
            else
                unread << site + ": " + t;
        }
    }
    return found;
}

}  // namespace

class TestQueryTimeouts : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        gpib::resetDriver();
        exchange::ResetForTests();
    }

    // The list of the table is the program's own: every time-out a Query
    // call passes is in it, and nothing else.
    void theTimeoutsAreTheProgramsOwn()
    {
        const QString srcDir = QFINDTESTDATA("../../src/core");
        QVERIFY(!srcDir.isEmpty());
        QStringList unread;
        const QMap<int, QStringList> found = queryTimeouts(QFileInfo(srcDir).dir().absolutePath(), unread);
        QVERIFY2(unread.isEmpty(), qPrintable("time-outs not read: " + unread.join(", ")));
        QStringList where;
        for (auto i = found.begin(); i != found.end(); ++i)
            where << QString::number(i.key()) + ": " + QString::number(i.value().size()) + " calls, " +
                         i.value().mid(0, 3).join(", ");
        QVERIFY2(found.keys() == kTimeouts, qPrintable(where.join("\n")));
        // The firmware tests' and the calibration's completion polls are among them.
        QVERIFY2(found.value(0).size() >= 3, qPrintable(where.join("\n")));
    }

    void aReplyWithinTheTimeoutIsTheQuerys_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<int>("tmo");
        for (Link l : {Link::Local, Link::Serial, Link::Gpib})
            for (int tmo : kTimeouts)
                QTest::addRow("%s, time-out %d", linkName(l), tmo) << l << tmo;
    }
    void aReplyWithinTheTimeoutIsTheQuerys()
    {
        QFETCH(Link, link);
        QFETCH(int, tmo);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        b.src.withState([](EmulatedSource::State& s) { s.out.frequency = 417; });
        const int after = answerAfterMs(tmo);
        b.src.setSlowReply(QStringLiteral("freq?"), after);

        QElapsedTimer took;
        took.start();
        const QString reply = Query(0, QStringLiteral("freq?"), tmo);
        const qint64 ms = took.elapsed();
        QCOMPARE(reply, QString("417"));
        // The reply came as late as the source was slow, not on an earlier turn.
        QVERIFY2(ms >= after - 50, qPrintable(QString::number(ms)));
        QVERIFY(!LastQueryUnanswered());

        // Nothing but the query went out: no probe after it, no device clear.
        QStringList wire = SettledLateLog(b.src);
        for (QString& line : wire)
            line = line.trimmed();
        QCOMPARE(wire, QStringList{"freq?"});
        if (b.bus)
            QVERIFY2(b.bus->calls().filter("DevClear").isEmpty(), qPrintable(b.bus->calls().join(", ")));
        QVERIFY(!exchange::OutOfStep());

        // Nothing was told of a time-out or a late reply.
        QCOMPARE(LateReplies(), 0);
        QCOMPARE(UnansweredQueries(), 0);
        QVERIFY(!LinkIsDown());
        QVERIFY2(b.dlg.shown.isEmpty(), qPrintable(b.dlg.shown.value(0).text));
        QVERIFY2(!ui::StatusText(1).contains("later than"), qPrintable(ui::StatusText(1)));

        // The next query reads its own reply.
        QCOMPARE(Query(0, QStringLiteral("lim:curr?"), 1), QString("10"));
        wire = SettledLateLog(b.src);
        QCOMPARE(wire.size(), 2);
    }

    // A query's own longer time-out is for its reply only: on every link the
    // next query waits as long as it asks, not as long as the one before.
    void aLongerTimeoutIsForItsQueryOnly_data()
    {
        QTest::addColumn<Link>("link");
        for (Link l : {Link::Local, Link::Serial, Link::Gpib})
            QTest::newRow(linkName(l)) << l;
    }
    void aLongerTimeoutIsForItsQueryOnly()
    {
        QFETCH(Link, link);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const int longest = kTimeouts.last();
        b.src.setSlowReply(QStringLiteral("freq?"), answerAfterMs(longest));
        QCOMPARE(Query(0, QStringLiteral("freq?"), longest), QString("60"));

        // Answered after 1.5 s: later than the second the query asks for.
        b.src.setSlowReply(QStringLiteral("lim:curr?"), 1500);
        QCOMPARE(Query(0, QStringLiteral("lim:curr?"), 1), QString());
        QVERIFY(LastQueryUnanswered());
        // The late reply is no later query's.
        QCOMPARE(Query(0, QStringLiteral("lim:volt:high?"), 1), QString("300"));
    }

    // A source that answers every query later than the query waits, on
    // every link: each query reads no reply and the next one reads its own;
    // the operator is told once, after the third late reply, naming the
    // time-out the late queries had (their own longer one, or the link's
    // second), and the source is not called silent.
    void aLateSourceIsToldOnceAfterTheThirdLateReply_data()
    {
        QTest::addColumn<Link>("link");
        QTest::addColumn<int>("tmo");
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<QString>("timeout");
        for (Link l : {Link::Local, Link::Serial, Link::Gpib}) {
            QTest::addRow("%s, the link's second, 1.5 s late", linkName(l)) << l << 1 << 1500 << "1000 ms";
            QTest::addRow("%s, time-out 3, 3.5 s late", linkName(l)) << l << 3 << 3500 << "3000 ms";
        }
    }
    void aLateSourceIsToldOnceAfterTheThirdLateReply()
    {
        QFETCH(Link, link);
        QFETCH(int, tmo);
        QFETCH(int, lateMs);
        QFETCH(QString, timeout);
        LateReplyBench b;
        bool skip = false;
        const QString failure = b.connect(link, skip);
        if (skip)
            QSKIP(qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        constexpr int Queries = 4;
        b.src.setSlowReply(QStringLiteral("freq?"), lateMs, Queries);
        const auto lateBoxes = [&b] {
            QStringList boxes;
            for (const auto& box : b.dlg.shown)
                if (box.text.startsWith("The AC source answers later than"))
                    boxes << box.text;
            return boxes;
        };
        for (int n = 1; n <= Queries; ++n) {
            QCOMPARE(Query(0, QStringLiteral("freq?"), tmo), QString());
            QVERIFY(LastQueryUnanswered());
            QCOMPARE(LateReplies(), n);
            QCOMPARE(lateBoxes().size(), n < LateRepliesToReport ? 0 : 1);
        }
        const QString place = link == Link::Local  ? "IP# 127.0.0.1"
                              : link == Link::Gpib ? "IEEE-488 #1"
                                                   : "COM2";
        const QString path = link == Link::Local  ? "the network path"
                             : link == Link::Gpib ? "the GPIB cable"
                                                  : "the serial cable";
        QCOMPARE(lateBoxes(), QStringList{"The AC source answers later than the reply time-out of " + timeout + " (" +
                                          place + ").\r\nIts late replies are dropped: the queries they belong to "
                                          "read no reply.\r\nCheck " + path + " to the source."});
        QCOMPARE(ui::StatusText(1), QString("The AC source answers later than the reply time-out"));
        QVERIFY(!LinkIsDown());
        // In step: the next query reads its own reply, and nothing more is told.
        QCOMPARE(Query(0, QStringLiteral("lim:curr?"), 1), QString("10"));
        QCOMPARE(lateBoxes().size(), 1);
        QCOMPARE(b.dlg.shown.size(), 1);
        QStringList wire = SettledLateLog(b.src);
        for (QString& line : wire)
            line = line.trimmed();
        QCOMPARE(wire.count("freq?"), Queries);
        QCOMPARE(wire.last(), QString("lim:curr?"));
    }

    // Before any query came late, the late replies' message names the
    // time-out of the link in use and what to check on it, whatever the
    // LAN's time-out is set to.
    void lateRepliesToldInTheLinksTerms_data()
    {
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("check");
        QTest::newRow("LAN") << LinkKind::Lan << "3000 ms" << "Check the network path to the source.";
        QTest::newRow("RS-232") << LinkKind::Rs232 << "1000 ms" << "Check the serial cable to the source.";
        QTest::newRow("GPIB") << LinkKind::Gpib << "1000 ms" << "Check the GPIB cable to the source.";
    }
    void lateRepliesToldInTheLinksTerms()
    {
        QFETCH(LinkKind, kind);
        QFETCH(QString, timeout);
        QFETCH(QString, check);
        const LinkKind was = gInterfaceType;
        const int lanWas = gLanTimeout;
        const auto restore = qScopeGuard([&] {
            gInterfaceType = was;
            gLanTimeout = lanWas;
        });
        ResetLinkHealth();
        gInterfaceType = kind;
        gLanTimeout = 3000;
        const QString text = LateRepliesText();
        QVERIFY2(text.startsWith("The AC source answers later than the reply time-out of " + timeout + " ("),
                 qPrintable(text));
        QVERIFY2(text.endsWith(check), qPrintable(text));
    }
};

QTEST_MAIN(TestQueryTimeouts)
#include "tst_querytimeouts.moc"

// One reading whose reply stopped part-way (a number cut in two, "12" of
// "120") on LAN and RS-232, where the source ends every reply
// with LF: the reading is missing wherever it lands (the measurement
// window's readout and its log line), never the part that came, and the
// query asked next reads its own reply. On GPIB the END that ends the
// message ends one value too: the value without its LF is a reading.
//
// The reader of one value (Query) and of a list (QueryList) share the rule;
// the lists' rows are in tst_missingspectra.
#include "MissingReadingsCase.h"
#include <core/LinkHealth.h>
#include <QtTest>

class TestMissingScalars : public QObject {
    Q_OBJECT
private slots:
    // The measurement window's pass of three phases and its log line, phase
    // A's reply to the row's query cut to keepBytes bytes without its LF.
    void cutReadingIsMissing_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("keepBytes");
        QTest::addColumn<bool>("taken");
        // 2 bytes cut a number ("12" of "120", "0." of "0.6"); -1 leaves
        // the whole value without its line end.
        const QList<QPair<QString, QString>> readouts{{"fetc:volt:ac?", "fetc:curr:ac?"},
                                                      {"fetc:pow:ac?", "fetc:pow:ac:app?"}};
        for (const ListLink l : {ListLink::Lan, ListLink::Serial, ListLink::Gpib})
            for (const auto& [q, next] : readouts) {
                // On GPIB a message ended by END is whole as far as the bus
                // can tell: only the value without its LF is a row there.
                if (l == ListLink::Gpib)
                    QTest::addRow("%s, %s ended by END alone", ListLinkName(l), qPrintable(q))
                        << int(l) << q << next << -1 << true;
                else
                    QTest::addRow("%s, %s cut mid-number", ListLinkName(l), qPrintable(q))
                        << int(l) << q << next << 2 << false;
            }
    }
    void cutReadingIsMissing()
    {
        QFETCH(int, link);
        QFETCH(QString, query);
        QFETCH(QString, next);
        QFETCH(int, keepBytes);
        QFETCH(bool, taken);
        MissingSeen seen;
        missing::measurementPassCut(query, next, ListLink(link), keepBytes, seen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen.unanswered.size(), seen.answered.size());
        QVERIFY(!seen.answered.isEmpty());
        // Phase A's places of the cut query hang on the cut reply; the rest
        // must read as with every reply whole (the next query and the later
        // phases read their own replies).
        const auto hangsOnCut = [&](const QString& where) {
            return where.contains(query) && where.endsWith("of phase 0");
        };
        QStringList wrong;
        int cutPlaces = 0;
        for (qsizetype i = 0; i < seen.answered.size(); ++i) {
            const auto& [where, text] = seen.unanswered.at(i);
            const QString whole = seen.answered.at(i).second;
            QCOMPARE(where, seen.answered.at(i).first);
            QVERIFY2(!IsMissingText(whole), qPrintable(where + " held no measurement with the reply whole"));
            if (hangsOnCut(where))
                ++cutPlaces;
            // A line-to-line voltage is worked out from two phases: missing
            // when it needs phase A's.
            const bool mayBeMissing = where.contains("line-to-line") && !taken;
            const bool mustBeMissing = hangsOnCut(where) && !taken;
            if (mustBeMissing ? !IsMissingText(text) : text != whole && !(mayBeMissing && IsMissingText(text)))
                wrong << QString("%1 = \"%2\" (whole: \"%3\")").arg(where, text, whole);
        }
        QCOMPARE(cutPlaces, 2);  // the window's readout and the log's field
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(" | ")));
        // A value cut short is no lost link and shows no box.
        QVERIFY(!LinkIsDown());
        QVERIFY2(seen.boxes.isEmpty(), qPrintable(seen.boxes.join(" | ")));
    }
};

QTEST_MAIN(TestMissingScalars)
#include "tst_missingscalars.moc"

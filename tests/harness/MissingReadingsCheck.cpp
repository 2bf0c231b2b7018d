// The check every row of the missing-reading tables is held to.
#include "MissingReadingsCase.h"
#include <core/LinkHealth.h>
#include <QtTest>

void CheckMissingSeen(const MissingSeen& seen)
{
    QVERIFY2(!seen.unanswered.isEmpty(), "no place to check");
    QCOMPARE(seen.unanswered.size(), seen.answered.size());
    int measured = 0;
    QStringList wrong;
    for (qsizetype i = 0; i < seen.unanswered.size(); ++i) {
        const auto& [where, text] = seen.unanswered.at(i);
        QCOMPARE(where, seen.answered.at(i).first);
        if (!IsMissingText(seen.answered.at(i).second))
            ++measured;
        if (!IsMissingText(text))
            wrong << QString("%1 = \"%2\" (answered: \"%3\")").arg(where, text, seen.answered.at(i).second);
    }
    QVERIFY2(measured > 0, "with every query answered no place held a measurement");
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) + " places hold a value: " +
                                         wrong.mid(0, 12).join(" | ")));
    // The probe is the only judge of the link: when queries in a row went
    // unanswered (a kind asked of each phase in turn) it found the source.
    QVERIFY(!LinkIsDown());
    QVERIFY2(seen.boxes.isEmpty(), qPrintable(seen.boxes.join(" | ")));
}

// The check every row of the missing-reading tables is held to.
#include "MissingReadingsCase.h"
#include <core/LinkHealth.h>
#include <support/EmulatedSource.h>
#include <QtTest>
#include <cmath>

// Judges what a test row collected by comparing two passes over the same named places, one with
// every query answered and one with a fault on a query. CheckMissingSeen does this for text shown
// or saved, CheckBlockSeen for lists of samples, where NaN marks a missing one. Both pair the
// passes by index and name, and both demand real values from the answered pass, so a row that
// measures nothing cannot pass. ArmBlockFault sets the fault up between the passes, and
// DataFileValues turns a file's fields into samples for the second check.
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

const char* BlockFaultName(BlockFault f)
{
    switch (f) {
    case BlockFault::Unanswered: return "unanswered";
    case BlockFault::Late: return "late";
    case BlockFault::CutShort: return "cut short";
    }
    return "?";
}

void ArmBlockFault(EmulatedSource& src, const QString& query, BlockFault f, int lateMs)
{
    switch (f) {
    case BlockFault::Unanswered: src.overrideReply(query, QByteArray(), true, 1); break;
    case BlockFault::Late: src.setSlowReply(query, lateMs, 1); break;
    // The 4 in "#41024" says that four length digits follow, so 6 header bytes and 100 data bytes
    // go out, 106 of the 1030 announced.
    case BlockFault::CutShort:
        // A header announcing 1024 bytes, 100 of them, and nothing more.
        src.overrideReply(query, QByteArray("#41024") + QByteArray(100, 'B'), true, 1);
        break;
    }
}

// An empty field becomes NaN, a number its value, and other text or a field past the record's end
// 0.0. A lost field is thus not taken for a missing sample: "1.5", "" and "x" give 1.5, NaN and
// 0.0.
QVector<double> DataFileValues(const QString& path, int record, int first, int n)
{
    const QStringList fields = RecordFields(FileRecords(path).value(record));
    QVector<double> out;
    for (int i = first; i < first + n; ++i) {
        const QString f = fields.value(i, "<no field>");
        bool ok = false;
        const double v = f.toDouble(&ok);
        out << (f.isEmpty() ? std::nan("") : ok ? v : 0.0);
    }
    return out;
}

namespace {
QString describe(const QVector<double>& v)
{
    const qsizetype missing = std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    return QString("%1 samples, %2 missing, first %3").arg(v.size()).arg(missing).arg(v.isEmpty() ? 0.0 : v.first());
}
}  // namespace

void CheckBlockSeen(const BlockSeen& seen)
{
    QVERIFY2(!seen.faulted.isEmpty(), "no place to check");
    QCOMPARE(seen.faulted.size(), seen.answered.size());
    QStringList wrong;
    // All zeros are refused as well, since DataFileValues gives 0.0 for what it cannot read.
    const auto whole = [](const QVector<double>& v) {
        return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); }) &&
               std::any_of(v.begin(), v.end(), [](double x) { return x != 0.0; });
    };
    for (qsizetype i = 0; i < seen.faulted.size(); ++i) {
        const auto& [where, samples] = seen.faulted.at(i);
        QCOMPARE(where, seen.answered.at(i).first);
        if (!whole(seen.answered.at(i).second))
            wrong << "answered, " + where + ": " + describe(seen.answered.at(i).second);
        const bool allMissing = !samples.isEmpty() &&
                                std::all_of(samples.begin(), samples.end(), [](double x) { return std::isnan(x); });
        if (!allMissing)
            wrong << "faulted, " + where + ": " + describe(samples);
    }
    for (const auto& [where, samples] : seen.came)
        if (!whole(samples))
            wrong << "came, " + where + ": " + describe(samples);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("\n")));
    // Here a box is required, where CheckMissingSeen allows none.
    QVERIFY2(!seen.boxes.isEmpty(), "no box told of the block that did not come");
    QVERIFY2(!LinkIsDown(), "a block that did not come whole is no lost link");
}

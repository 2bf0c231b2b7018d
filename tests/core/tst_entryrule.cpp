// One rule for a box's value: typed, taken when an action uses the box, or
// read from a file, it is rounded once to the box's mask and held to its
// range; what is refused is said with the box named.
#include <QtTest>
#include <QLineEdit>
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <support/ScriptedDialogs.h>

namespace {
const EntryRule kUnom{QStringLiteral("##0.##"), EntryRange{0, 300, QStringLiteral("0"), QStringLiteral("300")},
                      QStringLiteral("Unom")};

// Typing into a box: its text marked as the operator's.
void typeText(QLineEdit& box, const QString& text)
{
    box.selectAll();
    box.insert(text);
}
}  // namespace

class TestEntryRule : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { gDecimalChar = QChar(); }

    void typedAndStored_data()
    {
        QTest::addColumn<bool>("stored");   // read from a file, else typed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("decimal");  // the workstation's
        QTest::addColumn<QString>("result"); // the accepted text, or the start of the refusal
        QTest::addColumn<bool>("accepted");
        QTest::newRow("typed, more decimals") << false << "230.555" << QChar('.') << "230.56" << true;
        QTest::newRow("typed on ','") << false << "230,555" << QChar(',') << "230,56" << true;
        QTest::newRow("typed exponent") << false << "2.3e2" << QChar('.') << "230" << true;
        QTest::newRow("typed other separator") << false << "230,5" << QChar('.')
                                               << "Unom: \"230,5\" is not a number on this workstation" << false;
        QTest::newRow("typed grouping on ','") << false << "1.000" << QChar(',')
                                               << "Unom: \"1.000\" is not a number on this workstation" << false;
        QTest::newRow("typed letter") << false << "23O" << QChar('.') << "Unom: \"23O\" is not a number." << false;
        QTest::newRow("typed out of range") << false << "300.01" << QChar('.') << "Unom: \"300.01\" is outside 0 to 300."
                                            << false;
        QTest::newRow("stored, shown on ','") << true << "230.55" << QChar(',') << "230,55" << true;
        QTest::newRow("stored with a lone ','") << true << "230,5" << QChar('.') << "230.5" << true;
        QTest::newRow("stored, more decimals") << true << "115.249" << QChar('.') << "115.25" << true;
        QTest::newRow("stored grouped") << true << "1,000.5" << QChar('.') << "Unom: \"1,000.5\" is not a number." << false;
        QTest::newRow("stored letters") << true << "abc" << QChar(',') << "Unom: \"abc\" is not a number." << false;
        QTest::newRow("stored out of range") << true << "400" << QChar('.') << "Unom: \"400\" is outside 0 to 300." << false;
    }
    void typedAndStored()
    {
        QFETCH(bool, stored);
        QFETCH(QString, text);
        QFETCH(QChar, decimal);
        QFETCH(QString, result);
        QFETCH(bool, accepted);
        const auto r = stored ? TakeStoredEntry(text, kUnom, decimal) : TakeEntry(text, kUnom, decimal);
        QCOMPARE(std::holds_alternative<AcceptedEntry>(r), accepted);
        if (accepted) {
            QCOMPARE(std::get<AcceptedEntry>(r).text, result);
            QCOMPARE(StoredEntryText(std::get<AcceptedEntry>(r).value, kUnom), QString(result).replace(',', '.'));
        } else {
            QVERIFY2(std::get<QString>(r).startsWith(result), qPrintable(std::get<QString>(r)));
        }
    }

    // An action takes the box as it stands, its entry perhaps unfinished; a
    // file's value goes into it through the same rule.
    void boxTakenWhenUsed()
    {
        gDecimalChar = '.';
        ScriptedDialogs dlg;
        QLineEdit box(QStringLiteral("230"));
        RoundEntryBox(&box, kUnom);
        QCOMPARE(EntryRuleOf(&box)->mask, QString("##0.##"));
        typeText(box, "115.255");
        QCOMPARE(TakeEntryBox(&box), std::optional<double>(115.26));
        QCOMPARE(box.text(), QString("115.26"));
        QVERIFY(!box.isModified());
        typeText(box, "1,5");
        QVERIFY(!TakeEntryBoxes({&box}));
        QCOMPARE(box.text(), QString("115.26"));  // the value it held
        QCOMPARE(dlg.messages().size(), 1);
        QVERIFY2(dlg.messages().at(0).startsWith("Unom: \"1,5\" is not a number"), qPrintable(dlg.messages().at(0)));

        QCOMPARE(LoadEntryBox(&box, "230.555"), std::optional<QString>());
        QCOMPARE(box.text(), QString("230.56"));
        QCOMPARE(LoadEntryBox(&box, "x"), std::optional<QString>("Unom: \"x\" is not a number."));
        QCOMPARE(box.text(), QString("230.56"));
        // A refusal puts back the loaded value.
        typeText(box, "999");
        QVERIFY(!TakeEntryBox(&box));
        QCOMPARE(box.text(), QString("230.56"));
    }
};

QTEST_MAIN(TestEntryRule)
#include "tst_entryrule.moc"

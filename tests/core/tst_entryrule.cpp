// One rule for a box's value: typed, taken when an action uses the box, or
// read from a file, it is rounded once to the box's mask and held to its
// range; what is refused is said with the box named.
#include <QtTest>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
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

    // A box's refusal stands for the actions that read it, the value put
    // back shown, until an entry there: a key typed, Return on the value
    // shown, a value the program puts there or a file's. Told once per
    // action; an entry handler or a close that keeps the values in force
    // takes the value shown without a second word.
    void boxRefusalStandsUntilAnEntry()
    {
        gDecimalChar = '.';
        ScriptedDialogs dlg;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        QLineEdit& box = *new QLineEdit(QStringLiteral("230"), &window);
        layout->addWidget(&box);
        layout->addWidget(other);
        RoundEntryBox(&box, kUnom);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto refuseByFocusOut = [&] {
            const QString held = box.text();
            box.setFocus();
            QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(&box, "40x");
            other->setFocus();  // the press that takes the focus
            return box.text() == held && StandingRefusal(&box).has_value();
        };
        const QString word = "Unom: \"40x\" is not a number.";
        QVERIFY(refuseByFocusOut());
        QCOMPARE(dlg.messages(), QStringList{word});
        for (int use = 0; use < 2; ++use)
            QVERIFY(!TakeEntryBox(&box));
        QCOMPARE(dlg.messages(), QStringList(3, word));
        QCOMPARE(TakeEntryBoxInForce(&box), std::optional<double>(230));
        QCOMPARE(dlg.messages().size(), 3);

        // The same text put there again by the program leaves it standing;
        // another one, a file's value, a typed key or Return ends it.
        box.setText("230");
        QVERIFY(StandingRefusal(&box));
        box.setText("115");
        QCOMPARE(TakeEntryBox(&box), std::optional<double>(115));
        QVERIFY(refuseByFocusOut());
        QCOMPARE(LoadEntryBox(&box, "230"), std::optional<QString>());
        QVERIFY(!StandingRefusal(&box));
        QVERIFY(refuseByFocusOut());
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_End);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QTest::keyClicks(&box, "0");
        QCOMPARE(TakeEntryBox(&box), std::optional<double>(230));
        QVERIFY(refuseByFocusOut());
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!StandingRefusal(&box));
        QCOMPARE(TakeEntryBox(&box), std::optional<double>(230));
    }

    // A cell's refusal stands for the actions that take the grid until an
    // entry in that cell; the take commits an editor left open and tells
    // the word once.
    void cellRefusalStandsUntilAnEntry()
    {
        ScriptedDialogs dlg;
        QTableWidget grid(3, 2);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid.setItem(r, c, new QTableWidgetItem("1"));
        // The grid's own rule: digits only; a refusal puts the value back.
        QObject::connect(&grid, &QTableWidget::itemChanged, &grid, [&grid](QTableWidgetItem* it) {
            bool number = false;
            it->text().toInt(&number);
            if (number)
                return;
            const QSignalBlocker quiet(&grid);
            it->setText("1");
            RefuseCellEntry(&grid, grid.model()->index(it->row(), it->column()), "Row, column: no number.");
        });
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QModelIndex cell = grid.model()->index(1, 1);
        const auto type = [&](const QString& text, bool finish) {
            grid.setFocus();
            grid.setCurrentIndex(cell);
            grid.edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell));
            if (!editor)
                return false;
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, text);
            if (finish) {
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();  // the grid commits a Return after it
            }
            return true;
        };
        QVERIFY(TakeOpenCell(&grid));
        // Left open, refused at the take: told once.
        QVERIFY(type("x", false));
        QVERIFY(!TakeOpenCell(&grid));
        QCOMPARE(dlg.messages().size(), 1);
        // Refused before: every take is refused with the word again.
        QVERIFY(!TakeOpenCell(&grid));
        QCOMPARE(dlg.messages(), QStringList(2, "Row, column: no number."));
        QCOMPARE(StandingCellRefusal(&grid), std::optional<QString>("Row, column: no number."));
        // Another cell changed leaves it; the cell's own value typed again
        // (its text unchanged), or entered again with Return, ends it.
        grid.item(0, 0)->setText("5");
        QVERIFY(StandingCellRefusal(&grid));
        QVERIFY(type("1", false));
        QVERIFY(TakeOpenCell(&grid));
        QVERIFY(type("z", true));
        QVERIFY(StandingCellRefusal(&grid));
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QTest::keyClick(grid.indexWidget(cell), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(TakeOpenCell(&grid));
        // A value the program puts there ends it; so does the row going.
        QVERIFY(type("y", true));
        grid.item(1, 1)->setText("7");
        QVERIFY(TakeOpenCell(&grid));
        QVERIFY(type("y", true));
        QVERIFY(StandingCellRefusal(&grid));
        grid.removeRow(1);
        QVERIFY(TakeOpenCell(&grid));
        QVERIFY(type("y", true));
        ForgetRefusedCells(&grid);
        QVERIFY(TakeOpenCell(&grid));
    }
};

QTEST_MAIN(TestEntryRule)
#include "tst_entryrule.moc"

// A step cell of a test-table window at the moment File Save or Save As
// uses it. Typed with real key presses on a "." and on a "," workstation,
// ended with Return, or with its editor still open when the command is
// chosen from the menu (the focus stays in the editor then): more decimals
// than the column shows, an exponent form, the other notation's separator
// and a letter. A number is rounded to its column once and is then what
// the cell shows, what the saved file holds and what the reopened file
// holds; a text that is no number is refused with one message naming the
// row and column, and nothing is saved.
#include <QtTest>
#include "EntryWorkstation.h"
#include <QApplication>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <compliance/tables/TableTestHelpers.h>
#include <compliance/tables/frmTestTables.h>
#include <platform/IniFile.h>
#include "../calibration/CalFixture.h"

namespace {

enum class Way {
    Return,  // Return pressed in the cell's editor, then the command
    InCell,  // the command chosen with the editor still open
};

// The pages that hold a widget put in front, as the operator clicks their tabs.
void bringToFront(QWidget* w)
{
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p))
            stack->setCurrentWidget(child);
    QCoreApplication::processEvents();
}

// Real key presses into a cell's editor; the editor stays open unless
// Return ends the entry.
void typeIntoCell(QTableWidget* t, int row, int col, const QString& text, Way way)
{
    bringToFront(t);
    if (!t->item(row, col))
        t->setItem(row, col, new QTableWidgetItem);
    t->setFocus();
    t->setCurrentCell(row, col);
    t->editItem(t->item(row, col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    QVERIFY2(editor, "the cell opened no editor");
    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    if (way == Way::Return)
        QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

struct Outcome {
    QString shown;                 // the cell after the command
    std::optional<QString> saved;  // the value in the saved file; nothing: none saved
    QString reopened;              // the cell after the saved file is opened again
};

}  // namespace

Q_DECLARE_METATYPE(Way)

class TestEntryBoxesTables : public QObject, CalFixture {
    Q_OBJECT

    QTemporaryDir lib;

    // The cell of the first step under a column: typed, then File Save As
    // (or File Save, the file named already); the saved file opened in a
    // new window.
    Outcome stepCell(const QString& header, bool saveAs, const QString& typed, Way way)
    {
        SimulatedThreePhaseSource();
        const QString path = QDir(dataDir.path()).filePath("entry.ini");
        QFile::remove(path);
        Outcome o;
        int column = 0;
        {
            frmTestTables w(TableProfileOf("DO160"), lib.path());
            w.show();
            QApplication::setActiveWindow(&w);
            w.grdTestNumbers_Click(1);
            const std::optional<int> col = w.sequence().findColumn(header);
            if (!QTest::qVerify(col.has_value(), "col", "", __FILE__, __LINE__))
                return o;
            column = *col - 1;
            if (!saveAs) {
                // A file named already: Save writes it without asking.
                dlg->files.push_back(path);
                if (!QTest::qVerify(w.mnuFSAs_Click(), "saved first", "", __FILE__, __LINE__))
                    return o;
                QFile::remove(path);
            }
            auto* grid = w.findChild<QTableWidget*>("grdSettings");
            typeIntoCell(grid, 0, column, typed, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            if (saveAs) {
                dlg->files.push_back(path);
                w.mnuFSAs_Click();
            } else {
                w.mnuFSave_Click();
            }
            o.shown = grid->item(0, column)->text();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("RowData1", header, QString());
        }
        if (!o.saved)
            return o;
        frmTestTables again(TableProfileOf("DO160"), lib.path());
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        auto* grid = again.findChild<QTableWidget*>("grdSettings");
        o.reopened = grid->item(0, column) ? grid->item(0, column)->text() : QString();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void stepCellTakenAtSave_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("saveAs");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Column {
            const char* header;
            QList<Case> cases;
        };
        const QList<Column> columns{
            {"Freq",
             {{"decimals", "450.049", "450.0"},
              {"exponent", "4.5e2", "450.0"},
              {"other separator", "450#5", ""},
              {"letter", "45O", ""}}},
            {"Volt_A",
             {{"decimals", "115.05", "115.1"},
              {"exponent", "1.2e2", "120.0"},
              {"other separator", "115#5", ""},
              {"letter", "11S", ""}}},
            {"Dwell",
             {{"decimals", "1.23456", "1.2346"},
              {"exponent", "5e-1", "0.5000"},
              {"other separator", "1#5", ""},
              {"letter", "1s", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Column& c : columns)
                for (bool saveAs : {true, false})
                    for (Way way : {Way::Return, Way::InCell})
                        for (const Case& k : c.cases) {
                            QString typed = k.typed;
                            typed.replace('.', d).replace('#', d == '.' ? ',' : '.');
                            QTest::addRow("%s, %s, %s, %s, '%c'", c.header, k.name, saveAs ? "Save As" : "Save",
                                          way == Way::Return ? "Return" : "editor open", d.toLatin1())
                                << QString(c.header) << saveAs << typed << k.taken << d << way;
                        }
    }

    void stepCellTakenAtSave()
    {
        QFETCH(QString, header);
        QFETCH(bool, saveAs);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = stepCell(header, saveAs, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row 1, column " + header), qPrintable(messages.first()));
            QVERIFY2(messages.first().contains("\"" + typed + "\""), qPrintable(messages.first()));
            QCOMPARE(o.saved, std::nullopt);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY(o.saved);
        QCOMPARE(o.saved->toDouble(), taken.toDouble());
        QCOMPARE(o.reopened, o.shown);
    }
};

QTEST_MAIN(TestEntryBoxesTables)
#include "tst_entryboxestables.moc"

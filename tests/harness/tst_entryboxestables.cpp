// A step cell of a test-table window at the moment File Save, Save As or
// Run uses it. Typed with real key presses on a "." and on a ","
// workstation, ended with Return, or with its editor still open when the
// command is chosen from the menu (the focus stays in the editor then):
// more decimals than the column shows, an exponent form, the other
// notation's separator, a letter and a number outside what the column
// takes. A number is rounded to its column once and is then what the cell
// shows, what the saved file holds, what the reopened file holds and what
// the source is sent; a text that is no number, or a number the column does
// not take, is refused with one message naming the row and column, and
// nothing is saved or sent. The A350 window's "FSlew MAX:" box is taken
// the same way, once, when its entry is finished.
#include "MenuTables.h"
#include <QtTest>
#include "EntryWorkstation.h"
#include <QApplication>
#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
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

enum class Use {
    SaveAs,  // File Save As, a file chosen
    Save,    // File Save, the file named already
    Run,     // Run > Run, the typed step alone ("Single Step") on the linked source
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
    QStringList sent;              // what the source took of the cell at Run
    QStringList runLog;            // everything sent from Run on
};

}  // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Use)

class TestEntryBoxesTables : public QObject, CalFixture {
    Q_OBJECT

    QTemporaryDir lib;

    // The cell of the first step under a column: typed, then File Save As
    // (or File Save, the file named already; the saved file opened in a new
    // window) or Run on the emulated source, linked.
    Outcome stepCell(const QString& header, Use use, const QString& typed, Way way)
    {
        SimulatedThreePhaseSource();
        if (use == Use::Run) {
            gInterfaceType = LinkKind::Gpib;
            FakeClock* c = clock.get();
            src->withState([c](EmulatedSource::State& s) {
                s.lists.clockMs = [c] { return c->ms; };
                s.out.frequency = 400;
                s.out.outputOn = true;
                for (auto& p : s.out.phases)
                    p.acVolt = 115;
            });
        }
        const QString path = QDir(dataDir.path()).filePath("entry.ini");
        QFile::remove(path);
        Outcome o;
        int column = 0;
        {
            const HeldWindow heldW(OpenTablesAsTheMenuDoes(TableProfileOf("DO160"), lib.path()));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmTestTables& w = *static_cast<frmTestTables*>(heldW.get());
            QApplication::setActiveWindow(&w);
            w.grdTestNumbers_Click(1);
            const std::optional<int> col = w.sequence().findColumn(header);
            if (!QTest::qVerify(col.has_value(), "col", "", __FILE__, __LINE__))
                return o;
            column = *col - 1;
            if (use == Use::Save) {
                // A file named already: Save writes it without asking.
                dlg->files.push_back(path);
                if (!QTest::qVerify(SavedAs(w), "saved first", "", __FILE__, __LINE__))
                    return o;
                QFile::remove(path);
            }
            if (use == Use::Run)
                w.findChild<QRadioButton*>("optExecutionControl(1)")->click();
            auto* grid = w.findChild<QTableWidget*>("grdSettings");
            typeIntoCell(grid, 0, column, typed, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            switch (use) {
            case Use::SaveAs:
                dlg->files.push_back(path);
                w.mnuFSAs_Click();
                break;
            case Use::Save:
                w.mnuFSave_Click();
                break;
            case Use::Run:
                src->clearLog();
                w.findChild<QAction*>("mnuRStart")->trigger();
                o.runLog = src->log();
                o.sent = sentBy(header);
                break;
            }
            o.shown = grid->item(0, column)->text();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("RowData1", header, QString());
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenTablesAsTheMenuDoes(TableProfileOf("DO160"), lib.path()));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmTestTables& again = *static_cast<frmTestTables*>(heldAgain.get());
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        auto* grid = again.findChild<QTableWidget*>("grdSettings");
        o.reopened = grid->item(0, column) ? grid->item(0, column)->text() : QString();
        return o;
    }

    // What the source took for the first step's cell under a column: the
    // first point of a phase's list, the list's count, or the rows a link
    // joined (the points of the list less the step's own). Nothing when no
    // list came.
    QStringList sentBy(const QString& header) const
    {
        if (src->log().filter("list:dwell").isEmpty())
            return {};
        const EmulatedSource::State s = src->state();
        const auto& l = s.lists;
        const auto first = [](const QList<double>& points) {
            return points.isEmpty() ? QString() : QString::number(points.first());
        };
        if (header == "Volt_B")
            return {first(l.phases[1].volt)};
        if (header == "Volt_C")
            return {first(l.phases[2].volt)};
        if (header == "VSlew_B")
            return {first(l.phases[1].slew)};
        if (header == "Loop")
            return {QString::number(l.count)};
        if (header == "Link")
            return {QString::number(l.dwell.size() - 1)};
        return {};
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
        RegisterTableWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void stepCellTakenAtSave_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<Use>("use");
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
                for (Use use : {Use::SaveAs, Use::Save})
                    for (Way way : {Way::Return, Way::InCell})
                        for (const Case& k : c.cases) {
                            QString typed = typedOn(k.typed, d);
                            QTest::addRow("%s, %s, %s, %s, '%c'", c.header, k.name, use == Use::SaveAs ? "Save As" : "Save",
                                          way == Way::Return ? "Return" : "editor open", d.toLatin1())
                                << QString(c.header) << use << typed << k.taken << d << way;
                        }
    }

    void stepCellTakenAtSave() { checkStepCell(); }

    // The other columns a step sends: the voltages of phases B and C, a
    // voltage slew, the loop count and the link, at Save and at Run.
    void stepColumnTakenAtUse_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<Use>("use");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, saved and sent, with "."; empty: refused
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
            {"Volt_B",
             {{"decimals", "120.05", "120.1"},
              {"exponent", "1.1e2", "110.0"},
              {"other separator", "120#5", ""},
              {"letter", "12O", ""},
              {"below 0", "-5", ""}}},
            {"Volt_C",
             {{"decimals", "99.949", "99.9"},
              {"exponent", "1e2", "100.0"},
              {"other separator", "99#5", ""},
              {"letter", "9g", ""},
              {"below 0", "-0.5", ""}}},
            {"VSlew_B",
             {{"decimals", "2.00005", "2.0001"},
              {"exponent", "2.5e1", "25.0000"},
              {"other separator", "2#5", ""},
              {"letter", "2O", ""},
              {"below 0", "-1", ""}}},
            {"Loop",
             {{"decimals", "2.4", "2"},
              {"exponent", "3e0", "3"},
              {"other separator", "2#0", ""},
              {"letter", "2x", ""},
              {"below 0", "-1", ""}}},
            {"Link",
             {{"decimals", "1.5", "2"},
              {"exponent", "1e0", "1"},
              {"other separator", "1#5", ""},
              {"letter", "l", ""},
              {"beyond a count", "3e9", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Column& c : columns)
                for (Use use : {Use::Save, Use::Run})
                    for (Way way : {Way::Return, Way::InCell})
                        for (const Case& k : c.cases) {
                            QString typed = typedOn(k.typed, d);
                            QTest::addRow("%s, %s, %s, %s, '%c'", c.header, k.name, use == Use::Run ? "Run" : "Save",
                                          way == Way::Return ? "Return" : "editor open", d.toLatin1())
                                << QString(c.header) << use << typed << k.taken << d << way;
                        }
    }

    void stepColumnTakenAtUse() { checkStepCell(); }

    // A loop count or a link a test file holds (hand-edited, or written on
    // a "," workstation) opens as the same text typed would be taken: the
    // cell shows what Run sends. A text the column does not take opens as
    // written and Run refuses it, naming the row and the column; nothing is
    // sent.
    void stepFileValueLoadedAsTyped_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown and sent; empty: the file refused
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char *name, *header, *inFile, *taken;
        } cases[] = {
            {"half", "Loop", "2.5", "3"},
            {"decimals", "Loop", "2.4", "2"},
            {"exponent", "Loop", "3e0", "3"},
            {"comma", "Loop", "2,5", "3"},
            {"two separators", "Loop", "1,2.5", ""},
            {"letter", "Loop", "2x", ""},
            {"below 0", "Loop", "-1", ""},
            {"half", "Link", "1.5", "2"},
            {"decimals", "Link", "0.6", "1"},
            {"letter", "Link", "l", ""},
            {"beyond a count", "Link", "3e9", ""},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, %s, '%c'", c.header, c.name, d.toLatin1())
                    << QString(c.header) << QString(c.inFile) << QString(c.taken) << d;
    }
    void stepFileValueLoadedAsTyped()
    {
        QFETCH(QString, header);
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        workstation(decimal);
        dlg->shown.clear();
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.lists.clockMs = [c] { return c->ms; };
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        const QString path = QDir(dataDir.path()).filePath("loaded.ini");
        QFile::remove(path);
        {
            const HeldWindow heldW(OpenTablesAsTheMenuDoes(TableProfileOf("DO160"), lib.path()));
            QVERIFY2(heldW, "the menu did not open the test-table window");
            frmTestTables& w = *static_cast<frmTestTables*>(heldW.get());
            w.grdTestNumbers_Click(1);
            dlg->files.push_back(path);
            QVERIFY(SavedAs(w));
        }
        QVERIFY(WritePrivateProfileString("RowData1", header, inFile, path));
        const HeldWindow heldW(OpenTablesAsTheMenuDoes(TableProfileOf("DO160"), lib.path()));
        QVERIFY2(heldW, "the menu did not open the test-table window");
        frmTestTables& w = *static_cast<frmTestTables*>(heldW.get());
        QApplication::setActiveWindow(&w);
        w.grdTestNumbers_Click(1);
        auto* grid = w.findChild<QTableWidget*>("grdSettings");
        const std::optional<int> col = w.sequence().findColumn(header);
        QVERIFY2(col, qPrintable(dlg->messages().join(" | ")));
        dlg->shown.clear();
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(grid->item(0, *col - 1)->text(), taken.isEmpty() ? inFile : taken);
        w.findChild<QRadioButton*>("optExecutionControl(1)")->click();
        src->clearLog();
        w.findChild<QAction*>("mnuRStart")->trigger();
        if (taken.isEmpty()) {
            QCOMPARE(dlg->messages().size(), 1);
            QVERIFY2(dlg->messages().first().startsWith("WARNING: Row 1, column " + header + " holds \"" + inFile + "\""),
                     qPrintable(dlg->messages().first()));
            QCOMPARE(src->log().filter("list:"), QStringList());
            return;
        }
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(sentBy(header), QStringList{taken});
    }

    // The A350 window's "FSlew MAX:" box, typed key by key and finished
    // with Return or by leaving it (Tab): the entry is taken once, when
    // finished, so "0.5" passes through "0" unharmed. A finished 0 or an
    // emptied box shows 100 again; what the box refuses is said naming it
    // and the box shows what it held. No command uses the value.
    void maxFrequencySlewTakenWhenFinished_data()
    {
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("shown");  // with "."
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("byReturn");
        struct Case {
            const char* name;
            QString typed, shown;
            bool refused;
        };
        const QList<Case> cases{
            {"a fraction below 1", "0.5", "0.5", false},
            {"decimals", "2.123456", "2.1235", false},
            {"exponent", "5e1", "50", false},
            {"zero", "0", "100", false},
            {"emptied", "", "100", false},
            {"rounding to zero", "0.00001", "100", false},
            {"other separator", "0#5", "100", true},
            {"letter", "5O", "100", true},
            {"below 0", "-5", "100", true},
            {"beyond a slew list entry", "1e6", "100", true},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (bool byReturn : {true, false})
                for (const Case& k : cases) {
                    QString typed = typedOn(k.typed, d);
                    QTest::addRow("%s, %s, '%c'", k.name, byReturn ? "Return" : "leaving", d.toLatin1())
                        << typed << k.shown << k.refused << d << byReturn;
                }
    }

    void maxFrequencySlewTakenWhenFinished()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        QFETCH(QChar, decimal);
        QFETCH(bool, byReturn);
        workstation(decimal);
        SimulatedThreePhaseSource();
        dlg->shown.clear();
        const HeldWindow heldW(OpenTablesAsTheMenuDoes(TableProfileOf("A350"), lib.path(), 1));
        QVERIFY2(heldW, "the menu did not open the test-table window");
        frmTestTables& w = *static_cast<frmTestTables*>(heldW.get());
        QApplication::setActiveWindow(&w);
        auto* slew = w.findChild<QLineEdit*>("txtMaxFreqSlew");
        QVERIFY(slew);
        bringToFront(slew);
        slew->setFocus();
        slew->selectAll();
        QTest::keyClick(slew, Qt::Key_Delete);
        QTest::keyClicks(slew, typed);
        QCOMPARE(slew->text(), typed);  // nothing taken while typing
        QTest::keyClick(slew, byReturn ? Qt::Key_Return : Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!byReturn)
            QVERIFY(!slew->hasFocus());
        QCOMPARE(slew->text(), QString(shown).replace('.', decimal));
        const QStringList messages = dlg->messages();
        if (refused) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("FSlew MAX: \"" + typed + "\""), qPrintable(messages.first()));
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
    }

private:
    // One row of the tables above.
    void checkStepCell()
    {
        QFETCH(QString, header);
        QFETCH(Use, use);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = stepCell(header, use, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row 1, column " + header), qPrintable(messages.first()));
            QVERIFY2(messages.first().contains("\"" + typed + "\""), qPrintable(messages.first()));
            QCOMPARE(o.saved, std::nullopt);
            QCOMPARE(o.runLog, QStringList());
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        if (use == Use::Run) {
            QCOMPARE(o.sent.size(), 1);
            QCOMPARE(o.sent.first().toDouble(), taken.toDouble());
            return;
        }
        QVERIFY(o.saved);
        QCOMPARE(o.saved->toDouble(), taken.toDouble());
        QCOMPARE(o.reopened, o.shown);
    }
};

QTEST_MAIN(TestEntryBoxesTables)
#include "tst_entryboxestables.moc"

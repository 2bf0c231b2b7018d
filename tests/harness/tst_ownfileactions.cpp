// The File menu of the firmware test windows and the test-table windows,
// and the Edit menu of the test-table windows and the switching window. Idle beside another
// window's run, its Open and Save As (picked with the mouse on the menu,
// as the operator picks them) touch only their own window: they ask for
// the file, and nothing reaches the source; an Edit row command acts on
// the window's grid as with no run. During the window's own run its file
// and Edit actions are refused whole, told in the window: no file chooser,
// the window shows the tables the run started with, and the source gets,
// line for line, what the run alone sends.
#include "BesideARun.h"
#include "MenuPicks.h"
#include "RunWindowSetups.h"
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/Profile.h>
#include <compliance/iec/frmIEC411Test.h>
#include <core/StringTable.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/SourceDoor.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/PersonPress.h>
#include <support/RegisteredWindowProbe.h>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <optional>

namespace {

QAction* menuAction(QWidget* w, const QString& menu, const QString& text)
{
    for (QMenuBar* bar : w->findChildren<QMenuBar*>())
        for (QAction* title : bar->actions())
            if (title->menu() && title->text() == menu)
                for (QAction* a : title->menu()->actions())
                    if (a->text() == text)
                        return a;
    return nullptr;
}

QAction* fileAction(QWidget* w, const QString& text) { return menuAction(w, QStringLiteral("&File"), text); }
QAction* editAction(QWidget* w, const QString& text) { return menuAction(w, QStringLiteral("&Edit"), text); }

// The Edit menu's row commands, as the menu names them: the test-table
// windows' and the switching window's.
const QStringList EditActions{"Cu&t", "&Copy", "&Paste", "&Insert Row", "&Delete Row"};
const QStringList SwitchingEditActions{"Cu&t", "&Copy", "&Paste"};
const QString SwitchingWindowName = QStringLiteral("frmABD0100Dips");

// The grids the Edit menu works on: in a test-table window the page of the
// section tabs shown picks it; the switching window has one grid, no tabs.
struct EditedGrid {
    const char* name;
    int tab;  // -1: no tabs
    const char* grid;
};
const EditedGrid EditedGrids[] = {{"test table", 0, "grdTestNumbers"}, {"steps", 1, "grdSettings"}};
const EditedGrid SwitchingGrid{"transients", -1, "grdSettings"};

// The clicks on the menu bar and the menu that pick `item`, as the operator
// makes them (found once, with the menus opened and closed again).
QList<QPoint> clicksTo(QWidget* w, QAction* item)
{
    QMenuBar* bar = w->findChild<QMenuBar*>();
    if (!bar || !item)
        return {};
    const QList<QAction*> path = PathTo(bar, item);
    const QList<QPoint> places = PlacesOf(w, bar, path);
    return places.size() == path.size() ? places : QList<QPoint>{};
}

// Makes those clicks, each menu up before its item is clicked. False when
// a menu did not come up.
[[nodiscard]] bool clickThrough(QWidget* w, const QList<QPoint>& clicks)
{
    for (qsizetype i = 0; i < clicks.size(); ++i) {
        ClickAt(w, clicks.at(i));
        if (i + 1 < clicks.size() &&
            !QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
            return false;
    }
    QCoreApplication::processEvents();
    return true;
}

// The window `w` (a tables window given three DO-160 steps when `steps`)
// with the page of `tab` shown (when it has tabs) and the second row of its
// grid (its only one, in a table of one row) the active one: an Edit
// command has a row to act on. The switching window keeps the transients
// it opened with.
bool readyForAnEdit(QWidget* w, int tab, const char* grid, bool steps = true)
{
    auto* g = w->findChild<QTableWidget*>(QString::fromLatin1(grid));
    if (!g)
        return false;
    if (tab >= 0) {
        auto* tables = qobject_cast<frmTestTables*>(w);
        auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabSections"));
        if (!tables || !tabs)
            return false;
        if (steps)
            tables->sequence().setSequence(Do160ThreeSteps(QStringLiteral("1")));
        tabs->setCurrentIndex(tab);
    }
    QCoreApplication::processEvents();
    if (g->rowCount() < 1)
        return false;
    g->setCurrentCell(std::min(1, g->rowCount() - 1), 0);
    return true;
}

// Whether the window shows `word` (its status bar or its status line).
bool shows(QWidget* w, const QString& word)
{
    for (QStatusBar* bar : w->findChildren<QStatusBar*>())
        if (bar->currentMessage() == word)
            return true;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text() == word)
            return true;
    return w->windowTitle().contains(word);
}

bool showsTheDoorsWord(QWidget* w)
{
    for (QStatusBar* bar : w->findChildren<QStatusBar*>())
        if (bar->currentMessage().contains(QLatin1String(" holds the AC source")))
            return true;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().contains(QLatin1String(" holds the AC source")))
            return true;
    return w->windowTitle().contains(QLatin1String(" holds the AC source"));
}

// What the window shows of its test: every grid's cells and every test
// box's tick.
QStringList shownTables(QWidget* w)
{
    QStringList out;
    for (QTableWidget* t : w->findChildren<QTableWidget*>()) {
        QStringList cells;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << t->objectName() + ": " + cells.join(',');
    }
    for (QCheckBox* c : w->findChildren<QCheckBox*>())
        out << c->objectName() + (c->isChecked() ? " ticked" : " clear");
    return out;
}

}  // namespace

class TestOwnFileActions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // Each window opened as its menu opens it, idle; File > Open and
    // File > Save As clicked on its menu while a run of another origin holds
    // the source: the file chooser is asked (and cancelled), nothing is
    // sent, and the window does not say the door refused it.
    void fileActionsActBesideAnotherRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("action");
        QStringList windows{"frmRTCA", "frmMil704", "frmMS704"};
        for (const tables::ProfileBinding& p : TableProfiles())
            windows << p.data->windowName;
        for (const QString& w : windows)
            for (const char* a : {"&Open...", "Save &As..."})
                QTest::newRow(qPrintable(w + " " + QString(a).remove('&'))) << w << QString(a);
    }
    void fileActionsActBesideAnotherRun()
    {
        QFETCH(QString, window);
        QFETCH(QString, action);
        Bench b;
        QVERIFY(b.ready);
        SetOutputForEveryWindow();
        bool asked = false, refused = false, found = false;
        QStringList sent;
        const bool opened = ActOnOpenedWindow(this, window, [&](QWidget* w) {
            QAction* item = fileAction(w, action);
            QMenuBar* bar = w->findChild<QMenuBar*>();
            if (!item || !bar)
                return;
            found = true;
            const QList<QAction*> path = PathTo(bar, item);
            const QList<QPoint> places = PlacesOf(w, bar, path);
            if (places.size() != path.size())
                return;
            QTest::qWait(200);
            b.settledLog();
            b.src->clearLog();
            {
                const SourceHold run(QStringLiteral("test-table run"));
                const qsizetype before = b.dlg->shown.size();
                for (const QPoint& at : places)
                    ClickAt(w, at);
                QCoreApplication::processEvents();
                for (qsizetype i = before; i < b.dlg->shown.size(); ++i)
                    asked = asked || b.dlg->shown.at(i).kind == "open" || b.dlg->shown.at(i).kind == "save";
                refused = showsTheDoorsWord(w);
            }
            sent = b.settledLog();
        });
        QVERIFY2(opened, "the window did not open");
        QVERIFY2(found, "no such File menu item");
        QVERIFY2(!refused, "refused at the door");
        QVERIFY2(asked, "no file chooser was asked");
        QVERIFY2(sent.isEmpty(), qPrintable("the source received: " + sent.join(" | ")));
    }

    // File > Open picked during the window's own run, a file chosen and
    // every question answered Yes: refused whole, told in the window, no
    // box asked; the window shows the tables the run started with, and the
    // run sends and records what it does alone.
    void fileOpenDuringItsOwnRunIsRefused_data()
    {
        QTest::addColumn<int>("run");
        QTest::newRow("DO-160 firmware test") << int(Run::FirmwareDo160);
        QTest::newRow("MIL-STD-704 firmware test") << int(Run::FirmwareMil704);
        QTest::newRow("advanced MIL-STD-704 test") << int(Run::AdvancedMs704);
    }
    void fileOpenDuringItsOwnRunIsRefused()
    {
        QFETCH(int, run);
        const Run kind = Run(run);
        const RunSeen alone = Alone(kind);
        QVERIFY2(!alone.during.isEmpty(), "the run alone sent nothing");
        Bench b;
        QVERIFY(b.ready);
        const QString chosen = b.files.filePath("chosen-during-the-run.ini");
        {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Settings]\r\nNoCols=3\r\n");
        }
        QStringList before, during, after;
        qsizetype boxesBefore = -1, boxesAfter = -1;
        bool told = false, picked = false;
        RunSeen seen;
        RunOn(b, kind, AloneLateMs,
              [&] {
                  QWidget* w = RunWindows().isEmpty() ? nullptr : *RunWindows().begin();
                  QAction* open = w ? fileAction(w, "&Open...") : nullptr;
                  if (!open)
                      return;
                  picked = true;
                  before = shownTables(w);
                  boxesBefore = b.dlg->shown.size();
                  b.dlg->answers = {true, true, true};
                  b.dlg->files = {chosen};
                  open->trigger();
                  QCoreApplication::processEvents();
                  boxesAfter = b.dlg->shown.size();
                  during = shownTables(w);
                  told = shows(w, ui::RunKeepsItsValuesText);
                  b.dlg->answers.clear();
                  b.dlg->files.clear();
              },
              seen);
        QVERIFY2(picked, "the running window has no File > Open");
        QVERIFY2(told, "the window does not say why");
        QCOMPARE(boxesAfter, boxesBefore);
        QCOMPARE(during, before);
        QCOMPARE(Shape(seen.during), Shape(alone.during));
        QCOMPARE(seen.record, alone.record);
    }

    // The same in the DO-160 test-table window, its three steps run: the
    // steps the run started with stay in the grid.
    void fileOpenDuringTheTablesOwnRunIsRefused()
    {
        QStringList alone, pressed;
        QStringList before, during;
        qsizetype boxesBefore = -1, boxesAfter = -1;
        bool told = false;
        for (bool press : {false, true}) {
            Bench b;
            QVERIFY(b.ready);
            const QString chosen = b.files.filePath("chosen-during-the-run.ini");
            {
                QFile f(chosen);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("[Settings]\r\nNoCols=3\r\n");
            }
            std::unique_ptr<frmTestTables> w(TestTableWindow(b, QStringLiteral("1")));
            RunWindows() = {w.get()};
            QAction* open = fileAction(w.get(), "&Open...");
            QVERIFY(open);
            const qsizetype first = b.settledLog().size();
            OnceWhen inRun([&] { return press && AnyRunInProgress() && b.src->log().mid(first).contains("trig:stat?"); },
                           [&] {
                               before = shownTables(w.get());
                               boxesBefore = b.dlg->shown.size();
                               b.dlg->answers = {true, true, true};
                               b.dlg->files = {chosen};
                               open->trigger();
                               boxesAfter = b.dlg->shown.size();
                               during = shownTables(w.get());
                               told = shows(w.get(), ui::RunKeepsItsValuesText);
                               b.dlg->answers.clear();
                               b.dlg->files.clear();
                           });
            b.src->setReplyDelay(AloneLateMs);
            w->cmdStart_Click();
            b.src->setReplyDelay(0);
            (press ? pressed : alone) = b.settledLog().mid(first);
            if (press)
                QVERIFY2(inRun.done(), "the run ended before the pick");
            RunWindows().clear();
            w->hide();
        }
        QVERIFY2(told, "the window does not say why");
        QCOMPARE(boxesAfter, boxesBefore);
        QCOMPARE(during, before);
        QCOMPARE(Shape(pressed), Shape(alone));
    }

    // The Edit menu of each test-table window and of the switching window,
    // idle, picked with the mouse
    // while a run of another origin holds the source: each row command, one
    // after the other (a Copy shown by the Paste after it), acts on the
    // window's own grid as it does with no run, nothing reaches the source
    // and the window tells no refusal.
    void editActionsActBesideAnotherRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("grid");  // in EditedGrids; -1: the switching window's
        for (const tables::ProfileBinding& p : TableProfiles())
            for (int g = 0; g < int(std::size(EditedGrids)); ++g)
                QTest::newRow(qPrintable(p.data->windowName + " " + EditedGrids[g].name)) << p.data->windowName << g;
        QTest::newRow(qPrintable(SwitchingWindowName + " " + SwitchingGrid.name)) << SwitchingWindowName << -1;
    }
    void editActionsActBesideAnotherRun()
    {
        skipWhenApart();
        QFETCH(QString, window);
        QFETCH(int, grid);
        const EditedGrid& target = grid < 0 ? SwitchingGrid : EditedGrids[grid];
        QStringList picks{"&Copy", "&Paste", "Cu&t", "&Paste"};
        if (grid >= 0)
            picks << "&Insert Row" << "&Delete Row";
        Bench b;
        QVERIFY(b.ready);
        SetOutputForEveryWindow();
        // Each pass in a window of its own (closed after it: the program
        // has one window of a kind), with no run, then beside one.
        QStringList idle, beside, sent, refusedAt;
        for (bool besideARun : {false, true}) {
            QString missing;
            QStringList after;
            QPointer<QWidget> used;
            const bool opened = ActOnOpenedWindow(this, window, [&](QWidget* w) {
                used = w;
                QHash<QString, QList<QPoint>> clicks;
                for (const QString& pick : picks)
                    if ((clicks[pick] = clicksTo(w, editAction(w, pick))).isEmpty())
                        missing = "no Edit item " + pick;
                if (missing.isEmpty() && !readyForAnEdit(w, target.tab, target.grid))
                    missing = "no row in the grid";
                if (!missing.isEmpty())
                    return;
                auto* g = w->findChild<QTableWidget*>(QString::fromLatin1(target.grid));
                QTest::qWait(200);
                b.settledLog();
                b.src->clearLog();
                {
                    std::optional<SourceHold> run;
                    if (besideARun)
                        run.emplace(QStringLiteral("test-table run"));
                    for (const QString& pick : picks) {
                        g->setCurrentCell(std::min(1, std::max(0, g->rowCount() - 1)), 0);
                        if (!clickThrough(w, clicks[pick]))
                            missing = "the menu of " + QString(pick).remove('&') + " did not come up";
                        QStringList rows;
                        for (int r = 0; r < g->rowCount(); ++r) {
                            QStringList cells;
                            for (int c = 0; c < g->columnCount(); ++c)
                                cells << (g->item(r, c) ? g->item(r, c)->text() : QString());
                            rows << cells.join(',');
                        }
                        after << "after " + QString(pick).remove('&') + ": " + rows.join(" / ");
                        if (besideARun && showsTheDoorsWord(w))
                            refusedAt << pick;
                    }
                }
                if (besideARun)
                    sent = b.settledLog();
                b.dlg->answers = {false, false};
                w->close();
            });
            QVERIFY2(opened, "the window did not open");
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(!used, "the window stayed after its close");
            (besideARun ? beside : idle) = after;
        }
        QVERIFY2(refusedAt.isEmpty(), qPrintable("refused at the door: " + refusedAt.join(", ")));
        QVERIFY2(sent.isEmpty(), qPrintable("the source received: " + sent.join(" | ")));
        QCOMPARE(beside, idle);
    }

    // Each Edit command picked with the mouse during the window's own run:
    // the DO-160 tables window's on either grid, the switching window's on
    // its transients. Refused whole, told in the window; the grids stay as
    // the run started with them, and the source gets, line for line, what
    // the run alone sends.
    void editDuringTheWindowsOwnRunIsRefused_data()
    {
        QTest::addColumn<int>("grid");  // in EditedGrids; -1: the switching window's
        QTest::addColumn<QString>("action");
        for (int g = 0; g < int(std::size(EditedGrids)); ++g)
            for (const QString& a : EditActions)
                QTest::newRow(qPrintable(QString(EditedGrids[g].name) + " " + QString(a).remove('&'))) << g << a;
        for (const QString& a : SwitchingEditActions)
            QTest::newRow(qPrintable("switching " + QString(SwitchingGrid.name) + " " + QString(a).remove('&')))
                << -1 << a;
    }
    void editDuringTheWindowsOwnRunIsRefused()
    {
        skipWhenApart();
        QFETCH(int, grid);
        QFETCH(QString, action);
        const bool switching = grid < 0;
        const EditedGrid& target = switching ? SwitchingGrid : EditedGrids[grid];
        // What each window's run alone sends, taken once.
        static QHash<bool, QStringList> aloneOf;
        QStringList& alone = aloneOf[switching];
        QStringList pressed, before, during;
        bool told = false, picked = false, menusUp = false, stillRunning = false;
        for (bool press : {false, true}) {
            if (!press && !alone.isEmpty())
                continue;
            Bench b;
            QVERIFY(b.ready);
            std::unique_ptr<QWidget> w;
            std::function<void()> start;
            if (switching) {
                auto* s = SwitchingWindow();
                w.reset(s);
                start = [s] { s->cmdStart_Click(); };
            } else {
                auto* t = TestTableWindow(b, QStringLiteral("1"));
                w.reset(t);
                start = [t] { t->cmdStart_Click(); };
            }
            QVERIFY(w);
            RunWindows() = {w.get()};
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            const QList<QPoint> clicks = clicksTo(w.get(), editAction(w.get(), action));
            QVERIFY2(!clicks.isEmpty(), "no such Edit item");
            b.dlg->answers = {true};
            const qsizetype first = b.settledLog().size();
            OnceWhen inRun([&] { return press && AnyRunInProgress() && b.src->log().mid(first).contains("trig:stat?"); },
                           [&] {
                               // The steps are the run's: only the page and the row change.
                               if (!readyForAnEdit(w.get(), target.tab, target.grid, false))
                                   return;
                               picked = true;
                               before = shownTables(w.get());
                               menusUp = clickThrough(w.get(), clicks);
                           });
            // A click made inside an exchange's wait is handed on once the
            // exchange is over: what it did is seen then, the run still on.
            OnceWhen handedOn([&] { return picked && !QApplication::activePopupWidget(); },
                              [&] {
                                  stillRunning = AnyRunInProgress();
                                  during = shownTables(w.get());
                                  told = shows(w.get(), ui::RunKeepsItsValuesText);
                              });
            b.src->setReplyDelay(AloneLateMs);
            start();
            b.src->setReplyDelay(0);
            (press ? pressed : alone) = b.settledLog().mid(first);
            if (press)
                QVERIFY2(inRun.done(), "the run ended before the pick");
            RunWindows().clear();
            w->hide();
        }
        QVERIFY2(picked, "the grid has no row");
        QVERIFY2(menusUp, "the Edit menu did not come up");
        QVERIFY2(stillRunning, "the run ended before the pick was handed on");
        QVERIFY2(told, "the window does not say why");
        QCOMPARE(during, before);
        QCOMPARE(Shape(pressed), Shape(alone));
    }

    // The EN 61000-4-11 run ends: its verdict given, the source put back
    // to fixed mode, its last read-back asked. File > Open picked with the
    // mouse while that read-back waits (the source a network hop away): the
    // run is a run until its last line has been answered, so the pick is
    // refused whole, told in the window, no chooser; the window keeps the
    // run's test, and the report holds the run's own rows under its verdict.
    void fileOpenInTheRunsLastReadBackIsRefused()
    {
        skipWhenApart();
        Bench b;
        QVERIFY(b.ready);
        const QString other = b.files.filePath("other-dips.411");
        QVERIFY(QFile::copy(QFINDTESTDATA("../fuzz/seeds/iectestfile/class3.411"), other));
        const auto w = morerunson::IecWindowWithOneDip(b);
        QVERIFY_OPENED_BY_REGISTRY(w.get());
        const QList<QPoint> clicks = clicksTo(w.get(), fileAction(w.get(), LoadResString(1002)));
        QVERIFY2(!clicks.isEmpty(), "no File > Open");
        const QString fileBefore = w->testFilePath();
        const qsizetype first = b.settledLog().size();
        b.dlg->answers = {true};  // the EUT still works: PASS
        QStringList before, during;
        qsizetype boxesBefore = -1, boxesAfter = -1;
        bool picked = false, told = false, stillRunning = false;
        // The last read-back: the restore of the fixed mode sent, the
        // voltage asked.
        const QString restore = QStringLiteral("abort;:volt:mode fix;:volt:slew:mode fix");
        OnceWhen inTail(
            [&] {
                const QStringList log = b.src->log().mid(first);
                const qsizetype at = log.lastIndexOf(restore);
                return gQueryBusy && at >= 0 && log.mid(at).contains("meas:volt:ac?");
            },
            [&] {
                picked = true;
                before = shownTables(w.get());
                boxesBefore = b.dlg->shown.size();
                b.dlg->files = {other};
                // Held in the wait, the first click brings up no menu until
                // it is handed on: what came of the clicks is seen then.
                static_cast<void>(clickThrough(w.get(), clicks));
            });
        // The click made in the read-back's wait is handed on once that
        // exchange is over: what it did is seen then.
        bool tailEnded = false;
        OnceWhen handedOn([&] { return picked && !QApplication::activePopupWidget() && !gQueryBusy; },
                          [&] {
                              stillRunning = w->run().active();
                              const QStringList log = b.src->log().mid(first);
                              tailEnded = log.mid(log.lastIndexOf(restore)).contains("*CLS");
                              boxesAfter = b.dlg->shown.size();
                              during = shownTables(w.get());
                              told = shows(w.get(), ui::RunKeepsItsValuesText);
                          });
        b.src->setReplyDelay(300);
        QVERIFY(person::click(w->cmdStart));
        QTRY_VERIFY_WITH_TIMEOUT(!w->run().active(), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(handedOn.done(),
                                  qPrintable(QString("picked %1, popup %2, log: ").arg(picked).arg(QApplication::activePopupWidget() != nullptr) +
                                             b.src->log().mid(first).join(" | ")),
                                  10000);
        b.src->setReplyDelay(0);
        b.dlg->files.clear();
        QVERIFY2(picked, "the run ended before its last read-back was asked");
        QVERIFY2(!tailEnded, "the pick was not handed on in the run's last read-back");
        QCOMPARE(w->testFilePath(), fileBefore);
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString("50"));
        QCOMPARE(boxesAfter, boxesBefore);
        QCOMPARE(during, before);
        QVERIFY2(told, "the window does not say why");
        QVERIFY2(stillRunning, "the run was over before the pick was handed on");
        // The report holds the run's rows and test file under its verdict.
        const frmIEC411Test::ReportRecord record = w->reportRecord();
        QCOMPARE(record.info.TestResult, QString("PASS"));
        QVERIFY(!record.grid.rows.isEmpty());
        QCOMPARE(record.grid.rows.first().value(0), QString("50"));
        QCOMPARE(record.info.TestFileName, QString(" "));
        RunWindows().clear();
        w->hide();
    }

private:
    // The Edit menu tables run in CTest entries of their own.
    static void skipWhenApart()
    {
        if (qEnvironmentVariableIsSet("TORVIMO_EDIT_MENU_APART"))
            QSKIP("run in an entry of its own");
    }
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestOwnFileActions)
#include "tst_ownfileactions.moc"

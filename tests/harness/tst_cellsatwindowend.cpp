// A grid's cell editor open, its entry begun and no number yet, as the
// window goes: closed, the program ended (the shut-down of the main window,
// which lets every other window go), or deleted. Every window the registry
// opens that shows a grid with a cell the operator can edit (the point
// editor over the arbitrary waveform window too) is tried each way. No
// handler of the window runs on the cell as it goes: nothing is committed
// into the grid, no box refuses the half-typed text, and the program's end
// asks nothing but its relay question (a window's close asks its own, such
// as whether to save its changes, answered No).
#include <QtTest>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QThread>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmMain.h>
#include <support/MainWindowFixture.h>
#include <support/RegisteredWindowProbe.h>
#include <support/TcpEmulator.h>
#include <waveforms/frmArb.h>

namespace {

enum class Way { Close, ProgramEnd, Deletion };

QString wayName(Way w)
{
    switch (w) {
    case Way::Close: return QStringLiteral("close");
    case Way::ProgramEnd: return QStringLiteral("program end");
    case Way::Deletion: return QStringLiteral("deletion");
    }
    return {};
}

// The point editor is opened from the arbitrary waveform window: a row of
// its own, beside the windows of the registry.
const QString kPointEditor = QStringLiteral("frmArb, point editor open");

// The grids of the window the operator can type into, with the first of
// their cells that takes an entry and shows on screen.
QList<std::pair<QAbstractItemView*, QModelIndex>> editableCells(QWidget* window)
{
    QList<std::pair<QAbstractItemView*, QModelIndex>> out;
    for (QAbstractItemView* grid : window->findChildren<QAbstractItemView*>()) {
        if (grid->window() != window || !grid->isVisibleTo(window) || !grid->isEnabled() ||
            grid->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; m && r < m->rowCount() && !out.contains({grid, {}}); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                if ((m->flags(i) & Qt::ItemIsEditable) && grid->visualRect(i).intersects(grid->viewport()->rect())) {
                    out.append({grid, i});
                    r = m->rowCount();
                    break;
                }
            }
    }
    return out;
}

// The cells of the window, found as the operator finds them: where the
// window shows none at once, the first entry of each list it shows is
// clicked (a test of a table, whose steps then show), and each page of its
// tabs is looked at.
QList<std::pair<QAbstractItemView*, QModelIndex>> cellsToType(QWidget* window)
{
    auto cells = editableCells(window);
    if (cells.isEmpty()) {
        for (QAbstractItemView* list : window->findChildren<QAbstractItemView*>()) {
            if (list->window() != window || !list->isVisibleTo(window) || !list->model() ||
                list->model()->rowCount() == 0 || list->editTriggers() != QAbstractItemView::NoEditTriggers)
                continue;
            const QRect first = list->visualRect(list->model()->index(0, 0));
            if (first.intersects(list->viewport()->rect()))
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        }
        QCoreApplication::processEvents();
        cells = editableCells(window);
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count() && cells.isEmpty(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            cells = editableCells(window);
        }
    return cells;
}

}  // namespace
Q_DECLARE_METATYPE(Way)

class TestCellsAtWindowEnd : public QObject, MainWindowFixture {
    Q_OBJECT

    std::unique_ptr<TcpEmulator> tcp;

    // The program linked over LAN to the emulator, started and shown,
    // ending with its main window as the program does.
    std::unique_ptr<frmMain> startProgram()
    {
        tcp = std::make_unique<TcpEmulator>(*src);
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(tcp->start()));
        store->set("PowerSource", "Model_number", "4");
        auto w = std::make_unique<frmMain>();
        if (!w->FormLoad({"Torvimo"}))
            return nullptr;
        w->show();
        EndProgramWithMainWindow(*w);
        SetOutputForEveryWindow();
        return w;
    }

    // The cell's editor opened and "1x" typed into it; the commits of its
    // editor from then on are counted.
    static bool beginEntry(QAbstractItemView* grid, const QModelIndex& cell, int* commits)
    {
        grid->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(grid->window()))
            return false;
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QCoreApplication::processEvents();
        QWidget* typing = QApplication::focusWidget();
        if (!typing || typing == grid || !grid->isAncestorOf(typing))
            return false;
        if (auto* e = qobject_cast<QLineEdit*>(typing))
            e->selectAll();
        QTest::keyClicks(typing, "1x");
        QObject::connect(grid->itemDelegateForIndex(cell), &QAbstractItemDelegate::commitData, grid,
                         [commits] { ++*commits; });
        return true;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        KeepEnterFromDefaultButtons();  // as the program does at start
        RegisterAllWindows();
    }
    void init() { setUpMainWindow(); }
    void cleanup()
    {
        // Each row starts as a new program does: a window the program's end
        // only hid (its editor still open) is not opened again.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parent() && !w->isVisible())
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tcp.reset();
        tearDownMainWindow();
    }

    void aHalfTypedCellAsTheWindowGoes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Way>("way");
        const QStringList windows = RegisteredWindows() + QStringList{kPointEditor};
        for (const QString& name : windows)
            for (Way way : {Way::Close, Way::ProgramEnd, Way::Deletion})
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(wayName(way))) << name << way;
    }
    void aHalfTypedCellAsTheWindowGoes()
    {
        QFETCH(QString, window);
        QFETCH(Way, way);
        auto main = startProgram();
        QVERIFY(main);
        const bool pointEditor = window == kPointEditor;
        bool modal = false, typed = false;
        const int loopLevel = QThread::currentThread()->loopLevel();
        int grids = 0, commits = 0;
        QStringList boxes;
        const auto act = [&](QWidget* w) {
            // The registry opens some windows in a loop of their own: they
            // are hidden as it ends, before they are destroyed.
            if (QThread::currentThread()->loopLevel() > loopLevel) {
                modal = true;
                return;
            }
            QPointer<QWidget> goes = w;
            QWidget* typedIn = w;
            if (pointEditor) {
                auto* arb = qobject_cast<frmArb*>(w);
                QVERIFY(arb);
                const QWidgetList shown = QApplication::topLevelWidgets();
                const QSet<QWidget*> before(shown.begin(), shown.end());
                arb->cmdEdit_Click();
                typedIn = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((typedIn = [&]() -> QWidget* {
                    for (QWidget* t : QApplication::topLevelWidgets())
                        if (t->isVisible() && !before.contains(t) && t->objectName() == "frmEdit")
                            return t;
                    return nullptr;
                }()),
                                         5000);
            }
            const auto cells = cellsToType(typedIn);
            grids = int(cells.size());
            if (cells.isEmpty())
                return;
            QVERIFY2(beginEntry(cells.first().first, cells.first().second, &commits),
                     qPrintable("no editor opened in " + cells.first().first->objectName()));
            typed = true;
            QPointer<QWidget> editorWindow = typedIn;
            dlg->shown.clear();
            // The program's relay question answered Yes; a window's own
            // question as it closes (save the changes?) answered No.
            dlg->answers = {way == Way::ProgramEnd};
            switch (way) {
            case Way::Close: goes->close(); break;
            case Way::Deletion: delete goes.data(); break;
            case Way::ProgramEnd:
                main->close();
                QTRY_VERIFY_WITH_TIMEOUT(main->isShutDown(), 10000);
                QTRY_VERIFY_WITH_TIMEOUT(!editorWindow || !editorWindow->isVisible(), 5000);
                break;
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (const auto& box : dlg->shown)
                boxes << QString("[%1 %2]").arg(box.kind, box.text);
        };
        const bool opened = ActOnOpenedWindow(this, pointEditor ? QStringLiteral("frmArb") : window, act);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(opened, "the window did not open");
        if (modal)
            QSKIP("opened modally: hidden as its loop ends, before it is destroyed");
        if (grids == 0)
            QSKIP("no grid the operator can type into");
        QVERIFY(typed);
        QCOMPARE(commits, 0);
        // The program's end asks its relay question, and nothing more; a
        // window's close may ask its own questions (answered No), and tells
        // nothing; a deleted window shows nothing at all.
        const QStringList questions = boxes.filter(QRegularExpression("^\\[question "));
        const QStringList expected = way == Way::ProgramEnd ? questions.mid(0, 1)
                                     : way == Way::Close    ? questions
                                                            : QStringList{};
        QVERIFY2(boxes == expected, qPrintable(boxes.join('\n')));
    }
};

QTEST_MAIN(TestCellsAtWindowEnd)
#include "tst_cellsatwindowend.moc"

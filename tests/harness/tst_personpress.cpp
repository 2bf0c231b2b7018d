// The presses the tables make as a person makes them: the focus leaves an
// open box before the button or menu item acts, whichever way it is pressed.
#include <support/PersonPress.h>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

class TestPersonPress : public QObject {
    Q_OBJECT

    struct Window {
        QStringList seen;  // first: the window's last focus-out still finds it
        QMainWindow main;
        QLineEdit* box = nullptr;
        QPushButton* button = nullptr;
        QAction* run = nullptr;
        QAction* deep = nullptr;

        Window()
        {
            auto* centre = new QWidget(&main);
            auto* layout = new QVBoxLayout(centre);
            box = new QLineEdit(centre);
            button = new QPushButton(QStringLiteral("Start"), centre);
            layout->addWidget(box);
            layout->addWidget(button);
            main.setCentralWidget(centre);
            QMenu* runMenu = main.menuBar()->addMenu(QStringLiteral("&Run"));
            run = runMenu->addAction(QStringLiteral("&Run"));
            QMenu* sub = runMenu->addMenu(QStringLiteral("&Mode"));
            deep = sub->addAction(QStringLiteral("&Single Step"));
            main.addToolBar(QStringLiteral("tools"))->addAction(run);
            connect(box, &QLineEdit::editingFinished, &main, [this] { seen << "finished"; });
            connect(button, &QPushButton::clicked, &main, [this] { seen << "button"; });
            connect(run, &QAction::triggered, &main, [this] { seen << "run"; });
            connect(deep, &QAction::triggered, &main, [this] { seen << "deep"; });
            main.resize(400, 300);
            main.show();
        }
        void typeIntoBox()
        {
            QVERIFY(person::click(box));
            QCOMPARE(QApplication::focusWidget(), box);
            QTest::keyClicks(box, QStringLiteral("40x"));
            seen.clear();
        }
    };

private slots:
    // What the program sees of each press, in order. A tool-bar button takes
    // no focus: the box is still open when its action runs, so the action
    // itself must take the entry.
    void eachPressAsTheOperatorsIs_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("deepItem");
        QTest::addColumn<QStringList>("seen");
        const QStringList finishedThenRun{"finished", "run"};
        QTest::newRow("button by mouse") << -1 << false << QStringList{"finished", "button"};
        QTest::newRow("tool-bar item by mouse") << int(person::Way::Mouse) << false << QStringList{"run"};
        QTest::newRow("menu item by Alt keys") << int(person::Way::AltKeys) << false << finishedThenRun;
        QTest::newRow("menu item by mouse") << int(person::Way::MenuByMouse) << false << finishedThenRun;
        QTest::newRow("submenu item by Alt keys") << int(person::Way::AltKeys) << true << QStringList{"finished", "deep"};
        QTest::newRow("submenu item by mouse") << int(person::Way::MenuByMouse) << true << QStringList{"finished", "deep"};
    }
    void eachPressAsTheOperatorsIs()
    {
        QFETCH(int, way);
        QFETCH(bool, deepItem);
        QFETCH(QStringList, seen);
        Window w;
        w.typeIntoBox();
        if (way < 0)
            QVERIFY(person::click(w.button));
        else
            QVERIFY(person::pressAction(&w.main, deepItem ? w.deep : w.run, person::Way(way)));
        QTRY_COMPARE(w.seen, seen);
        // Nothing more comes of the press.
        QTest::qWait(50);
        QCOMPARE(w.seen, seen);
    }

    void waysFollowTheWindowsMenusAndToolBars()
    {
        Window w;
        QCOMPARE(person::waysOf(&w.main, w.run),
                 (QList<person::Way>{person::Way::Mouse, person::Way::AltKeys, person::Way::MenuByMouse}));
        // "&Run" is both the menu's and its entry's key, which is fine: they
        // are in different menus. Two entries of one menu with one key are not.
        QCOMPARE(person::whyNoKeys(&w.main, w.deep), QString());
        QMenu* sub = qobject_cast<QMenu*>(w.deep->parent());
        QVERIFY(sub);
        sub->addAction(QStringLiteral("&Sweep"));
        QVERIFY(person::whyNoKeys(&w.main, w.deep).contains(QStringLiteral("shares its access key")));
        QAction* plain = w.main.menuBar()->actions().first()->menu()->addAction(QStringLiteral("Plain"));
        QVERIFY(person::whyNoKeys(&w.main, plain).contains(QStringLiteral("has no access key")));
        QCOMPARE(person::waysOf(&w.main, plain), QList<person::Way>{person::Way::MenuByMouse});
        QVERIFY(!person::pickByKeys(&w.main, plain));
    }
};

QTEST_MAIN(TestPersonPress)
#include "tst_personpress.moc"

/*
 * Checks the report helpers by their visible effects: the global output state goes in and a
 * window's labels come out, a command reaches an emulated source over a LAN link, and a question
 * is answered by a scripted dialog. QtTest calls init() before each test function and again before
 * each data row, so a row starts from the reset source state. The slots ending in _data fill the
 * tables that the tests of the same name read with QFETCH.
 */
#include <QtTest>
#include <QLabel>
#include <QWidget>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <reports/ReportHelpers.h>
#include <support/LanFixture.h>
#include <support/ScriptedDialogs.h>

// The services the test windows share.
class TestReportHelpers : public QObject {
    Q_OBJECT

    // A test window's output indicator: an image and a label.
    struct Window {
        // Declared before the labels because their initialisers take its address; as their parent
        // it also deletes them.
        QWidget w;
        QLabel* img = new QLabel(&w);
        QLabel* lbl = new QLabel(&w);
        Window()
        {
            img->setObjectName("imgOutput");
            lbl->setObjectName("lblOutput");
            // isVisible() is true only when the parents are shown too, so the window has to be up
            // before a test compares it.
            w.show();
        }
    };

private slots:
    void init() { ResetSourceStateForTests(); }

    void outputState_data()
    {
        QTest::addColumn<RelayState>("outputOn");
        QTest::addColumn<bool>("imageShown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("closed") << RelayState::Closed << true << "Output ON" << QColor(255, 0, 0);
        QTest::newRow("open") << RelayState::Open << false << "Output OFF" << QColor(0, 0, 0);
        QTest::newRow("any other value") << RelayState(-1) << false << "Output OFF" << QColor(0, 0, 0);
    }
    void outputState()
    {
        QFETCH(RelayState, outputOn);
        QFETCH(bool, imageShown);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        Window win;
        // Starts from the opposite visibility, so the check below cannot pass if the helper leaves
        // the image alone.
        win.img->setVisible(!imageShown);
        gOutputOn = outputOn;
        QVERIFY(ShowOutputState(&win.w));
        QCOMPARE(win.img->isVisible(), imageShown);
        QCOMPARE(win.lbl->text(), text);
        QCOMPARE(win.lbl->palette().color(QPalette::WindowText), colour);
    }

    void outputStateNeedsBothControls()
    {
        QWidget w;
        auto* lbl = new QLabel("before", &w);
        lbl->setObjectName("lblOutput");
        gOutputOn = RelayState::Closed;
        QVERIFY(!ShowOutputState(&w));
        // With no imgOutput in the window the label must keep its text: a refused call changes
        // nothing.
        QCOMPARE(lbl->text(), QString("before"));
        QVERIFY(!ShowOutputState(nullptr));
    }

    void sendToAllUnits()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SendToAllUnits("volt:alc reg");
        QVERIFY(f.src.waitForLog(1));
        QCOMPARE(f.src.log(), QStringList{"volt:alc reg"});
        // REG is the short form of the third choice (OFF, ON, REGulate), whose position, 2, is the
        // stored value.
        QTRY_COMPARE(f.src.state().out.alc, 2);
        // nothing is read back: an error stays in the queue for the caller
        SendToAllUnits("volt:alc sideways");
        QVERIFY(f.src.waitForLog(2));
        QTRY_COMPARE(f.src.errors().size(), 1);
    }

    void eutStillFunctional_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("yes") << true << "PASS";
        QTest::newRow("no") << false << "FAIL";
    }
    void eutStillFunctional()
    {
        QFETCH(bool, yes);
        QFETCH(QString, verdict);
        ScriptedDialogs dlg;
        dlg.answers.push_back(yes);
        QCOMPARE(AskEUTFunctional("EN61000-4-11"), std::optional<QString>(verdict));
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown.first().text, QString("Is the equipment under test still functional?"));
        QCOMPARE(dlg.shown.first().caption, QString("EN61000-4-11"));
        QCOMPARE(dlg.shown.first().icon, MsgIcon::Question);
    }
};

QTEST_MAIN(TestReportHelpers)
#include "tst_reporthelpers.moc"

// A window asked for while another window's run holds the source (a link
// in a window beside the run, or any other way to the registry's opener)
// sends nothing while the run goes on, and the window the operator asked
// in says that it waits. Once the run has ended the window opens and sets
// the source up: the same lines, boxes, status and stored output mode as
// when it is opened alone after the same run.
//
// The windows whose opening talks to the source: the DC ripple window and
// every test-table window. The run is a transient list over a LAN link
// whose replies come late.
#include "BesideARun.h"
#include <compliance/firmware/frmDCRipple.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <QPointer>
#include <QPushButton>

namespace {

QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// What an opening leaves: the lines the source received from the run's end
// on, the boxes shown, the window's status and the stored output mode.
struct Opening {
    QStringList lines;
    QString boxes;
    QString state;
};

QString openedState(QWidget* w)
{
    QString s = "output mode " + QString::number(int(gOutputMode));
    if (auto* r = qobject_cast<frmDCRipple*>(w)) {
        auto* start = r->findChild<QPushButton*>("cmdStart");
        s += " | " + r->statusText() + (start && start->isEnabled() ? " | Start on" : " | Start off");
    }
    return s;
}

}  // namespace

class TestOpenedDuringARun : public QObject {
    Q_OBJECT

    // On a fresh bench the list run, with `window` asked for from inside
    // the run's wait (`during`) or once the run has ended; what its opening
    // leaves once it has opened and settled.
    void openBesideTheList(const QString& window, bool during, Opening& out, RunSeen& seen)
    {
        Bench b;
        QVERIFY(b.ready);
        QString word;
        bool waits = false, shownInRun = true;
        RunOn(b, Run::List, 120,
              [&] {
                  if (!during)
                      return;
                  OpenRegisteredWindow(window);
                  waits = WindowWaitsForRun(window);
                  shownInRun = shownWindow(window) != nullptr;
                  word = b.elsewhere.windowTitle();
              },
              seen);
        const qsizetype end = b.src->log().size();
        const qsizetype boxes = b.dlg->shown.size();
        if (during) {
            QVERIFY2(!shownInRun, "the window opened during the run");
            QVERIFY(waits);
            QCOMPARE(word, SetUpWaitsText);
        }
        b.src->setReplyDelay(0);
        if (!during)
            OpenRegisteredWindow(window);
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow(window) && !ExchangeWaiting(), 20000);
        QTest::qWait(300);
        b.settledLog();
        QVERIFY(!WindowWaitsForRun(window));
        QVERIFY2(b.elsewhere.windowTitle() != SetUpWaitsText, "the word stays after the run");
        QPointer<QWidget> w = shownWindow(window);
        out.lines = b.src->log().mid(end);
        out.boxes = ShownBoxes(*b.dlg).split(" | ").mid(boxes).join(" | ");
        if (b.dlg->shown.size() == boxes)
            out.boxes.clear();
        out.state = openedState(w);
        // Gone before the next bench: a test-table window is one of a kind,
        // and one left over would open again without its set-up.
        b.dlg->answers = {false, false, false};
        if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        else
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (w)
            delete w.data();
        b.settledLog();
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    void opensAndSetsUpOnceTheRunHasEnded_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"frmDCRipple", "frmDO160Tables", "frmMS704_Tables", "frmABD010018Tables",
                              "frmABD_A350Tables", "frmAMD24_Tables", "frmB787_Tables"})
            QTest::newRow(w) << QString(w);
    }
    void opensAndSetsUpOnceTheRunHasEnded()
    {
        QFETCH(QString, window);
        Opening alone, during;
        RunSeen runAlone, runBeside;
        openBesideTheList(window, false, alone, runAlone);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!alone.lines.isEmpty(), "the window's opening sent nothing");
        openBesideTheList(window, true, during, runBeside);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Shape(runBeside.during), Shape(runAlone.during));
        QCOMPARE(runBeside.record, runAlone.record);
        QCOMPARE(during.lines, alone.lines);
        QCOMPARE(during.boxes, alone.boxes);
        QCOMPARE(during.state, alone.state);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestOpenedDuringARun)
#include "tst_openedduringarun.moc"

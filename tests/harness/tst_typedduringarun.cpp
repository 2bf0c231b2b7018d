// A run runs what its window's boxes and grid held at Start. Each run
// window is started over the delayed link, and once the run is under way
// "7" is typed into every box the window lets the operator type into and
// pasted into every cell of its grids: what the source receives while the
// run goes on (a poll repeated in a row counted once) and what the run
// records are those of the same run left alone.
#include "HeldWindow.h"
#include "RunWindowSetups.h"
#include "transients/ListFixture.h"
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/frmTestTables.h>
#include <mainwindow/AllWindows.h>
#include <transients/frmModulation.h>
#include <transients/frmTrnstList.h>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

// A run window: how it is set up on the bench, started (its run has ended
// when start returns), and what it recorded; `under way` is a line the run
// sends once it has begun.
struct RunWindow {
    std::function<QWidget*(Bench&)> make;
    std::function<void(QWidget*)> start;
    std::function<QString(QWidget*)> record;
    QString underWay;
};

// Types "7" over every box of the window the operator can type into, and
// pastes it into every cell of its grids; the names of what was typed into.
QStringList TypeEverywhere(QWidget* w)
{
    QStringList typed;
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(w) || !e->isEnabled() || e->isReadOnly() || e->window() != w)
            continue;
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
        QTest::keyClicks(e, "7");
        typed << e->objectName();
    }
    for (QPlainTextEdit* e : w->findChildren<QPlainTextEdit*>()) {
        if (!e->isVisibleTo(w) || !e->isEnabled() || e->isReadOnly() || e->window() != w)
            continue;
        e->insertPlainText("7");
        typed << e->objectName();
    }
    for (QTableWidget* g : w->findChildren<QTableWidget*>()) {
        if (!g->isVisibleTo(w) || !g->isEnabled() || g->window() != w ||
            g->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < g->columnCount(); ++c) {
                QTableWidgetItem* item = g->item(r, c);
                if (!item)
                    g->setItem(r, c, new QTableWidgetItem("7"));
                else if (item->flags() & Qt::ItemIsEditable)
                    item->setText("7");
            }
        typed << g->objectName();
    }
    // The focus leaves the last box, as the operator moves on.
    if (QWidget* f = QApplication::focusWidget(); f && f->window() == w)
        f->clearFocus();
    return typed;
}

RunWindow SwitchingCase()
{
    RunWindow r;
    r.make = [](Bench&) { return SwitchingWindow(); };
    r.start = [](QWidget* w) { static_cast<frmABD0100Dips*>(w)->cmdStart_Click(); };
    r.record = [](QWidget* w) {
        auto* s = static_cast<frmABD0100Dips*>(w);
        return s->statusText() + " | " + s->test.record().info.TestResult;
    };
    r.underWay = QStringLiteral("trig:stat?");
    return r;
}

RunWindow SequencerCase()
{
    RunWindow r;
    r.make = [](Bench&) {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gFrequency = 60;
        gCurrentMax = 20;
        auto* w = OpenAsTheMenuDoes<frmSequencer>("frmSequencer");
        if (!w)
            return w;
        for (int n = 1; n <= 3; ++n) {
            const QStringList cells{"60", QString::number(120 + n), "5", "0.5"};
            for (int c = 0; c < cells.size(); ++c)
                w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
        }
        w->chkTestOption[0]->setChecked(false);  // no printed report
        return w;
    };
    r.start = [](QWidget* w) { static_cast<frmSequencer*>(w)->mnuTRun_Click(); };
    r.record = [](QWidget* w) {
        auto* s = static_cast<frmSequencer*>(w);
        QString out = s->StatusBar1[0]->text();
        for (int n = 1; n <= 3; ++n)
            out += " | " + s->grid().text(sequence::StepRow(n), 3) + " V: " + s->grid().text(sequence::StepRow(n), 6);
        return out;
    };
    r.underWay = QStringLiteral("meas:volt:ac?");
    return r;
}

RunWindow ModulationCase()
{
    RunWindow r;
    r.make = [](Bench&) { return ModulationWindow(QStringLiteral("3")); };
    r.start = [](QWidget* w) { static_cast<frmModulation*>(w)->cmdStart_Click(); };
    r.record = [](QWidget* w) { return static_cast<frmModulation*>(w)->lblStatus->text(); };
    r.underWay = QStringLiteral(":init");
    return r;
}

RunWindow ListCase()
{
    RunWindow r;
    r.make = [](Bench&) { return ListWindow(QStringLiteral("0.5"), QStringLiteral("0.25")); };
    r.start = [](QWidget* w) { static_cast<frmTrnstList*>(w)->mnuTRun->trigger(); };
    r.record = [](QWidget* w) { return static_cast<frmTrnstList*>(w)->StatusBar1->text(); };
    r.underWay = QStringLiteral("trig:stat?");
    return r;
}

RunWindow TransientProgramCase()
{
    RunWindow r;
    r.make = [](Bench&) { return TransientProgramWindow(QStringLiteral("1")); };
    r.start = [](QWidget* w) { static_cast<frmTrans*>(w)->cmdStart_Click(); };
    r.record = [](QWidget* w) { return static_cast<frmTrans*>(w)->StatusBar1->text(); };
    r.underWay = QStringLiteral("trig:stat?");
    return r;
}

RunWindow TestTableCase()
{
    RunWindow r;
    r.make = [](Bench& b) { return TestTableWindow(b, QStringLiteral("1")); };
    r.start = [](QWidget* w) { static_cast<frmTestTables*>(w)->cmdStart_Click(); };
    r.record = [](QWidget* w) {
        auto* t = static_cast<frmTestTables*>(w);
        return t->statusBar()->currentMessage() + " | " + t->reportRecord().TestResult;
    };
    r.underWay = QStringLiteral("trig:stat?");
    return r;
}

}  // namespace

Q_DECLARE_METATYPE(RunWindow)

class TestTypedDuringARun : public QObject {
    Q_OBJECT

    // The window's run on a fresh bench, with "7" typed everywhere once it
    // is under way (`type`), or left alone.
    RunSeen runIn(const RunWindow& rw, bool type, QStringList& typed)
    {
        RunSeen seen;
        Bench b;
        if (!b.ready)
            return seen;
        b.src->setReplyDelay(20);
        const HeldWindow w(rw.make(b));
        if (!w)
            return seen;
        QTest::qWait(200);
        const qsizetype start = b.settledLog().size();
        OnceWhen typing(
            [&] {
                return type && AnyRunInProgress() && !QueryInProgress() &&
                       b.src->log().mid(start).contains(rw.underWay);
            },
            [&] { typed = TypeEverywhere(w.get()); });
        b.src->setReplyDelay(120);
        rw.start(w.get());
        b.src->setReplyDelay(0);
        seen.record = rw.record(w.get());
        QThread::msleep(150);
        seen.during = b.src->log().mid(start);
        return seen;
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        RegisterAllWindows();
    }

    void typedDuringTheRunChangesNothing_data()
    {
        QTest::addColumn<RunWindow>("window");
        QTest::newRow("switching transients") << SwitchingCase();
        QTest::newRow("sequencer") << SequencerCase();
        QTest::newRow("modulation") << ModulationCase();
        QTest::newRow("transient list") << ListCase();
        QTest::newRow("transient program") << TransientProgramCase();
        QTest::newRow("test table") << TestTableCase();
    }
    void typedDuringTheRunChangesNothing()
    {
        QFETCH(RunWindow, window);
        QStringList typed;
        const RunSeen alone = runIn(window, false, typed);
        QVERIFY2(!alone.during.isEmpty(), qPrintable("the run sent nothing: " + alone.record));
        const RunSeen seen = runIn(window, true, typed);
        QVERIFY2(!typed.isEmpty(), "nothing was typed during the run");
        const QStringList shape = Shape(seen.during), aloneShape = Shape(alone.during);
        QVERIFY2(shape == aloneShape, qPrintable("typed into " + typed.join(", ") + "; received:\n" +
                                                 shape.join('\n') + "\n--- alone:\n" + aloneShape.join('\n')));
        QCOMPARE(seen.record, alone.record);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestTypedDuringARun)
#include "tst_typedduringarun.moc"

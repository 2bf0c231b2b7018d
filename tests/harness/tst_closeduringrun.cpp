// A window closed during its own run, opened as the main window's menu
// opens it (the window registry's opener, with the attributes it gives),
// over a LAN link whose replies come late. Every way out of the window (its
// close box, its File > Exit, Escape in a dialog, the window system's
// close), once and twice in a row, in a reply's wait and between two of the
// run's lines: the program goes on, the source receives only the run's
// closing steps from the press on, the window goes once its run has
// unwound, and the main window still answers (a later menu pick opens its
// window). Where the window refuses its close during the run (the transient
// program), the refusal holds from the run's first line on.
//
// Input held while the main window reads the source back (its return from
// another window) for a window whose close box was pressed in the same wait
// goes nowhere once that close has been handed on: the measurement window's
// Meas. clicked after its close box starts no cycle.
#include "BesideARun.h"
#include "WayOutLines.h"
#include <compliance/firmware/frmDCRipple.h>
#include <core/InputHold.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <measurement/frmMeas.h>
#include <support/PressWhen.h>
#include <transients/frmMacro.h>
#include <transients/frmTrans.h>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// How the window is left.
enum class Leave { CloseBox, FileExit, Escape, SystemClose };

QString leaveName(Leave l)
{
    switch (l) {
    case Leave::CloseBox: return QStringLiteral("close box");
    case Leave::FileExit: return QStringLiteral("File > Exit");
    case Leave::Escape: return QStringLiteral("Escape");
    case Leave::SystemClose: return QStringLiteral("window system's close");
    }
    return {};
}

// The window's own File > Exit.
QAction* fileExitOf(QWidget* w)
{
    for (QMenu* menu : w->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (QString(a->text()).remove('&').trimmed() == QLatin1String("Exit"))
                return a;
    return nullptr;
}

void leave(QWidget* w, Leave how)
{
    if (!w)
        return;
    switch (how) {
    case Leave::CloseBox: PressCloseBox(w); break;
    case Leave::SystemClose:
        if (QWindow* window = w->windowHandle())
            window->close();
        break;
    case Leave::Escape: {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
        break;
    }
    case Leave::FileExit:
        if (QAction* exit = fileExitOf(w))
            exit->trigger();
        break;
    }
}

// Opens the window `name` through the registry, as its menu item does; the
// window shown.
QWidget* openAsTheMenuDoes(const QString& name)
{
    if (!OpenRegisteredWindow(name))
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// The lines of `lines` none of `patterns` matches whole (nor the probe that
// puts the link back in step after a wait cut short).
QStringList unexpected(const QStringList& lines, const QStringList& patterns)
{
    QStringList out;
    for (const QString& line : lines) {
        if (exchange::IsProbeLine(line))
            continue;
        bool known = false;
        for (const QString& p : patterns)
            known = known || QRegularExpression(QRegularExpression::anchoredPattern(p)).match(line).hasMatch();
        if (!known)
            out << line;
    }
    return out;
}

// The window of the run in each case: how it is set up, started, and when
// the press comes.
enum class RunWindow { DcRipple, Macro, TransientProgram };

// The DC ripple test's closing steps (its abort and error read) and the
// window's own (the lists put back, its waveforms deleted, the mode).
const QStringList RippleClosing{"abort",
                                "syst:err\\?",
                                "inst:coup all",
                                "list:volt 0;:list:volt:slew max",
                                "list:freq [0-9.]+;:list:freq:slew max",
                                "list:shap sin",
                                "list:ttlt 0;:list:rep 0",
                                "trac:del DC(14|28)RIP(1|2|16)",
                                "trac:lim (on|off)",
                                "sour:mode (ac|dc|acdc)"};

}  // namespace

class TestCloseDuringRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    void aWindowClosedDuringItsRunGoesOnceItHasUnwound_data()
    {
        QTest::addColumn<RunWindow>("run");
        QTest::addColumn<Leave>("how");
        QTest::addColumn<bool>("inAReply");  // in a reply's wait, else between two lines
        QTest::addColumn<bool>("twice");
        const auto add = [](const char* name, RunWindow run, QList<Leave> ways, QList<bool> moments) {
            for (Leave how : ways)
                for (bool inAReply : moments)
                    for (bool twice : {false, true})
                        QTest::newRow(qPrintable(QString("%1, %2, %3%4")
                                                     .arg(name, leaveName(how),
                                                          inAReply ? "in a reply's wait" : "between two lines",
                                                          twice ? ", twice" : "")))
                            << run << how << inAReply << twice;
        };
        add("DC ripple", RunWindow::DcRipple, {Leave::CloseBox, Leave::Escape, Leave::SystemClose}, {true, false});
        add("command macro", RunWindow::Macro, {Leave::CloseBox, Leave::FileExit, Leave::SystemClose}, {true, false});
        add("transient program", RunWindow::TransientProgram,
            {Leave::CloseBox, Leave::FileExit, Leave::SystemClose}, {true});
    }
    void aWindowClosedDuringItsRunGoesOnceItHasUnwound()
    {
        QFETCH(RunWindow, run);
        QFETCH(Leave, how);
        QFETCH(bool, inAReply);
        QFETCH(bool, twice);
        Bench b;
        QVERIFY(b.ready);
        b.src->setReplyDelay(0);
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        // The window as its menu item opens it.
        QString name;
        switch (run) {
        case RunWindow::DcRipple:
            name = "frmDCRipple";
            gOutputMode = OutputMode::Dc;
            gFrequency = 60;
            break;
        case RunWindow::Macro:
            name = "frmMacro";
            gOutputMode = OutputMode::Ac;
            break;
        case RunWindow::TransientProgram: {
            name = "frmTrans";
            const OneVoltStepSettings settings;
            gOutputOn = RelayState::Closed;
            break;
        }
        }
        QPointer<QWidget> w = openAsTheMenuDoes(name);
        QVERIFY2(w, qPrintable(name + " did not open"));
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        QTRY_VERIFY_WITH_TIMEOUT(!WindowOpeningInProgress() && !ExchangeWaiting(), 10000);
        std::function<void()> start;
        std::function<bool()> ready;
        QStringList closing;
        bool refusesItsClose = false;
        QString lateQuery;
        switch (run) {
        case RunWindow::DcRipple: {
            auto* ripple = static_cast<frmDCRipple*>(w.data());
            QTRY_VERIFY_WITH_TIMEOUT(ripple->findChild<QPushButton*>("cmdStart")->isEnabled(), 10000);
            start = [ripple] { ripple->findChild<QPushButton*>("cmdStart")->click(); };
            lateQuery = inAReply ? "syst:err?" : "trig:stat?";
            closing = RippleClosing;
            break;
        }
        case RunWindow::Macro: {
            auto* macro = static_cast<frmMacro*>(w.data());
            macro->lstMacro->addItems({"volt:ac 120", "volt:ac?", "meas:volt:ac?", "#DELAY 1", "meas:volt:ac?",
                                       "#DELAY 1", "volt:ac 121", "meas:volt:ac?"});
            macro->lstMacro->setCurrentRow(0);
            start = [macro] { macro->cmdRun->click(); };
            lateQuery = inAReply ? "meas:volt:ac?" : "volt:ac?";
            break;
        }
        case RunWindow::TransientProgram: {
            auto* trans = static_cast<frmTrans*>(w.data());
            const QStringList cells{"V Step", "3", "100", "", "0", "", ""};
            for (int c = 0; c < cells.size(); ++c)
                trans->grid().setText(1, c + 1, cells.at(c));
            trans->grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
            trans->SetRowCells(1);
            start = [trans] { trans->cmdStart_Click(); };
            // The run's first error read, before it programs anything.
            lateQuery = "syst:err?";
            refusesItsClose = true;
            break;
        }
        }
        b.settledLog();
        b.src->clearLog();
        b.dlg->shown.clear();
        b.dlg->answers = {true, true};
        b.src->setReplyDelay(120);
        // In the reply's wait of the query, or right after its reply (the
        // run's next wait, between two of its lines).
        const auto waiting = [&b, lateQuery] { return gQueryBusy && b.src->log().contains(lateQuery); };
        bool sawQuery = false;
        ready = inAReply ? std::function<bool()>(waiting) : std::function<bool()>([&b, &sawQuery, waiting, lateQuery] {
            sawQuery = sawQuery || waiting();
            return sawQuery && !gQueryBusy && b.src->log().contains(lateQuery);
        });
        qsizetype atPress = -1;
        PressOnce press(ready, [&] {
            atPress = b.src->log().size();
            leave(w.data(), how);
            if (twice)
                QTimer::singleShot(0, [&w, how] { leave(w.data(), how); });
        });
        start();
        // The run has unwound: what the source received from the press to
        // here (the window's closing steps that followed the run included).
        b.src->setReplyDelay(0);
        QVERIFY2(press.done(), "the run ended before the press");
        QVERIFY(!AnyRunInProgress());
        const QStringList log = b.settledLog();
        const QStringList after = log.mid(atPress);
        if (refusesItsClose) {
            // The close is refused with a word, the run goes to its end.
            QVERIFY2(w && w->isVisible(), "the window went during its run");
            QVERIFY2(ShownBoxes(*b.dlg).contains("Cannot close"), qPrintable(ShownBoxes(*b.dlg)));
            QVERIFY2(after.contains("trig:stat?"), qPrintable(after.join('\n')));
            // Closed after it, it goes.
            PressCloseBox(w.data());
        } else {
            QVERIFY2(unexpected(after, closing).isEmpty(),
                     qPrintable("after the press:\n" + unexpected(after, closing).join('\n')));
        }
        if (run == RunWindow::DcRipple)
            QVERIFY2(after.contains("abort") && after.contains("sour:mode dc"), qPrintable(after.join('\n')));
        // The window goes once its run has unwound.
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        QVERIFY(!RegistryWindowsAwaitDeletion());
        QCOMPARE(HeldInputCount(), 0);
        // The main window still answers: a menu pick opens its window.
        QAction* standard = b.main->menuItem("mnuMStand");
        QVERIFY(standard);
        standard->trigger();
        QPointer<QWidget> meas;
        QTRY_VERIFY_WITH_TIMEOUT((meas = [] {
                                     for (QWidget* t : QApplication::topLevelWidgets())
                                         if (t->isVisible() && t->objectName() == "frmMeas")
                                             return t;
                                     return static_cast<QWidget*>(nullptr);
                                 }()),
                                 5000);
        meas->close();
        QTRY_VERIFY_WITH_TIMEOUT(meas.isNull(), 5000);
    }

    // The measurement window set to Cycle: its close box, then Meas., both
    // pressed while the main window reads the source back on its return.
    // The close is handed on once the read-back is over and the window
    // goes; the click held for it goes nowhere: no cycle starts, nothing of
    // one reaches the source.
    void inputHeldForAWindowClosedMeanwhileGoesNowhere()
    {
        Bench b;
        QVERIFY(b.ready);
        QPointer<QWidget> w = openAsTheMenuDoes("frmMeas");
        QVERIFY(w);
        auto* meas = static_cast<frmMeas*>(w.data());
        QVERIFY(QTest::qWaitForWindowExposed(meas));
        meas->optMode[1]->setChecked(true);
        meas->txtLog->setText("1");
        QApplication::setActiveWindow(&b.elsewhere);
        QTest::qWait(100);
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(300);
        bool held = false;
        PressOnce press([&] { return WindowActivationInProgress() && gQueryBusy && b.src->log().size() >= 2; },
                        [&] {
                            PressCloseBox(meas);
                            QTest::mouseClick(meas->windowHandle(), Qt::LeftButton, {},
                                              meas->cmdMeas->mapTo(meas, meas->cmdMeas->rect().center()));
                            held = HeldInputCount() > 0;
                        });
        QApplication::setActiveWindow(b.main.get());
        QTRY_VERIFY_WITH_TIMEOUT(press.done(), 10000);
        QVERIFY2(held, "the input was not held in the read-back");
        QTRY_VERIFY_WITH_TIMEOUT(!WindowActivationInProgress(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        b.src->setReplyDelay(0);
        const QStringList log = b.settledLog();
        QVERIFY2(!log.contains("meas:freq?"), qPrintable(log.join('\n')));
        QCOMPARE(HeldInputCount(), 0);
        QVERIFY(!AnyRunInProgress());
        // The window opens again from its menu.
        QVERIFY(openAsTheMenuDoes("frmMeas"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCloseDuringRun)
#include "tst_closeduringrun.moc"

// Every way out of a window runs the same closing steps. Each window the
// registry opens, and each dialog a window opens of its own, is left by its
// close box, by Escape (a dialog) and by File > Exit (where it has one), idle
// and during a run; what reached the emulated source, the boxes that came up,
// whether the window went and what the run recorded must be the same for
// every way as for the close box. And when the program ends, no window's
// closing question comes after the shut-down.
#include "HeldWindow.h"
#include "IecWindowOnTestTimer.h"
#include "MenuTables.h"
#include <QtTest>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/frmIEC411Test.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmAbout.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmModels.h>
#include <core/ui/frmSetup.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmConfig.h>
#include <mainwindow/frmMain.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/frmWaveSetup.h>
#include <transients/frmModulation.h>
#include <transients/frmTrans.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include <support/RegisteredWindowProbe.h>
#include <support/TcpEmulator.h>
#include "calibration/CalFixture.h"
#include "compliance/iec/IecRunFixture.h"
#include <functional>

namespace {

enum class Way { CloseBox, Escape, Exit };

QString wayName(Way w)
{
    switch (w) {
    case Way::CloseBox: return QStringLiteral("close box");
    case Way::Escape: return QStringLiteral("Escape");
    case Way::Exit: return QStringLiteral("File > Exit");
    }
    return {};
}

// The window's File > Exit, if it has one.
QAction* exitItem(QWidget* w)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (QString(a->text()).remove('&') == QLatin1String("Exit"))
            return a;
    return nullptr;
}

// The ways out a window offers: the close box always, Escape in a dialog,
// File > Exit where the window has it.
QList<Way> waysOutOf(QWidget* w)
{
    QList<Way> ways{Way::CloseBox};
    if (qobject_cast<QDialog*>(w))
        ways << Way::Escape;
    if (exitItem(w))
        ways << Way::Exit;
    return ways;
}

// Leaves the window the given way, as the operator does: Escape goes to the
// control with the focus.
void leave(QWidget* w, Way way)
{
    switch (way) {
    case Way::CloseBox:
        w->close();
        break;
    case Way::Escape: {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
        break;
    }
    case Way::Exit:
        exitItem(w)->trigger();
        break;
    }
}

// The close box's outcome and every other way's compared with it: the first
// way whose outcome differs, with both.
struct AgainstCloseBox {
    QString closeBox;
    QString mismatch;
    void add(Way way, const QString& seen)
    {
        if (way == Way::CloseBox)
            closeBox = seen;
        else if (seen != closeBox && mismatch.isEmpty())
            mismatch = QString("%1:\n%2\n--- close box:\n%3").arg(wayName(way), seen, closeBox);
    }
};

// The lines of the transcript with the waveform points left out and a line
// repeated in a row (a poll) counted.
QStringList shortened(const QStringList& log)
{
    QStringList out;
    QString last;
    int repeats = 0;
    const auto flush = [&] {
        if (repeats > 1)
            out.last() += QString(" (%1 times)").arg(repeats);
    };
    for (const QString& l : log) {
        const QString line = l.startsWith("trac:data ") ? l.section(',', 0, 0) + ",..." : l;
        if (line == last && !out.isEmpty()) {
            ++repeats;
            continue;
        }
        flush();
        out << line;
        last = line;
        repeats = 1;
    }
    flush();
    return out;
}

// Stops a run that a way out left going, after so many event passes, so a
// window that went without its closing steps ends its test in a test's
// time (the transcript then tells it).
class Watchdog {
public:
    Watchdog(int passes, std::function<void()> stop) : m_left(passes), m_stop(std::move(stop))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (--m_left == 0) {
                m_timer.stop();
                m_stop();
            }
        });
    }
    void start() { m_timer.start(0); }

private:
    QTimer m_timer;
    int m_left;
    std::function<void()> m_stop;
};

}  // namespace

class TestCloseWays : public QObject, CalFixture {
    Q_OBJECT

    // What one way out left: the source's transcript, the boxes, whether
    // the window stayed, the shared acquisition settings and what the
    // window recorded.
    QString outcome(bool stayed, const QString& recorded = {})
    {
        QStringList lines = shortened(src->log());
        for (const auto& s : dlg->shown)
            lines << QString("[%1 %2]").arg(s.kind, s.text);
        lines << (stayed ? "[window stayed]" : "[window went]");
        lines << QString("[acquisition %1/%2]").arg(gWaveAcqPeriod).arg(gWaveAcqOffset);
        if (!recorded.isEmpty())
            lines << "[recorded " + recorded + "]";
        return lines.join('\n');
    }

    void prepare()
    {
        setUpCal();
        SetOutputForEveryWindow();
        gOptions[Option::Advanced] = true;
        gWaveAcqPeriod = 20;
        gWaveAcqOffset = 5;
    }

    // Opens the registered window as the operator opens it (a modal one is
    // dealt with from inside its own event loop once its load is over), then
    // leaves it the given way; the outcome, and the ways out it offers.
    QString openAndLeave(const QString& name, Way way, QList<Way>* offered)
    {
        cleanupState();
        prepare();
        QString result;
        ActOnOpenedWindow(this, name, [&](QWidget* w) {
            if (offered)
                *offered = waysOutOf(w);
            QPointer<QWidget> window = w;
            w->activateWindow();
            QCoreApplication::processEvents();
            src->clearLog();
            dlg->shown.clear();
            if (way == Way::Escape && !qobject_cast<QDialog*>(w)) {
                result = "[no Escape]";
            } else if (way == Way::Exit && !exitItem(w)) {
                result = "[no Exit]";
            } else {
                leave(w, way);
                QCoreApplication::processEvents();
                result = outcome(window && window->isVisible());
            }
        });
        return result;
    }

    void cleanupState()
    {
        CloseWindowsTheRegistryOpened();
        dlg.reset();
        tearDownCal();
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        KeepEnterFromDefaultButtons();  // as the program does at start
        RegisterAllWindows();
    }
    void cleanup() { cleanupState(); }

    // Idle: every window the registry opens, left every way it offers.
    void everyWayOutOfEveryRegisteredWindow_data() { AddRegisteredWindowRows(); }
    void everyWayOutOfEveryRegisteredWindow()
    {
        QFETCH(QString, window);
        QList<Way> ways;
        AgainstCloseBox against;
        against.add(Way::CloseBox, openAndLeave(window, Way::CloseBox, &ways));
        const QString& closeBox = against.closeBox;
        QVERIFY2(!closeBox.isEmpty(), "the window did not open");
        QVERIFY2(closeBox.contains("[window went]"), qPrintable(closeBox));
        for (Way way : ways.mid(1))
            against.add(way, openAndLeave(window, way, nullptr));
        QVERIFY2(against.mismatch.isEmpty(), qPrintable(against.mismatch));
    }

    // The dialogs windows open of their own (the main window's settings,
    // graph, capture and waveform set-ups), idle, by Escape and by the
    // close box.
    void everyWayOutOfTheOwnedDialogs_data()
    {
        using Make = std::function<QWidget*()>;
        QTest::addColumn<Make>("make");
        QTest::newRow("configuration") << Make([] { return new frmConfig; });
        QTest::newRow("program settings") << Make([] { return new frmGuiSettings; });
        QTest::newRow("models") << Make([] { return new frmModels; });
        QTest::newRow("about") << Make([] { return new frmAbout; });
        QTest::newRow("graph set-up") << Make([] { return new frmSetup; });
        QTest::newRow("point editor") << Make([] { return new frmEdit(nullptr, [](const QString&) {}); });
        QTest::newRow("waveform library") << Make([] { return new frmLibrary; });
        QTest::newRow("waveform from scope") << Make([] { return new frmDSOmdl; });
        QTest::newRow("waveform capture set-up") << Make([] { return new frmWaveStp; });
        // A test-table window's graph set-up as its owner opens it: the
        // Settings of its Waveforms page.
        QTest::newRow("table graph set-up") << Make([]() -> QWidget* { return OpenTableGraphSetup(); });
        // The advanced window's graph set-up as its owner opens it: the
        // Settings of its Waveforms page.
        QTest::newRow("advanced graph set-up") << Make([]() -> QWidget* {
            auto* owner = OpenAsTheMenuDoes<frmMS704>(QStringLiteral("frmMS704"));
            if (!owner || !QTest::qWaitForWindowActive(owner))
                return nullptr;
            auto* pages = owner->findChild<QTabBar*>(QStringLiteral("tabLoadMeas"));
            auto* settings = owner->findChild<QPushButton*>(QStringLiteral("cmdDispSettings"));
            if (!pages || !settings)
                return nullptr;
            pages->setCurrentIndex(1);
            settings->click();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QLatin1String("frmMSGraphSetup") && OpenedByRegistry(w))
                    return w;
            return nullptr;
        });
    }
    void everyWayOutOfTheOwnedDialogs()
    {
        QFETCH(std::function<QWidget*()>, make);
        AgainstCloseBox against;
        for (Way way : {Way::CloseBox, Way::Escape}) {
            cleanupState();
            prepare();
            QPointer<QWidget> w = make();
            QVERIFY2(w, "the dialog did not open");
            w->show();
            QVERIFY(QTest::qWaitForWindowActive(w));
            src->clearLog();
            leave(w, way);
            QCoreApplication::processEvents();
            const QString seen = outcome(w && w->isVisible());
            LetGoOfWindow(w);
            against.add(way, seen);
        }
        QVERIFY2(against.mismatch.isEmpty(), qPrintable(against.mismatch));
    }

    // During a run of the firmware test windows: every way out stops the
    // run on the source and the window goes once it has unwound.
    void firmwareWindowDuringARun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("DO-160") << "frmRTCA";
        QTest::newRow("MIL-STD-704 legacy") << "frmMil704";
        QTest::newRow("MIL-STD-704 advanced") << "frmMS704";
    }
    void firmwareWindowDuringARun()
    {
        QFETCH(QString, window);
        QTemporaryDir folder;
        AgainstCloseBox against;
        for (Way way : {Way::CloseBox, Way::Escape, Way::Exit}) {
            cleanupState();
            prepare();
            Held<frmFirmwareTest> w(OpenAsTheMenuDoes<frmFirmwareTest>(window));
            QVERIFY2(w, "the menu did not open the window");
            int group = 0;
            if (auto* ms = qobject_cast<frmMS704*>(w.get())) {
                ms->ms().limitsPath = QFINDTESTDATA("../../resources/MS704_Distortion_Limits.ini");
                auto* run = static_cast<Ms704Run*>(ms->run.get());
                run->reportsFolder = folder.path();
                run->durationsPath = QFINDTESTDATA("../../resources/MS704_Durations.ini");
                group = 2;
            }
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            w->selection.box(group, 0).value = 1;
            w->refreshFromSelection();
            src->clearLog();
            dlg->shown.clear();
            // The way out is taken during the first test's countdown.
            Watchdog watchdog(300, [&w] {
                if (w && !w->isVisible() && w->run->running())
                    w->cmdAbort_Click();
            });
            QTimer::singleShot(0, w.get(), [&w, &watchdog, way] {
                leave(w.get(), way);
                watchdog.start();
            });
            QString result;
            QObject::connect(w.get(), &QObject::destroyed, [&] { result = QStringLiteral("(gone)"); });
            w->cmdStart_Click();
            if (w)
                result = w->run->info.TestResult;
            QCoreApplication::processEvents();
            const QString seen = outcome(w && w->isVisible(), result);
            QVERIFY2(seen.contains("[window went]"), qPrintable(wayName(way) + ":\n" + seen));
            against.add(way, seen);
        }
        QVERIFY2(against.mismatch.isEmpty(), qPrintable(against.mismatch));
        const QString& closeBox = against.closeBox;
        QVERIFY2(!closeBox.contains("COMPLETED"), qPrintable(closeBox));
    }

    // During the DC ripple list: every way out asks whether to abort; No
    // keeps the window and the list, Yes stops the list and the window
    // restores the source as it goes.
    void dcRippleDuringTheList_data()
    {
        QTest::addColumn<bool>("proceed");
        QTest::newRow("No: the run goes on") << false;
        QTest::newRow("Yes: aborted and closed") << true;
    }
    void dcRippleDuringTheList()
    {
        QFETCH(bool, proceed);
        AgainstCloseBox against;
        for (Way way : {Way::CloseBox, Way::Escape}) {
            cleanupState();
            prepare();
            gOutputOn = RelayState::Closed;
            gOutputMode = OutputMode::Dc;
            const Held<frmDCRipple> held(OpenAsTheMenuDoes<frmDCRipple>("frmDCRipple"));
            QVERIFY2(held, "the menu did not open the window");
            frmDCRipple& w = *held;
            QVERIFY(QTest::qWaitForWindowActive(&w));
            src->clearLog();
            dlg->shown.clear();
            bool left = false;
            QString stayed;
            // The way out is taken during the list's polls; after No the
            // run is aborted with the Abort button.
            dlg->answers = {proceed};
            Watchdog watchdog(300, [&held] {
                if (held && !held->isVisible() && held->test.testInProgress())
                    held->cmdAbort_Click();
            });
            QTimer::singleShot(0, &w, [&] {
                leave(&w, way);
                watchdog.start();
                left = true;
                stayed = held && held->isVisible() ? "stayed" : "went";
                if (held && held->isVisible())
                    held->cmdAbort_Click();
            });
            w.cmdStart_Click();
            const QString status = held ? held->statusText() : QStringLiteral("(gone)");
            QCoreApplication::processEvents();
            QVERIFY(left);
            const QString seen = outcome(held && held->isVisible(), stayed + ", " + status);
            if (held && held->isVisible())
                held->done(QDialog::Rejected);
            against.add(way, seen);
        }
        QVERIFY2(against.mismatch.isEmpty(), qPrintable(against.mismatch));
        const QString& closeBox = against.closeBox;
        QVERIFY2(!closeBox.contains("Transient execution completed."), qPrintable(closeBox));
        QVERIFY2(closeBox.contains("[question WARNING: Test is in progress. Closing form"), qPrintable(closeBox));
    }

    // During the IEC 61000-4-11 dip list, with sequence edits not saved:
    // every way out stops the list, returns the source to fixed mode, asks
    // about the edits and marks the record aborted.
    void iecWindowDuringTheDips()
    {
        AgainstCloseBox against;
        for (Way way : {Way::CloseBox, Way::Escape, Way::Exit}) {
            cleanupState();
            prepare();
            gFrequency = 50;
            gPhaseSettings[0].ACVolt = 230;
            gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
            gVoltRange = VoltRange::High;
            gPcSecond = 970;
            const IecWindowOnTestTimer<ManualTimer> iec;
            QVERIFY2(iec.opened(), "the menu did not open the window on the test's timer");
            frmIEC411Test& w = iec.window();
            ManualTimer* timer = iec.timer;
            w.measTimer()->stop();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            w.grdSequence->item(0, 0)->setText("50");
            w.grdSequence->item(0, 3)->setText("1");
            w.grdSequence->item(0, 4)->setText("2");
            w.cmdStart->click();
            QVERIFY(timer->ticking());
            clock->advance(quint64(timer->ms));
            w.run().onTimer();  // the first dip list runs
            src->clearLog();
            dlg->shown.clear();
            dlg->answers = {false};  // the edits are not saved
            const QPointer<frmIEC411Test> left(&w);
            leave(&w, way);
            // What the close left on the run, read before the close path
            // lets the window (and its timer) go.
            const QString recorded =
                QString("%1, timer %2").arg(w.run().info.TestResult).arg(timer->enabled() ? "on" : "off");
            QCoreApplication::processEvents();
            const QString seen = outcome(left && left->isVisible(), recorded);
            against.add(way, seen);
        }
        QVERIFY2(against.mismatch.isEmpty(), qPrintable(against.mismatch));
        const QString& closeBox = against.closeBox;
        QVERIFY2(closeBox.startsWith("abort\n"), qPrintable(closeBox));
        QVERIFY2(closeBox.contains("[question You made changes to the EN 61000-4-11 test parameters."),
                 qPrintable(closeBox));
    }

    // The program's end (File > Exit, the main window activated to reach
    // it) while the modulation window counts down, its entries changed: the
    // count-down stops, its closing steps go out, the shut-down runs, and no
    // window asks anything after it (nothing more reaches the source). The
    // activation's read-back does not slip in with the close's abort.
    void noQuestionAfterTheShutDown()
    {
        cleanupState();
        prepare();
        clock.reset();  // the link's time-outs in real time
        TcpEmulator tcp(*src);
        const quint16 port = tcp.start();
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        frmMain w;
        QVERIFY(w.FormLoad({"Torvimo"}));
        w.show();
        EndProgramWithMainWindow(w);
        // The transient editor is open beside it with a program of its own:
        // the program's end keeps it for the next time, as a close would.
        useDataDir();
        QFile::remove(frmTrans::AutosaveFile());
        QVERIFY(OpenRegisteredWindow("frmTrans"));
        QPointer<frmTrans> trans = TransientWindow();
        QVERIFY(trans);
        trans->txtComment->setText("Kept at the program's end");
        QVERIFY(OpenRegisteredWindow("frmModulation"));
        QPointer<frmModulation> mod = ModulationWindow();
        QVERIFY(mod);
        mod->txtRunTime[0]->setText("30");
        QTest::keyClicks(mod->txtVNom[0], "1");  // an edit not saved
        QVERIFY(mod->changed());
        QTest::keyClick(mod->txtVNom[0], Qt::Key_Backspace);
        dlg->answers = {true};  // the output-relay question at shut-down: open it
        src->onLine(":init", [&] {
            QMetaObject::invokeMethod(&w, [&w] {
                w.activateWindow();
                w.mnuFExit_Click();
            }, Qt::QueuedConnection);
        });
        src->clearLog();
        mod->cmdStart_Click();
        QTRY_VERIFY_WITH_TIMEOUT(w.isShutDown(), 5000);
        QTest::qWait(100);  // the program's end has run
        QStringList questions;
        for (const auto& s : dlg->shown)
            if (s.kind == "question")
                questions << s.text;
        // The shut-down's own question is the last one.
        QCOMPARE(questions, QStringList{"WARNING : Output relay of the AC source is still closed.\r\n"
                                        "This may be dangerous now that the program is closing.\r\n"
                                        "Would you like to open it?"});
        QVERIFY(!mod || !mod->isVisible());
        QFile autosave(frmTrans::AutosaveFile());
        QVERIFY(autosave.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(autosave.readAll()).contains("Kept at the program's end"));
        QVERIFY(!trans || !trans->isVisible());
        // From the count-down's start: the abort of the closing program (the
        // run's own, one for the way out), the modulation's other closing
        // steps (back to the average level, the error queue read, fixed
        // modes), then the shut-down's lines, the last the source gets.
        const QStringList log = src->log();
        QCOMPARE(log.mid(log.indexOf(":init")),
                 (QStringList{":init", "abort", "inst:coup all;:inst:coup all;:volt 120.0", "syst:err?",
                              "volt:mode fix;:volt:slew:mode fix", "sens:swe:tint min", "OUTP?", "outp 0", "*cls",
                              "syst:loc"}));
        for (const auto& p : src->state().lists.phases)
            QVERIFY(!p.voltList && !p.slewList);
        delete mod;
        delete trans;
    }
};

QTEST_MAIN(TestCloseWays)
#include "tst_closeways.moc"

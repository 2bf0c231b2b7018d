// While a run goes on the source is the run's, and input that comes while
// an exchange waits for its reply is taken after that exchange. Each case
// here is a way in the table beside a run does not take: a Start pressed
// with the mouse while the window's own meter waits for a reply, the
// display window and the main window activated during a run, a modal box
// open beside the log, the front panel used inside a run's wait. The main
// window runs against the emulated source on LAN, its replies late.
#include "BesideARun.h"
#include "HeldWindow.h"
#include <compliance/iec/frmIEC411Test.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmAbout.h>
#include <core/ui/frmDisplayLCD.h>
#include <mainwindow/AllWindows.h>
#include <support/RegisteredWindowProbe.h>
#include <QPointer>
#include <QPushButton>

namespace {

// A click with the mouse on `button`, as the window system brings it: to
// the window, which hands it to the button.
void RealClick(QWidget* button)
{
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(top, button->rect().center()));
}

// The three sequencer steps of 121, 122 and 123 V, 60 Hz, 5 A, half a
// second each, in the window's grid.
void FillThreeSteps(frmSequencer& w)
{
    for (int n = 1; n <= 3; ++n) {
        const QStringList cells{"60", QString::number(120 + n), "5", "0.5"};
        for (int c = 0; c < cells.size(); ++c)
            w.grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
    }
    QCoreApplication::processEvents();
}

QString StepReadings(frmSequencer& w)
{
    QStringList out;
    for (int n = 1; n <= 3; ++n)
        out << w.grid().text(sequence::StepRow(n), 6);
    return out.join(" / ");
}

}  // namespace

class TestSourceOwner : public QObject {
    Q_OBJECT

    // The sequencer's three steps on phase A of a three-phase source whose
    // phases read 0.01, 0.02 and 0.03 V above what they are set to;
    // `beside` runs once when `when` holds during the run. The readings the
    // run recorded, and what the source received from the run's start.
    struct SequencerSeen {
        QString readings;
        QString status;
        QStringList log;
    };
    SequencerSeen sequencerRun(Bench& b, const std::function<bool(const QStringList&)>& when,
                               const std::function<void()>& beside)
    {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gFrequency = 60;
        gCurrentMax = 20;
        b.src->withState([](EmulatedSource::State& s) { s.meas.voltOffset = {0.01, 0.02, 0.03}; });
        const HeldWindow held(OpenAsTheMenuDoes<frmSequencer>("frmSequencer"));
        if (!held)
            return {QStringLiteral("the sequencer did not open"), {}, {}};
        frmSequencer& w = *static_cast<frmSequencer*>(held.get());
        FillThreeSteps(w);
        w.chkTestOption[0]->setChecked(false);  // no printed report
        const qsizetype start = b.settledLog().size();
        std::optional<OnceWhen> once;
        if (beside)
            once.emplace([&] { return when(b.src->log().mid(start)); }, beside);
        b.src->setReplyDelay(100);
        w.mnuTRun_Click();
        b.src->setReplyDelay(0);
        SequencerSeen seen{StepReadings(w), w.StatusBar1[0]->text(), {}};
        QThread::msleep(150);
        seen.log = b.src->log().mid(start);
        return seen;
    }

    // The IEC 61000-4-11 window over the delayed link, its meter reading
    // every 200 ms, and Start clicked with the mouse once the meter has asked
    // for its reading: while that query waits (meterWaits) or not. What the
    // source received from the Start's first line, and the window's status
    // and boxes.
    void startIec(bool meterWaits, QStringList& startLog, QString& status)
    {
        Bench b;
        QVERIFY(b.ready);
        gFrequency = 400;
        gThreePhase = PhaseMode::Single;
        gOutputMode = OutputMode::Ac;
        gPhaseSettings[0].ACVolt = 115;
        b.src->setReplyDelay(150);
        const HeldWindow held(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        QPointer<frmIEC411Test> w = static_cast<frmIEC411Test*>(held.get());
        QVERIFY(w);
        w->txtParm[0]->setText("115");
        w->txtParm[1]->setText("400");
        w->grdSequence->item(0, 0)->setText("50");
        w->grdSequence->item(0, 3)->setText("1");
        w->grdSequence->item(0, 4)->setText("2");
        w->measTimer()->setInterval(200);
        w->measTimer()->start();
        b.settledLog();
        b.src->clearLog();
        OnceWhen click(
            [&] {
                const QStringList log = b.src->log();
                return gQueryBusy == meterWaits && log.contains("meas:volt:ac?");
            },
            [&] { RealClick(w->cmdStart); });
        QTRY_VERIFY_WITH_TIMEOUT(click.done() && b.src->log().contains("outp 1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(b.src->log().count("meas:volt:ac?") >= 2 || !w->run().active(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!w->run().active() || w->run().state() != IecRun::State::Initialising, 10000);
        w->measTimer()->stop();
        b.src->setReplyDelay(0);
        status = w->panels[0]->text() + " | " + ShownBoxes(*b.dlg);
        const QStringList log = b.settledLog();
        if (w->run().active())
            w->cmdAbort_Click();
        const qsizetype begin = log.indexOf(QRegularExpression("^abort;:inst:coup"));
        startLog = begin < 0 ? log : log.mid(begin);
    }

    // A switching run on a fresh bench beside the calibration window
    // `window`, opened idle before it, its set-point boxes given `freq` and
    // `volt` on the high range; with `press`, the window's button `button`
    // is clicked from inside the run's first wait for its status reply.
    // What the source received during the run (a poll repeated in a row
    // counted once), the run's record, whether the source's output was on
    // at its end, and the output the program holds as set once the run has
    // ended, as stored and as the panel shows it.
    struct SwitchingSeen {
        QStringList shape;
        QString record;
        bool outputOn = false;
        bool pressed = false;
        QString stored;
    };
    void switchingBeside(const QString& window, const QString& button, bool press, SwitchingSeen& out,
                         const QString& freq = {}, const QString& volt = {})
    {
        Bench b;
        QVERIFY(b.ready);
        RunSeen seen;
        const bool opened = ActOnOpenedWindow(this, window, [&](QWidget* w) {
            QTest::qWait(300);
            b.settledLog();
            if (!freq.isEmpty()) {
                w->findChild<QLineEdit*>("txtFreq")->setText(freq);
                w->findChild<QLineEdit*>("txtVolt")->setText(volt);
                for (QRadioButton* r : w->findChildren<QRadioButton*>())
                    if (r->text() == "High Range")
                        r->setChecked(true);
            }
            auto* pressHere = w->findChild<QPushButton*>(button);
            RunOn(b, Run::Switching, 150,
                  [&] {
                      if (press && pressHere && pressHere->isEnabled()) {
                          pressHere->click();
                          out.pressed = true;
                      }
                  },
                  seen);
            b.src->setReplyDelay(0);
        });
        QVERIFY2(opened, "the window did not open");
        b.settledLog();
        out.shape = Shape(seen.during);
        out.record = seen.record;
        b.src->withState([&](EmulatedSource::State& s) { out.outputOn = s.out.outputOn; });
        QStringList volts;
        for (const auto& p : gPhaseSettings)
            volts << QString::number(p.ACVolt);
        b.main->DisplaySteadyState();
        out.stored = QString("%1 Hz, %2 V, range %3, relay %4; the panel: %5 Hz, %6 V, high range %7")
                         .arg(gFrequency)
                         .arg(volts.join('/'))
                         .arg(int(gVoltRange))
                         .arg(int(gOutputOn))
                         .arg(b.main->txtFreq->text(), b.main->txtAmpc->text())
                         .arg(b.main->optRange[1]->isChecked());
    }

    // The run beside `window` with its `button` left alone and pressed: the
    // source receives, the run records and the program holds the same.
    void compareSwitchingBeside(const QString& window, const QString& button, const QString& freq = {},
                                const QString& volt = {})
    {
        SwitchingSeen idle, pressed;
        switchingBeside(window, button, false, idle, freq, volt);
        if (QTest::currentTestFailed())
            return;
        switchingBeside(window, button, true, pressed, freq, volt);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pressed.pressed);
        QVERIFY2(idle.shape.contains("trig:stat?"), qPrintable(idle.shape.join(" | ")));
        qsizetype same = 0;
        while (same < pressed.shape.size() && same < idle.shape.size() && pressed.shape[same] == idle.shape[same])
            ++same;
        QVERIFY2(pressed.shape == idle.shape,
                 qPrintable(QString("from line %1:\n").arg(same + 1) + pressed.shape.mid(same, 4).join(" | ") +
                            "\n--- beside the idle window:\n" + idle.shape.mid(same, 4).join(" | ")));
        QCOMPARE(pressed.record, idle.record);
        QCOMPARE(pressed.outputOn, idle.outputOn);
        QCOMPARE(pressed.stored, idle.stored);
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // The IEC 61000-4-11 Start clicked with the mouse while the window's own
    // meter waits for its reading: the click is taken once the meter's
    // exchange has ended, and the test starts whole, its start check too,
    // as a Start clicked with the meter quiet does. It is neither refused
    // for the meter's request nor started inside it.
    void startClickedWhileTheMeterWaits()
    {
        QString quietStatus, waitingStatus;
        QStringList quiet, waiting;
        startIec(false, quiet, quietStatus);
        if (QTest::currentTestFailed())
            return;
        startIec(true, waiting, waitingStatus);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(quiet.contains("syst:err?") && quiet.count("meas:volt:ac?") >= 1, qPrintable(quiet.join(" | ")));
        QCOMPARE(waitingStatus, quietStatus);
        QCOMPARE(waiting.mid(0, quiet.indexOf("meas:volt:ac?") + 1), quiet.mid(0, quiet.indexOf("meas:volt:ac?") + 1));
    }

    // The display window activated during the 1 s log (a monitor) reads
    // the source back between two passes, never inside one, and shows what
    // it read; the log ends as it does alone.
    void displayActivatedDuringTheLog()
    {
        const RunSeen alone = Alone(Run::Log);
        Bench b;
        QVERIFY(b.ready);
        QPointer<QWidget> display = frmDisplayLCD::showModeless(b.main.get());
        QTRY_VERIFY(b.src->log().contains("disp:text?"));
        const auto checked = [&] {
            QStringList out;
            for (QRadioButton* r : display->findChildren<QRadioButton*>())
                out << QString::number(r->isChecked());
            return out.join("");
        };
        const QString shown = checked();
        b.settledLog();
        RunSeen seen;
        RunOn(b, Run::Log, 150,
              [&] {
                  QApplication::setActiveWindow(display);
                  QCoreApplication::processEvents();
              },
              seen);
        QVERIFY2(seen.during.contains("disp:wind:stat?") && seen.during.contains("disp:mode?"),
                 qPrintable(seen.during.join(" | ")));
        const QString broken = BrokenPass(Run::Log, alone.during, seen.during);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(seen.record, alone.record);
        QCOMPARE(checked(), shown);
        display->close();
    }

    // A modal box opened during the 1 s log holds nothing up: About from the
    // main window's menu, a message another part shows (Qt's own boxes).
    // The log takes its readings every second while the box is open, and
    // the box stays up until it is closed.
    void aBoxBesideTheLog_data()
    {
        QTest::addColumn<bool>("about");
        QTest::newRow("About") << true;
        QTest::newRow("a message box") << false;
    }
    void aBoxBesideTheLog()
    {
        QFETCH(bool, about);
        Bench b;
        QVERIFY(b.ready);
        b.src->setReplyDelay(20);
        int passesWhileOpen = -1;
        QString opened;
        OnceWhen open([&] { return b.src->log().count("meas:freq?") >= 1 && !gQueryBusy; },
                      [&] {
                          const qsizetype at = b.src->log().count("meas:freq?");
                          // Closed after 2.5 s of real time, however it was opened.
                          QTimer::singleShot(2500, [&, at] {
                              passesWhileOpen = int(b.src->log().count("meas:freq?") - at);
                              if (QWidget* box = QApplication::activeModalWidget()) {
                                  opened = box->objectName().isEmpty() ? box->metaObject()->className()
                                                                       : box->objectName();
                                  box->close();
                              }
                          });
                          if (about) {
                              QApplication::setActiveWindow(b.main.get());
                              b.main->menuItem("mnuHAbout")->trigger();
                          } else {
                              setDialogs(nullptr);
                              dialogs().message("Shown beside the log", gAppTitle, MsgIcon::Information);
                              setDialogs(b.dlg.get());
                          }
                      });
        const HeldWindow held(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
        QVERIFY(held);
        frmMeas& w = *static_cast<frmMeas*>(held.get());
        const LogSettingRec& rec = SetUpOneSecondLog(b, w);
        QTimer stop;
        QObject::connect(&stop, &QTimer::timeout, [&] {
            if (passesWhileOpen >= 0)
                w.cmdStop_Click();
        });
        stop.start(20);
        w.cmdMeas_Click();
        QVERIFY(open.done());
        QCOMPARE(opened, QString(about ? "frmAbout" : "QMessageBox"));
        QVERIFY2(passesWhileOpen >= 2, qPrintable(QString::number(passesWhileOpen)));
        QFile f(rec.FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // A heading line, a line of column names, then one line a pass.
        QCOMPARE(lines.size() - 2, int(b.src->log().count("meas:freq?")));
    }

    // The main window activated during a sequencer run (after a step's
    // error read) reads neither the source's settings nor its waveform
    // catalog inside the run: the phase the run measures stays selected, and
    // every step records phase A's reading, as the run alone does.
    void mainWindowActivatedDuringASequencerRun()
    {
        QString aloneReadings;
        {
            Bench b;
            QVERIFY(b.ready);
            aloneReadings = sequencerRun(b, {}, {}).readings;
        }
        QCOMPARE(aloneReadings, QString("121.01 / 122.01 / 123.01"));
        Bench b;
        QVERIFY(b.ready);
        const SequencerSeen seen = sequencerRun(
            b, [](const QStringList& log) { return log.count("syst:err?") >= 1 && !gQueryBusy; },
            [&] {
                QApplication::setActiveWindow(b.main.get());
                QCoreApplication::processEvents();
            });
        QVERIFY2(!seen.log.contains("trac:cat?"), qPrintable(seen.log.join(" | ")));
        QCOMPARE(seen.readings, aloneReadings);
    }

    // The front panel used inside a run's wait for a reply: while the run
    // holds the source the panel takes no setting (its controls are
    // disabled) and its status bar names the run; the panel shows the
    // source's settings, and the run goes on to its end.
    void panelSettingInsideARunsWait()
    {
        QString aloneReadings, aloneStatus;
        {
            Bench b;
            QVERIFY(b.ready);
            const SequencerSeen alone = sequencerRun(b, {}, {});
            aloneReadings = alone.readings;
            aloneStatus = alone.status;
        }
        Bench b;
        QVERIFY(b.ready);
        QStringList said;
        QTimer statusBar;
        QObject::connect(&statusBar, &QTimer::timeout, [&] {
            const QString t = b.main->statusPanelText(1);
            if (said.isEmpty() || said.last() != t)
                said << t;
        });
        statusBar.start(1);
        const SequencerSeen seen = sequencerRun(
            b, [](const QStringList& log) { return log.count("meas:volt:ac?") >= 1 && gQueryBusy; },
            [&] {
                b.main->txtAmpc->setFocus();
                b.main->txtAmpc->selectAll();
                QTest::keyClicks(b.main->txtAmpc, "114");
                QTest::keyClick(b.main->txtAmpc, Qt::Key_Return);
            });
        QCOMPARE(seen.readings, aloneReadings);
        QCOMPARE(seen.status, aloneStatus);
        QVERIFY2(!seen.log.filter(QRegularExpression("^volt(:ac)? 114")).size(), qPrintable(seen.log.join(" | ")));
        QVERIFY2(said.contains("The sequencer run holds the AC source: settings wait until it ends."),
                 qPrintable(said.join(" | ")));
        // The word is gone once the run has ended.
        QCOMPARE(b.main->statusPanelText(1), QString("Ready..."));
        // The source is left at the run's last step, and the panel shows
        // the setting in force, not the one refused.
        double volts = 0;
        b.src->withState([&](EmulatedSource::State& st) { volts = st.out.phases[0].acVolt; });
        QCOMPARE(volts, 123.0);
        QVERIFY(gPhaseSettings[0].ACVolt != 114.0f);
        QCOMPARE(b.main->txtAmpc->text(), QString::number(gPhaseSettings[0].ACVolt, 'f', 1));
    }

    // ALC and CV clicked on the panel inside a pass of the 1 s log (a
    // monitor): both act between two passes, as they do beside no log; no
    // pass has a line of them inside it, the ALC setting goes out once and
    // the panel shows it engaged; the log writes its lines as alone.
    void panelClicksDuringTheLog()
    {
        const RunSeen alone = Alone(Run::Log);
        Bench b;
        QVERIFY(b.ready);
        gOptions[Option::Advanced] = true;
        const bool alcShown = b.main->chkALC->isChecked();
        const bool cvShown = b.main->optProt[1]->isChecked();
        RunSeen seen;
        RunOn(b, Run::Log, 150,
              [&] {
                  RealClick(b.main->chkALC);
                  RealClick(b.main->optProt[cvShown ? 0 : 1]);
              },
              seen);
        QCOMPARE(seen.record, alone.record);
        // One pass as the log alone sends it: every pass of the log is
        // whole, the clicks' lines between them.
        const qsizetype first = alone.during.indexOf("meas:freq?");
        const QStringList pass = alone.during.mid(first, alone.during.indexOf("meas:freq?", first + 1) - first);
        QVERIFY(pass.size() >= 4);
        for (qsizetype i = 0; i < seen.during.size(); ++i)
            if (seen.during.at(i) == pass.first())
                QVERIFY2(seen.during.mid(i, pass.size()) == pass, qPrintable(seen.during.join(" | ")));
        QVERIFY2(seen.during.filter(QRegularExpression("^volt:alc ")).size() == 1, qPrintable(seen.during.join(" | ")));
        QTRY_COMPARE(b.main->chkALC->isChecked(), !alcShown);
    }

    // Output Off in a calibration window clicked inside a switching run's
    // wait is refused at the source, and what the program holds as the
    // output's state stays what the source has: the run sends what it sends
    // beside the window left idle (no "outp 1" of its own to close a relay
    // that never opened), and leaves the source as it does then.
    void calibrationOutputOffBesideASwitchingRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("measurement calibration") << QString("frmMcJrs");
        QTest::newRow("output calibration") << QString("frmOcjrs");
    }
    void calibrationOutputOffBesideASwitchingRun()
    {
        QFETCH(QString, window);
        compareSwitchingBeside(window, "cmdOutputOff");
    }

    // The same window's Program Output(s) clicked inside the run's wait,
    // its boxes set to 60 Hz and 100 V on the high range: refused at the
    // source, it leaves the frequency, voltages and range the program holds
    // (which the panel shows and a later run sends) as the run left them.
    void calibrationSetPointBesideASwitchingRun_data() { calibrationOutputOffBesideASwitchingRun_data(); }
    void calibrationSetPointBesideASwitchingRun()
    {
        QFETCH(QString, window);
        compareSwitchingBeside(window, "cmdUpdate", "60.0", "100.0");
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSourceOwner)
#include "tst_sourceowner.moc"

/*
 * Drives the output calibration window against an emulated source and compares the log of commands
 * that source received. init() prepares the fixture and registers the window openers; a test then
 * sets the globals or replies the load depends on, opens the window, clears the log, acts and
 * compares. Answers to dialogs must be queued in dlg before the step that asks. Phases are counted
 * from 0 in the window's arrays and from 1 in the nsel commands, so index 1 and nsel 2 are both
 * phase B.
 */
#include <QtTest>
#include <core/LinkHealth.h>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <calibration/CalOutput.h>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmOcjrs.h>
#include <memory>
#include <support/OpenAsTheMenuDoes.h>
#include "CalFixture.h"

using namespace cal;

// The output calibration window: its entries, its load and set point
// against the emulated source, and its close.
class TestCalOutput : public QObject, CalFixture {
    Q_OBJECT
private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpCal();
        RegisterCalibrationWindows();
    }
    void cleanup()
    {
        // The windows go before the fixture they talk to. A test that leaves a changed window open
        // queues its answer to the save question as its last step, for this close.
        QVERIFY(CloseWindowsTheRegistryOpened());
        tearDownCal();
    }

    void gainEntries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("above") << "4096" << "4095" << "Data entry error. Value set to maximum allowed";
        QTest::newRow("below") << "-3" << "0" << "Data entry error. Value set to minimum allowed";
        // The fraction is dropped, not rounded, and without a status.
        QTest::newRow("fraction") << "12.9" << "12" << "";
        // Text that is no number is refused (with a message), never a gain of 0.
        QTest::newRow("no number") << "abc" << "" << "";
        QTest::newRow("other separator") << "2,600" << "" << "";
        // An empty box holds no gain: refused, never written as 0.
        QTest::newRow("empty") << " " << ""
                               << "Phase B gain not written: its box is empty. Type a gain from 0 to 4095.";
    }
    void gainEntries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, status);
        const GainEntry e = ParseGainEntry(typed, 1);
        QCOMPARE(e.text, text);
        QCOMPARE(e.status, status);
        QCOMPARE(e.refused, text.isEmpty());
        // Two ways of refusing: abc comes back with a message, a blank box with a status alone. A
        // clamped value such as 4096 has a status too, but is not refused.
        QCOMPARE(e.message.isEmpty(), !e.refused || typed.trimmed().isEmpty());
    }

    void offsetEntries_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        // Slider positions are tenths of a degree, so 180.0 degrees is 1800.
        QTest::addColumn<int>("slider");
        // Compared with whether a status text is present, so it is also true for the empty row,
        // where nothing was clamped.
        QTest::addColumn<bool>("clamped");
        QTest::newRow("above") << "200" << "180.0" << 1800 << true;
        QTest::newRow("at minimum") << "-180" << "-180.0" << -1800 << false;
        QTest::newRow("below") << "-180.5" << "-180.0" << -1800 << true;
        // Text and slider are rounded apart: the box shows 2.3 while the slider goes to 22, which
        // is 2.2 degrees.
        QTest::newRow("within slider") << "2.25" << "2.3" << 22 << false;  // 22.5 tenths, halves to even
        QTest::newRow("empty") << "" << "" << 0 << true;  // refused with a message
        QTest::newRow("no number") << "0,5" << "" << 0 << false;  // refused with a message box
    }
    void offsetEntries()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, slider);
        QFETCH(bool, clamped);
        const OffsetEntry e = ParseOffsetEntry(typed, 0);
        QCOMPARE(e.refused, text.isEmpty());
        QCOMPARE(e.text, text);
        QCOMPARE(e.slider, slider);
        QCOMPARE(!e.status.isEmpty(), clamped);
    }

    void loadReadsMeasuresAndUnlocks()
    {
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        // Loading goes over the phases twice: first gain and offset of 1, 2 and 3, then their
        // measured angles. The calibration is unlocked after the last reading, and the error queue
        // is asked at the end. Queries appear in the log with a trailing space, which the
        // comparison needs.
        QCOMPARE(src->log(), (QStringList{"inst:coup none;nsel 1", "cal:volt:hran? ", "cal:phase? ",
                                          "inst:coup none;nsel 2", "cal:volt:hran? ", "cal:phase? ",
                                          "inst:coup none;nsel 3", "cal:volt:hran? ", "cal:phase? ",
                                          "inst:coup none;nsel 1", "meas:phas? ", "inst:coup none;nsel 2", "meas:phas? ",
                                          "inst:coup none;nsel 3", "meas:phas? ", "cal:pass 300", "syst:err? "}));
        QCOMPARE(w.txtGainSetting[1]->text(), QString("2610"));
        QCOMPARE(w.txtPhaseOffset[0]->text(), QString("0.2"));
        QCOMPARE(w.hscPhaseAdjust[0]->value(), 2);
        QVERIFY(src->state().cal.unlocked);
        // Filling the boxes while loading must not count as a change, or an untouched window would
        // pass for an edited one.
        QVERIFY(!w.changed());
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Output calibration screen ready..."));
        screenshot(&w, "frmOcjrs");
    }

    void splitPhaseVisitsAAndC()
    {
        // Set before the window opens, because the load already picks its phases by it.
        gPhaseLimit = 180;
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        const QStringList selects = src->log().filter("nsel");
        // Two passes over phases 1 and 3, gain and offset first, then angles; phase 2 is not
        // selected in either.
        QCOMPARE(selects, (QStringList{"inst:coup none;nsel 1", "inst:coup none;nsel 3", "inst:coup none;nsel 1",
                                       "inst:coup none;nsel 3"}));
    }

    void singlePhaseDisablesBAndC()
    {
        gThreePhase = PhaseMode::Single;
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        QVERIFY(!w.txtPhaseOffset[1]->isEnabled());
        QVERIFY(!w.hscPhaseAdjust[2]->isEnabled());
        QVERIFY(w.txtPhaseOffset[0]->isEnabled());
        src->clearLog();
        w.optFactorySet_Click(1);
        QVERIFY(w.txtGainSetting[0]->isEnabled());
        // Custom gains open the gain boxes for typing, but phase B stays shut in single-phase mode
        // and its gain is not sent.
        QVERIFY(!w.txtGainSetting[1]->isEnabled());
        QCOMPARE(src->log(), (QStringList{"inst:coup none;:inst:nsel 1", "cal:volt:hran 2600"}));
    }

    void writesGoToTheSelectedPhase()
    {
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        src->clearLog();
        // The select is sent here once; the two commits after it rely on it and send their values
        // without a select of their own.
        w.SelectPhase(1);
        w.txtGainSetting[1]->setText("4096");
        w.GainCommit(1);
        w.txtPhaseOffset[1]->setText("-1.5");
        w.OffsetCommit(1);
        w.SliderMoved(1, 7);  // moved without the focus: it selects its phase again
        QCOMPARE(src->log(), (QStringList{"inst:coup none;:inst:nsel 2", "cal:volt:hran 4095", "cal:phas -1.5",
                                          "inst:coup none;:inst:nsel 2", "cal:phas 0.7"}));
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Data entry error. Value set to maximum allowed"));
        // Writes land in the working values; the stored ones follow on cal:save, checked at the
        // end.
        QCOMPARE(src->state().cal.working.gain[1], 4095);
        QCOMPARE(src->state().cal.working.phase[1], 0.7);
        QVERIFY(w.changed());
        // Closing: the calibration relocked, then the values stored.
        src->clearLog();
        dlg->answers = {true};
        w.reject();
        const QStringList closing{"cal:pass 0", "cal:save", "cal:date \"01-05-2026\""};
        QCOMPARE(src->log(), closing);
        // Emitted by hand after the close: a commit now would reach a source that is already
        // relocked and saved, so the log must stay as it was.
        emit w.txtGainSetting[1]->editingFinished();  // the box losing the focus as the window goes
        QCOMPARE(src->log(), closing);
        QCOMPARE(src->state().cal.stored.gain[1], 4095);
    }

    // A value typed into a gain or offset box and never confirmed, the box
    // still holding the focus as the window goes: closed, only the relock
    // goes out; destroyed, nothing at all. The box never commits through
    // a window on its way out.
    void boxWithTheFocusAsTheWindowGoes_data()
    {
        QTest::addColumn<bool>("gain");
        QTest::addColumn<bool>("destroyed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("gain, closed") << true << false << QStringList{"cal:pass 0"};
        QTest::newRow("offset, closed") << false << false << QStringList{"cal:pass 0"};
        QTest::newRow("gain, destroyed") << true << true << QStringList{};
        QTest::newRow("offset, destroyed") << false << true << QStringList{};
    }
    void boxWithTheFocusAsTheWindowGoes()
    {
        QFETCH(bool, gain);
        QFETCH(bool, destroyed);
        QFETCH(QStringList, expected);
        const QPointer<frmOcjrs> w = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(w, "the output calibration opens through its menu's opener");
        w->optFactorySet[1]->click();  // custom gains: the boxes take typing
        QVERIFY(QTest::qWaitForWindowActive(w));
        QLineEdit* box = gain ? w->txtGainSetting[1] : w->txtPhaseOffset[1];
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, gain ? "3000" : "1.5");
        // Cleared after the typing, so the log holds what the window sends on its way out and not
        // the gains written by the custom choice.
        src->clearLog();
        dlg->answers = {false};
        if (destroyed)
            delete w.data();  // as its owner, the main window, goes
        else
            w->reject();
        // Lets events still queued by the close or the delete run first, so that a late commit
        // would show in the log.
        QCoreApplication::processEvents();
        QCOMPARE(src->log(), expected);
        // The custom choice wrote back 2610, the value the source already had, so a difference
        // here would mean the typed text got through.
        QCOMPARE(src->state().cal.working.gain[1], src->state().cal.stored.gain[1]);
        QCOMPARE(src->state().cal.working.phase[1], src->state().cal.stored.phase[1]);
    }

    // A slider used by mouse or wheel writes its own phase, whatever box had
    // the focus before: the box leaving writes its own phase, then the
    // slider's phase is selected before its value goes out.
    void sliderWritesItsOwnPhase_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::addColumn<QStringList>("before");
        // A click takes the focus: phase A's box leaves and writes its own phase.
        QTest::newRow("clicked") << false << QStringList{"cal:phas 0.2"};
        // A wheel turn sent by another part of the program: the box keeps the focus.
        QTest::newRow("wheel, box keeps the focus") << true << QStringList{};
    }
    void sliderWritesItsOwnPhase()
    {
        QFETCH(bool, wheel);
        QFETCH(QStringList, before);
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.txtPhaseOffset[0], Qt::LeftButton);
        QVERIFY(w.txtPhaseOffset[0]->hasFocus());
        src->clearLog();
        QScrollBar* c = w.hscPhaseAdjust[2];
        const QPoint at(c->width() - c->height() * 2, c->height() / 2);  // the trough right of the handle
        if (wheel) {
            // One notch of the wheel (120 units) towards the user. sendEvent hands it straight to
            // the slider, so the focus does not move as it does with a click.
            QWheelEvent turn(at, c->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            QApplication::sendEvent(c, &turn);
        } else {
            QTest::mouseClick(c, Qt::LeftButton, {}, at);
        }
        QCoreApplication::processEvents();
        QVERIFY(c->value() > 0);
        // How far the slider moves depends on the widget and on the way it was moved, so the
        // expected text is worked out from the value reached: 10 would give 1.0.
        const QString sent = QString::number(c->value() / 10.0, 'f', 1);
        // The select of phase 3 must stand between phase A's value and phase C's, or C's offset
        // would be written to A.
        QCOMPARE(src->log(), before + QStringList({"inst:coup none;:inst:nsel 3", "cal:phas " + sent}));
        QCOMPARE(w.txtPhaseOffset[2]->text(), sent);
        QCOMPARE(src->state().cal.working.phase[2], sent.toDouble());
        QCOMPARE(src->state().cal.working.phase[0], 0.2);
        dlg->answers = {false};
    }

    void setPoint_data()
    {
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("volt");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("on");
        // Range button 1 is the 300 V range. The output is switched off in the same command that
        // changes the range, and on again once the error query has come back without an error.
        QTest::newRow("programmed") << "400" << "115"
                                    << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 300.0", "volt 115.0",
                                                   "syst:err? ", "outp 1"}
                                    << true;
        // The coupling command is already out when the frequency is refused; the box then goes
        // back to 400.0.
        QTest::newRow("frequency 0") << "0" << "115" << QStringList{"inst:coup all"} << false;
        // A set-point that is no number is refused before anything is sent.
        QTest::newRow("voltage no number") << "400" << "x" << QStringList{} << false;
        // 400 V is over the 300 V range. The first query returns the error, the second finds
        // nothing further, and the output is switched off.
        QTest::newRow("refused") << "400" << "400"
                                 << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 300.0", "volt 400.0",
                                                "syst:err? ", "syst:err? ", "outp 0"}
                                 << false;
    }
    void setPoint()
    {
        QFETCH(QString, freq);
        QFETCH(QString, volt);
        QFETCH(QStringList, expected);
        QFETCH(bool, on);
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        w.setPoint.optCalRange[1]->setChecked(true);
        w.setPoint.txtFreq->setText(freq);
        w.setPoint.txtVolt->setText(volt);
        // Set after the window is open, because the load asks syst:err? as well and would use up
        // the reply, which is given once.
        if (QTest::currentDataTag() == QLatin1String("refused"))
            src->overrideReply("syst:err?", "-222,\"Data out of range\"", false, 1);
        src->clearLog();
        w.cmdUpdate_Click();
        QCOMPARE(src->log(), expected);
        QCOMPARE(gOutputOn == RelayState::Closed, on);
        if (QTest::currentDataTag() == QLatin1String("frequency 0"))
            QCOMPARE(w.setPoint.txtFreq->text(), QString("400.0"));
        if (QTest::currentDataTag() == QLatin1String("voltage no number")) {
            QCOMPARE(dlg->messages(), QStringList{"Voltage: \"x\" is not a number."});
            QCOMPARE(w.setPoint.txtVolt->text(), QString("115.0"));
        }
        dlg->answers = {false};
    }

    void measureNeedsTheOutput()
    {
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        src->clearLog();
        w.cmdMeasPhase_Click();
        // The output is off after opening, so the button must explain this and send no meas:phas?
        // to the source.
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->messages(), QStringList{"Output is off. Phase measurent requires output\r\n"
                                              "to be closed and some voltage present.\r\n"
                                              "Use Program Output button to set output.\r\nThen try again."});
    }

    // A gain, offset or angle the source did not give is shown empty, never
    // as 0, on every phase; an empty gain or offset box is never written,
    // neither by the factory/custom choice nor by the box itself.
    void readingThatDidNotComeStaysEmpty_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("gain") << "cal:volt:hran?";
        QTest::newRow("offset") << "cal:phase?";
        QTest::newRow("phase angle") << "meas:phas?";
    }
    void readingThatDidNotComeStaysEmpty()
    {
        QFETCH(QString, query);
        // Given before opening, because the readings are taken during the load. With no count the
        // override holds for the three phases.
        src->overrideReply(query, QByteArray(), true);
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        // A lost reply empties its own field and leaves the other two filled: each check is true
        // for one query and false for the rest.
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(w.txtGainSetting[p]->text().isEmpty(), query == "cal:volt:hran?");
            QCOMPARE(w.txtPhaseOffset[p]->text().isEmpty(), query == "cal:phase?");
            QCOMPARE(w.lblPhaseMeas[p]->text().isEmpty(), query == "meas:phas?");
            // Without an offset the slider rests at 0; otherwise it is the text in tenths, so -0.1
            // gives -1.
            QCOMPARE(w.hscPhaseAdjust[p]->value(), query == "cal:phase?" ? 0 : int(w.txtPhaseOffset[p]->text().toDouble() * 10));
        }
        QCOMPARE(w.StatusBar1->currentMessage(),
                 QString("The source did not answer every reading: an empty box or label holds no value."));
        QVERIFY(dlg->messages().isEmpty());
        QVERIFY(!LinkIsDown());  // the probe, if asked, was answered
        screenshot(&w, "frmOcjrs-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        src->clearLog();
        w.optFactorySet_Click(1);
        w.SelectPhase(1);
        w.GainCommit(1);
        w.OffsetCommit(1);
        QStringList expected;
        if (query == "cal:volt:hran?") {
            // Nothing written: no gain of 0 from an answer that never came.
            expected = {"inst:coup none;:inst:nsel 2", "cal:phas -0.1"};
            QCOMPARE(w.StatusBar1->currentMessage(),
                     QString("Phase B gain not written: its box is empty. Type a gain from 0 to 4095."));
        } else if (query == "cal:phase?") {
            // The custom choice sends three selects and gains; SelectPhase(1) and the gain commit
            // add the fourth pair, and the empty offset box sends nothing.
            expected = {"inst:coup none;:inst:nsel 1", "cal:volt:hran 2600", "inst:nsel 2", "cal:volt:hran 2610",
                        "inst:nsel 3", "cal:volt:hran 2590", "inst:coup none;:inst:nsel 2", "cal:volt:hran 2610"};
            QCOMPARE(w.StatusBar1->currentMessage(),
                     QString("Phase B offset not written: its box is empty. Type an offset from -180 to 180 degrees."));
        } else {
            // A missing angle blocks nothing, since angles are measured and not written: the same
            // four pairs and the offset -0.1 go out.
            expected = {"inst:coup none;:inst:nsel 1", "cal:volt:hran 2600", "inst:nsel 2", "cal:volt:hran 2610",
                        "inst:nsel 3", "cal:volt:hran 2590", "inst:coup none;:inst:nsel 2", "cal:volt:hran 2610",
                        "cal:phas -0.1"};
        }
        QCOMPARE(src->log(), expected);
        // 2610 in the three rows: either written back unchanged or, with the gain missing, not
        // touched.
        QCOMPARE(src->state().cal.working.gain[1], 2610);
        // The factory choice writes its own gain, whatever the boxes held.
        src->clearLog();
        w.optFactorySet_Click(0);
        QCOMPARE(src->log().filter("cal:volt:hran").size(), 3);
        dlg->answers = {false};
    }

    void withoutLinkSimulates()
    {
        // Without a link the load makes up its readings: the gain is 2600, while the offset is
        // checked against a range and not one value.
        gInterfaceType = LinkKind::None;
        const QPointer<frmOcjrs> win = OpenFreshAsTheMenuDoes<frmOcjrs>("frmOcjrs");
        QVERIFY2(win, "the output calibration opens through its menu's opener");
        frmOcjrs& w = *win;
        QCOMPARE(w.txtGainSetting[0]->text(), QString("2600"));
        const double offset = w.txtPhaseOffset[2]->text().toDouble();
        QVERIFY(offset >= -0.5 && offset <= 0.5);
        QVERIFY(src->log().isEmpty());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so moc's output is included after it; without
// that include the program would not link.
QTEST_MAIN(TestCalOutput)
#include "tst_caloutput.moc"

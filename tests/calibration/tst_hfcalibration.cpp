/*
 * Runs the high-frequency voltage calibration window against the emulated source. A run selects
 * the phase, programs frequency and voltage, averages eight readings and stores set voltage
 * divided by mean as the factor for the chosen frequency range and phase. The tests look for the
 * result in the factor box, in the label or message shown, and in gHfCalFactors[range][phase],
 * where ranges count from 0 and phases from 1. The factor file is removed before each test, so its
 * presence afterwards tells whether accepting wrote it.
 */
#include <QtTest>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <calibration/CalibrationWindows.h>
#include <calibration/HfCalibration.h>
#include <calibration/frmHighFreqCal.h>
#include <core/HfCalFactors.h>
#include <support/OpenAsTheMenuDoes.h>
#include "CalFixture.h"

using namespace cal;

// The high-frequency voltage calibration against the emulated source.
class TestHfCalibration : public QObject, CalFixture {
    Q_OBJECT
private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpCal();
        QFile::remove(HfCalFactorsWritePath());
        RegisterCalibrationWindows();
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        tearDownCal();
    }

    void autoCalibration_data()
    {
        QTest::addColumn<double>("deviation");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("factor");
        // The emulated source is off by the deviation on each reading. 115 - 12 = 103 V is 12 /
        // 115 = 10.4 % low, past the 10 % limit, so the factor stays 1; 104 V is 9.6 % low and
        // gives 115 / 104 = 1.1058.
        QTest::newRow("mean 103 (10.4 %)") << -12.0 << false << "1.0000";
        QTest::newRow("mean 104 (9.6 %)") << -11.0 << true << "1.1058";
    }
    void autoCalibration()
    {
        QFETCH(double, deviation);
        QFETCH(bool, accepted);
        QFETCH(QString, factor);
        src->withState([&](EmulatedSource::State& s) { s.meas.deviations = {deviation}; });
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        // Phases count from 1 here, so 2 is phase B; frequency range 1 is 600 Hz and has box 1.
        w.optPhs_Click(2);
        w.optFreqRange_Click(1);
        src->clearLog();
        w.cmdAutoCal_Click();
        // The voltage is not set directly but armed as a step, which *trg then starts; eight
        // readings follow, and the source is put back to fixed mode at the end.
        QStringList expected{"inst:nsel 2", "source:mode ac", "FREQ 600.0", "outp 1", "volt:mode step",
                             "volt:trig 115.0", "init", "*trg"};
        for (int i = 0; i < 8; ++i)
            expected << "meas:volt:ac? ";
        expected << "volt:mode fix";
        QCOMPARE(src->log(), expected);
        QCOMPARE(w.txtFHVCoef[1]->text(), factor);
        QCOMPARE(w.changed(), accepted);
        QCOMPARE(dlg->messages().size(), accepted ? 0 : 1);
        QCOMPARE(src->phase(1).acVolt, 115.0);  // the triggered step reached the source
        dlg->answers = {true};
        w.accept();
        // Accepting writes the file when a factor changed; after a refused run there is nothing to
        // write.
        QCOMPARE(QFile::exists(HfCalFactorsWritePath()), accepted);
    }

    // A reading of 0 V (a source that gave nothing) shows as the measured
    // voltage, in place of the last calibration's, and changes no factor.
    void zeroVoltReadingIsShown()
    {
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        src->withState([&](EmulatedSource::State& s) { s.meas.deviations = {-11.0}; });
        w.cmdAutoCal_Click();
        QCOMPARE(w.lblMeasVolt->text(), QString("104.00"));
        // No range was chosen, so the factor goes to box 3, the 800 Hz range the window opens
        // with.
        QCOMPARE(w.txtFHVCoef[3]->text(), QString("1.1058"));
        // 115 - 115 = 0 V: a mean of 0 cannot serve as a divisor, and the 100 % discrepancy is
        // refused with the usual message.
        src->withState([&](EmulatedSource::State& s) { s.meas.deviations = {-115.0}; });
        w.cmdAutoCal_Click();
        QCOMPARE(w.lblMeasVolt->text(), QString("0.00"));
        QCOMPARE(w.txtFHVCoef[3]->text(), QString("1.1058"));
        QCOMPARE(dlg->messages(), QStringList{"ERROR: Output discrepancy > 10 % is too large to calibrate out.\r\n"
                                              "Check standard output and or measurement calibration settings."});
        dlg->answers = {false};
    }

    // A reading that never came never enters the mean: no factor is stored
    // from an incomplete set, the operator is told which reading is
    // missing, and the label shows no mean (the source at 120 V for 115 V
    // set would give 1.0952 from seven readings over eight).
    void missingReadingStoresNoFactor()
    {
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        w.optPhs_Click(2);
        w.optFreqRange_Click(1);
        // 115 + 5 = 120 V, so a complete set gives 115 / 120 = 0.9583, the value that must survive
        // the second run.
        src->withState([&](EmulatedSource::State& s) { s.meas.deviations = {5.0}; });
        w.cmdAutoCal_Click();
        QCOMPARE(w.lblMeasVolt->text(), QString("120.00"));
        const QString before = w.txtFHVCoef[1]->text();
        const float stored = gHfCalFactors[1][2];
        QCOMPARE(before, QString("0.9583"));
        dlg->shown.clear();
        // Counted as 0, the lost reading would pull the mean to 7 x 120 / 8 = 105 V, which is
        // within 10 % of 115, so the 10 % check would not catch the wrong factor.
        src->overrideReply("meas:volt:ac?", QByteArray(), true, 1);  // the first reading is lost
        src->clearLog();
        w.cmdAutoCal_Click();
        QCOMPARE(dlg->messages(), QStringList{"ERROR: No reply to reading 1 of 8 (meas:volt:ac?).\r\n"
                                              "No calibration factor was stored; calibrate this setting again."});
        QCOMPARE(w.txtFHVCoef[1]->text(), before);
        QCOMPARE(w.lblMeasVolt->text(), QString());
        // The run still asks for the other seven readings and goes back to fixed mode, leaving the
        // source as a complete run does.
        QCOMPARE(src->log().count("meas:volt:ac? "), 8);
        QCOMPARE(src->log().last(), QString("volt:mode fix"));
        // One lost reply among answered ones must not set off an identity query.
        QVERIFY(src->log().filter("*idn?").isEmpty());
        QCOMPARE(gHfCalFactors[1][2], stored);
        dlg->answers = {false};
        w.reject();
    }

    void typedFactors_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("taken");
        // 0 is stored as 1, a factor that corrects nothing, and counts as a change.
        QTest::newRow("0 means none") << "0" << "1.0000" << true;
        QTest::newRow("within the band") << "1.05" << "1.0500" << true;
        QTest::newRow("negative") << "-1" << "1.0000" << false;
        QTest::newRow("far too large") << "1e30" << "1.0000" << false;
        // 1.12 would stand for a reading of 115 / 1.12 = 102.7 V, 10.7 % low, more than an
        // automatic run accepts either.
        QTest::newRow("just outside") << "1.12" << "1.0000" << false;
        QTest::newRow("no number") << "abc" << "1.0000" << false;
    }
    void typedFactors()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        w.txtFHVCoef[0]->setText(typed);
        w.txtFHVCoef_Enter(0);
        QCOMPARE(w.txtFHVCoef[0]->text(), shown);
        QCOMPARE(w.changed(), taken);
        QCOMPARE(dlg->messages().size(), taken ? 0 : 1);
        // The window opens on phase A, index 1. After a refusal the table must hold 1 like the
        // box, not the typed number.
        QCOMPARE(gHfCalFactors[0][1], shown.toFloat());
    }

    // A factor typed for the phase shown, not yet entered, when another
    // phase is chosen: by a click (the focus leaves the box) or with the
    // focus still in it. The typed factor goes to the phase it was typed
    // for, never to the one chosen; a refused one keeps the phase shown.
    void typedFactorStaysWithItsPhase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("click");
        QTest::addColumn<float>("phaseA");  // 0: refused, phase A still shown
        QTest::newRow("clicked") << "1.05" << true << 1.05f;
        QTest::newRow("focus in the box") << "1.05" << false << 1.05f;
        QTest::newRow("refused, focus in the box") << "1,05" << false << 0.0f;
    }
    void typedFactorStaysWithItsPhase()
    {
        QFETCH(QString, typed);
        QFETCH(bool, click);
        QFETCH(float, phaseA);
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        w.show();
        // Without an active window setFocus() would not give the box the keyboard focus, and the
        // case under test would not arise.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QLineEdit* box = w.txtFHVCoef[1];
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // A real click takes the focus from the box before the button changes the phase; the
        // direct call leaves it there, so the handler itself has to enter the typed factor first.
        if (click)
            QTest::mouseClick(w.optPhs[2], Qt::LeftButton);
        else
            w.optPhs_Click(2);
        // Checked in each row: whatever became of the typed factor, phase B's entry is untouched.
        QCOMPARE(gHfCalFactors[1][2], 1.0f);
        // 0 can mark the refused row because a typed 0 is stored as 1, so no row could expect it
        // as a factor.
        if (phaseA == 0) {
            QCOMPARE(dlg->messages().size(), 1);
            QVERIFY(dlg->messages().first().startsWith("600 Hz factor: \"1,05\""));
            QCOMPARE(gHfCalFactors[1][1], 1.0f);
            // The choice of phase B is undone, so the button and the boxes still speak of the same
            // phase.
            QVERIFY(w.optPhs[1]->isChecked());
            QCOMPARE(box->text(), QString("1.0000"));
            QVERIFY(!w.changed());
        } else {
            QVERIFY(dlg->messages().isEmpty());
            QCOMPARE(gHfCalFactors[1][1], phaseA);
            QVERIFY(w.optPhs[2]->isChecked());
            QCOMPARE(box->text(), QString("1.0000"));  // phase B's
            QVERIFY(w.changed());
        }
        dlg->answers = {false};
        w.reject();
    }

    void resetAloneAsksNothing()
    {
        gHfCalFactors[3][1] = 1.05f;
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        // Set again after opening, so the reset has a factor to clear whatever the load did to the
        // table.
        gHfCalFactors[3][1] = 1.05f;
        w.cmdReset_Click();
        QCOMPARE(gHfCalFactors[3][1], 1.0f);
        w.accept();
        QVERIFY(dlg->shown.isEmpty());
    }

    void withoutLinkStoresOne()
    {
        gInterfaceType = LinkKind::None;
        gThreePhase = PhaseMode::Single;
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        QVERIFY(!w.optPhs[2]->isEnabled());
        QCOMPARE(w.txtSetFreq->text(), QString("800.0"));
        w.cmdAutoCal_Click();
        // Without a link the measured voltage is the set one, so the factor is 115 / 115 = 1; it
        // still counts as a change, and closing asks once.
        QCOMPARE(w.lblMeasVolt->text(), QString("115.00"));
        QCOMPARE(w.txtFHVCoef[3]->text(), QString("1.0000"));
        QVERIFY(w.changed());
        screenshot(&w, "frmHighFreqCal");
        dlg->answers = {false};
        w.reject();
        QCOMPARE(dlg->shown.size(), 1);
    }

    // A set voltage of 0 is refused after the phase is selected; text that
    // is no number, or a frequency the source cannot give, sends nothing.
    void setPointRefused_data()
    {
        QTest::addColumn<QString>("volt");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero volts") << "0" << "800.0" << QStringList{"inst:nsel 1"}
                                    << "ERROR: Set voltage cannot be zero volts. Use voltage\r\n"
                                       "close to full scale of selected voltage range.";
        QTest::newRow("volts no number") << "x" << "800.0" << QStringList{} << "Voltage: \"x\" is not a number.";
        // 8OO is typed with two letters O, which look like zeros.
        QTest::newRow("frequency no number") << "115.0" << "8OO" << QStringList{}
                                             << "Frequency: \"8OO\" is not a number. Nothing was sent.";
        QTest::newRow("frequency other separator")
            << "115.0" << "800,5" << QStringList{}
            << "Frequency: \"800,5\" is not a number on this workstation: its decimal character is \".\" and "
               "digits are not grouped. Nothing was sent.";
    }
    void setPointRefused()
    {
        QFETCH(QString, volt);
        QFETCH(QString, freq);
        QFETCH(QStringList, sent);
        QFETCH(QString, message);
        const QPointer<frmHighFreqCal> win = OpenFreshAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        QVERIFY2(win, "the high-frequency calibration opens through its menu's opener");
        frmHighFreqCal& w = *win;
        w.txtSetVolt->setText(volt);
        w.txtSetFreq->setText(freq);
        src->clearLog();
        w.cmdAutoCal_Click();
        QCOMPARE(src->log(), sent);
        QCOMPARE(dlg->messages(), QStringList{message});
    }
};

QTEST_MAIN(TestHfCalibration)
#include "tst_hfcalibration.moc"

// The standard measurement window: which phases and readouts it offers for
// the source's phase and output mode, the value-label and line-to-line rules,
// the log options, the peak-current reset, storing its ticks, and opening it
// from the main window.
#include "MeasTestSupport.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/frmMain.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmLogger.h>
#include <measurement/frmMeas.h>
#include <support/MainWindowFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/TcpEmulator.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

using namespace meas;
using namespace meastest;

namespace {
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Which of the boxes are enabled / ticked, as "101".
QString states(const std::array<QCheckBox*, 3>& boxes, bool enabled)
{
    QString s;
    for (QCheckBox* b : boxes)
        s += (enabled ? b->isEnabled() : b->isChecked()) ? '1' : '0';
    return s;
}
QString readoutStates(const frmMeas& w, bool enabled, int from = 0, int to = 8)
{
    QString s;
    for (int r = from; r <= to; ++r)
        s += (enabled ? w.chkReadout[size_t(r)]->isEnabled() : w.chkReadout[size_t(r)]->isChecked()) ? '1' : '0';
    return s;
}
// Which value labels of a phase are enabled, readouts 0..8.
QString labelStates(const frmMeas& w, int phase)
{
    QString s;
    for (int r = 0; r < 9; ++r)
        s += w.lblValue[size_t(r)][size_t(phase)]->isEnabled() ? '1' : '0';
    return s;
}
QString lineStates(const frmMeas& w)
{
    QString s;
    for (int k = 0; k < 3; ++k)
        s += (w.chkReadout[size_t(9 + k)]->isEnabled() && w.lblLineVoltage[size_t(k)]->isEnabled()) ? '1' : '0';
    return s;
}

// Closes the modal dialog that opens next with its button of that caption.
void answerModal(const QString& button)
{
    QTimer::singleShot(0, [button] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        for (QPushButton* b : m->findChildren<QPushButton*>())
            if (b->text() == button) {
                b->click();
                return;
            }
        m->close();
    });
}
}  // namespace

class TestMeasWindow : public QObject, MainWindowFixture {
    Q_OBJECT

    QPointer<frmMeas> w;
    // A fresh window as its menu item opens it (the one opened before
    // closed and gone first).
    void open()
    {
        RegisterMeasurementWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmMeas>("frmMeas");
        QVERIFY2(w && OpenedByRegistry(w), "the measurement window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->Form_Activate();
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow(false);
        setProgramDefaults();
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        flushDeletes();
        tearDownMainWindow();
    }

    void phaseAvailability_data();
    void phaseAvailability();
    void phaseModeChangesWhileOpen();
    void outputModeRules();
    void storedDcOffsetIsDroppedOutsideAcDc();
    void labelAndLineRules();
    void intervalBox_data();
    void intervalBox();
    void logNameAndFileButton();
    void lineFrameAndSize();
    void peakResetInSimulation();
    void aPassPaintsItsReadoutsAlone();
    void peakResetNeedsItsReadout();
    void closeStoresCancelDoesNot();
    void stayOnTop();
    void openedFromTheMainWindow();
};

void TestMeasWindow::phaseAvailability_data()
{
    QTest::addColumn<PhaseMode>("threePhase");
    QTest::addColumn<int>("phaseLimit");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QString>("labelsB");
    QTest::addColumn<QString>("lines");
    QTest::newRow("single phase") << PhaseMode::Single << 0 << "100" << "100" << "000000000" << "000";
    QTest::newRow("three phase") << PhaseMode::Three << 120 << "111" << "111" << "111111110" << "111";
    QTest::newRow("split phase") << PhaseMode::Three << 180 << "101" << "101" << "000000000" << "100";
}

void TestMeasWindow::phaseAvailability()
{
    QFETCH(PhaseMode, threePhase);
    QFETCH(int, phaseLimit);
    QFETCH(QString, enabled);
    QFETCH(QString, ticked);
    QFETCH(QString, labelsB);
    QFETCH(QString, lines);
    gThreePhase = threePhase;
    gPhaseLimit = phaseLimit;
    open();
    QCOMPARE(states(w->chkPhase, true), enabled);
    QCOMPARE(states(w->chkPhase, false), ticked);
    QCOMPARE(labelStates(*w, 0), QString("111111110"));
    QCOMPARE(labelStates(*w, 1), labelsB);
    QCOMPARE(lineStates(*w), lines);
    QCOMPARE(w->chkPhase[1]->text(), QString("Phase B"));
}

void TestMeasWindow::phaseModeChangesWhileOpen()
{
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    open();
    gThreePhase = PhaseMode::Single;
    w->Form_Activate();
    QCOMPARE(states(w->chkPhase, true), QString("100"));
    QCOMPARE(states(w->chkPhase, false), QString("111"));  // ticks kept
    QCOMPARE(labelStates(*w, 1), QString("111111110"));     // labels kept
}

void TestMeasWindow::outputModeRules()
{
    open();
    QCOMPARE(w->Freq->text(), QString("60.0"));
    gOutputMode = OutputMode::Dc;
    w->Form_Activate();
    QCOMPARE(w->Freq->text(), QString("DC"));
    QCOMPARE(w->chkReadout[0]->text(), QString("Voltage (V dc):"));
    QCOMPARE(w->chkReadout[1]->text(), QString("Current (A dc):"));
    QCOMPARE(readoutStates(*w, true), QString("110100000"));
    QCOMPARE(readoutStates(*w, false), QString("110100000"));
    QCOMPARE(labelStates(*w, 0), QString("110100000"));

    gOutputMode = OutputMode::Ac;
    gFrequency = 400;
    w->Form_Activate();
    QCOMPARE(w->Freq->text(), QString("400.0"));
    QCOMPARE(w->chkReadout[0]->text(), QString("Voltage (V rms):"));
    QCOMPARE(readoutStates(*w, true), QString("111111110"));
    QCOMPARE(readoutStates(*w, false), QString("110100000"));  // enabled again, not ticked again

    gOutputMode = OutputMode::AcDc;
    w->Form_Activate();
    QCOMPARE(readoutStates(*w, true), QString("111111111"));
    QCOMPARE(readoutStates(*w, false), QString("110100000"));
}

void TestMeasWindow::storedDcOffsetIsDroppedOutsideAcDc()
{
    gLogSettings[0].Readout[8] = true;
    // Opened in AC/DC the stored tick is loaded and kept.
    const OutputMode mode = gOutputMode;
    QVERIFY(mode != OutputMode::AcDc);
    gOutputMode = OutputMode::AcDc;
    open();
    QVERIFY(w->chkReadout[8]->isChecked());  // at load
    w->cmdCancel_Click();
    QVERIFY(CloseWindowsTheRegistryOpened());
    QVERIFY(!w);
    gOutputMode = mode;
    open();
    QVERIFY(!w->chkReadout[8]->isChecked());
    QVERIFY(!w->chkReadout[8]->isEnabled());
    w->cmdOk_Click();  // the window deletes itself
    QCOMPARE(gLogSettings[0].Readout[8], false);
}

void TestMeasWindow::labelAndLineRules()
{
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    open();
    QCOMPARE(lineStates(*w), QString("111"));
    // Unticking the voltage disables the three line-to-line readouts without unticking them.
    w->chkReadout[0]->setChecked(false);
    QCOMPARE(lineStates(*w), QString("000"));
    QCOMPARE(readoutStates(*w, false, 9, 11), QString("111"));
    QCOMPARE(labelStates(*w, 2), QString("011111110"));
    w->chkReadout[0]->setChecked(true);
    // Unticking phase B: its labels go, and with them Vab and Vbc.
    w->chkPhase[1]->setChecked(false);
    QCOMPARE(labelStates(*w, 1), QString("000000000"));
    QCOMPARE(lineStates(*w), QString("100"));
    w->chkPhase[1]->setChecked(true);
    QCOMPARE(labelStates(*w, 1), QString("111111110"));
    // The "clr" button follows the peak-current readout.
    w->chkReadout[6]->setChecked(false);
    QVERIFY(!w->cmdPeakzero->isEnabled());
    QCOMPARE(labelStates(*w, 0), QString("111111010"));
    w->chkReadout[6]->setChecked(true);
    QVERIFY(w->cmdPeakzero->isEnabled());
    // Ticking the log box chooses "Cycle"; "Once" unticks it.
    w->chkLog->setChecked(true);
    QVERIFY(w->optMode[1]->isChecked());
    w->optMode[0]->setChecked(true);
    QVERIFY(!w->chkLog->isChecked());
}

// The log interval typed with real key presses and Close pressed with the
// focus still in the box: whole seconds from 1 to 3600 are stored; any
// other text is refused with the box named, nothing is stored and the
// window stays open. Key by key correction turned "1,5" on a "."
// workstation into 15 s and "0,5" into 1 s.
void TestMeasWindow::intervalBox_data()
{
    QTest::addColumn<QLocale::Language>("workstation");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");  // 0: refused
    const QLocale::Language point = QLocale::C, comma = QLocale::German;
    QTest::newRow("empty") << point << "" << 0;
    QTest::newRow("letters") << point << "abc" << 0;
    QTest::newRow("zero") << point << "0" << 0;
    QTest::newRow("too long") << point << "5000" << 0;
    QTest::newRow("fraction") << point << "12.2" << 0;
    QTest::newRow("fraction, comma workstation") << comma << "12,2" << 0;
    QTest::newRow("other separator") << point << "1,5" << 0;
    QTest::newRow("other separator, comma workstation") << comma << "1.5" << 0;
    QTest::newRow("below one, comma workstation") << comma << "0,5" << 0;
    QTest::newRow("whole") << point << "30" << 30;
    QTest::newRow("whole, comma workstation") << comma << "30" << 30;
    QTest::newRow("exponent") << point << "3e1" << 30;
    QTest::newRow("top") << point << "3600" << 3600;
}

void TestMeasWindow::intervalBox()
{
    QFETCH(QLocale::Language, workstation);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QLocale::setDefault(QLocale(workstation));
    gDecimalChar = QLocale().decimalPoint().at(0);
    gLogSettings[0].Interval = 7;
    open();
    QCOMPARE(w->txtLog->text(), QString("7"));
    w->txtLog->setFocus();
    w->txtLog->selectAll();
    QTest::keyClick(w->txtLog, Qt::Key_Delete);
    QTest::keyClicks(w->txtLog, typed);
    QCOMPARE(w->txtLog->text(), typed);  // not corrected key by key
    QPointer<frmMeas> p = w;
    w->cmdOk_Click();
    gDecimalChar = '.';
    if (stored == 0) {
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY2(dlg->messages().first().startsWith("Log Data every: \"" + typed.trimmed() + "\""),
                 qPrintable(dlg->messages().first()));
        QCOMPARE(gLogSettings[0].Interval, 7);
        QCOMPARE(w->txtLog->text(), QString("7"));
        flushDeletes();
        QVERIFY(p);  // still open
        return;
    }
    QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" / ")));
    QCOMPARE(gLogSettings[0].Interval, stored);
    flushDeletes();
}

void TestMeasWindow::logNameAndFileButton()
{
    QCOMPARE(frmMeas::ShortLogName("abcdefghijklmnop.txt"), QString("abcdefghijklmnop.txt"));  // 20 characters
    QCOMPARE(frmMeas::ShortLogName("/home/lab/data/meas1.txt"), QString("...data/meas1.txt"));
    gLogSettings[0].FileName = "/very/long/folder/name/run.txt";
    open();
    QCOMPARE(w->lblLog->text(), QString("...r/name/run.txt"));
    // "File..." opens the data-log settings; afterwards the period and name follow them.
    gLogSettings[0].Interval = 42;
    gLogSettings[0].FileName = "short.txt";
    // The settings are modal without a loop of their own: the window goes on
    // at once and shows them once they have closed.
    gDialogResult = false;
    answerModal("Cl&ose");
    w->cmdLogFileSelect->click();
    QTRY_VERIFY(gDialogResult);
    QCOMPARE(w->txtLog->text(), QString("42"));
    QCOMPARE(w->lblLog->text(), QString("short.txt"));
    // The one tool tip of the window is the averaging button's.
    QStringList tips;
    for (const QWidget* c : w->findChildren<QWidget*>())
        if (!c->toolTip().isEmpty())
            tips << c->toolTip();
    QCOMPARE(tips, QStringList{"Pop up setting screen for Measurement averaging."});
}

void TestMeasWindow::lineFrameAndSize()
{
    open();
    QVERIFY(w->fraLLMeas->isHidden());
    const int without = w->maximumHeight();
    w->chkLLMeas->setChecked(true);
    QCOMPARE(gShowLineVoltage, true);
    QVERIFY(!w->fraLLMeas->isHidden());
    QVERIFY(w->maximumHeight() > without);
    QVERIFY(w->maximumHeight() >= 6150 / 15);
    // The window cannot be made larger than its design size.
    w->resize(2000, 2000);
    QVERIFY(w->width() <= w->maximumWidth() && w->height() <= w->maximumHeight());
    w->chkLLMeas->setChecked(false);
    QCOMPARE(gShowLineVoltage, false);
    QCOMPARE(w->maximumHeight(), without);
}

void TestMeasWindow::peakResetInSimulation()
{
    FakeClock clock;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    open();
    w->setRandom([] { return 0.5; });
    QVERIFY(w->MeasData(nullptr));
    QVERIFY(w->simPeakCurrent()[1] > 0);
    // Command view off: nothing echoed, no pause.
    BusTrace::instance().load();
    gMonitorCommands = false;
    gMonitorResponses = false;
    BusTrace::instance().clear();
    w->chkPhase[2]->setChecked(false);
    const quint64 t0 = clock.ms;
    w->cmdPeakzero_Click();
    QVERIFY(clock.ms - t0 < 20);
    QVERIFY(BusTrace::instance().lines().isEmpty());
    QCOMPARE(w->simPeakCurrent(), (std::array<float, 3>{0, 0, 0}));
    QCOMPARE(w->valueLabel(0, Readout::PeakCurrent)->text(), QString("0.0"));
    QCOMPARE(w->valueLabel(1, Readout::PeakCurrent)->text(), QString("0.0"));
    QCOMPARE(w->valueLabel(2, Readout::PeakCurrent)->text(), QString("14.400"));  // not ticked: kept
    // Command view on: the commands a link would carry, 20 ms each.
    gMonitorCommands = true;
    const quint64 t1 = clock.ms;
    w->cmdPeakzero_Click();
    QVERIFY(clock.ms - t1 >= 40);
    QCOMPARE(BusTrace::instance().lines(), (QStringList{"inst:coup none;:inst:nsel 1;:meas:curr:ampl:res",
                                                        "inst:coup none;:inst:nsel 2;:meas:curr:ampl:res"}));
}

// A pass repaints what it changed, the readouts and their busy marks, and
// not the frame they stand in: a log repaints the whole frame some thirty
// times a pass otherwise.
void TestMeasWindow::aPassPaintsItsReadoutsAlone()
{
    struct Paints : QObject {
        QHash<QObject*, int> count;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++count[o];
            return false;
        }
    };
    FakeClock clock;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    open();
    // Every reading a new value.
    double r = 0.0;
    w->setRandom([&r] { return r = r >= 0.9 ? 0.05 : r + 0.05; });
    QVERIFY(w->MeasData(nullptr));
    QCoreApplication::processEvents();
    Paints paints;
    QLabel* voltage = w->valueLabel(1, Readout::Voltage);
    for (QObject* o : {static_cast<QObject*>(w->fraMeas), static_cast<QObject*>(voltage)})
        o->installEventFilter(&paints);
    const QString before = voltage->text();
    QVERIFY(w->MeasData(nullptr));
    QCoreApplication::processEvents();
    QVERIFY(voltage->text() != before);
    QVERIFY(paints.count.value(voltage) > 0);
    QCOMPARE(paints.count.value(w->fraMeas), 0);
}

void TestMeasWindow::peakResetNeedsItsReadout()
{
    open();
    BusTrace::instance().load();
    gMonitorCommands = true;
    BusTrace::instance().clear();
    w->valueLabel(0, Readout::PeakCurrent)->setText("3.000");
    w->chkReadout[6]->setChecked(false);
    w->cmdPeakzero_Click();
    QCOMPARE(w->valueLabel(0, Readout::PeakCurrent)->text(), QString("3.000"));
    QVERIFY(BusTrace::instance().lines().isEmpty());
    // No phase ticked: nothing sent, no label changed.
    w->chkReadout[6]->setChecked(true);
    w->chkPhase[0]->setChecked(false);
    w->cmdPeakzero_Click();
    QCOMPARE(w->valueLabel(0, Readout::PeakCurrent)->text(), QString("3.000"));
    QVERIFY(BusTrace::instance().lines().isEmpty());
}

void TestMeasWindow::closeStoresCancelDoesNot()
{
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    open();
    w->chkReadout[2]->setChecked(false);
    w->chkPhase[2]->setChecked(false);
    w->txtLog->setText("12.7");  // shown as 13; stored as the whole part of the text
    w->chkLog->setChecked(true);
    w->cmdCancel_Click();
    QCOMPARE(gLogSettings[0].Readout[2], true);
    QCOMPARE(gLogSettings[0].Phase[2], true);
    QCOMPARE(gLogSettings[0].Enabled, false);
    QVERIFY(gIdle);

    open();
    QVERIFY(w->chkPhase[2]->isChecked());  // restored from the setting
    w->chkReadout[2]->setChecked(false);
    w->chkPhase[2]->setChecked(false);
    w->chkLog->setChecked(true);
    w->txtLog->setText("20");
    QPointer<frmMeas> p = w;
    p->cmdOk_Click();
    QVERIFY(p && p->isHidden());
    flushDeletes();
    QVERIFY(p.isNull());
    QCOMPARE(gLogSettings[0].Readout, (std::array<bool, 9>{true, true, false, true, true, true, true, true, false}));
    QCOMPARE(gLogSettings[0].Phase, (std::array<bool, 3>{true, true, false}));
    QCOMPARE(gLogSettings[0].Enabled, true);
    QCOMPARE(gLogSettings[0].Interval, 20);
}

void TestMeasWindow::stayOnTop()
{
    open();
    w->show();
    w->chkOnTop->setChecked(true);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w->isVisible());
    w->chkOnTop->setChecked(false);
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
}

void TestMeasWindow::openedFromTheMainWindow()
{
    // The program on LAN against the emulated source, with the measurement windows registered.
    src = std::make_unique<EmulatedSource>();
    TcpEmulator tcp(*src);
    const quint16 port = tcp.start();
    QVERIFY(port != 0);
    store->set("Interface", "Bus", "3");
    store->set("Interface", "IPAdress", "127.0.0.1");
    store->set("Interface", "SocketPort", QString::number(port));
    store->set("PowerSource", "Model_number", "4");
    src->overrideReply("curr? max", "10.000");
    RegisterMeasurementWindows();
    for (const char* name : {"frmMeas", "frmLogger", "frmWattHour"})
        QVERIFY(!PendingWindows().join('\n').contains(QString("(%1)").arg(name)));
    auto main = std::make_unique<frmMain>();
    QVERIFY(main->FormLoad({"Torvimo"}));
    main->show();
    outputOn(*src);

    QVERIFY(OpenRegisteredWindow("frmMeas"));
    QPointer<frmMeas> m = MeasurementWindow();
    QVERIFY(m && m->isVisible());
    QVERIFY(OpenRegisteredWindow("frmMeas"));
    QCOMPARE(MeasurementWindow(), m.data());  // one instance

    // The main window's output frames are disabled while the readings are taken.
    QList<bool> framesDuring;
    QTimer::singleShot(0, main.get(), [&] {
        for (QWidget* f : {static_cast<QWidget*>(main->fraOutput), static_cast<QWidget*>(main->fraFreq),
                           static_cast<QWidget*>(main->fraWave), static_cast<QWidget*>(main->fraRelay),
                           static_cast<QWidget*>(main->fraRange), static_cast<QWidget*>(main->fraPhase)})
            framesDuring << f->isEnabled();
    });
    src->clearLog();
    m->cmdMeas->click();
    QCOMPARE(framesDuring, (QList<bool>{false, false, false, false, false, false}));
    QVERIFY(main->fraOutput->isEnabled() && main->fraPhase->isEnabled() && main->fraFreq->isEnabled());
    QCOMPARE(m->valueLabel(0, Readout::Voltage)->text(), QString("120.00"));
    QVERIFY(src->log().startsWith("meas:freq?"));

    // Closed, the window goes; the next opening restores its ticks afresh.
    m->chkReadout[3]->setChecked(false);
    m->close();
    flushDeletes();
    QVERIFY(m.isNull());
    QVERIFY(!MeasurementWindow());
    QVERIFY(OpenRegisteredWindow("frmMeas"));
    QVERIFY(MeasurementWindow()->chkReadout[3]->isChecked());
    MeasurementWindow()->close();
    flushDeletes();
    main->FormQueryUnload();
}

QTEST_MAIN(TestMeasWindow)
#include "tst_measwindow.moc"

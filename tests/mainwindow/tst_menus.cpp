/*
 * Runs the complete main window and triggers its menu items and toolbar buttons, checking the
 * dialogs shown, the flags set and, where there is a link, the commands sent. Tests start on the
 * simulated source; restartOnGpib() replaces the window by one connected to an emulated source,
 * and one test changes to LAN through the interface dialog. Windows that menus open are replaced
 * by registered openers, small functions that record the state at the moment the window would
 * appear. Dialogs are answered from a script filled beforehand, and real modal dialogs are
 * operated by a timer started before they open.
 */
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmViewer.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/tables/TableWindows.h>
#include <mainwindow/MenuLogic.h>
#include <mainwindow/frmMain.h>
#include <core/ui/frmInter.h>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <core/Gates.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/TcpEmulator.h>
#include <support/MainWindowFixture.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>

// The main window's menus and toolbar on the simulated source.
class TestMenus : public QObject, MainWindowFixture {
    Q_OBJECT

    frmMain* w = nullptr;
    // The bus holds a reference to the source, so the source is created first and released last;
    // cleanup() keeps to that order.
    std::unique_ptr<EmulatedSource> src;
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;

    // Starts the program again, on GPIB against the emulated source (model
    // Zq-E, single phase), with a clock that lets the pauses pass at once;
    // the source's log and the dialog record are empty afterwards.
    void restartOnGpib(const std::function<void(EmulatedSource::State&)>& setup)
    {
        // The old window is unloaded and deleted before the driver, clock and settings change, so
        // that it does not meet the new ones.
        w->FormQueryUnload();
        delete w;
        // If the check of the bus below fails, this function returns early and leaves w null,
        // which cleanup() allows for.
        w = nullptr;
        src = std::make_unique<EmulatedSource>();
        // The address 5 must agree with the ACSourceAddress stored below, or the window would look
        // for the source where none answers.
        bus = std::make_unique<FakeGpibBus>(*src, 5);
        QVERIFY(bus->isLoaded());
        gpib::resetDriver();
        clock = std::make_unique<FakeClock>();
        // Bus 2 selects GPIB, as the check of gInterfaceType after loading confirms.
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        // A highest-current reply shorter than five characters is asked for again. These six
        // characters are accepted at once and keep the repeats out of the log.
        src->overrideReply("curr? max", "10.000");
        // The state has to be in place before FormLoad(), which reads the source's settings into
        // the program.
        src->withState(setup);
        w = new frmMain;
        QVERIFY(w->FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::Gpib);
        src->clearLog();
        dlg->shown.clear();
    }

    QAction* item(const QString& name) { return w->menuItem(name); }
    // Call it before opening the dialog: the timer fires once events are being processed and
    // closes whichever modal widget is active then. If there is none, it does nothing.
    static void closeModalSoon()
    {
        QTimer::singleShot(50, [] {
            if (QWidget* m = QApplication::activeModalWidget())
                m->close();
        });
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpMainWindow(false);
        // Selects model 4 for the window about to load; later tests compare gModelIndex with this
        // number.
        store->set("PowerSource", "Model_number", "4");
        w = new frmMain;
        QVERIFY(w->FormLoad({"Torvimo"}));
        dlg->shown.clear();
    }
    void cleanup()
    {
        if (w)
            w->FormQueryUnload();
        delete w;
        w = nullptr;
        bus.reset();
        src.reset();
        clock.reset();
        tearDownMainWindow();
    }

    void menuCaptions()
    {
        QStringList titles;
        for (QAction* a : w->menuBar()->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Source", "&Waveforms", "&Measurements", "&Applications",
                                      "&Options", "&Help"}));
        QCOMPARE(item("mnuSInter")->text(), QString("&Interface..."));
        QCOMPARE(item("mnuAB787Tables")->text(), QString("787B3-0147"));
        QCOMPARE(item("mnuAIEC411")->text(), QString("EN/IE&C 61000-4-11"));
    }

    // The access keys of the panel's labels, buttons and frames are none
    // of the menu titles': Alt and a title's key opens that menu (Alt+H the
    // Help menu, not the phase-angle box).
    void panelKeysLeaveTheMenuTitlesKeys()
    {
        // Keyed by Alt plus the title's letter. Two titles with the same letter would overwrite
        // each other, so the size of 7 checked below also proves that the menus do not clash among
        // themselves.
        QHash<int, QString> titles;
        for (QAction* a : w->menuBar()->actions())
            titles.insert(QKeySequence::mnemonic(a->text())[0].toCombined(), a->text());
        QCOMPARE(titles.size(), 7);
        // Counts the widgets that really had an access key; without it the loop would pass on a
        // panel where none was found.
        int keyed = 0;
        for (QWidget* c : w->centralWidget()->findChildren<QWidget*>()) {
            QString text;
            // A label's "&" works as an access key only when the label has a buddy to pass the
            // focus to, so labels without one are left out.
            if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy())
                text = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(c))
                text = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(c))
                text = g->title();
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (key.isEmpty())
                continue;
            ++keyed;
            QVERIFY2(!titles.contains(key[0].toCombined()),
                     qPrintable(c->objectName() + " \"" + text + "\" takes the key of the menu " +
                                titles.value(key[0].toCombined())));
        }
        QVERIFY(keyed >= 4);  // the output rows' captions at least

        // Shortcuts reach an active window only, hence the wait before the key is sent.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QMenu* help = w->findChild<QMenu*>("mnuHelp");
        QVERIFY(help);
        QTest::keyClick(w, Qt::Key_H, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(help));
        QVERIFY(!w->txtPhsc->hasFocus());
        // An open popup grabs the input, so it is closed and seen to be gone before the window is
        // taken down.
        help->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("DO-160 D in DC") << "mnuADO160RevD" << OutputMode::Dc << true << "No support for DC mode available at this time."
                                        << int(MsgIcon::Information);
        QTest::newRow("704 D-E in AC+DC") << "mnuAMilLegacy" << OutputMode::AcDc << true << "Switch to AC or DC mode before running this test." << int(MsgIcon::Information);
        // AC mode is chosen so that the missing option is the sole reason for the refusal.
        QTest::newRow("DC ripple without the option") << "mnuARTCADCRipple" << OutputMode::Ac << false << "Sorry, this function is only\r\nsupported on Zq Series models."
                                                      << int(MsgIcon::Exclamation);
        QTest::newRow("harmonics in DC") << "mnuMAnal" << OutputMode::Dc << true << "Power source is in DC mode. Harmonic analysis only\r\navailable in AC or AC+DC mode of operation."
                                         << int(MsgIcon::Information);
        QTest::newRow("calibration outside AC") << "mnuSCalOutput" << OutputMode::AcDc << true << "Measurement Calibration must be done in AC mode.\r\nSwitch to AC Mode first."
                                                << int(MsgIcon::Critical);
    }
    void refusals()
    {
        QFETCH(QString, menu);
        QFETCH(OutputMode, mode);
        QFETCH(bool, advanced);
        QFETCH(QString, text);
        QFETCH(int, icon);
        gOutputMode = mode;
        gOptions[Option::Advanced] = advanced;
        item(menu)->trigger();
        // Exactly one dialog: the handler stops at its refusal and does not go on to the window,
        // which would bring up a further message.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text, text);
        QCOMPARE(int(dlg->shown[0].icon), icon);
        QCOMPARE(dlg->shown[0].caption, gAppTitle);
    }

    void lowRangeQuestionNoOpensNothing()
    {
        // DC is a mode the 704 D-E test accepts, so the handler gets past the mode check and
        // reaches the question about the range.
        gOutputMode = OutputMode::Dc;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;
        dlg->answers = {false};
        item("mnuAMilLegacy")->trigger();
        // The count is what proves that nothing was opened: this window has no opener here, and an
        // attempt would add a second dialog.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("question"));
        QVERIFY(dlg->shown[0].text.startsWith("Warning: The currently selected voltage range is limited to \r\n150.0 Vrms."));
    }

    void ms704TablesOfferSetsTheAngles()
    {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        // 100 degrees for phase B is off the standard 240 and triggers the offer. The Yes sets
        // both phases, and the panel's own label follows the new angle.
        gPhaseSettings[1].PhaseAngle = 100;
        dlg->answers = {true};
        w->Toolbar1_ButtonClick("tb-ms704");
        QCOMPARE(dlg->shown.value(0).kind, QString("question"));
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.f);
        QCOMPARE(w->lblPhs[1]->text(), QString("240.0"));
        // the tables window is not built yet: its menu says so and no flag is set
        QCOMPARE(dlg->shown.value(1).text, QString("This window is not available in this version of the program."));
        QVERIFY(!gMs704TablesOpen);
    }

    // A firmware test window runs with the toolbar and the Applications menu
    // disabled; after it the settings are read back and the panel shows
    // them, and both are enabled again.
    void firmwareTestWindowLocksTheMenusThenRereads()
    {
        // 400 Hz and 115 V are settings under which this test may run; the second half moves the
        // voltage to 120 V to get the refusal.
        restartOnGpib([](EmulatedSource::State& s) {
            s.out.frequency = 400;
            s.out.phases[0].acVolt = 115;
        });
        if (QTest::currentTestFailed())
            return;
        QToolBar* toolbar = w->findChild<QToolBar*>("Toolbar1");
        QVERIFY(toolbar);
        bool toolbarEnabled = true, appsEnabled = true;
        // Starts with a marker instead of an empty list, so that an opener that was not called
        // cannot be taken for "nothing sent".
        QStringList sentBefore = {"not opened"};
        RegisterWindowOpener("frmRTCA", [&] {
            toolbarEnabled = toolbar->isEnabled();
            appsEnabled = item("mnuApps")->isEnabled();
            sentBefore = src->log();
            // Stands for a test that leaves the source changed. The panel can show 116 V only if
            // the settings are really read back afterwards.
            src->withState([](EmulatedSource::State& s) { s.out.phases[0].acVolt = 116; });
        });
        item("mnuADO160RevD")->trigger();
        QVERIFY(sentBefore.isEmpty());
        QVERIFY(!toolbarEnabled);
        QVERIFY(!appsEnabled);
        QVERIFY(toolbar->isEnabled());
        QVERIFY(item("mnuApps")->isEnabled());
        // On GPIB the logged queries end in a blank, as "syst:err? " does, while commands such as
        // "volt:alc 2" do not.
        QCOMPARE(src->log().value(0), QString("syst:err? "));  // the settings read back
        QVERIFY(src->log().contains("trac:cat? "));            // and the panel refreshed
        QCOMPARE(gPhaseSettings[0].ACVolt, 116.f);
        QCOMPARE(w->txtAmpc->text(), QString("116.0"));
        QCOMPARE(w->mPanelReady, true);
        QVERIFY(dlg->shown.isEmpty());

        // outside the nominal settings: the refusal and no window
        src->withState([](EmulatedSource::State& s) { s.out.phases[0].acVolt = 120; });
        w->mPanelReady = false;
        w->InitControls();  // shows nothing new: the state in memory stays 116 V
        w->mPanelReady = true;
        // The check goes by the settings in memory, so these are changed directly; the empty log
        // below shows that the source is not asked.
        gPhaseSettings[0].ACVolt = 120;
        sentBefore = {"not opened"};
        src->clearLog();
        item("mnuADO160RevD")->trigger();
        QCOMPARE(sentBefore, QStringList{"not opened"});
        QCOMPARE(dlg->messages(), QStringList{Do160RefusalText()});
        QVERIFY(src->log().isEmpty());
        QVERIFY(toolbar->isEnabled());
    }

    // Output and measurement calibration: the password, the ALC state read
    // before the window and put back after it, then the settings read back.
    void calibrationWindowKeepsTheAlc_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("answered");  // the ALC query before the window
        // The password is typed in capitals here and as defined in the next row, and both are
        // accepted for their windows.
        QTest::newRow("output") << "mnuSCalOutput" << "frmOcjrs" << QString(kDefaultCalPassword).toUpper() << true
                                << true;
        QTest::newRow("measurements") << "mnuSCalMeas" << "frmMcJrs" << QString(kDefaultCalPassword) << true << true;
        QTest::newRow("wrong password") << "mnuSCalOutput" << "frmOcjrs" << "secret" << false << true;
        // Unanswered: the setting in force goes back, never an empty command.
        QTest::newRow("ALC query unanswered")
            << "mnuSCalOutput" << "frmOcjrs" << QString(kDefaultCalPassword).toUpper() << true << false;
    }
    void calibrationWindowKeepsTheAlc()
    {
        QFETCH(QString, menu);
        QFETCH(QString, window);
        QFETCH(QString, password);
        QFETCH(bool, opened);
        QFETCH(bool, answered);
        restartOnGpib([](EmulatedSource::State& s) { s.out.alc = 2; });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gAlcMode, AlcMode::Regulate);
        // Unlike an answered query, this leaves the handler with gAlcMode alone, which is Regulate
        // from loading. Both cases must therefore send "volt:alc 2".
        if (!answered)
            src->overrideReply("volt:alc?", QByteArray(), true, 1);
        bool open = false;
        RegisterWindowOpener(window, [&] {
            open = true;
            // The opener changes the ALC to 0, so the value 2 found at the end proves that it was
            // put back.
            src->withState([](EmulatedSource::State& s) { s.out.alc = 0; });  // the window changed it
        });
        dlg->inputs.push_back(password);
        item(menu)->trigger();
        QCOMPARE(open, opened);
        QCOMPARE(dlg->shown.value(0).kind, QString("input"));
        if (!opened) {
            QCOMPARE(dlg->messages(), QStringList{"Invalid Calibration Password.\r\nAccess Denied"});
            QCOMPARE(dlg->shown.value(1).icon, MsgIcon::Critical);
            // A wrong password ends the handler before the ALC query, so nothing at all reaches
            // the source.
            QVERIFY(src->log().isEmpty());
            return;
        }
        const QStringList sent = src->log();
        // The query comes before the window, the restoring command after it, and the error query
        // already belongs to the read-back.
        QCOMPARE(sent.mid(0, 3), (QStringList{"volt:alc? ", "volt:alc 2", "syst:err? "}));
        QCOMPARE(src->state().out.alc, 2);
        QCOMPARE(gAlcMode, AlcMode::Regulate);
        QVERIFY(dlg->messages().isEmpty());
    }

    // Configuration reads the limits before its dialog and refreshes the
    // panel after it; the calibration check reads the settings back at once,
    // with its window up; the model dialog changes nothing with a link.
    void sourceDialogsWithALink()
    {
        restartOnGpib([](EmulatedSource::State&) {});
        if (QTest::currentTestFailed())
            return;
        // Looks for the button by its text and presses it, so the dialog closes the way the
        // operator closes it. The QVERIFY inside returns from the lambda only.
        QTimer::singleShot(50, [] {
            QWidget* d = QApplication::activeModalWidget();
            QVERIFY(d);
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == "Cl&ose")
                    b->click();
        });
        // Cleared first so that its change to true can serve as the sign that the dialog was
        // finished.
        gDialogResult = false;
        w->mnuSConf_Click();
        // The dialog runs no loop of its own: the panel is refreshed once it
        // has closed.
        QTRY_VERIFY(gDialogResult);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Looks for the last catalog query behind the dialog's first hold query. While neither is
        // logged both searches give -1, and -1 > -1 keeps the wait going.
        QTRY_VERIFY(src->log().lastIndexOf("trac:cat? ") > src->log().indexOf("pons:relay:hold? "));
        const QStringList sent = src->log();
        QCOMPARE(sent.mid(0, 2), (QStringList{"syst:err? ", "freq? max "}));
        QVERIFY(sent.contains("trac:cat? "));  // the panel refreshed after the dialog
        QVERIFY(sent.indexOf("pons:relay:hold? ") < sent.lastIndexOf("trac:cat? "));
        QCOMPARE(w->mPanelReady, true);

        src->clearLog();
        QStringList sentBefore = {"not opened"};
        RegisterWindowOpener("frmCalCheck", [&] { sentBefore = src->log(); });
        item("mnuSCalCheck")->trigger();
        // Nothing is sent before the window is up; the read-back starts after its opener has
        // returned.
        QVERIFY(sentBefore.isEmpty());
        QCOMPARE(src->log().value(0), QString("syst:err? "));
        QVERIFY(src->log().contains("trac:cat? "));

        src->clearLog();
        // Remembered to show that closing the model dialog does not recalculate the current range
        // while a source is connected.
        const float currentMax = w->mCurrentMax;
        closeModalSoon();
        w->mnuSModel_Click();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(src->log().isEmpty());
        QCOMPARE(gModelIndex, 4);
        QCOMPARE(w->mCurrentMax, currentMax);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The flag is set because an opener is registered for this window; for the 704 tables, which
    // have none, the flag stays false.
    void tableWindowsSetTheirFlags()
    {
        RegisterWindowOpener("frmDO160Tables", [] {});
        w->Toolbar1_ButtonClick("tb-do160E");
        QVERIFY(gDo160TablesOpen);
        QVERIFY(dlg->shown.isEmpty());
    }

    void toolbarDispatch()
    {
        // Unknown names, including a known one in capitals, fall through without a message. The
        // viewer may not exist yet, so both "no instance" and "hidden" count as not opened.
        w->Toolbar1_ButtonClick("tb-unknown");
        w->Toolbar1_ButtonClick("TB-BUSMONITOR");  // case matters
        QVERIFY(!frmViewer::instance(false) || frmViewer::instance(false)->isHidden());
        QVERIFY(dlg->shown.isEmpty());
        w->Toolbar1_ButtonClick("tb-busmonitor");
        QVERIFY(frmViewer::instance(false) && frmViewer::instance(false)->isVisible());
        // The menu item must bring a minimized viewer back, not just leave it among the visible
        // windows.
        frmViewer::instance(false)->showMinimized();
        w->mnuOViewer_Click();
        QVERIFY(!frmViewer::instance(false)->isMinimized());
        // The viewer is shared and outlives this main window, so it is closed here.
        frmViewer::instance(false)->close();
    }

    // The click returns before the dialog is finished, so gConfigBusy marks the end. Link, model
    // and status panel must then be as they were before.
    void cancelledInterfaceDialogRestoresTheLink()
    {
        gInterfaceType = LinkKind::None;
        gModelIndex = 4;
        closeModalSoon();
        w->mnuSInter_Click();
        QTRY_VERIFY(!gConfigBusy);
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(gModelIndex, 4);
        QVERIFY(!gConfigBusy);
        QCOMPARE(w->statusPanelText(5), QString("Simulation"));
    }

    void acceptedInterfaceDialogIdentifiesAnew()
    {
        // This local source hides the member of the same name and is reached over TCP. The
        // emulator refers to it, so it is declared second and destroyed first.
        EmulatedSource src;
        TcpEmulator tcp(src);
        const quint16 port = tcp.start();
        // two test windows open on the simulated source, a third flagged
        // open without its window
        QTemporaryDir library;
        // Points the table windows at an empty temporary folder, so that no files of the
        // workstation play a part.
        SetTableLibraryFolder(library.path());
        RegisterTableWindows();
        RegisterSwitchingWindows();
        w->mnuAB787Tables_Click();
        w->mnuAAirbusABDTransients_Click();
        const auto topLevel = [](const QString& name) -> QWidget* {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->objectName() == name)
                    return t;
            return nullptr;
        };
        // A QPointer becomes null when its window is destroyed, which lets the checks below tell a
        // hidden window from a deleted one.
        QPointer<QWidget> b787 = topLevel("frmB787_Tables");
        QPointer<QWidget> dips = topLevel("frmABD0100Dips");
        QVERIFY(b787 && b787->isVisible() && gB787TablesOpen);
        QVERIFY(dips && dips->isVisible());
        gDo160TablesOpen = true;
        QTimer::singleShot(50, [port] {
            auto* d = qobject_cast<frmInter*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // Follows the operator's order: choose LAN, enter address and port, verify, then
            // accept.
            d->optType(3)->click();
            d->txtIPaddress()->setText("127.0.0.1");
            d->txtIPPort()->setText(QString::number(port));
            d->cmdVerify()->click();
            d->cmdOk()->click();
            closeModalSoon();  // a dialog still open fails the test, not hangs it
        });
        w->mnuSInter_Click();
        // The wait is long because a real socket, the identification and the complete read-back
        // all lie within it.
        QTRY_VERIFY_WITH_TIMEOUT(!gConfigBusy, 20000);
        QCOMPARE(gInterfaceType, LinkKind::Lan);
        QCOMPARE(gModelIndex, 4);
        QVERIFY(!gDo160TablesOpen);  // hidden with the change of link type
        // hidden, not closed: each keeps its state for the next opening
        QVERIFY(b787 && b787->isHidden());
        QVERIFY(!gB787TablesOpen);
        QVERIFY(dips && dips->isHidden());
        QVERIFY(!gConfigBusy);
        QCOMPARE(w->statusPanelText(5), QString("IP# 127.0.0.1"));
        // identified, limits and settings read, then the ASCII measurement
        // mode and the panel refresh (a highest-current reply shorter than
        // five characters is asked again, up to four times)
        const QStringList maxCurrent(4, "inst:nsel 1;:curr? max");
        // Over LAN the queries are logged without the trailing blank seen on GPIB.
        QStringList expected = {"*cls", "*idn?", "*idn?", "syst:rem",
                                "syst:err?", "freq? max", "lim:freq:high?", "freq? min", "lim:freq:low?",
                                "source:mode?", "lim:volt:high?", "lim:volt:low?", "inst:nsel 1;:curr? max",
                                "volt:range?", "lim:curr?", "syst:conf?", "*opt?", "lim:phase?",
                                "syst:conf:nout?", "outp:ttlt:mode?", "syst:vers?", "pons:relay:hold?",
                                "syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?", "volt:alc?",
                                "outp?", "curr:prot:del?", "syst:conf:nout?", "trac:cat?",
                                "inst:nsel 1;:func:csin? thd", "inst:nsel 1", "volt?", "func?", "func:csin? thd",
                                "curr?", "phas?", "volt? max",
                                "meas:array:mode asc"};
        // The highest current is asked for in four rounds of four after the measurement mode is
        // set, 16 lines in all: two rounds here and one after each further "volt? max".
        expected += maxCurrent + maxCurrent;
        expected += QStringList{"volt? max", "trac:cat?", "inst:nsel 1;:func:csin? thd"};
        expected += maxCurrent;
        expected += QStringList{"volt? max"};
        expected += maxCurrent;
        QCOMPARE(src.log(), expected);
        QVERIFY(gAsciiMeasMode);
        // Hidden windows would live on into the next test, so they are deleted here.
        delete b787;
        delete dips;
    }

    void applicationItemsFollowTheOptions()
    {
        // With all options cleared and one set, InitControls() must show the Boeing item and hide
        // the Airbus one, and toolbar entries 26 and 23 must follow in the same way.
        gOptions.fill(0);
        gOptions[Option::B787] = true;
        w->InitControls();
        QVERIFY(!item("mnuAABD")->isVisible());
        QVERIFY(item("mnuABoeing")->isVisible());
        QVERIFY(!w->toolbarEntry(23)->isVisible());
        QVERIFY(w->toolbarEntry(26)->isVisible());
    }

    void commandLineKeywordRunsItsHandler()
    {
        bool opened = false;
        RegisterWindowOpener("frmTMeas", [&] { opened = true; });
        // A second main window beside the one from init(), which brings up the question about a
        // second copy of the program; the scripted Yes lets loading continue to the keyword. It
        // needs its own unload, as cleanup() deals with w alone.
        frmMain w2;
        dlg->answers = {true};  // a second copy of the program
        QVERIFY(w2.FormLoad({"Torvimo", "/O", "MEAS_WAVE"}));
        QVERIFY(opened);
        w2.FormQueryUnload();
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"

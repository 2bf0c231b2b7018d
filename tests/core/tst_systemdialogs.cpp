#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Exchange.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmAbout.h>
#include <core/ui/frmDisplayLCD.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInit.h>
#include <core/ui/frmModels.h>
#include <core/ui/frmSelfTest.h>
#include <core/ui/frmSetup.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/SettledLanClock.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <functional>

namespace {
const QString kIdn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05";
const QString kDashes = "-------------------------------------";

QColor backgroundOf(const QLabel* l) { return l->palette().color(QPalette::Window); }
}

// The About box, model selection, power-on settings, self-test, front-panel
// display, graph print setup and program settings; the exchanges run against
// the emulated source over the LAN link.
class TestSystemDialogs : public QObject, LanFixtureTest {
    Q_OBJECT

    // Opens the LAN link and identifies the source; the log starts empty.
    void connectLink()
    {
        QVERIFY(fx->connect(false));
        QCOMPARE(fx->modelIndex, 4);
    }
    // What the source received: commands over LAN are not waited for, so a
    // closing query makes sure every earlier line has arrived.
    QStringList transcript()
    {
        Query(0, "*opc?", 1);
        QStringList log = src->log();
        if (!log.isEmpty() && log.last() == "*opc?")
            log.removeLast();
        else
            log << "(closing query missing)";
        return log;
    }

    // The dialog `D` that `press` opens over the window `name`, that window
    // opened as its menu item does (the windows opened before closed and
    // gone first); nullptr when either does not open so.
    template <class D, class W>
    static D* openFrom(const QString& name, const std::function<void(W*)>& press)
    {
        RegisterMeasurementWindows();
        W* window = OpenFreshAsTheMenuDoes<W>(name);
        if (!window)
            return nullptr;
        press(window);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->parentWidget() == window)
                return d;
        return nullptr;
    }
    // The graph print setup as the harmonic window's Graph Setup opens it.
    static frmSetup* openGraphSetup()
    {
        return openFrom<frmSetup, frmHMeas>("frmHMeas", [](frmHMeas* h) { h->mnuGraphSetup->trigger(); });
    }
    // The program settings as the measurement window's button opens them.
    static frmGuiSettings* openProgramSettings()
    {
        return openFrom<frmGuiSettings, frmMeas>("frmMeas", [](frmMeas* m) { m->cmdGuiSettings->click(); });
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        QVERIFY(setUpFixture());
        gAppVersion = "5.2.14";
        gClockMode = ClockMode::Standalone;
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        if (frmDisplayLCD* w = frmDisplayLCD::instance())
            delete w;
        SetVivuFrameHook({});
        tearDownFixture();
    }

    // ------------------------------------------------------------ About box

    void aboutTextsFromSystemFacts_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("osVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("userShown");
        QTest::newRow("two-digit minor") << "6.1" << "10.0.19045" << "operator" << "6.01" << "19045" << "operator";
        QTest::newRow("major only") << "10" << "6.1.0-13-amd64" << QString(31, 'u') << "10.00" << "0" << QString(31, 'u');
        QTest::newRow("build above 16 bits") << "22.04" << "10.0.70000" << "" << "22.04" << "4464" << "Unspecified";
        QTest::newRow("no version, long user") << "unknown" << "" << QString(32, 'u') << "0.00" << "0" << "Unspecified";
    }
    void aboutTextsFromSystemFacts()
    {
        QFETCH(QString, product);
        QFETCH(QString, kernel);
        QFETCH(QString, user);
        AboutFacts f;
        f.osName = "Debian GNU/Linux 12 (bookworm)";
        f.productVersion = product;
        f.kernelVersion = kernel;
        f.computerName = "bench-pc";
        f.userName = user;
        f.cpu = "x86_64";
        f.processors = 8;
        const AboutTexts t = MakeAboutTexts(f);
        QCOMPARE(t.caption, QString("About Torvimo"));
        QCOMPARE(t.applicationName, QString("Torvimo P/N KTR403"));
        QCOMPARE(t.version, QString("5.2.14"));
        QCOMPARE(t.platform, f.osName);
        QTEST(t.osVersion, "osVersion");
        QTEST(t.build, "build");
        QCOMPARE(t.computerName, QString("bench-pc"));
        QTEST(t.userName, "userShown");
        QCOMPARE(t.cpu, QString("x86_64"));
        QCOMPARE(t.processors, QString("8"));
    }

    void aboutBoxShowsTheWorkstation()
    {
        frmAbout w;
        QCOMPARE(w.windowTitle(), QString("About Torvimo"));
        QCOMPARE(w.lblApplicationName->text(), QString("Torvimo P/N KTR403"));
        QCOMPARE(w.lblVersion->text(), QString("5.2.14"));
        QCOMPARE(w.lblWinPlatform->text(), QSysInfo::prettyProductName());
        QCOMPARE(w.lblCPU->text(), QSysInfo::currentCpuArchitecture());
        QCOMPARE(w.lblNoProcessors->text(), QString::number(QThread::idealThreadCount()));
        const QString user = qEnvironmentVariable("USER");
        if (!user.isEmpty() && user.size() <= AboutNameMax)
            QCOMPARE(w.lblUserName->text(), user);
        QVERIFY(!w.lblPCName->text().isEmpty());
        QVERIFY(!w.lblWinVer->text().isEmpty());
        QVERIFY(!w.lblWinBuild->text().isEmpty());
        QStringList captions;
        for (const char* name : {"lblVersionLabel", "lblPlatFormLabel", "lblWinVersionLabel", "lblBuildLabel",
                                 "lblComputerName", "lblUserNameLabel", "lblCPULabel", "lblNoProcessorsLabel"})
            captions << w.findChild<QLabel*>(name)->text();
        QCOMPARE(captions, (QStringList{"Version:", "Operating System:", "Version:", "Build number:",
                                        "Computer name:", "User name:", "Processor Type:", "No of Processors:"}));
        // The icon reveals the hidden picture and author line.
        QVERIFY(w.imgApplicationIcon->isVisibleTo(&w));
        QVERIFY(!w.imgMonkey->isVisibleTo(&w));
        QVERIFY(!w.lblAuthor->isVisibleTo(&w));
        w.imgApplicationIcon_Click();
        QVERIFY(w.imgMonkey->isVisibleTo(&w));
        QVERIFY(w.lblAuthor->isVisibleTo(&w));
    }

    // ----------------------------------------------------- model selection

    void modelSelectionInSimulation_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("pick");  // -1: close without a change
        QTest::addColumn<int>("stored");
        QTest::newRow("Zq-B to Zp-A") << 1 << 10 << 10;
        QTest::newRow("unchanged") << 4 << -1 << 4;
        QTest::newRow("model not offered kept") << 2 << -1 << 2;
    }
    void modelSelectionInSimulation()
    {
        QFETCH(int, opening);
        QFETCH(int, pick);
        gModelIndex = opening;
        gDialogResult = false;
        frmModels w;
        QCOMPARE(w.windowTitle(), QString("Model Configuration"));
        QCOMPARE(w.fraModel->title(), QString("Supported Model Numbers:"));
        QCOMPARE(w.optModel[1]->text(), QString("Zq-B"));
        QCOMPARE(w.optModel[10]->text(), QString("Zp-A"));
        QCOMPARE(w.cmdZqSeries[0]->text(), QString("Zq/Zp Series - Single chassis"));
        QCOMPARE(w.cmdZqSeries[1]->text(), QString("Zq/Zp Series - Dual chassis"));
        QVERIFY(w.optModel[size_t(opening)]->isChecked());
        bool visibleSelected = false;
        for (QRadioButton* o : w.optModel)
            visibleSelected |= o->isChecked() && o->isVisibleTo(&w);
        QCOMPARE(visibleSelected, ModelOffered(opening, gManufacturer));
        if (pick >= 0)
            w.optModel[size_t(pick)]->click();
        w.show();
        w.close();
        QTEST(gModelIndex, "stored");
        QVERIFY(gDialogResult);
        QVERIFY(dlg->shown.isEmpty());
    }

    void modelSelectionWithASourceConnected_data()
    {
        QTest::addColumn<int>("opening");
        QTest::addColumn<int>("pick");
        QTest::addColumn<bool>("refused");
        QTest::newRow("Zq-E, other model") << 4 << 0 << true;
        QTest::newRow("Zq-E, unchanged") << 4 << -1 << false;
        QTest::newRow("sibling unit, nothing picked") << 100 << -1 << false;
        QTest::newRow("sibling unit, model picked") << 100 << 4 << true;
    }
    void modelSelectionWithASourceConnected()
    {
        QFETCH(int, opening);
        QFETCH(int, pick);
        QFETCH(bool, refused);
        gInterfaceType = LinkKind::Lan;
        gModelIndex = opening;
        gDialogResult = true;  // left as it was when nothing changed
        frmModels w;
        if (pick >= 0)
            w.optModel[size_t(pick)]->click();
        w.show();
        w.close();
        QCOMPARE(gModelIndex, opening);
        QCOMPARE(gDialogResult, !refused);
        QCOMPARE(dlg->shown.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(dlg->shown[0].text, QString("You are not allowed to change models\r\n"
                                                 "as long as actual unit is connected.\r\n"
                                                 "Switch to simulation mode using\r\n"
                                                 "Source, Interface menu to simulate\r\n"
                                                 "other model numbers."));
            QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
            QCOMPARE(dlg->shown[0].icon, MsgIcon::Critical);
        }
    }

    void modelsOfferedByBrand_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QList<int>>("offered");
        QTest::newRow("Norvane") << "Norvane" << QList<int>{0, 1, 4, 6, 10, 11, 12};
        QTest::newRow("UQ Corporation") << "UQ Corporation  " << QList<int>{0, 1, 4, 6};
    }
    void modelsOfferedByBrand()
    {
        QFETCH(QString, brand);
        QFETCH(QList<int>, offered);
        gManufacturer = brand;
        gModelIndex = 1;
        frmModels w;
        QList<int> visible;
        for (int n = 0; n < ModelOptionCount; ++n)
            if (w.optModel[size_t(n)]->isVisibleTo(&w))
                visible << n;
        QCOMPARE(visible, offered);
        w.done(QDialog::Accepted);  // Esc and the close button come here too
        QVERIFY(gDialogResult);
    }

    // ---------------------------------------------------- power-on settings

    void powerOnSettingsReadAndWritten()
    {
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.powerOn = "RCL0";
            s.clockMode = "MAST";
        });
        gOptions[Option::ClockMaster] = true;
        frmInit w;
        QCOMPARE(transcript(), (QStringList{"outp:pon?", "pons:cloc?"}));
        QCOMPARE(gClockMode, ClockMode::Master);
        QVERIFY(w.optPon[1]->isChecked());
        QVERIFY(w.optClockMode[1]->isChecked());
        QCOMPARE(QList<bool>({w.optClockMode[0]->isEnabled(), w.optClockMode[1]->isEnabled(),
                              w.optClockMode[2]->isEnabled()}),
                 QList<bool>({false, true, false}));
        QVERIFY(w.fraClockMode->isVisibleTo(&w));
        QCOMPARE(w.settingsFrameTwips(), 3975);

        src->clearLog();
        gDialogResult = false;
        w.optPon[0]->click();
        w.cmdOk_Click();
        QCOMPARE(transcript(), (QStringList{"outp:pon rst", "syst:err?", "pons:cloc mast", "syst:err?"}));
        QCOMPARE(src->state().powerOn, QString("RST"));
        QCOMPARE(src->state().clockMode, QString("MAST"));
        QVERIFY(gDialogResult);
    }

    void clockModeChoices_data()
    {
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("aux");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<ClockMode>("mode");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("no options, standard") << false << false << "STAN" << ClockMode::Standalone << QList<bool>{true, false, false}
                                              << QStringList{"outp:pon rst", "syst:err?", "pons:cloc stan", "syst:err?"};
        QTest::newRow("master option, standard disabled") << true << false << "stan" << ClockMode::Standalone << QList<bool>{false, true, false}
                                                          << QStringList{"outp:pon rst", "syst:err?"};
        QTest::newRow("master in capitals") << true << false << "MASTER" << ClockMode::Master << QList<bool>{false, true, false}
                                            << QStringList{"outp:pon rst", "syst:err?", "pons:cloc mast", "syst:err?"};
        QTest::newRow("aux in lower case") << false << true << "aux" << ClockMode::Auxiliary << QList<bool>{true, false, true}
                                           << QStringList{"outp:pon rst", "syst:err?", "pons:cloc aux", "syst:err?"};
        QTest::newRow("both options") << true << true << "AUX" << ClockMode::Auxiliary << QList<bool>{true, false, true}
                                      << QStringList{"outp:pon rst", "syst:err?", "pons:cloc aux", "syst:err?"};
    }
    void clockModeChoices()
    {
        QFETCH(bool, master);
        QFETCH(bool, aux);
        QFETCH(QString, reply);
        QFETCH(QList<bool>, enabled);
        connectLink();
        src->overrideReply("pons:cloc?", reply.toLatin1());
        gOptions[Option::ClockMaster] = master;
        gOptions[Option::ClockAux] = aux;
        frmInit w;
        QTEST(gClockMode, "mode");
        QFETCH(ClockMode, mode);
        QVERIFY(w.optClockMode[size_t(toStored(mode))]->isChecked());
        QCOMPARE(QList<bool>({w.optClockMode[0]->isEnabled(), w.optClockMode[1]->isEnabled(),
                              w.optClockMode[2]->isEnabled()}),
                 enabled);
        src->clearLog();
        w.cmdOk_Click();
        QFETCH(QStringList, sent);
        QCOMPARE(transcript(), sent);
    }

    void oldFirmwareHasNoClockMode()
    {
        connectLink();
        gFirmwareRev = 0.02f;
        gClockMode = ClockMode::Auxiliary;
        frmInit w;
        QCOMPARE(transcript(), QStringList{"outp:pon?"});
        QCOMPARE(gClockMode, ClockMode::Standalone);
        QVERIFY(w.optPon[0]->isChecked());  // the emulator answers "RST"
        QVERIFY(!w.fraClockMode->isVisibleTo(&w));
        QCOMPARE(w.settingsFrameTwips(), 5575);
        src->clearLog();
        w.optPon[1]->click();
        w.cmdOk_Click();
        QCOMPARE(transcript(), (QStringList{"outp:pon rcl0", "syst:err?"}));
        QCOMPARE(src->state().powerOn, QString("RCL0"));
    }

    void powerOnCancelSendsNothing()
    {
        connectLink();
        frmInit w;
        src->clearLog();
        gDialogResult = true;
        w.optPon[1]->click();
        w.cmdCancel_Click();
        QVERIFY(!gDialogResult);
        QVERIFY(transcript().isEmpty());
        QCOMPARE(src->state().powerOn, QString("RST"));
    }

    // A power-on setting the source did not answer is shown as unknown (no
    // option selected) and the stored clock mode keeps the mode last read;
    // the operator is told which query went unanswered. Close sends only
    // what was read or what the operator chose: the source keeps the rest.
    void powerOnSettingNotAnswered_data()
    {
        QTest::addColumn<bool>("ponLost");
        QTest::addColumn<bool>("clockLost");
        QTest::addColumn<bool>("operatorPicks");  // register 0 and Standard
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("late");  // answered 1.5 s late, past the wait, instead of never
        QTest::newRow("outp:pon? unanswered") << true << false << false
                                              << QStringList{"pons:cloc aux", "syst:err?"} << false;
        QTest::newRow("pons:cloc? unanswered") << false << true << false
                                               << QStringList{"outp:pon rst", "syst:err?"} << false;
        QTest::newRow("both unanswered") << true << true << false << QStringList{} << false;
        QTest::newRow("outp:pon? late") << true << false << false << QStringList{"pons:cloc aux", "syst:err?"}
                                        << true;
        QTest::newRow("both unanswered, operator picks")
            << true << true << true << QStringList{"outp:pon rcl0", "syst:err?", "pons:cloc stan", "syst:err?"}
            << false;
        QTest::newRow("both answered") << false << false << false
                                       << QStringList{"outp:pon rst", "syst:err?", "pons:cloc aux", "syst:err?"}
                                       << false;
    }
    void powerOnSettingNotAnswered()
    {
        QFETCH(bool, ponLost);
        QFETCH(bool, clockLost);
        QFETCH(bool, operatorPicks);
        QFETCH(bool, late);
        connectLink();
        // Late replies come in real time, past the link's 1 s wait.
        std::optional<SettledLanClock> clock;
        if (!late)
            clock.emplace(*tcp);
        src->withState([](EmulatedSource::State& s) {
            s.powerOn = "RST";
            s.clockMode = "AUX";
        });
        gOptions[Option::ClockAux] = true;
        gClockMode = ClockMode::Master;  // last read at an earlier opening
        QStringList lost;
        if (ponLost)
            lost << "outp:pon?";
        if (clockLost)
            lost << "pons:cloc?";
        for (const QString& q : lost) {
            if (late)
                src->setSlowReply(q, 1500);
            else
                src->overrideReply(q, QByteArray(), true, 1);
        }
        frmInit w;
        QCOMPARE(QList<bool>({w.optPon[0]->isChecked(), w.optPon[1]->isChecked()}), QList<bool>({!ponLost, false}));
        QCOMPARE(QList<bool>({w.optClockMode[0]->isChecked(), w.optClockMode[1]->isChecked(),
                              w.optClockMode[2]->isChecked()}),
                 QList<bool>({false, false, !clockLost}));
        QCOMPARE(gClockMode, clockLost ? ClockMode::Master : ClockMode::Auxiliary);
        const QStringList told = dlg->messages().filter("did not answer");
        QCOMPARE(told, lost.isEmpty() ? QStringList{} : QStringList{UnansweredReadBacksText(lost)});

        src->clearLog();
        if (operatorPicks) {
            w.optPon[1]->click();
            w.optClockMode[0]->click();
        }
        w.cmdOk_Click();
        QFETCH(QStringList, sent);
        QCOMPARE(transcript(), sent);
        QVERIFY(gDialogResult);
        QCOMPARE(src->state().powerOn, QString(operatorPicks ? "RCL0" : "RST"));
        QCOMPARE(src->state().clockMode, QString(operatorPicks ? "STAN" : "AUX"));
        QCOMPARE(gClockMode, clockLost ? ClockMode::Master : ClockMode::Auxiliary);
    }

    void powerOnWithoutLinkKeepsTheClockMode()
    {
        gFirmwareRev = 1.05f;
        gClockMode = ClockMode::Auxiliary;
        gOptions[Option::ClockAux] = true;
        frmInit w;
        QVERIFY(src->log().isEmpty());
        QCOMPARE(gClockMode, ClockMode::Auxiliary);
        QVERIFY(w.optPon[0]->isChecked());
        QVERIFY(w.optClockMode[2]->isChecked());
    }

    // ------------------------------------------------------------ self-test

    void selfTestResult_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("errors");
        QTest::newRow("0 passes") << "0" << true << "";
        QTest::newRow("0 in another form passes") << "+0.000000E+00" << true << "";
        QTest::newRow("0 after a blank passes") << " 0" << true << "";
        QTest::newRow("1 fails with the error queue") << "1" << false << "\r\n-330,\"Self-test failed\"";
    }
    void selfTestResult()
    {
        QFETCH(QString, reply);
        QFETCH(bool, passed);
        QFETCH(QString, errors);
        connectLink();
        src->withState([&](EmulatedSource::State& s) {
            s.selfTest = reply;
            if (!errors.isEmpty())
                s.selfTestErrors = {{-330, "Self-test failed"}};
            s.out.outputOn = true;
            s.errors = {{-222, "Data out of range"}};  // from before; read and dropped
        });
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        gAlcMode = AlcMode::Regulate;
        gPhaseSettings[0].CurrLimit = 7.5f;
        for (auto& p : gPhaseSettings)
            p.WaveIndex = 3;

        frmSelfTest w;
        QCOMPARE(w.lblResult->text(), QString("IDLE"));
        QCOMPARE(backgroundOf(w.lblResult), QColor(192, 255, 255));
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
        w.cmdRunSelftest_Click();

        QStringList expected{"syst:err?", "syst:err?", "*cls", "outp 0", "inst:coup all", "func sin", "curr max",
                             "volt:alc on", "*idn?", "*tst?"};
        if (!passed)
            expected << QStringList(errors.isEmpty() ? 1 : 2, "syst:err?");
        expected << "curr 7.50" << "volt:alc reg";
        QCOMPARE(transcript(), expected);
        QCOMPARE(w.lblResult->text(), passed ? QString("PASS") : QString("FAIL"));
        QCOMPARE(backgroundOf(w.lblResult), passed ? QColor(0, 255, 0) : QColor(255, 0, 0));
        QCOMPARE(w.txtDisplay->toPlainText(), QString(kIdn + "\n" + kDashes + QString(errors).replace("\r\n", "\n")));
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Selftest completed."));
        QVERIFY(w.cmdRunSelftest->isEnabled());
        QCOMPARE(gOutputOn, RelayState::Open);
        for (const auto& p : gPhaseSettings)
            QCOMPARE(p.WaveIndex, 0);
        const EmulatedSource::State s = src->state();
        QVERIFY(!s.out.outputOn);
        QCOMPARE(s.out.alc, 2);
        QCOMPARE(s.out.phases[0].current, 7.5);
    }

    void selfTestRestoresThreePhaseLimits()
    {
        connectLink();
        src->setOptions(QList<int>(21, 0));
        gOptions[Option::Advanced] = false;
        gThreePhase = PhaseMode::Three;
        gAlcMode = AlcMode::Off;
        gPhaseSettings[0].CurrLimit = 1.5f;
        gPhaseSettings[1].CurrLimit = 2.25f;
        gPhaseSettings[2].CurrLimit = 3.0f;
        const SelfTestResult r = RunSelfTest();
        QVERIFY(r.passed);
        QCOMPARE(r.display, QString(kIdn + "\r\n" + kDashes));
        QCOMPARE(transcript(), (QStringList{"syst:err?", "*cls", "outp 0", "inst:coup all", "curr max", "volt:alc on",
                                          "*idn?", "*tst?", "inst:coup none", "inst:nsel 1;:curr 1.50",
                                          "inst:nsel 2;:curr 2.25", "inst:nsel 3;:curr 3.00", "volt:alc off"}));
        const EmulatedSource::State s = src->state();
        QCOMPARE(s.out.phases[0].current, 1.5);
        QCOMPARE(s.out.phases[1].current, 2.25);
        QCOMPARE(s.out.phases[2].current, 3.0);
    }

    void selfTestWithoutAnswers()
    {
        // The simulated source answers nothing: no identification, FAIL.
        const SelfTestResult r = RunSelfTest();
        QVERIFY(!r.passed);
        QCOMPARE(r.display, QString("ERROR: No response to IDN query."));
        QVERIFY(src->log().isEmpty());
    }

    // ---------------------------------------------------- front-panel display

    void displayLinesFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("16 characters") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNOP" << "";
        QTest::newRow("17 characters") << "ABCDEFGHIJKLMNOPQ" << "ABCDEFGHIJKLMNOP" << "Q";
        QTest::newRow("40 characters") << "0123456789ABCDEF0123456789abcdefghijklmn" << "0123456789ABCDEF"
                                       << "0123456789abcdefghijklmn";
    }
    void displayLinesFromReply()
    {
        QFETCH(QString, reply);
        const DisplayLines l = SplitDisplayText(reply);
        QTEST(l.line1, "line1");
        QTEST(l.line2, "line2");
    }

    void displayWindowReadsTheSource()
    {
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.displayText = "0123456789ABCDEF0123456789abcdefghijklmn";
            s.displayMode = "TEXT";
            s.displayOn = false;
        });
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        // The activation's changed selections run the options' handlers.
        QCOMPARE(transcript(), (QStringList{"disp:text?", "disp:wind:stat?", "disp:wind:stat 0", "disp:mode?",
                                          "disp:mode text"}));
        QCOMPARE(w->txtLine1->text(), QString("0123456789ABCDEF"));
        QCOMPARE(w->txtLine2->text(), QString("0123456789abcdefghijklmn"));
        QVERIFY(w->optDispState[0]->isChecked());
        QVERIFY(w->optDispMode[1]->isChecked());
        QVERIFY(w->fraDispText->isEnabled());
        QCOMPARE(w->tmrFlashDisplay->interval(), 700);
        // Typing stops at 16 characters; the longer line read stays whole.
        w->txtLine1->clear();
        QTest::keyClicks(w->txtLine1, "ABCDEFGHIJKLMNOPQRST");
        QCOMPARE(w->txtLine1->text(), QString("ABCDEFGHIJKLMNOP"));
        w->txtLine2->setFocus();
        w->txtLine2->end(false);
        QTest::keyClick(w->txtLine2, Qt::Key_Backspace);
        QCOMPARE(w->txtLine2->text(), QString("0123456789abcdefghijklm"));
        QVERIFY(!w->tmrFlashDisplay->isActive());

        // Choosing the modes by hand.
        src->clearLog();
        w->optDispMode[0]->click();
        QVERIFY(!w->fraDispText->isEnabled());
        w->optDispState[1]->click();
        QCOMPARE(transcript(), (QStringList{"disp:mode normal", "disp:wind:stat 1"}));
        const EmulatedSource::State s = src->state();
        QCOMPARE(s.displayMode, QString("NORM"));
        QVERIFY(s.displayOn);
    }

    void displayActivationWithNormalDisplay()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        QTest::qWait(50);
        // Nothing to change: only the three queries go out.
        QCOMPARE(transcript(), (QStringList{"disp:text?", "disp:wind:stat?", "disp:mode?"}));
        QVERIFY(w->optDispMode[0]->isChecked());
        QVERIFY(w->optDispState[1]->isChecked());
        QVERIFY(!w->fraDispText->isEnabled());
        QVERIFY(w->txtLine1->text().isEmpty());
        QCOMPARE(frmDisplayLCD::showModeless(), w);  // one window at most
    }

    // A display read-back the source does not answer keeps what the window
    // shows and sets nothing on the source for it; what was read is set as
    // read. The operator is told which query went unanswered.
    void displayReadBackNotAnswered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");  // after the queries
        QTest::newRow("disp:text?") << "disp:text?" << QStringList{"disp:wind:stat 0", "disp:mode text"};
        QTest::newRow("disp:wind:stat?") << "disp:wind:stat?" << QStringList{"disp:mode text"};
        QTest::newRow("disp:mode?") << "disp:mode?" << QStringList{"disp:wind:stat 0"};
    }
    void displayReadBackNotAnswered()
    {
        QFETCH(QString, query);
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.displayMode = "TEXT";
            s.displayOn = false;
            s.displayText = "HELLO";
        });
        src->overrideReply(query, QByteArray(), true, 1);
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->messages().filter("did not answer").isEmpty(), 10000);
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        QCOMPARE(dlg->messages().filter("did not answer"), QStringList{UnansweredReadBacksText({query})});
        QStringList sent;
        for (const QString& line : transcript())
            if (!line.contains('?') && !exchange::IsProbeLine(line))
                sent << line;
        QTEST(sent, "sent");
        QCOMPARE(w->optDispState[1]->isChecked(), query == "disp:wind:stat?");
        QCOMPARE(w->optDispMode[1]->isChecked(), query != "disp:mode?");
        // A mode not read shows the normal display, as the window opens:
        // the user text and Update take no input until "User Text".
        QCOMPARE(w->fraDispText->isEnabled(), query != "disp:mode?");
        QCOMPARE(w->cmdUpdate->isEnabled(), query != "disp:mode?");
        QCOMPARE(w->txtLine1->text(), QString(query == "disp:text?" ? "" : "HELLO"));
        const EmulatedSource::State s = src->state();
        QCOMPARE(s.displayMode, QString("TEXT"));
        QVERIFY(!s.displayOn);
        QCOMPARE(s.displayText, QString("HELLO"));
    }

    void displayUpdateSendsBothLines_data()
    {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stored");
        QTest::newRow("three and three") << "abc" << "xyz" << "disp:text \"abc             xyz\""
                                         << "abc             xyz";
        QTest::newRow("full lines") << "ABCDEFGHIJKLMNOP" << "0123456789abcdef"
                                    << "disp:text \"ABCDEFGHIJKLMNOP0123456789abcdef\""
                                    << "ABCDEFGHIJKLMNOP0123456789abcdef";
        QTest::newRow("quote doubled") << "say \"hi\"" << "" << "disp:text \"say \"\"hi\"\"        \""
                                       << "say \"hi\"        ";
    }
    void displayUpdateSendsBothLines()
    {
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(QString, command);
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        src->clearLog();
        w->txtLine1->setText(line1);
        w->txtLine2->setText(line2);
        w->cmdUpdate_Click();
        QCOMPARE(transcript(), QStringList{command});
        QTEST(src->state().displayText, "stored");
        QVERIFY(src->errors().isEmpty());
    }

    void displayFlashAndStop()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        src->clearLog();
        w->cmdFlash_Click();
        QCOMPARE(w->cmdFlash->text(), QString("Stop"));
        QVERIFY(w->tmrFlashDisplay->isActive());
        w->tmrFlashDisplay->stop();  // the ticks are run by hand below
        w->tmrFlashDisplay->start();
        w->tmrFlashDisplay_Timer();
        w->tmrFlashDisplay_Timer();
        QCOMPARE(transcript(), (QStringList{"disp:wind:stat 1", "disp:wind:stat 0"}));
        QVERIFY(!src->state().displayOn);
        src->clearLog();
        w->cmdFlash_Click();
        QCOMPARE(w->cmdFlash->text(), QString("Flash"));
        QVERIFY(!w->tmrFlashDisplay->isActive());
        QCOMPARE(transcript(), QStringList{"disp:wind:stat 1"});
        QVERIFY(src->state().displayOn);
    }

    void displayClosedWhileFlashingIsSwitchedOn()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        w->cmdFlash_Click();
        w->tmrFlashDisplay_Timer();
        w->tmrFlashDisplay_Timer();  // display off
        QCOMPARE(transcript().last(), QString("disp:wind:stat 0"));
        src->clearLog();
        QPointer<frmDisplayLCD> guard(w);
        w->close();
        QCOMPARE(transcript(), QStringList{"disp:wind:stat 1"});
        QVERIFY(src->state().displayOn);
        QTRY_VERIFY(guard.isNull());  // unloaded
        QVERIFY(!frmDisplayLCD::instance());
    }

    // The window closed while its activation waits for a reply (the source
    // answering late): the close box's close is input, held while the
    // exchange goes on and taken once the activation has ended. The window
    // then goes; the source gets the rest of the activation (the state and
    // mode it read, set again as they were) and nothing after it.
    void displayClosedDuringItsActivation_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("reading the display state")
            << "disp:wind:stat?" << QStringList{"disp:wind:stat 0", "disp:mode?", "disp:mode text"};
        QTest::newRow("reading the display mode") << "disp:mode?" << QStringList{"disp:mode text"};
    }
    void displayClosedDuringItsActivation()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, after);
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.displayMode = "TEXT";
            s.displayOn = false;
        });
        src->setReplyDelay(100);
        QPointer<frmDisplayLCD> guard;
        QTimer closer;
        closer.setInterval(0);
        connect(&closer, &QTimer::timeout, [&] {
            if (guard && src->log().contains(query)) {
                closer.stop();
                guard->close();
            }
        });
        guard = frmDisplayLCD::showModeless();
        closer.start();
        QTRY_VERIFY(guard.isNull());
        src->setReplyDelay(0);
        const QStringList sent = transcript();
        QCOMPARE(sent.mid(sent.indexOf(query) + 1), after);
        QCOMPARE(src->state().displayMode, QString("TEXT"));
        QVERIFY(!src->state().displayOn);
    }

    // ---------------------------------------------------- graph print setup

    void graphPrintModeRoundTrip_data()
    {
        QTest::addColumn<int>("printMode");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("border");
        QTest::newRow("0 black and white") << 0 << false << false;
        QTest::newRow("1 colour") << 1 << true << false;
        QTest::newRow("2 black and white, border") << 2 << false << true;
        QTest::newRow("3 colour, border") << 3 << true << true;
    }
    void graphPrintModeRoundTrip()
    {
        QFETCH(int, printMode);
        QFETCH(bool, colour);
        QFETCH(bool, border);
        gGraphSettings.PrintMode = printMode;
        gGraphSettings.Color = {1, 2, 3, 4};
        gGraphSettings.YMaximum = {300, 100};
        const GraphSettingsRec before = gGraphSettings;
        gDialogResult = false;
        const QPointer<frmSetup> win = openGraphSetup();
        QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& w = *win;
        QCOMPARE(w.optGP[1]->isChecked(), colour);
        QCOMPARE(w.optGP[0]->isChecked(), !colour);
        QCOMPARE(w.chkBorder->isChecked(), border);
        w.show();
        w.close();  // the window's close button
        QVERIFY(gDialogResult);
        QCOMPARE(gGraphSettings.PrintMode, printMode);
        QCOMPARE(gGraphSettings.Color, before.Color);
        QCOMPARE(gGraphSettings.YScale, before.YScale);
        QCOMPARE(gGraphSettings.YMaximum, before.YMaximum);
        QCOMPARE(gGraphSettings.Grid, before.Grid);
    }

    // A maximum is kept as a whole number held to 1 .. 1000: what the box
    // shows after Enter or at closing is what is stored; text that is no
    // number is refused, naming the box, and keeps the window open.
    void graphMaximumEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("2500 Enter") << "2500" << true << "1000" << 1000 << "";
        QTest::newRow("0 Enter") << "0" << true << "1" << 1 << "";
        QTest::newRow("letters Enter") << "abc" << true << "300" << 300
                                       << "Absolute Graph Scaling: \"abc\" is not a number.";
        QTest::newRow("12.75 closed") << "12.75" << false << "13" << 13 << "";
        QTest::newRow("letters closed") << "abc" << false << "300" << 300
                                        << "Absolute Graph Scaling: \"abc\" is not a number.";
        QTest::newRow("-5 closed") << "-5" << false << "1" << 1 << "";
        QTest::newRow("beyond 16 bits closed") << "99999" << false << "1000" << 1000 << "";
    }
    void graphMaximumEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, refusal);
        gGraphSettings.YScale = {2, 2};
        gGraphSettings.YMaximum = {300, 50};
        const QPointer<frmSetup> win = openGraphSetup();
        QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& w = *win;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.txtScale[0]->setFocus();
        w.txtScale[0]->selectAll();
        QTest::keyClicks(w.txtScale[0], typed);
        if (enter) {
            QTest::keyClick(w.txtScale[0], Qt::Key_Return);
            QVERIFY(w.isVisible());  // Enter does not close the window
        }
        gDialogResult = false;
        w.reject();  // Esc: the entries are stored all the same
        if (!refusal.isEmpty() && !enter) {
            QVERIFY(w.isVisible());  // refused at closing: nothing stored
            QVERIFY(!gDialogResult);
            w.reject();
        }
        QVERIFY(!w.isVisible());
        QTEST(w.txtScale[0]->text(), "shown");
        QTEST(gGraphSettings.YMaximum[0], "stored");
        QVERIFY(gDialogResult);
        QCOMPARE(dlg->messages(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    }

    void graphScalingAndLists()
    {
        gGraphSettings.YScale = {0, 2};
        gGraphSettings.YMaximum = {300, 50};
        gGraphSettings.Color = {1, 2, 20, 4};  // 20: not a colour of the list
        gGraphSettings.Grid = 1;
        {
            const QPointer<frmSetup> win = openGraphSetup();
            QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
            frmSetup& w = *win;
            QVERIFY(w.optScale[0]->isChecked());
            QVERIFY(!w.txtScale[0]->isEnabled());
            QVERIFY(w.optScale[3]->isChecked());
            QVERIFY(w.txtScale[1]->isEnabled());
            QCOMPARE(w.txtScale[1]->text(), QString("50"));
            QCOMPARE(w.cmbColor[0]->count(), 16);
            QCOMPARE(w.cmbColor[1]->currentText(), QString("Green"));
            QCOMPARE(w.cmbColor[2]->currentIndex(), -1);
            QCOMPARE(w.cmbGrid->currentText(), QString("Horizontal"));
            w.optScale[1]->click();
            QVERIFY(w.txtScale[0]->isEnabled());
            w.optScale[2]->click();
            QVERIFY(!w.txtScale[1]->isEnabled());
            w.txtScale[0]->setText("12.75");
            w.cmbColor[0]->setCurrentIndex(15);
            w.cmbGrid->setCurrentIndex(3);
            w.done(QDialog::Rejected);
        }
        QCOMPARE(gGraphSettings.YScale, (std::array<int, 2>{2, 0}));
        QCOMPARE(gGraphSettings.YMaximum, (std::array<int, 2>{13, 50}));
        QCOMPARE(gGraphSettings.Color, (std::array<int, 4>{15, 2, 20, 4}));
        QCOMPARE(gGraphSettings.Grid, 3);
        const QPointer<frmSetup> againWin = openGraphSetup();
        QVERIFY2(againWin, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& again = *againWin;
        QCOMPARE(again.txtScale[0]->text(), QString("13"));
        QCOMPARE(again.cmbColor[0]->currentText(), QString("White"));
    }

    // ---------------------------------------------------- program settings

    void programSettingsDelays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("message");
        QTest::newRow("12.5 to even") << "12.5" << 12 << false;
        QTest::newRow("13.5 to even") << "13.5" << 14 << false;
        QTest::newRow("letters keep") << "abc" << 25 << true;
        QTest::newRow("negative") << "-5" << -5 << false;
        QTest::newRow("beyond 16 bits keeps") << "40000" << 25 << true;
    }
    void programSettingsDelays()
    {
        QFETCH(QString, typed);
        QFETCH(bool, message);
        gCmdDelay = 25;
        gArbDownloadDelay = 250;
        gVSliderDelay = 40;
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        QCOMPARE(w.windowTitle(), QString("GUI Program Settings"));
        QCOMPARE(w.txtCmdDelay->text(), QString("25"));
        QCOMPARE(w.txtCmdDelay->toolTip(), QString("Controls bus throughput."));
        w.txtCmdDelay->setText(typed);
        w.show();
        w.close();
        QTEST(gCmdDelay, "stored");
        QCOMPARE(gArbDownloadDelay, 250);
        QCOMPARE(gVSliderDelay, 40);
        QCOMPARE(dlg->messages().size(), message ? 1 : 0);
        if (message)
            QVERIFY(dlg->messages().first().startsWith("Command delay: \"" + typed + "\""));
    }

    void programSettingsAveraging_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("64 stored") << "64" << 64;
        QTest::newRow("1 stored") << "1" << 1;
        QTest::newRow("65 keeps") << "65" << 8;
        QTest::newRow("0 keeps") << "0" << 8;
        QTest::newRow("letters keep") << "x" << 8;
        QTest::newRow("rounded") << "3.6" << 4;
    }
    void programSettingsAveraging()
    {
        QFETCH(QString, typed);
        gVoltAverage = 8;
        gCurrAverage = 8;
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        w.txtVMeasAvg->setText(typed);
        w.txtCMeasAvg->setText(typed);
        w.done(QDialog::Rejected);
        QTEST(gVoltAverage, "stored");
        QTEST(gCurrAverage, "stored");
    }

    void programSettingsDefaultsAndPreferences()
    {
        gCmdDelay = 25;
        gArbDownloadDelay = 250;
        gVSliderDelay = 40;
        gShowEntryErrors = true;
        gAutoRefresh = false;
        gVivuOption = true;
        gDialogResult = false;
        QList<bool> vivuShown;
        SetVivuFrameHook([&](bool on) { vivuShown << on; });
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        QVERIFY(w.chkDataEntryError->isChecked());
        QVERIFY(!w.chkAutoRefresh->isChecked());
        QVERIFY(w.chkVivuOption->isChecked());
        w.cmdSetDefaults_Click();
        QCOMPARE(w.txtCmdDelay->text(), QString("0"));
        QCOMPARE(w.txtArbDelay->text(), QString("300"));
        QCOMPARE(w.txtVSlider->text(), QString("0"));
        QCOMPARE(gCmdDelay, 25);  // nothing applied before closing
        QVERIFY(w.chkDataEntryError->isChecked());
        w.chkVivuOption->click();
        w.chkAutoRefresh->click();
        w.show();
        w.close();
        QCOMPARE(gCmdDelay, 0);
        QCOMPARE(gArbDownloadDelay, 300);
        QCOMPARE(gVSliderDelay, 0);
        QVERIFY(gShowEntryErrors);
        QVERIFY(gAutoRefresh);
        QCOMPARE(gVivuOption, false);
        QCOMPARE(vivuShown, QList<bool>{false});
        QVERIFY(!gDialogResult);  // this dialog does not report a result

        const QPointer<frmGuiSettings> againWin = openProgramSettings();

        QVERIFY2(againWin, "the program settings open from the measurement window's button");

        frmGuiSettings& again = *againWin;
        again.chkVivuOption->click();
        again.done(QDialog::Rejected);
        QCOMPARE(gVivuOption, true);
        QCOMPARE(vivuShown, (QList<bool>{false, true}));
    }
};

QTEST_MAIN(TestSystemDialogs)
#include "tst_systemdialogs.moc"

/*
 * Opens each dialog against the fixture's emulated source, works its controls by clicks or direct
 * handler calls, and compares what the widgets show, what the globals hold and which lines the
 * source received. Options, firmware revision and prepared replies must be set before a dialog is
 * built, because frmInit sends its queries from its constructor. Tests then clear the log, so the
 * next transcript holds only what OK or Cancel caused. Message boxes are recorded in dlg instead
 * of being waited on. setUpRow and tearDownRow frame every data row.
 */
#include "SystemDialogsFixture.h"

// The About box, model selection, power-on settings and self-test; the
// exchanges run against the emulated source over the LAN link (the display,
// graph print setup and program settings: tst_displaydialogs).
class TestSystemDialogs : public SystemDialogsFixture {
    Q_OBJECT

private slots:
    // Fixes the default locale once for the whole run, so that number texts do not vary with the
    // workstation's own language settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    // ------------------------------------------------------------ About box

    void aboutTextsFromSystemFacts_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("osVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("userShown");
        // The minor version is padded to two digits, 6.1 becoming 6.01, and the build is the third
        // part of the kernel version.
        QTest::newRow("two-digit minor") << "6.1" << "10.0.19045" << "operator" << "6.01" << "19045" << "operator";
        // A missing minor part reads as 00. The third kernel part, 0-13-amd64, counts only up to
        // its first non-digit. A user name of 31 characters is still shown.
        QTest::newRow("major only") << "10" << "6.1.0-13-amd64" << QString(31, 'u') << "10.00" << "0" << QString(31, 'u');
        // Only the low 16 bits of the build are kept: 70000 - 65536 = 4464. An empty user name
        // shows as Unspecified.
        QTest::newRow("build above 16 bits") << "22.04" << "10.0.70000" << "" << "22.04" << "4464" << "Unspecified";
        // Text without a number gives 0.00 and build 0. The user name is one character longer than
        // the longest accepted above, and is replaced as a whole, not cut.
        QTest::newRow("no version, long user") << "unknown" << "" << QString(32, 'u') << "0.00" << "0" << "Unspecified";
    }
    void aboutTextsFromSystemFacts()
    {
        QFETCH(QString, product);
        QFETCH(QString, kernel);
        QFETCH(QString, user);
        // The facts are filled in by hand, so the expected texts do not depend on the machine
        // running the test.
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
        // QTEST compares with the named column of the current row, so that column needs no QFETCH.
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
        // Here the expected texts come from the same Qt calls on the running machine, since the
        // box reads the real workstation.
        QCOMPARE(w.lblWinPlatform->text(), QSysInfo::prettyProductName());
        QCOMPARE(w.lblCPU->text(), QSysInfo::currentCpuArchitecture());
        QCOMPARE(w.lblNoProcessors->text(), QString::number(QThread::idealThreadCount()));
        // A name that is empty or longer than AboutNameMax would be shown as Unspecified, so the
        // comparison is made only for one that fits.
        const QString user = qEnvironmentVariable("USER");
        if (!user.isEmpty() && user.size() <= AboutNameMax)
            QCOMPARE(w.lblUserName->text(), user);
        // These three vary from machine to machine, so it is only checked that something is shown.
        QVERIFY(!w.lblPCName->text().isEmpty());
        QVERIFY(!w.lblWinVer->text().isEmpty());
        QVERIFY(!w.lblWinBuild->text().isEmpty());
        // Labels are looked up by object name: a renamed label makes findChild return null and the
        // test crash here. "Version:" is expected twice, once for the program and once for the
        // operating system.
        QStringList captions;
        for (const char* name : {"lblVersionLabel", "lblPlatFormLabel", "lblWinVersionLabel", "lblBuildLabel",
                                 "lblComputerName", "lblUserNameLabel", "lblCPULabel", "lblNoProcessorsLabel"})
            captions << w.findChild<QLabel*>(name)->text();
        QCOMPARE(captions, (QStringList{"Version:", "Operating System:", "Version:", "Build number:",
                                        "Computer name:", "User name:", "Processor Type:", "No of Processors:"}));
        // The icon reveals the hidden picture and author line.
        QVERIFY(w.imgApplicationIcon->isVisibleTo(&w));
        // The box is never shown in this test, so isVisible would be false for everything.
        // isVisibleTo tells whether the widget would appear along with its window.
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
        // Index 2 is not among the offered models, so its button is checked but hidden. Closing
        // without a pick must leave the index at 2.
        QTest::newRow("model not offered kept") << 2 << -1 << 2;
    }
    void modelSelectionInSimulation()
    {
        QFETCH(int, opening);
        QFETCH(int, pick);
        gModelIndex = opening;
        // Starts false, so the true expected at the end must have been set by the dialog.
        gDialogResult = false;
        frmModels w;
        QCOMPARE(w.windowTitle(), QString("Model Configuration"));
        QCOMPARE(w.fraModel->title(), QString("Supported Model Numbers:"));
        QCOMPARE(w.optModel[1]->text(), QString("Zq-B"));
        QCOMPARE(w.optModel[10]->text(), QString("Zp-A"));
        QCOMPARE(w.cmdZqSeries[0]->text(), QString("Zq/Zp Series - Single chassis"));
        QCOMPARE(w.cmdZqSeries[1]->text(), QString("Zq/Zp Series - Dual chassis"));
        QVERIFY(w.optModel[size_t(opening)]->isChecked());
        // Becomes true only if the checked button is also one the operator can see. For a model
        // not offered it has to stay false, though the button is checked.
        bool visibleSelected = false;
        for (QRadioButton* o : w.optModel)
            visibleSelected |= o->isChecked() && o->isVisibleTo(&w);
        QCOMPARE(visibleSelected, ModelOffered(opening, gManufacturer));
        if (pick >= 0)
            w.optModel[size_t(pick)]->click();
        // The window is shown first because QDialog turns a close into a reject only while it is
        // visible, and leaving the dialog is what stores the choice.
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
        // Index 100 belongs to no button that is picked here, and closing like that must not be
        // taken for a change of model.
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
        // With a source connected the index stays at its opening value in every row, whether or
        // not the change was refused.
        QCOMPARE(gModelIndex, opening);
        // A refusal turns the planted true into false and shows exactly one message. An unchanged
        // selection does neither.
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
        // The trailing blanks in the brand must not matter: it still gets the short list, without
        // indexes 10 to 12.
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
        // Buttons that are not offered still exist, hidden, so the list is built from visibility
        // and not from the number of buttons.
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
        // The source's settings are planted before the dialog is built, as its constructor reads
        // them straight away.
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
        // With the master option alone, only the master button can be chosen.
        QCOMPARE(QList<bool>({w.optClockMode[0]->isEnabled(), w.optClockMode[1]->isEnabled(),
                              w.optClockMode[2]->isEnabled()}),
                 QList<bool>({false, true, false}));
        QVERIFY(w.fraClockMode->isVisibleTo(&w));
        QCOMPARE(w.settingsFrameTwips(), 3975);

        // Drops the two opening queries, so the transcript below holds only what OK sends.
        src->clearLog();
        gDialogResult = false;
        w.optPon[0]->click();
        w.cmdOk_Click();
        // Each setting is followed by a read of the error queue. The clock mode is sent too,
        // although only the power-on choice was clicked.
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
        // The source reports standard mode, whose button is checked but disabled by the master
        // option. OK then sends the power-on line alone and leaves the clock mode as it is.
        QTest::newRow("master option, standard disabled") << true << false << "stan" << ClockMode::Standalone << QList<bool>{false, true, false}
                                                          << QStringList{"outp:pon rst", "syst:err?"};
        // The long form of the reply is understood as well, while the line sent back uses the
        // short form, mast.
        QTest::newRow("master in capitals") << true << false << "MASTER" << ClockMode::Master << QList<bool>{false, true, false}
                                            << QStringList{"outp:pon rst", "syst:err?", "pons:cloc mast", "syst:err?"};
        QTest::newRow("aux in lower case") << false << true << "aux" << ClockMode::Auxiliary << QList<bool>{true, false, true}
                                           << QStringList{"outp:pon rst", "syst:err?", "pons:cloc aux", "syst:err?"};
        // With both options fitted the auxiliary one decides: the same buttons are enabled as with
        // that option alone, and master is not among them.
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
        // The reply has to be replaced before the dialog is built, or its constructor would read
        // the emulator's own clock mode.
        src->overrideReply("pons:cloc?", reply.toLatin1());
        gOptions[Option::ClockMaster] = master;
        gOptions[Option::ClockAux] = aux;
        frmInit w;
        QTEST(gClockMode, "mode");
        QFETCH(ClockMode, mode);
        // The stored number of a clock mode is also the index of its button: 0 standard, 1 master,
        // 2 auxiliary.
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
        // Planted so that the fall back to Standalone shows. At revision 0.02 the clock mode is
        // not even asked for, and the stored one is reset.
        gClockMode = ClockMode::Auxiliary;
        frmInit w;
        QCOMPARE(transcript(), QStringList{"outp:pon?"});
        QCOMPARE(gClockMode, ClockMode::Standalone);
        QVERIFY(w.optPon[0]->isChecked());  // the emulator answers "RST"
        QVERIFY(!w.fraClockMode->isVisibleTo(&w));
        // The frame has another size than the 3975 expected when the clock choice is visible.
        QCOMPARE(w.settingsFrameTwips(), 5575);
        src->clearLog();
        w.optPon[1]->click();
        w.cmdOk_Click();
        // No clock line goes out: on this firmware OK sends only the power-on setting.
        QCOMPARE(transcript(), (QStringList{"outp:pon rcl0", "syst:err?"}));
        QCOMPARE(src->state().powerOn, QString("RCL0"));
    }

    void powerOnCancelSendsNothing()
    {
        connectLink();
        frmInit w;
        src->clearLog();
        // Starts true, so the false checked after Cancel must come from the handler.
        gDialogResult = true;
        w.optPon[1]->click();
        w.cmdCancel_Click();
        QVERIFY(!gDialogResult);
        QVERIFY(transcript().isEmpty());
        // The click on the other option changed only the dialog; the source still has the value it
        // started with.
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
        // Nothing was read and nothing chosen, so OK sends no line at all, yet still closes with a
        // true result.
        QTest::newRow("both unanswered") << true << true << false << QStringList{} << false;
        // The answer arrives after 1.5 s, when the 1 s wait is over, and counts as missing. It
        // must not be taken for the reply to the clock query that follows, which still has to read
        // auxiliary.
        QTest::newRow("outp:pon? late") << true << false << false << QStringList{"pons:cloc aux", "syst:err?"}
                                        << true;
        QTest::newRow("both unanswered, operator picks")
            << true << true << true << QStringList{"outp:pon rcl0", "syst:err?", "pons:cloc stan", "syst:err?"}
            << false;
        // The control row: with both answers in, OK sends both settings back unchanged.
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
        // The clock lives in an optional declared outside this condition, so once created it stays
        // in force to the end of the test, through OK as well.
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
        // A lost reply leaves both buttons unchecked, instead of showing a default that OK would
        // then write to the source.
        QCOMPARE(QList<bool>({w.optPon[0]->isChecked(), w.optPon[1]->isChecked()}), QList<bool>({!ponLost, false}));
        QCOMPARE(QList<bool>({w.optClockMode[0]->isChecked(), w.optClockMode[1]->isChecked(),
                              w.optClockMode[2]->isChecked()}),
                 QList<bool>({false, false, !clockLost}));
        QCOMPARE(gClockMode, clockLost ? ClockMode::Master : ClockMode::Auxiliary);
        const QStringList told = dlg->messages().filter("did not answer");
        // Two lost queries are named together in one message, not in one message each.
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
        // What was not sent is still as planted, RST and AUX: a setting that could not be read is
        // not overwritten.
        QCOMPARE(src->state().clockMode, QString(operatorPicks ? "STAN" : "AUX"));
        // The stored mode follows what was read, not what was sent: in the row where the operator
        // picks standard, the source gets STAN while the global stays Master.
        QCOMPARE(gClockMode, clockLost ? ClockMode::Master : ClockMode::Auxiliary);
    }

    // Without a link there is nothing to read, so the stored clock mode is kept and its button
    // checked. That differs from old firmware on a link, where it falls back to Standalone.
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
        // The reply is judged by its numeric value and not by its text, so zero in exponent form
        // passes like a plain 0.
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
            // The output starts closed, at the source and in the global below, so the test can see
            // the run open it.
            s.out.outputOn = true;
            s.errors = {{-222, "Data out of range"}};  // from before; read and dropped
        });
        // This option brings the "func sin" line into the run. The three-phase test below has it
        // off, and its transcript lacks the line.
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        // The loop mode, the current limit and the wave indexes are planted away from what the run
        // sets, so that restored values can be told from changed ones.
        gAlcMode = AlcMode::Regulate;
        gPhaseSettings[0].CurrLimit = 7.5f;
        for (auto& p : gPhaseSettings)
            p.WaveIndex = 3;

        frmSelfTest w;
        QCOMPARE(w.lblResult->text(), QString("IDLE"));
        QCOMPARE(backgroundOf(w.lblResult), QColor(192, 255, 255));
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
        w.cmdRunSelftest_Click();

        // The queue is read until it is empty: the first read takes the old -222 entry, the second
        // finds nothing more. Only then come *cls, the opened output and the test conditions, so
        // an old error cannot be blamed on the self-test.
        QStringList expected{"syst:err?", "syst:err?", "*cls", "outp 0", "inst:coup all", "func sin", "curr max",
                             "volt:alc on", "*idn?", "*tst?"};
        // A failure reads the queue again until it is empty: one queued error takes two reads, an
        // empty queue one. A pass reads nothing.
        if (!passed)
            expected << QStringList(errors.isEmpty() ? 1 : 2, "syst:err?");
        // The limit and the loop mode are put back whether the test passed or failed, the limit
        // with two decimals: 7.5 goes out as 7.50.
        expected << "curr 7.50" << "volt:alc reg";
        QCOMPARE(transcript(), expected);
        QCOMPARE(w.lblResult->text(), passed ? QString("PASS") : QString("FAIL"));
        QCOMPARE(backgroundOf(w.lblResult), passed ? QColor(0, 255, 0) : QColor(255, 0, 0));
        // The result text breaks its lines with CR LF, but toPlainText returns bare line feeds, so
        // the expected errors are converted first.
        QCOMPARE(w.txtDisplay->toPlainText(), QString(kIdn + "\n" + kDashes + QString(errors).replace("\r\n", "\n")));
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Selftest completed."));
        QVERIFY(w.cmdRunSelftest->isEnabled());
        // The output is not closed again after the run. The wave indexes likewise stay at 0,
        // matching the sine the run selected, and are not put back to 3.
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
        // All 21 options are off at the source as well, in step with the option cleared in the
        // program's own flags.
        src->setOptions(QList<int>(21, 0));
        gOptions[Option::Advanced] = false;
        gThreePhase = PhaseMode::Three;
        gAlcMode = AlcMode::Off;
        // Three different limits, so a value restored to the wrong phase would show.
        gPhaseSettings[0].CurrLimit = 1.5f;
        gPhaseSettings[1].CurrLimit = 2.25f;
        gPhaseSettings[2].CurrLimit = 3.0f;
        const SelfTestResult r = RunSelfTest();
        QVERIFY(r.passed);
        QCOMPARE(r.display, QString(kIdn + "\r\n" + kDashes));
        // The run couples the phases to raise every limit at once, then uncouples them, because
        // each phase must get its own limit back by number. With no old error waiting, a single
        // queue read is enough at the start.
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
        // Silence counts as a failure and not as a pass, and the display then holds only the
        // missing identification, without the line of dashes.
        QVERIFY(!r.passed);
        QCOMPARE(r.display, QString("ERROR: No response to IDN query."));
        QVERIFY(src->log().isEmpty());
    }

};

QTEST_MAIN(TestSystemDialogs)
#include "tst_systemdialogs.moc"

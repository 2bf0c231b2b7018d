/*
 * Runs the File menu commands New, Save, Save As and a cancelled Open, and the load at start-up,
 * against scripted dialogs. A test puts a known setup in the global state, queues file names and
 * yes/no answers in dlg, and then runs a command through outcome(). Afterwards it compares the
 * dialogs recorded in dlg->shown, the bytes on disk, the name the Panel remembers and the global
 * state. The answers have to be queued before the command runs, because the command asks for them
 * while it runs. Tests that involve the source call connectLan() first and check its command log.
 */
#include "SetupFilesFixture.h"

// The setup files through the File menu, and the setup loaded at start-up.
class TestSetupFileMenu : public SetupFilesFixture {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every data row, not once per function, so a row
    // begins with a fresh setUpRow().
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }
    // ------------------------------------------------------- File menu

    void saveAsNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("extension added") << "setup" << "setup.stp";
        QTest::newRow("own extension kept") << "setup.txt" << "setup.txt";
        // The only point is in the folder part, and it still counts: the name is written without
        // ".stp".
        QTest::newRow("point in a folder name") << "my.dir/setup" << "my.dir/setup";
    }
    void saveAsNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // The search for a point covers the whole path, so a folder such as "/tmp/a.b" would turn
        // the extension off for the plain "setup" row as well, and its expected name would not
        // match.
        if (dir->path().contains('.'))
            QSKIP("the temporary folder's name holds a point");
        QVERIFY(QDir(dir->path()).mkdir("my.dir"));
        ApplySetupToState(goodSetup());
        Panel w;
        dlg->files = {tmp(chosen)};
        QVERIFY(outcome(FileSaveAs, w.panel));
        QCOMPARE(w.fileName, tmp(written));
        // Compared byte by byte, so separators, line ends and number format count as well as the
        // values.
        QCOMPARE(readAll(tmp(written)), readAll(fixture("good.stp")));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("save"));
        QCOMPARE(dlg->shown[0].text, QString("Save Steady State As ..."));
        QCOMPARE(dlg->shown[0].file.filter, QString("Setup (*.stp)|*.STP|All Files (*.*)|*.*"));
        QCOMPARE(dlg->shown[0].file.filterIndex, 1);
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes replaces it") << true;
    }
    void overwriteQuestion()
    {
        QFETCH(bool, yes);
        ApplySetupToState(goodSetup());
        QVERIFY(writeFile(tmp("old.stp"), "old"));
        Panel w;
        w.fileName = "previous.stp";
        dlg->files = {tmp("old.stp")};
        dlg->answers = {yes};
        QCOMPARE(outcome(FileSaveAs, w.panel), yes);
        // The save dialog comes first and the question second, which is why the question is looked
        // up at index 1.
        QCOMPARE(dlg->shown.size(), 2);
        QCOMPARE(dlg->shown[1].text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        QCOMPARE(dlg->shown[1].icon, MsgIcon::Question);
        QCOMPARE(readAll(tmp("old.stp")), yes ? readAll(fixture("good.stp")) : QByteArray("old"));
        QCOMPARE(w.fileName, yes ? tmp("old.stp") : QString("previous.stp"));
    }

    void cancelledDialogsDoNothing_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("save as") << false;
    }
    void cancelledDialogsDoNothing()
    {
        QFETCH(bool, open);
        ApplySetupToState(goodSetup());  // no zero-current question
        Panel w;
        w.fileName = "keep.stp";
        const SetupRecord before = SetupFromState();
        QVERIFY(!(open ? outcome(FileOpen, w.panel) : outcome(FileSaveAs, w.panel)));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString(open ? "open" : "save"));
        QCOMPARE(w.fileName, QString("keep.stp"));
        QCOMPARE(w.refreshes, 0);
        QCOMPARE(SetupFromState(), before);
    }

    void saveGoesToTheRememberedFile()
    {
        ApplySetupToState(goodSetup());
        Panel w;
        w.fileName = tmp("remembered.stp");
        QVERIFY(outcome(FileSave, w.panel));
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(readAll(tmp("remembered.stp")), readAll(fixture("good.stp")));
    }

    void zeroCurrentQuestion_data()
    {
        QTest::addColumn<PhaseMode>("three");
        QTest::addColumn<int>("zeroPhase");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("written");
        QTest::newRow("single phase, A zero, No")
            << PhaseMode::Single << 0 << "x.stp" << QList<bool>{false} << QStringList{"question"} << kZeroOne << false;
        // In single-phase mode only phase A's limit counts; a zero in phase B, index 1, is passed
        // over without a question.
        QTest::newRow("single phase, only B zero: not asked")
            << PhaseMode::Single << 1 << "x.stp" << QList<bool>{} << QStringList{} << QString() << true;
        QTest::newRow("three phases, C zero, Yes")
            << PhaseMode::Three << 2 << "x.stp" << QList<bool>{true} << QStringList{"question"} << kZeroMany << true;
        // Without a name, Save goes on to Save As. The question is asked once in each of the two,
        // so two answers must be queued before the save dialog is reached.
        QTest::newRow("no file name: asked twice, then the save dialog")
            << PhaseMode::Three << 1 << QString() << QList<bool>{true, true} << QStringList{"question", "question", "save"}
            << kZeroMany << true;
        // The second No ends the command before the save dialog opens, so no "save" entry is
        // recorded and the name stays empty.
        QTest::newRow("no file name, No the second time")
            << PhaseMode::Three << 1 << QString() << QList<bool>{true, false} << QStringList{"question", "question"} << kZeroMany
            << false;
    }
    void zeroCurrentQuestion()
    {
        QFETCH(PhaseMode, three);
        QFETCH(int, zeroPhase);
        QFETCH(QString, fileName);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, kinds);
        QFETCH(QString, question);
        QFETCH(bool, written);
        ApplySetupToState(goodSetup());
        gThreePhase = three;
        gPhaseSettings[size_t(zeroPhase)].CurrLimit = 0;
        Panel w;
        w.fileName = fileName.isEmpty() ? QString() : tmp(fileName);
        for (bool a : answers)
            dlg->answers.push_back(a);
        // Queued for every row but used just where the save dialog opens; the other rows write to
        // the remembered name or write nothing.
        dlg->files = {tmp("x.stp")};
        QCOMPARE(outcome(FileSave, w.panel), written);
        QStringList shownKinds;
        for (const auto& s : dlg->shown) {
            shownKinds << s.kind;
            if (s.kind == "question") {
                QCOMPARE(s.text, question);
                QCOMPARE(s.icon, MsgIcon::Question);
                QCOMPARE(s.caption, QString("Torvimo"));
            }
        }
        QCOMPARE(shownKinds, kinds);
        QCOMPARE(QFile::exists(tmp("x.stp")), written);
        // The condition groups as (written or a name given) ? x.stp : empty. In the first row
        // nothing is written, yet the name set beforehand stays; in the last row there was no name
        // and none is gained.
        QCOMPARE(w.fileName, written || !fileName.isEmpty() ? tmp("x.stp") : QString());
    }

    void failedSaveKeepsTheName()
    {
        // A plain file stands where the path needs a folder, so writing "plain/setup.stp" fails
        // without relying on access rights.
        QVERIFY(writeFile(tmp("plain"), "not a folder"));
        ApplySetupToState(goodSetup());
        Panel w;
        w.fileName = "keep.stp";
        dlg->files = {tmp("plain/setup.stp")};
        QVERIFY(!outcome(FileSaveAs, w.panel));
        QCOMPARE(w.fileName, QString("keep.stp"));
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages()[0].startsWith("Cannot write " + tmp("plain/setup.stp")));
        QCOMPARE(dlg->shown.last().icon, MsgIcon::Information);
        QCOMPARE(readAll(tmp("plain")), QByteArray("not a folder"));
    }

    void newWithoutLink_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes resets") << true;
        QTest::newRow("No changes nothing") << false;
    }
    void newWithoutLink()
    {
        QFETCH(bool, yes);
        // Has to exist before FileNew runs, since the wait of at least 3000 ms is read from it
        // below.
        FakeClock clock;
        ApplySetupToState(goodSetup());
        Panel w;
        w.fileName = "current.stp";
        dlg->answers = {yes};
        QCOMPARE(outcome(FileNew, w.panel), yes);
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text, QString("This operation will reset the AC source and erase\r\n"
                                             "all settings. Are you sure you want to continue ?"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Question);
        if (!yes) {
            QCOMPARE(SetupFromState(), goodSetup());
            QCOMPARE(w.fileName, QString("current.stp"));
            QCOMPARE(w.refreshes, 0);
            QVERIFY(statusTexts.isEmpty());
            return;
        }
        // The good setup holds 400 Hz and mode code 2, so 60 and Ac can only come from the reset.
        // The 240 degrees of phase B are the same before and after.
        QCOMPARE(gFrequency, 60.f);
        QCOMPARE(gOutputMode, OutputMode::Ac);
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.f);
        QVERIFY(clock.ms >= 3000);
        QCOMPARE(statusTexts, QStringList({"Waiting for AC source to reset", "Ready..."}));
        QCOMPARE(pointers, QList<bool>({true, false}));
        QCOMPARE(w.refreshes, 1);
        // The refresh ran while the panel was marked not ready; the flag is set back only
        // afterwards.
        QCOMPARE(w.readyDuringRefresh, std::optional<bool>(false));
        QCOMPARE(w.panelReady, true);
        QVERIFY(w.fileName.isEmpty());
    }

    void newWithLinkResetsAndReadsBack()
    {
        connectLan();
        src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
        gFrequency = 400;
        Panel w;
        w.fileName = "current.stp";
        dlg->answers = {true};
        QVERIFY(outcome(FileNew, w.panel));
        // the reset, then the read-back of the single-phase source
        QCOMPARE(src->log(), (QStringList{"*rst", "syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                          "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?",
                                          "volt:alc?", "outp?", "curr:prot:del?", "syst:conf:nout?", "trac:cat?",
                                          "inst:nsel 1;:func:csin? thd", "inst:nsel 1", "volt?", "func?",
                                          "func:csin? thd", "curr?", "phas?", "volt? max"}));
        QCOMPARE(gFrequency, 60.f);  // read back from the reset source
        // Just the first two texts are compared, so whatever the read-back reports after them is
        // left open.
        QCOMPARE(statusTexts.mid(0, 2), QStringList({"Waiting for AC source to reset", "Ready..."}));
        QCOMPARE(w.refreshes, 1);
        QVERIFY(w.fileName.isEmpty());
    }

    // ---------------------------------------------------------- start-up

    void startupSetup_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("messages");
        QTest::newRow("good file: loaded, sent twice, remembered") << "good.stp" << true << 0;
        QTest::newRow("other model: refused, nothing sent") << "other_model.stp" << false << 1;
        // Unlike File Open, which reports a file that cannot be opened, start-up gives no message
        // here.
        QTest::newRow("no such file: silently ignored") << "missing.stp" << false << 0;
    }
    void startupSetup()
    {
        QFETCH(QString, fixtureName);
        QFETCH(bool, taken);
        QFETCH(int, messages);
        connectLan();
        src->setThreePhase(true);
        // good.stp is a three-phase setup, and with a phase limit of 0 the reader would refuse it
        // as not fit for a single-phase model.
        gPhaseLimit = 120;
        const QString path = fixtureName == "missing.stp" ? tmp(fixtureName) : fixture(fixtureName);
        Panel w;
        QCOMPARE(LoadStartupSetup(path, w.panel), taken);
        QCOMPARE(dlg->messages().size(), messages);
        if (!taken) {
            QVERIFY(w.fileName.isEmpty());
            QCOMPARE(w.refreshes, 0);
            verifyNothingSent();
            return;
        }
        // Loading sends the file; start-up sends the whole state once more.
        QVERIFY(src->waitForLog(int(2 * kGoodSetupTranscript.size())));
        QCOMPARE(src->log(), kGoodSetupTranscript + kGoodSetupTranscript);
        // LoadSetupFile leaves the remembered name to its caller; on this path the start-up load
        // stores it.
        QCOMPARE(w.fileName, path);
        QCOMPARE(SetupFromState(), goodSetup());
    }
};

QTEST_MAIN(TestSetupFileMenu)
#include "tst_setupfilemenu.moc"

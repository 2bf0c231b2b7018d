#include "ListFixture.h"
#include <transients/MacroEngine.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace macro;

class TstMacro : public QObject {
    Q_OBJECT
private slots:
    void runsEveryDirectiveAgainstTheSource()
    {
        ListFixture fx;
        QTemporaryDir dir;
        fx.dlg->inputs.push_back(QString("100"));
        fx.dlg->answers.push_back(true);   // OK on the operator prompt
        MacroRunner m;
        m.macroFolder = dir.path();
        m.entries = {"' comment # not a directive",
                     "volt 120",
                     "#READ(volt?)",
                     "#WRITE(volt )",
                     "#INPUT(Enter voltage,volt)",
                     "#DELAY 2",
                     "#SAVE(log.txt,volt?)",
                     "#PROMPT(Connect load)",
                     "#STOP ON ERROR",
                     "*RST",
                     "#HALT",
                     "volt 50"};
        m.selected = 0;
        const quint64 t0 = fx.clock->ms;
        m.RunMacro();
        QCOMPARE(fx.log(), (QStringList{"volt 120", "volt? ", "volt 120", "volt 100", "volt? ",
                                        "syst:err? ", "*RST"}));
        QCOMPARE(m.lastReadReply, QString("120"));
        QVERIFY(fx.clock->ms - t0 >= 7000);   // the 2 s delay and the 5 s reset wait
        QCOMPARE(m.selected, 11);             // halted: the entry after the halt is selected
        QCOMPARE(m.status, QString("Execution completed."));
        QFile log(dir.filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("6             volt?         100\r\n"));
        QCOMPARE(fx.dlg->shown.at(0).text, QString("Enter voltage"));
        QCOMPARE(fx.dlg->shown.at(1).caption, QString("Operator Prompt #7"));
    }

    // A READ that got no reply leaves nothing for a WRITE to send: the
    // command does not go out without its value, the response says so, and
    // the macro goes on. A READ answered again lets the WRITE send.
    void writeAfterAnUnansweredReadSendsNothing()
    {
        ListFixture fx;
        fx.bus->setMaxWaitMs(5);
        MacroRunner m;
        m.entries = {"volt 120", "#READ(volt?)", "#WRITE(volt )", "volt 100", "#READ(volt?)", "#WRITE(volt )"};
        QStringList responses;
        m.changed = [&] { responses << m.response; };
        m.selected = 0;
        fx.src->overrideReply("volt?", QByteArray(), true, 1);
        m.RunMacro();
        QCOMPARE(fx.log(), (QStringList{"volt 120", "volt? ", "volt 100", "volt? ", "volt 100"}));
        QVERIFY(responses.contains("Not sent: the last READ got no reply."));
        QCOMPARE(m.lastReadReply, QString("100"));
        QCOMPARE(m.status, QString("Execution completed."));
        QVERIFY(fx.dlg->shown.isEmpty());
    }

    void cancelledPromptAbortsAndReselectsStart()
    {
        ListFixture fx;
        MacroRunner m;
        m.entries = {"volt 10", "#PROMPT(Connect load)", "volt 20"};
        m.selected = 0;
        m.RunMacro();   // no scripted answer: Cancel
        QCOMPARE(fx.dlg->okCancelAt, QList<qsizetype>{0});  // the prompt has OK and Cancel
        QCOMPARE(fx.log(), QStringList{"volt 10"});
        QVERIFY(m.abortRequested);
        QCOMPARE(m.selected, 0);
        QCOMPARE(m.status, QString("Execution aborted by user."));
    }

    // A halt ends the run as planned, in a single pass or in loop mode: the
    // entry after it is selected and the run is reported completed.
    void statusSaysHowTheRunEnded_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("runs to the end") << QStringList{"volt 10", "volt 20"} << 0 << false
                                         << QStringList{"volt 10", "volt 20"} << 0 << "Execution completed.";
        QTest::newRow("halt") << QStringList{"volt 10", "#HALT", "volt 20"} << 0 << false
                              << QStringList{"volt 10"} << 2 << "Execution completed.";
        QTest::newRow("halt in loop mode") << QStringList{"volt 10", "volt 20", "#HALT"} << 1 << true
                                           << QStringList{"volt 20"} << 2 << "Execution completed.";
    }
    void statusSaysHowTheRunEnded()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, start);
        QFETCH(bool, loop);
        QFETCH(QStringList, sent);
        QFETCH(int, selected);
        QFETCH(QString, status);
        ListFixture fx;
        MacroRunner m;
        m.entries = entries;
        m.selected = start;
        m.loop = loop;
        m.RunMacro();
        QCOMPARE(fx.log(), sent);
        QCOMPARE(m.selected, selected);
        QCOMPARE(m.status, status);
        QVERIFY(!m.haltRequested);
    }

    // Only a line that starts with "#" is a directive; a "#" later in the
    // line leaves it a command sent as it stands.
    void directiveOnlyAtTheStart_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("directive");
        QTest::newRow("hash at start") << "#HALT" << true;
        QTest::newRow("blank then hash") << "  #HALT" << true;
        QTest::newRow("hash later") << "volt 120 # set" << false;
        QTest::newRow("no hash") << "DELAY 3" << false;
    }
    void directiveOnlyAtTheStart()
    {
        QFETCH(QString, entry);
        QFETCH(bool, directive);
        QCOMPARE(IsDirective(entry), directive);
    }

    void commandWithHashIsSentWhole()
    {
        ListFixture fx;
        MacroRunner m;
        m.entries = {"volt 120 # set", "DELAY 3"};
        m.selected = 0;
        m.ExecuteMacroEntry(0);
        m.ExecuteMacroEntry(1);
        QCOMPARE(fx.log(), (QStringList{"volt 120 # set", "DELAY 3"}));
    }

    void longWaits_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("ms");
        QTest::newRow("reset") << "*rst" << true << 5000;
        QTest::newRow("self test wins") << "*RST;*TST" << true << 10000;
        QTest::newRow("save") << "*SAV 3" << true << 2000;
        QTest::newRow("plain") << "volt 1" << false << 2000;
    }
    void longWaits()
    {
        QFETCH(QString, entry);
        QFETCH(bool, active);
        QFETCH(int, ms);
        QCOMPARE(LongWaitFor(entry).active, active);
        QCOMPARE(LongWaitFor(entry).ms, ms);
    }

    void resultLinesUsePrintZones()
    {
        QCOMPARE(ResultFileLine(3, "volt?", "115.0"), QString("3             volt?         115.0"));
        QCOMPARE(ResultFileLine(12, "abcdefghijklmn", ""), QString("12            abcdefghijklmn              "));
    }

    // A save directive writes the file it names: a relative name beside the
    // macro, or in the per-user data folder while the macro is unsaved; an
    // absolute name where it says. Only what cannot be written is refused,
    // with the reason, and then the query is not sent either.
    void resultFiles_data()
    {
        QTest::addColumn<bool>("saved");        // the macro has a folder
        QTest::addColumn<QString>("name");      // as the directive names it; @ = the other folder
        QTest::addColumn<QString>("written");   // file that gets the line, relative to its folder; "" = none
        QTest::addColumn<QString>("response");  // the response label afterwards
        QTest::newRow("beside the macro") << true << "log.txt" << "macro/log.txt" << "";
        QTest::newRow("a subfolder, written with backslashes") << true << "sub\\log.txt" << "macro/sub/log.txt" << "";
        QTest::newRow("a step up out of the macro's folder") << true << "..\\up.txt" << "up.txt" << "";
        QTest::newRow("an absolute name elsewhere") << true << "@/abs.txt" << "other/abs.txt" << "";
        QTest::newRow("unsaved macro: the per-user data folder") << false << "log.txt" << "data/log.txt" << "";
        QTest::newRow("a folder that does not exist")
            << true << "missing\\log.txt" << ""
            << "Result file refused: missing\\log.txt (the folder %1/macro/missing does not exist)";
        QTest::newRow("a name that is a folder") << true << "sub" << ""
                                                 << "Result file refused: sub (%1/macro/sub is a folder)";
        QTest::newRow("a file standing where a folder is named")
            << true << "plain.txt/log.txt" << ""
            << "Result file refused: plain.txt/log.txt (the folder %1/macro/plain.txt does not exist)";
        QTest::newRow("no name") << true << " " << "" << "Result file refused:   (no file name given)";
    }
    void resultFiles()
    {
        QFETCH(bool, saved);
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QString, response);
        QTemporaryDir dir;
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        for (const char* sub : {"macro/sub", "other", "data"})
            QVERIFY(QDir(base).mkpath(sub));
        QFile plain(base + "/macro/plain.txt");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QByteArray dataDir = qgetenv("TORVIMO_DATA_DIR");
        qputenv("TORVIMO_DATA_DIR", (base + "/data").toLocal8Bit());

        ListFixture fx;
        MacroRunner m;
        m.macroFolder = saved ? base + "/macro" : QString();
        name.replace('@', base + "/other");
        m.entries = {"volt 120", "#SAVE(" + name + ",volt?)"};
        m.ExecuteMacroEntry(0);
        m.ExecuteMacroEntry(1);
        m.ExecuteMacroEntry(1);   // a second result is appended
        qputenv("TORVIMO_DATA_DIR", dataDir);

        QCOMPARE(m.response, response.arg(base));
        QStringList files;
        QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(base.size() + 1);
        files.removeOne("macro/plain.txt");
        if (written.isEmpty()) {
            QCOMPARE(fx.log(), QStringList{"volt 120"});
            QCOMPARE(files, QStringList{});
            return;
        }
        QCOMPARE(fx.log(), (QStringList{"volt 120", "volt? ", "volt? "}));
        QCOMPARE(files, QStringList{written});
        QFile f(base + "/" + written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("1             volt?         120\r\n"
                                         "1             volt?         120\r\n"));
    }

    void macroFilesRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("m.txt");
        const QStringList entries = {"volt 120", "#DELAY 1", "' note"};
        QVERIFY(SaveMacroFile(path, entries));
        QCOMPARE(LoadMacroFile(path), std::optional<QStringList>(entries));
        // Empty lines are dropped; a last line without its line end is kept.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("volt 1\r\n\r\n\nfreq 50\r\n#HALT");
        f.close();
        QCOMPARE(LoadMacroFile(path), std::optional<QStringList>(QStringList{"volt 1", "freq 50", "#HALT"}));
        QVERIFY(!LoadMacroFile(dir.filePath("none.txt")));
    }
};

QTEST_MAIN(TstMacro)
#include "tst_macro.moc"

#include "ListFixture.h"
#include <transients/MacroEngine.h>
#include <QDir>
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
        QCOMPARE(m.status, QString("Execution halted at entry #10."));
        QFile log(dir.filePath("log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("6             volt?         100\r\n"));
        QCOMPARE(fx.dlg->shown.at(0).text, QString("Enter voltage"));
        QCOMPARE(fx.dlg->shown.at(1).caption, QString("Operator Prompt #7"));
    }

    void cancelledPromptAbortsAndReselectsStart()
    {
        ListFixture fx;
        MacroRunner m;
        m.entries = {"volt 10", "#PROMPT(Connect load)", "volt 20"};
        m.selected = 0;
        m.RunMacro();   // no scripted answer: Cancel
        QCOMPARE(fx.log(), QStringList{"volt 10"});
        QVERIFY(m.abortRequested);
        QCOMPARE(m.selected, 0);
        QCOMPARE(m.status, QString("Execution aborted by user."));
    }

    // The status line says how the run ended: a halted run is not reported
    // as completed, in a single pass or in loop mode.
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
                              << QStringList{"volt 10"} << 2 << "Execution halted at entry #1.";
        QTest::newRow("halt in loop mode") << QStringList{"volt 10", "volt 20", "#HALT"} << 1 << true
                                           << QStringList{"volt 20"} << 2 << "Execution halted at entry #2.";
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

    // Save directives write only inside the macro's folder.
    void resultFileStaysInTheMacroFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString base = QFileInfo(dir.path()).canonicalFilePath();
        QCOMPARE(ResolveResultFile(dir.path(), "log.txt"), std::optional<QString>(base + "/log.txt"));
        QCOMPARE(ResolveResultFile(dir.path(), "sub\\log.txt"), std::optional<QString>(base + "/sub/log.txt"));
        QCOMPARE(ResolveResultFile(dir.path(), "sub/../log.txt"), std::optional<QString>(base + "/log.txt"));
        QCOMPARE(ResolveResultFile(dir.path(), base + "/abs.txt"), std::optional<QString>(base + "/abs.txt"));
        QVERIFY(!ResolveResultFile(dir.path(), "../escape.txt"));
        QVERIFY(!ResolveResultFile(dir.path(), "/tmp/elsewhere.txt"));
        QVERIFY(!ResolveResultFile(dir.path(), "missing/log.txt"));
        QVERIFY(!ResolveResultFile(QString(), "log.txt"));
        QVERIFY(QFile::link("/tmp", dir.filePath("out")));
        QVERIFY(!ResolveResultFile(dir.path(), "out/log.txt"));

        ListFixture fx;
        MacroRunner m;
        m.macroFolder = dir.path();
        m.entries = {"#SAVE(../escape.txt,volt?)"};
        m.ExecuteMacroEntry(0);
        QVERIFY(fx.log().isEmpty());
        QVERIFY(!QFile::exists(QDir(dir.path()).absoluteFilePath("../escape.txt")));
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

/*
 * Follows traced lines from TraceLine into the BusTrace store and the frmViewer list, and from
 * there to the clipboard or a trace file. Saving asks for a name, then for leave to overwrite an
 * existing file, and then writes the header and the selected lines. ScriptedDialogs stands in for
 * the user: a test queues file names and answers before it triggers a menu, and reads afterwards
 * what was shown. The two gMonitor flags, the trace store and the viewer instance are global, so
 * init() brings them back to a known state before each test row.
 */
#include <QtTest>
#include <QAction>
#include <QClipboard>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <core/BusTrace.h>
#include <core/SourceState.h>
#include <core/TraceFile.h>
#include <core/ui/frmViewer.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <csignal>
#include <sys/resource.h>

// The bus monitor: trace files, the save dialog, copying, and how closing the
// window affects tracing.
class TestBusMonitor : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dlg;
    // Shared by all tests of the run, so each test that writes uses file names of its own; a
    // leftover file would bring up the overwrite question.
    QTemporaryDir tmp;
    // A fixed time makes the header line predictable. It prints month first, as 02-03-2026.
    const QDateTime when{QDate(2026, 2, 3), QTime(14, 5, 9)};

    // What the command services do: trace only while the filter is on.
    static void sendCommand(const QString& cmd)
    {
        if (gMonitorCommands)
            TraceLine(cmd);
    }
    static void reply(const QString& r)
    {
        if (gMonitorResponses)
            TraceLine("<-- " + r);
    }
    // Deferred deletes normally wait for the event loop, which does not run between the statements
    // of a test. Sending them by hand makes a closed window really go away.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Reads without text translation, so the "\r\n" line ends are compared as written. The marker
    // keeps an unreadable file from looking like an empty one.
    static QByteArray fileBytes(const QString& name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    static void writeFile(const QString& name, const QByteArray& data)
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QStringList listLines(const frmViewer* v)
    {
        QStringList out;
        for (int i = 0; i < v->lstCommands()->count(); ++i)
            out << v->lstCommands()->item(i)->text();
        return out;
    }
    static QAction* action(frmViewer* v, const char* name)
    {
        return v->findChild<QAction*>(QLatin1String(name));
    }

    // The disp:text command contains a "<" without being a reply. The kind rows expect it among
    // the replies and not among the commands.
    const QStringList sample = {
        "volt 120", "<-- 120.0", "meas:volt?", "<-- 119.9", "disp:text \"a<b\"", "syst:err?",
        "<-- 0,\"No error\"",
    };

private slots:
    void init()
    {
        // A window left by an earlier test goes first, including its pending delete, and only then
        // is the trace store unloaded. The titles and model data are set after the state reset, so
        // that the reset cannot undo them.
        if (frmViewer* v = frmViewer::instance(false))
            v->close();
        flushDeletes();
        QVERIFY(!frmViewer::instance(false));
        BusTrace::instance().unload();
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gModelName = "Zq-B-QA";
        gSerialNumber = "SN1234";
        gFirmwareRev = 1.25f;
        gFirmwarePartNumber = "KTR402-2A";
        QLocale::setDefault(QLocale::c());
        // A new script for each row: nothing queued and nothing shown yet.
        dlg = std::make_unique<ScriptedDialogs>();
    }
    void cleanup()
    {
        dlg.reset();
        // Runs after a failed test too, so the German locale of one test cannot reach the next.
        QLocale::setDefault(QLocale::c());
    }

    void printZones_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        // Zones are 14 columns wide: "Torvimo" takes 7, and 7 spaces lead to the next zone.
        QTest::newRow("short") << QStringList{"Torvimo", "1.0.0"} << "Torvimo       1.0.0";
        QTest::newRow("13 wide") << QStringList{"1234567890123", "x"} << "1234567890123 x";
        // An item that fills its zone exactly leaves no gap, so a whole empty zone follows and "x"
        // starts at column 28, counted from 0.
        QTest::newRow("ends on a zone boundary")
            << QStringList{"12345678901234", "x"} << "12345678901234" + QString(14, ' ') + "x";
        QTest::newRow("empty first") << QStringList{"", "x"} << QString(14, ' ') + "x";
        QTest::newRow("three") << QStringList{"02-03-2026", "14:05:09", "T"}
                               << "02-03-2026    14:05:09      T";
    }
    void printZones()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(PrintZones(items), text);
    }

    // Each kind writes the header with its title and the lines it selects.
    void traceFileKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("body");
        QTest::newRow("all") << 0 << "Command Trace" << sample;
        QTest::newRow("replies only")
            << 1 << "Command Trace - response data only"
            << QStringList{"<-- 120.0", "<-- 119.9", "disp:text \"a<b\"", "<-- 0,\"No error\""};
        QTest::newRow("commands only") << 2 << "Command Trace - command output only"
                                       << QStringList{"volt 120", "meas:volt?", "syst:err?"};
    }
    void traceFileKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, body);
        const QString name = tmp.filePath(QString("kind%1.txt").arg(kind));
        QVERIFY(WriteTraceFile(name, kind, sample, when));
        // Four header lines come before the body, and every line, the last included, ends in
        // "\r\n".
        QByteArray expected = "Torvimo       1.0.0\r\n"
                              "Model = Zq-B-QA, S/N = SN1234\r\n"
                              "FW rev = 1.25, FW p/n = KTR402-2A\r\n"
                              "02-03-2026    14:05:09      "
                              + title.toUtf8() + "\r\n";
        for (const QString& l : body)
            expected += l.toUtf8() + "\r\n";
        QCOMPARE(fileBytes(name), expected);
        // A successful write shows no message.
        QVERIFY(dlg->shown.isEmpty());
    }

    void timeComesFromProgramClock()
    {
        FakeClock fake;
        // 65000 ms are 1 minute 5 seconds, which takes the fake clock from 10:00:00 to the
        // expected 10:01:05.
        fake.advance(65000);
        const QString name = tmp.filePath("clock.txt");
        // Without a time argument the program clock is used. No lines are passed, so the file ends
        // with the title line.
        QVERIFY(WriteTraceFile(name, 2, {}));
        QVERIFY(fileBytes(name).endsWith(
            "\r\n01-05-2026    10:01:05      Command Trace - command output only\r\n"));
    }

    void firmwareRevisionUsesWorkstationSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QStringList lines = TraceFileText({}, 0, when).split("\r\n");
        // Index 2 is the third header line; 1.25 is written with the decimal comma of the default
        // locale.
        QCOMPARE(lines.value(2), QString("FW rev = 1,25, FW p/n = KTR402-2A"));
    }

    void fileNameChoice_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("result");
        QTest::newRow("no extension") << "trace" << "trace.txt";
        QTest::newRow("own extension") << "trace.log" << "trace.log";
        // A point in a folder name is enough to keep ".txt" from being added.
        QTest::newRow("point in the folder") << "my.folder/trace" << "my.folder/trace";
    }
    void fileNameChoice()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, result);
        dlg->files.push_back(tmp.filePath(chosen));
        // Stays empty unless the callback runs, which tells a missing call from an empty name.
        std::optional<QString> name;
        GetTraceFileName(QString(), [&](const QString& n) { name = n; });
        QCOMPARE(name, std::optional<QString>(tmp.filePath(result)));
        QCOMPARE(dlg->shown.size(), 1);
        const FileDialogOptions& o = dlg->shown.first().file;
        QCOMPARE(dlg->shown.first().kind, QString("save"));
        QCOMPARE(o.title, QString("Save Command Trace As ..."));
        QCOMPARE(o.filter, QString("Pallimor Command Trace (*.txt)|*.TXT|All Files (*.*)|*.*"));
        QCOMPARE(o.filterIndex, 1);
        // With no earlier name to offer, the dialog starts from the pattern.
        QCOMPARE(o.fileName, QString("*.txt"));
    }

    void cancelledDialogGivesFalseSilently()
    {
        bool chosen = false;
        // No file is queued, so the scripted dialog acts as cancelled: the callback does not run,
        // and no second dialog follows.
        GetTraceFileName("last.txt", [&](const QString&) { chosen = true; });
        QVERIFY(!chosen);
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown.first().file.fileName, QString("last.txt"));
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes overwrites") << true;
    }
    void overwriteQuestion()
    {
        QFETCH(bool, yes);
        const QString name = tmp.filePath(QString("exists%1.txt").arg(yes));
        writeFile(name, "earlier\r\n");
        frmViewer* v = frmViewer::instance(true);
        TraceLine("volt 10");
        dlg->files.push_back(name);
        // Answers the question that follows the file dialog, so shown[0] is the save dialog and
        // shown[1] the question.
        dlg->answers.push_back(yes);
        v->mnuFSave_Click();
        QCOMPARE(dlg->shown.size(), 2);
        const auto& q = dlg->shown[1];
        QCOMPARE(q.kind, QString("question"));
        QCOMPARE(q.text, name + " already exists.\r\nDo you want to overwrite this file?");
        QCOMPARE(q.caption, QString("Torvimo"));
        QCOMPARE(q.icon, MsgIcon::Question);
        if (yes) {
            QVERIFY(fileBytes(name).endsWith("Command Trace\r\nvolt 10\r\n"));
            QCOMPARE(v->lastFileName(), name);
            // The next save starts from the remembered name.
            v->mnuFSOutput_Click();
            QCOMPARE(dlg->shown.last().file.fileName, name);
        } else {
            // After No, neither the file nor the remembered name changes.
            QCOMPARE(fileBytes(name), QByteArray("earlier\r\n"));
            QCOMPARE(v->lastFileName(), QString());
        }
    }

    void saveMenusWriteTheirKinds()
    {
        frmViewer* v = frmViewer::instance(true);
        for (const QString& l : sample)
            TraceLine(l);
        const QString all = tmp.filePath("m_all.txt"), cmds = tmp.filePath("m_cmds.txt"),
                      reps = tmp.filePath("m_reps.txt");
        // The names are used in queue order, so this order must match the three menu calls below.
        dlg->files = {all, cmds, reps};
        v->mnuFSave_Click();
        v->mnuFSOutput_Click();
        v->mnuFSResponses_Click();
        QVERIFY(fileBytes(all).contains("Command Trace\r\nvolt 120\r\n<-- 120.0\r\n"));
        QVERIFY(fileBytes(cmds).contains("command output only\r\nvolt 120\r\nmeas:volt?\r\nsyst:err?\r\n"));
        QVERIFY(fileBytes(reps).endsWith("response data only\r\n<-- 120.0\r\n<-- 119.9\r\n"
                                         "disp:text \"a<b\"\r\n<-- 0,\"No error\"\r\n"));
        // All three menus share one remembered name, and the latest save sets it.
        QCOMPARE(v->lastFileName(), reps);
    }

    void writeFailureIsReported()
    {
        // The folder does not exist, and the write must fail rather than create it.
        const QString name = tmp.filePath("no such folder/trace.txt");
        QVERIFY(!WriteTraceFile(name, 0, sample, when));
        QVERIFY(!QFileInfo::exists(name));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown.first().kind, QString("message"));
        QCOMPARE(dlg->shown.first().caption, QString("Torvimo"));
        QCOMPARE(dlg->shown.first().icon, MsgIcon::Information);
        QVERIFY2(dlg->shown.first().text.startsWith("Error 76: "), qPrintable(dlg->shown.first().text));
    }

    // A write that fails part-way leaves the earlier file as it was.
    void failedWriteKeepsEarlierFile()
    {
        const QString name = tmp.filePath("earlier.txt");
        writeFile(name, "earlier trace\r\n");
        QStringList many;
        // About 20 kB in all, well above the 4096-byte limit set below, so the write starts and
        // then fails.
        for (int i = 0; i < 2000; ++i)
            many << QString("volt %1").arg(i);

        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error that the code can report.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered; the hard limit stays, so the old value can be put back.
        small.rlim_cur = 4096;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            QSKIP("file size limit cannot be set");
        const bool ok = WriteTraceFile(name, 0, many, when);
        // Limit and handler are restored before the first check, because a failing check returns
        // at once and would leave both in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QCOMPARE(fileBytes(name), QByteArray("earlier trace\r\n"));
        QCOMPARE(dlg->shown.size(), 1);
        // The message names the file and the system's reason.
        const QString text = dlg->shown.first().text;
        QVERIFY2(text.startsWith("Error 57: ") && text.contains(QDir::toNativeSeparators(name))
                     && text.contains("File too large"),
                 qPrintable(text));
        // Hidden files are listed too, so a partly written temporary file with "earlier" in its
        // name would be found.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).filter("earlier").size(), 1);
    }

    void copySelection()
    {
        frmViewer* v = frmViewer::instance(true);
        for (const char* l : {"a", "b", "c", "d"})
            TraceLine(l);
        QClipboard* cb = QGuiApplication::clipboard();
        cb->setText("before");
        v->mnuECopy_Click();
        QCOMPARE(cb->text(), QString("before"));  // nothing selected: unchanged

        // Row 2 is selected before row 0, yet the copy comes out in list order, with a line end
        // after the last line as well.
        v->lstCommands()->item(2)->setSelected(true);
        v->lstCommands()->item(0)->setSelected(true);
        v->mnuECopy_Click();
        QCOMPARE(cb->text(), QString("a\r\nc\r\n"));
    }

    void newLinesDoNotChangeTheSelection()
    {
        frmViewer* v = frmViewer::instance(true);
        TraceLine("a");
        TraceLine("b");
        v->lstCommands()->item(0)->setSelected(true);
        TraceLine("c");
        QCOMPARE(v->lstCommands()->selectedItems().size(), 1);
        // The current row moves to the newest line while the selection stays on the first.
        QCOMPARE(v->lstCommands()->currentRow(), 2);
    }

    void clearAndViewToggles()
    {
        frmViewer* v = frmViewer::instance(true);
        QVERIFY(action(v, "mnuVCommands")->isChecked());
        QVERIFY(action(v, "mnuVResponse")->isChecked());
        QVERIFY(gMonitorCommands && gMonitorResponses);

        v->mnuVCommands_Click();
        QVERIFY(!action(v, "mnuVCommands")->isChecked());
        QVERIFY(!gMonitorCommands);
        QVERIFY(gMonitorResponses);
        // Commands are filtered out at this point and replies are not, so only the reply reaches
        // the list.
        sendCommand("volt 1");
        reply("1");
        QCOMPARE(listLines(v), QStringList{"<-- 1"});

        v->mnuVResponse_Click();
        v->mnuVCommands_Click();
        QVERIFY(gMonitorCommands);
        QVERIFY(!gMonitorResponses);
        QVERIFY(!action(v, "mnuVResponse")->isChecked());

        v->mnuEClear_Click();
        QCOMPARE(v->lstCommands()->count(), 0);
        // Clearing must empty the store as well as the visible list.
        QVERIFY(BusTrace::instance().lines().isEmpty());
    }

    void closeButtonStopsTracing()
    {
        frmViewer* v = frmViewer::instance(true);
        v->show();
        sendCommand("volt 1");
        v->findChild<QPushButton*>("cmdClose")->click();
        QVERIFY(!gMonitorCommands);
        QVERIFY(!gMonitorResponses);
        // The instance is gone as soon as the button is clicked, before the deferred delete has
        // run.
        QVERIFY(!frmViewer::instance(false));
        flushDeletes();
        // With both flags off these lines are dropped, so they must not bring the window or the
        // store back.
        sendCommand("volt 2");
        reply("2");
        QVERIFY(!frmViewer::instance(false));
        QVERIFY(!BusTrace::instance().loaded());

        // Opening it again switches tracing back on with an empty list.
        v = frmViewer::instance(true);
        QVERIFY(gMonitorCommands && gMonitorResponses);
        QVERIFY(action(v, "mnuVCommands")->isChecked());
        QCOMPARE(v->lstCommands()->count(), 0);
    }

    void fileCloseKeepsTracingIntoHiddenWindow()
    {
        frmViewer* v = frmViewer::instance(true);
        v->show();
        sendCommand("volt 1");
        v->mnuFExit_Click();
        QVERIFY(!frmViewer::instance(false));
        QVERIFY(gMonitorCommands && gMonitorResponses);
        flushDeletes();

        // Both flags are still on, so the next line creates a new, hidden window. "volt 1" went
        // with the old one, and the list starts at "volt 2".
        sendCommand("volt 2");
        reply("2");
        v = frmViewer::instance(false);
        QVERIFY(v);
        QVERIFY(!v->isVisible());
        QCOMPARE(listLines(v), (QStringList{"volt 2", "<-- 2"}));
        v->show();
        // Asking for the viewer again returns the window with the lines gathered while hidden.
        QCOMPARE(listLines(frmViewer::instance(true)), (QStringList{"volt 2", "<-- 2"}));
    }

    void listIsEmptiedAboveTheCap()
    {
        frmViewer* v = frmViewer::instance(true);
        // The loop includes MaxLines itself, so it adds one line more than the cap: 32701 lines
        // for a cap of 32700. Only the line after that empties the list, and it is then kept as
        // the first.
        for (int i = 0; i <= BusTrace::MaxLines; ++i)
            TraceLine(QString::number(i));
        QCOMPARE(v->lstCommands()->count(), 32701);
        TraceLine("next");
        QCOMPARE(listLines(v), QStringList{"next"});
        QCOMPARE(BusTrace::instance().lines(), QStringList{"next"});
    }

    void placementAndResize()
    {
        frmViewer* v = frmViewer::instance(true);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(v->frameGeometry().top(), screen.top());
        QCOMPARE(v->frameGeometry().right(), screen.right());
        QCOMPARE(v->height(), screen.height() - 27);

        v->show();
        v->resize(420, 400);
        QListWidget* list = v->lstCommands();
        auto* button = v->findChild<QPushButton*>("cmdClose");
        const QWidget* c = v->centralWidget();
        QCOMPARE(list->width(), c->width() - 16);
        QCOMPARE(list->height(), c->height() - 49);
        // QRect::bottom() is the last row inside the button, so height - 9 leaves 8 pixels free
        // below it.
        QCOMPARE(button->geometry().bottom(), c->height() - 9);
        QCOMPARE(button->x(), (c->width() - button->width()) / 2);

        // Too short for the list: it keeps its height, the rest follows.
        const int listHeight = list->height();
        // Leaves about 40 pixels below the menu bar, fewer than the 49 taken off for the list
        // height, which would turn negative.
        v->resize(300, v->menuBar()->height() + 40);
        QCOMPARE(list->height(), listHeight);
        QCOMPARE(list->width(), c->width() - 16);
        QCOMPARE(button->x(), (c->width() - button->width()) / 2);
        QCOMPARE(button->geometry().bottom(), c->height() - 9);
    }
};

// Widgets and the clipboard need an application object, which this macro creates before running
// the tests.
QTEST_MAIN(TestBusMonitor)
#include "tst_busmonitor.moc"

// Beside a run, every kind of dialog the program opens (each way in of the
// one dialog service: message, questions, input box, file choosers, print
// dialog, a window of our own) is opened from inside the run's wait, as
// Qt's own dialog, and left open while the run asks its poll three more
// times. The run goes on while it is open: everything the source receives
// is a line the run sends alone, at the pace it sends it alone (from when
// the dialog shows to when it closes, no pause between two of its lines
// longer than the longest the run makes alone), and the run ends with the
// record (status, step results, log lines) it ends with alone.
#include "BesideARun.h"
#include <core/ui/EntryKeys.h>
#include <mainwindow/AllWindows.h>
#include <platform/GridPrint.h>
#include <QDialog>
#include <QPrinter>

namespace {

// What a pause between two of the run's lines, while the dialog is open,
// may exceed the longest pause of the run alone by: a loaded machine's
// slack. (Building the dialog before it shows, the printer list read for
// the print dialog, is not counted.) A dialog that held the run holds it for as long as
// it is open (over three of the run's polls, or for the time below).
constexpr qint64 GapAllowanceMs = 400;
// A dialog is closed once the run has asked three more polls, or after this
// long (a dialog that holds the run would stay open for ever).
constexpr int LongestOpenMs = 15000;

// The ways in of the dialog service, each opening its dialog.
QMap<QString, std::function<void()>> DialogKinds()
{
    static auto printer = std::make_shared<QPrinter>();
    FileDialogOptions o;
    o.title = "Choose";
    o.filter = "Text (*.txt)|*.txt";
    return {
        {"message", [] { dialogs().message("Told", "Torvimo", MsgIcon::Information); }},
        {"yes-no", [] { dialogs().askYesNo("Asked", "Torvimo", MsgIcon::Question, true, [](bool) {}); }},
        {"yes-no-help",
         [] { dialogs().askYesNoHelp("Asked", "Torvimo", MsgIcon::Question, [] {}, [](bool) {}); }},
        {"ok-cancel", [] { dialogs().askOkCancel("Asked", "Torvimo", MsgIcon::Question, true, [](bool) {}); }},
        {"input", [] { dialogs().inputBox("Name:", "Torvimo", "", false, [](const std::optional<QString>&) {}); }},
        {"open file", [o] { dialogs().openFileName(o, [](const std::optional<QString>&) {}); }},
        {"save file", [o] { dialogs().saveFileName(o, [](const std::optional<QString>&) {}); }},
        {"print", [] { ShowPrintDialog(printer, nullptr, true, [](bool) {}); }},
        {"window of ours", [] { OpenDialog(new QDialog); }},
    };
}

}  // namespace

class TestDialogsBesideARun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // The table is tried beside every kind of run the harness knows: each
    // has a test of its own.
    void everyRunKindHasItsTest()
    {
        if (RunOfThisProgram() != Run::List)
            QSKIP("looked at once, with the list run");
        for (Run r : AllRuns())
            QVERIFY2(RunsWithATest().contains(r), qPrintable("no test beside the " + RunName(r)));
    }

    void aDialogLeftOpenLeavesTheRunGoing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& k : DialogKinds().keys())
            QTest::addRow("%s beside the %s", qPrintable(k), qPrintable(RunName(RunOfThisProgram()))) << k;
    }
    void aDialogLeftOpenLeavesTheRunGoing()
    {
        QFETCH(QString, kind);
        const Run run = RunOfThisProgram();
        const RunSeen alone = Alone(run);
        QVERIFY2(!alone.during.isEmpty(), "the run alone sent nothing");
        Bench b;
        QVERIFY(b.ready);
        RunSeen seen;
        int pollsAtOpen = -1;
        int pollsWhileOpen = -1;
        bool returned = false;
        QTimer closer;
        QElapsedTimer openFor;
        // From when the dialog showed to when it was closed.
        qint64 shownAt = -1;
        qint64 closedAt = -1;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            const int polls = int(b.src->log().mid(seen.start).count(PollOf(run)));
            QWidget* open = QApplication::activeModalWidget();
            if (!open)
                return;
            if (shownAt < 0)
                shownAt = b.src->elapsedMs();
            pollsWhileOpen = polls;
            // Left open over three more polls of the run, or to its last
            // (a run that asks fewer alone), whatever pauses the run makes
            // between its polls.
            const int pollsAlone = int(alone.during.count(PollOf(run)));
            if (polls < std::min(pollsAtOpen + 3, pollsAlone) && openFor.elapsed() < LongestOpenMs)
                return;
            closer.stop();
            closedAt = b.src->elapsedMs();
            QTest::keyClick(open, Qt::Key_Escape);
        });
        // The replies as late as in the run alone, so that its pace compares.
        RunOn(b, run, AloneLateMs,
              [&] {
                  setDialogs(nullptr);  // Qt's own dialogs, as the operator gets them
                  pollsAtOpen = int(b.src->log().mid(seen.start).count(PollOf(run)));
                  openFor.start();
                  // Watched from before it opens: a dialog with a loop of
                  // its own is closed from inside it.
                  closer.start();
                  DialogKinds().value(kind)();
                  returned = true;
              },
              seen);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        setDialogs(b.dlg.get());
        QVERIFY(returned);
        // At the run's own pace while the dialog was open: no pause longer
        // than the run alone makes.
        QVERIFY(shownAt >= 0 && closedAt >= shownAt);
        const qint64 gapWhileOpen = seen.longestGap(shownAt, closedAt);
        QVERIFY2(gapWhileOpen <= alone.longestGap() + GapAllowanceMs,
                 qPrintable(QString("the run paused %1 ms between two of its lines with the dialog open, "
                                    "%2 ms at most alone")
                                .arg(gapWhileOpen)
                                .arg(alone.longestGap())));
        // The run went on asking while the dialog was open: three more
        // polls, or every poll it asks alone.
        const int pollsAlone = int(alone.during.count(PollOf(run)));
        QVERIFY2(pollsWhileOpen >= std::min(pollsAtOpen + 3, pollsAlone),
                 qPrintable(QString("the run asked %1 polls while the dialog was open, %2 alone")
                                .arg(pollsWhileOpen - pollsAtOpen)
                                .arg(pollsAlone)));
        const QSet<QString> runLines(alone.during.begin(), alone.during.end());
        QStringList foreign;
        for (const QString& line : seen.during)
            if (!runLines.contains(line))
                foreign << line;
        QVERIFY2(foreign.isEmpty(), qPrintable("received during the run, not the run's: " + foreign.join(" | ")));
        QCOMPARE(seen.record, alone.record);
        b.settledLog();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDialogsBesideARun)
#include "tst_dialogsbesidearun.moc"

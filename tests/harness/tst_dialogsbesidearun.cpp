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
#include <support/Slowdown.h>
#include <platform/GridPrint.h>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QDirIterator>
#include <QPrinter>
#include <QRegularExpression>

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

// The ways in of the dialog service, each opening its dialog as Qt's own,
// as the operator gets it. The run's own questions (the IEC run asks
// whether the EUT still works as a step of it) keep the bench's answers.
QMap<QString, std::function<void()>> DialogKinds()
{
    static auto printer = std::make_shared<QPrinter>();
    static QtDialogService qtDialogs;
    static DialogService& qt = qtDialogs;
    FileDialogOptions o;
    o.title = "Choose";
    o.filter = "Text (*.txt)|*.txt";
    return {
        {"message", [] { qt.message("Told", "Torvimo", MsgIcon::Information); }},
        {"yes-no", [] { qt.askYesNo("Asked", "Torvimo", MsgIcon::Question, true, [](bool) {}); }},
        {"yes-no-help",
         [] { qt.askYesNoHelp("Asked", "Torvimo", MsgIcon::Question, [] {}, [](bool) {}); }},
        {"ok-cancel", [] { qt.askOkCancel("Asked", "Torvimo", MsgIcon::Question, true, [](bool) {}); }},
        {"input", [] { qt.inputBox("Name:", "Torvimo", "", false, [](const std::optional<QString>&) {}); }},
        {"open file", [o] { qt.openFileName(o, [](const std::optional<QString>&) {}); }},
        {"save file", [o] { qt.saveFileName(o, [](const std::optional<QString>&) {}); }},
        {"print", [] { ShowPrintDialog(printer, nullptr, true, [](bool) {}); }},
        {"window of ours", [] { OpenDialog(new QDialog); }},
    };
}

// The dialog the row opened: the modal window up that is not the run's own
// (the IEC window is modal itself, and may come before the dialog in
// Qt's order of modal windows).
QWidget* OpenedDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal() && !RunWindows().contains(w))
            return w;
    return nullptr;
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

    // Every place of the program that takes the source for a run (a
    // RunScope or a SourceHold, and the name it holds it under) is a run
    // kind of the harness: a run added to the program without a kind here
    // fails this.
    void everyRunOfTheProgramIsAKind()
    {
        if (RunOfThisProgram() != Run::List)
            QSKIP("looked at once, with the list run");
        const QDir src(QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES")) + "/../src");
        QVERIFY2(src.exists(), qPrintable(src.path()));
        QSet<QString> known;
        for (Run r : AllRuns())
            known << RunHolder(r);
        static const QRegularExpression taken(
            QStringLiteral("(?:RunScope>?\\s+\\w+\\s*\\(|make_unique<SourceHold>\\()(?:std::in_place,\\s*)?"
                           "(?:QStringLiteral\\(\"([^\"]+)\"\\)|ops::(\\w+)|(\\w+))"));
        // An entry of the program's list of long operations, by its name there.
        QFile list(src.filePath("core/LongOperations.h"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QString entries = QString::fromUtf8(list.readAll());
        QSet<QString> found;
        QDirIterator it(src.path(), {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = taken.globalMatch(text); m.hasNext();) {
                const QRegularExpressionMatch hit = m.next();
                QString name = hit.captured(1);
                if (!hit.captured(2).isEmpty()) {
                    const QRegularExpression entry("\\b" + hit.captured(2) + QStringLiteral("\\s*\\{\\s*\"([^\"]+)\""));
                    name = entry.match(entries).captured(1);
                } else if (name.isEmpty()) {
                    // A name kept in a constant of the file.
                    const QRegularExpression constant("\\b" + hit.captured(3) +
                                                      QStringLiteral("\\s*=\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
                    name = constant.match(text).captured(1);
                }
                found << name;
                QVERIFY2(known.contains(name),
                         qPrintable(src.relativeFilePath(path) + " takes the source for \"" + name +
                                    "\", a run the harness has no kind for"));
            }
        }
        // And each kind's name is one the program holds the source under.
        for (Run r : AllRuns())
            QVERIFY2(found.contains(RunHolder(r)), qPrintable(RunHolder(r) + ": no run of the program holds the source so"));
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
        // The row's run is the one it names, holding the source as it asks.
        QCOMPARE(alone.holder, RunHolder(run));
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
            QWidget* open = OpenedDialog();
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
            const QPointer<QWidget> box = open;
            QTest::keyClick(open, Qt::Key_Escape);
            // A question with Yes, No and Help only takes no Escape: its No.
            if (auto* m = qobject_cast<QMessageBox*>(box.data()); m && m->isVisible() && m->button(QMessageBox::No))
                m->button(QMessageBox::No)->click();
        });
        // The replies as late as in the run alone, so that its pace compares.
        RunOn(b, run, AloneLateMs,
              [&] {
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
        QVERIFY(returned);
        // At the run's own pace while the dialog was open: no pause longer
        // than the run alone makes.
        QVERIFY(shownAt >= 0 && closedAt >= shownAt);
        // The pace is judged in the plain build: under the sanitizers the
        // pauses while a file dialog is up reach seconds, on a machine busy
        // with other entries (that the run goes on is checked below).
        const qint64 gapWhileOpen = seen.longestGap(shownAt, closedAt);
        if (Slowdown() == 1)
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

// The one way a dialog opens: no event loop of its own, the answer handed
// to a close callback. The program's sources are searched for any other
// way (a dialog's exec(), a static box or chooser), and every kind of box
// the service shows is opened beside a ticking timer and answered as the
// operator would.
#include <QtTest>
#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPointer>
#include <QTimer>
#include <QRegularExpression>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>

namespace {

QString sourceFolder()
{
    // The tests are given the resources folder, which sits beside src.
    const QString resources = qEnvironmentVariable("TORVIMO_RESOURCES");
    return QDir(resources).absoluteFilePath("../src");
}

// A way to open a dialog other than the dialog service, and the loops that
// are no dialog's (the program's own loop; a wait for a window to show).
struct Rule {
    const char* what;
    QRegularExpression pattern;
};

QList<Rule> rules()
{
    return {
        {"exec() of a dialog, box or chooser", QRegularExpression(R"((\.|->)exec\s*\()")},
        {"a static message box", QRegularExpression(R"(QMessageBox::(information|warning|critical|question|about|aboutQt)\s*\()")},
        {"a static chooser", QRegularExpression(R"(Q(File|Input|Color|Font)Dialog::get\w*\s*\()")},
        {"a window shown with a loop of its own", QRegularExpression(R"(ExecModalWindow\s*\()")},
    };
}

// Loops that open no dialog: the program's own, and the short wait for a
// progress window to be on the screen (user input excluded).
bool allowed(const QString& file, const QString& line)
{
    return (file.endsWith("/main.cpp") && line.contains("app.exec()")) ||
           (file.endsWith("waveforms/frmArb.cpp") && line.contains("loop.exec(QEventLoop::ExcludeUserInputEvents)"));
}

}  // namespace

class TestDialogWay : public QObject {
    Q_OBJECT

private slots:
    void init() { setDialogs(nullptr); }

    // Program-wide: nothing but the dialog service opens a dialog, and
    // nothing runs a dialog's loop.
    void noDialogRunsALoopOfItsOwn()
    {
        const QString root = sourceFolder();
        QVERIFY2(QFileInfo::exists(root + "/platform/Dialogs.cpp"), qPrintable(root));
        QStringList found;
        int files = 0;
        QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            int n = 0;
            for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
                ++n;
                const QString code = line.section("//", 0, 0);
                for (const Rule& r : rules())
                    if (r.pattern.match(code).hasMatch() && !allowed(path, code))
                        found << QString("%1:%2: %3: %4").arg(QDir(root).relativeFilePath(path)).arg(n).arg(r.what,
                                                                                                          line.trimmed());
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // Every kind of box the service shows: the call returns before the box
    // is answered, a timer goes on ticking while it is open, and the answer
    // the operator gives reaches the callback once, when it closes.
    void everyBoxLeavesTimersGoing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        for (const char* k : {"message", "yes/no Yes", "yes/no No", "yes/no/help Yes", "ok/cancel OK",
                              "ok/cancel Escape", "input OK", "input Cancel", "open file", "save file",
                              "print dialog", "window of ours"}) {
            QString expected;
            const QString kind = k;
            if (kind == "message" || kind == "window of ours")
                expected = "closed";
            else if (kind.endsWith("Yes") || kind.endsWith("OK"))
                expected = kind.startsWith("input") ? "text:typed" : "true";
            else if (kind.endsWith("No") || kind.endsWith("Escape"))
                expected = "false";
            else if (kind == "input Cancel" || kind.endsWith("file"))
                expected = "none";
            else if (kind == "print dialog")
                expected = "false";
            QTest::newRow(k) << kind << expected;
        }
    }
    void everyBoxLeavesTimersGoing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTimer tick;
        int ticks = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        QStringList answers;
        auto yesNo = [&](bool b) { answers << (b ? "true" : "false"); };
        auto text = [&](const std::optional<QString>& t) { answers << (t ? "text:" + *t : "none"); };
        QDialog* ours = nullptr;
        auto printer = std::make_shared<QPrinter>();
        FileDialogOptions o;
        o.title = "Choose";
        o.filter = "Text (*.txt)|*.txt";
        if (kind == "message")
            dialogs().message("Told", "Caption", MsgIcon::Information, [&] { answers << "closed"; });
        else if (kind.startsWith("yes/no/help"))
            dialogs().askYesNoHelp("Asked", "Caption", MsgIcon::Question, [] {}, yesNo);
        else if (kind.startsWith("yes/no"))
            dialogs().askYesNo("Asked", "Caption", MsgIcon::Question, true, yesNo);
        else if (kind.startsWith("ok/cancel"))
            dialogs().askOkCancel("Asked", "Caption", MsgIcon::Question, false, yesNo);
        else if (kind.startsWith("input"))
            dialogs().inputBox("Name:", "Caption", "proposed", false, text);
        else if (kind == "open file")
            dialogs().openFileName(o, text);
        else if (kind == "save file")
            dialogs().saveFileName(o, text);
        else if (kind == "print dialog")
            ShowPrintDialog(printer, nullptr, false, yesNo);
        else {
            ours = new QDialog;
            OpenDialog(ours, [&](int) { answers << "closed"; });
        }
        // Returned at once, unanswered.
        QVERIFY(answers.isEmpty());
        QWidget* box = QApplication::activeModalWidget();
        QTRY_VERIFY(box = QApplication::activeModalWidget());
        // The timer goes on while the box waits for its answer.
        const int before = ticks;
        QTRY_VERIFY2(ticks - before >= 5, qPrintable(QString::number(ticks - before)));
        QVERIFY(answers.isEmpty());

        // Answered as the operator would.
        if (auto* m = qobject_cast<QMessageBox*>(box)) {
            if (kind.endsWith("Escape")) {
                QTest::keyClick(m, Qt::Key_Escape);
            } else {
                const QMessageBox::StandardButton which = kind.endsWith("Yes")  ? QMessageBox::Yes
                                                          : kind.endsWith("No") ? QMessageBox::No
                                                          : kind.endsWith("OK") ? QMessageBox::Ok
                                                                                : QMessageBox::Ok;
                QAbstractButton* b = m->button(which);
                QVERIFY(b);
                b->click();
            }
        } else if (auto* in = qobject_cast<QInputDialog*>(box)) {
            if (kind.endsWith("OK")) {
                in->setTextValue("typed");
                in->accept();
            } else {
                QTest::keyClick(in, Qt::Key_Escape);
            }
        } else if (auto* d = qobject_cast<QDialog*>(box)) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            QFAIL("no dialog came up");
        }
        QTRY_COMPARE(answers, QStringList{expected});
        // Once only, and the box is gone.
        QTest::qWait(50);
        QCOMPARE(answers, QStringList{expected});
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // A dialog that goes with its window (the window deleted while the
    // dialog is open), or is deleted itself, has not been answered: its
    // callback, which would act on the window, never runs.
    void aDialogGoneWithItsWindowRunsNoCallback_data()
    {
        QTest::addColumn<bool>("windowGoes");
        QTest::newRow("its window deleted") << true;
        QTest::newRow("the dialog deleted") << false;
    }
    void aDialogGoneWithItsWindowRunsNoCallback()
    {
        QFETCH(bool, windowGoes);
        auto* window = new QDialog;
        window->show();
        bool called = false;
        // Any dialog class of the program's or Qt's (a bare QDialog deleted
        // by itself cannot be told from one hidden).
        auto* child = new QInputDialog(window);
        OpenDialog(child, [&, window](int) {
            called = true;
            // What a window's close callback does: reads its own state.
            Q_UNUSED(window->metaObject()->className());
        });
        QTRY_VERIFY(child->isVisible());
        if (windowGoes)
            delete window;
        else
            delete child;
        QTest::qWait(20);
        QVERIFY(!called);
        if (!windowGoes)
            delete window;
    }

    // A box whose answer comes at once (no one there to answer) still
    // answers through the callback, before the call returns.
    void defaultAnswers()
    {
        QStringList answers;
        AnswerWithDefaults();
        dialogs().askYesNo("Asked", "Caption", MsgIcon::Question, true,
                           [&](bool b) { answers << (b ? "Yes" : "No"); });
        dialogs().askOkCancel("Asked", "Caption", MsgIcon::Question, false,
                              [&](bool b) { answers << (b ? "OK" : "Cancel"); });
        dialogs().saveFileName({}, [&](const std::optional<QString>& t) { answers << (t ? *t : "none"); });
        setDialogs(nullptr);
        QCOMPARE(answers, (QStringList{"No", "OK", "none"}));
    }

    // The Yes/No/Help question is answered by Yes or No only: Escape and
    // the window's close box leave it open and unanswered.
    void yesNoHelpTakesNoDismissal_data()
    {
        QTest::addColumn<QString>("dismissal");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close box";
    }
    void yesNoHelpTakesNoDismissal()
    {
        QFETCH(QString, dismissal);
        QStringList answers;
        dialogs().askYesNoHelp("Asked", "Caption", MsgIcon::Question, [] {},
                               [&](bool b) { answers << (b ? "Yes" : "No"); });
        QMessageBox* box = nullptr;
        QTRY_VERIFY(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        if (dismissal == "Escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
        QTest::qWait(50);
        QVERIFY(answers.isEmpty());
        QVERIFY(box->isVisible());
        box->button(QMessageBox::Yes)->click();
        QTRY_COMPARE(answers, QStringList{"Yes"});
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    // A run's own questions: asked from the run's own code (a step) or for
    // the run (its relay question), each is closed by the run's way out:
    // its box goes, a step waiting for it returns unanswered (Cancel, No, no
    // verdict), a callback never runs, and until a new run starts the run
    // asks nothing more. Nobody there to answer (the desktop ends the
    // program) is a way out too: no default answer for a run's question.
    void runQuestionsGoWithTheWayOut_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("way");
        for (const char* q : {"ok/cancel step", "yes/no/help step", "for the run"})
            for (const char* way : {"way out", "nobody answers"})
                QTest::newRow(qPrintable(QString(q) + ", " + way)) << QString(q) << QString(way);
    }
    void runQuestionsGoWithTheWayOut()
    {
        QFETCH(QString, question);
        QFETCH(QString, way);
        static bool runsHere = false;
        SetRunTurnTest(+[] { return runsHere; });
        runsHere = true;
        NewRunQuestions();
        QStringList answers;
        QPointer<QMessageBox> shown;
        QTimer wayOut;
        wayOut.setInterval(20);
        QObject::connect(&wayOut, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            wayOut.stop();
            shown = box;
            QVERIFY(RunQuestionOpen());
            if (way == "way out")
                CloseRunQuestions();
            else
                AnswerWithDefaults();
        });
        wayOut.start();
        if (question == "ok/cancel step") {
            answers << (AskOkCancelStep("Power?", "Caption", MsgIcon::Warning, false) ? "OK" : "Cancel");
        } else if (question == "yes/no/help step") {
            const std::optional<bool> a = AskYesNoHelpStep("Works?", "Caption", MsgIcon::Question, [] {});
            answers << (a ? (*a ? "Yes" : "No") : "none");
        } else {
            AskYesNoForRun("Open?", "Caption", MsgIcon::Question, false,
                           [&](bool b) { answers << (b ? "Yes" : "No"); });
            QTRY_VERIFY(shown);
            answers << "none";
        }
        QVERIFY(shown);
        QTRY_VERIFY(!shown || !shown->isVisible());
        QVERIFY(!RunQuestionOpen());
        QTest::qWait(50);
        QCOMPARE(answers, QStringList{question == "ok/cancel step" ? "Cancel" : "none"});
        // The run asks no more: a step returns at once, with no box.
        QVERIFY(!AskYesNoStep("More?", "Caption", MsgIcon::Question, false));
        QVERIFY(!QApplication::activeModalWidget());
        // Not the run's code: a question of the program's own shut-down is
        // still asked and answered.
        runsHere = false;
        QStringList own;
        dialogs().askYesNo("Relay?", "Caption", MsgIcon::Warning, false, [&](bool b) { own << (b ? "Yes" : "No"); });
        if (way == "way out") {
            QMessageBox* box = nullptr;
            QTRY_VERIFY(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            box->button(QMessageBox::Yes)->click();
        }
        QTRY_COMPARE(own, QStringList{"Yes"});
        setDialogs(nullptr);
        NewRunQuestions();
        SetRunTurnTest(nullptr);
    }
};

QTEST_MAIN(TestDialogWay)
#include "tst_dialogway.moc"

#include "ListFixture.h"
#include <platform/GridPrint.h>
#include <support/PrintedPages.h>
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <core/LinkHealth.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PressWhen.h>
#include <support/OwnRunFileActions.h>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientsWindows.h>
#include <transients/frmSequencer.h>

using namespace sequence;

// The sequencer window: a run of its grid against the emulated source with
// the pass and FAIL marks, its result copy and printed report, and its files
// with the changed flag.
class TestSequencerWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    QPointer<frmSequencer> w;
    QTemporaryDir dir;

    // Types into a cell as the operator does (the grid's change event).
    void type(int row, int column, const QString& text)
    {
        w->grdSequence->item(row - 1, column - 1)->setText(text);
    }
    // Types into a cell with real keys in its editor, then Return.
    bool typeKeys(int row, int column, const QString& text)
    {
        QTableWidget* g = w->grdSequence;
        g->setFocus();
        g->setCurrentCell(row - 1, column - 1);
        g->editItem(g->item(row - 1, column - 1));
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return true;
    }
    void setStep(int n, const QStringList& stimulus, const QStringList& high = {}, const QStringList& low = {})
    {
        const int r = StepRow(n);
        for (int i = 0; i < stimulus.size(); ++i)
            type(r, 2 + i, stimulus.at(i));
        for (int i = 0; i < high.size(); ++i)
            type(r - 1, 6 + i, high.at(i));
        for (int i = 0; i < low.size(); ++i)
            type(r + 1, 6 + i, low.at(i));
    }

    // The workstation's notation the tests began with; a test that changes
    // it gets it back in cleanup, also when it fails.
    const QLocale m_startLocale;

private:
    // The sequence files of a case named `name` (none there yet, nor their
    // settings beside them).
    ownrun::Files ownRunFiles(const QString& name)
    {
        for (const QString& p : {name + ".ini", name + "-bench.ini", name + "-other.ini"})
            QFile::remove(dir.filePath(p));
        return ownrun::freshFiles(dir.path(), name, ".seq");
    }
    // The window's pieces for the file actions in its own run: the run
    // pressed in step 1's dwell (its first error query), stopped there.
    ownrun::Window ownRun()
    {
        using S = frmSequencer;
        ownrun::Window o = ownrun::window(
            w.data(), fx.get(),
            ownrun::menu(w.data(), &S::mnuFNew_Click, &S::mnuFOpen_Click, &S::mnuFSave_Click, &S::mnuFSAs_Click));
        o.run = [this](const std::function<void()>& inRun) {
            PressOnce press([this] { return fx->log().contains("syst:err? "); }, inRun);
            w->mnuTRun_Click();
        };
        o.stop = [this] { w->mnuTStop_Click(); };
        o.shown = [this] {
            QStringList out{w->windowTitle(), w->CurrentFileName};
            for (int r = 0; r < w->grdSequence->rowCount(); ++r)
                for (int c = 1; c < w->grdSequence->columnCount(); ++c)
                    if (auto* item = w->grdSequence->item(r, c))
                        out << item->text();
            return out;
        };
        return o;
    }

private slots:
    void initTestCase() { qputenv("TORVIMO_DATA_DIR", dir.path().toUtf8()); }
    void init()
    {
        fx = std::make_unique<ListFixture>();
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gCurrentMax = 20;
        gPhaseSettings[1].CurrLimit = 10;
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        fx->src->withState([](EmulatedSource::State& s) {
            s.limCurrent = 20;
            s.currentMax = 20;
        });
        // A fresh window as the menu opens it.
        RegisterTransientsWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmSequencer>("frmSequencer");
        QVERIFY2(w && OpenedByRegistry(w), "the sequencer window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        fx->clearLog();
    }
    void cleanup()
    {
        SetPrintToPdf(false);
        QLocale::setDefault(m_startLocale);
        QVERIFY(CloseWindowsTheRegistryOpened());
        fx.reset();
    }

    void opensFromTheMenuRegistry()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(OpenRegisteredWindow("frmSequencer"));
        QPointer<frmSequencer> s = SequencerWindow();
        QVERIFY(s && s->isVisible());
        QCOMPARE(s->windowTitle(), QString("Stimulus / Response Test Sequencer"));
        QCOMPARE(s->tbsPhase->count(), 3);
        QCOMPARE(s->grdSequence->verticalHeaderItem(1)->text(), QString("Step #1"));
        QVERIFY(OpenRegisteredWindow("frmSequencer"));
        QCOMPARE(SequencerWindow(), s.data());
        const QString shot = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            s->grab().save(shot + "/frmSequencer.png");
        s->close();
        QTRY_VERIFY(!s);
    }

    // The window's Run takes the program's one-run rule: with another run
    // going on it sends nothing and says why, and Run stays available.
    void runRefusedWhileAnotherRuns()
    {
        setStep(1, {"60", "120", "10", "0"});
        {
            const RunScope other;
            w->mnuTRun_Click();
            QCOMPARE(fx->log(), QStringList());
            QCOMPARE(w->StatusBar1[0]->text(), RunRefusedText);
            QVERIFY(w->mnuTRun->isEnabled());
            QVERIFY(!w->mnuTStop->isEnabled());
        }
        w->mnuTRun_Click();
        QCOMPARE(fx->log().mid(0, 2), (QStringList{":INST:COUP ALL;NSEL 1", "outp 1"}));
    }

    // Three steps with limits on phase B: the first passes, the second
    // fails its high current limit, the third its low voltage limit. The
    // result copy and the printed report follow the pass.
    void threeStepsMarkPassAndFail()
    {
        // The load of phase B takes 24 ohms: 120 V gives 5 A, 240 V 10 A, 48 V 2 A.
        setStep(1, {"60", "120", "10", "0"}, {"121", "6"}, {"119", "4"});
        setStep(2, {"50", "240", "12", "1.5"}, {"", "9"}, {"", ""});
        setStep(3, {"", "48", "", ""}, {}, {"50"});
        w->tbsPhase->setCurrentIndex(1);
        const QString seq = dir.filePath("psu.seq");
        fx->dlg->files.push_back(seq);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, seq);
        w->chkTestOption[0]->setChecked(true);  // Print report
        w->chkTestOption[2]->setChecked(true);  // Save data
        w->printToPdf = dir.filePath("report.pdf");
        fx->clearLog();
        w->mnuTRun_Click();

        const QStringList measure = {"meas:volt:ac? ", "fetc:curr:ac? ", "fetc:curr:ampl:max? ", "fetc:pow:ac? ",
                                     "fetc:pow:ac:pfac? "};
        QStringList expected = {":INST:COUP ALL;NSEL 2", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 10.00",
                                "syst:err? "};
        expected << measure << "freq 50.00;:volt:ac 240.00;:curr 12.00" << "syst:err? " << measure
                 << "freq 60.00;:volt:ac 48.00;:curr 10.00" << "syst:err? " << measure;
        QCOMPARE(fx->log(), expected);
        SequenceGrid& g = w->grid();
        QCOMPARE(g.text(StepRow(1), 6), QString("120.00"));
        QCOMPARE(g.text(StepRow(1), 7), QString("5.000"));
        QCOMPARE(g.text(StepRow(2), 7), QString("10.000"));
        QCOMPARE(g.cell(1, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(3, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(4, 1), (Cell{"FAIL", LightRed}));
        QCOMPARE(g.cell(StepRow(2), 7).colour, LightRed);
        QCOMPARE(g.cell(6, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(7, 1), (Cell{"pass", White}));
        QCOMPARE(g.cell(9, 1), (Cell{"FAIL", LightRed}));
        QCOMPARE(g.cell(StepRow(3), 6).colour, LightRed);
        QCOMPARE(g.text(StepRow(3), 2), QString("60.000"));  // filled with the present frequency
        QCOMPARE(g.text(StepRow(4), 1), QString("End"));
        // The table shows what the run wrote.
        QCOMPARE(w->grdSequence->item(3, 0)->text(), QString("FAIL"));
        QCOMPARE(w->grdSequence->item(3, 0)->background().color(), LightRed);
        QCOMPARE(w->StatusBar1[0]->text(), QString("Ready..."));
        QVERIFY(w->mnuTRun->isEnabled() && !w->mnuTStop->isEnabled());
        // The result copy holds the marks; the report went to the printer.
        const QStringList copies = QDir(dir.path()).entryList({"psu_*.seq"});
        QCOMPARE(copies.size(), 1);
        const auto copy = LoadSequenceFile(dir.filePath(copies.first()));
        QVERIFY(copy && copy->cell(4, 1) == (Cell{"FAIL", LightRed}));
        QVERIFY(QFileInfo(dir.filePath("report.pdf")).size() > 0);
        QVERIFY(fx->dlg->messages().isEmpty());
        const QString shot = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            w->grab().save(shot + "/frmSequencer_run.png");
    }

    // Single Step halts before each step; Cancel ends the run there. Stop
    // during a dwell ends the pass at the next dwell second.
    void singleStepAndStop()
    {
        setStep(1, {"60", "120", "10", "0"});
        setStep(2, {"60", "110", "10", "0"});
        w->mnuTMode_Click(true);
        QVERIFY(w->mnuTMSingle->isChecked() && !w->mnuTMNormal->isChecked());
        w->chkTestOption[3]->setChecked(true);  // Output OFF
        fx->dlg->answers = {true, false};
        w->mnuTRun_Click();
        QCOMPARE(fx->dlg->okCancelAt, (QList<qsizetype>{0, 1}));  // OK and Cancel
        QCOMPARE(fx->log().first(), QString(":INST:COUP ALL;NSEL 1"));
        QCOMPARE(fx->log().filter(":volt:ac ").size(), 1);
        QCOMPARE(fx->log().last(), QString("outp 0"));
        QCOMPARE(fx->dlg->shown.at(1).text, QString("SINGLE STEP MODE\r\nHalted at step 2"));
        QCOMPARE(w->StatusBar1[0]->text(), QString("Test sequence aborted by user at step 2"));
        QVERIFY(w->AbortRequested);
        QCOMPARE(gOutputOn, RelayState::Open);

        w->mnuTMode_Click(false);
        type(StepRow(1), 5, "30");
        fx->clearLog();
        const quint64 t0 = fx->clock->ms;
        // Stop in step 1's 30 s dwell, once its setting has gone out.
        PressOnce stop([this] { return fx->log().contains("syst:err? "); }, [this] { w->mnuTStop_Click(); });
        w->mnuTRun_Click();
        QVERIFY(fx->clock->ms - t0 < 5000);
        QCOMPARE(w->StatusBar1[0]->text(), QString("Test sequence aborted by user at step 1"));
        QCOMPARE(fx->log(), (QStringList{":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 10.00",
                                         "syst:err? ", "outp 0"}));

        // Stop pressed before the run reaches a step's setting (once the
        // relay has closed): nothing of the step goes out, the relay is
        // opened as the run's end says.
        fx->clearLog();
        PressOnce early([this] { return fx->log().contains("outp 1"); }, [this] { w->mnuTStop_Click(); });
        w->mnuTRun_Click();
        QCOMPARE(w->StatusBar1[0]->text(), QString("Test sequence aborted by user at step 1"));
        QCOMPARE(fx->log(), (QStringList{":INST:COUP ALL;NSEL 1", "outp 1", "outp 0"}));
        QVERIFY(w->mnuTRun->isEnabled() && !w->mnuTStop->isEnabled() && w->tbsPhase->isEnabled());
    }

    // A reading that never comes or is no number fails its step, also in a
    // column without limits: the cell says so, the step reads FAIL, and the
    // Fail-only save and print and the abort on FAIL act on it.
    void missingReadingFailsTheStep_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("lowStatus");
        QTest::newRow("PF garbled, low limit set") << "fetc:pow:ac:pfac?" << QByteArray("ERR") << 10 << "FAIL";
        QTest::newRow("PF never answered") << "fetc:pow:ac:pfac?" << QByteArray() << 10 << "FAIL";
        QTest::newRow("Irms garbled, no limit") << "fetc:curr:ac?" << QByteArray("ERR") << 7 << "pass";
    }
    void missingReadingFailsTheStep()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, reply);
        QFETCH(int, column);
        QFETCH(QString, lowStatus);
        setStep(1, {"60", "120", "10", "0"}, {}, {"", "", "", "", "0.9"});
        setStep(2, {"60", "110", "10", "0"});
        const QString seq = dir.filePath("pf.seq");
        QFile::remove(seq);
        fx->dlg->files.push_back(seq);
        w->mnuFSAs_Click();
        for (int i : {0, 1, 2, 5})  // Print report, Fail, Save data, Abort test on any FAIL
            w->chkTestOption[i]->setChecked(true);
        w->printToPdf = dir.filePath("pf.pdf");
        QFile::remove(w->printToPdf);
        for (const QString& old : QDir(dir.path()).entryList({"pf_*.seq"}))
            QFile::remove(dir.filePath(old));
        if (reply.isEmpty())
            fx->src->overrideReply(query, QByteArray(), true);
        else
            fx->src->overrideReply(query, reply + "\n", true);
        fx->clearLog();
        w->mnuTRun_Click();

        QCOMPARE(fx->log(), (QStringList{":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.00;:curr 10.00",
                                         "syst:err? ", "meas:volt:ac? ", "fetc:curr:ac? ", "fetc:curr:ampl:max? ",
                                         "fetc:pow:ac? ", "fetc:pow:ac:pfac? "}));
        SequenceGrid& g = w->grid();
        QCOMPARE(g.cell(StepRow(1), column), (Cell{"No reading", LightRed}));
        QCOMPARE(g.cell(StepRow(1), 1), (Cell{"FAIL", LightRed}));
        QCOMPARE(g.text(StepRow(1) + 1, 1), lowStatus);
        QCOMPARE(g.text(StepRow(1), 6), QString("120.00"));
        QCOMPARE(w->grdSequence->item(StepRow(1) - 1, column - 1)->text(), QString("No reading"));
        QCOMPARE(w->grdSequence->item(StepRow(1) - 1, 0)->text(), QString("FAIL"));
        QCOMPARE(w->StatusBar1[0]->text(), QString("Test sequence aborted on FAIL at step 1"));
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" / ")));
        // Saved and printed as a failed pass.
        const QStringList copies = QDir(dir.path()).entryList({"pf_*.seq"});
        QCOMPARE(copies.size(), 1);
        const auto copy = LoadSequenceFile(dir.filePath(copies.first()));
        QVERIFY(copy && copy->cell(StepRow(1), 1) == (Cell{"FAIL", LightRed}));
        QCOMPARE(copy->text(StepRow(1), column), QString("No reading"));
        QVERIFY(QFileInfo(w->printToPdf).size() > 0);
        fx->src->clearOverrides();
    }

    // A step's frequency, voltage and current limit are rounded once, to
    // the two decimals they are sent with, as the cell takes them: the cell
    // shows that value (with its three decimals) and the run sends it. A
    // number in the other notation is refused with a message naming the
    // cell; nothing is sent.
    void stepCellsRoundedToWhatIsSent_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");  // "." written as sep
        QTest::addColumn<QString>("shown");  // likewise; empty: refused
        QTest::addColumn<QString>("sent");
        for (const QChar sep : {QChar('.'), QChar(',')}) {
            const auto row = [sep](const char* name) -> QTestData& {
                return QTest::addRow("%s %c", name, sep.toLatin1()) << sep;
            };
            row("voltage, more decimals") << 3 << "120.1249" << "120.120" << "volt:ac 120.12";
            row("voltage, tie") << 3 << "120.125" << "120.130" << "volt:ac 120.13";
            row("frequency, tie") << 2 << "60.005" << "60.010" << "freq 60.01";
            row("current, exponent") << 4 << "1.05e1" << "10.500" << "curr 10.50";
            row("voltage, other separator") << 3 << QString("1%1500").arg(sep == '.' ? ',' : '.') << "" << "";
        }
    }
    void stepCellsRoundedToWhatIsSent()
    {
        QFETCH(QChar, sep);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        QLocale::setDefault(sep == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = sep;
        auto n = [sep](QString t) { return t.replace('.', sep); };
        setStep(1, {"60", "120", "10"});
        fx->dlg->shown.clear();
        type(StepRow(1), column, shown.isEmpty() ? typed : n(typed));
        if (shown.isEmpty()) {
            QCOMPARE(fx->dlg->messages().size(), 1);
            QVERIFY2(fx->dlg->messages().at(0).startsWith("Row Step #1, column "), qPrintable(fx->dlg->messages().at(0)));
            QVERIFY2(fx->dlg->messages().at(0).contains("is not a number"), qPrintable(fx->dlg->messages().at(0)));
            QCOMPARE(w->grid().text(StepRow(1), column), n("120.000"));
            return;
        }
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" | ")));
        QCOMPARE(w->grid().text(StepRow(1), column), n(shown));
        fx->clearLog();
        w->mnuTRun_Click();
        const QString step = fx->log().value(2);
        QVERIFY2(step.contains(sent), qPrintable(step));
    }

    // Typed stimulus and limit cells show the cell's three decimals in the
    // workstation's notation; the step commands carry "." whatever it is.
    void typedCellsInBothNotations_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::newRow(".") << QChar('.');
        QTest::newRow(",") << QChar(',');
    }
    void typedCellsInBothNotations()
    {
        QFETCH(QChar, sep);
        QLocale::setDefault(sep == ',' ? QLocale(QLocale::German, QLocale::Germany) : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = sep;
        auto n = [sep](QString t) { return t.replace('.', sep); };
        setStep(1, {"60", n("120.5"), "10", n("0.25")}, {n("121")}, {n("119.95")});
        setStep(2, {"", "100", "10"});
        QCOMPARE(w->grid().text(StepRow(1), 2), n("60.000"));
        QCOMPARE(w->grid().text(StepRow(1), 3), n("120.500"));
        QCOMPARE(w->grid().text(StepRow(1), 5), n("0.250"));
        QCOMPARE(w->grid().text(StepRow(1) - 1, 6), n("121.000"));
        QCOMPARE(w->grid().text(StepRow(1) + 1, 6), n("119.950"));
        QCOMPARE(w->grdSequence->item(StepRow(1) - 1, 2)->text(), n("120.500"));
        // A number in the other notation is no number here: refused.
        type(StepRow(2), 4, sep == ',' ? "7.5" : "7,5");
        QCOMPARE(w->grid().text(StepRow(2), 4), n("10.000"));
        // The cell shows its value before; the run does not take it for
        // the operator's until a value is entered there.
        fx->clearLog();
        fx->dlg->shown.clear();
        w->mnuTRun_Click();
        QCOMPARE(fx->log(), QStringList());
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY2(fx->dlg->messages().at(0).contains("is not a number"), qPrintable(fx->dlg->messages().at(0)));
        QVERIFY(typeKeys(StepRow(2), 4, "10"));
        fx->clearLog();
        w->mnuTRun_Click();
        const QStringList measure = {"meas:volt:ac? ", "fetc:curr:ac? ", "fetc:curr:ampl:max? ", "fetc:pow:ac? ",
                                     "fetc:pow:ac:pfac? "};
        QCOMPARE(fx->log(), QStringList({":INST:COUP ALL;NSEL 1", "outp 1", "freq 60.00;:volt:ac 120.50;:curr 10.00",
                                         "syst:err? "}) + measure
                                + QStringList({"freq 60.00;:volt:ac 100.00;:curr 10.00", "syst:err? "}) + measure);
        // Fills and readings in the same notation.
        QCOMPARE(w->grid().text(StepRow(2), 2), n("60.000"));
        QCOMPARE(w->grid().text(StepRow(2), 5), n("0.000"));
        QCOMPARE(w->grid().text(StepRow(1), 6), n("120.50"));
        QCOMPARE(w->grid().cell(StepRow(1) - 1, 1), (Cell{"pass", White}));
        QCOMPARE(w->grid().cell(StepRow(1) + 1, 1), (Cell{"pass", White}));
    }

    // The changed flag goes down only when the grid was saved or read.
    void changedFlagFollowsSuccessfulSavesAndOpens()
    {
        QVERIFY(!w->ParametersChanged);
        type(StepRow(1), 3, "120");
        QVERIFY(w->ParametersChanged);
        QCOMPARE(w->grid().text(StepRow(1), 3), QString("120.000"));

        // A file that cannot be read: name, grid and flag stay.
        QFile bad(dir.filePath("bad.seq"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a sequence\r\n");
        bad.close();
        fx->dlg->files.push_back(bad.fileName());
        w->mnuFOpen_Click();
        QVERIFY(w->ParametersChanged);
        QVERIFY(w->CurrentFileName.isEmpty());
        QCOMPARE(w->grid().text(StepRow(1), 3), QString("120.000"));
        QCOMPARE(fx->dlg->shown.last().icon, MsgIcon::Critical);

        // Save As into a folder that does not exist fails: nothing changes.
        fx->dlg->files.push_back(dir.filePath("missing/psu"));
        w->mnuFSAs_Click();
        QVERIFY(w->ParametersChanged);
        QVERIFY(w->CurrentFileName.isEmpty());

        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString path = dir.filePath("sub/psu.seq");
        fx->dlg->files.push_back(dir.filePath("sub/psu"));
        w->mnuFSAs_Click();
        QVERIFY(!w->ParametersChanged);
        QCOMPARE(w->CurrentFileName, path);
        QVERIFY(QFile::exists(dir.filePath("sub/psu.ini")));

        // Save to a file whose folder has gone fails and keeps the flag.
        type(StepRow(1), 5, "2");
        QVERIFY(w->ParametersChanged);
        QVERIFY(QDir(dir.filePath("sub")).removeRecursively());
        w->mnuFSave_Click();
        QVERIFY(w->ParametersChanged);

        // A number outside the column's range is refused; so is a save
        // until a value is entered there.
        type(StepRow(1), 3, "1000");
        QCOMPARE(w->grid().text(StepRow(1), 3), QString("120.000"));
        QCOMPARE(w->grdSequence->item(StepRow(1) - 1, 2)->text(), QString("120.000"));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        fx->dlg->files.push_back(path);
        w->mnuFSAs_Click();
        QVERIFY(!QFile::exists(path));
        QVERIFY(typeKeys(StepRow(1), 3, "120"));

        // Opening a good file clears it.
        w->mnuFSAs_Click();
        type(StepRow(2), 3, "50");
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QVERIFY(!w->ParametersChanged);
        QCOMPARE(w->grid().text(StepRow(2), 3), QString());
        QCOMPARE(w->grid().text(StepRow(1), 5), QString("2.000"));
    }

    // During its own run the window shows the sequence that runs: File >
    // New, Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser), the grid, title and files as they were,
    // and the source gets what the run alone sends.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownRunFiles("running");
        // A file of other steps to open.
        setStep(1, {"50", "200", "10", "0"});
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.bench);
        // The sequence in use saved as a file (Save writes to it), then changed.
        setStep(1, {"60", "120", "10", "0"});
        setStep(2, {"60", "110", "10", "0"});
        type(StepRow(1), 5, "30");
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        type(StepRow(2), 3, "100");
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        const QStringList atStart = own.shown();
        // The run alone, stopped in step 1's dwell.
        const QStringList alone = ownrun::runAlone(own);
        QVERIFY(alone.contains("freq 60.00;:volt:ac 120.00;:curr 10.00"));
        QCOMPARE(own.shown(), atStart);
        ownrun::pressDuringRun(own, *fx->dlg, action, f, alone, atStart);
    }

    // A box opened before Start and answered during the run: the answer is
    // refused whole as the action itself would be.
    void answerDuringItsOwnRun_data() { ownrun::answerRows(); }
    void answerDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownRunFiles("answered");
        setStep(1, {"50", "200", "10", "0"});
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        setStep(1, {"60", "120", "10", "0"});
        type(StepRow(1), 5, "30");
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        const QStringList alone = ownrun::runAlone(own);
        ownrun::answerDuringRun(own, action, f, alone);
    }

    // The report's footer gives the print date in the workstation's form,
    // and the page is whole on the paper.
    void reportFooterDateInTheWorkstationsForm()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        setStep(1, {"60", "120", "10", "0"});
        w->txtComment->setText("Warm-up run");
        w->printToPdf = dir.filePath("dated.pdf");
        w->mnuFPrint_Click();
        PrintedDocument doc;
        QVERIFY(doc.read(w->printToPdf));
        QCOMPARE(doc.pages.size(), 1);
        QCOMPARE(doc.pageFaults(PrintableMargin), QString());
        const QString date = QLocale().toString(QDate(2026, 1, 5), QLocale::ShortFormat);
        QCOMPARE(doc.pages.first().lines().last(), "Printed on: " + date + " Page #1");
    }

    // With "Print report" and "Fail" a pass prints only when a limit
    // failed: where the report goes is asked then, not at Run.
    void failReportAsksAtTheFirstFailure_data()
    {
        QTest::addColumn<QString>("high");  // the voltage's high limit of the one step
        QTest::addColumn<bool>("fails");
        QTest::newRow("the pass passes") << "130" << false;
        QTest::newRow("the pass fails") << "100" << true;
    }
    void failReportAsksAtTheFirstFailure()
    {
        QFETCH(QString, high);
        QFETCH(bool, fails);
        setStep(1, {"60", "120", "10", "0"}, {high});
        for (int i : {0, 1})  // Print report, Fail
            w->chkTestOption[i]->setChecked(true);
        SetPrintToPdf(true);
        const auto restore = qScopeGuard([] { SetPrintToPdf(false); });
        const QString pdf = dir.filePath("fail report.pdf");
        QFile::remove(pdf);
        fx->dlg->files.push_back(pdf);
        fx->dlg->shown.clear();
        fx->clearLog();
        w->mnuTRun_Click();
        QVERIFY(fx->log().contains("meas:volt:ac? "));
        QCOMPARE(w->grid().text(StepRow(1) - 1, 1), fails ? QString("FAIL") : QString("pass"));
        QCOMPARE(fx->dlg->shown.size(), fails ? 1 : 0);
        if (fails) {
            QCOMPARE(fx->dlg->shown.first().kind, QString("save"));
            QCOMPARE(fx->dlg->shown.first().text, QString("Print Report to PDF File"));
        }
        QCOMPARE(QFile::exists(pdf), fails);
    }

    // A loop with "Print report" and "Save data" runs unattended: where the
    // reports go (here PDF files, there being no printer) is asked once
    // before the first step, and no dialog stops a pass. Each pass leaves
    // its own report and its own result file, also within one second; a
    // report that could not be printed is told in the status and in the
    // pass's result file.
    void loopReportsEachPassWithoutADialog_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << "loop report.pdf" << true;
        QTest::newRow("folder missing") << "missing/loop report.pdf" << false;
    }
    void loopReportsEachPassWithoutADialog()
    {
        QFETCH(QString, report);
        QFETCH(bool, printed);
        for (int n = 1; n <= 4; ++n)
            setStep(n, {"60", "120", "10", "0.1"});
        const QString seq = dir.filePath("loop.seq");
        QFile::remove(seq);
        fx->dlg->files.push_back(seq);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, seq);
        for (const QString& old : QDir(dir.path()).entryList({"loop_*.seq", "loop report*.pdf"}))
            QFile::remove(dir.filePath(old));
        for (int i : {0, 2, 4})  // Print report, Save data, Run in loop mode
            w->chkTestOption[i]->setChecked(true);
        SetPrintToPdf(true);
        // Cancelling the choice of the report file starts nothing.
        fx->dlg->files.push_back(std::nullopt);
        fx->clearLog();
        w->mnuTRun_Click();
        QCOMPARE(fx->log(), QStringList());
        QCOMPARE(w->StatusBar1[0]->text(), QString("Run not started: no file chosen for the printed reports."));
        QVERIFY(w->mnuTRun->isEnabled() && !w->mnuTStop->isEnabled());
        fx->dlg->files.push_back(dir.filePath(report));
        fx->dlg->shown.clear();
        // Any window that stops the run is noted and closed; the third
        // pass is the last.
        QStringList stoppedBy;
        QTimer guard;
        connect(&guard, &QTimer::timeout, this, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                stoppedBy << modal->metaObject()->className();
                modal->close();
            }
            if (fx->log().count("outp 1") >= 3)
                w->chkTestOption[4]->setChecked(false);
        });
        guard.start(0);
        fx->clearLog();
        w->mnuTRun_Click();
        guard.stop();

        QCOMPARE(stoppedBy, QStringList());
        QCOMPARE(fx->dlg->shown.size(), 1);
        QCOMPARE(fx->dlg->shown.first().kind, QString("save"));
        QCOMPARE(fx->dlg->shown.first().text, QString("Print Report to PDF File"));
        QStringList step = {"freq 60.00;:volt:ac 120.00;:curr 10.00", "syst:err? ", "meas:volt:ac? ",
                            "fetc:curr:ac? ", "fetc:curr:ampl:max? ", "fetc:pow:ac? ", "fetc:pow:ac:pfac? "};
        QStringList pass = {":INST:COUP ALL;NSEL 1", "outp 1"};
        for (int n = 1; n <= 4; ++n)
            pass << step;
        QCOMPARE(fx->log(), pass + pass + pass);

        const QStringList results = QDir(dir.path()).entryList({"loop_*.seq"});
        QCOMPARE(results.size(), 3);
        for (const QString& name : results) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            QCOMPARE(bytes.contains("\r\nnote=Report not printed: "), !printed);
            QVERIFY(LoadSequenceFile(f.fileName()));
        }
        const QStringList reports = QDir(dir.path()).entryList({"loop report*.pdf"});
        if (printed) {
            QCOMPARE(reports, (QStringList{"loop report.pdf", "loop report_2.pdf", "loop report_3.pdf"}));
            for (const QString& name : reports) {
                PrintedDocument doc;
                QVERIFY(doc.read(dir.filePath(name)));
                QCOMPARE(doc.pageFaults(PrintableMargin), QString());
                QVERIFY(doc.text().contains("Step #4"));
            }
            QCOMPARE(w->StatusBar1[0]->text(), QString("Ready..."));
        } else {
            QCOMPARE(reports, QStringList());
            QVERIFY2(w->StatusBar1[0]->text().startsWith("Report not printed: "),
                     qPrintable(w->StatusBar1[0]->text()));
        }
        QVERIFY(w->mnuTRun->isEnabled() && !w->mnuTStop->isEnabled());
    }
};

QTEST_MAIN(TestSequencerWindow)
#include "tst_sequencerwindow.moc"

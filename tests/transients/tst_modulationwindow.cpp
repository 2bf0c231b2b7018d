#include "ListFixture.h"
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PressWhen.h>
#include <support/OwnRunFileActions.h>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientsWindows.h>
#include <transients/frmModulation.h>

// The modulation window: opening from the registry, its files and Start.
class TestModulationWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<ListFixture> fx;

    // The workstation's notation the tests began with; a test that changes
    // it gets it back in cleanup, also when it fails.
    const QLocale m_startLocale;

private:
    // The window's pieces for the file actions in its own run: the run
    // pressed once it has begun (":init" sent), aborted in its count-down.
    ownrun::Window ownRun(frmModulation* w)
    {
        ownrun::Window o = ownrun::window(w, fx.get(),
                                          ownrun::menu(w, &frmModulation::mnuFNew_Click, &frmModulation::mnuFOpen_Click,
                                                       &frmModulation::mnuFSave_Click, &frmModulation::mnuFSAs_Click));
        o.run = [this, w](const std::function<void()>& inRun) {
            PressOnce press([this] { return fx->log().contains(":init"); }, inRun);
            w->cmdStart_Click();
        };
        o.stop = [w] { w->cmdAbort_Click(); };
        o.shown = [w] {
            QStringList out{w->windowTitle(), w->currentFileName(), w->changed() ? "changed" : "as saved"};
            for (int t = 0; t < 2; ++t)
                out << w->txtVNom[t]->text() << w->txtModDepth[t]->text() << w->txtModFreq[t]->text()
                    << w->txtRunTime[t]->text();
            return out;
        };
        return o;
    }

    // A fresh window as its menu item opens it: the one opened before is
    // closed and gone first.
    QPointer<frmModulation> open()
    {
        RegisterTransientsWindows();
        if (!CloseWindowsTheRegistryOpened())
            return nullptr;
        return OpenAsTheMenuDoes<frmModulation>("frmModulation");
    }

private slots:
    void init()
    {
        fx = std::make_unique<ListFixture>();
        gPhaseSettings[0].ACVolt = 120;
        gThreePhase = PhaseMode::Three;
        gVoltRange = VoltRange::High;
    }
    void cleanup()
    {
        QLocale::setDefault(m_startLocale);
        QVERIFY(CloseWindowsTheRegistryOpened());
        fx.reset();
    }

    void opensFromTheMenuRegistry()
    {
        RegisterTransientsWindows();
        for (const QString& p : PendingWindows())
            QVERIFY(!p.contains("frmModulation"));
        QVERIFY(OpenRegisteredWindow("frmModulation"));
        QPointer<frmModulation> w = ModulationWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Modulation Control"));
        QCOMPARE(w->txtVNom[0]->text(), QString("120.0"));
        QCOMPARE(w->txtModDepth[0]->text(), QString("6.0"));
        QCOMPARE(w->txtModFreq[1]->text(), QString("10.00"));
        QVERIFY(OpenRegisteredWindow("frmModulation"));
        QCOMPARE(ModulationWindow(), w.data());
        const QString shot = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            w->grab().save(shot + "/frmModulation.png");
    }

    // In DC mode the tab strip is disabled and its second tab says why; the
    // voltage page stays usable.
    void dcModeDisablesTheTabStrip()
    {
        gOutputMode = OutputMode::Dc;
        QPointer<frmModulation> w = open();
        QVERIFY2(w && OpenedByRegistry(w), "the modulation window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(w->tabModulation->tabText(1), QString("[Freq n/a in DC mode]"));
        QVERIFY(!w->tabModulation->tabBar()->isEnabled());
        QCOMPARE(w->tabModulation->currentIndex(), 0);
        QVERIFY(w->txtVNom[0]->isEnabled());
    }

    // Save As clears the changed flag and keeps the name; Open of a file the
    // window cannot read keeps name and entries; a run time of 0 from a
    // file runs for one second.
    void filesAndStart()
    {
        QTemporaryDir dir;
        QPointer<frmModulation> w = open();
        QVERIFY2(w && OpenedByRegistry(w), "the modulation window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClicks(w->txtVNom[0], "1");
        QVERIFY(w->changed());
        w->txtVNom[0]->setText("120.0");
        fx->dlg->files.push_back(dir.filePath("mine"));
        w->mnuFSAs_Click();
        QVERIFY(!w->changed());
        QCOMPARE(w->currentFileName(), dir.filePath("mine.mod"));
        QVERIFY(QFile::exists(dir.filePath("mine.mod")));

        fx->dlg->files.push_back(dir.filePath("gone.mod"));
        w->mnuFOpen_Click();
        QCOMPARE(w->currentFileName(), dir.filePath("mine.mod"));
        QCOMPARE(fx->dlg->shown.last().icon, MsgIcon::Critical);

        QFile f(dir.filePath("zero.mod"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Voltage_Modulation]\r\nAverage_Voltage=120.0\r\nDepth=6.0\r\nRepetition_Rate=10.00\r\n"
                "Run_Time=0\r\nPhase_Selection=7\r\n");
        f.close();
        fx->dlg->files.push_back(dir.filePath("zero.mod"));
        w->mnuFOpen_Click();
        QCOMPARE(w->currentFileName(), dir.filePath("zero.mod"));
        QCOMPARE(w->txtRunTime[0]->text(), QString("0"));
        gOutputOn = RelayState::Closed;
        fx->clearLog();
        w->cmdStart_Click();
        QCOMPARE(w->txtRunTime[0]->text(), QString("1"));
        QVERIFY2(fx->log().contains("list:volt 126.0,114.0;:list:volt:slew 244.8981;:list:dwell 0.05000;:list:coun 10"), qPrintable(fx->log().join(" / ") + fx->dlg->messages().join(" / ")));
        QCOMPARE(fx->log().last(), QString("volt:mode fix;:volt:slew:mode fix"));
        QCOMPARE(w->lblStatus->text(), QString("Modulation run time completed"));
    }

    // During its own run the window shows the settings that run: File >
    // New, Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser), the entries, title and files as they were,
    // and the source gets what the run alone sends.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        QTemporaryDir dir;
        ownrun::Files f{dir.filePath("running.mod"), {}, dir.filePath("running-bench.mod"),
                        dir.filePath("running-other.mod")};
        QPointer<frmModulation> w = open();
        QVERIFY2(w && OpenedByRegistry(w), "the modulation window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        // A file of other settings to open.
        w->txtVNom[0]->setText("110.0");
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        QCOMPARE(w->currentFileName(), f.bench);
        // The settings in use saved as a file (Save writes to it), then changed.
        w->txtVNom[0]->setText("120.0");
        w->txtRunTime[0]->setText("30");
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->currentFileName(), f.running);
        w->txtModDepth[0]->setText("5.0");
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun(w);
        gOutputOn = RelayState::Closed;
        // The run alone, aborted in its count-down.
        const QStringList alone = ownrun::runAlone(own);
        QVERIFY(alone.contains("abort"));
        ownrun::pressDuringRun(own, *fx->dlg, action, f, alone, own.shown());
    }

    // A box opened before Start and answered during the run: the answer is
    // refused whole as the action itself would be.
    void answerDuringItsOwnRun_data() { ownrun::answerRows(); }
    void answerDuringItsOwnRun()
    {
        QFETCH(QString, action);
        QTemporaryDir dir;
        ownrun::Files f{dir.filePath("answered.mod"), {}, dir.filePath("answered-bench.mod"),
                        dir.filePath("answered-other.mod")};
        QPointer<frmModulation> w = open();
        QVERIFY2(w && OpenedByRegistry(w), "the modulation window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->txtVNom[0]->setText("110.0");
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        w->txtVNom[0]->setText("120.0");
        w->txtRunTime[0]->setText("30");
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->currentFileName(), f.running);
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun(w);
        gOutputOn = RelayState::Closed;
        const QStringList alone = ownrun::runAlone(own);
        ownrun::answerDuringRun(own, action, f, alone, [] { QVERIFY(CloseWindowsTheRegistryOpened()); });
    }

    // The boxes are shown, corrected and read in the workstation's notation;
    // the source gets the same lines with "." on either workstation.
    void startInBothNotations_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<int>("tab");
        QTest::newRow(". voltage") << QChar('.') << 0;
        QTest::newRow(", voltage") << QChar(',') << 0;
        QTest::newRow(". frequency") << QChar('.') << 1;
        QTest::newRow(", frequency") << QChar(',') << 1;
    }
    void startInBothNotations()
    {
        QFETCH(QChar, sep);
        QFETCH(int, tab);
        QLocale::setDefault(sep == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = sep;
        gOutputOn = RelayState::Closed;
        auto n = [sep](QString t) { return t.replace('.', sep); };
        QPointer<frmModulation> w = open();
        QVERIFY2(w && OpenedByRegistry(w), "the modulation window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(w->txtVNom[0]->text(), n("120.0"));
        QCOMPARE(w->txtModDepth[0]->text(), n("6.0"));
        QCOMPARE(w->txtVNom[1]->text(), n("60.00"));
        QCOMPARE(w->txtModDepth[1]->text(), n("3.00"));
        QCOMPARE(w->txtModFreq[tab]->text(), n("10.00"));
        w->tabModulation->setCurrentIndex(tab);
        for (QCheckBox* c : w->chkPhase)
            c->setChecked(true);
        // Typed as the operator does; Enter corrects it.
        auto typeInto = [](QLineEdit* e, const QString& text) {
            e->selectAll();
            QTest::keyClicks(e, text);
            QTest::keyClick(e, Qt::Key_Return);
        };
        typeInto(w->txtModFreq[tab], "150");
        QCOMPARE(w->txtModFreq[tab]->text(), n("150.00"));
        typeInto(w->txtModDepth[tab], tab == 0 ? n("6.04") : n("2.504"));
        QCOMPARE(w->txtModDepth[tab]->text(), tab == 0 ? n("6.0") : n("2.50"));
        fx->clearLog();
        w->cmdStart_Click();
        QCOMPARE(w->lblStatus->text(), QString("Modulation run time completed"));
        QCOMPARE(w->txtModDepth[tab]->text(), tab == 0 ? n("6.0") : n("2.50"));
        QCOMPARE(w->txtModFreq[tab]->text(), n("150.00"));
        const QStringList common = {"list:rep 0", "list:ttlt 0"};
        const QStringList trigger = {"trig:tran:source imm;:list:step auto;:trig:coun none",
                                     ":init:cont 0;:trig:sync:phas 0;:trig:sync:sour phas"};
        QStringList expected;
        if (tab == 0)
            expected = common + QStringList{"freq:mode fix;:freq:slew:mode fix", "inst:coup all", "volt:mode list",
                                            "volt:slew:mode list",
                                            "list:volt 126.0,114.0;:list:volt:slew 5142.8572;"
                                            ":list:dwell 0.00333;:list:coun 150",
                                            "syst:err? "}
                       + trigger
                       + QStringList{"inst:coup all;:volt 114.0", ":init", "abort",
                                     "inst:coup all;:inst:coup all;:volt 120.0", "abort", "syst:err? ",
                                     "volt:mode fix;:volt:slew:mode fix"};
        else
            expected = common + QStringList{"volt:mode fix;:volt:slew:mode fix", "freq:mode list", "freq:slew:mode list",
                                            "list:freq 62.50,57.50;:list:freq:slew 2142.8572;"
                                            ":list:dwell 0.00333;:list:coun 150",
                                            "syst:err? "}
                       + trigger
                       + QStringList{"freq 57.50", ":init", "abort", "freq 60.0", "abort", "syst:err? ",
                                     "freq:mode fix;:freq:slew:mode fix"};
        QCOMPARE(fx->log(), expected);
        // The file holds "." numbers on either workstation and reads back
        // into the boxes in the workstation's notation.
        QTemporaryDir files;
        fx->dlg->files.push_back(files.filePath("mod"));
        w->mnuFSAs_Click();
        QFile f(files.filePath("mod.mod"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QVERIFY2(saved.contains(tab == 0 ? "Depth=6.0\r\nRepetition_Rate=150.00" : "Depth=2.50\r\nRepetition_Rate=150.00"),
                 saved.constData());
        w->txtModFreq[tab]->setText("1");
        fx->dlg->files.push_back(files.filePath("mod.mod"));
        w->mnuFOpen_Click();
        QCOMPARE(w->txtModFreq[tab]->text(), n("150.00"));
        QCOMPARE(w->txtVNom[tab]->text(), tab == 0 ? n("120.0") : n("60.00"));
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" / ")));
    }
};

QTEST_MAIN(TestModulationWindow)
#include "tst_modulationwindow.moc"

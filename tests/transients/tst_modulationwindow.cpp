#include "ListFixture.h"
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientsWindows.h>
#include <transients/frmModulation.h>

// The modulation window: opening from the registry, its files and Start.
class TestModulationWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<ListFixture> fx;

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
        if (ModulationWindow())
            delete ModulationWindow();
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

    // Save As clears the changed flag and keeps the name; Open of a file the
    // window cannot read keeps name and entries; a run time of 0 from a
    // file runs for one second.
    void filesAndStart()
    {
        QTemporaryDir dir;
        auto* w = new frmModulation;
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
        delete w;
    }
};

QTEST_MAIN(TestModulationWindow)
#include "tst_modulationwindow.moc"

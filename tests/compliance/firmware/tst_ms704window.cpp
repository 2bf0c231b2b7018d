#include "FirmwareFixture.h"
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmMS704.h>
#include <mainwindow/MenuLogic.h>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

// The advanced MIL-STD-704 window: registered with the main window, its
// activation against the source, the measurement area during a run.
class TestMs704Window : public QObject {
    Q_OBJECT
private slots:
    void registeredWithTheMainWindow();
    void singlePhaseActivation();
    void measurementAreaLockedDuringRun();
    void acquisitionSettingsRestoredOnClose();

private:
    static void shoot(QWidget& w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("TORVIMO_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QCoreApplication::processEvents();
        w.adjustSize();
        w.grab().save(QDir(dir).filePath(name + ".png"));
    }
};

void TestMs704Window::registeredWithTheMainWindow()
{
    RegisterFirmwareTestWindows();
    QVERIFY(HasWindowOpener("frmMS704"));
    QVERIFY(PendingWindows().filter("(frmMS704)").isEmpty());
}

void TestMs704Window::singlePhaseActivation()
{
    FirmwareFixture fx;
    gThreePhase = PhaseMode::Single;
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.ms704Group = "TVF"; });
    frmMS704 w;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    w.show();
    QCOMPARE(fx.sent(), (QStringList{"ms704:rev? ", "ms704:freq? ", "ms704:gro? "}));
    // TVF is not for a single-phase source: SAC stays selected.
    QVERIFY(w.findChild<QRadioButton*>("optPowerGroup(2)")->isChecked());
    QVERIFY(!w.findChild<QRadioButton*>("optPowerGroup(0)")->isEnabled());
    QVERIFY(!w.findChild<QRadioButton*>("optPowerGroup(1)")->isEnabled());
    QVERIFY(w.findChild<QCheckBox*>("chkNormal(3)")->isHidden());
    QVERIFY(!w.findChild<QCheckBox*>("chkNormal(4)")->isEnabled());
    QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), QString("12.0"));
    shoot(w, "frmMS704");
}

void TestMs704Window::measurementAreaLockedDuringRun()
{
    FirmwareFixture fx;
    gInterfaceType = LinkKind::None;
    QTemporaryDir dir;
    frmMS704 w;
    w.ms().limitsPath = QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini");
    static_cast<Ms704Run*>(w.run.get())->reportsFolder = dir.path();
    static_cast<Ms704Run*>(w.run.get())->durationsPath = QFINDTESTDATA("../../../resources/MS704_Durations.ini");
    w.show();
    w.selection.box(2, 0).value = 1;  // Power Interrupt
    QWidget* meas = w.findChild<QWidget*>("fraMeas");
    QList<bool> enabledDuringTest;
    static_cast<Ms704Run*>(w.run.get())->logged = [&] { enabledDuringTest << meas->isEnabled(); };
    w.run->RunTestSequence();
    QVERIFY(!enabledDuringTest.isEmpty());
    QVERIFY(!enabledDuringTest.contains(true));
    QVERIFY(meas->isEnabled());
    w.tabs()->setCurrentWidget(meas);
    // Relay closed after the run: 0 VA plus the simulated 10 VA step per phase.
    QCOMPARE(w.findChild<QLabel*>("txtVATotal")->text(), QString("30.0"));
    QVERIFY(QFile::exists(dir.filePath("MeasData_400_Hz.txt")));
    shoot(w, "frmMS704_measurements");
}

void TestMs704Window::acquisitionSettingsRestoredOnClose()
{
    FirmwareFixture fx;
    gOptions[Option::Advanced] = true;
    gWaveAcqPeriod = 20.8f;
    gWaveAcqOffset = 5;
    {
        frmMS704 w;
        w.show();
        QVERIFY(fx.sent().contains("sens:swe:offs 0.000"));
        QVERIFY(qAbs(gWaveAcqPeriod - 10.4f) < 0.01f);
        QCOMPARE(gWaveAcqOffset, 0);
        w.close();
    }
    QCOMPARE(gWaveAcqPeriod, 20.8f);
    QCOMPARE(gWaveAcqOffset, 5);
    const QStringList sent = fx.sent();
    QVERIFY2(sent.contains("sens:swe:tint 0.0000208") && sent.contains("sens:swe:offs 5"), qPrintable(sent.join('|')));
}

QTEST_MAIN(TestMs704Window)
#include "tst_ms704window.moc"

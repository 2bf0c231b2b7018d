// The front panel's whole-output buttons leave the source in the state the
// panel shows: the phase-mode switch takes every output to 0 V before the
// mode changes, whatever phase the source has selected, and the protection
// buttons show the source's mode after every read-back and send the mode of
// the button clicked. Checked on the emulated source's end state and what it
// received, over GPIB with a clock that lets the program's pauses pass.
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <mainwindow/frmMain.h>
#include <support/FakeClock.h>
#include <support/MainWindowFixture.h>
#include <support/MainWindowOnGpib.h>
#include <support/ScriptedDialogs.h>
#include <functional>
#include <memory>

namespace {

using PanelStep = std::function<void(frmMain&)>;

void type(QLineEdit* box, const QString& text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

void activate(frmMain& w)
{
    QEvent e(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &e);
}

// The lines up to and including the first that starts with `last`.
QStringList upTo(const QStringList& log, const QString& last)
{
    for (qsizetype i = 0; i < log.size(); ++i)
        if (log[i].startsWith(last))
            return log.mid(0, i + 1);
    return log;
}

}  // namespace

Q_DECLARE_METATYPE(PanelStep)

class TestPanelLeavesTheSource : public QObject, MainWindowFixture {
    Q_OBJECT

    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<frmMain> w;

    // The program started on GPIB against the emulated source (model Zq-E,
    // the phase-mode option on, the relay closed); the source's log and the
    // dialog record are empty afterwards.
    void start(bool three, const std::function<void(EmulatedSource::State&)>& setup = {})
    {
        bus = LinkOnGpib(*src, *store);
        QVERIFY(bus->isLoaded());
        clock = std::make_unique<FakeClock>();
        store->set("PowerSource", "Model_number", "4");
        store->set("UserLimits", "AllowDCMode", "1");
        src->setThreePhase(three);
        src->overrideReply("curr? max", "10.000");
        src->withState([&](EmulatedSource::State& s) {
            s.options[1] = 1;  // phase-mode option
            s.out.outputOn = true;
            if (setup)
                setup(s);
        });
        w = std::make_unique<frmMain>();
        QVERIFY(w->FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::Gpib);
        QCOMPARE(w->mPanelReady, true);
        src->clearLog();
        dlg->shown.clear();
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow();
    }
    void cleanup()
    {
        w.reset();
        ResetPorts();
        bus.reset();
        clock.reset();
        tearDownMainWindow();
    }

    // The switch between one and three phases: every output of the mode in
    // force goes to 0 V, each phase selected in turn, before the mode
    // command; the source then holds 0 V on every output with its relay as
    // it was, and the panel, read back, shows 0.0.
    void phaseSwitchZeroesEveryOutput_data()
    {
        QTest::addColumn<bool>("three");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<PanelStep>("before");
        QTest::addColumn<QStringList>("sent");
        const QStringList acThree = {"inst:coup none;:inst:nsel 1;:volt:ac 0.0", "inst:nsel 2;:volt:ac 0.0",
                                     "inst:nsel 3;:volt:ac 0.0", "syst:conf:nout 1"};
        QTest::newRow("three to one, phase C's angle set last")
            << true << false << PanelStep([](frmMain& w) {
                   w.optPhaseSelect[2]->click();
                   type(w.txtPhsc, "240");
               })
            << QStringList{"inst:coup none;:inst:nsel 3;:phas 240.0"} + acThree;
        QTest::newRow("three to one, phase B alone ticked")
            << true << false << PanelStep([](frmMain& w) {
                   w.chkPh[0]->setChecked(false);
                   w.chkPh[2]->setChecked(false);
                   w.chkPh[1]->setChecked(true);
               })
            << acThree;
        QTest::newRow("three to one, DC, phase C's current set last")
            << true << true << PanelStep([](frmMain& w) {
                   w.chkPh[0]->setChecked(false);
                   w.chkPh[1]->setChecked(false);
                   type(w.txtCurc, "5");
                   w.chkPh[0]->setChecked(true);
                   w.chkPh[1]->setChecked(true);
               })
            << QStringList{"inst:coup none;:inst:nsel 3;:curr 5.00", "inst:coup none;:inst:nsel 1;:volt 0.0",
                           "inst:nsel 2;:volt 0.0", "inst:nsel 3;:volt 0.0", "syst:conf:nout 1"};
        QTest::newRow("one to three") << false << false << PanelStep([](frmMain&) {})
                                      << QStringList{"volt:ac 0.0", "syst:conf:nout 3"};
    }
    void phaseSwitchZeroesEveryOutput()
    {
        QFETCH(bool, three);
        QFETCH(bool, dc);
        QFETCH(PanelStep, before);
        QFETCH(QStringList, sent);
        start(three, [&](EmulatedSource::State& s) {
            if (dc)
                s.out.mode = "DC";
            s.out.coupled = false;
            for (EmulatedSource::Phase& p : s.out.phases) {
                p.acVolt = 120;
                p.dcVolt = 48;
            }
        });
        if (QTest::currentTestFailed())
            return;
        const auto shownVolts = [&] { return dc ? gPhaseSettings[0].DCVolt : gPhaseSettings[0].ACVolt; };
        QCOMPARE(shownVolts(), dc ? 48.f : 120.f);
        before(*w);
        w->optPhase[three ? 0 : 1]->click();

        const QStringList log = src->log();
        QCOMPARE(upTo(log, "syst:conf:nout"), sent);
        // Nothing sets a voltage after the mode change: the read-back follows.
        for (const QString& line : log.mid(sent.size()))
            QVERIFY2(line.contains('?') || !line.contains("volt"), qPrintable(line));
        const EmulatedSource::State s = src->state();
        QCOMPARE(s.outputCount, QString(three ? "+1" : "+3"));
        QVERIFY(s.out.outputOn);
        const int outputs = three ? 3 : 1;
        for (int p = 0; p < outputs; ++p)
            QCOMPARE(dc ? s.out.phases[size_t(p)].dcVolt : s.out.phases[size_t(p)].acVolt, 0.0);
        // The panel, read back from the source, shows what it holds.
        QCOMPARE(shownVolts(), 0.f);
        QCOMPARE(w->txtAmpc->text(), QString("0.0"));
        QCOMPARE(w->lblAmp[0]->text(), QString("0.0"));
        QCOMPARE(gThreePhase, three ? PhaseMode::Single : PhaseMode::Three);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The source's protection mode changes behind the program's back (its
    // front panel, another program). Each way the panel reads the source
    // back then shows it; a click on the other button sends that mode, and
    // a click on the button already shown sends its mode too.
    void protectionButtonsFollowTheSource_data()
    {
        QTest::addColumn<PanelStep>("readBack");
        QTest::newRow("activation") << PanelStep([](frmMain& w) { activate(w); });
        QTest::newRow("output mode change") << PanelStep([](frmMain& w) { w.optMode[1]->click(); });
        QTest::newRow("phase mode change") << PanelStep([](frmMain& w) { w.optPhase[0]->click(); });
    }
    void protectionButtonsFollowTheSource()
    {
        QFETCH(PanelStep, readBack);
        start(true);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(w->optProt[0]->isChecked());
        const auto setOnTheSource = [&](bool on) {
            src->withState([on](EmulatedSource::State& s) { s.out.currProt = on; });
        };
        setOnTheSource(true);
        readBack(*w);
        QCOMPARE(gCurrProtOn, ProtectionMode::Trip);
        QVERIFY(w->optProt[1]->isChecked());
        QVERIFY(!src->log().filter("CURR:PROT:STAT").size());

        src->clearLog();
        w->optProt[0]->click();
        QCOMPARE(src->log(), (QStringList{"CURR:PROT:STAT OFF ", "syst:err? "}));
        QVERIFY(!src->state().out.currProt);
        QVERIFY(w->optProt[0]->isChecked());

        // Changed again behind the program's back, not read back yet: the
        // button shown is clicked and its mode goes out.
        setOnTheSource(true);
        src->clearLog();
        w->optProt[0]->click();
        QCOMPARE(src->log(), (QStringList{"CURR:PROT:STAT OFF ", "syst:err? "}));
        QVERIFY(!src->state().out.currProt);
        QCOMPARE(gCurrProtOn, ProtectionMode::ConstantCurrent);
        QVERIFY(dlg->shown.isEmpty());
    }
};

QTEST_MAIN(TestPanelLeavesTheSource)
#include "tst_panelleavesthesource.moc"

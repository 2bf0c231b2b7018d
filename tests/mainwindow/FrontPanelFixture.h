#pragma once
#include <QtTest>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <mainwindow/PanelLogic.h>
#include <mainwindow/frmMain.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/MainWindowFixture.h>
#include <support/MainWindowOnGpib.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <functional>
#include <memory>

namespace {
// The highest-current question that every voltage change and range change
// asks; the emulated source answers it with "10.000" here, so it is asked once.
const QString CM = "inst:nsel 1;:curr? max";

// What the source receives on GPIB: queries (and checked commands, written
// with their blank in the lists below) carry a trailing blank there.
inline QStringList onBus(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << (l.contains('?') ? l + " " : l);
    return out;
}

// The steady-state read-back of a source in three-phase mode.
inline QStringList threePhaseReadBack()
{
    QStringList l = {"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?", "curr:prot:stat?", "volt:sens?",
                     "sens:coup?", "outp:ri:mode?", "volt:alc?", "outp?", "curr:prot:del?", "syst:conf:nout?",
                     "trac:cat?", "inst:nsel 1;:func:csin? thd", "inst:nsel 2;:func:csin? thd",
                     "inst:nsel 3;:func:csin? thd"};
    for (int p = 1; p <= 3; ++p)
        l << "inst:nsel " + QString::number(p) << "volt?" << "func?" << "func:csin? thd" << "curr?" << "phas?";
    l << "inst:coup none;:inst:nsel 1;:volt? max" << "inst:nsel 2;:volt? max" << "inst:nsel 3;:volt? max";
    return l;
}

const QStringList kSinglePhaseReadBack = {"syst:err?", "source:mode?", "freq?", "freq:mode?", "volt:rang?",
                                          "curr:prot:stat?", "volt:sens?", "sens:coup?", "outp:ri:mode?",
                                          "volt:alc?", "outp?", "curr:prot:del?", "syst:conf:nout?",
                                          "trac:cat?", "inst:nsel 1;:func:csin? thd",
                                          "inst:nsel 1", "volt?", "func?", "func:csin? thd", "curr?", "phas?",
                                          "volt? max"};

inline void type(QLineEdit* box, const QString& text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}
}

// The impedance box is disabled while the output impedance is off (and its
// frame is hidden); its handler is reached directly.
#define TYPE_RESISTIVE(text)                 \
    do {                                     \
        w->txtResistive->setText(text);      \
        int key_ = 13;                       \
        w->txtResistive_KeyPress(key_);      \
        QCOMPARE(key_, 0);                   \
    } while (0)


// The main window started on the emulated source, with the helpers the
// front panel's tests share.
class FrontPanelFixture : public QObject, protected MainWindowFixture {
protected:

    TcpEmulator* tcp = nullptr;
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<frmMain> w;

    // Starts the program on GPIB against the emulated source (model Zq-E),
    // with a clock that lets the program's pauses pass at once; the source's
    // log and the dialog record are empty afterwards.
    void start(bool three, const std::function<void(EmulatedSource::State&)>& setup = {})
    {
        bus = LinkOnGpib(*src, *store);
        QVERIFY(bus->isLoaded());
        clock = std::make_unique<FakeClock>();
        launch(three, LinkKind::Gpib, setup);
    }

    // The same on LAN (real time).
    void startLan(bool three, const std::function<void(EmulatedSource::State&)>& setup = {})
    {
        tcp = new TcpEmulator(*src);
        const quint16 port = tcp->start();
        QVERIFY(port != 0);
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", "127.0.0.1");
        store->set("Interface", "SocketPort", QString::number(port));
        launch(three, LinkKind::Lan, setup);
    }

    void launch(bool three, LinkKind link, const std::function<void(EmulatedSource::State&)>& setup)
    {
        store->set("PowerSource", "Model_number", "4");
        src->setThreePhase(three);
        src->overrideReply("curr? max", "10.000");
        if (setup)
            src->withState(setup);
        w = std::make_unique<frmMain>();
        QVERIFY(w->FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, link);
        QCOMPARE(gThreePhase, three ? PhaseMode::Three : PhaseMode::Single);
        QCOMPARE(w->mPanelReady, true);
        src->clearLog();
        dlg->shown.clear();
    }

    // Starts the program without a link on a simulated model.
    void startSimulated(int model)
    {
        store->set("PowerSource", "Model_number", QString::number(model));
        w = std::make_unique<frmMain>();
        QVERIFY(w->FormLoad({"Torvimo"}));
        QCOMPARE(gInterfaceType, LinkKind::None);
        dlg->shown.clear();
    }

    void allowAllModes()
    {
        store->set("UserLimits", "AllowDCMode", "1");
        store->set("UserLimits", "AllowACDCMode", "1");
    }

    // A whole-panel refresh as the program's procedures run it.
    void refresh()
    {
        w->mPanelReady = false;
        w->InitControls();
        w->mPanelReady = true;
    }

    void setUpRow()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow();
    }
    void tearDownRow()
    {
        w.reset();
        ResetPorts();
        delete tcp;
        tcp = nullptr;
        bus.reset();
        clock.reset();
        tearDownMainWindow();
        QLocale::setDefault(QLocale::c());
    }
};

#pragma once
#include <QtTest>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <mainwindow/SetupFiles.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <memory>

namespace {
// What a File menu action came to, its boxes answered at once.
inline bool outcome(void (*action)(SetupPanel, std::function<void(bool)>), const SetupPanel& panel)
{
    bool result = false;
    action(panel, [&](bool r) { result = r; });
    return result;
}


// The main window's part as the setup procedures see it, with a record of
// the panel refreshes.
struct Panel {
    bool panelReady = true;
    bool initBusy = false;
    bool loadingSetup = false;
    QString fileName;
    int refreshes = 0;
    std::optional<bool> readyDuringRefresh;
    std::optional<bool> loadingDuringRefresh;
    std::function<void()> onRefresh;
    SetupPanel panel{panelReady, initBusy, loadingSetup, fileName, [this] {
                         ++refreshes;
                         readyDuringRefresh = panelReady;
                         loadingDuringRefresh = loadingSetup;
                         if (onRefresh)
                             onRefresh();
                     }};
    Panel() = default;
    Panel(const Panel&) = delete;
};

// The setup that fixtures/good.stp holds.
inline SetupRecord goodSetup()
{
    SetupRecord r;
    r.modelIndex = 4;
    r.frequency = 400;
    r.voltRange = VoltRange::High;
    r.outputMode = OutputMode::AcDc;
    r.threePhase = PhaseMode::Three;
    r.currProtOn = ProtectionMode::Trip;
    r.outputOn = RelayState::Closed;
    r.currProtDelay = 2.5f;
    r.extSense = SenseMode::External;
    r.senseCoupDC = SenseCoupling::Dc;
    r.alcMode = AlcMode::Regulate;
    r.vivuMode = VivuMode::Flicker;
    r.riMode = RemoteInhibit::Latching;
    r.phases[0] = {115, 5, 0, 0, 0, 0};
    r.phases[1] = {120.1f, 2.25f, 240, 2, 12, -12.5f};
    r.phases[2] = {230, 3.333333f, 120, 1, 43, 0.5f};
    return r;
}

// Value n of a coded type, or its last value when it has fewer.
template <typename E>
E nthValue(int n)
{
    const auto all = allValues<E>();
    return all[size_t(qMin(n, int(all.size()) - 1))];
}

// The steady state the send-all transcripts start from.
inline void setSendState(OutputMode mode, bool three)
{
    gOutputMode = mode;
    gThreePhase = three ? PhaseMode::Three : PhaseMode::Single;
    gFrequency = 400;
    gVoltRange = VoltRange::High;
    gAlcMode = AlcMode::On;
    gCurrProtOn = ProtectionMode::Trip;
    gCurrProtDelay = 2.5f;
    gExtSense = SenseMode::Internal;
    gSenseCoupDC = SenseCoupling::Dc;
    gRiMode = RemoteInhibit::Live;
    gOutputOn = RelayState::Closed;
    gPhaseSettings[0] = {115, 5, 0, 0, 0, 10, 5, 17, 0, 0};
    gPhaseSettings[1] = {120.1f, 2.25f, 240, 2, 12, -12.5f, -2.5f, 17, 0, 0};
    gPhaseSettings[2] = {230, 3.5f, 120, 1, 43, 0.5f, 0, 17, 0, 0};
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

// What the send-all sends for fixtures/good.stp on a three-phase source.
const QStringList kGoodSetupTranscript = {
    "syst:conf:nout?", "sour:mode acdc", "freq 400.0", "outp 0;:volt:rang 300.0", "volt:alc reg",
    "curr:prot:stat on", "curr:prot:del 2.500", "volt:sens ext", "sens:coup dc", "outp:ri:mode latc",
    "inst:coup none",
    "inst:nsel 1;:volt:ac 115.0", "phas 0.0", "func:csin 0.0 thd", "volt:offs 0.00", "curr 5.00",
    "inst:nsel 2;:volt:ac 120.1", "phas 240.0", "func:csin 12.0 thd", "volt:offs 0.00", "curr 2.25",
    "inst:nsel 3;:volt:ac 230.0", "phas 120.0", "func:csin 43.0 thd", "volt:offs 0.00", "curr 3.33",
    "outp 1"};

const QString kZeroOne = "Current limit set to zero.\r\nAre you sure you want to save this setup?";
const QString kZeroMany = "One or more current limits set to zero.\r\nAre you sure you want to save this setup?";

}  // namespace

// The program's state reset for a setup-file test, the emulated source over
// LAN on request, and the helpers the setup-file tests share.
class SetupFilesFixture : public QObject {
protected:
    std::unique_ptr<QTemporaryDir> dir;
    ScriptedDialogs* dlg = nullptr;
    EmulatedSource* src = nullptr;
    TcpEmulator* tcp = nullptr;
    QStringList statusTexts;
    QList<bool> pointers;

    // Connects over LAN to the emulated source; the log starts empty.
    void connectLan()
    {
        src = new EmulatedSource;
        tcp = new TcpEmulator(*src);
        QVERIFY(tcp->start() != 0);
        QString text = "127.0.0.1";
        QCOMPARE(InitInterface(LinkKind::Lan, tcp->port(), 0, text), 4);
        gInterfaceType = LinkKind::Lan;
        gModelIndex = 4;
        src->clearLog();
        statusTexts.clear();
        pointers.clear();
    }
    // Proves nothing reached the source: a marker command is the first line
    // the source sees.
    void verifyNothingSent()
    {
        SendCommand(0, "*cls");
        QVERIFY(src->waitForLog(1));
        QCOMPARE(src->log(), QStringList{"*cls"});
    }
    QString tmp(const QString& name) const { return dir->filePath(name); }


    void setUpRow()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        SetLanTimeout(1000);
        gAppTitle = "Torvimo";
        gModelIndex = 4;
        gPhaseLimit = 120;  // model 4 has three phases
        gFreqMin = 16;
        gFreqMax = 1000;
        gAcVoltLimitLow = 150;
        gAcVoltLimitHigh = 300;
        gDcVoltLimitLow = 200;
        gDcVoltLimitHigh = 400;
        gOptions.fill(0);
        gOptions[Option::Advanced] = true;
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/setupfilesXXXXXX");
        QVERIFY(dir->isValid());
        dlg = new ScriptedDialogs;
        statusTexts.clear();
        pointers.clear();
        ui::Hooks h;
        h.statusText = [this](int panel, const QString& t) {
            if (panel == 1)
                statusTexts << t;
        };
        h.busyPointer = [this](bool busy) { pointers << busy; };
        ui::SetHooks(h);
    }
    void tearDownRow()
    {
        ResetPorts();
        ui::SetHooks({});
        delete tcp;
        delete src;
        tcp = nullptr;
        src = nullptr;
        delete dlg;
        dir.reset();
    }
};

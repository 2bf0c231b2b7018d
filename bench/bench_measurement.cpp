// Measures one full measurement pass (every readout of all three phases, the
// frequency first) against the emulated source on LAN, and compares it with
// the floor the link sets: the number of queries times the LAN reply floor
// (two polls of gLanTimeout/100 plus the raw socket round trip). The pass is
// timed both on its own and through the measurement window.
#include "BenchLink.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <measurement/MeasurementPass.h>
#include <measurement/MeasurementState.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <cstdio>

using namespace meas;

namespace {

double rawRoundTripMs(quint16 port, int rounds)
{
    QTcpSocket s;
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(3000))
        return -1;
    QElapsedTimer t;
    double total = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        s.write("fetc:volt:ac?\n");
        s.flush();
        QByteArray got;
        while (!got.contains('\n') && s.waitForReadyRead(2000))
            got += s.readAll();
        total += t.nsecsElapsed() / 1e6;
    }
    return total / rounds;
}

// A view that keeps the texts and shows nothing.
class QuietView : public PassView {
public:
    std::array<std::array<QString, ReadoutCount>, PhaseCount> values{};
    QString freq, lines[3];
    QString valueText(int p, Readout r) const override { return values[size_t(p)][size_t(indexOf(r))]; }
    void setValueText(int p, Readout r, const QString& t) override { values[size_t(p)][size_t(indexOf(r))] = t; }
    QString frequencyText() const override { return freq; }
    void setFrequencyText(const QString& t) override { freq = t; }
    QString lineVoltageText(LineVoltage v) const override { return lines[int(v)]; }
    void setLineVoltageText(LineVoltage v, const QString& t) override { lines[int(v)] = t; }
    void showIndicator(int, bool) override {}
    void setCaption(const QString&) override {}
    void setSourceControlsEnabled(bool) override {}
    void simulatedTraffic(const QString&, const QString&, double) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt() / 10) : 10;

    EmulatedSource src;
    src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    TcpEmulator tcp(src);
    const quint16 port = tcp.start();
    ScriptedDialogs dlg;
    if (!OpenEmulatedLan(port))
        return 1;
    gOutputMode = OutputMode::AcDc;  // AC+DC: the DC offset readout is offered too
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gVoltAverage = 1;
    gCurrAverage = 1;
    gFieldSeparator = QChar('\t');
    gShowLineVoltage = true;
    gFrequency = 60;

    PassSetup setup = passSetupFromState();
    setup.phases.fill(true);
    setup.readouts.fill(true);
    setup.lineVoltages.fill(true);
    const int queries = 1 + PhaseCount * ReadoutCount;

    // Warm up, and check the pass asks what it should.
    QuietView view;
    MeasurementPass pass;
    src.clearLog();
    pass.run(view, setup, true, QDateTime::currentDateTime());
    int asked = 0;
    for (const QString& l : src.log())
        asked += l.contains('?') ? 1 : 0;
    if (asked != queries) {
        std::fprintf(stderr, "the pass sent %d queries, expected %d\n", asked, queries);
        return 1;
    }

    QElapsedTimer t;
    double passTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        pass.run(view, setup, true, QDateTime::currentDateTime());
        passTotal += t.nsecsElapsed() / 1e6;
    }
    const double passMs = passTotal / rounds;

    // The same through the window (labels, indicators, the pass set-up from its boxes).
    gLogSettings[0].Readout.fill(1);
    gLogSettings[0].Phase = {1, 1, 1};
    frmMeas w;
    w.Form_Activate();
    double windowTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        w.MeasData(nullptr);
        windowTotal += t.nsecsElapsed() / 1e6;
    }
    const double windowMs = windowTotal / rounds;

    const double rawMs = rawRoundTripMs(port, 100);
    const double replyFloorMs = 2 * (gLanTimeout / 100.0) + rawMs;
    const double floorMs = queries * replyFloorMs;

    std::printf("passes                        %d\n", rounds);
    std::printf("queries per pass              %d (3 phases x 9 readouts + frequency)\n", queries);
    std::printf("LAN reply floor               %.3f ms (2 polls of %.1f ms + raw %.3f ms)\n", replyFloorMs,
                gLanTimeout / 100.0, rawMs);
    std::printf("floor of one pass             %.1f ms\n", floorMs);
    std::printf("one full pass                 %.1f ms\n", passMs);
    std::printf("pass / floor                  %.3f (target at most 1.1)\n", passMs / floorMs);
    std::printf("one full pass, window         %.1f ms\n", windowMs);
    std::printf("window pass / floor           %.3f\n", windowMs / floorMs);
    ResetPorts();
    return 0;
}

// Times one waveform capture of 16 binary blocks (4096 samples) against the
// emulated source on LAN, with the decoding, and in the same run the raw
// transfer of the same bytes: every line the capture sent replayed over a
// plain socket, each reply read whole, plus the fixed waits the capture is
// prescribed (the waits of the set-up and the fetch, the record time after
// "init:seq3", the 10 ms command pause of a capture run after every command
// and query, and the two polls of the LAN text receive for every text
// reply). Prints both, their ratio (target at most 1.1) and the decode time
// of 4096 samples alone.
#include "BenchLink.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <core/BlockReader.h>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <measurement/TraceAcquisition.h>
#include <measurement/TraceDecode.h>
#include <support/EmulatedSource.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int RunCommandDelayMs = 10;

// The whole reply to one line: a data block with its line end, or a text line.
bool readReply(QTcpSocket& s, QByteArray& got)
{
    got.clear();
    for (;;) {
        if (!got.isEmpty() && got[0] == '#') {
            BlockHeader h;
            if (ParseBlockHeader(got, h) == HeaderState::Ok && got.size() >= h.headerLength + h.count + 1)
                return true;
        } else if (got.contains('\n')) {
            return true;
        }
        if (!s.waitForReadyRead(3000))
            return false;
        got += s.readAll();
    }
}

// Replays the lines over a plain socket; ms, or -1 when a reply is missing.
double rawReplayMs(quint16 port, const QStringList& lines)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(3000))
        return -1;
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QElapsedTimer t;
    t.start();
    QByteArray got;
    for (const QString& line : lines) {
        s.write(line.toLatin1() + '\n');
        s.flush();
        QElapsedTimer one;
        one.start();
        if (line.contains('?') && !readReply(s, got))
            return -1;
        if (qEnvironmentVariableIsSet("BENCH_TRACE_LINES"))
            std::fprintf(stderr, "%8.2f ms  %s\n", one.nsecsElapsed() / 1e6, qPrintable(line));
    }
    return t.nsecsElapsed() / 1e6;
}

// The waits the capture is prescribed for a transcript, ms.
double prescribedWaitsMs(const QStringList& lines, float sampleIntervalUs, float freqMin)
{
    double ms = 100 + 50 + 500 + 100;  // set-up, after the interval, before the fetch's read, at the end
    ms += std::floor(sampleIntervalUs * 4096 / 1000.0 + 1000.0 / freqMin + 10);  // after "init:seq3"
    const double poll = gLanTimeout / 100.0;
    for (const QString& line : lines) {
        ms += RunCommandDelayMs;
        if (line.contains('?') && !line.startsWith("fetch:arr:"))
            ms += 2 * poll;  // the text receive ends after two quiet polls
    }
    return ms;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;

    EmulatedSource src;
    TcpEmulator tcp(src);
    const quint16 port = tcp.start();
    ScriptedDialogs dlg;
    if (!OpenEmulatedLan(port))
        return 1;
    gCmdDelay = RunCommandDelayMs;
    gAsciiMeasMode = false;
    gWaveAcqPeriod = 10.4f;
    gFreqMin = 45;
    gFrequency = 60;
    gWaveSettings.BufferSize = 16;
    gWaveSettings.BufferOffset = 0;
    src.withState([](EmulatedSource::State& s) {
        s.arrayMode = "BIN";
        s.out.outputOn = true;
    });

    TraceCapture c;
    c.sampleIntervalUs = 10.4f;
    c.param = TraceParam::Voltage;
    std::vector<float> out(4096);
    QStringList transcript;
    double captureTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        src.clearLog();
        QElapsedTimer t;
        t.start();
        TraceHooks hooks;
        if (qEnvironmentVariableIsSet("BENCH_TRACE_LINES"))
            hooks.status = [&t](const QString& s) {
                std::fprintf(stderr, "%8.1f ms  %s\n", t.nsecsElapsed() / 1e6, qPrintable(s));
            };
        const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), c, out.data(), hooks);
        captureTotal += t.nsecsElapsed() / 1e6;
        if (!o.ok()) {
            std::fprintf(stderr, "capture failed: %s\n", qPrintable(o.error));
            return 1;
        }
        transcript = src.log();
    }
    const double captureMs = captureTotal / rounds;
    ResetPorts();  // the raw socket takes the emulator's connection

    double rawTotal = 0;
    for (int i = 0; i < rounds; ++i) {
        const double ms = rawReplayMs(port, transcript);
        if (ms < 0) {
            std::fprintf(stderr, "raw replay lost a reply\n");
            return 1;
        }
        rawTotal += ms;
    }
    const double rawMs = rawTotal / rounds;
    const double waitsMs = prescribedWaitsMs(transcript, 10.4f, 45);
    const double floorMs = rawMs + waitsMs;

    // Decoding alone.
    std::vector<float> rec(4096);
    for (int k = 0; k < 4096; ++k)
        rec[size_t(k)] = float(std::sin(k * 0.01) * 170);
    const QByteArray block = EncodeTraceBlock(rec.data(), 4096, ArrayForm::Binary);
    BlockHeader h;
    ParseBlockHeader(block, h);
    const QByteArray data = block.mid(h.headerLength);
    const int decodeRounds = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < decodeRounds; ++i)
        DecodeTraceSamples(data, h.count, ArrayForm::Binary, 4096, out.data());
    const double decodeUs = t.nsecsElapsed() / 1e3 / decodeRounds;

    std::printf("rounds                                   %d\n", rounds);
    std::printf("lines of one capture                     %d\n", int(transcript.size()));
    std::printf("capture + decode, 16 binary blocks (LAN) %.1f ms\n", captureMs);
    std::printf("raw transfer of the same bytes           %.1f ms\n", rawMs);
    std::printf("prescribed fixed waits                   %.1f ms\n", waitsMs);
    std::printf("raw + waits                              %.1f ms\n", floorMs);
    std::printf("capture / (raw + waits)                  %.3f (target at most 1.1)\n", captureMs / floorMs);
    std::printf("decode of 4096 samples alone             %.1f us\n", decodeUs);
    ResetPorts();
    return 0;
}

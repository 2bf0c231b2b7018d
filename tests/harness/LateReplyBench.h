#pragma once
// The late-reply table's fixture: the emulated source on one link, the
// program connected to it with a reply time-out of a second, and the flows
// (LateReplyFlows.cpp) that read the link: each of the program's readers.
#include "PollWatch.h"
#include <core/InterfaceSettings.h>
#include <support/EmulatedSource.h>
#include <support/FakeGpibBus.h>
#include <support/PtyEmulator.h>
#include <support/RemoteLan.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

enum class Link { Local, OneHop, Serial, Gpib };
// How the source is late: its reply to the flow's query 1.5 s late (beyond
// the reader's time-out) once; twice in a row; once, and the lines after it
// slow (300 ms each); once, and the probe's reply after it 3 s later still;
// once, 4.5 s late; an earlier "*idn?" late (the probe's reply 200 ms after
// it), then the flow.
enum class Late { Once, Twice, ThenSlow, ProbeLate, LongLate, LateIdn };
enum class Flow {
    MeasurementPass,  // two passes of the measurement window, each with its log line
    Macro,            // a command macro with Error Check
    ReadBack,         // the start-up read-back of limits and settings
    EutMeasurement,   // a test table's EUT measurement
    Terminal,         // the interface dialog's command terminal
    BlockRead,        // a test table's EUT waveform capture (a data block)
    TraceCapture,     // the trace window's capture of a record
    Identification,   // the link opened and the source identified
    MenuReadBack,     // the main window's re-read of the settings (activation, menus, after a run)
    SelfTest,         // Source > Self Test
};

struct LateReplyBench {
    EmulatedSource src;
    std::unique_ptr<TcpEmulator> tcp;
    std::unique_ptr<PtyEmulator> pty;
    std::unique_ptr<RemoteLan> lan;
    std::unique_ptr<FakeGpibBus> bus;
    ScriptedDialogs dlg;
    Link link = Link::Local;
    quint16 lanPort = 0;
    QString host;

    LateReplyBench();
    ~LateReplyBench();
    // Empty when connected and identified, else why not; `skip` tells a
    // machine that cannot set the link up from a failure.
    QString connect(Link l, bool& skip);
    // The interface dialog's choice of this link, as the terminal sends.
    InterfaceChoice choice() const;
    // The link opened and the source identified again, as Verify does:
    // the model index (or -1) and the operator's text.
    int identify(QString& text);
};


// The flow's query the source is slow to answer, as it goes on the link.
QString LateQuery(Flow f, Link l);
// How late beyond the reader's time-out on that link.
int LateMs(Flow f, Link l);
// Runs the flow, with the source's fault applied by `arm` just before the
// flow's query is asked (a flow that first reads the source on time arms
// after that); the values it left, named by where they landed.
void RunLateFlow(Flow f, LateReplyBench& b, const std::function<void()>& arm, QStringList& out);

#include "DcRipple.h"
#include <core/CommandServices.h>
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceOwner.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <platform/Clock.h>
#include <core/Gates.h>
#include <platform/Dialogs.h>
#include <QScopedValueRollback>
#include <cmath>
#include <utility>
#include <vector>

namespace {
const char* const kListPrograms[4][2] = {
    {"list:volt 0.4,0.4,1.1,1.1,2.8,4,3.8,0", "list:volt:slew max,max,max,max,max,0.003,0.002,max"},
    {"list:volt 1.1,1.1,2.8,4,3.8,0", "list:volt:slew max,max,max,0.003,0.002,max"},
    {"list:volt 0.2,0.2,0.6,0.6,1.4,2,1.8,0", "list:volt:slew max,max,max,max,max,0.003,0.002,max"},
    {"list:volt 0.6,0.6,1.4,2,1.8,0", "list:volt:slew max,max,max,0.003,0.002,max"},
};
}  // namespace

DcRippleTest::DcRippleTest(DcRippleView& view) : m_view(view) {}

int DcRippleTest::rippleCase() const { return (nominal28 ? 0 : 2) + (categoryB ? 1 : 0); }

QStringList DcRippleTest::DownloadNames()
{
    return {"DC14RIP1", "DC28RIP1", "DC14RIP2", "DC28RIP2", "DC14RIP16", "DC28RIP16"};
}

QString DcRippleTest::twoCycleName() const { return nominal28 ? "DC28RIP2" : "DC14RIP2"; }
QString DcRippleTest::sixteenCycleName() const { return nominal28 ? "DC28RIP16" : "DC14RIP16"; }

void DcRippleTest::load()
{
    if (gThreePhase != PhaseMode::Three) {
        phaseSet[0] = true;
        phaseEnabled = {true, false, false};
    } else {
        phaseEnabled = {true, true, true};
    }
    SendCommandUntraced(0, "trac:lim off");
    RefreshOutputState();
    m_view.setStatus("Setting up power source, please wait...");
    // The mode to restore is the one the source had before this window
    // switched it to AC+DC; later activations must not take AC+DC for it.
    m_savedOutputMode = gOutputMode;
}

void DcRippleTest::activate()
{
    DownloadRippleWaveforms();
    if (!m_savedOutputMode)
        m_savedOutputMode = gOutputMode;
    // A close during the download stopped the opening: nothing more goes
    // out, and the stored mode stays what the source has.
    if (OpeningMustStop())
        return;
    SendCommand(0, "source:mode acdc");
    // Refused beside another window's run, the source stays in its mode:
    // so does the stored one, and the window is not ready.
    if (SourceRefusesHere())
        return;
    gOutputMode = OutputMode::AcDc;
    m_view.setStatus("Ready...");
    m_view.setStartEnabled(true);
}

void DcRippleTest::DownloadRippleWaveforms()
{
    m_view.setBusyCursor(true);
    static const int cycles[6] = {1, 1, 2, 2, 16, 16};
    const QStringList names = DownloadNames();
    const double twoPi = 8.0 * std::atan(1.0);
    std::vector<float> points(1024);
    for (int w = 0; w < 6; ++w) {
        for (int p = 0; p < 1024; ++p)
            points[size_t(p)] = float(std::sin(cycles[w] * twoPi * p / 1023.0));
        // A register the source took is this window's to delete, whole or
        // not (a close stops the download between its messages).
        bool defined = false;
        const bool whole = DownloadWaveform(names.at(w), 1023, points.data(), DataErrorRead::Here, &defined);
        if (defined && !m_downloaded.contains(names.at(w)))
            m_downloaded << names.at(w);
        if (!whole) {
            m_view.setStatus("Waveform download failed.");
            break;
        }
        DelayMs(gArbDownloadDelay);
    }
    m_view.setBusyCursor(false);
}

void DcRippleTest::start()
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        m_view.setStatus(why);
        return;
    }
    // The run starts here: an abort pressed in any wait from now on holds
    // every further command of it (see NoteOperatorAbort).
    const RunScope scope(ops::DcRippleTest);
    m_abortRequested = false;
    m_closingOwed = m_relayOwed = m_closeOwed = false;
    // In progress from here: a close or the relay asks first and aborts it.
    m_testInProgress = true;
    m_view.setStartEnabled(false);
    m_view.setSettingsEnabled(false);
    SendCommand(0, "inst:coup all");
    SendCommand(0, nominal28 ? "volt:ac 0;:volt:offs 28" : "volt:ac 0;:volt:offs 14");
    // A way out taken in before here ends the run at once: the relay the
    // Off just opened is no reason to ask about closing it for the run.
    bool go = !m_abortRequested;
    if (go && gOutputOn != RelayState::Closed) {
        go = AskOkCancelStep("WARNING: Output relay is not closed. Running this test \r\n"
                                   "will cause the output relay to close and power will\r\n"
                                   "be applied to the EUT. Do you wish to continue?",
                                   gAppTitle, MsgIcon::Warning, false);
        if (go)
            outputOn();
    }
    if (go) {
        ProgramRippleList();
        const QString errors = ReadErrorQueue();
        if (m_abortRequested)
            m_view.setStatus("Transient execution aborted.");
        else if (!errors.isEmpty())
            dialogs().message("Programming Error. Transient run aborted.\r\n" + errors, gAppTitle, MsgIcon::Warning);
        else
            ExecuteTest();
    } else if (m_abortRequested) {
        m_view.setStatus("Transient execution aborted.");
    }
    // Ended while one of the run's queries waited: its closing steps go out
    // now that the query has ended, the error read after the abort, then
    // the relay Off asked for.
    if (m_closingOwed)
        CheckSourceError();
    if (std::exchange(m_relayOwed, false))
        openRelay();
    m_testInProgress = false;
    m_view.setStartEnabled(true);
    m_view.setSettingsEnabled(true);
}

void DcRippleTest::ProgramRippleList()
{
    SendCommand(0, "freq:mode list;:freq:slew:mode list");
    if (!categoryB) {
        SendCommand(0, "list:freq 16.01,200,100,500,62.5,250,312.5,16.01");
        SendCommand(0, "list:freq:slew max,0.094,max,0.248,max,0.261,0.348,max");
        SendCommand(0, "list:dwell 0.001,1980,0.001,1620,0.001,720,180,0.001");
        m_totalSeconds = 4500;
    } else {
        SendCommand(0, "list:freq 100,500,62.5,250,312.5,16.01");
        SendCommand(0, "list:freq:slew max,0.248,max,0.261,0.348,max");
        SendCommand(0, "list:dwell 0.001,1620,0.001,720,180,0.001");
        m_totalSeconds = 2520;
    }
    const QString r2 = twoCycleName(), r16 = sixteenCycleName();
    const QString shapes = categoryB ? QStringList{r2, r2, r16, r16, r16, "sin"}.join(',')
                                     : QStringList{"sin", "sin", r2, r2, r16, r16, r16, "sin"}.join(',');
    const int c = rippleCase();
    for (int k = 0; k < 3; ++k) {
        if (!phaseEnabled[size_t(k)])
            continue;
        SendCommand(0, "inst:coup none;:inst:nsel " + QString::number(k + 1));
        if (phaseSet[size_t(k)]) {
            SendCommand(0, "volt:mode list;:volt:slew:mode list");
            SendCommand(0, "func:mode list");
            SendCommand(0, kListPrograms[c][0]);
            SendCommand(0, kListPrograms[c][1]);
            SendCommand(0, "list:shap " + shapes);
        } else {
            SendCommand(0, "volt:mode fix;:volt:slew:mode fix");
            SendCommand(0, "func:mode fix");
        }
    }
}

QString DcRippleTest::FormatElapsed(qint32 s)
{
    const qint32 d = s / 86400;
    const qint32 r = s - d * 86400;
    return QString("%1:%2:%3:%4")
        .arg(d, 3, 10, QLatin1Char('0'))
        .arg(r / 3600, 2, 10, QLatin1Char('0'))
        .arg((r / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(r % 60, 2, 10, QLatin1Char('0'));
}

void DcRippleTest::showElapsed(qint32 elapsed)
{
    m_view.setProgressText("Complete test: " + FormatElapsed(elapsed) + " / " + FormatElapsed(m_totalSeconds));
}

void DcRippleTest::ExecuteTest()
{
    const RunScope scope(ops::DcRippleTest);
    m_view.setProgress(0, m_totalSeconds);
    qint32 elapsed = 0;
    showElapsed(elapsed);
    m_testInProgress = true;
    // The list runs once, at once, whatever the source was left with: no
    // repeats or trigger outputs of an earlier list, immediate trigger, one
    // pass, automatic steps.
    SendCommand(0, "list:ttlt 0;:list:rep 0");
    SendCommand(0, "trig:tran:sour imm");
    SendCommand(0, "list:coun 1");
    SendCommand(0, "list:step auto");
    SendCommand(0, ":init");
    const QString errors = ReadErrorQueue();
    if (errors.isEmpty()) {
        m_view.setStatus("Transient in progress, polling status...");
        DelayMs(300);
        for (;;) {
            Wait(0.95);  // Abort and the window stay alive while the list plays
            ++elapsed;
            if (elapsed <= m_totalSeconds) {
                m_view.setProgress(elapsed, m_totalSeconds);
                showElapsed(elapsed);
            }
            // After an abort the query is held and the loop ends.
            const QString reply = Query(0, "trig:stat?", 1);
            if (ReplyIsKeyword(reply, QLatin1StringView("IDLE")) || m_abortRequested || RunMustStop())
                break;
        }
        if (RunMustStop())
            m_view.setStatus(RunStoppedStatus());
        else
            m_view.setStatus(m_abortRequested ? "Transient execution aborted." : "Transient execution completed.");
    } else {
        dialogs().message(errors + "\r\nExecution step aborted.", gAppTitle, MsgIcon::Critical);
        m_view.setStatus("Transient execution failed.");
    }
    // The list's end: the abort and the error read, once. A way out taken
    // in outside a query's wait sent them with its press already.
    if (m_testInProgress || m_closingOwed)
        CheckSourceError();
    m_view.setProgress(0, m_totalSeconds);
    showElapsed(0);
}

void DcRippleTest::endRun(bool openTheRelay)
{
    // From the press on only the closing steps reach the source: the
    // poll's next query and the rest of the programming are refused.
    NoteOperatorAbort();
    m_abortRequested = true;
    // Pressed while a query of the run waits for its reply (a source on a
    // network answers late): no query can go out inside that wait, so the
    // abort and the error read after it go out from the run once the query
    // has ended, or the error would stay in the source's queue for the next
    // Start. Every button that ends the run comes here (Abort, Off, the
    // close and Escape).
    if (QueryInProgress()) {
        m_closingOwed = true;
        m_relayOwed = m_relayOwed || openTheRelay;
        return;
    }
    CheckSourceError();
    if (openTheRelay)
        openRelay();
}

void DcRippleTest::CheckSourceError()
{
    const ClosingSteps closing;
    m_closingOwed = false;
    // Never dropped, even while a status query waits.
    SendUrgentCommand(0, "abort");
    Wait(0.2);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        dialogs().message("Source Error: \r\n" + errors, gAppTitle, MsgIcon::Warning);
        m_view.setStatus("Source Error: \r\n" + errors);
    }
    m_testInProgress = false;
}

void DcRippleTest::abort()
{
    // Idle while another window's run goes on: its abort would end that run.
    if (!m_testInProgress && AnyRunInProgress())
        return;
    m_view.setAbortEnabled(false);
    if (m_testInProgress) {
        endRun(false);
    } else {
        m_abortRequested = true;
        CheckSourceError();
    }
    m_view.setAbortEnabled(true);
}

void DcRippleTest::outputOn()
{
    SendCommand(0, "outp 1");
    gOutputOn = RelayState::Closed;
    m_view.showRelay(gOutputOn == RelayState::Closed);
}

void DcRippleTest::outputOff()
{
    if (m_testInProgress) {
        // The run goes on while the question is open; it may have ended
        // by the time Yes comes.
        AskToOpenRelayDuringRun([this] {
            if (m_testInProgress)
                endRun(true);
            else
                openRelay();
        });
        return;
    }
    openRelay();
}

void DcRippleTest::openRelay()
{
    const ClosingSteps closing;
    SendCommand(0, "outp 0");
    gOutputOn = RelayState::Open;
    m_view.showRelay(gOutputOn == RelayState::Closed);
}

void DcRippleTest::RefreshOutputState() { m_view.showRelay(gOutputOn == RelayState::Closed); }

bool DcRippleTest::closing(std::function<void()> closeAgain)
{
    // A close that comes while the close taken goes on (its abort's or its
    // closing steps' waits) is the same close: taken once.
    if (m_closingNow)
        return false;
    const QScopedValueRollback<bool> closingNow(m_closingNow, true);
    if (m_testInProgress && !m_closeConfirmed) {
        // The run goes on while the question is open; Yes closes the window
        // again, and the close goes through. Answered at once, it goes on here.
        auto inside = std::make_shared<bool>(true);
        dialogs().askYesNo("WARNING: Test is in progress. Closing form\r\n"
                           "now will cause test to be aborted.\r\nDo you wish to proceed anyway?",
                           gAppTitle, MsgIcon::Question, false, [this, inside, closeAgain](bool yes) {
                               if (!yes)
                                   return;
                               m_closeConfirmed = true;
                               if (!*inside && closeAgain)
                                   closeAgain();
                           });
        *inside = false;
        if (!m_closeConfirmed)
            return false;
    }
    if (m_testInProgress) {
        endRun(false);
        // Inside a query's wait the run's closing steps are owed: the
        // window's own follow them, once Start has returned.
        if (m_closingOwed) {
            m_closeOwed = true;
            return false;
        }
    } else if (AnyRunInProgress()) {
        // Closed idle during another window's run: nothing goes to the
        // source (its list reset and mode would change that run's source).
        return true;
    }
    m_closeOwed = false;
    // The window's closing steps.
    const ClosingSteps closing;
    ResetList();
    // Only the waveforms this window defined go.
    for (const QString& name : m_downloaded) {
        SendCommand(0, "trac:del " + name);
        Wait(1.0);
    }
    m_downloaded.clear();
    SendCommandUntraced(0, gArbRestriction ? "trac:lim off" : "trac:lim on");
    const OutputMode saved = m_savedOutputMode.value_or(gOutputMode);
    switch (saved) {
    case OutputMode::Ac: SendCommand(0, "sour:mode ac"); break;
    case OutputMode::Dc: SendCommand(0, "sour:mode dc"); break;
    case OutputMode::AcDc: SendCommand(0, "sour:mode acdc"); break;
    }
    gOutputMode = saved;
    m_closeConfirmed = false;
    return true;
}

void DcRippleTest::ResetList()
{
    SendCommand(0, "inst:coup all");
    SendCommand(0, "list:volt 0;:list:volt:slew max");
    if (gOutputMode != OutputMode::Dc) {
        SendCommand(0, "list:freq " + FormatForInstrument(gFrequency, "##0.0") + ";:list:freq:slew max");
        SendCommand(0, "list:shap sin");
    }
    SendCommand(0, "list:ttlt 0;:list:rep 0");
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::Warning);
}

// Rows of the recovery table: a link marked silent is brought back by the
// operator through Verify or the terminal of the interface dialog, on LAN
// and on RS-232 (the emulated source behind a pseudo terminal as Com2).
#include "LinkLossCase.h"
#include <QtTest>
#include <core/CommandServices.h>
#include <core/InterfaceSettings.h>
#include <core/Terminal.h>
#include <support/LanFixture.h>
#include <support/QuickWaitClock.h>

namespace {

// The terminal's receive box.
struct ReceiveBox : TerminalView {
    QString text;
    void setReceiveText(const QString& t) override { text = t; }
    void insertReceiveText(const QString& t) override { text += t; }
    void selectSimulation() override {}
};

struct Recovery {
    LanFixture fx{LanFixture::Start::Nothing};
    std::unique_ptr<QuickWaitClock> clock;
    InterfaceChoice choice;

    // The program's link in use goes to the emulator on LAN or as Com2.
    bool onLan()
    {
        const quint16 port = fx.startLan();
        if (port == 0)
            return false;
        SetLanTimeout(300);
        gIpAddress = "127.0.0.1";
        gSocketPort = port;
        choice.linkType = LinkKind::Lan;
        choice.ipAddress = gIpAddress;
        choice.ipPortText = QString::number(port);
        if (!ConnectLanLink(gIpAddress, port))
            return false;
        gInterfaceType = LinkKind::Lan;
        return started();
    }
    bool onSerial()
    {
        if (!fx.startSerial())
            return false;
        gCommPort = 2;
        gBaudIndex = 0;
        gHandshake = false;
        ConfigureSerial(ports().serialPort, 2, 0, false);
        choice.linkType = LinkKind::Rs232;
        choice.commPort = 2;
        choice.baudIndex = 0;
        gInterfaceType = LinkKind::Rs232;
        return started();
    }
    bool started()
    {
        gAppTitle = "Torvimo";
        gCmdDelay = 0;
        gMonitorCommands = false;
        gMonitorResponses = false;
        clock = std::make_unique<QuickWaitClock>();
        return Query(0, "freq?") == "60";
    }
    // The source stops answering; the queries that find it mark the link.
    void silence()
    {
        fx.src.setSilentAfter(0);
        for (int i = 0; i < MaxUnansweredQueries && !LinkIsDown(); ++i)
            Query(0, "freq?");
    }
    // The source answers again; the operator's try, then a query of the
    // program's own, and what the source received from the try on.
    void recover(LossRecovered& seen, const std::function<void()>& tryAgain)
    {
        for (const auto& b : fx.dlg.shown)
            seen.lossBoxes << b.text;
        seen.downBefore = LinkIsDown();
        fx.src.setSilentAfter(-1);
        SettledLog(fx.src);
        fx.src.clearLog();
        fx.dlg.shown.clear();
        const int connections = fx.tcp ? fx.tcp->connectionsAccepted() : 0;
        tryAgain();
        for (const auto& b : fx.dlg.shown)
            seen.tryBoxes << b.text;
        seen.downAfter = LinkIsDown();
        seen.answer = Query(0, "freq?");
        seen.transcript = SettledLog(fx.src);
        seen.newConnections = fx.tcp ? fx.tcp->connectionsAccepted() - connections : 0;
    }
    void verify(LossRecovered& seen)
    {
        recover(seen, [&] { seen.verified = VerifyInterface(choice).value_or(-2); });
    }
    void terminal(LossRecovered& seen)
    {
        ReceiveBox box;
        bool changed = false;
        recover(seen, [&] { TerminalSend(choice, "*IDN?", changed, box); });
        seen.shown = box.text;
    }
};

enum class Way { Verify, Terminal };

// The link in use on LAN or RS-232 goes silent; the operator tries again.
void recoverBy(Way way, LinkKind link, LossRecovered& seen)
{
    Recovery r;
    QVERIFY(link == LinkKind::Lan ? r.onLan() : r.onSerial());
    r.silence();
    if (way == Way::Verify)
        r.verify(seen);
    else
        r.terminal(seen);
}
}  // namespace

namespace loss {

void verifyOnLan(LossRecovered& seen) { recoverBy(Way::Verify, LinkKind::Lan, seen); }
void terminalOnLan(LossRecovered& seen) { recoverBy(Way::Terminal, LinkKind::Lan, seen); }
void verifyOnSerial(LossRecovered& seen) { recoverBy(Way::Verify, LinkKind::Rs232, seen); }
void terminalOnSerial(LossRecovered& seen) { recoverBy(Way::Terminal, LinkKind::Rs232, seen); }

// In simulation nothing is asked, so nothing goes unanswered. The terminal
// then tries Com2 while the stored port is Com1: the source does not answer
// there, and the box that reports it names Com2.
void simulationThenTheTerminal(LossRecovered& seen)
{
    Recovery r;
    QVERIFY(r.fx.startSerial());
    gInterfaceType = LinkKind::None;
    gCommPort = 1;
    ConfigureSerial(ports().serialPort, 1, 0, false);
    r.clock = std::make_unique<QuickWaitClock>();
    gAppTitle = "Torvimo";
    gCmdDelay = 0;
    for (int i = 0; i < MaxUnansweredQueries; ++i)
        ReadErrorQueue();
    QCOMPARE(UnansweredQueries(), 0);
    QVERIFY(!LinkIsDown());

    r.choice.linkType = LinkKind::Rs232;
    r.choice.commPort = 2;
    r.fx.src.setSilentAfter(0);
    ReceiveBox box;
    bool changed = true;
    TerminalSend(r.choice, "*IDN?", changed, box);
    // The terminal's own time-out; the error queue read after it goes
    // unanswered, and so does the probe that puts the link back in step:
    // the source is silent, told once.
    QCOMPARE(r.fx.dlg.messages().size(), 2);
    QVERIFY(r.fx.dlg.messages().first().startsWith("Timeout Occurred on RS232C Port."));
    QVERIFY(LinkIsDown());
    r.fx.dlg.shown.removeFirst();
    r.silence();
    QCOMPARE(gCommPort, 1);
    r.terminal(seen);
}

}  // namespace loss

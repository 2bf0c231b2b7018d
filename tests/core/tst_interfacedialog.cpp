/*
 * Drives the interface settings dialog with mouse and key events and checks what it does to the
 * stored settings, the live link and the emulated source. The usual path is to set the globals,
 * build a frmInter, pick a link type, click Verify, then Close or Cancel. The results are read
 * back from the g... globals, from ports(), from the source's command log (src) and from the
 * recorded message boxes (dlg). Those globals are shared by the tests, so the fixture is set up
 * and torn down around each one. One class covers the LAN, simulation and IEEE-488 choices, the
 * other the serial port, and main runs both in one process.
 */
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Identification.h>
#include <core/InterfaceSettings.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/ui/frmInter.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/LanFixture.h>
#include <support/PtyEmulator.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>

namespace {
// The exact box text after a Verify that finds the emulator with its default identification. The
// LAN and the serial test both compare against it, so a change of wording shows up in both.
const QString kFound = "Found : \r\nNORVANE Instruments,Zq-E,HK1234,REV 1.05\r\n on selected port.";

// Clears the field first, then sends real key events, so the text passes through the widget's own
// input handling as if typed. An empty text sends no keys and just leaves the field empty, which
// the "empty" port row relies on.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

// A local port on which nothing listens.
quint16 closedPort()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port, so no fixed number can clash with another program.
    s.listen(QHostAddress::LocalHost, 0);
    // The number has to be read before close(), because serverPort() gives 0 once the server no
    // longer listens.
    const quint16 p = s.serverPort();
    s.close();
    return p;
}
}

// The interface settings dialog driven through its controls, against the
// emulated source on the LAN and on a pseudo terminal.
class TestInterfaceDialog : public QObject, LanFixtureTest {
    Q_OBJECT

    // A shown dialog with LAN chosen and the emulator's address typed in.
    void chooseLan(frmInter& w, quint16 port)
    {
        // The type comes first because the LAN panel is visible only while option 3 is chosen.
        // Callers may type another port afterwards without repeating this step.
        click(w.optType(3));
        typeInto(w.txtIPaddress(), "127.0.0.1");
        typeInto(w.txtIPPort(), QString::number(port));
    }
    // The QVERIFY in here returns from this helper only: a failed wait is recorded as a failure,
    // but the calling test runs on.
    static void show(frmInter& w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }

private slots:
    // QtTest calls init() before each test function and each data row. If its check fails, the
    // test body is not run.
    void init() { QVERIFY(setUpFixture()); }
    void cleanup() { tearDownFixture(); }

    void loadShowsTheStoredSettings_data()
    {
        QTest::addColumn<int>("storedPort");
        QTest::addColumn<int>("shownPort");
        // The stored port is brought into the range 1 to 8: 3 stays 3, 0 is raised to 1 and 12 is
        // lowered to 8.
        QTest::newRow("Com3") << 3 << 3;
        QTest::newRow("0 becomes Com1") << 0 << 1;
        QTest::newRow("12 becomes Com8") << 12 << 8;
    }
    void loadShowsTheStoredSettings()
    {
        QFETCH(int, storedPort);
        QFETCH(int, shownPort);
        gInterfaceType = LinkKind::Rs232;
        gCommPort = storedPort;
        // The baud setting is an index into the combo box, not a rate: 0 is 9600, 3 is 57600 and 6
        // is 460800.
        gBaudIndex = 4;
        gHandshake = true;
        gGpibAddress = 5;
        gGpibBoard = 2;
        gIpAddress = "10.0.0.7";
        gSocketPort = 40000;
        // The globals must be set before this line, because the constructor loads them. The window
        // is not shown in this test, so the checks below see the state that loading alone
        // produces.
        frmInter w;
        QCOMPARE(w.windowTitle(), QString("Interface Configuration"));
        QVERIFY(w.optType(1)->isChecked());
        // The port buttons count from 0 and the ports from 1, so Com3 is optRS(2).
        QVERIFY(w.optRS(shownPort - 1)->isChecked());
        // Loading also writes the corrected port back to the global: a stored 12 reads 8 as soon
        // as the dialog exists.
        QCOMPARE(gCommPort, shownPort);
        QCOMPARE(w.cmbBaud()->count(), 7);
        QCOMPARE(w.cmbBaud()->itemText(0), QString("9600"));
        QCOMPARE(w.cmbBaud()->itemText(3), QString("57600"));
        QCOMPARE(w.cmbBaud()->itemText(6), QString("460800"));
        QCOMPARE(w.cmbBaud()->currentIndex(), 4);
        QVERIFY(w.chkHandshake()->isChecked());
        // The entries are the addresses 0 to 30, so the index equals the address and a stored 5
        // selects index 5.
        QCOMPARE(w.cboAddress()->count(), 31);
        QCOMPARE(w.cboAddress()->itemText(30), QString("30"));
        QCOMPARE(w.cboAddress()->currentIndex(), 5);
        QCOMPARE(w.txtBoardID()->text(), QString("2"));
        QCOMPARE(w.txtIPaddress()->text(), QString("10.0.0.7"));
        QCOMPARE(w.txtIPPort()->text(), QString("40000"));
        // The ready-made commands are gathered into one list so that a single comparison covers
        // their number, text and order.
        QStringList ready;
        for (int i = 0; i < w.cboSend()->count(); ++i)
            ready << w.cboSend()->itemText(i);
        QCOMPARE(ready, (QStringList{"SYST:ERR?", "*ESR?", "*IDN?", "*STB?", "*RST", "FREQ?", "VOLT?", "CURR?"}));
        QVERIFY(!w.cmdOk()->isEnabled());  // a real link needs a Verify first
        QVERIFY(!w.settingsChanged());
        QVERIFY(!gDialogResult);
    }

    void panelsFollowTheLinkType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("twips");
        QTest::addColumn<bool>("closeEnabled");
        QTest::addColumn<QString>("warning");
        // Only simulation enables Close at once, since there is no link to verify. The three real
        // links share the taller layout.
        QTest::newRow("simulation") << 0 << 2670 << true << "SELECT INTERFACE TYPE OR USE SIMULATION MODE";
        QTest::newRow("serial") << 1 << 4980 << false << "CHECK UART FIFO SETTINGS, THEN CLICK VERIFY! (See Help)";
        QTest::newRow("IEEE-488") << 2 << 4980 << false << "CLICK VERIFY TO ESTABLISH CONNECTION";
        QTest::newRow("LAN") << 3 << 4980 << false << "CLICK VERIFY TO ESTABLISH CONNECTION";
    }
    void panelsFollowTheLinkType()
    {
        QFETCH(int, type);
        QFETCH(int, twips);
        QFETCH(bool, closeEnabled);
        QFETCH(QString, warning);
        // Starts from a type other than the one clicked, since clicking a radio button that is
        // already checked toggles nothing. Simulation therefore starts from LAN and the other rows
        // from None.
        gInterfaceType = type == 0 ? LinkKind::Lan : LinkKind::None;
        frmInter w;
        show(w);
        click(w.optType(type));
        QVERIFY(w.settingsChanged());
        QCOMPARE(w.heightTwips(), twips);
        QCOMPARE(w.cmdOk()->isEnabled(), closeEnabled);
        QCOMPARE(w.lblWarning()->text(), warning);
        // isVisible() is false for every child of a hidden window, so these checks mean something
        // only because the window was shown first.
        QCOMPARE(w.fraRS()->isVisible(), type == 1);
        QCOMPARE(w.chkHandshake()->isVisible(), type == 1);
        QCOMPARE(w.fraIEEE()->isVisible(), type == 2);
        QCOMPARE(w.fraLanIO()->isVisible(), type == 3);
        QCOMPARE(w.cmdVerify()->isVisible(), type != 0);
        QCOMPARE(w.fraSend()->isVisible(), type != 0);
        QCOMPARE(w.fraReceive()->isVisible(), type != 0);
        // the simulation layout is the shorter window
        if (type == 0)
            QVERIFY(w.height() < w.fraType()->height() + 200);
    }

    // The board index is a whole number from 0 to 7: anything else typed is
    // refused on leaving the field, naming it, and the board in force stays.
    void boardIdIsCheckedOnLeavingTheField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("refusal");  // empty: taken
        QTest::newRow("5 is taken") << "5" << "5" << "";
        // The refusals come in three kinds: "abc" is no number, "9.7" is a number but not whole,
        // and "-2" is whole but out of range. Nothing is rounded or clamped, so 9.7 becomes
        // neither 9 nor 7.
        QTest::newRow("9.7 is refused") << "9.7" << "2" << "Board ID: \"9.7\" is not a whole number.";
        QTest::newRow("-2 is refused") << "-2" << "2" << "Board ID: \"-2\" is outside 0 to 7.";
        QTest::newRow("not a number") << "abc" << "2" << "Board ID: \"abc\" is not a number.";
        QTest::newRow("3.9 is refused") << "3.9" << "2" << "Board ID: \"3.9\" is not a whole number.";
    }
    void boardIdIsCheckedOnLeavingTheField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, refusal);
        gInterfaceType = LinkKind::Gpib;
        gGpibBoard = 2;
        frmInter w;
        show(w);
        typeInto(w.txtBoardID(), typed);
        // The focus-out event is sent straight to the field, so the check runs whether or not the
        // window system has given this window the keyboard focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w.txtBoardID(), &out);
        // After a refusal the field shows the board in force again, here 2, rather than the
        // rejected text.
        QCOMPARE(w.txtBoardID()->text(), shown);
        QCOMPARE(dlg->messages(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    }

    void verifyThenCloseOpensTheLan()
    {
        // Deliberately not the emulator's index 4, so the checks can tell a value held in the
        // dialog from one stored in the global.
        gModelIndex = 1;
        frmInter w;
        show(w);
        chooseLan(w, tcp->port());
        click(w.cmdVerify());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text, kFound);
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QVERIFY(w.cmdOk()->isEnabled());
        QVERIFY(w.cmdVerify()->isEnabled());
        // Verify keeps the model it found inside the dialog. The global still holds 1 until Close
        // copies the 4 over.
        QCOMPARE(w.modelIndex(), 4);
        QCOMPARE(gModelIndex, 1);  // stored only by Close

        click(w.cmdOk());
        QVERIFY(w.unloaded());
        QVERIFY(!w.isVisible());
        QVERIFY(gDialogResult);
        QCOMPARE(gInterfaceType, LinkKind::Lan);
        QCOMPARE(gModelIndex, 4);
        QCOMPARE(gIpAddress, QString("127.0.0.1"));
        // The port is cast to qint32 because QCOMPARE wants both sides to have the same type.
        QCOMPARE(gSocketPort, qint32(tcp->port()));
        QVERIFY(gLanConnected);
        QCOMPARE(ports().lanSocket.state(), LanState::Connected);
        // These three lines are what a single identification over the LAN sends. Close adds none,
        // so it does not identify the source a second time.
        QCOMPARE(src->log(), (QStringList{"*cls", "*idn?", "*idn?"}));
        // the link is ready for use
        SendCommand(0, "volt 99");
        // The command travels through a socket, so the log has to be awaited. The count is the
        // total since the log began: three identification lines plus this one make 4.
        QVERIFY(src->waitForLog(4));
        QCOMPARE(src->log(), (QStringList{"*cls", "*idn?", "*idn?", "volt 99"}));
    }

    void failedVerifyDisablesClose()
    {
        // This source answers properly but with a model the program does not support, so Verify
        // fails on the reply and not on the connection.
        src->setIdn("NORVANE Instruments,Zq-H/3,HK9,REV 1.05");
        frmInter w;
        show(w);
        chooseLan(w, tcp->port());
        click(w.cmdVerify());
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(dlg->shown[0].text.startsWith("Unable to find supported AC Source"));
        QVERIFY(!w.cmdOk()->isEnabled());
        // Verify stays enabled after a failure so the operator can correct the settings and try
        // again.
        QVERIFY(w.cmdVerify()->isEnabled());
    }

    void tcpPortsOutsideOneTo65535AreRefused_data()
    {
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("refusal");
        // 0 and 65536 lie just outside the two ends of the range. "50x" is refused as a whole
        // instead of being read as 50.
        QTest::newRow("0") << "0" << "IP Port: \"0\" is outside 1 to 65535.";
        QTest::newRow("65536") << "65536" << "IP Port: \"65536\" is outside 1 to 65535.";
        QTest::newRow("negative") << "-1" << "IP Port: \"-1\" is outside 1 to 65535.";
        QTest::newRow("not a number") << "50x" << "IP Port: \"50x\" is not a number.";
        QTest::newRow("fraction") << "5025.5" << "IP Port: \"5025.5\" is not a whole number.";
        QTest::newRow("empty") << "" << "IP Port: \"\" is not a number.";
    }
    void tcpPortsOutsideOneTo65535AreRefused()
    {
        QFETCH(QString, portText);
        QFETCH(QString, refusal);
        frmInter w;
        show(w);
        chooseLan(w, tcp->port());
        typeInto(w.txtIPPort(), portText);
        // Verify tries nothing and leaves Close as it was
        click(w.cmdVerify());
        QCOMPARE(dlg->messages(), QStringList{refusal});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(!w.cmdOk()->isEnabled());
        QVERIFY(w.cmdVerify()->isEnabled());
        // The socket still being closed shows that the port text is checked before a connection is
        // attempted.
        QCOMPARE(ports().lanSocket.state(), LanState::Closed);

        // after a good Verify, Close with the bad port stores nothing and
        // leaves the dialog as it was
        typeInto(w.txtIPPort(), QString::number(tcp->port()));
        click(w.cmdVerify());
        // Editing the port after a good Verify leaves Close enabled, as checked below, so Close
        // has to check the text again itself.
        typeInto(w.txtIPPort(), portText);
        // Drops the boxes recorded so far, so that the next comparison sees only what Close shows.
        dlg->shown.clear();
        click(w.cmdOk());
        QCOMPARE(dlg->messages(), QStringList{refusal});
        QVERIFY(!w.unloaded());
        QVERIFY(w.cmdOk()->isEnabled());
        QVERIFY(w.optType(3)->isChecked());
        // The link type and port still have the values they had before the dialog opened, although
        // the Verify in between succeeded.
        QCOMPARE(gInterfaceType, LinkKind::None);
        QCOMPARE(gSocketPort, 0);
        QVERIFY(!gDialogResult);
    }

    void tcpPort65535IsAccepted()
    {
        // This server accepts connections but answers nothing. Close succeeds against it all the
        // same, which shows that it only connects and relies on the earlier Verify for the model.
        QTcpServer high;
        if (!high.listen(QHostAddress::LocalHost, 65535))
            QSKIP("port 65535 is in use on this machine");
        QVERIFY(ParseTcpPort("65535") == quint16(65535));
        QVERIFY(ParseTcpPort("40000") == quint16(40000));
        frmInter w;
        show(w);
        chooseLan(w, tcp->port());
        click(w.cmdVerify());
        typeInto(w.txtIPPort(), "65535");
        dlg->shown.clear();
        click(w.cmdOk());
        QVERIFY(dlg->shown.isEmpty());
        QVERIFY(gDialogResult);
        // The top of the range does not fit a signed 16-bit number, so this also guards the width
        // of the stored port.
        QCOMPARE(gSocketPort, 65535);
        // the connection to the verified source was dropped for the new one
        QCOMPARE(ports().lanSocket.socket()->peerPort(), quint16(65535));
    }

    void closeOnAnUnreachableAddressFallsBackToSimulation()
    {
        const quint16 dead = closedPort();
        // These stored values differ from what the dialog will hold, so the checks at the end can
        // tell whether Close replaced them.
        gIpAddress = "10.1.1.1";
        gSocketPort = 5025;
        frmInter w;
        show(w);
        chooseLan(w, tcp->port());
        // Close is enabled only by a good Verify, so the live emulator is verified first and the
        // dead port typed in afterwards.
        click(w.cmdVerify());
        typeInto(w.txtIPPort(), QString::number(dead));
        dlg->shown.clear();
        {
            FakeClock fc;  // the hundred connect polls run in test time
            click(w.cmdOk());
        }
        const QStringList lines = w.txtReceive()->toPlainText().split('\n', Qt::SkipEmptyParts);
        // One status line is written per second of waiting: a hundred polls give ten lines, from "
        // 1 sec" for i = 0 to " 10 sec" for i = 9.
        QCOMPARE(lines.size(), 10);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(lines[i].startsWith(QString(" %1 sec - Connection Status: ").arg(i + 1)), qPrintable(lines[i]));
        QCOMPARE(dlg->messages(), QStringList{"LAN IP 127.0.0.1 Connection Status: Closed\r\n"
                                              "Interface will be set to No Connection."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
        QVERIFY(!w.unloaded());
        // The dialog stays open with simulation selected, and as that needs no Verify, Close is
        // enabled again.
        QVERIFY(w.optType(0)->isChecked());
        QVERIFY(w.cmdOk()->isEnabled());
        QCOMPARE(gInterfaceType, LinkKind::None);
        QVERIFY(!gLanConnected);
        // the address and port were stored before connecting
        QCOMPARE(gIpAddress, QString("127.0.0.1"));
        QCOMPARE(gSocketPort, qint32(dead));
        QVERIFY(!gDialogResult);
    }

    void leavingWithoutCloseRestoresTheLink_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("verifyFirst");
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        // The LAN link has not been verified in this row, so Close is disabled and the close box
        // counts as Cancel. With Close enabled it accepts instead, see
        // closeBoxWithCloseEnabledAccepts.
        QTest::newRow("close box while Close is disabled") << "closebox" << false;
        QTest::newRow("Cancel after a Verify") << "cancel" << true;
    }
    void leavingWithoutCloseRestoresTheLink()
    {
        QFETCH(QString, how);
        QFETCH(bool, verifyFirst);
        // The link in use: LAN to the first source.
        QString text = "127.0.0.1";
        // InitInterface takes the address in through text and gives its result message back in the
        // same string, so text no longer holds the address afterwards.
        QCOMPARE(InitInterface(LinkKind::Lan, tcp->port(), 0, text), 4);
        gInterfaceType = LinkKind::Lan;
        gModelIndex = 4;
        gIpAddress = "127.0.0.1";
        gSocketPort = tcp->port();
        gCommPort = 2;
        gBaudIndex = 3;
        // A second source the operator tries in the dialog.
        EmulatedSource other;
        other.setIdn("NORVANE Instruments,Zq-A,HK77,REV 1.05");
        // Declared after the source it serves, so it is destroyed first and never outlives it.
        TcpEmulator otherTcp(other);
        const quint16 otherPort = otherTcp.start();
        QVERIFY(otherPort != 0);
        // Starts the first source's log afresh, so that a line sent to it while the dialog is in
        // use would show up below.
        src->clearLog();

        // Must be taken before the dialog is built, since the constructor may already write to the
        // globals and the snapshot is what a cancelled dialog is undone from.
        const LinkSnapshot before = TakeLinkSnapshot();
        frmInter w;
        show(w);
        // Only the port is typed: the dialog has loaded the LAN type and the address from the
        // globals.
        typeInto(w.txtIPPort(), QString::number(otherPort));
        if (verifyFirst) {
            click(w.cmdVerify());
            // The second source's model has index 0, not the 4 of the first, so the dialog really
            // reached the other one.
            QCOMPARE(w.modelIndex(), 0);
        }
        // Sending from the terminal connects to the port shown even without a Verify. So in every
        // row the live link has moved to the second source by the time the dialog is left.
        QTest::keyClicks(w.cboSend()->lineEdit(), "freq?");
        click(w.cmdSend());
        QCOMPARE(w.txtReceive()->toPlainText(), QString("60\n"));
        if (how == "cancel")
            click(w.cmdCancel());
        else if (how == "escape")
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QVERIFY(w.close());
        QVERIFY(w.unloaded());
        QVERIFY(!gDialogResult);

        // The dialog was shown without showModal, so the test finishes it by hand. As
        // gDialogResult is false, this puts back the settings and the link from the snapshot.
        const InterfaceDialogOutcome outcome = FinishInterfaceDialog(before);
        QVERIFY(!outcome.accepted);
        QVERIFY(!outcome.linkTypeChanged());
        QCOMPARE(gInterfaceType, LinkKind::Lan);
        QCOMPARE(gModelIndex, 4);
        QCOMPARE(gSocketPort, qint32(tcp->port()));
        QCOMPARE(gCommPort, 2);
        QCOMPARE(gBaudIndex, 3);
        // Still empty after the restore: the first source is connected again without being
        // identified anew.
        QVERIFY(src->log().isEmpty());
        // the link in use is the first source again
        SendCommand(0, "volt 99");
        QVERIFY(src->waitForLog(1));
        QCOMPARE(src->log(), QStringList{"volt 99"});
        QVERIFY(!other.log().contains("volt 99"));
    }

    void closeBoxWithCloseEnabledAccepts()
    {
        gInterfaceType = LinkKind::None;
        // Accepting simulation leaves the model alone, so this 6 must still be there at the end.
        gModelIndex = 6;
        frmInter w;
        show(w);
        QVERIFY(w.cmdOk()->isEnabled());
        QVERIFY(w.close());
        QVERIFY(w.unloaded());
        QVERIFY(gDialogResult);
        QCOMPARE(gModelIndex, 6);
    }

    void showModalReportsWhatChanged_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted with simulation") << true;
        QTest::newRow("cancelled") << false;
    }
    void showModalReportsWhatChanged()
    {
        QFETCH(bool, accept);
        gInterfaceType = LinkKind::Gpib;
        gModelIndex = 3;
        // Queued before the dialog opens, because the clicks can only run once an event loop
        // turns. The lambda then finds the dialog as the active modal widget.
        QTimer::singleShot(0, [accept] {
            auto* w = qobject_cast<frmInter*>(QApplication::activeModalWidget());
            QVERIFY(w);
            click(w->optType(0));
            click(accept ? w->cmdOk() : w->cmdCancel());
        });
        std::optional<InterfaceDialogOutcome> closed;
        frmInter::showModal(nullptr, [&](const InterfaceDialogOutcome& o) { closed = o; });
        // Turns the event loop until the callback has stored the outcome, so the test does not
        // depend on whether showModal returns before or after the dialog is closed.
        QTRY_VERIFY(closed.has_value());
        const InterfaceDialogOutcome outcome = *closed;
        QCOMPARE(outcome.accepted, accept);
        QCOMPARE(outcome.before.interfaceType, LinkKind::Gpib);
        // Simulation is clicked in both rows. When cancelled, the outcome and the global still say
        // Gpib, and no change of link type is reported.
        QCOMPARE(outcome.interfaceType, accept ? LinkKind::None : LinkKind::Gpib);
        QCOMPARE(outcome.linkTypeChanged(), accept);
        QCOMPARE(gInterfaceType, accept ? LinkKind::None : LinkKind::Gpib);
        QCOMPARE(gModelIndex, 3);
    }
};

// The serial link on a pseudo terminal.
class TestInterfaceDialogSerial : public QObject, LanFixtureTest {
    Q_OBJECT

private slots:
    void init()
    {
        // The fixture starts without its usual parts here, and the pseudo terminal is started on
        // its own in the next step.
        setUpFixture(LanFixture::Start::Nothing);
        QVERIFY2(startSerial(), qPrintable(pty->errorString()));
        // Points Com7 at a device that does not exist, so opening it fails on any machine,
        // whatever ports it has. portThatCannotOpenFallsBackToSimulation depends on this.
        qputenv("TORVIMO_COM7", "/dev/nonexistent-tty");
    }
    void cleanup() { tearDownFixture(); }

    void verifyThenCloseOpensThePort_data()
    {
        QTest::addColumn<bool>("handshake");
        QTest::newRow("no handshake") << false;
        // a pseudo terminal has no RTS line: the port works all the same
        QTest::newRow("RTS/CTS handshake") << true;
    }
    void verifyThenCloseOpensThePort()
    {
        QFETCH(bool, handshake);
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(w.optType(1));
        // Button 1 is Com2, the port on which the emulator answers.
        click(w.optRS(1));
        w.cmbBaud()->setCurrentIndex(6);
        if (handshake)
            click(w.chkHandshake());
        click(w.cmdVerify());
        QCOMPARE(dlg->messages(), QStringList{kFound});
        // Over the serial port the identification goes out in capitals and one Verify logs the
        // same group of three lines twice. The comparison is exact in order and case.
        QCOMPARE(src->log(), (QStringList{"*CLS", "*CLS", "*IDN?", "*CLS", "*CLS", "*IDN?"}));
        QVERIFY(!ports().serialPort.isOpen());  // Verify leaves it closed
        QCOMPARE(ports().serialPort.rtsCts(), handshake);  // it tested what is shown
        QCOMPARE(gHandshake, false);       // Verify stores nothing

        click(w.cmdOk());
        QVERIFY(gDialogResult);
        QCOMPARE(gInterfaceType, LinkKind::Rs232);
        QCOMPARE(gCommPort, 2);
        QCOMPARE(gBaudIndex, 6);
        QCOMPARE(gHandshake, handshake);
        QCOMPARE(gModelIndex, 4);
        QVERIFY(ports().serialPort.isOpen());
        // Baud index 6 gives the 460800; the rest is no parity, 8 data bits and 1 stop bit.
        QCOMPARE(ports().serialPort.settings(), QString("460800,n,8,1"));
        QCOMPARE(ports().serialPort.rtsCts(), handshake);
        src->clearLog();
        SendCommand(0, "volt 120");
        QVERIFY(src->waitForLog(1));
        QCOMPARE(src->log(), QStringList{"volt 120"});
    }

    // The port the terminal left open is what Close stores, also when the
    // settings shown changed after the terminal opened it.
    void closeStoresWhatIsOpen_data()
    {
        QTest::addColumn<bool>("changeAfterSend");
        QTest::newRow("terminal opened it with the settings shown") << false;
        QTest::newRow("baud changed after the terminal opened it") << true;
    }
    void closeStoresWhatIsOpen()
    {
        QFETCH(bool, changeAfterSend);
        gInterfaceType = LinkKind::Rs232;
        gCommPort = 2;
        // Starts at 9600 so that the later choice of index 6 is a real change. Both rows end at
        // 460800 and differ only in whether the change comes before or after the port is opened.
        gBaudIndex = 0;
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!changeAfterSend)
            w.cmbBaud()->setCurrentIndex(6);
        click(w.cmdVerify());
        QVERIFY(w.cmdOk()->isEnabled());
        QTest::keyClicks(w.cboSend()->lineEdit(), "*idn?");
        click(w.cmdSend());
        QCOMPARE(w.txtReceive()->toPlainText(), QString("NORVANE Instruments,Zq-E,HK1234,REV 1.05\n"));
        // Unlike Verify, the terminal leaves the port open, so Close finds an open port here.
        QVERIFY(ports().serialPort.isOpen());
        if (changeAfterSend)
            w.cmbBaud()->setCurrentIndex(6);
        click(w.cmdOk());
        QVERIFY(gDialogResult);
        QVERIFY(ports().serialPort.isOpen());
        // In the second row the port was opened at index 0 and the box changed to 6 afterwards.
        // The open port and the stored index must still agree after Close.
        QCOMPARE(ports().serialPort.settings(), QString("460800,n,8,1"));
        QCOMPARE(gBaudIndex, 6);
        QCOMPARE(gCommPort, 2);
        src->clearLog();
        SendCommand(0, "outp 1");
        QVERIFY(src->waitForLog(1));
        QCOMPARE(src->log(), QStringList{"outp 1"});
    }

    void portThatCannotOpenFallsBackToSimulation()
    {
        gCommPort = 2;
        gBaudIndex = 1;
        frmInter w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        click(w.optType(1));
        // Verified on Com2 to enable Close. Choosing another port afterwards leaves it enabled, so
        // Close is what meets the missing device.
        click(w.cmdVerify());
        click(w.optRS(6));  // Com7 is missing
        dlg->shown.clear();
        click(w.cmdOk());
        QCOMPARE(dlg->messages(), QStringList{"Device unavailable error. Com port in use by other Program or not "
                                              "available on this PC! Interface will be set to No Connection."});
        QVERIFY(!w.unloaded());
        QVERIFY(w.optType(0)->isChecked());
        QVERIFY(w.cmdOk()->isEnabled());
        QCOMPARE(gInterfaceType, LinkKind::None);
        // A failed serial port leaves the stored port and baud index untouched, whereas a failed
        // LAN connection keeps the newly typed address and port.
        QCOMPARE(gCommPort, 2);
        QCOMPARE(gBaudIndex, 1);
        QVERIFY(!gDialogResult);
    }
};

// Written out because QTEST_MAIN runs a single test class. Each object lives in its own block, so
// the first is gone before the second is built, and or-ing the results gives a non-zero exit code
// if either class had a failure.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestInterfaceDialog t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestInterfaceDialogSerial t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_interfacedialog.moc"

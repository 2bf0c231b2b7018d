/*
 * Drives the configuration dialog against an emulated source: what it reads on construction, which
 * picks are sent at the click, which wait for Close, and what Cancel leaves behind. A test first
 * sets the program's globals and the emulator's replies, because constructing frmConfig already
 * sends the load queries and fills the widgets from both. It then clicks or types into the widgets
 * and compares three results: the commands the source received, the globals, and the recorded
 * message boxes. The command log accumulates until it is cleared, so most tests clear it after
 * construction to leave the load queries out of later comparisons.
 */
#include <QtTest>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <core/Discovery.h>
#include <core/SourceState.h>
#include <mainwindow/ConfigLogic.h>
#include <mainwindow/frmConfig.h>
#include <support/LanFixture.h>
#include <support/SettledLanClock.h>
#include <memory>

namespace {
const QStringList kLoadQueries = {"freq:mode?", "syst:cont?", "meas:thd:mode?", "*opt?"};

// The shared state the dialog may write, to compare before and after.
struct Snapshot {
    // take() fills the members by position, so the order here must match the list of globals
    // there. Two neighbouring bools exchanged in only one of the two places would still compile
    // and compare the wrong settings.
    bool lineSync, auxSync, ascii, showErrors;
    TrigOutMode trig;
    int holdoff;
    RemoteInhibit ri;
    // The one member a cancelled dialog may change: the Cancel test sets it to false in its
    // earlier snapshot before the final comparison.
    bool result;
    std::array<float, 9> limits;
    std::array<bool, 3> modes;
    static Snapshot take()
    {
        return {gLineSync,  gAuxSync,      gAsciiMeasMode, gShowEntryErrors, gTrigOutMode,
                gRelayHoldoff, gRiMode,    gDialogResult,  gUserLimits,      gAllowedModes};
    }
    // Compares member by member, the floats exactly. That is sound here because both sides are
    // plain copies of the globals, so any difference means something was written in between.
    bool operator==(const Snapshot&) const = default;
};

QList<int> optionFields(std::initializer_list<int> onIndices)
{
    // Builds the 21 flags of an option reply, counted from zero: {2, 8, 16, 17} sets the third,
    // ninth, 17th and 18th field to 1 and leaves the others 0. An index must lie in 0 to 20.
    QList<int> f(21, 0);
    for (int i : onIndices)
        f[i] = 1;
    return f;
}
}  // namespace

// The source configuration dialog against the emulated source on LAN.
class TestConfigDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<LanFixture> fx;

    // The state the main window has when it shows the dialog: connected,
    // the limits and options read (by the limits read itself, or as that
    // read leaves them against the emulated source's defaults), the log
    // empty.
    void openSequence(bool readLimits = false)
    {
        QVERIFY(fx->connect());
        // Above the highest revision firmwareHidesFrames() tries, so the controller and THD
        // queries belong to the load. A test that needs older firmware sets it after this helper
        // has run.
        gFirmwareRev = 1.05f;
        if (readLimits) {
            QuerySourceLimits(gModelIndex);
        } else {
            // Set by hand so that no limits query is needed. These bounds also decide what Close
            // does with typed limits: 5000 Hz comes down to 1200 and 10 Hz goes up to 45.
            gFreqMax = 1200;
            gFreqMin = 45;
            gAcVoltLimitHigh = 300;
            gAcVoltLimitLow = 150;
            gCurrentLimit = 10;
            // Everything is cleared first, so no option left by an earlier test stays set beside
            // Advanced.
            gOptions = {};
            gOptions[Option::Advanced] = true;
            gTrigOutMode = TrigOutMode::FunctionStrobe;     // "FSTR"
            gRelayHoldoff = 100;  // 0.1 s
        }
        gRiMode = RemoteInhibit::Latching;  // latching, as a read-back would have left it
        // The order is that of the text fields: upper and lower frequency, AC high and low range,
        // positive DC high and low, negative DC high and low. The frequency and AC values lie
        // inside the source limits above, so an untouched Close has no reason to correct them.
        gUserLimits = {1000, 50, 250, 130, 300, 150, -300, -150, 0};
        gAllowedModes = {true, false, true};
        gShowEntryErrors = false;
        gDialogResult = false;  // no answer yet
        // Drops whatever connecting and the limits read have sent, so the log starts with the
        // dialog's own first query.
        fx->src.clearLog();
    }

    // What the source has received, once everything sent so far has
    // arrived (a query's reply comes after every earlier line was taken).
    QStringList received()
    {
        // Without a link there is nothing to wait for and the log is taken as it stands, which
        // lets the test without a link use the same helper.
        if (gInterfaceType != LinkKind::None)
            Query(0, "*opc?", 1);
        QStringList l = fx->src.log();
        // The helper's own query is taken out of the copy only. The log itself is not cleared, so
        // each call returns everything since the last clearLog(), and later comparisons repeat the
        // commands of earlier ones.
        l.removeAll("*opc?");
        return l;
    }

    // Sends key events rather than calling setText(), so the line edit emits textEdited as it does
    // for an operator. Selecting everything first makes the first key replace the old text instead
    // of adding to it.
    static void typeInto(QLineEdit* e, const QString& text)
    {
        e->selectAll();
        QTest::keyClicks(e, text);
        // An empty string produces no key event, so the selected text would stay in the box
        // without this.
        if (text.isEmpty())
            e->clear();
    }

    // Expects eight texts in the order of gUserLimits. The fields are set directly, without key
    // events or Enter, so the dialog must take them from the widgets when Close runs.
    static void setUserLimits(frmConfig& d, const QStringList& texts)
    {
        for (int k = 0; k < 8; ++k)
            d.txtSoft[size_t(k)]->setText(texts.at(k));
    }

private slots:
    void init()
    {
        // Runs before every data row as well, so each row starts with an emulated source of its
        // own and an empty record of message boxes.
        fx = std::make_unique<LanFixture>();
        QVERIFY(fx->tcp->port() != 0);
    }
    // The dialog is a local of the test function and is already destroyed here, so it never
    // outlives the link it talks through.
    void cleanup() { fx.reset(); }

    // ---- load ----

    void loadShowsTheSourceReplies()
    {
        openSequence(true);
        // Changed after the limits read, so these values can reach the dialog only through its own
        // load queries: SENS must come out as line sync, AUX in the controller label and FUND as
        // the second THD button.
        fx->src.withState([](EmulatedSource::State& s) {
            s.out.freqMode = "SENS";
            s.controller = "AUX";
            s.thdMode = "FUND";
        });
        fx->src.setOptions(optionFields({2, 8, 16, 17}));
        // QT is deliberately absent from the stored options. Box 17, found ticked below, can
        // therefore only come from flag 17 of the *opt? reply.
        gOptions = {};
        gOptions[Option::Advanced] = gOptions[Option::ClockAux] = gOptions[Option::Lan] = true;
        gSerialNumber = "HK1234";
        gFirmwarePartNumber = "KTR402-5";
        gScpiVersion = "1995.0";
        gSystemSetting = "NONE";
        gPhaseLimit = 0;
        // Written again after the limits read so that the texts expected below rest on known
        // numbers, not on the emulator's defaults.
        gFreqMax = 1200;
        gFreqMin = 45;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        gCurrentLimit = 10;
        // Changed only after connecting and reading the limits, which used the index found by the
        // connection. From here it only steers what the dialog shows, such as the doubled power
        // rating.
        gModelIndex = 1;

        frmConfig d;
        // An exact match also proves that the dialog does not ask for the limits again: it shows
        // them from the globals.
        QCOMPARE(received(), kLoadQueries);
        QVERIFY(gLineSync);
        QVERIFY(!gAuxSync);
        QVERIFY(d.optSync[1]->isChecked());
        QVERIFY(!d.optSync[1]->isEnabled());  // the auxiliary of a master syncs to it
        QVERIFY(d.optSync[2]->isEnabled());
        QCOMPARE(d.lblControllerState->text(), QString("AUX"));
        QVERIFY(d.optTHDMode[1]->isChecked());
        QVERIFY(d.optTrigMode[1]->isChecked());  // "FSTR" from the limits read
        QVERIFY(d.optRemInhibit[1]->isChecked());
        QCOMPARE(d.txtRelayHoldoff->text(), QString("100"));
        QVERIFY(!d.chkAsciiMode->isEnabled());  // LAN always transfers text
        QVERIFY(d.chkAsciiMode->isChecked());
        QVERIFY(!d.chkOption[1]->isEnabled());  // no phase limit
        QVERIFY(d.chkOption[17]->isChecked());
        QCOMPARE(d.chkOption[17]->text(), QString("QT"));
        QCOMPARE(d.chkOption[8]->text(), QString("Clock/Lock Auxiliary (-QN)"));
        QVERIFY(!d.chkOption[0]->isChecked());
        // isHidden() tells whether the widget itself was hidden. The dialog is never shown in this
        // test, so isVisible() would be false here whatever the dialog had decided.
        QVERIFY(!d.cmdLANSettings->isHidden());
        QVERIFY(d.lblModel->text().startsWith("AC source model = "));
        QCOMPARE(d.lblSerial->text(), QString("Serial number = HK1234"));
        QCOMPARE(d.lblKTRPartNumber->text(), QString("FW P/N = KTR402-5"));
        QCOMPARE(d.lblSeriesID->text(), QString("Series II"));
        QCOMPARE(gPowerRating, 3000.f);  // model 1 doubles 10 A x 150 V
        const QString dec = QLocale().decimalPoint();
        // Each kind of limit has its own number of decimals: one for frequencies and voltages, two
        // for the current, none for the power. The separator comes from the locale, so the
        // expected text is built with it.
        QCOMPARE(d.txtLimit[0]->text(), "1200" + dec + "0");
        QCOMPARE(d.txtLimit[4]->text(), "10" + dec + "00");
        QCOMPARE(d.txtLimit[5]->text(), QString("3000"));
        QCOMPARE(d.txtSoft[1]->text(), "50" + dec + "0");
        QCOMPARE(d.txtSoft[6]->text(), "-300" + dec + "0");
        QVERIFY(d.chkAllowMode[0]->isChecked() && !d.chkAllowMode[1]->isChecked() && d.chkAllowMode[2]->isChecked());
        // the load is no operator change
        QVERIFY(!d.session().syncChanged() && !d.session().trigModeChanged() && !d.session().holdoffChanged());
    }

    void syncAndOptionReplies_data()
    {
        QTest::addColumn<QByteArray>("freqMode");
        QTest::addColumn<QByteArray>("opt");
        QTest::addColumn<int>("sync");
        QTest::addColumn<bool>("qt");
        // The flag that counts is field 17 counted from zero, the last of the 18 here. The 1 in
        // field 2 must not tick the QT box.
        QTest::newRow("SENS, QT flag set") << QByteArray("SENS") << QByteArray("0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1") << 1 << true;
        // The reverse case: every field is 1 except field 17, so reading a neighbouring field
        // would show up as a ticked box.
        QTest::newRow("AUX, QT flag 0") << QByteArray("AUX") << QByteArray("1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0") << 2 << false;
        // The field is " 1 " and another follows it: blanks around the flag are ignored, and the
        // flag need not be the last field.
        QTest::newRow("FIX, blanks around the flag") << QByteArray("FIX") << QByteArray("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0, 1 ,0") << 0 << true;
        // With three fields there is no field 17, which counts as not fitted.
        QTest::newRow("short option reply") << QByteArray("FIX") << QByteArray("1,0,1") << 0 << false;
        QTest::newRow("option named as text") << QByteArray("FIX") << QByteArray("QT") << 0 << false;
        // An empty frequency mode ends as internal sync even though both sync flags were set
        // before. A query that goes unanswered is treated differently: loadQueryNotAnswered()
        // expects it to keep the sync in force.
        QTest::newRow("empty replies") << QByteArray("") << QByteArray("") << 0 << false;
    }
    void syncAndOptionReplies()
    {
        QFETCH(QByteArray, freqMode);
        QFETCH(QByteArray, opt);
        QFETCH(int, sync);
        QFETCH(bool, qt);
        openSequence();
        // Both flags start set, a state no row expects, so every row has to clear at least one:
        // SENS clears the auxiliary flag, AUX the line flag and FIX both.
        gLineSync = gAuxSync = true;
        gOptions[Option::QT] = !qt;  // the reply decides, not the earlier read
        fx->src.overrideReply("freq:mode?", freqMode);
        fx->src.overrideReply("*opt?", opt);
        frmConfig d;
        QVERIFY(d.optSync[size_t(sync)]->isChecked());
        QCOMPARE(gLineSync, sync == 1);
        QCOMPARE(gAuxSync, sync == 2);
        QCOMPARE(d.chkOption[17]->isChecked(), qt);
    }

    void firmwareHidesFrames_data()
    {
        QTest::addColumn<float>("rev");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<bool>("frames");
        QTest::addColumn<bool>("box16");
        // Together the rows bracket two thresholds: the controller and THD frames appear somewhere
        // above 0.01 and no later than 0.02, the box for option 16 above 0.02 and no later than
        // 0.25.
        QTest::newRow("0.01") << 0.01f << QStringList{"freq:mode?", "*opt?"} << false << false;
        QTest::newRow("0.02") << 0.02f << kLoadQueries << true << false;
        QTest::newRow("0.25") << 0.25f << kLoadQueries << true << true;
    }
    void firmwareHidesFrames()
    {
        QFETCH(float, rev);
        QFETCH(QStringList, queries);
        QFETCH(bool, frames);
        QFETCH(bool, box16);
        openSequence();
        // Must follow openSequence(), which sets 1.05, and come before the dialog is constructed,
        // because the revision decides which queries the load sends.
        gFirmwareRev = rev;
        frmConfig d;
        QCOMPARE(received(), queries);
        QCOMPARE(!d.fraController->isHidden(), frames);
        QCOMPARE(!d.fraTHDMode->isHidden(), frames);
        QCOMPARE(!d.chkOption[16]->isHidden(), box16);
        // Holds for 0.01 too, where the controller query is not sent, so the label has to show
        // this text without any reply.
        QCOMPARE(d.lblControllerState->text(), QString("MASTER"));
        // With the THD query left out the mode is unknown, and neither button may claim one.
        if (!frames)
            QVERIFY(!d.optTHDMode[0]->isChecked() && !d.optTHDMode[1]->isChecked());
    }

    // A load query the source does not answer: the stored setting keeps the
    // value in force, a mode that was not read is shown as unknown, the
    // operator is told which query went unanswered, and Close sends only
    // what the operator picked (a pick of the unknown mode is sent).
    void loadQueryNotAnswered_data()
    {
        QTest::addColumn<QString>("query");
        for (const QString& q : kLoadQueries)
            QTest::newRow(qPrintable(q)) << q;
    }
    void loadQueryNotAnswered()
    {
        QFETCH(QString, query);
        openSequence();
        SettledLanClock clock(*fx->tcp);
        fx->src.withState([](EmulatedSource::State& s) {
            s.out.freqMode = "FIX";
            s.thdMode = "FUND";
            s.controller = "AUX";
        });
        // Chosen to disagree with the source, which answers FIX. If the reply arrives, the flag
        // drops to false; if freq:mode? is the lost query, it stays true. The outcome shows which
        // of the two the dialog used.
        gLineSync = true;  // in force: line sync
        gAuxSync = false;
        fx->src.overrideReply(query, QByteArray(), true, 1);
        frmConfig d;
        d.show();
        // Only two of the four queries have an effect checked here beyond the message. In the rows
        // for the controller and the options, the sync and THD mode are read normally.
        const bool syncLost = query == "freq:mode?";
        const bool thdLost = query == "meas:thd:mode?";
        QCOMPARE(gLineSync, syncLost);
        QVERIFY(!gAuxSync);
        QVERIFY(d.optSync[syncLost ? 1 : 0]->isChecked());
        // FUND selects the second button when it was read. When it was lost, both stay clear
        // rather than one showing a guessed mode.
        QCOMPARE(QList<bool>({d.optTHDMode[0]->isChecked(), d.optTHDMode[1]->isChecked()}),
                 QList<bool>({false, !thdLost}));
        // Exactly one message, and it names only this row's query, so the queries that were
        // answered are not reported along with it.
        QCOMPARE(fx->dlg.messages().filter("did not answer"), QStringList{UnansweredReadBacksText({query})});

        fx->src.clearLog();
        if (thdLost) {
            d.optTHDMode[0]->click();  // the operator's pick of a mode not read
            QCOMPARE(received(), QStringList{"meas:thd:mode rmsq"});
            fx->src.clearLog();
        }
        d.cmdOk->click();
        QVERIFY(!d.isVisible());
        // In the freq:mode? row the program holds line sync while the source is on FIX. Close
        // still sends nothing, because a value merely kept from before is not an operator's pick.
        QCOMPARE(received(), QStringList{});
        QCOMPARE(gLineSync, syncLost);
        const EmulatedSource::State s = fx->src.state();
        QCOMPARE(s.out.freqMode, QString("FIX"));
        QCOMPARE(s.thdMode, QString(thdLost ? "RMSQ" : "FUND"));
    }

    // ---- Close ----

    void closeSendsExactlyTheMarkedSettingsOnce()
    {
        openSequence();
        // Makes the load find line sync, so picking internal sync below is a real change and
        // FREQ:MODE FIX can be seen to take effect at the source.
        fx->src.withState([](EmulatedSource::State& s) { s.out.freqMode = "SENS"; });
        frmConfig d;
        d.show();
        fx->src.clearLog();

        d.optSync[0]->click();
        d.optTrigMode[0]->click();
        typeInto(d.txtRelayHoldoff, "12.9");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Return);
        QVERIFY(d.isVisible());  // Enter takes the entry, it does not close
        QCOMPARE(d.txtRelayHoldoff->text(), QString("12"));  // the whole milliseconds sent at Close
        QVERIFY(received().isEmpty());  // sync, trigger output and hold-off wait for Close
        d.optRemInhibit[2]->click();
        d.optTHDMode[1]->click();
        // the remote inhibit and THD mode act as they are picked
        QCOMPARE(received(), (QStringList{"outp:ri:mode off", "meas:thd:mode fund"}));
        // Shows the two kinds of setting side by side: the hold-off is accepted in its box but the
        // global keeps 100 until Close, while the remote inhibit has already changed.
        QCOMPARE(gRelayHoldoff, 100);
        QCOMPARE(gRiMode, RemoteInhibit::Off);

        d.cmdOk->click();
        // The first two entries are the clicks from before Close, since the log was not cleared.
        // Close then adds the sync with its error check and *CLS, the trigger output, and the
        // hold-off converted from 12 ms to 0.012 s.
        const QStringList expected = {"outp:ri:mode off",    "meas:thd:mode fund",   "FREQ:MODE FIX", "syst:err?",
                                      "*CLS",                "outp:ttlt:mode trig", "pons:relay:hold 0.012"};
        QCOMPARE(received(), expected);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(gDialogResult);
        QVERIFY(!gLineSync && !gAuxSync);
        QCOMPARE(gTrigOutMode, TrigOutMode::Trigger);
        QCOMPARE(gRelayHoldoff, 12);
        QCOMPARE(gRiMode, RemoteInhibit::Off);
        const EmulatedSource::State s = fx->src.state();
        QCOMPARE(s.out.freqMode, QString("FIX"));
        QCOMPARE(s.trigOutMode, QString("TRIG"));
        QCOMPARE(s.relayHold, 0.012);
        QCOMPARE(s.out.riMode, QString("OFF"));
        QCOMPARE(s.thdMode, QString("FUND"));
        QVERIFY(s.errors.isEmpty());
        QVERIFY(fx->dlg.shown.isEmpty());

        // every later way of closing leaves it at that
        d.cmdOk_Click();
        d.accept();
        d.reject();
        d.close();
        QCOMPARE(received(), expected);
        // On an open dialog reject() and close() act as Cancel and clear the answer. After an
        // accepted Close they must leave it true.
        QVERIFY(gDialogResult);
    }

    // Any pick of a clock sync or trigger-output button marks the setting,
    // also one back to the value in force, and any accepted hold-off entry
    // marks the hold-off: Close sends each marked setting. A refused entry
    // marks nothing; it is told, naming the box, and Close sends nothing
    // until a hold-off is taken there.
    void everyPickMarksItsSettingForClose()
    {
        openSequence();
        frmConfig d;
        fx->src.clearLog();
        // Two picks of the same setting lead to one command at Close, carrying the last one:
        // FREQ:MODE FIX, with no SENS before it.
        d.optSync[1]->click();
        d.optSync[0]->click();
        d.optTrigMode[1]->click();  // the mode in force
        d.optRemInhibit[1]->click();  // the mode in force: acts on a change only
        d.optTHDMode[0]->click();
        typeInto(d.txtRelayHoldoff, "250");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Enter);
        typeInto(d.txtRelayHoldoff, "100");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Enter);
        // One above the upper bound of 1000. The box falls back to 100, the last entry accepted,
        // not to the 250 before it.
        typeInto(d.txtRelayHoldoff, "1001");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Enter);
        QCOMPARE(d.txtRelayHoldoff->text(), QString("100"));
        QCOMPARE(fx->dlg.messages(), QStringList{"Relay Holdoff: \"1001\" is outside 0 to 1000."});
        // The refused entry holds back the whole Close: the marked sync and trigger output are not
        // sent either, and the same message is shown a second time.
        d.cmdOk_Click();
        QVERIFY(received().isEmpty());
        QCOMPARE(fx->dlg.messages().size(), 2);
        QCOMPARE(fx->dlg.messages().at(1), fx->dlg.messages().at(0));
        // Typing the value already shown still counts as taking an entry, which lifts the refusal.
        // The next Close then sends all three marked settings, including a hold-off equal to the
        // one in force.
        typeInto(d.txtRelayHoldoff, "100");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Enter);
        d.cmdOk_Click();
        QCOMPARE(received(), (QStringList{"FREQ:MODE FIX", "syst:err?", "*CLS", "outp:ttlt:mode fstr",
                                          "pons:relay:hold 0.100"}));
        QCOMPARE(fx->dlg.messages().size(), 2);
        QVERIFY(gDialogResult);
        QCOMPARE(gRelayHoldoff, 100);
        QCOMPARE(gTrigOutMode, TrigOutMode::FunctionStrobe);
    }

    // The remote inhibit, THD mode and ASCII transfer act at the operator's
    // click, each change once; Close and Cancel send them no more.
    void immediateSettingsActAtTheClick_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Close") << "close";
        QTest::newRow("Cancel") << "cancel";
    }
    void immediateSettingsActAtTheClick()
    {
        QFETCH(QString, way);
        openSequence();
        frmConfig d;
        d.show();
        fx->src.clearLog();
        // The mode in force is latching, so this is a change and is sent. A click on latching
        // itself would send nothing, as everyPickMarksItsSettingForClose() checks.
        d.optRemInhibit[0]->click();
        QCOMPARE(received(), QStringList{"outp:ri:mode live"});
        QCOMPARE(gRiMode, RemoteInhibit::Live);
        QCOMPARE(fx->src.state().out.riMode, QString("LIVE"));
        d.optRemInhibit[2]->click();
        d.optTHDMode[1]->click();
        d.optTHDMode[0]->click();
        const QStringList clicks = {"outp:ri:mode live", "outp:ri:mode off", "meas:thd:mode fund",
                                    "meas:thd:mode rmsq"};
        QCOMPARE(received(), clicks);
        QCOMPARE(gRiMode, RemoteInhibit::Off);
        QCOMPARE(fx->src.state().thdMode, QString("RMSQ"));
        if (way == "close")
            d.cmdOk->click();
        else
            d.cmdCancel->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(received(), clicks);
        QCOMPARE(gRiMode, RemoteInhibit::Off);  // Cancel does not undo what acted
        // The way out decides only the answer; the commands and the remote inhibit are the same
        // for both rows.
        QCOMPARE(gDialogResult, way == "close");
    }

    void asciiTransferActsAtTheClick()
    {
        // RS-232: on LAN the box is always ticked and disabled
        fx = std::make_unique<LanFixture>(LanFixture::Start::Nothing);
        // openSequence() is not used on this link, so the link kind, port number and firmware
        // revision the dialog looks at are set by hand here.
        QVERIFY2(fx->startSerial(), qPrintable(fx->pty->errorString()));
        gInterfaceType = LinkKind::Rs232;
        gHandshake = false;
        ports().serialPort.setPortNumber(2);
        gFirmwareRev = 1.05f;
        // Starts in binary transfer, so the box is clear and the first click switches to ASCII,
        // the second back to binary.
        gAsciiMeasMode = false;
        frmConfig d;
        d.show();
        QVERIFY(!d.chkAsciiMode->isChecked());
        QVERIFY(d.chkAsciiMode->isEnabled());
        fx->src.clearLog();
        d.chkAsciiMode->click();
        QCOMPARE(received(), QStringList{"meas:array:mode asc"});
        QVERIFY(gAsciiMeasMode);
        d.chkAsciiMode->click();
        QCOMPARE(received(), (QStringList{"meas:array:mode asc", "meas:array:mode bin"}));
        QVERIFY(!gAsciiMeasMode);
        // Cancel neither repeats the transfer mode nor restores an earlier one: the log stays at
        // the two commands sent by the clicks.
        d.cmdCancel->click();
        QCOMPARE(received().size(), 2);
        QVERIFY(!gAsciiMeasMode);
    }

    void typedHoldoffIsTakenByClose()
    {
        openSequence();
        frmConfig d;
        fx->src.clearLog();
        typeInto(d.txtRelayHoldoff, "1000");  // no Enter, focus never left
        // Nothing has told the dialog that the entry is finished, so Close itself has to read the
        // box. 1000 is the highest value allowed and goes out as 1.000 s.
        d.cmdOk_Click();
        QCOMPARE(received(), QStringList{"pons:relay:hold 1.000"});
        QCOMPARE(gRelayHoldoff, 1000);
    }

    void syncRefusedBySourceIsReportedAndReadBack_data()
    {
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<bool>("lineSync");
        QTest::newRow("source went back to internal") << QByteArray("FIX") << false;
        QTest::newRow("source kept line sync") << QByteArray("SENS") << true;
    }
    void syncRefusedBySourceIsReportedAndReadBack()
    {
        QFETCH(QByteArray, actual);
        QFETCH(bool, lineSync);
        openSequence();
        frmConfig d;
        fx->src.clearLog();
        d.optSync[1]->click();
        fx->src.pushError(-221, "Settings conflict");
        // Set after construction, so the load saw the ordinary reply and only the read-back during
        // Close gets this one.
        fx->src.overrideReply("freq:mode?", actual);
        d.cmdOk_Click();
        // One more syst:err? than for an accepted sync: the first returns the pushed -221, and the
        // next finds nothing further. Only after a refusal does Close ask for the mode again.
        QCOMPARE(received(),
                 (QStringList{"FREQ:MODE SENS", "syst:err?", "syst:err?", "*CLS", "freq:mode?"}));
        QCOMPARE(fx->dlg.shown.size(), 1);
        QCOMPARE(fx->dlg.shown[0].text, QString("-221,\"Settings conflict\"\r\n"
                                                "External Sync signal or -QV option not found!\r\n"
                                                "Clock mode set back to internal."));
        QCOMPARE(fx->dlg.shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(fx->dlg.shown[0].caption, QString("Torvimo"));
        // The program takes over what the source reports, not what was picked: FIX leaves line
        // sync off, SENS leaves it on.
        QCOMPARE(gLineSync, lineSync);
        QVERIFY(!gAuxSync);
        // A sync refused by the source does not keep the dialog open; Close still counts as
        // accepted.
        QVERIFY(gDialogResult);
    }

    // ---- Cancel ----

    void cancelSendsNothingAndKeepsNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel button") << "cancel";
        QTest::newRow("Escape key") << "escape";
        QTest::newRow("close box") << "close";
        QTest::newRow("Cancel after a refused Close") << "refused";
    }
    void cancelSendsNothingAndKeepsNothing()
    {
        QFETCH(QString, way);
        openSequence();
        frmConfig d;
        d.show();
        fx->src.clearLog();
        const EmulatedSource::State before = fx->src.state();
        gDialogResult = true;  // an earlier dialog's answer: a refusal keeps it, Cancel clears it
        Snapshot globals = Snapshot::take();

        // Only settings that wait for Close are touched from here on. The remote inhibit and THD
        // mode act at the click, so Cancel could not take them back.
        d.optSync[1]->click();
        d.optTrigMode[0]->click();
        typeInto(d.txtRelayHoldoff, "500");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Return);
        d.txtSoft[0]->setText("800.0");
        d.chkAllowMode[1]->setChecked(true);
        d.chkDataEntryError->setChecked(true);

        if (way == "refused") {
            // The upper frequency was just set to 800, so the limits are in the wrong order. Close
            // refuses, the dialog stays open, and not even the answer left by the earlier dialog
            // may change.
            d.txtSoft[1]->setText("900.0");  // above the upper frequency
            d.cmdOk->click();
            QVERIFY(d.isVisible());
            QCOMPARE(fx->dlg.messages().size(), 1);
            QVERIFY(received().isEmpty());
            QVERIFY(Snapshot::take() == globals);
            d.cmdCancel->click();
        } else if (way == "cancel") {
            d.cmdCancel->click();
        } else if (way == "escape") {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else {
            d.close();
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(received().isEmpty());
        QVERIFY(!gDialogResult);
        // Clearing the answer is the one difference Cancel may make; every other global must still
        // equal the snapshot.
        globals.result = false;
        QVERIFY(Snapshot::take() == globals);
        // Checks the source itself as well as the log, field by field for the settings this dialog
        // can change.
        const EmulatedSource::State after = fx->src.state();
        QCOMPARE(after.out.freqMode, before.out.freqMode);
        QCOMPARE(after.out.riMode, before.out.riMode);
        QCOMPARE(after.thdMode, before.thdMode);
        QCOMPARE(after.trigOutMode, before.trigOutMode);
        QCOMPARE(after.relayHold, before.relayHold);

        // nothing reaches the source after the dialog is gone either
        d.cmdOk_Click();
        // Close called on a dialog that was already cancelled must not send the picks still held
        // in its widgets.
        QVERIFY(received().isEmpty());
        QVERIFY(!gDialogResult);
    }

    // ---- entries ----

    void userLimitEntries_data()
    {
        QTest::addColumn<QStringList>("texts");
        // One digit for each output mode box, in box order: "110" ticks the first two and leaves
        // the third clear.
        QTest::addColumn<QString>("modes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<float>>("stored");  // empty when refused
        const QString refuseOrder = "Sorry. User data entry error.\r\n"
                                    "Upper Freq Limit must be greater than lower Freq limit.\r\n"
                                    "Window will not close.";
        const QString changed = "Warning. Program made changes to User Limits\r\nto avoid conflicts !";
        // The order check refuses only a lower limit above the upper one, so 400 and 400 pass,
        // while 400 and 400.5 in the next row do not.
        QTest::newRow("equal frequencies pass")
            << QStringList{"400", "400", "250", "130", "300", "150", "-300", "-150"} << "100" << QStringList{}
            << QList<float>{400, 400, 250, 130, 300, 150, -300, -150};
        QTest::newRow("lower above upper")
            << QStringList{"400", "400.5", "250", "130", "300", "150", "-300", "-150"} << "100"
            << QStringList{refuseOrder} << QList<float>{};
        // Four values are corrected, 5000 to 1200, 10 to 45, 999 to 300 and 999 to 150, yet the
        // operator gets a single warning and the dialog closes.
        QTest::newRow("above the source: one warning")
            << QStringList{"5000", "10", "999", "999", "300", "150", "-300", "-150"} << "110"
            << QStringList{changed} << QList<float>{1200, 45, 300, 150, 300, 150, -300, -150};
        // The field decides the sign, not the typing: -280 in the positive field is stored as 280
        // and 280 in the negative field as -280, with no warning.
        QTest::newRow("DC signs")
            << QStringList{"1000", "50", "250", "130", "-280", "140", "280", "-140"} << "010" << QStringList{}
            << QList<float>{1000, 50, 250, 130, 280, 140, -280, -140};
        // Taken to the one decimal the fields show when the dialog opens
        // again: what is shown is the limit in force.
        const QString dp = QLocale().decimalPoint();
        // Halves round away from zero: 45.05 becomes 45.1 and 130.25 becomes 130.3, while 400.04
        // and 250.049 lose their extra digits and -300.06 becomes -300.1. The exponent form 3e2 is
        // accepted as 300.
        QTest::newRow("more decimals than shown")
            << QStringList{"400" + dp + "04", "45" + dp + "05", "250" + dp + "049", "130" + dp + "25", "3e2",
                           "150", "-300" + dp + "06", "-150"}
            << "100" << QStringList{} << QList<float>{400, 45.1f, 250, 130.3f, 300, 150, -300.1f, -150};
        QTest::newRow("negative frequency typed")
            << QStringList{"-1000", "-50", "250", "130", "300", "150", "-300", "-150"} << "001" << QStringList{}
            << QList<float>{1000, 50, 250, 130, 300, 150, -300, -150};
        // The third text ends in the letter O, not a zero, so the whole entry is refused rather
        // than read as 25.
        QTest::newRow("not a number")
            << QStringList{"1000", "50", "25O", "130", "300", "150", "-300", "-150"} << "100"
            << QStringList{"Sorry. User data entry error.\r\nAC Volt Limit (high range) is not a number.\r\n"
                           "Window will not close."}
            << QList<float>{};
        // An empty field is an error and is not taken as a limit of 0.
        QTest::newRow("empty field")
            << QStringList{"1000", "50", "250", "130", "300", "", "-300", "-150"} << "100"
            << QStringList{"Sorry. User data entry error.\r\n+DC Volt Limit (low range) is not a number.\r\n"
                           "Window will not close."}
            << QList<float>{};
        // Correcting alone would not help here: the upper limit could come down from 3000 to 1200,
        // but a lower limit of 2000 leaves no usable range. This is refused, whereas limits that
        // merely reach past the source's range are corrected.
        QTest::newRow("lower above the source's maximum")
            << QStringList{"3000", "2000", "250", "130", "300", "150", "-300", "-150"} << "100"
            << QStringList{"Sorry. User data entry error.\r\nThe frequency limits must lie within the AC "
                           "source's range of 45" + QString(QLocale().decimalPoint()) + "0 to 1200" +
                           QString(QLocale().decimalPoint()) + "0 Hz.\r\nWindow will not close."}
            << QList<float>{};
        QTest::newRow("no mode allowed")
            << QStringList{"1000", "50", "250", "130", "300", "150", "-300", "-150"} << "000"
            << QStringList{"Error. You must at least allow one output mode.\r\nWindow will not close."}
            << QList<float>{};
    }
    void userLimitEntries()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, modes);
        QFETCH(QStringList, messages);
        QFETCH(QList<float>, stored);
        openSequence();
        // Copies, not references, so they still hold the old values if Close writes the globals.
        const std::array<float, 9> limitsBefore = gUserLimits;
        const std::array<bool, 3> modesBefore = gAllowedModes;
        frmConfig d;
        fx->src.clearLog();
        d.optTrigMode[0]->click();  // one marked setting rides along
        setUserLimits(d, texts);
        for (int k = 0; k < 3; ++k)
            d.chkAllowMode[size_t(k)]->setChecked(modes.at(k) == '1');
        d.chkDataEntryError->setChecked(true);
        d.cmdOk_Click();
        QCOMPARE(fx->dlg.messages(), messages);
        // A refusal is all or nothing: the limits, allowed modes, entry-error preference and
        // marked trigger output all stay as they were, even though only one entry was wrong.
        if (stored.isEmpty()) {
            QCOMPARE(fx->dlg.shown.at(0).icon, MsgIcon::Exclamation);
            QVERIFY(received().isEmpty());
            QVERIFY(gUserLimits == limitsBefore);
            QVERIFY(gAllowedModes == modesBefore);
            QVERIFY(!gShowEntryErrors);
            QVERIFY(!gDialogResult);
            QCOMPARE(d.txtSoft[0]->text(), texts.at(0));  // the fields stay as typed
            // corrected, the same dialog closes
            setUserLimits(d, {"1000", "50", "250", "130", "300", "150", "-300", "-150"});
            // Needed for the row in which no mode is ticked; without it the corrected limits alone
            // would be refused again.
            d.chkAllowMode[0]->setChecked(true);
            d.cmdOk_Click();
            QVERIFY(gDialogResult);
        } else {
            // The icon tells the two outcomes apart: information when values were corrected and
            // stored, exclamation when nothing was stored.
            if (!messages.isEmpty())
                QCOMPARE(fx->dlg.shown.at(0).icon, MsgIcon::Information);
            // QCOMPARE compares floats with a small relative tolerance, so rounded values such as
            // 45.1 need not match to the last bit.
            for (int k = 0; k < 8; ++k)
                QCOMPARE(gUserLimits[size_t(k)], stored.at(k));
            for (int k = 0; k < 3; ++k)
                QCOMPARE(gAllowedModes[size_t(k)], modes.at(k) == '1');
            QVERIFY(gShowEntryErrors);
            QVERIFY(gDialogResult);
        }
        // Checked for both outcomes: a refused row reaches this point with a second Close behind
        // it, and the command must still have been sent only once.
        QCOMPARE(received(), QStringList{"outp:ttlt:mode trig"});  // once, on the accepted close
    }

    void relayHoldoffEntry_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("entryErrors");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("boxes");
        // This row and the next test the two ends of the allowed range, 0 to 1000 ms, both of
        // which are accepted. The refused numbers below lie one step outside.
        QTest::newRow("1000 accepted") << "1000" << true << "1000" << QStringList{"pons:relay:hold 1.000"} << 0;
        QTest::newRow("0 accepted") << "0" << true << "0" << QStringList{"pons:relay:hold 0.000"} << 0;
        // The box shows what is sent, not the fraction typed.
        QTest::newRow("12.9 stores and shows 12") << QString("12") + QLocale().decimalPoint() + "9" << true << "12"
                                                  << QStringList{"pons:relay:hold 0.012"} << 0;
        // Refused: told naming the box, whatever the entry-error preference.
        QTest::newRow("1001 refused") << "1001" << false << "100" << QStringList{} << 1;
        QTest::newRow("-1 refused") << "-1" << true << "100" << QStringList{} << 1;
        QTest::newRow("text refused") << "abc" << false << "100" << QStringList{} << 1;
        QTest::newRow("text refused, preference on") << "abc" << true << "100" << QStringList{} << 1;
    }
    void relayHoldoffEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, entryErrors);
        QFETCH(QString, boxAfter);
        QFETCH(QStringList, sent);
        QFETCH(int, boxes);
        openSequence();
        // Set before construction; the tick box is put to the same value before Close, so the
        // preference stays what the row asks for throughout.
        gShowEntryErrors = entryErrors;
        frmConfig d;
        fx->src.clearLog();
        typeInto(d.txtRelayHoldoff, typed);
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Return);
        QCOMPARE(d.txtRelayHoldoff->text(), boxAfter);
        QCOMPARE(fx->dlg.shown.size(), boxes);
        d.chkDataEntryError->setChecked(entryErrors);
        // After a refusal the box is back at 100 with nothing marked, so Close has no hold-off to
        // send. An accepted entry goes out once, in seconds with three decimals.
        d.cmdOk_Click();
        QCOMPARE(received(), sent);
    }

    void resetPutsTheSourceLimitsInTheFields()
    {
        openSequence();
        // openSequence() leaves the DC limits alone, so they are given here with magnitudes
        // different from the user limits. That way the reset values cannot be mistaken for those
        // already in the fields.
        gDcVoltLimitHigh = 400;
        gDcVoltLimitLow = 200;
        gDcNegVoltLimitHigh = -400;
        gDcNegVoltLimitLow = -200;
        frmConfig d;
        d.cmdResetUserLimits->click();
        const QString dec = QLocale().decimalPoint();
        const QStringList expected = {"1200", "45", "300", "150", "400", "200", "-400", "-200"};
        for (int k = 0; k < 8; ++k)
            QCOMPARE(d.txtSoft[size_t(k)]->text(), expected.at(k) + dec + "0");
        QCOMPARE(gUserLimits[0], 1000.f);  // nothing stored before Close
        d.cmdOk_Click();
        QCOMPARE(gUserLimits[4], 400.f);
        QCOMPARE(gUserLimits[7], -200.f);
        QVERIFY(fx->dlg.shown.isEmpty());  // the maxima need no correction
    }

    // ---- LAN summary and no link ----

    void lanSummary()
    {
        openSequence();
        frmConfig d;
        fx->src.clearLog();
        d.cmdLANSettings_Click();
        // Two rounds of the same three questions, first the stored user settings, then with ncon
        // those of the present connection. The port is asked once and appears only in the second
        // part of the summary.
        QCOMPARE(received(),
                 (QStringList{"syst:comm:lan:addr?", "syst:comm:lan:gwad?", "syst:comm:lan:hbits?",
                              "syst:comm:lan:addr? ncon", "syst:comm:lan:gwad? ncon", "syst:comm:lan:hbits? ncon",
                              "syst:comm:lan:port?"}));
        QCOMPARE(fx->dlg.shown.size(), 1);
        QCOMPARE(fx->dlg.shown[0].caption, QString("LAN Setting Summary"));
        QCOMPARE(fx->dlg.shown[0].icon, MsgIcon::Information);
        QCOMPARE(fx->dlg.shown[0].text, QString("User LAN Settings:\r\nIP Address = 192.168.1.50\r\n"
                                                "Gateway = 192.168.1.1\r\nHost bits = 8\r\n\r\n"
                                                "Network Connection Settings:\r\nIP Address = 10.0.0.50\r\n"
                                                "Gateway = 10.0.0.1\r\nHost bits = 16\r\nSocket port = 5025"));
        d.cmdCancel_Click();
        QCOMPARE(received().size(), 7);  // queries only; Cancel adds nothing
    }

    void noLinkStoresWithoutCommands()
    {
        // openSequence() would connect, so every global the dialog reads in this test is set here
        // instead.
        gInterfaceType = LinkKind::None;
        gFirmwareRev = 0.3f;
        // All options on, then two taken away. QT is off on purpose, so the ticked box 17 below
        // comes from the missing link and not from this flag.
        gOptions.fill(1);
        gOptions[Option::ClockAux] = false;
        gOptions[Option::QT] = false;
        gAsciiMeasMode = true;
        gTrigOutMode = TrigOutMode::FunctionStrobe;
        gRiMode = RemoteInhibit::Live;
        gRelayHoldoff = 100;
        gFreqMax = 1000;
        gFreqMin = 16;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        gUserLimits = {1000, 16, 300, 150, 400, 200, -400, -200, 0};
        gAllowedModes = {true, true, true};
        frmConfig d;
        QVERIFY(d.chkOption[17]->isChecked());  // ticked with no link, whatever the model's flag
        QVERIFY(d.chkAsciiMode->isEnabled());
        QCOMPARE(d.lblControllerState->text(), QString("MASTER"));
        QVERIFY(d.optTHDMode[0]->isChecked());

        // Without a link the button only explains why there is nothing to show; no query is
        // attempted.
        d.cmdLANSettings_Click();
        QCOMPARE(fx->dlg.shown.at(0).text, QString("Program is in simulation mode. No interface available\r\n"
                                                     "to power source to query this information."));
        d.optSync[1]->click();
        d.optTrigMode[0]->click();
        d.optRemInhibit[2]->click();
        d.chkAsciiMode->click();
        typeInto(d.txtRelayHoldoff, "40");
        QTest::keyClick(d.txtRelayHoldoff, Qt::Key_Return);
        d.cmdOk_Click();
        // The same picks would send commands on a live link. Here they only change the globals
        // checked next: the sync and hold-off through Close, the remote inhibit and transfer mode
        // as well, but not the trigger output.
        QVERIFY(received().isEmpty());
        QVERIFY(gLineSync && !gAuxSync);
        QCOMPARE(gTrigOutMode, TrigOutMode::FunctionStrobe);  // a trigger-output choice needs the source
        QCOMPARE(gRiMode, RemoteInhibit::Off);
        QVERIFY(!gAsciiMeasMode);
        QCOMPARE(gRelayHoldoff, 40);
        QVERIFY(gDialogResult);
    }
};

// Supplies the QApplication that widgets need before any can be constructed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"

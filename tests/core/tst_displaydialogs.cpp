/*
 * Drives three dialogs as an operator would and checks both what they show and what they leave
 * behind. The display window talks to an emulated source, so its tests compare the exact command
 * lines sent and then the state the source ended in. The graph setup and program settings work on
 * global variables instead: a test sets the globals, opens the dialog, edits its boxes and reads
 * the globals back after closing. Order matters throughout, because a window takes its starting
 * values from the source or the globals as it opens, so these must be set first.
 */
#include "SystemDialogsFixture.h"

// The front-panel display, the graph print setup and the program settings;
// the exchanges run against the emulated source over the LAN link.
class TestDisplayDialogs : public SystemDialogsFixture {
    Q_OBJECT

private slots:
    // The entry tests type and compare decimals such as 12.75 with a point; a fixed default locale
    // keeps them from depending on the machine's regional settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test calls init and cleanup around each data row, not just each test function, so every
    // row starts from a new set-up and leaves nothing for the next.
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }
    // ---------------------------------------------------- front-panel display

    void displayLinesFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("16 characters") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNOP" << "";
        QTest::newRow("17 characters") << "ABCDEFGHIJKLMNOPQ" << "ABCDEFGHIJKLMNOP" << "Q";
        QTest::newRow("40 characters") << "0123456789ABCDEF0123456789abcdefghijklmn" << "0123456789ABCDEF"
                                       << "0123456789abcdefghijklmn";
    }
    void displayLinesFromReply()
    {
        QFETCH(QString, reply);
        const DisplayLines l = SplitDisplayText(reply);
        QTEST(l.line1, "line1");
        QTEST(l.line2, "line2");
    }

    void displayWindowReadsTheSource()
    {
        connectLink();
        // Text mode and a dark display both differ from what the window opens with, so the
        // read-back changes both selections and each change sends its own command. A source in
        // normal mode with the display on would give queries only.
        src->withState([](EmulatedSource::State& s) {
            s.displayText = "0123456789ABCDEF0123456789abcdefghijklmn";
            s.displayMode = "TEXT";
            s.displayOn = false;
        });
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        // The activation's changed selections run the options' handlers.
        QCOMPARE(transcript(), (QStringList{"disp:text?", "disp:wind:stat?", "disp:wind:stat 0", "disp:mode?",
                                          "disp:mode text"}));
        QCOMPARE(w->txtLine1->text(), QString("0123456789ABCDEF"));
        QCOMPARE(w->txtLine2->text(), QString("0123456789abcdefghijklmn"));
        QVERIFY(w->optDispState[0]->isChecked());
        QVERIFY(w->optDispMode[1]->isChecked());
        QVERIFY(w->fraDispText->isEnabled());
        QCOMPARE(w->tmrFlashDisplay->interval(), 700);
        // Typing stops at 16 characters; the longer line read stays whole.
        w->txtLine1->clear();
        QTest::keyClicks(w->txtLine1, "ABCDEFGHIJKLMNOPQRST");
        QCOMPARE(w->txtLine1->text(), QString("ABCDEFGHIJKLMNOP"));
        w->txtLine2->setFocus();
        w->txtLine2->end(false);
        QTest::keyClick(w->txtLine2, Qt::Key_Backspace);
        QCOMPARE(w->txtLine2->text(), QString("0123456789abcdefghijklm"));
        QVERIFY(!w->tmrFlashDisplay->isActive());

        // Choosing the modes by hand.
        src->clearLog();
        // Option 0 is the normal display and option 1 the user text; for the state, 0 is off and 1
        // is on. Each click sends one command at once, without Update.
        w->optDispMode[0]->click();
        QVERIFY(!w->fraDispText->isEnabled());
        w->optDispState[1]->click();
        QCOMPARE(transcript(), (QStringList{"disp:mode normal", "disp:wind:stat 1"}));
        const EmulatedSource::State s = src->state();
        // The command carries the long word "normal", while the emulated source keeps the short
        // form.
        QCOMPARE(s.displayMode, QString("NORM"));
        QVERIFY(s.displayOn);
    }

    void displayActivationWithNormalDisplay()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        // The wait gives an unwanted set command time to go out. Without it the comparison could
        // pass just after the last query, before such a command was sent.
        QTest::qWait(50);
        // Nothing to change: only the three queries go out.
        QCOMPARE(transcript(), (QStringList{"disp:text?", "disp:wind:stat?", "disp:mode?"}));
        QVERIFY(w->optDispMode[0]->isChecked());
        QVERIFY(w->optDispState[1]->isChecked());
        QVERIFY(!w->fraDispText->isEnabled());
        QVERIFY(w->txtLine1->text().isEmpty());
        QCOMPARE(frmDisplayLCD::showModeless(), w);  // one window at most
    }

    // A display read-back the source does not answer keeps what the window
    // shows and sets nothing on the source for it; what was read is set as
    // read. The operator is told which query went unanswered.
    void displayReadBackNotAnswered_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");  // after the queries
        // Each row lacks the command that belongs to its unanswered query. The text has no such
        // command, since reading it only fills the boxes, so both others remain in the first row.
        QTest::newRow("disp:text?") << "disp:text?" << QStringList{"disp:wind:stat 0", "disp:mode text"};
        QTest::newRow("disp:wind:stat?") << "disp:wind:stat?" << QStringList{"disp:mode text"};
        QTest::newRow("disp:mode?") << "disp:mode?" << QStringList{"disp:wind:stat 0"};
    }
    void displayReadBackNotAnswered()
    {
        QFETCH(QString, query);
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.displayMode = "TEXT";
            s.displayOn = false;
            s.displayText = "HELLO";
        });
        // An empty raw reply sends nothing at all, not even a line end, and the count of 1 limits
        // this to the first time the query is asked.
        src->overrideReply(query, QByteArray(), true, 1);
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        // The box can come only after the wait for the reply has run out, so the limit is longer
        // than the five seconds QTRY_VERIFY allows by default.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->messages().filter("did not answer").isEmpty(), 10000);
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        QCOMPARE(dlg->messages().filter("did not answer"), QStringList{UnansweredReadBacksText({query})});
        QStringList sent;
        // Queries and the probes that put the link back in step after the missing reply are
        // dropped, which leaves the commands that could change the source.
        for (const QString& line : transcript())
            if (!line.contains('?') && !exchange::IsProbeLine(line))
                sent << line;
        QTEST(sent, "sent");
        // The source's display is off, so "on" stays selected only where the state was not read;
        // the mode below follows the same pattern, with "normal" as the selection that stays.
        QCOMPARE(w->optDispState[1]->isChecked(), query == "disp:wind:stat?");
        QCOMPARE(w->optDispMode[1]->isChecked(), query != "disp:mode?");
        // A mode not read shows the normal display, as the window opens:
        // the user text and Update take no input until "User Text".
        QCOMPARE(w->fraDispText->isEnabled(), query != "disp:mode?");
        QCOMPARE(w->cmdUpdate->isEnabled(), query != "disp:mode?");
        QCOMPARE(w->txtLine1->text(), QString(query == "disp:text?" ? "" : "HELLO"));
        // Whichever query failed, the source must end as it began: a selection the window merely
        // assumed must not be written back to it.
        const EmulatedSource::State s = src->state();
        QCOMPARE(s.displayMode, QString("TEXT"));
        QVERIFY(!s.displayOn);
        QCOMPARE(s.displayText, QString("HELLO"));
    }

    void displayUpdateSendsBothLines_data()
    {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("stored");
        QTest::newRow("three and three") << "abc" << "xyz" << "disp:text \"abc             xyz\""
                                         << "abc             xyz";
        QTest::newRow("full lines") << "ABCDEFGHIJKLMNOP" << "0123456789abcdef"
                                    << "disp:text \"ABCDEFGHIJKLMNOP0123456789abcdef\""
                                    << "ABCDEFGHIJKLMNOP0123456789abcdef";
        // The filling counts the text before its quotes are doubled: say "hi" has 8 characters and
        // gets 8 blanks. The doubled quotes exist only in the command; the source stores single
        // ones.
        QTest::newRow("quote doubled") << "say \"hi\"" << "" << "disp:text \"say \"\"hi\"\"        \""
                                       << "say \"hi\"        ";
    }
    void displayUpdateSendsBothLines()
    {
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(QString, command);
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        src->clearLog();
        w->txtLine1->setText(line1);
        w->txtLine2->setText(line2);
        // The source is in normal mode here, in which the window takes no input for the user text
        // or Update, so the handler is called directly instead of clicking the button.
        w->cmdUpdate_Click();
        QCOMPARE(transcript(), QStringList{command});
        QTEST(src->state().displayText, "stored");
        QVERIFY(src->errors().isEmpty());
    }

    void displayFlashAndStop()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        src->clearLog();
        w->cmdFlash_Click();
        QCOMPARE(w->cmdFlash->text(), QString("Stop"));
        QVERIFY(w->tmrFlashDisplay->isActive());
        w->tmrFlashDisplay->stop();  // the ticks are run by hand below
        // Starting again begins a full 700 ms interval, so that a tick of the timer's own is not
        // due between the two calls below.
        w->tmrFlashDisplay->start();
        w->tmrFlashDisplay_Timer();
        w->tmrFlashDisplay_Timer();
        // The first tick sends "on" although the display is on already, and the second sends
        // "off". The flashing follows its own alternation, so two ticks are needed to reach the
        // dark state.
        QCOMPARE(transcript(), (QStringList{"disp:wind:stat 1", "disp:wind:stat 0"}));
        QVERIFY(!src->state().displayOn);
        src->clearLog();
        // Stopping in the dark phase must switch the display back on, or it would stay dark with
        // the flashing over.
        w->cmdFlash_Click();
        QCOMPARE(w->cmdFlash->text(), QString("Flash"));
        QVERIFY(!w->tmrFlashDisplay->isActive());
        QCOMPARE(transcript(), QStringList{"disp:wind:stat 1"});
        QVERIFY(src->state().displayOn);
    }

    void displayClosedWhileFlashingIsSwitchedOn()
    {
        connectLink();
        frmDisplayLCD* w = frmDisplayLCD::showModeless();
        QTRY_VERIFY(src->log().contains("disp:mode?"));
        w->cmdFlash_Click();
        w->tmrFlashDisplay_Timer();
        w->tmrFlashDisplay_Timer();  // display off
        QCOMPARE(transcript().last(), QString("disp:wind:stat 0"));
        src->clearLog();
        // The window is deleted some time after close() returns, through the event loop, so a
        // guarded pointer is polled for null. The "on" command, by contrast, must be in the
        // transcript as soon as close() returns.
        QPointer<frmDisplayLCD> guard(w);
        w->close();
        QCOMPARE(transcript(), QStringList{"disp:wind:stat 1"});
        QVERIFY(src->state().displayOn);
        QTRY_VERIFY(guard.isNull());  // unloaded
        QVERIFY(!frmDisplayLCD::instance());
    }

    // The window closed while its activation waits for a reply (the source
    // answering late): the close box's close is input, held while the
    // exchange goes on and taken once the activation has ended. The window
    // then goes; the source gets the rest of the activation (the state and
    // mode it read, set again as they were) and nothing after it.
    void displayClosedDuringItsActivation_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("after");
        // "after" lists what follows the named query. Closing during the state query still leaves
        // the state command, the mode query and the mode command to come; closing during the mode
        // query leaves the mode command alone.
        QTest::newRow("reading the display state")
            << "disp:wind:stat?" << QStringList{"disp:wind:stat 0", "disp:mode?", "disp:mode text"};
        QTest::newRow("reading the display mode") << "disp:mode?" << QStringList{"disp:mode text"};
    }
    void displayClosedDuringItsActivation()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, after);
        connectLink();
        src->withState([](EmulatedSource::State& s) {
            s.displayMode = "TEXT";
            s.displayOn = false;
        });
        // The delay opens a gap between a query's arrival in the source's log and its reply, and
        // the close has to fall into that gap.
        src->setReplyDelay(100);
        QPointer<frmDisplayLCD> guard;
        QTimer closer;
        closer.setInterval(0);
        // With an interval of 0 the timer fires whenever events are processed, including while the
        // exchange waits. It stops itself before closing, so the close is asked for once, and the
        // guard keeps it from touching a window that is not there.
        connect(&closer, &QTimer::timeout, [&] {
            if (guard && src->log().contains(query)) {
                closer.stop();
                guard->close();
            }
        });
        guard = frmDisplayLCD::showModeless();
        closer.start();
        QTRY_VERIFY(guard.isNull());
        src->setReplyDelay(0);
        const QStringList sent = transcript();
        QCOMPARE(sent.mid(sent.indexOf(query) + 1), after);
        QCOMPARE(src->state().displayMode, QString("TEXT"));
        QVERIFY(!src->state().displayOn);
    }

    // ---------------------------------------------------- graph print setup

    void graphPrintModeRoundTrip_data()
    {
        // The print mode is a sum: 1 for colour and 2 for the border, so 3 = 1 + 2 has both and 0
        // has neither.
        QTest::addColumn<int>("printMode");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<bool>("border");
        QTest::newRow("0 black and white") << 0 << false << false;
        QTest::newRow("1 colour") << 1 << true << false;
        QTest::newRow("2 black and white, border") << 2 << false << true;
        QTest::newRow("3 colour, border") << 3 << true << true;
    }
    void graphPrintModeRoundTrip()
    {
        QFETCH(int, printMode);
        QFETCH(bool, colour);
        QFETCH(bool, border);
        gGraphSettings.PrintMode = printMode;
        // Distinct values in the other settings show whether closing, which writes the whole setup
        // back, mixes up or resets one that was not edited.
        gGraphSettings.Color = {1, 2, 3, 4};
        gGraphSettings.YMaximum = {300, 100};
        const GraphSettingsRec before = gGraphSettings;
        gDialogResult = false;
        const QPointer<frmSetup> win = openGraphSetup();
        QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& w = *win;
        QCOMPARE(w.optGP[1]->isChecked(), colour);
        QCOMPARE(w.optGP[0]->isChecked(), !colour);
        QCOMPARE(w.chkBorder->isChecked(), border);
        w.show();
        w.close();  // the window's close button
        QVERIFY(gDialogResult);
        QCOMPARE(gGraphSettings.PrintMode, printMode);
        QCOMPARE(gGraphSettings.Color, before.Color);
        QCOMPARE(gGraphSettings.YScale, before.YScale);
        QCOMPARE(gGraphSettings.YMaximum, before.YMaximum);
        QCOMPARE(gGraphSettings.Grid, before.Grid);
    }

    // A maximum is kept as a whole number held to 1 .. 1000: what the box
    // shows after Enter or at closing is what is stored; text that is no
    // number is refused, naming the box, and keeps the window open.
    void graphMaximumEntry_data()
    {
        // "enter" tells whether Return commits the entry before the window closes; otherwise
        // closing itself has to take it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("2500 Enter") << "2500" << true << "1000" << 1000 << "";
        QTest::newRow("0 Enter") << "0" << true << "1" << 1 << "";
        QTest::newRow("letters Enter") << "abc" << true << "300" << 300
                                       << "Absolute Graph Scaling: \"abc\" is not a number.";
        // The value is rounded, not cut off: 12.75 becomes 13.
        QTest::newRow("12.75 closed") << "12.75" << false << "13" << 13 << "";
        QTest::newRow("letters closed") << "abc" << false << "300" << 300
                                        << "Absolute Graph Scaling: \"abc\" is not a number.";
        QTest::newRow("-5 closed") << "-5" << false << "1" << 1 << "";
        QTest::newRow("beyond 16 bits closed") << "99999" << false << "1000" << 1000 << "";
    }
    void graphMaximumEntry()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, refusal);
        // Scale 2 is the choice that enables the maximum's box. With 0 the box would be disabled
        // and the typed keys would be lost.
        gGraphSettings.YScale = {2, 2};
        gGraphSettings.YMaximum = {300, 50};
        const QPointer<frmSetup> win = openGraphSetup();
        QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& w = *win;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.txtScale[0]->setFocus();
        // The box opens with 300 in it; selecting everything makes the typed text replace that
        // instead of adding to it.
        w.txtScale[0]->selectAll();
        QTest::keyClicks(w.txtScale[0], typed);
        if (enter) {
            QTest::keyClick(w.txtScale[0], Qt::Key_Return);
            QVERIFY(w.isVisible());  // Enter does not close the window
        }
        gDialogResult = false;
        w.reject();  // Esc: the entries are stored all the same
        // After Return the bad text has already been refused and replaced by 300, so the first
        // reject() closes. Without Return the first reject() is the one refused; it puts 300 back,
        // and the second then closes.
        if (!refusal.isEmpty() && !enter) {
            QVERIFY(w.isVisible());  // refused at closing: nothing stored
            QVERIFY(!gDialogResult);
            w.reject();
        }
        QVERIFY(!w.isVisible());
        QTEST(w.txtScale[0]->text(), "shown");
        QTEST(gGraphSettings.YMaximum[0], "stored");
        QVERIFY(gDialogResult);
        // Exactly one message per bad entry: the close that follows the refusal must not complain
        // again.
        QCOMPARE(dlg->messages(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    }

    void graphScalingAndLists()
    {
        // Each graph has a pair of options, 0 and 1 for the first and 2 and 3 for the second. A
        // stored 0 selects the pair's first option and disables the maximum; a stored 2 selects
        // the second and enables it.
        gGraphSettings.YScale = {0, 2};
        gGraphSettings.YMaximum = {300, 50};
        gGraphSettings.Color = {1, 2, 20, 4};  // 20: not a colour of the list
        gGraphSettings.Grid = 1;
        {
            const QPointer<frmSetup> win = openGraphSetup();
            QVERIFY2(win, "the graph setup opens from the harmonic window's Graph Setup");
            frmSetup& w = *win;
            QVERIFY(w.optScale[0]->isChecked());
            QVERIFY(!w.txtScale[0]->isEnabled());
            QVERIFY(w.optScale[3]->isChecked());
            QVERIFY(w.txtScale[1]->isEnabled());
            QCOMPARE(w.txtScale[1]->text(), QString("50"));
            QCOMPARE(w.cmbColor[0]->count(), 16);
            QCOMPARE(w.cmbColor[1]->currentText(), QString("Green"));
            // The list has entries 0 to 15, so the stored 20 selects none. Closing must then leave
            // the 20 alone and not store the -1 of an empty selection.
            QCOMPARE(w.cmbColor[2]->currentIndex(), -1);
            QCOMPARE(w.cmbGrid->currentText(), QString("Horizontal"));
            w.optScale[1]->click();
            QVERIFY(w.txtScale[0]->isEnabled());
            w.optScale[2]->click();
            QVERIFY(!w.txtScale[1]->isEnabled());
            w.txtScale[0]->setText("12.75");
            w.cmbColor[0]->setCurrentIndex(15);
            w.cmbGrid->setCurrentIndex(3);
            w.done(QDialog::Rejected);
        }
        QCOMPARE(gGraphSettings.YScale, (std::array<int, 2>{2, 0}));
        // The second maximum stays 50 although its box was disabled before closing; switching the
        // scale does not discard the number.
        QCOMPARE(gGraphSettings.YMaximum, (std::array<int, 2>{13, 50}));
        QCOMPARE(gGraphSettings.Color, (std::array<int, 4>{15, 2, 20, 4}));
        QCOMPARE(gGraphSettings.Grid, 3);
        // A second window reads the globals afresh, which proves that the edits were stored and
        // not just held by the first one.
        const QPointer<frmSetup> againWin = openGraphSetup();
        QVERIFY2(againWin, "the graph setup opens from the harmonic window's Graph Setup");
        frmSetup& again = *againWin;
        QCOMPARE(again.txtScale[0]->text(), QString("13"));
        QCOMPARE(again.cmbColor[0]->currentText(), QString("White"));
    }

    // ---------------------------------------------------- program settings

    void programSettingsDelays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("message");
        // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14, where ordinary
        // rounding up would give 13 for the first.
        QTest::newRow("12.5 to even") << "12.5" << 12 << false;
        QTest::newRow("13.5 to even") << "13.5" << 14 << false;
        QTest::newRow("letters keep") << "abc" << 25 << true;
        QTest::newRow("negative") << "-5" << -5 << false;
        // 40000 is above 32767, the largest signed 16-bit number. It is refused with a message and
        // the old 25 stays, unlike the graph maximum, which is held to its range.
        QTest::newRow("beyond 16 bits keeps") << "40000" << 25 << true;
    }
    void programSettingsDelays()
    {
        QFETCH(QString, typed);
        QFETCH(bool, message);
        gCmdDelay = 25;
        gArbDownloadDelay = 250;
        gVSliderDelay = 40;
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        QCOMPARE(w.windowTitle(), QString("GUI Program Settings"));
        QCOMPARE(w.txtCmdDelay->text(), QString("25"));
        QCOMPARE(w.txtCmdDelay->toolTip(), QString("Controls bus throughput."));
        w.txtCmdDelay->setText(typed);
        w.show();
        w.close();
        QTEST(gCmdDelay, "stored");
        // The other two delays are not edited and must come through the closing unchanged, even
        // when the command delay is refused.
        QCOMPARE(gArbDownloadDelay, 250);
        QCOMPARE(gVSliderDelay, 40);
        QCOMPARE(dlg->messages().size(), message ? 1 : 0);
        if (message)
            QVERIFY(dlg->messages().first().startsWith("Command delay: \"" + typed + "\""));
    }

    void programSettingsAveraging_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // The averages accept 1 to 64. Both ends are tested with their neighbours 0 and 65, which
        // keep the old 8 instead of moving to the nearest limit.
        QTest::newRow("64 stored") << "64" << 64;
        QTest::newRow("1 stored") << "1" << 1;
        QTest::newRow("65 keeps") << "65" << 8;
        QTest::newRow("0 keeps") << "0" << 8;
        QTest::newRow("letters keep") << "x" << 8;
        QTest::newRow("rounded") << "3.6" << 4;
    }
    void programSettingsAveraging()
    {
        QFETCH(QString, typed);
        gVoltAverage = 8;
        gCurrAverage = 8;
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        // Both averages get the same text and start from the same 8, so a single "stored" column
        // serves for the two.
        w.txtVMeasAvg->setText(typed);
        w.txtCMeasAvg->setText(typed);
        w.done(QDialog::Rejected);
        QTEST(gVoltAverage, "stored");
        QTEST(gCurrAverage, "stored");
    }

    void programSettingsDefaultsAndPreferences()
    {
        gCmdDelay = 25;
        gArbDownloadDelay = 250;
        gVSliderDelay = 40;
        gShowEntryErrors = true;
        gAutoRefresh = false;
        gVivuOption = true;
        gDialogResult = false;
        QList<bool> vivuShown;
        // The hook records each call, so the list shows how often the frame was told to change as
        // well as the last value.
        SetVivuFrameHook([&](bool on) { vivuShown << on; });
        const QPointer<frmGuiSettings> win = openProgramSettings();
        QVERIFY2(win, "the program settings open from the measurement window's button");
        frmGuiSettings& w = *win;
        QVERIFY(w.chkDataEntryError->isChecked());
        QVERIFY(!w.chkAutoRefresh->isChecked());
        QVERIFY(w.chkVivuOption->isChecked());
        // The defaults only fill the delay boxes, with 0, 300 and 0. The globals change at
        // closing, and the check boxes are not part of the defaults.
        w.cmdSetDefaults_Click();
        QCOMPARE(w.txtCmdDelay->text(), QString("0"));
        QCOMPARE(w.txtArbDelay->text(), QString("300"));
        QCOMPARE(w.txtVSlider->text(), QString("0"));
        QCOMPARE(gCmdDelay, 25);  // nothing applied before closing
        QVERIFY(w.chkDataEntryError->isChecked());
        // Each click reverses the box: the option goes from on to off and automatic refresh from
        // off to on.
        w.chkVivuOption->click();
        w.chkAutoRefresh->click();
        w.show();
        w.close();
        QCOMPARE(gCmdDelay, 0);
        QCOMPARE(gArbDownloadDelay, 300);
        QCOMPARE(gVSliderDelay, 0);
        QVERIFY(gShowEntryErrors);
        QVERIFY(gAutoRefresh);
        QCOMPARE(gVivuOption, false);
        QCOMPARE(vivuShown, QList<bool>{false});
        QVERIFY(!gDialogResult);  // this dialog does not report a result

        const QPointer<frmGuiSettings> againWin = openProgramSettings();

        QVERIFY2(againWin, "the program settings open from the measurement window's button");

        frmGuiSettings& again = *againWin;
        // The second window opens with the option off, as the first one stored it, so one click
        // turns it on and adds true to the recorded calls.
        again.chkVivuOption->click();
        again.done(QDialog::Rejected);
        QCOMPARE(gVivuOption, true);
        QCOMPARE(vivuShown, (QList<bool>{false, true}));
    }
};

// The Q_OBJECT class is defined in this source file, so its generated meta-object code has to be
// included after it; without that the test would not link.
QTEST_MAIN(TestDisplayDialogs)
#include "tst_displaydialogs.moc"

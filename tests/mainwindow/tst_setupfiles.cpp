/*
 * Follows a setup between its text file, a SetupRecord, the global state and the commands sent to
 * the source. Some tests call SetupFileText and ReadSetupFile on records alone; others save and
 * load through the global state, directly or by a File menu command; the rest run
 * SendSetupToSource and compare the emulated source's log with a full transcript. The log is
 * compared only after waitForLog() has been given the expected number of entries. Where a trailing
 * "*cls" is sent, it closes the transcript, so an extra command before it would show up.
 */
#include "SetupFilesFixture.h"

// Setup files and the send-all procedure (the File menu and the start-up
// setup: tst_setupfilemenu).
class TestSetupFiles : public SetupFilesFixture {
    Q_OBJECT

private slots:
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    // ---------------------------------------------------------- the file

    // Every value of every coded field is written as its code at its place
    // on the steady-state line and read back as itself.
    void codedFieldsRoundTrip()
    {
        // In one round all ten coded fields take their n-th value together, and each is then
        // looked up at its own place, so a field written at the wrong place shows as soon as its
        // code differs from its neighbour's.
        for (int n = 0; n < 3; ++n) {
            SetupRecord r = goodSetup();
            r.voltRange = nthValue<VoltRange>(n);
            r.outputMode = nthValue<OutputMode>(n);
            r.threePhase = nthValue<PhaseMode>(n);
            r.currProtOn = nthValue<ProtectionMode>(n);
            r.outputOn = nthValue<RelayState>(n);
            r.extSense = nthValue<SenseMode>(n);
            r.senseCoupDC = nthValue<SenseCoupling>(n);
            r.alcMode = nthValue<AlcMode>(n);
            r.vivuMode = nthValue<VivuMode>(n);
            r.riMode = nthValue<RemoteInhibit>(n);
            const QString text = SetupFileText(r);
            const QStringList line = text.split("\r\n").at(1).split(',');
            const QList<int> codes = {toStored(r.voltRange), toStored(r.outputMode), toStored(r.threePhase),
                                      toStored(r.currProtOn), toStored(r.outputOn), toStored(r.extSense),
                                      toStored(r.senseCoupDC), toStored(*r.alcMode), toStored(r.vivuMode),
                                      toStored(r.riMode)};
            // Places 0 and 6 are left out because they hold the frequency and the protection
            // delay, which are plain numbers and not codes.
            const QList<int> places = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
            for (int i = 0; i < places.size(); ++i)
                QCOMPARE(line.at(places[i]), QString::number(codes[i]));
            const QString path = tmp("coded.stp");
            QVERIFY(writeFile(path, text.toLatin1()));
            SetupRecord back;
            QString message;
            // The record's own model index is passed as the expected one; with another index the
            // reader would refuse the file as made for a different model.
            QCOMPARE(ReadSetupFile(path, r.modelIndex, back, &message), SetupReadResult::Ok);
            QVERIFY2(back == r, qPrintable(message + text));
        }
    }

    void fileText_data()
    {
        QTest::addColumn<int>("line");  // 0-based line of the text
        QTest::addColumn<QString>("expected");
        // The fields set in fileText() show up as 60, range 1, protection 1 at place 4, delay 2.5
        // at place 6 and ALC 1 at place 9. The zeros are what a fresh SetupRecord holds.
        QTest::newRow("steady-state line") << 1 << "60,1,0,0,1,0,2.5,0,0,1,0,0";
        QTest::newRow("phase A line") << 2 << "115,5,0,0,0,0";
        // The order on a phase line is AC voltage, current limit, angle, waveform, THD, DC
        // voltage. 10/3 as a float is cut to seven significant digits, 3.333333, and 1e-6 gets a
        // two-digit exponent, 1E-06.
        QTest::newRow("seven significant digits, flags as 1") << 3 << "1E-06,3.333333,-90,3,43,-0.5";
        QTest::newRow("model line") << 0 << "1";
    }
    void fileText()
    {
        QFETCH(int, line);
        QFETCH(QString, expected);
        SetupRecord r;
        r.modelIndex = 1;
        r.frequency = 60;
        r.voltRange = VoltRange::High;
        r.currProtOn = ProtectionMode::Trip;
        r.currProtDelay = 2.5f;
        r.alcMode = AlcMode::On;
        // The third phase is not set at all, yet its line is still written: the line count below
        // does not depend on the phase mode.
        r.phases[0] = {115, 5, 0, 0, 0, 0};
        r.phases[1] = {1e-6f, 10.0f / 3, -90, 3, 43, -0.5f};
        const QString text = SetupFileText(r);
        QVERIFY(text.endsWith("\r\n"));
        const QStringList lines = text.split("\r\n");
        // The five lines are the model index, the steady-state line and one line per phase; the
        // closing line end makes split() return an empty sixth part.
        QCOMPARE(lines.size(), 6);  // five lines and the empty rest
        QCOMPARE(lines.at(line), expected);
    }

    // Save writes exactly the fixture; loading it (or a loosely laid out
    // file with the same values) restores the 31 values and nothing else.
    void saveMatchesTheFixture()
    {
        ApplySetupToState(goodSetup());
        QVERIFY(SaveSetupFile(tmp("saved.stp")));
        // A comparison of bytes, which makes good.stp the reference for the layout as well as for
        // the values.
        QCOMPARE(readAll(tmp("saved.stp")), readAll(fixture("good.stp")));
        QVERIFY(dlg->shown.isEmpty());
    }

    void acceptedFiles_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("fixture") << "good.stp" << QByteArray();
        // Commas and line ends both just separate values: model index and frequency share a line
        // here, and so do phases A and B. 1.15E2 reads as 115 and .5 as 0.5. Reading stops after
        // value 31, so the words behind it are not looked at.
        QTest::newRow("loose layout, exponent, trailing rest")
            << QString() << QByteArray("4,400,1,2,1,1,1,2.5,1,1,2,1,1\n1.15E2,5,0,0,0,0,120.1,2.25,240,2,12,-12.5\n"
                                       "  230 , 3.333333,120,1,43,.5,whatever,\"follows\"\n\nmore\n");
    }
    void acceptedFiles()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QByteArray, text);
        QString path = fixtureName.isEmpty() ? tmp("in.stp") : fixture(fixtureName);
        if (fixtureName.isEmpty())
            QVERIFY(writeFile(path, text));
        // These three fields have no place in the file. They get unusual values beforehand so that
        // a load which reset them, or replaced the whole phase record, would be noticed.
        for (PhaseSettingRec& p : gPhaseSettings) {
            p.DCOffset = 7;
            p.ImpReal = 33;
            p.ImpOn = true;
        }
        gLineSync = true;
        Panel w;
        w.fileName = "before.stp";
        QVERIFY(LoadSetupFile(path, w.panel));
        // The whole record is compared, so the loosely laid out text has to give the same 31
        // values as the fixture.
        QCOMPARE(SetupFromState(), goodSetup());
        for (const PhaseSettingRec& p : gPhaseSettings) {  // not part of the file
            QCOMPARE(p.DCOffset, 7.f);
            QCOMPARE(p.ImpReal, 33.f);
            QCOMPARE(p.ImpOn, true);
        }
        QVERIFY(gLineSync);
        QCOMPARE(w.refreshes, 1);
        // Both flags are sampled from inside the refresh: the panel is not ready and a load is
        // under way. The two checks after these show that the flags are put back once the load is
        // done.
        QCOMPARE(w.readyDuringRefresh, std::optional<bool>(false));
        QCOMPARE(w.loadingDuringRefresh, std::optional<bool>(true));
        QCOMPARE(w.panelReady, true);
        QCOMPARE(w.loadingSetup, false);
        QCOMPARE(w.fileName, QString("before.stp"));  // the caller remembers it
        QVERIFY(dlg->shown.isEmpty());

        // A refresh already running is not started again.
        w.initBusy = true;
        QVERIFY(LoadSetupFile(path, w.panel));
        // The second load still succeeds; just the refresh is left out, so the count stays at 1.
        QCOMPARE(w.refreshes, 1);
    }

    // The mended fault: a refused or unreadable file changes nothing - not
    // the state, not the source, not the panel and not the remembered name,
    // so a later Save cannot overwrite the wrong file.
    void refusedLoadChangesNothing_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The rows spoil one value of an otherwise complete file, so the message must name exactly
        // that value. Values are counted through the whole file: 1 is the model index, 2 to 13 the
        // steady-state line, then six per phase, 14 to 19, 20 to 25 and 26 to 31. The current
        // limit is second in its phase, so for phase C it is 25 + 2 = 27.
        const QByteArray head = "4\r\n400,1,2,1,1,1,2.5,1,1,2,1,1\r\n";
        const QByteArray phases = "115,5,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,0.5\r\n";
        const QString pre = "\r\n";
        const QString post = "\r\nNo setting was changed.";
        // The one refusal that names neither the file nor a value. Its text starts with "Sorry",
        // and the test uses that to tell it from the others.
        QTest::newRow("other model") << "other_model.stp" << QByteArray()
                                     << "Sorry, the file you are trying to load is for a different AC source model. "
                                        "Operation cancelled";
        // Value 23 is the fourth of phase B, since 19 + 4 = 23, and the fourth field of a phase is
        // the waveform.
        QTest::newRow("cut short")
            << "short.stp" << QByteArray()
            << pre + "The file is cut short: it ends before value 23 of 31 (the waveform of phase B, line 4)." + post;
        QTest::newRow("negative current")
            << "out_of_range.stp" << QByteArray()
            << pre + "Value 27 of 31 (the current limit of phase C, line 5) is -3.333333; it must not be negative."
                   + post;
        // A lone line end holds no value at all, so the file already ends before value 1.
        QTest::newRow("empty file")
            << QString() << QByteArray("\r\n")
            << pre + "The file is cut short: it ends before value 1 of 31 (the model index, line 1)." + post;
        QTest::newRow("text for a number")
            << QString() << QByteArray("4\r\n400,1,AC,1,1,1,2.5,1,1,2,1,1\r\n") + phases
            << pre + "Value 4 of 31 (the output mode, line 2) cannot be read: Type mismatch at line 2, field 3: "
                     "\"AC\" is not a number." + post;
        // The voltage range is held strictly to 0 and 1. The output mode, the flags, the ALC mode
        // and the remote inhibit are treated differently: there a whole number outside the list is
        // taken, as codesOutsideTheListsLoad() shows.
        QTest::newRow("voltage range 2")
            << QString() << QByteArray("4\r\n400,2,2,1,1,1,2.5,1,1,2,1,1\r\n") + phases
            << pre + "Value 3 of 31 (the voltage range, line 2) is 2; it must be from 0 to 1." + post;
        QTest::newRow("negative protection delay")
            << QString() << QByteArray("4\r\n400,1,2,1,1,1,-0.5,1,1,2,1,1\r\n") + phases
            << pre + "Value 8 of 31 (the protection delay, line 2) is -0.5; it must not be negative." + post;
        // For the frequency and the voltages the message quotes the limits of the source, not a
        // fixed rule of the file format. A frequency of 0 is taken although it lies below 16, see
        // savedFilesLoadAgain().
        QTest::newRow("frequency beyond the source")
            << QString() << QByteArray("4\r\n1200,1,2,1,1,1,2.5,1,1,2,1,1\r\n") + phases
            << pre + "Value 2 of 31 (the frequency, line 2) is 1200; this source allows 16 to 1000." + post;
        QTest::newRow("AC voltage beyond the source")
            << QString() << head + "300.5,5,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,0.5\r\n"
            << pre + "Value 14 of 31 (the AC voltage of phase A, line 3) is 300.5; this source allows 0 to 300." + post;
        // DC voltages may be negative, so the lower limit is -400 here while that of the AC
        // voltage is 0.
        QTest::newRow("DC voltage beyond the source")
            << QString() << head + "115,5,0,0,0,0\r\n120.1,2.25,240,2,12,-450\r\n230,3.333333,120,1,43,0.5\r\n"
            << pre + "Value 25 of 31 (the DC voltage of phase B, line 4) is -450; this source allows -400 to 400." + post;
        QTest::newRow("waveform index beyond the catalog")
            << QString() << head + "115,5,0,65,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,0.5\r\n"
            << pre + "Value 17 of 31 (the waveform of phase A, line 3) is 65; it must be from 0 to 64." + post;
        // The largest Single is about 3.4E38. 1E39 is a well-formed number but does not fit, so it
        // is refused as too large and not taken as infinity.
        QTest::newRow("Single overflow")
            << QString() << head + "115,1E39,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,0.5\r\n"
            << pre + "Value 15 of 31 (the current limit of phase A, line 3) is too large: 1E39." + post;
        // Thirty good values come before the bad one. A loader that stored values while reading
        // would have changed nearly the whole state by then, so this row shows that the file is
        // read to its end before anything is applied.
        QTest::newRow("bad value after the last good one")
            << QString() << head + "115,5,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,x\r\n"
            << pre + "Value 31 of 31 (the DC voltage of phase C, line 5) cannot be read: Type mismatch at line 5, "
                     "field 6: \"x\" is not a number." + post;
    }
    void refusedLoadChangesNothing()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        connectLan();
        gPhaseLimit = 120;  // model 4 has three phases
        // Memory holds AC and a single phase, while the files written here hold mode 2 or a bad
        // value in its place, and three phases. A partly applied file would therefore differ from
        // the record taken below.
        setSendState(OutputMode::Ac, false);
        gPhaseSettings[0].DCOffset = 3;
        const SetupRecord before = SetupFromState();

        QString path = fixtureName.isEmpty() ? tmp("bad.stp") : fixture(fixtureName);
        if (fixtureName.isEmpty())
            QVERIFY(writeFile(path, text));
        // The path is known only at run time, so the rows hold the message without its first
        // sentence, and it is put in front here. The refusal for another model has no such
        // sentence.
        if (!message.startsWith("Sorry"))
            message.prepend("The setup file " + path + " cannot be loaded.");

        Panel w;
        w.fileName = tmp("current.stp");
        // The file goes through File Open and not straight to LoadSetupFile, because the
        // remembered name is set by the menu command and has to be covered too.
        dlg->files = {path};
        QVERIFY(!outcome(FileOpen, w.panel));

        QCOMPARE(dlg->shown.size(), 2);  // the open dialog and one message
        QCOMPARE(dlg->shown[1].kind, QString("message"));
        QCOMPARE(dlg->shown[1].text, message);
        QCOMPARE(dlg->shown[1].caption, QString("Torvimo"));
        QCOMPARE(dlg->shown[1].icon, MsgIcon::Information);
        QCOMPARE(SetupFromState(), before);
        QCOMPARE(gPhaseSettings[0].DCOffset, 3.f);
        QCOMPARE(w.fileName, tmp("current.stp"));
        QCOMPARE(w.refreshes, 0);
        QCOMPARE(w.panelReady, true);
        QCOMPARE(w.loadingSetup, false);
        // The link is up, so an empty log means that the refusal came before the first command and
        // not that there was nobody to send to.
        verifyNothingSent();

        // A Save afterwards goes to the file that was current, untouched by
        // the refused one.
        QVERIFY(outcome(FileSave, w.panel));
        QVERIFY(QFile::exists(tmp("current.stp")));
        if (!fixtureName.isEmpty())
            QCOMPARE(readAll(path), readAll(fixture(fixtureName)));
    }

    // Values the reader refuses, quoting the file's own text, and the edge
    // values it takes.
    void valuesOutsideWhatThePanelTakes_data()
    {
        QTest::addColumn<QByteArray>("text");
        // 0 stands for a single-phase model; with 120 the three-phase setups are accepted.
        QTest::addColumn<int>("phaseLimit");
        QTest::addColumn<QString>("problem");  // empty: the file is taken
        const QByteArray phases = "115,5,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n230,3.333333,120,1,43,0.5\r\n";
        auto file = [&](const QByteArray& steady) { return "4\r\n" + steady + "\r\n" + phases; };
        // The protection delay has no upper limit in the reader that 10 would exceed, and 0 is not
        // yet negative.
        QTest::newRow("protection delay 0") << file("400,1,2,1,1,1,0,1,1,2,1,1") << 120 << QString();
        QTest::newRow("protection delay 10") << file("400,1,2,1,1,1,10,1,1,2,1,1") << 120 << QString();
        QTest::newRow("three phases for a single-phase model")
            << file("400,1,2,1,1,1,2.5,1,1,2,1,1") << 0
            << "Value 5 of 31 (the phase mode, line 2) is 1 (three phases); this source is a single-phase model.";
        QTest::newRow("one phase for a single-phase model")
            << file("400,1,2,0,1,1,2.5,1,1,2,1,1") << 0 << QString();
        // Fractions are refused and not rounded: 1.5 must not turn into 1 or 2, nor 0.4 into an
        // "off".
        QTest::newRow("flag 1.5")
            << file("400,1,2,1,1,1.5,2.5,1,1,2,1,1") << 120
            << "Value 7 of 31 (the output relay, line 2) is 1.5; it must be a whole number.";
        QTest::newRow("flag 0.4")
            << file("400,1,2,1,0.4,1,2.5,1,1,2,1,1") << 120
            << "Value 6 of 31 (the current-limit protection, line 2) is 0.4; it must be a whole number.";
        // The test for a whole number looks at the value and not at the spelling, so 1.0 and 1E0
        // both pass as 1.
        QTest::newRow("flag 1.0 and 1E0") << file("400,1,2,1.0,1E0,1,2.5,1,1,2,1,1") << 120 << QString();
        // The message repeats 3.5E0 as it stands in the file, where the number printed anew would
        // read 3.5.
        QTest::newRow("mode spelled 3.5E0")
            << file("400,1,3.5E0,1,1,1,2.5,1,1,2,1,1") << 120
            << "Value 4 of 31 (the output mode, line 2) is 3.5E0; it must be a whole number.";
        QTest::newRow("waveform 2.5")
            << QByteArray("4\r\n400,1,2,1,1,1,2.5,1,1,2,1,1\r\n115,5,0,2.5,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n"
                          "230,3.333333,120,1,43,0.5\r\n")
            << 120 << "Value 17 of 31 (the waveform of phase A, line 3) is 2.5; it must be a whole number from 0 to 64.";
        // The expected model is 4, so an index rounded before the comparison would let 4.4
        // through. 4.0 is the same number as 4 and is taken.
        QTest::newRow("model index 4.4")
            << "4.4\r\n400,1,2,1,1,1,2.5,1,1,2,1,1\r\n" + phases << 120
            << "Value 1 of 31 (the model index, line 1) is 4.4; it must be a whole number.";
        QTest::newRow("model index 4.0") << "4.0\r\n400,1,2,1,1,1,2.5,1,1,2,1,1\r\n" + phases << 120 << QString();
    }
    void valuesOutsideWhatThePanelTakes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, phaseLimit);
        QFETCH(QString, problem);
        gPhaseLimit = phaseLimit;
        const QString path = tmp("panel.stp");
        QVERIFY(writeFile(path, text));
        SetupRecord out;
        out.frequency = 77;  // untouched unless the file is taken
        // The preset text makes sure that a successful read really empties the message and does
        // not just leave it alone.
        QString message = "<none>";
        const SetupReadResult result = ReadSetupFile(path, 4, out, &message);
        if (problem.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(result, SetupReadResult::Ok);
            QCOMPARE(out.frequency, 400.f);
        } else {
            QCOMPARE(message, "The setup file " + path + " cannot be loaded.\r\n" + problem
                                  + "\r\nNo setting was changed.");
            QCOMPARE(result, SetupReadResult::Failed);
            QCOMPARE(out.frequency, 77.f);
        }
    }

    // Codes outside the lists that the send-all gives a meaning: the file is
    // taken, the source gets what that meaning sends, and Save writes the
    // codes back as the file held them (an ALC code outside
    // the list sends no ALC command and leaves the one in memory; a remote
    // inhibit outside 1 and 2 is live; an output mode outside 0 and 1 is
    // AC+DC; a flag other than 0 is on).
    void codesOutsideTheListsLoad_data()
    {
        QTest::addColumn<QByteArray>("steady");
        QTest::addColumn<QStringList>("settings");  // after "outp 0;:volt:rang 300.0"
        QTest::addColumn<QString>("mode");          // the source's mode afterwards
        QTest::addColumn<AlcMode>("alc");           // in memory afterwards (On before)
        QTest::addColumn<RemoteInhibit>("ri");
        // ALC is at place 9 and the remote inhibit at place 11. ALC 3 has no command, so the list
        // starts with the protection and no volt:alc is expected; remote inhibit 5 goes out as
        // live.
        QTest::newRow("ALC 3, remote inhibit 5")
            << QByteArray("400,1,2,1,1,1,2.5,1,1,3,1,5")
            << QStringList{"curr:prot:stat on", "curr:prot:del 2.500", "volt:sens ext", "sens:coup dc",
                           "outp:ri:mode live"}
            << "ACDC" << AlcMode::On << RemoteInhibit::Live;
        // Mode 3 is neither 0 nor 1 and so is sent as acdc, and the flags of -1 are not 0 and so
        // count as on.
        QTest::newRow("mode 3, flags -1, ALC -1, remote inhibit -1")
            << QByteArray("400,1,3,1,-1,-1,2.5,-1,-1,-1,1,-1")
            << QStringList{"curr:prot:stat on", "curr:prot:del 2.500", "volt:sens ext", "sens:coup dc",
                           "outp:ri:mode live"}
            << "ACDC" << AlcMode::On << RemoteInhibit::Live;
        // Flags of 2 are on as well, but 2 is a listed code for both ALC and the remote inhibit,
        // so these go out as reg and off. Mode 0 is plain AC.
        QTest::newRow("flags 2, ALC 2, remote inhibit 2")
            << QByteArray("400,1,0,1,2,2,2.5,2,2,2,1,2")
            << QStringList{"volt:alc reg", "curr:prot:stat on", "curr:prot:del 2.500", "volt:sens ext",
                           "sens:coup dc", "outp:ri:mode off"}
            << "AC" << AlcMode::Regulate << RemoteInhibit::Off;
    }
    void codesOutsideTheListsLoad()
    {
        QFETCH(QByteArray, steady);
        QFETCH(QStringList, settings);
        QFETCH(QString, mode);
        QFETCH(AlcMode, alc);
        QFETCH(RemoteInhibit, ri);
        connectLan();
        src->setThreePhase(true);
        // The starting values are picked to tell "left alone" from "set". With ALC 3 or -1 the
        // mode is still On because nothing touched it, while the remote inhibit has to move away
        // from Latching in all three rows.
        gAlcMode = AlcMode::On;
        gRiMode = RemoteInhibit::Latching;
        const QString path = tmp("codes.stp");
        QVERIFY(writeFile(path, "4\r\n" + steady + "\r\n115,5,0,0,0,0\r\n120.1,2.25,240,2,12,-12.5\r\n"
                                               "230,3.333333,120,1,43,0.5\r\n"));
        Panel w;
        QVERIFY(LoadSetupFile(path, w.panel));
        QVERIFY(dlg->shown.isEmpty());
        QCOMPARE(w.refreshes, 1);
        SendCommand(0, "*cls");  // marks the end of the load
        const bool acdc = mode == "ACDC";
        QStringList expected = QStringList{"syst:conf:nout?", QString("sour:mode ") + (acdc ? "acdc" : "ac"),
                                           "freq 400.0", "outp 0;:volt:rang 300.0"}
                               + settings + QStringList{"inst:coup none"};
        const QStringList phases[3] = {{"inst:nsel 1;:volt:ac 115.0", "phas 0.0", "func:csin 0.0 thd"},
                                       {"inst:nsel 2;:volt:ac 120.1", "phas 240.0", "func:csin 12.0 thd"},
                                       {"inst:nsel 3;:volt:ac 230.0", "phas 120.0", "func:csin 43.0 thd"}};
        // Kept apart from the other phase commands because in AC+DC the offset goes between the
        // waveform and the current. The limit is sent with two decimals, so 3.333333 becomes 3.33.
        const QString currents[3] = {"curr 5.00", "curr 2.25", "curr 3.33"};
        for (int p = 0; p < 3; ++p) {
            expected += phases[p];
            // The offset is sent in AC+DC only. It is not part of the file, so the value sent is
            // the 0 already in memory.
            if (acdc)
                expected << "volt:offs 0.00";
            expected << currents[p];
        }
        expected << "outp 1" << "*cls";
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
        QVERIFY(src->errors().isEmpty());
        QCOMPARE(src->state().out.mode, mode);
        QCOMPARE(gAlcMode, alc);
        QCOMPARE(gRiMode, ri);
        QCOMPARE(gCurrProtOn, ProtectionMode::Trip);
        QCOMPARE(gOutputOn, RelayState::Closed);
        QCOMPARE(gExtSense, SenseMode::External);
        QCOMPARE(gSenseCoupDC, SenseCoupling::Dc);

        // Save writes every code as the file held it, and it loads again.
        QVERIFY(SaveSetupFile(tmp("again.stp")));
        // Splitting at the line feed leaves the carriage return at the end of the line, hence the
        // added "\r".
        QCOMPARE(readAll(tmp("again.stp")).split('\n').value(1), steady + "\r");
        SetupRecord back;
        QString message;
        QCOMPARE(ReadSetupFile(tmp("again.stp"), 4, back, &message), SetupReadResult::Ok);
        QCOMPARE(SetupFileText(back), SetupFileText(SetupFromState()));

        // A setting changed since is saved as its own code.
        gAlcMode = AlcMode::Regulate;
        gRiMode = RemoteInhibit::Off;
        QVERIFY(SaveSetupFile(tmp("changed.stp")));
        const QList<QByteArray> changed = readAll(tmp("changed.stp")).split('\n').value(1).trimmed().split(',');
        QCOMPARE(changed.value(9), QByteArray("2"));
        QCOMPARE(changed.value(11), QByteArray("2"));
    }

    // Every file the program writes, it reads back as it was: values the
    // source reported (a protection delay of 10 s or 0.05 s, a THD of 60 %,
    // an angle of 400 degrees, frequency 0) are saved and load again; a value
    // the reader must refuse is never written: the save says why and writes
    // nothing, and a file already there stays as it was.
    void savedFilesLoadAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");  // empty: saved and loaded again
        QTest::newRow("delay 10 s") << "delay 10" << QString();
        QTest::newRow("delay 0.05 s") << "delay 0.05" << QString();
        // Written by the save and taken again by the reader, so neither of them limits the THD to
        // what the other rows use.
        QTest::newRow("THD 60") << "thd 60" << QString();
        QTest::newRow("angle 400") << "angle 400" << QString();
        // 0 is outside the 16 to 1000 that the reader quotes for other frequencies, yet it has to
        // pass in both directions.
        QTest::newRow("frequency 0") << "freq 0" << QString();
        QTest::newRow("AC voltage beyond the source")
            << "volt 350" << "Value 14 of 31 (the AC voltage of phase A, line 3) is 350; this source allows 0 to 300.";
        QTest::newRow("negative current")
            << "curr -1" << "Value 21 of 31 (the current limit of phase B, line 4) is -1; it must not be negative.";
        // Nothing in the setup is wrong here; the same three-phase state becomes unfit once the
        // phase limit is 0.
        QTest::newRow("three phases on a single-phase model")
            << "single model"
            << "Value 5 of 31 (the phase mode, line 2) is 1 (three phases); this source is a single-phase model.";
    }
    void savedFilesLoadAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        ApplySetupToState(goodSetup());
        const QStringList c = change.split(' ');
        // For "single model" the second word is not a number and gives 0, which is not used: that
        // row ends in the last branch and changes the phase limit.
        const float value = c.at(1).toFloat();
        if (c[0] == "delay")
            gCurrProtDelay = value;
        else if (c[0] == "thd")
            gPhaseSettings[2].ClipThd = int(value);
        else if (c[0] == "angle")
            gPhaseSettings[1].PhaseAngle = value;
        else if (c[0] == "freq")
            gFrequency = value;
        else if (c[0] == "volt")
            gPhaseSettings[0].ACVolt = value;
        else if (c[0] == "curr")
            gPhaseSettings[1].CurrLimit = value;
        else
            gPhaseLimit = 0;
        const QString path = tmp("saved.stp");
        // The older content serves both outcomes: a good save has to replace it, and a refused one
        // has to leave it as it is.
        QVERIFY(writeFile(path, "before"));
        if (refusal.isEmpty()) {
            QVERIFY(SaveSetupFile(path));
            QVERIFY(dlg->shown.isEmpty());
            SetupRecord back;
            QString message;
            QCOMPARE(ReadSetupFile(path, 4, back, &message), SetupReadResult::Ok);
            QCOMPARE(message, QString());
            QCOMPARE(back, SetupFromState());
            return;
        }
        QVERIFY(!SaveSetupFile(path));
        QCOMPARE(dlg->messages(),
                 QStringList{"The setup cannot be saved to " + path + ".\r\n" + refusal + "\r\nNo file was written."});
        // The values are checked before the file is touched. A save that opened the file for
        // writing first would have emptied it by the time it refused.
        QCOMPARE(readAll(path), QByteArray("before"));
    }

    void missingFileIsReported()
    {
        Panel w;
        w.fileName = "keep.stp";
        dlg->files = {tmp("nothere")};
        QVERIFY(!outcome(FileOpen, w.panel));
        QCOMPARE(dlg->messages().size(), 1);
        // File Open adds the extension too, so "nothere" is reported as "nothere.stp". The rest of
        // the reason after "Cannot open" is not compared.
        QVERIFY(dlg->messages()[0].startsWith("The setup file " + tmp("nothere.stp") + " cannot be loaded.\r\nCannot open"));
        QVERIFY(dlg->messages()[0].endsWith("No setting was changed."));
        QCOMPARE(w.fileName, QString("keep.stp"));
    }

    // ------------------------------------------------------- send-all

    void sendAllTranscripts_data()
    {
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<bool>("three");
        QTest::addColumn<QStringList>("expected");
        // These go out once, before the phases. "inst:coup none" has to be the last of them: it
        // uncouples the phases, so that what follows an "inst:nsel" applies to the selected phase
        // alone.
        const QStringList settings = {"volt:alc on", "curr:prot:stat on", "curr:prot:del 2.500", "volt:sens int",
                                      "sens:coup dc", "outp:ri:mode live", "inst:coup none"};
        // The mode comes first, then the range together with "outp 0", so the output is off while
        // the range changes. The closing "outp 1" is sent only when the last phase has its values.
        const QStringList ac = QStringList{"syst:conf:nout?", "sour:mode ac", "freq 400.0", "outp 0;:volt:rang 300.0"}
                               + settings;
        // DC sends no frequency and uses the 400 V range, where the two modes with AC use 300 V.
        const QStringList dc = QStringList{"syst:conf:nout?", "sour:mode dc", "outp 0;:volt:rang 400.0"} + settings;
        const QStringList acdc =
            QStringList{"syst:conf:nout?", "sour:mode acdc", "freq 400.0", "outp 0;:volt:rang 300.0"} + settings;
        const QStringList acA = {"inst:nsel 1;:volt:ac 115.0", "phas 0.0", "func:csin 0.0 thd", "curr 5.00"};
        const QStringList acBC = {"inst:nsel 2;:volt:ac 120.1", "phas 240.0", "func:csin 12.0 thd", "curr 2.25",
                                  "inst:nsel 3;:volt:ac 230.0", "phas 120.0", "func:csin 43.0 thd", "curr 3.50"};
        const QStringList dcA = {"inst:nsel 1;:volt:dc 10.0", "curr 5.00"};
        const QStringList dcBC = {"inst:nsel 2;:volt:dc -12.5", "curr 2.25", "inst:nsel 3;:volt:dc 0.5",
                                  "curr 3.50"};
        // Same as the AC list, with the offset put between the waveform and the current.
        const QStringList acdcA = {"inst:nsel 1;:volt:ac 115.0", "phas 0.0", "func:csin 0.0 thd", "volt:offs 5.00",
                                   "curr 5.00"};
        const QStringList acdcBC = {"inst:nsel 2;:volt:ac 120.1", "phas 240.0", "func:csin 12.0 thd",
                                    "volt:offs -2.50", "curr 2.25", "inst:nsel 3;:volt:ac 230.0", "phas 120.0",
                                    "func:csin 43.0 thd", "volt:offs 0.00", "curr 3.50"};
        const QStringList end = {"outp 1"};
        QTest::newRow("AC, 1 phase") << OutputMode::Ac << false << ac + acA + end;
        QTest::newRow("AC, 3 phases") << OutputMode::Ac << true << ac + acA + acBC + end;
        QTest::newRow("DC, 1 phase") << OutputMode::Dc << false << dc + dcA + end;
        QTest::newRow("DC, 3 phases") << OutputMode::Dc << true << dc + dcA + dcBC + end;
        QTest::newRow("AC+DC, 1 phase") << OutputMode::AcDc << false << acdc + acdcA + end;
        QTest::newRow("AC+DC, 3 phases") << OutputMode::AcDc << true << acdc + acdcA + acdcBC + end;
    }
    void sendAllTranscripts()
    {
        QFETCH(OutputMode, mode);
        QFETCH(bool, three);
        QFETCH(QStringList, expected);
        connectLan();
        // The source is given the same number of phases as the setup, so the count it reports
        // calls for no switch and no "syst:conf:nout 1" or "3" appears.
        src->setThreePhase(three);
        gPhaseLimit = three ? 120 : 0;
        setSendState(mode, three);
        SendSetupToSource();
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
        QVERIFY(src->errors().isEmpty());  // every command understood and in range
        const EmulatedSource::State s = src->state();
        // The stored codes 0, 1 and 2 serve as the index into this list, so its order has to
        // follow them.
        QCOMPARE(s.out.mode, QStringList({"AC", "DC", "ACDC"}).at(toStored(mode)));
        QVERIFY(s.out.outputOn);
        QVERIFY(s.out.currProt);
        QCOMPARE(s.out.phases[0].current, 5.0);
        // With a single phase no command selects phase C, so the emulated source still has the
        // 10.0 it started with.
        QCOMPARE(s.out.phases[2].current, three ? 3.5 : 10.0);
        QVERIFY(statusTexts.isEmpty());
        QVERIFY(dlg->shown.isEmpty());
    }

    // Every value of the ALC mode, the remote inhibit and the on/off
    // settings goes out as its own word.
    void codedSettingsCommands_data()
    {
        QTest::addColumn<AlcMode>("alc");
        QTest::addColumn<RemoteInhibit>("ri");
        QTest::addColumn<bool>("on");  // protection, sense, coupling, relay
        QTest::addColumn<QStringList>("expected");
        const QStringList head = {"syst:conf:nout?", "sour:mode ac", "freq 400.0", "outp 0;:volt:rang 300.0"};
        const QStringList uncoupledA = {"inst:coup none", "inst:nsel 1;:volt:ac 115.0", "phas 0.0",
                                        "func:csin 0.0 thd", "curr 5.00"};
        // "outp 0" is expected twice when the relay is open: first along with the range, whatever
        // the relay setting, and again at the end as the setting itself.
        QTest::newRow("ALC off, live, all off")
            << AlcMode::Off << RemoteInhibit::Live << false
            << head + QStringList{"volt:alc off", "curr:prot:stat off", "curr:prot:del 2.500", "volt:sens int",
                                  "sens:coup ac", "outp:ri:mode live"}
                   + uncoupledA + QStringList{"outp 0", "*cls"};
        QTest::newRow("ALC on, latching, all on")
            << AlcMode::On << RemoteInhibit::Latching << true
            << head + QStringList{"volt:alc on", "curr:prot:stat on", "curr:prot:del 2.500", "volt:sens ext",
                                  "sens:coup dc", "outp:ri:mode latc"}
                   + uncoupledA + QStringList{"outp 1", "*cls"};
        QTest::newRow("ALC regulate, inhibit off")
            << AlcMode::Regulate << RemoteInhibit::Off << false
            << head + QStringList{"volt:alc reg", "curr:prot:stat off", "curr:prot:del 2.500", "volt:sens int",
                                  "sens:coup ac", "outp:ri:mode off"}
                   + uncoupledA + QStringList{"outp 0", "*cls"};
    }
    void codedSettingsCommands()
    {
        QFETCH(AlcMode, alc);
        QFETCH(RemoteInhibit, ri);
        QFETCH(bool, on);
        QFETCH(QStringList, expected);
        connectLan();
        setSendState(OutputMode::Ac, false);
        gAlcMode = alc;
        gRiMode = ri;
        // One flag picks the value for four settings, so the rows cover both words of each;
        // ConstantCurrent is the "off" side of the protection.
        gCurrProtOn = on ? ProtectionMode::Trip : ProtectionMode::ConstantCurrent;
        gExtSense = on ? SenseMode::External : SenseMode::Internal;
        gSenseCoupDC = on ? SenseCoupling::Dc : SenseCoupling::Ac;
        gOutputOn = on ? RelayState::Closed : RelayState::Open;
        SendSetupToSource();
        SendCommand(0, "*cls");  // marks the end of the procedure
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
    }

    void phaseConfiguration_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("phaseLimit");
        QTest::addColumn<int>("memoryThree");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QStringList>("expected");
        const QStringList settings = {"sour:mode ac", "freq 400.0", "outp 0;:volt:rang 300.0", "volt:alc on",
                                      "curr:prot:stat on", "curr:prot:del 2.500", "volt:sens int", "sens:coup dc",
                                      "outp:ri:mode live", "inst:coup none"};
        const QStringList phaseA = {"inst:nsel 1;:volt:ac 115.0", "phas 0.0", "func:csin 0.0 thd", "curr 5.00"};
        const QStringList phasesBC = {"inst:nsel 2;:volt:ac 120.1", "phas 240.0", "func:csin 12.0 thd", "curr 2.25",
                                      "inst:nsel 3;:volt:ac 230.0", "phas 120.0", "func:csin 43.0 thd", "curr 3.50"};
        const QStringList end = {"outp 1", "*cls"};
        const QStringList ask = {"syst:conf:nout?"};
        const QStringList one = ask + settings + phaseA + end;
        const QStringList three = ask + settings + phaseA + phasesBC + end;
        // The option decides who gives way. With it on, the source is switched to the count in
        // memory, 3 to 1 here; with it off, the source keeps its count and gets all three phases
        // even though memory says one.
        QTest::newRow("source 3, memory 1, option: switched to 1")
            << QByteArray("+3") << 120 << 0 << 1 << true
            << ask + QStringList{"syst:conf:nout 1"} + settings + phaseA + end;
        QTest::newRow("source 3, memory 1, no option: all three")
            << QByteArray("+3") << 120 << 0 << 0 << false << three;
        QTest::newRow("source 1, memory 3, option: switched to 3")
            << QByteArray("+1") << 120 << 1 << 1 << true
            << ask + QStringList{"syst:conf:nout 3"} + settings + phaseA + phasesBC + end;
        // "fix" is recognised in either case and means that the count cannot be switched. The
        // number of phases then follows the phase limit: 0 gives one phase, although the reply
        // goes on with a 3.
        QTest::newRow("fix in lower case, no phase limit: single")
            << QByteArray("fix,3") << 0 << 0 << 0 << false << one;
        // The option is on, but a fixed source gets no switch command.
        QTest::newRow("FIX with a phase limit: three") << QByteArray("FIX") << 120 << 1 << 1 << false << three;
        // No reply is no phase count: nothing is switched, the setup's
        // phases are sent.
        QTest::newRow("no reply, memory 1: single") << QByteArray("") << 120 << 0 << 0 << false << one;
        QTest::newRow("no reply, memory 3, option: not switched, all three")
            << QByteArray("") << 120 << 1 << 1 << false << three;
        QTest::newRow("no reply, memory 3, no option: all three") << QByteArray("") << 120 << 1 << 0 << false << three;
    }
    void phaseConfiguration()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, phaseLimit);
        QFETCH(int, memoryThree);
        QFETCH(int, option);
        QFETCH(bool, switched);
        QFETCH(QStringList, expected);
        connectLan();
        // The scripted reply allows answers such as "FIX" or an empty one. The transcripts hold
        // the question once, so the count is not asked for again after a switch.
        src->overrideReply("syst:conf:nout?", reply);
        gPhaseLimit = phaseLimit;
        gOptions[Option::PhaseMode] = option != 0;
        setSendState(OutputMode::Ac, memoryThree != 0);
        SendSetupToSource();
        SendCommand(0, "*cls");  // marks the end of the procedure
        QVERIFY(src->waitForLog(int(expected.size())));
        QCOMPARE(src->log(), expected);
        if (switched) {
            // A switch makes the source reset, so the user sees a waiting text and then
            // "Ready...". Without a switch no text and no pointer change is expected.
            QCOMPARE(statusTexts,
                     QStringList({"Switching Phase Mode. Wait while AC source resets...", "Ready..."}));
            QCOMPARE(pointers, QList<bool>({true, false}));
        } else {
            QVERIFY(statusTexts.isEmpty());
            QVERIFY(pointers.isEmpty());
        }
    }

    void loadSendsThenRefreshes()
    {
        connectLan();
        src->setThreePhase(true);
        gPhaseLimit = 120;
        Panel w;
        int sentBeforeRefresh = 0;
        // Runs inside the refresh. Waiting there lets the source catch up with what was already
        // sent; if the refresh came too early, the count noted here would fall short of the
        // transcript.
        w.onRefresh = [&] {
            // every command of the send-all was sent before the refresh
            src->waitForLog(int(kGoodSetupTranscript.size()));
            sentBeforeRefresh = int(src->log().size());
        };
        // The copy is opened as "good", so the extension must be added to find it, and the fixture
        // itself is not involved.
        QVERIFY(QFile::copy(fixture("good.stp"), tmp("good.stp")));
        dlg->files = {tmp("good")};
        QVERIFY(outcome(FileOpen, w.panel));
        QCOMPARE(w.fileName, tmp("good.stp"));
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("open"));
        QCOMPARE(dlg->shown[0].text, QString("Open Steady State File..."));
        QCOMPARE(dlg->shown[0].file.filter, QString("Setup (*.stp)|*.STP|All Files (*.*)|*.*"));
        QCOMPARE(dlg->shown[0].file.filterIndex, 1);
        QCOMPARE(sentBeforeRefresh, int(kGoodSetupTranscript.size()));
        // The count inside the refresh was already the full transcript, and the log is still equal
        // to it now, so the refresh was not followed by a second send.
        QCOMPARE(src->log(), kGoodSetupTranscript);
        QCOMPARE(src->phase(1).acVolt, 120.1);
        QCOMPARE(src->state().out.riMode, QString("LATC"));
        QVERIFY(src->errors().isEmpty());
    }

};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates has to be included
// after it, under the name of this source file.
QTEST_MAIN(TestSetupFiles)
#include "tst_setupfiles.moc"

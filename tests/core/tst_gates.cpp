/*
 * Sets the source's global mode, frequency and phase settings, then checks what the
 * nominal-condition predicates and the menu gates make of them, and who gets past the calibration
 * password. Before each test or data row, init() resets the globals and creates a new settings
 * store and dialog recorder; the gates read the globals, and the tests read back what the recorder
 * and the store collected. The predicates are expected to stay silent, while the Confirm functions
 * put a refusal into a message box. The password functions report through a callback, which the
 * tests expect to have run by the time the call returns.
 */
#include <QtTest>
#include <core/BusTrace.h>
#include <core/Gates.h>
#include <core/SourceState.h>
#include <support/MemorySettingsStore.h>
#include <support/ScriptedDialogs.h>

namespace {
// A scripted dialog service that also records how each input box was asked.
class RecordingDialogs : public ScriptedDialogs {
public:
    // One entry per input box in the order asked, so the size of either list also tells how often
    // the user was prompted.
    QList<bool> masked;
    QStringList defaults;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& def,
                                 bool isMasked) override
    {
        // Recorded before the base class answers, so a cancelled box is noted as well.
        masked << isMasked;
        defaults << def;
        return ScriptedDialogs::input(prompt, title, def, isMasked);
    }
};

// A Qt message handler is a plain function pointer and can't capture anything, so the log it fills
// has to be a global. init() empties it, which keeps one row's messages out of the next.
QStringList g_logged;
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_logged << msg; }

// An aggregate with defaults, so a row names just the leading values it needs: Phase{117} is 117 V
// AC with no DC, angle 0 and wave 0, and Phase{0, 28} is 28 V DC. The order of the members is
// therefore part of every row's meaning.
struct Phase {
    float ac = 0, dc = 0, angle = 0;
    int wave = 0;
};
}

// Lets test data columns carry a Phase. It specialises a Qt template, so it has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Phase)

// The checks made before the avionics test windows and the calibration
// windows open, and the calibration password.
class TestGates : public QObject {
    Q_OBJECT

    MemorySettingsStore* store = nullptr;
    // Neither object is handed to the code under test; creating them in init() is all the wiring
    // done here. Both are owned by this class and live for one test or data row.
    RecordingDialogs* dlg = nullptr;

    // Writes all three phases even when a test is about one, so that no phase keeps a value from
    // an earlier call in the same test.
    static void setPhases(const Phase& a, const Phase& b, const Phase& c)
    {
        const Phase all[3] = {a, b, c};
        for (int p = 0; p < 3; ++p) {
            gPhaseSettings[p].ACVolt = all[p].ac;
            gPhaseSettings[p].DCVolt = all[p].dc;
            gPhaseSettings[p].PhaseAngle = all[p].angle;
            gPhaseSettings[p].WaveIndex = all[p].wave;
        }
    }

private slots:
    // QtTest runs this before every test function and again before every data row, so rows can't
    // influence each other through the globals, the store or the recorded dialogs. The title set
    // here is the caption the refusals are compared with.
    void init()
    {
        ResetSourceStateForTests();
        store = new MemorySettingsStore;
        dlg = new RecordingDialogs;
        gAppTitle = "Torvimo";
        g_logged.clear();
    }
    // Runs after a failed check too, since a failing macro merely returns from the test function;
    // the objects are released either way.
    void cleanup()
    {
        delete dlg;
        delete store;
    }

    // ---- nominal conditions ----

    void nominal_data()
    {
        // The values streamed into each row must follow this column order and these exact types,
        // and nominal() fetches them by the same names.
        QTest::addColumn<OutputMode>("mode");
        QTest::addColumn<PhaseMode>("threePhase");
        QTest::addColumn<int>("phaseLimit");   // 120 three-phase, 180 split-phase
        QTest::addColumn<float>("freq");
        QTest::addColumn<Phase>("a");
        QTest::addColumn<Phase>("b");
        QTest::addColumn<Phase>("c");
        QTest::addColumn<bool>("mil704");
        QTest::addColumn<bool>("do160");
        QTest::addColumn<bool>("threePhaseNominal");

        const Phase std115{115, 0, 0, 0};
        // Its values fail on every count: 3 V AC, 500 V DC, 77 degrees and a wave other than 0. A
        // row that expects true with junk in phase B or C thus proves that the phase was skipped.
        const Phase junk{3, 500, 77, 2};  // a phase that must not be looked at
        const Phase b240{115, 0, 240, 0};
        const Phase c120{115, 0, 120, 0};

        // single phase, AC
        QTest::newRow("115 V 400 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << std115 << junk << junk << true << true << true;
        // 117 V lies inside the MIL-STD-704 band of 113 to 118 V but outside the DO-160 band of
        // 114 to 116 V, so the two answers differ.
        QTest::newRow("117 V 400 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{117} << junk << junk << true << false << true;
        // 60 Hz is accepted for MIL-STD-704 alone; DO-160 wants 360 to 800 Hz.
        QTest::newRow("115 V 60 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 60.f << std115 << junk << junk << true << false << true;
        QTest::newRow("230 V 400 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{230} << junk << junk << true << true << true;
        // The angle of phase A counts for both standards even in single phase, while the
        // three-phase check still passes because it ignores angles in that mode.
        QTest::newRow("phase A at 90 deg") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{115, 0, 90, 0} << junk << junk << false << false << true;
        QTest::newRow("square wave") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{115, 0, 0, 1} << junk << junk << false << false << true;
        // the bounds are inclusive
        QTest::newRow("113 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{113} << junk << junk << true << false << true;
        // Just below the lower bound of 113 V; with the row above it pins the edge from both
        // sides.
        QTest::newRow("112.9 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{112.9f} << junk << junk << false << false << true;
        QTest::newRow("114 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{114} << junk << junk << true << true << true;
        QTest::newRow("116 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{116} << junk << junk << true << true << true;
        QTest::newRow("118 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{118} << junk << junk << true << false << true;
        QTest::newRow("118.1 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{118.1f} << junk << junk << false << false << true;
        // Between the low band and the high one, which shows that the two bands are separate and
        // not one range from 113 to 235 V.
        QTest::newRow("150 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{150} << junk << junk << false << false << true;
        // The high bands nest like the low ones: 225 to 235 V for MIL-STD-704, and within it 228
        // to 232 V for DO-160.
        QTest::newRow("225 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{225} << junk << junk << true << false << true;
        QTest::newRow("228 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{228} << junk << junk << true << true << true;
        QTest::newRow("232 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{232} << junk << junk << true << true << true;
        QTest::newRow("235 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{235} << junk << junk << true << false << true;
        QTest::newRow("235.5 V") << OutputMode::Ac << PhaseMode::Single << 120 << 400.f << Phase{235.5f} << junk << junk << false << false << true;
        QTest::newRow("360 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 360.f << std115 << junk << junk << true << true << true;
        QTest::newRow("800 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 800.f << std115 << junk << junk << true << true << true;
        QTest::newRow("359 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 359.f << std115 << junk << junk << false << false << true;
        QTest::newRow("801 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 801.f << std115 << junk << junk << false << false << true;
        // The 60 Hz case has a tolerance of 1 Hz either way, so 59 and 61 Hz pass for MIL-STD-704
        // and 50 Hz does not.
        QTest::newRow("59 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 59.f << std115 << junk << junk << true << false << true;
        QTest::newRow("61 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 61.f << std115 << junk << junk << true << false << true;
        QTest::newRow("50 Hz") << OutputMode::Ac << PhaseMode::Single << 120 << 50.f << std115 << junk << junk << false << false << true;
        // DC: only the DC voltage of the active phases counts
        QTest::newRow("DC 28 V") << OutputMode::Dc << PhaseMode::Single << 120 << 7.f << Phase{0, 28, 45, 3} << junk << junk << true << true << true;
        // The DC bands overlap in one place: 13 to 15 V suits DO-160 alone, 27 to 29 V suits both,
        // and 268 to 272 V suits MIL-STD-704 alone. 20 V falls between them and suits neither.
        QTest::newRow("DC 14 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 14} << junk << junk << false << true << true;
        QTest::newRow("DC 13 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 13} << junk << junk << false << true << true;
        QTest::newRow("DC 15 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 15} << junk << junk << false << true << true;
        QTest::newRow("DC 27 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 27} << junk << junk << true << true << true;
        QTest::newRow("DC 29 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 29} << junk << junk << true << true << true;
        QTest::newRow("DC 270 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 270} << junk << junk << true << false << true;
        QTest::newRow("DC 268 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 268} << junk << junk << true << false << true;
        QTest::newRow("DC 272 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 272} << junk << junk << true << false << true;
        QTest::newRow("DC 20 V") << OutputMode::Dc << PhaseMode::Single << 120 << 400.f << Phase{0, 20} << junk << junk << false << false << true;
        // One phase at 100 V is enough to refuse the set. Phase A is off here and phase B in the
        // next row, so a check that looked at a single phase would miss one of them.
        QTest::newRow("3-phase DC, A off") << OutputMode::Dc << PhaseMode::Three << 120 << 400.f << Phase{0, 100, 0} << Phase{0, 28, 240} << Phase{0, 28, 120} << false << false << true;
        QTest::newRow("3-phase DC, B off") << OutputMode::Dc << PhaseMode::Three << 120 << 400.f << Phase{0, 28, 0} << Phase{0, 100, 240} << Phase{0, 28, 120} << false << false << true;
        QTest::newRow("3-phase DC, all 28") << OutputMode::Dc << PhaseMode::Three << 120 << 400.f << Phase{0, 28, 0} << Phase{0, 28, 240} << Phase{0, 28, 120} << true << true << true;
        // AC+DC is never nominal
        QTest::newRow("AC+DC") << OutputMode::AcDc << PhaseMode::Single << 120 << 400.f << Phase{115, 28} << junk << junk << false << false << true;
        // three phase AC
        QTest::newRow("3-phase standard") << OutputMode::Ac << PhaseMode::Three << 120 << 400.f << std115 << b240 << c120 << true << true << true;
        // Voltages and waveform are right, so the angles alone decide: B must be at 240 and C at
        // 120 degrees, and the exchanged order fails all three checks.
        QTest::newRow("3-phase B and C swapped") << OutputMode::Ac << PhaseMode::Three << 120 << 400.f << std115 << Phase{115, 0, 120} << Phase{115, 0, 240} << false << false << false;
        QTest::newRow("3-phase A at 10 deg") << OutputMode::Ac << PhaseMode::Three << 120 << 400.f << Phase{115, 0, 10} << b240 << c120 << false << false << false;
        // 120 V is above both low bands, yet the last column stays true, because the three-phase
        // check judges angles and not voltages.
        QTest::newRow("3-phase C voltage off") << OutputMode::Ac << PhaseMode::Three << 120 << 400.f << std115 << b240 << Phase{120, 0, 120} << false << false << true;
        QTest::newRow("3-phase B square") << OutputMode::Ac << PhaseMode::Three << 120 << 400.f << std115 << Phase{115, 0, 240, 1} << c120 << false << false << true;
        // split phase: phase B is not looked at
        QTest::newRow("split A0 C180") << OutputMode::Ac << PhaseMode::Three << 180 << 400.f << std115 << junk << Phase{115, 0, 180} << true << true << true;
        // With the limit at 180, phase C has to stand at 180 degrees; angles that are right for
        // three phases are wrong here.
        QTest::newRow("split C120") << OutputMode::Ac << PhaseMode::Three << 180 << 400.f << std115 << b240 << c120 << false << false << false;
        QTest::newRow("split C voltage off") << OutputMode::Ac << PhaseMode::Three << 180 << 400.f << std115 << junk << Phase{99, 0, 180} << false << false << true;
    }
    // Puts one row into the globals and asks all three predicates. QTEST compares each answer with
    // the row's column of that name.
    void nominal()
    {
        QFETCH(OutputMode, mode);
        QFETCH(PhaseMode, threePhase);
        QFETCH(int, phaseLimit);
        QFETCH(float, freq);
        QFETCH(Phase, a);
        QFETCH(Phase, b);
        QFETCH(Phase, c);
        gOutputMode = mode;
        gThreePhase = threePhase;
        gPhaseLimit = phaseLimit;
        gFrequency = freq;
        setPhases(a, b, c);
        QTEST(IsMil704Nominal(), "mil704");
        QTEST(IsDO160Nominal(), "do160");
        QTEST(IsThreePhaseNominal(), "threePhaseNominal");
        // The predicates give an answer without telling the user; showing a refusal is left to the
        // Confirm functions.
        QVERIFY(dlg->shown.isEmpty());
    }

    void threePhaseNominalIgnoresAnglesInSinglePhase()
    {
        gThreePhase = PhaseMode::Single;
        gPhaseLimit = 120;
        // None of these angles fits 0, 240 and 120 degrees. The same settings are judged twice
        // with just the phase mode changed, so the mode alone explains the different answers.
        setPhases({115, 0, 33}, {115, 0, 12}, {115, 0, 7});
        QVERIFY(IsThreePhaseNominal());
        gThreePhase = PhaseMode::Three;
        QVERIFY(!IsThreePhaseNominal());
    }

    // ---- refusals shown by the menu gates ----

    void refusals()
    {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gFrequency = 400;
        setPhases({117}, {}, {});  // MIL-STD-704 yes, DO-160 no
        QVERIFY(ConfirmMil704Nominal());
        QVERIFY(!ConfirmDo160Nominal());
        // Two gates were asked and one message was shown, so the gate that accepted stayed silent.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("message"));
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
        QCOMPARE(dlg->shown[0].text,
                 QString("Steady state settings are incorrect for this test\r\n"
                         "AC mode settings must be between 114 and 116 V\r\n"
                         "or 228 and 232 V, frequency from 360 to 800 Hz.\r\n"
                         "In 3 phase mode, Phs A=0°, Phs B=240°, Phs C=120°.\r\n"
                         "Finally, selected waveform must be SINUSOID to run\r\n"
                         "the RTCA/DO160 Option."));

        // The recorder keeps adding to this list, so it is emptied before each new case; otherwise
        // shown[0] would still be the previous refusal.
        dlg->shown.clear();
        setPhases({150}, {}, {});
        QVERIFY(!ConfirmMil704Nominal());
        QCOMPARE(dlg->messages(),
                 QStringList{"Steady state settings are incorrect for this test\r\n"
                             "AC mode settings must be between 114 to 116 V or 225 to 235 V and\r\n"
                             "360 to 800Hz (or 60Hz for rev F, single phase EUT's only)\r\n"
                             "In 3 phase mode, Phs A=0°, Phs B=240°, Phs C=120°.\r\n"
                             "Finally, selected waveform must be SINUSOID to run\r\n"
                             "the Mil-Std 704 Option."});

        // The wording follows the output mode: in DC the text names the DC bands and leaves out
        // frequency, angles and waveform. 100 V lies outside both of them.
        dlg->shown.clear();
        gOutputMode = OutputMode::Dc;
        setPhases({0, 100}, {}, {});
        QVERIFY(!ConfirmMil704Nominal());
        QCOMPARE(dlg->messages(), QStringList{"Steady state settings are incorrect for this test\r\n"
                                              "DC mode settings must between 27 and 29 V or 268 and 272 V."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
    }

    // ---- calibration password ----

    void password_data()
    {
        QTest::addColumn<LinkKind>("link");
        // An absent setting and an empty one are different cases, so absence needs a marker of its
        // own; password() skips the store when it sees it.
        QTest::addColumn<QString>("stored");          // "<none>": no setting
        // No value means the box was cancelled, while an empty string means it was confirmed with
        // nothing typed.
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("asked");

        const std::optional<QString> cancel;
        // Without a link to a source access is granted and no box is shown, even though a cancel
        // is queued as the answer.
        QTest::newRow("no source connected") << LinkKind::None << "<none>" << cancel << true << false;
        QTest::newRow("built-in password") << LinkKind::Gpib << "<none>" << std::optional<QString>("tiv_pane") << true << true;
        QTest::newRow("in capitals") << LinkKind::Lan << "<none>" << std::optional<QString>("TIV_PANE") << true << true;
        QTest::newRow("mixed case") << LinkKind::Rs232 << "<none>" << std::optional<QString>("Tiv_Pane") << true << true;
        QTest::newRow("trailing blank") << LinkKind::Gpib << "<none>" << std::optional<QString>("tiv_pane ") << false << true;
        QTest::newRow("leading blank") << LinkKind::Gpib << "<none>" << std::optional<QString>(" tiv_pane") << false << true;
        QTest::newRow("too short") << LinkKind::Gpib << "<none>" << std::optional<QString>("tiv_pan") << false << true;
        QTest::newRow("empty entry") << LinkKind::Gpib << "<none>" << std::optional<QString>("") << false << true;
        QTest::newRow("cancel") << LinkKind::Gpib << "<none>" << cancel << false << true;
        // Letter case is ignored for a stored password just as for the built-in one.
        QTest::newRow("own password") << LinkKind::Gpib << "Bench#7" << std::optional<QString>("bench#7") << true << true;
        // A stored password replaces the built-in one and does not merely add to it.
        QTest::newRow("built-in after override") << LinkKind::Gpib << "Bench#7" << std::optional<QString>("tiv_pane") << false << true;
        QTest::newRow("empty setting means built-in") << LinkKind::Gpib << "" << std::optional<QString>("tiv_pane") << true << true;
        // An empty setting falls back to the built-in password, so an empty entry does not match
        // it and is refused.
        QTest::newRow("empty setting, empty entry") << LinkKind::Gpib << "" << std::optional<QString>("") << false << true;
        QTest::newRow("empty setting, cancel") << LinkKind::Gpib << "" << cancel << false << true;
    }
    void password()
    {
        QFETCH(LinkKind, link);
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, asked);
        gInterfaceType = link;
        // The closing check wants store->writes empty, so this seeding must go through a call that
        // does not add to that list.
        if (stored != "<none>")
            store->set("CalibrationAccess", "Password", stored);
        // Queued for every row, so it is simply left unused where no box is expected.
        dlg->inputs.push_back(typed);
        // The handler covers the call alone and is put back before the first check. A failing
        // check returns at once and would otherwise leave the capture installed for later tests.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
        // The trace is a shared instance that may already hold lines, so its growth is measured
        // rather than its size.
        const int traced = BusTrace::instance().lines().size();
        // Stays false if the callback is not called at all, so a missing answer counts as a
        // refusal. The lambda holds a reference to this local, which is sound as long as the
        // callback runs before password() returns.
        bool granted = false;
        CheckCalPassword([&](bool ok) { granted = ok; });
        qInstallMessageHandler(previous);
        QTEST(granted, "granted");
        QCOMPARE(dlg->shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(dlg->shown[0].kind, QString("input"));
            QCOMPARE(dlg->shown[0].text,
                     QString("Please enter the Authorization Password\rto gain access to this capability."));
            QCOMPARE(dlg->shown[0].caption, QString("Authorized User Password Verification"));
            QCOMPARE(dlg->masked, QList<bool>{true});
            // The box opens with nothing filled in, so neither the stored nor the built-in
            // password is offered to the user.
            QCOMPARE(dlg->defaults, QStringList{QString()});
        }
        // The password is neither stored, traced nor logged.
        QVERIFY(store->writes.isEmpty());
        QCOMPARE(BusTrace::instance().lines().size(), traced);
        QVERIFY2(g_logged.isEmpty(), qPrintable(g_logged.join('|')));
    }

    void passwordSetting()
    {
        QCOMPARE(CalPassword(), QString("tiv_pane"));
        SetCalPassword("Bench#7");
        // One write, with the letter case kept as given; case is ignored later, when an entry is
        // compared.
        QCOMPARE(store->writes, QStringList{"CalibrationAccess/Password=Bench#7"});
        QCOMPARE(store->values.value("Torvimo/CalibrationAccess/Password"), QString("Bench#7"));
        QCOMPARE(CalPassword(), QString("Bench#7"));
    }

    // The gate with the scripted service, which answers at once.
    static bool calibrationGranted()
    {
        // QtTest runs only slots that return void, so this bool helper is not taken for a test
        // although it stands among the slots. The callback has no argument and is called on
        // success alone; a refusal leaves the flag false.
        bool granted = false;
        ConfirmCalibrationAccess([&] { granted = true; });
        return granted;
    }

    void calibrationAccess()
    {
        // DC mode: refused before any password is asked.
        gInterfaceType = LinkKind::Gpib;
        gOutputMode = OutputMode::Dc;
        QVERIFY(!calibrationGranted());
        // The single dialog is the refusal itself, which proves that no input box came before it.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].text,
                 QString("Measurement Calibration must be done in AC mode.\r\nSwitch to AC Mode first."));
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Critical);

        // AC mode, wrong password: the input box, then the refusal.
        dlg->shown.clear();
        gOutputMode = OutputMode::Ac;
        dlg->inputs.push_back(QString("guess"));
        QVERIFY(!calibrationGranted());
        QCOMPARE(dlg->shown.size(), 2);
        QCOMPARE(dlg->shown[0].kind, QString("input"));
        QCOMPARE(dlg->shown[1].text, QString("Invalid Calibration Password.\r\nAccess Denied"));
        QCOMPARE(dlg->shown[1].icon, MsgIcon::Critical);
        QCOMPARE(dlg->shown[1].caption, QString("Torvimo"));

        // The right password opens without a message; no link opens at once.
        dlg->shown.clear();
        dlg->inputs.push_back(QString("TIV_pane"));
        QVERIFY(calibrationGranted());
        // The one dialog is the input box, so success adds no message of its own.
        QCOMPARE(dlg->shown.size(), 1);
        dlg->shown.clear();
        // The output mode is still AC from above, which this case depends on, since the DC refusal
        // would otherwise be in question.
        gInterfaceType = LinkKind::None;
        QVERIFY(calibrationGranted());
        QVERIFY(dlg->shown.isEmpty());
    }
};

// Runs on a core application without a GUI, which is enough because the dialogs are scripted and
// no window is created.
QTEST_GUILESS_MAIN(TestGates)
#include "tst_gates.moc"

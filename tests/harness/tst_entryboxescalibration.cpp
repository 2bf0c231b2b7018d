// The calibration windows' boxes at the moment a button uses them: the
// typed DMM references a measurement calibration run sends, the set point
// "Program Output(s)" sends, and the set voltage of the HF calibration. Typed with real key presses on a "." and on a
// "," workstation, ended with Return or left with the focus in the box:
// more decimals than the box shows, an exponent form, the other notation's
// separator, a letter and a value the window refuses. A number is sent as
// the box then shows it; anything else is refused with one message and
// nothing of it reaches the source.
#include <QtTest>
#include "BoxTyping.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmHighFreqCal.h>
#include <support/OpenAsTheMenuDoes.h>
#include <calibration/frmMcJrs.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

struct Outcome {
    QString shown;     // the box after the button
    QStringList sent;  // the entry's value in each command carrying it
};

}  // namespace

class TestEntryBoxesCalibration;
using BoxEntry = std::function<Outcome(TestEntryBoxesCalibration*, const QString&, Way)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)

class TestEntryBoxesCalibration : public QObject, CalFixture {
    Q_OBJECT

    // The window with the output on, phase A's references typed by hand and
    // the completion poll answering at once.
    frmMcJrs* openWindow()
    {
        gThreePhase = PhaseMode::Single;
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gPhaseSettings[0].ACVolt = 120;
        src->setThreePhase(false);
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->overrideReply("*opc?", "+1");
        auto* w = OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs");
        if (!w)
            return w;
        w->chkManualVolt->setChecked(true);
        w->chkManualCurr->setChecked(true);
        QApplication::setActiveWindow(w);
        return w;
    }

    // A reference box of phase A: typed, Calibrate pressed; the reference
    // the calibration command carries.
    Outcome referenceBox(bool volt, const QString& typed, Way way)
    {
        auto* w = openWindow();
        if (!w)
            return {QStringLiteral("the menu did not open the window"), {}};
        QLineEdit* box = volt ? w->txtDMMVolt[0] : w->txtDMMCurr[0];
        typeInto(box, typed, way);
        Outcome o;
        if (way == Way::Return && !dlg->messages().isEmpty())
            return o;  // refused as it was typed
        src->clearLog();
        (volt ? w->cmdCalVolt : w->cmdCalCurr)[0]->click();
        o.shown = box->text();
        o.sent = textsAfter(src->log(), volt ? "cal:meas:volt " : "cal:meas:curr ");
        return o;
    }

    // A set-point box: typed, Program Output(s) pressed.
    Outcome setPointBox(bool frequency, const QString& typed, Way way)
    {
        auto* w = openWindow();
        if (!w)
            return {QStringLiteral("the menu did not open the window"), {}};
        QLineEdit* box = frequency ? w->setPoint.txtFreq : w->setPoint.txtVolt;
        typeInto(box, typed, way);
        Outcome o;
        if (way == Way::Return && !dlg->messages().isEmpty())
            return o;
        src->clearLog();
        w->setPoint.cmdUpdate->click();
        o.shown = box->text();
        o.sent = textsAfter(src->log(), frequency ? "freq " : "volt ");
        return o;
    }

    // The HF calibration's set voltage: Calibrate sends it as the level of
    // the stepped voltage (Return does nothing of its own there).
    Outcome hfSetVoltBox(const QString& typed, Way way)
    {
        auto* opened = OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal");
        if (!opened)
            return {QStringLiteral("the menu did not open the window"), {}};
        frmHighFreqCal& w = *opened;
        typeInto(w.txtSetVolt, typed, way);
        src->clearLog();
        w.cmdAutoCal_Click();
        Outcome o;
        o.shown = w.txtSetVolt->text();
        o.sent = textsAfter(src->log(), "volt:trig ");
        dlg->answers = {false};
        w.reject();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterCalibrationWindows();
    }
    void init()
    {
        setUpCal();
        store->set("Calibration Equipment", "Address0", "0");
        store->set("Calibration Equipment", "Address1", "0");
    }
    void cleanup()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void calibrationBoxTakenAtUse_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<QString>("told");   // how a refusal starts; "" for the box named and the text quoted
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown and sent, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("putsBack");
        struct Case {
            const char* name;
            QString typed, taken;
            QString told = {};
        };
        struct Box {
            const char* name;
            QString refusal;
            BoxEntry entry;
            QList<Case> cases;
            QList<Way> ways{Way::Return, Way::InBox};
            bool putsBack = true;  // a refused box shows its value before again
        };
        const QString zeroVolt = "Invalid DMM voltage reference reading data entry.";
        const QString zeroCurr = "Invalid DMM current reference reading data entry.";
        const QList<Box> boxes{
            {"DMM V reference", "Phase A DMM V Readback",
             [](TestEntryBoxesCalibration* t, const QString& s, Way w) { return t->referenceBox(true, s, w); },
             {{"decimals", "120.12345", "120.123"},
              {"tie", "120.1235", "120.124"},
              {"exponent", "1.2e2", "120.000"},
              {"other separator", "120#5", ""},
              {"letter", "12O", ""},
              {"zero", "0", "", zeroVolt}}},
            {"DMM I reference", "Phase A DMM I Readback",
             [](TestEntryBoxesCalibration* t, const QString& s, Way w) { return t->referenceBox(false, s, w); },
             {{"decimals", "5.0004", "5.000"},
              {"tie", "5.0005", "5.001"},
              {"exponent", "25e-1", "2.500"},
              {"other separator", "5#5", ""},
              {"letter", "5A", ""},
              {"zero", "0.0001", "", zeroCurr}}},
            // Any number but 0 goes to the source, which judges its range.
            {"set point frequency", "Frequency",
             [](TestEntryBoxesCalibration* t, const QString& s, Way w) { return t->setPointBox(true, s, w); },
             {{"decimals", "400.04", "400.0"},
              {"tie", "400.05", "400.1"},
              {"exponent", "4.5e2", "450.0"},
              {"other separator", "400#5", ""},
              {"letter", "4OO", ""}}},
            {"set point voltage", "Voltage",
             [](TestEntryBoxesCalibration* t, const QString& s, Way w) { return t->setPointBox(false, s, w); },
             {{"decimals", "115.249", "115.2"},
              {"exponent", "1.2e2", "120.0"},
              {"other separator", "115#5", ""},
              {"letter", "11S", ""}}},
            {"HF set voltage", "Voltage",
             [](TestEntryBoxesCalibration* t, const QString& s, Way w) { return t->hfSetVoltBox(s, w); },
             {{"decimals", "115.04", "115.0"},
              {"exponent", "1.2e2", "120.0"},
              {"other separator", "115#5", ""},
              {"letter", "11S", ""},
              {"zero", "0.04", "", "ERROR: Set voltage cannot be zero volts."}},
             {Way::InBox},
             false},  // refused, the box keeps the text to be mended
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : b.ways)
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << c.told << b.refusal << typed << c.taken << d << way << b.putsBack;
                    }
    }

    void calibrationBoxTakenAtUse()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(QString, told);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        QFETCH(bool, putsBack);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(this, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            const QString start = told.isEmpty() ? box + ": \"" + typed + "\"" : told;
            QVERIFY2(messages.first().startsWith(start), qPrintable(messages.first()));
            QCOMPARE(o.sent, QStringList{});
            if (putsBack)
                QVERIFY(o.shown != typed);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QCOMPARE(o.sent, QStringList{taken});
    }
};

QTEST_MAIN(TestEntryBoxesCalibration)
#include "tst_entryboxescalibration.moc"

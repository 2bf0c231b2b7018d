// Boxes that hold an instrument's GPIB address or a graph's whole-number
// maximum: the oscilloscope's address of "Select DSO Model", the two DMM
// addresses of the measurement calibration window and the bar graph maxima
// of "Harmonic Data Display Setup". Typed with real key presses on a "."
// and on a "," workstation, ended with Return or left with the focus in the
// box when the window's action takes it: more decimals than the box takes,
// an exponent form, the other notation's separator, a letter and a number
// out of range. A number is what the box then shows, what the settings
// hold and what the window shows when it is opened again, and the
// instrument at that address is the one asked; a text that is no such
// number is refused with one message naming the box, nothing is asked or
// stored, and the value kept before stays.
#include "HeldWindow.h"
#include <calibration/CalibrationWindows.h>
#include <QtTest>
#include "BoxTyping.h"
#include "SomePlacement.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <calibration/frmMcJrs.h>
#include <core/ui/frmSetup.h>
#include <mainwindow/Settings.h>
#include <support/ScopeEmulator.h>
#include <waveforms/frmDSOmdl.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

// QVERIFY in a helper that returns an outcome.
#define QVERIFY2_RET(cond)                                                               \
    do {                                                                                 \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))     \
            return {};                                                                   \
    } while (false)

QString withPoint(QString text) { return text.replace(',', '.'); }

// What became of one entry, with ".".
struct Outcome {
    QString shown;                    // the box after the action
    std::optional<QString> stored;    // the value the settings hold
    std::optional<QString> reopened;  // the box when the window is opened again
    std::optional<QString> asked;     // the addresses of the instruments the action asked
};

// The instrument that kept the value before (7) and the one a taken entry
// names (12).
constexpr int KeptAddress = 7;
constexpr int TypedAddress = 12;

}  // namespace

class TestEntryBoxesAddresses;
using BoxEntry = std::function<Outcome(TestEntryBoxesAddresses*, const QString&, Way)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)

class TestEntryBoxesAddresses : public QObject, CalFixture {
    Q_OBJECT

    // The settings written as the program writes them at its end, then read
    // back into the program's state as at its next start.
    QString storedThenRead(const QString& key)
    {
        gSocketPort = 5025;  // the link's own settings as the program starts with them
        SaveSettings(somePlacement());
        const QString stored = store->values.value("Torvimo/" + key, "<missing>");
        WindowPlacement p = somePlacement();
        bool protection = false;
        gScopeAddress = -1;
        gGraphSettings.YMaximum = {-1, -1};
        ReadSettings(p, protection);
        return stored;
    }

    // "Select DSO Model", address 7 held: typed, Close. When Close kept the
    // dialog open it does so again until an entry is taken there: the
    // address shown entered with Return, then Close.
    Outcome scopeAtClose(const QString& typed, Way way)
    {
        gScopeModel = 4;
        gScopeAddress = KeptAddress;
        Outcome o;
        {
            frmDSOmdl w;
            w.show();
            QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
            typeInto(w.txtDSOAdr, typed, way);
            w.cmdOk->click();
            o.shown = w.txtDSOAdr->text();
            if (w.isVisible()) {
                w.cmdOk->click();
                QVERIFY2_RET(w.isVisible());
                enterShown(w.txtDSOAdr);
                w.cmdOk->click();
            }
            QVERIFY2_RET(!w.isVisible());
        }
        o.stored = storedThenRead("Interface/ScopeAddress");
        frmDSOmdl again;
        o.reopened = again.txtDSOAdr->text();
        return o;
    }

    // "Select DSO Model", address 7 held, an instrument answering at 7 and
    // at 12: typed, Verify. When it asked nothing it asks nothing again
    // until an entry is taken there: the address shown entered with
    // Return, then Verify.
    Outcome scopeAtVerify(const QString& typed, Way way)
    {
        gScopeModel = 4;
        gScopeAddress = KeptAddress;
        ScopeEmulator kept(KeptAddress), named(TypedAddress);
        kept.setModel(ScopeEmulator::Model::OtherScpi);
        named.setModel(ScopeEmulator::Model::OtherScpi);
        frmDSOmdl w;
        w.show();
        QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
        typeInto(w.txtDSOAdr, typed, way);
        bus->clearCalls();
        w.cmdVerify->click();
        Outcome o;
        o.shown = w.txtDSOAdr->text();
        if (kept.received().isEmpty() && named.received().isEmpty()) {
            QVERIFY2_RET(bus->calls().filter("Send").isEmpty());
            w.cmdVerify->click();
            QVERIFY2_RET(bus->calls().filter("Send").isEmpty());
            enterShown(w.txtDSOAdr);
            w.cmdVerify->click();
        }
        QStringList asked;
        if (!kept.received().isEmpty())
            asked << QString::number(KeptAddress);
        if (!named.received().isEmpty())
            asked << QString::number(TypedAddress);
        o.asked = asked.join(' ');
        w.reject();
        return o;
    }

    // The measurement calibration window, the DMM addresses 7 held: typed
    // into the voltage (slot 0) or current (slot 1) DMM's box, the window
    // closed; the settings' address and the box of a new window.
    Outcome dmmAtClose(int slot, const QString& typed, Way way)
    {
        store->set("Calibration Equipment", "Address0", QString::number(KeptAddress));
        store->set("Calibration Equipment", "Address1", QString::number(KeptAddress));
        Outcome o;
        auto box = [slot](frmMcJrs& w) { return slot == 0 ? w.txtGPIBVolt : w.txtGPIBCurr; };
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
            w.show();
            QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
            typeInto(box(w), typed, way);
            w.reject();
            o.shown = box(w)->text();
        }
        o.stored = store->values.value(QStringLiteral("Torvimo/Calibration Equipment/Address%1").arg(slot));
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmMcJrs& again = *static_cast<frmMcJrs*>(heldAgain.get());
        o.reopened = box(again)->text();
        again.reject();
        return o;
    }

    // The same window, a 34401A at 7 and at 12 and the output on: typed,
    // then phase A's Calibrate of that DMM's quantity with its reading from
    // the DMM. When it asked nothing (and sent nothing to the source
    // either) it does so again until an entry is taken there: the address
    // shown entered with Return, then Calibrate.
    Outcome dmmAtCalibrate(int slot, const QString& typed, Way way)
    {
        store->set("Calibration Equipment", "Address0", QString::number(KeptAddress));
        store->set("Calibration Equipment", "Address1", QString::number(KeptAddress));
        store->set("Calibration Equipment", "Shunt Factor", "0.01");
        DmmEmulator kept(KeptAddress), named(TypedAddress);
        for (DmmEmulator* d : {&kept, &named})
            d->setReadings({slot == 0 ? "+1.20000000E+02" : "+3.00000000E-02"});
        bus->setMaxWaitMs(50);
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gPhaseSettings[0].ACVolt = 120;
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->overrideReply("*opc?", "+1");
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
        w.show();
        QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
        QVERIFY2_RET(!w.chkManualVolt->isChecked() && !w.chkManualCurr->isChecked());
        QLineEdit* box = slot == 0 ? w.txtGPIBVolt : w.txtGPIBCurr;
        QPushButton* calibrate = slot == 0 ? w.cmdCalVolt[0] : w.cmdCalCurr[0];
        typeInto(box, typed, way);
        src->clearLog();
        bus->clearCalls();
        calibrate->click();
        Outcome o;
        o.shown = box->text();
        if (kept.received().isEmpty() && named.received().isEmpty()) {
            QVERIFY2_RET(src->log().isEmpty());
            QVERIFY2_RET(bus->calls().filter(QRegularExpression("SendIFC|EnableRemote")).isEmpty());
            calibrate->click();
            QVERIFY2_RET(src->log().isEmpty());
            QVERIFY2_RET(kept.received().isEmpty() && named.received().isEmpty());
            enterShown(box);
            src->clearLog();
            calibrate->click();
        }
        QStringList asked;
        if (!kept.received().isEmpty())
            asked << QString::number(KeptAddress);
        if (!named.received().isEmpty())
            asked << QString::number(TypedAddress);
        o.asked = asked.join(' ');
        // The run the reading started reached the source.
        QVERIFY2_RET(!src->log().filter(slot == 0 ? "cal:meas:volt 120.000" : "cal:meas:curr 3.000").isEmpty());
        return o;
    }

    // "Harmonic Data Display Setup", both graphs "Max =" (300 and 50 held):
    // typed into the absolute (0) or relative (1) maximum, the window
    // closed; closed again when the first close kept it open, which then
    // keeps the maximum held.
    Outcome graphMaximumAtClose(int graph, const QString& typed, Way way)
    {
        gGraphSettings.YScale = {2, 2};
        gGraphSettings.YMaximum = {300, 50};
        gDialogResult = false;
        Outcome o;
        {
            frmSetup w;
            w.show();
            QVERIFY2_RET(QTest::qWaitForWindowExposed(&w));
            typeInto(w.txtScale[size_t(graph)], typed, way);
            w.close();
            o.shown = withPoint(w.txtScale[size_t(graph)]->text());
            if (w.isVisible()) {
                QVERIFY2_RET(!gDialogResult);  // nothing stored by the refused close
                w.close();
            }
            QVERIFY2_RET(!w.isVisible() && gDialogResult);
        }
        o.stored = storedThenRead(QStringLiteral("GraphSettings/YMaximum_%1").arg(graph));
        frmSetup again;
        o.reopened = withPoint(again.txtScale[size_t(graph)]->text());
        again.close();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterCalibrationWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        tearDownCal();
        workstation('.');
    }

    void addressBoxTakenAtUse_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<QString>("box");    // the name a refusal starts with
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, stored, reopened and asked, with "."; empty: refused
        QTest::addColumn<QString>("kept");   // what a refusal leaves, with "."
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        // An address is a whole number 0 to 30 as typed: a fraction is a
        // mistyped address, not one to cut or round.
        const QList<Case> address{{"decimals", "12.5", ""},
                                  {"exponent", "1.2e1", "12"},
                                  {"other separator", "12#0", ""},
                                  {"letter", "1O", ""},
                                  {"out of range", "31", ""}};
        // A maximum is a whole number held to 1 .. 1000.
        const QList<Case> maximum{{"decimals", "12.4", "12"},
                                  {"exponent", "1.2e1", "12"},
                                  {"other separator", "12#5", ""},
                                  {"letter", "1O", ""},
                                  {"out of range", "5000", "1000"},
                                  {"zero", "0", "1"}};
        struct Box {
            const char* name;
            QString refusal, kept;
            BoxEntry entry;
            QList<Case> cases;
        };
        using T = TestEntryBoxesAddresses;
        const QList<Box> boxes{
            {"scope address at Close", "Address", "7",
             [](T* t, const QString& s, Way w) { return t->scopeAtClose(s, w); }, address},
            {"scope address at Verify", "Address", "7",
             [](T* t, const QString& s, Way w) { return t->scopeAtVerify(s, w); }, address},
            {"voltage DMM at Close", "Voltage DMM", "7",
             [](T* t, const QString& s, Way w) { return t->dmmAtClose(0, s, w); }, address},
            {"current DMM at Close", "Current DMM", "7",
             [](T* t, const QString& s, Way w) { return t->dmmAtClose(1, s, w); }, address},
            {"voltage DMM at Calibrate", "Voltage DMM", "7",
             [](T* t, const QString& s, Way w) { return t->dmmAtCalibrate(0, s, w); }, address},
            {"current DMM at Calibrate", "Current DMM", "7",
             [](T* t, const QString& s, Way w) { return t->dmmAtCalibrate(1, s, w); }, address},
            {"absolute maximum", "Absolute Graph Scaling", "300",
             [](T* t, const QString& s, Way w) { return t->graphMaximumAtClose(0, s, w); }, maximum},
            {"relative maximum", "Relative Graph Scaling", "50",
             [](T* t, const QString& s, Way w) { return t->graphMaximumAtClose(1, s, w); }, maximum},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << b.refusal << typed << c.taken << b.kept << d << way;
                    }
    }

    void addressBoxTakenAtUse()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, kept);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(this, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QVERIFY2(sameWordEachTime(messages), qPrintable(messages.join(" | ")));
            QVERIFY2(messages.first().startsWith(box + ": \"" + typed + "\""), qPrintable(messages.first()));
            taken = kept;
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
        QCOMPARE(o.shown, taken);
        if (o.stored)
            QCOMPARE(*o.stored, taken);
        if (o.reopened)
            QCOMPARE(*o.reopened, taken);
        if (o.asked)
            QCOMPARE(*o.asked, taken);
    }
};

QTEST_MAIN(TestEntryBoxesAddresses)
#include "tst_entryboxesaddresses.moc"

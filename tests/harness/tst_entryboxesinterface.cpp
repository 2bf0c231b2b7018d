// The number boxes of the program settings (command, waveform download and
// volt slider delays, the two averaging counts) and of the interface
// dialog (GPIB board ID, IP port). Typed with real key presses on a "." and
// on a "," workstation, ended with Return or left with the focus in the box
// when the window's action takes it: more decimals than the box takes, an
// exponent form, the other notation's separator, a letter and a number out
// of range. A number is what the box then shows, what the per-user settings
// hold and what the window shows when it is opened again after the settings
// were read back; for the averaging counts it is also how often a
// measurement pass reads the source, for the interface boxes the board or
// port the link uses. A text that is no number, or one outside the box's range, is
// refused with one message naming the box; the value held before stays and
// nothing reaches the source with the refused one.
#include "HeldWindow.h"
#include <measurement/MeasurementWindows.h>
#include <QtTest>
#include "BoxTyping.h"
#include "EntryTyping.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <core/CommandServices.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInter.h>
#include <mainwindow/Settings.h>
#include <measurement/frmMeas.h>
#include <platform/Gpib.h>
#include <support/FakeGpibBus.h>
#include <support/LanFixture.h>
#include <support/MemorySettingsStore.h>
#include <functional>
#include <memory>

namespace {

QString withPoint(QString text) { return text.replace(',', '.'); }

// What became of one entry, with ".".
struct SettingOutcome {
    QString shown;               // the box after the action
    QString stored;              // the per-user settings' value after the session
    QString reopened;            // the box of the window opened on the settings read back
    QStringList used;            // the board or port the link used, the readings a pass took
    bool actionWentOn = false;   // the action went on: the window closed at once, the link was tried
};

enum class Action {
    Close,   // the program settings closed / the interface dialog's Close
    Verify,  // the interface dialog's Verify, then Close when it succeeded
};

// The setting's value in the per-user settings, whatever the program calls itself there.
QString settingsValue(const MemorySettingsStore& store, const QString& sectionKey)
{
    for (auto it = store.values.cbegin(); it != store.values.cend(); ++it)
        if (it.key().endsWith('/' + sectionKey))
            return it.value();
    return QStringLiteral("(missing)");
}

// The settings written at the end of the session and read back at the next
// start, the values in force before replaced by ones the reading must undo.
void saveAndReadBack()
{
    SaveSettings(WindowPlacement{});
    gCmdDelay = gArbDownloadDelay = gVSliderDelay = 999;
    gVoltAverage = gCurrAverage = 33;
    gGpibBoard = 6;
    gSocketPort = 1;
    WindowPlacement p;
    bool protection = false;
    ReadSettings(p, protection);
}

// A port in exponent form: 41234 as "4.1234e4".
QString exponentForm(quint16 port)
{
    const QString digits = QString::number(port);
    return digits.left(1) + '.' + digits.mid(1) + 'e' + QString::number(digits.size() - 1);
}

}  // namespace

class TestEntryBoxesInterface;
using BoxEntry = std::function<SettingOutcome(TestEntryBoxesInterface*, const QString&, Way, Action)>;
Q_DECLARE_METATYPE(BoxEntry)
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Action)

class TestEntryBoxesInterface : public QObject, LanFixtureTest {
    Q_OBJECT

    std::unique_ptr<MemorySettingsStore> store;

public:
    // The program settings with known values in force: the box typed, the
    // window closed (its close box after Return; Escape with the focus in
    // the box), once more if it stayed open on a refusal.
    SettingOutcome programSetting(QLineEdit* frmGuiSettings::*box, const QString& key, const QString& typed, Way way,
                                  std::optional<meas::Readout> averaged = std::nullopt)
    {
        gCmdDelay = 25;
        gArbDownloadDelay = 250;
        gVSliderDelay = 40;
        gVoltAverage = 8;
        gCurrAverage = 8;
        SettingOutcome o;
        {
            frmGuiSettings w;
            w.show();
            CHECK_OR_RETURN(QTest::qWaitForWindowExposed(&w), o);
            typeInto(w.*box, typed, way);
            if (way == Way::Return)
                w.close();
            else
                QTest::keyClick(w.*box, Qt::Key_Escape);
            o.shown = withPoint((w.*box)->text());
            o.actionWentOn = !w.isVisible();
            if (w.isVisible())
                w.close();  // refused at the first close: what the box holds now is stored
            CHECK_OR_RETURN(!w.isVisible(), o);
        }
        saveAndReadBack();
        o.stored = settingsValue(*store, key);
        frmGuiSettings again;
        o.reopened = withPoint((again.*box)->text());
        if (averaged)
            o.used << QString::number(readingsOfOnePass(*averaged));
        return o;
    }

    // How often the standard measurement window's pass asks the source for
    // one readout of phase A (once more with each reading averaged).
    int readingsOfOnePass(meas::Readout readout)
    {
        CHECK_OR_RETURN(fx->connect(), -1);
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), -1;
        frmMeas& w = *static_cast<frmMeas*>(heldW.get());
        w.Form_Activate();
        for (size_t k = 0; k < w.chkReadout.size(); ++k)
            w.chkReadout[k]->setChecked(int(k) == meas::indexOf(readout));
        for (int p = 0; p < meas::PhaseCount; ++p)
            w.chkPhase[size_t(p)]->setChecked(p == 0);
        src->clearLog();
        w.MeasData(nullptr);
        const QString asked = readout == meas::Readout::Voltage ? "volt:ac?" : "curr:ac?";
        int n = 0;
        for (const QString& line : src->log())
            n += int(line.count(asked));
        return n;
    }

    // The interface dialog on GPIB, board 2 in force, the emulated source on
    // the fake bus. Close: a Verify on board 2 first, then the board typed
    // and Close. Verify: the board typed, Verify, and Close when the Verify
    // succeeded. Then one command over the link as it stands.
    SettingOutcome boardId(const QString& typed, Way way, Action action)
    {
        FakeGpibBus bus(*src, 1);
        SettingOutcome o;
        CHECK_OR_RETURN(bus.isLoaded(), o);
        gpib::resetDriver();
        gInterfaceType = LinkKind::Gpib;
        gGpibAddress = 1;
        gGpibBoard = 2;
        auto boardsIn = [](const QStringList& calls) {
            QStringList boards;
            for (const QString& c : calls)
                if (c.startsWith("Send ") || c.startsWith("SendIFC ") || c.startsWith("Receive "))
                    boards << c.section(' ', 1, 1);
            return boards;
        };
        {
            frmInter w;
            w.show();
            CHECK_OR_RETURN(QTest::qWaitForWindowExposed(&w), o);
            if (action == Action::Close) {
                w.cmdVerify()->click();
                CHECK_OR_RETURN(w.cmdOk()->isEnabled(), o);
            }
            typeInto(w.txtBoardID(), typed, way);
            bus.clearCalls();
            if (action == Action::Verify)
                w.cmdVerify()->click();
            if (w.cmdOk()->isEnabled())
                w.cmdOk()->click();
            o.shown = withPoint(w.txtBoardID()->text());
            o.actionWentOn = !bus.calls().isEmpty();
            o.used = boardsIn(bus.calls());
            if (!w.unloaded())
                w.cmdCancel()->click();
        }
        bus.clearCalls();
        SendCommand(0, "volt 99");
        o.used += boardsIn(bus.calls());
        saveAndReadBack();
        o.stored = settingsValue(*store, "Interface/GPIB_Board");
        frmInter again;
        o.reopened = withPoint(again.txtBoardID()->text());
        return o;
    }

    // The interface dialog on the LAN, the emulated source's port in force.
    // As for the board: Close after a Verify, or Verify then Close; then
    // one command over the link as it stands.
    SettingOutcome ipPort(const QString& typed, Way way, Action action)
    {
        gInterfaceType = LinkKind::Lan;
        gIpAddress = "127.0.0.1";
        gSocketPort = tcp->port();
        SettingOutcome o;
        {
            frmInter w;
            w.show();
            CHECK_OR_RETURN(QTest::qWaitForWindowExposed(&w), o);
            if (action == Action::Close) {
                w.cmdVerify()->click();
                CHECK_OR_RETURN(w.cmdOk()->isEnabled(), o);
                ports().lanSocket.close();  // Close connects afresh
            }
            typeInto(w.txtIPPort(), typed, way);
            src->clearLog();
            if (action == Action::Verify)
                w.cmdVerify()->click();
            if (w.cmdOk()->isEnabled())
                w.cmdOk()->click();
            o.shown = withPoint(w.txtIPPort()->text());
            o.actionWentOn = !src->log().isEmpty() || ports().lanSocket.state() != LanState::Closed;
            if (ports().lanSocket.state() == LanState::Connected)
                o.used << QString::number(ports().lanSocket.socket()->peerPort());
            if (!w.unloaded())
                w.cmdCancel()->click();
        }
        saveAndReadBack();
        o.stored = settingsValue(*store, "Interface/SocketPort");
        frmInter again;
        o.reopened = withPoint(again.txtIPPort()->text());
        return o;
    }

private slots:
    void initTestCase() { RegisterMeasurementWindows(); }
    void init()
    {
        QVERIFY(setUpFixture());
        store = std::make_unique<MemorySettingsStore>();
        gSocketPort = 5025;  // as the settings read at start leave it
    }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        store.reset();
        tearDownFixture();
        workstation('.');
    }

    void interfaceBoxTakenAtUse_data()
    {
        QTest::addColumn<BoxEntry>("entry");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("box");    // the name a refusal starts with
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, stored, reopened and used, with "."; empty: refused
        QTest::addColumn<QString>("kept");   // what a refusal leaves, with "."
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Box {
            const char* name;
            QString refusal, kept;
            BoxEntry entry;
            QList<Action> actions;
            QList<Case> cases;
        };
        auto setting = [](QLineEdit* frmGuiSettings::*box, const char* key,
                          std::optional<meas::Readout> averaged = std::nullopt) {
            return [box, key, averaged](TestEntryBoxesInterface* t, const QString& s, Way w, Action) {
                return t->programSetting(box, key, s, w, averaged);
            };
        };
        // The port of the emulated source: "{p}" in a typed text, "{pe}" its exponent form.
        const QList<Case> delayCases{{"decimals, tie to even", "12.5", "12"},
                                     {"decimals", "13.56", "14"},
                                     {"exponent", "1.25e2", "125"},
                                     {"negative", "-5", "-5"},
                                     {"other separator", "12#5", ""},
                                     {"letter", "1O", ""},
                                     {"out of range", "40000", ""}};
        const QList<Case> averageCases{{"decimals", "3.6", "4"},
                                       {"decimals, tie to even", "4.5", "4"},
                                       {"exponent", "1.6e1", "16"},
                                       {"other separator", "3#6", ""},
                                       {"letter", "x", ""},
                                       {"out of range", "65", ""},
                                       {"none", "0", ""}};
        const QList<Box> boxes{
            {"command delay", "Command delay", "25", setting(&frmGuiSettings::txtCmdDelay, "Interface/CmdDelay"),
             {Action::Close}, delayCases},
            {"waveform delay", "Waveform Download delay", "250",
             setting(&frmGuiSettings::txtArbDelay, "Interface/ArbDownload_Delay"), {Action::Close}, delayCases},
            {"slider delay", "Volt Slider delay", "40",
             setting(&frmGuiSettings::txtVSlider, "Interface/VSlider_Delay"), {Action::Close}, delayCases},
            {"V averages", "No of V measurement readings", "8",
             setting(&frmGuiSettings::txtVMeasAvg, "Measurements/VoltAverage", meas::Readout::Voltage), {Action::Close}, averageCases},
            {"A averages", "No of A, W, VA measurement readings", "8",
             setting(&frmGuiSettings::txtCMeasAvg, "Measurements/CurrentAverage", meas::Readout::Current), {Action::Close}, averageCases},
            {"board ID", "Board ID", "2",
             [](TestEntryBoxesInterface* t, const QString& s, Way w, Action a) { return t->boardId(s, w, a); },
             {Action::Verify, Action::Close},
             {{"decimals", "3.0", "3"},
              {"fraction", "3.4", ""},
              {"exponent", "0.3e1", "3"},
              {"other separator", "3#0", ""},
              {"letter", "3O", ""},
              {"out of range", "8", ""},
              {"negative", "-1", ""}}},
            {"IP port", "IP Port", "{p}",
             [](TestEntryBoxesInterface* t, const QString& s, Way w, Action a) { return t->ipPort(s, w, a); },
             {Action::Verify, Action::Close},
             {{"decimals", "{p}.0", "{p}"},
              {"fraction", "{p}.4", ""},
              {"exponent", "{pe}", "{p}"},
              {"other separator", "{p}#0", ""},
              {"letter", "{p}x", ""},
              {"out of range", "65536", ""},
              {"none", "0", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Action action : b.actions)
                    for (Way way : {Way::Return, Way::InBox})
                        for (const Case& c : b.cases) {
                            QString typed = typedOn(c.typed, d);
                            QTest::addRow("%s, %s, %s%s, '%c'", b.name, c.name,
                                          way == Way::Return ? "Return" : "in the box",
                                          b.actions.size() < 2 ? ""
                                          : action == Action::Verify ? ", Verify"
                                                                     : ", Close",
                                          d.toLatin1())
                                << b.entry << action << b.refusal << typed << c.taken << b.kept << d << way;
                        }
    }

    void interfaceBoxTakenAtUse()
    {
        QFETCH(BoxEntry, entry);
        QFETCH(Action, action);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, kept);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        const QString port = QString::number(tcp->port());
        QString pe = exponentForm(tcp->port());
        pe.replace('.', decimal);
        typed.replace("{pe}", pe).replace("{p}", port);
        taken.replace("{p}", port);
        kept.replace("{p}", port);
        workstation(decimal);
        dlg->shown.clear();
        const SettingOutcome o = entry(this, typed, way, action);
        if (QTest::currentTestFailed())
            return;
        // A successful Verify reports the source it found; that is no refusal.
        QStringList messages = dlg->messages();
        messages.removeIf([](const QString& m) { return m.startsWith("Found : "); });
        const bool refused = taken.isEmpty();
        if (refused) {
            QVERIFY2(sameWordEachTime(messages), qPrintable(messages.join(" | ")));
            QVERIFY2(messages.first().startsWith(box + ": \"" + typed + "\""), qPrintable(messages.first()));
            taken = kept;
            // Refused with the focus in the box, the action stopped there.
            // Refused before with Return, it stops the link's Verify and
            // Close, which read the box whatever it shows, with the same
            // word; the program settings' close stores the value in force
            // the box shows again, which it leaves as it is.
            if (way == Way::InBox || box == "Board ID" || box == "IP Port")
                QVERIFY(!o.actionWentOn);
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        }
        QCOMPARE(o.shown, taken);
        QCOMPARE(o.stored, taken);
        QCOMPARE(o.reopened, taken);
        for (const QString& used : o.used)
            QCOMPARE(used, taken);
    }
};

QTEST_MAIN(TestEntryBoxesInterface)
#include "tst_entryboxesinterface.moc"

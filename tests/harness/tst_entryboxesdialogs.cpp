// The configuration dialog's user limits and relay hold-off, and the
// transient list window's repeat count and start phase. Typed with real key
// presses on a "." and on a "," workstation, ended with Return or left with
// the focus in the box when Close or File Save takes it: more decimals than
// the box shows, an exponent form, the other notation's separator, a letter
// and a number beyond the box's limits. A number taken is what is stored
// (the settings and the list file with "."), what the window shows when it
// is opened again, and what the source then receives; a text that is no
// number stores and sends nothing.
#include "HeldWindow.h"
#include <QtTest>
#include "BoxTyping.h"
#include "SomePlacement.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <mainwindow/Settings.h>
#include <mainwindow/frmConfig.h>
#include <core/NumberEntry.h>
#include <support/LanFixture.h>
#include <support/MemorySettingsStore.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrnstList.h>
#include "../transients/ListFixture.h"
#include <memory>

namespace {

QString withPoint(QString text) { return text.replace(',', '.'); }

// In a row: the hold-off refused, told naming the box (the text follows
// from what was typed).
const QString kHoldoffRefused = QStringLiteral("<hold-off refused>");

// The configuration dialog's boxes in the rows.
enum class ConfigBox {
    AcLowLimit,    // txtSoft 3, "AC Volt Limit (low range)", settings key VACLow
    FreqMinLimit,  // txtSoft 1, "Lower Freq Limit", settings key FreqMin
    Holdoff,       // txtRelayHoldoff, milliseconds
};

// The transient list window's boxes in the rows.
enum class ListBox { Repeat, Phase };

}  // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(ConfigBox)
Q_DECLARE_METATYPE(ListBox)

class TestEntryBoxesDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir dir;


    // What the source has received once everything sent so far has arrived.
    static QStringList received(LanFixture& fx)
    {
        Query(0, "*opc?", 1);
        QStringList l = fx.src.log();
        l.removeAll("*opc?");
        return l;
    }

    // The list window with a one-step voltage list on phase A, the start
    // phase chosen, the repeat count 3 and the start phase 30 saved in a
    // file that Save then writes again.
    frmTrnstList* openList(ListFixture& fx, const QString& path)
    {
        auto* w = OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList");
        if (!w)
            return w;
        w->resize(900, 560);
        w->Form_Activate();
        QApplication::setActiveWindow(w);
        w->setCell(1, 1, "0.5");
        w->setCell(1, 4, "120");
        w->setCell(1, 5, "max");
        w->setCell(1, 6, "SINUSOID");
        w->setCell(1, 13, "0");
        w->optPhaseAngle[1]->click();  // "Start at:"
        typeInto(w->txtRepeat, "3", Way::Return);
        typeInto(w->txtPhaseAngle, "30", Way::Return);
        fx.dlg->files.push_back(path);
        w->mnuFAs_Click();
        fx.clearLog();
        fx.dlg->shown.clear();
        return w;
    }

    // The repeat count and the start phase the list file holds, with ".".
    static QStringList fileBoxes(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
        return {lines.value(1).section(',', 0, 0), lines.value(2)};
    }

    // The list run's count and start phase the source received.
    static QStringList runSends(ListFixture& fx, frmTrnstList& w, ListBox box)
    {
        fx.clearLog();
        w.mnuTRun->trigger();
        return textsAfter(fx.log(), box == ListBox::Phase ? ":trig:sync:phas " : ";:list:coun ");
    }

private slots:
    void initTestCase() { RegisterTransientsWindows(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        workstation('.');
    }

    void configBoxTakenAtClose_data()
    {
        QTest::addColumn<ConfigBox>("box");
        QTest::addColumn<QString>("typed");    // "." as the workstation's character, "#" the other one
        QTest::addColumn<QString>("taken");    // the box in the reopened dialog, with "."
        QTest::addColumn<QString>("stored");   // the settings' text (limits) or the hold-off in force (ms)
        QTest::addColumn<QString>("sent");     // the hold-off the source received; empty: nothing
        QTest::addColumn<QString>("message");  // the one message shown; empty: none
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        const QString changed = "Warning. Program made changes to User Limits\r\nto avoid conflicts !";
        const auto notANumber = [](const char* name) {
            return QString("Sorry. User data entry error.\r\n%1 is not a number.\r\nWindow will not close.").arg(name);
        };
        struct Case {
            const char* name;
            QString typed, taken, stored, sent, message;
        };
        struct Box {
            const char* name;
            ConfigBox box;
            QList<Case> cases;
        };
        const QList<Box> boxes{
            // The limits as the fields show them, to one decimal: the
            // settings keep that decimal for the next session.
            {"AC low-range limit", ConfigBox::AcLowLimit,
             {{"decimals", "120.25", "120.3", "120.3", "", ""},
              {"exponent", "1.2e2", "120.0", "120", "", ""},
              {"other separator", "120#5", "130.0", "130", "", notANumber("AC Volt Limit (low range)")},
              {"letter", "12O", "130.0", "130", "", notANumber("AC Volt Limit (low range)")},
              {"out of range", "200.5", "150.0", "150", "", changed}}},
            {"lower frequency limit", ConfigBox::FreqMinLimit,
             {{"decimals", "55.55", "55.6", "55.6", "", ""},
              {"exponent", "5.5e1", "55.0", "55", "", ""},
              {"other separator", "55#5", "50.0", "50", "", notANumber("Lower Freq Limit")},
              {"letter", "5S", "50.0", "50", "", notANumber("Lower Freq Limit")},
              {"out of range", "40.5", "45.0", "45", "", changed}}},
            // Whole milliseconds; a text refused puts the value in force
            // back with a word naming the box, and Close stores and sends
            // nothing until a hold-off is taken.
            {"relay hold-off", ConfigBox::Holdoff,
             {{"decimals", "12.9", "12", "12", "0.012", ""},
              {"exponent", "1.25e1", "12", "12", "0.012", ""},
              {"other separator", "12#9", "100", "100", "", kHoldoffRefused},
              {"letter", "1O", "100", "100", "", kHoldoffRefused},
              {"out of range", "1001", "100", "100", "", kHoldoffRefused}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases)
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name, way == Way::Return ? "Return" : "in the box",
                                      d.toLatin1())
                            << b.box << typedOn(c.typed, d) << c.taken << c.stored << c.sent << c.message << d << way;
    }

    void configBoxTakenAtClose()
    {
        QFETCH(ConfigBox, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        QFETCH(QString, message);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        MemorySettingsStore store;
        LanFixture fx;
        workstation(decimal);
        QVERIFY(fx.tcp->port() != 0);
        QVERIFY(fx.connect());
        gFirmwareRev = 1.05f;
        gFreqMax = 1200;
        gFreqMin = 45;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        gCurrentLimit = 10;
        gRelayHoldoff = 100;
        gUserLimits = {1000, 50, 250, 130, 300, 150, -300, -150, 0};
        gAllowedModes = {true, false, true};
        const std::array<float, 9> limitsBefore = gUserLimits;
        const auto field = [box](frmConfig& d) {
            return box == ConfigBox::Holdoff       ? d.txtRelayHoldoff
                   : box == ConfigBox::AcLowLimit ? d.txtSoft[3]
                                                  : d.txtSoft[1];
        };
        const bool refusedHoldoff = message == kHoldoffRefused;
        if (refusedHoldoff)
            message = QStringLiteral("Relay Holdoff: ") +
                      (AcceptEntry(typed, QStringLiteral("0.##########"), decimal)
                           ? QStringLiteral("\"%1\" is outside 0 to 1000.").arg(typed)
                           : EntryRefusal(typed, decimal));
        {
            frmConfig d;
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            fx.src.clearLog();
            typeInto(field(d), typed, way);
            QTRY_VERIFY(field(d)->hasFocus());
            d.cmdOk->click();
            // A hold-off refused with Return is told again by the Close it stops.
            QStringList told = message.isEmpty() ? QStringList{} : QStringList{message};
            if (refusedHoldoff && way == Way::Return)
                told << message;
            QCOMPARE(fx.dlg.messages(), told);
            const bool refusedLimit = message.startsWith("Sorry");
            QCOMPARE(d.isVisible(), refusedLimit || refusedHoldoff);
            if (refusedLimit) {
                QVERIFY(gUserLimits == limitsBefore);
                QCOMPARE(field(d)->text(), typed);  // left as typed, to be mended
            }
            if (box == ConfigBox::Holdoff && way == Way::Return)
                QCOMPARE(withPoint(field(d)->text()), taken);
            const QStringList holds = textsAfter(received(fx), "pons:relay:hold ");
            QCOMPARE(holds, sent.isEmpty() ? QStringList{} : QStringList{sent});
        }
        if (box == ConfigBox::Holdoff) {
            QCOMPARE(QString::number(gRelayHoldoff), stored);
        } else {
            // The settings as the session ends, read again as the next one
            // starts (the link's own port is one the settings would refuse).
            gSocketPort = 5025;
            SaveSettings(somePlacement());
            const QString key = box == ConfigBox::AcLowLimit ? "VACLow" : "FreqMin";
            QCOMPARE(store.values.value("Torvimo/UserLimits/" + key), stored);
            gUserLimits = {};
            fx.dlg.shown.clear();
            WindowPlacement p = somePlacement();
            bool protection = false;
            const QStringList unread = ReadSettings(p, protection);
            QVERIFY2(unread.isEmpty(), qPrintable(unread.join(", ")));
            QCOMPARE(fx.dlg.messages(), QStringList{});
        }
        frmConfig again;
        QCOMPARE(withPoint(field(again)->text()), taken);
        QCOMPARE(field(again)->text(), QString(taken).replace('.', decimal));
        again.cmdCancel->click();
    }

    void listBoxTakenAtSave_data()
    {
        QTest::addColumn<ListBox>("box");
        QTest::addColumn<QString>("typed");  // "." as the workstation's character, "#" the other one
        QTest::addColumn<QString>("taken");  // saved, reopened and run, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Box {
            const char* name;
            ListBox box;
            QList<Case> cases;
        };
        const QList<Box> boxes{
            {"repeat", ListBox::Repeat,
             {{"decimals", "4.5", "4"},
              {"exponent", "2.5e1", "25"},
              {"other separator", "4#5", ""},
              {"letter", "1O", ""},
              {"out of range", "100000", "99999"}}},
            {"start phase", ListBox::Phase,
             {{"decimals", "45.25", "45.3"},
              {"exponent", "4.5e1", "45.0"},
              {"other separator", "45#5", ""},
              {"letter", "4S", ""},
              {"out of range", "-400", "-360.0"}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : b.cases)
                        QTest::addRow("%s, %s, %s, '%c'", b.name, c.name, way == Way::Return ? "Return" : "in the box",
                                      d.toLatin1())
                            << b.box << typedOn(c.typed, d) << c.taken << d << way;
    }

    void listBoxTakenAtSave()
    {
        QFETCH(ListBox, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        ListFixture fx;
        workstation(decimal);
        const QString path = dir.filePath("boxes.trl");
        QFile::remove(path);
        const bool phase = box == ListBox::Phase;
        const QString kept = phase ? "30.0" : "3";
        {
            const HeldWindow held(openList(fx, path));
            QVERIFY2(held, "the menu did not open the list window");
            auto* w = static_cast<frmTrnstList*>(held.get());
            QCOMPARE(fileBoxes(path), (QStringList{"3", "30"}));
            QLineEdit* b = phase ? w->txtPhaseAngle : w->txtRepeat;
            typeInto(b, typed, way);
            QTRY_VERIFY(b->hasFocus());
            w->mnuFSave->trigger();
            const QStringList messages = fx.dlg->messages();
            if (taken.isEmpty()) {
                // Told, and told again by the Save it stops when Return
                // refused it before: the file keeps what it held.
                QVERIFY2(sameWordEachTime(messages), qPrintable(messages.join(" | ")));
                QVERIFY2(messages.first().startsWith(QString(phase ? "Start at" : "Repeat") + ": \"" + typed + "\""),
                         qPrintable(messages.first()));
                taken = kept;
            } else {
                QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
            }
            QCOMPARE(withPoint(b->text()), taken);
            QCOMPARE(fx.log(), QStringList{});
        }
        // The file holds the number as "." text (the phase as its shortest
        // form), whatever the workstation.
        const QString inFile = phase ? QString::number(taken.toDouble()) : taken;
        QCOMPARE(fileBoxes(path).value(phase ? 1 : 0), inFile);
        // Opened again: shown as typed then, and run with it.
        fx.dlg->shown.clear();
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
        QVERIFY2(heldAgain, "the menu did not open the list window");
        auto* again = static_cast<frmTrnstList*>(heldAgain.get());
        again->Form_Activate();
        fx.dlg->files.push_back(path);
        again->mnuFOpen_Click();
        QLineEdit* b = phase ? again->txtPhaseAngle : again->txtRepeat;
        QCOMPARE(b->text(), QString(taken).replace('.', decimal));
        QCOMPARE(runSends(fx, *again, box), QStringList{taken});
        QCOMPARE(fx.dlg->messages(), QStringList{});
    }

    // A list file's count and start phase are shown as the same number
    // typed would be, held to the boxes' limits, so the window shows what a
    // run then sends.
    void listBoxLoadedAsTyped_data()
    {
        QTest::addColumn<ListBox>("box");
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown and run, with "."
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char* name;
            ListBox box;
            const char* inFile;
            const char* taken;
        } cases[] = {
            {"repeat 0", ListBox::Repeat, "0", "1"},
            {"repeat below 0", ListBox::Repeat, "-5", "1"},
            {"repeat fraction", ListBox::Repeat, "2.5", "2"},
            {"phase decimals", ListBox::Phase, "45.25", "45.3"},
            // Rounded from the file's digits, as the same text typed: the
            // single nearest 45.35 lies below it.
            {"phase half", ListBox::Phase, "45.35", "45.4"},
            {"phase half below 0", ListBox::Phase, "-12.45", "-12.5"},
            {"phase exponent", ListBox::Phase, "4.5E1", "45.0"},
            {"phase beyond 360", ListBox::Phase, "400", "360.0"},
            {"phase below -360", ListBox::Phase, "-720.5", "-360.0"},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, '%c'", c.name, d.toLatin1())
                    << c.box << QString(c.inFile) << QString(c.taken) << d;
    }

    void listBoxLoadedAsTyped()
    {
        QFETCH(ListBox, box);
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        ListFixture fx;
        workstation(decimal);
        const QString path = dir.filePath("loaded.trl");
        QFile::remove(path);
        {
            const HeldWindow first(openList(fx, path));
            QVERIFY2(first, "the menu did not open the list window");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
        file.close();
        if (box == ListBox::Phase) {
            lines[2] = inFile;
        } else {
            QStringList options = lines[1].split(',');
            options[0] = inFile;
            lines[1] = options.join(',');
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join("\r\n").toUtf8());
        file.close();

        const HeldWindow held(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
        QVERIFY2(held, "the menu did not open the list window");
        auto* w = static_cast<frmTrnstList*>(held.get());
        w->Form_Activate();
        fx.dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(fx.dlg->messages(), QStringList{});
        QLineEdit* b = box == ListBox::Phase ? w->txtPhaseAngle : w->txtRepeat;
        QCOMPARE(b->text(), QString(taken).replace('.', decimal));
        QCOMPARE(runSends(fx, *w, box), QStringList{taken});
        QCOMPARE(b->text(), QString(taken).replace('.', decimal));
    }
};

QTEST_MAIN(TestEntryBoxesDialogs)
#include "tst_entryboxesdialogs.moc"

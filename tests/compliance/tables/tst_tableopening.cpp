// How each test-table window opens and becomes active on a linked source:
// the pointer while it opens, the first library entry with user libraries
// listed, and the settling time a serial source gets at activation.
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/Library.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <support/LanFixture.h>
#include <support/Slowdown.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <QCloseEvent>
#include <QTimer>
#include <platform/Clock.h>
#include <compliance/tables/TableRun.h>
#include <memory>
#include <optional>

using namespace tables;

Q_DECLARE_METATYPE(LinkKind)

namespace {

ProfileBinding bindingOf(const QString& window)
{
    for (const ProfileBinding& b : TableProfiles())
        if (b.data->windowName == window)
            return b;
    return {};
}

// A single-phase AC source at 400 Hz without the advanced-features option:
// the window's exchanges are the list defaults and the error queue.
void plainSource(LinkKind link)
{
    gInterfaceType = link;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gFrequency = 400;
    gOptions[Option::Advanced] = false;
    gCmdDelay = 0;
    gDecimalChar = '.';
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

// Links the program to the emulated source on the given link; false when
// the link could not be set up.
bool linkTo(LanFixture& fx, LinkKind link)
{
    if (link == LinkKind::Rs232) {
        if (!fx.startSerial())
            return false;
        gCommPort = 2;
        gHandshake = false;
        ports().serialPort.setPortNumber(2);
    } else {
        if (fx.tcp->port() == 0 || !fx.connect(false))
            return false;
    }
    plainSource(link);
    return true;
}

}  // namespace

class TestTableOpening : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetTableSettingsForTests();
    }

    // Only the DO-160 and ABD0100.1.8 windows show the hourglass while they
    // load; the others leave the pointer as it is. The window its menu item
    // opens is then shown and activated: a read-back of the source's set-up
    // there shows its own busy pointer (the program's pointer as the main
    // window shows it), and the activation's last error read goes out with
    // the normal pointer, as after any read-back.
    void pointerWhileOpening_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("busy");
        QTest::newRow("DO-160") << "frmDO160Tables" << true;
        QTest::newRow("ABD0100.1.8") << "frmABD010018Tables" << true;
        QTest::newRow("MIL-STD-704") << "frmMS704_Tables" << false;
        QTest::newRow("A350") << "frmABD_A350Tables" << false;
        QTest::newRow("AMD24") << "frmAMD24_Tables" << false;
        QTest::newRow("B787") << "frmB787_Tables" << false;
    }
    void pointerWhileOpening()
    {
        QFETCH(QString, window);
        QFETCH(bool, busy);
        const ProfileBinding b = bindingOf(window);
        QVERIFY2(b.data, qPrintable(window));
        LanFixture fx;
        QVERIFY(linkTo(fx, LinkKind::Lan));
        QuickWaitClock clock;
        ui::Hooks hooks;
        hooks.busyPointer = [](bool on) {
            if (on)
                QApplication::setOverrideCursor(Qt::WaitCursor);
            else
                while (QApplication::overrideCursor())
                    QApplication::restoreOverrideCursor();
        };
        ui::SetHooks(hooks);
        const auto noHooks = qScopeGuard([] { ui::SetHooks({}); });
        gMonitorCommands = true;
        BusTrace::instance().load();
        // The pointer as each command of the opening goes out: while the
        // window loads (before it is shown), and at its activation.
        QList<bool> atLoad, atActivation;
        const QMetaObject::Connection c = connect(
            &BusTrace::instance(), &BusTrace::lineAdded, this, [&atLoad, &atActivation, window](const QString& line) {
                // Choosing the test frequency shows its own hourglass;
                // replies are no commands.
                if (line.startsWith("freq:slew") || line.startsWith("<--"))
                    return;
                bool shown = false;
                for (QWidget* t : QApplication::topLevelWidgets())
                    shown = shown || (t->objectName() == window && t->isVisible());
                const QCursor* cur = QApplication::overrideCursor();
                (shown ? atActivation : atLoad) << (cur && cur->shape() == Qt::WaitCursor);
            });
        QTemporaryDir lib;
        {
            const TablesOpened wOpened(b, lib.path(), 0);
            QVERIFY(wOpened);
            disconnect(c);
            QVERIFY(!atLoad.isEmpty());
            QVERIFY2(!atLoad.contains(!busy), qPrintable(window));
            // The activation: its read-back (when it has one) under the
            // busy pointer, its error read last, under the normal one.
            QVERIFY(!atActivation.isEmpty());
            QCOMPARE(atActivation.last(), false);
            QVERIFY2(!atActivation.mid(0, atActivation.size() - 1).contains(false), qPrintable(window));
            QVERIFY(!QApplication::overrideCursor());
        }
        gMonitorCommands = false;
    }

    // With user libraries listed, only the DO-160 window selects the list's
    // first entry (and loads its table) before the entry it opens on; the
    // others select that entry alone. A first entry whose folder lacks the
    // table is then never read.
    void firstEntryWithUserLibraries_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("firstEntryRead");
        QTest::newRow("DO-160") << "frmDO160Tables" << true;
        QTest::newRow("ABD0100.1.8") << "frmABD010018Tables" << false;
        QTest::newRow("MIL-STD-704") << "frmMS704_Tables" << false;
        QTest::newRow("A350") << "frmABD_A350Tables" << false;
        QTest::newRow("AMD24") << "frmAMD24_Tables" << false;
        QTest::newRow("B787") << "frmB787_Tables" << false;
    }
    void firstEntryWithUserLibraries()
    {
        QFETCH(QString, window);
        QFETCH(bool, firstEntryRead);
        const ProfileBinding b = bindingOf(window);
        QVERIFY2(b.data, qPrintable(window));
        ResetSourceStateForTests();
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        gAppTitle = "Torvimo";
        plainSource(LinkKind::None);
        QTemporaryDir lib;
        const QDir dir(lib.path());
        // The first entry's folder is there but holds no table; the user
        // library the window opens on is not there at all (its defaults).
        QVERIFY(dir.mkpath(b.data->builtInRevisions.first()));
        QFile f(dir.filePath(UserLibrariesFile(*b.data)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("MyLibrary\r\n");
        f.close();
        const int stored = int(b.data->builtInRevisions.size());
        const TablesOpened wOpened(b, lib.path(), stored);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        auto* list = w.findChild<QComboBox*>("cmbAirFrame");
        QCOMPARE(list->count(), stored + 1);
        QCOMPARE(dlg.messages().contains("Load FAILED"), firstEntryRead);
        if (!firstEntryRead)
            QCOMPARE(list->currentText(), QString("MyLibrary"));
    }

    // The windows that show the settings on hand at activation (they do not
    // read them from the source again) give a serial source 0.5 s before
    // they go on; on LAN they go on at once.
    void serialSettleAtActivation_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<LinkKind>("link");
        QTest::addColumn<bool>("settles");
        for (const char* name : {"frmMS704_Tables", "frmABD_A350Tables", "frmAMD24_Tables", "frmB787_Tables"}) {
            QTest::addRow("%s, serial", name) << QString(name) << LinkKind::Rs232 << true;
            QTest::addRow("%s, LAN", name) << QString(name) << LinkKind::Lan << false;
        }
    }
    void serialSettleAtActivation()
    {
        QFETCH(QString, window);
        QFETCH(LinkKind, link);
        QFETCH(bool, settles);
        const ProfileBinding b = bindingOf(window);
        QVERIFY2(b.data, qPrintable(window));
        LanFixture fx(link == LinkKind::Lan ? LanFixture::Start::Lan : LanFixture::Start::Nothing);
        QVERIFY(linkTo(fx, link));
        QuickWaitClock clock;
        QTemporaryDir lib;
        const TablesOpened wOpened(b, lib.path(), 0);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        // The time of day when the activation asks for the source's errors,
        // its first exchange.
        gMonitorCommands = true;
        BusTrace::instance().load();
        std::optional<double> asked;
        const QMetaObject::Connection c =
            connect(&BusTrace::instance(), &BusTrace::lineAdded, this, [&asked, &clock](const QString& line) {
                if (!asked && line.startsWith("syst:err?"))
                    asked = clock.secondsSinceMidnight();
            });
        const double start = clock.secondsSinceMidnight();
        w.Form_Activate();
        disconnect(c);
        gMonitorCommands = false;
        QVERIFY(asked);
        // The activation's own work before that exchange takes several
        // times as long where the build is slower (the sanitizers): the
        // bounds on it are that many times as wide there.
        const double passed = *asked - start;
        const double own = 0.5 * Slowdown();
        if (settles)
            QVERIFY2(passed >= 0.5, qPrintable(QString::number(passed)));
        else
            QVERIFY2(passed < own, qPrintable(QString::number(passed)));
        QVERIFY2(passed < 0.5 + own, qPrintable(QString::number(passed)));
    }

    // Closed in the read-back of a later activation (its return from
    // another window) over a late link, the window stops the read-back at
    // its next line, as a close in its opening does: past the close the
    // source receives only the window's closing steps (the list defaults
    // and the error read), and the window goes. Both windows that re-read
    // the source at activation.
    void closeInALaterActivationStopsItsReadBack_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("DO-160") << "frmDO160Tables";
        QTest::newRow("ABD0100.1.8") << "frmABD010018Tables";
    }
    void closeInALaterActivationStopsItsReadBack()
    {
        QFETCH(QString, window);
        const ProfileBinding b = bindingOf(window);
        QVERIFY(b.data && b.data->rereadSourceAtActivation);
        LanFixture fx(LanFixture::Start::Lan);
        QVERIFY(linkTo(fx, LinkKind::Lan));
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        QTemporaryDir lib;
        const TablesOpened wOpened(b, lib.path(), 0);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::qWait(50);
        fx.src.setReplyDelay(30);
        fx.src.clearLog();
        // The close box, as the window system brings it, in the wait after
        // the read-back's first line.
        qsizetype atClose = -1;
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (Clock::eventPassDepth() == 0 || fx.src.log().isEmpty())
                return;
            press.stop();
            atClose = fx.src.log().size();
            QCloseEvent e;
            QSpontaneKeyEvent::setSpontaneous(&e);
            QCoreApplication::instance()->notify(w.windowHandle(), &e);
        });
        const QPointer<frmTestTables> shown(&w);
        press.start();
        w.activateWindow();
        // The window may be deleted by its close once the read-back has ended.
        QTRY_VERIFY_WITH_TIMEOUT(atClose >= 0 && (!shown || !shown->isVisible()), 15000);
        QStringList closing = ListDefaultCommands(RunSource::fromSourceState(b.data->steps), b.data->steps);
        closing << "syst:err?";
        QTRY_COMPARE(fx.src.log().mid(atClose), closing);
        QTest::qWait(100);
        QCOMPARE(fx.src.log().mid(atClose), closing);
    }

    // Activated again beside a run in progress, a window sends nothing: no
    // read-back of the source's settings, no error-queue read.
    void activationBesideARunSendsNothing_data()
    {
        QTest::addColumn<QString>("window");
        for (const ProfileBinding& b : TableProfiles())
            QTest::newRow(qPrintable(b.data->windowName)) << b.data->windowName;
    }
    void activationBesideARunSendsNothing()
    {
        QFETCH(QString, window);
        const ProfileBinding b = bindingOf(window);
        QVERIFY2(b.data, qPrintable(window));
        LanFixture fx(LanFixture::Start::Lan);
        QVERIFY(linkTo(fx, LinkKind::Lan));
        QuickWaitClock clock;
        QTemporaryDir lib;
        const TablesOpened wOpened(b, lib.path(), 0);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.Form_Activate();
        QVERIFY(fx.src.waitForLog(1));  // alone, it reads the source
        QTest::qWait(50);
        fx.src.clearLog();
        {
            const RunScope run;
            w.Form_Activate();
        }
        QTest::qWait(100);
        QCOMPARE(fx.src.log(), QStringList{});
    }
};

QTEST_MAIN(TestTableOpening)
#include "tst_tableopening.moc"

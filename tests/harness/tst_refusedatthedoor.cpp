// Beside another window's run an action that talks to the source is refused
// whole at its door: none of its code runs, nothing of it reaches the
// source, no widget of any window and no stored source value changes, and
// the window the operator acted in (not the main window's status bar for
// another window) says why until the run ends.
//
// The runs are real ones over a LAN link whose replies come late, the press
// made from inside the run's wait for a reply (as BesideARun.h does for the
// program-wide table); the front panel's lock box is also tried on GPIB.
#include "BesideARun.h"
#include <core/SourceOwner.h>
#include <core/UiHooks.h>
#include <core/ui/EntryKeys.h>
#include <mainwindow/AllWindows.h>
#include <support/FakeClock.h>
#include <support/MainWindowOnGpib.h>
#include <support/ProgramSnapshot.h>
#include <support/RegisteredWindowProbe.h>
#include <compliance/firmware/Ms704Measurement.h>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>

namespace {

// The door's word, or the one a window shows on controls disabled while
// a run holds the source.
bool isDoorWord(const QString& state) { return state.contains(QLatin1String(" holds the AC source")); }

// Whether `window` shows the door's word: on its status bar, a label of its
// own or its caption.
bool saysWhy(QWidget* window)
{
    if (isDoorWord(window->windowTitle()))
        return true;
    for (QStatusBar* bar : window->findChildren<QStatusBar*>())
        if (isDoorWord(bar->currentMessage()))
            return true;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (isDoorWord(l->text()))
            return true;
    return false;
}

// Presses from inside a run, each checked on the program's state: equal
// before and after but for the word in the window pressed.
struct Presses {
    QStringList faults;

    void press(const QString& what, QWidget* window, const std::function<void()>& act)
    {
        const ProgramSnapshot before = TakeProgramSnapshot(RunWindows());
        act();
        const ProgramSnapshot after = TakeProgramSnapshot(RunWindows());
        for (const SnapshotChange& c : SnapshotChanges(before, after))
            if (!(c.window == window && isDoorWord(c.after)))
                faults << what + ": " + c.text();
        if (!saysWhy(window))
            faults << what + ": the window does not say why nothing was done";
    }
};

// Every file of `folder`: its name, size and contents.
QString FolderContents(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(f.filePath());
        out << f.fileName() + " " + QString::number(f.size()) + " " +
                   (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : QString("unread"));
    }
    return out.join('\n');
}

}  // namespace

class TestRefusedAtTheDoor : public QObject {
    Q_OBJECT

    // Runs `run` on a fresh bench with `window` (a registered window, or
    // empty for the main window alone) open idle beside it, and makes the
    // presses `act` gives from inside the run's wait. What the source
    // received during the run, line for line, is what it receives beside
    // the idle window; the record is the same; no word is left once the run
    // has ended.
    void runBeside(Run run, const QString& window, const std::function<void(Bench&, QWidget*, Presses&)>& act,
                   const std::function<void(Bench&)>& before = {}, const std::function<void(Bench&)>& after = {})
    {
        RunSeen idle, pressed;
        Presses presses;
        for (bool press : {false, true}) {
            Bench b;
            QVERIFY(b.ready);
            RunWindows().clear();
            if (before)
                before(b);
            RunSeen& seen = press ? pressed : idle;
            auto go = [&](QWidget* w) {
                QTest::qWait(300);
                b.settledLog();
                RunOn(b, run, 150, [&] {
                    if (press)
                        act(b, w, presses);
                }, seen);
                b.src->setReplyDelay(0);
                QCoreApplication::processEvents();
                if (press) {
                    QVERIFY2(!saysWhy(b.main.get()), qPrintable(ui::StatusText(1)));
                    if (w)
                        QVERIFY2(!saysWhy(w), "the word stays after the run");
                    if (after)
                        after(b);
                }
            };
            if (window.isEmpty())
                go(nullptr);
            else
                QVERIFY2(ActOnOpenedWindow(this, window, go), "the window did not open");
            b.settledLog();
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(presses.faults.isEmpty(), qPrintable(presses.faults.join('\n')));
        QCOMPARE(Shape(pressed.during), Shape(idle.during));
        QCOMPARE(pressed.record, idle.record);
    }

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // The relay buttons of an idle switching-transients window beside a
    // test-table run: the window keeps showing the relay as the source
    // holds it, and says why.
    void switchingRelayBesideATableRun()
    {
        runBeside(
            Run::Table, QStringLiteral("frmABD0100Dips"),
            [](Bench&, QWidget* w, Presses& presses) {
                for (const char* name : {"cmdOutputOff", "cmdOutputOn"}) {
                    auto* b = w->findChild<QPushButton*>(name);
                    QVERIFY(b);
                    if (b->isEnabled())
                        presses.press(name, w, [b] { b->click(); });
                }
            },
            [](Bench&) { gOutputOn = RelayState::Closed; });
    }

    // The acquisition and Stop of an idle MIL-STD-704 tables window beside a
    // DO-160 table run: its readings, status and record stay as they were.
    void tablesWindowBesideATableRun()
    {
        runBeside(Run::Table, QStringLiteral("frmMS704_Tables"), [](Bench&, QWidget* w, Presses& presses) {
            for (const char* name : {"cmdUpdateMeas", "cmdAutoAcquire", "cmdResetPeak", "cmdAbort"}) {
                auto* b = w->findChild<QPushButton*>(name);
                QVERIFY2(b, name);
                if (b->isEnabled())
                    presses.press(name, w, [b] { b->click(); });
            }
            for (QAction* a : w->findChildren<QAction*>())
                if (a->objectName() == QLatin1String("mnuRAbort") && a->isEnabled())
                    presses.press("Run > Stop", w, [a] { a->trigger(); });
        });
    }

    // Another test frequency picked in the list of an idle B787 tables
    // window (its first group is of variable frequency) beside a DO-160
    // table run: it would program the source's frequency, so it is refused
    // whole; the list goes back to the entry in use (the snapshot holds the
    // list's entry) and the stored frequency stays the source's.
    void tablesFrequencyBesideATableRun()
    {
        runBeside(Run::Table, QStringLiteral("frmB787_Tables"), [](Bench&, QWidget* w, Presses& presses) {
            auto* freq = w->findChild<QComboBox*>("cmbTestFrequency");
            QVERIFY(freq);
            QVERIFY2(freq->isEnabled() && freq->count() > 1, "no other test frequency to pick");
            const int entry = freq->currentIndex();
            // The list's far end, away from the source's frequency; picked as
            // the list's popup does it.
            const int other = entry == freq->count() - 1 ? 0 : int(freq->count()) - 1;
            presses.press("test frequency", w, [freq, other] {
                freq->setCurrentIndex(other);
                emit freq->activated(other);
            });
        });
    }

    // The Update of an idle advanced MIL-STD-704 window beside a DO-160
    // firmware test: the measurement is refused whole, no box is shown, the
    // readouts stay as they were and so do the data files of the earlier
    // measurements (none is written over with a record of nothing).
    void advancedMs704UpdateBesideAFirmwareRun()
    {
        const QString folder = Ms704ReportsFolder();
        QString filesBefore;
        runBeside(
            Run::FirmwareDo160, QStringLiteral("frmMS704"),
            [](Bench& b, QWidget* w, Presses& presses) {
                auto* update = w->findChild<QPushButton*>("cmdUpdateMeas");
                QVERIFY(update);
                QVERIFY(update->isEnabled());
                const qsizetype boxes = b.dlg->shown.size();
                presses.press("Update", w, [update] { update->click(); });
                QVERIFY2(b.dlg->shown.size() == boxes, qPrintable("boxes shown: " + ShownBoxes(*b.dlg)));
            },
            [&](Bench&) {
                // The measurements of an earlier test, one file a test frequency.
                QDir().mkpath(folder);
                for (int f = 0; f < 4; ++f) {
                    QFile file(Ms704MeasDataPath(folder, f));
                    QVERIFY(file.open(QIODevice::WriteOnly));
                    file.write(QByteArray("earlier measurement ") + QByteArray::number(f) + "\r\n");
                }
                filesBefore = FolderContents(folder);
            },
            [&](Bench&) { QCOMPARE(FolderContents(folder), filesBefore); });
    }

    // The peak reset ("clr") of an idle measurement window beside a run:
    // nothing is sent and the peak labels keep the hold the source keeps.
    void peakResetBesideARun_data()
    {
        QTest::addColumn<int>("run");
        for (Run r : {Run::Table, Run::Sequencer, Run::List})
            QTest::newRow(qPrintable(RunName(r))) << int(r);
    }
    void peakResetBesideARun()
    {
        QFETCH(int, run);
        runBeside(Run(run), QStringLiteral("frmMeas"), [](Bench&, QWidget* w, Presses& presses) {
            auto* m = qobject_cast<frmMeas*>(w);
            QVERIFY(m);
            // The peak readout shown on phase A, holding a peak.
            m->chkPhase[0]->setChecked(true);
            m->chkReadout[size_t(meas::indexOf(meas::Readout::PeakCurrent))]->setChecked(true);
            m->valueLabel(0, meas::Readout::PeakCurrent)->setText("7.071");
            QVERIFY(m->cmdPeakzero->isEnabled());
            presses.press("clr", w, [m] { m->cmdPeakzero->click(); });
            QCOMPARE(m->valueLabel(0, meas::Readout::PeakCurrent)->text(), QString("7.071"));
        });
    }

    // The trace window's "Trans. Sync." box beside a transient program: the
    // acquisition mode the program reads at each range is shared, so the
    // tick is refused at the door, the box and the stored mode as they were,
    // and the program sends what it sends alone.
    void transientSyncBesideAProgramRun()
    {
        runBeside(Run::TransientProgram, QStringLiteral("frmTMeas"), [](Bench&, QWidget* w, Presses& presses) {
            auto* sync = w->findChild<QCheckBox*>("chkSync");
            QVERIFY(sync);
            QVERIFY(sync->isEnabled());
            const bool mode = gWaveAcqMode;
            presses.press("Trans. Sync.", w, [sync] { sync->click(); });
            QCOMPARE(sync->isChecked(), mode);
            QCOMPARE(gWaveAcqMode, mode);
        });
    }

    // The close box and Escape of an idle calibration window beside a
    // test-table run: its relock would be refused at the wire, so the close
    // is refused whole; the window stays open, unlocked as it was, and says
    // why. Closed the same way after the run, it relocks.
    void calibrationCloseBesideATableRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("lock");
        const QList<std::pair<const char*, const char*>> windows = {
            {"frmMcJrs", "cal:pass 0"}, {"frmOcjrs", "cal:pass 0"}, {"frmRJrs", "lim:pass LP3"}};
        for (const auto& [window, lock] : windows)
            for (const char* way : {"close box", "Escape"})
                QTest::addRow("%s, %s", window, way) << QString(window) << QString(way) << QString(lock);
    }
    void calibrationCloseBesideATableRun()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(QString, lock);
        QPointer<QWidget> pressed;
        auto closeIt = [way](QWidget* w) {
            if (way == QLatin1String("Escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->close();
        };
        runBeside(
            Run::Table, window,
            [&](Bench&, QWidget* w, Presses& presses) {
                pressed = w;
                presses.press(way, w, [&] { closeIt(w); });
                QVERIFY2(w->isVisible(), "the window closed beside the run");
            },
            {},
            [&](Bench& b) {
                QVERIFY(pressed && pressed->isVisible());
                b.src->clearLog();
                closeIt(pressed);
                QVERIFY(!pressed->isVisible());
                QVERIFY2(b.settledLog().contains(lock), qPrintable(b.src->log().join('|')));
            });
    }

    // The lock box on GPIB beside a run: no go-to-local goes out, and the
    // run's next send (which ticks the box when it is clear) sends no ABORT.
    void lockBoxOnGpib()
    {
        struct : MainWindowFixture {
            using MainWindowFixture::setUpMainWindow;
            using MainWindowFixture::src;
            using MainWindowFixture::store;
            using MainWindowFixture::tearDownMainWindow;
        } f;
        f.setUpMainWindow();
        auto bus = LinkOnGpib(*f.src, *f.store);
        QVERIFY(bus->isLoaded());
        FakeClock clock;
        f.store->set("PowerSource", "Model_number", "4");
        auto m = std::make_unique<frmMain>();
        QVERIFY(m->FormLoad({"Torvimo"}));
        m->show();
        QCheckBox* box = m->frontLockBox();
        QVERIFY(box->isChecked());
        const QStringList callsBefore = bus->calls();
        f.src->clearLog();
        {
            const SourceHold run(QStringLiteral("test-table run"));
            Presses presses;
            presses.press("lock box", m.get(), [box] { box->click(); });
            ui::EnsureFrontPanelLocked();
            QVERIFY2(presses.faults.isEmpty(), qPrintable(presses.faults.join('\n')));
            QVERIFY(box->isChecked());
            QCOMPARE(bus->calls(), callsBefore);
            QCOMPARE(f.src->log(), QStringList());
        }
        QVERIFY(!saysWhy(m.get()));
        // Once the run has ended the box acts again.
        box->click();
        QVERIFY(bus->calls().mid(callsBefore.size()).join('|').contains("EnableLocal"));
        m->FormQueryUnload();
        m.reset();
        bus.reset();
        f.tearDownMainWindow();
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestRefusedAtTheDoor)
#include "tst_refusedatthedoor.moc"

// A test-table window's measurements hold the source as a run does. The
// all-frequency sweep of a narrow-frequency group (360 to 700 Hz) owns it
// from its first line to its last: a Start, Update Meas. or "acquire all"
// pressed in its settling wait, in another test-table window or in the
// sweeping window itself, is refused at its door and told in the window
// pressed, so the source gets what the sweep alone sends. Only the
// measurement's abort acts in the sweeping window; the abort, Run > Stop
// and the window's close end the sweep alike: the entry being settled is
// still measured, the entry in use is set back, and the data files of the
// entries not reached stay as they were. A single measurement (Update
// Meas.) holds the source the same way. The windows are opened as their
// menu items open them; the other window is another standard's.
#include "compliance/tables/TableTestHelpers.h"
#include "harness/RowWindows.h"
#include "transients/ListFixture.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableSettings.h>
#include <compliance/tables/TableWindows.h>
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/ui/SourceDoor.h>
#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

using namespace tables;

namespace {

const QString Library = QStringLiteral("DO160_RevF");
const QString DoorWord = QStringLiteral("Not done: the EUT acquisition holds the AC source. Try again when it has ended.");
// The sweep's entries of a narrow-frequency group.
const QStringList SweepEntries{"360_Hz", "400_Hz", "450_Hz", "500_Hz", "550_Hz", "600_Hz", "650_Hz", "700_Hz"};

// A program folder with the DO-160 library's tables of groups A(CF) and
// A(NF), and the MIL-STD-704 library of the other window.
struct LibraryFolder {
    QTemporaryDir dir;
    LibraryFolder()
    {
        const QString from = QFINDTESTDATA("../../../resources/DO160_RevF");
        const QString to = dir.filePath(Library);
        QDir().mkpath(to);
        for (const char* f : {"DO160_Structure_ACF115.ini", "DO160F_ACF115_Normal.ini", "DO160_Structure_ANF115.ini",
                                 "DO160F_ANF115_Frequencies.ini", "DO160_Distortion_Limits.ini"})
            QFile::copy(QDir(from).filePath(f), QDir(to).filePath(f));
        for (const QString& f : QDir(to).entryList(QDir::Files))
            QFile(QDir(to).filePath(f)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        CopyFolderTree(QFINDTESTDATA("../../../resources/MS704_RevF"), dir.filePath("MS704_RevF"));
        QFile::copy(QFINDTESTDATA("../../../resources/MS704_Distortion_Limits.ini"),
                    dir.filePath("MS704_Distortion_Limits.ini"));
        QDir().mkpath(dir.filePath("Reports"));
    }
    QString path() const { return dir.path(); }
    QString dataFile(const QString& entry) const
    {
        return dir.filePath("Reports/MeasData_DO160_" + entry + ".txt");
    }
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void prepareSource(EmulatedSource& src)
{
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = false;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
    src.withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 5;
        }
    });
}

QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QLatin1String(name)); }

QAction* action(QWidget& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

QString word(frmTestTables& w) { return w.statusBar()->currentMessage(); }

// Calls `then` once, from the window events of the sweep's settling wait at
// `entry` (the sweeping window's status names the entry as it settles).
class AtSettling {
public:
    AtSettling(frmTestTables& sweeping, const QString& entry, std::function<void()> then)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &sweeping, entry, then = std::move(then)] {
            if (m_done || !word(sweeping).contains("Data at " + entry + ","))
                return;
            m_done = true;
            m_timer.stop();
            then();
        });
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    QTimer m_timer;
    bool m_done = false;
};

}  // namespace

class TestAcquisitionRun : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    std::unique_ptr<LibraryFolder> lib;
    QPointer<frmTestTables> sweeping, other;

    // Two test-table windows on the emulated source, opened as their menu
    // items open them: the sweeping DO-160 one on group A(NF) 115 V, the
    // other (MIL-STD-704) on its first group with its first test.
    void openWindows(bool advanced = false)
    {
        fx = std::make_unique<ListFixture>();
        tables::ResetTableSettingsForTests();
        gAppTitle = "Torvimo";
        gDecimalChar = '.';
        prepareSource(*fx->src);
        if (advanced) {
            // The waveforms are captured too, in the source's ASCII array form.
            gOptions[Option::Advanced] = true;
            gAsciiMeasMode = true;
            fx->src->withState([](EmulatedSource::State& s) { s.arrayMode = QStringLiteral("ASC"); });
        }
        lib = std::make_unique<LibraryFolder>();
        static const bool registered = [] {
            RegisterTableWindows();
            return true;
        }();
        Q_UNUSED(registered);
        SetTableLibraryFolder(lib->path());
        *TableProfileOf("MS704").data->storedRevision = 5;  // its revision F, the library in the folder
        sweeping = OpenAsTheMenuDoes<frmTestTables>(QStringLiteral("frmDO160Tables"));
        other = OpenAsTheMenuDoes<frmTestTables>(QStringLiteral("frmMS704_Tables"));
        QVERIFY_OPENED_BY_REGISTRY(sweeping);
        QVERIFY_OPENED_BY_REGISTRY(other);
        QVERIFY(QTest::qWaitForWindowExposed(sweeping.data()));
        sweeping->findChild<QRadioButton*>("optTestTable(2)")->click();
        QCOMPARE(sweeping->findChild<QComboBox*>("cmbTestFrequency")->currentIndex(), 2);
        QCoreApplication::processEvents();
        fx->dlg->shown.clear();
    }

    void closeWindows()
    {
        delete other.data();
        delete sweeping.data();
        lib.reset();
        fx.reset();
    }

    // "Acquire data at all frequencies" pressed in the sweeping window: the
    // source's transcript of the sweep.
    QStringList sweep()
    {
        fx->clearLog();
        button(*sweeping, "cmdAutoAcquire")->click();
        return fx->log();
    }

    // Update Meas. pressed in the sweeping window: the source's transcript.
    QStringList measure()
    {
        fx->clearLog();
        button(*sweeping, "cmdUpdateMeas")->click();
        return fx->log();
    }

private slots:
    void init()
    {
        ResetSourceStateForTests();
        QLocale::setDefault(QLocale::c());
    }
    void cleanup() { closeWindows(); }

    // Pressed during the settling wait at 450 Hz, in the other window and in
    // the sweeping window itself: each press is refused at its door, the
    // window pressed says why, and the source gets the sweep alone, line for
    // line; the other window's readings stay as they were.
    void pressesBesideTheSweepAreRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("press");
        for (const char* w : {"other", "sweeping"})
            for (const char* p : {"Start", "Run > Run", "Update Meas.", "acquire all"})
                QTest::addRow("%s in the %s window", p, w) << QString(w) << QString(p);
    }
    void pressesBesideTheSweepAreRefused()
    {
        QFETCH(QString, window);
        QFETCH(QString, press);
        openWindows();
        const QStringList alone = sweep();
        QVERIFY2(alone.contains("freq:slew 440;:freq 700.0"), qPrintable(alone.join('\n')));
        QCOMPARE(word(*sweeping), QString("Data acquisition completed."));

        frmTestTables& pressed = window == "other" ? *other : *sweeping;
        const QString readingBefore = other->findChild<QLabel*>("txtVoltRMS(0)")->text();
        const QString otherStatusBefore = word(*other);
        QString told;
        QString holder;
        AtSettling at(*sweeping, "450_Hz", [&] {
            holder = SourceHolder();
            if (press == "Start")
                button(pressed, "cmdStart")->click();
            else if (press == "Run > Run")
                action(pressed, "mnuRStart")->trigger();
            else if (press == "Update Meas.")
                button(pressed, "cmdUpdateMeas")->click();
            else
                button(pressed, "cmdAutoAcquire")->click();
            told = word(pressed);
        });
        const QStringList beside = sweep();
        QVERIFY2(at.done(), "the press did not come in the settling wait");
        QCOMPARE(holder, QString("EUT acquisition"));
        QCOMPARE(beside, alone);
        // The sweeping window's Update Meas. and "acquire all" are off while
        // it sweeps: pressed, they do nothing at all.
        const bool off = window == "sweeping" && (press == "Update Meas." || press == "acquire all");
        QCOMPARE(told, off ? QString("Measuring EUT Performance Data at 450_Hz, please wait...") : DoorWord);
        QCOMPARE(fx->dlg->shown.size(), 0);
        QCOMPARE(other->findChild<QLabel*>("txtVoltRMS(0)")->text(), readingBefore);
        // The word goes with the sweep; the sweep's own last word stays.
        QCOMPARE(word(*sweeping), QString("Data acquisition completed."));
        QCOMPARE(word(*other), otherStatusBefore);
        QVERIFY(!AnyRunInProgress());
        QVERIFY(SourceHolder().isEmpty());
    }

    // Update Meas. holds the source as the sweep does: pressed in its first
    // capture's wait (the waveforms captured with the advanced option), the
    // other window's Start, Update Meas. and "acquire all" are refused at
    // their doors and told there; the source gets the measurement alone.
    void pressesBesideUpdateMeasAreRefused_data()
    {
        QTest::addColumn<QString>("press");
        for (const char* p : {"Start", "Update Meas.", "acquire all"})
            QTest::newRow(p) << QString(p);
    }
    void pressesBesideUpdateMeasAreRefused()
    {
        QFETCH(QString, press);
        openWindows(true);
        const QStringList alone = measure();
        QVERIFY2(alone.contains("init:seq3"), qPrintable(alone.join('\n')));
        QCOMPARE(fx->dlg->shown.size(), 0);
        QString told;
        QString holder;
        bool done = false;
        QTimer inWait;
        inWait.setInterval(0);
        QObject::connect(&inWait, &QTimer::timeout, [&] {
            if (done || !fx->log().contains("freq? "))
                return;
            done = true;
            holder = SourceHolder();
            if (press == "Start")
                button(*other, "cmdStart")->click();
            else if (press == "Update Meas.")
                button(*other, "cmdUpdateMeas")->click();
            else
                button(*other, "cmdAutoAcquire")->click();
            told = word(*other);
        });
        inWait.start();
        const QStringList beside = measure();
        QVERIFY2(done, "the press did not come during the measurement");
        QCOMPARE(holder, QString("EUT acquisition"));
        QCOMPARE(beside, alone);
        QCOMPARE(told, DoorWord);
        QVERIFY(fx->dlg->shown.isEmpty());
        QVERIFY(word(*other) != DoorWord);
    }

    // The sweep's ways out, taken in its settling wait at 450 Hz: the
    // measurement's abort, Run > Stop and the window's close. 450 Hz is still
    // measured, the entry in use (400 Hz) is set back, and nothing else goes
    // out; the files of 360 to 450 Hz are new, those of the entries not
    // reached keep the bytes an earlier sweep left. Closed, the window goes
    // once the sweep has ended.
    void theSweepsWaysOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Abort Meas.") << "abort";
        QTest::newRow("Run > Stop") << "stop";
        QTest::newRow("close") << "close";
    }
    void theSweepsWaysOut()
    {
        QFETCH(QString, way);
        openWindows();
        const QStringList alone = sweep();
        // The lines up to the next entry's frequency, then the closing step.
        const qsizetype next = alone.indexOf("freq:slew 440;:freq 500.0");
        QVERIFY(next > 0);
        const QStringList expected =
            alone.mid(0, next) + QStringList{"freq:slew 440;:freq 400.0", "freq:slew max"};

        QHash<QString, QByteArray> earlier;
        for (const QString& e : SweepEntries) {
            QFile f(lib->dataFile(e));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("earlier " + e.toLatin1() + "\r\n");
            f.close();
            earlier.insert(e, contents(lib->dataFile(e)));
        }
        fx->dlg->answers = {true};  // Stop the test and close the window: Yes
        AtSettling at(*sweeping, "450_Hz", [&] {
            if (way == "abort")
                button(*sweeping, "cmdMeasAbort")->click();
            else if (way == "stop")
                action(*sweeping, "mnuRAbort")->trigger();
            else
                sweeping->close();
        });
        const QStringList aborted = sweep();
        QVERIFY2(at.done(), "the press did not come in the settling wait");
        QCOMPARE(aborted, expected);
        QCOMPARE(sweeping->findChild<QComboBox*>("cmbTestFrequency")->currentIndex(), 2);
        QCOMPARE(gFrequency, 400.0f);
        for (const QString& e : SweepEntries) {
            const bool measured = SweepEntries.indexOf(e) <= SweepEntries.indexOf("450_Hz");
            if (measured)
                QVERIFY2(contents(lib->dataFile(e)).startsWith("\"Frequency\""), qPrintable(e));
            else
                QVERIFY2(contents(lib->dataFile(e)) == earlier.value(e), qPrintable(e));
        }
        QVERIFY(button(*sweeping, "cmdAutoAcquire")->isEnabled());
        QVERIFY(!button(*sweeping, "cmdMeasAbort")->isEnabled());
        QVERIFY(!AnyRunInProgress());
        if (way == "close") {
            // Gone as the menu's attributes say, once the sweep has ended.
            QTRY_VERIFY(!sweeping);
        } else {
            QTest::qWait(20);
            QVERIFY(sweeping->isVisible());
            // Stop during the sweep is the measurement's, not a run's: the
            // record of the last run says nothing of an abort.
            QVERIFY(fx->dlg->shown.isEmpty());
        }
    }

    // The library list of the sweeping window during its own sweep: only
    // the measurement's abort acts there, so a choice of another library is
    // refused at the window's door and told there; the list, the library
    // and the limits stay those the sweep began with, and the source gets
    // the sweep alone.
    void theLibraryListDuringItsOwnSweep()
    {
        openWindows();
        // Behind the door, as every window the registry opens.
        ui::PutBehindTheDoor(sweeping.get());
        const QStringList alone = sweep();
        auto* list = sweeping->findChild<QComboBox*>("cmbAirFrame");
        QVERIFY(list && list->count() > 1 && list->isEnabled());
        const int before = list->currentIndex();
        const QString label = sweeping->windowTitle();
        bool reloaded = false;
        QString told;
        AtSettling at(*sweeping, "450_Hz", [&] {
            QApplication::setActiveWindow(sweeping.get());
            list->setFocus();
            QTest::keyClick(list, before > 0 ? Qt::Key_Up : Qt::Key_Down);
            reloaded = list->currentIndex() != before;
            told = word(*sweeping);
        });
        const QStringList beside = sweep();
        QVERIFY2(at.done(), "the press did not come in the settling wait");
        QVERIFY2(!reloaded, "the library list took a choice during the sweep");
        QCOMPARE(told, DoorWord);
        QCOMPARE(list->currentIndex(), before);
        QCOMPARE(sweeping->windowTitle(), label);
        QCOMPARE(beside, alone);
        QVERIFY(fx->dlg->shown.isEmpty());
        // After the sweep the list is the operator's again.
        QCOMPARE(word(*sweeping), QString("Data acquisition completed."));
        QVERIFY(list->isEnabled());
    }

    // A close asked during a test run that the window's own save question
    // then keeps open (the Save As cancelled) is over with that: the
    // measurement and the run after it leave the window open, and a close
    // during the next run asks again.
    void aCloseKeptOpenIsOverAfterTheRun()
    {
        openWindows();
        // The DO-160 window on its first test table (the menus give one
        // window a standard).
        frmTestTables& w = *sweeping;
        w.findChild<QRadioButton*>("optTestTable(0)")->click();
        QCoreApplication::processEvents();
        fx->dlg->shown.clear();
        auto* settings = w.findChild<QTableWidget*>("grdSettings");
        QVERIFY(settings && settings->item(0, 2));
        settings->item(0, 2)->setText("110.0");
        QVERIFY(w.sequence().modified());
        const QString stopAndClose = QStringLiteral("A test is in progress. Stop the test and close the window?");
        const auto asked = [&](const QString& text) {
            int n = 0;
            for (const auto& box : fx->dlg->shown)
                n += box.text == text ? 1 : 0;
            return n;
        };
        // Stop and close: Yes; save the changes: Yes, the Save As cancelled.
        fx->dlg->answers = {true, true};
        fx->dlg->files.push_back(std::nullopt);
        bool pressed = false;
        QTimer inRun;
        inRun.setInterval(0);
        QObject::connect(&inRun, &QTimer::timeout, [&] {
            if (pressed || !w.run().running() || !fx->log().contains("trig:stat? "))
                return;
            pressed = true;
            w.close();
        });
        inRun.start();
        button(w, "cmdStart")->click();
        inRun.stop();
        QVERIFY(pressed);
        QTRY_COMPARE(asked(kSaveChangesQuestion), 1);
        QCOMPARE(asked(stopAndClose), 1);
        QVERIFY(w.isVisible());
        QVERIFY(!w.run().running());

        // A measurement: the window stays.
        button(w, "cmdUpdateMeas")->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(w.isVisible(), "a measurement closed the window");

        // The next run: a close in it asks again (No: the run goes on), and
        // the window stays once the run has ended.
        fx->dlg->answers = {false};
        pressed = false;
        inRun.start();
        button(w, "cmdStart")->click();
        inRun.stop();
        QVERIFY(pressed);
        QCOMPARE(asked(stopAndClose), 2);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY2(w.isVisible(), "the run's end closed the window");
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
    }
};

QTEST_MAIN(TestAcquisitionRun)
#include "tst_acquisitionrun.moc"

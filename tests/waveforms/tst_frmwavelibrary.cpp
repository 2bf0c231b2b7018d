/*
 * Checks the library window that shows a folder of waveform files in five groups of twelve plots
 * and sends them to the emulated source. The tests write files of constant level, so a single
 * sample tells which file a plot, the shared buffer gWaveData or a data command came from. openIn
 * sets the folder global first and opens the window afterwards, then empties the command and
 * dialog records. After each test cleanup closes the window before it takes the fixture down.
 */
#include <QtTest>
#include <QPushButton>
#include <QTabBar>
#include <core/Numbers.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <waveforms/WaveLibrary.h>
#include <waveforms/WaveformFile.h>
#include <waveforms/frmWaveLibrary.h>
#include "WaveformWindowFixture.h"
#include <support/OpenAsTheMenuDoes.h>
#include <waveforms/WaveformWindows.h>
#include <array>
#include <cmath>

namespace {
// Writes n waveform files W00.abw ... into folder; file i is a level of i / 100.
void writeFiles(const QString& folder, int n, const QString& prefix = "W")
{
    // Also run for n = 0, where it leaves just an empty folder.
    QDir().mkpath(folder);
    std::array<float, 1024> pts{};
    for (int i = 0; i < n; ++i) {
        pts.fill(i / 100.0f);
        // The number is padded to two digits, so that sorting by name gives W09 before W10 and
        // file order equals level order. This holds for up to 100 files.
        QCOMPARE(wavefile::Write(QString("%1/%2%3.abw").arg(folder, prefix).arg(i, 2, 10, QChar('0')), pts.data()),
                 QString());
    }
}

// Expected data command for a constant waveform: the same formatted level 1024 times, a comma
// before each.
QString dataLineOf(const QString& name, float level)
{
    QString s = "trac:data " + name;
    for (int j = 0; j < 1024; ++j)
        s += ',' + FormatForInstrument(level, "0.0###");
    return s;
}

int visibleSlots(frmWaveLibrary* w)
{
    // isVisibleTo asks whether the plot would show if the window did, so the count does not depend
    // on the window being on screen at that moment.
    int n = 0;
    for (PlotView* p : w->Pego1)
        n += p->isVisibleTo(w) ? 1 : 0;
    return n;
}
}

// The waveform library window: groups of a folder, transfers and erasing
// all user waveforms against the emulated source.
class TestFrmWaveLibrary : public QObject, WaveformWindowFixture {
    Q_OBJECT

    frmWaveLibrary* w = nullptr;
    // One folder serves the whole run and is not emptied between tests, so tests that write files
    // use subfolders with names of their own.
    QTemporaryDir lib;

    void openIn(const QString& folder)
    {
        // Has to come before the opening, since the window takes its starting folder from this
        // global and later writes the folder it really uses back into it.
        gWaveLibDir = folder;
        RegisterWaveformWindows();
        w = OpenAsTheMenuDoes<frmWaveLibrary>("frmWaveLibrary");
        QVERIFY2(w && OpenedByRegistry(w), "the waveform library opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        src->clearLog();
        dlg->shown.clear();
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init() { setUpWindowTest(true, {"RAMP"}); }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!frmWaveLibrary::instance());
        w = nullptr;
        tearDownWindowTest();
    }

    void groupsOfAFolder_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("perGroup");
        // Groups are filled in order, 30 = 12 + 12 + 6. The five tabs could hold 60 files, but the
        // list ends at 50, so the last group gets 50 - 48 = 2.
        QTest::newRow("30 files") << 30 << QList<int>{12, 12, 6, 0, 0};
        QTest::newRow("55 files: the 51st on never appear") << 55 << QList<int>{12, 12, 12, 12, 2};
        QTest::newRow("empty folder") << 0 << QList<int>{0, 0, 0, 0, 0};
    }
    void groupsOfAFolder()
    {
        QFETCH(int, files);
        QFETCH(QList<int>, perGroup);
        const QString folder = lib.filePath(QString("f%1").arg(files));
        writeFiles(folder, files);
        QCOMPARE(wavelib::ListFiles(folder).size(), std::min(files, 50));
        openIn(folder);
        QCOMPARE(w->tbsWaveforms->count(), 5);
        QCOMPARE(w->tbsWaveforms->tabText(0), QString("Group &1"));
        for (int g = 0; g < 5; ++g) {
            // The handler is called directly with the group number and has to refill plots, title
            // and buffer for it.
            w->tbsWaveforms_Click(g);
            QCOMPARE(visibleSlots(w), perGroup[g]);
            // The filter leaves out entries that name no waveform file, so what remains is the
            // number of filled slots.
            const QStringList slotsFilled = w->slotFiles().filter(".abw");
            QCOMPARE(slotsFilled.size(), perGroup[g]);
            if (perGroup[g] > 0) {
                // Group g starts at file 12g, so the last group (g = 4) starts with W48, whose
                // level is 0.48.
                const QString first = QString("W%1").arg(12 * g, 2, 10, QChar('0'));
                QCOMPARE(w->windowTitle(), "Disk Waveform Library - " + first);
                QCOMPARE(w->Pego1[0]->title(), first);
                // The buffer holds the group's first waveform.
                QCOMPARE(gWaveData[0], 12 * g / 100.0f);
                // Plots are in volts: the level times the peak of 150 V rms. For group 1 the
                // second plot is W13, 0.13 x 1.4142 x 150 = 27.58 V.
                if (perGroup[g] > 1)
                    QVERIFY(std::fabs(w->Pego1[1]->seriesValues(0)[5] - (12 * g + 1) / 100.0 * std::sqrt(2.0) * 150) < 1e-3);
            } else {
                QCOMPARE(w->windowTitle(), QString("Disk Waveform Library - "));
            }
        }
        QCOMPARE(gWaveLibDir, QDir::cleanPath(folder));
    }

    void missingFolderFallsBackToTheProgramFolder()
    {
        // This folder is never created. The window falls back and also corrects the global, so the
        // bad path does not linger.
        openIn(lib.filePath("gone"));
        QCOMPARE(w->folder(), QDir::cleanPath(paths::programFolder()));
        QCOMPARE(gWaveLibDir, QDir::cleanPath(paths::programFolder()));
    }

    // Each file of the group under its name; a name against the rule is
    // skipped; the catalog is not read back.
    void transferAGroup()
    {
        const QString folder = lib.filePath("group");
        writeFiles(folder, 2, "Lvl");
        std::array<float, 1024> pts{};
        pts.fill(-0.5f);
        // The names are chosen for the naming rule: one begins with a digit and is skipped with a
        // message, the other is longer than 12 characters and is sent cut to VERYLONGWAVE.
        QCOMPARE(wavefile::Write(folder + "/1wave.abw", pts.data()), QString());
        QCOMPARE(wavefile::Write(folder + "/verylongwaveformname.abw", pts.data()), QString());
        openIn(folder);
        // The file with the unusable name is still listed and shown; its name matters only when it
        // is sent.
        QCOMPARE(w->slotFiles().filter(".abw").size(), 4);
        w->cmdDownLoadGroup_Click();
        QCOMPARE(dlg->messages(),
                 QStringList{"First character of waveform name must be alpha character A-Z\r\nTransfer of 1WAVE cancelled."});
        // The skipped file leaves no trace in the log, and the transfer goes on with the others.
        // There is no catalog query at the end, which is why the program's own catalog below still
        // knows nothing but RAMP.
        QCOMPARE(src->log(),
                 (QStringList{"trac:def LVL00", "syst:err? ", dataLineOf("LVL00", 0), "syst:err? ", "trac:def LVL01", "syst:err? ",
                              dataLineOf("LVL01", 0.01f), "syst:err? ", "trac:def VERYLONGWAVE", "syst:err? ",
                              dataLineOf("VERYLONGWAVE", -0.5f), "syst:err? "}));
        QCOMPARE(sourceNames(), (QStringList{"RAMP", "LVL00", "LVL01", "VERYLONGWAVE"}));
        QCOMPARE(gWaveformNames[3], QString("RAMP"));
        QVERIFY(gWaveformNames[4].isEmpty());  // the program's catalog as it was
        QCOMPARE(gWaveData[0], -0.5f);  // the last waveform sent
        QCOMPARE(w->status(), QString("Left Mouse button zooms, right click for popup menu..."));
    }

    void transferAllWithoutLinkWarnsOnce()
    {
        gInterfaceType = LinkKind::None;
        const QString folder = lib.filePath("all");
        writeFiles(folder, 30);
        openIn(folder);
        // 30 files span three groups, yet the missing link is reported once for the whole run and
        // not once per group or file.
        w->cmdDownLoadAll_Click();
        QCOMPARE(dlg->messages(), QStringList{"No Interface to AC Source available!\r\nWaveform transfer cancelled."});
        QVERIFY(src->log().isEmpty());
        w->cmdDownLoadGroup_Click();
        QCOMPARE(dlg->messages().size(), 2);  // each press of the group button warns
    }

    void transferAll()
    {
        const QString folder = lib.filePath("fourteen");
        // 14 files make one full group and a second one of two, so the transfer has to move beyond
        // the group on show.
        writeFiles(folder, 14);
        openIn(folder);
        w->cmdDownLoadAll_Click();
        // The 14 new names and RAMP, which was there before.
        QCOMPARE(sourceNames().size(), 15);
        QCOMPARE(src->log().filter("trac:def").size(), 14);
        QCOMPARE(src->log().filter("trac:cat?").size(), 0);
        // Sending passes through the second group, whose last file has the level 0.13. Afterwards
        // the first tab is current again and the buffer is back at W00 with level 0.
        QCOMPARE(w->tbsWaveforms->currentIndex(), 0);
        QCOMPARE(gWaveData[0], 0.0f);  // the shown group again
    }

    void deleteAllSourceWaveforms()
    {
        openIn(lib.path());
        // No answer is queued, which counts as No, and not a single command may go out.
        w->cmdDeleteAll_Click();  // No
        QVERIFY(src->log().isEmpty());
        dlg->answers.push_back(true);
        w->cmdDeleteAll_Click();
        // One command erases everything; the catalog is then read back, and that empties the
        // program's entry for RAMP too.
        QCOMPARE(src->log(), (QStringList{"trac:del:all", "trac:cat? ", "inst:nsel 1;:func:csin? thd "}));
        QVERIFY(sourceNames().isEmpty());
        QVERIFY(gWaveformNames[3].isEmpty());
        QCOMPARE(w->status(), QString("Left Mouse button zooms, right click for popup menu..."));
    }

    void screenshot()
    {
        const QString folder = lib.filePath("shots");
        QDir().mkpath(folder);
        for (int i = 0; i < 7; ++i) {
            std::array<float, 1024> pts{};
            // Shape i has i + 1 cycles at an amplitude of 1 - 0.1i, so the seven plots are easy to
            // tell apart: the last has 7 cycles at 0.4.
            for (int j = 0; j < 1024; ++j)
                pts[j] = float(std::sin(2 * 3.14159265 * (i + 1) * j / 1024) * (1 - i * 0.1));
            QCOMPARE(wavefile::Write(QString("%1/Shape%2.abw").arg(folder).arg(i), pts.data()), QString());
        }
        openIn(folder);
        w->resize(1100, 700);
        QApplication::processEvents();
        WaveformWindowFixture::screenshot(w, "frmWaveLibrary");
    }
};

QTEST_MAIN(TestFrmWaveLibrary)
#include "tst_frmwavelibrary.moc"

/*
 * Drives the harmonic generator window the way a user would, by cell entries and button handlers,
 * and checks its table, graph, files and the commands that reach the emulated source. Dialogs are
 * scripted: a test queues file names, texts and yes/no answers in dlg before the click, then reads
 * what was asked from dlg->shown. init sets up a fresh fixture with no last-table file, openWindow
 * opens the window and empties both logs, and cleanup closes it again. The catalog globals, the
 * table files and the register list in the window are shared state, so a test must set globals and
 * write last-table files before it calls openWindow.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <core/Numbers.h>
#include <core/UiHooks.h>
#include <platform/PlotView.h>
#include <waveforms/HarmonicTable.h>
#include <waveforms/WaveformFile.h>
#include <waveforms/frmHarmgen.h>
#include "WaveformWindowFixture.h"
#include <support/OpenAsTheMenuDoes.h>
#include <waveforms/WaveformWindows.h>
#include <cmath>

namespace {
const double Pi = 4 * std::atan(1.0);

// Row r of odd holds harmonic 2r + 1 and row r of even holds 2r + 2, so this is the fundamental,
// 3rd, 5th and 2nd harmonic. The texts already have two decimals, because tables are compared by
// cell text and "100" would not equal "100.00".
harmonics::Table squareish()
{
    harmonics::Table t;
    t.odd[0] = {"100.00", "0.00"};
    t.odd[1] = {"33.33", "0.00"};
    t.odd[2] = {"20.00", "0.00"};
    t.even[0] = {"10.00", "90.00"};
    return t;
}

// Builds the whole data command expected in the log. The comma goes in front of each value, so the
// first sample follows the name directly as "NAME,0.0". The format must match the one used for
// sending, since the log is compared as text.
QString dataLineOf(const QString& name, const QVector<float>& pts)
{
    QString s = "trac:data " + name;
    for (float v : pts)
        s += ',' + FormatForInstrument(v, "0.0###");
    return s;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Check that the
// file exists before relying on a comparison of two results.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// The harmonic generator: its table, preview, files, the last-table file
// and transfers against the emulated source.
class TestFrmHarmgen : public QObject, WaveformWindowFixture {
    Q_OBJECT

    frmHarmgen* w = nullptr;
    // Serves as the current folder while the tests run, so that a last table read from or written
    // to the current folder by mistake can be told from one in the user data folder.
    QTemporaryDir workDir;
    QString oldCwd;

    void openWindow()
    {
        RegisterWaveformWindows();
        w = OpenAsTheMenuDoes<frmHarmgen>("frmHarmgen");
        QVERIFY2(w && OpenedByRegistry(w), "the harmonic generator opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Opening may talk to the source and show dialogs. Emptying both records here lets a test
        // compare the complete log and count dialogs from index 0.
        src->clearLog();
        dlg->shown.clear();
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        // The old folder is kept so that cleanupTestCase can leave workDir before the member is
        // destroyed; Windows will not remove a folder that is some process's current one.
        oldCwd = QDir::currentPath();
        QDir::setCurrent(workDir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(oldCwd); }
    void init()
    {
        // The three names fill catalog entries 3, 4 and 5 of gWaveformNames, which are rows 0, 1
        // and 2 of the window's register list. Row 1 is the free register that the transfer tests
        // use.
        setUpWindowTest(true, {"RAMP", "", "STEP"});
        // A table left by an earlier test would be loaded on opening, and startsWithTheFundamental
        // would then not find the new table.
        QFile::remove(harmonics::LastTablePath());
        QFile::remove(workDir.filePath("lastsave.$$$"));
    }
    void cleanup()
    {
        // The window goes first, while the fixture it works with still stands. The instance check
        // proves that it was really destroyed, after which w would dangle and is reset.
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!frmHarmgen::instance());
        w = nullptr;
        tearDownWindowTest();
    }

    void startsWithTheFundamental()
    {
        openWindow();
        QCOMPARE(w->windowTitle(), QString("Harmonics Generation"));
        QCOMPARE(w->table(), harmonics::NewTable(false, '.'));
        QCOMPARE(w->grdOdd->verticalHeaderItem(0)->text(), QString("Fund"));
        // The last row is 24, so the headings end at 2 x 24 + 1 = 49 and 2 x 24 + 2 = 50.
        QCOMPARE(w->grdOdd->verticalHeaderItem(24)->text(), QString("49"));
        QCOMPARE(w->grdEven->verticalHeaderItem(24)->text(), QString("50"));
        QCOMPARE(w->grdOdd->horizontalHeaderItem(0)->text(), QString("Ampl (%)"));
        QCOMPARE(w->waveName(), QString("RAMP"));
        QCOMPARE(w->fraPreview->title(), QString("Preview Waveform: "));
        // Sample 256 is a quarter of the 1024-sample cycle, where a sine with phase 0 has its
        // crest.
        QVERIFY(std::fabs(w->synthesis().preview[256] - w->peakVolts()) < 1e-3);
        QCOMPARE(w->Pego1->title(), QString("Vrms = 150 V"));
        // Auto preview is on at the start, so the button has nothing to do; editingFollowsTheRules
        // shows it enabled once the box is cleared.
        QVERIFY(!w->cmdPreview->isEnabled());
        QVERIFY(src->log().isEmpty());
    }

    // The last table comes from the per-user data folder, not from the
    // folder the program happens to run in.
    void lastTableFromTheUserDataFolder()
    {
        QCOMPARE(harmonics::Write(harmonics::LastTablePath(), squareish()), QString());
        // A second, different table goes into the current folder as a decoy. If the window read
        // that one, the comparison with squareish would fail.
        harmonics::Table other;
        other.odd[0] = {"60.00", "45.00"};
        QCOMPARE(harmonics::Write(workDir.filePath("lastsave.$$$"), other), QString());
        openWindow();
        QCOMPARE(w->table(), squareish());
        QCOMPARE(w->fraPreview->title(), QString("Preview Waveform: LASTSAVE"));
        // The loaded table changes the caption but not the wave name, which stays that of the
        // selected register.
        QCOMPARE(w->waveName(), QString("RAMP"));
    }

    void closeKeepsTheTableCancelDoesNot()
    {
        openWindow();
        w->enterCell(true, 1, 0, "25");
        // Cancel still reads the catalog back and asks for the source's function, as the two log
        // entries show; what it must not do is write the last-table file.
        w->cmdCancel_Click();
        QVERIFY(!gDialogResult);
        QVERIFY(!QFile::exists(harmonics::LastTablePath()));
        QCOMPARE(src->log(), (QStringList{"trac:cat? ", "inst:nsel 1;:func:csin? thd "}));
        // The second half needs a window that has not seen the edit above, so the first one has to
        // be gone before the next is opened.
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!frmHarmgen::instance());
        openWindow();
        w->enterCell(true, 1, 0, "25");
        w->cmdOk_Click();
        QVERIFY(gDialogResult);
        harmonics::Table kept;
        QVERIFY(harmonics::Read(harmonics::LastTablePath(), kept, '.').ok);
        // The entry "25" comes back as "25.00" because the cell text is brought to two decimals
        // before it is stored.
        QCOMPARE(kept.odd[1].amplitude, QString("25.00"));
        QVERIFY(!QFile::exists(workDir.filePath("lastsave.$$$")));
    }

    void editingFollowsTheRules()
    {
        openWindow();
        // With the limits on, the fundamental may not fall below 50, so 30 is raised to 50.00.
        // Clearing the cell counts as too low as well and does not leave it empty.
        w->enterCell(true, 0, 0, "30");
        QCOMPARE(w->grdOdd->item(0, 0)->text(), QString("50.00"));
        w->enterCell(true, 0, 0, "");
        QCOMPARE(w->grdOdd->item(0, 0)->text(), QString("50.00"));
        w->enterCell(true, 0, 0, "100");
        // The table is now sin x + 0.5 cos 2x. Sample 768 is x = 270 degrees, giving -1 - 0.5 =
        // -1.5; the maximum is 0.75, so the span is 2.25 and the download value is 2 x -1.5 / 2.25
        // = -4/3.
        w->enterCell(false, 0, 0, "50");
        w->enterCell(false, 0, 1, "90");
        QCOMPARE(w->grdEven->item(0, 1)->text(), QString("90.00"));
        // Auto preview: the download follows the table at once.
        QVERIFY(std::fabs(w->synthesis().download[768] + 4.0 / 3) < 1e-3);
        // Without it the old waveform stays until Preview.
        w->chkAutoPreview->click();
        QVERIFY(w->cmdPreview->isEnabled());
        // Removes the second harmonic's amplitude but leaves its phase of 90. The download must
        // keep the old -4/3 until cmdPreview_Click, then show the plain sine's -1, since a phase
        // without amplitude adds nothing.
        w->enterCell(false, 0, 0, "");
        QVERIFY(std::fabs(w->synthesis().download[768] + 4.0 / 3) < 1e-3);
        w->cmdPreview_Click();
        QVERIFY(std::fabs(w->synthesis().download[768] + 1) < 1e-6);
        // The spectrum view shows the table as it is.
        w->optView[1]->click();
        // One series holds the odd harmonics and the other the even ones. The second harmonic's
        // emptied amplitude is drawn as 0.
        QCOMPARE(w->Pego1->seriesCount(), 2);
        QCOMPARE(w->Pego1->seriesValues(0)[0], 100.0);
        QCOMPARE(w->Pego1->seriesValues(1)[0], 0.0);
        QCOMPARE(w->Pego1->pointLabels().value(0), QString("Fund"));
    }

    void limitsOffAllowAnyFundamental()
    {
        // Must be set before the window opens, because the table it starts with depends on it:
        // with the limits off that table is empty rather than 100 % fundamental.
        gArbRestriction = true;
        openWindow();
        QCOMPARE(w->table(), harmonics::Table{});
        w->enterCell(true, 0, 0, "0");
        QCOMPARE(w->grdOdd->item(0, 0)->text(), QString("0.00"));
        // With no amplitude at all the waveform has no span to scale by. The result must be plain
        // zeros, not the outcome of a division by zero.
        for (float v : w->synthesis().download)
            QCOMPARE(v, 0.0f);
    }

    // Save As writes the table and the waveform file beside it, the
    // extension replaced, and asks before overwriting either.
    void saveAs()
    {
        openWindow();
        w->setTable(squareish());
        w->cmdPreview_Click();
        // The one-letter extension shows that the companion name is made by replacing whatever
        // extension there is, not by swapping ".hwv" for ".abw".
        const QString table = dataDir.filePath("name.t");
        const QString wave = dataDir.filePath("name.abw");
        dlg->files.push_back(table);
        w->cmdSaveAs_Click();
        // The name offered is the current wave name, RAMP, with the table extension added.
        QCOMPARE(dlg->shown[0].file.fileName, QString("RAMP.hwv"));
        QCOMPARE(dlg->shown[0].file.title, QString("Save Harmonic Table As ..."));
        harmonics::Table back;
        QVERIFY(harmonics::Read(table, back, '.').ok);
        QCOMPARE(back, squareish());
        wavefile::Buffer b{};
        QVERIFY(wavefile::Read(wave, b).ok);
        const QVector<float> preview = w->synthesis().preview;
        // The file holds the centred preview curve divided by the peak voltage, so its values run
        // from -1 to 1. It does not hold the download curve, which differs once the waveform is
        // asymmetric, as with the 2nd harmonic here.
        for (int k = 0; k < 1024; ++k)
            QCOMPARE(b[k], preview[k] / w->peakVolts());
        QCOMPARE(w->waveName(), QString("NAME"));

        // Both exist now: each is asked for; No leaves both as they are.
        const QByteArray tableBefore = fileBytes(table), waveBefore = fileBytes(wave);
        // Changes the table, so that an unwanted write would show up as different bytes.
        w->enterCell(true, 1, 0, "");
        dlg->shown.clear();
        dlg->files.push_back(table);
        dlg->answers.push_back(true);   // the table
        dlg->answers.push_back(false);  // the waveform file
        w->cmdSaveAs_Click();
        // The file dialog comes first, then one question for each file. Although the table's
        // question was answered with Yes, the table stays as it was, which shows that both answers
        // are collected before either file is written.
        QCOMPARE(dlg->shown.size(), 3);
        QCOMPARE(dlg->shown[1].text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        QCOMPARE(dlg->shown[2].text,
                 "File " + QDir::toNativeSeparators(wave) + " already exists.\r\nDo you want to overwrite this file?");
        QCOMPARE(fileBytes(table), tableBefore);
        QCOMPARE(fileBytes(wave), waveBefore);

        // A table is never saved as a waveform file.
        dlg->shown.clear();
        // For this name the table and its companion waveform would be the same file, so the save
        // is refused and nothing is created.
        dlg->files.push_back(dataDir.filePath("clash.abw"));
        w->cmdSaveAs_Click();
        QVERIFY(dlg->messages().value(0).startsWith("A harmonic table cannot be saved under the waveform file extension"));
        QVERIFY(!QFile::exists(dataDir.filePath("clash.abw")));

        // A name without extension gets ".hwv".
        dlg->files.push_back(dataDir.filePath("plain"));
        w->cmdSaveAs_Click();
        QVERIFY(QFile::exists(dataDir.filePath("plain.hwv")));
        QVERIFY(QFile::exists(dataDir.filePath("plain.abw")));
        // A dot anywhere in the path, a folder's too, counts as an extension.
        QVERIFY(QDir(dataDir.path()).mkpath("my.dir"));
        dlg->files.push_back(dataDir.filePath("my.dir/plain"));
        w->cmdSaveAs_Click();
        QVERIFY(QFile::exists(dataDir.filePath("my.dir/plain")));
        // The dot in "my.dir" stops ".hwv" from being added, yet the companion name looks at the
        // file name alone and still gets ".abw".
        QVERIFY(!QFile::exists(dataDir.filePath("my.dir/plain.hwv")));
        QVERIFY(QFile::exists(dataDir.filePath("my.dir/plain.abw")));
    }

    // Save As synthesises the present table for the waveform file but leaves
    // the graph and its caption as the last preview drew them.
    void saveAsDoesNotRedraw()
    {
        openWindow();
        w->chkAutoPreview->setChecked(false);
        // setChecked does not emit clicked, so the handler is called by hand to bring the window
        // in line with the box.
        w->chkAutoPreview_Click();
        w->setTable(squareish());
        w->cmdPreview_Click();
        const QString caption = w->fraPreview->title();
        const QString title = w->Pego1->title();
        // From here the graph still shows the 3rd harmonic while the table no longer has it, so a
        // redraw during saving would be noticed.
        w->enterCell(true, 1, 0, "");  // no automatic preview
        dlg->files.push_back(dataDir.filePath("fresh.hwv"));
        w->cmdSaveAs_Click();
        QCOMPARE(w->waveName(), QString("FRESH"));
        QCOMPARE(w->fraPreview->title(), caption);
        QCOMPARE(w->Pego1->title(), title);
        QCOMPARE(w->status(), QString("Processing of table data completed"));
        // The waveform file holds the table as saved, without the 3rd harmonic.
        harmonics::Table saved = squareish();
        // Clearing the amplitude and keeping the phase text matches what enterCell left in the
        // window. With the same table and peak voltage the synthesis repeats the same floats, so
        // the samples can be compared directly.
        saved.odd[1].amplitude.clear();
        const harmonics::Synthesis expect = harmonics::Synthesize(saved, w->peakVolts());
        wavefile::Buffer b{};
        QVERIFY(wavefile::Read(dataDir.filePath("fresh.abw"), b).ok);
        for (int k = 0; k < 1024; ++k)
            QCOMPARE(b[k], expect.preview[k] / w->peakVolts());
    }

    void loadATable()
    {
        // 20.00 is a valid file entry but below the fundamental's minimum, so the load succeeds
        // and the window then raises it to 50.00.
        QCOMPARE(harmonics::Write(dataDir.filePath("low.hwv"), [] {
                     harmonics::Table t;
                     t.odd[0] = {"20.00", ""};
                     return t;
                 }()),
                 QString());
        openWindow();
        // The name is given without an extension, and the load still finds low.hwv.
        dlg->files.push_back(dataDir.filePath("low"));
        w->cmdLoad_Click();
        QCOMPARE(dlg->shown[0].file.fileName, QString("*.hwv"));
        QCOMPARE(w->grdOdd->item(0, 0)->text(), QString("50.00"));  // the fundamental rule after loading
        QCOMPARE(w->waveName(), QString("LOW"));
        QCOMPARE(w->fraPreview->title(), QString("Preview Waveform: LOW"));
        // A short file changes nothing.
        QFile shortFile(dataDir.filePath("short.hwv"));
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        // The single line is valid in itself and its 90 differs from the 50.00 on show, so a
        // partly applied load would be visible in the grid.
        shortFile.write("\"90\",\"\",\"\",\"\"\r\n");
        shortFile.close();
        dlg->shown.clear();
        dlg->files.push_back(shortFile.fileName());
        w->cmdLoad_Click();
        QVERIFY(dlg->messages().value(0).endsWith("The harmonic table ends after line 1; a table has 25 lines."));
        QCOMPARE(w->grdOdd->item(0, 0)->text(), QString("50.00"));
        QCOMPARE(w->waveName(), QString("LOW"));
    }

    void transferIntoAFreeRegister()
    {
        openWindow();
        w->setTable(squareish());
        w->cmdPreview_Click();
        // Selects the free register. Changing the index from code does not count as a user's
        // choice in Qt, so the click handler is called as well.
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        // The 16 characters are cut to 12 and put in capitals, giving HARMONIC_WAV; the command,
        // the catalog and the list must agree on that form.
        dlg->inputs.push_back(QString("harmonic_wave_20"));
        w->cmdTransfer_Click();
        QCOMPARE(dlg->shown[0].caption, QString("Transfer as..."));
        // An error query goes out before the definition and after each of the two commands, so a
        // refusal can be tied to the step that caused it.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def HARMONIC_WAV", "syst:err? ",
                                          dataLineOf("HARMONIC_WAV", w->synthesis().download), "syst:err? "}));
        QCOMPARE(gWaveformNames[4], QString("HARMONIC_WAV"));
        QCOMPARE(w->cmbWaveform->itemText(1), QString("HARMONIC_WAV"));
        // Sent again under the same name: the lists stay as they are.
        src->clearLog();
        // No text is queued this time: the window already has a name, so it sends without asking.
        // Entry 6, the first one after STEP, must stay empty, or the name would have been added
        // twice.
        w->cmdTransfer_Click();
        QCOMPARE(src->log().value(1), QString("trac:def HARMONIC_WAV"));
        QCOMPARE(w->cmbWaveform->itemText(1), QString("HARMONIC_WAV"));
        QVERIFY(gWaveformNames[6].isEmpty());
    }

    // Without a link nothing is sent and the name still enters the catalog
    // and the lists (the simulated source has no errors); a transfer the
    // source refused enters nothing.
    void transfersWithoutLinkOrRefused()
    {
        openWindow();
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        // RAMP and STEP already fill two registers, so with the limit at 2 the source refuses a
        // third definition.
        src->withState([](EmulatedSource::State& s) { s.waveformRegisters = 2; });
        dlg->inputs.push_back(QString("Full"));
        w->cmdTransfer_Click();
        QVERIFY(dlg->messages().value(0).startsWith("AC Source waveform memory is full."));
        QVERIFY(gWaveformNames[4].isEmpty());
        QCOMPARE(w->cmbWaveform->itemText(1), QString(">EMPTY<"));
        // The link is dropped only after the window was opened and the refusal was seen, so the
        // second half starts from the same free register, which is selected again before the next
        // transfer.
        gInterfaceType = LinkKind::None;
        w->cmbWaveform_Click();
        src->clearLog();
        dlg->shown.clear();
        dlg->inputs.push_back(QString("Offline"));
        w->cmdTransfer_Click();
        QCOMPARE(dlg->messages(), QStringList{"No Interface to AC Source available!\r\nWaveform transfer cancelled."});
        QVERIFY(src->log().isEmpty());
        QCOMPARE(gWaveformNames[4], QString("OFFLINE"));
        QCOMPARE(w->cmbWaveform->itemText(1), QString("OFFLINE"));
    }

    // The last-table file's name is never taken as a register's: it asks.
    void lastTableNameAsks()
    {
        QCOMPARE(harmonics::Write(harmonics::LastTablePath(), squareish()), QString());
        openWindow();
        dlg->files.push_back(harmonics::LastTablePath());
        w->cmdLoad_Click();
        QCOMPARE(w->waveName(), QString("LASTSAVE"));
        dlg->shown.clear();
        // No text is queued, so the prompt counts as cancelled. That one prompt and an empty log
        // show that LASTSAVE was not offered to the source as a register name.
        w->cmdTransfer_Click();  // the prompt is cancelled
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("input"));
        QVERIFY(src->log().isEmpty());
    }

    // A delete frees the register only: the window's name, its caption and
    // the main window's lists stay as they were.
    void deleteARegister()
    {
        openWindow();
        int mainListRefreshes = 0;
        ui::Hooks h;
        // The hook refers to a local counter, so it must be taken out before the function returns.
        // No check stands between setting and resetting it, because a failing one would return
        // early and leave the hook pointing at a dead variable.
        h.waveformLists = [&] { ++mainListRefreshes; };
        ui::SetHooks(h);
        const QString caption = w->fraPreview->title();
        dlg->answers.push_back(true);
        w->cmdDelete_Click();
        ui::SetHooks({});
        QCOMPARE(src->log(), (QStringList{"TRAC:DEL RAMP ", "syst:err? "}));
        QCOMPARE(w->cmbWaveform->itemText(0), QString(">EMPTY<"));
        QVERIFY(gWaveformNames[3].isEmpty());
        QCOMPARE(w->waveName(), QString("RAMP"));
        QCOMPARE(w->fraPreview->title(), caption);
        QCOMPARE(mainListRefreshes, 0);
    }

    void clearTheTable()
    {
        openWindow();
        w->setTable(squareish());
        // With no answer queued the question counts as No, so the table must survive. The Yes
        // below brings back the starting table and also empties the wave name.
        w->cmdClear_Click();  // No
        QCOMPARE(w->table(), squareish());
        QCOMPARE(dlg->shown[0].text,
                 QString("This operation will erase all harmonic table \r\nentries. Are you sure you want to continue?"));
        dlg->answers.push_back(true);
        w->cmdClear_Click();
        QCOMPARE(w->table(), harmonics::NewTable(false, '.'));
        QCOMPARE(w->waveName(), QString());
    }

    void screenshot()
    {
        openWindow();
        w->setTable(squareish());
        // Row 2 of the even grid is the 6th harmonic.
        w->enterCell(false, 2, 0, "15");
        w->resize(1100, 640);
        // Lets the resize and repaint happen before the picture is taken. The base class has to be
        // named in the next call because this test slot hides the fixture's screenshot.
        QApplication::processEvents();
        WaveformWindowFixture::screenshot(w, "frmHarmgen-vt");
        w->optView[1]->click();
        QApplication::processEvents();
        WaveformWindowFixture::screenshot(w, "frmHarmgen-harm");
    }
};

// The windows under test are widgets, so the main function has to create a full application
// object. The moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestFrmHarmgen)
#include "tst_frmharmgen.moc"

/*
 * Drives the arbitrary waveform window by calling its click handlers and sending it mouse events,
 * with dialog answers queued beforehand. Results are read from the emulated source's command log,
 * the dialogs shown, the widgets and two shared globals: the samples in gWaveData and the register
 * names in gWaveformNames. init() builds this state anew for each test function, openWindow() then
 * opens the window and empties the logs, and cleanup() closes the windows before the emulators go.
 * Settings that the window reads while opening must therefore be made before openWindow().
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QLabel>
#include <QProgressBar>
#include <core/Numbers.h>
#include <core/ui/frmProgress.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/frmMain.h>
#include <platform/PlotView.h>
#include <support/MemorySettingsStore.h>
#include <support/ScopeEmulator.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include <waveforms/WaveformFile.h>
#include <waveforms/WaveformWindows.h>
#include <support/OpenAsTheMenuDoes.h>
#include <waveforms/frmArb.h>
#include <qcustomplot.h>
#include "WaveformWindowFixture.h"
#include <cmath>

namespace {
const double Pi = 4 * std::atan(1.0);
const QString NoLink = "No Interface to AC Source available!\r\nWaveform transfer cancelled.";

// Puts one full sine period with an amplitude of 1 into the first 1024 samples and zeroes the rest
// of the buffer. Sample 256, a quarter period in, is the positive peak that several tests look at.
void fillSine()
{
    for (int j = 0; j < 4096; ++j)
        gWaveData[j] = j < 1024 ? float(std::sin(2 * Pi * j / 1024)) : 0.0f;
}

QStringList items(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Calls a function for each event of one type a widget gets.
class EventRecorder : public QObject {
public:
    // The target must outlive the recorder, because the destructor takes the filter off it again.
    EventRecorder(QObject* target, QEvent::Type type, std::function<void()> seen)
        : m_target(target), m_type(type), m_seen(std::move(seen))
    {
        target->installEventFilter(this);
    }
    ~EventRecorder() override { m_target->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            m_seen();
        // Returning false passes the event on, so the watched widget behaves as it would without
        // the recorder.
        return false;
    }

private:
    QObject* m_target;
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// Builds the data command expected for the current contents of gWaveData: the name, then 1024
// values separated by commas. Call it before the samples change, or it no longer describes what
// was sent.
QString dataLineOf(const QString& name)
{
    QString s = "trac:data " + name;
    for (int j = 0; j < 1024; ++j)
        s += ',' + FormatForInstrument(gWaveData[j], "0.0###");
    return s;
}
}

// The arbitrary waveform window: registers, transfers and deletes against
// the emulated source, files, drawing, and its place among the windows.
class TestFrmArb : public QObject, WaveformWindowFixture {
    Q_OBJECT

    frmArb* w = nullptr;

    // The window as its menu item opens it.
    void openWindow()
    {
        // The QVERIFY checks in this helper leave the helper, not the test function that called
        // it. A failed opening is recorded, but the caller runs on.
        w = OpenAsTheMenuDoes<frmArb>("frmArb");
        QVERIFY2(w && OpenedByRegistry(w), "the arbitrary waveform window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Opening may itself send commands or show dialogs. Clearing both records lets a test
        // compare the whole log with just what its own steps caused.
        src->clearLog();
        dlg->shown.clear();
    }

private slots:
    void initTestCase()
    {
        // The data folder is set and the window openers are registered once, before the first test
        // opens a window.
        useDataDir();
        RegisterWaveformWindows();
    }
    void init()
    {
        // The three names fill gWaveformNames[3] to [5], after the three built-in shapes, with [4]
        // left free. List index i in the window therefore stands for gWaveformNames[3 + i]. The
        // source itself holds RAMP and STEP, since empty names are not added there.
        setUpWindowTest(true, {"RAMP", "", "STEP"});
        fillSine();
    }
    void cleanup()
    {
        // The windows are closed while the source, the bus and the dialogs still exist, since
        // closing can use them. tearDownWindowTest() destroys those objects.
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!frmArb::instance());
        w = nullptr;
        tearDownWindowTest();
    }

    void openedThroughTheMainWindowsRegistry()
    {
        // Registered windows must no longer be listed as pending; the harmonics and library
        // windows are checked along with this one.
        const QString pending = PendingWindows().join('\n');
        QVERIFY(!pending.contains("frmArb"));
        QVERIFY(!pending.contains("frmHarmgen"));
        QVERIFY(!pending.contains("frmWaveLibrary"));
        QVERIFY(OpenRegisteredWindow("frmArb"));
        w = frmArb::instance();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Arbitrary Waveforms"));
        QVERIFY(OpenRegisteredWindow("frmArb"));
        QCOMPARE(frmArb::instance(), w);  // one instance
        QVERIFY(src->log().isEmpty());   // no "trac:lim off" with the limits on
    }

    void limitsOffAtLoad()
    {
        // This has to be set before the window opens, since the command is sent on loading. The
        // test does not use openWindow(), which would clear the very log entry it looks for.
        gArbRestriction = true;
        w = OpenAsTheMenuDoes<frmArb>("frmArb");
        QVERIFY2(w && OpenedByRegistry(w), "the arbitrary waveform window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(src->log(), QStringList{"trac:lim off"});
        QVERIFY(!src->state().waveformMemory.limitChecks);
    }

    void activationShowsTheRegisters()
    {
        openWindow();
        // Registers 3 to gWaveformLast, which is 59, make 57 entries, with the free ones shown as
        // >EMPTY<.
        QCOMPARE(w->cmbWaveform->count(), 57);
        QCOMPARE(items(w->cmbWaveform).mid(0, 4), (QStringList{"RAMP", ">EMPTY<", "STEP", ">EMPTY<"}));
        QCOMPARE(w->cmbWaveform->currentIndex(), 0);
        QCOMPARE(w->waveName(), QString("RAMP"));
        QCOMPARE(w->fraPreview->title(), QString("Preview Waveform: RAMP"));
        QCOMPARE(w->Pego1->title(), QString("Vrms = 150 V"));
        QVERIFY(w->optView[0]->isChecked());
        QCOMPARE(w->status(), QString("Left mouse button zooms, right mouse button draws..."));
        const QVector<double> v = w->Pego1->seriesValues(0);
        QCOMPARE(v.size(), 1024);
        // The graph shows volts: the sample value 1.0 at index 256 times the peak of the 150 V
        // range, 150 * sqrt(2) = 212.132 V.
        QVERIFY(std::fabs(v[256] - 212.132) < 1e-3);
        const QCPRange x = w->Pego1->customPlot()->xAxis->range();
        QCOMPARE(x.lower, 0.0);
        QCOMPARE(x.upper, 1024.0);
        const QCPRange y = w->Pego1->customPlot()->yAxis->range();
        // The voltage axis leaves a tenth of headroom above the peak, about 233.3 V here.
        QVERIFY(std::fabs(y.upper - 1.1 * 212.132) < 1e-2);
        QCOMPARE(w->Pego1->pointLabels().value(1024), QString("360°"));
        // Qt emits a combo box's activated signal for a choice by the user, not for
        // setCurrentIndex(). The tests therefore set the index and then call the click handler
        // themselves.
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        QCOMPARE(w->waveName(), QString());
    }

    void uploadButton_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("enabled");
        // Of these combinations, just model 1 with a nonzero address other than the source's own
        // address 5 enables the upload button.
        QTest::newRow("HP 54600 at 7") << 1 << 7 << true;
        QTest::newRow("HP 54600 at the source's address") << 1 << 5 << false;
        QTest::newRow("HP 54600 at 0") << 1 << 0 << false;
        QTest::newRow("Tek TDS at 7") << 0 << 7 << false;
        QTest::newRow("no scope") << 4 << 7 << false;
    }
    void uploadButton()
    {
        QFETCH(int, model);
        QFETCH(int, address);
        QFETCH(bool, enabled);
        // Model and address are set before opening, so the button is already in its expected state
        // when the window is up.
        gScopeModel = model;
        gScopeAddress = address;
        openWindow();
        QCOMPARE(w->cmdDSO->isEnabled(), enabled);
    }

    // A name asked for goes into the selected free register after the
    // source took the waveform.
    void transferIntoAFreeRegister()
    {
        openWindow();
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        // The name is put in upper case and cut to 12 characters, so the 15 typed here become
        // MYWAVE123456.
        dlg->inputs.push_back(QString("myWave123456789"));
        w->cmdTransfer_Click();
        // An error query comes before the definition, after it and after the data, so that each
        // step's result is read separately.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def MYWAVE123456", "syst:err? ", dataLineOf("MYWAVE123456"),
                                          "syst:err? "}));
        // The source appends the new waveform at its end, while the window puts it into the chosen
        // register, list index 1 or gWaveformNames[4]. The two orders differ from here on.
        QCOMPARE(sourceNames(), (QStringList{"RAMP", "STEP", "MYWAVE123456"}));
        QCOMPARE(gWaveformNames[4], QString("MYWAVE123456"));
        QCOMPARE(items(w->cmbWaveform).mid(0, 3), (QStringList{"RAMP", "MYWAVE123456", "STEP"}));
        QCOMPARE(w->cmbWaveform->currentIndex(), 1);
        QCOMPARE(w->waveName(), QString("MYWAVE123456"));
        // The name prompt is the one dialog shown; a successful transfer brings up no message.
        QCOMPARE(dlg->shown.size(), 1);
        QCOMPARE(dlg->shown[0].kind, QString("input"));
    }

    // A transfer the source refused leaves the catalog and the lists alone.
    void refusedTransferEntersNothing()
    {
        // Fills the source's memory behind the window's back, with W2 as the first name added
        // after RAMP and STEP. gWaveformNames is untouched, so register 4 still looks free and the
        // transfer gets as far as the source.
        src->withState([](EmulatedSource::State& s) {
            while (s.waveforms.size() < s.waveformRegisters)
                s.waveforms.append({QString("W%1").arg(s.waveforms.size()), {}});
        });
        openWindow();
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        dlg->inputs.push_back(QString("full"));
        w->cmdTransfer_Click();
        // After the refused definition no data line follows, just one more error query.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def FULL", "syst:err? ", "syst:err? "}));
        QVERIFY(dlg->messages().value(0).startsWith("AC Source waveform memory is full."));
        QVERIFY(gWaveformNames[4].isEmpty());
        QCOMPARE(w->cmbWaveform->itemText(1), QString(">EMPTY<"));
    }

    // Without a link nothing is sent, and after the message the name still
    // enters the catalog and the lists (the simulated source has no errors).
    void transferWithoutLinkEntersTheName()
    {
        // Overrides the linked setup from init() and must come before the window opens.
        gInterfaceType = LinkKind::None;
        openWindow();
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        dlg->inputs.push_back(QString("Local"));
        w->cmdTransfer_Click();
        QCOMPARE(dlg->messages(), QStringList{NoLink});
        QVERIFY(src->log().isEmpty());
        QCOMPARE(gWaveformNames[4], QString("LOCAL"));
        QCOMPARE(w->cmbWaveform->itemText(1), QString("LOCAL"));
    }

    // A loaded file's name goes to the source as it is, without the
    // first-letter check; the source has its own word on it.
    void fileNameGoesAsItIs()
    {
        const QString path = dataDir.filePath("2sine.abw");
        QCOMPARE(wavefile::Write(path, gWaveData.data()), QString());
        openWindow();
        dlg->files.push_back(path);
        w->cmdLoad_Click();
        // The waveform name is the file name without its extension, in upper case.
        QCOMPARE(w->waveName(), QString("2SINE"));
        QCOMPARE(w->fraPreview->title(), QString("Preview Waveform: 2SINE"));
        w->cmdTransfer_Click();
        // Just the first two lines are compared, because what follows depends on how the source
        // judges a name that starts with a digit.
        QCOMPARE(src->log().mid(0, 2), (QStringList{"syst:err? ", "trac:def 2SINE"}));
        QVERIFY(dlg->inputs.empty());
        for (const QString& m : dlg->messages())
            QVERIFY2(!m.startsWith("First character"), qPrintable(m));
    }

    void deleteARegister()
    {
        openWindow();
        w->cmbWaveform->setCurrentIndex(2);
        w->cmbWaveform_Click();
        // Answers the confirmation question with Yes.
        dlg->answers.push_back(true);
        w->cmdDelete_Click();
        QCOMPARE(src->log(), (QStringList{"TRAC:DEL STEP ", "syst:err? "}));
        QCOMPARE(sourceNames(), QStringList{"RAMP"});
        // List index 2 is gWaveformNames[5]. The register becomes free in place: later registers
        // do not move up and the selection stays where it was.
        QVERIFY(gWaveformNames[5].isEmpty());
        QCOMPARE(w->cmbWaveform->itemText(2), QString(">EMPTY<"));
        QCOMPARE(w->cmbWaveform->currentIndex(), 2);
        QCOMPARE(w->waveName(), QString());
    }

    void loadAndSave()
    {
        openWindow();
        // Save As proposes the name, adds the extension and asks before
        // overwriting.
        dlg->files.push_back(dataDir.filePath("Saw"));
        w->cmdSaveAs_Click();
        QCOMPARE(dlg->shown[0].file.fileName, QString("RAMP.abw"));
        QCOMPARE(dlg->shown[0].file.title, QString("Save Arbitrary Wave As ..."));
        QVERIFY(QFileInfo::exists(dataDir.filePath("Saw.abw")));
        QCOMPARE(w->waveName(), QString("SAW"));
        const QDateTime first = QFileInfo(dataDir.filePath("Saw.abw")).lastModified();
        gWaveData[0] = 0.75f;
        dlg->shown.clear();
        dlg->files.push_back(dataDir.filePath("Saw.abw"));
        // No answer is queued for this question, and the dialog script then counts it as No. The
        // file must keep its old first sample, 0.0 from the sine, although gWaveData[0] is already
        // 0.75.
        w->cmdSaveAs_Click();  // answered No
        QCOMPARE(dlg->shown.last().text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        wavefile::Buffer b{};
        QVERIFY(wavefile::Read(dataDir.filePath("Saw.abw"), b).ok);
        QCOMPARE(b[0], 0.0f);
        dlg->files.push_back(dataDir.filePath("Saw.abw"));
        dlg->answers.push_back(true);
        w->cmdSaveAs_Click();
        QVERIFY(wavefile::Read(dataDir.filePath("Saw.abw"), b).ok);
        QCOMPARE(b[0], 0.75f);
        Q_UNUSED(first);

        // Load reads the file back; a faulty one changes nothing.
        fillSine();
        dlg->files.push_back(dataDir.filePath("Saw"));
        w->cmdLoad_Click();
        QCOMPARE(gWaveData[0], 0.75f);
        QCOMPARE(w->waveName(), QString("SAW"));
        QFile bad(dataDir.filePath("bad.abw"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("\"x\",\" \"\r\n0,1\r\n1,x\r\n");
        bad.close();
        dlg->shown.clear();
        dlg->files.push_back(bad.fileName());
        w->cmdLoad_Click();
        QCOMPARE(gWaveData[0], 0.75f);
        QCOMPARE(w->waveName(), QString("SAW"));
        QVERIFY(dlg->messages().value(0).endsWith("Line 3: the value is not a number."));
    }

    // Drawing with the right button through the graph's own mouse events:
    // the stroke changes the points between the press and the pointer, and
    // the right button does not zoom.
    void drawingWithTheMouse()
    {
        // Starting from all zeros, any nonzero sample must come from the stroke, and the title
        // starts at 0 V, which the check near the end relies on.
        for (int j = 0; j < 4096; ++j)
            gWaveData[j] = 0;
        openWindow();
        // The plot needs its final size and a fresh layout before coordinates are turned into
        // pixels; otherwise the events would land on other points.
        w->resize(900, 600);
        QApplication::processEvents();
        QCustomPlot* plot = w->Pego1->customPlot();
        plot->replot();
        auto pixel = [&](double x, double y) {
            return QPointF(plot->xAxis->coordToPixel(x), plot->yAxis->coordToPixel(y));
        };
        const QPointF from = pixel(100, 0), to = pixel(300, 100);
        QMouseEvent press(QEvent::MouseButtonPress, from, plot->mapToGlobal(from), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        // In a move event no button is the cause, so the button is NoButton and the held right
        // button appears in the button state. The release below is the reverse: the right button
        // is the cause and none remains held.
        QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(plot, &release);
        int changed = 0;
        for (int j = 0; j < 1024; ++j) {
            if (gWaveData[j] != 0) {
                ++changed;
                // Pixels do not fall exactly on sample indexes, so a few points of slack are
                // allowed around 100 to 300. For the same reason the count below asks for more
                // than 150 changed points, not an exact number.
                QVERIFY2(j > 95 && j < 305, qPrintable(QString::number(j)));
                // The plot must already show the drawn sample, scaled from its stored fraction to
                // volts.
                QVERIFY(std::fabs(w->Pego1->seriesValues(0)[j] - double(gWaveData[j]) * w->peakVolts()) < 1e-4);
            }
        }
        QVERIFY2(changed > 150, qPrintable(QString::number(changed)));
        // The stroke rises from 0 V towards 100 V, so a later point in it must be higher than an
        // earlier one.
        QVERIFY(gWaveData[250] > gWaveData[150] && gWaveData[150] > 0);
        QVERIFY(w->Pego1->title() != QString("Vrms = 0 V"));
        // A zoom would have narrowed the axis range.
        QCOMPARE(plot->xAxis->range().upper, 1024.0);
        screenshot(w, "frmArb-drawn");
    }

    // The main window's lists take a new name while every phase keeps the
    // waveform it shows, and nothing is sent for them.
    void mainWindowListsFollow()
    {
        // Declared before the main window, the store is filled by the time FormLoad() runs and is
        // destroyed after the window.
        MemorySettingsStore store;
        store.set("Interface", "Bus", "2");
        store.set("Interface", "ACSourceAddress", "5");
        store.set("PowerSource", "Model_number", "4");
        src->overrideReply("curr? max", "10.000");
        src->withState([](EmulatedSource::State& s) { s.out.phases[0].function = "STEP"; });
        frmMain main;
        QVERIFY(main.FormLoad({"Torvimo"}));
        QCOMPARE(main.cmbWave[0]->currentText(), QString("STEP"));
        // A register freed before STEP's: a new name goes in ahead of it.
        gWaveformNames[4].clear();
        gWaveformNames[5] = "STEP";
        main.RefillWaveformLists();
        QCOMPARE(main.cmbWave[0]->currentIndex(), 4);
        openWindow();
        w->cmbWaveform->setCurrentIndex(1);
        w->cmbWaveform_Click();
        dlg->inputs.push_back(QString("AAA"));
        w->cmdTransfer_Click();
        // AAA takes register 4 and pushes STEP from index 4 to 5. Keeping the old index would have
        // switched the phase to AAA, so both the text and the stored WaveIndex are checked.
        QCOMPARE(items(main.cmbWave[0]), (QStringList{"SINUSOID", "SQUARE", "CSINUSOID", "RAMP", "AAA", "STEP"}));
        QCOMPARE(main.cmbWave[0]->currentText(), QString("STEP"));
        QCOMPARE(gPhaseSettings[0].WaveIndex, 5);
        // Refilling a list must not look like a user's choice, which would send a function command
        // to the source.
        for (const QString& line : src->log())
            QVERIFY2(!line.startsWith("func"), qPrintable(line));
        main.FormQueryUnload();
    }

    // Opened from the main window's menu: the lists are refilled and nothing
    // is sent for them, so the waveform guard does not take a square wave
    // above half the range to 0 V.
    void openedFromTheMenuSendsNothingForTheLists()
    {
        MemorySettingsStore store;
        store.set("Interface", "Bus", "2");
        store.set("Interface", "ACSourceAddress", "5");
        store.set("PowerSource", "Model_number", "4");
        store.set("Protection", "Waveform", "1");
        src->overrideReply("curr? max", "10.000");
        // Puts phase 1 at 100 V in the 150 V range, above half of it (75 V), with a square wave:
        // the state in which the guard would act if a refill counted as a new choice.
        src->withState([](EmulatedSource::State& s) {
            s.options[2] = 1;
            s.out.voltRange = 150;
            s.out.phases[0].acVolt = 100;
            s.out.phases[0].function = "SQUARE";
        });
        frmMain main;
        QVERIFY(main.FormLoad({"Torvimo"}));
        // Without the guard switched on, the checks below would pass for the wrong reason.
        QVERIFY(main.mWaveformProtection);
        QVERIFY(!main.fraWave->isHidden());
        QCOMPARE(main.cmbWave[0]->currentText(), QString("SQUARE"));
        // Loading the main window talks to the source too, so the log is emptied to leave just
        // what the menu click causes.
        src->clearLog();
        main.mnuWArb_Click();
        w = frmArb::instance();
        QVERIFY(w && w->isVisible());
        for (const QString& line : src->log())
            QVERIFY2(!line.startsWith("func") && !line.contains("volt:ac"), qPrintable(line));
        QCOMPARE(src->phase(0).acVolt, 100.0);
        QCOMPARE(src->phase(0).function, QString("SQUARE"));
        QCOMPARE(main.cmbWave[0]->currentText(), QString("SQUARE"));
        QCOMPARE(gPhaseSettings[0].WaveIndex, 1);
        main.FormQueryUnload();
    }

    void uploadFromTheOscilloscope()
    {
        ScopeEmulator scope(7);
        // Each data byte is 192, which the window turns into 16 * 192 / 2048 - 1 = 0.5, half of
        // the peak voltage. The reply holds 2000 bytes, of which the checks cover the 1024
        // resulting samples.
        scope.setWaveReply(ScopeEmulator::block(QByteArray(2000, char(192))));
        gScopeModel = 1;
        gScopeAddress = 7;
        openWindow();
        QVERIFY(w->cmdDSO->isEnabled());
        // The progress window is drawn on the screen before the scope is asked.
        frmProgress* progress = frmProgress::instance();
        QList<int> paintedAfter;  // lines the scope had received at each paint
        // Notes at each paint how many lines the scope had received. A first entry of 0 proves
        // that the window was drawn before the request went out, which its visibility alone would
        // not show.
        EventRecorder painted(progress, QEvent::Paint, [&] { paintedAfter << int(scope.received().size()); });
        w->cmdDSO_Click();
        QVERIFY(!paintedAfter.isEmpty());
        QCOMPARE(paintedAfter.first(), 0);
        // After the transfer the progress window is hidden and set back to zero, ready for its
        // next use.
        QVERIFY(!progress->isVisible());
        QCOMPARE(progress->ProgressBar1->value(), 0);
        QCOMPARE(progress->lblPercent->text(), QString("0"));
        QCOMPARE(scope.received(), QStringList{"WAVE:DATA?"});
        for (int j = 0; j < 1024; ++j)
            QCOMPARE(gWaveData[j], float(16 * 192 / 2048.0 - 1));
        QCOMPARE(w->status(), QString("Storage Scope waveform memory transferred"));
        QVERIFY(std::fabs(w->Pego1->seriesValues(0)[9] - 0.5 * w->peakVolts()) < 1e-3);
        // The upload goes to the scope's address and sends nothing to the AC source.
        QVERIFY(src->log().isEmpty());
    }

    // After the editor or the shape dialog the list is rebuilt and its
    // first register chosen, whatever name the window held.
    void dialogsReturnToTheFirstRegister()
    {
        const QString path = dataDir.filePath("sine2.abw");
        QCOMPARE(wavefile::Write(path, gWaveData.data()), QString());
        openWindow();
        dlg->files.push_back(path);
        w->cmdLoad_Click();
        QCOMPARE(w->waveName(), QString("SINE2"));
        QStringList seen;
        // The timer must be queued before the editor opens. It fires when the event loop next
        // runs, and by then the editor is the active modal window. The same pattern serves the
        // shape dialogs below.
        QTimer::singleShot(0, [&] {
            auto* e = qobject_cast<frmEdit*>(QApplication::activeModalWidget());
            QVERIFY(e);
            seen << w->status();
            // Cells hold volts and the buffer holds fractions of the peak: 100 / 212.132 gives
            // about 0.471.
            e->setCellText(0, "100");
            e->cmdOk_Click();
        });
        // The editor is modal without a loop of its own: the window goes on
        // at once and takes the list back up when the editor has closed.
        w->cmdEdit_Click();
        QTRY_COMPARE(w->status(), QString("Left mouse button zooms, right mouse button draws..."));
        // The status was read while the editor was open, so it shows the text that the window sets
        // for that time.
        QCOMPARE(seen, QStringList{"Waveform Editor Active"});
        QVERIFY(gDialogResult);
        QCOMPARE(gWaveData[0], float(100 / double(w->peakVolts())));
        // The name SINE2 from the loaded file is dropped in favour of the first register's name,
        // while the edited samples stay.
        QCOMPARE(w->waveName(), QString("RAMP"));
        QCOMPARE(w->Pego1->seriesValues(0)[0], double(gWaveData[0] * w->peakVolts()));

        // The shape dialog keeps its settings after Close and forgets them after Cancel.
        QTimer::singleShot(0, [] {
            auto* l = qobject_cast<frmLibrary*>(QApplication::activeModalWidget());
            QVERIFY(l);
            l->optStd[1]->click();
            l->cmdOk_Click();
        });
        w->cmdLibrary_Click();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(gWaveData[256], 1.0f);
        bool keptTriangle = false;
        // The dialog is opened two more times. The first opening finds the choice kept after
        // cmdOk_Click() and cancels; the second finds it gone because of that cancel.
        QTimer::singleShot(0, [&] {
            auto* l = qobject_cast<frmLibrary*>(QApplication::activeModalWidget());
            keptTriangle = l && l->optStd[1]->isChecked();
            l->cmdCancel_Click();
        });
        w->cmdLibrary_Click();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(keptTriangle);
        QTimer::singleShot(0, [&] {
            auto* l = qobject_cast<frmLibrary*>(QApplication::activeModalWidget());
            keptTriangle = l && l->optStd[1]->isChecked();
            l->cmdCancel_Click();
        });
        w->cmdLibrary_Click();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!keptTriangle);
    }

    void histogramView()
    {
        openWindow();
        // click() goes through the button's own signal, unlike the direct handler calls in other
        // tests.
        w->optView[1]->click();
        QCOMPARE(w->Pego1->seriesValues(0).size(), 1024);
        // The view is told by the type of the first plottable: bars for the histogram, a graph for
        // the curve. The number of points stays at 1024.
        QVERIFY(qobject_cast<QCPBars*>(w->Pego1->customPlot()->plottable(0)));
        w->chkGrid->click();
        QCOMPARE(w->Pego1->grid(), PlotView::Grid::Both);
        w->optView[0]->click();
        QVERIFY(qobject_cast<QCPGraph*>(w->Pego1->customPlot()->plottable(0)));
        // The grid setting belongs to the plot and must survive the switch from one view to the
        // other.
        QCOMPARE(w->Pego1->grid(), PlotView::Grid::Both);
    }

    void closeReadsTheCatalogBack()
    {
        openWindow();
        // Adds a waveform that the window knows nothing of, so it can only reach gWaveformNames
        // through a new catalog query.
        src->withState([](EmulatedSource::State& s) { s.waveforms.append(EmulatedSource::UserWaveform{"NEWER", {}}); });
        w->cmdOk_Click();
        QVERIFY(gDialogResult);
        QCOMPARE(src->log(), (QStringList{"trac:cat? ", "inst:nsel 1;:func:csin? thd "}));
        // Reading the catalog back closes gaps: RAMP, STEP and NEWER take registers 3, 4 and 5,
        // although STEP was in 5 and 4 was free before.
        QCOMPARE(gWaveformNames[5], QString("NEWER"));
        // Lets pending close events run first. Afterwards the window may be either destroyed or
        // just hidden, and both are accepted.
        QApplication::processEvents();
        QVERIFY(!frmArb::instance() || !frmArb::instance()->isVisible());
    }
};

// The tests open real widgets, so they need the full QApplication that this macro creates.
QTEST_MAIN(TestFrmArb)
#include "tst_frmarb.moc"

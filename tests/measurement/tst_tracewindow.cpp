#include <QtTest>
#include <core/LinkHealth.h>
#include <core/ui/WindowRegistry.h>
#include <measurement/TraceDataFile.h>
#include <measurement/TracePrint.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PrintedPages.h>
#include <measurement/TraceWindows.h>
#include <measurement/frmTMeas.h>
#include <platform/PlotView.h>
#include <support/TraceLinkFixture.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

// The waveform trace window: opening it from the main window's registry,
// what load and activation set, captures on the simulated and the emulated
// source, clearing, trace files, printing, and closing during a continuous
// capture.
class TestTraceWindow : public QObject, TraceLinkFixture {
    Q_OBJECT

    QPointer<frmTMeas> w;
    std::unique_ptr<ScriptedDialogs> plainDialogs;
    PrinterChooser printerDialog = TracePrinterChooser();

    // A window on the simulated source (no link).
    void openSimulated()
    {
        ResetSourceStateForTests();
        plainDialogs = std::make_unique<ScriptedDialogs>();
        gAppTitle = "Torvimo";
        gFrequency = 60;
        gWaveAcqPeriod = 10.4f;
        gWaveSettings.Color = {10, 11, 12};
        gWaveSettings.YMaximum = {425, 34, 5000};
        gWaveSettings.BufferSize = 16;
        gPhaseSettings[0] = {120, 10, 0, 0, 0, 0, 0, 0, 0, 0};
        gPhaseSettings[1] = {120, 10, 120, 0, 0, 0, 0, 0, 0, 0};
        gPhaseSettings[2] = {120, 10, 240, 0, 0, 0, 0, 0, 0, 0};
        open();
    }

    // A fresh window as its menu item opens it (the one opened before
    // closed and gone first).
    void open()
    {
        if (!HasWindowOpener("frmTMeas"))
            RegisterTraceWindows();
        w = OpenFreshAsTheMenuDoes<frmTMeas>("frmTMeas");
        QVERIFY2(w, "the waveform display opens through its menu's opener");
        w->Form_Activate();
    }

    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    ScriptedDialogs& dialogsInUse() { return plainDialogs ? *plainDialogs : *dlg; }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale::c());
        gDecimalChar = '.';
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!w);
        plainDialogs.reset();
        stopLink();
        TracePrinterChooser() = printerDialog;
    }

    void opensThroughTheRegistry()
    {
        ResetSourceStateForTests();
        plainDialogs = std::make_unique<ScriptedDialogs>();
        QVERIFY(PendingWindows().join("\n").contains("frmTMeas"));
        RegisterTraceWindows();
        QVERIFY(!PendingWindows().join("\n").contains("frmTMeas"));
        QVERIFY(OpenRegisteredWindow("frmTMeas"));
        w = frmTMeas::instance(false);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QString("Waveform Display"));
        QVERIFY(OpenRegisteredWindow("frmTMeas"));
        QCOMPARE(frmTMeas::instance(false), w.data());  // one instance
        QStringList keys;
        for (QAction* a : w->Toolbar1->actions())
            keys << (a->isSeparator() ? "|" : a->objectName());
        QCOMPARE(keys, (QStringList{"|", "tb-wavemeas", "tb-abort", "|", "tb-fileopen", "tb-filesave", "|",
                                    "tb-clear", "tb-wavesetup", "tb-print", "|", "tb-exit", "|", "tb-help"}));
        QCOMPARE(w->buttons.value("tb-wavesetup")->toolTip(), QString("Configure waveform display and scaling"));
    }

    void loadAndActivate()
    {
        ResetSourceStateForTests();
        plainDialogs = std::make_unique<ScriptedDialogs>();
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gWaveAcqPeriod = 10.4f;
        gWaveSettings.BufferSize = 16;
        open();
        QCOMPARE(w->txtPeriod->text(), QString("31.2"));
        QCOMPARE(gWaveAcqPeriod, 31.2f);
        QCOMPARE(w->cmbParam->count(), 6);
        QCOMPARE(w->cmbParam->itemText(4), QString("3 Phs Voltage"));
        QVERIFY(w->fraPhase->isEnabled());
        // The phase the window works on shows as chosen.
        QVERIFY(w->optPhs[0]->isChecked());
        QCOMPARE(w->st.selectedPhase, 0);
        QVERIFY(w->mnuGPParam[5]->isVisible());
        QCOMPARE(w->cmbPrint->currentText(), QString("Waveform"));
        QCOMPARE(w->statusText(), QString("Ready..."));
        // Split phase: no phase B, "2 Phs" entries, the menu keeps its captions.
        gPhaseLimit = 240;
        w->cmbParam->setCurrentIndex(5);
        w->Form_Activate();
        QCOMPARE(w->cmbParam->itemText(5), QString("2 Phs Current"));
        QCOMPARE(w->cmbParam->currentIndex(), 5);
        QVERIFY(!w->optPhs[1]->isEnabled());
        QCOMPARE(w->mnuGPParam[5]->text(), QString("Three phase Current"));
        // Single phase: four entries, the remembered one out of the list gives Voltage.
        gThreePhase = PhaseMode::Single;
        gWaveAcqPeriod = 200;
        gWaveAcqOffset = -500;
        gOutputMode = OutputMode::Dc;
        w->Form_Activate();
        QCOMPARE(w->cmbParam->count(), 4);
        QCOMPARE(w->cmbParam->currentIndex(), 0);
        QVERIFY(!w->fraPhase->isEnabled());
        QVERIFY(w->optPhs[0]->isChecked());
        QVERIFY(!w->mnuGPParam[4]->isVisible());
        QCOMPARE(w->txtPeriod->text(), QString("104.0"));
        QCOMPARE(gWaveAcqPeriod, 200.0f);
        QCOMPARE(w->txtOffset->text(), QString("-104"));
        QCOMPARE(w->lblMType[3]->text(), QString("I dc"));
        // Text arrays: the window is cut to 8 blocks.
        gAsciiMeasMode = true;
        w->Form_Activate();
        QCOMPARE(gWaveSettings.BufferSize, 8);
        QCOMPARE(w->st.sampleCount, 2048);
    }

    void entriesAndChecks()
    {
        openSimulated();
        w->st.replotPending = false;
        w->txtPeriod->setText("26");
        w->txtPeriod_Enter();
        QCOMPARE(w->txtPeriod->text(), QString("20.8"));
        QCOMPARE(gWaveAcqPeriod, 20.8f);
        QVERIFY(w->st.replotPending);
        w->spnPeriod_Click(0);
        QCOMPARE(w->txtPeriod->text(), QString("31.2"));
        w->txtOffset->setText("-200");
        w->txtOffset_Leave();
        QCOMPARE(w->txtOffset->text(), QString("-104"));
        QCOMPARE(gWaveAcqOffset, -104);
        w->spnOffset_Click(1);
        QCOMPARE(gWaveAcqOffset, -104);
        w->chkSync->setChecked(true);
        QVERIFY(gWaveAcqMode);
        QVERIFY(!w->txtTrigPhase->isEnabled());
        QVERIFY(w->mnuASync->isChecked());
        w->mnuASync->trigger();
        QVERIFY(!w->chkSync->isChecked());
        QVERIFY(!gWaveAcqMode);
        w->mnuAMode->trigger();
        QVERIFY(w->chkContinuous->isChecked());
        QVERIFY(!w->cmbParam->isEnabled());
        w->mnuGPParam[2]->trigger();  // the Graph menu still chooses
        QCOMPARE(w->cmbParam->currentIndex(), 2);
        w->Abort();
        QVERIFY(!w->chkContinuous->isChecked());
        QVERIFY(!w->mnuAMode->isChecked());
        QVERIFY(w->st.abortRequested);
    }

    void simulatedCaptureAndClear()
    {
        openSimulated();
        gOutputOn = RelayState::Closed;
        w->cmbParam->setCurrentIndex(int(TraceParam::Both));
        w->AcquireWaveforms();
        QCOMPARE(w->Pego1->seriesCount(), 2);
        QCOMPARE(w->Pego1->pointCount(), 4096);
        QVERIFY(w->st.voltMax > 169 && w->st.voltMin < -169);
        QCOMPARE(w->lblMeas[0]->text(), QString("120.00"));
        QCOMPARE(w->statusText(), QString("Ready..."));
        QVERIFY(w->buttons.value("tb-wavemeas")->isEnabled());
        QVERIFY(w->st.paramClickEnabled);
        const QByteArray shots = qgetenv("TORVIMO_SHOT_DIR");
        if (!shots.isEmpty()) {
            w->resize(1000, 600);
            w->grab().save(QString::fromLocal8Bit(shots) + "/trace_both.png");
        }
        const float vmax = w->st.voltMax;
        w->ClearTraceGraph();
        QVERIFY(std::all_of(w->st.both.begin(), w->st.both.end(), [](float v) { return v == 0; }));
        QCOMPARE(w->st.voltMax, vmax);  // Both keeps every extreme
        QCOMPARE(w->lblMeas[4]->text(), QString("1.414"));
        QCOMPARE(w->lblMeas[7]->text(), QString("1.000"));
        QVERIFY(w->st.replotPending);
    }

    // After a transient run started, activation captures once.
    void transientStartCapturesOnActivation()
    {
        openSimulated();
        gOutputOn = RelayState::Closed;
        gTransientStarted = true;
        w->Form_Activate();
        QVERIFY(!gTransientStarted);
        QVERIFY(w->st.voltMax > 169);
        QCOMPARE(w->st.traceTitle, QString("Voltage phase A"));
    }

    // The capture a transient armed, with the window activated while the
    // transient still runs: nothing goes out meanwhile and the status says
    // why; once the run has ended the capture is retrieved by itself (once,
    // however often the window was activated) and only then is the flag
    // cleared.
    void armedCaptureWaitsForTheRun()
    {
        QVERIFY(startLink(Link::Lan));
        open();
        src->clearLog();
        gTransientStarted = true;
        {
            const RunScope transient;
            w->Form_Activate();
            QCOMPARE(w->statusText(), frmTMeas::ArmedCaptureWaitsText);
            w->Form_Activate();
            QVERIFY(gTransientStarted);
            QCOMPARE(w->st.voltMax, 0.0f);
            QCOMPARE(settled(), QStringList());
        }
        QTRY_VERIFY(!gTransientStarted);
        // One capture of phase A's voltage, set up, armed, read and its
        // readouts fetched.
        QCOMPARE(settled(), (QStringList{"syst:err?", "syst:err?", "sens:swe:tint 0.0000104", "sens:swe:tint?",
                                         "sens:swe:offs 0.000", "syst:err?", "trig:sync:sour phase", "syst:err?",
                                         "trig:sync:phas 0.0", "syst:err?", "trig:acq:sour sync", "syst:err?",
                                         "inst:coup none;:inst:nsel 1", "syst:err?", "init:seq3", "fetch:arr:volt?",
                                         "*cls", "*cls", "syst:err?", "inst:coup none;:inst:nsel 1", "syst:err?",
                                         "fetc:volt:ac?", "fetc:curr:ac?", "fetc:volt:harm:thd?", "fetc:curr:cres?",
                                         "fetc:curr:harm:thd?", "fetc:pow:ac:pfac?", "fetc:pow:ac?", "fetc:volt:dc?"}));
        QCOMPARE(w->st.traceTitle, QString("Voltage phase A"));
        QVERIFY(w->st.voltMax > 169);
        QCOMPARE(w->statusText(), QString("Ready..."));
    }

    // Choosing another parameter redraws the held samples and sends nothing.
    void parameterChangeSendsNothing()
    {
        QVERIFY(startLink(Link::Lan));
        open();
        src->clearLog();
        w->cmbParam->setCurrentIndex(int(TraceParam::Current));
        QCOMPARE(w->Pego1->axisTitle(PlotView::ValueAxis::Left), QString("Current"));
        QVERIFY(w->mnuGPParam[1]->isChecked());
        QVERIFY(!w->mnuGPParam[0]->isChecked());
        QCOMPARE(w->st.traceTitle, QString("Current phase A"));
        QTest::qWait(50);
        QVERIFY(src->log().isEmpty());
    }

    // Load asks the source for its interval; one that is no usable
    // interval leaves the stored one.
    void loadReadsTheInterval_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the source's") << QByteArray("2.08E-05") << "20.8";
        QTest::newRow("zero") << QByteArray("0") << "10.4";
        QTest::newRow("two seconds") << QByteArray("2") << "10.4";
        QTest::newRow("not a number") << QByteArray("NAN") << "10.4";
    }
    void loadReadsTheInterval()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        QVERIFY(startLink(Link::Lan));
        src->overrideReply("sens:swe:tint?", reply);
        open();
        QCOMPARE(src->log().first(), QString("sens:swe:tint?"));
        QCOMPARE(w->txtPeriod->text(), shown);
    }

    // On a "," workstation the interval and trigger phase are typed and
    // shown with ",", and go to the source with ".".
    void entriesInTheWorkstationNotation()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        QVERIFY(startLink(Link::Lan));
        gDecimalChar = ',';
        gWaveSettings.BufferSize = 16;
        gWaveSettings.BufferOffset = 0;
        open();
        QCOMPARE(w->txtTrigPhase->text(), QString("0,0"));  // the default in the workstation's notation
        w->txtPeriod->setText("26");
        w->txtPeriod_Enter();
        QCOMPARE(w->txtPeriod->text(), QString("20,8"));
        QCOMPARE(gWaveAcqPeriod, 20.8f);
        w->txtTrigPhase->setText("30,5");
        w->cmbParam->setCurrentIndex(0);
        src->clearLog();
        QCOMPARE(w->AcquireWaveforms(), TraceRunEnd::Done);
        QCOMPARE(settled(), (QStringList{"syst:err?", "syst:err?", "sens:swe:tint 0.0000208", "sens:swe:tint?",
                                         "sens:swe:offs 0.000", "syst:err?", "trig:sync:sour phase", "syst:err?",
                                         "trig:sync:phas 30.5", "syst:err?", "trig:acq:sour sync", "syst:err?",
                                         "inst:coup none;:inst:nsel 1", "syst:err?", "init:seq3", "fetch:arr:volt?",
                                         "*cls", "*cls", "syst:err?", "inst:coup none;:inst:nsel 1", "syst:err?",
                                         "fetc:volt:ac?", "fetc:curr:ac?", "fetc:volt:harm:thd?", "fetc:curr:cres?",
                                         "fetc:curr:harm:thd?", "fetc:pow:ac:pfac?", "fetc:pow:ac?",
                                         "fetc:volt:dc?"}));
        QCOMPARE(w->txtPeriod->text(), QString("20,8"));
        QVERIFY(w->Pego1->subtitle().contains(QLatin1Char(',')));
    }

    // Closing during a continuous capture aborts it first: nothing of the
    // capture follows the close (no record armed or fetched, no readout),
    // and then the window goes.
    void closingStopsAContinuousCapture()
    {
        QVERIFY(startLink(Link::Lan));
        open();
        w->chkContinuous->setChecked(true);
        QTimer::singleShot(0, w, [this] { w->close(); });
        w->AcquireWaveforms();
        QVERIFY(!w->chkContinuous->isChecked());
        deleteClosed();
        QVERIFY(!w);
        QVERIFY(!frmTMeas::instance(false));
        const QStringList log = settled();
        QCOMPARE(log.count("init:seq3"), 0);
        QVERIFY2(log.filter(QRegularExpression("^fetc?:")).isEmpty(), qPrintable(log.join(" | ")));
        QTest::qWait(100);
        QCOMPARE(src->log().size(), log.size());
    }

    void filesThroughTheDialogs()
    {
        openSimulated();
        gOutputOn = RelayState::Closed;
        w->AcquireWaveforms();
        QTemporaryDir dir;
        ScriptedDialogs& d = dialogsInUse();
        // Saved without a dot: ".wfd" is added.
        d.files.push_back(dir.filePath("first"));
        w->SaveTraceFile();
        QCOMPARE(d.shown.last().kind, QString("save"));
        QCOMPARE(d.shown.last().text, QString("Save Waveform Data As ..."));
        QCOMPARE(d.shown.last().file.filter, QString("Waveform Meas Data (*.wfd)|*.WFD|All Files (*.*)|*.*"));
        const QString saved = dir.filePath("first.wfd");
        QVERIFY(QFileInfo::exists(saved));
        // Saving over it asks; No leaves it.
        const QByteArray before = [&] { QFile f(saved); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        w->st.voltMax = 1;
        d.files.push_back(saved);
        d.answers.push_back(false);
        w->SaveTraceFile();
        QCOMPARE(d.shown.last().text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        QCOMPARE(d.shown.last().icon, MsgIcon::Question);
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // Opening a fixture of kind Both.
        d.files.push_back(QFINDTESTDATA("fixtures/both.wfd"));
        w->OpenTraceFile();
        QCOMPARE(w->cmbParam->currentIndex(), 3);
        QCOMPARE(w->txtOffset->text(), QString("-2"));
        QCOMPARE(w->txtPeriod->text(), QString("10.4"));
        QCOMPARE(w->Pego1->seriesCount(), 2);
        QCOMPARE(w->Pego1->pointCount(), 256);
        QCOMPARE(w->lblMeas[2]->text(), QString("1.20 %"));
        QVERIFY(w->st.paramClickEnabled);
        QCOMPARE(w->st.voltMax, 169.5f);

        // All phases in single-phase mode, and a broken file: a message,
        // and the window keeps what it shows.
        const int messages = d.messages().size();
        d.files.push_back(QFINDTESTDATA("fixtures/threephase_voltage.wfd"));
        w->OpenTraceFile();
        QString broken = dir.filePath("broken.wfd");
        {
            QFile b(broken);
            QVERIFY(b.open(QIODevice::WriteOnly));
            b.write("\"V rms =\t1\"\r\n\"x\"\r\n");
        }
        d.files.push_back(broken);
        w->OpenTraceFile();
        QCOMPARE(d.messages().size(), messages + 2);
        QVERIFY(d.messages().last().startsWith("The trace file cannot be read"));
        QVERIFY2(d.messages().last().contains("broken.wfd"), qPrintable(d.messages().last()));
        QCOMPARE(w->cmbParam->currentIndex(), 3);
        QCOMPARE(w->st.traceTitle, QString("Volt & Curr phase A"));
        QCOMPARE(w->lblMeas[0]->text(), QString("120.00"));
    }

    void printing()
    {
        openSimulated();
        gOutputOn = RelayState::Closed;
        w->AcquireWaveforms();
        QTemporaryDir dir;
        QString pdf = dir.filePath("table.pdf");
        TracePrinterChooser() = [&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            return true;
        };
        w->cmbPrint->setCurrentIndex(1);
        w->setStatusText("Before");
        w->PrintWaveform();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QCOMPARE(w->statusText(), QString("Before"));
        pdf = dir.filePath("graph.pdf");
        gWaveSettings.PrintMode = 6;
        w->cmbPrint->setCurrentIndex(0);
        w->PrintWaveform();
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QCOMPARE(w->Pego1->backgroundColour(), QColor(Qt::black));  // the screen colours are back
        // Cancel: no message, the status tells, the clear button works again.
        TracePrinterChooser() = [](QPrinter&, QWidget*) { return false; };
        w->PrintWaveform();
        QCOMPARE(w->statusText(), QString("Print request failed...Before"));
        QVERIFY(w->buttons.value("tb-clear")->isEnabled());
        QVERIFY(dialogsInUse().messages().isEmpty());
    }

    // The sample table as the paper shows it: inside the program's usual
    // margins (half an inch at the sides, an inch at top and bottom), the
    // column headings at the top of every page and 58 rows a page.
    void printedTableOnPaper()
    {
        openSimulated();
        gOutputOn = RelayState::Closed;
        w->AcquireWaveforms();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("table.pdf");
        TracePrinterChooser() = [&](QPrinter& p, QWidget*) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setPageSize(QPageSize(QPageSize::A4));
            p.setOutputFileName(pdf);
            return true;
        };
        w->cmbPrint->setCurrentIndex(1);
        w->PrintWaveform();
        PrintedDocument doc;
        QVERIFY(doc.read(pdf));
        const int rows = (w->st.sampleCount + 3) / 4;
        QCOMPARE(doc.pages.size(), (rows + 57) / 58);
        QVERIFY2(doc.pageFaults(18).isEmpty(), qPrintable(doc.pageFaults(18)));
        for (const auto& page : doc.pages) {
            const QRectF margins(36, 72, 595 - 72, 842 - 144);
            for (const PrintedWord& word : page.words)
                QVERIFY2(margins.contains(word.box), qPrintable(PrintedDocument::describe({word})));
            const QStringList lines = page.lines();
            const int heading = lines.indexOf("Buf# Value | Buf# Value | Buf# Value | Buf# Value");
            QCOMPARE(heading, page.words.first().page == 1 ? 2 : 0);
            QCOMPARE(lines.size() - heading - 2, page.words.first().page < doc.pages.size() ? 58 : rows % 58 ? rows % 58 : 58);
        }
        QVERIFY(doc.pages.first().lines().first().startsWith("Waveform Data : "));
    }

    // A simulated three-phase capture as the operator sees it.
    void threePhaseTraceRenders()
    {
        openSimulated();
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gOutputOn = RelayState::Closed;
        w->Form_Activate();
        w->cmbParam->setCurrentIndex(int(TraceParam::ThreePhaseVoltage));
        w->AcquireWaveforms();
        QCOMPARE(w->Pego1->seriesCount(), 3);
        QCOMPARE(w->Pego1->seriesLabel(2), QString("Phase C"));
        QCOMPARE(w->Pego1->title(), QString("Three phase voltage @ 60.00 Hz"));
        w->resize(1000, 600);
        const QImage img = w->grab().toImage();
        QVERIFY(!img.isNull());
        const QByteArray dirEnv = qgetenv("TORVIMO_SHOT_DIR");
        if (!dirEnv.isEmpty())
            QVERIFY(img.save(QString::fromLocal8Bit(dirEnv) + "/trace_three_phase.png"));
        // The three traces are drawn in their palette colours.
        const QImage plot = w->Pego1->toImage(800, 400);
        for (int c : {10, 11, 12}) {
            const QRgb want = PlotView::paletteColour(c).rgb();
            bool found = false;
            for (int y = 0; y < plot.height() && !found; ++y)
                for (int x = 0; x < plot.width() && !found; ++x)
                    found = plot.pixel(x, y) == want;
            QVERIFY2(found, qPrintable(QString("colour %1 not drawn").arg(c)));
        }
    }
};

QTEST_MAIN(TestTraceWindow)
#include "tst_tracewindow.moc"

// The harmonic analysis window: its state after opening, a measurement over
// the emulated source (transcript, tables, THD, chart), parameter and phase
// changes, saving and opening data files, the harmonic log on a scripted
// run, printing to PDF, and its place in the window registry.
#include "MeasTestSupport.h"
#include <platform/PrintCancelBox.h>
#include <measurement/MeasurementState.h>
#include <platform/NumberText.h>
#include <core/ui/WindowRegistry.h>
#include <measurement/HarmonicFiles.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <platform/PlotView.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PrintedPages.h>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

using namespace meas;
using namespace meastest;

namespace {
// QFINDTESTDATA searches for the file at run time, so the tests need no fixed working folder. It
// gives an empty string when nothing is found, and a misspelt fixture name then shows up as a
// failed open in the test that used it.
QString fixture(const char* name) { return QFINDTESTDATA(QString("fixtures/") + name); }
// The item pointer is used unchecked, so a cell that shows blank must still own an item with empty
// text. A row or column outside the grid would crash the test rather than fail a comparison.
QString cell(QTableWidget* g, int row, int col) { return g->item(row, col)->text(); }
// Expected numbers are written with a point and turned into the workstation's decimal sign here:
// "2.50" becomes "2,50" where that sign is a comma. Every point in the text is replaced, so it
// suits only texts whose points are all decimal ones.
QString dec(const char* text) { return QString::fromLatin1(text).replace('.', decimalChar()); }
// Objects released with deleteLater() go only when their deferred delete event is delivered, and a
// test body does not return to the event loop for that. Call this before checking that a closed
// window is really gone.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

// Each test, and each row of a data-driven one, runs between init() and cleanup(). The tests reach
// the window through its public handlers and widgets and steer it through program-wide settings
// such as gThreePhase and gLogSettings, so whatever a test relies on must be set in init() or in
// the test itself.
class TestHarmonicWindow : public QObject, LanFixtureTest {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. Clearing the printer chooser matters because the
    // choosers set below capture local variables of their test by reference; one left in place
    // would be called after those variables are gone.
    void init()
    {
        QVERIFY(setUpFixture());
        setProgramDefaults();
        gInterfaceType = LinkKind::None;
        gGraphSettings.Color = {1, 2, 3, 4};
        gGraphSettings.YMaximum = {300, 100};
        setPrinterChooser({});
        RegisterMeasurementWindows();
    }
    // The order counts: the locale goes back first, since commaWorkstation() changes it for the
    // whole process, then the windows are closed and their deferred deletes run while the fixture
    // they worked with still stands. The fixture is torn down last.
    void cleanup()
    {
        QLocale::setDefault(QLocale::system());
        QVERIFY(CloseWindowsTheRegistryOpened());
        flushDeletes();
        tearDownFixture();
    }

    void opensEmpty();
    void phaseFrame_data();
    void phaseFrame();
    void measuresOverTheLink();
    void shortReplyShowsEmptyCells();
    void unreadableValuesAreBlank();
    void parameterAndPhaseChanges();
    void saveAndOpen();
    void commaWorkstation();
    void openCutShortChangesNothing();
    void logRun_data();
    void logRun();
    void logFailure();
    void logLeavesAGapOverItsPrint();
    void printsToPdf();
    void registered();
    void closingStopsTheLog();
};

void TestHarmonicWindow::opensEmpty()
{
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    QCOMPARE(w.windowTitle(), QString("Harmonic Analysis"));
    // Row r holds harmonic 2r + 1 in the odd grid and 2r + 2 in the even one, so the 25 rows end
    // at 49 and 50. With every amplitude 0 there is no fundamental to divide by, and the relative
    // column is expected blank rather than 0.00.
    for (int r = 0; r < 25; ++r) {
        QCOMPARE(cell(w.grdOdd, r, 0), dec("0.000"));
        QCOMPARE(cell(w.grdOdd, r, 1), QString());
        QCOMPARE(cell(w.grdEven, r, 2), dec("0.00"));
    }
    QCOMPARE(w.grdOdd->verticalHeaderItem(0)->text(), QString("Fund"));
    QCOMPARE(w.grdOdd->verticalHeaderItem(24)->text(), QString("49"));
    QCOMPARE(w.grdEven->verticalHeaderItem(24)->text(), QString("50"));
    QCOMPARE(w.grdOdd->horizontalHeaderItem(1)->text(), QString("rel. (%)"));
    QCOMPARE(w.fraPreview->title(), dec("Graph : Absolute Voltage Harmonics for Phase A @ 0.00 Hz"));
    QCOMPARE(w.Pego1->seriesCount(), 2);
    QCOMPARE(w.Pego1->seriesValues(0), QVector<double>(25, 0.0));
    // No dec() here: before any measurement the THD readout is expected with a point, whatever the
    // workstation's decimal sign. The measured values further down do follow that sign.
    QCOMPARE(w.lblVthd->text(), QString("0.00"));
    QCOMPARE(w.recordOf(HarmParam::Voltage).header.title, QString("Voltage phase A"));
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Use left mouse button to zoom graph..."));
    QCOMPARE(w.cmbGraph->currentText(), QString("Bar Chart-Absolute"));
    QCOMPARE(w.cmbPrint->currentText(), QString("Table"));
    QCOMPARE(w.mnuMLog->text(), QString("Data &Log Files..."));
    // The operator zooms; a double click undoes it.
    emit w.Pego1->zoomed(2, 8);
    // The signal is emitted directly instead of dragging over the chart, so this checks only that
    // the window's hint follows it. The double click below goes to the inner plot widget, because
    // that is the one that receives the mouse.
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Use 'Z' key or left double click to unzoom..."));
    QTest::mouseDClick(w.Pego1->customPlot(), Qt::LeftButton);
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Use left mouse button to zoom graph..."));
}

void TestHarmonicWindow::phaseFrame_data()
{
    QTest::addColumn<PhaseMode>("mode");
    QTest::addColumn<int>("phaseLimit");
    QTest::addColumn<bool>("frame");
    QTest::addColumn<bool>("phaseB");
    // phaseB is true although the whole frame is disabled here, because the test asks for the
    // button's state relative to the frame, which leaves the frame's own state out.
    QTest::newRow("single phase") << PhaseMode::Single << 0 << false << true;
    QTest::newRow("three phase") << PhaseMode::Three << 120 << true << true;
    // Split phase has no mode of its own: it is the three-phase mode with a phase limit of 180.
    // The frame stays usable and only the B button is off.
    QTest::newRow("split phase") << PhaseMode::Three << 180 << true << false;
}

void TestHarmonicWindow::phaseFrame()
{
    QFETCH(PhaseMode, mode);
    QFETCH(int, phaseLimit);
    QFETCH(bool, frame);
    QFETCH(bool, phaseB);
    // The mode and the limit are set before the window is opened, so that they already hold while
    // it is built and first activated.
    gThreePhase = mode;
    gPhaseLimit = phaseLimit;
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    QCOMPARE(w.fraPhase->isEnabled(), frame);
    // isEnabledTo(fraPhase) stops short of the frame. Plain isEnabled() would be false for each
    // button in a disabled frame and could not tell a disabled B from a disabled frame.
    QCOMPARE(w.optPhs[1]->isEnabledTo(w.fraPhase), phaseB);
    QCOMPARE(w.optPhs[2]->text(), QString("C"));
}

void TestHarmonicWindow::measuresOverTheLink()
{
    QVERIFY(fx->connect(false));
    // Defaults first, then this test's own choices on top of them. Coupling is set to AC on
    // purpose, so that the switch to DC and back can be seen in the command log.
    setProgramDefaults();
    gSenseCoupDC = SenseCoupling::Ac;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gFrequency = 50;
    outputOn(*src);
    // The phases count from 0 here, so index 2 is phase C, which the commands below select as 3.
    // The 230 V and 120 degrees differ from the 120 V that other tests read on phase A, so reading
    // the wrong phase would show.
    src->withState([](EmulatedSource::State& s) {
        s.out.phases[2].acVolt = 230;
        s.out.phases[2].phase = 120;
    });
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.optPhs[2]->click();
    w.Form_Activate();
    // Opening and activating the window may talk to the source as well. Emptying the log here
    // leaves just the traffic of one measurement for the exact comparison below.
    src->clearLog();
    w.cmdMeas->click();
    // The spectrum is read under DC coupling, and the AC setting is put back before the THD
    // queries. The phase angles are fetched, not measured, so they belong to the same acquisition
    // as the amplitudes. The current THD query carries no phase selection because the voltage
    // query just before it has already selected phase 3.
    QCOMPARE(src->log(), (QStringList{"syst:err?", "sens:coup dc", "inst:nsel 3;:meas:arr:volt:harm?", "syst:err?",
                                      "fetch:arr:volt:harm:phas?", "sens:coup ac", "inst:nsel 3;:meas:volt:harm:thd?",
                                      "meas:curr:harm:thd?"}));
    QVERIFY(w.cmdMeas->isEnabled() && w.mnuMRun->isEnabled());
    QCOMPARE(cell(w.grdOdd, 0, 0), dec("230.000"));
    QCOMPARE(cell(w.grdOdd, 0, 1), dec("100.00"));
    QCOMPARE(cell(w.grdOdd, 0, 2), dec("120.00"));
    // Row 1 of the odd grid is harmonic 3: 5.75 V of the 230 V fundamental gives the 2.50 %
    // expected in the next column.
    QCOMPARE(cell(w.grdOdd, 1, 0), dec("5.750"));
    QCOMPARE(cell(w.grdOdd, 1, 1), dec("2.50"));
    QCOMPARE(cell(w.grdEven, 0, 1), dec("0.20"));
    QCOMPARE(cell(w.grdEven, 0, 2), dec("-10.00"));
    QCOMPARE(w.lblVthd->text(), dec("2.89"));
    QCOMPARE(w.lblCthd->text(), dec("34.71"));
    QCOMPARE(w.fraPreview->title(), dec("Graph : Absolute Voltage Harmonics for Phase C @ 50.00 Hz"));
    QCOMPARE(w.Pego1->seriesValues(0).value(0), 230.0);
    QCOMPARE(w.recordOf(HarmParam::Voltage).header.title, QString("Voltage phase C"));
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Use left mouse button to zoom graph..."));
    QVERIFY(dlg->shown.isEmpty());
}

void TestHarmonicWindow::shortReplyShowsEmptyCells()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    outputOn(*src);
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    // Six values are the DC part and harmonics 1 to 5, so harmonic 5 in odd row 2 is the last one
    // to arrive. Harmonic 6 (even row 2) and harmonic 7 (odd row 3) are the first that must stay
    // empty in their grids.
    src->withState([](EmulatedSource::State& s) { s.harmonics.valueCount = 6; });
    w.cmdMeas_Click();
    QCOMPARE(cell(w.grdOdd, 2, 0), dec("1.440"));  // harmonic 5 came
    QCOMPARE(cell(w.grdOdd, 3, 0), QString());      // 7 did not
    QCOMPARE(cell(w.grdOdd, 3, 1), QString());
    QCOMPARE(cell(w.grdOdd, 3, 2), QString());
    QCOMPARE(cell(w.grdEven, 2, 0), QString());     // nor 6
    // The chart has no blank: a harmonic that did not come is drawn as 0, while its table cells
    // stay empty. Point 3 of the first series is harmonic 7, the same order as odd row 3.
    QCOMPARE(w.Pego1->seriesValues(0).value(3), 0.0);
}

void TestHarmonicWindow::unreadableValuesAreBlank()
{
    // A field that holds no number, or none at all, is no reading: it is
    // shown blank, never as a measured 0; the values after it keep their
    // orders.
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    outputOn(*src);
    QStringList values;
    // 51 fields, where the position is the harmonic order and 0 is the DC part. As each value
    // equals its own order, a field that shifted its neighbours would be seen at once in the
    // cells.
    for (int k = 0; k <= 50; ++k)
        values << QString::number(k);
    values[2] = "";
    values[3] = "abc";
    src->overrideReply("meas:arr:volt:harm?", values.join(QLatin1Char(',')).toLatin1());
    // The same list goes on to serve as the phase reply, so its fields 2 and 3 are still
    // unreadable there and field 5 joins them. The amplitude reply was already built and keeps its
    // 5.
    values[5] = "x";
    src->overrideReply("fetc:arr:volt:harm:phas?", values.join(QLatin1Char(',')).toLatin1());
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.cmdMeas_Click();
    QCOMPARE(cell(w.grdEven, 0, 0), QString());     // harmonic 2: empty field
    // The percentage is worked out from the amplitude, so it goes blank along with it. An
    // unreadable phase blanks only its own cell: harmonic 5 keeps its amplitude below.
    QCOMPARE(cell(w.grdEven, 0, 1), QString());
    QCOMPARE(cell(w.grdOdd, 1, 0), QString());      // harmonic 3: "abc"
    QCOMPARE(cell(w.grdEven, 1, 0), dec("4.000"));
    QCOMPARE(cell(w.grdOdd, 2, 2), QString());      // phase of 5: "x"
    QCOMPARE(cell(w.grdOdd, 2, 0), dec("5.000"));
    QCOMPARE(cell(w.grdEven, 24, 0), dec("50.000"));
}

void TestHarmonicWindow::parameterAndPhaseChanges()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    outputOn(*src);
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.cmdMeas_Click();
    src->clearLog();
    // The box is moved and its handler then called by hand, standing in for the operator's choice.
    // The empty command log afterwards shows that switching parameters only redraws what the
    // window holds.
    w.cmbParam->setCurrentIndex(1);
    w.cmbParam_Click();
    QVERIFY(src->log().isEmpty());
    // Voltage and current have a record each. The current one has not been measured yet and reads
    // 0, while the 120 V of the voltage record wait untouched and come back when the box returns
    // to it.
    QCOMPARE(cell(w.grdOdd, 0, 0), dec("0.000"));
    QCOMPARE(w.recordOf(HarmParam::Current).header.title, QString("Current phase A"));
    QVERIFY(w.fraPreview->title().startsWith("Graph : Absolute Current Harmonics"));
    w.cmbParam->setCurrentIndex(0);
    w.cmbParam_Click();
    QCOMPARE(cell(w.grdOdd, 0, 0), dec("120.000"));
    w.cmbGraph->setCurrentIndex(2);
    w.cmbGraph_Click();
    // The third graph type is drawn through 360 points, unlike the bar chart with its 25 values
    // per series. It too is built from the spectrum in memory, without a command to the source.
    QCOMPARE(w.Pego1->pointCount(), 360);
    QVERIFY(src->log().isEmpty());
    // A phase choice changes nothing until the next measurement.
    gThreePhase = PhaseMode::Three;
    w.optPhs_Click(1);
    QCOMPARE(cell(w.grdOdd, 0, 0), dec("120.000"));
    QVERIFY(src->log().isEmpty());
}

void TestHarmonicWindow::saveAndOpen()
{
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    outputOn(*src);
    QTemporaryDir dir;
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.cmbParam->setCurrentIndex(1);
    w.cmbParam_Click();
    w.optPhs[1]->click();
    w.cmdMeas_Click();
    // The record keeps its THD as text in the workstation's decimals, and the saved line below
    // must still read 1.25 with a point. The value is set by hand to differ from a measured one,
    // which proves that the file is written from the record.
    w.recordOf(HarmParam::Current).voltThd = dec("1.25");
    // The scripted dialogs hand out the queued names in turn. This one has no extension, and the
    // window must add .hmd, as the path checked below shows.
    dlg->files.push_back(dir.filePath("spectrum"));
    w.mnuFSaveAs_Click();
    const QString path = dir.filePath("spectrum.hmd");
    QVERIFY(QFile::exists(path));
    QCOMPARE(dlg->shown.last().file.title, QString("Save Harmonic Data As ..."));
    QCOMPARE(dlg->shown.last().file.filter, QString("Harm Meas Data (*.hmd)|*.HMD|All Files (*.*)|*.*"));
    const QStringList lines = QString::fromUtf8(readFile(path)).split("\r\n");
    QCOMPARE(lines.at(1), QString("\"Current phase B\""));
    QCOMPARE(lines.at(3), QString("1.25,34.71"));
    QCOMPARE(lines.at(5), QString("5,120"));  // 120 V into 24 ohm, phase B at 120 degrees

    // Answering No to the overwrite question leaves the file alone.
    const QByteArray before = readFile(path);
    // The record is changed first, so that an unwanted write would alter the file's bytes. No
    // answer is queued for the question, which the scripted dialogs take as No.
    w.recordOf(HarmParam::Current).voltThd = "9";
    dlg->files.push_back(path);
    w.mnuFSaveAs_Click();
    QCOMPARE(dlg->shown.last().kind, QString("question"));
    QCOMPARE(dlg->shown.last().text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
    QCOMPARE(readFile(path), before);

    // Opening the fixture file in a fresh window (the first one closed: the
    // window is one instance) selects "Current"; the
    // file's spectrum keeps its own phase, whichever phase is chosen.
    const QPointer<frmHMeas> win2 = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win2, "the harmonic window opens through its menu's opener");
    // From here on w names a window that has been closed; only w2 may be used.
    frmHMeas& w2 = *win2;
    dlg->files.push_back(fixture("current_b.hmd"));
    w2.mnuFOpen_Click();
    QCOMPARE(w2.cmbParam->currentIndex(), 1);
    const HarmonicRecord& opened = w2.recordOf(HarmParam::Current);
    QCOMPARE(opened.header.stamp, QString("03-03-2025 , 14:05:09"));
    QCOMPARE(opened.header.title, QString("Current phase B"));
    QCOMPARE(opened.header.frequency, 50.f);
    QCOMPARE(w2.lblVthd->text(), dec("2.35"));
    QCOMPARE(w2.lblCthd->text(), dec("31.25"));
    QCOMPARE(cell(w2.grdOdd, 0, 0), dec("4.800"));
    QCOMPARE(cell(w2.grdOdd, 1, 1), dec("30.00"));
    // The table is indexed by harmonic order, so element 1 is the fundamental. The voltage table
    // in the next check stays at 0 because a file fills just the record its title names.
    QCOMPARE(w2.tableOf(HarmParam::Current).phase[1], 240.f);
    QCOMPARE(w2.tableOf(HarmParam::Voltage).amplitude[1], 0.f);
    QCOMPARE(w2.fraPreview->title(), dec("Graph : Absolute Current Harmonics for Phase B @ 50.00 Hz"));
    QCOMPARE(dlg->messages(), QStringList());
}

void TestHarmonicWindow::commaWorkstation()
{
    // The grids, the THD readouts and the log show the workstation's ","; the
    // data file keeps "." and reads back into ",".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(fx->connect(false));
    setProgramDefaults();
    outputOn(*src);
    QTemporaryDir dir;
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.cmdMeas_Click();
    QCOMPARE(cell(w.grdOdd, 0, 0), QString("120,000"));
    QCOMPARE(cell(w.grdOdd, 0, 1), QString("100,00"));
    QCOMPARE(w.lblVthd->text(), QString("2,89"));
    QCOMPARE(w.lblCthd->text(), QString("34,71"));
    dlg->files.push_back(dir.filePath("comma"));
    w.mnuFSaveAs_Click();
    const QStringList lines = QString::fromUtf8(readFile(dir.filePath("comma.hmd"))).split("\r\n");
    // The comma separates the fields of the file, so a decimal comma would split 2,89 into two
    // values. That is why the file keeps the point on every workstation.
    QCOMPARE(lines.at(3), QString("2.89,34.71"));
    // Two fields, not one decimal number: 120 V for the fundamental and 0 degrees for its phase.
    QCOMPARE(lines.at(5), QString("120,0"));

    HarmonicLogFormat f;
    f.stamp = LogStamp::DayCount;
    f.decimalChar = decimalChar();
    const QStringList fields =
        formatHarmonicLogLine(w.tableOf(HarmParam::Voltage), 0, QDateTime(QDate(2026, 1, 5), QTime(12, 0)), f).split('\t');
    // The day count numbers 5 January 2026 as 46027, and noon adds half a day. After the stamp
    // come the phase letter and the DC part, which puts the fundamental's 120 V in field 3.
    QCOMPARE(fields.at(0), QString("46027,50000"));
    QCOMPARE(fields.at(3), QString("1,20E+02"));

    const QPointer<frmHMeas> win2 = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win2, "the harmonic window opens through its menu's opener");
    frmHMeas& w2 = *win2;
    dlg->files.push_back(fixture("current_b.hmd"));
    w2.mnuFOpen_Click();
    QCOMPARE(w2.lblVthd->text(), QString("2,35"));
    QCOMPARE(w2.lblCthd->text(), QString("31,25"));
    QCOMPARE(cell(w2.grdOdd, 0, 0), QString("4,800"));

    QCOMPARE(dlg->messages(), QStringList());
}

// A file cut short is refused whole: nothing of what was read before the
// cut reaches the window.
void TestHarmonicWindow::openCutShortChangesNothing()
{
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    dlg->files.push_back(fixture("cut_short.hmd"));
    w.mnuFOpen_Click();
    QCOMPARE(dlg->messages().size(), 1);
    QVERIFY(dlg->messages().first().contains("Input past end of file"));
    QVERIFY2(dlg->messages().first().contains("cut_short.hmd"), qPrintable(dlg->messages().first()));
    // Opening a complete file moves the box to the file's parameter, so the box is checked along
    // with both records and the THD readout. Together they would betray a file that was applied
    // piece by piece while being read.
    QCOMPARE(w.cmbParam->currentIndex(), 0);
    QCOMPARE(w.tableOf(HarmParam::Current).amplitude[3], 0.f);
    QCOMPARE(w.recordOf(HarmParam::Current).header.frequency, 0.f);
    QCOMPARE(w.recordOf(HarmParam::Voltage).header.stamp, QString());
    QCOMPARE(w.lblVthd->text(), QString("0.00"));
}

void TestHarmonicWindow::logRun_data()
{
    QTest::addColumn<LogStamp>("stamp");
    QTest::addColumn<bool>("angles");
    QTest::addColumn<int>("columns");
    // The counts follow from 51 values, DC to 50. One stamp column and the phase letter make 53;
    // an angle beside each value makes 2 + 2 * 51 = 104; date and time in separate columns make 3
    // + 51 = 54.
    QTest::newRow("serial stamp") << LogStamp::DayCount << false << 53;
    QTest::newRow("serial stamp, angles") << LogStamp::DayCount << true << 104;
    QTest::newRow("date and time") << LogStamp::DateTime << false << 54;
}

void TestHarmonicWindow::logRun()
{
    QFETCH(LogStamp, stamp);
    QFETCH(bool, angles);
    QFETCH(int, columns);
    QTemporaryDir dir;
    ScriptedClock clock;
    // A reference into the program's settings, not a copy. The callback scheduled below changes
    // this same element, so after the first run rec holds the changed stamp, interval and phases.
    LogSettingRec& rec = gLogSettings[1];
    rec.FileName = dir.filePath("harm.txt");
    rec.Mode = LogFileMode::Overwrite;
    rec.Stamp = stamp;
    rec.Enabled = angles;
    rec.Interval = 10;
    rec.Phase = {true, false, true};
    rec.Comment = "Norvane Corporation. Torvimo";
    QVERIFY(writeFile(rec.FileName, "old contents\r\n"));
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    // The scripted acquirer feeds a constant 0.5 in place of a link. Assign it before setting its
    // status callback, since the assignment replaces the whole object and would drop a callback
    // set earlier.
    w.acquirer() = HarmonicAcquirer([] { return 0.5; });
    // Each acquisition takes 1.5 s of the program clock: a cycle of two
    // phases lasts 3 s and the cycles still start 10 s apart.
    w.acquirer().status = [&w, &clock](const QString& s) {
        w.StatusBar1->showMessage(s);
        // "Ready..." marks the end of an acquisition, which makes it the place to let the time
        // pass. Because this runs inside the acquisition, the line written afterwards already
        // carries the later time.
        if (s == "Ready...")
            clock.advance(1500);
    };
    QList<quint64> cycleStarts;
    // The log settings changed during the first wait (OK in the settings
    // window) change nothing of the log that runs.
    clock.at(5000, [stamp, angles] {
        LogSettingRec& changed = gLogSettings[1];
        changed.Stamp = stamp == LogStamp::DayCount ? LogStamp::DateTime : LogStamp::DayCount;
        changed.Enabled = !angles;
        changed.Interval = 3;
        changed.Phase = {false, true, false};
    });
    // The operator stops the log at 25 s, during the third wait.
    clock.at(25000, [&w] {
        QVERIFY(w.isLogging());
        QCOMPARE(w.mnuMLog->text(), QString("St&op"));
        w.mnuMLog_Click();
    });
    // This call returns only when the log has ended. The change of settings and the stop therefore
    // have to be on the clock beforehand; the stop is the same menu command, which ends a running
    // log instead of starting one.
    w.mnuMLog_Click();
    QVERIFY(!w.isLogging());
    QCOMPARE(w.mnuMLog->text(), QString("Data &Log Files..."));
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
    QVERIFY(clock.ms >= 25000 && clock.ms < 26000);  // the stop ended the wait at once

    const QStringList lines = QString::fromUtf8(readFile(rec.FileName)).split("\r\n");
    QCOMPARE(lines.size(), 2 + 6 + 1);  // header, 3 cycles of A and C, the empty rest
    QCOMPARE(lines.at(0), QString("#2026-01-05 10:00:00#,\"Norvane Corporation. Torvimo\""));
    const QStringList head = lines.at(1).split('\t');
    QCOMPARE(head.size(), columns);
    QCOMPARE(head.first(), stamp == LogStamp::DayCount ? QString("\"Time_serial\"") : QString("\"Date\""));
    QCOMPARE(head.last(), angles ? QString("\"Phs50\"") : QString("\"50\""));
    // A day count takes one column, date and time take two, and everything after the stamp shifts
    // by that. With angles on, each value is followed by its phase, so the fundamental stands
    // three places after the letter instead of two.
    const int letterAt = stamp == LogStamp::DayCount ? 1 : 2;
    for (int i = 0; i < 6; ++i) {
        const QStringList f = lines.at(2 + i).split('\t');
        QCOMPARE(f.size(), columns);
        QCOMPARE(f.at(letterAt), i % 2 ? QString("C") : QString("A"));
        QCOMPARE(f.at(letterAt + 1), dec("0.00E+00"));  // DC
        QCOMPARE(f.at(letterAt + (angles ? 3 : 2)), dec("1.20E+02"));  // the fundamental
    }
    // Cycles start 10 s apart, at 10:00:00, 10:00:10 and 10:00:20; each
    // line is stamped when it is written, after its phase's acquisition.
    if (stamp == LogStamp::DayCount) {
        QCOMPARE(lines.at(2).split('\t').first(), dec("46027.41668"));  // 10:00:01.5
        QCOMPARE(lines.at(6).split('\t').first(), dec("46027.41692"));  // 10:00:21.5
    } else {
        // The half second is cut off, not rounded up. Phase C follows with its own 1.5 s and is
        // stamped 10:00:03, so the two lines of one cycle differ in time.
        QCOMPARE(lines.at(2).split('\t').mid(0, 2), (QStringList{"01-05-2026", "10:00:01"}));
        QCOMPARE(lines.at(3).split('\t').at(1), QString("10:00:03"));  // phase C
        QCOMPARE(lines.at(4).split('\t').at(1), QString("10:00:11"));
        QCOMPARE(lines.at(6).split('\t').at(1), QString("10:00:21"));
    }
    // The grids show the last logged phase.
    QCOMPARE(cell(w.grdOdd, 0, 0), dec("120.000"));

    // Append: no header, lines added.
    rec.Mode = LogFileMode::Append;
    // rec now has the 3 s interval and phase B alone from the callback above. In 5 s the run
    // starts spectra at 0 s and 3 s, each taking 1.5 s, which gives the two added lines.
    clock.at(clock.ms + 5000, [&w] { w.mnuMLog_Click(); });
    w.mnuMLog_Click();
    const QStringList more = QString::fromUtf8(readFile(rec.FileName)).split("\r\n");
    QCOMPARE(more.size(), lines.size() + 2);
    QCOMPARE(more.mid(0, 2), lines.mid(0, 2));
}

void TestHarmonicWindow::logFailure()
{
    // An empty file name makes the log fail before it starts. The failure must be told once and
    // leave the window as if no log had been asked for, with the menu text back and the logging
    // flag clear.
    gLogSettings[1].FileName = "";
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    w.mnuMLog_Click();
    QCOMPARE(dlg->messages().size(), 1);
    QCOMPARE(dlg->shown.first().caption, QString("Torvimo"));
    QVERIFY(!w.isLogging());
    QCOMPARE(w.mnuMLog->text(), QString("Data &Log Files..."));
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
}

// The window's own Print pressed during its own harmonic log, the print
// taking two and a half intervals: the spectrum whose time came while it
// printed is read once it is over, and the next one an interval after that;
// the intervals the print covered have no line (a gap in the stamps), never
// a burst of spectra read one after the other to catch up.
void TestHarmonicWindow::logLeavesAGapOverItsPrint()
{
    QTemporaryDir dir;
    ScriptedClock clock;
    LogSettingRec& rec = gLogSettings[1];
    rec.FileName = dir.filePath("harm.txt");
    rec.Mode = LogFileMode::Overwrite;
    rec.Stamp = LogStamp::DateTime;
    rec.Interval = 10;
    rec.Phase = {true, false, false};
    const QString pdf = dir.filePath("tables.pdf");
    bool printed = false;
    // The chooser runs inside the print command, so moving the clock here makes the print itself
    // last from 5 s to 30 s of program time. The time for the second spectrum, 10 s, passes
    // meanwhile.
    setPrinterChooser([&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        // The printer's own setup and spooling take 25 s.
        clock.advance(25000);
        printed = true;
        return true;
    });
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    // Spectrum k (from 0) is drawn from 0.1 (k + 1): each line tells which
    // spectrum it holds. Each acquisition takes 1.5 s.
    int spectra = 0;
    w.acquirer() = HarmonicAcquirer([&spectra] { return 0.1 * (spectra + 1); });
    w.acquirer().status = [&](const QString& s) {
        w.StatusBar1->showMessage(s);
        if (s == "Ready...") {
            // Counted at the end of an acquisition, so the next one draws from the next higher
            // value. The amplitudes then tell the spectra apart even if their stamps were wrong.
            ++spectra;
            clock.advance(1500);
        }
    };
    // Print from the File menu in the first wait, Stop at 55 s.
    clock.at(5000, [&w] {
        QVERIFY(w.isLogging());
        // Triggered from within the log's own wait, so the print runs nested inside the
        // mnuMLog_Click() call below, and the log goes on only once the print has returned.
        w.mnuFPrint->trigger();
    });
    clock.at(55000, [&w] { w.mnuMLog_Click(); });
    w.mnuMLog_Click();
    QVERIFY(printed);
    QVERIFY(!w.isLogging());
    QVERIFY(QFileInfo(pdf).size() > 1000);

    // A spectrum at 0 s, the next once the print is over (30 s), then one
    // every interval from there: nothing for the intervals the print held.
    const QStringList lines = QString::fromUtf8(readFile(rec.FileName)).split("\r\n").mid(2);
    // The spectra start at 0, 30, 40 and 50 s, and each is stamped 1.5 s later with the fraction
    // cut off. The stop at 55 s comes before a fifth could start at 60 s.
    const QStringList times{"10:00:01", "10:00:31", "10:00:41", "10:00:51"};
    // The second harmonic of spectrum k: 0.1 (k + 1) * 48 * 0.001 * 120 V.
    const QStringList seconds{"5.76E-01", "1.15E+00", "1.73E+00", "2.30E+00"};
    QStringList stamps;
    for (const QString& l : lines)
        stamps << l.section('\t', 0, 2);
    QVERIFY2(lines.size() == times.size() + 1, qPrintable(stamps.join(" | ")));  // and the empty rest
    QCOMPARE(lines.last(), QString());
    for (int i = 0; i < times.size(); ++i) {
        const QStringList f = lines.at(i).split('\t');
        QCOMPARE(f.value(1), times.at(i));
        QCOMPARE(f.value(2), QString("A"));
        // Fields 0 to 4 are date, time, phase letter, DC and fundamental, so the second harmonic
        // is field 5. For the first spectrum it is 0.1 * 48 * 0.001 * 120 = 0.576 V.
        QCOMPARE(f.value(5), dec(qPrintable(seconds.at(i))));
    }
}

void TestHarmonicWindow::printsToPdf()
{
    QTemporaryDir dir;
    QString pdf = dir.filePath("tables.pdf");
    // The file name is captured by reference: giving pdf a new value further down sends the
    // following prints to another file without setting a new chooser.
    setPrinterChooser([&pdf](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    const QPointer<frmHMeas> win = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(win, "the harmonic window opens through its menu's opener");
    frmHMeas& w = *win;
    HarmonicRecord& shown = w.recordOf(HarmParam::Voltage);
    shown.voltThd = dec("1.25");
    shown.currThd = dec("4.10");
    shown.header.stamp = "03-03-2025 , 14:05:09";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    QList<meas::PrintedPage> pages;
    // PrintTo() takes a ready printer and bypasses the chooser. An empty string means success;
    // otherwise the text would appear in the failed comparison.
    QCOMPARE(w.PrintTo(printer, &pages), QString());
    QCOMPARE(pages.size(), 2);  // odd grid, then even grid
    // As the paper shows them: each table is a print of its own whose pages
    // are numbered from 1, every word inside the printable area.
    PrintedDocument doc;
    QVERIFY(doc.read(pdf));
    QCOMPARE(doc.pages.size(), 2);
    QVERIFY2(doc.pageFaults(18).isEmpty(), qPrintable(doc.pageFaults(18)));
    for (const auto& page : doc.pages) {
        const QStringList lines = page.lines();
        QCOMPARE(lines.value(0), QString("Acquisition Date : 03-03-2025 , 14:05:09 Page #1"));
        QCOMPARE(lines.value(1), QString("Norvane"));
        QCOMPARE(lines.value(2), "THD Voltage = " + dec("1.25") + " % THD Current = " + dec("4.10") + " %");
        QCOMPARE(lines.value(lines.size() - 2), QString("Page #1"));
        QVERIFY(lines.last().startsWith("Printed on: "));
    }
    QCOMPARE(PrintCancelBox::lastText(), QString("Printing Harmonic Measurement Data - Click Cancel to quit"));
    // The recorded header joins its left, middle and right parts with " | ", so an empty middle
    // leaves two bars side by side. In the PDF read back above, the same line has no bars.
    QCOMPARE(pages[0].header.value(0), QString("Acquisition Date : 03-03-2025 , 14:05:09 |  | Page #1"));
    QCOMPARE(pages[0].header.value(1), QString("Norvane |  | "));
    QCOMPARE(pages[0].header.value(2), "THD Voltage = " + dec("1.25") + " % THD Current = " + dec("4.10") + " % |  | ");
    QVERIFY(pages[1].footer.value(1).startsWith("Printed on: "));
    QCOMPARE(pages[1].lastRow, 24);
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // The printouts are kept only when this variable names a folder. QFile::copy() does not
    // overwrite, so an earlier copy is removed first.
    const QString shots = qEnvironmentVariable("TORVIMO_SHOT_DIR");
    if (!shots.isEmpty()) {
        QFile::remove(shots + "/harmonic_tables.pdf");
        QFile::copy(pdf, shots + "/harmonic_tables.pdf");
    }

    // The graph through the menu command, on the PDF printer of the chooser.
    pdf = dir.filePath("graph.pdf");
    w.cmbPrint->setCurrentIndex(1);
    w.mnuFPrint_Click();
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
    QVERIFY(w.mnuFPrint->isEnabled());
    QVERIFY(QFileInfo(pdf).size() > 1000);
    if (!shots.isEmpty()) {
        QFile::remove(shots + "/harmonic_graph.pdf");
        QFile::copy(pdf, shots + "/harmonic_graph.pdf");
    }
    // For printing, the chart is given a real title and axis name, as the failing print below
    // shows. After a successful print it must be back to its screen form, a single space and
    // "Amplitude".
    QCOMPARE(w.Pego1->title(), QString(" "));
    QCOMPARE(w.Pego1->axisTitle(PlotView::ValueAxis::Left), QString("Amplitude"));
    QCOMPARE(dlg->messages(), QStringList());

    // A chart print that fails is told, and leaves its print-time titles on
    // the chart until it is drawn again.
    pdf = dir.filePath("missing/graph.pdf");
    // The folder "missing" does not exist, so the printer cannot write its file. The Print command
    // must be usable again afterwards, as the next checks require.
    w.mnuFPrint_Click();
    QCOMPARE(dlg->messages().size(), 1);
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Print request failed..."));
    QVERIFY(w.mnuFPrint->isEnabled());
    QCOMPARE(w.Pego1->title(), w.fraPreview->title());
    QCOMPARE(w.Pego1->subtitle(), QString("Norvane - Acquisition Date : 03-03-2025 , 14:05:09"));
    QCOMPARE(w.Pego1->axisTitle(PlotView::ValueAxis::Left), QString("Voltage"));
    w.cmbGraph_Click();
    QCOMPARE(w.Pego1->title(), QString(" "));
    QCOMPARE(w.Pego1->axisTitle(PlotView::ValueAxis::Left), QString("Amplitude"));

    // A cancelled printer dialog.
    setPrinterChooser([](QPrinter&, QWidget*) { return false; });
    // Cancelling gives the same status text as a failure but no message box, which is why the
    // count of messages stays at the one from the failed print.
    w.mnuFPrint_Click();
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Print request failed..."));
    QVERIFY(w.mnuFPrint->isEnabled());
    QCOMPARE(dlg->messages().size(), 1);  // only the failed print's
}

void TestHarmonicWindow::registered()
{
    // init() has already registered the windows; doing it again must neither fail nor lead to a
    // second window.
    RegisterMeasurementWindows();
    QVERIFY(!PendingWindows().join('\n').contains("frmHMeas"));
    QVERIFY(OpenRegisteredWindow("frmHMeas"));
    frmHMeas* w = HarmonicWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    OpenRegisteredWindow("frmHMeas");
    QCOMPARE(HarmonicWindow(), w);  // one instance
    const QString shots = qEnvironmentVariable("TORVIMO_SHOT_DIR");
    if (!shots.isEmpty()) {
        w->resize(700, 760);
        w->cmdMeas_Click();
        w->grab().save(shots + "/frmHMeas.png");
    }
    // Closing only schedules the window's deletion. After the deferred deletes have run,
    // HarmonicWindow() must give null rather than a pointer to the old window.
    w->close();
    flushDeletes();
    QVERIFY(!HarmonicWindow());
    QVERIFY(OpenRegisteredWindow("frmLimitEdit"));
}

void TestHarmonicWindow::closingStopsTheLog()
{
    QTemporaryDir dir;
    ScriptedClock clock;
    gLogSettings[1].FileName = dir.filePath("h.txt");
    gLogSettings[1].Interval = 10;
    QPointer<frmHMeas> w = OpenFreshAsTheMenuDoes<frmHMeas>("frmHMeas");
    QVERIFY2(w, "the harmonic window opens through its menu's opener");
    // The close comes during the log's first wait, while mnuMLog_Click() is still running on this
    // window. The lambda holds a copy of the QPointer, which turns null by itself once the window
    // is deleted.
    clock.at(5000, [w] { w->close(); });
    w->mnuMLog_Click();
    QVERIFY(clock.ms < 11000);
    // The window object has to outlive the running log call, so it is deleted only here, after
    // that call has returned.
    flushDeletes();
    QVERIFY(w.isNull());
    // Three line ends: the comment line, the column heads and the single spectrum read at 0 s. A
    // second spectrum at 10 s would add a fourth.
    QCOMPARE(QString::fromUtf8(readFile(dir.filePath("h.txt"))).count("\r\n"), 3);
}

// Supplies main() with the application object that widgets need. The .moc file has to be included
// after the class because the class is declared in this source file and not in a header.
QTEST_MAIN(TestHarmonicWindow)
#include "tst_harmonicwindow.moc"

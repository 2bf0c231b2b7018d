// The measuring runs of the program against a source that leaves ONE kind
// of query unanswered while it answers everything else (the probe
// included), and against a source that answers nothing at all:
// - one kind unanswered: the run has the outcome its window gives a missing
//   reading (no verdict, no lost link, no probe), and nothing is recorded as
//   measured that did not come;
// - silent: the probe finds it, one box says so, nothing is sent after the
//   probe and the link is marked down.
// And the one-run rows of the watt-hour meter beside the measurement log
// cycle and the sequencer, with replies as slow as a LAN source gives them.
#include "HeldWindow.h"
#include <calibration/CalibrationWindows.h>
#include <measurement/MeasurementWindows.h>
#include <transients/TransientsWindows.h>
#include "LinkLossCase.h"
#include "ReadingSetups.h"
#include <QtTest>
#include <calibration/HfCalibration.h>
#include <calibration/OutputCheck.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <calibration/frmRJrs.h>
#include <support/MemorySettingsStore.h>
#include <core/Exchange.h>
#include <core/HfCalFactors.h>
#include <core/StartGate.h>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/MeasurementState.h>
#include <measurement/TraceComposition.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <support/LanFixture.h>
#include <transients/frmSequencer.h>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

namespace {

enum class Source { OneUnanswered, Silent };

// What a run left behind, checked the same for every row.
struct Seen {
    QStringList sent;    // what the source received during the run
    QStringList boxes;   // every box the run showed
};

// The silent source from now on (it still takes what it is sent).
void goSilent(LossFixture& fx) { fx.src->setSilentAfter(0); }

// Continuous capture of phase A's voltage for four passes; from the second
// pass on the record goes unanswered (or the source goes silent). A record
// that did not come is no verdict: the capture tells the transfer failed
// and goes on, and the graph shows the record missing.
void traceCapture(Source kind, Seen& seen)
{
    LossFixture fx;
    const TraceRunSettings run = PhaseAVoltageTrace(*fx.src);
    TraceState st;
    QStringList statuses;
    int passes = 0;
    std::vector<float> first;
    TraceRunHooks h;
    h.capture.status = [&](const QString& s) {
        statuses << s;
        if (!s.startsWith("Retrieving Phase A Timing Data") || ++passes != 2)
            return;
        first = st.volt;
        fx.src->clearLog();
        if (kind == Source::Silent)
            goSilent(fx);
        else
            fx.src->overrideReply("fetch:arr:volt?", QByteArray(), true);
    };
    h.continuous = [&] { return passes < 4; };
    const TraceRunEnd end = AcquireWaveforms(st, run, h);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QVERIFY(!first.empty());
    QVERIFY(std::any_of(first.begin(), first.end(), [](float v) { return v != 0.0f; }));
    // The record that did not come is missing: the graph never shows the
    // one before it again.
    QVERIFY(std::all_of(st.volt.begin(), st.volt.end(), [](float v) { return trace::IsMissing(v); }));
    if (kind == Source::Silent) {
        QCOMPARE(int(end), int(TraceRunEnd::Failed));
        QCOMPARE(passes, 2);
        QCOMPARE(statuses.last(), QString("Test stopped: The AC source stopped answering."));
        return;
    }
    QCOMPARE(int(end), int(TraceRunEnd::Missing));
    QCOMPARE(passes, 4);
    // Told on each pass's status line and once in a box.
    QCOMPARE(statuses.count("Ready..."), 1);
    QCOMPARE(statuses.count("Error transfering waveform data!"), 3);
    QCOMPARE(seen.boxes, QStringList{"The waveform record of phase A could not be read:\r\nNo data block arrived in time."});
    QCOMPARE(seen.sent.count("fetch:arr:volt?"), 3);
}

// One spectrum of phase A's voltage after one that came; its amplitudes go
// unanswered. The table holds no amplitude of the spectrum before: every
// order is missing (shown and logged blank), and the capture is ready.
void harmonicCapture(Source kind, Seen& seen)
{
    LossFixture fx;
    meas::HarmonicAcquirer acq([] { return 0.5; });
    QStringList statuses;
    acq.status = [&](const QString& s) { statuses << s; };
    meas::HarmonicTable table;
    meas::HarmonicHeader header;
    QVERIFY(acq.acquire(table, meas::HarmParam::Voltage, 0, header));
    QVERIFY(!table.amplitudeMissing[1]);
    fx.src->clearLog();
    if (kind == Source::Silent)
        goSilent(fx);
    else
        fx.src->overrideReply("meas:arr:volt:harm?", QByteArray(), true);
    const bool ok = acq.acquire(table, meas::HarmParam::Voltage, 0, header);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QVERIFY(std::all_of(table.amplitudeMissing.begin(), table.amplitudeMissing.end(), [](bool m) { return m; }));
    QVERIFY(std::all_of(table.amplitude.begin(), table.amplitude.end(), [](float a) { return a == 0.0f; }));
    QCOMPARE(ok, kind == Source::OneUnanswered);
    QCOMPARE(statuses.last(), kind == Source::Silent ? QString("Test stopped: The AC source stopped answering.")
                                                     : QString("Ready..."));
}

// The harmonic log of phase A, a spectrum a second, for four seconds; from
// the second spectrum on the amplitudes go unanswered. A spectrum that did
// not come gets no line: the log holds the one that came, never it again.
void harmonicLog(Source kind, Seen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    LogSettingRec& rec = HarmonicLogOfPhaseA(dir.filePath("harm.txt"));
    const HeldWindow heldW(OpenAsTheMenuDoes<frmHMeas>("frmHMeas"));
    QVERIFY2(heldW, "the menu did not open frmHMeas");
    frmHMeas& w = *static_cast<frmHMeas*>(heldW.get());
    w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    int spectra = 0;
    w.acquirer().status = [&](const QString& s) {
        w.StatusBar1->showMessage(s);
        if (!s.startsWith("Retrieving Phase A Harmonic Amplitude"))
            return;
        if (++spectra == 2) {
            fx.src->clearLog();
            if (kind == Source::Silent)
                goSilent(fx);
            else
                for (const char* q : {"meas:arr:volt:harm?", "meas:arr:curr:harm?"})
                    fx.src->overrideReply(q, QByteArray(), true);
        }
        if (spectra == 4)
            w.mnuMLog_Click();  // the operator stops the log
    };
    w.mnuMLog_Click();
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QVERIFY(!w.isLogging());
    QFile file(rec.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 + 1);  // creation and header lines, the one spectrum that came
    rec = LogSettingRec();
    if (kind == Source::Silent) {
        QCOMPARE(spectra, 2);
        QCOMPARE(w.StatusBar1->currentMessage(), QString("Test stopped: The AC source stopped answering."));
        return;
    }
    QCOMPARE(spectra, 4);
    // The stop comes as the fourth spectrum begins: its amplitudes are not asked.
    QCOMPARE(seen.sent.filter(QRegularExpression("meas:arr:\\w+:harm\\?")).size(), 2);
    QCOMPARE(w.StatusBar1->currentMessage(), QString("Ready..."));
}

// The high-frequency calibration of phase 2 at 600 Hz, the source at 120 V
// for 115 V set: its first reading goes unanswered. No mean is taken of
// the seven that came and no factor stored; the operator is told which one is
// missing.
void hfCalibration(Source kind, Seen& seen)
{
    LossFixture fx;
    gHfCalFactors[1][2] = 1.0f;
    fx.src->withState([](EmulatedSource::State& s) { s.meas.deviations = {5.0}; });
    fx.src->clearLog();
    if (kind == Source::Silent) {
        goSilent(fx);
    } else {
        fx.src->overrideReply("meas:volt:ac?", QByteArray(), true, 1);
    }
    const cal::HfAutoCalResult r = cal::HfAutoCalibrate(2, 1, "115", "600");
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    const int readings = int(seen.sent.count("meas:volt:ac? "));
    QVERIFY(!r.factor);
    QVERIFY(!r.measured);
    QCOMPARE(gHfCalFactors[1][2], 1.0f);
    if (kind == Source::Silent) {
        QCOMPARE(readings, MaxUnansweredQueries);
        QCOMPARE(r.message, QString());  // the link's own box says it
        return;
    }
    QCOMPARE(readings, cal::HfReadings);
    QCOMPARE(r.missing, QList<int>{1});
    QCOMPARE(r.message, QString("ERROR: No reply to reading 1 of 8 (meas:volt:ac?).\r\n"
                                "No calibration factor was stored; calibrate this setting again."));
    QCOMPARE(seen.sent.last(), QString("volt:mode fix"));
}

// The watt-hour meter read once a second, a plot point a tick; from the
// third tick on the total goes unanswered. The readout keeps the last
// total read and no plot point is stored for a total that did not come.
void wattHour(Source kind, Seen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Single;
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = true;
    });
    const HeldWindow heldW(OpenAsTheMenuDoes<frmWattHour>("frmWattHour"));
    QVERIFY2(heldW, "the menu did not open frmWattHour");
    frmWattHour& w = *static_cast<frmWattHour*>(heldW.get());
    w.cmdStart_Click();
    w.meter().setPlotInterval(1);
    QString total;
    for (int tick = 1; tick <= 6 && w.tmrUpdate->isActive(); ++tick) {
        if (tick == 3) {
            total = w.lblMWattHour[0]->text();
            fx.src->clearLog();
            if (kind == Source::Silent)
                goSilent(fx);
            else
                fx.src->overrideReply("whm:who?", QByteArray(), true);
        }
        fx.clock->advance(1000);
        w.tmrUpdate->poll();
    }
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QVERIFY(total != "0.000 " && !total.isEmpty());
    QCOMPARE(w.lblMWattHour[0]->text(), total);
    QCOMPARE(w.meter().plotIndex(), 2);  // the two ticks whose totals came
    if (kind == Source::Silent) {
        QVERIFY(!w.tmrUpdate->isActive());
        QCOMPARE(w.windowTitle(), QString("Test stopped: The AC source stopped answering."));
        return;
    }
    QVERIFY(w.tmrUpdate->isActive());
    QCOMPARE(seen.sent.count("whm:who? "), 4);
    w.tmrUpdate->stop();
}

// One measurement of phase A (voltage, current and power) in the
// measurement window; the current goes unanswered. The current is shown
// blank, the readings that came are shown. Silent: the frequency, voltage
// and current go unanswered, the probe ends the pass before the power.
void measurementPass(Source kind, Seen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Single;
    gVoltAverage = 1;
    gCurrAverage = 1;
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const HeldWindow heldW(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
    QVERIFY2(heldW, "the menu did not open frmMeas");
    frmMeas& w = *static_cast<frmMeas*>(heldW.get());
    w.optMode[0]->setChecked(true);
    w.chkPhase[0]->setChecked(true);
    for (int r = 0; r < 9; ++r)
        w.chkReadout[size_t(r)]->setChecked(r <= 1 || r == 3);
    const QString powerBefore = w.valueLabel(0, meas::Readout::Power)->text();
    fx.src->clearLog();
    if (kind == Source::Silent)
        goSilent(fx);
    else
        fx.src->overrideReply("fetc:curr:ac?", QByteArray(), true);
    w.cmdMeas_Click();
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QCOMPARE(w.valueLabel(0, meas::Readout::Current)->text(), QString());
    if (kind == Source::Silent) {
        QCOMPARE(w.valueLabel(0, meas::Readout::Voltage)->text(), QString());
        // Not asked after the probe: the readout shows blank, not what it
        // showed before (a 0.00 that was never read).
        QCOMPARE(seen.sent.filter("pow").size(), 0);
        QVERIFY(!powerBefore.isEmpty());
        QCOMPARE(w.valueLabel(0, meas::Readout::Power)->text(), QString());
        return;
    }
    QCOMPARE(seen.sent.count("fetc:curr:ac? "), 1);
    QVERIFY(!w.valueLabel(0, meas::Readout::Voltage)->text().isEmpty());
    QVERIFY(!w.valueLabel(0, meas::Readout::Power)->text().isEmpty());
}

// The measurement window's cycle with its log of phase A's voltage, a pass
// a second; from the second pass on the voltage goes unanswered. No line
// holds a voltage that did not come.
void measurementLogCycle(Source kind, Seen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Single;
    gVoltAverage = 1;
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    QTemporaryDir dir;
    LogSettingRec& rec = VoltageLogOfPhaseA(dir.filePath("meas.txt"));
    const HeldWindow heldW(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
    QVERIFY2(heldW, "the menu did not open frmMeas");
    frmMeas& w = *static_cast<frmMeas*>(heldW.get());
    QVERIFY(w.chkLog->isChecked());
    int armedAfter = -1;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gMeasBusy)
            return;
        const int passes = int(fx.src->log().count("meas:freq? "));
        if (armedAfter < 0 && passes == 1) {
            armedAfter = passes;
            fx.src->clearLog();
            if (kind == Source::Silent)
                goSilent(fx);
            else
                fx.src->overrideReply("fetc:volt:ac?", QByteArray(), true);
        } else if (armedAfter >= 0 && passes >= 3) {
            poll.stop();
            w.cmdStop_Click();
        }
    });
    poll.start();
    w.cmdMeas_Click();
    poll.stop();
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    QCOMPARE(armedAfter, 1);
    QFile file(rec.FileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    rec = LogSettingRec();
    // Every line after the first pass has no voltage: its last field is blank.
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join(" | ")));
    const auto voltage = [](const QString& l) { return l.split('\t').last(); };
    int firstPass = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (!voltage(lines[i]).isEmpty() && voltage(lines[i]).at(0).isDigit()) {
            firstPass = i;
            break;
        }
    QVERIFY2(firstPass >= 0, qPrintable(lines.join(" | ")));
    for (const QString& l : lines.mid(firstPass + 1))
        QVERIFY2(voltage(l).isEmpty(), qPrintable(lines.join(" | ")));
    if (kind == Source::Silent)
        return;
    QCOMPARE(int(seen.sent.count("fetc:volt:ac? ")), int(seen.sent.count("meas:freq? ")));
    QVERIFY(seen.sent.count("meas:freq? ") >= 2);
}

// The calibration windows of a three-phase source, settings in memory.
struct CalWindowFixture : LossFixture {
    MemorySettingsStore store;
    QTemporaryDir dataDir;
    CalWindowFixture()
    {
        qputenv("TORVIMO_DATA_DIR", dataDir.path().toLocal8Bit());
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gFirmwareRev = 1.05f;
        gAcVoltLimitLow = 150;
        gOutputMode = OutputMode::Ac;
        src->setThreePhase(true);
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->overrideReply("*opc?", "+1");
        src->clearLog();
    }
    // One kind unanswered (every time), or the source silent from the start.
    void quiet(Source kind, const QString& query)
    {
        if (kind == Source::Silent)
            goSilent(*this);
        else
            src->overrideReply(query, QByteArray(), true);
    }
};

// True when every phase's text is empty.
template <typename Boxes>
bool allEmpty(const Boxes& boxes)
{
    return std::all_of(boxes.begin(), boxes.end(), [](const auto* b) { return b->text().isEmpty(); });
}
template <typename Boxes>
bool noneEmpty(const Boxes& boxes)
{
    return std::none_of(boxes.begin(), boxes.end(), [](const auto* b) { return b->text().isEmpty(); });
}

// The output calibration window opened with the gains unanswered: every
// gain box stays empty (never "0"), and choosing custom gains writes none
// of them. Silent: every box and reading empty; the close sends nothing.
void outputCalibration(Source kind, Seen& seen)
{
    CalWindowFixture fx;
    fx.quiet(kind, "cal:volt:hran?");
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"));
        QVERIFY2(heldW, "the menu did not open frmOcjrs");
        frmOcjrs& w = *static_cast<frmOcjrs*>(heldW.get());
        QVERIFY(allEmpty(w.txtGainSetting));
        if (kind == Source::OneUnanswered) {
            QVERIFY(noneEmpty(w.txtPhaseOffset));
            QVERIFY(noneEmpty(w.lblPhaseMeas));
            w.optFactorySet_Click(1);
            QCOMPARE(fx.src->log().filter(QRegularExpression("^cal:volt:hran ")), QStringList());
        } else {
            QVERIFY(allEmpty(w.txtPhaseOffset));
            QVERIFY(allEmpty(w.lblPhaseMeas));
        }
        fx.dlg->answers = {false};
        w.reject();
    }
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

// The measurement calibration window opened with the voltage coefficients
// unanswered, then a voltage calibration of phase B: the coefficient labels
// stay empty, before and after the run. Silent: every coefficient empty.
void measurementCalibration(Source kind, Seen& seen)
{
    CalWindowFixture fx;
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 120;
    fx.quiet(kind, "cal:meas:volt?");
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        QVERIFY2(heldW, "the menu did not open frmMcJrs");
        frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
        QVERIFY(allEmpty(w.lblVoltCoef));
        if (kind == Source::OneUnanswered) {
            QVERIFY(noneEmpty(w.lblCurrCoef));
            w.chkManualVolt->setChecked(true);
            w.txtDMMVolt[1]->setText("120.5");
            w.cmdCal_Click(cal::MeasQuantity::Voltage, 1);
            QVERIFY(fx.src->log().contains("cal:meas:volt 120.500"));
            QVERIFY(allEmpty(w.lblVoltCoef));
            QCOMPARE(w.lblJrMVolt[1]->text(), QString("120.000"));
        } else {
            QVERIFY(allEmpty(w.lblCurrCoef));
            QVERIFY(w.lblMeasCurrSPhase->text().isEmpty());
        }
        fx.dlg->answers = {false};
        w.reject();
    }
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

// The calibration data window with the current coefficients unanswered:
// their labels stay empty and the saved file holds them empty, never 0.
// Silent: every coefficient empty, the temperature "not read", and the
// file saved as shown.
void calibrationData(Source kind, Seen& seen)
{
    CalWindowFixture fx;
    fx.quiet(kind, "cal:meas:curr?");
    QTemporaryDir files;
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmRJrs>("frmRJrs"));
        QVERIFY2(heldW, "the menu did not open frmRJrs");
        frmRJrs& w = *static_cast<frmRJrs*>(heldW.get());
        w.Form_Activate();
        QVERIFY(allEmpty(std::array<QLabel*, 3>{w.lblMeasCoef[3], w.lblMeasCoef[4], w.lblMeasCoef[5]}));
        if (kind == Source::OneUnanswered) {
            QVERIFY(noneEmpty(w.lblOutCoef));
            QCOMPARE(w.lblTambientC->text(), QString::fromUtf8("31.5 °C"));
        } else {
            QVERIFY(allEmpty(w.lblOutCoef));
            QVERIFY(allEmpty(w.lblPhaseCal));
            QCOMPARE(w.lblTambientC->text(), QString("not read"));
        }
        fx.dlg->files = {files.filePath("unit")};
        w.cmdSaveCalData_Click();
        QVERIFY(w.dataSaved());
        w.reject();
    }
    QFile f(files.filePath("unit.cal"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(bytes.count("Curr AC Full Scale:\t\r\n") + bytes.count("Curr AC Full Scale:\t\t"), 3);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

// The output check of phase A over a 150 V range with the currents
// unanswered: every step's current stays empty ("n/a"), never 0, and the
// check ends "not passed", naming how many readings did not come. Silent:
// the first step is not taken as measured and the check says why it stopped.
void outputCheck(Source kind, Seen& seen)
{
    CalWindowFixture fx;
    fx.quiet(kind, "fetc:curr:ac?");
    QList<cal::OutputCheckRow> rows;
    QString status;
    cal::OutputCheckHooks h;
    h.row = [&](int, const cal::OutputCheckRow& r) {
        if (r.read)
            rows << r;
    };
    h.status = [&](const QString& t) { status = t; };
    const int done = cal::RunOutputCheck(0, OutputMode::Ac, 150, 400, h);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    for (const cal::OutputCheckRow& r : rows)
        QVERIFY(!r.current);
    if (kind == Source::Silent) {
        QCOMPARE(done, 0);
        QVERIFY(rows.isEmpty());
        QCOMPARE(status, QString("Test stopped: The AC source stopped answering."));
        return;
    }
    QCOMPARE(done, 15);
    QCOMPARE(int(rows.size()), 15);
    QVERIFY(std::all_of(rows.begin(), rows.end(), [](const cal::OutputCheckRow& r) { return r.measured && r.power; }));
    QCOMPARE(status, QString("Check not passed: 15 readings did not come (n/a)."));
}

using Runner = void (*)(Source, Seen&);
struct Row {
    const char* name;
    Runner run;
    int ownBoxes;  // boxes the run itself shows with one kind unanswered
};
const Row kRows[] = {
    {"trace capture, continuous", traceCapture, 1},
    {"harmonic capture", harmonicCapture, 0},
    {"harmonic log", harmonicLog, 0},
    {"high-frequency calibration", hfCalibration, 0},
    {"watt-hour meter", wattHour, 0},
    {"measurement pass", measurementPass, 0},
    {"measurement log cycle", measurementLogCycle, 0},
    {"output calibration window", outputCalibration, 0},
    {"measurement calibration window", measurementCalibration, 0},
    {"calibration data window", calibrationData, 0},
    {"output check", outputCheck, 0},
};

// A single-phase source on the LAN answering every query after
// `replyDelayMs`, the program connected.
}  // namespace

class TestUnansweredReadings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RegisterMeasurementWindows();
        RegisterCalibrationWindows();
        RegisterTransientsWindows();
    }
    void cleanup() { CloseWindowsTheRegistryOpened(); }
    void missingReadingIsNoVerdict_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        for (int r = 0; r < int(std::size(kRows)); ++r) {
            QTest::addRow("%s, one query kind unanswered", kRows[r].name) << r << int(Source::OneUnanswered);
            QTest::addRow("%s, source silent", kRows[r].name) << r << int(Source::Silent);
        }
    }
    void missingReadingIsNoVerdict()
    {
        QFETCH(int, row);
        QFETCH(int, kind);
        Seen seen;
        kRows[row].run(Source(kind), seen);
        if (QTest::currentTestFailed())
            return;
        const QStringList probes = seen.sent.filter(QRegularExpression(QStringLiteral("^\\*idn\\?;\\*ese")));
        if (Source(kind) == Source::OneUnanswered) {
            // The probe is the only judge, and it was never needed.
            QCOMPARE(probes, QStringList());
            QVERIFY(!LinkIsDown());
            QCOMPARE(int(seen.boxes.size()), kRows[row].ownBoxes);
            return;
        }
        QCOMPARE(probes.size(), 1);
        QVERIFY(exchange::IsProbeLine(seen.sent.last()));  // nothing after the probe
        QVERIFY(LinkIsDown());
        QVERIFY2(seen.boxes.size() == 1, qPrintable(seen.boxes.join(" | ")));
        QVERIFY2(seen.boxes.first().startsWith("The AC source stopped answering"), qPrintable(seen.boxes.first()));
    }

    // The watt-hour meter beside the measurement log cycle (1 s, phase A's
    // voltage), both on the real clock with every reply 120 ms late: the
    // meter's ticks land inside the passes, and each held tick, and the
    // Start, is taken as soon as the pass ends. In either order of
    // starting the meter reads about once a second.
    void meterReadsBesideTheLogCycle_data()
    {
        QTest::addColumn<bool>("meterFirst");
        QTest::newRow("log first, then the meter's Start") << false;
        QTest::newRow("meter first, then the log") << true;
    }
    void meterReadsBesideTheLogCycle()
    {
        QFETCH(bool, meterFirst);
        LanFixture fx;
        SlowLanSource(fx, 120);
        if (QTest::currentTestFailed())
            return;
        gThreePhase = PhaseMode::Single;
        gVoltAverage = 1;
        QTemporaryDir dir;
        LogSettingRec& rec = VoltageLogOfPhaseA(dir.filePath("meas.txt"));
        const HeldWindow heldMeter(OpenAsTheMenuDoes<frmWattHour>("frmWattHour"));
        QVERIFY2(heldMeter, "the menu did not open frmWattHour");
        frmWattHour& meter = *static_cast<frmWattHour*>(heldMeter.get());
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
        QVERIFY2(heldW, "the menu did not open frmMeas");
        frmMeas& w = *static_cast<frmMeas*>(heldW.get());
        w.optMode[1]->setChecked(true);
        fx.src.clearLog();
        QElapsedTimer clock;
        qint64 secondAt = -1, startedAt = -1;
        qsizetype logAt = -1;
        QString captionAtPress;
        // The second one starts inside a pass of the cycle (or a second
        // into the meter's reading); both run for six seconds after it.
        QTimer stop;
        stop.setSingleShot(true);
        QObject::connect(&stop, &QTimer::timeout, [&] { w.cmdStop_Click(); });
        QTimer inAPass;
        inAPass.setInterval(2);
        QObject::connect(&inAPass, &QTimer::timeout, [&] {
            if (!(gMeasBusy && gQueryBusy && fx.src.log().count("meas:freq?") >= 2))
                return;
            inAPass.stop();
            secondAt = clock.elapsed();
            logAt = fx.src.log().size();
            stop.start(6000);
            // Pressed inside the pass: held until the pass has ended (the
            // cycle is a monitor), then taken between two passes.
            QTest::mouseClick(meter.cmdStart, Qt::LeftButton);
        });
        QObject::connect(meter.cmdStart, &QPushButton::clicked, [&] { captionAtPress = meter.windowTitle(); });
        QTimer sent;  // when "whm:stat 1" reached the source
        sent.setInterval(5);
        QObject::connect(&sent, &QTimer::timeout, [&] {
            if (startedAt < 0 && fx.src.log().contains("whm:stat 1"))
                startedAt = clock.elapsed();
        });
        clock.start();
        sent.start();
        if (meterFirst) {
            meter.cmdStart_Click();
            QTest::qWait(1000);
            secondAt = clock.elapsed();
            logAt = fx.src.log().size();
            stop.start(6000);
        } else {
            inAPass.start();
        }
        w.cmdMeas_Click();  // runs until stopped
        QVERIFY(!stop.isActive());
        if (!meterFirst)  // taken between two passes, the meter starts at once
            QCOMPARE(captionAtPress, QString("Watt Hour Measurement"));
        meter.tmrUpdate->stop();
        fx.src.setReplyDelay(0);
        const QStringList log = SettledLog(fx.src);
        QVERIFY(logAt >= 0 && startedAt >= 0);
        if (!meterFirst)  // taken as the pass ended, not a timer period later
            QVERIFY2(startedAt - secondAt < 700, qPrintable(QString::number(startedAt - secondAt)));
        const QStringList after = log.mid(logAt);
        const int reads = int(after.count("whm:etim?"));
        const int passes = int(after.count("meas:freq?"));
        QVERIFY2(reads >= 5 && reads <= 8, qPrintable(QString("%1 readings: ").arg(reads) + after.join(" | ")));
        QVERIFY2(passes >= 5, qPrintable(after.join(" | ")));
        QVERIFY(fx.dlg.shown.isEmpty());
        QCOMPARE(meter.lblMELT->text().isEmpty(), false);
        QVERIFY(meter.lblMELT->text() != "00:00:00:000");
        rec = LogSettingRec();
    }

    // A Start of the sequencer given while a tick of the meter waits for a
    // reply (150 ms replies), not through the operator's held input (a menu
    // shortcut reaches the window at once): the start waits for the tick to
    // end and then runs whole; the meter takes no tick in between.
    void sequencerStartWaitsForTheMetersTick()
    {
        LanFixture fx;
        SlowLanSource(fx, 150);
        if (QTest::currentTestFailed())
            return;
        gThreePhase = PhaseMode::Single;
        gFrequency = 60;
        gOutputMode = OutputMode::Ac;
        gCurrentMax = 20;
        gFreqMin = 45;
        gFreqMax = 1000;
        gAcVoltLimitHigh = 300;
        fx.src.withState([](EmulatedSource::State& s) {
            s.meas.whmRunning = true;
            s.limCurrent = 20;
            s.currentMax = 20;
        });
        const HeldWindow heldSeq(OpenAsTheMenuDoes<frmSequencer>("frmSequencer"));
        QVERIFY2(heldSeq, "the menu did not open frmSequencer");
        frmSequencer& seq = *static_cast<frmSequencer*>(heldSeq.get());
        for (int c = 2; c <= 5; ++c)
            seq.grdSequence->item(sequence::StepRow(1) - 1, c - 1)->setText(QStringList{"60", "120", "10", "0"}[c - 2]);
        seq.chkTestOption[0]->setChecked(false);  // no printed report
        seq.chkTestOption[3]->setChecked(true);   // output off at the end
        const HeldWindow heldMeter(OpenAsTheMenuDoes<frmWattHour>("frmWattHour"));
        QVERIFY2(heldMeter, "the menu did not open frmWattHour");
        frmWattHour& meter = *static_cast<frmWattHour*>(heldMeter.get());
        QTRY_VERIFY_WITH_TIMEOUT(meter.tmrUpdate->isActive(), 2000);
        meter.tmrUpdate->setInterval(300);
        meter.tmrUpdate->start();
        fx.src.clearLog();
        QString statusAtPress;
        qsizetype pressedAt = -1;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (meter.meter().inTick() && gQueryBusy) {
                poll.stop();
                pressedAt = fx.src.log().size();
                seq.mnuTRun_Click();
                statusAtPress = seq.StatusBar1[0]->text();
            }
        });
        poll.start();
        QTRY_VERIFY_WITH_TIMEOUT(pressedAt >= 0 && !seq.mnuTStop->isEnabled() && !StartWaiting()
                                     && fx.src.log().contains("outp 1"),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!AnyRunInProgress(), 20000);
        meter.tmrUpdate->stop();
        fx.src.setReplyDelay(0);
        QCOMPARE(statusAtPress, StartWaitsText);
        const QStringList log = SettledLog(fx.src);
        const qsizetype runAt = log.indexOf(":INST:COUP ALL;NSEL 1");
        QVERIFY2(runAt > pressedAt, qPrintable(log.join(" | ")));
        // Between the press and the run: the rest of that one tick.
        const QStringList between = log.mid(pressedAt, runAt - pressedAt);
        QVERIFY2(between.count("whm:etim?") == 0 && between.size() <= 3, qPrintable(between.join(" | ")));
        // The run whole, nothing of the meter's inside it.
        const qsizetype endAt = log.indexOf("outp 0", runAt);
        QVERIFY2(endAt > runAt, qPrintable(log.join(" | ")));
        const QStringList run = log.mid(runAt, endAt - runAt + 1);
        QVERIFY2(run.filter(QRegularExpression("^whm:")).isEmpty(), qPrintable(run.join(" | ")));
        QVERIFY2(fx.dlg.messages().isEmpty(), qPrintable(fx.dlg.messages().join(" | ")));
    }
};

QTEST_MAIN(TestUnansweredReadings)
#include "tst_unansweredreadings.moc"

// Rows of the missing-reading table from the measurement windows: the
// measurement pass of three phases with its line-to-line voltages and log
// line, the harmonic window with its log line, data file and the file
// opened again, the trace window's readouts with its file saved and opened,
// and the watt-hour meter's plot.
#include "LinkLossCase.h"
#include "MissingReadingsCase.h"
#include "ReadingSetups.h"
#include <measurement/HarmonicFiles.h>
#include <measurement/MeasurementLog.h>
#include <measurement/ReadoutTable.h>
#include <measurement/TraceComposition.h>
#include <measurement/TraceDataFile.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include "RowWindows.h"
#include <measurement/MeasurementWindows.h>

namespace {

using meas::Readout;

// ---- measurement pass -------------------------------------------------------

// The readouts of an AC source and the query each one sends (one reading a
// readout: no averaging).
const QList<QPair<Readout, QString>>& passReadouts()
{
    static const QList<QPair<Readout, QString>> r{
        {Readout::Voltage, "fetc:volt:ac?"},        {Readout::Current, "fetc:curr:ac?"},
        {Readout::PhaseAngle, "fetc:phas?"},        {Readout::Power, "fetc:pow:ac?"},
        {Readout::ApparentPower, "fetc:pow:ac:app?"}, {Readout::PowerFactor, "fetc:pow:ac:pfac?"},
        {Readout::PeakCurrent, "meas:curr:ampl:max?"}, {Readout::CrestFactor, "fetc:curr:cres?"}};
    return r;
}

// One pass of three phases, every AC readout and the three line-to-line
// voltages, and its line of the measurement log.
Places passPlaces(frmMeas& w, const QString& logPath, const QString& query,
                  const QStringList& alsoQueries = {})
{
    meas::MeasurementLog log;
    if (!log.open(logPath, LogFileMode::Overwrite, {}))
        return {};
    w.MeasData(&log);
    log.close();
    const QStringList fields = FileRecords(logPath).value(0).split('\t');
    // The line's fields: the stamp (one or two), the frequency, each
    // phase's readouts in the window's order, then Vac, Vab, Vbc.
    int ticked = 0;
    for (int r = 0; r < meas::ReadoutCount; ++r)
        ticked += w.chkReadout[size_t(r)]->isChecked() ? 1 : 0;
    const qsizetype frequencyAt = fields.size() - (1 + 3 * ticked + 3);
    Places out;
    if (query == QLatin1String(meas::FrequencyQuery)) {
        out << qMakePair(QString("window: frequency"), w.Freq->text())
            << qMakePair(QString("log: frequency"), fields.value(frequencyAt));
        return out;
    }
    qsizetype at = frequencyAt + 1;
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < meas::ReadoutCount; ++r) {
            if (!w.chkReadout[size_t(r)]->isChecked())
                continue;
            const QString q = passReadouts().value(r).second;
            if (q == query || alsoQueries.contains(q)) {
                out << qMakePair(QString("window: %1 of phase %2").arg(q).arg(p),
                                 w.valueLabel(p, meas::readoutAt(r))->text());
                out << qMakePair(QString("log: %1 of phase %2").arg(q).arg(p), fields.value(at, "<no field>"));
            }
            ++at;
        }
    // The line-to-line voltages are worked out from the phase voltages.
    if (query == "fetc:volt:ac?")
        for (int k = 0; k < 3; ++k) {
            out << qMakePair(QString("window: line-to-line %1").arg(k), w.lblLineVoltage[size_t(k)]->text());
            out << qMakePair(QString("log: line-to-line %1").arg(k), fields.value(at + k, "<no field>"));
        }
    return out;
}

// ---- harmonic window ---------------------------------------------------------

// The grids (amplitude, percent of the fundamental, phase of every order
// shown), the THD read-outs, as the window shows them.
void harmonicPage(frmHMeas& w, const QString& where, const QString& query, Places& out)
{
    const bool amplitudes = query.contains("arr:volt:harm?") && !query.contains("phas");
    const bool phases = query.contains("harm:phas?");
    for (int r = 0; r < 25; ++r)
        for (QTableWidget* g : {w.grdOdd, w.grdEven}) {
            const QString order = QString::number(g == w.grdOdd ? 2 * r + 1 : 2 * r + 2);
            if (amplitudes)
                out << qMakePair(where + ": amplitude of " + order, g->item(r, 0)->text())
                    << qMakePair(where + ": percent of " + order, g->item(r, 1)->text());
            if (phases)
                out << qMakePair(where + ": phase of " + order, g->item(r, 2)->text());
        }
    if (query.contains("volt:harm:thd?"))
        out << qMakePair(where + ": voltage THD", w.lblVthd->text());
    if (query.contains("curr:harm:thd?"))
        out << qMakePair(where + ": current THD", w.lblCthd->text());
}

// The data file's fields of the same values: THD in record 4, order k's
// amplitude and phase in record 5 + k.
void harmonicFile(const QString& path, const QString& query, Places& out)
{
    const QStringList records = FileRecords(path);
    const bool amplitudes = query.contains("arr:volt:harm?") && !query.contains("phas");
    const bool phases = query.contains("harm:phas?");
    for (int k = 0; k <= 50; ++k) {
        const QStringList f = RecordFields(records.value(4 + k));
        if (amplitudes)
            out << qMakePair(QString("file: amplitude of %1").arg(k), f.value(0, "<no field>"));
        if (phases)
            out << qMakePair(QString("file: phase of %1").arg(k), f.value(1, "<no field>"));
    }
    const QStringList thd = RecordFields(records.value(3));
    if (query.contains("volt:harm:thd?"))
        out << qMakePair(QString("file: voltage THD"), thd.value(0, "<no field>"));
    if (query.contains("curr:harm:thd?"))
        out << qMakePair(QString("file: current THD"), thd.value(1, "<no field>"));
}

// Update, its log line (amplitudes), Save As, and the file opened in a
// fresh window.
Places harmonicPlaces(frmHMeas& w, ScriptedDialogs& dlg, const QString& folder, int round, const QString& query)
{
    Places out;
    w.cmdMeas_Click();
    harmonicPage(w, "window", query, out);
    if (query.contains("arr:volt:harm?") && !query.contains("phas")) {
        meas::HarmonicLogFormat f;
        const QStringList fields =
            meas::formatHarmonicLogLine(w.tableOf(meas::HarmParam::Voltage), 0, programClock().now(), f).split(f.separator);
        for (int k = 0; k <= 50; ++k)
            out << qMakePair(QString("log: amplitude of %1").arg(k), fields.value(3 + k, "<no field>"));
    }
    const QString path = QDir(folder).filePath(QString("spectrum%1.hmd").arg(round));
    dlg.files.push_back(path);
    w.mnuFSaveAs_Click();
    harmonicFile(path, query, out);
    frmHMeas opened;
    dlg.files.push_back(path);
    opened.mnuFOpen_Click();
    harmonicPage(opened, "opened", query, out);
    return out;
}

// ---- trace readouts ----------------------------------------------------------

// The readout each query fills.
int traceReadoutOf(const QString& query)
{
    const QStringList order{"fetc:volt:ac?",       "fetc:volt:dc?",     "fetc:volt:harm:thd?", "fetc:curr:ac?",
                            "fetc:curr:cres?",     "fetc:curr:harm:thd?", "fetc:pow:ac?",      "fetc:pow:ac:pfac?"};
    return int(order.indexOf(query));
}

Places tracePlaces(const QString& folder, int round, const QString& query)
{
    TraceState st;
    st.sampleCount = 256;
    st.sampleInterval = 10.4f;
    st.traceTitle = TraceTitleFor(TraceParam::Voltage, 0);
    st.captureTime = "03-03-2025 , 14:05:09";
    for (int i = 0; i < 256; ++i)
        st.volt[size_t(i)] = float(100 * std::sin(i * 0.1));
    UpdateTraceReadouts(st, 0, CurrentTraceSetup(), gFirmwareRev);
    const int k = traceReadoutOf(query);
    Places out;
    out << qMakePair(QString("window: readout %1").arg(k), st.readouts[size_t(k)]);
    const QString path = QDir(folder).filePath(QString("trace%1.wfd").arg(round));
    QString error;
    if (!WriteWaveformFile(path, st, TraceParam::Voltage, "0.0", false, &error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return out;
    }
    // "<name> =<TAB><value>", quoted.
    const QString line = FileRecords(path).value(k).remove('"');
    out << qMakePair(QString("file: readout %1").arg(k), line.contains('\t') ? line.section('\t', 1) : line);
    const std::optional<WaveformFileContents> f = ReadWaveformFile(path, &error);
    if (!f) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return out;
    }
    TraceState opened;
    ApplyWaveformFile(opened, *f);
    out << qMakePair(QString("opened: readout %1").arg(k), opened.readouts[size_t(k)]);
    return out;
}

// ---- watt-hour meter ---------------------------------------------------------

// One tick that stores a plot point when every total came: the point of
// each graph, as stored.
Places wattHourPlaces(frmWattHour& w)
{
    Places out;
    const int at = w.meter().plotIndex();
    w.meter().setPlotInterval(1);
    w.tmrUpdate_Timer();
    const bool stored = w.meter().plotIndex() != at;
    for (int g = 0; g < meas::WattHourMeter::GraphCount; ++g)
        out << qMakePair(QString("plot %1, the tick's point").arg(g),
                         stored ? QString::number(w.meter().plot(g)[size_t(at)]) : QString());
    return out;
}

}  // namespace

namespace missing {

QStringList MeasurementPassQueries()
{
    QStringList q{QString::fromLatin1(meas::FrequencyQuery)};
    for (const auto& r : passReadouts())
        q << r.second;
    return q;
}

}  // namespace missing

namespace {

// The measurement pass of three phases, once with every reply whole and
// once after `arm` set the row's fault up, with the source on `link`.
void passTwice(const QString& query, const QStringList& alsoQueries, ListLink link,
               const std::function<void(EmulatedSource&)>& arm, MissingSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gVoltAverage = 1;
    gCurrAverage = 1;
    gShowLineVoltage = true;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        for (int p = 0; p < 3; ++p)
            s.out.phases[size_t(p)].phase = 120.0 * p;
    });
    for (int p = 0; p < 3; ++p)
        gPhaseSettings[size_t(p)].PhaseAngle = float(120 * p);
    const LinkMove moved(fx, link);
    QVERIFY(moved.ok);
    LogSettingRec& rec = gLogSettings[0];
    rec = LogSettingRec();
    rec.Phase = {true, true, true};
    rec.Readout = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    const auto window = OwnedAsTheMenuOpens<frmMeas, RegisterMeasurementWindows>(QStringLiteral("frmMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmMeas& w = *window;
    w.Form_Activate();
    w.UpdateLineLineEnables();
    for (int k = 9; k < 12; ++k)
        w.chkReadout[size_t(k)]->setChecked(true);
    const QString log = dir.filePath("meas.txt");
    seen.answered = passPlaces(w, log, query, alsoQueries);
    arm(*fx.src);
    fx.src->clearLog();
    seen.unanswered = passPlaces(w, log, query, alsoQueries);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    rec = LogSettingRec();
}

}  // namespace

namespace missing {

void measurementPass(const QString& query, MissingSeen& seen)
{
    passTwice(query, {}, ListLink::Gpib, [&](EmulatedSource& src) { src.overrideReply(query, QByteArray(), true); },
              seen);
}

void measurementPassCut(const QString& query, const QString& nextQuery, ListLink link, int keepBytes,
                        MissingSeen& seen)
{
    passTwice(query, {nextQuery}, link, [&](EmulatedSource& src) {
        // Phase A's reply only: the phases after it are asked the same query.
        // Below 0: the whole of phase A's value, without its line end.
        int keep = keepBytes;
        if (keep < 0)
            keep = int(src.handleLine(("inst:nsel 1;:" + query).toLatin1()).value(0).size()) - 1;
        QVERIFY(keep > 0);
        src.faultReplies("(^|:)" + QRegularExpression::escape(query) + "$", -1, keep, 1);
    }, seen);
}

QStringList HarmonicWindowQueries()
{
    return {"meas:arr:volt:harm?", "fetch:arr:volt:harm:phas?", "meas:volt:harm:thd?", "meas:curr:harm:thd?"};
}

void harmonicWindow(const QString& query, MissingSeen& seen, BlockFault fault, ListLink link)
{
    LossFixture fx;
    QTemporaryDir dir;
    gThreePhase = PhaseMode::Single;
    gSenseCoupDC = SenseCoupling::Ac;
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const LinkMove moved(fx, link);
    QVERIFY(moved.ok);
    const auto window = OwnedAsTheMenuOpens<frmHMeas, RegisterMeasurementWindows>(QStringLiteral("frmHMeas"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmHMeas& w = *window;
    w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
    seen.answered = harmonicPlaces(w, *fx.dlg, dir.path(), 1, query);
    // The window asks its spectra with a wait of 4 s.
    ArmListFault(*fx.src, query, fault, LateMsFor(link, 4));
    fx.src->clearLog();
    seen.unanswered = harmonicPlaces(w, *fx.dlg, dir.path(), 2, query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

QStringList TraceReadoutQueries()
{
    return {"fetc:volt:ac?",       "fetc:volt:dc?",       "fetc:volt:harm:thd?", "fetc:curr:ac?",
            "fetc:curr:cres?",     "fetc:curr:harm:thd?", "fetc:pow:ac?",        "fetc:pow:ac:pfac?"};
}

void traceReadouts(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    PhaseAVoltageTrace(*fx.src);
    seen.answered = tracePlaces(dir.path(), 1, query);
    fx.src->overrideReply(query, QByteArray(), true);
    fx.src->clearLog();
    seen.unanswered = tracePlaces(dir.path(), 2, query);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
}

QStringList WattHourQueries() { return {"whm:etim?", "whm:who?"}; }

void wattHour(const QString& query, MissingSeen& seen)
{
    LossFixture fx;
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.meas.whmRunning = true;
    });
    const auto window = OwnedAsTheMenuOpens<frmWattHour, RegisterMeasurementWindows>(QStringLiteral("frmWattHour"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmWattHour& w = *window;
    w.cmdStart_Click();
    seen.answered = wattHourPlaces(w);
    fx.src->overrideReply(query, QByteArray(), true);
    fx.src->clearLog();
    seen.unanswered = wattHourPlaces(w);
    seen.sent = SettledLog(*fx.src);
    seen.boxes = fx.dlg->messages();
    w.tmrUpdate->stop();
}

}  // namespace missing

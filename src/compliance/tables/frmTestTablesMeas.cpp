// The test-table window: the EUT measurement page, its graphs and spectrum
// grids, the limits and the measurement data files.
#include <core/ui/SourceDoor.h>
#include "Library.h"
#include <core/ui/Captions.h>
#include <core/LineEnds.h>
#include "MeasData.h"
#include "TableHelpers.h"
#include "frmTestTables.h"
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <core/ui/frmSetup.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/TraceDecode.h>
#include <platform/Dialogs.h>
#include <platform/PlotView.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

using namespace tables;

namespace {

// Makes a sunken, right-aligned label that serves as a read-only field. The minimum width of 72
// keeps the field visible in its grid while it has no text. The object name is the caller's, with
// phase fields named through ControlArrayName.
QLabel* readout(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(72);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setAutoFillBackground(true);
    return l;
}

// Paints the widget light red for a fail. An empty style sheet gives it back its normal look, so
// callers pass false as well as true; otherwise the red of an earlier verdict would stay under a
// new text.
void setVerdictColour(QWidget* w, bool fail)
{
    w->setStyleSheet(fail ? QStringLiteral("background-color: rgb(255, 128, 128);") : QString());
}

}  // namespace

// Creates the page's widgets and stores them in the members that the display methods dereference
// without a null check, so it has to run before any of them. It needs profile() and m_controls to
// be usable already. The order of the addTab calls is fixed by other code: tabLoadMeas_Click and
// cmdDispSettings_Click address the tabs by index, with 0 for the parameters, 1 for the waveforms,
// 2 for the current graph and 3 for the current spectrum.
QWidget* frmTestTables::buildMeasurementPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("fraTestMode(2)"));
    auto* h = new QHBoxLayout(page);

    tabLoadMeas = new QTabWidget(page);
    tabLoadMeas->setObjectName(QStringLiteral("tabLoadMeas"));
    tabLoadMeas->setToolTip(QStringLiteral("Select Measurement data display format."));

    // Parameters: the read-outs and the observations.
    auto* params = new QWidget(tabLoadMeas);
    params->setObjectName(QStringLiteral("fraMeas(1)"));
    auto* pv = new QVBoxLayout(params);
    pv->addWidget(buildProfileControls(params));
    auto* grid = new QGridLayout();
    // Where the phases stand in columns, the readings take the longer captions.
    const bool phaseColumns = profile().texts.readouts == ReadoutLayout::PhaseColumns;
    lblVoltRMS = new QLabel(QStringLiteral("Volt RMS (V):"), params);
    lblCurrRMS = new QLabel(QStringLiteral("Curr RMS (A):"), params);
    lblPowerlev = new QLabel(QStringLiteral("App. Power (VA):"), params);
    auto* lblInrush = new QLabel(phaseColumns ? QStringLiteral("Inrush Current (A):") : QStringLiteral("Peak Curr (A):"),
                                 params);
    lblInrush->setObjectName(QStringLiteral("lblInrush"));
    auto* lblCurrDistortion = new QLabel(
        phaseColumns ? QStringLiteral("Current Distortion (%):") : QStringLiteral("Curr THD (%):"), params);
    lblCurrDistortion->setObjectName(QStringLiteral("lblCurrDistortion"));
    auto* lblVoltDistortion = new QLabel(
        phaseColumns ? QStringLiteral("Voltage Distortion (%):") : QStringLiteral("Volt THD (%):"), params);
    lblVoltDistortion->setObjectName(QStringLiteral("lblVoltDistortion"));
    // The order of these captions must match the list of cells built for each phase below, because
    // the position in the list is the reading's row or column.
    const QList<QLabel*> heads{lblVoltRMS,
                               lblCurrRMS,
                               lblPowerlev,
                               lblInrush,
                               new QLabel(QStringLiteral("Power Factor:"), params),
                               lblCurrDistortion,
                               lblVoltDistortion};
    // Reading c of phase p stands at (row, column) = place(p, c); the
    // captions of the readings and of the phases take row or column 0.
    const auto place = [phaseColumns](int p, int c) {
        // An index of -1 falls on row or column 0, where the captions stand. The power factor (c =
        // 4) of phase B (p = 1) goes to row 5, column 2 with phase columns, and to row 2, column 5
        // without them.
        return phaseColumns ? std::pair{c + 1, p + 1} : std::pair{p + 1, c + 1};
    };
    for (int c = 0; c < heads.size(); ++c) {
        const auto [row, col] = place(-1, c);
        grid->addWidget(heads.at(c), row, col);
    }
    // The fields of all three phases are built whatever the present phase mode is, so the display
    // methods can loop over 0 to 2 without asking.
    for (int p = 0; p < 3; ++p) {
        auto* phase = new QLabel((phaseColumns ? QStringLiteral("Phs ") : QStringLiteral("Phase ")) + QChar('A' + p),
                                 params);
        phase->setObjectName(ControlArrayName("lblPhase", p));
        const auto [row, col] = place(p, -1);
        grid->addWidget(phase, row, col);
        txtVoltRMS[p] = readout(params, ControlArrayName("txtVoltRMS", p));
        txtCurrRMS[p] = readout(params, ControlArrayName("txtCurrRMS", p));
        txtPowerLev[p] = readout(params, ControlArrayName("txtPowerLev", p));
        txtInrush[p] = readout(params, ControlArrayName("txtInrush", p));
        txtPowerFactor[p] = readout(params, ControlArrayName("txtPowerFactor", p));
        txtCurrDistortion[p] = readout(params, ControlArrayName("txtCurrDistortion", p));
        txtVoltDistortion[p] = readout(params, ControlArrayName("txtVoltDistortion", p));
        // Same order as the captions in heads, and the same as the fields 0 to 6 of phaseScalars
        // that showScalarTexts writes out. A new reading has to be added at the same position in
        // all three.
        const QList<QLabel*> cells{txtVoltRMS[p],     txtCurrRMS[p],        txtPowerLev[p],       txtInrush[p],
                                   txtPowerFactor[p], txtCurrDistortion[p], txtVoltDistortion[p]};
        for (int c = 0; c < cells.size(); ++c) {
            const auto [row, col] = place(p, c);
            grid->addWidget(cells.at(c), row, col);
        }
    }
    pv->addLayout(grid);

    auto* totals = new QGridLayout();
    lblFreqMeas = new QLabel(QStringLiteral("Hz"), params);
    lblFreqMeas->setObjectName(QStringLiteral("lblFreqMeas"));
    const WindowTexts& texts = profile().texts;
    lblUnBal = new QLabel(texts.totalPowerAc, params);
    lblUnBal->setObjectName(QStringLiteral("lblUnBal"));
    txtFreqMeas = readout(params, QStringLiteral("txtFreqMeas"));
    txtVATotal = readout(params, QStringLiteral("txtVATotal"));
    // Element 3 belongs to no phase: it shows the unbalance of a three-phase measurement, which
    // showReadings also colours. Loops over the phases stop at 2 and leave it alone.
    txtPowerLev[3] = readout(params, ControlArrayName("txtPowerLev", 3));
    txtPFLeadLimit = readout(params, QStringLiteral("txtPFLeadLimit"));
    txtPFLagLimit = readout(params, QStringLiteral("txtPFLagLimit"));
    txtPFResult = readout(params, QStringLiteral("txtPFResult"));
    txtCDistLimit = readout(params, QStringLiteral("txtCDistLimit"));
    txtCDistResult = readout(params, QStringLiteral("txtCDistResult"));
    auto* lblCDistLimit = new QLabel(QStringLiteral("Curr THD limit (%):"), params);
    lblCDistLimit->setObjectName(QStringLiteral("lblCDistLimit"));
    auto* lblFreq = new QLabel(phaseColumns ? QStringLiteral("Freq.") : QStringLiteral("Frequency:"), params);
    lblFreq->setObjectName(QStringLiteral("lblFreq"));
    totals->addWidget(lblFreq, 0, 0);
    totals->addWidget(txtFreqMeas, 0, 1);
    totals->addWidget(lblFreqMeas, 0, 2);
    totals->addWidget(lblUnBal, 1, 0);
    totals->addWidget(txtVATotal, 1, 1);
    lblUnbalance = new QLabel(texts.unbalanceLabel, params);
    lblUnbalance->setObjectName(QStringLiteral("lblUnbalance"));
    if (texts.unbalanceLabel.isEmpty()) {
        // Beside the total, under the second part of the total's caption.
        auto* beside = new QHBoxLayout();
        beside->addWidget(lblUnbalance);
        beside->addWidget(txtPowerLev[3], 1);
        totals->addLayout(beside, 1, 2);
    } else {
        // A profile with its own unbalance caption gets a separate row 2 for caption and value,
        // instead of sharing row 1 with the total.
        totals->addWidget(lblUnbalance, 2, 0);
        totals->addWidget(txtPowerLev[3], 2, 1);
    }
    showTotalCaption(texts.totalPowerAc);
    totals->addWidget(new QLabel(QStringLiteral("PF lead limit:"), params), 0, 3);
    totals->addWidget(txtPFLeadLimit, 0, 4);
    totals->addWidget(new QLabel(QStringLiteral("PF lag limit:"), params), 1, 3);
    totals->addWidget(txtPFLagLimit, 1, 4);
    totals->addWidget(new QLabel(QStringLiteral("PF result:"), params), 2, 3);
    totals->addWidget(txtPFResult, 2, 4);
    totals->addWidget(lblCDistLimit, 0, 5);
    totals->addWidget(txtCDistLimit, 0, 6);
    auto* lblCDistResult = new QLabel(QStringLiteral("Curr THD result:"), params);
    lblCDistResult->setObjectName(QStringLiteral("lblCDistResult"));
    totals->addWidget(lblCDistResult, 1, 5);
    totals->addWidget(txtCDistResult, 1, 6);
    // Column 7 holds no widget. It takes up the spare width, so the fields in columns 0 to 6 stay
    // together at the left when the window grows.
    totals->setColumnStretch(7, 1);
    pv->addLayout(totals);
    pv->addWidget(new QLabel(QStringLiteral("Observations:"), params));
    txtObservations = new QPlainTextEdit(params);
    txtObservations->setObjectName(QStringLiteral("txtObservations"));
    pv->addWidget(txtObservations, 1);
    tabLoadMeas->addTab(params, QStringLiteral("Parameters"));

    // Waveforms, current graphs and current spectrum tables: one page each
    // with its phase selector and one display per phase.
    auto page3 = [&](const char* frameName, const char* optName, std::array<QRadioButton*, 3>& opts,
                     QGroupBox*& frame, const std::function<QWidget*(QWidget*, int)>& make, int tab,
                     bool spectrumSide = false) {
        // The number in tab only names the frame and is one above the tab's index: fraMeas(2) is
        // the waveform page at index 1, just as the parameters are fraMeas(1) at index 0.
        auto* w = new QWidget(tabLoadMeas);
        w->setObjectName(ControlArrayName("fraMeas", tab));
        auto* v = new QVBoxLayout(w);
        // frame and opts are references to the window's members, so this stores the selector where
        // ShowMeasDisplay and tabLoadMeas_Click find it to hide it for a single phase.
        frame = new QGroupBox(QStringLiteral("Phase:"), w);
        frame->setObjectName(QString::fromLatin1(frameName));
        auto* fh = new QHBoxLayout(frame);
        for (int p = 0; p < 3; ++p) {
            // Radio buttons with the same parent exclude one another. Since each page has its own
            // frame as parent, each keeps its own selected phase.
            opts[p] = new QRadioButton(QString(QChar('A' + p)), frame);
            opts[p]->setObjectName(ControlArrayName(optName, p));
            fh->addWidget(opts[p]);
        }
        fh->addStretch(1);
        // Phase A matches the display at first in front, because a stacked layout starts with the
        // first widget added to it.
        opts[0]->setChecked(true);
        v->addWidget(frame);
        auto* stack = new QWidget(w);
        // showOnly finds this layout through the parent of the phase A display. The make functions
        // therefore have to create their widget as a direct child of stack and not inside a
        // further container.
        auto* sl = new QStackedLayout(stack);
        for (int p = 0; p < 3; ++p)
            sl->addWidget(make(stack, p));
        if (!spectrumSide) {
            v->addWidget(stack, 1);
            return w;
        }
        // The profile's controls of this page stand left of the tables.
        auto* row = new QHBoxLayout();
        auto* side = new QWidget(w);
        side->setObjectName(QStringLiteral("fraSpectrumSide"));
        auto* sv = new QVBoxLayout(side);
        sv->setContentsMargins(0, 0, 0, 0);
        // The controls object adds the profile's own widgets to this column. It is called for the
        // one page built with spectrumSide set, the spectrum tables.
        m_controls->buildSpectrumSide(side, sv);
        sv->addStretch(1);
        row->addWidget(side);
        row->addWidget(stack, 1);
        v->addLayout(row, 1);
        return w;
    };
    auto makeWave = [this](QWidget* parent, int p) -> QWidget* {
        // Each of the three make functions stores its widget in the member array under the phase
        // index and also returns it for the stack, so later code reaches the display without going
        // through the layout.
        pegoCurrent[p] = new PlotView(parent);
        pegoCurrent[p]->setObjectName(ControlArrayName("pegoCurrent", p));
        return pegoCurrent[p];
    };
    auto makeSpectrum = [this](QWidget* parent, int p) -> QWidget* {
        pegoSpectrum[p] = new PlotView(parent);
        pegoSpectrum[p]->setObjectName(ControlArrayName("pegoSpectrum", p));
        return pegoSpectrum[p];
    };
    auto makeTable = [this](QWidget* parent, int p) -> QWidget* {
        auto* t = new QTableWidget(parent);
        t->setObjectName(ControlArrayName("grdSpectrum", p));
        // The cells show computed results, so the operator cannot type into them.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grdSpectrum[p] = t;
        return t;
    };
    tabLoadMeas->addTab(page3("fraDispWave", "optPhsWave", optPhsWave, fraDispWave, makeWave, 2),
                        QStringLiteral("Waveforms"));
    tabLoadMeas->addTab(page3("fraDispSpectrum", "optPhsSpectrum", optPhsSpectrum, fraDispSpectrum, makeSpectrum, 3),
                        QStringLiteral("Curr Graph"));
    tabLoadMeas->addTab(page3("fraDispTable", "optPhsTable", optPhsTable, fraDispTable, makeTable, 4, true),
                        QStringLiteral("Curr Spectrum"));
    // The signal clicked comes from the user's click and not from setChecked. Code that selects a
    // phase itself, as ShowMeasDisplay does, must therefore call the handler too.
    for (int p = 0; p < 3; ++p) {
        connect(optPhsWave[p], &QRadioButton::clicked, this, [this, p] { optPhsWave_Click(p); });
        connect(optPhsSpectrum[p], &QRadioButton::clicked, this, [this, p] { optPhsSpectrum_Click(p); });
        connect(optPhsTable[p], &QRadioButton::clicked, this, [this, p] { optPhsTable_Click(p); });
    }
    // Connected after the pages are in: adding the first tab already makes it current and emits
    // currentChanged, and the handler uses cmdDispSettings, which is created further down.
    connect(tabLoadMeas, &QTabWidget::currentChanged, this, [this](int i) { tabLoadMeas_Click(i); });
    h->addWidget(tabLoadMeas, 1);

    auto* buttons = new QVBoxLayout();
    // Creates a button, stores it in the member passed by reference and appends it to the column,
    // so the order of the calls is the order on screen.
    auto button = [&](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, page);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    const MeasButtonTexts captions = MeasButtonTextsOf(texts.measButtons);
    button(cmdUpdateMeas, "cmdUpdateMeas", captions.update);
    button(cmdAutoAcquire, "cmdAutoAcquire", captions.acquireAll);
    button(cmdResetPeak, "cmdResetPeak", captions.resetPeak);
    cmdResetPeak->setToolTip(captions.resetPeakTip);
    button(cmdMeasAbort, "cmdMeasAbort", captions.abort);
    buttons->addSpacing(12);
    button(cmdFileRead, "cmdFileRead", QStringLiteral("Read Meas. Data\nfrom File"));
    cmdFileRead->setToolTip(QStringLiteral("Load measurement data from file"));
    button(cmdDispSettings, "cmdDispSettings", QStringLiteral("Settings"));
    buttons->addStretch(1);
    // The abort button starts disabled. setAcquiring enables it while a sweep is going on.
    cmdMeasAbort->setEnabled(false);
    // The acquisition's buttons talk to the source: beside another window's
    // run they are refused at the door (the readings and record stay as
    // they were). The acquisition's own abort passes while it goes on.
    connect(cmdUpdateMeas, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdUpdateMeas_Click(); }));
    connect(cmdAutoAcquire, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdAutoAcquire_Click(); }));
    connect(cmdResetPeak, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdResetPeak_Click(); }));
    // The measurement's abort is live in its own acquisition; its handler
    // keeps its door beside another window's run.
    ui::ActsBesideARun(cmdMeasAbort);
    connect(cmdMeasAbort, &QPushButton::clicked, this, [this] {
        // While this window's own acquisition runs, the door is not asked, as it could otherwise
        // refuse the abort of the very measurement it is meant for. In any other state the door
        // decides.
        if (!m_acq->acquiring() && ui::SourceDoorRefuses(this))
            return;
        cmdMeasAbort_Click();
    });
    // The readings a measurement is taking are its own until it ends.
    connect(cmdFileRead, &QPushButton::clicked, this, [this] {
        if (!ui::OwnRunRefuses(this, m_acq->acquiring()))
            cmdFileRead_Click();
    });
    connect(cmdDispSettings, &QPushButton::clicked, this, [this] { cmdDispSettings_Click(); });
    h->addLayout(buttons);
    return page;
}

// ----------------------------------------------------------------- limits

void frmTestTables::reloadLimits(LimitsTrigger trigger)
{
    // The query gathers what the choice of limits depends on: the trigger, the output and phase
    // modes, the selected group, the total VA of the present readings and the operator's table. As
    // the total VA comes from m_readings, new readings have to be in place before limits that
    // depend on the power are asked for.
    LimitsQuery q;
    q.trigger = trigger;
    q.mode = gOutputMode;
    q.threePhase = gThreePhase == PhaseMode::Three;
    q.group = GetSelectedGroupIndex();
    q.totalVa = m_readings.power.totalVa;
    q.operatorTable = m_controls->operatorTable();
    // An empty result means there are no new limits to take: m_limits and the copy of the limits
    // given to the acquisition stay as they were, and they are shown once more below.
    if (auto l = LimitsFor(m_profile, m_revision, q)) {
        m_limits = std::move(*l);
        // The result has been moved into m_limits, so from here on the limits are read from there
        // and no longer from l. The acquisition is given the same limits that the window shows.
        m_acq->setLimits(m_limits);
        // Without its file no distortion is judged: the operator is told why.
        const QString warning = LimitsWarning(m_limits, profile().limits.fileName);
        if (!warning.isEmpty())
            setStatus(warning);
    }
    showLimits();
}

// Shows the distortion limit and brings everything that depends on m_limits into line with it: the
// three spectrum grids first, then the overall distortion verdict if one is on screen.
void frmTestTables::showLimits()
{
    // With a limit present, its text is written with the decimal character of the display; without
    // one, the limits object supplies the text to show.
    txtCDistLimit->setText(m_limits.ithd ? numtext::inNotation(m_limits.ithdText, DisplayDecimalChar())
                                          : m_limits.ithdShown());
    for (int p = 0; p < 3; ++p)
        Display_Spectrum_Grid(p);
    // A verdict on screen always stands beside the limit it was judged
    // against: another limit judges the readings shown again.
    if (!txtCDistResult->text().isEmpty()) {
        // JudgeThd works on m_readings and ShowPassFail then displays m_readings.thd, so this
        // order matters. One phase or three are judged according to the phase mode, and the last
        // argument is true with the advanced option outside DC.
        JudgeThd(m_readings, m_limits, gThreePhase == PhaseMode::Three ? 3 : 1,
                 gOptions[Option::Advanced] && gOutputMode != OutputMode::Dc);
        ShowPassFail();
    }
}

// ---------------------------------------------------------- acquisitions

// The folder of the data files: the report folder where the profile keeps
// them there and one is set, else the Reports folder.
const QString& frmTestTables::useDataFolder()
{
    // A report folder made up of blanks counts as not set. The trimmed text serves this test
    // alone; the folder is used as it was entered.
    const bool inReports = profile().dataFileInReportFolder && !gReportFolder.trimmed().isEmpty();
    // The folder is stored in the acquisition as a side effect, so measuring and reading back work
    // in the same place. The returned reference is to that member, and a later call can change
    // what it refers to.
    m_acq->dataFolder = inReports ? gReportFolder : m_reportsFolder;
    return m_acq->dataFolder;
}

// Copies the window's present selection into the acquisition: data folder, group, revision and EUT
// category. The acquisition does not follow the controls by itself, so each path that starts one
// calls this just before; without it the measurement would go under the previous selection.
void frmTestTables::syncAcquisition()
{
    useDataFolder();
    m_acq->group = GetSelectedGroupIndex();
    m_acq->revision = m_revision.revisionIndex();
    m_acq->eutCategory = m_controls->eutCategory();
}

// Unlike the two button handlers, this neither asks for a start refusal nor drops the run's
// record. It takes the measurement with the present phase mode and selected test frequency.
void frmTestTables::acquireAfterRun()
{
    syncAcquisition();
    const QString error = m_acq->acquire(gThreePhase == PhaseMode::Three, cmbTestFrequency->currentIndex());
    (void)error;  // shown by the acquisition
}

// A measurement of another selection than the run's is no part of that
// run: from then on the report is the selection's, not the run's.
void frmTestTables::dropRunRecordForOtherSelection()
{
    // Without a recorded run there is nothing to drop.
    if (!m_ran)
        return;
    const auto shown = shownTest();
    // Group and library name must both agree with the recorded run. The same group number in
    // another library already counts as another selection.
    if (shown.group != m_ran->group || shown.libraryName != m_ran->libraryName)
        dropRunRecord();
}

// Takes one measurement at the selected test frequency. The order is fixed: first the checks that
// can refuse, then the dropping of a foreign run record, then the transfer of the selection, and
// last the acquisition.
void frmTestTables::cmdUpdateMeas_Click()
{
    if (m_acq->acquiring())
        return;
    // Refused, it changes nothing: the last run's record stays.
    if (const QString why = EutAcquisition::startRefusal(); !why.isEmpty()) {
        setStatus(why);
        return;
    }
    dropRunRecordForOtherSelection();
    syncAcquisition();
    m_acq->acquire(gThreePhase == PhaseMode::Three, cmbTestFrequency->currentIndex());
}

// Measures at all test frequencies in turn, with the same checks and order as cmdUpdateMeas_Click.
// The callback moves the frequency selection along with the sweep.
void frmTestTables::cmdAutoAcquire_Click()
{
    if (m_acq->acquiring())
        return;
    if (const QString why = EutAcquisition::startRefusal(); !why.isEmpty()) {
        setStatus(why);
        return;
    }
    dropRunRecordForOtherSelection();
    // The sweep also works with the run object, so that object is first given the source's present
    // state together with the profile's steps.
    m_run->setSource(RunSource::fromSourceState(profile().steps));
    syncAcquisition();
    // The sweep ends on the entry it started from; the displays keep the
    // last acquisition, as they keep any other until the next one.
    AcquireAllFrequencies(*m_acq, *m_run, GetSelectedGroupIndex(), cmbTestFrequency->currentIndex(),
                          gThreePhase == PhaseMode::Three, [this](int index) { selectTestFrequencySilently(index); });
}

void frmTestTables::cmdResetPeak_Click() { m_acq->resetPeak(gThreePhase == PhaseMode::Three); }

// Places the request and nothing more. The buttons change when setAcquiring reports the end.
void frmTestTables::cmdMeasAbort_Click() { m_acq->requestAbort(); }

// Qt keeps override cursors on a stack, so each call with true needs one with false; after two
// calls with true, a single false leaves the wait cursor standing. A false with no cursor set does
// nothing.
void frmTestTables::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// Switches the buttons at the start and the end of an acquisition and carries out a close that was
// put off. That close is queued, so it runs from the event loop after the present call chain has
// returned, and not while the acquisition may still be on the stack. With a test running the close
// is not started here.
void frmTestTables::setAcquiring(bool acquiring, bool sweep)
{
    // Closed during a measurement of its own: the window goes once it has ended.
    if (!acquiring && m_closeAfterRun && !m_testRunning)
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before close(), so the postponed request is used up and a later acquisition
            // does not close the window again.
            m_closeAfterRun = false;
            close();
        }, Qt::QueuedConnection);
    cmdUpdateMeas->setEnabled(!acquiring);
    cmdAutoAcquire->setEnabled(!acquiring);
    cmdResetPeak->setEnabled(!acquiring);
    // Abort is offered for a sweep over the frequencies; a single measurement leaves it disabled.
    cmdMeasAbort->setEnabled(acquiring && sweep);
}

// Redraws the whole page from m_readings after a measurement: values and verdicts, then waveforms,
// then spectra. The argument is not read, so m_readings must already hold the new values when this
// is called.
void frmTestTables::showReadings(const EutReadings& readings, bool threePhase)
{
    (void)readings;  // the acquisition fills this window's own readings
    showScalars();
    // A three-phase measurement shows its unbalance on light yellow, and on
    // light red when it is beyond its limit; one phase has no unbalance.
    if (threePhase)
        txtPowerLev[3]->setStyleSheet(m_readings.power.unbalance == Verdict::Fail
                                          ? QStringLiteral("background-color: rgb(255, 128, 128);")
                                          : QStringLiteral("background-color: rgb(255, 255, 192);"));
    else
        txtPowerLev[3]->setStyleSheet(QString());
    showWaveforms();
    showSpectra();
}

void frmTestTables::peakReset(int phase)
{
    // Any phase outside 0 to 2 is ignored. Only the field on screen changes, as 0.00 or 0,00
    // depending on the decimal character; the record keeps its value, and the next showScalarTexts
    // writes that again.
    if (phase >= 0 && phase < 3)
        txtInrush[phase]->setText(numtext::inNotation(QStringLiteral("0.00"), DisplayDecimalChar()));
}

// --------------------------------------------------------------- displays

void frmTestTables::showScalars()
{
    // Texts come from the record, while limits and verdicts come from the judged results in
    // m_readings. LoadMeasDataFile calls showScalarTexts instead of this method, because it shows
    // the verdicts stored in the file.
    showScalarTexts();
    ShowPassFail();
    txtPFLeadLimit->setText(m_readings.power.leadLimitText);
    txtPFLagLimit->setText(m_readings.power.lagLimitText);
    txtPFResult->setText(VerdictText(m_readings.power.powerFactor));
    setVerdictColour(txtPFResult, m_readings.power.powerFactor == Verdict::Fail);
}

// The read-outs as the record holds them.
void frmTestTables::showScalarTexts()
{
    const MeasDataRecord& d = m_readings.data;
    // Of the totals, 0 is the frequency, 1 the total VA and 2 the unbalance. Entries 3 and 4, the
    // distortion limit and its verdict, are shown by LoadMeasDataFile.
    txtFreqMeas->setText(d.totals[0]);
    txtVATotal->setText(d.totals[1]);
    txtPowerLev[3]->setText(d.totals[2]);
    for (int p = 0; p < 3; ++p) {
        // The fields run in the order of the page's captions: voltage, current, power, inrush or
        // peak current, power factor, current distortion, voltage distortion. LoadMeasDataFile
        // relies on 4 to 6 being the ratios.
        const auto& s = d.phaseScalars[p];
        txtVoltRMS[p]->setText(s[0]);
        txtCurrRMS[p]->setText(s[1]);
        txtPowerLev[p]->setText(s[2]);
        txtInrush[p]->setText(s[3]);
        txtPowerFactor[p]->setText(s[4]);
        txtCurrDistortion[p]->setText(s[5]);
        txtVoltDistortion[p]->setText(s[6]);
    }
}

// Displays the verdict in m_readings.thd without judging anything, so the judging has to come
// first. The text written here is also what showLimits looks at to decide whether a verdict is on
// screen.
void frmTestTables::ShowPassFail()
{
    txtCDistResult->setText(VerdictText(m_readings.thd));
    setVerdictColour(txtCDistResult, m_readings.thd == Verdict::Fail);
}

int frmTestTables::samplesPerChannel() const
{
    // The lower bound gives the graph at least one point when no capture has set a count. The
    // upper bound is half of kWaveformValues, since voltage and current share the values: a count
    // of 0 becomes 1, and one that is too large is cut to that half.
    return std::clamp(m_readings.samplesPerChannel, 1, kWaveformValues / 2);
}

// Prepares the axes, labels and colours of one phase's graph but no values. It starts with
// reset(), so it has to run before showWaveforms hands over the samples.
void frmTestTables::setupWaveformGraph(int phase)
{
    PlotView* g = pegoCurrent[phase];
    const bool dc = gOutputMode == OutputMode::Dc;
    const int n = samplesPerChannel();
    g->reset();
    // Outputs are counted from 1 in DC and phases are lettered otherwise: index 1 gives Output 2
    // or Phase B.
    g->setTitle(dc ? QStringLiteral("Output ") + QString::number(phase + 1)
                   : QStringLiteral("Phase ") + QChar('A' + phase));
    g->setFontFamily(QStringLiteral("Arial"));
    g->setSeries(2, n);
    g->setSeriesLabel(0, QStringLiteral("Voltage"));
    g->setSeriesLabel(1, QStringLiteral("Current"));
    g->setSeriesPaletteColour(0, gWaveSettings.Color[0]);
    g->setSeriesPaletteColour(1, gWaveSettings.Color[1]);
    // The current has its own axis, because on the scale of the voltage a small current would be a
    // flat line.
    g->setSeriesAxis(1, PlotView::ValueAxis::Right);
    g->setRightAxisVisible(true);
    g->setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Voltage"));
    g->setAxisTitle(PlotView::ValueAxis::Right, QStringLiteral("Current"));
    g->setLegendVisible(true);
    for (const auto& [point, text] : WaveformTimeLabels(n, gWaveAcqPeriod, gWaveAcqOffset))
        g->setPointLabel(point, text);
    g->setGrid(PlotView::gridFromCode(gWaveSettings.Grid));
    const std::array<PlotView::ValueAxis, 2> axes{PlotView::ValueAxis::Left, PlotView::ValueAxis::Right};
    for (int q = 0; q < 2; ++q) {
        // A fixed scale needs both the setting and a maximum above 0. With a maximum of 200 the
        // axis runs from -200 to 200, or from 0 to 200 in DC; with a maximum of 0 it is scaled
        // automatically.
        const double max = gWaveSettings.YMaximum[q];
        if (gWaveSettings.YScale[q] != 0 && max > 0)
            g->setFixedScale(axes[q], dc ? 0.0 : -max, max);
        else
            g->setAutoScale(axes[q]);
    }
}

void frmTestTables::showWaveforms()
{
    // setupWaveformGraph computes the same count for its series, so the number of samples handed
    // over fits the points set up.
    const int n = samplesPerChannel();
    for (int p = 0; p < 3; ++p) {
        // All three graphs are refilled, including those behind the selected one. Changing the
        // phase then needs no new data, just a change of the front widget and a redraw.
        setupWaveformGraph(p);
        QVector<double> v, i;
        for (float x : m_readings.data.voltageSamples(p, n))
            v << x;
        for (float x : m_readings.data.currentSamples(p, n))
            i << x;
        pegoCurrent[p]->setSeriesValues(0, v);
        pegoCurrent[p]->setSeriesValues(1, i);
        pegoCurrent[p]->redraw();
    }
}

// Prepares one phase's bar graph with odd and even harmonics as two series side by side. As with
// the waveforms, the values come afterwards, from showSpectra.
void frmTestTables::setupSpectrumGraph(int phase)
{
    PlotView* g = pegoSpectrum[phase];
    const int points = profile().spectrum.graphPoints;
    g->reset();
    g->setTitle(QStringLiteral("Phase ") + QChar('A' + phase));
    g->setFontFamily(QStringLiteral("Arial"));
    g->setSeries(2, points);
    g->setSeriesKind(0, PlotView::SeriesKind::Bar);
    g->setSeriesKind(1, PlotView::SeriesKind::Bar);
    g->setSeriesLabel(0, QStringLiteral("Odd Harmonics"));
    g->setSeriesLabel(1, QStringLiteral("Even Harmonics"));
    g->setSeriesPaletteColour(0, gGraphSettings.Color[0]);
    g->setSeriesPaletteColour(1, gGraphSettings.Color[1]);
    g->setLegendVisible(true);
    g->setPointLabel(0, QStringLiteral("Fund"));
    // The labels give the odd harmonic of each point: point 1 is 3, point 2 is 5 and point 24 is
    // 49. Point 0 is the fundamental.
    for (int k = 1; k < points; ++k)
        g->setPointLabel(k, QString::number(2 * k + 1));
    g->setXAxisTitle(QStringLiteral("Harmonics number"));
    g->setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("Amplitude"));
    g->setGrid(PlotView::gridFromCode(gGraphSettings.Grid));
    // A fixed axis needs a maximum above 0: an axis from 0 to 0 shows nothing.
    const bool fixed = gGraphSettings.YScale[0] != 0 || (m_loading && profile().spectrum.fixedAxisAtLoad);
    // A maximum of 0 or less falls back to automatic scaling even where a fixed axis is asked for,
    // by the setting or by the profile while the window loads.
    if (fixed && gGraphSettings.YMaximum[0] > 0)
        g->setFixedScale(PlotView::ValueAxis::Left, 0.0, gGraphSettings.YMaximum[0]);
    else
        g->setAutoScale(PlotView::ValueAxis::Left);
}

void frmTestTables::showSpectra()
{
    const int points = profile().spectrum.graphPoints;
    for (int p = 0; p < 3; ++p) {
        setupSpectrumGraph(p);
        // The block is passed on as a bare pointer, so the 2 x points given to setDataBlock must
        // agree with the count used to build it and with the series set up just before.
        const QVector<float> block = SpectrumGraphBlock(m_readings.data.currentSpectrum[p], points);
        pegoSpectrum[p]->setDataBlock(block.constData(), 2, points);
        pegoSpectrum[p]->redraw();
        // The grid is filled in the same pass, so graph and table show the same readings.
        Display_Spectrum_Grid(p);
    }
}

void frmTestTables::Display_Spectrum_Grid(int phase)
{
    // Fills the phase's grid with the present limits and frequency, into both the stored cells and
    // the table on screen.
    fillSpectrumCells(phase, m_limits, gFrequency, m_spectrumCells[phase], grdSpectrum[phase]);
}

// Computes one phase's harmonic table and writes it to cells and, if t is given, to the table
// widget as well. With t null, only the cells are filled and an error is not reported. Limits and
// frequency are parameters, so a caller can have the readings judged against others than those on
// screen.
void frmTestTables::fillSpectrumCells(int phase, const DistortionLimits& limits, double frequency, CellGrid& cells,
                                      QTableWidget* t)
{
    const int rows = profile().spectrum.harmonics;
    const QStringList headers = SpectrumGridHeaders(profile().spectrum);
    const int columns = int(headers.size());
    // The column count is set before the captions, because Qt applies no header label beyond the
    // existing columns.
    if (t && t->columnCount() != columns) {
        t->setColumnCount(columns);
        t->setHorizontalHeaderLabels(headers);
    }
    if (t)
        t->setRowCount(rows);
    cells.resize(rows, columns);
    for (int c = 0; c < columns; ++c)
        cells.setHeader(c + 1, headers.at(c));
    // Rows and columns count from 1 in cells and from 0 in the widget: put(3, 1) writes the
    // widget's item (2, 0). The background goes to the widget alone; cells receives just the text.
    auto put = [&](int r, int c, const QString& text, const QColor& background = Qt::white) {
        cells.setCell(r, c, text);
        if (!t)
            return;
        QTableWidgetItem* item = t->item(r - 1, c - 1);
        // A position without an item returns null. The table owns the item once it is set, and
        // later calls reuse it instead of allocating another.
        if (!item) {
            item = new QTableWidgetItem();
            t->setItem(r - 1, c - 1, item);
        }
        item->setText(text);
        // The last column holds the verdict and is centred; the others are right-aligned.
        item->setTextAlignment(c < columns ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                           : Qt::Alignment(Qt::AlignCenter));
        // Set on each write, also to white, so that a red cell from an earlier fail does not
        // outlast it.
        item->setBackground(background);
    };
    SpectrumSettings s;
    s.frequency = frequency;
    s.threePhase = gThreePhase == PhaseMode::Three;
    s.rows = rows;
    s.layout = profile().spectrum;
    const Spectrum current = m_readings.current(phase);
    const Spectrum voltage = m_readings.voltage(phase);
    // In DC no spectrum is computed. The grid has its size and headers by now, but no cell is
    // written.
    if (gOutputMode == OutputMode::Dc)
        return;
    QString error;
    const auto grid = SpectrumGrid(current, voltage, limits, s, &error);
    if (!grid) {
        // The operator is told when a table on screen could not be computed, but not while the
        // window is loading, when a message for each phase could come up. The method then returns
        // without writing any cell.
        if (t && !m_loading)
            tell(error, MsgIcon::Exclamation);
        return;
    }
    for (const SpectrumRow& row : *grid) {
        const QStringList texts = SpectrumGridCells(row, s.layout);
        for (int c = 1; c <= texts.size(); ++c) {
            // Only the verdict cell of a failed harmonic turns red, not its whole row.
            const bool fail = c == texts.size() && row.verdict == Verdict::Fail;
            put(row.order, c, texts.at(c - 1), fail ? QColor(255, 0, 0) : QColor(Qt::white));
        }
    }
}

// ------------------------------------------------------- phase selectors

void frmTestTables::ShowMeasDisplay(bool threePhase)
{
    // The selectors are of use with three phases only. A change to one phase also brings phase A
    // to the front on all three pages; otherwise phase B or C could stay on show with no selector
    // left to leave it.
    fraDispTable->setVisible(threePhase);
    fraDispWave->setVisible(threePhase);
    fraDispSpectrum->setVisible(threePhase);
    if (!threePhase) {
        optPhsTable[0]->setChecked(true);
        optPhsWave[0]->setChecked(true);
        optPhsSpectrum[0]->setChecked(true);
        optPhsWave_Click(0);
        optPhsSpectrum_Click(0);
        optPhsTable_Click(0);
    }
}

namespace {
// Brings one phase's display to the front of its stack. The layout is found through the parent of
// the first widget, so the three must be siblings placed straight in a QStackedLayout; with any
// other layout the cast gives null and nothing changes. It is a template because it serves both
// plots and tables.
template <class W> void showOnly(const std::array<W*, 3>& ws, int phase)
{
    if (auto* stack = qobject_cast<QStackedLayout*>(ws[0]->parentWidget()->layout()))
        stack->setCurrentWidget(ws[phase]);
}
}  // namespace

void frmTestTables::optPhsWave_Click(int phase)
{
    showOnly(pegoCurrent, phase);
    pegoCurrent[phase]->redraw();
}

void frmTestTables::optPhsSpectrum_Click(int phase)
{
    showOnly(pegoSpectrum, phase);
    pegoSpectrum[phase]->redraw();
}

void frmTestTables::optPhsTable_Click(int phase) { showOnly(grdSpectrum, phase); }

// Sets what the two spectrum pages show, whichever tab was chosen; index matters just for the
// Settings button. In DC their contents are hidden. Otherwise they are shown, with the phase
// selectors kept for three phases as in ShowMeasDisplay. Only direct children are touched: showing
// every descendant would also show the phase displays that the stacked layout keeps hidden.
void frmTestTables::tabLoadMeas_Click(int index)
{
    const bool dc = gOutputMode == OutputMode::Dc;
    // Tabs 3 and 4 (current graph and spectrum) show nothing in DC.
    for (int t = 2; t <= 3; ++t)
        if (QWidget* w = tabLoadMeas->widget(t))
            for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                child->setVisible(!dc && ((child != fraDispSpectrum && child != fraDispTable) ||
                                          gThreePhase == PhaseMode::Three));
    // The waveform and current graph tabs are the two for which cmdDispSettings_Click opens a
    // dialog.
    cmdDispSettings->setEnabled(index == 1 || index == 2);
}

void frmTestTables::cmdDispSettings_Click()
{
    const int tab = tabLoadMeas->currentIndex();
    if (tab == 1) {
        frmMeasGraphSetup::showModal(this, [this] {
            // The graphs are set up again for the present sample interval and
            // frequency, whatever the last capture took; an interval never set
            // takes the profile's default outside DC.
            if (gOutputMode != OutputMode::Dc)
                ApplyDefaultSamplePeriod(profile().acquisition, gThreePhase == PhaseMode::Three);
            // The count follows from the mode, sample period and frequency: a capture of two
            // blocks gives twice trace::BlockSamples. It must be set before showWaveforms, which
            // takes its number of points from it through samplesPerChannel().
            m_readings.samplesPerChannel =
                trace::BlockSamples * CaptureBlockCount(gOutputMode, gWaveAcqPeriod, gFrequency);
            showWaveforms();
        });
    } else if (tab == 2) {
        // These settings change how the spectra are drawn and not the readings, so drawing them
        // again is enough.
        frmSetup::showModal(this, [this] { showSpectra(); });
    }
}

// ------------------------------------------------------ data file reading

void frmTestTables::cmdFileRead_Click() { LoadMeasDataFile(cmbTestFrequency->currentIndex()); }

// Loads the stored measurement of one test frequency in stages: find the file, read it, refuse it
// if a needed block is damaged, take it over, then display it. m_readings is not changed before
// TakeStoredReadings, so both early returns leave the readings and the displays as they were.
void frmTestTables::LoadMeasDataFile(int index)
{
    const QString path = MeasDataFile(profile(), useDataFolder(), index);
    const QString name = QFileInfo(path).fileName();
    // A folder of that name fails this test as well, not just a path that does not exist.
    if (!QFileInfo(path).isFile()) {
        dialogs().message(MeasDataNotFoundText(name), gAppTitle, MsgIcon::Critical);
        return;
    }
    const MeasDataLayout layout = MeasDataLayoutOf(profile());
    const bool advanced = gOptions[Option::Advanced];
    // Read to its end: the power-factor verdict closes the file.
    MeasDataRead read = ReadMeasDataFile(path, layout, MeasBlocks::All);
    // A file of another kind, or one damaged in the blocks that are shown
    // whole (the values, and with the option the waveforms), is refused by
    // its name and nothing of it is shown.
    if (!read.scalars || (advanced && !read.waveform)) {
        dialogs().message(QStringLiteral("File ") + name + QStringLiteral(" could not be read.") + CrLf + read.error +
                              CrLf + QStringLiteral("Operation aborted."),
                          gAppTitle, MsgIcon::Critical);
        return;
    }
    if (!advanced)
        read.waveform = read.spectrum = false;  // without the option only the values are shown
    // What was read whole replaces the displays; a damaged spectrum block
    // leaves the spectra as they were and is told.
    if (profile().dataFileDcKeepsRatios && gOutputMode == OutputMode::Dc)
        for (size_t p = 0; p < 3; ++p)
            for (size_t f = 4; f < 7; ++f)
                read.record.phaseScalars[p][f] = m_readings.data.phaseScalars[p][f];
    // With the flag cleared, the block further down is skipped and the power-factor limits and
    // result on screen stay.
    if (profile().dataFileKeepsVerdicts)
        read.powerFactor = false;
    // Must come after the loop above, which carries the old ratios from m_readings into the record
    // that now replaces it.
    TakeStoredReadings(m_readings, read, gWaveAcqPeriod);
    // The values and waveforms passed the check above, so the trouble lies in a later block. The
    // message does not end the load: what could be read is still shown.
    if (!read.ok() && advanced)
        dialogs().message(QStringLiteral("Error Reading Harmonic data from disk") + CrLf + read.error, gAppTitle,
                          MsgIcon::Exclamation);
    // The stored texts and verdicts are shown as they are; none is judged again.
    showScalarTexts();
    // Has to follow showScalarTexts, which has just written the stored frequency into the same
    // field. The record itself keeps the stored text.
    if (profile().acquisition.readShowsPresentFrequency)
        txtFreqMeas->setText(PresentFrequencyText());
    const MeasDataRecord& d = m_readings.data;
    // showScalarTexts stops at entry 2 of the totals, so the stored distortion limit and verdict
    // are written here.
    txtCDistLimit->setText(d.totals[3]);
    txtCDistResult->setText(d.totals[4]);
    if (!profile().dataFileKeepsVerdicts)
        setVerdictColour(txtCDistResult, d.totals[4].trimmed() == VerdictText(Verdict::Fail));
    // Without a power-factor block, or with a profile that keeps the verdicts, these three fields
    // retain their earlier contents. The stored verdict is trimmed before the comparison, so
    // padding in the file does not hide a fail.
    if (read.powerFactor) {
        txtPFLeadLimit->setText(d.powerFactor[0]);
        txtPFLagLimit->setText(d.powerFactor[1]);
        txtPFResult->setText(d.powerFactor[2]);
        setVerdictColour(txtPFResult, d.powerFactor[2].trimmed() == VerdictText(Verdict::Fail));
    }
    // Without the advanced option neither block was taken from the file, so the graphs and grids
    // are not redrawn.
    if (advanced) {
        showWaveforms();
        showSpectra();
    }
}

#include "frmHMeas.h"
#include <core/ui/SourceDoor.h>
#include "HarmonicFiles.h"
#include "MeasurementLog.h"
#include <algorithm>
#include "MeasurementCycle.h"
#include "MeasurementState.h"
#include <reports/ReportHelpers.h>
#include <core/HeldTick.h>
#include <core/LinkHealth.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <platform/FileKind.h>
#include <core/ui/Help.h>
#include <core/ui/frmSetup.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/PlotView.h>
#include <platform/WholeFile.h>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>
#include <core/InputHold.h>

using namespace meas;

namespace {
const QString HmdFilter = QStringLiteral("Harm Meas Data (*.hmd)|*.HMD|All Files (*.*)|*.*");
const QString LogCaption = QStringLiteral("Data &Log Files...");
const QString StopCaption = QStringLiteral("St&op");
const QString ReadyText = QStringLiteral("Ready...");
const QString ZoomHint = QStringLiteral("Use left mouse button to zoom graph...");

QString masked(double v, const char* mask)
{
    return numtext::formatMask(v, QString::fromLatin1(mask), numtext::workstationDecimalChar());
}

// The cells of the odd (fundamental and odd harmonics) or the even grid
// for a spectrum: rms., rel. (%) and phase of each row's order; an order
// that was not measured shows nothing.
QList<QStringList> harmonicCells(const HarmonicTable& t, bool odd)
{
    const float fund = t.amplitude[1];
    const bool relative = fund != 0 && !t.amplitudeMissing[1];
    QList<QStringList> rows;
    for (int r = 1; r <= 25; ++r) {
        const size_t h = size_t(odd ? 2 * r - 1 : 2 * r);
        const bool amp = !t.amplitudeMissing[h];
        rows << QStringList{amp ? masked(t.amplitude[h], "##0.000") : QString(),
                            amp && relative ? masked(t.amplitude[h] / (fund / 100.0), "##0.00") : QString(),
                            t.phaseMissing[h] ? QString() : masked(t.phase[h], "##0.00")};
    }
    return rows;
}

QTableWidget* harmonicGrid(QWidget* parent)
{
    auto* g = new QTableWidget(25, 3, parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setHorizontalHeaderLabels({QStringLiteral("rms."), QStringLiteral("rel. (%)"), QStringLiteral("Phase")});
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setMinimumWidth(260);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, it);
        }
    return g;
}
}  // namespace

frmHMeas::frmHMeas(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHMeas"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Harmonic Analysis"));
    m_acq.status = [this](const QString& t) { setStatus(t); };
    build();
    Form_Load();
}

frmHMeas::~frmHMeas() = default;

void frmHMeas::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    menuBar = new QMenuBar(this);
    outer->setMenuBar(menuBar);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    mnuFOpen = file->addAction(QStringLiteral("&Open..."), this, &frmHMeas::mnuFOpen_Click);
    mnuFSaveAs = file->addAction(QStringLiteral("Save &As..."), this, &frmHMeas::mnuFSaveAs_Click);
    // The file actions touch only this window's own files and grid: they act
    // beside another window's run.
    ui::ActsBesideARun({mnuFOpen, mnuFSaveAs});
    file->addSeparator();
    mnuFPrint = file->addAction(QStringLiteral("&Print..."), this, &frmHMeas::mnuFPrint_Click);
    file->addSeparator();
    mnuFExit = file->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    QMenu* measMenu = menuBar->addMenu(QStringLiteral("&Measurements"));
    mnuMRun = measMenu->addAction(QStringLiteral("&Run"), this, &frmHMeas::cmdMeas_Click);
    mnuMLog = measMenu->addAction(LogCaption, this, &frmHMeas::mnuMLog_Click);
    MarkRunStop(mnuMLog);
    mnuGraphSetup = menuBar->addAction(QStringLiteral("&Graph Setup"), this, &frmHMeas::mnuGraphSetup_Click);
    mnuHelp = menuBar->addAction(QStringLiteral("&Help"), this, &frmHMeas::mnuHelp_Click);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    outer->addLayout(body, 1);

    auto* tools = new QHBoxLayout;
    auto addList = [&](const QString& caption, QComboBox*& box) {
        tools->addWidget(new QLabel(caption, this));
        box = new QComboBox(this);
        tools->addWidget(box);
        tools->addSpacing(10);
    };
    addList(QStringLiteral("Parameter:"), cmbParam);
    addList(QStringLiteral("Graph:"), cmbGraph);
    addList(QStringLiteral("Print Format:"), cmbPrint);
    tools->addStretch(1);
    body->addLayout(tools);

    auto* controls = new QHBoxLayout;
    fraPhase = new QGroupBox(QStringLiteral("Phs&:"), this);
    auto* ph = new QHBoxLayout(fraPhase);
    for (int i = 0; i < 3; ++i) {
        optPhs[size_t(i)] = new QRadioButton(fraPhase);
        ph->addWidget(optPhs[size_t(i)]);
        connect(optPhs[size_t(i)], &QRadioButton::clicked, this, [this, i] { optPhs_Click(i); });
    }
    controls->addWidget(fraPhase);
    fraTHD = new QGroupBox(QStringLiteral("THD (%):"), this);
    auto* th = new QHBoxLayout(fraTHD);
    th->addWidget(new QLabel(QStringLiteral("Volt:"), fraTHD));
    lblVthd = new QLabel(numtext::inNotation(QStringLiteral("0.00"), decimalChar()), fraTHD);
    lblVthd->setMinimumWidth(50);
    lblVthd->setFrameShape(QFrame::StyledPanel);
    th->addWidget(lblVthd);
    th->addWidget(new QLabel(QStringLiteral("Curr:"), fraTHD));
    lblCthd = new QLabel(numtext::inNotation(QStringLiteral("0.00"), decimalChar()), fraTHD);
    lblCthd->setMinimumWidth(50);
    lblCthd->setFrameShape(QFrame::StyledPanel);
    th->addWidget(lblCthd);
    controls->addWidget(fraTHD);
    cmdMeas = new QPushButton(QStringLiteral("&Meas."), this);
    connect(cmdMeas, &QPushButton::clicked, this, &frmHMeas::cmdMeas_Click);
    controls->addWidget(cmdMeas);
    controls->addStretch(1);
    body->addLayout(controls);

    fraPreview = new QGroupBox(QStringLiteral("Graph: "), this);
    auto* pv = new QVBoxLayout(fraPreview);
    Pego1 = new PlotView(fraPreview);
    Pego1->setMinimumSize(500, 170);
    Pego1->setZoomEnabled(true);
    connect(Pego1, &PlotView::zoomed, this, [this] {
        if (!m_drawing)
            setStatus(QStringLiteral("Use 'Z' key or left double click to unzoom..."));
    });
    Pego1->customPlot()->installEventFilter(this);
    pv->addWidget(Pego1);
    body->addWidget(fraPreview, 3);

    auto* grids = new QHBoxLayout;
    auto* odd = new QVBoxLayout;
    lblOdd = new QLabel(QStringLiteral("O&dd Harmonics:"), this);
    grdOdd = harmonicGrid(this);
    lblOdd->setBuddy(grdOdd);
    odd->addWidget(lblOdd);
    odd->addWidget(grdOdd);
    auto* even = new QVBoxLayout;
    lblEven = new QLabel(QStringLiteral("E&ven Harmonics:"), this);
    grdEven = harmonicGrid(this);
    lblEven->setBuddy(grdEven);
    even->addWidget(lblEven);
    even->addWidget(grdEven);
    grids->addLayout(odd);
    grids->addLayout(even);
    body->addLayout(grids, 2);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    outer->addWidget(StatusBar1);
    setStatus(ZoomHint);
    resize(640, 720);
}

void frmHMeas::Form_Load()
{
    ui::ShowBusyPointer();
    for (int i = 0; i < 3; ++i)
        optPhs[size_t(i)]->setText(QString(QChar(65 + i)));
    optPhs[0]->setChecked(true);
    for (HarmParam p : {HarmParam::Voltage, HarmParam::Current}) {
        recordOf(p).header.title = harmonicTitle(p, selectedPhase);
        recordOf(p).voltThd = recordOf(p).currThd = lblVthd->text();
    }
    cmbParam->addItems({QStringLiteral("Voltage"), QStringLiteral("Current")});
    cmbGraph->addItems({QStringLiteral("Bar Chart-Absolute"), QStringLiteral("Bar Chart-Relative"), QStringLiteral("Time Domain")});
    cmbPrint->addItems({QStringLiteral("Table"), QStringLiteral("Graph")});
    // The parameter change before a chart kind is chosen draws no chart.
    cmbParam->setCurrentIndex(0);
    cmbParam_Click();
    cmbGraph->setCurrentIndex(0);
    m_graphChosen = true;
    cmbGraph_Click();
    cmbPrint->setCurrentIndex(0);
    connect(cmbParam, &QComboBox::activated, this, [this] { cmbParam_Click(); });
    connect(cmbGraph, &QComboBox::activated, this, [this] { cmbGraph_Click(); });

    if (threePhaseMode()) {
        fraPhase->setEnabled(true);
        if (splitPhaseSource())
            optPhs[1]->setEnabled(false);
    } else {
        fraPhase->setEnabled(false);
    }
    SetupHarmonicGrids();
    showRecord();
    m_loaded = true;
    ui::ShowNormalPointer();
}

HarmParam frmHMeas::currentParam() const
{
    return cmbParam->currentIndex() == 1 ? HarmParam::Current : HarmParam::Voltage;
}

void frmHMeas::setStatus(const QString& text) { StatusBar1->showMessage(text); }

void frmHMeas::report(const QString& text) { dialogs().message(text, gAppTitle, MsgIcon::Information); }

void frmHMeas::setMeasureEnabled(bool on)
{
    cmdMeas->setEnabled(on);
    mnuMRun->setEnabled(on);
}

// ------------------------------------------------------------- grids

void frmHMeas::SetupHarmonicGrids()
{
    grdOdd->setUpdatesEnabled(false);
    grdEven->setUpdatesEnabled(false);
    QStringList odd{QStringLiteral("Fund")}, even;
    for (int r = 1; r <= 25; ++r) {
        if (r > 1)
            odd << QString::number(2 * r - 1);
        even << QString::number(2 * r);
    }
    grdOdd->setVerticalHeaderLabels(odd);
    grdEven->setVerticalHeaderLabels(even);
    grdOdd->setUpdatesEnabled(true);
    grdEven->setUpdatesEnabled(true);
}

void frmHMeas::FillHarmonicGrids(const HarmonicTable& t)
{
    for (QTableWidget* grid : {grdOdd, grdEven}) {
        const QList<QStringList> cells = harmonicCells(t, grid == grdOdd);
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 3; ++c)
                grid->item(r, c)->setText(cells.at(r).at(c));
    }
}

void frmHMeas::showRecord()
{
    const HarmParam p = currentParam();
    HarmonicRecord& r = recordOf(p);
    // A parameter not yet measured is titled for the phase chosen.
    if (!r.held)
        r.header.title = harmonicTitle(p, selectedPhase);
    FillHarmonicGrids(r.table);
    if (m_graphChosen)
        GraphData(r.table, p, cmbGraph->currentIndex());
    lblVthd->setText(r.voltThd);
    lblCthd->setText(r.currThd);
}

QChar frmHMeas::phaseLetterOf(HarmParam p) const
{
    const HarmonicRecord& r = recordOf(p);
    const QString title = r.header.title.trimmed();
    const QChar last = title.isEmpty() ? QChar() : title.back();
    return r.held && last >= QLatin1Char('A') && last <= QLatin1Char('C') ? last : QChar(65 + selectedPhase);
}

// ------------------------------------------------------------- chart

void frmHMeas::GraphData(const HarmonicTable& table, HarmParam param, int kind)
{
    try {
        const std::optional<HarmonicChart> c = buildHarmonicChart(table, param, kind, phaseLetterOf(param),
                                                                  recordOf(param).header.frequency, gGraphSettings);
        if (!c)
            return;
        fraPreview->setTitle(c->caption);
        m_drawing = true;
        drawHarmonicChart(*Pego1, *c);
        m_drawing = false;
        m_chart = c;
    } catch (const std::exception& e) {
        report(QStringLiteral("Error in frmHMEas:GraphData ") + QString::fromLocal8Bit(e.what()));
    }
}

// ------------------------------------------------------------- commands

void frmHMeas::cmdMeas_Click()
{
    if (m_unloadPending)
        return;
    // Never beside a run or inside another exchange's wait; beside a log
    // (this window's own too) it goes out between the log's spectra.
    if (const QString why = ActionStartRefusal(); !why.isEmpty()) {
        setStatus(why);
        return;
    }
    enter();
    setMeasureEnabled(false);
    if (linkConfigured()) {
        const QString err = ReadErrorQueue();
        if (!err.isEmpty())
            report(err);
    }
    // The acquisition replaces the parameter's record whole: its stamp,
    // title, frequency, spectrum and the THD read with it.
    const HarmParam p = currentParam();
    HarmonicRecord& r = recordOf(p);
    m_acq.acquire(r.table, p, selectedPhase, r.header);
    r.held = true;
    r.voltThd.clear();
    r.currThd.clear();
    if (!m_unloadPending) {
        const ThdTexts thd = m_acq.updateThd(selectedPhase);
        r.voltThd = thd.volt;
        r.currThd = thd.curr;
        showRecord();
    }
    setMeasureEnabled(true);
    leave();
}

void frmHMeas::cmbParam_Click() { showRecord(); }

void frmHMeas::cmbGraph_Click() { GraphData(tableOf(currentParam()), currentParam(), cmbGraph->currentIndex()); }

void frmHMeas::optPhs_Click(int index) { selectedPhase = index; }

void frmHMeas::Unzoom()
{
    if (!m_chart)
        return;
    m_drawing = true;
    drawHarmonicChart(*Pego1, *m_chart);
    m_drawing = false;
    setStatus(ZoomHint);
}

bool frmHMeas::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Pego1->customPlot()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            Unzoom();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Z) {
            Unzoom();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmHMeas::Form_Activate()
{
    for (int i = 0; i < 3; ++i)
        if (optPhs[size_t(i)]->isChecked())
            selectedPhase = i;
}

void frmHMeas::mnuGraphSetup_Click()
{
    frmSetup::showModal(this, [this] {
        if (gDialogResult)
            GraphData(tableOf(currentParam()), currentParam(), cmbGraph->currentIndex());
    });
}

void frmHMeas::mnuHelp_Click() { ShowHelpTopic(270); }

// ------------------------------------------------------------- print

QString frmHMeas::PrintTo(QPrinter& printer, QList<PrintedPage>* pages)
{
    // The record of the parameter chosen, and nothing else of the window.
    const HarmParam param = currentParam();
    const HarmonicRecord& rec = recordOf(param);
    QString error;
    if (cmbPrint->currentIndex() == 0) {
        const QString thd = QStringLiteral("THD Voltage = ") + rec.voltThd + QStringLiteral(" %")
                            + QStringLiteral(" THD Current = ") + rec.currThd + QStringLiteral(" %");
        printer.setDocName(gAppTitle + QStringLiteral(" Harmonic Measurement Data"));
        QList<GridReport> reports;
        for (QTableWidget* g : {grdOdd, grdEven}) {
            GridReport r = reportFromGrid(*g);
            r.cells = harmonicCells(rec.table, g == grdOdd);
            r.header = {{QStringLiteral("Acquisition Date : ") + rec.header.stamp, {}, QStringLiteral("Page #{page}")},
                        {gManufacturer, {}, {}},
                        {thd, {}, {}}};
            r.footer = {{{}, {}, QStringLiteral("Page #{page}")},
                        {QStringLiteral("Printed on: ") + GeneralDateTime(programClock().now()),
                         {},
                         {}}};
            reports << r;
        }
        const QList<PrintedPage> printed = printGridReports(
            printer, reports, QStringLiteral("Printing Harmonic Measurement Data - Click Cancel to quit"), &error);
        if (pages)
            *pages = printed;
    } else if (m_chart) {
        const std::optional<HarmonicChart> chart = buildHarmonicChart(
            rec.table, param, cmbGraph->currentIndex(), phaseLetterOf(param), rec.header.frequency, gGraphSettings);
        if (chart) {
            printer.setDocName(gAppTitle + QStringLiteral(" Harmonic Graph"));
            printHarmonicChart(*Pego1, printer, *chart, param, gManufacturer, rec.header.stamp,
                               gGraphSettings.PrintMode, &error);
            // The time-domain chart keeps its white text on black.
            if (chart->kind == ChartKind::TimeDomain)
                Pego1->setColours(PlotView::paletteColour(0), PlotView::paletteColour(15));
        }
    }
    return error;
}

void frmHMeas::mnuFPrint_Click()
{
    mnuFPrint->setEnabled(false);
    setStatus(QStringLiteral("Processing print request...Please stand by..."));
    auto printer = std::make_shared<QPrinter>();
    choosePrinter(printer, this, [this, printer](bool chosen) {
        if (!chosen) {
            mnuFPrint->setEnabled(true);
            setStatus(QStringLiteral("Print request failed..."));
            return;
        }
        const QString error = PrintTo(*printer);
        mnuFPrint->setEnabled(true);
        if (!error.isEmpty()) {
            report(error);
            setStatus(QStringLiteral("Print request failed..."));
            return;
        }
        setStatus(ReadyText);
    });
}

// ------------------------------------------------------------- files

bool frmHMeas::WriteHarmonicFile(const QString& path)
{
    // The record of the parameter chosen: one acquisition, or one file.
    const HarmonicRecord& rec = recordOf(currentParam());
    HarmonicFileData d;
    d.header = rec.header;
    // A THD shown blank did not come: it is stored as not measured.
    const auto shown = [](const QString& text) -> std::optional<float> {
        float v = 0;
        return TryParseSingle(text, v) ? std::optional<float>(v) : std::nullopt;
    };
    d.voltThd = shown(rec.voltThd);
    d.currThd = shown(rec.currThd);
    d.table = rec.table;
    QString error;
    if (!writeHarmonicFile(path, d, &error)) {
        report(error);
        return false;
    }
    return true;
}

bool frmHMeas::ReadHarmonicFile(const QString& path)
{
    // The file is read whole before anything of the window changes: a file
    // refused leaves every record, list and readout as it was.
    const HarmonicFileRead r = readHarmonicFile(path);
    if (!r.ok()) {
        report(filekind::namingFile(r.error, path));
        return false;
    }
    HarmonicRecord rec;
    rec.header = {*r.stamp, *r.title, *r.frequency};
    const QChar dec = numtext::workstationDecimalChar();
    // A value stored as not measured is shown blank, as when it did not come.
    rec.voltThd = r.voltThd ? numtext::shortestText(*r.voltThd, dec) : QString();
    rec.currThd = r.currThd ? numtext::shortestText(*r.currThd, dec) : QString();
    for (int k = 0; k < r.entries; ++k) {
        rec.table.amplitude[size_t(k)] = r.amplitude[size_t(k)];
        rec.table.phase[size_t(k)] = r.phase[size_t(k)];
        rec.table.amplitudeMissing[size_t(k)] = r.amplitudeMissing[size_t(k)];
        rec.table.phaseMissing[size_t(k)] = r.phaseMissing[size_t(k)];
    }
    rec.held = true;
    const HarmParam p = titleIsCurrent(*r.title) ? HarmParam::Current : HarmParam::Voltage;
    recordOf(p) = rec;
    cmbParam->setCurrentIndex(p == HarmParam::Current ? 1 : 0);
    showRecord();
    return true;
}

void frmHMeas::mnuFSaveAs_Click()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Save Harmonic Data As ...");
    o.filter = HmdFilter;
    o.filterIndex = 1;
    // No loop of its own: a log running goes on while the chooser is open.
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen)
            return;
        const QString path = withExtension(*chosen, QStringLiteral(".hmd"));
        ConfirmOverwrite(path, QStringLiteral("File specified already exists.\r\nDo you want to overwrite this file?"),
                         gAppTitle, [this, path](bool yes) {
                             if (yes)
                                 WriteHarmonicFile(path);
                         });
    });
}

void frmHMeas::mnuFOpen_Click()
{
    FileDialogOptions o;
    o.title = QStringLiteral("Open Harmonic Data File...");
    o.filter = HmdFilter;
    o.filterIndex = 1;
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen)
            ReadHarmonicFile(withExtension(*chosen, QStringLiteral(".hmd")));
    });
}

// ------------------------------------------------------------- log

void frmHMeas::logFailed(const QString& description)
{
    report(description);
    m_logging = false;
    mnuMLog->setText(LogCaption);
    setStatus(ReadyText);
}

void frmHMeas::mnuMLog_Click()
{
    if (m_logging) {
        // From the press on nothing of the log reaches the source but the
        // coupling set back: the spectrum in progress is not finished. What
        // else goes on (this window's Meas., another window's read) goes on.
        m_logging = false;
        NoteMonitorStop(ops::HarmonicLog);
        mnuMLog->setText(LogCaption);
        return;
    }
    if (m_unloadPending)
        return;
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        setStatus(why);
        return;
    }
    const RunScope scope(ops::HarmonicLog);
    m_logging = true;
    mnuMLog->setText(StopCaption);
    const HarmParam param = currentParam();
    enter();
    // The log runs as its settings stood at its start: its header was
    // written for them, and the settings window may change them meanwhile.
    const LogSettingRec rec = gLogSettings[1];
    HarmonicLogFormat fmt;
    fmt.stamp = rec.Stamp;
    fmt.phaseAngles = rec.Enabled;
    fmt.decimalChar = decimalChar();
    fmt.separator = fieldSeparator();
    QStringList first;
    if (rec.Mode == LogFileMode::Overwrite)
        first << creationLine(programClock().now(), rec.Comment) << headerLine(harmonicLogColumns(fmt), fmt.separator);
    MeasurementLog log;
    QString error;
    if (!log.open(rec.FileName, rec.Mode, first, &error)) {
        logFailed(rec.FileName.trimmed().isEmpty() ? error : FileNotWrittenMessage(rec.FileName, error));
        leave();
        return;
    }
    Clock& clock = programClock();
    meas::CycleSchedule schedule;
    // A link change ends the log before the link changes: nothing of
    // another link is written.
    const auto ended = [this] { return !m_logging || m_unloadPending || RunMustStop() || MonitorsMustEnd(); };
    while (!ended()) {
        clock.processEvents();
        // Other windows' readings held during the last spectra go first.
        TakeHeldTurns(ended);
        if (ended())
            break;
        schedule.passStarts();
        for (int p = 0; p < 3 && !m_unloadPending; ++p) {
            if (!rec.Phase[size_t(p)])
                continue;
            // Each logged acquisition replaces the parameter's record; the
            // log reads no THD, so the record has none.
            HarmonicRecord& record = recordOf(param);
            HarmonicTable& t = record.table;
            const HarmonicRecord before = record;
            bool came = false;
            {
                // The log is a monitor: the source is its own for this
                // spectrum only; what is done meanwhile goes out after it.
                const MonitorPass pass(scope);
                came = m_acq.acquire(t, param, p, record.header);
            }
            // Stopped during the acquisition (the operator's stop, or the
            // program closing, which refuses the queries): what came is no
            // whole spectrum; the record keeps the last one and no line is
            // written.
            if (AbortRefusesTraffic() || (came && ProgramClosing())) {
                record = before;
                break;
            }
            record.held = true;
            record.voltThd.clear();
            record.currThd.clear();
            if (!came) {
                // No spectrum came: no line is written for it (the table
                // still holds the last one). A lost or silent source ends
                // the log.
                if (RunMustStop()) {
                    m_logging = false;
                    mnuMLog->setText(LogCaption);
                    break;
                }
                continue;
            }
            // A spectrum whose amplitudes did not come gets no line: the
            // log holds what was measured, never a line of nothing.
            const bool arrived = std::find(t.amplitudeMissing.begin(), t.amplitudeMissing.end(), false)
                                 != t.amplitudeMissing.end();
            if (arrived && !log.writeLine(formatHarmonicLogLine(t, p, clock.now(), fmt), &error)) {
                log.close();
                logFailed(FileNotWrittenMessage(rec.FileName, error));
                leave();
                return;
            }
            if (m_unloadPending)
                break;
            showRecord();
        }
        if (m_logging && !m_unloadPending) {
            setStatus(QStringLiteral("Counting down Acquisition Interval..."));
            Wait(schedule.secondsToNext(rec.Interval));
        }
    }
    log.close();
    if (RunMustStop() || MonitorsMustEnd()) {
        // Ended by a lost link, a link change or the program's close: the
        // log is over.
        m_logging = false;
        if (!m_unloadPending)
            mnuMLog->setText(LogCaption);
    }
    if (!m_unloadPending)
        setStatus(RunMustStop() || MonitorsMustEnd() ? RunStoppedStatus() : ReadyText);
    leave();
}

// ------------------------------------------------------------- lifetime

void frmHMeas::closeEvent(QCloseEvent* e)
{
    e->accept();
    unload();
}

bool frmHMeas::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !m_unloadPending && m_loaded)
        Form_Activate();
    return QWidget::event(e);
}

void frmHMeas::unload()
{
    if (m_unloadPending)
        return;
    m_unloadPending = true;
    // A running log stops at once, nothing more of it reaching the source;
    // the window stays in memory, hidden, until that handler has returned.
    if (m_logging)
        NoteMonitorStop(ops::HarmonicLog);
    m_logging = false;
    hide();
    if (m_busy == 0) {
        emit unloaded();
        deleteLater();
    }
}

void frmHMeas::leave()
{
    if (--m_busy == 0 && m_unloadPending) {
        emit unloaded();
        deleteLater();
    }
}

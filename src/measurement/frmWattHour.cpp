#include "frmWattHour.h"
#include "MeasurementCycle.h"
#include "MeasurementState.h"
#include <core/SourceState.h>
#include <core/HeldTick.h>
#include <core/LinkHealth.h>
#include <core/ui/EntryBox.h>
#include <core/ui/SourceDoor.h>
#include <core/ui/RunFocus.h>
#include <platform/Dialogs.h>
#include <platform/PlotView.h>
#include <platform/ProgramTimer.h>
#include <platform/NumberText.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

using namespace meas;

namespace {
constexpr int TwipsPerPixel = 15;
constexpr int PaletteOfGraph[4] = {10, 11, 14, 7};  // Lt Green, Lt Cyan, Yellow, Lt gray
// Every this many points of a graph carries its time label on the axis.
constexpr int LabelEvery = 40;

QLabel* readout(const QString& text, QWidget* parent, const QString& tip)
{
    auto* l = new QLabel(text, parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    l->setToolTip(tip);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QWidget* block(QLabel* title, QLabel* value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(title);
    v->addWidget(value);
    return w;
}
}  // namespace

frmWattHour::frmWattHour(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmWattHour"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Watt Hour Measurement"));
    build();
    Form_Load();
}

frmWattHour::~frmWattHour() = default;

void frmWattHour::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);
    m_readouts = new QGridLayout;
    m_readouts->setHorizontalSpacing(10);
    top->addLayout(m_readouts, 1);

    const QString titles[4] = {QStringLiteral("Watt Hours \u00F8A"), QStringLiteral("Watt Hours \u00F8B"),
                               QStringLiteral("Watt Hours \u00F8C"), QStringLiteral("Watt Hours SUM")};
    for (int k = 0; k < 4; ++k) {
        lblWattHour[size_t(k)] = new QLabel(titles[k], this);
        lblMWattHour[size_t(k)] = readout(numtext::inNotation(QStringLiteral("0.000"), decimalChar()) + QLatin1Char(' '), this, QStringLiteral("KWH Readout"));
        m_blocks[size_t(k)] = block(lblWattHour[size_t(k)], lblMWattHour[size_t(k)], this);
    }
    lblELT = new QLabel(QStringLiteral("Elapsed Time"), this);
    lblMELT = readout(QStringLiteral("00:00:00:000"), this, QStringLiteral("Accumulated Time"));
    m_elapsedBlock = block(lblELT, lblMELT, this);

    auto* side = new QVBoxLayout;
    cmdStart = new QPushButton(QStringLiteral("&Start"), this);
    cmdStart->setToolTip(QStringLiteral("Start KWH Measurement"));
    cmdStop = new QPushButton(QStringLiteral("S&top"), this);
    cmdStop->setToolTip(QStringLiteral("Stop KWH Measurement"));
    cmdStop->setEnabled(false);
    side->addWidget(cmdStart);
    side->addWidget(cmdStop);
    chkPlot = new QCheckBox(QStringLiteral("Show &Plot"), this);
    side->addWidget(chkPlot);
    auto* time = new QHBoxLayout;
    lblPlot = new QLabel(QStringLiteral("T ="), this);
    txtPlotTime = new QLineEdit(QStringLiteral("1"), this);
    txtPlotTime->setFixedWidth(40);
    txtPlotTime->installEventFilter(this);
    // Any number is taken, then held to whole hours 1 to 168 as the box
    // shows it; a text that is no number is refused, naming the box, and
    // the plot time in force stays.
    RoundEntryBox(txtPlotTime, EntryRule{QStringLiteral("0.##########"), {}, QStringLiteral("Plot time")});
    lblHours = new QLabel(QStringLiteral("Hr."), this);
    time->addWidget(lblPlot);
    time->addWidget(txtPlotTime);
    time->addWidget(lblHours);
    side->addLayout(time);
    side->addStretch(1);
    top->addLayout(side);

    m_plotArea = new QWidget(this);
    auto* pv = new QVBoxLayout(m_plotArea);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    tbsPhase = new QTabBar(m_plotArea);
    tbsPhase->setExpanding(false);
    pv->addWidget(tbsPhase);
    m_stack = new QStackedWidget(m_plotArea);
    for (int k = 0; k < 4; ++k) {
        pegoPlot[size_t(k)] = new PlotView(m_stack);
        m_stack->addWidget(pegoPlot[size_t(k)]);
    }
    pv->addWidget(m_stack, 1);
    outer->addWidget(m_plotArea, 1);

    tmrUpdate = new ProgramTimer(this);
    connect(tmrUpdate, &ProgramTimer::timeout, this, &frmWattHour::tmrUpdate_Timer);
    m_heldForExchange = new HeldTick(
        this,
        [this] {
            return m_tickHeld && m_pending == Pending::Nothing && tmrUpdate->isActive() && !m_unloadPending &&
                   m_busy == 0;
        },
        [this] {
            tmrUpdate->start();
            tmrUpdate_Timer();
        });
    connect(cmdStart, &QPushButton::clicked, this, &frmWattHour::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmWattHour::cmdStop_Click);
    connect(chkPlot, &QCheckBox::toggled, this, &frmWattHour::chkPlot_Click);
    connect(tbsPhase, &QTabBar::tabBarClicked, this, &frmWattHour::tbsPhase_Click);
    connect(tbsPhase, &QTabBar::currentChanged, this, &frmWattHour::tbsPhase_Click);
    meas::OnPassEnded(this, [this] { takeHeldTurn(); });
}

void frmWattHour::takeHeldTurn()
{
    // A start or stop asked for meanwhile; a held tick waits in line with
    // the other windows' held readings (HeldTick).
    if (m_pending == Pending::Nothing)
        return;
    tmrUpdate_Timer();
}

void frmWattHour::Form_Load()
{
    gWhmBusy = false;
    ArrangePhaseDisplay(!threePhaseMode());
    ArrangePlotArea(chkPlot->isChecked(), !threePhaseMode());
    for (int k = 0; k < 4; ++k) {
        InitPhasePlot(k);
        ClearPhasePlot(k);
        DrawPhasePlot(k);
    }
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    tmrUpdate->stop();
    tmrUpdate->setInterval(1000);
    m_meter.resetSimulation();
    ShowMeterState();
}

void frmWattHour::ShowMeterState()
{
    const std::optional<bool> running = m_meter.queryRunning(linkConfigured());
    if (!running) {
        // Beside another window's run the source's meter cannot be asked:
        // whether it runs and what it holds are unknown, and no button acts,
        // until the run has ended; then it is asked.
        cmdStart->setEnabled(false);
        cmdStop->setEnabled(false);
        lblMELT->setText(UnknownText);
        for (QLabel* l : lblMWattHour)
            l->setText(UnknownText);
        m_stateUnknown = true;
        ui::TellRefusalIn(this, ui::DoorRefusalText());
        WhenSourceFreed([w = QPointer<frmWattHour>(this)] {
            QTimer::singleShot(0, w, [w] {
                if (w && !w->isUnloading())
                    w->ShowMeterState();
            });
        });
        return;
    }
    if (std::exchange(m_stateUnknown, false)) {
        lblMELT->setText(QStringLiteral("00:00:00:000"));
        for (QLabel* l : lblMWattHour)
            l->setText(numtext::inNotation(QStringLiteral("0.000"), decimalChar()) + QLatin1Char(' '));
        cmdStart->setEnabled(!*running);
        cmdStop->setEnabled(false);
    }
    if (*running) {
        cmdStart->setEnabled(false);
        cmdStop->setEnabled(true);
        tmrUpdate->start();
    }
}

// ---------------------------------------------------------------- layout

void frmWattHour::ArrangePhaseDisplay(bool singlePhase)
{
    m_singlePhase = singlePhase;
    for (QWidget* w : m_blocks)
        m_readouts->removeWidget(w);
    m_readouts->removeWidget(m_elapsedBlock);
    if (singlePhase) {
        for (int k = 1; k < 4; ++k)
            m_blocks[size_t(k)]->setVisible(false);
        m_readouts->addWidget(m_blocks[0], 0, 0);
        m_readouts->addWidget(m_elapsedBlock, 0, 1);
        m_tabGraphs = {0};
    } else {
        for (QWidget* w : m_blocks)
            w->setVisible(true);
        m_readouts->addWidget(m_blocks[3], 0, 0);
        m_readouts->addWidget(m_elapsedBlock, 0, 1);
        for (int k = 0; k < 3; ++k)
            m_readouts->addWidget(m_blocks[size_t(k)], 1, k);
        m_tabGraphs = splitPhaseSource() ? QList<int>{0, 2, 3} : QList<int>{0, 1, 2, 3};
    }
    const QString names[4] = {QStringLiteral("Phase A"), QStringLiteral("Phase B"), QStringLiteral("Phase C"),
                              QStringLiteral("Phase Sum")};
    const QSignalBlocker quiet(tbsPhase);
    while (tbsPhase->count() > 0)
        tbsPhase->removeTab(tbsPhase->count() - 1);
    for (int g : m_tabGraphs)
        tbsPhase->addTab(names[g]);
    tbsPhase->setCurrentIndex(0);
    m_stack->setCurrentIndex(m_tabGraphs.first());
    setMinimumWidth(6930 / TwipsPerPixel);
}

void frmWattHour::ArrangePlotArea(bool plotShown, bool singlePhase)
{
    m_plotArea->setVisible(plotShown);
    lblPlot->setVisible(plotShown);
    txtPlotTime->setVisible(plotShown);
    lblHours->setVisible(plotShown);
    const int twips = singlePhase ? (plotShown ? 5075 : 1215) : (plotShown ? 5860 : 2055);
    layout()->activate();
    setMaximumHeight(QWIDGETSIZE_MAX);
    const int h = std::max(twips / TwipsPerPixel, minimumSizeHint().height());
    resize(std::max(width(), 6930 / TwipsPerPixel), h);
    if (!plotShown)
        setMaximumHeight(h);
    m_meter.setPlotInterval(ReadPlotTime());
}

int frmWattHour::ReadPlotTime()
{
    TakeEntryBoxInForce(txtPlotTime);  // refused: the box shows the hours in force again
    const int hours = WattHourMeter::plotHours(txtPlotTime->text());
    const QString text = QString::number(hours);
    if (txtPlotTime->text() != text)
        txtPlotTime->setText(text);
    return WattHourMeter::ticksPerPoint(hours);
}

void frmWattHour::txtPlotTime_Commit() { m_meter.setPlotInterval(ReadPlotTime()); }

bool frmWattHour::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtPlotTime) {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtPlotTime_Commit();
                return true;  // the key is consumed
            }
        } else if (e->type() == QEvent::FocusOut) {
            txtPlotTime_Commit();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmWattHour::chkPlot_Click() { ArrangePlotArea(chkPlot->isChecked(), m_singlePhase); }

void frmWattHour::tbsPhase_Click(int position)
{
    if (position < 0 || position >= m_tabGraphs.size())
        return;
    m_stack->setCurrentIndex(m_tabGraphs.at(position));
}

int frmWattHour::shownGraph() const { return m_stack->currentIndex(); }

// ---------------------------------------------------------------- graphs

void frmWattHour::InitPhasePlot(int graph)
{
    PlotView* p = pegoPlot[size_t(graph)];
    p->reset();
    p->setSeries(1, WattHourMeter::PlotPoints);
    p->setColours(Qt::black, Qt::white);
    p->setSeriesPaletteColour(0, PaletteOfGraph[graph]);
    p->setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("WH"));
    // The points are labelled with the meter's elapsed time.
    p->setXAxisTitle(QStringLiteral("Elapsed Time"));
}

void frmWattHour::ClearPhasePlot(int graph)
{
    m_meter.clearPlot(graph);
    pegoPlot[size_t(graph)]->clearPointLabels();
    DrawPhasePlot(graph);
}

void frmWattHour::DrawPhasePlot(int graph)
{
    const auto& store = m_meter.plot(graph);
    pegoPlot[size_t(graph)]->setSeriesValues(0, QVector<double>(store.begin(), store.end()));
    pegoPlot[size_t(graph)]->redraw();
}

// ---------------------------------------------------------------- meter

void frmWattHour::cmdStart_Click()
{
    // The meter is read between timer ticks; only its start asks the run
    // guard, so a reading never begins inside a run or another exchange. A
    // monitor is no such run: the meter takes turns with it pass by pass
    // (with the measurement cycle through the busy flags).
    if (const QString why = ActionStartRefusal(); !why.isEmpty()) {
        setWindowTitle(why);
        return;
    }
    m_pending = Pending::Start;
    // Start and Stop wait for the meter: the focus is on neither, nor on
    // a box, until Stop takes it.
    SetRunControlEnabled(this, cmdStart, false, cmdStop);
    cmdStop->setEnabled(false);
    TryStart();
}

void frmWattHour::TryStart()
{
    const bool linked = linkConfigured();
    if (const std::optional<QString> held = m_meter.holdText(linked)) {
        setWindowTitle(*held);
        if (!tmrUpdate->isActive())
            tmrUpdate->start();
        return;
    }
    m_pending = Pending::Nothing;
    setWindowTitle(QStringLiteral("Watt Hour Measurement"));
    m_meter.start(linked);
    for (int k = 0; k < 4; ++k)
        ClearPhasePlot(k);
    lblMELT->setText(QStringLiteral("00:00:00:000"));
    lblMWattHour[0]->setText(numtext::inNotation(QStringLiteral("0.000"), decimalChar()) + QLatin1Char(' '));
    cmdStart->setEnabled(false);
    SetRunControlEnabled(this, cmdStop, true, cmdStart);
    tmrUpdate->start();
}

void frmWattHour::cmdStop_Click()
{
    // The stop waits its turn as a tick does (a run, another exchange, the
    // measurement pass); meanwhile the meter still runs and no button acts.
    SetRunControlEnabled(this, cmdStop, false, cmdStart);
    m_pending = Pending::Stop;
    TryStop();
}

void frmWattHour::TryStop()
{
    const bool linked = linkConfigured();
    if (!m_meter.stop(linked)) {
        setWindowTitle(*m_meter.holdText(linked));
        if (!tmrUpdate->isActive())
            tmrUpdate->start();
        return;
    }
    m_pending = Pending::Nothing;
    tmrUpdate->stop();
    SetRunControlEnabled(this, cmdStart, true, cmdStop);
    setWindowTitle(linked && RunMustStop(linked) ? RunStoppedStatus() : QStringLiteral("Watt Hour Measurement"));
    if (m_unloadPending)
        finishUnload();
}

void frmWattHour::tmrUpdate_Timer()
{
    if (m_pending == Pending::Stop) {
        TryStop();
        return;
    }
    if (m_pending == Pending::Start) {
        TryStart();
        return;
    }
    if (m_unloadPending)
        return;
    // Other windows' readings held before this tick go first: it waits in
    // line behind them.
    if (tmrUpdate->isActive() && linkConfigured() && m_heldForExchange->othersAhead()) {
        m_tickHeld = true;
        setWindowTitle(WattHourMeter::HeldForExchangeText);
        m_heldForExchange->hold();
        return;
    }
    ++m_busy;
    const WattHourMeter::Tick t = m_meter.tick(wattHourSetupFromState());
    m_tickHeld = !t.ran && !t.caption.isEmpty();
    // Held for another exchange or for a pass of the measurement cycle, the
    // tick waits in line with the other windows' held readings.
    if (m_tickHeld &&
        (t.caption == WattHourMeter::HeldForExchangeText || t.caption == WattHourMeter::HeldForPassText))
        m_heldForExchange->hold();
    else
        m_heldForExchange->drop();
    if (--m_busy == 0 && m_unloadPending) {
        // Closed while the tick read the meter: nothing more is shown.
        finishUnload();
        return;
    }
    // A held tick read nothing: what stops another run is not the meter's.
    if (t.ran && RunMustStop(linkConfigured())) {
        // A lost or silent source (reported once): the reading stops, the
        // readouts keep what was last read and the caption says why.
        tmrUpdate->stop();
        cmdStart->setEnabled(true);
        SetRunControlEnabled(this, cmdStop, false, cmdStart);
        setWindowTitle(RunStoppedStatus());
        return;
    }
    if (!t.caption.isEmpty())
        setWindowTitle(t.caption);
    if (!t.error.isEmpty()) {
        dialogs().message(QStringLiteral("Error in RetrieveWHMData: ") + t.error, gAppTitle, MsgIcon::Exclamation);
        return;
    }
    if (!t.ran)
        return;
    if (t.elapsed)
        lblMELT->setText(*t.elapsed);
    for (int g = 0; g < 4; ++g)
        if (t.readouts[size_t(g)])
            lblMWattHour[size_t(g)]->setText(*t.readouts[size_t(g)]);
    if (!t.plotted)
        return;
    for (int g : t.graphs) {
        PlotView* p = pegoPlot[size_t(g)];
        if (t.plotIndex % LabelEvery == 0)
            p->setPointLabel(t.plotIndex, t.timeLabel);
        p->setAxisTitle(PlotView::ValueAxis::Left, QStringLiteral("WH"));
        DrawPhasePlot(g);
    }
}

// ---------------------------------------------------------------- closing

void frmWattHour::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (m_unloadPending)
        return;
    // The meter in the source keeps running; only the reading stops.
    m_unloadPending = true;
    hide();
    // A stop asked for still goes out once it is its turn; then the window goes.
    if (m_pending == Pending::Stop)
        return;
    tmrUpdate->stop();
    if (m_busy == 0)
        finishUnload();
}

void frmWattHour::stopAtProgramEnd()
{
    m_pending = Pending::Nothing;
    if (tmrUpdate)
        tmrUpdate->stop();
}

void frmWattHour::finishUnload()
{
    emit unloaded();
    deleteLater();
}

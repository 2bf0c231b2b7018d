/*
 * Builds the widgets of the measurement area and fills them from one set of readings. The
 * constructor creates the pages in tab order, and the page indexes used afterwards depend on that
 * order. applyLayout keeps the layout that showPhase and refreshGraphs consult, so a change of
 * phase mode has to pass through it before the next readings are shown. showReadings keeps a copy
 * of the readings, and setupGraphs draws from that copy again after it has set the graphs up anew.
 * Page numbers run from 1 to 4 in the handlers, while the tab bar and the page stack count from 0.
 */
#include "Ms704MeasArea.h"
#include <core/ui/Captions.h>
#include <core/SourceState.h>
#include <platform/PlotView.h>
#include <platform/NumberText.h>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const char kLetters[] = "ABC";

// The parent owns the box. The minimum width keeps an empty read-out from collapsing before the
// first readings arrive.
QLabel* readout(QWidget* parent, const QString& name)
{
    auto* box = new QLabel(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    box->setAutoFillBackground(true);
    box->setMinimumWidth(64);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

// An invalid colour clears the style sheet instead of being skipped, so the shade of an earlier
// verdict does not stay behind when the next readings have none.
void shade(QLabel* box, const QColor& colour)
{
    box->setStyleSheet(colour.isValid() ? QStringLiteral("background: %1;").arg(colour.name()) : QString());
}

// The read-out rows of the scalar page, in the order shown, with the
// index of each quantity in the readings and the control array's name.
struct ScalarRow {
    const char* caption;
    Ms704Scalar scalar;
    const char* array;
};
// The order here sets only the rows on the screen. Each box is filed under its scalar's index, so
// rows can be moved without touching showReadings, but each scalar needs one row: showReadings
// writes to all the boxes without a null check.
const ScalarRow kRows[] = {
    {"Volt RMS (V):", Ms704Scalar::Volt, "txtVoltRMS"},
    {"Current RMS (A):", Ms704Scalar::Curr, "txtCurrRMS"},
    {"Current Distortion (%):", Ms704Scalar::Thd, "txtCurrDistortion"},
    {"Power Factor:", Ms704Scalar::PowerFactor, "txtPowerFactor"},
    {"Inrush Current (A):", Ms704Scalar::Inrush, "txtInrush"},
    {"App. Power (VA):", Ms704Scalar::Power, "txtPowerLev"},
};
}  // namespace

Ms704MeasArea::Ms704MeasArea(QWidget* parent) : QWidget(parent)
{
    // The whole area bears the plain name; the page stack is fraMeasPages, and the pages
    // themselves are elements 1 to 4 of the fraMeas control array.
    setObjectName(QStringLiteral("fraMeas"));
    auto* lay = new QVBoxLayout(this);
    tabLoadMeas = new QTabBar(this);
    tabLoadMeas->setObjectName(QStringLiteral("tabLoadMeas"));
    for (const char* t : {"Parameters", "Waveforms", "Curr Graph", "Curr Spectrum"})
        tabLoadMeas->addTab(QString::fromLatin1(t));
    lay->addWidget(tabLoadMeas);
    fraMeas = new QStackedWidget(this);
    fraMeas->setObjectName(QStringLiteral("fraMeasPages"));
    lay->addWidget(fraMeas, 1);

    // The order of these four addWidget calls gives the stack indexes 0 to 3, which
    // tabLoadMeas_Click computes as tab number minus 1. A page inserted between them would shift
    // the later ones against their tabs.
    fraMeas->addWidget(buildScalarPage());
    fraMeas->addWidget(buildPhasePage(
        2, "fraDispWave", "optPhsWave", optPhsWave,
        [this](int p, QWidget* parent) {
            pegoCurrent[size_t(p)] = new PlotView(parent);
            pegoCurrent[size_t(p)]->setObjectName(ControlArrayName("pegoCurrent", p));
            return static_cast<QWidget*>(pegoCurrent[size_t(p)]);
        },
        [this](int p) { optPhsWave_Click(p); }));
    fraMeas->addWidget(buildPhasePage(
        3, "fraDispSpectrum", "optPhsSpectrum", optPhsSpectrum,
        [this](int p, QWidget* parent) {
            pegoSpectrum[size_t(p)] = new PlotView(parent);
            pegoSpectrum[size_t(p)]->setObjectName(ControlArrayName("pegoSpectrum", p));
            return static_cast<QWidget*>(pegoSpectrum[size_t(p)]);
        },
        [this](int p) { optPhsSpectrum_Click(p); }));
    fraMeas->addWidget(buildPhasePage(
        4, "fraDispTable", "optPhsTable", optPhsTable,
        [this](int p, QWidget* parent) {
            auto* g = new QTableWidget(50, kMs704GridColumns, parent);
            g->setObjectName(ControlArrayName("grdSpectrum", p));
            g->setHorizontalHeaderLabels(Ms704GridHeadings());
            g->setEditTriggers(QAbstractItemView::NoEditTriggers);
            g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            g->verticalHeader()->setDefaultSectionSize(20);
            grdSpectrum[size_t(p)] = g;
            return static_cast<QWidget*>(g);
        },
        [this](int p) { optPhsTable_Click(p); }));
    // buildPhasePage returns only the page, so its phase frame is looked up by object name. Stack
    // index 1 is page 2, and so on; a renamed frame would leave a null pointer here that
    // applyLayout then uses.
    fraDispWave = fraMeas->widget(1)->findChild<QGroupBox*>(QStringLiteral("fraDispWave"));
    fraDispSpectrum = fraMeas->widget(2)->findChild<QGroupBox*>(QStringLiteral("fraDispSpectrum"));
    fraDispTable = fraMeas->widget(3)->findChild<QGroupBox*>(QStringLiteral("fraDispTable"));

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog, Qt lets the Enter key press an auto-default button; switching that off
        // keeps Enter in another field from starting one of these actions.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    cmdDispSettings = button("cmdDispSettings", "Settings");
    cmdDispSettings->setEnabled(false);
    connect(cmdDispSettings, &QPushButton::clicked, this, &Ms704MeasArea::cmdDispSettings_Click);
    cmdUpdateMeas = button("cmdUpdateMeas", "Update");
    cmdFileRead = button("cmdFileRead", "File Read");
    buttons->addStretch();
    lay->addLayout(buttons);
    // Connected after the tabs were added, because a tab bar already emits currentChanged for its
    // first tab. The start page is therefore selected by the explicit call below, when all the
    // widgets that the handler touches exist.
    connect(tabLoadMeas, &QTabBar::currentChanged, this, [this](int i) { tabLoadMeas_Click(i + 1); });
    tabLoadMeas_Click(1);
}

// Lays the read-outs out on a grid with captions in column 0 and phases A to C in columns 1 to 3.
// The page has no parent yet; the page stack takes ownership when the constructor adds it.
QWidget* Ms704MeasArea::buildScalarPage()
{
    auto* page = new QWidget;
    page->setObjectName(ControlArrayName("fraMeas", 1));
    auto* grid = new QGridLayout(page);
    // Rows close together: the tallest page of the window, whose height
    // fits a 1024 x 768 screen under a title bar.
    grid->setContentsMargins(6, 3, 6, 3);
    grid->setVerticalSpacing(4);
    for (int p = 0; p < 3; ++p) {
        auto* head = new QLabel(QStringLiteral("Phs ") + QLatin1Char(kLetters[p]), page);
        head->setAlignment(Qt::AlignCenter);
        grid->addWidget(head, 0, p + 1);
    }
    int row = 1;
    for (const ScalarRow& r : kRows) {
        auto* caption = new QLabel(QString::fromLatin1(r.caption), page);
        grid->addWidget(caption, row, 0);
        // This caption is kept because applyLayout hides it together with the distortion boxes;
        // the other captions of the loop stay visible in each layout.
        if (r.scalar == Ms704Scalar::Thd) {
            lblCurrDistortion = caption;
            caption->setObjectName(QStringLiteral("lblCurrDistortion"));
        }
        for (int p = 0; p < 3; ++p) {
            QLabel* box = readout(page, ControlArrayName(r.array, p));
            txtPhase[size_t(p)][size_t(r.scalar)] = box;
            grid->addWidget(box, row, p + 1);
        }
        ++row;
    }
    // An empty row of 8 pixels sets the per-phase block apart from the totals; the increment moves
    // on to the first row of totals.
    grid->setRowMinimumHeight(row++, 8);
    grid->addWidget(new QLabel(QStringLiteral("Freq"), page), row, 0);
    txtFreqMeas = readout(page, QStringLiteral("txtFreqMeas"));
    grid->addWidget(txtFreqMeas, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("Total VA"), page), row, 0);
    txtVATotal = readout(page, QStringLiteral("txtVATotal"));
    grid->addWidget(txtVATotal, row, 1);
    lblUnBal = new QLabel(QStringLiteral("Unbal."), page);
    lblUnBal->setObjectName(QStringLiteral("lblUnBal"));
    lblUnBal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblUnBal, row, 2);
    txtUnbalance = readout(page, ControlArrayName("txtPowerLev", 3));
    grid->addWidget(txtUnbalance, row, 3);
    ++row;
    lblCDistLimit = new QLabel(QStringLiteral("Limit (%)"), page);
    lblCDistLimit->setObjectName(QStringLiteral("lblCDistLimit"));
    grid->addWidget(lblCDistLimit, row, 0);
    txtCDistLimit = readout(page, QStringLiteral("txtCDistLimit"));
    grid->addWidget(txtCDistLimit, row, 1);
    lblCDistResult = new QLabel(QStringLiteral("P/F"), page);
    lblCDistResult->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblCDistResult, row, 2);
    txtCDistResult = readout(page, QStringLiteral("txtCDistResult"));
    txtCDistResult->setAlignment(Qt::AlignCenter);
    grid->addWidget(txtCDistResult, row, 3);
    // The row below the last one takes up spare height, so the read-outs stay close together when
    // the window grows.
    grid->setRowStretch(row + 1, 1);
    return page;
}

// Builds a page with a phase choice and three stacked members. The page number only names the
// widget. The make callback creates a phase's graph or table and stores it in the matching member
// array, and the radio buttons are appended to the caller's list, so list position equals phase
// index.
QWidget* Ms704MeasArea::buildPhasePage(int page, const char* frame, const char* options,
                                       QList<QRadioButton*>& buttons,
                                       const std::function<QWidget*(int, QWidget*)>& make,
                                       const std::function<void(int)>& clicked)
{
    auto* w = new QWidget;
    w->setObjectName(ControlArrayName("fraMeas", page));
    // The phase choice in a row above the graph, so the graph has the page's width.
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Phase:"), w);
    box->setObjectName(QString::fromLatin1(frame));
    auto* boxLay = new QHBoxLayout(box);
    boxLay->setContentsMargins(6, 2, 6, 2);
    for (int p = 0; p < 3; ++p) {
        auto* b = new QRadioButton(QString(QLatin1Char(kLetters[p])), box);
        b->setObjectName(ControlArrayName(options, p));
        b->setChecked(p == 0);
        // The lambda copies the handler, since the parameter is a reference to a temporary that is
        // gone once the page is built. The clicked signal comes from the user's choice and not
        // from setChecked, so setting a button in code does not switch the member.
        connect(b, &QRadioButton::clicked, this, [clicked, p] { clicked(p); });
        boxLay->addWidget(b);
        buttons << b;
    }
    boxLay->addStretch();
    lay->addWidget(box);
    // The three members share one place; one is visible at a time.
    auto* place = new QGridLayout;
    for (int p = 0; p < 3; ++p) {
        QWidget* m = make(p, w);
        // Small enough that the window's options fit beside it on a laptop
        // screen; the place grows with the window.
        m->setMinimumSize(380, 160);
        m->setVisible(p == 0);
        // All three go into the same cell, so the visible one gets the full place and switching
        // phases does not move the layout.
        place->addWidget(m, 0, 0);
    }
    lay->addLayout(place, 1);
    return w;
}

// Takes the page number from 2 to 4. Other numbers give an empty list, with which showPhase does
// nothing.
QList<QWidget*> Ms704MeasArea::members(int page) const
{
    switch (page) {
    case 2: return {pegoCurrent[0], pegoCurrent[1], pegoCurrent[2]};
    case 3: return {pegoSpectrum[0], pegoSpectrum[1], pegoSpectrum[2]};
    case 4: return {grdSpectrum[0], grdSpectrum[1], grdSpectrum[2]};
    default: return {};
    }
}

// Falls back to phase A when no button is checked or the list is empty, so the result can index a
// list of three members.
int Ms704MeasArea::selectedPhase(const QList<QRadioButton*>& buttons) const
{
    for (int p = 0; p < buttons.size(); ++p)
        if (buttons.at(p)->isChecked())
            return p;
    return 0;
}

void Ms704MeasArea::showPhase(const QList<QWidget*>& list, int phase)
{
    // Single-phase: phase A only, whatever the (hidden) choice says.
    if (!m_layout.threePhase)
        phase = 0;
    // One pass both shows the chosen member and hides the others, so two are never left visible in
    // the shared cell.
    for (int p = 0; p < list.size(); ++p)
        list.at(p)->setVisible(p == phase);
    // The cast yields null for a table and for a phase outside the list, so only a graph is
    // redrawn.
    if (auto* g = qobject_cast<PlotView*>(list.value(phase)))
        g->redraw();
}

void Ms704MeasArea::applyLayout(const Ms704MeasLayout& layout)
{
    // Stored first, because the showPhase calls at the end read the phase mode from it.
    m_layout = layout;
    for (int p = 1; p < 3; ++p)
        for (QLabel* box : txtPhase[size_t(p)])
            box->setEnabled(layout.threePhase);
    lblUnBal->setVisible(layout.unbalance);
    txtUnbalance->setVisible(layout.unbalance);
    for (QWidget* w : {static_cast<QWidget*>(lblCurrDistortion), static_cast<QWidget*>(lblCDistLimit),
                       static_cast<QWidget*>(txtCDistLimit), static_cast<QWidget*>(txtCDistResult),
                       static_cast<QWidget*>(lblCDistResult)})
        w->setVisible(layout.distortion);
    for (int p = 0; p < 3; ++p)
        txtPhase[size_t(p)][size_t(Ms704Scalar::Thd)]->setVisible(layout.distortion);
    for (QGroupBox* f : {fraDispWave, fraDispSpectrum, fraDispTable})
        f->setVisible(layout.phaseSelectors);
    tabLoadMeas->setVisible(layout.measurementTabs);
    // Moving to the first tab emits currentChanged if another one was current, which also turns
    // the page stack and disables Settings. Without this, a hidden tab bar could leave the user on
    // a graph page with no way back.
    if (!layout.measurementTabs)
        tabLoadMeas->setCurrentIndex(0);
    // The choice is applied again since the phase mode may have changed. With C chosen, a
    // single-phase layout shows A; the button stays on C, so a later three-phase layout shows C
    // again.
    showPhase(members(2), selectedPhase(optPhsWave));
    showPhase(members(3), selectedPhase(optPhsSpectrum));
    showPhase(members(4), selectedPhase(optPhsTable));
}

// Works from the shared frequency, acquisition and graph settings as they are at the call, so it
// has to be called again after they change. All three phases are set up even for a single-phase
// source.
void Ms704MeasArea::setupGraphs()
{
    const int points = Ms704WavePoints(gFrequency, gWaveAcqPeriod);
    for (int p = 0; p < 3; ++p) {
        Ms704PlotWaveforms(*pegoCurrent[size_t(p)], p, points, gWaveSettings, gWaveAcqPeriod, gWaveAcqOffset);
        pegoCurrent[size_t(p)]->redraw();
        Ms704PlotSpectrum(*pegoSpectrum[size_t(p)], p, gGraphSettings);
        pegoSpectrum[size_t(p)]->redraw();
    }
    // The set-up leaves the graphs without data, so the kept readings are drawn again. Before the
    // first measurement there is nothing to put back.
    if (m_hasData)
        refreshGraphs();
}

void Ms704MeasArea::refreshGraphs()
{
    // A single-phase source's B and C graphs stay empty after their set-up.
    const int phases = m_layout.threePhase ? 3 : 1;
    for (int p = 0; p < phases; ++p) {
        Ms704ShowWaveform(*pegoCurrent[size_t(p)], p, m_shown, gWaveSettings, gWaveAcqPeriod, gWaveAcqOffset);
        Ms704ShowSpectrum(*pegoSpectrum[size_t(p)], p, m_shown, gGraphSettings);
    }
}

void Ms704MeasArea::showReadings(const Ms704Readings& r, const tables::DistortionLimits& limits, double frequency)
{
    // Kept before anything is drawn, because refreshGraphs takes its data from the copy and not
    // from the argument.
    m_shown = r;
    m_hasData = true;
    txtFreqMeas->setText(r.frequency);
    txtVATotal->setText(r.vaTotal);
    txtUnbalance->setText(r.unbalance);
    shade(txtUnbalance, Ms704UnbalanceColour(r.unbalanceShade));
    // The limit stored with the readings goes first, so a measurement read from a file shows the
    // limit it was judged by. The current limits fill in only when the readings hold none.
    setLimitText(r.distLimit.isEmpty() ? limits.ithdText : r.distLimit);
    txtCDistResult->setText(r.distResult);
    shade(txtCDistResult, Ms704DistResultColour(r.distResult));
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < kMs704Scalars; ++i)
            txtPhase[size_t(p)][size_t(i)]->setText(r.phase[size_t(p)][size_t(i)]);
    refreshGraphs();
    for (int p = 0; p < 3; ++p) {
        QTableWidget* g = grdSpectrum[size_t(p)];
        // The frequency argument is the number from which the table works out each order's
        // frequency; the read-out above shows the readings' own text.
        const QList<QStringList> cells = Ms704GridCells(r, p, limits, frequency);
        g->setRowCount(int(cells.size()));
        for (int row = 0; row < cells.size(); ++row) {
            for (int c = 0; c < kMs704GridColumns; ++c) {
                // The table takes ownership of the item and deletes the one it replaces, so
                // repeated measurements do not pile items up. A row with too few cells gives empty
                // text.
                auto* item = new QTableWidgetItem(cells.at(row).value(c));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The verdict is the last column, index 4 of 5, and the only one that is coloured.
                if (c == kMs704GridColumns - 1)
                    item->setBackground(Ms704VerdictColour(cells.at(row).value(c)));
                g->setItem(row, c, item);
            }
        }
    }
}

// The limit as the limits file writes it ("." as decimal point), shown in
// the workstation's notation.
void Ms704MeasArea::setLimitText(const QString& text)
{
    txtCDistLimit->setText(numtext::inNotation(text, DisplayDecimalChar()));
}

void Ms704MeasArea::tabLoadMeas_Click(int tab)
{
    // A number out of range goes to the nearest page: 0 gives index 0 and 7 gives index 3. The tab
    // bar itself is not moved by this call.
    fraMeas->setCurrentIndex(qBound(1, tab, 4) - 1);
    cmdDispSettings->setEnabled(tab == 2 || tab == 3);
}

// The numbers 2 to 4 are the page numbers members() expects. A single-phase layout still overrides
// the phase inside showPhase.
void Ms704MeasArea::optPhsWave_Click(int phase) { showPhase(members(2), phase); }
void Ms704MeasArea::optPhsSpectrum_Click(int phase) { showPhase(members(3), phase); }
void Ms704MeasArea::optPhsTable_Click(int phase) { showPhase(members(4), phase); }

void Ms704MeasArea::cmdDispSettings_Click()
{
    // The graphs are rebuilt once the dialog has closed, whether it was
    // confirmed or not.
    const int tab = tabLoadMeas->currentIndex() + 1;
    // The dialog may call back after this area has been destroyed; the guarded pointer is then
    // null and the rebuild is skipped.
    QPointer<Ms704MeasArea> self(this);
    auto rebuild = [self] {
        if (self)
            self->setupGraphs();
    };
    // The dialogs are supplied from outside. Where none has been set the button does nothing,
    // since calling an empty std::function would throw.
    if (tab == 2) {
        if (openWaveSettings)
            openWaveSettings(rebuild);
    } else if (tab == 3) {
        if (openSpectrumSettings)
            openSpectrumSettings(rebuild);
    }
}

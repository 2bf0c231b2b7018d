/*
 * Builds a waveform from two grids of harmonic amplitudes and phases, previews it as a voltage
 * curve or as bars, sends it to a waveform register and keeps the tables in files. The grid cells
 * hold the table as text; table() and setTable() move it out and in, and SynthesizeFromTables
 * turns it into m_synth, from which the voltage curve, the transfer and the saved waveform file
 * are fed. An accepted cell change flows through gridCellChanged to UpdatePreview when auto
 * preview is on. Synthesis lets events run, so handlers can be entered in the middle of it;
 * m_synthBusy and m_synthAgain keep that in order, while m_filling silences changes the code
 * makes.
 */
#include "frmHarmgen.h"
#include <core/NumberEntry.h>
#include "WaveGraph.h"
#include "WaveformFile.h"
#include "WaveformRegisters.h"
#include "WaveformWindows.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/PlotView.h>
#include <platform/NumberText.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>
#include <functional>

namespace {
// Shown at start and again after zooming out.
const QString ZoomHint = QStringLiteral("Use left mouse button to zoom graph...");
const QString TableFilter = QStringLiteral("Harmonic Table (*.hwv)|*.HWV|All Files (*.*)|*.*");
constexpr int LightBlue = 9;
constexpr int LightRed = 12;

// Ties the wait cursor to a scope, so an early return restores it too. Qt stacks override cursors,
// which lets FormLoad hold one while UpdatePreview sets and removes its own.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// Numbers of a column's range, rounded once to two decimals in the
// workstation's notation as the cell takes them; any other entry is refused
// with a message and the cell keeps what it showed.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    // A blank entry, or an editor that is no line edit, goes to the base class, so a cell can be
    // emptied. Anything else is checked against the range of its column: amplitudes start at 0,
    // phases run equally far to both sides of 0.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& i) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e || e->text().trimmed().isEmpty()) {
            QStyledItemDelegate::setModelData(editor, model, i);
            return;
        }
        const bool amplitude = i.column() == 0;
        const double low = amplitude ? 0 : -harmonics::PhaseLimit;
        const double high = amplitude ? harmonics::AmplitudeMax : harmonics::PhaseLimit;
        const QChar dec = wavewin::DecimalChar();
        const auto accepted = AcceptEntryInRange(
            e->text(), QStringLiteral("0.00"), dec,
            {low, high, numtext::shortestDoubleText(low, dec), numtext::shortestDoubleText(high, dec)});
        if (const auto* why = std::get_if<QString>(&accepted)) {
            RefuseCellEntry(editor, i,
                            CellRefusal(model->headerData(i.row(), Qt::Vertical).toString(),
                                        model->headerData(i.column(), Qt::Horizontal).toString(), *why));
            return;
        }
        // Storing the text raises itemChanged, which leads to gridCellChanged and from there to
        // the preview.
        model->setData(i, std::get<AcceptedEntry>(accepted).text);
    }
};

// ".hwv" is added only to a path that holds no "." at all (a dot in a
// folder name counts).
QString withExtension(const QString& path)
{
    return path.contains('.') ? path : path + QStringLiteral(".hwv");
}
}  // namespace

frmHarmgen* frmHarmgen::s_instance = nullptr;

frmHarmgen* frmHarmgen::open()
{
    if (!s_instance) {
        // The pointer is set before FormLoad runs, because loading can show a message and process
        // events; a second open() in that time finds this window instead of making another.
        s_instance = new frmHarmgen;
        s_instance->FormLoad();
    }
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

frmHarmgen::frmHarmgen() : QWidget(nullptr, Qt::Window)
{
    // Closing destroys the window, and the destructor clears s_instance, so the next open() builds
    // a new one and loads the last table again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("frmHarmgen");
    setWindowTitle("Harmonics Generation");
    buildControls();
}

frmHarmgen::~frmHarmgen()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// Creates one of the two grids with its delegate, row names and change handler. The caller stores
// the returned pointer, so grdOdd and grdEven are not both valid while this runs.
QTableWidget* frmHarmgen::makeGrid(bool odd)
{
    auto* g = new QTableWidget(harmonics::Rows, 2, this);
    g->setObjectName(odd ? "grdOdd" : "grdEven");
    g->setHorizontalHeaderLabels({"Ampl (%)", "Phase"});
    QStringList rows;
    // Row r stands for harmonic 2r + 1 in the odd grid and 2r + 2 in the even one: row 0 is "Fund"
    // or 2, row 1 is 3 or 4, row 24 is 49 or 50.
    for (int r = 0; r < harmonics::Rows; ++r)
        rows << (odd ? (r == 0 ? QStringLiteral("Fund") : QString::number(2 * r + 1)) : QString::number(2 * r + 2));
    g->setVerticalHeaderLabels(rows);
    g->setItemDelegate(new CellDelegate(g));
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->setMinimumWidth(190);
    // Each cell gets its item now, because table(), setTable() and gridCellChanged() use item()
    // without a null check.
    for (int r = 0; r < harmonics::Rows; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* it = new QTableWidgetItem;
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, it);
        }
    // Connected after the items are in place: the handler can read both grids, and the members for
    // them are not yet set at this point.
    connect(g, &QTableWidget::itemChanged, this, [this, odd](QTableWidgetItem* it) {
        if (!m_filling)
            gridCellChanged(odd, it->row(), it->column());
    });
    return g;
}

void frmHarmgen::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    auto* gridsBox = new QHBoxLayout;
    auto* oddCol = new QVBoxLayout;
    auto* lblOdd = new QLabel("O&dd Harmonics:", this);
    grdOdd = makeGrid(true);
    lblOdd->setBuddy(grdOdd);
    oddCol->addWidget(lblOdd);
    oddCol->addWidget(grdOdd, 1);
    auto* evenCol = new QVBoxLayout;
    auto* lblEven = new QLabel("E&ven Harmonics:", this);
    grdEven = makeGrid(false);
    lblEven->setBuddy(grdEven);
    evenCol->addWidget(lblEven);
    evenCol->addWidget(grdEven, 1);
    gridsBox->addLayout(oddCol);
    gridsBox->addLayout(evenCol);
    top->addLayout(gridsBox);

    auto* middle = new QVBoxLayout;
    fraPreview = new QGroupBox("Preview Waveform: ", this);
    auto* pv = new QVBoxLayout(fraPreview);
    Pego1 = new PlotView(fraPreview);
    Pego1->setObjectName("Pego1");
    // The graph grows with the window; at its least the window fits a
    // 1024 x 768 screen.
    Pego1->setMinimumSize(340, 260);
    pv->addWidget(Pego1);
    middle->addWidget(fraPreview, 1);
    top->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    auto* fraView = new QGroupBox("View:", this);
    auto* vw = new QHBoxLayout(fraView);
    optView[0] = new QRadioButton("V-t", fraView);
    optView[1] = new QRadioButton("Harm.", fraView);
    // The checked state of this button is what setUpGraph and ShowPreview read to choose the view,
    // so one of the two must be checked before the first drawing.
    optView[0]->setChecked(true);
    chkGrid = new QCheckBox("&Grid", fraView);
    auto* views = new QButtonGroup(this);
    views->addButton(optView[0], 0);
    views->addButton(optView[1], 1);
    vw->addWidget(optView[0]);
    vw->addWidget(optView[1]);
    vw->addWidget(chkGrid);
    right->addWidget(fraView);

    auto* fraDownload = new QGroupBox("Waveforms:", this);
    auto* dl = new QVBoxLayout(fraDownload);
    auto* lblWaveform = new QLabel("Waveform Register:", fraDownload);
    cmbWaveform = new QComboBox(fraDownload);
    cmbWaveform->setObjectName("cmbWaveform");
    lblWaveform->setBuddy(cmbWaveform);
    chkAutoPreview = new QCheckBox("Auto preview", fraDownload);
    // The Preview button is the manual counterpart of this box: it starts disabled here and is
    // enabled when the box is cleared.
    chkAutoPreview->setChecked(true);
    cmdPreview = new QPushButton("&Preview", fraDownload);
    cmdPreview->setEnabled(false);
    cmdTransfer = new QPushButton("&Transfer", fraDownload);
    cmdClear = new QPushButton("Clea&r", fraDownload);
    cmdDelete = new QPushButton("&Delete", fraDownload);
    dl->addWidget(lblWaveform);
    dl->addWidget(cmbWaveform);
    dl->addWidget(chkAutoPreview);
    auto* b1 = new QHBoxLayout;
    b1->addWidget(cmdPreview);
    b1->addWidget(cmdTransfer);
    auto* b2 = new QHBoxLayout;
    b2->addWidget(cmdClear);
    b2->addWidget(cmdDelete);
    dl->addLayout(b1);
    dl->addLayout(b2);
    right->addWidget(fraDownload);

    auto* fraDisk = new QGroupBox("Disk &Access:", this);
    auto* dk = new QHBoxLayout(fraDisk);
    cmdLoad = new QPushButton("&Load...", fraDisk);
    cmdSaveAs = new QPushButton("Save &As...", fraDisk);
    dk->addWidget(cmdLoad);
    dk->addWidget(cmdSaveAs);
    right->addWidget(fraDisk);
    right->addStretch(1);
    cmdOk = new QPushButton("Cl&ose", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdHelp = new QPushButton("&Help", this);
    right->addWidget(cmdOk);
    right->addWidget(cmdCancel);
    right->addWidget(cmdHelp);
    top->addLayout(right);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    setStatus(ZoomHint);

    // The signals used here come from the operator's action, not from setChecked or
    // setCurrentIndex in code. Code that changes such a control therefore calls the matching
    // handler itself where its effect is wanted.
    connect(views, &QButtonGroup::idClicked, this, &frmHarmgen::optView_Click);
    connect(chkGrid, &QCheckBox::clicked, this, &frmHarmgen::chkGrid_Click);
    connect(chkAutoPreview, &QCheckBox::clicked, this, &frmHarmgen::chkAutoPreview_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &frmHarmgen::cmdPreview_Click);
    connect(cmbWaveform, &QComboBox::activated, this, [this] { cmbWaveform_Click(); });
    connect(cmdTransfer, &QPushButton::clicked, this, &frmHarmgen::cmdTransfer_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmHarmgen::cmdClear_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmHarmgen::cmdDelete_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmHarmgen::cmdLoad_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &frmHarmgen::cmdSaveAs_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmHarmgen::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmHarmgen::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(200); });
}

// A new table fills the grids first, so there is something valid to show when the last table is
// absent or cannot be read. PeakVolts must be set before the graph is scaled and the first
// synthesis runs, and both come before the register list.
void frmHarmgen::FormLoad()
{
    BusyPointer busy;
    setTable(harmonics::NewTable(gArbRestriction, wavewin::DecimalChar()));
    WaveName.clear();
    const QString last = harmonics::LastTablePath();
    if (QFileInfo::exists(last)) {
        // Read into a local table, so a failed read leaves the new table in the grids.
        harmonics::Table t;
        const harmonics::ReadResult r = harmonics::Read(last, t, wavewin::DecimalChar());
        if (r.ok) {
            setTable(t);
            WaveName = harmonics::NameFromPath(last);
        } else {
            dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        }
    }
    PeakVolts = wavewin::PeakVolts(wavewin::HighRangeForHarmonics());
    // After a zoom change the graph is built again from its axes up and then given its data, in
    // that order, since setting up the bar view resets the plot.
    m_zoom = new GraphZoom(*Pego1, [this] { setUpGraph(); ShowPreview(); });
    connect(m_zoom, &GraphZoom::zoomedIn, this, [this] { setStatus("Use 'Z' key or left double click to unzoom..."); });
    connect(m_zoom, &GraphZoom::zoomedOut, this, [this] { setStatus(ZoomHint); });
    setUpGraph();
    UpdatePreview();
    refillRegisterList(0);
    // Selecting an entry in code raises no activated signal, so the name is taken over by hand;
    // from here WaveName follows the first register instead of the last table's file.
    cmbWaveform_Click();
    if (gArbRestriction)
        SendCommand(0, "trac:lim off");
    // Until this is set, event() ignores window activation, which can arrive while loading is
    // still under way.
    m_loaded = true;
}

bool frmHarmgen::event(QEvent* e)
{
    // Coming back from another window: the catalog may have changed there.
    if (e->type() == QEvent::WindowActivate && m_loaded && waveregs::RegisterEntries() != m_shownEntries)
        refillRegisterList(cmbWaveform->currentIndex());
    return QWidget::event(e);
}

// ---- the table ----

harmonics::Table frmHarmgen::table() const
{
    // The texts are copied unconverted, so a blank or a text that is no number reaches the table
    // as it stands in the cell.
    harmonics::Table t;
    for (int r = 0; r < harmonics::Rows; ++r) {
        t.odd[r] = {grdOdd->item(r, 0)->text(), grdOdd->item(r, 1)->text()};
        t.even[r] = {grdEven->item(r, 0)->text(), grdEven->item(r, 1)->text()};
    }
    return t;
}

// The m_filling flag keeps gridCellChanged out while the cells are replaced. Without it a table of
// 25 rows could start a synthesis for each of its 100 cells, most of them on a half-filled table.
// Callers refresh the preview themselves afterwards.
void frmHarmgen::setTable(const harmonics::Table& t)
{
    m_filling = true;
    for (int r = 0; r < harmonics::Rows; ++r) {
        grdOdd->item(r, 0)->setText(t.odd[r].amplitude);
        grdOdd->item(r, 1)->setText(t.odd[r].phase);
        grdEven->item(r, 0)->setText(t.even[r].amplitude);
        grdEven->item(r, 1)->setText(t.even[r].phase);
    }
    m_filling = false;
    // Every cell is the table's now.
    ForgetRefusedCells(grdOdd);
    ForgetRefusedCells(grdEven);
}

// Enters a text without the delegate's range check. With m_filling clear, a differing text still
// goes through gridCellChanged and so is formatted and previewed.
void frmHarmgen::enterCell(bool odd, int row, int column, const QString& text)
{
    (odd ? grdOdd : grdEven)->item(row, column)->setText(text);
}

// Brings one changed cell into its shown form, then keeps the fundamental within its rule, then
// refreshes the preview. That order matters, because the synthesis reads the cells again and must
// find the corrected ones.
void frmHarmgen::gridCellChanged(bool odd, int row, int column)
{
    QTableWidgetItem* it = (odd ? grdOdd : grdEven)->item(row, column);
    // The cell shows its value with two decimals; a text that is no number
    // stays as typed and counts as 0.
    float v = 0;
    // With a point as decimal character, 12.5 is shown as 12.50. A text already in that form is
    // not written again.
    if (!it->text().trimmed().isEmpty() && TryParseSingle(it->text(), v)) {
        const QString shown = harmonics::CellText(v, wavewin::DecimalChar());
        if (shown != it->text()) {
            // Writing the cell raises itemChanged once more; the flag stops this function from
            // calling itself.
            m_filling = true;
            it->setText(shown);
            m_filling = false;
        }
    }
    // The fundamental is row 0 of the odd grid, so changes in the even grid skip this check.
    if (odd)
        enforceFundamental();
    if (chkAutoPreview->isChecked())
        UpdatePreview();
}

// The rule works on a copy of the table and tells whether it changed it; then just the
// fundamental's amplitude goes back to the grid. The flag holds off a preview, which remains the
// caller's task.
void frmHarmgen::enforceFundamental()
{
    harmonics::Table t = table();
    if (harmonics::EnforceFundamentalMinimum(t, gArbRestriction, wavewin::DecimalChar())) {
        m_filling = true;
        grdOdd->item(0, 0)->setText(t.odd[0].amplitude);
        m_filling = false;
    }
}

// ---- preview ----

bool frmHarmgen::SynthesizeFromTables()
{
    // One synthesis at a time; a request meanwhile runs once more after it.
    if (m_synthBusy) {
        // False tells the caller that m_synth has not been renewed yet; the call already running
        // does that in another pass.
        m_synthAgain = true;
        return false;
    }
    m_synthBusy = true;
    do {
        // Cleared before the pass starts, not after it, so a request that arrives during the pass
        // survives to the loop's test. Several requests in one pass lead to one further pass.
        m_synthAgain = false;
        setStatus("Processing table data...");
        // The callback processes events, so cells can change while this computes. Each pass calls
        // table() afresh, and the last one therefore works from the cells as they stood after the
        // latest request.
        m_synth = harmonics::Synthesize(table(), PeakVolts, [] { programClock().processEvents(); });
        setStatus("Processing of table data completed");
    } while (m_synthAgain);
    m_synthBusy = false;
    return true;
}

void frmHarmgen::UpdatePreview()
{
    // Entered from an event during a synthesis: the request is noted and left to the running loop,
    // without touching the cursor or the buttons.
    if (m_synthBusy) {
        m_synthAgain = true;
        return;
    }
    // Events run during the synthesis, so Transfer is disabled to keep a click from sending the
    // previous samples.
    cmdTransfer->setEnabled(false);
    BusyPointer busy;
    SynthesizeFromTables();
    ShowPreview();
    cmdTransfer->setEnabled(true);
}

// Prepares axes, series and labels for the chosen view but puts in no data; ShowPreview has to
// follow for the same view.
void frmHarmgen::setUpGraph()
{
    if (optView[0]->isChecked()) {
        wavegraph::SetUpPeriodGraph(*Pego1, PeakVolts);
    } else {
        Pego1->reset();
        Pego1->setFontFamily(QStringLiteral("Arial"));
        Pego1->setSeries(2, harmonics::Rows);
        Pego1->setColours(Qt::black, Qt::white);
        for (int s = 0; s < 2; ++s)
            Pego1->setSeriesKind(s, PlotView::SeriesKind::Bar);
        Pego1->setSeriesLabel(0, "Odd Harmonics");
        Pego1->setSeriesLabel(1, "Even Harmonics");
        Pego1->setSeriesPaletteColour(0, LightBlue);
        Pego1->setSeriesPaletteColour(1, LightRed);
        // Both series share these labels, which are the odd numbers. The even bar beside the label
        // "3" is thus harmonic 4, and the one beside "Fund" is harmonic 2.
        for (int r = 0; r < harmonics::Rows; ++r)
            Pego1->setPointLabel(r, r == 0 ? QStringLiteral("Fund") : QString::number(2 * r + 1));
        Pego1->setXAxisTitle("Harmonics number");
        Pego1->setAxisTitle(PlotView::ValueAxis::Left, "Relative Amplitude (%)");
        Pego1->setFixedScale(PlotView::ValueAxis::Left, 0, 100);
        Pego1->setLegendVisible(true);
        // 25 labels side by side only fit standing upright.
        Pego1->customPlot()->xAxis->setTickLabelRotation(90);
    }
    // Setting up the graph can lose the grid lines, so the check box is applied again; this also
    // replots.
    chkGrid_Click();
}

// Draws what is already there: the curve comes from m_synth without a new synthesis, while the
// bars are read from the grid cells.
void frmHarmgen::ShowPreview()
{
    if (optView[0]->isChecked()) {
        const float rms = CalcRms(1, harmonics::LastIndex, m_synth.preview.constData());
        // QString::number writes a point whatever the locale, so it is replaced by the decimal
        // character in use: 1.5 becomes 1,5 where that is a comma.
        QString text = QString::number(double(rms), 'g', 7);
        text.replace('.', wavewin::DecimalChar());
        Pego1->setTitle("Vrms = " + text + " V");
        wavegraph::ShowPeriod(*Pego1, m_synth.preview.constData());
    } else {
        const harmonics::Table t = table();
        QVector<double> odd(harmonics::Rows), even(harmonics::Rows);
        for (int r = 0; r < harmonics::Rows; ++r) {
            odd[r] = harmonics::CellValue(t.odd[r].amplitude);
            even[r] = harmonics::CellValue(t.even[r].amplitude);
        }
        Pego1->setSeriesValues(0, odd);
        Pego1->setSeriesValues(1, even);
        Pego1->redraw();
    }
    fraPreview->setTitle("Preview Waveform: " + WaveName);
}

// Changing the view needs no new synthesis, as neither the table nor m_synth is affected.
void frmHarmgen::optView_Click(int)
{
    setUpGraph();
    ShowPreview();
}

void frmHarmgen::chkGrid_Click()
{
    Pego1->setGrid(chkGrid->isChecked() ? PlotView::Grid::Both : PlotView::Grid::None);
    Pego1->customPlot()->replot();
}

void frmHarmgen::chkAutoPreview_Click()
{
    // Switching on refreshes at once, which catches up with cells changed while auto preview was
    // off.
    if (chkAutoPreview->isChecked()) {
        cmdPreview->setEnabled(false);
        UpdatePreview();
    } else {
        cmdPreview->setEnabled(true);
    }
}

void frmHarmgen::cmdPreview_Click()
{
    // A button's access key can fire while a cell editor is still open, so open entries are taken
    // first. A refusal in the odd grid ends it there, before the even grid is asked.
    if (!(TakeOpenCell(grdOdd) && TakeOpenCell(grdEven)))
        return;
    cmdPreview->setEnabled(false);
    UpdatePreview();
    // The box is read again rather than assumed unchanged, since it can be clicked while the
    // synthesis processes events.
    cmdPreview->setEnabled(!chkAutoPreview->isChecked());
}

// ---- registers ----

void frmHarmgen::refillRegisterList(int select)
{
    // Kept as the state now shown; event() compares the catalog with it and refills when they
    // differ.
    m_shownEntries = waveregs::RegisterEntries();
    // Clearing and filling the list moves the current index; blocked signals keep that internal,
    // and WaveName stays as it was.
    const QSignalBlocker block(cmbWaveform);
    cmbWaveform->clear();
    cmbWaveform->addItems(m_shownEntries);
    // The position is fitted to the new list: -1 from an empty list becomes 0, and 12 in a list of
    // 10 entries becomes 9. An empty list gets no selection.
    if (cmbWaveform->count() > 0)
        cmbWaveform->setCurrentIndex(std::clamp(select, 0, cmbWaveform->count() - 1));
}

void frmHarmgen::cmbWaveform_Click() { WaveName = waveregs::NameOfEntry(cmbWaveform->currentText()); }

// Open entries and the fundamental's rule are settled before the name is asked for; the transfer
// itself happens in transferAs, once TransferName calls back with a name.
void frmHarmgen::cmdTransfer_Click()
{
    if (!(TakeOpenCell(grdOdd) && TakeOpenCell(grdEven)))
        return;
    enforceFundamental();
    waveregs::TransferName(WaveName, QStringLiteral("HARM"), {harmonics::NameFromPath(harmonics::LastTablePath())},
                           [this](const QString& name) { transferAs(name); });
}

// Sends the download samples held in m_synth; no synthesis is started here. The name is kept in
// WaveName even when the transfer does not succeed.
void frmHarmgen::transferAs(const QString& name)
{
    WaveName = name;
    const waveregs::TransferResult r =
        waveregs::TransferWaveform(WaveName, m_synth.download.constData(), wavewin::SourceLinked(), this);
    // A waveform the source took enters the catalog and the lists; so does
    // one without a link, whose simulated source reports no error.
    if (r != waveregs::TransferResult::Sent && r != waveregs::TransferResult::NoLink)
        return;
    // The catalog is changed first and gives the position of the name; the list is then rebuilt
    // from the catalog with that entry selected, and the main window's lists follow.
    const int pos = waveregs::EnterName(WaveName, cmbWaveform->currentIndex());
    refillRegisterList(pos);
    waveregs::RefreshMainWaveformLists();
}

void frmHarmgen::cmdDelete_Click()
{
    // Taken before the question is asked and carried into the callback, so the entry cleared is
    // the one that was current at the click.
    const int pos = cmbWaveform->currentIndex();
    waveregs::DeleteWaveform(cmbWaveform->currentText(), wavewin::SourceLinked(), [this, pos](waveregs::DeleteResult r) {
        if (r != waveregs::DeleteResult::Deleted)
            return;
        // The name stays the transfer's target, and the main window's lists
        // are left as they are.
        waveregs::ClearEntry(pos);
        refillRegisterList(pos);
    });
}

void frmHarmgen::cmdClear_Click()
{
    dialogs().askYesNo("This operation will erase all harmonic table \r\nentries. Are you sure you want to continue?",
                       gAppTitle, MsgIcon::Question, true, [this](bool yes) {
                           if (!yes)
                               return;
                           // setTable raises no preview of its own, so UpdatePreview follows; the
                           // name is cleared before it because the preview's caption shows it.
                           setTable(harmonics::NewTable(gArbRestriction, wavewin::DecimalChar()));
                           WaveName.clear();
                           UpdatePreview();
                       });
}

// ---- files ----

void frmHarmgen::cmdLoad_Click()
{
    FileDialogOptions o;
    o.title = "Open Harmonic Table File...";
    o.fileName = "*.hwv";
    o.filter = TableFilter;
    o.filterIndex = 1;
    // A cancelled dialog gives no value, and an empty name is treated the same way: nothing is
    // loaded.
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen && !chosen->isEmpty())
            loadTable(withExtension(*chosen));
    });
}

// The file is read into a local table, so on an error the grids, the name and the preview keep
// what they had.
void frmHarmgen::loadTable(const QString& path)
{
    harmonics::Table t;
    const harmonics::ReadResult r = harmonics::Read(path, t, wavewin::DecimalChar());
    if (!r.ok) {
        dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        return;
    }
    setTable(t);
    WaveName = harmonics::NameFromPath(path);
    // A file may hold a fundamental that the rule does not accept; it is corrected before the
    // synthesis so that preview and cells agree.
    enforceFundamental();
    UpdatePreview();
}

void frmHarmgen::cmdSaveAs_Click()
{
    if (!(TakeOpenCell(grdOdd) && TakeOpenCell(grdEven)))
        return;
    FileDialogOptions o;
    o.title = "Save Harmonic Table As ...";
    o.fileName = WaveName + ".hwv";
    o.filter = TableFilter;
    o.filterIndex = 1;
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (chosen && !chosen->isEmpty())
            saveTableAs(withExtension(*chosen));
    });
}

void frmHarmgen::saveTableAs(const QString& path)
{
    const QString wave = harmonics::CompanionWaveformPath(path);
    // Saving writes two files, the table and a waveform beside it. Were both paths the same, the
    // second write would destroy the table. This happens when the operator types a name ending in
    // ".abw", which withExtension leaves alone because it holds a dot.
    if (QFileInfo(wave).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
        dialogs().message("A harmonic table cannot be saved under the waveform file extension \".abw\":\r\n"
                              + QDir::toNativeSeparators(path),
                          gAppTitle, MsgIcon::Information);
        return;
    }
    // The two questions are chained through callbacks, and both paths are captured by value
    // because an answer may come after this function has returned. A "no" to either one leaves
    // both files unwritten.
    ConfirmOverwrite(path, "File specified already exists.\r\nDo you want to overwrite this file?", gAppTitle,
                     [this, path, wave](bool yes) {
                         if (!yes)
                             return;
                         // The waveform file beside the table is not overwritten unasked either.
                         ConfirmOverwrite(wave,
                                          "File " + QDir::toNativeSeparators(wave) +
                                              " already exists.\r\nDo you want to overwrite this file?",
                                          gAppTitle, [this, path, wave](bool yes2) {
                                              if (yes2)
                                                  writeTable(path, wave);
                                          });
                     });
}

// The waveform file is attempted after the table has been written without error. If the waveform
// then fails, the table file and the new WaveName remain, and the message tells of the second
// error.
void frmHarmgen::writeTable(const QString& path, const QString& wave)
{
    QString error = harmonics::Write(path, table());
    if (error.isEmpty()) {
        WaveName = harmonics::NameFromPath(path);
        // The waveform file gets the present table; the graph is not redrawn.
        SynthesizeFromTables();
        // The preview samples are volts, and the file takes them as fractions of the peak: with a
        // peak of 200 V a sample of 100 V becomes 0.5. A peak of 0 would divide by zero, so the
        // samples are then written as 0.
        QVector<float> normalised(harmonics::SampleCount);
        for (int k = 0; k < harmonics::SampleCount; ++k)
            normalised[k] = PeakVolts > 0 ? m_synth.preview[k] / PeakVolts : 0.0f;
        error = wavefile::Write(wave, normalised.constData());
    }
    if (!error.isEmpty())
        dialogs().message(error, gAppTitle, MsgIcon::Information);
}

// ---- leaving ----

void frmHarmgen::leave(bool accepted)
{
    // A refused open entry keeps the window open on Close; Cancel does not ask, since the table is
    // not stored then.
    if (accepted && !(TakeOpenCell(grdOdd) && TakeOpenCell(grdEven)))
        return;
    gDialogResult = accepted;
    if (accepted) {
        // The table is stored where FormLoad looks for it at the next opening. A failed write is
        // reported, and the window closes all the same.
        const QString error = harmonics::Write(harmonics::LastTablePath(), table());
        if (!error.isEmpty())
            dialogs().message(error, gAppTitle, MsgIcon::Information);
    }
    // Done for Close and Cancel alike, as transfers and deletions take effect at once. The pause
    // lies between the catalog query and the refresh of the main window's lists, which are filled
    // from the catalog.
    if (wavewin::SourceLinked()) {
        QueryWaveformCatalog(gModelIndex);
        DelayMs(300);
        waveregs::RefreshMainWaveformLists();
    }
    // Must stay last, since closing also disposes of the window.
    close();
}

void frmHarmgen::cmdOk_Click() { leave(true); }
void frmHarmgen::cmdCancel_Click() { leave(false); }

// Without a timeout the text stays until another replaces it.
void frmHarmgen::setStatus(const QString& text) { StatusBar1->showMessage(text); }
QString frmHarmgen::status() const { return StatusBar1->currentMessage(); }

/*
 * Shows one arbitrary waveform and lets the operator draw it, load and save it, and transfer it to
 * a register of the source. The window keeps no copy of the points: they sit in the shared
 * gWaveData as fractions of the peak, and PeakVolts converts them to volts for the plot and mouse
 * volts back to fractions. Files, dialogs and the scope read are followed by a replot from that
 * array. WaveName goes its own way: it follows the chosen register, a loaded or saved file, or the
 * name given for a transfer.
 */
#include "frmArb.h"
#include "WaveGraph.h"
#include "WaveformFile.h"
#include "WaveformRegisters.h"
#include "WaveformWindows.h"
#include "frmDSOmdl.h"
#include "frmEdit.h"
#include "frmLibrary.h"
#include "ScopeSetup.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/ScopeRead.h>
#include <core/SourceState.h>
#include <core/WaveformCatalog.h>
#include <core/ui/Help.h>
#include <core/ui/frmProgress.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <qcustomplot.h>
#include <cmath>

namespace {
// Both the starting status text and the one put back after unzooming or leaving a dialog.
const QString ZoomHint = QStringLiteral("Left mouse button zooms, right mouse button draws...");
const QString FileFilter = QStringLiteral("Waveform Data (*.abw)|*.ABW|CSV Files (*.csv)|*.CSV|All Files (*.*)|*.*");

// Shows the progress window and lets it come up on the screen before the
// scope is asked: the read holds the thread until the scope has answered, so
// a window only shown then would never be drawn. Input waits meanwhile.
void ShowProgressOnScreen()
{
    ShowProgress();
    frmProgress* progress = frmProgress::instance();
    QWindow* window = progress->windowHandle();
    // windowHandle() is null as long as no native window exists, and a window already exposed
    // needs no wait.
    if (window && !window->isExposed()) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (window->isExposed() || !progress->isVisible())
                loop.quit();
        });
        // Caps the wait at half a second, so a progress window that never gets exposed cannot hold
        // up the upload.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        look.start(5);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // repaint() draws at once; update() would only queue a paint event, which the blocking read
    // would hold back.
    progress->repaint();
}

// Qt stacks override cursors, so each set needs exactly one restore. The destructor gives it on
// every way out of the block.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// A path with ".abw" added when its file name has no extension.
QString withExtension(const QString& path)
{
    // Any dot counts as an extension: "step" becomes "step.abw", but "step.v2" stays as it is.
    return FileNameOf(path).contains('.') ? path : path + QStringLiteral(".abw");
}
}  // namespace

// The one live window, or null. It is set by open() and cleared by the destructor.
frmArb* frmArb::s_instance = nullptr;

// FormLoad has to run before the first show(): showing leads through showEvent to Activate, which
// plots with the PeakVolts and graph set up there. A second call only brings the existing window
// to the front, with its state kept.
frmArb* frmArb::open()
{
    if (!s_instance) {
        s_instance = new frmArb;
        s_instance->FormLoad();
    }
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

frmArb::frmArb() : QWidget(nullptr, Qt::Window)
{
    // Closing destroys the object, so a pointer to it must not be used after close; the next
    // open() builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("frmArb");
    setWindowTitle("Arbitrary Waveforms");
    buildControls();
}

frmArb::~frmArb()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void frmArb::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    fraPreview = new QGroupBox("Preview Waveform: ", this);
    auto* pv = new QVBoxLayout(fraPreview);
    Pego1 = new PlotView(fraPreview);
    Pego1->setObjectName("Pego1");
    Pego1->setMinimumSize(440, 280);
    pv->addWidget(Pego1);
    left->addWidget(fraPreview, 1);
    auto* under = new QHBoxLayout;
    cmdEdit = new QPushButton("&Editor", this);
    cmdLibrary = new QPushButton("&Function Library", this);
    under->addWidget(cmdEdit);
    under->addWidget(cmdLibrary);
    under->addStretch(1);
    left->addLayout(under);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* fraDownload = new QGroupBox("Waveforms:", this);
    auto* dl = new QVBoxLayout(fraDownload);
    auto* lblWaveform = new QLabel(" Waveform &Register:", fraDownload);
    cmbWaveform = new QComboBox(fraDownload);
    cmbWaveform->setObjectName("cmbWaveform");
    lblWaveform->setBuddy(cmbWaveform);
    cmdTransfer = new QPushButton("&Transfer", fraDownload);
    cmdDelete = new QPushButton("&Delete", fraDownload);
    dl->addWidget(lblWaveform);
    dl->addWidget(cmbWaveform);
    auto* td = new QHBoxLayout;
    td->addWidget(cmdTransfer);
    td->addWidget(cmdDelete);
    dl->addLayout(td);
    right->addWidget(fraDownload);

    auto* fraDisk = new QGroupBox("Disk &Access:", this);
    auto* dk = new QHBoxLayout(fraDisk);
    cmdLoad = new QPushButton("&Load...", fraDisk);
    cmdSaveAs = new QPushButton("Save &As...", fraDisk);
    dk->addWidget(cmdLoad);
    dk->addWidget(cmdSaveAs);
    right->addWidget(fraDisk);

    auto* fraView = new QGroupBox("View:", this);
    auto* vw = new QHBoxLayout(fraView);
    chkGrid = new QCheckBox("&Grid", fraView);
    optView[0] = new QRadioButton("V-t", fraView);
    optView[1] = new QRadioButton("Hist.", fraView);
    optView[0]->setChecked(true);
    // The ids 0 and 1 given here are the index that optView_Click receives.
    auto* views = new QButtonGroup(this);
    views->addButton(optView[0], 0);
    views->addButton(optView[1], 1);
    vw->addWidget(chkGrid);
    vw->addWidget(optView[0]);
    vw->addWidget(optView[1]);
    right->addWidget(fraView);

    auto* dso = new QHBoxLayout;
    cmdDSO = new QPushButton("D&SO Upload", this);
    cmdDSOSetup = new QPushButton("DSO Se&tup...", this);
    dso->addWidget(cmdDSO);
    dso->addWidget(cmdDSOSetup);
    right->addLayout(dso);
    right->addStretch(1);
    cmdOk = new QPushButton("Cl&ose", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdHelp = new QPushButton("&Help", this);
    right->addWidget(cmdOk);
    right->addWidget(cmdCancel);
    right->addWidget(cmdHelp);
    body->addLayout(right);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    setStatus(ZoomHint);

    // activated, clicked and idClicked fire on the operator's actions, not when code changes a
    // selection or check mark. Code that changes a control therefore calls the handler itself, as
    // Activate does.
    connect(cmbWaveform, &QComboBox::activated, this, [this] { cmbWaveform_Click(); });
    connect(cmdTransfer, &QPushButton::clicked, this, &frmArb::cmdTransfer_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmArb::cmdDelete_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmArb::cmdLoad_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &frmArb::cmdSaveAs_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmArb::cmdEdit_Click);
    connect(cmdLibrary, &QPushButton::clicked, this, &frmArb::cmdLibrary_Click);
    connect(cmdDSO, &QPushButton::clicked, this, &frmArb::cmdDSO_Click);
    connect(cmdDSOSetup, &QPushButton::clicked, this, &frmArb::cmdDSOSetup_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmArb::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmArb::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(210); });
    connect(views, &QButtonGroup::idClicked, this, &frmArb::optView_Click);
    connect(chkGrid, &QCheckBox::clicked, this, &frmArb::chkGrid_Click);

    QCustomPlot* plot = Pego1->customPlot();
    // The second argument tells onPlotMouse the kind of event: 0 press, 1 move, 2 release.
    connect(plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { onPlotMouse(e, 0); });
    connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { onPlotMouse(e, 1); });
    connect(plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { onPlotMouse(e, 2); });
}

void frmArb::FormLoad()
{
    // The peak is read once, here, and the stroke, the graph's axes and all conversions share it.
    // Changing it later in one place alone would make drawn and stored values disagree.
    PeakVolts = wavewin::PeakVolts(wavewin::HighRangeForArb());
    m_stroke = FreehandStroke(wavefile::LastIndex, PeakVolts);
    wavegraph::SetUpPeriodGraph(*Pego1, PeakVolts);
    m_zoom = new GraphZoom(*Pego1, [this] { wavegraph::ShowWholePeriod(*Pego1, PeakVolts); });
    connect(m_zoom, &GraphZoom::zoomedIn, this, [this] { setStatus("Use 'Z' key to unzoom..."); });
    connect(m_zoom, &GraphZoom::zoomedOut, this, [this] { setStatus(ZoomHint); });
    if (gArbRestriction)
        SendCommand(0, "trac:lim off");
    // Set last, so that event() cannot run Activate before the peak and the graph are ready.
    m_loaded = true;
}

void frmArb::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Activate();
}

// The comparison with m_shownEntries matters: without it every return to the window, even from a
// message box, would run Activate and throw the operator back to the first register and the V-t
// view.
bool frmArb::event(QEvent* e)
{
    // Coming back from another window: the catalog may have changed there.
    if (e->type() == QEvent::WindowActivate && m_loaded && waveregs::RegisterEntries() != m_shownEntries)
        Activate();
    return QWidget::event(e);
}

// Remembers the entries shown, which event() compares later, and selects the wanted position, cut
// to the list: position 9 of a list of five selects 4, and -1 selects 0. An empty list is left
// without a selection, since clamping to an upper bound of -1 would be undefined.
void frmArb::refillRegisterList(int select)
{
    m_shownEntries = waveregs::RegisterEntries();
    const QSignalBlocker block(cmbWaveform);
    cmbWaveform->clear();
    cmbWaveform->addItems(m_shownEntries);
    if (cmbWaveform->count() > 0)
        cmbWaveform->setCurrentIndex(std::clamp(select, 0, cmbWaveform->count() - 1));
}

// Puts the window back to its starting state from the shared data: first register, V-t view, whole
// period. The name is set before PlotWaveform because the caption shows it. A name taken from a
// file is replaced here by that of the first register.
void frmArb::Activate()
{
    refillRegisterList(0);
    cmbWaveform_Click();
    optView[0]->setChecked(true);
    optView_Click(0);
    cmdDSO->setEnabled(scope::UploadAvailable(scope::ModelFromSetting(gScopeModel), gScopeAddress, gGpibAddress));
    PlotWaveform();
}

// Only sets the name for the next transfer; the points on screen stay. A free register gives an
// empty name, which makes cmdTransfer_Click ask for one.
void frmArb::cmbWaveform_Click() { WaveName = waveregs::NameOfEntry(cmbWaveform->currentText()); }

// QString::number writes "." in any locale, so the RMS text is changed to the window's decimal
// sign afterwards, e.g. "120.5" to "120,5".
void frmArb::showCaptions()
{
    fraPreview->setTitle("Preview Waveform: " + WaveName);
    const float rms = CalcRms(PeakVolts, wavefile::LastIndex, gWaveData.data());
    QString text = QString::number(double(rms), 'g', 7);
    text.replace('.', wavewin::DecimalChar());
    Pego1->setTitle("Vrms = " + text + " V");
}

void frmArb::PlotWaveform()
{
    std::array<float, wavegraph::Points> volts{};
    // With a peak of 424.26 V, a stored 0.5 is plotted at 212.13 V. Points beyond index 1023 are
    // not part of the period.
    for (int j = 0; j <= wavefile::LastIndex; ++j)
        volts[j] = gWaveData[j] * PeakVolts;
    showCaptions();
    wavegraph::ShowPeriod(*Pego1, volts.data());
}

// Index 1 draws bars, any other a line. Changing the view also drops a zoom, since the whole
// period is shown again; chkGrid_Click comes last because its replot brings the changes to the
// screen.
void frmArb::optView_Click(int index)
{
    Pego1->setSeriesKind(0, index == 1 ? PlotView::SeriesKind::Bar : PlotView::SeriesKind::Line);
    Pego1->setSeriesPaletteColour(0, wavegraph::LightGreen);
    wavegraph::ShowWholePeriod(*Pego1, PeakVolts);
    chkGrid_Click();
}

void frmArb::chkGrid_Click()
{
    Pego1->setGrid(chkGrid->isChecked() ? PlotView::Grid::Both : PlotView::Grid::None);
    Pego1->customPlot()->replot();
}

// ---- freehand drawing ----

void frmArb::onPlotMouse(QMouseEvent* e, int kind)
{
    const QPointF at = wavegraph::PositionAt(*Pego1, e->pos());
    QCustomPlot* plot = Pego1->customPlot();
    switch (kind) {
    case 0:
        if (e->button() == Qt::RightButton) {
            // The right button draws; only the left one drags a zoom frame.
            plot->setSelectionRectMode(QCP::srmNone);
            GraphMouseDown(FreehandStroke::RightButton, at.x(), at.y());
        }
        break;
    case 1:
        GraphMouseMove(at.x(), at.y());
        break;
    case 2:
        GraphMouseUp();
        // Every release turns the zoom frame back on, also after a left drag, so a stroke cannot
        // leave zooming switched off.
        plot->setSelectionRectMode(QCP::srmZoom);
        break;
    }
}

void frmArb::GraphMouseDown(int button, double x, double y) { m_stroke.press(button, x, y); }

// A single move can yield several points. Each goes both to gWaveData and to the plotted series,
// so the two stay equal without a full PlotWaveform, and one replot after the loop shows them all.
void frmArb::GraphMouseMove(double x, double y)
{
    const QList<FreehandStroke::Point> pts = m_stroke.move(x, y);
    if (pts.isEmpty())
        return;
    for (const FreehandStroke::Point& p : pts) {
        // The reverse of the scaling in PlotWaveform: 212.13 V at a peak of 424.26 V is stored as
        // 0.5.
        gWaveData[size_t(p.index)] = float(p.volts / double(PeakVolts));
        Pego1->setSeriesValue(0, p.index, p.volts);
    }
    Pego1->customPlot()->replot();
}

void frmArb::GraphMouseUp()
{
    // False when no stroke was under way, as after a zoom drag. The RMS caption is worked out
    // here, once a stroke, and not on every move.
    if (!m_stroke.release())
        return;
    showCaptions();
    Pego1->customPlot()->replot();
}

// ---- registers ----

void frmArb::cmdTransfer_Click()
{
    // The empty list means that only an empty name brings up the box, with an offer such as
    // "ARBW7". The transfer runs from the callback, so nothing that depends on it may follow this
    // call.
    waveregs::TransferName(WaveName, QStringLiteral("ARBW"), {}, [this](const QString& name) { transferAs(name); });
}

void frmArb::transferAs(const QString& name)
{
    WaveName = name;
    repaint();
    const waveregs::TransferResult r =
        waveregs::TransferWaveform(WaveName, gWaveData.data(), wavewin::SourceLinked(), this);
    // A waveform the source took enters the catalog and the lists; so does
    // one without a link, whose simulated source reports no error.
    if (r != waveregs::TransferResult::Sent && r != waveregs::TransferResult::NoLink)
        return;
    // The name may land elsewhere than in the selected register: one that already carries it wins,
    // and a named register is not overwritten while another is free. The list is therefore
    // refilled at the returned position.
    const int pos = waveregs::EnterName(WaveName, cmbWaveform->currentIndex());
    refillRegisterList(pos);
    waveregs::RefreshMainWaveformLists();
}

void frmArb::cmdDelete_Click()
{
    // Taken before the question, because the answer comes through a callback: the entry cleared
    // must be the one that was asked about.
    const int pos = cmbWaveform->currentIndex();
    waveregs::DeleteWaveform(cmbWaveform->currentText(), wavewin::SourceLinked(), [this, pos](waveregs::DeleteResult r) {
        if (r != waveregs::DeleteResult::Deleted)
            return;
        waveregs::ClearEntry(pos);
        refillRegisterList(pos);
        // refillRegisterList blocks the combo box's signals, so the deleted name has to be cleared
        // by hand. Otherwise the next transfer would use it without asking.
        WaveName.clear();
        showCaptions();
        waveregs::RefreshMainWaveformLists();
    });
}

// ---- files ----

void frmArb::LoadWaveFile(const QString& path)
{
    // A bare name such as "STEP.abw" is looked up in the program folder; anything with a slash or
    // backslash is used as given.
    QString full = path;
    if (!path.contains('/') && !path.contains('\\'))
        full = paths::programFolder() + '/' + path;
    wavefile::Buffer buffer;
    // Starts from the current points because a file need not name all of them, and those it leaves
    // out keep their values. The copies here and back after the read need gWaveData to have
    // exactly BufferSize elements.
    std::copy(gWaveData.begin(), gWaveData.end(), buffer.begin());
    const wavefile::ReadResult r = wavefile::Read(full, buffer);
    if (!r.ok) {
        dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        return;
    }
    // Reached only after a good read, so a faulty file changes neither points nor name. Plotting
    // is left to the caller.
    std::copy(buffer.begin(), buffer.end(), gWaveData.begin());
    WaveName = wavefile::NameFromPath(full);
}

bool frmArb::SaveWaveFile(const QString& path)
{
    const QString error = wavefile::Write(path, gWaveData.data());
    if (!error.isEmpty()) {
        dialogs().message(error, gAppTitle, MsgIcon::Information);
        return false;
    }
    // The name follows the file only once it is written; a failed save keeps the old one.
    WaveName = wavefile::NameFromPath(path);
    showCaptions();
    return true;
}

void frmArb::cmdLoad_Click()
{
    FileDialogOptions o;
    o.title = "Open Arbitrary Wave File...";
    o.fileName = "*.abw";
    o.filter = FileFilter;
    o.filterIndex = 1;
    dialogs().openFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen || chosen->isEmpty())
            return;
        LoadWaveFile(withExtension(*chosen));
        PlotWaveform();
    });
}

void frmArb::cmdSaveAs_Click()
{
    FileDialogOptions o;
    o.title = "Save Arbitrary Wave As ...";
    o.fileName = WaveName + ".abw";
    o.filter = FileFilter;
    o.filterIndex = 1;
    dialogs().saveFileName(o, [this](const std::optional<QString>& chosen) {
        if (!chosen || chosen->isEmpty())
            return;
        // The extension is added before the overwrite question, so that the question is about the
        // file really written: a typed "STEP" is checked as "STEP.abw".
        const QString path = withExtension(*chosen);
        ConfirmOverwrite(path, "File specified already exists.\r\nDo you want to overwrite this file?", gAppTitle,
                         [this, path](bool yes) {
                             if (yes)
                                 SaveWaveFile(path);
                         });
    });
}

// ---- dialogs ----

void frmArb::cmdEdit_Click()
{
    setStatus("Loading waveform datapoints, please wait...");
    // The first callback lets the editor write to this window's status bar; the second puts the
    // hint back and shows the points again from gWaveData.
    frmEdit::showModal(this, [this](const QString& s) { setStatus(s); }, [this] {
        setStatus(ZoomHint);
        Activate();
    });
}

void frmArb::cmdLibrary_Click()
{
    setStatus("Function library selected");
    if (!m_library)
        m_library = std::make_unique<frmLibrary>(this);
    // With Keep the dialog stays in m_library, so an accepted one opens again with its settings. A
    // cancelled one is released first, so that it is not deleted twice, and goes through
    // deleteLater because this callback may still run inside the dialog's own closing.
    OpenDialog(
        m_library.get(),
        [this](int result) {
            // Cancel unloads the dialog: its settings start afresh next time.
            if (result != QDialog::Accepted)
                m_library.release()->deleteLater();
            setStatus(ZoomHint);
            Activate();
        },
        AfterClose::Keep);
}

void frmArb::cmdDSO_Click()
{
    // Set before the progress window comes up, whose short event loop can still paint it; during
    // the read no paint events are handled.
    setStatus("Uploading Storage Scope waveform memory to PC...");
    ShowProgressOnScreen();
    {
        BusyPointer busy;
        ReadDsoWaveform();
        setStatus("Storage Scope waveform memory transferred");
        PlotWaveform();
    }
    HideProgress();
}

void frmArb::cmdDSOSetup_Click()
{
    frmDSOmdl::showModal(this, [this] {
        // The setup may have changed the scope model or address, so the upload button is judged
        // again by the same test as in Activate.
        cmdDSO->setEnabled(scope::UploadAvailable(scope::ModelFromSetting(gScopeModel), gScopeAddress, gGpibAddress));
    });
}

// ---- leaving ----

void frmArb::leave(bool accepted)
{
    // OK and Cancel differ only in this flag. Drawn or loaded points are already in gWaveData, so
    // Cancel does not undo them.
    gDialogResult = accepted;
    if (wavewin::SourceLinked()) {
        // The main window's lists are rebuilt from the catalog, so it has to be read first.
        // Without a link there is nothing to read, and the names entered by transfers stay.
        QueryWaveformCatalog(gModelIndex);
        DelayMs(300);
        waveregs::RefreshMainWaveformLists();
    }
    // Comes last because closing sets off the deletion of this window.
    close();
}

void frmArb::cmdOk_Click() { leave(true); }
void frmArb::cmdCancel_Click() { leave(false); }

// Without a timeout the text stays until the next message replaces it.
void frmArb::setStatus(const QString& text) { StatusBar1->showMessage(text); }
QString frmArb::status() const { return StatusBar1->currentMessage(); }

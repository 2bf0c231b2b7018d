/*
 * Runs the window that shows the waveform files of a disk folder, one group of graphs at a time,
 * and transfers them to the AC source. A folder or tab click leads to ShowGroup, which records the
 * group's paths in SlotFiles, reads the files and draws them; DownloadGroup then sends the paths
 * in SlotFiles, so a group has to be shown before it can be sent. Both work through the shared
 * gWaveData, which therefore changes as groups are looked at. FormLoad must follow the
 * constructor, as it sets the PeakVolts that the drawing needs.
 */
#include "frmWaveLibrary.h"
#include <core/ui/Captions.h>
#include "WaveGraph.h"
#include "WaveformFile.h"
#include "WaveformRegisters.h"
#include "WaveformWindows.h"
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace {
const QString Hint = QStringLiteral("Left Mouse button zooms, right click for popup menu...");
const QString Caption = QStringLiteral("Disk Waveform Library - ");

// Ties the wait cursor to a scope, so that it is restored on each way out. Qt stacks override
// cursors, so the one in ShowGroup may nest inside that of cmdDownLoadAll_Click.
struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

frmWaveLibrary* frmWaveLibrary::s_instance = nullptr;

// Creates the window on the first call and brings the existing one to the front on later calls,
// without reading its folder again.
frmWaveLibrary* frmWaveLibrary::open()
{
    if (!s_instance) {
        s_instance = new frmWaveLibrary;
        s_instance->FormLoad();
    }
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

frmWaveLibrary::frmWaveLibrary() : QWidget(nullptr, Qt::Window)
{
    // Closing deletes the window and the destructor clears s_instance, so the next open() builds a
    // new one. The folder outlives it in gWaveLibDir.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("frmWaveLibrary");
    setWindowTitle("Disk Waveform Library");
    buildControls();
}

frmWaveLibrary::~frmWaveLibrary()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void frmWaveLibrary::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    tbsWaveforms = new QTabBar(this);
    tbsWaveforms->setObjectName("tbsWaveforms");
    left->addWidget(tbsWaveforms);
    auto* slotGrid = new QGridLayout;
    slotGrid->setSpacing(4);
    for (int k = 0; k < wavelib::SlotCount; ++k) {
        Pego1[k] = new PlotView(this);
        Pego1[k]->setObjectName(QString("Pego1_%1").arg(k));
        Pego1[k]->setMinimumSize(200, 130);
        // An empty slot keeps its place: the grid does not collapse.
        QSizePolicy keep = Pego1[k]->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        Pego1[k]->setSizePolicy(keep);
        // Mouse presses arrive at the plot inside the PlotView, so the filter that tells which
        // slot was clicked has to sit there.
        Pego1[k]->customPlot()->installEventFilter(this);
        // Three graphs to a row: slot 7 goes to row 7 / 3 = 2, column 7 % 3 = 1.
        slotGrid->addWidget(Pego1[k], k / 3, k % 3);
    }
    lblNoFiles = new QLabel(this);
    lblNoFiles->setObjectName("lblNoFiles");
    lblNoFiles->setAlignment(Qt::AlignCenter);
    lblNoFiles->setWordWrap(true);
    slotGrid->addWidget(lblNoFiles, 0, 0, 4, 3);
    left->addLayout(slotGrid, 1);
    body->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* lblDirectory = new QLabel("Directory:", this);
    lblFolder = new QLabel(this);
    lblFolder->setWordWrap(true);
    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirs->setRootPath(QDir::rootPath());
    drvDirectory = new QTreeView(this);
    drvDirectory->setObjectName("drvDirectory");
    drvDirectory->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        drvDirectory->hideColumn(c);
    drvDirectory->header()->hide();
    drvDirectory->setSortingEnabled(true);
    drvDirectory->sortByColumn(0, Qt::AscendingOrder);
    drvDirectory->setToolTip("Select directory to be displayed");
    drvDirectory->setMinimumWidth(200);
    lblDirectory->setBuddy(drvDirectory);
    right->addWidget(lblDirectory);
    right->addWidget(lblFolder);
    right->addWidget(drvDirectory, 1);
    cmdDownLoadGroup = new QPushButton(" Transfer     &Group", this);
    cmdDownLoadGroup->setToolTip("Transfer all displayed waveforms to AC source");
    cmdDownLoadAll = new QPushButton("Xfr &All", this);
    cmdDownLoadAll->setToolTip("Transfer all waveforms from disk to AC source");
    cmdDeleteAll = new QPushButton("&Delete Source Waveforms", this);
    cmdDeleteAll->setToolTip("Deletes all waveforms from AC source memory");
    cmdOk = new QPushButton("Cl&ose", this);
    cmdOk->setToolTip("Close window");
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setToolTip("Close window");
    cmdHelp = new QPushButton("&Help", this);
    for (QPushButton* b : {cmdDownLoadGroup, cmdDownLoadAll, cmdDeleteAll, cmdOk, cmdCancel, cmdHelp})
        right->addWidget(b);
    body->addLayout(right);
    // Room for the four rows of three graphs and the folder list.
    ResizeToDesign(this, QSize(1100, 720));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    outer->addWidget(StatusBar1);
    setStatus(Hint);

    connect(drvDirectory, &QTreeView::clicked, this, [this](const QModelIndex& i) { setFolder(m_dirs->filePath(i)); });
    // tabBarClicked also comes for the tab already current, so clicking it reads the group again,
    // and it gives -1 for a click beside the tabs. Setting the index in code does not raise it, so
    // FormLoad can fill the bar without starting a read.
    connect(tbsWaveforms, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0)
            tbsWaveforms_Click(i);
    });
    connect(cmdDownLoadGroup, &QPushButton::clicked, this, &frmWaveLibrary::cmdDownLoadGroup_Click);
    connect(cmdDownLoadAll, &QPushButton::clicked, this, &frmWaveLibrary::cmdDownLoadAll_Click);
    connect(cmdDeleteAll, &QPushButton::clicked, this, &frmWaveLibrary::cmdDeleteAll_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmWaveLibrary::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWaveLibrary::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(235); });
}

void frmWaveLibrary::FormLoad()
{
    // Has to come first: the graphs are set up with this value, and ShowGroup scales the samples
    // by it.
    PeakVolts = wavewin::PeakVolts(wavewin::HighRangeForHarmonics());
    for (int k = 0; k < wavelib::SlotCount; ++k) {
        wavegraph::SetUpPeriodGraph(*Pego1[k], PeakVolts);
        Pego1[k]->setTitle("Wave_" + QString::number(k));
        auto* zoom = new GraphZoom(*Pego1[k], [this, k] { wavegraph::ShowWholePeriod(*Pego1[k], PeakVolts); });
        Q_UNUSED(zoom);
    }
    for (int g = 1; g <= wavelib::GroupCount; ++g)
        tbsWaveforms->addTab("Group &" + QString::number(g));
    tbsWaveforms->setCurrentIndex(0);
    // A library folder that no longer exists gives way to the program's.
    QString start = gWaveLibDir;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = paths::programFolder();
    // Comes last because it shows the first group at once, which needs the tabs, the graphs and
    // PeakVolts in place.
    setFolder(start);
}

void frmWaveLibrary::setFolder(const QString& folder)
{
    m_folder = QDir::cleanPath(folder);
    gWaveLibDir = m_folder;
    lblFolder->setText(QDir::toNativeSeparators(m_folder));
    showFolderInTree();
    tbsWaveforms->setEnabled(false);
    // The tab stays where it was, so a new folder with fewer files may open on an empty group,
    // which lblNoFiles then explains. The max covers -1, the index of a bar without tabs.
    ShowGroup(std::max(0, tbsWaveforms->currentIndex()));
    tbsWaveforms->setEnabled(true);
}

// The folder list shows the path to the library folder opened, the folder
// chosen and its subfolders, the rest of the file system closed.
void frmWaveLibrary::showFolderInTree()
{
    const QModelIndex i = m_dirs->index(m_folder);
    if (!i.isValid())
        return;
    // Opens the folders above it one by one up to the root, since a tree item shows only when its
    // parents are expanded.
    for (QModelIndex up = i.parent(); up.isValid(); up = up.parent())
        drvDirectory->expand(up);
    drvDirectory->expand(i);
    if (drvDirectory->currentIndex() != i)
        drvDirectory->setCurrentIndex(i);
    drvDirectory->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void frmWaveLibrary::tbsWaveforms_Click(int index)
{
    tbsWaveforms->setCurrentIndex(index);
    tbsWaveforms->setEnabled(false);
    ShowGroup(index);
    tbsWaveforms->setEnabled(true);
}

void frmWaveLibrary::ShowGroup(int group)
{
    BusyPointer busy;
    const QStringList files = wavelib::GroupFiles(wavelib::ListFiles(m_folder), group);
    // value() gives an empty string past the end of the list, so unused slots lose the paths of
    // the group shown before. GroupFiles must not return more than SlotCount names, because the
    // loop below indexes the slots by its size.
    for (int slot = 0; slot < wavelib::SlotCount; ++slot)
        SlotFiles[slot] = files.value(slot);
    // From the last slot down, so that gWaveData ends with the group's first file.
    for (int slot = int(files.size()) - 1; slot >= 0; --slot) {
        // Reading goes into a separate buffer, and gWaveData takes it over only on success. After
        // a failure it still holds the last waveform that could be read.
        wavefile::Buffer buffer;
        std::copy(gWaveData.begin(), gWaveData.end(), buffer.begin());
        const wavefile::ReadResult r = wavefile::Read(SlotFiles[slot], buffer);
        std::array<float, wavegraph::Points> volts{};
        if (r.ok) {
            std::copy(buffer.begin(), buffer.end(), gWaveData.begin());
            // Samples are fractions of the peak: with PeakVolts at 400, a sample of 0.5 is drawn
            // at 200. After a failed read volts keeps its initial zeros.
            for (int j = 0; j < wavegraph::Points; ++j)
                volts[j] = gWaveData[j] * PeakVolts;
        } else {
            // An unreadable file shows an empty graph, not another file's waveform.
            dialogs().message(r.error, gAppTitle, MsgIcon::Information);
        }
        Pego1[slot]->setTitle(wavefile::NameFromPath(SlotFiles[slot]));
        wavegraph::ShowPeriod(*Pego1[slot], volts.data());
        Pego1[slot]->setVisible(true);
    }
    setWindowTitle(Caption + wavefile::NameFromPath(files.value(0)));
    for (int slot = int(files.size()); slot < wavelib::SlotCount; ++slot) {
        Pego1[slot]->setVisible(false);
        SlotFiles[slot].clear();
    }
    lblNoFiles->setText(files.isEmpty() ? QStringLiteral("No waveform files (*.abw) for this group in\n")
                                              + QDir::toNativeSeparators(m_folder)
                                        : QString());
    lblNoFiles->setVisible(files.isEmpty());
}

// Unused slots are included as empty strings, so the list has the same length for a full and a
// partly filled group.
QStringList frmWaveLibrary::slotFiles() const { return QStringList(SlotFiles.begin(), SlotFiles.end()); }

void frmWaveLibrary::slotClicked(int slot) { setWindowTitle(Caption + wavefile::NameFromPath(SlotFiles[slot])); }

bool frmWaveLibrary::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress)
        for (int k = 0; k < wavelib::SlotCount; ++k)
            if (watched == Pego1[k]->customPlot())
                slotClicked(k);
    // The press is passed on and not consumed, so the plot still gets it for zooming and the popup
    // menu.
    return QWidget::eventFilter(watched, e);
}

// ---- transfers ----

void frmWaveLibrary::DownloadGroup()
{
    // The transfer works on a copy of gWaveData, which is written back afterwards whatever the
    // outcome. The cancelled flag goes in and comes out the same way, so a cancel in one group is
    // known to the transfer of the next.
    wavefile::Buffer buffer;
    std::copy(gWaveData.begin(), gWaveData.end(), buffer.begin());
    waveregs::LibraryTransfer state;
    state.cancelled = TransferCancelled;
    waveregs::TransferFiles(slotFiles(), wavewin::SourceLinked(), state, buffer,
                            [this](const QString& s) {
                                setStatus(s);
                                // Painted at once, because the transfer runs inside this call and
                                // an ordinary update would wait for the event loop.
                                StatusBar1->repaint();
                            },
                            this);
    std::copy(buffer.begin(), buffer.end(), gWaveData.begin());
    TransferCancelled = state.cancelled;
    // The source's catalog is not read again here.
    setStatus(Hint);
}

void frmWaveLibrary::cmdDownLoadGroup_Click()
{
    // Clears a cancel left from an earlier transfer, which DownloadGroup would otherwise pass on
    // to this one.
    TransferCancelled = false;
    BusyPointer busy;
    DownloadGroup();
}

void frmWaveLibrary::cmdDownLoadAll_Click()
{
    TransferCancelled = false;
    BusyPointer busy;
    for (int g = 0; g < tbsWaveforms->count(); ++g) {
        tbsWaveforms->setEnabled(false);
        // Fills SlotFiles with group g, which DownloadGroup then sends. The current tab is not
        // moved along, so the graphs run ahead of the tab bar during the loop.
        ShowGroup(g);
        DownloadGroup();
        tbsWaveforms->setEnabled(true);
    }
    // Shows the group of the current tab again, since the loop has left the last group in the
    // graphs, in SlotFiles and in gWaveData.
    ShowGroup(tbsWaveforms->currentIndex());
}

void frmWaveLibrary::cmdDeleteAll_Click()
{
    // The first callback shows progress and repaints at once, as in DownloadGroup. The second
    // refreshes the main waveform lists, which a transfer from this window does not do, and puts
    // the hint back.
    waveregs::DeleteAllWaveforms(
        wavewin::SourceLinked(), gModelIndex,
        [this](const QString& s) {
            setStatus(s);
            StatusBar1->repaint();
        },
        [this] {
            waveregs::RefreshMainWaveformLists();
            setStatus(Hint);
        });
}

void frmWaveLibrary::cmdOk_Click()
{
    // Set before close(), which also schedules the deletion of this window; Close and Cancel
    // differ only in this flag.
    gDialogResult = true;
    close();
}

void frmWaveLibrary::cmdCancel_Click()
{
    gDialogResult = false;
    close();
}

void frmWaveLibrary::setStatus(const QString& text) { StatusBar1->showMessage(text); }
QString frmWaveLibrary::status() const { return StatusBar1->currentMessage(); }

#include "frmViewer.h"
#include <core/BusTrace.h>
#include <core/SourceState.h>
#include <core/TraceFile.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

namespace {
// Sizes in pixels (15 twips each).
constexpr int Margin = 8;               // 120 twips around the list
constexpr int ButtonWidth = 81;         // 1215 twips
constexpr int ButtonHeight = 25;        // 375 twips
constexpr int DesignWidth = 400;        // 6000 twips
constexpr int ScreenHeightAllowance = 27;  // 400 twips left free below the window
// The list takes the central area above the button: margin, list, margin,
// button, margin.
constexpr int BelowList = Margin + ButtonHeight + Margin;
}

frmViewer* frmViewer::s_instance = nullptr;

frmViewer* frmViewer::instance(bool create)
{
    if (!s_instance && create)
        new frmViewer();  // registers itself
    return s_instance;
}

void frmViewer::installTraceHook()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QObject::connect(&BusTrace::instance(), &BusTrace::loadRequested, &BusTrace::instance(), [] {
        // Only a widget program has a bus monitor window to load.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            frmViewer::instance(true);
    });
}

namespace {
const bool g_traceHookInstalled = (frmViewer::installTraceHook(), true);
}

frmViewer::frmViewer()
{
    s_instance = this;
    setObjectName(QStringLiteral("frmViewer"));
    setWindowTitle(QStringLiteral("Command Viewer"));
    // A tool window: it never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_list = new QListWidget(central);
    m_list->setObjectName(QStringLiteral("lstCommands"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformItemSizes(true);
    // Lays the items out a batch at a time: a full list of trace lines would
    // otherwise be laid out anew for every line added.
    m_list->setLayoutMode(QListView::Batched);
    m_close = new QPushButton(QStringLiteral("&Close"), central);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->resize(ButtonWidth, ButtonHeight);
    m_list->setGeometry(Margin, Margin, DesignWidth - 2 * Margin, 200);
    connect(m_close, &QPushButton::clicked, this, &frmViewer::cmdClose_Click);

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    auto addItem = [this](QMenu* menu, const char* name, const QString& text, void (frmViewer::*slot)()) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addItem(file, "mnuFSave", QStringLiteral("Save &All"), &frmViewer::mnuFSave_Click);
    addItem(file, "mnuFSOutput", QStringLiteral("&Save Commands"), &frmViewer::mnuFSOutput_Click);
    addItem(file, "mnuFSResponses", QStringLiteral("Save &Responses"), &frmViewer::mnuFSResponses_Click);
    file->addSeparator();
    addItem(file, "mnuFExit", QStringLiteral("&Close"), &frmViewer::mnuFExit_Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    addItem(edit, "mnuECopy", QStringLiteral("&Copy Selection"), &frmViewer::mnuECopy_Click);
    addItem(edit, "mnuEClear", QStringLiteral("Cl&ear All"), &frmViewer::mnuEClear_Click);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("mnuView"));
    // Each View item toggles its check mark and sets its filter to match.
    m_viewCommands = view->addAction(QStringLiteral("Show &Commands"));
    m_viewCommands->setObjectName(QStringLiteral("mnuVCommands"));
    m_viewResponses = view->addAction(QStringLiteral("Show &Response"));
    m_viewResponses->setObjectName(QStringLiteral("mnuVResponse"));
    for (QAction* a : {m_viewCommands, m_viewResponses}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(m_viewCommands, &QAction::triggered, this, [](bool on) { gMonitorCommands = on; });
    connect(m_viewResponses, &QAction::triggered, this, [](bool on) { gMonitorResponses = on; });

    BusTrace& trace = BusTrace::instance();
    connect(&trace, &BusTrace::lineAdded, this, &frmViewer::addLine);
    connect(&trace, &BusTrace::cleared, m_list, &QListWidget::clear);

    Form_Load();
}

frmViewer::~frmViewer()
{
    if (s_instance == this) {
        s_instance = nullptr;
        BusTrace::instance().unload();
    }
}

void frmViewer::Form_Load()
{
    // Top right of the screen, as tall as the screen less a strip at the bottom.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        resize(DesignWidth, qMax(1, s.height() - ScreenHeightAllowance));
        move(s.x() + s.width() - frameGeometry().width(), s.y());
    }
    // Loading empties the list and switches both view filters on.
    BusTrace& trace = BusTrace::instance();
    if (!trace.loaded())
        trace.load();
    gMonitorCommands = true;
    gMonitorResponses = true;
    reloadLines();
    Form_Resize();
}

void frmViewer::reloadLines()
{
    m_list->clear();
    m_list->addItems(BusTrace::instance().lines());
    if (m_list->count() > 0)
        m_list->setCurrentRow(m_list->count() - 1, QItemSelectionModel::NoUpdate);
}

void frmViewer::addLine(const QString& line)
{
    m_list->addItem(line);
    // The newest line becomes the current one, so the list scrolls to it,
    // without touching what the operator has selected.
    m_list->setCurrentRow(m_list->count() - 1, QItemSelectionModel::NoUpdate);
}

void frmViewer::Form_Resize()
{
    if (isMinimized())
        return;
    const QWidget* c = centralWidget();
    const int w = c->width();
    const int h = c->height();
    // A window too short for the list keeps the list's height; its width and
    // the button still follow the window.
    const int listHeight = h - Margin - BelowList;
    m_list->setGeometry(Margin, Margin, qMax(0, w - 2 * Margin),
                        listHeight > 0 ? listHeight : m_list->height());
    m_close->move((w - m_close->width()) / 2, h - Margin - m_close->height());
}

void frmViewer::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void frmViewer::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmViewer::closeEvent(QCloseEvent* e)
{
    e->accept();
    unload();
}

void frmViewer::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    BusTrace& trace = BusTrace::instance();
    disconnect(&trace, nullptr, this, nullptr);
    disconnect(&trace, nullptr, m_list, nullptr);
    if (s_instance == this)
        s_instance = nullptr;
    trace.unload();
    hide();
    deleteLater();
}

void frmViewer::cmdClose_Click()
{
    // Closing with the button stops all tracing.
    m_viewCommands->setChecked(false);
    m_viewResponses->setChecked(false);
    gMonitorCommands = false;
    gMonitorResponses = false;
    close();
}

void frmViewer::mnuFExit_Click()
{
    // The filters stay as they are: the next traced line loads the window again.
    close();
}

void frmViewer::saveTrace(int kind)
{
    GetTraceFileName(m_lastFileName, [this, kind](const QString& name) {
        WriteTraceFile(name, kind, BusTrace::instance().lines());
        m_lastFileName = name;
    });
}

void frmViewer::mnuFSave_Click() { saveTrace(TraceAll); }
void frmViewer::mnuFSOutput_Click() { saveTrace(TraceCommandsOnly); }
void frmViewer::mnuFSResponses_Click() { saveTrace(TraceRepliesOnly); }

void frmViewer::mnuECopy_Click()
{
    QString text;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->isSelected())
            text += item->text() + QStringLiteral("\r\n");
    }
    if (text.isEmpty())
        return;
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    cb->setText(text);
}

void frmViewer::mnuEClear_Click() { BusTrace::instance().clear(); }

void frmViewer::mnuVCommands_Click() { m_viewCommands->trigger(); }

void frmViewer::mnuVResponse_Click() { m_viewResponses->trigger(); }

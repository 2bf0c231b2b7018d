/*
 * Keeps one help window for the whole program and shows local help pages in its text browser.
 * instance() creates the window on first use, the constructor and destructor keep the shared
 * pointer in step, and showTopic() loads a page, settles the modality and brings the window to the
 * front. After that the browser follows links by itself, and its history signals switch Back and
 * Forward on and off.
 */
#include "frmHelp.h"
#include "Help.h"
#include <core/SourceState.h>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

frmHelp* frmHelp::s_instance = nullptr;

frmHelp* frmHelp::instance(bool create)
{
    // The constructor stores the pointer itself, so the result of new is not needed; with create
    // false and no window yet the caller gets null.
    if (!s_instance && create)
        new frmHelp();  // registers itself
    return s_instance;
}

frmHelp::frmHelp()
{
    s_instance = this;
    setObjectName(QStringLiteral("frmHelp"));
    // A tool window: it never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_forward = new QPushButton(QStringLiteral("&Forward"), this);
    auto* close = new QPushButton(QStringLiteral("Cl&ose"), this);
    // No page has been visited yet; from here on the browser's history signals change these two
    // buttons.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new QTextBrowser(this);
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    connect(contents, &QPushButton::clicked, this, [this] { cmdContents_Click(); });
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);

    resize(640, 520);
}

frmHelp::~frmHelp()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void frmHelp::showTopic(const QString& pageFile, const QString& windowType)
{
    m_windowType = windowType;
    setWindowTitle(gAppTitle.isEmpty() ? QStringLiteral("Help") : gAppTitle + QStringLiteral(" Help"));
    m_browser->setSource(QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()));
    // Asked from a modal dialog, the help must be modal too, or the dialog
    // would block it; otherwise it stays beside the program's windows.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    // Qt applies a new modality only when a window is shown, so a visible window is hidden first
    // and shown again below.
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

QString frmHelp::currentPage() const
{
    return m_browser->source().toLocalFile();
}

void frmHelp::cmdContents_Click()
{
    // With no file for the contents topic the name is empty and the page on view stays.
    const QString page = HelpTopicFile(0);
    if (!page.isEmpty())
        m_browser->setSource(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()));
}

/*
 * Builds a modal box of caption and value pairs about the program and the workstation, and fills
 * it once while it is being constructed. The constructor creates the widgets and lays them out,
 * then Form_Load collects the facts, turns them into texts and writes those into the labels.
 * Opening through showModal builds a new dialog, so the facts are read again for each opening.
 * Clicks on the icon arrive through an event filter, which reveals two widgets that start hidden.
 */
#include "frmAbout.h"
#include <core/SystemDialogs.h>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include "ModalWindow.h"

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);

    imgApplicationIcon = new QLabel(this);
    imgApplicationIcon->setObjectName(QStringLiteral("imgApplicationIcon"));
    // Without an application icon the style's computer icon stands in, so the label has a picture
    // to click.
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    imgApplicationIcon->setPixmap(icon.pixmap(32, 32));
    imgApplicationIcon->setVisible(false);
    // QLabel has no clicked signal, so the dialog watches the label's events and eventFilter picks
    // out the click.
    imgApplicationIcon->installEventFilter(this);

    lblApplicationName = new QLabel(this);
    lblApplicationName->setObjectName(QStringLiteral("lblApplicationName"));
    QFont big = lblApplicationName->font();
    big.setBold(true);
    // Scales the style's own size, so a 10 point font becomes 13 points.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblApplicationName->setFont(big);

    // Makes an empty value label whose text can be selected with the mouse for copying; Form_Load
    // supplies the text.
    auto value = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblVersion = value("lblVersion");
    lblWinPlatform = value("lblWinPlatform");
    lblWinVer = value("lblWinVer");
    lblWinBuild = value("lblWinBuild");
    lblPCName = value("lblPCName");
    lblUserName = value("lblUserName");
    lblCPU = value("lblCPU");
    lblNoProcessors = value("lblNoProcessors");

    // The hidden picture and author line that a click on the icon reveals.
    imgMonkey = new QLabel(this);
    imgMonkey->setObjectName(QStringLiteral("imgMonkey"));
    imgMonkey->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    imgMonkey->setVisible(false);
    lblAuthor = new QLabel(QStringLiteral("Written by the Torvimo team."), this);
    lblAuthor->setObjectName(QStringLiteral("lblAuthor"));
    lblAuthor->setVisible(false);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmAbout::cmdOk_Click);

    // Icon and title on top, the label/value pairs below, OK at the bottom right.
    auto* top = new QHBoxLayout;
    top->addWidget(imgApplicationIcon);
    top->addWidget(lblApplicationName, 1);

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference, so each call fills the next grid line: the first pair lands in
    // row 0, the eighth in row 7. The order of the calls is the order on screen.
    auto pair = [&](const char* name, const QString& caption, QLabel* v) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
    };
    pair("lblVersionLabel", QStringLiteral("Version:"), lblVersion);
    pair("lblPlatFormLabel", QStringLiteral("Operating System:"), lblWinPlatform);
    pair("lblWinVersionLabel", QStringLiteral("Version:"), lblWinVer);
    pair("lblBuildLabel", QStringLiteral("Build number:"), lblWinBuild);
    pair("lblComputerName", QStringLiteral("Computer name:"), lblPCName);
    pair("lblUserNameLabel", QStringLiteral("User name:"), lblUserName);
    pair("lblCPULabel", QStringLiteral("Processor Type:"), lblCPU);
    pair("lblNoProcessorsLabel", QStringLiteral("No of Processors:"), lblNoProcessors);
    grid->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(imgMonkey);
    bottom->addWidget(lblAuthor);
    // Hidden widgets take no room in a layout, so this stretch keeps OK at the right both before
    // and after the picture and author line appear.
    bottom->addStretch(1);
    bottom->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addSpacing(8);
    main->addLayout(grid);
    main->addStretch(1);
    main->addLayout(bottom);

    // Must come after the labels exist, because Form_Load writes through their pointers, which are
    // null until then.
    Form_Load();
}

void frmAbout::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmAbout(parent), std::move(closed));
}

void frmAbout::Form_Load()
{
    const AboutTexts t = MakeAboutTexts(CollectAboutFacts());
    imgApplicationIcon->setVisible(true);
    lblApplicationName->setText(t.applicationName);
    setWindowTitle(t.caption);
    lblVersion->setText(t.version);
    lblWinPlatform->setText(t.platform);
    lblWinVer->setText(t.osVersion);
    lblWinBuild->setText(t.build);
    lblPCName->setText(t.computerName);
    lblUserName->setText(t.userName);
    lblCPU->setText(t.cpu);
    lblNoProcessors->setText(t.processors);
}

// Takes the same path as closing from the title bar, so the dialog's result is Rejected, not
// Accepted.
void frmAbout::cmdOk_Click() { close(); }

// Nothing here hides the two again, so further clicks change nothing.
void frmAbout::imgApplicationIcon_Click()
{
    imgMonkey->setVisible(true);
    lblAuthor->setVisible(true);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* e)
{
    // Reacts to the release of any mouse button, not just the left one.
    if (watched == imgApplicationIcon && e->type() == QEvent::MouseButtonRelease)
        imgApplicationIcon_Click();
    // The event is passed on rather than consumed, so the label still gets its own handling of the
    // release.
    return QDialog::eventFilter(watched, e);
}

/*
 * Runs the self-test from a modal dialog and shows its outcome in a coloured field, a text box and
 * a status bar. cmdRunSelftest_Click does the whole run in one call: it sets m_running, shows
 * BUSY, waits for RunSelfTest and then fills in the codes and PASS or FAIL. As long as m_running
 * is set, a second run, reject() and the close box are refused, so the dialog is still open when
 * the result arrives.
 */
#include "frmSelfTest.h"
#include <core/SystemDialogs.h>
#include <core/ui/Help.h>
#include <core/ui/ModalWindow.h>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const QColor LightCyan(192, 255, 255);
const QColor PassGreen(0, 255, 0);
const QColor FailRed(255, 0, 0);
}

frmSelfTest::frmSelfTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelfTest"));
    setWindowTitle(QStringLiteral("Internal SeltTest"));
    setModal(true);

    cmdRunSelftest = new QPushButton(QStringLiteral("&Execute"), this);
    cmdRunSelftest->setObjectName(QStringLiteral("cmdRunSelftest"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    lblResult = new QLabel(QStringLiteral("IDLE"), this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the colours given to
    // setResult would not show.
    lblResult->setAutoFillBackground(true);
    lblResult->setFrameShape(QFrame::Panel);
    lblResult->setFrameShadow(QFrame::Sunken);
    lblResult->setMinimumWidth(100);
    QFont bold = lblResult->font();
    bold.setBold(true);
    lblResult->setFont(bold);

    auto* caption = new QLabel(QStringLiteral("Model ID / Error codes:"), this);
    caption->setObjectName(QStringLiteral("lblDisplay"));
    txtDisplay = new QPlainTextEdit(this);
    txtDisplay->setObjectName(QStringLiteral("txtDisplay"));
    txtDisplay->setReadOnly(true);
    txtDisplay->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    connect(cmdRunSelftest, &QPushButton::clicked, this, &frmSelfTest::cmdRunSelftest_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSelfTest::cmdHelp_Click);

    // Execute and the result field on top, the text box, Help, the status bar.
    auto* top = new QHBoxLayout;
    top->addWidget(cmdRunSelftest);
    top->addStretch(1);
    top->addWidget(lblResult);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(caption);
    main->addWidget(txtDisplay, 1);
    main->addLayout(buttons);
    main->addWidget(StatusBar1);
    resize(420, 300);

    // Load.
    setResult(QStringLiteral("IDLE"), LightCyan);
    StatusBar1->showMessage(QStringLiteral("Ready..."));
}

void frmSelfTest::showModal(QWidget* parent)
{
    ShowModalWindow(new frmSelfTest(parent));
}

void frmSelfTest::setResult(const QString& text, const QColor& colour)
{
    QPalette pal = lblResult->palette();
    pal.setColor(QPalette::Window, colour);
    // Fixed black, since the palette's own text colour may be a light one, hard to read on cyan or
    // green.
    pal.setColor(QPalette::WindowText, Qt::black);
    lblResult->setPalette(pal);
    lblResult->setText(text);
}

void frmSelfTest::cmdRunSelftest_Click()
{
    if (m_running)
        return;
    m_running = true;
    cmdRunSelftest->setEnabled(false);
    setResult(QStringLiteral("BUSY"), LightCyan);
    txtDisplay->clear();
    StatusBar1->showMessage(QStringLiteral("Selftest in progress, please wait."));

    // Progress texts go to the status bar, where the last one stays after the run. The lambda uses
    // this dialog, which therefore must not be destroyed before the call returns.
    const SelfTestResult r = RunSelfTest([this](const QString& s) { StatusBar1->showMessage(s); });
    // replace() edits in place and r is const, so it works on a copy.
    txtDisplay->setPlainText(QString(r.display).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (r.passed)
        setResult(QStringLiteral("PASS"), PassGreen);
    else
        setResult(QStringLiteral("FAIL"), FailRed);

    cmdRunSelftest->setEnabled(true);
    m_running = false;
}

void frmSelfTest::reject()
{
    // Escape comes here without a close event, so this check is needed besides the one in
    // closeEvent().
    if (m_running)
        return;
    QDialog::reject();
}

void frmSelfTest::closeEvent(QCloseEvent* e)
{
    if (m_running) {
        // A close event counts as accepted unless told otherwise; ignore() keeps the window open.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmSelfTest::cmdHelp_Click() { ShowHelpTopic(910); }

/*
 * Shows the output check of one phase in a grid, lets the operator abort it and prints the result.
 * A click on a phase tab or on the Acquire button asks for confirmation and then runs the check,
 * which fills the grid through hooks. The run blocks inside startCheck while clicks and a close
 * can still arrive, so m_busy tells the handlers that a check is under way and m_abort carries the
 * operator's wish to stop into it. Printing reads the grid's texts back, so the report holds what
 * the window shows.
 */
#include "frmCalCheck.h"
#include <core/LinkHealth.h>
#include "CalWindowParts.h"
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/GridPrint.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <core/InputHold.h>

using namespace cal;

namespace {
constexpr int GridRows = 32;  // covers the most steps of any range (300 V / 10 V)
}

frmCalCheck::frmCalCheck(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCalCheck"));
    setWindowTitle(QStringLiteral("Source Output Check"));
    // Closing this window must not count towards ending the program when the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    build();
    tbsPhase->addTab(QStringLiteral("Phase &A"));
    // Without a tab for phase B, phase C sits at tab index 1; SelectedPhase turns that back into
    // phase index 2.
    if (!IsSplitPhase(gModelIndex))
        tbsPhase->addTab(QStringLiteral("Phase &B"));
    tbsPhase->addTab(QStringLiteral("Phase &C"));
    m_busy = false;
    // This signal comes from the operator's clicks alone, so setting the tab in code starts no
    // check, while a click on the tab already selected starts one again.
    connect(tbsPhase, &QTabBar::tabBarClicked, this, &frmCalCheck::tbsPhase_Click);
}

void frmCalCheck::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    tbsPhase = new QTabBar(this);
    tbsPhase->setObjectName(QStringLiteral("tbsPhase"));
    top->addWidget(tbsPhase, 1);
    calwin::AddOutputIndicator(this, top);
    outer->addLayout(top);
    grdCalCheck = new QTableWidget(GridRows, 6, this);
    grdCalCheck->setObjectName(QStringLiteral("grdCalCheck"));
    grdCalCheck->setHorizontalHeaderLabels({QStringLiteral("V prog."), QStringLiteral("V meas."), QStringLiteral("Delta"),
                                            QStringLiteral("% of FS"), QStringLiteral("Irms (A)"), QStringLiteral("P (kW)")});
    grdCalCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCalCheck->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCalCheck->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdCalCheck->setMinimumSize(520, 360);
    outer->addWidget(grdCalCheck, 1);
    auto* buttons = new QHBoxLayout;
    cmdTest = new QPushButton(QStringLiteral("Acquir&e"), this);
    MarkRunStop(cmdTest);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdPrint);
    buttons->addStretch();
    buttons->addWidget(cmdHelp);
    outer->addLayout(buttons);
    StatusBar1 = calwin::MakeStatusBar(this, QStringLiteral("Ready..."));
    outer->addWidget(StatusBar1);
    connect(cmdTest, &QPushButton::clicked, this, &frmCalCheck::cmdTest_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmCalCheck::cmdPrint_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(169); });
}

void frmCalCheck::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Form_Activate();
}

// Every time the operator comes back to the window: the output mode and the
// phase mode may have changed meanwhile.
void frmCalCheck::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The event also arrives when the window loses activation, hence the second test.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmCalCheck::Form_Activate()
{
    tbsPhase->setVisible(gThreePhase != PhaseMode::Single);
    grdCalCheck->horizontalHeaderItem(4)->setText(gOutputMode == OutputMode::Dc ? QStringLiteral("Idc (A)")
                                                                                 : QStringLiteral("Irms (A)"));
    ShowOutputState(this);
}

int frmCalCheck::SelectedPhase() const
{
    // Qt gives -1 when no tab is current, which counts as phase A. On a split-phase source tab 1
    // becomes phase 2 (C); otherwise the tab index is the phase index.
    const int p = std::max(0, tbsPhase->currentIndex());
    return (IsSplitPhase(gModelIndex) && p == 1) ? 2 : p;
}

void frmCalCheck::cmdTest_Click()
{
    // The same button starts and aborts. This branch runs while startCheck is still waiting
    // further up the call stack, so it only leaves its mark and returns.
    if (m_busy) {
        // From the press on only the check's closing step (the voltage set
        // back) reaches the source: the step's readings are refused.
        m_abort = true;
        NoteOperatorAbort();
        return;
    }
    // Drops a request left from an earlier run: a check that ended through refused traffic may
    // never have read the flag.
    m_abort = false;
    startCheck();
}

void frmCalCheck::tbsPhase_Click(int position)
{
    // A click beside the tabs reports -1.
    if (m_busy || position < 0)
        return;
    // The tab is selected first because startCheck takes the phase from it.
    tbsPhase->setCurrentIndex(position);
    m_abort = false;
    startCheck();
}

void frmCalCheck::startCheck()
{
    const int phase = SelectedPhase();
    // Worked out once, so the check runs to the same limit the operator confirmed.
    const double rangeMax = OutputCheckRangeMax();
    if (!ConfirmOutputCheck(phase, rangeMax))
        return;
    m_busy = true;
    // Removes the cells but keeps the headings. Rows left from a longer run would otherwise be
    // printed below the new ones.
    grdCalCheck->clearContents();
    // Locked for the run so that the selected tab keeps naming the phase being measured.
    tbsPhase->setEnabled(false);
    cmdTest->setText(QStringLiteral("Abor&t"));
    OutputCheckHooks h;
    const QChar dc = DisplayDecimalChar();
    h.row = [this, dc](int k, const OutputCheckRow& r) {
        // Steps count from 1 and grid rows from 0, so a plan must not have more steps than
        // GridRows.
        grdCalCheck->selectRow(k - 1);
        // In column order. The four voltage and percentage columns get two decimals, current and
        // power three. The table owns its items and deletes the old one when the second call for a
        // row replaces it.
        const std::optional<double> values[6] = {r.programmed, r.measured, r.delta, r.percentFs, r.current, r.power};
        // Before the step is read only its programmed voltage shows; a
        // reading that did not come shows "n/a".
        for (int c = 0; c < (r.read ? 6 : 1); ++c)
            grdCalCheck->setItem(k - 1, c,
                                 new QTableWidgetItem(values[c] ? numtext::formatMask(*values[c], QLatin1String(c < 4 ? "##0.00" : "##0.000"), dc)
                                                                : QStringLiteral("n/a")));
    };
    h.status = [this](const QString& t) { StatusBar1->showMessage(t); };
    // Reading clears the request, so one press stops one run.
    h.abortRequested = [this] {
        const bool a = m_abort;
        m_abort = false;
        return a;
    };
    h.outputChanged = [this] { ShowOutputState(this); };
    // Returns only when the check has ended, and its hooks use this window, so the window has to
    // outlive the call.
    RunOutputCheck(phase, gOutputMode, rangeMax, gFrequency, h);
    tbsPhase->setEnabled(true);
    cmdTest->setText(QStringLiteral("Acquir&e"));
    m_busy = false;
}

namespace {
QString reportName() { return gAppTitle + " Output Check Report"; }
}  // namespace

// The printer arrives through a callback, and a null one ends the action without a message.
void frmCalCheck::cmdPrint_Click()
{
    ChooseReportPrinter(reportName(), [this](std::shared_ptr<QPrinter> printer) {
        if (!printer)
            return;
        QString error;
        if (!PrintReport(*printer, &error))
            dialogs().message(error, gAppTitle, MsgIcon::Information);
    });
}

bool frmCalCheck::PrintReport(QPrinter& printer, QString* error)
{
    GridPrintJob job;
    job.jobName = reportName();
    job.cancelText = QStringLiteral("Printing Output Check Report - Click Cancel to quit");
    job.header = OutputCheckHeader(gOutputMode, SelectedPhase());
    job.footer = OutputCheckFooter(GeneralDateTime(programClock().now()));
    for (int c = 0; c < 6; ++c)
        job.columnHeadings << grdCalCheck->horizontalHeaderItem(c)->text();
    for (int r = 0; r < grdCalCheck->rowCount(); ++r) {
        QStringList row;
        bool any = false;
        for (int c = 0; c < 6; ++c) {
            const QTableWidgetItem* it = grdCalCheck->item(r, c);
            row << (it ? it->text() : QString());
            any = any || (it && !it->text().isEmpty());
        }
        // Rows fill from the top, so the first one without text ends the report. A check aborted
        // while step 4 was being measured prints three full rows and a fourth with only its
        // programmed voltage.
        if (!any)
            break;
        job.rows << row;
    }
    job.marginsInch = QMarginsF(0.5, 1.0, 0.5, 1.0);
    return PrintGrid(printer, job, error);
}

void frmCalCheck::closeEvent(QCloseEvent* e)
{
    // A close during the check is its way out: the check's Abort, its
    // closing step, and the window goes once the check has unwound (the
    // registry's close path keeps it until then).
    if (m_busy) {
        // The flag ends the loop between steps and the note below cuts short the step in progress.
        m_abort = true;
        NoteOperatorAbort();
    }
    e->accept();
}

/*
 * Shows the DO-160 DC ripple test window and passes the operator's actions on to the `test`
 * object, which holds the run itself. The constructor builds the controls, connects them and then
 * loads the test's phase states; the first showing activates the test. Start copies the options
 * into `test` before starting it, and closing is allowed only when `test` agrees. The set and show
 * methods at the end change what the window displays, moving the keyboard focus where a control is
 * about to be disabled.
 */
#include "frmDCRipple.h"
#include <core/ui/SourceDoor.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <core/InputHold.h>
#include <core/ui/RunFocus.h>
#include <core/ui/RelayButtons.h>

frmDCRipple::frmDCRipple(QWidget* parent) : ClosingDialog(parent)
{
    setObjectName("frmDCRipple");
    setWindowTitle("DO160 DC Ripple Test (18.3.1)");
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);

    fraSettings = new QGroupBox("Settings:", this);
    fraSettings->setObjectName("fraSettings");
    auto* settings = new QVBoxLayout(fraSettings);
    // Voltage and category each get a group box of their own because Qt makes radio buttons with
    // the same parent exclude each other. Under one parent, choosing a category would clear the
    // voltage.
    auto* volts = new QGroupBox(fraSettings);
    auto* voltsLay = new QVBoxLayout(volts);
    for (const char* t : {"28 Vdc", "14 Vdc"}) {
        auto* b = new QRadioButton(t, volts);
        // The list size before the append is the button's index, so the names run optVDCNom(0),
        // optVDCNom(1). readSelections relies on the same order, with 28 V first.
        b->setObjectName(QString("optVDCNom(%1)").arg(optVDCNom.size()));
        voltsLay->addWidget(b);
        optVDCNom << b;
    }
    optVDCNom[0]->setChecked(true);
    settings->addWidget(volts);
    auto* cat = new QGroupBox("Category:", fraSettings);
    cat->setObjectName("fraCategory");
    auto* catLay = new QVBoxLayout(cat);
    for (const char* t : {"A(R), Z", "B"}) {
        auto* b = new QRadioButton(t, cat);
        b->setObjectName(QString("optCategory(%1)").arg(optCategory.size()));
        catLay->addWidget(b);
        optCategory << b;
    }
    optCategory[0]->setChecked(true);
    settings->addWidget(cat);
    top->addWidget(fraSettings);

    auto* right = new QVBoxLayout;
    top->addLayout(right);
    auto* phase = new QGroupBox("Ph&ase:", this);
    phase->setObjectName("fraPhase");
    phase->setToolTip("Select phase(s) to modulate");
    auto* phaseLay = new QHBoxLayout(phase);
    for (const char* t : {"A", "B", "C"}) {
        auto* c = new QCheckBox(t, phase);
        c->setObjectName(QString("chkPhase(%1)").arg(chkPhase.size()));
        phaseLay->addWidget(c);
        chkPhase << c;
    }
    chkPhase[0]->setChecked(true);
    right->addWidget(phase);
    auto* relay = new QGroupBox("Output Relay:", this);
    relay->setObjectName("fraOutputRelay");
    auto* relayLay = new QHBoxLayout(relay);
    cmdOutputOn = new QPushButton("On", relay);
    cmdOutputOn->setObjectName("cmdOutputOn");
    cmdOutputOn->setToolTip("Close Output Relay ");
    cmdOutputOff = new QPushButton("Off", relay);
    cmdOutputOff->setObjectName("cmdOutputOff");
    // Off during a run ends it (its question answered Yes): a way out, as
    // Abort is, taken at once inside a wait.
    MarkRunStop(cmdOutputOff);
    cmdOutputOff->setToolTip("Open Output Relay (aborts test in progress)");
    auto* img = new QLabel(QString::fromUtf8("\u25cf"), relay);
    img->setObjectName("imgOutput");
    img->setStyleSheet("color: red;");
    auto* lbl = new QLabel(relay);
    lbl->setObjectName("lblOutput");
    relayLay->addWidget(cmdOutputOn);
    relayLay->addWidget(cmdOutputOff);
    relayLay->addWidget(img);
    relayLay->addWidget(lbl);
    right->addWidget(relay);

    auto* status = new QGroupBox("Test Status:", this);
    status->setObjectName("fraTestStatus");
    auto* statusLay = new QVBoxLayout(status);
    pgbProgressTest = new QProgressBar(status);
    pgbProgressTest->setObjectName("pgbProgressTest");
    pgbProgressTest->setValue(0);
    lblProgressTest = new QLabel("Complete test:", status);
    lblProgressTest->setObjectName("lblProgressTest");
    lblProgressTest->setToolTip("Time elapsed and total test time in days, hours, minutes and seconds");
    statusLay->addWidget(pgbProgressTest);
    statusLay->addWidget(lblProgressTest);
    outer->addWidget(status);

    auto* buttons = new QHBoxLayout;
    cmdStart = new QPushButton("&Start", this);
    cmdStart->setObjectName("cmdStart");
    cmdStart->setToolTip("Start modulation");
    // Start stays off until setStartEnabled(true) is called.
    cmdStart->setEnabled(false);
    cmdAbort = new QPushButton("&Abort", this);
    MarkRunStop(cmdAbort);
    cmdAbort->setObjectName("cmdAbort");
    cmdAbort->setToolTip("Abort modulation in progress");
    for (QPushButton* b : {cmdStart, cmdAbort}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // Start or Abort from another control.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    auto* bar = new QStatusBar(this);
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    statusPanel = new QLabel(bar);
    bar->addWidget(statusPanel, 1);
    outer->addWidget(bar);

    connect(cmdStart, &QPushButton::clicked, this, &frmDCRipple::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &frmDCRipple::cmdAbort_Click);
    // The relay buttons talk to the source: refused at the door beside
    // another window's run (Off in this window's own run is its way out).
    connect(cmdOutputOn, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { test.outputOn(); }));
    connect(cmdOutputOff, &QPushButton::clicked, this, [this] {
        // The door is asked only when this window has no test in progress; the order of the two
        // conditions keeps Off available during its own run.
        if (!test.testInProgress() && ui::SourceDoorRefuses(this))
            return;
        test.outputOff();
    });

    // Loaded after the controls exist and are connected, since the loop below copies the test's
    // phase states into the check boxes.
    test.load();
    for (int k = 0; k < 3; ++k) {
        // A box already ticked stays ticked, so phase A remains selected even when phaseSet[0] is
        // false. B and C start clear and follow the test.
        chkPhase[k]->setChecked(test.phaseSet[size_t(k)] || chkPhase[k]->isChecked());
        chkPhase[k]->setEnabled(test.phaseEnabled[size_t(k)]);
    }
}

QString frmDCRipple::statusText() const { return statusPanel->text(); }

void frmDCRipple::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events also arrive when a hidden window is shown again, so the flag limits activation
    // to the first. It is set before the call so that a show event during activation cannot start
    // a second one.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void frmDCRipple::Form_Activate()
{
    // repaint() draws at once instead of queueing the drawing, so the window is visible in full
    // before activate() begins its work.
    repaint();
    test.activate();
}

// Copies the controls into `test`, and must run before test.start(). This file calls it only from
// Start, so a box changed later does not reach the test until the next start. With neither voltage
// read as 14 V, 28 V is taken.
void frmDCRipple::readSelections()
{
    test.nominal28 = !optVDCNom[1]->isChecked();
    test.categoryB = optCategory[1]->isChecked();
    for (int k = 0; k < 3; ++k) {
        test.phaseSet[size_t(k)] = chkPhase[k]->isChecked();
        test.phaseEnabled[size_t(k)] = chkPhase[k]->isEnabled();
    }
}

void frmDCRipple::cmdStart_Click()
{
    readSelections();
    test.start();
    // Closed (or Escape) inside one of the run's queries' waits: the run
    // has ended and sent its closing steps, the window's own go now.
    if (test.closeOwed())
        close();
}

void frmDCRipple::cmdAbort_Click() { test.abort(); }

void frmDCRipple::closeEvent(QCloseEvent* e)
{
    // The callback lets `test` ask for the close again later, which comes back through this
    // handler. Until closing() returns true the event is ignored and the window stays open.
    if (!test.closing([this] { close(); })) {
        e->ignore();
        return;
    }
    e->accept();
}

void frmDCRipple::setStatus(const QString& text) { statusPanel->setText(text); }
void frmDCRipple::setProgress(int value, int maximum)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: 50 of 100
    // would be lost while the old maximum was 10. It is kept at 1 or more, since a range of 0 to 0
    // turns the bar into a moving busy indicator.
    pgbProgressTest->setMaximum(qMax(1, maximum));
    pgbProgressTest->setValue(value);
}
void frmDCRipple::setProgressText(const QString& text) { lblProgressTest->setText(text); }
// The focus goes to Abort at the start and stays off every control while
// Abort works: never on to a settings box with its text selected.
void frmDCRipple::setStartEnabled(bool on) { SetRunControlEnabled(this, cmdStart, on, cmdAbort); }
void frmDCRipple::setSettingsEnabled(bool on)
{
    // Focus has to move before the frame is disabled, as Qt would otherwise pass it to another
    // control of its own choosing. The phase boxes lie outside fraSettings and are not affected.
    if (!on)
        MoveFocusBeforeDisabling(this, cmdAbort, {fraSettings});
    fraSettings->setEnabled(on);
}
void frmDCRipple::setAbortEnabled(bool on)
{
    // Start is offered as the next focus only when no test is in progress; during a run no target
    // is given.
    SetRunControlEnabled(this, cmdAbort, on, test.testInProgress() ? nullptr : cmdStart);
}

// Only the opposite action is offered: a closed relay leaves Off enabled and On disabled, an open
// one the reverse.
void frmDCRipple::showRelay(bool closed)
{
    cmdOutputOn->setEnabled(!closed);
    cmdOutputOff->setEnabled(closed);
    ui::ColourRelayButtons(cmdOutputOn, cmdOutputOff, closed);
    ShowOutputState(this);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false. Two calls
// with true and one with false leave the wait cursor showing.
void frmDCRipple::setBusyCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

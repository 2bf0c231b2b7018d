#include "frmHighFreqCal.h"
#include <core/ui/SourceDoor.h>
#include "CalWindowParts.h"
#include "HfCalibration.h"
#include <QTimer>
#include <core/LinkHealth.h>
#include <optional>
#include <core/CommandServices.h>
#include <core/HfCalFactors.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <core/ui/EntryKeys.h>
#include <core/ui/RefusedEntries.h>
#include <core/ui/RunFocus.h>
#include <core/InputHold.h>
#include <core/ui/RelayButtons.h>

using namespace cal;

namespace {
QString four(double v) { return numtext::formatMask(v, QStringLiteral("#0.0000"), DisplayDecimalChar()); }
}

frmHighFreqCal::frmHighFreqCal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHighFreqCal"));
    setWindowTitle(QStringLiteral("Calibration - High Frequency Output - Avionics SW"));
    build();
    Form_Load();
}

frmHighFreqCal::~frmHighFreqCal()
{
    // The box losing the focus as the widgets go takes nothing.
    for (QLineEdit* box : txtFHVCoef)
        box->disconnect(this);
}

void frmHighFreqCal::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* fraOutputRelay = new QGroupBox(QStringLiteral("Pwr Output:"), this);
    auto* r = new QHBoxLayout(fraOutputRelay);
    cmdOutputOn = new QPushButton(QStringLiteral("Close Output Relay "), this);
    cmdOutputOff = new QPushButton(QStringLiteral("Open Output Relay (aborts test in progress)"), this);
    MarkRunStop(cmdOutputOff);
    r->addWidget(cmdOutputOn);
    r->addWidget(cmdOutputOff);
    calwin::AddOutputIndicator(this, r);
    outer->addWidget(fraOutputRelay);

    auto* mid = new QHBoxLayout;
    auto* fraAutoCal = new QGroupBox(QStringLiteral("Auto Calibrate:"), this);
    auto* a = new QGridLayout(fraAutoCal);
    txtSetVolt = calwin::Entry(QStringLiteral("txtSetVolt"), QStringLiteral("115.0"), this);
    txtSetFreq = calwin::Entry(QStringLiteral("txtSetFreq"), QStringLiteral("800.0"), this);
    lblMeasVolt = calwin::ValueLabel(QStringLiteral("lblMeasVolt"), QStringLiteral("0.0"), this);
    a->addWidget(new QLabel(QStringLiteral("Voltage:")), 0, 0);
    a->addWidget(txtSetVolt, 0, 1);
    a->addWidget(new QLabel(QStringLiteral("Frequency:")), 1, 0);
    a->addWidget(txtSetFreq, 1, 1);
    a->addWidget(lblMeasVolt, 2, 1);
    cmdAutoCal = new QPushButton(QStringLiteral("Calibrate"), this);
    a->addWidget(cmdAutoCal, 3, 0, 1, 2);
    mid->addWidget(fraAutoCal);

    auto* fraCoef = new QGroupBox(QStringLiteral("Frequency Setting Cal Factors:"), this);
    auto* c = new QGridLayout(fraCoef);
    for (int f = 0; f < 4; ++f) {
        optFreqRange[size_t(f)] = new QRadioButton(QStringLiteral("%1 Hz").arg(500 + 100 * f), this);
        txtFHVCoef[size_t(f)] = calwin::Entry(QStringLiteral("txtFHVCoef(%1)").arg(f), QString(), this, 80);
        c->addWidget(optFreqRange[size_t(f)], f, 0);
        c->addWidget(txtFHVCoef[size_t(f)], f, 1);
        connect(optFreqRange[size_t(f)], &QRadioButton::clicked, this, [this, f] { optFreqRange_Click(f); });
        // Enter takes the box as it stands; leaving it takes a typed text.
        connect(txtFHVCoef[size_t(f)], &QLineEdit::returnPressed, this, [this, f] { txtFHVCoef_Enter(f); });
        OnEntryFinished(txtFHVCoef[size_t(f)], this, [this, f] {
            if (!m_closed && txtFHVCoef[size_t(f)]->isModified())
                txtFHVCoef_Enter(f);
        });
    }
    cmdReset = new QPushButton(QStringLiteral("Reset"), this);
    c->addWidget(cmdReset, 4, 1);
    mid->addWidget(fraCoef);

    fraPhase = new QGroupBox(QStringLiteral("Phas&e:"), this);
    auto* p = new QVBoxLayout(fraPhase);
    for (int k = 1; k <= 3; ++k) {
        optPhs[size_t(k)] = new QRadioButton(QString(QChar('A' + k - 1)), this);
        p->addWidget(optPhs[size_t(k)]);
        connect(optPhs[size_t(k)], &QRadioButton::clicked, this, [this, k] { optPhs_Click(k); });
    }
    optPhs[1]->setChecked(true);
    mid->addWidget(fraPhase);
    outer->addLayout(mid);

    // The relay buttons talk to the source: refused at the door beside
    // another window's run (Off in this window's calibration is its way out).
    connect(cmdOutputOn, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdOutputOn_Click(); }));
    connect(cmdOutputOff, &QPushButton::clicked, this, [this] {
        if (!m_calibrating && ui::SourceDoorRefuses(this))
            return;
        cmdOutputOff_Click();
    });
    connect(cmdAutoCal, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdAutoCal_Click(); }));
    connect(cmdReset, &QPushButton::clicked, this, &frmHighFreqCal::cmdReset_Click);
}

void frmHighFreqCal::Form_Load()
{
    LoadHfCalFactors();
    if (gThreePhase == PhaseMode::Single) {
        fraPhase->setEnabled(false);
        optPhs[2]->setEnabled(false);
        optPhs[3]->setEnabled(false);
    }
    ShowHFFactors(1);
    optFreqRange[3]->setChecked(true);
    optFreqRange_Click(3);
    m_changed = false;
    UpdateOutputState();
}

int frmHighFreqCal::selectedPhase() const
{
    for (int k = 1; k <= 3; ++k)
        if (optPhs[size_t(k)]->isChecked())
            return k;
    return 1;
}

void frmHighFreqCal::ShowHFFactors(int phase)
{
    m_shownPhase = phase;
    for (int f = 0; f < 4; ++f)
        txtFHVCoef[size_t(f)]->setText(four(gHfCalFactors[size_t(f)][size_t(phase)]));
}

void frmHighFreqCal::optPhs_Click(int phase)
{
    // A factor typed for the phase shown goes to that phase first; refused,
    // the phase shown stays.
    if (!takeTypedFactors()) {
        optPhs[size_t(m_shownPhase)]->setChecked(true);
        return;
    }
    optPhs[size_t(phase)]->setChecked(true);
    ShowHFFactors(phase);
}

void frmHighFreqCal::optFreqRange_Click(int index)
{
    txtSetFreq->setText(numtext::formatMask(500 + 100 * index, QStringLiteral("#0.0"), DisplayDecimalChar()));
    m_freqIndex = index;
}

bool frmHighFreqCal::txtFHVCoef_Enter(int index)
{
    QLineEdit* box = txtFHVCoef[size_t(index)];
    float& stored = gHfCalFactors[size_t(index)][size_t(m_shownPhase)];
    const auto taken = TakeHfFactor(box->text(), index, DisplayDecimalChar());
    if (const QString* why = std::get_if<QString>(&taken)) {
        box->setText(four(stored));
        RefuseBoxEntry(box, *why);
        return false;
    }
    // The box shows the factor stored and saved.
    stored = float(std::get<AcceptedEntry>(taken).value);
    box->setText(std::get<AcceptedEntry>(taken).text);
    m_changed = true;
    return true;
}

bool frmHighFreqCal::takeTypedFactors()
{
    for (int f = 0; f < 4; ++f)
        if (txtFHVCoef[size_t(f)]->isModified() && !txtFHVCoef_Enter(f))
            return false;
    return true;
}

void frmHighFreqCal::cmdReset_Click()
{
    const int phase = selectedPhase();
    for (int f = 0; f < 4; ++f)
        gHfCalFactors[size_t(f)][size_t(phase)] = 1.0f;
    ShowHFFactors(phase);
}

void frmHighFreqCal::cmdOutputOn_Click()
{
    SendCommand(0, QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    UpdateOutputState();
}

void frmHighFreqCal::cmdOutputOff_Click()
{
    // Opening the relay aborts a calibration in progress: no reading is
    // taken on the open output.
    std::optional<ClosingSteps> closing;
    if (m_calibrating) {
        NoteOperatorAbort();
        closing.emplace();
    }
    SendCommand(0, QStringLiteral("outp 0"));
    gOutputOn = RelayState::Open;
    UpdateOutputState();
}

void frmHighFreqCal::UpdateOutputState()
{
    const bool on = gOutputOn == RelayState::Closed;
    // The relay button pressed hands the focus to the other one; during a
    // calibration Open takes it (it aborts the calibration), and once
    // pressed leaves it on no control until Calibrate is back.
    if (on) {
        SetRunControlEnabled(this, cmdOutputOff, true, nullptr);
        SetRunControlEnabled(this, cmdOutputOn, false, cmdOutputOff);
    } else {
        cmdOutputOn->setEnabled(true);
        SetRunControlEnabled(this, cmdOutputOff, false, m_calibrating ? nullptr : cmdOutputOn);
    }
    ui::ColourRelayButtons(cmdOutputOn, cmdOutputOff, on);
    ShowOutputState(this);
}

void frmHighFreqCal::cmdAutoCal_Click()
{
    // The boxes are taken as they stand, the focus perhaps still in one:
    // a refused text is told and nothing is sent; so is a factor refused
    // as the press took the focus (its box shows the one stored).
    for (QLineEdit* box : txtFHVCoef)
        if (RefusedAtUse(box))
            return;
    if (!takeTypedFactors())
        return;
    const auto point = TakeHfSetPoint(txtSetVolt->text(), txtSetFreq->text());
    if (const auto* why = std::get_if<QString>(&point)) {
        QApplication::beep();
        dialogs().message(*why, gAppTitle, MsgIcon::Exclamation);
        return;
    }
    // The boxes show what is sent.
    txtSetVolt->setText(std::get<HfSetPoint>(point).volt.text);
    txtSetFreq->setText(std::get<HfSetPoint>(point).freq.text);
    SetRunControlEnabled(this, cmdAutoCal, false, cmdOutputOff);
    m_calibrating = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const HfAutoCalResult r =
        HfAutoCalibrate(selectedPhase(), m_freqIndex, txtSetVolt->text(), txtSetFreq->text(), [this] { UpdateOutputState(); });
    if (r.measured)  // 0 V too: the source gave nothing
        lblMeasVolt->setText(numtext::formatMask(*r.measured, QStringLiteral("#0.00"), DisplayDecimalChar()));
    else if (!r.missing.isEmpty())  // no mean of an incomplete set, nor the last one's
        lblMeasVolt->clear();
    if (r.factor)
        txtFHVCoef[size_t(m_freqIndex)]->setText(four(*r.factor));
    QApplication::restoreOverrideCursor();
    if (!r.message.isEmpty())
        dialogs().message(r.message, gAppTitle, MsgIcon::Information);
    else if (r.factor)
        m_changed = true;
    m_calibrating = false;
    SetRunControlEnabled(this, cmdAutoCal, true, cmdOutputOff);
    // Closed during the calibration: the window goes now that it has ended.
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, [this] { done(*m_closeAfterRun); });
}

void frmHighFreqCal::done(int r)
{
    // Closing aborts a calibration in progress (its 2-s settling wait lets
    // window events through) and closes the window once it has ended.
    if (m_calibrating) {
        NoteOperatorAbort();
        m_closeAfterRun = r;
        return;
    }
    m_closeAfterRun.reset();
    if (!m_closed) {
        // A factor typed and not yet taken counts as typed; a refused one is
        // told, and the window closes with the factors it held.
        takeTypedFactors();
        m_closed = true;
        if (m_changed
            && AskYesNoStep(QStringLiteral("New calibration coefficients were generated. Do you\r\n"
                                                 "wish to save these new coefficients?"),
                                  gAppTitle, MsgIcon::Question, false))
            SaveHfCalFactors();
    }
    QDialog::done(r);
}

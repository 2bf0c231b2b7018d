/*
 * Reads, edits and writes the amplifier gain and phase offset of each phase of the power source.
 * The constructor builds the controls, fills them from the source, measures the phase angles and
 * unlocks the calibration, which done() relocks. A typed entry or slider move is turned into an
 * entry record; unless refused, it updates the box, its remembered text and the source, and sets
 * m_changed. Writes go to the phase currently selected in the source, so a control gaining the
 * focus selects its phase through eventFilter(). m_entries guards the box, slider and selection
 * paths and is shut before the closing session starts.
 */
#include "frmOcjrs.h"
#include <core/ui/RefusedEntries.h>
#include <core/ui/SourceDoor.h>
#include "CalOutput.h"
#include "CalibrationAccess.h"
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

using namespace cal;

// build() has to come first, because Form_Load() fills the boxes, labels and status bar that it
// creates.
frmOcjrs::frmOcjrs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOcjrs"));
    setWindowTitle(QStringLiteral("Zp/Zq Series Output Calibration"));
    build();
    Form_Load();
}

void frmOcjrs::build()
{
    auto* outer = new QVBoxLayout(this);
    setPoint = calwin::MakeSetPointGroup(this, QStringLiteral("115.0"));
    auto* top = new QHBoxLayout;
    top->addWidget(setPoint.fraCalOutSetting, 1);
    auto* ind = new QVBoxLayout;
    auto* indRow = new QHBoxLayout;
    calwin::AddOutputIndicator(this, indRow);
    ind->addLayout(indRow);
    ind->addStretch();
    top->addLayout(ind);
    outer->addLayout(top);

    auto* fraAmpGain = new QGroupBox(QStringLiteral("Amplifier Gain Setting"), this);
    auto* g = new QGridLayout(fraAmpGain);
    g->addWidget(new QLabel(QStringLiteral("Set Points:")), 1, 0);
    auto* fraPhase = new QGroupBox(QStringLiteral("Phase Adjustments"), this);
    auto* ph = new QGridLayout(fraPhase);
    ph->addWidget(new QLabel(QStringLiteral("Offset (\u00B0):")), 1, 0);
    cmdMeasPhase = new QPushButton(QStringLiteral("Measure:"), this);
    ph->addWidget(cmdMeasPhase, 3, 0);
    for (int p = 0; p < 3; ++p) {
        const QString letter(PhaseLetter(p));
        g->addWidget(new QLabel(letter), 0, p + 1, Qt::AlignCenter);
        txtGainSetting[size_t(p)] = calwin::Entry(QStringLiteral("txtGainSetting(%1)").arg(p), QStringLiteral("0"), this);
        // The gain boxes start locked to match the factory option checked further down;
        // optFactorySet_Click(1) opens them.
        txtGainSetting[size_t(p)]->setEnabled(false);
        g->addWidget(txtGainSetting[size_t(p)], 1, p + 1);
        ph->addWidget(new QLabel(letter), 0, p + 1, Qt::AlignCenter);
        txtPhaseOffset[size_t(p)] = calwin::Entry(QStringLiteral("txtPhaseOffset(%1)").arg(p), QStringLiteral("0"), this);
        ph->addWidget(txtPhaseOffset[size_t(p)], 1, p + 1);
        auto* s = new QScrollBar(Qt::Horizontal, this);
        s->setObjectName(QStringLiteral("hscPhaseAdjust(%1)").arg(p));
        s->setRange(-100, 100);
        s->setSingleStep(1);
        s->setPageStep(10);
        s->setMinimumWidth(90);
        // A scroll bar takes no focus of its own: this one does, so that
        // using it selects its phase like the boxes do.
        s->setFocusPolicy(Qt::WheelFocus);
        hscPhaseAdjust[size_t(p)] = s;
        ph->addWidget(s, 2, p + 1);
        lblPhaseMeas[size_t(p)] = calwin::ValueLabel(QStringLiteral("lblPhaseMeas(%1)").arg(p), QString(), this);
        ph->addWidget(lblPhaseMeas[size_t(p)], 3, p + 1);
        for (QWidget* w : {static_cast<QWidget*>(txtGainSetting[size_t(p)]),
                           static_cast<QWidget*>(txtPhaseOffset[size_t(p)]), static_cast<QWidget*>(s)}) {
            // eventFilter() reads this property to learn which phase a focused control belongs to,
            // so a control needs both the property and the filter for its phase to be selected.
            w->setProperty("calPhase", p);
            w->installEventFilter(this);
        }
        // Both commits hang on the gate that done() shuts. Each lambda carries its own p, so a
        // commit knows its phase even though the focus may already be elsewhere.
        m_entries.onFinished(txtGainSetting[size_t(p)], this, [this, p] { GainCommit(p); });
        m_entries.onFinished(txtPhaseOffset[size_t(p)], this, [this, p] { OffsetCommit(p); });
        // valueChanged also fires when code calls setValue(), so the places that merely mirror an
        // offset onto the slider block the signal; otherwise SliderMoved() would write that offset
        // again.
        connect(s, &QScrollBar::valueChanged, this, [this, p](int v) { SliderMoved(p, v); });
    }
    optFactorySet[0] = new QRadioButton(QStringLiteral("Set factory values for standard Zq"), this);
    optFactorySet[1] = new QRadioButton(QStringLiteral("Set custom values"), this);
    // setChecked() emits no clicked signal, so choosing the default here writes no gain to the
    // source.
    optFactorySet[0]->setChecked(true);
    g->addWidget(optFactorySet[0], 2, 0, 1, 4);
    g->addWidget(optFactorySet[1], 3, 0, 1, 4);
    auto* mid = new QHBoxLayout;
    mid->addWidget(fraAmpGain);
    mid->addWidget(fraPhase);
    outer->addLayout(mid);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdHelp);
    outer->addLayout(bottom);
    StatusBar1 = calwin::MakeStatusBar(this, QStringLiteral("Output calibration screen ready..."));
    outer->addWidget(StatusBar1);

    // The set point's buttons talk to the source: refused at the door beside
    // another window's run.
    connect(setPoint.cmdUpdate, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdUpdate_Click(); }));
    connect(setPoint.cmdOutputOff, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdOutputOff_Click(); }));
    connect(cmdMeasPhase, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdMeasPhase_Click(); }));
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(148); });
    for (int k = 0; k < 2; ++k) {
        // The factory values go to the source: beside another window's run
        // the choice is refused at the door and the buttons show what they
        // showed before the press.
        auto* b = optFactorySet[size_t(k)];
        // Qt emits pressed before the check moves and clicked after it, so the state to go back to
        // has to be recorded here.
        connect(b, &QRadioButton::pressed, this, [this] {
            for (size_t i = 0; i < optFactorySet.size(); ++i)
                m_factoryShown[i] = optFactorySet[i]->isChecked();
        });
        connect(b, &QRadioButton::clicked, this, [this, k] {
            if (ui::SourceDoorRefuses(this)) {
                for (size_t i = 0; i < optFactorySet.size(); ++i) {
                    const QSignalBlocker quiet(optFactorySet[i]);
                    // Qt does not uncheck the checked button of an auto-exclusive group, so
                    // exclusivity is lifted during the restore. Example: factory was on and custom
                    // was clicked, leaving {off, on}; the loop checks button 0, then unchecks
                    // button 1, and the pair is {on, off} again.
                    optFactorySet[i]->setAutoExclusive(false);
                    optFactorySet[i]->setChecked(m_factoryShown[i]);
                    optFactorySet[i]->setAutoExclusive(true);
                }
                return;
            }
            optFactorySet_Click(k);
        });
    }
}

void frmOcjrs::status(const QString& text) { StatusBar1->showMessage(text); }

// Runs once the controls exist. The readings are taken before the unlock, and m_changed is cleared
// after them so that loading does not count as a calibration change. The status bar holds one
// message at a time, so unlock errors, shown last, replace the text about a missing reading.
void frmOcjrs::Form_Load()
{
    // Outside three-phase mode the controls of phases 1 and 2 are locked, and phase 0 alone stays
    // usable.
    if (gThreePhase != PhaseMode::Three)
        for (int p = 1; p < 3; ++p) {
            txtGainSetting[size_t(p)]->setEnabled(false);
            txtPhaseOffset[size_t(p)]->setEnabled(false);
            hscPhaseAdjust[size_t(p)]->setEnabled(false);
        }
    ShowOutputState(this);
    ReadOutputCalCoefficients();
    MeasurePhaseAngles();
    m_changed = false;
    if (calwin::AnyPhaseEmpty(txtGainSetting) || calwin::AnyPhaseEmpty(txtPhaseOffset)
        || calwin::AnyPhaseEmpty(lblPhaseMeas))
        status(MissingReadingText());
    const QString errors = UnlockAtLoad();
    // The relock is owed even when the unlock reported errors; done() settles it.
    m_relock.owe();
    if (!errors.isEmpty())
        status(errors.trimmed());
}

void frmOcjrs::ReadOutputCalCoefficients()
{
    for (int p : CalPhaseLoop()) {
        const OutputCoefficients c = ReadOutputCoefficients(p);
        if (gInterfaceType == LinkKind::None) {
            const QSignalBlocker b(optFactorySet[0]);
            optFactorySet[0]->setChecked(true);
        }
        txtGainSetting[size_t(p)]->setText(c.gain);
        txtPhaseOffset[size_t(p)]->setText(c.offset);
        // The text just read becomes what a refused entry falls back to, so it has to be kept in
        // step with the box here and at each later write.
        m_gainShown[size_t(p)] = c.gain;
        m_offsetShown[size_t(p)] = c.offset;
        // An offset that did not come leaves the slider where it is.
        const OffsetEntry shown = ParseOffsetEntry(c.offset, p);
        if (!shown.refused) {
            const QSignalBlocker b(hscPhaseAdjust[size_t(p)]);
            hscPhaseAdjust[size_t(p)]->setValue(shown.slider);
        }
    }
}

void frmOcjrs::MeasurePhaseAngles()
{
    for (int p : CalPhaseLoop())
        lblPhaseMeas[size_t(p)]->setText(MeasurePhaseAngle(p));
}

// Sends the set point typed in the boxes. A bad frequency or voltage puts the default back in its
// box and returns without refreshing the output indicator. A refusal by the source is reported and
// then falls through to the refresh, since the indicator should follow gOutputOn in that case too.
void frmOcjrs::cmdUpdate_Click()
{
    if (!calwin::AcceptSetPoints(setPoint))
        return;
    switch (ProgramSetPoint(setPoint.txtFreq->text(), setPoint.txtVolt->text(), setPoint.optCalRange[1]->isChecked())) {
    case SetPointResult::BadFrequency:
        QApplication::beep();
        setPoint.txtFreq->setText(calwin::Shown(QStringLiteral("400.0")));
        return;
    case SetPointResult::BadVoltage:
        QApplication::beep();
        setPoint.txtVolt->setText(calwin::Shown(QStringLiteral("115.0")));
        return;
    case SetPointResult::Refused:
        dialogs().message(SetPointErrorText(), gAppTitle, MsgIcon::Critical);
        break;
    case SetPointResult::OutputOn:
        break;
    }
    ShowOutputState(this);
}

void frmOcjrs::cmdOutputOff_Click()
{
    SendCommand(0, QStringLiteral("outp 0"));
    // The output state is recorded as open without asking the source; cmdMeasPhase_Click() relies
    // on this flag to refuse a measurement.
    gOutputOn = RelayState::Open;
    ShowOutputState(this);
}

void frmOcjrs::cmdMeasPhase_Click()
{
    if (gOutputOn != RelayState::Closed) {
        QApplication::beep();
        dialogs().message(PhaseMeasureRefusalText(), gAppTitle, MsgIcon::Information);
        return;
    }
    MeasurePhaseAngles();
    if (calwin::AnyPhaseEmpty(lblPhaseMeas))
        status(MissingReadingText());
}

// Index 0 locks the gain boxes and writes 2600 to the looped phases. Index 1 opens the boxes and
// leaves value empty, which makes the loop below write back the gains the boxes already show.
void frmOcjrs::optFactorySet_Click(int index)
{
    QString value;
    if (index == 0) {
        value = QStringLiteral("2600");
        for (QLineEdit* e : txtGainSetting)
            e->setEnabled(false);
    } else {
        txtGainSetting[0]->setEnabled(true);
        if (gThreePhase == PhaseMode::Three)
            for (QLineEdit* e : txtGainSetting)
                e->setEnabled(true);
        // A gain refused as the press took the focus shows the one it
        // held: no gain is written for it, nor for the other phases.
        for (int p : CalPhaseLoop())
            if (RefusedAtUse(txtGainSetting[size_t(p)]))
                return;
    }
    for (int p : CalPhaseLoop()) {
        if (!value.isEmpty())
            txtGainSetting[size_t(p)]->setText(value);
        // A box the source left empty, or one holding no number, is not
        // written as a gain of 0.
        const GainEntry e = ParseGainEntry(txtGainSetting[size_t(p)]->text(), p);
        if (e.refused) {
            // A refused gain skips its own phase; the loop goes on with the others.
            refuse(txtGainSetting[size_t(p)], m_gainShown[size_t(p)], e.status, e.message);
            continue;
        }
        // The phase must be selected before WriteGain(). Phase 0 also sends the uncoupling, so
        // that the phases take separate values; p = 1 sends "inst:nsel 2", as the source counts
        // from 1.
        SendCommand(0, p == 0 ? QStringLiteral("inst:coup none;:inst:nsel 1") : "inst:nsel " + QString::number(p + 1));
        txtGainSetting[size_t(p)]->setText(e.text);
        m_gainShown[size_t(p)] = e.text;
        WriteGain(e);
        m_changed = true;
    }
}

void frmOcjrs::SelectPhase(int p)
{
    if (m_entries.isOpen())  // the focus coming back after the close question: nothing after the relock
        SelectCalPhase(p);
}

// Handles two kinds of refusal. With an empty message the beep and status text are all, and the
// typed text stays in the box. With a message the held text comes back: typing "abc" over a held
// 2600 shows 2600 again.
void frmOcjrs::refuse(QLineEdit* box, const QString& held, const QString& statusText, const QString& message)
{
    QApplication::beep();
    if (!statusText.isEmpty())
        status(statusText);
    if (message.isEmpty())
        return;
    // Text that is no number: the box shows what it held, and says why.
    box->setText(held);
    box->setModified(false);
    // The message takes the focus from the box: that writes nothing.
    const bool telling = std::exchange(m_telling, true);
    RefuseBoxEntry(box, message);
    m_telling = telling;
}

// Writes a finished gain entry. While a refusal message is up it returns at once, because the
// message taking the focus would otherwise commit the box a second time.
void frmOcjrs::GainCommit(int p)
{
    if (m_telling)
        return;
    const GainEntry e = ParseGainEntry(txtGainSetting[size_t(p)]->text(), p);
    if (e.refused) {
        refuse(txtGainSetting[size_t(p)], m_gainShown[size_t(p)], e.status, e.message);
        return;
    }
    // An accepted entry can still carry a status text: it is announced with a beep and then
    // written, using the text the parser returned and not the one typed.
    if (!e.status.isEmpty()) {
        QApplication::beep();
        status(e.status);
    }
    txtGainSetting[size_t(p)]->setText(e.text);
    m_gainShown[size_t(p)] = e.text;
    WriteGain(e);
    m_changed = true;
}

void frmOcjrs::OffsetCommit(int p)
{
    if (m_telling)
        return;
    const OffsetEntry e = ParseOffsetEntry(txtPhaseOffset[size_t(p)]->text(), p);
    if (e.refused) {
        refuse(txtPhaseOffset[size_t(p)], m_offsetShown[size_t(p)], e.status, e.message);
        return;
    }
    if (!e.status.isEmpty()) {
        QApplication::beep();
        status(e.status);
    }
    txtPhaseOffset[size_t(p)]->setText(e.text);
    m_offsetShown[size_t(p)] = e.text;
    {
        // The slider follows the typed offset silently; the single write is the WriteOffset()
        // below.
        const QSignalBlocker b(hscPhaseAdjust[size_t(p)]);
        hscPhaseAdjust[size_t(p)]->setValue(e.slider);
    }
    WriteOffset(e);
    m_changed = true;
}

// With Qt's default slider tracking, a drag calls this for each value change, and each call writes
// to the source. Box and remembered text follow, so a later refused entry falls back to the
// slider's last offset.
void frmOcjrs::SliderMoved(int p, int value)
{
    if (!m_entries.isOpen())
        return;
    // The value goes to the slider's own phase: selected when the slider
    // took the focus, or here when it moved without having it.
    if (!hscPhaseAdjust[size_t(p)]->hasFocus())
        SelectPhase(p);
    const OffsetEntry e = OffsetFromSlider(value);
    txtPhaseOffset[size_t(p)]->setText(e.text);
    m_offsetShown[size_t(p)] = e.text;
    WriteOffset(e);
    m_changed = true;
}

bool frmOcjrs::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o->property("calPhase").isValid())
        SelectPhase(o->property("calPhase").toInt());
    // The focus event is passed on, so the control still handles it as usual.
    return QDialog::eventFilter(o, e);
}

void frmOcjrs::done(int r)
{
    // The close relocks the calibration: refused at the door beside another
    // window's run, the window stays open; the program's end goes past.
    if (m_entries.isOpen() && !ProgramClosing() && ui::SourceDoorRefuses(this))
        return;
    if (m_entries.isOpen()) {
        // The gate is shut before the session closes, so that a box losing the focus to a question
        // does not write after the relock. It also marks the close as done: a second call skips
        // this block. m_changed tells the session whether anything was written.
        m_entries.shut();
        m_relock.settle();
        CloseCalibrationSession(m_changed);
    }
    QDialog::done(r);
}

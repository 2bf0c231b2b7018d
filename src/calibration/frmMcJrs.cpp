#include "frmMcJrs.h"
#include <core/ui/SourceDoor.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include "CalOutput.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/ui/Help.h>
#include <core/ui/RunFocus.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <reports/ReportHelpers.h>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace cal;

frmMcJrs::frmMcJrs(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMcJrs"));
    setWindowTitle(QStringLiteral("Zp/Zq Series Measurement Calibration"));
    build();
    Form_Load();
}

void frmMcJrs::build()
{
    auto* outer = new QVBoxLayout(this);
    setPoint = calwin::MakeSetPointGroup(this, QStringLiteral("135.0"));
    auto* top = new QHBoxLayout;
    top->addWidget(setPoint.fraCalOutSetting, 1);
    auto* fraDMMCal = new QGroupBox(QStringLiteral("Autocal DMM GPIB #:"), this);
    fraDMMCal->setToolTip(QStringLiteral("Set DMM address to 0 if no DMM on GPIB"));
    auto* d = new QGridLayout(fraDMMCal);
    txtGPIBVolt = calwin::Entry(QStringLiteral("txtGPIBVolt"), QStringLiteral("0"), this, 50);
    txtGPIBVolt->setToolTip(QStringLiteral("DMM for voltage measurement"));
    txtGPIBCurr = calwin::Entry(QStringLiteral("txtGPIBCurr"), QStringLiteral("0"), this, 50);
    txtGPIBCurr->setToolTip(QStringLiteral("DMM for current measurement"));
    txtShuntFactor = calwin::Entry(QStringLiteral("txtShuntFactor"), QStringLiteral("0.0100000"), this, 80);
    d->addWidget(new QLabel(QStringLiteral("Voltage DMM:")), 0, 0);
    d->addWidget(txtGPIBVolt, 0, 1);
    d->addWidget(new QLabel(QStringLiteral("Current DMM:")), 1, 0);
    d->addWidget(txtGPIBCurr, 1, 1);
    d->addWidget(new QLabel(QStringLiteral("Shunt R:")), 2, 0);
    d->addWidget(txtShuntFactor, 2, 1);
    top->addWidget(fraDMMCal);
    auto* ind = new QHBoxLayout;
    calwin::AddOutputIndicator(this, ind);
    top->addLayout(ind);
    outer->addLayout(top);

    auto group = [&](const QString& title, const QString& refRow, const QString& readRow,
                     std::array<QPushButton*, 3>& cmd, std::array<QLineEdit*, 3>& ref, QCheckBox*& manual,
                     QPushButton*& abort, std::array<QLabel*, 3>& readback, std::array<QLabel*, 3>& coef,
                     const char* prefix) {
        auto* box = new QGroupBox(title, this);
        auto* g = new QGridLayout(box);
        g->addWidget(new QLabel(refRow), 2, 0);
        g->addWidget(new QLabel(readRow), 3, 0);
        g->addWidget(new QLabel(QStringLiteral("Coefficients:")), 4, 0);
        for (int p = 0; p < 3; ++p) {
            g->addWidget(new QLabel(QString(PhaseLetter(p))), 0, p + 1, Qt::AlignCenter);
            cmd[size_t(p)] = new QPushButton(QStringLiteral("Calibrate"), this);
            cmd[size_t(p)]->setObjectName(QStringLiteral("cmdCal%1(%2)").arg(QLatin1String(prefix)).arg(p));
            g->addWidget(cmd[size_t(p)], 1, p + 1);
            ref[size_t(p)] = calwin::Entry(QStringLiteral("txtDMM%1(%2)").arg(QLatin1String(prefix)).arg(p),
                                           QStringLiteral("0"), this, 80);
            ref[size_t(p)]->setProperty("calPhase", p);
            ref[size_t(p)]->installEventFilter(this);
            // A typed reference is sent with three decimals: the box shows
            // it so, and text that is no number is refused, the box named.
            RoundEntryBox(ref[size_t(p)], EntryRule{QStringLiteral("##0.000"), {},
                                                    QStringLiteral("Phase %1 ").arg(PhaseLetter(p)) + refRow.chopped(1),
                                                    LoadResString(1477)});
            g->addWidget(ref[size_t(p)], 2, p + 1);
            readback[size_t(p)] = calwin::ValueLabel(QString(), QStringLiteral("0.00"), this);
            g->addWidget(readback[size_t(p)], 3, p + 1);
            coef[size_t(p)] = calwin::ValueLabel(QString(), QStringLiteral("0.00"), this);
            g->addWidget(coef[size_t(p)], 4, p + 1);
        }
        manual = new QCheckBox(QStringLiteral("Manual entry"), this);
        manual->setChecked(true);
        abort = new QPushButton(QStringLiteral("ABORT"), this);
        // Above the row names, where the grid has room: both groups side by
        // side fit a 1024 x 768 screen.
        g->addWidget(manual, 0, 0);
        g->addWidget(abort, 1, 0);
        return box;
    };
    auto* groups = new QHBoxLayout;
    groups->addWidget(group(QStringLiteral("Voltage Measurement:"), QStringLiteral("DMM V Readback:"),
                            QStringLiteral("Source V Readback:"), cmdCalVolt, txtDMMVolt, chkManualVolt, cmdVoltAbort,
                            lblJrMVolt, lblVoltCoef, "Volt"));
    auto* currBox = group(QStringLiteral("Current Measurement:"), QStringLiteral("DMM I Readback:"),
                          QStringLiteral("Source I Readback:"), cmdCalCurr, txtDMMCurr, chkManualCurr, cmdCurrAbort,
                          lblJrMCurr, lblCurrCoef, "Curr");
    auto* cg = static_cast<QGridLayout*>(currBox->layout());
    cg->addWidget(new QLabel(QStringLiteral("1 Phase Mode:")), 5, 0);
    lblMeasCurrSPhase = calwin::ValueLabel(QStringLiteral("lblMeasCurrSPhase"), QStringLiteral("0.00"), this);
    lblMeasCurrSPhase->setToolTip(QStringLiteral("Single phase mode Current measurement calibration coefficient"));
    cg->addWidget(lblMeasCurrSPhase, 5, 1);
    groups->addWidget(currBox);
    outer->addLayout(groups);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    bottom->addWidget(ProgressBar1, 1);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    bottom->addWidget(cmdHelp);
    outer->addLayout(bottom);
    StatusBar1 = calwin::MakeStatusBar(this, QStringLiteral("Measurement calibration screen ready..."));
    outer->addWidget(StatusBar1);

    // The set point's buttons talk to the source: refused at the door beside
    // another window's run.
    connect(setPoint.cmdUpdate, &QPushButton::clicked, this, ui::BehindSourceDoor(this, [this] { cmdUpdate_Click(); }));
    // Off and the aborts are live in this window's calibration; their
    // handlers keep their door beside another window's run.
    ui::ActsBesideARun({setPoint.cmdOutputOff, cmdVoltAbort, cmdCurrAbort});
    connect(setPoint.cmdOutputOff, &QPushButton::clicked, this, [this] {
        if (!m_running && ui::SourceDoorRefuses(this))
            return;
        cmdOutputOff_Click();
    });
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(164); });
    // The aborts stop this window's calibration; in an idle window beside
    // another window's run they are refused at the door.
    for (QPushButton* abort : {cmdVoltAbort, cmdCurrAbort})
        connect(abort, &QPushButton::clicked, this, [this] {
            if (!m_running && ui::SourceDoorRefuses(this))
                return;
            cmdAbort_Click();
        });
    for (int p = 0; p < 3; ++p) {
        connect(cmdCalVolt[size_t(p)], &QPushButton::clicked, this, [this, p] { cmdCal_Click(MeasQuantity::Voltage, p); });
        connect(cmdCalCurr[size_t(p)], &QPushButton::clicked, this, [this, p] { cmdCal_Click(MeasQuantity::Current, p); });
    }
    // A DMM's address: a whole number 0 to 30 as typed, taken when its entry
    // ends and again when a run or the close uses it; anything else is
    // refused, naming the box, and the box shows the address it held.
    RoundEntryBox(txtGPIBVolt, GpibAddressRule(QStringLiteral("Voltage DMM")));
    RoundEntryBox(txtGPIBCurr, GpibAddressRule(QStringLiteral("Current DMM")));
    m_entries.onFinished(txtGPIBVolt, this, [this] { txtGPIB_LostFocus(0); });
    m_entries.onFinished(txtGPIBCurr, this, [this] { txtGPIB_LostFocus(1); });
    // Taken by its rule when its entry ends (refused: said, naming the box,
    // and the box shows the factor it held), then kept for the run.
    RoundEntryBox(txtShuntFactor, ShuntFactorRule());
    m_entries.onFinished(txtShuntFactor, this, [this] { txtShuntFactor_LostFocus(); });

    m_session.hooks.status = [this](const QString& t) { StatusBar1->showMessage(t); };
    m_session.hooks.progress = [this](int v) { ProgressBar1->setValue(v); };
    m_session.hooks.busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}

QList<int> frmMcJrs::activePhases() const { return CalPhaseLoop(); }

void frmMcJrs::EnableCalibrateButtons()
{
    const QList<int> active = activePhases();
    for (int p = 0; p < 3; ++p) {
        cmdCalVolt[size_t(p)]->setEnabled(active.contains(p));
        cmdCalCurr[size_t(p)]->setEnabled(active.contains(p));
    }
}

void frmMcJrs::Form_Load()
{
    const QList<int> active = activePhases();
    for (int p = 0; p < 3; ++p) {
        txtDMMVolt[size_t(p)]->setEnabled(active.contains(p));
        txtDMMCurr[size_t(p)]->setEnabled(active.contains(p));
    }
    EnableCalibrateButtons();
    ShowOutputState(this);
    if (gOutputOn == RelayState::Closed) {
        const QChar dc = DisplayDecimalChar();
        setPoint.txtFreq->setText(numtext::formatMask(gFrequency, QStringLiteral("##0.0"), dc));
        setPoint.txtVolt->setText(numtext::formatMask(gPhaseSettings[0].ACVolt, QStringLiteral("##0.0"), dc));
        setPoint.optCalRange[gVoltRange == VoltRange::High ? 1 : 0]->setChecked(true);
    }
    ReadMeasCalCoefficients();
    LoadCalEquipment(m_session.equipment);
    txtGPIBVolt->setText(QString::number(m_session.equipment.Address[0]));
    txtGPIBCurr->setText(QString::number(m_session.equipment.Address[1]));
    txtShuntFactor->setText(calwin::Shown(m_session.equipment.ShuntFactor));
    chkManualVolt->setChecked(m_session.equipment.Address[0] == 0);
    chkManualCurr->setChecked(m_session.equipment.Address[1] == 0);
    ProgressBar1->setValue(0);
    if (calwin::AnyPhaseEmpty(lblVoltCoef) || calwin::AnyPhaseEmpty(lblCurrCoef) || lblMeasCurrSPhase->text().isEmpty())
        StatusBar1->showMessage(MissingReadingText());
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        StatusBar1->showMessage(errors.trimmed());
}

void frmMcJrs::ReadMeasCalCoefficients()
{
    for (int p : CalPhaseLoop()) {
        if (gInterfaceType != LinkKind::None)
            SendCommand(0, "inst:coup none;nsel " + QString::number(p + 1));
        lblVoltCoef[size_t(p)]->setText(ReadMeasCoefficient(p, MeasQuantity::Voltage));
        lblCurrCoef[size_t(p)]->setText(ReadMeasCoefficient(p, MeasQuantity::Current));
    }
    lblMeasCurrSPhase->setText(ReadSinglePhaseCoefficient(calwin::Shown(QStringLiteral("0.00"))));
}

void frmMcJrs::cmdUpdate_Click()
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
        dialogs().message(LoadResString(1479) + "\r\n" + LoadResString(1480), gAppTitle, MsgIcon::Critical);
        break;
    case SetPointResult::OutputOn:
        break;
    }
    DelayMs(gRelayHoldoff);
    ShowOutputState(this);
}

void frmMcJrs::cmdOutputOff_Click()
{
    SendCommand(0, QStringLiteral("outp 0"));
    gOutputOn = RelayState::Open;
    ShowOutputState(this);
}

void frmMcJrs::cmdAbort_Click() { m_session.requestAbort(); }

void frmMcJrs::cmdCal_Click(MeasQuantity q, int p)
{
    const bool volt = q == MeasQuantity::Voltage;
    const bool manual = volt ? chkManualVolt->isChecked() : chkManualCurr->isChecked();
    // A current read through the shunt takes the shunt factor as its box
    // stands, the focus perhaps still in it; refused, nothing runs.
    if (!volt && !manual && !TakeEntryBox(txtShuntFactor))
        return;
    // A typed reference as the box stands, the focus perhaps still in it:
    // through its rule, so the run sends what the box then shows.
    if (manual && !TakeEntryBox(volt ? txtDMMVolt[size_t(p)] : txtDMMCurr[size_t(p)]))
        return;
    // The DMM read is the one at the address its box shows, the focus
    // perhaps still in it; refused, no instrument is asked anything.
    if (!manual && !takeAddress(volt ? 0 : 1))
        return;
    // The buttons come back on every way out of the run.
    m_running = true;
    struct Restore {
        frmMcJrs* w;
        ~Restore()
        {
            w->m_running = false;
            w->EnableCalibrateButtons();
            w->ProgressBar1->setValue(0);
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
        }
    } restore{this};
    // The focus goes to the calibration's ABORT, not on to a reference box.
    MoveFocusBeforeDisabling(this, volt ? cmdVoltAbort : cmdCurrAbort,
                             {cmdCalVolt[0], cmdCalVolt[1], cmdCalVolt[2], cmdCalCurr[0], cmdCalCurr[1], cmdCalCurr[2]});
    for (int k = 0; k < 3; ++k) {
        cmdCalVolt[size_t(k)]->setEnabled(false);
        cmdCalCurr[size_t(k)]->setEnabled(false);
    }
    m_session.equipment.ShuntFactor = txtShuntFactor->text();
    QLineEdit* ref = volt ? txtDMMVolt[size_t(p)] : txtDMMCurr[size_t(p)];
    m_session.hooks.showReference = [ref](const QString& t) { ref->setText(t); };
    const MeasCalSession::Result r = m_session.run(p, q, manual, ref->text());
    if (r == MeasCalSession::Result::Refused)
        return;
    (volt ? lblVoltCoef : lblCurrCoef)[size_t(p)]->setText(m_session.coefficient());
    (volt ? lblJrMVolt : lblJrMCurr)[size_t(p)]->setText(m_session.readback());
}

void frmMcJrs::SelectPhase(int p)
{
    if (m_entries.isOpen())  // the focus coming back after the close question: nothing after the relock
        SendCommand(0, "inst:coup none;:inst:nsel " + QString::number(p + 1));
}

bool frmMcJrs::takeAddress(int slot, AtClose closing)
{
    QLineEdit* box = slot == 0 ? txtGPIBVolt : txtGPIBCurr;
    const std::optional<double> a = closing == AtClose::Yes ? TakeEntryBoxInForce(box) : TakeEntryBox(box);
    if (a)
        m_session.equipment.Address[size_t(slot)] = int(*a);
    return a.has_value();
}

void frmMcJrs::txtGPIB_LostFocus(int slot)
{
    // The box's rule has taken the entry or put back the address it held.
    QLineEdit* box = slot == 0 ? txtGPIBVolt : txtGPIBCurr;
    const auto r = TakeEntry(box->text(), GpibAddressRule(QString()), DisplayDecimalChar());
    if (const AcceptedEntry* a = std::get_if<AcceptedEntry>(&r))
        m_session.equipment.Address[size_t(slot)] = int(a->value);
}

void frmMcJrs::txtShuntFactor_LostFocus()
{
    // The box's rule has taken the entry or put back the factor it held.
    if (std::holds_alternative<AcceptedEntry>(TakeEntry(txtShuntFactor->text(), ShuntFactorRule(), DisplayDecimalChar())))
        m_session.equipment.ShuntFactor = txtShuntFactor->text();
}

bool frmMcJrs::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && o->property("calPhase").isValid())
        SelectPhase(o->property("calPhase").toInt());
    return QDialog::eventFilter(o, e);
}

void frmMcJrs::done(int r)
{
    // A close during a run stops the run first; the close goes on once the
    // run has ended (asked again meanwhile, it is the same close), so the
    // relock follows the run's closing steps and nothing comes after it.
    if (m_running) {
        cmdAbort_Click();
        if (!m_closeAfterRun) {
            m_closeAfterRun = true;
            WhenNoRunInProgress(this, [this, r] {
                m_closeAfterRun = false;
                done(r);
            });
        }
        return;
    }
    // The close relocks the calibration: beside another window's run it is
    // refused at the door and the window stays open until the operator
    // closes it after the run. The program's end is the way past.
    if (m_entries.isOpen() && !ProgramClosing() && ui::SourceDoorRefuses(this))
        return;
    if (m_entries.isOpen()) {
        // The shunt factor as its box stands, the focus perhaps still in
        // it; refused (said, naming the box), the factor it held is kept.
        // One refused before keeps it without a second word.
        TakeEntryBoxInForce(txtShuntFactor);
        m_entries.shut();
        // The addresses likewise: a refused one keeps the address held.
        takeAddress(0, AtClose::Yes);
        takeAddress(1, AtClose::Yes);
        CalEquipmentRec& e = m_session.equipment;
        // The settings keep "." whatever the workstation's notation.
        const auto shunt = TakeEntry(txtShuntFactor->text(), ShuntFactorRule(), DisplayDecimalChar());
        if (const AcceptedEntry* a = std::get_if<AcceptedEntry>(&shunt))
            e.ShuntFactor = StoredEntryText(a->value, ShuntFactorRule());
        SaveCalEquipment(e);
        m_session.settleRelock();
        CloseCalibrationSession(m_session.changed());
    }
    QDialog::done(r);
}

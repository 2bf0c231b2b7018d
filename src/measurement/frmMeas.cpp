/*
 * Builds the measurement window in code, keeps its tick boxes consistent with each other and with
 * the source's mode, and runs a single pass or a repeating cycle. Construction goes build,
 * connectHandlers, Form_Load, so restoring the stored settings already drives the click handlers.
 * cmdMeas_Click calls MeasData, which turns the boxes (or an open log's form) into a PassSetup,
 * runs m_pass with this window as its PassView and adds the resulting line to the log. gIdle is
 * the shared stop request, m_busy counts handlers still on the stack, and unload with leaveHandler
 * puts off deletion until that count is back at zero.
 */
#include "frmMeas.h"
#include "MeasurementCycle.h"
#include "MeasurementState.h"
#include <core/ui/SourceDoor.h>
#include "MeasurementWindows.h"
#include "ReadoutTable.h"
#include "frmLogger.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/Captions.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <core/ui/RunFocus.h>
#include <core/ui/frmGuiSettings.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <core/InputHold.h>

using namespace meas;

namespace {
// The log interval box's rule: the standard log's interval, named by the
// box's caption.
EntryRule logIntervalRule()
{
    // The range stays whatever the shared rule gives the standard log; only the name is replaced.
    EntryRule r = intervalRule(LogRecord::Standard);
    r.name = QStringLiteral("Log Data every");
    return r;
}
}  // namespace

namespace {
// Design sizes in twips, turned into pixels in ArrangeLineLineFrame. The two heights differ by 705
// twips, the room given to the line-to-line frame.
constexpr int MaxWidthTwips = 7290;
constexpr int HeightWithLineFrame = 6150;
constexpr int HeightWithoutLineFrame = 5445;

// One start text for each readout row, in the order of readoutAt. They are written with "." and
// valueBox converts them, so a new readout needs an entry here at the same position.
const char* const InitialValues[9] = {"0.0", "0.00", "0.0", "0.00", "0.00", "0.00", "0.0", "0.00", "0.00"};
const QColor PhaseColours[3] = {Qt::black, Qt::blue, Qt::red};

// Sets both text roles, so one helper serves labels and check boxes whichever role the style draws
// their text with. The Disabled group is left out on purpose.
void colour(QWidget* w, const QColor& c)
{
    // The disabled look stays the toolkit's grey.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, c);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, c);
    pal.setColor(QPalette::Active, QPalette::ButtonText, c);
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, c);
    w->setPalette(pal);
}

}  // namespace

// The red dot beside a read-out while its query waits. It keeps its place
// and shows or hides the dot by painting alone: a query is marked some 18
// times a second during a log, and a widget shown and hidden for it would
// have its frame laid out and repainted each time. It paints its own
// background, so the frame around it is not painted again with it. Nothing
// is done when the mark does not change.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(8, 8);
        // With this attribute Qt does not clear the background first, so paintEvent has to cover
        // every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    bool isOn() const { return m_on; }
    void setOn(bool on)
    {
        if (on == m_on)
            return;
        m_on = on;
        // Painted at once when it comes on: the query it marks may wait
        // without window events (a GPIB read).
        if (on && isVisible())
            repaint();
        else
            update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Filled before the early return: this is what wipes the dot out once the mark goes off.
        p.fillRect(rect(), palette().window());
        if (!m_on)
            return;
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0x20, 0x20));
        p.drawEllipse(rect());
    }

private:
    bool m_on = false;
};

namespace {

BusyIndicator* indicator(QWidget* parent) { return new BusyIndicator(parent); }

// A read-out starting at `text` ("." as decimal point), shown in the
// workstation's notation. It fills its own background: a new value paints
// the box alone, not the frame around it.
QLabel* valueBox(QWidget* parent, const QString& text)
{
    // Callers pass the text with "." and the label holds it in the display's notation, so code
    // that reads a label back gets the converted form.
    auto* l = new QLabel(numtext::inNotation(text, decimalChar()), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(62);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAutoFillBackground(true);
    return l;
}
}  // namespace

frmMeas::frmMeas(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMeas"));
    // Closing this window must not end the program, even when it is the last one visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    build();
    connectHandlers();
    // Runs after the handlers are connected, since it relies on toggled signals to bring labels
    // and mode into line with the restored ticks.
    Form_Load();
    // What the window shows acts beside any run, its own cycle's too: the
    // phases and readouts shown, the line-to-line frame.
    for (QCheckBox* box : chkPhase)
        ui::ActsBesideARun(box);
    for (QCheckBox* box : chkReadout)
        ui::ActsBesideARun(box);
    ui::ActsBesideARun(chkLLMeas);
}

frmMeas::~frmMeas() = default;

// ----------------------------------------------------------------- layout

void frmMeas::build()
{
    setWindowTitle(QStringLiteral("Measurements"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);

    fraMeas = new QGroupBox(QStringLiteral("Measurements:"), this);
    auto* grid = new QGridLayout(fraMeas);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(1);
    // Column 0 holds the readout boxes. Phase p takes column 1 + 2p for its dot and 2 + 2p for its
    // value, so phase index 1 uses columns 3 and 4, and its header box spans both.
    for (int p = 0; p < 3; ++p) {
        chkPhase[size_t(p)] = new QCheckBox(QStringLiteral("Phase ") + phaseLetter(p), fraMeas);
        colour(chkPhase[size_t(p)], PhaseColours[p]);
        grid->addWidget(chkPhase[size_t(p)], 0, 1 + 2 * p, 1, 2, Qt::AlignRight);
    }
    for (int r = 0; r < ReadoutCount; ++r) {
        auto* box = new QCheckBox(readoutCaption(readoutAt(r), OutputKind::Ac), fraMeas);
        chkReadout[size_t(r)] = box;
        // This row shares its first cell between the tick box and the button that clears the held
        // peak.
        if (readoutAt(r) == Readout::PeakCurrent) {
            auto* row = new QHBoxLayout;
            row->setSpacing(2);
            row->addWidget(box);
            cmdPeakzero = new QPushButton(QStringLiteral("clr"), fraMeas);
            cmdPeakzero->setFixedWidth(30);
            row->addWidget(cmdPeakzero);
            grid->addLayout(row, 1 + r, 0);
        } else {
            grid->addWidget(box, 1 + r, 0);
        }
        for (int p = 0; p < 3; ++p) {
            // The dots are stored flat, phase first: phase 2, readout 2 is element 2 * 9 + 2 = 20
            // of 27. showIndicator uses the same index, while lblValue is indexed readout first.
            shpLed[size_t(p * ReadoutCount + r)] = indicator(fraMeas);
            grid->addWidget(shpLed[size_t(p * ReadoutCount + r)], 1 + r, 1 + 2 * p);
            auto* v = valueBox(fraMeas, QString::fromLatin1(InitialValues[r]));
            colour(v, PhaseColours[p]);
            lblValue[size_t(r)][size_t(p)] = v;
            grid->addWidget(v, 1 + r, 2 + 2 * p);
        }
    }
    lblFreq = new QLabel(QStringLiteral("Freq (Hz):"), fraMeas);
    shpFLed = indicator(fraMeas);
    Freq = valueBox(fraMeas, QStringLiteral("50.0"));
    // Row 10 comes right after the nine readout rows, 1 to 9.
    grid->addWidget(lblFreq, 10, 0);
    grid->addWidget(shpFLed, 10, 1);
    grid->addWidget(Freq, 10, 2);
    top->addWidget(fraMeas, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    cmdOk = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    right->addWidget(cmdOk);
    right->addWidget(cmdCancel);
    right->addWidget(cmdHelp);
    fraMode = new QGroupBox(QStringLiteral("Mo&de:"), this);
    auto* mode = new QVBoxLayout(fraMode);
    mode->setContentsMargins(6, 2, 6, 4);
    mode->setSpacing(2);
    optMode[0] = new QRadioButton(QStringLiteral("Once"), fraMode);
    optMode[1] = new QRadioButton(QStringLiteral("Cycle"), fraMode);
    optMode[0]->setChecked(true);
    cmdMeas = new QPushButton(QStringLiteral("&Meas."), fraMode);
    cmdStop = new QPushButton(QStringLiteral("S&top"), fraMode);
    MarkRunStop(cmdStop);
    cmdStop->setEnabled(false);
    mode->addWidget(optMode[0]);
    mode->addWidget(optMode[1]);
    mode->addWidget(cmdMeas);
    mode->addWidget(cmdStop);
    right->addWidget(fraMode);
    right->addStretch(1);
    chkLLMeas = new QCheckBox(QStringLiteral("V (L-L)"), this);
    right->addWidget(chkLLMeas);
    cmdGuiSettings = new QPushButton(QStringLiteral("Averaging"), this);
    cmdGuiSettings->setToolTip(QStringLiteral("Pop up setting screen for Measurement averaging."));
    right->addWidget(cmdGuiSettings);
    top->addLayout(right);

    fraLLMeas = new QGroupBox(QStringLiteral("Line to Line Voltages:"), this);
    auto* ll = new QHBoxLayout(fraLLMeas);
    ll->setContentsMargins(6, 2, 6, 4);
    const char* const llCaptions[3] = {"Vac (L-L):", "Vab (L-L):", "Vbc (L-L):"};
    for (int k = 0; k < 3; ++k) {
        // The line-to-line boxes share chkReadout with the readouts, as elements 9 to 11. Their
        // order Vac, Vab, Vbc must match the pairs table in UpdateLineLineEnables and the values
        // of LineVoltage, which index the labels.
        chkReadout[size_t(9 + k)] = new QCheckBox(QString::fromLatin1(llCaptions[k]), fraLLMeas);
        lblLineVoltage[size_t(k)] = valueBox(fraLLMeas, QStringLiteral("0.0"));
        ll->addWidget(chkReadout[size_t(9 + k)]);
        ll->addWidget(lblLineVoltage[size_t(k)]);
    }
    outer->addWidget(fraLLMeas);

    fraLog = new QFrame(this);
    fraLog->setFrameShape(QFrame::StyledPanel);
    auto* log = new QGridLayout(fraLog);
    log->setContentsMargins(6, 2, 6, 2);
    log->setVerticalSpacing(1);
    chkLog = new QCheckBox(QStringLiteral("&Log Data every"), fraLog);
    // A placeholder; Form_Load puts the stored interval in its place.
    txtLog = new QLineEdit(QStringLiteral("5"), fraLog);
    txtLog->setFixedWidth(44);
    txtLog->setAlignment(Qt::AlignRight);
    lblLogtime = new QLabel(QStringLiteral("secs to:"), fraLog);
    lblLog = new QLabel(QStringLiteral("Logfile"), fraLog);
    lblLog->setFrameShape(QFrame::StyledPanel);
    lblLog->setMinimumWidth(120);
    cmdLogFileSelect = new QPushButton(QStringLiteral("File..."), fraLog);
    chkOnTop = new QCheckBox(QStringLiteral("&Stay on Top"), fraLog);
    log->addWidget(chkLog, 0, 0);
    log->addWidget(txtLog, 0, 1);
    log->addWidget(lblLogtime, 0, 2);
    log->addWidget(lblLog, 0, 3);
    log->addWidget(cmdLogFileSelect, 0, 4);
    log->addWidget(chkOnTop, 1, 0, 1, 2);
    log->setColumnStretch(3, 1);
    outer->addWidget(fraLog);

    // The state before the settings are restored: everything ticked and
    // enabled, the labels of phase A enabled, the others disabled.
    for (QCheckBox* b : chkReadout)
        b->setChecked(true);
    for (QCheckBox* b : chkPhase)
        b->setChecked(true);
    for (int r = 0; r < ReadoutCount; ++r) {
        lblValue[size_t(r)][1]->setEnabled(false);
        lblValue[size_t(r)][2]->setEnabled(false);
    }
    for (QLabel* l : lblLineVoltage)
        l->setEnabled(false);
}

// The boxes are connected by toggled, not clicked, so a setChecked from Form_Load or Form_Activate
// runs the same rules as the operator's click. toggled comes only on a change: setting a box to
// the state it already has runs nothing.
void frmMeas::connectHandlers()
{
    for (int p = 0; p < 3; ++p)
        connect(chkPhase[size_t(p)], &QCheckBox::toggled, this, [this, p] { chkPhase_Click(p); });
    for (int r = 0; r < 12; ++r)
        connect(chkReadout[size_t(r)], &QCheckBox::toggled, this, [this, r] { chkReadout_Click(r); });
    connect(chkLLMeas, &QCheckBox::toggled, this, &frmMeas::chkLLMeas_Click);
    connect(chkLog, &QCheckBox::toggled, this, &frmMeas::chkLog_Click);
    for (int k = 0; k < 2; ++k)
        connect(optMode[size_t(k)], &QRadioButton::toggled, this, [this, k](bool on) {
            // Switching the mode toggles both buttons, one off and one on; only the one coming on
            // is acted on.
            if (on)
                optMode_Click(k);
        });
    // Whole seconds from 1 to 3600, taken when the entry ends and when the
    // cycle or Close uses it; never corrected key by key ("1,5" on a "."
    // workstation is refused, not read as 15).
    RoundEntryBox(txtLog, logIntervalRule());
    connect(chkOnTop, &QCheckBox::toggled, this, &frmMeas::chkOnTop_Click);
    connect(cmdPeakzero, &QPushButton::clicked, this, &frmMeas::cmdPeakzero_Click);
    connect(cmdLogFileSelect, &QPushButton::clicked, this, &frmMeas::cmdLogFileSelect_Click);
    connect(cmdGuiSettings, &QPushButton::clicked, this, &frmMeas::cmdGuiSettings_Click);
    connect(cmdMeas, &QPushButton::clicked, this, &frmMeas::cmdMeas_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmMeas::cmdStop_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmMeas::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMeas::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMeas::cmdHelp_Click);
}

// ------------------------------------------------------------- load, rules

bool frmMeas::ticked(const QCheckBox* box) const { return box->isChecked(); }
// A box can keep its tick while it is disabled. Such a box must not be measured, so passes ask
// this rather than ticked.
bool frmMeas::takesPart(const QCheckBox* box) const { return box->isEnabled() && box->isChecked(); }

// Phase A can be chosen in every mode. In three-phase mode C is available too, and B unless the
// source is split-phase, which leaves A and C. Only the enabled state changes here; the ticks stay
// as they are.
void frmMeas::applyPhaseAvailability()
{
    chkPhase[0]->setEnabled(true);
    if (threePhaseMode()) {
        chkPhase[2]->setEnabled(true);
        chkPhase[1]->setEnabled(!splitPhaseSource());
    } else {
        chkPhase[1]->setEnabled(false);
        chkPhase[2]->setEnabled(false);
    }
}

void frmMeas::Form_Load()
{
    gMeasBusy = false;
    for (int p = 0; p < 3; ++p)
        chkPhase[size_t(p)]->setText(QStringLiteral("Phase ") + phaseLetter(p));
    // Done before the ticks are restored, because a stored phase is ticked only if its box is
    // enabled.
    applyPhaseAvailability();
    chkReadout[size_t(indexOf(Readout::PhaseAngle))]->setEnabled(true);
    const LogSettingRec& rec = gLogSettings[0];
    for (int r = 0; r < ReadoutCount; ++r) {
        QCheckBox* b = chkReadout[size_t(r)];
        b->setChecked(b->isEnabled() && rec.Readout[size_t(r)]);
    }
    for (int p = 0; p < 3; ++p) {
        QCheckBox* b = chkPhase[size_t(p)];
        b->setChecked(b->isEnabled() && rec.Phase[size_t(p)]);
    }
    // build disabled the labels of B and C while their boxes stood ticked. A phase that stays
    // ticked sends no toggled signal, so its labels have to be enabled here.
    for (int p = 1; p < 3; ++p)
        SetPhaseReadoutsEnabled(p, takesPart(chkPhase[size_t(p)]));
    // Coming on, this box runs chkLog_Click, so a stored log that was enabled also selects Cycle.
    chkLog->setChecked(rec.Enabled);
    showLogInterval();
    showLogName();
    chkLLMeas->setChecked(gShowLineVoltage);
    // Called explicitly because the box starts unticked: when gShowLineVoltage is false no signal
    // comes, and the frame would stay visible.
    ArrangeLineLineFrame();
}

// Fits the window to the source's present output kind. It runs again at each activation, so a mode
// changed elsewhere is taken up when the operator comes back.
void frmMeas::Form_Activate()
{
    applyPhaseAvailability();
    const OutputKind mode = outputKind();
    const bool dc = mode == OutputKind::Dc;
    for (Readout r : {Readout::PhaseAngle, Readout::ApparentPower, Readout::PowerFactor, Readout::PeakCurrent,
                      Readout::CrestFactor}) {
        QCheckBox* b = chkReadout[size_t(indexOf(r))];
        // On DC these AC quantities are disabled and unticked, which also greys their labels
        // through chkReadout_Click. Back on AC they can be ticked again, but the earlier ticks are
        // not restored.
        b->setEnabled(!dc);
        if (dc)
            b->setChecked(false);
    }
    chkReadout[0]->setText(readoutCaption(Readout::Voltage, mode));
    chkReadout[1]->setText(readoutCaption(Readout::Current, mode));
    QCheckBox* offset = chkReadout[size_t(indexOf(Readout::DcOffset))];
    if (dc)
        Freq->setText(QStringLiteral("DC"));
    else
        Freq->setText(numtext::formatMask(gFrequency, QStringLiteral("###0.0"), decimalChar()));
    // The DC offset is a readout of its own only for combined AC and DC output; on pure AC or pure
    // DC its box is unticked.
    if (mode == OutputKind::AcDc) {
        offset->setEnabled(true);
    } else {
        offset->setEnabled(false);
        offset->setChecked(false);
    }
    showLogName();
}

// Names of up to 20 characters are shown whole. Longer ones become "..." and their last 14
// characters, so a 30-character path shows as 17 characters with the file name's end still
// readable.
QString frmMeas::ShortLogName(const QString& fileName)
{
    return fileName.size() < 21 ? fileName : QStringLiteral("...") + fileName.right(14);
}

void frmMeas::showLogName()
{
    lblLog->setText(ShortLogName(gLogSettings[0].FileName));
}

// Disabling covers the phase's whole column, while enabling touches only the rows whose readout is
// ticked. An unticked readout therefore stays grey when its phase comes on.
void frmMeas::SetPhaseReadoutsEnabled(int phase, bool enable)
{
    for (int r = 0; r < ReadoutCount; ++r) {
        QLabel* l = lblValue[size_t(r)][size_t(phase)];
        if (!enable)
            l->setEnabled(false);
        else if (ticked(chkReadout[size_t(r)]))
            l->setEnabled(true);
    }
}

void frmMeas::UpdateLineLineEnables()
{
    // Vac belongs to phases A and C, Vab to A and B, Vbc to B and C.
    static const int pairs[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    const bool voltage = ticked(chkReadout[0]);
    for (int k = 0; k < 3; ++k) {
        // A line voltage needs the voltage readout and both of its phases. With B off, Vab and Vbc
        // are disabled and Vac stays. The ticks are kept, so they count again as soon as the box
        // is enabled.
        const bool on = voltage && takesPart(chkPhase[size_t(pairs[k][0])]) && takesPart(chkPhase[size_t(pairs[k][1])]);
        chkReadout[size_t(9 + k)]->setEnabled(on);
        lblLineVoltage[size_t(k)]->setEnabled(on);
    }
}

void frmMeas::chkPhase_Click(int index)
{
    SetPhaseReadoutsEnabled(index, ticked(chkPhase[size_t(index)]));
    UpdateLineLineEnables();
}

void frmMeas::chkReadout_Click(int index)
{
    if (index >= ReadoutCount)
        return;  // the line-to-line boxes only choose what the pass computes
    const bool on = ticked(chkReadout[size_t(index)]);
    // Labels of unticked phases are left alone; SetPhaseReadoutsEnabled catches up on them when
    // the phase is ticked.
    for (int p = 0; p < 3; ++p) {
        if (!ticked(chkPhase[size_t(p)]))
            continue;
        lblValue[size_t(index)][size_t(p)]->setEnabled(on);
        if (readoutAt(index) == Readout::Voltage)
            UpdateLineLineEnables();
        else if (readoutAt(index) == Readout::PeakCurrent)
            cmdPeakzero->setEnabled(on);
    }
}

void frmMeas::chkLLMeas_Click()
{
    // Takes effect at once in the shared setting, so Cancel does not undo it.
    gShowLineVoltage = ticked(chkLLMeas);
    ArrangeLineLineFrame();
}

void frmMeas::ArrangeLineLineFrame()
{
    const bool show = gShowLineVoltage;
    fraLLMeas->setVisible(show);
    if (show)
        UpdateLineLineEnables();
    // Brings the layout up to date with the frame just shown or hidden, so that minimumSizeHint
    // below measures the new arrangement and not the old one.
    layout()->activate();
    const int designH = (show ? HeightWithLineFrame : HeightWithoutLineFrame) / TwipsPerPixel;
    const QSize least = minimumSizeHint();
    // The design size is a lower bound: with large fonts the layout's own minimum wins and no
    // control is cut off.
    const int h = std::max(designH, least.height());
    const int w = std::max(MaxWidthTwips / TwipsPerPixel, least.width());
    // The operator can make the window smaller, not larger.
    setMaximumSize(w, h);
    // Comes after setMaximumSize, since a resize is held to the maximum in force and the window
    // could not grow for the frame otherwise.
    resize(w, h);
    PositionForm(this);
    UpdateLineLineEnables();
}

// Logging belongs to a cycle: ticking the log selects Cycle, and optMode_Click unticks the log
// when Once is selected. Unticking the log leaves the mode alone, so the two handlers do not chase
// each other.
void frmMeas::chkLog_Click()
{
    if (ticked(chkLog))
        optMode[1]->setChecked(true);
}

void frmMeas::optMode_Click(int index)
{
    if (index == 0)
        chkLog->setChecked(false);
}

void frmMeas::showLogInterval()
{
    // A stored interval outside the box's range comes in at the nearest end.
    const EntryRange range = logIntervalRule().range;
    // With the box's range of 1 to 3600, a stored 0 shows as 1 and a stored 5000 as 3600.
    txtLog->setText(QString::number(std::clamp(gLogSettings[0].Interval, int(range.low), int(range.high))));
}

void frmMeas::chkOnTop_Click()
{
    // Read first, because changing a window flag makes Qt hide the window; without the show below,
    // a visible window would disappear.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, ticked(chkOnTop));
    if (wasVisible)
        show();
}

void frmMeas::cmdPeakzero_Click()
{
    // The reset talks to the source: beside a run the labels keep the hold
    // the source keeps.
    if (ui::SourceDoorRefuses(this))
        return;
    if (!ticked(chkReadout[size_t(indexOf(Readout::PeakCurrent))]))
        return;
    // Every ticked phase, enabled or not.
    QList<int> phases;
    // Gathered once, so that the labels set to zero and the commands sent name the same phases.
    for (int p = 0; p < 3; ++p)
        if (ticked(chkPhase[size_t(p)]))
            phases << p;
    for (int p : phases)
        valueLabel(p, Readout::PeakCurrent)->setText(numtext::inNotation(QStringLiteral("0.0"), decimalChar()));
    for (int p : phases) {
        // Uncouples the phases, selects one and resets its peak, all in one message. The
        // instrument counts phases from 1, so phase index 2 is sent as "nsel 3".
        const QString cmd = QStringLiteral("inst:coup none;:inst:nsel ") + QString::number(p + 1)
                            + QStringLiteral(";:meas:curr:ampl:res");
        if (linkConfigured()) {
            SendCommand(0, cmd);
        } else if (gMonitorCommands) {
            TraceLine(cmd);
            DelayMs(20);
        }
    }
    // Without a link the held peaks live in m_pass, so they are cleared there.
    if (!linkConfigured())
        m_pass.resetSimulatedPeaks();
}

void frmMeas::cmdLogFileSelect_Click()
{
    // The dialog edits the same stored record, so its callback reads interval and name again. An
    // interval typed here but not yet stored is replaced by the stored one.
    frmLogger::showModal(this, [this] {
        showLogInterval();
        showLogName();
    });
}

void frmMeas::cmdGuiSettings_Click() { frmGuiSettings::showModal(this); }

void frmMeas::cmdHelp_Click() { ShowHelpTopic(260); }

void frmMeas::ShowSimulatedTraffic(const QString& command, const QString& reply, double delayMs)
{
    // Command, wait, reply: the order a real exchange would show. The wait is kept even when
    // nothing is traced.
    if (gMonitorCommands)
        TraceLine(command);
    DelayMs(delayMs);
    if (gMonitorResponses) {
        TraceLine(QStringLiteral("<-- ") + reply);
        programClock().processEvents();
    }
}

// ------------------------------------------------------------- the pass

PassSetup frmMeas::passSetup(const MeasurementLog* file) const
{
    // Program state fills the fields that are not set below. What is measured then comes from the
    // log's form if there is one, otherwise from the boxes; the early return keeps the boxes from
    // changing a running log's columns.
    PassSetup s = passSetupFromState();
    if (file && file->form()) {
        // A log's lines keep the columns of its header to its end.
        const LineForm& f = *file->form();
        s.stamp = f.columns.stamp;
        s.decimalChar = f.decimalChar;
        s.separator = f.separator;
        s.phases = f.columns.phases;
        s.readouts = f.columns.readouts;
        s.showLineVoltage = f.columns.lineVoltages;
        s.lineVoltages = f.lineVoltages;
        return s;
    }
    for (int p = 0; p < 3; ++p)
        s.phases[size_t(p)] = takesPart(chkPhase[size_t(p)]);
    for (int r = 0; r < ReadoutCount; ++r)
        s.readouts[size_t(r)] = takesPart(chkReadout[size_t(r)]);
    for (int k = 0; k < 3; ++k)
        s.lineVoltages[size_t(k)] = takesPart(chkReadout[size_t(9 + k)]);
    return s;
}

LineForm frmMeas::lineForm() const
{
    // Passing no log makes passSetup read the boxes. The result is a copy, so later clicks do not
    // alter a form already handed to a log.
    const PassSetup now = passSetup(nullptr);
    LineForm f;
    f.columns.stamp = now.stamp;
    f.columns.phases = now.phases;
    f.columns.readouts = now.readouts;
    f.columns.lineVoltages = now.showLineVoltage;
    f.lineVoltages = now.lineVoltages;
    f.decimalChar = now.decimalChar;
    f.separator = now.separator;
    return f;
}

// Runs one pass and returns false only when its log line could not be written; a pass that yields
// no line still returns true. Within a cycle it is called from cmdMeas_Click, so m_busy stands at
// 2 here and the leaveHandler below cannot release the window under its caller.
bool frmMeas::MeasData(MeasurementLog* file)
{
    ++m_busy;
    // The phase boxes follow a change of the phase mode.
    const bool three = threePhaseMode();
    if (three != m_phaseMode) {
        chkPhase[0]->setEnabled(true);
        chkPhase[1]->setEnabled(three);
        chkPhase[2]->setEnabled(three);
    }
    for (int p = 1; p < 3; ++p)
        SetPhaseReadoutsEnabled(p, takesPart(chkPhase[size_t(p)]));
    m_phaseMode = three;

    bool ok = true;
    // The time is taken before the pass begins, so the value handed over is its start. The
    // returned line is optional, hence the check before writing.
    const auto line = m_pass.run(*this, passSetup(file), file != nullptr, programClock().now());
    if (line && file) {
        QString error;
        if (!file->writeLine(*line, &error)) {
            dialogs().message(QStringLiteral("The measurement log file could not be written:\r\n") + file->path()
                                  + QStringLiteral("\r\n") + error,
                              gAppTitle, MsgIcon::Information);
            ok = false;
        }
    }
    leaveHandler();
    return ok;
}

// ------------------------------------------------------------- the cycle

void frmMeas::setIdleControls()
{
    // Meas. is left out here; cmdMeas_Click enables it again at its very end.
    SetRunControlEnabled(this, cmdStop, false, cmdMeas);
    optMode[0]->setEnabled(true);
    optMode[1]->setEnabled(true);
    gIdle = true;
}

// Checks first, then locks the controls, measures and unlocks. The refusals return before m_busy
// is raised or any control changed, so they have nothing to put back.
void frmMeas::cmdMeas_Click()
{
    // One run or monitor in the program at a time, never one inside another
    // exchange's wait; a single pass goes out beside a monitor too.
    const bool single = optMode[0]->isChecked();
    // An empty text means the start is allowed; otherwise the reason goes into the window title.
    if (const QString why = single ? ActionStartRefusal() : RunStartRefusal(); !why.isEmpty()) {
        setCaption(why);
        return;
    }
    // The cycle's period as the box stands, the focus perhaps still in it.
    std::optional<double> period;
    // Once does not read the box, so a bad interval cannot block a single pass. For Cycle the
    // value is stored in period here, which is why periodSeconds may dereference it later.
    if (!optMode[0]->isChecked() && !(period = TakeEntryBox(txtLog)))
        return;
    // From here on, each path has to reach the leaveHandler at the end, or the window would count
    // as busy for good and not be deleted on closing.
    ++m_busy;
    // The focus goes to Stop, never on to a box with its text selected.
    ShowRunControls(this, cmdMeas, cmdStop, true, {optMode[0], optMode[1]});
    optMode[0]->setEnabled(false);
    optMode[1]->setEnabled(false);

    if (optMode[0]->isChecked()) {
        MeasData(nullptr);
        setIdleControls();
    } else {
        // Cleared before the cycle starts: stopRequested returns this flag, and it is still true
        // from the last idle state.
        gIdle = false;
        // Stays null when nothing is logged, and MeasData then writes no line. The hooks capture
        // log and period by reference, which holds because runCycle returns before they go out of
        // scope.
        std::unique_ptr<MeasurementLog> log;
        bool started = true;
        if (ticked(chkLog)) {
            MoveFocusBeforeDisabling(this, cmdStop, {chkLog, txtLog});
            chkLog->setEnabled(false);
            txtLog->setEnabled(false);
            const StandardLogFile f = standardLogFile();
            QStringList first;
            // One copy of the form serves both the header and the data lines, so their columns
            // match.
            const LineForm form = lineForm();
            // A new file starts with its creation line and header. In the other mode the list
            // stays empty and data lines follow what the file already holds.
            if (f.mode == FileMode::Overwrite)
                first << creationLine(programClock().now(), f.comment)
                      << headerLine(headerColumns(form.columns), form.separator);
            log = std::make_unique<MeasurementLog>();
            log->setForm(form);
            QString error;
            if (!log->open(f.fileName, f.mode, first, &error)) {
                dialogs().message(QStringLiteral("The measurement log file could not be opened:\r\n") + f.fileName
                                      + QStringLiteral("\r\n") + error,
                                  gAppTitle, MsgIcon::Information);
                log.reset();
                // Skips the cycle altogether instead of measuring unlogged; the controls are still
                // restored below.
                started = false;
            }
        }
        if (started) {
            CycleHooks h;
            h.pass = [this, &log] { return MeasData(log.get()); };
            // Read again at every pass: a whole number the box takes, else
            // the period in force (the box tells its refusal itself).
            h.periodSeconds = [this, &period] {
                // An accepted entry becomes the new period, anything else leaves the old one. With
                // 5 in force, "10" gives 10 and "abc" keeps 5.
                const auto r = TakeEntry(txtLog->text(), logIntervalRule(), DisplayDecimalChar());
                if (const AcceptedEntry* e = std::get_if<AcceptedEntry>(&r))
                    period = e->value;
                return *period;
            };
            // Two ways to end: gIdle is set by Stop as well as by closing, m_abandon only by
            // unload.
            h.stopRequested = [] { return gIdle; };
            h.abandoned = [this] { return m_abandon; };
            runCycle(h);
        }
        if (log)
            log->close();
        chkLog->setEnabled(true);
        txtLog->setEnabled(true);
        // A cycle that ended on a failure or a close leaves the idle state too.
        setIdleControls();
    }
    SetRunControlEnabled(this, cmdMeas, true, cmdStop);
    // Stays last, since it may emit unloaded and schedule the deletion if the window was closed
    // meanwhile.
    leaveHandler();
}

void frmMeas::cmdStop_Click()
{
    SetRunControlEnabled(this, cmdStop, false, cmdMeas);
    optMode[0]->setEnabled(true);
    optMode[1]->setEnabled(true);
    // The handler does not end the cycle itself. The flag is seen when the cycle next asks
    // stopRequested, and cmdMeas_Click then finishes its own clean-up.
    gIdle = true;
}

// ------------------------------------------------------------ closing

void frmMeas::cmdOk_Click()
{
    // The interval as the box stands; refused, the window stays open.
    const std::optional<double> interval = TakeEntryBox(txtLog);
    if (!interval)
        return;
    gIdle = true;
    LogSettingRec& rec = gLogSettings[0];
    // The plain ticks are stored, whether or not a box is enabled. The line-to-line boxes,
    // elements 9 to 11, are not part of the record.
    rec.Enabled = ticked(chkLog);
    rec.Interval = int(*interval);
    for (int p = 0; p < 3; ++p)
        rec.Phase[size_t(p)] = ticked(chkPhase[size_t(p)]);
    for (int r = 0; r < ReadoutCount; ++r)
        rec.Readout[size_t(r)] = ticked(chkReadout[size_t(r)]);
    unload();
}

void frmMeas::cmdCancel_Click()
{
    // Stops a running cycle like Close does, but leaves gLogSettings as it was.
    gIdle = true;
    unload();
}

// The window's close box acts like Cancel. Deletion is left to unload, because a handler may still
// be running.
void frmMeas::closeEvent(QCloseEvent* e)
{
    gIdle = true;
    e->accept();
    unload();
}

bool frmMeas::event(QEvent* e)
{
    // Skipped once unloading has begun, so a window on its way out is not rearranged.
    if (e->type() == QEvent::WindowActivate && !m_unloadPending)
        Form_Activate();
    // Covers the first showing, which may come without activation. m_shown keeps later shows, such
    // as the one in chkOnTop_Click, from repeating it.
    if (e->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        Form_Activate();
    }
    return QWidget::event(e);
}

void frmMeas::unload()
{
    // Close, Cancel and the close box all lead here; the guard keeps unloaded from being emitted
    // twice.
    if (m_unloadPending)
        return;
    m_unloadPending = true;
    // A running cycle ends once the pass in progress has finished (its line
    // is logged), without its wait; the window stays in memory, hidden,
    // until that handler has returned.
    m_abandon = true;
    gIdle = true;
    hide();
    // With no handler on the stack the window can go now; otherwise the last leaveHandler does the
    // same two steps.
    if (m_busy == 0) {
        emit unloaded();
        deleteLater();
    }
}

void frmMeas::leaveHandler()
{
    // Counts a handler out. If the window is closed during a logged cycle, the pass lowers m_busy
    // from 2 to 1 and nothing happens; the end of cmdMeas_Click brings it to 0 and releases the
    // window. deleteLater waits for the event loop, so the caller can still return normally.
    if (--m_busy == 0 && m_unloadPending) {
        emit unloaded();
        deleteLater();
    }
}

// ------------------------------------------------------------- PassView

QString frmMeas::valueText(int phase, Readout r) const { return valueLabel(phase, r)->text(); }
// The labels are the store as well as the display: what the pass reads back through valueText is
// the text last set here.
void frmMeas::setValueText(int phase, Readout r, const QString& text) { valueLabel(phase, r)->setText(text); }
QString frmMeas::frequencyText() const { return Freq->text(); }
void frmMeas::setFrequencyText(const QString& text) { Freq->setText(text); }
QString frmMeas::lineVoltageText(LineVoltage v) const { return lblLineVoltage[size_t(int(v))]->text(); }

void frmMeas::setLineVoltageText(LineVoltage v, const QString& text)
{
    QLabel* l = lblLineVoltage[size_t(int(v))];
    l->setText(text);
    // setText only schedules a paint; this one shows the value without waiting for the event loop.
    l->repaint();
}

void frmMeas::showIndicator(int index, bool on)
{
    // Frequency has a dot of its own outside the array. Other indices must be phase * 9 + readout,
    // from 0 to 26, as laid out in build.
    BusyIndicator* led = index == FrequencyIndicator ? shpFLed : shpLed[size_t(index)];
    led->setOn(on);
}

// The window title doubles as the status line: the pass and the start refusals in cmdMeas_Click
// both write to it.
void frmMeas::setCaption(const QString& caption) { setWindowTitle(caption); }
void frmMeas::setSourceControlsEnabled(bool on) { SetSourceFramesEnabled(on); }

void frmMeas::simulatedTraffic(const QString& command, const QString& reply, double delayMs)
{
    ShowSimulatedTraffic(command, reply, delayMs);
}

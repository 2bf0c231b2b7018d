#include "frmMain.h"
#include "SetupFiles.h"
#include <core/ui/Help.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmSplash.h>
#include "PanelLogic.h"
#include "Settings.h"
#include "Startup.h"
#include "ToolbarIcons.h"
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/GpibReport.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <core/StringTable.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <core/ui/frmViewer.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/Gpib.h>
#include <platform/NumberText.h>
#include <platform/Paths.h>
#include <reports/ReportHelpers.h>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>


namespace {
struct ToolbarRow {
    const char* key;     // nullptr for a separator
    const char* image;
    const char* tip;
};

const ToolbarRow kToolbar[29] = {
    {nullptr, nullptr, nullptr},
    {"tb-filenew", "tb-filenew", "Reset to Defaults"},
    {"tb-fileopen", "tb-fileopen", "Open Setup File"},
    {"tb-filesave", "tb-filesave", "Save Setup"},
    {nullptr, nullptr, nullptr},
    {"tb-transients", "tb-transients", "Transients"},
    {"tb-sequencer", "tb-sequencer", "Output Sequencer"},
    {"tb-power_on", "tb-poweron", "Power on Settings"},
    {"tb-configuration", "tb-configuration", "AC Source Configuration"},
    {"tb-interface", "tb-interface", "Interface Settings"},
    {"tb-busmonitor", "tb-busmonitor", "Open bus monitor window"},
    {nullptr, nullptr, nullptr},
    {"tb-harmwave", "tb-harmwave", "Create harmonic waveforms"},
    {"tb-arbwave", "tb-arbwave", "Create arbitrary waveforms"},
    {nullptr, nullptr, nullptr},
    {"tb-measurements", "tb-measurements", "Display standard measurement window"},
    {"tb-harmonics", "tb-harmonics", "Display harmonic analysis window"},
    {"tb-trace", "tb-trace", "Display waveform capture window"},
    {nullptr, nullptr, nullptr},
    {"tb-do160", "tb-do160", "RTCA DO-160 Rev E Test window (SW)"},
    {"tb-ms704", "tb-ms704", "MIL STD-704 A-F Test window (MS704 SW)"},
    {"tb-mil704", "tb-mil704", "MIL STD-704 D-E Test window (MIL704 FW)"},
    {"tb-Abd010018", "tb-Abd010018", "Airbus ABD0100.1.8 Test window (SW)"},
    {"tb-QE", "tb-QE", "Airbus ABD0100.1.8.1 A350 Test window"},
    {"tb-AMD24", "tb-AMD24", "Airbus AMD24 Test window (SW)"},
    {"tb-Boeing", "tb-Boeing", "Boeing B787 Test window (SW)"},
    {nullptr, nullptr, nullptr},
    {"tb-iec411", "tb-iec411", "EN/IEC61000-4-11 Voltage Dips Test window"},
    {"tb-help", "tb-help", "On line Help"},
};

QString fmt(double v, const char* mask)
{
    return numtext::formatMask(v, mask, QChar(ushort(gDecimalChar ? gDecimalChar : '.')));
}


// A slider that also reports the release of the mouse button over it, after
// the slider has taken the release in (its position is then committed).
class PanelSlider : public QSlider {
public:
    PanelSlider(const QString& name, QWidget* parent) : QSlider(Qt::Horizontal, parent)
    {
        setObjectName(name);
        setTracking(false);  // a drag commits its position on release
        setTickPosition(QSlider::TicksBelow);
        setMinimumWidth(140);
    }
    std::function<void()> onMouseUp;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QSlider::mouseReleaseEvent(e);
        if (onMouseUp)
            onMouseUp();
    }
};

// A number as plain text with a blank before a non-negative value (" 60").
QString plainNumber(float v)
{
    const QString t = numtext::shortestText(v, QChar('.'));
    return v >= 0 ? QStringLiteral(" ") + t : t;
}

// Moves a slider; its change handling runs when the position changes. A
// position outside the slider's span is not taken: the slider shows the
// nearest end without raising anything and false comes back.
bool moveSlider(QSlider* s, int pos)
{
    if (pos >= s->minimum() && pos <= s->maximum()) {
        s->setValue(pos);
        return true;
    }
    const QSignalBlocker block(s);
    s->setValue(qBound(s->minimum(), pos, s->maximum()));
    return false;
}

// New span of a slider; a position the span cuts is moved silently (the
// caller shows the value that counts).
void setSpan(QSlider* s, int min, int max, int tick)
{
    const QSignalBlocker block(s);
    s->setRange(min, max);
    s->setTickInterval(qMax(1, tick));
    s->setPageStep(qMax(1, tick));
}

void setSliderMax(QSlider* s, int max)
{
    const QSignalBlocker block(s);
    s->setMaximum(max);
}

QLabel* readout(QWidget* parent, const QString& name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + 8);
    return l;
}

QLineEdit* entryBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight);
    const int w = e->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000")) + 14;
    e->setMinimumWidth(w);
    e->setMaximumWidth(w + 20);
    return e;
}

QToolButton* spinButton(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setAutoRaise(false);
    b->setFixedSize(18, 12);
    return b;
}

// Option buttons of one group; the first is selected, as the form starts.
template <size_t N>
QGroupBox* optionFrame(QWidget* parent, const QString& frameName, const QString& title, const QString& arrayName,
                       const std::array<const char*, N>& captions, std::array<QRadioButton*, N>& buttons)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(frameName);
    auto* l = new QVBoxLayout(box);
    l->setSpacing(2);
    auto* group = new QButtonGroup(box);
    for (size_t i = 0; i < N; ++i) {
        buttons[i] = new QRadioButton(QString::fromLatin1(captions[i]), box);
        buttons[i]->setObjectName(QStringLiteral("%1(%2)").arg(arrayName).arg(i));
        group->addButton(buttons[i], int(i));
        l->addWidget(buttons[i]);
    }
    buttons[0]->setChecked(true);
    l->addStretch();
    return box;
}

template <size_t N>
void selectOption(const std::array<QRadioButton*, N>& buttons, int index)
{
    if (index >= 0 && index < int(N))
        buttons[size_t(index)]->setChecked(true);
}

// Selects a list item; an index the list does not hold selects nothing.
void selectItem(QComboBox* c, int index)
{
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}
}


frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("frmMain");
    buildPanel();
    installHooks();
    BuildMenus();
    SetVivuFrameHook([this](bool on) {
        if (fraVivu)
            fraVivu->setVisible(on);
    });
}

frmMain::~frmMain()
{
    ui::SetHooks({});
    SetVivuFrameHook({});
    if (mSplash)
        mSplash->close();
}

void frmMain::installHooks()
{
    ui::Hooks h;
    h.statusText = [this](int panel, const QString& text) {
        if (panel >= 1 && panel <= 5 && mPanels[panel])
            mPanels[panel]->setText(text);
    };
    h.busyPointer = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            while (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
    };
    h.caption = [this](const QString& c) { setWindowTitle(c); };
    h.frontPanelLock = [this] {
        if (chkFront && !chkFront->isChecked())
            chkFront->setChecked(true);  // runs chkFront_Click
    };
    ui::SetHooks(h);
}


// ---------------------------------------------------------------------------
// The panel's controls and layout
// ---------------------------------------------------------------------------

void frmMain::buildPanel()
{
    auto* central = new QWidget(this);
    central->setObjectName("panel");
    auto* outer = new QVBoxLayout(central);

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildFrequencyFrame());
    left->addWidget(buildOutputFrame());
    left->addWidget(buildWaveformFrame());
    left->addStretch(1);
    columns->addLayout(left, 1);
    columns->addWidget(buildSettingsColumn(), 0, Qt::AlignTop);
    outer->addLayout(columns, 1);

    lblDemoMode = new QLabel("SIMULATION MODE", central);
    lblDemoMode->setObjectName("lblDemoMode");
    lblDemoMode->setStyleSheet("color: #b00000; font-weight: bold");
    lblDemoMode->setAlignment(Qt::AlignCenter);
    outer->addWidget(lblDemoMode);
    setCentralWidget(central);

    connectPanel();
    resize(980, 620);
}

QWidget* frmMain::buildFrequencyFrame()
{
    fraFreq = new QGroupBox("Frequency", this);
    fraFreq->setObjectName("fraFreq");
    auto* l = new QHBoxLayout(fraFreq);
    lblFreq = new QLabel("Freq (Hz)", fraFreq);
    lblFreq->setObjectName("lblFreq");
    freqSpacer = new QWidget(fraFreq);
    freqSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    freqSpacer->hide();
    auto* sliderBox = new QVBoxLayout;
    sliderBox->setSpacing(0);
    hscFreq = new PanelSlider("hscFreq", fraFreq);
    auto* limits = new QHBoxLayout;
    lblFmin = new QLabel(fraFreq);
    lblFmin->setObjectName("lblFmin");
    lblFMax = new QLabel(fraFreq);
    lblFMax->setObjectName("lblFMax");
    limits->addWidget(lblFmin);
    limits->addStretch();
    limits->addWidget(lblFMax);
    sliderBox->addWidget(hscFreq);
    sliderBox->addLayout(limits);
    txtFreq = entryBox(fraFreq, "txtFreq");
    l->addWidget(lblFreq);
    l->addWidget(freqSpacer);
    l->addLayout(sliderBox, 1);
    l->addWidget(txtFreq);
    return fraFreq;
}

QWidget* frmMain::buildOutputFrame()
{
    fraOutput = new QGroupBox("Output", this);
    fraOutput->setObjectName("fraOutput");
    auto* g = new QGridLayout(fraOutput);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    // the box around the phase-angle row, drawn behind it
    shpPhaseBox = new QFrame(fraOutput);
    shpPhaseBox->setObjectName("shpPhaseBox");
    shpPhaseBox->setFrameShape(QFrame::Box);
    shpPhaseBox->setFrameShadow(QFrame::Plain);
    shpPhaseBox->setStyleSheet("QFrame#shpPhaseBox { background: #e3eaf3; "
                               "border: 1px solid palette(mid); border-radius: 3px; }");
    g->addWidget(shpPhaseBox, 3, 2, 1, 7);
    shpPhaseBox->lower();

    const char* captions[4] = {"&Voltage (V)", "C&urrent (A)", "P&hase (deg)", "&DC (%AC)"};
    hscAmp = new PanelSlider("hscAmp", fraOutput);
    hscCur = new PanelSlider("hscCur", fraOutput);
    hscPhase = new PanelSlider("hscPhase", fraOutput);
    hscOffset = new PanelSlider("hscOffset", fraOutput);
    txtAmpc = entryBox(fraOutput, "txtAmpc");
    txtCurc = entryBox(fraOutput, "txtCurc");
    txtPhsc = entryBox(fraOutput, "txtPhsc");
    txtOffset = entryBox(fraOutput, "txtOffset");
    QSlider* sliders[4] = {hscAmp, hscCur, hscPhase, hscOffset};
    QLineEdit* boxes[4] = {txtAmpc, txtCurc, txtPhsc, txtOffset};
    for (int r = 0; r < 4; ++r) {
        auto* cap = new QLabel(QString::fromLatin1(captions[r]), fraOutput);
        cap->setBuddy(boxes[r]);
        mRowCaptions[size_t(r)] = cap;
        g->addWidget(cap, r + 1, 0);
        g->addWidget(sliders[r], r + 1, 1);
        g->addWidget(boxes[r], r + 1, 2);
    }
    lblPDC = new QLabel("Eff DC =", fraOutput);
    lblPDC->setObjectName("lblPDC");
    lblPDC->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(lblPDC, 5, 2);

    for (int p = 0; p < 3; ++p) {
        const int col = 3 + 2 * p;
        const QString idx = QStringLiteral("(%1)").arg(p);
        chkPh[p] = new QCheckBox(QStringLiteral("Phs") + QChar('A' + p), fraOutput);
        chkPh[p]->setObjectName("chkPh" + idx);
        chkPh[p]->setChecked(true);
        g->addWidget(chkPh[p], 0, col, 1, 2);
        lblAmp[p] = readout(fraOutput, "lblAmp" + idx);
        lblCur[p] = readout(fraOutput, "lblCur" + idx);
        lblPhs[p] = readout(fraOutput, "lblPhs" + idx);
        lblOffset[p] = readout(fraOutput, "lblOffset" + idx);
        lblDCPctAC[p] = readout(fraOutput, "lblDCPctAC" + idx);
        optPhaseSelect[p] = new QRadioButton(fraOutput);
        optPhaseSelect[p]->setObjectName("optPhaseSelect" + idx);
        optPhaseSelect[p]->setToolTip(QStringLiteral("Phase angle of phase ") + QChar('A' + p));
        g->addWidget(lblAmp[p], 1, col, 1, 2);
        g->addWidget(lblCur[p], 2, col, 1, 2);
        g->addWidget(optPhaseSelect[p], 3, col);
        g->addWidget(lblPhs[p], 3, col + 1);
        g->addWidget(lblOffset[p], 4, col, 1, 2);
        g->addWidget(lblDCPctAC[p], 5, col, 1, 2);
    }
    auto* selectGroup = new QButtonGroup(fraOutput);
    for (int p = 0; p < 3; ++p)
        selectGroup->addButton(optPhaseSelect[p], p);
    optPhaseSelect[0]->setChecked(true);
    g->setColumnStretch(1, 1);
    return fraOutput;
}

QWidget* frmMain::buildWaveformFrame()
{
    fraWave = new QGroupBox("Waveform", this);
    fraWave->setObjectName("fraWave");
    auto* v = new QVBoxLayout(fraWave);
    auto* row = new QHBoxLayout;
    for (int p = 0; p < 3; ++p) {
        const QString idx = QStringLiteral("(%1)").arg(p);
        lblWave[p] = new QLabel(QStringLiteral("Phs") + QChar('A' + p), fraWave);
        lblWave[p]->setObjectName("lblWave" + idx);
        cmbWave[p] = new QComboBox(fraWave);
        cmbWave[p]->setObjectName("cmbWave" + idx);
        cmbWave[p]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbWave[p]->setMinimumContentsLength(12);
        lblWave[p]->setBuddy(cmbWave[p]);
        row->addWidget(lblWave[p]);
        row->addWidget(cmbWave[p], 1);
    }
    v->addLayout(row);
    // the distortion levels, each under its phase's place; a hidden phase
    // keeps its place so that the others do not move under another phase
    fraClip = new QGroupBox("Cl&ipped Sine:", fraWave);
    fraClip->setObjectName("fraClip");
    auto* clip = new QHBoxLayout(fraClip);
    for (int p = 0; p < 3; ++p) {
        lblClip[p] = new QLabel(QStringLiteral("Phs") + QChar('A' + p), fraClip);
        cmbClip[p] = new QComboBox(fraClip);
        cmbClip[p]->setObjectName(QStringLiteral("cmbClip(%1)").arg(p));
        cmbClip[p]->setToolTip(QStringLiteral("Total harmonic distortion of phase ") + QChar('A' + p) + QStringLiteral(" in percent"));
        lblClip[p]->setBuddy(cmbClip[p]);
        for (QWidget* c : {static_cast<QWidget*>(lblClip[p]), static_cast<QWidget*>(cmbClip[p])}) {
            QSizePolicy sp = c->sizePolicy();
            sp.setRetainSizeWhenHidden(true);
            c->setSizePolicy(sp);
        }
        clip->addWidget(lblClip[p]);
        clip->addWidget(cmbClip[p]);
        clip->addStretch(1);
    }
    clip->addWidget(new QLabel("% THD", fraClip));
    v->addWidget(fraClip);
    return fraWave;
}

QWidget* frmMain::buildSettingsColumn()
{
    auto* col = new QWidget(this);
    auto* g = new QGridLayout(col);
    g->setContentsMargins(0, 0, 0, 0);

    fraMode = optionFrame<3>(col, "fraMode", "Mode", "optMode", {"AC", "DC", "AC + DC"}, optMode);
    fraRange = optionFrame<2>(col, "fraRange", "Range", "optRange", {"Low", "High"}, optRange);
    fraPhase = optionFrame<2>(col, "fraPhase", "Phases", "optPhase", {"1 Phs", "3 Phs"}, optPhase);
    fraRelay = optionFrame<2>(col, "fraRelay", "Output Relay", "optRelay", {"Open", "Closed"}, optRelay);
    fraSense = optionFrame<2>(col, "fraSense", "Sense", "optSense", {"Intern.", "Extern."}, optSense);
    fraVivu = optionFrame<2>(col, "fraVivu", "VIVU", "optVivu", {"Bypass", "Flicker"}, optVivu);

    // current protection: mode and delay
    fraProt = optionFrame<2>(col, "fraProt", "Protection", "optProt", {"CC", "CV"}, optProt);
    {
        auto* delay = new QHBoxLayout;
        txtCLDelay = entryBox(fraProt, "txtCLDelay");
        auto* spins = new QVBoxLayout;
        spins->setSpacing(0);
        spnCLDelay[0] = spinButton(fraProt, "spnCLDelay(0)", Qt::UpArrow);
        spnCLDelay[1] = spinButton(fraProt, "spnCLDelay(1)", Qt::DownArrow);
        spins->addWidget(spnCLDelay[0]);
        spins->addWidget(spnCLDelay[1]);
        delay->addWidget(txtCLDelay);
        delay->addLayout(spins);
        delay->addWidget(new QLabel("s", fraProt));
        auto* l = static_cast<QVBoxLayout*>(fraProt->layout());
        l->insertWidget(l->count() - 1, new QLabel("Delay:", fraProt));
        l->insertLayout(l->count() - 1, delay);
    }

    fraALC = new QGroupBox("ALC", col);
    fraALC->setObjectName("fraALC");
    {
        auto* l = new QVBoxLayout(fraALC);
        chkALC = new QCheckBox("Engaged", fraALC);
        chkALC->setObjectName("chkALC");
        chkALCTrip = new QCheckBox("Trip", fraALC);
        chkALCTrip->setObjectName("chkALCTrip");
        chkALCTrip->setEnabled(false);
        l->addWidget(chkALC);
        l->addWidget(chkALCTrip);
        l->addStretch();
    }

    fraImpedance = new QGroupBox("Output Impedance", col);
    fraImpedance->setObjectName("fraImpedance");
    {
        auto* l = new QHBoxLayout(fraImpedance);
        chkImpedance = new QCheckBox("Enabled", fraImpedance);
        chkImpedance->setObjectName("chkImpedance");
        txtResistive = entryBox(fraImpedance, "txtResistive");
        txtResistive->setEnabled(false);
        auto* spins = new QVBoxLayout;
        spins->setSpacing(0);
        spnResistive[0] = spinButton(fraImpedance, "spnResistive(0)", Qt::UpArrow);
        spnResistive[1] = spinButton(fraImpedance, "spnResistive(1)", Qt::DownArrow);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        spins->addWidget(spnResistive[0]);
        spins->addWidget(spnResistive[1]);
        cmdFlickZ = new QPushButton("Flicker", fraImpedance);
        cmdFlickZ->setObjectName("cmdFlickZ");
        cmdFlickZ->setToolTip("Set output impedance to IEC725 Flicker reference impedance value");
        l->addWidget(chkImpedance);
        l->addWidget(txtResistive);
        l->addLayout(spins);
        l->addWidget(new QLabel("mOhms", fraImpedance));
        l->addWidget(cmdFlickZ);
        l->addStretch();
    }

    fraRegisters = new QGroupBox("Registers", col);
    fraRegisters->setObjectName("fraRegisters");
    {
        auto* l = new QHBoxLayout(fraRegisters);
        cmbNvm = new QComboBox(fraRegisters);
        cmbNvm->setObjectName("cmbNvm");
        cmbNvm->setMinimumContentsLength(3);
        cmdSave = new QPushButton("Save", fraRegisters);
        cmdSave->setObjectName("cmdSave");
        cmdRecall = new QPushButton("Reca&ll", fraRegisters);
        cmdRecall->setObjectName("cmdRecall");
        l->addWidget(cmbNvm);
        l->addWidget(cmdSave);
        l->addWidget(cmdRecall);
        l->addStretch();
    }

    chkFront = new QCheckBox("Front Panel Loc&k", col);
    chkFront->setObjectName("chkFront");

    g->addWidget(fraMode, 0, 0);
    g->addWidget(fraRange, 0, 1);
    g->addWidget(fraPhase, 1, 0);
    g->addWidget(fraRelay, 1, 1);
    g->addWidget(fraProt, 2, 0);
    g->addWidget(fraSense, 2, 1);
    g->addWidget(fraALC, 3, 0);
    g->addWidget(fraVivu, 3, 1);
    g->addWidget(fraImpedance, 4, 0, 1, 2);
    g->addWidget(fraRegisters, 5, 0, 1, 2);
    g->addWidget(chkFront, 6, 0, 1, 2);
    g->setRowStretch(7, 1);
    return col;
}

void frmMain::connectPanel()
{
    auto enter = [this](QLineEdit* box, void (frmMain::*handler)(int&)) {
        connect(box, &QLineEdit::returnPressed, this, [this, handler] {
            int key = 13;
            (this->*handler)(key);
        });
    };
    enter(txtAmpc, &frmMain::txtAmpc_KeyPress);
    enter(txtCurc, &frmMain::txtCurc_KeyPress);
    enter(txtPhsc, &frmMain::txtPhsc_KeyPress);
    enter(txtOffset, &frmMain::txtOffset_KeyPress);
    enter(txtFreq, &frmMain::txtFreq_KeyPress);
    enter(txtCLDelay, &frmMain::txtCLDelay_KeyPress);
    enter(txtResistive, &frmMain::txtResistive_KeyPress);
    txtOffset->installEventFilter(this);

    for (int i = 0; i < 2; ++i) {
        connect(spnCLDelay[i], &QToolButton::clicked, this, [this, i] { spnCLDelay_Click(i); });
        connect(spnResistive[i], &QToolButton::clicked, this, [this, i] { spnResistive_Click(i); });
    }

    // change: a committed position; scroll: the operator moving the slider
    // (dragging, keys, clicks on the track)
    auto scroll = [this](QSlider* s, void (frmMain::*handler)()) {
        connect(s, &QSlider::sliderMoved, this, [this, handler] { (this->*handler)(); });
        connect(s, &QSlider::actionTriggered, this, [this, handler](int action) {
            if (action != QAbstractSlider::SliderNoAction && action != QAbstractSlider::SliderMove)
                (this->*handler)();
        });
    };
    connect(hscAmp, &QSlider::valueChanged, this, [this] { hscAmp_Change(); });
    connect(hscCur, &QSlider::valueChanged, this, [this] { hscCur_Change(); });
    connect(hscOffset, &QSlider::valueChanged, this, [this] { hscOffset_Change(); });
    scroll(hscAmp, &frmMain::hscAmp_Scroll);
    scroll(hscCur, &frmMain::hscCur_Scroll);
    scroll(hscPhase, &frmMain::hscPhase_Scroll);
    scroll(hscFreq, &frmMain::hscFreq_Scroll);
    static_cast<PanelSlider*>(hscFreq)->onMouseUp = [this] { hscFreq_MouseUp(); };

    auto options = [this](auto& buttons, void (frmMain::*handler)(int)) {
        for (size_t i = 0; i < buttons.size(); ++i)
            connect(buttons[i], &QRadioButton::toggled, this, [this, handler, i](bool on) {
                if (on)
                    (this->*handler)(int(i));
            });
    };
    options(optMode, &frmMain::optMode_Click);
    options(optRange, &frmMain::optRange_Click);
    options(optPhase, &frmMain::optPhase_Click);
    options(optRelay, &frmMain::optRelay_Click);
    options(optProt, &frmMain::optProt_Click);
    options(optSense, &frmMain::optSense_Click);
    options(optVivu, &frmMain::optVivu_Click);
    options(optPhaseSelect, &frmMain::optPhaseSelect_Click);

    for (int p = 0; p < 3; ++p) {
        connect(cmbWave[p], &QComboBox::currentIndexChanged, this, [this, p](int i) {
            if (i >= 0)
                cmbWave_Click(p);
        });
        connect(cmbClip[p], &QComboBox::currentIndexChanged, this, [this, p](int i) {
            if (i >= 0)
                cmbClip_Click(p);
        });
    }
    connect(chkImpedance, &QCheckBox::toggled, this, [this] { chkImpedance_Click(); });
    connect(chkALC, &QCheckBox::toggled, this, [this] { chkALC_Click(); });
    connect(chkALCTrip, &QCheckBox::toggled, this, [this] { chkALCTrip_Click(); });
    connect(chkFront, &QCheckBox::toggled, this, [this] { chkFront_Click(); });
    connect(cmdFlickZ, &QPushButton::clicked, this, [this] { cmdFlickZ_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdRecall, &QPushButton::clicked, this, [this] { cmdRecall_Click(); });
}

bool frmMain::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lblLogo && e->type() == QEvent::MouseButtonRelease) {
        Toolbar2_ButtonClick();
        return true;
    }
    if (watched == txtOffset && e->type() == QEvent::FocusOut) {
        // A box of the program's own (a refused entry's message) taking the
        // focus is no move of the operator's.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            txtOffset_LostFocus();
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::SetMenuItem(const QString& name, QAction* item) { mMenuItems.insert(name, item); }

QAction* frmMain::menuItem(const QString& name) const { return mMenuItems.value(name).data(); }

void frmMain::showClipBox(int phase, bool visible)
{
    cmbClip[phase]->setVisible(visible);
    lblClip[phase]->setVisible(visible);
}

void frmMain::setItemVisible(const QString& name, bool visible)
{
    if (name.startsWith(QLatin1String("tb-"))) {
        if (QAction* a = toolbarEntry(panel::ToolbarPosition(name)))
            a->setVisible(visible);
    } else if (QAction* a = menuItem(name)) {
        a->setVisible(visible);
    }
}

void frmMain::BuildToolbar()
{
    if (!Toolbar1) {
        Toolbar1 = new QToolBar("Toolbar1", this);
        Toolbar1->setObjectName("Toolbar1");
        Toolbar1->setMovable(false);
        Toolbar1->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, Toolbar1);
        connect(Toolbar1, &QToolBar::actionTriggered, this, &frmMain::onToolbarAction);
    }
    Toolbar1->clear();
    mToolbarEntries.fill(nullptr);
    for (int pos = 1; pos <= 29; ++pos) {
        const ToolbarRow& row = kToolbar[pos - 1];
        QAction* a = nullptr;
        if (!row.key) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(ToolbarIcon(QString::fromLatin1(row.image)), QString());
            a->setData(QString::fromLatin1(row.key));
            a->setToolTip(QString::fromLatin1(row.tip));
            a->setStatusTip(a->toolTip());  // the description
            a->setObjectName(QString::fromLatin1(row.key));
        }
        mToolbarEntries[pos] = a;
    }
}

QAction* frmMain::toolbarEntry(int position) const
{
    return position >= 1 && position <= 29 ? mToolbarEntries[position] : nullptr;
}

void frmMain::onToolbarAction(QAction* a)
{
    const QString key = a->data().toString();
    emit toolbarButtonClicked(key);
    Toolbar1_ButtonClick(key);
}

void frmMain::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    struct PanelRow {
        Qt::Alignment align;
        int widthTwips;
        bool spring;
        const char* text;
        const char* tip;
    };
    const PanelRow rows[5] = {
        {Qt::AlignLeft | Qt::AlignVCenter, 3500, true, "Ready...", "Program Status"},
        {Qt::AlignCenter, 850, false, "", "System Time"},
        {Qt::AlignCenter, 800, false, "", "System Date"},
        {Qt::AlignCenter, 1000, true, "", "Output relay status"},
        {Qt::AlignCenter, 1200, true, "Simulation", "Interface Status"},
    };
    for (int i = 0; i < 5; ++i) {
        auto* l = mPanels[i + 1] ? mPanels[i + 1] : new QLabel(bar);
        l->setAlignment(rows[i].align);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setText(QString::fromLatin1(rows[i].text));
        l->setToolTip(QString::fromLatin1(rows[i].tip));
        const int px = rows[i].widthTwips / 15;
        if (rows[i].spring)
            l->setMinimumWidth(px);
        else
            l->setFixedWidth(qMax(px, l->fontMetrics().horizontalAdvance(QDate(2026, 12, 28).toString(QLocale().dateFormat(QLocale::ShortFormat))) + 10));
        if (!mPanels[i + 1])
            bar->addPermanentWidget(l, rows[i].spring ? 1 : 0);
        mPanels[i + 1] = l;
    }
    if (!mClockTimer) {
        mClockTimer = new QTimer(this);
        auto tick = [this] {
            mPanels[2]->setText(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
            mPanels[3]->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
        };
        connect(mClockTimer, &QTimer::timeout, this, tick);
        mClockTimer->start(1000);
        tick();
    }
}

QString frmMain::statusPanelText(int panel) const
{
    return panel >= 1 && panel <= 5 && mPanels[panel] ? mPanels[panel]->text() : QString();
}

void frmMain::ShowInterfaceStatus()
{
    // The simulation label sits above the logo toolbar; the layout keeps it there.
    QString text;
    switch (gInterfaceType) {
    case 1: text = "USB/COM" + QString::number(gCommPort); break;
    case 2: text = "IEEE-488 #" + QString::number(gGpibAddress); break;
    case 3: text = "IP# " + gIpAddress; break;
    default: text = "Simulation"; break;
    }
    ui::SetStatusText(5, text);
    chkFront->setVisible(true);
    lblDemoMode->setVisible(gInterfaceType == 0);
}

bool frmMain::simulationLabelVisible() const { return lblDemoMode && !lblDemoMode->isHidden(); }

void frmMain::ShowMakerLogo()
{
    if (!Toolbar2) {
        Toolbar2 = new QToolBar("Toolbar2", this);
        Toolbar2->setObjectName("Toolbar2");
        Toolbar2->setMovable(false);
        addToolBar(Qt::BottomToolBarArea, Toolbar2);
        lblLogo = new QLabel(Toolbar2);
        lblLogo->setCursor(Qt::PointingHandCursor);
        lblLogo->installEventFilter(this);
        Toolbar2->addWidget(lblLogo);
    }
    lblLogo->setPixmap(MakerLogo(LogoForBrand(gManufacturer), 28));
}


// ---------------------------------------------------------------------------
// Whole-panel refresh
// ---------------------------------------------------------------------------

void frmMain::InitControls()
{
    mInitBusy = -1;
    try {
        SetSliderLimits();
        InitOptionControls();
        InitApplicationMenus();
        LoadRegisterList();
        LoadClipLists();
        LoadWaveformLists();
        ShowPhaseMode();
        ShowProtectionControls();
        ShowCurrentRange();
        DisplaySteadyState();
        ShowOutputMode();
        ShowModeLayout(gOutputMode);
        ShowPhaseLayout(gThreePhase);
        gModelName = GetModelName();
        ui::SetMainCaption(panel::WindowCaption());
        for (QSlider* s : {hscAmp, hscCur, hscPhase, hscOffset})
            s->update();
        mInitBusy = 0;
        for (QSlider* s : {hscAmp, hscCur, hscPhase, hscOffset})
            s->update();
    } catch (const std::exception& e) {
        dialogs().message("Trapped error " + QString::fromLocal8Bit(e.what()) +
                              "\r\nwhile initializing controls on main program window.",
                          gAppTitle, MsgIcon::Information);
        mInitBusy = 0;
    }
}

void frmMain::SetSliderLimits()
{
    mVoltScale = panel::VoltScale;
    mCurrScale = panel::CurrScale;
    mPhaseScale = panel::PhaseScale;
    mFreqScale = panel::FreqScale;

    const panel::SliderSpan f = panel::FrequencySpan(gFreqMin, gFreqMax);
    setSpan(hscFreq, f.min, f.max, f.tick);
    lblFMax->setText(plainNumber(gFreqMax));
    lblFmin->setText(plainNumber(gFreqMin));
    if (gFrequency < gFreqMin)
        gFrequency = gFreqMin;
    else if (gFrequency > gFreqMax)
        gFrequency = gFreqMax;

    bool validMode = false;
    const panel::SliderSpan v = panel::VoltageSpan(gOutputMode, gVoltRange, &validMode);
    if (validMode) {
        setVoltageSliderSpan(v.min, v.max);
        const int offsetMax = mVoltScale * 50;
        setSpan(hscOffset, -offsetMax, offsetMax, panel::TickSpacing(-offsetMax, offsetMax));
        optRange[0]->setText(panel::RangeCaption(panel::RangeLimit(gOutputMode, 0)));
        optRange[1]->setText(panel::RangeCaption(panel::RangeLimit(gOutputMode, 1)));
    }
    selectOption(optRange, gVoltRange);

    setSpan(hscPhase, -mPhaseScale * 360, mPhaseScale * 360, panel::TickSpacing(-mPhaseScale * 360, mPhaseScale * 360, 12));

    PhaseSettingRec& a = gPhaseSettings[0];
    const float low = float(hscAmp->minimum()) / float(mVoltScale);
    const float high = float(hscAmp->maximum()) / float(mVoltScale);
    if (a.ACVolt < low)
        a.ACVolt = low;
    else if (a.ACVolt > high)
        a.ACVolt = high;
    if (a.PhaseAngle < -360)
        a.PhaseAngle = -360;
    else if (a.PhaseAngle > 360)
        a.PhaseAngle = 360;
}

void frmMain::setVoltageSliderSpan(int min, int max)
{
    setSpan(hscAmp, min, max, panel::TickSpacing(min, max));
}

void frmMain::InitOptionControls()
{
    for (const panel::ItemVisibility& item : panel::OptionItems())
        setItemVisible(item.name, item.visible);
    fraWave->setVisible(gOptions[OptAdvanced] == 1 || gModelIndex == 100);
    fraImpedance->setVisible(false);
    for (int m = 0; m < 3; ++m)
        optMode[m]->setEnabled(gAllowedModes[m] != 0);
    fraVivu->setVisible(gVivuOption != 0);
    selectOption(optVivu, gVivuMode);
}

void frmMain::InitApplicationMenus()
{
    for (const panel::ItemVisibility& item : panel::ApplicationItems())
        setItemVisible(item.name, item.visible);
}

void frmMain::ShowApplicationItems(bool visible)
{
    for (const char* name : {"mnuARTCA", "mnuAMil", "mnuABar1", "mnuAABD", "mnuABoeing", "tb-do160", "tb-ms704",
                             "tb-mil704", "tb-Abd010018", "tb-QE", "tb-AMD24", "tb-Boeing"})
        setItemVisible(QString::fromLatin1(name), visible);
}

void frmMain::LoadRegisterList()
{
    int keep = qMax(0, cmbNvm->currentIndex());
    cmbNvm->clear();
    for (int r = 0; r <= gLastRegister; ++r)
        cmbNvm->addItem(QString::number(r));
    if (keep > gLastRegister)
        keep = gLastRegister;
    selectItem(cmbNvm, keep);
}

void frmMain::LoadClipLists()
{
    for (int p = 0; p < 3; ++p) {
        {
            const QSignalBlocker block(cmbClip[p]);
            cmbClip[p]->clear();
            for (int t = 0; t <= 43; ++t)
                cmbClip[p]->addItem(QString::number(t));
            cmbClip[p]->setCurrentIndex(-1);
        }
        // A level the list does not hold selects nothing, as the waveform
        // lists do, and the refresh goes on.
        selectItem(cmbClip[p], gPhaseSettings[p].ClipThd);
    }
}

void frmMain::LoadWaveformLists()
{
    try {
        if (gInterfaceType != 0 && gModelIndex != 100)
            QueryWaveformCatalog(gModelIndex);
        for (int p = 0; p < 3; ++p) {
            PhaseSettingRec& ph = gPhaseSettings[p];
            {
                const QSignalBlocker block(cmbWave[p]);
                cmbWave[p]->clear();
                for (int j = 0; j <= gWaveformLast && j < WaveformSlots; ++j)
                    if (!gWaveformNames[j].isEmpty())
                        cmbWave[p]->addItem(gWaveformNames[j]);
                cmbWave[p]->setCurrentIndex(-1);
            }
            if (ph.WaveIndex >= 0 && ph.WaveIndex <= cmbWave[p]->count() - 1) {
                cmbWave[p]->setCurrentIndex(ph.WaveIndex);
            } else {
                cmbWave[p]->setCurrentIndex(0);
                ph.WaveIndex = 0;
            }
            if (ph.WaveIndex == 2)
                selectItem(cmbClip[p], ph.ClipThd);
        }
        fraClip->setVisible(false);
        for (const PhaseSettingRec& ph : gPhaseSettings)
            if (ph.WaveIndex == 2)
                fraClip->setVisible(true);
    } catch (const std::exception& e) {
        dialogs().message(QString::fromLocal8Bit(e.what()), gAppTitle, MsgIcon::Critical);
    }
}

void frmMain::ShowPhaseMode()
{
    mPhaseModeBusy = -1;
    fraPhase->setVisible(gOptions[OptPhaseMode] == 1);
    // The buttons show the phase mode in force.
    selectOption(optPhase, gThreePhase != 0 ? 1 : 0);
    EnablePhaseSelectors();
    mPhaseModeBusy = 0;
}

void frmMain::ShowProtectionControls()
{
    optProt[0]->setVisible(true);
    optProt[1]->setEnabled(true);
    selectOption(optProt, gCurrProtOn != 0 ? 1 : 0);
    fraRange->setVisible(true);
}

void frmMain::ShowCurrentRange()
{
    txtCLDelay->setText(fmt(gCurrProtDelay, "##0.00"));
    mCurrentMax = UpdateCurrentLimitRange();
    if (gInterfaceType != 0) {
        QString reply;
        for (int i = 0; i < 4; ++i) {
            reply = Query(0, "inst:nsel 1;:curr? max", 1);
            if (reply.size() >= 5)
                break;
        }
        const double v = ReplyValue(reply);
        if (v > 1.0)
            mCurrentMax = float(v);
    }
    mCurrentMax = panel::CutToCentiamps(mCurrentMax);
    if (mCurrentMax > 1.0f && mCurrentMax < 40.1f)
        setSliderMax(hscCur, panel::SliderPosition(mCurrentMax, mCurrScale));
    hscCur->setTickInterval(qMax(1, panel::TickSpacing(hscCur->minimum(), hscCur->maximum())));
    hscCur->setPageStep(hscCur->tickInterval());
    if (gPhaseSettings[0].CurrLimit > mCurrentMax) {
        gPhaseSettings[0].CurrLimit = mCurrentMax;
        txtCurc->setText(fmt(mCurrentMax, "##0.00"));
        for (int p = 0; p < 3; ++p) {
            if (isTarget(p)) {
                lblCur[p]->setText(fmt(mCurrentMax, "###0.00"));
                gPhaseSettings[p].CurrLimit = mCurrentMax;
            }
        }
    }
}

void frmMain::DisplaySteadyState()
{
    mDisplayBusy = -1;
    moveSlider(hscFreq, panel::SliderPosition(gFrequency, mFreqScale));
    txtFreq->setText(fmt(gFrequency, "###0.0"));

    const bool external = gOptions[OptClockAux] == 1 && gAuxSync;
    hscFreq->setVisible(!external);
    lblFmin->setVisible(!external);
    lblFMax->setVisible(!external);
    freqSpacer->setVisible(external);  // the caption moves next to the box

    switch (gAlcMode) {
    case 0:
        chkALC->setChecked(false);
        chkALCTrip->setChecked(false);
        chkALCTrip->setEnabled(false);
        break;
    case 1:
        chkALC->setChecked(true);
        chkALCTrip->setChecked(true);
        chkALCTrip->setEnabled(true);
        break;
    case 2:
        chkALC->setChecked(true);
        chkALCTrip->setChecked(false);
        chkALCTrip->setEnabled(true);
        break;
    default:
        break;
    }
    selectOption(optRange, gVoltRange);

    const PhaseSettingRec& a = gPhaseSettings[0];
    const float volts = gOutputMode == 1 ? a.DCVolt : a.ACVolt;
    moveSlider(hscAmp, panel::SliderPosition(volts, mVoltScale));
    txtAmpc->setText(fmt(volts, "##0.0"));
    moveSlider(hscCur, panel::SliderPosition(a.CurrLimit, mCurrScale));
    txtCurc->setText(fmt(a.CurrLimit, "##0.00"));
    moveSlider(hscPhase, panel::SliderPosition(a.PhaseAngle, mPhaseScale));
    txtPhsc->setText(fmt(a.PhaseAngle, "##0.0"));
    moveSlider(hscOffset, panel::SliderPosition(a.DCOffset, mVoltScale));
    txtOffset->setText(fmt(a.DCOffset, "##0.00"));

    for (int p = 0; p < 3; ++p) {
        const PhaseSettingRec& ph = gPhaseSettings[p];
        lblAmp[p]->setText(fmt(gOutputMode == 1 ? ph.DCVolt : ph.ACVolt, "##0.0"));
        lblOffset[p]->setText(fmt(ph.DCOffset, "##0.00"));
        lblDCPctAC[p]->setText(fmt(ph.DCOffset * ph.ACVolt / 100, "##0.0"));
        lblCur[p]->setText(fmt(ph.CurrLimit, "##0.00"));
        lblPhs[p]->setText(fmt(ph.PhaseAngle, "##0.0"));
    }

    selectOption(optRelay, gOutputOn);
    fraSense->setVisible(true);
    fraSense->setEnabled(true);
    selectOption(optSense, gExtSense);
    showRelayState();

    chkImpedance->setChecked(a.ImpOn == 1);
    txtResistive->setText(fmt(a.ImpReal, "#0"));
    mDisplayBusy = 0;
}

void frmMain::showRelayState()
{
    optRelay[1]->setStyleSheet(gOutputOn == 1 ? QStringLiteral("color: rgb(255, 0, 0)") : QStringLiteral("color: rgb(0, 0, 0)"));
    ui::SetStatusText(4, gOutputOn == 1 ? QStringLiteral("Output ON") : QStringLiteral("Output OFF"));
}

void frmMain::ShowOutputMode() { selectOption(optMode, gOutputMode); }

void frmMain::ShowModeLayout(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    const bool dc = mode == 1, acdc = mode == 2;
    fraFreq->setVisible(!dc);
    if (!dc)
        fraFreq->setEnabled(!gLineSync);
    fraWave->setVisible(!dc && gOptions[OptAdvanced] != 0);
    // DC has no phase angle; only AC+DC has a DC offset.
    hscPhase->setVisible(!dc);
    shpPhaseBox->setVisible(!dc);
    mRowCaptions[2]->setVisible(!dc);
    txtPhsc->setVisible(!dc);
    for (int p = 0; p < 3; ++p) {
        const bool column = p == 0 || gThreePhase != 0;
        optPhaseSelect[p]->setVisible(!dc && column);
        lblPhs[p]->setVisible(!dc && column);
        lblOffset[p]->setVisible(acdc && column);
        lblDCPctAC[p]->setVisible(acdc && column);
    }
    hscOffset->setEnabled(acdc);
    txtOffset->setEnabled(acdc);
    hscOffset->setVisible(acdc);
    txtOffset->setVisible(acdc);
    mRowCaptions[3]->setVisible(acdc);
    lblPDC->setVisible(acdc);
}

void frmMain::ShowPhaseLayout(int threePhase)
{
    const bool three = threePhase == 1;
    const bool dc = gOutputMode == 1, acdc = gOutputMode == 2;
    for (int p = 1; p < 3; ++p) {
        chkPh[p]->setVisible(three);
        lblAmp[p]->setVisible(three);
        lblCur[p]->setVisible(three);
        lblPhs[p]->setVisible(three && !dc);
        optPhaseSelect[p]->setVisible(three && !dc);
        lblOffset[p]->setVisible(three && acdc);
        lblDCPctAC[p]->setVisible(three && acdc);
        cmbWave[p]->setVisible(three);
        lblWave[p]->setVisible(three);
        showClipBox(p, three);
    }
    if (!three) {
        showClipBox(1, false);
        showClipBox(2, false);
        const bool clip = gPhaseSettings[0].WaveIndex == 2;
        fraClip->setVisible(clip);
        showClipBox(0, clip);
    } else {
        for (int p = 0; p < 3; ++p) {
            if (gPhaseSettings[p].WaveIndex == 2) {
                fraClip->setVisible(true);
                showClipBox(p, true);
            } else {
                showClipBox(p, false);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Output values: senders, entry boxes, sliders
// ---------------------------------------------------------------------------

bool frmMain::isTarget(int phase) const
{
    return chkPh[phase]->isChecked() && chkPh[phase]->isEnabled();
}

int frmMain::selectedPhase() const
{
    int sel = 0;
    for (int p = 0; p < 3; ++p)
        if (optPhaseSelect[p]->isChecked())
            sel = p;
    return sel;
}

void frmMain::refuseEntry()
{
    if (gShowEntryErrors)
        dialogs().message(panel::EntryRefusedText(), gAppTitle, MsgIcon::Exclamation);
}

void frmMain::SendVoltage(float volts)
{
    const bool three = gThreePhase == 1;
    bool first = true;
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        PhaseSettingRec& ph = gPhaseSettings[p];
        lblAmp[p]->setText(fmt(volts, "##0.0"));
        if (gOutputMode == 2)
            lblDCPctAC[p]->setText(fmt(volts * ph.DCOffset / 100, "##0.0"));
        if (!mPanelReady)
            continue;
        const float v = panel::VoltageForPhase(volts, gMaxVoltages[p]);
        if (v != volts)
            lblAmp[p]->setText(fmt(v, "##0.0"));
        if (gOutputMode == 1)
            ph.DCVolt = v;
        else
            ph.ACVolt = v;
        SendCommand(0, panel::VoltageCommand(p, three, first, gOutputMode, v));
        first = false;
    }
    ShowCurrentRange();
}

void frmMain::SendCurrentLimit(float amps)
{
    const bool three = gThreePhase == 1;
    bool first = true;
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        lblCur[p]->setText(fmt(amps, "###0.00"));
        if (!mPanelReady)
            continue;
        gPhaseSettings[p].CurrLimit = amps;
        SendCommand(0, panel::CurrentCommand(p, three, first, amps));
        first = false;
    }
}

void frmMain::SendPhase(float& degrees)
{
    const int p = selectedPhase();
    if (!optPhaseSelect[p]->isEnabled())
        return;
    lblPhs[p]->setText(fmt(degrees, "###0.0"));
    if (!mPanelReady)
        return;
    gPhaseSettings[p].PhaseAngle = degrees;
    if (gFirmwareRev < 0.02f && p == 0 && !gLineSync) {
        // early firmware keeps phase A at 0 degrees
        gPhaseSettings[0].PhaseAngle = 0;
        lblPhs[0]->setText(fmt(0, "##0.0"));
    }
    SendCommand(0, panel::PhaseAngleCommand(p, gThreePhase == 1, gPhaseSettings[p].PhaseAngle));
}

void frmMain::SendOffset(float& percent)
{
    txtOffset->setText(fmt(percent, "##0.00"));
    SendCommand(0, "inst:coup none");
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        PhaseSettingRec& ph = gPhaseSettings[p];
        lblOffset[p]->setText(fmt(percent, "##0.00"));
        lblDCPctAC[p]->setText(fmt(ph.ACVolt * percent / 100, "##0.0"));
        if (!mPanelReady)
            continue;
        ph.DCOffset = percent;
        SendCommand(0, panel::OffsetCommand(p, gThreePhase == 1, percent, ph.ACVolt));
    }
}

void frmMain::SendResistiveImpedance(float& milliohms)
{
    const float inForce = mImpedanceBound > 0 ? mImpedanceBound : float(gImpedanceMax);
    mImpedanceBound = panel::ImpedanceBoundFrom(Query(0, "outp:imp:real? max", 1), inForce);
    if (milliohms > mImpedanceBound)
        milliohms = mImpedanceBound;
    txtResistive->setText(fmt(milliohms, "#0"));
    SendCommand(0, "inst:coup none");
    for (int p = 0; p < 3; ++p) {
        gPhaseSettings[p].ImpReal = milliohms;
        if (mPanelReady && isTarget(p))
            SendCommand(0, panel::ImpedanceCommand(p, gThreePhase == 1, milliohms));
    }
}

void frmMain::SendImpedanceState(bool& on)
{
    for (PhaseSettingRec& ph : gPhaseSettings)
        ph.ImpOn = on ? 1 : 0;
    if (mPanelReady)
        SendCommand(0, panel::ImpedanceStateCommand(on));
}

float frmMain::UpdateCurrentLimitRange() { return panel::UpdateCurrentLimitRange(); }

void frmMain::EnablePhaseSelectors()
{
    const bool three = gThreePhase != 0;
    for (int p = 1; p < 3; ++p) {
        chkPh[p]->setEnabled(three);
        optPhaseSelect[p]->setEnabled(three);
    }
    if (IsSplitPhase(gModelIndex)) {
        chkPh[1]->setEnabled(false);
        optPhaseSelect[1]->setEnabled(false);
    }
}

void frmMain::txtAmpc_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float v = 0;
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    if (!panel::AcceptEntry(txtAmpc->text(), r, v)) {
        refuseEntry();
        const PhaseSettingRec& a = gPhaseSettings[0];
        txtAmpc->setText(fmt(gOutputMode == 1 ? a.DCVolt : a.ACVolt, "##0.0"));
        return;
    }
    txtAmpc->setText(fmt(v, "##0.0"));
    moveSlider(hscAmp, panel::SliderPosition(v, mVoltScale));
    SendVoltage(v);
}

void frmMain::txtCurc_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float a = 0;
    if (!panel::AcceptEntry(txtCurc->text(), {0, gCurrentMax}, a)) {
        refuseEntry();
        txtCurc->setText(fmt(gPhaseSettings[0].CurrLimit, "##0.00"));
        return;
    }
    txtCurc->setText(fmt(a, "###0.00"));
    moveSlider(hscCur, panel::SliderPosition(a, mCurrScale));
    SendCurrentLimit(a);
}

void frmMain::txtPhsc_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float d = 0;
    const panel::Range r{double(hscPhase->minimum()) / mPhaseScale, double(hscPhase->maximum()) / mPhaseScale};
    if (!panel::AcceptEntry(txtPhsc->text(), r, d)) {
        refuseEntry();
        txtPhsc->setText(fmt(gPhaseSettings[selectedPhase()].PhaseAngle, "##0.0"));
        return;
    }
    txtPhsc->setText(fmt(d, "###0.0"));
    moveSlider(hscPhase, panel::SliderPosition(d, mPhaseScale));
    SendPhase(d);
}

void frmMain::txtOffset_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    txtOffset_LostFocus();
}

void frmMain::txtOffset_LostFocus()
{
    float pct = 0;
    if (!panel::AcceptEntry(txtOffset->text(), {-50, 50}, pct)) {
        refuseEntry();
        txtOffset->setText(fmt(gPhaseSettings[0].DCOffset, "##0.00"));
        return;
    }
    moveSlider(hscOffset, panel::SliderPosition(pct, mVoltScale));
    SendOffset(pct);
}

void frmMain::txtFreq_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    const float before = gFrequency;
    float f = 0;
    switch (panel::CheckFrequencyEntry(txtFreq->text(), f)) {
    case panel::FreqEntry::Refused:
        refuseEntry();
        txtFreq->setText(fmt(gFrequency, "###0.0"));
        return;
    case panel::FreqEntry::OutsideUserLimits:
        txtFreq->setText(fmt(gFrequency, "###0.0"));
        return;
    case panel::FreqEntry::Accepted:
        break;
    }
    txtFreq->setText(fmt(f, "###0.0"));
    moveSlider(hscFreq, panel::SliderPosition(f, mFreqScale));
    if (!mPanelReady)
        return;
    gFrequency = f;
    SendCommand(0, panel::FrequencyCommand(f));
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        dialogs().message(errors, gAppTitle, MsgIcon::Exclamation);
        gFrequency = before;
        txtFreq->setText(fmt(gFrequency, "###0.0"));
    }
}

void frmMain::txtCLDelay_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    const float d = panel::ClampProtectionDelay(ParseSingle(txtCLDelay->text()));
    txtCLDelay->setText(fmt(d, "##0.00"));
    gCurrProtDelay = d;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionDelayCommand(d, false));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::spnCLDelay_Click(int index)
{
    float d = ParseSingle(txtCLDelay->text());
    d += index == 0 ? 0.01f : -0.01f;
    d = panel::ClampProtectionDelay(d);
    txtCLDelay->setText(fmt(d, "##0.00"));
    gCurrProtDelay = d;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionDelayCommand(d, true));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::txtResistive_KeyPress(int& key)
{
    if (key != 13)
        return;
    key = 0;
    float z = panel::ClampImpedance(ParseSingle(txtResistive->text()));
    SendResistiveImpedance(z);
    setFlickerFace(false);
}

void frmMain::spnResistive_Click(int index)
{
    float z = ParseSingle(txtResistive->text()) + (index == 0 ? 1.f : -1.f);
    z = panel::ClampImpedance(z);
    SendResistiveImpedance(z);
    setFlickerFace(false);
}

void frmMain::setFlickerFace(bool inForce)
{
    m_flickerInForce = inForce;
    cmdFlickZ->setStyleSheet(inForce ? QStringLiteral("background-color: rgb(255, 0, 0)") : QString());
}

void frmMain::hscAmp_Change()
{
    float v = float(hscAmp->value()) / float(mVoltScale);
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    float bounded = v;
    if (v > r.high)
        bounded = float(r.high);
    else if (gOutputMode == 1 && v < r.low)
        bounded = float(r.low);
    if (bounded != v) {
        v = bounded;
        const QSignalBlocker block(hscAmp);
        hscAmp->setValue(panel::SliderPosition(v, mVoltScale));
    }
    txtAmpc->setText(fmt(v, "##0.0"));
    if (mPanelReady)
        SendVoltage(v);
}

void frmMain::hscAmp_Scroll()
{
    if (gInterfaceType != 2)
        return;
    float v = float(hscAmp->sliderPosition()) / float(mVoltScale);
    const panel::Range r = panel::VoltageEntryRange(gOutputMode, gVoltRange, double(hscAmp->minimum()) / mVoltScale);
    if (v > r.high)
        v = float(r.high);
    else if (gOutputMode == 1 && v < r.low)
        v = float(r.low);
    txtAmpc->setText(fmt(v, "##0.0"));
    if (mPanelReady)
        SendVoltage(v);
}

void frmMain::hscCur_Change()
{
    const float a = float(hscCur->value()) / float(mCurrScale);
    txtCurc->setText(fmt(a, "###0.00"));
    if (mPanelReady)
        SendCurrentLimit(a);
}

void frmMain::hscCur_Scroll()
{
    if (gInterfaceType != 2)
        return;
    const float a = float(hscCur->sliderPosition()) / float(mCurrScale);
    txtCurc->setText(fmt(a, "###0.00"));
    if (mPanelReady)
        SendCurrentLimit(a);
}

void frmMain::hscPhase_Scroll()
{
    float a = float(hscPhase->sliderPosition()) / float(mPhaseScale);
    txtPhsc->setText(fmt(a, "###0.0"));
    SendPhase(a);
}

void frmMain::hscOffset_Change()
{
    float pct = float(hscOffset->value()) / float(mVoltScale);
    SendOffset(pct);
}

void frmMain::hscFreq_Scroll()
{
    float f = float(hscFreq->sliderPosition()) / float(mFreqScale);
    const float clamped = qBound(gUserLimits[1], f, gUserLimits[0]);
    if (clamped != f) {
        f = clamped;
        if (!hscFreq->isSliderDown()) {
            const QSignalBlocker block(hscFreq);
            hscFreq->setSliderPosition(panel::SliderPosition(f, mFreqScale));
        }
    }
    txtFreq->setText(fmt(f, "###0.0"));
}

void frmMain::hscFreq_MouseUp()
{
    float f = float(hscFreq->sliderPosition()) / float(mFreqScale);
    const float clamped = qBound(gUserLimits[1], f, gUserLimits[0]);
    if (clamped != f) {
        f = clamped;
        const QSignalBlocker block(hscFreq);
        hscFreq->setValue(panel::SliderPosition(f, mFreqScale));
    }
    txtFreq->setText(fmt(f, "###0.0"));
    if (!mPanelReady)
        return;
    gFrequency = float(hscFreq->sliderPosition()) / float(mFreqScale);
    SendCommand(0, panel::FrequencyCommand(f));
}

// ---------------------------------------------------------------------------
// Mode, range, phase and relay
// ---------------------------------------------------------------------------

void frmMain::zeroVoltageDisplay()
{
    moveSlider(hscAmp, 0);
    txtAmpc->setText(fmt(0, "##0.0"));
    for (int p = 0; p < 3; ++p) {
        if (!isTarget(p))
            continue;
        lblAmp[p]->setText(fmt(0, "##0.0"));
        if (gOutputMode == 2)
            lblDCPctAC[p]->setText(fmt(0, "##0.0"));
    }
}

void frmMain::optMode_Click(int index)
{
    gOutputMode = index;
    if (optMode[index]->isChecked()) {
        const float lowLimit = panel::RangeLimit(index, 0), highLimit = panel::RangeLimit(index, 1);
        const int max = hscAmp->maximum();
        setVoltageSliderSpan(index == 1 ? -max : 0, max);
        optRange[0]->setText(panel::RangeCaption(lowLimit));
        optRange[0]->setVisible(lowLimit > 0);
        optRange[1]->setText(panel::RangeCaption(highLimit));
        optRange[1]->setVisible(highLimit > 0);
    }
    ShowModeLayout(gOutputMode);
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ModeCommand(index));
        gSenseCoupDC = index == 0 ? 0 : 1;
        moveSlider(hscAmp, 0);
        ShowCurrentRange();
        for (PhaseSettingRec& ph : gPhaseSettings) {
            if (ph.CurrLimit > mCurrentMax) {
                ph.CurrLimit = mCurrentMax;
                txtCurc->setText(fmt(mCurrentMax, "###0.0"));
            }
        }
        hscCur->setTickInterval(qMax(1, panel::TickSpacing(hscCur->minimum(), hscCur->maximum())));
        if (!reply.isEmpty()) {
            QApplication::beep();
            ui::SetStatusText(1, reply);
        } else {
            ui::SetStatusText(1, "Ready...");
        }
    }
    // A whole-panel refresh shows a state already read or loaded: reading
    // the source again (or zeroing the simulated voltages) would replace it.
    if (!mInitBusy) {
        if (gInterfaceType != 0) {
            QuerySourceSettings(gModelIndex);
        } else {
            for (PhaseSettingRec& ph : gPhaseSettings) {
                ph.ACVolt = 0;
                ph.DCVolt = 0;
                ph.DCOffset = 0;
            }
        }
        SetSliderLimits();
        if (!mDisplayBusy)
            DisplaySteadyState();
    }
    GetMaxVoltages(gThreePhase != 0 ? 3 : 0);
    programClock().processEvents();
    hscFreq->update();
}

void frmMain::optRange_Click(int index)
{
    try {
        ShowCurrentRange();
        gVoltRange = index;
        if (optRange[index]->isChecked()) {
            const int max = int(std::floor(double(mVoltScale) * panel::RangeLimit(gOutputMode, index)));
            setVoltageSliderSpan(gOutputMode == 1 ? -max : 0, max);
            if (mPanelReady && !mLoadingSetup)
                zeroVoltageDisplay();
        }
        if (mPanelReady && gInterfaceType != 0) {
            SendCommand(0, panel::RangeCommand(panel::RangeLimit(gOutputMode, index)));
            DelayMs(gRelayHoldoff);
            const QString errors = ReadErrorQueue();
            if (!errors.isEmpty())
                dialogs().message(errors, gAppTitle, MsgIcon::Information);
            if (gOutputOn == 1)
                SendCommand(0, panel::RelayCommand(true));
        }
        ShowCurrentRange();
        GetMaxVoltages(3);
    } catch (const std::exception& e) {
        dialogs().message(QString::fromLocal8Bit(e.what()) + "\r\nOccured in module VRange change.", gAppTitle,
                          MsgIcon::Information);
    }
}

void frmMain::optPhase_Click(int index)
{
    if (optPhase[index]->isChecked()) {
        if (index == 0) {
            gThreePhase = 0;
            chkPh[0]->setChecked(true);
            for (int p = 1; p < 3; ++p) {
                chkPh[p]->setEnabled(false);
                optPhaseSelect[p]->setEnabled(false);
                cmbWave[p]->setEnabled(false);
            }
        } else {
            gThreePhase = 1;
            if (IsSplitPhase(gModelIndex)) {
                chkPh[2]->setEnabled(true);
                cmbWave[2]->setEnabled(true);
                optPhaseSelect[2]->setEnabled(false);
            } else {
                for (int p = 1; p < 3; ++p) {
                    chkPh[p]->setEnabled(true);
                    optPhaseSelect[p]->setEnabled(true);
                    cmbWave[p]->setEnabled(true);
                }
            }
        }
    }
    if (mPanelReady) {
        zeroVoltageDisplay();
        for (int p = 0; p < 3; ++p)
            if (isTarget(p))
                gPhaseSettings[p].ACVolt = 0;
        SendCommand(0, panel::PhaseModeCommand(index == 1));
        ui::ShowBusyPointer();
        ui::SetStatusText(1, "Switching Phase Mode. Wait while AC source resets...");
        DelayMs(100);
        ui::SetStatusText(1, "Ready...");
        ui::ShowNormalPointer();
        if (gInterfaceType != 0) {
            mPanelReady = 0;
            QuerySourceSettings(gModelIndex);
            if (!mInitBusy)
                InitControls();
            mPanelReady = -1;
        }
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::Information);
    }
    ShowCurrentRange();
    ShowPhaseLayout(gThreePhase);
    GetMaxVoltages(3);
}

void frmMain::optRelay_Click(int index)
{
    gOutputOn = index;
    showRelayState();
    if (mPanelReady) {
        SendCommand(0, panel::RelayCommand(index == 1));
        DelayMs(gRelayHoldoff);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::optProt_Click(int index)
{
    gCurrProtOn = index;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::ProtectionCommand(index == 1));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
}

void frmMain::optSense_Click(int index)
{
    if (m_senseBusy)
        return;
    m_senseBusy = true;
    gExtSense = index;
    if (mPanelReady) {
        const QString reply = SendCommandChecked(0, panel::SenseCommand(index == 1));
        if (!reply.isEmpty())
            dialogs().message(reply, gAppTitle, MsgIcon::Information);
    }
    m_senseBusy = false;
}

void frmMain::optVivu_Click(int index)
{
    // Recorded with the steady state (and setup files); the source is not told.
    gVivuMode = index;
}

void frmMain::optPhaseSelect_Click(int index)
{
    if (!optPhaseSelect[index]->isChecked())
        return;
    const QString shown = lblPhs[index]->text();
    txtPhsc->setText(shown);
    moveSlider(hscPhase, panel::SliderPosition(numtext::leadingNumber(shown), mPhaseScale));
}

// ---------------------------------------------------------------------------
// Waveform, clip, impedance, ALC and registers
// ---------------------------------------------------------------------------

void frmMain::cmbWave_Click(int index)
{
    const int p = index;
    PhaseSettingRec& ph = gPhaseSettings[p];
    const int pos = cmbWave[p]->currentIndex();
    ph.WaveIndex = pos;
    if (pos == 2)
        selectItem(cmbClip[p], ph.ClipThd);
    fraClip->setVisible(false);
    for (int q = 0; q < 3; ++q) {
        const bool shown = gPhaseSettings[q].WaveIndex == 2 && (q == 0 || gThreePhase != 0);
        if (shown)
            fraClip->setVisible(true);
        showClipBox(q, shown);
    }
    if (!mPanelReady || !cmbWave[p]->isEnabled())
        return;
    const QString cmd = panel::WaveformCommand(p, pos, cmbWave[p]->currentText());
    if (panel::WaveformGuardTrips(pos, mWaveformProtection, lblAmp[p]->text())) {
        // a non-sine shape at a high voltage: take the phase to 0 V first
        const bool ticked = chkPh[p]->isChecked();
        if (!ticked)
            chkPh[p]->setChecked(true);
        moveSlider(hscAmp, 0);
        txtAmpc->setText(fmt(0, "##0.0"));
        chkPh[p]->setChecked(ticked);
        ph.ACVolt = 0;
        SendVoltage(0);
    }
    if (gOptions[OptAdvanced] == 1) {
        SendCommand(0, cmd);
        DelayMs(500);
        const QString errors = ReadErrorQueue();
        if (!errors.isEmpty())
            dialogs().message(errors, gAppTitle, MsgIcon::None);
    }
    GetMaxVoltages(p);
}

void frmMain::cmbClip_Click(int index)
{
    const int p = index;
    PhaseSettingRec& ph = gPhaseSettings[p];
    const int old = ph.ClipThd;
    ph.ClipThd = cmbClip[p]->currentIndex();
    if (!mPanelReady)
        return;
    const QString cmd = panel::ClipCommand(p, ph.ClipThd);
    if (gOutputOn != 1) {
        SendCommandChecked(0, cmd);
        return;
    }
    if (dialogs().askYesNo("WARNING: Changing clip level will require output voltage\r\n"
                           "to be dropped to 0 V. Do you wish to proceed?",
                           gAppTitle, MsgIcon::Question, true)) {
        SendCommandChecked(0, cmd);
        for (PhaseSettingRec& q : gPhaseSettings)
            q.ACVolt = 0;
        DisplaySteadyState();
    } else {
        ph.ClipThd = old;
        mPanelReady = 0;
        selectItem(cmbClip[p], old);
        mPanelReady = -1;
    }
}

void frmMain::chkImpedance_Click()
{
    if (!chkImpedance->isChecked()) {
        txtResistive->setEnabled(false);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        bool off = false;
        SendImpedanceState(off);
        setFlickerFace(false);
        return;
    }
    txtResistive->setEnabled(true);
    spnResistive[0]->setEnabled(true);
    spnResistive[1]->setEnabled(true);
    float z = ParseSingle(txtResistive->text());
    // output impedance and ALC exclude each other
    chkALC->setChecked(false);
    chkALCTrip->setChecked(false);
    chkALCTrip->setEnabled(false);
    bool on = true;
    SendImpedanceState(on);
    SendResistiveImpedance(z);
}

void frmMain::cmdFlickZ_Click()
{
    float z = panel::FlickerImpedance(gThreePhase != 0);
    SendResistiveImpedance(z);
    setFlickerFace(true);
}

void frmMain::chkALC_Click()
{
    if (chkALC->isChecked()) {
        chkALCTrip->setEnabled(true);
        gAlcMode = chkALCTrip->isChecked() ? 1 : 2;
    } else {
        gAlcMode = 0;
        chkALCTrip->setEnabled(false);
    }
    if (!mPanelReady)
        return;
    if (gAlcMode == 1 || gAlcMode == 2) {
        txtResistive->setEnabled(false);
        spnResistive[0]->setEnabled(false);
        spnResistive[1]->setEnabled(false);
        setFlickerFace(false);
        chkImpedance->setChecked(false);  // its handler switches the impedance off first
    } else {
        txtResistive->setEnabled(true);
        spnResistive[0]->setEnabled(true);
        spnResistive[1]->setEnabled(true);
    }
    SendToAllUnits(panel::AlcCommand(gAlcMode));
    Wait(0.2);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        QApplication::beep();
        ui::SetStatusText(1, errors);
    } else {
        ui::SetStatusText(1, "Ready...");
    }
}

void frmMain::chkALCTrip_Click()
{
    gAlcMode = panel::AlcModeFor(chkALC->isChecked(), chkALCTrip->isChecked());
    if (mPanelReady)
        SendToAllUnits(panel::AlcCommand(gAlcMode));
}

void frmMain::cmdSave_Click()
{
    const QString question = panel::SaveQuestion();
    if (!question.isEmpty() && !dialogs().askYesNo(question, gAppTitle, MsgIcon::Question, true))
        return;
    SendCommand(0, panel::SaveCommand(cmbNvm->currentText().toInt()));
    DelayMs(100);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty())
        dialogs().message(errors, gAppTitle, MsgIcon::Information);
}

void frmMain::cmdRecall_Click()
{
    cmdRecall->setEnabled(false);
    SendCommand(0, panel::RecallCommand(cmbNvm->currentText().toInt()));
    DelayMs(100);
    const QString errors = ReadErrorQueue();
    if (!errors.isEmpty()) {
        dialogs().message(errors + " Register may be empty.", gAppTitle, MsgIcon::Information);
    } else {
        ui::ShowBusyPointer();
        Wait(1);
        ui::ShowNormalPointer();
        if (gInterfaceType != 0) {
            QuerySourceSettings(gModelIndex);
            mPanelReady = 0;
            if (!mInitBusy)
                InitControls();
            mPanelReady = -1;
        }
    }
    cmdRecall->setEnabled(true);
}

void frmMain::chkFront_Click()
{
    const bool lock = chkFront->isChecked();
    switch (gInterfaceType) {
    case 1:
        SerialSend(lock ? "syst:rem" : "syst:loc");
        break;
    case 2: {
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        if (!lock) {
            gpib::EnableLocal(gGpibBoard, list);
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error finding all listeners.";
                ShowGpibError(m);
            }
        } else {
            gpib::EnableRemote(gGpibBoard, list);
            if (gpib::ibsta & gpib::ERR)
                break;
            gpib::Send(gGpibBoard, gpib::Addr4882_t(gGpibAddress), "ABORT", gpib::NLend);
            if (gpib::ibsta & gpib::ERR) {
                QString m = "Error Locking Front Panel.";
                ShowGpibError(m);
            }
        }
        break;
    }
    case 3:
        LanSend(ports().Winsock1, lock ? "syst:rem" : "syst:loc");
        DelayMs(gCmdDelay);
        break;
    default:
        dialogs().message("No interface available to Lock\r\nor Unlock Front panel!", gAppTitle, MsgIcon::Information);
        break;
    }
}

void frmMain::Comm1_CommEvent(int code)
{
    const QString t = CommEventText(code, ports().Comm1.outBufferCount());
    if (!t.isEmpty())
        ui::SetStatusText(1, t);
}

bool frmMain::FormLoad(const QStringList& arguments)
{
    gAppVersion = VersionText();
    // One copy at a time, unless the operator wants another.
    mInstanceLock = std::make_unique<QLockFile>(paths::userDataFolder() + "/Torvimo.lock");
    mInstanceLock->setStaleLockTime(0);
    if (!mInstanceLock->tryLock(0)) {
        if (!dialogs().askYesNo("A previous instance of this\r\nprogram is already running.\r\nDo you want to start a new instance ?",
                                gAppTitle, MsgIcon::Question, true)) {
            m_closed = true;
            return false;
        }
    }
    SetHelpFile(paths::programFolder() + "/" + LoadResString(1490));
    GetDecimalSeparator();
    gQueryBusy = false;
    gReadStateBusy = false;
    StartUp(arguments.mid(1).join(' '));
    return true;
}

void frmMain::StartUp(const QString& commandLine)
{
    BuildToolbar();
    BuildStatusBar();
    gManufacturer = ReadOemInfo(paths::programFolder() + "/OEMInfo.ini");
    gAppTitle = AppTitleForBrand(gManufacturer);

    WindowPlacement placement;
    placement.top = geometry().y();
    placement.left = geometry().x();
    placement.height = height();
    placement.width = width();
    if (QScreen* s = QApplication::primaryScreen()) {
        placement.screenWidth = s->geometry().width();
        placement.screenHeight = s->geometry().height();
    }
    ReadSettings(placement, mWaveformProtection);
    setGeometry(placement.left, placement.top, placement.width, placement.height);
    ShowMakerLogo();

    bool splashShown = false;
    if (gInterfaceType != 0) {
        splashShown = true;
        mSplash = frmSplash::ShowSplash();
    }
    SimulateModel(gModelIndex);
    ResetOutputSettings();
    ClampUserLimits();
    SetLanTimeout(1000);

    QString text;
    int result = gModelIndex;
    switch (gInterfaceType) {
    case 2:
        gpib::SendIFC(gGpibBoard);
        result = InitInterface(2, gGpibAddress, gGpibBoard, text);
        break;
    case 1:
        result = InitInterface(1, gCommPort, gBaudIndex, text);
        break;
    case 3:
        text = gIpAddress;
        result = InitInterface(3, gSocketPort, gBaudIndex, text);
        break;
    default:
        break;
    }
    const bool identifyFailed = result == -1;
    if (identifyFailed)
        gInterfaceType = 0;
    else
        gModelIndex = result;

    gAsciiMeasMode = gInterfaceType == 3 ? true : IsDbcsSystem();
    SendCommand(0, gAsciiMeasMode ? "meas:array:mode asc" : "meas:array:mode bin");
    SimulateModel(gModelIndex);
    mCurrentMax = gCurrentMax;

    if (gInterfaceType == 1) {
        try {
            if (!ports().Comm1.isOpen())
                ports().Comm1.open();
        } catch (const std::exception&) {
        }
        SendCommand(0, "syst:rem");
    } else if (gInterfaceType == 3) {
        SendCommand(0, "syst:rem");
    }

    if (gInterfaceType != 0) {
        if (!chkFront->isChecked())
            chkFront->setChecked(true);
        QuerySourceLimits(gModelIndex);
        const QString mode = Query(0, "freq:mode?", 1);
        if (mode.toLower().contains("sens")) {
            if (dialogs().askYesNo("Power Source is in Ext or Line Sync Mode\r\nSome functions may be affected by this mode.\r\nDo you want to revert back to Internal Sync mode?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "freq:mode fix");
        }
    } else {
        ClampUserLimits();
    }

    const CommandLine cl = ParseCommandLine(commandLine);
    SetupPanel setup = setupPanel();
    if (!LoadStartupSetup(cl.setupFile, setup) && gInterfaceType != 0)
        QuerySourceSettings(gModelIndex);

    mPanelReady = 0;
    if (mInitBusy == 0)
        InitControls();
    mPanelReady = -1;

    ShowInterfaceStatus();
    if (splashShown && mSplash)
        mSplash->close();
    if (identifyFailed)
        dialogs().message(text, gAppTitle, MsgIcon::Information);
    gIdle = true;
    m_startupDone = true;
    if (cl.hasWindowOption) {
        const QString action = WindowActionFor(cl.windowKeyword);
        if (action.isEmpty())
            dialogs().message("Requested /O option " + cl.windowKeyword + " in command line not recognized",
                              gAppTitle, MsgIcon::Information);
        else
            RunWindowAction(action);
    }
    gLogSettings[0].Phase = {1, 1, 1};
}

void frmMain::RunWindowAction(const QString& action)
{
    m_lastWindowAction = action;
    if (action == "mnuWArb")
        mnuWArb_Click();
    else if (action == "mnuWHarm")
        mnuWHarm_Click();
    else if (action == "mnuMStand")
        mnuMStand_Click();
    else if (action == "mnuMAnal")
        mnuMAnal_Click();
    else if (action == "mnuMWave")
        mnuMWave_Click();
}

bool frmMain::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(e);
}

void frmMain::FormActivate()
{
    if (!gIdle)
        return;
    if (gInterfaceType != 0 && gAutoRefresh && !gConfigBusy && !gCatalogBusy) {
        auto enableAll = [this](bool on) {
            if (Toolbar1)
                Toolbar1->setEnabled(on);
            for (QMenu* m : {mnuApps, mnuMeas, mnuSource})
                if (m)
                    m->setEnabled(on);
        };
        enableAll(false);
        QuerySourceSettings(gModelIndex);
        enableAll(true);
    }
    mPanelReady = 0;
    if (mInitBusy == 0) {
        if (!mDisplayBusy)
            DisplaySteadyState();
        if (!mPhaseModeBusy)
            ShowPhaseMode();
        LoadWaveformLists();
    }
    mPanelReady = -1;
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (!m_closed)
        FormQueryUnload();
    e->accept();
}

void frmMain::FormQueryUnload()
{
    if (m_closing || m_closed)
        return;
    m_closing = true;
    WindowPlacement placement;
    placement.top = geometry().y();
    placement.left = geometry().x();
    placement.height = height();
    placement.width = width();
    placement.minimized = isMinimized();
    SaveSettings(placement);
    if (gOptions[OptAdvanced] == 1)
        SendCommand(0, "sens:swe:tint min");
    if (gInterfaceType != 0) {
        const QString reply = Query(0, "OUTP?", 1);
        if (reply.contains("ON") || reply.contains("1")) {
            if (dialogs().askYesNo("WARNING : Output relay of the AC source is still closed.\r\nThis may be dangerous now that the program is closing.\r\nWould you like to open it?",
                                   gAppTitle, MsgIcon::Warning, false))
                SendCommand(0, "outp 0");
        }
        SendCommand(0, "*cls");
    }
    switch (gInterfaceType) {
    case 2: {
        const gpib::Addr4882_t list[2] = {gpib::Addr4882_t(gGpibAddress), gpib::NOADDR};
        gpib::EnableLocal(gGpibBoard, list);
        break;
    }
    case 1:
        SerialSend("syst:loc");
        DelayMs(200);
        SerialSend("syst:loc");
        break;
    case 3:
        if (!gReadStateBusy && !gConfigBusy) {
            LanSend(ports().Winsock1, "syst:loc");
            ports().Winsock1.close();
            programClock().processEvents();
            WaitMs(500);
            programClock().processEvents();
        } else {
            programClock().processEvents();
        }
        break;
    default:
        break;
    }
    if (frmViewer* v = frmViewer::instance(false))
        v->close();
    m_closed = true;
}


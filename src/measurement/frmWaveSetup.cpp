/*
 * Builds the dialog that edits the trace colours, grid, vertical scales, buffer window and print
 * options held in gWaveSettings. The constructor creates and connects the widgets, then loads them
 * from the settings through a WaveSetupForm; closing with the OK button gathers a new form and
 * stores it in one step. The buffer window does not live in the sliders: m_size and m_offset hold
 * it in blocks, slider moves pass through the setters, and the sliders and labels are redrawn from
 * the members. gDialogResult tells the rest of the program whether the dialog was confirmed.
 */
#include "frmWaveSetup.h"
#include <core/ui/EntryBox.h>
#include <core/ui/GraphPrintGroup.h>
#include "WaveSettings.h"
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <core/ui/ModalWindow.h>

frmWaveStp::frmWaveStp(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWaveStp"));
    setWindowTitle(QStringLiteral("Waveform Trace Setup"));
    setModal(true);

    // Trace colours.
    auto* colours = new QGroupBox(QStringLiteral("&Trace Color:"), this);
    colours->setObjectName(QStringLiteral("fraColors"));
    auto* colourGrid = new QGridLayout(colours);
    const QString names[3] = {QStringLiteral("Voltage ="), QStringLiteral("Current ="), QStringLiteral("Power = ")};
    for (int k = 0; k < 3; ++k) {
        auto* c = new QComboBox(colours);
        c->setObjectName(QStringLiteral("cmbColor_%1").arg(k));
        cmbColor[size_t(k)] = c;
        auto* l = new QLabel(names[k], colours);
        l->setObjectName(QStringLiteral("lblClr_%1").arg(k));
        l->setBuddy(c);
        colourGrid->addWidget(l, k, 0);
        colourGrid->addWidget(c, k, 1);
    }
    cmbGrid = new QComboBox(this);
    cmbGrid->setObjectName(QStringLiteral("cmbGrid"));
    auto* lblGrid = new QLabel(QStringLiteral("&Grid:"), this);
    lblGrid->setObjectName(QStringLiteral("lblGrid"));
    lblGrid->setBuddy(cmbGrid);
    // Adding to this layout moves the grid label and box into the colour group, although both were
    // created as children of the dialog.
    colourGrid->addWidget(lblGrid, 3, 0);
    colourGrid->addWidget(cmbGrid, 3, 1);

    // One scaling frame per quantity.
    const QString scaleTitles[3] = {QStringLiteral("Voltage scale:"), QStringLiteral("Current scale:"),
                                    QStringLiteral("Power scale:")};
    auto* scales = new QVBoxLayout;
    for (int k = 0; k < 3; ++k) {
        auto* box = new QGroupBox(scaleTitles[k], this);
        box->setObjectName(QStringLiteral("fraScaling_%1").arg(k));
        auto* group = new QButtonGroup(box);
        auto* layout = new QGridLayout(box);
        for (int j = 0; j < 2; ++j) {
            // Even indices are the Auto buttons and odd ones the Max buttons, so index / 2 gives
            // the quantity: the power row (k = 2) holds buttons 4 and 5.
            const int index = 2 * k + j;
            auto* o = new QRadioButton(j == 0 ? QStringLiteral("Auto") : QStringLiteral("Max ="), box);
            o->setObjectName(QStringLiteral("optScale_%1").arg(index));
            optScale[size_t(index)] = o;
            group->addButton(o, index);
            layout->addWidget(o, 0, j == 0 ? 0 : 1);
            // A change of choice toggles both buttons of a pair; only the one switched on may act,
            // or the one going off would set the box's state as well.
            connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
                if (on)
                    optScale_Click(index);
            });
        }
        auto* t = new QLineEdit(box);
        t->setObjectName(QStringLiteral("txtScale_%1").arg(k));
        txtScale[size_t(k)] = t;
        // Read in the workstation's notation and shown to two decimals; a
        // text that is no number is refused, naming the box.
        RoundEntryBox(t, EntryRule{QStringLiteral("###0.00"), {}, scaleTitles[k].chopped(1)});
        layout->addWidget(t, 0, 2);
        connect(t, &QLineEdit::returnPressed, this, [this, k] { txtScale_Enter(k); });
        scales->addWidget(box);
    }

    // The window of the trace record.
    auto* buffer = new QGroupBox(QStringLiteral("Trace buffer control:"), this);
    buffer->setObjectName(QStringLiteral("fraBufferSetup"));
    auto* bufferGrid = new QGridLayout(buffer);
    hscBufferSize = new QSlider(Qt::Horizontal, buffer);
    hscBufferSize->setObjectName(QStringLiteral("hscBufferSize"));
    // The size counts blocks and a window holds at least one, while the offset may be 0.
    hscBufferSize->setMinimum(1);
    hscBufferOffset = new QSlider(Qt::Horizontal, buffer);
    hscBufferOffset->setObjectName(QStringLiteral("hscBufferOffset"));
    hscBufferOffset->setMinimum(0);
    for (QSlider* s : {hscBufferSize, hscBufferOffset}) {
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(1);
        s->setMinimumWidth(160);
    }
    lblBufSize = new QLabel(QStringLiteral("4096"), buffer);
    lblBufSize->setObjectName(QStringLiteral("lblBufSize"));
    lblBufOffset = new QLabel(buffer);
    lblBufOffset->setObjectName(QStringLiteral("lblBufOffset"));
    for (QLabel* l : {lblBufSize, lblBufOffset}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(40);
    }
    auto* lblBufferSize = new QLabel(QStringLiteral("Size:"), buffer);
    lblBufferSize->setObjectName(QStringLiteral("lblBufferSize"));
    auto* lblBufferOffset = new QLabel(QStringLiteral("Offset:"), buffer);
    lblBufferOffset->setObjectName(QStringLiteral("lblBufferOffset"));
    bufferGrid->addWidget(lblBufferSize, 0, 0);
    bufferGrid->addWidget(hscBufferSize, 0, 1);
    bufferGrid->addWidget(lblBufSize, 0, 2);
    bufferGrid->addWidget(new QLabel(QStringLiteral("Samples"), buffer), 0, 3);
    bufferGrid->addWidget(lblBufferOffset, 1, 0);
    bufferGrid->addWidget(hscBufferOffset, 1, 1);
    bufferGrid->addWidget(lblBufOffset, 1, 2);
    bufferGrid->addWidget(new QLabel(QStringLiteral("Samples"), buffer), 1, 3);
    // Connected before Form_Load runs, so code that sets these sliders itself has to block their
    // signals.
    connect(hscBufferSize, &QSlider::valueChanged, this, &frmWaveStp::SetBufferSize);
    connect(hscBufferOffset, &QSlider::valueChanged, this, &frmWaveStp::SetBufferOffset);

    // Printing.
    const GraphPrintGroup print =
        MakeGraphPrintGroup(this, {QStringLiteral("Color/Greyscale"), QStringLiteral("Black && White")});
    QGroupBox* printing = print.frame;
    // Loading and storing both rely on entry 0 being the colour choice and entry 1 black and
    // white.
    optGP = print.options;
    chkBorder = print.border;
    chkWhiteBack = new QCheckBox(QStringLiteral("White Background"), printing);
    chkWhiteBack->setObjectName(QStringLiteral("chkWhiteBack"));
    print.layout->addWidget(chkWhiteBack);

    cmdOk = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // With auto-default on, Enter in a scale box would also press one of these buttons; off, it
    // only commits the box.
    for (QPushButton* b : {cmdOk, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmWaveStp::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWaveStp::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmWaveStp::cmdHelp_Click);

    auto* left = new QVBoxLayout;
    left->addWidget(colours);
    left->addWidget(printing);
    left->addStretch(1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(left);
    upper->addLayout(scales);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(upper);
    main->addWidget(buffer);
    main->addLayout(buttons);

    // Comes last because it fills widgets and goes through arrays that are set up above.
    Form_Load();
}

void frmWaveStp::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmWaveStp(parent), std::move(closed));
}

// Fills the widgets from the stored settings. The order matters: the record is clamped first, then
// copied into the form, so the window loaded into m_size and m_offset is the corrected one.
void frmWaveStp::Form_Load()
{
    // Only Close confirms; the close box and Escape count as Cancel.
    gDialogResult = false;
    // A stored window outside the present buffer is corrected in the record
    // at once, whatever the operator does with the dialog.
    ClampWaveBufferWindow(gWaveSettings, gAsciiMeasMode);
    const WaveSetupForm f = WaveSetupFromSettings(gWaveSettings);
    for (size_t k = 0; k < 3; ++k) {
        cmbColor[k]->addItems(WaveColourNames());
        cmbColor[k]->setCurrentIndex(f.color[k]);
    }
    cmbGrid->addItems(WaveGridNames());
    cmbGrid->setCurrentIndex(f.grid);
    for (size_t k = 0; k < 3; ++k) {
        // Picks the second button of the pair for a fixed scale: a fixed current scale (k = 1)
        // checks button 3, an automatic one button 2.
        optScale[2 * k + (f.fixedScale[k] ? 1 : 0)]->setChecked(true);
        txtScale[k]->setEnabled(f.fixedScale[k]);
        txtScale[k]->setText(f.maximum[k]);
    }
    optGP[f.blackAndWhite ? 1 : 0]->setChecked(true);
    chkBorder->setChecked(f.border);
    chkWhiteBack->setChecked(f.whiteBackground);

    m_blocks = WaveBufferBlocks(gAsciiMeasMode);
    {
        // A new maximum can move a slider's value, and its signal would run the window setters
        // before m_size and m_offset are loaded.
        const QSignalBlocker b1(hscBufferSize), b2(hscBufferOffset);
        hscBufferSize->setMaximum(m_blocks);
        // Offsets count from 0 and at least one block must follow, so with 16 blocks the last
        // possible start is block 15.
        hscBufferOffset->setMaximum(m_blocks - 1);
    }
    m_size = f.bufferSize;
    m_offset = f.bufferOffset;
    showWindow();
}

// Copies the window from the members to the sliders and labels. Signals are blocked because
// setValue would otherwise call the setters again from within their own update. A block is 256
// samples, so a size of 4 is shown as 1024.
void frmWaveStp::showWindow()
{
    const QSignalBlocker b1(hscBufferSize), b2(hscBufferOffset);
    hscBufferSize->setValue(m_size);
    hscBufferOffset->setValue(m_offset);
    lblBufSize->setText(QString::number(m_size * 256));
    lblBufOffset->setText(QString::number(m_offset * 256));
}

// Takes a size in blocks from the slider. WithBufferSize works out the resulting window from the
// present one and the block count; both members are taken from it, since the offset may have to
// give way, and the redraw moves the sliders to what was really accepted.
void frmWaveStp::SetBufferSize(int size)
{
    const WaveBufferWindow w = WithBufferSize({m_size, m_offset, m_blocks}, size);
    m_size = w.size;
    m_offset = w.offset;
    showWindow();
}

// The counterpart for the offset; here too both values come from the result, so the pair stays
// consistent.
void frmWaveStp::SetBufferOffset(int offset)
{
    const WaveBufferWindow w = WithBufferOffset({m_size, m_offset, m_blocks}, offset);
    m_size = w.size;
    m_offset = w.offset;
    showWindow();
}

// Opens the maximum box only for a Max button: index 3 enables box 1 (current), index 4 disables
// box 2 (power).
void frmWaveStp::optScale_Click(int index) { txtScale[size_t(index / 2)]->setEnabled(index % 2 == 1); }

// Enter in a maximum box checks and limits the text on display only; gWaveSettings stays unchanged
// until cmdOk_Click. A refused entry skips the limiting.
void frmWaveStp::txtScale_Enter(int index)
{
    QLineEdit* t = txtScale[size_t(index)];
    if (TakeEntryBox(t))
        t->setText(LimitWaveScaleText(t->text()));
}

// Works in two passes: all boxes in use are checked and limited before anything is collected, so
// the settings change completely or not at all. If a later box is refused, earlier ones already
// show their limited text, but that is not stored.
void frmWaveStp::cmdOk_Click()
{
    // A maximum box in use is taken as it stands, the focus perhaps still
    // in it, and shows the maximum stored; a refused one keeps the dialog
    // open and stores nothing.
    for (size_t k = 0; k < 3; ++k) {
        QLineEdit* t = txtScale[k];
        // With Auto chosen the box is disabled; its text is not checked here, yet still goes into
        // the form below.
        if (!t->isEnabled())
            continue;
        if (!TakeEntryBox(t))
            return;
        // Power (k = 2) has an upper limit of its own; voltage and current share the other.
        t->setText(LimitWaveScaleText(t->text(), k == 2 ? WavePowerScaleHigh : WaveScaleHigh));
    }
    WaveSetupForm f;
    for (size_t k = 0; k < 3; ++k) {
        f.color[k] = cmbColor[k]->currentIndex();
        // One button of each pair is checked from loading on, so Auto being off means a fixed
        // maximum.
        f.fixedScale[k] = !optScale[2 * k]->isChecked();
        f.maximum[k] = txtScale[k]->text();
    }
    f.grid = cmbGrid->currentIndex();
    f.blackAndWhite = !optGP[0]->isChecked();
    f.border = chkBorder->isChecked();
    f.whiteBackground = chkWhiteBack->isChecked();
    // Stored in blocks, as loaded, not in the samples the labels show.
    f.bufferSize = m_size;
    f.bufferOffset = m_offset;
    StoreWaveSetup(f, gWaveSettings);
    // Set before accept(), so that whatever runs on the dialog's finish already reads the
    // confirmed result.
    gDialogResult = true;
    accept();
}

// Drops the edits simply by not storing them; a buffer window corrected while loading stays
// corrected. Escape reaches reject() without passing here, which is why loading already sets the
// result to false.
void frmWaveStp::cmdCancel_Click()
{
    gDialogResult = false;
    reject();
}

void frmWaveStp::cmdHelp_Click() { ShowHelpTopic(285); }

/*
 * Shows the power-on settings read from the source and sends back the ones that are selected. The
 * constructor builds two groups of radio buttons and then calls Form_Load(), which selects the
 * button of each answered setting and clears the group of each unanswered one. Close collects the
 * selection again, where an empty group becomes an empty optional, and passes it on together with
 * the clock modes enabled at load. Both ways out set the shared gDialogResult before the dialog
 * ends.
 */
#include "frmInit.h"
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <core/ui/ModalWindow.h>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmInit::frmInit(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInit"));
    setWindowTitle(QStringLiteral("Power on settings"));
    setModal(true);

    fraSettings = new QGroupBox(QStringLiteral("Power On Settings:"), this);
    fraSettings->setObjectName(QStringLiteral("fraSettings"));
    auto* ponLayout = new QVBoxLayout(fraSettings);
    auto* ponGroup = new QButtonGroup(this);
    const QString ponCaptions[2] = {QStringLiteral("Power on with default settings"),
                                    QStringLiteral("Power on with settings in register number 0")};
    for (int i = 0; i < 2; ++i) {
        optPon[size_t(i)] = new QRadioButton(ponCaptions[i], fraSettings);
        optPon[size_t(i)]->setObjectName(QStringLiteral("optPon_%1").arg(i));
        ponGroup->addButton(optPon[size_t(i)], i);
        ponLayout->addWidget(optPon[size_t(i)]);
    }
    ponLayout->addStretch(1);
    optPon[0]->setChecked(true);

    fraClockMode = new QGroupBox(QStringLiteral("Clock Mode:"), this);
    fraClockMode->setObjectName(QStringLiteral("fraClockMode"));
    auto* clockLayout = new QVBoxLayout(fraClockMode);
    auto* clockGroup = new QButtonGroup(this);
    const QString clockCaptions[3] = {QStringLiteral("Standard"), QStringLiteral("Master"),
                                      QStringLiteral("Auxiliary")};
    for (int i = 0; i < 3; ++i) {
        optClockMode[size_t(i)] = new QRadioButton(clockCaptions[i], fraClockMode);
        optClockMode[size_t(i)]->setObjectName(QStringLiteral("optClockMode_%1").arg(i));
        clockGroup->addButton(optClockMode[size_t(i)], i);
        clockLayout->addWidget(optClockMode[size_t(i)]);
    }
    optClockMode[0]->setChecked(true);

    cmdOk = new QPushButton(QStringLiteral("Cl&ose"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    // In a dialog a focused push button otherwise takes Enter itself; with this off, Enter on Help
    // goes to the default button, Close.
    cmdHelp->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &frmInit::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInit::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmInit::cmdHelp_Click);

    // The two frames side by side, the buttons in a row below.
    auto* frames = new QHBoxLayout;
    frames->addWidget(fraSettings, 1);
    frames->addWidget(fraClockMode);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    auto* main = new QVBoxLayout(this);
    main->addLayout(frames);
    main->addLayout(buttons);

    Form_Load();
}

void frmInit::showModal(QWidget* parent)
{
    ShowModalWindow(new frmInit(parent));
}

namespace {
// A setting the source did not answer: none of its options is selected.
template <size_t N>
void showUnknown(const std::array<QRadioButton*, N>& options)
{
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
    // the clearing. Without this the button 0 checked in the constructor would stay on and look
    // like an answer from the source.
    QButtonGroup* group = options[0]->group();
    group->setExclusive(false);
    for (QRadioButton* b : options)
        b->setChecked(false);
    group->setExclusive(true);
}
}  // namespace

void frmInit::Form_Load()
{
    const PowerOnView v = ReadPowerOnSettings();
    // An empty optional means no answer. A value of true selects button 0, false selects button 1,
    // the settings in register 0.
    if (v.defaults)
        optPon[*v.defaults ? 0 : 1]->setChecked(true);
    else
        showUnknown(optPon);
    if (v.clockMode)
        optClockMode[size_t(toStored(*v.clockMode))]->setChecked(true);
    else
        showUnknown(optClockMode);
    // Kept for SendPowerOnSettings(): a disabled button can still be checked, so the selection
    // alone does not tell whether the mode was available.
    m_clockEnabled = v.clockEnabled;
    for (size_t i = 0; i < 3; ++i)
        optClockMode[i]->setEnabled(v.clockEnabled[i]);
    fraClockMode->setVisible(v.clockFrameVisible);
    m_settingsTwips = v.settingsFrameTwips;
    fraSettings->setMinimumWidth(m_settingsTwips / TwipsPerPixel);
    // Placed once its size is known.
    adjustSize();
    PositionForm(this);
}

void frmInit::SendPowerOnSettings()
{
    // What has no option selected was neither read nor chosen: not sent.
    std::optional<bool> defaults;
    // With neither button checked the optional stays empty, which differs from false: false means
    // that button 1 is checked.
    if (optPon[0]->isChecked() || optPon[1]->isChecked())
        defaults = optPon[0]->isChecked();
    // The clock buttons stand in the order of the clock modes' codes.
    std::optional<ClockMode> mode;
    for (int i = 0; i < 3; ++i)
        if (optClockMode[size_t(i)]->isChecked())
            mode = fromStored<ClockMode>(i);
    ::SendPowerOnSettings(defaults, mode, m_clockEnabled);
}

void frmInit::cmdOk_Click()
{
    SendPowerOnSettings();
    // Set before accept(), since that emits finished() and code run from there may already read
    // the result.
    gDialogResult = true;
    QDialog::accept();
}

void frmInit::cmdCancel_Click() { reject(); }

// QDialog sends Esc and the window's close button through this virtual method, and Cancel calls it
// too, so one place clears the result.
void frmInit::reject()
{
    gDialogResult = false;
    QDialog::reject();
}

void frmInit::cmdHelp_Click() { ShowHelpTopic(120); }

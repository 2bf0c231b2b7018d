#include "frmGuiSettings.h"
#include <core/SystemDialogs.h>
#include <core/ui/Help.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmGuiSettings::frmGuiSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGuiSettings"));
    setWindowTitle(QStringLiteral("GUI Program Settings"));
    setModal(true);

    auto makeBox = [this](QWidget* frame, const char* name, const QString& tip) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setMaximumWidth(80);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    auto makeCheck = [](QWidget* frame, const char* name, const QString& caption, const QString& tip) {
        auto* c = new QCheckBox(caption, frame);
        c->setObjectName(QLatin1String(name));
        c->setToolTip(tip);
        return c;
    };

    // Interface related: the three delays, each with its unit.
    auto* iface = new QGroupBox(QStringLiteral("Interface related:"), this);
    iface->setObjectName(QStringLiteral("fraInterface"));
    txtCmdDelay = makeBox(iface, "txtCmdDelay", QStringLiteral("Controls bus throughput."));
    txtArbDelay = makeBox(iface, "txtArbDelay",
                          QStringLiteral("Gives the source time to store a downloaded waveform "
                                         "in its non-volatile memory."));
    txtVSlider = makeBox(iface, "txtVSlider",
                         QStringLiteral("Controls update rate when scrolling voltage slider."));
    auto* ifaceGrid = new QGridLayout(iface);
    int row = 0;
    for (auto [caption, box] : {std::pair{QStringLiteral("Command delay:"), txtCmdDelay},
                                std::pair{QStringLiteral("Waveform Download delay:"), txtArbDelay},
                                std::pair{QStringLiteral("Volt Slider delay:"), txtVSlider}}) {
        ifaceGrid->addWidget(new QLabel(caption, iface), row, 0);
        ifaceGrid->addWidget(box, row, 1);
        ifaceGrid->addWidget(new QLabel(QStringLiteral("ms"), iface), row, 2);
        ++row;
    }
    ifaceGrid->setColumnStretch(3, 1);

    // User preferences: three check boxes.
    auto* prefs = new QGroupBox(QStringLiteral("User Preferences:"), this);
    prefs->setObjectName(QStringLiteral("fraPreferences"));
    chkAutoRefresh = makeCheck(prefs, "chkAutoRefresh",
                               QStringLiteral("Automatically refresh Main Gui screen on focus"), QString());
    chkVivuOption = makeCheck(prefs, "chkVivuOption", QStringLiteral("Display VIVU Control on Main GUI screen."),
                              QStringLiteral("Relevant only for remote controlled VIVU option"));
    chkDataEntryError =
        makeCheck(prefs, "chkDataEntryError",
                  QStringLiteral("Show Error message popup on invalid data entries on Main GUI screen."),
                  QStringLiteral("Invalid entries will always be ignored. This is to notify operator only."));
    auto* prefLayout = new QVBoxLayout(prefs);
    prefLayout->addWidget(chkAutoRefresh);
    prefLayout->addWidget(chkVivuOption);
    prefLayout->addWidget(chkDataEntryError);

    // Measurement averaging: two counts.
    auto* avg = new QGroupBox(QStringLiteral("Measurement Averaging:"), this);
    avg->setObjectName(QStringLiteral("fraAveraging"));
    const QString avgTip = QStringLiteral("Set to 1 for no averaging (fastest)");
    txtVMeasAvg = makeBox(avg, "txtVMeasAvg", avgTip);
    txtCMeasAvg = makeBox(avg, "txtCMeasAvg", avgTip);
    auto* avgGrid = new QGridLayout(avg);
    avgGrid->addWidget(new QLabel(QStringLiteral("No of V measurement readings:"), avg), 0, 0);
    avgGrid->addWidget(txtVMeasAvg, 0, 1);
    avgGrid->addWidget(new QLabel(QStringLiteral("No of A, W, VA measurement readings:"), avg), 1, 0);
    avgGrid->addWidget(txtCMeasAvg, 1, 1);
    avgGrid->setColumnStretch(2, 1);

    cmdSetDefaults = new QPushButton(QStringLiteral("Reset to Defaults"), this);
    cmdSetDefaults->setObjectName(QStringLiteral("cmdSetDefaults"));
    cmdSetDefaults->setAutoDefault(false);
    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    connect(cmdSetDefaults, &QPushButton::clicked, this, &frmGuiSettings::cmdSetDefaults_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmGuiSettings::cmdHelp_Click);

    // The three frames one below the other, the buttons at the bottom.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSetDefaults);
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp);
    auto* main = new QVBoxLayout(this);
    main->addWidget(iface);
    main->addWidget(prefs);
    main->addWidget(avg);
    main->addLayout(buttons);

    Form_Load();
}

void frmGuiSettings::showModal(QWidget* parent)
{
    frmGuiSettings w(parent);
    w.exec();
}

void frmGuiSettings::Form_Load()
{
    const ProgramSettingsForm f = ProgramSettingsFromGlobals();
    txtCmdDelay->setText(f.cmdDelay);
    txtArbDelay->setText(f.arbDelay);
    txtVSlider->setText(f.sliderDelay);
    chkDataEntryError->setChecked(f.entryErrors);
    chkAutoRefresh->setChecked(f.autoRefresh);
    chkVivuOption->setChecked(f.vivu);
    txtVMeasAvg->setText(f.voltAverage);
    txtCMeasAvg->setText(f.currAverage);
}

void frmGuiSettings::cmdSetDefaults_Click()
{
    ProgramSettingsForm f;
    ResetProgramSettingsDefaults(f);
    txtCmdDelay->setText(f.cmdDelay);
    txtArbDelay->setText(f.arbDelay);
    txtVSlider->setText(f.sliderDelay);
}

void frmGuiSettings::Form_QueryUnload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    ProgramSettingsForm f;
    f.cmdDelay = txtCmdDelay->text();
    f.arbDelay = txtArbDelay->text();
    f.sliderDelay = txtVSlider->text();
    f.entryErrors = chkDataEntryError->isChecked();
    f.autoRefresh = chkAutoRefresh->isChecked();
    f.vivu = chkVivuOption->isChecked();
    f.voltAverage = txtVMeasAvg->text();
    f.currAverage = txtCMeasAvg->text();
    StoreProgramSettings(f);
}

void frmGuiSettings::done(int r)
{
    Form_QueryUnload();
    QDialog::done(r);
}

void frmGuiSettings::closeEvent(QCloseEvent* e)
{
    Form_QueryUnload();
    QDialog::closeEvent(e);
}

void frmGuiSettings::cmdHelp_Click() { ShowHelpTopic(700); }

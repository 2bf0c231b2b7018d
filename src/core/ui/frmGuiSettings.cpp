#include "frmGuiSettings.h"
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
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
#include <platform/NumberText.h>
#include "ModalWindow.h"

namespace {

// The boxes hold whole numbers: the delays milliseconds of a 16-bit
// setting, the averaging counts 1 to 64 readings. A box takes a number with
// decimals too; its setting is that number rounded to whole, halves to even
// (12.5 is 12, 13.5 is 14), and the box then shows that whole number. The
// range is the one of the rounded number: the bounds below are where the
// rounding reaches the first and last whole number taken (read to six
// decimals), and a refusal names them as whole numbers.
EntryRule wholeSettingRule(const QString& name, double low, double high, int lowShown, int highShown)
{
    return EntryRule{QStringLiteral("0.######"),
                     EntryRange{low, high, QString::number(lowShown), QString::number(highShown)}, name};
}

EntryRule delayRule(const QString& name)
{
    return wholeSettingRule(name, -32768.5, 32767.499999, -32768, 32767);
}

EntryRule averageRule(const QString& name) { return wholeSettingRule(name, 0.500001, 64.5, 1, 64); }

// The whole number a taken value stands for (halves to even).
QString wholeText(double taken) { return QString::number(numtext::roundHalfEven(taken)); }

// The same for the text a box holds, when its rule takes it (said nothing
// otherwise: the rule's own handler has told the refusal).
std::optional<QString> wholeText(const QLineEdit* box)
{
    const std::optional<EntryRule> rule = EntryRuleOf(box);
    if (!rule)
        return std::nullopt;
    const auto r = TakeEntry(box->text(), *rule, DisplayDecimalChar());
    const AcceptedEntry* e = std::get_if<AcceptedEntry>(&r);
    return e ? std::optional<QString>(wholeText(e->value)) : std::nullopt;
}

}  // namespace

frmGuiSettings::frmGuiSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGuiSettings"));
    setWindowTitle(QStringLiteral("GUI Program Settings"));
    setModal(true);

    auto makeBox = [](QWidget* frame, const char* name, const QString& tip) {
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
    RoundEntryBox(txtCmdDelay, delayRule(QStringLiteral("Command delay")));
    RoundEntryBox(txtArbDelay, delayRule(QStringLiteral("Waveform Download delay")));
    RoundEntryBox(txtVSlider, delayRule(QStringLiteral("Volt Slider delay")));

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
    RoundEntryBox(txtVMeasAvg, averageRule(QStringLiteral("No of V measurement readings")));
    RoundEntryBox(txtCMeasAvg, averageRule(QStringLiteral("No of A, W, VA measurement readings")));
    // An entry ended (Return, or the focus leaving the box) and taken by its
    // rule shows the whole number its setting will hold.
    for (QLineEdit* box : numberBoxes())
        OnEntryFinished(box, this, [box] {
            if (const std::optional<QString> whole = wholeText(box); whole && *whole != box->text())
                box->setText(*whole);
        });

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

void frmGuiSettings::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmGuiSettings(parent), std::move(closed));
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

std::array<QLineEdit*, 5> frmGuiSettings::numberBoxes() const
{
    return {txtCmdDelay, txtArbDelay, txtVSlider, txtVMeasAvg, txtCMeasAvg};
}

bool frmGuiSettings::Form_QueryUnload()
{
    if (m_unloaded)
        return true;
    // Every box the operator changed, as it stands, the focus perhaps still
    // in it. A refused entry is said naming its box, which shows again the
    // value it held; the window stays open and nothing is stored. A box still
    // showing the setting in force leaves that setting as it is (a count
    // outside 1 to 64 read from the settings included).
    const ProgramSettingsForm inForce = ProgramSettingsFromGlobals();
    const std::array<QString, 5> inForceTexts{inForce.cmdDelay, inForce.arbDelay, inForce.sliderDelay,
                                              inForce.voltAverage, inForce.currAverage};
    const std::array<QLineEdit*, 5> boxes = numberBoxes();
    for (size_t k = 0; k < boxes.size(); ++k) {
        QLineEdit* box = boxes[k];
        if (box->text() == inForceTexts[k])
            continue;
        const std::optional<double> taken = TakeEntryBox(box);
        if (!taken)
            return false;
        box->setText(wholeText(*taken));
    }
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
    return true;
}

void frmGuiSettings::done(int r)
{
    if (!Form_QueryUnload())
        return;
    QDialog::done(r);
}

void frmGuiSettings::closeEvent(QCloseEvent* e)
{
    if (!Form_QueryUnload()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmGuiSettings::cmdHelp_Click() { ShowHelpTopic(700); }

#include "frmDSOmdl.h"
#include "ScopeSetup.h"
#include "WaveformWindows.h"
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <core/ui/ModalWindow.h>

frmDSOmdl::frmDSOmdl(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmDSOmdl");
    setWindowTitle("Select DSO Model");
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fraDSO = new QGroupBox("&Make and Model:", this);
    auto* m = new QVBoxLayout(fraDSO);
    auto* models = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        optDSO[i] = new QRadioButton(scope::ModelCaption(scope::Model(i)), fraDSO);
        models->addButton(optDSO[i], i);
        m->addWidget(optDSO[i]);
    }
    left->addWidget(fraDSO);
    auto* fraDSOAdr = new QGroupBox("&IEEE Settings:", this);
    auto* a = new QHBoxLayout(fraDSOAdr);
    auto* lblDSOAdr = new QLabel("Address:", fraDSOAdr);
    txtDSOAdr = new QLineEdit("8", fraDSOAdr);
    txtDSOAdr->setMaximumWidth(48);
    // A whole number 0 to 30 as typed, taken when the entry ends and again
    // whenever the dialog uses it; anything else is refused, naming the box,
    // and the box shows the address it held.
    RoundEntryBox(txtDSOAdr, GpibAddressRule(QStringLiteral("Address")));
    lblDSOAdr->setBuddy(txtDSOAdr);
    auto* spins = new QVBoxLayout;
    spins->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
        spnDSOAdr[i] = new QToolButton(fraDSOAdr);
        spnDSOAdr[i]->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
        spnDSOAdr[i]->setFixedSize(16, 11);
        spins->addWidget(spnDSOAdr[i]);
        connect(spnDSOAdr[i], &QToolButton::clicked, this, [this, i] { spnDSOAdr_Click(i); });
    }
    a->addWidget(lblDSOAdr);
    a->addWidget(txtDSOAdr);
    a->addLayout(spins);
    a->addStretch(1);
    left->addWidget(fraDSOAdr);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    cmdVerify = new QPushButton("&Verify...", this);
    cmdOk = new QPushButton("Cl&ose", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdHelp = new QPushButton("&Help", this);
    for (QPushButton* b : {cmdVerify, cmdOk, cmdCancel, cmdHelp}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);

    connect(cmdVerify, &QPushButton::clicked, this, &frmDSOmdl::cmdVerify_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmDSOmdl::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(244); });

    // Load.
    optDSO[scope::SettingOf(scope::ModelFromSetting(gScopeModel))]->setChecked(true);
    txtDSOAdr->setText(QString::number(gScopeAddress));
}

void frmDSOmdl::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmDSOmdl(parent), std::move(closed));
}

int frmDSOmdl::selectedModel() const
{
    for (int i = 0; i < 5; ++i)
        if (optDSO[i]->isChecked())
            return i;
    return scope::SettingOf(scope::Model::None);
}

std::optional<int> frmDSOmdl::takeAddress()
{
    const std::optional<double> a = TakeEntryBox(txtDSOAdr);
    if (!a)
        return std::nullopt;
    return int(*a);
}

void frmDSOmdl::spnDSOAdr_Click(int index)
{
    // The step starts from the address as the box stands; one the box
    // refuses is put back and not stepped. One refused before steps from
    // the address shown again.
    const std::optional<double> taken = TakeEntryBoxInForce(txtDSOAdr);
    if (!taken)
        return;
    const int a = int(*taken);
    if (index == 0 && a < scope::MaxAddress)
        txtDSOAdr->setText(QString::number(a + 1));
    else if (index == 1 && a >= 1)
        txtDSOAdr->setText(QString::number(a - 1));
}

void frmDSOmdl::cmdVerify_Click()
{
    // An address the box refuses asks no instrument anything.
    const std::optional<int> typed = takeAddress();
    if (!typed)
        return;
    const int address = *typed;
    cmdVerify->setEnabled(false);
    const scope::Model model = scope::Model(selectedModel());
    bool ok = false;
    if (scope::AddressTakenBySource(address, wavewin::SourceOnGpib(), gGpibAddress))
        dialogs().message(scope::AddressTakenText(), gAppTitle, MsgIcon::Information);
    else
        ok = scope::VerifyScope(model, gGpibBoard, address);
    cmdVerify->setEnabled(true);
    if (!ok) {
        // An oscilloscope that did not answer is not offered for uploads.
        gScopeModel = scope::SettingOf(scope::Model::None);
        optDSO[scope::SettingOf(scope::Model::None)]->setChecked(true);
    }
}

void frmDSOmdl::cmdOk_Click()
{
    // The address as the box stands, the focus perhaps still in it; one
    // the box refuses keeps the dialog open and stores nothing.
    const std::optional<int> typed = takeAddress();
    if (!typed)
        return;
    const int address = *typed;
    if (scope::AddressTakenBySource(address, wavewin::SourceOnGpib(), gGpibAddress)) {
        dialogs().message(scope::AddressTakenText(), gAppTitle, MsgIcon::Information);
        return;
    }
    // The chosen model is stored whatever was stored before.
    gScopeModel = selectedModel();
    gScopeAddress = address;
    accept();
}

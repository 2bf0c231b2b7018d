#include "frmDSOmdl.h"
#include "ScopeSetup.h"
#include "WaveformWindows.h"
#include <core/SourceState.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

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

    connect(txtDSOAdr, &QLineEdit::textEdited, this, &frmDSOmdl::txtDSOAdr_Change);
    connect(cmdVerify, &QPushButton::clicked, this, &frmDSOmdl::cmdVerify_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmDSOmdl::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(244); });

    // Load.
    optDSO[scope::SettingOf(scope::ModelFromSetting(gScopeModel))]->setChecked(true);
    txtDSOAdr->setText(QString::number(gScopeAddress));
}

void frmDSOmdl::showModal(QWidget* parent)
{
    frmDSOmdl d(parent);
    d.exec();
}

int frmDSOmdl::selectedModel() const
{
    for (int i = 0; i < 5; ++i)
        if (optDSO[i]->isChecked())
            return i;
    return scope::SettingOf(scope::Model::None);
}

void frmDSOmdl::spnDSOAdr_Click(int index)
{
    const int a = scope::AddressOf(txtDSOAdr->text());
    if (index == 0 && a < scope::MaxAddress)
        txtDSOAdr->setText(QString::number(a + 1));
    else if (index == 1 && a >= 1)
        txtDSOAdr->setText(QString::number(a - 1));
    QApplication::processEvents();
}

void frmDSOmdl::txtDSOAdr_Change()
{
    if (const auto reset = scope::TypedAddressReset(txtDSOAdr->text())) {
        dialogs().message(reset->message, gAppTitle, MsgIcon::Information);
        txtDSOAdr->setText(reset->text);
    }
}

void frmDSOmdl::cmdVerify_Click()
{
    cmdVerify->setEnabled(false);
    const int address = scope::AddressOf(txtDSOAdr->text());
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
    const int address = scope::AddressOf(txtDSOAdr->text());
    if (scope::AddressTakenBySource(address, wavewin::SourceOnGpib(), gGpibAddress)) {
        dialogs().message(scope::AddressTakenText(), gAppTitle, MsgIcon::Information);
        return;
    }
    // The chosen model is stored whatever was stored before.
    gScopeModel = selectedModel();
    gScopeAddress = std::clamp(address, 0, scope::MaxAddress);
    accept();
}

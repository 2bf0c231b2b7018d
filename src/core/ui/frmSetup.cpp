#include "frmSetup.h"
#include "EntryBox.h"
#include "GraphPrintGroup.h"
#include <core/SystemDialogs.h>
#include <core/ui/Help.h>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include "ModalWindow.h"

frmSetup::frmSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Harmonic Data Display Setup"));
    setModal(true);

    // Bar colours: four labelled lists.
    auto* colours = new QGroupBox(QStringLiteral("Colors:"), this);
    colours->setObjectName(QStringLiteral("fraColor"));
    auto* colourGrid = new QGridLayout(colours);
    const QString colourCaptions[4] = {QStringLiteral("Absolute - Odd:"), QStringLiteral("Absolute - Even:"),
                                       QStringLiteral("Relative - Odd:"), QStringLiteral("Relative - Even:")};
    for (int n = 0; n < 4; ++n) {
        auto* c = new QComboBox(colours);
        c->setObjectName(QStringLiteral("cmbColor_%1").arg(n));
        cmbColor[size_t(n)] = c;
        auto* l = new QLabel(colourCaptions[n], colours);
        l->setBuddy(c);
        colourGrid->addWidget(l, n, 0);
        colourGrid->addWidget(c, n, 1);
    }

    // Scaling of the absolute and the relative graph.
    auto makeScaleFrame = [&](int n, const QString& title) {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(n == 0 ? QStringLiteral("fraAbsScale") : QStringLiteral("fraRelScale"));
        auto* frameGroup = new QButtonGroup(box);
        auto* layout = new QGridLayout(box);
        for (int k = 0; k < 2; ++k) {
            const int index = 2 * n + k;
            auto* o = new QRadioButton(k == 0 ? QStringLiteral("Auto") : QStringLiteral("Max ="), box);
            o->setObjectName(QStringLiteral("optScale_%1").arg(index));
            optScale[size_t(index)] = o;
            frameGroup->addButton(o, index);
            layout->addWidget(o, k, 0);
            connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
                if (on)
                    optScale_Click(index);
            });
        }
        auto* t = new QLineEdit(QStringLiteral("100"), box);
        t->setObjectName(QStringLiteral("txtScale_%1").arg(n));
        txtScale[size_t(n)] = t;
        // The maximum is kept as a whole number: the box rounds what is
        // typed in the workstation's notation to one, and refuses, naming
        // the box, a text that is no number.
        RoundEntryBox(t, EntryRule{QStringLiteral("###0"), {}, QString(title).remove('&').chopped(1)});
        layout->addWidget(t, 1, 1);
        connect(t, &QLineEdit::returnPressed, this, [this, n] { txtScale_Enter(n); });
        return box;
    };
    QGroupBox* absScale = makeScaleFrame(0, QStringLiteral("&Absolute Graph Scaling:"));
    QGroupBox* relScale = makeScaleFrame(1, QStringLiteral("&Relative Graph Scaling:"));

    // Grid.
    cmbGrid = new QComboBox(this);
    cmbGrid->setObjectName(QStringLiteral("cmbGrid"));
    auto* gridLabel = new QLabel(QStringLiteral("&Grid:"), this);
    gridLabel->setBuddy(cmbGrid);

    // Printing.
    const GraphPrintGroup print =
        MakeGraphPrintGroup(this, {QStringLiteral("Black && White"), QStringLiteral("Color/Greyscale")});
    QGroupBox* printing = print.frame;
    optGP = print.options;
    chkBorder = print.border;

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSetup::cmdHelp_Click);

    // Colours on the left; scaling frames on the right; grid, printing and
    // Help below.
    auto* scales = new QVBoxLayout;
    scales->addWidget(absScale);
    scales->addWidget(relScale);
    auto* upper = new QHBoxLayout;
    upper->addWidget(colours);
    upper->addLayout(scales);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(gridLabel);
    gridRow->addWidget(cmbGrid, 1);
    auto* lowerLeft = new QVBoxLayout;
    lowerLeft->addLayout(gridRow);
    lowerLeft->addStretch(1);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->addStretch(1);
    helpColumn->addWidget(cmdHelp);
    auto* lower = new QHBoxLayout;
    lower->addLayout(lowerLeft, 1);
    lower->addWidget(printing);
    lower->addLayout(helpColumn);
    auto* main = new QVBoxLayout(this);
    main->addLayout(upper);
    main->addLayout(lower);

    Form_Load();
}

void frmSetup::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmSetup(parent), std::move(closed));
}

void frmSetup::Form_Load()
{
    const GraphSetupForm f = GraphSetupFromSettings();
    for (size_t n = 0; n < 4; ++n) {
        cmbColor[n]->addItems(GraphColourNames());
        cmbColor[n]->setCurrentIndex(f.color[n]);
    }
    cmbGrid->addItems(GraphGridNames());
    cmbGrid->setCurrentIndex(f.grid);
    for (size_t n = 0; n < 2; ++n) {
        // Selecting runs the option's handler, which enables the box or not;
        // the option already selected is handled here.
        QRadioButton* o = optScale[2 * n + (f.fixedScale[n] ? 1 : 0)];
        o->setChecked(true);
        txtScale[n]->setEnabled(f.fixedScale[n]);
        txtScale[n]->setText(f.maximum[n]);
    }
    optGP[f.colourPrinting ? 1 : 0]->setChecked(true);
    chkBorder->setChecked(f.border);
}

void frmSetup::optScale_Click(int index)
{
    // Even elements are "Auto", odd ones "Max =".
    txtScale[size_t(index / 2)]->setEnabled(index % 2 == 1);
}

void frmSetup::txtScale_Enter(int index)
{
    QLineEdit* t = txtScale[size_t(index)];
    if (const std::optional<double> v = TakeEntryBox(t))
        t->setText(LimitGraphMaximumText(*v));
}

bool frmSetup::Form_QueryUnload()
{
    if (m_unloaded)
        return true;
    // A maximum box in use is taken as it stands, the focus perhaps still
    // in it, and shows the maximum stored; a refused one keeps the dialog
    // open and stores nothing. One refused before shows the maximum in
    // force again, which the close keeps.
    for (QLineEdit* t : txtScale) {
        if (!t->isEnabled())
            continue;
        const std::optional<double> v = TakeEntryBoxInForce(t);
        if (!v)
            return false;
        t->setText(LimitGraphMaximumText(*v));
    }
    m_unloaded = true;
    GraphSetupForm f;
    for (size_t n = 0; n < 4; ++n)
        f.color[n] = cmbColor[n]->currentIndex();
    for (size_t n = 0; n < 2; ++n) {
        f.fixedScale[n] = !optScale[2 * n]->isChecked();
        f.maximum[n] = txtScale[n]->text();
    }
    f.grid = cmbGrid->currentIndex();
    f.colourPrinting = !optGP[0]->isChecked();
    f.border = chkBorder->isChecked();
    StoreGraphSetup(f);
    return true;
}

void frmSetup::done(int r)
{
    if (!Form_QueryUnload())
        return;
    QDialog::done(r);
}

void frmSetup::closeEvent(QCloseEvent* e)
{
    if (!Form_QueryUnload()) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void frmSetup::cmdHelp_Click() { ShowHelpTopic(295); }

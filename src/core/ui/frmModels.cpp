/*
 * Builds the modal model dialog, checks the option that matches gModelIndex and, when the window
 * closes, hands the choice to CloseModelSelection. The constructor ends with Form_Load, so a new
 * dialog is filled before it is shown. Closing can pass through done(), closeEvent() or both; they
 * share Form_Unload, where m_unloaded lets the handover happen only once. One number serves as
 * option array position, button id and model index.
 */
#include "frmModels.h"
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/ui/Captions.h>
#include <core/ui/Help.h>
#include <core/ui/ModalWindow.h>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Options 6 to 9 are the multi-chassis models; the others are single units.
bool dualChassis(int index) { return index >= 6 && index <= 9; }
}

frmModels::frmModels(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmModels"));
    setWindowTitle(QStringLiteral("Model Configuration"));
    setModal(true);

    fraModel = new QGroupBox(QStringLiteral("Supported Model Numbers:"), this);
    fraModel->setObjectName(QStringLiteral("fraModel"));
    auto* grid = new QGridLayout(fraModel);

    // Two columns under their heading buttons; the ids in the Tags name the
    // string-table captions.
    for (int c = 0; c < 2; ++c) {
        auto* b = new QPushButton(fraModel);
        b->setObjectName(QStringLiteral("cmdZqSeries_%1").arg(c));
        b->setProperty("Tag", QString::number(ModelHeadingFirstId + c));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        cmdZqSeries[size_t(c)] = b;
        grid->addWidget(b, 0, c);
    }
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Next free row of each column; row 0 holds the headings. Options 0 to 5 take rows 1 to 6 on
    // the left, 6 to 9 take rows 1 to 4 on the right, and option 10 goes on at row 7 on the left.
    std::array<int, 2> rows{1, 1};
    for (int n = 0; n < ModelOptionCount; ++n) {
        auto* o = new QRadioButton(fraModel);
        o->setObjectName(QStringLiteral("optModel_%1").arg(n));
        o->setProperty("Tag", QString::number(ModelNameFirstId + n));
        optModel[size_t(n)] = o;
        m_group->addButton(o, n);
        const int col = dualChassis(n) ? 1 : 0;
        grid->addWidget(o, rows[size_t(col)]++, col);
        // The models not offered are hidden and disabled in the design.
        if (!ModelOffered(n, QString())) {
            o->setVisible(false);
            o->setEnabled(false);
        }
    }
    grid->setRowStretch(qMax(rows[0], rows[1]), 1);
    optModel[1]->setChecked(true);  // the design's selection

    cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setAutoDefault(false);
    connect(cmdHelp, &QPushButton::clicked, this, &frmModels::cmdHelp_Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdHelp);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fraModel, 1);
    main->addLayout(buttons);

    Form_Load();
}

void frmModels::showModal(QWidget* parent, std::function<void()> closed)
{
    ShowModalWindow(new frmModels(parent), std::move(closed));
}

void frmModels::Form_Load()
{
    LoadResStrings(this);
    // Trims a copy, so gManufacturer stays as it is; the comparison below is exact and a trailing
    // space would defeat it.
    QString brand = gManufacturer;
    while (brand.endsWith(QLatin1Char(' ')))
        brand.chop(1);
    if (brand == QLatin1String("UQ Corporation")) {
        for (int n = 10; n <= 12; ++n)
            optModel[size_t(n)]->setVisible(false);
    }
    // An index with no option (a connected unit of the sibling series)
    // leaves every option clear.
    if (gModelIndex >= 0 && gModelIndex < ModelOptionCount) {
        optModel[size_t(gModelIndex)]->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be cleared, so the rule is lifted for
        // the loop and restored for the operator's next click.
        m_group->setExclusive(false);
        for (QRadioButton* o : optModel)
            o->setChecked(false);
        m_group->setExclusive(true);
    }
    m_modelAtOpening = gModelIndex;
}

int frmModels::selectedIndex() const
{
    for (int n = 0; n < ModelOptionCount; ++n)
        if (optModel[size_t(n)]->isChecked())
            return n;
    return -1;
}

void frmModels::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the call, so that a close arriving while CloseModelSelection runs does not start
    // a second one.
    m_unloaded = true;
    CloseModelSelection(selectedIndex(), m_modelAtOpening);
}

void frmModels::done(int r)
{
    Form_Unload();
    QDialog::done(r);
}

void frmModels::closeEvent(QCloseEvent* e)
{
    // QDialog::closeEvent rejects a visible dialog, which comes back through done(); Form_Unload
    // then finds m_unloaded set.
    Form_Unload();
    QDialog::closeEvent(e);
}

void frmModels::cmdHelp_Click() { ShowHelpTopic(130); }

/*
 * Builds the dialog that computes a standard waveform into gWaveData. Choosing one of the six
 * shapes enables the entry fields that belong to it, and a field that is left or stepped by its
 * arrows has its text corrected by the shapes functions. Nothing is computed until Close, which
 * checks the fields, turns their texts into shapes::Params and hands them to shapes::Compute.
 * Button number, index into m_groups and value of Shape are the same number, so captions, layout
 * rows and enumerators must keep one order. The outcome is left in gDialogResult.
 */
#include "frmLibrary.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <core/ui/EntryBox.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/Help.h>
#include <platform/Dialogs.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using shapes::Field;
using shapes::Shape;

namespace {
// A field's entry rule: a number in the workstation's notation, the
// percentages of noise and clipping to two decimals, the others whole. The
// range is the field's own: a number outside it is held to the nearest
// bound (shapes::CheckedText), never refused.
EntryRule FieldRule(Field f)
{
    switch (f) {
    case Field::Sine: return {QStringLiteral("0"), {}, QStringLiteral("Sine")};
    case Field::Noise: return {QStringLiteral("#0.##"), {}, QStringLiteral("Noisy Sine")};
    case Field::Clipped: return {QStringLiteral("#0.##"), {}, QStringLiteral("Clipped Sine")};
    // The Goto fields carry a name each, since the shape's name alone would not tell the operator
    // which of the three was refused.
    case Field::Level: return {QStringLiteral("0"), {}, QStringLiteral("Goto level")};
    case Field::Width: return {QStringLiteral("0"), {}, QStringLiteral("Goto width")};
    case Field::Angle: return {QStringLiteral("0"), {}, QStringLiteral("Goto angle")};
    }
    return {};
}

// The fields a shape is made from.
QList<Field> FieldsOf(Shape s)
{
    switch (s) {
    case Shape::Sine: return {Field::Sine};
    case Shape::NoisySine: return {Field::Noise};
    case Shape::ClippedSine: return {Field::Clipped};
    case Shape::Goto: return {Field::Level, Field::Width, Field::Angle};
    // These two have no parameters: they leave the switch for the empty list, so cmdOk_Click finds
    // no entry to refuse.
    case Shape::Triangle:
    case Shape::TwelveStep: break;
    }
    return {};
}
}  // namespace

frmLibrary::frmLibrary(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmLibrary");
    setWindowTitle("Standard Waveform Library");
    auto* outer = new QHBoxLayout(this);
    auto* fraStdwave = new QGroupBox("&Standard Waveforms:", this);
    auto* grid = new QGridLayout(fraStdwave);
    auto* choices = new QButtonGroup(this);
    const char* captions[6] = {"Sine", "Triangle", "Twelve Step Sine", "Noisy Sine :", "Clipped Sine :", "Goto:"};
    for (int i = 0; i < 6; ++i) {
        optStd[i] = new QRadioButton(captions[i], fraStdwave);
        choices->addButton(optStd[i], i);
        grid->addWidget(optStd[i], i, 0);
    }
    // Checking a button in code raises no idClicked, which is why the constructor ends by calling
    // optStd_Click(0) itself.
    optStd[0]->setChecked(true);

    lblSine = new QLabel("% of FS. Multiply by", fraStdwave);
    cmbMult = new QComboBox(fraStdwave);
    // Powers of two, from 1 << 0 = 1 to 1 << 7 = 128. params() works the multiplier out from the
    // index and not from the text, so the entries must keep this order.
    for (int i = 0; i < 8; ++i)
        cmbMult->addItem(QString::number(1 << i));
    cmbMult->setCurrentIndex(0);
    auto* sineRow = new QWidget(fraStdwave);
    auto* sr = new QHBoxLayout(sineRow);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->addWidget(fieldRow(Field::Sine, txtSine, "100", lblSine, sineRow));
    sr->addWidget(cmbMult);
    sr->addStretch(1);
    grid->addWidget(sineRow, 0, 1);

    auto* lblNoise = new QLabel("% of Vpeak", fraStdwave);
    grid->addWidget(fieldRow(Field::Noise, txtNoise, "1", lblNoise, fraStdwave), 3, 1);
    auto* lblClipped = new QLabel("% of Vpeak", fraStdwave);
    grid->addWidget(fieldRow(Field::Clipped, txtClipped, "1", lblClipped, fraStdwave), 4, 1);

    auto* gotoRow = new QWidget(fraStdwave);
    auto* gr = new QHBoxLayout(gotoRow);
    gr->setContentsMargins(0, 0, 0, 0);
    gr->addWidget(fieldRow(Field::Level, txtLevel, "0", new QLabel("% Vp for", gotoRow), gotoRow));
    gr->addWidget(fieldRow(Field::Width, txtWidth, "1", new QLabel(" at", gotoRow), gotoRow));
    gr->addWidget(fieldRow(Field::Angle, txtAngle, "90", new QLabel("°", gotoRow), gotoRow));
    grid->addWidget(gotoRow, 5, 1);
    outer->addWidget(fraStdwave, 1);

    auto* buttons = new QVBoxLayout;
    cmdOk = new QPushButton("Cl&ose", this);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdHelp = new QPushButton("&Help", this);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    cmdOk->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    connect(choices, &QButtonGroup::idClicked, this, &frmLibrary::optStd_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmLibrary::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLibrary::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(230); });

    // Load: with the waveform limits in force the sine has one cycle.
    if (!gArbRestriction) {
        // The hidden box is not read in this state: params() then gives a multiplier of 1.
        cmbMult->setVisible(false);
        lblSine->setText("% of FS.");
    }
    optStd_Click(0);
}

// Makes one entry field with its two arrows and the label after it. The new box is stored through
// edit into the member that box() looks up later, so the lambdas need to keep only f and this. The
// row is filed in m_groups under the shape it serves, for optStd_Click to enable.
QWidget* frmLibrary::fieldRow(Field f, QLineEdit*& edit, const QString& text, QLabel* after, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    edit = new QLineEdit(text, row);
    edit->setMaximumWidth(48);
    edit->setAlignment(Qt::AlignRight);
    auto* spins = new QWidget(row);
    auto* sv = new QVBoxLayout(spins);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    auto* up = new QToolButton(spins);
    auto* down = new QToolButton(spins);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setFixedSize(16, 11);
    down->setFixedSize(16, 11);
    sv->addWidget(up);
    sv->addWidget(down);
    l->addWidget(edit);
    l->addWidget(spins);
    after->setParent(row);
    l->addWidget(after);
    // The rule takes the entry (or refuses it, naming the field) before the
    // field's range is applied.
    RoundEntryBox(edit, FieldRule(f));
    OnEntryFinished(edit, this, [this, f] { fieldEntered(f); });
    connect(up, &QToolButton::clicked, this, [this, f] { spin(f, true); });
    connect(down, &QToolButton::clicked, this, [this, f] { spin(f, false); });
    Shape owner = Shape::Sine;
    switch (f) {
    case Field::Sine: owner = Shape::Sine; break;
    case Field::Noise: owner = Shape::NoisySine; break;
    case Field::Clipped: owner = Shape::ClippedSine; break;
    default: owner = Shape::Goto; break;
    }
    m_groups[int(owner)] << row;
    return row;
}

QLineEdit* frmLibrary::box(Field f) const
{
    switch (f) {
    case Field::Sine: return txtSine;
    case Field::Noise: return txtNoise;
    case Field::Clipped: return txtClipped;
    case Field::Level: return txtLevel;
    case Field::Width: return txtWidth;
    case Field::Angle: return txtAngle;
    }
    return nullptr;
}

void frmLibrary::optStd_Click(int index)
{
    // A group may be empty, as for Triangle and Twelve Step Sine: choosing one of these just
    // disables the fields of the other shapes.
    for (int g = 0; g < 6; ++g)
        for (QWidget* w : m_groups[g])
            if (w)
                w->setEnabled(g == index);
}

void frmLibrary::fieldEntered(Field f)
{
    // CheckedText takes the width along with the field's own text; a width box that holds no
    // number counts as 1. The text is set again only if it changed, because setText moves the
    // cursor and clears the undo history.
    const int width = shapes::FieldNumber(txtWidth->text()).value_or(1);
    QLineEdit* e = box(f);
    const QString checked = shapes::CheckedText(f, e->text(), width);
    if (checked != e->text())
        e->setText(checked);
}

void frmLibrary::spin(Field f, bool up)
{
    // Steps from the text now in the box. setText does not raise editing finished, so fieldEntered
    // does not run on the result and SpinText's answer stands as it is.
    const int width = shapes::FieldNumber(txtWidth->text()).value_or(1);
    box(f)->setText(shapes::SpinText(f, box(f)->text(), up, width));
}

Shape frmLibrary::selectedShape() const
{
    for (int i = 0; i < 6; ++i)
        if (optStd[i]->isChecked())
            return Shape(i);
    return Shape::Sine;
}

shapes::Params frmLibrary::params() const
{
    shapes::Params p;
    // A box whose text gives no number falls back to the value in value_or, so this can be called
    // while a field is half typed. Noise and clipping go through ParseSingle because they may have
    // decimals.
    p.sinePercent = shapes::FieldNumber(txtSine->text()).value_or(100);
    // Index 3 gives 1 << 3 = 8. The max catches -1, the index of a combo box without a selection,
    // as a shift by a negative count is undefined.
    p.multiplier = gArbRestriction ? (1 << std::max(0, cmbMult->currentIndex())) : 1;
    p.noisePercent = ParseSingle(txtNoise->text());
    p.clipPercent = ParseSingle(txtClipped->text());
    p.levelPercent = shapes::FieldNumber(txtLevel->text()).value_or(0);
    p.widthDegrees = shapes::FieldNumber(txtWidth->text()).value_or(6);
    p.angleDegrees = shapes::FieldNumber(txtAngle->text()).value_or(90);
    return p;
}

void frmLibrary::cmdOk_Click()
{
    // The fields of the chosen shape as they stand, by their rule: one that
    // holds no number is refused (said, naming it) and nothing is made.
    for (Field f : FieldsOf(selectedShape()))
        if (!TakeEntryBox(box(f)))
            return;
    // A field still being typed in (Close by its access key) is checked as
    // leaving it would; the others were checked when they were entered.
    for (Field f : {Field::Sine, Field::Noise, Field::Clipped, Field::Width, Field::Level, Field::Angle})
        if (box(f)->hasFocus())
            fieldEntered(f);
    // Overwrites the waveform in gWaveData, which a refused field above has left untouched. The
    // flag is set before accept(), so it already holds for whatever runs when the dialog ends.
    shapes::Compute(selectedShape(), params(), gWaveData.data(), shapes::ClockSeededUniform());
    gDialogResult = true;
    accept();
}

void frmLibrary::cmdCancel_Click()
{
    gDialogResult = false;
    reject();
}

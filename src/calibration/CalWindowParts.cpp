/*
 * Builds the widgets the calibration windows have in common and checks the two set point boxes
 * before their values are used. Numbers written in the code with a point go through Shown into the
 * workstation's notation, the same one AcceptSetPoints reads them back in. MakeSetPointGroup
 * returns plain pointers to widgets that their Qt parents own, so a SetPointGroup must not be used
 * after its window is gone.
 */
#include "CalWindowParts.h"
#include <core/NumberEntry.h>
#include <core/SourceState.h>
#include <core/ui/RefusedEntries.h>
#include <platform/Dialogs.h>
#include <core/ui/OutputLamp.h>
#include <platform/NumberText.h>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace calwin {

void AddOutputIndicator(QWidget* owner, QBoxLayout* layout)
{
    auto* img = new QLabel(owner);
    img->setObjectName(QStringLiteral("imgOutput"));
    img->setPixmap(OutputLampPixmap());
    auto* lbl = new QLabel(QStringLiteral("Output ON"), owner);
    lbl->setObjectName(QStringLiteral("lblOutput"));
    layout->addWidget(img);
    layout->addWidget(lbl);
}

QStatusBar* MakeStatusBar(QWidget* owner, const QString& text)
{
    auto* s = new QStatusBar(owner);
    s->setObjectName(QStringLiteral("StatusBar1"));
    s->setSizeGripEnabled(false);
    // Shown without a timeout, so the text stays until another message replaces it or it is
    // cleared.
    s->showMessage(text);
    return s;
}

QString Shown(const QString& designText) { return numtext::inNotation(designText, DisplayDecimalChar()); }

QLabel* ValueLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(Shown(text), parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(80);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* Entry(const QString& name, const QString& text, QWidget* parent, int width)
{
    auto* e = new QLineEdit(Shown(text), parent);
    e->setObjectName(name);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

SetPointGroup MakeSetPointGroup(QWidget* owner, const QString& volt)
{
    SetPointGroup g;
    g.fraCalOutSetting = new QGroupBox(QStringLiteral("Calibration Set Point:"), owner);
    g.fraCalOutSetting->setObjectName(QStringLiteral("fraCalOutSetting"));
    // Widgets added to this grid become children of the group box, whatever parent they were made
    // with; that also gives the two labels made without one an owner.
    auto* grid = new QGridLayout(g.fraCalOutSetting);
    g.txtFreq = Entry(QStringLiteral("txtFreq"), QStringLiteral("400.0"), owner);
    g.txtVolt = Entry(QStringLiteral("txtVolt"), volt, owner);
    grid->addWidget(new QLabel(QStringLiteral("Frequency:")), 0, 0);
    grid->addWidget(g.txtFreq, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Voltage:")), 1, 0);
    grid->addWidget(g.txtVolt, 1, 1);
    g.optCalRange[0] = new QRadioButton(QStringLiteral("Low Range"), owner);
    g.optCalRange[1] = new QRadioButton(QStringLiteral("High Range"), owner);
    // Radio buttons with the same parent exclude each other, so a later click on High Range clears
    // this one without further code.
    g.optCalRange[0]->setChecked(true);
    grid->addWidget(g.optCalRange[0], 0, 2);
    grid->addWidget(g.optCalRange[1], 1, 2);
    g.cmdUpdate = new QPushButton(QStringLiteral("Program Output(s)"), owner);
    g.cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    g.cmdOutputOff = new QPushButton(QStringLiteral("Output &Off"), owner);
    g.cmdOutputOff->setObjectName(QStringLiteral("cmdOutputOff"));
    grid->addWidget(g.cmdUpdate, 0, 3);
    grid->addWidget(g.cmdOutputOff, 1, 3);
    return g;
}

// Takes the frequency first, then the voltage, and stops at the first box refused. A good
// frequency has by then been rewritten in its rounded form even when the voltage fails.
bool AcceptSetPoints(const SetPointGroup& g)
{
    const struct {
        QLineEdit* box;
        const char* name;
        const char* fallback;  // what a refused entry leaves in the box
    } boxes[] = {{g.txtFreq, "Frequency", "400.0"}, {g.txtVolt, "Voltage", "115.0"}};
    for (const auto& b : boxes) {
        // Refused at a press before: the box shows its default, which is
        // not what the operator gave.
        if (RefusedAtUse(b.box))
            return false;
        const std::optional<AcceptedEntry> e = AcceptEntry(b.box->text(), QStringLiteral("##0.0"), DisplayDecimalChar());
        if (!e) {
            // The reason is made from the text as typed, so it has to be built before setText puts
            // the default in its place.
            const QString why =
                QString::fromLatin1(b.name) + QStringLiteral(": ") + EntryRefusal(b.box->text(), DisplayDecimalChar());
            b.box->setText(Shown(QString::fromLatin1(b.fallback)));
            RefuseBoxEntry(b.box, why);
            return false;
        }
        // Later reads of the box get the rounded text: 59.96 typed becomes 60.0.
        b.box->setText(e->text);
    }
    return true;
}

}  // namespace calwin

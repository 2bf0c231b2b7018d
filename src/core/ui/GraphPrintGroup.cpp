/*
 * Builds the print frame and hands back pointers to its parts. The layout, button group, option
 * buttons and check box belong to the frame and are deleted with it.
 */
#include "GraphPrintGroup.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

GraphPrintGroup MakeGraphPrintGroup(QWidget* parent, const std::array<QString, 2>& captions)
{
    GraphPrintGroup g;
    g.frame = new QGroupBox(QStringLiteral("Graph &Printing:"), parent);
    g.frame->setObjectName(QStringLiteral("fraPrint"));
    g.layout = new QVBoxLayout(g.frame);
    auto* buttons = new QButtonGroup(g.frame);
    for (int i = 0; i < 2; ++i) {
        QRadioButton*& b = g.options[size_t(i)];
        b = new QRadioButton(captions[size_t(i)], g.frame);
        b->setObjectName(QStringLiteral("optGP_%1").arg(i));
        // The id is the index in options; checkedId() gives -1 until one is chosen.
        buttons->addButton(b, i);
        g.layout->addWidget(b);
    }
    g.border = new QCheckBox(QStringLiteral("Pr&int Border"), g.frame);
    g.border->setObjectName(QStringLiteral("chkBorder"));
    g.layout->addWidget(g.border);
    return g;
}

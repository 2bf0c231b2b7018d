#pragma once
#include <QString>
#include <array>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QVBoxLayout;
class QWidget;

// The "Graph Printing" frame of the graph set-up dialogs: two print-mode
// option buttons (optGP_0, optGP_1, in the order of their captions) and the
// "Print Border" box; a dialog adds its own boxes to the layout.
struct GraphPrintGroup {
    QGroupBox* frame = nullptr;
    QVBoxLayout* layout = nullptr;
    std::array<QRadioButton*, 2> options{};
    QCheckBox* border = nullptr;
};
GraphPrintGroup MakeGraphPrintGroup(QWidget* parent, const std::array<QString, 2>& captions);

#pragma once
#include "CalOutput.h"
#include <QString>
#include <array>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class QStatusBar;
class QWidget;

// Pieces the calibration windows share.
namespace calwin {

// The output-relay indicator (image "imgOutput", label "lblOutput") that
// ShowOutputState keeps, added to the layout.
void AddOutputIndicator(QWidget* owner, QBoxLayout* layout);
QStatusBar* MakeStatusBar(QWidget* owner, const QString& text);
// A number of the window's design ("400.0") as the workstation writes it,
// since the boxes are read in its notation; other texts unchanged.
QString Shown(const QString& designText);
// A value label and an entry box with a design text (a number shown as
// Shown gives it).
QLabel* ValueLabel(const QString& name, const QString& text, QWidget* parent);
QLineEdit* Entry(const QString& name, const QString& text, QWidget* parent, int width = 70);

// True when a box or label of a phase the window visits shows nothing: a
// reading the source did not give.
template <typename W>
bool AnyPhaseEmpty(const std::array<W*, 3>& shown)
{
    for (int p : cal::CalPhaseLoop())
        if (shown[size_t(p)]->text().isEmpty())
            return true;
    return false;
}

// The set point group of the output and measurement calibration windows.
struct SetPointGroup {
    QGroupBox* fraCalOutSetting = nullptr;
    QLineEdit* txtFreq = nullptr;
    QLineEdit* txtVolt = nullptr;
    std::array<QRadioButton*, 2> optCalRange{};
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdOutputOff = nullptr;
};
SetPointGroup MakeSetPointGroup(QWidget* owner, const QString& volt);
// Both set points rounded to the one decimal they are sent with (the boxes
// then show it); false, with a message naming the box and nothing sent,
// when one is no number (the box then shows its default again, as a
// set-point the source refuses does), and again at every press until a
// value is typed there.
bool AcceptSetPoints(const SetPointGroup& g);

}  // namespace calwin

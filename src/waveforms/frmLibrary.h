#pragma once
#include "StandardShapes.h"
#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// "Standard Waveform Library": one of six standard shapes with its
// parameters; Close computes it into gWaveData. The dialog is kept (hidden)
// after a computed shape, so its settings stay for the next opening.
class frmLibrary : public QDialog {
    Q_OBJECT
public:
    explicit frmLibrary(QWidget* parent = nullptr);

    void optStd_Click(int index);
    void cmdOk_Click();
    void cmdCancel_Click();
    // A parameter field's text was entered (editing finished).
    void fieldEntered(shapes::Field f);
    void spin(shapes::Field f, bool up);
    shapes::Shape selectedShape() const;
    shapes::Params params() const;

    std::array<QRadioButton*, 6> optStd{};
    QLineEdit* txtSine = nullptr;
    QLineEdit* txtNoise = nullptr;
    QLineEdit* txtClipped = nullptr;
    QLineEdit* txtLevel = nullptr;
    QLineEdit* txtWidth = nullptr;
    QLineEdit* txtAngle = nullptr;
    QComboBox* cmbMult = nullptr;
    QLabel* lblSine = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

private:
    QLineEdit* box(shapes::Field f) const;
    QWidget* fieldRow(shapes::Field f, QLineEdit*& edit, const QString& text, QLabel* after, QWidget* parent);
    std::array<QList<QWidget*>, 6> m_groups;  // the controls each choice enables
};

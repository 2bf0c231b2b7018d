#pragma once
#include "CalWindowParts.h"
#include "CalibrationAccess.h"
#include <core/ui/EntryKeys.h>
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QStatusBar;
class QPushButton;

// "Zp/Zq Series Output Calibration": amplifier gain and phase offset of
// each phase, written while the source delivers a calibration set point.
// The source's calibration is open from the load to the close.
class frmOcjrs : public QDialog {
    Q_OBJECT
public:
    explicit frmOcjrs(QWidget* parent = nullptr);

    void Form_Load();
    void ReadOutputCalCoefficients();
    void MeasurePhaseAngles();
    void cmdUpdate_Click();
    void cmdOutputOff_Click();
    void cmdMeasPhase_Click();
    void optFactorySet_Click(int index);
    // A control of phase p got the focus: the source selects that phase.
    void SelectPhase(int p);
    void GainCommit(int p);
    void OffsetCommit(int p);
    void SliderMoved(int p, int value);
    bool changed() const { return m_changed; }

    calwin::SetPointGroup setPoint;
    std::array<QLineEdit*, 3> txtGainSetting{};
    std::array<QRadioButton*, 2> optFactorySet{};
    std::array<bool, 2> m_factoryShown{};  // their checks before a press
    std::array<QLineEdit*, 3> txtPhaseOffset{};
    std::array<QScrollBar*, 3> hscPhaseAdjust{};
    QPushButton* cmdMeasPhase = nullptr;
    std::array<QLabel*, 3> lblPhaseMeas{};
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void status(const QString& text);
    // A refused gain or offset: beep and status text; for text that is no
    // number the box shows what it held again and a message says why.
    void refuse(QLineEdit* box, const QString& held, const QString& statusText, const QString& message);
    bool m_changed = false;
    // What each gain and offset box shows as written or read: what a
    // refused entry puts back.
    std::array<QString, 3> m_gainShown{}, m_offsetShown{};
    bool m_telling = false;  // a refusal's message is up
    cal::RelockOwed m_relock;
    // Shut from the start of the close on (and as the window goes).
    EntryGate m_entries;
};

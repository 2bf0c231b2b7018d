#pragma once
#include <optional>
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// "Calibration - High Frequency Output - Avionics SW": the voltage
// correction factors for 500 to 800 Hz, per phase, measured or typed.
class frmHighFreqCal : public QDialog {
    Q_OBJECT
public:
    explicit frmHighFreqCal(QWidget* parent = nullptr);
    ~frmHighFreqCal() override;

    void Form_Load();
    void ShowHFFactors(int phase);
    void optPhs_Click(int phase);
    void optFreqRange_Click(int index);
    // The factor box's text through its rule into the phase shown: false,
    // and the stored factor shown again, when it is refused.
    bool txtFHVCoef_Enter(int index);
    // Every factor box holding a typed text not yet taken, as an action
    // uses them; false at the first refused.
    bool takeTypedFactors();
    void cmdReset_Click();
    void cmdOutputOn_Click();
    void cmdOutputOff_Click();
    void UpdateOutputState();
    void cmdAutoCal_Click();
    int selectedPhase() const;
    bool changed() const { return m_changed; }

    QPushButton* cmdOutputOn = nullptr;
    QPushButton* cmdOutputOff = nullptr;
    QPushButton* cmdAutoCal = nullptr;
    QLineEdit* txtSetVolt = nullptr;
    QLineEdit* txtSetFreq = nullptr;
    QLabel* lblMeasVolt = nullptr;
    std::array<QRadioButton*, 4> optFreqRange{};
    std::array<QLineEdit*, 4> txtFHVCoef{};
    QPushButton* cmdReset = nullptr;
    QGroupBox* fraPhase = nullptr;
    std::array<QRadioButton*, 4> optPhs{};  // 1..3

protected:
    void done(int r) override;

private:
    void build();
    int m_freqIndex = 3;
    int m_shownPhase = 1;  // the phase whose factors the boxes show
    bool m_changed = false;
    bool m_closed = false;
    bool m_calibrating = false;
    std::optional<int> m_closeAfterRun;  // closed during a calibration, with this result
};

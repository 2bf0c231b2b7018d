#pragma once
#include "frmFirmwareTest.h"

class QComboBox;

// The RTCA DO-160 group test window: standard, group, phase and the tests of
// the normal, emergency and abnormal states with their parameters.
class frmRTCA : public frmFirmwareTest {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 360;
    explicit frmRTCA(QWidget* parent = nullptr);

    void Form_Activate() override;
    void optGroup_Click(int index);
    void txtRepeat_Change();

protected:
    void addOwnOptions(QVBoxLayout* column, QHBoxLayout* row) override;
    void refreshOwnOptions() override;
    void optStandard_Click(int index) override;
    void optPhase_Click(int index) override;
    void setOwnOptionsLocked(bool locked) override;
    bool takeOwnEntries() override;
    void fileOpened(const FirmwareSelection& before) override;

private:
    // Takes a modulation level box by the group file's rule; false (and the
    // message) when refused: the box shows the level it held.
    bool takeLevel(QComboBox* box);
    // Takes the repeat box by its rule into the selection; false (and the
    // message naming the box) when refused.
    bool takeRepeat();
    bool m_telling = false;  // a refusal's message is up

    QGroupBox* fraGroup = nullptr;
    QList<QRadioButton*> optGroup;
    QComboBox *cmbFreq = nullptr, *cmbVMod = nullptr, *cmbInt = nullptr;
    QLineEdit* txtRepeat = nullptr;
};

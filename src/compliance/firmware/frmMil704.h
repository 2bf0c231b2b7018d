#pragma once
#include "frmFirmwareTest.h"

// The legacy MIL-STD-704 test window (revisions D, E and F) for AC and DC
// equipment.
class frmMil704 : public frmFirmwareTest {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 358;
    explicit frmMil704(QWidget* parent = nullptr);

    void Form_Activate() override;

protected:
    void addOwnOptions(QVBoxLayout* column, QHBoxLayout* row) override;
    void refreshOwnOptions() override;
    void optStandard_Click(int index) override;
    void optPhase_Click(int index) override;
    void testBox_Click() override;

private:
    QGroupBox* fraTestFreq = nullptr;
    QList<QRadioButton*> optTestFreq;
};

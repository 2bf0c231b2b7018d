#pragma once
#include "CalMeasurement.h"
#include "CalWindowParts.h"
#include <core/ui/EntryKeys.h>
#include <QDialog>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

// "Zp/Zq Series Measurement Calibration": the source's voltage and current
// measurement of each phase calibrated against a typed reference or one
// read from a DMM on the GPIB bus.
class frmMcJrs : public QDialog {
    Q_OBJECT
public:
    explicit frmMcJrs(QWidget* parent = nullptr);

    void Form_Load();
    void ReadMeasCalCoefficients();
    void cmdUpdate_Click();
    void cmdOutputOff_Click();
    void cmdCal_Click(cal::MeasQuantity q, int phase);
    void cmdAbort_Click();
    void SelectPhase(int p);
    // The DMM group's entries.
    // Slot 0 the voltage DMM's address box, 1 the current DMM's.
    void txtGPIB_LostFocus(int slot);
    void txtShuntFactor_LostFocus();
    bool changed() const { return m_session.changed(); }
    bool running() const { return m_running; }
    cal::MeasCalSession& session() { return m_session; }
    // Calibrate buttons of the active phases enabled, the others not.
    void EnableCalibrateButtons();

    calwin::SetPointGroup setPoint;
    std::array<QPushButton*, 3> cmdCalVolt{}, cmdCalCurr{};
    std::array<QLineEdit*, 3> txtDMMVolt{}, txtDMMCurr{};
    QCheckBox* chkManualVolt = nullptr;
    QCheckBox* chkManualCurr = nullptr;
    QPushButton* cmdVoltAbort = nullptr;
    QPushButton* cmdCurrAbort = nullptr;
    std::array<QLabel*, 3> lblJrMVolt{}, lblVoltCoef{}, lblJrMCurr{}, lblCurrCoef{};
    QLabel* lblMeasCurrSPhase = nullptr;
    QLineEdit* txtGPIBVolt = nullptr;
    QLineEdit* txtGPIBCurr = nullptr;
    QLineEdit* txtShuntFactor = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    QList<int> activePhases() const;
    // A DMM's address box through its rule into the equipment record;
    // false when refused (said, naming the box). At the close a refusal
    // made before keeps the address held without a second word.
    enum class AtClose { No, Yes };
    bool takeAddress(int slot, AtClose closing = AtClose::No);
    cal::MeasCalSession m_session;
    // Shut from the start of the close on (and as the window goes).
    EntryGate m_entries;
    bool m_running = false;  // a calibration run is in progress
    bool m_closeAfterRun = false;  // a close asked during the run waits for its end
};

#pragma once
#include "MeasurementLog.h"
#include "MeasurementPass.h"
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class BusyIndicator;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Measurements": the standard measurement window. The operator ticks the
// readouts and phases to measure, takes one pass or starts a cycle that can
// log every pass, resets the peak-current hold and opens the averaging and
// data-log settings. One instance for the run (see MeasurementWindows.h),
// unloaded on close (created with new: closing deletes it); closing while a
// pass or cycle runs ends the cycle first
// and the window goes once its handler has returned.
class frmMeas : public QWidget, private meas::PassView {
    Q_OBJECT
public:
    explicit frmMeas(QWidget* parent = nullptr);
    ~frmMeas() override;

    // One measurement pass; with a log, one data line is added to it. False
    // when the line could not be written (reported).
    bool MeasData(meas::MeasurementLog* file);
    // The form a log starting now takes: the stamp, the phases, readouts and
    // line-to-line voltages the boxes choose, the decimal point and separator.
    meas::LineForm lineForm() const;

    // ---- handlers ----
    void Form_Activate();
    void chkPhase_Click(int index);
    void chkReadout_Click(int index);
    void chkLLMeas_Click();
    void chkLog_Click();
    void optMode_Click(int index);
    // The stored log interval shown in its box.
    void showLogInterval();
    void chkOnTop_Click();
    void cmdPeakzero_Click();
    void cmdLogFileSelect_Click();
    void cmdGuiSettings_Click();
    void cmdMeas_Click();
    void cmdStop_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    void SetPhaseReadoutsEnabled(int phase, bool enable);
    void UpdateLineLineEnables();
    void ArrangeLineLineFrame();
    // The bus-monitor echo of a simulated query.
    static void ShowSimulatedTraffic(const QString& command, const QString& reply, double delayMs);
    // The log file name as lblLog shows it.
    static QString ShortLogName(const QString& fileName);

    // True while a pass or the cycle runs in one of this window's handlers.
    bool isBusy() const { return m_busy > 0; }
    bool isUnloading() const { return m_unloadPending; }
    const std::array<float, 3>& simPeakCurrent() const { return m_pass.simulatedPeaks(); }
    // The random numbers of the simulated readings (tests).
    void setRandom(meas::MeasurementPass::Random r) { m_pass = meas::MeasurementPass(std::move(r)); }

    // ---- controls ----
    QGroupBox* fraMeas = nullptr;
    std::array<QCheckBox*, 3> chkPhase{};
    std::array<QCheckBox*, 12> chkReadout{};
    // Value labels by readout (amp, cur, phs, pwr, app, pwf, pkc, crf, dcoff) and phase.
    std::array<std::array<QLabel*, 3>, 9> lblValue{};
    QLabel* lblFreq = nullptr;
    QLabel* Freq = nullptr;
    QPushButton* cmdPeakzero = nullptr;
    QCheckBox* chkLLMeas = nullptr;
    QGroupBox* fraLLMeas = nullptr;
    std::array<QLabel*, 3> lblLineVoltage{};  // lblVAC, lblVAB, lblVBC
    QGroupBox* fraMode = nullptr;
    std::array<QRadioButton*, 2> optMode{};
    QPushButton* cmdMeas = nullptr;
    QPushButton* cmdStop = nullptr;
    QFrame* fraLog = nullptr;
    QCheckBox* chkLog = nullptr;
    QLineEdit* txtLog = nullptr;
    QLabel* lblLogtime = nullptr;
    QLabel* lblLog = nullptr;
    QPushButton* cmdLogFileSelect = nullptr;
    QCheckBox* chkOnTop = nullptr;
    QPushButton* cmdGuiSettings = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    std::array<BusyIndicator*, 27> shpLed{};
    BusyIndicator* shpFLed = nullptr;

    QLabel* valueLabel(int phase, meas::Readout r) const { return lblValue[size_t(meas::indexOf(r))][size_t(phase)]; }

signals:
    // The window has gone (it is deleted next).
    void unloaded();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void connectHandlers();
    void Form_Load();
    void applyPhaseAvailability();
    void showLogName();
    void setIdleControls();
    void unload();
    void leaveHandler();
    bool ticked(const QCheckBox* box) const;
    bool takesPart(const QCheckBox* box) const;
    // The pass as the boxes stand; a log's lines as its form says.
    meas::PassSetup passSetup(const meas::MeasurementLog* file) const;

    // PassView
    QString valueText(int phase, meas::Readout r) const override;
    void setValueText(int phase, meas::Readout r, const QString& text) override;
    QString frequencyText() const override;
    void setFrequencyText(const QString& text) override;
    QString lineVoltageText(meas::LineVoltage v) const override;
    void setLineVoltageText(meas::LineVoltage v, const QString& text) override;
    void showIndicator(int index, bool on) override;
    void setCaption(const QString& caption) override;
    void setSourceControlsEnabled(bool on) override;
    void simulatedTraffic(const QString& command, const QString& reply, double delayMs) override;

    meas::MeasurementPass m_pass;
    bool m_phaseMode = false;      // the phase mode (three-phase) the pass last arranged the boxes for
    int m_busy = 0;                // handlers running that let window events in
    bool m_unloadPending = false;  // closed while busy: goes when the handler returns
    bool m_abandon = false;        // the cycle ends at once (after the pass in progress)
    bool m_shown = false;
};

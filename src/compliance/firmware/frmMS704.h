#pragma once
#include "Ms704Measurement.h"
#include "Ms704Run.h"
#include "Ms704Selection.h"
#include "frmFirmwareTest.h"
#include <memory>

class Ms704MeasArea;
class QCheckBox;
class QComboBox;

// What the advanced window keeps while it is closed, until the program
// ends: the group test file, the selection record and the measurement
// buffers. Its controls start afresh at each opening.
struct Ms704Kept {
    QString testFileName;
    Ms704SelectionRec rec;
    Ms704Readings readings;
};

// The advanced MIL-STD-704 test window (revisions A to F): power group,
// test frequency and execution mode besides the revision and phase, the
// EUT measurements with their verdicts and harmonic table, the measurement
// data files and the monitor filled by the run.
class frmMS704 : public frmFirmwareTest {
    Q_OBJECT
public:
    static constexpr int HelpContextId = 359;
    explicit frmMS704(QWidget* parent = nullptr);
    // A window that starts from what `kept` holds and leaves its state
    // there when it goes.
    explicit frmMS704(Ms704Kept& kept, QWidget* parent = nullptr);
    ~frmMS704() override;

    void Form_Activate() override;
    void cmdUpdateMeas_Click();
    void cmdFileRead_Click();
    void cmdSkip_Click();
    Ms704Selection& ms() { return *m_ms; }
    const Ms704Readings& readings() const { return m_readings; }
    QTabWidget* tabs() const { return tabSections; }
    Ms704MeasArea* measurementArea() const { return m_area; }

protected:
    void addOwnOptions(QVBoxLayout* column, QHBoxLayout* row) override;
    void addOwnButtons(QBoxLayout* row) override;
    void refreshOwnOptions() override;
    void fileOpened(const FirmwareSelection& before) override;
    void optStandard_Click(int index) override;
    void optPhase_Click(int index) override;
    void setOwnOptionsLocked(bool locked) override;
    int groupOfTab(int tabIndex) const override;
    void closeEvent(QCloseEvent* e) override;
    std::optional<QString> chooseWordReportName() override;
    ReportResult writeWordReport(const QString& path) override;
    QString savedReportNote() const override;
    Ms704Selection reportedMs() const;
    QList<PageLine> printedSummary() const override;

private:
    frmMS704(std::unique_ptr<Ms704Selection> ms, Ms704Kept* kept, QWidget* parent);
    void placeLeadingTabs();
    void addMenuSeparators();
    void showReadings();
    void applyLayout();
    void showMonitor();
    // The folder of the measurement data files and the automatic report names.
    QString reportsFolder() const;
    // The message of a missing measurement data file; true when it is missing.
    bool tellIfDataFileMissing(int testFreqIndex);
    void optPowerGroup_Click(int index);
    // Tells in the status line what the limits of the group cannot judge;
    // a warning of an earlier group gives way once its limits read well.
    void tellLimits();

    std::unique_ptr<Ms704Selection> m_ms;
    Ms704Kept* m_kept = nullptr;
    Ms704Readings m_readings;
    Ms704Run* m_run = nullptr;
    QStringList m_notMeasured;  // the frequencies the last report's run did not measure
    bool m_adapted = false;
    QString m_limitsWarning;  // the warning last shown, empty if none
    Ms704AcqSaved m_acq;
    QGroupBox *fraPowerGroup = nullptr, *fraTestFreq = nullptr, *fraExeMode = nullptr, *fraMonitor = nullptr;
    Ms704MeasArea* m_area = nullptr;
    QPushButton* cmdSkip = nullptr;
    double m_gridFrequency = 0;  // the harmonic table's fundamental, Hz
    QList<QRadioButton*> optPowerGroup, optTestFreq, optExeMode;
    QCheckBox* chkVarFreqRepeat = nullptr;
    QComboBox* cmbTestCondition = nullptr;
    QLabel *txtFOut = nullptr, *txtVOut = nullptr;
};

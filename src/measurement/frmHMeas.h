#pragma once
#include "HarmonicAcquisition.h"
#include "HarmonicCharts.h"
#include "HarmonicPrint.h"
#include <QWidget>
#include <array>
#include <optional>

class PlotView;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenuBar;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

// One acquisition of a parameter as the window keeps it: its stamp, title
// and frequency, the THD pair read with it (blank where none was read), and
// its spectrum. The window shows, prints and saves the record of the
// parameter chosen; an acquisition or a file read whole replaces it.
struct HarmonicRecord {
    meas::HarmonicHeader header;
    QString voltThd, currThd;
    meas::HarmonicTable table;
    bool held = false;  // an acquisition or a file filled it
};

// "Harmonic Analysis": measures the voltage or current spectrum of one phase
// and shows it as odd and even harmonic tables and as a chart (absolute or
// relative bars, or the waveform rebuilt from the harmonics), with the THD
// of voltage and current. It saves and opens harmonic data files, runs the
// harmonic data log and prints the tables or the chart. One instance for
// the run (see MeasurementWindows.h), created with new: closing deletes it
// once a running measurement or log has returned (a running log stops).
class frmHMeas : public QWidget {
    Q_OBJECT
public:
    explicit frmHMeas(QWidget* parent = nullptr);
    ~frmHMeas() override;

    // ---- handlers ----
    void cmdMeas_Click();
    void cmbParam_Click();
    void cmbGraph_Click();
    void optPhs_Click(int index);
    void Form_Activate();
    void mnuGraphSetup_Click();
    void mnuFPrint_Click();
    void mnuFSaveAs_Click();
    void mnuFOpen_Click();
    void mnuMLog_Click();
    void mnuHelp_Click();
    // The chart back to its whole range (the Z key or a double click on it).
    void Unzoom();

    void SetupHarmonicGrids();
    void FillHarmonicGrids(const meas::HarmonicTable& table);
    void GraphData(const meas::HarmonicTable& table, meas::HarmParam param, int kind);
    // False (reported) when the file could not be written or read.
    bool WriteHarmonicFile(const QString& path);
    bool ReadHarmonicFile(const QString& path);
    // The print command after the printer dialog: tables or chart as
    // cmbPrint says. Empty text on success, else the failure.
    QString PrintTo(QPrinter& printer, QList<meas::PrintedPage>* pages = nullptr);

    meas::HarmParam currentParam() const;
    HarmonicRecord& recordOf(meas::HarmParam p) { return records[p == meas::HarmParam::Voltage ? 0 : 1]; }
    const HarmonicRecord& recordOf(meas::HarmParam p) const { return records[p == meas::HarmParam::Voltage ? 0 : 1]; }
    meas::HarmonicTable& tableOf(meas::HarmParam p) { return recordOf(p).table; }

    bool isUnloading() const { return m_unloadPending; }
    bool isLogging() const { return m_logging; }
    const std::optional<meas::HarmonicChart>& lastChart() const { return m_chart; }
    meas::HarmonicAcquirer& acquirer() { return m_acq; }

    // Window state: the voltage and the current record.
    std::array<HarmonicRecord, 2> records;
    int selectedPhase = 0;

    QMenuBar* menuBar = nullptr;
    QAction* mnuFOpen = nullptr;
    QAction* mnuFSaveAs = nullptr;
    QAction* mnuFPrint = nullptr;
    QAction* mnuFExit = nullptr;
    QAction* mnuMRun = nullptr;
    QAction* mnuMLog = nullptr;
    QAction* mnuGraphSetup = nullptr;
    QAction* mnuHelp = nullptr;
    QComboBox* cmbParam = nullptr;
    QComboBox* cmbGraph = nullptr;
    QComboBox* cmbPrint = nullptr;
    QGroupBox* fraPhase = nullptr;
    std::array<QRadioButton*, 3> optPhs{};
    QGroupBox* fraTHD = nullptr;
    QLabel* lblVthd = nullptr;
    QLabel* lblCthd = nullptr;
    QPushButton* cmdMeas = nullptr;
    QGroupBox* fraPreview = nullptr;
    PlotView* Pego1 = nullptr;
    QLabel* lblOdd = nullptr;
    QLabel* lblEven = nullptr;
    QTableWidget* grdOdd = nullptr;
    QTableWidget* grdEven = nullptr;
    QStatusBar* StatusBar1 = nullptr;

signals:
    void unloaded();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void Form_Load();
    void setStatus(const QString& text);
    void report(const QString& text);
    void setMeasureEnabled(bool on);
    // Shows the record of the parameter chosen: grids, chart and THD.
    void showRecord();
    // The phase a record's chart names: its own, or the one chosen for a
    // parameter not yet measured.
    QChar phaseLetterOf(meas::HarmParam p) const;
    void logFailed(const QString& description);
    void enter() { ++m_busy; }
    void leave();
    void unload();

    meas::HarmonicAcquirer m_acq;
    std::optional<meas::HarmonicChart> m_chart;
    bool m_logging = false;
    bool m_loaded = false;
    bool m_drawing = false;
    bool m_graphChosen = false;  // no chart is drawn before the chart kind is first chosen
    bool m_unloadPending = false;
    int m_busy = 0;
};

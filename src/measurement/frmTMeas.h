#pragma once
#include "TraceComposition.h"
#include "TraceState.h"
#include <QHash>
#include <QMainWindow>
#include <array>
#include <optional>

class PlotView;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolBar;
class QToolButton;

// "Waveform Display": captures the waveforms of the source's output and
// shows them as a graph against time with eight readouts of the phase;
// continuous capture, the trace setup dialog, printing of the graph or a
// sample table, and trace files. One instance, created on first use and
// destroyed when closed.
class frmTMeas : public QMainWindow {
    Q_OBJECT
public:
    explicit frmTMeas(QWidget* parent = nullptr);
    ~frmTMeas() override;

    // The one window; created (not shown) when asked for and missing.
    static frmTMeas* instance(bool create = true);
    // Opens it from the main window: created on first use, shown, brought to the front.
    static void showWindow();

    TraceState st;

    QToolBar* Toolbar1 = nullptr;
    QHash<QString, QAction*> buttons;  // toolbar buttons by key
    PlotView* Pego1 = nullptr;
    QComboBox* cmbParam = nullptr;
    QComboBox* cmbPrint = nullptr;
    QGroupBox* fraPhase = nullptr;
    std::array<QRadioButton*, 3> optPhs{};
    QLineEdit* txtPeriod = nullptr;
    QLineEdit* txtOffset = nullptr;
    QLineEdit* txtTrigPhase = nullptr;
    QLabel* lblTrigPhase = nullptr;
    std::array<QToolButton*, 2> spnPeriod{};  // 0 up, 1 down
    std::array<QToolButton*, 2> spnOffset{};
    QCheckBox* chkSync = nullptr;
    QCheckBox* chkContinuous = nullptr;
    std::array<QLabel*, TraceReadoutCount> lblMType{};
    std::array<QLabel*, TraceReadoutCount> lblMeas{};

    QAction* mnuFOpen = nullptr;
    QAction* mnuFSaveAs = nullptr;
    QAction* mnuFPrint = nullptr;
    QAction* mnuFExit = nullptr;
    QAction* mnuAData = nullptr;
    QAction* mnuASync = nullptr;
    QAction* mnuAMode = nullptr;
    QAction* mnuGClear = nullptr;
    QAction* mnuGSetup = nullptr;
    std::array<QAction*, TraceParamCount> mnuGPParam{};
    QAction* mnuHelp = nullptr;

    // Handlers.
    void Form_Activate();
    void Toolbar1_ButtonClick(const QString& key);
    void cmbParam_Click();
    void mnuGPParam_Click(int index);
    // One capture run (continuous while the box is ticked); how it ended.
    TraceRunEnd AcquireWaveforms();
    void Abort();
    void ClearTraceGraph();
    void OpenTraceSetup();
    void OpenTraceFile();
    void openTraceFile(const QString& picked);
    void SaveTraceFile();
    void PrintWaveform();
    void txtOffset_Leave();  // Enter or leaving the box
    void spnOffset_Click(int index);
    void txtPeriod_Enter();
    void spnPeriod_Click(int index);
    void chkSync_Click();
    void chkContinuous_Click();
    void mnuASync_Click();
    void mnuAMode_Click();
    void optPhs_Click(int index);

    // Draws a held trace with the present graph settings.
    void PlotWaveforms(std::optional<TraceParam> p);
    // Reads the offset box into gWaveAcqOffset. A text that is no number
    // is refused (the box named, its last value put back): false, and
    // gWaveAcqOffset is left as it was.
    bool ApplyOffsetEntry();
    // The same for the sampling interval box and gWaveAcqPeriod.
    bool ApplyPeriodEntry();

    std::optional<TraceParam> param() const;
    QString statusText() const;
    void setStatusText(const QString& text);
    bool capturing() const { return m_running; }
    // The status while the capture a transient armed waits for the run in
    // progress to end.
    static inline const QString ArmedCaptureWaitsText =
        QStringLiteral("Waiting for the test in progress to end before the triggered trace is retrieved.");
    // Shows st.readouts in the labels.
    void showReadouts();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Form_Load();
    void buildMenus();
    void buildToolbar();
    void setBusy(bool on);
    void setRunCommandsEnabled(bool on);
    bool threePhase() const;
    OutputMode outputMode() const;
    void retrieveArmedCapture();

    bool m_running = false;
    bool m_armedRetrievalWaits = false;
    bool m_closePending = false;
    bool m_busy = false;
};

#pragma once
#include "Ms704Display.h"
#include <QList>
#include <QWidget>
#include <array>
#include <functional>

class PlotView;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;

// The measurement area of the advanced MIL-STD-704 window: four pages on
// the tabs "Parameters" (the read-outs), "Waveforms", "Curr Graph" and
// "Curr Spectrum" (a graph or table per phase with a phase choice), and the
// Settings, Update and File Read buttons. It shows what it is given; what
// is measured or read is the window's business.
class Ms704MeasArea : public QWidget {
    Q_OBJECT
public:
    explicit Ms704MeasArea(QWidget* parent = nullptr);

    // The graph-settings dialogs the Settings button opens (waveform,
    // spectrum); each edits the shared graph settings and calls its
    // argument once the dialog has closed.
    std::function<void(std::function<void()> closed)> openWaveSettings;
    std::function<void(std::function<void()> closed)> openSpectrumSettings;

    void applyLayout(const Ms704MeasLayout& layout);
    // Sets the graphs up (empty) for the present output frequency and
    // acquisition interval.
    void setupGraphs();
    // Shows a measurement: read-outs, waveform and spectrum graphs, tables.
    void showReadings(const Ms704Readings& r, const tables::DistortionLimits& limits, double frequency);
    void setLimitText(const QString& text);
    // The readings the read-outs show (empty texts before the first).
    const Ms704Readings& shownReadings() const { return m_shown; }

    // The tab strip's choice (1 to 4) and each page's phase choice.
    void tabLoadMeas_Click(int tab);
    void optPhsWave_Click(int phase);
    void optPhsSpectrum_Click(int phase);
    void optPhsTable_Click(int phase);
    void cmdDispSettings_Click();

    QPushButton* cmdUpdateMeas = nullptr;
    QPushButton* cmdFileRead = nullptr;

private:
    QWidget* buildScalarPage();
    QWidget* buildPhasePage(int page, const char* frame, const char* options, QList<QRadioButton*>& buttons,
                            const std::function<QWidget*(int phase, QWidget* parent)>& make,
                            const std::function<void(int)>& clicked);
    void showPhase(const QList<QWidget*>& members, int phase);
    QList<QWidget*> members(int page) const;
    int selectedPhase(const QList<QRadioButton*>& buttons) const;
    void refreshGraphs();

    Ms704MeasLayout m_layout;
    Ms704Readings m_shown;
    bool m_hasData = false;
    QTabBar* tabLoadMeas = nullptr;
    QStackedWidget* fraMeas = nullptr;
    QPushButton* cmdDispSettings = nullptr;
    QGroupBox *fraDispWave = nullptr, *fraDispSpectrum = nullptr, *fraDispTable = nullptr;
    QList<QRadioButton*> optPhsWave, optPhsSpectrum, optPhsTable;
    std::array<PlotView*, 3> pegoCurrent{};
    std::array<PlotView*, 3> pegoSpectrum{};
    std::array<QTableWidget*, 3> grdSpectrum{};
    // Read-outs per phase in the readings' order (volt, current, power,
    // inrush, power factor, distortion); txtPowerLev(3) is the unbalance.
    std::array<std::array<QLabel*, kMs704Scalars>, 3> txtPhase{};
    QLabel *txtFreqMeas = nullptr, *txtVATotal = nullptr, *txtUnbalance = nullptr, *lblUnBal = nullptr,
           *txtCDistLimit = nullptr, *txtCDistResult = nullptr, *lblCurrDistortion = nullptr,
           *lblCDistLimit = nullptr, *lblCDistResult = nullptr;
};

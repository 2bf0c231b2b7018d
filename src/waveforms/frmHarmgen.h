#pragma once
#include "HarmonicTable.h"
#include <QWidget>
#include <array>

class GraphZoom;
class PlotView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;

// "Harmonics Generation": a table of the amplitudes and phases of harmonics
// 1 to 50, previewed as the synthesised period or as a bar spectrum, kept in
// harmonic table files (and the last-table file between sessions), saved as
// a waveform file and transferred into a waveform register of the source.
// One instance, modeless.
class frmHarmgen : public QWidget {
    Q_OBJECT
public:
    static frmHarmgen* open();
    static frmHarmgen* instance() { return s_instance; }
    ~frmHarmgen() override;

    // The table as the grids hold it, and putting a table into the grids.
    harmonics::Table table() const;
    void setTable(const harmonics::Table& t);
    // A cell as the operator enters it (row from 0, column 0 amplitude, 1 phase).
    void enterCell(bool odd, int row, int column, const QString& text);

    void UpdatePreview();
    void ShowPreview();
    void cmbWaveform_Click();
    void cmdTransfer_Click();
    // Transfers under the name the operator gave.
    void transferAs(const QString& name);
    void cmdDelete_Click();
    void cmdClear_Click();
    void cmdLoad_Click();
    void cmdSaveAs_Click();
    void loadTable(const QString& path);
    void saveTableAs(const QString& path);
    void writeTable(const QString& path, const QString& wave);
    void cmdPreview_Click();
    void chkAutoPreview_Click();
    void optView_Click(int index);
    void chkGrid_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

    QString waveName() const { return WaveName; }
    const harmonics::Synthesis& synthesis() const { return m_synth; }
    float peakVolts() const { return PeakVolts; }
    QString status() const;

    QTableWidget* grdOdd = nullptr;
    QTableWidget* grdEven = nullptr;
    QGroupBox* fraPreview = nullptr;
    PlotView* Pego1 = nullptr;
    std::array<QRadioButton*, 2> optView{};
    QCheckBox* chkGrid = nullptr;
    QComboBox* cmbWaveform = nullptr;
    QCheckBox* chkAutoPreview = nullptr;
    QPushButton* cmdPreview = nullptr;
    QPushButton* cmdTransfer = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSaveAs = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    frmHarmgen();
    void buildControls();
    QTableWidget* makeGrid(bool odd);
    void FormLoad();
    void gridCellChanged(bool odd, int row, int column);
    // Synthesises the table into the preview and download arrays, with its
    // status texts; false when a synthesis already running takes it over.
    bool SynthesizeFromTables();
    void enforceFundamental();
    void setUpGraph();
    void refillRegisterList(int select);
    void leave(bool accepted);
    void setStatus(const QString& text);

    static frmHarmgen* s_instance;
    QString WaveName;
    float PeakVolts = 0;
    harmonics::Synthesis m_synth;
    GraphZoom* m_zoom = nullptr;
    QStringList m_shownEntries;
    bool m_filling = false;
    bool m_synthBusy = false;
    bool m_synthAgain = false;
    bool m_loaded = false;
};

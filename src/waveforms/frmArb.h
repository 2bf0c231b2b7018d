#pragma once
#include "Freehand.h"
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

class GraphZoom;
class PlotView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QStatusBar;
class frmLibrary;

// "Arbitrary Waveforms": shows the shared waveform buffer gWaveData in volts,
// lets the operator draw on it with the right mouse button, edit it point by
// point or fill it with a standard shape, keep it in waveform files, upload
// it from a storage oscilloscope, and transfer it into a waveform register
// of the source or delete registers there. One instance, modeless.
class frmArb : public QWidget {
    Q_OBJECT
public:
    // The window, made and shown on first use, brought up afterwards.
    static frmArb* open();
    static frmArb* instance() { return s_instance; }
    ~frmArb() override;

    // Rebuilds the register list from the catalog, selects its first entry,
    // the V-t view and the upload button's state, and replots.
    void Activate();
    void PlotWaveform();
    void LoadWaveFile(const QString& path);
    // False (and a message) when the file could not be written.
    bool SaveWaveFile(const QString& path);

    void cmbWaveform_Click();
    void cmdTransfer_Click();
    // Transfers under the name the operator gave.
    void transferAs(const QString& name);
    void cmdDelete_Click();
    void cmdLoad_Click();
    void cmdSaveAs_Click();
    void cmdEdit_Click();
    void cmdLibrary_Click();
    void cmdDSO_Click();
    void cmdDSOSetup_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void optView_Click(int index);
    void chkGrid_Click();

    // Mouse on the graph, in graph coordinates (x point index, y volts).
    void GraphMouseDown(int button, double x, double y);
    void GraphMouseMove(double x, double y);
    void GraphMouseUp();

    void setStatus(const QString& text);
    QString status() const;
    QString waveName() const { return WaveName; }
    float peakVolts() const { return PeakVolts; }

    PlotView* Pego1 = nullptr;
    QGroupBox* fraPreview = nullptr;
    QComboBox* cmbWaveform = nullptr;
    QPushButton* cmdTransfer = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSaveAs = nullptr;
    QCheckBox* chkGrid = nullptr;
    std::array<QRadioButton*, 2> optView{};
    QPushButton* cmdDSO = nullptr;
    QPushButton* cmdDSOSetup = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdLibrary = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    frmArb();
    void buildControls();
    void FormLoad();
    void refillRegisterList(int select);
    void showCaptions();
    void leave(bool accepted);
    void onPlotMouse(QMouseEvent* e, int kind);

    static frmArb* s_instance;
    QString WaveName;
    float PeakVolts = 0;
    FreehandStroke m_stroke{1023, 0};
    GraphZoom* m_zoom = nullptr;
    QStringList m_shownEntries;
    std::unique_ptr<frmLibrary> m_library;
    bool m_loaded = false;
};

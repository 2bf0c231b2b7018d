#pragma once
#include "WaveLibrary.h"
#include <QWidget>
#include <array>

class PlotView;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabBar;
class QTreeView;

// "Disk Waveform Library": the waveform files of one folder as small
// graphs, twelve per group, transferred into the source group by group or
// all at once; every user waveform of the source can be erased. One
// instance, modeless.
class frmWaveLibrary : public QWidget {
    Q_OBJECT
public:
    static frmWaveLibrary* open();
    static frmWaveLibrary* instance() { return s_instance; }
    ~frmWaveLibrary() override;

    // Opens a folder (as choosing it in the folder list does).
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    void ShowGroup(int group);
    void tbsWaveforms_Click(int index);
    void cmdDownLoadGroup_Click();
    void cmdDownLoadAll_Click();
    void cmdDeleteAll_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void slotClicked(int slot);

    QStringList slotFiles() const;
    QString status() const;

    std::array<PlotView*, wavelib::SlotCount> Pego1{};
    QTabBar* tbsWaveforms = nullptr;
    QTreeView* drvDirectory = nullptr;
    QLabel* lblFolder = nullptr;
    // Shown over the slot graphs while the group has no files.
    QLabel* lblNoFiles = nullptr;
    QPushButton* cmdDownLoadGroup = nullptr;
    QPushButton* cmdDownLoadAll = nullptr;
    QPushButton* cmdDeleteAll = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmWaveLibrary();
    void buildControls();
    void FormLoad();
    void DownloadGroup();
    void setStatus(const QString& text);
    void showFolderInTree();

    static frmWaveLibrary* s_instance;
    QFileSystemModel* m_dirs = nullptr;
    QString m_folder;
    std::array<QString, wavelib::SlotCount> SlotFiles;
    float PeakVolts = 0;
    bool TransferCancelled = false;
};

#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "GUI Program Settings": the program's own preferences (command and
// waveform download pauses, voltage-slider delay, automatic refresh, VIVU
// control, entry-error messages, measurement averaging). There is no OK or
// Cancel: closing the window in any way applies the entries (it does not set
// gDialogResult). Opened modal from the Options menu and the standard
// measurement window:
//     frmGuiSettings::showModal(this);
// The main window's VIVU frame follows through SetVivuFrameHook (SystemDialogs.h).
class frmGuiSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmGuiSettings(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr);

    QLineEdit* txtCmdDelay = nullptr;
    QLineEdit* txtArbDelay = nullptr;
    QLineEdit* txtVSlider = nullptr;
    QCheckBox* chkAutoRefresh = nullptr;
    QCheckBox* chkVivuOption = nullptr;
    QCheckBox* chkDataEntryError = nullptr;
    QLineEdit* txtVMeasAvg = nullptr;
    QLineEdit* txtCMeasAvg = nullptr;
    QPushButton* cmdSetDefaults = nullptr;
    QPushButton* cmdHelp = nullptr;

    void cmdSetDefaults_Click();
    void cmdHelp_Click();

public slots:
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_QueryUnload();
    bool m_unloaded = false;
};

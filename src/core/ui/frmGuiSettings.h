#pragma once
#include <functional>
#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "GUI Program Settings": the program's own preferences (command and
// waveform download pauses, voltage-slider delay, automatic refresh, VIVU
// control, entry-error messages, measurement averaging). There is no OK or
// Cancel: closing the window in any way applies the entries (it does not set
// gDialogResult). Closing takes every number box through its rule: a
// refused entry is said naming the box, the window stays open and nothing is
// stored. Opened modal from the Options menu and the standard measurement
// window:
//     frmGuiSettings::showModal(this);
// The main window's VIVU frame follows through SetVivuFrameHook (SystemDialogs.h).
class frmGuiSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmGuiSettings(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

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
    // False when a box refused its entry: the window stays open.
    bool Form_QueryUnload();
    std::array<QLineEdit*, 5> numberBoxes() const;
    bool m_unloaded = false;
};

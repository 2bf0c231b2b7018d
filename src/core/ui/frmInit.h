#pragma once
#include <QDialog>
#include <array>

class QGroupBox;
class QPushButton;
class QRadioButton;

// "Power on settings": what the source does when it is switched on and, on
// firmware that has it, the clock mode of a multi-unit system. A setting the
// source did not answer shows no option. Close sends the settings read or
// chosen (none other) and sets gDialogResult; Cancel, Esc and the window's
// close button send nothing and clear gDialogResult. Opened modal from
// the Source menu and the toolbar:
//     frmInit::showModal();
class frmInit : public QDialog {
    Q_OBJECT
public:
    explicit frmInit(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr);

    std::array<QRadioButton*, 2> optPon{};
    std::array<QRadioButton*, 3> optClockMode{};
    QGroupBox* fraSettings = nullptr;
    QGroupBox* fraClockMode = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    // Width of the settings frame as the load handler set it, in twips.
    int settingsFrameTwips() const { return m_settingsTwips; }

    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

public slots:
    void reject() override;

private:
    void Form_Load();
    void SendPowerOnSettings();

    int m_settingsTwips = 5575;
    std::array<bool, 3> m_clockEnabled{};
};

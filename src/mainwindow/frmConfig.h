#pragma once
#include "ConfigLogic.h"
#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "AC Source Configuration": shows what the program knows of the connected
// source and lets the operator set its clock sync, trigger output, relay
// hold-off, remote inhibit, THD mode and array transfer format, and the
// operator's own limits and allowed output modes.
//
// The opener (Source menu "&Configuration..." and the toolbar key
// "tb-configuration"), once no other exchange with the source is in
// progress:
//     if (gInterfaceType != LinkKind::None)
//         QuerySourceLimits(gModelIndex);
//     OpenDialog(new frmConfig(this), [](int) {
//         if (gDialogResult)
//             ... refresh the panel (mPanelReady cleared around InitControls) ...
//     });
// gDialogResult is true after "Cl&ose" applied the settings and false after
// "&Cancel", Escape or the close box (nothing sent, nothing stored).
class frmConfig : public QDialog {
    Q_OBJECT
public:
    // Builds and loads the dialog (the source is asked with a link).
    explicit frmConfig(QWidget* parent = nullptr);
    ~frmConfig() override;

    // The help page "&Help" opens.
    static constexpr int HelpContextId = 140;

    const ConfigSession& session() const { return m_session; }

    // Handlers (the buttons run them; tests call them too).
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdResetUserLimits_Click();
    void cmdLANSettings_Click();
    // Accepts the relay hold-off box as the Enter key or leaving it does;
    // false when it was refused (told, naming the box).
    bool txtRelayHoldoff_Accept();

    // "Close" goes through the checks; "Cancel", Escape and the close box
    // drop the changes.
    void accept() override;
    void reject() override;

    // Controls, by their names in the program.
    QLabel* lblModel = nullptr;
    QLabel* lblSerial = nullptr;
    QLabel* lblFWRev = nullptr;
    QLabel* lblKTRPartNumber = nullptr;
    QLabel* lblSeriesID = nullptr;
    std::array<QLineEdit*, 6> txtLimit{};
    QLineEdit* txtSystemSetting = nullptr;
    QLineEdit* txtPhase = nullptr;
    QGroupBox* fraPhase = nullptr;
    QGroupBox* fraController = nullptr;
    QLabel* lblControllerState = nullptr;
    std::array<QCheckBox*, ConfigOptionBoxes> chkOption{};
    std::array<QRadioButton*, 3> optSync{};
    QGroupBox* fraTrigMode = nullptr;
    std::array<QRadioButton*, 2> optTrigMode{};
    QGroupBox* fraTHDMode = nullptr;
    std::array<QRadioButton*, 2> optTHDMode{};
    std::array<QRadioButton*, 3> optRemInhibit{};
    QGroupBox* fraRelayHoldoff = nullptr;
    QLineEdit* txtRelayHoldoff = nullptr;
    QCheckBox* chkAsciiMode = nullptr;
    QPushButton* cmdLANSettings = nullptr;
    std::array<QLineEdit*, ConfigUserLimitFields> txtSoft{};
    std::array<QCheckBox*, ConfigAllowedModes> chkAllowMode{};
    QCheckBox* chkDataEntryError = nullptr;
    QPushButton* cmdResetUserLimits = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void showRecord(const ConfigRecord& r);
    ConfigEntries entries() const;

    ConfigSession m_session;
    QButtonGroup* m_syncGroup = nullptr;
    QButtonGroup* m_trigGroup = nullptr;
    QButtonGroup* m_thdGroup = nullptr;
    QButtonGroup* m_riGroup = nullptr;
    bool m_finishing = false;
};

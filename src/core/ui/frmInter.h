#pragma once
#include <core/InterfaceSettings.h>
#include <QDialog>
#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "Interface Configuration": the operator chooses the link to the source
// (simulation, serial, IEEE-488 or LAN), tests it with Verify and opens it
// with Close; the command terminal below talks over the link chosen.
// gDialogResult is true after a successful Close and false on every other way out.
// The board ID (0 to 7) and the IP port (1 to 65535) are whole numbers taken
// by their entry rule when the entry ends and again by Verify, Close and Send
// for the chosen link, the focus perhaps still in the box: a refused entry is
// said naming the box, which shows again the value it held, and the action
// tries, opens and stores nothing.
class frmInter : public QDialog {
    Q_OBJECT
public:
    explicit frmInter(QWidget* parent = nullptr);
    ~frmInter() override;

    // The main window's interface menu: remembers the link settings, shows
    // the dialog modally and, once it has closed, unless it was accepted, puts
    // the link settings, link type and model back (see FinishInterfaceDialog)
    // and hands the outcome to `closed`.
    static void showModal(QWidget* parent, std::function<void(const InterfaceDialogOutcome&)> closed);

    // Handlers.
    void Form_Load();
    void optType_Click(int index);
    void optRS_Click(int index);
    void cmbBaud_Change();
    void cmdVerify_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdClear_Click();
    void cmdHelp_Click();
    void cmdSend_Click();

    // The controls, for the main window's tests and this dialog's.
    QRadioButton* optType(int i) const { return m_optType.at(size_t(i)); }
    QRadioButton* optRS(int i) const { return m_optRS.at(size_t(i)); }
    QComboBox* cmbBaud() const { return m_cmbBaud; }
    QCheckBox* chkHandshake() const { return m_chkHandshake; }
    QLineEdit* txtBoardID() const { return m_txtBoardID; }
    QComboBox* cboAddress() const { return m_cboAddress; }
    QLineEdit* txtIPaddress() const { return m_txtIPaddress; }
    QLineEdit* txtIPPort() const { return m_txtIPPort; }
    QComboBox* cboSend() const { return m_cboSend; }
    QPushButton* cmdSend() const { return m_cmdSend; }
    QPlainTextEdit* txtReceive() const { return m_txtReceive; }
    QPushButton* cmdClear() const { return m_cmdClear; }
    QPushButton* cmdVerify() const { return m_cmdVerify; }
    QPushButton* cmdOk() const { return m_cmdOk; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    QLabel* lblWarning() const { return m_lblWarning; }
    QGroupBox* fraType() const { return m_fraType; }
    QGroupBox* fraRS() const { return m_fraRS; }
    QGroupBox* fraIEEE() const { return m_fraIEEE; }
    QGroupBox* fraLanIO() const { return m_fraLanIO; }
    QGroupBox* fraSend() const { return m_fraSend; }
    QGroupBox* fraReceive() const { return m_fraReceive; }

    // The selected link type (optType index); -1 when none is selected.
    int selectedType() const;
    // What the controls hold now.
    InterfaceChoice choice() const;
    int modelIndex() const { return mModelIndex; }
    bool settingsChanged() const { return mSettingsChanged; }
    // The design height of the present panel layout, in twips.
    int heightTwips() const { return m_heightTwips; }
    // True once Close, Cancel or the close box has unloaded the dialog.
    bool unloaded() const { return m_unloaded; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildControls();
    // Takes the entry box of the chosen link (board ID, IP port) through its
    // rule; false when it was refused (said, naming the box).
    bool takeLinkBox();
    // Verify, Close or Send with another link while a monitor goes on: the
    // monitors are ended first and `press` runs again once they have; true
    // then (the press does nothing now), said in the receive box.
    bool monitorsEndFirst(void (frmInter::*press)());
    void ShowInterfaceFrames(LinkKind linkType);
    void Form_QueryUnload();
    void unload(int result);

    std::array<QRadioButton*, 4> m_optType{};
    std::array<QRadioButton*, iface::CommPortCount> m_optRS{};
    QButtonGroup* m_typeGroup = nullptr;
    QButtonGroup* m_rsGroup = nullptr;
    QGroupBox* m_fraType = nullptr;
    QGroupBox* m_fraRS = nullptr;
    QGroupBox* m_fraIEEE = nullptr;
    QGroupBox* m_fraLanIO = nullptr;
    QGroupBox* m_fraSend = nullptr;
    QGroupBox* m_fraReceive = nullptr;
    QComboBox* m_cmbBaud = nullptr;
    QCheckBox* m_chkHandshake = nullptr;
    QLineEdit* m_txtBoardID = nullptr;
    QComboBox* m_cboAddress = nullptr;
    QLineEdit* m_txtIPaddress = nullptr;
    QLineEdit* m_txtIPPort = nullptr;
    QComboBox* m_cboSend = nullptr;
    QPushButton* m_cmdSend = nullptr;
    QPlainTextEdit* m_txtReceive = nullptr;
    QPushButton* m_cmdClear = nullptr;
    QPushButton* m_cmdVerify = nullptr;
    QPushButton* m_cmdOk = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
    QLabel* m_lblWarning = nullptr;

    int mModelIndex = 0;
    bool mSettingsChanged = false;
    int m_heightTwips = 0;
    // Verify, Close and Send let window events run while they wait (for the
    // source, or for the monitors to end); while one of them runs the
    // others, Cancel and the close box do nothing.
    int m_busy = 0;
    bool m_unloaded = false;
};

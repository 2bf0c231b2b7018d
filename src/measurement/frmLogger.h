#pragma once
#include <functional>
#include "LoggerSettings.h"
#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Data File Setup": file name, comment, interval, time stamp and file mode
// of the standard measurement log and of the harmonic data log (gLogSettings
// records 0 and 1), and the phases and phase angles the harmonic log records.
// "Close" stores and sets gDialogResult to 1; "Cancel" stores nothing and
// sets it to 0; the window's close box stores nothing. Opened modal:
//     frmLogger::showModal(this);
class frmLogger : public QDialog {
    Q_OBJECT
public:
    explicit frmLogger(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    // Element 0 the standard log, 1 the harmonic log; option buttons 0, 1
    // belong to the standard log and 2, 3 to the harmonic log.
    std::array<QGroupBox*, 2> fraLogger{};
    std::array<QLineEdit*, 2> txtLog{};
    std::array<QPushButton*, 2> cmdBrowse{};
    std::array<QLineEdit*, 2> txtComment{};
    std::array<QLineEdit*, 2> txtIntvl{};
    std::array<QRadioButton*, 4> optStamp{};
    std::array<QRadioButton*, 4> optMode{};
    QGroupBox* fraPhase = nullptr;
    std::array<QCheckBox*, 3> chkPhase{};
    QCheckBox* chkHmPhs = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdBrowse_Click(int index);

    // Height in twips the dialog asked for: 5010 with both frames, 2850 with the standard one.
    int designHeightTwips() const { return m_heightTwips; }

private:
    void Form_Load();
    int m_heightTwips = 5010;
};

#pragma once
#include <functional>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

// "Waveform Trace Setup": trace colours, vertical scales, grid, printing and
// the window of the trace record a capture reads. It edits gWaveSettings:
// "Close" stores every entry and sets gDialogResult to 1, "Cancel" (or the
// close box) sets it to 0 and stores nothing, except that a stored buffer
// window outside the present buffer is corrected on opening.
//     frmWaveStp::showModal(this, [this] {
//         if (gDialogResult == 1) redraw();
//     });
class frmWaveStp : public QDialog {
    Q_OBJECT
public:
    explicit frmWaveStp(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    std::array<QComboBox*, 3> cmbColor{};
    QComboBox* cmbGrid = nullptr;
    // 2k "Auto" and 2k + 1 "Max =" of quantity k (voltage, current, power).
    std::array<QRadioButton*, 6> optScale{};
    std::array<QLineEdit*, 3> txtScale{};
    QSlider* hscBufferSize = nullptr;
    QSlider* hscBufferOffset = nullptr;
    QLabel* lblBufSize = nullptr;
    QLabel* lblBufOffset = nullptr;
    std::array<QRadioButton*, 2> optGP{};  // "Color/Greyscale", "Black && White"
    QCheckBox* chkBorder = nullptr;
    QCheckBox* chkWhiteBack = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    void optScale_Click(int index);
    void txtScale_Enter(int index);  // Enter in a maximum box
    void SetBufferSize(int size);
    void SetBufferOffset(int offset);
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

    int workingSize() const { return m_size; }
    int workingOffset() const { return m_offset; }

private:
    void Form_Load();
    void showWindow();
    int m_size = 16;
    int m_offset = 0;
    int m_blocks = 16;
};

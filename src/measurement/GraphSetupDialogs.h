#pragma once
#include <functional>
#include <QDialog>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Waveform Graph Settings": colours and vertical scaling of the voltage and
// current traces of a test window's waveform graph, in gWaveSettings
// (entries 0 and 1 only). A small tool window with no OK or Cancel: every
// close stores the choices. The calling window redraws its graph afterwards.
class WaveformGraphSetup : public QDialog {
    Q_OBJECT
public:
    std::array<QRadioButton*, 4> optScale{};  // 2q "Auto", 2q + 1 "Max =" of quantity q
    std::array<QLineEdit*, 2> txtScale{};
    std::array<QComboBox*, 2> cmbColor{};
    QPushButton* cmdHelp = nullptr;

    void optScale_Click(int index);
    void txtScale_Enter(int index);  // Enter in a maximum box
    void cmdHelp_Click();

public slots:
    void done(int r) override;

protected:
    WaveformGraphSetup(const QString& name, QWidget* parent);
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    // Stores the choices; false when a maximum box refused its entry.
    bool Form_QueryUnload();
    bool m_unloaded = false;
};

// Opened by the MIL-STD-704 firmware test window.
class frmMSGraphSetup : public WaveformGraphSetup {
    Q_OBJECT
public:
    explicit frmMSGraphSetup(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});
};

// Opened by the test-table windows.
class frmMeasGraphSetup : public WaveformGraphSetup {
    Q_OBJECT
public:
    explicit frmMeasGraphSetup(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});
};

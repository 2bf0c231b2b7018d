#pragma once
#include <functional>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Harmonic Data Display Setup": colours, scaling, grid and printing of the
// harmonic bar graphs. It edits gGraphSettings; there is no OK or Cancel:
// closing it in any way stores the entries and sets gDialogResult (a
// maximum box whose entry is refused keeps it open).
// Opened modal by the harmonic measurement window and the test windows:
//     frmSetup::showModal(this, [this] {
//         if (gDialogResult) redraw();
//     });
class frmSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmSetup(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    std::array<QComboBox*, 4> cmbColor{};
    // Elements 0 "Auto" / 1 "Max =" of the absolute graph, 2 / 3 of the relative.
    std::array<QRadioButton*, 4> optScale{};
    std::array<QLineEdit*, 2> txtScale{};
    QComboBox* cmbGrid = nullptr;
    std::array<QRadioButton*, 2> optGP{};  // "Black & White", "Color/Greyscale"
    QCheckBox* chkBorder = nullptr;
    QPushButton* cmdHelp = nullptr;

    void optScale_Click(int index);
    // Enter in a maximum box.
    void txtScale_Enter(int index);
    void cmdHelp_Click();

public slots:
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    // Stores the choices; false when a maximum box refused its entry.
    bool Form_QueryUnload();
    bool m_unloaded = false;
};

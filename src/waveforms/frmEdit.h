#pragma once
#include <QDialog>
#include <functional>

class QPushButton;
class QTableWidget;

// "Waveform Editor": the 1024 points of gWaveData in whole volts, one per
// row, with insert, delete and clear. Close writes the points back when
// anything changed, after every cell has been checked.
class frmEdit : public QDialog {
    Q_OBJECT
public:
    using StatusFn = std::function<void(const QString&)>;
    frmEdit(QWidget* parent, StatusFn status);

    // Shows the editor modally; gDialogResult is 1 when points were written.
    static void showModal(QWidget* parent, StatusFn status, std::function<void()> closed = {});

    void cmdInsert_Click();
    void cmdDelete_Click();
    void cmdClear_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

    bool modified() const { return Modified; }
    QStringList cellTexts() const;
    void setCellText(int row, const QString& text);  // row from 0; as typed by the operator

    QTableWidget* grdEdit = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOk = nullptr;

private:
    void FormLoad();
    void fill(const QStringList& texts);
    // A cell still being edited as Close uses the grid: its entry is taken
    // by the cell's rule as leaving it would take it. False when refused
    // (said): Close stops there.

    StatusFn m_status;
    float PeakVolts = 0;
    bool Modified = false;
    bool m_filling = false;
};

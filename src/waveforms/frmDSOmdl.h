#pragma once
#include <functional>
#include <QDialog>
#include <array>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// "Select DSO Model": the storage oscilloscope's model and GPIB address
// (gScopeModel, gScopeAddress), with an identity check on the bus.
class frmDSOmdl : public QDialog {
    Q_OBJECT
public:
    explicit frmDSOmdl(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    void spnDSOAdr_Click(int index);  // 0 up, 1 down
    void cmdVerify_Click();
    void cmdOk_Click();
    int selectedModel() const;

    std::array<QRadioButton*, 5> optDSO{};
    QLineEdit* txtDSOAdr = nullptr;
    std::array<QToolButton*, 2> spnDSOAdr{};
    QPushButton* cmdVerify = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

private:
    // The address box through its rule; refused (said, naming the box),
    // nothing.
    std::optional<int> takeAddress();
};

#pragma once
#include <QDialog>
#include <array>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The model selection ("Model Configuration"): the operator picks the model
// that the simulated source imitates. Closing the window in any way takes
// the choice over (no link: gModelIndex stored, gDialogResult set) or refuses a
// change while a source is connected (gDialogResult false). Opened modal from
// the Source menu:
//     frmModels::showModal();
//     if (gInterfaceType == LinkKind::None && gDialogResult) { SimulateModel(gModelIndex); ... }
class frmModels : public QDialog {
    Q_OBJECT
public:
    explicit frmModels(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    std::array<QRadioButton*, 13> optModel{};
    std::array<QPushButton*, 2> cmdZqSeries{};
    QGroupBox* fraModel = nullptr;
    QPushButton* cmdHelp = nullptr;

    // The first selected option, -1 when none is.
    int selectedIndex() const;
    int modelAtOpening() const { return m_modelAtOpening; }
    void cmdHelp_Click();

public slots:
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_Unload();

    QButtonGroup* m_group = nullptr;
    int m_modelAtOpening = -1;
    bool m_unloaded = false;
};

#pragma once
#include <functional>
#include <QDialog>

class QLabel;

// The About box: program title, part number and version, and facts about
// the workstation. Opened modal from the Help menu (and the logo button):
//     frmAbout::showModal(this);
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    // Shows the About box modal and returns when it has closed.
    static void showModal(QWidget* parent = nullptr, std::function<void()> closed = {});

    // The labels the load handler sets.
    QLabel* lblApplicationName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblWinPlatform = nullptr;
    QLabel* lblWinVer = nullptr;
    QLabel* lblWinBuild = nullptr;
    QLabel* lblPCName = nullptr;
    QLabel* lblUserName = nullptr;
    QLabel* lblCPU = nullptr;
    QLabel* lblNoProcessors = nullptr;
    QLabel* imgApplicationIcon = nullptr;
    QLabel* imgMonkey = nullptr;
    QLabel* lblAuthor = nullptr;

    void cmdOk_Click();
    void imgApplicationIcon_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Form_Load();
};

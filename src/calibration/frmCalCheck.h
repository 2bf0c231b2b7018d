#pragma once
#include "OutputCheck.h"
#include <QWidget>

class QLabel;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTabBar;
class QTableWidget;

// "Source Output Check": one phase stepped up its range, programmed and
// measured voltage, error, current and power listed in a printable grid.
// Modeless; it cannot be closed while a check runs.
class frmCalCheck : public QWidget {
    Q_OBJECT
public:
    explicit frmCalCheck(QWidget* parent = nullptr);

    void Form_Activate();
    void cmdTest_Click();
    void tbsPhase_Click(int position);
    void cmdPrint_Click();
    // Prints the grid's report on the printer; false and a message when it
    // cannot.
    bool PrintReport(QPrinter& printer, QString* error);
    // The phase index of the selected tab.
    int SelectedPhase() const;
    bool busy() const { return m_busy; }

    QTableWidget* grdCalCheck = nullptr;
    QTabBar* tbsPhase = nullptr;
    QPushButton* cmdTest = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* StatusBar1 = nullptr;

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void startCheck();
    bool m_busy = false;
    bool m_abort = false;
};

#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

// "Internal SeltTest": runs the source's self-test and shows PASS or FAIL
// with the identification and the error codes. Opened modal with the main
// window as owner:
//     frmSelfTest::showModal(this);
class frmSelfTest : public QDialog {
    Q_OBJECT
public:
    explicit frmSelfTest(QWidget* parent = nullptr);
    static void showModal(QWidget* parent = nullptr);

    QPushButton* cmdRunSelftest = nullptr;
    QPlainTextEdit* txtDisplay = nullptr;
    QLabel* lblResult = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* cmdHelp = nullptr;

    void cmdRunSelftest_Click();
    void cmdHelp_Click();
    bool running() const { return m_running; }

public slots:
    // The window stays open while the test runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void setResult(const QString& text, const QColor& colour);

    bool m_running = false;
};

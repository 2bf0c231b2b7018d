#pragma once
#include <QDialog>
#include <QPointer>
#include <array>
#include <core/SystemDialogs.h>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

// "Display Subsystem": the two lines of user text on the source's front
// panel, the display mode and on/off state, and a flashing display. One
// modeless window beside the main window:
//     frmDisplayLCD::showModeless(this);
// Closing it stops the flashing (switching the display on again) and deletes
// it; the next call loads it anew.
class frmDisplayLCD : public QDialog {
    Q_OBJECT
public:
    // Shows the window (loading it when there is none) and returns it.
    static frmDisplayLCD* showModeless(QWidget* owner = nullptr);
    // The loaded window, or nullptr.
    static frmDisplayLCD* instance() { return s_instance; }
    ~frmDisplayLCD() override;

    QLineEdit* txtLine1 = nullptr;
    QLineEdit* txtLine2 = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QGroupBox* fraDispText = nullptr;
    std::array<QRadioButton*, 2> optDispMode{};   // Normal, User Text
    std::array<QRadioButton*, 2> optDispState{};  // Off, On
    QPushButton* cmdFlash = nullptr;
    QTimer* tmrFlashDisplay = nullptr;

    // Each activation reads the display state and mode from the source.
    void Form_Activate();
    void optDispMode_Click(int index);
    void optDispState_Click(int index);
    void cmdUpdate_Click();
    void cmdFlash_Click();
    void tmrFlashDisplay_Timer();

public slots:
    void done(int r) override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    explicit frmDisplayLCD(QWidget* owner);
    void Form_Load();
    void stopFlashing();
    void showTextMode(bool text);

    DisplayFlasher m_flasher;
    bool m_activating = false;
    static frmDisplayLCD* s_instance;
};

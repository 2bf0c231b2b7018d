#pragma once
#include <QWidget>

class QLabel;

// The wait window that start-up shows while it opens the link and identifies
// the source. It is an ordinary (not topmost) window, so the questions that
// start-up may ask meanwhile stay above it. Closing it deletes it.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Creates the window, shows it modeless and lets pending window events
    // run once so that it is painted before start-up goes on.
    static frmSplash* ShowSplash();

    frmSplash();
    QLabel* lblMessage() const { return m_message; }

private:
    void Form_Load();
    QLabel* m_message = nullptr;
};

#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;

// The small "Progress Monitor" window: a bar and the percentage beside it,
// kept above every other window. Created on first use and then only shown
// and hidden, never unloaded; it has no owner.
class frmProgress : public QWidget {
    Q_OBJECT
public:
    // The window, created (hidden) on first use.
    static frmProgress* instance();

    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblPercent = nullptr;
    QLabel* lblPSign = nullptr;

private:
    frmProgress();
    void Form_Load();
};

// Shows the window without making it modal and paints it at once.
void ShowProgress();
// Sets the bar and the number to percent and paints the number at once, so
// it shows even while the caller does not let events run.
void UpdateProgress(int percent);
// Sets the bar and the number back to 0 and hides the window.
void HideProgress();

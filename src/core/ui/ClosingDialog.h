#pragma once
#include <QDialog>

// A dialog whose closing steps live in its closeEvent (they may keep it
// open, or close it later): Escape and every other reject() ask it to close
// as its close box and its Exit do, so no way out skips those steps. Its
// closeEvent decides alone; it does not hand on to QDialog::closeEvent.
class ClosingDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override { close(); }
};

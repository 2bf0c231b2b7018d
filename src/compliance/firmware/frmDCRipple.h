/*
 * A dialog that is both the window and the view of its own DC ripple test: it holds the test and
 * hands it a reference to itself, and status, progress and control locking are shown through the
 * private overrides.
 */
#pragma once
#include "DcRipple.h"
#include <core/ui/ClosingDialog.h>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

// The DO-160 DC ripple test window (18.3.1).
class frmDCRipple : public ClosingDialog, private DcRippleView {
    Q_OBJECT
public:
    explicit frmDCRipple(QWidget* parent = nullptr);

    // Initialised before the members below it, so the widget pointers are not yet set while the
    // test is constructed; its constructor must not call back into the window.
    DcRippleTest test{*this};

    void Form_Activate();
    void cmdStart_Click();
    void cmdAbort_Click();
    QString statusText() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void readSelections();
    // Private here, yet still callable through a DcRippleView reference, since access is checked
    // against the static type.
    void setStatus(const QString& text) override;
    void setProgress(int value, int maximum) override;
    void setProgressText(const QString& text) override;
    void setStartEnabled(bool on) override;
    void setSettingsEnabled(bool on) override;
    void setAbortEnabled(bool on) override;
    void showRelay(bool closed) override;
    void setBusyCursor(bool on) override;

    bool m_activated = false;
    QGroupBox* fraSettings = nullptr;
    QList<QRadioButton*> optVDCNom, optCategory;
    QList<QCheckBox*> chkPhase;
    QPushButton *cmdOutputOn = nullptr, *cmdOutputOff = nullptr, *cmdStart = nullptr, *cmdAbort = nullptr;
    QProgressBar* pgbProgressTest = nullptr;
    QLabel* lblProgressTest = nullptr;
    QLabel* statusPanel = nullptr;
};

#pragma once
#include "MacroEngine.h"
#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;

// "Command Macro Control": edits, runs, steps, saves and prints command
// macros. One instance, modeless, opened from the main window. The run
// itself is the window-free MacroRunner; this window shows its state.
class frmMacro : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMacro(QWidget* parent = nullptr);
    ~frmMacro() override;

    QListWidget* lstMacro = nullptr;
    QLineEdit* txtEditLine = nullptr;
    QPushButton* cmdEdit = nullptr;
    QPushButton* cmdMoveUp = nullptr;
    QPushButton* cmdMoveDown = nullptr;
    QCheckBox* chkErrorCheck = nullptr;
    QCheckBox* chkLoop = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdStep = nullptr;
    QPushButton* cmdAbort = nullptr;
    QLabel* lblRespData = nullptr;
    QLabel* StatusBar1 = nullptr;

    QAction* mnuFPrint = nullptr;

    QString CurrentFileName;
    // Where Print writes a PDF instead of the default printer (tests).
    QString printToPdf;
    bool MacroChanged = false;
    macro::MacroRunner runner;

    bool LoadMacroFile(const QString& fileName);
    bool SaveMacroFile(const QString& fileName);
    void cmdRun_Click();
    void cmdStep_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFSAs_Click();
    void mnuFNew_Click();
    void mnuFPrint_Click();
    void mnuECopy_Click();
    void mnuEPaste_Click();
    void mnuENotepad_Click();
    void cmdEdit_Click();
    // Prints the listing; the failure's text, or empty text.
    QString PrintMacroListing(QPrinter& printer);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void save(std::function<void()> then);
    void saveAs(std::function<void()> then);
    bool m_closeAnswered = false;
    void toRunner();
    void fromRunner();
    // `from`: the button that starts what runs (Run or Step), which the
    // focus comes back to.
    void setRunning(bool running, QPushButton* from);
    void moveEntry(int by);
};

frmMacro* MacroWindow();

#pragma once
#include "HarmonicLimits.h"
#include "HarmonicPrint.h"
#include <QWidget>
#include <array>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QRadioButton;
class QTableWidget;

// "Harmonic Limit Editor": edits the program's harmonic limit set (a kind
// of limit and a value for each harmonic 1 to 50), opens and saves it as a
// limit file and prints it. Becoming active shows the limit file last read
// again, unless there are edits not yet saved; those stay until they are
// saved or the window closes. Its width stays at EditorWidth while it is
// neither minimised nor maximised. Created with new: closing deletes it.
class frmLimitEdit : public QWidget {
    Q_OBJECT
public:
    static constexpr int EditorWidth = 382;

    explicit frmLimitEdit(QWidget* parent = nullptr);
    ~frmLimitEdit() override;

    void Form_Activate();
    void InitLimitGrid();
    void FillLimitGrid();
    // True when the file was read (the set, comment and parameter shown).
    bool LoadLimitFile(const QString& path);
    // True when the file was written; the changed flag clears only then.
    bool SaveLimitFile(const QString& path);
    QString PrintLimits(QPrinter& printer, QList<meas::PrintedPage>* pages = nullptr);

    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuPrint_Click();
    void mnuClearAll_Click();
    void mnuHelp_Click();
    // A cell of the grid was changed by the operator (row 0 is harmonic 1).
    void grdLimits_Change(int column, int row);
    void optParam_Click(int index);

    bool changed() const { return m_changed; }
    meas::GridReport report() const;

    QMenuBar* menuBar = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuClearAll = nullptr;
    QAction* mnuHelp = nullptr;
    QTableWidget* grdLimits = nullptr;
    QLabel* lblCmntLable = nullptr;
    QLineEdit* txtComment = nullptr;
    QGroupBox* fraParameter = nullptr;
    std::array<QRadioButton*, 2> optParam{};

    // The limit-type list of a row (row 0 is harmonic 1).
    QComboBox* typeBox(int row) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void warn(const QString& text);
    bool m_changed = false;
    bool m_closeAnswered = false;
    bool m_filling = false;
    QString m_failedActivationFile;  // a file that failed to load on activation is not retried there
};

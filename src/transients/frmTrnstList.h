#pragma once
#include "GridPrint.h"
#include "ListFile.h"
#include "ListRun.h"
#include "TransientLists.h"
#include <QMainWindow>
#include <QTableWidget>
#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// "Transient Control": the source's fourteen transient lists in a grid, read
// from the source, written and run with their trigger settings, kept in list
// files and printed. One instance, modeless, opened from the main window.
class frmTrnstList : public QMainWindow, private lists::ListRunView {
    Q_OBJECT
public:
    explicit frmTrnstList(QWidget* parent = nullptr);
    ~frmTrnstList() override;

    // ---- controls ----
    QGroupBox* fraTrigSource = nullptr;
    std::array<QRadioButton*, 3> optTrigSource{};
    QGroupBox* fraStep = nullptr;
    QRadioButton* optAuto = nullptr;
    QRadioButton* optOnce = nullptr;
    QCheckBox* chkRetrigger = nullptr;
    QLabel* lblRepeat = nullptr;
    QLineEdit* txtRepeat = nullptr;
    QGroupBox* fraPhaseAngle = nullptr;
    std::array<QRadioButton*, 2> optPhaseAngle{};
    QLineEdit* txtPhaseAngle = nullptr;
    QGroupBox* fraSelection = nullptr;
    std::array<QCheckBox*, 4> chkSelect{};
    QTableWidget* grdTransList = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* txtComment = nullptr;
    QPushButton* cmdStart = nullptr;
    QPushButton* cmdStop = nullptr;
    QLabel* imgOutput = nullptr;
    QLabel* lblOutput = nullptr;
    QLabel* StatusBar1 = nullptr;

    QAction* mnuFNew = nullptr;
    QAction* mnuFOpen = nullptr;
    QAction* mnuFSave = nullptr;
    QAction* mnuFAs = nullptr;
    QAction* mnuFPrint = nullptr;
    QAction* mnuFExit = nullptr;
    QAction* mnuEInsert = nullptr;
    QAction* mnuEDelete = nullptr;
    QAction* mnuTRun = nullptr;
    QAction* mnuTStop = nullptr;
    QAction* mnuTRead = nullptr;
    QAction* mnuTWrite = nullptr;
    QAction* mnuHelp = nullptr;

    // ---- state ----
    lists::ListTable ListData;
    QString ListFileName;

    // ---- handlers ----
    void Form_Activate();
    void mnuFNew_Click();
    void mnuFOpen_Click();
    void mnuFSave_Click();
    void mnuFAs_Click();
    void openChosen(QString name);
    void saveChosen(const QString& name);
    void mnuFPrint_Click();
    void mnuFExit_Click();
    void mnuEInsert_Click();
    void mnuEDelete_Click();
    void mnuHelp_Click();
    void mnuTRead_Click();
    void mnuTRun_Click();
    void cmdStart_Click() { mnuTRun_Click(); }
    void mnuTStop_Click();
    void cmdStop_Click() { mnuTStop_Click(); }
    void mnuTWrite_Click();
    void optTrigSource_Click(int index);
    void txtRepeat_LostFocus();
    void txtPhaseAngle_LostFocus();
    // The repeat and start-phase boxes as Run and Save take them; false
    // when one is refused (told, nothing run or saved).
    bool takeEntries();

    // ---- grid and list data ----
    void Initialize_Grid(int rows, int columns);
    void ShowListData();
    void ReadGridIntoListData();
    void ClearGrid();
    // Prints the grid as the transient list data report.
    QString PrintListGrid(QPrinter& printer, QList<gridprint::Page>* pages = nullptr);

    // The cell rule of a grid column (1..14) as Initialize_Grid laid it down.
    struct CellRule {
        lists::CellKind kind = lists::CellKind::Text;
        double min = 0, max = 0;
        int decimals = 0;
    };
    CellRule cellRule(int column) const { return m_rules.at(size_t(column)); }
    // The text a number cell shows for a value (workstation separator).
    QString cellText(int column, const lists::ListPoint& p) const;
    // A cell's text or empty text.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    bool running() const { return m_runner.running(); }

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void buildMenus();
    void Form_Load();
    void layoutGrid();
    lists::ListSelections selections() const;
    lists::TriggerSettings triggerSettings() const;
    lists::ListFileContents fileContents() const;
    void applyFileContents(const lists::ListFileContents& c);
    QChar decimalChar() const;
    void warn(const QString& text);

    // ListRunView
    void setRunning(bool running) override;
    void setStatus(const QString& text) override;
    void showOutputState() override;

    std::array<CellRule, lists::ListCount + 1> m_rules{};
    lists::ListRunner m_runner{this};
    QWidget* m_top = nullptr;
    bool m_gridShown = false;
    bool m_closeAfterRun = false;
    // The lists came from the source (Read Source List) rather than from
    // ListFileName: the printout's footer says so.
    bool m_listsFromSource = false;
};

// The window's present instance (created by the menu command), or nullptr.
frmTrnstList* TransientListWindow();

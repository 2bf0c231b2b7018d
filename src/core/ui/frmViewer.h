#pragma once
#include <QMainWindow>

class QAction;
class QListWidget;
class QPushButton;

// The bus monitor ("Command Viewer"): the list of traced commands and replies
// with menus to save, copy and clear it and to choose what is traced. One
// window at most; closing it unloads it (it is deleted) and the next traced
// line loads it again, hidden.
class frmViewer : public QMainWindow {
    Q_OBJECT
public:
    // The loaded window; with create, loads it (hidden) when there is none.
    static frmViewer* instance(bool create = true);
    // Makes tracing into an unloaded list load the window (hidden). Called
    // once at program start; further calls do nothing.
    static void installTraceHook();

    QListWidget* lstCommands() const { return m_list; }
    QString lastFileName() const { return m_lastFileName; }

    // Menu and button handlers.
    void cmdClose_Click();
    void mnuFExit_Click();
    void mnuFSave_Click();
    void mnuFSOutput_Click();
    void mnuFSResponses_Click();
    void mnuECopy_Click();
    void mnuEClear_Click();
    void mnuVCommands_Click();
    void mnuVResponse_Click();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    frmViewer();
    ~frmViewer() override;
    void Form_Load();
    void Form_Resize();
    void unload();
    void saveTrace(int kind);
    void addLine(const QString& line);
    void reloadLines();

    QListWidget* m_list = nullptr;
    QPushButton* m_close = nullptr;
    QAction* m_viewCommands = nullptr;
    QAction* m_viewResponses = nullptr;
    QString m_lastFileName;
    bool m_unloaded = false;

    static frmViewer* s_instance;
};

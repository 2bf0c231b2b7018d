#pragma once
#include <QWidget>

class QPushButton;
class QTextBrowser;

// The help window: one page of the help set at a time, with links between
// pages, Back/Forward and a Contents button. One window at most; it is hidden,
// not deleted, when closed.
class frmHelp : public QWidget {
    Q_OBJECT
public:
    // The window; with create, makes it (hidden) when there is none.
    static frmHelp* instance(bool create = true);

    // Shows a page in the window of the given type (e.g. ">Pallimor_Window")
    // and brings the window up.
    void showTopic(const QString& pageFile, const QString& windowType);

    QString windowType() const { return m_windowType; }
    // The page shown, as a local file path.
    QString currentPage() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    frmHelp();
    ~frmHelp() override;
    void cmdContents_Click();

    QTextBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QString m_windowType;

    static frmHelp* s_instance;
};

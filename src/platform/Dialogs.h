#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

enum class MsgIcon { None, Information, Exclamation, Critical, Question, Warning };

struct FileDialogOptions {
    QString title;
    QString fileName;        // initial name (may hold a folder)
    QString initialDir;
    QString filter;          // "Text (*.txt)|*.TXT|All Files (*.*)|*.*"
    int filterIndex = 1;     // 1-based, as the filter lists it
};

// Every message box, question, input box and file dialog goes through this
// service, so tests can script the answers.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual void message(const QString& text, const QString& caption, MsgIcon icon) = 0;
    // Yes/No box; true for Yes.
    virtual bool askYesNo(const QString& text, const QString& caption, MsgIcon icon,
                          bool defaultNo) = 0;
    // Yes/No box with a Help button that runs `help` and leaves the box open;
    // true for Yes. Without a box of its own a service asks askYesNo.
    virtual bool askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                              const std::function<void()>& help)
    {
        (void)help;
        return askYesNo(text, caption, icon, false);
    }
    // OK/Cancel box; true for OK. Without a box of its own a service asks
    // askYesNo (Yes standing for OK).
    virtual bool askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel)
    {
        return askYesNo(text, caption, icon, defaultCancel);
    }
    // Input box; nullopt when cancelled.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText, bool masked = false) = 0;
    // File dialogs; nullopt when cancelled.
    virtual std::optional<QString> openFileName(const FileDialogOptions& o) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogOptions& o) = 0;
};

// Qt's own boxes and dialogs.
class QtDialogService : public DialogService {
public:
    void message(const QString& text, const QString& caption, MsgIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo) override;
    bool askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                      const std::function<void()>& help) override;
    bool askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText, bool masked) override;
    std::optional<QString> openFileName(const FileDialogOptions& o) override;
    std::optional<QString> saveFileName(const FileDialogOptions& o) override;
};

DialogService& dialogs();
// Installs a service; nullptr puts Qt's back. Not owned. A service
// installed answers again after AnswerWithDefaults.
void setDialogs(DialogService* d);
// Nobody is there to answer (the desktop ends the program): from now on
// every box takes its default answer without showing (Yes or No as its
// default button, OK, Cancel for an input box or a file dialog), and a box
// of the service already showing is answered so at once.
void AnswerWithDefaults();

// Turns a "Name (*.a)|*.A|All (*.*)|*.*" filter into Qt's ";;" form.
QStringList qtFiltersFrom(const QString& pipeFilter);

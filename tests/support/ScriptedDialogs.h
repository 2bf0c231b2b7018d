#pragma once
#include <platform/Dialogs.h>
#include <QList>
#include <QString>
#include <deque>
#include <optional>

// A dialog service whose answers a test lines up beforehand; it records
// every box it was asked to show. Each box is answered at once, before the
// call that asks it returns.
class ScriptedDialogs : public DialogService {
public:
    struct Shown {
        QString kind;      // "message", "question", "input", "open", "save"
        QString text;      // text, prompt or dialog title
        QString caption;
        MsgIcon icon = MsgIcon::None;
        FileDialogOptions file;
        QString proposed;  // the input box's proposed answer
    };

    ScriptedDialogs() { setDialogs(this); }
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    // Answers used in order; when a queue is empty the default answer is used
    // (No for questions, Cancel for input boxes and file dialogs).
    std::deque<bool> answers;
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QString>> files;
    QList<Shown> shown;
    // Positions in shown of the questions asked with OK and Cancel (the
    // others have Yes and No).
    QList<qsizetype> okCancelAt;

    void message(const QString& text, const QString& caption, MsgIcon icon, Closed closed) override
    {
        shown.append({"message", text, caption, icon, {}, {}});
        if (closed)
            closed();
    }
    void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done) override
    {
        done(ask(text, caption, icon, defaultNo));
    }
    void askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel,
                     Answered done) override
    {
        okCancelAt.append(shown.size());
        done(ask(text, caption, icon, defaultCancel));
    }
    void inputBox(const QString& prompt, const QString& title, const QString& proposed, bool masked,
                  TextChosen done) override
    {
        done(input(prompt, title, proposed, masked));
    }
    void openFileName(const FileDialogOptions& o, TextChosen done) override
    {
        shown.append({"open", o.title, QString(), MsgIcon::None, o, {}});
        done(pop(files));
    }
    void saveFileName(const FileDialogOptions& o, TextChosen done) override
    {
        shown.append({"save", o.title, QString(), MsgIcon::None, o, {}});
        done(pop(files));
    }

    // The answers the boxes give, as a test that records more takes them.
    virtual bool ask(const QString& text, const QString& caption, MsgIcon icon, bool)
    {
        shown.append({"question", text, caption, icon, {}, {}});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    virtual std::optional<QString> input(const QString& prompt, const QString& title, const QString& proposed, bool)
    {
        shown.append({"input", prompt, title, MsgIcon::None, {}, proposed});
        return pop(inputs);
    }

    QStringList messages() const
    {
        QStringList out;
        for (const Shown& s : shown)
            if (s.kind == "message")
                out << s.text;
        return out;
    }

private:
    static std::optional<QString> pop(std::deque<std::optional<QString>>& q)
    {
        if (q.empty())
            return std::nullopt;
        // Taken apart so the compiler sees every path initialise the text.
        const bool has = q.front().has_value();
        QString text = has ? *q.front() : QString();
        q.pop_front();
        if (!has)
            return std::nullopt;
        return std::optional<QString>(std::move(text));
    }
};

// What a window's Save As came to, its boxes answered at once by a scripted
// service.
template <class W> bool SavedAs(W& w)
{
    bool saved = false;
    w.saveAs([&](bool s) { saved = s; });
    return saved;
}

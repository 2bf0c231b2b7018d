#pragma once
#include <support/ScriptedDialogs.h>

// A dialog service whose file choosers stay open, as the operator leaves one
// open while he looks for the file: the window's request waits until the
// test chooses. With `holdBoxes`, the questions and input boxes wait for
// the test's answer too (otherwise they answer at once, as scripted).
class HeldDialogs : public ScriptedDialogs {
public:
    bool holdBoxes = false;

    void openFileName(const FileDialogOptions& o, TextChosen done) override { hold("open", o, std::move(done)); }
    void saveFileName(const FileDialogOptions& o, TextChosen done) override { hold("save", o, std::move(done)); }
    void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done) override
    {
        if (!holdBoxes) {
            ScriptedDialogs::askYesNo(text, caption, icon, defaultNo, std::move(done));
            return;
        }
        shown.append({"question", text, caption, icon, {}, {}});
        m_kind = QStringLiteral("question");
        m_done = [done = std::move(done)](std::optional<QString> a) { done(a.has_value()); };
    }
    void inputBox(const QString& prompt, const QString& title, const QString& proposed, bool masked,
                  TextChosen done) override
    {
        if (!holdBoxes) {
            ScriptedDialogs::inputBox(prompt, title, proposed, masked, std::move(done));
            return;
        }
        shown.append({"input", prompt, title, MsgIcon::None, {}, proposed});
        m_kind = QStringLiteral("input");
        m_done = std::move(done);
    }
    // The kind of the box open ("open", "save", "question", "input"), empty
    // when none is.
    QString open() const { return m_done ? m_kind : QString(); }
    // The operator picks `file` (a text typed, Yes) and the box closes;
    // nullopt: Cancel (No).
    void choose(const std::optional<QString>& file)
    {
        TextChosen done = std::move(m_done);
        m_done = nullptr;
        done(file);
    }

private:
    void hold(const char* kind, const FileDialogOptions& o, TextChosen done)
    {
        shown.append({kind, o.title, QString(), MsgIcon::None, o, {}});
        m_kind = QString::fromLatin1(kind);
        m_done = std::move(done);
    }
    QString m_kind;
    TextChosen m_done;
};


// The operator's pick in a chooser held open, there and then (when one is).
inline void ChooseNow(const QString& file)
{
    if (auto* held = dynamic_cast<HeldDialogs*>(&dialogs()); held && !held->open().isEmpty())
        held->choose(file);
}

#include "Dialogs.h"
#include <QPushButton>
#include "Clock.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <utility>
#include <memory>
#include <vector>

namespace {
QMessageBox::Icon toQt(MsgIcon i)
{
    switch (i) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Exclamation:
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
QWidget* parentWindow() { return QApplication::activeWindow(); }
DialogService* g_dialogs = nullptr;
bool g_defaults = false;

// The run's own questions still open, the one whose box is being shown
// now, and whether the run's way out has closed them.
struct RunQuestion {
    bool closed = false;  // answered, or closed with its run
    std::vector<std::function<void()>> takeDowns;
};
bool (*g_runTurn)() = nullptr;
bool g_runQuestionsClosed = false;
std::shared_ptr<RunQuestion> g_asking;
std::vector<std::shared_ptr<RunQuestion>>& openRunQuestions()
{
    static std::vector<std::shared_ptr<RunQuestion>> open;
    return open;
}
bool runAsksHere() { return g_runTurn && g_runTurn(); }
// The run asks nothing more: its way out was taken, or nobody answers.
bool runAsksNoMore() { return g_runQuestionsClosed || g_defaults; }

// The box shown meanwhile is `q`'s.
class Asking {
public:
    explicit Asking(std::shared_ptr<RunQuestion> q) : m_previous(std::exchange(g_asking, std::move(q))) {}
    ~Asking() { g_asking = std::move(m_previous); }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

private:
    std::shared_ptr<RunQuestion> m_previous;
};

std::shared_ptr<RunQuestion> newRunQuestion()
{
    auto q = std::make_shared<RunQuestion>();
    openRunQuestions().push_back(q);
    return q;
}

// True the first time: the question's answer acts then, and never again,
// nor once it was closed with its run.
bool settle(const std::shared_ptr<RunQuestion>& q)
{
    if (q->closed)
        return false;
    q->closed = true;
    std::erase(openRunQuestions(), q);
    return true;
}

void closeOpenRunQuestions()
{
    const auto open = std::exchange(openRunQuestions(), {});
    for (const auto& q : open) {
        q->closed = true;
        for (const auto& takeDown : std::exchange(q->takeDowns, {}))
            if (takeDown)
                takeDown();
    }
}

// A box answered only by its buttons: Escape and the window's close box
// leave it open.
class AnswerOnlyBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};
enum class Dismissal { Answers, NoAnswer };

// The answers a box gives when its default button is taken.
class DefaultAnswers : public DialogService {
public:
    void message(const QString&, const QString&, MsgIcon, Closed closed) override
    {
        if (closed)
            closed();
    }
    void askYesNo(const QString&, const QString&, MsgIcon, bool defaultNo, Answered done) override
    {
        done(!defaultNo);
    }
    void askYesNoHelp(const QString&, const QString&, MsgIcon, const std::function<void()>&, Answered done) override
    {
        done(true);  // Yes is that box's default button
    }
    void askOkCancel(const QString&, const QString&, MsgIcon, bool defaultCancel, Answered done) override
    {
        done(!defaultCancel);
    }
    void inputBox(const QString&, const QString&, const QString&, bool, TextChosen done) override
    {
        done(std::nullopt);
    }
    void openFileName(const FileDialogOptions&, TextChosen done) override { done(std::nullopt); }
    void saveFileName(const FileDialogOptions&, TextChosen done) override { done(std::nullopt); }
};

// A box of the service: shown modal, answered through `answer` with the
// button that closed it.
void showBox(MsgIcon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
             QMessageBox::StandardButton defaultButton, std::function<void(QMessageBox::StandardButton)> answer,
             Dismissal dismissal = Dismissal::Answers)
{
    auto* box = dismissal == Dismissal::NoAnswer ? new AnswerOnlyBox(toQt(icon), caption, text, buttons, parentWindow())
                                                 : new QMessageBox(toQt(icon), caption, text, buttons, parentWindow());
    // A run's question closed with its run goes unanswered.
    OnClosedWithRun([b = QPointer<QMessageBox>(box)] {
        if (b)
            b->hide();
    });
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)] {
        QAbstractButton* b = box->clickedButton();
        QMessageBox::StandardButton which = b ? box->standardButton(b) : QMessageBox::NoButton;
        // Closed with Escape or the close box: the box's escape answer.
        if (which == QMessageBox::NoButton)
            which = (box->standardButtons() & QMessageBox::Cancel) ? QMessageBox::Cancel
                    : (box->standardButtons() & QMessageBox::No) ? QMessageBox::No
                                                                 : QMessageBox::Ok;
        if (answer)
            answer(which);
    });
    OpenDialog(box);
}
}

void QtDialogService::message(const QString& text, const QString& caption, MsgIcon icon, Closed closed)
{
    showBox(icon, caption, text, QMessageBox::Ok, QMessageBox::NoButton,
            [closed = std::move(closed)](QMessageBox::StandardButton) {
                if (closed)
                    closed();
            });
}

void QtDialogService::askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo,
                               Answered done)
{
    showBox(icon, caption, text, QMessageBox::Yes | QMessageBox::No,
            defaultNo ? QMessageBox::No : QMessageBox::Yes,
            [done = std::move(done)](QMessageBox::StandardButton b) { done(b == QMessageBox::Yes); });
}

void QtDialogService::askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                                   const std::function<void()>& help, Answered done)
{
    // Help shows the help page and puts the same question up again (the
    // same run's question, where it is one). Escape and the close box are
    // no answer: the question stays until Yes or No.
    showBox(icon, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Help, QMessageBox::Yes,
            [text, caption, icon, help, done = std::move(done), q = g_asking](QMessageBox::StandardButton b) {
                if (b != QMessageBox::Help) {
                    done(b == QMessageBox::Yes);
                    return;
                }
                if (help)
                    help();
                const Asking again(q);
                dialogs().askYesNoHelp(text, caption, icon, help, done);
            },
            Dismissal::NoAnswer);
}

void QtDialogService::askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel,
                                  Answered done)
{
    showBox(icon, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
            defaultCancel ? QMessageBox::Cancel : QMessageBox::Ok,
            [done = std::move(done)](QMessageBox::StandardButton b) { done(b == QMessageBox::Ok); });
}

void QtDialogService::inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                               bool masked, TextChosen done)
{
    auto* dlg = new QInputDialog(parentWindow());
    dlg->setWindowTitle(title);
    dlg->setLabelText(prompt);
    dlg->setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg->setTextValue(defaultText);
    OpenDialog(dlg, [dlg, done = std::move(done)](int result) {
        if (result != QDialog::Accepted)
            done(std::nullopt);
        else
            done(dlg->textValue());
    });
}

QStringList qtFiltersFrom(const QString& pipeFilter)
{
    QStringList out;
    const QStringList parts = pipeFilter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        // Patterns match without regard to case, as the desktop's own dialogs do.
        QStringList pats;
        for (const QString& p : QString(parts[i + 1]).split(';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            for (const QString& v : {t, t.toLower(), t.toUpper()})
                if (!pats.contains(v))
                    pats << v;
        }
        const QString patterns = pats.join(' ');
        if (!name.contains('('))
            name += " (" + patterns + ")";
        else
            name = name.left(name.indexOf('(')).trimmed() + " (" + patterns + ")";
        out << name;
    }
    return out;
}

static void showFileDialog(const FileDialogOptions& o, bool save, TextChosen done)
{
    auto* dlg = new QFileDialog(parentWindow(), o.title);
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtFiltersFrom(o.filter);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        const int i = qBound(1, o.filterIndex, int(filters.size())) - 1;
        dlg->selectNameFilter(filters[i]);
    }
    if (!o.initialDir.isEmpty())
        dlg->setDirectory(o.initialDir);
    if (!o.fileName.isEmpty() && !o.fileName.contains('*'))
        dlg->selectFile(o.fileName);
    OpenDialog(dlg, [dlg, done = std::move(done)](int result) {
        if (result != QDialog::Accepted || dlg->selectedFiles().isEmpty())
            done(std::nullopt);
        else
            done(dlg->selectedFiles().first());
    });
}

void QtDialogService::openFileName(const FileDialogOptions& o, TextChosen done)
{
    showFileDialog(o, false, std::move(done));
}
void QtDialogService::saveFileName(const FileDialogOptions& o, TextChosen done)
{
    showFileDialog(o, true, std::move(done));
}

namespace {
// Ends a dialog of ours that closes without finishing (its close accepted
// without a result): it is hidden then.
class HiddenWatch : public QObject {
public:
    HiddenWatch(QObject* parent, std::function<void()> hidden) : QObject(parent), m_hidden(std::move(hidden)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && !e->spontaneous())
            m_hidden();
        return false;
    }

private:
    std::function<void()> m_hidden;
};
}  // namespace

namespace {
// Our dialogs that belong to no window and go once they close: one still
// open (or closed, its deletion not yet taken in) when the application
// ends is deleted with it, as a window's dialogs go with their window.
QList<QPointer<QDialog>>& ownerlessDialogs()
{
    static QList<QPointer<QDialog>> dialogs;
    return dialogs;
}

void deleteOwnerlessDialogs()
{
    const QList<QPointer<QDialog>> left = std::exchange(ownerlessDialogs(), {});
    for (const QPointer<QDialog>& d : left)
        delete d.data();
}

void keepUntilTheEnd(QDialog* dialog)
{
    static const bool routine = (qAddPostRoutine(deleteOwnerlessDialogs), true);
    Q_UNUSED(routine);
    QList<QPointer<QDialog>>& dialogs = ownerlessDialogs();
    dialogs.removeAll(QPointer<QDialog>());
    dialogs << dialog;
}
}  // namespace

void OpenDialog(QDialog* dialog, std::function<void(int)> closed, AfterClose after)
{
    if (!dialog->parent() && after == AfterClose::Delete)
        keepUntilTheEnd(dialog);
    // Deleted by us once it has closed, never by its own close: a close
    // that comes while its opening still talks to the source must not
    // delete it under its own show.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setResult(QDialog::Rejected);
    // Called once: when the dialog finishes or is hidden, or when it was
    // closed while it came up and never shows.
    auto once = std::make_shared<std::function<void(int)>>(std::move(closed));
    auto showing = std::make_shared<bool>(true);
    QPointer<QDialog> d(dialog);
    // A dialog hidden by its own destruction, or by its window's (whose
    // children go with it), has not been answered: its caller is being
    // destroyed or already gone, so nothing of it runs. A class's
    // destruction has begun when the object no longer reports that class.
    QWidget* const window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QPointer<QWidget> owner(window);
    const QMetaObject* const dialogKind = dialog->metaObject();
    const QMetaObject* const ownerKind = window ? window->metaObject() : nullptr;
    auto unmade = [](const QObject* o, const QMetaObject* kind) {
        return o->metaObject() != kind && kind->inherits(o->metaObject());
    };
    auto destroyed = [d, dialogKind, owner, ownerKind, unmade, hadOwner = window != nullptr] {
        if (!d || unmade(d, dialogKind))
            return true;
        return hadOwner && (!owner || unmade(owner, ownerKind));
    };
    auto end = [once, showing, d, after, destroyed](int result) {
        if (*showing || !*once)
            return;  // the end is taken once show() has returned
        auto f = std::move(*once);
        *once = nullptr;
        if (destroyed())
            return;
        if (d && after == AfterClose::Delete)
            d->deleteLater();
        if (f)
            f(result);
    };
    // A dialog kept for the next time is opened again with a new callback.
    QObject::connect(dialog, &QDialog::finished, dialog, end, Qt::SingleShotConnection);
    if (after == AfterClose::Delete)
        dialog->installEventFilter(new HiddenWatch(dialog, [d, end] { end(d ? d->result() : int(QDialog::Rejected)); }));
    dialog->show();
    *showing = false;
    if (d && !d->isVisible())
        end(d->result());
}

bool CloseAfterAsking(QWidget* window, bool* answered, const std::function<void(std::function<void()>)>& ask)
{
    if (*answered) {
        *answered = false;
        return true;
    }
    auto inside = std::make_shared<bool>(true);
    auto now = std::make_shared<bool>(false);
    QPointer<QWidget> w(window);
    ask([w, answered, inside, now] {
        if (!w)
            return;
        if (*inside) {
            *now = true;
            return;
        }
        *answered = true;
        w->close();
    });
    *inside = false;
    return *now;
}

bool CloseAskingToSave(QWidget* window, bool* answered, const QString& question, const QString& caption,
                       bool defaultNo, const std::function<void(std::function<void()>)>& save)
{
    return CloseAfterAsking(window, answered, [question, caption, defaultNo, save](std::function<void()> go) {
        dialogs().askYesNo(question, caption, MsgIcon::Question, defaultNo, [save, go](bool yes) {
            if (yes)
                save(go);
            else
                go();
        });
    });
}

void ConfirmOverwrite(const QString& path, const QString& question, const QString& caption, Answered done)
{
    if (!QFileInfo::exists(path)) {
        done(true);
        return;
    }
    dialogs().askYesNo(question, caption, MsgIcon::Question, true, std::move(done));
}

void WaitUntilAnswered(const std::function<bool()>& answered)
{
    while (!answered())
        programClock().processEventsFor(100);
}

namespace {
// Waits on the program's clock until `open`'s box has answered; nothing
// when it was a question of the run that the run's way out closed (or
// that the run, its way out taken, never asked).
template <class T> std::optional<T> awaitAnswer(const std::function<void(std::function<void(T)>)>& open)
{
    auto answer = std::make_shared<std::optional<T>>();
    if (!runAsksHere()) {
        open([answer](T a) { *answer = std::move(a); });
        WaitUntilAnswered([answer] { return answer->has_value(); });
        return std::move(*answer);
    }
    if (runAsksNoMore())
        return std::nullopt;
    const std::shared_ptr<RunQuestion> q = newRunQuestion();
    {
        const Asking asking(q);
        open([q, answer](T a) {
            if (settle(q))
                *answer = std::move(a);
        });
    }
    WaitUntilAnswered([q, answer] { return answer->has_value() || q->closed; });
    return std::move(*answer);
}
}  // namespace

bool AskYesNoStep(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo)
{
    return awaitAnswer<bool>([&](std::function<void(bool)> done) {
               dialogs().askYesNo(text, caption, icon, defaultNo, done);
           }).value_or(false);
}

std::optional<bool> AskYesNoHelpStep(const QString& text, const QString& caption, MsgIcon icon,
                                     const std::function<void()>& help)
{
    return awaitAnswer<bool>(
        [&](std::function<void(bool)> done) { dialogs().askYesNoHelp(text, caption, icon, help, done); });
}

bool AskOkCancelStep(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel)
{
    return awaitAnswer<bool>([&](std::function<void(bool)> done) {
               dialogs().askOkCancel(text, caption, icon, defaultCancel, done);
           }).value_or(false);
}

std::optional<QString> InputBoxStep(const QString& prompt, const QString& title, const QString& defaultText)
{
    return awaitAnswer<std::optional<QString>>([&](std::function<void(std::optional<QString>)> done) {
               dialogs().inputBox(prompt, title, defaultText, false, done);
           }).value_or(std::nullopt);
}

void MessageStep(const QString& text, const QString& caption, MsgIcon icon)
{
    awaitAnswer<bool>([&](std::function<void(bool)> done) {
        dialogs().message(text, caption, icon, [done] { done(true); });
    });
}

DialogService& dialogs()
{
    static QtDialogService qt;
    static DefaultAnswers defaults;
    if (g_defaults)
        return defaults;
    return g_dialogs ? *g_dialogs : qt;
}
void setDialogs(DialogService* d)
{
    g_dialogs = d;
    g_defaults = false;
}

void SetRunTurnTest(bool (*runsHere)()) { g_runTurn = runsHere; }

void AskYesNoForRun(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done)
{
    if (runAsksNoMore())
        return;
    const std::shared_ptr<RunQuestion> q = newRunQuestion();
    const Asking asking(q);
    dialogs().askYesNo(text, caption, icon, defaultNo, [q, done = std::move(done)](bool yes) {
        if (settle(q) && done)
            done(yes);
    });
}

void CloseRunQuestions()
{
    g_runQuestionsClosed = true;
    closeOpenRunQuestions();
}

void RunQuestionsOver() { g_runQuestionsClosed = false; }

void NewRunQuestions()
{
    closeOpenRunQuestions();
    g_runQuestionsClosed = false;
}

bool RunQuestionOpen() { return !openRunQuestions().empty(); }

void OnClosedWithRun(std::function<void()> takeDown)
{
    if (g_asking && !g_asking->closed)
        g_asking->takeDowns.push_back(std::move(takeDown));
}

void AnswerWithDefaults()
{
    // A run's own question takes no default answer (its start question's
    // would apply power, its verdict's would pass the test): the program's
    // end is the run's way out, and closes it unanswered.
    closeOpenRunQuestions();
    g_defaults = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (QPushButton* b = box->defaultButton())
                b->click();
            else
                box->reject();
        } else if (qobject_cast<QInputDialog*>(w) || qobject_cast<QFileDialog*>(w)) {
            static_cast<QDialog*>(w)->reject();
        }
    }
}

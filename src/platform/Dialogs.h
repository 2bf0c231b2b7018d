#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

enum class MsgIcon { None, Information, Exclamation, Critical, Question, Warning };

struct FileDialogOptions {
    QString title;
    QString fileName;        // initial name (may hold a folder)
    QString initialDir;
    QString filter;          // "Text (*.txt)|*.TXT|All Files (*.*)|*.*"
    int filterIndex = 1;     // 1-based, as the filter lists it
};

using Closed = std::function<void()>;
using Answered = std::function<void(bool)>;
using TextChosen = std::function<void(std::optional<QString>)>;

// Every message box, question, input box and file dialog goes through this
// service, so tests can script the answers. None of them runs an event loop
// of its own: each returns at once, and its answer goes to the callback when
// the operator has closed it (a scripted service may answer before it
// returns). A caller acts on the answer in the callback, never on the line
// after asking; the waits, polls and timers of a run beside go on while the
// box is open.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual void message(const QString& text, const QString& caption, MsgIcon icon, Closed closed = {}) = 0;
    // Yes/No box; true for Yes.
    virtual void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo,
                          Answered done) = 0;
    // Yes/No box with a Help button that runs `help` and leaves the question
    // open; true for Yes. Without a box of its own a service asks askYesNo.
    virtual void askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                              const std::function<void()>& help, Answered done)
    {
        (void)help;
        askYesNo(text, caption, icon, false, std::move(done));
    }
    // OK/Cancel box; true for OK. Without a box of its own a service asks
    // askYesNo (Yes standing for OK).
    virtual void askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel,
                             Answered done)
    {
        askYesNo(text, caption, icon, defaultCancel, std::move(done));
    }
    // Input box; nullopt when cancelled.
    virtual void inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked,
                          TextChosen done) = 0;
    // File dialogs; nullopt when cancelled.
    virtual void openFileName(const FileDialogOptions& o, TextChosen done) = 0;
    virtual void saveFileName(const FileDialogOptions& o, TextChosen done) = 0;
};

// Qt's own boxes and dialogs, each shown modal to the whole program.
class QtDialogService : public DialogService {
public:
    void message(const QString& text, const QString& caption, MsgIcon icon, Closed closed) override;
    void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo,
                  Answered done) override;
    void askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                      const std::function<void()>& help, Answered done) override;
    void askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel,
                     Answered done) override;
    void inputBox(const QString& prompt, const QString& title, const QString& defaultText, bool masked,
                  TextChosen done) override;
    void openFileName(const FileDialogOptions& o, TextChosen done) override;
    void saveFileName(const FileDialogOptions& o, TextChosen done) override;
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

// The one way any other dialog (a settings or print dialog, a window of our
// own) is opened: modal to the whole program, with no event loop of its own.
// It returns at once; `closed` gets its result (QDialog::Accepted or
// Rejected) once it has closed. A dialog closed while it was coming up (its
// opening waits for the source) calls `closed` at once. The dialog is deleted
// once it has closed, unless its owner keeps it for the next time (Keep).
enum class AfterClose { Delete, Keep };
void OpenDialog(QDialog* dialog, std::function<void(int)> closed = {}, AfterClose after = AfterClose::Delete);

// Where `path` exists, asks `question` (Yes/No, No the default) and hands the
// answer on; where it does not, hands on Yes at once.
void ConfirmOverwrite(const QString& path, const QString& question, const QString& caption, Answered done);

// A window's close that asks first (unsaved changes): `ask` opens the
// question (and a Save As it leads to) and calls its argument once the
// window may close. True when the close goes on now (asked before, or
// answered at once); otherwise the close event is to be ignored, and the
// window is closed again once `ask` lets it, `answered` then letting that
// close through.
bool CloseAfterAsking(QWidget* window, bool* answered, const std::function<void(std::function<void()>)>& ask);

// The usual such close: `question` (Yes/No, No the default when
// `defaultNo`); Yes saves (`save` calls its argument once it has ended),
// then the window closes; No closes it.
bool CloseAskingToSave(QWidget* window, bool* answered, const QString& question, const QString& caption,
                       bool defaultNo, const std::function<void(std::function<void()>)>& save);

// A question that is itself a step of a run (an operator pause its test
// prescribes, a go/no-go the run cannot pass without): the run waits for the
// answer in a wait of its own on the program's clock, as it waits for a
// reply. The box runs no loop of its own: timers, logs and the input of
// other windows go on meanwhile. Only a run's own steps ask this way.
// The wait such a step waits in, until `answered` is true.
void WaitUntilAnswered(const std::function<bool()>& answered);
// A step's question closed with its run (see below) answers as the way out
// does: No, Cancel, no text.
bool AskYesNoStep(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo);
// Yes, No and Help only: Escape and the window's close box are no answer,
// the question stays until Yes or No. Nothing when it was closed with its
// run: a verdict the operator never gave.
std::optional<bool> AskYesNoHelpStep(const QString& text, const QString& caption, MsgIcon icon,
                                     const std::function<void()>& help);
bool AskOkCancelStep(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel);
std::optional<QString> InputBoxStep(const QString& prompt, const QString& title, const QString& defaultText);
void MessageStep(const QString& text, const QString& caption, MsgIcon icon);

// A run's own questions. A question a run asks of its own belongs to the
// run in progress: a step above asked from the run's own code (its start
// question, its verdict, an operator prompt of its steps) and a question
// asked for it with AskYesNoForRun (its relay question, asked from its
// Off). The run's way out (its Abort, Stop, Off, close, Escape, the
// program's end) closes every one still open with the run
// (CloseRunQuestions): the box goes unanswered, its answer can no longer act
// (its callback never runs), and a step waiting for it returns at once as
// unanswered. From then until the run has unwound (RunQuestionsOver), and
// once nobody is there to answer (AnswerWithDefaults), the run asks no more:
// a step of it returns unanswered at once, with no box and no default answer.
//
// The run owner tells which code is a run's own (its own turn).
void SetRunTurnTest(bool (*runsHere)());
// A Yes/No question of the run in progress; `done` gets its answer unless
// the run's way out closed it first.
void AskYesNoForRun(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done);
void CloseRunQuestions();
// The run has unwound: the next run asks again. A question asked beside
// it that is still open (its Off question, the run having ended by itself)
// stays: its answer acts on no run.
void RunQuestionsOver();
// A run starts: a question an earlier run left open is closed, so that its
// answer cannot act on this one.
void NewRunQuestions();
// A question of a run is open now.
bool RunQuestionOpen();
// A service that shows a box calls this as it shows it, inside the call
// that asks: where the box is a run's question, `takeDown` takes it down
// (without answering) should the run's way out close it.
void OnClosedWithRun(std::function<void()> takeDown);

// Turns a "Name (*.a)|*.A|All (*.*)|*.*" filter into Qt's ";;" form.
QStringList qtFiltersFrom(const QString& pipeFilter);

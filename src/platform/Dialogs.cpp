#include "Dialogs.h"
#include "MessageLoops.h"
#include <QPushButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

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
std::function<bool()> g_withoutLoop;

// The answers a box gives when its default button is taken.
class DefaultAnswers : public DialogService {
public:
    void message(const QString&, const QString&, MsgIcon) override {}
    bool askYesNo(const QString&, const QString&, MsgIcon, bool defaultNo) override { return !defaultNo; }
    bool askYesNoHelp(const QString&, const QString&, MsgIcon, const std::function<void()>&) override
    {
        return true;  // Yes is that box's default button
    }
    bool askOkCancel(const QString&, const QString&, MsgIcon, bool defaultCancel) override { return !defaultCancel; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFileName(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const FileDialogOptions&) override { return std::nullopt; }
};
}

void SetMessagesWithoutLoop(std::function<bool()> when) { g_withoutLoop = std::move(when); }

void QtDialogService::message(const QString& text, const QString& caption, MsgIcon icon)
{
    if (g_withoutLoop && g_withoutLoop()) {
        auto* box = new QMessageBox(toQt(icon), caption, text, QMessageBox::Ok, parentWindow());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->show();
        return;
    }
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parentWindow());
    box.exec();
}

bool QtDialogService::askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parentWindow());
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogService::askYesNoHelp(const QString& text, const QString& caption, MsgIcon icon,
                                   const std::function<void()>& help)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Help,
                    parentWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Help shows the help page and leaves the question open.
    for (;;) {
        const int answer = box.exec();
        if (answer != QMessageBox::Help)
            return answer == QMessageBox::Yes;
        if (help)
            help();
    }
}

bool QtDialogService::askOkCancel(const QString& text, const QString& caption, MsgIcon icon, bool defaultCancel)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, parentWindow());
    box.setDefaultButton(defaultCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> QtDialogService::inputBox(const QString& prompt, const QString& title,
                                                 const QString& defaultText, bool masked)
{
    bool ok = false;
    const QString s = QInputDialog::getText(parentWindow(), title, prompt,
                                            masked ? QLineEdit::Password : QLineEdit::Normal,
                                            defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return s;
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

static std::optional<QString> runFileDialog(const FileDialogOptions& o, bool save)
{
    QFileDialog dlg(parentWindow(), o.title);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = qtFiltersFrom(o.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        const int i = qBound(1, o.filterIndex, int(filters.size())) - 1;
        dlg.selectNameFilter(filters[i]);
    }
    if (!o.initialDir.isEmpty())
        dlg.setDirectory(o.initialDir);
    if (!o.fileName.isEmpty() && !o.fileName.contains('*'))
        dlg.selectFile(o.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

std::optional<QString> QtDialogService::openFileName(const FileDialogOptions& o) { return runFileDialog(o, false); }
std::optional<QString> QtDialogService::saveFileName(const FileDialogOptions& o) { return runFileDialog(o, true); }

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

void AnswerWithDefaults()
{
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

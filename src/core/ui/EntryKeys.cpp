#include "EntryKeys.h"
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPointer>
#include <QPushButton>

namespace {

bool keepsEnterForItsButtons(const QDialog* d)
{
    return qobject_cast<const QMessageBox*>(d) || qobject_cast<const QInputDialog*>(d)
        || qobject_cast<const QFileDialog*>(d) || qobject_cast<const QAbstractPrintDialog*>(d)
        || qobject_cast<const QPageSetupDialog*>(d);
}

// A push button that leaves Enter unhandled: one outside a dialog (only a
// dialog's buttons press themselves on Enter).
bool leavesEnterUnhandled(const QPushButton* b) { return !b->autoDefault() && !b->isDefault(); }

// Sees Enter at a focused push button that would leave it unhandled, and
// presses the button as space does; and when Enter reaches a dialog after
// the control with the focus left it unhandled (a focused push button never
// leaves it), the step at which the dialog would press its default button.
class EnterKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if (auto* button = qobject_cast<QPushButton*>(o); button && button->hasFocus() && leavesEnterUnhandled(button)) {
            key->accept();
            if (!key->isAutoRepeat() && button->isEnabled())
                button->click();
            return true;
        }
        auto* dialog = qobject_cast<QDialog*>(o);
        if (!dialog || keepsEnterForItsButtons(dialog))
            return false;
        key->accept();
        return true;
    }
};

}  // namespace

void KeepEnterFromDefaultButtons()
{
    static QPointer<EnterKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new EnterKeeper(qApp);
    qApp->installEventFilter(keeper);
}

void EntryGate::onFinished(QLineEdit* box, QObject* context, std::function<void()> commit) const
{
    QObject::connect(box, &QLineEdit::editingFinished, context, [open = m_open, commit = std::move(commit)] {
        if (*open)
            commit();
    });
}

#include "EntryKeys.h"
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

bool IsEntryBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

namespace {

// The focus widget or one of its parents below the window is an entry box
// (a spin box's or combo box's own line edit, a grid's cell editor).
bool inEntryBox(QWidget* focus, const QWidget* window)
{
    for (QWidget* w = focus; w && w != window; w = w->parentWidget())
        if (IsEntryBox(w))
            return true;
    return false;
}

bool keepsEnterForItsButtons(const QDialog* d)
{
    return qobject_cast<const QMessageBox*>(d) || qobject_cast<const QInputDialog*>(d)
        || qobject_cast<const QFileDialog*>(d);
}

// Sees Enter when it reaches a dialog after the focus widget left it
// unhandled, the step at which the dialog would press its default button.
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
        auto* dialog = qobject_cast<QDialog*>(o);
        if (!dialog || keepsEnterForItsButtons(dialog))
            return false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == dialog || !dialog->isAncestorOf(focus) || !inEntryBox(focus, dialog))
            return false;
        key->accept();
        return true;
    }
};

}  // namespace

void KeepEnterInEntryBoxes()
{
    static QPointer<EnterKeeper> keeper;
    if (keeper || !qApp)
        return;
    keeper = new EnterKeeper(qApp);
    qApp->installEventFilter(keeper);
}

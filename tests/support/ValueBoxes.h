#pragma once
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

// Which texts of a drop-down list must fit its box.
enum class ListEntries { Shown, Every };

// The boxes below `root` whose value does not show whole, as drawn now:
// framed labels, entry boxes (spin boxes' too) and drop-down lists; each
// as `name "text" in N px`.
inline QStringList CutValues(QWidget* root, ListEntries lists = ListEntries::Shown)
{
    QStringList cut;
    const auto check = [&](QWidget* box, const QString& text, int room) {
        if (box->fontMetrics().horizontalAdvance(text) > room)
            cut << QString("%1 \"%2\" in %3 px").arg(box->objectName(), text).arg(room);
    };
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->frameShape() == QFrame::NoFrame || l->wordWrap() || l->text().isEmpty()
            || Qt::mightBeRichText(l->text()))
            continue;
        check(l, l->text(), l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent()));
    }
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) {
        if (!e->isVisible() || e->text().isEmpty() || e->echoMode() != QLineEdit::Normal)
            continue;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins m = e->textMargins();
        // The entry box keeps two pixels clear on each side of its text.
        check(e, e->text(), e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4);
    }
    for (QComboBox* c : root->findChildren<QComboBox*>()) {
        if (!c->isVisible() || c->isEditable())
            continue;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
        if (lists == ListEntries::Every) {
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i), room);
        } else if (!c->currentText().isEmpty()) {
            check(c, c->currentText(), room);
        }
    }
    return cut;
}

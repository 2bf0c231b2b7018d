#pragma once
// What the entry tables share: a "." or "," workstation, real key presses
// into a box or a grid cell, and the values a command carries in the
// source's transcript. A check inside a helper returns what it has so far.
#include <QtTest>
#include "EntryWorkstation.h"
#include <QAbstractItemView>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <core/SourceState.h>
#include <functional>
#include <optional>

inline QString in(QString text, QChar decimal) { return text.replace('.', decimal); }

// What became of one entry. Numbers of the transcript and the file are
// written with ".".
struct Outcome {
    QString shown;           // the cell or box after the entry
    QStringList sent;        // the entry's value in each command carrying it
    std::optional<QString> saved;     // the value in the saved file; nothing: the window saves none
    QStringList reopened;    // sent again from the reopened file
};

// An entry point: types a text and reports the outcome.
using Entry = std::function<Outcome(const QString& typed)>;

// Real key presses into a box, ended with Enter.
inline void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Real key presses into a box; the focus stays in it, the entry unfinished
// unless Return ends it.
inline void typeOnly(QLineEdit* box, const QString& text, bool finish)
{
    box->activateWindow();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    if (finish)
        QTest::keyClick(box, Qt::Key_Return);
}

// What became of an entry an action took: what the box showed after the
// action, the value of each command carrying it, the messages of typing
// and acting, what Save wrote (nothing: no file written, or the window
// saves none), and, from the reopened file, what the box showed and the
// action sent again.
struct ActionOutcome {
    QString shown;
    QStringList sent;
    QStringList messages;
    std::optional<QString> saved;
    QString reopenedShown;
    QStringList reopenedSent;
    std::optional<QString> printed;  // the value a report printed, when one was
};

// Types a text (ended with Return or not) and presses the window's action.
using ActionEntry = std::function<ActionOutcome(const QString& typed, bool finish)>;

// The pages that hold a widget put in front, as the operator clicks their tabs.
inline void bringToFront(QWidget* w)
{
    for (QWidget* child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p))
            stack->setCurrentWidget(child);
    QCoreApplication::processEvents();
}

// Real key presses into a grid cell's editor, ended with Enter.
inline void typeIntoCell(QTableWidget* t, int row, int col, const QString& text)
{
    bringToFront(t);
    if (!t->item(row, col))
        t->setItem(row, col, new QTableWidgetItem);
    t->setCurrentCell(row, col);
    t->editItem(t->item(row, col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    QVERIFY2(editor, "the cell opened no editor");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(!t->isPersistentEditorOpen(t->currentIndex()) && t->indexWidget(t->currentIndex()) == nullptr,
             "the cell stayed open after Enter");
}

// The numbers after a command stem up to the next ";" or "," (each time
// the stem occurs).
inline QStringList valuesAfter(const QStringList& log, const QString& stem, int item = 0)
{
    QStringList out;
    for (const QString& line : log) {
        for (qsizetype at = line.indexOf(stem); at >= 0; at = line.indexOf(stem, at + 1)) {
            const QString rest = line.mid(at + stem.size());
            const QString list = rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';'));
            out << list.split(',').value(item).trimmed();
        }
    }
    return out;
}

#define CHECK_OR_RETURN(cond, ret)                                                                                     \
    do {                                                                                                               \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))                                  \
            return ret;                                                                                                \
    } while (false)

#pragma once
// What the tables of single boxes share: real key presses into a box, the
// entry ended with Return or left with the focus in the box when the
// window's action takes it, and the text a command carries in the source's
// transcript.
#include "EntryWorkstation.h"
#include <QLineEdit>
#include <QStringList>
#include <QTest>

enum class Way {
    Return,  // Return pressed in the box, then the action
    InBox,   // the action used with the focus still in the box
};

inline void typeInto(QLineEdit* box, const QString& text, Way way)
{
    box->activateWindow();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    if (way == Way::Return)
        QTest::keyClick(box, Qt::Key_Return);
}

// The value the box shows entered again: Return in the box. A refusal
// that stands there ends, and the box's rule takes that value.
inline void enterShown(QLineEdit* box)
{
    box->activateWindow();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
}

// A refusal told once or again by the actions it stopped: always the same
// word.
inline bool sameWordEachTime(const QStringList& messages)
{
    for (const QString& m : messages)
        if (m != messages.first())
            return false;
    return !messages.isEmpty();
}

// The text after a command stem up to the next ";" (each time it occurs).
inline QStringList textsAfter(const QStringList& log, const QString& stem)
{
    QStringList out;
    for (const QString& line : log)
        for (qsizetype at = line.indexOf(stem); at >= 0; at = line.indexOf(stem, at + 1)) {
            const QString rest = line.mid(at + stem.size());
            out << rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';')).trimmed();
        }
    return out;
}

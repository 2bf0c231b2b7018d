#pragma once
// What the way-out tables of windows (their openings, their downloads)
// share: the press of a window's close box as the window system brings it,
// the clearing away of what a case left, and the reading of a transcript
// against the lines of a reference.
#include <core/Exchange.h>
#include <QApplication>
#include <QCloseEvent>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// The window's close box, as the window system brings it: a spontaneous
// close event to the window, which hands it to its widget.
inline void PressCloseBox(QWidget* w)
{
    if (QWindow* window = w->windowHandle()) {
        QCloseEvent e;
        QSpontaneKeyEvent::setSpontaneous(&e);
        QCoreApplication::instance()->notify(window, &e);
    }
}

// What a case left (a window hidden with the program, one that did not
// go) is taken away before the next.
inline void TakeAwayWindowsLeft(const QSet<QWidget*>& before)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!before.contains(w) && w->isWindow()) {
            w->hide();
            w->deleteLater();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The lines with a waveform's points left out.
inline QStringList Shortened(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << (l.startsWith("trac:data ") ? l.section(',', 0, 0) + ",..." : l);
    return out;
}

// What a transcript holds past the lines of `reference` it begins with, in
// the same order: where a press stopped the work, from there on only the
// way out's own lines may come.
inline QStringList PastTheReference(const QStringList& log, const QStringList& reference)
{
    qsizetype n = 0;
    while (n < log.size() && n < reference.size() && log.at(n) == reference.at(n))
        ++n;
    return log.mid(n);
}

// The lines of `after` that are none of `allowed` (nor the probe that puts
// the link back in step after a wait cut short).
inline QStringList NotAmong(const QStringList& after, const QStringList& allowed)
{
    QStringList out;
    for (const QString& line : after)
        if (!exchange::IsProbeLine(line) && !allowed.contains(line))
            out << line;
    return out;
}

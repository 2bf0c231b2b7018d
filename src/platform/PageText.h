#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class QFontMetricsF;

// Fitting text to the width of a printed page, with the fonts the
// workstation really has (a substituted face may be wider than the one asked
// for).

// Breaks text into lines no wider than room (firstRoom for the first line):
// at spaces where it can, within a word (a long file name) where it must.
// Empty text gives one empty line.
QStringList WrapToWidth(const QString& text, const QFontMetricsF& fm, double firstRoom, double room);

// One header or footer line of a printed page: a left, a centred and a right
// part, each printed on the same baseline.
struct PageLineParts {
    QString left, centre, right;
};

// Lays out one header or footer line on a page width: the left part is
// wrapped so that it ends before the centred and right parts (with a gap of
// a few characters); the lines that carry the rest of it follow below with
// the left part only and the whole width.
QList<PageLineParts> FitPageLine(const PageLineParts& line, const QFontMetricsF& fm, double width);

#pragma once
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QFontMetricsF;
class QPrinter;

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

// The part of the printer's paper within `margins` (points) of its edges, in
// the painter's units. Not rounded to whole device pixels: a rounded size
// can reach into the margin, by most of a point on a printer of screen
// resolution.
QRectF PageAreaWithin(const QPrinter& printer, const QMarginsF& margins);
// The same within the printer's own margins, from the painter's origin.
QRectF PrintableArea(const QPrinter& printer);

// Lines of text as the font really sets them. The distance from one
// baseline to the next: the face's line spacing, never less than its ascent
// and descent together (a face with a negative leading would otherwise set
// its lines over one another).
double LinePitch(const QFontMetricsF& fm);
// The height `lines` lines take, from the top of the first to the bottom of
// the last.
double LinesHeight(const QFontMetricsF& fm, int lines);
// How many lines fit one under the other in `height`; at least one.
int LinesThatFit(const QFontMetricsF& fm, double height);

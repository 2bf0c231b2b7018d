#pragma once
#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

class PlotView;
class WordDocument;

// Graph pictures of the word-processor reports: a graph drawn through its
// own export into a PNG, recoloured for print while it is drawn (the graph
// on screen keeps its colours), and put in line at a bookmark.

enum class PrintColours {
    WhiteGround,   // white background, the graph's own text and line colours
    BlackOnWhite,  // white background, black text, axes and grid
    Monochrome,    // as BlackOnWhite, the traces black too (for colours drawn for a dark ground)
};

// The graph as a PNG of the given size in pixels; empty when it cannot be drawn.
QByteArray GraphPicturePng(PlotView& graph, const QSize& pixels, PrintColours colours);

// Draws the graph and puts the picture at the bookmark, shown at sizeMm.
// False when the bookmark is missing or the picture cannot be drawn.
bool InsertGraphPicture(WordDocument& doc, PlotView& graph, const QString& bookmark, const QSize& pixels,
                        const QSizeF& sizeMm, PrintColours colours);

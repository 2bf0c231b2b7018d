/*
 * Draws a graph for print and puts it into a report. GraphPicturePng recolours the live graph,
 * renders it, puts its colours back and encodes the image; InsertGraphPicture places those bytes
 * at a bookmark, with empty bytes meaning failure.
 */
#include "ReportPictures.h"
#include <platform/PlotView.h>
#include <platform/WordDocument.h>
#include <QBuffer>
#include <QImage>

QByteArray GraphPicturePng(PlotView& graph, const QSize& pixels, PrintColours colours)
{
    // The window's own colours come back at once, whatever happens to the picture.
    const QColor background = graph.backgroundColour();
    const QColor foreground = graph.foregroundColour();
    // The traces are saved for every colour choice, so the restoring loop below needs no case of
    // its own.
    QList<QColor> traces;
    for (int s = 0; s < graph.seriesCount(); ++s)
        traces << graph.seriesColour(s);
    graph.setColours(Qt::white, colours == PrintColours::WhiteGround ? foreground : QColor(Qt::black));
    if (colours == PrintColours::Monochrome)
        for (int s = 0; s < graph.seriesCount(); ++s)
            graph.setSeriesColour(s, Qt::black);
    const QImage image = graph.toImage(pixels.width(), pixels.height());
    for (int s = 0; s < int(traces.size()); ++s)
        graph.setSeriesColour(s, traces.at(s));
    graph.setColours(background, foreground);
    QByteArray png;
    if (image.isNull())
        return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave part of a PNG behind; clearing it keeps empty as the one sign of
    // failure.
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}

bool InsertGraphPicture(WordDocument& doc, PlotView& graph, const QString& bookmark, const QSize& pixels,
                        const QSizeF& sizeMm, PrintColours colours)
{
    // Checked first, so the graph is not recoloured and drawn for a bookmark that is missing.
    if (!doc.hasBookmark(bookmark))
        return false;
    const QByteArray png = GraphPicturePng(graph, pixels, colours);
    return !png.isEmpty() && doc.insertPicture(bookmark, png, sizeMm);
}

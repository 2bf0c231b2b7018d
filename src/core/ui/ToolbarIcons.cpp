/*
 * Paints the toolbar icons and the maker logo with QPainter when they are asked for, reading no
 * image files. ToolbarIcon looks its key up in a fixed table for a mark and a tile colour, then
 * draws that tile at three sizes into one icon. MakerLogo draws bold text on a transparent pixmap
 * whose width follows the text. Both need the GUI application to exist, as they create pixmaps and
 * fonts.
 */
#include "ToolbarIcons.h"
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
struct Art {
    const char* mark;
    QColor colour;
};

Art artFor(const QString& key)
{
    // Built once, on the first call. Keys match by exact case.
    static const QHash<QString, Art> table = {
        {"tb-filenew", {"New", QColor(90, 120, 160)}},
        {"tb-fileopen", {"Opn", QColor(90, 120, 160)}},
        {"tb-filesave", {"Sav", QColor(90, 120, 160)}},
        {"tb-transients", {"Trn", QColor(170, 100, 40)}},
        {"tb-sequencer", {"Seq", QColor(170, 100, 40)}},
        {"tb-poweron", {"PON", QColor(110, 110, 110)}},
        {"tb-configuration", {"Cfg", QColor(110, 110, 110)}},
        {"tb-interface", {"I/F", QColor(110, 110, 110)}},
        {"tb-busmonitor", {"Bus", QColor(110, 110, 110)}},
        {"tb-harmwave", {"Hwv", QColor(60, 140, 90)}},
        {"tb-arbwave", {"Arb", QColor(60, 140, 90)}},
        {"tb-measurements", {"Mea", QColor(40, 110, 170)}},
        {"tb-harmonics", {"Hrm", QColor(40, 110, 170)}},
        {"tb-trace", {"Trc", QColor(40, 110, 170)}},
        {"tb-harmcomp", {"HC", QColor(40, 110, 170)}},
        {"tb-do160", {"160", QColor(150, 60, 60)}},
        {"tb-do160E", {"160E", QColor(150, 60, 60)}},
        {"tb-ms704", {"704", QColor(150, 60, 60)}},
        {"tb-mil704", {"M704", QColor(150, 60, 60)}},
        {"tb-Abd010018", {"ABD", QColor(120, 60, 140)}},
        {"tb-QE", {"350", QColor(120, 60, 140)}},
        {"tb-AMD24", {"A24", QColor(120, 60, 140)}},
        {"tb-Boeing", {"787", QColor(120, 60, 140)}},
        {"tb-iec411", {"411", QColor(150, 120, 30)}},
        {"tb-help", {"?", QColor(70, 70, 150)}},
        {"tb-wavemeas", {"Acq", QColor(40, 110, 170)}},
        {"tb-abort", {"Stp", QColor(170, 50, 50)}},
        {"tb-clear", {"Clr", QColor(110, 110, 110)}},
        {"tb-wavesetup", {"Set", QColor(110, 110, 110)}},
        {"tb-print", {"Prt", QColor(90, 120, 160)}},
        {"tb-exit", {"Ext", QColor(110, 110, 110)}},
    };
    // An unknown key gives a plain grey tile without a mark.
    return table.value(key, Art{"", QColor(128, 128, 128)});
}
}

QIcon ToolbarIcon(const QString& imageKey)
{
    const Art art = artFor(imageKey);
    QIcon icon;
    for (int size : {24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The one-pixel inset keeps the smoothed edge inside the pixmap.
        path.addRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
        p.fillPath(path, art.colour);
        p.setPen(Qt::white);
        QFont f;
        const QString mark = QString::fromLatin1(art.mark);
        // Marks of one or two characters take half the tile; longer ones shrink to fit. At size
        // 48, three characters give 144 / 8 = 18 pixels and four give 144 / 10 = 14, rounded down.
        f.setPixelSize(mark.size() <= 2 ? size / 2 : size * 3 / (mark.size() * 2 + 2));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap MakerLogo(const QString& logoKey, int height)
{
    // Any key but the two tested gets the last text, so the result is not blank.
    const QString text = logoKey == "UQlogo" ? "UQ" : logoKey == "MarbekLogo" ? "Marbek" : "Norvane";
    QFont f;
    // The height must be at least 2: for 1 the integer division gives 0, which Qt rejects as a
    // pixel size.
    f.setPixelSize(height * 2 / 3);
    f.setBold(true);
    // The added height becomes side margins, as the text is centred: a height of 30 leaves about
    // 15 pixels on each side.
    const int width = QFontMetrics(f).horizontalAdvance(text) + height;
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 60, 120));
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

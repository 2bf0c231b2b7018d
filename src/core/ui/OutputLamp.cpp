/*
 * Paints a red disc on a transparent 16 by 16 pixmap, inset to keep its rim unclipped.
 */
#include "OutputLamp.h"
#include <QColor>
#include <QPainter>

QPixmap OutputLampPixmap()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(255, 0, 0));
    g.setPen(QColor(128, 0, 0));
    g.drawEllipse(1, 1, 14, 14);
    return p;
}

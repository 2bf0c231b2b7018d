/*
 * A label that wraps its text and tells the layout how high it must be. Both sizeHint and
 * askAgainIfTaller measure through heightForText at the larger of the minimum and the present
 * width. A new width or font compares the result with m_height and asks for a new layout when it
 * differs.
 */
#include "StatusLine.h"
#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>

StatusLine::StatusLine(Width width, QWidget* parent) : QLabel(parent), m_width(width)
{
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

int StatusLine::heightForText(int width) const
{
    const QMargins frame = contentsMargins();
    const int inner = qMax(1, width - frame.left() - frame.right() - 2 * margin() - 2 * indent());
    // The rectangle is practically unlimited in height so that wrapped text is measured whole; the
    // font height keeps one line for an empty text.
    const QFontMetrics fm(font());
    const int lines = qMax(fm.height(),
                           fm.boundingRect(QRect(0, 0, inner, 1 << 20), int(alignment()) | Qt::TextWordWrap, text())
                               .height());
    return lines + frame.top() + frame.bottom() + 2 * margin();
}

// The width is the layout's to share out (the panel's minimum is its floor);
// the height is what the text needs at the width the panel has.
QSize StatusLine::sizeHint() const
{
    int wanted = minimumWidth();
    if (m_width == Width::OneLine) {
        const QMargins frame = contentsMargins();
        wanted = qMax(wanted, fontMetrics().horizontalAdvance(text()) + frame.left() + frame.right() +
                                  2 * margin() + 2 * indent() + 6);
    }
    return {wanted, heightForText(qMax(minimumWidth(), width()))};
}

QSize StatusLine::minimumSizeHint() const { return sizeHint(); }

void StatusLine::askAgainIfTaller()
{
    const int h = heightForText(qMax(minimumWidth(), width()));
    // Without this comparison a layout pass that changes nothing would ask for another one.
    if (h != m_height) {
        m_height = h;
        updateGeometry();
    }
}

void StatusLine::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // Wrapping depends on the width, so a change of height alone needs no new measurement.
    if (e->size().width() != e->oldSize().width())
        askAgainIfTaller();
}

void StatusLine::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        askAgainIfTaller();
}

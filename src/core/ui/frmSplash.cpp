/*
 * Builds the start-up wait window, a framed message sized and placed near the primary screen's
 * top-left corner before ShowSplash makes it visible.
 */
#include "frmSplash.h"
#include "Captions.h"
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// 100 twips from the top-left corner of the free screen area.
constexpr int OffsetPixels = (100 + TwipsPerPixel / 2) / TwipsPerPixel;
}

frmSplash::frmSplash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without this, closing the splash while no other window is open would count as the last
    // window closing and could end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(gAppTitle);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(2);
    m_message = new QLabel(
        QStringLiteral("Please wait while this program retrieves the AC Power Source configuration..."), frame);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    QFont f = m_message->font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    m_message->setFont(f);

    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->addWidget(m_message);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    resize(420, 140);
    Form_Load();
}

void frmSplash::Form_Load()
{
    QRect area;
    if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    // At 15 twips per pixel the offset is (100 + 7) / 15 = 7; with no primary screen the area
    // starts at 0, 0.
    move(area.x() + OffsetPixels, area.y() + OffsetPixels);
}

frmSplash* frmSplash::ShowSplash()
{
    // Must be on the heap, as closing deletes it; the returned pointer is invalid after that.
    auto* w = new frmSplash();
    w->show();
    programClock().processEvents();
    return w;
}

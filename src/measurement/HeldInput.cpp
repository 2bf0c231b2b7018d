/*
 * An application-wide event filter that lives as long as the object: it swallows clones of
 * operator input to widgets and posts them again on destruction.
 */
#include "HeldInput.h"
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {
bool isOperatorInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel: return true;
    default: return false;
    }
}
}  // namespace

HeldInput::HeldInput() { qApp->installEventFilter(this); }

HeldInput::~HeldInput()
{
    qApp->removeEventFilter(this);
    // Posted events are delivered later by the event loop, which owns them from then on. Input
    // whose receiver has died meanwhile is dropped.
    for (Held& h : m_held)
        if (h.receiver)
            QCoreApplication::postEvent(h.receiver.data(), h.event.release());
}

bool HeldInput::eventFilter(QObject* watched, QEvent* e)
{
    if (!isOperatorInput(e->type()) || !watched->isWidgetType())
        return false;
    // A box that the exchange itself opened (a lost link) is answered now.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && (watched == modal || modal->isAncestorOf(static_cast<QWidget*>(watched))))
        return false;
    // Qt keeps ownership of the event being filtered, so a clone is stored.
    m_held.push_back({watched, std::unique_ptr<QEvent>(e->clone())});
    return true;
}

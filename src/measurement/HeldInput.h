#pragma once
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class QEvent;

// Keeps the operator's clicks and key presses for the span of an exchange
// that lets window events in while it waits (a watt-hour tick's queries),
// and hands them on, in their order, once the exchange is over: a Start
// pressed meanwhile then starts its run instead of being refused because a
// reply was awaited. Input to a modal box opened during the exchange goes
// through at once.
class HeldInput : public QObject {
public:
    HeldInput();
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
};

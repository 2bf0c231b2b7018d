#pragma once
#include <QObject>
#include <QString>
#include <functional>

// A Start pressed while another part of the program waits for the source (a
// watt-hour tick's query, the read-back of the source's settings) is not
// refused for it: it waits until that exchange has ended and then runs, and
// meanwhile the meter takes no further tick (StartWaiting), so nothing is
// measured in between. Another run in progress still refuses the start (one
// run at a time), as RunStartRefusal says.

// True when the start was put off: `start` runs once no exchange waits any
// more (back in the event loop; dropped when context is gone first) and
// `waiting` has been shown StartWaitsText. False when the caller may go on
// now (nothing waits, or a run is in progress and refuses it).
bool StartWhenExchangeEnds(QObject* context, std::function<void()> start,
                           const std::function<void(const QString&)>& waiting = {});
// A start waits for an exchange to end.
bool StartWaiting();
inline const QString StartWaitsText =
    QStringLiteral("Waiting for the AC source to answer another request; the run starts then.");

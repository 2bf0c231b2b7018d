#pragma once
#include <QObject>

class QSocketNotifier;

// The desktop's requests to end the program: SIGTERM (a log-out, the
// workstation shutting down, a kill) and SIGHUP (the session or terminal
// going away). The handler itself only writes the signal's number into one
// end of a socket pair; a notifier on the other end reads it in the event
// loop, where `received` is emitted, so the program ends through its own
// shut-down and never from inside a signal handler. One object at a time;
// its end puts back the handling there was before.
//
// A signal whose handler has run is taken in at the next look for input
// before a run's line goes out (`takeInPending`), even where the event
// dispatcher polled the socket before the byte was there: the line that
// follows a request the program already holds is never sent.
class ShutDownSignals : public QObject {
    Q_OBJECT
public:
    explicit ShutDownSignals(QObject* parent = nullptr);
    ~ShutDownSignals() override;
    ShutDownSignals(const ShutDownSignals&) = delete;
    ShutDownSignals& operator=(const ShutDownSignals&) = delete;

    // False when the socket pair or the handlers could not be set up (the
    // signals then end the program as before).
    bool installed() const { return m_notifier != nullptr; }

    // Emits `received` now for a signal whose handler has run but whose
    // byte the notifier has not read yet; nothing when none came.
    static void takeInPending();

signals:
    void received(int signalNumber);

private:
    void readPending();
    QSocketNotifier* m_notifier = nullptr;
};

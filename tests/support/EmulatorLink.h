#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class EmulatedSource;

// The part every byte-stream link of the emulated source shares: it cuts
// the received bytes into LF-ended lines (a CR before the LF is dropped),
// hands each line to the source and writes the replies, honouring the
// source's delay and split faults with timers, and closes the connection
// through the closer when the source's drop fault runs out (a link without
// a closer keeps its connection). A reply the source holds (holdReplies)
// waits until it is released, looked for every millisecond. Lives in the
// link's thread.
class EmulatorLink : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;
    using Closer = std::function<void()>;
    EmulatorLink(EmulatedSource& source, Writer writer, QObject* parent = nullptr);
    void setCloser(Closer closer) { m_close = std::move(closer); }

    void feed(const QByteArray& bytes);
    // Forgets a partial line and the replies not yet written (new connection).
    void reset();

private:
    struct Pending {
        qint64 due;
        QByteArray data;
        quint64 line = 0;   // the source's count of the line it answers
        bool held = false;  // waits for the source to release it
    };
    void schedule(const QByteArray& reply, quint64 line);
    // As a source working through its lines in order: ms after the reply
    // before it went out (or after now, when that was earlier).
    void scheduleAfterPrevious(const QByteArray& reply, int ms, quint64 line);
    void flush();

    EmulatedSource& m_source;
    Writer m_write;
    Closer m_close;
    QByteArray m_buffer;
    QByteArray m_held;  // a reply held back until the next line (late fault)
    QList<Pending> m_queue;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastDue = 0;  // when the last reply written was due
};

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
// source's delay and split faults with timers. Lives in the link's thread.
class EmulatorLink : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const QByteArray&)>;
    EmulatorLink(EmulatedSource& source, Writer writer, QObject* parent = nullptr);

    void feed(const QByteArray& bytes);
    // Forgets a partial line and the replies not yet written (new connection).
    void reset();

private:
    struct Pending {
        qint64 due;
        QByteArray data;
    };
    void schedule(const QByteArray& reply);
    void flush();

    EmulatedSource& m_source;
    Writer m_write;
    QByteArray m_buffer;
    QList<Pending> m_queue;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

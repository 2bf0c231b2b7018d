/*
 * Turns received bytes into lines for the source and its replies into timed writes. feed() passes
 * each line on and queues the replies with a due time on m_clock; flush() writes from the head of
 * the queue and sets the single-shot timer for what remains. Since only the head is looked at, the
 * queue has to stay in the order of sending.
 */
#include "EmulatorLink.h"
#include "EmulatedSource.h"
#include <utility>

EmulatorLink::EmulatorLink(EmulatedSource& source, Writer writer, QObject* parent)
    : QObject(parent), m_source(source), m_write(std::move(writer)), m_timer(this)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &EmulatorLink::flush);
}

void EmulatorLink::feed(const QByteArray& bytes)
{
    m_buffer += bytes;
    int lf;
    while ((lf = m_buffer.indexOf('\n')) >= 0) {
        m_source.recordWire(true, m_buffer.left(lf + 1));
        QByteArray line = m_buffer.left(lf);
        m_buffer.remove(0, lf + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        // A reply held back goes out once the next line has come.
        if (!m_held.isEmpty())
            schedule(std::exchange(m_held, QByteArray()), m_source.linesHandled());
        // Asked before the line is handled; a late reply then waits in m_held for the line after
        // it.
        const bool late = m_source.takeLateReply(line);
        const QList<QByteArray> replies = m_source.handleLine(line);
        const quint64 lineNo = m_source.linesHandled();
        if (m_source.takeDrop()) {
            // The closer resets this link: the rest of the input goes too.
            if (m_close) {
                m_close();
                return;
            }
        }
        // A line without replies does not ask, so it cannot use up the slow-reply fault.
        const int slow = replies.isEmpty() ? -1 : m_source.takeSlowReply(line);
        for (const QByteArray& reply : replies) {
            if (late)
                m_held += reply;
            else if (slow >= 0)
                scheduleAfterPrevious(reply, slow, lineNo);
            else
                schedule(reply, lineNo);
        }
    }
}

void EmulatorLink::reset()
{
    m_buffer.clear();
    m_held.clear();
    m_queue.clear();
    m_timer.stop();
    m_lastDue = 0;
}

void EmulatorLink::schedule(const QByteArray& reply, quint64 line)
{
    const EmulatedSource::Faults f = m_source.faults();
    const bool held = m_source.holdingReplies();
    qint64 due = m_clock.elapsed() + f.replyDelayMs;
    // If the delay drops while a reply due at 500 waits, a new one due at 100 moves to 500.
    if (!m_queue.isEmpty())
        due = qMax(due, m_queue.last().due);  // replies keep their order
    if (f.splitGapMs >= 0 && reply.size() > 1) {
        // A split point outside the reply falls back to the middle: 10 bytes with splitAt 20 go as
        // 5 and 5.
        const int at = (f.splitAt > 0 && f.splitAt < reply.size()) ? f.splitAt : reply.size() / 2;
        m_queue.append({due, reply.left(at), line, held});
        m_queue.append({due + f.splitGapMs, reply.mid(at), line, held});
    } else {
        m_queue.append({due, reply, line, held});
    }
    flush();
}

void EmulatorLink::scheduleAfterPrevious(const QByteArray& reply, int ms, quint64 line)
{
    // With the previous reply due at 150, now 120 and ms 50, this one is due at 200. If the queue
    // is empty, the last due time has passed and the wait counts from now.
    const qint64 before = m_queue.isEmpty() ? m_lastDue : m_queue.last().due;
    m_queue.append({qMax(m_clock.elapsed(), before) + ms, reply, line, m_source.holdingReplies()});
    flush();
}

void EmulatorLink::flush()
{
    const qint64 now = m_clock.elapsed();
    while (!m_queue.isEmpty()) {
        Pending& first = m_queue.first();
        // A held head also stops the replies behind it, which keeps the order.
        if (first.held) {
            if (!m_source.replyReleased(first.line))
                break;
            // Released: it goes the reply delay in force now after.
            first.held = false;
            first.due = qMax(first.due, now + m_source.faults().replyDelayMs);
        }
        if (first.due > now)
            break;
        // Taken out before the write, as `first` is no longer valid once the entry is removed.
        const Pending next = m_queue.takeFirst();
        m_lastDue = next.due;
        const QByteArray& data = next.data;
        m_source.recordWire(false, data);
        m_write(data);
    }
    if (!m_queue.isEmpty())
        m_timer.start(m_queue.first().held ? 1 : int(m_queue.first().due - now));
}

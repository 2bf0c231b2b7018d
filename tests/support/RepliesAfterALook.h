#pragma once
#include <support/EmulatedSource.h>
#include <support/PressWhen.h>
#include <QTimer>

// The source's replies held until the program has looked: a reply goes out
// only after an event pass of the program in which the press it watches
// was checked with the reply's line already in the source's log. A press
// due once a query has reached the source therefore comes inside that
// query's wait, however loaded the machine, where a reply merely late (by
// 100 ms, say) may come before the press on a busy one; and the replies
// before it come as fast as the program's passes. Once the press has come
// (pressed), nothing is held any more and replies go the given delay late,
// as a source on a network answers. Byte-stream links only.
class RepliesAfterALook {
public:
    explicit RepliesAfterALook(EmulatedSource& src) : m_src(src)
    {
        m_src.setReplyDelay(0);
        m_src.holdReplies(true);
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    ~RepliesAfterALook() { m_src.holdReplies(false); }
    RepliesAfterALook(const RepliesAfterALook&) = delete;
    RepliesAfterALook& operator=(const RepliesAfterALook&) = delete;

    // The press whose wait the replies keep (none: every reply goes at the
    // next pass). The caller unwatches it before it goes.
    void watch(PressOnce* press) { m_press = press; }
    // The press came: from now on nothing is held, and every reply (the one
    // it was pressed in the wait of too) goes lateMs after it.
    void pressed(int lateMs)
    {
        m_press = nullptr;
        m_timer.stop();
        m_src.setReplyDelay(lateMs);
        m_src.holdReplies(false);
    }

private:
    void look()
    {
        // The lines in the log before the press is checked: their replies
        // may go once it has been.
        const quint64 seen = m_src.linesHandled();
        if (m_press)
            m_press->check();
        m_src.releaseReplies(seen);
    }

    EmulatedSource& m_src;
    QTimer m_timer;
    PressOnce* m_press = nullptr;
};

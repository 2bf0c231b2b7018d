// The emulated source's controls for the tests: its log and wire record,
// its state, and the faults and delays a test sets on its replies.
#include "EmulatedSource.h"
#include "EmulatorRows.h"
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <utility>

QStringList EmulatedSource::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

// The result pairs with log() by index only if no line arrives or is cleared between the two
// calls, since each takes the lock on its own.
QList<qint64> EmulatedSource::logTimes() const
{
    QMutexLocker lock(&m_mutex);
    return m_logTimes;
}

// Reads the clock that clearLog() leaves running, so times taken before and after a clear can
// still be compared.
qint64 EmulatedSource::elapsedMs() const
{
    QMutexLocker lock(&m_mutex);
    return m_since.elapsed();
}

void EmulatedSource::clearLog()
{
    QMutexLocker lock(&m_mutex);
    // Both lists are emptied under one lock, so entry i of one still belongs to entry i of the
    // other. The count behind linesHandled() is not reset.
    m_log.clear();
    m_logTimes.clear();
}

bool EmulatedSource::waitForLog(int n, int timeoutMs) const
{
    QMutexLocker lock(&m_mutex);
    // The deadline is fixed once, before the loop, so a wake-up that brings too few lines does not
    // extend the total wait.
    QDeadlineTimer deadline(timeoutMs);
    while (m_log.size() < n) {
        // Waiting releases the mutex, which lets a link thread add its line, and takes it again
        // before returning. After a timeout the size is checked once more, because the last line
        // may have come just as the time ran out.
        if (!m_logChanged.wait(&m_mutex, deadline))
            return m_log.size() >= n;
    }
    return true;
}

void EmulatedSource::recordWire(bool received, const QByteArray& bytes)
{
    // The text is built before the lock is taken, so the mutex covers only the append and one
    // call's record stays whole. A received CR LF after "freq?" is recorded as "> freq?\r\n" with
    // the escapes spelled out, then a real line feed.
    QByteArray text = received ? "> " : "< ";
    for (const char c : bytes) {
        // Plain char may be signed: byte 0xB0 would turn negative and not print as the two digits
        // "b0".
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else if (c == '\\')
            text += "\\\\";
        else if (u < 0x20 || u >= 0x7f)
            text += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            text += c;
    }
    text += '\n';
    QMutexLocker lock(&m_mutex);
    m_wire += text;
}

QByteArray EmulatedSource::wire() const
{
    QMutexLocker lock(&m_mutex);
    return m_wire;
}

void EmulatedSource::clearWire()
{
    QMutexLocker lock(&m_mutex);
    m_wire.clear();
}

// The function runs with the mutex held, and the mutex is not recursive: calling any locking
// member of this source from inside it would deadlock.
void EmulatedSource::withState(const std::function<void(State&)>& fn)
{
    QMutexLocker lock(&m_mutex);
    fn(m_state);
}

EmulatedSource::State EmulatedSource::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

EmulatedSource::Phase EmulatedSource::phase(int index) const
{
    QMutexLocker lock(&m_mutex);
    // A negative index becomes a huge size_t, so at() throws for it just as it does for 3 and
    // above.
    return m_state.out.phases.at(size_t(index));
}

void EmulatedSource::setIdn(const QString& idn)
{
    withState([&](State& s) { s.idn = idn; });
}

void EmulatedSource::setOptions(const QList<int>& fields)
{
    withState([&](State& s) { s.options = fields; });
}

void EmulatedSource::setThreePhase(bool on)
{
    withState([&](State& s) {
        s.limPhase = on ? 120 : 0;
        s.outputCount = on ? QStringLiteral("+3") : QStringLiteral("+1");
    });
}

void EmulatedSource::pushError(int code, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    emu::Ctx ctx{m_state, m_faults, {}, {}};
    // Takes the same fail() path as a command row that refuses its parameter. The Latin-1
    // temporary lives until the call ends, which keeps the pointer valid that long.
    ctx.fail(code, text.toLatin1().constData());
}

void EmulatedSource::raiseErrorAt(const QString& pattern, int code, const QString& text,
                                  std::function<void(Faults&)> then)
{
    QMutexLocker lock(&m_mutex);
    // Entries add up, so several errors can be pending at once. This pattern respects letter case,
    // whereas the one in faultReplies() ignores it.
    m_raised.append({QRegularExpression(pattern), code, text, std::move(then)});
}

QList<QPair<int, QString>> EmulatedSource::errors() const
{
    QMutexLocker lock(&m_mutex);
    return m_state.errors;
}

EmulatedSource::Faults EmulatedSource::faults() const
{
    QMutexLocker lock(&m_mutex);
    return m_faults;
}

void EmulatedSource::setNoReply(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_faults.noReply = on;
}

void EmulatedSource::setReplyDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_faults.replyDelayMs = qMax(0, ms);
}

void EmulatedSource::holdReplies(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_holding = on;
    m_releasedThrough = m_handled;
}

void EmulatedSource::releaseReplies(quint64 throughLine)
{
    QMutexLocker lock(&m_mutex);
    // The mark only moves forward here, so releasing through 4 after 7 leaves it at 7.
    m_releasedThrough = qMax(m_releasedThrough, throughLine);
}

quint64 EmulatedSource::linesHandled() const
{
    QMutexLocker lock(&m_mutex);
    return m_handled;
}

bool EmulatedSource::holdingReplies() const
{
    QMutexLocker lock(&m_mutex);
    return m_holding;
}

bool EmulatedSource::replyReleased(quint64 line) const
{
    QMutexLocker lock(&m_mutex);
    return !m_holding || line <= m_releasedThrough;
}

void EmulatedSource::setSplitReply(int gapMs, int at)
{
    QMutexLocker lock(&m_mutex);
    m_faults.splitGapMs = gapMs;
    m_faults.splitAt = at;
}

void EmulatedSource::setCrLf(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_faults.crlf = on;
}

void EmulatedSource::setOptionCount(int n)
{
    QMutexLocker lock(&m_mutex);
    m_faults.optionCount = n;
}

void EmulatedSource::setSilentAfter(int queries)
{
    QMutexLocker lock(&m_mutex);
    // Zero stays a valid count, meaning that no further query is answered; every negative value
    // becomes -1, off.
    m_faults.silentAfterQueries = queries >= 0 ? queries : -1;
}

void EmulatedSource::setDropAfter(int lines)
{
    QMutexLocker lock(&m_mutex);
    // Unlike in setSilentAfter(), zero switches this fault off too, as the drop needs at least one
    // line to count.
    m_faults.dropAfterLines = lines > 0 ? lines : -1;
}

void EmulatedSource::setLateReply(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_faults.lateLine = line;
}

bool EmulatedSource::takeLateReply(const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    // An empty lateLine means the fault is off. The comparison is exact, with blanks and letter
    // case counting.
    if (m_faults.lateLine.isEmpty() || QString::fromLatin1(line) != m_faults.lateLine)
        return false;
    m_faults.lateLine.clear();
    return true;
}

void EmulatedSource::setUnansweredLine(const QString& line, int times)
{
    QMutexLocker lock(&m_mutex);
    m_faults.quietLine = line;
    m_faults.quietTimes = times;
}

void EmulatedSource::setSlowReply(const QString& line, int ms, int times, int nextMs, int nextLines)
{
    QMutexLocker lock(&m_mutex);
    m_faults.slowLine = line;
    m_faults.slowMs = ms;
    m_faults.slowTimes = times;
    m_faults.afterSlowMs = nextMs;
    m_faults.afterSlowLines = nextLines;
    // Forgets the follow-up lines still owed by an earlier slow reply, so they cannot delay lines
    // under the new setting.
    m_faults.afterSlowLeft = 0;
}

void EmulatedSource::faultReplies(const QString& pattern, int lateMs, int keepBytes, int times)
{
    QMutexLocker lock(&m_mutex);
    m_faults.faultPattern = QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
    // With a negative lateMs, takeSlowReply() passes the pattern by and leaves its count
    // untouched.
    m_faults.faultLateMs = lateMs;
    m_faults.faultKeep = keepBytes;
    m_faults.faultTimes = times;
}

void EmulatedSource::deviceCleared()
{
    QMutexLocker lock(&m_mutex);
    // Only the follow-up lines are dropped; slow replies not yet triggered stay armed.
    m_faults.afterSlowLeft = 0;
}

// Each call uses up a count, so a link should ask once per query line. After a slow reply of 500
// ms set for one time, with two following lines at 50 ms, that line gives 500, the next two give
// 50 each and the one after gives -1.
int EmulatedSource::takeSlowReply(const QByteArray& line)
{
    QMutexLocker lock(&m_mutex);
    Faults& f = m_faults;
    // A GPIB query carries a blank before its line end.
    if (f.slowTimes > 0 && QString::fromLatin1(line).trimmed() == f.slowLine) {
        --f.slowTimes;
        // Refilled rather than added to, so a second slow line restarts the follow-up count.
        f.afterSlowLeft = f.afterSlowLines;
        return f.slowMs;
    }
    // Tested before the follow-up count, so a line matched here does not use up one of the slow
    // reply's following lines.
    if (f.faultTimes > 0 && f.faultLateMs >= 0 && f.faultPattern.match(QString::fromLatin1(line).trimmed()).hasMatch()) {
        --f.faultTimes;
        return f.faultLateMs;
    }
    if (f.afterSlowLeft > 0) {
        --f.afterSlowLeft;
        return f.afterSlowMs;
    }
    return -1;
}

bool EmulatedSource::takeDrop()
{
    QMutexLocker lock(&m_mutex);
    // Reading and clearing happen under one lock, so one drop is reported to one caller only.
    return std::exchange(m_dropNow, false);
}

void EmulatedSource::onLine(const QString& line, std::function<void()> action)
{
    QMutexLocker lock(&m_mutex);
    // The key is the exact line text; setting a second action for the same line replaces the
    // first.
    m_lineActions.insert(line, std::move(action));
}

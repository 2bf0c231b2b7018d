/*
 * Keeps the bus monitor's lines in one shared list and signals its changes. A line from TraceLine
 * is masked before it is stored, so the list and the signal carry the same text.
 */
#include "BusTrace.h"
#include "SourceState.h"
#include <QRegularExpression>

BusTrace& BusTrace::instance()
{
    static BusTrace t;
    return t;
}

void BusTrace::load()
{
    // Set before the signals go out, so a slot that traces a line in answer does not load again.
    m_loaded = true;
    m_lines.clear();
    gMonitorCommands = true;
    gMonitorResponses = true;
    emit cleared();
    emit loadRequested();
}

void BusTrace::unload() { m_loaded = false; }

void BusTrace::trace(const QString& line)
{
    if (!m_loaded)
        load();
    // Checked before the append, so the list can reach 32701 lines; the next one empties it first.
    if (m_lines.size() > MaxLines) {
        m_lines.clear();
        emit cleared();
    }
    const QString shown = MaskSecrets(line);
    m_lines.append(shown);
    emit lineAdded(shown);
}

void BusTrace::clear()
{
    m_lines.clear();
    emit cleared();
}

void TraceLine(const QString& line) { BusTrace::instance().trace(line); }

QString MaskSecrets(const QString& line)
{
    // Commands of a line are separated by ";"; a header ending in a node
    // "PASS" or "PASSword" carries a code.
    static const QRegularExpression header(
        QStringLiteral("^(\\s*:?(?:[A-Za-z*]+:)*PASS(?:WORD)?\\?{0,1})(\\s+)(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList parts = line.split(QLatin1Char(';'));
    bool changed = false;
    for (QString& part : parts) {
        const QRegularExpressionMatch m = header.match(part);
        // A parameter of blanks alone stays as it is; "cal:pass 12;volt 5" becomes "cal:pass
        // ***;volt 5".
        if (m.hasMatch() && !m.captured(3).trimmed().isEmpty()) {
            part = m.captured(1) + m.captured(2) + QStringLiteral("***");
            changed = true;
        }
    }
    return changed ? parts.join(QLatin1Char(';')) : line;
}

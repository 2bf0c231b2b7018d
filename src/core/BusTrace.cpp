#include "BusTrace.h"
#include "SourceState.h"

BusTrace& BusTrace::instance()
{
    static BusTrace t;
    return t;
}

void BusTrace::load()
{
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
    if (m_lines.size() > MaxLines) {
        m_lines.clear();
        emit cleared();
    }
    m_lines.append(line);
    emit lineAdded(line);
}

void BusTrace::clear()
{
    m_lines.clear();
    emit cleared();
}

void TraceLine(const QString& line) { BusTrace::instance().trace(line); }

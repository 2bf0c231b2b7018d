#pragma once
#include <QObject>
#include <QStringList>

// The bus monitor's list of trace lines. It lives as long as the bus monitor
// window is loaded: tracing into an unloaded list loads it first, which empties
// it and switches both view filters on.
class BusTrace : public QObject {
    Q_OBJECT
public:
    static BusTrace& instance();
    static constexpr int MaxLines = 32700;

    // Adds a line: empties the list first when it holds more than MaxLines.
    void trace(const QString& line);
    void clear();
    const QStringList& lines() const { return m_lines; }
    bool loaded() const { return m_loaded; }
    // Loading empties the list and sets both view filters true.
    void load();
    void unload();

signals:
    void lineAdded(const QString& line);
    void cleared();
    void loadRequested();

private:
    QStringList m_lines;
    bool m_loaded = false;
};

// Adds a line to the bus monitor.
void TraceLine(const QString& line);

// The line as the bus monitor shows and saves it: the parameter of every
// password command of the source ("cal:pass", "lim:pass", in any spelling
// "CALibrate:PASSword") is replaced by "***", so calibration access codes
// never appear on screen or in a saved trace.
QString MaskSecrets(const QString& line);

// What the emulated source's command rows are written with: the handler
// context, the row type and small text helpers. Each file of rows includes
// it; EmulatedSource.cpp holds the parser and joins the row sets.
#pragma once
#include "EmulatedSource.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>

namespace emu {

using Phase = EmulatedSource::Phase;
using State = EmulatedSource::State;


using Phase = EmulatedSource::Phase;
using State = EmulatedSource::State;

inline QString fmt(double v) { return QString::number(v, 'g', 10); }
inline QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Splits at `sep` outside double quotes.
inline QStringList splitOutsideQuotes(const QString& text, QChar sep)
{
    QStringList parts;
    QString cur;
    bool inQuote = false;
    for (QChar ch : text) {
        if (ch == QLatin1Char('"'))
            inQuote = !inQuote;
        if (ch == sep && !inQuote) {
            parts << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts << cur;
    return parts;
}

inline QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && ((s.startsWith('"') && s.endsWith('"')) || (s.startsWith('\'') && s.endsWith('\''))))
        s = s.mid(1, s.size() - 2);
    return s;
}

struct Ctx {
    State& s;
    const EmulatedSource::Faults& faults;
    QString param;
    QStringList params;
    bool failed = false;

    QString fail(int code, const char* text)
    {
        failed = true;
        if (s.errors.size() >= s.errorQueueSize) {
            if (!s.errors.isEmpty())
                s.errors.last() = {-350, QStringLiteral("Queue overflow")};
        } else {
            s.errors.append({code, QString::fromLatin1(text)});
        }
        return QString();
    }
    // First parameter as a number; pushes the error itself.
    bool number(double& v, int index = 0)
    {
        if (index >= params.size() || params.at(index).isEmpty()) {
            fail(-109, "Missing parameter");
            return false;
        }
        bool ok = false;
        v = params.at(index).toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            fail(-104, "Data type error");
            return false;
        }
        return true;
    }
    // ON/OFF/1/0.
    bool boolean(bool& v)
    {
        const QString p = param.toUpper();
        if (p.isEmpty()) {
            fail(-109, "Missing parameter");
            return false;
        }
        if (p == QLatin1String("ON") || p == QLatin1String("1")) {
            v = true;
            return true;
        }
        if (p == QLatin1String("OFF") || p == QLatin1String("0")) {
            v = false;
            return true;
        }
        fail(-224, "Illegal parameter value");
        return false;
    }
    // One of the given keywords (short or long SCPI form); returns its index.
    int choice(std::initializer_list<const char*> keywords);
    Phase& sel() { return s.out.phases[s.out.selected]; }
    QList<Phase*> targets()
    {
        QList<Phase*> t;
        if (s.out.coupled) {
            for (Phase& p : s.out.phases)
                t << &p;
        } else {
            t << &sel();
        }
        return t;
    }
};

enum ArgRule { NoArgs, Args };
using Handler = QString (*)(Ctx&);

struct Row {
    const char* pattern;
    ArgRule args;
    Handler fn;
};

// A node of a pattern or keyword: short form (upper-case part) and long form.
struct Node {
    QString shortForm;
    QString longForm;
    bool optional = false;
    bool matches(const QString& token) const
    {
        const QString t = token.toUpper();
        return t == shortForm || t == longForm;
    }
};

inline Node makeNode(QString text, bool optional)
{
    Node n;
    n.optional = optional;
    int i = 0;
    while (i < text.size() && !text.at(i).isLower())
        ++i;
    n.shortForm = text.left(i).toUpper();
    n.longForm = text.toUpper();
    return n;
}

inline int Ctx::choice(std::initializer_list<const char*> keywords)
{
    const QString p = param.trimmed();
    if (p.isEmpty()) {
        fail(-109, "Missing parameter");
        return -1;
    }
    int i = 0;
    for (const char* k : keywords) {
        if (makeNode(QString::fromLatin1(k), false).matches(p))
            return i;
        ++i;
    }
    fail(-224, "Illegal parameter value");
    return -1;
}

// Voltage setting of the present mode.
inline QString setVolt(Ctx& c)
{
    double v;
    if (!c.number(v))
        return {};
    for (Phase* p : c.targets()) {
        if (c.s.out.mode == QLatin1String("DC"))
            p->dcVolt = v;
        else
            p->acVolt = v;
    }
    return {};
}

// A register name the source takes: a letter first, then letters, digits
// and underscores, at most 12 characters.
inline bool validWaveformName(const QString& name)
{
    if (name.isEmpty() || name.size() > 12 || !name.at(0).isLetter() || name.at(0).unicode() > 127)
        return false;
    for (QChar ch : name)
        if (ch.unicode() > 127 || !(ch.isLetterOrNumber() || ch == QLatin1Char('_')))
            return false;
    return true;
}

inline QString waveformName(Ctx& c, const QString& wanted, bool* found)
{
    *found = false;
    for (const auto& w : c.s.waveforms) {
        if (w.name.compare(wanted, Qt::CaseInsensitive) == 0) {
            *found = true;
            return w.name;
        }
    }
    return {};
}

// A LAN setting query: no parameter for the user's setting, "ncon" for the
// network connection's.
inline QString lanSetting(Ctx& c, const char* user, const char* ncon)
{
    const QString p = c.param.toUpper();
    if (p.isEmpty())
        return QString::fromLatin1(user);
    if (p == QLatin1String("NCON"))
        return QString::fromLatin1(ncon);
    return c.fail(-224, "Illegal parameter value");
}

// The row sets; the parser tries them in this order (first match wins).
const QList<Row>& coreRows();
const QList<Row>& measurementRows();
// Each further set lives in its own file and is joined in allRows().
const QList<Row>& waveformRows();  // EmulatorWaveformRows.cpp
const QList<Row>& listRows();  // EmulatorListRows.cpp: transient lists and triggers
const QList<Row>& modulationRows();  // EmulatorModulationRows.cpp: output modulation
const QList<Row>& harmonicRows();  // EmulatorHarmonicRows.cpp: harmonic arrays and THD
const QList<Row>& traceRows();  // EmulatorTraceRows.cpp: waveform acquisition
const QList<Row>& calibrationRows();  // EmulatorCalibrationRows.cpp: calibration access and coefficients
const QList<Row>& firmwareTestRows();  // EmulatorFirmwareTestRows.cpp: DO-160 and MIL-STD-704 test programs
const QList<Row>& tableRows();  // EmulatorTableRows.cpp: frequency slew of the test-table windows
const QList<Row>& ms704Rows();  // EmulatorMs704Rows.cpp: phase angle of the fundamental current
// The "*OPC?" answer: "1", or "+0"/"+1" once a firmware test program has run.
QString firmwareOpcReply(State& s);

}  // namespace emu

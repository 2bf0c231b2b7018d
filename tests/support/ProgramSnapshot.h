#pragma once
// The program's own state, as an operator and a later run see it: every
// open window's widgets (text, value, check, enabled; a status bar's
// message; a menu item's enabled and check) and the stored source state.
// Taken before and after a press beside a run, the two are compared.
#include <core/SourceState.h>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QSet>
#include <QWidget>
#include <functional>

// One window's widgets: a line per widget and menu item, keyed by where it
// sits among the window's children.
struct WindowSnapshot {
    QPointer<QWidget> window;
    QHash<QString, QString> widgets;
};

struct ProgramSnapshot {
    QList<WindowSnapshot> windows;
    QStringList stored;
};

namespace snapshot {

// The clocks of the main window's status bar go on by themselves.
inline bool isClock(const QWidget* w)
{
    const QString tip = w->toolTip();
    return tip == QLatin1String("System Time") || tip == QLatin1String("System Date");
}

inline QString stateOf(QWidget* w)
{
    QString s = w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
    if (auto* e = qobject_cast<QLineEdit*>(w))
        s += " text=" + e->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        s += " text=" + b->text() + (b->isCheckable() ? (b->isChecked() ? " checked" : " unchecked") : QString());
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        // A test's estimated end is the time of day plus its length: it
        // moves with the clock whenever the window re-estimates it.
        static const QRegularExpression endsAt(QStringLiteral("(Ends:\\s*)\\d+:\\d\\d:\\d\\d"));
        s += " text=" + QString(l->text()).replace(endsAt, QStringLiteral("\\1(time of day)"));
    }
    else if (auto* c = qobject_cast<QComboBox*>(w))
        s += " current=" + c->currentText() + " items=" + QString::number(c->count());
    else if (auto* sl = qobject_cast<QAbstractSlider*>(w))
        s += QString(" value=%1 range=%2..%3").arg(sl->value()).arg(sl->minimum()).arg(sl->maximum());
    else if (auto* sp = qobject_cast<QAbstractSpinBox*>(w))
        s += " text=" + sp->text();
    else if (auto* p = qobject_cast<QProgressBar*>(w))
        s += " value=" + QString::number(p->value());
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        s += " text=" + t->toPlainText();
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        s += " text=" + t->toPlainText();
    else if (auto* bar = qobject_cast<QStatusBar*>(w))
        s += " message=" + bar->currentMessage();
    if (auto* grid = qobject_cast<QTableWidget*>(w)) {
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                if (const QTableWidgetItem* i = grid->item(r, c); i && !i->text().isEmpty())
                    s += QString(" [%1,%2]=").arg(r).arg(c) + i->text();
    }
    return s;
}

// Where a child sits: the chain of object names (or class and position
// among its siblings) from the window down.
inline QString placeOf(const QObject* o, const QWidget* window)
{
    QStringList parts;
    for (; o && o != window; o = o->parent()) {
        QString name = o->objectName();
        if (name.isEmpty() && o->parent()) {
            const QObjectList& kin = o->parent()->children();
            name = QString::fromLatin1(o->metaObject()->className()) + '#' + QString::number(kin.indexOf(o));
        }
        parts.prepend(name);
    }
    return parts.join('/');
}

inline WindowSnapshot ofWindow(QWidget* window)
{
    WindowSnapshot s{window, {}};
    s.widgets.insert(QStringLiteral("."), stateOf(window));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || isClock(w))
            continue;
        s.widgets.insert(placeOf(w, window), stateOf(w));
    }
    for (QAction* a : window->findChildren<QAction*>()) {
        // An action of a window parented to this one is that window's.
        const auto* owner = qobject_cast<QWidget*>(a->parent());
        if (a->isSeparator() || a->text().isEmpty() || (owner && owner->window() != window))
            continue;
        s.widgets.insert(placeOf(a, window) + '/' + a->text(),
                         QString(a->isEnabled() ? "enabled" : "disabled") +
                             (a->isCheckable() ? (a->isChecked() ? " checked" : " unchecked") : QString()));
    }
    return s;
}

inline QString num(double v) { return QString::number(v, 'g', 9); }

inline QStringList storedSourceState()
{
    QStringList s;
    s << "frequency " + num(float(gFrequency)) << "range " + QString::number(int(VoltRange(gVoltRange)))
      << "relay " + QString::number(int(RelayState(gOutputOn))) << "mode " + QString::number(int(gOutputMode))
      << "phases " + QString::number(int(gThreePhase)) << "alc " + QString::number(int(gAlcMode))
      << "protection " + QString::number(int(gCurrProtOn)) + " " + num(gCurrProtDelay)
      << "sense " + QString::number(int(gExtSense)) + " " + QString::number(int(gSenseCoupDC))
      << "inhibit " + QString::number(int(gRiMode)) << "vivu " + QString::number(int(gVivuMode))
      << "line sync " + QString::number(gLineSync) + " aux " + QString::number(gAuxSync);
    for (size_t p = 0; p < gPhaseSettings.size(); ++p) {
        const PhaseSettingRec& r = gPhaseSettings[p];
        s << QString("phase %1: ac %2 dc %3 limit %4 angle %5 wave %6 clip %7 offset %8 imp %9 %10 %11")
                 .arg(p)
                 .arg(num(float(r.ACVolt)), num(float(r.DCVolt)), num(r.CurrLimit), num(r.PhaseAngle))
                 .arg(r.WaveIndex)
                 .arg(r.ClipThd)
                 .arg(num(r.DCOffset), num(r.ImpReal), num(r.ImpAux) + (r.ImpOn ? " on" : " off"));
    }
    for (const QString& name : gWaveformNames)
        s << "waveform " + name;
    return s;
}

}  // namespace snapshot

// Every visible top-level window but those in `leave` (a run's own window,
// whose widgets follow its run), and the stored source state.
inline ProgramSnapshot TakeProgramSnapshot(const QSet<QWidget*>& leave = {})
{
    ProgramSnapshot p;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !leave.contains(w))
            p.windows << snapshot::ofWindow(w);
    p.stored = snapshot::storedSourceState();
    return p;
}

// One thing that differs between two snapshots: a widget of a window open
// before and after, or (with no window) a stored source value.
struct SnapshotChange {
    QPointer<QWidget> window;
    QString place, before, after;
    QString text() const
    {
        const QString where = window ? window->objectName() + "/" + place : "stored " + place;
        return where + ": " + before + " -> " + after;
    }
};

// What differs between two snapshots: the stored source state, and each
// widget of a window open before and after (a window that opened or closed
// in between is not compared).
inline QList<SnapshotChange> SnapshotChanges(const ProgramSnapshot& before, const ProgramSnapshot& after)
{
    QList<SnapshotChange> out;
    for (qsizetype i = 0; i < before.stored.size() && i < after.stored.size(); ++i)
        if (before.stored[i] != after.stored[i])
            out << SnapshotChange{nullptr, QString::number(i), before.stored[i], after.stored[i]};
    for (const WindowSnapshot& b : before.windows) {
        if (!b.window)
            continue;
        for (const WindowSnapshot& a : after.windows) {
            if (a.window != b.window)
                continue;
            for (auto it = b.widgets.cbegin(); it != b.widgets.cend(); ++it) {
                const QString now = a.widgets.value(it.key(), QStringLiteral("(gone)"));
                if (now != it.value())
                    out << SnapshotChange{b.window, it.key(), it.value(), now};
            }
        }
    }
    return out;
}

// The changes a press beside a run may not make. A press refused at its
// door (its window now shows the door's word, `isWord`) changes nothing but
// that word. Any other press changes nothing outside its own window and no
// stored source value, and none runs on to the wire (where a refusal speaks
// on the main window's status bar).
inline QStringList PressFaults(const ProgramSnapshot& before, const ProgramSnapshot& after, const QWidget* pressed,
                               const std::function<bool(const QString&)>& isWord)
{
    const QList<SnapshotChange> changes = SnapshotChanges(before, after);
    bool refused = false;
    for (const SnapshotChange& c : changes)
        if (c.window == pressed && isWord(c.after))
            refused = true;
    QStringList out;
    for (const SnapshotChange& c : changes) {
        if (c.after.contains(QLatin1String("Not sent to the AC source")))
            out << "ran on to the wire: " + c.text();
        else if (c.window != pressed || !c.window)
            out << c.text();
        else if (refused && !isWord(c.after))
            out << "refused, yet changed: " + c.text();
    }
    return out;
}

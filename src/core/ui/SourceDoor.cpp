#include "SourceDoor.h"
#include <core/SourceOwner.h>
#include <core/UiHooks.h>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace ui {
namespace {

const char* const WordLineProperty = "torvimoDoorWordLine";

// A word told in a window, taken back once the run ends (if the window
// still shows it): on its status bar, its own status line or its caption.
enum class Place { Bar, Line, Caption };
struct Told {
    QPointer<QWidget> at;
    Place place;
    QString word;
    QString before;
};

std::vector<Told>& told()
{
    static std::vector<Told> t;
    return t;
}

QString shown(QWidget* w, Place p)
{
    switch (p) {
    case Place::Bar: return static_cast<QStatusBar*>(w)->currentMessage();
    case Place::Line: return static_cast<QLabel*>(w)->text();
    case Place::Caption: return w->windowTitle();
    }
    return {};
}

void show(QWidget* w, Place p, const QString& text)
{
    switch (p) {
    case Place::Bar:
        if (text.isEmpty())
            static_cast<QStatusBar*>(w)->clearMessage();
        else
            static_cast<QStatusBar*>(w)->showMessage(text);
        break;
    case Place::Line: static_cast<QLabel*>(w)->setText(text); break;
    case Place::Caption: w->setWindowTitle(text); break;
    }
}

void takeBackWords()
{
    auto words = std::move(told());
    told().clear();
    for (const Told& t : words)
        if (t.at && shown(t.at, t.place) == t.word)
            show(t.at, t.place, t.before);
}

void tell(QWidget* at, Place p, const QString& word)
{
    auto it = std::find_if(told().begin(), told().end(), [at](const Told& t) { return t.at == at; });
    if (it == told().end())
        told().push_back({at, p, word, shown(at, p)});
    else
        it->word = word;
    show(at, p, word);
    // Taking back what is told is harmless twice (the list is empty then).
    WhenSourceFreed(takeBackWords);
}

}  // namespace

QString DoorRefusalText()
{
    return QStringLiteral("Not done: the ") + SourceHolder() +
           QStringLiteral(" holds the AC source. Try again when it has ended.");
}

QString HeldControlsText()
{
    return QStringLiteral("The ") + SourceHolder() + QStringLiteral(" holds the AC source: settings wait until it ends.");
}

bool SourceDoorRefuses(QWidget* where)
{
    // A monitor's pass refuses nobody here: what is pressed during it waits
    // for the pass's end (MonitorPass) and goes out between two passes.
    if (!SourceRefusesHere() || !RunHoldsSource())
        return false;
    TellRefusalIn(where, DoorRefusalText());
    return true;
}

bool OwnRunRefuses(QWidget* where, bool running)
{
    if (!running)
        return false;
    TellRefusalIn(where, RunKeepsItsValuesText);
    return true;
}

void TellRefusalIn(QWidget* where, const QString& word)
{
    QWidget* window = where ? where->window() : nullptr;
    if (!window)
        SetStatusText(1, word);
    else if (auto* line = qobject_cast<QLabel*>(window->property(WordLineProperty).value<QObject*>()))
        tell(line, Place::Line, word);
    else if (auto* bar = window->findChild<QStatusBar*>())
        tell(bar, Place::Bar, word);
    else
        tell(window, Place::Caption, word);
}

void SetDoorWordLine(QWidget* window, QLabel* line)
{
    window->setProperty(WordLineProperty, QVariant::fromValue<QObject*>(line));
}

}  // namespace ui

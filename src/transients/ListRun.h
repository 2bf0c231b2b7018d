#pragma once
#include "TransientLists.h"
#include <QString>
#include <QStringList>

// The run of the transient lists: trigger set-up, writing the lists,
// starting the transient, watching it until the source is idle and stopping
// it on request.

namespace lists {

// The stored values are the option index of the list file.
enum class TriggerSource : int { Immediate = 0, External = 1, Bus = 2 };
enum class StepMode { Auto, Once };

// The trigger settings of the window, read when a run starts.
struct TriggerSettings {
    QString repeatText = QStringLiteral("1");   // the repeat box as typed
    StepMode step = StepMode::Auto;
    TriggerSource source = TriggerSource::Immediate;
    bool retrigger = false;
    bool startAtPhase = false;                  // "Start at:" rather than "Start Randomly"
    QString phaseAngleText = QStringLiteral("0.0");
};

// The repeat box after Enter or leaving it: the leading number rounded
// (halves to even) into 1..99999; text that is no number gives 1.
QString ClampRepeatEntry(const QString& text);
// The same for a number already read.
QString ClampRepeatCount(double count);
// The phase-angle box after Enter or leaving it: the number (workstation
// rules, 0 for no number) limited to -360..360, shown with "##0.0".
QString ClampPhaseAngleEntry(const QString& text, QChar decimalChar);
// The phase angle a box's text stands for, read with the separator the box
// shows (decimalChar): rounded to the tenth from its digits and held to
// -360..360; 0 for no number.
double PhaseAngleFromText(const QString& text, QChar decimalChar);
// The repeat count a run sends: the box's number brought into 1..99999, or
// nothing when the box holds text that is no number.
std::optional<QString> RepeatCountToSend(const QString& text);
// The trigger set-up commands in sending order.
QStringList TriggerCommands(const TriggerSettings& t, const QString& repeatCount, bool acqTrigHasPoints,
                            const ListSource& src);

// What a run shows in its window.
class ListRunView {
public:
    virtual ~ListRunView() = default;
    // Start/Run disabled and Stop enabled while running, the reverse after.
    virtual void setRunning(bool running) = 0;
    virtual void setStatus(const QString& text) = 0;
    // The output relay indicator after the run closed the relay.
    virtual void showOutputState() = 0;
};

class ListRunner {
public:
    static constexpr int PollIntervalMs = 500;

    explicit ListRunner(ListRunView* view = nullptr) : m_view(view) {}

    // Writes the lists with their trigger settings, starts the transient and
    // polls until the source is idle, the operator stops it or the link is
    // found down (the probe unanswered). Every refusal is shown in a warning
    // box. The list data must hold the grid's present contents.
    void run(ListTable& data, const ListSource& src, const ListSelections& sel, const TriggerSettings& trig);
    // Writes the lists without trigger settings and reports what the source
    // refused.
    void write(ListTable& data, const ListSource& src, const ListSelections& sel);
    // Asks a running transient to stop; the polling notices it within a pass.
    // Nothing of the run but its closing steps reaches the source after it.
    void requestStop();
    bool running() const { return m_running; }
    bool stopRequested() const { return m_stopRequested; }

private:
    void runList(const ListTable& data, const ListSource& src);
    void endRun();
    void status(const QString& text);

    ListRunView* m_view;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_operatorStop = false;  // the stop came from the operator
};

}  // namespace lists

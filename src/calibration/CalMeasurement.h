#pragma once
#include "CalEquipment.h"
#include "CalibrationAccess.h"
#include <QString>
#include <functional>
#include <optional>

// The measurement calibration run of one phase and quantity, without a
// window: the window supplies its reference boxes and reacts to the hooks.
namespace cal {

enum class MeasQuantity { Voltage = 0, Current = 1 };

struct MeasRunHooks {
    std::function<void(const QString&)> status;     // status bar text
    std::function<void(int)> progress;              // 0..100
    std::function<void(const QString&)> showReference;  // a DMM reference, "##0.000"
    std::function<void(bool)> busy;                 // hourglass on/off
};

// Completion polls ("*OPC?", one a second) before the run gives up on a
// source that never reports the end of its calibration cycle.
inline constexpr int MaxCompletionPolls = 120;
// What the status bar says of a run whose end the source never confirmed:
// nobody aborted it, and it is not known to have completed.
inline constexpr const char* NotConfirmedText =
    "Calibration sequence not confirmed: the AC source did not report the end of its calibration cycle.";

class MeasCalSession {
public:
    enum class Result {
        Refused,       // a message was shown; nothing was sent to the source
        Completed,     // the source calibrated; the window changed the coefficients
        Aborted,       // the operator aborted, or the link loss or the close stopped the run
        NotConfirmed,  // the source never reported the end of its calibration cycle
    };

    CalEquipmentRec equipment;
    MeasRunHooks hooks;

    // The run: reference (typed or from the DMM), unlock, calibration
    // command, the cycle wait with abort, "abort", new coefficient and the
    // source's own reading. Every run that reaches its end, an aborted one
    // included, sets changed(); a refused run or one the link loss ended
    // does not.
    Result run(int phase, MeasQuantity q, bool manual, const QString& typedReference);

    void requestAbort();
    bool abortRequested() const { return m_abort; }
    bool changed() const { return m_changed; }
    bool unlocked() const { return m_unlock.unlocked(); }
    // The window's close relocks: the shut-down owes the source no relock.
    void settleRelock() { m_unlock.settle(); }
    // After a run: the new coefficient (shortest text) and the read-back ("##0.000").
    QString coefficient() const { return m_coef; }
    QString readback() const { return m_readback; }

private:
    std::optional<double> reference(MeasQuantity q, bool manual, const QString& typed);
    bool calibrationDone();

    MeasurementUnlock m_unlock;
    bool m_inRun = false;  // a run is on the call stack
    bool m_abort = false;
    bool m_abortSent = false;  // the run's abort went out with the press
    bool m_changed = false;
    QString m_coef, m_readback;
};

// The coefficient of phase p and a quantity ("cal:meas:volt?"/"cal:meas:curr?",
// shortest decimal text; empty when no number came); a random number
// without a link.
QString ReadMeasCoefficient(int p, MeasQuantity q);
// The single-phase-mode current coefficient: ":sph" query from firmware
// 0.02 on, the single-output way with the phase-mode option, else none.
QString ReadSinglePhaseCoefficient(QString noneText);
// The source's own reading of phase p ("##0.000"; empty when no number
// came); the programmed value without a link.
QString ReadSourceReadback(int p, MeasQuantity q);

}  // namespace cal

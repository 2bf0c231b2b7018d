#pragma once
#include "Limits.h"
#include "MeasData.h"
#include "ProfileHooks.h"
#include "TableBoxes.h"
#include "Verdict.h"
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// The measurements of the equipment under test in a test-table window:
// scalar readings per phase, the voltage and current waveforms (with the
// advanced-features option), the voltage and current harmonics, the
// distortion verdict and the data file of the test frequency in use. The
// same procedures serve one measurement, a sweep over the power group's test
// frequencies and the measurement at the end of a run. No window: the window
// shows EutReadings and drives the buttons through EutAcquisitionView.
namespace tables {

// Everything the measurement page, the graphs and the spectrum grids show.
struct EutReadings {
    // As the data file keeps it: the scalar texts as shown, the waveform
    // record of each phase (N volts, N amperes, older values after) and the
    // spectra (index = order) with the first order of each that was not
    // measured.
    MeasDataRecord data;
    // A phase's spectra (the record's values) with the orders measured.
    Spectrum current(int phase) const
    {
        return SpectrumOf(data.currentSpectrum[size_t(phase)], data.currentMissingFrom[size_t(phase)]);
    }
    Spectrum voltage(int phase) const
    {
        return SpectrumOf(data.voltageSpectrum[size_t(phase)], data.voltageMissingFrom[size_t(phase)]);
    }
    int samplesPerChannel = 256;  // N of the last capture
    Verdict thd = Verdict::NoLimit;   // the current-distortion verdict
    PowerJudgement power;             // total VA, unbalance, power-factor limits
    std::optional<double> angleA;     // phase A's fundamental current angle, when a verdict asked for it
};

// The read-out of a number reply in the mask's format; "n/a" when the source
// gave none (no reply, a time-out, a reply that does not start with a
// number), so a missing reading never shows as a measured 0.
QString ReadingText(const QString& reply, const QString& mask);
// A read-out's number; nullopt for "n/a" or a text that is no number.
std::optional<double> ReadingValue(const QString& text);

// The current-distortion verdict of the readings' phases against the
// limits; thdRead false (no such reading in this mode or without the
// option): no phase has a reading, which is never a pass. The verdict and
// the limit it used go into the record.
void JudgeThd(EutReadings& readings, const DistortionLimits& limits, int phases, bool thdRead);

// Takes into the readings what a data-file read gave whole (a damaged block
// leaves that block of the readings as it was). The waveform's sample count
// follows the file's own frequency and the capture's sample interval.
void TakeStoredReadings(EutReadings& readings, const MeasDataRead& read, double periodUs);

class EutAcquisitionView : public virtual TableBoxes {
public:
    virtual ~EutAcquisitionView() = default;
    virtual void setStatus(const QString& text) { (void)text; }
    virtual void setBusy(bool busy) { (void)busy; }  // hourglass
    // An acquisition or a sweep is under way: the measuring buttons are
    // disabled; sweep: Abort is enabled.
    virtual void setAcquiring(bool acquiring, bool sweep) { (void)acquiring, (void)sweep; }
    // New readings to show (after each acquisition of a sweep too).
    virtual void showReadings(const EutReadings& readings, bool threePhase) { (void)readings, (void)threePhase; }
    // The peak-current read-out of a phase was reset.
    virtual void peakReset(int phase) { (void)phase; }
};

// Whether the group measures every entry of its sweep (a variable-frequency
// group with sweep entries).
bool SweepsFrequencies(const TestTableProfile& profile, int group);

class EutAcquisition {
public:
    EutAcquisition(ProfileBinding profile, EutReadings& readings, EutAcquisitionView* view = nullptr);

    // The limits the verdicts are judged against (the window reloads them).
    void setLimits(const DistortionLimits& limits);
    // Called in each measurement once the total power is known and before
    // the distortion is judged: the window loads the limits the profile
    // names for that total (setLimits).
    std::function<void()> limitsAfterPower;
    // Where the data files are written; empty: the Reports folder beside the program.
    QString dataFolder;

    // One complete measurement set at test-frequency entry freqIndex: the
    // data file of that frequency is replaced only when written whole. A set
    // the link did not carry to its end (lost or silent source) writes no
    // file, marks nothing measured and leaves the readings as they were.
    // Empty on success, else the reason (also shown to the operator). A
    // waveform that could not be captured keeps its old samples; the set is
    // still measured and written, and the capture's reason comes back.
    QString acquire(bool threePhase, int freqIndex);
    // The sweep over the group's test frequencies (or one measurement at
    // currentIndex for a group without a sweep). selectFrequency programs an
    // entry and returns the entry selected (the window's frequency handler).
    // The entry in use before the sweep is selected again at the end, by
    // restore when given (it puts the output back too), else by selectFrequency.
    QString autoAcquire(int group, int currentIndex, bool threePhase, const std::function<int(int)>& selectFrequency,
                        const std::function<void(int)>& restore = {});
    const ProfileBinding& profile() const { return m_profile; }
    // Empty when a measurement or a sweep may begin now, else why not
    // (another run holds the source, another exchange waits): each holds
    // the source from its first line to its last.
    static QString startRefusal();
    // Abort of a sweep (the operator's button); seen at the next settling wait.
    void requestAbort();
    bool acquiring() const { return m_acquiring; }
    // Clears the source's peak-current latch of every phase shown.
    void resetPeak(bool threePhase);

    // Entries measured since the last clear (a run start clears them), one
    // per entry of the profile's test-frequency list.
    QVector<bool> frequencyMeasured;
    void clearMeasured() { frequencyMeasured.fill(false); }

    // The power group and revision in use (for the profile's power verdicts).
    int group = 0;
    int revision = 0;
    int eutCategory = 0;  // the operator's EUT category (0 = A), where the profile shows one
    // Uniform in [0, 1): the simulated readings and noise without a link;
    // empty: the program's generator.
    std::function<double()> random;

    // The pieces of one measurement set, also on their own.
    // Scalar readings of one phase (0..2) into the readings' texts.
    void measureScalars(int phase);
    // The current (or voltage) spectrum of one phase; false when the reply
    // could not be read (reported).
    bool measureHarmonics(int phase, bool current);

private:
    QString acquireOnce(bool threePhase, int freqIndex);
    QString measureSet(bool threePhase, int freqIndex);
    // The set in progress must not count: the link is down, or an abort
    // came after it began (abortBefore: the abort flag as it began).
    bool cutShort(bool abortBefore) const;
    // Puts the readings back as they were before a measurement cut short;
    // the reason.
    QString notRecorded(const EutReadings& before);
    QString acquisitionErrorText(const QString& error) const;
    void say(const QString& text);
    double rnd();

    ProfileBinding m_profile;
    EutReadings& m_r;
    EutAcquisitionView* m_view;
    DistortionLimits m_limits;
    bool m_abort = false;
    bool m_acquiring = false;
    QString m_missing;  // the readings the last measurement did not get, named

    // The last capture of each quantity (4096 samples each).
};

}  // namespace tables

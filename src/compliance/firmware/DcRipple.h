#pragma once
#include <core/SourceTypes.h>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

// The DO-160 DC ripple test (section 18.3.1): a DC output of 14 V or 28 V
// with an AC ripple whose frequency sweeps a fixed list while its amplitude
// and shape change step by step. The test downloads its ripple waveforms,
// programs the source's frequency and voltage lists for the nominal voltage
// and equipment category, starts the list, polls it to completion and, when
// the window closes, puts the source's modes back.

class DcRippleView {
public:
    virtual ~DcRippleView() = default;
    virtual void setStatus(const QString& text) = 0;
    virtual void setProgress(int value, int maximum) = 0;
    virtual void setProgressText(const QString& text) = 0;
    virtual void setStartEnabled(bool on) = 0;
    virtual void setSettingsEnabled(bool on) = 0;
    virtual void setAbortEnabled(bool on) = 0;
    // The relay buttons and the output indicator for the relay's state.
    virtual void showRelay(bool closed) = 0;
    virtual void setBusyCursor(bool on) = 0;
};

class DcRippleTest {
public:
    explicit DcRippleTest(DcRippleView& view);

    // Selections of the window.
    bool nominal28 = true;   // "28 Vdc"; false: "14 Vdc"
    bool categoryB = false;  // "B"; false: "A(R), Z"
    std::array<bool, 3> phaseSet{true, false, false};
    std::array<bool, 3> phaseEnabled{true, true, true};

    bool testInProgress() const { return m_testInProgress; }
    bool abortRequested() const { return m_abortRequested; }
    int totalSeconds() const { return m_totalSeconds; }
    // 0: 28 V A(R)/Z, 1: 28 V B, 2: 14 V A(R)/Z, 3: 14 V B.
    int rippleCase() const;
    // The waveforms the window downloads, in download order.
    static QStringList DownloadNames();
    // The 2-cycle and 16-cycle ripple the lists of the selected voltage play.
    QString twoCycleName() const;
    QString sixteenCycleName() const;

    // The window's events.
    void load();      // once, when the window is created
    void activate();  // every activation
    void start();
    void abort();
    void outputOn();
    void outputOff();
    // The window asks to close; false keeps it open. During a run it asks
    // first, and `closeAgain` closes the window once the operator said Yes.
    // A close that ended the run inside one of its queries' waits is owed:
    // the window closes again once Start has returned (closeOwed), and its
    // closing steps go then.
    bool closing(std::function<void()> closeAgain);
    bool closeOwed() const { return m_closeOwed; }

    void ProgramRippleList();
    static QString FormatElapsed(qint32 seconds);

private:
    void DownloadRippleWaveforms();
    void ExecuteTest();
    void endRun(bool openTheRelay);
    void CheckSourceError();
    void openRelay();
    void ResetList();
    void RefreshOutputState();
    void showElapsed(qint32 elapsed);

    DcRippleView& m_view;
    bool m_abortRequested = false;
    bool m_testInProgress = false;
    // The operator said Yes to closing during the run.
    bool m_closeConfirmed = false;
    qint32 m_totalSeconds = 4500;
    std::optional<OutputMode> m_savedOutputMode;  // taken once, when the window loads
    QStringList m_downloaded;
    // Ended inside a query's wait: the closing steps (and the relay, after
    // Off) go out from the run once the query has ended; a close then closes
    // the window again.
    bool m_closingOwed = false;
    bool m_relayOwed = false;
    bool m_closeOwed = false;
    bool m_closingNow = false;  // a close is being taken
};

#pragma once
#include "FirmwareRun.h"
#include "Ms704Measurement.h"
#include "Ms704Selection.h"
#include <QMap>
#include <QStringList>
#include <functional>
#include <optional>

// The run of the advanced MIL-STD-704 window: the set-up from the selection
// record, EUT measurements before the first test and after the last (at
// each of 400, 360, 600 and 800 Hz for the variable-frequency groups), the
// frequency auto cycle of the tests that allow it, the source's test state
// polled with "ms704:stat?" and one measurement log line per countdown tick.
class Ms704Run : public FirmwareRun {
public:
    Ms704Run(Ms704Selection& selection, FirmwareRunView& view, Ms704Readings& readings);

    void rebuildTables() override;
    QString EstimateTestTime(const QDateTime& now) const override;
    // Takes one measurement at the selected test frequency (also "Update").
    QString AcquireEUTMeasurements(bool threePhase);
    // The auto cycle runs when it is ticked and the group varies its frequency.
    bool autoCycleOn() const;

    QString durationsPath;  // empty: MS704_Durations.ini in the program folder
    QString logPath;        // empty: Reports/MS704_Meas_Log.txt
    QString reportsFolder;  // empty: Reports beside the program
    std::function<double()> random;
    // The window shows the nominal frequency, the readings and the monitor.
    std::function<void(const QString&)> nominalText;
    // ... and the test frequency option the run selected.
    std::function<void()> testFreqSelected;
    std::function<void()> measured;
    // Told true when a measurement starts and false when it ends (the
    // window shows the busy pointer meanwhile).
    std::function<void(bool)> busy;
    std::function<void()> logged;

    Ms704MeasLog log;
    // The advanced selections the last run started with (its report's).
    std::optional<Ms704Selection> ranMs;
    // The measurements the last run took whole, by test-frequency index (the
    // latest at each): its report holds these and nothing else.
    QMap<int, Ms704Readings> ranMeasurements;

protected:
    void prepareSource() override;
    void runBox(int group, int index, int entry) override;
    void beforeTest() override;
    void afterTick() override;
    double tickSeconds() const override;
    qint64 estimateBox(int group, int index, int entry) const override;
    QString abortFailedText() const override;
    bool pollDone(int remaining) override;
    void finishRun(bool aborted) override;
    QString reportTestType() const override;
    void keepRanSelection() override;
    QString notWritten() const override;

private:
    void setNominal(double hz, const char* mask);
    // Selects the test frequency option `index` and shows it.
    void selectTestFreq(int index);
    Ms704Selection& m_ms;
    Ms704Readings& m_readings;
    int m_runFreqIndex = 2;
    float m_runFrequency = 400;
    bool m_autoCycle = false;
    QString m_command;
    QStringList m_notWritten;  // this run's data files and log that could not be written
};

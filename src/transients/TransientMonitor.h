#pragma once
#include <functional>

// Monitoring during a transient run: one measurement pass of the standard
// measurement window per call, with one data line in the monitor data file
// when the file number is not 0. The measurement subsystem installs its
// services when it registers its windows; until then monitoring takes
// nothing and no data file is opened.
namespace transient {

using MeasDataReader = std::function<void(int fileNo)>;
void SetMeasDataReader(MeasDataReader reader);
const MeasDataReader& MeasDataReaderInUse();

// What a transient run uses of the standard measurement window besides its
// measurement pass.
struct MonitorServices {
    // The measurement window's "log to file" box is ticked.
    std::function<bool()> logTicked;
    // Opens the monitor data file named by the standard log setting and
    // returns its number; 0 (after telling the operator) when it cannot.
    std::function<int()> openDataFile;
    std::function<void(int fileNo)> closeDataFile;
    // Enables or disables the measurement window's mode frame.
    std::function<void(bool enabled)> setModeFrameEnabled;
    // Shows the measurement window when it is not visible.
    std::function<void()> showMeasWindow;
};
void SetMonitorServices(MonitorServices services);
const MonitorServices& MonitorServicesInUse();

// Waits the given seconds on the program clock, window events processed;
// while monitoring, measurements follow each other back to back, body first,
// so at least one is taken even for a zero wait. Ends early when
// stopRequested says so. Returns the number of measurement passes taken.
// The wait is timed on the program's monotonic tick, so it also lasts the
// given time across midnight.
int WaitAndMonitor(double seconds, bool monitor, int fileNo, const std::function<bool()>& stopRequested);

} // namespace transient

// What a transient run uses of the standard measurement window: its
// measurement pass, its log box and mode frame, and the monitor data file
// that the run keeps open while it lasts.
#include "MeasurementState.h"
#include "MeasurementWindows.h"
#include "frmMeas.h"
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <transients/TransientMonitor.h>
#include <QCheckBox>
#include <QGroupBox>
#include <map>
#include <memory>

using namespace meas;

namespace {

std::map<int, std::unique_ptr<MeasurementLog>>& openFiles()
{
    static std::map<int, std::unique_ptr<MeasurementLog>> files;
    return files;
}

// The standard measurement window, opened as its menu item opens it when it
// is not there: through the window registry, so it stands behind the door
// and goes through the close path like any other (a close during the run
// waits for the run to unwind).
void openMeasWindow() { OpenRegisteredWindow(QStringLiteral("frmMeas")); }

frmMeas* measWindow()
{
    if (frmMeas* m = MeasurementWindow())
        return m;
    openMeasWindow();
    return MeasurementWindow();
}

int openMonitorFile()
{
    frmMeas* m = measWindow();
    if (!m)
        return 0;
    const StandardLogFile f = standardLogFile();
    // The file's lines keep the columns of its header while the run lasts.
    const LineForm form = m->lineForm();
    QStringList first;
    if (f.mode == FileMode::Overwrite)
        first << creationLine(programClock().now(), f.comment)
              << headerLine(headerColumns(form.columns, PhaseTag::Ph), form.separator);
    auto log = std::make_unique<MeasurementLog>();
    log->setForm(form);
    QString error;
    if (!log->open(f.fileName, f.mode, first, &error)) {
        dialogs().message(error + QStringLiteral("\r\nTrying to open or create measurement data log file\r\n")
                              + f.fileName
                              + QStringLiteral("\r\nLogging will be suspended till file is released\r\n"
                                               "or different path/file is selected."),
                          gAppTitle, MsgIcon::Critical);
        return 0;
    }
    int no = 1;
    while (openFiles().count(no))
        ++no;
    openFiles()[no] = std::move(log);
    return no;
}

}  // namespace

void InstallTransientMonitor()
{
    transient::SetMeasDataReader([](int fileNo) {
        frmMeas* m = measWindow();
        if (!m)
            return;
        const auto it = openFiles().find(fileNo);
        m->MeasData(it == openFiles().end() ? nullptr : it->second.get());
    });
    transient::MonitorServices s;
    s.logTicked = [] {
        frmMeas* m = MeasurementWindow();
        return m && m->chkLog->isChecked();
    };
    s.openDataFile = openMonitorFile;
    s.closeDataFile = [](int fileNo) { openFiles().erase(fileNo); };
    s.setModeFrameEnabled = [](bool on) {
        if (frmMeas* m = MeasurementWindow())
            m->fraMode->setEnabled(on);
    };
    s.showMeasWindow = [] {
        frmMeas* m = MeasurementWindow();
        if (!m || !m->isVisible())
            openMeasWindow();
    };
    transient::SetMonitorServices(std::move(s));
}

#include <QApplication>
#include <mainwindow/frmMain.h>
#include <measurement/MeasurementWindows.h>
#include <waveforms/WaveformWindows.h>
#include <transients/TransientsWindows.h>
#include <reports/ReportsWindows.h>
#include <compliance/iec/IecWindows.h>
#include <measurement/TraceWindows.h>
#include <calibration/CalibrationWindows.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/tables/TableWindows.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torvimo");
    RegisterWaveformWindows();
    RegisterTransientsWindows();
    RegisterMeasurementWindows();
    RegisterReportsWindows();
    RegisterIecWindows();
    RegisterTraceWindows();
    RegisterCalibrationWindows();
    RegisterFirmwareTestWindows();
    RegisterTableWindows();
    frmMain w;
    if (!w.FormLoad(QApplication::arguments()))
        return 0;
    w.show();
    EndProgramWithMainWindow(w);
    return app.exec();
}

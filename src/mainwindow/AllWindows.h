#pragma once
// Registers the openers of every window the menus open. Header only: a
// program that calls it links every subsystem library.
#include <calibration/CalibrationWindows.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/tables/TableWindows.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <reports/ReportsWindows.h>
#include <transients/TransientsWindows.h>
#include <waveforms/WaveformWindows.h>

inline void RegisterAllWindows()
{
    RegisterWaveformWindows();
    RegisterTransientsWindows();
    RegisterMeasurementWindows();
    RegisterReportsWindows();
    RegisterIecWindows();
    RegisterTraceWindows();
    RegisterCalibrationWindows();
    RegisterFirmwareTestWindows();
    RegisterTableWindows();
    RegisterSwitchingWindows();
}

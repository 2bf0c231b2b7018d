#pragma once
#include <core/NumberEntry.h>
#include <QString>
#include <array>

// The calibration equipment of one window and its per-user settings
// section "Calibration Equipment" (application name = program name).
// Slots: 0 voltage DMM, 1 current DMM, 2 current shunt, 3 resistive load.
struct CalEquipmentRec {
    std::array<int, 4> Address{};
    std::array<QString, 4> Make, Model, Serial, CalDate;
    QString ShuntFactor;
    QString CalTechnician;
};

namespace cal {

inline constexpr const char* kEquipmentSection = "Calibration Equipment";
// Shunt factor defaults of the two windows that keep it.
inline constexpr const char* kDataWindowShuntDefault = "0.100";
inline constexpr const char* kMeasWindowShuntDefault = "1.000000";

// The shunt factor box of both windows: the current shunt's resistance in
// ohms, above 0, read in the workstation's notation; the settings keep it
// with ".".
EntryRule ShuntFactorRule();

// Slot headings and field words of the file and the printed report.
QString EquipmentSlotHeading(int slot);  // "DMM1:", "DMM2:", "Current Shunt:", "Resistive Load:"
// "Make = m, Model = m, Serial no. = s, Cal Due Date = d" of a slot.
QString EquipmentLine(const CalEquipmentRec& r, int slot);

// Calibration data window: technician, make/model/serial/date of the four
// slots and the shunt factor (default "0.100"); addresses untouched.
void LoadCalEquipmentList(CalEquipmentRec& r);
// Writes the same keys; false (after the "E1048" box) when the store fails.
bool SaveCalEquipmentList(const CalEquipmentRec& r);

// Measurement calibration window: DMM addresses 0 and 1 (defaults 4 and 5)
// and the shunt factor (default "1.000000"). A stored address that is no
// whole number shows "E1047" and the field keeps its value.
void LoadCalEquipment(CalEquipmentRec& r);
bool SaveCalEquipment(const CalEquipmentRec& r);

}  // namespace cal

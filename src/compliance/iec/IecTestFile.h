#pragma once
#include "IecTables.h"
#include <QString>

// EN 61000-4-11 test files (.411): INI files holding the dip and variation
// tables, the shared sequence values, the pre-test choice, the user data and
// the nominal voltage and frequency.

// What a test file holds besides the tables (the window's entry texts).
struct IecFileSettings {
    bool includePeak = false;   // [Pretest] IncludePeak
    QString preTestDelay;       // [Pretest] Delay (txtPreTest)
    QString testedBy, site, eut, comment;  // [UserData]
    QString nominalVoltage, nominalFrequency;  // [Nominal] Volt_RMS, Frequency
};

// What reading gives. Texts left empty (user data, and the pre-test delay
// when reading stopped before it) and includePeak false leave the window's
// controls as they are.
struct IecFileRead {
    bool ok = true;
    QString error;            // a value that could not be read; reading stopped there
    IecFileSettings settings;
    bool nominalMissing = false;  // Volt_RMS or Frequency was -1 or missing
};

inline constexpr const char* kIecSection = "IEC-1000-4-11";

// Reads the file into the tables, applying the defaults and the ranges;
// dip rows 0 to 99 and variation rows 0 and 1 whatever SeqNumberDips says.
// Numbers are written with "." and read with "." or ",", so a file reads
// back on a workstation of either notation; the nominal texts come back in
// the workstation's.
IecFileRead LoadIecTestFile(const QString& path, IecTestTables& t);
// The note shown after reading.
QString NominalNoteText(bool nominalMissing);

// Writes the tables (the dip rows in use, variation rows 0 and 1) and the
// settings into the file, keeping every other line it holds. Whole or not at
// all; false and a message when it cannot be written.
bool SaveIecTestFile(const QString& path, const IecTestTables& t, const IecFileSettings& s, QString* error = nullptr);

// The companion user-data file of a test file: the name's last four
// characters (".411" for a test file) replaced by ".411_User".
QString CompanionUserFile(const QString& testFile);

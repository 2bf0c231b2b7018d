#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Command trace files of the bus monitor: a four-line header that names the
// program and the source, then the chosen trace lines; lines end with CR LF.

// Kinds of trace file.
enum TraceFileKind {
    TraceAll = 0,           // every line
    TraceRepliesOnly = 1,   // lines holding "<" (replies are "<-- reply")
    TraceCommandsOnly = 2,  // lines holding no "<"
};

// The title line 4 of the header carries for a kind.
QString TraceFileTitle(int kind);

// Places items in print zones of 14 columns (columns 1, 15, 29, ...): each
// item after the first starts at the first zone start past the end of the
// one before, with at least one blank between them.
QString PrintZones(const QStringList& items);

// The whole text of a trace file: header (gAppTitle, gAppVersion, gModelName,
// gSerialNumber, gFirmwareRev, gFirmwarePartNumber, the date and time of
// `when`) and the lines the kind selects.
QString TraceFileText(const QStringList& lines, int kind, const QDateTime& when);

// Writes the file whole or not at all: a failure shows "Error <n>: <text>" in
// an information box captioned gAppTitle, leaves any earlier file of that
// name as it was and gives false. `when` defaults to the program clock's now.
bool WriteTraceFile(const QString& name, int kind, const QStringList& lines,
                    const QDateTime& when = QDateTime());

// Asks for the name of a trace file with the Save As dialog, starting from
// `name` ("*.txt" when empty); ".txt" is added when the chosen name holds no
// "." at all; an existing file needs the operator's consent to overwrite.
// `chosen` gets the accepted name once the dialog has closed; cancelling
// calls nothing.
void GetTraceFileName(const QString& name, std::function<void(const QString&)> chosen);

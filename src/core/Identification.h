#pragma once
#include "SourceTypes.h"
#include <QString>

// Opens a link and asks the source who it is. Returns the model index (0..12
// or 100) or -1; text holds the message for the operator either way.
// RS-232: portOrAddress = COM port, baudOrBoard = baud index;
// GPIB: portOrAddress = GPIB address, baudOrBoard = board;
// LAN: portOrAddress = TCP port, text = IP address on entry.
int InitInterface(LinkKind linkType, qint32 portOrAddress, int baudOrBoard, QString& text);
// The serial number of an identification reply; sets gFirmwareRev and
// gFirmwarePartNumber.
QString ParseIdn(const QString& idn);
// The serial number of an identification reply alone (ParseIdn's rule,
// nothing set).
QString IdnSerialNumber(const QString& idn);
// The model index a reply names, or -1.
int IdentifyModel(const QString& reply, const QString& serialNumber);
// True on a double-byte character set workstation.
bool IsDbcsSystem();
// Baud rate of a baud index 0..6.
int BaudRateOf(int index);

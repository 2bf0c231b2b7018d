#pragma once
#include "SourceTypes.h"
#include <QByteArray>
#include <QString>

class LanLink;

// Reply time-out of the LAN receive procedures, ms; 0 means 10000.
extern qint32 gLanTimeout;
extern qint32 gWaitStart;

// Sends the command followed by LF, then lets pending window events run once.
// False when nothing was sent: the program is closing, or the connection is
// gone (reported once, see ReportLinkLost; later sends fail silently).
bool LanSend(LanLink& socket, const QString& cmd);
// Waits for a complete text reply; empty when not connected or on failure.
// A connection that goes away meanwhile ends the wait and is reported once.
// `arrived`, when given, tells whether any bytes came (an empty line is an
// answer, nothing at all is not).
QString LanReceive(LanLink& socket, bool* arrived = nullptr);
// The bytes that have arrived once any have; throws RuntimeError 999 when
// none arrive in time.
QByteArray LanReceiveBinary(LanLink& socket);
// Sets gLanTimeout, ms.
void SetLanTimeout(int ms);
// "Connection Status: Connected"; a state outside the list is named unknown.
QString LanStateText(LanState state);
QString LanStateText(LanLink& socket);
// Wait in ms without window events (the thread sleeps; no busy loop).
void WaitMs(qint32 ms);

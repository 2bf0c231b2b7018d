#pragma once
#include "SourceTypes.h"
#include <QByteArray>
#include <QString>
#include <functional>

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
// A reply that comes after its query gave up is dropped, never taken for a
// later query's (see LanLink::dropLateReplies); `late`, when given, tells
// how many such replies this wait dropped.
QString LanReceive(LanLink& socket, bool* arrived = nullptr, int* late = nullptr);
// The wait for a connect in progress: up to LanConnectPolls polls
// LanConnectPollMs apart, window events running before the state is asked
// at each, so a connect is never given up while it is under way.
// afterPoll(n) runs after poll n (1..100). True once connected.
constexpr int LanConnectPolls = 100;
constexpr int LanConnectPollMs = 100;
bool AwaitLanConnection(LanLink& socket, const std::function<void(int poll)>& afterPoll = {});
// Sets gLanTimeout, ms.
void SetLanTimeout(int ms);
// "Connection Status: Connected"; a state outside the list is named unknown.
QString LanStateText(LanState state);
QString LanStateText(LanLink& socket);
// Wait in ms without window events (the thread sleeps; no busy loop).
void WaitMs(qint32 ms);

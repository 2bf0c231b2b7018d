#pragma once
#include <functional>

// When a message box of Qt's dialog service leaves its caller going on at
// once (shown modal, without an event loop of its own): the program asks
// this of a box another part shows beside a run, whose waits the box would
// otherwise hold up. Empty: every box has its loop.
void SetMessagesWithoutLoop(std::function<bool()> when);

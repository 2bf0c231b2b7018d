#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reading the trace of a digital storage oscilloscope on the GPIB bus into
// the shared waveform buffer.
//
// The scope answers "WAVE:DATA?" with a definite-length block: "#8", eight
// length digits, then one unsigned byte per sample. 2000 samples make one
// trace; they are turned into the 1024 points of gWaveData as 16 blocks of
// 125 samples giving 64 points each.

namespace dso {
constexpr int HeaderBytes = 10;    // "#8" and eight digits
constexpr int Samples = 2000;
constexpr int Points = 1024;
constexpr int BlockSamples = 125;
constexpr int BlockPoints = 64;
constexpr int ReplyBuffer = 4012;  // what one read takes at most
}

// Why a reply of received bytes cannot be used as a trace, or "" when it can:
// the header must be "#8" with eight digits giving exactly 2000 bytes, and
// all 2000 must have arrived.
QString CheckDsoBlock(const QByteArray& reply, qint64 received);

// The 64 points of one block of 125 samples. Sample s scaled to 16 * s is
// spread over 256 steps towards the next sample's side (the steps go on along
// the slope from the sample before it); every 500th step of the block becomes
// a point: point m is step 500 * m, that is
//   h + (h - p) * k / 256 rounded down, h = 16 * sample[j], p = 16 * sample[j - 1],
//   j = 500 * m / 256, k = 500 * m mod 256,
// clamped to 0..4095 and scaled to v / 2048 - 1.
void ConvertDsoBlock(const quint8* samples, float* points);

// Asks the scope at gScopeAddress on board gGpibBoard for its trace and puts
// it in gWaveData[0..1023], showing the progress window meanwhile and hiding
// it at the end. Driver errors and replies that are no complete trace are
// shown in a message box and leave gWaveData as it was. True when gWaveData
// now holds the trace.
bool ReadDsoWaveform();

#pragma once
#include <QByteArray>
#include <QString>
#include <optional>
#include <QVector>

// Numbers on the border between the source ("." always) and the operator
// (the workstation's separator).

// The value formatted with a fixed mask and "." as decimal point.
QString FormatForInstrument(double value, const QString& mask);
// Typed text read by the workstation's rules (its decimal character, no digit
// grouping); false and 0 on failure.
bool TryParseSingle(const QString& text, float& value);
float ParseSingle(const QString& text);
double ParseDouble(const QString& text);
// One big-endian single of a measurement array: four raw bytes (hexFlag 0)
// or eight hexadecimal digits (either case). 0 when the text is too short or
// a hexadecimal text holds a character that is no hexadecimal digit.
float InstrFloatToSingle(const QByteArray& text, int hexFlag);

// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);
// Root-mean-square of points 0..n after scaling; 0 when n is below 0.
float CalcRms(float scale, int n, const float* points);
// The same over a vector; n is limited to the vector's last index.
float CalcRms(float scale, int n, const QVector<float>& points);
// The part of a path after its last backslash (or forward slash).
QString FileNameOf(const QString& path);
// The leading number of a source reply ("." decimal point, 0 when none).
double ReplyValue(const QString& reply);
// Whether a keyword reply ("IDLE", "BUSY", "RST") begins with the keyword,
// read as a source may write it: blanks and line ends around it, any case.
bool ReplyIsKeyword(const QString& reply, QLatin1StringView keyword);
// Whether a keyword reply holds the keyword anywhere (a mode reply such as
// "ACDC" or "FIX+3"), in any case.
bool ReplyHoldsKeyword(const QString& reply, QLatin1StringView keyword);
// An on/off reply ("outp?", a display or protection state): the keyword ON
// or OFF, or a number in any form that is on when it is not zero. Nothing
// for a reply that is neither.
std::optional<bool> ReplySwitch(const QString& reply);
// Whether a number reply, in any form ("1995.0", "+1.995000E+03",
// " 01995"), has the value; false for a reply that is no number.
bool ReplyValueIs(const QString& reply, double value);
// Whether one field of a flag list ("*opt?") is set: a number in any form
// that is not zero, or any other text (what is not a zero is no absent
// option).
bool ReplyFieldIsSet(const QString& field);
// The slew limit a source answers for "max": 9.9E+37, or more.
inline constexpr double ReplySlewMax = 9.9e37;
// Whether a list item stands for "max": the word MAX (any case) or a value
// at the slew limit, however the number is written.
bool ReplyIsMaxMarker(const QString& item);
// The leading number of a reply, or nothing when the reply does not start
// with a number (a garbled reply sets no value).
std::optional<double> ReplyNumber(const QString& reply);
// True when a reply to "*OPC?" reports the operation complete: the number 1,
// however the source writes it ("1", "+1", "1.0").
bool OperationCompleteReply(const QString& reply);
// Records the workstation's decimal separator in gDecimalChar and the
// export column separator in gFieldSeparator.
void GetDecimalSeparator();

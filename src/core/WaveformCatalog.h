#pragma once
#include <QString>
#include <optional>

// The source's waveform catalog and the waveform download.
void QueryWaveformCatalog(int modelIndex);
void ClearWaveformNames(int first, int last);
// Who reads the source's errors about the data message: the download at
// once (a refusal then makes it fail), or its caller after a pause of its
// own.
enum class DataErrorRead { Here, ByCaller };
// Sends points 0..lastIndex as the waveform name; false when the source
// refused the register (or, read here, the data) or the transfer failed.
// `defined`, when given, is set once the source took the register: it then
// holds the name, whole or not (a transfer stopped after it), and the
// caller that deletes what it downloaded deletes that one too.
bool DownloadWaveform(const QString& name, int lastIndex, const float* data,
                      DataErrorRead dataErrors = DataErrorRead::Here, bool* defined = nullptr);
bool UseAsciiDownload();
// The check of a name the operator typed: a capital A-Z first, and nothing
// that could end or split the command it goes into. False after a box
// saying why.
bool IsValidWaveformName(const QString& name);
// What keeps a name out of a command: empty, or a character that ends or
// splits it (";", ",", quotes, blanks, line ends and other control
// characters); nullopt when it may be sent. The download's only check.
std::optional<QString> WaveformCommandProblem(const QString& name);
// The test libraries' stricter rule, without a box: a letter first, then
// letters, digits and underscores only, at most 12 characters.
// anyCase: a small letter first passes as its capital does (the source takes
// a register name in either case, as the test libraries list them).
std::optional<QString> WaveformNameProblem(const QString& name, bool anyCase = false);
// The phases the per-phase read-backs visit: 0 alone in single phase, else
// 0..2 (0 and 2 on a split-phase source).
QList<int> PhasesInUse(int modelIndex);

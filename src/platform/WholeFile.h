#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Files the program saves are written whole or not at all: the bytes go
// unbuffered into a temporary file beside the target, and only once every
// byte is known to have reached it is that file renamed over the old one.
// (A buffered save file can fail at its last flush without noticing, and a
// cut-short file would then replace the old one.)
// Returns the reason when the file could not be written; the old file, if
// any, is then left as it was. directWriteFallback: where no temporary file
// can be made beside the target (a folder the user cannot write to), the
// target itself is written in place.
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes, bool directWriteFallback = false);

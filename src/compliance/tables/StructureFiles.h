#pragma once
#include <functional>
#include "SequenceGrid.h"
#include <QString>
#include <optional>

// Reading and writing the INI layouts of structure tables and test
// sequences. Every INI access goes through the platform's profile layer.
namespace tables {

// A load result: the value, or the reason it failed.
template <class T>
struct Loaded {
    std::optional<T> value;
    QString error;
    explicit operator bool() const { return value.has_value(); }
};

// Header-driven value formats of the step columns.
enum class ValueFormat : int {
    Dwell = 0,    // header exactly "Dwell"
    Slew = 1,     // header containing "slew" in any case
    Text = 2,     // header exactly "Comment" or "Description"
    Number = 3,   // any other header
};
ValueFormat FormatOfHeader(const QString& header);

// File text -> the text shown in the grid (decimalChar = the workstation's
// separator). Numbers get the display decimals (Dwell and slew 4, others 1);
// a Dwell is always shown as the number its text begins with (0 for none),
// other text that is not wholly a number is kept as it is.
QString DisplayValue(ValueFormat format, const QString& fileText, QChar decimalChar);
// Grid text -> file text ("." decimal point). Numbers get the file's
// decimals (Dwell 4, slew 3, others 1); "MAX" in a slew column and any text
// that is not wholly a number are kept as typed.
QString FileValue(ValueFormat format, const QString& cellText, QChar decimalChar);

// A structure table; a missing file or more than maxColumns columns is an error.
// firstColumn 0 also reads the corner cell over the row numbers (Header0, ColWidth0).
Loaded<StructureTable> LoadStructureTable(const QString& path, int maxColumns = 12, int firstColumn = 1);

// A test sequence; a missing file or more than maxColumns columns is an error.
// freqMask: the mask of the "Freq" cells (an empty cell shows 0); empty: as any number.
// record, when set, is told each step (1..count) before it is read or written.
using RecordProgress = std::function<void(int record, int count)>;
Loaded<SequenceGrid> LoadSequenceFile(const QString& path, QChar decimalChar, int maxColumns = 25,
                                      const QString& freqMask = {}, const RecordProgress& record = {});

// Writes a sequence whole: into a temporary copy of the file, which then
// replaces it. Keys the sequence does not set stay as they were. Returns
// the error text, nullopt on success (the old file is untouched on failure).
// freqMask: as the loader's; the "Freq" cells are written with its decimals,
// so a frequency is stored as it was shown and sent.
std::optional<QString> SaveSequenceFile(const QString& path, const SequenceGrid& sequence,
                                        QChar decimalChar, const QString& freqMask = {},
                                        const RecordProgress& record = {});

}  // namespace tables

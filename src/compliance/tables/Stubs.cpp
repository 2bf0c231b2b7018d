// Placeholders while the file, check and verdict layers are written.
#include "Limits.h"
#include "MeasData.h"
#include "PreRun.h"
#include "SequenceModel.h"
#include "StructureFiles.h"
#include "Waveforms.h"

namespace tables {






// Leaves the record as it was passed in.
void MeasDataRecord::normalise(const MeasDataLayout&) {}
// Empty whatever the channel arguments are, so a caller must check the size before indexing.
QVector<float> MeasDataRecord::voltageSamples(int, int) const { return {}; }
QVector<float> MeasDataRecord::currentSamples(int, int) const { return {}; }
QByteArray MeasDataText(const MeasDataRecord&, const MeasDataLayout&) { return {}; }
// Returns a text on every call and writes no file.
std::optional<QString> WriteMeasDataFile(const QString&, const MeasDataRecord&, const MeasDataLayout&) { return QStringLiteral("not built"); }
// Gives a default-constructed result without opening the path.
MeasDataRead ReadMeasDataFile(const QString&, const MeasDataLayout&, MeasBlocks) { return {}; }
MeasDataRead ParseMeasData(const QByteArray&, const MeasDataLayout&, MeasBlocks) { return {}; }
// The count is fixed at 256 and depends on neither argument.
int StoredSamplesPerChannel(const MeasDataRecord&, double) { return 256; }

}  // namespace tables

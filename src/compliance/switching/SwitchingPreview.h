#pragma once
#include "SwitchingList.h"
#include <core/SourceTypes.h>
#include <QString>
#include <utility>

class PlotView;

// The preview graph of one transient: voltage over milliseconds, the time
// axis labelled every 10 ms from -20 ms, a fixed voltage scale.

namespace switching {

inline constexpr int kPreviewPoints = 5200;

// "Transient Type N = " and the type number, or for 0 the test file's name.
QString PreviewTitle(int titleNumber, const QString& testFile);
// The voltage scale for the nominal voltage v: 0 to 1.1 v in the AC modes,
// -|1.1 v| to +|1.1 v| in DC mode.
std::pair<double, double> PreviewRange(OutputMode mode, float v);
// Resets the graph and sets up the frame; no data.
void DrawPreviewGraph(PlotView& graph, const QString& title, int points, double yMin, double yMax);
// The samples as the graph's data (one block), then a redraw.
void SetGraphData(PlotView& graph, const PreviewSamples& samples);

}  // namespace switching

#pragma once
#include "TraceState.h"
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;
class PlotView;

// Printing of the trace window: the graph, or the held samples as a table.

// The pages of the sample table: the title and the maker's line on the
// first page, the two column-heading lines on every page, and rows of four
// cells ("0000" index, the value "##0.000") with 58 rows a page.
QList<QStringList> TraceTablePages(const TraceState& st, std::optional<TraceParam> p, bool dcMode,
                                   const QString& manufacturer);

// Prints pages of text lines in a fixed-width font within the program's
// usual margins (half an inch at the sides, an inch at top and bottom),
// smaller when the face would not fit them; false when the printer could
// not be started.
bool PrintTextPages(QPrinter& printer, const QList<QStringList>& pages, QString* error = nullptr);

// Prints the graph with the print settings of the waveform graphs (white
// background and black text with value 4, black lines with value 4 or
// without colour printing, black and white with value 1, a border with
// value 2) and puts the screen colours back afterwards.
bool PrintTraceGraph(PlotView& view, QPrinter& printer, int printMode, QString* error = nullptr);

// Asks the operator for the printer (pages and a selection are not
// offered), through the one dialog way; `done` gets false when cancelled.
// Tests put in a chooser of their own, which answers at once; empty, the
// print dialog is shown.
using PrinterChooser = std::function<bool(QPrinter&, QWidget*)>;
PrinterChooser& TracePrinterChooser();
void ChooseTracePrinter(std::shared_ptr<QPrinter> printer, QWidget* parent, std::function<void(bool)> done);

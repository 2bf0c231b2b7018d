#pragma once
#include "GridPrint.h"
#include "StepGrid.h"
#include <QChar>
#include <QString>
#include <optional>

class QPrinter;

// Checks of the transient editor's step cells before a run, and the printed
// transient list report of the step grid.

namespace steps {

struct ValidationContext {
    bool dcMode = false;
    bool absolute = true;
    QString vNomText = QStringLiteral("120.0");
    QString fNomText = QStringLiteral("60.0");
    bool cycles = false;
    float freqMin = 45, freqMax = 1200;
    float acVoltHigh = 300;
    // Highest voltage of the range in force for the output mode (AC limit in
    // AC and AC+DC, DC limit in DC); DC voltages go from -limit to limit.
    float rangeVoltLimit = 150;
    QChar decimalChar = QLatin1Char('.');

    // Output mode, source limits and decimal separator from the shared state.
    static ValidationContext fromSourceState();
};

// Checks one cell, correcting a missing or out-of-range entry in place;
// returns the message that tells the operator what was changed, or empty
// text. Column 1 records the row's type and lays the row out for it, so a
// row's type column must be checked before its other columns.
QString ValidateTransientList(StepGrid& grid, const ValidationContext& ctx, int row, int column);

// Checks every cell, row by row from row 1 and within a row column by
// column, as a run does before it starts; the first message, or empty text
// when every cell passed.
QString ValidateStepGrid(StepGrid& grid, const ValidationContext& ctx);

// What a number cell of the grid takes: a number within min..max, shown with
// the column's decimals; Repeat takes whole numbers only.
struct StepCellRule {
    int decimals = 2;
    float min = 0;
    float max = 0;
    bool whole = false;
};
// The rule of the Time, Voltage, Freq., Repeat and start-phase columns;
// nullopt for the drop-down columns (Type, Waveform).
std::optional<StepCellRule> StepCellRuleOf(int column, const ValidationContext& ctx);
// The text a cell shows for an entry its rule takes, in the column's format;
// nullopt when the rule does not take it.
std::optional<QString> StepCellEntry(const QString& text, const StepCellRule& rule, QChar decimalChar);
// Why the rule does not take an entry (no number, not whole, out of range);
// empty when it does.
QString StepCellRefusal(const QString& text, const StepCellRule& rule, QChar decimalChar);

// Before a run sends anything: every cell of rows first..last that the
// row's type uses must be what its column takes. The message for the first
// that is not names row, column, value and what the column takes; empty
// text when all are.
QString CheckStepCells(const StepGrid& grid, const ValidationContext& ctx, int first, int last);

// The report's text parts: the comment box, the grid label's caption
// ("T&ransient List: <NEW>"), the data entry mode line.
struct ReportTexts {
    QString comment;
    QString gridCaption;
    QString title;
};
// The title line of the print command.
QString ReportTitle(bool dcMode, bool absolute, float vNom, float fNom, QChar decimalChar);
// Prints the grid's column headers and rows 1..lastRow (the area holding
// data) on the printer; empty text, or the failure's description, which is
// also shown in an information box. *pages receives what went on each page.
QString PrintTransientListReport(QPrinter& printer, const TableStepGrid& grid, int lastRow, const ReportTexts& texts,
                                 QList<gridprint::Page>* pages = nullptr);

}  // namespace steps

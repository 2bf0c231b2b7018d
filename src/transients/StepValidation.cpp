/*
 * Checks the step grid before a run in two ways and prints it as a report. ValidateStepGrid walks
 * the cells and writes corrections into the grid, going through ValidateTransientList to the time,
 * voltage and frequency checks, which depend on the row type that the Type column recorded just
 * before. CheckStepCells changes nothing: it takes each row's type from the cell text and judges
 * used cells by the rules of StepCellRuleOf, through the same acceptCell that serves StepCellEntry
 * and StepCellRefusal. Limits, units and the decimal character arrive in a ValidationContext.
 */
#include "StepValidation.h"
#include <reports/ReportHelpers.h>
#include <core/LineEnds.h>
#include "GridPrint.h"
#include <core/NumberEntry.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QLocale>
#include <cmath>
#include <QPrinter>
#include <QTableWidget>

namespace steps {

namespace {

// Puts the two lines under a fixed heading. Callers test the result with isEmpty(), so this text
// is also the signal that a cell was refused.
QString message(const QString& a, const QString& b)
{
    return QStringLiteral("Transient Step program error.") + CrLf + a + CrLf + b;
}

// A number as BASIC's Str writes it: a blank in the place of the sign of a
// number that is not negative, "." as decimal point.
QString basicStr(float v)
{
    // The point is fixed here, whatever decimal character the grid uses; 45 comes out as " 45" and
    // -5 as "-5".
    const QString t = numtext::shortestText(v, QLatin1Char('.'));
    return v < 0 ? t : QLatin1Char(' ') + t;
}

// The numbers passed in are StepType values, for example 2 for VStep and 8 for VFStep, so
// renumbering the enum means changing the lists at every call.
bool isAnyOf(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// Uses the type recorded for the row, so column 1 must have been checked first. A row of type 0
// passes with its time cell left as it is.
QString checkTime(StepGrid& g, const ValidationContext& c, int row, const QString& text, float value)
{
    if (g.rowType(row) <= 0)
        return QString();
    // The replacement texts are built with the grid's decimal character, so that they read back
    // like typed entries: "1.000" for cycles and "0.001" for a time, or "1,000" and "0,001" with a
    // comma.
    const QString one = QStringLiteral("1") + c.decimalChar + QStringLiteral("000");
    const QString minimum = numtext::formatMask(MinStepTime, QStringLiteral("0.###"), c.decimalChar);
    const QString ms = numtext::shortestText(MinStepTime * 1000.0f, QLatin1Char('.'));
    const QString r = QString::number(row);
    // The blank test stands before the minimum test so that a blank cell gets the message about a
    // missing entry and not the one about a value that is too small.
    if (text.trimmed().isEmpty()) {
        if (c.cycles) {
            g.setText(row, col::Time, one);
            return message("You must provide the number of cycles for entry " + r + ".", "Cycles field set to one.");
        }
        g.setText(row, col::Time, minimum);
        return message("You must provide a Duration time value for entry " + r + ".", "Duration time set to minimum.");
    }
    if (value < MinStepTime) {
        if (c.cycles) {
            g.setText(row, col::Time, one);
            return message("Cycles value for entry " + r + " must be at least ", ms + " ms. Cycles field set to one.");
        }
        g.setText(row, col::Time, minimum);
        return message("Duration time value for entry " + r + " must be at least ",
                       ms + " ms. Duration time set to minimum.");
    }
    return QString();
}

QString checkVolt(StepGrid& g, const ValidationContext& c, int row, const QString& text, float value)
{
    // The types that set a voltage: VStep, VSurgeSag, VSweep, VFStep and VFSweep. For the others,
    // VDrop included, a leftover text is erased without a message.
    if (!isAnyOf(g.rowType(row), {2, 3, 4, 8, 9})) {
        g.setText(row, col::Volt, QString());
        return QString();
    }
    // In relative mode the cell holds percent of the nominal voltage, while the limit below is in
    // volts. With 120 V nominal, an entry of 300 becomes 360 V, which exceeds a limit of 300 and
    // is set back to 100.0 %.
    if (!c.absolute)
        value = value * ParseSingle(c.vNomText) * 0.01f;
    const QString r = QString::number(row);
    if (text.trimmed().isEmpty()) {
        g.setText(row, col::Volt, QStringLiteral("0") + c.decimalChar + QStringLiteral("0"));
        return message("You must provide a Voltage value for entry " + r + ".", "Voltage set to 0 Volt.");
    }
    // The magnitude is compared because DC voltages may be negative; a value exactly at the limit
    // passes.
    if (std::fabs(value) > c.acVoltHigh) {
        if (c.absolute) {
            g.setText(row, col::Volt, QStringLiteral("0") + c.decimalChar + QStringLiteral("0"));
            return message("Voltage for entry " + r + " exceeds high range limit.", "Voltage set to 0 Volt.");
        }
        g.setText(row, col::Volt, QStringLiteral("100") + c.decimalChar + QStringLiteral("0"));
        return message("Voltage for entry " + r + " exceeds high range limit.", "Voltage set to 100 % of Vnom.");
    }
    return QString();
}

QString checkFreq(StepGrid& g, const ValidationContext& c, int row, const QString& text, float value)
{
    // In DC this returns before the type test, so the frequency cell is neither checked nor
    // erased.
    if (c.dcMode)
        return QString();
    if (!isAnyOf(g.rowType(row), {5, 6, 7, 8, 9})) {
        g.setText(row, col::Freq, QString());
        return QString();
    }
    // Converts percent of the nominal frequency to Hz, the unit of freqMin and freqMax: 50 at a
    // nominal 60 Hz is judged as 30 Hz.
    if (!c.absolute)
        value = value * ParseSingle(c.fNomText) * 0.01f;
    const QString r = QString::number(row);
    if (text.trimmed().isEmpty()) {
        if (c.absolute) {
            g.setText(row, col::Freq, QStringLiteral("60") + c.decimalChar + QStringLiteral("00"));
            return message("You must provide a Frequency value for entry " + r + ".", "Frequency set to 60 Hz.");
        }
        g.setText(row, col::Freq, QStringLiteral("100") + c.decimalChar + QStringLiteral("00"));
        return message("You must provide a Frequency value for entry " + r + ".", "Frequency set to 100 % on Fnom.");
    }
    // Shared by both range tests: it corrects the cell and words the message. In absolute mode the
    // cell takes the limit that was passed, so 30 against a minimum of 45 becomes 45; in relative
    // mode it goes back to 100.0 %.
    auto outside = [&](const char* first, float limit) {
        const QString line1 = QString::fromLatin1(first) + basicStr(limit) + "  for entry " + r + ".";
        if (c.absolute) {
            const QString shown = numtext::shortestText(limit, c.decimalChar);
            g.setText(row, col::Freq, shown);
            return message(line1, "Frequency set to " + shown + " Hz.");
        }
        g.setText(row, col::Freq, QStringLiteral("100") + c.decimalChar + QStringLiteral("0"));
        return message(line1, "Frequency set to 100 % of Fnom.");
    };
    // Both comparisons are strict, so the limits themselves are accepted, which also lets a cell
    // that was just set to a limit pass the next check.
    if (value < c.freqMin)
        return outside("Frequency value must be larger than ", c.freqMin);
    if (value > c.freqMax)
        return outside("Frequency value must be less than ", c.freqMax);
    return QString();
}
}  // namespace

// Fills in only what the source state knows. The absolute and cycles flags and the nominal texts
// keep their defaults, so a caller working in relative mode or in cycles must set them afterwards.
ValidationContext ValidationContext::fromSourceState()
{
    ValidationContext c;
    c.dcMode = gOutputMode == OutputMode::Dc;
    c.freqMin = gFreqMin;
    c.freqMax = gFreqMax;
    c.acVoltHigh = gAcVoltLimitHigh;
    const bool low = gVoltRange == VoltRange::Low;
    if (c.dcMode)
        c.rangeVoltLimit = low ? gDcVoltLimitLow : gDcVoltLimitHigh;
    else
        c.rangeVoltLimit = low ? gAcVoltLimitLow : gAcVoltLimitHigh;
    c.decimalChar = DisplayDecimalChar();
    return c;
}

namespace {
// Turns a rule into a number mask: three decimals give "0.000", and a whole-number rule gives "0"
// whatever its decimals say.
QString stepMask(const StepCellRule& rule)
{
    return rule.whole || rule.decimals == 0 ? QStringLiteral("0")
                                            : QStringLiteral("0.") + QString(rule.decimals, QLatin1Char('0'));
}
}  // namespace

std::optional<StepCellRule> StepCellRuleOf(int column, const ValidationContext& ctx)
{
    // The range is judged after rounding to three decimals, so an entry of 0.0006 becomes 0.001
    // and is taken, while 0.0004 becomes 0.000 and falls below this bound.
    constexpr float ShortestEntry = 0.0009f;   // a tenth of a millisecond under the shortest step
    constexpr float MaxStepTime = 90000.0f;
    constexpr float MaxPercent = 300.0f;
    switch (column) {
    case col::Time:
        return StepCellRule{3, ShortestEntry, MaxStepTime, false};
    case col::Volt:
        // Relative entries are percentages from 0 to 300 in DC as well, so a negative voltage can
        // be entered in absolute mode only.
        if (!ctx.absolute)
            return StepCellRule{2, 0, MaxPercent, false};
        // With a range limit of 150, DC takes -150 to 150 and the other modes take 0 to 150.
        return StepCellRule{2, ctx.dcMode ? -ctx.rangeVoltLimit : 0.0f, ctx.rangeVoltLimit, false};
    case col::Freq:
        if (!ctx.absolute)
            return StepCellRule{2, 0, MaxPercent, false};
        return StepCellRule{2, ctx.freqMin, ctx.freqMax, false};
    case col::Repeat:
        return StepCellRule{0, 0, 99, true};
    case col::Phase:
        return StepCellRule{2, -360, 360, false};
    default:
        return std::nullopt;
    }
}

namespace {
// Rounded once, on the digits typed, to the column's decimals; the range is
// judged on what the cell will show.
std::variant<AcceptedEntry, QString> acceptCell(const QString& text, const StepCellRule& rule, QChar decimalChar)
{
    // The limits go along both as numbers for the comparison and as texts. The variant holds
    // either the accepted entry or the reason for refusing it, and the two functions below each
    // pick one side.
    return AcceptEntryInRange(text, stepMask(rule), decimalChar,
                              {double(rule.min), double(rule.max), numtext::shortestText(rule.min, decimalChar),
                               numtext::shortestText(rule.max, decimalChar), rule.whole});
}
}  // namespace

std::optional<QString> StepCellEntry(const QString& text, const StepCellRule& rule, QChar decimalChar)
{
    const auto e = acceptCell(text, rule, decimalChar);
    if (const auto* taken = std::get_if<AcceptedEntry>(&e))
        return taken->text;
    return std::nullopt;
}

QString StepCellRefusal(const QString& text, const StepCellRule& rule, QChar decimalChar)
{
    const auto e = acceptCell(text, rule, decimalChar);
    const auto* why = std::get_if<QString>(&e);
    return why ? *why : QString();
}

// Works without a preceding ValidateStepGrid because it does not use the recorded row types. Rows
// must lie within the grid; if first is greater than last, nothing is checked and the result is
// empty.
QString CheckStepCells(const StepGrid& grid, const ValidationContext& ctx, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const int type = StepTypeIndex(grid.text(row, col::Type));
        for (int column = col::Time; column <= col::Last; ++column) {
            const std::optional<StepCellRule> rule = StepCellRuleOf(column, ctx);
            // Type and Waveform have no rule and are passed over. Frequency is left out in DC even
            // for a type that uses the column.
            if (!rule || !StepUsesColumn(type, column) || (ctx.dcMode && column == col::Freq))
                continue;
            const QString text = grid.text(row, column);
            // An empty cell takes the list's default (no repeat, no start phase).
            if (text.trimmed().isEmpty() || StepCellEntry(text, *rule, ctx.decimalChar))
                continue;
            const QString lowest = numtext::shortestText(rule->min, ctx.decimalChar);
            const QString highest = numtext::shortestText(rule->max, ctx.decimalChar);
            const QString takes = rule->whole ? QStringLiteral("a whole number from %1 to %2").arg(lowest, highest)
                                              : QStringLiteral("a number from %1 to %2").arg(lowest, highest);
            // Header and cell text go into one arg call, so a "%3" typed in the cell is shown as
            // it stands and not taken for a place marker.
            return QStringLiteral("WARNING: Row %1, column %2 holds \"%3\".").arg(row).arg(grid.header(column), text)
                   + CrLf + QStringLiteral("The column takes %1. Nothing was sent to the source.").arg(takes);
        }
    }
    return QString();
}

QString ValidateTransientList(StepGrid& g, const ValidationContext& c, int row, int column)
{
    // The cell is made active before it is checked, so when a message comes back the grid already
    // stands on the cell concerned.
    g.selectCell(row, column);
    const QString text = g.text(row, column);
    const float value = ParseSingle(text);
    switch (column) {
    case col::Type:
        g.setRowType(row, StepTypeIndex(text));
        g.applyRowTypeLayout(row);
        return QString();
    case col::Time:
        return checkTime(g, c, row, text, value);
    case col::Volt:
        return checkVolt(g, c, row, text, value);
    case col::Freq:
        return checkFreq(g, c, row, text, value);
    case col::Repeat:
        // Types 0, 1, 3 and 6 (Empty, VDrop, VSurgeSag, FSurgeSag) take no repeat count and lose
        // any text there; for the others an empty cell becomes "0".
        if (isAnyOf(g.rowType(row), {0, 1, 3, 6}))
            g.setText(row, col::Repeat, QString());
        else if (text.isEmpty())
            g.setText(row, col::Repeat, QStringLiteral("0"));
        return QString();
    case col::Phase:
        // Empty and Delay rows have no start phase. For the rest the yellow mark must come after
        // the Type column has repainted the row white; that repaint also removes the mark once the
        // phase is deleted.
        if (isAnyOf(g.rowType(row), {0, 10}))
            g.setText(row, col::Phase, QString());
        else if (!text.isEmpty())
            g.setBackground(row, col::Phase, PhaseMarkColour);
        return QString();
    default:
        return QString();
    }
}

QString ValidateStepGrid(StepGrid& grid, const ValidationContext& ctx)
{
    // Columns run from 1 so that each row's type is known before its other cells are judged. The
    // walk stops at the first message, leaving the recorded types of later rows as they were; a
    // further call starts again from row 1.
    for (int row = 1; row <= grid.lastRow(); ++row)
        for (int column = 1; column <= col::Last; ++column) {
            const QString m = ValidateTransientList(grid, ctx, row, column);
            if (!m.isEmpty())
                return m;
        }
    return QString();
}

QString ReportTitle(bool dcMode, bool absolute, float vNom, float fNom, QChar decimalChar)
{
    // Absolute entries need no nominal values in the title. A relative AC title reads "Data entry
    // mode: Relative Vnom = 120.0, Fnom = 60.0", and in DC the Fnom part is left out.
    if (absolute)
        return dcMode ? QStringLiteral("Data entry mode: Absolute DC") : QStringLiteral("Data entry mode: Absolute");
    QString t = QStringLiteral("Data entry mode: Relative Vnom = ") +
                numtext::formatMask(vNom, QStringLiteral("##0.0"), decimalChar);
    if (!dcMode)
        t += QStringLiteral(", Fnom = ") + numtext::formatMask(fNom, QStringLiteral("###0.0"), decimalChar);
    return t;
}

// The caption loses its first two characters and gains a "T", so "T&ransient List: <NEW>" prints
// as "Transient List: <NEW>"; this relies on a caption that starts with "T&".
QString PrintTransientListReport(QPrinter& printer, const TableStepGrid& grid, int lastRow, const ReportTexts& texts,
                                 QList<gridprint::Page>* pages)
{
    const QDateTime now = programClock().now();
    gridprint::Job job;
    job.jobName = gAppTitle + QStringLiteral(" Transient List Report");
    job.cancelText = QStringLiteral("Printing Transient List Report - Click Cancel to quit");
    job.header = {{texts.comment, QString(), QStringLiteral("Page #{page}")}, {gManufacturer, {}, {}}, {texts.title, {}, {}}};
    // The label's caption without its access-key mark.
    const QString caption = texts.gridCaption.isEmpty() ? QString() : QStringLiteral("T") + texts.gridCaption.mid(2);
    job.footer = {{caption, QString(), QStringLiteral("Page #{page}")},
                  {QStringLiteral("Printed on: ") + GeneralDateTime(now), {}, {}}};
    // A negative lastRow counts as 0, meaning no data rows.
    gridprint::Table table = gridprint::TableFromWidget(*grid.table(), qMax(0, lastRow));
    table.corner = QStringLiteral("No.");
    QString error;
    const QList<gridprint::Page> printed = gridprint::Print(printer, job, table, &error);
    // The pages are handed over before the error is looked at, so the caller receives whatever
    // Print returned even when printing failed.
    if (pages)
        *pages = printed;
    if (!error.isEmpty())
        dialogs().message(error, gAppTitle, MsgIcon::Information);
    return error;
}

}  // namespace steps

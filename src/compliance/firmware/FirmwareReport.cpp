/*
 * Turns a run's record and the window's selections into a report in one of two ways: as lines of
 * text items at fixed columns, or as pairs of bookmark name and text for a Word template.
 * BuildPrintedReport makes the lines; PageText sets them out by characters and PrintPage by font
 * widths, both moving an item to the next row when its column is already passed.
 * WriteFirmwareWordReport makes the pairs, checks the nominal frequency, and then opens, fills and
 * saves the document. Both ways describe the test boxes through boxText.
 */
#include "FirmwareReport.h"
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <platform/WordDocument.h>
#include <platform/Dialogs.h>
#include <platform/PageText.h>
#include <reports/ReportHelpers.h>
#include <reports/ReportSettings.h>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <platform/PdfFileGuard.h>
#include <platform/WholeFile.h>

namespace {

// The page mark of the title line; a page that runs over more sheets is
// numbered as it prints.
const QString kPageMark = QStringLiteral("Page 1 of 1");

PageLine line(std::initializer_list<PageItem> items) { return PageLine(items); }
PageLine blank() { return {PageItem{1, " "}}; }
// The third field marks a frame item, one that PrintPage must fit into the page width by scaling.
// An equals sign is wider than a hyphen in Arial, so 86 of them span about as far as the 147
// hyphens of PageRule.
PageLine doubleRule() { return {PageItem{10, QString(86, QLatin1Char('=')), true}}; }
PageLine rule() { return PageRule(); }

// The box's text before its state, with the DO-160 settings of boxes 3, 5, 7;
// the modulation levels as their boxes show them (the workstation's
// decimal character), on the printed page and in the Word report alike.
QString boxText(const FirmwareSelection& s, int group, int index, OutputMode mode)
{
    const QString caption = s.box(group, index).caption;
    // The settings are tied to box positions in the first DO-160 group, so moving a box there
    // means changing these indexes too. Box 5 shows its depth in AC mode alone; in other modes it
    // falls through to the plain caption.
    if (s.window == FirmwareWindow::Do160 && group == 0) {
        if (index == 3)
            return "  " + caption + " Level = " + numtext::inNotation(s.freqMod, DisplayDecimalChar()) + ":";
        if (index == 5 && mode == OutputMode::Ac)
            return "  " + caption + " Depth = " + numtext::inNotation(s.voltMod, DisplayDecimalChar()) + ":";
        if (index == 7)
            return "  " + caption + " " + s.interrupt + ", Repeat= " + s.repeat + ":";
    }
    return "  " + caption + ":";
}

// An empty text means the standard has no heading of its own, and the caller tests for that before
// adding the line. In the MIL-STD branch value() gives an empty caption for an index outside the
// list instead of failing.
QString standardLine(const FirmwareSelection& s)
{
    if (s.window == FirmwareWindow::Do160) {
        switch (s.standard) {
        case 0: return "RTCA/DO-160D TEST:";
        case 2: return "EUROCAE ED-14D TEST:";
        case 3: return "AIRBUS DO-160 TEST:";
        default: return {};
        }
    }
    return "MIL-STD " + s.standardCaptions.value(s.standard) + " TEST:";
}

}  // namespace

FirmwarePage BuildPrintedReport(const ReportInfoRec& info, const FirmwareSelection& s, OutputMode outputMode,
                               const QList<PageLine>& eutSummary)
{
    FirmwarePage p;
    const bool rtca = s.window == FirmwareWindow::Do160;
    // Column of the second label on a line and of the SELECTED or SKIPPED state; the Ms704 window
    // has it four columns further right.
    const int C = s.window == FirmwareWindow::Ms704 ? 74 : 70;
    auto& L = p.lines;
    L << line({{10, info.Header0}}) << line({{10, info.Header1}}) << blank() << doubleRule();
    L << line({{10, info.ReportTitle}, {110, kPageMark, true}}) << doubleRule();
    L << line({{10, "  Program version:"}, {40, gAppTitle + "; " + gAppVersion}});
    L << line({{10, "  AC Source information:"}, {40, "Model = " + gModelName + ", Serial no.= " + gSerialNumber}});
    L << blank();
    const QString stan = standardLine(s);
    if (!stan.isEmpty())
        L << line({{10, stan}, {40, info.TestResult}});
    L << rule();
    L << line({{10, "  Time test started:"}, {40, info.TimeStarted}});
    // The end time doubles as a marker: a text containing "NONE" there means the run has no
    // completion time, and the label changes to match.
    L << line({{10, info.TimeEnded.contains("NONE") ? "  Time test aborted:" : "  Time test completed:"},
               {40, info.TimeEnded}});
    L << line({{10, "  Selected test file:"}, {40, info.TestFileName}});
    L << line({{10, "  Selected test type:"}, {40, info.TestType}});
    L << line({{10, "  Test operator:"}, {40, info.TestedBy}});
    L << line({{10, "  EUT description:"}, {40, info.EutDescription}});
    L << line({{10, "  User Comment:"}, {40, info.UserComment}});
    L << line({{10, "  Test Site:"}, {40, info.TestSite}, {C, "Ambient Temperature:"}, {100, info.Temperature}});
    L << line({{10, "  Humidity:"}, {40, info.Humidity}, {C, "Pressure:"}, {100, info.Pressure}});
    L << blank() << line({{10, "TEST CONDITIONS:"}}) << rule();
    float fnom = 0;
    // On a frequency that does not parse, the page comes back with the lines made so far and
    // `error` set, so a caller has to look at `error` before using the lines.
    if (!TryParseSingle(info.NominalFrequency, fnom)) {
        p.error = "Print operation failed. The nominal frequency \"" + info.NominalFrequency + "\" is not a number.";
        return p;
    }
    const QString fLabel = rtca ? "  Nominal freq. (Fn):" : "Nominal freq. (Fn):";
    // A DC run is stored with the frequency "0", which parses to exactly zero, so the plain
    // comparison is enough.
    if (fnom == 0)
        L << line({{10, "  Nominal voltage (Un):"}, {40, info.NominalVoltage + " V DC."}, {C, fLabel}, {100, "DC."}});
    else
        L << line({{10, "  Nominal voltage (Un):"}, {40, info.NominalVoltage + " Vrms."}, {C, fLabel},
                   {100, info.NominalFrequency + " Hz."}});
    if (rtca) {
        L << line({{10, "  Selected phase(s):"}, {40, s.phaseCaptions.value(s.phase)}});
        PageLine rev = line({{10, "  Standard revision:"}, {40, s.standardCaptions.value(s.standard)}});
        // The group matters for this one standard and in AC only. The stored group counts from 0,
        // so group 0 prints as 1. Column 70 equals C here, as this branch belongs to the DO-160
        // window.
        if (s.standard == 2 && outputMode == OutputMode::Ac)
            rev << PageItem{70, "  Group number:"} << PageItem{100, QString::number(s.group + 1)};
        L << rev;
    } else {
        L << line({{10, "  Standard revision:"}, {40, s.standardCaptions.value(s.standard)}, {C, "Selected phase(s):"},
                   {100, s.phaseCaptions.value(s.phase)}});
    }
    L << blank() << eutSummary << line({{10, "TEST OPTIONS:"}}) << rule();
    for (int g = 0; g < s.groups.size(); ++g) {
        const TestGroup& group = s.groups.at(g);
        L << line({{10, group.tabCaption + " Test options"}}) << rule();
        for (int b = 0; b < group.boxes.size(); ++b) {
            const TestBox& box = group.boxes.at(b);
            // Hidden boxes are left out of the page, but b still counts them, because boxText
            // finds its special boxes by position.
            if (!box.visible)
                continue;
            L << line({{10, boxText(s, g, b, outputMode)}, {C, box.ticked() ? "SELECTED" : "SKIPPED"}});
        }
        L << rule();
    }
    L << line({{10, "User Observations during test"}}) << rule();
    QString obs = s.observations;
    // With the line ends reduced to one character, the split leaves no stray carriage return in
    // the text. Each line of the box becomes a page line of its own, and empty observations still
    // give one empty line.
    obs.replace("\r\n", "\n");
    for (const QString& t : obs.split(QLatin1Char('\n')))
        L << line({{10, t}});
    return p;
}

namespace {
struct Placed {
    int row;
    int pos;  // 0-based character column
    QString text;
};

// Items placed on rows: an item at a column the row has passed opens the next row.
QList<Placed> layOut(const QList<PageLine>& lines, int* rowCount)
{
    QList<Placed> out;
    int row = 0;
    for (const PageLine& l : lines) {
        int used = 0;
        for (const PageItem& item : l) {
            const int pos = qMax(0, item.column - 1);
            // For example, 35 characters at column 10 fill positions 9 to 43, so an item for
            // column 40 (position 39) goes to the next row, still at position 39. With 30
            // characters the text ends just before position 39 and the item stays on the row,
            // touching it.
            if (used > pos) {
                ++row;
                used = 0;
            }
            out.append({row, pos, item.text});
            used = pos + int(item.text.size());
        }
        // Every line takes at least one row, even when it has no items, and a row opened for an
        // overlapping item comes on top of that.
        ++row;
    }
    *rowCount = row;
    return out;
}
}  // namespace

PageLine PageRule() { return {PageItem{10, QString(147, QLatin1Char('-')), true}}; }

QStringList PageText(const QList<PageLine>& lines)
{
    int rows = 0;
    const QList<Placed> placed = layOut(lines, &rows);
    QStringList out(rows);
    for (const Placed& p : placed) {
        QString& cur = out[p.row];
        // layOut places no item to the left of text already on its row, so the number of padding
        // blanks is zero or more.
        cur += QString(p.pos - cur.size(), QLatin1Char(' '));
        cur += p.text;
    }
    return out;
}

namespace {
QString pageMark(int sheet, int sheets) { return QStringLiteral("Page %1 of %2").arg(sheet).arg(sheets); }

// One piece of text where the page puts it: its row and its x in the
// report font's units.
struct Drawn {
    int row = 0;
    double x = 0;
    QString text;
    bool mark = false;  // the page mark of the title line
};
}  // namespace

// Lays the page out in unscaled font units, settles the scale and the number of sheets, and only
// then draws. Both have to be known first, since the first sheet's mark already names the total.
// Returns false, with the reason in `error` if the caller gave one, when the painter cannot start
// or the output cannot be finished.
bool PrintPage(QPrinter& printer, const QList<PageLine>& lines, QString* error)
{
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    PdfFileGuard pdf(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be opened.");
        return false;
    }
    painter.setFont(QFont("Arial", 10));
    // The face the printer draws with, which on a workstation without the
    // report font is a substitute of other widths.
    const QFont font = painter.font();
    // Measured for the printer, not the screen, so that the widths and heights are in the same
    // units as the printable area.
    const QFontMetricsF fm(font, &printer);
    const double colWidth = fm.averageCharWidth();
    const double lineHeight = LinePitch(fm);
    auto xOf = [&](const PageItem& item) { return qMax(0, item.column - 1) * colWidth; };
    // The right edge of the widest frame item sets the width the page needs. Ordinary text does
    // not count, because it can wrap.
    double frame = 0;
    for (const PageLine& l : lines)
        for (const PageItem& item : l)
            if (item.frame)
                frame = qMax(frame, xOf(item) + fm.horizontalAdvance(item.text));
    const QSizeF area = PrintableArea(printer).size();

    // The rows of the page at a scale: a text that runs past the edge goes
    // on at its column on the next row.
    auto layOutAt = [&](double k, int* rows) {
        // Shrinking the drawing gives more units across the sheet: at a scale of 0.8 an area 4000
        // wide holds 5000 units.
        const double width = area.width() / k;
        QList<Drawn> out;
        int row = 0;
        for (const PageLine& l : lines) {
            double used = 0;
            for (const PageItem& item : l) {
                const double x = xOf(item);
                if (used > x)
                    ++row;
                // Leaves at least one average character of room, even for an item whose column
                // lies at or beyond the right edge.
                const double room = qMax(width - x, colWidth);
                const QStringList pieces = WrapToWidth(item.text, fm, room, room);
                for (int i = 0; i < pieces.size(); ++i) {
                    if (i > 0)
                        ++row;
                    // A mark that had to be wrapped is not flagged, because the drawing loop
                    // replaces the whole text of a flagged piece with the real page count.
                    out.append({row, x, pieces.at(i), item.frame && item.text == kPageMark && pieces.size() == 1});
                    // After a wrapped text only its last piece counts, so the next item can share
                    // that row if its column is still free.
                    used = x + fm.horizontalAdvance(pieces.at(i));
                }
            }
            ++row;
        }
        *rows = row;
        return out;
    };
    // As wide as the rules and the page mark need. A page longer than the
    // sheet is set smaller still, so that it prints on the one sheet its
    // mark promises, as long as its rows stand a readable distance apart on
    // the paper, whatever the face: the line spacing faces declare differs
    // by a fifth and more among the common ones, so a limit on the type's
    // scale would part the same page over two sheets with one face and not
    // with another. A longer page goes on over further sheets, each
    // numbered, the title line's mark counting them all.
    double k = frame > area.width() ? area.width() / frame : 1.0;
    int rows = 0;
    QList<Drawn> drawn = layOutAt(k, &rows);
    // The scale at which the rows just laid out would fill the height of the sheet exactly.
    const double fitted = area.height() / LinesHeight(fm, rows);
    constexpr double SmallestRowPitch = 7;  // points
    // The limit is converted from points to printer units: at 600 dots per inch, 7 points are
    // about 58 units.
    if (fitted < k && lineHeight * fitted >= SmallestRowPitch * printer.resolution() / 72.0) {
        k = fitted;
        // The smaller scale leaves more room across, so texts may wrap at other places and the
        // rows from the first pass no longer hold.
        drawn = layOutAt(k, &rows);
    }
    // Two rows are the least that work: a further sheet gives one to its heading, and with a
    // single row the division below would be by zero. For example, 120 rows at 50 per sheet give 1
    // + (70 + 48) / 49 = 3 sheets, holding 50, 49 and 21 rows.
    const int perSheet = qMax(2, LinesThatFit(fm, area.height() / k));
    // Sheet 1 holds perSheet rows; each further sheet starts with its mark.
    const int sheets = rows <= perSheet ? 1 : 1 + (rows - perSheet + perSheet - 2) / (perSheet - 1);

    // A further sheet starts with the title and its mark where the title
    // line has them.
    QString title;
    for (const PageLine& l : lines)
        for (const PageItem& item : l)
            if (item.frame && item.text == kPageMark)
                for (const PageItem& other : l)
                    if (!other.frame)
                        title = other.text;
    // Stays empty when the lines hold no unbroken page mark. Further sheets then print without a
    // heading, though their first row is still kept free.
    std::optional<double> markX;
    for (const Drawn& d : drawn)
        if (d.mark && !markX)
            markX = d.x;
    const double titleX = xOf({10, {}});
    // Scaling comes after all measuring, so the positions below stay in the unscaled units of the
    // layout.
    painter.scale(k, k);
    int sheet = 1;
    int firstRow = 0;   // the page's first row on the present sheet
    int rowOffset = 0;  // rows the present sheet keeps above it
    for (const Drawn& d : drawn) {
        // With 50 rows per sheet, row 50 makes firstRow 50 and lands on the second row of sheet 2,
        // under the heading; row 99 opens sheet 3. It is a loop because empty lines leave nothing
        // to draw, so the row can jump by more than a sheet between two pieces.
        while (d.row - firstRow + rowOffset >= perSheet) {
            firstRow += perSheet - rowOffset;
            rowOffset = 1;
            ++sheet;
            printer.newPage();
            if (markX) {
                const double y = fm.ascent();
                // The title is shortened to end two columns before the mark, so a long one does
                // not run into it.
                painter.drawText(QPointF(titleX, y),
                                 fm.elidedText(title, Qt::ElideRight, qMax(0.0, *markX - titleX - 2 * colWidth)));
                painter.drawText(QPointF(*markX, y), pageMark(sheet, sheets));
            }
        }
        // drawText takes the baseline of the text, hence the ascent added to the top of the row.
        const double y = (d.row - firstRow + rowOffset) * lineHeight + fm.ascent();
        painter.drawText(QPointF(d.x, y), d.mark ? pageMark(1, sheets) : d.text);
    }
    // The painter has to end before the guard finishes, as the outcome of end() is part of what
    // the guard judges.
    const bool ended = painter.end();
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
        return false;
    }
    return true;
}

QString ReportTextNotSupportedText(FirmwareWindow w)
{
    switch (w) {
    case FirmwareWindow::Do160: return QStringLiteral("Sorry, text file output in RTCA/DO-160\r\nmode not supported.");
    case FirmwareWindow::Mil704: return QStringLiteral("Sorry, text file output in MIL-STD 704\r\nmode not supported.");
    case FirmwareWindow::Ms704:
        return QStringLiteral("Sorry, text file output in MIL-STD 704\r\nMIL-STD 704 mode not supported. Select\r\n"
                              "MS Word setting in Options menu.");
    }
    return {};
}

QString FirmwareReportPathPrompt(FirmwareWindow w)
{
    return QStringLiteral("Enter filename for test report. The '%1' extension,\r\ndirectory path shown and an '%2'\r\n"
                          "pre-fix will be added automatically.\r\nYou can also type in a complete path + filename.")
        .arg(QLatin1String(kWordReportExtension), w == FirmwareWindow::Ms704 ? QStringLiteral("MS704_GRP-")
                                                                             : QStringLiteral("MIL704-"));
}

// DO-160 and automatic naming use the shared ChooseReportName. Otherwise the operator is asked
// with this report's own prompt, which offers the folder and prefix as one path in the platform's
// notation, and the answer is turned into a path together with the folder.
std::optional<QString> ChooseFirmwareReportName(FirmwareWindow w, ReportNaming naming, const QString& folder,
                                                const QString& prefix)
{
    constexpr int range = 100;
    if (w == FirmwareWindow::Do160 || naming == ReportNaming::Automatic)
        return ChooseReportName(naming, folder, prefix, range);
    const QString offered = QDir::toNativeSeparators(QDir(folder).filePath(prefix));
    return ReportPathFromAnswer(
        folder, InputBoxStep(FirmwareReportPathPrompt(w), QStringLiteral("Test Report Filename Input Request"),
                             offered));
}

// Both MIL-STD 704 windows fill the same template, so a change to its bookmarks concerns both.
QString FirmwareTemplateName(FirmwareWindow w)
{
    return w == FirmwareWindow::Do160 ? QStringLiteral("DO160Template.docx") : QStringLiteral("MIL704Template.docx");
}

QString FirmwareReportPrefix(FirmwareWindow w)
{
    return w == FirmwareWindow::Do160 ? QStringLiteral("DO160-") : QStringLiteral("MIL704-");
}

QString FirmwareWordErrorText(FirmwareWindow w, const QString& detail)
{
    const char* where = w == FirmwareWindow::Do160    ? "Error in function Print_DO160_Word of module frmRTCA."
                        : w == FirmwareWindow::Mil704 ? "Error in function Print_MIL704_Word of module frmMil704."
                                                      : "Error in function Print_MS704_Word of module frmMS704.";
    return QString::fromLatin1(where) + "\r\n" + detail;
}

// Changes the record as well as reading it: an empty result becomes "User Abort" and empty user
// fields become a single blank, and these stay in `info` after the call. The pairs come back in
// the order in which they are later written into the document.
QList<QPair<QString, QString>> FirmwareWordTexts(ReportInfoRec& info, const FirmwareSelection& s,
                                                 OutputMode outputMode, const QDateTime& now)
{
    const bool rtca = s.window == FirmwareWindow::Do160;
    if (info.TestResult.isEmpty())
        info.TestResult = "User Abort";
    for (QString* f : {&info.EutDescription, &info.UserComment, &info.TestSite, &info.Temperature, &info.Humidity,
                       &info.Pressure})
        if (f->isEmpty())
            *f = " ";
    QList<QPair<QString, QString>> t;
    t << qMakePair(QStringLiteral("Bk102"), info.ReportTitle);
    t << qMakePair(QStringLiteral("Bk300"), ReportDateTime(now));
    t << qMakePair(QStringLiteral("Bk301"), gAppTitle + " ,version: " + gAppVersion);
    t << qMakePair(QStringLiteral("Bk302"), "Model = " + gModelName + ", Serial no.= " + gSerialNumber);
    t << qMakePair(QStringLiteral("Bk107"), info.TestResult);
    t << qMakePair(QStringLiteral("Bk112"), info.TimeStarted);
    t << qMakePair(QStringLiteral("Bk113"), info.TimeEnded);
    t << qMakePair(QStringLiteral("Bk103"), info.TestFileName);
    t << qMakePair(QStringLiteral("Bk104"), info.TestType);
    // The operator's name is not among the fields filled with a blank above. When it is empty no
    // pair is made, and the template's own text at Bk109 stays.
    if (!info.TestedBy.isEmpty())
        t << qMakePair(QStringLiteral("Bk109"), info.TestedBy);
    t << qMakePair(QStringLiteral("Bk108"), info.EutDescription);
    t << qMakePair(QStringLiteral("Bk110"), info.UserComment);
    t << qMakePair(QStringLiteral("Bk500"), info.TestSite);
    t << qMakePair(QStringLiteral("Bk501"), info.Temperature);
    t << qMakePair(QStringLiteral("Bk502"), info.Humidity);
    t << qMakePair(QStringLiteral("Bk503"), info.Pressure);
    const QChar dec = DisplayDecimalChar();
    // After a DC run a MIL-STD 704 record holds the frequency "0", so Bk106 gets "DC" in place of
    // a value in Hz.
    const bool dc = !rtca && ParseSingle(info.NominalFrequency) == 0;
    const QString volts = numtext::formatMask(ParseSingle(info.NominalVoltage), "##0.0", dec);
    t << qMakePair(QStringLiteral("Bk105"), volts + (dc ? " V DC" : " V AC"));
    t << qMakePair(QStringLiteral("Bk106"),
                   dc ? QStringLiteral("DC")
                      : numtext::formatMask(ParseSingle(info.NominalFrequency), "##0.0", dec) + " Hz");
    t << qMakePair(QStringLiteral("Bk114"), s.phaseCaptions.value(s.phase));
    t << qMakePair(QStringLiteral("Bk504"), s.standardCaptions.value(s.standard));
    if (rtca)
        t << qMakePair(QStringLiteral("Bk505"), s.standard == 2 && outputMode == OutputMode::Ac
                                                    ? "Group " + QString::number(s.group + 1)
                                                    : QStringLiteral("N/A"));
    // Each row gives a group's first bookmark number for descriptions and for states, and the box
    // index is added to both: box 3 of the second group uses Bk143 and Bk153. The two ranges lie
    // ten apart, so a group has room for ten boxes. The DO-160 table has three rows, so such a
    // selection may hold three groups at most.
    static const int rtcaBases[3][2] = {{115, 125}, {140, 150}, {160, 170}};
    static const int milBases[6][2] = {{115, 125}, {140, 150}, {160, 170}, {180, 190}, {200, 210}, {220, 230}};
    for (int g = 0; g < s.groups.size() && g < 6; ++g) {
        const int descBase = rtca ? rtcaBases[g][0] : milBases[g][0];
        const int stateBase = rtca ? rtcaBases[g][1] : milBases[g][1];
        for (int b = 0; b < s.groups.at(g).boxes.size(); ++b) {
            const TestBox& box = s.box(g, b);
            // A hidden box still writes a blank to both of its bookmarks, which replaces whatever
            // the template has there.
            QString desc = " ", state = " ";
            if (box.visible) {
                state = box.ticked() ? "SELECTED" : "SKIPPED";
                // Drops the two blanks with which boxText indents the caption for the printed
                // page.
                desc = boxText(s, g, b, outputMode).mid(2);
            }
            t << qMakePair("Bk" + QString::number(b + descBase), desc);
            t << qMakePair("Bk" + QString::number(b + stateBase), state);
        }
    }
    if (rtca) {
        // By the table above, these are the description and state of box 6 in the third group.
        // When that group has six boxes or fewer, the loop does not reach them, and they are
        // blanked here.
        t << qMakePair(QStringLiteral("Bk166"), QStringLiteral(" "));
        t << qMakePair(QStringLiteral("Bk176"), QStringLiteral(" "));
    }
    t << qMakePair(QStringLiteral("Bk510"), s.observations);
    return t;
}

// Joins opening and filling for a caller that has no document of its own. If the template does not
// open, nothing is filled or saved.
ReportResult FillFirmwareWordReport(const ReportInfoRec& info, const QList<QPair<QString, QString>>& texts,
                                    const QString& templatePath, const QString& path, const QDateTime& now,
                                    const std::function<void(WordDocument&, ReportResult&)>& more)
{
    WordDocument doc;
    ReportResult r;
    if (!OpenFirmwareTemplate(doc, templatePath, r))
        return r;
    return FillOpenedFirmwareReport(doc, info, texts, path, now, more);
}

// Writes to `r` only on failure; after a success the caller's result is as it was.
bool OpenFirmwareTemplate(WordDocument& doc, const QString& templatePath, ReportResult& r)
{
    QString err;
    if (doc.openTemplate(templatePath, &err))
        return true;
    r.outcome = ReportOutcome::Failed;
    r.error = err;
    return false;
}

ReportResult FillOpenedFirmwareReport(WordDocument& doc, const ReportInfoRec& info,
                                      const QList<QPair<QString, QString>>& texts, const QString& path,
                                      const QDateTime& now,
                                      const std::function<void(WordDocument&, ReportResult&)>& more)
{
    ReportResult r;
    QString err;
    doc.addHeaderLines(info.Header0, info.Header1);
    doc.addPrintedFooter(now);
    for (const auto& [bookmark, text] : texts) {
        // A missing bookmark does not stop the filling: its name is noted, the rest is still
        // written, and the report is saved as incomplete.
        if (!doc.setBookmarkText(bookmark, text)) {
            r.outcome = ReportOutcome::Incomplete;
            r.missingBookmarks << bookmark;
        }
    }
    if (more)
        more(doc, r);
    // Saving comes last, after the caller's additions from `more`. A failed save replaces an
    // incomplete outcome, but the list of missing bookmarks is kept.
    if (!doc.saveAs(path, &err)) {
        r.outcome = ReportOutcome::Failed;
        r.error = err;
    }
    return r;
}

// An empty answer means the frequency can be read. Zero passes, since it stands for DC.
QString NominalFrequencyFault(const ReportInfoRec& info)
{
    float f = 0;
    if (TryParseSingle(info.NominalFrequency, f))
        return {};
    return "The nominal frequency \"" + info.NominalFrequency + "\" is not a number.";
}

ReportResult WriteFirmwareWordReport(ReportInfoRec& info, const FirmwareSelection& s, OutputMode outputMode,
                                     const QString& templatePath, const QString& path, const QDateTime& now)
{
    // The texts are made before the check below, so the record has its blanks and "User Abort"
    // filled in even when no report is written.
    const QList<QPair<QString, QString>> texts = FirmwareWordTexts(info, s, outputMode, now);
    // The MIL-STD-704 report tells AC from DC by the nominal frequency: a
    // record without one (no run yet) gives no report.
    if (s.window != FirmwareWindow::Do160) {
        if (const QString fault = NominalFrequencyFault(info); !fault.isEmpty()) {
            ReportResult r;
            r.outcome = ReportOutcome::Failed;
            r.error = fault;
            return r;
        }
    }
    return FillFirmwareWordReport(info, texts, templatePath, path, now);
}

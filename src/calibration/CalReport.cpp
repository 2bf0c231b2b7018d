#include "CalReport.h"
#include "CalOutput.h"
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QFont>
#include <QFontMetricsF>
#include <platform/PageText.h>
#include <QPainter>
#include <QPrinter>
#include <platform/PdfFileGuard.h>
#include <platform/WholeFile.h>

namespace cal {

namespace {
QChar dc() { return DisplayDecimalChar(); }
QString num(float v) { return numtext::shortestText(v, dc()); }

// One printed line built item by item: tab(n) moves to column n (counted
// from 1; a line already past it goes on at its end), zone() to the next
// print zone of 14 columns.
class Line {
public:
    Line& tab(int column)
    {
        const int at = column - 1;
        if (m_text.size() < at)
            m_text += QString(at - m_text.size(), QLatin1Char(' '));
        return *this;
    }
    Line& zone()
    {
        const int next = (m_text.size() / 14 + 1) * 14;
        m_text += QString(next - m_text.size(), QLatin1Char(' '));
        return *this;
    }
    Line& operator<<(const QString& s)
    {
        m_text += s;
        return *this;
    }
    QString text() const { return m_text; }
private:
    QString m_text;
};

QString at8(const QString& s)
{
    Line l;
    l.tab(8) << s;
    return l.text();
}
QString labelled(const QString& label, const QString& value)
{
    Line l;
    l.tab(8) << label;
    l.tab(40) << value;
    return l.text();
}
QString separator() { return at8(QString(79, QLatin1Char('-'))); }
QString equals() { return at8(QString(79, QLatin1Char('='))); }

void phaseCoefficients(QStringList& l, const CalCoefficients& c, int p)
{
    const size_t i = size_t(p);
    l << at8(QStringLiteral("Output Calibration Coefficients:"));
    l << labelled(QStringLiteral("Full Scale:"), c.out[i]);
    l << separator();
    l << at8(QStringLiteral("Measurement Calibration Coefficients:"));
    l << labelled(QStringLiteral("Volt AC Full Scale:"), c.meas[i]);
    Line curr;
    curr.tab(8) << QStringLiteral("Curr AC Full Scale:");
    curr.tab(40) << c.meas[i + 3];
    if (p == 0) {
        curr.tab(50) << QStringLiteral("Single Phs mode =");
        curr.tab(70) << c.measSPhase;
    }
    l << curr.text();
}
}  // namespace

QStringList CalReportLines(const CalCoefficients& c, const CalReportContext& x)
{
    QStringList l;
    l << QString() << QString() << QString();
    l << equals() << at8(gManufacturer) << at8(CalReportTitle());
    l << at8("Print Date : " + x.when.toString(QStringLiteral("MM-dd-yyyy")) + " "
             + x.when.toString(QStringLiteral("HH:mm:ss")));
    l << equals();
    l << at8("AC Source Model:   " + gModelName);
    {
        Line s;
        s.tab(8) << "Serial Number:     " + gSerialNumber;
        if (SecondSeries())
            s.zone() << QStringLiteral("Series II");
        l << s.text();
    }
    {
        Line f;
        f.tab(8) << "Firmware Revision: " + num(gFirmwareRev);
        f.zone() << "FW p/n = " + gFirmwarePartNumber;
        f.zone() << "Tctrlr = " + ControllerTempText(x.controllerTemp, dc());
        l << f.text();
    }
    l << equals() << at8("Installed Options: " + InstalledOptionsText());
    l << separator() << at8(QStringLiteral("Configuration Data")) << separator();
    l << at8("Frequency Range: " + num(gFreqMin) + " to " + num(gFreqMax) + " Hz");
    l << at8("Voltage Ranges : Low range = " + num(gAcVoltLimitLow) + " Volt, High Range = " + num(gAcVoltLimitHigh)
             + " Volt");
    l << at8("Current Limit  : " + num(gCurrentLimit) + " Amps in Low Voltage Range per amplifier.");
    l << at8("VA Rating      : " + num(CalcPowerRating(gModelIndex, gCurrentLimit, gAcVoltLimitLow)) + " VA");
    l << separator();
    if (gThreePhase == PhaseMode::Three) {
        for (int p : CalPhaseLoop()) {
            l << at8("Phase " + QString(PhaseLetter(p)) + " Calibration Coefficients");
            l << at8(QString(32, QLatin1Char('=')));
            phaseCoefficients(l, c, p);
            l << separator();
        }
        Line a;
        a.tab(8) << QStringLiteral("Phase Angle Calibrations:");
        a.tab(40) << "A = \t" + c.phase[0] + "\tB = \t" + c.phase[1] + "\tC = \t" + c.phase[2];
        l << a.text();
    } else {
        phaseCoefficients(l, c, 0);
        l << separator();
    }
    l << separator();
    {
        Line pr;
        pr.tab(8) << "Program is " + gAppTitle;
        pr.tab(40) << "Version is " + gAppVersion;
        l << pr.text();
    }
    l << at8("Last cal date = " + x.lastCalDate);
    l << equals() << at8(QStringLiteral("CALIBRATION EQUIPMENT USED:")) << equals();
    for (int k = 0; k < 4; ++k)
        l << at8(EquipmentSlotHeading(k) + "  ") << at8(EquipmentLine(x.equipment, k));
    // The factor as typed, in the workstation's notation, as the box shows
    // it (the measurement calibration stores it with ".").
    l << at8("Shunt Factor: = " + numtext::inNotation(x.equipment.ShuntFactor, dc()));
    l << equals() << at8("Cal Technician: " + x.equipment.CalTechnician) << equals();
    return l;
}

namespace {
// Tabs inside a line (the phase offsets) go to the next multiple of 8 columns.
QString expandTabs(const QString& line)
{
    QString out;
    for (const QChar c : line) {
        if (c == QLatin1Char('\t'))
            out += QString(8 - out.size() % 8, QLatin1Char(' '));
        else
            out += c;
    }
    return out;
}

// A line of nothing but a rule, or blank: it closes or spaces what stands
// above it and never goes to a sheet on its own.
bool ruleOrBlank(const QString& line)
{
    for (const QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('=') && c != QLatin1Char('-'))
            return false;
    return true;
}
}  // namespace

bool PrintCalReport(QPrinter& printer, const QStringList& lines, QString* error)
{
    printer.setDocName(QStringLiteral("Calibration Report"));
    // The margins of the program's other reports: an inch at top and
    // bottom, half an inch at the sides.
    printer.setPageMargins(QMarginsF(0.5, 1.0, 0.5, 1.0), QPageLayout::Inch);
    PdfFileGuard pdf(printer);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("the printer could not be started"))
                                  : QStringLiteral("The printer could not be opened.");
        return false;
    }
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    painter.setFont(font);
    // Measured with the face the printer really uses for it.
    const QFontMetricsF fm(painter.font(), &printer);
    const QSizeF page = PrintableArea(printer).size();

    // A line too long for the paper (long equipment names and serial
    // numbers) goes on over further lines at its own indent.
    QStringList rows;
    QList<bool> content;
    for (const QString& raw : lines) {
        const QString line = expandTabs(raw);
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == QLatin1Char(' '))
            ++blanks;
        const QString indent = line.left(blanks);
        const double room = qMax(page.width() - fm.horizontalAdvance(indent), fm.averageCharWidth());
        for (const QString& part : WrapToWidth(line.mid(blanks), fm, room, room)) {
            rows << indent + part;
            content << !ruleOrBlank(part);
        }
    }

    // A heading (a line that ends in ":", or one standing between two rules)
    // opens what follows it: it never ends a sheet apart from its first
    // entry, and the rule that opens it goes with it.
    QList<bool> heading;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool ruled = i > 0 && i + 1 < rows.size() && !content.at(i - 1) && !content.at(i + 1);
        heading << (content.at(i) && (rows.at(i).trimmed().endsWith(QLatin1Char(':')) || ruled));
    }
    // The first row of the next sheet when this one starts at `from`: as
    // many rows as fit, less a heading left at its foot (with the rules
    // around it) when its entries would start the next sheet.
    const int perSheet = LinesThatFit(fm, page.height());
    const auto sheetEnd = [&](qsizetype from) {
        qsizetype end = from + perSheet;
        if (end >= rows.size())
            return qsizetype(rows.size());
        bool laterContent = false;
        for (qsizetype i = end; i < rows.size() && !laterContent; ++i)
            laterContent = content.at(i);
        qsizetype cut = end;
        while (laterContent) {
            qsizetype last = cut - 1;
            while (last > from && !content.at(last))
                --last;
            if (last <= from || !heading.at(last))
                break;
            cut = last;
            if (cut - 1 > from && !content.at(cut - 1))
                --cut;  // its opening rule
        }
        return cut > from ? cut : end;
    };
    // Sheets of as many rows as fit; the rules and blank lines that close
    // the report stay on the sheet of the line they close.
    QList<qsizetype> starts{0};
    while (sheetEnd(starts.last()) < rows.size())
        starts << sheetEnd(starts.last());
    if (starts.size() > 1) {
        bool closingOnly = true;
        for (qsizetype i = starts.last(); i < rows.size() && closingOnly; ++i)
            closingOnly = !content.at(i);
        if (closingOnly) {
            qsizetype from = starts.last();
            while (from > starts.at(starts.size() - 2) + 1 && !content.at(from - 1))
                --from;
            starts.last() = qMax(starts.at(starts.size() - 2) + 1, from - 1);
        }
    }
    bool ok = true;
    for (qsizetype sheet = 0; sheet < starts.size() && ok; ++sheet) {
        if (sheet > 0)
            ok = printer.newPage();
        const qsizetype end = sheet + 1 < starts.size() ? starts.at(sheet + 1) : rows.size();
        double y = fm.ascent();
        for (qsizetype i = starts.at(sheet); i < end; ++i, y += LinePitch(fm))
            painter.drawText(QPointF(0, y), rows.at(i));
    }
    const bool ended = painter.end();
    if (!ok) {
        if (error)
            *error = pdf.toFile() ? FileNotWrittenMessage(pdf.fileName(), QStringLiteral("a page could not be started"))
                                  : QStringLiteral("The report could not be printed whole.");
        return false;
    }
    if (const auto why = pdf.finish(ended)) {
        if (error)
            *error = *why;
        return false;
    }
    if (!ended) {
        if (error)
            *error = QStringLiteral("The report could not be printed whole.");
        return false;
    }
    return true;
}

}  // namespace cal

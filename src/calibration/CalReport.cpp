#include "CalReport.h"
#include "CalOutput.h"
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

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
        f.zone() << "Tctrlr = " + numtext::formatMask(x.controllerTemp, QStringLiteral("##0.0"), dc())
                        + QString::fromUtf8(" °C");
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
    l << at8("Shunt Factor: = " + x.equipment.ShuntFactor);
    l << equals() << at8("Cal Technician: " + x.equipment.CalTechnician) << equals();
    return l;
}

bool PrintCalReport(QPrinter& printer, const QStringList& lines, QString* error)
{
    printer.setDocName(QStringLiteral("Calibration Report"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer could not be opened.");
        return false;
    }
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    painter.setFont(font);
    const QFontMetrics fm(painter.font());
    const QRect page = painter.viewport();
    const int lineHeight = fm.lineSpacing();
    // Tabs inside a line (the phase offsets) go to the next multiple of 8 columns.
    const int tabWidth = fm.horizontalAdvance(QLatin1Char(' ')) * 8;
    int y = fm.ascent();
    for (const QString& line : lines) {
        if (y + fm.descent() > page.height()) {
            printer.newPage();
            y = fm.ascent();
        }
        int x = 0;
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                x = (x / tabWidth + 1) * tabWidth;
            painter.drawText(x, y, parts.at(i));
            x += fm.horizontalAdvance(parts.at(i));
        }
        y += lineHeight;
    }
    painter.end();
    return true;
}

}  // namespace cal

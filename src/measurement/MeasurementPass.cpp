#include "MeasurementPass.h"
#include "ReadoutTable.h"
#include "MeasurementLog.h"
#include "MeasurementCycle.h"
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <cmath>
#include <random>

namespace meas {

namespace {

QString fmt(double v, const QString& mask, QChar dec) { return numtext::formatMask(v, mask, dec); }
// Echoed replies imitate the source, which always writes "." as decimal point.
QString reply(double v, const char* mask) { return numtext::formatMask(v, QString::fromLatin1(mask), QLatin1Char('.')); }

void report(const QString& description) { dialogs().message(description, gAppTitle, MsgIcon::Information); }

// Runs one step of the pass; a failure is reported and the pass goes on.
template <typename F>
void step(F&& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        report(e.description);
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    }
}

// Phases B and C are read by selecting them, which the source takes only
// while all phases are programmed.
bool measurableNow(const PassSetup& s, int phase) { return phase == 0 || s.threePhase; }

}  // namespace

double lineToLine(double vx, double vy, double deltaDegrees)
{
    const double pi = 4 * std::atan(1.0);
    return std::sqrt(vx * vx + 2 * vx * vy * std::cos((180 - deltaDegrees) * pi / 180) + vy * vy);
}

MeasurementPass::MeasurementPass(Random random) : m_rng(std::move(random))
{
    if (!m_rng) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        m_rng = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
}

double MeasurementPass::draw() { return m_rng(); }

MeasurementPass::Simulated MeasurementPass::drawSimulated(const PassSetup& s, int phase)
{
    const PhaseProgram& prg = s.program[size_t(phase)];
    const bool dc = s.mode == OutputKind::Dc;
    Simulated v;
    v.current = float(prg.currLimit * (0.9 + (draw() - 0.5) / 100));
    v.voltage = float((dc ? prg.dcVolt : prg.acVolt) * (1 + (draw() - 0.5) / 100));
    v.peak = dc ? v.current : float(v.current * (2.7 + draw()));
    v.powerFactor = 0.85f;
    v.power = v.current * v.voltage * 0.85f;
    v.crest = v.current != 0 ? v.peak / v.current : 0.0f;
    v.dcOffset = float(prg.dcOffset * prg.acVolt * 0.01 * (1 + (draw() - 0.5) / 100));
    return v;
}

std::optional<double> MeasurementPass::readLinked(Readout r, const QString& query, int count)
{
    // A reading that did not come has no value: never 0.
    if (averagingOf(r) == Averaging::None)
        return ReplyNumber(Query(0, query, 1));
    if (count < 1) {
        // Only edited stored settings give a count below 1: the mean has no value.
        report(QStringLiteral("Division by zero"));
        return std::nullopt;
    }
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        const std::optional<double> v = ReplyNumber(Query(0, query, 1));
        if (!v)
            return std::nullopt;
        sum += *v;
    }
    return sum / count;
}

std::optional<QString> MeasurementPass::run(PassView& view, const PassSetup& s, bool wantLine, const QDateTime& now)
{
    // A link that went down ends the pass: what is left is not read, and no
    // line is logged for a pass that did not finish.
    const auto stopped = [&] { return RunMustStop(s.linked); };
    const QChar dec = s.decimalChar;
    // The watt-hour meter is reading: this pass stands aside.
    if (gWhmBusy) {
        view.setCaption(busyCaption());
        gMeasBusy = false;
        if (s.linked)
            view.setSourceControlsEnabled(true);
        return std::nullopt;
    }
    view.setCaption(normalCaption());

    gMeasBusy = true;
    if (s.linked)
        view.setSourceControlsEnabled(false);

    QStringList fields;
    step([&] {
        if (s.mode != OutputKind::Dc) {
            view.showIndicator(FrequencyIndicator, true);
            if (!s.linked) {
                view.simulatedTraffic(QString::fromLatin1(FrequencyQuery), reply(s.frequency, FrequencyMask), 50);
                view.setFrequencyText(fmt(s.frequency, QString::fromLatin1(FrequencyMask), dec));
            } else {
                const std::optional<double> f = ReplyNumber(Query(0, QString::fromLatin1(FrequencyQuery), 1));
                view.setFrequencyText(f ? fmt(*f, QString::fromLatin1(FrequencyMask), dec) : QString());
            }
        } else {
            // The first reading after a change to DC is thrown away.
            if (s.linked)
                Query(0, QStringLiteral("inst:nsel 1;:meas:volt:dc?"), 1);
            view.setFrequencyText(QStringLiteral("DC"));
        }
    });
    step([&] {
        if (wantLine)
            fields << stampFields(now, s.stamp, dec) << view.frequencyText();
        view.showIndicator(FrequencyIndicator, false);
    });

    for (int p = 0; p < PhaseCount; ++p) {
        if (!s.phases[size_t(p)])
            continue;
        // A phase of the log's columns that the source cannot be asked for
        // now (switched to one phase since the log began): its fields stay
        // blank, never phase A's readings under its header; its labels keep
        // what they show, as those of a phase that takes no part.
        if (!measurableNow(s, p)) {
            if (wantLine)
                for (int ri = 0; ri < ReadoutCount; ++ri)
                    if (s.readouts[size_t(ri)])
                        fields << QString();
            continue;
        }
        // A readout the pass could not read any more shows blank, never the
        // value of the pass before.
        if (stopped()) {
            for (int ri = 0; ri < ReadoutCount; ++ri)
                if (s.readouts[size_t(ri)])
                    view.setValueText(p, readoutAt(ri), QString());
            continue;
        }
        Simulated sim;
        step([&] {
            if (!s.linked)
                sim = drawSimulated(s, p);
            if (s.threePhase)
                SendCommand(0, QStringLiteral("inst:nsel ") + QString::number(p + 1));
        });
        std::optional<double> realPower;  // this pass's, when it came
        for (int ri = 0; ri < ReadoutCount; ++ri) {
            if (!s.readouts[size_t(ri)])
                continue;
            const Readout r = readoutAt(ri);
            if (stopped()) {
                view.setValueText(p, r, QString());
                continue;
            }
            step([&] {
                view.showIndicator(indicatorIndex(p, r), true);
                const int count = readingCount(r, s.voltAverage, s.currAverage);
                const QString query = readoutQuery(r, s.mode, count, s.firmwareRev);
                double value = 0;
                bool read = true;
                if (s.linked) {
                    const std::optional<double> v = readLinked(r, query, count);
                    read = v.has_value();
                    if (v)
                        value = *v;
                    if (r == Readout::Power)
                        realPower = v;
                    else if (read && r == Readout::ApparentPower && realPower && value < *realPower)
                        value = *realPower;
                } else {
                    QString echo;
                    switch (r) {
                    case Readout::Voltage: value = sim.voltage; echo = reply(value, "##0.00"); break;
                    case Readout::Current: value = sim.current; echo = reply(value, "##0.00"); break;
                    case Readout::PhaseAngle:
                        value = s.program[size_t(p)].phaseAngle;
                        echo = reply(value, "##0.0");
                        break;
                    case Readout::Power:
                    case Readout::ApparentPower: value = sim.power; echo = reply(value / 1000, "#0.000"); break;
                    case Readout::PowerFactor: value = sim.powerFactor; echo = reply(value, "##0.00"); break;
                    case Readout::PeakCurrent: {
                        float& hold = m_simPeak[size_t(p)];
                        if (sim.peak > hold)
                            hold = sim.peak;
                        value = hold;
                        echo = reply(value, "##0.000");
                        break;
                    }
                    case Readout::CrestFactor: value = sim.crest; echo = reply(value, "#0.00"); break;
                    case Readout::DcOffset: value = sim.dcOffset; echo = reply(value, "#0.00"); break;
                    }
                    view.simulatedTraffic(query, echo, 50);
                }
                view.setValueText(p, r, read ? fmt(value, displayMask(r), dec) : QString());
                if (wantLine)
                    fields << view.valueText(p, r);
                view.showIndicator(indicatorIndex(p, r), false);
            });
        }
    }

    gMeasBusy = false;
    NotifyPassEnded();
    if (s.linked)
        view.setSourceControlsEnabled(true);

    if (stopped())
        return std::nullopt;
    if (s.showLineVoltage) {
        step([&] {
            // A phase voltage shown blank did not come: a line-to-line
            // voltage made from it is blank too, never worked out from 0.
            const auto phaseVolt = [&](int p) -> std::optional<double> {
                // A phase of the line that was not measured has no voltage.
                if (s.phases[size_t(p)] && !measurableNow(s, p))
                    return std::nullopt;
                float v = 0;
                if (!TryParseSingle(view.valueText(p, Readout::Voltage), v))
                    return std::nullopt;
                return v;
            };
            const std::optional<double> va = phaseVolt(0), vb = phaseVolt(1), vc = phaseVolt(2);
            const double phB = s.program[1].phaseAngle;
            const double phC = s.program[2].phaseAngle;
            const auto line = [](std::optional<double> x, std::optional<double> y, double delta) {
                return x && y ? std::optional<double>(lineToLine(*x, *y, delta)) : std::nullopt;
            };
            const std::optional<double> values[LineVoltageCount] = {line(va, vc, phC), line(va, vb, phB),
                                                                    line(vb, vc, phC - phB)};
            for (int k = 0; k < LineVoltageCount; ++k) {
                const auto v = static_cast<LineVoltage>(k);
                if (s.lineVoltages[size_t(k)])
                    view.setLineVoltageText(
                        v, values[k] ? fmt(*values[k], QString::fromLatin1(LineVoltageMask), dec) : QString());
                if (wantLine)
                    fields << view.lineVoltageText(v);
            }
        });
    }
    if (!wantLine)
        return std::nullopt;
    return fields.join(s.separator);
}

}  // namespace meas

#include "HarmonicAcquisition.h"
#include <core/LinkHealth.h>
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/RuntimeError.h>
#include <core/SourceCodes.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <core/ui/frmProgress.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <cmath>
#include <limits>
#include <random>

namespace meas {

namespace {

constexpr int ArrayTimeout = 4;  // seconds
constexpr int ThdTimeout = 3;
// A source whose error queue never runs empty is not read forever.
constexpr int MaxErrorRounds = 20;

QChar letter(int phase) { return QChar(65 + phase); }

QString thdText(double v)
{
    return numtext::formatMask(v, QStringLiteral("##0.00"), numtext::workstationDecimalChar());
}

std::optional<float> fieldValue(const QString& field)
{
    const std::optional<double> v = ReplyNumber(field);
    if (!v)
        return std::nullopt;
    if (!std::isfinite(*v) || std::fabs(*v) > double(std::numeric_limits<float>::max()))
        throw RuntimeError(rterr::Overflow, QStringLiteral("Overflow"));
    return float(*v);
}

// Switches the measurement coupling to DC for an acquisition from AC output
// with AC coupling, and back to AC when the acquisition ends in any way.
class CouplingGuard {
public:
    CouplingGuard()
    {
        if (gOutputMode == OutputMode::Ac && gSenseCoupDC == SenseCoupling::Ac) {
            SendCommand(0, QStringLiteral("sens:coup ") + CommandWord(SenseCoupling::Dc));
            gSenseCoupDC = SenseCoupling::Dc;
            m_restore = true;
        }
    }
    ~CouplingGuard()
    {
        try {
            restore();
        } catch (...) {
            // Leaving with a failure already: the link's own failure is not a second one.
            gSenseCoupDC = SenseCoupling::Ac;
        }
    }
    void restore()
    {
        if (!m_restore)
            return;
        m_restore = false;
        // The coupling goes back also after the operator stopped the log.
        const ClosingSteps closing;
        SendCommand(0, QStringLiteral("sens:coup ") + CommandWord(SenseCoupling::Ac));
        gSenseCoupDC = SenseCoupling::Ac;
    }
    CouplingGuard(const CouplingGuard&) = delete;
    CouplingGuard& operator=(const CouplingGuard&) = delete;

private:
    bool m_restore = false;
};

}  // namespace

QString harmonicKeyword(HarmParam p) { return p == HarmParam::Voltage ? QStringLiteral("volt") : QStringLiteral("curr"); }

QString harmonicTitle(HarmParam p, int phase)
{
    return (p == HarmParam::Voltage ? QStringLiteral("Voltage phase ") : QStringLiteral("Current phase ")) + letter(phase);
}

HarmonicReply parseHarmonicReply(const QString& reply, const std::function<void(int)>& perIndex)
{
    HarmonicReply out;
    QString rest = reply;
    for (int k = 0; k < HarmonicCount; ++k) {
        if (perIndex)
            perIndex(k);
        if (rest.isEmpty())
            break;  // this order and those after it were not sent
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        QString field;
        if (comma < 0) {
            field = rest;
            rest.clear();
        } else {
            field = rest.left(comma);
            rest = rest.mid(comma + 1);
        }
        ++out.fields;
        out.values[size_t(k)] = fieldValue(field);
    }
    return out;
}

// An order whose field holds no number, or that the reply did not carry,
// is missing: it holds 0 and is marked, never shown as a measured 0.
void applyAmplitudes(HarmonicTable& t, const HarmonicReply& r)
{
    for (size_t k = 0; k < size_t(HarmonicCount); ++k) {
        t.amplitudeMissing[k] = !r.values[k];
        t.amplitude[k] = r.values[k] ? *r.values[k] : 0.0f;
    }
}

void applyPhases(HarmonicTable& t, const HarmonicReply& r)
{
    for (size_t k = 0; k < size_t(HarmonicCount); ++k) {
        t.phaseMissing[k] = !r.values[k];
        t.phase[k] = r.values[k] ? *r.values[k] : 0.0f;
    }
}

HarmonicAcquirer::HarmonicAcquirer(Random random) : m_rng(std::move(random))
{
    if (!m_rng) {
        auto engine = std::make_shared<std::mt19937>(std::random_device{}());
        m_rng = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
}

void HarmonicAcquirer::show(const QString& text)
{
    if (status)
        status(text);
}

void HarmonicAcquirer::simulate(HarmonicTable& t, int phase)
{
    const PhaseSettingRec& prg = gPhaseSettings[size_t(phase)];
    t = HarmonicTable{};
    t.amplitude[1] = prg.ACVolt;
    t.phase[1] = prg.PhaseAngle;
    for (int n = 2; n < HarmonicCount; ++n) {
        show(QStringLiteral("Retrieving Phase ") + letter(phase) + QStringLiteral(" Harmonic number ") + QString::number(n)
             + QStringLiteral("..."));
        const double r1 = m_rng();
        const double r2 = m_rng();
        const double m = n % 2 ? 10.0 : 1.0;
        t.amplitude[size_t(n)] = float(r1 * (50 - n) * m * 0.001 * prg.ACVolt);
        t.phase[size_t(n)] = float((r2 - 0.5) * 5.0);
    }
}

bool HarmonicAcquirer::acquire(HarmonicTable& table, HarmParam param, int phase, HarmonicHeader& header)
{
    const QDateTime now = programClock().now();
    header.stamp = now.date().toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(" , ")
                   + now.time().toString(QStringLiteral("HH:mm:ss"));
    header.title = harmonicTitle(param, phase);
    header.frequency = gFrequency;
    ui::ShowBusyPointer();
    try {
        if (gInterfaceType == LinkKind::None) {
            simulate(table, phase);
        } else {
            CouplingGuard coupling;
            const QString key = harmonicKeyword(param);
            show(QStringLiteral("Retrieving Phase ") + letter(phase) + QStringLiteral(" Harmonic Amplitude Data..."));
            const QString amps = QueryList(0,
                                       QStringLiteral("inst:nsel ") + QString::number(phase + 1) + QStringLiteral(";:meas:arr:")
                                           + key + QStringLiteral(":harm?"),
                                       ArrayTimeout);
            // A reply that did not come leaves no amplitude of this spectrum:
            // every order is missing, never the last spectrum's.
            const HarmonicReply r = amps.isEmpty() ? HarmonicReply{} : parseHarmonicReply(amps, [&](int k) {
                show(QStringLiteral("Extracting Phase ") + letter(phase) + QStringLiteral(" Harmonic number ")
                     + QString::number(k) + QStringLiteral("..."));
            });
            applyAmplitudes(table, r);
            for (int round = 0; round < MaxErrorRounds; ++round) {
                const QString err = ReadErrorQueue();
                if (err.isEmpty())
                    break;
                dialogs().message(err, gAppTitle, MsgIcon::None);
            }
            show(QStringLiteral("Retrieving Phase ") + letter(phase) + QStringLiteral(" Harmonic Phase Data..."));
            const QString phases = QueryList(0, QStringLiteral("fetch:arr:") + key + QStringLiteral(":harm:phas?"), ArrayTimeout);
            applyPhases(table, phases.isEmpty() ? HarmonicReply{} : parseHarmonicReply(phases));
            coupling.restore();
            // A lost or silent source (reported once): no spectrum came, and
            // the capture says so rather than "Ready...".
            if (LinkIsDown()) {
                show(RunStoppedStatus());
                HideProgress();
                ui::ShowNormalPointer();
                return false;
            }
        }
    } catch (const RuntimeError& e) {
        // The coupling is back as it was (the guard has gone) before the box shows.
        dialogs().message(e.description, gAppTitle, MsgIcon::Information);
        show(e.description);
        HideProgress();
        ui::ShowNormalPointer();
        return false;
    } catch (const std::exception& e) {
        const QString d = QString::fromLocal8Bit(e.what());
        dialogs().message(d, gAppTitle, MsgIcon::Information);
        show(d);
        HideProgress();
        ui::ShowNormalPointer();
        return false;
    }
    show(QStringLiteral("Ready..."));
    ui::ShowNormalPointer();
    return true;
}

ThdTexts HarmonicAcquirer::updateThd(int phase)
{
    show(QStringLiteral("Retrieving Total Harmonic Distortion values from AC source..."));
    ThdTexts t;
    if (gInterfaceType != LinkKind::None) {
        const QString v = Query(0, QStringLiteral("inst:nsel ") + QString::number(phase + 1)
                                       + QStringLiteral(";:meas:volt:harm:thd?"),
                                ThdTimeout);
        // A figure that did not arrive stays blank, never 0.
        const std::optional<double> vn = ReplyNumber(v);
        t.volt = vn ? thdText(*vn) : QString();
        const QString c = Query(0, QStringLiteral("meas:curr:harm:thd?"), ThdTimeout);
        const std::optional<double> cn = ReplyNumber(c);
        t.curr = cn ? thdText(*cn) : QString();
    } else {
        t.volt = thdText(m_rng() * 100);
        t.curr = thdText(m_rng() * 100);
    }
    show(QStringLiteral("Use left mouse button to zoom graph..."));
    return t;
}

}  // namespace meas

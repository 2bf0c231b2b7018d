// Rows of the fault table: "Update Meas." of the five standards' test-table
// windows (the EUT measurement each window's button runs), three phases with
// waveforms and spectra. The link drops or the source goes silent part-way:
// the measurement records nothing, the data file of the frequency
// and its measured flag stay as the measurement before left them, the
// readings shown too, and the link's box is the only one.
#include "LinkLossCase.h"
#include <QtTest>
#include <compliance/tables/EutAcquisition.h>
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableHelpers.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct AcquisitionView : tables::EutAcquisitionView {
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        if (onStatus)
            onStatus(t);
    }
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void updateMeas(tables::ProfileBinding profile, Fault f, LossSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    gThreePhase = PhaseMode::Three;
    gOutputMode = OutputMode::Ac;
    gFrequency = 400;
    gWaveAcqPeriod = 10.4f;
    fx.src->setThreePhase(true);
    gAsciiMeasMode = false;
    fx.src->withState([](EmulatedSource::State& s) {
        s.arrayMode = QStringLiteral("BIN");
        s.out.outputOn = true;
        s.out.frequency = 400;
        for (auto& p : s.out.phases) {
            p.acVolt = 115;
            p.current = 5;
        }
    });
    tables::EutReadings readings;
    AcquisitionView view;
    tables::EutAcquisition acq(profile, readings, &view);
    acq.dataFolder = dir.path();
    const int entry = tables::MatchFrequencyIndex(*profile.data, OutputMode::Ac, 400);
    // The measurement before, whole.
    QCOMPARE(acq.acquire(true, entry), QString());
    QVERIFY2(fx.dlg->shown.isEmpty(), qPrintable(fx.dlg->shown.value(0).text));
    const QString file = tables::MeasDataFile(*profile.data, dir.path(), entry);
    const QByteArray before = contents(file);
    QVERIFY(!before.isEmpty());
    const tables::EutReadings shown = readings;
    acq.clearMeasured();  // as a run's start does

    // Unplugged as phase B's voltage waveform is fetched; silent once the
    // six waveforms are in (a block read that gets nothing is no unanswered
    // query), so the spectra and the scalars go unanswered.
    int captured = 0;
    view.onStatus = [&](const QString& t) {
        if (f == Fault::Unplugged ? t == "Retrieving Voltage waveform for phase B"
                                  : t == "Ready..." && ++captured == 6)
            fx.inject(f, seen);
    };
    seen.boundMs = 10000;
    seen.result = acq.acquire(true, entry);
    fx.end(seen);
    QCOMPARE(contents(file), before);
    QVERIFY(!acq.frequencyMeasured.at(entry));
    QVERIFY(readings.data.waveform == shown.data.waveform);
    QVERIFY(readings.data.currentSpectrum == shown.data.currentSpectrum);
    QVERIFY(readings.data.voltageSpectrum == shown.data.voltageSpectrum);
    QVERIFY(readings.data.phaseScalars == shown.data.phaseScalars);
}

}  // namespace

namespace loss {

void updateMeasMs704(Fault f, LossSeen& seen) { updateMeas(tables::Ms704(), f, seen); }
void updateMeasAbd(Fault f, LossSeen& seen) { updateMeas(tables::Abd(), f, seen); }
void updateMeasA350(Fault f, LossSeen& seen) { updateMeas(tables::A350(), f, seen); }
void updateMeasAmd24(Fault f, LossSeen& seen) { updateMeas(tables::Amd24(), f, seen); }
void updateMeasB787(Fault f, LossSeen& seen) { updateMeas(tables::B787(), f, seen); }

}  // namespace loss

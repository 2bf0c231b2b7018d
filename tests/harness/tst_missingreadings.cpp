// Every acquisition of the measurement, firmware and calibration windows
// against a source that leaves ONE kind of query unanswered while it
// answers everything else: a reading that never came stays missing in
// every value computed from it, every field of every file written, the
// same file read back (Open, Load, Read File) and every verdict: blank,
// "n/a" or "n/m", never 0 and never Pass. The six test-table windows have
// their own table (tst_missingtables).
#include "LinkLossCase.h"
#include "MissingReadingsCase.h"
#include <QtTest>
#include <functional>

namespace {

struct Acquisition {
    const char* name;
    std::function<QStringList()> queries;
    std::function<void(const QString&, MissingSeen&)> run;
};

const QList<Acquisition>& acquisitions()
{
    static const QList<Acquisition> a{
        {"measurement pass and log", missing::MeasurementPassQueries, missing::measurementPass},
        {"harmonic window", missing::HarmonicWindowQueries,
         [](const QString& q, MissingSeen& s) { missing::harmonicWindow(q, s); }},
        {"trace readouts", missing::TraceReadoutQueries, missing::traceReadouts},
        {"MIL-STD-704 window measurement", missing::FirmwareMeasurementQueries,
         [](const QString& q, MissingSeen& s) { missing::firmwareMeasurement(q, s); }},
        {"MIL-STD-704 window log", missing::FirmwareLogQueries, missing::firmwareLog},
        {"watt-hour meter", missing::WattHourQueries, missing::wattHour},
        {"calibration data", missing::CalibrationDataQueries, missing::calibrationData},
        {"output check", missing::OutputCheckQueries, missing::outputCheck},
    };
    return a;
}

}  // namespace

class TestMissingReadings : public QObject {
    Q_OBJECT
private slots:
    void missingStaysMissing_data()
    {
        QTest::addColumn<int>("acquisition");
        QTest::addColumn<QString>("query");
        for (int i = 0; i < acquisitions().size(); ++i)
            for (const QString& q : acquisitions().at(i).queries())
                QTest::addRow("%s, %s unanswered", acquisitions().at(i).name, qPrintable(q)) << i << q;
    }
    void missingStaysMissing()
    {
        QFETCH(int, acquisition);
        QFETCH(QString, query);
        MissingSeen seen;
        acquisitions().at(acquisition).run(query, seen);
        if (QTest::currentTestFailed())
            return;
        CheckMissingSeen(seen);
    }
};

QTEST_MAIN(TestMissingReadings)
#include "tst_missingreadings.moc"

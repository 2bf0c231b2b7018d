// Every run against a source that is lost part-way (unplugged from the bus)
// or goes silent: the run ends at the loss with a result that says why,
// never a pass or a "completed", with exactly one box, and nothing more
// reaches the source once the loss was found.
#include "compliance/iec/IecRunFixture.h"
#include "transients/ListFixture.h"
#include <QtTest>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/LinkHealth.h>
#include <core/UiHooks.h>
#include <measurement/MeasurementCycle.h>
#include <measurement/MeasurementLog.h>
#include <measurement/MeasurementPass.h>
#include <QTemporaryDir>

namespace {

enum class Fault { Unplugged, Silent };

struct TableView : tables::TableRunView {
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
};

tables::SequenceGrid threeSteps()
{
    tables::SequenceGrid s;
    const QStringList headers{"Freq", "F_Slew", "Volt_A", "V_Slew_A", "Shape_A", "Volt_B", "V_Slew_B", "Shape_B",
                              "Volt_C", "V_Slew_C", "Shape_C", "Dwell", "Loop", "Link", "Description"};
    s.grid.resize(3, int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        s.grid.setHeader(c + 1, headers.at(c));
    for (int r = 1; r <= 3; ++r)
        s.grid.setRowCells(r, {"400", "max", "115", "", "", "115", "", "", "115", "", "", "2", "", "", "step"});
    return s;
}

struct MeasView : meas::PassView {
    std::array<std::array<QString, meas::ReadoutCount>, meas::PhaseCount> values{};
    QString frequency;
    QString valueText(int p, meas::Readout r) const override { return values[size_t(p)][size_t(meas::indexOf(r))]; }
    void setValueText(int p, meas::Readout r, const QString& t) override { values[size_t(p)][size_t(meas::indexOf(r))] = t; }
    QString frequencyText() const override { return frequency; }
    void setFrequencyText(const QString& t) override { frequency = t; }
    QString lineVoltageText(meas::LineVoltage) const override { return {}; }
    void setLineVoltageText(meas::LineVoltage, const QString&) override {}
    void showIndicator(int, bool) override {}
    void setCaption(const QString&) override {}
    void setSourceControlsEnabled(bool) override {}
    void simulatedTraffic(const QString&, const QString&, double) override {}
};

}  // namespace

class TestLinkLoss : public QObject {
    Q_OBJECT

    // Applies the fault; a silent source still takes what it is sent.
    static void inject(Fault fault, FakeGpibBus& bus, EmulatedSource& src)
    {
        if (fault == Fault::Unplugged)
            bus.setNoListener(true);
        else
            src.setSilentAfter(0);
    }

    // What the source received after the fault: nothing when unplugged;
    // when silent, only the unanswered queries that found the silence (and
    // the commands between them), and nothing after the last of them.
    static void checkNoTrafficAfterLoss(Fault fault, const QStringList& after)
    {
        if (fault == Fault::Unplugged) {
            QCOMPARE(after, QStringList());
            return;
        }
        QCOMPARE(int(after.filter("?").size()), MaxUnansweredQueries);
        QVERIFY2(after.last().contains('?'), qPrintable(after.join(" | ")));
    }

private slots:
    void runEndsAtTheLoss_data()
    {
        QTest::addColumn<int>("runner");
        QTest::addColumn<int>("fault");
        const char* runners[] = {"test table", "EN 61000-4-11", "measurement cycle"};
        for (int r = 0; r < 3; ++r) {
            QTest::addRow("%s, unplugged", runners[r]) << r << int(Fault::Unplugged);
            QTest::addRow("%s, silent", runners[r]) << r << int(Fault::Silent);
        }
    }
    void runEndsAtTheLoss()
    {
        QFETCH(int, runner);
        QFETCH(int, fault);
        const Fault f = Fault(fault);
        const QString why = f == Fault::Unplugged ? QString("Connection to the AC source lost")
                                                  : QString("The AC source stopped answering");
        if (runner == 0) {
            ListFixture fx;
            fx.bus->setMaxWaitMs(5);
            gOutputOn = RelayState::Closed;
            TableView view;
            qsizetype atFault = -1;
            view.onStatus = [&](const QString& t) {
                if (t == "Executing test step 2 of 3") {
                    atFault = fx.log().size();
                    inject(f, *fx.bus, *fx.src);
                }
            };
            tables::TableRun run(tables::Do160(), &view);
            tables::RunOptions opt;
            opt.autoAcquire = true;
            bool acquired = false;
            tables::RunSource source = tables::RunSource::fromSourceState();
            source.frequency = 400;
            source.voltMax = 300;
            source.freqMax = 1200;
            QCOMPARE(run.run(threeSteps(), 1, opt, source, [&] { acquired = true; }), tables::RunOutcome::LinkLost);
            QVERIFY(atFault > 0);
            QVERIFY(!acquired);
            QCOMPARE(run.testResult(), "Aborted: " + why);
            QVERIFY(!view.statuses.contains("Test Completed."));
            QCOMPARE(view.statuses.last(), "Test stopped: " + why + ".");
            QCOMPARE(fx.dlg->shown.size(), 1);
            QVERIFY(fx.dlg->shown.first().text.startsWith(why + " (IEEE-488 #1)."));
            checkNoTrafficAfterLoss(f, fx.log().mid(atFault));
        } else if (runner == 1) {
            IecRunFixture fx;
            fx.bus->setMaxWaitMs(5);
            SequenceGridText grid = FillSequenceGrid(IecTestTables{}, IecMode::Dips);
            grid[0] = QStringList{"50", "1", "90", "1", "10", "1"};
            grid[1] = QStringList{"0", "1", "0", "1", "10", "1"};
            grid[2] = QStringList{"70", "1", "0", "1", "10", "1"};
            IecRunInputs in;
            in.unom = "230";
            in.fnom = "50";
            in.preTestDelay = "0";
            fx.run.start(grid, in);
            QVERIFY(fx.fire());  // sequence 1
            QVERIFY(fx.fire());  // its delay
            const qsizetype atFault = fx.src.log().size();
            const QString lastReading = fx.view.measurement[0];
            inject(f, *fx.bus, fx.src);
            fx.runToEnd();
            QVERIFY(!fx.run.active());
            QCOMPARE(fx.view.result, QString("ABORT"));
            QCOMPARE(fx.run.info.TestResult, "NONE, " + why);
            QVERIFY(!fx.view.status.contains("Test Sequence Completed"));
            QCOMPARE(fx.view.status.last(), "Test stopped: " + why + ".");
            QCOMPARE(fx.dlg.shown.size(), 1);  // the loss; no EUT question
            QVERIFY(fx.dlg.shown.first().text.startsWith(why));
            // Nothing read after the loss is shown: the last reading stays, or blank.
            QVERIFY(fx.view.measurement[0] == lastReading || fx.view.measurement[0].isEmpty());
            checkNoTrafficAfterLoss(f, fx.src.log().mid(atFault));
        } else {
            ListFixture fx;
            fx.bus->setMaxWaitMs(5);
            QTemporaryDir dir;
            const QString path = dir.filePath("meas.txt");
            meas::MeasurementLog log;
            QVERIFY(log.open(path, LogFileMode::Overwrite, {"header"}));
            meas::MeasurementPass pass;
            MeasView view;
            meas::PassSetup s;
            s.phases = {true, false, false};
            s.readouts = {true, true, false, true, false, false, false, false, false};
            s.linked = true;
            s.voltAverage = 1;
            s.currAverage = 1;
            qsizetype atFault = -1;
            int passes = 0;
            meas::CycleHooks h;
            h.pass = [&] {
                if (++passes == 3) {
                    atFault = fx.log().size();
                    inject(f, *fx.bus, *fx.src);
                }
                const auto line = pass.run(view, s, true, programClock().now());
                return !line || log.writeLine(*line);
            };
            h.periodSeconds = [] { return 1.0; };
            h.stopRequested = [&] { return passes >= 10; };
            QCOMPARE(meas::runCycle(h), 3);
            log.close();
            QCOMPARE(fx.dlg->shown.size(), 1);
            QVERIFY(fx.dlg->shown.first().text.startsWith(why));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);  // the header and the two passes before the loss
            // The lines are those of whole passes: every field measured.
            for (const QString& l : lines.mid(1))
                QVERIFY2(!l.split('\t').contains(QString()), qPrintable(l));
            checkNoTrafficAfterLoss(f, fx.log().mid(atFault));
        }
        QVERIFY(LinkIsDown());
        QCOMPARE(ui::StatusText(1), why);
    }
};

QTEST_MAIN(TestLinkLoss)
#include "tst_linkloss.moc"

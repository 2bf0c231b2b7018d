// Every log the program writes takes its form (columns, phases, stamp,
// decimal point, separator) at its start and keeps it to its end: a table
// over every log and every setting the operator can change while it runs,
// each line holding as many fields as the header (or, without a header, as
// the first line).
//
// The logs: the measurement window's log cycle, the monitor data file a
// transient run writes through the same window, the harmonic window's log
// and the advanced MIL-STD-704 window's measurement log. The watt-hour
// meter writes no log. The settings: every check box of the measurement
// window (taken from the window), the log settings (stamp, angles, phases,
// the harmonic parameter), the workstation's decimal point, the field
// separator and the source's phase mode.
#include "HeldWindow.h"
#include "../measurement/MeasTestSupport.h"
#include "../transients/ListFixture.h"
#include <compliance/firmware/Ms704Measurement.h>
#include <core/CommandServices.h>
#include <core/Links.h>
#include <measurement/HarmonicAcquisition.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <support/ScriptedDialogs.h>
#include <transients/TransientMonitor.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace meastest;

namespace {

// A change the operator makes while a log runs: a named action on the
// measurement window (when there is one) and the shared settings.
struct Change {
    QString name;
    std::function<void(frmMeas*)> apply;
};

// The settings outside the measurement window's boxes.
QList<Change> settingChanges()
{
    return {
        {"stamp", [](frmMeas*) {
             for (LogSettingRec& r : gLogSettings)
                 r.Stamp = r.Stamp == LogStamp::DayCount ? LogStamp::DateTime : LogStamp::DayCount;
         }},
        {"decimal point", [](frmMeas*) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }},
        {"separator", [](frmMeas*) { gFieldSeparator = QChar(';'); }},
    };
}

// The measurement window's boxes, as the window has them: each clicked
// (ticked or unticked) as the operator does.
QList<Change> boxChanges(frmMeas& w)
{
    QList<Change> out;
    w.Form_Activate();
    const QList<QCheckBox*> boxes = w.findChildren<QCheckBox*>();
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes[i] == w.chkLog || boxes[i] == w.chkOnTop)
            continue;
        out << Change{"box \"" + boxes[i]->text() + QString("\" (%1)").arg(i), [i](frmMeas* m) {
                          QCheckBox* b = m->findChildren<QCheckBox*>().at(i);
                          b->click();
                      }};
    }
    return out;
}

// The log's form at its start: a three-phase AC source on the simulated
// link, every readout and phase ticked, the line-to-line frame shown, a
// stamp of date and time, TAB as separator, "." as decimal point.
void logDefaults(const QString& path)
{
    ResetSourceStateForTests();
    ResetCommandServicesForTests();
    ResetPorts();
    setProgramDefaults();
    QLocale::setDefault(QLocale::c());
    gThreePhase = PhaseMode::Three;
    gPhaseLimit = 120;
    gShowLineVoltage = true;
    for (LogSettingRec& r : gLogSettings) {
        r.FileName = path;
        r.Mode = LogFileMode::Overwrite;
        r.Stamp = LogStamp::DateTime;
        r.Comment = "form";
        r.Interval = 1;
        r.Enabled = true;
        r.Phase = {true, true, true};
        r.Readout.fill(true);
    }
}

// The data lines of a log file and the number of fields each holds, split
// by the separator of the first data line's form (TAB); a header, when the
// file has one, is counted first.
QList<int> fieldCounts(const QString& path, bool header)
{
    QList<int> out;
    const QStringList lines = QString::fromUtf8(readFile(path)).split("\r\n");
    for (int i = header ? 1 : 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            out << int(lines[i].split('\t').size());
    return out;
}

}  // namespace

class TestLogForms : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path() const { return dir.filePath("log.txt"); }

    // Each count equals the first one, and there are at least three lines
    // (one before the change, two after it).
    static void sameForm(const QList<int>& counts, int least = 3)
    {
        QVERIFY2(counts.size() >= least, qPrintable(QString("%1 lines").arg(counts.size())));
        for (int i = 1; i < counts.size(); ++i)
            QVERIFY2(counts[i] == counts[0],
                     qPrintable(QString("line %1 holds %2 fields under a header of %3").arg(i).arg(counts[i]).arg(counts[0])));
    }

private slots:
    void initTestCase() { RegisterMeasurementWindows(); }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The measurement window's log cycle, a line a second; the change comes
    // at 1.5 s, the operator stops at 3.5 s.
    void measurementLog_data()
    {
        QTest::addColumn<int>("change");
        logDefaults(path());
        ScriptedDialogs dlg;
        QList<Change> all;
        {
            const HeldWindow w(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
            QVERIFY2(w, "the menu did not open the measurement window");
            all = boxChanges(*static_cast<frmMeas*>(w.get())) + settingChanges();
        }
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s", qPrintable(all[i].name)) << i;
    }
    void measurementLog()
    {
        QFETCH(int, change);
        logDefaults(path());
        ScriptedDialogs dlg;
        ScriptedClock clock;
        const HeldWindow held(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
        QVERIFY2(held, "the menu did not open the measurement window");
        frmMeas& w = *static_cast<frmMeas*>(held.get());
        w.Form_Activate();
        const QList<Change> all = boxChanges(w) + settingChanges();
        w.optMode[1]->setChecked(true);
        w.txtLog->setText("1");
        w.chkLog->setChecked(true);
        clock.at(1500, [&] { all[change].apply(&w); });
        clock.at(3500, [&] { w.cmdStop_Click(); });
        w.cmdMeas_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        // The creation line, the header, then the data lines.
        const QList<int> counts = fieldCounts(path(), true);
        sameForm(counts);
    }

    // The monitor data file of a transient run: it is opened, a pass is
    // logged, the change made, two more passes logged.
    void transientMonitorFile_data() { measurementLog_data(); }
    void transientMonitorFile()
    {
        QFETCH(int, change);
        logDefaults(path());
        ScriptedDialogs dlg;
        FakeClock clock;
        const HeldWindow held(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
        auto* w = static_cast<frmMeas*>(held.get());
        QVERIFY(w);
        w->Form_Activate();
        w->chkLog->setChecked(true);
        const QList<Change> all = boxChanges(*w) + settingChanges();
        const int file = transient::MonitorServicesInUse().openDataFile();
        QVERIFY(file != 0);
        transient::MeasDataReaderInUse()(file);
        all[change].apply(w);
        transient::MeasDataReaderInUse()(file);
        transient::MeasDataReaderInUse()(file);
        transient::MonitorServicesInUse().closeDataFile(file);
        w->close();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        sameForm(fieldCounts(path(), true));
    }

    // The harmonic log, a cycle a second; the change comes during the
    // first wait, the operator stops in the third.
    void harmonicLog_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* c : {"stamp", "angles", "phases", "decimal point", "separator", "parameter"})
            QTest::newRow(c) << QString(c);
    }
    void harmonicLog()
    {
        QFETCH(QString, change);
        logDefaults(path());
        gLogSettings[1].Phase = {true, false, false};
        gLogSettings[1].Enabled = false;
        ScriptedDialogs dlg;
        ScriptedClock clock;
        const HeldWindow held(OpenAsTheMenuDoes<frmHMeas>("frmHMeas"));
        QVERIFY2(held, "the menu did not open the harmonic window");
        frmHMeas& w = *static_cast<frmHMeas*>(held.get());
        w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
        clock.at(500, [&] {
            LogSettingRec& r = gLogSettings[1];
            if (change == "stamp")
                r.Stamp = LogStamp::DayCount;
            else if (change == "angles")
                r.Enabled = true;
            else if (change == "phases")
                r.Phase = {true, true, true};
            else if (change == "decimal point")
                QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            else if (change == "separator")
                gFieldSeparator = QChar(';');
            else
                w.cmbParam->setCurrentIndex(1 - w.cmbParam->currentIndex());
        });
        clock.at(2500, [&] { w.mnuMLog_Click(); });
        w.mnuMLog_Click();
        QVERIFY(!w.isLogging());
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        sameForm(fieldCounts(path(), true));
    }

    // The advanced MIL-STD-704 window's measurement log on a linked
    // three-phase source (a line holds the voltages of the phases the mode
    // has); it has no header: every line holds the first one's fields.
    void ms704Log()
    {
        ListFixture fx;
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        Ms704MeasLog log;
        QVERIFY(log.open(path()));
        log.logLine();
        gThreePhase = PhaseMode::Single;
        log.logLine();
        log.logLine();
        log.close();
        const QList<int> counts = fieldCounts(path(), false);
        sameForm(counts);
        QCOMPARE(counts.first(), 6);  // date, time, three voltages, frequency
    }
};

QTEST_MAIN(TestLogForms)
#include "tst_logforms.moc"

// The ABD0100.1.8 test-table window on the simulated source with the
// shipped sample library: a run that ends in an acquisition, the report of
// it read back through its XML (every bookmark family of the table's
// template), and the revision the report names.
#include "TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <core/SourceState.h>
#include <platform/PlotView.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>

using namespace tables;

namespace {

// A program folder holding a copy of the shipped sample library, and user
// libraries (copies of revision E) listed in ABDUserTestLibraries.txt.
struct SampleFolder : CopiedLibraries {
    explicit SampleFolder(const QStringList& userLibraries = {})
        : CopiedLibraries(qEnvironmentVariable("TORVIMO_RESOURCES"), folders(userLibraries))
    {
        if (!userLibraries.isEmpty()) {
            QFile list(dir.filePath("ABDUserTestLibraries.txt"));
            if (list.open(QIODevice::WriteOnly))
                list.write(userLibraries.join(',').toUtf8() + "\r\n");
        }
        QDir().mkpath(dir.filePath("out"));
    }
    static QList<QPair<QString, QString>> folders(const QStringList& userLibraries)
    {
        QList<QPair<QString, QString>> out{{"ABD010018_RevD", "ABD010018_RevD"}, {"ABD010018_RevE", "ABD010018_RevE"}};
        for (const QString& u : userLibraries)
            out.append({u, "ABD010018_RevE"});
        return out;
    }
};

void prepareSource(bool threePhase)
{
    gInterfaceType = LinkKind::None;
    gOutputMode = OutputMode::Ac;
    gThreePhase = threePhase ? PhaseMode::Three : PhaseMode::Single;
    gVoltRange = VoltRange::Low;
    gFrequency = 400;
    gOutputOn = RelayState::Closed;
    gOptions[Option::Advanced] = true;
    gReportFormat = ReportFormat::WordProcessor;
    gFileNamePrompt = ReportNaming::Ask;
    gAcVoltLimitLow = 150;
    gAcVoltLimitHigh = 300;
    gFreqMin = 45;
    gFreqMax = 1200;
    gWaveAcqPeriod = 0;
    for (auto& p : gPhaseSettings) {
        p.ACVolt = 115;
        p.CurrLimit = 10;
    }
}

// Runs the selected test with the acquisition at its end and prints the
// report under `name`; the bookmarks of the report written.
QMap<QString, BookmarkContent> runAndReport(frmTestTables& w, ScriptedDialogs& dlg, const QString& name)
{
    w.findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
    w.cmdStart_Click();
    if (w.statusBar()->currentMessage() != QLatin1String("Test Completed."))
        qWarning() << "run ended with" << w.statusBar()->currentMessage() << dlg.messages();
    dlg.inputs.push_back(name);
    w.mnuFPrint_Click();
    if (w.lastReport().isEmpty())
        return {};
    return BookmarkContents(w.lastReport());
}

}  // namespace

class TestAbdWindow : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gDecimalChar = '.';
    }

    // The tool tips of the trigger options and of the file-read button.
    void toolTips()
    {
        ScriptedDialogs dlg;
        prepareSource(false);
        SampleFolder lib;
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        QCOMPARE(w.findChild<QRadioButton*>("optFuncStrobe")->toolTip(),
                 QString("Generate trigger at every list point"));
        QCOMPARE(w.findChild<QRadioButton*>("optTrigOut")->toolTip(),
                 QString("Generate trigger at beginning of each sublist"));
        QCOMPARE(w.findChild<QWidget*>("cmdFileRead")->toolTip(), QString("Load measurement data from file"));
    }

    void waveformGraphsAtOpening_data()
    {
        QTest::addColumn<float>("periodUs");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("lastLabel");
        // 3906.25 / (interval x 400 Hz), whole, plus one block of 256.
        QTest::newRow("10.4 us: one block") << 10.4f << 256 << 24 << "2.5 ms";
        QTest::newRow("5.2 us: two blocks") << 5.2f << 512 << 48 << "2.5 ms";
        QTest::newRow("2.6 us: four blocks") << 2.6f << 1024 << 97 << "2.5 ms";
    }

    // At opening each waveform graph is laid out for one capture at the
    // present frequency and sample interval (2 x N points, zeros), with its
    // eleven time labels.
    void waveformGraphsAtOpening()
    {
        QFETCH(float, periodUs);
        QFETCH(int, points);
        QFETCH(int, step);
        QFETCH(QString, lastLabel);
        ScriptedDialogs dlg;
        prepareSource(true);
        gWaveAcqPeriod = periodUs;
        // A fixed range of 0 would hide every trace and bar: such an axis scales itself.
        gWaveSettings.YScale[0] = 2;
        gWaveSettings.YMaximum[0] = 0;
        gWaveSettings.YScale[1] = 2;
        gWaveSettings.YMaximum[1] = 5;
        gGraphSettings.YScale[0] = 2;
        gGraphSettings.YMaximum[0] = 0;
        SampleFolder lib;
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        QCOMPARE(gFrequency, 400.0f);
        for (int p = 0; p < 3; ++p) {
            auto* g = w.findChild<PlotView*>(QString("pegoCurrent(%1)").arg(p));
            QVERIFY(g);
            QCOMPARE(g->pointCount(), points);
            QCOMPARE(g->title(), QString("Phase %1").arg(QChar('A' + p)));
            for (int s = 0; s < 2; ++s) {
                const QVector<double> v = g->seriesValues(s);
                QCOMPARE(v.size(), points);
                QVERIFY(std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; }));
            }
            const QMap<int, QString> labels = g->pointLabels();
            QCOMPARE(labels.size(), 11);
            QCOMPARE(labels.value(0), QString("0.0 ms"));
            QCOMPARE(labels.value(10 * step), lastLabel);
            QVERIFY(!g->isFixedScale(PlotView::ValueAxis::Left));
            QVERIFY(g->isFixedScale(PlotView::ValueAxis::Right));
            QVERIFY(!w.findChild<PlotView*>(QString("pegoSpectrum(%1)").arg(p))->isFixedScale(PlotView::ValueAxis::Left));
        }
    }

    // Each activation: on one phase the three "Phase:" selectors are hidden
    // and phase A is chosen in each, the A displays shown; on three phases
    // the selectors show.
    void phaseDisplaysFollowThePhaseMode()
    {
        ScriptedDialogs dlg;
        prepareSource(true);
        SampleFolder lib;
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        w.show();
        const QStringList frames{"fraDispTable", "fraDispWave", "fraDispSpectrum"};
        const QStringList options{"optPhsTable", "optPhsWave", "optPhsSpectrum"};
        const QStringList displays{"grdSpectrum", "pegoCurrent", "pegoSpectrum"};
        for (const QString& f : frames)
            QVERIFY(!w.findChild<QWidget*>(f)->isHidden());
        for (const QString& o : options) {
            auto* b = w.findChild<QRadioButton*>(o + "(1)");
            b->setChecked(true);
            emit b->clicked(true);
        }
        for (const QString& d : displays) {
            auto* shown = w.findChild<QWidget*>(d + "(1)");
            QVERIFY2(shown->isVisibleTo(shown->parentWidget()), qPrintable(d));
        }
        gThreePhase = PhaseMode::Single;
        w.Form_Activate();
        for (const QString& f : frames)
            QVERIFY2(w.findChild<QWidget*>(f)->isHidden(), qPrintable(f));
        for (const QString& o : options)
            QVERIFY2(w.findChild<QRadioButton*>(o + "(0)")->isChecked(), qPrintable(o));
        for (const QString& d : displays) {
            auto* a = w.findChild<QWidget*>(d + "(0)");
            QVERIFY2(a->isVisibleTo(a->parentWidget()), qPrintable(d));
            for (const char* other : {"(1)", "(2)"}) {
                auto* hidden = w.findChild<QWidget*>(d + other);
                QVERIFY2(!hidden->isVisibleTo(hidden->parentWidget()), qPrintable(d + other));
            }
        }
    }

    // "Read Meas. Data from File" on a file written by hand in the file's
    // own layout (scalar, waveform and spectrum blocks; 51 current orders a
    // phase, no voltage spectrum): the boxes, the waveform graph split at N
    // and the spectrum graph's odd and even bars. A missing file changes
    // nothing and says so in four lines.
    void handWrittenDataFileReadBack_data()
    {
        QTest::addColumn<bool>("comma");
        QTest::newRow("decimal point") << false;
        QTest::newRow("decimal comma workstation") << true;
    }
    void handWrittenDataFileReadBack()
    {
        QFETCH(bool, comma);
        const QLocale before;
        const auto restore = qScopeGuard([before] {
            QLocale::setDefault(before);
            gDecimalChar = '.';
        });
        if (comma) {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            gDecimalChar = ',';
        }
        // The boxes' texts as the workstation shows them; the values of the
        // waveform and spectrum blocks always with a point.
        const QString d = comma ? "," : ".";
        auto shown = [&d](QString t) { return t.replace('.', d); };
        ScriptedDialogs dlg;
        prepareSource(true);
        gWaveAcqPeriod = 10.4f;  // N = 256 at 400 Hz
        SampleFolder lib;
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        const QString voltsBefore = w.findChild<QLabel*>("txtVoltRMS(0)")->text();
        const qsizetype boxes = dlg.shown.size();
        w.cmdFileRead_Click();
        QCOMPARE(dlg.shown.size(), boxes + 1);
        QCOMPARE(dlg.shown.last().text, QString("File MeasData_ABD01008_400_Hz.txt not found.\r\n"
                                                "Run test or acquire measurement data\r\n"
                                                "before attempting to load file.\r\nOperation aborted."));
        QCOMPARE(dlg.shown.last().icon, MsgIcon::Critical);
        QCOMPARE(w.findChild<QLabel*>("txtVoltRMS(0)")->text(), voltsBefore);

        QByteArray text = "\"Frequency\",\"Total VA\",\"Unbalance %\",\"Dist Limit %\",\"Pass/Fail\"\r\n" +
                          shown("\"400.0\",\"345.6\",\"-- %\",\"10.00\",\"Pass\"\r\n").toLatin1();
        for (int p = 0; p < 3; ++p)
            text += QString("\"Phase %1 Scalar Data\"\r\n").arg(QChar('A' + p)).toLatin1() +
                    shown(QString("\"11%1.00\",\"1.000\",\"115.0\",\"2.00\",\"0.950\",\"3.10\",\"0.80\"\r\n").arg(p))
                        .toLatin1();
        for (int p = 0; p < 3; ++p) {
            QStringList values;
            for (int i = 0; i < 8192; ++i)
                values << QString::number(p * 10000 + i);
            text += QString("\"Phase %1 Waveform Data\"\r\n").arg(QChar('A' + p)).toLatin1() +
                    values.join(',').toLatin1() + "\r\n";
        }
        for (int p = 0; p < 3; ++p) {
            QStringList values{"9"};  // order 0: kept, never shown
            values << "5";
            for (int k = 2; k <= 50; ++k)
                values << QString::number(k / 1000.0);
            text += QString("\"Phase %1 Current Spectrum Data\"\r\n").arg(QChar('A' + p)).toLatin1() +
                    values.join(',').toLatin1() + "\r\n";
        }
        QDir().mkpath(lib.path() + "/Reports");
        QFile f(lib.path() + "/Reports/MeasData_ABD01008_400_Hz.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();

        w.cmdFileRead_Click();
        QCOMPARE(dlg.shown.size(), boxes + 1);
        QCOMPARE(w.findChild<QLabel*>("txtFreqMeas")->text(), shown("400.0"));
        QCOMPARE(w.findChild<QLabel*>("txtVATotal")->text(), shown("345.6"));
        QCOMPARE(w.findChild<QLabel*>("txtCDistLimit")->text(), shown("10.00"));
        QCOMPARE(w.findChild<QLabel*>("txtCDistResult")->text(), QString("Pass"));
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(w.findChild<QLabel*>(QString("txtVoltRMS(%1)").arg(p))->text(), shown(QString("11%1.00").arg(p)));
            QCOMPARE(w.findChild<QLabel*>(QString("txtVoltDistortion(%1)").arg(p))->text(), shown("0.80"));
            auto* wave = w.findChild<PlotView*>(QString("pegoCurrent(%1)").arg(p));
            QCOMPARE(wave->pointCount(), 256);
            QCOMPARE(wave->pointLabels().value(24), shown("0.2 ms"));
            QCOMPARE(wave->seriesValues(0).value(0), p * 10000.0);
            QCOMPARE(wave->seriesValues(0).value(255), p * 10000.0 + 255);
            QCOMPARE(wave->seriesValues(1).value(0), p * 10000.0 + 256);
            QCOMPARE(wave->seriesValues(1).value(255), p * 10000.0 + 511);
            auto* spectrum = w.findChild<PlotView*>(QString("pegoSpectrum(%1)").arg(p));
            QCOMPARE(spectrum->pointCount(), 25);
            QCOMPARE(spectrum->pointLabels().value(0), QString("Fund"));
            QCOMPARE(spectrum->pointLabels().value(24), QString("49"));
            QCOMPARE(spectrum->seriesLabel(0), QString("Odd Harmonics"));
            QCOMPARE(spectrum->seriesLabel(1), QString("Even Harmonics"));
            const QVector<double> odd = spectrum->seriesValues(0), even = spectrum->seriesValues(1);
            QCOMPARE(odd.value(0), 5.0);
            QCOMPARE(float(even.value(0)), 0.002f);
            QCOMPARE(float(odd.value(24)), 0.049f);
            QCOMPARE(float(even.value(24)), 0.050f);
            auto* grid = w.findChild<QTableWidget*>(QString("grdSpectrum(%1)").arg(p));
            QCOMPARE(grid->item(1, 1)->text(), shown("0.002"));
        }
    }

    // Table A on one phase: the run measures at 400 Hz, and the report
    // fills the summary, the test table and sequence, block 2 of phase A,
    // phase A's graphs and its harmonic table from column 2, and nothing of
    // the phases not in use.
    void singlePhaseRunAndReport()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        w.show();
        QCOMPARE(w.GetSelectedGroupIndex(), 0);
        QCOMPARE(w.findChild<QComboBox*>("cmbAirFrame")->currentText(), QString("ABD010018_RevE"));
        ShootTableWindow(w, 0, -1, "frmABD010018Tables-selection");
        const auto m = runAndReport(w, dlg, "tableA");
        QCOMPARE(w.reportRecord().TestResult, kResultCompleted);
        // The data file: current spectra of 51 orders, no voltage spectra,
        // read back whole with the readings the window shows.
        const QString data = lib.path() + "/Reports/MeasData_ABD01008_400_Hz.txt";
        const MeasDataRead read = ReadMeasDataFile(data, MeasDataLayoutOf(AbdProfile()), MeasBlocks::All);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.record.currentSpectrum[0].size(), 51);
        QVERIFY(read.record.currentSpectrum[0][1] > 0.0f);
        QCOMPARE(read.record.phaseScalars[0][0], w.findChild<QLabel*>("txtVoltRMS(0)")->text());
        QCOMPARE(read.record.phaseScalars[0][6], QString("0.30"));  // the simulated voltage distortion
        QVERIFY2(!m.isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(QFileInfo(w.lastReport()).fileName().startsWith("tableA"));
        ShootTableWindow(w, 1, -1, "frmABD010018Tables-control");
        ShootTableWindow(w, 2, 0, "frmABD010018Tables-meas-parameters");
        ShootTableWindow(w, 2, 1, "frmABD010018Tables-meas-waveforms");
        ShootTableWindow(w, 2, 3, "frmABD010018Tables-meas-spectrum");

        // Summary.
        QCOMPARE(m.value("Bk102").text, QString("Airbus ABD0100.1.8 Test Report"));
        QCOMPARE(m.value("Bk107").text, QString("Test completed"));
        QCOMPARE(m.value("Bk104").text, QString("AC Frequency and Voltage test"));
        QCOMPARE(m.value("Bk105").text, QString("115.0 V AC"));
        QCOMPARE(m.value("Bk106").text, QString("400.0 Hz"));
        QCOMPARE(m.value("Bk504").text, QString("Table A, Rev E"));
        QCOMPARE(m.value("Bk114").text, QString("Phase A/1"));
        QCOMPARE(m.value("Bk511").text, QString("ABD010018_RevE"));
        QVERIFY(m.value("Bk512").text.contains("Sample"));
        QCOMPARE(m.value("Bk513").text, QString("ABDE_TblA_Normal.ini"));
        QVERIFY(!m.contains("bkInput"));
        // The test table and the sequence (its last column is not reported).
        QCOMPARE(m.value("Ts0101").text, QString("1.1"));
        QCOMPARE(m.value("Ts0104").text, QString("ABDE_TblA_Normal"));
        QCOMPARE(m.value("S0101").text, QString("400.0"));
        // Block 2 (400 Hz) of phase A only.
        QCOMPARE(m.value("Bk2m10").text, QString("400.0 Hz"));
        QCOMPARE(m.value("Bk2m20").text, QString("115.00"));
        QVERIFY(!m.value("Bk2m70").text.trimmed().isEmpty());
        QCOMPARE(m.value("Bk2m21").text, QString());
        QCOMPARE(m.value("Bk2m100").text, w.findChild<QLabel*>("txtPFLeadLimit")->text());
        QVERIFY(m.value("Bk2m102").text == "Pass" || m.value("Bk2m102").text == "Fail");
        QCOMPARE(m.value("Bk2m90").text, w.findChild<QLabel*>("txtCDistLimit")->text());
        // Graphs and harmonic table of phase A; none for B and C.
        QCOMPARE(m.value("Gbkvi0").pictures, 1);
        QCOMPARE(m.value("Gbkch0").pictures, 1);
        QCOMPARE(m.value("Gbkvi1").pictures, 0);
        QCOMPARE(m.value("Bk4h11p0").text, QString());  // the table starts at column 2
        QVERIFY(!m.value("Bk4h12p0").text.isEmpty());
        QVERIFY(!m.value("Bk4h502p0").text.isEmpty());  // every row
        QCOMPARE(m.value("Bk4h12p1").text, QString());
        QCOMPARE(m.value("Bk4h12p2").text, QString());
    }

    // Table C on three phases, measured at 400 Hz only: block 2 alone, with
    // all three phases, the harmonic tables from column 1.
    void threePhaseTableCReport()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(true);
        gFrequency = 440;
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        frmTestTables w(Abd(), lib.path(), nullptr, 1);
        w.show();
        // 400 Hz is set first, so the window opens on Table A; Table C chosen.
        QCOMPARE(w.GetSelectedGroupIndex(), 0);
        w.findChild<QRadioButton*>("optTestTable(2)")->setChecked(true);
        w.optTestTable_Click(2);
        QCOMPARE(w.GetSelectedGroupIndex(), 2);
        auto* freq = w.findChild<QComboBox*>("cmbTestFrequency");
        QVERIFY(freq->isEnabled());
        freq->setCurrentIndex(2);  // 400_Hz: the run ends there
        w.cmbTestFrequency_Click(2);
        QCOMPARE(gFrequency, 400.0f);
        const auto m = runAndReport(w, dlg, "tableC");
        QVERIFY2(!m.isEmpty(), qPrintable(dlg.messages().join(" | ")));
        ShootTableWindow(w, 2, 0, "frmABD010018Tables-tableC-parameters");
        QCOMPARE(m.value("Bk504").text, QString("Table C, Rev E"));
        QCOMPARE(m.value("Bk114").text, QString("Three phase mode"));
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(m.value(QString("Bk2m2%1").arg(p)).text, QString("115.00"));
            QVERIFY(!m.value(QString("Bk4h11p%1").arg(p)).text.isEmpty());
            QCOMPARE(m.value(QString("Gbkvi%1").arg(p)).pictures, 1);
        }
        QCOMPARE(m.value("Bk2m50").text, w.findChild<QLabel*>("txtVATotal")->text());
        QVERIFY(m.value("Bk2m52").text.endsWith(" %"));
        // The other frequencies were not measured: their blocks stay empty.
        QCOMPARE(m.value("Bk4m10").text, QString());
        QCOMPARE(m.value("Bk1m10").text, QString());
    }

    void revisionLetter_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("bk504");
        QTest::newRow("first entry") << 0 << "Table A, Rev D";
        QTest::newRow("second entry") << 1 << "Table A, Rev E";
        QTest::newRow("user library") << 2 << "Table A, Rev SiteLab";
    }

    // The revision the report names is the selected entry's own, never a
    // letter counted from its index (a user library is not revision F).
    void revisionLetter()
    {
        QFETCH(int, entry);
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib({"SiteLab"});
        gReportFolder = lib.dir.filePath("out");
        frmTestTables w(Abd(), lib.path(), nullptr, entry);
        w.show();
        QCOMPARE(w.findChild<QComboBox*>("cmbAirFrame")->currentIndex(), entry);
        dlg.inputs.push_back(QString("rev%1").arg(entry));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        const auto m = BookmarkContents(w.lastReport());
        QTEST(m.value("Bk504").text, "bk504");
        // Printed before any run: the record is first filled by a run, so no
        // completed test is claimed.
        QCOMPARE(m.value("Bk107").text, QString("User Abort"));
        // The record is still empty: no title, times, test type or nominal values.
        for (const char* empty : {"Bk102", "Bk112", "Bk113", "Bk103", "Bk104", "Bk513"})
            QCOMPARE(m.value(empty).text, QString());
        QCOMPARE(m.value("Bk105").text, QString(" V DC"));
        QCOMPARE(m.value("Bk106").text, QString("DC"));
    }
};

QTEST_MAIN(TestAbdWindow)
#include "tst_abdwindow.moc"

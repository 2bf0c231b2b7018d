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
#include <QHeaderView>
#include <QApplication>
#include <QTimer>
#include <platform/PlotView.h>
#include <QRegularExpression>
#include <QDialog>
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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


    void rowNumberColumn_data()
    {
        QTest::addColumn<QByteArray>("table");  // empty: the sample library's
        QTest::addColumn<QString>("heading");
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("firstCell");
        QTest::newRow("sample table") << QByteArray() << "No." << 5.0 << "1.1";
        // Written by hand: no column 0 keys, a width with a decimal comma
        // (read up to the comma), values with blanks and a trailing NUL.
        QTest::newRow("hand-written, no column 0")
            << QByteArray("[Dimensions]\r\nNoRows=2\r\nNoCols=3\r\nDescription=Hand table\r\n\r\n"
                          "[GridData]\r\nHeader1=Section\r\nHeader2=Title\r\nHeader3=File\r\n"
                          "ColWidth1=12,5\r\nColWidth2=60\r\nColWidth3=20\r\n\r\n"
                          "[RowData1]\r\nSection=  2.1  \r\nTitle=First\r\nFile=ABDE_TblA_Normal\r\n\r\n"
                          "[RowData2]\r\nSection=2.2\x00\r\nTitle=Second\r\nFile=\r\n", 278)
            << "" << 8.0 << "2.1";
    }

    // The test table's row-number column is its column 0: Header0 is the
    // text of the top-left cell and ColWidth0 its share of the grid's
    // width (8 % without the key).
    void rowNumberColumn()
    {
        QFETCH(QByteArray, table);
        QFETCH(double, share);
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        if (!table.isEmpty()) {
            QFile f(lib.path() + "/ABD010018_RevE/ABD_Structure_Tbl_A.ini");
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(table);
        }
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1280, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        auto* grid = w.findChild<QTableWidget*>("grdTestNumbers");
        auto* heading = grid->findChild<QLabel*>("lblRowNumberHeading");
        QVERIFY(heading);
        QTEST(heading->text(), "heading");
        const int expected = int(share * (grid->width() - 30) / 100.0);
        QVERIFY2(std::abs(grid->verticalHeader()->width() - expected) <= 2,
                 qPrintable(QString("%1 vs %2").arg(grid->verticalHeader()->width()).arg(expected)));
        QTEST(grid->item(0, 0)->text(), "firstCell");
    }

    // Choosing a power group loads its table and names it; the steps on
    // show stay those of the test clicked last, until a test of the new
    // table is clicked.
    void groupChoiceKeepsTheSteps()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QCOMPARE(w.GetSelectedGroupIndex(), 0);
        int second = 2;
        while (second <= w.testTable().table().grid.rowCount() && w.testTable().table().sequenceName(second).isEmpty())
            ++second;
        w.grdTestNumbers_Click(second);
        const QString clicked = w.sequence().rowSequencePath();
        QVERIFY(!clicked.isEmpty());
        w.findChild<QRadioButton*>("optTestTable(2)")->setChecked(true);
        w.optTestTable_Click(2);
        QCOMPARE(w.GetSelectedGroupIndex(), 2);
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("Table C"));
        QVERIFY(QFileInfo(w.sequence().rowSequencePath()).fileName().contains("TblA"));
        QCOMPARE(w.sequence().rowSequencePath(), clicked);
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        w.grdTestNumbers_Click(1);
        QVERIFY(QFileInfo(w.sequence().rowSequencePath()).fileName().contains("TblC"));
    }

    void sampleInterval_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::addColumn<bool>("three");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<float>("afterLoad");
        QTest::addColumn<float>("afterMeasurement");
        QTest::newRow("AC 1ph") << false << false << true << 10.4f << 10.4f;
        QTest::newRow("AC 3ph") << false << true << true << 31.2f << 31.2f;
        QTest::newRow("AC without the option") << false << false << false << 0.0f << 10.4f;
        QTest::newRow("DC") << true << true << true << 0.0f << 0.0f;
    }

    // A sample interval never set takes the window's default (10.4 us on
    // one phase, 31.2 us on three) where a capture length is worked out
    // outside DC: at load with the advanced option, at a measurement; a DC
    // capture is one block and leaves it alone.
    void sampleInterval()
    {
        QFETCH(bool, dc);
        QFETCH(bool, three);
        QFETCH(bool, advanced);
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(three);
        if (dc)
            gOutputMode = OutputMode::Dc;
        gOptions[Option::Advanced] = advanced;
        gWaveAcqPeriod = 0;
        SampleFolder lib;
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QTEST(gWaveAcqPeriod, "afterLoad");
        w.cmdUpdateMeas_Click();
        QTEST(gWaveAcqPeriod, "afterMeasurement");
    }

    // The Waveforms tab's settings set the graphs up for the present
    // frequency and interval: an interval never set takes 10.4 us on one
    // phase first, so 360 Hz gives 512 points.
    void graphSettingsTakeTheDefaultInterval()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        gFrequency = 360;
        gWaveAcqPeriod = 0;
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(1);
        w.cmdDispSettings_Click();
        // The settings open beside the window and set the graphs up as they close.
        auto* settings = w.findChild<QDialog*>("frmMeasGraphSetup");
        QVERIFY(settings);
        QVERIFY(settings->close());
        QCOMPARE(gWaveAcqPeriod, 10.4f);
        QCOMPARE(w.findChild<PlotView*>("pegoCurrent(0)")->pointCount(), 512);
    }

    void missingLimits_data()
    {
        QTest::addColumn<bool>("noFile");
        QTest::newRow("no file") << true;
        QTest::newRow("no section for one phase") << false;
    }

    // Without the distortion-limit file, or without the section of the
    // output, the limits read as their defaults: a total limit of 12.0 that
    // judges, harmonic limits of 0.00 that judge nothing (" "); no warning.
    void missingLimits()
    {
        QFETCH(bool, noFile);
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        const QString file = lib.path() + "/ABD010018_RevE/ABD010018_Distortion_Limits.ini";
        if (noFile) {
            QVERIFY(QFile::remove(file));
        } else {
            QFile f(file);  // written by hand: the three-phase section alone
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[TABLE_G]\r\nIthd=5.0\r\nIHarmLimit_3=1.5\r\n");
        }
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        w.cmdUpdateMeas_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY2(!w.statusBar()->currentMessage().startsWith("WARNING"), qPrintable(w.statusBar()->currentMessage()));
        QCOMPARE(w.findChild<QWidget*>("txtCDistLimit")->property("text").toString(), QString("12.0"));
        QCOMPARE(w.findChild<QWidget*>("txtCDistResult")->property("text").toString(), QString("Pass"));
        auto* grid = w.findChild<QTableWidget*>("grdSpectrum(0)");
        for (int r = 0; r < 50; ++r) {
            QCOMPARE(grid->item(r, 3)->text(), QString("0.00"));
            QCOMPARE(grid->item(r, 4)->text(), QString(" "));
        }
    }

    // A "," workstation: the present settings, the readings, the totals,
    // the limits and the harmonic table in its notation; the total limit
    // as the file gives it ("2.0"), judged as 2 % (the simulated 2.30 %
    // fails), never read as 20 in the workstation's notation.
    void commaWorkstation()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(true);
        gDecimalChar = ',';
        struct Workstation {
            Workstation() { QLocale::setDefault(QLocale("de_DE")); }
            ~Workstation() { QLocale::setDefault(QLocale::c()); }
        } comma;
        SampleFolder lib;
        QFile f(lib.path() + "/ABD010018_RevE/ABD010018_Distortion_Limits.ini");  // written by hand
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[TABLE_G]\r\nIthd=2.0\r\nIHarmLimit_1=100\r\nIHarmLimit_3=1.5\r\n");
        f.close();
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        w.cmdUpdateMeas_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        auto text = [&w](const char* name) { return w.findChild<QWidget*>(name)->property("text").toString(); };
        QCOMPARE(text("txtFrequency"), QString("400,0"));
        QCOMPARE(text("txtAmplitude(1)"), QString("115,0"));
        QCOMPARE(text("txtVoltRMS(0)"), QString("115,00"));
        QVERIFY2(QRegularExpression("^\\d+,\\d$").match(text("txtVATotal")).hasMatch(), qPrintable(text("txtVATotal")));
        QVERIFY2(QRegularExpression("^(\\d+,\\d\\d %|-- %)$").match(text("txtPowerLev(3)")).hasMatch(),
                 qPrintable(text("txtPowerLev(3)")));
        QVERIFY2(QRegularExpression("^0,\\d\\d$").match(text("txtPFLeadLimit")).hasMatch(), qPrintable(text("txtPFLeadLimit")));
        QVERIFY2(QRegularExpression("^-0,\\d\\d$").match(text("txtPFLagLimit")).hasMatch(), qPrintable(text("txtPFLagLimit")));
        QCOMPARE(text("txtCurrDistortion(0)"), QString("2,30"));
        QCOMPARE(text("txtCDistLimit"), QString("2,0"));
        QCOMPARE(text("txtCDistResult"), QString("Fail"));
        auto* grid = w.findChild<QTableWidget*>("grdSpectrum(0)");
        QCOMPARE(grid->item(0, 0)->text(), QString("400,0"));
        QCOMPARE(grid->item(0, 3)->text(), QString("100,00"));
        QCOMPARE(grid->item(2, 3)->text(), QString("1,50"));
        QVERIFY2(grid->item(2, 2)->text().contains(','), qPrintable(grid->item(2, 2)->text()));
    }

    // An acquisition that cannot write its data file tells the error, then
    // this window's own module line, in one information box.
    void acquisitionFailureBox()
    {
        ScriptedDialogs dlg;
        FakeClock clock;
        prepareSource(false);
        SampleFolder lib;
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        const QString data = lib.path() + "/Reports/MeasData_ABD01008_400_Hz.txt";
        QVERIFY(QDir().mkpath(data));  // a folder where the file should go
        dlg.shown.clear();
        w.cmdUpdateMeas_Click();
        QCOMPARE(dlg.messages().size(), 1);
        QCOMPARE(dlg.shown.last().icon, MsgIcon::Information);
        QCOMPARE(dlg.shown.last().caption, QString("Torvimo"));
        const QString box = dlg.messages().first();
        QVERIFY2(box.endsWith("\r\nError occured in module AcquireMeasData."), qPrintable(box));
        QVERIFY(!box.startsWith("\r\n"));
        QVERIFY(QFileInfo(data).isDir());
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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
        const TablesOpened wOpened(Abd(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        // 400 Hz is set first, so the window opens on Table A; Table C chosen.
        QCOMPARE(w.GetSelectedGroupIndex(), 0);
        w.findChild<QRadioButton*>("optTestTable(2)")->setChecked(true);
        w.optTestTable_Click(2);
        QCOMPARE(w.GetSelectedGroupIndex(), 2);
        w.grdTestNumbers_Click(1);  // the group's choice keeps the steps: its first test clicked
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
        const TablesOpened wOpened(Abd(), lib.path(), entry);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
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
        // The record is still empty: no title, times, test type or nominal
        // values; the test file names the steps printed.
        for (const char* empty : {"Bk102", "Bk112", "Bk113", "Bk104"})
            QCOMPARE(m.value(empty).text, QString());
        QCOMPARE(m.value("Bk103").text, w.sequence().rowSequencePath());
        QCOMPARE(m.value("Bk513").text, QFileInfo(w.sequence().rowSequencePath()).fileName());
        QCOMPARE(m.value("Bk105").text, QString(" V DC"));
        QCOMPARE(m.value("Bk106").text, QString("DC"));
    }
};

QTEST_MAIN(TestAbdWindow)
#include "tst_abdwindow.moc"

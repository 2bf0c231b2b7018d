// Rules the six test-table windows share or keep apart: the measurement
// page's captions, a measurement at a frequency of 0, a start refused at its
// checks, a test row without a sequence, the slew values a grid shows, sends
// and saves with the Save As name, and the test file the report names.
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <core/SourceState.h>
#include <platform/IniFile.h>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStatusBar>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <support/DocxReader.h>
#include <support/FakeClock.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>

using namespace tables;

namespace {

const QStringList kStandards{"DO160", "MS704", "ABD", "A350", "AMD24", "B787"};

// A program folder holding the standard's shipped libraries, the program
// folder's own limits file where there is one, and a per-user data folder.
struct Library {
    SampleLibraryCopy copy;
    QTemporaryDir user;
    explicit Library(const QString& standard) : copy(TableProfileOf(standard).data->builtInRevisions)
    {
        qputenv("TORVIMO_DATA_DIR", user.path().toLocal8Bit());
        const QDir res(qEnvironmentVariable("TORVIMO_RESOURCES"));
        const LimitsFileInfo& limits = TableProfileOf(standard).data->limits;
        if (!limits.inLibraryFolder)
            QFile::copy(res.filePath(limits.fileName), QDir(path()).filePath(limits.fileName));
        QDir().mkpath(QDir(path()).filePath("Reports"));
    }
    ~Library() { qunsetenv("TORVIMO_DATA_DIR"); }
    QString path() const { return copy.path(); }
    // The measurement data files written below the program and user folders.
    QStringList dataFiles() const
    {
        QStringList out;
        for (const QString& root : {path(), user.path()}) {
            QDirIterator it(root, {"MeasData_*.txt"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                out << it.next();
        }
        return out;
    }
};

// The standard's window as its menu item opens it, on the library.
std::unique_ptr<TablesOpened> openWindow(const QString& standard, const Library& lib)
{
    const ProfileBinding b = TableProfileOf(standard);
    return std::make_unique<TablesOpened>(b, lib.path(), b.data->revisionEntry);
}

void addStandardRows()
{
    QTest::addColumn<QString>("standard");
    for (const QString& s : kStandards)
        QTest::newRow(qPrintable(s)) << s;
}

QString labelText(QWidget& w, const QString& name)
{
    auto* l = w.findChild<QLabel*>(name);
    return l ? l->text() : "<no " + name + ">";
}

}  // namespace

class TestWindowRules : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetForWindowTest();
        SimulatedThreePhaseSource();
    }

    // The per-phase read-outs: AMD24 and B787 stand the phases side by side
    // under "Phs A" ... with the longer captions of their readings; the
    // others keep a row per phase. B787 names what its trigger options do.
    void measurementCaptions_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<bool>("phaseColumns");
        QTest::addColumn<QStringList>("trigTips");  // optTrigOut, optFuncStrobe
        const QStringList none{"", ""};
        const QStringList described{"Generate trigger at beginning of each sublist",
                                    "Generate trigger at every list point"};
        QTest::newRow("DO160") << "DO160" << false << none;
        QTest::newRow("MS704") << "MS704" << false << none;
        QTest::newRow("ABD") << "ABD" << false << described;
        QTest::newRow("A350") << "A350" << false
                              << QStringList{"Generate trigger at beginning of each sublist",
                                             "Generate trigger if Trig column field is set to 1. Double click cell to edit."};
        QTest::newRow("AMD24") << "AMD24" << true << none;
        QTest::newRow("B787") << "B787" << true << described;
    }
    void measurementCaptions()
    {
        QFETCH(QString, standard);
        QFETCH(bool, phaseColumns);
        ScriptedDialogs dlg;
        Library lib(standard);
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        const QStringList captions{labelText(*w, "lblInrush"), labelText(*w, "lblCurrDistortion"),
                                   labelText(*w, "lblVoltDistortion"), labelText(*w, "lblFreq"),
                                   labelText(*w, "lblPhase(0)"), labelText(*w, "lblPhase(1)"),
                                   labelText(*w, "lblPhase(2)")};
        if (phaseColumns)
            QCOMPARE(captions, (QStringList{"Inrush Current (A):", "Current Distortion (%):", "Voltage Distortion (%):",
                                            "Freq.", "Phs A", "Phs B", "Phs C"}));
        else
            QCOMPARE(captions, (QStringList{"Peak Curr (A):", "Curr THD (%):", "Volt THD (%):", "Frequency:", "Phase A",
                                            "Phase B", "Phase C"}));
        // Phase B's read-outs beside phase A's (phases in columns) or below them.
        w->resize(1280, 800);
        w->show();
        w->findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        QCoreApplication::processEvents();
        for (const char* box : {"txtVoltRMS", "txtInrush", "txtVoltDistortion"}) {
            const QPoint a = w->findChild<QLabel*>(QString("%1(0)").arg(box))->pos();
            const QPoint b = w->findChild<QLabel*>(QString("%1(1)").arg(box))->pos();
            QVERIFY2(phaseColumns ? (a.y() == b.y() && a.x() < b.x()) : (a.x() == b.x() && a.y() < b.y()), box);
        }
        QTEST((QStringList{w->findChild<QRadioButton*>("optTrigOut")->toolTip(),
                           w->findChild<QRadioButton*>("optFuncStrobe")->toolTip()}),
              "trigTips");
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QVERIFY(w->close());
    }

    // A measurement in AC at a frequency of 0: ABD and A350 find no block
    // count and record nothing, with one box naming the measurement; the
    // others measure on one block and keep the file.
    void zeroFrequencyMeasurement_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<bool>("fails");
        for (const QString& s : kStandards)
            QTest::newRow(qPrintable(s)) << s << (s == "ABD" || s == "A350");
    }
    void zeroFrequencyMeasurement()
    {
        QFETCH(QString, standard);
        QFETCH(bool, fails);
        FakeClock clock;
        ScriptedDialogs dlg;
        Library lib(standard);
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        QVERIFY(lib.dataFiles().isEmpty());
        dlg.shown.clear();
        gFrequency = 0;
        const QString shownBefore = labelText(*w, "txtVoltRMS(0)");
        w->cmdUpdateMeas_Click();
        const QStringList files = lib.dataFiles();
        if (fails) {
            QCOMPARE(dlg.shown.size(), 1);
            QCOMPARE(dlg.shown.first().icon, MsgIcon::Information);
            const QString module = TableProfileOf(standard).data->acquisition.moduleErrorLine;
            QCOMPARE(dlg.shown.first().text, "Division by zero\r\n" + module);
            QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
            QCOMPARE(labelText(*w, "txtVoltRMS(0)"), shownBefore);
        } else {
            QCOMPARE(files.size(), 1);
        }
        QVERIFY(w->close());
    }

    // A start refused at its checks (the relay question cancelled): the
    // progress label shows the loaded sequence's total again, where ABD
    // keeps the last run's (0 before any); the end time is set by every
    // window but ABD, where only a run that went ahead has one.
    void refusedStart_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<bool>("loadedTotal");
        QTest::addColumn<bool>("endTime");
        for (const QString& s : kStandards)
            QTest::newRow(qPrintable(s)) << s << (s != "ABD") << (s != "ABD");
    }
    void refusedStart()
    {
        QFETCH(QString, standard);
        QFETCH(bool, loadedTotal);
        QFETCH(bool, endTime);
        FakeClock clock;
        ScriptedDialogs dlg;
        Library lib(standard);
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        const QString loaded = labelText(*w, "lblProgressTest");
        QVERIFY2(!loaded.endsWith("/ 000:00:00:00"), qPrintable(loaded));
        const QString startedBefore = w->reportRecord().TimeStarted;
        gOutputOn = RelayState::Open;
        dlg.shown.clear();
        dlg.answers = {false};
        w->cmdStart_Click();
        QCOMPARE(dlg.okCancelAt.size(), 1);
        QCOMPARE(labelText(*w, "lblProgressTest"),
                 loadedTotal ? loaded : QString("Complete test: 000:00:00:00 / 000:00:00:00"));
        QCOMPARE(w->reportRecord().TimeEnded.isEmpty(), !endTime);
        QCOMPARE(w->reportRecord().TimeStarted, startedBefore);
        QVERIFY(w->close());
    }

    // A test row without a sequence leaves one empty step column headed
    // "A", shown.
    void testRowWithoutSequence_data() { addStandardRows(); }
    void testRowWithoutSequence()
    {
        QFETCH(QString, standard);
        FakeClock clock;
        ScriptedDialogs dlg;
        Library lib(standard);
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        w->show();
        StructureTable t;
        t.grid = CellGrid(1, 3);
        t.grid.setRowCells(1, {"1.1", "No sequence", ""});
        w->testTable().setTable(t);
        w->grdTestNumbers_Click(1);
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        auto* steps = w->findChild<QTableWidget*>("grdSettings");
        QCOMPARE(steps->columnCount(), 1);
        QCOMPARE(steps->rowCount(), 1);
        QCOMPARE(steps->horizontalHeaderItem(0)->text(), QString("A"));
        QVERIFY(!steps->isColumnHidden(0));
        QCOMPARE(WidgetText(*w, "txtTestFileHeader"), QString("No test sequence file selected, test settings cleared."));
        QVERIFY(w->close());
    }

    // A slew of four decimals is shown, sent and saved with all four, and
    // Save As adds ".ini" to a name unless it holds ".ini" in that letter case.
    void slewShownSentSaved_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("freq");  // the frequency as the list sends it
        for (const QString& s : kStandards)
            QTest::newRow(qPrintable(s)) << s << (s == "MS704" || s == "AMD24" || s == "B787" ? "400.00" : "400.0");
    }
    void slewShownSentSaved()
    {
        QFETCH(QString, standard);
        QFETCH(QString, freq);
        ListFixture fx;
        Library lib(standard);
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;
        gReportFormat = ReportFormat::WordProcessor;
        gFrequency = 400;
        gOutputOn = RelayState::Closed;
        for (auto& p : gPhaseSettings) {
            p.ACVolt = 115;
            p.CurrLimit = 10;
        }
        fx.src->withState([](EmulatedSource::State& s) {
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        const QString seq = QDir(lib.path()).filePath("fine.ini");
        {
            QFile f(seq);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Dimensions]\r\nNoRows=1\r\nNoCols=14\r\nDescription=Fine slews\r\nPhaseDisplay=0\r\n"
                    "[GridData]\r\nHeader1=Freq\r\nHeader2=FSlew\r\nHeader3=Volt_A\r\nHeader4=VSlew_A\r\n"
                    "Header5=Wave_A\r\nHeader6=Volt_B\r\nHeader7=VSlew_B\r\nHeader8=Wave_B\r\nHeader9=Volt_C\r\n"
                    "Header10=VSlew_C\r\nHeader11=Wave_C\r\nHeader12=Dwell\r\nHeader13=Loop\r\nHeader14=Description\r\n"
                    "[RowData1]\r\nFreq=400.0\r\nFSlew=0.0005\r\nVolt_A=115.0\r\nVSlew_A=1.2345\r\nWave_A=SINE\r\n"
                    "Volt_B=115.0\r\nVSlew_B=MAX\r\nWave_B=SINE\r\nVolt_C=115.0\r\nVSlew_C=MAX\r\nWave_C=SINE\r\n"
                    "Dwell=0.5\r\nLoop=1\r\nDescription=fine\r\n");
        }
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        w->show();
        fx.dlg->files = {seq};
        w->mnuFOpen_Click();
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        auto* steps = w->findChild<QTableWidget*>("grdSettings");
        QCOMPARE(steps->item(0, 1)->text(), QString("0.0005"));
        QCOMPARE(steps->item(0, 3)->text(), QString("1.2345"));

        fx.clearLog();
        w->cmdStart_Click();
        QCOMPARE(w->statusBar()->currentMessage(), QString("Test Completed."));
        const QStringList lists = fx.log().filter(QRegularExpression("^list:(freq|volt) "));
        QCOMPARE(lists, (QStringList{"list:freq " + freq + ";:list:freq:slew 0.0005",
                                     "list:volt 115.0;:list:volt:slew 1.2345"}));
        CompareGolden(fx.log(), standard + "_fine_slews_run.txt");

        // Saved with the decimals shown and sent.
        const QString plain = QDir(lib.path()).filePath("T2.ini");
        fx.dlg->files = {plain};
        QVERIFY(SavedAs(*w));
        QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
        QCOMPARE(GetPrivateProfileString("RowData1", "FSlew", "", plain), QString("0.0005"));
        QCOMPARE(GetPrivateProfileString("RowData1", "VSlew_A", "", plain), QString("1.2345"));
        QCOMPARE(GetPrivateProfileString("RowData1", "VSlew_B", "", plain), QString("MAX"));

        // Save As "T1.INI": the name holds no ".ini" in that letter case.
        const QString chosen = QDir(lib.path()).filePath("T1.INI");
        fx.dlg->files = {chosen};
        QVERIFY(SavedAs(*w));
        QVERIFY(!QFileInfo::exists(chosen));
        QCOMPARE(GetPrivateProfileString("RowData1", "FSlew", "", chosen + ".ini"), QString("0.0005"));
        QVERIFY(w->close());
    }

    // The report's test file (Bk103, Bk513) names what supplied the steps it
    // prints (Bk512 and the step bookmarks): before any run the test row
    // clicked; after File > Open, a row click and a run, that row's file.
    void reportNamesTheStepsSource_data()
    {
        QTest::addColumn<QString>("standard");
        QTest::newRow("DO160") << "DO160";
        QTest::newRow("MS704") << "MS704";
    }
    void reportNamesTheStepsSource()
    {
        QFETCH(QString, standard);
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        Library lib(standard);
        gReportFolder = QDir(lib.path()).filePath("out");
        QDir().mkpath(gReportFolder);
        gFileNamePrompt = ReportNaming::Automatic;
        const std::unique_ptr<TablesOpened> window = openWindow(standard, lib);
        QVERIFY(*window);
        frmTestTables* const w = window->get();
        w->show();
        const QString atOpen = w->sequence().rowSequencePath();
        QVERIFY(!atOpen.isEmpty());
        // The row loaded at opening and another with a sequence of its own.
        int opened = 0, other = 0;
        const StructureTable& t = w->testTable().table();
        for (int r = 1; r <= t.grid.rowCount(); ++r) {
            if (t.sequenceName(r).isEmpty())
                continue;
            if (atOpen.endsWith("/" + t.sequenceName(r) + ".ini"))
                opened = opened ? opened : r;
            else
                other = other ? other : r;
        }
        QVERIFY(opened > 0 && other > 0);
        auto printed = [&] {
            dlg.shown.clear();
            w->mnuFPrint_Click();
            return BookmarkContents(w->lastReport());
        };
        auto namesRow = [&](const QMap<QString, BookmarkContent>& m, int row) {
            const QString path = w->sequence().rowSequencePath();
            QCOMPARE(QFileInfo(path).completeBaseName(), t.sequenceName(row));
            QCOMPARE(m.value("Bk513").text, QFileInfo(path).fileName());
            QVERIFY2(m.value("Bk103").text.contains(t.sequenceName(row)), qPrintable(m.value("Bk103").text));
            QVERIFY2(m.value("Bk512").text.contains(t.grid.cell(row, 3)), qPrintable(m.value("Bk512").text));
        };

        // Before any run, another row clicked.
        w->grdTestNumbers_Click(other);
        namesRow(printed(), other);

        // File > Open of that row's file, then the first row clicked and run.
        const QString file = QDir(QFileInfo(atOpen).path()).filePath(t.sequenceName(other) + ".ini");
        dlg.files = {file};
        w->mnuFOpen_Click();
        QCOMPARE(w->sequence().fileName(), file);
        w->grdTestNumbers_Click(opened);
        w->cmdStart_Click();
        QCOMPARE(w->statusBar()->currentMessage(), QString("Test Completed."));
        namesRow(printed(), opened);
        QVERIFY(w->close());
    }
};

QTEST_MAIN(TestWindowRules)
#include "tst_windowrules.moc"

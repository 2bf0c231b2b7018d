// The AMD24 test-table window end to end on the simulated source with the
// sample library: opened from its menu item's registry name, a run with the
// automatic acquisition, the data file it leaves, the report read back
// through its XML, the mode changes of an activation; and the report of a
// variable-frequency group whose blocks each show their own frequency's
// power-factor verdict.
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/MeasData.h>
#include <compliance/tables/TableReport.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/TableSettings.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <platform/PlotView.h>
#include <reports/ReportSettings.h>
#include <support/DocxReader.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QDialog>
#include <QtTest>

using namespace tables;

namespace {

// A program folder holding a copy of the shipped AMD24 sample library.
struct SampleFolder : SampleLibraryCopy {
    SampleFolder() : SampleLibraryCopy({"AMD24_RevA", "AMD24_RevB", "AMD24_RevC"}) {}
};

frmTestTables* openWindow(const QString& name) { return OpenTableWindow(name); }

}  // namespace

class TestAmd24Window : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }

    // Opened as the menu item opens it, a three-phase TCF run with the
    // automatic acquisition, then the report.
    void runAcquireAndReport()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const QString out = lib.dir.filePath("out");
        QDir().mkpath(out);
        gReportFolder = out;
        SetTableLibraryFolder(lib.path());
        RegisterTableWindows();
        gAmd24TestRev = 2;
        frmTestTables* w = openWindow("frmAMD24_Tables");
        QVERIFY(w);
        QCOMPARE(w->findChild<QComboBox*>("cmbAirFrame")->currentText(), QString("AMD24_RevC"));
        QVERIFY(w->findChild<QRadioButton*>("optTestTable(1)")->isChecked());
        QCOMPARE(w->findChild<QLabel*>("lblTestGroup")->text(), QString("AMD24C, TCF"));
        QCOMPARE(w->limits().ithdText, QString("10.0"));  // TABLE_A.5 of the sample limits
        QCOMPARE(w->findChild<QTableWidget*>("grdSpectrum(0)")->rowCount(), 50);
        QVERIFY(w->sequence().rowSequencePath().endsWith("AMD24C_TCF_Normal.ini"));
        ShootTableWindow(*w, 0, -1, "frmAMD24_Tables-selection");
        ShootTableWindow(*w, 1, -1, "frmAMD24_Tables-control");

        w->findChild<QCheckBox*>("chkAutoAcquire")->setChecked(true);
        w->cmdStart_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w->statusBar()->currentMessage(), QString("Test Completed."));

        // The simulated phases take 805, 815 and 825 VA at a power factor of
        // 0.96 and a lagging current (30 degrees).
        const EutReadings& r = w->readings();
        QCOMPARE(r.data.totals[1], QString("2445.0"));
        QCOMPARE(r.data.totals[2], QString("0.82 %"));
        QCOMPARE(r.power.unbalance, Verdict::Pass);
        QCOMPARE(r.power.leadLimitText, QString("0.95"));
        QCOMPARE(r.power.lagLimitText, QString("-0.75"));
        QCOMPARE(r.power.powerFactor, Verdict::Pass);
        QCOMPARE(WidgetText(*w, "txtPFResult"), QString("Pass"));
        const QString file = QDir(lib.path()).filePath("Reports/MeasData_AMD24_400_Hz.txt");
        const MeasDataRead read = ReadMeasDataFile(file, MeasDataLayoutOf(Amd24Profile()), MeasBlocks::All);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QVERIFY(read.record.powerFactor == (std::array<QString, 3>{"0.95", "-0.75", "Pass"}));
        QCOMPARE(read.record.currentSpectrum[0].size(), 51);
        ShootTableWindow(*w, 2, 0, "frmAMD24_Tables-parameters");
        ShootTableWindow(*w, 2, 1, "frmAMD24_Tables-waveforms");
        ShootTableWindow(*w, 2, 3, "frmAMD24_Tables-spectrum");

        dlg.inputs.push_back(QString("tcf_run"));
        w->mnuFPrint_Click();
        QVERIFY2(!w->lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        // Every bookmark the run fills is in the template (the spectrum
        // grid's columns past the fifth are not reported).
        // A complete report opens no box; an incomplete one names what it lacks.
        QVERIFY(dlg.messages().size() <= 1);
        const QString saved = dlg.messages().value(0);
        QVERIFY(saved.isEmpty() || saved.startsWith("The report was saved as\r\n" + QDir::toNativeSeparators(w->lastReport())));
        const qsizetype at = saved.indexOf("bookmark ");
        if (at >= 0)
            for (const QString& name : saved.mid(at + 9).split(QRegularExpression("[,.\\s]+"), Qt::SkipEmptyParts))
                QVERIFY2(QRegularExpression("^Bk4h\\d+[67]p\\d$").match(name).hasMatch(), qPrintable(name));
        const auto m = BookmarkContents(w->lastReport());
        QCOMPARE(m.value("Bk102").text, QString("AMD24 Test Report"));
        QCOMPARE(m.value("Bk107").text, QString("Test completed"));
        QCOMPARE(m.value("Bk114").text, QString("Three phase mode"));
        QCOMPARE(m.value("Bk504").text, QString("Rev C, TCF"));
        QCOMPARE(m.value("Bk511").text, QString("AMD24_RevC"));
        QCOMPARE(m.value("Bk513").text, QString("AMD24C_TCF_Normal.ini"));
        // Test table: two-digit row numbers, as the template names them.
        QCOMPARE(m.value("Ts0104").text, QString("AMD24C_TCF_Normal"));
        QCOMPARE(m.value("Ts0301").text, QString("1.3"));
        // Sequence: columns 1-14, PhsB and PhsC at their own numbers, the
        // comment column at its own (no phase column missing in TCF).
        QCOMPARE(m.value("S0101").text, w->findChild<QTableWidget*>("grdSettings")->item(0, 0)->text());
        QCOMPARE(m.value("S0115").text, QString("240.0"));
        QCOMPARE(m.value("S0116").text, QString("120.0"));
        // The 400 Hz block, all three phases, its own verdicts.
        QCOMPARE(m.value("Bk2m10").text, QString("400.0 Hz"));
        QCOMPARE(m.value("Bk2m22").text, QString("115.00"));
        QCOMPARE(m.value("Bk2m50").text, QString("2445.0"));
        QCOMPARE(m.value("Bk2m52").text, QString("0.82 %"));
        QCOMPARE(m.value("Bk2m100").text, QString("0.95"));
        QCOMPARE(m.value("Bk2m101").text, QString("-0.75"));
        QCOMPARE(m.value("Bk2m102").text, QString("Pass"));
        QCOMPARE(m.value("Bk2m90").text, QString("10.0"));
        QCOMPARE(m.value("Bk2m92").text, QString("Pass"));
        // Graphs of every phase, harmonic tables from column 2.
        for (const char* g : {"Gbkvi0", "Gbkvi2", "Gbkch0", "Gbkch2"})
            QVERIFY2(m.value(g).pictures == 1, g);
        QCOMPARE(m.value("Bk4h12p0").text, QString("8.000"));  // the fundamental: 0.8 x 10 A
        QCOMPARE(m.value("Bk4h12p2").text, QString("8.000"));
        QVERIFY(!m.contains("Bk4h11p0") || m.value("Bk4h11p0").text.isEmpty());  // frequency column left out
        QVERIFY(w->close());
        delete w;
    }

    // SCF on a three-phase source: the group's table (TABLE_A.4, here 2.0)
    // loads when SCF is chosen, the mode's (TABLE_A.5, 10.0) at each
    // activation; an acquisition judges against the limit on screen and
    // loads none. Whatever the order, the verdict beside the limit is the
    // one judged against it (the simulated phases read 2.30 % each).
    void distortionVerdictFollowsTheShownLimit()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const QString limits = QDir(lib.dir.filePath("AMD24_RevC")).filePath("AMD24_Distortion_Limits.ini");
        QFile f(limits);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(f.readAll());
        f.close();
        const qsizetype at = text.indexOf("[TABLE_A.4]");
        QVERIFY(at >= 0);
        text.replace(text.indexOf("Ithd=10.0", at), 9, "Ithd=2.0");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
        f.close();

        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        auto shown = [&w] { return QStringList{WidgetText(w, "txtCDistLimit"), WidgetText(w, "txtCDistResult")}; };
        QCOMPARE(shown(), (QStringList{"10.0", ""}));
        const QList<std::pair<QString, QStringList>> steps{
            {"SCF chosen", {"2.0", ""}},           {"Update", {"2.0", "Fail"}},
            {"activation", {"10.0", "Pass"}},      {"Update", {"10.0", "Pass"}},
            {"activation", {"10.0", "Pass"}},      {"TCF chosen", {"10.0", "Pass"}},
            {"SCF chosen", {"2.0", "Fail"}},       {"Update", {"2.0", "Fail"}},
        };
        for (const auto& [step, expected] : steps) {
            if (step == "Update")
                w.cmdUpdateMeas_Click();
            else if (step == "activation")
                w.Form_Activate();
            else {
                const int group = step.startsWith("SCF") ? 0 : 1;
                w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->setChecked(true);
                w.optTestTable_Click(group);
            }
            QVERIFY2(shown() == expected, qPrintable(step + ": " + shown().join(" / ")));
        }
        QCOMPARE(w.GetSelectedGroupIndex(), 0);
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    }

    // The mode changes an activation follows: DC moves to LDC, back in AC
    // to TCF, each with its warning; a source that turns single-phase only
    // disables the three-phase groups, the selected one stays, no warning.
    void activationFollowsMode()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOptions[Option::Advanced] = false;
        SampleFolder lib;
        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(1)")->isChecked());
        // The EUT category shows with revision A on an AC source only.
        auto* category = w.findChild<QWidget*>("fraEUTCategory");
        QVERIFY(category && category->isHidden());
        w.cmbAirFrame_Click(0);
        QVERIFY(!category->isHidden());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("AMD24A, TCF"));
        w.cmbAirFrame_Click(2);

        gOutputMode = OutputMode::Dc;
        gThreePhase = PhaseMode::Single;
        w.Form_Activate();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(4)")->isChecked());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("AMD24C, LDC"));
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("DC"));
        QVERIFY(dlg.messages().value(0).contains("to DC mode. Power group LDC has been"));
        QCOMPARE(w.limits().ithdText, QString("0.0"));
        QVERIFY(!w.limits().ithd);  // DC: no limit, never a pass

        dlg.shown.clear();
        gOutputMode = OutputMode::Ac;
        w.Form_Activate();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(1)")->isChecked());
        QVERIFY(!w.findChild<QRadioButton*>("optTestTable(1)")->isEnabled());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("AMD24C, TCF"));
        QCOMPARE(dlg.messages().size(), 1);
        QVERIFY2(dlg.messages().value(0).contains("Power group TCF has"), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(w.limits().ithdText, QString("10.0"));  // TABLE_A.4
        QVERIFY(w.limits().ithd);

        // A three-phase group on a source now single-phase.
        for (int group : {1, 3}) {
            gThreePhase = PhaseMode::Three;
            w.Form_Activate();
            w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->click();
            QVERIFY(w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->isChecked());
            dlg.shown.clear();
            gThreePhase = PhaseMode::Single;
            w.Form_Activate();
            auto* option = w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group));
            QVERIFY(option->isChecked());
            QVERIFY(!option->isEnabled());
            QCOMPARE(dlg.messages(), QStringList());
        }
    }

    // A variable-frequency report: each block reads its own frequency's
    // data file, power-factor verdict included, so a frequency measured
    // with a leading current does not show the verdict of the last one.
    void blocksShowTheirOwnVerdicts()
    {
        ScriptedDialogs dlg;
        QTemporaryDir tmp;
        const MeasDataLayout layout = MeasDataLayoutOf(Amd24Profile());
        struct Block {
            int entry;
            const char* freq;
            std::array<QString, 3> pf;
        };
        const QList<Block> blocks{{8, "620.0 Hz", {"0.55", "-0.46", "Fail"}},
                                  {7, "600.0 Hz", {"0.55", "-0.46", "Pass"}},
                                  {2, "400.0 Hz", {"0.91", "-0.71", "n/a"}}};
        for (const Block& b : blocks) {
            MeasDataRecord rec;
            rec.normalise(layout);
            rec.totals = {b.freq, "", "-- %", "10.0", "Pass"};
            rec.phaseScalars[0] = {"115.00", "0.870", "100.0", "1.00", "0.500", "2.30", "0.80"};
            rec.powerFactor = b.pf;
            QVERIFY(!WriteMeasDataFile(MeasDataFile(Amd24Profile(), tmp.path(), b.entry), rec, layout));
        }
        StructureTable table;
        table.grid.resize(1, 4);
        SequenceGrid seq;
        seq.grid.resize(1, 16);
        for (int c = 1; c <= 16; ++c)
            seq.grid.setCell(1, c, QString("c%1").arg(c));
        TableReportRequest req;
        req.profile = Amd24();
        req.group = int(Amd24Group::Svf);
        req.revisionIndex = 1;
        req.libraryName = "AMD24_RevB";
        req.testTable = &table;
        req.sequence = &seq;
        req.measAcquired = QVector<bool>(9, false);
        for (const Block& b : blocks)
            req.measAcquired[b.entry] = true;
        req.measAcquired[1] = true;  // marked, but its file is gone
        req.selectedFrequency = 0;
        req.dataFolder = tmp.path();
        req.printed = QDateTime(QDate(2026, 12, 12), QTime(9, 8, 7));
        ReportInfoRec info;
        const QString path = tmp.filePath("svf.docx");
        const TableReportResult res = BuildTableReport(info, req, path);
        QVERIFY2(res.report.outcome != ReportOutcome::Failed, qPrintable(res.report.error));
        QVERIFY2(res.report.missingBookmarks.isEmpty(), qPrintable(res.report.missingBookmarks.join(",")));
        const auto m = BookmarkContents(path);
        QCOMPARE(m.value("Bk504").text, QString("Rev B, SVF"));
        QCOMPARE(m.value("Bk4m10").text, QString("620.0 Hz"));
        QCOMPARE(m.value("Bk4m102").text, QString("Fail"));
        QCOMPARE(m.value("Bk3m102").text, QString("Pass"));
        QCOMPARE(m.value("Bk2m100").text, QString("0.91"));
        QCOMPARE(m.value("Bk2m102").text, QString("n/a"));
        QCOMPARE(m.value("Bk1m10").text, kNotMeasured);
        QCOMPARE(res.notMeasured, QStringList{"390_Hz"});
        // A single-phase group: columns 1-14, then the comment column (15)
        // two places on, where the phase columns would stand.
        QCOMPARE(m.value("S0114").text, QString("c14"));
        QCOMPARE(m.value("S0117").text, QString("c15"));
        QCOMPARE(m.value("S0115").text, QString());
        QCOMPARE(m.value("S0116").text, QString());
        // Only phase A in a single-phase report.
        QVERIFY(m.value("Bk4m21").text.isEmpty());
    }

    // The summary of the report field by field, on a comma workstation:
    // the nominal values are written and read back in its notation, empty
    // user fields become a blank (the tester's name excepted), an empty
    // result reads "User Abort", the mode line and the revision line.
    void summaryOnACommaWorkstation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("three");
        QTest::addColumn<QString>("bk105");
        QTest::addColumn<QString>("bk106");
        QTest::addColumn<QString>("bk114");
        QTest::newRow("AC three-phase") << int(OutputMode::Ac) << true << "115,5 V AC" << "400,0 Hz" << "Three phase mode";
        QTest::newRow("AC single-phase") << int(OutputMode::Ac) << false << "115,5 V AC" << "400,0 Hz" << "Phase A";
        QTest::newRow("DC three outputs") << int(OutputMode::Dc) << true << "28,5 V DC" << "DC" << "Three outputs";
        QTest::newRow("DC single output") << int(OutputMode::Dc) << false << "28,5 V DC" << "DC" << "Output A";
        QTest::newRow("AC+DC: unknown") << int(OutputMode::AcDc) << false << "0,0 V DC" << "DC" << "Phase A";
    }
    void summaryOnACommaWorkstation()
    {
        QFETCH(int, mode);
        QFETCH(bool, three);
        QFETCH(QString, bk105);
        QFETCH(QString, bk106);
        QFETCH(QString, bk114);
        ScriptedDialogs dlg;
        QTemporaryDir tmp;
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ReportRunFacts facts;
        facts.mode = OutputMode(mode);
        facts.acVolt = 115.5;
        facts.dcVolt = 28.5;
        facts.frequency = 400;
        facts.sequenceFile = "/lib/AMD24_RevB/AMD24B_SVF_Normal.ini";
        facts.headers[0] = "Head 0";
        facts.headers[1] = "Head 1";
        facts.eut = "Galley oven";
        facts.temperature = "21,5";
        facts.started = QDateTime(QDate(2026, 12, 12), QTime(9, 0, 0));
        ReportInfoRec info;
        FillTableReportRecord(info, Amd24Profile(), facts);
        info.TestResult.clear();
        info.TimeEnded = "ended";
        StructureTable table;
        table.grid.resize(1, 4);
        SequenceGrid seq;
        seq.grid.resize(1, 16);
        TableReportRequest req;
        req.profile = Amd24();
        req.group = int(Amd24Group::Svf);
        req.revisionIndex = 1;
        req.libraryName = "AMD24_RevB";
        req.selectedTestText = "1.1 Normal - Steady state";
        req.testTable = &table;
        req.sequence = &seq;
        req.mode = OutputMode(mode);
        req.threePhase = three;
        req.measAcquired = QVector<bool>(9, false);
        req.dataFolder = tmp.path();
        req.printed = QDateTime(QDate(2026, 12, 12), QTime(9, 8, 7));
        const QString path = tmp.filePath("summary.docx");
        const TableReportResult res = BuildTableReport(info, req, path);
        QLocale::setDefault(before);
        QVERIFY2(res.report.outcome != ReportOutcome::Failed, qPrintable(res.report.error));
        const auto m = BookmarkContents(path);
        const QList<std::pair<const char*, QString>> expected{
            {"Bk102", "AMD24 Test Report"},
            {"Bk300", "12-12-2026 09:08:07"},
            {"Bk301", "Torvimo ,version: 1.2"},
            {"Bk302", "Model = AX-3000, Serial no.= SN42"},
            {"Bk107", "User Abort"},
            {"Bk113", "ended"},
            {"Bk103", "/lib/AMD24_RevB/AMD24B_SVF_Normal.ini"},
            {"Bk109", ""},
            {"Bk108", "Galley oven"},
            {"Bk110", " "},
            {"Bk500", " "},
            {"Bk501", "21,5"},
            {"Bk502", " "},
            {"Bk503", " "},
            {"Bk105", bk105},
            {"Bk106", bk106},
            {"Bk114", bk114},
            {"Bk504", "Rev B, SVF"},
            {"Bk511", "AMD24_RevB"},
            {"Bk512", "1.1 Normal - Steady state"},
            {"Bk513", "AMD24B_SVF_Normal.ini"},
        };
        for (const auto& [name, text] : expected)
            QVERIFY2(m.value(name).text == text, qPrintable(QString("%1: %2").arg(name, m.value(name).text)));
        QCOMPARE(m.value("Bk112").text, info.TimeStarted);
        // The record keeps the blanks and the result it was given.
        QCOMPARE(info.TestResult, QString("User Abort"));
        QCOMPARE(info.Humidity, QString(" "));
        QCOMPARE(info.TestedBy, QString());
    }

    // On a three-phase source only TCF and TVF report phases B and C; SCF,
    // SVF and LDC report phase A alone, so their templates take the report
    // whole: no missing place, no question whether to keep it.
    void phasesReportedOnAThreePhaseSource_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<int>("phases");
        QTest::newRow("SCF") << 0 << false << 1;
        QTest::newRow("SVF") << 2 << false << 1;
        QTest::newRow("LDC, three outputs") << 4 << true << 1;
        QTest::newRow("TCF") << 1 << false << 3;
    }
    void phasesReportedOnAThreePhaseSource()
    {
        QFETCH(int, group);
        QFETCH(bool, dc);
        QFETCH(int, phases);
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        gReportFolder = lib.dir.filePath("out");
        QDir().mkpath(gReportFolder);
        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        if (dc) {
            gOutputMode = OutputMode::Dc;
            w.Form_Activate();
        }
        w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(group))->setChecked(true);
        w.optTestTable_Click(group);
        QCOMPARE(w.GetSelectedGroupIndex(), group);
        w.cmdUpdateMeas_Click();
        dlg.shown.clear();
        dlg.inputs.push_back(QString("phases"));
        w.mnuFPrint_Click();
        QVERIFY2(!w.lastReport().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        for (const auto& box : dlg.shown) {
            QVERIFY2(box.kind != "question", qPrintable(box.text));
            QVERIFY2(!box.text.contains("Bk2m") && !box.text.contains("Bk0m") && !box.text.contains("Gbk"),
                     qPrintable(box.text));
        }
        const auto m = BookmarkContents(w.lastReport());
        const QString k = dc ? "Bk0m" : "Bk2m";
        for (int p = 0; p < 3; ++p) {
            QCOMPARE(!m.value(k + "2" + QString::number(p)).text.isEmpty(), p < phases);
            QCOMPARE(m.value(QString("Gbkvi%1").arg(p)).pictures, p < phases ? 1 : 0);
        }
    }

    // Opening on the emulated source with the advanced-features option:
    // the waveform the source lacks goes down, the volts are sent again, and
    // an error the source raised meanwhile is shown, not read and dropped.
    // The whole load transcript stands in its golden file.
    void storedRevisionWithUserLibraries_data()
    {
        QTest::addColumn<QString>("userLibraries");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("selected");
        QTest::newRow("none, stored 5") << "" << 5 << 3 << "AMD24_RevC";
        QTest::newRow("one, stored 5") << "L1\r\n" << 5 << 4 << "AMD24_RevC";
        QTest::newRow("three on two lines, stored 5") << "L1,L2\r\nL3\r\n" << 5 << 6 << "L3";
        QTest::newRow("three, stored 0") << "L1,L2\r\nL3\r\n" << 0 << 6 << "AMD24_RevA";
    }

    // The stored revision is the list entry when the list reaches it, else
    // revision C; every user library counts as revision C.
    void storedRevisionWithUserLibraries()
    {
        QFETCH(QString, userLibraries);
        QFETCH(int, stored);
        QFETCH(int, entries);
        QFETCH(QString, selected);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOptions[Option::Advanced] = false;
        SampleFolder lib;
        const QDir dir(lib.path());
        for (const char* name : {"L1", "L2", "L3"})
            CopyFolderTree(dir.filePath("AMD24_RevC"), dir.filePath(name));
        if (!userLibraries.isEmpty()) {
            QFile f(dir.filePath("AMD24UserTestLibraries.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(userLibraries.toLatin1());
        }
        const TablesOpened wOpened(Amd24(), lib.path(), stored);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        auto* list = w.findChild<QComboBox*>("cmbAirFrame");
        QCOMPARE(list->count(), entries);
        QCOMPARE(list->currentText(), selected);
        const QString letter = selected == "AMD24_RevA" ? "A" : "C";
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), "AMD24" + letter + ", TCF");
        QCOMPARE(dlg.messages(), QStringList());
    }

    // A data file written by hand in the file's own form: twenty records,
    // numbers without a leading zero and in exponent form, no power-factor
    // record. Read with the advanced-features option every block shows;
    // without it only the values do and the graphs keep their data.
    void handWrittenDataFile_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("comma");
        QTest::newRow("advanced option") << true << false;
        QTest::newRow("advanced option, comma workstation") << true << true;
        QTest::newRow("no advanced option") << false << false;
    }
    void handWrittenDataFile()
    {
        QFETCH(bool, advanced);
        QFETCH(bool, comma);
        const QLocale before;
        if (comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOptions[Option::Advanced] = advanced;
        if (comma)
            gDecimalChar = ',';
        SampleFolder lib;
        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        QCOMPARE(w.findChild<QComboBox*>("cmbTestFrequency")->currentText(), QString("400_Hz"));
        // Before it is written the file is not there.
        w.cmdFileRead_Click();
        QCOMPARE(dlg.messages(), QStringList{"File MeasData_AMD24_400_Hz.txt not found.\r\nRun test or acquire "
                                             "measurement data\r\nbefore attempting to load file.\r\nOperation aborted."});
        QCOMPARE(dlg.shown.value(0).icon, MsgIcon::Critical);
        dlg.shown.clear();

        const auto numbers = [](const QStringList& first, int count) {
            QStringList all = first;
            while (all.size() < count)
                all << "0";
            return all.join(',').toLatin1() + "\r\n";
        };
        QByteArray text = "\"Frequency\",\"Total VA\",\"Unbalance %\",\"Dist Limit %\",\"Pass/Fail\"\r\n"
                          "\"400.1 Hz\",\"2445.0\",\"0.82 %\",\"10.0\",\"Fail\"\r\n";
        for (char ph : {'A', 'B', 'C'})
            text += QByteArray("\"Phase ") + ph + " Scalar Data\"\r\n\"115.00\",\"7.035\",\"805.00\",\"20.00\",\"."
                    "960\",\"12.30\",\".80\"\r\n";
        for (char ph : {'A', 'B', 'C'}) {
            text += QByteArray("\"Phase ") + ph + " Waveform Data\"\r\n";
            // 256 volts then 256 amperes at 400 Hz and 10.4 us.
            QStringList first{"162.5", "-.25", "1.5E+02"};
            while (first.size() < 256)
                first << "1";
            first << "-1.25E-03" << ".5";
            text += numbers(first, 8192);
        }
        for (char ph : {'A', 'B', 'C'})
            text += QByteArray("\"Phase ") + ph + " Current Spectrum Data\"\r\n" + numbers({"0", "8", ".4"}, 51);
        QDir().mkpath(lib.dir.filePath("Reports"));
        QFile f(lib.dir.filePath("Reports/MeasData_AMD24_400_Hz.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();

        auto* wave = w.findChild<PlotView*>("pegoCurrent(0)");
        const QVector<double> shownBefore = wave->seriesValues(0);
        w.cmdFileRead_Click();
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
        QCOMPARE(WidgetText(w, "txtFreqMeas"), QString("400.1 Hz"));
        QCOMPARE(WidgetText(w, "txtVATotal"), QString("2445.0"));
        QCOMPARE(WidgetText(w, "txtPowerLev(3)"), QString("0.82 %"));
        QCOMPARE(WidgetText(w, "txtCDistLimit"), QString("10.0"));
        QCOMPARE(WidgetText(w, "txtCDistResult"), QString("Fail"));
        // The verdict read back takes its own colour, not the one the box had.
        QVERIFY(w.findChild<QLabel*>("txtCDistResult")->styleSheet().contains("255, 128, 128"));
        for (int p = 0; p < 3; ++p) {
            const QStringList shown{WidgetText(w, qPrintable(QString("txtVoltRMS(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtCurrRMS(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtPowerLev(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtInrush(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtPowerFactor(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtCurrDistortion(%1)").arg(p))),
                                    WidgetText(w, qPrintable(QString("txtVoltDistortion(%1)").arg(p)))};
            QCOMPARE(shown, (QStringList{"115.00", "7.035", "805.00", "20.00", ".960", "12.30", ".80"}));
        }
        if (!advanced) {
            QCOMPARE(wave->seriesValues(0), shownBefore);
            return;
        }
        const QVector<double> volts = wave->seriesValues(0);
        const QVector<double> amps = wave->seriesValues(1);
        QCOMPARE(volts.size(), 256);
        QCOMPARE(volts.mid(0, 3), (QVector<double>{162.5, -0.25, 150.0}));
        QCOMPARE(float(amps.value(0)), -1.25e-3f);
        QCOMPARE(amps.value(1), 0.5);
        // The fundamental's row of the harmonic table (8 A), in the
        // workstation's notation.
        auto* grid = w.findChild<QTableWidget*>("grdSpectrum(2)");
        QVERIFY(grid->item(0, 1));
        QCOMPARE(grid->item(0, 1)->text(), comma ? QString("8,000") : QString("8.000"));
    }

    // The waveform graph settings on a DC source keep the one block a DC
    // capture holds (256 volts, then 256 amperes): a count from the last AC
    // frequency (60 Hz: 1792) would show the amperes as volts and stale
    // samples as the current.
    void graphSettingsKeepTheDcBlock()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        gOutputMode = OutputMode::Dc;
        gThreePhase = PhaseMode::Single;
        gFrequency = 60;
        for (auto& p : gPhaseSettings)
            p.DCVolt = 28;
        SampleFolder lib;
        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        w.Form_Activate();
        w.cmdUpdateMeas_Click();
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(1);
        w.cmdDispSettings_Click();
        // The settings open beside the window and set the graphs up as they close.
        auto* settings = w.findChild<QDialog*>("frmMeasGraphSetup");
        QVERIFY(settings);
        QVERIFY(settings->close());
        auto* g = w.findChild<PlotView*>("pegoCurrent(0)");
        QCOMPARE(g->pointCount(), 256);
        QCOMPARE(g->seriesValues(0), QVector<double>(256, 28.0));
        QCOMPARE(g->seriesValues(1), QVector<double>(256, 10.0));
        QVERIFY(w.close());
    }

    void loadShowsSourceErrors()
    {
        ListFixture fx;
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        gOptions[Option::Advanced] = true;
        gWaveAcqPeriod = 0;
        gAsciiMeasMode = true;
        gWaveformNames[4] = "AMD24CLIP";
        gWaveformLast = 4;
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) {
            s.arrayMode = QStringLiteral("ASC");
            s.out.frequency = 400;
            s.out.outputOn = true;
            s.waveforms.append({"AMD24CLIP", {1, 2, 3}});
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
        fx.src->onLine("inst:nsel 3;:volt:ac 115.0", [&fx] { fx.src->pushError(-222, "Data out of range"); });
        SampleFolder lib;
        fx.clearLog();
        const TablesOpened wOpened(Amd24(), lib.path(), 2);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.Form_Activate();
        QCOMPARE(fx.dlg->messages(), QStringList{"\r\n-222,\"Data out of range\""});
        QStringList log = fx.log();
        for (QString& line : log)
            if (line.size() > 200)
                line = line.left(line.indexOf(QLatin1Char(','))) + QString(",... (%1 points)").arg(line.count(QLatin1Char(',')));
        CompareGolden(log, "AMD24_load.txt");
        QVERIFY(w.close());
    }
};

QTEST_MAIN(TestAmd24Window)
#include "tst_amd24window.moc"

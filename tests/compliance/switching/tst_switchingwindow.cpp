#include "compliance/switching/SwitchingWindowFixture.h"
#include <compliance/switching/SwitchingReport.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <core/ui/WindowRegistry.h>
#include <platform/IniFile.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <QAction>
#include <QApplication>
#include <qcustomplot.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <support/OpenAsTheMenuDoes.h>
#include <QtTest>

using namespace switching;

// The switching-transients window: opening, activation, entries, grid,
// files, the run and closing.
class TestSwitchingWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSwitchingWindows(); }
    void opensThroughTheRegistryAndForAnOpener();
    void loadSendsTheNeutralList();
    void activationFollowsTheOutputMode();
    void entriesAndPreview();
    void previewFrame();
    void userFileThroughTheMenus();
    void saveFailureKeepsTheChangedFlag();
    void closingDuringARunWaitsForIt();
    void closingNeverLosesEdits_data();
    void closingNeverLosesEdits();
    void tableThatFailsToReadSaysWhy_data();
    void tableThatFailsToReadSaysWhy();
    void printsTheReport();
    void placesTheTemplateLacksToldAsMet();
    void screenshots();
    void everyValueShowsWhole_data();
    void everyValueShowsWhole();

private:
    QTemporaryDir m_dir;
};

void TestSwitchingWindow::opensThroughTheRegistryAndForAnOpener()
{
    WindowFixture fx;
    RegisterSwitchingWindows();
    QVERIFY(HasWindowOpener("frmABD0100Dips"));
    QVERIFY(!PendingWindows().join('\n').contains("frmABD0100Dips"));
    QVERIFY(OpenRegisteredWindow("frmABD0100Dips"));
    QPointer<frmABD0100Dips> w = ShowSwitchingTransients();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString(frmABD0100Dips::kCaption));
    // Another window opens the same one under its own caption, which
    // activation keeps, and hears when it closes.
    QCOMPARE(ShowSwitchingTransients("ABD 350 Switching Transients"), w.data());
    w->Form_Activate();
    QCOMPARE(w->windowTitle(), QString("ABD 350 Switching Transients"));
    QSignalSpy closed(w.data(), &frmABD0100Dips::closed);
    QVERIFY(w->close());
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(!w);  // deleted on close
}

void TestSwitchingWindow::loadSendsTheNeutralList()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    const QStringList l = fx.sent();
    QCOMPARE(l.first(), QString("list:dwell 1"));
    QCOMPARE(l.last(), QString("list:ttlt 0"));
    QVERIFY(fx.dlg->shown.isEmpty());
    // Table 1.1, type 1 of the shipped sample table, previewed on row 1.
    QCOMPARE(w.GetSelectedGroupIndex(), 1);
    QCOMPARE(w.gridRows().size(), 4);
    QCOMPARE(w.gridRows().first(), (GridRow{"1", "1", "1"}));
    QCOMPARE(w.previewGraph()->title(), QString("Transient Type N = 1"));
    QCOMPARE(w.previewData()[0], 115.0f);
    QVERIFY(!w.dataChanged());
}

void TestSwitchingWindow::activationFollowsTheOutputMode()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    auto* table2 = child<QRadioButton>(&w, "optTestTable(3)");
    table2->setChecked(true);
    QCOMPARE(w.gridRows().size(), 1);
    gOutputMode = OutputMode::Dc;
    w.Form_Activate();
    QCOMPARE(w.GetSelectedGroupIndex(), 1);  // Table 2 is no DC test
    QVERIFY(!table2->isEnabled());
    QVERIFY(child<QRadioButton>(&w, "optTestTable(2)")->isEnabled());
    QCOMPARE(child<QLineEdit>(&w, "txtFNom")->text(), QString("DC"));
    QCOMPARE(child<QLineEdit>(&w, "txtVNom")->text(), QString("28.0"));
    QCOMPARE(w.previewGraph()->isFixedScale(PlotView::ValueAxis::Left), true);
    gThreePhase = PhaseMode::Single;
    w.Form_Activate();
    QVERIFY(!child<QWidget>(&w, "fraPhase")->isEnabled());
}

void TestSwitchingWindow::entriesAndPreview()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    auto* vnom = child<QLineEdit>(&w, "txtVNom");
    w.grdSettings_Click(3);
    QCOMPARE(w.previewRow(), 3);
    QCOMPARE(child<QLabel>(&w, "lblPreViewNo")->text(), QString("Graph preview = Row 3"));
    vnom->setText("-50");
    w.txtVNom_Validate();
    QCOMPARE(vnom->text(), QString("-50.0"));
    QCOMPARE(w.previewData()[0], -50.0f);
    vnom->setText("300.5");
    w.txtVNom_Validate();
    QCOMPARE(vnom->text(), QString("-50.0"));
    QCOMPARE(fx.dlg->messages().last(), QString("User data entry out of range or invalid.\r\nNo change in settings made."));
    auto* delay = child<QLineEdit>(&w, "txtUserDelay");
    delay->setText("abc");
    w.txtUserDelay_Validate();
    QCOMPARE(delay->text(), QString("0.001"));
    // A type selection returns the preview to row 1 and titles it by type.
    auto* types = child<QComboBox>(&w, "cmbTestNumber");
    types->setCurrentIndex(4);
    w.cmbTestNumber_Click();
    QCOMPARE(w.previewRow(), 1);
    QCOMPARE(w.previewGraph()->title(), QString("Transient Type N = 5"));
    QCOMPARE(w.gridRows().at(3), (GridRow{"20", "20", "20"}));
    // Cut moves the rows up and leaves the last one empty; Paste puts it back.
    auto* grid = child<QTableWidget>(&w, "grdSettings");
    grid->setCurrentCell(1, 0);
    w.mnuECut_Click();
    QCOMPARE(w.gridRows().at(1), (GridRow{"20", "20", "10"}));
    QCOMPARE(w.gridRows().at(3), (GridRow{}));
    w.mnuEPaste_Click();
    QCOMPARE(w.gridRows().at(1), (GridRow{"20", "10", "20"}));
    QVERIFY(w.dataChanged());
    // An edited row is previewed at once; a level that would pass 0 V is
    // held there, and the label says so.
    grid->item(0, 0)->setText("2");
    grid->item(0, 1)->setText("3");
    grid->item(0, 2)->setText("1");
    QCOMPARE(child<QLabel>(&w, "lblPreViewNo")->text(),
             QString("Graph preview = Row 1 (a level below 0 V is held at 0 V)"));
}

void TestSwitchingWindow::previewFrame()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    PlotView* g = w.previewGraph();
    // 5200 samples make 5199 points, every tenth labelled in ms from -20.
    QCOMPARE(g->pointCount(), 5199);
    const QMap<int, QString> labels = g->pointLabels();
    QCOMPARE(labels.size(), 520);
    QCOMPARE(labels.value(0), QString("-20"));
    QCOMPARE(labels.value(10), QString("-10"));
    QCOMPARE(labels.value(20), QString("0"));
    QCOMPARE(labels.value(30), QString("10"));
    QCOMPARE(labels.value(5190), QString("5170"));
    QVERIFY(!labels.contains(5));
    QCOMPARE(g->xAxisTitle(), QString("msecs"));
    QCOMPARE(g->axisTitle(PlotView::ValueAxis::Left), QString("Voltage"));
    QCOMPARE(g->seriesLabel(0), QString("Voltage"));
    QCOMPARE(g->seriesColour(0), QColor(0, 255, 0));
    QCOMPARE(g->seriesValues(0).size(), 5199);
    // A grid click changes the curve only.
    const QString title = g->title();
    w.grdSettings_Click(3);
    QCOMPARE(g->title(), title);
    QCOMPARE(g->pointLabels(), labels);
}

void TestSwitchingWindow::userFileThroughTheMenus()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    const QString path = m_dir.filePath("mine.ABD0100_1_8");
    auto* grid = child<QTableWidget>(&w, "grdSettings");
    grid->item(0, 0)->setText("33");  // as the operator's edit
    QVERIFY(w.dataChanged());
    fx.dlg->files.push_back(m_dir.filePath("mine"));  // the extension is added
    w.mnuFSAs_Click();
    QVERIFY(!w.dataChanged());
    QCOMPARE(w.currentTestFile(), path);
    QCOMPARE(GetPrivateProfileString("Row1", "Time1", "", path), QString("33"));

    w.mnuFNew_Click();
    QVERIFY(w.dataChanged());
    QVERIFY(w.currentTestFile().isEmpty());
    QCOMPARE(w.gridRows().first().at(0), QString("1"));

    fx.dlg->files.push_back(path);
    w.mnuFOpen_Click();
    QCOMPARE(w.gridRows().first().at(0), QString("33"));
    QVERIFY(!w.dataChanged());
    QCOMPARE(w.previewGraph()->title(), QString("Transient Type N = mine.ABD0100_1_8"));

    // A file with a refused value changes nothing and says why.
    const QString bad = m_dir.filePath("bad.ABD0100_1_8");
    QVERIFY(WritePrivateProfileString("Row1", "Time1", "99999", bad));
    fx.dlg->files.push_back(bad);
    w.mnuFOpen_Click();
    QCOMPARE(w.gridRows().first().at(0), QString("33"));
    QCOMPARE(w.currentTestFile(), path);
    QVERIFY(fx.dlg->messages().last().contains("Time1 of [Row1]"));
    // Another file type is refused with its message.
    fx.dlg->files.push_back(m_dir.filePath("steps.txt"));
    w.mnuFOpen_Click();
    QVERIFY(fx.dlg->messages().last().startsWith("File type selected is not a valid for this test mode."));
    // A dot in a folder's name is no extension of the file's.
    const QString dotted = m_dir.filePath("my.tests");
    QVERIFY(QDir().mkpath(dotted));
    QVERIFY(QFile::copy(path, dotted + "/again.ABD0100_1_8"));
    const int shown = int(fx.dlg->messages().size());
    fx.dlg->files.push_back(dotted + "/again");
    w.mnuFOpen_Click();
    QCOMPARE(int(fx.dlg->messages().size()), shown);
    QCOMPARE(w.currentTestFile(), dotted + "/again.ABD0100_1_8");
}

void TestSwitchingWindow::saveFailureKeepsTheChangedFlag()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    const QString path = m_dir.filePath("keep.ABD0100_1_8");
    fx.dlg->files.push_back(path);
    w.mnuFSAs_Click();
    QCOMPARE(w.currentTestFile(), path);
    auto* grid = child<QTableWidget>(&w, "grdSettings");
    grid->item(1, 1)->setText("");  // a cell that is no number cannot be saved
    QVERIFY(w.dataChanged());
    w.mnuFSave_Click();
    QVERIFY(w.dataChanged());
    QVERIFY(fx.dlg->messages().last().contains("Row 2"));
    grid->item(1, 1)->setText("7");
    w.mnuFSave_Click();
    QVERIFY(!w.dataChanged());
}

void TestSwitchingWindow::closingDuringARunWaitsForIt()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    QSignalSpy closed(&w, &frmABD0100Dips::closed);
    // The menu's window goes once it has closed: what its run ended with is
    // taken as it closes.
    std::optional<RunEnd> endAtClose;
    connect(&w, &frmABD0100Dips::closed, this, [&] { endAtClose = w.test.lastEnd(); });
    QPointer<frmABD0100Dips> window(&w);
    w.show();
    fx.sent();
    bool closeWhileRunning = false;
    fx.src->onLine("trig:stat? ", [&] {
        QMetaObject::invokeMethod(&w, [&] {
            closeWhileRunning = w.test.running();
            w.close();
        }, Qt::QueuedConnection);
    });
    w.cmdStart_Click();
    QVERIFY(closeWhileRunning);
    QVERIFY(!w.test.running());
    QCOMPARE(closed.size(), 0);  // not before the run unwound
    QTRY_COMPARE(closed.size(), 1);
    const QStringList l = fx.sent();
    QCOMPARE(fx.src->state().lists.initCount, 1);  // rows 2 to 4 skipped
    QVERIFY(endAtClose == RunEnd::Aborted);
    // The close is the run's one way out: its abort and error read, once,
    // then the window's own closing lines.
    const qsizetype from = l.indexOf("abort");
    QVERIFY2(from >= 0, qPrintable(l.join('\n')));
    QCOMPARE(l.mid(from), QStringList({"abort", "syst:err? ", "freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                       "volt:mode fix;:volt:slew:mode fix", "func:mode fix"}));
    QTRY_VERIFY(!window);  // deleted once closed, as its menu item made it
}

void TestSwitchingWindow::closingNeverLosesEdits_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("withFile");   // a current test file: Save writes it without a dialog
    QTest::addColumn<QString>("chosen");  // the save dialog's answer; empty: Cancel
    QTest::addColumn<QString>("edit");    // the cell text typed
    QTest::addColumn<bool>("closes");
    QTest::newRow("No: closes, as the operator chose") << false << false << "" << "33" << true;
    QTest::newRow("Yes, saved as a new file") << true << false << "closing.ABD0100_1_8" << "33" << true;
    QTest::newRow("Yes, Cancel in the save dialog") << true << false << "" << "33" << false;
    QTest::newRow("Yes, the save fails") << true << true << "" << "" << false;
}

// The window closed with edits: the save question, then whatever Save
// does. Unless the edits were saved or the operator chose not to, the
// window stays open with them and the source is not returned to fixed
// modes; the abort of the closing has gone out either way.
void TestSwitchingWindow::closingNeverLosesEdits()
{
    QFETCH(bool, yes);
    QFETCH(bool, withFile);
    QFETCH(QString, chosen);
    QFETCH(QString, edit);
    QFETCH(bool, closes);
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    QSignalSpy closed(&w, &frmABD0100Dips::closed);
    w.show();
    if (withFile) {
        fx.dlg->files.push_back(m_dir.filePath("current.ABD0100_1_8"));
        w.mnuFSAs_Click();
    }
    child<QTableWidget>(&w, "grdSettings")->item(1, 1)->setText(edit);
    QVERIFY(w.dataChanged());
    fx.sent();
    fx.dlg->shown.clear();
    fx.dlg->answers.push_back(yes);
    if (!chosen.isEmpty())
        fx.dlg->files.push_back(m_dir.filePath(chosen));
    QCOMPARE(w.close(), closes);
    QCOMPARE(fx.dlg->shown.first().text,
             QString("You made changes to data table. Would you like to save\r\nthis data to a file?"));
    QCOMPARE(closed.size(), closes ? 1 : 0);
    QCOMPARE(w.isVisible(), !closes);
    const QStringList fixed{"freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                            "volt:mode fix;:volt:slew:mode fix", "func:mode fix"};
    QCOMPARE(fx.sent(), QStringList{"abort"} + (closes ? fixed : QStringList()));
    if (!closes) {
        QVERIFY(w.dataChanged());
        QCOMPARE(w.gridRows().at(1).at(1), edit);
    }
    if (!chosen.isEmpty())
        QCOMPARE(GetPrivateProfileString("Row2", "Time2", "", m_dir.filePath(chosen)), edit);
}

namespace {
// Points the program folder at a folder of the test's own for a while.
struct ProgramFolder {
    QByteArray before = qgetenv("TORVIMO_RESOURCES");
    explicit ProgramFolder(const QString& folder) { qputenv("TORVIMO_RESOURCES", QFile::encodeName(folder)); }
    ~ProgramFolder() { qputenv("TORVIMO_RESOURCES", before); }
};
}  // namespace

void TestSwitchingWindow::tableThatFailsToReadSaysWhy_data()
{
    QTest::addColumn<int>("selection");  // chosen after the load; 1: the table the window loads
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // empty: the file is missing
    QTest::addColumn<QString>("why");
    QTest::newRow("Table 1.1 at opening, a time above 16 bits")
        << 1 << "ABD010018_TransTable11.ini" << QByteArray("[TransientType1]\r\nTime1=10\r\nTime2=40000\r\n")
        << "Time2 of [TransientType1] in ABD010018_TransTable11.ini is \"40000\": a time takes a whole number of "
           "ms from -32768 to 32767. The table was not loaded.";
    QTest::newRow("Figure A chosen, a time below 16 bits")
        << 0 << "ABD010018_TransTableA.ini" << QByteArray("[TransientType6]\r\nTime5= -32769 \r\n")
        << "Time5 of [TransientType6] in ABD010018_TransTableA.ini is \"-32769\": a time takes a whole number of "
           "ms from -32768 to 32767. The table was not loaded.";
    QTest::newRow("Table 1.1 at opening, no file") << 1 << "ABD010018_TransTable11.ini" << QByteArray()
                                                   << "The transient table file %1 was not found or cannot be read.";
}

// A transient table that cannot be read: first what failed (file, key,
// value and why), then where the table is looked for.
void TestSwitchingWindow::tableThatFailsToReadSaysWhy()
{
    QFETCH(int, selection);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    WindowFixture fx;
    QTemporaryDir folder;
    const QString shipped = QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES"));
    for (int i = 0; i < kSelectionCount; ++i) {
        const QString name = InfoOf(TestSelection(i)).tableFile;
        QVERIFY(QFile::copy(shipped + "/" + name, folder.filePath(name)));
    }
    const QString path = folder.filePath(file);
    QFile::remove(path);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    ProgramFolder programFolder(folder.path());
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    if (selection != 1)
        child<QRadioButton>(&w, qPrintable(QString("optTestTable(%1)").arg(selection)))->setChecked(true);
    QCOMPARE(fx.dlg->messages(), QStringList({why.arg(path), "Unable to load data base. Check for presence of:\r\n" +
                                                                 path + "\r\nin application directory."}));
    for (const auto& shown : fx.dlg->shown) {
        QCOMPARE(shown.caption, QString("Torvimo"));
        QCOMPARE(shown.icon, MsgIcon::Critical);
    }
}

void TestSwitchingWindow::printsTheReport()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    QTemporaryDir reports;
    gReportFolder = reports.path();
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFormat = ReportFormat::Printer;
    w.mnuFPrint_Click();
    QCOMPARE(fx.dlg->messages().last(), QString("Selected print format not supported.\r\nSelect MS Word from Options menu."));
    QCOMPARE(w.statusText(), QString("Ready..."));
    gReportFormat = ReportFormat::WordProcessor;
    w.grdSettings_Click(2);
    w.mnuFPrint_Click();
    const QStringList written = QDir(reports.path()).entryList({"ABD010018_APP1FB11_*.docx"});
    QCOMPARE(written.size(), 1);
    QCOMPARE(w.statusText(), QString("Ready..."));
    // Every row was previewed for its graph; the preview keeps the last one.
    const int rows = child<QTableWidget>(&w, "grdSettings")->rowCount();
    QVERIFY(rows > 2);
    QCOMPARE(child<QLabel>(&w, "lblPreViewNo")->text(), QString("Graph preview = Row %1").arg(rows));
    // Printed before any run: the report names none, and no run's record
    // is made of the selection.
    QCOMPARE(BookmarkContents(QDir(reports.path()).filePath(written.first())).value("Bk107").text,
             QString("User Abort"));
    QVERIFY(w.test.record().info.TestResult.isEmpty());
    QVERIFY(!w.test.ran());
}

// A template that lacks places of the report (Figure A's, with one graph
// and a shorter table, standing in for Table 1.1's): each is told as it is
// met, in a critical box under the report procedure's name, and the report
// goes on and is saved; nothing more is said at the end.
void TestSwitchingWindow::placesTheTemplateLacksToldAsMet()
{
    WindowFixture fx;
    QTemporaryDir folder, reports;
    const QDir shipped(QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES")));
    for (int i = 0; i < kSelectionCount; ++i) {
        const QString name = InfoOf(TestSelection(i)).tableFile;
        QVERIFY(QFile::copy(shipped.filePath(name), folder.filePath(name)));
    }
    QVERIFY(QDir(folder.path()).mkpath("Reports"));
    QVERIFY(QFile::copy(shipped.filePath("Reports/" + SwitchingTemplateName(TestSelection::FigureA)),
                        folder.filePath("Reports/" + SwitchingTemplateName(TestSelection::Table11))));
    ProgramFolder programFolder(folder.path());
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    gReportFolder = reports.path();
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFormat = ReportFormat::WordProcessor;
    fx.dlg->shown.clear();
    w.mnuFPrint_Click();
    QVERIFY(!fx.dlg->shown.isEmpty());
    for (const auto& shown : fx.dlg->shown) {
        QCOMPARE(shown.kind, QString("message"));
        QCOMPARE(shown.icon, MsgIcon::Critical);
        QVERIFY2(shown.text.startsWith("Error in function Print_ABD100_Word of module frmABD010018.\r\n"
                                       "The template has no bookmark "),
                 qPrintable(shown.text));
    }
    // Graph 2 on is one of them, told in its turn.
    QVERIFY(fx.dlg->messages().contains("Error in function Print_ABD100_Word of module frmABD010018.\r\n"
                                        "The template has no bookmark Gbkvi2."));
    QCOMPARE(QDir(reports.path()).entryList({"ABD010018_APP1FB11_*.docx"}).size(), 1);
    QCOMPARE(w.statusText(), QString("Ready..."));
}

void TestSwitchingWindow::screenshots()
{
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.resize(1100, 760);
    w.show();
    auto* grid = child<QTableWidget>(&w, "grdSettings");
    child<QComboBox>(&w, "cmbTestNumber")->setCurrentIndex(4);
    w.cmbTestNumber_Click();
    w.grdSettings_Click(2);
    grid->setCurrentCell(1, 0);
    QVERIFY(w.grab().save(m_dir.filePath("window.png")));
    const QString out = qEnvironmentVariable("SWITCHING_SCREENSHOTS");
    if (!out.isEmpty()) {
        w.grab().save(out + "/switching_window.png");
        // The first 120 ms, as the operator sees them zoomed in.
        w.previewGraph()->customPlot()->xAxis->setRange(0, 120);
        w.previewGraph()->customPlot()->replot();
        w.previewGraph()->grab().save(out + "/switching_preview.png");
    }
    // The preview shows the fall below Vnom and the return to it.
    const auto& p = w.previewData();
    QCOMPARE(p[0], 115.0f);
    QVERIFY(*std::min_element(p.begin(), p.end()) < 115.0f * 0.5f);
    QCOMPARE(p[kPreviewSamples - 1], 115.0f);
}

namespace {
// Whether a box shows its whole text: the text and the 2 px the box keeps
// beside it on each side fit in the room the style gives its contents.
bool showsWhole(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return e->fontMetrics().horizontalAdvance(e->text()) + 2 * 2 <= room.width();
}
}  // namespace

void TestSwitchingWindow::everyValueShowsWhole_data()
{
    QTest::addColumn<QString>("size");
    // Within a 1280 x 800 screen less the room a window manager's frame
    // takes: as large as the window asks for, or all of it.
    QTest::newRow("as opened at 1280x800") << "asked";
    QTest::newRow("filling 1280x800") << "screen";
    QTest::newRow("smallest size") << "smallest";
}

// The window at 1280 x 800 and at its smallest size, with the widest values
// its boxes take: every value box shows its whole value.
void TestSwitchingWindow::everyValueShowsWhole()
{
    QFETCH(QString, size);
    WindowFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.show();
    const QSize screen(1280 - 16, 800 - 48);
    QVERIFY2(w.minimumSizeHint().width() <= screen.width() && w.minimumSizeHint().height() <= screen.height(),
             qPrintable(QString("smallest %1 x %2").arg(w.minimumSizeHint().width()).arg(w.minimumSizeHint().height())));
    w.resize(size == "smallest" ? w.minimumSizeHint()
             : size == "screen" ? screen
                                : w.sizeHint().boundedTo(screen).expandedTo(w.minimumSizeHint()));
    const QList<QPair<const char*, const char*>> widest{{"txtVNom", "-300.0"},      {"txtFNom", "1200.0"},
                                                        {"txtFreqF1", "1200.0"},    {"txtFreqF2", "1200.0"},
                                                        {"txtUserDelay", "100.000"}, {"txtRepeat", "9999"}};
    QApplication::processEvents();
    for (const auto& [name, text] : widest)
        child<QLineEdit>(&w, name)->setText(text);
    const QString out = qEnvironmentVariable("SWITCHING_SCREENSHOTS");
    if (!out.isEmpty())
        w.grab().save(QString("%1/switching_%2x%3.png").arg(out).arg(w.width()).arg(w.height()));
    const QList<QLineEdit*> boxes = w.findChildren<QLineEdit*>();
    QCOMPARE(boxes.size(), 13);  // six values and seven user data
    for (const QLineEdit* e : boxes) {
        QVERIFY(e->isVisible());
        QVERIFY2(showsWhole(e), qPrintable(QString("%1 \"%2\" in %3 px").arg(e->objectName(), e->text()).arg(e->width())));
    }
}

QTEST_MAIN(TestSwitchingWindow)
#include "tst_switchingwindow.moc"

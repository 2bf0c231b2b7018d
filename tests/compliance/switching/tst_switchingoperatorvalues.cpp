// The switching-transients window keeps what the operator gave it: nominal
// values loaded from a user test file survive the activation the file
// dialog brings, the report names the phases and the test file of the run
// and prints its graphs for paper, and the file dialogs start in the user's
// own test folder.
#include "compliance/switching/SwitchingWindowFixture.h"
#include <compliance/switching/SwitchingRecord.h>
#include <compliance/switching/SwitchingWindows.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <platform/Paths.h>
#include <platform/PlotView.h>
#include <support/DocxReader.h>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <utility>
#include <QTemporaryDir>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PersonPress.h>
#include <QtTest>

using namespace switching;

namespace {
// Reports in the word processor, named automatically into a folder of the test's own.
struct ReportFixture : WindowFixture {
    QTemporaryDir reports;
    ReportFixture()
    {
        gReportFolder = reports.path();
        gFileNamePrompt = ReportNaming::Automatic;
        gReportFormat = ReportFormat::WordProcessor;
    }
    // The report just printed, read back.
    QString lastReport() const
    {
        const QStringList docs = QDir(reports.path()).entryList({"*.docx"}, QDir::Files, QDir::Time);
        return docs.isEmpty() ? QString() : QDir(reports.path()).filePath(docs.first());
    }
    // The report `print` writes: the one new in the folder after it.
    template <class F> QString printed(F print) const
    {
        const QStringList before = QDir(reports.path()).entryList({"*.docx"}, QDir::Files);
        print();
        QStringList after = QDir(reports.path()).entryList({"*.docx"}, QDir::Files);
        for (const QString& b : before)
            after.removeAll(b);
        return after.size() == 1 ? QDir(reports.path()).filePath(after.first()) : QString();
    }
};

// A user test file holding Vnom 50.0 and Fnom 420.0.
QString writeUserFile(ReportFixture& fx, frmABD0100Dips& w, const QString& path)
{
    child<QLineEdit>(&w, "txtVNom")->setText("50");
    w.txtVNom_Validate();
    child<QLineEdit>(&w, "txtFNom")->setText("420");  // Save As takes it
    fx.dlg->files.push_back(path);
    w.mnuFSAs_Click();
    return path;
}

void activate(frmABD0100Dips& w)
{
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &e);
}

// Bright green, as the preview draws its trace on the black screen ground.
bool brightGreen(QRgb c) { return qGreen(c) > 180 && qRed(c) < 120 && qBlue(c) < 120; }
bool dark(QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; }
}  // namespace

class TestSwitchingOperatorValues : public QObject {
    Q_OBJECT
private slots:
    // The user's data folder is the test's own.
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", QFile::encodeName(m_dir.filePath("user")));
        RegisterSwitchingWindows();
    }
    void loadedValuesKeptByTheDialogsActivationOnly_data();
    void loadedValuesKeptByTheDialogsActivationOnly();
    void reportNamesPhasesAndTestFile_data();
    void reportNamesPhasesAndTestFile();
    void reportGraphsArePrintable();
    void fileDialogsStartInTheUserFolder();
    void fileAndValuesKeptDuringTheRun();
    void printDuringTheRun_data();
    void printDuringTheRun();
    void runRecordKeptWhileItsSelectionIsShown();
    void aRunThatDidNotStartKeepsTheRecord_data();
    void aRunThatDidNotStartKeepsTheRecord();

private:
    QTemporaryDir m_dir;
};

void TestSwitchingOperatorValues::loadedValuesKeptByTheDialogsActivationOnly_data()
{
    QTest::addColumn<bool>("activeWhenLoaded");
    QTest::addColumn<QString>("vnomAfter");
    QTest::addColumn<QString>("fnomAfter");
    // The dialog's closing activates the window after the file was read:
    // that activation keeps the file's values.
    QTest::newRow("activation still to come") << false << "50.0" << "420.0";
    // The window is active again already: the next activation is another
    // one and reads the source.
    QTest::newRow("activation already came") << true << "115.0" << "400.0";
}

// File > Open of a user test file sets Vnom 50.0 and Fnom 420.0 on a source
// at 115 V / 400 Hz. They survive only the activation the file dialog
// brings; the operator's return from another window reads the source.
void TestSwitchingOperatorValues::loadedValuesKeptByTheDialogsActivationOnly()
{
    QFETCH(bool, activeWhenLoaded);
    QFETCH(QString, vnomAfter);
    QFETCH(QString, fnomAfter);
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    auto* vnom = child<QLineEdit>(&w, "txtVNom");
    auto* fnom = child<QLineEdit>(&w, "txtFNom");
    const QString file = writeUserFile(fx, w, m_dir.filePath("fifty.ABD0100_1_8"));
    w.mnuFNew_Click();
    if (activeWhenLoaded) {
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    activate(w);
    QCOMPARE(vnom->text(), QString("115.0"));
    QCOMPARE(fnom->text(), QString("400.0"));

    fx.dlg->files.push_back(file);
    w.mnuFOpen_Click();
    QCOMPARE(vnom->text(), QString("50.0"));
    QCOMPARE(fnom->text(), QString("420.0"));
    activate(w);
    QCOMPARE(vnom->text(), vnomAfter);
    QCOMPARE(fnom->text(), fnomAfter);
    // A refused entry comes back to the value shown.
    vnom->setText("999");
    w.txtVNom_Validate();
    QCOMPARE(vnom->text(), vnomAfter);
    // The operator returns from another window.
    activate(w);
    QCOMPARE(vnom->text(), QString("115.0"));
    QCOMPARE(fnom->text(), QString("400.0"));
}

void TestSwitchingOperatorValues::reportNamesPhasesAndTestFile_data()
{
    QTest::addColumn<bool>("threePhase");
    QTest::addColumn<QString>("fileAtRun");
    QTest::addColumn<QString>("fileAfterRun");
    QTest::addColumn<QString>("phases");
    QTest::newRow("three phases, table entry") << true << "" << "" << "ABC";
    QTest::newRow("single phase, table entry") << false << "" << "" << "A";
    QTest::newRow("three phases, user file run") << true << "run.ABD0100_1_8" << "" << "ABC";
    // The report tells the test that ran, not the file opened since.
    QTest::newRow("table entry run, user file opened after") << true << "" << "later.ABD0100_1_8" << "ABC";
    QTest::newRow("user file run, another opened after") << false << "run.ABD0100_1_8" << "later.ABD0100_1_8"
                                                           << "A";
}

// A run (of a user file where the row says), then (where the row says)
// another user file opened, then the report: Bk114 names the phases tested,
// phase A alone on a single-phase source, and Bk103 the test file the run
// used. The status then reads as after every print.
void TestSwitchingOperatorValues::reportNamesPhasesAndTestFile()
{
    QFETCH(bool, threePhase);
    QFETCH(QString, fileAtRun);
    QFETCH(QString, fileAfterRun);
    QFETCH(QString, phases);
    ReportFixture fx;
    gThreePhase = threePhase ? PhaseMode::Three : PhaseMode::Single;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    QStringList files;
    for (const QString& name : {fileAtRun, fileAfterRun})
        if (!name.isEmpty())
            files << writeUserFile(fx, w, m_dir.filePath(QString::number(threePhase) + name));
    w.mnuFNew_Click();
    if (!fileAtRun.isEmpty()) {
        fx.dlg->files.push_back(files.first());
        w.mnuFOpen_Click();
    }
    w.Form_Activate();
    w.cmdStart_Click();
    QCOMPARE(w.test.lastEnd(), RunEnd::Completed);
    QCOMPARE(w.test.record().phaseLetters, phases);
    if (!fileAfterRun.isEmpty()) {
        fx.dlg->files.push_back(files.last());
        w.mnuFOpen_Click();
        QCOMPARE(w.currentTestFile(), files.last());
    }
    w.mnuFPrint_Click();
    const auto m = BookmarkContents(fx.lastReport());
    QCOMPARE(m.value("Bk114").text, phases);
    QCOMPARE(m.value("Bk103").text, fileAtRun.isEmpty() ? QString(kNoTestFile) : QFileInfo(files.first()).fileName());
    QCOMPARE(m.value("Bk107").text, QString("Test completed"));
    QCOMPARE(w.statusText(), QString("Ready..."));
}

// The preview's bright green trace is drawn dark on the white paper of the
// report, as the test-table reports draw their graphs; the window keeps its
// own colours.
void TestSwitchingOperatorValues::reportGraphsArePrintable()
{
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.mnuFPrint_Click();
    QCOMPARE(w.statusText(), QString("Ready..."));
    QCOMPARE(w.previewGraph()->seriesColour(0), QColor(0, 255, 0));
    DocxReader r;
    QVERIFY(r.open(fx.lastReport()));
    const QStringList media = r.zip.names().filter("word/media/");
    QVERIFY(!media.isEmpty());
    for (const QString& name : media) {
        QImage img;
        QVERIFY(img.loadFromData(*r.zip.read(name)));
        int green = 0, darkPixels = 0, white = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                green += brightGreen(c);
                darkPixels += dark(c);
                white += c == qRgb(255, 255, 255);
            }
        QCOMPARE(green, 0);
        QVERIFY(darkPixels > 0);
        QVERIFY(white > img.width() * img.height() / 2);
    }
}

// Open and Save As start in the user's SEQ_Test folder, made when missing,
// whatever folder another window's dialog used last; later they start at
// the file last chosen.
void TestSwitchingOperatorValues::fileDialogsStartInTheUserFolder()
{
    ReportFixture fx;
    const QString folder = paths::userDataFolder() + "/SEQ_Test";
    QDir(folder).removeRecursively();
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.mnuFSAs_Click();
    QCOMPARE(fx.dlg->shown.last().kind, QString("save"));
    QCOMPARE(QDir::cleanPath(fx.dlg->shown.last().file.initialDir), QDir::cleanPath(folder));
    QVERIFY(QFileInfo(folder).isDir());
    w.mnuFOpen_Click();
    QCOMPARE(QDir::cleanPath(fx.dlg->shown.last().file.initialDir), QDir::cleanPath(folder));
    const QString mine = m_dir.filePath("kept.ABD0100_1_8");
    fx.dlg->files.push_back(mine);
    w.mnuFSAs_Click();
    w.mnuFOpen_Click();
    QCOMPARE(QDir::cleanPath(fx.dlg->shown.last().file.initialDir), QDir::cleanPath(m_dir.path()));
}

// During the window's own run its file and values are what the run started
// with: File > Open, Edit > Paste and typing in Unom are refused whole, the
// window says why, and the grid, the values and the file name stay as they
// were until the run ends, when the word is gone.
void TestSwitchingOperatorValues::fileAndValuesKeptDuringTheRun()
{
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    auto* vnom = child<QLineEdit>(&w, "txtVNom");
    auto* grid = child<QTableWidget>(&w, "grdSettings");
    const QString file = writeUserFile(fx, w, m_dir.filePath("fifty-during.ABD0100_1_8"));
    w.mnuFNew_Click();
    w.show();
    activate(w);
    QCOMPARE(vnom->text(), QString("115.0"));
    const auto cells = [grid] {
        QStringList t;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                t << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return t;
    };
    const QStringList before = cells();
    const QString fileBefore = w.currentTestFile();
    QStringList said;
    bool pressed = false;
    fx.src->onLine("trig:stat? ", [&] {
        if (std::exchange(pressed, true))
            return;
        QMetaObject::invokeMethod(&w, [&] {
            QVERIFY(w.test.running());
            fx.dlg->files.push_back(file);
            for (const char* name : {"mnuFOpen", "mnuEPaste", "mnuFNew"}) {
                w.findChild<QAction*>(name)->trigger();
                said << w.statusText();
            }
            vnom->setFocus();
            vnom->selectAll();
            QTest::keyClicks(vnom, "100.0");
            QTest::keyClick(vnom, Qt::Key_Return);
            said << vnom->text();
        }, Qt::QueuedConnection);
    });
    w.cmdStart_Click();
    QVERIFY(pressed);
    QCOMPARE(w.test.lastEnd(), RunEnd::Completed);
    QCOMPARE(said.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(said[i].startsWith("Not done: the test is running."), qPrintable(said[i]));
    QCOMPARE(said[3], QString("115.0"));
    // The file chooser never opened: the file is still waiting to be picked.
    QCOMPARE(fx.dlg->files.size(), size_t(1));
    QCOMPARE(fx.dlg->files.front(), std::optional<QString>(file));
    QCOMPARE(cells(), before);
    QCOMPARE(vnom->text(), QString("115.0"));
    QCOMPARE(w.currentTestFile(), fileBefore);
    QVERIFY(!w.statusText().startsWith("Not done"));
    // The window takes them again.
    QVERIFY(!vnom->isReadOnly());
    w.mnuFOpen_Click();
    QCOMPARE(vnom->text(), QString("50.0"));
}

void TestSwitchingOperatorValues::printDuringTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    QTest::newRow("then Abort") << "Abort" << "Test aborted by the operator";
    QTest::newRow("then Run > Stop") << "Stop" << "Test aborted by the operator";
    QTest::newRow("then the run's own end") << "end" << "Test completed";
}

// Print pressed at the run's first status poll, then the run ends (Abort,
// Run > Stop or its own end): the report on disk says the run was in
// progress when it was printed, with its start and no end time; the run's
// record then says how it ended, and a print after the run says so.
void TestSwitchingOperatorValues::printDuringTheRun()
{
    QFETCH(QString, end);
    QFETCH(QString, result);
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.show();
    w.Form_Activate();
    QString during;
    bool pressed = false;
    fx.src->onLine("trig:stat? ", [&] {
        if (std::exchange(pressed, true))
            return;
        QMetaObject::invokeMethod(&w, [&] {
            QVERIFY(w.test.running());
            during = fx.printed([&] { w.findChild<QAction*>("mnuFPrint")->trigger(); });
            if (end == "Abort")
                child<QPushButton>(&w, "cmdAbort")->click();
            else if (end == "Stop")
                w.findChild<QAction*>("mnuRAbort")->trigger();
        }, Qt::QueuedConnection);
    });
    w.cmdStart_Click();
    QVERIFY(pressed);
    QVERIFY(!w.test.running());
    QVERIFY(!during.isEmpty());
    const auto m = BookmarkContents(during);
    QCOMPARE(m.value("Bk107").text, QString("Test in progress"));
    QVERIFY(!m.value("Bk112").text.trimmed().isEmpty());
    QVERIFY2(m.value("Bk113").text.trimmed().isEmpty(), qPrintable(m.value("Bk113").text));
    QCOMPARE(w.test.record().info.TestResult, result);
    QVERIFY(!w.test.record().info.TimeEnded.isEmpty());

    // Printed once the run has ended: how it ended, with its end time.
    const QString afterRun = fx.printed([&] { w.mnuFPrint_Click(); });
    QVERIFY(!afterRun.isEmpty());
    const auto a = BookmarkContents(afterRun);
    QCOMPARE(a.value("Bk107").text, result);
    QCOMPARE(a.value("Bk113").text, w.test.record().info.TimeEnded);
    // The printed copy changed nothing of the run's record on disk.
    QCOMPARE(BookmarkContents(during).value("Bk107").text, QString("Test in progress"));
}

// After a run, a print of another type is the selection's; the run's type
// picked again prints the run's record again, with its result and times.
void TestSwitchingOperatorValues::runRecordKeptWhileItsSelectionIsShown()
{
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.show();
    w.Form_Activate();
    auto* type = child<QComboBox>(&w, "cmbTestNumber");
    QVERIFY(type->count() > 1);
    QCOMPARE(type->currentIndex(), 0);
    w.cmdStart_Click();
    QCOMPARE(w.test.lastEnd(), RunEnd::Completed);
    const ReportInfoRec ran = w.test.record().info;

    type->setCurrentIndex(1);
    w.cmbTestNumber_Click();
    const auto other = BookmarkContents(fx.printed([&] { w.mnuFPrint_Click(); }));
    QVERIFY(!other.isEmpty());
    QVERIFY(other.value("Bk107").text != "Test completed");
    QVERIFY(other.value("Bk112").text.trimmed().isEmpty());

    type->setCurrentIndex(0);
    w.cmbTestNumber_Click();
    const auto again = BookmarkContents(fx.printed([&] { w.mnuFPrint_Click(); }));
    QCOMPARE(again.value("Bk107").text, QString("Test completed"));
    QCOMPARE(again.value("Bk112").text, ran.TimeStarted);
    QCOMPARE(again.value("Bk113").text, ran.TimeEnded);
    QCOMPARE(w.test.record().info.TestResult, QString("Test completed"));
}

void TestSwitchingOperatorValues::aRunThatDidNotStartKeepsTheRecord_data()
{
    QTest::addColumn<bool>("noPhase");
    QTest::newRow("Start with no phase set") << true;
    QTest::newRow("Cancel at the relay question") << false;
}

// A run ends; a while later Start is pressed with no phase set, or with
// the relay open and the question answered Cancel: nothing is sent and the
// earlier run's record (its result, start and end) stays as it ended, on
// the page too.
void TestSwitchingOperatorValues::aRunThatDidNotStartKeepsTheRecord()
{
    QFETCH(bool, noPhase);
    ReportFixture fx;
    const OpenedAsTheMenuDoes<frmABD0100Dips> wOpened("frmABD0100Dips");
    QVERIFY(wOpened);
    frmABD0100Dips& w = *wOpened;
    w.show();
    w.Form_Activate();
    auto* start = child<QPushButton>(&w, "cmdStart");
    QList<QCheckBox*> phases;
    for (int p = 0; p < 3; ++p)
        phases << child<QCheckBox>(&w, qPrintable(QString("chkPhase(%1)").arg(p)));
    QVERIFY(person::click(start));
    QCOMPARE(w.test.lastEnd(), RunEnd::Completed);
    const ReportInfoRec ran = w.test.record().info;
    QVERIFY(!ran.TimeEnded.isEmpty());

    // Ten seconds on: an end time written now would differ.
    fx.clock->ms += 10000;
    if (noPhase) {
        for (QCheckBox* c : phases)
            if (c->isChecked())
                QVERIFY(person::click(c, QPoint(6, c->height() / 2)));  // at its box
        for (QCheckBox* c : phases)
            QVERIFY(!c->isChecked());
    } else {
        QVERIFY(person::click(child<QPushButton>(&w, "cmdOutputOff")));
        QCOMPARE(gOutputOn, RelayState::Open);
        fx.dlg->answers = {false};
    }
    fx.sent();
    fx.dlg->shown.clear();
    QVERIFY(person::click(start));
    QCOMPARE(fx.dlg->shown.size(), 1);
    QVERIFY(fx.dlg->shown.first().text.startsWith(noPhase ? "No phase selected." : "WARNING: Output relay is not closed."));
    QCOMPARE(fx.sent(), QStringList());
    QVERIFY(!w.test.running());
    QCOMPARE(w.test.record().info.TimeEnded, ran.TimeEnded);
    QCOMPARE(w.test.record().info.TimeStarted, ran.TimeStarted);
    QCOMPARE(w.test.record().info.TestResult, ran.TestResult);
    const auto page = BookmarkContents(fx.printed([&] { w.mnuFPrint_Click(); }));
    QCOMPARE(page.value("Bk113").text, ran.TimeEnded);
    QCOMPARE(page.value("Bk107").text, QString("Test completed"));
}

QTEST_MAIN(TestSwitchingOperatorValues)
#include "tst_switchingoperatorvalues.moc"

// The A350 test-table window around its step grid and its runs: the
// revision list when two entries name one folder, the marking of edits, the
// values a sequence file loads as, the status of each step while a file is
// loaded and saved, what a run shows and reads while it goes, and the
// waveforms sent when the window opens.
#include "compliance/tables/TableTestHelpers.h"
#include "transients/ListFixture.h"
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/SourceState.h>
#include <support/QuickWaitClock.h>
#include <support/ScriptedDialogs.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace tables;

namespace {

struct SampleFolder : SampleLibraryCopy {
    SampleFolder() : SampleLibraryCopy({"ABD_A350_RevA", "ABD_A350_RevB", "ABD_A350_RevC"}) {}
};

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The status bar's message each time the bar is drawn.
class PaintedMessages : public QObject {
public:
    explicit PaintedMessages(QStatusBar* bar) : m_bar(bar) { bar->installEventFilter(this); }
    QStringList drawn;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_bar && e->type() == QEvent::Paint)
            drawn << m_bar->currentMessage();
        return false;
    }

private:
    QStatusBar* m_bar;
};

// A sequence of `rows` steps written by hand in the file format.
QByteArray HandWrittenSequence(int rows, const QString& dwell = QStringLiteral("1.0"))
{
    QByteArray t = "[Dimensions]\r\nNoRows=" + QByteArray::number(rows) +
                   "\r\nNoCols=5\r\nDescription=By hand\r\nPhaseDisplay=1\r\n[GridData]\r\n"
                   "Header1=Freq\r\nHeader2=FSlew\r\nHeader3=Volt_A\r\nHeader4=Dwell\r\nHeader5=Description\r\n";
    for (int r = 1; r <= rows; ++r)
        t += "[RowData" + QByteArray::number(r) + "]\r\nFreq=400\r\nFSlew=MAX\r\nVolt_A=115\r\nDwell=" +
             dwell.toUtf8() + "\r\nDescription=step " + QByteArray::number(r) + "\r\n";
    return t;
}

// Scripted answers that let the test look at the window as each question
// is asked.
struct WatchedDialogs : ScriptedDialogs {
    std::function<void(const QString&)> onAsk;
    bool ask(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo) override
    {
        if (onAsk)
            onAsk(text);
        return ScriptedDialogs::ask(text, caption, icon, defaultNo);
    }
};

// The emulated three-phase source at 400 Hz, 115 V, linked over GPIB.
void LinkedThreePhaseSource(ListFixture& fx)
{
    SimulatedThreePhaseSource();
    gInterfaceType = LinkKind::Gpib;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.out.outputOn = true;
        for (auto& p : s.out.phases)
            p.acVolt = 115;
    });
}

}  // namespace

class TestA350Editing : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }

    // A user library that names a built-in folder again: choosing it
    // changes nothing, so the group label keeps the letter of the entry
    // the folder was chosen by.
    void sameFolderEntryChangesNothing()
    {
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        WriteFile(QDir(lib.path()).filePath("ABD350UserTestLibraries.txt"), "ABD_A350_RevB\r\n");
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        auto* revisions = w.findChild<QComboBox*>("cmbAirFrame");
        QCOMPARE(revisions->count(), 4);
        QCOMPARE(revisions->currentIndex(), 1);
        auto* label = w.findChild<QLabel*>("lblTestGroup");
        QCOMPARE(label->text(), QString("A350_B, TCF"));
        const QString sequence = w.sequence().rowSequencePath();
        revisions->setCurrentIndex(3);
        emit revisions->activated(3);
        QCOMPARE(label->text(), QString("A350_B, TCF"));
        QCOMPARE(w.sequence().rowSequencePath(), sequence);
        w.findChild<QRadioButton*>("optTestTable(4)")->click();
        QCOMPARE(label->text(), QString("A350_B, SCF"));
        QVERIFY2(dlg.shown.isEmpty(), qPrintable(dlg.messages().join(" | ")));
    }

    // A step cell counts as edited as soon as it enters editing, whatever
    // is typed; a cell of the trigger column never does.
    void enteringEditingMarksTheSteps_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("marked");
        QTest::newRow("Volt_A") << "Volt_A" << true;
        QTest::newRow("Comment") << "Comment" << true;
        QTest::newRow("Trig") << "Trig" << false;
    }
    void enteringEditingMarksTheSteps()
    {
        QFETCH(QString, column);
        QFETCH(bool, marked);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.findChild<QRadioButton*>("optFuncStrobe")->click();  // the trigger column shown
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(1);
        QVERIFY(!w.sequence().modified());
        auto* grid = w.findChild<QTableWidget*>("grdSettings");
        const std::optional<int> col = w.sequence().findColumn(column);
        QVERIFY(col);
        grid->setCurrentCell(0, *col - 1);
        grid->editItem(grid->item(0, *col - 1));
        const QModelIndex cell = grid->model()->index(0, *col - 1);
        QVERIFY(grid->indexWidget(cell));
        QCOMPARE(w.sequence().modified(), marked);
        // The editor closed without a change leaves the mark as it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!grid->indexWidget(cell));
        QCOMPARE(w.sequence().modified(), marked);
        w.sequence().setModified(false);
        QVERIFY(w.close());
    }

    // A "Dwell" value that is a number loads in the grid's form with the
    // workstation's separator, an empty one as 0; one that is not wholly a
    // number loads as written, so the run refuses it instead of dwelling 0 s.
    void dwellLoadsAsANumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2") << "2" << QChar('.') << "2.0000";
        QTest::newRow("empty") << "" << QChar('.') << "0.0000";
        QTest::newRow("word") << "abc" << QChar('.') << "abc";
        QTest::newRow("number and unit") << "2.5s" << QChar('.') << "2.5s";
        QTest::newRow("comma workstation") << "0.25" << QChar(',') << "0,2500";
        QTest::newRow("comma in the file") << "1,5" << QChar(',') << "1,5";
    }
    void dwellLoadsAsANumber()
    {
        QFETCH(QString, value);
        QFETCH(QChar, decimal);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString file = dir.filePath("hand.ini");
        WriteFile(file, HandWrittenSequence(1, value));
        const Loaded<SequenceGrid> s = LoadSequenceFile(file, decimal);
        QVERIFY2(s, qPrintable(s.error));
        QCOMPARE(s.value->grid.cell(1, 4), shown);
        QCOMPARE(s.value->grid.cell(1, 1), QString("400"));
    }

    // The step values stand right-aligned, the step's text before the last
    // (hidden) column left-aligned; in a grid too narrow for that rule the
    // second column stays centred.
    void stepColumnsAlignment_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("header");  // the file's headers, by ";"
        QTest::addColumn<QString>("aligned");  // per column: R, L or C
        QTest::newRow("five columns") << 1 << "Freq;FSlew;Volt_A;Dwell;Description" << "RRRLL";
        QTest::newRow("two columns") << 1 << "Freq;Description" << "LC";
    }
    void stepColumnsAlignment()
    {
        QFETCH(int, rows);
        QFETCH(QString, header);
        QFETCH(QString, aligned);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const QStringList headers = header.split(';');
        QByteArray text = "[Dimensions]\r\nNoRows=" + QByteArray::number(rows) + "\r\nNoCols=" +
                          QByteArray::number(headers.size()) + "\r\n[GridData]\r\n";
        for (int c = 0; c < headers.size(); ++c)
            text += "Header" + QByteArray::number(c + 1) + "=" + headers.at(c).toUtf8() + "\r\n";
        const QString file = lib.dir.filePath("aligned.ini");
        WriteFile(file, text);
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        // The sample test the window opens on: 19 columns.
        auto* grid = w.findChild<QTableWidget*>("grdSettings");
        QCOMPARE(grid->columnCount(), 19);
        for (int c = 0; c < 17; ++c)
            QCOMPARE(Qt::Alignment(grid->item(0, c)->textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(Qt::Alignment(grid->item(0, 17)->textAlignment()) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        dlg.files.push_back(file);
        w.mnuFOpen_Click();
        QCOMPARE(grid->columnCount(), headers.size());
        QString shown;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const Qt::Alignment a = Qt::Alignment(grid->item(0, c)->textAlignment()) & Qt::AlignHorizontal_Mask;
            shown += a == Qt::AlignRight ? 'R' : a == Qt::AlignHCenter ? 'C' : 'L';
        }
        QCOMPARE(shown, aligned);
    }

    // While a sequence file is read or written, each step's number is drawn
    // in the status bar as it is reached; every test-table window does so.
    void recordStatusIsDrawn_data()
    {
        QTest::addColumn<bool>("a350");
        QTest::newRow("A350") << true;
        QTest::newRow("DO-160") << false;
    }
    void recordStatusIsDrawn()
    {
        QFETCH(bool, a350);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const SampleLibraryCopy do160({"DO160_RevF"});
        QTemporaryDir other;
        const QString file = other.filePath("three.ini");
        WriteFile(file, HandWrittenSequence(3));
        const TablesOpened wOpened(a350 ? A350() : Do160(), a350 ? lib.path() : do160.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PaintedMessages painted(w.statusBar());
        dlg.files.push_back(file);
        w.mnuFOpen_Click();
        QCOMPARE(w.sequence().rowCount(), 3);
        QCOMPARE(painted.drawn.filter(QRegularExpression("record")),
                 (QStringList{"Loading test sequence file record 1 of 3", "Loading test sequence file record 2 of 3",
                              "Loading test sequence file record 3 of 3"}));
        QCOMPARE(w.statusBar()->currentMessage(),
                 QString("Test sequence file load completed. - Select Test Control tab to view test program."));
        painted.drawn.clear();
        dlg.files.push_back(other.filePath("saved.ini"));
        QVERIFY(SavedAs(w));
        QCOMPARE(painted.drawn.filter(QRegularExpression("record")),
                 (QStringList{"Saving test sequence file record 1 of 3", "Saving test sequence file record 2 of 3",
                              "Saving test sequence file record 3 of 3"}));
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test sequence file saved as saved.ini"));
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    }

    // "Test in progress" comes once the run's checks let it go on, not while
    // it still asks. During the run the trigger options stay usable and each
    // range takes the one selected when its lists are sent; the library and
    // the groups stay as the run found them (a choice there would load
    // another test's steps into the sequence being sent).
    void runShowsAndReadsAsItGoes()
    {
        ListFixture fx;
        LinkedThreePhaseSource(fx);
        gOutputOn = RelayState::Open;
        SampleFolder lib;
        WatchedDialogs dlg;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        QVERIFY(w.sequence().rowSequencePath().endsWith("A350B_TCF_Normal.ini"));
        auto* inProgress = w.findChild<QLabel*>("lblTestInProgress");
        auto* listTriggers = w.findChild<QRadioButton*>("optFuncStrobe");
        QVERIFY(w.findChild<QRadioButton*>("optTrigOut")->isChecked());
        QStringList seen;
        const auto look = [&](const QString& when) {
            seen << QString("%1: in progress %2, print %3, trigger options %4, revisions %5, groups %6")
                        .arg(when)
                        .arg(!inProgress->isHidden())
                        .arg(w.findChild<QPushButton*>("cmdPrint")->isEnabled())
                        .arg(w.findChild<QGroupBox*>("fraOptions")->isEnabled())
                        .arg(w.findChild<QComboBox*>("cmbAirFrame")->isEnabled())
                        .arg(w.findChild<QWidget*>("fraTableSelect")->isEnabled());
        };
        dlg.onAsk = [&](const QString&) { look("relay question"); };
        dlg.answers = {true};
        connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& m) {
            if (m != "Executing test step 4 of 5")
                return;
            look("step 4");
            listTriggers->click();
        });
        fx.clearLog();
        w.cmdStart_Click();
        QCOMPARE(w.statusBar()->currentMessage(), QString("Test Completed."));
        QCOMPARE(seen, (QStringList{
                           "relay question: in progress 0, print 1, trigger options 1, revisions 0, groups 0",
                           "step 4: in progress 1, print 1, trigger options 1, revisions 0, groups 0"}));
        QVERIFY(listTriggers->isChecked());
        QVERIFY(inProgress->isHidden());
        const QStringList log = fx.log();
        QCOMPARE(log.filter("outp:ttlt:sour"), QStringList{"outp:ttlt:sour bot"});
        QCOMPARE(log.filter("list:ttlt"), (QStringList{"list:ttlt 0;:list:rep 0", "list:ttlt 0;:list:rep 0",
                                                       "list:ttlt 0;:list:rep 0", "list:ttlt 1;:list:rep 0",
                                                       "list:ttlt 0;:list:rep 0"}));
        QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
    }

    // The waveforms of the list go in list order: a file that cannot be
    // used is told in its turn, between the downloads around it, in the
    // same words whether it is missing or malformed.
    void waveformBoxesComeInTheirTurn()
    {
        ListFixture fx;
        LinkedThreePhaseSource(fx);
        SampleFolder lib;
        const QDir rev(QDir(lib.path()).filePath("ABD_A350_RevB"));
        WriteFile(rev.filePath("BROKEN.abw"), "\"BROKEN.abw\",\"\"\r\n0,0.5\r\n2000,0.1\r\n");
        WriteFile(rev.filePath("ABD350B_WaveformList.txt"), "A350DIST,NOFILE,A350CLIP,BROKEN\r\n");
        // Each box notes the waveforms the source was sent before it.
        struct Noting : ScriptedDialogs {
            ListFixture* fx = nullptr;
            QStringList order;
            void message(const QString& text, const QString& caption, MsgIcon icon, Closed closed) override
            {
                order << "box after: " + fx->log().filter(QRegularExpression("^trac:def ")).join(", ");
                ScriptedDialogs::message(text, caption, icon, std::move(closed));
            }
        } boxes;
        boxes.fx = &fx;
        fx.clearLog();
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        QCOMPARE(fx.log().filter(QRegularExpression("^trac:def ")),
                 (QStringList{"trac:def A350DIST", "trac:def A350CLIP"}));
        QCOMPARE(boxes.order, (QStringList{"box after: trac:def A350DIST",
                                           "box after: trac:def A350DIST, trac:def A350CLIP"}));
        const QStringList messages = boxes.messages();
        QCOMPARE(messages.at(0), "File not found\r\nThe required arbitrary waveform file \r\n" +
                                     rev.filePath("NOFILE.abw") + "\r\ncould not be found. Test will be aborted.");
        QVERIFY2(messages.at(1).endsWith("\r\nThe required arbitrary waveform file \r\n" + rev.filePath("BROKEN.abw") +
                                         "\r\ncould not be found. Test will be aborted."),
                 qPrintable(messages.at(1)));
        QVERIFY(!messages.at(1).startsWith("The required"));
        for (const auto& box : boxes.shown)
            QCOMPARE(box.icon, MsgIcon::Exclamation);
    }
};

QTEST_MAIN(TestA350Editing)
#include "tst_a350editing.moc"

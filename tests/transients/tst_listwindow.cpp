#include "ListFixture.h"
#include "ThreePhaseList.h"
#include <support/PersonPress.h>
#include <support/PrintedPages.h>
#include <core/ui/EntryBox.h>
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <core/InputHold.h>
#include <core/LinkHealth.h>
#include <core/StringTable.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/OwnRunFileActions.h>
#include <core/ui/WindowRegistry.h>
#include <transients/GridPrint.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrnstList.h>

using namespace lists;

// The transient list window: its grid per output and phase mode, the moves
// between grid and list data, its files, and a run from its controls
// against the emulated source.
class TestListWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    QPointer<frmTrnstList> w;
    QTemporaryDir dir;
    std::function<void()> m_watch;

    // A fresh window as its menu item opens it: the one opened before is
    // closed and gone first.
    void open()
    {
        if (!HasWindowOpener("frmTrnstList"))
            RegisterTransientsWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList");
        QVERIFY2(w && OpenedByRegistry(w), "the list window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->resize(900, 560);
        w->Form_Activate();
        fx->clearLog();
    }
    QList<int> shownColumns() const
    {
        QList<int> out;
        for (int c = 1; c <= ListCount; ++c)
            if (!w->grdTransList->isColumnHidden(c - 1))
                out << c;
        return out;
    }
    // Types a text into a cell through the cell editor, as the operator does.
    void type(int row, int column, const QString& text)
    {
        QTableWidget* g = w->grdTransList;
        const QModelIndex index = g->model()->index(row - 1, column - 1);
        g->setCurrentIndex(index);
        g->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(index));
        QVERIFY(editor);
        editor->setText(text);
    }
    void fillColumn(int column, const QStringList& cells)
    {
        for (int r = 0; r < cells.size(); ++r)
            w->setCell(r + 1, column, cells.at(r));
    }
    QString copyFixture(const char* name, const QString& as)
    {
        const QString path = dir.filePath(as);
        QFile::remove(path);
        QFile::copy(QFINDTESTDATA(QString("fixtures/") + name), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    void whenRunFor(quint64 ms, std::function<void()> f)
    {
        m_watch = [this, ms, f] {
            const auto l = fx->src->state().lists;
            if (l.initCount > 0 && fx->clock->ms - l.runStartMs >= ms)
                f();
            else
                QTimer::singleShot(0, this, [this] { m_watch(); });
        };
        QTimer::singleShot(0, this, [this] { m_watch(); });
    }

    // The workstation's notation the tests began with; a test that changes
    // it gets it back in cleanup, also when it fails.
    const QLocale m_startLocale;

private slots:
    void initTestCase() { LoadStringTable(QFINDTESTDATA("../../resources/strings.txt")); }
    void init() { fx = std::make_unique<ListFixture>(); }
    void cleanup()
    {
        QLocale::setDefault(m_startLocale);
        QVERIFY(CloseWindowsTheRegistryOpened());
        fx.reset();
    }

    void opensFromTheMenuRegistry()
    {
        QVERIFY(!HasWindowOpener("frmTrnstList"));
        RegisterTransientsWindows();
        QVERIFY(HasWindowOpener("frmTrnstList"));
        for (const QString& p : PendingWindows()) {
            QVERIFY(!p.contains("frmTrnstList"));
            QVERIFY(!p.contains("frmMacro"));
        }
        QVERIFY(HasWindowOpener("frmMacro"));
        QVERIFY(OpenRegisteredWindow("frmTrnstList"));
        QPointer<frmTrnstList> first = TransientListWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QString("Transient Control"));
        QVERIFY(OpenRegisteredWindow("frmTrnstList"));
        QCOMPARE(TransientListWindow(), first.data());  // one instance
        first->close();
        QTRY_VERIFY(!first);  // unloaded with its list data
    }

    void gridLayout_data()
    {
        QTest::addColumn<OutputMode>("mode");      // 0 AC, 1 DC
        QTest::addColumn<int>("phases");    // 1, 3, or 2 for split phase
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<int>("share");     // each column's share of the width: 1/share
        QTest::addColumn<QList<bool>>("boxes");  // Freq, Volt A, B, C select shown
        QTest::newRow("single-phase AC, option") << OutputMode::Ac << 1 << true << QList<int>{1, 2, 3, 4, 5, 6, 13, 14} << 8
                                                 << QList<bool>{true, true, false, false};
        QTest::newRow("single-phase AC, no option") << OutputMode::Ac << 1 << false << QList<int>{1, 2, 3, 4, 5, 13, 14} << 7
                                                    << QList<bool>{true, true, false, false};
        QTest::newRow("single-phase DC") << OutputMode::Dc << 1 << true << QList<int>{1, 4, 5, 13, 14} << 7
                                         << QList<bool>{false, true, false, false};
        QTest::newRow("three-phase AC, option") << OutputMode::Ac << 3 << true
                                                << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14} << 8
                                                << QList<bool>{true, true, true, true};
        QTest::newRow("split phase AC, option") << OutputMode::Ac << 2 << true << QList<int>{1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14}
                                                << 11 << QList<bool>{true, true, false, true};
        QTest::newRow("three-phase DC") << OutputMode::Dc << 3 << true << QList<int>{1, 4, 5, 7, 8, 10, 11, 13, 14} << 5
                                        << QList<bool>{false, true, true, true};
    }
    void gridLayout()
    {
        QFETCH(OutputMode, mode);
        QFETCH(int, phases);
        QFETCH(bool, advanced);
        QFETCH(QList<int>, columns);
        QFETCH(int, share);
        QFETCH(QList<bool>, boxes);
        gOutputMode = mode;
        gThreePhase = phases > 1 ? PhaseMode::Three : PhaseMode::Single;
        gPhaseLimit = phases == 2 ? 240 : phases == 3 ? 120 : 0;
        gOptions[Option::Advanced] = advanced;
        open();
        QCOMPARE(shownColumns(), columns);
        const int width = w->grdTransList->width() / share;
        for (int c : columns)
            QCOMPARE(w->grdTransList->columnWidth(c - 1), width);
        QList<bool> shown;
        for (QCheckBox* b : w->chkSelect)
            shown << !b->isHidden();
        QCOMPARE(shown, boxes);
        QCOMPARE(w->fraPhaseAngle->isHidden(), mode == OutputMode::Dc);
        QCOMPARE(w->grdTransList->horizontalScrollBarPolicy(),
                 mode == OutputMode::Dc && phases == 1 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (phases == 1)
            QVERIFY(!w->chkSelect[2]->isChecked() && !w->chkSelect[3]->isChecked());
        QCOMPARE(w->grdTransList->horizontalHeaderItem(6)->text(), QString("Volt(B)"));
        QCOMPARE(w->grdTransList->rowCount(), 100);
    }

    void narrowWindowKeepsTheGridWidth()
    {
        open();
        w->resize(500, 500);
        QCoreApplication::processEvents();
        QCOMPARE(w->grdTransList->width(), 10605 / 15);
        w->resize(1000, 600);
        QCoreApplication::processEvents();
        QCOMPARE(w->grdTransList->width(), w->centralWidget()->width() - 18);
    }

    void activationKeepsWhatWasTyped()
    {
        open();
        setList(w->ListData, 1, {N(0.5), N(0.25), N(1)});
        w->ShowListData();
        w->setCell(2, 1, "0.75");      // typed over a shown point
        w->setCell(1, 4, "120.0");
        type(2, 4, "80");               // still in the cell editor
        w->Form_Activate();             // the window is activated again
        QCOMPARE(w->cell(2, 1), QString("0.75"));
        QCOMPARE(w->cell(2, 4), QString("80.0"));
        QCOMPARE(w->ListData.at(1, 2), N(0.75));
        QCOMPARE(w->ListData.count(4), 2);
        QCOMPARE(fx->log(), QStringList{"list:coun? "});
        QCOMPARE(w->txtRepeat->text(), QString("1"));
    }

    // Activated beside another window's run the window reads nothing back;
    // closed while its read-back waits, it reads nothing more and goes.
    void activationBesideARunOrClosedInItsWait()
    {
        open();
        w->txtRepeat->setText("7");
        {
            const RunScope run;
            w->Form_Activate();
        }
        QCOMPARE(fx->log(), QStringList{});
        QCOMPARE(w->txtRepeat->text(), QString("7"));

        // Its close box pressed in the read-back's wait: the close goes
        // after the read-back, with its own steps back to fixed modes, and
        // nothing of the read-back follows it.
        fx->src->onLine("list:coun? ", [this] { w->close(); });
        w->Form_Activate();
        QTRY_VERIFY(!w);
        QCOMPARE(fx->log(), (QStringList{"list:coun? ", "freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                         "volt:mode fix;:volt:slew:mode fix", "func:mode fix"}));
        // The close the window got as it went, inside the query's wait, has
        // nowhere to go: it holds none of the input that comes next.
        QCOMPARE(HeldInputCount(), 0);
    }

    void gridIntoListData()
    {
        open();
        fillColumn(1, {"1", "2", "3", "", "5"});  // a gap after row 3
        fillColumn(6, {"0.00", "SQUARE", "mywave"});
        fillColumn(5, {"max", "2,5x"});
        w->ReadGridIntoListData();
        QCOMPARE(w->ListData.count(1), 3);
        QCOMPARE(w->ListData.count(2), 0);  // first cell empty
        QCOMPARE(w->ListData.at(6, 1), T("SINUSOID"));
        QCOMPARE(w->ListData.at(6, 3), T("mywave"));
        QCOMPARE(w->ListData.at(5, 1), T("max"));
        QCOMPARE(w->ListData.at(5, 2), T("2,5x"));  // kept as typed; refused when sent
    }

    void numberCellsRefuseValuesOutOfRange()
    {
        open();
        type(1, 4, "500");  // above the AC limit of 300 V
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 4), QString());
        type(1, 4, "120");
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 4), QString("120.0"));
        type(1, 13, "2.5");  // repeat counts are whole numbers
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 13), QString());
        type(1, 2, "30");    // below the source's lowest frequency
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 2), QString());
        type(1, 1, "0.5;x");  // dwells are numbers
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 1), QString());
        type(1, 6, "0.5;x");  // text cells take any text
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 6), QString("0.5;x"));
        gOutputMode = OutputMode::Dc;
        w->Form_Activate();
        type(2, 4, "-50");
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(2, 4), QString("-50.0"));
    }

    void fileNew()
    {
        open();
        w->txtComment->setText("kept");
        w->ListFileName = "/x/y.TRL";
        fillColumn(1, {"1", "2"});
        w->ReadGridIntoListData();
        w->mnuFNew_Click();  // answered No
        QCOMPARE(w->cell(1, 1), QString("1"));
        QCOMPARE(fx->dlg->shown.last().text,
                 QString("This operation will erase all transient\r\ninformation shown in this window!\r\n"
                         "Are you sure you want to continue ?"));
        fx->dlg->answers.push_back(true);
        w->mnuFNew_Click();
        QCOMPARE(w->cell(1, 1), QString());
        QCOMPARE(w->ListData.count(1), 0);
        QCOMPARE(w->txtComment->text(), QString("kept"));
        QCOMPARE(w->ListFileName, QString());  // the cleared lists are no file's
    }

    void insertAndDeleteRows()
    {
        open();
        QStringList all;
        for (int r = 1; r <= 100; ++r)
            all << QString::number(r);
        fillColumn(1, all);
        fillColumn(13, {"7", "8"});
        w->grdTransList->setCurrentCell(1, 0);
        w->mnuEInsert_Click();
        QCOMPARE(w->cell(2, 1), QString());
        QCOMPARE(w->cell(3, 1), QString("2"));
        QCOMPARE(w->cell(100, 1), QString("99"));  // the 100th row dropped off
        QCOMPARE(w->cell(3, 13), QString("8"));
        QCOMPARE(w->grdTransList->rowCount(), 100);
        w->grdTransList->setCurrentCell(1, 0);
        w->mnuEDelete_Click();
        QCOMPARE(w->cell(2, 1), QString("2"));
        QCOMPARE(w->cell(99, 1), QString("99"));
        QCOMPARE(w->cell(100, 1), QString());
    }

    void openFiles()
    {
        open();
        w->txtComment->setText("before");
        fillColumn(4, QStringList(10, "100.0"));
        const QString bench = copyFixture("bench.TRL", "bench.trl");
        fx->dlg->files.push_back(dir.filePath("bench"));  // typed without extension
        w->mnuFOpen_Click();
        QCOMPARE(fx->dlg->shown.last().file.filter, QString("Transient List File (*.TRL)|*.TRL|All Files (*.*)|*.*"));
        QCOMPARE(fx->dlg->shown.last().text, QString("Open Transient List File..."));
        QCOMPARE(w->ListFileName, bench);
        QCOMPARE(w->txtComment->text(), QString("Bench \"A\", 3 phases, rev 2"));
        QCOMPARE(w->txtRepeat->text(), QString("5"));
        QVERIFY(w->optPhaseAngle[1]->isChecked());
        QCOMPARE(w->txtPhaseAngle->text(), QString("30.5"));
        QVERIFY(w->optTrigSource[1]->isChecked());
        QVERIFY(w->fraStep->isEnabled());
        QVERIFY(w->optOnce->isChecked());
        QVERIFY(w->chkSelect[0]->isChecked() && !w->chkSelect[2]->isChecked());
        QCOMPARE(w->cell(3, 4), QString("120.0"));
        QCOMPARE(w->cell(4, 4), QString());  // 3 points where 10 were shown
        QCOMPARE(w->cell(2, 3), QString("10"));
        QCOMPARE(w->cell(1, 5), QString("max"));
        QVERIFY(fx->dlg->messages().isEmpty());

        // A file with out-of-range counts changes nothing.
        const QString bad = copyFixture("counts_out_of_range.TRL", "bad.TRL");
        fx->dlg->files.push_back(bad);
        w->mnuFOpen_Click();
        QCOMPARE(fx->dlg->messages(),
                 QStringList{"The list file bad.TRL cannot be read: the point count of the \"Volt(A)\" list on line 7 "
                             "is 150, outside 0 to 100.\r\nNothing was loaded."});
        QCOMPARE(w->ListFileName, bench);
        QCOMPARE(w->txtComment->text(), QString("Bench \"A\", 3 phases, rev 2"));

        // Another file type is refused.
        fx->dlg->files.push_back(dir.filePath("notes.txt"));
        w->mnuFOpen_Click();
        QCOMPARE(fx->dlg->messages().last(),
                 QString("File type selected is not a valid for this test mode.\r\nEN 61000-4 file type must be .trl."));

        // A name typed without extension in a folder whose name holds a dot
        // gets no extension, and is then no list file.
        QVERIFY(QDir(dir.path()).mkpath("v1.2"));
        QFile::copy(bench, dir.filePath("v1.2/bench.trl"));
        fx->dlg->files.push_back(dir.filePath("v1.2/bench"));
        w->mnuFOpen_Click();
        QCOMPARE(fx->dlg->messages().size(), 3);
        QCOMPARE(fx->dlg->messages().last(),
                 QString("File type selected is not a valid for this test mode.\r\nEN 61000-4 file type must be .trl."));
        QCOMPARE(w->ListFileName, bench);
    }

    void openSetsTriggerAndStepLikeTheFile()
    {
        open();
        w->txtComment->setText("kept comment");
        QFile in(QFINDTESTDATA("fixtures/bench.TRL"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(in.readAll()).split("\r\n");
        lines[0] = "";    // empty comment: the box keeps its text
        lines[3] = "7";   // no such trigger source: Immediate
        lines[4] = "0";   // Once chosen
        lines[5] = "-1";
        const QString path = dir.filePath("imm.TRL");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines.join("\r\n").toUtf8());
        out.close();
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(w->txtComment->text(), QString("kept comment"));
        QVERIFY(w->optTrigSource[0]->isChecked());
        QVERIFY(w->optOnce->isChecked());
        QVERIFY(!w->fraStep->isEnabled());
    }

    void saveAsAndSave()
    {
        open();
        w->txtComment->setText("saved, with \"quotes\"");
        fillColumn(1, {"0.5", "0.25"});
        fillColumn(5, {"max", "5"});
        const QString path = copyFixture("bench.TRL", "out.TRL");
        fx->dlg->files.push_back(path);
        w->mnuFAs_Click();  // exists: answered No
        QCOMPARE(fx->dlg->shown.last().text,
                 QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        QVERIFY(w->ListFileName.isEmpty());
        fx->dlg->files.push_back(path);
        fx->dlg->answers.push_back(true);
        w->mnuFAs_Click();
        QCOMPARE(w->ListFileName, path);
        ListFileContents c;
        QCOMPARE(LoadListFile(path, c), QString());
        QCOMPARE(c.comment, QString("saved, with \"quotes\""));
        QCOMPARE(c.lists.count(1), 2);
        QCOMPARE(c.lists.at(5, 1), T("max"));

        // After File New, File Save asks for a name; cancelled, the last
        // file keeps its lists.
        fx->dlg->answers.push_back(true);
        w->mnuFNew_Click();
        const int shown = int(fx->dlg->shown.size());
        w->mnuFSave_Click();
        QCOMPARE(int(fx->dlg->shown.size()), shown + 1);
        QCOMPARE(fx->dlg->shown.last().kind, QString("save"));
        QCOMPARE(LoadListFile(path, c), QString());
        QCOMPARE(c.lists.count(1), 2);
    }

    void entryBoxesAndTriggerSource()
    {
        open();
        w->txtRepeat->setText("100000");
        QTest::keyClick(w->txtRepeat, Qt::Key_Return);
        QCOMPARE(w->txtRepeat->text(), QString("99999"));
        w->txtPhaseAngle->setText("400");
        QTest::keyClick(w->txtPhaseAngle, Qt::Key_Return);
        QCOMPARE(w->txtPhaseAngle->text(), QString("360.0"));
        w->optTrigSource[2]->click();
        QVERIFY(w->fraStep->isEnabled());
        w->optOnce->setChecked(true);
        w->optTrigSource[0]->click();
        QVERIFY(w->optAuto->isChecked());
        QVERIFY(!w->fraStep->isEnabled());
    }

    // The repeat count and start phase typed with real key presses on a "."
    // and a "," workstation, and Run chosen from the menu with the focus
    // still in the box: a number is sent as the box then shows it; text in
    // the other notation or with a letter is refused with the box named and
    // nothing is sent. Before, "45,5" on a "." workstation started the
    // lists at phase 0 and "1,5" ran them once.
    void boxesTakenAtRun_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("phase");    // the start phase, else the repeat count
        QTest::addColumn<QString>("typed");  // "." as the workstation's character, "#" the other one
        QTest::addColumn<QString>("sent");   // with "."; empty: refused
        for (QChar d : {QChar('.'), QChar(',')}) {
            const char* sep = d == '.' ? "'.'" : "','";
            QTest::addRow("phase decimals, %s", sep) << d << true << "45.25" << "45.3";
            QTest::addRow("phase exponent, %s", sep) << d << true << "4.5e1" << "45.0";
            QTest::addRow("phase beyond 360, %s", sep) << d << true << "400" << "360.0";
            QTest::addRow("phase other separator, %s", sep) << d << true << "45#5" << "";
            QTest::addRow("phase letter, %s", sep) << d << true << "4S" << "";
            QTest::addRow("repeat whole, %s", sep) << d << false << "3e1" << "30";
            QTest::addRow("repeat beyond 99999, %s", sep) << d << false << "100000" << "99999";
            QTest::addRow("repeat other separator, %s", sep) << d << false << "1#5" << "";
            QTest::addRow("repeat letter, %s", sep) << d << false << "1O" << "";
        }
    }
    void boxesTakenAtRun()
    {
        QFETCH(QChar, decimal);
        QFETCH(bool, phase);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = decimal;
        typed.replace('.', decimal).replace('#', decimal == '.' ? ',' : '.');
        open();
        QApplication::setActiveWindow(w);
        fillColumn(1, {"0.5"});
        fillColumn(4, {"120"});
        fillColumn(5, {"max"});
        fillColumn(6, {"SINUSOID"});
        fillColumn(13, {"0"});
        w->optPhaseAngle[1]->click();  // "Start at:"
        QLineEdit* box = phase ? w->txtPhaseAngle : w->txtRepeat;
        box->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, typed);
        fx->clearLog();
        w->mnuTRun->trigger();
        const QString stem = phase ? ":trig:sync:phas " : ";:list:coun ";
        QStringList values;
        for (const QString& line : fx->log())
            if (const qsizetype at = line.indexOf(stem); at >= 0)
                values << line.mid(at + stem.size()).section(';', 0, 0);
        const QStringList messages = fx->dlg->messages();
        QLocale::setDefault(m_startLocale);
        if (sent.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith(QString(phase ? "Start at" : "Repeat") + ": \"" + typed + "\""),
                     qPrintable(messages.first()));
            QCOMPARE(fx->log(), QStringList{});
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" / ")));
        QCOMPARE(values, QStringList{sent});
        QCOMPARE(box->text(), QString(sent).replace('.', decimal));
    }

    // The repeat box is brought into range when the focus moves to another
    // control, and by Run chosen from the menu while it has the focus, so
    // the run sends what the box shows.
    void repeatBoxLeftOrNot()
    {
        open();
        QApplication::setActiveWindow(w);
        fillColumn(1, {"0.5"});
        fillColumn(4, {"120.0"});
        fillColumn(5, {"max"});
        fillColumn(6, {"SINUSOID"});
        fillColumn(13, {"0"});
        w->txtRepeat->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(w->txtRepeat->hasFocus());
        w->txtRepeat->setText("2.5");
        w->mnuTRun->trigger();
        // The run brings the box into range first and sends what it shows.
        QVERIFY(fx->log().contains("list:step auto;:list:coun 2"));
        QCOMPARE(w->txtRepeat->text(), QString("2"));
        // A menu opening or another window taking the focus does not leave it.
        w->txtRepeat->setText("2.5");
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(w->txtRepeat, &popup);
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(w->txtRepeat, &away);
        QCOMPARE(w->txtRepeat->text(), QString("2.5"));
        w->txtPhaseAngle->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->txtPhaseAngle->hasFocus());
        QCOMPARE(w->txtRepeat->text(), QString("2"));
        w->txtPhaseAngle->setText("-720");
        w->txtComment->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(w->txtComment->hasFocus());
        QCOMPARE(w->txtPhaseAngle->text(), QString("-360.0"));
    }

    // Cells and boxes follow the workstation's notation: typed and read
    // back in it, shown in it after a read of the source's lists, and taken
    // into the list data as the same numbers on either workstation.
    void notationOfCellsAndBoxes_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::newRow(".") << QChar('.');
        QTest::newRow(",") << QChar(',');
    }
    void notationOfCellsAndBoxes()
    {
        QFETCH(QChar, sep);
        QLocale::setDefault(sep == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = sep;
        auto n = [sep](QString t) { return t.replace('.', sep); };
        fx->src->withState([](EmulatedSource::State& s) { s.lists.dwell = {0.5, 0.25}; });
        open();
        QCOMPARE(w->txtPhaseAngle->text(), n("0.0"));
        w->mnuTRead_Click();
        QCOMPARE(w->cell(1, 1), n("0.5"));
        QCOMPARE(w->cell(2, 1), n("0.25"));
        type(1, 4, n("120.25"));
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(1, 4), n("120.3"));
        type(2, 4, "80");
        CommitOpenCell(w->grdTransList);
        QCOMPARE(w->cell(2, 4), n("80.0"));
        w->txtPhaseAngle->setText(n("45.25"));
        QTest::keyClick(w->txtPhaseAngle, Qt::Key_Return);
        QCOMPARE(w->txtPhaseAngle->text(), n("45.3"));
        w->ReadGridIntoListData();
        QCOMPARE(w->ListData.at(1, 1), N(0.5));
        QCOMPARE(w->ListData.at(1, 2), N(0.25));
        QCOMPARE(w->ListData.at(4, 1), N(120.3));
        QCOMPARE(w->ListData.at(4, 2), N(80));
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    void readSourceList()
    {
        fx->src->withState([](EmulatedSource::State& s) {
            s.lists.dwell = {0.5};
            s.lists.phases[0].slew = {EmulatorListState::Max, 2};
            s.lists.count = 12;
        });
        open();
        fillColumn(1, {"9", "9", "9"});
        w->mnuTRead_Click();
        QCOMPARE(w->cell(1, 1), QString("0.5"));
        QCOMPARE(w->cell(2, 1), QString());
        QCOMPARE(w->cell(1, 5), QString("max"));
        QCOMPARE(w->cell(2, 5), QString("2"));
        QCOMPARE(w->txtRepeat->text(), QString("12"));
    }

    void runFromTheWindow()
    {
        open();
        fillColumn(1, {"0.5", "0.5"});
        fillColumn(4, {"120.0", "80.0"});
        fillColumn(5, {"max", "max"});
        fillColumn(6, {"SINUSOID", "SQUARE"});
        fillColumn(13, {"0", "0"});
        fillColumn(14, {"1", "0"});
        w->txtRepeat->setText("3");
        w->chkRetrigger->setChecked(true);
        QList<bool> duringRun;
        whenRunFor(1000, [&] {
            duringRun = {w->cmdStart->isEnabled(), w->mnuTRun->isEnabled(), w->cmdStop->isEnabled(),
                         w->mnuTStop->isEnabled()};
            QCOMPARE(w->StatusBar1->text(), QString("Transient in progress, polling status..."));
            QCOMPARE(w->lblOutput->text(), QString("Output ON"));
            w->cmdStop_Click();
        });
        w->cmdStart_Click();
        QCOMPARE(duringRun, (QList<bool>{false, false, true, true}));
        QVERIFY(w->cmdStart->isEnabled() && !w->cmdStop->isEnabled());
        QCOMPARE(w->StatusBar1->text(), QString("Transient execution aborted by operator."));
        const QStringList log = fx->log();
        QVERIFY(log.contains("list:step auto;:list:coun 3"));
        QVERIFY(log.contains("inst:nsel 1;:list:volt 120.0,80.0"));
        QVERIFY(log.contains("list:shap SINUSOID,SQUARE"));
        QCOMPARE(log.mid(log.size() - 3), (QStringList{"abort", "abort", "syst:err? "}));
        QVERIFY(fx->dlg->shown.isEmpty());
    }

    // The Function cells go to the source as typed, the source's short forms
    // and a name its catalog read lacks alike (the source judges the name):
    // the run programs them, and the source's shape list holds them.
    void shapesGoAsTyped()
    {
        open();
        fillColumn(1, {"0.5", "0.5", "0.5"});
        fillColumn(4, {"120.0", "80.0", "100.0"});
        fillColumn(5, {"max", "max", "max"});
        type(1, 6, "CSIN");
        type(2, 6, "SIN");
        type(3, 6, "MyWave");
        fillColumn(13, {"0", "0", "0"});
        fillColumn(14, {"1", "0", "0"});
        whenRunFor(500, [&] { w->cmdStop_Click(); });
        QVERIFY(person::click(w->cmdStart));
        QVERIFY2(fx->dlg->shown.isEmpty(), qPrintable(fx->dlg->messages().join(" | ")));
        const QStringList log = fx->log();
        QVERIFY2(log.contains("list:shap CSIN,SIN,MyWave"), qPrintable(log.join("\n")));
        QVERIFY2(log.contains("inst:nsel 1;:list:volt 120.0,80.0,100.0"), qPrintable(log.join("\n")));
        QCOMPARE(fx->src->state().lists.phases[0].shape, (QStringList{"CSINUSOID", "SINUSOID", "MYWAVE"}));
        QCOMPARE(fx->src->state().lists.initCount, 1);
        QCOMPARE(w->StatusBar1->text(), QString("Transient execution aborted by operator."));
    }

    // During its own run the window shows the list that runs: File > New,
    // Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser), the grid, count, title and files as they
    // were, and the source runs the started list and nothing else.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f{dir.filePath("running.trl"), {}, copyFixture("bench.TRL", "running-bench.trl"),
                        dir.filePath("running-other.trl")};
        QFile::remove(f.running);
        QFile::remove(f.other);
        open();
        fillColumn(1, {"0.5", "0.5"});
        fillColumn(4, {"100.0", "100.0"});
        fillColumn(5, {"max", "max"});
        fillColumn(6, {"SINUSOID", "SQUARE"});
        fillColumn(13, {"0", "0"});
        fillColumn(14, {"1", "0"});
        w->txtRepeat->setText("5");
        w->chkRetrigger->setChecked(true);
        // The list in use saved as a file (Save writes to it), then changed.
        fx->dlg->files.push_back(f.running);
        w->mnuFAs_Click();
        QCOMPARE(w->ListFileName, f.running);
        w->setCell(2, 4, "90.0");
        QVERIFY(ownrun::keepRunningBytes(f));
        ownrun::Window own = ownrun::window(w.data(), fx.get(),
                                            {[this] { w->mnuFNew->trigger(); }, [this] { w->mnuFOpen->trigger(); },
                                             [this] { w->mnuFSave->trigger(); }, [this] { w->mnuFAs->trigger(); }});
        // Pressed 600 ms into the list's run, stopped there.
        own.run = [this](const std::function<void()>& inRun) {
            whenRunFor(600, inRun);
            w->cmdStart_Click();
        };
        own.stop = [this] { w->cmdStop_Click(); };
        own.shown = [this] {
            QStringList out{w->windowTitle(), w->txtRepeat->text(), w->txtComment->text(), w->ListFileName};
            for (int r = 1; r <= 4; ++r)
                for (int c : {1, 4, 6})
                    out << w->cell(r, c);
            return out;
        };
        ownrun::pressDuringRun(own, *fx->dlg, action, f, std::nullopt, std::nullopt);
        if (QTest::currentTestFailed())
            return;
        // The run sent its own list once.
        const QStringList log = fx->log();
        QCOMPARE(log.filter(QRegularExpression(":list:volt [1-9]")), QStringList{"inst:nsel 1;:list:volt 100.0,90.0"});
    }

    void closingReturnsToFixedModes()
    {
        open();
        QVERIFY(CloseWindowsTheRegistryOpened());
        QCOMPARE(fx->log(), (QStringList{"freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                         "volt:mode fix;:volt:slew:mode fix", "func:mode fix"}));
        gInterfaceType = LinkKind::None;
        open();
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(fx->log().isEmpty());
    }

    void closingDuringARunWaitsForTheStop()
    {
        open();
        QPointer<frmTrnstList> win = w;
        win->setCell(1, 1, "1");
        win->setCell(1, 4, "120.0");
        win->setCell(1, 5, "max");
        win->setCell(1, 6, "SINUSOID");
        win->setCell(1, 13, "0");
        win->chkRetrigger->setChecked(true);
        whenRunFor(600, [&] { win->close(); });
        win->cmdStart_Click();  // returns once the run has stopped
        const QStringList log = fx->log();
        QCOMPARE(log.mid(log.indexOf("abort")), (QStringList{"abort", "abort", "syst:err? ",
                                                             "freq:mode fix;:freq:slew:mode fix", "inst:coup all",
                                                             "volt:mode fix;:volt:slew:mode fix", "func:mode fix"}));
        QTRY_VERIFY(!win);
    }

    void printsTheGrid()
    {
        open();
        gManufacturer = "Norvane";
        w->ListFileName = "/lists/bench.TRL";
        fillColumn(1, {"0.5", "0.25"});
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("grid.pdf"));
        QList<gridprint::Page> pages;
        QCOMPARE(w->PrintListGrid(printer, &pages), QString());
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().header, (QStringList{"Norvane | Transient List Data | Page #1", ""}));
        QCOMPARE(pages.first().footer.first(), QString("List file = /lists/bench.TRL | Page #1"));
        QVERIFY(pages.first().footer.last().startsWith("Printed on: "));
        QCOMPARE(pages.first().lastRow, 1);  // only the rows that hold data
        QVERIFY(QFileInfo(dir.filePath("grid.pdf")).size() > 0);
    }

    // Three-phase with every list filled: all fourteen columns print, and
    // every heading and value is whole on the paper, inside its printable
    // area, none over another; the page numbers are the Part's.
    void printedGridIsWhole()
    {
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        open();
        gManufacturer = "Norvane";
        w->ListFileName = ThreePhaseListFile();
        QCOMPARE(shownColumns().size(), 14);
        const QList<QStringList>& rows = ThreePhaseListRows();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 14; ++c)
                w->setCell(r + 1, c + 1, rows[r].at(c));
        const QString pdf = dir.filePath("three-phase.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QCOMPARE(w->PrintListGrid(printer), QString());

        PrintedDocument doc;
        QVERIFY(doc.read(pdf));
        QVERIFY(!doc.pages.isEmpty());
        QCOMPARE(doc.pageFaults(PrintableMargin), QString());
        QStringList words;
        for (const PrintedPage& page : doc.pages)
            for (const PrintedWord& word : page.words)
                words << word.text;
        for (const char* heading : {"Dwell", "Freq.", "FSlew", "Volt(A)", "Slew", "Function", "Volt(B)", "Volt(C)",
                                    "Repeat", "Acq", "Trig"})
            QVERIFY2(words.contains(heading), heading);
        for (const QStringList& row : rows)
            for (const QString& cell : row)
                QVERIFY2(words.contains(cell), qPrintable(cell));
        for (int i = 0; i < doc.pages.size(); ++i) {
            const QStringList lines = doc.pages.at(i).lines();
            const QString page = QString("Page #%1").arg(i + 1);
            QVERIFY2(lines.first().startsWith("Norvane") && lines.first().endsWith(page), qPrintable(lines.first()));
            QVERIFY2(lines.last().startsWith("Printed on: "), qPrintable(lines.last()));
        }
    }

    // A table too wide even in the smallest type carries its further
    // columns to a second set of pages, row numbers repeated, every cell
    // whole; the page numbers run on.
    void tooWideATableTakesASecondPageSet()
    {
        gridprint::Table table;
        for (int c = 0; c < 20; ++c)
            table.columnHeaders << QString("Function %1").arg(c + 1);
        for (int r = 0; r < 3; ++r) {
            table.rowHeaders << QString::number(r + 1);
            QStringList row;
            for (int c = 0; c < 20; ++c)
                row << QString("CSINUSOID%1").arg(c + 1);
            table.cells << row;
            table.backgrounds << QList<QColor>(20);
        }
        gridprint::Job job;
        job.header = {{"Norvane", "Transient List Data", "Page #{page}"}};
        const QString pdf = dir.filePath("wide.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QString error;
        const QList<gridprint::Page> pages = gridprint::Print(printer, job, table, &error);
        QCOMPARE(error, QString());
        QVERIFY(pages.size() >= 2);
        QCOMPARE(pages.first().firstColumn, 0);
        QCOMPARE(pages.last().lastColumn, 19);
        for (int i = 1; i < pages.size(); ++i)
            QCOMPARE(pages.at(i).firstColumn, pages.at(i - 1).lastColumn + 1);

        PrintedDocument doc;
        QVERIFY(doc.read(pdf));
        QCOMPARE(doc.pages.size(), pages.size());
        QCOMPARE(doc.pageFaults(PrintableMargin), QString());
        QStringList words;
        for (const PrintedPage& page : doc.pages)
            for (const PrintedWord& word : page.words)
                words << word.text;
        for (int c = 1; c <= 20; ++c)
            QCOMPARE(words.count(QString("CSINUSOID%1").arg(c)), 3);
        for (int i = 0; i < doc.pages.size(); ++i) {
            QVERIFY(doc.pages.at(i).lines().first().endsWith(QString("Page #%1").arg(i + 1)));
            QVERIFY(doc.pages.at(i).lines().at(2).startsWith("1 CSINUSOID"));
        }
    }

    // With TORVIMO_SHOT set: a picture of the window for a person to look at.
    void screenshot()
    {
        const QString shot = qEnvironmentVariable("TORVIMO_SHOT");
        if (shot.isEmpty())
            QSKIP("TORVIMO_SHOT not set");
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        open();
        fillColumn(1, {"0.5", "0.25", "0.25"});
        fillColumn(2, {"60.00", "50.00", "60.00"});
        fillColumn(3, {"max", "10", "max"});
        fillColumn(4, {"120.0", "80.0", "120.0"});
        fillColumn(5, {"max", "max", "max"});
        fillColumn(6, {"SINUSOID", "SQUARE", "SINUSOID"});
        fillColumn(13, {"0", "1", "0"});
        fillColumn(14, {"1", "0", "0"});
        w->txtComment->setText("Bench run, phase A dip to 80 V");
        // The scroll bars follow the column widths one event pass later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(w->grdTransList->horizontalScrollBar()->isVisible());  // 14 columns of one eighth
        QVERIFY(w->grab().save(shot));
    }
};

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"

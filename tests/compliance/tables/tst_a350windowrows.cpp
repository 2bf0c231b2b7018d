// The A350 test-table window's rows and boxes: the pointer over the table,
// the controls' tool tips, a cut cell's tip, the link rows that follow the
// group, the waveform download at load, the new file's label and limits
// frame, and missing limits that are no pass.
#include "A350WindowSupport.h"

class TestA350WindowRows : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }
    // The pointer over the table is the hand while the active row (not the
    // row under the pointer) is a link row, anywhere over the table; else
    // the arrow.
    void handFollowsTheActiveRow()
    {
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1264, 752);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
        const int linkRow = A350Profile().groups.at(int(A350Group::Tcf)).linkRow;
        const int linkColumn = A350Profile().link.column - 1;
        const auto pointerOver = [&](int row, int column) {
            table->scrollToItem(table->item(row, column));
            const QPoint at = table->visualItemRect(table->item(row, column)).center();
            QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(table->viewport(), &move);
            return table->viewport()->cursor().shape();
        };
        table->setCurrentCell(0, 0);
        QCOMPARE(pointerOver(linkRow - 1, linkColumn), Qt::ArrowCursor);
        for (const int active : {linkRow - 1, linkRow}) {
            table->setCurrentCell(active, 0);
            QCOMPARE(pointerOver(0, 0), Qt::PointingHandCursor);
            QCOMPARE(pointerOver(linkRow - 1, linkColumn), Qt::PointingHandCursor);
        }
        table->setCurrentCell(2, 1);
        QCOMPARE(pointerOver(linkRow, linkColumn), Qt::ArrowCursor);
    }

    // The window's controls carry their own tool tips.
    void controlToolTips_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("tip");
        const QList<QPair<const char*, const char*>> tips{
            {"fraTableSelect", "Power Group Selections"},
            {"cmbAirFrame", "Select test file database"},
            {"cmdStart", "Start selected test"},
            {"cmdAbort", "Abort test in progress"},
            {"optExecutionControl(0)", "Run all tests in sequence"},
            {"optExecutionControl(1)", "Single step mode"},
            {"optExecutionControl(2)", "Loop on selected test"},
            {"chkReturnSteady", "Return output voltage and frequency to steady state value when user aborts."},
            {"optFuncStrobe", "Generate trigger if Trig column field is set to 1. Double click cell to edit."},
            {"optTrigOut", "Generate trigger at beginning of each sublist"},
            {"chkAutoAcquire", "Acquire EUT data after test run."},
            {"lblProgressStep", "Time elapsed and total test time for selected step in days, hours, minutes and seconds"},
            {"lblProgressTest", "Time elapsed and total test time in days, hours, minutes and seconds"},
            {"cmdOutputOn", "Close Output Relay "},
            {"cmdOutputOff", "Open Output Relay (aborts test in progress)"},
            {"cmdFileRead", "Load measurement data from file"},
            {"cmdPrint", "Print test report for selected test"},
            {"cmdResetPeak", "Clear peak hold latch"},
            {"tabLoadMeas", "Select Measurement data display format."},
            {"fraCurrDistSelect", "Select Table A.8 for EUT's rated over 20KVA"},
            {"fraMaxFreqSlew", "Limits rate of frequency changes unless FSlew is specified in test"},
        };
        for (const auto& [control, tip] : tips)
            QTest::newRow(control) << QString::fromLatin1(control) << QString::fromLatin1(tip);
    }
    void controlToolTips()
    {
        QFETCH(QString, control);
        QFETCH(QString, tip);
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        auto* widget = w.findChild<QWidget*>(control);
        QVERIFY(widget);
        QCOMPARE(widget->toolTip(), tip);
        // Start and Abort in their frame; the print button's caption.
        auto* frame = w.findChild<QGroupBox*>("fraExecControl");
        QVERIFY(frame);
        QCOMPARE(frame->title(), QString("Execution Controls:"));
        QCOMPARE(w.findChild<QPushButton*>("cmdStart")->parentWidget(), frame);
        QCOMPARE(w.findChild<QPushButton*>("cmdAbort")->parentWidget(), frame);
        QCOMPARE(w.findChild<QPushButton*>("cmdPrint")->text(), QString("&Print"));
    }

    // A cell whose text does not fit even on several lines (a word wider
    // than its column) ends in "..." and shows whole in its tool tip.
    void cutCellShowsWholeInItsTip()
    {
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const QString word = QString("Sample_") + QString(120, 'x');
        const QString path = QDir(lib.path()).filePath("ABD_A350_RevB/ABD_A350_Structure_TCF.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray ini = f.readAll();
        f.close();
        ini.replace("Title=Sample - normal 115 V, 400 Hz operation (row 1)", "Title=" + word.toLatin1());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1264, 752);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
        const int title = 2;
        QCOMPARE(table->horizontalHeaderItem(title)->text(), QString("Title"));
        QCOMPARE(table->item(0, title)->text(), word);
        for (const auto& [row, tip] : QList<QPair<int, QString>>{
                 {0, word}, {1, "Test table - Selected test by clicking on row"}}) {
            QToolTip::hideText();
            const QRect cell = table->visualItemRect(table->item(row, title));
            QHelpEvent e(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
            QCoreApplication::sendEvent(table->viewport(), &e);
            QTRY_COMPARE(QToolTip::text(), tip);
        }
        QToolTip::hideText();
    }

    // Only the two link rows of the group shown stand taller than their
    // texts: choosing another group leaves no tall row of the one before.
    void linkRowsFollowTheGroup()
    {
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.resize(1264, 752);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
        const int line = table->verticalHeader()->defaultSectionSize();
        // The text's margins and the grid line the cell is painted inside.
        const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1)
                           + (table->showGrid() ? 1 : 0);
        for (const A350Group g : {A350Group::Svf, A350Group::Tvf, A350Group::Svf, A350Group::Tcf}) {
            w.findChild<QRadioButton*>(QString("optTestTable(%1)").arg(int(g)))->click();
            QCoreApplication::processEvents();
            QVERIFY2(dlg.messages().isEmpty(), qPrintable(dlg.messages().join(" | ")));
            const int first = A350Profile().groups.at(int(g)).linkRow;
            for (int r = 1; r <= table->rowCount(); ++r) {
                // The height the row's tallest text takes at its column's width.
                int texts = 0;
                for (int c = 0; c < table->columnCount(); ++c)
                    if (const QTableWidgetItem* item = table->item(r - 1, c))
                        texts = std::max(texts, QFontMetrics(item->font())
                                                    .boundingRect(QRect(0, 0, table->columnWidth(c) - margin, 10000),
                                                                  Qt::TextWordWrap, item->text())
                                                    .height());
                const int height = table->rowHeight(r - 1);
                const bool link = r == first || r == first + 1;
                QVERIFY2(height >= texts && height >= (link ? 350 / 15 : line)
                             && (link || height <= std::max(line, texts + 6)),
                         qPrintable(QString("%1 row %2: %3 px for %4 px of text").arg(A350Profile().groups.at(int(g)).code)
                                        .arg(r).arg(height).arg(texts)));
            }
        }
    }

    // At load the library's waveforms the source lacks are read and sent: a
    // file cut short is never sent (no stale samples), and a download the
    // source refuses is told, never taken as sent.
    void waveformDownloadAtLoad()
    {
        ListFixture fx;
        SimulatedThreePhaseSource();
        gInterfaceType = LinkKind::Gpib;
        fx.src->setThreePhase(true);
        fx.src->withState([](EmulatedSource::State& s) {
            s.out.frequency = 400;
            // Room for one more waveform only.
            s.waveformRegisters = int(s.waveforms.size()) + 1;
        });
        SampleFolder lib;
        // A350CLIP's file stops after ten points.
        const QString clip = QDir(lib.path()).filePath("ABD_A350_RevB/A350CLIP.abw");
        QFile f(clip);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.mid(0, 11).join('\n') + '\n');
        f.close();
        // A second copy of A350DIST under another name fills the memory.
        QFile list(QDir(lib.path()).filePath("ABD_A350_RevB/ABD350B_WaveformList.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write("A350DIST,A350CLIP,A350DIST2\r\n");
        list.close();
        QVERIFY(QFile::copy(QDir(lib.path()).filePath("ABD_A350_RevB/A350DIST.abw"),
                            QDir(lib.path()).filePath("ABD_A350_RevB/A350DIST2.abw")));
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        const QStringList log = fx.log();
        QCOMPARE(log.filter(QRegularExpression("^trac:def ")), (QStringList{"trac:def A350DIST", "trac:def A350DIST2"}));
        QCOMPARE(log.filter(QRegularExpression("^trac:data ")).size(), 1);
        QVERIFY(log.filter("A350CLIP").isEmpty());
        const QStringList messages = fx.dlg->messages();
        QVERIFY2(messages.filter("A350CLIP.abw").size() == 1, qPrintable(messages.join(" | ")));
        QVERIFY2(messages.filter("waveform memory is full").size() == 1, qPrintable(messages.join(" | ")));
    }

    // The test table's headings and link cells read whole; File > New
    // labels the group by its table letter ("Table F" for TCF), and the
    // "Limits:" frame stays visible in DC with "Tbl 7" selected;
    // single-phase AC hides it.
    void newFileLabelAndLimitsFrame()
    {
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.show();
        QVERIFY(w.findChild<QRadioButton*>("optTestTable(5)")->isChecked());
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("A350_B, TCF"));
        // Headings and the link text read whole; the link rows are at least 350 twips high.
        auto* table = w.findChild<QTableWidget*>("grdTestNumbers");
        const QFontMetrics heading(table->horizontalHeader()->font());
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString h = table->horizontalHeaderItem(c)->text();
            QVERIFY2(table->columnWidth(c) > heading.horizontalAdvance(h), qPrintable(h));
        }
        const int row = A350Profile().groups.at(int(A350Group::Tcf)).linkRow;
        const int col = A350Profile().link.column;
        for (int r : {row - 1, row}) {
            QTableWidgetItem* link = table->item(r, col - 1);
            const QFontMetrics fm(link->font());
            const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
            const int room = table->columnWidth(col - 1) - margin;
            const QRect text = fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, link->text());
            QVERIFY(text.width() <= room);
            // 350 twips, or as tall as the text broken over two lines.
            QVERIFY(table->rowHeight(r) >= std::max(350 / 15, text.height()));
            QVERIFY(text.height() <= 2 * fm.lineSpacing());
        }
        dlg.answers = {true};
        w.mnuFNew_Click();
        QCOMPARE(w.findChild<QLabel*>("lblTestGroup")->text(), QString("Table F"));

        // The table selector stands on the "Curr Spectrum" page, left of the
        // harmonic tables, not among the parameters.
        auto* frame = w.findChild<QWidget*>("fraCurrDistSelect");
        auto* spectrumPage = w.findChild<QWidget*>("fraMeas(4)");
        QVERIFY(spectrumPage && spectrumPage->isAncestorOf(frame));
        QVERIFY(!w.findChild<QWidget*>("fraMeas(1)")->isAncestorOf(frame));
        w.findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        w.findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(3);
        QCoreApplication::processEvents();
        QVERIFY(frame->isVisible());
        auto* harmonics = w.findChild<QWidget*>("grdSpectrum(0)");
        QVERIFY(harmonics->isVisible());
        QVERIFY(frame->mapTo(spectrumPage, QPoint(frame->width(), 0)).x() <=
                harmonics->mapTo(spectrumPage, QPoint(0, 0)).x());
        gOutputMode = OutputMode::Dc;
        w.Form_Activate();
        QVERIFY(!frame->isHidden());
        QVERIFY(w.findChild<QRadioButton*>("optDistTable(7)")->isChecked());
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        w.Form_Activate();
        QVERIFY(frame->isHidden());
        w.close();
    }

    // Without a limits file the distortion is not judged: "n/a", never "Pass".
    void missingLimitsAreNotAPass()
    {
        QuickWaitClock clock;
        ScriptedDialogs dlg;
        SimulatedThreePhaseSource();
        SampleFolder lib;
        QVERIFY(QFile::remove(QDir(lib.path()).filePath("ABD_A350_RevB/ABD_A350_Distortion_Limits.ini")));
        const TablesOpened wOpened(A350(), lib.path(), 1);
        QVERIFY(wOpened);
        frmTestTables& w = *wOpened;
        w.Form_Activate();
        QVERIFY(!w.limits().ithd);
        QCOMPARE(WidgetText(w, "txtCDistLimit"), QString("n/a"));
        QVERIFY2(w.statusBar()->currentMessage().startsWith(
                     "WARNING: The distortion limits file ABD_A350_Distortion_Limits.ini was not found"),
                 qPrintable(w.statusBar()->currentMessage()));
        w.cmdUpdateMeas_Click();
        QCOMPARE(w.readings().thd, Verdict::NoLimit);
        QCOMPARE(WidgetText(w, "txtCDistResult"), QString("n/a"));
        QCOMPARE(w.readings().data.totals[4], QString("n/a"));
    }
};

QTEST_MAIN(TestA350WindowRows)
#include "tst_a350windowrows.moc"

// A report is one record, never the last run's and the selection's mixed:
// the EN 61000-4-11 window, the sequencer, a print during a run, the
// harmonic record and the transient list (the test-table, switching and
// firmware windows: tst_reportrecords).
#include "ReportRecordsSupport.h"

class TestReportRecordsMore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllWindows(); }
    void cleanup() { CloseWindowsTheRegistryOpened(); }
    void iecReport_data();
    void iecReport();
    void sequencerReport_data();
    void sequencerReport();
    void sequencerPrintDuringTheRun_data();
    void sequencerPrintDuringTheRun();
    void tablePrintDuringTheRun_data();
    void tablePrintDuringTheRun();
    void printOffDuringTheRun_data();
    void printOffDuringTheRun();
    void harmonicRecord_data();
    void harmonicRecord();
    void listReport_data();
    void listReport();
};

// ------------------------------------------------------ EN 61000-4-11

void TestReportRecordsMore::iecReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then another level", "run, then the variations", "run, then a file opened",
                              "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// A dip to 50 % that passes; the printed report is that run's while its
// test stays chosen, else the test the window shows, with no verdict.
void TestReportRecordsMore::iecReport()
{
    QFETCH(QString, order);
    records::IecWindow x;
    x.setRows({{"50", "1", "0", "1", "1", "1"}});
    QString result, type = "Voltage dips test", file;
    QList<QList<double>> rows{{50, 1, 0, 1, 1, 1}};
    if (order != "no run") {
        x.run();
        QCOMPARE(x.w->lblResult->text(), QString("PASS"));
        result = "PASS";
    }
    if (order == "run, then another level") {
        x.setRows({{"70"}});
        result.clear();
        rows = {{70, 1, 0, 1, 1, 1}};
    } else if (order == "run, then the variations") {
        x.w->optLevel[1]->setChecked(true);
        x.w->optLevel_Click(1);
        result.clear();
        type = "Voltage variations test";
    } else if (order == "run, then a file opened") {
        x.open(x.dipFile("dips40.411", 40));
        result.clear();
        file = "dips40.411";
        rows = {{40, 10, 90, 3, 10, 10}};
    } else if (order == "run, then a file refused") {
        QFile bad(x.file("bad.411"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("[IEC-1000-4-11]\r\nSeqRepeat=X\r\n");
        bad.close();
        x.open(bad.fileName());
        QVERIFY(!x.dlg.messages().isEmpty());
    }
    // The printed page, and the text report saved (its table lists no
    // delay column).
    const QList<records::IecWindow::Page> pages{x.print(), x.textReport()};
    for (qsizetype k = 0; k < pages.size(); ++k) {
        const records::IecWindow::Page& page = pages.at(k);
        QList<QList<double>> listed = rows;
        if (k == 1)
            for (QList<double>& r : listed)
                r.removeLast();
        QVERIFY2(!page.text.isEmpty(), qPrintable(x.dlg.messages().join(" | ")));
        QVERIFY2(page.result == result, qPrintable(page.text));
        QVERIFY2(page.type == type, qPrintable(page.text));
        QVERIFY2(page.file == file, qPrintable(page.text));
        if (order == "run, then the variations")
            QVERIFY2(!page.rows.contains(listed.first()), qPrintable(page.text));  // no dip under the variations
        else
            QVERIFY2(page.rows == listed, qPrintable(page.text));
    }
}

// ------------------------------------------------------------ sequencer

void TestReportRecordsMore::sequencerReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then the phase C tab", "run, then a file opened", "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// One step run on phase A: the printed page names the phase its readings
// came from, whichever tab is chosen since; a file opened is printed as it
// holds, under the tab's phase.
void TestReportRecordsMore::sequencerReport()
{
    QFETCH(QString, order);
    records::SequencerWindow x;
    x.setStep();
    const QString unrun = x.stepLine();
    const QString saved = x.file("step.seq");
    x.fx.dlg->files.push_back(saved);
    x.w->mnuFSAs_Click();
    QVERIFY(QFile::exists(saved));
    QString phase = "C", step = unrun;
    if (order != "no run") {
        x.choosePhase(0);
        x.w->mnuTRun_Click();
        step = x.stepLine();
        QVERIFY2(step != unrun, qPrintable(step));  // the readings
        phase = "A";
        x.choosePhase(2);
    } else {
        x.choosePhase(2);
    }
    if (order == "run, then a file opened") {
        x.fx.dlg->files.push_back(saved);
        x.w->mnuFOpen_Click();
        phase = "C";
        step = unrun;
    } else if (order == "run, then a file refused") {
        QFile bad(x.file("bad.seq"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a sequence\r\n");
        bad.close();
        x.fx.dlg->files.push_back(bad.fileName());
        x.w->mnuFOpen_Click();
        QVERIFY(!x.fx.dlg->messages().isEmpty());
    }
    const records::SequencerWindow::Page page = x.print();
    QVERIFY2(!page.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(page.phase == phase, qPrintable(page.text));
    QVERIFY2(page.step == step, qPrintable(page.step + " where " + step));
}

void TestReportRecordsMore::sequencerPrintDuringTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("then Stop") << "Stop";
    QTest::newRow("then the run's own end") << "end";
}

// File > Print while the run dwells on its step, then Stop or the run's own
// end: the page printed then says the run was in progress; a page printed
// once the run has ended does not.
void TestReportRecordsMore::sequencerPrintDuringTheRun()
{
    QFETCH(QString, end);
    records::SequencerWindow x;
    x.setStep();
    x.w->grdSequence->item(sequence::StepRow(1) - 1, 4)->setText("1");  // a dwell of 1 s
    x.choosePhase(0);
    records::SequencerWindow::Page during;
    bool pressed = false;
    QTimer press;
    press.setInterval(5);
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (pressed || !x.w->mnuTStop->isEnabled())
            return;
        pressed = true;
        press.stop();
        during = x.print();
        if (end == "Stop")
            x.w->mnuTStop->trigger();
    });
    press.start();
    x.w->mnuTRun_Click();
    press.stop();
    QVERIFY(pressed);
    QVERIFY(!x.w->mnuTStop->isEnabled());
    QVERIFY2(during.text.contains("Test in progress"), qPrintable(during.text));
    const records::SequencerWindow::Page after = x.print();
    QVERIFY2(!after.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(!after.text.contains("Test in progress"), qPrintable(after.text));
}

// ----------------------------------------------------- print during a run

void TestReportRecordsMore::tablePrintDuringTheRun_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    QTest::newRow("then Abort") << "Abort" << tables::kResultUserAbort;
    QTest::newRow("then Run > Stop") << "Stop" << tables::kResultUserAbort;
    QTest::newRow("then the run's own end") << "end" << tables::kResultCompleted;
}

// File > Print as step 2 of 3 starts, then Abort, Run > Stop or the run's
// own end: the report on disk says the run was in progress when it was
// printed, with its start and no end time; printed after the run, it says
// how the run ended, with its end time.
void TestReportRecordsMore::tablePrintDuringTheRun()
{
    QFETCH(QString, end);
    QFETCH(QString, result);
    TableWindow t("DO160");
    QVERIFY2(t.w, "the menu did not open the window");
    gVoltRange = VoltRange::High;  // room for the steps' 115 V
    t.w->sequence().setSequence(Do160ThreeSteps("2"));
    auto* print = t.w->findChild<QPushButton*>("cmdPrint");
    QVERIFY(print);
    QString during;
    bool pressed = false;
    QObject::connect(t.w->statusBar(), &QStatusBar::messageChanged, t.w.get(), [&](const QString& text) {
        if (text != "Executing test step 2 of 3" || std::exchange(pressed, true))
            return;
        QTimer::singleShot(0, t.w.get(), [&] {
            const QString before = t.w->lastReport();
            QVERIFY2(print->isEnabled(), "Print is off during the run");
            print->click();
            if (t.w->lastReport() != before)
                during = t.w->lastReport();
            if (end == "Abort")
                t.w->findChild<QPushButton*>("cmdAbort")->click();
            else if (end == "Stop")
                t.w->findChild<QAction*>("mnuRAbort")->trigger();
        });
    });
    t.w->cmdStart_Click();
    QVERIFY(pressed);
    QVERIFY2(!during.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    const Bookmarks m = BookmarkContents(during);
    QCOMPARE(textOf(m, "Bk107"), QString(kResultInProgress));
    QVERIFY(!blank(textOf(m, "Bk112")));
    QVERIFY2(blank(textOf(m, "Bk113")), qPrintable(textOf(m, "Bk113")));
    QCOMPARE(t.w->reportRecord().TestResult, result);

    // Printed once the run has ended: how it ended, with its end time; the
    // copy printed during the run stays as it was.
    const Bookmarks after = t.print();
    QVERIFY2(!after.isEmpty(), qPrintable(t.dlg.messages().join(" | ")));
    QCOMPARE(textOf(after, "Bk107"), result);
    QVERIFY(!blank(textOf(after, "Bk113")));
    QCOMPARE(textOf(BookmarkContents(during), "Bk107"), QString(kResultInProgress));
}

namespace {
// The window's print controls (its Print button and File > Print) that are
// enabled now.
QStringList printControlsOn(QWidget* w)
{
    QStringList on;
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->objectName() == QLatin1String("cmdPrint") && b->isEnabled())
            on << b->text();
    for (QAction* a : w->findChildren<QAction*>())
        if (QString(a->text()).remove(QLatin1Char('&')).startsWith(QLatin1String("Print")) && a->isEnabled())
            on << a->text();
    return on;
}
}  // namespace

void TestReportRecordsMore::printOffDuringTheRun_data()
{
    QTest::addColumn<QString>("window");
    for (const char* w : {"DO-160", "legacy MIL-STD-704", "advanced MIL-STD-704", "EN 61000-4-11"})
        QTest::newRow(w) << QString(w);
}

// The firmware windows and the EN 61000-4-11 window print no report while
// their run goes on: Print is off from Start to the run's end, and on
// again after it.
void TestReportRecordsMore::printOffDuringTheRun()
{
    QFETCH(QString, window);
    QStringList seenOn;
    int looks = 0;
    const auto look = [&](QWidget* w, bool running) {
        if (!running)
            return;
        ++looks;
        for (const QString& c : printControlsOn(w))
            seenOn << c;
    };
    if (window == "EN 61000-4-11") {
        records::IecWindow x;
        x.setRows({{"50", "1", "0", "1", "1", "1"}});
        x.dlg.answers.push_back(true);
        x.w->cmdStart_Click();
        for (int i = 0; i < 50 && x.timer->ticking(); ++i) {
            look(x.w.get(), x.w->run().active());
            x.clock.advance(quint64(x.timer->ms));
            x.w->run().onTimer();
        }
        QCOMPARE(x.w->lblResult->text(), QString("PASS"));
        QVERIFY(!printControlsOn(x.w.get()).isEmpty());
    } else {
        FirmwareFixture fx;
        gInterfaceType = LinkKind::None;
        gThreePhase = PhaseMode::Three;
        Held<frmFirmwareTest> w;
        if (window == "DO-160")
            w.reset(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        else if (window == "legacy MIL-STD-704")
            w.reset(OpenAsTheMenuDoes<frmMil704>("frmMil704"));
        else
            w.reset(OpenAsTheMenuDoes<frmMS704>("frmMS704"));
        QVERIFY2(w, "the menu did not open the window");
        w->selection.box(0, 0).value = 1;
        w->refreshFromSelection();
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, w.get(), [&] { look(w.get(), w->run->running()); });
        poll.start();
        w->cmdStart_Click();
        poll.stop();
        QCOMPARE(w->run->info.TestResult, QString("COMPLETED"));
        QVERIFY(!printControlsOn(w.get()).isEmpty());
        w->close();
    }
    QVERIFY2(looks > 0, "the run was never seen going on");
    QVERIFY2(seenOn.isEmpty(), qPrintable("on during the run: " + seenOn.join(", ")));
}

// ------------------------------------------------------------- harmonic

namespace {
// The record printed and saved now is the one expected: the saved file's
// fields, and the printed tables' stamp, THD and fundamental and the
// chart's frequency.
void verifyHarmonicRecord(records::HarmonicWindow& x, const meas::HarmonicFileRead& e, const QString& what)
{
    const meas::HarmonicFileRead s = x.save();
    QVERIFY2(s.ok(), qPrintable(what + ": " + s.error));
    QVERIFY2(*s.stamp == *e.stamp && *s.title == *e.title && *s.frequency == *e.frequency,
             qPrintable(QString("%1: saved %2 / %3 / %4 Hz").arg(what, *s.stamp, *s.title).arg(*s.frequency)));
    QVERIFY2(*s.voltThd == *e.voltThd && *s.currThd == *e.currThd,
             qPrintable(QString("%1: saved THD %2 / %3").arg(what).arg(*s.voltThd).arg(*s.currThd)));
    QVERIFY2(s.amplitude == e.amplitude && s.phase == e.phase, qPrintable(what + ": another spectrum saved"));
    const records::HarmonicWindow::Page page = x.print();
    QVERIFY2(page.stamp == *e.stamp, qPrintable(what + ": " + page.text));
    QVERIFY2(page.thd == records::thdLine(*e.voltThd, *e.currThd), qPrintable(what + ": " + page.thd));
    QVERIFY2(std::abs(page.fundamental.toDouble() - e.amplitude[1]) < 0.0005, qPrintable(what + ": " + page.text));
    const QString hz = QString("@ %1 Hz").arg(double(*e.frequency), 0, 'f', 2);
    QVERIFY2(page.chart.contains(hz), qPrintable(what + ": " + page.chart + " without " + hz));
}

// The record of a parameter never measured.
meas::HarmonicFileRead noAcquisition(const QString& title)
{
    meas::HarmonicFileRead r;
    r.stamp = QString();
    r.title = title;
    r.frequency = 0;
    r.voltThd = 0;
    r.currThd = 0;
    r.entries = meas::HarmonicCount;
    return r;
}
}  // namespace

void TestReportRecordsMore::harmonicRecord_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then the current parameter", "run, then a file opened",
                              "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// A voltage spectrum measured live at 60 Hz: whatever is chosen or opened
// since, each printed page and saved file is one acquisition, its own stamp,
// frequency, THD and spectrum.
void TestReportRecordsMore::harmonicRecord()
{
    QFETCH(QString, order);
    records::HarmonicWindow x;
    if (order == "no run") {
        verifyHarmonicRecord(x, noAcquisition("Voltage phase A"), "no acquisition");
        return;
    }
    x.measure();
    const meas::HarmonicFileRead live = x.save();
    QVERIFY2(live.ok(), qPrintable(live.error));
    QCOMPARE(*live.stamp, QString("01-05-2026 , 10:00:01"));
    QCOMPARE(*live.title, QString("Voltage phase A"));
    QCOMPARE(*live.frequency, 60.f);
    QCOMPARE(*live.voltThd, 50.f);
    QCOMPARE(live.amplitude[1], 120.f);
    if (order == "run, then the current parameter") {
        x.chooseParameter(1);
        verifyHarmonicRecord(x, noAcquisition("Current phase A"), "the current parameter, not measured");
    } else if (order == "run, then a file opened") {
        const QString opened = QFINDTESTDATA("../measurement/fixtures/current_b.hmd");
        x.open(opened);
        QCOMPARE(x.w->cmbParam->currentIndex(), 1);
        verifyHarmonicRecord(x, meas::readHarmonicFile(opened), "the file opened");
    } else {
        // A setup file opened as harmonic data: read to its end, it is no
        // harmonic file.
        QFile setup(x.file("bench.stp"));
        QVERIFY(setup.open(QIODevice::WriteOnly));
        setup.write("4\r\n1\r\n1\r\n2,1\r\n115,0\r\n");
        setup.close();
        x.open(setup.fileName());
        QCOMPARE(x.dlg.messages().size(), 1);
        QCOMPARE(x.w->cmbParam->currentIndex(), 0);
    }
    if (QTest::currentTestFailed())
        return;
    x.chooseParameter(0);
    verifyHarmonicRecord(x, live, "the live voltage spectrum");
}

// ------------------------------------------------------- transient list

void TestReportRecordsMore::listReport_data()
{
    QTest::addColumn<QString>("order");
    for (const char* order : {"no run", "run, then Read Source List", "run, then a file opened", "run, then a file refused"})
        QTest::newRow(order) << QString(order);
}

// The printed lists are the grid's; the footer names where they came from:
// the file opened or saved, or the source they were read from.
void TestReportRecordsMore::listReport()
{
    QFETCH(QString, order);
    records::ListWindow x;
    x.typeList();
    const QString typed = x.firstRow();
    QString from;
    if (order != "no run") {
        from = x.file("first.trl");
        x.saveAs(from);
        x.run();
        QVERIFY2(!x.w->running(), qPrintable(x.w->StatusBar1->text()));
    }
    if (order == "run, then Read Source List") {
        x.w->mnuTRead_Click();
        from = "none, lists read from the source";
    } else if (order == "run, then a file opened") {
        from = x.file("bench.trl");
        QVERIFY(QFile::copy(QFINDTESTDATA("../transients/fixtures/bench.TRL"), from));
        x.open(from);
        QCOMPARE(x.w->ListFileName, from);
    } else if (order == "run, then a file refused") {
        const QString bad = x.file("bad.trl");
        QVERIFY(QFile::copy(QFINDTESTDATA("../transients/fixtures/counts_out_of_range.TRL"), bad));
        x.open(bad);
        QVERIFY(!x.fx.dlg->messages().isEmpty());
        QCOMPARE(x.firstRow(), typed);
    }
    const records::ListWindow::Page page = x.print();
    QVERIFY2(!page.text.isEmpty(), qPrintable(x.fx.dlg->messages().join(" | ")));
    QVERIFY2(page.listFile == from, qPrintable(page.text));
    QVERIFY2(page.firstRow == x.firstRow(), qPrintable(page.firstRow + " where the grid shows " + x.firstRow()));
}

QTEST_MAIN(TestReportRecordsMore)
#include "tst_reportrecordsmore.moc"

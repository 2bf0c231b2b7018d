// A row of the one-run fault table: Print Report while a test-table run
// goes on.
#include "LinkLossCase.h"
#include "RowWindows.h"
#include <QtTest>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <support/DocxReader.h>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace loss {

// Print Report as step 2 of 3 starts: the report says the run is in
// progress (no "completed", no end time, the start it had), printing sends
// nothing to the source, the status line stays on the run, and the run
// goes on to its end.
void tablePrintedDuringARun(Fault, LossSeen& seen)
{
    LossFixture fx;
    QTemporaryDir dir;
    gReportFolder = dir.filePath("out");
    QDir().mkpath(gReportFolder);
    gFileNamePrompt = ReportNaming::Automatic;
    gReportFormat = ReportFormat::WordProcessor;
    gVoltRange = VoltRange::High;  // room for the steps' 115 V
    // Opened as its menu item opens it: its activation reads the source
    // back, whose relay is closed.
    fx.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    gOutputOn = RelayState::Closed;
    RegisterTableWindows();
    SetTableLibraryFolder(dir.path());
    const auto window = OwnedAsTheMenuOpens<frmTestTables>(QStringLiteral("frmDO160Tables"));
    QVERIFY_OPENED_BY_REGISTRY(window.get());
    frmTestTables& w = *window;
    // Its activation (the source read back) is over before the steps are set.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(!ExchangeWaiting());
    w.sequence().setSequence(Do160ThreeSteps("2"));
    fx.dlg->shown.clear();
    qsizetype sentBefore = -1;
    qsizetype sentAfter = -1;
    QString statusAfter;
    QStringList statuses;
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, &w, [&](const QString& text) {
        statuses << text;
        if (text != "Executing test step 2 of 3" || seen.faulted)
            return;
        QTimer::singleShot(0, &w, [&] {
            seen.faulted = true;
            fx.atFault = fx.src->log().size();
            seen.faultMs = programClock().tickMs();
            sentBefore = fx.src->log().size();
            w.mnuFPrint_Click();
            sentAfter = fx.src->log().size();
            statusAfter = w.statusBar()->currentMessage();
        });
    });
    seen.boundMs = 30000;
    w.cmdStart_Click();
    fx.end(seen);
    QVERIFY2(seen.faulted, qPrintable(statuses.join(" | ")));
    QCOMPARE(sentAfter, sentBefore);
    QCOMPARE(statusAfter, QString("Executing test step 2 of 3"));
    QCOMPARE(w.reportRecord().TestResult, tables::kResultCompleted);
    QVERIFY2(!w.lastReport().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    const auto m = BookmarkContents(w.lastReport());
    QCOMPARE(m.value("Bk112").text, w.reportRecord().TimeStarted);
    QVERIFY2(m.value("Bk113").text.trimmed().isEmpty(), qPrintable(m.value("Bk113").text));  // no end time
    seen.result = m.value("Bk107").text;
}

}  // namespace loss

// The EN 61000-4-11 window on a 1024 x 768 screen: its test-status panel
// holds the longest texts the window shows there (a refused Start, a run
// stopped on the link, a report's place) whole, beside the clock, its
// verdict label every end of a run, and none of them widens the window.
#include <QtTest>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <support/OpenAsTheMenuDoes.h>
#include <core/LinkHealth.h>
#include <reports/TestReport.h>
#include <support/TestScreen.h>
#include "IecRunFixture.h"

namespace {
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

// Room a window manager's frame takes around a window (the offscreen
// platform draws none).
const QSize FrameRoom(16, 48);

QRect inWindow(const QWidget* child, const QWidget* window)
{
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// Lets the layouts the last change asked for run.
void settleLayouts()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
}  // namespace

class TestIecStatusFit : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        qputenv("TORVIMO_DATA_DIR", tmp.filePath("data").toLocal8Bit());
        RegisterIecWindows();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(ScreenWidth, ScreenHeight));
    }

    void statusFitsBesideTheClock()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        QuickClock clock;
        ScriptedDialogs dlg;
        SetIecWindowRunTimer([] { return std::make_unique<ManualTimer>(); });
        const OpenedAsTheMenuDoes<frmIEC411Test> opened("frmIEC411Test");
        SetIecWindowRunTimer({});
        QVERIFY(opened);
        frmIEC411Test& w = *opened;
        w.measTimer()->stop();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settleLayouts();
        const int width = w.width();
        const QRect area = w.screen()->availableGeometry();
        QLabel* status = w.panels[0];

        QString dropped;
        {
            const RunScope run;
            NoteCommandDropped();
            dropped = RunStoppedStatus();
        }
        const QStringList texts = {
            ExchangeWaitingText,
            RunRefusedText,
            dropped,
            "Test stopped: The AC source stopped answering.",
            "Test stopped: the source refused the sequence.",
            "Test not started: the source set-up failed.",
            "Processing print request...Please stand by...",
            "Executing 1 minute delay between inrush tests...",
            ReportSavedStatusText("/home/operator/Torvimo/Reports/EN 61000-4-11 Report 2026-01-05 10-00-00.docx"),
        };
        for (const QString& text : texts) {
            status->setText(text);
            settleLayouts();
            QCOMPARE(status->text(), text);
            QVERIFY2(w.width() == width, qPrintable(QString("%1 px wide with \"%2\"").arg(w.width()).arg(text)));
            const QRect panel = inWindow(status, &w);
            for (int k = 1; k < 3; ++k)
                QVERIFY2(!panel.intersects(inWindow(w.panels[size_t(k)], &w)), qPrintable(text));
            // The text as the panel breaks it takes no more than its room.
            const QRect room = status->contentsRect();
            const QRect need =
                status->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
            QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
                     qPrintable(QString("\"%1\" needs %2x%3 in %4x%5")
                                    .arg(text)
                                    .arg(need.width())
                                    .arg(need.height())
                                    .arg(room.width())
                                    .arg(room.height())));
            const QSize framed = w.frameGeometry().size() + FrameRoom;
            QVERIFY2(framed.width() <= area.width() && framed.height() <= area.height(), qPrintable(text));
        }
        // The verdict label holds each end of a run whole, and none of them
        // widens the window.
        for (const QString& text : QStringList{"BUSY", "PASS", "FAIL", "ABORT", "REFUSED", "SET-UP FAILED"}) {
            w.lblResult->setText(text);
            settleLayouts();
            QVERIFY2(w.width() == width, qPrintable(QString("%1 px wide with \"%2\"").arg(w.width()).arg(text)));
            QVERIFY2(w.lblResult->fontMetrics().horizontalAdvance(text) <= w.lblResult->contentsRect().width(),
                     qPrintable(text));
        }
        QVERIFY(dlg.shown.isEmpty());
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!UseTestScreen(ScreenWidth, ScreenHeight, dir))
        return 1;
    QApplication app(argc, argv);
    TestIecStatusFit t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_iecstatusfit.moc"

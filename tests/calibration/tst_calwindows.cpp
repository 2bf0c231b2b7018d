/*
 * Checks that registering the calibration windows takes five names off the pending list and gives
 * each an opener; the pending check has to come before the registration.
 */
#include <QtTest>
#include <calibration/CalibrationWindows.h>
#include <core/ui/WindowRegistry.h>

// The calibration windows open through the main window's registry.
class TestCalWindows : public QObject {
    Q_OBJECT
private slots:
    void registered()
    {
        const QStringList names{"frmOcjrs", "frmMcJrs", "frmRJrs", "frmCalCheck", "frmHighFreqCal"};
        // The parentheses keep a name from matching inside a longer one.
        for (const QString& n : names)
            QVERIFY(PendingWindows().join('\n').contains("(" + n + ")"));
        RegisterCalibrationWindows();
        for (const QString& n : names) {
            QVERIFY(HasWindowOpener(n));
            QVERIFY(!PendingWindows().join('\n').contains("(" + n + ")"));
        }
    }
};

QTEST_MAIN(TestCalWindows)
#include "tst_calwindows.moc"

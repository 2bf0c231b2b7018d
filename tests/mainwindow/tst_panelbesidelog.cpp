// The front panel beside the one-second measurement log, its source a
// network hop away: each pass disables the panel's frames while it reads.
// A voltage or a frequency typed into the panel with real keys as a pass
// is about to begin, and Return pressed while the pass reads, reaches the
// source once the pass has ended; the box never shows a value that was not
// sent.
#include "FrontPanelFixture.h"
#include <support/OpenAsTheMenuDoes.h>
#include <support/PersonPress.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>

class TestPanelBesideLog : public FrontPanelFixture {
    Q_OBJECT

    // The box of the panel under test.
    enum class Box { Voltage, Frequency };

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterMeasurementWindows();
    }
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }

    void typedAsAPassBegins_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // the command the entry sends
        QTest::newRow("frequency") << int(Box::Frequency) << "60" << "FREQ 60.0";
        QTest::newRow("voltage") << int(Box::Voltage) << "100" << "volt:ac 100.0";
    }
    void typedAsAPassBegins()
    {
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        startLan(false, [](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.out.frequency = 400;
        });
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir dir;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        gCmdDelay = 0;
        gVoltAverage = 1;
        gCurrAverage = 1;
        LogSettingRec& rec = gLogSettings[0];
        rec = LogSettingRec();
        rec.FileName = dir.filePath("meas.txt");
        rec.Mode = LogFileMode::Overwrite;
        rec.Enabled = true;
        rec.Interval = 1;
        rec.Phase = {true, false, false};
        rec.Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        QLineEdit* entry = box == int(Box::Frequency) ? w->findChild<QLineEdit*>("txtFreq")
                                                      : w->findChild<QLineEdit*>("txtAmpc");
        QVERIFY(entry);
        const OpenedAsTheMenuDoes<frmMeas> opened("frmMeas");
        QVERIFY(opened);
        frmMeas& m = *opened;
        m.optMode[1]->setChecked(true);
        QVERIFY(m.chkLog->isChecked());
        // Each reply takes a while: a pass is long enough to press Return in.
        src->setReplyDelay(30);

        enum class Step { Type, Return, Passes, Done } step = Step::Type;
        qsizetype returnedAt = -1;
        int passesAfter = 0;
        bool wasBusy = false;
        QTimer driver;
        driver.setInterval(2);
        connect(&driver, &QTimer::timeout, [&] {
            switch (step) {
            case Step::Type:
                // Between two passes: the operator clicks into the box and
                // types, the entry not yet finished.
                if (gMeasBusy || src->log().count("meas:freq?") < 1)
                    return;
                step = Step::Return;
                if (!person::click(entry))
                    return;
                QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(entry, typed);
                return;
            case Step::Return:
                // The next pass reads: Return.
                if (!gMeasBusy || !gQueryBusy)
                    return;
                returnedAt = src->log().size();
                person::key(Qt::Key_Return);
                step = Step::Passes;
                return;
            case Step::Passes:
                if (wasBusy && !gMeasBusy && ++passesAfter >= 2) {
                    step = Step::Done;
                    m.cmdStop_Click();
                }
                wasBusy = gMeasBusy;
                return;
            case Step::Done:
                return;
            }
        });
        QTimer::singleShot(60000, &m, [&] { m.cmdStop_Click(); });
        driver.start();
        m.cmdMeas_Click();  // until stopped
        driver.stop();
        src->setReplyDelay(0);
        QCOMPARE(step, Step::Done);
        QVERIFY(returnedAt >= 0);
        // Sent once the pass has ended, before the next one began, and
        // shown so.
        const QStringList after = src->log().mid(returnedAt);
        const qsizetype at = after.indexOf(sent);
        QVERIFY2(at >= 0, qPrintable(QString("\"%1\" shown; the source got: %2").arg(entry->text(), after.join(" | "))));
        QVERIFY2(after.indexOf("meas:freq?") > at, qPrintable(after.join(" | ")));
        QCOMPARE(entry->text(), sent.section(' ', 1));
        QCOMPARE(dlg->messages(), QStringList());
    }
};

QTEST_MAIN(TestPanelBesideLog)
#include "tst_panelbesidelog.moc"

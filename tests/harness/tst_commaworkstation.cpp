#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <calibration/CalEquipment.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <compliance/iec/frmIEC411Test.h>
#include <core/HfCalFactors.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include "../calibration/CalFixture.h"

// A workstation whose decimal character is ",": every window shows its
// default numbers in that notation and runs its main action with them, and
// what a window writes into a file reads back on a workstation of either
// notation. The source is the emulated one; its transcript is asserted.
class TestCommaWorkstation : public QObject, CalFixture {
    Q_OBJECT

    static void workstation(QChar decimal)
    {
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = decimal;
    }
    // A number's text with the given decimal character.
    static QString in(const char* text, QChar decimal) { return QString::fromLatin1(text).replace('.', decimal); }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpCal();
        QFile::remove(HfCalFactorsWritePath());
    }
    void cleanup()
    {
        tearDownCal();
        workstation('.');
    }

    // Each window's main action with the numbers the window starts with.
    void defaultsRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("shown");  // the default boxes, as the window shows them
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("output calibration, Program Output(s)")
            << "frmOcjrs" << QStringList{"400,0", "115,0"}
            << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 150.0", "volt 115.0", "syst:err? ",
                           "outp 1"};
        QTest::newRow("measurement calibration, Program Output(s)")
            << "frmMcJrs" << QStringList{"400,0", "135,0", "1,000000"}
            << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 150.0", "volt 135.0", "syst:err? ",
                           "outp 1"};
        QStringList hf{"inst:nsel 1", "source:mode ac", "FREQ 800.0", "outp 1", "volt:mode step", "volt:trig 115.0",
                       "init", "*trg"};
        for (int i = 0; i < 8; ++i)
            hf << "meas:volt:ac? ";
        hf << "volt:mode fix";
        QTest::newRow("high-frequency calibration, Calibrate") << "frmHighFreqCal" << QStringList{"115,0", "800,0"}
                                                                 << hf;
    }
    void defaultsRun()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sent);
        workstation(',');
        QStringList boxes;
        if (window == "frmOcjrs") {
            frmOcjrs w;
            boxes = {w.setPoint.txtFreq->text(), w.setPoint.txtVolt->text()};
            src->clearLog();
            w.cmdUpdate_Click();
            QCOMPARE(w.setPoint.txtVolt->text(), shown.at(1));
        } else if (window == "frmMcJrs") {
            frmMcJrs w;
            boxes = {w.setPoint.txtFreq->text(), w.setPoint.txtVolt->text(), w.txtShuntFactor->text()};
            src->clearLog();
            w.cmdUpdate_Click();
            QCOMPARE(w.setPoint.txtVolt->text(), shown.at(1));
        } else {
            frmHighFreqCal w;
            boxes = {w.txtSetVolt->text(), w.txtSetFreq->text()};
            src->clearLog();
            w.cmdAutoCal_Click();
            QCOMPARE(w.lblMeasVolt->text(), QString("115,00"));
            QCOMPARE(w.txtFHVCoef[3]->text(), QString("1,0000"));
            QVERIFY(w.changed());
            dlg->answers = {false};
        }
        QCOMPARE(boxes, shown);
        QCOMPARE(src->log(), sent);
        QCOMPARE(dlg->messages(), QStringList{});
        QCOMPARE(gOutputOn, RelayState::Closed);
    }

    // An EN 61000-4-11 test file saved on one workstation and opened on
    // another: every value comes back, defaults included.
    void iecTestFileReadsBack_data()
    {
        QTest::addColumn<QChar>("writer");
        QTest::addColumn<QChar>("reader");
        for (QChar w : {QChar(','), QChar('.')})
            for (QChar r : {QChar(','), QChar('.')})
                QTest::addRow("written with '%c', read with '%c'", w.toLatin1(), r.toLatin1()) << w << r;
    }
    void iecTestFileReadsBack()
    {
        QFETCH(QChar, writer);
        QFETCH(QChar, reader);
        gInterfaceType = LinkKind::None;
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        const QString path = dataDir.filePath("komma.411");
        QFile::remove(path);
        workstation(writer);
        {
            frmIEC411Test w;
            w.measTimer()->stop();
            const QStringList cells{"40", in("12.5", writer), in("-45.25", writer), "3", "10", "5"};
            for (int c = 0; c < cells.size(); ++c)
                w.grdSequence->item(0, c)->setText(cells[c]);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            QVERIFY(w.isSaved());
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(bytes.contains("CycleTime0=12.5\r\n") && bytes.contains("StartPhase0=-45.25\r\n"), bytes.constData());

        workstation(reader);
        frmIEC411Test w;
        w.measTimer()->stop();
        dlg->shown.clear();
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY2(dlg->messages().at(0).startsWith("NOTE: Nominal voltage and frequency for this test were set"),
                 qPrintable(dlg->messages().at(0)));
        QVERIFY(w.isSaved());
        const IecTestTables& t = w.run().tables;
        QCOMPARE(t.TestLevel[0], 40);
        QCOMPARE(t.CycleTime[0], 12.5f);
        QCOMPARE(t.StartPhase[0], -45.25f);
        QCOMPARE(t.CycleTime[1], 1.0f);  // rows the file does not hold take the defaults
        QCOMPARE(t.StartPhase[1], 0.0f);
        QCOMPARE(t.FallTimeVar, 0.0f);
        QCOMPARE(w.grdSequence->item(0, 1)->text(), in("12.5", reader));
        QCOMPARE(w.grdSequence->item(0, 2)->text(), in("-45.25", reader));
        QCOMPARE(w.txtParm[0]->text(), QString("230"));
        QCOMPARE(w.txtParm[1]->text(), QString("50"));
    }

    // The shunt factor the measurement calibration window stores in the
    // per-user settings comes back in the notation of the workstation that
    // reads it.
    void shuntFactorReadsBack_data() { iecTestFileReadsBack_data(); }
    void shuntFactorReadsBack()
    {
        QFETCH(QChar, writer);
        QFETCH(QChar, reader);
        workstation(writer);
        {
            frmMcJrs w;
            w.txtShuntFactor->setText(in("0.025", writer));
            w.reject();
        }
        QCOMPARE(settingsStore().get(paths::appName(), cal::kEquipmentSection, "Shunt Factor", {}), QString("0.025"));
        workstation(reader);
        frmMcJrs w;
        QCOMPARE(w.txtShuntFactor->text(), in("0.025", reader));
        w.reject();
    }
};

QTEST_MAIN(TestCommaWorkstation)
#include "tst_commaworkstation.moc"

#include "ListFixture.h"
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientsWindows.h>
#include <transients/frmMacro.h>

// The macro window: a macro file with every directive run from the window
// with scripted answers, the printed listing and the edit commands.
class TestMacroWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    std::unique_ptr<frmMacro> w;
    QTemporaryDir dir;

private slots:
    void init()
    {
        fx = std::make_unique<ListFixture>();
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        gFirmwareRev = 1.05f;
        gAppVersion = "4.2.0";
        w = std::make_unique<frmMacro>();
        w->show();
    }
    void cleanup()
    {
        w.reset();
        fx.reset();
    }

    void runsAFileWithEveryDirective()
    {
        QFile f(dir.filePath("every.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("' set up the source # comment\r\n"
                "volt 120\r\n"
                "\r\n"
                "#READ(volt?)\r\n"
                "#WRITE(volt )\r\n"
                "#INPUT(Enter voltage,volt)\r\n"
                "#DELAY 2\r\n"
                "#SAVE(result.txt,volt?)\r\n"
                "#PROMPT(Connect load)\r\n"
                "#STOP ON ERROR\r\n"
                "*RST\r\n"
                "#HALT\r\n"
                "volt 50\r\n");
        f.close();
        fx->dlg->files.push_back(dir.filePath("every"));
        w->mnuFOpen_Click();
        QCOMPARE(w->CurrentFileName, dir.filePath("every.txt"));
        QCOMPARE(w->lstMacro->count(), 12);
        QCOMPARE(w->StatusBar1->text(), "Macro = " + dir.filePath("every.txt"));
        w->chkErrorCheck->setChecked(true);
        fx->dlg->inputs.push_back(QString("100"));
        fx->dlg->answers.push_back(true);  // OK on the operator prompt
        fx->clearLog();
        const quint64 t0 = fx->clock->ms;
        w->cmdRun_Click();
        const QString err = "syst:err? ";
        QCOMPARE(fx->log(), (QStringList{"volt 120", err, "volt? ", err, "volt 120", err, "volt 100", err, "volt? ",
                                         err, "*RST", err}));
        QVERIFY(fx->clock->ms - t0 >= 7000);
        QCOMPARE(w->lstMacro->currentRow(), 11);  // halted: the entry after the halt
        QCOMPARE(w->StatusBar1->text(), QString("Execution halted at entry #10."));
        QCOMPARE(w->lblRespData->text(), QString("120"));
        QVERIFY(w->cmdRun->isEnabled() && w->cmdStep->isEnabled() && !w->cmdAbort->isEnabled());
        QFile result(dir.filePath("result.txt"));
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), QByteArray("6             volt?         100\r\n"));
        QCOMPARE(fx->dlg->shown.at(1).caption, QString("Parameter Input"));
        QCOMPARE(fx->dlg->shown.at(2).caption, QString("Operator Prompt #7"));
        QCOMPARE(fx->dlg->shown.at(2).text, QString("Connect load"));

        // Step runs the selected entry and moves on.
        fx->clearLog();
        w->cmdStep_Click();
        QCOMPARE(fx->log(), (QStringList{"volt 50", err}));
        QCOMPARE(w->lstMacro->currentRow(), 11);  // the last entry stays selected
    }

    void printsTheListing()
    {
        w->printToPdf = dir.filePath("listing.pdf");
        w->mnuFPrint_Click();
        QCOMPARE(fx->dlg->messages(), QStringList{"Noting to print."});
        QVERIFY(!QFile::exists(w->printToPdf));
        w->lstMacro->addItems({"volt 120", "#DELAY 1"});
        w->mnuFPrint_Click();
        QVERIFY(QFileInfo(w->printToPdf).size() > 0);
        QCOMPARE(w->StatusBar1->text(), QString("Print completed."));
        QVERIFY(w->mnuFPrint->isEnabled());

        macro::ListingInfo info{"Norvane", "Torvimo", "4.2.0", "Zq-E", "HK1234", "1.05", "05/01/2026 10:00:00"};
        const QStringList lines = macro::MacroListingLines({"volt 120", "#DELAY 1"}, info);
        const QString rule(79, '=');
        QCOMPARE(lines, (QStringList{"Norvane", "Torvimo Command Macro Listing", "Print Date : 05/01/2026 10:00:00",
                                     rule, "AC Source Model:   Zq-E", "Serial Number:     HK1234",
                                     "Firmware Revision: 1.05", rule, "", "volt 120", "#DELAY 1", "", rule,
                                     "Program is Torvimo", "Version is 4.2.0", rule}));
    }

    void copyPasteAndEdit()
    {
        w->lstMacro->addItems({"volt 120", "freq 50"});
        w->lstMacro->setCurrentRow(0);
        w->mnuECopy_Click();
        QCOMPARE(QApplication::clipboard()->text(), QString("volt 120"));
        w->lstMacro->setCurrentRow(1);
        w->mnuEPaste_Click();
        QCOMPARE(w->lstMacro->item(1)->text(), QString("volt 120"));
        QVERIFY(w->MacroChanged);
        QApplication::clipboard()->setText("curr 5\r\nvolt 0");
        w->mnuEPaste_Click();
        QCOMPARE(w->lstMacro->item(1)->text(), QString("curr 5"));
        w->lstMacro->setCurrentRow(0);
        w->cmdEdit_Click();
        QCOMPARE(w->txtEditLine->text(), QString("volt 120"));
        QCOMPARE(QApplication::clipboard()->text(), QString("volt 120"));
        QCOMPARE(w->lstMacro->count(), 2);
    }

    void opensFromTheMenuRegistry()
    {
        w.reset();
        RegisterTransientsWindows();
        QVERIFY(OpenRegisteredWindow("frmMacro"));
        QPointer<frmMacro> m = MacroWindow();
        QVERIFY(m && m->isVisible());
        const QString shot = qEnvironmentVariable("TORVIMO_SCREENSHOT_DIR");
        if (!shot.isEmpty()) {
            m->lstMacro->addItems({"' warm up", "volt 120", "#DELAY 2", "#READ(volt?)", "#PROMPT(Connect load)"});
            m->lstMacro->setCurrentRow(1);
            m->grab().save(shot + "/frmMacro.png");
        }
        m->MacroChanged = false;
        m->close();
        QTRY_VERIFY(!m);
    }
};

QTEST_MAIN(TestMacroWindow)
#include "tst_macrowindow.moc"

#include "ListFixture.h"
#include <platform/GridPrint.h>
#include <support/PrintedPages.h>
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
#include <support/OpenAsTheMenuDoes.h>
#include <support/PressWhen.h>
#include <support/OwnRunFileActions.h>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientsWindows.h>
#include <transients/frmMacro.h>

// The macro window: a macro file with every directive run from the window
// with scripted answers, the printed listing and the edit commands.
class TestMacroWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ListFixture> fx;
    QPointer<frmMacro> w;
    QTemporaryDir dir;
    // The workstation's notation the tests began with, put back in cleanup.
    const QLocale m_startLocale;

private:
    // The window's pieces for the file actions in its own run: the macro
    // run from its first entry, pressed once "volt 120" is sent (in the
    // delay), aborted there.
    ownrun::Window ownRun()
    {
        ownrun::Window o = ownrun::window(w.data(), fx.get(),
                                          ownrun::menu(w.data(), &frmMacro::mnuFNew_Click, &frmMacro::mnuFOpen_Click,
                                                       &frmMacro::mnuFSave_Click, &frmMacro::mnuFSAs_Click));
        o.run = [this](const std::function<void()>& inRun) {
            w->lstMacro->setCurrentRow(0);
            PressOnce press([this] { return fx->log().contains("volt 120"); }, inRun);
            w->cmdRun_Click();
        };
        o.stop = [this] { w->cmdAbort->click(); };
        o.shown = [this] {
            QStringList out{w->windowTitle(), w->CurrentFileName};
            for (int i = 0; i < w->lstMacro->count(); ++i)
                out << w->lstMacro->item(i)->text();
            return out;
        };
        return o;
    }

    // The window closed as its close box does, its changes let go (the
    // tests that care answer its question themselves), and gone.
    void closeWindow()
    {
        if (w)
            w->MacroChanged = false;
        QVERIFY(CloseWindowsTheRegistryOpened());
    }

private slots:
    void init()
    {
        fx = std::make_unique<ListFixture>();
        gModelName = "Zq-E";
        gSerialNumber = "HK1234";
        gFirmwareRev = 1.05f;
        gAppVersion = "4.2.0";
        // A fresh window as the menu opens it.
        RegisterTransientsWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmMacro>("frmMacro");
        QVERIFY2(w && OpenedByRegistry(w), "the macro window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    void cleanup()
    {
        SetPrintToPdf(false);
        QLocale::setDefault(m_startLocale);
        closeWindow();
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
        QCOMPARE(w->StatusBar1->text(), QString("Execution completed."));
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

    // During its own run the window shows the macro that runs: File > New,
    // Open, Save and Save As are refused whole, told in the window (no
    // question, no file chooser), the entries, title and files as they were,
    // and the source gets what the run alone sends.
    void fileActionsDuringItsOwnRun_data() { ownrun::fileActionRows(); }
    void fileActionsDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownrun::freshFiles(dir.path(), "running", ".txt");
        // A file of another macro to open.
        w->lstMacro->addItems({"volt 80", "#DELAY 1"});
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.bench);
        // The macro in use saved as a file (Save writes to it), then changed.
        w->lstMacro->clear();
        w->lstMacro->addItems({"volt 120", "#DELAY 30", "volt 50"});
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        w->lstMacro->item(2)->setText("volt 60");
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        // The run alone, aborted in its delay.
        const QStringList alone = ownrun::runAlone(own);
        QCOMPARE(alone, QStringList{"volt 120"});
        ownrun::pressDuringRun(own, *fx->dlg, action, f, alone, own.shown());
    }

    // A box opened before the run and answered during it: the answer is
    // refused whole as the action itself would be.
    void answerDuringItsOwnRun_data() { ownrun::answerRows(); }
    void answerDuringItsOwnRun()
    {
        QFETCH(QString, action);
        ownrun::Files f = ownrun::freshFiles(dir.path(), "answered", ".txt");
        w->lstMacro->addItems({"volt 80", "#DELAY 1"});
        fx->dlg->files.push_back(f.bench);
        w->mnuFSAs_Click();
        w->lstMacro->clear();
        w->lstMacro->addItems({"volt 120", "#DELAY 30", "volt 50"});
        fx->dlg->files.push_back(f.running);
        w->mnuFSAs_Click();
        QCOMPARE(w->CurrentFileName, f.running);
        QVERIFY(ownrun::keepRunningBytes(f));
        const ownrun::Window own = ownRun();
        const QStringList alone = ownrun::runAlone(own);
        ownrun::answerDuringRun(own, action, f, alone, [this] { closeWindow(); });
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

    // The listing on paper: the program's usual margins (an inch at top and
    // bottom, half an inch at the sides), the print date as the workstation
    // writes date and time with no time zone, and an entry longer than the
    // line wrapped onto the next line, whole.
    void printedListingIsWhole()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        const QString longEntry = "#SAVE(/home/bench/results/avionics/power input/category A/surge and dip "
                                  "readings of the ac bus.txt,meas:volt:ac?)";
        w->lstMacro->addItems({"volt 120", longEntry, "#DELAY 1"});
        w->printToPdf = dir.filePath("whole.pdf");
        w->mnuFPrint_Click();
        QCOMPARE(w->StatusBar1->text(), QString("Print completed."));

        PrintedDocument doc;
        QVERIFY(doc.read(w->printToPdf));
        QCOMPARE(doc.pages.size(), 1);
        QCOMPARE(doc.pageFaults(PrintableMargin), QString());
        const QRectF usual(36 - 1, 72 - 1, 595 - 72 + 2, 842 - 144 + 2);
        for (const PrintedWord& word : doc.pages.first().words)
            QVERIFY2(usual.contains(word.box), qPrintable(PrintedDocument::describe({word})));
        const QStringList lines = doc.pages.first().lines();
        QCOMPARE(lines.value(2), QString("Print Date : 05/01/2026 10:00:00"));
        const int at = int(lines.indexOf("volt 120"));
        QVERIFY2(at > 0 && lines.value(at + 3) == "#DELAY 1", qPrintable(lines.join('\n')));
        QCOMPARE(QString(lines.at(at + 1) + lines.at(at + 2)).remove(' '), QString(longEntry).remove(' '));
    }

    // Without a printer the listing goes to a PDF file, as every other
    // print; a listing that could not be written is not told as printed.
    void listingWithoutAPrinterGoesToAPdfFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("written");
        QTest::newRow("written") << "listing.pdf" << true;
        QTest::newRow("folder missing") << "missing/listing.pdf" << false;
    }
    void listingWithoutAPrinterGoesToAPdfFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, written);
        SetPrintToPdf(true);
        const QString path = dir.filePath(file);
        QFile::remove(path);
        w->lstMacro->addItems({"volt 120", "#DELAY 1"});
        fx->dlg->files.push_back(path);
        w->mnuFPrint_Click();
        QCOMPARE(fx->dlg->shown.size() - fx->dlg->messages().size(), 1);  // the one file dialog
        QCOMPARE(fx->dlg->shown.first().kind, QString("save"));
        QCOMPARE(QFileInfo(path).size() > 0, written);
        QCOMPARE(w->StatusBar1->text() == "Print completed.", written);
        QCOMPARE(fx->dlg->messages().size(), written ? 0 : 1);
        QVERIFY(w->mnuFPrint->isEnabled());
        if (written) {
            PrintedDocument doc;
            QVERIFY(doc.read(path));
            QVERIFY(doc.text().contains("Torvimo Command Macro Listing"));
        }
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
        closeWindow();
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

/*
 * Drives the window's Save, Open, New and Print commands and the report settings dialog, then
 * checks the files written, the grid, the boxes and the messages shown. A test first queues what
 * the user would choose, file names in dlg->files and Yes or No in dlg->answers, then clicks, and
 * reads what was asked from dlg->shown or dlg->messages(). The queues must therefore be filled
 * before the click that uses them. With nothing queued, a question counts as No and a name prompt
 * as Cancel, and several checks rely on that. Window tests start with open(false) and share the
 * temporary folder tmp, so their file names are kept apart.
 */
#include "IecWindowFixture.h"

// The EN 61000-4-11 window's files through its menus and its three report
// outputs with the report settings dialog, against the emulated source in
// test time.
class TestIecWindowFiles : public QObject, IecWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCase(); }
    // Qt Test calls this after each test function and after each data row, so the three rows of
    // the Save test each start from their own open(false).
    void cleanup() { tearDownRow(); }

    void filesThroughTheMenus()
    {
        open(false);
        // The row becomes one dip in the file: column 1 is stored as TestLevel0, column 3 as
        // StartPhase0, column 4 as SeqRepeat and column 6 as GapDelay0. The numbers are also the
        // input of the 36.6 s worked out at the end of this test.
        setCell(1, 1, "40");
        setCell(1, 2, "10");
        setCell(1, 3, "90");
        setCell(1, 4, "3");
        setCell(1, 5, "10");
        setCell(1, 6, "5");
        w->txtTestedBy->setText("Jane");
        w->txtEUT->setText("Lamp");
        w->chkPeakCurrent->setChecked(true);
        const QString path = tmp.filePath("window.411");
        dlg->files.push_back(tmp.filePath("window"));  // the extension is added
        w->mnuFSAs_Click();
        QCOMPARE(w->testFilePath(), path);
        QVERIFY(w->isSaved());
        QCOMPARE(dlg->shown.last().file.title, QString("Save IEC Test File..."));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "TestLevel0", "", path), QString("40"));
        QCOMPARE(GetPrivateProfileString("Pretest", "IncludePeak", "", path), QString("1"));
        // User data is looked up in a companion file, whose name is the whole test file name plus
        // _User, here window.411_User.
        QCOMPARE(GetPrivateProfileString("UserData", "TestedBy", "", path + "_User"), QString("Jane"));

        // A name that is no test file is refused.
        dlg->files.push_back(tmp.filePath("notes.txt"));
        w->mnuFOpen_Click();
        QCOMPARE(dlg->messages().last(), QString("File type selected is not a valid for this test mode.\r\n"
                                                 "EN 61000-4 file type must be .411."));

        // Opening fills the grid and the boxes, and reports the nominal values.
        w->mnuFNew_Click();  // answered No: nothing is cleared
        // setCell counts rows and columns from 1 but the grid's items count from 0, so the 40 put
        // in cell (1, 1) is read at item(0, 0), and the 5 of cell (1, 6) at item(0, 5).
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString("40"));
        dlg->answers.push_back(true);
        w->mnuFNew_Click();
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString());
        QCOMPARE(w->txtEUT->text(), QString());
        // Emptied by hand so that the Jane expected further down can come only from opening the
        // file.
        w->txtTestedBy->clear();
        dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString("40"));
        QCOMPARE(w->grdSequence->item(0, 5)->text(), QString("5"));
        QCOMPARE(w->txtTestedBy->text(), QString("Jane"));
        QCOMPARE(w->txtEUT->text(), QString("Lamp"));
        QVERIFY(dlg->messages().last().startsWith("NOTE: Nominal voltage and frequency for this test were set"));
        QVERIFY(!w->cmdPrint->isEnabled());  // no results yet
        // (10 x 3 + 1) x 1 + 5 + 3 x 10 / 50 = 36.6 s
        QCOMPARE(w->lblTestTime->text(), QString("Test time = 00:37"));
        QCOMPARE(w->measTimer()->interval(), 1000);
    }

    // File > New clears the grid, not the file: Save then writes the new
    // entries to the file last opened or saved, without asking for a name.
    // With no file opened or saved yet, Save asks for one (Save As).
    void saveAfterNewWritesTheLastFile_data()
    {
        // The texts in this column are compared literally in the test body, so a renamed value has
        // to be changed there too.
        QTest::addColumn<QString>("before");
        QTest::newRow("a file opened") << "open";
        QTest::newRow("a file saved as") << "save as";
        QTest::newRow("no file yet") << "none";
    }
    void saveAfterNewWritesTheLastFile()
    {
        QFETCH(QString, before);
        open(false);
        // QString::replace changes the string in place, so it works on a copy of the const value.
        // The row "save as" gives new-save-as.411, one file per row.
        const QString path = tmp.filePath("new-" + QString(before).replace(' ', '-') + ".411");
        // Both files go first, so that the keys read later can only have been written by this row.
        // A file that isn't there is no problem, as the result of remove is ignored.
        QFile::remove(path);
        QFile::remove(path + "_User");
        const auto setRow = [this](int row, const QStringList& cells) {
            for (int c = 0; c < cells.size(); ++c)
                setCell(row, c + 1, cells.at(c));
        };
        // Two dips go in before New and one after it, so the dip count falls from 2 to 1 and a
        // leftover second row would be noticed.
        setRow(1, {"40", "10", "90", "3", "10", "1"});
        setRow(2, {"80", "5", "0", "3", "10", "2"});
        // The "open" row passes through here as well, since the file has to exist before it can be
        // opened below.
        if (before != "none") {
            dlg->files.push_back(path);
            w->mnuFSAs_Click();
            QCOMPARE(w->testFilePath(), path);
        }
        if (before == "open") {
            dlg->files.push_back(path);
            w->mnuFOpen_Click();
        }
        // In the "none" row the file was removed above and not written since, so the empty default
        // comes back.
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "SeqNumberDips", "", path),
                 before == "none" ? QString() : QString("2"));

        dlg->answers.push_back(true);
        w->mnuFNew_Click();
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString());
        setRow(1, {"70", "20", "180", "2", "10", "5"});
        w->txtEUT->setText("Pump");
        // Dialogs shown from this index on belong to the Save click. A name is queued only in the
        // "none" row, because the other two must save without a prompt.
        const qsizetype shown = dlg->shown.size();
        if (before == "none")
            dlg->files.push_back(path);
        w->mnuFSave_Click();
        QStringList asked;
        for (qsizetype i = shown; i < dlg->shown.size(); ++i)
            asked << dlg->shown.at(i).kind;
        // Exactly one save prompt is expected without an earlier file, and no dialog of any kind
        // otherwise.
        QCOMPARE(asked, before == "none" ? QStringList{"save"} : QStringList{});
        QCOMPARE(w->testFilePath(), path);
        QVERIFY(w->isSaved());

        // The file read back holds what the window showed after New.
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "SeqNumberDips", "", path), QString("1"));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "TestLevel0", "", path), QString("70"));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "GapDelay0", "", path), QString("5"));
        QCOMPARE(GetPrivateProfileString("IEC-1000-4-11", "SeqRepeat", "", path), QString("2"));
        QCOMPARE(GetPrivateProfileString("UserData", "EUT", "", path + "_User"), QString("Pump"));
        dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(w->grdSequence->item(0, 0)->text(), QString("70"));
        // The second dip, 80 before New, must not come back: a file with SeqNumberDips=1 fills
        // just the first row.
        QCOMPARE(w->grdSequence->item(1, 0)->text(), QString());
        QCOMPARE(w->txtEUT->text(), QString("Pump"));
    }

    // A test file that cannot be read to its end changes nothing: not the
    // tables, the boxes, the companion's user data nor the file Save writes
    // to, wherever in the file the failing value lies.
    void fileFailingOnAValue()
    {
        open(false);
        // Returns the full path of the file. The QFile closes when the lambda ends, so the text is
        // on disk before the window opens it.
        auto write = [this](const QString& name, const QByteArray& text) {
            QFile f(tmp.filePath(name));
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(text);
            return f.fileName();
        };
        // The user data sits in the test file itself here and no companion is written, yet Ann is
        // expected in the box: the file's own [UserData] section is read too.
        const QString good = write("good.411",
                                   "[IEC-1000-4-11]\r\nSeqRepeat=2\r\nSeqDuration=10\r\nSeqNumberDips=2\r\n"
                                   "TestLevel0=40\r\nCycleTime0=10\r\nStartPhase0=90\r\nGapDelay0=5\r\n"
                                   "TestLevel1=70\r\nCycleTime1=25\r\nStartPhase1=45\r\nGapDelay1=6\r\n"
                                   "[Pretest]\r\nIncludePeak=0\r\nDelay=2\r\n[UserData]\r\nTestedBy=Ann\r\n"
                                   "[Nominal]\r\nVolt_RMS=230\r\nFrequency=50\r\n");
        dlg->files.push_back(good);
        w->mnuFOpen_Click();
        QVERIFY(w->isSaved());
        // Taken by value, since the window's tables are the very thing a failed load might alter.
        // The grid texts and the test time are kept for the same reason.
        const IecTestTables before = w->run().tables;
        const QStringList grid = {w->grdSequence->item(0, 0)->text(), w->grdSequence->item(1, 2)->text()};
        QCOMPARE(grid, (QStringList{"40", "45"}));
        const QString testTime = w->lblTestTime->text();

        // Run after each failed load to compare the window with good.411. By default a failing
        // QCOMPARE returns from the lambda alone: the test is marked as failed, but the lines
        // after the call still run.
        auto unchanged = [&] {
            QCOMPARE(w->testFilePath(), good);
            QVERIFY(w->isSaved());
            QCOMPARE(w->txtPreTest->text(), QString("2"));
            QVERIFY(!w->chkPeakCurrent->isChecked());
            QCOMPARE(w->txtTestedBy->text(), QString("Ann"));
            QCOMPARE(w->txtParm[0]->text(), QString("230"));
            const IecTestTables& t = w->run().tables;
            QCOMPARE(t.SeqRepeat, before.SeqRepeat);
            QCOMPARE(t.SeqNumberDips, 2);
            QCOMPARE(t.TestLevel, before.TestLevel);
            QCOMPARE(t.StartPhase, before.StartPhase);
            QCOMPARE(t.CycleTime, before.CycleTime);
            QCOMPARE(t.GapDelay, before.GapDelay);
            QCOMPARE(w->grdSequence->item(0, 0)->text(), grid[0]);
            QCOMPARE(w->grdSequence->item(1, 2)->text(), grid[1]);
            QCOMPARE(w->lblTestTime->text(), testTime);
        };

        // The first value fails.
        dlg->shown.clear();
        // The values after the bad one are readable and differ from good.411 (Delay 4 against 2,
        // Bob against Ann, 115 V against 230 V), so a load that carried on past SeqRepeat would
        // show up in unchanged().
        dlg->files.push_back(write("first.411", "[IEC-1000-4-11]\r\nSeqRepeat=99999\r\nSeqNumberDips=1\r\n"
                                                "[Pretest]\r\nIncludePeak=1\r\nDelay=4\r\n"
                                                "[UserData]\r\nTestedBy=Bob\r\n[Nominal]\r\nVolt_RMS=115\r\n"));
        w->mnuFOpen_Click();
        QCOMPARE(dlg->messages(),
                 QStringList{"The file \"first.411\" is not a IEC 61000-4-11 test file: SeqRepeat of [IEC-1000-4-11] is "
                             "99999, outside the range of its whole numbers. Nothing was loaded."});
        unchanged();

        // A value in the second dip row fails, after the scalars, the
        // pre-test, the user data and the first row; its companion holds
        // other user data.
        dlg->shown.clear();
        // The readable values differ here as well, such as SeqRepeat 3 against 2 and TestLevel0 30
        // against 40, so storing values while still reading would be caught.
        const QString later = write("later.411", "[IEC-1000-4-11]\r\nSeqRepeat=3\r\nSeqNumberDips=2\r\n"
                                                 "TestLevel0=30\r\nStartPhase1=abc\r\nTestLevel1=20\r\n"
                                                 "[Pretest]\r\nIncludePeak=1\r\nDelay=4\r\n"
                                                 "[UserData]\r\nTestedBy=Bob\r\n[Nominal]\r\nVolt_RMS=115\r\n");
        write("later.411_User", "[UserData]\r\nTestedBy=Carl\r\nEUT=Pump\r\n");
        dlg->files.push_back(later);
        w->mnuFOpen_Click();
        QCOMPARE(dlg->messages(),
                 QStringList{"The file \"later.411\" is not a IEC 61000-4-11 test file: StartPhase1 of [IEC-1000-4-11] is "
                             "\"abc\", which is no number. Nothing was loaded."});
        unchanged();
        // unchanged() doesn't look at this box, so the companion's EUT is checked separately. Its
        // Carl is covered there, where Ann is expected.
        QVERIFY(w->txtEUT->text() != QString("Pump"));
    }


    // The printed report from the window, to a PDF and then to a picture.
    void printedReportFromTheWindow()
    {
        open(false);
        gReportFormat = ReportFormat::Printer;
        SetPrintToPdf(true);
        const QList<QStringList> rows = {{"0", "0.5", "0", "3", "10", "10"}, {"40", "10", "90", "3", "10", "10"},
                                         {"70", "25", "270", "3", "10", "-1"}};
        // The list counts from 0 and setCell from 1, hence the shift on both indexes.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 6; ++c)
                setCell(r + 1, c + 1, rows[r][c]);
        w->txtEUT->setText("Desk lamp");
        w->txtTestedBy->setText("Jane Doe");
        w->txtObservation->setPlainText("Observations:\nlamp flickered at 0 %");
        // Comes after the boxes are filled, so that their texts reach the report. No test is run
        // here, so the result and the end time are then set by hand.
        w->FillReportInfo();
        w->run().info.TestResult = "PASS";
        w->run().info.TimeEnded = "Monday, January 5, 2026 10:04:30 AM";
        const QString pdf = tmp.filePath("window-report.pdf");
        dlg->files.push_back(pdf);
        // click() does nothing on a disabled button, so Print has to be enabled by now. The queued
        // name answers the prompt for the PDF file.
        w->cmdPrint->click();
        QCOMPARE(status(), QString("Ready..."));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        // TORVIMO_KEEP_PNG names a folder in which to keep the output for viewing. Without it,
        // nothing is left outside tmp.
        if (qEnvironmentVariableIsSet("TORVIMO_KEEP_PNG"))
            QFile::copy(pdf, qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/iec-report.pdf");
        const QString text = PdfText(pdf);
        // No extracted text means these checks are passed over, and the PDF is then judged by its
        // header and its picture.
        if (!text.isEmpty()) {
            QVERIFY(text.contains(QRegularExpression(R"(Selected test type\s+= Voltage dips test)")));
            QVERIFY(text.contains("lamp flickered at 0 %"));
            QVERIFY(text.contains("Page #1"));
        }
        const QString tool = QStandardPaths::findExecutable("pdftoppm");
        // QSKIP leaves the function, so the picture checks and the kept window pictures are
        // omitted too. The checks on the PDF itself have already run.
        if (tool.isEmpty())
            QSKIP("pdftoppm is not installed");
        const QString png = tmp.filePath("window-report");
        // -singlefile renders one page and adds no page number to the name, so the result is
        // window-report.png.
        QCOMPARE(QProcess::execute(tool, {"-png", "-r", "60", "-singlefile", pdf, png}), 0);
        QImage page(png + ".png");
        QVERIFY(!page.isNull());
        // At 60 dots per inch an A4 page is about 496 by 702 pixels and a Letter page 510 by 660,
        // so both pass as upright pages.
        QVERIFY(page.width() > 400 && page.height() > page.width());
        if (qEnvironmentVariableIsSet("TORVIMO_KEEP_PNG")) {
            page.save(qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/iec-report-page.png");
            w->show();
            w->grab().save(qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/iec-window.png");
            w->TabStrip1->setCurrentIndex(1);
            w->grab().save(qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/iec-window-levels.png");
        }
    }

    void textAndWordReportsFromTheWindow()
    {
        open(false);
        setCell(1, 1, "40");
        w->FillReportInfo();
        gReportFormat = ReportFormat::TextFile;
        const QString txt = tmp.filePath("from-window");
        dlg->files.push_back(txt);
        w->cmdPrint->click();
        // The name was queued without an extension, and the report is expected with .txt added.
        QVERIFY(QFile::exists(txt + ".txt"));
        QCOMPARE(dlg->shown.last().file.title, QString("Save Test Report As..."));
        // An existing file is replaced only after a Yes.
        dlg->files.push_back(txt + ".txt");
        w->cmdPrint->click();
        // No answer is queued, so the question counts as No and stays the last thing shown.
        QCOMPARE(dlg->shown.last().text, QString("File specified already exists. Do you want to \r\noverwrite this file?"));

        gReportFormat = ReportFormat::WordProcessor;
        gFileNamePrompt = ReportNaming::Automatic;
        gReportFolder = tmp.filePath("reports");
        QDir().mkpath(gReportFolder);
        // The report is saved and named in the status line; no box, nothing opened.
        const int boxesBefore = int(dlg->shown.size());
        w->cmdPrint->click();
        // The folder is new and used by this test alone, so the single entry must be the report
        // just saved.
        const QStringList saved = QDir(gReportFolder).entryList(QDir::Files);
        QCOMPARE(saved.size(), 1);
        const QString report = gReportFolder + "/" + saved.first();
        QVERIFY(saved.first().startsWith("IEC411-"));
        QVERIFY(saved.first().endsWith(".docx"));
        QCOMPARE(status(), "Report saved as " + QDir::toNativeSeparators(report));
        QCOMPARE(int(dlg->shown.size()), boxesBefore);
        // Cancel at the name prompt abandons the report.
        gFileNamePrompt = ReportNaming::Ask;
        w->cmdPrint->click();
        // Nothing is queued for the name prompt, which acts as Cancel. The count stays at 1, the
        // report from the automatic naming.
        QCOMPARE(QDir(gReportFolder).entryList(QDir::Files).size(), 1);
    }

    void reportSetupDialog()
    {
        // This test opens no IEC window, so it resets the shared settings itself and brings its
        // own scripted dialogs. The header is set before the dialog opens, because its boxes are
        // filled from it.
        ResetSourceStateForTests();
        gAppTitle = "Torvimo";
        gReportHeader = {"Norvane", "Power Source Test System"};
        ScriptedDialogs d;
        {
            // The inner blocks end the life of one dialog before the next is opened, so each one
            // reads the settings afresh.
            const OpenedAsTheMenuDoes<frmIEC_Report_setup> sOpened("frmIEC_Report_setup");
            QVERIFY(sOpened);
            frmIEC_Report_setup& s = *sOpened;
            QCOMPARE(s.txtHeader[0]->text(), QString("Norvane"));
            QVERIFY(s.optReportFormat[0]->isChecked());
            QVERIFY(s.optUserPrompt[0]->isChecked());  // gFileNamePrompt 0 after the reset
            QCOMPARE(s.txtFolder->text(), DefaultReportFolder());
            s.txtHeader[1]->setText("Line two");
            s.optReportFormat[2]->setChecked(true);
            s.optUserPrompt[1]->setChecked(true);
            // Cancel must drop all three edits. The header and the format are checked here, the
            // format still being Printer although option 2 was selected.
            s.cmdCancel->click();
            QCOMPARE(gReportHeader[1], QString("Power Source Test System"));
            QCOMPARE(gReportFormat, ReportFormat::Printer);
        }
        {
            const OpenedAsTheMenuDoes<frmIEC_Report_setup> sOpened("frmIEC_Report_setup");
            QVERIFY(sOpened);
            frmIEC_Report_setup& s = *sOpened;
            s.txtHeader[1]->setText("Line two");
            s.optReportFormat[2]->setChecked(true);
            s.optUserPrompt[1]->setChecked(true);
            s.txtFolder->setText(tmp.filePath("does/not/exist"));
            // OK stores the option numbers as settings: format option 2 becomes WordProcessor and
            // prompt option 1 becomes Automatic.
            s.cmdOK->click();
            QCOMPARE(gReportHeader[1], QString("Line two"));
            QCOMPARE(gReportFormat, ReportFormat::WordProcessor);
            QCOMPARE(gFileNamePrompt, ReportNaming::Automatic);
            QCOMPARE(gReportFolder, tmp.filePath("does/not/exist"));  // stored as typed
        }
        // Covers both dialogs above: the missing folder brings no message when OK stores it, only
        // when the dialog is next opened.
        QVERIFY(d.shown.isEmpty());
        // The stored folder is gone: the default is proposed.
        const OpenedAsTheMenuDoes<frmIEC_Report_setup> sOpened("frmIEC_Report_setup");
        QVERIFY(sOpened);
        frmIEC_Report_setup& s = *sOpened;
        QCOMPARE(d.messages(), (QStringList{"Invalid directory selected. Destination directory\r\n"
                                            "will be set to default reports directory."}));
        QCOMPARE(s.txtFolder->text(), DefaultReportFolder());
        // The default is just a proposal in the box. The stored setting keeps the missing folder
        // while the dialog is open.
        QCOMPARE(gReportFolder, tmp.filePath("does/not/exist"));
        // An existing folder is accepted with true and shown in the cleaned form that
        // QDir::cleanPath gives.
        QVERIFY(s.setDirectoryPath(tmp.path()));
        QCOMPARE(s.txtFolder->text(), QDir::cleanPath(tmp.path()));
        if (qEnvironmentVariableIsSet("TORVIMO_KEEP_PNG")) {
            s.show();
            s.grab().save(qEnvironmentVariable("TORVIMO_KEEP_PNG") + "/report-setup.png");
        }
    }
};

// Supplies main(). The moc include after it is needed because a class with Q_OBJECT is defined in
// a .cpp file.
QTEST_MAIN(TestIecWindowFiles)
#include "tst_iecwindowfiles.moc"

#include "TransWindowFixture.h"

// The transient window's cell entries in both notations, the nominal values
// taken at Start, its program files and names reopened, and its report.
class TestTransWindowFiles : public TransWindowFixture {
    Q_OBJECT

    // The window's program saved with Save As under `name` in the test's
    // folder (a file of that name there before is gone first); its path.
    QString savedAs(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        fx->dlg->files.push_back(path);
        w->mnuFAs_Click();
        return path;
    }

private slots:
    void initTestCase() { setUpCase(); }
    void init() { setUpRow(); }
    void cleanup() { tearDownRow(); }
    // Typing into a number cell: an entry the column takes is shown in the
    // column's format; any other leaves the cell as it was. Each case runs
    // on a "." and on a "," workstation, whose notation the cells follow;
    // the nominal boxes open in it as well.
    void cellEntries_data()
    {
        QTest::addColumn<QChar>("sep");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (const QChar sep : {QChar('.'), QChar(',')}) {
            auto row = [sep](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QString(name) + " " + sep)) << sep;
            };
            row("voltage in range") << int(col::Volt) << "120" << "120.00";
            row("voltage as letters") << int(col::Volt) << "abc" << "100";
            row("voltage above the range") << int(col::Volt) << "200" << "100";
            row("negative voltage") << int(col::Volt) << "-5" << "100";
            row("time") << int(col::Time) << "0.25" << "0.250";
            row("time above the longest step") << int(col::Time) << "90001" << "0.2";
            row("frequency") << int(col::Freq) << "400" << "400.00";
            row("frequency below the source's") << int(col::Freq) << "10" << "50";
            row("repeat") << int(col::Repeat) << "7" << "7";
            row("repeat above 99") << int(col::Repeat) << "250" << "1";
            row("negative repeat") << int(col::Repeat) << "-3" << "1";
            row("repeat no whole number") << int(col::Repeat) << "2.5" << "1";
            row("start phase") << int(col::Phase) << "-90" << "-90.00";
            row("start phase beyond a turn") << int(col::Phase) << "400" << "0";
        }
    }
    void cellEntries()
    {
        QFETCH(QChar, sep);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLocale::setDefault(sep == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = sep;
        auto n = [sep](QString t) { return t.replace('.', sep); };
        open();
        QCOMPARE(w->txtVNom->text(), n("120.0"));
        QCOMPARE(w->txtFNom->text(), n("60.0"));
        setRow(1, {"VF Step", n("0.2"), "100", "50", "1", "", "0"});
        QTableWidget* g = w->grdRegs;
        g->setCurrentCell(0, column - 1);
        g->editItem(g->item(0, column - 1));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, n(typed));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(w->grid().text(1, column), n(shown));
        QVERIFY(fx->log().isEmpty());
    }

    // A relative program typed on a "," workstation, with the nominal boxes
    // as they open, sends the very transcript that the same program typed on
    // a "." workstation sends.
    void relativeRunInBothNotations()
    {
        QStringList transcripts[2];
        for (int i = 0; i < 2; ++i) {
            const QChar sep = i == 0 ? QChar('.') : QChar(',');
            QLocale::setDefault(i == 1 ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
            gDecimalChar = sep;
            auto n = [sep](QString t) { return t.replace('.', sep); };
            open();
            w->optData_Click(1);
            setRow(1, {"V Step", n("0.5"), n("50.5"), "", "0", "", ""});
            w->cmdStart_Click();
            QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" / ")));
            QCOMPARE(w->StatusBar1->text(), QString("Transient Execution completed"));
            transcripts[i] = fx->log();
            closeWindow();
            QFile::remove(frmTrans::AutosaveFile());
        }
        // 50.5 % of the 120 V nominal.
        QVERIFY2(transcripts[0].join('\n').contains("60.6"), qPrintable(transcripts[0].join(" / ")));
        QCOMPARE(transcripts[1], transcripts[0]);
    }

    // A nominal value typed for relative entries and Start pressed with the
    // focus still in the box, on a "." and a "," workstation: the run takes
    // the box as it stands, as one number (held to the source's limits as
    // on leaving the box), and sends what the same value entered before
    // sends; or it refuses the text with the box named, and nothing runs.
    // Before, "1,5" on a "." workstation ran every relative step at 0 V.
    void nominalTakenAtStart_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<int>("box");  // 0 V_nom, 1 F_nom
        QTest::addColumn<QString>("typed");     // "." written as the workstation's character, "#" the other one
        QTest::addColumn<QString>("taken");     // likewise; empty: refused
        for (QChar d : {QChar('.'), QChar(',')}) {
            const auto in = [d](QString t) { return t.replace('.', d).replace('#', d == '.' ? ',' : '.'); };
            const char* const sep = d == '.' ? "'.'" : "','";
            QTest::addRow("V_nom decimals, %s", sep) << d << 0 << in("100.0504") << in("100.05");
            QTest::addRow("V_nom exponent, %s", sep) << d << 0 << in("1.1e2") << in("110.0");
            QTest::addRow("V_nom above the range, %s", sep) << d << 0 << in("400") << in("150.0");
            QTest::addRow("V_nom other separator, %s", sep) << d << 0 << in("100#5") << QString();
            QTest::addRow("V_nom letter, %s", sep) << d << 0 << in("1OO") << QString();
            QTest::addRow("F_nom decimals, %s", sep) << d << 1 << in("50.25") << in("50.25");
            QTest::addRow("F_nom below the range, %s", sep) << d << 1 << in("5") << in("45.0");
            QTest::addRow("F_nom other separator, %s", sep) << d << 1 << in("50#5") << QString();
        }
    }
    void nominalTakenAtStart()
    {
        QFETCH(QChar, decimal);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = decimal;
        const auto n = [decimal](QString t) { return t.replace('.', decimal); };
        // The run of one relative volt and frequency step.
        const auto run = [&](const std::function<void(QLineEdit*)>& enter) {
            open();
            w->optData_Click(1);
            setRow(1, {"VF Step", n("0.5"), n("50.5"), n("110"), "0", "", ""});
            QLineEdit* b = box == 0 ? w->txtVNom : w->txtFNom;
            enter(b);
            w->cmdStart_Click();
            const QStringList log = fx->log();
            const QString shown = b->text();
            closeWindow();
            QFile::remove(frmTrans::AutosaveFile());
            return std::pair{log, shown};
        };
        const auto [log, shown] = run([&](QLineEdit* b) {
            b->setFocus();
            b->selectAll();
            QTest::keyClick(b, Qt::Key_Delete);
            QTest::keyClicks(b, typed);
        });
        const QStringList messages = fx->dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith(QString(box == 0 ? "V_nom" : "F_nom") + ": \"" + typed + "\""),
                     qPrintable(messages.first()));
            QCOMPARE(log, QStringList{});
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" / ")));
        QCOMPARE(shown, taken);
        fx->dlg->shown.clear();
        const auto [entered, enteredShown] = run([&](QLineEdit* b) { b->setText(taken); });
        QVERIFY(!log.isEmpty());
        QCOMPARE(log, entered);
        QCOMPARE(enteredShown, taken);
    }

    // The run count is saved as the whole number its box's rule takes; a
    // count with a fraction is refused, naming the box, and nothing saved.
    void runCountSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");  // empty: refused
        QTest::newRow("whole") << "7" << "7";
        QTest::newRow("exponent") << "2e1" << "20";
        QTest::newRow("half") << "2.5" << "";
        QTest::newRow("fraction") << "2.6" << "";
    }
    void runCountSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        open();
        w->txtMode->setText(typed);
        QCOMPARE(w->txtMode->text(), typed);  // never corrected as it is given
        const QString path = dir.filePath("count.tls");
        QFile::remove(path);
        fx->dlg->files.push_back(path);
        w->mnuFAs_Click();
        if (saved.isEmpty()) {
            QVERIFY(!QFile::exists(path));
            QCOMPARE(fx->dlg->messages().size(), 1);
            QVERIFY2(fx->dlg->messages().at(0).startsWith("Run count: \"" + typed + "\""),
                     qPrintable(fx->dlg->messages().at(0)));
            return;
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(f.readAll()).split("\r\n").value(5), saved);
    }

    // Save As and Open through the window; a file that cannot be read
    // leaves no file name behind, neither its own nor the one opened
    // before, so Save cannot overwrite either with the emptied list.
    void programFiles()
    {
        open();
        w->optData_Click(1);
        w->txtVNom->setText("230.0");
        w->txtComment->setText("Dips, \"quoted\", and more");
        setRow(1, {"V Srg/Sag", "0.5", "80", "", "", "", ""});
        setRow(2, {"Delay", "1", "", "", "", "", ""});
        const QString path = dir.filePath("prog.tls");
        fx->dlg->files.push_back(dir.filePath("prog"));
        w->mnuFAs_Click();
        QCOMPARE(w->CurrentFileName, path);
        closeWindow();
        open();
        QCOMPARE(w->grid().text(1, col::Type), QString("V Srg/Sag"));   // from the autosave
        fx->dlg->answers.push_back(true);
        w->mnuFNew_Click();
        QCOMPARE(w->grid().text(1, col::Type), QString("Empty"));
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(w->CurrentFileName, path);
        QCOMPARE(w->lblGrid->text(), "T&ransient List: " + path);
        QCOMPARE(w->txtComment->text(), QString("Dips, \"quoted\", and more"));
        QVERIFY(w->optData[1]->isChecked() && w->txtVNom->isEnabled());
        QCOMPARE(w->txtVNom->text(), QString("230.0"));
        QCOMPARE(w->grdRegs->horizontalHeaderItem(2)->text(), QString("Volt (%)"));
        QCOMPARE(w->grid().text(1, col::Volt), QString("80"));
        QCOMPARE(w->grid().rowType(2), 10);
        QCOMPARE(w->grid().background(2, col::Volt), UnusedCellColour);
        QCOMPARE(w->printSubtitle(), QString("Data entry mode: Relative Vnom = 230.0, Fnom = 60.0"));

        QFile cut(dir.filePath("cut.tls"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write("comment\r\n-1,\"120.0\",\"60.0\"\r\n0\r\n");
        cut.close();
        fx->dlg->files.push_back(cut.fileName());
        w->mnuFOpen_Click();
        QVERIFY(w->CurrentFileName.isEmpty());  // neither prog.tls nor cut.tls
        QCOMPARE(w->lblGrid->text(), QString("T&ransient List: <NEW>"));
        // Nor do the options the file held before its error: still relative
        // at 230.0 V.
        QVERIFY(w->optData[1]->isChecked());
        QCOMPARE(w->txtVNom->text(), QString("230.0"));
        QVERIFY(fx->dlg->messages().last().endsWith("List will be reset to empty screen."));
        QCOMPARE(w->grid().text(1, col::Type), QString("Empty"));
        QVERIFY(w->optMode[1]->isChecked());
        w->printToPdf = dir.filePath("list.pdf");
        w->mnuFPrint_Click();
        QVERIFY(QFileInfo(w->printToPdf).size() > 0);
    }

    // A waveform name typed that is not in the Waveform list ("sine" in
    // lower case) is saved as typed and comes back in its cell, and so is a
    // stored waveform of the list (a built-in shape is saved as its
    // position). A name that would change a command is not saved, and one
    // in a file is refused on opening with nothing sent.
    void waveformNamesReopened()
    {
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "sine", ""});
        setRow(2, {"V Step", "0.2", "90", "", "0", "MYWAVE", ""});
        const QString path = savedAs("waves.tls");
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join('\n')));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        QCOMPARE(lines.value(13), QByteArray("\"V Step\",\"0.2\",\"100\",\"\",\"0\",\"sine\",\"\"\r"));
        QCOMPARE(lines.value(14), QByteArray("\"V Step\",\"0.2\",\"90\",\"\",\"0\",\"MYWAVE\",\"\"\r"));
        closeWindow();
        open();  // from the autosave
        QCOMPARE(w->grid().text(1, col::Wave), QString("sine"));
        QCOMPARE(w->grid().text(2, col::Wave), QString("MYWAVE"));
        fx->dlg->answers.push_back(true);
        w->mnuFNew_Click();
        QVERIFY(w->grid().text(1, col::Wave).isEmpty());
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(w->CurrentFileName, path);
        QCOMPARE(w->grid().text(1, col::Wave), QString("sine"));
        QCOMPARE(w->grid().text(2, col::Wave), QString("MYWAVE"));

        // Not saved: a name that could not be sent, and one the file would
        // give back as a position in the list.
        for (const QString& bad : {QString("SQUARE;:OUTP 0"), QString("7")}) {
            fx->dlg->shown.clear();
            setRow(2, {"V Step", "0.2", "90", "", "0", bad, ""});
            const QString refused = dir.filePath("refused.tls");
            fx->dlg->files.push_back(refused);
            w->mnuFAs_Click();
            QVERIFY(!QFile::exists(refused));
            QCOMPARE(fx->dlg->files.size(), 1);  // no file was asked for
            fx->dlg->files.clear();
            QCOMPARE(fx->dlg->messages().size(), 1);
            QVERIFY2(fx->dlg->messages().first().startsWith("Step 2 names the waveform \"" + bad + "\", which ")
                         && fx->dlg->messages().first().endsWith(" The list is not saved."),
                     qPrintable(fx->dlg->messages().first()));
        }

        // A file naming one that could not be sent: refused, nothing sent.
        QVERIFY(f.open(QIODevice::WriteOnly));
        QList<QByteArray> edited = lines;
        edited[14] = "\"V Step\",\"0.2\",\"90\",\"\",\"0\",\"SQUARE;:OUTP 0\",\"\"\r";
        f.write(edited.join('\n'));
        f.close();
        fx->dlg->shown.clear();
        fx->clearLog();
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QVERIFY(w->CurrentFileName.isEmpty());
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY2(fx->dlg->messages().first().contains("Step 2 names the waveform \"SQUARE;:OUTP 0\", which cannot be "
                                                      "sent"),
                 qPrintable(fx->dlg->messages().first()));
        QCOMPARE(w->grid().text(1, col::Type), QString("Empty"));
        w->cmdStart_Click();
        QVERIFY2(fx->log().filter(":list:").isEmpty() && fx->log().filter("OUTP").isEmpty(),
                 qPrintable(fx->log().join('\n')));
    }

    // A program reopened after the source's catalogue changed shows the
    // waveforms it was saved with: a stored waveform by its name wherever
    // the catalogue now lists it; one the catalogue no longer holds (or an
    // older file's position beyond the list) is named to the operator, never
    // shown as another waveform or silently as none. A built-in shape keeps
    // its position, which every catalogue gives it.
    void waveformCatalogueChanged()
    {
        open();
        setRow(1, {"V Step", "0.2", "100", "", "0", "SQUARE", ""});
        setRow(2, {"V Step", "0.2", "90", "", "0", "MYWAVE", ""});
        setRow(3, {"V Step", "0.2", "80", "", "0", "CSIN", ""});
        const QString path = savedAs("catalogue.tls");
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join('\n')));
        closeWindow();

        const auto reopen = [&] {
            fx->dlg->shown.clear();
            open();  // from the autosave
            const QStringList fromAutosave = fx->dlg->messages();
            fx->dlg->answers.push_back(true);
            w->mnuFNew_Click();
            fx->dlg->shown.clear();
            fx->dlg->files.push_back(path);
            w->mnuFOpen_Click();
            QCOMPARE(w->CurrentFileName, path);
            QCOMPARE(fx->dlg->messages(), fromAutosave);
        };
        // Another waveform downloaded before it: the catalogue's fourth
        // place names it now.
        gWaveformLast = 4;
        gWaveformNames[3] = "OTHER";
        gWaveformNames[4] = "MYWAVE";
        reopen();
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join('\n')));
        QCOMPARE(w->grid().text(1, col::Wave), QString("SQUARE"));
        QCOMPARE(w->grid().text(2, col::Wave), QString("MYWAVE"));
        QCOMPARE(w->grid().text(3, col::Wave), QString("CSIN"));
        closeWindow();

        // Deleted from the source: named, and the step keeps its name.
        gWaveformNames[4].clear();
        reopen();
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY2(fx->dlg->messages().first().startsWith(
                     "The source's waveform catalogue does not hold the waveform of:\r\nStep 2: \"MYWAVE\"\r\n"),
                 qPrintable(fx->dlg->messages().first()));
        QCOMPARE(w->grid().text(2, col::Wave), QString("MYWAVE"));
        closeWindow();

        // An older file keeps a stored waveform as its position: one beyond
        // the catalogue is named as that position.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        lines[14] = "\"V Step\",\"0.2\",\"90\",\"\",\"0\",\"7\",\"\"\r";
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n'));
        f.close();
        gWaveformNames[4] = "MYWAVE";
        fx->dlg->shown.clear();
        open();
        fx->dlg->shown.clear();
        fx->dlg->files.push_back(path);
        w->mnuFOpen_Click();
        QCOMPARE(fx->dlg->messages().size(), 1);
        QVERIFY2(fx->dlg->messages().first().contains(
                     "\r\nStep 2: waveform 7 of the Waveform list the file was saved with\r\n"),
                 qPrintable(fx->dlg->messages().first()));
        QVERIFY(w->grid().text(2, col::Wave).isEmpty());
    }

    // The report's header carries the comment at the left and the page
    // number at the right, the footer the list's name and the page number:
    // a comment or a name too long for the room before the page number is
    // wrapped, never printed under it, and every word stays on the paper.
    void longReportTextsWrapBeforeThePageNumber_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("listName");
        const QString longComment = "Dips to 80 percent of nominal on all three phases and recovery, run after the "
                                    "warm-up of the EUT with the load bank at full current and the scope on channel C";
        const QString longName = "/home/bench/transient programs/avionics/DO-160 section 16 power input/category "
                                 "A/normal surges and dips of the ac bus.tls";
        QTest::newRow("long comment") << longComment << "/lists/dips.tls";
        QTest::newRow("long list name") << "Dips" << longName;
        QTest::newRow("name without spaces") << "Dips" << "/" + QString("programs_").repeated(12) + ".tls";
    }
    void longReportTextsWrapBeforeThePageNumber()
    {
        QFETCH(QString, comment);
        QFETCH(QString, listName);
        open();
        setRow(1, kEveryType[1]);
        setRow(2, kEveryType[4]);
        w->txtComment->setText(comment);
        w->lblGrid->setText("T&ransient List: " + listName);
        w->printToPdf = dir.filePath("report.pdf");
        QFile::remove(w->printToPdf);
        w->mnuFPrint_Click();
        QVERIFY2(fx->dlg->messages().isEmpty(), qPrintable(fx->dlg->messages().join(" / ")));

        PrintedDocument doc;
        QVERIFY(doc.read(w->printToPdf));
        QCOMPARE(doc.pages.size(), 1);
        QCOMPARE(doc.pageFaults(PrintableMargin), QString());
        // Read without the page numbers and the breaks of the wrapped lines,
        // the page holds the whole comment and the whole name.
        const QStringList lines = doc.pages.first().lines();
        QCOMPARE(lines.filter("Page #1").size(), 2);
        QString text = lines.join(QString());
        text.remove("Page #1").remove(' ');
        auto squeezed = [](QString t) { return t.remove(' '); };
        QVERIFY2(text.startsWith(squeezed(comment + "Norvane Data entry mode: Absolute")), qPrintable(text));
        QVERIFY2(text.contains(squeezed("Transient List: " + listName + "Printed on: ")), qPrintable(text));
    }
};

QTEST_MAIN(TestTransWindowFiles)
#include "tst_transwindowfiles.moc"

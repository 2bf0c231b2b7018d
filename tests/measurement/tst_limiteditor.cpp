// The harmonic limit editor: opening a limit file, edits and the changed
// flag, activation, saving (also when it fails), Save As, Clear all,
// closing with edits, an invalid file, and printing.
#include "MeasTestSupport.h"
#include <platform/PrintCancelBox.h>
#include <measurement/MeasurementState.h>
#include <platform/NumberText.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmLimitEdit.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <support/OpenAsTheMenuDoes.h>
#include <support/PrintedPages.h>
#include <support/ScriptedDialogs.h>
#include <QtTest>

using namespace meas;
using namespace meastest;

namespace {
QString fixture(const char* name) { return QFINDTESTDATA(QString("fixtures/") + name); }
QString dec(const char* text) { return QString::fromLatin1(text).replace('.', decimalChar()); }
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Types the value into a row's value cell as the operator would.
void typeValue(frmLimitEdit& w, int harmonic, const QString& text) { w.grdLimits->item(harmonic - 1, 1)->setText(text); }
}  // namespace

class TestLimitEditor : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ScriptedDialogs> dlg;
    std::unique_ptr<QTemporaryDir> dir;
    QPointer<frmLimitEdit> w;

    // The editor as its opener brings it up (every window the registry
    // opened before closed first), active.
    static frmLimitEdit* openEditor() { return OpenFreshAsTheMenuDoes<frmLimitEdit>("frmLimitEdit"); }

    // A copy of a fixture in the test's folder, opened in the editor.
    QString openCopy(frmLimitEdit& editor, const char* name)
    {
        const QString path = dir->filePath(name);
        QFile::remove(path);
        QFile::copy(fixture(name), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dlg->files.push_back(path);
        editor.mnuOpen_Click();
        return path;
    }

private slots:
    void initTestCase() { RegisterMeasurementWindows(); }

    // Each test starts with the editor as its opener brings it up, fresh.
    void init()
    {
        setProgramDefaults();
        dlg = std::make_unique<ScriptedDialogs>();
        dir = std::make_unique<QTemporaryDir>();
        gHarmLimitSet = HarmonicLimitSet{};
        gHarmLimitFile.clear();
        w = openEditor();
        QVERIFY2(w, "the limit editor does not open through its opener");
    }
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        flushDeletes();
        dlg.reset();
    }

    void opensAFile()
    {
        QCOMPARE(w->windowTitle(), QString("Harmonic Limit Editor"));
        const QString path = openCopy(*w, "limits.hlm");
        QCOMPARE(dlg->shown.first().file.title, QString("Open Harmonic Limit File..."));
        QCOMPARE(dlg->shown.first().file.filter, QString("Harmonic Limits (*.hlm)|*.HLM|All Files (*.*)|*.*"));
        QCOMPARE(gHarmLimitFile, path);
        QCOMPARE(w->txtComment->text(), QString("IEC class A, 230 V"));
        QVERIFY(w->optParam[0]->isChecked());
        QCOMPARE(w->typeBox(2)->currentText(), QString("Percent of Fund."));
        QCOMPARE(w->grdLimits->item(2, 1)->text(), dec("5.000"));
        QCOMPARE(w->typeBox(49)->currentText(), QString("Percent of Fund * PF"));
        QCOMPARE(w->typeBox(0)->currentText(), QString("None"));
        QVERIFY(!w->changed());
        QVERIFY(dlg->messages().isEmpty());
    }

    void editsSurviveActivation()
    {
        openCopy(*w, "limits.hlm");
        typeValue(*w, 3, dec("7.5"));
        w->typeBox(3)->setCurrentIndex(1);  // harmonic 4: absolute
        QVERIFY(w->changed());
        QCOMPARE(gHarmLimitSet.values[3], 7.5f);
        QCOMPARE(gHarmLimitSet.types[4], LimitType::Absolute);
        // Becoming active again (after another window, a box) keeps the edits.
        w->Form_Activate();
        QCOMPARE(w->grdLimits->item(2, 1)->text(), dec("7.500"));  // as the grid shows a value
        QCOMPARE(gHarmLimitSet.values[3], 7.5f);
        QCOMPARE(w->typeBox(3)->currentIndex(), 1);
        QVERIFY(w->changed());
    }

    void activationShowsTheFileWithoutEdits()
    {
        const QString path = openCopy(*w, "limits.hlm");
        QVERIFY(writeFile(path, "\"changed on disk\"\r\n1\r\n9,1,3\r\n"));
        w->Form_Activate();
        QCOMPARE(w->txtComment->text(), QString("changed on disk"));
        QVERIFY(w->optParam[1]->isChecked());
        QCOMPARE(w->typeBox(8)->currentIndex(), 1);
        QCOMPARE(w->typeBox(2)->currentIndex(), 0);
        // The comment alone is no edit.
        w->txtComment->setText("x");
        QVERIFY(!w->changed());
        // Nothing read yet: activation shows the set and asks nothing.
        gHarmLimitFile.clear();
        w = openEditor();
        QVERIFY(w);
        w->Form_Activate();
        QVERIFY(dlg->messages().isEmpty());
    }

    void saveWritesTheFileReadLast()
    {
        const QString path = openCopy(*w, "limits.hlm");
        typeValue(*w, 3, dec("4.5"));
        w->optParam[1]->click();
        w->txtComment->setText("abc");
        w->mnuSave_Click();
        QVERIFY(!w->changed());
        QCOMPARE(QString::fromUtf8(readFile(path)).split("\r\n").mid(0, 3),
                 (QStringList{"\"abc\"", "1", "3,2,4.5"}));
    }

    void failedSaveKeepsTheChangedFlag()
    {
        openCopy(*w, "limits.hlm");
        typeValue(*w, 5, dec("9"));
        // The file's folder is gone: the save fails and says why.
        gHarmLimitFile = dir->filePath("gone/limits.hlm");
        w->mnuSave_Click();
        QCOMPARE(dlg->messages().size(), 1);
        QCOMPARE(dlg->shown.last().icon, MsgIcon::Exclamation);
        QVERIFY(w->changed());
        // Saving before any file was read goes to an empty name: it fails the same way.
        gHarmLimitFile.clear();
        w->mnuSave_Click();
        QCOMPARE(dlg->messages().size(), 2);
        QVERIFY(w->changed());
    }

    void saveAs()
    {
        const QString read = openCopy(*w, "limits.hlm");
        dlg->files.push_back(dir->filePath("copy"));
        w->mnuSaveAs_Click();
        QCOMPARE(dlg->shown.last().file.title, QString("Save Harmonic Limit File..."));
        QCOMPARE(readFile(dir->filePath("copy.hlm")), readFile(fixture("limits.hlm")));
        QCOMPARE(gHarmLimitFile, read);  // Save still writes the file read last
        // No to the overwrite question leaves the file alone.
        typeValue(*w, 2, dec("1"));
        dlg->files.push_back(dir->filePath("copy.hlm"));
        dlg->answers.push_back(false);
        w->mnuSaveAs_Click();
        QCOMPARE(dlg->shown.last().text, QString("File specified already exists.\r\nDo you want to overwrite this file?"));
        QCOMPARE(readFile(dir->filePath("copy.hlm")), readFile(fixture("limits.hlm")));
        QVERIFY(w->changed());
    }

    void clearAll()
    {
        openCopy(*w, "limits.hlm");
        w->mnuClearAll_Click();  // No
        QCOMPARE(dlg->shown.last().text, QString("Are your sure you want to clear all limit values?"));
        QCOMPARE(gHarmLimitSet.types[3], LimitType::PercentOfFundamental);
        dlg->answers.push_back(true);
        w->mnuClearAll_Click();
        for (int n = 0; n <= 50; ++n)
            QCOMPARE(gHarmLimitSet.types[size_t(n)], LimitType::None);
        QCOMPARE(w->typeBox(2)->currentIndex(), 0);
        QCOMPARE(w->grdLimits->item(2, 1)->text(), dec("0.000"));
        // The cleared set is not put back by the next activation.
        w->Form_Activate();
        QCOMPARE(gHarmLimitSet.types[3], LimitType::None);
    }

    void badEntryKeepsTheValue()
    {
        openCopy(*w, "limits.hlm");
        typeValue(*w, 3, "five");
        QCOMPARE(dlg->messages().size(), 1);
        QCOMPARE(gHarmLimitSet.values[3], 5.f);
        QCOMPARE(w->grdLimits->item(2, 1)->text(), dec("5.000"));
        QVERIFY(!w->changed());
    }

    void invalidFile()
    {
        openCopy(*w, "limits.hlm");
        const QString good = gHarmLimitFile;
        openCopy(*w, "limits_bad.hlm");
        const QStringList m = dlg->messages();
        QCOMPARE(m.size(), 2);
        QCOMPARE(m.last(), QString("Select limit file is invalid."));
        QCOMPARE(dlg->shown.last().icon, MsgIcon::Exclamation);
        // Neither the grid nor the set took anything of the bad file.
        QCOMPARE(gHarmLimitFile, good);
        QCOMPARE(gHarmLimitSet.comment, QString("IEC class A, 230 V"));
        QCOMPARE(gHarmLimitSet.types[5], LimitType::PercentOfFundamental);
        QCOMPARE(w->txtComment->text(), QString("IEC class A, 230 V"));
    }

    void closingWithEdits()
    {
                openCopy(*w, "limits.hlm");
        typeValue(*w, 3, dec("2"));
        // Yes, but the save fails: the window stays with its edits.
        gHarmLimitFile = dir->filePath("gone/x.hlm");
        dlg->answers.push_back(true);
        QVERIFY(!w->close());
        QCOMPARE(dlg->shown.last().kind, QString("message"));
        QVERIFY(w && w->changed());
        // No: the window goes without saving.
        QVERIFY(w->close());
        QCOMPARE(dlg->shown.last().text,
                 QString("Changes made to the limit file\r\nhave not been saved yet.\r\nDo you want to save them\r\n"
                         "before closing this form ?"));
        flushDeletes();
        QVERIFY(w.isNull());
    }

    // The operator may change the height only.
    void widthIsHeld()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->resize(700, 640);
        QCOMPARE(w->width(), frmLimitEdit::EditorWidth);
        QCOMPARE(w->height(), 640);
    }

    void prints()
    {
        const QString path = openCopy(*w, "limits.hlm");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir->filePath("limits.pdf"));
        QList<meas::PrintedPage> pages;
        QCOMPARE(w->PrintLimits(printer, &pages), QString());
        QVERIFY(!pages.isEmpty());
        QCOMPARE(PrintCancelBox::lastText(), QString("Printing Limits - Click Cancel to quit"));
        QCOMPARE(pages[0].header.value(0), QString(" | Harmonic Limit File Editor | Page #1"));
        QCOMPARE(pages[0].header.value(1), QString("Norvane |  | "));
        QCOMPARE(pages[0].footer.value(0), "Limits applied = " + path + " |  | Page #1");
        QCOMPARE(pages.last().lastRow, 49);
        QCOMPARE(printer.docName(), QString("Torvimo Harmonic Limits Definition"));
        QVERIFY(QFileInfo(dir->filePath("limits.pdf")).size() > 1000);
        const QString shots = qEnvironmentVariable("TORVIMO_SHOT_DIR");
        if (!shots.isEmpty())
            w->grab().save(shots + "/frmLimitEdit.png");
    }

    // A limit file with a long name: the footer's name is wrapped before the
    // right-aligned page number, never under it or off the paper.
    void longFileNameStaysOnThePaper()
    {
        const QString path =
            dir->filePath("harmonic limits of the avionics current draw category A, all phases, issue 7.hlm");
        QVERIFY(path.size() >= 96);
        QVERIFY(QFile::copy(fixture("limits.hlm"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dlg->files.push_back(path);
        w->mnuOpen_Click();
        QCOMPARE(gHarmLimitFile, path);
        const QString pdf = dir->filePath("limits.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QCOMPARE(w->PrintLimits(printer), QString());

        PrintedDocument doc;
        QVERIFY(doc.read(pdf));
        QVERIFY(!doc.pages.isEmpty());
        QCOMPARE(doc.pageFaults(18), QString());
        for (int i = 0; i < doc.pages.size(); ++i) {
            const QStringList lines = doc.pages.at(i).lines();
            const int footer = int(lines.indexOf(QRegularExpression("^Limits applied = .*")));
            QVERIFY2(footer > 0, qPrintable(lines.join('\n')));
            const QString page = QString(" Page #%1").arg(i + 1);
            QVERIFY2(lines.at(footer).endsWith(page), qPrintable(lines.at(footer)));
            // The name reads whole across the wrapped lines.
            QString name = lines.at(footer).chopped(page.size()).mid(17);
            for (int l = footer + 1; l < lines.size() && !lines.at(l).startsWith("Printed on: "); ++l)
                name += ' ' + lines.at(l);
            QCOMPARE(name.remove(' '), QString(path).remove(' '));
        }
    }
};

QTEST_MAIN(TestLimitEditor)
#include "tst_limiteditor.moc"

// The data-log settings dialog: what it shows, what "Close" stores (file
// extensions, intervals, the harmonic phases), a missing file name, Cancel
// and the close box, and the file dialog.
#include "MeasTestSupport.h"
#include <measurement/LoggerSettings.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmLogger.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScriptedDialogs.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace meas;
using namespace meastest;

// Drives the data-log settings dialog through its own widgets and handlers and checks what reaches
// the global settings. Before each test and data row, init fills gLogSettings with two unlike
// records, standard at 0 and harmonic at 1, and resets the flags the dialog reads. A test changes
// globals if it needs to, opens a fresh frmLogger by name, edits boxes, then calls a handler such
// as cmdOk_Click and compares widgets, gLogSettings and gDialogResult. Messages and file choices
// go through dlg, which must exist before the dialog opens and is dropped only after cleanup has
// closed the windows.
class TestLogger : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedDialogs> dlg;

private slots:
    void init()
    {
        // Pins the default locale, so number text that goes through QLocale reads the same on
        // every machine.
        QLocale::setDefault(QLocale::c());
        ResetSourceStateForTests();
        // A new object for each test starts with an empty shown list; the checks for exactly one
        // message, or none, count on that.
        dlg = std::make_unique<ScriptedDialogs>();
        // Runs before the assignments below so that they have the last word. Mode, Stamp and Phase
        // of record 0 are not assigned here, yet tests expect Overwrite, DateTime and all three
        // phases from this starting state.
        setProgramDefaults();
        gLogSettings[0].FileName = "meas.txt";
        gLogSettings[0].Comment = "standard";
        gLogSettings[0].Interval = 10;
        gLogSettings[1].FileName = "harm.txt";
        gLogSettings[1].Comment = "harmonic";
        gLogSettings[1].Interval = 30;
        gLogSettings[1].Mode = LogFileMode::Append;
        gLogSettings[1].Stamp = LogStamp::DayCount;
        // An uneven pattern: a dialog that ignored the record, or filled the boxes in the wrong
        // order by one place, would not show on, off, on.
        gLogSettings[1].Phase = {true, false, true};
        gLogSettings[1].Enabled = false;
        // Three-phase mode with this limit is the case in which the phase boxes can be used;
        // singlePhaseRecordsPhaseAOnly overrides both values.
        gThreePhase = PhaseMode::Three;
        gPhaseLimit = 120;
        gDialogResult = false;  // no answer yet
        // Must come before any test opens the dialog, because the tests ask for it by the name
        // "frmLogger".
        RegisterMeasurementWindows();
    }
    // Qt Test runs this after a failed test too, so a dialog left open by an early return does not
    // leak into the next one.
    void cleanup()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        dlg.reset();
    }

    void showsBothRecords();
    void extensions_data();
    void extensions();
    void intervals_data();
    void intervals();
    void storesOnClose();
    void withoutTheAdvancedOption();
    void singlePhaseRecordsPhaseAOnly();
    void missingFileName();
    void cancelAndCloseBox();
    void browse();
};

// The option buttons lie in pairs, two per record, at index 2 * record + choice. For modes the
// choice is 0 for overwrite and 1 for append; for stamps it is 0 for DayCount and 1 for DateTime.
// Record 1 with Append and DayCount therefore checks optMode[3] and optStamp[2].
void TestLogger::showsBothRecords()
{
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    // On failure the macro returns from the test, so the null pointer is never dereferenced below.
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    QCOMPARE(d.windowTitle(), QString("Data File Setup"));
    QCOMPARE(d.txtLog[0]->text(), QString("meas.txt"));
    QCOMPARE(d.txtComment[1]->text(), QString("harmonic"));
    QCOMPARE(d.txtIntvl[0]->text(), QString("10"));
    QCOMPARE(d.txtIntvl[1]->text(), QString("30"));
    QVERIFY(d.optMode[0]->isChecked());   // standard: overwrite
    QVERIFY(d.optMode[3]->isChecked());   // harmonic: append
    QVERIFY(d.optStamp[1]->isChecked());  // standard: ASCII
    QVERIFY(d.optStamp[2]->isChecked());  // harmonic: serial
    QVERIFY(d.chkPhase[0]->isChecked() && !d.chkPhase[1]->isChecked() && d.chkPhase[2]->isChecked());
    QVERIFY(!d.chkHmPhs->isChecked());
    QVERIFY(d.fraPhase->isEnabled());
    // isHidden looks at the frame's own state, whereas isVisible would also need the dialog to be
    // on screen.
    QVERIFY(!d.fraLogger[1]->isHidden());
    // The height with the harmonic frame in place; without the frame, withoutTheAdvancedOption
    // expects 2850, which is 2160 less.
    QCOMPARE(d.designHeightTwips(), 5010);
}

void TestLogger::extensions_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("stored");
    QTest::newRow("no dot, TAB") << "log" << QChar('\t') << "log.txt";
    QTest::newRow("no dot, comma") << "log" << QChar(',') << "log.csv";
    QTest::newRow("own extension") << "data.old" << QChar('\t') << "data.old";
    // The dot in the folder run.2 is enough for the name to be kept, so log gets no .txt although
    // its last part has no dot.
    QTest::newRow("dot in a folder") << "/tmp/run.2/log" << QChar('\t') << "/tmp/run.2/log";
}

void TestLogger::extensions()
{
    QFETCH(QString, typed);
    QFETCH(QChar, separator);
    QFETCH(QString, stored);
    // Set before opening, so the same separator holds both when the dialog loads and when Close
    // picks the extension.
    gFieldSeparator = separator;
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    d.txtLog[0]->setText(typed);
    d.cmdOk_Click();
    // The completed name goes back into the box as well as into the record. Reading the box here
    // relies on the dialog object outliving cmdOk_Click.
    QCOMPARE(d.txtLog[0]->text(), stored);
    QCOMPARE(gLogSettings[0].FileName, stored);
    QVERIFY(gDialogResult);
}

// An interval is whole seconds in range, or refused at Close with a message
// naming its box: the dialog stays open and nothing is stored.
void TestLogger::intervals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("typed");
    // No accepted interval is negative, so -1 is free to mark a refusal.
    QTest::addColumn<int>("stored");  // -1: refused
    QTest::newRow("standard 0") << 0 << "0" << -1;
    QTest::newRow("standard 5000") << 0 << "5000" << -1;
    QTest::newRow("standard letters") << 0 << "abc" << -1;
    // A fraction is refused rather than rounded, while 2e1 below passes because its value is the
    // whole number 20.
    QTest::newRow("standard 2.5") << 0 << "2.5" << -1;
    QTest::newRow("standard 1,5") << 0 << "1,5" << -1;
    QTest::newRow("standard 3600") << 0 << "3600" << 3600;
    QTest::newRow("standard +7") << 0 << "+7" << 7;
    QTest::newRow("standard 2e1") << 0 << "2e1" << 20;
    QTest::newRow("harmonic 75") << 1 << "75" << -1;
    QTest::newRow("harmonic -3") << 1 << "-3" << -1;
    QTest::newRow("harmonic letters") << 1 << "abc" << -1;
    // Zero is accepted for harmonic data but refused for the standard interval, so the two boxes
    // have different lower bounds.
    QTest::newRow("harmonic 0") << 1 << "0" << 0;
}

void TestLogger::intervals()
{
    QFETCH(int, index);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // Taken before the dialog opens: 10 for record 0 or 30 for record 1, the value a refusal must
    // leave in place.
    const int before = gLogSettings[size_t(index)].Interval;
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    // The box needs a shown window to take the focus, and the later isVisible check would mean
    // nothing on a dialog that was never shown.
    d.show();
    // Typed, and Close pressed with the focus still in the box.
    QLineEdit* box = d.txtIntvl[size_t(index)];
    box->setFocus();
    // The old text must go first, or typing 7 into a box holding 10 would give a longer number.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), typed);  // as typed until it is taken
    // Calling the handler directly moves no focus, so no focus-out event takes the text first and
    // Close itself has to read it.
    d.cmdOk_Click();
    if (stored < 0) {
        QCOMPARE(dlg->shown.size(), 1);
        QVERIFY2(dlg->shown[0].text.startsWith(index == 0 ? "Standard measurement interval: \""
                                                          : "Harmonic data interval: \""),
                 qPrintable(dlg->shown[0].text));
        QVERIFY(d.isVisible());
        QCOMPARE(gLogSettings[size_t(index)].Interval, before);
        // A refusal also puts the stored value back in the box: after 5000 is refused, the
        // standard box shows 10 again.
        QCOMPARE(d.txtIntvl[size_t(index)]->text(), QString::number(before));
        return;
    }
    QVERIFY(dlg->shown.isEmpty());
    // The box shows the plain form of the accepted number, so +7 becomes 7 and 2e1 becomes 20.
    QCOMPARE(d.txtIntvl[size_t(index)]->text(), QString::number(stored));
    QCOMPARE(gLogSettings[size_t(index)].Interval, stored);
}

// Each choice is set to the opposite of its starting value, so a field that Close failed to store
// would keep the old value and fail its comparison.
void TestLogger::storesOnClose()
{
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    d.txtComment[0]->setText("bench 4");
    d.optMode[1]->setChecked(true);
    d.optStamp[0]->setChecked(true);
    d.optMode[2]->setChecked(true);
    d.optStamp[3]->setChecked(true);
    d.chkPhase[1]->setChecked(true);
    d.chkPhase[2]->setChecked(false);
    d.chkHmPhs->setChecked(true);
    d.cmdOk_Click();
    QVERIFY(gDialogResult);
    QCOMPARE(gLogSettings[0].Comment, QString("bench 4"));
    QCOMPARE(gLogSettings[0].Mode, LogFileMode::Append);
    QCOMPARE(gLogSettings[0].Stamp, LogStamp::DayCount);
    QCOMPARE(gLogSettings[1].Mode, LogFileMode::Overwrite);
    QCOMPARE(gLogSettings[1].Stamp, LogStamp::DateTime);
    // The outer parentheses keep the commas inside the braces from being read as extra macro
    // arguments.
    QCOMPARE(gLogSettings[1].Phase, (std::array<bool, 3>{true, true, false}));
    QCOMPARE(gLogSettings[1].Enabled, true);
    // The standard window's own fields are not the dialog's.
    QCOMPARE(gLogSettings[0].Phase, (std::array<bool, 3>{true, true, true}));

    // Opening and confirming without changes rewrites the same values.
    const auto before = gLogSettings;
    // The second dialog loads from the records just stored, so a difference between loading and
    // storing would show up as a changed field.
    const QPointer<frmLogger> againDialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(againDialog, "the data-log settings open through their menu's opener");
    frmLogger& again = *againDialog;
    again.cmdOk_Click();
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(gLogSettings[size_t(r)].FileName, before[size_t(r)].FileName);
        QCOMPARE(gLogSettings[size_t(r)].Phase, before[size_t(r)].Phase);
        QCOMPARE(gLogSettings[size_t(r)].Mode, before[size_t(r)].Mode);
        QCOMPARE(gLogSettings[size_t(r)].Interval, before[size_t(r)].Interval);
    }
}

// Close stores record 1 even while its frame is hidden. Name, interval and mode come through
// unchanged, but the phases go from on, off, on to on, off, off, and Enabled turns from false to
// true.
void TestLogger::withoutTheAdvancedOption()
{
    gOptions[Option::Advanced] = false;
    gLogSettings[1].Enabled = false;
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    QVERIFY(d.fraLogger[1]->isHidden());
    QCOMPARE(d.designHeightTwips(), 2850);
    d.cmdOk_Click();
    // The hidden boxes still store record 1, the phase boxes as designed.
    QCOMPARE(gLogSettings[1].FileName, QString("harm.txt"));
    QCOMPARE(gLogSettings[1].Interval, 30);
    QCOMPARE(gLogSettings[1].Mode, LogFileMode::Append);
    QCOMPARE(gLogSettings[1].Phase, (std::array<bool, 3>{true, false, false}));
    QCOMPARE(gLogSettings[1].Enabled, true);
}

// Record 1 starts with its third phase on, yet the dialog opens with that box cleared and disabled
// choices, and Close stores phase A alone.
void TestLogger::singlePhaseRecordsPhaseAOnly()
{
    gThreePhase = PhaseMode::Single;
    gPhaseLimit = 180;  // split-phase unit in single-phase mode
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    QVERIFY(!d.fraPhase->isEnabled());
    QVERIFY(!d.chkPhase[1]->isEnabled());
    QVERIFY(!d.chkPhase[2]->isChecked());
    d.cmdOk_Click();
    QCOMPARE(gLogSettings[1].Phase, (std::array<bool, 3>{true, false, false}));
}

// Both names are checked before anything is stored. The first block clears the name of record 0
// and the second that of record 1, which shows that a valid record 0 is not written ahead of a
// refused record 1.
void TestLogger::missingFileName()
{
    {
        const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
        QVERIFY2(dialog, "the data-log settings open through their menu's opener");
        frmLogger& d = *dialog;
        // Shown explicitly so that isVisible after Close proves the dialog stayed open.
        d.show();
        d.txtLog[0]->clear();
        d.optMode[1]->setChecked(true);
        d.optStamp[0]->setChecked(true);
        d.txtComment[0]->setText("not stored");
        d.cmdOk_Click();
        QCOMPARE(dlg->messages(), QStringList{"Data file must be specified."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Information);
        QCOMPARE(dlg->shown[0].caption, QString("Torvimo"));
        QVERIFY(d.isVisible());  // stays open
        QVERIFY(!gDialogResult);
        // A refused Close stores nothing: the mode and stamp of record 0
        // stay as they were too.
        QCOMPARE(gLogSettings[0].Mode, LogFileMode::Overwrite);
        QCOMPARE(gLogSettings[0].Stamp, LogStamp::DateTime);
        QCOMPARE(gLogSettings[0].Comment, QString("standard"));
        QCOMPARE(gLogSettings[0].FileName, QString("meas.txt"));
    }
    {
        const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
        QVERIFY2(dialog, "the data-log settings open through their menu's opener");
        frmLogger& d = *dialog;
        d.txtLog[0]->setText("new");
        d.txtLog[1]->clear();
        d.optMode[2]->setChecked(true);
        d.txtIntvl[1]->setText("7");
        d.cmdOk_Click();
        // Record 1's name is missing: record 0 is not stored either, and
        // record 1 keeps its mode and interval.
        QCOMPARE(gLogSettings[0].FileName, QString("meas.txt"));
        // The box still reads new, not new.txt: a refused Close does not complete the other
        // record's name either.
        QCOMPARE(d.txtLog[0]->text(), QString("new"));
        QCOMPARE(gLogSettings[1].Mode, LogFileMode::Append);
        QCOMPARE(gLogSettings[1].Interval, 30);
        QCOMPARE(gLogSettings[1].FileName, QString("harm.txt"));
    }
}

// Both ways out discard the edits, but they treat gDialogResult differently: Cancel sets it to
// false, while the close box does not touch it.
void TestLogger::cancelAndCloseBox()
{
    {
        gDialogResult = true;  // an earlier answer, which Cancel clears
        const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
        QVERIFY2(dialog, "the data-log settings open through their menu's opener");
        frmLogger& d = *dialog;
        d.txtLog[0]->setText("other.txt");
        d.cmdCancel_Click();
        QVERIFY(!gDialogResult);
        QCOMPARE(gLogSettings[0].FileName, QString("meas.txt"));
    }
    // Both earlier answers are needed, since with false alone a close box that cleared the answer
    // would pass unnoticed.
    for (const bool before : {false, true}) {  // the close box leaves the answer as it was
        gDialogResult = before;
        const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
        QVERIFY2(dialog, "the data-log settings open through their menu's opener");
        frmLogger& d = *dialog;
        d.show();
        d.txtLog[0]->setText("other.txt");
        // Goes through the widget's close event, as the title bar's close box does, and not
        // through cmdCancel_Click.
        d.close();
        QCOMPARE(gDialogResult, before);
        QCOMPARE(gLogSettings[0].FileName, QString("meas.txt"));
    }
}

void TestLogger::browse()
{
    const QPointer<frmLogger> dialog = OpenFreshAsTheMenuDoes<frmLogger>("frmLogger");
    QVERIFY2(dialog, "the data-log settings open through their menu's opener");
    frmLogger& d = *dialog;
    // Queues a single answer: the first browse uses it up, and the second finds none left and
    // counts as cancelled.
    dlg->files.push_back(QString("/data/chosen.csv"));
    d.cmdBrowse[1]->click();
    QCOMPARE(dlg->shown.size(), 1);
    // Refers into the shown list, so it is read before the second browse, which may add an entry
    // and move the elements.
    const auto& f = dlg->shown[0].file;
    QCOMPARE(f.title, QString("Select Data Logging File"));
    // The file dialog starts from the name of the record whose button was clicked, here record 1.
    QCOMPARE(f.fileName, QString("harm.txt"));
    QCOMPARE(f.filter, QString("Tab Delimited Data (*.txt)|*.TXT|CSV Data (*.csv)|*.CSV|All Files (*.*)|*.*"));
    QCOMPARE(f.filterIndex, 1);
    QCOMPARE(d.txtLog[1]->text(), QString("/data/chosen.csv"));
    d.cmdBrowse[0]->click();  // cancelled: the box keeps its name
    QCOMPARE(d.txtLog[0]->text(), QString("meas.txt"));
}

// Supplies main with an application object for the widgets. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLogger)
#include "tst_logger.moc"

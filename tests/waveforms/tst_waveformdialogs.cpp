/*
 * Drives the point editor, the standard shapes and the oscilloscope model dialogs, each opened
 * through a click handler of the arbitrary waveform window. Every test opens its dialog through
 * one shared helper, works its boxes and handlers, and mostly ends by looking at the globals the
 * dialogs write: gWaveData, gDialogResult, gScopeModel and gScopeAddress. init refills the
 * waveform before each test, and cleanup closes the windows before the emulated scope goes away.
 * Message boxes, bus calls and status texts are recorded, so the tests can compare their wording,
 * order and number.
 */
#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <support/OpenAsTheMenuDoes.h>
#include <support/ScopeEmulator.h>
#include <waveforms/WaveformWindows.h>
#include <waveforms/frmArb.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include "WaveformWindowFixture.h"
#include <cmath>

namespace {
const double Pi = 4 * std::atan(1.0);
const float Peak = float(std::sqrt(2.0) * 150.0);

void fillSine()
{
    // One period of a sine at 0.9 of full scale fills the first 1024 points. The 0.25 behind it is
    // a marker: a dialog that writes beyond the period changes it.
    for (int j = 0; j < 4096; ++j)
        gWaveData[j] = j < 1024 ? float(std::sin(2 * Pi * j / 1024) * 0.9) : 0.25f;
}

void enter(QLineEdit* box, const QString& text)
{
    // setText alone does not emit editingFinished, so the signal is sent by hand to set off the
    // check that leaving the box would. This also reaches a disabled box, which could take no
    // typing.
    box->setText(text);
    emit box->editingFinished();
}
}

// The waveform windows' dialogs: point editor, standard shapes and the
// oscilloscope model.
class TestWaveformDialogs : public QObject, WaveformWindowFixture {
    Q_OBJECT

    QStringList status;
    // Set by the tests that need a scope on the bus, and null in the others. As a member it
    // outlives the test's body, until cleanup has closed the dialogs.
    std::unique_ptr<ScopeEmulator> scope;

    // The dialog `open` brings up over the arbitrary waveform window, that
    // window opened as its menu item does (the windows opened before closed
    // and gone first); nullptr when either does not open so. What the
    // window's status bar says from then on is recorded in `status`.
    template <class D>
    D* openFromTheWaveformWindow(void (frmArb::*open)())
    {
        RegisterWaveformWindows();
        // Windows of an earlier opening go first, so the search below cannot find an old dialog.
        // Pointers into those windows must not be used after this.
        if (!CloseWindowsTheRegistryOpened())
            return nullptr;
        frmArb* arb = OpenAsTheMenuDoes<frmArb>("frmArb");
        if (!arb || !OpenedByRegistry(arb))
            return nullptr;
        status.clear();
        // Connected before open is called, since the dialog's loading texts come during that call.
        // A status bar also emits an empty text when its message is cleared; those are left out so
        // that the list holds just the readable ones.
        connect(arb->StatusBar1, &QStatusBar::messageChanged, this, [this](const QString& s) {
            if (!s.isEmpty())
                status << s;
        });
        (arb->*open)();
        // open returns nothing, so the dialog is looked for among the top-level windows: the right
        // class, visible, and a child of this waveform window. This relies on the call coming back
        // while the dialog is still open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->parentWidget() == arb)
                return d;
        return nullptr;
    }
    // The point editor as the window's Edit opens it.
    frmEdit* openEditor() { return openFromTheWaveformWindow<frmEdit>(&frmArb::cmdEdit_Click); }
    // The standard shapes as the window's Library opens them.
    frmLibrary* openLibrary() { return openFromTheWaveformWindow<frmLibrary>(&frmArb::cmdLibrary_Click); }
    // The oscilloscope model as the window's scope setup opens it.
    frmDSOmdl* openScopeModel() { return openFromTheWaveformWindow<frmDSOmdl>(&frmArb::cmdDSOSetup_Click); }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        setUpWindowTest(false, {});
        fillSine();
        status.clear();
    }
    void cleanup()
    {
        // The dialogs go first, while the scope they may talk to still exists; the fixture is
        // taken down last.
        QVERIFY(CloseWindowsTheRegistryOpened());
        scope.reset();
        tearDownWindowTest();
    }

    // ---- point editor ----

    void editorShowsVolts()
    {
        // The QPointer is null when the dialog did not open and turns null by itself once the
        // dialog is deleted.
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        QCOMPARE(e.windowTitle(), QString("Waveform Editor"));
        QCOMPARE(e.grdEdit->rowCount(), 1024);
        QCOMPARE(e.grdEdit->horizontalHeaderItem(0)->text(), QString("Value"));
        const QStringList t = e.cellTexts();
        QCOMPARE(t[0], QString("0"));
        // Point 256 is the crest: 0.9 * 212.13 is about 190.92, shown with its decimals although
        // typed entries must be whole volts.
        QCOMPARE(t[256].toFloat(), gWaveData[256] * Peak);
        QCOMPARE(status, (QStringList{"Loading waveform datapoints, please wait...", "Waveform Editor Active"}));
        // Filling the table must not count as editing, or closing would rewrite the points.
        QVERIFY(!e.modified());
    }

    void closingUnchangedLeavesEveryBit()
    {
        const auto before = gWaveData;
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        // Writing back would round the crest from 190.92 to 191 volts and so alter the waveform.
        // An unchanged editor therefore writes nothing and reports false.
        e.cmdOk_Click();
        QVERIFY(!gDialogResult);
        QVERIFY(gWaveData == before);
    }

    void oneChangeRewritesWholeVolts()
    {
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        e.setCellText(10, "100");
        QVERIFY(e.modified());
        e.cmdOk_Click();
        QVERIFY(gDialogResult);
        QCOMPARE(gWaveData[10], float(100 / double(Peak)));
        // A single change sends all 1024 rows through whole volts: point 256 was 0.9 and becomes
        // 191 / 212.13, about 0.9004, though its cell was not edited.
        QCOMPARE(gWaveData[256], float(std::round(0.9 * Peak) / double(Peak)));
        QCOMPARE(gWaveData[1024], 0.25f);
    }

    // Every cell is checked before any point is written.
    void badCellWritesNothing()
    {
        const auto before = gWaveData;
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        // A good entry in front of the bad one: were points written while the check still runs,
        // this one would already be in gWaveData.
        e.setCellText(0, "5");
        e.setCellText(499, "abc");
        gDialogResult = false;  // a bad cell must not report the editor confirmed
        e.cmdOk_Click();
        // The message counts positions from 1 and the table counts rows from 0, so position 500 is
        // row 499.
        QCOMPARE(dlg->messages(), QStringList{"Found Data Entry Error at Position 500. Please Correct."});
        QVERIFY(gWaveData == before);
        QVERIFY(!gDialogResult);
        QCOMPARE(e.grdEdit->currentRow(), 499);
        // The same editor is still open for the correction. -213 / 212.13 lies slightly beyond -1
        // and is limited to it.
        e.setCellText(499, "-213");
        e.cmdOk_Click();
        QVERIFY(gDialogResult);
        QCOMPARE(gWaveData[499], -1.0f);
        QCOMPARE(gWaveData[0], float(5 / double(Peak)));
    }

    // What is typed into a cell is taken whole or refused with a word; the
    // cell never holds a number other than the one typed.
    void typedCells_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");  // the cell afterwards; empty: refused
        QTest::newRow("whole volts") << "12" << "12";
        QTest::newRow("the minimum") << "-213" << "-213";
        QTest::newRow("the maximum") << "212" << "212";
        QTest::newRow("sign and spaces") << " +7 " << "7";
        QTest::newRow("decimals") << "12.5" << "";
        QTest::newRow("decimal comma") << "12,5" << "";
        QTest::newRow("below the minimum") << "-214" << "";
        QTest::newRow("above the maximum") << "213" << "";
        QTest::newRow("far above") << "500" << "";
        // An entry is judged by its value and not its spelling: 1e2 is the whole number 100 and is
        // kept in plain digits.
        QTest::newRow("exponent") << "1e2" << "100";
        QTest::newRow("no number") << "1e" << "";
        QTest::newRow("empty") << "" << "";
    }
    void typedCells()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QString before = e.cellTexts()[300];
        QTableWidget* g = e.grdEdit;
        g->setCurrentCell(300, 0);
        g->editItem(g->item(300, 0));
        // An item view creates its in-place editor as a child of the viewport, so it is looked for
        // there.
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        // The old text is deleted by a key of its own because the row with an empty text types
        // nothing that would replace it.
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), typed);  // every keystroke reaches the box
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (kept.isEmpty()) {
            QCOMPARE(e.cellTexts()[300], before);
            // Told once, the row and the column named.
            QCOMPARE(dlg->messages().size(), 1);
            QVERIFY2(dlg->messages().first().startsWith("Row 301, column Value: \"" + typed.trimmed() + "\""),
                     qPrintable(dlg->messages().first()));
            QVERIFY(!e.modified());
        } else {
            QCOMPARE(e.cellTexts()[300], kept);
            QVERIFY(dlg->messages().isEmpty());
            e.cmdOk_Click();
            // For -213 the quotient is about -1.004, hence the clamp; 212 stays just below 1, at
            // about 0.9994.
            QCOMPARE(gWaveData[300], float(std::clamp(kept.toInt() / double(Peak), -1.0, 1.0)));
        }
    }

    // A cell left as loaded, decimals and all, is no entry to refuse.
    void untouchedCellIsNoEntry()
    {
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        const QString before = e.cellTexts()[256];
        // The test means something only if the loaded text has decimals, since the same text typed
        // in would be refused.
        QVERIFY(before.contains('.'));
        e.grdEdit->setCurrentCell(256, 0);
        e.grdEdit->editItem(e.grdEdit->item(256, 0));
        auto* editor = e.grdEdit->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(e.cellTexts()[256], before);
        QVERIFY(dlg->messages().isEmpty());
        QVERIFY(!e.modified());
    }

    void insertDeleteAndClear()
    {
        const QPointer<frmEdit> win = openEditor();
        QVERIFY2(win, "the point editor opens from the waveform window's Edit");
        frmEdit& e = *win;
        const QStringList before = e.cellTexts();
        e.grdEdit->setCurrentCell(0, 0);
        e.cmdInsert_Click();
        QStringList t = e.cellTexts();
        QCOMPARE(t[0], QString("0"));
        QCOMPARE(t.mid(1), before.mid(0, 1023));
        e.grdEdit->setCurrentCell(1023, 0);
        e.cmdDelete_Click();
        QCOMPARE(e.cellTexts()[1023], QString("0"));
        QCOMPARE(e.grdEdit->currentRow(), 1023);
        // Clear answered No changes nothing.
        t = e.cellTexts();
        e.cmdClear_Click();
        QCOMPARE(e.cellTexts(), t);
        QVERIFY(e.cmdClear->isEnabled());
        // One Yes is queued for the second question; the first found no answer queued and counted
        // as No. The status list is emptied so that it holds the confirmed run alone.
        dlg->answers.push_back(true);
        status.clear();
        e.cmdClear_Click();
        QCOMPARE(e.cellTexts(), QStringList(1024, "0"));
        QCOMPARE(status, (QStringList{"Clearing all data points...", "Waveform Editor Active"}));
        QCOMPARE(dlg->shown[0].text,
                 QString("This operation will set all waveform\r\ndata points to zero!\r\nAre you sure you want to continue ?"));
        e.cmdOk_Click();
        for (int j = 0; j < 1024; ++j)
            QCOMPARE(gWaveData[j], 0.0f);
    }

    // ---- standard shapes ----

    void shapeChoiceEnablesItsFields()
    {
        const QPointer<frmLibrary> win = openLibrary();
        QVERIFY2(win, "the standard shapes open from the waveform window's Library");
        frmLibrary& d = *win;
        QCOMPARE(d.windowTitle(), QString("Standard Waveform Library"));
        QVERIFY(d.txtSine->isEnabled());
        QVERIFY(!d.txtNoise->isEnabled());
        QVERIFY(!d.txtLevel->isEnabled());
        QVERIFY(d.cmbMult->isHidden());  // limits on: one cycle
        QCOMPARE(d.lblSine->text(), QString("% of FS."));
        d.optStd[5]->click();
        QVERIFY(!d.txtSine->isEnabled());
        QVERIFY(d.txtLevel->isEnabled() && d.txtWidth->isEnabled() && d.txtAngle->isEnabled());
        d.optStd[1]->click();
        for (QLineEdit* e : {d.txtSine, d.txtNoise, d.txtClipped, d.txtLevel, d.txtWidth, d.txtAngle})
            QVERIFY(!e->isEnabled());
    }

    void fieldsKeepTheirRange()
    {
        const QPointer<frmLibrary> win = openLibrary();
        QVERIFY2(win, "the standard shapes open from the waveform window's Library");
        frmLibrary& d = *win;
        enter(d.txtSine, "5");
        QCOMPARE(d.txtSine->text(), QString("20"));
        enter(d.txtNoise, "0");
        QCOMPARE(d.txtNoise->text(), QString("1"));
        enter(d.txtWidth, "12");
        // The angle is checked against the width entered just before: 360 - 12 = 348.
        enter(d.txtAngle, "355");
        QCOMPARE(d.txtAngle->text(), QString("348"));
        // Set without editingFinished, so nothing checks the 350 here. It is just allowed once the
        // width is 10, as 360 - 10 = 350.
        d.txtAngle->setText("350");
        enter(d.txtWidth, "10");
        QCOMPARE(d.txtAngle->text(), QString("350"));
        enter(d.txtWidth, "12");  // the start is checked only when it is entered
        QCOMPARE(d.txtAngle->text(), QString("350"));
        d.optStd[5]->click();
        d.txtLevel->setText("-30");
        gWaveData.fill(0.5f);
        d.cmdOk_Click();  // nothing entered since: the stretch runs past the period
        QCOMPARE(d.txtAngle->text(), QString("350"));
        QCOMPARE(gWaveData[995], 0.5f);
        // 350 degrees starts at point 996 and 12 degrees are 34.1 points, so the stretch ends at
        // 1030, seven points past the period of 0 to 1023.
        QCOMPARE(gWaveData[996], -0.3f);
        QCOMPARE(gWaveData[1030], -0.3f);
        QCOMPARE(gWaveData[1031], 0.5f);
        // A percentage in range is kept as typed and used as typed.
        enter(d.txtNoise, "2.5");
        QCOMPARE(d.txtNoise->text(), QString("2.5"));
        QCOMPARE(d.params().noisePercent, 2.5f);
    }

    // Close by its access key while an entry is still being typed: that
    // entry is checked first, as leaving it would.
    void closeWithAnEntryBeingTyped()
    {
        const QPointer<frmLibrary> win = openLibrary();
        QVERIFY2(win, "the standard shapes open from the waveform window's Library");
        frmLibrary& d = *win;
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.txtSine->setFocus();
        QVERIFY(d.txtSine->hasFocus());
        d.txtSine->setText("5");
        // Calling the handler directly moves no focus, so editingFinished does not come by itself
        // and the handler has to see to the box still being typed in. The 5 becomes 20, which
        // makes the crest 0.2.
        d.cmdOk_Click();
        QCOMPARE(d.txtSine->text(), QString("20"));
        QVERIFY(std::fabs(gWaveData[256] - 0.2f) < 1e-6);
    }

    void closeComputesTheShape()
    {
        gArbRestriction = true;
        const QPointer<frmLibrary> win = openLibrary();
        QVERIFY2(win, "the standard shapes open from the waveform window's Library");
        frmLibrary& d = *win;
        QVERIFY(!d.cmbMult->isHidden());
        // Entry 2 gives four cycles of 256 points each, with a crest at 64 and a trough at 192.
        d.cmbMult->setCurrentIndex(2);
        d.txtSine->setText("50");
        d.cmdOk_Click();
        QVERIFY(gDialogResult);
        QVERIFY(std::fabs(gWaveData[64] - 0.5f) < 1e-6);
        QVERIFY(std::fabs(gWaveData[192] + 0.5f) < 1e-6);
        // Goto lays a level over the present waveform.
        d.optStd[5]->click();
        d.txtLevel->setText("-30");
        d.cmdOk_Click();
        QCOMPARE(gWaveData[256], -0.3f);
        QCOMPARE(gWaveData[258], -0.3f);
        // The Goto stretch is one degree wide from 90 degrees, points 256 to 258. Point 259 still
        // holds the fourfold sine of the first Close, which shows that Goto changes gWaveData in
        // place and does not start afresh.
        QVERIFY(std::fabs(gWaveData[259] - 0.5f * std::sin(2 * Pi * 4 * 259 / 1024)) < 1e-6);
    }

    // ---- oscilloscope model ----

    void scopeVerify_data()
    {
        QTest::addColumn<int>("model");            // option chosen
        QTest::addColumn<int>("scopeAnswers");     // ScopeEmulator::Model
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("storedAfter");
        using M = ScopeEmulator::Model;
        QTest::newRow("HP 54600 found") << 1 << int(M::Hp54600) << "*IDN?"
                                        << QStringList{"Found : HEWLETT-PACKARD,54602B,0,A.02.01 at IEEE Address 7"} << 1;
        // Verify does not store the option it confirmed: the stored model stays 1 although option
        // 2 was chosen. Storing the choice is left to Close.
        QTest::newRow("LeCroy asked with ID?") << 2 << int(M::LeCroy9400) << "ID?"
                                               << QStringList{"Found : LECROY 9400A,V2.3 at IEEE Address 7"} << 1;
        QTest::newRow("Tek TDS found") << 0 << int(M::TekTds) << "*IDN?"
                                       << QStringList{"Found : TEK3,TDS 340,0,CF:91.1CT FV:v1.00 at IEEE Address 7"} << 1;
        // The scope gives the same answer here as in the next row. Option 1 refuses it and 4, the
        // option for no scope, is stored; option 3 accepts it.
        QTest::newRow("another maker's scope for HP") << 1 << int(M::OtherScpi) << "*IDN?"
                                                      << QStringList{"Unable to Find HP54600 Series at IEEE Address 7"} << 4;
        QTest::newRow("any SCPI instrument") << 3 << int(M::OtherScpi) << "*IDN?"
                                             << QStringList{"Found : NORVANE Instruments,DS-2000,77,1.0 at IEEE Address 7"} << 1;
        // Even with option 4 the question goes out and a reply is received, but no message appears
        // and the stored model stays as it was.
        QTest::newRow("no scope checks nothing") << 4 << int(M::OtherScpi) << "*IDN?" << QStringList{} << 1;
    }
    void scopeVerify()
    {
        QFETCH(int, model);
        QFETCH(int, scopeAnswers);
        QFETCH(QString, sent);
        QFETCH(QStringList, messages);
        QFETCH(int, storedAfter);
        scope = std::make_unique<ScopeEmulator>(7);
        scope->setModel(ScopeEmulator::Model(scopeAnswers));
        gScopeModel = 1;
        gScopeAddress = 7;
        const QPointer<frmDSOmdl> win = openScopeModel();
        QVERIFY2(win, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& d = *win;
        QCOMPARE(d.txtDSOAdr->text(), QString("7"));
        QVERIFY(d.optDSO[1]->isChecked());
        d.optDSO[model]->setChecked(true);
        // Emptied after the dialog has opened, so that the list holds what Verify alone puts on
        // the bus.
        bus->clearCalls();
        d.cmdVerify_Click();
        QStringList calls;
        // Entries naming GpibGlobals are dropped, which leaves the order that matters: clear the
        // interface, send the question, receive the answer.
        for (const QString& c : bus->calls())
            if (!c.contains("GpibGlobals"))
                calls << c;
        QCOMPARE(calls, (QStringList{"SendIFC 0", "Send 0 7 " + sent + "\\n", "Receive 0 7 255 256"}));
        QCOMPARE(scope->received(), QStringList{sent});
        QCOMPARE(dlg->messages(), messages);
        QCOMPARE(gScopeModel, storedAfter);
        QVERIFY(d.cmdVerify->isEnabled());
        QVERIFY(src->log().isEmpty());
    }

    void scopeThatDoesNotAnswer()
    {
        scope = std::make_unique<ScopeEmulator>(7);
        scope->setSilent(true);
        // Caps the wait at 50 ms so that the test does not sit out a long timeout.
        bus->setMaxWaitMs(50);
        gScopeModel = 1;
        gScopeAddress = 7;
        const QPointer<frmDSOmdl> win = openScopeModel();
        QVERIFY2(win, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& d = *win;
        d.cmdVerify_Click();
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY(dlg->messages()[0].startsWith("Error Getting Identity from Oscilloscope! "));
        // Silence ends like a wrong scope: the stored model goes from 1 to 4, and the option shown
        // follows it.
        QCOMPARE(gScopeModel, 4);
        QVERIFY(d.optDSO[4]->isChecked());
    }

    // The chosen model is stored on Close, also after a stored "No Scope".
    void closeStoresTheChosenModel()
    {
        gScopeModel = 4;
        gScopeAddress = 8;
        const QPointer<frmDSOmdl> win = openScopeModel();
        QVERIFY2(win, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& d = *win;
        QVERIFY(d.optDSO[4]->isChecked());
        d.optDSO[1]->setChecked(true);
        d.txtDSOAdr->setText("12");
        d.cmdOk_Click();
        QCOMPARE(gScopeModel, 1);
        QCOMPARE(gScopeAddress, 12);
        // Opening again closes the first waveform window together with its dialog, so d must not
        // be used past this line.
        const QPointer<frmDSOmdl> againWin = openScopeModel();
        QVERIFY2(againWin, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& again = *againWin;
        again.optDSO[4]->setChecked(true);
        again.cmdOk_Click();
        QCOMPARE(gScopeModel, 4);
    }

    void addressRules()
    {
        gScopeAddress = 30;
        const QPointer<frmDSOmdl> win = openScopeModel();
        QVERIFY2(win, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& d = *win;
        // An argument of 0 steps up and 1 steps down. Both stop at the ends of the range, here at
        // 30 and further below at 0.
        d.spnDSOAdr_Click(0);
        QCOMPARE(d.txtDSOAdr->text(), QString("30"));
        d.spnDSOAdr_Click(1);
        QCOMPARE(d.txtDSOAdr->text(), QString("29"));
        // An address out of 0 .. 30 is refused, naming the box, and the box
        // shows the address it held; it is not replaced by another one.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto typed = [&d](const QString& text) {
            d.txtDSOAdr->setFocus();
            d.txtDSOAdr->selectAll();
            QTest::keyClicks(d.txtDSOAdr, text);
            QTest::keyClick(d.txtDSOAdr, Qt::Key_Return);
        };
        typed("35");
        QCOMPARE(d.txtDSOAdr->text(), QString("29"));
        // The steps start from the 29 that was put back and not from the refused 35, so two of
        // them lead to 27.
        d.spnDSOAdr_Click(1);
        d.spnDSOAdr_Click(1);
        QCOMPARE(d.txtDSOAdr->text(), QString("27"));
        typed("0");
        typed("-1");
        QCOMPARE(d.txtDSOAdr->text(), QString("0"));
        d.spnDSOAdr_Click(1);
        QCOMPARE(d.txtDSOAdr->text(), QString("0"));
        // A spin steps from the address as the box stands; text that is no
        // address is refused and not stepped.
        d.txtDSOAdr->selectAll();
        QTest::keyClicks(d.txtDSOAdr, "2x");
        // No Return was pressed, so the spin itself has to check the text. The refusal puts back 0
        // and drops the step; otherwise the box would show 1.
        d.spnDSOAdr_Click(0);
        QCOMPARE(d.txtDSOAdr->text(), QString("0"));
        QCOMPARE(dlg->messages(), (QStringList{"Address: \"35\" is outside 0 to 30.",
                                               "Address: \"-1\" is outside 0 to 30.",
                                               "Address: \"2x\" is not a number."}));
    }

    // Each dialog as its control opens it (one at a time: each opening
    // closes the waveform window opened before).
    void screenshots()
    {
        gArbRestriction = true;
        {
            const QPointer<frmEdit> e = openEditor();
            QVERIFY2(e, "the point editor opens from the waveform window's Edit");
            QApplication::processEvents();
            screenshot(e, "frmEdit");
        }
        {
            const QPointer<frmLibrary> l = openLibrary();
            QVERIFY2(l, "the standard shapes open from the waveform window's Library");
            l->optStd[5]->setChecked(true);
            // setChecked emits no clicked signal, so the handler is called by hand to bring the
            // fields in line with the option.
            l->optStd_Click(5);
            QApplication::processEvents();
            screenshot(l, "frmLibrary");
        }
        const QPointer<frmDSOmdl> d = openScopeModel();
        QVERIFY2(d, "the scope model opens from the waveform window's scope setup");
        QApplication::processEvents();
        screenshot(d, "frmDSOmdl");
    }

    void sourceAddressIsRefusedOnGpibOnly()
    {
        gInterfaceType = LinkKind::Gpib;
        gScopeAddress = 9;
        const QPointer<frmDSOmdl> win = openScopeModel();
        QVERIFY2(win, "the scope model opens from the waveform window's scope setup");
        frmDSOmdl& d = *win;
        // On GPIB the AC source and the scope share the addresses of one bus, so the source's own
        // address, 5 here, cannot be the scope's as well.
        d.txtDSOAdr->setText("5");
        d.cmdOk_Click();
        QCOMPARE(dlg->messages(), QStringList{"Selected IEEE address already in use by AC Source! Please specify different "
                                              "address value."});
        QCOMPARE(gScopeAddress, 9);
        bus->clearCalls();
        d.cmdVerify_Click();
        QCOMPARE(dlg->messages().size(), 2);
        // Verify makes the same check before it touches the bus. The filter matches SendIFC as
        // well as Send, so not even an interface clear may go out.
        QVERIFY(bus->calls().filter("Send").isEmpty());
        // Over RS-232 the source takes up no GPIB address, so the 5 still in the box is now
        // accepted and stored.
        gInterfaceType = LinkKind::Rs232;
        d.cmdOk_Click();
        QCOMPARE(gScopeAddress, 5);
    }
};

// These tests create widgets and therefore need a full QApplication, which QTEST_MAIN sets up and
// the guiless variant does not.
QTEST_MAIN(TestWaveformDialogs)
#include "tst_waveformdialogs.moc"

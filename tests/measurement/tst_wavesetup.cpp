/*
 * Qt Test cases that put values into the shared settings record gWaveSettings, open a dialog as an
 * operator would, work its controls and then check what the record holds. init() gives each case
 * the same starting record, and openTraceSetup() carries the values a case has stored past the
 * opening of the parent window. A case must therefore set gWaveSettings and gAsciiMeasMode before
 * it opens the dialog, and it reads the globals again after OK, Cancel or close. Cases with a
 * _data function run once per row, with init() and cleanup() around each row.
 */
#include <QtTest>
#include <core/SourceState.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <measurement/WaveSettings.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWaveSetup.h>
#include <support/OpenAsTheMenuDoes.h>
#include "harness/MenuTables.h"
#include <support/ScriptedDialogs.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

// The trace setup dialog and the graph-setup dialogs of the test windows,
// driven through their controls.
class TestWaveSetup : public QObject {
    Q_OBJECT

    static WaveSettingsRec defaults()
    {
        // The baseline that init() installs and cancelChangesNothing() compares with. All three
        // scales are automatic (0), and the buffer window covers the whole record: 16 blocks from
        // offset 0.
        WaveSettingsRec w;
        w.Color = {10, 11, 12};
        w.YScale = {0, 0, 0};
        w.YMaximum = {425, 34, 5000};
        w.Grid = 0;
        w.PrintMode = 0;
        w.BufferSize = 16;
        w.BufferOffset = 0;
        return w;
    }

    // Exact comparison, floats included, because an untouched record must come back bit for bit. A
    // field left out here could change on Cancel without cancelChangesNothing() noticing.
    static bool same(const WaveSettingsRec& a, const WaveSettingsRec& b)
    {
        return a.Color == b.Color && a.YScale == b.YScale && a.YMaximum == b.YMaximum && a.Grid == b.Grid &&
               a.PrintMode == b.PrintMode && a.BufferSize == b.BufferSize && a.BufferOffset == b.BufferOffset;
    }

    // Replaces the whole text and then sends Return, so the dialog's Enter handling runs.
    // setText() alone leaves the value unchecked until the dialog is closed. The box must be
    // enabled, since a disabled widget ignores key presses.
    static void typeEnter(QLineEdit* box, const QString& text)
    {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // The trace setup as the waveform window's Graph > Setup opens it, that
    // window opened as its menu item does (the windows opened before closed
    // and gone first); nullptr when it does not open so. The dialog opens on
    // the stored settings and mode the test set (the window's activation
    // has its own rules for them, not the dialog's).
    static frmWaveStp* openTraceSetup()
    {
        // Copies taken before the window opens, because its activation may rewrite both globals.
        const WaveSettingsRec settings = gWaveSettings;
        const bool textArrays = gAsciiMeasMode;
        RegisterTraceWindows();
        auto* display = OpenFreshAsTheMenuDoes<frmTMeas>("frmTMeas");
        // Waiting for activation matters for the order: the copies go back only after the window's
        // own rules have run, and the dialog is triggered after that.
        if (!display || !QTest::qWaitForWindowActive(display))
            return nullptr;
        gWaveSettings = settings;
        gAsciiMeasMode = textArrays;
        display->mnuGSetup->trigger();
        // The menu action returns with the dialog still open, so it is looked up among the
        // top-level widgets. Visibility and parent are both checked, so a hidden dialog or one
        // belonging to another window is not taken by mistake.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmWaveStp*>(w); d && d->isVisible() && d->parentWidget() == display)
                return d;
        return nullptr;
    }

private slots:
    // Runs before every case and every data row. The locale goes back to "C" here, which undoes
    // the German default that maximaInTheWorkstationsNotation() leaves behind. The settings are
    // assigned after the reset, so each case starts from these values.
    void init()
    {
        QLocale::setDefault(QLocale::c());
        ResetSourceStateForTests();
        gWaveSettings = defaults();
        gAsciiMeasMode = false;
    }
    // Runs after each case, also after a failed one, so a dialog left open by an early return does
    // not reach the next case.
    void cleanup() { QVERIFY(CloseWindowsTheRegistryOpened()); }

    void loadShowsTheRecord()
    {
        gWaveSettings.Color = {1, 2, 3};
        // One scale of each kind: 0 is automatic, 2 is the value the dialog stores for fixed, and
        // 7 is a value it never writes itself in these cases.
        gWaveSettings.YScale = {0, 2, 7};
        gWaveSettings.YMaximum = {300, 12.5f, 20000};
        gWaveSettings.Grid = 2;
        // 5 is 1 + 4: black and white with a white background, and no border (2).
        gWaveSettings.PrintMode = 5;
        gWaveSettings.BufferSize = 4;
        gWaveSettings.BufferOffset = 3;
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        QCOMPARE(w.windowTitle(), QString("Waveform Trace Setup"));
        QCOMPARE(w.cmbColor[0]->count(), 16);
        QCOMPARE(w.cmbColor[2]->currentText(), QString("Cyan"));
        QCOMPARE(w.cmbGrid->currentText(), QString("Vertical"));
        // The radio buttons come in pairs: for channel i, optScale[2*i] is automatic and
        // optScale[2*i+1] is fixed. A maximum box is enabled only while its channel is fixed.
        QVERIFY(w.optScale[0]->isChecked());
        QVERIFY(!w.txtScale[0]->isEnabled());
        QVERIFY(w.optScale[3]->isChecked());
        QVERIFY(w.optScale[5]->isChecked());  // any non-zero scale is fixed
        QVERIFY(w.txtScale[2]->isEnabled());
        QCOMPARE(w.txtScale[1]->text(), QString("12.50"));
        QCOMPARE(w.txtScale[2]->text(), QString("20000.00"));
        QVERIFY(w.optGP[1]->isChecked());
        QVERIFY(!w.chkBorder->isChecked());
        QVERIFY(w.chkWhiteBack->isChecked());
        QCOMPARE(w.hscBufferSize->maximum(), 16);
        // The highest offset is 15, not 16, so that at least one block remains behind it.
        QCOMPARE(w.hscBufferOffset->maximum(), 15);
        // The labels count in units of 256 per block: 4 * 256 = 1024 for the size and 3 * 256 =
        // 768 for the offset.
        QCOMPARE(w.lblBufSize->text(), QString("1024"));
        QCOMPARE(w.lblBufOffset->text(), QString("768"));
        // Pictures are saved only when this variable names a directory; otherwise the case ends
        // here without writing files.
        const QByteArray shots = qgetenv("TORVIMO_SHOT_DIR");
        if (!shots.isEmpty()) {
            w.grab().save(QString::fromLocal8Bit(shots) + "/trace_setup.png");
            const QPointer<frmMeasGraphSetup> g = OpenTableGraphSetup();
            QVERIFY2(g, "the graph settings open from a test-table window's Settings");
            g->grab().save(QString::fromLocal8Bit(shots) + "/graph_setup.png");
            g->close();
        }
    }

    // With text arrays a stored 16-block window is cut to 8 at once, even
    // when the dialog is then cancelled.
    void textArraysCutTheWindowAtOnce()
    {
        gAsciiMeasMode = true;
        // Set to true beforehand so that the check after Cancel proves the dialog cleared it.
        gDialogResult = true;
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        QCOMPARE(gWaveSettings.BufferSize, 8);
        QCOMPARE(w.lblBufSize->text(), QString("2048"));
        QCOMPARE(w.hscBufferSize->maximum(), 8);
        QCOMPARE(w.hscBufferOffset->maximum(), 7);
        w.cmdCancel->click();
        QVERIFY(!gDialogResult);
        QCOMPARE(gWaveSettings.BufferSize, 8);
    }

    // Opening lowers a stored size and offset each to its slider's maximum
    // and nothing more: a window that lies in the record stays where it is
    // until the operator moves a slider. Only a window running past the
    // whole record (a hand-edited store) slides back.
    void openingLowersEachValueToItsSlider_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("shownSize");
        QTest::addColumn<int>("shownOffset");
        // The offset drops from 12 to the slider's maximum of 7. The window then ends at 7 + 4 =
        // 11, beyond the 8 blocks of text mode but inside the 16-block record, so it is not moved
        // further.
        QTest::newRow("text arrays, 4 at 12") << true << 4 << 12 << 4 << 7;
        // Both values are lowered, to 8 and 7. The end at 15 still lies within the record, so the
        // offset stays at 7.
        QTest::newRow("text arrays, 16 at 15") << true << 16 << 15 << 8 << 7;
        // 12 + 4 = 16 ends exactly at the end of the record, which still counts as inside.
        QTest::newRow("raw bytes, 4 at 12") << false << 4 << 12 << 4 << 12;
        // 15 + 16 = 31 runs past 16 although each value is within its slider, so the offset slides
        // back to 16 - 16 = 0.
        QTest::newRow("raw bytes, past the record") << false << 16 << 15 << 16 << 0;
    }
    void openingLowersEachValueToItsSlider()
    {
        QFETCH(bool, text);
        QFETCH(int, size);
        QFETCH(int, offset);
        QFETCH(int, shownSize);
        QFETCH(int, shownOffset);
        gAsciiMeasMode = text;
        gWaveSettings.BufferSize = size;
        gWaveSettings.BufferOffset = offset;
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        QCOMPARE(gWaveSettings.BufferSize, shownSize);
        QCOMPARE(gWaveSettings.BufferOffset, shownOffset);
        QCOMPARE(w.lblBufSize->text(), QString::number(shownSize * 256));
        QCOMPARE(w.lblBufOffset->text(), QString::number(shownOffset * 256));
        QCOMPARE(w.hscBufferOffset->value(), shownOffset);
        w.cmdCancel->click();
        // Cancel does not bring the old offset back: the lowering was already written to the
        // stored record on opening.
        QCOMPARE(gWaveSettings.BufferOffset, shownOffset);
    }

    void slidersKeepTheWindowInTheBuffer()
    {
        gWaveSettings.BufferSize = 12;
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        // The slider being moved wins and the other value gives way. With offset 8 and size 12 the
        // end would be 20, so the size becomes 16 - 8 = 8.
        w.hscBufferOffset->setValue(8);  // the size shrinks
        QCOMPARE(w.workingSize(), 8);
        QCOMPARE(w.lblBufSize->text(), QString("2048"));
        QCOMPARE(w.lblBufOffset->text(), QString("2048"));
        QCOMPARE(w.hscBufferSize->value(), 8);
        w.SetBufferSize(4);
        w.SetBufferOffset(12);
        // From 4 blocks at 12, a size of 10 would end at 22, so this time the offset gives way: 16
        // - 10 = 6, shown as 6 * 256 = 1536.
        w.hscBufferSize->setValue(10);  // the window slides towards the start
        QCOMPARE(w.workingOffset(), 6);
        QCOMPARE(w.hscBufferOffset->value(), 6);
        QCOMPARE(w.lblBufOffset->text(), QString("1536"));
        w.cmdOk->click();
        QCOMPARE(gWaveSettings.BufferSize, 10);
        QCOMPARE(gWaveSettings.BufferOffset, 6);
    }

    void maximaAreLimited()
    {
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        w.optScale[5]->setChecked(true);
        QVERIFY(w.txtScale[2]->isEnabled());
        typeEnter(w.txtScale[2], "5000");
        QCOMPARE(w.txtScale[2]->text(), QString("1000.00"));  // Enter limits all three to 1000
        w.txtScale[2]->setText("50000");                       // Close limits power to 30000
        // Channel 0 is still automatic and its box disabled, yet OK limits and stores its text as
        // well. Its limit is 1000, not the 30000 of power.
        w.txtScale[0]->setText("5000");
        w.txtScale[1]->setText("letters");
        w.cmdOk->click();
        QVERIFY(gDialogResult);
        QCOMPARE(gWaveSettings.YMaximum[2], 30000.0f);
        QCOMPARE(gWaveSettings.YMaximum[0], 1000.0f);
        // Text that is not a number ends up as the lower limit, 0.01.
        QCOMPARE(gWaveSettings.YMaximum[1], 0.01f);
        QCOMPARE(gWaveSettings.YScale[2], 2);
        QCOMPARE(gWaveSettings.YScale[0], 0);
    }

    // On a "," workstation the maxima show and read with the comma.
    void maximaInTheWorkstationsNotation()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        gDecimalChar = ',';  // as the program takes it from the workstation at start
        gWaveSettings.YScale = {2, 0, 0};
        gWaveSettings.YMaximum = {12.5f, 34, 5000};
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        QCOMPARE(w.txtScale[0]->text(), QString("12,50"));
        typeEnter(w.txtScale[0], "1234,5");
        // The limit is shown with a decimal comma and without a thousands separator.
        QCOMPARE(w.txtScale[0]->text(), QString("1000,00"));
        typeEnter(w.txtScale[0], "0,5");
        QCOMPARE(w.txtScale[0]->text(), QString("0,50"));
        w.txtScale[1]->setText("7,25");
        w.cmdOk->click();
        QCOMPARE(gWaveSettings.YMaximum[0], 0.5f);
        QCOMPARE(gWaveSettings.YMaximum[1], 7.25f);
    }

    void printModeBits_data()
    {
        QTest::addColumn<bool>("blackWhite");
        QTest::addColumn<bool>("border");
        QTest::addColumn<bool>("white");
        QTest::addColumn<int>("mode");
        // The mode is a sum of bits: 1 for black and white, 2 for the border, 4 for the white
        // background. All three give 7; the last row gives 1 + 4 = 5.
        QTest::newRow("black and white, both boxes") << true << true << true << 7;
        QTest::newRow("colour, no box") << false << false << false << 0;
        QTest::newRow("colour, border") << false << true << false << 2;
        QTest::newRow("black and white, white background") << true << false << true << 5;
    }
    void printModeBits()
    {
        QFETCH(bool, blackWhite);
        QFETCH(bool, border);
        QFETCH(bool, white);
        QFETCH(int, mode);
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        w.optGP[blackWhite ? 1 : 0]->setChecked(true);
        w.chkBorder->setChecked(border);
        w.chkWhiteBack->setChecked(white);
        w.cmbColor[1]->setCurrentIndex(4);
        w.cmbGrid->setCurrentIndex(3);
        w.cmdOk->click();
        QCOMPARE(gWaveSettings.PrintMode, mode);
        QCOMPARE(gWaveSettings.Color[1], 4);
        QCOMPARE(gWaveSettings.Grid, 3);
    }

    void cancelChangesNothing()
    {
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        w.cmbColor[0]->setCurrentIndex(1);
        w.optScale[1]->setChecked(true);
        w.chkBorder->setChecked(true);
        w.hscBufferSize->setValue(3);
        w.cmdCancel->click();
        QVERIFY(!gDialogResult);
        // Compares the whole record, so the edits above must have stayed in the dialog. The
        // default window already fits its sliders, so opening lowers nothing here.
        QVERIFY(same(gWaveSettings, defaults()));
    }

    // A colour or grid outside its list shows no choice and stays stored.
    void storedValuesOutsideTheLists()
    {
        gWaveSettings.Color[0] = 22;
        gWaveSettings.Grid = 9;
        const QPointer<frmWaveStp> win = openTraceSetup();
        QVERIFY2(win, "the trace setup opens from its window's Graph > Setup");
        frmWaveStp& w = *win;
        QCOMPARE(w.cmbColor[0]->currentIndex(), -1);
        QCOMPARE(w.cmbGrid->currentIndex(), -1);
        w.cmdOk->click();
        // OK must keep the stored number when nothing is selected; writing the list index back
        // would store -1.
        QCOMPARE(gWaveSettings.Color[0], 22);
        QCOMPARE(gWaveSettings.Grid, 9);
    }

    // ---- graph-setup dialogs of the test windows

    void graphSetupDialogs_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("MIL-STD-704 firmware test") << "frmMSGraphSetup";
        QTest::newRow("test tables") << "frmMeasGraphSetup";
    }
    void graphSetupDialogs()
    {
        QFETCH(QString, which);
        gWaveSettings.YScale = {0, 2, 0};
        gWaveSettings.YMaximum = {425, 12.345f, 5000};
        // The advanced MIL-STD-704 window's settings open through the
        // registry; the test tables' own from a test-table window's
        // Waveforms page, as the operator opens them.
        QPointer<WaveformGraphSetup> w;
        if (which == "frmMSGraphSetup") {
            RegisterMeasurementWindows();
            w = OpenFreshAsTheMenuDoes<frmMSGraphSetup>("frmMSGraphSetup");
            QVERIFY2(w, "the graph settings open through the registry's opener");
        } else {
            w = OpenTableGraphSetup();
            QVERIFY2(w, "the graph settings open from a test-table window's Settings");
        }
        QCOMPARE(w->objectName(), which);
        QCOMPARE(w->windowTitle(), QString("Waveform Graph Settings"));
        QVERIFY(w->optScale[0]->isChecked());
        QVERIFY(!w->txtScale[0]->isEnabled());
        QVERIFY(w->optScale[3]->isChecked());
        QVERIFY(w->txtScale[1]->isEnabled());
        // The nearest float to 12.345 lies slightly above it, so two decimals round up to 12.35.
        QCOMPARE(w->txtScale[1]->text(), QString("12.35"));
        QCOMPARE(w->cmbColor[0]->currentText(), QString("Lt Green"));
        typeEnter(w->txtScale[1], "2000");
        QCOMPARE(w->txtScale[1]->text(), QString("1000.00"));
        w->txtScale[0]->setText("");  // "Auto" stays chosen; the box is still stored
        w->cmbColor[1]->setCurrentIndex(13);
        w->show();
        // There is no OK step here: closing the dialog is what limits and stores the values, so
        // the checks on the record come after it.
        QVERIFY(w->close());
        QCOMPARE(gWaveSettings.YScale[0], 0);
        // An empty box is stored as the lower limit, like the letters in maximaAreLimited().
        QCOMPARE(gWaveSettings.YMaximum[0], 0.01f);
        QCOMPARE(gWaveSettings.YScale[1], 2);
        QCOMPARE(gWaveSettings.YMaximum[1], 1000.0f);
        QCOMPARE(gWaveSettings.Color[1], 13);
        // Power, grid, printing and the buffer window are not touched.
        QCOMPARE(gWaveSettings.YMaximum[2], 5000.0f);
        QCOMPARE(gWaveSettings.Color[2], 12);
        QCOMPARE(gWaveSettings.BufferSize, 16);
    }

    // A maximum within range comes back as shown at load, to two decimals.
    void graphSetupKeepsAMaximumShown()
    {
        gWaveSettings.YMaximum[0] = 123.456f;
        {
            const QPointer<frmMeasGraphSetup> w = OpenTableGraphSetup();
            QVERIFY2(w, "the graph settings open from a test-table window's Settings");
            w->show();
            w->close();
        }
        // The stored value is read back from the box text, so 123.456 becomes 123.46. QCOMPARE
        // allows floats a small relative tolerance, but the difference of 0.004 is large enough to
        // tell the two apart.
        QCOMPARE(gWaveSettings.YMaximum[0], 123.46f);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWaveSetup)
#include "tst_wavesetup.moc"

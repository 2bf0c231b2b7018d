/*
 * Drives the program's real windows under a comma locale and fails on a number shown with a point,
 * or on a source command or stored value written with a comma. Each row builds its window only
 * after workstation() has set the notation, since default texts are formatted while the window is
 * built. The tests then read the boxes, run the action and compare the emulated source's log, the
 * scripted dialogs' messages or the stored text. The notation is process-wide state, so cleanup()
 * puts the point back after each row, once the windows are closed.
 */
#include "HeldWindow.h"
#include "MenuTables.h"
#include <QtTest>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <calibration/CalEquipment.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/frmIEC411Test.h>
#include <core/HfCalFactors.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInter.h>
#include <core/ui/frmSetup.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmConfig.h>
#include <mainwindow/frmMain.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/frmWaveSetup.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include <measurement/ReadoutTable.h>
#include <measurement/frmMeas.h>
#include <measurement/frmWattHour.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>
#include <support/RegisteredWindowProbe.h>
#include "../calibration/CalFixture.h"

// A workstation whose decimal character is ",": every window shows its
// default numbers in that notation and runs its main action with them, and
// what a window writes into a file reads back on a workstation of either
// notation. The source is the emulated one; its transcript is asserted.
class TestCommaWorkstation : public QObject, CalFixture {
    Q_OBJECT

    static void workstation(QChar decimal)
    {
        // The notation lives in two places, Qt's default locale and the program's gDecimalChar.
        // Both have to change together, or Qt's formatting and the program's own would disagree
        // about the same number.
        QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                           : QLocale(QLocale::English, QLocale::UnitedStates));
        gDecimalChar = decimal;
    }
    // A number's text with the given decimal character.
    static QString in(const char* text, QChar decimal) { return QString::fromLatin1(text).replace('.', decimal); }

    // Walks up the parents, because a combo box's popup list sits below it inside an inner
    // container and is not a direct child.
    static bool insideComboBox(const QWidget* w)
    {
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const QComboBox*>(p))
                return true;
        return false;
    }

    // The numbers with a "." decimal point a window shows in its value boxes
    // (entry boxes, spin boxes, grid cells, labels), "box: text" each. An
    // unnamed box goes by its nearest named parent.
    static QStringList pointNumbersShown(QWidget* window)
    {
        // Boxes whose texts are no values, with why.
        static const QSet<QString> notValues{
            "grdTestNumbers",  // test numbers
        };
        static const QRegularExpression pointNumber(R"((?<![\d.])\d*\.\d+(?![\d.]))");
        QStringList seen;
        const auto check = [&](const QString& box, const QString& text) {
            if (text.contains(pointNumber))
                seen << box + ": " + text;
        };
        // Counts the children visited, so that two unnamed boxes under the same parent still get
        // different labels in the failure text.
        int k = 0;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            QString name = w->objectName();
            // Climbs from the box until a parent has a name. The window itself is the last parent
            // looked at, and as the box lies below it, parentWidget() is not null on the way. An
            // unnamed label below "fraSet" that is child 12 becomes "fraSet/QLabel#12".
            for (const QWidget* p = w; name.isEmpty() && p != window; p = p->parentWidget())
                if (!p->parentWidget()->objectName().isEmpty())
                    name = QString("%1/%2#%3").arg(p->parentWidget()->objectName(), w->metaObject()->className()).arg(k);
            if (name.isEmpty())
                name = QString("%1#%2").arg(w->metaObject()->className()).arg(k);
            // Counted before the notValues check, so leaving a box out does not shift the numbers
            // of those after it.
            ++k;
            if (notValues.contains(name))
                continue;
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // A spin box holds a line edit of its own. It is passed over here because the spin
                // box branch reports the same text.
                if (!qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                    check(name, e->text());
            } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
                check(name, s->text());
            } else if (auto* l = qobject_cast<QLabel*>(w)) {
                // A header is an item view too and shares its table's model, so without this test
                // every cell would be reported again under the header's name. Lists inside combo
                // boxes are left out as well.
                check(name, l->text());
            } else if (auto* v = qobject_cast<QAbstractItemView*>(w);
                       v && !qobject_cast<QHeaderView*>(v) && !insideComboBox(v)) {
                // A view may have no model yet. Cells are read through the model's display text,
                // so rows scrolled out of sight are checked too.
                if (const QAbstractItemModel* m = v->model())
                    for (int r = 0; r < m->rowCount(); ++r)
                        for (int c = 0; c < m->columnCount(); ++c)
                            check(QString("%1(%2,%3)").arg(name).arg(r).arg(c), m->index(r, c).data().toString());
            }
        }
        seen.sort();
        return seen;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterAllWindows();
    }
    void init()
    {
        setUpCal();
        // Keeps a factor file left by one row from changing the values the next one starts with.
        // If there is no file, remove() only returns false.
        QFile::remove(HfCalFactorsWritePath());
    }
    void cleanup()
    {
        // Windows close while the calibration fixture they work with still stands. Qt Test calls
        // cleanup() after a failed row as well, so a comma never leaks into the next test.
        CloseWindowsTheRegistryOpened();
        tearDownCal();
        workstation('.');
    }

    // Each window's main action with the numbers the window starts with.
    void defaultsRun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("shown");  // the default boxes, as the window shows them
        QTest::addColumn<QStringList>("sent");
        // The calibration windows' close locks the calibration again.
        QTest::newRow("output calibration, Program Output(s)")
            << "frmOcjrs" << QStringList{"400,0", "115,0"}
            << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 150.0", "volt 115.0", "syst:err? ",
                           "outp 1", "cal:pass 0"};
        // The third box is the shunt factor. It is checked on the screen only: none of the
        // expected lines carries it.
        QTest::newRow("measurement calibration, Program Output(s)")
            << "frmMcJrs" << QStringList{"400,0", "135,0", "1,000000"}
            << QStringList{"inst:coup all", "freq 400.0", "outp 0;:volt:rang 150.0", "volt 135.0", "syst:err? ",
                           "outp 1", "cal:pass 0"};
        // Built up in steps because the same query repeats: eight lines up to the trigger, eight
        // voltage readings, then the voltage mode put back to fixed, 17 lines in all.
        QStringList hf{"inst:nsel 1", "source:mode ac", "FREQ 800.0", "outp 1", "volt:mode step", "volt:trig 115.0",
                       "init", "*trg"};
        for (int i = 0; i < 8; ++i)
            hf << "meas:volt:ac? ";
        hf << "volt:mode fix";
        QTest::newRow("high-frequency calibration, Calibrate") << "frmHighFreqCal" << QStringList{"115,0", "800,0"}
                                                                 << hf;
    }
    // Each branch opens its window, copies the default texts before anything can change them,
    // empties the log and calls the button's handler directly. The copies and the log are compared
    // after the branch, when the held window is gone.
    void defaultsRun()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, sent);
        workstation(',');
        QStringList boxes;
        if (window == "frmOcjrs") {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"));
            QVERIFY2(heldW, "the menu did not open frmOcjrs");
            frmOcjrs& w = *static_cast<frmOcjrs*>(heldW.get());
            // Its activation's reads over before the button's lines.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            boxes = {w.setPoint.txtFreq->text(), w.setPoint.txtVolt->text()};
            src->clearLog();
            w.cmdUpdate_Click();
            QCOMPARE(w.setPoint.txtVolt->text(), shown.at(1));
        } else if (window == "frmMcJrs") {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
            QVERIFY2(heldW, "the menu did not open frmMcJrs");
            frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
            // Its activation's reads over before the button's lines.
            QVERIFY(QTest::qWaitForWindowActive(&w));
            boxes = {w.setPoint.txtFreq->text(), w.setPoint.txtVolt->text(), w.txtShuntFactor->text()};
            src->clearLog();
            w.cmdUpdate_Click();
            QCOMPARE(w.setPoint.txtVolt->text(), shown.at(1));
        } else {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal"));
            QVERIFY2(heldW, "the menu did not open frmHighFreqCal");
            frmHighFreqCal& w = *static_cast<frmHighFreqCal*>(heldW.get());
            boxes = {w.txtSetVolt->text(), w.txtSetFreq->text()};
            src->clearLog();
            w.cmdAutoCal_Click();
            // Results are written by the run itself, so they test formatting apart from the
            // defaults: two decimals for the reading, four for the factor.
            QCOMPARE(w.lblMeasVolt->text(), QString("115,00"));
            QCOMPARE(w.txtFHVCoef[3]->text(), QString("1,0000"));
            QVERIFY(w.changed());
            // Queued before the held window leaves its scope, for a question the window may ask on
            // closing now that it has changed values.
            dlg->answers = {false};
        }
        QCOMPARE(boxes, shown);
        // Read after the branch has ended, so the log includes what closing the window sends, such
        // as the final "cal:pass 0" of the two calibration rows.
        QCOMPARE(src->log(), sent);
        QCOMPARE(dlg->messages(), QStringList{});
        QCOMPARE(gOutputOn, RelayState::Closed);
    }

    // Every window the registry opens, with every window it brings up on
    // the way, shows its numbers in the workstation's notation.
    void everyRegisteredWindowShowsCommas_data() { AddRegisteredWindowRows(); }
    void everyRegisteredWindowShowsCommas()
    {
        QFETCH(QString, window);
        SetOutputForEveryWindow();
        workstation(',');
        QStringList seen;
        // The lambda runs for each window that comes up and puts the window's title before each
        // find, so a failure tells which of several windows showed it.
        const QStringList titles = LookAtEachOpenedWindow(this, window, [&](QWidget* w) {
            for (const QString& s : pointNumbersShown(w))
                seen << w->windowTitle() + " / " + s;
        });
        // Without a window there is nothing to look at and the list below would be empty, so a
        // window that fails to open must fail here.
        QVERIFY2(!titles.isEmpty(), "the window did not open");
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    }

    // The main window, as the program starts it on a source, and the
    // dialogs it and other windows open of their own show their numbers
    // in the workstation's notation.
    void ownedWindowsShowCommas_data()
    {
        using Make = std::function<QWidget*()>;
        QTest::addColumn<Make>("make");
        QTest::newRow("main window") << Make([] {
            auto* w = new frmMain;
            return w->FormLoad({"Torvimo"}) ? w : nullptr;
        });
        QTest::newRow("configuration") << Make([] { return new frmConfig; });
        QTest::newRow("graph set-up") << Make([] { return new frmSetup; });
        QTest::newRow("program settings") << Make([] { return new frmGuiSettings; });
        QTest::newRow("interface") << Make([] { return new frmInter; });
        // The editor hands its text to a callback. This row only looks at the dialog, so the
        // callback does nothing.
        QTest::newRow("point editor") << Make([] { return new frmEdit(nullptr, [](const QString&) {}); });
        QTest::newRow("waveform library") << Make([] { return new frmLibrary; });
        QTest::newRow("waveform from scope") << Make([] { return new frmDSOmdl; });
        QTest::newRow("waveform capture set-up") << Make([] { return new frmWaveStp; });
        // A test-table window's, from the Settings of its Waveforms page.
        QTest::newRow("table graph set-up") << Make([]() -> QWidget* { return OpenTableGraphSetup(); });
    }
    void ownedWindowsShowCommas()
    {
        QFETCH(std::function<QWidget*()>, make);
        // Settings and the overridden reply are in place before make() runs, as a window may read
        // them while it is built.
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        store->set("PowerSource", "Model_number", "4");
        src->overrideReply("curr? max", "10.000");
        workstation(',');
        // A dialog its owner opened is deleted by the opening once it has
        // closed; what is left of the others is let go of here.
        QPointer<QWidget> w = make();
        QVERIFY(w);
        w->show();
        QCoreApplication::processEvents();
        // Collected while the window is open but judged at the end, so a row that finds a point
        // still closes and deletes its window first.
        const QStringList seen = pointNumbersShown(w);
        if (auto* m = qobject_cast<frmMain*>(w.data()))
            m->FormQueryUnload();
        else if (auto* d = qobject_cast<QDialog*>(w.data()))
            d->reject();
        // Carries out pending deleteLater() calls now. A window deleted by them leaves the
        // QPointer null, and the delete below then does nothing; otherwise the delete frees it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete w.data();
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    }

    // A read-out a window clears of its own shows its zero in the
    // workstation's notation, and the reset that goes with it reaches the
    // source.
    void clearedReadoutsShowCommas_data()
    {
        using Clear = std::function<QList<QLabel*>(QWidget*)>;
        QTest::addColumn<QString>("window");
        QTest::addColumn<Clear>("clear");
        QTest::addColumn<QString>("zero");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("measurement, peak current clr")
            << "frmMeas" << Clear([](QWidget* w) {
                   auto* m = static_cast<frmMeas*>(w);
                   m->chkReadout[size_t(meas::indexOf(meas::Readout::PeakCurrent))]->setChecked(true);
                   QList<QLabel*> out;
                   for (int p = 0; p < 3; ++p) {
                       m->chkPhase[size_t(p)]->setChecked(true);
                       out << m->valueLabel(p, meas::Readout::PeakCurrent);
                       // A value other than zero is put in first, so the zero read afterwards can
                       // only come from the clearing.
                       out.last()->setText("7,000");
                   }
                   m->cmdPeakzero_Click();
                   return out;
               })
            << "0,0"
            << QStringList{"inst:coup none;:inst:nsel 1;:meas:curr:ampl:res",
                           "inst:coup none;:inst:nsel 2;:meas:curr:ampl:res",
                           "inst:coup none;:inst:nsel 3;:meas:curr:ampl:res"};
        QTest::newRow("test tables, Reset Peak")
            << "frmDO160Tables" << Clear([](QWidget* w) {
                   w->findChild<QPushButton*>("cmdResetPeak")->click();
                   QList<QLabel*> out;
                   for (int p = 0; p < 3; ++p)
                       out << w->findChild<QLabel*>(QString("txtInrush(%1)").arg(p));
                   return out;
               })
            << "0,00"
            << QStringList{"inst:nsel 1;:meas:curr:ampl:res", "inst:nsel 2;:meas:curr:ampl:res",
                           "inst:nsel 3;:meas:curr:ampl:res"};
        // The trailing space belongs to the label's text, in the value put in as in the zero
        // expected.
        QTest::newRow("watt hour, Start") << "frmWattHour" << Clear([](QWidget* w) {
            auto* m = static_cast<frmWattHour*>(w);
            m->lblMWattHour[0]->setText("7,000 ");
            m->cmdStart_Click();
            return QList<QLabel*>{m->lblMWattHour[0]};
        }) << "0,000 " << QStringList{"whm:stat 1"};
    }
    void clearedReadoutsShowCommas()
    {
        QFETCH(QString, window);
        QFETCH(std::function<QList<QLabel*>(QWidget*)>, clear);
        QFETCH(QString, zero);
        QFETCH(QStringList, sent);
        SetOutputForEveryWindow();
        workstation(',');
        QVERIFY(OpenRegisteredWindow(window));
        QCoreApplication::processEvents();
        QWidget* w = nullptr;
        // The opener's result is only tested for success, so the window itself is looked up among
        // the visible top-level windows by its object name.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->objectName() == window)
                w = t;
        QVERIFY(w);
        src->clearLog();
        QStringList shown;
        for (QLabel* l : clear(w))
            shown << l->text();
        // Waits until the expected number of lines is in. The log is then copied before the window
        // closes, so lines sent by the closing do not mix with the reset.
        src->waitForLog(int(sent.size()));
        const QStringList log = src->log();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Builds a list of the same length filled with the zero text: three labels are compared
        // with "0,0" three times.
        QCOMPARE(shown, QStringList(shown.size(), zero));
        QCOMPARE(log, sent);
    }

    // The DO-160 window's modulation levels start in the workstation's
    // notation; a run with them, or with a level typed with ",", sends the
    // level with "." to the source.
    void modulationLevelsRun_data()
    {
        QTest::addColumn<QString>("typed");  // nothing: the default
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("started");
        QTest::newRow("defaults") << QString() << QStringList{"0,014", "1,0"}
                                  << QStringList{"DO160:NORM:FREQ:MOD 0.014", "DO160:NORM:VOLT:MOD 1.0"};
        QTest::newRow("typed with ','") << "0,5" << QStringList{"0,5", "0,5"}
                                        << QStringList{"DO160:NORM:FREQ:MOD 0.5", "DO160:NORM:VOLT:MOD 0.5"};
    }
    void modulationLevelsRun()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, started);
        workstation(',');
        FakeClock* c = clock.get();
        // The emulated firmware takes its time from the fixture's fake clock, captured as a plain
        // pointer, so the clock has to outlive the source's use of it.
        src->withState([c](EmulatedSource::State& s) {
            s.firmware.clockMs = [c] { return c->ms; };
            s.firmware.testSeconds = 0.05;
        });
        const HeldWindow heldW(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        QVERIFY2(heldW, "the menu did not open frmRTCA");
        frmRTCA& w = *static_cast<frmRTCA*>(heldW.get());
        auto* freq = w.findChild<QComboBox*>("cmbFreq");
        auto* volt = w.findChild<QComboBox*>("cmbVMod");
        if (!typed.isEmpty())
            for (QComboBox* box : {freq, volt}) {
                // Selected first so that typing replaces the default. Otherwise "0,5" would be
                // added to "0,014" instead of standing alone.
                box->lineEdit()->selectAll();
                QTest::keyClicks(box->lineEdit(), typed);
            }
        QCOMPARE((QStringList{freq->currentText(), volt->currentText()}), shown);
        w.selection.box(0, 3).value = 1;  // Frequency Modulation
        w.selection.box(0, 5).value = 1;  // Voltage Modulation
        // The two tests were picked in the selection's data, not by clicks, so the window has to
        // be brought in line before the start. The levels are compared again afterwards because
        // this refresh must not put other texts in the boxes.
        w.refreshFromSelection();
        QCOMPARE((QStringList{freq->currentText(), volt->currentText()}), shown);
        w.cmdStart_Click();
        // The whole list is compared, so a third test started or another order fails too. "0,5" in
        // the box has to arrive as "0.5".
        QCOMPARE(src->state().firmware.started, started);
        QCOMPARE(dlg->messages(), QStringList{});
    }

    // An EN 61000-4-11 test file saved on one workstation and opened on
    // another: every value comes back, defaults included.
    void iecTestFileReadsBack_data()
    {
        QTest::addColumn<QChar>("writer");
        QTest::addColumn<QChar>("reader");
        // Four rows, each writer with each reader. The pairs with equal notation show that the
        // plain round trip works as well.
        for (QChar w : {QChar(','), QChar('.')})
            for (QChar r : {QChar(','), QChar('.')})
                QTest::addRow("written with '%c', read with '%c'", w.toLatin1(), r.toLatin1()) << w << r;
    }
    void iecTestFileReadsBack()
    {
        QFETCH(QChar, writer);
        QFETCH(QChar, reader);
        gInterfaceType = LinkKind::None;
        // The reading window is expected to show this 230 and 50 in its parameter boxes at the
        // end.
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        const QString path = dataDir.filePath("komma.411");
        // A file left by an earlier row would let the byte check below pass without a save.
        QFile::remove(path);
        workstation(writer);
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            QVERIFY2(heldW, "the menu did not open frmIEC411Test");
            frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
            // Stopped so that no periodic measurement runs in the middle of the steps below.
            w.measTimer()->stop();
            // Only the cycle time and the start phase have a fraction. A comma writer gets "12,5"
            // and "-45,5", typed as its operator would type them.
            const QStringList cells{"40", in("12.5", writer), in("-45.5", writer), "3", "10", "5"};
            for (int c = 0; c < cells.size(); ++c)
                w.grdSequence->item(0, c)->setText(cells[c]);
            // The file chooser's answer has to be queued before the menu handler asks for it.
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            QVERIFY(w.isSaved());
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file holds a point whichever notation wrote it. The line end is part of the match,
        // so "12.50" or a cut-off value does not pass.
        QVERIFY2(bytes.contains("CycleTime0=12.5\r\n") && bytes.contains("StartPhase0=-45.5\r\n"), bytes.constData());

        workstation(reader);
        const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        QVERIFY2(heldW, "the menu did not open frmIEC411Test");
        frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
        w.measTimer()->stop();
        // Drops what the saving part showed, so the count below covers only the opening of the
        // file.
        dlg->shown.clear();
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY2(dlg->messages().at(0).startsWith("NOTE: Nominal voltage and frequency for this test were set"),
                 qPrintable(dlg->messages().at(0)));
        QVERIFY(w.isSaved());
        // The numbers behind the grid are checked as well as its texts: a reader that stopped at
        // the point would hold 12 here, not 12.5.
        const IecTestTables& t = w.run().tables;
        QCOMPARE(t.TestLevel[0], 40);
        QCOMPARE(t.CycleTime[0], 12.5f);
        QCOMPARE(t.StartPhase[0], -45.5f);
        QCOMPARE(t.CycleTime[1], 1.0f);  // rows the file does not hold take the defaults
        QCOMPARE(t.StartPhase[1], 0.0f);
        QCOMPARE(t.FallTimeVar, 0.0f);
        // The same stored 12.5 has to appear as "12,5" or "12.5", depending on the reader alone.
        QCOMPARE(w.grdSequence->item(0, 1)->text(), in("12.5", reader));
        QCOMPARE(w.grdSequence->item(0, 2)->text(), in("-45.5", reader));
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
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
            QVERIFY2(heldW, "the menu did not open frmMcJrs");
            frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
            // Three decimals behind a leading zero: a value cut at its decimal character would
            // come back as 0.
            w.txtShuntFactor->setText(in("0.025", writer));
            w.reject();
        }
        // The stored text has a point for either writer. The empty default makes a missing entry
        // fail the comparison.
        QCOMPARE(settingsStore().get(paths::appName(), cal::kEquipmentSection, "Shunt Factor", {}), QString("0.025"));
        // Changed only after the first window is gone, so the text below comes from a new window
        // that read the store, not from a box left over.
        workstation(reader);
        const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        QVERIFY2(heldW, "the menu did not open frmMcJrs");
        frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
        QCOMPARE(w.txtShuntFactor->text(), in("0.025", reader));
        w.reject();
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc is included below because
// the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestCommaWorkstation)
#include "tst_commaworkstation.moc"

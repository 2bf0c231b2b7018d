// An action takes each box as it stands. Into a box whose number goes to
// the source or into a file the operator types, with real key presses, on a
// "." and on a "," workstation, and finishes the entry with Return or uses
// the window's action with the focus still in the box. Either the value
// shown after rounding is what the source gets, Save writes and the
// reopened file shows and sends again; or the entry is refused with a
// message naming the box and the action sends and saves nothing.
#include "HeldWindow.h"
#include <mainwindow/AllWindows.h>
#include <QtTest>
#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QPointer>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <waveforms/HarmonicTable.h>
#include <waveforms/WaveformWindows.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmHarmgen.h>
#include <mainwindow/PanelLogic.h>
#include <mainwindow/SetupFiles.h>
#include <mainwindow/frmMain.h>
#include <measurement/TraceAcquisition.h>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <measurement/frmTMeas.h>
#include "TraceCapture.h"
#include <platform/IniFile.h>
#include <reports/ReportSettings.h>
#include <transients/frmModulation.h>
#include <platform/NumberText.h>
#include "../calibration/CalFixture.h"
#include "EntryTyping.h"
#include <functional>

class TestEntryActions : public QObject, CalFixture {
    Q_OBJECT

    // The EN 61000-4-11 window's shared state: a single-phase source in the
    // high range, user limits 300 V and 45 to 65 Hz.
    static void iecState()
    {
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gThreePhase = PhaseMode::Single;
    }
    // The window shown, with one dip row to run.
    static void iecOpen(frmIEC411Test& w)
    {
        w.show();
        w.measTimer()->stop();
        for (const auto& [col, text] : {std::pair{0, "50"}, std::pair{3, "1"}, std::pair{4, "2"}})
            w.grdSequence->item(0, col)->setText(text);
    }
    // Start pressed and the run stopped: the nominal value (0 Unom, 1 Fnom)
    // in the commands setting the source to the nominal values.
    QStringList iecStart(frmIEC411Test& w, int index)
    {
        src->clearLog();
        w.cmdStart->click();
        w.cmdAbort_Click();
        QStringList lines;
        for (const QString& line : src->log())
            if (line.startsWith(index == 0 ? "abort;:inst:coup" : "freq "))
                lines << line;
        return valuesAfter(lines, index == 0 ? ":volt " : "freq ");
    }

    // A nominal box of the EN 61000-4-11 window. Typed and Start pressed:
    // the commands setting the source to the nominal values; the run is
    // stopped. Typed again in a new window and Save As pressed; the file
    // opened in another and Start pressed again.
    ActionOutcome iecNominal(int index, const QString& typed, bool finish)
    {
        iecState();
        const auto open = [](frmIEC411Test& w) { iecOpen(w); };
        const auto start = [&](frmIEC411Test& w) { return iecStart(w, index); };
        ActionOutcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
            open(w);
            typeOnly(w.txtParm[size_t(index)], typed, finish);
            o.sent = start(w);
            o.shown = w.txtParm[size_t(index)]->text();
        }
        const QString path = QDir(dataDir.path()).filePath("entry.411");
        QFile::remove(path);
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
            open(w);
            typeOnly(w.txtParm[size_t(index)], typed, finish);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("Nominal", index == 0 ? "Volt_RMS" : "Frequency", QString());
        }
        {
            // Print before any run, as a text report: the nominal value the
            // report names.
            const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
            open(w);
            typeOnly(w.txtParm[size_t(index)], typed, finish);
            const QString report = QDir(dataDir.path()).filePath("entry report.txt");
            QFile::remove(report);
            const ReportFormat format = gReportFormat;
            gReportFormat = ReportFormat::TextFile;
            dlg->files.push_back(report);
            w.cmdPrint_Click();
            gReportFormat = format;
            dlg->files.clear();
            QFile f(report);
            if (f.open(QIODevice::ReadOnly)) {
                const QString label = index == 0 ? "Nominal voltage (Un) = " : "Nominal freq. (Fn)   = ";
                for (const QString& line : QString::fromUtf8(f.readAll()).split("\r\n"))
                    if (line.startsWith(label))
                        o.printed = line.mid(label.size()).section(' ', 0, 0);
            }
            // Print takes the box as Save does: both go ahead, or neither.
            if (o.printed.has_value() != o.saved.has_value())
                QTest::qFail(o.printed ? "printed an entry Save refused" : "did not print an entry Save took",
                             __FILE__, __LINE__);
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
        frmIEC411Test& again = *static_cast<frmIEC411Test*>(heldAgain.get());
        open(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.txtParm[size_t(index)]->text();
        o.reopenedSent = start(again);
        return o;
    }

    // The trace window's trigger phase: typed, Retrieve Data chosen (a menu
    // command: the focus stays in the box); the phase the capture arms.
    ActionOutcome tracePhase(const QString& typed, bool finish)
    {
        traceState();
        const HeldWindow held(OpenAsTheMenuDoes<frmTMeas>("frmTMeas"));
        auto* w = static_cast<frmTMeas*>(held.get());
        if (!w)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
        w->Form_Activate();
        typeOnly(w->txtTrigPhase, typed, finish);
        src->clearLog();
        w->mnuAData->trigger();
        ActionOutcome o;
        o.shown = w->txtTrigPhase->text();
        o.sent = valuesAfter(src->log(), "trig:sync:phas ");
        o.messages = dlg->messages();
        return o;
    }

    // A single-phase source.
    void traceState() { traceCaptureState(*src, 10.4f); }

    // The average box of a modulation tab: typed, Start pressed (the lists
    // carry it as the middle of their high and low points); typed again,
    // Save As; opened in a new window and Start pressed again.
    ActionOutcome modulationAverage(int tab, const QString& typed, bool finish)
    {
        gFrequency = 60;
        gPhaseSettings[0].ACVolt = 115;
        const auto start = [&](frmModulation& w) {
            src->clearLog();
            w.tabModulation->setCurrentIndex(tab);
            w.cmdStart->click();
            const QString stem = tab == 0 ? "list:volt " : "list:freq ";
            const QStringList high = valuesAfter(src->log(), stem, 0), low = valuesAfter(src->log(), stem, 1);
            QStringList out;
            for (int k = 0; k < high.size(); ++k)
                out << QString::number((high[k].toDouble() + low.value(k).toDouble()) / 2, 'f', 2);
            return out;
        };
        const auto prepare = [&](frmModulation& w) {
            w.show();
            w.tabModulation->setCurrentIndex(tab);
        };
        ActionOutcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.mod");
        QFile::remove(path);
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmModulation& w = *static_cast<frmModulation*>(heldW.get());
            prepare(w);
            typeOnly(w.txtVNom[size_t(tab)], typed, finish);
            o.sent = start(w);
            o.shown = w.txtVNom[size_t(tab)]->text();
        }
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmModulation& w = *static_cast<frmModulation*>(heldW.get());
            prepare(w);
            typeOnly(w.txtVNom[size_t(tab)], typed, finish);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string(tab == 0 ? "Voltage_Modulation" : "Frequency_Modulation",
                                                   tab == 0 ? "Average_Voltage" : "Nominal_Frequency", QString());
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
        frmModulation& again = *static_cast<frmModulation*>(heldAgain.get());
        prepare(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.txtVNom[size_t(tab)]->text();
        o.reopenedSent = start(again);
        return o;
    }

    // A box of the main window's front panel on the emulated source: typed
    // and entered with Return, or left in the box for the panel's other
    // action (the DC offset: the focus moving on; the protection delay: its
    // up button). What the source got (the command carrying the box), the
    // setup file Save As writes, and what a main window shows and sends
    // when it opens that file (the offset is no setting of the file).
    ActionOutcome frontPanel(int which, const QString& typed, bool finish)
    {
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        store->set("PowerSource", "Model_number", "4");
        store->set("UserLimits", "AllowACDCMode", "1");
        // Three-phase sources take the phase angle; a single phase
        // keeps it at 0 and the box is read only.
        src->setThreePhase(which == 2);
        src->overrideReply("curr? max", "10.000");
        const char* const stems[] = {"volt:ac ", "curr ", "phas ", "freq ", "volt:offs ", "curr:prot:del "};
        // The commands carrying the box; the angle only while phase B is
        // the phase selected on the source.
        const auto sent = [&] {
            QStringList lower;
            int selected = 1;
            for (const QString& line : src->log()) {
                if (const qsizetype at = line.indexOf("inst:nsel "); at >= 0)
                    selected = line.mid(at + 10, 1).toInt();
                if (which != 2 || selected == 2)
                    lower << line.toLower();
            }
            return valuesAfter(lower, stems[which]);
        };
        const auto boxOf = [which](frmMain& w) {
            const std::array<QLineEdit*, 6> boxes{w.txtAmpc, w.txtCurc, w.txtPhsc, w.txtFreq, w.txtOffset, w.txtCLDelay};
            return boxes[size_t(which)];
        };
        ActionOutcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.stp");
        QFile::remove(path);
        {
            frmMain w;
            CHECK_OR_RETURN(w.FormLoad({"Torvimo"}), o);
            w.show();
            gPhaseSettings[0].PhaseAngle = 0;
            if (which == 4)
                w.optMode[2]->click();  // the offset is an AC+DC setting
            if (which == 2)
                w.optPhaseSelect[1]->click();  // phase B: phase A may be held at 0
            dlg->shown.clear();
            src->clearLog();
            typeOnly(boxOf(w), typed, finish);
            if (!finish && which == 4)
                w.txtAmpc->setFocus();
            if (!finish && which == 5)
                QTest::mouseClick(w.spnCLDelay[0], Qt::LeftButton);
            o.shown = boxOf(w)->text();
            o.sent = sent();
            o.messages = dlg->messages();
            if (!finish && !o.messages.isEmpty())
                return o;  // the action stopped at the box
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            SetupRecord r;
            if (QFile::exists(path) && ReadSetupFile(path, gModelIndex, r, nullptr) == SetupReadResult::Ok) {
                const float values[] = {r.phases[0].ACVolt, r.phases[0].CurrLimit, r.phases[1].PhaseAngle,
                                        r.frequency,        0,                   r.currProtDelay};
                if (which != 4)
                    o.saved = numtext::shortestText(values[which], '.');
            }
        }
        if (!o.saved)
            return o;
        frmMain again;
        CHECK_OR_RETURN(again.FormLoad({"Torvimo"}), o);
        again.show();
        src->clearLog();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        if (which == 2)
            again.optPhaseSelect[1]->click();  // phase B's angle into the box; nothing sent
        o.reopenedShown = boxOf(again)->text();
        o.reopenedSent = sent();
        return o;
    }

    // A frequency box of the switching window (F1 before the transient, F2
    // after it), with the variable-frequency table chosen: typed and Start
    // pressed (the frequency list carries F1 first and F2 last; the run is
    // stopped at its first poll); typed again in a new window and Save As
    // pressed; the user file opened in another and Start pressed again.
    ActionOutcome switchingFrequency(bool second, const QString& typed, bool finish)
    {
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        for (auto& p : gPhaseSettings)
            p.ACVolt = 115;
        const char* name = second ? "txtFreqF2" : "txtFreqF1";
        const auto open = [](frmABD0100Dips& w) {
            w.show();
            w.Form_Activate();
            w.findChild<QCheckBox*>("chkRetrigger")->setChecked(false);
            w.findChild<QRadioButton*>("optTestTable(3)")->click();  // Figure B, Table 2
        };
        const auto start = [this, second](frmABD0100Dips& w) {
            src->clearLog();
            src->onLine("trig:stat? ", [&w] {
                QMetaObject::invokeMethod(&w, [&w] { w.cmdAbort_Click(); }, Qt::QueuedConnection);
            });
            w.cmdStart_Click();
            QStringList out;
            for (const QString& line : src->log())
                for (qsizetype at = line.indexOf("list:freq "); at >= 0; at = line.indexOf("list:freq ", at + 1)) {
                    const QString list = line.mid(at + 10).section(';', 0, 0);
                    out << list.section(',', second ? -1 : 0, second ? -1 : 0).trimmed();
                }
            return out;
        };
        const auto box = [name](frmABD0100Dips& w) { return w.findChild<QLineEdit*>(name); };
        ActionOutcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmABD0100Dips& w = *static_cast<frmABD0100Dips*>(heldW.get());
            open(w);
            typeOnly(box(w), typed, finish);
            o.sent = start(w);
            o.shown = box(w)->text();
            w.close();
        }
        const QString path = QDir(dataDir.path()).filePath("entry.ABD0100_1_8");
        QFile::remove(path);
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
            frmABD0100Dips& w = *static_cast<frmABD0100Dips*>(heldW.get());
            open(w);
            typeOnly(box(w), typed, finish);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("UserSettings", second ? "FreqF2" : "FreqF1", QString());
            w.close();
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), ActionOutcome{};
        frmABD0100Dips& again = *static_cast<frmABD0100Dips*>(heldAgain.get());
        open(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = box(again)->text();
        o.reopenedSent = start(again);
        again.close();
        return o;
    }

    // The amplitude of the third harmonic in the harmonic generator: typed
    // into its cell (Return, or the editor still open) and OK pressed: the
    // table the arbitrary waveform window takes (the generator's last
    // table); typed again and Save As pressed; the file loaded in a new
    // generator, whose OK hands it on again.
    ActionOutcome harmonicAmplitude(const QString& typed, bool finish)
    {
        const auto grid = [](frmHarmgen* w) { return w->findChild<QTableWidget*>("grdOdd"); };
        const auto type = [&](frmHarmgen* w) {
            QTableWidget* t = grid(w);
            t->setCurrentCell(1, 0);
            t->editItem(t->item(1, 0));
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            CHECK_OR_RETURN(editor, void());
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            QTest::keyClicks(editor, typed);
            if (finish)
                QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // The third harmonic's amplitude in a table file.
        const auto amplitudeIn = [](const QString& path) {
            harmonics::Table t;
            if (!QFile::exists(path) || !harmonics::Read(path, t, '.').ok)
                return std::optional<QString>{};
            return std::optional<QString>{t.odd[1].amplitude};
        };
        const auto ok = [&](frmHarmgen* w, QString* shown = nullptr) {
            QFile::remove(harmonics::LastTablePath());
            w->cmdOk_Click();
            if (shown)
                *shown = grid(w)->item(1, 0)->text();  // the window gone or not, as it was left
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const std::optional<QString> a = gDialogResult ? amplitudeIn(harmonics::LastTablePath()) : std::nullopt;
            return a ? QStringList{*a} : QStringList{};
        };
        const auto open = [] {
            frmHarmgen* w = OpenAsTheMenuDoes<frmHarmgen>("frmHarmgen");
            if (w)
                w->activateWindow();
            return w;
        };
        ActionOutcome o;
        {
            frmHarmgen* w = open();
            CHECK_OR_RETURN(w && QTest::qWaitForWindowActive(w), o);
            type(w);
            gDialogResult = false;
            const QPointer<frmHarmgen> left(w);
            o.sent = ok(w, &o.shown);
            if (left) {  // kept open: closed without handing the table on
                w->cmdCancel_Click();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        const QString path = QDir(dataDir.path()).filePath("entry.hwv");
        QFile::remove(path);
        {
            frmHarmgen* w = open();
            CHECK_OR_RETURN(w && QTest::qWaitForWindowActive(w), o);
            type(w);
            dlg->files.push_back(path);
            w->cmdSaveAs_Click();
            o.saved = amplitudeIn(path);
            w->cmdCancel_Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        frmHarmgen* again = open();
        CHECK_OR_RETURN(again, o);
        dlg->files.push_back(path);
        again->cmdLoad_Click();
        o.reopenedShown = grid(again)->item(1, 0)->text();
        gDialogResult = false;
        o.reopenedSent = ok(again);
        return o;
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
    }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }


    // An action takes each box as it stands, its entry finished with Return
    // or the focus still in it: the value shown after rounding is what the
    // source gets, Save writes and the reopened file shows and sends again;
    // or the entry is refused with a message naming the box (or held to a
    // limit and said so) and the action sends and saves nothing.
    void actionTakesTheBox_data()
    {
        QTest::addColumn<ActionEntry>("entry");
        QTest::addColumn<QString>("name");      // the box a refusal names, or the panel's refusal
        QTest::addColumn<QString>("typed");     // "." written as the workstation's character
        QTest::addColumn<QString>("expected");  // "." likewise; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("finish");       // ended with Return
        struct Case {
            const char* name;
            QString typed, expected;
        };
        struct Point {
            QString name, box;
            std::function<ActionOutcome(const QString&, bool)> entry;
            QList<Case> cases;
            bool returnOnly = false;  // the box is its own action
        };
        QList<Point> points;
        // The nominal boxes show whole volts and hertz (the fraction cut
        // off); beyond a user limit the value is set to the limit, told, and
        // the action goes on with it.
        points << Point{"IEC Unom", "Unom", [this](const QString& t, bool f) { return iecNominal(0, t, f); },
                        {{"decimals", "230.555", "230"},
                         {"exponent", "2.3055e2", "230"},
                         {"sign", "+230.9", "230"},
                         {"letter", "23O", ""},
                         {"out of range", "350", "300"}}};
        points << Point{"IEC Fnom", "Fnom", [this](const QString& t, bool f) { return iecNominal(1, t, f); },
                        {{"decimals", "50.45", "50"},
                         {"exponent", "6e1", "60"},
                         {"letter", "5O", ""},
                         {"out of range", "70", "65"}}};
        points << Point{"trace Trig phs", "Trig phs", [this](const QString& t, bool f) { return tracePhase(t, f); },
                        {{"decimals", "45.25", "45.3"},
                         {"exponent", "4.5e1", "45.0"},
                         {"letter", "4x5", ""},
                         {"out of range", "400", ""}}};
        const QString panelRefusal = panel::EntryRefusedText();
        const auto panelBox = [this](int which) {
            return [this, which](const QString& t, bool f) { return frontPanel(which, t, f); };
        };
        points << Point{"panel voltage", panelRefusal, panelBox(0),
                        {{"decimals", "120.05", "120.1"},
                         {"exponent", "1.2e2", "120.0"},
                         {"letter", "12O", ""},
                         {"out of range", "1000", ""}},
                        true};
        points << Point{"panel current", panelRefusal, panelBox(1),
                        {{"decimals", "2.255", "2.26"}, {"exponent", "25e-1", "2.50"}, {"letter", "2,5x", ""},
                         {"out of range", "500", ""}},
                        true};
        points << Point{"panel frequency", panelRefusal, panelBox(3),
                        {{"decimals", "50.45", "50.5"}, {"exponent", "4e2", "400.0"}, {"letter", "5O", ""},
                         {"out of range", "5000", ""}},
                        true};
        points << Point{"panel phase", panelRefusal, panelBox(2),
                        {{"decimals", "45.25", "45.3"}, {"exponent", "1.2e2", "120.0"}, {"letter", "4S", ""},
                         {"out of range", "400", ""}},
                        true};
        points << Point{"panel DC offset", panelRefusal, panelBox(4),
                        {{"decimals", "12.345", "12.35"}, {"exponent", "1.5e1", "15.00"}, {"letter", "1O", ""},
                         {"out of range", "60", ""}}};
        // Held to 0.10 .. 5.00 s, never refused for a number: typed at the
        // top, the up button leaves it there.
        points << Point{"panel protection delay", panelRefusal, panelBox(5),
                        {{"decimals", "4.996", "5.00"}, {"exponent", "5e0", "5.00"}, {"letter", "O.5", ""},
                         {"out of range", "7", "5.00"}}};
        points << Point{"modulation V average", "V Average",
                        [this](const QString& t, bool f) { return modulationAverage(0, t, f); },
                        {{"decimals", "115.05", "115.1"}, {"exponent", "1.2e2", "120.0"}, {"letter", "11S", ""}}};
        points << Point{"modulation F average", "F Average",
                        [this](const QString& t, bool f) { return modulationAverage(1, t, f); },
                        {{"decimals", "60.255", "60.26"}, {"exponent", "5e1", "50.00"}, {"letter", "6O", ""}}};
        for (bool second : {false, true})
            points << Point{second ? "switching F2" : "switching F1", second ? "Freq F2" : "Freq F1",
                            [this, second](const QString& t, bool f) { return switchingFrequency(second, t, f); },
                            {{"decimals", "390.04", "390.0"},
                             {"exponent", "3.9e2", "390.0"},
                             {"letter", "39O", ""},
                             {"out of range", "5000", ""},
                             {"out of range low", "10", ""}}};
        points << Point{"harmonic amplitude", "Row 3, column Ampl (%)",
                        [this](const QString& t, bool f) { return harmonicAmplitude(t, f); },
                        {{"decimals", "12.345", "12.35"},
                         {"exponent", "1.2e1", "12.00"},
                         {"letter", "1O", ""},
                         {"out of range", "150", ""}}};
        for (QChar d : {QChar('.'), QChar(',')}) {
            const QChar other = d == '.' ? ',' : '.';
            for (const Point& p : points) {
                QList<Case> cases = p.cases;
                cases << Case{"other separator", QString("4") + other + "500", ""};
                for (bool finish : {true, false})
                    for (const Case& c : cases) {
                        if (!finish && p.returnOnly)
                            continue;
                        const QString typed = c.name == QByteArray("other separator") ? c.typed : in(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", qPrintable(p.name), c.name,
                                      finish ? "Return" : "focus in box", d.toLatin1())
                            << ActionEntry(p.entry) << p.box << typed << c.expected << d << finish;
                    }
            }
        }
    }

    void actionTakesTheBox()
    {
        QFETCH(ActionEntry, entry);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QChar, decimal);
        QFETCH(bool, finish);
        workstation(decimal);
        dlg->shown.clear();
        const ActionOutcome o = entry(typed, finish);
        if (QTest::currentTestFailed())
            return;
        const auto number = [decimal](QString t) { return t.replace(decimal, '.').toDouble(); };
        if (expected.isEmpty()) {
            // Refused, or held to a limit: said, and the typed value reaches
            // neither the source nor the file.
            QVERIFY2(!o.messages.isEmpty(), qPrintable(o.shown));
            const QString& said = o.messages.first();
            QVERIFY2(said.startsWith(name + ": ") || said == name || said.startsWith("WARNING: User Limit violation"),
                     qPrintable(said));
            QVERIFY(o.shown != typed);
            if (!finish) {
                // The action stopped at the box.
                QCOMPARE(o.sent, QStringList{});
                QCOMPARE(o.saved, std::optional<QString>{});
                QCOMPARE(o.printed, std::optional<QString>{});
                return;
            }
        } else {
            // Taken, or set to a user limit with the warning that says so.
            for (const QString& m : o.messages)
                QVERIFY2(m.startsWith("WARNING: User Limit violation"), qPrintable(o.messages.join(" | ")));
            QCOMPARE(o.shown, in(expected, decimal));
            QVERIFY2(!o.sent.isEmpty(), "nothing was sent");
        }
        // Whatever ran, ran as shown: sent, printed, saved, reopened and
        // sent again.
        if (o.printed)
            QVERIFY2(qAbs(number(*o.printed) - number(o.shown)) < 1e-9, qPrintable(*o.printed + " for " + o.shown));
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - number(o.shown)) < 1e-9, qPrintable(o.sent.join(',') + " for " + o.shown));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), number(o.shown));
            QCOMPARE(o.reopenedShown, o.shown);
            QVERIFY(o.sent.isEmpty() || !o.reopenedSent.isEmpty());
            for (const QString& s : o.reopenedSent)
                QVERIFY2(qAbs(s.toDouble() - number(o.shown)) < 1e-9, qPrintable(o.reopenedSent.join(',')));
        }
    }

    // A window destroyed with the focus in a box, its entry unfinished and
    // no number: the box loses the focus as the window's widgets go, and no
    // accept handler runs on the half-destroyed window: no message, nothing
    // sent.
    void destroyedWithTheFocusInABox_data()
    {
        // Opens the window and gives the box.
        using Open = std::function<std::pair<QWidget*, QLineEdit*>()>;
        QTest::addColumn<Open>("open");
        for (int k = 0; k < 4; ++k)
            QTest::addRow("modulation box %d", k) << Open([k] {
                auto* w = OpenAsTheMenuDoes<frmModulation>("frmModulation");
                if (!w)
                    return std::pair<QWidget*, QLineEdit*>{};
                const std::array<QLineEdit*, 4> boxes{w->txtVNom[0], w->txtModDepth[0], w->txtModFreq[0],
                                                       w->txtRunTime[0]};
                return std::pair<QWidget*, QLineEdit*>{w, boxes[size_t(k)]};
            });
        QTest::newRow("IEC Unom") << Open([] {
            auto* w = OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test");
            if (!w)
                return std::pair<QWidget*, QLineEdit*>{};
            return std::pair<QWidget*, QLineEdit*>{w, w->txtParm[0]};
        });
        QTest::newRow("trace Trig phs") << Open([] {
            auto* w = OpenAsTheMenuDoes<frmTMeas>("frmTMeas");
            if (!w)
                return std::pair<QWidget*, QLineEdit*>{};
            return std::pair<QWidget*, QLineEdit*>{w, w->txtTrigPhase};
        });
    }
    void destroyedWithTheFocusInABox()
    {
        using Open = std::function<std::pair<QWidget*, QLineEdit*>()>;
        QFETCH(Open, open);
        const auto [w, e] = open();
        QVERIFY2(w, "the menu did not open the window");
        QVERIFY(OpenedByRegistry(w));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        typeOnly(e, "1x", false);
        QVERIFY(e->hasFocus());
        dlg->shown.clear();
        src->clearLog();
        delete w;
        QCOMPARE(dlg->messages(), QStringList{});
        QCOMPARE(src->log(), QStringList{});
    }

    // The capture takes the sampling interval typed into its box, the
    // focus still there, as Enter would have: it samples at the interval
    // the box then shows.
    void traceCaptureTakesTheInterval()
    {
        for (QChar d : {QChar('.'), QChar(',')}) {
            workstation(d);
            traceState();
            const HeldWindow held(OpenAsTheMenuDoes<frmTMeas>("frmTMeas"));
            auto* w = static_cast<frmTMeas*>(held.get());
            QVERIFY2(w, "the menu did not open the window");
            w->Form_Activate();
            typeOnly(w->txtPeriod, "60", false);  // two steps of 31.2 us on a three-phase source
            src->clearLog();
            w->mnuAData->trigger();
            QCOMPARE(w->txtPeriod->text(), in("62.4", d));
            QCOMPARE(valuesAfter(src->log(), "sens:swe:tint "), QStringList{"0.0000624"});
        }
    }

    // The point editor's Close takes a point typed into its cell, the
    // editor still open as with Close by its access key, as Return would
    // have: the whole volts go into the waveform, or the entry is refused
    // and Close writes nothing.
    void pointEditorTakesTheOpenCell_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("taken");  // empty: refused
        QTest::addColumn<bool>("finish");
        for (bool finish : {true, false}) {
            const char* way = finish ? "Return" : "editor open";
            QTest::addRow("whole, %s", way) << "100" << "100" << finish;
            QTest::addRow("negative, %s", way) << "-37" << "-37" << finish;
            QTest::addRow("letter, %s", way) << "1O0" << "" << finish;
            QTest::addRow("out of range, %s", way) << "5000" << "" << finish;
        }
    }
    void pointEditorTakesTheOpenCell()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(bool, finish);
        gWaveData.fill(0);
        const auto before = gWaveData;
        gDialogResult = false;
        frmEdit e(nullptr, {});
        e.show();
        e.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QTableWidget* g = e.grdEdit;
        g->setCurrentCell(300, 0);
        g->editItem(g->item(300, 0));
        auto* editor = g->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, typed);
        if (finish)
            QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        e.cmdOk_Click();
        if (taken.isEmpty()) {
            // Told by the editor, or by OK, or by both (Return refused it,
            // then OK): the same word each time.
            QCOMPARE(dlg->messages().size(), finish ? 2 : 1);
            QCOMPARE(dlg->messages().constLast(), dlg->messages().constFirst());
            QVERIFY2(dlg->messages().at(0).startsWith("Row 301, column Value: \"" + typed + "\""),
                     qPrintable(dlg->messages().at(0)));
            QVERIFY(gWaveData == before);
            QVERIFY(!gDialogResult);
            return;
        }
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QVERIFY(gDialogResult);
        QCOMPARE(e.cellTexts()[300], taken);
        QCOMPARE(gWaveData[300], float(taken.toInt() / double(wavewin::PeakVolts(wavewin::HighRangeForArb()))));
    }

    // A test file written before, by hand or on a "," workstation, opens
    // with its nominal values through the boxes' rule, shown as the file
    // holds them in the workstation's decimal. Start runs what they show
    // (sent to the source's two decimals of volts, one of hertz) and Save
    // writes them back the same.
    void iecFileRunsAsShown_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("volt");       // as the file holds them
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("shownVolt");  // "."; the source and the saved file alike
        QTest::addColumn<QString>("shownFreq");
        for (QChar d : {QChar('.'), QChar(',')}) {
            QTest::addRow("fractions, '%c'", d.toLatin1()) << d << "230.55" << "50.45" << "230.55" << "50.45";
            QTest::addRow("whole, '%c'", d.toLatin1()) << d << "230" << "50" << "230" << "50";
            QTest::addRow("written with a comma, '%c'", d.toLatin1()) << d << "230,5" << "60" << "230.5" << "60";
            QTest::addRow("more decimals than sent, '%c'", d.toLatin1()) << d << "115.249" << "60.04" << "115.249" << "60.04";
            QTest::addRow("fraction near the next, '%c'", d.toLatin1()) << d << "115.999" << "59.96" << "115.999" << "59.96";
        }
    }
    void iecFileRunsAsShown()
    {
        QFETCH(QChar, decimal);
        QFETCH(QString, volt);
        QFETCH(QString, freq);
        QFETCH(QString, shownVolt);
        QFETCH(QString, shownFreq);
        workstation(decimal);
        iecState();
        const QString path = QDir(dataDir.path()).filePath("before.411");
        QFile::remove(path);
        {
            const HeldWindow heldFirst(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            QVERIFY2(heldFirst, "the menu did not open the window");
            frmIEC411Test& first = *static_cast<frmIEC411Test*>(heldFirst.get());
            iecOpen(first);
            dlg->files.push_back(path);
            first.mnuFSAs_Click();
        }
        // The test file and its companion both hold the nominal values.
        QVERIFY(WritePrivateProfileString("Nominal", "Volt_RMS", volt, path));
        QVERIFY(WritePrivateProfileString("Nominal", "Frequency", freq, path));
        QVERIFY(WritePrivateProfileString("Nominal", "Voltage", volt, path + "_User"));
        QVERIFY(WritePrivateProfileString("Nominal", "frequency", freq, path + "_User"));
        const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        QVERIFY2(heldW, "the menu did not open the window");
        frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
        iecOpen(w);
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QCOMPARE(w.txtParm[0]->text(), in(shownVolt, decimal));
        QCOMPARE(w.txtParm[1]->text(), in(shownFreq, decimal));
        for (int k = 0; k < 2; ++k) {
            const QStringList sent = iecStart(w, k);
            QCOMPARE(sent.size(), 1);
            const QString shown = k == 0 ? shownVolt : shownFreq;
            QCOMPARE(sent.at(0), QString::number(shown.toFloat(), 'f', k == 0 ? 2 : 1));
        }
        const QString saved = QDir(dataDir.path()).filePath("saved.411");
        QFile::remove(saved);
        dlg->files.push_back(saved);
        w.mnuFSAs_Click();
        const IniSnapshot ini(saved);
        QCOMPARE(ini.string("Nominal", "Volt_RMS", QString()), shownVolt);
        QCOMPARE(ini.string("Nominal", "Frequency", QString()), shownFreq);
        const IniSnapshot companion(saved + "_User");
        QCOMPARE(companion.string("Nominal", "Voltage", QString()), shownVolt);
        QCOMPARE(companion.string("Nominal", "frequency", QString()), shownFreq);
    }

};

QTEST_MAIN(TestEntryActions)
#include "tst_entryactions.moc"

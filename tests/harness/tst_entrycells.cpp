// Grid cells at the moment an action uses them: a cell typed with real key
// presses on a "." and on a "," workstation, either finished with Return or
// left with its editor open while Start, Save or Save As is pressed. More
// decimals than the column keeps, an exponent form, the other notation's
// separator, a letter and a number beyond the column's limits. A number is
// brought to the column's decimals once and is then what the run sends,
// what the saved file holds and what the reopened file shows; a text that is
// no number, or is out of range, is refused with one message naming the row
// and the column, and nothing of it is run or saved.
#include "HeldWindow.h"
#include "IecWindowOnTestTimer.h"
#include <compliance/iec/IecWindows.h>
#include <measurement/MeasurementWindows.h>
#include <transients/TransientsWindows.h>
#include <QtTest>
#include "EntryWorkstation.h"
#include <platform/IniFile.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QPointer>
#include <QTableWidget>
#include <compliance/iec/IecTestFile.h>
#include <compliance/iec/frmIEC411Test.h>
#include <measurement/HarmonicLimits.h>
#include <measurement/frmLimitEdit.h>
#include <transients/frmTrans.h>
#include "../calibration/CalFixture.h"
#include "../compliance/iec/IecRunFixture.h"

using namespace meas;

namespace {

enum class Way {
    Return,      // Return pressed in the cell's editor, then the action
    EditorOpen,  // the action used with the cell's editor still open
};

enum class Action { Start, SaveAs };

// Opens the editor of a cell and types into it; nothing when no editor
// opened.
QLineEdit* typeInCell(QTableWidget* grid, int row, int col, const QString& text, Way way)
{
    grid->setFocus();
    grid->setCurrentCell(row, col);
    grid->editItem(grid->item(row, col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return nullptr;
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    if (way == Way::Return)
        QTest::keyClick(editor, Qt::Key_Return);
    return editor;
}

// The first number after stem in a line of the log holding it.
std::optional<double> valueAfter(const QStringList& log, const QString& stem)
{
    for (const QString& line : log) {
        const qsizetype at = line.indexOf(stem);
        if (at < 0)
            continue;
        const QString rest = line.mid(at + stem.size());
        qsizetype end = 0;
        while (end < rest.size() && rest.at(end) != ',' && rest.at(end) != ';')
            ++end;
        return rest.left(end).trimmed().toDouble();
    }
    return std::nullopt;
}

// The values of a list command (up to the next ";"), each time it occurs.
QStringList listAfter(const QStringList& log, const QString& stem)
{
    QStringList out;
    for (const QString& line : log)
        for (qsizetype at = line.indexOf(stem); at >= 0; at = line.indexOf(stem, at + 1)) {
            const QString rest = line.mid(at + stem.size());
            out << rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';')).trimmed();
        }
    return out;
}

struct IecOutcome {
    QString shown;                      // the cell after the action
    std::optional<double> taken;        // the run's or the file's value; nothing: none
    QString reopenedShown;              // the cell in a window that opened the file
};

}  // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Action)

class TestEntryCells : public QObject, CalFixture {
    Q_OBJECT

    static void iecState()
    {
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 200;
        gFrequency = 50;
        gThreePhase = PhaseMode::Single;
        gPcSecond = 970;
    }

    // A test file of one dip (50 %, 10 cycles, at 0 degrees), saved by the
    // window as an operator would, for a key of it to be edited.
    void saveOneDipFile(const QString& path)
    {
        QFile::remove(path);
        QFile::remove(CompanionUserFile(path));
        const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        QVERIFY2(heldW, "the menu did not open frmIEC411Test");
        frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
        w.measTimer()->stop();
        w.txtPreTest->setText("0");
        for (const auto& [c, text] : {std::pair{0, "50"}, std::pair{1, "10"}, std::pair{2, "0"},
                                      std::pair{3, "1"}, std::pair{4, "2"}})
            w.grdSequence->item(0, c)->setText(text);
        dlg->files.push_back(path);
        w.mnuFSAs_Click();
    }

    // The value of a dips column (0 level, 1 cycles, 2 start phase) in the
    // commands of the first dip: the level as volts of 200 V, the cycles as
    // the dwell of a 50 Hz period, the start phase as the trigger's phase.
    std::optional<double> iecSent(int col)
    {
        const QStringList log = src->log();
        switch (col) {
        case 0: {
            // ":list:volt <dip>,<unom>"
            const auto v = valueAfter(log, ":list:volt ");
            return v ? std::optional<double>(*v / 2.0) : std::nullopt;
        }
        case 1: {
            const auto d = valueAfter(log, ":list:dwell ");
            return d ? std::optional<double>(std::round(*d * 50.0 * 10.0) / 10.0) : std::nullopt;
        }
        default:
            return valueAfter(log, ":trig:sync:phas ");
        }
    }

    IecOutcome iecCell(int col, const QString& typed, Way way, Action action)
    {
        iecState();
        const QString path = QDir(dataDir.path()).filePath("entry.411");
        QFile::remove(path);
        QFile::remove(CompanionUserFile(path));
        IecOutcome o;
        {
            const IecWindowOnTestTimer<ManualTimer> iec;
            if (!QTest::qVerify(iec.opened(), "opened", "the menu did not open the window on the test's timer",
                                __FILE__, __LINE__))
                return o;
            frmIEC411Test& w = iec.window();
            ManualTimer* timer = iec.timer;
            QApplication::setActiveWindow(&w);
            w.measTimer()->stop();
            w.txtPreTest->setText("0");
            for (const auto& [c, text] : {std::pair{0, "50"}, std::pair{1, "10"}, std::pair{2, "0"},
                                          std::pair{3, "1"}, std::pair{4, "2"}})
                w.grdSequence->item(0, c)->setText(text);
            w.TabStrip1->setCurrentIndex(1);
            if (!QTest::qVerify(typeInCell(w.grdSequence, 0, col, typed, way) != nullptr, "editor",
                                "the cell opened no editor", __FILE__, __LINE__))
                return o;
            if (way == Way::Return && !dlg->messages().isEmpty()) {
                o.shown = w.grdSequence->item(0, col)->text();
                return o;  // refused as it was typed
            }
            src->clearLog();
            if (action == Action::Start) {
                w.cmdStart->click();
                for (int i = 0; i < 20 && timer->ticking() && !src->log().join('\n').contains(":trig:sync:phas"); ++i) {
                    clock->advance(quint64(timer->ms));
                    w.run().onTimer();
                }
                o.taken = src->log().join('\n').contains(":trig:sync:phas") ? iecSent(col) : std::nullopt;
                w.cmdAbort_Click();
                o.shown = w.grdSequence->item(0, col)->text();
                return o;
            }
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            o.shown = w.grdSequence->item(0, col)->text();
            if (!QFile::exists(path))
                return o;
            IecTestTables tables;
            LoadIecTestFile(path, tables);
            o.taken = col == 0 ? double(tables.TestLevel[0]) : col == 1 ? double(tables.CycleTime[0])
                                                                         : double(tables.StartPhase[0]);
        }
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmIEC411Test& again = *static_cast<frmIEC411Test*>(heldAgain.get());
        again.measTimer()->stop();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.grdSequence->item(0, col)->text();
        return o;
    }

    // The transient editor with a program of three voltage steps on the
    // emulated source; the cell of column `col` (from 1) of step 1 typed.
    IecOutcome transientCell(int col, const QString& typed, Way way, Action action)
    {
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gOptions[Option::Advanced] = true;
        gWaveformNames[0] = "SINUSOID";
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) { s.lists.clockMs = [c] { return c->ms; }; });
        QFile::remove(frmTrans::AutosaveFile());
        const auto program = [](frmTrans& w) {
            w.show();
            QApplication::setActiveWindow(&w);
            const QStringList rows[] = {{"V Step", "0.1", "100", "", "0", "", ""},
                                        {"V Step", "0.1", "110", "", "0", "", ""},
                                        {"V Step", "0.1", "100", "", "0", "", ""}};
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < rows[r].size(); ++k)
                    w.grid().setText(r + 1, k + 1, QString(rows[r].at(k)).replace('.', gDecimalChar));
                w.grid().setRowType(r + 1, steps::StepTypeIndex(rows[r].at(0)));
                w.SetRowCells(r + 1);
            }
        };
        const QString path = QDir(dataDir.path()).filePath("entry.tls");
        QFile::remove(path);
        IecOutcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmTrans& w = *static_cast<frmTrans*>(heldW.get());
            program(w);
            auto* grid = w.findChild<QTableWidget*>("grdRegs");
            if (!QTest::qVerify(typeInCell(grid, 0, col - 1, typed, way) != nullptr, "editor",
                                "the cell opened no editor", __FILE__, __LINE__))
                return o;
            if (way == Way::Return && !dlg->messages().isEmpty()) {
                o.shown = grid->item(0, col - 1)->text();
                return o;  // refused as it was typed
            }
            if (action == Action::Start) {
                src->clearLog();
                w.cmdStart_Click();
                o.shown = grid->item(0, col - 1)->text();
                const QStringList lists = listAfter(src->log(), ":list:volt ");
                // The program's list, after the one clearing the source's.
                if (!lists.isEmpty())
                    o.taken = lists.last().split(',').value(0).toDouble();
                return o;
            }
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            o.shown = grid->item(0, col - 1)->text();
        }
        if (!QFile::exists(path))
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmTrans& again = *static_cast<frmTrans*>(heldAgain.get());
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.findChild<QTableWidget*>("grdRegs")->item(0, col - 1)->text();
        o.taken = QString(o.reopenedShown).replace(',', '.').toDouble();
        return o;
    }

    // The limit editor: harmonic 3 given an absolute limit, its value typed
    // and Save As pressed; the file read back and opened in another editor.
    IecOutcome limitCell(const QString& typed, Way way)
    {
        gHarmLimitSet = {};
        gHarmLimitFile.clear();
        const QString path = QDir(dataDir.path()).filePath("entry.hlm");
        QFile::remove(path);
        IecOutcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmLimitEdit>("frmLimitEdit"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmLimitEdit& w = *static_cast<frmLimitEdit*>(heldW.get());
            QApplication::setActiveWindow(&w);
            w.typeBox(2)->setCurrentIndex(1);
            if (!QTest::qVerify(typeInCell(w.grdLimits, 2, 1, typed, way) != nullptr, "editor",
                                "the cell opened no editor", __FILE__, __LINE__))
                return o;
            if (way == Way::Return && !dlg->messages().isEmpty()) {
                o.shown = w.grdLimits->item(2, 1)->text();
                return o;  // refused as it was typed
            }
            dlg->files.push_back(path);
            w.mnuSaveAs_Click();
            o.shown = w.grdLimits->item(2, 1)->text();
            HarmonicLimitSet read;
            if (QFile::exists(path) && readHarmonicLimitFile(path, read))
                o.taken = double(read.values[3]);
        }
        if (!o.taken)
            return o;
        gHarmLimitSet = {};
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmLimitEdit>("frmLimitEdit"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmLimitEdit& again = *static_cast<frmLimitEdit*>(heldAgain.get());
        again.LoadLimitFile(path);
        o.reopenedShown = again.grdLimits->item(2, 1)->text();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterIecWindows();
        RegisterTransientsWindows();
        RegisterMeasurementWindows();
    }
    void init()
    {
        setUpCal();
        gThreePhase = PhaseMode::Single;
        src->setThreePhase(false);
    }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    // The dips grid of the EN 61000-4-11 window: the level (whole percent
    // 0 to 100), the cycles (one decimal, 0 to 2000) and the start phase (one
    // decimal, the trigger's, -360 to 360), run by Start or saved by Save As.
    void iecCellTakenAtUse_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, run and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        QTest::addColumn<Action>("action");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Column {
            const char* name;
            int column;
            QList<Case> cases;
        };
        const QList<Column> columns{
            {"level", 0,
             {{"decimals", "40.5", ""},  // a whole percent only
              {"exponent", "4e1", "40"},
              {"other separator", "40#0", ""},
              {"letter", "4O", ""},
              {"out of range", "150", ""}}},
            {"cycles", 1,
             {{"decimals", "12.34", "12.3"},
              {"exponent", "1.5e1", "15"},
              {"other separator", "12#5", ""},
              {"letter", "1O", ""},
              {"out of range", "2500", ""}}},
            {"start phase", 2,
             {{"decimals", "45.125", "45.1"},
              {"half", "45.15", "45.2"},
              {"exponent", "-9e1", "-90"},
              {"other separator", "45#5", ""},
              {"letter", "9O", ""},
              {"out of range", "-400", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Column& c : columns)
                for (Action action : {Action::Start, Action::SaveAs})
                    for (Way way : {Way::Return, Way::EditorOpen})
                        for (const Case& k : c.cases) {
                            QString typed = typedOn(k.typed, d);
                            QTest::addRow("%s, %s, %s, %s, '%c'", c.name, k.name,
                                          way == Way::Return ? "Return" : "editor open",
                                          action == Action::Start ? "Start" : "Save As", d.toLatin1())
                                << c.column << typed << k.taken << d << way << action;
                        }
    }

    void iecCellTakenAtUse()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        QFETCH(Action, action);
        workstation(decimal);
        dlg->shown.clear();
        const IecOutcome o = iecCell(column, typed, way, action);
        if (QTest::currentTestFailed())
            return;
        // Opening the saved file notes where the nominal values come from.
        QStringList messages;
        for (const QString& m : dlg->messages())
            if (!m.startsWith("NOTE: Nominal voltage and frequency"))
                messages << m;
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row 1, column "), qPrintable(messages.first()));
            QVERIFY2(messages.first().contains("\"" + typed + "\""), qPrintable(messages.first()));
            QCOMPARE(o.taken, std::nullopt);
            // The cell keeps what it held.
            QCOMPARE(o.shown, QStringList({"50", "10", "0"}).at(column));
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY(o.taken);
        QVERIFY2(std::fabs(*o.taken - taken.toDouble()) < 1e-4, qPrintable(QString::number(*o.taken)));
        if (action == Action::SaveAs)
            QCOMPARE(o.reopenedShown, o.shown);
    }
    // A start phase a test file holds (written before, by hand or on a ","
    // workstation) opens as a typed one is taken: to the trigger's one
    // decimal, so the grid shows what Start sends and Save writes.
    void iecStartPhaseLoadedAsRun_data()
    {
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown, sent and saved again, with "."
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char* name;
            const char* inFile;
            const char* taken;
        } cases[] = {
            {"two decimals", "45.13", "45.1"},
            {"half", "-45.25", "-45.3"},
            {"comma", "45,15", "45.2"},
            {"beyond the limit", "400", "360"},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, '%c'", c.name, d.toLatin1()) << QString(c.inFile) << QString(c.taken) << d;
    }

    void iecStartPhaseLoadedAsRun()
    {
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        workstation(decimal);
        iecState();
        const QString path = QDir(dataDir.path()).filePath("loaded.411");
        saveOneDipFile(path);
        QVERIFY(QFile::exists(path));
        QVERIFY(WritePrivateProfileString(kIecSection, "StartPhase0", inFile, path));
        const IecWindowOnTestTimer<ManualTimer> iec;
        QVERIFY2(iec.opened(), "the menu did not open the window on the test's timer");
        frmIEC411Test& w = iec.window();
        ManualTimer* timer = iec.timer;
        QApplication::setActiveWindow(&w);
        w.measTimer()->stop();
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QCOMPARE(w.grdSequence->item(0, 2)->text(), QString(taken).replace('.', decimal));
        src->clearLog();
        w.cmdStart->click();
        for (int i = 0; i < 20 && timer->ticking() && !src->log().join('\n').contains(":trig:sync:phas"); ++i) {
            clock->advance(quint64(timer->ms));
            w.run().onTimer();
        }
        const std::optional<double> sent = iecSent(2);
        w.cmdAbort_Click();
        QVERIFY(sent);
        QCOMPARE(QString::number(*sent, 'f', 1), taken + (taken.contains('.') ? "" : ".0"));
        // Saved again, the file holds what was shown and sent.
        const QString again = QDir(dataDir.path()).filePath("again.411");
        QFile::remove(again);
        QFile::remove(CompanionUserFile(again));
        dlg->files.push_back(again);
        w.mnuFSAs_Click();
        QCOMPARE(GetPrivateProfileString(kIecSection, "StartPhase0", "", again), taken);
    }

    // A dip's cycles and the variation times (Td, Ts, Ti) a test file holds
    // open through their columns' rule, as a typed cell is taken: one
    // decimal, the dip's cycles 0 to 2000. The grid shows what Start sends
    // (the first dwell of the list, cycles of 50 Hz) and what Save As
    // writes; a count of cycles the rule refuses is refused naming the file
    // and the key, and nothing of the file is loaded.
    void iecTimesLoadedAsRun_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("column");     // of the grid, from 0
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("taken");  // shown, run and saved again, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        const struct {
            const char *name, *key;
            int column;
            const char *inFile, *taken;
        } cases[] = {
            {"cycles, two decimals", "CycleTime0", 1, "12.34", "12.3"},
            {"cycles, half", "CycleTime0", 1, "12.25", "12.3"},
            {"cycles, exponent", "CycleTime0", 1, "1.25e1", "12.5"},
            {"cycles, comma", "CycleTime0", 1, "12,36", "12.4"},
            {"cycles, negative", "CycleTime0", 1, "-2.54", "2.5"},
            {"cycles, out of range", "CycleTime0", 1, "2500", ""},
            {"Td, two decimals", "FallTimeVar", 1, "2.34", "2.3"},
            {"Td, comma", "FallTimeVar", 1, "2,36", "2.4"},
            {"Ts, two decimals", "HoldTimeVar", 2, "3.45", "3.5"},
            {"Ti, two decimals", "RiseTimeVar", 3, "4.56", "4.6"},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const auto& c : cases)
                QTest::addRow("%s, '%c'", c.name, d.toLatin1())
                    << QString(c.key) << c.column << QString(c.inFile) << QString(c.taken) << d;
    }

    void iecTimesLoadedAsRun()
    {
        QFETCH(QString, key);
        QFETCH(int, column);
        QFETCH(QString, inFile);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        workstation(decimal);
        iecState();
        const bool variation = !key.startsWith("CycleTime");
        const QString path = QDir(dataDir.path()).filePath("loaded.411");
        saveOneDipFile(path);
        QVERIFY(QFile::exists(path));
        // A variation with a fall, so the list has the fall's dwell first.
        QVERIFY(WritePrivateProfileString(kIecSection, "VarLevel0", "70", path));
        QVERIFY(WritePrivateProfileString(kIecSection, "FallTimeVar", "2", path));
        QVERIFY(WritePrivateProfileString(kIecSection, key, inFile, path));
        const IecWindowOnTestTimer<ManualTimer> iec;
        QVERIFY2(iec.opened(), "the menu did not open the window on the test's timer");
        frmIEC411Test& w = iec.window();
        ManualTimer* timer = iec.timer;
        QApplication::setActiveWindow(&w);
        w.measTimer()->stop();
        if (variation)
            w.optLevel[1]->click();
        const QString before = w.grdSequence->item(0, column)->text();
        dlg->shown.clear();
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QStringList messages;
        for (const QString& m : dlg->messages())
            if (!m.startsWith("NOTE: Nominal voltage and frequency"))
                messages << m;
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains("loaded.411") && messages.first().contains(key) &&
                         messages.first().contains("Nothing was loaded"),
                     qPrintable(messages.first()));
            QCOMPARE(w.grdSequence->item(0, column)->text(), before);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(w.grdSequence->item(0, column)->text(), QString(taken).replace('.', decimal));
        src->clearLog();
        w.cmdStart->click();
        for (int i = 0; i < 20 && timer->ticking() && !src->log().join('\n').contains(":trig:sync:phas"); ++i) {
            clock->advance(quint64(timer->ms));
            w.run().onTimer();
        }
        // The dwell of the fall (Td), of the hold (Ts, after Td) or of the
        // rise (Ti), as seconds of 50 Hz cycles; a dip's first dwell.
        const QStringList dwells = listAfter(src->log(), ":list:dwell ").value(0).split(',');
        w.cmdAbort_Click();
        const int at = key == "HoldTimeVar" ? 1 : key == "RiseTimeVar" ? 2 : 0;
        QCOMPARE(dwells.value(at), QString::number(taken.toDouble() / 50.0, 'f', 3));
        // Saved again, the file holds what was shown and sent.
        const QString again = QDir(dataDir.path()).filePath("again.411");
        QFile::remove(again);
        QFile::remove(CompanionUserFile(again));
        dlg->files.push_back(again);
        w.mnuFSAs_Click();
        QCOMPARE(GetPrivateProfileString(kIecSection, key, "", again), taken);
    }

    // The voltage cell of the transient editor's first step (two decimals,
    // 0 to the range's limit), run by Start or saved by Save As.
    void transientCellTakenAtUse_data()
    {
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, run and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        QTest::addColumn<Action>("action");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        const QList<Case> cases{{"decimals", "120.125", "120.13"},
                                {"exponent", "1.2e2", "120.00"},
                                {"other separator", "120#5", ""},
                                {"letter", "12O", ""},
                                {"out of range", "5000", ""}};
        for (QChar d : {QChar('.'), QChar(',')})
            for (Action action : {Action::Start, Action::SaveAs})
                for (Way way : {Way::Return, Way::EditorOpen})
                    for (const Case& k : cases) {
                        QString typed = typedOn(k.typed, d);
                        QTest::addRow("Volt, %s, %s, %s, '%c'", k.name, way == Way::Return ? "Return" : "editor open",
                                      action == Action::Start ? "Start" : "Save As", d.toLatin1())
                            << typed << k.taken << d << way << action;
                    }
    }

    void transientCellTakenAtUse()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        QFETCH(Action, action);
        workstation(decimal);
        dlg->shown.clear();
        const IecOutcome o = transientCell(3, typed, way, action);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row 1, column "), qPrintable(messages.first()));
            QCOMPARE(o.taken, std::nullopt);
            QCOMPARE(o.shown, QString("100"));  // the cell keeps what it held
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY(o.taken);
        QVERIFY2(std::fabs(*o.taken - taken.toDouble()) < 1e-4, qPrintable(QString::number(*o.taken)));
        if (action == Action::SaveAs)
            QCOMPARE(o.reopenedShown, o.shown);
    }
    // A value of the harmonic limit editor (three decimals, any number),
    // saved by Save As.
    void limitCellTakenAtUse_data()
    {
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        const QList<Case> cases{{"decimals", "2.12351", "2.124"},
                                {"exponent", "2.5e1", "25.000"},
                                {"other separator", "2#5", ""},
                                {"letter", "2O", ""}};
        for (QChar d : {QChar('.'), QChar(',')})
            for (Way way : {Way::Return, Way::EditorOpen})
                for (const Case& k : cases) {
                    QString typed = typedOn(k.typed, d);
                    QTest::addRow("Value, %s, %s, '%c'", k.name, way == Way::Return ? "Return" : "editor open",
                                  d.toLatin1())
                        << typed << k.taken << d << way;
                }
    }

    void limitCellTakenAtUse()
    {
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const IecOutcome o = limitCell(typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row 3, column Value: \"" + typed + "\""), qPrintable(messages.first()));
            QCOMPARE(o.taken, std::nullopt);
            QCOMPARE(o.shown, QString("0.000").replace('.', decimal));  // the cell keeps what it held
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY(o.taken);
        QVERIFY2(std::fabs(*o.taken - taken.toDouble()) < 1e-4, qPrintable(QString::number(*o.taken)));
        QCOMPARE(o.reopenedShown, o.shown);
    }
};

QTEST_MAIN(TestEntryCells)
#include "tst_entrycells.moc"

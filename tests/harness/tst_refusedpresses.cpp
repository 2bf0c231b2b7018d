// A value the program refused stops the action pressed after it, however
// it is pressed. Into a step cell of each test-table window, a box or cell
// of the sequencer, the switching-transients, EN 61000-4-11, transient
// list and program, modulation, harmonics generator, harmonic limits,
// firmware DO-160 and calibration windows and the interface dialog, the
// operator types a value the program refuses, then
// presses the window's action as a person does: Start or Calibrate by a
// mouse click (the press takes the focus, so the box or cell refuses the
// value first and shows the one it held), Run or Save As by Alt and the
// menu's letters, or from the menu opened by the mouse. Nothing is sent,
// saved or verified, and the word shown is the refusal of that entry. An
// accepted value, typed there and pressed the same way, is the one used.
#include "HeldWindow.h"
#include "MenuTables.h"
#include "RefusedPresses.h"
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <compliance/tables/TableTestHelpers.h>
#include <core/ui/EntryKeys.h>
#include <mainwindow/AllWindows.h>
#include <platform/IniFile.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <transients/SequenceGrid.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrans.h>
#include <transients/frmTrnstList.h>
#include <transients/frmModulation.h>
#include <waveforms/frmHarmgen.h>
#include <transients/StepGrid.h>
#include <compliance/firmware/frmRTCA.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <calibration/frmRJrs.h>
#include <calibration/frmHighFreqCal.h>
#include <measurement/frmLimitEdit.h>
#include <core/ui/frmInter.h>
#include <core/Links.h>
#include <support/TcpEmulator.h>
#include "EntryWorkstation.h"
#include "../calibration/CalFixture.h"
#include <functional>

// Each case pairs a way to open a window with an entry, an action and a reader that reports what
// the action took, and one test function runs over every case once for each way of pressing. The
// static case builders only describe the work; windows are opened and values typed when a row
// runs. Cases share the emulated source's log, the dialog double's queued file names and shown
// dialogs, and the program's global settings. So openers set the globals before opening a window,
// the log is cleared between opening and pressing, and windows are destroyed before the fixture
// behind them.
class TestRefusedPresses;

namespace {

using person::Way;
using refused::button;
using refused::menuItem;

// One entry of one window and one of its actions.
struct Case {
    // Opens the window as its menu does and readies it; nullptr when it did
    // not open.
    std::function<QWidget*(TestRefusedPresses&)> open;
    // Filled in two forms: a finder for a single box, or an empty finder followed by a grid, a row
    // and a function giving the column. Row and column count from 0, as QTableWidget items do.
    refused::Entry entry;
    QString refusedText;  // a text the entry refuses
    // Compared as a prefix, so a case may stop short of the typed text. The same prefix must be
    // absent from the messages once the accepted value is used.
    QString word;         // how the refusal starts
    refused::Control action;
    // Each way becomes a test row of its own, with a freshly opened window.
    QList<Way> ways;
    // What the action took of the entry (sent or saved); nothing when it
    // took nothing. It ends what the action began (a run).
    std::function<std::optional<QString>(TestRefusedPresses&, QWidget*)> taken;
    // When empty, the test ends after the refused half and acceptedTaken is not looked at.
    QString acceptedText = {};   // none: the entry is accepted through another action's row
    // Compared as exact text, so it carries the format of the place it is read from: "120" typed
    // in the sequencer is "120.00" when sent and "120.000" when loaded from its file.
    QString acceptedTaken = {};
    // Readies the action (a file name for its chooser).
    std::function<void(TestRefusedPresses&)> ready = {};
    // Applied before the window opens; cleanup puts '.' back for the next row.
    QChar decimal = '.';         // the workstation's
};

const QList<Way> kButton{Way::Mouse};
// A case with these ways yields two test rows, one by the keys and one by the mouse.
const QList<Way> kMenu{Way::AltKeys, Way::MenuByMouse};

// The value after `stem` in the first line of the transcript holding it,
// up to the next ";" or ","; nothing when none holds it.
std::optional<QString> firstAfter(const QStringList& log, const QString& stem)
{
    // Lines are tried in the order they were sent, so a later line with the same stem, such as one
    // from a run's end, does not change the answer.
    for (const QString& line : log)
        if (const qsizetype at = line.indexOf(stem); at >= 0) {
            // With stem ":volt ", a line holding ":volt 220.00;" leaves "220.00;" here, and the
            // scan below cuts it to "220.00".
            const QString rest = line.mid(at + stem.size());
            qsizetype end = 0;
            while (end < rest.size() && rest.at(end) != ';' && rest.at(end) != ',')
                ++end;
            // A stem with nothing behind it gives an empty string, which still counts as found.
            // Only the return below means that nothing was sent.
            return rest.left(end).trimmed();
        }
    return std::nullopt;
}

}  // namespace

// QTest keeps column values in QVariants, which need the type declared. The macro must stand at
// global scope, after the full definition of Case and before the columns are added.
Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Way)

class TestRefusedPresses : public QObject, public CalFixture {
    Q_OBJECT

public:
    // Holds a copy of the resource tree, filled once in initTestCase and shared by all rows, and
    // is removed with the test object.
    QTemporaryDir lib;
    // Made only by the interface dialog's opener and null in other rows, which is how the test
    // body knows whether there is a port to fill in.
    std::unique_ptr<TcpEmulator> tcp;

    QString savedPath(const QString& name) const { return QDir(dataDir.path()).filePath(name); }
    void chooseSavedPath(const QString& name)
    {
        // The file is removed first so that its existence after the press proves that this press
        // wrote it. A file left by an earlier row would otherwise be read as saved.
        QFile::remove(savedPath(name));
        dlg->files.push_back(savedPath(name));
    }
    // The value under `key` of the settings file Save As wrote; nothing
    // when none was written.
    std::optional<QString> savedValue(const QString& name, const QString& section, const QString& key)
    {
        // A refused action never asks for the queued name. Dropping it here keeps the name from
        // being left over when the second press queues its own.
        dlg->files.clear();
        if (!QFile::exists(savedPath(name)))
            return std::nullopt;
        // A file written without the key gives "<missing>" rather than nothing, so it fails the
        // refused half and shows up as a mismatch in the accepted half.
        return IniSnapshot(savedPath(name)).string(section, key, QStringLiteral("<missing>"));
    }
    // Searches only what was logged since the log was last cleared.
    std::optional<QString> sent(const QString& stem) const { return firstAfter(src->log(), stem); }

    // The linked source a run goes to: its lists run on the test's clock.
    void linkedSource()
    {
        // The program's globals here and the emulator's state below are set to the same picture,
        // 400 Hz and 115 V with the output on, so that both sides agree before a window opens.
        gInterfaceType = LinkKind::Gpib;
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        for (auto& p : gPhaseSettings)
            p.ACVolt = 115;
        // The function stored in the emulator keeps this bare pointer, so the clock must live for
        // as long as the emulator may ask for the time.
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.lists.clockMs = [c] { return c->ms; };
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
    }
    template <class W> W* opened(const QString& name)
    {
        W* w = OpenAsTheMenuDoes<W>(name);
        // Key presses and focus changes reach only the active window, so one that opens but does
        // not become active in time is reported as not opened.
        if (w && !QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }

    // ---- the test-table windows ----

    // The window of a standard, its first test chosen, one step at a time.
    QWidget* openTables(const QString& standard)
    {
        // linkedSource comes second so that its link, output state, 400 Hz and 115 V are the ones
        // in force.
        SimulatedThreePhaseSource();
        linkedSource();
        frmTestTables* w = OpenTablesAsTheMenuDoes(TableProfileOf(standard), lib.path());
        if (!w)
            return nullptr;
        w->grdTestNumbers_Click(1);
        w->findChild<QRadioButton*>("optExecutionControl(1)")->click();
        return w;
    }
    // Phase A's first list point the run sent.
    std::optional<QString> sentVoltA()
    {
        // The emulator's state is not reset when the log is cleared, so the points alone would not
        // prove a new run. The dwell list in the log does, and both are required.
        const EmulatedSource::State s = src->state();
        if (src->log().filter("list:dwell").isEmpty() || s.lists.phases[0].volt.isEmpty())
            return std::nullopt;
        // QString::number drops trailing zeros, so 120 V reads "120" here while the settings file
        // holds "120.0".
        return QString::number(s.lists.phases[0].volt.first());
    }
    // Six standards with three cases each, plus two more, make 20 cases. With one way for a button
    // and two for a menu item that is 6 x 5 + 1 + 2 = 33 test rows.
    static QList<std::pair<QString, Case>> tableCases()
    {
        using T = TestRefusedPresses;
        QList<std::pair<QString, Case>> out;
        // The column is looked up by its header in the opened window, so one case text serves all
        // the standards. findColumn counts from 1, hence the subtraction, and the header must
        // exist in the table.
        const auto column = [](const char* header) {
            return [header](QWidget* w) { return *static_cast<frmTestTables*>(w)->sequence().findColumn(header) - 1; };
        };
        const auto grid = refused::named<QTableWidget>("grdSettings");
        const auto run = [](T& t, QWidget*) { return t.sentVoltA(); };
        // Grid row 0 is written as section RowData1, matching the "Row 1" of the refusal.
        const auto saved = [](T& t, QWidget*) { return t.savedValue("pressed.ini", "RowData1", "Volt_A"); };
        const auto choose = [](T& t) { t.chooseSavedPath("pressed.ini"); };
        for (const QString& standard : QStringList{"DO160", "MS704", "ABD", "A350", "AMD24", "B787"}) {
            const auto open = [standard](T& t) { return t.openTables(standard); };
            const refused::Entry voltA{{}, grid, 0, column("Volt_A")};
            // The refusal counts rows from 1, while the entry above gives the same row as 0.
            const QString word = "Row 1, column Volt_A: \"40x\"";
            out << std::pair{standard + ", Volt_A, Start",
                             Case{open, voltA, "40x", word, button("cmdStart"), kButton, run, "120", "120"}};
            // A menu item is named either by its object name, as here, or by its path of titles
            // with their & letters, as in the Save As case below.
            out << std::pair{standard + ", Volt_A, Run",
                             Case{open, voltA, "40x", word, menuItem("mnuRStart"), kMenu, run, "120", "120"}};
            out << std::pair{standard + ", Volt_A, Save As",
                             Case{open, voltA, "40x", word, menuItem("&File > Save &As..."), kMenu, saved, "120",
                                  "120.0", choose}};
        }
        // A unit typed after a frequency, and on a "," workstation a "."
        // number, which would be a thousand elsewhere.
        const auto do160 = [](T& t) { return t.openTables("DO160"); };
        // The frequency list belongs to the source as a whole rather than to a phase, so sentVoltA
        // cannot serve here. The reader makes the same two checks on that list instead.
        out << std::pair{QString("DO160, Freq, Start"),
                         Case{do160, refused::Entry{{}, grid, 0, column("Freq")}, "450 Hz",
                              "Row 1, column Freq: \"450 Hz\"", button("cmdStart"), kButton,
                              [](T& t, QWidget*) {
                                  const EmulatedSource::State s = t.src->state();
                                  if (t.src->log().filter("list:dwell").isEmpty() || s.lists.freq.isEmpty())
                                      return std::optional<QString>();
                                  return std::optional<QString>(QString::number(s.lists.freq.first()));
                              },
                              "450", "450"}};
        // The typed text and the file differ in form: "120,5" is accepted from the operator and
        // the file holds "120.5".
        out << std::pair{QString("DO160, Volt_A on ',', Save As"),
                         Case{do160, refused::Entry{{}, grid, 0, column("Volt_A")}, "400.5",
                              "Row 1, column Volt_A: \"400.5\" is not a number on this workstation",
                              menuItem("&File > Save &As..."), kMenu, saved, "120,5", "120.5", choose, ','}};
        return out;
    }

    // ---- the sequencer, the switching transients, EN 61000-4-11 ----

    QWidget* openSequencer()
    {
        // gCurrentMax is set before the window opens, and the step's limit of 10 A lies within its
        // 20 A.
        linkedSource();
        gCurrentMax = 20;
        auto* w = opened<frmSequencer>("frmSequencer");
        if (!w)
            return nullptr;
        // The steps as a file would give them: step 1 at 60 Hz, 115 V, 10 A.
        const int r = sequence::StepRow(1) - 1;
        // The sequence constants count rows and columns from 1 and QTableWidget items from 0, so
        // both are reduced by one.
        w->grdSequence->item(r, int(sequence::Col::Freq) - 1)->setText("60");
        w->grdSequence->item(r, int(sequence::Col::Volt) - 1)->setText("115");
        w->grdSequence->item(r, int(sequence::Col::CurLim) - 1)->setText("10");
        // Any message raised while opening or filling in the steps makes the opener fail, so the
        // test does not go on from a step the window complained about.
        return dlg->messages().isEmpty() ? w : nullptr;
    }
    QWidget* openSwitching()
    {
        linkedSource();
        auto* w = opened<frmABD0100Dips>("frmABD0100Dips");
        if (!w)
            return nullptr;
        w->findChild<QCheckBox*>("chkRetrigger")->setChecked(false);
        return w;
    }
    // The run is stopped at its first poll.
    void stopAtFirstPoll(QWidget* w)
    {
        // The hook stays with the source and may outlast the window; the guarded pointer turns
        // null when the window is destroyed.
        QPointer<QWidget> window(w);
        // Fires when the program sends a line with the trigger status query. A refused press sends
        // nothing, so the hook then stays idle.
        src->onLine("trig:stat? ", [window] {
            // The abort is queued so that it runs from the event loop, after the source has
            // finished with this line, and not in the middle of the program's own query.
            QMetaObject::invokeMethod(
                window,
                [window] {
                    // The cast gives null for a window that is gone or of another type, and the
                    // abort is then skipped.
                    if (auto* s = qobject_cast<frmABD0100Dips*>(window))
                        s->cmdAbort_Click();
                },
                Qt::QueuedConnection);
        });
    }
    QWidget* openIec()
    {
        // These settings replace the 400 Hz and 115 V of linkedSource on the program's side only.
        // The emulator's own state keeps those values until the program sends something.
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gThreePhase = PhaseMode::Single;
        auto* w = opened<frmIEC411Test>("frmIEC411Test");
        if (!w)
            return nullptr;
        // A tick between the presses could send lines of its own, and the refused half requires an
        // empty log.
        w->measTimer()->stop();
        for (const auto& [col, text] : {std::pair{0, "50"}, std::pair{3, "1"}, std::pair{4, "2"}})
            w->grdSequence->item(0, col)->setText(text);
        return w;
    }
    static QList<std::pair<QString, Case>> testWindowCases()
    {
        using T = TestRefusedPresses;
        QList<std::pair<QString, Case>> out;
        const auto sequencer = [](T& t) { return t.openSequencer(); };
        const refused::Entry volt{{}, refused::named<QTableWidget>("grdSequence"), sequence::StepRow(1) - 1,
                                  [](QWidget*) { return int(sequence::Col::Volt) - 1; }};
        // This prefix names only the place, so the quoted text that may follow it is not compared.
        const QString stepWord = "Row Step #1, column Volt";
        out << std::pair{QString("sequencer, Volt, Run"),
                         Case{sequencer, volt, "40x", stepWord, menuItem("&Test > &Run"), kMenu,
                              [](T& t, QWidget*) { return t.sent("volt:ac "); }, "120", "120.00"}};
        out << std::pair{QString("sequencer, Volt, Save As"),
                         Case{sequencer, volt, "40x", stepWord, menuItem("&File > Save &As..."), kMenu,
                              [](T& t, QWidget*) -> std::optional<QString> {
                                  // The queued name is dropped as in savedValue, because this
                                  // reader goes through the program's own sequence loader instead
                                  // of the settings reader.
                                  t.dlg->files.clear();
                                  const auto g = sequence::LoadSequenceFile(t.savedPath("pressed.seq"));
                                  if (!g)
                                      return std::nullopt;
                                  // The loaded grid takes the constants as they are, counted from
                                  // 1, unlike the table items of the window.
                                  return g->text(sequence::StepRow(1), int(sequence::Col::Volt));
                              },
                              "120", "120.000", [](T& t) { t.chooseSavedPath("pressed.seq"); }}};

        const auto switching = [](T& t) { return t.openSwitching(); };
        const refused::Entry fnom{refused::named<QLineEdit>("txtFNom")};
        // The frequency is read before the abort, which could add lines of its own. The abort
        // depends on any line having been sent, so a run that began without a frequency is ended
        // as well.
        const auto started = [](T& t, QWidget* w) {
            const std::optional<QString> f = t.sent("freq ");
            if (!t.src->log().isEmpty())
                static_cast<frmABD0100Dips*>(w)->cmdAbort_Click();
            return f;
        };
        // The ready step is given no window, so it takes the active one; opened has already waited
        // for the case's window to be that.
        const auto stopped = [](T& t) { t.stopAtFirstPoll(QApplication::activeWindow()); };
        out << std::pair{QString("switching, Freq, Start"),
                         Case{switching, fnom, "40x", "Freq: \"40x\"", button("cmdStart"), kButton, started, "120",
                              "120.0", stopped}};
        out << std::pair{QString("switching, Freq, Run"),
                         Case{switching, fnom, "40x", "Freq: \"40x\"", menuItem("mnuRStart"), kMenu, started, "120",
                              "120.0", stopped}};
        out << std::pair{QString("switching, Freq, Save As"),
                         Case{switching, fnom, "40x", "Freq: \"40x\"", menuItem("mnuFSAs"), kMenu,
                              [](T& t, QWidget*) { return t.savedValue("pressed.ABD0100_1_8", "UserSettings", "Fnom"); },
                              "120", "120.0", [](T& t) { t.chooseSavedPath("pressed.ABD0100_1_8"); }}};

        const auto iec = [](T& t) { return t.openIec(); };
        out << std::pair{QString("IEC, Unom, Start"),
                         Case{iec, refused::Entry{[](QWidget* w) { return static_cast<frmIEC411Test*>(w)->txtParm[0]; }},
                              "40x", "Unom: \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmIEC411Test*>(w)->cmdStart; }, kButton,
                              [](T& t, QWidget* w) {
                                  // The log is copied before the abort, so whatever the abort
                                  // sends is not searched.
                                  const QStringList log = t.src->log();
                                  if (!log.isEmpty())
                                      static_cast<frmIEC411Test*>(w)->cmdAbort_Click();
                                  // Narrowed first to the lines with "abort;:inst:coup", so a
                                  // voltage sent in some other line is not taken for the one under
                                  // test. "220" typed arrives there as "220.00".
                                  return firstAfter(log.filter("abort;:inst:coup"), ":volt ");
                              },
                              "220", "220.00"}};
        out << std::pair{QString("IEC, Pre-Test, Save As"),
                         Case{iec, refused::Entry{refused::named<QLineEdit>("txtPreTest")}, "40x", "Pre-Test",
                              menuItem("&File > Save &As..."), kMenu,
                              [](T& t, QWidget*) { return t.savedValue("pressed.411", "Pretest", "Delay"); }, "5", "5",
                              [](T& t) { t.chooseSavedPath("pressed.411"); }}};
        return out;
    }

    // ---- the transient list and program windows, the firmware DO-160 ----

    QWidget* openList()
    {
        linkedSource();
        auto* w = opened<frmTrnstList>("frmTrnstList");
        if (!w)
            return nullptr;
        // The lists as a file would give them: one point.
        w->setCell(1, 1, "0.5");
        // setCell counts from 1, so column 4 here is item column 3 in the Volt(A) entry. Its 120
        // differs from the accepted 130, so reading 130 proves that the typed value was used.
        w->setCell(1, 4, "120");
        w->setCell(1, 5, "max");
        w->setCell(1, 6, "SINUSOID");
        w->setCell(1, 13, "0");
        // Phase A's voltage list programmed, the others not.
        for (int i = 0; i < 4; ++i)
            w->chkSelect[size_t(i)]->setChecked(i == 1);
        return w;
    }
    QWidget* openProgram()
    {
        linkedSource();
        auto* w = opened<frmTrans>("frmTrans");
        if (!w)
            return nullptr;
        // A program of one step, as a file would give it, run a number of times.
        const QStringList row{"V Drop", "0.1", "", "", "", "", ""};
        // The grid counts rows and columns from 1, so the seven texts go to columns 1 to 7.
        for (int c = 0; c < row.size(); ++c)
            w->grid().setText(1, c + 1, row.at(c));
        // The row's type is kept apart from its text, so writing "V Drop" is not enough. The type
        // is set from that text before SetRowCells works on the row.
        w->grid().setRowType(1, steps::StepTypeIndex(row.at(0)));
        w->SetRowCells(1);
        // Chosen by a real click, so that the window reacts as it does for the operator. A click
        // that fails counts as a window that could not be readied.
        if (!person::click(w->optMode[1]))
            return nullptr;
        return w;
    }
    QWidget* openDo160()
    {
        linkedSource();
        gOutputMode = OutputMode::Ac;
        gVoltRange = VoltRange::High;
        return opened<frmRTCA>("frmRTCA");
    }
    // Whether the action sent anything; a run it began is stopped.
    std::optional<QString> ran(const std::function<void()>& stop)
    {
        // Any line at all counts as a run. Stop is called only in that case, so a refused press
        // does not touch the window's stop button.
        if (src->log().isEmpty())
            return std::nullopt;
        stop();
        return QStringLiteral("ran");
    }
    static QList<std::pair<QString, Case>> transientCases()
    {
        using T = TestRefusedPresses;
        QList<std::pair<QString, Case>> out;
        const auto list = [](T& t) { return t.openList(); };
        const refused::Entry listRepeat{[](QWidget* w) { return static_cast<frmTrnstList*>(w)->txtRepeat; }};
        const auto count = [](T& t, QWidget*) { return t.sent("list:coun "); };
        out << std::pair{QString("transient list, Repeat, Start"),
                         Case{list, listRepeat, "40x", "Repeat: \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmTrnstList*>(w)->cmdStart; }, kButton,
                              count, "3", "3"}};
        out << std::pair{QString("transient list, Repeat, Run"),
                         Case{list, listRepeat, "40x", "Repeat: \"40x\"", menuItem("mnuTRun"), kMenu, count, "3", "3"}};
        // Item row 0, column 3 is the cell openList filled through setCell(1, 4).
        const refused::Entry voltA{{}, refused::named<QTableWidget>("grdTransList"), 0, [](QWidget*) { return 3; }};
        out << std::pair{QString("transient list, Volt(A), Write Source List"),
                         Case{list, voltA, "40x", "Row 1, column Volt(A): \"40x\"", menuItem("mnuTWrite"), kMenu,
                              [](T& t, QWidget*) -> std::optional<QString> {
                                  const EmulatedSource::State s = t.src->state();
                                  // The voltage list in the emulator's state counts only when
                                  // something was logged, since the state may hold points from
                                  // before the press.
                                  if (t.src->log().isEmpty() || s.lists.phases[0].volt.isEmpty())
                                      return std::nullopt;
                                  return QString::number(s.lists.phases[0].volt.first());
                              },
                              "130", "130"}};

        const auto program = [](T& t) { return t.openProgram(); };
        const refused::Entry runs{[](QWidget* w) { return static_cast<frmTrans*>(w)->txtMode; }};
        // Used only by cases without an accepted value, where any result is a failure. Stopping
        // the run keeps it from going on into cleanup.
        const auto programRan = [](T& t, QWidget* w) {
            return t.ran([w] { static_cast<frmTrans*>(w)->cmdStop_Click(); });
        };
        out << std::pair{QString("transient program, Run count, Start"),
                         Case{program, runs, "40x", "Run count",
                              [](QWidget* w) -> QObject* { return static_cast<frmTrans*>(w)->cmdStart; }, kButton,
                              programRan}};
        out << std::pair{QString("transient program, Run count, Run"),
                         Case{program, runs, "40x", "Run count",
                              [](QWidget* w) -> QObject* { return static_cast<frmTrans*>(w)->mnuTRun; }, kMenu,
                              programRan}};

        const auto do160 = [](T& t) { return t.openDo160(); };
        const refused::Entry repeat{refused::named<QLineEdit>("txtRepeat")};
        const auto do160Ran = [](T& t, QWidget* w) {
            // Abort only ends the run the case saw start.
            return t.ran([w] { w->findChild<QPushButton*>("cmdAbort")->click(); });  // not a press: the run's end
        };
        out << std::pair{QString("firmware DO-160, Repeat, Start"),
                         Case{do160, repeat, "40x", "Repeat: \"40x\"",
                              button("cmdStart"), kButton, do160Ran}};
        out << std::pair{QString("firmware DO-160, Repeat, Run"),
                         Case{do160, repeat, "40x", "Repeat: \"40x\"", menuItem("&Run > &All"), kMenu, do160Ran}};
        // The run cases of this window have no accepted value; this one shows that the repeat
        // count is taken, by reading it back from the file.
        out << std::pair{QString("firmware DO-160, Repeat, Save As"),
                         Case{do160, repeat, "40x", "Repeat: \"40x\"", menuItem("&File > Save &As..."), kMenu,
                              [](T& t, QWidget*) {
                                  return t.savedValue("pressed.ini", "Normal State Parameters", "Power_Repeat");
                              },
                              "3", "3", [](T& t) { t.chooseSavedPath("pressed.ini"); }}};
        return out;
    }

    // ---- the interface dialog, the calibration windows ----

    QWidget* openInterface()
    {
        // The TCP emulator is a front for the same source, so what arrives over the network lands
        // in the log the test checks. It refers to src and must be destroyed before it.
        tcp = std::make_unique<TcpEmulator>(*src);
        // start returns the port it listens on, and 0 means that it could not listen.
        if (tcp->start() == 0)
            return nullptr;
        gInterfaceType = LinkKind::Lan;
        gIpAddress = "127.0.0.1";
        gSocketPort = tcp->port();  // the source's port in force; the operator types it again to verify
        // As Options > Interface opens it: modal, over the main window.
        frmInter::showModal(nullptr, {});
        // The dialog is not handed back, so it is found as the active modal widget. The cast gives
        // null when none is up or it is another dialog.
        auto* w = qobject_cast<frmInter*>(QApplication::activeModalWidget());
        return w && QTest::qWaitForWindowActive(w) ? w : nullptr;
    }
    QWidget* openMeasurementCalibration()
    {
        linkedSource();
        gPhaseSettings[0].ACVolt = 120;
        // A fixed answer to the operation complete query, so that a calibration waiting on it goes
        // on at once.
        src->overrideReply("*opc?", "+1");
        auto* w = opened<frmMcJrs>("frmMcJrs");
        // Clicking a box that is already checked would clear it, so the click is made only when
        // manual entry is off.
        if (!w || (!w->chkManualVolt->isChecked() && !person::click(w->chkManualVolt)))
            return nullptr;
        return w;
    }
    QWidget* openReports()
    {
        auto* w = opened<frmRJrs>("frmRJrs");
        if (w)
            w->Form_Activate();
        return w;
    }
    static QList<std::pair<QString, Case>> dialogCases()
    {
        using T = TestRefusedPresses;
        QList<std::pair<QString, Case>> out;
        out << std::pair{QString("interface, IP port, Verify"),
                         Case{[](T& t) { return t.openInterface(); },
                              refused::Entry{[](QWidget* w) { return static_cast<frmInter*>(w)->txtIPPort(); }}, "40x",
                              "IP Port: \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmInter*>(w)->cmdVerify(); }, kButton,
                              [](T& t, QWidget*) -> std::optional<QString> {
                                  // The identification query in the log shows that Verify reached
                                  // the source.
                                  if (t.src->log().filter("*idn?").isEmpty())
                                      return std::nullopt;
                                  // The port is read from the connected socket and not from the
                                  // box, so it proves which port was used.
                                  return QString::number(ports().lanSocket.socket()->peerPort());
                              },
                              "<port>", "<port>"}};
        // The reading goes out with three decimals, so "120" typed is "120.000" in the calibration
        // command.
        out << std::pair{QString("measurement calibration, DMM reading, Calibrate"),
                         Case{[](T& t) { return t.openMeasurementCalibration(); },
                              refused::Entry{[](QWidget* w) { return static_cast<frmMcJrs*>(w)->txtDMMVolt[0]; }}, "40x",
                              "Phase A ",
                              [](QWidget* w) -> QObject* { return static_cast<frmMcJrs*>(w)->cmdCalVolt[0]; }, kButton,
                              [](T& t, QWidget*) { return t.sent("cal:meas:volt "); }, "120", "120.000"}};
        out << std::pair{QString("output calibration, set point, Program Output(s)"),
                         Case{[](T& t) -> QWidget* { return t.opened<frmOcjrs>("frmOcjrs"); },
                              refused::Entry{refused::named<QLineEdit>("txtFreq")}, "40x", "Frequency: \"40x\"",
                              button("cmdUpdate"), kButton, [](T& t, QWidget*) { return t.sent("freq "); }, "60",
                              "60.0"}};
        // No file name is queued for this case. A refusal leaves a message as the last dialog
        // shown, while an accepted factor gets as far as the save chooser, and that tells the two
        // apart.
        out << std::pair{QString("calibration data, shunt, Save"),
                         Case{[](T& t) { return t.openReports(); },
                              refused::Entry{[](QWidget* w) { return static_cast<frmRJrs*>(w)->txtShuntFactor; }}, "40x",
                              "Shunt R Value: \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmRJrs*>(w)->cmdSaveCalData; }, kButton,
                              [](T& t, QWidget* w) -> std::optional<QString> {
                                  // The file is chosen for the factor taken (the chooser cancelled).
                                  if (t.dlg->shown.isEmpty() || t.dlg->shown.constLast().kind != "save")
                                      return std::nullopt;
                                  return static_cast<frmRJrs*>(w)->txtShuntFactor->text();
                              },
                              "0.02", "0.02"}};
        out << std::pair{QString("modulation, V Average, Save As"),
                         Case{[](T& t) -> QWidget* { return t.opened<frmModulation>("frmModulation"); },
                              refused::Entry{[](QWidget* w) { return static_cast<frmModulation*>(w)->txtVNom[0]; }},
                              "40x", "V Average: \"40x\"", menuItem("&File > Save &As..."), kMenu,
                              [](T& t, QWidget*) {
                                  return t.savedValue("pressed.mod", "Voltage_Modulation", "Average_Voltage");
                              },
                              "120", "120.0", [](T& t) { t.chooseSavedPath("pressed.mod"); }}};
        // The grid holds odd numbers only, so item row 1 is called Row 3 in the refusal: 2 x 1 + 1
        // = 3.
        out << std::pair{QString("harmonics generator, Ampl, Save As"),
                         Case{[](T& t) -> QWidget* { return t.opened<frmHarmgen>("frmHarmgen"); },
                              refused::Entry{{}, [](QWidget* w) { return static_cast<frmHarmgen*>(w)->grdOdd; }, 1,
                                             [](QWidget*) { return 0; }},
                              "40x", "Row 3, column Ampl (%): \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmHarmgen*>(w)->cmdSaveAs; }, kButton,
                              [](T& t, QWidget* w) -> std::optional<QString> {
                                  // The file is chosen for the table taken (the chooser cancelled).
                                  if (t.dlg->shown.isEmpty() || t.dlg->shown.constLast().kind != "save")
                                      return std::nullopt;
                                  // The cell is read after the window has taken it, so "20" typed
                                  // comes back in the window's own format as "20.00".
                                  return static_cast<frmHarmgen*>(w)->grdOdd->item(1, 0)->text();
                              },
                              "20", "20.00"}};
        // The stem "cal" is deliberately broad: any calibration line in the log gives a result,
        // and with no accepted value any result fails the test.
        out << std::pair{QString("high-frequency calibration, factor, Auto Cal"),
                         Case{[](T& t) -> QWidget* {
                                  t.linkedSource();
                                  return t.opened<frmHighFreqCal>("frmHighFreqCal");
                              },
                              refused::Entry{[](QWidget* w) { return static_cast<frmHighFreqCal*>(w)->txtFHVCoef[0]; }},
                              "40x", "500 Hz factor: \"40x\"",
                              [](QWidget* w) -> QObject* { return static_cast<frmHighFreqCal*>(w)->cmdAutoCal; },
                              kButton, [](T& t, QWidget*) { return t.sent("cal"); }}};
        out << std::pair{QString("harmonic limits, Value, Save As"),
                         Case{[](T& t) -> QWidget* { return t.opened<frmLimitEdit>("frmLimitEdit"); },
                              refused::Entry{{}, [](QWidget* w) { return static_cast<frmLimitEdit*>(w)->grdLimits; }, 0,
                                             [](QWidget*) { return 1; }},
                              "40x", "Row 1, column Value: \"40x\"",
                              // Its "&Save" and "&Save As..." share their letter: by the mouse.
                              [](QWidget* w) -> QObject* { return static_cast<frmLimitEdit*>(w)->mnuSaveAs; },
                              {Way::MenuByMouse},
                              [](T& t, QWidget* w) -> std::optional<QString> {
                                  // The file is chosen for the limits taken (the chooser cancelled).
                                  if (t.dlg->shown.isEmpty() || t.dlg->shown.constLast().kind != "save")
                                      return std::nullopt;
                                  // Item row 0, column 1 is the cell the entry typed into, and "5"
                                  // has become "5.000" once the window accepted it.
                                  return static_cast<frmLimitEdit*>(w)->grdLimits->item(0, 1)->text();
                              },
                              "5", "5.000"}};
        return out;
    }

    static QList<std::pair<QString, Case>> allCases()
    {
        return tableCases() + testWindowCases() + transientCases() + dialogCases();
    }

private slots:
    void initTestCase()
    {
        // Done once for all rows: the data folder, the copy of the resources named by an
        // environment variable, the application's Enter key handling and the window registry must
        // be in place before an opener asks for a window by name.
        useDataDir();
        CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        // The order matters from here on: windows go first, then the TCP front, then the fixture
        // with the source they talk to.
        CloseWindowsTheRegistryOpened();
        // Catches windows the registry did not open, such as the modal interface dialog.
        QApplication::closeAllWindows();
        // Closing may only schedule a window's deletion. Delivering those events now destroys it
        // while the source and the dialog double still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Released before tearDownCal because it holds a reference to the fixture's source.
        tcp.reset();
        tearDownCal();
        // Undoes the ',' workstation of a case that asked for it, even when that row failed
        // halfway.
        workstation('.');
    }

    void refusedThenPressed_data()
    {
        // The column names and types must match the QFETCH lines of the test function.
        QTest::addColumn<Case>("entry");
        QTest::addColumn<Way>("way");
        // A case with two ways gives two rows whose names differ only in the way, so a failure
        // tells which kind of press went wrong.
        for (const auto& [name, c] : allCases())
            for (Way way : c.ways)
                QTest::addRow("%s, %s", qPrintable(name), person::wayName(way)) << c << way;
    }
    void refusedThenPressed()
    {
        QFETCH(Case, entry);
        QFETCH(Way, way);
        // Set before the window opens, so that the values it shows and the text typed later follow
        // the same decimal sign.
        workstation(entry.decimal);
        const HeldWindow held(entry.open(*this));
        QVERIFY2(held, "the menu did not open the window");
        QWidget* w = held.get();
        // The action is looked up in the opened window, since a case can only describe how to find
        // it.
        QObject* action = entry.action(w);
        QVERIFY2(action, "the window has no such action");
        // Without this check a press that could not reach the action would send nothing and pass
        // the refused half for the wrong reason.
        QVERIFY2(refused::waysOf(w, action).contains(way), "the action cannot be pressed so");

        // Refused: nothing goes out, nothing is written, the word is shown;
        // and so again at a second press.
        QVERIFY(refused::typeInto(w, entry.entry, entry.refusedText));
        // Cleared after typing, so that lines sent while the window opened or was readied do not
        // count against the press.
        src->clearLog();
        dlg->shown.clear();
        // The messages are not cleared between the two presses, so the second check covers the
        // words of both.
        for (int pressed = 0; pressed < 2; ++pressed) {
            // Repeated for each press, because the reader has already dropped the file name queued
            // for the one before.
            if (entry.ready)
                entry.ready(*this);
            QVERIFY(refused::press(w, action, way));
            QCoreApplication::processEvents();
            // Checked before the reader is called, since a reader may stop a run and so add lines
            // to the log.
            QCOMPARE(src->log(), QStringList());
            const std::optional<QString> took = entry.taken(*this, w);
            QVERIFY2(!took, qPrintable("the action took " + took.value_or(QString())));
            // An empty answer means that the words are as expected; otherwise it is the text to
            // report.
            const QString wrong = refused::wrongWords(dlg->messages(), entry.word);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }

        // Accepted: that value is what the action takes.
        if (entry.acceptedText.isEmpty())
            return;
        // Known only once the emulator listens, so the interface case carries "<port>" in its
        // texts. Other cases hold no such mark and are left unchanged by the replacement.
        const QString port = tcp ? QString::number(tcp->port()) : QString();
        QVERIFY(refused::typeInto(w, entry.entry, QString(entry.acceptedText).replace("<port>", port)));
        // Only the dialogs are cleared here; the loop above has just shown the log to be empty, so
        // what is found after this press comes from the accepted entry.
        dlg->shown.clear();
        if (entry.ready)
            entry.ready(*this);
        QVERIFY(refused::press(w, action, way));
        QCoreApplication::processEvents();
        // "<nothing>" stands in for a missing result, so an action that took nothing fails with a
        // readable comparison.
        QCOMPARE(entry.taken(*this, w).value_or("<nothing>"), QString(entry.acceptedTaken).replace("<port>", port));
        // Other messages are allowed after an accepted value; only a refusal of this same entry
        // fails the row.
        for (const QString& m : dlg->messages())
            QVERIFY2(!m.startsWith(entry.word), qPrintable(m));
    }
};

// Creates the QApplication the windows need. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestRefusedPresses)
#include "tst_refusedpresses.moc"

// Every window with a run of its own, opened as the main window's menu
// opens it (the window registry's opener, with the attributes it gives; a
// window built any other way fails the case), over a LAN link whose replies
// come late. Each way out of the window (its close box, its File > Exit,
// Escape in a dialog, the window system's close), once and twice in a row,
// right after each of the run's first lines has gone out (counted from the
// program's own trace): the program goes on, the source receives only the
// run's closing steps from the press on, the window goes once its run has
// unwound, nothing held waits for it, and the main window still answers (a
// later menu pick opens its window). Where the window refuses its close
// during the run (the transient program), the refusal holds from the run's
// first line on, and a close after the run goes through. TORVIMO_CLOSE_RUN
// picks the windows of one test, TORVIMO_CLOSE_RUN_TWICE the single or
// double closes.
//
// Input held while the main window reads the source back (its return from
// another window) for a window whose close box was pressed in the same wait
// goes nowhere once that close has been handed on: the measurement window's
// Meas. clicked after its close box starts no cycle.
#include "BesideARun.h"
#include "WayOutLines.h"
#include <calibration/frmCalCheck.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <compliance/firmware/frmDCRipple.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmMil704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <measurement/frmWattHour.h>
#include <platform/ProgramTimer.h>
#include <transients/frmModulation.h>
#include <transients/frmSequencer.h>
#include <transients/frmTrnstList.h>
#include <core/BusTrace.h>
#include <core/InputHold.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <measurement/frmMeas.h>
#include <support/PressWhen.h>
#include <support/RepliesAfterALook.h>
#include <transients/frmMacro.h>
#include <transients/frmTrans.h>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// How the window is left.
enum class Leave { CloseBox, FileExit, Escape, SystemClose };

QString leaveName(Leave l)
{
    switch (l) {
    case Leave::CloseBox: return QStringLiteral("close box");
    case Leave::FileExit: return QStringLiteral("File > Exit");
    case Leave::Escape: return QStringLiteral("Escape");
    case Leave::SystemClose: return QStringLiteral("window system's close");
    }
    return {};
}

// The window's own File > Exit.
QAction* fileExitOf(QWidget* w)
{
    for (QMenu* menu : w->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (QString(a->text()).remove('&').trimmed() == QLatin1String("Exit"))
                return a;
    return nullptr;
}

void leave(QWidget* w, Leave how)
{
    if (!w)
        return;
    switch (how) {
    case Leave::CloseBox: PressCloseBox(w); break;
    case Leave::SystemClose:
        if (QWindow* window = w->windowHandle())
            window->close();
        break;
    case Leave::Escape: {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
        break;
    }
    case Leave::FileExit:
        if (QAction* exit = fileExitOf(w))
            exit->trigger();
        break;
    }
}

// Opens the window `name` through the registry, as its menu item does; the
// window shown.
QWidget* openAsTheMenuDoes(const QString& name)
{
    if (!OpenRegisteredWindow(name))
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// The lines of `lines` none of `patterns` matches whole (nor the probe that
// puts the link back in step after a wait cut short).
QStringList unexpected(const QStringList& lines, const QStringList& patterns)
{
    QStringList out;
    for (const QString& line : lines) {
        if (exchange::IsProbeLine(line))
            continue;
        bool known = false;
        for (const QString& p : patterns)
            known = known || QRegularExpression(QRegularExpression::anchoredPattern(p)).match(line).hasMatch();
        if (!known)
            out << line;
    }
    return out;
}

// The DC ripple test's closing steps (its abort and error read) and the
// window's own (the lists put back, its waveforms deleted, the mode).
const QStringList RippleClosing{"abort",
                                "syst:err\\?",
                                "inst:coup all",
                                "list:volt 0;:list:volt:slew max",
                                "list:freq [0-9.]+;:list:freq:slew max",
                                "list:shap sin",
                                "list:ttlt 0;:list:rep 0",
                                "trac:del DC(14|28)RIP(1|2|16)",
                                "trac:lim (on|off)",
                                "sour:mode (ac|dc|acdc)"};

// A window with a run of its own, as the table takes it: the window its
// menu item opens (the registry's name), the globals its run starts from
// (set before the opening, which reads them), what is typed into it before
// its Start, and the run's closing steps (the run's own and the window's,
// as patterns a line must match whole). A window that refuses its close
// during its run (the transient program) keeps it refused from its Start's
// first line on.
struct RunWindow {
    QByteArray key;  // TORVIMO_CLOSE_RUN picks the windows of one test by it
    QString name;
    QString window;
    QList<Leave> ways;
    QStringList closing;
    int lines = 12;  // the moments: a press after each of the run's first lines
    bool refusesItsClose = false;
    std::function<void(Bench&)> before;
    // Sets the window up; returns its Start.
    std::function<std::function<void()>(Bench&, QWidget*)> setUp;
    // Where the run is no run of the program's (a meter read by its
    // window's timer): it goes on while this holds.
    std::function<bool(QWidget*)> goesOn = {};
    // The operator's answers to the boxes the close asks (a close during
    // the run is agreed to; the EN 61000-4-11 window's changes not saved).
    std::deque<bool> answers{true, true, true};
};

QPushButton* buttonOf(QWidget* w, const char* name) { return w->findChild<QPushButton*>(QLatin1String(name)); }

// The firmware windows' closing steps.
const QStringList FirmwareClosing{"ABORT", "syst:err\\?", "\\*OPC\\?", "ms704:stat\\?"};

// A firmware window's first box ticked, its test three seconds long, on a
// 115 V, 400 Hz single-phase source.
void firmwareSource(Bench& b)
{
    gFrequency = 400;
    gOutputMode = OutputMode::Ac;
    gThreePhase = PhaseMode::Single;
    gPhaseSettings[0].ACVolt = 115;
    gVoltRange = VoltRange::High;
    b.src->setThreePhase(false);
    b.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 3; });
}
std::function<void()> firmwareStart(Bench&, QWidget* window)
{
    auto* w = static_cast<frmFirmwareTest*>(window);
    w->selection.box(0, 0).value = 1;
    w->refreshFromSelection();
    return [w] { w->cmdStart_Click(); };
}

const QList<Leave> DialogWays{Leave::CloseBox, Leave::Escape, Leave::SystemClose};
const QList<Leave> WindowWays{Leave::CloseBox, Leave::SystemClose};
const QList<Leave> WindowWaysWithExit{Leave::CloseBox, Leave::FileExit, Leave::SystemClose};

const QList<RunWindow>& runWindows()
{
    static const QList<RunWindow> all{
        {"ripple", "DC ripple", "frmDCRipple", DialogWays, RippleClosing, 10, false,
         [](Bench&) {
             gOutputMode = OutputMode::Dc;
             gFrequency = 60;
         },
         [](Bench&, QWidget* w) {
             QPushButton* start = buttonOf(w, "cmdStart");
             return std::function<void()>([start] { start->click(); });
         }},
        {"macro", "command macro", "frmMacro", WindowWaysWithExit, {}, 14, false,
         [](Bench&) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmMacro*>(window);
             w->lstMacro->addItems({"volt:ac 120", "volt:ac?", "meas:volt:ac?", "#DELAY 1", "meas:volt:ac?",
                                    "volt:ac 121", "meas:volt:ac?", "volt:ac 122", "volt:ac?", "meas:volt:ac?"});
             w->lstMacro->setCurrentRow(0);
             w->chkErrorCheck->setChecked(true);
             return std::function<void()>([w] { w->cmdRun->click(); });
         }},
        {"program", "transient program", "frmTrans", WindowWays, {}, 12, true,
         [](Bench&) { const OneVoltStepSettings settings; },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmTrans*>(window);
             // A one-second step: the run, its close refused, waits it out
             // on the real tick in every case.
             const QStringList cells{"V Step", "1", "100", "", "0", "", ""};
             for (int c = 0; c < cells.size(); ++c)
                 w->grid().setText(1, c + 1, cells.at(c));
             w->grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
             w->SetRowCells(1);
             return std::function<void()>([w] { w->cmdStart_Click(); });
         }},
        {"sequencer", "sequencer", "frmSequencer", WindowWaysWithExit, {"outp 0"}, 14, false,
         [](Bench&) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
             gFrequency = 60;
             gCurrentMax = 20;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmSequencer*>(window);
             for (int n = 1; n <= 3; ++n) {
                 const QStringList cells{"60", "120", "5", "0.5"};
                 for (int c = 0; c < cells.size(); ++c)
                     w->grdSequence->item(sequence::StepRow(n) - 1, c + 1)->setText(cells.at(c));
             }
             w->chkTestOption[3]->setChecked(true);  // the relay opened at the end
             return std::function<void()>([w] { w->mnuTRun_Click(); });
         }},
        {"list", "transient list", "frmTrnstList", WindowWays,
         {"abort", "syst:err\\?", "freq:mode fix;:freq:slew:mode fix", "inst:coup all",
          "volt:mode fix;:volt:slew:mode fix", "func:mode fix"},
         14, false,
         [](Bench&) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
             gFrequency = 60;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmTrnstList*>(window);
             const QList<QPair<int, QStringList>> columns{{1, {"1", "1", "1"}},
                                                          {4, {"120", "80", "120"}},
                                                          {5, {"max", "max", "max"}},
                                                          {6, {"SINUSOID", "SINUSOID", "SINUSOID"}},
                                                          {13, {"0", "0", "0"}}};
             for (const auto& [column, cells] : columns)
                 for (int row = 0; row < cells.size(); ++row)
                     w->setCell(row + 1, column, cells.at(row));
             w->txtRepeat->setText("1");
             return std::function<void()>([w] { w->mnuTRun->trigger(); });
         }},
        {"modulation", "modulation", "frmModulation", WindowWaysWithExit,
         {"abort", "syst:err\\?", "inst:coup all;:inst:coup all;:volt [0-9.]+", "volt:mode fix;:volt:slew:mode fix",
          "freq:mode fix;:freq:slew:mode fix", "inst:coup all"},
         12, false,
         [](Bench&) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Three;
             gFrequency = 60;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmModulation*>(window);
             w->tabModulation->setCurrentIndex(0);
             for (QCheckBox* c : w->chkPhase)
                 c->setChecked(true);
             w->txtRunTime[0]->setText("3");
             return std::function<void()>([w] { w->cmdStart->click(); });
         }},
        {"firmware160", "DO-160 firmware test", "frmRTCA", DialogWays + QList<Leave>{Leave::FileExit},
         FirmwareClosing, 12, false, firmwareSource, firmwareStart},
        {"firmware704", "MIL-STD-704 firmware test", "frmMil704", DialogWays + QList<Leave>{Leave::FileExit},
         FirmwareClosing, 12, false, firmwareSource, firmwareStart},
        {"advanced704", "advanced MIL-STD-704 test", "frmMS704", DialogWays + QList<Leave>{Leave::FileExit},
         FirmwareClosing, 12, false, morerunson::AdvancedMs704Source,
         [](Bench& b, QWidget* window) {
             auto* w = static_cast<frmMS704*>(window);
             morerunson::AdvancedMs704Window(b, *w);
             return std::function<void()>([w] { w->cmdStart_Click(); });
         }},
        {"iec", "IEC 61000-4-11", "frmIEC411Test", DialogWays,
         {"abort", "syst:err\\?", "abort;:volt:mode fix;:volt:slew:mode fix", "volt 115\\.00", "meas:volt:ac\\?",
          "fetc:curr:ac\\?", "\\*CLS"},
         10, false,
         [](Bench& b) {
             gFrequency = 400;
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
             gPhaseSettings[0].ACVolt = 115;
             b.src->setThreePhase(false);
             b.src->withState([](EmulatedSource::State& s) {
                 s.out.selected = 0;
                 for (auto& p : s.out.phases)
                     p.acVolt = 115;
             });
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmIEC411Test*>(window);
             w->measTimer()->stop();
             w->txtParm[0]->setText("115");
             w->txtParm[1]->setText("400");
             w->grdSequence->item(0, 0)->setText("50");
             w->grdSequence->item(0, 3)->setText("1");
             w->grdSequence->item(0, 4)->setText("2");
             w->txtPreTest->setText("0");
             return std::function<void()>([w] { w->cmdStart->click(); });
         },
         {},
         {false, false, false}},
        {"switching", "switching transients", "frmABD0100Dips", WindowWaysWithExit,
         {"abort", "syst:err\\?", "outp 0", ".*mode fix.*", "inst:coup all"}, 14, false,
         [](Bench&) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Three;
             gFrequency = 400;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmABD0100Dips*>(window);
             w->Form_Activate();
             return std::function<void()>([w] { w->cmdStart_Click(); });
         }},
        {"table", "DO-160 test table", "frmDO160Tables", WindowWaysWithExit,
         {"abort", "syst:err\\?", ".*mode fix.*", "outp 0", "inst:coup all", "list:volt 0;:list:volt:slew max",
          "list:freq [0-9.]+;:list:freq:slew max", "list:shap sin", "list:ttlt 0;:list:rep 0"},
         14, false,
         [](Bench& b) {
             gFrequency = 400;
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Three;
             gVoltRange = VoltRange::High;
             SetTableLibraryFolder(b.files.path());
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmTestTables*>(window);
             w->sequence().setSequence(Do160ThreeSteps("2"));
             return std::function<void()>([w] { w->cmdStart_Click(); });
         }},
        {"measurementcal", "measurement calibration", "frmMcJrs", DialogWays,
         {"abort", "inst:nsel 1", "cal:meas:volt\\?", "meas:volt:ac\\?", "cal:pass 0", "cal:save", "cal:date \".*\""},
         12, false,
         [](Bench& b) {
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
             gFrequency = 400;
             gPhaseSettings[0].ACVolt = 120;
             b.src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmMcJrs*>(window);
             w->chkManualVolt->setChecked(true);
             w->txtDMMVolt[0]->setText("120.5");
             return std::function<void()>([w] { w->cmdCalVolt[0]->click(); });
         }},
        {"hfcal", "high-frequency calibration", "frmHighFreqCal", DialogWays, {"outp 0", "volt:mode fix"}, 12, false,
         [](Bench&) {
             gOutputOn = RelayState::Open;
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Single;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmHighFreqCal*>(window);
             w->txtSetVolt->setText("115.0");
             w->txtSetFreq->setText("800.0");
             return std::function<void()>([w] { w->cmdAutoCal->click(); });
         }},
        {"outputcheck", "output check", "frmCalCheck", WindowWays, {"volt:ac 115\\.00"}, 12, false,
         [](Bench&) { OutputCheckSource(); },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmCalCheck*>(window);
             return std::function<void()>([w] { w->cmdTest->click(); });
         }},
        {"watthour", "watt-hour meter", "frmWattHour", WindowWays,
         {"inst:coup none", "inst:nsel [1-3]", "whm:who\\?", "inst:coup all", "whm:stat 0"}, 14, false,
         [](Bench& b) {
             gThreePhase = PhaseMode::Three;
             gFrequency = 60;
             b.src->setThreePhase(true);
             b.src->withState([](EmulatedSource::State& s) {
                 s.out.outputOn = true;
                 s.meas.whmRunning = false;
             });
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmWattHour*>(window);
             return std::function<void()>([w] { w->cmdStart->click(); });
         },
         [](QWidget* window) {
             auto* w = static_cast<frmWattHour*>(window);
             return w->tmrUpdate->isActive() || w->meter().inTick();
         }},
        {"cycle", "measurement cycle", "frmMeas", WindowWays, {"fetc:[a-z:]+\\?", "meas:(?!freq\\?)[a-z:]+\\?", "inst:nsel [1-3]"}, 12, false,
         [](Bench&) {
             gThreePhase = PhaseMode::Single;
             gOutputMode = OutputMode::Ac;
             gVoltAverage = 1;
             gCurrAverage = 1;
         },
         [](Bench&, QWidget* window) {
             auto* w = static_cast<frmMeas*>(window);
             w->optMode[1]->setChecked(true);
             return std::function<void()>([w] { w->cmdMeas->click(); });
         },
         [](QWidget* window) {
             auto* w = static_cast<frmMeas*>(window);
             return w->isBusy() || !w->cmdMeas->isEnabled();
         }},
    };
    return all;
}

// The windows of this test (TORVIMO_CLOSE_RUN: a comma-separated list of
// keys; every window when unset).
QList<RunWindow> windowsOfThisTest()
{
    const QByteArray picked = qgetenv("TORVIMO_CLOSE_RUN");
    QList<RunWindow> out;
    for (const RunWindow& r : runWindows())
        if (picked.isEmpty() || picked.split(',').contains(r.key))
            out << r;
    return out;
}

// Counts the lines the program sends from its bus trace: a line sent, not
// a reply (nor a data block's reply, traced as its header).
class SentLines {
public:
    SentLines()
    {
        gMonitorCommands = true;
        gMonitorResponses = true;
        m_trace = QObject::connect(&BusTrace::instance(), &BusTrace::lineAdded, [this](const QString& line) {
            static const QRegularExpression blockReply(QStringLiteral("^(#.*|[0-9A-Fa-f]{32}|)$"),
                                                       QRegularExpression::DotMatchesEverythingOption);
            const bool reply = line.startsWith(QLatin1String("<-- ")) ||
                               (m_queryOpen && blockReply.match(line).hasMatch());
            m_queryOpen = !reply && line.contains(QLatin1Char('?'));
            if (reply)
                return;
            if (count == 0)
                first = line;
            ++count;
        });
    }
    ~SentLines()
    {
        QObject::disconnect(m_trace);
        gMonitorCommands = false;
        gMonitorResponses = false;
    }
    qsizetype count = 0;
    QString first;

    // Where the lines counted begin in the source's final log: after the
    // lines sent before the count began that reached the source only after
    // its log was cleared (its thread held back on a loaded machine).
    qsizetype startIn(const QStringList& log) const
    {
        const qsizetype early = log.size() - count;
        return early > 0 && log.at(early) == first ? early : 0;
    }

private:
    QMetaObject::Connection m_trace;
    bool m_queryOpen = false;
};

// Once, twice in a row, or both (TORVIMO_CLOSE_RUN_TWICE: 0, 1, unset).
QList<bool> twiceOfThisTest()
{
    const QByteArray picked = qgetenv("TORVIMO_CLOSE_RUN_TWICE");
    if (picked.isEmpty())
        return {false, true};
    return {picked == "1"};
}

QWidget* visibleWindow(const QString& name)
{
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->objectName() == name)
            return t;
    return nullptr;
}

}  // namespace

class TestCloseDuringRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }

    // Every window with a run of its own, opened as its menu item opens it,
    // left by each of its ways out right after each of its run's first
    // lines has reached the source (in that line's wait for its late reply,
    // or as the run goes on from a command), once or twice in a row.
    void aWindowClosedDuringItsRunGoesOnceItHasUnwound_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<Leave>("how");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("twice");
        const QList<RunWindow> all = runWindows();
        const QList<RunWindow> picked = windowsOfThisTest();
        for (int i = 0; i < all.size(); ++i) {
            const RunWindow& r = all.at(i);
            if (std::none_of(picked.begin(), picked.end(), [&r](const RunWindow& p) { return p.key == r.key; }))
                continue;
            for (Leave how : r.ways)
                for (int line = 1; line <= r.lines; ++line)
                    for (bool twice : twiceOfThisTest())
                        QTest::newRow(qPrintable(QString("%1, %2, after line %3%4")
                                                     .arg(r.name, leaveName(how))
                                                     .arg(line)
                                                     .arg(twice ? ", twice" : "")))
                            << i << how << line << twice;
        }
    }
    void aWindowClosedDuringItsRunGoesOnceItHasUnwound()
    {
        QFETCH(int, index);
        QFETCH(Leave, how);
        QFETCH(int, line);
        QFETCH(bool, twice);
        const RunWindow& r = runWindows().at(index);
        Bench b;
        QVERIFY(b.ready);
        // The program's pauses without window events outside a reply's wait
        // pass on the bench's test time, and the source plays its lists and
        // test programs on it: the program's waits pass at once.
        b.clock.pausesPass = [] { return !exchange::Waiting(); };
        b.src->withState([&b](EmulatedSource::State& s) {
            s.lists.clockMs = [&b] { return b.clock.testMs(); };
            s.firmware.clockMs = [&b] { return b.clock.testMs(); };
        });
        QSet<QWidget*> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            before.insert(t);
        const struct TakeAway {
            QSet<QWidget*>& before;
            ~TakeAway() { TakeAwayWindowsLeft(before); }
        } takeAway{before};
        b.src->setReplyDelay(0);
        gOptions[Option::Advanced] = true;
        gOutputOn = RelayState::Closed;
        r.before(b);
        // The window as its menu item opens it.
        QVERIFY2(OpenRegisteredWindow(r.window), qPrintable(r.window + " has no opener"));
        QPointer<QWidget> w;
        QTRY_VERIFY_WITH_TIMEOUT((w = visibleWindow(r.window)), 5000);
        QVERIFY2(OpenedByRegistry(w), qPrintable(r.window + " was not opened by the registry"));
        QVERIFY(QTest::qWaitForWindowExposed(w.data()));
        QTRY_VERIFY_WITH_TIMEOUT(!WindowOpeningInProgress() && !ExchangeWaiting(), 10000);
        if (how == Leave::FileExit)
            QVERIFY2(fileExitOf(w), "the window has no File > Exit");
        const std::function<void()> start = r.setUp(b, w.data());
        QCoreApplication::processEvents();
        const auto goesOn = [&r, &w] { return AnyRunInProgress() || (w && r.goesOn && r.goesOn(w.data())); };
        b.settledLog();
        b.src->clearLog();
        b.dlg->shown.clear();
        b.dlg->answers = r.answers;
        // The run's replies are held until the program has looked with the
        // press checked: a press after a query comes in that query's wait
        // on any machine. From the press on they come late.
        RepliesAfterALook held(*b.src);
        constexpr int LateMs = 120;
        // The lines the program sends, counted from its own trace as they
        // go out (the source's log lags behind a run that sends on).
        SentLines sent;
        qsizetype atPress = -1;
        bool inTheRun = false;
        const auto press = [&] {
            atPress = sent.count;
            inTheRun = goesOn();
            leave(w.data(), how);
            if (twice)
                QTimer::singleShot(0, [&w, how] { leave(w.data(), how); });
        };
        PressOnce once([&] { return sent.count >= line && goesOn(); },
                       [&] {
                           held.pressed(LateMs);
                           press();
                       });
        held.watch(&once);
        start();
        QTRY_VERIFY_WITH_TIMEOUT(once.done() || !goesOn(), 60000);
        // The run ended before the line: the close comes after it.
        if (!once.done()) {
            b.settledLog();
            held.pressed(LateMs);
            press();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!goesOn() && !ExchangeWaiting(), 60000);
        b.src->setReplyDelay(0);
        const QStringList log = b.settledLog();
        const QStringList after = log.mid(sent.startIn(log) + atPress);
        if (r.refusesItsClose && inTheRun) {
            // The close is refused with a word, the run goes to its end.
            QVERIFY2(w && w->isVisible(), "the window went during its run");
            QVERIFY2(ShownBoxes(*b.dlg).contains("Cannot close"), qPrintable(ShownBoxes(*b.dlg)));
            // Closed after it, it goes.
            leave(w.data(), how);
        } else if (inTheRun) {
            QVERIFY2(unexpected(after, r.closing).isEmpty(),
                     qPrintable("after the press:\n" + unexpected(after, r.closing).join('\n')));
        }
        // The window goes once its run has unwound.
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull() || !w->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!RegistryWindowsAwaitDeletion(), 5000);
        QCOMPARE(HeldInputCount(), 0);
        // The main window still answers: a menu pick opens its window.
        QAction* standard = b.main->menuItem("mnuMStand");
        QVERIFY(standard);
        standard->trigger();
        QPointer<QWidget> meas;
        QTRY_VERIFY_WITH_TIMEOUT((meas = visibleWindow("frmMeas")), 5000);
        meas->close();
        QTRY_VERIFY_WITH_TIMEOUT(meas.isNull() || !meas->isVisible(), 5000);
    }

    // The measurement window set to Cycle: its close box, then Meas., both
    // pressed while the main window reads the source back on its return.
    // The close is handed on once the read-back is over and the window
    // goes; the click held for it goes nowhere: no cycle starts, nothing of
    // one reaches the source.
    void inputHeldForAWindowClosedMeanwhileGoesNowhere()
    {
        Bench b;
        QVERIFY(b.ready);
        QPointer<QWidget> w = openAsTheMenuDoes("frmMeas");
        QVERIFY(w);
        QVERIFY(OpenedByRegistry(w));
        auto* meas = static_cast<frmMeas*>(w.data());
        QVERIFY(QTest::qWaitForWindowExposed(meas));
        meas->optMode[1]->setChecked(true);
        meas->txtLog->setText("1");
        QApplication::setActiveWindow(&b.elsewhere);
        QTest::qWait(100);
        b.settledLog();
        b.src->clearLog();
        b.src->setReplyDelay(300);
        bool held = false;
        PressOnce press([&] { return WindowActivationInProgress() && gQueryBusy && b.src->log().size() >= 2; },
                        [&] {
                            PressCloseBox(meas);
                            QTest::mouseClick(meas->windowHandle(), Qt::LeftButton, {},
                                              meas->cmdMeas->mapTo(meas, meas->cmdMeas->rect().center()));
                            held = HeldInputCount() > 0;
                        });
        QApplication::setActiveWindow(b.main.get());
        QTRY_VERIFY_WITH_TIMEOUT(press.done(), 10000);
        QVERIFY2(held, "the input was not held in the read-back");
        QTRY_VERIFY_WITH_TIMEOUT(!WindowActivationInProgress(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
        b.src->setReplyDelay(0);
        const QStringList log = b.settledLog();
        QVERIFY2(!log.contains("meas:freq?"), qPrintable(log.join('\n')));
        QCOMPARE(HeldInputCount(), 0);
        QVERIFY(!AnyRunInProgress());
        // The window opens again from its menu.
        QVERIFY(openAsTheMenuDoes("frmMeas"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCloseDuringRun)
#include "tst_closeduringrun.moc"

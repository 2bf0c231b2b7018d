// Every run that polls the source's state, against a source that writes its
// status replies another way than the plain one: a leading blank, CR LF,
// lower case, where the reply is a number a sign and exponent or a leading
// zero, and where the run reads its keyword anywhere in the reply the
// keyword inside a longer one. The reply means the same, so the run does
// the same: the source receives the same lines (the polls while it is busy
// included, the capture only once it is idle), the window shows the same
// and the run leaves the same record and files as with the plain form.
#include "HeldWindow.h"
#include "LinkLossCase.h"
#include "PollWatch.h"
#include "RunSetups.h"
#include "calibration/CalFixture.h"
#include "compliance/firmware/FirmwareFixture.h"
#include "compliance/iec/IecRunFixture.h"
#include "compliance/switching/SwitchingRunFake.h"
#include <QtTest>
#include <calibration/CalibrationWindows.h>
#include <calibration/frmMcJrs.h>
#include <compliance/firmware/DcRipple.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/firmware/Ms704Run.h>
#include <compliance/firmware/Ms704Selection.h>
#include <compliance/switching/SwitchingRun.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/A350Profile.h>
#include <compliance/tables/profiles/AbdProfile.h>
#include <compliance/tables/profiles/Amd24Profile.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <compliance/tables/profiles/Ms704Profile.h>
#include <reports/TestReport.h>
#include <transients/ListRun.h>
#include <transients/frmTrans.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {

// How the source writes its status replies.
enum class Form { Plain, SignExponent, LeadingZero, LeadingBlank, CrLf, LowerCase, InsideLonger };

const char* formName(Form f)
{
    switch (f) {
    case Form::Plain: return "plain";
    case Form::SignExponent: return "sign and exponent";
    case Form::LeadingZero: return "leading zero";
    case Form::LeadingBlank: return "leading blank";
    case Form::CrLf: return "CR LF";
    case Form::LowerCase: return "lower case";
    case Form::InsideLonger: return "keyword inside a longer reply";
    }
    return "";
}

bool isNumber(const QString& answer)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?$"));
    return number.match(answer).hasMatch();
}

// What a longer reply holds before the keyword (a source that names the
// state it reports, in its own case and spacing).
const QString kBeforeKeyword = QStringLiteral("Status:  ");

// One answer as a source of that form writes it ("+1" -> "+1.000000E+00",
// "+01", " +1", "+1.000000e+00"; "IDLE" -> " IDLE", "idle", "Status:  idle").
QString written(Form f, const QString& answer)
{
    const bool number = isNumber(answer);
    switch (f) {
    case Form::SignExponent: return number ? QString::asprintf("%+.6E", answer.toDouble()) : answer;
    case Form::LeadingZero: {
        if (!number)
            return answer;
        const int digits = answer.startsWith('+') || answer.startsWith('-') ? 1 : 0;
        return answer.left(digits) + QLatin1Char('0') + answer.mid(digits);
    }
    case Form::LeadingBlank: return QLatin1Char(' ') + answer;
    case Form::LowerCase: return number ? QString::asprintf("%+.6e", answer.toDouble()) : answer.toLower();
    case Form::InsideLonger: return number ? answer : kBeforeKeyword + answer.toLower();
    case Form::Plain:
    case Form::CrLf: break;
    }
    return answer;
}

struct Seen {
    QStringList log;     // what the source received, in order
    QStringList window;  // what the window showed: statuses, results
    QStringList record;  // the run's record and the files it wrote
    std::shared_ptr<std::atomic<int>> busy = std::make_shared<std::atomic<int>>(0);  // "not yet" answers
};

// The source writes its replies to the run's status query in that form
// (CR LF: every reply ends so, as a source set up that way does), and
// counts the answers that told the run to wait on.
void writeIn(EmulatedSource& src, Form f, const char* query, Seen& seen)
{
    if (f == Form::CrLf)
        src.setCrLf(true);
    const Form answers = f == Form::CrLf ? Form::Plain : f;
    src.setKeywordForm(
        [answers, busy = seen.busy](const QString& a) {
            static const QStringList notYet{"BUSY", "RUNNING", "+0"};
            if (notYet.contains(a))
                ++*busy;
            return written(answers, a);
        },
        {QString::fromLatin1(query)});
}

// A source slower than its lists: each transient it starts runs 3 s past
// its dwells, so a run that waits out the dwells first finds it busy.
class SlowerTransients {
public:
    explicit SlowerTransients(EmulatedSource& src)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [&src, this] {
            src.withState([this](EmulatedSource::State& s) {
                if (s.lists.initCount == m_started)
                    return;
                m_started = s.lists.initCount;
                if (s.lists.running && s.lists.runSeconds >= 0)
                    s.lists.runSeconds += 3;
            });
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
    int m_started = 0;
};

// The fields of a report record that the source's replies decide (the
// times are the workstation's).
QStringList infoFields(const ReportInfoRec& i)
{
    return {i.ReportTitle, i.TestType, i.NominalVoltage, i.NominalFrequency, "result: " + i.TestResult,
            i.TimeEnded.isEmpty() || i.TimeEnded == "NONE" ? "not ended" : "ended", i.PeakInrushText};
}

// Every file below `dir`: its name and its lines.
QStringList filesBelow(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    QStringList names;
    while (it.hasNext())
        names << it.next();
    names.sort();
    for (const QString& n : names) {
        QFile f(n);
        out << "file " + QDir(dir).relativeFilePath(n);
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromLatin1(f.readAll()).split('\n');
    }
    return out;
}

// ---- test tables -------------------------------------------------------------

// The sequence's first range run with the acquisition after it: every step
// waited for while the source is busy, the capture once it is idle.
void tableRun(tables::ProfileBinding profile, const tables::SequenceGrid& steps, bool threePhase, Form f, Seen& seen)
{
    LossFixture fx;
    const tables::RunSource source = threePhase ? ThreePhaseTableSource() : tableSource();
    fx.src->withState([](EmulatedSource::State& s) { s.out.frequency = 400; });
    RecordingTableView view;
    tables::TableRun run(profile, &view);
    SlowerTransients slower(*fx.src);
    writeIn(*fx.src, f, "trig:stat?", seen);
    PollBound bound(*fx.src, QStringLiteral("trig:stat?"), [&] { run.abort(); });
    tables::RunOptions opt;
    opt.autoAcquire = true;
    QStringList captures;
    const tables::RunOutcome outcome = run.run(steps, 1, opt, source, [&] {
        EmulatorListState l = fx.src->state().lists;
        captures << QStringLiteral("captured at %1 ms with the source %2").arg(fx.clock->ms).arg(l.busy() ? "busy" : "idle");
    });
    seen.log = fx.log();
    for (const QString& e : run.sourceErrors())
        seen.log << "source error: " + e;
    seen.window = view.statuses;
    seen.record << "outcome " + QString::number(int(outcome)) << run.testResult() << captures;
    QCOMPARE(outcome, tables::RunOutcome::Completed);
    QVERIFY(!captures.isEmpty());
    for (const QString& c : captures)
        QVERIFY2(c.endsWith("idle"), qPrintable(c));
}

void tableDo160(Form f, Seen& seen) { tableRun(tables::Do160(), Do160ThreeSteps("2"), false, f, seen); }
void tableMs704(Form f, Seen& seen) { tableRun(tables::Ms704(), FixtureSteps("MS704"), true, f, seen); }
void tableAbd(Form f, Seen& seen) { tableRun(tables::Abd(), FixtureSteps("ABD"), true, f, seen); }
void tableA350(Form f, Seen& seen) { tableRun(tables::A350(), FixtureSteps("A350"), true, f, seen); }
void tableAmd24(Form f, Seen& seen) { tableRun(tables::Amd24(), FixtureSteps("AMD24"), true, f, seen); }
void tableB787(Form f, Seen& seen) { tableRun(tables::B787(), FixtureSteps("B787"), true, f, seen); }

// ---- switching transients ----------------------------------------------------

// Three transients, each waited for until the source is no longer busy.
void switchingRun(Form f, Seen& seen)
{
    LossFixture fx;
    FakeSwitchingView view;
    view.snap = ThreeTable2Transients({true, false, false});
    switching::SwitchingTest test(view);
    writeIn(*fx.src, f, "trig:stat?", seen);
    test.start();
    seen.log = fx.log();
    seen.window = view.status;
    const switching::SwitchingRecord& r = test.record();
    seen.record << infoFields(r.info) << r.phaseLetters << r.conformity;
    QCOMPARE(test.lastEnd(), switching::RunEnd::Completed);
}

// ---- transients --------------------------------------------------------------

// A list of three voltage steps, run once: polled until the source is idle.
void transientList(Form f, Seen& seen)
{
    using namespace lists;
    LossFixture fx;
    PhaseAVoltRun list(QStringLiteral("1"));
    RecordingListView view;
    ListRunner runner(&view);
    writeIn(*fx.src, f, "trig:stat?", seen);
    PollBound bound(*fx.src, QStringLiteral("trig:stat?"), [&] { runner.requestStop(); });
    runner.run(list.data, ListSource::fromSourceState(), list.sel, list.trig);
    seen.log = fx.log();
    seen.window = view.statuses;
    QCOMPARE(view.statuses.last(), QString("Transient execution completed."));
}

// The transient program of one 1-s voltage step: polled until the source
// is idle.
void transientProgram(Form f, Seen& seen)
{
    LossFixture fx;
    OneVoltStepProgram program(QStringLiteral("1"));
    frmTrans& w = program.w;
    fx.clearLog();
    writeIn(*fx.src, f, "trig:stat?", seen);
    SlowerTransients slower(*fx.src);
    PollBound bound(*fx.src, QStringLiteral("trig:stat?"), [&] { w.cmdStop_Click(); });
    w.cmdStart_Click();
    seen.log = fx.log();
    seen.window << w.StatusBar1->text() << QString::number(w.cmdStart->isEnabled());
    w.close();
}

// ---- firmware windows ----------------------------------------------------------

// One firmware test of five seconds, its end polled for.
void firmwareRun(FirmwareRun& run, FirmwareFixture& fx, RecordingRunView& view, const char* query, Form f, Seen& seen)
{
    fx.bus->setMaxWaitMs(5);
    fx.src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 5; });
    writeIn(*fx.src, f, query, seen);
    PollBound bound(*fx.src, QString::fromLatin1(query), [&] { run.AbortTest(); });
    run.RunTestSequence();
    seen.log = fx.src->log();
    seen.window = view.status;
    seen.window << view.testTime << QString::number(view.progressValue) + "/" + QString::number(view.progressMax);
    for (const auto& m : view.marked)
        seen.window << QStringLiteral("marked %1,%2").arg(m.first).arg(m.second);
    seen.record << infoFields(run.info) << fx.src->state().firmware.started;
    QVERIFY(!run.running());
}

void firmwareDo160(Form f, Seen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeDo160Selection();
    sel.box(0, 0).value = 1;
    RecordingRunView view;
    Do160Run run(sel, view);
    firmwareRun(run, fx, view, "*opc?", f, seen);
}

void firmwareMil704(Form f, Seen& seen)
{
    FirmwareFixture fx;
    FirmwareSelection sel = MakeMil704Selection();
    sel.box(1, 2).value = 1;
    RecordingRunView view;
    Mil704Run run(sel, view);
    firmwareRun(run, fx, view, "*opc?", f, seen);
}

// The advanced run: its count-down polls, then the readings and the files
// it writes into its reports folder.
void firmwareMs704Advanced(Form f, Seen& seen)
{
    FirmwareFixture fx;
    QTemporaryDir dir;
    Ms704Selection sel = AdvancedMs704Selection(fx);
    RecordingRunView view;
    Ms704Readings readings;
    Ms704Run run(sel, view, readings);
    SetUpAdvancedRun(run, dir.path());
    firmwareRun(run, fx, view, "ms704:stat?", f, seen);
    // The count-down text between the polls is the source's own, shown as
    // it comes: its letter case and the words around its state are the
    // source's.
    for (QString& s : seen.window) {
        if (s.startsWith("Execution count down test ")) {
            s = s.toUpper();
            if (f == Form::InsideLonger)
                s.replace("TEST " + kBeforeKeyword.toUpper(), "TEST ");
        }
    }
    seen.record << filesBelow(dir.path());
}

// The ripple list, polled until the source is idle, then its result.
void dcRipple(Form f, Seen& seen)
{
    RippleRow fx;
    const qsizetype at = fx.src->log().size();
    // The list ends 4 s into the run (the loaded one plays for long).
    fx.view.onProgress = [&](int v) {
        if (v == 1)
            fx.src->withState([](EmulatedSource::State& s) { s.lists.runSeconds = 4; });
    };
    writeIn(*fx.src, f, "trig:stat?", seen);
    PollBound bound(*fx.src, QStringLiteral("trig:stat?"), [&] { fx.test.abort(); });
    fx.test.start();
    seen.log = fx.src->log().mid(at);
    seen.window = fx.view.status;
    QVERIFY(!fx.test.testInProgress());
}

// ---- EN 61000-4-11 ----------------------------------------------------------

// The peak inrush pre-test before three dips: each of its four shots polls
// the source until its operations are complete (busy over the first two
// polls), then the dips run to the operator's verdict.
void iecInrush(Form f, Seen& seen)
{
    IecRunFixture fx;
    fx.bus->setMaxWaitMs(5);
    fx.dlg.answers.push_back(true);
    writeIn(fx.src, f, "*opc?", seen);
    fx.src.overrideReply("*opc?", "+0", false, 2);
    SequenceGridText grid = ThreeDips();
    IecRunInputs in = NominalInputs();
    in.includePeak = true;
    fx.run.start(grid, in);
    fx.runToEnd();
    seen.log = fx.src.log();
    seen.window = fx.view.status;
    seen.window << fx.view.peak << fx.view.result << fx.view.measurement[0] << fx.view.measurement[1];
    seen.record << infoFields(fx.run.info);
    QVERIFY(!fx.run.active());
}

// ---- calibration ---------------------------------------------------------------

struct CalRow : CalFixture {
    CalRow()
    {
        useDataDir();
        setUpCal();
        bus->setMaxWaitMs(50);
    }
    ~CalRow() { tearDownCal(); }
    EmulatedSource& source() { return *src; }
};

// A voltage calibration of phase B on a typed reference: the cycle polls
// the source until it reports the calibration done (busy over the first
// two polls), then reads the new coefficient back.
void calibrationCycle(Form f, Seen& seen)
{
    CalRow fx;
    EmulatedSource& src = fx.source();
    gOutputOn = RelayState::Closed;
    gFrequency = 400;
    gPhaseSettings[0].ACVolt = 120;
    src.withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
    const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
    QVERIFY2(heldW, "the menu did not open frmMcJrs");
    frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
    w.chkManualVolt->setChecked(true);
    w.chkManualCurr->setChecked(true);
    src.clearLog();
    writeIn(src, f, "*opc?", seen);
    src.overrideReply("*opc?", "+0", false, 2);
    w.txtDMMVolt[1]->setText("120.5");
    w.cmdCal_Click(cal::MeasQuantity::Voltage, 1);
    seen.log = src.log();
    seen.window << w.lblVoltCoef[1]->text() << w.lblJrMVolt[1]->text();
    seen.record << QString::number(src.state().cal.working.volt[1]);
}

// ---- the table -----------------------------------------------------------------

using Runner = void (*)(Form, Seen&);

struct Row {
    const char* name;
    Runner run;
    const char* query;  // the status poll
    bool number;        // its reply is a number ("+1" done), else a keyword
    bool anywhere = false;  // the keyword is read anywhere in the reply, not only at its start
};

const Row kRows[] = {
    {"DO-160 test table", tableDo160, "trig:stat?", false},
    {"MIL-STD-704 test table", tableMs704, "trig:stat?", false},
    {"ABD0100.1.8 test table", tableAbd, "trig:stat?", false},
    {"A350 test table", tableA350, "trig:stat?", false},
    {"AMD24 test table", tableAmd24, "trig:stat?", false},
    {"B787 test table", tableB787, "trig:stat?", false},
    {"switching transients", switchingRun, "trig:stat?", false},
    {"transient list", transientList, "trig:stat?", false},
    {"transient program", transientProgram, "trig:stat?", false},
    {"firmware DO-160", firmwareDo160, "*opc?", true},
    {"firmware MIL-STD-704", firmwareMil704, "*opc?", true},
    {"advanced MIL-STD-704", firmwareMs704Advanced, "ms704:stat?", false, true},
    {"DC ripple", dcRipple, "trig:stat?", false},
    {"EN 61000-4-11 peak inrush", iecInrush, "*opc?", true},
    {"measurement calibration", calibrationCycle, "*opc?", true},
};

}  // namespace

class TestReplyPolls : public QObject {
    Q_OBJECT

    QHash<int, Seen> m_plain;  // each row's run with the plain form

private slots:
    void init()
    {
        gpib::resetDriver();
        RegisterCalibrationWindows();
    }

    void sameRunInEveryForm_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("form");
        for (int r = 0; r < int(std::size(kRows)); ++r) {
            QList<Form> forms{Form::LeadingBlank, Form::CrLf, Form::LowerCase};
            if (kRows[r].number)
                forms << Form::SignExponent << Form::LeadingZero;
            if (kRows[r].anywhere)
                forms << Form::InsideLonger;
            for (Form f : forms)
                QTest::addRow("%s, %s", kRows[r].name, formName(f)) << r << int(f);
        }
    }
    void sameRunInEveryForm()
    {
        QFETCH(int, row);
        QFETCH(int, form);
        const Row& r = kRows[row];
        if (!m_plain.contains(row)) {
            Seen plain;
            r.run(Form::Plain, plain);
            if (QTest::currentTestFailed())
                return;
            // The plain run itself polled while the source was busy.
            QVERIFY2(*plain.busy > 0, qPrintable(plain.log.join(" | ") + " // " + plain.window.join(" | ")));
            m_plain.insert(row, plain);
        }
        const Seen& plain = m_plain[row];
        Seen seen;
        r.run(Form(form), seen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen.log, plain.log);
        QCOMPARE(seen.window, plain.window);
        QCOMPARE(seen.record, plain.record);
        QCOMPARE(int(*seen.busy), int(*plain.busy));
    }
};

QTEST_MAIN(TestReplyPolls)
#include "tst_replypolls.moc"

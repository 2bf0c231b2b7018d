// Every keyword and marker reply the program reads once, written the ways a
// source may write it: numbers with sign and exponent ("+9.900000E+37"),
// with a leading zero, after a blank, replies ended by CR LF, keywords in
// lower case. Each form must give what the plain form gives: the same
// commands reach the source next, the windows show the same and the files
// hold the same. The plain form's outcome is checked for what it must show
// as well, so a reading that is wrong in every form is caught too.
#include "HeldWindow.h"
#include <calibration/CalibrationWindows.h>
#include <transients/TransientsWindows.h>
#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <calibration/CalData.h>
#include <calibration/CalReport.h>
#include <calibration/frmRJrs.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <core/Discovery.h>
#include <core/SourceModel.h>
#include <core/StringTable.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmDisplayLCD.h>
#include <core/ui/frmInit.h>
#include <mainwindow/ConfigLogic.h>
#include <mainwindow/MenuLogic.h>
#include <mainwindow/PanelLogic.h>
#include <mainwindow/SetupFiles.h>
#include <mainwindow/frmConfig.h>
#include <support/LanFixture.h>
#include <support/SettledLanClock.h>
#include <transients/frmTrnstList.h>
#include <functional>
#include <memory>

namespace {

// Checks that the program reads a reply the same way however the source writes it, by running one
// scenario twice and comparing the outcomes line by line. The data function crosses the named
// cases with the rewritten forms; for each row the test calls runCase with the plain form and then
// with the other one. runCase builds a new Bench, puts the emulated source in the case's state,
// installs the rewriting for the case's queries and calls its outcome function. That function
// drives real windows or logic and reduces commands, widgets and files to strings. The program's
// globals outlive a Bench, so outcome functions set the ones they rely on before they read
// anything.
enum class Form { Plain, SignExponent, LeadingZero, LeadingBlank, CrLf, LowerCase };

// The names end up in the test row labels, in this order. Plain is listed too, but replyForms_data
// skips it because it is the reference of each row.
const QList<QPair<Form, const char*>> kForms = {
    {Form::Plain, "plain"},
    {Form::SignExponent, "sign and exponent"},
    {Form::LeadingZero, "leading zero"},
    {Form::LeadingBlank, "leading blank"},
    {Form::CrLf, "CR LF"},
    {Form::LowerCase, "lower case"},
};

// One field of an answer (an "*opt?" flag, a list point, a keyword) in the
// form; CR LF ends the whole reply line (the link fault), not a field.
QString inForm(Form form, const QString& field)
{
    // Anchored at both ends, so only a field that is a number as a whole counts: "+3", "1995.0"
    // and ".5" match, "RCL0" does not. The numeric forms leave such keywords as they are.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const bool isNumber = number.match(field).hasMatch();
    switch (form) {
    case Form::SignExponent:
        // Seven significant digits with a forced sign: 120 becomes "+1.200000E+02" and 0.5 becomes
        // "+5.000000E-01".
        return isNumber ? QString::asprintf("%+.6E", field.toDouble()) : field;
    case Form::LeadingZero:
        if (!isNumber)
            return field;
        // The zero goes behind a sign, not before it, or the field would stop being a number: "+3"
        // becomes "+03", "120" becomes "0120".
        return field.startsWith('+') || field.startsWith('-') ? field.left(1) + '0' + field.mid(1) : '0' + field;
    case Form::LeadingBlank:
        return ' ' + field;
    case Form::LowerCase:
        // Numbers change here as well when they carry an exponent: "5.00000E+00" becomes
        // "5.00000e+00".
        return field.toLower();
    case Form::Plain:
    case Form::CrLf:
        break;
    }
    return field;
}

// Everything one run owns. The clock is made from the fixture's tcp object, so it is declared
// after fx: members are destroyed in reverse order, and the clock goes first.
struct Bench {
    LanFixture fx;
    std::unique_ptr<SettledLanClock> clock;
    QTemporaryDir dir;

    // What the source received, once everything sent so far has arrived.
    QStringList transcript()
    {
        // The round trip works as a barrier: once this query is answered, the lines sent before it
        // are in the log. Its own entry is then taken off the end, and if it is not there a marker
        // line takes its place in the outcome.
        Query(0, QStringLiteral("*opc?"), 1);
        QStringList log = fx.src.log();
        if (!log.isEmpty() && log.last() == QLatin1String("*opc?"))
            log.removeLast();
        else
            log << QStringLiteral("(closing query missing)");
        // Each call returns only what came since the log was last cleared. Callers use this to
        // drop traffic they do not compare, by calling transcript() and ignoring the result.
        fx.src.clearLog();
        return log;
    }
    QStringList fileLines(const QString& path) const
    {
        QFile f(path);
        // A file that cannot be opened gives a line of its own instead of an empty list, so the
        // outcome tells a missing file from an empty one.
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("(no file %1)").arg(path)};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    }
};

// The tag keeps lines of different origin apart in one flat list, so that mustShow can ask for
// "sent: outp 1" and not match a file line of the same text. An empty list adds nothing.
QStringList prefixed(const QString& what, const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << what + ": " + l;
    return out;
}

// One mark per button in container order, "x" for checked: two buttons with the second chosen give
// "thd: - x". The template takes any range of button pointers.
QString checked(const QString& name, const auto& buttons)
{
    QString s = name + ":";
    for (const auto* b : buttons)
        s += b->isChecked() ? QStringLiteral(" x") : QStringLiteral(" -");
    return s;
}

// A reply class: the queries whose answers are written in the form, the
// source's state, and the outcome of the program's reading (what it sent
// next, what its windows show, what its files hold). mustShow: lines the
// outcome holds, in every form.
struct Case {
    // Only the replies to these queries are rewritten; CR LF is the exception, as it applies to
    // the whole source.
    QStringList queries;
    std::function<void(EmulatedSource&)> setUp;
    std::function<QStringList(Bench&)> run;
    // Compared as whole lines, not as parts of lines, and only against the plain run. The other
    // form is covered by having to equal the plain outcome.
    QStringList mustShow;
};

// The lists read back into the transient list window, written back to the
// source and saved to a file.
QStringList listOutcome(Bench& b)
{
    // These globals are set before the window opens. The list values of setLists, 50 and 60 Hz and
    // 80 and 120 V, lie inside the limits given here, and its two shapes are among the names.
    gThreePhase = PhaseMode::Single;
    gOptions[Option::Advanced] = true;
    gWaveformNames[0] = "SINUSOID";
    gWaveformNames[1] = "SQUARE";
    gWaveformNames[2] = "CSINUSOID";
    gFrequency = 60;
    gFreqMin = 45;
    gFreqMax = 1200;
    gAcVoltLimitHigh = 300;
    const HeldWindow heldW(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
    if (!heldW)
        return QStringList{QStringLiteral("the menu did not open the window")};
    frmTrnstList& w = *static_cast<frmTrnstList*>(heldW.get());
    w.resize(900, 560);
    w.Form_Activate();
    b.fx.src.clearLog();
    w.mnuTRead_Click();
    QStringList out;
    // Cells are counted from 1. setLists gives two points, so the third row records what the grid
    // holds past the end of the list.
    for (int r = 1; r <= 3; ++r) {
        QStringList row;
        for (int c = 1; c <= lists::ListCount; ++c)
            row << w.cell(r, c);
        // The bars keep empty cells visible: in the expected rows six blank cells stand between
        // the shape and the last two columns.
        out << QStringLiteral("row %1: ").arg(r) + row.join('|');
    }
    out << "repeat box: " + w.txtRepeat->text();
    // Drops the queries of the read, so the "sent" lines below hold only what the write produces.
    b.transcript();
    w.mnuTWrite_Click();
    out << prefixed(QStringLiteral("sent"), b.transcript());
    const QString path = b.dir.filePath(QStringLiteral("read.TRL"));
    QFile::remove(path);
    // Must be queued before mnuFAs_Click asks for a file name; fileLines then reads the same path
    // back.
    b.fx.dlg.files.push_back(path);
    w.mnuFAs_Click();
    out << prefixed(QStringLiteral("file"), b.fileLines(path));
    // The texts of message boxes belong to the outcome, so a warning raised in one form only makes
    // the row fail.
    out << prefixed(QStringLiteral("box"), [&] {
        QStringList shown;
        for (const auto& m : b.fx.dlg.shown)
            shown << m.text;
        return shown;
    }());
    return out;
}

// Two points per list. The first slew is Max and the second a number, so one reply mixes keyword
// and number, and the write gives "list:volt:slew max,5.0000". The count of 3 is what the repeat
// box shows.
void setLists(EmulatedSource& src)
{
    src.withState([](EmulatedSource::State& s) {
        s.lists.dwell = {0.5, 0.25};
        s.lists.repeat = {0, 0};
        s.lists.ttlt = {1, 0};
        s.lists.freq = {60, 50};
        s.lists.freqSlew = {EmulatorListState::Max, 10};
        s.lists.phases[0].volt = {120, 80};
        s.lists.phases[0].slew = {EmulatorListState::Max, 5};
        s.lists.phases[0].shape = {"SINUSOID", "SQUARE"};
        s.lists.count = 3;
    });
}

// Both the items and the number of points are queried, and both are rewritten: a count of 2
// reaches the program as "+2.000000E+00" in the exponent form.
const QStringList kListQueries = {"list:dwell?",       "list:dwell:points?", "list:freq?",      "list:freq:points?",
                                  "list:freq:slew?",   "list:freq:slew:points?", "list:volt?", "list:volt:points?",
                                  "list:volt:slew?",   "list:volt:slew:points?", "list:rep?",  "list:rep:points?",
                                  "list:ttlt?",        "list:ttlt:points?",  "list:coun?"};

// The source's options, version and configuration keywords as the main
// title, the configuration dialog, the calibration window and its report
// show them.
QStringList limitsOutcome(Bench& b)
{
    QuerySourceLimits(gModelIndex);
    gModelName = GetModelName();
    QStringList out{"main title: " + panel::WindowCaption()};
    out << prefixed(QStringLiteral("sent"), b.transcript());
    {
        frmConfig dlg;
        out << "model: " + dlg.lblModel->text() << "series: " + dlg.lblSeriesID->text()
            << "controller: " + dlg.lblControllerState->text() << "system: " + dlg.txtSystemSetting->text() << checked(QStringLiteral("options"), dlg.chkOption)
            << checked(QStringLiteral("sync"), dlg.optSync) << checked(QStringLiteral("thd"), dlg.optTHDMode);
    }
    // What the dialog sent is dropped here; only its labels and buttons enter the outcome.
    b.transcript();
    {
        const HeldWindow heldCal(OpenAsTheMenuDoes<frmRJrs>("frmRJrs"));
        if (!heldCal)
            return QStringList{QStringLiteral("the menu did not open the window")};
        frmRJrs& cal = *static_cast<frmRJrs*>(heldCal.get());
        out << "calibration window: " + cal.windowTitle();
    }
    cal::CalReportContext ctx;
    // A fixed time, since the report would otherwise carry the current one and could differ
    // between the two runs.
    ctx.when = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    // Default coefficients are enough, because only the lines that mention the report, the options
    // or the series are kept.
    for (const QString& l : cal::CalReportLines(CalCoefficients{}, ctx))
        if (l.contains(QLatin1String("Report")) || l.contains(QLatin1String("Options")) ||
            l.contains(QLatin1String("Series")))
            out << "calibration report: " + l.trimmed();
    return out;
}

void setLimits(EmulatedSource& src)
{
    src.withState([](EmulatedSource::State& s) {
        // Flags count from 0: setting 2 and 5 checks the third and sixth boxes, the two "x" marks
        // in the expected "options:" line.
        s.options = QList<int>(21, 0);
        s.options[2] = 1;  // advanced features
        s.options[5] = 1;  // IEC 61000-4-11
        s.scpiVersion = QStringLiteral("1995.0");
        s.controller = QStringLiteral("AUX");
        s.thdMode = QStringLiteral("FUND");
        s.out.freqMode = QStringLiteral("SENS");
        s.outputCount = QStringLiteral("+3");
        s.limPhase = 120;
    });
}

// The steady state read back, saved as a setup file and sent back whole.
QStringList settingsOutcome(Bench& b)
{
    gFirmwareRev = 1.05f;
    QuerySourceSettings(gModelIndex);
    // Discards the queries just made. The settings now sit in the program's globals, from which
    // the file is saved and the setup sent back.
    b.transcript();
    const QString path = b.dir.filePath(QStringLiteral("read.stp"));
    QStringList out;
    out << (SaveSetupFile(path) ? QStringLiteral("saved") : QStringLiteral("not saved"));
    out << prefixed(QStringLiteral("file"), b.fileLines(path));
    out << QStringLiteral("line sync %1, auxiliary sync %2").arg(gLineSync).arg(gAuxSync);
    SendSetupToSource();
    out << prefixed(QStringLiteral("sent"), b.transcript());
    // Called after the last transcript, so anything it sends stays out of the "sent" lines.
    out << "alc to restore: " + RememberAlcState();
    return out;
}

// The numeric ALC state 2 must come back as the keyword command "volt:alc reg" and as "2" in the
// state to restore; SENS must come back as line sync 1 and auxiliary sync 0.
void setSettings(EmulatedSource& src)
{
    src.withState([](EmulatedSource::State& s) {
        s.out.outputOn = true;
        s.out.currProt = true;
        s.out.voltSense = QStringLiteral("EXT");
        s.out.senseCoupling = QStringLiteral("DC");
        s.out.riMode = QStringLiteral("OFF");
        s.out.alc = 2;
        s.out.freqMode = QStringLiteral("SENS");
        s.outputCount = QStringLiteral("+1");
    });
}

const QStringList kSettingQueries = {"source:mode?",    "freq:mode?",   "volt:rang?",    "curr:prot:stat?",
                                     "volt:sens?",      "sens:coup?",   "outp:ri:mode?", "volt:alc?",
                                     "outp?",           "syst:conf:nout?"};

// The front-panel display window: its choices as read, and what its
// activation sends.
QStringList displayOutcome(Bench& b)
{
    frmDisplayLCD* w = frmDisplayLCD::showModeless();
    // The activation runs from the event loop, so the test waits for its last awaited query to
    // show up. It looks at the log directly because transcript() would clear it. After 5 s without
    // the query, the single line returned fails the mustShow check.
    if (!QTest::qWaitFor([&] { return b.fx.src.log().contains(QStringLiteral("disp:mode?")); }, 5000)) {
        delete w;
        return {QStringLiteral("the activation asked no disp:mode?")};
    }
    // The query has arrived, but its answer still has to be read and acted on; these 50 ms of
    // event processing leave room for that before the log is taken.
    QTest::qWait(50);
    QStringList out = prefixed(QStringLiteral("sent"), b.transcript());
    out << checked(QStringLiteral("state"), w->optDispState) << checked(QStringLiteral("mode"), w->optDispMode);
    delete w;
    return out;
}

// The power-on window: its choices as read, and what OK sends.
QStringList powerOnOutcome(Bench& b)
{
    gFirmwareRev = 1.05f;
    // Set before the window is constructed, because the constructor already reads the source: the
    // "read" transcript is taken right after it.
    gOptions[Option::ClockMaster] = true;
    frmInit w;
    QStringList out = prefixed(QStringLiteral("read"), b.transcript());
    out << checked(QStringLiteral("power on"), w.optPon) << checked(QStringLiteral("clock"), w.optClockMode);
    w.cmdOk_Click();
    out << prefixed(QStringLiteral("sent"), b.transcript());
    return out;
}

// The self-test verdict.
QStringList selfTestOutcome(Bench& b)
{
    const SelfTestResult r = RunSelfTest();
    QStringList out{r.passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")};
    out << r.display.split(QStringLiteral("\r\n"));
    out << prefixed(QStringLiteral("sent"), b.transcript());
    return out;
}

// The DO-160 window's standard and group as the source reports them.
QStringList do160Outcome(Bench& b)
{
    // A new selection for each run, so standard and group come from this run's replies and not
    // from an earlier one.
    FirmwareSelection s = MakeDo160Selection();
    Do160Activate(s, CurrentFirmwareFacts());
    QStringList out = prefixed(QStringLiteral("sent"), b.transcript());
    out << QStringLiteral("standard %1, group %2").arg(s.standard).arg(s.group);
    return out;
}

// Built anew on each call. The key is both the row label and the way replyForms finds its case
// again, so it must be unique: a second entry under the same key would replace the first.
QHash<QString, Case> cases()
{
    QHash<QString, Case> c;
    // The same voltage is expected in several notations: "120.0" in the cell and in the command,
    // "120" in the file.
    c["list items"] = {kListQueries, setLists, listOutcome,
                       {"row 1: 0.5|60.00|max|120.0|max|SINUSOID|||||||0|1",
                        "row 2: 0.25|50.00|10|80.0|5|SQUARE|||||||0|0", "sent: inst:nsel 1;:list:volt 120.0,80.0",
                        "sent: list:volt:slew max,5.0000", "file: 0.5,60,\"max\",120,\"max\",\"SINUSOID\",,,,,,,0,1",
                        "repeat box: 3"}};
    // setLists runs first, then two replies are replaced. "Max,MAX" must give "max" in both
    // frequency slew cells, and "5.00000E+00" must read as 5 and be sent as 5.0000.
    c["list items written MAX"] = {kListQueries,
                                   [](EmulatedSource& src) {
                                       setLists(src);
                                       src.overrideReply("list:volt:slew?", "MAX,5.00000E+00");
                                       src.overrideReply("list:freq:slew?", "Max,MAX");
                                   },
                                   listOutcome,
                                   {"row 1: 0.5|60.00|max|120.0|max|SINUSOID|||||||0|1",
                                    "row 2: 0.25|50.00|max|80.0|5|SQUARE|||||||0|0",
                                    "sent: list:volt:slew max,5.0000"}};
    c["options, version and configuration"] = {
        {"*opt?", "syst:vers?", "syst:conf:nout?", "syst:cont?", "meas:thd:mode?", "freq:mode?", "syst:conf?",
         "outp:ttlt:mode?", "source:mode?"},
        setLimits,
        limitsOutcome,
        {"main title: Torvimo - Zq-E-QB S/N: HK1234 [FW = 1.05]", "model: AC source model = Zq-E-QB",
         "options: - - x - - x - - - - - - - - - - - -", "series: Series II", "controller: AUX", "system: NONE", "thd: - x",
         "sync: - x -", "calibration window: Zq Series Cal Data - Zq-E-QB S/N: HK1234 [FW = 1.05]"}};
    c["settings read back"] = {kSettingQueries, setSettings, settingsOutcome,
                               {"line sync 1, auxiliary sync 0", "sent: volt:alc reg", "sent: curr:prot:stat on",
                                "sent: volt:sens ext", "sent: sens:coup dc", "sent: outp:ri:mode off", "sent: outp 1",
                                "alc to restore: 2"}};
    // Keywords where the case above has the state's own replies: OFF for the ALC must lead to
    // "volt:alc off" and a state to restore of "0", ON for the output to "outp 1".
    c["settings as ON and OFF"] = {kSettingQueries,
                                   [](EmulatedSource& src) {
                                       setSettings(src);
                                       src.overrideReply("outp?", "ON");
                                       src.overrideReply("curr:prot:stat?", "ON");
                                       src.overrideReply("volt:alc?", "OFF");
                                   },
                                   settingsOutcome,
                                   {"sent: volt:alc off", "sent: curr:prot:stat on", "sent: outp 1",
                                    "alc to restore: 0"}};
    c["display off"] = {{"disp:wind:stat?", "disp:mode?"},
                        [](EmulatedSource& src) {
                            src.withState([](EmulatedSource::State& s) {
                                s.displayOn = false;
                                s.displayMode = QStringLiteral("TEXT");
                            });
                        },
                        displayOutcome,
                        {"sent: disp:wind:stat 0", "sent: disp:mode text", "state: x -", "mode: - x"}};
    // Only the state reply is replaced; the mode stays at the emulator's initial value, which
    // checks the first mode button.
    c["display OFF as a keyword"] = {{"disp:wind:stat?", "disp:mode?"},
                                     [](EmulatedSource& src) { src.overrideReply("disp:wind:stat?", "OFF"); },
                                     displayOutcome,
                                     {"sent: disp:wind:stat 0", "state: x -", "mode: x -"}};
    c["display on"] = {{"disp:wind:stat?", "disp:mode?"},
                       [](EmulatedSource& src) {
                           src.withState([](EmulatedSource::State& s) { s.displayOn = true; });
                       },
                       displayOutcome,
                       {"state: - x", "mode: x -"}};
    c["power-on recall"] = {{"outp:pon?", "pons:cloc?"},
                            [](EmulatedSource& src) {
                                src.withState([](EmulatedSource::State& s) {
                                    s.powerOn = QStringLiteral("RCL0");
                                    s.clockMode = QStringLiteral("MAST");
                                });
                            },
                            powerOnOutcome,
                            {"power on: - x", "clock: - x -", "sent: outp:pon rcl0", "sent: pons:cloc mast"}};
    c["power-on defaults"] = {{"outp:pon?", "pons:cloc?"},
                              [](EmulatedSource&) {},
                              powerOnOutcome,
                              {"power on: x -", "sent: outp:pon rst"}};
    c["DO-160 group keyword"] = {{"do160:stan?", "do160:gro?"},
                                 [](EmulatedSource& src) {
                                     src.withState([](EmulatedSource::State& s) {
                                         s.firmware.do160Standard = QStringLiteral("EUR");
                                         s.firmware.do160Group = QStringLiteral("ANF");
                                     });
                                 },
                                 do160Outcome,
                                 {"standard 2, group 1"}};
    // The group may be a number instead of a keyword; reply 3 must select group 2, one less than
    // the number.
    c["DO-160 group number"] = {{"do160:stan?", "do160:gro?"},
                                [](EmulatedSource& src) {
                                    src.withState([](EmulatedSource::State& s) {
                                        s.firmware.do160Standard = QStringLiteral("AIRB");
                                        s.firmware.do160Group = QStringLiteral("3");
                                    });
                                },
                                do160Outcome,
                                {"standard 3, group 2"}};
    c["self-test"] = {{"*tst?"}, [](EmulatedSource&) {}, selfTestOutcome, {"PASS"}};
    return c;
}

QStringList runCase(const Case& k, Form form)
{
    // A new source, link and folder for each run, so the formed run cannot pick up state or files
    // from the plain one.
    Bench b;
    if (!b.fx.connect(false))
        return {QStringLiteral("(not connected)")};
    // Possible only after connect, as it needs the fixture's tcp object.
    b.clock = std::make_unique<SettledLanClock>(*b.fx.tcp);
    k.setUp(b.fx.src);
    // Installed after connecting, so the replies read during the connection are still plain. The
    // form is captured by value because the source keeps the function beyond this loop.
    for (const QString& q : k.queries)
        b.fx.src.setAnswerForm(q, [form](const QString& f) { return inForm(form, f); });
    b.fx.src.setCrLf(form == Form::CrLf);
    // The log starts empty, so a first transcript holds the traffic of the case and not that of
    // the connection.
    b.fx.src.clearLog();
    return k.run(b);
}

}  // namespace

class TestReplyForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LoadStringTable(QFINDTESTDATA("../../resources/strings.txt"));
        RegisterTransientsWindows();
        RegisterCalibrationWindows();
    }
    // Runs after each row, also after a failed one, but not between the two runs inside a row.
    void cleanup() { CloseWindowsTheRegistryOpened(); }

    void replyForms_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("form");
        QStringList names = cases().keys();
        // QHash has no fixed order; sorting keeps the row order the same from one execution to the
        // next. Thirteen cases in five forms give 65 rows.
        names.sort();
        for (const QString& name : names)
            for (const auto& [form, formName] : kForms)
                if (form != Form::Plain)
                    QTest::newRow(qPrintable(name + " / " + formName)) << name << int(form);
    }
    void replyForms()
    {
        QFETCH(QString, reply);
        QFETCH(int, form);
        const Case k = cases().value(reply);
        const QStringList plain = runCase(k, Form::Plain);
        // A missing line ends the row here, before the other form is run, so a wrong reference is
        // reported as such and not as a difference.
        for (const QString& line : k.mustShow)
            QVERIFY2(plain.contains(line), qPrintable("the plain form shows no \"" + line + "\":\n" + plain.join('\n')));
        const QStringList formed = runCase(k, Form(form));
        if (formed != plain) {
            QStringList diff;
            // The lists may differ in length; value() gives an empty string past the end, so
            // surplus lines are shown against an empty one.
            for (qsizetype i = 0; i < qMax(plain.size(), formed.size()); ++i)
                if (plain.value(i) != formed.value(i))
                    diff << "plain:  " + plain.value(i) << "formed: " + formed.value(i);
            QFAIL(qPrintable("the outcome differs from the plain form's:\n" + diff.join('\n')));
        }
    }
};

QTEST_MAIN(TestReplyForms)
#include "tst_replyforms.moc"

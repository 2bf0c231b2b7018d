/*
 * Builds a table of writers, one for each kind of file the program is made to save: window files,
 * settings, logs, reports and PDF prints. A writer's make resets the window state and hands back a
 * session of closures, which share their window, counter or message list through shared pointers.
 * The expected course is make, save, change, save again, with told read afterwards. Much of what
 * is saved lives in program globals such as gPhaseSettings and gLogSettings, and the dialogs,
 * settings store and PDF switch are global too, so sessions are not independent of one another and
 * should not overlap.
 */
#include "WholeFileWriters.h"
#include "FileWindows.h"
#include <calibration/CalData.h>
#include <calibration/CalEquipment.h>
#include <calibration/CalReport.h>
#include <calibration/frmRJrs.h>
#include <compliance/firmware/FirmwareReport.h>
#include <compliance/firmware/frmFirmwareTest.h>
#include <compliance/firmware/Ms704Measurement.h>
#include <compliance/iec/IecReports.h>
#include <compliance/tables/MeasData.h>
#include <core/HfCalFactors.h>
#include <core/TraceFile.h>
#include <mainwindow/Settings.h>
#include <measurement/HarmonicFiles.h>
#include <measurement/HarmonicPrint.h>
#include <measurement/TraceDataFile.h>
#include <measurement/TracePrint.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <platform/GridPrint.h>
#include <platform/PlotView.h>
#include <platform/RecordFile.h>
#include <platform/SettingsStore.h>
#include <platform/WholeFile.h>
#include <platform/WordDocument.h>
#include <platform/Dialogs.h>
#include <transients/MacroEngine.h>
#include <waveforms/HarmonicTable.h>
#include <waveforms/WaveformFile.h>
#include "../measurement/MeasTestSupport.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSettings>
#include "RowWindows.h"
#include <measurement/MeasurementWindows.h>
#include <transients/TransientsWindows.h>

namespace wholefiles {

namespace {

using filewindows::Window;

// What a session tells besides its message boxes, kept while it lives.
struct Told {
    // Appended to by the save closure and read by the told closure through one shared object.
    // Nothing empties it, so a failure of the first save is still listed after the second.
    QStringList lines;
};

// A window of the File-menu table saved through its Save As.
Writer fromWindowRow(const filewindows::Row& row)
{
    Writer w;
    w.name = row.name;
    // The ending comes from the row's good sample file. completeSuffix takes all that follows the
    // first dot, so a sample named x.tls gives Bench4711.tls.
    w.fileName = kStem + QLatin1Char('.') + QFileInfo(row.good).completeSuffix();
    // Taken out of the row by value, so that the closure below holds no reference to the
    // parameter.
    const auto make = row.make;
    const QString name = QString::fromLatin1(row.name);
    // dlg is captured by reference in the save closure, so the dialogs must outlive the session.
    w.make = [make, name](ScriptedDialogs& dlg, const QString&) {
        filewindows::freshWindowState();
        auto win = std::make_shared<Window>(make());
        // The setup saves only settings it would load back: it starts from
        // a program of its own.
        const bool setup = name == QLatin1String("steady-state setup");
        // Other windows make their first save just as they were opened; the setup is the one
        // filled beforehand.
        if (setup)
            win->fill();
        Session s;
        s.keep = win;
        // The name and the Yes are queued before saveAs, because the window asks for them while it
        // runs. Both queues are emptied afterwards: a save to a new file may ask no overwrite
        // question, and the answer left over would otherwise go to a later, unrelated question.
        s.save = [win, &dlg](const QString& path) {
            dlg.files.push_back(path);
            dlg.answers.push_back(true);  // overwrite
            win->saveAs();
            dlg.files.clear();
            dlg.answers.clear();
        };
        // The setup was already filled when it was made, so filling it again would not set the
        // second save apart from the first. The changed voltage of phase settings 0 does that.
        s.change = [win, setup] {
            win->fill();
            if (setup)
                gPhaseSettings[0].ACVolt = 121.5f;
            // A group test file's user data too: a save changes keys all
            // over the file.
            if (auto* f = dynamic_cast<frmFirmwareTest*>(win->widget.get())) {
                // The cast gives null for the other windows, which skip this. The fields are set
                // in the selection first, and refreshFromSelection must come last to bring them to
                // the window.
                f->selection.site = QStringLiteral("Hangar 3");
                f->selection.testedBy = QStringLiteral("Ann");
                f->selection.eut = QStringLiteral("Pump");
                f->selection.comment = QStringLiteral("Second run");
                f->refreshFromSelection();
            }
        };
        // An empty list here means that this writer has nothing to tell apart from its message
        // boxes, not that the save went well.
        s.told = [] { return QStringList(); };
        return s;
    };
    return w;
}

// The calibration data window: Save asks for a name each time.
Writer calibrationData()
{
    Writer w;
    w.name = "calibration data";
    w.fileName = kStem + QStringLiteral(".cal");
    // Works like the rows of the window table, but drives the save command of this one window
    // directly.
    w.make = [](ScriptedDialogs& dlg, const QString&) {
        filewindows::freshWindowState();
        auto win = filewindows::openedForRow<frmRJrs>(QStringLiteral("frmRJrs"));
        Session s;
        s.keep = win;
        // The same rule as for the other windows: queue the name and the answer, save, then drop
        // what was not asked for.
        s.save = [win, &dlg](const QString& path) {
            dlg.files.push_back(path);
            dlg.answers.push_back(true);
            win->cmdSaveCalData_Click();
            dlg.files.clear();
            dlg.answers.clear();
        };
        // The coefficients are held as texts, so the digits are given here as they would be typed,
        // trailing zeros included. They go in through setCoefficients as one set.
        s.change = [win] {
            CalCoefficients c;
            c.out = {"2600.5", "2601.25", "2599.75"};
            c.meas = {"1.0125", "1.0250", "0.9875", "2.5", "2.25", "2.75"};
            c.measSPhase = "7.5";
            c.phase = {"0.5", "-0.25", "1.125"};
            win->setCoefficients(c);
        };
        s.told = [] { return QStringList(); };
        return s;
    };
    return w;
}

// A writer called as its window calls it; what it returns is what the
// window tells. `write` saves the present value of `n` to the path.
Writer direct(const char* name, const QString& suffix,
              std::function<QString(const QString& path, int n)> write, bool namedByProgram = false)
{
    Writer w;
    w.name = name;
    // For a file the program names, suffix is the whole name: HFVolt_CalFactors.ini stays as it
    // is, while .abw becomes Bench4711.abw.
    w.fileName = namedByProgram ? suffix : kStem + suffix;
    w.namedByProgram = namedByProgram;
    // The file name is copied into the closure, since w is a local that is gone by the time make
    // is called.
    w.make = [write, namedByProgram, fileName = w.fileName](ScriptedDialogs&, const QString& folder) {
        filewindows::freshWindowState();
        auto told = std::make_shared<Told>();
        // Shared by save and change. The first save gets 1, and after one change the next gets 2,
        // which is how each writer below varies its contents.
        auto n = std::make_shared<int>(1);
        Session s;
        s.keep = told;
        s.save = [=](const QString& path) {
            // A program-named writer ignores the path it is handed and works out its own from the
            // folder given to make. An empty result means success; other text is kept for told.
            const QString error = write(namedByProgram ? QDir(folder).filePath(fileName) : path, *n);
            if (!error.isEmpty())
                told->lines << error;
        };
        s.change = [n] { ++*n; };
        s.told = [told] { return told->lines; };
        return s;
    };
    return w;
}

// A print to a PDF file, on the printer a report is chosen (PDF output, the
// file from the file dialog), as the windows print.
Writer pdf(const char* name, std::function<QString(QPrinter& printer, int n)> print)
{
    // Built on direct, so the counter, the told lines and the fresh window state come from there.
    // Only the choice of printer is added around the print.
    Writer w = direct(name, QStringLiteral(".pdf"), [print](const QString& path, int n) {
        // A program-wide switch that the printer choice depends on. It has to be on before
        // ChooseReportPrinter is called, and is set to false at the end whether or not the print
        // worked.
        SetPrintToPdf(true);
        QString error;
        {
            // direct does not pass its dialogs on to the write function, so they are fetched from
            // the program's current ones. If those are not scripted, no name is queued.
            ScriptedDialogs* dlg = dynamic_cast<ScriptedDialogs*>(&dialogs());
            if (dlg)
                dlg->files.push_back(path);
            std::shared_ptr<QPrinter> printer;
            // The callback writes to a local, so it has to run before this call returns. If it is
            // not called, the pointer stays null and the missing printer is told as an error
            // instead of being dereferenced.
            ChooseReportPrinter(QStringLiteral("Report"), [&](std::shared_ptr<QPrinter> p) { printer = std::move(p); });
            if (!printer)
                error = QStringLiteral("no printer was chosen");
            else
                error = print(*printer, n);
            // A name that was not asked for must not be left for the next file dialog.
            if (dlg)
                dlg->files.clear();
        }
        SetPrintToPdf(false);
        return error;
    });
    // Set after the fact because direct leaves the comparison at byte for byte.
    w.content = Content::Pdf;
    return w;
}

// Gives count distinct lines that carry n: numbered("volt", 2, 3) gives "volt 2.0", "volt 2.1" and
// "volt 2.2". The arguments are filled in one after another, so what must not itself contain a
// marker such as %1.
QStringList numbered(const QString& what, int n, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1 %2.%3").arg(what).arg(n).arg(i);
    return out;
}

// The measurement window's log of one pass a save, on the simulated
// source: the first save starts the log (a new file, or one added to), each
// later save runs the logging cycle again.
Writer measurementLog(const char* name, LogFileMode mode)
{
    Writer w;
    w.name = name;
    w.fileName = kStem + QStringLiteral(".txt");
    w.appends = mode == LogFileMode::Append;
    w.content = Content::Log;
    w.make = [mode](ScriptedDialogs&, const QString&) {
        filewindows::freshWindowState();
        // The clock belongs to the session and not to one save, so its time runs on from the first
        // save to the next.
        struct Log {
            meastest::ScriptedClock clock;
        };
        auto log = std::make_shared<Log>();
        meastest::setProgramDefaults();
        // With no link the window works on the simulated source. This and the log settings below
        // come after setProgramDefaults, which could otherwise overwrite them.
        gInterfaceType = LinkKind::None;
        gLogSettings[0].Readout = {1, 1, 0, 0, 0, 0, 0, 0, 0};
        gLogSettings[0].Phase = {true, false, false};
        gLogSettings[0].Mode = mode;
        Session s;
        s.keep = log;
        // Each save opens a window of its own and closes it again; what carries over between saves
        // is the clock, the globals and the file. The file name is set before the window is
        // opened.
        s.save = [log](const QString& path) {
            gLogSettings[0].FileName = path;
            const auto window = OwnedAsTheMenuOpens<frmMeas, RegisterMeasurementWindows, RegisterTransientsWindows>(
                QStringLiteral("frmMeas"));
            QVERIFY_OPENED_BY_REGISTRY(window.get());
            frmMeas& w = *window;
            // A constant in place of random numbers keeps the simulated readings repeatable, so
            // that two runs can be compared byte for byte.
            w.setRandom([] { return 0.5; });
            w.Form_Activate();
            w.chkLog->setChecked(true);
            w.txtLog->setText(QStringLiteral("5"));
            // Stopped in the wait after the first pass.
            log->clock.at(log->clock.ms + 2000, [&w] { w.cmdStop_Click(); });
            // The stop must already be on the clock when the measurement starts, or nothing would
            // end the logging. It refers to the local window, so it also has to fire before this
            // save returns.
            w.cmdMeas_Click();
            w.close();
        };
        // Raises the voltage setting by one volt per change. Since the random part is constant,
        // this is what makes the next logged pass differ.
        s.change = [] { gPhaseSettings[0].ACVolt += 1.0f; };
        s.told = [] { return QStringList(); };
        return s;
    };
    return w;
}

// The harmonic analysis window's log of one spectrum of phase A a save,
// on the simulated source, as the measurement log above.
Writer harmonicLog(const char* name, LogFileMode mode)
{
    Writer w;
    w.name = name;
    w.fileName = kStem + QStringLiteral(".txt");
    w.appends = mode == LogFileMode::Append;
    w.content = Content::Log;
    w.make = [mode](ScriptedDialogs&, const QString&) {
        filewindows::freshWindowState();
        struct Log {
            meastest::ScriptedClock clock;
        };
        auto log = std::make_shared<Log>();
        meastest::setProgramDefaults();
        gInterfaceType = LinkKind::None;
        // This log has its settings in entry 1, the measurement log in entry 0. The interval is
        // given in the record here, where the other log types it into the window.
        LogSettingRec& rec = gLogSettings[1];
        rec.Mode = mode;
        rec.Interval = 10;
        rec.Phase = {true, false, false};
        Session s;
        s.keep = log;
        s.save = [log](const QString& path) {
            gLogSettings[1].FileName = path;
            const auto window = OwnedAsTheMenuOpens<frmHMeas, RegisterMeasurementWindows, RegisterTransientsWindows>(
                QStringLiteral("frmHMeas"));
            QVERIFY_OPENED_BY_REGISTRY(window.get());
            frmHMeas& w = *window;
            // The acquirer is replaced before the log is started, so that the first spectrum
            // already uses the constant in place of random numbers.
            w.acquirer() = meas::HarmonicAcquirer([] { return 0.5; });
            // Stopped in the wait after the first spectrum.
            log->clock.at(log->clock.ms + 5000, [&w] { w.mnuMLog_Click(); });
            // The same menu command starts and stops the log. This call starts it, and the one put
            // on the clock 5000 ms ahead ends it, so the order of the two matters.
            w.mnuMLog_Click();
            w.close();
        };
        s.change = [] { gPhaseSettings[0].ACVolt += 1.0f; };
        s.told = [] { return QStringList(); };
        return s;
    };
    return w;
}

}  // namespace

// The table is built on the first call and kept to the end of the program, so references to its
// entries stay valid. Building it opens no window and writes no file: that waits until a writer's
// make or save is called.
const std::vector<Writer>& writers()
{
    static const std::vector<Writer> list = [] {
        std::vector<Writer> l;
        for (const filewindows::Row& row : filewindows::rows())
            l.push_back(fromWindowRow(row));
        l.push_back(calibrationData());

        // ---- the per-user settings, at the end of a session
        {
            Writer w;
            w.name = "per-user settings";
            // The path below the folder follows the way QSettings lays out native files on Unix: a
            // directory for the organization, then a .conf file named after the application.
            w.fileName = QStringLiteral("Torvimo/Torvimo.conf");
            w.namedByProgram = true;
            w.make = [](ScriptedDialogs&, const QString& folder) {
                filewindows::freshWindowState();
                // QSettings applies a path to objects created after the call, so it is set here,
                // ahead of the save that creates them. It stays in force after the session until
                // another call replaces it.
                QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
                Session s;
                s.save = [](const QString&) {
                    // The current store is remembered and put back after the save. Without that,
                    // later code would go on writing to the desktop's store in this session's
                    // folder.
                    SettingsStore* kept = &settingsStore();
                    setSettingsStore(nullptr);  // the desktop's own store
                    SaveSettings(WindowPlacement{10, 20, 600, 800});
                    setSettingsStore(kept);
                };
                s.change = [] { gCmdDelay += 5; };
                s.told = [] { return QStringList(); };
                return s;
            };
            l.push_back(w);
        }
        {
            Writer w;
            w.name = "calibration equipment settings";
            w.fileName = QStringLiteral("Torvimo/Torvimo.conf");
            w.namedByProgram = true;
            w.make = [](ScriptedDialogs&, const QString& folder) {
                filewindows::freshWindowState();
                QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
                // Shared by save and change, so the save writes the record as it stands at that
                // moment.
                auto rec = std::make_shared<CalEquipmentRec>();
                rec->CalTechnician = QStringLiteral("Ann");
                rec->ShuntFactor = QStringLiteral("270");
                Session s;
                s.keep = rec;
                s.save = [rec](const QString&) {
                    SettingsStore* kept = &settingsStore();
                    setSettingsStore(nullptr);  // the desktop's own store
                    cal::SaveCalEquipmentList(*rec);
                    setSettingsStore(kept);
                };
                // One value that was already saved is replaced, and one that was not set before is
                // filled in.
                s.change = [rec] {
                    rec->ShuntFactor = QStringLiteral("271.5");
                    rec->Make[0] = QStringLiteral("Meterfab");
                };
                s.told = [] { return QStringList(); };
                return s;
            };
            l.push_back(w);
        }

        // ---- files written by the windows' own writers
        l.push_back(direct("waveform file", ".abw", [](const QString& p, int n) {
            // Exactly PointCount values, because Write receives a bare pointer and no length.
            // Point 30 is 0.30 when n is 1 and 0.60 when n is 2, so the ramp repeats twice as
            // often after one change.
            std::vector<float> points(wavefile::PointCount, 0.0f);
            for (size_t i = 0; i < points.size(); ++i)
                points[i] = float(int(i * size_t(n)) % 100) / 100.0f;
            return wavefile::Write(p, points.data());
        }));
        l.push_back(direct("harmonic table", ".hrm", [](const QString& p, int n) {
            harmonics::Table t;
            for (int i = 0; i < harmonics::Rows; ++i)
                t.odd[size_t(i)] = {QString::number(i * n % 100), QStringLiteral("0")};
            // Row 7 holds "7" at first and "14" after one change; row 0 is "0" for any n.
            return harmonics::Write(p, t);
        }));
        l.push_back(direct("harmonic measurement data", ".hmd", [](const QString& p, int n) {
            meas::HarmonicFileData d;
            d.voltThd = float(n) * 1.25f;
            QString error;
            return meas::writeHarmonicFile(p, d, &error) ? QString() : error;
        }));
        l.push_back(direct("trace data file", ".txt", [](const QString& p, int n) {
            TraceState st;
            // The count goes from 64 to 128 samples after one change.
            st.sampleCount = 64 * n;
            st.sampleInterval = 10.4f;
            QString error;
            return WriteWaveformFile(p, st, TraceParam::Voltage, QStringLiteral("0"), false, &error) ? QString()
                                                                                                     : error;
        }));
        l.push_back(direct("command trace", ".txt", [](const QString& p, int n) {
            // The time comes from the program's clock rather than the system's, so the session's
            // clock decides what is stamped. No result is looked at, and told stays empty for this
            // writer.
            WriteTraceFile(p, 0, numbered(QStringLiteral("volt"), n, 200), programClock().now());
            return QString();
        }));
        l.push_back(direct("record file", ".rec", [](const QString& p, int n) {
            RecordWriter w;
            for (const QString& line : numbered(QStringLiteral("Step"), n, 100)) {
                w.add(line);
                // Each line becomes a record of a single field. The save comes after the loop,
                // once the records are complete.
                w.endRecord();
            }
            QString error;
            return w.save(p, &error) ? QString() : error;
        }));
        l.push_back(direct("test-table measurement data", ".dat", [](const QString& p, int n) {
            tables::MeasDataRecord r;
            r.totals[0] = QString::number(400 + n);
            // The writer hands back a message only on failure, so an absent value becomes the
            // empty text that direct takes as success.
            return tables::WriteMeasDataFile(p, r, {}).value_or(QString());
        }));
        l.push_back(direct("IEC 61000-4-11 text report", ".txt", [](const QString& p, int n) {
            ReportInfoRec info;
            info.TestedBy = QStringLiteral("Operator %1").arg(n);
            GridText grid{{"Level", "Result"}, {{"0 %", "pass"}, {"40 %", "pass"}}};
            WriteIECTextReport(grid, info, p);
            return QString();
        }));
        l.push_back(direct("word-processor report", ".docx", [](const QString& p, int n) {
            WordDocument doc;
            QString error;
            // The template is looked up through an environment variable that must be set
            // beforehand. A template that does not open ends the save here, with the reason told
            // and no document written.
            if (!doc.openTemplate(qEnvironmentVariable("TORVIMO_RESOURCES") + "/Reports/MS704_SAC_Template.docx",
                                  &error))
                return "no template: " + error;
            doc.addHeaderLines(QStringLiteral("Norvane"), QStringLiteral("Report %1").arg(n));
            return doc.saveAs(p, &error) ? QString() : error;
        }));
        // Applies to the writer pushed just above, so nothing may be inserted between the two. The
        // entries of the archive carry times, which rules out comparing it byte for byte.
        l.back().content = Content::Zip;
        l.push_back(direct("high-frequency calibration factors", "HFVolt_CalFactors.ini",
                           [](const QString& p, int n) {
                               // SaveHfCalFactors takes no path, so the folder is handed over
                               // through the environment, and this has to come first. The variable
                               // stays set for the whole process.
                               qputenv("TORVIMO_DATA_DIR", QFileInfo(p).absolutePath().toLocal8Bit());
                               // The second index runs from 1 to 3 and leaves 0 alone. With n at 1
                               // the factors go from 1.02 (f 0, ph 1) to 1.07 (f 3, ph 3), and
                               // each change adds 0.01 to them.
                               for (int f = 0; f < 4; ++f)
                                   for (int ph = 1; ph <= 3; ++ph)
                                       gHfCalFactors[f][ph] = 1.0f + 0.01f * float(n + f + ph);
                               SaveHfCalFactors();
                               return QString();
                           },
                           true));

        // ---- logs
        l.push_back(measurementLog("measurement log, new", LogFileMode::Overwrite));
        l.push_back(measurementLog("measurement log, added to", LogFileMode::Append));
        l.push_back(harmonicLog("harmonic log, new", LogFileMode::Overwrite));
        l.push_back(harmonicLog("harmonic log, added to", LogFileMode::Append));
        {
            Writer w;
            w.name = "MIL-STD-704 measurement log";
            w.fileName = kStem + QStringLiteral(".txt");
            w.appends = true;
            w.make = [](ScriptedDialogs&, const QString&) {
                filewindows::freshWindowState();
                gInterfaceType = LinkKind::None;
                // Unlike the two window logs above, the log object itself lives as long as the
                // session, and its messages live beside it.
                struct Log {
                    Ms704MeasLog log;
                    Told told;
                };
                auto log = std::make_shared<Log>();
                Session s;
                s.keep = log;
                s.save = [log](const QString& path) {
                    QString error;
                    // The file is opened by the first save and then stays open, so the path of
                    // later saves is not used. A failed open is told and ends this save without a
                    // line being logged.
                    if (!log->log.isOpen() && !log->log.open(path, &error)) {
                        log->told.lines << error;
                        return;
                    }
                    if (const auto lost = log->log.logLine())
                        log->told.lines << *lost;
                };
                s.change = [] { gPhaseSettings[0].ACVolt += 1.0f; };
                s.told = [log] { return log->told.lines; };
                return s;
            };
            l.push_back(w);
        }
        {
            Writer w;
            w.name = "command macro result file";
            w.fileName = kStem + QStringLiteral(".txt");
            w.appends = true;
            w.make = [](ScriptedDialogs&, const QString&) {
                filewindows::freshWindowState();
                auto told = std::make_shared<Told>();
                auto n = std::make_shared<int>(1);
                Session s;
                s.keep = told;
                s.save = [told, n](const QString& path) {
                    macro::MacroRunner m;
                    // With n at 1 the entry reads #SAVE(path,volt1?), the path standing in full.
                    // Raising n changes the query in the entry.
                    m.entries = {QStringLiteral("#SAVE(%1,volt%2?)").arg(path).arg(*n)};
                    m.selected = 0;
                    // Set before the macro runs, so that responses are seen as they come up. The
                    // runner lives for one save, so a refusal is copied into the session's list,
                    // the only place it can be read later.
                    m.changed = [&m, told] {
                        if (m.response.startsWith(QLatin1String("Result file refused")))
                            told->lines << m.response;
                    };
                    m.RunMacro();
                };
                s.change = [n] { ++*n; };
                s.told = [told] { return told->lines; };
                return s;
            };
            l.push_back(w);
        }

        // ---- prints to PDF files
        l.push_back(pdf("IEC 61000-4-11 report", [](QPrinter& p, int n) {
            ReportInfoRec info;
            info.ReportTitle = QStringLiteral("EN 61000-4-11 Test Report");
            info.TestedBy = QStringLiteral("Operator %1").arg(n);
            GridText grid;
            grid.headings = QStringList{"Dip to % Unom", "Cycles", "Start Phase", "No. Dips", "Gap (s)", "Delay (s)"};
            for (int r = 0; r < 100; ++r)
                grid.rows << QStringList{"40", "10", "90", "3", "10", QString::number(n)};
            // Only the last column follows n; together with the operator's name it tells one save
            // from the next.
            PrintIECGridReport(grid, info, p);
            return QString();
        }));
        l.push_back(pdf("grid report (calibration check)", [](QPrinter& p, int n) {
            GridPrintJob job;
            job.jobName = QStringLiteral("Calibration Check");
            job.header = QStringLiteral("Calibration check/r/p");
            job.columnHeadings = QStringList{"Volt", "Measured", "Error"};
            for (int r = 0; r < 600; ++r)
                job.rows << QStringList{QString::number(r), QString::number(r + n), QStringLiteral("0.1")};
            QString error;
            return PrintGrid(p, job, &error) ? QString() : error;
        }));
        l.push_back(pdf("calibration report", [](QPrinter& p, int n) {
            QString error;
            return cal::PrintCalReport(p, numbered(QStringLiteral("Coefficient"), n, 150), &error) ? QString()
                                                                                                  : error;
        }));
        l.push_back(pdf("firmware test page", [](QPrinter& p, int n) {
            QList<PageLine> lines;
            for (const QString& t : numbered(QStringLiteral("Test"), n, 120))
                lines << PageLine{PageItem{10, t, false}};
            QString error;
            return PrintPage(p, lines, &error) ? QString() : error;
        }));
        l.push_back(pdf("trace table", [](QPrinter& p, int n) {
            QString error;
            return PrintTextPages(p, {numbered(QStringLiteral("Sample"), n, 58), numbered(QStringLiteral("More"), n, 58)},
                                  &error)
                       ? QString()
                       : error;
        }));
        l.push_back(pdf("graph", [](QPrinter& p, int n) {
            // The view is made for this print and is not shown; its title carries n.
            PlotView view;
            view.setTitle(QStringLiteral("Trace %1").arg(n));
            QString error;
            return PrintTraceGraph(view, p, 0, &error) ? QString() : error;
        }));
        l.push_back(pdf("harmonic data", [](QPrinter& p, int n) {
            meas::GridReport r;
            r.columnHeaders = QStringList{"Volt", "Phase"};
            for (int i = 0; i < 200; ++i) {
                r.rowHeaders << QString::number(i);
                // Row 5 holds "5" at first and "10" after one change. The same report is passed
                // twice below, so one job prints two grids.
                r.cells << QStringList{QString::number(i * n), QStringLiteral("0")};
            }
            QString error;
            meas::printGridReports(p, {r, r}, QStringLiteral("Printing"), &error);
            return error;
        }));
        l.push_back(pdf("transient list", [](QPrinter& p, int n) {
            const auto w = OwnedAsTheMenuOpens<frmTrnstList, RegisterMeasurementWindows, RegisterTransientsWindows>(
                QStringLiteral("frmTrnstList"));
            // This function returns a text, so a window that did not open properly is reported as
            // an error for told, before the window is touched.
            if (!w || !OpenedByRegistry(w.get()))
                return QStringLiteral("the transient list was not opened by the window registry's opener");
            w->Form_Activate();
            for (int r = 1; r <= 30; ++r)
                w->setCell(r, 1, QString::number(r * 0.5 + n, 'f', 2));
            // The result is kept until the window has been closed, so that it is closed after a
            // failed print as well.
            const QString error = w->PrintListGrid(p);
            w->close();
            return error;
        }));
        {
            // The windows that print to a PDF file of their own.
            Writer w;
            w.name = "command macro listing";
            w.fileName = kStem + QStringLiteral(".pdf");
            w.content = Content::Pdf;
            w.make = [](ScriptedDialogs&, const QString&) {
                filewindows::freshWindowState();
                auto win = filewindows::openedForRow<frmMacro>(QStringLiteral("frmMacro"));
                win->lstMacro->addItems(numbered(QStringLiteral("volt"), 1, 80));
                Session s;
                s.keep = win;
                // The target must be set before the print command, which takes no path of its own.
                // No file dialog is queued for this window.
                s.save = [win](const QString& path) {
                    win->printToPdf = path;
                    win->mnuFPrint_Click();
                };
                // Adds to the 80 entries already there, so the second listing has 120.
                s.change = [win] { win->lstMacro->addItems(numbered(QStringLiteral("curr"), 2, 40)); };
                // Reads the status line at the moment of the call: one entry, possibly empty,
                // showing the latest state and not a history.
                s.told = [win] { return QStringList{win->StatusBar1->text()}; };
                return s;
            };
            l.push_back(w);
        }
        {
            Writer w;
            w.name = "transient program report";
            w.fileName = kStem + QStringLiteral(".pdf");
            w.content = Content::Pdf;
            w.make = [](ScriptedDialogs&, const QString&) {
                filewindows::freshWindowState();
                auto win = filewindows::openedForRow<frmTrans>(QStringLiteral("frmTrans"));
                Session s;
                s.keep = win;
                s.save = [win](const QString& path) {
                    win->printToPdf = path;
                    win->mnuFPrint_Click();
                };
                // The comment text is what differs in the second report; the rest of the window is
                // left as it was opened.
                s.change = [win] { win->txtComment->setText(QStringLiteral("Two dips")); };
                s.told = [] { return QStringList(); };
                return s;
            };
            l.push_back(w);
        }
        {
            Writer w;
            w.name = "sequencer report";
            w.fileName = kStem + QStringLiteral(".pdf");
            w.content = Content::Pdf;
            w.make = [](ScriptedDialogs&, const QString&) {
                filewindows::freshWindowState();
                auto win = filewindows::openedForRow<frmSequencer>(QStringLiteral("frmSequencer"));
                Session s;
                s.keep = win;
                s.save = [win](const QString& path) {
                    win->printToPdf = path;
                    win->mnuFPrint_Click();
                };
                s.change = [win] { win->txtComment->setText(QStringLiteral("Bench 2")); };
                s.told = [] { return QStringList(); };
                return s;
            };
            l.push_back(w);
        }
        // Every session runs on a clock of its own, kept until its window
        // is gone.
        for (Writer& w : l) {
            // Copied before make is replaced. The new closure must hold this copy, since calling
            // w.make from inside it would call itself.
            auto inner = w.make;
            w.make = [inner](ScriptedDialogs& dlg, const QString& folder) {
                // Made before the inner make, so that the clock is already there when the session
                // opens its window.
                auto clock = std::make_shared<FakeClock>();
                Session s = inner(dlg, folder);
                // A pair destroys its second member first, so what the session kept goes before
                // the clock. The session's closures, which may hold the window too, are declared
                // after keep and are therefore released before it.
                s.keep = std::make_shared<std::pair<std::shared_ptr<FakeClock>, std::shared_ptr<void>>>(clock, s.keep);
                return s;
            };
        }
        return l;
    }();
    return list;
}

}  // namespace wholefiles

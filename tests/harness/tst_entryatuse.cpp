// A box's value at the moment an action uses it. Into the boxes whose number
// goes to the source or into a file the operator types, with real key
// presses, on a "." and on a "," workstation: more decimals than the box
// shows, an exponent form, the other notation's separator, a letter and a
// number out of range. The entry is then finished with Return and the action
// used, or the action is used with the focus still in the box. Either the
// entry is taken as one number, and then the source is sent that number, the
// saved file holds it and the reopened file sends it again; or it is refused
// with one message naming the box, and nothing of it is sent or saved.
#include "HeldWindow.h"
#include <mainwindow/AllWindows.h>
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/HfCalFactors.h>
#include <compliance/iec/frmIEC411Test.h>
#include <compliance/switching/frmABD0100Dips.h>
#include <core/SourceState.h>
#include <measurement/frmLogger.h>
#include <platform/IniFile.h>
#include <transients/frmTrans.h>
#include <waveforms/frmLibrary.h>
#include <support/DmmEmulator.h>
#include "../calibration/CalFixture.h"
#include "BoxTyping.h"
#include <functional>

namespace {

// What became of one entry. Numbers of the transcript and the file are
// written with ".".
struct Outcome {
    QStringList sent;              // the entry's value in each command carrying it
    std::optional<QString> saved;  // the value in the saved file; nothing: none saved
    QStringList reopened;          // sent (or shown) again from what was saved
};

// Types a text into a box with real key presses; the focus stays in it.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void finish(QLineEdit* box, Way way)
{
    if (way == Way::Return)
        QTest::keyClick(box, Qt::Key_Return);
}

}  // namespace

using Entry = std::function<Outcome(const QString& typed, Way way)>;
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(Way)

#define CHECK_OR_RETURN(cond, ret)                                                                                     \
    do {                                                                                                               \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))                                  \
            return ret;                                                                                                \
    } while (false)

class TestEntryAtUse : public QObject, CalFixture {
    Q_OBJECT

    // A gain box of the output calibration (phase A, custom values): Return
    // writes it; "Set custom values" chosen with the focus in it writes it too.
    Outcome gainBox(const QString& typed, Way way)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmOcjrs& w = *static_cast<frmOcjrs*>(heldW.get());
        w.optFactorySet[1]->setChecked(true);
        w.optFactorySet_Click(1);
        typeInto(w.txtGainSetting[0], typed);
        src->clearLog();
        finish(w.txtGainSetting[0], way);
        if (way == Way::InBox)
            w.optFactorySet_Click(1);
        Outcome o;
        // Phase A's write: with Return the only one; from the option the
        // one right after phase A's selection (none: A was not written).
        const QStringList log = src->log();
        const qsizetype a = log.indexOf("inst:coup none;:inst:nsel 1");
        if (way == Way::Return)
            o.sent = textsAfter(log, "cal:volt:hran ");
        else if (a >= 0)
            o.sent = textsAfter(log.mid(a + 1, 1), "cal:volt:hran ");
        w.reject();
        return o;
    }

    // An offset box of the output calibration (phase A): Return writes it,
    // and so does the focus leaving it for the Measure button.
    Outcome offsetBox(const QString& typed, Way way)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmOcjrs& w = *static_cast<frmOcjrs*>(heldW.get());
        w.show();
        QApplication::setActiveWindow(&w);
        CHECK_OR_RETURN(QTest::qWaitForWindowActive(&w), {});
        typeInto(w.txtPhaseOffset[0], typed);
        src->clearLog();
        finish(w.txtPhaseOffset[0], way);
        if (way == Way::InBox)
            w.cmdMeasPhase->setFocus();
        Outcome o;
        o.sent = textsAfter(src->log(), "cal:phas ");
        w.reject();
        return o;
    }

    // A box of the switching window: Start sends it (the repeat count with
    // each list, the nominal values before the lists, the delay as the
    // list's last dwell), Save As writes it, Open in a new window reads it
    // and Start sends it again.
    Outcome switchingBox(const char* name, const QString& stem, const char* key, const QString& typed, Way way,
                         bool lastInList = false)
    {
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        for (auto& p : gPhaseSettings)
            p.ACVolt = 115;
        // The count goes with each row's list: the first row tells it, and
        // the run is stopped at its first poll.
        const auto start = [this, &stem, lastInList](frmABD0100Dips& w) {
            src->clearLog();
            src->onLine("trig:stat? ", [&w] { QMetaObject::invokeMethod(&w, [&w] { w.cmdAbort_Click(); }, Qt::QueuedConnection); });
            w.cmdStart_Click();
            QStringList values = textsAfter(src->log(), stem);
            if (lastInList)
                for (QString& v : values)
                    v = v.section(',', -1);
            return values;
        };
        const QString path = QDir(dataDir.path()).filePath("entry.ABD0100_1_8");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmABD0100Dips& w = *static_cast<frmABD0100Dips*>(heldW.get());
            w.show();
            w.Form_Activate();
            w.findChild<QCheckBox*>("chkRetrigger")->setChecked(false);
            QLineEdit* box = w.findChild<QLineEdit*>(name);
            typeInto(box, typed);
            finish(box, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w);
            if (!dlg->messages().isEmpty())
                typeInto(box, typed);  // refused by Start: Save As, the focus again in the box
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("UserSettings", key, QString());
            w.close();
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmABD0100Dips& again = *static_cast<frmABD0100Dips*>(heldAgain.get());
        again.show();
        again.Form_Activate();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = start(again);
        again.close();
        return o;
    }

    // An interval box of the data-log settings: Close stores it; a new
    // dialog shows what was stored.
    Outcome intervalBox(int index, const QString& typed, Way way)
    {
        gOptions[Option::Advanced] = true;
        gLogSettings[0].FileName = "meas.txt";
        gLogSettings[1].FileName = "harm.txt";
        gLogSettings[0].Interval = 10;
        gLogSettings[1].Interval = 30;
        Outcome o;
        {
            const HeldWindow heldD(OpenAsTheMenuDoes<frmLogger>("frmLogger"));
            if (!heldD)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmLogger& d = *static_cast<frmLogger*>(heldD.get());
            d.show();
            typeInto(d.txtIntvl[size_t(index)], typed);
            finish(d.txtIntvl[size_t(index)], way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            d.cmdOk_Click();
            if (!gDialogResult)
                return o;  // the dialog stays open: nothing stored
            o.saved = QString::number(gLogSettings[size_t(index)].Interval);
        }
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmLogger>("frmLogger"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmLogger& again = *static_cast<frmLogger*>(heldAgain.get());
        o.reopened << again.txtIntvl[size_t(index)]->text();
        o.sent = o.reopened;  // what the log runs at
        return o;
    }

    // A modulation level of the DO-160 window: Start runs the modulation
    // test with it, Save As writes it, Open in a new window reads it and
    // Start runs with it again.
    Outcome levelBox(const char* name, const QString& typed, Way way)
    {
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.firmware.clockMs = [c] { return c->ms; };
            s.firmware.testSeconds = 0.05;
        });
        const QString stem = QByteArray(name) == "cmbFreq" ? "DO160:NORM:FREQ:MOD " : "DO160:NORM:VOLT:MOD ";
        const auto start = [&](frmRTCA& w) {
            src->withState([](EmulatedSource::State& s) { s.firmware.started.clear(); });
            w.cmdStart_Click();
            QStringList out;
            for (const QString& t : src->state().firmware.started)
                if (t.startsWith(stem))
                    out << t.mid(stem.size());
            return out;
        };
        const QString path = QDir(dataDir.path()).filePath("entry.160");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmRTCA& w = *static_cast<frmRTCA*>(heldW.get());
            w.show();
            w.selection.box(0, 3).value = 1;  // Frequency Modulation
            w.selection.box(0, 5).value = 1;  // Voltage Modulation
            w.refreshFromSelection();
            QLineEdit* box = w.findChild<QComboBox*>(name)->lineEdit();
            typeInto(box, typed);
            finish(box, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w);
            if (!dlg->messages().isEmpty())
                typeInto(box, typed);  // refused by Start: Save As, the focus again in the box
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("Normal State Parameters",
                                                   QByteArray(name) == "cmbFreq" ? "Frequency_Modulation"
                                                                                 : "Voltage_Modulation",
                                                   QString());
            w.close();
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmRTCA& again = *static_cast<frmRTCA*>(heldAgain.get());
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = start(again);
        again.close();
        return o;
    }

    // The pre-test delay of the EN 61000-4-11 window: Start runs the delay
    // (as the status says it waits), Save As writes it, Open in a new window
    // reads it and Start runs it again.
    Outcome iecDelayBox(const QString& typed, Way way)
    {
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gThreePhase = PhaseMode::Single;
        const auto open = [](frmIEC411Test& w) {
            w.show();
            w.measTimer()->stop();
            for (const auto& [col, text] : {std::pair{0, "50"}, std::pair{3, "1"}, std::pair{4, "2"}})
                w.grdSequence->item(0, col)->setText(text);
        };
        FakeClock* c = clock.get();
        const auto start = [c](frmIEC411Test& w) {
            const quint64 before = c->ms;
            w.cmdStart->click();
            const QString status = w.panels[0]->text();
            const quint64 waited = c->ms - before;
            w.cmdAbort_Click();
            static const QRegularExpression said("^Executing (\\S+) second Pre-test delay\\.\\.\\.$");
            const QRegularExpressionMatch m = said.match(status);
            if (!m.hasMatch())
                return QStringList{};
            // Said and waited alike.
            QString seconds = m.captured(1);
            seconds.replace(',', '.');
            return waited >= quint64(seconds.toDouble() * 1000) ? QStringList{seconds} : QStringList{"not waited"};
        };
        const QString path = QDir(dataDir.path()).filePath("entry.411");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmIEC411Test& w = *static_cast<frmIEC411Test*>(heldW.get());
            open(w);
            typeInto(w.txtPreTest, typed);
            finish(w.txtPreTest, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w);
            if (!dlg->messages().isEmpty())
                typeInto(w.txtPreTest, typed);  // refused by Start: Save As, the focus again in the box
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("Pretest", "Delay", QString());
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmIEC411Test& again = *static_cast<frmIEC411Test*>(heldAgain.get());
        open(again);
        dlg->files.push_back(path);
        const QList<ScriptedDialogs::Shown> told = dlg->shown;
        again.mnuFOpen_Click();
        dlg->shown = told;  // the note every opened file gives
        o.reopened = start(again);
        return o;
    }

    // A one-row test table at 600 Hz, 100 V on phase A, run on the source:
    // the voltage its list carries, divided by 100, is the 600 Hz factor
    // the run applied.
    QStringList run600Hz()
    {
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) { s.lists.clockMs = [c] { return c->ms; }; });
        tables::SequenceGrid seq;
        const QStringList headers{"Freq", "F_Slew", "Volt_A", "V_Slew_A", "Shape_A", "Volt_B", "V_Slew_B", "Shape_B",
                                  "Volt_C", "V_Slew_C", "Shape_C", "Dwell", "Loop", "Link", "Description"};
        seq.grid.resize(1, int(headers.size()));
        for (int col = 0; col < headers.size(); ++col)
            seq.grid.setHeader(col + 1, headers.at(col));
        seq.grid.setRowCells(1, {"600", "max", "100", "", "", "100", "", "", "100", "", "", "1", "", "", "step"});  // whole numbers: either notation
        tables::RunSource s = tables::RunSource::fromSourceState();
        s.threePhase = false;
        s.mode = OutputMode::Ac;
        s.voltMax = 300;
        gOutputOn = RelayState::Closed;
        struct : tables::TableRunView {} view;
        tables::TableRun run(tables::Do160(), &view);
        src->clearLog();
        run.run(seq, 1, tables::RunOptions(), s);
        QStringList factors;
        for (const QString& v : textsAfter(src->log(), "list:volt "))
            factors << QString::number(v.toDouble() / 100, 'f', 4);
        return factors;
    }

    // A factor box of the HF calibration (600 Hz, phase A): Return takes
    // it; closing the window with the focus in it takes it too. Saved at
    // the closing question, the factor is what a test table at 600 Hz
    // sends with; read back from the file, it sends the same. A refused
    // factor changes nothing: no question, no file.
    Outcome hfFactorBox(const QString& typed, Way way)
    {
        const QString path = HfCalFactorsWritePath();
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmHighFreqCal& w = *static_cast<frmHighFreqCal*>(heldW.get());
            w.show();
            typeInto(w.txtFHVCoef[1], typed);
            finish(w.txtFHVCoef[1], way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            dlg->answers = {true};  // save the new coefficients
            w.reject();
        }
        if (!QFile::exists(path))
            return o;
        o.saved = IniSnapshot(path).string("Voltage1", "VF600", QString());
        o.sent = run600Hz();
        gHfCalFactors = {};
        LoadHfCalFactors();
        o.reopened = run600Hz();
        return o;
    }

    // The HF calibration's set frequency: Calibrate sends it.
    Outcome hfFrequencyBox(const QString& typed, Way way)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmHighFreqCal& w = *static_cast<frmHighFreqCal*>(heldW.get());
        typeInto(w.txtSetFreq, typed);
        finish(w.txtSetFreq, way);
        src->clearLog();
        w.cmdAutoCal_Click();
        Outcome o;
        o.sent = textsAfter(src->log(), "FREQ ");
        dlg->answers = {false};
        w.reject();
        return o;
    }

    // The transient editor on the emulated source with waveform acquisition
    // on: a program of three voltage steps, run once unless told otherwise.
    void transientProgram(frmTrans& w)
    {
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gOptions[Option::Advanced] = true;
        gWaveAcqMode = true;
        gWaveformNames[0] = "SINUSOID";
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) { s.lists.clockMs = [c] { return c->ms; }; });
        w.show();
        const QStringList rows[] = {{"V Step", "0.1", "100", "", "0", "", ""},
                                    {"V Step", "0.1", "110", "", "0", "", ""},
                                    {"V Step", "0.1", "100", "", "0", "", ""}};
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < rows[r].size(); ++col)
                w.grid().setText(r + 1, col + 1, QString(rows[r].at(col)).replace('.', gDecimalChar));
            w.grid().setRowType(r + 1, steps::StepTypeIndex(rows[r].at(0)));
            w.SetRowCells(r + 1);
        }
    }

    // The transient editor's run count: Start runs the program that many
    // times (each pass starts the list anew), Save As writes it, Open in a
    // new window reads it and Start runs it again.
    Outcome runCountBox(const QString& typed, Way way)
    {
        QFile::remove(frmTrans::AutosaveFile());
        const auto start = [this](frmTrans& w) {
            src->clearLog();
            w.cmdStart_Click();
            int passes = 0;
            for (const QString& line : src->log())
                if (line.endsWith(":init:name tran"))
                    ++passes;
            return passes ? QStringList{QString::number(passes)} : QStringList{};
        };
        const QString path = QDir(dataDir.path()).filePath("entry.tls");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmTrans& w = *static_cast<frmTrans*>(heldW.get());
            transientProgram(w);
            typeInto(w.txtMode, typed);
            finish(w.txtMode, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w);
            if (!dlg->messages().isEmpty())
                typeInto(w.txtMode, typed);  // refused by Start: Save As, the focus again in the box
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                o.saved = QString::fromLatin1(f.readAll()).split("\r\n").value(5);  // the run count's line
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmTrans& again = *static_cast<frmTrans*>(heldAgain.get());
        transientProgram(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = start(again);
        return o;
    }

    // The step the transient editor triggers waveform acquisition at: Start
    // sends the list's trigger entries, "1" at that step.
    Outcome triggerStepBox(const QString& typed, Way way)
    {
        QFile::remove(frmTrans::AutosaveFile());
        const HeldWindow heldW(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmTrans& w = *static_cast<frmTrans*>(heldW.get());
        transientProgram(w);
        typeInto(w.txtTrigger, typed);
        finish(w.txtTrigger, way);
        Outcome o;
        if (way == Way::Return && !dlg->messages().isEmpty())
            return o;  // refused as it was typed
        src->clearLog();
        w.cmdStart_Click();
        for (const QString& entries : textsAfter(src->log(), ":list:ttlt "))
            if (const qsizetype at = entries.split(',').indexOf("1"); at >= 0)
                o.sent << QString::number(at + 1);
        return o;
    }

    // The repeat count of the DO-160 power interruption test: Start runs
    // the test that many times, Save As writes it, Open in a new window
    // reads it and Start runs it again.
    Outcome do160RepeatBox(const QString& typed, Way way)
    {
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.firmware.clockMs = [c] { return c->ms; };
            s.firmware.testSeconds = 0.05;
        });
        const auto start = [this](frmRTCA& w) {
            src->withState([](EmulatedSource::State& s) { s.firmware.started.clear(); });
            w.cmdStart_Click();
            const qsizetype runs = src->state().firmware.started.filter(QRegularExpression("^DO160:NORM:VOLT:INT ")).size();
            return runs ? QStringList{QString::number(runs)} : QStringList{};
        };
        const QString path = QDir(dataDir.path()).filePath("repeat.160");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmRTCA& w = *static_cast<frmRTCA*>(heldW.get());
            w.show();
            w.selection.box(0, 7).value = 1;  // Power Interruption
            w.refreshFromSelection();
            auto* box = w.findChild<QLineEdit*>("txtRepeat");
            typeInto(box, typed);
            finish(box, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w);
            if (!dlg->messages().isEmpty())
                typeInto(box, typed);  // refused by Start: Save As, the focus again in the box
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("Normal State Parameters", "Power_Repeat", QString());
            w.close();
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmRTCA>("frmRTCA"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmRTCA& again = *static_cast<frmRTCA*>(heldAgain.get());
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = start(again);
        again.close();
        return o;
    }

    // The shunt factor of the measurement calibration: a current calibration
    // from the DMM divides its 30 mV by it (the factor it used: 30 mV over
    // the current sent), closing the window stores it, and a new window
    // calibrates with what was stored.
    Outcome shuntBox(const QString& typed, Way way)
    {
        DmmEmulator dmm(7);
        bus->setMaxWaitMs(50);
        store->set("Calibration Equipment", "Address1", "7");
        gOutputOn = RelayState::Closed;
        gFrequency = 400;
        gPhaseSettings[0].ACVolt = 120;
        src->withState([](EmulatedSource::State& s) { s.out.outputOn = true; });
        src->overrideReply("*opc?", "+1");
        const auto calibrate = [&](frmMcJrs& w) {
            dmm.setReadings({"+3.00000000E-02"});
            src->clearLog();
            w.cmdCal_Click(cal::MeasQuantity::Current, 0);
            QStringList used;
            for (const QString& amps : textsAfter(src->log(), "cal:meas:curr "))
                used << QString::number(0.03 / amps.toDouble(), 'g', 6);
            return used;
        };
        const auto close = [this](frmMcJrs& w) {
            dlg->answers = {false};  // the coefficients are not kept
            w.reject();
        };
        // The factor the window starts with, as the settings keep it.
        const QString before = "1";
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmMcJrs& w = *static_cast<frmMcJrs*>(heldW.get());
            typeInto(w.txtShuntFactor, typed);
            finish(w.txtShuntFactor, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = calibrate(w);
            if (!dlg->messages().isEmpty())
                typeInto(w.txtShuntFactor, typed);  // refused by Calibrate: closed, the focus again in the box
            close(w);
        }
        const QString stored = store->values.value("Torvimo/Calibration Equipment/Shunt Factor");
        CHECK_OR_RETURN(!stored.isEmpty(), o);
        if (stored == before)
            return o;  // nothing of the entry stored
        o.saved = stored;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmMcJrs& again = *static_cast<frmMcJrs*>(heldAgain.get());
        o.reopened = calibrate(again);
        close(again);
        return o;
    }

    // A field of the standard waveform library: Close makes the shape from
    // it (what the shape shows of it, in percent); the dialog keeps the
    // field for its next opening, where Close makes the shape again.
    Outcome libraryField(int shape, const QString& typed, Way way)
    {
        gArbRestriction = false;
        gWaveData.fill(0);
        frmLibrary d;
        d.show();
        d.activateWindow();
        CHECK_OR_RETURN(QTest::qWaitForWindowActive(&d), {});
        d.optStd[size_t(shape)]->click();
        QLineEdit* box = shape == 0 ? d.txtSine : shape == 4 ? d.txtClipped : d.txtLevel;
        const auto close = [&] {
            gDialogResult = false;
            d.cmdOk_Click();
            if (!gDialogResult)
                return QStringList{};
            float peak = 0;
            for (int j = 0; j < shapes::PointCount; ++j)
                peak = std::max(peak, gWaveData[size_t(j)]);
            // The sine's amplitude, the clipping depth, the Goto level at 90 degrees.
            const double made = shape == 4 ? (1 - double(peak)) * 100 : double(gWaveData[256]) * 100;
            return QStringList{QString::number(made, 'f', 3)};
        };
        typeInto(box, typed);
        finish(box, way);
        Outcome o;
        if (way == Way::Return && !dlg->messages().isEmpty())
            return o;  // refused as it was typed
        o.sent = close();
        if (o.sent.isEmpty())
            return o;
        o.saved = box->text().replace(',', '.');
        d.show();
        o.reopened = close();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterAllWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    // A source at 0 Hz (never set, or read as nothing): the switching
    // window shows the frequency it has, but neither Start nor Save takes
    // it: no frequency of 0 reaches the source or a file Open refuses.
    void switchingWindowAtZeroHertz()
    {
        gOutputOn = RelayState::Closed;
        gFrequency = 0;
        const HeldWindow heldW(OpenAsTheMenuDoes<frmABD0100Dips>("frmABD0100Dips"));
        QVERIFY2(heldW, "the menu did not open frmABD0100Dips");
        frmABD0100Dips& w = *static_cast<frmABD0100Dips*>(heldW.get());
        w.Form_Activate();
        QLineEdit* box = w.findChild<QLineEdit*>("txtFNom");
        QCOMPARE(box->text(), QString("0.0"));
        src->clearLog();
        w.cmdStart_Click();
        QCOMPARE(src->log(), QStringList{});
        const QString path = QDir(dataDir.path()).filePath("zero.ABD0100_1_8");
        dlg->files.push_back(path);
        w.mnuFSAs_Click();
        QVERIFY(!QFile::exists(path));
        const QString told = "Freq: \"0.0\" is outside 45.0 to 1200.0. No change in settings made.";
        QCOMPARE(dlg->messages(), (QStringList{told, told}));
        w.close();
    }

    void boxTakenAtUse_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("box");     // the name a refusal starts with
        QTest::addColumn<QString>("typed");   // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");   // as sent and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Box {
            QString name, refusal;
            Entry entry;
            QList<Case> cases;
            QList<Way> ways{Way::Return, Way::InBox};
        };
        QList<Box> boxes;
        boxes << Box{"calibration gain", "Phase A gain",
                     [this](const QString& t, Way w) { return gainBox(t, w); },
                     {{"decimals", "2600.7", "2600"},  // rounded down, as the gain always was
                      {"exponent", "2.6e3", "2600"},
                      {"other separator", "2#600", ""},
                      {"letter", "26O0", ""},
                      {"out of range", "5000", "4095"}}};  // held to the maximum, with the status text
        boxes << Box{"calibration offset", "Phase A offset",
                     [this](const QString& t, Way w) { return offsetBox(t, w); },
                     {{"decimals", "1.25", "1.3"},
                      {"exponent", "1.25e1", "12.5"},
                      {"other separator", "0#5", ""},
                      {"letter", "O.5", ""},
                      {"out of range", "200", "180"}}};
        boxes << Box{"switching repeat", "Repeat",
                     [this](const QString& t, Way w) { return switchingBox("txtRepeat", "list:coun ", "Repeat", t, w); },
                     {{"decimals", "2.5", ""},
                      {"exponent", "3e1", "30"},
                      {"other separator", "1#0", ""},
                      {"letter", "1O", ""},
                      {"out of range", "0", ""},
                      {"out of range high", "10000", ""}}};
        boxes << Box{"switching Unom", "Unom",
                     [this](const QString& t, Way w) { return switchingBox("txtVNom", ":volt:ac ", "Vnom", t, w); },
                     {{"decimals", "115.04", "115.0"},
                      {"exponent", "1.2e2", "120.0"},
                      {"other separator", "115#5", ""},
                      {"letter", "11S", ""},
                      {"out of range", "1000", ""}}};
        // Never refused for a number: held to 0.001 s at least.
        boxes << Box{"switching delay", "Delay after each trans",
                     [this](const QString& t, Way w) {
                         return switchingBox("txtUserDelay", "list:dwell ", "Delay", t, w, true);
                     },
                     {{"decimals", "1.2345", "1.235"},
                      {"exponent", "2e0", "2"},
                      {"other separator", "1#5", ""},
                      {"letter", "1s", ""},
                      {"out of range", "0", "0.001"}}};
        boxes << Box{"switching frequency", "Freq",
                     [this](const QString& t, Way w) { return switchingBox("txtFNom", "freq ", "Fnom", t, w); },
                     {{"decimals", "400.04", "400.0"},
                      {"exponent", "3.6e2", "360.0"},
                      {"other separator", "400#5", ""},
                      {"letter", "4OO", ""},
                      {"out of range", "0", ""},
                      {"out of range high", "5000", ""}}};
        boxes << Box{"log interval", "Standard measurement interval",
                     [this](const QString& t, Way w) { return intervalBox(0, t, w); },
                     {{"decimals", "7.49", ""},
                      {"exponent", "2e1", "20"},
                      {"other separator", "1#5", ""},
                      {"letter", "5s", ""},
                      {"out of range", "5000", ""}}};
        boxes << Box{"harmonic log interval", "Harmonic data interval",
                     [this](const QString& t, Way w) { return intervalBox(1, t, w); },
                     {{"decimals", "1.5", ""},
                      {"exponent", "1e1", "10"},
                      {"other separator", "1#5", ""},
                      {"letter", "x", ""},
                      {"out of range", "75", ""}}};
        boxes << Box{"DO-160 frequency modulation", "Frequency modulation",
                     [this](const QString& t, Way w) { return levelBox("cmbFreq", t, w); },
                     {{"decimals", "0.0251", "0.0251"},
                      {"more decimals", "0.12345678", "0.123457"},
                      {"exponent", "2e-2", "0.02"},
                      {"other separator", "0#0251", ""},
                      {"letter", "0.O5", ""},
                      {"out of range", "150", ""}}};
        boxes << Box{"DO-160 voltage modulation", "Voltage modulation",
                     [this](const QString& t, Way w) { return levelBox("cmbVMod", t, w); },
                     {{"decimals", "2.25", "2.25"},
                      {"exponent", "5e1", "50"},
                      {"other separator", "2#5", ""},
                      {"letter", "2,5V", ""},
                      {"out of range", "250", ""}}};
        boxes << Box{"IEC pre-test delay", "Pre-Test delay",
                     [this](const QString& t, Way w) { return iecDelayBox(t, w); },
                     {{"decimals", "2.5", ""},
                      {"whole with decimals", "2.0", "2"},
                      {"exponent", "3e0", "3"},
                      {"other separator", "2#5", ""},
                      {"letter", "2s", ""},
                      {"out of range", "-1", ""}}};
        boxes << Box{"HF calibration factor", "600 Hz factor",
                     [this](const QString& t, Way w) { return hfFactorBox(t, w); },
                     {{"decimals", "1.05004", "1.05"},
                      {"exponent", "1.05e0", "1.05"},
                      {"zero: no correction", "0", "1"},
                      {"other separator", "1#05", ""},
                      {"letter", "1.O5", ""},
                      {"out of range", "1.2", ""},
                      {"negative", "-1", ""}}};
        boxes << Box{"HF calibration frequency", "Frequency",
                     [this](const QString& t, Way w) { return hfFrequencyBox(t, w); },
                     {{"decimals", "800.04", "800.0"},
                      {"exponent", "8e2", "800.0"},
                      {"other separator", "800#5", ""},
                      {"letter", "8OO", ""},
                      {"out of range", "5000", ""}},
                     {Way::InBox}};  // Return does nothing of its own there
        boxes << Box{"transient run count", "Run count",
                     [this](const QString& t, Way w) { return runCountBox(t, w); },
                     {{"whole", "3", "3"},
                      {"decimals", "2.5", ""},
                      {"exponent", "2e0", "2"},
                      {"other separator", "1#0", ""},
                      {"letter", "2x", ""},
                      {"out of range", "0", ""},
                      {"out of range high", "1000", ""}}};
        boxes << Box{"transient trigger step", "Trigger Waveform Acquisition at step number",
                     [this](const QString& t, Way w) { return triggerStepBox(t, w); },
                     {{"whole", "3", "3"},
                      {"decimals", "2.5", ""},
                      {"exponent", "2e0", "2"},
                      {"other separator", "2#0", ""},
                      {"letter", "2x", ""},
                      {"out of range", "0", ""},
                      {"out of range high", "150", ""}}};
        boxes << Box{"DO-160 repeat", "Repeat",
                     [this](const QString& t, Way w) { return do160RepeatBox(t, w); },
                     {{"whole", "9", "9"},
                      {"decimals", "2.5", ""},
                      {"exponent", "3e0", "3"},
                      {"other separator", "1#0", ""},
                      {"letter", "3x", ""},
                      {"out of range", "0", ""},
                      {"out of range high", "10", ""}}};
        boxes << Box{"calibration shunt factor", "Shunt R",
                     [this](const QString& t, Way w) { return shuntBox(t, w); },
                     {{"decimals", "0.0120000004", "0.012"},
                      {"exponent", "1e-2", "0.01"},
                      {"other separator", "0#01", ""},
                      {"letter", "0.O1", ""},
                      {"out of range", "0", ""},
                      {"negative", "-0.01", ""}}};
        // The waveform library holds a number outside a field's range to
        // the nearest bound; it refuses what is no number.
        boxes << Box{"waveform library sine", "Sine",
                     [this](const QString& t, Way w) { return libraryField(0, t, w); },
                     {{"decimals", "55.4", "55"},
                      {"exponent", "5.5e1", "55"},
                      {"other separator", "55#5", ""},
                      {"letter", "5S", ""},
                      {"out of range", "5", "20"}}};
        boxes << Box{"waveform library clipping", "Clipped Sine",
                     [this](const QString& t, Way w) { return libraryField(4, t, w); },
                     {{"decimals", "12.345", "12.35"},
                      {"exponent", "1.5e1", "15"},
                      {"other separator", "2#5", ""},
                      {"letter", "1O", ""},
                      {"out of range", "75", "50"}}};
        boxes << Box{"waveform library Goto level", "Goto level",
                     [this](const QString& t, Way w) { return libraryField(5, t, w); },
                     {{"decimals", "-12.6", "-13"},
                      {"exponent", "-5e1", "-50"},
                      {"other separator", "1#5", ""},
                      {"letter", "x", ""},
                      {"out of range", "150", "100"}}};
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Box& b : boxes)
                for (Way way : b.ways)
                    for (const Case& c : b.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", qPrintable(b.name), c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << b.entry << b.refusal << typed << c.taken << d << way;
                    }
    }

    void boxTakenAtUse()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            // Told once by each action refused (Start, then Save As).
            QVERIFY(!messages.isEmpty());
            for (const QString& m : messages)
                QVERIFY2(m.startsWith(box + ": \"" + typed + "\""), qPrintable(m));
            QCOMPARE(o.sent, QStringList{});
            QCOMPARE(o.saved, std::nullopt);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QVERIFY2(!o.sent.isEmpty(), "nothing was sent");
        for (const QString& s : o.sent)
            QVERIFY2(s.toDouble() == taken.toDouble() && !s.contains(','), qPrintable(o.sent.join(' ') + " for " + taken));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), taken.toDouble());
            // The reopened file sends the same value. How many rows go out
            // before the stop at the first poll lands may differ between the
            // two runs on a loaded machine, so each value is compared.
            QVERIFY2(!o.reopened.isEmpty(), "the reopened file sent nothing");
            for (const QString& s : o.reopened)
                QVERIFY2(s.toDouble() == taken.toDouble() && !s.contains(','),
                         qPrintable(o.reopened.join(' ') + " reopened for " + taken));
        }
    }
};

QTEST_MAIN(TestEntryAtUse)
#include "tst_entryatuse.moc"

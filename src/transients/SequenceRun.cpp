#include "SequenceRun.h"
#include <optional>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Clock.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <platform/WholeFile.h>
#include <QFileInfo>
#include <cmath>

namespace sequence {

namespace {
ReadingsSource& installedReadings()
{
    static ReadingsSource s;
    return s;
}

QString cellText(std::optional<double> v, const char* mask)
{
    return v ? numtext::formatMask(*v, QString::fromLatin1(mask), DisplayDecimalChar()) : NoReadingText;
}

const char* const kPhaseLetters[] = {"A", "B", "C"};
}  // namespace

void SetSequenceReadings(ReadingsSource source) { installedReadings() = std::move(source); }

ReadingsSource SequenceReadings()
{
    if (installedReadings())
        return installedReadings();
    return QuerySequenceReadings;
}

Readings QuerySequenceReadings(int, OutputMode mode)
{
    const bool dc = mode == OutputMode::Dc;
    Readings r;
    r.volt = ReplyNumber(Query(0, dc ? QStringLiteral("meas:volt:dc?") : QStringLiteral("meas:volt:ac?"), 1));
    r.curr = ReplyNumber(Query(0, dc ? QStringLiteral("fetc:curr:dc?") : QStringLiteral("fetc:curr:ac?"), 1));
    r.ipeak = ReplyNumber(Query(0, QStringLiteral("fetc:curr:ampl:max?"), 1));
    r.power = ReplyNumber(Query(0, dc ? QStringLiteral("fetc:pow:dc?") : QStringLiteral("fetc:pow:ac?"), 1));
    r.pf = ReplyNumber(Query(0, QStringLiteral("fetc:pow:ac:pfac?"), 1));
    return r;
}

QString FreeFileName(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    const QString base = path.left(path.size() - suffix.size());
    for (int n = 2;; ++n) {
        const QString name = base + "_" + QString::number(n) + suffix;
        if (!QFileInfo::exists(name))
            return name;
    }
}

std::optional<QString> ResultFileName(const QString& seqPath, const QDateTime& now)
{
    const int p = int(seqPath.indexOf(QStringLiteral(".seq"), 0, Qt::CaseInsensitive));
    if (p < 0)
        return std::nullopt;
    return FreeFileName(seqPath.left(p) + "_" + now.toString(QStringLiteral("yyyyMMdd")) + "_"
                        + now.toString(QStringLiteral("HHmmss")) + ".seq");
}

QString SelectVoltageRange(float volts, OutputMode mode)
{
    const float a = std::fabs(volts);
    const bool dc = mode == OutputMode::Dc;
    const float low = dc ? gDcVoltLimitLow : gAcVoltLimitLow;
    const float high = dc ? gDcVoltLimitHigh : gAcVoltLimitHigh;
    const bool useHigh = a > low;
    const VoltRange range = useHigh ? VoltRange::High : VoltRange::Low;
    const QString cmd = "volt:rang " + FormatForInstrument(useHigh ? high : low, "##0.0");
    // The range is stored after the line that sets it, so a refused line
    // leaves the one the source has.
    if (gOutputOn == RelayState::Closed) {
        SendCommand(0, "outp 0;:" + cmd);
        gVoltRange = range;
        gOutputOn = RelayState::Open;
        SendCommand(0, QStringLiteral("outp 1"));
        gOutputOn = RelayState::Closed;
    } else {
        SendCommand(0, cmd);
        gVoltRange = range;
    }
    Wait(0.2);
    return ReadErrorQueue();
}

void SequenceRunner::run(int phase, OutputMode mode, const RunOptions& opt, const QString& currentFileName)
{
    // One run in the program at a time, never one inside another exchange's wait.
    if (const QString why = RunStartRefusal(); !why.isEmpty()) {
        status(why);
        return;
    }
    const RunScope scope(ops::SequencerRun);
    m_abort = false;
    m_grid.clearRunResults();
    do {
        runPass(phase, mode, opt, currentFileName);
        // Input that came during the pass is taken in before the next one:
        // the program's end seen here ends the run here, as at a step's head.
        TakeInWaysOut();
    } while (opt.loop && !stop() && !m_abort && !RunMustStop());
}

bool SequenceRunner::runPass(int phase, OutputMode mode, const RunOptions& opt, const QString& currentFileName)
{
    QString statusText = QStringLiteral("Ready...");
    SendCommand(0, ":INST:COUP ALL;NSEL " + QString::number(phase + 1));
    SendCommand(0, QStringLiteral("outp 1"));
    gOutputOn = RelayState::Closed;
    if (m_view.showOutputState)
        m_view.showOutputState();
    const bool dc = mode == OutputMode::Dc;
    bool anyFail = false;
    auto settingError = [&](int n, const QString& e) {
        statusText = "Test sequence aborted at step " + QString::number(n) + ". Setting error occured.";
        dialogs().message(e, gAppTitle, MsgIcon::Information);
    };

    // Stop pressed in a wait of step n (its setting's error read, its dwell,
    // its readings) ends the run there: no further step is set or judged.
    const auto stoppedAt = [&](int n) {
        if (!stop())
            return false;
        statusText = "Test sequence aborted by user at step " + QString::number(n);
        return true;
    };
    // The link lost or the program closing: the run ends saying why.
    const auto mustStop = [&] {
        if (!RunMustStop())
            return false;
        statusText = RunStoppedStatus();
        m_abort = true;
        return true;
    };
    for (int r = StepRow(1); r <= Rows; r += 3) {
        const int n = StepOfRow(r);
        // Every way out is looked at before the step sends anything: input
        // that came since the last step's readings (Stop, a close, the
        // program's end) is taken in first, so a press a moment after the
        // last reading sets no new level. The program's end taken in here
        // ends the run here, as it does before a send.
        TakeInWaysOut();
        if (stoppedAt(qMax(1, n - 1)) || mustStop())
            break;
        if (m_view.selectRow)
            m_view.selectRow(r);
        if (m_view.singleStep && m_view.singleStep()
            && !AskOkCancelStep("SINGLE STEP MODE\r\nHalted at step " + QString::number(n), gAppTitle,
                                      MsgIcon::Information, false)) {
            statusText = "Test sequence aborted by user at step " + QString::number(n);
            m_abort = true;
            break;
        }
        // The single step's question was a wait as well.
        if (m_view.singleStep && m_view.singleStep() && (stoppedAt(n) || mustStop()))
            break;
        m_grid.setText(r, int(Col::Status), QStringLiteral("Running"));
        if (m_grid.text(r, int(Col::Volt)).trimmed().isEmpty()) {
            m_grid.setText(r, int(Col::Status), QStringLiteral("End"));
            if (m_view.selectRow)
                m_view.selectRow(-1);
            break;
        }
        const double v = ParseDouble(m_grid.text(r, int(Col::Volt)));
        if (m_limits) {
            const ValueRange vr = ColumnRange(int(Col::Volt), *m_limits);
            if (v < vr.low || v > vr.high) {
                settingError(n, "The voltage of step " + QString::number(n) + " is outside the range "
                                    + QString::number(vr.low) + " to " + QString::number(vr.high) + " V.");
                break;
            }
        }
        if (opt.autoRange) {
            const QString e = SelectVoltageRange(float(v), mode);
            // The range's pause and error read are waits: looked at again
            // before the step's setting goes out.
            if (stoppedAt(n) || mustStop())
                break;
            if (!e.isEmpty()) {
                settingError(n, e);
                break;
            }
        }
        if (m_grid.text(r, int(Col::Freq)).trimmed().isEmpty())
            m_grid.setText(r, int(Col::Freq), NumberCellText(gFrequency));
        const double f = ParseDouble(m_grid.text(r, int(Col::Freq)));
        if (m_grid.text(r, int(Col::CurLim)).trimmed().isEmpty())
            m_grid.setText(r, int(Col::CurLim), NumberCellText(gPhaseSettings[size_t(phase)].CurrLimit));
        const double i = ParseDouble(m_grid.text(r, int(Col::CurLim)));
        const QString vi = FormatForInstrument(v, "##0.00") + ";:curr " + FormatForInstrument(i, "##0.00");
        SendCommand(0, dc ? "volt:dc " + vi : "freq " + FormatForInstrument(f, "##0.00") + ";:volt:ac " + vi);
        const QString e = ReadErrorQueue();
        if (stoppedAt(n))
            break;
        if (!e.isEmpty()) {
            settingError(n, e);
            break;
        }
        if (m_grid.text(r, int(Col::Dwell)).trimmed().isEmpty())
            m_grid.setText(r, int(Col::Dwell), NumberCellText(0));
        const double d = ParseDouble(m_grid.text(r, int(Col::Dwell)));
        bool stopped = false;
        if (d < 1.0) {
            DelayMs(d * 1000);
        } else {
            const qint64 whole = qint64(std::floor(d));
            for (qint64 k = 1; k <= whole; ++k) {
                status("Executing " + QString::number(k) + " of " + QString::number(whole)
                       + " second dwell time for step " + QString::number(n));
                OneShotTimer second;
                second.start(1000);
                while (second.running() && !stop() && !RunMustStop())
                    programClock().processEventsFor(second.remainingMs());
                if (stop()) {
                    stopped = true;
                    break;
                }
                if (RunMustStop())
                    break;
            }
            if (!stopped && !RunMustStop() && d - double(whole) > 0)
                DelayMs((d - double(whole)) * 1000);
        }
        if (stopped || stoppedAt(n)) {
            statusText = "Test sequence aborted by user at step " + QString::number(n);
            break;
        }
        // The link lost or the program closing during the dwell: the run
        // ends there, saying why, with nothing of the step read.
        if (mustStop())
            break;
        status(QStringLiteral("Checking phase ") + kPhaseLetters[phase] + " output at "
               + FormatForInstrument(v, "##0.00") + " Volt...");
        Readings m;
        if (gInterfaceType == LinkKind::None)
            m = Readings{v, i, 2.5 * i, v * i * 0.0008, 0.8};
        else
            m = SequenceReadings()(phase, mode);
        // Readings cut short by Stop are no finding.
        if (stoppedAt(n))
            break;
        // A lost or silent source (reported once): nothing is recorded or
        // judged for this step, and the run ends.
        if (mustStop())
            break;
        m_grid.setText(r, 6, cellText(m.volt, "###0.00"));
        m_grid.setText(r, 7, cellText(m.curr, "##0.000"));
        m_grid.setText(r, 8, cellText(m.ipeak, "##0.000"));
        m_grid.setText(r, 9, cellText(m.power, "##0.000"));
        m_grid.setText(r, 10, cellText(m.pf, "##0.000"));
        QString checkError;
        const bool failed = CheckAgainstLimits(m_grid, r, &checkError);
        if (!checkError.isEmpty())
            dialogs().message(checkError, gAppTitle, MsgIcon::Critical);
        if (failed)
            anyFail = true;
        // A step that lacks a reading fails as a whole, also where its column
        // has no limit; the cell that lacks it says so.
        const bool unread = !m.volt || !m.curr || !m.ipeak || !m.power || !m.pf;
        m_grid.cell(r, int(Col::Status)) = unread ? Cell{QStringLiteral("FAIL"), LightRed} : Cell{};
        if (opt.abortOnFail && failed) {
            statusText = "Test sequence aborted on FAIL at step " + QString::number(n);
            break;
        }
    }

    // End actions, whichever way the steps ended: the relay is a closing
    // step, it goes out after Stop too.
    if (opt.outputOff) {
        const ClosingSteps closing;
        SendCommand(0, QStringLiteral("outp 0"));
        gOutputOn = RelayState::Open;
        if (m_view.showOutputState)
            m_view.showOutputState();
    }
    const bool report = !opt.failOnly || anyFail;
    // The result file is written first, then the report printed: the data
    // is on disk whatever the printing does. A report that could not be
    // printed is told in the result file too (written again whole).
    std::optional<QString> saved;
    if (opt.saveData && report) {
        if (currentFileName.isEmpty()) {
            statusText = QStringLiteral("No file name specific for saving test data. Data not saved.");
        } else {
            const QString failed = QStringLiteral("Data save operation failed. Possible illegal file name.");
            const auto name = ResultFileName(currentFileName, programClock().now());
            if (!name) {
                statusText = failed;
            } else if (const QString why = SaveSequenceFile(*name, m_grid); !why.isEmpty()) {
                // The file and the system's reason, as every other writer tells them.
                statusText = failed + QLatin1Char(' ') + FileNotWrittenMessage(*name, why);
            } else {
                saved = *name;
            }
        }
    }
    QString unprinted;
    if (opt.printReport && report && m_view.printReport) {
        const QString why = m_view.printReport();
        if (!why.isEmpty())
            unprinted = "Report not printed: " + why;
    }
    if (saved && !unprinted.isEmpty()) {
        if (const QString why = SaveSequenceFile(*saved, m_grid, unprinted); !why.isEmpty())
            unprinted += " The result file holds no note of it: " + FileNotWrittenMessage(*saved, why);
    }
    if (!unprinted.isEmpty())
        statusText = statusText == QLatin1String("Ready...") ? unprinted : statusText + " " + unprinted;
    status(statusText);
    return anyFail;
}

}  // namespace sequence

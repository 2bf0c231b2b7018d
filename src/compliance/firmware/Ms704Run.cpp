#include "Ms704Run.h"
#include <core/CommandServices.h>
#include <core/Numbers.h>
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/NumberText.h>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

Ms704Run::Ms704Run(Ms704Selection& selection, FirmwareRunView& view, Ms704Readings& readings)
    : FirmwareRun(selection.base, view), m_ms(selection), m_readings(readings)
{
}

void Ms704Run::rebuildTables()
{
    table = BuildMs704TestTable();
    Ms704ReadSelections(m_ms);
    LoadMs704Durations(table, m_ms.rec.powerGroup, durationsPath.isEmpty() ? Ms704DurationsPath() : durationsPath);
}

bool Ms704Run::autoCycleOn() const { return m_ms.autoCycle && IsVariableFrequencyGroup(m_ms.base.group); }

qint64 Ms704Run::estimateBox(int, int, int entry) const
{
    const TestEntry e = table.value(entry);
    return autoCycleOn() && e.autoCycle ? 4 * qint64(e.seconds) : qint64(e.seconds);
}

QString Ms704Run::EstimateTestTime(const QDateTime& now) const
{
    qint64 total = 0;
    for (int g = 0; g < m_sel.groups.size(); ++g)
        for (int b = 0; b < m_sel.groups.at(g).boxes.size(); ++b)
            if (m_sel.box(g, b).runs())
                total += estimateBox(g, b, m_sel.groups.at(g).firstEntry + b);
    return FirmwareRun::EstimateTestTime(now) + QStringLiteral("\nDate: ") +
           QLocale().toString(now.addSecs(total).date(), QLocale::ShortFormat);
}

QString Ms704Run::abortFailedText() const { return QStringLiteral("COMMAND ERROR : Failed to ABORT MS704 Test."); }

QString Ms704Run::reportTestType() const { return m_ms.base.groupCaptions.value(m_ms.base.group); }

void Ms704Run::keepRanSelection()
{
    FirmwareRun::keepRanSelection();
    ranMs = m_ms;
    ranMs->groupChanged = nullptr;  // a record, not a window's selection
    // Nothing measured before this run is this run's.
    ranMeasurements.clear();
    m_notWritten.clear();
}

QString Ms704Run::notWritten() const { return m_notWritten.join(QLatin1Char(' ')); }

void Ms704Run::setNominal(double hz, const char* mask)
{
    const QString text = numtext::formatMask(hz, QString::fromLatin1(mask), gDecimalChar) + QStringLiteral(" Hz");
    m_ms.base.nominalFrequencyText = text;
    if (nominalText)
        nominalText(text);
}

QString Ms704Run::AcquireEUTMeasurements(bool threePhase)
{
    Ms704Measurer m(m_ms, m_readings);
    m.reportsFolder = reportsFolder;
    m.random = random;
    m.status = [this](const QString& t) { m_view.setStatus(t); };
    // Within a run, one the operator aborted (or that must stop) while it
    // was taken counts for nothing.
    m.cutShort = [this] { return running() && (m_abortRequested || linkDown()); };
    if (busy)
        busy(true);
    const QString err = m.acquire(threePhase);
    if (busy)
        busy(false);
    if (m.recorded() && running())
        ranMeasurements.insert(m_ms.rec.testFreq, m_readings);
    // A data file that could not be written is told in a box: at once, or
    // within a run once it has ended.
    if (m.recorded() && !err.isEmpty()) {
        if (running())
            m_notWritten << err;
        else
            dialogs().message(err, gAppTitle, MsgIcon::Exclamation);
    }
    if (measured)
        measured();
    return err;
}

void Ms704Run::prepareSource()
{
    send(QStringLiteral("ABORT"));
    Ms704ReadSelections(m_ms);
    const QString coupling = PhaseCouplingCommand(m_ms.rec.phase);
    if (!coupling.isEmpty())
        send(coupling);
    for (const QString& c : SetupCommands(m_ms.rec))
        send(c);
    send(QStringLiteral("freq ") + FormatForInstrument(gFrequency, QStringLiteral("##0.0")));
    setNominal(gFrequency, "###");
    m_runFreqIndex = m_ms.rec.testFreq;
    m_runFrequency = gFrequency;
    AcquireEUTMeasurements(IsThreePhaseGroup(m_ms.rec.powerGroup));
    m_autoCycle = autoCycleOn();
    const QString path =
        logPath.isEmpty() ? QDir(reportsFolder.isEmpty() ? Ms704ReportsFolder() : reportsFolder)
                                .filePath(QStringLiteral("MS704_Meas_Log.txt"))
                          : logPath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!log.open(path, &error)) {
        m_view.setStatus(QStringLiteral("Cannot write the measurement log. ") + error);
        m_notWritten << error + QStringLiteral(" The run kept no measurement log.");
    }
    if (const auto lost = log.logLine())
        m_view.setStatus(*lost);
    if (logged)
        logged();
}

void Ms704Run::runBox(int, int, int entry)
{
    const TestEntry e = table.at(entry);
    if (!(m_autoCycle && e.autoCycle)) {
        ExecuteTest(e.suffix, e.seconds, {});
        return;
    }
    // An abort ends the cycle: no test starts at the frequencies still to
    // come, and the run ends as any aborted run (no frequency sent).
    for (double f : kMs704AutoCycle) {
        if (m_abortRequested)
            return;
        send(QStringLiteral("ms704:freq ") + QString::number(int(f)));
        // The label follows only a line that went out.
        if (!LastLineWentOut())
            return;
        setNominal(f, "##0.0");
        if (!m_facts.linked)
            gFrequency = float(f);
        ExecuteTest(e.suffix, e.seconds, {});
    }
    send(QStringLiteral("ms704:freq 400"));
    if (!LastLineWentOut())
        return;
    setNominal(400.0, "##0.0");
    if (!m_facts.linked)
        gFrequency = 400.0f;
}

void Ms704Run::beforeTest()
{
    const QString coupling = PhaseCouplingCommand(m_ms.base.phase);
    if (!coupling.isEmpty())
        send(coupling);
}

void Ms704Run::afterTick()
{
    if (const auto lost = log.logLine())
        m_view.setStatus(*lost);
    if (logged)
        logged();
}

double Ms704Run::tickSeconds() const { return m_facts.linked ? 0.8 : 1.0; }

bool Ms704Run::pollDone(int remaining)
{
    if (m_facts.linked) {
        // A reply that holds IDLE anywhere ends the test ("MS704 IDLE");
        // any other is the source's own count-down text, shown as it comes
        // but for the blanks and line ends around it.
        const QString r = Query(0, QStringLiteral("ms704:stat?"), 0);
        if (ReplyHoldsKeyword(r, QLatin1StringView("IDLE")))
            return true;
        m_view.setStatus(QStringLiteral("Execution count down test ") + r.trimmed());
        return false;
    }
    return remaining < 0 || m_abortRequested;
}

void Ms704Run::finishRun(bool aborted)
{
    if (const QString lost = log.lossText(); !lost.isEmpty())
        m_notWritten << lost;
    if (aborted) {
        log.close();
        return;
    }
    // The measurements after the tests tell their progress; the run's
    // status is what its tests left ("Completed" or an error read after
    // the last one), as the end of a run without them shows it.
    const QString testsEnded = m_view.statusText();
    const bool threePhase = IsThreePhaseGroup(m_ms.base.group);
    const bool variable = IsVariableFrequencyGroup(m_ms.base.group);
    if (variable) {
        for (double f : kMs704AutoCycle) {
            // An abort ends the measurements: no frequency after it is measured.
            if (m_abortRequested)
                break;
            send(QStringLiteral("freq ") + QString::number(int(f)));
            // The label, the option and the stored frequency follow only a
            // line that went out: one refused (an abort taken in at it)
            // ends the measurements, the source still at the last one.
            if (!LastLineWentOut())
                break;
            setNominal(f, "##0.0");
            gFrequency = float(f);
            selectTestFreq(TestFreqIndexOf(f));
            AcquireEUTMeasurements(threePhase);
        }
    } else {
        AcquireEUTMeasurements(threePhase);
    }
    m_view.setStatus(testsEnded);
    log.close();
    // The run's frequency is stored, selected and shown after the line
    // that puts it back, once it went out: refused (an abort in the
    // measurements), the source keeps the last one measured, and so do the
    // label, the option and the stored value.
    const float runFrequency = m_runFrequency;
    send(QStringLiteral("freq ") + FormatForInstrument(runFrequency, QStringLiteral("##0.0")));
    if (!LastLineWentOut())
        return;
    gFrequency = runFrequency;
    if (variable)
        selectTestFreq(m_runFreqIndex);
    setNominal(runFrequency, "##0.0");
}

void Ms704Run::selectTestFreq(int index)
{
    Ms704SelectTestFreq(m_ms, index);
    if (testFreqSelected)
        testFreqSelected();
}

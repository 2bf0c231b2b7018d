/*
 * Turns the measurements of a run into bookmark texts, graph pictures and printed lines, and fills
 * the report template with them. Ms704RunBlocks files each measurement under a block number and
 * Ms704GraphData looks one up again; both, like Ms704ReportBlocks, branch on
 * IsVariableFrequencyGroup, so a change to the block numbering has to reach all three. A frequency
 * without a measurement stays nullopt up to the output, where it becomes kNotMeasured and not a
 * blank. WriteMs704WordReport takes finished pictures, so Ms704GraphPictures has to be called
 * before it.
 */
#include "Ms704Report.h"
#include "FirmwareReport.h"
#include "Ms704Display.h"
#include <platform/PlotView.h>
#include <platform/WordDocument.h>
#include <reports/ReportPictures.h>

QString Ms704TemplateName(int group)
{
    // The clamp to 0..4 means an out-of-range group still yields a name: -1 gives that of group 0,
    // and 9 that of group 4.
    return QStringLiteral("MS704F_") + PowerGroupCode(qBound(0, group, 4)) + QStringLiteral("_Template.docx");
}

QString Ms704ReportPrefix(int group) { return QStringLiteral("MS704_") + PowerGroupCode(qBound(0, group, 4)) + "-"; }

QList<int> Ms704ReportBlocks(int group)
{
    return IsVariableFrequencyGroup(group) ? QList<int>{0, 1, 2, 3} : QList<int>{2};
}

Ms704BlockData Ms704RunBlocks(int group, int testFreq, const QMap<int, Ms704Readings>& measured)
{
    Ms704BlockData out;
    for (int b : Ms704ReportBlocks(group)) {
        // For a fixed-frequency group the block number is only a slot: a run at test frequency
        // index 0 reads measured[0] and files it under block 2. For a variable-frequency group
        // block and index agree, and testFreq is not used.
        const int at = IsVariableFrequencyGroup(group) ? b : testFreq;
        out.insert(b, measured.contains(at) ? std::optional<Ms704Readings>(measured.value(at)) : std::nullopt);
    }
    return out;
}

namespace {
void tell(const std::function<void(const QString&)>& progress, const QString& stage)
{
    // The callback is optional, and calling an empty std::function would throw.
    if (progress)
        progress(QStringLiteral("Print processing: ") + stage);
}
}  // namespace

QList<QPair<QString, QString>> Ms704WordTexts(ReportInfoRec& info, const Ms704Selection& s,
                                              const Ms704BlockData& blocks,
                                              const std::optional<Ms704Readings>& selected, const QDateTime& now,
                                              const std::function<void(const QString&)>& progress)
{
    tell(progress, QStringLiteral("Summary Information."));
    QList<QPair<QString, QString>> t = FirmwareWordTexts(info, s.base, OutputMode::Ac, now);
    // The observations close the report: the measurements go before them.
    QPair<QString, QString> observations;
    // Only the last entry is looked at, so this relies on FirmwareWordTexts putting Bk510 at the
    // end.
    if (!t.isEmpty() && t.last().first == QLatin1String("Bk510"))
        observations = t.takeLast();
    const int group = s.base.group;
    const int phases = IsThreePhaseGroup(group) ? 3 : 1;
    // Indexed by Ms704Scalar, with a gap at 5: Inrush (3) maps to 6, so the inrush current of the
    // second phase in block 2 goes to Bk2m61.
    static const int rows[kMs704Scalars] = {2, 3, 4, 6, 7, 8};
    for (int b : Ms704ReportBlocks(group)) {
        const QString p = QStringLiteral("Bk") + QString::number(b) + QLatin1Char('m');
        tell(progress, QStringLiteral("EUT Measurement data @ ") + FreqIndexName(b));
        const std::optional<Ms704Readings> m = blocks.value(b);
        // Tests whether the measurement exists, not whether the text is empty, so an "n/a" reading
        // is kept as it is. Arguments are evaluated before the call, which is why each caller also
        // checks m before reading a field.
        auto text = [&](const QString& v) { return m ? v : QString::fromLatin1(kNotMeasured); };
        t << qMakePair(p + "10", text(m ? m->frequency : QString()));
        for (int ph = 0; ph < phases; ++ph)
            for (int i = 0; i < kMs704Scalars; ++i)
                t << qMakePair(p + QString::number(rows[i]) + QString::number(ph), text(m ? m->phase[ph][i] : QString()));
        t << qMakePair(p + "50", text(m ? m->vaTotal : QString()));
        t << qMakePair(p + "52", text(m ? m->unbalance : QString()));
        t << qMakePair(p + "90", text(m ? m->distLimit : QString()));
        t << qMakePair(p + "92", text(m ? m->distResult : QString()));
    }
    // The harmonic tables of the selected test frequency as the run measured
    // it; without that measurement no order was measured.
    Ms704Readings harmonics;
    if (selected)
        harmonics = *selected;
    else
        harmonics.harmMissingFrom = {0, 0, 0};
    // The frequency column is written only for the variable-frequency groups; the others start at
    // the current.
    const int firstColumn = IsVariableFrequencyGroup(group) ? 1 : 2;
    const double f = TestFreqValue(s.rec.testFreq) > 0 ? TestFreqValue(s.rec.testFreq) : 400.0;
    tell(progress, QStringLiteral("Waveform and current spectrum graphs."));
    for (int ph = 0; ph < phases; ++ph) {
        tell(progress, phases == 3 ? QStringLiteral("Harmonic Current Table for Phase %1").arg(ph + 1)
                                   : QStringLiteral("Harmonic Current Table."));
        const QVector<Ms704SpectrumRow> grid = Ms704SpectrumRows(harmonics, ph, s.limits, f);
        // Table rows count from 1 and the grid from 0. Row 12, column 3 of the first phase is
        // Bk4h123p0; the names stay distinct because the column is always one digit.
        for (int r = 1; r <= grid.size(); ++r) {
            const Ms704SpectrumRow& row = grid.at(r - 1);
            // The empty first cell makes the index equal to the column number; it is never
            // written.
            const QString cells[6] = {QString(), row.frequency, row.current, row.percent, row.limit, row.verdict};
            for (int c = firstColumn; c <= 5; ++c)
                t << qMakePair(QStringLiteral("Bk4h%1%2p%3").arg(r).arg(c).arg(ph), cells[c]);
        }
    }
    tell(progress, QStringLiteral("Selected test methods."));
    t << observations;
    return t;
}

QList<PageLine> Ms704PrintedSummary(const std::optional<Ms704Readings>& measured)
{
    Ms704Readings shown;
    if (measured) {
        shown = *measured;
    } else {
        const QString none = QString::fromLatin1(kNotMeasured);
        shown.frequency = shown.vaTotal = none;
        for (auto& phase : shown.phase)
            phase.fill(none);
    }
    const QString dashes(9, QLatin1Char('-'));
    // All three phases are printed whatever the group, at the same positions 40, 57 and 74 as
    // their headings.
    auto phases = [&](const QString& caption, Ms704Scalar q) {
        const auto& p = shown.phase;
        const int i = int(q);
        return PageLine{{10, caption}, {40, p[0][size_t(i)]}, {57, p[1][size_t(i)]}, {74, p[2][size_t(i)]}};
    };
    QList<PageLine> L;
    L << PageLine{{10, QStringLiteral("EUT PERFORMANCE DATA SUMMARY:")}};
    L << PageRule();
    L << PageLine{{40, QStringLiteral("Phs A")}, {57, QStringLiteral("Phs B")}, {74, QStringLiteral("Phs C")}};
    L << PageLine{{40, dashes}, {57, dashes}, {74, dashes}, {100, QStringLiteral("Freq")}};
    // The brackets add the item to the line; without them it would go to L as a separate entry.
    // Position 100 reads downwards: the "Freq" heading, its value, the "Total VA =" caption, then
    // that value.
    L << (phases(QStringLiteral("Volt RMS (V):"), Ms704Scalar::Volt) << PageItem{100, shown.frequency});
    L << (phases(QStringLiteral("Current RMS (A):"), Ms704Scalar::Curr) << PageItem{100, QStringLiteral("Total VA =")});
    L << (phases(QStringLiteral("App. Power (VA):"), Ms704Scalar::Power) << PageItem{100, shown.vaTotal});
    L << phases(QStringLiteral("Inrush Current (A):"), Ms704Scalar::Inrush);
    L << phases(QStringLiteral("Power Factor:"), Ms704Scalar::PowerFactor);
    L << phases(QStringLiteral("Current Distortion (%):"), Ms704Scalar::Thd);
    L << PageLine{{1, QStringLiteral(" ")}};
    return L;
}

std::optional<Ms704Readings> Ms704GraphData(int group, int testFreq, const Ms704BlockData& blocks)
{
    // A block that is not in the map also gives nullopt, since value() returns a
    // default-constructed optional.
    return blocks.value(IsVariableFrequencyGroup(group) ? testFreq : 2);
}

// The pixel size has the same shape as the size in millimetres (900/389 and 152.4/65.8 are both
// about 2.3). Change them together, or the pictures come out stretched.
QList<Ms704GraphPicture> Ms704GraphPictures(int group, const std::optional<Ms704Readings>& data,
                                            const WaveSettingsRec& wave, const GraphSettingsRec& spectrum,
                                            double periodUs, double offsetMs)
{
    // About 150 dots per inch at the picture's size in the report.
    const QSize pixels(900, 389);
    QList<Ms704GraphPicture> out;
    const int phases = IsThreePhaseGroup(group) ? 3 : 1;
    PlotView graph;
    graph.resize(pixels);
    for (int p = 0; p < phases; ++p) {
        Ms704GraphPicture vi{QStringLiteral("Gbkvi%1").arg(p), {}};
        Ms704GraphPicture ch{QStringLiteral("Gbkch%1").arg(p), {}};
        if (data) {
            Ms704ShowWaveform(graph, p, *data, wave, periodUs, offsetMs);
            // One PlotView serves every picture, so the waveform must be exported before the
            // spectrum is drawn on it.
            vi.png = GraphPicturePng(graph, pixels, PrintColours::BlackOnWhite);
            Ms704ShowSpectrum(graph, p, *data, spectrum);
            ch.png = GraphPicturePng(graph, pixels, PrintColours::BlackOnWhite);
        }
        out << vi << ch;
    }
    return out;
}

ReportResult WriteMs704WordReport(ReportInfoRec& info, const Ms704Selection& s, const Ms704BlockData& blocks,
                                  const std::optional<Ms704Readings>& selected, const QString& templatePath,
                                  const QString& path,
                                  const QDateTime& now, const QList<Ms704GraphPicture>& pictures,
                                  const std::function<void(const QString&)>& progress)
{
    auto insertPictures = [&pictures](WordDocument& doc, ReportResult& r) {
        for (const Ms704GraphPicture& pic : pictures) {
            const bool placed =
                pic.png.isEmpty()
                    ? doc.setBookmarkText(pic.bookmark, QString::fromLatin1(kNotMeasured))
                    : doc.insertPicture(pic.bookmark, pic.png, QSizeF(kMs704GraphWidthMm, kMs704GraphHeightMm));
            // A picture that could not be placed does not stop the loop: the others still go in,
            // and the result collects each bookmark that failed.
            if (!placed) {
                r.outcome = ReportOutcome::Incomplete;
                r.missingBookmarks << pic.bookmark;
            }
        }
    };
    // A template that cannot be opened ends the report before its first
    // progress text: the status keeps the one shown while the name was chosen.
    WordDocument doc;
    ReportResult failed;
    if (!OpenFirmwareTemplate(doc, templatePath, failed))
        return failed;
    if (const QString fault = NominalFrequencyFault(info); !fault.isEmpty()) {
        // The summary stops at the nominal values: no report.
        FirmwareWordTexts(info, s.base, OutputMode::Ac, now);
        // This is the last stage told on this path, so a report stopped by the nominal frequency
        // never announces "Completed."
        tell(progress, QStringLiteral("Summary Information."));
        failed.outcome = ReportOutcome::Failed;
        failed.error = fault;
        return failed;
    }
    // The texts are an argument, so they are all built, and their stages told, before the filling
    // starts.
    const ReportResult r = FillOpenedFirmwareReport(doc, info, Ms704WordTexts(info, s, blocks, selected, now, progress),
                                                    path, now, insertPictures);
    // An Incomplete report counts as completed here too; its missing bookmarks are in the returned
    // result.
    if (r.outcome != ReportOutcome::Failed)
        tell(progress, QStringLiteral("Completed."));
    return r;
}

#include "TableReport.h"
#include "EutAcquisition.h"
#include "MeasData.h"
#include "TableHelpers.h"
#include "Verdict.h"
#include "core/LineEnds.h"
#include "core/SourceState.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "platform/PlotView.h"
#include "platform/WordDocument.h"
#include "reports/ReportHelpers.h"
#include "reports/ReportPictures.h"
#include "reports/ReportSettings.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QFileInfo>

namespace tables {

using namespace numtext;

namespace {

// The graph pictures: 152.4 by 65.8 mm, drawn at about 150 dots per inch.
constexpr double kGraphWidthMm = 152.4;
constexpr double kGraphHeightMm = 65.8;
constexpr int kGraphPixelsWide = 900;
constexpr int kGraphPixelsHigh = 389;
constexpr int kNameRange = 30000;

// Per-phase values of a block in the order they are typed; the index is the
// phase-scalar field of the data file.
const std::array<const char*, 7> kPhaseSuffixes{"2", "3", "4", "6", "7", "8", "11"};

QString shortNumber(double v) { return shortestDoubleText(v, workstationDecimalChar()); }

double numberOf(const QString& text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? v : leadingNumber(text);
}

QString blankIfEmpty(QString& field)
{
    if (field.isEmpty())
        field = QStringLiteral(" ");
    return field;
}

// The frequency of a block as a plain number in the workstation's notation
// ("800" for "800.0 Hz"); a text that holds no number ("DC") stays as it is.
QString frequencyNumber(const QString& boxText)
{
    QString t = boxText.trimmed();
    if (t.endsWith(QStringLiteral("Hz")))
        t.chop(2);
    t = t.trimmed();
    // The box has no thousands separator: either mark is the decimal one.
    bool ok = false;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? shortestText(float(v), workstationDecimalChar()) : boxText;
}

class Builder {
public:
    // `interactive`: the operator is there to be asked and told (the print
    // command), else the report is built without a box.
    Builder(ReportInfoRec& info, const TableReportRequest& req, WordDocument& doc, TableReportResult& out,
            bool interactive, bool blank = false)
        : info(info), req(req), doc(doc), out(out), profile(*req.profile.data), interactive(interactive),
          blank(blank)
    {
    }

    void summary();
    void testTable();
    void sequenceTable();
    void blocks();
    void graphsAndHarmonics();
    void observations() { set(QStringLiteral("Bk510"), req.observations); }
    // The operator chose to stop at a place the template lacks.
    bool stopped() const { return m_stopped; }
    // Each place the template lacks is told (or asked about) as it is met,
    // not once at the end.
    bool asksAtEachError() const { return interactive && !profile.report.errorFunctionLine.isEmpty(); }

private:
    void status(const QString& text)
    {
        if (req.status && !m_stopped)
            req.status(text);
    }
    // Types the text at the bookmark; a bookmark the template lacks is noted
    // and nothing is typed anywhere else.
    void set(const QString& bookmark, const QString& text)
    {
        if (m_stopped)
            return;
        // Without its template the report is its texts, one after another.
        if (blank) {
            doc.appendParagraph(text);
            return;
        }
        if (!doc.setBookmarkText(bookmark, text))
            missing(bookmark);
    }
    void missing(const QString& bookmark)
    {
        // The operator chose to go on without the template: nothing more to ask.
        if (blank)
            return;
        out.report.missingBookmarks << bookmark;
        if (!asksAtEachError())
            return;
        const QString text = profile.report.errorFunctionLine + CrLf + QStringLiteral("The template has no bookmark ") +
                             bookmark + QStringLiteral(".");
        // A window that asks nothing tells each one and goes on.
        if (!profile.report.askOnError)
            BoxesOf(req.boxes).tell(text, MsgIcon::Critical);
        else if (!BoxesOf(req.boxes).askYesNo(text + CrLf + QStringLiteral("Do you wish to continue?"),
                                              MsgIcon::Critical, false))
            m_stopped = true;
    }
    void block(const ReportBlock& b);
    // A frequency measured since the present run began; a report never
    // carries an earlier run's measurements as this run's.
    bool measured(int entry) const { return req.measAcquired.value(entry); }
    void graph(PlotView* graph, const QString& bookmark);
    void harmonicTable(int phase, int firstColumn);
    // The phases a block, graph and harmonic table report.
    int phases() const
    {
        return req.threePhase && !profile.groups.at(req.group).reportsPhaseAOnly ? 3 : 1;
    }

    ReportInfoRec& info;
    const TableReportRequest& req;
    WordDocument& doc;
    TableReportResult& out;
    const TestTableProfile& profile;
    const bool interactive;
    const bool blank;  // an empty document stands in for a missing template
    bool m_stopped = false;
};

void Builder::summary()
{
    status(QStringLiteral("Print processing: Summary Information."));
    const QString stamp = req.printed.toString(QStringLiteral("MM-dd-yyyy hh:mm:ss"));
    if (info.TestResult.isEmpty())
        info.TestResult = QStringLiteral("User Abort");
    set(QStringLiteral("Bk102"), info.ReportTitle);
    set(QStringLiteral("Bk300"), stamp);
    set(QStringLiteral("Bk301"), gAppTitle + QStringLiteral(" ,version: ") + gAppVersion);
    set(QStringLiteral("Bk302"), QStringLiteral("Model = ") + gModelName + QStringLiteral(", Serial no.= ") + gSerialNumber);
    set(QStringLiteral("Bk107"), info.TestResult);
    set(QStringLiteral("Bk112"), info.TimeStarted);
    set(QStringLiteral("Bk113"), info.TimeEnded);
    set(QStringLiteral("Bk103"), info.TestFileName);
    set(QStringLiteral("Bk104"), info.TestType);
    set(QStringLiteral("Bk109"), info.TestedBy);
    set(QStringLiteral("Bk108"), blankIfEmpty(info.EutDescription));
    set(QStringLiteral("Bk110"), blankIfEmpty(info.UserComment));
    set(QStringLiteral("Bk500"), blankIfEmpty(info.TestSite));
    set(QStringLiteral("Bk501"), blankIfEmpty(info.Temperature));
    set(QStringLiteral("Bk502"), blankIfEmpty(info.Humidity));
    set(QStringLiteral("Bk503"), blankIfEmpty(info.Pressure));
    if (req.inputText)
        set(QStringLiteral("bkInput"), req.inputText->isEmpty() ? QStringLiteral(" ") : *req.inputText);
    const QChar dp = workstationDecimalChar();
    const double nominalFreq = numberOf(info.NominalFrequency);
    // Before the first run the record holds no nominal voltage: none is typed.
    const QString volts = info.NominalVoltage.trimmed().isEmpty()
                              ? QString()
                              : formatMask(numberOf(info.NominalVoltage), QStringLiteral("##0.0"), dp);
    set(QStringLiteral("Bk105"), volts + (nominalFreq == 0.0 ? QStringLiteral(" V DC") : QStringLiteral(" V AC")));
    set(QStringLiteral("Bk106"), nominalFreq == 0.0 ? QStringLiteral("DC")
                                                    : formatMask(nominalFreq, QStringLiteral("##0.0"), dp) + QStringLiteral(" Hz"));
    const bool dc = req.mode == OutputMode::Dc;
    set(QStringLiteral("Bk114"), req.threePhase ? (dc ? QStringLiteral("Three outputs") : QStringLiteral("Three phase mode"))
                                                : (dc ? QStringLiteral("Output A") : QStringLiteral("Phase A")) +
                                                      profile.report.singlePhaseSuffix);
    int rev = req.revisionIndex;
    if (profile.revisionIndexMax >= 0)
        rev = qBound(0, rev, profile.revisionIndexMax);
    set(QStringLiteral("Bk504"), profile.report.revisionGroupFormat.arg(ReportRevisionLetter(profile, req))
                                     .arg(profile.groupReportName(req.group, rev)));
    set(QStringLiteral("Bk511"), req.libraryName);
    set(QStringLiteral("Bk512"), req.selectedTestText);
    set(QStringLiteral("Bk513"), QFileInfo(info.TestFileName).fileName());
}

void Builder::testTable()
{
    QString groupStatus = profile.report.groupStatus;
    // The group as the report's revision names it (B787 group 1 is 230VAC at revision A).
    groupStatus.replace(QStringLiteral("%1"), profile.groupReportName(req.group, req.revisionIndex));
    groupStatus.replace(QStringLiteral("%2"), profile.groupCodeAt(req.group, req.revisionIndex));
    status(groupStatus);
    if (!req.testTable)
        return;
    const CellGrid& g = req.testTable->grid;
    // A link cell is written as the window shows it.
    for (int r = 1; r <= g.rowCount(); ++r)
        for (int c = 1; c <= g.columnCount(); ++c)
            set(TestTableBookmark(profile, r, c),
                profile.linkCellText(req.group, req.revisionIndex, r, c).value_or(g.cell(r, c)));
}

void Builder::sequenceTable()
{
    status(QStringLiteral("Print processing: Test Sequence data..."));
    if (!req.sequence)
        return;
    const QList<BookmarkColumn> columns =
        req.profile.hooks->sequenceBookmarks(profile, *req.sequence, req.group, req.triggerColumn);
    const CellGrid& g = req.sequence->grid;
    for (int r = 1; r <= g.rowCount(); ++r)
        for (const BookmarkColumn& col : columns)
            set(SequenceBookmark(r, col.bookmarkColumn), g.cell(r, col.gridColumn));
}

void Builder::blocks()
{
    const bool wholePlan = profile.report.blocks == ReportedBlocks::WholePlan;
    for (const ReportBlock& b : profile.groups.at(req.group).reportBlocks)
        if (wholePlan || measured(b.entry))
            block(b);
}

void Builder::block(const ReportBlock& b)
{
    if (m_stopped)
        return;
    // Every block comes from its own frequency's file, so a block never shows
    // another frequency's values; a file that is gone or damaged gives
    // "not measured" throughout the block. A block of the plan its run did
    // not measure reads "not measured" too: its file, if any, is an earlier
    // measurement's and never enters this run's report.
    const bool inRun = measured(b.entry);
    const QString file = MeasDataFile(profile, req.dataFolder, b.entry);
    // The power-factor record closes the file: it is read to its end.
    const MeasDataRead read = inRun ? ReadMeasDataFile(file, MeasDataLayoutOf(profile), MeasBlocks::All) : MeasDataRead{};
    const bool ok = inRun && read.scalars;
    if (inRun && !ok) {
        out.notMeasured << profile.frequencyText(b.entry);
        // A variable-frequency group reads each block back as the window's
        // file reading does, and says so as that reading says it.
        const bool readBack = profile.groups.at(req.group).frequency == FrequencyCategory::Variable;
        if (interactive && readBack && profile.report.dataFileBoxPerBlock) {
            if (QFileInfo(file).isFile())
                BoxesOf(req.boxes).tell(read.error, MsgIcon::Exclamation);
            else
                BoxesOf(req.boxes).tell(MeasDataNotFoundText(QFileInfo(file).fileName()), MsgIcon::Critical);
        }
    }
    status(QStringLiteral("Print processing: EUT Measurement data @ ") + profile.frequencyText(b.entry));
    const MeasDataRecord& rec = read.record;
    auto value = [&](const QString& v) { return ok ? v : kNotMeasured; };

    set(BlockBookmark(b.slot, QStringLiteral("10")),
        value(profile.report.blockFrequencyAsNumber ? frequencyNumber(rec.totals[0]) : rec.totals[0]));
    for (int p = 0; p < phases(); ++p)
        for (size_t i = 0; i < kPhaseSuffixes.size(); ++i)
            set(BlockBookmark(b.slot, QString::fromLatin1(kPhaseSuffixes[i]), p), value(rec.phaseScalars[size_t(p)][i]));

    // The verdicts as the window showed them when it measured: the report
    // never judges again. A file written before the power-factor record
    // was kept has no verdict to give.
    const auto pfText = [&](int i) { return read.powerFactor ? rec.powerFactor[size_t(i)] : VerdictText(Verdict::NoLimit); };
    set(BlockBookmark(b.slot, QStringLiteral("50")), value(rec.totals[1]));
    set(BlockBookmark(b.slot, QStringLiteral("52")), value(rec.totals[2]));
    set(BlockBookmark(b.slot, QStringLiteral("100")), value(pfText(0)));
    set(BlockBookmark(b.slot, QStringLiteral("101")), value(pfText(1)));
    set(BlockBookmark(b.slot, QStringLiteral("102")), value(pfText(2)));
    const QString limit = rec.totals[3].trimmed().isEmpty() ? QStringLiteral("no limit") : rec.totals[3];
    set(BlockBookmark(b.slot, QStringLiteral("90")), value(limit));
    set(BlockBookmark(b.slot, QStringLiteral("92")), value(rec.totals[4]));
}

void Builder::graphsAndHarmonics()
{
    // The graphs and harmonic grids show the selected frequency; unless it
    // was measured in the present run they are left out.
    if (!measured(req.selectedFrequency))
        return;
    status(QStringLiteral("Print processing: Waveform and current spectrum graphs."));
    for (int p = 0; p < phases(); ++p) {
        graph(req.waveformGraphs[size_t(p)], QStringLiteral("Gbkvi%1").arg(p));
        if (req.mode != OutputMode::Dc)
            graph(req.spectrumGraphs[size_t(p)], QStringLiteral("Gbkch%1").arg(p));
    }
    const PowerGroup& g = profile.groups.at(req.group);
    if (g.kind != GroupKind::Ac)
        return;
    for (int p = 0; p < phases(); ++p)
        harmonicTable(p, g.harmonicStartColumn);
}

void Builder::graph(PlotView* graph, const QString& bookmark)
{
    if (!graph)
        return;
    // Black on white for print.
    if (m_stopped)
        return;
    if (!InsertGraphPicture(doc, *graph, bookmark, QSize(kGraphPixelsWide, kGraphPixelsHigh),
                            QSizeF(kGraphWidthMm, kGraphHeightMm), PrintColours::BlackOnWhite))
        missing(bookmark);
}

void Builder::harmonicTable(int phase, int firstColumn)
{
    status(QStringLiteral("Print processing: Harmonic Current Table for Phase ") +
           (profile.report.harmonicStatusPhaseLetter ? QString(QChar(char16_t(u'A' + phase))) : QString::number(phase + 1)));
    const CellGrid* grid = req.harmonicGrids[size_t(phase)];
    if (!grid)
        return;
    const bool stopAtBwl = profile.report.harmonicStopsAtBwl;
    for (int r = 1; r <= grid->rowCount(); ++r) {
        for (int c = firstColumn; c <= grid->columnCount(); ++c) {
            const QString text = grid->cell(r, c);
            set(HarmonicBookmark(r, c, phase), text);
            if (stopAtBwl && text == QLatin1String("BWL"))
                break;  // above the bandwidth: the rest of the row stays empty
        }
    }
}

}  // namespace

QString RecordTestFileName(const TestTableProfile& profile, const ReportRunFacts& facts)
{
    if (!facts.testFileName.isEmpty())
        return QFileInfo(facts.testFileName).fileName();
    if (profile.report.sequenceByName && !facts.sequenceFile.isEmpty())
        return QFileInfo(facts.sequenceFile).completeBaseName();
    return facts.sequenceFile;
}

void FillTableReportRecord(ReportInfoRec& info, const TestTableProfile& profile, const ReportRunFacts& facts)
{
    info.Header0 = facts.headers[0];
    info.Header1 = facts.headers[1];
    info.TestResult = QStringLiteral("Test completed");
    info.ReportTitle = profile.report.title;
    info.TestFileName = RecordTestFileName(profile, facts);
    switch (facts.mode) {
    case OutputMode::Ac:
        info.TestType = QStringLiteral("AC Frequency and Voltage test");
        info.NominalVoltage = shortNumber(facts.acVolt);
        info.NominalFrequency = shortNumber(facts.frequency);
        break;
    case OutputMode::Dc:
        info.TestType = QStringLiteral("DC Voltage test");
        info.NominalVoltage = shortNumber(facts.dcVolt);
        info.NominalFrequency = QStringLiteral("0");
        break;
    default:
        info.TestType = QStringLiteral("Unknown");
        info.NominalVoltage = QStringLiteral("0");
        info.NominalFrequency = QStringLiteral("0");
        break;
    }
    info.EutDescription = facts.eut;
    info.TestedBy = facts.testedBy;
    info.Temperature = facts.temperature;
    info.TestSite = facts.site;
    info.Humidity = facts.humidity;
    info.Pressure = facts.pressure;
    info.UserComment = facts.comment;
    info.TimeStarted = LongDateTime(facts.started);
}

QString ReportRevisionLetter(const TestTableProfile& profile, const TableReportRequest& request)
{
    if (profile.report.revisionLetterFromEntry) {
        const QString entry = request.libraryName.trimmed();
        const int at = int(entry.lastIndexOf(QStringLiteral("_Rev")));
        return at >= 0 && at + 4 < entry.size() ? entry.mid(at + 4) : entry;
    }
    int rev = request.revisionIndex;
    if (profile.revisionIndexMax >= 0)
        rev = qBound(0, rev, profile.revisionIndexMax);
    return QChar(char16_t(profile.revisionLetterBase + rev));
}

QString TableTemplatePath(const TestTableProfile& profile, int group)
{
    if (group < 0 || group >= profile.groups.size())
        return {};
    return ReportTemplatePath(profile.groups.at(group).templateStem + QStringLiteral("_Template.docx"));
}

QString TableReportPrefix(const TestTableProfile& profile, int group, int revisionIndex)
{
    return profile.groupReportPrefix(group, revisionIndex);
}

QString TestTableBookmark(const TestTableProfile& profile, int row, int column)
{
    return QStringLiteral("Ts%1%2")
        .arg(row, SequenceNumberWidth, 10, QLatin1Char('0'))
        .arg(column, 2, 10, QLatin1Char('0'));
}

QString SequenceBookmark(int row, int column)
{
    return QStringLiteral("S%1%2").arg(row, 2, 10, QLatin1Char('0')).arg(column, 2, 10, QLatin1Char('0'));
}

QString BlockBookmark(int slot, const QString& suffix, int phase)
{
    QString name = QStringLiteral("Bk%1m%2").arg(slot).arg(suffix);
    if (phase >= 0)
        name += QString::number(phase);
    return name;
}

QString HarmonicBookmark(int row, int column, int phase)
{
    return QStringLiteral("Bk4h%1%2p%3").arg(row).arg(column).arg(phase);
}

namespace {

// Fills the template into doc; nothing is written yet.
TableReportResult buildReport(ReportInfoRec& info, const TableReportRequest& req, WordDocument& doc, bool interactive)
{
    TableReportResult out;
    auto fail = [&](const QString& error) {
        out.report.outcome = ReportOutcome::Failed;
        out.report.error = error;
        return out;
    };
    if (!req.profile.data || !req.profile.hooks)
        return fail(QStringLiteral("No test-table profile."));
    const TestTableProfile& profile = *req.profile.data;
    if (req.group < 0 || req.group >= profile.groups.size())
        return fail(QStringLiteral("No power group is selected."));
    if (req.status)
        req.status(QStringLiteral("Print processing: Initializing MS word file."));

    QString error;
    bool blank = false;
    if (!doc.openTemplate(TableTemplatePath(profile, req.group), &error)) {
        // A window that asks at each error asks here too. No ends the
        // report where it stands: the template never opened, so what it
        // holds is the blank document it was begun in, which is saved under
        // the report's name (empty, it passes for no report). Yes goes on
        // without the template: the report's texts, one paragraph each, in
        // that blank document saved under the report's name.
        if (!interactive || !profile.report.askOnError || profile.report.errorFunctionLine.isEmpty())
            return fail(error);
        const bool goOn = BoxesOf(req.boxes).askYesNo(profile.report.errorFunctionLine + CrLf + error + CrLf +
                                                          QStringLiteral("Do you wish to continue?"),
                                                      MsgIcon::Critical, false);
        QString why;
        if (!doc.openBlank(&why))
            return fail(error + CrLf + why);
        if (!goOn) {
            out.abandoned = true;
            out.blankKept = true;
            if (req.status)
                req.status(QStringLiteral("Print processing: Aborted."));
            return out;
        }
        blank = true;
    }
    doc.addHeaderLines(info.Header0, info.Header1);
    doc.addPrintedFooter(req.printed, WordDocument::FooterPages::None);

    Builder b(info, req, doc, out, interactive, blank);
    b.summary();
    b.testTable();
    b.sequenceTable();
    b.blocks();
    b.graphsAndHarmonics();
    b.observations();
    if (b.stopped()) {
        // The operator stopped at a place the template lacks: nothing is written.
        out.abandoned = true;
        if (req.status)
            req.status(QStringLiteral("Print processing: Aborted."));
        return out;
    }
    // Without its template the operator was asked once, and agreed.
    out.askedAtEachError = blank || b.asksAtEachError();
    if (!out.report.missingBookmarks.isEmpty())
        out.report.outcome = ReportOutcome::Incomplete;
    return out;
}

// Writes the filled document under path through the whole-file writer: a
// report that cannot be written whole leaves the file there as it was.
void saveReport(WordDocument& doc, const TableReportRequest& req, const QString& path, TableReportResult& out)
{
    QString error;
    if (!doc.saveAs(path, &error)) {
        out.report.outcome = ReportOutcome::Failed;
        out.report.error = error;
        if (req.status)
            req.status(QStringLiteral("Print processing: Aborted."));
        return;
    }
    out.fileName = path;
    if (req.status)
        req.status(QStringLiteral("Print processing: Completed."));
}

}  // namespace

TableReportResult BuildTableReport(ReportInfoRec& info, const TableReportRequest& req, const QString& path)
{
    WordDocument doc;
    TableReportResult out = buildReport(info, req, doc, false);
    if (!out.abandoned && out.report.outcome != ReportOutcome::Failed)
        saveReport(doc, req, path, out);
    return out;
}

TableReportResult WriteTableReport(ReportInfoRec& info, const TableReportRequest& req)
{
    TableReportResult out;
    if (!req.profile.data) {
        out.report.outcome = ReportOutcome::Failed;
        return out;
    }
    // The word-processor file is being prepared while the name is asked for.
    if (req.status)
        req.status(QStringLiteral("Print processing: Initializing MS word file."));
    const std::optional<QString> name =
        ChooseReportName(CurrentReportNaming(), ReportFolderOf(gReportFolder),
                         TableReportPrefix(*req.profile.data, req.group, req.revisionIndex), kNameRange);
    if (!name) {
        out.abandoned = true;
        if (req.status)
            req.status(QStringLiteral("Print processing: Aborted."));
        return out;
    }
    TableBoxes& boxes = BoxesOf(req.boxes);
    WordDocument doc;
    out = buildReport(info, req, doc, true);
    if (out.blankKept) {
        // The blank document goes through the whole-file writer too; the
        // report stays "Aborted." unless it cannot be written, which is told.
        QString error;
        if (doc.saveAs(*name, &error)) {
            out.fileName = *name;
        } else {
            out.abandoned = false;
            out.report.outcome = ReportOutcome::Failed;
            out.report.error = error;
        }
        return out;
    }
    if (out.abandoned)
        return out;
    // The print request that asked for the report tells its failure.
    if (out.report.outcome == ReportOutcome::Failed) {
        if (req.status)
            req.status(QStringLiteral("Print processing: Aborted."));
        return out;
    }
    // A window that asks at each error asks before it keeps a report that
    // lacks parts of its template; No writes nothing.
    if (req.profile.data->report.askOnError && out.report.outcome == ReportOutcome::Incomplete &&
        !out.askedAtEachError &&
        !boxes.askYesNo(ReportOutcomeText(out.report, *name) + QStringLiteral("\r\nDo you wish to keep the report?"),
                        MsgIcon::Exclamation, false)) {
        out.abandoned = true;
        if (req.status)
            req.status(QStringLiteral("Print processing: Aborted."));
        return out;
    }
    // Every report, whoever asks for it, goes through the whole-file
    // writer: the earlier report at that name stays until the new one,
    // whole, takes its place.
    saveReport(doc, req, *name, out);
    if (out.report.outcome == ReportOutcome::Failed)
        return out;
    // Told block by block where the profile reads its blocks back as the
    // window's file reading does; else one note for them all.
    const QString note =
        out.notMeasured.isEmpty() || req.profile.data->report.dataFileBoxPerBlock
            ? QString()
            : QStringLiteral("No measurement data file was found for: %1; those blocks read \"not measured\".")
                  .arg(out.notMeasured.join(QStringLiteral(", ")));
    // Places the template lacks were asked about one by one: the operator knows.
    if (!out.askedAtEachError)
        TellReportSaved(out.report, *name, note);
    else if (!note.isEmpty())
        TellReportSaved(ReportResult{}, *name, note);
    return out;
}

}  // namespace tables

/*
 * Answers index-based questions about a profile and builds the group records and lists that fill
 * one. An index outside the lists gives an empty text, -1, false or nullopt, so callers may pass
 * "none selected" as -1. The texts that change with the revision go through one helper,
 * byRevision, which is told by member pointers which list and which plain field to read. MakeGroup
 * sets only the plain fields, so a new group reads the same at every revision until its
 * by-revision lists are filled. Nothing here keeps state between calls.
 */
#include "Profile.h"

namespace tables {

QString TestTableProfile::groupCode(int index) const
{
    return index >= 0 && index < groups.size() ? groups[index].code : QString();
}

QString TestTableProfile::groupName(int index) const
{
    return index >= 0 && index < groups.size() ? groups[index].reportName : QString();
}

int TestTableProfile::frequencyIndex(const QString& text) const
{
    // The match is exact, case included, and the first of equal texts wins.
    for (int i = 0; i < frequencies.size(); ++i) {
        if (frequencies[i].text == text)
            return i;
    }
    return -1;
}

QString TestTableProfile::frequencyText(int index) const
{
    return index >= 0 && index < frequencies.size() ? frequencies[index].text : QString();
}

}  // namespace tables

namespace tables {

namespace {
// A group's text at a revision: entry k of its by-revision list serves
// RevisionIndex k (the last entry every later one); an empty list gives the
// plain field.
QString byRevision(const QList<PowerGroup>& groups, int index, int revisionIndex,
                   QStringList PowerGroup::*list, QString PowerGroup::*plain)
{
    if (index < 0 || index >= groups.size())
        return {};
    const PowerGroup& g = groups[index];
    // The empty list must be dealt with first, as it has no last entry to clamp to. With three
    // entries, revision 5 reads entry 2 and revision -1 reads entry 0.
    if ((g.*list).isEmpty())
        return g.*plain;
    return (g.*list).at(qBound(0, revisionIndex, int((g.*list).size()) - 1));
}
}  // namespace

QString TestTableProfile::groupCaption(int index, int revisionIndex) const
{
    return byRevision(groups, index, revisionIndex, &PowerGroup::captionByRevision, &PowerGroup::caption);
}

QString TestTableProfile::groupCodeAt(int index, int revisionIndex) const
{
    return byRevision(groups, index, revisionIndex, &PowerGroup::codeByRevision, &PowerGroup::code);
}

QString TestTableProfile::groupReportName(int index, int revisionIndex) const
{
    return byRevision(groups, index, revisionIndex, &PowerGroup::reportNameByRevision, &PowerGroup::reportName);
}

QString TestTableProfile::groupReportPrefix(int index, int revisionIndex) const
{
    return byRevision(groups, index, revisionIndex, &PowerGroup::reportPrefixByRevision, &PowerGroup::reportPrefix);
}

bool TestTableProfile::groupInRevision(int index, int revisionIndex) const
{
    if (index < 0 || index >= groups.size())
        return false;
    const int mask = groups[index].enabledRevisions;
    // A mask of 5 has bits 0 and 2 set, so it admits revisions 0 and 2 and refuses 1. Stopping at
    // bit 30 keeps the shift off the sign bit of a 32-bit int.
    return mask == -1 || (mask & (1 << qBound(0, revisionIndex, 30))) != 0;
}

std::optional<QString> TestTableProfile::linkCellText(int group, int revisionIndex, int row, int column) const
{
    if (group < 0 || group >= groups.size())
        return std::nullopt;
    const int first = groups[group].linkRow;
    // Zero means no link for both the column and the row. Without the test on first, a group with
    // linkRow 0 would claim row 1 as its second link cell.
    if (link.column <= 0 || first <= 0 || column != link.column || (row != first && row != first + 1))
        return std::nullopt;
    // Both outcomes from here on hold a value, even an empty one, so the caller can still tell a
    // link cell from an ordinary cell, which gives nullopt.
    if (revisionIndex >= link.firstRevision)
        return link.text;
    // Before that revision the first cell holds a blank, the second nothing.
    return row == first ? QStringLiteral(" ") : QString();
}

int TestTableProfile::revisionEntryAtOpen(int stored, int entryCount) const
{
    // Entries count from 0: with three entries a stored 2 is taken up, while 3 or -1 opens on
    // revisionEntry.
    if (revisionMemory != RevisionMemory::WrittenOnly && stored >= 0 && stored < entryCount)
        return stored;
    return revisionEntry;
}

}  // namespace tables

namespace tables {

PowerGroup MakeGroup(const GroupSpec& row, const QString& templateStem, QList<ReportBlock> blocks,
                     int harmonicColumn, QList<int> sweep)
{
    PowerGroup g;
    g.code = QString::fromUtf8(row.code);
    g.caption = QString::fromUtf8(row.caption);
    // Report name and prefix are only starting values that a profile may overwrite; the stem
    // "DO160_ACF" gives the prefix "DO160_ACF-".
    g.reportName = g.code;
    g.kind = row.kind;
    g.frequency = row.frequency;
    g.threePhaseOnly = row.threePhaseOnly;
    g.templateStem = templateStem;
    g.reportPrefix = templateStem + QLatin1Char('-');
    g.reportBlocks = std::move(blocks);
    g.harmonicStartColumn = harmonicColumn;
    g.sweepEntries = std::move(sweep);
    return g;
}

MeasButtonTexts MeasButtonTextsOf(MeasButtons buttons)
{
    // The texts fill MeasButtonTexts by position, so the empty fourth one must stay: it is the
    // missing tool tip, and without it the abort caption would land there.
    if (buttons == MeasButtons::Plain)
        return {QStringLiteral("Update"), QStringLiteral("Auto Acquire"), QStringLiteral("Reset Peak"), QString(),
                QStringLiteral("Abort")};
    if (buttons == MeasButtons::DescribedAcquire)
        return {QStringLiteral("Update Meas."), QStringLiteral("Acquire data at all frequencies"),
                QStringLiteral("Reset Peak"), QString(), QStringLiteral("Abort")};
    return {QStringLiteral("Update Meas."), QStringLiteral("Acquire data at all frequencies"), QStringLiteral("clr"),
            QStringLiteral("Clear peak hold latch"), QStringLiteral("Abort Meas.")};
}

QStringList TriggerButtonCaptions(TriggerButtons buttons)
{
    // The list option's caption comes first in both cases; BotFirst changes the wording here, not
    // the order.
    if (buttons == TriggerButtons::BotFirst)
        return {QStringLiteral("Trig List"), QStringLiteral("Trig BOT")};
    return {QStringLiteral("List"), QStringLiteral("BoT")};
}

QList<TestFrequency> FrequencyList(const QList<int>& hz)
{
    // DC takes entry 0, so frequency k of hz becomes entry k + 1. From 360 and 400 come "DC",
    // "360_Hz" and "400_Hz", which puts 400 Hz at entry 2, where LoadFrequencyEntry expects it.
    QList<TestFrequency> out{{QStringLiteral("DC"), 0.0}};
    for (int f : hz)
        out.append({QString::number(f) + QStringLiteral("_Hz"), double(f)});
    return out;
}

QStringList RevisionNames(const QString& stem, int count, int letterBase)
{
    QStringList out;
    // Letters are consecutive character codes: base 65 and count 3 end the names in A, B and C. A
    // count of 0 gives an empty list.
    for (int k = 0; k < count; ++k)
        out.append(stem + QChar(letterBase + k));
    return out;
}

QList<int> EntryRange(int first, int last)
{
    QList<int> out;
    // Both ends are included, so 1 and 3 give 1, 2, 3; a last below first gives an empty list.
    for (int k = first; k <= last; ++k)
        out.append(k);
    return out;
}

}  // namespace tables

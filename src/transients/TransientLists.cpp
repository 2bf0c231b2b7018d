/*
 * Holds the source's transient lists as tables of points and moves them between the window and the
 * source. Reading goes from ReadListsFromSource through ReadOneList to ParseListReply, which fills
 * a ListTable. Sending goes through SetListModes, which refuses incomplete or unsendable data
 * before its first command and then has BuildListCommand write each list; SendablePoint decides
 * for both the check and the command what may be sent. List numbers index one table of headers,
 * command stems and masks, and each phase's voltage, slew and shape lists are numbered
 * consecutively. SetFixedModes takes the source out of list mode again.
 */
#include "TransientLists.h"
#include "StepExpansion.h"
#include <core/LineEnds.h>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/Numbers.h>
#include <core/SourceModel.h>
#include <core/SourceState.h>
#include <platform/NumberText.h>
#include <QLocale>
#include <cmath>

namespace lists {

namespace {

// Entry 0 is a blank, so a list number indexes the table directly, and the order must match ListId
// and the numbers in IsSlewList, IsShapeList and IsVoltList. Only the voltage stems contain
// "inst:nsel"; the slew and function stems after them act on the phase selected last, so a phase's
// voltage list has to be handled before its other two.
const std::array<ListInfo, ListCount + 1> kTable = {{
    {"", "", "", CellKind::Text, 0},
    {"Dwell", "list:dwell", "0.0000", CellKind::Text, 0},
    {"Freq.", "list:freq", "0.00", CellKind::Number, 2},
    {"FSlew", "list:freq:slew", "0.0000", CellKind::Text, 0},
    {"Volt(A)", "inst:nsel 1;:list:volt", "##0.0", CellKind::Number, 1},
    {"Slew", "list:volt:slew", "0.0000", CellKind::Text, 0},
    {"Function", "list:shap", "", CellKind::Text, 0},
    {"Volt(B)", "inst:nsel 2;:list:volt", "##0.0", CellKind::Number, 1},
    {"Slew", "list:volt:slew", "0.0000", CellKind::Text, 0},
    {"Function", "list:shap", "", CellKind::Text, 0},
    {"Volt(C)", "inst:nsel 3;:list:volt", "##0.0", CellKind::Number, 1},
    {"Slew", "list:volt:slew", "0.0000", CellKind::Text, 0},
    {"Function", "list:shap", "", CellKind::Text, 0},
    {"Repeat", "list:rep", "#0", CellKind::Whole, 0},
    {"Acq Trig", "list:ttlt", "#0", CellKind::Whole, 0},
}};

// The text of a point as error messages show it; a number is written in full and not through the
// list's mask, so the operator sees the value that was stored.
QString pointText(const ListPoint& p)
{
    switch (p.kind) {
    case ListPoint::Kind::Number:
        return numtext::shortestDoubleText(p.number, QLatin1Char('.'));
    case ListPoint::Kind::Text:
        return p.text;
    default:
        return QString();
    }
}

// The lists SetListModes sends for the selections, in sending order.
QList<int> listsToSend(const ListSource& src, const ListSelections& sel)
{
    // These three go out whatever is selected. The order here also decides which bad value
    // CheckListValues reports first.
    QList<int> out{idx(ListId::Dwell), idx(ListId::Repeat), idx(ListId::AcqTrig)};
    if (!src.dcMode && sel.freq)
        out << idx(ListId::Freq) << idx(ListId::FreqSlew);
    const bool shapes = src.advanced && !src.dcMode;
    // Relies on the numbering: for VoltA, list 4, the slew is 5 and the shape is 6.
    auto phase = [&](int volt) {
        out << volt << volt + 1;
        if (shapes)
            out << volt + 2;
    };
    if (sel.volt[0])
        phase(idx(ListId::VoltA));
    // A split-phase source uses phases A and C, so B is passed over even when it is selected.
    if (src.threePhase) {
        if (!src.splitPhase && sel.volt[1])
            phase(idx(ListId::VoltB));
        if (sel.volt[2])
            phase(idx(ListId::VoltC));
    }
    return out;
}
}  // namespace

// A number outside the table is clamped instead of failing: -1 gives the blank entry 0, and one
// past the end gives the last entry.
const ListInfo& Info(int list) { return kTable.at(size_t(qBound(0, list, ListCount))); }
bool IsSlewList(int list) { return list == 3 || list == 5 || list == 8 || list == 11; }
bool IsShapeList(int list) { return list == 6 || list == 9 || list == 12; }
bool IsVoltList(int list) { return list == 4 || list == 7 || list == 10; }

// The counts decide which rows are in use. Unused rows are set to the number 0 and not to an empty
// point, so a row must not be taken as filled because it holds a value.
void ListTable::clear()
{
    m_counts.fill(0);
    for (auto& rows : m_rows)
        rows.fill(ListPoint::num(0));
}

// Collects the shared state into one value that the list functions receive as src. linked says
// only that an interface is chosen; whether the source still answers is a separate question, put
// to LinkIsDown.
ListSource ListSource::fromSourceState()
{
    ListSource s;
    s.linked = gInterfaceType != LinkKind::None;
    s.dcMode = gOutputMode == OutputMode::Dc;
    s.advanced = gOptions[Option::Advanced];
    s.threePhase = gThreePhase == PhaseMode::Three;
    s.splitPhase = IsSplitPhase(gModelIndex);
    s.frequency = gFrequency;
    s.freqMin = gFreqMin;
    s.freqMax = gFreqMax;
    s.acVoltHigh = gAcVoltLimitHigh;
    s.dcVoltHigh = gDcVoltLimitHigh;
    s.relayHoldoffMs = gRelayHoldoff;
    s.waveAcqOffsetMs = gWaveAcqOffset;
    return s;
}

// Decides which lists are read and which receive defaults. Shapes need the advanced option and a
// mode other than DC, and phase B needs three phases that are not split.
bool ListApplies(int list, const ListSource& src)
{
    const bool shapes = src.advanced && !src.dcMode;
    switch (ListId(list)) {
    case ListId::Dwell:
    case ListId::VoltA:
    case ListId::SlewA:
    case ListId::Repeat:
    case ListId::AcqTrig:
        return true;
    case ListId::Freq:
    case ListId::FreqSlew:
        return !src.dcMode;
    case ListId::ShapeA:
        return shapes;
    case ListId::VoltB:
    case ListId::SlewB:
        return src.threePhase && !src.splitPhase;
    case ListId::ShapeB:
        return src.threePhase && !src.splitPhase && shapes;
    case ListId::VoltC:
    case ListId::SlewC:
        return src.threePhase;
    case ListId::ShapeC:
        return src.threePhase && shapes;
    }
    // Reached for a number that is no ListId, such as 0, so such a list counts as not applying.
    return false;
}

// The single point SendDefaultLists gives each list: the present frequency for Freq., full slew, a
// sine shape, and 1 for dwell and trigger. Voltages and repeat fall through to 0.
QString DefaultPoint(int list, const ListSource& src)
{
    switch (ListId(list)) {
    case ListId::Dwell:
        return QStringLiteral("1");
    case ListId::Freq:
        return FormatForInstrument(src.frequency, QStringLiteral("#0.0"));
    case ListId::FreqSlew:
    case ListId::SlewA:
    case ListId::SlewB:
    case ListId::SlewC:
        return QStringLiteral("Max");
    case ListId::ShapeA:
    case ListId::ShapeB:
    case ListId::ShapeC:
        return QStringLiteral("sinusoid");
    case ListId::AcqTrig:
        return QStringLiteral("1");
    default:
        return QStringLiteral("0");
    }
}

std::optional<double> NumberFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The operator's locale is tried first and plain "." notation second. In a German locale "1,5"
    // is read as 1.5; "1.5" fails there because the point is a group separator, and is then read
    // as 1.5 by the second attempt.
    QLocale loc;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = loc.toDouble(t, &ok);
    if (!ok) {
        QLocale c = QLocale::c();  // never grouped: "1,500" is no 1500
        c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &ok);
    }
    // Infinity and NaN count as no number, so neither can become a number point here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Blank text becomes an empty point, which SendablePoint refuses. Other text that is no number is
// kept exactly as typed, surrounding blanks included; trimming happens when it is sent.
ListPoint PointFromText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    if (const auto v = NumberFromText(text))
        return ListPoint::num(*v);
    return ListPoint::txt(text);
}

// Writes rows 1 to the returned count but leaves the table's own count alone, so the caller must
// set it. A reply of MaxPoints + 3 items returns MaxPoints and reports 3 dropped.
int ParseListReply(const QString& reply, int list, ListTable& data, int* dropped)
{
    if (dropped)
        *dropped = 0;
    if (reply.isEmpty())
        return 0;
    // The split keeps empty items, so in "1,,3" the 3 still lands in row 3 and stays in step with
    // the other lists.
    const QStringList items = reply.split(QLatin1Char(','));
    const int n = int(qMin<qsizetype>(items.size(), MaxPoints));
    if (dropped)
        *dropped = int(items.size()) - n;
    // Shape items are stored as text before a number is tried, because SendablePoint refuses a
    // number in a shape list; a waveform whose name is all digits therefore stays a name.
    for (int i = 0; i < n; ++i) {
        const QString& item = items.at(i);
        ListPoint& p = data.at(list, i + 1);
        // The slew limit is "max" however the source writes it; an item
        // that is no number stays as the source wrote it, never a 0 that
        // the next run would send.
        if (IsSlewList(list) && ReplyIsMaxMarker(item))
            p = ListPoint::txt(QStringLiteral("max"));
        else if (IsShapeList(list))
            p = ListPoint::txt(item.trimmed());
        else if (const std::optional<double> v = ReplyNumber(item))
            p = ListPoint::num(*v);
        else
            p = ListPoint::txt(item.trimmed());
    }
    return n;
}

// The one gate between a stored point and a command. CheckListValues uses it to refuse and
// BuildListCommand to write, so what passes the check is the same text that is sent.
std::optional<QString> SendablePoint(const ListPoint& p, int list)
{
    if (p.isEmpty())
        return std::nullopt;
    // A waveform name goes as typed, short forms ("SIN", "CSIN") and stored
    // waveforms alike: the source answers a name it does not know with an
    // error of its own. Only a name that would change the command is kept
    // out of it.
    if (IsShapeList(list)) {
        if (p.kind != ListPoint::Kind::Text)
            return std::nullopt;
        const QString name = p.text.trimmed();
        if (steps::ShapeSendable(name))
            return name;
        return std::nullopt;
    }
    const QString mask = QString::fromLatin1(Info(list).mask);
    // The list's mask sets the decimals that go out, so digits beyond it are lost: a dwell carries
    // four decimals and a voltage one.
    if (p.kind == ListPoint::Kind::Number)
        return std::isfinite(p.number) ? std::optional<QString>(FormatForInstrument(p.number, mask)) : std::nullopt;
    // A text point that reads as a number is accepted too and sent in the mask's form, not as
    // typed.
    if (const auto v = NumberFromText(p.text))
        return FormatForInstrument(*v, mask);
    // "max" is taken in any letter case, but for slew lists alone; in a dwell or voltage list the
    // same word is refused.
    if (IsSlewList(list) && p.text.trimmed().compare(QLatin1String("max"), Qt::CaseInsensitive) == 0)
        return p.text.trimmed();
    return std::nullopt;
}

std::optional<QString> CheckListValues(const ListTable& data, const ListSource& src, const ListSelections& sel)
{
    // Walks just the lists that would be sent, so a bad value in an unselected frequency or
    // voltage list does not stop a run. An empty list passes here, since SetListModes tests the
    // counts itself.
    for (int list : listsToSend(src, sel)) {
        for (int r = 1; r <= data.count(list); ++r) {
            const ListPoint& p = data.at(list, r);
            if (SendablePoint(p, list))
                continue;
            QString want = QStringLiteral("a number");
            if (IsSlewList(list))
                want = QStringLiteral("a number or \"max\"");
            else if (IsShapeList(list))
                want = QStringLiteral("a waveform name that can be sent (no \";\", \",\", quotes, \"#\", blanks "
                                      "or line ends)");
            return QStringLiteral("Row %1 of the \"%2\" list holds \"%3\", which is not %4.")
                       .arg(r)
                       .arg(QString::fromLatin1(Info(list).header), pointText(p), want) +
                   CrLf + QStringLiteral("Nothing was sent to the source.");
        }
    }
    return std::nullopt;
}

// Two points of 120 and 90 in the Volt(A) list give "inst:nsel 1;:list:volt 120.0,90.0".
QString BuildListCommand(const ListTable& data, int list)
{
    QString cmd = QString::fromLatin1(Info(list).stem) + QLatin1Char(' ');
    const int n = data.count(list);
    // An empty list is sent as a single zero. Within SetListModes this can happen to the trigger
    // list alone, because the other lists it sends have been found non-empty by then.
    if (n == 0)
        return cmd + FormatForInstrument(0, QString::fromLatin1(Info(list).mask).isEmpty()
                                                ? QStringLiteral("0")
                                                : QString::fromLatin1(Info(list).mask));
    QStringList parts;
    for (int r = 1; r <= n; ++r) {
        // Points are checked before anything is sent; a point that may not
        // go into a command is never written into one.
        const auto v = SendablePoint(data.at(list, r), list);
        parts << v.value_or(QStringLiteral("0"));
    }
    return cmd + parts.join(QLatin1Char(','));
}

// Returns false before touching the table when either query brings nothing usable, so the caller
// still has the old points and count to keep.
bool ReadOneList(ListTable& data, int list, int* dropped)
{
    if (dropped)
        *dropped = 0;
    const QString stem = QString::fromLatin1(Info(list).stem);
    const std::optional<double> points = ReplyNumber(Query(0, stem + QStringLiteral(":points?"), 1));
    if (!points)
        return false;
    int n = 0;
    // A source that reports 0 points gives a valid empty list: the values are not queried and the
    // count becomes 0. Otherwise the count comes from the items received, not from the number
    // reported.
    if (*points > 0) {
        const QString reply = Query(0, stem + QLatin1Char('?'), 1);
        if (reply.isEmpty())
            return false;
        n = ParseListReply(reply, list, data, dropped);
    }
    data.setCount(list, n);
    return true;
}

QString ReadListsFromSource(ListTable& data, const ListSource& src)
{
    QStringList notes;
    // Ascending order matters: the voltage query selects the phase that the following slew and
    // function queries read. Lists that do not apply are passed over and keep their contents.
    for (int list = 1; list <= ListCount; ++list) {
        if (!ListApplies(list, src))
            continue;
        int dropped = 0;
        if (!ReadOneList(data, list, &dropped)) {
            // Without a link there is no list to read: the window's is
            // emptied. A list the source did not give is no empty list: the
            // window keeps the one it showed (a source that went silent has
            // its one box, nothing more).
            if (!src.linked)
                data.setCount(list, 0);
            else if (!LinkIsDown())
                notes << QStringLiteral("The source did not answer the query of its \"%1\" list; the window keeps "
                                        "the list it showed.")
                             .arg(QString::fromLatin1(Info(list).header));
            continue;
        }
        // The source's total is worked out as MaxPoints + dropped, since points are dropped only
        // when the reply exceeds MaxPoints.
        if (dropped > 0)
            notes << QStringLiteral("The source's \"%1\" list holds %2 points; the window keeps the first %3.")
                         .arg(QString::fromLatin1(Info(list).header))
                         .arg(MaxPoints + dropped)
                         .arg(MaxPoints);
    }
    return notes.join(CrLf);
}

QString QueryListCount()
{
    const QString r = Query(0, QStringLiteral("list:coun?"), 1);
    // Without a reply the count is taken as "1", so the caller gets a usable number in any case.
    if (r.isEmpty())
        return QStringLiteral("1");
    return numtext::shortestDoubleText(numtext::leadingNumber(r), QLatin1Char('.'));
}

void SendDefaultLists(const ListSource& src)
{
    // The order must stay ascending here too, because each voltage stem selects the phase for the
    // slew and shape defaults that follow it.
    for (int list = 1; list <= ListCount; ++list)
        if (ListApplies(list, src))
            SendCommand(0, QString::fromLatin1(Info(list).stem) + QLatin1Char(' ') + DefaultPoint(list, src));
}

// Returns a message when the run is refused and empty text once all commands were handed to
// SendCommand; it does not tell whether the source accepted them. Each refusal comes before the
// first send, so a refused run leaves the source as it was.
QString SetListModes(ListTable& data, const ListSource& src, const ListSelections& sel)
{
    auto lines = [](const char* a, const char* b) { return QString::fromLatin1(a) + CrLf + QString::fromLatin1(b); };
    if (!sel.any())
        return lines("None of the available list systems", "is selected. Nothing do to.");
    if (sel.freq && (data.count(idx(ListId::Freq)) == 0 || data.count(idx(ListId::FreqSlew)) == 0))
        return lines("Frequency list is selected but not", "all data is entered. Run aborted.");
    const bool shapes = src.advanced && !src.dcMode;
    const char* phaseMsg[3] = {"Voltage phase A list is selected but not", "Voltage phase B list is selected but not",
                               "Voltage phase C list is selected but not"};
    // The phases lie three list numbers apart, so VoltA, VoltB and VoltC are 4, 7 and 10. The
    // shape list is required only when shapes are in use.
    for (int ph = 0; ph < 3; ++ph) {
        const int v = idx(ListId::VoltA) + 3 * ph;
        if (sel.volt[size_t(ph)] &&
            (data.count(v) == 0 || data.count(v + 1) == 0 || (shapes && data.count(v + 2) == 0)))
            return lines(phaseMsg[ph], "all data is entered. Run aborted.");
    }
    // Dwell and repeat are needed whatever is selected, while the trigger list may be empty.
    if (data.count(idx(ListId::Dwell)) == 0 || data.count(idx(ListId::Repeat)) == 0)
        return lines("Dwell or repeat list", "has no data. Run aborted.");

    const int trig = idx(ListId::AcqTrig);
    // With the advanced option, a trigger list in which no point equals 1 gets a 1 in its first
    // row: 0,0,0 becomes 1,0,0. This changes the caller's table, and the change stays even if the
    // value check below then refuses the run.
    if (data.count(trig) > 0 && src.advanced) {
        bool fires = false;
        for (int r = 1; r <= data.count(trig); ++r) {
            // The point's own value fires, not its masked text (0.6 shows as 1).
            const ListPoint& p = data.at(trig, r);
            fires = fires || (p.kind == ListPoint::Kind::Number ? p.number == 1 : NumberFromText(p.text) == 1.0);
        }
        if (!fires)
            data.at(trig, 1) = ListPoint::num(1);
    }
    // Must stay after the trigger change and ahead of the first send, so that it judges the final
    // data and a bad point cannot leave the source with half a program.
    if (const auto bad = CheckListValues(data, src, sel))
        return *bad;

    auto send = [&](int list) { SendCommand(0, BuildListCommand(data, list)); };
    send(idx(ListId::Dwell));
    send(idx(ListId::Repeat));
    send(trig);
    // Without a frequency list the mode is set to fixed explicitly, so list mode from an earlier
    // run does not stay on. In DC no frequency command is sent.
    if (!src.dcMode) {
        if (sel.freq) {
            SendCommand(0, QStringLiteral("freq:mode list;:freq:slew:mode list"));
            send(idx(ListId::Freq));
            send(idx(ListId::FreqSlew));
        } else {
            SendCommand(0, QStringLiteral("freq:mode fix;:freq:slew:mode fix"));
        }
    }
    // Uncouples the phases first, so that the mode commands below act on the phase chosen with
    // "inst:nsel" and not on all of them.
    SendCommand(0, QStringLiteral("inst:coup none"));
    auto phase = [&](int ph) {
        const QString sel0 = QStringLiteral("inst:nsel %1").arg(ph + 1);
        const int v = idx(ListId::VoltA) + 3 * ph;
        if (sel.volt[size_t(ph)]) {
            // Selects the phase and switches it to list mode before its lists go out; the slew and
            // shape commands that follow name no phase and depend on this selection.
            SendCommand(0, sel0 + QStringLiteral(";:volt:mode list;:volt:slew:mode list"));
            send(v);
            send(v + 1);
            if (shapes) {
                SendCommand(0, QStringLiteral("func:mode list"));
                send(v + 2);
            }
        } else {
            SendCommand(0, sel0 + QStringLiteral(";:volt:mode fix;:volt:slew:mode fix"));
        }
    };
    phase(0);
    if (src.threePhase) {
        if (!src.splitPhase)
            phase(1);
        phase(2);
    }
    return QString();
}

void SetFixedModes(const ListSource& src)
{
    if (!src.dcMode)
        SendCommand(0, QStringLiteral("freq:mode fix;:freq:slew:mode fix"));
    // Coupling the phases again must come before the mode commands, which are sent once without
    // selecting a phase and are meant for all of them.
    SendCommand(0, QStringLiteral("inst:coup all"));
    SendCommand(0, QStringLiteral("volt:mode fix;:volt:slew:mode fix"));
    if (src.advanced && !src.dcMode)
        SendCommand(0, QStringLiteral("func:mode fix"));
}

}  // namespace lists

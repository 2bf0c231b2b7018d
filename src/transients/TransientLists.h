#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The source's fourteen transient lists as the transient list window holds
// them, and the commands that move them to and from the source.
//
// Lists are numbered 1 to 14, which is also their grid column:
//   1 dwell, 2 frequency, 3 frequency slew, 4/7/10 voltage of phase A/B/C,
//   5/8/11 voltage slew of that phase, 6/9/12 waveform shape of that phase,
//   13 repeat, 14 TTL trigger.

namespace lists {

constexpr int ListCount = 14;
constexpr int MaxPoints = 100;

enum class ListId : int {
    Dwell = 1, Freq = 2, FreqSlew = 3,
    VoltA = 4, SlewA = 5, ShapeA = 6,
    VoltB = 7, SlewB = 8, ShapeB = 9,
    VoltC = 10, SlewC = 11, ShapeC = 12,
    Repeat = 13, AcqTrig = 14,
};
constexpr int idx(ListId l) { return int(l); }

// How a list's cells are edited and its points sent.
enum class CellKind { Text, Number, Whole };

struct ListInfo {
    const char* header;     // grid column header
    const char* stem;       // command stem; queries add ":points?" or "?"
    const char* mask;       // mask of the points sent ("" for shapes: as typed)
    CellKind cell;
    int decimals;           // number cells
};
// The list table, index 1..14.
const ListInfo& Info(int list);
bool IsSlewList(int list);   // 3, 5, 8, 11
bool IsShapeList(int list);  // 6, 9, 12
bool IsVoltList(int list);   // 4, 7, 10

// One cell of the list data: nothing, a number or a text.
struct ListPoint {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    QString text;

    static ListPoint num(double v) { return {Kind::Number, v, {}}; }
    static ListPoint txt(const QString& t) { return {Kind::Text, 0, t}; }
    bool isEmpty() const { return kind == Kind::Empty; }
    bool operator==(const ListPoint&) const = default;
};

// The window's list data: per list a point count (0..100) and rows 1..100.
// Rows beyond the count may hold stale values; only the list file keeps them.
class ListTable {
public:
    int count(int list) const { return m_counts.at(size_t(list)); }
    void setCount(int list, int n) { m_counts.at(size_t(list)) = qBound(0, n, MaxPoints); }
    const ListPoint& at(int list, int row) const { return m_rows.at(size_t(list)).at(size_t(row)); }
    ListPoint& at(int list, int row) { return m_rows.at(size_t(list)).at(size_t(row)); }
    // Every count and every cell the whole number 0.
    void clear();
    bool operator==(const ListTable&) const = default;

private:
    std::array<int, ListCount + 1> m_counts{};
    std::array<std::array<ListPoint, MaxPoints + 1>, ListCount + 1> m_rows{};
};

// What the lists depend on of the connected source, read from the shared
// state in one place (fromSourceState) so the logic takes typed values.
struct ListSource {
    bool linked = false;       // a link is configured
    bool dcMode = false;       // output mode DC
    bool advanced = false;     // advanced-features option installed
    bool threePhase = false;
    bool splitPhase = false;
    float frequency = 60;      // present output frequency, Hz
    float freqMin = 45, freqMax = 1200;
    float acVoltHigh = 300, dcVoltHigh = 400;
    int relayHoldoffMs = 0;
    int waveAcqOffsetMs = 0;

    static ListSource fromSourceState();
};

// The four list selections "Freq Select", "Volt A/B/C Select".
struct ListSelections {
    bool freq = false;
    std::array<bool, 3> volt{true, true, true};
    bool any() const { return freq || volt[0] || volt[1] || volt[2]; }
};

// True when the list applies to the source (is read, reset and shown).
bool ListApplies(int list, const ListSource& src);
// The one-point default of a list, as sent by SendDefaultLists.
QString DefaultPoint(int list, const ListSource& src);

// A cell's or a file's text as the lists keep it: a number when it reads as
// one (workstation rules, or "." as decimal point), else the text; empty
// text is an empty point.
ListPoint PointFromText(const QString& text);
// The number a text holds when the whole text reads as one.
std::optional<double> NumberFromText(const QString& text);

// Splits a list reply into rows 1.. of the list; returns the number of items
// kept (at most 100; *dropped receives how many were beyond that). A slew
// item at the slew limit, in any form, or the word MAX is "max"; an item
// that is no number is kept as its text (the run's check refuses it).
int ParseListReply(const QString& reply, int list, ListTable& data, int* dropped = nullptr);

// The value of one point as it goes into a command, or nothing when it may
// not: numbers with the list's mask, "max" in the slew lists, and in the
// shape lists a waveform name as typed that holds nothing which would change
// the command.
std::optional<QString> SendablePoint(const ListPoint& p, int list);
// The first point of the lists SetListModes would send that may not go into
// a command, as a message for the operator; nothing when all may.
std::optional<QString> CheckListValues(const ListTable& data, const ListSource& src, const ListSelections& sel);

// The full command of one list: stem, blank, points joined by ",". A list
// without points carries its count (0). Points are assumed checked.
QString BuildListCommand(const ListTable& data, int list);

// ---- exchanges with the source ----
// Reads one list ("<stem>:points?", then "<stem>?"); false, and the list
// left as it was, when a reply did not come (or the count is no number).
bool ReadOneList(ListTable& data, int list, int* dropped = nullptr);
// Reads every applicable list; returns a note when a reply held more points
// than the window keeps, or a list's replies did not come (empty otherwise).
QString ReadListsFromSource(ListTable& data, const ListSource& src);
// The list count for the repeat box: "1" on an empty reply.
QString QueryListCount();
// Every applicable list back to its one-point default.
void SendDefaultLists(const ListSource& src);
// Checks the selected lists, then sends the lists and the list or fixed mode
// of each quantity. Returns the refusal (two lines joined by CR LF) when a
// check fails, in which case nothing is sent; empty when sent.
QString SetListModes(ListTable& data, const ListSource& src, const ListSelections& sel);
// Every quantity back to fixed mode, phases coupled.
void SetFixedModes(const ListSource& src);

}  // namespace lists

#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// What the source can do and how it is set.

// The range of the output relay's hold-off, ms: what the configuration
// accepts and what a reply read from the source is brought into.
constexpr int RelayHoldoffMaxMs = 1000;
void QuerySourceLimits(int modelIndex);
void QuerySourceSettings(int modelIndex);
// phaseSel 0..2 fills that phase's maximum voltage; 3 every phase in use.
void GetMaxVoltages(int phaseSel);
int CountListItems(const QString& list);
// The read-back queries of QuerySourceLimits and QuerySourceSettings that
// went unanswered since QuerySourceLimits began (each once); taking them
// empties the list.
QStringList TakeUnansweredReadBacks();
QString UnansweredReadBacksText(const QStringList& queries);
// Tells the operator, in one box, which read-back went unanswered (nothing
// when every one was answered or the link went down, which has its own box).
// Each is told once until the link is opened again.
void TellUnansweredReadBacks();
// The link was opened (again): what was told is told again.
void ForgetToldReadBacks();
// A read-back of the source's limits or settings: each that gets no reply
// keeps the value in force. The outermost round under way tells the
// operator at its end which went unanswered; QuerySourceLimits and
// QuerySourceSettings each hold one, so a caller that does more (the
// start-up) holds one around them all for a single box.
class ReadBackRound {
public:
    ReadBackRound();
    ~ReadBackRound();
    ReadBackRound(const ReadBackRound&) = delete;
    ReadBackRound& operator=(const ReadBackRound&) = delete;
};
// One read-back query of a round: the reply, or nothing when none came (or
// none could be asked); what it reads then keeps the value in force, and an
// unanswered query is named in the round's box. An empty line is a reply.
std::optional<QString> AskReadBack(const QString& query);
// Sets the option flags from a "*opt?" reply; flags past its last field keep
// their values (an empty reply sets the first flag only). Returns how many fields had
// no flag to go to.
int ApplyOptionReply(const QString& reply);

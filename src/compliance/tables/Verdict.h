#pragma once
#include <QString>
#include <optional>

namespace tables {

// The result of one check. A check without a limit is never a pass.
enum class Verdict : int {
    Pass = 0,
    Fail = 1,
    Blank = 2,    // judged against a zero limit: nothing to show
    NoLimit = 3,  // no limit to judge against (missing, zero or unreadable): "n/a"
    NotMeasured = 4,  // the value was not measured (short reply)
};

// "Pass", "Fail", " ", and "n/a" for a verdict not given (no limit, or a
// reading it hangs on that did not come).
QString VerdictText(Verdict v);
// The verdict a stored text names (the inverse of VerdictText; "n/a" reads
// as NoLimit, an older file's "n/m" as NotMeasured); nullopt for any other
// text.
std::optional<Verdict> VerdictFromText(const QString& text);

}  // namespace tables

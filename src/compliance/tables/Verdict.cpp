#include "Verdict.h"

namespace tables {

QString VerdictText(Verdict v)
{
    switch (v) {
    case Verdict::Pass: return QStringLiteral("Pass");
    case Verdict::Fail: return QStringLiteral("Fail");
    case Verdict::Blank: return QStringLiteral(" ");
    case Verdict::NoLimit: return QStringLiteral("n/a");
    case Verdict::NotMeasured: return QStringLiteral("n/m");
    }
    return QStringLiteral("n/a");
}

}  // namespace tables

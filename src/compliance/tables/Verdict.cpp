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

std::optional<Verdict> VerdictFromText(const QString& text)
{
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::Blank, Verdict::NoLimit, Verdict::NotMeasured})
        if (text == VerdictText(v))
            return v;
    return std::nullopt;
}

}  // namespace tables

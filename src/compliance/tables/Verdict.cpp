#include "Verdict.h"

namespace tables {

QString VerdictText(Verdict v)
{
    switch (v) {
    case Verdict::Pass: return QStringLiteral("Pass");
    case Verdict::Fail: return QStringLiteral("Fail");
    case Verdict::Blank: return QStringLiteral(" ");
    // A verdict box without its verdict reads as the standards' windows show
    // it: "n/a", for want of a limit and of a reading alike.
    case Verdict::NoLimit:
    case Verdict::NotMeasured: return QStringLiteral("n/a");
    }
    return QStringLiteral("n/a");
}

std::optional<Verdict> VerdictFromText(const QString& text)
{
    for (Verdict v : {Verdict::Pass, Verdict::Fail, Verdict::Blank, Verdict::NoLimit})
        if (text == VerdictText(v))
            return v;
    // Files written before the one word kept "n/m" for a verdict not given.
    if (text == QLatin1String("n/m"))
        return Verdict::NotMeasured;
    return std::nullopt;
}

}  // namespace tables

#pragma once
#include <QtGlobal>

// How many times slower than the plain build the entry runs: the sanitizer
// build sets TORVIMO_SLOWDOWN for every entry. An allowance that measures
// the program's own pace (a pause between two lines) is taken this many
// times.
inline int Slowdown()
{
    const int factor = qEnvironmentVariableIntValue("TORVIMO_SLOWDOWN");
    return factor > 1 ? factor : 1;
}

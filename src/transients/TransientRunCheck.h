#pragma once
#include <QString>

namespace transient {

// The message shown for a program that needs more list points than the
// source holds, naming the row where the count passed the limit.
QString CapacityErrorText(int row);

} // namespace transient

#pragma once

// A run that cannot go past one unanswered query (a reading it must judge,
// the check before a wait that asks the source nothing) need not wait for
// queries in a row to go unanswered: it asks the probe at once. The probe
// alone judges the link, as everywhere (LinkHealth.h).
//
// Asks the probe query when the last query went unanswered: an answer
// leaves the link up; none marks the source silent (its one box, nothing
// more sent). Nothing is judged when the probe never went out (traffic
// refused, another query waiting, an urgent command cutting the wait
// short). True while the link is up.
bool SourceAnswersProbe();

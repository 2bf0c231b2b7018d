/*
 * Decides whether a probe query is worth sending, and otherwise answers from the link state.
 */
#include "SourceProbe.h"
#include "CommandServices.h"
#include "LinkHealth.h"
#include "SourceState.h"

bool SourceAnswersProbe()
{
    if (LinkIsDown())
        return false;
    if (UnansweredQueries() == 0 || TrafficRefused() || UrgentCommandPending() || gQueryBusy)
        return true;
    return ProbeSource();
}

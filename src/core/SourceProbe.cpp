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
    // Judged here and now: the count of unanswered queries in a row starts
    // again, so the probe's own silence does not have the query services
    // ask it a second time.
    NoteQueryAnswered();
    Query(0, ProbeQuery, 1);
    if (!LinkIsDown() && UnansweredQueries() > 0)
        ReportSourceSilent();
    return !LinkIsDown();
}

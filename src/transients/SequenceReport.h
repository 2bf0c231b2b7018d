#pragma once
#include "GridPrint.h"
#include "SequenceGrid.h"
#include "SequenceRun.h"
#include <QDate>

// The printed test report of the sequencer: the grid with a header naming
// the source, the user data and the run options.

namespace sequence {

// The captions of the run options, in their check-box order.
QStringList RunOptionCaptions();

struct ReportInfo {
    QString appTitle, modelName, serialNumber;
    OutputMode mode = OutputMode::Ac;
    bool threePhase = false;
    int phase = 0;
    UserData user;
    RunOptions options;
    QDate printedOn;
    // Printed while its run goes on: the page says the run was in progress
    // then, its readings those taken so far.
    bool inProgress = false;
};

gridprint::Job SequenceReportJob(const ReportInfo& info);
// The shown columns of the rows and columns that hold data.
gridprint::Table SequenceReportTable(const SequenceGrid& g);

}  // namespace sequence

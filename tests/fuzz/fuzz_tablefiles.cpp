// The test-table windows' structure and sequence files, and a loaded
// sequence as a run reads it: the "Freq" mask of the profiles that show it,
// the per-step trigger column, the step check and the list points of every
// linked range.
#include "FuzzFile.h"
#include <compliance/tables/PreRun.h>
#include <compliance/tables/SequenceModel.h>
#include <compliance/tables/StepCells.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/TableWindows.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzFile(data, size, ".ini");
    tables::LoadStructureTable(path);
    tables::LoadSequenceFile(path, QChar('.'));
    tables::LoadSequenceFile(path, QChar(','));
    for (const tables::ProfileBinding& b : TableProfiles()) {
        tables::SequenceModel model(QChar('.'), tables::MaxSequenceColumns);
        model.setOptions(b.data->sequence);
        QString error;
        if (!model.load(path, tables::SequenceSource::FileMenu, &error))
            continue;
        const tables::CellGrid& grid = model.grid();
        model.triggerColumn();
        tables::RunSource src;
        src.threePhase = true;
        const tables::StepCellRules rules{false, true, b.data->sequence.triggerColumn, {"MYWAVE"}};
        if (tables::FindBadStepCell(grid, rules))
            continue;
        tables::ComputeTotalTestTime(grid);
        for (int r = 1; r <= grid.rowCount();) {
            const tables::LinkRange range = tables::GetLinkRange(grid, r, tables::MaxRangePoints);
            const tables::RangeLists lists = tables::BuildRangeLists(grid, r, range.last, src, b.data->steps);
            tables::RangeExtras extras;
            if (b.hooks)
                extras = b.hooks->rangeExtras(*b.data, {&model.sequence(), r, range.last, true, true});
            tables::RangeCommands(lists, src, false, extras.listTrigger);
            r = range.last + 1;
        }
    }
    return 0;
}

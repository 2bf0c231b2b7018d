#pragma once
// The test-table runs shared by the table tests: three steps of one phase
// in a profile's columns, a 400 Hz source to run them on, and a view that
// records the run's statuses.
#include <compliance/tables/SequenceGrid.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableRun.h>
#include <QDebug>
#include <QDir>
#include <QTest>
#include <QString>
#include <QStringList>
#include <functional>

struct RecordingTableView : tables::TableRunView {
    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    void setStatus(const QString& t) override
    {
        statuses << t;
        if (onStatus)
            onStatus(t);
    }
};

// Three steps of one phase, each a range of its own, in a profile's columns.
inline tables::SequenceGrid threeSteps(const QStringList& headers, const QStringList& cells)
{
    tables::SequenceGrid s;
    s.grid.resize(3, int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        s.grid.setHeader(c + 1, headers.at(c));
    for (int r = 1; r <= 3; ++r)
        s.grid.setRowCells(r, cells);
    return s;
}

// Three DO-160 steps of one phase, each dwelling `dwell` seconds.
inline tables::SequenceGrid Do160ThreeSteps(const QString& dwell = QStringLiteral("60"))
{
    return threeSteps({"Freq", "F_Slew", "Volt_A", "V_Slew_A", "Shape_A", "Volt_B", "V_Slew_B", "Shape_B", "Volt_C",
                       "V_Slew_C", "Shape_C", "Dwell", "Loop", "Link", "Description"},
                      {"400", "max", "115", "", "", "115", "", "", "115", "", "", dwell, "", "", "step"});
}

// Three MIL-STD-704 steps of one phase, each dwelling `dwell` seconds.
inline tables::SequenceGrid Ms704ThreeSteps(const QString& dwell)
{
    return threeSteps({"Freq", "FSlew", "Volt_A", "VSlew_A", "Wave_A", "Volt_B", "VSlew_B", "Wave_B", "Volt_C",
                       "VSlew_C", "Wave_C", "Dwell", "Loop", "Link", "PhsB", "PhsC", "Description"},
                      {"400.0", "MAX", "115.0", "MAX", "", "115.0", "MAX", "", "115.0", "MAX", "", dwell, "1", "", "",
                       "", "step"});
}

// The source as the program holds it, at 400 Hz with room for the steps.
inline tables::RunSource tableSource()
{
    tables::RunSource source = tables::RunSource::fromSourceState();
    source.frequency = 400;
    source.voltMax = 300;
    source.freqMax = 1200;
    return source;
}

// The sequence of a fixture library of the table tests (its first
// revision's steps file).
inline tables::SequenceGrid FixtureSteps(const QString& standard)
{
    QDir lib(QFINDTESTDATA("../compliance/tables/fixtures/" + standard));
    const QString rev = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QString file = QDir(lib.filePath(rev)).entryList({"*_Steps.ini"}).value(0);
    tables::Loaded<tables::SequenceGrid> s = tables::LoadSequenceFile(QDir(lib.filePath(rev)).filePath(file), '.');
    if (!s) {
        qWarning() << standard << s.error;
        return {};
    }
    return *s.value;
}

// tableSource() with three phases at 115 V AC and no correction factors.
inline tables::RunSource ThreePhaseTableSource()
{
    tables::RunSource s = tableSource();
    s.threePhase = true;
    s.mode = OutputMode::Ac;
    s.acVolt = {115, 115, 115};
    for (auto& f : s.hfFactors)
        f.fill(1.0f);
    return s;
}

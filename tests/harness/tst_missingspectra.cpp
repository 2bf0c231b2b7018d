// Every spectrum the program fetches (a list of one value an order, asked
// of each phase) answered past its reader's wait or cut short on its way,
// on LAN, RS-232 and GPIB: what did not come whole is missing wherever it
// lands (the page, the log line, the file written, the file read back, the
// printed report) and no verdict is given over it; of a list cut short, the
// orders before the field it stopped in came whole and stay.
//
// The fetchers ask through the list reader (QueryList): the harmonic
// window (measurement/HarmonicAcquisition), the EUT acquisition of the
// test-table windows (compliance/tables/EutAcquisition) and the advanced
// MIL-STD-704 window's (compliance/firmware/Ms704Measurement). The
// unanswered spectra are rows of tst_missingreadings and tst_missingtables.
#include "MissingReadingsCase.h"
#include <QtTest>

class TestMissingSpectra : public QObject {
    Q_OBJECT
private slots:
    // The harmonic window's amplitudes and phases (the page, its log line,
    // the file saved and opened), each test-table window's current and
    // voltage spectra (the grids, the data file, the page read back, the
    // printed report and their verdicts) and the advanced MIL-STD-704
    // window's (its table and verdicts, the data file, the file read back),
    // the row's list failing on every phase.
    void spectrumStaysMissing_data()
    {
        QTest::addColumn<QString>("fetcher");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("link");
        // One link's rows (TORVIMO_SPECTRA_LINK: LAN, RS-232 or GPIB) or,
        // without it, every link's.
        const QString only = qEnvironmentVariable("TORVIMO_SPECTRA_LINK");
        for (const BlockFault f : {BlockFault::Late, BlockFault::CutShort})
            for (const ListLink l : {ListLink::Lan, ListLink::Serial, ListLink::Gpib}) {
                if (!only.isEmpty() && only != QLatin1String(ListLinkName(l)))
                    continue;
                const auto row = [&](const QString& fetcher, const QString& name, const QString& q) {
                    QTest::addRow("%s, %s, %s %s", qPrintable(name), ListLinkName(l), qPrintable(q), BlockFaultName(f))
                        << fetcher << q << int(f) << int(l);
                };
                for (const QString q : {"meas:arr:volt:harm?", "fetch:arr:volt:harm:phas?"})
                    row("harmonic", "harmonic window", q);
                for (const QString s : {"DO160", "MS704", "ABD", "A350", "AMD24", "B787"})
                    for (const QString& q : missing::TableQueries(s).filter(":arr:"))
                        row(s, s + " table window", q);
                row("MS704 window", "MIL-STD-704 window", "fetc:arr:curr:harm?");
            }
    }
    void spectrumStaysMissing()
    {
        QFETCH(QString, fetcher);
        QFETCH(QString, query);
        QFETCH(int, fault);
        QFETCH(int, link);
        MissingSeen seen;
        if (fetcher == "harmonic")
            missing::harmonicWindow(query, seen, BlockFault(fault), ListLink(link));
        else if (fetcher == "MS704 window")
            missing::firmwareMeasurement(query, seen, BlockFault(fault), ListLink(link));
        else
            missing::tableWindow(fetcher, query, seen, BlockFault(fault), ListLink(link));
        if (QTest::currentTestFailed())
            return;
        // A source answering late is told of once (the link's word on a
        // slow source), which is no box about the spectrum.
        if (BlockFault(fault) == BlockFault::Late)
            seen.boxes.removeIf([](const QString& b) { return b.startsWith("The AC source answers later than"); });
        if (BlockFault(fault) == BlockFault::CutShort)
            CheckCutListSeen(seen);
        else
            CheckMissingSeen(seen);
    }
};

QTEST_MAIN(TestMissingSpectra)
#include "tst_missingspectra.moc"

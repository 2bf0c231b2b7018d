// Every sample block the program fetches from the source, left unanswered,
// answered past the reader's wait, or cut short: each acquisition starts
// from empty arrays, so the block that did not come is missing wherever it
// lands (the graph, the file written, the file read back, the printed
// report or table), never the samples of the acquisition before, and the
// operator is told.
//
// The fetchers are the callers of the block reader (core/BlockReader):
// the trace window's capture (measurement/TraceAcquisition) and the EUT
// captures (measurement/EutCapture) of the test-table windows
// (compliance/tables/EutAcquisition) and of the advanced MIL-STD-704
// window (compliance/firmware/Ms704Measurement). The trace window runs on
// every link, which covers the link-specific read of the block on each
// (the EUT captures read through the same one); the EUT captures run on
// GPIB, where the table windows are tested.
#include "MissingReadingsCase.h"
#include "TraceCapture.h"
#include <measurement/TracePrint.h>
#include <platform/PlotView.h>
#include <support/TraceLinkFixture.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

class TestMissingBlocks : public QObject, TraceLinkFixture {
    Q_OBJECT

    QPointer<frmTMeas> w;
    QTemporaryDir dir;
    int saved = 0;

    // The samples of the file's lines 15 on (an empty line: NaN).
    static QVector<double> fileSamples(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
        QVector<double> out;
        for (qsizetype i = 14; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines[i].isEmpty())
                break;  // after the last line end
            bool ok = false;
            const double v = lines[i].toDouble(&ok);
            out << (lines[i].isEmpty() ? std::nan("") : ok ? v : 0.0);
        }
        return out;
    }

    // The sample column of the printed table (a cell without one: NaN).
    QVector<double> printedSamples() const
    {
        QVector<double> out;
        for (const QStringList& page : TraceTablePages(w->st, TraceParam::Voltage, false, "Norvane"))
            for (const QString& line : page) {
                // The rows of samples: "0000  12.345 | 0001  ...", the
                // headings aside.
                if (!line.contains(" | ") || !line.at(0).isDigit())
                    continue;
                for (const QString& cell : line.split(" | ")) {
                    const QStringList parts = cell.simplified().split(' ');
                    out << (parts.size() > 1 ? parts[1].toDouble() : std::nan(""));
                }
            }
        return out;
    }

    QVector<double> shown() const { return w->Pego1->seriesValues(0); }

    // Phase A's voltage where it lands: the window's array, its graph, the
    // file Save As writes, the graph after Open reads it, the printed table.
    void places(SamplePlaces& out)
    {
        const int n = w->st.sampleCount;
        out << qMakePair(QString("window array"),
                         QVector<double>(w->st.volt.begin(), w->st.volt.begin() + std::clamp(n, 0, 4096)));
        out << qMakePair(QString("graph"), shown());
        const QString path = dir.filePath(QString("trace%1.wfd").arg(++saved));
        dlg->files.push_back(path);
        w->SaveTraceFile();
        out << qMakePair(QString("file"), fileSamples(path));
        dlg->files.push_back(path);
        w->OpenTraceFile();
        out << qMakePair(QString("read back: graph"), shown());
        out << qMakePair(QString("report: printed table"), printedSamples());
    }

    void traceWindow(Link l, BlockFault fault, BlockSeen& seen)
    {
        QVERIFY(startLink(l));
        w = openTraceWindow();
        w->cmbParam->setCurrentIndex(int(TraceParam::Voltage));
        w->cmbParam_Click();
        w->optPhs[0]->setChecked(true);
        w->chkContinuous->setChecked(false);
        w->AcquireWaveforms();
        QVERIFY2(dlg->shown.isEmpty(), qPrintable(dlg->shown.value(0).kind + ": " + dlg->shown.value(0).text));
        QCOMPARE(w->statusBar()->currentMessage(), QString("Ready..."));
        places(seen.answered);
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));

        // Past the reader's wait on the link (see TraceLinkFixture).
        const int late = l == Link::Gpib ? 2400 : 1500;
        ArmBlockFault(*src, "fetch:arr:volt?", fault, late);
        w->AcquireWaveforms();
        seen.boxes = dlg->messages();
        QCOMPARE(w->statusBar()->currentMessage(), QString("Error transfering waveform data!"));
        places(seen.faulted);
    }

private slots:
    void cleanup()
    {
        if (w) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        stopLink();
    }

    void blockStaysMissing_data()
    {
        QTest::addColumn<QString>("fetcher");
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("fault");
        for (const BlockFault f : {BlockFault::Unanswered, BlockFault::Late, BlockFault::CutShort}) {
            for (const Link l : {Link::Lan, Link::Serial, Link::Gpib})
                QTest::addRow("trace window, %s, %s", linkName(l), BlockFaultName(f))
                    << "trace" << int(l) << int(f);
            QTest::addRow("DO-160 table window, GPIB, %s", BlockFaultName(f)) << "DO160" << int(Link::Gpib) << int(f);
            QTest::addRow("MIL-STD-704 window, GPIB, %s", BlockFaultName(f)) << "MS704" << int(Link::Gpib) << int(f);
        }
    }
    void blockStaysMissing()
    {
        QFETCH(QString, fetcher);
        QFETCH(int, link);
        QFETCH(int, fault);
        BlockSeen seen;
        if (fetcher == "trace")
            traceWindow(Link(link), BlockFault(fault), seen);
        else if (fetcher == "MS704")
            missing::firmwareWaveform(BlockFault(fault), seen);
        else
            missing::tableWaveform(fetcher, BlockFault(fault), seen);
        if (QTest::currentTestFailed())
            return;
        CheckBlockSeen(seen);
    }
};

QTEST_MAIN(TestMissingBlocks)
#include "tst_missingblocks.moc"

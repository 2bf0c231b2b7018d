// The program's flows against a source one network hop away: the same
// transcript as against the source on this machine.
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <core/CommandServices.h>
#include <core/InterfaceSettings.h>
#include <core/LinkHealth.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/Terminal.h>
#include <mainwindow/frmMain.h>
#include <measurement/TraceAcquisition.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmMeas.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/EmulatedSource.h>
#include <support/MainWindowFixture.h>
#include <support/RemoteLan.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <compliance/firmware/FirmwareRun.h>
#include <compliance/firmware/FirmwareSelection.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <transients/ListRun.h>
#include <transients/SequenceRun.h>
#include "harness/RunSetups.h"
#include "harness/TableSteps.h"
#include "transients/ListFixture.h"

namespace {
void type(QLineEdit* box, const QString& text)
{
    box->setText(text);
    QTest::keyClick(box, Qt::Key_Return);
}

struct RecordingView : TerminalView {
    QString text;
    void setReceiveText(const QString& t) override { text = t; }
    void insertReceiveText(const QString& t) override { text += t; }
    void selectSimulation() override { text += "[simulation]"; }
};

// What one run of the flows left: the source's transcript, every box, the
// terminal's receive box and the model Verify found.
struct FlowsSeen {
    QStringList transcript;
    QStringList boxes;
    QString received;
    QStringList read;  // the measurement pass's frequency, the traces' samples
    QStringList runs;  // the last status of the list, sequencer, table and firmware runs
    int verified = -1;
    float frequency = 0;
    QString status;
};

// The source's log once the lines on their way have arrived.
QStringList settledLog(const EmulatedSource& src)
{
    QStringList before;
    for (int i = 0; i < 100; ++i) {
        before = src.log();
        QTest::qWait(50);
        if (src.log() == before)
            break;
    }
    return src.log();
}
}  // namespace

class TestDelayedFlows : public QObject, MainWindowFixture {
    Q_OBJECT

    // Start-up, the front panel (voltage, frequency, the relay with its
    // hold-off), a measurement pass, a binary and an ASCII trace, the
    // terminal, Verify, a transient list, three sequencer steps, a DO-160
    // table step, a DO-160 firmware test and the shut-down, against the
    // source at host:port.
    FlowsSeen runFlows(const QString& host, quint16 port)
    {
        FlowsSeen seen;
        store->set("Interface", "Bus", "3");
        store->set("Interface", "IPAdress", host);
        store->set("Interface", "SocketPort", QString::number(port));
        store->set("PowerSource", "Model_number", "4");
        src->setThreePhase(true);
        {
            frmMain w;
            if (!w.FormLoad({"Torvimo"}))
                return seen;
            type(w.txtAmpc, "230");
            type(w.txtFreq, "400");
            w.optRelay[1]->click();

            // A measurement pass of the measurement window.
            {
                RegisterMeasurementWindows();
                const OpenedAsTheMenuDoes<frmMeas> m("frmMeas");
                if (!m)
                    return seen;
                m->Form_Activate();
                m->MeasData(nullptr);
                seen.read << m->Freq->text();
            }
            // A binary and an ASCII trace of phase A, 16 blocks.
            gWaveSettings.BufferSize = 16;
            gWaveSettings.BufferOffset = 0;
            for (const bool ascii : {false, true}) {
                gAsciiMeasMode = ascii;
                src->withState([ascii](EmulatedSource::State& s) { s.arrayMode = ascii ? "ASC" : "BIN"; });
                std::vector<float> out(4096);
                TraceCapture capture;
                capture.param = TraceParam::Voltage;
                const TraceCaptureOutcome o = AcquirePhaseTrace(CurrentTraceSetup(), capture, out.data(), {});
                seen.read << (o.ok() ? QString::number(o.samples) + " " + QString::number(out[100]) : o.error);
            }

            InterfaceChoice c;
            c.linkType = LinkKind::Lan;
            c.ipAddress = host;
            c.ipPortText = QString::number(port);
            RecordingView view;
            bool changed = false;
            TerminalSend(c, "volt?", changed, view);
            seen.received = view.text;
            seen.verified = VerifyInterface(c).value_or(-2);
            gInterfaceType = LinkKind::Lan;
            seen.frequency = gFrequency;
            seen.status = w.statusPanelText(5);

            runTheRuns(seen);

            dlg->answers = {true};  // open the relay on the way out
            w.FormQueryUnload();
        }
        seen.transcript = settledLog(*src);
        for (const auto& b : dlg->shown)
            seen.boxes << b.kind + ": " + b.text;
        return seen;
    }

    // The runs on the program's own clock, each a second or so long: the
    // three-step voltage list once, three sequencer steps of a second, one
    // DO-160 table step of a second, and one DO-160 firmware test of a
    // second.
    void runTheRuns(FlowsSeen& seen)
    {
        {
            PhaseAVoltRun list(QStringLiteral("1"));
            RecordingListView view;
            lists::ListRunner runner(&view);
            runner.run(list.data, lists::ListSource::fromSourceState(), list.sel, list.trig);
            seen.runs << "list: " + view.statuses.join(" | ");
        }
        {
            sequence::SequenceGrid g = ThreeSequencerSteps(QStringLiteral("1"));
            QStringList statuses;
            sequence::SequenceView view;
            view.status = [&](const QString& s) { statuses << s; };
            sequence::SequenceRunner runner(g, view);
            sequence::RunOptions opt;
            runner.run(0, OutputMode::Ac, opt, QString());
            QStringList cells;
            for (int n = 1; n <= 3; ++n)
                for (int c = 6; c <= 10; ++c)
                    cells << g.text(sequence::StepRow(n), c);
            seen.runs << "sequencer: " + statuses.join(" | ") + " / " + cells.join(",");
        }
        {
            RecordingTableView view;
            tables::TableRun run(tables::Do160(), &view);
            tables::RunOptions opt;
            const tables::SequenceGrid steps = Do160ThreeSteps(QStringLiteral("1"));
            const auto outcome = run.run(steps, 1, opt, tableSource(), [] {});
            seen.runs << "table: " + QString::number(int(outcome)) + " " + run.testResult() + " / " +
                             view.statuses.join(" | ");
        }
        {
            src->withState([](EmulatedSource::State& s) { s.firmware.testSeconds = 1; });
            FirmwareSelection sel = MakeDo160Selection();
            sel.box(2, 2).value = 1;  // Voltage Under
            RecordingRunView view;
            Do160Run run(sel, view);
            run.RunTestSequence();
            seen.runs << "firmware: " + run.info.TestResult + " / " + view.status.join(" | ");
        }
    }

private slots:
    void initTestCase() { useDataDir(); }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        setUpMainWindow();
    }
    void cleanup()
    {
        ResetPorts();
        tearDownMainWindow();
    }

    void flowsGiveTheLocalTranscript_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("20 ms each way") << 20;
        QTest::newRow("50 ms each way") << 50;
    }
    void flowsGiveTheLocalTranscript()
    {
        QFETCH(int, delayMs);
        FlowsSeen local;
        {
            TcpEmulator tcp(*src);
            QVERIFY(tcp.start() != 0);
            local = runFlows("127.0.0.1", tcp.port());
        }
        QVERIFY(local.transcript.size() > 60);
        QCOMPARE(local.verified, 4);
        QCOMPARE(local.frequency, 400.f);
        QCOMPARE(local.received, QString("230\n"));
        QCOMPARE(local.read.size(), 3);
        QCOMPARE(local.read[0], QString("400.00"));
        // The samples of the binary and the ASCII record (which holds half).
        QVERIFY2(local.read[1].startsWith("4096 ") && local.read[2].startsWith("2048 "),
                 qPrintable(local.read.join('|')));
        // Each run went to its end: the list, the sequencer's three steps
        // measured, the table's three steps, the firmware test.
        QCOMPARE(local.runs.size(), 4);
        QVERIFY2(local.runs[0].endsWith("Transient execution completed."), qPrintable(local.runs[0]));
        QVERIFY2(local.runs[1].contains("| Ready... / 120.00,") && !local.runs[1].contains(",,"),
                 qPrintable(local.runs[1]));
        QVERIFY2(local.runs[2].startsWith("table: 0 Test completed /") && local.runs[2].endsWith("Test Completed."),
                 qPrintable(local.runs[2]));
        QVERIFY2(local.runs[3].startsWith("firmware: COMPLETED /"), qPrintable(local.runs[3]));
        ResetPorts();
        tearDownMainWindow();
        setUpMainWindow();

        TcpEmulator tcp(*src);
        RemoteLan lan;
        if (const QString why = lan.start(tcp, delayMs); !why.isEmpty())
            QSKIP(qPrintable(why));
        const FlowsSeen remote = runFlows(DelayedNetwork::sourceAddress(), lan.port);
        QCOMPARE(remote.transcript, local.transcript);
        QStringList boxes = local.boxes;
        boxes.replaceInStrings("127.0.0.1", DelayedNetwork::sourceAddress());
        QCOMPARE(remote.boxes, boxes);
        QCOMPARE(remote.received, local.received);
        QCOMPARE(remote.read, local.read);
        QCOMPARE(remote.runs, local.runs);
        QCOMPARE(remote.verified, 4);
        QCOMPARE(remote.frequency, 400.f);
        QCOMPARE(remote.status, "IP# " + DelayedNetwork::sourceAddress());
        ResetPorts();
    }
};

QTEST_MAIN(TestDelayedFlows)
#include "tst_delayedflows.moc"

/*
 * Drives the waveregs functions against an emulated source behind a fake GPIB bus and compares the
 * lines the source logged, its stored waveforms, the boxes shown and the returned result. Scripted
 * dialogs answer at once and a fake clock stands in for the waiting time, so the callbacks have
 * run by the time a call returns. Program-wide settings such as gWaveformNames and gInterfaceType
 * are shared state; init sets them afresh for each test, and cleanup takes the fakes down in
 * reverse order. The wavefile functions supply the files for the library tests.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <core/CommandServices.h>
#include <core/SourceState.h>
#include <platform/Gpib.h>
#include <support/EmulatedSource.h>
#include <support/FakeClock.h>
#include <support/FakeGpibBus.h>
#include <support/ScriptedDialogs.h>
#include <waveforms/WaveformFile.h>
#include <waveforms/WaveformRegisters.h>
#include <array>

using waveregs::DeleteResult;
using waveregs::TransferResult;

namespace {
// The placeholder takes the name as derived from the file, so 1wave.abw is reported as 1WAVE.
const QString NameRuleFirst = "First character of waveform name must be alpha character A-Z\r\nTransfer of %1 cancelled.";

// The data message of a waveform of 1024 points as the source receives it.
QString dataLine(const QString& name, const std::array<float, 1024>& pts)
{
    // The name is followed directly by a comma and the points, with no blank after the commas and
    // no line end.
    QString s = "trac:data " + name;
    for (float v : pts) {
        QString t = QString::number(v, 'f', 4);
        // Trailing zeros go, but one digit stays behind the point: 0.5000 becomes 0.5 and -1.0000
        // becomes -1.0. Without the second test the latter would shrink to "-1.".
        while (t.endsWith('0') && !t.endsWith(".0"))
            t.chop(1);
        s += ',' + t;
    }
    return s;
}

// Rises from -1.0 in steps of 1/512, so the last point is 1023/512 - 1 = 0.998046875 and the ramp
// stays just below 1.
std::array<float, 1024> ramp()
{
    std::array<float, 1024> p{};
    for (int j = 0; j < 1024; ++j)
        p[j] = float(j / 512.0 - 1.0);
    return p;
}
}

// Transfers into the source's waveform registers, deletes and the erasing
// of all user waveforms, against the emulated source on GPIB with the exact
// lines the source receives.
namespace {
    // The outcomes, the boxes answered at once.
static DeleteResult deleted(const QString& entry, bool linked)
{
    // Nothing is also what remains if the callback is not called. The lambda writes to a local
    // variable, so it must run before DeleteWaveform returns.
    DeleteResult r = DeleteResult::Nothing;
    waveregs::DeleteWaveform(entry, linked, [&](DeleteResult d) { r = d; });
    return r;
}
static bool deletedAll(bool linked, std::function<void(const QString&)> status)
{
    // Stays false when the callback is not called, which is how a declined question shows.
    bool done = false;
    waveregs::DeleteAllWaveforms(linked, 4, std::move(status), [&] { done = true; });
    return done;
}

}  // namespace

class TestWaveRegisters : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatedSource> src;
    // Holds a reference to the emulated source, so it has to be created after src and destroyed
    // before it.
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<FakeClock> clock;
    // Answers are queued in it before the call under test, and the boxes that appeared are read
    // from shown afterwards.
    std::unique_ptr<ScriptedDialogs> dlg;
    // Lives as long as the test object, so files written by one test are still there for the next;
    // names must not clash.
    QTemporaryDir dir;

    // Sets up the program's own name list, which is separate from what the emulated source holds.
    // Three fixed names come first and the user registers start at index 3; an empty string marks
    // a free register.
    void useCatalog(const QStringList& user)
    {
        for (auto& n : gWaveformNames)
            n.clear();
        gWaveformNames[0] = "SINUSOID";
        gWaveformNames[1] = "SQUARE";
        gWaveformNames[2] = "CSINUSOID";
        for (int i = 0; i < user.size(); ++i)
            gWaveformNames[3 + i] = user[i];
        // Indexes 3 to 8 are the user registers, six in number, so user should hold no more than
        // six names.
        gWaveformLast = 8;
    }
    // Changes the source's memory directly instead of by commands, so the log stays empty for the
    // transcript checks. The waveforms get a name but no points.
    void sourceHolds(const QStringList& names)
    {
        src->withState([&](EmulatedSource::State& s) {
            s.waveforms.clear();
            for (const QString& n : names)
                s.waveforms.append({n, {}});
        });
    }
    QStringList sourceNames() const
    {
        QStringList out;
        for (const auto& w : src->state().waveforms)
            out << w.name;
        return out;
    }

private slots:
    // Runs before each test function and each data row. The resets come first because the
    // assignments below would otherwise be undone by them.
    void init()
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        gAppTitle = "Torvimo";
        src = std::make_unique<EmulatedSource>();
        // The 5 is the bus address and has to match gGpibAddress below.
        bus = std::make_unique<FakeGpibBus>(*src, 5);
        QVERIFY(bus->isLoaded());
        gpib::resetDriver();
        clock = std::make_unique<FakeClock>();
        dlg = std::make_unique<ScriptedDialogs>();
        gInterfaceType = LinkKind::Gpib;
        gGpibAddress = 5;
        gArbDownloadDelay = 200;
        gOptions[Option::Advanced] = true;
        // The gap between RAMP and STEP is deliberate: enteringNames needs a free register in the
        // middle of the list.
        useCatalog({"RAMP", "", "STEP"});
    }
    // The bus goes before the source it refers to. A test may have emptied clock already;
    // resetting an empty pointer does nothing.
    void cleanup()
    {
        dlg.reset();
        clock.reset();
        bus.reset();
        gpib::resetDriver();
        src.reset();
    }

    // The emulated waveform memory itself: 62 user registers, the register
    // name rule, quoted deletes, erasing all and the limit checks.
    void emulatedWaveformMemory()
    {
        // Takes the first reply of a line, or an empty byte array when the line gives none.
        auto run = [&](const char* line) { return src->handleLine(line).value(0); };
        // Reading an error removes it from the source's queue, so one check does not disturb the
        // next.
        auto error = [&] { return run("syst:err?"); };
        for (int i = 0; i < 62; ++i)
            src->handleLine(QString("trac:def W%1").arg(i).toLatin1());
        QCOMPARE(error(), QByteArray("0,\"No error\"\n"));
        src->handleLine("trac:def ONEMORE");
        QCOMPARE(error(), QByteArray("-254,\"Media full\"\n"));
        src->handleLine("trac:del:all");
        QVERIFY(sourceNames().isEmpty());
        // One name per broken rule: a digit in front, thirteen characters where twelve are
        // allowed, and a hyphen.
        for (const char* bad : {"trac:def 1ABC", "trac:def THIRTEENCHARS", "trac:def A-B"}) {
            src->handleLine(bad);
            QCOMPARE(error(), QByteArray("-224,\"Illegal parameter value\"\n"));
        }
        src->handleLine("trac:def RAMP");
        src->handleLine("TRAC:DEL 'RAMP'");
        QCOMPARE(error(), QByteArray("0,\"No error\"\n"));
        QVERIFY(sourceNames().isEmpty());
        src->handleLine("trac:def STEP");
        // Selecting the waveform puts it in use, in lower case too. Erasing everything is then
        // refused as a whole and STEP stays.
        src->handleLine("func step");
        src->handleLine("trac:del:all");
        QCOMPARE(error(), QByteArray("-221,\"Settings conflict\"\n"));
        QCOMPARE(sourceNames(), QStringList{"STEP"});
        QCOMPARE(run("trac:lim?"), QByteArray("1\n"));
        src->handleLine("trac:lim off");
        QCOMPARE(run("trac:lim?"), QByteArray("0\n"));
    }

    void transferTranscript()
    {
        const auto pts = ramp();
        QCOMPARE(waveregs::TransferWaveform("SAW", pts.data(), true, nullptr), TransferResult::Sent);
        // The order is fixed: read errors until none is left, define the register, check, send the
        // points, pause, check again. The queue was empty here, so a single read is enough at each
        // check.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def SAW", "syst:err? ", dataLine("SAW", pts), "syst:err? "}));
        // The first points are -1, -0.998046875, -0.99609375 and -0.994140625, rounded to four
        // decimals and with trailing zeros removed.
        QVERIFY(src->log()[3].startsWith("trac:data SAW,-1.0,-0.998,-0.9961,-0.9941,"));
        QVERIFY(src->log()[3].endsWith(",0.998"));
        QCOMPARE(sourceNames(), QStringList{"SAW"});
        QCOMPARE(src->state().waveforms[0].points.size(), 1024);
        QVERIFY(dlg->shown.isEmpty());
    }

    // The source's memory is full: nothing but the definition goes out and
    // the transfer does not count as done.
    void memoryFull()
    {
        // Fills the registers up to the source's own limit without sending anything, so the log
        // below starts with the transfer.
        src->withState([](EmulatedSource::State& s) {
            for (int i = 0; i < s.waveformRegisters; ++i)
                s.waveforms.append({QString("W%1").arg(i), {}});
        });
        QCOMPARE(src->state().waveforms.size(), 62);
        const auto pts = ramp();
        QCOMPARE(waveregs::TransferWaveform("SAW", pts.data(), true, nullptr), TransferResult::DownloadFailed);
        // The third line fetches the -254 and the fourth finds the queue empty. No trac:data
        // follows, since there is no register to take it.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def SAW", "syst:err? ", "syst:err? "}));
        QCOMPARE(dlg->messages(), QStringList{"AC Source waveform memory is full. Please\r\nfree up custom waveform "
                                              "registers.\r\n\r\n-254,\"Media full\""});
        QCOMPARE(src->state().waveforms.size(), 62);
    }

    // Old errors are cleared first; an error the source reports during the
    // pause after the data ends the transfer with its message.
    void errorsAfterTheDownload()
    {
        // Raises its error at the first runEvents call and then clears src, so later calls add no
        // second one. The first call comes after the data message, as the log below shows.
        struct ErrorDuringPause : FakeClock {
            EmulatedSource* src = nullptr;
            void runEvents() override
            {
                if (src)
                    src->pushError(-222, "Data out of range");
                src = nullptr;
                FakeClock::runEvents();
            }
        };
        // The fixture's clock is removed before the special one is made, so that two fake clocks
        // do not exist side by side.
        clock.reset();
        ErrorDuringPause pause;
        pause.src = src.get();
        // This old error must be read away before the definition and must not appear in the final
        // message, which names only the -222.
        src->pushError(-100, "Command error");
        const auto pts = ramp();
        QCOMPARE(waveregs::TransferWaveform("SAW", pts.data(), true, nullptr), TransferResult::SourceErrors);
        // Two reads at the start: the first takes the old -100, the second finds nothing left. The
        // two at the end do the same for the -222.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "syst:err? ", "trac:def SAW", "syst:err? ", dataLine("SAW", pts),
                                          "syst:err? ", "syst:err? "}));
        QCOMPARE(dlg->messages(),
                 QStringList{"Waveform download resulted in following error:\r\n\r\n-222,\"Data out of range\""});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
        // The time is counted by the fake clock, so the test does not really wait.
        QVERIFY(pause.ms >= 1000);
    }

    // The source refuses the data message itself: its error is read once,
    // after the pause, and shown as the download's result.
    void refusedDataShownAfterThePause()
    {
        // With the limit at 1.0 a single point of 1.5 is enough to refuse the message; the rest of
        // the ramp lies within -1 to 0.998.
        src->withState([](EmulatedSource::State& s) { s.waveformMemory.pointLimit = 1.0; });
        auto pts = ramp();
        pts[7] = 1.5f;
        QCOMPARE(waveregs::TransferWaveform("SAW", pts.data(), true, nullptr), TransferResult::SourceErrors);
        // Unlike the test before, one read opens the log, as there was no old error. The -222 is
        // read after the data and one more read confirms the queue is empty.
        QCOMPARE(src->log(), (QStringList{"syst:err? ", "trac:def SAW", "syst:err? ", dataLine("SAW", pts), "syst:err? ",
                                          "syst:err? "}));
        QCOMPARE(dlg->messages(),
                 QStringList{"Waveform download resulted in following error:\r\n\r\n-222,\"Data out of range\""});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
    }

    void noLinkSendsNothing()
    {
        // The linked argument of the call is false to match. The refusal comes before the first
        // error query, so even that is missing from the log.
        gInterfaceType = LinkKind::None;
        const auto pts = ramp();
        QCOMPARE(waveregs::TransferWaveform("SAW", pts.data(), false, nullptr), TransferResult::NoLink);
        QVERIFY(src->log().isEmpty());
        QCOMPARE(dlg->messages(), QStringList{"No Interface to AC Source available!\r\nWaveform transfer cancelled."});
        QCOMPARE(dlg->shown[0].icon, MsgIcon::Exclamation);
    }

    // TransferName reports a name through its callback. An empty optional in the name column means
    // the callback must not be called, and shown tells whether that happened silently or with a
    // message.
    void transferNames_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("askFor");
        QTest::addColumn<QList<std::optional<QString>>>("answers");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QStringList>("shown");  // kinds of boxes, in order
        QTest::newRow("a register's name goes without a prompt")
            << "RAMP" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>("RAMP") << QStringList{};
        QTest::newRow("an empty name asks; the answer is cut to 12 and upper case")
            << "" << QStringList{} << QList<std::optional<QString>>{QString("myWave123456789")}
            << std::optional<QString>("MYWAVE123456") << QStringList{"input"};
        QTest::newRow("cancel ends silently") << "" << QStringList{} << QList<std::optional<QString>>{std::nullopt}
                                              << std::optional<QString>() << QStringList{"input"};
        // An empty answer is not the same as a cancel for the dialog, but both end without a
        // message.
        QTest::newRow("an empty answer ends silently") << "" << QStringList{} << QList<std::optional<QString>>{QString()}
                                                       << std::optional<QString>() << QStringList{"input"};
        QTest::newRow("an answer starting with a digit is refused")
            << "" << QStringList{} << QList<std::optional<QString>>{QString("2sine")} << std::optional<QString>()
            << QStringList{"input", "message"};
        // A name already chosen goes as it is: only command characters stop it.
        QTest::newRow("a file's base name with a digit first goes as it is")
            << "2SINE" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>("2SINE")
            << QStringList{};
        // Sixteen characters pass uncut: the limit of twelve applies to typed answers, not to a
        // name that was already chosen.
        QTest::newRow("a register's long name with a hyphen goes as it is")
            << "MS704-DISTORTION" << QStringList{} << QList<std::optional<QString>>{}
            << std::optional<QString>("MS704-DISTORTION") << QStringList{};
        QTest::newRow("a register of digits goes as it is")
            << "123" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>("123") << QStringList{};
        // The semicolon would end the definition, and the rest would reach the source as a command
        // of its own.
        QTest::newRow("a name with a command is refused")
            << "A;:OUTP 1" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>()
            << QStringList{"message"};
        QTest::newRow("a name with a quote is refused")
            << "A\"B" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>()
            << QStringList{"message"};
        QTest::newRow("an answer with a hyphen passes")
            << "" << QStringList{} << QList<std::optional<QString>>{QString("ms-wave")}
            << std::optional<QString>("MS-WAVE") << QStringList{"input"};
        // A line end would split the message in two and let *rst run by itself.
        QTest::newRow("an answer with a line end is refused")
            << "" << QStringList{} << QList<std::optional<QString>>{QString("wave\n*rst")} << std::optional<QString>()
            << QStringList{"input", "message"};
        QTest::newRow("a file's base name with a blank is refused")
            << "MY WAVE" << QStringList{} << QList<std::optional<QString>>{} << std::optional<QString>() << QStringList{"message"};
        // A name on the askFor list is treated like an empty one, although it would be valid.
        QTest::newRow("the last-table name asks")
            << "LASTSAVE" << QStringList{"LASTSAVE"} << QList<std::optional<QString>>{QString("harm_3")}
            << std::optional<QString>("HARM_3") << QStringList{"input"};
    }
    void transferNames()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, askFor);
        QFETCH(QList<std::optional<QString>>, answers);
        QFETCH(std::optional<QString>, name);
        QFETCH(QStringList, shown);
        // Queued before the call, because the input box is answered while TransferName is still
        // running.
        for (const auto& a : answers)
            dlg->inputs.push_back(a);
        std::optional<QString> named;
        waveregs::TransferName(current, "ARBW", askFor, [&](const QString& n) { named = n; });
        QCOMPARE(named, name);
        QStringList kinds;
        for (const auto& s : dlg->shown)
            kinds << s.kind;
        QCOMPARE(kinds, shown);
        if (!kinds.isEmpty() && kinds[0] == "input") {
            QCOMPARE(dlg->shown[0].text, QString("Waveform name:"));
            QCOMPARE(dlg->shown[0].caption, QString("Transfer as..."));
        }
        // Choosing a name is kept apart from the transfer, so nothing may have reached the source
        // yet.
        QVERIFY(src->log().isEmpty());
    }

    void defaultNames()
    {
        QCOMPARE(waveregs::DefaultTransferName("ARBW", 0), QString("ARBW0"));
        QCOMPARE(waveregs::DefaultTransferName("HARM", 19), QString("HARM19"));
        // The number starts over after twenty names: 19 stays 19 and 20 becomes 0.
        QCOMPARE(waveregs::DefaultTransferName("HARM", 20), QString("HARM0"));
    }

    // After a transfer the name goes into the register list without
    // pushing out a name the source still holds.
    void enteringNames()
    {
        QCOMPARE(waveregs::RegisterEntries(), (QStringList{"RAMP", ">EMPTY<", "STEP", ">EMPTY<", ">EMPTY<", ">EMPTY<"}));
        // The second argument is the selected register and the result is where the name ended up.
        // A listed name wins over the selection, whatever its case.
        QCOMPARE(waveregs::EnterName("step", 0), 2);  // already listed
        QCOMPARE(waveregs::EnterName("saw", 1), 1);   // the selected register is free
        // Register 0 is taken by RAMP, 1 by now by SAW and 2 by STEP, so 3 is the first free one.
        QCOMPARE(waveregs::EnterName("tri", 0), 3);   // RAMP keeps its entry
        QCOMPARE(waveregs::RegisterEntries(), (QStringList{"RAMP", "SAW", "STEP", "TRI", ">EMPTY<", ">EMPTY<"}));
        waveregs::ClearEntry(0);
        QCOMPARE(waveregs::RegisterEntries()[0], QString(">EMPTY<"));
        // The fixed names come first, followed by the user registers in order, with free ones left
        // out.
        QCOMPARE(waveregs::MainListNames(), (QStringList{"SINUSOID", "SQUARE", "CSINUSOID", "SAW", "STEP", "TRI"}));
        QCOMPARE(waveregs::NameOfEntry(">EMPTY<"), QString());
        QCOMPARE(waveregs::NameOfEntry("SAW"), QString("SAW"));
    }

    void deleteTranscripts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("deleted") << "RAMP" << true << int(DeleteResult::Deleted)
                                 << QStringList{"TRAC:DEL RAMP ", "syst:err? "} << QStringList{};
        QTest::newRow("declined") << "RAMP" << false << int(DeleteResult::Declined) << QStringList{} << QStringList{};
        // The first read fetches the refusal and the second finds the queue empty. The user sees a
        // general message instead of the source's own text.
        QTest::newRow("in use by an output") << "INUSE" << true << int(DeleteResult::Failed)
                                             << QStringList{"TRAC:DEL INUSE ", "syst:err? ", "syst:err? "}
                                             << QStringList{"Delete operation requested failed"};
        QTest::newRow("empty register") << ">EMPTY<" << true << int(DeleteResult::Nothing) << QStringList{} << QStringList{};
        // Without apostrophes the source would take 123 for a number and not for a name.
        QTest::newRow("a name read as a number goes in apostrophes")
            << "123" << true << int(DeleteResult::Deleted) << QStringList{"TRAC:DEL '123' ", "syst:err? "}
            << QStringList{};
        QTest::newRow("a name starting with a digit but no number goes as it is")
            << "2SINE" << true << int(DeleteResult::Deleted) << QStringList{"TRAC:DEL 2SINE ", "syst:err? "}
            << QStringList{};
        QTest::newRow("a name read as 0 goes as it is")
            << "_0" << true << int(DeleteResult::Deleted) << QStringList{"TRAC:DEL _0 ", "syst:err? "} << QStringList{};
        // Sent as it stands, this entry would delete A and then reset the source. It is stopped
        // before the first line goes out.
        QTest::newRow("a name that would end the command is not sent")
            << "A;*RST" << true << int(DeleteResult::Refused) << QStringList{}
            << QStringList{"Delete operation requested failed"};
    }
    void deleteTranscripts()
    {
        QFETCH(QString, entry);
        QFETCH(bool, yes);
        QFETCH(int, result);
        QFETCH(QStringList, log);
        QFETCH(QStringList, messages);
        // Holds each name the rows can delete, so a name missing afterwards was removed by the
        // command and was not absent from the start.
        const QStringList held{"RAMP", "INUSE", "123", "2SINE", "_0"};
        sourceHolds(held);
        // Makes one phase output play INUSE, which is what causes the source to refuse its
        // deletion.
        src->withState([](EmulatedSource::State& s) { s.out.phases[0].function = "INUSE"; });
        // Queued for rows without a question too; an unused answer disappears with the dialogs in
        // cleanup.
        dlg->answers.push_back(yes);
        QCOMPARE(int(deleted(entry, true)), result);
        QCOMPARE(src->log(), log);
        QCOMPARE(dlg->messages(), messages);
        if (result != int(DeleteResult::Nothing) && result != int(DeleteResult::Refused)) {
            QCOMPARE(dlg->shown[0].kind, QString("question"));
            QCOMPARE(dlg->shown[0].text, "Are you sure you want to delete " + entry + "\r\nfrom AC Source memory?");
        }
        // Just a result of Deleted may take a name out of the source, and no other name may go
        // with it.
        QStringList left = held;
        if (result == int(DeleteResult::Deleted))
            left.removeOne(entry);
        QCOMPARE(sourceNames(), left);
    }

    void deleteWithoutLinkCountsAsDone()
    {
        gInterfaceType = LinkKind::None;
        // The question is asked without a link as well, so a yes is still needed for the result to
        // be Deleted.
        dlg->answers.push_back(true);
        QCOMPARE(deleted("RAMP", false), DeleteResult::Deleted);
        QVERIFY(src->log().isEmpty());
    }

    void deleteAll()
    {
        sourceHolds({"RAMP", "STEP"});
        dlg->answers.push_back(true);
        QStringList status;
        QVERIFY(deletedAll(true, [&](const QString& s) { status << s; }));
        // After the erase the catalogue is read again, followed by a query for the clipped sine's
        // setting. No syst:err? is sent on this path.
        QCOMPARE(src->log(), (QStringList{"trac:del:all", "trac:cat? ", "inst:nsel 1;:func:csin? thd "}));
        QVERIFY(sourceNames().isEmpty());
        QCOMPARE(src->state().waveformMemory.deleteAllCount, 1);
        QCOMPARE(status, QStringList{"Deleting waveforms from AC source memory..."});
        QCOMPARE(dlg->shown[0].text, QString("This action will erase all user defined waveforms\r\nfrom the AC source "
                                             "waveform memory!\r\nAre you sure you want to proceed?"));
        // The program's list is emptied along with the source: RAMP and STEP from init are gone
        // and six free registers remain.
        QCOMPARE(waveregs::RegisterEntries(), QStringList(6, ">EMPTY<"));
    }

    void deleteAllDeclinedOrWithoutLink()
    {
        sourceHolds({"RAMP"});
        // No answer is queued here, and the question then counts as declined. An empty status
        // function is accepted.
        QVERIFY(!deletedAll(true, {}));
        QVERIFY(src->log().isEmpty());
        dlg->answers.push_back(true);
        // Without a link the callback still runs after a yes, but the source is not touched and
        // keeps RAMP.
        QVERIFY(deletedAll(false, {}));
        QVERIFY(src->log().isEmpty());
        QCOMPARE(sourceNames(), QStringList{"RAMP"});
    }

    // The library's transfers: each file under its name, files with a name
    // against the rule or a fault skipped, and nothing half-read sent.
    void libraryFiles()
    {
        std::array<float, 1024> a{}, b{};
        a.fill(0.5f);
        b.fill(-0.25f);
        // Four files for four outcomes: a name cut to its first twelve characters, a name refused
        // for its digit, a file with a fault, and a name that ends at its first dot.
        const QString fa = dir.filePath("verylongwaveformname.abw");
        const QString fb = dir.filePath("1wave.abw");
        const QString fc = dir.filePath("broken.abw");
        const QString fd = dir.filePath("Flat.v2.abw");
        QCOMPARE(wavefile::Write(fa, a.data()), QString());
        QCOMPARE(wavefile::Write(fb, a.data()), QString());
        {
            QFile f(fc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\"x\",\" \"\r\n0,0.5\r\n1,zz\r\n");
        }
        QCOMPARE(wavefile::Write(fd, b.data()), QString());
        wavefile::Buffer buffer;
        // A fill that none of the files contain shows which points the transfers leave alone.
        buffer.fill(3);
        waveregs::LibraryTransfer state;
        QStringList status;
        // The empty path is passed over without a status text or a message.
        waveregs::TransferFiles({fa, "", fb, fc, fd}, true, state, buffer, [&](const QString& s) { status << s; }, nullptr);
        QCOMPARE(state.sent, (QStringList{"VERYLONGWAVE", "FLAT"}));
        // There is no error query ahead of the definitions, unlike in TransferWaveform. Neither
        // 1WAVE nor BROKEN appears, not even with a definition.
        QCOMPARE(src->log(), (QStringList{"trac:def VERYLONGWAVE", "syst:err? ", dataLine("VERYLONGWAVE", a), "syst:err? ",
                                          "trac:def FLAT", "syst:err? ", dataLine("FLAT", b), "syst:err? "}));
        // The name is checked before the status is shown and the file is read after it, so BROKEN
        // has a status line and 1WAVE has none.
        QCOMPARE(status, (QStringList{"Downloading arbitrary waveform VERYLONGWAVE to AC source memory...",
                                      "Downloading arbitrary waveform BROKEN to AC source memory...",
                                      "Downloading arbitrary waveform FLAT to AC source memory..."}));
        const QStringList m = dlg->messages();
        QCOMPARE(m.size(), 2);
        QCOMPARE(m[0], NameRuleFirst.arg("1WAVE"));
        QVERIFY(m[1].endsWith("Line 3: the value is not a number."));
        QCOMPARE(buffer[0], -0.25f);  // the last file sent
        QCOMPARE(buffer[1024], 3.0f);
        // A skipped file does not cancel the run; the files after it are still sent.
        QVERIFY(!state.cancelled);
    }

    void libraryWithoutLinkWarnsOnce()
    {
        // The same state goes through both calls. The first sets cancelled, and that keeps the
        // second from showing the box again.
        waveregs::LibraryTransfer state;
        wavefile::Buffer buffer{};
        // The file does not exist, yet the sole message is about the link, so the link is checked
        // before the file is opened.
        waveregs::TransferFiles({dir.filePath("a.abw")}, false, state, buffer, {}, nullptr);
        waveregs::TransferFiles({dir.filePath("b.abw")}, false, state, buffer, {}, nullptr);
        QVERIFY(state.cancelled);
        QCOMPARE(dlg->messages(), QStringList{"No Interface to AC Source available!\r\nWaveform transfer cancelled."});
        QVERIFY(src->log().isEmpty());
    }
};

// The dialogs are scripted, so no widget application is needed.
QTEST_GUILESS_MAIN(TestWaveRegisters)
#include "tst_waveregisters.moc"

// Every file chooser, question and input box a window opens and uses the
// answer of, held open as the operator may leave it: nothing of the answer
// is taken while it is open, and the window shows the answer once it has
// closed. The dialog way returns at once, so a window that acted on the line
// after asking would act on no answer, and one that acted before asking
// would show a change the operator has not made.
// - Every window with a file of its own: Save As writes nothing while its
//   chooser is open and, once it has closed, the file read back into a fresh
//   window shows what the saving window showed; Open takes nothing while the
//   chooser is open, then shows the file's content, and what the window saves
//   again from what it took is the file it opened.
// - File > New, the clearing and deleting questions and the name a waveform
//   is sent under: nothing while the box is open, No (Cancel) changes
//   nothing, Yes (the name) shows once it has closed.
// - The bus monitor's Save and the main window's clip level question.
#include "HeldWindow.h"
#include "FileWindows.h"
#include <core/BusTrace.h>
#include <core/SourceState.h>
#include <core/ui/frmViewer.h>
#include <mainwindow/frmMain.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmTMeas.h>
#include <platform/PlotView.h>
#include <support/HeldDialogs.h>
#include <support/MainWindowFixture.h>
#include <support/ProgramSnapshot.h>
#include <waveforms/WaveformRegisters.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/TraceWindows.h>
#include <waveforms/WaveformWindows.h>
#include <waveforms/frmArb.h>
#include <waveforms/frmHarmgen.h>
#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

namespace {

// What a window shows of its program: every value its widgets hold (texts,
// numbers in labels, checks, choices, grid cells, list lines, a graph's
// points) and the stored source values, which the steady-state setup shows
// on the main window's panel. Left out: status lines, a label's words (times
// to come, captions) and whatever names the file (`named`), as a graph's
// title may. A number counts by its value: "0.50" typed is the 0.5 a file
// gives back.
QMap<QString, QString> ProgramShown(QWidget* window, const QString& named = QStringLiteral("good."))
{
    QMap<QString, QString> out;
    const QStringList stored = snapshot::storedSourceState();
    for (qsizetype i = 0; i < stored.size(); ++i)
        out.insert("stored " + QString::number(i), stored.at(i));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (qobject_cast<QStatusBar*>(w) || qobject_cast<QStatusBar*>(w->parentWidget()))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            bool number = false;
            l->text().toDouble(&number);
            if (!number)
                continue;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->isCheckable())
            continue;
        QString state = snapshot::stateOf(w).section(' ', 1);
        if (auto* graph = qobject_cast<PlotView*>(w)) {
            state = QStringLiteral("points");
            for (int k = 0; k < graph->seriesCount(); ++k)
                for (double v : graph->seriesValues(k))
                    state += ' ' + QString::number(v, 'g', 6);
        }
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                state += " [" + QString::number(i) + "]=" + list->item(i)->text();
        static const QRegularExpression number(QStringLiteral("(?<==)-?\\d+(\\.\\d+)?(?=\\s|$)"));
        QString byValue;
        qsizetype at = 0;
        for (auto m = number.globalMatch(state); m.hasNext();) {
            const QRegularExpressionMatch n = m.next();
            byValue += state.mid(at, n.capturedStart() - at) + QString::number(n.captured().toDouble(), 'g', 12);
            at = n.capturedEnd();
        }
        byValue += state.mid(at);
        if (!byValue.isEmpty() && !byValue.contains(named, Qt::CaseInsensitive))
            out.insert(snapshot::placeOf(w, window), byValue);
    }
    return out;
}

QString Differences(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    QStringList out;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QString was = it.value(), now = b.value(it.key(), "(none)");
        if (now == was)
            continue;
        // A long value (a graph's points) from a little before where it differs.
        qsizetype at = 0;
        while (at < was.size() && at < now.size() && was[at] == now[at])
            ++at;
        const qsizetype from = std::max<qsizetype>(0, at - 40);
        out << it.key() + (from > 0 ? QString(": ...[%1]").arg(from) : QString(": ")) + was.mid(from, 120) + " -> "
                   + now.mid(from, 120);
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            out << it.key() + ": (none) -> " + it.value();
    return out.join('\n');
}

// A window the program keeps one of, opened as its menu opens it: closed
// through the registry's close path with the row's last hold, unless it
// went by itself.
template <class W> std::shared_ptr<W> OneWindow(W* w)
{
    return std::shared_ptr<W>(w, [kept = QPointer<W>(w)](W*) { LetGoOfWindow(kept.data()); });
}

// The windows with a file of their own besides those the file tests share:
// the waveform and measurement windows, whose program is their graph.
const std::vector<filewindows::Row>& moreFileRows()
{
    using filewindows::Window;
    static const std::vector<filewindows::Row> list = {
        {"arbitrary waveform file", "good.abw",
         [] {
             gAcVoltLimitHigh = 300;
             gAcVoltLimitLow = 150;
             gWaveData.fill(0);
             std::shared_ptr<frmArb> w = OneWindow(OpenAsTheMenuDoes<frmArb>("frmArb"));
             Window win;
             win.widget = w;
             win.open = [w] { w->cmdLoad_Click(); };
             win.saveAs = [w] { w->cmdSaveAs_Click(); };
             win.fill = [w] {
                 for (size_t j = 0; j < gWaveData.size(); ++j)
                     gWaveData[j] = float(int(j % 64) - 32) / 32.0f;
                 w->PlotWaveform();
             };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
        {"harmonic table", "good.hwv",
         [] {
             gAcVoltLimitHigh = 300;
             gAcVoltLimitLow = 150;
             std::shared_ptr<frmHarmgen> w = OneWindow(OpenAsTheMenuDoes<frmHarmgen>("frmHarmgen"));
             Window win;
             win.widget = w;
             win.open = [w] { w->cmdLoad_Click(); };
             win.saveAs = [w] { w->cmdSaveAs_Click(); };
             win.fill = [w] {
                 w->enterCell(true, 1, 0, "25");
                 w->enterCell(false, 0, 0, "10");
             };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
        {"harmonic data", "good.hmd",
         [] {
             std::shared_ptr<frmHMeas> w = OneWindow(OpenAsTheMenuDoes<frmHMeas>("frmHMeas"));
             Window win;
             win.widget = w;
             win.open = [w] { w->mnuFOpen_Click(); };
             win.saveAs = [w] { w->mnuFSaveAs_Click(); };
             win.fill = [w] {
                 w->mnuFOpen_Click();
                 ChooseNow(QFINDTESTDATA("../measurement/fixtures/current_b.hmd"));
             };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
        {"waveform data", "good.wfd",
         [] {
             // The file holds the traces of three phases.
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Three;
             std::shared_ptr<frmTMeas> w = OneWindow(OpenAsTheMenuDoes<frmTMeas>("frmTMeas"));
             w->Form_Activate();
             Window win;
             win.widget = w;
             win.open = [w] { w->OpenTraceFile(); };
             win.saveAs = [w] { w->SaveTraceFile(); };
             win.fill = [w] {
                 w->OpenTraceFile();
                 ChooseNow(QFINDTESTDATA("../measurement/fixtures/voltage.wfd"));
             };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
    };
    return list;
}

// Every window with a file of its own.
const filewindows::Row& FileRow(int i)
{
    const auto& shared = filewindows::rows();
    if (size_t(i) < shared.size())
        return shared[size_t(i)];
    if (size_t(i) == shared.size())
        return filewindows::calibrationRow();
    return moreFileRows()[size_t(i) - shared.size() - 1];
}
int FileRows() { return int(filewindows::rows().size() + 1 + moreFileRows().size()); }

// A window's own question or input box whose answer changes what it shows:
// how it is asked, the answer that changes it (Yes, or the text typed; the
// other answer, No or Cancel, changes nothing), and what the window then
// ends with (empty: other than before).
struct AnswerUse {
    std::function<filewindows::Window()> make;
    std::function<void(filewindows::Window&)> ask;
    std::optional<QString> answer;  // nullopt: Yes
    QString shows;
};

QString RegisterList(QWidget* w)
{
    QStringList names;
    if (auto* list = w->findChild<QComboBox*>("cmbWaveform"))
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
    return names.join(", ");
}

// File > New (and the clearing of a grid or table) where it asks first, in
// every window with a file of its own; and the name a waveform is sent under.
QMap<QString, AnswerUse> answerUses()
{
    QMap<QString, AnswerUse> out;
    // Their New starts afresh without asking.
    static const QStringList newAsksNothing = {"DO-160 group file", "legacy MIL-STD-704 group file",
                                               "advanced MIL-STD-704 group file", "switching user test file"};
    for (int i = 0; i < FileRows(); ++i) {
        const filewindows::Row& r = FileRow(i);
        if (r.newFile != filewindows::NewFile::None && !newAsksNothing.contains(QLatin1String(r.name)))
            out.insert(QString::fromLatin1(r.name) + ", new",
                       {r.make, [](filewindows::Window& w) { w.fileNew(); }, std::nullopt, {}});
    }
    const filewindows::Row* limits = nullptr;
    const filewindows::Row* harmonics = nullptr;
    const filewindows::Row* arb = nullptr;
    for (int i = 0; i < FileRows(); ++i) {
        const QString name = QString::fromLatin1(FileRow(i).name);
        if (name == "harmonic limit set")
            limits = &FileRow(i);
        else if (name == "harmonic table")
            harmonics = &FileRow(i);
        else if (name == "arbitrary waveform file")
            arb = &FileRow(i);
    }
    // Limits of a file to clear.
    const auto withLimits = [limits] {
        filewindows::Window w = limits->make();
        auto* e = static_cast<frmLimitEdit*>(w.widget.get());
        w.fill = [e] {
            e->mnuOpen->trigger();
            ChooseNow(QFINDTESTDATA("../measurement/fixtures/limits.hlm"));
        };
        return w;
    };
    // The source's waveform memory has room for the name.
    const auto withRoom = [](const filewindows::Row* r) {
        return [r] {
            gWaveformLast = 59;
            return r->make();
        };
    };
    // A waveform of the operator's in the source's memory, chosen in the list.
    const auto withWaveform = [](const filewindows::Row* r) {
        return [r] {
            gWaveformLast = 59;
            gWaveformNames[waveregs::FirstUserSlot] = QStringLiteral("MINE");
            return r->make();
        };
    };
    out.insert("arbitrary waveform file, delete",
               {withWaveform(arb), [](filewindows::Window& w) { static_cast<frmArb*>(w.widget.get())->cmdDelete_Click(); },
                std::nullopt, {}});
    out.insert("harmonic table, delete",
               {withWaveform(harmonics),
                [](filewindows::Window& w) { static_cast<frmHarmgen*>(w.widget.get())->cmdDelete_Click(); },
                std::nullopt, {}});
    out.insert("harmonic limit set, clear all",
               {withLimits,
                [](filewindows::Window& w) { static_cast<frmLimitEdit*>(w.widget.get())->mnuClearAll->trigger(); },
                std::nullopt, {}});
    out.insert("harmonic table, clear",
               {harmonics->make,
                [](filewindows::Window& w) { static_cast<frmHarmgen*>(w.widget.get())->cmdClear_Click(); },
                std::nullopt, {}});
    out.insert("harmonic table, transfer as",
               {withRoom(harmonics),
                [](filewindows::Window& w) { static_cast<frmHarmgen*>(w.widget.get())->cmdTransfer_Click(); },
                QStringLiteral("harmony"), QStringLiteral("HARMONY")});
    out.insert("arbitrary waveform file, transfer as",
               {withRoom(arb), [](filewindows::Window& w) { static_cast<frmArb*>(w.widget.get())->cmdTransfer_Click(); },
                QStringLiteral("saw"), QStringLiteral("SAW")});
    return out;
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file's bytes with the date and time of its saving ("Date:<tab>…<tab>
// Time:<tab>…", as the calibration report stamps it) left out.
QByteArray WithoutSaveStamp(QByteArray bytes)
{
    static const QRegularExpression stamp(QStringLiteral("Date:\\t[^\\t\\r\\n]*\\tTime:\\t[^\\r\\n]*"));
    return QString::fromLatin1(bytes).replace(stamp, QStringLiteral("(the saving's stamp)")).toLatin1();
}

}  // namespace

class TestBoxResults : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterWaveformWindows();
        RegisterMeasurementWindows();
        RegisterTraceWindows();
    }
    void init()
    {
        setUpMainWindow(false);
        gInterfaceType = LinkKind::None;
    }
    void cleanup()
    {
        setDialogs(dlg.get());
        CloseWindowsTheRegistryOpened();
        tearDownMainWindow();
    }

    void theWindowShowsTheChosenFile_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < FileRows(); ++i)
            QTest::newRow(FileRow(i).name) << i;
    }
    void theWindowShowsTheChosenFile()
    {
        QFETCH(int, row);
        const filewindows::Row& r = FileRow(row);
        QTemporaryDir dir;
        const QString saved = dir.filePath(r.good);
        filewindows::freshWindowState();
        HeldDialogs choosers;

        // Save As: nothing written while the chooser is open.
        filewindows::Window first = r.make();
        first.fill();
        first.saveAs();
        QCOMPARE(choosers.open(), QString("save"));
        QVERIFY(!QFileInfo::exists(saved));
        choosers.choose(saved);
        QVERIFY(choosers.open().isEmpty());
        QVERIFY2(QFileInfo(saved).size() > 0, qPrintable(choosers.messages().join('\n')));
        // The program as it was saved (its boxes taken by their rule).
        const QMap<QString, QString> program = ProgramShown(first.widget.get());
        first = {};

        // Open in a fresh window: nothing taken while the chooser is open,
        // then the program the file holds.
        filewindows::freshWindowState();
        filewindows::Window second = r.make();
        const QMap<QString, QString> fresh = ProgramShown(second.widget.get());
        QVERIFY2(fresh != program, qPrintable("the fresh window shows the program already: the row proves nothing\n"
                                              + choosers.messages().join('\n')));
        second.open();
        QCOMPARE(choosers.open(), QString("open"));
        QVERIFY2(ProgramShown(second.widget.get()) == fresh,
                 qPrintable(Differences(fresh, ProgramShown(second.widget.get()))));
        choosers.choose(saved);
        QVERIFY(choosers.open().isEmpty());
        QVERIFY2(ProgramShown(second.widget.get()) == program,
                 qPrintable(Differences(program, ProgramShown(second.widget.get()))));

        // What the window took is what it saves again: the file it opened.
        const QString again = dir.filePath("again/" + QString(r.good));
        QDir().mkpath(QFileInfo(again).path());
        second.saveAs();
        QCOMPARE(choosers.open(), QString("save"));
        choosers.choose(again);
        // (A file that names itself names the file it is; one that stamps
        // the time of its saving was saved a second or so later.)
        QCOMPARE(WithoutSaveStamp(Bytes(again)),
                 WithoutSaveStamp(Bytes(saved).replace(saved.toUtf8(), again.toUtf8())));
    }

    void theWindowTakesTheAnswerOnceTheBoxHasClosed_data()
    {
        QTest::addColumn<QString>("row");
        for (const QString& r : answerUses().keys())
            QTest::newRow(qPrintable(r)) << r;
    }
    void theWindowTakesTheAnswerOnceTheBoxHasClosed()
    {
        QFETCH(QString, row);
        const AnswerUse u = answerUses().value(row);
        filewindows::freshWindowState();
        HeldDialogs boxes;
        boxes.holdBoxes = true;
        filewindows::Window w = u.make();
        w.fill();
        const auto shown = [&] {
            QMap<QString, QString> p = ProgramShown(w.widget.get());
            p.insert("register list", RegisterList(w.widget.get()));
            return p;
        };
        const QMap<QString, QString> filled = shown();
        const QString kind = u.answer ? QStringLiteral("input") : QStringLiteral("question");

        // Asked, then No (Cancel): nothing while the box is open, nothing after.
        u.ask(w);
        QCOMPARE(boxes.open(), kind);
        QVERIFY2(shown() == filled, qPrintable(Differences(filled, shown())));
        boxes.choose(std::nullopt);
        QVERIFY(boxes.open().isEmpty());
        QVERIFY2(shown() == filled, qPrintable(Differences(filled, shown())));

        // Asked again: nothing while it is open; the answer taken once it closes.
        u.ask(w);
        QCOMPARE(boxes.open(), kind);
        QVERIFY2(shown() == filled, qPrintable(Differences(filled, shown())));
        boxes.choose(u.answer ? u.answer : std::optional<QString>(QString()));
        QVERIFY(boxes.open().isEmpty());
        const QMap<QString, QString> after = shown();
        QVERIFY2(after != filled, qPrintable("still as before; told: " + boxes.messages().join('\n')));
        if (!u.shows.isEmpty())
            QVERIFY2(after.value("register list").split(", ").contains(u.shows), qPrintable(after.value("register list")));
    }

    // The main window's clip level with the output on asks first, the
    // voltage to drop to 0 V: the level stored (what a setup saved meanwhile
    // or a run read would take as the source's) stays the one in force while
    // the question is open and after No; Yes sends and stores it.
    void theClipLevelWaitsForItsQuestion()
    {
        gVivuOption = false;
        frmMain w;
        w.FormLoad({"Torvimo"});
        w.show();
        gOutputOn = RelayState::Closed;
        HeldDialogs boxes;
        boxes.holdBoxes = true;
        const int old = gPhaseSettings[0].ClipThd;
        const int other = old == 5 ? 6 : 5;
        const QStringList stored = snapshot::storedSourceState();

        for (const bool yes : {false, true}) {
            w.cmbClip[0]->setCurrentIndex(other);
            QCOMPARE(boxes.open(), QString("question"));
            QCOMPARE(gPhaseSettings[0].ClipThd, old);
            QCOMPARE(snapshot::storedSourceState(), stored);
            boxes.choose(yes ? std::optional<QString>(QString()) : std::nullopt);
            QVERIFY(boxes.open().isEmpty());
            QCOMPARE(gPhaseSettings[0].ClipThd, yes ? other : old);
            QCOMPARE(w.cmbClip[0]->currentIndex(), yes ? other : old);
        }
        QCOMPARE(gPhaseSettings[0].ACVolt, 0.0f);
        // Asked whether to end the program: the scripted answer, not a box.
        ScriptedDialogs answers;
        answers.answers = {false};
        setDialogs(&answers);
        w.FormQueryUnload();
    }

    // The MIL-STD-704 tables offered on a three-phase source whose angles
    // are not the standard ones: the angles stay as they are while the offer
    // is open and after No; Yes sets B and C to 240 and 120 degrees, and the
    // panel shows them, once it has closed.
    void thePhaseOfferActsOnceItHasClosed()
    {
        gVivuOption = false;
        frmMain w;
        w.FormLoad({"Torvimo"});
        w.show();
        gThreePhase = PhaseMode::Three;
        gOutputMode = OutputMode::Ac;
        gPhaseSettings[0].PhaseAngle = 0;
        gPhaseSettings[1].PhaseAngle = 100;
        gPhaseSettings[2].PhaseAngle = 200;
        const QString shownB = w.lblPhs[1]->text();
        HeldDialogs boxes;
        boxes.holdBoxes = true;
        const QStringList stored = snapshot::storedSourceState();

        for (const bool yes : {false, true}) {
            w.menuItem("mnuAMS704Tables")->trigger();
            QCOMPARE(boxes.open(), QString("question"));
            QCOMPARE(snapshot::storedSourceState(), stored);
            QCOMPARE(w.lblPhs[1]->text(), shownB);
            boxes.choose(yes ? std::optional<QString>(QString()) : std::nullopt);
            QVERIFY(boxes.open().isEmpty());
        }
        QCOMPARE(gPhaseSettings[1].PhaseAngle, 240.0f);
        QCOMPARE(gPhaseSettings[2].PhaseAngle, 120.0f);
        QCOMPARE(w.lblPhs[1]->text(), QString("240.0"));
        QCOMPARE(w.lblPhs[2]->text(), QString("120.0"));

        ScriptedDialogs answers;
        answers.answers = {false};
        setDialogs(&answers);
        w.FormQueryUnload();
    }

    // The bus monitor's Save: nothing written while the chooser is open; the
    // file then holds what the monitor shows as the chooser closes, a line
    // traced meanwhile too.
    void theSavedTraceIsWhatTheMonitorShows()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("trace.txt");
        HeldDialogs choosers;
        frmViewer* v = frmViewer::instance(true);
        for (const char* line : {"volt 120", "<-- 120.0", "meas:volt?", "<-- 119.9"})
            TraceLine(line);
        const QString before = v->lastFileName();
        v->mnuFSave_Click();
        QCOMPARE(choosers.open(), QString("save"));
        TraceLine("outp on");
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(v->lastFileName(), before);
        choosers.choose(file);
        QStringList shown;
        for (int i = 0; i < v->lstCommands()->count(); ++i)
            shown << v->lstCommands()->item(i)->text();
        QCOMPARE(shown.size(), 5);
        // After the heading's four lines.
        const QStringList saved = QString::fromUtf8(Bytes(file)).split("\r\n", Qt::SkipEmptyParts).mid(4);
        QCOMPARE(saved, shown);
        QCOMPARE(v->lastFileName(), file);
        v->close();
        BusTrace::instance().unload();
    }

};

QTEST_MAIN(TestBoxResults)
#include "tst_boxresults.moc"

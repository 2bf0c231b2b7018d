// Every way out at every line of a waveform download. A window that sends
// waveforms to the source in several lines (the register's definition, the
// error reads, the data message, the pause for the source's word on it)
// runs the download as a task of its own: its close box or the program's
// end (SIGTERM, the main window's close box) pressed in any of the
// download's waits stops it, and Escape (the windows are no dialogs) lets
// it run whole. After the press the source gets nothing more of it but the
// taking back of a register it defined, and then the window's own closing
// steps. The source is left as
// the window's close after a whole download leaves it, or with no register
// of the download's names left half defined and the program's catalog as
// before the download; the operator is told the download did not finish,
// and no handler runs on the window once it is closing.
//
// The downloads are those of the program's windows (the arbitrary waveform
// window's and the harmonic generator's transfer, the disk library's group
// transfer), over LAN with replies 100 ms late.
#include "AbortWaysCase.h"
#include "WayOutLines.h"
#include <core/InputHold.h>
#include <core/SourceState.h>
#include <core/UiHooks.h>
#include <core/WaveformCatalog.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <support/RegisteredWindowProbe.h>
#include <waveforms/WaveformFile.h>
#include <waveforms/frmArb.h>
#include <waveforms/frmHarmgen.h>
#include <waveforms/frmWaveLibrary.h>
#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <chrono>
#include <map>
#include <thread>

namespace {

// The replies come this late, as over a network.
constexpr int ReplyDelayMs = 100;

// A download of a window: the registered window, what starts the download
// in it (as its button's handler does, from the event loop), and the names
// it sends.
struct Download {
    QString label;
    QString window;
    QStringList names;
    std::function<void()> start;
    // The source holds a waveform of the download's name, which the
    // program lists, before it starts: the download replaces it.
    bool replaces = false;
};

QString g_libraryDir;

QList<Download> downloads()
{
    return {
        {QStringLiteral("arbitrary waveform transfer"), QStringLiteral("frmArb"), {QStringLiteral("DLARB")},
         [] {
             if (frmArb* w = frmArb::instance())
                 w->transferAs(QStringLiteral("DLARB"));
         }},
        {QStringLiteral("harmonic generator transfer"), QStringLiteral("frmHarmgen"), {QStringLiteral("DLHARM")},
         [] {
             if (frmHarmgen* w = frmHarmgen::instance())
                 w->transferAs(QStringLiteral("DLHARM"));
         }},
        {QStringLiteral("arbitrary waveform transfer over a listed one"), QStringLiteral("frmArb"),
         {QStringLiteral("DLARB")},
         [] {
             if (frmArb* w = frmArb::instance())
                 w->transferAs(QStringLiteral("DLARB"));
         },
         true},
        {QStringLiteral("library group transfer"), QStringLiteral("frmWaveLibrary"),
         {QStringLiteral("LIBA"), QStringLiteral("LIBB")},
         [] {
             if (frmWaveLibrary* w = frmWaveLibrary::instance())
                 w->cmdDownLoadGroup_Click();
         }},
    };
}

Download downloadNamed(const QString& label)
{
    for (const Download& d : downloads())
        if (d.label == label)
            return d;
    return {};
}

// The window's close box, Escape to the control with the focus, the
// program's end: SIGTERM to the program beside the window, or the main
// window's close box (the relay question answered No).
enum class DownloadWay { CloseBox, Escape, ProgramEnd, MainCloseBox };

QString wayName(DownloadWay w)
{
    switch (w) {
    case DownloadWay::CloseBox: return QStringLiteral("close box");
    case DownloadWay::Escape: return QStringLiteral("Escape");
    case DownloadWay::ProgramEnd: return QStringLiteral("SIGTERM");
    case DownloadWay::MainCloseBox: return QStringLiteral("main window's close box");
    }
    return {};
}

// The environment's name of a way: "close", "escape", "end".
QByteArray wayKey(DownloadWay w)
{
    switch (w) {
    case DownloadWay::CloseBox: return "close";
    case DownloadWay::Escape: return "escape";
    case DownloadWay::ProgramEnd: return "end";
    case DownloadWay::MainCloseBox: return "main";
    }
    return {};
}

// The source's state a way out leaves: outputs and lists, and the user
// waveforms (a register defined and not filled shows as such).
struct DownloadEnd {
    SourceEnd source;
    QStringList waveforms;
    bool operator==(const DownloadEnd&) const = default;
    static DownloadEnd of(const EmulatedSource::State& s)
    {
        DownloadEnd e;
        e.source = SourceEnd::of(s);
        for (const auto& w : s.waveforms)
            e.waveforms << w.name.toUpper() + (w.points.isEmpty() ? " (empty)" : "");
        e.waveforms.sort();
        return e;
    }
    QString text() const { return source.text() + "\nwaveforms: " + waveforms.join(", "); }
};

struct DownloadSeen {
    bool shown = false;
    bool pressed = false;
    bool returned = false;          // the download's handler came back
    QStringList download;           // the download's lines (reference)
    QStringList log;                // every line from the download's start
    QStringList after;              // from the press (reference: the close) on
    QStringList told;               // boxes and the status text from the press on
    QStringList catalogBefore, catalogAfter;  // the program's waveform names
    QStringList windowsLeft;
    bool closed = false;            // the window went
    bool programEnded = false;
    DownloadEnd end;
};

QStringList catalog()
{
    QStringList out;
    for (const QString& n : gWaveformNames)
        out << n;
    return out;
}

// Lets the lines the program sent before the press reach the emulated
// source (its own thread) while the program stands still in the press, so
// that what the source receives from the mark on is the program's answer
// to the press alone.
void markSettled(AbortBench& b)
{
    qsizetype n = -1;
    for (int i = 0; i < 40 && b.src().log().size() != n; ++i) {
        n = b.src().log().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    b.mark();
}

// Opens the download's window, starts the download and, with `stage` >= 0,
// leaves `way` once the source has received `stage` lines of it (in the
// wait that follows); with `stage` < 0 lets the download end and then
// closes the window by its close box (the reference).
DownloadSeen downloadAndLeave(const QString& label, DownloadWay way, int stage)
{
    const Download d = downloadNamed(label);
    DownloadSeen seen;
    gProgramWay.reset();
    if (way == DownloadWay::ProgramEnd && stage >= 0)
        gProgramWay = Way::Signal;
    if (way == DownloadWay::MainCloseBox && stage >= 0)
        gProgramWay = Way::CloseBox;
    const QSet<QWidget*> before = ShownWindows();
    {
        AbortBench b(ReplyDelayMs);
        if (!b.connected) {
            gProgramWay.reset();
            return seen;
        }
        SetOutputForEveryWindow();
        gOptions[Option::Advanced] = true;
        gWaveLibDir = g_libraryDir;
        ClearWaveformNames(0, WaveformSlots - 1);
        gWaveformLast = 12;
        OpenRegisteredWindow(d.window);
        QPointer<QWidget> window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow() && !before.contains(w) &&
                (!b.program || w != b.program->mainWindow()))
                window = w;
        seen.shown = window != nullptr;
        if (!window) {
            gProgramWay.reset();
            return seen;
        }
        if (d.replaces) {
            b.src().withState([&d](EmulatedSource::State& s) {
                s.waveforms.append({d.names.first(), QList<double>(wavefile::LastIndex + 1, 0.25)});
            });
            if (std::find(gWaveformNames.begin(), gWaveformNames.end(), d.names.first()) == gWaveformNames.end())
                gWaveformNames[3] = d.names.first();
        }
        b.settledLog();
        b.src().clearLog();
        b.dlg().shown.clear();
        ui::SetStatusText(1, QString());
        seen.catalogBefore = catalog();
        bool started = false;
        // Looks at each event pass of the download, and presses.
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!started || seen.pressed || stage < 0 || seen.returned || !window)
                return;
            if (b.src().log().size() < stage)
                return;
            seen.pressed = true;
            if (way == DownloadWay::ProgramEnd) {
                // The press is the program's taking in of the signal.
                b.program->onReceived([&b] { markSettled(b); });
                b.program->raiseSignal();
                return;
            }
            markSettled(b);
            if (way == DownloadWay::MainCloseBox) {
                b.dlg().answers = {false};
                PressCloseBox(b.program->mainWindow());
            } else if (way == DownloadWay::Escape) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == window ? focus : window.data(), Qt::Key_Escape);
            } else {
                PressCloseBox(window);
            }
        });
        poll.start();
        QTimer::singleShot(0, [&] {
            started = true;
            d.start();
            seen.returned = true;
        });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && !seen.returned)
            QTest::qWait(5);
        poll.stop();
        if (stage < 0) {
            seen.download = b.settledLog();
            seen.pressed = true;
            b.mark();
            if (window)
                PressCloseBox(window);
        }
        // The window goes once the download has unwound (Escape closes a
        // dialog only: another window stays, and the case ends once what is
        // on its way has arrived).
        t.restart();
        while (way != DownloadWay::Escape && t.elapsed() < 10000 && window && window->isVisible() &&
               !(b.program && b.program->isShutDown()))
            QTest::qWait(10);
        seen.closed = !window || !window->isVisible();
        AbortSeen ended;
        b.end(ended);
        seen.after = ended.after;
        seen.told = ended.boxes;
        if (!ui::StatusText(1).isEmpty())
            seen.told << ui::StatusText(1);
        seen.log = b.src().log();
        seen.programEnded = ended.programEnded;
        seen.end = DownloadEnd::of(b.src().state());
        seen.catalogAfter = catalog();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && (!b.program || w != b.program->mainWindow()))
                seen.windowsLeft << w->windowTitle();
    }
    gProgramWay.reset();
    TakeAwayWindowsLeft(before);
    SetProgramEnd(ProgramEnd::Running);
    return seen;
}

const DownloadSeen& reference(const QString& label)
{
    static std::map<QString, DownloadSeen> refs;
    if (!refs.contains(label))
        refs[label] = downloadAndLeave(label, DownloadWay::CloseBox, -1);
    return refs.at(label);
}

bool wayWanted(DownloadWay w)
{
    const QByteArray way = qgetenv("TORVIMO_DOWNLOAD_WAYS");
    return way.isEmpty() || way.split(',').contains(wayKey(w));
}

}  // namespace

class TestDownloadWays : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TORVIMO_DATA_DIR", m_dir.path().toLocal8Bit());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
        // The library folder: two waveform files, one group.
        QVERIFY(QDir().mkpath(m_dir.filePath("library")));
        g_libraryDir = m_dir.filePath("library");
        std::array<float, wavefile::LastIndex + 1> points{};
        for (int i = 0; i <= wavefile::LastIndex; ++i)
            points[size_t(i)] = float(std::sin(i * 2 * M_PI / (wavefile::LastIndex + 1)));
        for (const QString& n : {QStringLiteral("LIBA"), QStringLiteral("LIBB")})
            QVERIFY(wavefile::Write(g_libraryDir + "/" + n + ".abw", points.data()).isEmpty());
    }

    // Each download × its window's close box and the program's end, pressed
    // as the download starts and in the wait after each of its lines.
    void nothingOfADownloadAfterAWayOut_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<DownloadWay>("way");
        QTest::addColumn<int>("stage");
        const QByteArray only = qgetenv("TORVIMO_DOWNLOAD");
        for (const Download& d : downloads()) {
            if (!only.isEmpty() && d.label != QString::fromLatin1(only))
                continue;
            const DownloadSeen& ref = reference(d.label);
            for (DownloadWay way : {DownloadWay::CloseBox, DownloadWay::Escape, DownloadWay::ProgramEnd, DownloadWay::MainCloseBox}) {
                if (!wayWanted(way))
                    continue;
                for (int stage = 0; stage < std::max<qsizetype>(1, ref.download.size()); ++stage)
                    QTest::addRow("%s, %s, %s", qPrintable(d.label), qPrintable(wayName(way)),
                                  qPrintable(stage == 0 ? QStringLiteral("as it starts")
                                                        : "after " + Shortened({ref.download.at(stage - 1)}).first()))
                        << d.label << way << stage;
            }
        }
    }
    void nothingOfADownloadAfterAWayOut()
    {
        QFETCH(QString, download);
        QFETCH(DownloadWay, way);
        QFETCH(int, stage);
        const DownloadSeen& ref = reference(download);
        QVERIFY2(!ref.download.filter(QRegularExpression("^trac:data ")).isEmpty(), "the reference sent no waveform");
        const DownloadSeen seen = downloadAndLeave(download, way, stage);
        const QString what = "past the download:\n" + Shortened(PastTheReference(seen.log, ref.download)).join('\n') +
                             "\nafter the press:\n" + Shortened(seen.after).join('\n') +
                             "\nthe close after a whole download:\n" + Shortened(ref.after).join('\n');
        if (qEnvironmentVariableIsSet("TORVIMO_DOWNLOAD_TRACE"))
            qDebug().noquote() << what << "\nend:" << seen.end.text() << "\nlog:" << Shortened(seen.log).join(" | ");
        QVERIFY2(seen.shown, "the window did not come up");
        QVERIFY2(seen.pressed, qPrintable("no press came during the download\n" + what));
        QVERIFY2(seen.returned, "the download's handler did not come back");
        if (way == DownloadWay::Escape && !seen.closed) {
            // Escape closes none but a dialog: the download is no way out
            // of it either, and runs whole.
            QVERIFY2(PastTheReference(seen.log, ref.download).isEmpty() && seen.log.size() == ref.download.size(),
                     qPrintable("not the whole download\n" + what));
            QVERIFY2(seen.end == ref.end, qPrintable("the source was left\n" + seen.end.text() + "\nnot as\n" +
                                                     ref.end.text() + "\n" + what));
            QCOMPARE(seen.catalogAfter, ref.catalogAfter);
            return;
        }
        QVERIFY2(seen.windowsLeft.isEmpty(), qPrintable("still shown: " + seen.windowsLeft.join(", ") + "\n" + what));
        // From the press on: the taking back of a register the download
        // defined, and the window's closing steps (the program's end: the
        // shut-down's lines).
        const Download d = downloadNamed(download);
        const bool programEnds = way == DownloadWay::ProgramEnd || way == DownloadWay::MainCloseBox;
        QStringList allowed = programEnds
                                  ? QStringList{"abort", "sens:swe:tint min", "OUTP?", "outp 0", "*cls", "syst:loc"}
                                  : ref.after;
        for (const QString& n : d.names)
            allowed << "trac:del " + n;
        const QStringList extra = NotAmong(seen.after, allowed);
        QVERIFY2(extra.isEmpty(), qPrintable("not the window's closing steps: " + Shortened(extra).join(", ") + "\n" + what));
        if (programEnds)
            QVERIFY2(seen.programEnded, qPrintable("the shut-down did not end\n" + what));
        // A waveform the program listed before the download is the
        // operator's: a stopped download leaves it in the source, filled.
        if (d.replaces)
            QVERIFY2(seen.end.waveforms.contains(d.names.first()),
                     qPrintable("the listed waveform " + d.names.first() + " was taken away\n" + seen.end.text() +
                                "\n" + what));
        if (seen.end == ref.end && seen.catalogAfter == ref.catalogAfter)
            return;
        // Not the whole download's end: no register of it left half
        // defined, the program's catalog as before, and the operator told.
        for (const QString& n : d.names)
            QVERIFY2(!seen.end.waveforms.contains(n + " (empty)"),
                     qPrintable(n + " left half defined in the source\n" + seen.end.text() + "\n" + what));
        QVERIFY2(seen.end.source == ref.end.source,
                 qPrintable("the source was left\n" + seen.end.text() + "\nnot as\n" + ref.end.text() + "\n" + what));
        QCOMPARE(seen.catalogAfter, seen.catalogBefore);
        if (!programEnds) {
            bool told = false;
            for (const QString& t : seen.told)
                told = told || t.contains("did not finish");
            QVERIFY2(told, qPrintable("the operator was not told: " + seen.told.join(" | ") + "\n" + what));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDownloadWays)
#include "tst_downloadways.moc"

// Every window that opens a dialog of ours (or a file chooser) and uses what
// the operator chose in it, through the dialogs the operator gets: a value
// changed in the dialog, the dialog closed as the operator closes it (OK
// where it has one), and the window shows the new value once the dialog has
// closed, not before. The dialog way returns at once, so a window that acted
// on the line after opening it would show the old value for good.
//
// Every window with a file of its own the same way through its choosers:
// Save As writes nothing while the chooser is open and, once it has closed,
// the file read back into a fresh window shows what the saving window
// showed; Open takes nothing while the chooser is open and then shows the
// file's content, and what the window saves again from what it took is the
// file it opened.
#include "FileWindows.h"
#include "compliance/tables/TableTestHelpers.h"
#include <calibration/CalibrationWindows.h>
#include <calibration/frmOcjrs.h>
#include <core/Gates.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/BusTrace.h>
#include <core/SourceState.h>
#include <core/ui/frmViewer.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmModels.h>
#include <core/ui/frmSetup.h>
#include <mainwindow/frmMain.h>
#include <support/ScriptedDialogs.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmLogger.h>
#include <measurement/frmMeas.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWaveSetup.h>
#include <platform/Dialogs.h>
#include <waveforms/ScopeSetup.h>
#include <waveforms/frmArb.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmHarmgen.h>
#include <waveforms/WaveformRegisters.h>
#include <waveforms/frmLibrary.h>
#include <core/ui/frmInter.h>
#include <mainwindow/frmConfig.h>
#include <support/TcpEmulator.h>
#include <platform/PlotView.h>
#include <support/MainWindowFixture.h>
#include <support/ProgramSnapshot.h>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One window that uses a dialog's result: how it is made and opens the
// dialog, what the operator changes there and how he closes it, and what
// the window shows of it.
struct DialogUse {
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&)> open;
    std::function<void(QDialog&)> change;
    std::function<void(QDialog&)> close;
    std::function<QString(QWidget&)> shown;
    // How the window goes at the end (closed, when empty).
    std::function<void(QWidget&)> end;
    QString changed;  // what `shown` ends with once the dialog has closed (empty: other than before)
};

QString PlotState(PlotView* p)
{
    if (!p)
        return QStringLiteral("no graph");
    return QStringLiteral("grid %1, %2 scale")
        .arg(int(p->grid()))
        .arg(p->isFixedScale(PlotView::ValueAxis::Left) ? "fixed" : "auto");
}

template <typename D>
D& As(QDialog& d)
{
    auto* typed = qobject_cast<D*>(&d);
    if (!typed)
        qFatal("the dialog that opened is a %s", d.metaObject()->className());
    return *typed;
}

void CloseBox(QDialog& d) { d.close(); }

// What the dialog still open says (a box telling why the dialog stayed open).
QString OpenDialogText()
{
    QWidget* open = QApplication::activeModalWidget();
    if (!open)
        return {};
    QStringList texts{QString::fromLatin1(open->metaObject()->className()), open->windowTitle()};
    for (auto* l : open->findChildren<QLabel*>())
        texts << l->text();
    return texts.join(" | ");
}

// The measurement area's display settings (its "Settings" button), as the
// firmware and test-table windows share them: the waveform graphs' scale on
// the waveform tab (1), the spectra's grid on the spectrum tab (2).
void DisplaySettingsOfTab(DialogUse& u, int tab)
{
    u.open = [](QWidget& w) { w.findChild<QPushButton*>("cmdDispSettings")->click(); };
    u.close = CloseBox;
    if (tab == 1) {
        u.change = [](QDialog& d) {
            auto& s = As<WaveformGraphSetup>(d);
            s.optScale[1]->click();
            s.txtScale[0]->setText("300");
        };
        u.shown = [](QWidget& w) { return PlotState(w.findChild<PlotView*>("pegoCurrent(0)")); };
    } else {
        u.change = [](QDialog& d) { As<frmSetup>(d).cmbGrid->setCurrentIndex(int(PlotView::Grid::None)); };
        u.shown = [](QWidget& w) { return PlotState(w.findChild<PlotView*>("pegoSpectrum(0)")); };
    }
}

// A graph of the advanced firmware window's measurement area after its
// display settings (neither dialog has OK: they close with the close box).
DialogUse Ms704Settings(int tab)
{
    DialogUse u;
    u.make = [tab] {
        gOptions[Option::Advanced] = true;
        auto w = std::make_unique<frmMS704>();
        w->ms().limitsPath =
            QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("MS704_Distortion_Limits.ini");
        w->show();
        w->findChild<QTabBar*>("tabLoadMeas")->setCurrentIndex(tab);
        return std::unique_ptr<QWidget>(std::move(w));
    };
    DisplaySettingsOfTab(u, tab);
    return u;
}

// The same two settings in a test-table window's measurement tab.
DialogUse TableSettings(int tab)
{
    DialogUse u;
    u.make = [tab] {
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Three;
        gFrequency = 400;
        gOptions[Option::Advanced] = true;
        gWaveAcqPeriod = 10.4f;
        static QTemporaryDir lib;
        auto w = std::make_unique<frmTestTables>(tables::B787(), lib.path(), nullptr, 1);
        w->show();
        w->findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        w->findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(tab);
        return std::unique_ptr<QWidget>(std::move(w));
    };
    DisplaySettingsOfTab(u, tab);
    return u;
}

// The harmonic window's graph setup, a spectrum read from a file shown.
DialogUse HarmonicGraphSetup()
{
    DialogUse u;
    u.make = [] {
        auto w = std::make_unique<frmHMeas>();
        w->show();
        {
            ScriptedDialogs chooser;
            chooser.files.push_back(QFINDTESTDATA("../measurement/fixtures/current_b.hmd"));
            w->mnuFOpen_Click();
        }
        setDialogs(nullptr);
        return std::unique_ptr<QWidget>(std::move(w));
    };
    u.open = [](QWidget& w) { static_cast<frmHMeas&>(w).mnuGraphSetup->trigger(); };
    u.change = [](QDialog& d) { As<frmSetup>(d).cmbGrid->setCurrentIndex(int(PlotView::Grid::None)); };
    u.close = CloseBox;
    u.shown = [](QWidget& w) { return PlotState(static_cast<frmHMeas&>(w).Pego1); };
    return u;
}

// The waveform window's trace setup, closed with its "Close".
DialogUse TraceSetupRow()
{
    DialogUse u;
    u.make = [] {
        gOutputMode = OutputMode::Ac;
        auto w = std::make_unique<frmTMeas>();
        w->show();
        return std::unique_ptr<QWidget>(std::move(w));
    };
    u.open = [](QWidget& w) { static_cast<frmTMeas&>(w).OpenTraceSetup(); };
    u.change = [](QDialog& d) {
        auto& s = As<frmWaveStp>(d);
        s.optScale[1]->click();
        s.txtScale[0]->setText("300");
    };
    u.close = [](QDialog& d) { As<frmWaveStp>(d).cmdOk->click(); };
    u.shown = [](QWidget& w) { return PlotState(static_cast<frmTMeas&>(w).Pego1); };
    return u;
}

// The measurement window's log settings, closed with "Close": the log file
// the window names.
DialogUse LogSettings(const QString& file)
{
    DialogUse u;
    u.make = [] {
        auto w = std::make_unique<frmMeas>();
        w->show();
        return std::unique_ptr<QWidget>(std::move(w));
    };
    u.open = [](QWidget& w) { static_cast<frmMeas&>(w).cmdLogFileSelect->click(); };
    u.change = [file](QDialog& d) { As<frmLogger>(d).txtLog[0]->setText(file); };
    u.close = [](QDialog& d) { As<frmLogger>(d).cmdOk->click(); };
    u.shown = [](QWidget& w) { return static_cast<frmMeas&>(w).lblLog->text(); };
    u.changed = "/" + QFileInfo(file).fileName();
    return u;
}

// The log settings' Browse: the file chosen shows in the log's file box.
DialogUse LogBrowse(const QString& file)
{
    DialogUse u;
    u.make = [file] {
        // A log that goes on in a file already there (a chooser that opens
        // a file asks for one that exists).
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        auto w = std::make_unique<frmLogger>();
        w->show();
        return std::unique_ptr<QWidget>(std::move(w));
    };
    u.open = [](QWidget& w) { static_cast<frmLogger&>(w).cmdBrowse[0]->click(); };
    u.change = [file](QDialog& d) { As<QFileDialog>(d).selectFile(file); };
    u.close = [](QDialog& d) { d.accept(); };
    u.shown = [](QWidget& w) { return QDir::fromNativeSeparators(static_cast<frmLogger&>(w).txtLog[0]->text()); };
    u.changed = file;
    return u;
}

// The arbitrary waveform window's scope model: a model the window can
// upload from enables its upload.
DialogUse ScopeModel()
{
    DialogUse u;
    u.make = [] {
        gScopeModel = scope::SettingOf(scope::Model::None);
        gScopeAddress = 7;
        gGpibAddress = 5;
        gOptions[Option::Advanced] = true;
        frmArb* w = frmArb::open();
        w->show();
        return std::unique_ptr<QWidget>(w);
    };
    u.open = [](QWidget& w) { static_cast<frmArb&>(w).cmdDSOSetup->click(); };
    u.change = [](QDialog& d) { As<frmDSOmdl>(d).optDSO[size_t(scope::SettingOf(scope::Model::Hp54600))]->setChecked(true); };
    u.close = [](QDialog& d) { As<frmDSOmdl>(d).cmdOk->click(); };
    u.shown = [](QWidget& w) {
        return QString(static_cast<frmArb&>(w).cmdDSO->isEnabled() ? "upload enabled" : "upload disabled");
    };
    u.changed = QStringLiteral("upload enabled");
    return u;
}

// The arbitrary waveform window's preview: its RMS title and the first
// points it draws.
QString ArbPreview(QWidget& w)
{
    PlotView* p = static_cast<frmArb&>(w).Pego1;
    QStringList points;
    for (double v : p->seriesValues(0).mid(0, 300))
        points << QString::number(v, 'g', 4);
    return p->title() + " | " + points.join(' ');
}

// A dialog of the arbitrary waveform window that writes the waveform's
// points on its "Close": the preview shows them once it has closed.
DialogUse ArbDialog(std::function<void(frmArb&)> open, std::function<void(QDialog&)> change,
                    std::function<void(QDialog&)> close)
{
    DialogUse u;
    u.make = [] {
        gOptions[Option::Advanced] = true;
        gAcVoltLimitHigh = 300;
        gAcVoltLimitLow = 150;
        frmArb* w = frmArb::open();
        w->show();
        return std::unique_ptr<QWidget>(w);
    };
    u.open = [open](QWidget& w) { open(static_cast<frmArb&>(w)); };
    u.change = std::move(change);
    u.close = std::move(close);
    u.shown = ArbPreview;
    return u;
}

DialogUse PointEditor()
{
    return ArbDialog([](frmArb& w) { w.cmdEdit->click(); },
                     [](QDialog& d) {
                         // The first 300 of the 1024 points at 100 V.
                         for (int r = 0; r < 300; ++r)
                             As<frmEdit>(d).setCellText(r, "100");
                     },
                     [](QDialog& d) { As<frmEdit>(d).cmdOk->click(); });
}

DialogUse FunctionLibrary()
{
    return ArbDialog([](frmArb& w) { w.cmdLibrary->click(); },
                     [](QDialog& d) {
                         // A square wave in place of the sine the window starts with.
                         As<frmLibrary>(d).optStd[1]->click();
                     },
                     [](QDialog& d) { As<frmLibrary>(d).cmdOk->click(); });
}

// The main window on the simulated source, its dialogs from the menus.
DialogUse MainWindowDialog(const char* item, std::function<void(QDialog&)> change,
                           std::function<QString(frmMain&)> shown)
{
    DialogUse u;
    u.make = [] {
        gVivuOption = false;
        auto w = std::make_unique<frmMain>();
        w->FormLoad({"Torvimo"});
        w->show();
        return std::unique_ptr<QWidget>(std::move(w));
    };
    u.open = [item](QWidget& w) { static_cast<frmMain&>(w).menuItem(item)->trigger(); };
    u.change = std::move(change);
    u.close = CloseBox;
    u.shown = [shown](QWidget& w) { return shown(static_cast<frmMain&>(w)); };
    u.end = [](QWidget& w) {
        // Asked whether to end the program: the scripted answer, not a box.
        ScriptedDialogs answers;
        answers.answers = {false};
        setDialogs(&answers);
        static_cast<frmMain&>(w).FormQueryUnload();
        setDialogs(nullptr);
    };
    return u;
}

// The configuration dialog's allowed modes: the main window's mode choices
// enabled as they allow.
DialogUse Configuration()
{
    DialogUse u = MainWindowDialog(
        "mnuSConf",
        [](QDialog& d) {
            QCheckBox* dc = As<frmConfig>(d).chkAllowMode[1];
            dc->setChecked(!dc->isChecked());
        },
        [](frmMain& w) {
            QStringList modes;
            for (QRadioButton* m : w.optMode)
                modes << m->text() + (m->isEnabled() ? " allowed" : " not allowed");
            return modes.join(", ");
        });
    u.close = [](QDialog& d) { As<frmConfig>(d).cmdOk->click(); };
    return u;
}

// The interface dialog, from the simulation to the emulated source on the
// network: the main window names the link and no longer says it simulates.
DialogUse Interface()
{
    struct Lan {
        EmulatedSource source;
        TcpEmulator tcp{source};
    };
    auto lan = std::make_shared<std::unique_ptr<Lan>>();
    DialogUse u = MainWindowDialog(
        "mnuSInter",
        [lan](QDialog& d) {
            *lan = std::make_unique<Lan>();
            const quint16 port = (*lan)->tcp.start();
            auto& i = As<frmInter>(d);
            i.optType(3)->click();
            i.txtIPaddress()->setText("127.0.0.1");
            i.txtIPPort()->setText(QString::number(port));
            i.cmdVerify()->click();
        },
        [](frmMain& w) {
            return w.statusPanelText(5) + (w.simulationLabelVisible() ? ", simulating" : ", on a link");
        });
    u.close = [](QDialog& d) { As<frmInter>(d).cmdOk()->click(); };
    u.changed = QStringLiteral("IP# 127.0.0.1, on a link");
    const auto end = u.end;
    u.end = [lan, end](QWidget& w) {
        end(w);
        lan->reset();
    };
    return u;
}

// The choosers held open as the operator leaves them open while he looks
// for the file: the window's request waits until the test chooses. With
// `holdBoxes`, the questions and input boxes wait for the test's answer too
// (otherwise they answer at once, as scripted).
class HeldChoosers : public ScriptedDialogs {
public:
    bool holdBoxes = false;

    void openFileName(const FileDialogOptions& o, TextChosen done) override { hold("open", o, std::move(done)); }
    void saveFileName(const FileDialogOptions& o, TextChosen done) override { hold("save", o, std::move(done)); }
    void askYesNo(const QString& text, const QString& caption, MsgIcon icon, bool defaultNo, Answered done) override
    {
        if (!holdBoxes) {
            ScriptedDialogs::askYesNo(text, caption, icon, defaultNo, std::move(done));
            return;
        }
        shown.append({"question", text, caption, icon, {}, {}});
        m_kind = QStringLiteral("question");
        m_done = [done = std::move(done)](std::optional<QString> a) { done(a.has_value()); };
    }
    void inputBox(const QString& prompt, const QString& title, const QString& proposed, bool masked,
                  TextChosen done) override
    {
        if (!holdBoxes) {
            ScriptedDialogs::inputBox(prompt, title, proposed, masked, std::move(done));
            return;
        }
        shown.append({"input", prompt, title, MsgIcon::None, {}, proposed});
        m_kind = QStringLiteral("input");
        m_done = std::move(done);
    }
    // The kind of the box open ("open", "save", "question", "input"), empty
    // when none is.
    QString open() const { return m_done ? m_kind : QString(); }
    // The operator picks `file` (a text typed, Yes) and the box closes;
    // nullopt: Cancel (No).
    void choose(const std::optional<QString>& file)
    {
        TextChosen done = std::move(m_done);
        m_done = nullptr;
        done(file);
    }

private:
    void hold(const char* kind, const FileDialogOptions& o, TextChosen done)
    {
        shown.append({kind, o.title, QString(), MsgIcon::None, o, {}});
        m_kind = QString::fromLatin1(kind);
        m_done = std::move(done);
    }
    QString m_kind;
    TextChosen m_done;
};

// What a window shows of its program: every value its widgets hold (texts,
// numbers in labels, checks, choices, grid cells, list lines), but status
// lines and what names the file (`named`; a graph's title may: a graph
// counts by its points); a label's words (times to come, captions naming
// the file) are left out;
// and the stored source values, which the steady-state
// setup shows on the main window's panel. A number counts by its value:
// "0.50" typed is the 0.5 a file gives back.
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

// The operator's pick in a chooser the window holds open, there and then.
void ChooseNow(const QString& file)
{
    if (auto* held = dynamic_cast<HeldChoosers*>(&dialogs()); held && !held->open().isEmpty())
        held->choose(file);
}

// A window the program keeps one of: gone with the row's last hold, unless
// it went by itself.
template <class W> std::shared_ptr<W> OneWindow(W* w)
{
    return std::shared_ptr<W>(w, [kept = QPointer<W>(w)](W*) { delete kept.data(); });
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
             std::shared_ptr<frmArb> w = OneWindow(frmArb::open());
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
         {}, {}, false},
        {"harmonic table", "good.hwv",
         [] {
             gAcVoltLimitHigh = 300;
             gAcVoltLimitLow = 150;
             std::shared_ptr<frmHarmgen> w = OneWindow(frmHarmgen::open());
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
         {}, {}, false},
        {"harmonic data", "good.hmd",
         [] {
             auto w = std::make_shared<frmHMeas>();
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
         {}, {}, false},
        {"waveform data", "good.wfd",
         [] {
             // The file holds the traces of three phases.
             gOutputMode = OutputMode::Ac;
             gThreePhase = PhaseMode::Three;
             auto w = std::make_shared<frmTMeas>();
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
         {}, {}, false},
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
        if (r.hasNew && !newAsksNothing.contains(QLatin1String(r.name)))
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

// A test or calibration window the main window opens (modal, as a dialog):
// the run there leaves the source at other settings, and the main window
// reads them again once the window has closed. The main window is on the
// emulated source over the network, at the DO-160 test's nominal 115 V
// 400 Hz. `is` fails the test when the dialog that opened is another.
DialogUse LinkedMainWindowDialog(const char* item, std::function<void(QDialog&)> is,
                                 std::function<void()> beforeOpen = {})
{
    struct Lan {
        EmulatedSource source;
        TcpEmulator tcp{source};
    };
    auto lan = std::make_shared<std::unique_ptr<Lan>>();
    DialogUse u = MainWindowDialog(item, {}, [](frmMain& w) {
        return "frequency " + w.txtFreq->text();
    });
    const auto make = u.make;
    u.make = [lan, make] {
        *lan = std::make_unique<Lan>();
        (*lan)->source.withState([](EmulatedSource::State& s) {
            s.out.frequency = 400;
            s.out.phases[0].acVolt = 115;
        });
        const quint16 port = (*lan)->tcp.start();
        std::unique_ptr<QWidget> w = make();
        static_cast<frmMain&>(*w).menuItem("mnuSInter")->trigger();
        auto* i = qobject_cast<frmInter*>(QApplication::activeModalWidget());
        if (!i)
            qFatal("no interface dialog");
        i->optType(3)->click();
        i->txtIPaddress()->setText("127.0.0.1");
        i->txtIPPort()->setText(QString::number(port));
        i->cmdVerify()->click();
        i->cmdOk()->click();
        if (!QTest::qWaitFor([] { return !gConfigBusy && !QApplication::activeModalWidget(); }, 20000))
            qFatal("the interface dialog did not close");
        return w;
    };
    // What the test left at the source.
    if (beforeOpen) {
        const auto open = u.open;
        u.open = [open, beforeOpen](QWidget& w) {
            beforeOpen();
            open(w);
        };
    }
    u.change = [lan, is](QDialog& d) {
        is(d);
        (*lan)->source.withState([](EmulatedSource::State& s) { s.out.frequency = 360; });
    };
    u.changed = QStringLiteral("frequency 360.0");
    const auto end = u.end;
    u.end = [lan, end](QWidget& w) {
        end(w);
        lan->reset();
    };
    return u;
}

}  // namespace

class TestDialogResults : public QObject, MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterMeasurementWindows();
        RegisterFirmwareTestWindows();
        RegisterCalibrationWindows();
    }
    void init()
    {
        setUpMainWindow(false);
        setDialogs(nullptr);  // Qt's own dialogs, as the operator gets them
        gInterfaceType = LinkKind::None;
        gGraphSettings.Grid = 0;
        gWaveSettings.Grid = 0;
        gWaveSettings.YScale = {};
        gGraphSettings.YScale = {};
        gLogSettings[0] = LogSettingRec();
        gLogSettings[0].FileName = m_dir.filePath("first.txt");
        gLogSettings[1] = LogSettingRec();
        gLogSettings[1].FileName = m_dir.filePath("harmonics.txt");
    }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        setDialogs(dlg.get());
        tearDownMainWindow();
    }

    void theWindowShowsTheClosedDialogsValue_data()
    {
        QTest::addColumn<QString>("row");
        for (const QString& r : uses().keys())
            QTest::newRow(qPrintable(r)) << r;
    }
    void theWindowShowsTheClosedDialogsValue()
    {
        QFETCH(QString, row);
        DialogUse u = uses().value(row);
        std::unique_ptr<QWidget> w = u.make();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString before = u.shown(*w);
        QVERIFY(!before.isEmpty());

        u.open(*w);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) && d != w.get());
        const QPointer<QDialog> open = d;
        u.change(*d);
        // Still open: the window as it was.
        QCoreApplication::processEvents();
        QCOMPARE(u.shown(*w), before);
        u.close(*d);
        QTRY_VERIFY2(!open || !open->isVisible(), qPrintable(OpenDialogText()));
        QCoreApplication::processEvents();
        const QString after = u.shown(*w);
        if (u.changed.isEmpty())
            QVERIFY2(after != before, qPrintable("still " + after));
        else
            QVERIFY2(after.endsWith(u.changed), qPrintable(after));
        if (u.end)
            u.end(*w);
        else
            w->close();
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
        HeldChoosers choosers;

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
        // (A file that names itself names the file it is.)
        QCOMPARE(Bytes(again), Bytes(saved).replace(saved.toUtf8(), again.toUtf8()));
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
        HeldChoosers boxes;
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
        DialogUse main = MainWindowDialog("mnuSModel", {}, {});
        std::unique_ptr<QWidget> made = main.make();
        auto& w = static_cast<frmMain&>(*made);
        gOutputOn = RelayState::Closed;
        HeldChoosers boxes;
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
        main.end(w);
    }

    // The bus monitor's Save: nothing written while the chooser is open; the
    // file then holds what the monitor shows as the chooser closes, a line
    // traced meanwhile too.
    void theSavedTraceIsWhatTheMonitorShows()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("trace.txt");
        HeldChoosers choosers;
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

private:
    QMap<QString, DialogUse> uses()
    {
        QMap<QString, DialogUse> out;
        out.insert("firmware window, waveform graph settings", Ms704Settings(1));
        out.insert("firmware window, spectrum display settings", Ms704Settings(2));
        out.insert("test-table window, waveform graph settings", TableSettings(1));
        out.insert("test-table window, spectrum display settings", TableSettings(2));
        out.insert("waveform window, trace setup", TraceSetupRow());
        out.insert("measurement window, log settings", LogSettings(m_dir.filePath("second.txt")));
        out.insert("main window, program settings",
                   MainWindowDialog(
                       "mnuOGuiSettings", [](QDialog& d) { As<frmGuiSettings>(d).chkVivuOption->setChecked(true); },
                       [](frmMain& w) { return QString(w.fraVivu->isVisibleTo(&w) ? "VIVU shown" : "VIVU hidden"); }));
        out.insert("main window, model",
                   MainWindowDialog(
                       "mnuSModel", [](QDialog& d) { As<frmModels>(d).optModel[0]->setChecked(true); },
                       [](frmMain& w) { return w.windowTitle(); }));
        out.insert("arbitrary waveform window, scope model", ScopeModel());
        out.insert("harmonic window, graph setup", HarmonicGraphSetup());
        out.insert("log settings, file chooser", LogBrowse(m_dir.filePath("chosen.txt")));
        out.insert("main window, configuration", Configuration());
        out.insert("main window, interface", Interface());
        out.insert("main window, DO-160 test window",
                   LinkedMainWindowDialog("mnuADO160RevD", [](QDialog& d) { As<frmRTCA>(d); }));
        // Its password asked first (the service's box, answered at once).
        out.insert("main window, output calibration window",
                   LinkedMainWindowDialog(
                       "mnuSCalOutput", [](QDialog& d) { As<frmOcjrs>(d); },
                       [] {
                           static ScriptedDialogs password;
                           password.inputs = {CalPassword()};
                           setDialogs(&password);
                       }));
        out.insert("arbitrary waveform window, point editor", PointEditor());
        out.insert("arbitrary waveform window, function library", FunctionLibrary());
        return out;
    }
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestDialogResults)
#include "tst_dialogresults.moc"

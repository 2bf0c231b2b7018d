// Every window that opens a dialog of ours (or a file chooser) and uses what
// the operator chose in it, through the dialogs the operator gets: a value
// changed in the dialog, the dialog closed as the operator closes it (OK
// where it has one), and the window shows the new value once the dialog has
// closed, not before. The dialog way returns at once, so a window that acted
// on the line after opening it would show the old value for good. The
// file choosers, questions and input boxes are in tst_boxresults.
#include "HeldWindow.h"
#include "compliance/tables/TableTestHelpers.h"
#include <calibration/CalibrationWindows.h>
#include <calibration/frmOcjrs.h>
#include <compliance/firmware/FirmwareWindows.h>
#include <compliance/firmware/frmMS704.h>
#include <compliance/firmware/frmRTCA.h>
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/B787Profile.h>
#include <core/Gates.h>
#include <core/SourceState.h>
#include <core/ui/frmInter.h>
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
#include <measurement/TraceWindows.h>
#include <measurement/frmTMeas.h>
#include <measurement/frmWaveSetup.h>
#include <platform/Dialogs.h>
#include <waveforms/ScopeSetup.h>
#include <waveforms/WaveformWindows.h>
#include <waveforms/frmArb.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include <mainwindow/frmConfig.h>
#include <support/TcpEmulator.h>
#include <platform/PlotView.h>
#include <support/MainWindowFixture.h>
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

// A row's window: the main window is the program's own, deleted at the
// row's end; any other is opened as its menu opens it and goes through the
// registry's close path.
using RowWindow = std::unique_ptr<QWidget, void (*)(QWidget*)>;
RowWindow MainWindowOfRow(std::unique_ptr<QWidget> w)
{
    return RowWindow(w.release(), [](QWidget* main) { delete main; });
}
RowWindow MenuWindow(QWidget* w) { return RowWindow(w, LetGoOfWindow); }

// One window that uses a dialog's result: how it is made and opens the
// dialog, what the operator changes there and how he closes it, and what
// the window shows of it.
struct DialogUse {
    std::function<RowWindow()> make;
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
        auto* w = OpenAsTheMenuDoes<frmMS704>("frmMS704");
        if (!w)
            return MenuWindow(w);
        w->ms().limitsPath =
            QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).filePath("MS704_Distortion_Limits.ini");
        w->findChild<QTabBar*>("tabLoadMeas")->setCurrentIndex(tab);
        return MenuWindow(w);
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
        SetTableLibraryFolder(lib.path());
        gB787TestRev = 1;
        auto* w = OpenAsTheMenuDoes<frmTestTables>("frmB787_Tables");
        if (!w)
            return MenuWindow(w);
        w->findChild<QTabWidget*>("tabSections")->setCurrentIndex(2);
        w->findChild<QTabWidget*>("tabLoadMeas")->setCurrentIndex(tab);
        return MenuWindow(w);
    };
    DisplaySettingsOfTab(u, tab);
    return u;
}

// The harmonic window's graph setup, a spectrum read from a file shown.
DialogUse HarmonicGraphSetup()
{
    DialogUse u;
    u.make = [] {
        auto* w = OpenAsTheMenuDoes<frmHMeas>("frmHMeas");
        if (!w)
            return MenuWindow(w);
        {
            ScriptedDialogs chooser;
            chooser.files.push_back(QFINDTESTDATA("../measurement/fixtures/current_b.hmd"));
            w->mnuFOpen_Click();
        }
        setDialogs(nullptr);
        return MenuWindow(w);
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
        return MenuWindow(OpenAsTheMenuDoes<frmTMeas>("frmTMeas"));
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
        return MenuWindow(OpenAsTheMenuDoes<frmMeas>("frmMeas"));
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
        return MenuWindow(OpenAsTheMenuDoes<frmLogger>("frmLogger"));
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
        return MenuWindow(OpenAsTheMenuDoes<frmArb>("frmArb"));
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
        return MenuWindow(OpenAsTheMenuDoes<frmArb>("frmArb"));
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
        return MainWindowOfRow(std::move(w));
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
        RowWindow w = make();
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
        RegisterWaveformWindows();
        RegisterTraceWindows();
        RegisterTableWindows();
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
        CloseWindowsTheRegistryOpened();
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
        RowWindow w = u.make();
        QVERIFY2(w, "the window did not open");
        // Every window but the main window as its menu opens it.
        QVERIFY2(qobject_cast<frmMain*>(w.get()) || OpenedByRegistry(w.get()),
                 qPrintable(QString("%1 was not opened by its opener").arg(w->objectName())));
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

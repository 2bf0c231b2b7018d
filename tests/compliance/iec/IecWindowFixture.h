#pragma once
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <core/ui/SourceDoor.h>
#include <support/OwnRunFileActions.h>
#include <core/LinkHealth.h>
#include <core/SourceState.h>
#include <core/ui/WindowRegistry.h>
#include <platform/GridPrint.h>
#include <platform/IniFile.h>
#include <compliance/iec/IecReports.h>
#include <compliance/iec/IecTestFile.h>
#include <reports/ReportSettings.h>
#include <reports/ReportsWindows.h>
#include <compliance/iec/IecWindows.h>
#include <compliance/iec/frmIEC411Test.h>
#include <reports/frmIEC_Report_setup.h>
#include <support/DocxReader.h>
#include <support/HeldDialogs.h>
#include <support/RealMessageBoxes.h>
#include "IecRunFixture.h"
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>

// The record of a window's run as it was when the window last hid.
class RecordAtHide : public QObject {
public:
    explicit RecordAtHide(frmIEC411Test* w) : m_w(w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && m_w)
            record = m_w->run().info.TestResult;
        return false;
    }
    QString record;

private:
    QPointer<frmIEC411Test> m_w;
};

// The EN 61000-4-11 window as its menu opens it, on the emulated source in
// test time, with the helpers its tests share.
class IecWindowFixture {
protected:
    QTemporaryDir tmp;
    std::unique_ptr<EmulatedSource> src;
    std::unique_ptr<FakeGpibBus> bus;
    std::unique_ptr<QuickClock> clock;
    std::unique_ptr<ScriptedDialogs> dlg;
    ManualTimer* timer = nullptr;
    // The window as its menu item opens it (modal to the program).
    QPointer<frmIEC411Test> w;

    // The window opened on a source set to acVolt and freq.
    void open(bool linked = true, float acVolt = 230.5f, float freq = 50)
    {
        ResetSourceStateForTests();
        ResetCommandServicesForTests();
        ResetPorts();
        gAppTitle = "Torvimo";
        gAppVersion = "1.0.0";
        gManufacturer = "Norvane";
        gReportHeader = {"Norvane", "Power Source Test System"};
        gPhaseSettings[0].ACVolt = acVolt;
        gPhaseSettings[0].CurrLimit = 5;
        gFrequency = freq;
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gOptions[Option::Advanced] = true;
        gPcSecond = 970;
        src = std::make_unique<EmulatedSource>();
        if (linked) {
            bus = std::make_unique<FakeGpibBus>(*src, 1);
            gpib::resetDriver();
            gGpibAddress = 1;
            gInterfaceType = LinkKind::Gpib;
        }
        clock = std::make_unique<QuickClock>();
        dlg = std::make_unique<ScriptedDialogs>();
        SetIecWindowRunTimer([this] {
            auto t = std::make_unique<ManualTimer>();
            timer = t.get();
            return t;
        });
        w = OpenAsTheMenuDoes<frmIEC411Test>("frmIEC411Test");
        SetIecWindowRunTimer({});
        if (!w)
            qFatal("the menu's opener did not open the IEC window");
        w->measTimer()->stop();
        src->clearLog();
    }

    // Closes the window as its close box does, through the close path.
    // Answers a test left unused go: the close's own question takes its
    // default (No to saving the changes).
    void closeWindow()
    {
        if (dlg) {
            dlg->answers.clear();
            dlg->files.clear();
            dlg->inputs.clear();
        }
        QVERIFY(CloseWindowsTheRegistryOpened());
        QVERIFY(!w);
    }

    bool fire()
    {
        if (!timer->ticking())
            return false;
        clock->advance(quint64(timer->ms));
        w->run().onTimer();
        return true;
    }

    void setCell(int row, int col, const QString& text)
    {
        QTableWidgetItem* i = w->grdSequence->item(row - 1, col - 1);
        i->setText(text);  // as the editor commits it: the change handler runs
    }

    QString status() const { return w->panels[0]->text(); }

    // The linked window at 230 V with one dip (50 %, once, 2 s after it)
    // and the text report as the report format.
    void openWithOneDip()
    {
        open(true);
        gReportFormat = ReportFormat::TextFile;
        setCell(1, 1, "50");
        setCell(1, 4, "1");
        setCell(1, 5, "2");
        w->txtParm[0]->setText("230");
    }
    // The lines of the text report Print writes to `name`; none when it
    // wrote nothing.
    QStringList printedText(const QString& name)
    {
        const QString path = tmp.filePath(name);
        dlg->files.push_back(path);
        w->cmdPrint->click();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).split("\r\n") : QStringList();
    }

    void setUpCase()
    {
        QVERIFY(tmp.isValid());
        RegisterIecWindows();
        RegisterReportsWindows();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qputenv("TORVIMO_DATA_DIR", tmp.filePath("data").toLocal8Bit());
    }
    void tearDownRow()
    {
        closeWindow();
        gpib::resetDriver();
        bus.reset();
        dlg.reset();
        clock.reset();
        src.reset();
        ResetPorts();
        SetPrintToPdf(false);
    }
};

#pragma once
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <core/BusTrace.h>
#include <core/CommandServices.h>
#include <core/Discovery.h>
#include <core/Exchange.h>
#include <core/Identification.h>
#include <core/Lan.h>
#include <core/Links.h>
#include <core/SourceState.h>
#include <core/SystemDialogs.h>
#include <core/ui/frmAbout.h>
#include <core/ui/frmDisplayLCD.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInit.h>
#include <core/ui/frmModels.h>
#include <core/ui/frmSelfTest.h>
#include <core/ui/frmSetup.h>
#include <measurement/MeasurementWindows.h>
#include <measurement/frmHMeas.h>
#include <measurement/frmMeas.h>
#include <support/EmulatedSource.h>
#include <support/LanFixture.h>
#include <support/OpenAsTheMenuDoes.h>
#include <support/SettledLanClock.h>
#include <support/ScriptedDialogs.h>
#include <support/TcpEmulator.h>
#include <functional>

namespace {
const QString kIdn = "NORVANE Instruments,Zq-E,HK1234,REV 1.05";
const QString kDashes = "-------------------------------------";

inline QColor backgroundOf(const QLabel* l) { return l->palette().color(QPalette::Window); }
}

// The source over LAN for the system dialogs' tests, and the helpers they
// share.
class SystemDialogsFixture : public QObject, protected LanFixtureTest {
protected:

    // Opens the LAN link and identifies the source; the log starts empty.
    void connectLink()
    {
        QVERIFY(fx->connect(false));
        QCOMPARE(fx->modelIndex, 4);
    }
    // What the source received: commands over LAN are not waited for, so a
    // closing query makes sure every earlier line has arrived.
    QStringList transcript()
    {
        Query(0, "*opc?", 1);
        QStringList log = src->log();
        if (!log.isEmpty() && log.last() == "*opc?")
            log.removeLast();
        else
            log << "(closing query missing)";
        return log;
    }

    // The dialog `D` that `press` opens over the window `name`, that window
    // opened as its menu item does (the windows opened before closed and
    // gone first); nullptr when either does not open so.
    template <class D, class W>
    static D* openFrom(const QString& name, const std::function<void(W*)>& press)
    {
        RegisterMeasurementWindows();
        W* window = OpenFreshAsTheMenuDoes<W>(name);
        if (!window)
            return nullptr;
        press(window);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible() && d->parentWidget() == window)
                return d;
        return nullptr;
    }
    // The graph print setup as the harmonic window's Graph Setup opens it.
    static frmSetup* openGraphSetup()
    {
        return openFrom<frmSetup, frmHMeas>("frmHMeas", [](frmHMeas* h) { h->mnuGraphSetup->trigger(); });
    }
    // The program settings as the measurement window's button opens them.
    static frmGuiSettings* openProgramSettings()
    {
        return openFrom<frmGuiSettings, frmMeas>("frmMeas", [](frmMeas* m) { m->cmdGuiSettings->click(); });
    }


    void setUpRow()
    {
        QVERIFY(setUpFixture());
        gAppVersion = "5.2.14";
        gClockMode = ClockMode::Standalone;
    }
    void tearDownRow()
    {
        QVERIFY(CloseWindowsTheRegistryOpened());
        if (frmDisplayLCD* w = frmDisplayLCD::instance())
            delete w;
        SetVivuFrameHook({});
        tearDownFixture();
    }
};

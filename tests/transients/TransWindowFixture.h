#pragma once
#include "ListFixture.h"
#include <support/PrintedPages.h>
#include <QtTest>
#include <QHeaderView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <support/OpenAsTheMenuDoes.h>
#include <support/OwnRunFileActions.h>
#include <core/Exchange.h>
#include <core/LinkHealth.h>
#include <core/ui/WindowRegistry.h>
#include <transients/TransientMonitor.h>
#include <transients/TransientsWindows.h>
#include <transients/frmTrans.h>

using namespace steps;
using namespace transient;

namespace {
const QStringList kEveryType[] = {
    {"V Drop", "0.1", "", "", "", "", ""},
    {"V Step", "0.2", "100", "", "1", "", ""},
    {"V Srg/Sag", "0.1", "90", "", "", "", ""},
    {"V Sweep", "0.5", "120", "", "0", "", ""},
    {"F Step", "0.2", "", "50", "0", "", ""},
    {"F Srg/Sag", "0.1", "", "55", "", "", ""},
    {"F Sweep", "0.5", "", "60", "0", "", ""},
    {"VF Step", "0.2", "110", "50", "0", "", ""},
    {"VF Sweep", "0.5", "120", "60", "0", "", ""},
    {"Delay", "0.3", "", "", "", "", ""},
};
}  // namespace

// The transient window as its menu opens it, on the emulated source, with
// the helpers its tests share.
class TransWindowFixture : public QObject {
protected:
    std::unique_ptr<ListFixture> fx;
    QPointer<frmTrans> w;
    QTemporaryDir dir;

    // A fresh window as its menu item opens it: the one opened before is
    // closed (and so writes its autosave) and gone first.
    void open()
    {
        RegisterTransientsWindows();
        QVERIFY(CloseWindowsTheRegistryOpened());
        w = OpenAsTheMenuDoes<frmTrans>("frmTrans");
        QVERIFY2(w && OpenedByRegistry(w), "the transient window opens through its menu's opener");
        QVERIFY(QTest::qWaitForWindowActive(w));
        fx->clearLog();
    }
    // The window closed as its close box does, and gone.
    void closeWindow() { QVERIFY(CloseWindowsTheRegistryOpened()); }
    static void setRow(frmTrans& t, int r, const QStringList& cells)
    {
        for (int c = 0; c < cells.size(); ++c)
            t.grid().setText(r, c + 1, cells.at(c));
        t.grid().setRowType(r, StepTypeIndex(cells.at(0)));
        t.SetRowCells(r);
    }
    void setRow(int r, const QStringList& cells) { setRow(*w, r, cells); }

    // The workstation's notation the tests began with; a test that changes
    // it gets it back in cleanup, also when it fails.
    const QLocale m_startLocale;

    // The window's pieces for the file actions in its own run (monitored):
    // pressed in the dwell, at the monitor's second reading, stopped there.
    ownrun::Window ownRun()
    {
        ownrun::Window o = ownrun::window(w.data(), fx.get(),
                                          ownrun::menu(w.data(), &frmTrans::mnuFNew_Click, &frmTrans::mnuFOpen_Click,
                                                       &frmTrans::mnuFSave_Click, &frmTrans::mnuFAs_Click));
        o.run = [this](const std::function<void()>& inRun) {
            auto calls = std::make_shared<int>(0);
            SetMeasDataReader([this, calls, inRun](int) {
                fx->clock->advance(100);
                if (++*calls == 2)
                    inRun();
            });
            w->cmdStart_Click();
        };
        o.stop = [this] { w->cmdStop_Click(); };
        o.shown = [this] {
            QStringList out{w->windowTitle(), w->CurrentFileName, w->lblGrid->text(), w->txtComment->text()};
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 7; ++c)
                    out << w->grid().text(r, c);
            return out;
        };
        return o;
    }

    void setUpCase() { qputenv("TORVIMO_DATA_DIR", dir.path().toUtf8()); }
    void setUpRow()
    {
        QFile::remove(frmTrans::AutosaveFile());
        fx = std::make_unique<ListFixture>();
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Ac;
        gThreePhase = PhaseMode::Single;
        gWaveAcqMode = false;
        gWaveformLast = 3;
        gVoltRange = VoltRange::Low;
        gAcVoltLimitLow = 150;
        gDcVoltLimitLow = 200;
    }
    void tearDownRow()
    {
        QLocale::setDefault(m_startLocale);
        closeWindow();
        SetMeasDataReader({});
        SetMonitorServices({});
        fx.reset();
    }
};

// Enter in an entry box does what that box does with it and nothing else:
// no window presses a button for it. Every window with entry boxes is opened
// as the operator opens it, Enter is pressed in each of its boxes in turn,
// and what reached the emulated source, the boxes that came up and the
// buttons that were pressed are compared with what the box itself does.
#include <QtTest>
#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <core/WaveformCatalog.h>
#include <core/ui/EntryKeys.h>
#include <core/ui/WindowRegistry.h>
#include <core/ui/frmGuiSettings.h>
#include <core/ui/frmInter.h>
#include <core/ui/frmSetup.h>
#include <calibration/frmHighFreqCal.h>
#include <calibration/frmMcJrs.h>
#include <calibration/frmOcjrs.h>
#include <mainwindow/AllWindows.h>
#include <mainwindow/frmConfig.h>
#include <measurement/GraphSetupDialogs.h>
#include <measurement/frmWaveSetup.h>
#include <waveforms/frmDSOmdl.h>
#include <waveforms/frmEdit.h>
#include <waveforms/frmLibrary.h>
#include <support/RegisteredWindowProbe.h>
#include "calibration/CalFixture.h"
#include <functional>

namespace {

// The boxes the operator can put the cursor in: shown, enabled, taking the
// focus, not part of another box (a spin box's own line edit).
QList<QWidget*> entryBoxes(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!IsEntryBox(w) || !w->isVisibleTo(window) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        bool inner = false;
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            inner = inner || IsEntryBox(p);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            continue;
        if (!inner)
            out << w;
    }
    return out;
}

QString boxName(QWidget* box, int index)
{
    return box->objectName().isEmpty() ? QString("%1#%2").arg(box->metaObject()->className()).arg(index)
                                       : box->objectName();
}

}  // namespace

class TestEnterKeys : public QObject, CalFixture {
    Q_OBJECT

    // Enter in each box of the window, one after the other; a line for
    // every box where anything happened: "box: what", sorted.
    QStringList pressEnterInEachBox(QWidget* window)
    {
        QStringList seen;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {"window never became active"};
        int clicks = 0;
        QString clicked;
        QList<QMetaObject::Connection> watch;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            watch << connect(b, &QAbstractButton::pressed, this, [&clicks, &clicked, b] {
                ++clicks;
                clicked = b->objectName().isEmpty() ? b->text() : b->objectName();
            });
        const QList<QWidget*> boxes = entryBoxes(window);
        for (int k = 0; k < boxes.size(); ++k) {
            QPointer<QWidget> box = boxes.at(k);
            if (!box || !box->isVisible() || !box->isEnabled())
                continue;
            box->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            src->clearLog();
            const qsizetype shownBefore = dlg->shown.size();
            clicks = 0;
            QTest::keyClick(box, Qt::Key_Return);
            QCoreApplication::processEvents();
            QStringList what = src->log();
            for (qsizetype s = shownBefore; s < dlg->shown.size(); ++s)
                what << QString("[%1 %2]").arg(dlg->shown.at(s).kind, dlg->shown.at(s).text);
            if (clicks)
                what << "[button " + clicked + "]";
            if (!window->isVisible())
                what << "[window closed]";
            if (!what.isEmpty())
                seen << boxName(box, k) + ": " + what.join(" | ");
            if (!window->isVisible())
                break;
        }
        for (const auto& c : watch)
            disconnect(c);
        seen.sort();
        return seen;
    }

    // Opens the window by its registry name and looks at every window that
    // comes up (modal ones while they run); the lines of each, by title.
    QStringList openAndLook(const QString& name, QStringList* titles)
    {
        QStringList seen;
        QSet<QWidget*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before.insert(w);
        // A modal window is looked at from inside its own event loop, once it
        // has been up for a whole poll (its load is over); any other window
        // once its opener has returned.
        bool busy = false;
        bool opened = false;
        QSet<QWidget*> up;
        auto look = [&] {
            if (busy)
                return;
            busy = true;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || before.contains(w) || !w->isWindow())
                    continue;
                if (!opened && (QApplication::activeModalWidget() != w || !up.contains(w))) {
                    up.insert(w);
                    continue;
                }
                before.insert(w);
                *titles << w->windowTitle();
                seen << pressEnterInEachBox(w);
                if (auto* d = qobject_cast<QDialog*>(w))
                    QTimer::singleShot(0, d, &QDialog::reject);
                else
                    QTimer::singleShot(0, w, &QWidget::close);
            }
            busy = false;
        };
        ProbeRegisteredWindow(this, name, before, look, [&] { opened = true; });
        return seen;
    }

    void prepare()
    {
        setUpCal();
        gOutputOn = RelayState::Open;
        gFrequency = 400;
        for (auto& p : gPhaseSettings)
            p.ACVolt = 115;
        gUserLimits[0] = 1200;  // frequency, maximum and minimum
        gUserLimits[1] = 45;
        gUserLimits[2] = 300;  // voltage, high and low range
        gUserLimits[3] = 150;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterAllWindows();
    }
    void init() { prepare(); }
    void cleanup()
    {
        dlg->answers.clear();
        tearDownCal();
    }

    // Every window the registry opens, with what Enter does in its boxes:
    // the boxes not listed do nothing a test can see.
    void enterInEveryRegisteredWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("expected");
        QHash<QString, QStringList> does;
        // The offset boxes write their phase's offset (its phase was
        // selected as the box took the focus).
        does["frmOcjrs"] = QStringList{"txtPhaseOffset(0): cal:phas 0.2", "txtPhaseOffset(1): cal:phas -0.1",
                                       "txtPhaseOffset(2): cal:phas 0.0"};
        for (const QString& name : RegisteredWindows())
            QTest::newRow(qPrintable(name)) << name << does.value(name);
    }
    void enterInEveryRegisteredWindow()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, expected);
        QStringList titles;
        const QStringList seen = openAndLook(window, &titles);
        QVERIFY2(!titles.isEmpty(), "the window did not open");
        QCOMPARE(seen.join('\n'), expected.join('\n'));
    }

    // The dialogs the main window and other windows open from a button or
    // a menu item of their own, shown as their owner shows them.
    void enterInEveryOwnedDialog_data()
    {
        using Make = std::function<QWidget*()>;
        QTest::addColumn<Make>("make");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("configuration") << Make([] { return new frmConfig; }) << QStringList{};
        QTest::newRow("graph set-up") << Make([] { return new frmSetup; }) << QStringList{};
        QTest::newRow("program settings") << Make([] { return new frmGuiSettings; }) << QStringList{};
        // The send box sends what it holds: the command it starts with.
        QTest::newRow("interface") << Make([] { return new frmInter; }) << QStringList{"cboSend: syst:err? "};
        QTest::newRow("point editor") << Make([] { return new frmEdit(nullptr, [](const QString&) {}); })
                                      << QStringList{};
        QTest::newRow("waveform library") << Make([] { return new frmLibrary; }) << QStringList{};
        QTest::newRow("waveform from scope") << Make([] { return new frmDSOmdl; }) << QStringList{};
        QTest::newRow("waveform capture set-up") << Make([] { return new frmWaveStp; }) << QStringList{};
        QTest::newRow("table graph set-up") << Make([] { return new frmMeasGraphSetup; }) << QStringList{};
    }
    void enterInEveryOwnedDialog()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(QStringList, expected);
        KeepEnterInEntryBoxes();  // as the program does at start
        QPointer<QWidget> w = make();
        w->show();
        const QStringList seen = pressEnterInEachBox(w);
        if (w) {
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            delete w;
        }
        QCOMPARE(seen.join('\n'), expected.join('\n'));
    }

    // A value typed into a calibration box and confirmed with Enter: the
    // box's own write goes out (or nothing, where the box only keeps it),
    // and the set point, the output relay and every other phase stay.
    void typedCalibrationValue_data()
    {
        using Make = std::function<QDialog*()>;
        using Box = std::function<QLineEdit*(QDialog*)>;
        QTest::addColumn<Make>("make");
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("output calibration, gain B")
            << Make([] {
                   auto* w = new frmOcjrs;
                   w->optFactorySet[1]->click();  // custom gains: the boxes take typing
                   return w;
               })
            << Box([](QDialog* d) { return static_cast<frmOcjrs*>(d)->txtGainSetting[1]; }) << "2500" << "2500"
            << QStringList{"cal:volt:hran 2500"};
        QTest::newRow("output calibration, offset C")
            << Make([] { return new frmOcjrs; })
            << Box([](QDialog* d) { return static_cast<frmOcjrs*>(d)->txtPhaseOffset[2]; }) << "1.5" << "1.5"
            << QStringList{"cal:phas 1.5"};
        QTest::newRow("measurement calibration, reference B")
            << Make([] { return new frmMcJrs; })
            << Box([](QDialog* d) { return static_cast<frmMcJrs*>(d)->txtDMMVolt[1]; }) << "120.5" << "120.5"
            << QStringList{};
        QTest::newRow("high-frequency factor, relay open")
            << Make([] { return new frmHighFreqCal; })
            << Box([](QDialog* d) { return static_cast<frmHighFreqCal*>(d)->txtFHVCoef[0]; }) << "0" << "1.0000"
            << QStringList{};
    }
    void typedCalibrationValue()
    {
        QFETCH(std::function<QDialog*()>, make);
        QFETCH(std::function<QLineEdit*(QDialog*)>, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, expected);
        KeepEnterInEntryBoxes();
        std::unique_ptr<QDialog> w(make());
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit* e = box(w.get());
        e->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        src->clearLog();
        const auto relay = gOutputOn;
        e->selectAll();
        QTest::keyClicks(e, typed);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(src->log(), expected);
        QCOMPARE(e->text(), shown);
        QVERIFY(dlg->shown.isEmpty());
        QVERIFY(w->isVisible());
        QCOMPARE(gOutputOn, relay);
        QVERIFY(!src->state().out.outputOn);
        dlg->answers = {false};
    }

    // Enter in the point editor's grid with no cell being edited keeps
    // every point: no row goes in, point 1023 stays.
    void pointEditorEnterKeepsEveryPoint()
    {
        KeepEnterInEntryBoxes();
        for (int k = 0; k < 1024; ++k)
            gWaveData[size_t(k)] = float(k % 7) / 10.0f;
        gWaveData[1023] = 0.5f;
        frmEdit e(nullptr, [](const QString&) {});
        e.show();
        QVERIFY(QTest::qWaitForWindowActive(&e));
        const QStringList before = e.cellTexts();
        e.grdEdit->setFocus();
        e.grdEdit->setCurrentCell(3, 0);
        QTest::keyClick(e.grdEdit, Qt::Key_Return);
        QTest::keyClick(e.grdEdit, Qt::Key_Enter);
        QCOMPARE(e.cellTexts(), before);
        QVERIFY(!e.modified());
        QVERIFY(e.isVisible());
        e.reject();
    }
};

QTEST_MAIN(TestEnterKeys)
#include "tst_enterkeys.moc"

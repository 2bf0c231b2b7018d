// Enter presses a button only when that button has the focus. Every window
// is opened as the operator opens it, Enter is pressed on each of its
// controls in turn (entry boxes, grids, sliders, option buttons, check
// boxes, tabs), and what reached the emulated source, the boxes that came
// up and the buttons that were pressed are compared with what the control
// itself does with the key. And a window destroyed while the focus is in
// one of its entries runs none of its handlers on what is left of it.
#include "HeldWindow.h"
#include "MenuTables.h"
#include <QtTest>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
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

// A control another control is made of: a spin box's or a combo box's own
// line edit, a grid's cell editor or viewport.
bool partOfAnotherControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTextEdit*>(p)
            || qobject_cast<const QPlainTextEdit*>(p))
            return true;
    return false;
}

// The controls the operator can put the focus on: shown, enabled, taking
// the focus, not part of another control. Push buttons and tool buttons
// are left out: Enter on one of them presses it, as it should.
QList<QWidget*> focusableControls(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || w->isWindow())
            continue;
        if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
            continue;
        if (!partOfAnotherControl(w, window))
            out << w;
    }
    return out;
}

// The controls of the window that take typed entries: boxes, editable
// lists, spin boxes and grids with a cell the operator can edit, in the
// order focusableControls gives.
QList<QWidget*> entryControls(QWidget* window)
{
    QList<QWidget*> out;
    for (QWidget* w : focusableControls(window)) {
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly())
            continue;
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            continue;
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
            || qobject_cast<QAbstractItemView*>(w))
            out << w;
    }
    return out;
}

// The first cell of the grid that the operator can edit, shown on screen.
QModelIndex firstEditableCell(QAbstractItemView* grid)
{
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            if ((m->flags(i) & Qt::ItemIsEditable) && grid->visualRect(i).intersects(grid->viewport()->rect()))
                return i;
        }
    return {};
}

// The focus put into the control and an entry begun that is no number: in
// a grid, in the editor of its first editable cell. False when the control
// took no entry (a grid with no editable cell on screen).
bool beginEntry(QWidget* control)
{
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (auto* grid = qobject_cast<QAbstractItemView*>(control)) {
        const QModelIndex cell = firstEditableCell(grid);
        if (!cell.isValid())
            return false;
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QCoreApplication::processEvents();
    }
    QWidget* typing = QApplication::focusWidget();
    if (!typing || typing->window() != control->window())
        return false;
    if (auto* e = qobject_cast<QLineEdit*>(typing))
        e->selectAll();
    QTest::keyClicks(typing, "1x");
    return true;
}

// The windows that came up since `before` and are still shown.
QList<QWidget*> newWindows(const QSet<QWidget*>& before)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w))
            out << w;
    return out;
}

using Make = std::function<QWidget*()>;

// The dialogs the main window and other windows open from a button or a
// menu item of their own, made as their owner makes them.
QList<std::pair<const char*, Make>> ownedDialogs()
{
    return {
        {"configuration", [] { return new frmConfig; }},
        {"graph set-up", [] { return new frmSetup; }},
        // The averaging counts as the settings read at start leave them at
        // the least (a box holding no count refuses Enter).
        {"program settings",
         [] {
             gVoltAverage = gCurrAverage = 1;
             return new frmGuiSettings;
         }},
        {"interface", [] { return new frmInter; }},
        {"point editor", [] { return new frmEdit(nullptr, [](const QString&) {}); }},
        {"waveform library", [] { return new frmLibrary; }},
        {"waveform from scope", [] { return new frmDSOmdl; }},
        {"waveform capture set-up", [] { return new frmWaveStp; }},
        // A test-table window's, from the Settings of its Waveforms page.
        {"table graph set-up", []() -> QWidget* { return OpenTableGraphSetup(); }},
    };
}

QString controlName(QWidget* control, int index)
{
    return control->objectName().isEmpty()
        ? QString("%1#%2").arg(control->metaObject()->className()).arg(index)
        : control->objectName();
}

}  // namespace

class TestEnterKeys : public QObject, CalFixture {
    Q_OBJECT

    // Enter on each control of the window, one after the other; a line for
    // every control where anything happened: "control: what", sorted.
    QStringList pressEnterOnEachControl(QWidget* opened)
    {
        // A dialog its owner opened is deleted once it has closed.
        const QPointer<QWidget> window(opened);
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
        const QList<QWidget*> controls = focusableControls(window);
        for (int k = 0; k < controls.size(); ++k) {
            QPointer<QWidget> control = controls.at(k);
            if (!control || !control->isVisible() || !control->isEnabled())
                continue;
            const QString name = controlName(control, k);
            control->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            src->clearLog();
            const qsizetype shownBefore = dlg->shown.size();
            clicks = 0;
            QTest::keyClick(control, Qt::Key_Return);
            QCoreApplication::processEvents();
            QStringList what = src->log();
            for (qsizetype s = shownBefore; s < dlg->shown.size(); ++s)
                what << QString("[%1 %2]").arg(dlg->shown.at(s).kind, dlg->shown.at(s).text);
            if (clicks)
                what << "[button " + clicked + "]";
            const bool closed = !window || !window->isVisible();
            if (closed)
                what << "[window closed]";
            if (!what.isEmpty())
                seen << name + ": " + what.join(" | ");
            if (closed)
                break;
        }
        for (const auto& c : watch)
            disconnect(c);
        seen.sort();
        return seen;
    }

    // Enter, then space, on each push button of the window the operator can
    // put the focus on, with the button's own handlers taken off first so
    // nothing runs: a line for every button that Enter does not press as
    // space presses it, sorted.
    QStringList pressEachButton(QWidget* window)
    {
        QStringList seen;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return {"window never became active"};
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        for (int k = 0; k < buttons.size(); ++k) {
            QPushButton* b = buttons.at(k);
            if (!b->isVisibleTo(window) || !b->isEnabled() || b->focusPolicy() == Qt::NoFocus
                || b->window() != window || partOfAnotherControl(b, window))
                continue;
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::pressed, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::released, nullptr, nullptr);
            QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr);
            int clicks = 0;
            const auto watch = connect(b, &QAbstractButton::clicked, this, [&clicks] { ++clicks; });
            b->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QTest::keyClick(b, Qt::Key_Return);
            QTest::keyClick(b, Qt::Key_Enter);
            const int byEnter = clicks;
            clicks = 0;
            QTest::keyClick(b, Qt::Key_Space);
            const int bySpace = clicks;
            disconnect(watch);
            if (byEnter != 2 || bySpace != 1)
                seen << QString("%1: Enter pressed it %2 of 2 times, space %3 of 1")
                            .arg(controlName(b, k)).arg(byEnter).arg(bySpace);
        }
        seen.sort();
        return seen;
    }

    // Opens the window by its registry name and looks at every window that
    // comes up (modal ones while they run) with `act`; the lines of each, by
    // title.
    QStringList openAndLook(const QString& name, QStringList* titles,
                            const std::function<QStringList(QWidget*)>& act = {})
    {
        QStringList seen;
        *titles << LookAtEachOpenedWindow(this, name, [&](QWidget* w) {
            seen << (act ? act(w) : pressEnterOnEachControl(w));
        });
        return seen;
    }

    void prepare()
    {
        setUpCal();
        SetOutputForEveryWindow();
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
        CloseWindowsTheRegistryOpened();
        tearDownCal();
    }

    // Every window the registry opens, with what Enter does on its
    // controls: the controls not listed do nothing a test can see.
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

    // Enter on a focused push button presses it, as space does, in every
    // window the registry opens: a test-table window's Start and output On
    // as much as a dialog's buttons.
    void enterPressesTheFocusedButton_data() { AddRegisteredWindowRows(); }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, window);
        QStringList titles;
        const QStringList seen = openAndLook(window, &titles, [this](QWidget* w) { return pressEachButton(w); });
        QVERIFY2(!titles.isEmpty(), "the window did not open");
        QCOMPARE(seen.join('\n'), QString());
    }

    // The dialogs the main window and other windows open from a button or
    // a menu item of their own, shown as their owner shows them.
    void enterInEveryOwnedDialog_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<QStringList>("expected");
        QHash<QString, QStringList> does;
        // The send box sends what it holds: the command it starts with.
        does["interface"] = QStringList{"cboSend: syst:err? "};
        for (const auto& [name, make] : ownedDialogs())
            QTest::newRow(name) << make << does.value(name);
    }
    void enterInEveryOwnedDialog()
    {
        QFETCH(std::function<QWidget*()>, make);
        QFETCH(QStringList, expected);
        KeepEnterFromDefaultButtons();  // as the program does at start
        QPointer<QWidget> w = make();
        w->show();
        const QStringList seen = pressEnterOnEachControl(w);
        // and Enter on each of its push buttons presses it, as space does
        const QStringList buttons = w ? pressEachButton(w) : QStringList{};
        if (w) {
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            delete w;
        }
        QCOMPARE(seen.join('\n'), expected.join('\n'));
        QCOMPARE(buttons.join('\n'), QString());
    }

    // A window destroyed while it is shown, the focus in one of its entries
    // and the entry begun, no number yet (in a grid, in an open cell
    // editor): the entry loses the focus as the window goes, and no handler
    // of the window runs on what is left of it: no box comes up, nothing is
    // sent. Every window the registry opens, and every owned dialog; the
    // window opened anew for each of its entries.
    void destroyedWithAnEntryBegun_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Make>("make");
        for (const QString& name : RegisteredWindows())
            QTest::newRow(qPrintable(name)) << name << Make([name] {
                const QSet<QWidget*> before = ShownWindows();
                OpenRegisteredWindow(name);
                return newWindows(before).value(0);
            });
        for (const auto& [name, make] : ownedDialogs())
            QTest::newRow(name) << QString() << make;
    }
    void destroyedWithAnEntryBegun()
    {
        QFETCH(QString, window);
        QFETCH(Make, make);
        KeepEnterFromDefaultButtons();  // as the program does at start
        if (!window.isEmpty()) {
            // The registry opens some windows in a loop of their own; those
            // are hidden before they are destroyed.
            bool modal = false;
            LookAtEachOpenedWindow(this, window, [&](QWidget* w) { modal |= QApplication::activeModalWidget() == w; });
            if (modal)
                QSKIP("opened modally: hidden as its loop ends, before it is destroyed");
        }
        QStringList seen;
        int entries = 1;
        for (int k = 0; k < entries; ++k) {
            QPointer<QWidget> w = make();
            QVERIFY2(w, "the window did not open");
            w->show();
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            const QList<QWidget*> controls = entryControls(w);
            entries = int(controls.size());
            if (k < entries && beginEntry(controls.at(k))) {
                const QString name = controlName(controls.at(k), k);
                dlg->shown.clear();
                src->clearLog();
                delete w;
                QCoreApplication::processEvents();
                QStringList what = src->log();
                for (const auto& box : dlg->shown)
                    what << QString("[%1 %2]").arg(box.kind, box.text);
                if (!what.isEmpty())
                    seen << name + ": " + what.join(" | ");
            }
            delete w;
        }
        QCOMPARE(seen.join('\n'), QString());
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
                   auto* w = OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs");
                   if (w)
                       w->optFactorySet[1]->click();  // custom gains: the boxes take typing
                   return w;
               })
            << Box([](QDialog* d) { return static_cast<frmOcjrs*>(d)->txtGainSetting[1]; }) << "2500" << "2500"
            << QStringList{"cal:volt:hran 2500"};
        QTest::newRow("output calibration, offset C")
            << Make([] { return OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"); })
            << Box([](QDialog* d) { return static_cast<frmOcjrs*>(d)->txtPhaseOffset[2]; }) << "1.5" << "1.5"
            << QStringList{"cal:phas 1.5"};
        // The reference shows the three decimals a calibration sends.
        QTest::newRow("measurement calibration, reference B")
            << Make([] { return OpenAsTheMenuDoes<frmMcJrs>("frmMcJrs"); })
            << Box([](QDialog* d) { return static_cast<frmMcJrs*>(d)->txtDMMVolt[1]; }) << "120.5" << "120.500"
            << QStringList{};
        QTest::newRow("high-frequency factor, relay open")
            << Make([] { return OpenAsTheMenuDoes<frmHighFreqCal>("frmHighFreqCal"); })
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
        KeepEnterFromDefaultButtons();
        const Held<QDialog> w(make());
        QVERIFY2(w, "the menu did not open the window");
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

    // The platform's print and page set-up dialogs keep Enter for their
    // own buttons: Enter in a box of theirs accepts them.
    void platformDialogsKeepTheirEnter_data()
    {
        using Make = std::function<QDialog*(QPrinter*)>;
        QTest::addColumn<Make>("make");
        QTest::addColumn<QString>("box");
        QTest::newRow("print, file name")
            << Make([](QPrinter* p) { return new QPrintDialog(p); }) << "filename";
        QTest::newRow("page set-up, margin")
            << Make([](QPrinter* p) { return new QPageSetupDialog(p); }) << "topMargin";
    }
    void platformDialogsKeepTheirEnter()
    {
        QFETCH(std::function<QDialog*(QPrinter*)>, make);
        QFETCH(QString, box);
        KeepEnterFromDefaultButtons();
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("out.pdf"));
        std::unique_ptr<QDialog> d(make(&printer));
        d->show();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        auto* control = d->findChild<QWidget*>(box);
        QVERIFY2(control, qPrintable(box + " not found"));
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(control, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    // Enter in the point editor's grid with no cell being edited keeps
    // every point: no row goes in, point 1023 stays.
    void pointEditorEnterKeepsEveryPoint()
    {
        KeepEnterFromDefaultButtons();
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

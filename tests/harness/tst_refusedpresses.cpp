// A value the program refused stops the action pressed after it, however
// it is pressed. Into a step cell of each test-table window, a box or cell
// of the sequencer, the switching-transients, EN 61000-4-11, transient
// list and program, firmware DO-160 and calibration windows and the
// interface dialog, the operator types a value the program refuses, then
// presses the window's action as a person does: Start or Calibrate by a
// mouse click (the press takes the focus, so the box or cell refuses the
// value first and shows the one it held), Run or Save As by Alt and the
// menu's letters, or from the menu opened by the mouse. Nothing is sent,
// saved or verified, and the word shown is the refusal of that entry. An
// accepted value, typed there and pressed the same way, is the one used.
#include "HeldWindow.h"
#include "MenuTables.h"
#include "RefusedPresses.h"
#include <QtTest>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <compliance/tables/TableTestHelpers.h>
#include <core/ui/EntryKeys.h>
#include <mainwindow/AllWindows.h>
#include <platform/IniFile.h>
#include "../calibration/CalFixture.h"
#include <functional>

class TestRefusedPresses;

namespace {

using person::Way;

// One entry of one window and one of its actions.
struct Case {
    // Opens the window as its menu does and readies it; nullptr when it did
    // not open.
    std::function<QWidget*(TestRefusedPresses&)> open;
    refused::Entry entry;
    QString refusedText;  // a text the entry refuses
    QString word;         // how the refusal starts
    QString acceptedText;
    QString action;       // the button or menu item
    // What the action took of the entry (sent or saved); nothing when it
    // took nothing.
    std::function<std::optional<QString>(TestRefusedPresses&, QWidget*)> taken;
    QString acceptedTaken;
    // Readies the action (a file name for its chooser); undone by `taken`.
    std::function<void(TestRefusedPresses&)> ready = {};
};

}  // namespace

Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(Way)

class TestRefusedPresses : public QObject, public CalFixture {
    Q_OBJECT

public:
    QTemporaryDir lib;

    QString savedPath() const { return QDir(dataDir.path()).filePath("pressed.ini"); }
    void chooseSavedPath()
    {
        QFile::remove(savedPath());
        dlg->files.push_back(savedPath());
    }
    // The value under `key` of the file Save As wrote; nothing when none.
    std::optional<QString> savedValue(const QString& section, const QString& key)
    {
        dlg->files.clear();
        if (!QFile::exists(savedPath()))
            return std::nullopt;
        return IniSnapshot(savedPath()).string(section, key, QStringLiteral("<missing>"));
    }

    // The linked source a run goes to: its lists run on the test's clock.
    void linkedSource()
    {
        gInterfaceType = LinkKind::Gpib;
        FakeClock* c = clock.get();
        src->withState([c](EmulatedSource::State& s) {
            s.lists.clockMs = [c] { return c->ms; };
            s.out.frequency = 400;
            s.out.outputOn = true;
            for (auto& p : s.out.phases)
                p.acVolt = 115;
        });
    }

    // ---- the test-table windows ----

    // The window of a standard, its first test chosen, one step at a time.
    QWidget* openTables(const QString& standard)
    {
        SimulatedThreePhaseSource();
        linkedSource();
        frmTestTables* w = OpenTablesAsTheMenuDoes(TableProfileOf(standard), lib.path());
        if (!w)
            return nullptr;
        w->grdTestNumbers_Click(1);
        w->findChild<QRadioButton*>("optExecutionControl(1)")->click();
        return w;
    }
    static int voltA(QWidget* w) { return *static_cast<frmTestTables*>(w)->sequence().findColumn("Volt_A") - 1; }
    // Phase A's first list point the run sent.
    std::optional<QString> sentVoltA()
    {
        const EmulatedSource::State s = src->state();
        if (src->log().filter("list:dwell").isEmpty() || s.lists.phases[0].volt.isEmpty())
            return std::nullopt;
        return QString::number(s.lists.phases[0].volt.first());
    }

    static QList<std::pair<QString, Case>> cases()
    {
        using T = TestRefusedPresses;
        QList<std::pair<QString, Case>> out;
        for (const QString& standard : QStringList{"DO160", "MS704", "ABD", "A350", "AMD24", "B787"}) {
            const auto open = [standard](T& t) { return t.openTables(standard); };
            const refused::Entry cell{{}, "grdSettings", 0, &T::voltA};
            const QString word = "Row 1, column Volt_A: \"40x\"";
            out << std::pair{standard + ", Volt_A, Start",
                             Case{open, cell, "40x", word, "120", "cmdStart",
                                  [](T& t, QWidget*) { return t.sentVoltA(); }, "120"}};
            out << std::pair{standard + ", Volt_A, Run",
                             Case{open, cell, "40x", word, "120", "mnuRStart",
                                  [](T& t, QWidget*) { return t.sentVoltA(); }, "120"}};
            out << std::pair{standard + ", Volt_A, Save As",
                             Case{open, cell, "40x", word, "120", "&File > Save &As...",
                                  [](T& t, QWidget*) { return t.savedValue("RowData1", "Volt_A"); }, "120.0",
                                  [](T& t) { t.chooseSavedPath(); }}};
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
        KeepEnterFromDefaultButtons();
        RegisterAllWindows();
    }
    void init() { setUpCal(); }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
    }

    void refusedThenPressed_data()
    {
        QTest::addColumn<Case>("entry");
        QTest::addColumn<Way>("way");
        for (const auto& [name, c] : cases()) {
            const bool button = c.action.startsWith("cmd");  // else a menu item
            for (Way way : button ? QList<Way>{Way::Mouse} : QList<Way>{Way::AltKeys, Way::MenuByMouse})
                QTest::addRow("%s, %s", qPrintable(name), person::wayName(way)) << c << way;
        }
    }
    void refusedThenPressed()
    {
        QFETCH(Case, entry);
        QFETCH(Way, way);
        const HeldWindow held(entry.open(*this));
        QVERIFY2(held, "the menu did not open the window");
        QWidget* w = held.get();
        QVERIFY2(refused::waysOf(w, entry.action).contains(way),
                 qPrintable(QString("%1 cannot be pressed so").arg(entry.action)));

        // Refused: nothing goes out, nothing is written, the word is shown.
        QVERIFY(refused::typeInto(w, entry.entry, entry.refusedText));
        src->clearLog();
        dlg->shown.clear();
        if (entry.ready)
            entry.ready(*this);
        QVERIFY(refused::press(w, entry.action, way));
        QCoreApplication::processEvents();
        QCOMPARE(src->log(), QStringList());
        const std::optional<QString> took = entry.taken(*this, w);
        QVERIFY2(!took, qPrintable("the action took " + took.value_or(QString())));
        const QString wrong = refused::wrongWords(dlg->messages(), entry.word);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        // Accepted: that value is what the action takes.
        QVERIFY(refused::typeInto(w, entry.entry, entry.acceptedText));
        dlg->shown.clear();
        if (entry.ready)
            entry.ready(*this);
        QVERIFY(refused::press(w, entry.action, way));
        QCoreApplication::processEvents();
        QCOMPARE(entry.taken(*this, w), std::optional<QString>(entry.acceptedTaken));
    }
};

QTEST_MAIN(TestRefusedPresses)
#include "tst_refusedpresses.moc"

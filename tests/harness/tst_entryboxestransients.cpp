// The modulation window's depth, repetition rate and run time at the moment
// Start or Save As uses them, and the sequencer's step cells at the moment
// File Save or Save As uses them. Typed with real key presses on a "." and on a
// "," workstation, ended with Return or left with the focus in the box: more
// decimals than the box shows, an exponent form, the other notation's
// separator, a letter and a number beyond the box's limits. A number is
// brought to the box's decimals and limits once, and is then what the lists
// carry, what the saved file holds and what the reopened file shows and runs
// again; a text that is no number is refused with one message naming the
// box, and nothing of it is sent or saved.
#include "HeldWindow.h"
#include <QtTest>
#include "BoxTyping.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <platform/IniFile.h>
#include <transients/SequenceGrid.h>
#include <transients/TransientsWindows.h>
#include <transients/frmModulation.h>
#include <transients/frmSequencer.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

// The items of a list command (up to the next ";"), each time it occurs.
QList<QStringList> listsAfter(const QStringList& log, const QString& stem)
{
    QList<QStringList> out;
    for (const QString& text : textsAfter(log, stem))
        out << text.split(',');
    return out;
}

enum class Box { Depth, Rate, RunTime };

struct Outcome {
    QString shown;                 // the box after the action
    QStringList sent;              // the box's value as the lists carry it
    std::optional<QString> saved;  // the value in the saved file; nothing: none saved
    QString reopenedShown;
    QStringList reopenedSent;
};

}  // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Box)

class TestEntryBoxesTransients : public QObject, CalFixture {
    Q_OBJECT

    static QLineEdit* boxOf(frmModulation& w, Box b, int tab)
    {
        return b == Box::Depth  ? w.txtModDepth[size_t(tab)]
               : b == Box::Rate ? w.txtModFreq[size_t(tab)]
                                : w.txtRunTime[size_t(tab)];
    }

    // Start pressed: the box's value as the lists carry it (the depth as
    // half the distance of the high and low points, the rate from the
    // dwell, the run time as the list count over the rate).
    QStringList start(frmModulation& w, Box b, int tab)
    {
        src->clearLog();
        w.tabModulation->setCurrentIndex(tab);
        // Stopped once the modulation runs: the lists are out by then.
        src->onLine(":init", [&w] { QMetaObject::invokeMethod(&w, [&w] { w.cmdAbort_Click(); }, Qt::QueuedConnection); });
        w.cmdStart->click();
        const QStringList log = src->log();
        QStringList out;
        if (b == Box::Depth)
            for (const QStringList& l : listsAfter(log, tab == 0 ? "list:volt " : "list:freq "))
                out << QString::number((l.value(0).toDouble() - l.value(1).toDouble()) / 2, 'f', 3);
        const QList<QStringList> dwell = listsAfter(log, ":list:dwell ");
        if (b == Box::Rate)
            for (const QStringList& d : dwell)
                out << QString::number(1 / (2 * d.value(0).toDouble()), 'f', 3);
        if (b == Box::RunTime) {
            const QList<QStringList> count = listsAfter(log, ":list:coun ");
            for (qsizetype k = 0; k < count.size() && k < dwell.size(); ++k)
                out << QString::number(count[k].value(0).toDouble() * 2 * dwell[k].value(0).toDouble(), 'f', 3);
        }
        return out;
    }

    // The box typed, Start pressed; typed again in a new window, Save As;
    // the file opened in a third and Start pressed again.
    Outcome modulationBox(Box b, int tab, const QString& typed, Way way)
    {
        gFrequency = 60;
        gPhaseSettings[0].ACVolt = 115;
        const auto prepare = [tab](frmModulation& w) {
            w.show();
            QApplication::setActiveWindow(&w);
            w.tabModulation->setCurrentIndex(tab);
        };
        const QString path = QDir(dataDir.path()).filePath("entry.mod");
        QFile::remove(path);
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmModulation& w = *static_cast<frmModulation*>(heldW.get());
            prepare(w);
            typeInto(boxOf(w, b, tab), typed, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = start(w, b, tab);
            o.shown = boxOf(w, b, tab)->text();
        }
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmModulation& w = *static_cast<frmModulation*>(heldW.get());
            prepare(w);
            typeInto(boxOf(w, b, tab), typed, way);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path)) {
                const char* key = b == Box::Depth ? "Depth" : b == Box::Rate ? "Repetition_Rate" : "Run_Time";
                o.saved = IniSnapshot(path).string(tab == 0 ? "Voltage_Modulation" : "Frequency_Modulation", key,
                                                   QString());
            }
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmModulation& again = *static_cast<frmModulation*>(heldAgain.get());
        prepare(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = boxOf(again, b, tab)->text();
        o.reopenedSent = start(again, b, tab);
        return o;
    }

    // A number cell of the sequencer's first step: typed into its editor,
    // which stays open unless Return ends the entry, then File Save As
    // chosen; the saved file read back, and opened in a new window.
    Outcome sequencerCell(int column, const QString& typed, Way way)
    {
        const QString path = QDir(dataDir.path()).filePath("entry.seq");
        QFile::remove(path);
        QFile::remove(path.chopped(3) + "ini");
        const int row = sequence::StepRow(1) - 1;
        Outcome o;
        {
            const HeldWindow heldW(OpenAsTheMenuDoes<frmSequencer>("frmSequencer"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
            frmSequencer& w = *static_cast<frmSequencer*>(heldW.get());
            w.show();
            QApplication::setActiveWindow(&w);
            QTableWidget* grid = w.grdSequence;
            grid->setFocus();
            grid->setCurrentCell(row, column - 1);
            grid->editItem(grid->item(row, column - 1));
            QLineEdit* editor = nullptr;
            for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            if (!QTest::qVerify(editor != nullptr, "editor", "the cell opened no editor", __FILE__, __LINE__))
                return o;
            typeInto(editor, typed, way);
            if (way == Way::Return && !dlg->messages().isEmpty())
                return o;  // refused as it was typed
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            o.shown = grid->item(row, column - 1)->text();
            if (QFile::exists(path)) {
                const std::optional<sequence::SequenceGrid> g = sequence::LoadSequenceFile(path);
                if (g)
                    o.saved = QString(g->text(row + 1, column)).replace(',', '.');
            }
        }
        if (!o.saved)
            return o;
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmSequencer>("frmSequencer"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), o;
        frmSequencer& again = *static_cast<frmSequencer*>(heldAgain.get());
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.grdSequence->item(row, column - 1)->text();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterTransientsWindows();
    }
    void init()
    {
        setUpCal();
        gThreePhase = PhaseMode::Single;
        src->setThreePhase(false);
    }
    void cleanup()
    {
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void modulationBoxTakenAtUse_data()
    {
        QTest::addColumn<Box>("which");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");   // the name a refusal starts with
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, sent and saved, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Row {
            const char* name;
            Box which;
            int tab;
            QString refusal;
            QList<Case> cases;
        };
        // The modulation's own corrections round halves to even.
        const QList<Row> rows{
            {"V depth", Box::Depth, 0, "Mod Depth",
             {{"decimals", "6.24", "6.2"},
              {"tie", "6.25", "6.2"},
              {"exponent", "6.5e0", "6.5"},
              {"negative", "-6.5", "6.5"},
              {"other separator", "6#5", ""},
              {"letter", "6,5V", ""}}},
            {"F depth", Box::Depth, 1, "Mod Depth",
             {{"decimals", "2.554", "2.55"},
              {"exponent", "2.5e0", "2.50"},
              {"other separator", "2#5", ""},
              {"letter", "2.5Hz", ""}}},
            // 0.01 to 100 Hz in hundredths, up to 200 in tens, up to 250 in
            // 25s; above 250 Hz it is 500.
            {"V rate", Box::Rate, 0, "Rep Rate",
             {{"decimals", "1.234", "1.23"},
              {"tie", "2.125", "2.12"},
              {"exponent", "2.5e1", "25.00"},
              {"tens", "154", "150.00"},
              {"below the least", "0.001", "0.01"},
              {"beyond the top", "300", "500.00"},
              {"other separator", "1#5", ""},
              {"letter", "1O", ""}}},
            // Whole seconds, at most 32000; 0 runs 1 s.
            {"V run time", Box::RunTime, 0, "Run time",
             {{"decimals", "2.5", "2"},
              {"tie odd", "3.5", "4"},
              {"exponent", "3e0", "3"},
              {"zero", "0", "1"},
              {"beyond the top", "40000", "32000"},
              {"other separator", "2#5", ""},
              {"letter", "3s", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Row& r : rows)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& c : r.cases) {
                        QString typed = typedOn(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", r.name, c.name,
                                      way == Way::Return ? "Return" : "in the box", d.toLatin1())
                            << r.which << r.tab << r.refusal << typed << c.taken << d << way;
                    }
    }

    void modulationBoxTakenAtUse()
    {
        QFETCH(Box, which);
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = modulationBox(which, tab, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QVERIFY(!messages.isEmpty());
            for (const QString& m : messages)
                QVERIFY2(m.startsWith(name + ": \"" + typed + "\""), qPrintable(m));
            QCOMPARE(o.sent, QStringList{});
            QCOMPARE(o.saved, std::nullopt);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY2(!o.sent.isEmpty(), "nothing was sent");
        // The lists carry the value through a dwell of five decimals: the
        // rate and the run time only as near as that allows.
        const double value = taken.toDouble();
        const double near = which == Box::Depth ? 1e-6 : 0.005 * value;
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - value) <= near, qPrintable(o.sent.join(' ') + " for " + taken));
        QVERIFY(o.saved);
        QCOMPARE(o.saved->toDouble(), value);
        QCOMPARE(o.reopenedShown, o.shown);
        QCOMPARE(o.reopenedSent, o.sent);
    }

    void sequencerCellTakenAtSave_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");  // "." written as the workstation's character, "#" as the other one
        QTest::addColumn<QString>("taken");  // shown, with "."; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<Way>("way");
        struct Case {
            const char* name;
            QString typed, taken;
        };
        struct Column {
            const char* name;
            int column;
            QList<Case> cases;
        };
        // Frequency and voltage are sent with two decimals and shown with
        // three; the dwell keeps three.
        const QList<Column> columns{
            {"Freq", int(sequence::Col::Freq),
             {{"decimals", "60.004", "60.000"},
              {"exponent", "4e2", "400.000"},
              {"other separator", "60#5", ""},
              {"letter", "6O", ""},
              {"out of range", "5000", ""}}},
            {"Volt", int(sequence::Col::Volt),
             {{"decimals", "120.125", "120.130"},
              {"exponent", "1.2e2", "120.000"},
              {"other separator", "120#5", ""},
              {"letter", "12O", ""},
              {"out of range", "-5", ""}}},
            {"Dwell", int(sequence::Col::Dwell),
             {{"decimals", "1.23456", "1.235"},
              {"exponent", "5e-1", "0.500"},
              {"other separator", "1#5", ""},
              {"letter", "1s", ""}}},
        };
        for (QChar d : {QChar('.'), QChar(',')})
            for (const Column& c : columns)
                for (Way way : {Way::Return, Way::InBox})
                    for (const Case& k : c.cases) {
                        QString typed = typedOn(k.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", c.name, k.name,
                                      way == Way::Return ? "Return" : "editor open", d.toLatin1())
                            << c.column << typed << k.taken << d << way;
                    }
    }

    void sequencerCellTakenAtSave()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, taken);
        QFETCH(QChar, decimal);
        QFETCH(Way, way);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = sequencerCell(column, typed, way);
        if (QTest::currentTestFailed())
            return;
        const QStringList messages = dlg->messages();
        if (taken.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("Row Step #1, column "), qPrintable(messages.first()));
            QVERIFY2(messages.first().contains("\"" + typed + "\""), qPrintable(messages.first()));
            QCOMPARE(o.saved, std::nullopt);
            return;
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
        QCOMPARE(o.shown, QString(taken).replace('.', decimal));
        QVERIFY(o.saved);
        QCOMPARE(o.saved->toDouble(), taken.toDouble());
        QCOMPARE(o.reopenedShown, o.shown);
    }
};

QTEST_MAIN(TestEntryBoxesTransients)
#include "tst_entryboxestransients.moc"

// One value from the keyboard to the source and the file. Into every grid
// column and entry box that feeds the source or a file the operator types,
// with real key presses, on a "." and on a "," workstation: more decimals
// than the column's format, a tie at its rounding edge, an exponent form and
// the other notation's separator. Either the entry is taken, and then the
// cell shows it rounded once to its format, the source is sent that value,
// the saved file holds it and the reopened file sends it again; or it is
// refused with a message and nothing is sent.
#include <QtTest>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <calibration/frmOcjrs.h>
#include <compliance/iec/frmIEC411Test.h>
#include <mainwindow/PanelLogic.h>
#include <mainwindow/SetupFiles.h>
#include <mainwindow/frmMain.h>
#include <measurement/TraceAcquisition.h>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <compliance/switching/frmABD0100Dips.h>
#include <measurement/frmTMeas.h>
#include <compliance/tables/StructureFiles.h>
#include <compliance/tables/TableRun.h>
#include <compliance/tables/TableTestHelpers.h>
#include <compliance/tables/frmTestTables.h>
#include <platform/IniFile.h>
#include <transients/frmModulation.h>
#include <transients/frmTrans.h>
#include <transients/frmTrnstList.h>
#include <transients/frmSequencer.h>
#include <transients/StepValidation.h>
#include <transients/TransientLists.h>
#include <transients/ListFile.h>
#include <platform/NumberText.h>
#include <transients/SequenceGrid.h>
#include <waveforms/frmHarmgen.h>
#include "../calibration/CalFixture.h"
#include <functional>

namespace {

void workstation(QChar decimal)
{
    QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    gDecimalChar = decimal;
}

QString in(QString text, QChar decimal) { return text.replace('.', decimal); }

// What became of one entry. Numbers of the transcript and the file are
// written with ".".
struct Outcome {
    QString shown;           // the cell or box after the entry
    QStringList sent;        // the entry's value in each command carrying it
    std::optional<QString> saved;     // the value in the saved file; nothing: the window saves none
    QStringList reopened;    // sent again from the reopened file
};

// An entry point: types a text and reports the outcome.
using Entry = std::function<Outcome(const QString& typed)>;

// Real key presses into a box, ended with Enter.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Real key presses into a box; the focus stays in it, the entry unfinished
// unless Return ends it.
void typeOnly(QLineEdit* box, const QString& text, bool finish)
{
    box->activateWindow();
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    if (finish)
        QTest::keyClick(box, Qt::Key_Return);
}

// What became of an entry an action took: what the box showed after the
// action, the value of each command carrying it, the messages of typing
// and acting, what Save wrote (nothing: no file written, or the window
// saves none), and, from the reopened file, what the box showed and the
// action sent again.
struct ActionOutcome {
    QString shown;
    QStringList sent;
    QStringList messages;
    std::optional<QString> saved;
    QString reopenedShown;
    QStringList reopenedSent;
};

// Types a text (ended with Return or not) and presses the window's action.
using ActionEntry = std::function<ActionOutcome(const QString& typed, bool finish)>;

// The pages that hold a widget put in front, as the operator clicks their tabs.
void bringToFront(QWidget* w)
{
    for (QWidget* child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(p))
            stack->setCurrentWidget(child);
    QCoreApplication::processEvents();
}

// Real key presses into a grid cell's editor, ended with Enter.
void typeIntoCell(QTableWidget* t, int row, int col, const QString& text)
{
    bringToFront(t);
    if (!t->item(row, col))
        t->setItem(row, col, new QTableWidgetItem);
    t->setCurrentCell(row, col);
    t->editItem(t->item(row, col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : t->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    QVERIFY2(editor, "the cell opened no editor");
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY2(!t->isPersistentEditorOpen(t->currentIndex()) && t->indexWidget(t->currentIndex()) == nullptr,
             "the cell stayed open after Enter");
}

// The numbers after a command stem up to the next ";" or "," (each time
// the stem occurs).
QStringList valuesAfter(const QStringList& log, const QString& stem, int item = 0)
{
    QStringList out;
    for (const QString& line : log) {
        for (qsizetype at = line.indexOf(stem); at >= 0; at = line.indexOf(stem, at + 1)) {
            const QString rest = line.mid(at + stem.size());
            const QString list = rest.left(rest.indexOf(';') < 0 ? rest.size() : rest.indexOf(';'));
            out << list.split(',').value(item).trimmed();
        }
    }
    return out;
}

}  // namespace

// A check inside a helper that returns what it has so far.
#define CHECK_OR_RETURN(cond, ret)                                                                                     \
    do {                                                                                                               \
        if (!QTest::qVerify(static_cast<bool>(cond), #cond, "", __FILE__, __LINE__))                                  \
            return ret;                                                                                                \
    } while (false)

class TestEntryRounding : public QObject, CalFixture {
    Q_OBJECT

    // A step cell of a test-table window: typed into the grid, sent as the
    // run's lists give it, saved with File Save As and reopened.
    Outcome tableCell(const QString& standard, const QString& header, const QString& typed)
    {
        SimulatedThreePhaseSource();
        static QTemporaryDir lib;
        static const bool copied = [] {
            CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
            return true;
        }();
        Q_UNUSED(copied);
        frmTestTables w(TableProfileOf(standard), lib.path());
        w.show();
        w.grdTestNumbers_Click(1);
        auto* grid = w.findChild<QTableWidget*>("grdSettings");
        const std::optional<int> col = w.sequence().findColumn(header);
        if (!col)
            return {};
        typeIntoCell(grid, 0, *col - 1, typed);
        Outcome o;
        o.shown = grid->item(0, *col - 1)->text();
        const tables::TestTableProfile& p = w.profile();
        const auto sentBy = [&](const tables::CellGrid& g) {
            const tables::RangeLists l =
                tables::BuildRangeLists(g, 1, 1, tables::RunSource::fromSourceState(p.steps), p.steps);
            if (header == "Freq")
                return l.freq.value(0);
            if (header == "FSlew")
                return l.freqSlew.value(0);
            if (header == "Volt_A")
                return l.volt[0].value(0);
            if (header == "Dwell")
                return l.dwell.value(0);
            return QString::number(l.loopCount);
        };
        if (!dlg->messages().isEmpty())
            return o;  // refused as it was typed
        o.sent << sentBy(w.sequence().grid());
        const QString path = QDir(dataDir.path()).filePath("entry.ini");
        QFile::remove(path);
        dlg->files.push_back(path);
        CHECK_OR_RETURN(w.mnuFSAs_Click(), o);
        o.saved = IniSnapshot(path).string("RowData1", header, QString());
        tables::SequenceModel reopened(gDecimalChar);
        reopened.setOptions(p.sequence);
        QString error;
        CHECK_OR_RETURN(reopened.load(path, tables::SequenceSource::FileMenu, &error), o);
        o.reopened << sentBy(reopened.grid());
        return o;
    }

    // A modulation box: typed, Start sends the lists, Save As and Open in a
    // new window, Start again.
    Outcome modulationBox(int tab, const char* box, const QString& typed)
    {
        gFrequency = 60;
        gPhaseSettings[0].ACVolt = 115;
        const QByteArray which(box);
        const auto start = [&](frmModulation& w) {
            src->clearLog();
            w.tabModulation->setCurrentIndex(tab);
            w.cmdStart_Click();
            return src->log();
        };
        // The box's value as the list carries it: the middle of the high
        // and low points, half their distance, or the rate of the dwell.
        const auto pick = [&](const QStringList& log) {
            const QString stem = tab == 0 ? "list:volt " : "list:freq ";
            const QStringList high = valuesAfter(log, stem, 0), low = valuesAfter(log, stem, 1);
            QStringList out;
            for (int k = 0; k < high.size(); ++k) {
                const double h = high[k].toDouble(), l = low.value(k).toDouble();
                const double v = which == "average" ? (h + l) / 2 : (h - l) / 2;
                out << QString::number(v, 'f', 2);
            }
            if (which == "rate") {
                out.clear();
                for (const QString& d : valuesAfter(log, ":list:dwell "))
                    out << QString::number(1 / (2 * d.toDouble()), 'f', 2);
            }
            return out;
        };
        Outcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.mod");
        QFile::remove(path);
        {
            frmModulation w;
            w.show();
            w.tabModulation->setCurrentIndex(tab);
            QLineEdit* e = which == "average" ? w.txtVNom[tab] : which == "depth" ? w.txtModDepth[tab] : w.txtModFreq[tab];
            typeInto(e, typed);
            o.shown = e->text();
            if (!dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = pick(start(w));
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            const IniSnapshot ini(path);
            const QString section = tab == 0 ? "Voltage_Modulation" : "Frequency_Modulation";
            const QString key = which == "average" ? (tab == 0 ? "Average_Voltage" : "Nominal_Frequency")
                                : which == "depth" ? "Depth"
                                                   : "Repetition_Rate";
            o.saved = ini.string(section, key, QString());
        }
        frmModulation again;
        again.show();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = pick(start(again));
        return o;
    }

    // A cell of the transient list window: typed into a list of one point
    // (frequency and phase A selected), written to the source, saved with
    // Save As, opened in a new window and written again.
    Outcome listCell(lists::ListId list, const QString& typed)
    {
        gFrequency = 400;
        const auto prepare = [](frmTrnstList& w) {
            w.show();
            w.chkSelect[0]->setChecked(true);
            w.chkSelect[1]->setChecked(true);
            w.chkSelect[2]->setChecked(false);
            w.chkSelect[3]->setChecked(false);
        };
        const int column = lists::idx(list);
        const QString stem = QString::fromLatin1(lists::Info(column).stem).section(":", -2) + " ";
        const auto write = [&](frmTrnstList& w) {
            src->clearLog();
            w.mnuTWrite_Click();
            // The list written last: the defaults go first.
            const QStringList all = valuesAfter(src->log(), stem);
            return all.isEmpty() ? all : QStringList{all.last()};
        };
        Outcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.trl");
        QFile::remove(path);
        {
            frmTrnstList w;
            prepare(w);
            const QStringList row{in("0.5", gDecimalChar), in("400.00", gDecimalChar), "MAX", in("115.0", gDecimalChar),
                                  "MAX", "SINUSOID"};
            for (int c = 0; c < row.size(); ++c)
                w.setCell(1, c + 1, row.at(c));
            w.setCell(1, lists::idx(lists::ListId::Repeat), "0");
            w.setCell(1, lists::idx(lists::ListId::AcqTrig), "0");
            typeIntoCell(w.grdTransList, 0, column - 1, typed);
            o.shown = w.cell(1, column);
            if (!dlg->messages().isEmpty())
                return o;
            o.sent = write(w);
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            lists::ListFileContents c;
            CHECK_OR_RETURN(lists::LoadListFile(path, c).isEmpty(), o);
            o.saved = numtext::shortestDoubleText(c.lists.at(column, 1).number, '.');
        }
        frmTrnstList again;
        prepare(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = write(again);
        return o;
    }

    // A value box of a window, typed and left with Enter: what it shows.
    template <class W> Outcome box(const char* name, const QString& typed)
    {
        W w;
        w.show();
        auto* e = w.template findChild<QLineEdit*>(QLatin1String(name));
        CHECK_OR_RETURN(e, Outcome{});
        typeInto(e, typed);
        return Outcome{e->text(), {}, {}, {}};
    }

    // A set-point box of the output calibration: typed, Program Output(s).
    Outcome setPoint(bool frequency, const QString& typed)
    {
        frmOcjrs w;
        QLineEdit* e = frequency ? w.setPoint.txtFreq : w.setPoint.txtVolt;
        typeInto(e, typed);
        src->clearLog();
        w.cmdUpdate_Click();
        Outcome o;
        o.shown = e->text();
        o.sent = valuesAfter(src->log(), frequency ? "freq " : "volt ");
        w.reject();
        return o;
    }

    // An amplitude cell of the harmonic generator: typed, saved, reopened.
    Outcome harmonicCell(const QString& typed)
    {
        frmHarmgen* w = frmHarmgen::open();
        w->show();
        auto* grid = w->findChild<QTableWidget*>("grdOdd");
        typeIntoCell(grid, 1, 0, typed);
        Outcome o;
        o.shown = grid->item(1, 0)->text();
        w->close();
        return o;
    }

    // A Time or Repeat cell of the transient editor.
    Outcome transientCell(int column, const QString& typed)
    {
        frmTrans w;
        w.show();
        const QStringList cells{"VF Step", in("0.2", gDecimalChar), "100", "50", "1", "", "0"};
        for (int c = 0; c < cells.size(); ++c)
            w.grid().setText(1, c + 1, cells.at(c));
        w.grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
        w.SetRowCells(1);
        auto* grid = w.findChild<QTableWidget*>("grdRegs");
        typeIntoCell(grid, 0, column - 1, typed);
        Outcome o;
        o.shown = grid->item(0, column - 1) ? grid->item(0, column - 1)->text() : QString();
        return o;
    }

    // The EN 61000-4-11 window's shared state: a single-phase source in the
    // high range, user limits 300 V and 45 to 65 Hz.
    static void iecState()
    {
        gUserLimits = {65, 45, 300, 150, 0, 0, 0, 0, 0};
        gVoltRange = VoltRange::High;
        gPhaseSettings[0].ACVolt = 230;
        gFrequency = 50;
        gThreePhase = PhaseMode::Single;
    }
    // The window shown, with one dip row to run.
    static void iecOpen(frmIEC411Test& w)
    {
        w.show();
        w.measTimer()->stop();
        for (const auto& [col, text] : {std::pair{0, "50"}, std::pair{3, "1"}, std::pair{4, "2"}})
            w.grdSequence->item(0, col)->setText(text);
    }
    // Start pressed and the run stopped: the nominal value (0 Unom, 1 Fnom)
    // in the commands setting the source to the nominal values.
    QStringList iecStart(frmIEC411Test& w, int index)
    {
        src->clearLog();
        w.cmdStart->click();
        w.cmdAbort_Click();
        QStringList lines;
        for (const QString& line : src->log())
            if (line.startsWith(index == 0 ? "abort;:inst:coup" : "freq "))
                lines << line;
        return valuesAfter(lines, index == 0 ? ":volt " : "freq ");
    }

    // A nominal box of the EN 61000-4-11 window. Typed and Start pressed:
    // the commands setting the source to the nominal values; the run is
    // stopped. Typed again in a new window and Save As pressed; the file
    // opened in another and Start pressed again.
    ActionOutcome iecNominal(int index, const QString& typed, bool finish)
    {
        iecState();
        const auto open = [](frmIEC411Test& w) { iecOpen(w); };
        const auto start = [&](frmIEC411Test& w) { return iecStart(w, index); };
        ActionOutcome o;
        {
            frmIEC411Test w;
            open(w);
            typeOnly(w.txtParm[size_t(index)], typed, finish);
            o.sent = start(w);
            o.shown = w.txtParm[size_t(index)]->text();
        }
        const QString path = QDir(dataDir.path()).filePath("entry.411");
        QFile::remove(path);
        {
            frmIEC411Test w;
            open(w);
            typeOnly(w.txtParm[size_t(index)], typed, finish);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string("Nominal", index == 0 ? "Volt_RMS" : "Frequency", QString());
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        frmIEC411Test again;
        open(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.txtParm[size_t(index)]->text();
        o.reopenedSent = start(again);
        return o;
    }

    // The trace window's trigger phase: typed, Retrieve Data chosen (a menu
    // command: the focus stays in the box); the phase the capture arms.
    ActionOutcome tracePhase(const QString& typed, bool finish)
    {
        traceState();
        frmTMeas* w = frmTMeas::instance(true);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Form_Activate();
        w->show();
        typeOnly(w->txtTrigPhase, typed, finish);
        src->clearLog();
        w->mnuAData->trigger();
        ActionOutcome o;
        o.shown = w->txtTrigPhase->text();
        o.sent = valuesAfter(src->log(), "trig:sync:phas ");
        o.messages = dlg->messages();
        w->close();
        return o;
    }

    // What a capture on the emulated source needs: an AC output, on, and a
    // short binary record.
    void traceState()
    {
        gOutputMode = OutputMode::Ac;
        gOutputOn = RelayState::Closed;
        gFrequency = 60;
        gWaveAcqPeriod = 10.4f;
        gWaveAcqOffset = 0;
        gWaveAcqMode = false;
        gAsciiMeasMode = false;
        gWaveSettings.BufferSize = 16;
        gWaveSettings.BufferOffset = 0;
        src->withState([](EmulatedSource::State& s) {
            s.out.outputOn = true;
            s.arrayMode = QStringLiteral("BIN");
        });
    }

    // The average box of a modulation tab: typed, Start pressed (the lists
    // carry it as the middle of their high and low points); typed again,
    // Save As; opened in a new window and Start pressed again.
    ActionOutcome modulationAverage(int tab, const QString& typed, bool finish)
    {
        gFrequency = 60;
        gPhaseSettings[0].ACVolt = 115;
        const auto start = [&](frmModulation& w) {
            src->clearLog();
            w.tabModulation->setCurrentIndex(tab);
            w.cmdStart->click();
            const QString stem = tab == 0 ? "list:volt " : "list:freq ";
            const QStringList high = valuesAfter(src->log(), stem, 0), low = valuesAfter(src->log(), stem, 1);
            QStringList out;
            for (int k = 0; k < high.size(); ++k)
                out << QString::number((high[k].toDouble() + low.value(k).toDouble()) / 2, 'f', 2);
            return out;
        };
        const auto prepare = [&](frmModulation& w) {
            w.show();
            w.tabModulation->setCurrentIndex(tab);
        };
        ActionOutcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.mod");
        QFile::remove(path);
        {
            frmModulation w;
            prepare(w);
            typeOnly(w.txtVNom[size_t(tab)], typed, finish);
            o.sent = start(w);
            o.shown = w.txtVNom[size_t(tab)]->text();
        }
        {
            frmModulation w;
            prepare(w);
            typeOnly(w.txtVNom[size_t(tab)], typed, finish);
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            if (QFile::exists(path))
                o.saved = IniSnapshot(path).string(tab == 0 ? "Voltage_Modulation" : "Frequency_Modulation",
                                                   tab == 0 ? "Average_Voltage" : "Nominal_Frequency", QString());
        }
        o.messages = dlg->messages();
        if (!o.saved)
            return o;
        frmModulation again;
        prepare(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopenedShown = again.txtVNom[size_t(tab)]->text();
        o.reopenedSent = start(again);
        return o;
    }

    // A box of the main window's front panel on the emulated source: typed
    // and entered with Return, or left in the box for the panel's other
    // action (the DC offset: the focus moving on; the protection delay: its
    // up button). What the source got (the command carrying the box), the
    // setup file Save As writes, and what a main window shows and sends
    // when it opens that file (the offset is no setting of the file).
    ActionOutcome frontPanel(int which, const QString& typed, bool finish)
    {
        store->set("Interface", "Bus", "2");
        store->set("Interface", "ACSourceAddress", "5");
        store->set("PowerSource", "Model_number", "4");
        store->set("UserLimits", "AllowACDCMode", "1");
        // Three-phase sources take the phase angle; a single phase
        // keeps it at 0 and the box is read only.
        src->setThreePhase(which == 2);
        src->overrideReply("curr? max", "10.000");
        const char* const stems[] = {"volt:ac ", "curr ", "phas ", "freq ", "volt:offs ", "curr:prot:del "};
        // The commands carrying the box; the angle only while phase B is
        // the phase selected on the source.
        const auto sent = [&] {
            QStringList lower;
            int selected = 1;
            for (const QString& line : src->log()) {
                if (const qsizetype at = line.indexOf("inst:nsel "); at >= 0)
                    selected = line.mid(at + 10, 1).toInt();
                if (which != 2 || selected == 2)
                    lower << line.toLower();
            }
            return valuesAfter(lower, stems[which]);
        };
        const auto boxOf = [which](frmMain& w) {
            const std::array<QLineEdit*, 6> boxes{w.txtAmpc, w.txtCurc, w.txtPhsc, w.txtFreq, w.txtOffset, w.txtCLDelay};
            return boxes[size_t(which)];
        };
        ActionOutcome o;
        const QString path = QDir(dataDir.path()).filePath("entry.stp");
        QFile::remove(path);
        {
            frmMain w;
            CHECK_OR_RETURN(w.FormLoad({"Torvimo"}), o);
            w.show();
            gPhaseSettings[0].PhaseAngle = 0;
            if (which == 4)
                w.optMode[2]->click();  // the offset is an AC+DC setting
            if (which == 2)
                w.optPhaseSelect[1]->click();  // phase B: phase A may be held at 0
            dlg->shown.clear();
            src->clearLog();
            typeOnly(boxOf(w), typed, finish);
            if (!finish && which == 4)
                w.txtAmpc->setFocus();
            if (!finish && which == 5)
                QTest::mouseClick(w.spnCLDelay[0], Qt::LeftButton);
            o.shown = boxOf(w)->text();
            o.sent = sent();
            o.messages = dlg->messages();
            if (!finish && !o.messages.isEmpty())
                return o;  // the action stopped at the box
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            SetupRecord r;
            if (QFile::exists(path) && ReadSetupFile(path, gModelIndex, r, nullptr) == SetupReadResult::Ok) {
                const float values[] = {r.phases[0].ACVolt, r.phases[0].CurrLimit, r.phases[1].PhaseAngle,
                                        r.frequency,        0,                   r.currProtDelay};
                if (which != 4)
                    o.saved = numtext::shortestText(values[which], '.');
            }
        }
        if (!o.saved)
            return o;
        frmMain again;
        CHECK_OR_RETURN(again.FormLoad({"Torvimo"}), o);
        again.show();
        src->clearLog();
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        if (which == 2)
            again.optPhaseSelect[1]->click();  // phase B's angle into the box; nothing sent
        o.reopenedShown = boxOf(again)->text();
        o.reopenedSent = sent();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
    }
    void init()
    {
        setUpCal();
    }
    void cleanup()
    {
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        workstation('.');
    }

    void entryAgrees_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QString>("typed");     // "." written as the workstation's character
        QTest::addColumn<QString>("expected");  // shown, "." likewise; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("otherSeparator");  // typed with the other notation's separator
        struct Case {
            const char* name;
            QString typed, expected;
        };
        struct Point {
            QString name;
            Entry entry;
            QList<Case> cases;
        };
        QList<Point> points;
        const auto table = [this](const QString& std, const QString& header) {
            return Entry([this, std, header](const QString& t) { return tableCell(std, header, t); });
        };
        for (const char* std : {"DO160", "ABD", "A350", "MS704", "AMD24", "B787"}) {
            const bool twoDecimals = QByteArray(std) == "MS704" || QByteArray(std) == "AMD24" || QByteArray(std) == "B787";
            points << Point{QString("%1 Freq").arg(std), table(std, "Freq"),
                            twoDecimals ? QList<Case>{{"decimals", "400.0049", "400.00"},
                                                      {"tie", "400.005", "400.01"},
                                                      {"exponent", "4.0005e2", "400.05"}}
                                        : QList<Case>{{"decimals", "400.049", "400.0"},
                                                      {"tie", "400.05", "400.1"},
                                                      {"exponent", "4.0005e2", "400.1"}}};
            points << Point{QString("%1 FSlew").arg(std), table(std, "FSlew"),
                            {{"decimals", "0.000549", "0.0005"},
                             {"tie", "0.00015", "0.0002"},
                             {"exponent", "5E-5", "0.0001"}}};
            points << Point{QString("%1 Volt_A").arg(std), table(std, "Volt_A"),
                            {{"decimals", "115.049", "115.0"}, {"tie", "115.05", "115.1"}, {"exponent", "+1.15e2", "115.0"}}};
            points << Point{QString("%1 Dwell").arg(std), table(std, "Dwell"),
                            {{"decimals", "1.23454", "1.2345"}, {"tie", "0.00055", "0.0006"}, {"exponent", "1e0", "1.0000"}}};
            points << Point{QString("%1 Loop").arg(std), table(std, "Loop"),
                            {{"decimals", "2.4", "2"}, {"tie", "1.5", "2"}, {"exponent", "3e0", "3"}}};
        }
        const auto mod = [this](int tab, const char* box) {
            return Entry([this, tab, box](const QString& t) { return modulationBox(tab, box, t); });
        };
        points << Point{"modulation V average", mod(0, "average"),
                        {{"decimals", "115.04", "115.0"}, {"tie", "115.05", "115.1"}, {"exponent", "1.15e2", "115.0"}}};
        points << Point{"modulation F average", mod(1, "average"),
                        {{"decimals", "60.254", "60.25"}, {"tie", "60.255", "60.26"}, {"exponent", "6e1", "60.00"}}};
        // The modulation's own corrections round halves to even.
        points << Point{"modulation V depth", mod(0, "depth"),
                        {{"decimals", "6.24", "6.2"}, {"tie", "6.25", "6.2"}, {"exponent", "6.5e0", "6.5"}}};
        points << Point{"modulation V rate", mod(0, "rate"),
                        {{"decimals", "1.234", "1.23"}, {"tie", "2.125", "2.12"}, {"exponent", "2.5e1", "25.00"}}};
        points << Point{"modulation F depth", mod(1, "depth"),
                        {{"decimals", "2.554", "2.55"}, {"tie", "2.125", "2.12"}, {"exponent", "2.5e0", "2.50"}}};
        const auto list = [this](lists::ListId l) {
            return Entry([this, l](const QString& t) { return listCell(l, t); });
        };
        points << Point{"list Dwell", list(lists::ListId::Dwell),
                        {{"decimals", "0.12344", "0.1234"}, {"tie", "0.00055", "0.0006"}, {"exponent", "5e-1", "0.5000"}}};
        points << Point{"list FSlew", list(lists::ListId::FreqSlew),
                        {{"decimals", "1.23454", "1.2345"}, {"tie", "1.23455", "1.2346"}, {"exponent", "1E2", "100.0000"}}};
        points << Point{"list Volt(A)", list(lists::ListId::VoltA),
                        {{"decimals", "115.04", "115.0"}, {"tie", "115.05", "115.1"}, {"exponent", "1.2e2", "120.0"}}};
        points << Point{"trace Trig phs", Entry([this](const QString& t) { return box<frmTMeas>("txtTrigPhase", t); }),
                        {{"decimals", "45.249", "45.2"}, {"tie", "45.25", "45.3"}, {"exponent", "4.5e1", "45.0"}}};
        for (const char* name : {"txtFreqF1", "txtFreqF2"})
            points << Point{QString("switching %1").arg(name),
                            Entry([this, name](const QString& t) { return box<frmABD0100Dips>(name, t); }),
                            {{"decimals", "390.049", "390.0"}, {"tie", "390.05", "390.1"}, {"exponent", "3.9e2", "390.0"}}};
        const auto cal = [this](bool f) { return Entry([this, f](const QString& t) { return setPoint(f, t); }); };
        points << Point{"calibration Frequency", cal(true),
                        {{"decimals", "400.04", "400.0"}, {"tie", "400.05", "400.1"}, {"exponent", "4e2", "400.0"}}};
        points << Point{"calibration Voltage", cal(false),
                        {{"decimals", "115.249", "115.2"}, {"tie", "115.25", "115.3"}, {"exponent", "1.15e2", "115.0"}}};
        points << Point{"harmonic generator", Entry([this](const QString& t) { return harmonicCell(t); }),
                        {{"decimals", "10.004", "10.00"}, {"tie", "10.005", "10.01"}, {"exponent", "1e1", "10.00"}}};

        for (QChar d : {QChar('.'), QChar(',')}) {
            for (const Point& p : points) {
                for (const Case& c : p.cases)
                    QTest::addRow("%s, %s, '%c'", qPrintable(p.name), c.name, d.toLatin1())
                        << p.entry << c.typed << c.expected << d << false;
                QTest::addRow("%s, other separator, '%c'", qPrintable(p.name), d.toLatin1())
                    << p.entry << QString("1") + (d == '.' ? ',' : '.') + "500" << QString() << d << true;
            }
        }
    }

    void entryAgrees()
    {
        QFETCH(Entry, entry);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QChar, decimal);
        QFETCH(bool, otherSeparator);
        workstation(decimal);
        dlg->shown.clear();
        const Outcome o = entry(otherSeparator ? typed : in(typed, decimal));
        if (QTest::currentTestFailed())
            return;
        if (expected.isEmpty()) {
            QCOMPARE(dlg->messages().size(), 1);
            QVERIFY2(dlg->messages().at(0).contains("is not a number"), qPrintable(dlg->messages().at(0)));
            QVERIFY2(!o.shown.contains(typed), qPrintable(o.shown));
            QCOMPARE(o.sent, QStringList{});
            return;
        }
        QVERIFY2(dlg->messages().isEmpty(), qPrintable(dlg->messages().join(" | ")));
        QCOMPARE(o.shown, in(expected, decimal));
        // Sent, saved and sent again from the file: the value shown.
        const double value = expected.toDouble();
        QVERIFY2(!o.sent.isEmpty() || (!o.saved && o.reopened.isEmpty()), "nothing was sent");
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - value) < 1e-9, qPrintable(o.sent.join(',') + " for " + expected));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), value);
            QCOMPARE(o.reopened, o.sent);
        }
    }

    // An action takes each box as it stands, its entry finished with Return
    // or the focus still in it: the value shown after rounding is what the
    // source gets, Save writes and the reopened file shows and sends again;
    // or the entry is refused with a message naming the box (or held to a
    // limit and said so) and the action sends and saves nothing.
    void actionTakesTheBox_data()
    {
        QTest::addColumn<ActionEntry>("entry");
        QTest::addColumn<QString>("name");      // the box a refusal names, or the panel's refusal
        QTest::addColumn<QString>("typed");     // "." written as the workstation's character
        QTest::addColumn<QString>("expected");  // "." likewise; empty: refused
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<bool>("finish");       // ended with Return
        struct Case {
            const char* name;
            QString typed, expected;
        };
        struct Point {
            QString name, box;
            std::function<ActionOutcome(const QString&, bool)> entry;
            QList<Case> cases;
            bool returnOnly = false;  // the box is its own action
        };
        QList<Point> points;
        points << Point{"IEC Unom", "Unom", [this](const QString& t, bool f) { return iecNominal(0, t, f); },
                        {{"decimals", "230.555", "230.56"},
                         {"exponent", "2.3055e2", "230.55"},
                         {"sign", "+230.9", "230.9"},
                         {"letter", "23O", ""},
                         {"out of range", "350", ""}}};
        points << Point{"IEC Fnom", "Fnom", [this](const QString& t, bool f) { return iecNominal(1, t, f); },
                        {{"decimals", "50.45", "50.5"},
                         {"exponent", "6e1", "60"},
                         {"letter", "5O", ""},
                         {"out of range", "70", ""}}};
        points << Point{"trace Trig phs", "Trig phs", [this](const QString& t, bool f) { return tracePhase(t, f); },
                        {{"decimals", "45.25", "45.3"},
                         {"exponent", "4.5e1", "45.0"},
                         {"letter", "4x5", ""},
                         {"out of range", "400", ""}}};
        const QString panelRefusal = panel::EntryRefusedText();
        const auto panelBox = [this](int which) {
            return [this, which](const QString& t, bool f) { return frontPanel(which, t, f); };
        };
        points << Point{"panel voltage", panelRefusal, panelBox(0),
                        {{"decimals", "120.05", "120.1"},
                         {"exponent", "1.2e2", "120.0"},
                         {"letter", "12O", ""},
                         {"out of range", "1000", ""}},
                        true};
        points << Point{"panel current", panelRefusal, panelBox(1),
                        {{"decimals", "2.255", "2.26"}, {"exponent", "25e-1", "2.50"}, {"letter", "2,5x", ""},
                         {"out of range", "500", ""}},
                        true};
        points << Point{"panel frequency", panelRefusal, panelBox(3),
                        {{"decimals", "50.45", "50.5"}, {"exponent", "4e2", "400.0"}, {"letter", "5O", ""},
                         {"out of range", "5000", ""}},
                        true};
        points << Point{"panel phase", panelRefusal, panelBox(2),
                        {{"decimals", "45.25", "45.3"}, {"exponent", "1.2e2", "120.0"}, {"letter", "4S", ""},
                         {"out of range", "400", ""}},
                        true};
        points << Point{"panel DC offset", panelRefusal, panelBox(4),
                        {{"decimals", "12.345", "12.35"}, {"exponent", "1.5e1", "15.00"}, {"letter", "1O", ""},
                         {"out of range", "60", ""}}};
        // Held to 0.10 .. 5.00 s, never refused for a number: typed at the
        // top, the up button leaves it there.
        points << Point{"panel protection delay", panelRefusal, panelBox(5),
                        {{"decimals", "4.996", "5.00"}, {"exponent", "5e0", "5.00"}, {"letter", "O.5", ""},
                         {"out of range", "7", "5.00"}}};
        points << Point{"modulation V average", "V Average",
                        [this](const QString& t, bool f) { return modulationAverage(0, t, f); },
                        {{"decimals", "115.05", "115.1"}, {"exponent", "1.2e2", "120.0"}, {"letter", "11S", ""}}};
        points << Point{"modulation F average", "F Average",
                        [this](const QString& t, bool f) { return modulationAverage(1, t, f); },
                        {{"decimals", "60.255", "60.26"}, {"exponent", "5e1", "50.00"}, {"letter", "6O", ""}}};
        for (QChar d : {QChar('.'), QChar(',')}) {
            const QChar other = d == '.' ? ',' : '.';
            for (const Point& p : points) {
                QList<Case> cases = p.cases;
                cases << Case{"other separator", QString("4") + other + "500", ""};
                for (bool finish : {true, false})
                    for (const Case& c : cases) {
                        if (!finish && p.returnOnly)
                            continue;
                        const QString typed = c.name == QByteArray("other separator") ? c.typed : in(c.typed, d);
                        QTest::addRow("%s, %s, %s, '%c'", qPrintable(p.name), c.name,
                                      finish ? "Return" : "focus in box", d.toLatin1())
                            << ActionEntry(p.entry) << p.box << typed << c.expected << d << finish;
                    }
            }
        }
    }

    void actionTakesTheBox()
    {
        QFETCH(ActionEntry, entry);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(QChar, decimal);
        QFETCH(bool, finish);
        workstation(decimal);
        dlg->shown.clear();
        const ActionOutcome o = entry(typed, finish);
        if (QTest::currentTestFailed())
            return;
        const auto number = [decimal](QString t) { return t.replace(decimal, '.').toDouble(); };
        if (expected.isEmpty()) {
            // Refused, or held to a limit: said, and the typed value reaches
            // neither the source nor the file.
            QVERIFY2(!o.messages.isEmpty(), qPrintable(o.shown));
            const QString& said = o.messages.first();
            QVERIFY2(said.startsWith(name + ": ") || said == name || said.startsWith("WARNING: User Limit violation"),
                     qPrintable(said));
            QVERIFY(o.shown != typed);
            if (!finish) {
                // The action stopped at the box.
                QCOMPARE(o.sent, QStringList{});
                QCOMPARE(o.saved, std::optional<QString>{});
                return;
            }
        } else {
            QVERIFY2(o.messages.isEmpty(), qPrintable(o.messages.join(" | ")));
            QCOMPARE(o.shown, in(expected, decimal));
            QVERIFY2(!o.sent.isEmpty(), "nothing was sent");
        }
        // Whatever ran, ran as shown: sent, saved, reopened and sent again.
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - number(o.shown)) < 1e-9, qPrintable(o.sent.join(',') + " for " + o.shown));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), number(o.shown));
            QCOMPARE(o.reopenedShown, o.shown);
            QVERIFY(o.sent.isEmpty() || !o.reopenedSent.isEmpty());
            for (const QString& s : o.reopenedSent)
                QVERIFY2(qAbs(s.toDouble() - number(o.shown)) < 1e-9, qPrintable(o.reopenedSent.join(',')));
        }
    }

    // A window destroyed with the focus in a box, its entry unfinished and
    // no number: the box loses the focus as the window's widgets go, and no
    // accept handler runs on the half-destroyed window: no message, nothing
    // sent.
    void destroyedWithTheFocusInABox_data()
    {
        // Opens the window and gives the box.
        using Open = std::function<std::pair<QWidget*, QLineEdit*>()>;
        QTest::addColumn<Open>("open");
        for (int k = 0; k < 4; ++k)
            QTest::addRow("modulation box %d", k) << Open([k] {
                auto* w = new frmModulation;
                const std::array<QLineEdit*, 4> boxes{w->txtVNom[0], w->txtModDepth[0], w->txtModFreq[0],
                                                       w->txtRunTime[0]};
                return std::pair<QWidget*, QLineEdit*>{w, boxes[size_t(k)]};
            });
        QTest::newRow("IEC Unom") << Open([] {
            auto* w = new frmIEC411Test;
            return std::pair<QWidget*, QLineEdit*>{w, w->txtParm[0]};
        });
        QTest::newRow("trace Trig phs") << Open([] {
            frmTMeas* w = frmTMeas::instance(true);
            return std::pair<QWidget*, QLineEdit*>{w, w->txtTrigPhase};
        });
    }
    void destroyedWithTheFocusInABox()
    {
        using Open = std::function<std::pair<QWidget*, QLineEdit*>()>;
        QFETCH(Open, open);
        const auto [w, e] = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        typeOnly(e, "1x", false);
        QVERIFY(e->hasFocus());
        dlg->shown.clear();
        src->clearLog();
        delete w;
        QCOMPARE(dlg->messages(), QStringList{});
        QCOMPARE(src->log(), QStringList{});
    }

    // The capture takes the sampling interval typed into its box, the
    // focus still there, as Enter would have: it samples at the interval
    // the box then shows.
    void traceCaptureTakesTheInterval()
    {
        for (QChar d : {QChar('.'), QChar(',')}) {
            workstation(d);
            traceState();
            frmTMeas* w = frmTMeas::instance(true);
            w->Form_Activate();
            w->show();
            typeOnly(w->txtPeriod, "60", false);  // two steps of 31.2 us on a three-phase source
            src->clearLog();
            w->mnuAData->trigger();
            QCOMPARE(w->txtPeriod->text(), in("62.4", d));
            QCOMPARE(valuesAfter(src->log(), "sens:swe:tint "), QStringList{"0.0000624"});
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A test file written before, by hand or on a "," workstation, opens
    // with its nominal values through the boxes' rule: they show as Start
    // sends them (as such a file always ran) and Save writes them so.
    void iecFileRunsAsShown_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("volt");       // as the file holds them
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("shownVolt");  // "."; the source and the saved file alike
        QTest::addColumn<QString>("shownFreq");
        for (QChar d : {QChar('.'), QChar(',')}) {
            QTest::addRow("fractions, '%c'", d.toLatin1()) << d << "230.55" << "50.45" << "230.55" << "50.5";
            QTest::addRow("whole, '%c'", d.toLatin1()) << d << "230" << "50" << "230" << "50";
            QTest::addRow("written with a comma, '%c'", d.toLatin1()) << d << "230,5" << "60" << "230.5" << "60";
            QTest::addRow("more decimals than sent, '%c'", d.toLatin1()) << d << "115.249" << "60.04" << "115.25" << "60";
        }
    }
    void iecFileRunsAsShown()
    {
        QFETCH(QChar, decimal);
        QFETCH(QString, volt);
        QFETCH(QString, freq);
        QFETCH(QString, shownVolt);
        QFETCH(QString, shownFreq);
        workstation(decimal);
        iecState();
        const QString path = QDir(dataDir.path()).filePath("before.411");
        QFile::remove(path);
        {
            frmIEC411Test first;
            iecOpen(first);
            dlg->files.push_back(path);
            first.mnuFSAs_Click();
        }
        // The test file and its companion both hold the nominal values.
        QVERIFY(WritePrivateProfileString("Nominal", "Volt_RMS", volt, path));
        QVERIFY(WritePrivateProfileString("Nominal", "Frequency", freq, path));
        QVERIFY(WritePrivateProfileString("Nominal", "Voltage", volt, path + "_User"));
        QVERIFY(WritePrivateProfileString("Nominal", "frequency", freq, path + "_User"));
        frmIEC411Test w;
        iecOpen(w);
        dlg->files.push_back(path);
        w.mnuFOpen_Click();
        QCOMPARE(w.txtParm[0]->text(), in(shownVolt, decimal));
        QCOMPARE(w.txtParm[1]->text(), in(shownFreq, decimal));
        for (int k = 0; k < 2; ++k) {
            const QStringList sent = iecStart(w, k);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.at(0).toDouble(), (k == 0 ? shownVolt : shownFreq).toDouble());
        }
        const QString saved = QDir(dataDir.path()).filePath("saved.411");
        QFile::remove(saved);
        dlg->files.push_back(saved);
        w.mnuFSAs_Click();
        const IniSnapshot ini(saved);
        QCOMPARE(ini.string("Nominal", "Volt_RMS", QString()), shownVolt);
        QCOMPARE(ini.string("Nominal", "Frequency", QString()), shownFreq);
        const IniSnapshot companion(saved + "_User");
        QCOMPARE(companion.string("Nominal", "Voltage", QString()), shownVolt);
        QCOMPARE(companion.string("Nominal", "frequency", QString()), shownFreq);
    }

    // The transient editor says why it refuses an entry.
    void transientEditorSaysWhy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("-0 in Time") << int(steps::col::Time) << "-0" << "is outside";
        QTest::newRow("1.5 in Repeat") << int(steps::col::Repeat) << "1.5" << "is not a whole number";
        QTest::newRow("1,5 in Time") << int(steps::col::Time) << "1,5" << "is not a number";
    }
    void transientEditorSaysWhy()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        gInterfaceType = LinkKind::None;
        dlg->shown.clear();
        const Outcome o = transientCell(column, typed);
        QCOMPARE(dlg->messages().size(), 1);
        QVERIFY2(dlg->messages().at(0).startsWith("Row 1, column "), qPrintable(dlg->messages().at(0)));
        QVERIFY2(dlg->messages().at(0).contains(message), qPrintable(dlg->messages().at(0)));
        QVERIFY(o.shown != typed);
    }
};

QTEST_MAIN(TestEntryRounding)
#include "tst_entryrounding.moc"

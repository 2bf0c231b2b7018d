// One value from the keyboard to the source and the file. Into every grid
// column and entry box that feeds the source or a file the operator types,
// with real key presses, on a "." and on a "," workstation: more decimals
// than the column's format, a tie at its rounding edge, an exponent form and
// the other notation's separator. Either the entry is taken, and then the
// cell shows it rounded once to its format, the source is sent that value,
// the saved file holds it and the reopened file sends it again; or it is
// refused with a message and nothing is sent.
#include "MenuTables.h"
#include <mainwindow/AllWindows.h>
#include <QtTest>
#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <calibration/frmOcjrs.h>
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
#include <transients/StepValidation.h>
#include <transients/TransientLists.h>
#include <transients/ListFile.h>
#include <platform/NumberText.h>
#include <transients/SequenceGrid.h>
#include <waveforms/frmHarmgen.h>
#include "../calibration/CalFixture.h"
#include "EntryTyping.h"
#include <functional>

// Drives each entry through one common path: the data function pairs a typed text with an Entry, a
// callable that opens the window, types, and gives back an Outcome of what was shown, sent, saved
// and sent after reopening. entryAgrees then judges that Outcome against the expected text and the
// messages the dialogs recorded. A helper fills just the parts its window has, and the parts left
// empty are not compared. The helpers rely on init() having set up the fixture and on the
// workstation's decimal character being set before a window opens. QObject has to stay the first
// base, as moc requires.
class TestEntryRounding : public QObject, CalFixture {
    Q_OBJECT

    // A step cell of a test-table window: typed into the grid, sent as the
    // run's lists give it, saved with File Save As and reopened.
    Outcome tableCell(const QString& standard, const QString& header, const QString& typed)
    {
        SimulatedThreePhaseSource();
        static QTemporaryDir lib;
        // The static initialiser runs on the first call alone, so the resource tree is copied once
        // and the later table rows of this process share that copy.
        static const bool copied = [] {
            CopyFolderTree(qEnvironmentVariable("TORVIMO_RESOURCES"), lib.path());
            return true;
        }();
        Q_UNUSED(copied);
        const HeldWindow held(OpenTablesAsTheMenuDoes(TableProfileOf(standard), lib.path()));
        // qFail records the failure but does not leave the test, so an empty Outcome goes back and
        // entryAgrees has to look at currentTestFailed() before it compares anything.
        if (!held)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmTestTables& w = *static_cast<frmTestTables*>(held.get());
        w.grdTestNumbers_Click(1);
        auto* grid = w.findChild<QTableWidget*>("grdSettings");
        const std::optional<int> col = w.sequence().findColumn(header);
        // A header the sequence lacks gives an empty Outcome with no failure recorded here;
        // entryAgrees then fails the row, since neither the expected text nor a message is there.
        if (!col)
            return {};
        // The sequence counts columns from 1 and the table widget from 0, hence the minus one; row
        // 0 of the widget is row 1 of the lists and of the file.
        typeIntoCell(grid, 0, *col - 1, typed);
        Outcome o;
        o.shown = grid->item(0, *col - 1)->text();
        const tables::TestTableProfile& p = w.profile();
        // Nothing crosses the link here: the value counted as sent is the text the run's own lists
        // carry for row 1. Using the same function on the typed grid and on the reopened one makes
        // the two results comparable as text.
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
            // Any header not named above falls through to the loop count, so a further column
            // under test needs its own branch before this line.
            return QString::number(l.loopCount);
        };
        // Leaving here keeps sent, saved and reopened empty, which is what entryAgrees demands of
        // a refused entry.
        if (!dlg->messages().isEmpty())
            return o;  // refused as it was typed
        o.sent << sentBy(w.sequence().grid());
        const QString path = QDir(dataDir.path()).filePath("entry.ini");
        // A file left by an earlier save would otherwise be read back as this one's if the save
        // wrote nothing.
        QFile::remove(path);
        dlg->files.push_back(path);
        CHECK_OR_RETURN(SavedAs(w), o);
        o.saved = IniSnapshot(path).string("RowData1", header, QString());
        // A fresh model loads the file, so the value comes from the disk and not from the open
        // window's grid. It gets the workstation's decimal character and the profile's sequence
        // options before load().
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
        // As a QByteArray the name is compared by content; comparing the bare const char* with a
        // literal would compare addresses.
        const QByteArray which(box);
        const auto start = [&](frmModulation& w) {
            // Cleared first, so that the log returned holds this Start alone and the second
            // window's lists are not mixed with the first's.
            src->clearLog();
            // Chosen again at each Start because the reopened window has not had its tab set by
            // this helper.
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
            // Points are paired by position. A high of 120 and a low of 110 give an average of
            // 115.00 and a depth of 5.00; two decimals drop the residue of the floating-point
            // arithmetic.
            for (int k = 0; k < high.size(); ++k) {
                const double h = high[k].toDouble(), l = low.value(k).toDouble();
                const double v = which == "average" ? (h + l) / 2 : (h - l) / 2;
                out << QString::number(v, 'f', 2);
            }
            // A dwell is half a modulation cycle, so the rate is 1 / (2 * dwell): 0.02 s gives
            // 25.00. The high and low points collected above are thrown away for this box.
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
            // The inner block ends the hold on the first window before the menu opens it again, so
            // the second Start has to work from the file and not from the box that was typed into.
            const HeldWindow heldW(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmModulation& w = *static_cast<frmModulation*>(heldW.get());
            w.show();
            w.tabModulation->setCurrentIndex(tab);
            // The two tabs have their own boxes, indexed by tab. Any name other than "average" and
            // "depth" means the rate, here and in the key chosen below.
            QLineEdit* e = which == "average" ? w.txtVNom[tab] : which == "depth" ? w.txtModDepth[tab] : w.txtModFreq[tab];
            typeInto(e, typed);
            o.shown = e->text();
            if (!dlg->messages().isEmpty())
                return o;  // refused as it was typed
            o.sent = pick(start(w));
            // The path is queued before the menu call, because the file dialog is answered from
            // this list while the call runs. The same holds for Open further down.
            dlg->files.push_back(path);
            w.mnuFSAs_Click();
            const IniSnapshot ini(path);
            const QString section = tab == 0 ? "Voltage_Modulation" : "Frequency_Modulation";
            // The average alone has a different key in each section; depth and repetition rate
            // share their key names, and the section tells them apart.
            const QString key = which == "average" ? (tab == 0 ? "Average_Voltage" : "Nominal_Frequency")
                                : which == "depth" ? "Depth"
                                                   : "Repetition_Rate";
            o.saved = ini.string(section, key, QString());
        }
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmModulation>("frmModulation"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmModulation& again = *static_cast<frmModulation*>(heldAgain.get());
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
        // Applied to both windows, so that the same lists are selected in each and the two writes
        // can be compared.
        const auto prepare = [](frmTrnstList& w) {
            w.show();
            w.chkSelect[0]->setChecked(true);
            w.chkSelect[1]->setChecked(true);
            w.chkSelect[2]->setChecked(false);
            w.chkSelect[3]->setChecked(false);
        };
        const int column = lists::idx(list);
        // Keeps the last two parts of the command: "a:b:c" becomes "b:c ". The trailing blank
        // stops a longer command that begins with the same letters from matching.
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
            const HeldWindow heldW(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
            if (!heldW)
                return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
            frmTrnstList& w = *static_cast<frmTrnstList*>(heldW.get());
            prepare(w);
            // A complete point is set first, so the typed cell is the one thing that varies.
            // Numbers go through in() to carry the workstation's decimal character, while the
            // keywords stay as they are.
            const QStringList row{in("0.5", gDecimalChar), in("400.00", gDecimalChar), "MAX", in("115.0", gDecimalChar),
                                  "MAX", "SINUSOID"};
            for (int c = 0; c < row.size(); ++c)
                w.setCell(1, c + 1, row.at(c));
            w.setCell(1, lists::idx(lists::ListId::Repeat), "0");
            w.setCell(1, lists::idx(lists::ListId::AcqTrig), "0");
            // setCell() and cell() count from 1, the widget from 0. This cell goes in by key
            // presses, unlike the others, because the handling of typed text is what is tested.
            typeIntoCell(w.grdTransList, 0, column - 1, typed);
            o.shown = w.cell(1, column);
            if (!dlg->messages().isEmpty())
                return o;
            o.sent = write(w);
            dlg->files.push_back(path);
            w.mnuFAs_Click();
            lists::ListFileContents c;
            // LoadListFile returns its error as text, and an empty text means the file was read.
            CHECK_OR_RETURN(lists::LoadListFile(path, c).isEmpty(), o);
            // Written with "." whatever the workstation uses, since entryAgrees parses the saved
            // text in that notation.
            o.saved = numtext::shortestDoubleText(c.lists.at(column, 1).number, '.');
        }
        const HeldWindow heldAgain(OpenAsTheMenuDoes<frmTrnstList>("frmTrnstList"));
        if (!heldAgain)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmTrnstList& again = *static_cast<frmTrnstList*>(heldAgain.get());
        prepare(again);
        dlg->files.push_back(path);
        again.mnuFOpen_Click();
        o.reopened = write(again);
        return o;
    }

    // A value box of a window, typed and left with Enter: what it shows.
    template <class W> Outcome box(const char* name, const QString& typed)
    {
        // The registered name is taken from the class itself, so the unchecked cast below matches
        // the window asked for.
        const HeldWindow held(OpenAsTheMenuDoes<W>(QString::fromLatin1(W::staticMetaObject.className())));
        if (!held)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        W& w = *static_cast<W*>(held.get());
        auto* e = w.template findChild<QLineEdit*>(QLatin1String(name));
        CHECK_OR_RETURN(e, Outcome{});
        typeInto(e, typed);
        // The text is copied into the Outcome before the held window is let go. Sent, saved and
        // reopened stay empty, so entryAgrees judges these boxes by what they show and by the
        // messages.
        return Outcome{e->text(), {}, {}, {}};
    }

    // A set-point box of the output calibration: typed, Program Output(s).
    Outcome setPoint(bool frequency, const QString& typed)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmOcjrs>("frmOcjrs"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmOcjrs& w = *static_cast<frmOcjrs*>(heldW.get());
        QLineEdit* e = frequency ? w.setPoint.txtFreq : w.setPoint.txtVolt;
        typeInto(e, typed);
        // Cleared after the typing, so that just the commands of the button press are counted.
        src->clearLog();
        // Unlike the table and list helpers, this one does not stop at a message: the button is
        // pressed after a refused entry too, and the refusal rows then require that no set point
        // went out and that no second message appeared.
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
        const HeldWindow held(OpenAsTheMenuDoes<frmHarmgen>("frmHarmgen"));
        auto* w = static_cast<frmHarmgen*>(held.get());
        if (!w)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        auto* grid = w->findChild<QTableWidget*>("grdOdd");
        typeIntoCell(grid, 1, 0, typed);
        // Only the shown text is filled in, so entryAgrees compares the display and the messages
        // for this cell.
        Outcome o;
        o.shown = grid->item(1, 0)->text();
        return o;
    }

    // A Time or Repeat cell of the transient editor.
    Outcome transientCell(int column, const QString& typed)
    {
        const HeldWindow heldW(OpenAsTheMenuDoes<frmTrans>("frmTrans"));
        if (!heldW)
            return QTest::qFail("the menu did not open the window", __FILE__, __LINE__), Outcome{};
        frmTrans& w = *static_cast<frmTrans*>(heldW.get());
        w.show();
        // A complete "VF Step" row, with the time in the workstation's notation. The row's type
        // and cell states are set after the texts and before the typing, so the key presses meet a
        // row that is already set up.
        const QStringList cells{"VF Step", in("0.2", gDecimalChar), "100", "50", "1", "", "0"};
        for (int c = 0; c < cells.size(); ++c)
            w.grid().setText(1, c + 1, cells.at(c));
        w.grid().setRowType(1, steps::StepTypeIndex(cells.at(0)));
        w.SetRowCells(1);
        auto* grid = w.findChild<QTableWidget*>("grdRegs");
        typeIntoCell(grid, 0, column - 1, typed);
        Outcome o;
        // QTableWidget::item() gives null for a cell that was never filled, which counts here as
        // showing nothing.
        o.shown = grid->item(0, column - 1) ? grid->item(0, column - 1)->text() : QString();
        return o;
    }

private slots:
    void initTestCase()
    {
        useDataDir();
        RegisterAllWindows();
    }
    void init()
    {
        setUpCal();
    }
    void cleanup()
    {
        // The order matters: the windows are closed first, then the deletions Qt has put off are
        // carried out by hand, as no event loop runs between tests. Both happen before
        // tearDownCal(), so no window outlives the fixture it may still use.
        CloseWindowsTheRegistryOpened();
        QApplication::closeAllWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownCal();
        // Puts "." back for the next test; transientEditorSaysWhy sets no notation itself and
        // counts on it to have "1,5" refused.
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
        // The strings are captured by value because the Entry runs long after this function has
        // returned.
        const auto table = [this](const QString& std, const QString& header) {
            return Entry([this, std, header](const QString& t) { return tableCell(std, header, t); });
        };
        for (const char* std : {"DO160", "ABD", "A350", "MS704", "AMD24", "B787"}) {
            // These three profiles show frequency with two decimals and the others with one, so
            // the same "4.0005e2" is expected as 400.05 here and as 400.1 there.
            const bool twoDecimals = QByteArray(std) == "MS704" || QByteArray(std) == "AMD24" || QByteArray(std) == "B787";
            points << Point{QString("%1 Freq").arg(std), table(std, "Freq"),
                            twoDecimals ? QList<Case>{{"decimals", "400.0049", "400.00"},
                                                      {"tie", "400.005", "400.01"},
                                                      {"exponent", "4.0005e2", "400.05"}}
                                        : QList<Case>{{"decimals", "400.049", "400.0"},
                                                      {"tie", "400.05", "400.1"},
                                                      {"exponent", "4.0005e2", "400.1"}}};
            // "0.000549" guards against rounding twice: passing through 0.00055 would end at
            // 0.0006, while a single rounding gives 0.0005. The cases 400.049 and 115.049 do the
            // same for their formats.
            points << Point{QString("%1 FSlew").arg(std), table(std, "FSlew"),
                            {{"decimals", "0.000549", "0.0005"},
                             {"tie", "0.00015", "0.0002"},
                             {"exponent", "5E-5", "0.0001"}}};
            // Ties are judged by the decimal digits typed. 115.05 has no exact binary value, yet
            // 115.1 is expected. The exponent case also checks that a leading plus sign is
            // accepted.
            points << Point{QString("%1 Volt_A").arg(std), table(std, "Volt_A"),
                            {{"decimals", "115.049", "115.0"}, {"tie", "115.05", "115.1"}, {"exponent", "+1.15e2", "115.0"}}};
            points << Point{QString("%1 Dwell").arg(std), table(std, "Dwell"),
                            {{"decimals", "1.23454", "1.2345"}, {"tie", "0.00055", "0.0006"}, {"exponent", "1e0", "1.0000"}}};
            points << Point{QString("%1 Loop").arg(std), table(std, "Loop"),
                            {{"decimals", "2.4", "2"}, {"tie", "1.5", "2"}, {"exponent", "3e0", "3"}}};
        }
        // The box name is captured as a pointer, which holds because the callers pass string
        // literals.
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
        // Half to even turns 2.125 into 2.12, where the rounding used for the averages would give
        // 2.13.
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

        // Each point yields eight rows: its three cases and the foreign separator, once for each
        // notation.
        for (QChar d : {QChar('.'), QChar(',')}) {
            for (const Point& p : points) {
                for (const Case& c : p.cases)
                    QTest::addRow("%s, %s, '%c'", qPrintable(p.name), c.name, d.toLatin1())
                        << p.entry << c.typed << c.expected << d << false;
                // On a "." workstation this types "1,500" and on a "," one "1.500". Either could
                // be read as 1500 or as 1.5, so the entry must be refused; the empty expected text
                // marks that.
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
        // Messages are counted from here, so anything shown while the fixture was set up does not
        // count against the entry.
        dlg->shown.clear();
        // The foreign-separator text is typed untouched. Passing it through in() would turn
        // "1.500" into "1,500" on a "," workstation, a valid number there.
        const Outcome o = entry(otherSeparator ? typed : in(typed, decimal));
        if (QTest::currentTestFailed())
            return;
        if (expected.isEmpty()) {
            // Exactly one message: a second would mean the same refusal was reported twice, for
            // instance on leaving the cell.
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
        // An entry that reports only its shown text leaves all three parts empty and passes here;
        // one that saved or reopened a value must also have sent it.
        QVERIFY2(!o.sent.isEmpty() || (!o.saved && o.reopened.isEmpty()), "nothing was sent");
        // Compared as numbers, because the sent text may carry other decimals than the display: a
        // modulation average shown as 115.1 is given as "115.10".
        for (const QString& s : o.sent)
            QVERIFY2(qAbs(s.toDouble() - value) < 1e-9, qPrintable(o.sent.join(',') + " for " + expected));
        if (o.saved) {
            QCOMPARE(o.saved->toDouble(), value);
            // Compared as text and in number, so the reopened file must give the same values in
            // the same format and as many of them as the first time.
            QCOMPARE(o.reopened, o.sent);
        }
    }

    // The transient editor says why it refuses an entry.
    void transientEditorSaysWhy_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Each row meets a different check: "-0" is a number but fails the range, "1.5" is a
        // number but not a whole one, and "1,5" is no number while the workstation uses ".".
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
        // The message must name the place, and the row is counted from 1 although the typing went
        // to row 0 of the widget.
        QVERIFY2(dlg->messages().at(0).startsWith("Row 1, column "), qPrintable(dlg->messages().at(0)));
        QVERIFY2(dlg->messages().at(0).contains(message), qPrintable(dlg->messages().at(0)));
        // The refused text must not stay in the cell, where it could be taken for an accepted
        // value.
        QVERIFY(o.shown != typed);
    }
};

// Supplies a main() with the application object the windows need. The .moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestEntryRounding)
#include "tst_entryrounding.moc"

// A file a window writes on a workstation of one decimal notation opens on a
// workstation of the other. Every window with Open and Save is given a
// program with decimals, typed in the writing workstation's notation, and
// saves it; then
//  - the file holds "." numbers: it is byte for byte the file the same
//    program gives on the other workstation,
//  - a new window of the reading workstation opens it with the messages and
//    the values a new window of the writing one shows, the decimals it was
//    given in the reader's notation,
//  - Save on the reading workstation writes the same bytes again.
// A file saved before with "," decimals reads on a "." workstation as the
// same file with ".".
#include <QComboBox>
#include "FileWindows.h"
#include <platform/NumberText.h>
#include <calibration/frmRJrs.h>
#include <waveforms/frmHarmgen.h>
#include <QLabel>
#include <QRegularExpression>

using namespace filewindows;

namespace {

void workstation(QChar decimal)
{
    QLocale::setDefault(decimal == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates));
    gDecimalChar = decimal;
}

// A number's text with the given decimal character.
QString in(const QString& text, QChar decimal) { return QString(text).replace('.', decimal); }

// What a window shows: its boxes, read-outs, lists, choices and the cells of its grids,
// in the order the window made them.
QStringList shownBy(QWidget* w)
{
    QStringList shown;
    for (auto* e : w->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QComboBox*>(e->parentWidget()))
            shown << e->objectName() + "=" + e->text();
    }
    for (auto* l : w->findChildren<QLabel*>())
        if (numtext::readEitherNotation(l->text()))  // a read-out, not a caption or a clock
            shown << l->objectName() + "=" + l->text();
    for (auto* c : w->findChildren<QComboBox*>())
        shown << c->objectName() + "=" + c->currentText();
    for (auto* l : w->findChildren<QListWidget*>())
        for (int i = 0; i < l->count(); ++i)
            shown << l->objectName() + "=" + l->item(i)->text();
    for (auto* t : w->findChildren<QTableWidget*>())
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* it = t->item(r, c))
                    shown << QStringLiteral("%1[%2,%3]=%4").arg(t->objectName()).arg(r).arg(c).arg(it->text());
    return shown;
}

// Each value's number in the given notation (the names before "=" as they
// stand).
QStringList inNotation(const QStringList& shown, QChar decimal)
{
    QStringList out;
    for (const QString& s : shown) {
        const qsizetype eq = s.indexOf('=');
        out << s.left(eq + 1) + numtext::inNotation(s.mid(eq + 1), decimal);
    }
    return out;
}

// A program with decimals for a window, typed in the workstation's notation,
// and values the window must show after reading it back (written with ".").
struct Decimals {
    std::function<void(Window&, QChar)> fill;
    QStringList shows;
};

// Windows with files of their own that the failed-open table does not
// drive: they save under a name asked for each time.
const std::vector<Row>& moreRows()
{
    static const std::vector<Row> list = {
        {"harmonic table", "good.hwv",
         [] {
             // One instance, deleted when it closes.
             std::shared_ptr<frmHarmgen> w(frmHarmgen::open(), [](frmHarmgen*) { delete frmHarmgen::instance(); });
             Window win;
             win.widget = w;
             win.open = [w] { w->cmdLoad_Click(); };
             win.saveAs = [w] { w->cmdSaveAs_Click(); };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
        {"calibration data", "good.cal",
         [] {
             auto w = filewindows::openedForRow<frmRJrs>(QStringLiteral("frmRJrs"));
             Window win;
             win.widget = w;
             win.open = [w] { w->cmdLoadCalData_Click(); };
             win.saveAs = [w] { w->cmdSaveCalData_Click(); };
             return win;
         },
         {}, {}, filewindows::NewFile::None},
    };
    return list;
}

const Row& rowAt(int i)
{
    return size_t(i) < rows().size() ? rows()[size_t(i)] : moreRows()[size_t(i) - rows().size()];
}

// The steady-state setup has no window of its own: what it shows is the
// state the file was read into.
const char* const kSetup = "steady-state setup";

// Closes a window and lets it go at once, also one that would delete
// itself later.
void closeWindow(Window& w)
{
    w.widget->close();
    w = Window{};
}

template <class W> W* as(Window& w) { return static_cast<W*>(w.widget.get()); }

// The first step row of a test-table window, its value cells given the
// typed value.
void tableFill(Window& w, QChar d)
{
    w.fill();
    auto* steps = as<QWidget>(w)->findChild<QTableWidget*>(QStringLiteral("grdSettings"));
    steps->item(0, 2)->setText(in("110.5", d));
}

const QMap<QString, Decimals>& decimals()
{
    static const QMap<QString, Decimals> map = {
        {"transient program",
         {[](Window& w, QChar d) {
              auto* t = as<frmTrans>(w);
              t->txtComment->setText("Two dips");
              t->txtVNom->setText(in("120.5", d));
              t->txtFNom->setText(in("60.25", d));
              const QStringList steps[] = {{"V Srg/Sag", in("0.5", d), in("80.5", d)}, {"Delay", in("1.25", d)}};
              for (int r = 1; r <= 2; ++r) {
                  for (int c = 0; c < steps[r - 1].size(); ++c)
                      t->grid().setText(r, c + 1, steps[r - 1].at(c));
                  t->grid().setRowType(r, steps::StepTypeIndex(steps[r - 1].at(0)));
                  t->SetRowCells(r);
              }
          },
          {"120.5", "60.25", "80.5", "1.25"}}},
        {"transient list",
         {[](Window& w, QChar d) {
              auto* t = as<frmTrnstList>(w);
              t->txtComment->setText("Three points");
              t->txtPhaseAngle->setText(in("12.5", d));
              for (int r = 1; r <= 3; ++r)
                  t->setCell(r, 1, in(QString::number(r * 0.5 + 0.25, 'f', 2), d));
          },
          {"0.75", "1.25", "1.75"}}},
        {"sequencer",
         {[](Window& w, QChar d) {
              auto* s = as<frmSequencer>(w);
              s->txtComment->setText("Bench 2");
              s->grdSequence->item(sequence::StepRow(1) - 1, 1)->setText(in("120.5", d));
          },
          {"120.500"}}},
        {"IEC 61000-4-11 test",
         {[](Window& w, QChar d) {
              auto* t = as<frmIEC411Test>(w);
              t->run().tables.HoldTimeVar = 1;
              t->run().tables.RiseTimeVar = 2;
              const QStringList cells{"40", in("12.5", d), in("-45.5", d), "3", "10", "5"};
              for (int c = 0; c < cells.size(); ++c)
                  t->grdSequence->item(0, c)->setText(cells[c]);
          },
          {"12.5", "-45.5"}}},
        {"modulation",
         {[](Window& w, QChar d) {
              auto* m = as<frmModulation>(w);
              m->txtVNom[0]->setText(in("110.5", d));
              m->txtModDepth[0]->setText(in("2.5", d));
              m->txtModFreq[0]->setText(in("0.25", d));
              m->txtVNom[1]->setText(in("400.5", d));
              m->txtModDepth[1]->setText(in("1.5", d));
          },
          {"110.5", "2.5", "0.25", "400.50", "1.50"}}},
        {"command macro",
         {[](Window& w, QChar) { as<frmMacro>(w)->lstMacro->addItems({"volt 120.5", "outp on"}); }, {"volt 120.5"}}},
        {"harmonic limit set",
         {[](Window& w, QChar d) {
              auto* l = as<frmLimitEdit>(w);
              l->txtComment->setText("Class A");
              qobject_cast<QComboBox*>(l->grdLimits->cellWidget(2, 0))->setCurrentIndex(1);
              l->grdLimits->item(2, 1)->setText(in("4.5", d));
          },
          {"4.500"}}},
        {"DO-160 group file", {[](Window& w, QChar) { w.fill(); }, {}}},
        {"legacy MIL-STD-704 group file", {[](Window& w, QChar) { w.fill(); }, {}}},
        {"advanced MIL-STD-704 group file", {[](Window& w, QChar) { w.fill(); }, {}}},
        {"DO-160 test table", {tableFill, {"110.5"}}},
        {"MIL-STD-704 test table", {tableFill, {"110.5"}}},
        {"ABD0100 test table", {tableFill, {"110.5"}}},
        {"A350 test table", {tableFill, {"110.5"}}},
        {"AMD24 test table", {tableFill, {"110.5"}}},
        {"B787 test table", {tableFill, {"110.5"}}},
        {"switching user test file",
         {[](Window& w, QChar d) {
              const auto box = [&w](const char* name) {
                  return as<QWidget>(w)->findChild<QLineEdit*>(QLatin1String(name));
              };
              box("txtVNom")->setText(in("112.5", d));
              box("txtFNom")->setText(in("400.5", d));
              box("txtUserDelay")->setText(in("0.25", d));
              box("txtRepeat")->setText("3");
              box("txtTemp")->setText(in("21.5", d));
          },
          {"112.5", "400.5", "0.250"}}},  // the delay as Save takes it: three decimals
        {"harmonic table",
         {[](Window& w, QChar d) {
              auto* h = as<frmHarmgen>(w);
              h->enterCell(true, 1, 0, in("12.5", d));
              h->enterCell(true, 1, 1, in("-30.25", d));
              h->enterCell(false, 0, 0, in("7.75", d));
          },
          {"12.50", "-30.25", "7.75"}}},
        {"calibration data",
         {[](Window& w, QChar d) {
              CalCoefficients c;
              c.out = {in("1024.5", d), "2590", in("0.98", d)};
              c.meas = {in("1.5", d), "2", "3", in("4.25", d), "5", "6"};
              c.measSPhase = in("1530.5", d);
              c.phase = {in("0.5", d), "0", in("-1.5", d)};
              as<frmRJrs>(w)->setCoefficients(c);
          },
          {"1024.5", "0.98", "4.25", "1530.5", "-1.5"}}},
        {kSetup,
         {[](Window& w, QChar) {
              w.fill();
              gPhaseSettings[0].ACVolt = 120.5f;
              gPhaseSettings[0].CurrLimit = 4.25f;
              gPhaseSettings[0].PhaseAngle = 12.5f;
              gFrequency = 400.5f;
          },
          {}}},
    };
    return map;
}

}  // namespace

class TstNotationFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;

    // A window of the given row that opens a file.
    static Window opened(const Row& r, const QString& path, ScriptedDialogs& dlg)
    {
        Window w = r.make();
        dlg.files.push_back(path);
        w.open();
        return w;
    }
    static QStringList shown(const Row& r, Window& w)
    {
        return r.name == QLatin1String(kSetup) ? SetupFileText(SetupFromState()).split("\r\n")
                                               : shownBy(w.widget.get());
    }

private slots:
    void initTestCase() { qputenv("TORVIMO_DATA_DIR", m_data.path().toUtf8()); }
    void init() { freshWindowState(); }
    void cleanup() { workstation('.'); }

    void readsBackInOtherNotation_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QChar>("writer");
        for (int i = 0; i < int(rows().size() + moreRows().size()); ++i) {
            QVERIFY2(decimals().contains(rowAt(i).name), rowAt(i).name);
            for (QChar w : {QChar(','), QChar('.')})
                QTest::addRow("%s, written with '%c'", rowAt(i).name, w.toLatin1()) << i << w;
        }
    }
    void readsBackInOtherNotation()
    {
        QFETCH(int, row);
        QFETCH(QChar, writer);
        const QChar reader = writer == ',' ? '.' : ',';
        const Row& r = rowAt(row);
        const Decimals& d = decimals().value(r.name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScriptedDialogs dlg;
        FakeClock clock;

        // The same program saved on a workstation of either notation.
        const auto save = [&](QChar decimal, const QString& folder) {
            freshWindowState();
            workstation(decimal);
            Window w = r.make();
            d.fill(w, decimal);
            dlg.files.push_back(QDir(folder).filePath(r.good));
            w.saveAs();
            closeWindow(w);
        };
        // In the same folder, for a file that names its own path.
        save(reader, dir.path());
        const Files byOther = snapshot(dir.path());
        for (auto it = byOther.begin(); it != byOther.end(); ++it)
            QVERIFY(QFile::remove(dir.filePath(it.key())));
        save(writer, dir.path());
        const Files written = snapshot(dir.path());
        QVERIFY2(written.value(r.good).size() > 0, "the file was not saved");
        compareFiles(byOther, written, "differs by the workstation's notation");
        if (QTest::currentTestFailed())
            return;

        const QString path = dir.filePath(r.good);
        const qsizetype m0 = dlg.messages().size();
        Window byWriter = opened(r, path, dlg);
        const QStringList writerShows = shown(r, byWriter);
        closeWindow(byWriter);
        const qsizetype m1 = dlg.messages().size();

        workstation(reader);
        Window byReader = opened(r, path, dlg);
        const QStringList readerShows = shown(r, byReader);
        QCOMPARE(dlg.messages().mid(m1), dlg.messages().mid(m0, m1 - m0));
        QCOMPARE(inNotation(readerShows, reader), inNotation(writerShows, reader));
        for (const QString& v : d.shows) {
            const QString inReaders = numtext::inNotation(v, reader);
            bool found = false;
            for (const QString& s : readerShows)
                found = found || s.endsWith("=" + inReaders);
            QVERIFY2(found, qPrintable(inReaders + " is not shown:\n" + readerShows.join('\n')));
        }

        // Where Save asks for the name, it is the same, and both files are
        // to be overwritten.
        if (!byReader.save) {
            dlg.files.push_back(path);
            dlg.answers = {true, true};
            byReader.saveAs();
            dlg.answers.clear();
        } else
            byReader.save();
        compareFiles(snapshot(dir.path()), written, "was changed by Save");
        closeWindow(byReader);
    }

    // Files saved before on a decimal-comma workstation hold "," decimals
    // where these windows wrote numbers as shown: they read on a "."
    // workstation as the same file with ".".
    void olderCommaFileReads_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(rows().size() + moreRows().size()); ++i)
            for (const char* name : {"transient program", "sequencer", "switching user test file", "harmonic table",
                                     "calibration data"})
                if (rowAt(i).name == QLatin1String(name))
                    QTest::addRow("%s", name) << i;
    }
    void olderCommaFileReads()
    {
        QFETCH(int, row);
        const Row& r = rowAt(row);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScriptedDialogs dlg;
        FakeClock clock;
        const QString path = dir.filePath(r.good);
        Window w = r.make();
        decimals().value(r.name).fill(w, '.');
        dlg.files.push_back(path);
        w.saveAs();
        closeWindow(w);
        const qsizetype m0 = dlg.messages().size();
        Window withPoint = opened(r, path, dlg);
        const QStringList expected = shown(r, withPoint);
        closeWindow(withPoint);
        const qsizetype m1 = dlg.messages().size();

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(f.readAll());
        f.close();
        text.replace(QRegularExpression(QStringLiteral("(\\d)\\.(\\d)")), QStringLiteral("\\1,\\2"));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\d,5"))));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toLatin1());
        f.close();
        Window withComma = opened(r, path, dlg);
        QCOMPARE(dlg.messages().mid(m1), dlg.messages().mid(m0, m1 - m0));
        QCOMPARE(shown(r, withComma), expected);
        closeWindow(withComma);
    }
};

QTEST_MAIN(TstNotationFiles)
#include "tst_notationfiles.moc"

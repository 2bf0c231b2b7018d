// No file is overwritten that the operator did not name or confirm. Every
// window with Open and Save first saves a program of its own as good file
// and opens it; then a good, a damaged, a wrong-type or a cancelled Open, or
// New, is followed by File > Save, whose own file dialog (when it asks for a
// name) is cancelled. The bytes of every file in the folder are then those
// from before: a Save after a failed Open writes either the program shown
// before to the file it came from, or nothing; after New it asks for a name,
// or, in a window whose New keeps the file, writes the cleared program to it.
//
// Then every window is given, under its own extension, files that are not of
// its kind: empty, binary (the start of a built program), its own file cut
// inside a value, a text without its section or keys, a file of another of
// the program's kinds, and its own file with a letter in a number. Each is
// refused with a message naming it; Save then writes the program shown
// before to the file it came from, so every file keeps its bytes. A group
// test file with a value its window cannot take as written, or the keys of
// the other kind of group test file, is refused naming the key too; a
// switching user test file without row sections has every row at its
// default.
#include "FileWindows.h"
#include <QCoreApplication>
#include <optional>

using namespace filewindows;

namespace {

enum class Action { Good, Damaged, WrongType, Cancelled, New };

enum class Foreign { Empty, Binary, CutInValue, NoKind, OtherKind, LetterInNumber };

// The start of a built program.
QByteArray programBytes()
{
    QFile f(QCoreApplication::applicationFilePath());
    return f.open(QIODevice::ReadOnly) ? f.read(40000) : QByteArray();
}

// The lines of a file, each with its line end.
QList<QByteArray> linesOf(const QByteArray& b)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < b.size()) {
        qsizetype end = b.indexOf('\n', from);
        end = end < 0 ? b.size() : end + 1;
        lines << b.mid(from, end - from);
        from = end;
    }
    return lines;
}

// Where the first number begins in a line, after "=" for a key line and
// after the first tab for a labelled line; -1 when none. With `longer`, only
// a number of two or more characters counts.
qsizetype numberIn(const QByteArray& line, bool longer)
{
    static const QRegularExpression one(QStringLiteral("[0-9][0-9.]*"));
    static const QRegularExpression two(QStringLiteral("[0-9][0-9.]+"));
    const QString text = QString::fromLatin1(line);
    qsizetype from = text.indexOf('=');
    if (from < 0)
        from = text.indexOf('\t');
    const auto m = (longer ? two : one).match(text, from < 0 ? 0 : from + 1);
    return m.hasMatch() && !text.startsWith('[') ? m.capturedStart() : -1;
}

// The good file cut in the middle of a number past its first third.
QByteArray cutInValue(const QByteArray& good)
{
    const QList<QByteArray> lines = linesOf(good);
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype n = numberIn(lines.at(i), true);
        if (i >= lines.size() / 3 && n >= 0)
            return good.left(at + n + 1);
        at += lines.at(i).size();
    }
    return good.left(good.size() / 2);
}

// The good file with a letter in place of the first digit of its first
// number (in the first line that starts with `label`, when given).
QByteArray letterInNumber(const QByteArray& good, const QByteArray& label = {})
{
    qsizetype at = 0;
    for (const QByteArray& line : linesOf(good)) {
        const qsizetype n = line.startsWith(label) ? numberIn(line, false) : -1;
        if (n >= 0) {
            QByteArray b = good;
            b[at + n] = 'X';
            return b;
        }
        at += line.size();
    }
    return good + "X";
}

const QByteArray kNoKind = "[Notes]\r\nBench=2\r\nText=Pump test\r\n";
// Files of two of the program's kinds: a test-table sequence and a
// modulation file.
const QByteArray kSequenceFile = "[Dimensions]\r\nNoRows=1\r\nNoCols=2\r\nDescription=Other\r\n[GridData]\r\n"
                                 "Header1=Step\r\nHeader2=Volt\r\n[RowData1]\r\nStep=1\r\nVolt=115.0\r\n";
const QByteArray kModulationFile = "[Voltage_Modulation]\r\nAverage_Voltage=115.0\r\nDepth=5.0\r\n"
                                   "Repetition_Rate=1.00\r\nRun_Time=60\r\nPhase_Selection=1\r\n";

// The row of the File-menu table of that name.
const Row& rowNamed(const char* name)
{
    for (const Row& r : rows())
        if (QLatin1String(r.name) == QLatin1String(name))
            return r;
    qFatal("no row %s", name);
}

// A group test file's line "key=1" of a ticked box (in a test section)
// with a letter for its value; the key, or nothing when no box is ticked.
std::optional<QString> letterInTickedBox(QByteArray& file)
{
    QByteArray section;
    qsizetype at = 0;
    for (const QByteArray& line : linesOf(file)) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            section = t;
        else if (section.endsWith("test]") && t.endsWith("=1")) {
            file[at + line.indexOf("=1") + 1] = 'l';
            return QString::fromLatin1(t.left(t.indexOf('=')));
        }
        at += line.size();
    }
    return std::nullopt;
}

// The file a window saves of its own program, as SaveAndReopen leaves it.
QByteArray savedBy(const char* rowName)
{
    QTemporaryDir dir;
    ScriptedDialogs dlg;
    FakeClock clock;
    freshWindowState();
    const Row& r = rowNamed(rowName);
    Window w = r.make();
    SaveAndReopen(w, dlg, dir.filePath(r.good));
    w.widget->close();
    return snapshot(dir.path()).value(r.good);
}

int foreignRowCount() { return int(rows().size()) + 1; }
const Row& foreignRow(int i) { return size_t(i) < rows().size() ? rows()[size_t(i)] : calibrationRow(); }

}  // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Foreign)

class TstFailedOpen : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;

private slots:
    void initTestCase() { qputenv("TORVIMO_DATA_DIR", m_data.path().toUtf8()); }
    void init() { freshWindowState(); }

    void saveAfterOpenOrNew_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Action>("action");
        const std::pair<const char*, Action> actions[] = {{"good", Action::Good},
                                                          {"damaged", Action::Damaged},
                                                          {"wrong type", Action::WrongType},
                                                          {"cancelled", Action::Cancelled},
                                                          {"new", Action::New}};
        for (size_t i = 0; i < rows().size(); ++i)
            for (const auto& [name, action] : actions) {
                if (action == Action::WrongType && rows()[i].wrongType.empty())
                    continue;
                if (action == Action::New && rows()[i].newFile == NewFile::None)
                    continue;
                QTest::addRow("%s, %s", rows()[i].name, name) << int(i) << action;
            }
    }
    void saveAfterOpenOrNew()
    {
        QFETCH(int, row);
        QFETCH(Action, action);
        const Row& r = rows()[size_t(row)];
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = dir.filePath(r.good);
        ScriptedDialogs dlg;
        FakeClock clock;
        Window w = r.make();

        SaveAndReopen(w, dlg, good);
        if (QTest::currentTestFailed())
            return;

        QString opened;
        if (action == Action::Damaged) {
            const FileList damaged = r.damaged(snapshot(dir.path()).value(r.good));
            write(dir.path(), damaged);
            opened = dir.filePath(damaged.front().first);
        } else if (action == Action::WrongType) {
            write(dir.path(), r.wrongType);
            opened = dir.filePath(r.wrongType.front().first);
        }
        if (opened.endsWith('/'))
            opened.chop(1);
        const Files before = snapshot(dir.path());

        switch (action) {
        case Action::Good: dlg.files.push_back(good); break;
        case Action::Damaged:
        case Action::WrongType: dlg.files.push_back(opened); break;
        case Action::Cancelled: dlg.files.push_back(std::nullopt); break;
        case Action::New: dlg.answers.push_back(true); break;
        }
        if (action == Action::New)
            w.fileNew();
        else
            w.open();

        const qsizetype shown = dlg.shown.size();
        w.save();
        bool asked = false;
        for (qsizetype i = shown; i < dlg.shown.size(); ++i)
            asked = asked || dlg.shown.at(i).kind == "save";

        Files after = snapshot(dir.path());
        // A window whose New keeps the file writes its cleared program
        // there, and only there, without asking.
        const bool keeps = action == Action::New && r.newFile == NewFile::KeepsTheFile;
        if (keeps) {
            QVERIFY2(!asked, "Save after New asked for a name");
            QVERIFY2(after.value(r.good) != before.value(r.good), "Save after New did not write the file");
            for (const QString& name : after.keys())
                if (name.startsWith(r.good))
                    after[name] = before.value(name);
        }
        compareFiles(after, before, "was changed");
        if (QTest::currentTestFailed())
            return;
        if (action == Action::New && !keeps)
            QVERIFY2(asked, "Save after New did not ask for a name");
        if (action == Action::Good || action == Action::Cancelled)
            QVERIFY2(!asked, "Save of an opened file asked for a name");

        dlg.answers.clear();
        dlg.files.clear();
        w.widget->close();
    }

    void foreignFileIsRefused_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<Foreign>("foreign");
        const std::pair<const char*, Foreign> kinds[] = {
            {"empty", Foreign::Empty},           {"binary", Foreign::Binary},
            {"cut inside a value", Foreign::CutInValue}, {"no section or key of its kind", Foreign::NoKind},
            {"another of our kinds", Foreign::OtherKind}, {"letter in a number", Foreign::LetterInNumber}};
        for (int i = 0; i < foreignRowCount(); ++i) {
            const bool macro = QLatin1String(foreignRow(i).name) == QLatin1String("command macro");
            for (const auto& [name, kind] : kinds) {
                // Any text is a command macro: only an empty or binary file
                // is none.
                if (macro && kind != Foreign::Empty && kind != Foreign::Binary)
                    continue;
                QTest::addRow("%s, %s", foreignRow(i).name, name) << i << kind;
            }
        }
    }
    void foreignFileIsRefused()
    {
        QFETCH(int, row);
        QFETCH(Foreign, foreign);
        const Row& r = foreignRow(row);
        const bool asksName = &r == &calibrationRow();
        // The transient window shows an empty list after a file it cannot
        // read, which belongs to no file: its Save asks for a name.
        const bool forgetsName = QLatin1String(r.name) == QLatin1String("transient program");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString good = dir.filePath(r.good);
        ScriptedDialogs dlg;
        FakeClock clock;
        Window w = r.make();

        SaveAndReopen(w, dlg, good);
        if (QTest::currentTestFailed())
            return;
        dlg.answers.clear();

        const QByteArray goodBytes = snapshot(dir.path()).value(r.good);
        QByteArray bytes;
        switch (foreign) {
        case Foreign::Empty: break;
        case Foreign::Binary: bytes = programBytes(); break;
        case Foreign::CutInValue: bytes = cutInValue(goodBytes); break;
        case Foreign::NoKind: bytes = kNoKind; break;
        case Foreign::OtherKind:
            bytes = QFileInfo(r.good).suffix() == "ini" ? kModulationFile : kSequenceFile;
            break;
        case Foreign::LetterInNumber:
            // The calibration file's first numbers are its date and time.
            bytes = letterInNumber(goodBytes, asksName ? QByteArray("Full Scale:") : QByteArray());
            break;
        }
        QVERIFY(foreign == Foreign::Empty || !bytes.isEmpty());
        const QString opened = dir.filePath("other." + QFileInfo(r.good).completeSuffix());
        write(dir.path(), {{QFileInfo(opened).fileName(), bytes}});
        const Files before = snapshot(dir.path());

        const qsizetype shown = dlg.shown.size();
        dlg.files.clear();
        dlg.files.push_back(opened);
        w.open();
        QStringList messages;
        for (qsizetype i = shown; i < dlg.shown.size(); ++i)
            if (dlg.shown.at(i).kind == "message")
                messages << dlg.shown.at(i).text;
        const QString name = QFileInfo(opened).fileName();
        QStringList all;
        for (qsizetype i = shown; i < dlg.shown.size(); ++i)
            all << dlg.shown.at(i).kind + ": " + dlg.shown.at(i).text;
        QVERIFY2(!messages.filter(name).isEmpty(), qPrintable("no message names " + name + ": " + all.join(" | ")));
        // The message tells what is wrong in words: none of the file's bytes
        // that are no text (control characters, undefined characters).
        for (const QString& m : messages)
            for (const QChar c : m) {
                const char16_t u = c.unicode();
                QVERIFY2(!((u < 0x20 && u != '\r' && u != '\n' && u != '\t') || (u >= 0x7f && u < 0xa0) || u == 0xfffd),
                         qPrintable(QString("the message quotes bytes of the file (U+%1): ").arg(int(u), 4, 16, QChar('0')) + m));
            }

        // Save writes the program shown before to the file it came from.
        const qsizetype beforeSave = dlg.shown.size();
        if (asksName) {
            dlg.files.push_back(good);
            dlg.answers.push_back(true);  // overwrite
        }
        w.save();
        bool asked = false;
        for (qsizetype i = beforeSave; i < dlg.shown.size(); ++i)
            asked = asked || dlg.shown.at(i).kind == "save";
        QVERIFY2(asksName || forgetsName || !asked, "Save after the refused file asked for a name");
        compareFiles(snapshot(dir.path()), before, "was changed");

        dlg.answers.clear();
        dlg.files.clear();
        w.widget->close();
    }

    // A group test file with a value its window cannot take as written (a
    // letter in a ticked box, which would read as cleared and skip its
    // test; a repeat count that is no number), or with the keys of the
    // other kind of group test file, is refused naming the file and the key:
    // nothing in the window changes, so Save writes the program shown before.
    void groupFileRefusedNamingTheKey_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("from");  // the window whose file is opened ("": its own)
        QTest::addColumn<QString>("key");   // the key the message names ("": the ticked box's)
        QTest::addColumn<QByteArray>("replace");  // its own file with this line's value replaced
        for (const char* w : {"DO-160 group file", "legacy MIL-STD-704 group file", "advanced MIL-STD-704 group file"})
            QTest::addRow("%s, letter in a ticked box", w) << w << "" << "" << QByteArray();
        QTest::addRow("DO-160 group file, repeat count a letter")
            << "DO-160 group file" << "" << "Power_Repeat" << QByteArray("Power_Repeat=X");
        QTest::addRow("legacy MIL-STD-704 window, a .160 file named .704")
            << "legacy MIL-STD-704 group file" << "DO-160 group file" << "Eurocae_Group" << QByteArray();
        QTest::addRow("advanced MIL-STD-704 window, a .160 file named .704")
            << "advanced MIL-STD-704 group file" << "DO-160 group file" << "Eurocae_Group" << QByteArray();
        QTest::addRow("DO-160 window, a .704 file named .160")
            << "DO-160 group file" << "legacy MIL-STD-704 group file" << "Test_Revision" << QByteArray();
    }
    void groupFileRefusedNamingTheKey()
    {
        QFETCH(QString, window);
        QFETCH(QString, from);
        QFETCH(QString, key);
        QFETCH(QByteArray, replace);
        QByteArray bytes = from.isEmpty() ? QByteArray() : savedBy(qPrintable(from));
        const Row& r = rowNamed(qPrintable(window));
        QTemporaryDir dir;
        const QString good = dir.filePath(r.good);
        ScriptedDialogs dlg;
        FakeClock clock;
        freshWindowState();
        Window w = r.make();
        SaveAndReopen(w, dlg, good);
        if (QTest::currentTestFailed())
            return;
        dlg.answers.clear();
        if (from.isEmpty()) {
            bytes = snapshot(dir.path()).value(r.good);
            if (replace.isEmpty()) {
                const std::optional<QString> box = letterInTickedBox(bytes);
                QVERIFY2(box, "no box of the good file is ticked");
                key = *box;
            } else {
                const QByteArray name = replace.left(replace.indexOf('=') + 1);
                const qsizetype at = bytes.indexOf("\n" + name);
                QVERIFY2(at >= 0, qPrintable("the good file has no " + key));
                const qsizetype end = bytes.indexOf('\r', at + 1);
                bytes.replace(at + 1, end - at - 1, replace);
            }
        }
        const QString opened = dir.filePath("other." + QFileInfo(r.good).completeSuffix());
        write(dir.path(), {{QFileInfo(opened).fileName(), bytes}});
        const Files before = snapshot(dir.path());

        const qsizetype shown = dlg.shown.size();
        dlg.files.push_back(opened);
        w.open();
        QStringList messages;
        for (qsizetype i = shown; i < dlg.shown.size(); ++i)
            if (dlg.shown.at(i).kind == "message")
                messages << dlg.shown.at(i).text;
        const QString all = messages.join(" | ");
        QVERIFY2(!messages.filter(QFileInfo(opened).fileName()).isEmpty(), qPrintable("no message names the file: " + all));
        QVERIFY2(!messages.filter(key).isEmpty(), qPrintable("no message names " + key + ": " + all));

        // The window still shows the program of the good file.
        w.save();
        compareFiles(snapshot(dir.path()), before, "was changed");
        dlg.files.clear();
        w.widget->close();
    }

    // A switching user test file that names no row section has every row of
    // the grid at its default time of 1 ms, as the file reads without them:
    // Start then runs a transient for each row, never a test of no row.
    void switchingFileWithoutRowsHasEveryRow()
    {
        const Row& r = rowNamed("switching user test file");
        QTemporaryDir dir;
        ScriptedDialogs dlg;
        FakeClock clock;
        Window w = r.make();
        auto* grid = w.widget->findChild<QTableWidget*>(QStringLiteral("grdSettings"));
        QVERIFY(grid);
        const int rowCount = grid->rowCount();
        QVERIFY(rowCount > 0);
        const QString name = "norows." + QFileInfo(r.good).completeSuffix();
        write(dir.path(), {{name, "[UserSettings]\r\nVnom=115\r\nRepeat=2\r\n[PhaseSelection]\r\nPhase0=1\r\n"}});
        dlg.files.push_back(dir.filePath(name));
        w.open();
        QCOMPARE(dlg.messages(), QStringList());
        QCOMPARE(grid->rowCount(), rowCount);
        for (int row = 0; row < rowCount; ++row)
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QTableWidgetItem* it = grid->item(row, c);
                QVERIFY2(it && it->text() == "1", qPrintable(QString("row %1, column %2: \"%3\"")
                                                                 .arg(row + 1)
                                                                 .arg(c + 1)
                                                                 .arg(it ? it->text() : QString())));
            }
        w.widget->close();
    }

    // A file of its kind with keys missing still opens: each missing key
    // takes its default, and Save then writes to that file.
    void fileOfItsKindWithKeysMissingOpens_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("modulation") << "modulation" << QByteArray("[Voltage_Modulation]\r\nAverage_Voltage=110.0\r\n");
        QTest::addRow("switching user test file")
            << "switching user test file" << QByteArray("[UserSettings]\r\nRepeat=2\r\n");
        QTest::addRow("IEC 61000-4-11 test")
            << "IEC 61000-4-11 test" << QByteArray("[IEC-1000-4-11]\r\nSeqRepeat=2\r\n");
        for (const char* w : {"DO-160 group file", "legacy MIL-STD-704 group file", "advanced MIL-STD-704 group file"})
            QTest::addRow("%s", w) << w << QByteArray("[General Settings]\r\nTest_Standard=0\r\n");
        for (const char* w : {"DO-160 test table", "MIL-STD-704 test table", "ABD0100 test table", "A350 test table",
                              "AMD24 test table", "B787 test table"})
            QTest::addRow("%s", w) << w << QByteArray("[Dimensions]\r\nNoRows=1\r\nNoCols=2\r\n");
    }
    void fileOfItsKindWithKeysMissingOpens()
    {
        QFETCH(QString, window);
        QFETCH(QByteArray, bytes);
        const Row* r = nullptr;
        for (const Row& row : rows())
            if (window == QLatin1String(row.name))
                r = &row;
        QVERIFY(r);
        QTemporaryDir dir;
        ScriptedDialogs dlg;
        FakeClock clock;
        Window w = r->make();
        const QString name = "partial." + QFileInfo(r->good).completeSuffix();
        write(dir.path(), {{name, bytes}});
        dlg.files.push_back(dir.filePath(name));
        w.open();
        for (const auto& s : dlg.shown)
            QVERIFY2(s.kind != "message" || !s.text.contains("Nothing was loaded"), qPrintable(s.text));
        const qsizetype beforeSave = dlg.shown.size();
        w.save();
        for (qsizetype i = beforeSave; i < dlg.shown.size(); ++i)
            QVERIFY2(dlg.shown.at(i).kind != "save", "the file was not taken: Save asked for a name");
        QVERIFY2(snapshot(dir.path()).value(name) != bytes, "Save did not write to the file opened");
        dlg.answers.clear();
        dlg.files.clear();
        w.widget->close();
    }
};

QTEST_MAIN(TstFailedOpen)
#include "tst_failedopen.moc"

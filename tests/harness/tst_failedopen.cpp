// No file is overwritten that the operator did not name or confirm. Every
// window with Open and Save first saves a program of its own as good file
// and opens it; then a good, a damaged, a wrong-type or a cancelled Open, or
// New, is followed by File > Save, whose own file dialog (when it asks for a
// name) is cancelled. The bytes of every file in the folder are then those
// from before: a Save after a failed Open writes either the program shown
// before to the file it came from, or nothing; after New it asks for a name.
#include "FileWindows.h"

using namespace filewindows;

namespace {

enum class Action { Good, Damaged, WrongType, Cancelled, New };

}  // namespace

Q_DECLARE_METATYPE(Action)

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
                if (action == Action::New && !rows()[i].hasNew)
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

        // The window's own program, saved and opened again as the operator
        // works on it.
        w.fill();
        dlg.files.push_back(good);
        w.saveAs();
        QVERIFY2(QFileInfo(good).size() > 0, "the good file was not saved");
        dlg.files.push_back(good);
        w.open();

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

        const Files after = snapshot(dir.path());
        compareFiles(after, before, "was changed");
        if (QTest::currentTestFailed())
            return;
        if (action == Action::New)
            QVERIFY2(asked, "Save after New did not ask for a name");
        if (action == Action::Good || action == Action::Cancelled)
            QVERIFY2(!asked, "Save of an opened file asked for a name");

        dlg.answers.clear();
        dlg.files.clear();
        w.widget->close();
    }
};

QTEST_MAIN(TstFailedOpen)
#include "tst_failedopen.moc"

// Every file the program writes is written whole or left as it was, and
// every failure is told with the file and the system's reason. Each writer
// (the files of every window, the per-user settings, the logs, the reports,
// every print to a PDF file) saves once, is given something else and saves
// again: once in an ordinary folder, and once under each fault:
// - a disk that fills part-way through the save (room for a quarter, half,
//   three quarters, one and a quarter and one and a half of what the save
//   writes: a writer that writes key by key writes the file more than once);
// - a folder the program may read but not write in;
// - a name of 250 bytes (a temporary name beside it must still fit);
// - a folder and a name with letters beyond ASCII and blanks.
// After a fault every file of the folder holds either its earlier bytes or
// those the ordinary folder got, and nothing else is left there; a save
// that did not take is told, naming the file and the system's reason, and
// nothing then says it was saved. Without a fault both saves go through
// whole.
#include "DiskFaults.h"
#include "WholeFileWriters.h"
#include "FileWindows.h"
#include <platform/SettingsStore.h>
#include <support/MemorySettingsStore.h>
#include <support/PrintedPages.h>
#include <platform/ZipArchive.h>
#include <QRegularExpression>
#include <sys/stat.h>

using namespace wholefiles;

namespace {

enum class Fault { FullDisk, ReadOnly, ReadOnlyFs, LongName, Letters };

using diskfaults::Files;

// What one writer did: the folder before and after its second save, and
// what it told about that save.
struct Run {
    QString folder;
    Files before, after;
    QStringList told;
    QString path;
};

// The writer's first save, its change and its second save in `folder`;
// `fault` is made just before the second save and ends after it.
Run runWriter(const Writer& w, ScriptedDialogs& dlg, const QString& folder, const QString& name,
              const std::function<std::shared_ptr<void>()>& fault)
{
    Run r;
    r.folder = folder;
    QDir().mkpath(folder);
    Session s = w.make(dlg, folder);
    r.path = QDir(folder).filePath(w.namedByProgram ? w.fileName : name);
    s.save(r.path);
    s.change();
    r.before = diskfaults::Snapshot(folder);
    const qsizetype shown = dlg.shown.size();
    const qsizetype toldBefore = s.told().size();
    {
        const std::shared_ptr<void> armed = fault ? fault() : nullptr;
        s.save(r.path);
    }
    r.after = diskfaults::Snapshot(folder);
    for (qsizetype i = shown; i < dlg.shown.size(); ++i)
        if (dlg.shown.at(i).kind == QLatin1String("message"))
            r.told << dlg.shown.at(i).text;
    r.told << s.told().mid(toldBefore);
    dlg.files.clear();
    dlg.answers.clear();
    return r;
}

// The words of a PDF's pages; empty when it does not read as a PDF.
QString pdfText(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("read.pdf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    f.close();
    PrintedDocument doc;
    if (!doc.read(path))
        return {};
    QStringList pages;
    for (const PrintedPage& p : doc.pages)
        pages << p.text();
    return pages.join(QStringLiteral("\n--\n"));
}

// The entries of an archive; empty when it does not read as one.
QMap<QString, QByteArray> zipEntries(const QByteArray& bytes)
{
    QMap<QString, QByteArray> out;
    ZipReader zip;
    if (!zip.openData(bytes))
        return out;
    for (const QString& n : zip.names())
        out.insert(n, zip.read(n).value_or(QByteArray("(damaged)")));
    return out;
}

// Whether two files hold the same, each read with the folder it was saved
// in standing for "<folder>" (a file may name its own place).
bool sameContent(const Writer& w, QByteArray a, const QString& folderA, QByteArray b, const QString& folderB)
{
    for (const auto& [bytes, folder] : {std::pair{&a, folderA}, std::pair{&b, folderB}}) {
        for (const QString& f : {folder, QDir::toNativeSeparators(folder)}) {
            bytes->replace(f.toUtf8(), "<folder>");
            bytes->replace(f.toLatin1(), "<folder>");
        }
    }
    if (a == b)
        return true;
    if (w.content == Content::Pdf) {
        const QString ta = pdfText(a);
        return !ta.isEmpty() && ta == pdfText(b);
    }
    if (w.content == Content::Zip) {
        const auto za = zipEntries(a);
        return !za.isEmpty() && za == zipEntries(b);
    }
    return false;
}

// The bytes a save writes: the files it changes (for a log, what it adds).
qint64 bytesWritten(const Writer& w, const Run& ref)
{
    qint64 n = 0;
    for (auto it = ref.after.begin(); it != ref.after.end(); ++it) {
        const QByteArray before = ref.before.value(it.key());
        if (it.value() == before)
            continue;
        n += w.appends && it.value().startsWith(before) ? it.value().size() - before.size() : it.value().size();
    }
    return n;
}

// A file name of exactly `bytes` bytes with the writer's extension.
QString nameOfLength(const Writer& w, int bytes)
{
    const QString ext = QLatin1Char('.') + QFileInfo(w.fileName).completeSuffix();
    return kStem + QString(bytes - int(kStem.toUtf8().size()) - int(ext.toUtf8().size()), QLatin1Char('n')) + ext;
}

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TstWholeFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;

    // Checks a faulted run against the ordinary one; `reason` is the
    // system's words for the fault.
    void checkFaulted(const Writer& w, const Run& ref, const Run& run, const QString& reason, bool mayTakeWhole,
                      const QString& where)
    {
        const QString all = run.told.join(QStringLiteral(" | "));
        QStringList kept;  // files a save that did not take left short of the new ones
        for (auto it = run.after.begin(); it != run.after.end(); ++it) {
            const QString f = it.key();
            QVERIFY2(run.before.contains(f) || ref.after.contains(f),
                     qPrintable(where + ": a file the save should not leave: " + f));
        }
        QStringList names = QStringList(run.before.keys()) + ref.after.keys();
        names.removeDuplicates();
        for (const QString& f : names) {
            const bool wasThere = run.before.contains(f);
            const QByteArray now = run.after.value(f);
            const bool isThere = run.after.contains(f);
            if (isThere == wasThere && now == run.before.value(f)) {
                // Left as it was: a save that would change it did not take.
                if (ref.after.value(f) != ref.before.value(f) || ref.after.contains(f) != ref.before.contains(f))
                    kept << f;
                continue;
            }
            QVERIFY2(mayTakeWhole, qPrintable(where + ": " + f + " was changed where nothing can be written"));
            // A new log that could not take its next line holds its whole
            // lines up to it.
            const QByteArray whole = ref.after.value(f);
            if (w.content == Content::Log && isThere && now.endsWith("\r\n") && now.size() < whole.size()
                && sameContent(w, now, run.folder, whole.left(now.size()), ref.folder)) {
                kept << f;
                continue;
            }
            QVERIFY2(ref.after.contains(f) && isThere && sameContent(w, now, run.folder, whole, ref.folder),
                     qPrintable(where + ": " + f + " is neither the earlier file nor the new one whole ("
                                + QString::number(now.size()) + " bytes; earlier "
                                + QString::number(run.before.value(f).size()) + ", new "
                                + QString::number(ref.after.value(f).size()) + "). Told: " + all));
        }
        if (kept.isEmpty())
            return;
        // Told, naming a file that did not take (a file saved with another
        // is not written when that one fails) and the reason.
        bool named = false;
        for (const QString& f : kept)
            for (const QString& t : run.told)
                named = named || (t.contains(QFileInfo(f).fileName()) && t.contains(reason));
        QVERIFY2(named, qPrintable(where + ": no message names " + kept.join(" or ") + " and \"" + reason
                                   + "\". Told: " + all));
        for (const QString& t : run.told)
            QVERIFY2(!diskfaults::ClaimsSuccess(t), qPrintable(where + ": a save that did not take is told as done: " + t));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        qputenv("TORVIMO_DATA_DIR", m_data.path().toUtf8());
    }
    void init() { filewindows::freshWindowState(); }

    void everyWriterUnderFaults_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<Fault>("fault");
        const std::pair<const char*, Fault> faults[] = {{"disk full part-way", Fault::FullDisk},
                                                        {"read-only folder", Fault::ReadOnly},
                                                        {"read-only file system", Fault::ReadOnlyFs},
                                                        {"name of 250 bytes", Fault::LongName},
                                                        {"letters and blanks", Fault::Letters}};
        for (size_t i = 0; i < writers().size(); ++i)
            for (const auto& [name, fault] : faults) {
                if (fault == Fault::LongName && writers()[i].namedByProgram)
                    continue;  // the program names the file
                QTest::addRow("%s, %s", writers()[i].name, name) << int(i) << fault;
            }
    }
    void everyWriterUnderFaults()
    {
        QFETCH(int, writer);
        QFETCH(Fault, fault);
        const Writer& w = writers()[size_t(writer)];
        MemorySettingsStore store;  // windows that keep settings keep them here
        ScriptedDialogs dlg;
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Readable to the user the read-only folder is tried as.
        ::chmod(QFile::encodeName(root.path()).constData(), 0755);

        QString name = w.fileName;
        QString folderName = QStringLiteral("work");
        if (fault == Fault::LongName)
            name = nameOfLength(w, 250);
        if (fault == Fault::Letters) {
            folderName = QString::fromUtf8("Prüfstand Ω 2");
            name = kStem + QString::fromUtf8(" Messung Nr. 1 – Übersicht.") + QFileInfo(w.fileName).completeSuffix();
        }

        // The same saves in an ordinary folder.
        const Run ref = runWriter(w, dlg, root.filePath("r0/" + folderName), name, {});
        const QString main = w.namedByProgram ? w.fileName : name;
        QVERIFY2(ref.before.contains(main), qPrintable("the first save wrote nothing. Told: " + dlg.messages().join(" | ")));
        QVERIFY2(ref.after.value(main) != ref.before.value(main),
                 qPrintable("the second save changed nothing. Told: " + ref.told.join(" | ")));

        switch (fault) {
        case Fault::FullDisk: {
            const qint64 written = bytesWritten(w, ref);
            for (const int quarters : {1, 2, 3, 5, 6}) {
                const qint64 room = qMax<qint64>(1, written * quarters / 4);
                const QString folder = root.filePath(QStringLiteral("f%1/").arg(quarters) + folderName);
                const Run run = runWriter(w, dlg, folder, name, [&folder, room] {
                    return std::make_shared<diskfaults::FullDisk>(folder, room);
                });
                checkFaulted(w, ref, run, QStringLiteral("No space left on device"), true,
                             QStringLiteral("room for %1 of %2 bytes").arg(room).arg(written));
                if (QTest::currentTestFailed())
                    return;
            }
            break;
        }
        case Fault::ReadOnly: {
            const QString folder = root.filePath("ro/" + folderName);
            QString why;
            const Run run = runWriter(w, dlg, folder, name, [&] {
                QDir().mkpath(QFileInfo(QDir(folder).filePath(main)).absolutePath());
                auto ro = std::make_shared<diskfaults::ReadOnlyFolder>(QFileInfo(QDir(folder).filePath(main)).absolutePath());
                if (!ro->works())
                    why = QStringLiteral("writing cannot be refused here (neither permissions nor another user apply)");
                return ro;
            });
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            checkFaulted(w, ref, run, QStringLiteral("Permission denied"), false, QStringLiteral("read-only folder"));
            break;
        }
        case Fault::ReadOnlyFs: {
            // The files of the first save are there: the second save meets
            // them, and new ones, on a file system mounted read-only.
            const QString folder = root.filePath("rofs/" + folderName);
            const Run run = runWriter(w, dlg, folder, name, [&] {
                return std::make_shared<diskfaults::ReadOnlyFileSystem>(
                    QFileInfo(QDir(folder).filePath(main)).absolutePath());
            });
            checkFaulted(w, ref, run, QStringLiteral("Read-only file system"), false,
                         QStringLiteral("read-only file system"));
            break;
        }
        case Fault::LongName:
        case Fault::Letters: {
            // Saved, changed and saved again under that name: both saves
            // go through, the file whole.
            const Run run = runWriter(w, dlg, root.filePath("nm/" + folderName), name, {});
            QCOMPARE(run.told, ref.told);
            QCOMPARE(QStringList(run.after.keys()), QStringList(ref.after.keys()));
            for (auto it = ref.after.begin(); it != ref.after.end(); ++it)
                QVERIFY2(sameContent(w, run.after.value(it.key()), run.folder, it.value(), ref.folder),
                         qPrintable(it.key() + " differs from the same save in an ordinary folder"));
            break;
        }
        }
    }
};

QTEST_MAIN(TstWholeFiles)
#include "tst_wholefiles.moc"

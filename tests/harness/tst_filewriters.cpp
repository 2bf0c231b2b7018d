// No file of the program is opened for writing anywhere but in the
// whole-file writer and the log appender (platform/WholeFile.cpp): every
// source file is read and each way of writing a file is looked for. A print
// to a PDF file opens the file in the printer's own code, so every painter
// begun on a printer must have the PDF guard made before it in the same
// function (the guard hands the pages to the whole-file writer).
// The scanner itself is checked first on snippets of each form, so a scan
// that finds nothing has been shown to find them.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The one file that may open files for writing.
const QString kWriter = QStringLiteral("platform/WholeFile.cpp");

// Devices the program opens for writing that are no files: the receiver
// of the open, by the file it stands in.
const QList<QPair<QString, QString>> kNoFiles{
    {QStringLiteral("core/Links.cpp"), QStringLiteral("m_serial")},              // the serial port
    {QStringLiteral("platform/PlotView.cpp"), QStringLiteral("buffer")},        // a picture in memory
    {QStringLiteral("reports/ReportPictures.cpp"), QStringLiteral("buffer")},  // a picture in memory
};

// The program's settings, kept in the registry on Windows; elsewhere the
// store only asks the desktop's settings where its file lies and writes
// the file through the whole-file writer.
const QString kSettingsStore = QStringLiteral("platform/SettingsStore.cpp");

// The text without its comments and the contents of its string and
// character literals (their quotes kept), each replaced by blanks so offsets
// keep their lines.
QString withoutComments(const QString& text)
{
    QString out = text;
    bool inString = false, inChar = false, inBlock = false, inLine = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        if (inLine) {
            if (c == QLatin1Char('\n'))
                inLine = false;
            else
                out[i] = QLatin1Char(' ');
        } else if (inBlock) {
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out[i] = out[i + 1] = QLatin1Char(' ');
                ++i;
                inBlock = false;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
        } else if (inString || inChar) {
            if (c == QLatin1Char('\\')) {
                out[i] = QLatin1Char(' ');
                if (i + 1 < out.size() && next != QLatin1Char('\n'))
                    out[++i] = QLatin1Char(' ');
            } else if ((inString && c == QLatin1Char('"')) || (inChar && c == QLatin1Char('\''))) {
                inString = inChar = false;
            } else if (c != QLatin1Char('\n')) {
                out[i] = QLatin1Char(' ');
            }
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            inLine = true;
            out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            inBlock = true;
            out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('\'')) {
            inChar = true;
        }
    }
    return out;
}

int lineAt(const QString& text, qsizetype offset) { return int(text.left(offset).count(QLatin1Char('\n'))) + 1; }

// Every place of a source file (named by its path below src) that writes a
// file past the whole-file writer and the log appender: "line: what".
QStringList writersIn(const QString& file, const QString& source)
{
    const QString text = withoutComments(source);
    QStringList found;
    const auto add = [&](qsizetype at, const QString& what) {
        found << QStringLiteral("%1:%2: %3").arg(file).arg(lineAt(text, at)).arg(what);
    };
    if (file != kWriter) {
        static const QRegularExpression openForWriting(
            QStringLiteral("\\b(\\w+)?\\s*(?:\\.|->)?\\s*\\bopen\\s*\\([^;]*\\b(WriteOnly|ReadWrite|Append|Truncate|NewOnly|"
                           "O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND)\\b"));
        for (auto it = openForWriting.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const bool device = kNoFiles.contains(qMakePair(file, m.captured(1)));
            if (!device)
                add(m.capturedStart(), QStringLiteral("opens a file for writing (") + m.captured(2) + QLatin1Char(')'));
        }
        static const QRegularExpression otherWriters(QStringLiteral(
            "\\b(fopen|freopen|fdopen|creat|mkstemp|mkostemp|ofstream|fstream|filebuf|QSaveFile|QTemporaryFile|"
            "QPdfWriter|zip_open|QFile::copy|QFile::rename|QFile::link|QDir\\(\\)\\.rename|"
            "std::filesystem::(?:rename|copy|copy_file|create_symlink|create_hard_link|resize_file))\\b\\s*[(<]?"));
        for (auto it = otherWriters.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            add(m.capturedStart(), QStringLiteral("writes a file itself (") + m.captured(1) + QLatin1Char(')'));
        }
        static const QRegularExpression memberRename(QStringLiteral("\\b\\w+\\s*(?:\\.|->)\\s*(rename|link)\\s*\\("));
        for (auto it = memberRename.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            add(m.capturedStart(), QStringLiteral("renames or links a file (") + m.captured(1) + QLatin1Char(')'));
        }
        static const QRegularExpression imageToFile(
            QStringLiteral("(?:\\.|->)\\s*save\\s*\\(\\s*[^&)\\s][^,)]*,\\s*\""));
        for (auto it = imageToFile.globalMatch(text); it.hasNext();)
            add(it.next().capturedStart(), QStringLiteral("saves a picture to a file"));
        if (file != kSettingsStore) {
            static const QRegularExpression settings(QStringLiteral("\\bQSettings\\b"));
            for (auto it = settings.globalMatch(text); it.hasNext();)
                add(it.next().capturedStart(), QStringLiteral("keeps settings in a file of its own (QSettings)"));
        }
    }
    // A painter begun on a printer: the PDF guard comes first in its function.
    static const QRegularExpression painterOnPrinter(
        QStringLiteral("(?:\\bbegin\\s*\\(\\s*&?\\s*\\w*[Pp]rinter\\b|\\bQPainter\\s+\\w+\\s*[({]\\s*&?\\s*\\w*[Pp]rinter\\b)"));
    static const QRegularExpression guard(QStringLiteral("\\bPdfFileGuard\\s+\\w+\\s*[({]"));
    for (auto it = painterOnPrinter.globalMatch(text); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        // The function's body begins at the last brace in the first column.
        const qsizetype body = text.lastIndexOf(QStringLiteral("\n{"), at);
        const QString before = text.mid(body < 0 ? 0 : body, at - (body < 0 ? 0 : body));
        if (!guard.match(before).hasMatch())
            add(at, QStringLiteral("prints to a file without the PDF guard"));
    }
    return found;
}

}  // namespace

class TstFileWriters : public QObject {
    Q_OBJECT

private slots:
    // The scanner on snippets of every form it looks for, and of the forms
    // that write no file.
    void scannerFindsEveryForm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("found");
        const auto row = [](const char* name, const char* file, const char* source, bool found) {
            QTest::newRow(name) << QString::fromLatin1(file) << QString::fromLatin1(source) << found;
        };
        row("QFile opened to write", "x/A.cpp", "QFile f(p);\nif (!f.open(QIODevice::WriteOnly)) return;", true);
        row("opened over two lines", "x/A.cpp", "f.open(QIODevice::ReadOnly |\n       QIODevice::Append);", true);
        row("pointer opened to add", "x/A.cpp", "m_file->open(QFile::Append | QFile::Text);", true);
        row("POSIX open creating", "x/A.cpp", "int fd = ::open(path, O_WRONLY | O_CREAT, 0644);", true);
        row("C stream", "x/A.cpp", "FILE* f = fopen(name, \"w\");", true);
        row("C++ stream", "x/A.cpp", "std::ofstream out(name);", true);
        row("saved by Qt", "x/A.cpp", "QSaveFile f(name);", true);
        row("temporary file", "x/A.cpp", "QTemporaryFile t;", true);
        row("copied", "x/A.cpp", "QFile::copy(a, b);", true);
        row("renamed", "x/A.cpp", "std::filesystem::rename(a, b, ec);", true);
        row("renamed by its object", "x/A.cpp", "tmp.rename(target);", true);
        row("picture to a file", "x/A.cpp", "img.save(path, \"PNG\");", true);
        row("settings of Qt", "x/A.cpp", "QSettings s(path, QSettings::IniFormat);", true);
        row("archive on disk", "x/A.cpp", "zip_t* z = zip_open(path, ZIP_CREATE, &e);", true);
        row("PDF writer", "x/A.cpp", "QPdfWriter w(path);", true);
        row("print without the guard", "x/A.cpp", "bool f(QPrinter& printer)\n{\n    QPainter p;\n"
                                                  "    if (!p.begin(&printer))\n        return false;\n}", true);
        row("painter made on the printer", "x/A.cpp", "void f(QPrinter& printer)\n{\n    QPainter p(&printer);\n}",
            true);
        row("guard of another function", "x/A.cpp",
            "void g(QPrinter& printer)\n{\n    PdfFileGuard pdf(printer);\n}\n"
            "void f(QPrinter& printer)\n{\n    QPainter p;\n    p.begin(&printer);\n}", true);
        row("print with the guard", "x/A.cpp",
            "bool f(QPrinter& printer)\n{\n    PdfFileGuard pdf(printer);\n    QPainter p;\n"
            "    if (!p.begin(&printer))\n        return false;\n}", false);
        row("file read", "x/A.cpp", "QFile f(p);\nf.open(QIODevice::ReadOnly);", false);
        row("picture into memory", "platform/PlotView.cpp", "buffer.open(QIODevice::WriteOnly);\nimg.save(&buffer, \"PNG\");",
            false);
        row("the serial port", "core/Links.cpp", "if (!m_serial->open(QIODevice::ReadWrite)) {", false);
        row("a buffer elsewhere is looked at", "x/A.cpp", "buffer.open(QIODevice::WriteOnly);", true);
        row("in a comment", "x/A.cpp", "// f.open(QIODevice::WriteOnly);\n/* fopen(name, \"w\"); */", false);
        row("in a string", "x/A.cpp", "const char* t = \"f.open(QIODevice::WriteOnly);\";", false);
        row("the writer itself", "platform/WholeFile.cpp", "tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly);", false);
        row("a record written through the writer", "x/A.cpp", "if (!w.save(path, &error))", false);
        row("a copy of values", "x/A.cpp", "std::copy(a.begin(), a.end(), b.begin());", false);
    }
    void scannerFindsEveryForm()
    {
        QFETCH(QString, file);
        QFETCH(QString, source);
        QFETCH(bool, found);
        const QStringList f = writersIn(file, source);
        QVERIFY2(f.isEmpty() != found, qPrintable(f.join(" | ")));
    }

    // Every source file of the program.
    void noFileWrittenPastTheWriter()
    {
        const QString src = QFINDTESTDATA("../../src");
        QVERIFY(!src.isEmpty());
        QStringList found;
        int files = 0;
        QDirIterator it(src, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
            found << writersIn(QDir(src).relativeFilePath(path), QString::fromUtf8(f.readAll()));
            ++files;
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable("\n" + found.join("\n")));
    }
};

QTEST_MAIN(TstFileWriters)
#include "tst_filewriters.moc"

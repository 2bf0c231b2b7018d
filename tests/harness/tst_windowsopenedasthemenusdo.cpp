// The tests open the windows the menus open only as the menus open them:
// through the window registry's opener, with the attributes, the parent, the
// door and the close path it gives them. A window class with an opener that
// a test builds itself (`new frmX(`, `frmX w;`, `frmX w(...)`, `frmX w{...}`,
// make_unique<frmX>) is a window the program never shows, and a fault that
// lives in the opener's attributes (a close during a run, say) passes
// unseen. The check reads every test source and names each such place.
//
// TORVIMO_SCAN_FOLDERS (folders below tests/, separated by commas) limits
// the check to those folders.
#include <compliance/tables/TableWindows.h>
#include <compliance/tables/Profile.h>
#include <core/ui/WindowRegistry.h>
#include <mainwindow/AllWindows.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

QDir projectDir() { return QDir(QString::fromLocal8Bit(qgetenv("TORVIMO_RESOURCES")) + "/.."); }

QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Window classes the tests may build themselves, and why.
struct Exception {
    const char* windowClass;
    const char* reason;
};
const Exception kClassExceptions[] = {
    {"frmMain", "the main window: the program's main builds it, no opener does"},
    {"frmConfig", "the configuration dialog: the main window's own menu builds it, no opener does"},
    {"frmInter", "the interface dialog: the main window's own menu builds it, no opener does"},
    {"frmInit", "the start-up dialog: the program's start builds it, no opener does"},
};

// Places that build a window class with an opener on purpose, and why.
struct PlaceException {
    const char* file;  // below tests/
    const char* windowClass;
    const char* reason;
};
const PlaceException kPlaceExceptions[] = {
    {"compliance/tables/tst_profilewindowpages.cpp", "frmTestTables",
     "a profile the test changes (a link column, the user-data frame's place), which no menu item opens"},
    // A second window of a kind beside the first, which no menu gives.
    {"harness/MissingReadingsMeasurement.cpp", "frmHMeas", "a second harmonic window beside the first, which no menu gives"},
};

// The class of every window the registry opens: a window is registered
// under its class name, the test tables of every standard under theirs,
// all of one class.
QHash<QString, QString> registeredWindowClasses(const QSet<QString>& declared, QStringList& unmapped)
{
    QHash<QString, QString> tablesWindows;
    for (const tables::ProfileBinding& b : TableProfiles())
        tablesWindows.insert(b.data->windowName, QStringLiteral("frmTestTables"));
    QHash<QString, QString> out;
    for (const QString& name : RegisteredWindows()) {
        const QString cls = declared.contains(name) ? name : tablesWindows.value(name);
        if (cls.isEmpty() || !declared.contains(cls))
            unmapped << name;
        else
            out.insert(name, cls);
    }
    return out;
}

// The classes declared in the program's headers.
QSet<QString> declaredClasses()
{
    static const QRegularExpression decl(QStringLiteral("^\\s*class\\s+(\\w+)\\s*(?:final\\s*)?[:{]"),
                                         QRegularExpression::MultilineOption);
    QSet<QString> out;
    QDirIterator it(projectDir().filePath("src"), {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = readAll(it.next());
        for (auto m = decl.globalMatch(text); m.hasNext();)
            out.insert(m.next().captured(1));
    }
    return out;
}

// The folders below tests/ to read: TORVIMO_SCAN_FOLDERS, else all.
QStringList scannedFolders()
{
    const QString only = qEnvironmentVariable("TORVIMO_SCAN_FOLDERS");
    if (only.isEmpty())
        return {QString()};
    QStringList out;
    for (const QString& f : only.split(',', Qt::SkipEmptyParts))
        out << f.trimmed();
    return out;
}

// The line without its comment, string literals blanked.
QString codeOf(const QString& line)
{
    QString out;
    bool inString = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!inString && c == '/' && i + 1 < line.size() && line.at(i + 1) == '/')
            break;
        if (c == '"' && (i == 0 || line.at(i - 1) != '\\'))
            inString = !inString;
        out += inString && c != '"' ? QChar(' ') : c;
    }
    return out;
}

}  // namespace

class TestWindowsOpenedAsTheMenusDo : public QObject {
    Q_OBJECT

    QSet<QString> m_declared;
    QHash<QString, QString> m_classes;  // registry name -> class

private slots:
    void initTestCase()
    {
        QVERIFY2(projectDir().exists("src") && projectDir().exists("tests"), qPrintable(projectDir().path()));
        RegisterAllWindows();
        m_declared = declaredClasses();
        QVERIFY(!m_declared.isEmpty());
    }

    // Every window the registry opens is a class of the program.
    void everyRegisteredWindowIsAClass()
    {
        QStringList unmapped;
        m_classes = registeredWindowClasses(m_declared, unmapped);
        QVERIFY(!m_classes.isEmpty());
        QVERIFY2(unmapped.isEmpty(), qPrintable("no window class for " + unmapped.join(", ")));
    }

    // The exceptions are windows no opener builds, and classes that exist;
    // a place excepted builds a class with an opener.
    void exceptionsAreWindowsNoOpenerBuilds()
    {
        const QSet<QString> opened(m_classes.cbegin(), m_classes.cend());
        for (const Exception& e : kClassExceptions) {
            QVERIFY2(m_declared.contains(e.windowClass), e.windowClass);
            QVERIFY2(!opened.contains(e.windowClass), qPrintable(QString("%1 has an opener").arg(e.windowClass)));
        }
        for (const PlaceException& e : kPlaceExceptions) {
            QVERIFY2(opened.contains(e.windowClass), e.windowClass);
            QVERIFY2(QFile::exists(projectDir().filePath(QString("tests/") + e.file)), e.file);
        }
    }

    // No test source builds a window class the registry opens.
    void testsBuildNoRegisteredWindow()
    {
        QSet<QString> classes(m_classes.cbegin(), m_classes.cend());
        for (const Exception& e : kClassExceptions)
            classes.remove(e.windowClass);
        QVERIFY(!classes.isEmpty());
        const QString alternatives = QStringList(classes.cbegin(), classes.cend()).join('|');
        // `new X(`, `new X;`, `new X{`, make_unique<X>/make_shared<X>, and a
        // variable of the class itself (`X w;`, `X w(...)`, `X w{...}`,
        // const or not; a pointer or a reference to it is no window built).
        const QRegularExpression built(
            QString("\\bnew\\s+(%1)\\s*[;({]|\\bmake_(?:unique|shared)\\s*<\\s*(%1)\\s*>"
                    "|(?:^|[;{(]|\\bconst)\\s*(%1)\\s+[A-Za-z_]\\w*\\s*[;({]")
                .arg(alternatives));
        const QDir tests(projectDir().filePath("tests"));
        QStringList found;
        int files = 0;
        for (const QString& folder : scannedFolders()) {
            QDirIterator it(tests.filePath(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString rel = tests.relativeFilePath(path);
                ++files;
                const QStringList lines = readAll(path).split('\n');
                for (qsizetype n = 0; n < lines.size(); ++n) {
                    const QRegularExpressionMatch m = built.match(codeOf(lines.at(n)));
                    if (!m.hasMatch())
                        continue;
                    const QString cls = !m.captured(1).isEmpty()   ? m.captured(1)
                                        : !m.captured(2).isEmpty() ? m.captured(2)
                                                                   : m.captured(3);
                    bool excepted = false;
                    for (const PlaceException& e : kPlaceExceptions)
                        excepted = excepted || (rel == QLatin1String(e.file) && cls == QLatin1String(e.windowClass));
                    if (!excepted)
                        found << QString("tests/%1:%2: %3 built directly: %4")
                                     .arg(rel)
                                     .arg(n + 1)
                                     .arg(cls, lines.at(n).trimmed());
                }
            }
        }
        // Each place on a line of its own: the failure's message is cut short.
        for (const QString& place : found)
            qWarning("%s", qPrintable(place));
        QVERIFY2(files > 0, "no test source read");
        QVERIFY2(found.isEmpty(), qPrintable(QString("%1 places build a window its menu item opens; open it "
                                                     "through the registry (tests/support/OpenAsTheMenuDoes.h):\n")
                                                 .arg(found.size()) +
                                             found.join('\n')));
    }
};

QTEST_MAIN(TestWindowsOpenedAsTheMenusDo)
#include "tst_windowsopenedasthemenusdo.moc"

// The start scripts: ./run.sh builds only the program (and what it links)
// before it starts it, ./test.sh builds everything before the tests run.
// The scripts run on a copy of themselves with cmake, ctest and the program
// replaced by stand-ins that write down how they were called.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString sourceFile(const QString& relative) { return QFINDTESTDATA("../../" + relative); }

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool copyScript(const QString& relative, const QString& toRoot)
{
    QFile from(sourceFile(relative));
    if (!from.open(QIODevice::ReadOnly))
        return false;
    const QString to = QDir(toRoot).filePath(relative);
    QDir().mkpath(QFileInfo(to).path());
    return writeScript(to, from.readAll());
}

// A tree holding the three scripts, a deps.sh that installs nothing and a
// program that only says it started; cmake and ctest on PATH write their
// arguments to calls.log.
struct ScriptTree {
    QTemporaryDir dir;
    QString root() const { return dir.filePath("tree"); }
    QString bin() const { return dir.filePath("bin"); }
    QString log() const { return dir.filePath("calls.log"); }

    bool make()
    {
        QDir().mkpath(root());
        QDir().mkpath(bin());
        QDir().mkpath(QDir(root()).filePath("build/src"));
        const QByteArray record = "#!/usr/bin/env bash\necho \"$(basename \"$0\") $*\" >> '" + log().toUtf8() + "'\n";
        return copyScript("run.sh", root()) && copyScript("test.sh", root()) && copyScript("scripts/build.sh", root()) &&
               writeScript(QDir(root()).filePath("scripts/deps.sh"), "#!/usr/bin/env bash\n") &&
               writeScript(QDir(bin()).filePath("cmake"), record) && writeScript(QDir(bin()).filePath("ctest"), record) &&
               writeScript(QDir(root()).filePath("build/src/Torvimo"), record);
    }

    // Runs a script of the tree; its calls, one line each.
    QStringList run(const QString& script, const QStringList& args = {})
    {
        QFile::remove(log());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin() + ":" + env.value("PATH"));
        p.setProcessEnvironment(env);
        p.start(QDir(root()).filePath(script), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {"failed: " + QString::fromLocal8Bit(p.readAllStandardError())};
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

// The name the program's target is built under.
QString programTarget()
{
    QFile f(sourceFile("src/CMakeLists.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto m = QRegularExpression(R"(add_executable\((\w+) main\.cpp\))").match(QString::fromUtf8(f.readAll()));
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList builds(const QStringList& calls) { return calls.filter(QRegularExpression("^cmake --build ")); }

}  // namespace

class TestRunScripts : public QObject {
    Q_OBJECT
private slots:
    // run.sh configures, builds the program's target alone, then starts the
    // program with the arguments it was given.
    void runBuildsOnlyTheProgram()
    {
        ScriptTree t;
        QVERIFY(t.make());
        const QString target = programTarget();
        QVERIFY(!target.isEmpty());
        const QStringList calls = t.run("run.sh", {"/O", "frmMeas"});
        QVERIFY2(calls.size() == 3, qPrintable(calls.join('\n')));
        QVERIFY(calls.at(0).startsWith("cmake -S . -B build"));
        QCOMPARE(builds(calls).size(), 1);
        QVERIFY2(builds(calls).first().endsWith(" --target " + target), qPrintable(builds(calls).first()));
        QCOMPARE(calls.at(2), QString("Torvimo /O frmMeas"));
    }

    // test.sh builds every target (the tests among them), then runs ctest.
    void testBuildsEverything()
    {
        ScriptTree t;
        QVERIFY(t.make());
        const QStringList calls = t.run("test.sh", {"-R", "tables"});
        QVERIFY2(calls.size() == 3, qPrintable(calls.join('\n')));
        QCOMPARE(builds(calls).size(), 1);
        QVERIFY2(!builds(calls).first().contains("--target"), qPrintable(builds(calls).first()));
        QVERIFY(calls.at(2).startsWith("ctest --output-on-failure"));
        QVERIFY(calls.at(2).endsWith("-R tables"));
    }
};

QTEST_GUILESS_MAIN(TestRunScripts)
#include "tst_runscripts.moc"

// The source values the program keeps (relay, output mode, phase mode,
// frequency, range, each phase's voltages) change one way: an assignment to
// their Stored<T>, taken only where the exchange reports that the line it
// was given went out. A run's own line after the operator's abort is refused, and what it
// would set is not stored; its closing steps go out and are stored. The
// program's sources are searched for any other keeper of those values and
// for any write that goes round the one way.
#include <QtTest>
#include <QDirIterator>
#include <QRegularExpression>
#include <core/CommandServices.h>
#include <core/LinkHealth.h>
#include <core/SourceOwner.h>
#include <core/SourceState.h>
#include <support/LanFixture.h>
#include <optional>

namespace {

QString sourceFolder()
{
    // The tests are given the resources folder, which sits beside src.
    return QDir(qEnvironmentVariable("TORVIMO_RESOURCES")).absoluteFilePath("../src");
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

// The names of the values the program keeps for the source's output.
const QStringList kGlobals{"gOutputOn", "gOutputMode", "gThreePhase", "gFrequency", "gVoltRange"};
const QStringList kPhaseFields{"ACVolt", "DCVolt"};
// The types of those values: a variable of one of them at namespace scope,
// or a static one, elsewhere would be a second keeper of the source's state.
const QString kValueTypes = QStringLiteral("RelayState|OutputMode|PhaseMode|VoltRange");

}  // namespace

class TestStoredValues : public QObject, LanFixtureTest {
    Q_OBJECT

private slots:
    // Every source value is declared as a Stored<T>, so an assignment to it
    // is the one way it changes.
    void everySourceValueIsStored()
    {
        const QString header = readAll(sourceFolder() + "/core/SourceState.h");
        QVERIFY2(!header.isEmpty(), qPrintable(sourceFolder()));
        for (const QString& g : kGlobals)
            QVERIFY2(header.contains(QRegularExpression("extern\\s+Stored<\\w+>\\s+" + g + "\\s*;")), qPrintable(g));
        for (const QString& f : kPhaseFields)
            QVERIFY2(header.contains(QRegularExpression("Stored<float>\\s+" + f + "\\b")), qPrintable(f));
    }

    // Nothing in the program writes them any other way: no second keeper of
    // a relay, mode or range at namespace or static scope, no program-start
    // reset outside the state's own file, no cast or raw copy over them.
    void noOtherWayChangesThem()
    {
        const QString root = sourceFolder();
        const QString names = (kGlobals + kPhaseFields).join('|');
        const QList<QPair<QString, QRegularExpression>> rules{
            {"a second keeper of a source value",
             QRegularExpression("^(extern\\s+|static\\s+)?(" + kValueTypes + "|Stored<\\w+>)\\s+[gs]_?[A-Z]\\w*\\s*[;={]",
                                QRegularExpression::MultilineOption)},
            {"a write round the stored value's assignment",
             QRegularExpression("(const_cast|reinterpret_cast|memcpy|memset|std::fill)\\b[^;]*\\b(" + names + ")\\b")},
            {"a reset outside the program-start reset", QRegularExpression("\\bresetForTests\\s*\\(")},
        };
        QStringList found;
        int files = 0;
        QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            const bool stateFile = rel == "core/SourceState.h" || rel == "core/SourceState.cpp";
            ++files;
            const QString text = readAll(path);
            const QStringList lines = text.split('\n');
            for (int n = 0; n < lines.size(); ++n) {
                const QString line = lines.at(n);
                if (line.trimmed().startsWith("//"))
                    continue;
                for (const auto& [what, pattern] : rules) {
                    if (stateFile)
                        continue;
                    if (pattern.match(line).hasMatch())
                        found << QStringLiteral("%1:%2: %3: %4").arg(rel).arg(n + 1).arg(what, line.trimmed());
                }
            }
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }

    // What a run's code sets beside a line: stored when the line went out;
    // after the operator's abort the run's own line is refused and nothing
    // it would set is stored, while its closing steps go out and are; once
    // the run has unwound, the next line and value go through again.
    void storedOnlyWhereTheLineGoesOut()
    {
        QVERIFY(setUpFixture());
        QVERIFY(fx->connect(false));
        gOutputOn = RelayState::Closed;
        gOutputMode = OutputMode::Ac;
        gFrequency = 400;
        src->clearLog();
        {
            const RunScope run(QStringLiteral("list run"));
            const PhaseMode phases = gThreePhase;
            const VoltRange range = gVoltRange;
            const float volts = gPhaseSettings[0].ACVolt;
            // The press handed on as the line ended: the line went out, and
            // what it sets is the source's.
            SendCommand(0, "freq 60");
            NoteOperatorAbort();
            gFrequency = 60;
            QCOMPARE(float(gFrequency), 60.0f);
            {
                // The closing steps: the relay opened goes out and is stored.
                const ClosingSteps closing;
                SendCommand(0, "outp 0");
                gOutputOn = RelayState::Open;
            }
            // The run goes on past the press: its lines are refused, and so
            // is every value they would set.
            SendCommand(0, "outp 1");
            gOutputOn = RelayState::Closed;
            SendCommand(0, "func:mode dc");
            gOutputMode = OutputMode::Dc;
            gThreePhase = phases == PhaseMode::Three ? PhaseMode::Single : PhaseMode::Three;
            gVoltRange = range == VoltRange::High ? VoltRange::Low : VoltRange::High;
            gFrequency = 50;
            gPhaseSettings[0].ACVolt = volts + 10;
            QCOMPARE(gOutputOn, RelayState::Open);
            QCOMPARE(gOutputMode, OutputMode::Ac);
            QCOMPARE(gThreePhase, phases);
            QCOMPARE(gVoltRange, range);
            QCOMPARE(float(gFrequency), 60.0f);
            QCOMPARE(float(gPhaseSettings[0].ACVolt), volts);
        }
        QTRY_COMPARE(src->log(), QStringList({"freq 60", "outp 0"}));
        QVERIFY(!src->state().out.outputOn);
        // The run has unwound: the next line and its value go through.
        SendCommand(0, "outp 1");
        gOutputOn = RelayState::Closed;
        QCOMPARE(gOutputOn, RelayState::Closed);
        QTRY_COMPARE(src->log().last(), QString("outp 1"));
        tearDownFixture();
        ResetSourceStateForTests();
    }
};

QTEST_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"

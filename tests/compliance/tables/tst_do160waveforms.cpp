// The DO-160 window's library waveforms at opening: every listed waveform is
// sent under the name the list gives, in its letter case, after the source's
// copy of the same name (compared in capitals) is deleted.
#include "transients/ListFixture.h"
#include "compliance/tables/TableTestHelpers.h"
#include <compliance/tables/frmTestTables.h>
#include <compliance/tables/profiles/Do160Profile.h>
#include <core/SourceState.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tables;

namespace {

// An .abw file of 1024 points of one value.
QByteArray flatAbw(const QByteArray& value)
{
    QByteArray out = "\"C:\\waves\\X.abw\",\" \"\r\n";
    for (int i = 0; i < 1024; ++i)
        out += QByteArray::number(i) + "," + value + "\r\n";
    return out;
}

QString dataMessage(const QString& name, const QString& value)
{
    QString m = "trac:data " + name;
    for (int i = 0; i < 1024; ++i)
        m += "," + value;
    return m;
}

}  // namespace

class TestDo160Waveforms : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetForWindowTest(); }
    void listNamesGoAsTyped_data();
    void listNamesGoAsTyped();
};

void TestDo160Waveforms::listNamesGoAsTyped_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QStringList>("sent");  // the waveform commands of the opening
    // Held by the source in capitals: deleted and sent again under the
    // list's spelling.
    QTest::newRow("small letters, held") << "do160dist"
                                         << QStringList{"trac:del do160dist", "trac:def do160dist", "syst:err? ",
                                                        dataMessage("do160dist", "0.5"), "syst:err? "};
    QTest::newRow("mixed case, new") << "Do160New"
                                     << QStringList{"trac:def Do160New", "syst:err? ", dataMessage("Do160New", "0.5"),
                                                    "syst:err? "};
    QTest::newRow("capitals, held") << "DO160DIST"
                                    << QStringList{"trac:del DO160DIST", "trac:def DO160DIST", "syst:err? ",
                                                   dataMessage("DO160DIST", "0.5"), "syst:err? "};
}

void TestDo160Waveforms::listNamesGoAsTyped()
{
    QFETCH(QString, listed);
    QFETCH(QStringList, sent);
    ListFixture fx;
    SimulatedThreePhaseSource();
    gInterfaceType = LinkKind::Gpib;
    gOptions[Option::Advanced] = true;
    gWaveformNames[3] = "DO160DIST";
    gWaveformLast = 3;
    fx.src->setThreePhase(true);
    fx.src->withState([](EmulatedSource::State& s) {
        s.out.frequency = 400;
        s.waveforms.append({"DO160DIST", QList<double>(1024, 0.1)});
    });
    SampleLibraryCopy lib({"DO160_RevF"});
    const QDir rev(QDir(lib.path()).filePath("DO160_RevF"));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    // The list names the one waveform, whose file lies beside it.
    QVERIFY(write(rev.filePath("DO160F_WaveformList.txt"), listed.toLatin1() + "\r\n"));
    QVERIFY(write(rev.filePath(listed + ".abw"), flatAbw("0.5")));
    fx.clearLog();
    const TablesOpened wOpened(Do160(), lib.path());
    QVERIFY(wOpened);
    QVERIFY2(fx.dlg->messages().isEmpty(), qPrintable(fx.dlg->messages().join(" | ")));
    // The whole opening: the load frequency, the library's waveforms, the
    // error queue, the list defaults and the capture settings.
    const QStringList expected = QStringList{"freq:slew 440;:freq 400.0", "freq:slew max"} + sent +
                                 QStringList{"syst:err? ",
                                             "inst:coup all",
                                             "list:volt 0;:list:volt:slew max",
                                             "list:freq 400.0;:list:freq:slew max",
                                             "list:shap sin",
                                             "list:ttlt 0;:list:rep 0",
                                             "syst:err? ",
                                             "sens:swe:tint? min ",
                                             "sens:swe:tint 1.04e-05",
                                             "sens:swe:tint? ",
                                             "sens:swe:offs 0"};
    const QStringList log = fx.log();
    QCOMPARE(log.mid(0, expected.size()), expected);
    // Then the activation, as the menu item's window has it: the source's
    // set-up read back, which changes nothing there.
    for (const QString& line : log.mid(expected.size()))
        QVERIFY2(line.contains('?') || line.startsWith("inst:nsel ") || line.startsWith("inst:coup "),
                 qPrintable(line));
}

QTEST_MAIN(TestDo160Waveforms)
#include "tst_do160waveforms.moc"

// Every file the program saves is written whole or not at all: when the disk
// fills part-way through a save (here: a file-size limit far below what the
// file needs), the save says it failed and the file that stood there before
// is left exactly as it was, with no temporary file beside it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <calibration/CalData.h>
#include <compliance/iec/IecReports.h>
#include <compliance/tables/MeasData.h>
#include <measurement/MeasurementLog.h>
#include <platform/IniFile.h>
#include <platform/PlotView.h>
#include <platform/RecordFile.h>
#include <platform/WholeFile.h>
#include <platform/WordDocument.h>
#include <support/ScriptedDialogs.h>
#include <transients/ListFile.h>
#include <transients/MacroEngine.h>
#include <transients/SequenceGrid.h>
#include <transients/TransientProgramFile.h>
#include <waveforms/HarmonicTable.h>
#include <waveforms/WaveformFile.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// While alive, no file may grow past `bytes` (writes beyond fail as on a full
// disk, without the signal that would end the program).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isSet() const { return m_set; }

private:
    struct rlimit m_old {};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};

// One writer: saves something well over the limit to the path and says
// whether it reported success.
struct Writer {
    const char* name;
    std::function<bool(const QString& path)> save;
};

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> list = {
        {"whole-file helper", [](const QString& p) { return !WriteWholeFile(p, QByteArray(4000, 'x')); }},
        {"INI file",
         [](const QString& p) { return WritePrivateProfileString("Setup", "Comment", QString(2000, 'c'), p); }},
        {"record file",
         [](const QString& p) {
             RecordWriter w;
             for (int i = 0; i < 100; ++i) {
                 w.add(QStringLiteral("Step %1").arg(i));
                 w.endRecord();
             }
             return w.save(p);
         }},
        {"graph picture",
         [](const QString& p) {
             PlotView plot;
             return plot.exportPng(p, 200, 100);
         }},
        {"list file", [](const QString& p) { return lists::SaveListFile(p, lists::ListFileContents{}).isEmpty(); }},
        {"sequence grid",
         [](const QString& p) {
             sequence::SequenceGrid g;
             g.setText(1, 1, QString(500, 's'));
             return sequence::SaveSequenceFile(p, g).isEmpty();
         }},
        {"command macro",
         [](const QString& p) { return macro::SaveMacroFile(p, QStringList(100, QStringLiteral("volt 120"))); }},
        {"transient program",
         [](const QString& p) { return transient::SaveTransientList(p, transient::TransientProgram{}); }},
        {"waveform file",
         [](const QString& p) {
             const std::vector<float> points(wavefile::PointCount, 0.5f);
             return wavefile::Write(p, points.data()).isEmpty();
         }},
        {"harmonic table", [](const QString& p) { return harmonics::Write(p, harmonics::Table{}).isEmpty(); }},
        {"calibration data",
         [](const QString& p) {
             cal::CalFileContext ctx;
             ctx.path = p;
             QString error;
             return cal::WriteCalFile(CalCoefficients{}, ctx, &error);
         }},
        {"test-table measurement data",
         [](const QString& p) { return !tables::WriteMeasDataFile(p, tables::MeasDataRecord{}, {}); }},
        {"IEC text report",
         [](const QString& p) {
             ReportInfoRec info;
             GridText grid{{"Level", "Result"}, {{"0 %", "pass"}, {"40 %", "pass"}}};
             return WriteIECTextReport(grid, info, p);
         }},
        {"measurement log start",
         [](const QString& p) {
             meas::MeasurementLog log;
             return log.open(p, meas::FileMode::Overwrite, QStringList(40, QStringLiteral("Time,Volts,Amps")));
         }},
    };
    return list;
}

}  // namespace

class TstSaveFailure : public QObject {
    Q_OBJECT
private slots:
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("writer");
        for (size_t i = 0; i < writers().size(); ++i)
            QTest::newRow(writers()[i].name) << int(i);
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(int, writer);
        ScriptedDialogs dlg;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("saved.txt");
        const QByteArray old("old\r\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        bool saved = true;
        {
            FileSizeLimit limit(16);
            QVERIFY(limit.isSet());
            saved = writers()[size_t(writer)].save(path);
        }
        QVERIFY2(!saved, "a save cut short reported success");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"saved.txt"});

        // Without the limit the same save goes through and replaces the file.
        QVERIFY(writers()[size_t(writer)].save(path));
        QVERIFY(QFileInfo(path).size() > 16);
    }
};

QTEST_MAIN(TstSaveFailure)
#include "tst_savefailure.moc"

// Measures loading an EN 61000-4-11 test file (.411) that carries a long
// comment line besides its tables (1 MB and 4 MB): the file is read and
// parsed once per load, however many keys the tables have (about 410).
// Target: well under a second for each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <compliance/iec/IecTestFile.h>
#include <core/SourceState.h>
#include <algorithm>
#include <cstdio>

namespace {

// A test file with every dip and variation row and a comment line of
// `commentBytes` characters.
bool writeTestFile(const QString& path, int commentBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[IEC-1000-4-11]\r\nSeqRepeat=3\r\nSeqDuration=10\r\nInterSeqDelay=1\r\nSeqNumberDips=100\r\n";
    text += "; " + QByteArray(commentBytes, 'x') + "\r\n";
    for (int n = 0; n < 100; ++n) {
        const QByteArray k = QByteArray::number(n);
        text += "TestLevel" + k + "=40\r\nCycleTime" + k + "=10.0\r\nStartPhase" + k + "=90.0\r\nGapDelay" + k + "=1\r\n";
    }
    text += "VarLevel0=70\r\nInterVarDelay0=1\r\nVarLevel1=40\r\nInterVarDelay1=1\r\n";
    text += "[Nominal]\r\nVolt_RMS=230\r\nFrequency=50\r\n";
    return f.write(text) == text.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    ResetSourceStateForTests();
    QTemporaryDir dir;
    for (const int megabytes : {1, 4}) {
        const QString path = dir.filePath(QStringLiteral("comment_%1MB.411").arg(megabytes));
        if (!writeTestFile(path, megabytes * 1024 * 1024)) {
            std::printf("could not write %s\n", qPrintable(path));
            return 1;
        }
        QElapsedTimer t;
        double total = 0;
        for (int i = 0; i < std::max(1, rounds); ++i) {
            IecTestTables tables;
            t.start();
            const IecFileRead read = LoadIecTestFile(path, tables);
            total += t.nsecsElapsed() / 1e6;
            if (!read.ok || tables.TestLevel[99] != 40) {
                std::printf("load failed: %s\n", qPrintable(read.error));
                return 1;
            }
        }
        std::printf(".411 load with a %d MB comment line: %.1f ms\n", megabytes, total / std::max(1, rounds));
    }
    return 0;
}

#include <QtTest>
#include <measurement/TraceDataFile.h>
#include <QTemporaryDir>

// Waveform trace files: every kind read from a fixture and written back
// byte for byte, the layout of what the window saves, and files that are
// cut short, hold too many samples or none.
class TestTraceFile : public QObject {
    Q_OBJECT

    static QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("dc");
        QTest::newRow("voltage") << "voltage.wfd" << 0 << false;
        QTest::newRow("current") << "current.wfd" << 1 << false;
        QTest::newRow("power") << "power.wfd" << 2 << false;
        QTest::newRow("both") << "both.wfd" << 3 << false;
        QTest::newRow("voltage of all phases") << "threephase_voltage.wfd" << 4 << false;
        QTest::newRow("current of all phases, DC") << "threephase_current.wfd" << 5 << true;
    }
    void roundTrips()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        QFETCH(bool, dc);
        const QString path = fixture(file);
        QVERIFY(!path.isEmpty());
        QString error;
        const std::optional<WaveformFileContents> f = ReadWaveformFile(path, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(int(f->kind), kind);
        QCOMPARE(f->sampleCount, 256);
        TraceState st;
        ApplyWaveformFile(st, *f);
        QTemporaryDir dir;
        const QString out = dir.filePath("copy.wfd");
        QVERIFY(WriteWaveformFile(out, st, TraceParam(kind), f->offsetText, dc, &error));
        QCOMPARE(bytesOf(out), bytesOf(path));
    }

    // What is read goes where the window keeps it, the stored extremes included.
    void readIntoTheWindow()
    {
        QString error;
        std::optional<WaveformFileContents> f = ReadWaveformFile(fixture("both.wfd"), &error);
        QVERIFY(f);
        TraceState st;
        std::fill(st.volt.begin(), st.volt.end(), 8.0f);
        ApplyWaveformFile(st, *f);
        QCOMPARE(st.readouts[2], QString("1.20 %"));
        QCOMPARE(st.voltMax, 169.5f);
        QCOMPARE(st.voltMin, -169.75f);
        QCOMPARE(st.currMax, 5.5f);
        QCOMPARE(st.currMin, -5.75f);
        QCOMPARE(st.captureTime, QString("01-05-2026 , 10:03:00"));
        QCOMPARE(st.traceTitle, QString("Volt & Curr phase A"));
        QCOMPARE(st.sampleInterval, 10.4f);
        QCOMPARE(f->offsetText, QString("-2"));
        QCOMPARE(f->intervalText, QString("10.4"));
        // Values of one index follow each other: voltage, then current.
        QCOMPARE(st.both[0], 0.5f);
        QCOMPARE(st.both[256], 4.75f);
        QCOMPARE(st.volt[0], 8.0f);  // the other arrays keep what they held

        // A voltage trace keeps the extremes the file stores (the samples
        // of the fixture stay below them), not ones counted from 0.
        f = ReadWaveformFile(fixture("voltage.wfd"), &error);
        QVERIFY(f);
        ApplyWaveformFile(st, *f);
        QCOMPARE(st.voltMax, 169.5f);
        QCOMPARE(st.voltMin, -169.75f);
        QVERIFY(*std::max_element(st.volt.begin(), st.volt.begin() + 256) < 169.5f);
    }

    void savedLayout_data()
    {
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("lines");
        QTest::newRow("voltage") << 0 << 8 + 6 + 4096;
        QTest::newRow("both") << 3 << 8 + 6 + 8192;
        QTest::newRow("all phases") << 4 << 8 + 6 + 12288;
        QTest::newRow("no parameter") << -1 << 8 + 6;
    }
    void savedLayout()
    {
        QFETCH(int, param);
        QFETCH(int, lines);
        TraceState st;
        st.sampleCount = 4096;
        st.sampleInterval = 10.4f;
        st.traceTitle = "Voltage phase A";
        st.captureTime = "01-05-2026 , 10:00:00";
        st.voltMax = 1.5f;
        st.voltMin = -2;
        const QString text = WaveformFileText(st, TraceParamFromIndex(param), "12", false);
        QVERIFY(text.endsWith("\r\n"));
        const QStringList l = text.split("\r\n");
        QCOMPARE(l.size() - 1, lines);
        QCOMPARE(l.at(0), QString("\"V rms =\t0.00\""));
        QCOMPARE(l.at(3), QString("\"I rms =\t0.000\""));
        QCOMPARE(l.at(8), QString("1.5,-2,0,0,0,0"));
        QCOMPARE(l.mid(9, 5), (QStringList{"\"01-05-2026 , 10:00:00\"", "\"Voltage phase A\"", "4096", "\"12\"", "10.4"}));
    }

    // The interval is written with "." whatever the workstation uses.
    void commaWorkstation()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        TraceState st;
        st.sampleCount = 256;
        st.sampleInterval = 10.4f;
        st.readouts[0] = "120,00";
        st.traceTitle = "Voltage phase A";
        const QString text = WaveformFileText(st, TraceParam::Voltage, "0", false);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(text.split("\r\n").at(13), QString("10.4"));
        QString error;
        const std::optional<WaveformFileContents> f = ParseWaveformFile(text, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->sampleInterval, 10.4f);
        QCOMPARE(f->readouts[0], QString("120,00"));
    }

    // A file typed by hand: fractions without their leading zero, the
    // exponent form, a quoted field holding a comma and a TAB, several
    // fields on one line and one field over several lines.
    void handWrittenFile()
    {
        QString text = "\"V rms =\t1,5 V\"\r\n\"V dc =\t.25\"\r\n";
        for (int k = 2; k < 8; ++k)
            text += "\"x =\tv" + QString::number(k) + "\"\r\n";
        text += ".5,-.25,1.5E+02,-1.5E-05,0,0\r\n\"01-05-2026 , 10:00:00\"\r\n\"Volt & Curr, phase B\"\r\n"
                "2\r\n\"-12\"\r\n2.08E+01\r\n.5,-.5\r\n1E-05\r\n-1.5E-05\r\n";
        QString error;
        const std::optional<WaveformFileContents> f = ParseWaveformFile(text, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->readouts[0], QString("1,5 V"));
        QCOMPARE(f->readouts[1], QString(".25"));
        QCOMPARE(f->readouts[7], QString("v7"));
        QCOMPARE(f->voltMax, 0.5f);
        QCOMPARE(f->voltMin, -0.25f);
        QCOMPARE(f->currMax, 150.0f);
        QCOMPARE(f->currMin, -1.5e-05f);
        QCOMPARE(f->title, QString("Volt & Curr, phase B"));
        QCOMPARE(int(f->kind), int(TraceParam::Both));
        QCOMPARE(f->sampleCount, 2);
        QCOMPARE(f->offsetText, QString("-12"));
        QCOMPARE(f->intervalText, QString("2.08E+01"));
        QCOMPARE(f->sampleInterval, 20.8f);
        // Voltage and current of each index in turn.
        QCOMPARE(f->samples, (std::vector<float>{0.5f, 1e-05f, -0.5f, -1.5e-05f}));
    }

    void titlesTellTheKind_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("kind");
        QTest::newRow("current") << "Current phase C" << 1;
        QTest::newRow("voltage") << "Voltage phase B" << 0;
        QTest::newRow("power") << "Power phase A" << 2;
        QTest::newRow("all voltage") << "Three phase Voltage" << 4;
        QTest::newRow("all current") << "Three phase Current" << 5;
        QTest::newRow("both") << "Volt & Curr phase A" << 3;
        QTest::newRow("anything else") << "" << 3;
        QTest::newRow("case counts") << "three phase Voltage" << 3;
    }
    void titlesTellTheKind()
    {
        QFETCH(QString, title);
        QFETCH(int, kind);
        QCOMPARE(int(TraceKindOfTitle(title)), kind);
    }

    // More than 4096 samples a trace: 4096 are read and the rest is left.
    void longFileIsCut()
    {
        QString text = QString(fixtureText("voltage.wfd")).replace("\r\n256\r\n", "\r\n5000\r\n");
        for (int k = 256; k < 5000; ++k)
            text += QString::number(k) + "\r\n";
        QString error;
        const std::optional<WaveformFileContents> f = ParseWaveformFile(text, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->sampleCount, 4096);
        QCOMPARE(f->samples.size(), size_t(4096));
        QCOMPARE(f->samples.back(), 4095.0f);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("error");
        QTest::newRow("ends early") << "cut"
                                    << "The trace file cannot be read (sample 256): Input past end of file at line 269";
        QTest::newRow("no samples") << "zero" << "The trace file cannot be read (line 12): it holds 0 samples per trace.";
        QTest::newRow("sample that is no number")
            << "letter" << "The trace file cannot be read (sample 6): Type mismatch at line 20";
        QTest::newRow("extremes that are text") << "extremes" << "The trace file cannot be read (extremes): Type mismatch at line 9";
    }
    void unreadableFiles()
    {
        QFETCH(QString, edit);
        QFETCH(QString, error);
        QStringList lines = QString(fixtureText("voltage.wfd")).split("\r\n");
        if (edit == "cut")
            lines = lines.mid(0, 269);
        else if (edit == "zero")
            lines[11] = "0";
        else if (edit == "letter")
            lines[19] = "1.5x";
        else
            lines[8] = "\"high\",1,2,3,4,5";
        QString why;
        QVERIFY(!ParseWaveformFile(lines.join("\r\n"), &why));
        QVERIFY2(why.startsWith(error), qPrintable(why));
    }

    void fileNames()
    {
        QCOMPARE(WaveformFileName("/tmp/trace"), QString("/tmp/trace.wfd"));
        QCOMPARE(WaveformFileName("/tmp/trace.txt"), QString("/tmp/trace.txt"));
        QCOMPARE(WaveformFileName("/tmp/v1.2/trace"), QString("/tmp/v1.2/trace"));
    }

private:
    static QByteArray fixtureText(const QString& name) { return bytesOf(fixture(name)); }
};

QTEST_MAIN(TestTraceFile)
#include "tst_tracefile.moc"

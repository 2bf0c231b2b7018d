/*
 * Checks the conversion between float samples and the source's data blocks purely in memory, with
 * no link. Single samples go through SampleToWire and SampleFromWire, whole records through
 * EncodeTraceBlock and DecodeTraceReply, and the tests compare bit patterns where a value must
 * survive unchanged. Damaged replies are made by altering a good encoded block, and the output
 * buffer is filled beforehand so that any write to it shows. The reply lengths and the text of the
 * fetch queries are checked as well.
 */
#include <QtTest>
#include <measurement/TraceDecode.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// Decoding of waveform records as they come off the wire: both forms, one
// and sixteen blocks (header digit 4 and 5), special values, and replies
// that are short, cut or no block at all.
class TestTraceDecode : public QObject {
    Q_OBJECT

    static quint32 bits(float v)
    {
        // Comparing floats would not do: -0.0f equals 0.0f, and QCOMPARE allows floats a small
        // tolerance. memcpy reads the bits without breaking the aliasing rules.
        quint32 b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    // A record of n samples whose values run through signs, fractions and
    // large and small magnitudes.
    static std::vector<float> record(int n)
    {
        // The sine changes slowly, every seventh sample has its sign flipped, and the k * 1e-3
        // term keeps one period from repeating the last, so a shifted or swapped sample is
        // noticed. Sample 7, for example, is about -11.883.
        std::vector<float> v(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            v[size_t(k)] = float(std::sin(k * 0.01) * 170.0 * (k % 7 == 0 ? -1 : 1) + k * 1e-3);
        return v;
    }

private slots:
    void sampleCharacters_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("hex");
        // Sign, exponent and fraction of an IEEE single, highest digit first: 1.0 has the biased
        // exponent 127, which gives 3F800000.
        QTest::newRow("one") << 1.0f << QByteArray("3F800000");
        QTest::newRow("minus two") << -2.0f << QByteArray("C0000000");
        QTest::newRow("minus zero keeps its sign") << -0.0f << QByteArray("80000000");
        QTest::newRow("smallest denormal") << std::numeric_limits<float>::denorm_min() << QByteArray("00000001");
        // The next float below the smallest normal one is 007FFFFF; the minus sign sets the top
        // bit and makes it 807FFFFF.
        QTest::newRow("largest denormal, negative") << -std::nextafter(std::numeric_limits<float>::min(), 0.0f)
                                                   << QByteArray("807FFFFF");
        QTest::newRow("largest float") << std::numeric_limits<float>::max() << QByteArray("7F7FFFFF");
        QTest::newRow("169.705627") << 169.705627f << QByteArray("4329B4A4");
    }
    void sampleCharacters()
    {
        QFETCH(float, value);
        QFETCH(QByteArray, hex);
        QCOMPARE(SampleToWire(value, ArrayForm::Hex), hex);
        const QByteArray raw = QByteArray::fromHex(hex);
        // The binary form is the same four bytes the hex digits spell, most significant first,
        // whatever the byte order of the machine.
        QCOMPARE(SampleToWire(value, ArrayForm::Binary), raw);
        // Bit for bit back, from either form, lower-case digits too.
        QCOMPARE(bits(*SampleFromWire(hex.constData(), ArrayForm::Hex)), bits(value));
        // The lower-case copy is a temporary that lives until the end of this statement, long
        // enough for the pointer into it.
        QCOMPARE(bits(*SampleFromWire(hex.toLower().constData(), ArrayForm::Hex)), bits(value));
        QCOMPARE(bits(*SampleFromWire(raw.constData(), ArrayForm::Binary)), bits(value));
    }

    void hexTextThatIsNoNumber()
    {
        // Both texts have the full eight characters, so it is the bad character that is refused
        // and not the length. A parser that stopped at the G would return a number made of the
        // seven digits before it.
        QVERIFY(!SampleFromWire("3F80000G", ArrayForm::Hex));
        QVERIFY(!SampleFromWire("3F 80000", ArrayForm::Hex));
    }

    void wholeRecords_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QByteArray>("header");
        // The digit after # says how many digits the byte count has. A block is 256 samples, 1024
        // bytes in binary and 2048 in hex, so the count reaches five digits at 10 binary blocks or
        // 5 hex blocks, both 10240 bytes.
        QTest::newRow("binary, 1 block, header #4") << int(ArrayForm::Binary) << 1 << QByteArray("#41024");
        QTest::newRow("binary, 9 blocks, header #4") << int(ArrayForm::Binary) << 9 << QByteArray("#49216");
        QTest::newRow("binary, 10 blocks, header #5") << int(ArrayForm::Binary) << 10 << QByteArray("#510240");
        QTest::newRow("binary, 16 blocks, header #5") << int(ArrayForm::Binary) << 16 << QByteArray("#516384");
        QTest::newRow("hex, 1 block, header #4") << int(ArrayForm::Hex) << 1 << QByteArray("#42048");
        QTest::newRow("hex, 4 blocks, header #4") << int(ArrayForm::Hex) << 4 << QByteArray("#48192");
        QTest::newRow("hex, 5 blocks, header #5") << int(ArrayForm::Hex) << 5 << QByteArray("#510240");
        QTest::newRow("hex, 8 blocks, header #5") << int(ArrayForm::Hex) << 8 << QByteArray("#516384");
    }
    void wholeRecords()
    {
        QFETCH(int, form);
        QFETCH(int, blocks);
        QFETCH(QByteArray, header);
        const ArrayForm f = ArrayForm(form);
        const int n = blocks * 256;
        const std::vector<float> in = record(n);
        const QByteArray reply = EncodeTraceBlock(in.data(), n, f);
        QVERIFY(reply.startsWith(header));
        // The length covers header and data without the line end: one binary block is 6 + 1024 =
        // 1030.
        QCOMPARE(reply.size(), TraceReplyLength(blocks, f));
        std::vector<float> out(size_t(n), 99.0f);
        // The line end is added here because it is not part of the block; the decoder has to
        // accept it after the data.
        const TraceDecodeResult r = DecodeTraceReply(reply + "\n", f, n, out.data());
        QVERIFY2(r.ok, qPrintable(r.error));
        for (int k = 0; k < n; ++k)
            QCOMPARE(bits(out[size_t(k)]), bits(in[size_t(k)]));
    }

    // The reply lengths the source gives: 16391 characters at most.
    void replyLengths()
    {
        // 8 * 2048 bytes of data and 7 of header. Sixteen binary blocks come to the same length,
        // and with a four-digit count the header is 6 bytes, as in 8192 + 6 = 8198.
        QCOMPARE(TraceReplyLength(8, ArrayForm::Hex), 16391);
        QCOMPARE(TraceReplyLength(4, ArrayForm::Hex), 8198);
        QCOMPARE(TraceReplyLength(16, ArrayForm::Binary), 16391);
        QCOMPARE(TraceReplyLength(9, ArrayForm::Binary), 9222);
        QCOMPARE(TraceReplyLength(10, ArrayForm::Binary), 10247);
    }

    // Whatever is wrong with a reply, nothing of it reaches the buffer.
    void unusableReplies_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        const std::vector<float> in = record(256);
        const QByteArray bin = EncodeTraceBlock(in.data(), 256, ArrayForm::Binary);
        const QByteArray hex = EncodeTraceBlock(in.data(), 256, ArrayForm::Hex);
        const int b = int(ArrayForm::Binary), h = int(ArrayForm::Hex);
        QTest::newRow("nothing") << b << QByteArray() << "No record arrived.";
        // The 4 promises four digits of count but only two are there.
        QTest::newRow("header cut") << b << QByteArray("#410") << "The record's header was cut short.";
        QTest::newRow("an error text") << h << QByteArray("-222,\"Data out of range\"\n")
                                       << "The reply is not a data block.";
        // The 6 is the header; the 1000 bytes left make 250 samples of 4 bytes.
        QTest::newRow("binary cut after 1000 bytes") << b << bin.left(6 + 1000)
                                                     << "The record was cut short: 250 of 256 samples arrived.";
        // 2047 characters are 255 whole samples and seven digits of the next, which does not count
        // as arrived.
        QTest::newRow("hex cut inside a sample") << h << hex.left(6 + 2047)
                                                 << "The record was cut short: 255 of 256 samples arrived.";
        // 512 bytes are 128 samples. 600 bytes follow, enough for 150, so the number in the
        // message comes from the header and not from what arrived.
        QTest::newRow("header counts fewer samples") << b << QByteArray("#3512") + bin.mid(6, 600)
                                                     << "The record holds 128 of the 256 samples asked for.";
        QByteArray badHex = hex;
        // The fourth digit of sample 17, counting samples from 0: 6 for the header, 8 for each
        // sample before it.
        badHex[6 + 8 * 17 + 3] = 'x';
        QTest::newRow("hex digit that is none") << h << badHex << "Sample 17 of the record is no hexadecimal number.";
        QByteArray nan = bin;
        nan.replace(6 + 4 * 40, 4, QByteArray::fromHex("7FC00000"));
        QTest::newRow("NaN sample") << b << nan << "Sample 40 of the record is not a number.";
        QByteArray inf = hex;
        // Samples 0 to 254 are good, so a decoder that stored samples while checking them would
        // have changed the buffer before it met this one. Infinity is refused with the same
        // message as NaN.
        inf.replace(6 + 8 * 255, 8, "FF800000");
        QTest::newRow("minus infinity, last sample") << h << inf << "Sample 255 of the record is not a number.";
    }
    void unusableReplies()
    {
        QFETCH(int, form);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // A preset of 7 in each place makes even a partial write visible in the last check.
        std::vector<float> out(256, 7.0f);
        const TraceDecodeResult r = DecodeTraceReply(reply, ArrayForm(form), 256, out.data());
        QVERIFY(!r.ok);
        QCOMPARE(r.error, error);
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
    }

    // Only what the header announced is data: bytes after the block (a
    // longer line, the next reply) are never read as samples.
    void bytesPastTheCountAreNotSamples()
    {
        const std::vector<float> in = record(256);
        // The two blocks together hold more than the 1024 bytes that 256 samples need, so a
        // decoder going by the length of the reply would take the second header for samples.
        QByteArray reply = EncodeTraceBlock(in.data(), 128, ArrayForm::Binary);  // header says 512 bytes
        reply += EncodeTraceBlock(in.data() + 128, 128, ArrayForm::Binary);       // 518 more bytes follow
        std::vector<float> out(256, 7.0f);
        const TraceDecodeResult r = DecodeTraceReply(reply, ArrayForm::Binary, 256, out.data());
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QString("The record holds 128 of the 256 samples asked for."));
    }

    void fetchQueries()
    {
        // The arguments are current or voltage, first block and number of blocks. All 16 blocks
        // from 0 need no range; otherwise it is added as first block and count, so "2,4" means
        // blocks 2 to 5.
        QCOMPARE(TraceFetchQuery(false, 0, 16), QString("fetch:arr:volt?"));
        QCOMPARE(TraceFetchQuery(true, 0, 16), QString("fetch:arr:curr?"));
        QCOMPARE(TraceFetchQuery(false, 2, 4), QString("fetch:arr:volt? 2,4"));
        QCOMPARE(TraceFetchQuery(true, 0, 8), QString("fetch:arr:curr? 0,8"));
    }
};

// Nothing here needs a window, so a main without the GUI application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestTraceDecode)
#include "tst_tracedecode.moc"

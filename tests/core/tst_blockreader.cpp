/*
 * Checks how definite-length blocks are parsed from a buffer and read over LAN, serial and GPIB.
 * The header rows call ParseBlockHeader directly. The link tests give the emulated source a canned
 * reply to a query, send that query and compare what ReadDefiniteBlock returns. The link and the
 * reply have to be set up before SendCommand, because the query is what brings the block back. The
 * serial and GPIB tests choose their link through global settings.
 */
#include <QtTest>
#include <core/BlockReader.h>
#include <core/Links.h>
#include <platform/Gpib.h>
#include <support/FakeGpibBus.h>
#include <support/LanFixture.h>

// Definite-length data blocks read on every link: whole, split, cut short
// and malformed.
class TestBlockReader : public QObject {
    Q_OBJECT

    static QByteArray block(const QByteArray& data)
    {
        // The header follows from the data size: 500 bytes give "#3500", 5 bytes long, and 3000
        // bytes give "#43000", 6 bytes long. The cut-short tests count on these lengths.
        const QByteArray count = QByteArray::number(data.size());
        return "#" + QByteArray::number(count.size()) + count + data;
    }

private slots:
    void headers_data()
    {
        QTest::addColumn<QByteArray>("buf");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("count");
        // Ok although only 3 of the 100 bytes are there: the state judges the header, not the
        // data.
        QTest::newRow("whole") << QByteArray("#3100abc") << int(HeaderState::Ok) << 5 << qint64(100);
        // The line end counts towards the header length: one byte plus "#15" makes 4, the offset
        // where the data starts.
        QTest::newRow("after a line end") << QByteArray("\n#15hello") << int(HeaderState::Ok) << 4 << qint64(5);
        // Four count digits are announced and one is there, so later bytes can still complete the
        // header.
        QTest::newRow("count not all here") << QByteArray("#41") << int(HeaderState::Incomplete) << 0 << qint64(0);
        QTest::newRow("nothing yet") << QByteArray() << int(HeaderState::Incomplete) << 0 << qint64(0);
        QTest::newRow("no hash") << QByteArray("60\n") << int(HeaderState::Malformed) << 0 << qint64(0);
        QTest::newRow("digit 0 (indefinite)") << QByteArray("#0abc") << int(HeaderState::Malformed) << 0 << qint64(0);
        QTest::newRow("letter in the count") << QByteArray("#21x") << int(HeaderState::Malformed) << 0 << qint64(0);
    }
    void headers()
    {
        QFETCH(QByteArray, buf);
        QFETCH(int, state);
        QFETCH(int, length);
        QFETCH(qint64, count);
        BlockHeader h;
        QCOMPARE(int(ParseBlockHeader(buf, h)), state);
        if (state == int(HeaderState::Ok)) {
            QCOMPARE(h.headerLength, length);
            QCOMPARE(h.count, count);
        }
    }

    void lanBlocks_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("split");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QByteArray>("data");
        QByteArray bytes(3000, '\0');
        // Steps of 7 pass through all 256 byte values, so the data contains zeros and line ends
        // that must not end the read.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QTest::newRow("whole, with a trailing line end") << block(bytes) + "\n" << -1 << true << bytes;
        QTest::newRow("split across writes") << block(bytes) << 80 << true << bytes;
        // Of the 1000 bytes sent, 6 are header; the 994 data bytes that did arrive are still
        // returned.
        QTest::newRow("cut short") << block(bytes).left(1000) << -1 << false << block(bytes).mid(6, 994);
    }
    void lanBlocks()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, split);
        QFETCH(bool, complete);
        QFETCH(QByteArray, data);
        LanFixture f;
        QVERIFY(f.connect());
        f.src.overrideReply("*idn?", reply, true);
        f.src.setSplitReply(split);
        SendCommand(0, "*idn?");
        const BlockResult r = ReadDefiniteBlock(600);
        QCOMPARE(r.complete, complete);
        QCOMPARE(r.data, data);
        // An error text is expected exactly when the block is incomplete.
        QCOMPARE(r.error.isEmpty(), complete);
    }

    void malformedReplyIsNoBlock()
    {
        LanFixture f;
        QVERIFY(f.connect());
        SendCommand(0, "freq?");
        const BlockResult r = ReadDefiniteBlock(600);
        QVERIFY(!r.complete);
        QVERIFY(r.data.isEmpty());
        QCOMPARE(r.error, QString("The reply is not a data block."));
    }

    void serialBlock()
    {
        // Nothing is started by the fixture here, so the test selects the serial link itself.
        LanFixture f(LanFixture::Start::Nothing);
        QVERIFY(f.startSerial());
        gInterfaceType = LinkKind::Rs232;
        gHandshake = false;
        ports().serialPort.setPortNumber(2);
        const QByteArray bytes(500, 'x');
        f.src.overrideReply("*idn?", block(bytes), true);
        SendCommand(0, "*idn?");
        const BlockResult r = ReadDefiniteBlock(1000);
        QVERIFY(r.complete);
        QCOMPARE(r.data, bytes);
    }

    void gpibBlockReadInPieces()
    {
        LanFixture f(LanFixture::Start::Nothing);
        FakeGpibBus bus(f.src, 1);
        gpib::resetDriver();
        gInterfaceType = LinkKind::Gpib;
        // Must match the address given to the fake bus.
        gGpibAddress = 1;
        QByteArray bytes(2000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i);
        f.src.overrideReply("*idn?", block(bytes), true);
        SendCommand(0, "*idn?");
        const BlockResult r = ReadDefiniteBlock(1000);
        QVERIFY(r.complete);
        QCOMPARE(r.data, bytes);
        // The line end after the block was read with it: the next query
        // gets its own reply.
        QCOMPARE(Query(0, "freq?", 1), QString("60"));
        gpib::resetDriver();
    }

    // A GPIB message that ends before the block is complete is cut short
    // at once; no read waits for bytes that cannot come.
    void gpibMessageEndingEarly()
    {
        LanFixture f(LanFixture::Start::Nothing);
        FakeGpibBus bus(f.src, 1);
        gpib::resetDriver();
        gInterfaceType = LinkKind::Gpib;
        gGpibAddress = 1;
        f.src.overrideReply("*idn?", block(QByteArray(500, 'x')).left(300), true);
        SendCommand(0, "*idn?");
        // Forgets the calls made for sending, so that the count below covers the read alone.
        bus.clearCalls();
        const BlockResult r = ReadDefiniteBlock(60000);
        QVERIFY(!r.complete);
        // 300 bytes minus the 5 of "#3500".
        QCOMPARE(r.data.size(), 295);
        QCOMPARE(bus.calls().size(), 2);  // the header read and the rest of the message
        gpib::resetDriver();
    }

    // The read ends when the caller says stop.
    void stopEndsTheRead()
    {
        LanFixture f;
        QVERIFY(f.connect());
        f.src.overrideReply("*idn?", block(QByteArray(500, 'x')).left(100), true);
        SendCommand(0, "*idn?");
        int asked = 0;
        // The source sends 100 of 505 bytes, and the long timeout leaves the callback to end the
        // read. A count of exactly 5 shows that it is not asked again after returning true.
        const BlockResult r = ReadDefiniteBlock(60000, [&] { return ++asked == 5; });
        QVERIFY(!r.complete);
        QCOMPARE(asked, 5);
    }
};

QTEST_MAIN(TestBlockReader)
#include "tst_blockreader.moc"

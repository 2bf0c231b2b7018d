// Quoted comma-separated record files: writing and reading.
#include <platform/RecordFile.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty file. The callers compare
// with text that is not empty, so a missing file still fails their check.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening for writing empties an existing file. The result is true only if the file opened and all
// the bytes were accepted.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// The tests share one piece of state, the default locale of the process. Several switch it to
// German, and init and cleanup bracket each test, and each data row, to put it back.
class TestRecordFile : public QObject {
    Q_OBJECT
private slots:
    void init() { m_saved = QLocale(); }
    // Qt Test calls this even when a check has ended the test early, so a German default does not
    // leak into the next one.
    void cleanup() { QLocale::setDefault(m_saved); }

    void writeRecord();
    void writeNumbers_data();
    void writeNumbers();
    void writeFloats_data();
    void writeFloats();
    void writeDates();
    void save();
    void saveRefusedPartWay();

    void readFields_data();
    void readFields();
    void readNumbers_data();
    void readNumbers();
    void readIntsAndBools();
    void errorsNameThePlace_data();
    void errorsNameThePlace();

    void roundTrip();
    void valuesNotMeasured();
    void openFile();

private:
    QLocale m_saved;
};

// ------------------------------------------------------------------ writing

void TestRecordFile::writeRecord()
{
    RecordWriter w;
    w.add(QString("Phase A"));
    w.add(12.5);
    w.add(-3);
    w.add(0.5);
    w.add(true);
    w.add(false);
    // A bare literal must be taken as text. C++ prefers turning a char pointer into bool over
    // building a QString, so without a fitting overload this would be written as #TRUE#.
    w.add("say \"hi\"");
    w.endRecord();
    // The value is beyond the range of a 32-bit int, so it must pass through without being
    // narrowed.
    w.add(qint64(5000000000));
    // An empty text is written as two quotes, which keeps it apart from the bare empty field that
    // addEmpty writes.
    w.add(QString());
    w.endRecord();
    QCOMPARE(w.text(), QString("\"Phase A\",12.5,-3,0.5,#TRUE#,#FALSE#,\"say \"\"hi\"\"\"\r\n"
                               "5000000000,\"\"\r\n"));
}

void TestRecordFile::writeNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("negative half") << -0.5 << "-0.5";
    QTest::newRow("whole") << 230.0 << "230";
    QTest::newRow("hundred thousand") << 100000.0 << "100000";
    QTest::newRow("many digits") << 123456789.0 << "123456789";
    // Sixteen digits are the shortest text that reads back as exactly this double.
    QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("small plain") << 1e-5 << "0.00001";
    // Small numbers change over to exponent form, with a capital E and at least two exponent
    // digits: 1e-5 is still written plainly, 1.5e-7 is not.
    QTest::newRow("tiny") << 1.5e-7 << "1.5E-07";
    QTest::newRow("huge") << 1e20 << "1E+20";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero is dropped, so both zeros give the same text.
    QTest::newRow("negative zero") << -0.0 << "0";
    // The record format has no text for these values, and the reader refuses "nan" and "inf". They
    // become 0, and the file does not show that it was anything else.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
}

// Numbers are written with "." whatever the workstation uses.
void TestRecordFile::writeNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // German writes a decimal comma, which is also the field separator here: 0.5 would become
    // "0,5" and read back as two fields.
    for (const QLocale& loc : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(loc);
        RecordWriter w;
        w.add(value);
        // No record was ended, so the text is the bare field without a line end.
        QCOMPARE(w.text(), text);
    }
}

void TestRecordFile::writeFloats_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    // Widened to double, 0.1f is 0.10000000149011612. The float must be shortened as a float to
    // give "0.1".
    QTest::newRow("tenth") << 0.1f << "0.1";
    QTest::newRow("period") << 10.4f << "10.4";
    QTest::newRow("volts") << 230.5f << "230.5";
    // This is the float next above 1, and it takes eight digits to tell it from 1.
    QTest::newRow("eight digits") << 1.0000001f << "1.0000001";
    QTest::newRow("negative") << -0.0375f << "-0.0375";
}

// Singles get their own shortest text, not that of the double they widen to.
void TestRecordFile::writeFloats()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordWriter w;
    w.add(value);
    QCOMPARE(w.text(), text);
}

void TestRecordFile::writeDates()
{
    RecordWriter w;
    w.add(QDateTime(QDate(2024, 1, 2), QTime(13, 4, 5)));
    // A time of exactly midnight is left out, so the text does not tell a plain date from a date
    // at 00:00:00.
    w.add(QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0)));
    w.endRecord();
    QCOMPARE(w.text(), QString("#2024-01-02 13:04:05#,#2024-12-31#\r\n"));
}

void TestRecordFile::save()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString p = dir.filePath("list.trl");
    // An older file at the path shows that a successful save replaces the whole content.
    QVERIFY(writeAll(p, "old content\r\n"));

    RecordWriter w;
    w.add(QString::fromUtf8("50 \xC2\xB0"));
    w.add(1);
    // The unfinished record is ended on saving.
    QString error;
    QVERIFY(w.save(p, &error));
    QVERIFY(error.isEmpty());
    // The degree sign is stored as its two UTF-8 bytes, and the line end is there although
    // endRecord was not called.
    QCOMPARE(readAll(p), QByteArray("\"50 \xC2\xB0\",1\r\n"));

    // A failed save reports why and leaves nothing behind.
    const QString bad = dir.filePath("missing/list.trl");
    QVERIFY(!w.save(bad, &error));
    // The message must hold the full path, so that the user can see which file was meant.
    QVERIFY2(error.contains(bad), qPrintable(error));
    QVERIFY(!QFile::exists(bad));
    QVERIFY(!w.save(dir.path(), &error));  // a folder stands there
    QVERIFY(QFileInfo(dir.path()).isDir());
}

// The disk fills part way through the save (here: a file-size limit below
// the text's size): the old file stays as it was and the save reports why.
void TestRecordFile::saveRefusedPartWay()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString p = dir.filePath("list.trl");
    QVERIFY(writeAll(p, "old content\r\n"));

    RecordWriter w;
    // The records come to 16 to 18 characters each, about 7000 in all, well above the limit of
    // 1024 bytes set below.
    for (int i = 0; i < 400; ++i) {
        w.add(QStringLiteral("Step %1").arg(i));
        w.add(120.5);
        w.endRecord();
    }
    QVERIFY(w.text().size() > 4096);

    struct rlimit old {};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // The copy keeps the hard limit and lowers just the soft one, which a process may raise again
    // without special rights.
    struct rlimit small = old;
    small.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    QString error;
    // The result is kept and checked later. A failing check here would leave the test with the
    // small limit and the ignored signal still in force.
    const bool saved = w.save(p, &error);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QVERIFY2(error.contains(p), qPrintable(error));
    QCOMPARE(readAll(p), QByteArray("old content\r\n"));
    // The old file must be the only one in the folder, so a partly written helper file may not
    // stay behind either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.trl"});
}

// ------------------------------------------------------------------ reading

void TestRecordFile::readFields_data()
{
    QTest::addColumn<QString>("text");
    // The expected fields form one flat list: the reader hands out fields one after another, and a
    // line end separates them just as a comma does.
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("quoted records") << "\"a\",\"b\"\r\n\"c\"\r\n" << QStringList{"a", "b", "c"};
    QTest::newRow("unquoted trimmed") << "  12 , abc def ,\"x, y\"\r\n"
                                      << QStringList{"12", "abc def", "x, y"};
    QTest::newRow("line end inside quotes") << "\"multi\r\nline\",5"
                                            << QStringList{"multi\r\nline", "5"};
    // Inside quotes, two quotes stand for one. The second field is four quotes: the outer pair
    // encloses a doubled one, which gives a single quote character.
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",\"\"\"\"" << QStringList{"say \"hi\"", "\""};
    QTest::newRow("empty quoted") << "\"\",\"\"" << QStringList{"", ""};
    QTest::newRow("empty unquoted") << "1,,3" << QStringList{"1", "", "3"};
    QTest::newRow("blanks kept inside quotes") << "\"  x  \"" << QStringList{"  x  "};
    QTest::newRow("blanks after closing quote") << "\"a\"  ,b" << QStringList{"a", "b"};
    QTest::newRow("text after closing quote ignored") << "\"a\"xyz,b" << QStringList{"a", "b"};
    QTest::newRow("LF and CR line ends") << "a\nb\rc" << QStringList{"a", "b", "c"};
    QTest::newRow("line end ends a field") << "1\r\n2" << QStringList{"1", "2"};
    // Blank lines at the end give no fields, while a blank line with text after it, as in the next
    // row, gives one empty field.
    QTest::newRow("trailing blank lines") << "a\r\n\r\n  \r\n" << QStringList{"a"};
    QTest::newRow("blank line inside") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("nothing") << "  \r\n" << QStringList{};
    // A date keeps its # marks and the blank inside it; next hands it over as text without
    // converting it.
    QTest::newRow("date literal") << "#2024-01-02 13:04:05#,\"c\"" << QStringList{"#2024-01-02 13:04:05#", "c"};
}

void TestRecordFile::readFields()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    RecordReader r(text);
    QStringList got;
    QString f;
    // atEnd has to be asked before each read, because next past the last field is an error, as the
    // checks after the loop show.
    while (!r.atEnd()) {
        QVERIFY2(r.next(f), qPrintable(r.error()));
        got << f;
    }
    QCOMPARE(got, fields);
    QVERIFY(r.error().isEmpty());
    QVERIFY(!r.next(f));
    QVERIFY2(r.error().startsWith("Input past end of file"), qPrintable(r.error()));
}

void TestRecordFile::readNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");  // start of the message on failure

    QTest::newRow("whole") << "12" << true << 12.0 << "";
    QTest::newRow("leading point") << ".5" << true << 0.5 << "";
    QTest::newRow("negative leading point") << "-.5" << true << -0.5 << "";
    QTest::newRow("exponent") << "1.5E-05" << true << 1.5e-5 << "";
    QTest::newRow("lower exponent") << "1.5e-5" << true << 1.5e-5 << "";
    // D is accepted as an exponent letter with the same meaning as E, so 1D3 is 1000.
    QTest::newRow("D exponent") << "1D3" << true << 1000.0 << "";
    QTest::newRow("plus") << "+3" << true << 3.0 << "";
    QTest::newRow("trailing point") << "5." << true << 5.0 << "";
    QTest::newRow("blanks") << "  7  ,x" << true << 7.0 << "";
    QTest::newRow("quoted number") << "\" 12 \"" << true << 12.0 << "";
    // The comma ends the field even under the German locale, so the number is 1 and the 5 is left
    // as the next field.
    QTest::newRow("comma separates") << "1,5" << true << 1.0 << "";
    // A number too small for a double becomes 0 without an error, whereas one too large, 1e999
    // below, is refused as an overflow.
    QTest::newRow("underflow reads as 0") << "1e-400" << true << 0.0 << "";
    QTest::newRow("text") << "abc" << false << 0.0 << "Type mismatch";
    QTest::newRow("empty field") << ",1" << false << 0.0 << "Type mismatch";
    QTest::newRow("unit") << "12V" << false << 0.0 << "Type mismatch";
    QTest::newRow("two points") << "1.2.3" << false << 0.0 << "Type mismatch";
    QTest::newRow("hex") << "0x10" << false << 0.0 << "Type mismatch";
    QTest::newRow("nan") << "nan" << false << 0.0 << "Type mismatch";
    QTest::newRow("inf") << "inf" << false << 0.0 << "Type mismatch";
    QTest::newRow("boolean") << "#TRUE#" << false << 0.0 << "Type mismatch";
    QTest::newRow("too large") << "1e999" << false << 0.0 << "Overflow";
    QTest::newRow("nothing") << "" << false << 0.0 << "Input past end of file";
}

// Numbers read with "." whatever the workstation's locale.
void TestRecordFile::readNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(QString, error);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordReader r(text);
    // The start value of -1 matters: the failing rows expect 0, so nextNumber must set its result
    // on failure too, not leave it as it was.
    double v = -1;
    QCOMPARE(r.nextNumber(v), ok);
    QCOMPARE(v, value);
    if (ok)
        QVERIFY(r.error().isEmpty());
    else
        QVERIFY2(r.error().startsWith(error), qPrintable(r.error()));
}

void TestRecordFile::readIntsAndBools()
{
    RecordReader r("2.5,3.5,-7,#TRUE#,#false#,0,-1,3e9,yes\r\n");
    int i = 0;
    QVERIFY(r.nextInt(i));
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would
    // give 3 for the first.
    QCOMPARE(i, 2);  // halves to even
    QVERIFY(r.nextInt(i));
    QCOMPARE(i, 4);
    QVERIFY(r.nextInt(i));
    QCOMPARE(i, -7);
    bool b = false;
    QVERIFY(r.nextBool(b));
    QVERIFY(b);
    // The boolean words are accepted in lower case as well. The plain numbers after them also
    // count: 0 is false and -1 is true.
    QVERIFY(r.nextBool(b));
    QVERIFY(!b);
    QVERIFY(r.nextBool(b));
    QVERIFY(!b);
    QVERIFY(r.nextBool(b));
    QVERIFY(b);
    QVERIFY(r.error().isEmpty());
    // 3e9 is above 2147483647, the largest 32-bit int. The failed read still uses up its field, so
    // the next error names field 9.
    QVERIFY(!r.nextInt(i));
    QVERIFY2(r.error().startsWith("Overflow at line 1, field 8"), qPrintable(r.error()));
    QVERIFY(!r.nextBool(b));
    QVERIFY2(r.error().startsWith("Type mismatch at line 1, field 9"), qPrintable(r.error()));
    QVERIFY(r.atEnd());
}

void TestRecordFile::errorsNameThePlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("numbers");  // numbers read before the failing one
    QTest::addColumn<QString>("error");

    QTest::newRow("cut short") << "1,2" << 2 << "Input past end of file at line 1, field 3";
    QTest::newRow("cut after record") << "1,2\r\n" << 2 << "Input past end of file at line 2, field 1";
    QTest::newRow("not a number")
        << "1,2\r\n3,abc\r\n" << 3 << "Type mismatch at line 2, field 2: \"abc\" is not a number";
    QTest::newRow("after multi-line text")
        << "\"a\r\nb\",x" << -1 << "Type mismatch at line 2, field 2: \"x\" is not a number";
    QTest::newRow("quote not closed")
        << "1,\"abc" << 1 << "Input past end of file at line 1, field 2: the closing quote is missing";
    // A binary file read as a record file: the message says so in words,
    // never with the file's bytes; a long text is cut short.
    QTest::newRow("bytes that are no text")
        << QString::fromLatin1("1,\x7f" "ELF\x02\x01\x01\x00\x00\x03\x00") << 1
        << "Type mismatch at line 1, field 2: the field holds no text, so no number";
    // The 60 letters are cut to 40 followed by three dots, so the message stays short whatever the
    // field holds.
    QTest::newRow("long text")
        << "2," + QString(60, 'w') << 1
        << "Type mismatch at line 1, field 2: \"" + QString(40, 'w') + "...\" is not a number";
}

void TestRecordFile::errorsNameThePlace()
{
    QFETCH(QString, text);
    QFETCH(int, numbers);
    QFETCH(QString, error);
    RecordReader r(text);
    double v = 0;
    QString f;
    if (numbers < 0)
        QVERIFY(r.next(f));  // a text field first
    for (int k = 0; k < numbers; ++k)
        QVERIFY2(r.nextNumber(v), qPrintable(r.error()));
    // An unclosed quote is found while the field itself is being read, so this row uses next. The
    // other rows need nextNumber, whose conversion or missing field gives the error.
    if (error.contains("closing quote"))
        QVERIFY(!r.next(f));
    else
        QVERIFY(!r.nextNumber(v));
    QCOMPARE(r.error(), error);
    // When the input has run out, the reader must also report its end; after a type mismatch there
    // may be more to read.
    QVERIFY(r.atEnd() || !error.startsWith("Input past end"));
}

// A value that was not measured is an empty field, also the last of the
// file, and reads back as none; a number reads as written. A reader that
// wants a number still refuses the empty field.
void TestRecordFile::valuesNotMeasured()
{
    RecordWriter w;
    w.addEmpty();
    w.add(2.5);
    w.endRecord();
    w.add(1.0);
    w.addEmpty();
    w.endRecord();
    // An empty field adds no characters of its own, just the separator or line end beside it. The
    // second record therefore ends in a comma.
    QCOMPARE(w.text(), QString(",2.5\r\n1,\r\n"));
    RecordReader r(w.text());
    // Starting from a number shows that the reader itself clears the value for an empty field.
    std::optional<double> v = 7.0;
    QVERIFY(r.nextNumberOrEmpty(v));
    QVERIFY(!v);
    QVERIFY(r.nextNumberOrEmpty(v));
    QCOMPARE(v, std::optional<double>(2.5));
    QVERIFY(r.nextNumberOrEmpty(v));
    QCOMPARE(v, std::optional<double>(1.0));
    // The comma before the line end promises another field, so the empty one at the very end must
    // still be handed out before the input counts as finished.
    QVERIFY2(r.nextNumberOrEmpty(v), qPrintable(r.error()));
    QVERIFY(!v);
    QVERIFY(r.atEnd());
    QVERIFY(!r.nextNumberOrEmpty(v));
    QVERIFY2(r.error().startsWith("Input past end of file"), qPrintable(r.error()));
    RecordReader quoted("\"\",x");
    // Two quotes are an empty text, not a missing value, so they are refused like other text that
    // is not a number.
    QVERIFY(!quoted.nextNumberOrEmpty(v));
    QVERIFY2(quoted.error().startsWith("Type mismatch"), qPrintable(quoted.error()));
    RecordReader strict("1,\r\n");
    double d = 0;
    QVERIFY(strict.nextNumber(d));
    QVERIFY(!strict.nextNumber(d));
    QVERIFY2(strict.error().startsWith("Type mismatch"), qPrintable(strict.error()));

    // Records of one value each, the last ones not measured: each empty
    // line is one value, and past them the file has ended.
    RecordWriter lines;
    lines.add(1.5);
    lines.endRecord();
    for (int k = 0; k < 2; ++k) {
        lines.addEmpty();
        lines.endRecord();
    }
    QCOMPARE(lines.text(), QString("1.5\r\n\r\n\r\n"));
    RecordReader one(lines.text());
    QVERIFY(one.nextNumberOrEmpty(v));
    QCOMPARE(v, std::optional<double>(1.5));
    for (int k = 0; k < 2; ++k) {
        v = 7.0;
        // Blank lines at the end give no fields in the atEnd loop of readFields, yet here they are
        // values. The test therefore counts its reads instead of asking atEnd.
        QVERIFY2(one.nextNumberOrEmpty(v), qPrintable(one.error()));
        QVERIFY(!v);
        // After the read, line() gives the line of the value just handed out: 2 for the first
        // empty line and 3 for the second.
        QCOMPARE(one.line(), 2 + k);
    }
    QVERIFY(!one.nextNumberOrEmpty(v));
    QVERIFY2(one.error().startsWith("Input past end of file"), qPrintable(one.error()));
}

// What the writer writes the reader gives back unchanged.
void TestRecordFile::roundTrip()
{
    // These texts hold what the format itself uses: quotes, commas, line ends, outer blanks and
    // words that look like a boolean or a number. Quoting must bring them back as plain text.
    const QStringList texts{"plain", "", "  blanks  ", "comma, inside", "quote \" inside",
                            "\"\"", "two\r\nlines", QString::fromUtf8("\xCE\xA9 \xC2\xB0"),
                            "#TRUE#", "12.5"};
    // The list includes the largest double and the smallest one above 0, where a digit too few
    // would change the value or make it overflow or vanish.
    const QList<double> numbers{0, -0.5, 1.0 / 3, 1e-300, 1.7976931348623157e308, 5e-324, -123456.789};
    const QList<float> singles{0.1f, 1.0000001f, 3.4028235e38f, 1.4e-45f, -16777216.0f};

    QTemporaryDir dir;
    const QString p = dir.filePath("rt.dat");
    RecordWriter w;
    for (const QString& t : texts)
        w.add(t);
    w.endRecord();
    for (double d : numbers)
        w.add(d);
    w.endRecord();
    for (float s : singles)
        w.add(s);
    w.add(true);
    w.add(false);
    w.add(-32768);
    w.endRecord();
    QString error;
    QVERIFY2(w.save(p, &error), qPrintable(error));

    // The file is written before the locale changes and read after it, so it must not matter which
    // locale is in force on either side.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordReader r;
    QVERIFY2(r.open(p), qPrintable(r.error()));
    QString f;
    for (const QString& t : texts) {
        QVERIFY(r.next(f));
        QCOMPARE(f, t);
    }
    double d = 0;
    for (double expected : numbers) {
        QVERIFY2(r.nextNumber(d), qPrintable(r.error()));
        // The comparison is exact, with no tolerance, because the shortest text of a double leads
        // back to the same double.
        QVERIFY2(d == expected, qPrintable(QString::number(d, 'g', 17)));
    }
    for (float expected : singles) {
        QVERIFY2(r.nextNumber(d), qPrintable(r.error()));
        // The reader returns a double, and the text "0.1" gives a double slightly different from a
        // widened 0.1f. Narrowing it to float gives back the very value that was written.
        QVERIFY2(float(d) == expected, qPrintable(QString::number(d, 'g', 17)));
    }
    bool b = false;
    // The first part checks that the read worked, the second the value that was read.
    QVERIFY(r.nextBool(b) && b);
    QVERIFY(r.nextBool(b) && !b);
    int i = 0;
    QVERIFY(r.nextInt(i));
    QCOMPARE(i, -32768);
    QVERIFY(r.atEnd());
    QVERIFY(r.error().isEmpty());
}

void TestRecordFile::openFile()
{
    QTemporaryDir dir;
    RecordReader r;
    QVERIFY(!r.open(dir.filePath("missing.dat")));
    QVERIFY2(r.error().startsWith("Cannot open"), qPrintable(r.error()));

    // Files from older workstations in Latin-1.
    const QString p = dir.filePath("latin1.dat");
    // A lone B0 byte is not valid UTF-8, so the text must be taken as Latin-1, where it is the
    // degree sign. The literal is split because C would otherwise count as a further hex digit of
    // the escape.
    QVERIFY(writeAll(p, "\"25 \xB0" "C\",1\r\n"));
    QVERIFY(r.open(p));
    // The same reader failed to open a file just before, so a successful open has to clear the old
    // error.
    QVERIFY(r.error().isEmpty());
    QString f;
    QVERIFY(r.next(f));
    QCOMPARE(f, QString::fromUtf8("25 \xC2\xB0" "C"));
}

// The record files need no windows, so the test runs with the plain core application and without a
// display.
QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_recordfile.moc"

/*
 * Fills Word templates through WordDocument and checks the outcome by parsing the produced package
 * again, so a test sees what was written and not what the object believes it holds. A test opens a
 * fixture in its own WordDocument, edits it in memory, and passes it to body(), which turns it
 * into bytes and loads them into the caller's DocxReader. The same reader then gives access to the
 * other parts of that package, such as relationships and content types. Tests about files save
 * into one temporary folder shared by the whole class, so the file names must differ between
 * tests. The last test hands a saved report to an external converter and is skipped where the
 * tools are absent.
 */
#include <QtTest>
#include <QCryptographicHash>
#include <QImage>
#include <QBuffer>
#include <platform/WordDocument.h>
#include <support/DocxReader.h>

// The word processor: templates filled at bookmarks, header and footer,
// pictures, saving; checked by reading the produced XML back.
class TestWordDocument : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    // QFINDTESTDATA looks relative to the test's source and build folders and gives an empty
    // string if the file is not there, so a missing fixture shows up as a failed openTemplate.
    static QString fixture(const QString& name) { return QFINDTESTDATA("fixtures/" + name); }

    static QByteArray hashOf(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    // Encoded in memory, without a file. The two sizes used in picture() give different bytes,
    // which is how that test tells which picture landed where.
    static QByteArray png(int w = 40, int h = 20)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }

    // The document's body after saving, read back.
    static std::unique_ptr<XmlDocument> body(WordDocument& doc, DocxReader& r)
    {
        // A document that cannot be written or read back gives a null pointer. The reader belongs
        // to the caller, who can go on to read further parts of the very same bytes from it.
        const auto bytes = doc.toBytes();
        if (!bytes || !r.openData(*bytes))
            return nullptr;
        return r.part("word/document.xml");
    }

    static const XmlNode* tableOf(const XmlDocument& x)
    {
        // The first table in document order, or null if there is none. The node belongs to x,
        // which has to stay alive while the result is used.
        QList<XmlNode*> t;
        x.root()->collect("w:tbl", t);
        return t.isEmpty() ? nullptr : t.first();
    }

private slots:
    // Qt Test runs this once before the other tests and runs none of them if it fails, so they can
    // use tmp without checking it again.
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // One operation on the fixture template; the paragraphs of the body
    // (table cells left out) afterwards.
    void bookmarkText_data()
    {
        QTest::addColumn<QString>("bookmark");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("paragraph");  // the paragraph that holds the bookmark afterwards

        QTest::newRow("placeholder replaced") << "Title" << "EN 61000-4-11 Test Report" << true
                                              << "EN 61000-4-11 Test Report";
        // The bookmark encloses nothing, so the text goes in at its position: "Name: " + "Jane" +
        // " (end)".
        QTest::newRow("empty bookmark after text") << "NameBk" << "Jane" << true << "Name: Jane (end)";
        // The template spells this name MixedCase; the lookup ignores letter case.
        QTest::newRow("name in other letter case") << "mixedcase" << "new" << true << "Before new after";
        // CR LF counts as one line end, and a lone LF or a lone CR as one each, so this text gives
        // three breaks and not four. The reader shows tabs and breaks as <TAB> and <BR>.
        QTest::newRow("tab and line ends") << "NameBk" << "a\tb\r\nc\nd\re" << true
                                           << "Name: a<TAB>b<BR>c<BR>d<BR>e (end)";
        // Only the enclosed text goes. The blank before it and the blank after it both stay, hence
        // two blanks in the result.
        QTest::newRow("empty text clears") << "MixedCase" << "" << true << "Before  after";
        // The start of the first paragraph and the end of the last are joined around the new text
        // into a single paragraph.
        QTest::newRow("over three paragraphs") << "SpanBk" << "one" << true << "Span start one span end";
        QTest::newRow("between paragraphs") << "BlockBk" << "block text" << true << "block text";
        QTest::newRow("missing bookmark") << "NoSuchMark" << "x" << false << "";
    }
    void bookmarkText()
    {
        QFETCH(QString, bookmark);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, paragraph);
        WordDocument doc;
        QString error;
        QVERIFY2(doc.openTemplate(fixture("bookmarks.docx"), &error), qPrintable(error));
        DocxReader before;
        // Taken before the change and through the same writer, so the comparisons below show only
        // what setBookmarkText did.
        const auto original = body(doc, before);
        QVERIFY(original);

        QCOMPARE(doc.hasBookmark(bookmark), found);
        QCOMPARE(doc.setBookmarkText(bookmark, text), found);
        DocxReader after;
        const auto x = body(doc, after);
        QVERIFY(x);
        if (!found) {
            // A bookmark that is not found must leave the whole body as it was, not just return
            // false.
            QCOMPARE(x->serialize(), original->serialize());
            return;
        }
        // The paragraph that holds the bookmark now.
        QList<XmlNode*> starts;
        // The bookmark has to survive being filled, otherwise a second fill would no longer find
        // it. Names are compared without regard to case, as in the lookup itself.
        x->root()->collect("w:bookmarkStart", starts);
        const XmlNode* start = nullptr;
        for (const XmlNode* s : starts)
            if (s->attribute("w:name").compare(bookmark, Qt::CaseInsensitive) == 0)
                start = s;
        QVERIFY(start);
        const XmlNode* p = start->parent()->isElement("w:p") ? start->parent() : nullptr;
        if (!p) {  // a bookmark between paragraphs encloses a new paragraph
            // The start mark is a sibling of the paragraphs here, so the new paragraph must be the
            // node directly after it.
            const XmlNode* next = start->parent()->child(start->parent()->indexOf(start) + 1);
            QVERIFY(next->isElement("w:p"));
            p = next;
        }
        QCOMPARE(DocxReader::text(p), paragraph);
        // Everything else stays: the other paragraphs are those of before,
        // less the ones the bookmark covered.
        const QStringList was = DocxReader::paragraphs(original->root());
        const QStringList now = DocxReader::paragraphs(x->root());
        QVERIFY(now.contains(" "));  // a run of one blank survives reading and writing
        if (bookmark == "SpanBk") {
            QVERIFY(!now.contains("middle paragraph"));
            // Three paragraphs became one, so two are gone.
            QCOMPARE(now.size(), was.size() - 2);
        } else if (bookmark == "BlockBk") {
            // Nothing was enclosed before, so the new paragraph adds to the count.
            QCOMPARE(now.size(), was.size() + 1);
        } else {
            QCOMPARE(now.size(), was.size());
        }
    }

    // Replaced text takes the format of the text it replaces; text at an
    // empty bookmark that of the text before it.
    void formatKept()
    {
        WordDocument doc;
        QVERIFY(doc.openTemplate(fixture("bookmarks.docx")));
        QVERIFY(doc.setBookmarkText("Title", "New title"));
        DocxReader r;
        const auto x = body(doc, r);
        QList<XmlNode*> runs;
        x->root()->collect("w:r", runs);
        const XmlNode* titleRun = nullptr;
        // The title must sit in one run of its own: a text split over several runs would not
        // match.
        for (const XmlNode* run : runs)
            if (run->innerText() == "New title")
                titleRun = run;
        QVERIFY(titleRun);
        const XmlNode* rPr = titleRun->firstChild("w:rPr");
        QVERIFY(rPr && rPr->firstChild("w:b"));
        // w:sz counts half points, so 28 is a 14 point font.
        QCOMPARE(rPr->firstChild("w:sz")->attribute("w:val"), QString("28"));
    }

    void tableCells()
    {
        WordDocument doc;
        QVERIFY(doc.openTemplate(fixture("bookmarks.docx")));
        // The digits are row and column, as the expected table below shows: cell23 fills the third
        // cell of the second row. The names again match in either letter case.
        QVERIFY(doc.setBookmarkText("Cell11", "1"));
        QVERIFY(doc.setBookmarkText("cell23", "50.00\t%"));
        // A lone blank must come back as a blank and not as an empty cell.
        QVERIFY(doc.setBookmarkText("Cell21", " "));
        QVERIFY(!doc.setBookmarkText("Cell31", "no third row"));
        DocxReader r;
        const auto x = body(doc, r);
        const XmlNode* t = tableOf(*x);
        QVERIFY(t);
        const QList<QStringList> cells = DocxReader::tableCells(t);
        QCOMPARE(cells, (QList<QStringList>{{"1", "", ""}, {" ", "", "50.00<TAB>%"}}));
    }

    void picture()
    {
        WordDocument doc;
        QVERIFY(doc.openTemplate(fixture("bookmarks.docx")));
        const QByteArray a = png(40, 20), b = png(10, 10);
        QString error;
        // The size is in millimetres and independent of the pixels: 152.4 / 25.4 = 6 inches, and
        // at 914400 units per inch that is 5486400; 76.2 gives 3 inches and 2743200.
        QVERIFY2(doc.insertPicture("PicBk", a, QSizeF(152.4, 76.2), &error), qPrintable(error));
        QVERIFY(doc.insertPicture("Cell12", b, QSizeF(10, 10)));
        QVERIFY(!doc.insertPicture("NoSuchMark", a, QSizeF(10, 10), &error));
        QVERIFY(error.contains("NoSuchMark"));
        // The bookmark exists, so it is the data that is refused, with a message that names the
        // expected format.
        QVERIFY(!doc.insertPicture("Cell13", "not a picture", QSizeF(10, 10), &error));
        QVERIFY(error.contains("PNG"));

        DocxReader r;
        const auto x = body(doc, r);
        // 6 by 3 inches in English metric units.
        QVERIFY(DocxReader::paragraphs(x->root()).contains(
            QRegularExpression(R"(^Picture: \[picture (rId\d+) 5486400 x 2743200\]$)")));
        QList<XmlNode*> blips, docPrs;
        x->root()->collect("a:blip", blips);
        x->root()->collect("wp:docPr", docPrs);
        // The two refused calls left no picture behind.
        QCOMPARE(blips.size(), 2);
        // Drawing ids have to be unique within a document.
        QVERIFY(docPrs.at(0)->attribute("id") != docPrs.at(1)->attribute("id"));
        const auto rels = r.part("word/_rels/document.xml.rels");
        QStringList pictures;
        // A picture is found in two steps: r:embed holds a relationship id, and the relationship
        // with that id gives the target, a path relative to the word folder.
        for (const XmlNode* blip : blips) {
            const QString id = blip->attribute("r:embed");
            QString target;
            for (int i = 0; i < rels->root()->childCount(); ++i)
                if (rels->root()->child(i)->attribute("Id") == id)
                    target = rels->root()->child(i)->attribute("Target");
            QVERIFY2(!target.isEmpty(), qPrintable(id));
            pictures << target;
        }
        // In document order: the table cell comes before the picture paragraph.
        QCOMPARE(r.zip.read("word/" + pictures.at(0)).value(), b);
        QCOMPARE(r.zip.read("word/" + pictures.at(1)).value(), a);
        const auto types = r.part("[Content_Types].xml");
        bool pngType = false;
        // The entry goes by file extension, so one png entry serves both pictures.
        for (int i = 0; i < types->root()->childCount(); ++i)
            pngType = pngType || (types->root()->child(i)->attribute("Extension") == "png" &&
                                  types->root()->child(i)->attribute("ContentType") == "image/png");
        QVERIFY(pngType);
    }

    void headerAndFooter_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("footer");
        QTest::addColumn<bool>("numbered");  // the footer takes the page-number fields
        // Added lines come before the template's own text, and the last one shares a paragraph
        // with it, so the two texts follow each other without a gap.
        QTest::newRow("template with both") << "bookmarks.docx" << QStringList{"Norvane", "Power Source Test SystemTemplate header"}
                                            << QStringList{"Printed:<TAB>12-10-2026 14:05:09<TAB>{PAGE} of {NUMPAGES}Template footer"}
                                            << true;
        QTest::newRow("template with neither") << "plain.docx" << QStringList{"Norvane", "Power Source Test System"}
                                               << QStringList{"Printed:<TAB>12-10-2026 14:05:09<TAB>{PAGE} of {NUMPAGES}"}
                                               << true;
        // Without page numbers the second tab stays, and the template's text follows it directly.
        QTest::newRow("no page number") << "bookmarks.docx" << QStringList{"Norvane", "Power Source Test SystemTemplate header"}
                                        << QStringList{"Printed:<TAB>12-10-2026 14:05:09<TAB>Template footer"} << false;
    }
    void headerAndFooter()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, header);
        QFETCH(QStringList, footer);
        QFETCH(bool, numbered);
        WordDocument doc;
        QVERIFY(doc.openTemplate(fixture(file)));
        doc.addHeaderLines("Norvane", "Power Source Test System");
        // QDate takes year, month, day, so the expected footer text has the month before the day.
        doc.addPrintedFooter(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9)),
                             numbered ? WordDocument::FooterPages::Numbered : WordDocument::FooterPages::None);
        DocxReader r;
        const auto x = body(doc, r);
        QVERIFY(x);
        // The first section refers to the parts that hold them.
        QList<XmlNode*> sect;
        x->root()->collect("w:sectPr", sect);
        QCOMPARE(sect.size(), 1);
        const auto rels = r.part("word/_rels/document.xml.rels");
        // Follows a header or footer reference of the section to its part name. Only a reference
        // of type "default" counts; anything else gives an empty name.
        auto partOf = [&](const QString& ref) -> QString {
            const XmlNode* n = sect.first()->firstChild(ref);
            if (!n || n->attribute("w:type") != "default")
                return {};
            for (int i = 0; i < rels->root()->childCount(); ++i)
                if (rels->root()->child(i)->attribute("Id") == n->attribute("r:id"))
                    return "word/" + rels->root()->child(i)->attribute("Target");
            return {};
        };
        const auto hdr = r.part(partOf("w:headerReference"));
        const auto ftr = r.part(partOf("w:footerReference"));
        QVERIFY(hdr && ftr);
        QCOMPARE(DocxReader::paragraphs(hdr->root()), header);
        QCOMPARE(DocxReader::paragraphs(ftr->root()), footer);
        // Real page fields, not typed numbers.
        QList<XmlNode*> instr;
        // A field keeps its instruction in w:instrText, while a typed number would have none. Two
        // are expected, page and page count in that order, or none without numbering.
        ftr->root()->collect("w:instrText", instr);
        QCOMPARE(instr.size(), numbered ? 2 : 0);
        if (numbered) {
            QCOMPARE(instr.at(0)->innerText().trimmed(), QString("PAGE"));
            QCOMPARE(instr.at(1)->innerText().trimmed(), QString("NUMPAGES"));
        }
        // New parts carry their content types.
        const QByteArray types = r.zip.read("[Content_Types].xml").value();
        QVERIFY(types.contains("wordprocessingml.header+xml"));
        QVERIFY(types.contains("wordprocessingml.footer+xml"));
    }

    // The template is only read; the saved document holds the changes, an
    // unchanged one the same content; failures say why.
    void savingAndTheTemplate()
    {
        const QString tpl = fixture("bookmarks.docx");
        const QByteArray hash = hashOf(tpl);
        const QString out = tmp.filePath("report.docx");
        {
            WordDocument doc;
            QVERIFY(doc.openTemplate(tpl));
            QVERIFY(doc.setBookmarkText("NameBk", "saved"));
            QString error;
            QVERIFY2(doc.saveAs(out, &error), qPrintable(error));
            // A missing folder is not created; the save fails and the message names the path.
            QVERIFY(!doc.saveAs(tmp.filePath("no/such/folder/report.docx"), &error));
            QVERIFY(error.contains("no/such/folder"));
        }
        // Compared after the document is closed, so a write on destruction would show as well.
        QCOMPARE(hashOf(tpl), hash);
        DocxReader r;
        QVERIFY(r.open(out));
        QVERIFY(DocxReader::paragraphs(r.part("word/document.xml")->root()).contains("Name: saved (end)"));
        // Read and written unchanged: the same parts with the same content.
        WordDocument same;
        QVERIFY(same.openTemplate(tpl));
        QVERIFY(same.saveAs(tmp.filePath("same.docx")));
        DocxReader a, b;
        QVERIFY(a.open(tpl) && b.open(tmp.filePath("same.docx")));
        // Parts are compared by name and by their XML parsed and written again, so differences in
        // compression do not matter.
        QCOMPARE(b.zip.names(), a.zip.names());
        for (const QString& n : a.zip.names())
            QCOMPARE(b.part(n)->serialize(), a.part(n)->serialize());

        QString error;
        WordDocument missing;
        QVERIFY(!missing.openTemplate(tmp.filePath("none.docx"), &error));
        QVERIFY(error.contains("does not exist"));
        QFile junk(tmp.filePath("junk.docx"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a zip");
        junk.close();
        QVERIFY(!missing.openTemplate(junk.fileName(), &error));
        QVERIFY(!error.isEmpty());
        // After two failed openings the object is still closed: it refuses edits, and a save must
        // not leave a file behind.
        QVERIFY(!missing.isOpen());
        QVERIFY(!missing.setBookmarkText("Title", "x"));
        QVERIFY(!missing.saveAs(tmp.filePath("nothing.docx")));
        QVERIFY(!QFile::exists(tmp.filePath("nothing.docx")));
    }

    // Templates that would break the writer are refused when they are
    // opened, with the reason: elements nested tens of thousands deep, and
    // an archive entry whose header is damaged (styles, which the writer
    // only copies at save).
    void damagedTemplatesRefusedOnOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // The reason is matched as a part of the message, so the wording around it may change.
        QTest::newRow("deep nesting") << "deep_nesting.docx" << "nested deeper than 256 levels";
        QTest::newRow("damaged entry header") << "damaged_entry.docx" << "Not a valid document archive";
    }
    void damagedTemplatesRefusedOnOpening()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        WordDocument doc;
        QString error;
        QVERIFY(!doc.openTemplate(fixture(file), &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!doc.isOpen());
        // A refused template must not be left half loaded, where a save could still write
        // something.
        QVERIFY(!doc.saveAs(tmp.filePath("from-" + file)));
        QVERIFY(!QFile::exists(tmp.filePath("from-" + file)));
    }

    // The office suite opens what we write, and the page fields are live.
    void opensInTheOfficeSuite()
    {
        WordDocument doc;
        QVERIFY(doc.openTemplate(fixture("bookmarks.docx")));
        doc.addHeaderLines("Norvane", "Power Source Test System");
        doc.addPrintedFooter(QDateTime(QDate(2026, 12, 10), QTime(14, 5, 9)));
        QVERIFY(doc.setBookmarkText("Title", "Filled title"));
        QVERIFY(doc.setBookmarkText("SpanBk", "over paragraphs"));
        // The cell text has a line end, to see that the suite accepts a break inside a table cell.
        QVERIFY(doc.setBookmarkText("Cell22", "cell\r\ntwo lines"));
        QVERIFY(doc.insertPicture("PicBk", png(), QSizeF(60, 30)));
        const QString out = tmp.filePath("office.docx");
        QVERIFY(doc.saveAs(out));
        QString why;
        const QString pdf = ConvertWithOffice(out, tmp.path(), &why);
        // An empty path means that no PDF was made. The test is then skipped with the reason
        // given, not failed.
        if (pdf.isEmpty())
            QSKIP(qPrintable(why));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        const QString text = PdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY(text.contains("Filled title"));
        QVERIFY(text.contains("Span start over paragraphs span end"));
        QVERIFY(text.contains("Power Source Test System"));
        // The suite has worked out the fields itself: the package holds only PAGE and NUMPAGES,
        // and the PDF reads "1 of 1". The gaps are matched loosely because tabs become blanks of
        // varying number.
        QVERIFY(QRegularExpression(R"(Printed:\s+12-10-2026 14:05:09\s+1 of 1)").match(text).hasMatch());
    }
};

QTEST_MAIN(TestWordDocument)
#include "tst_worddocument.moc"

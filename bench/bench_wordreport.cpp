// Measures filling a word-processor report template: about 800 bookmarks
// and 6 graph pictures (drawn and encoded from the graphs as the reports do,
// inside the timed part: the user waits for them), page header and footer,
// saved as a new document;
// and, as the floor, the same template read and written back unchanged
// (unpack, parse, pack). Prints both and their ratio (target: at most 3).
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <platform/PlotView.h>
#include <platform/WordDocument.h>
#include <platform/ZipArchive.h>
#include <reports/ReportPictures.h>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Besides the element names, kR serves makeTemplate as the stem of the relationship types, as in
// kR + "/header".
const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// With the constants below, 130 x 6 cells + 20 texts + 6 pictures give 806 bookmarks. makeTemplate
// and the fill in main both loop over these constants, so a changed value stays in step on both
// sides.
constexpr int kTableRows = 130;  // x 6 cells
constexpr int kTextMarks = 20;
constexpr int kPictures = 6;

// The text goes into the XML as it is, with no escaping, so it must hold no "&" or "<". The
// preserve attribute keeps the blank at the end of "Field 3: ".
QString run(const QString& text)
{
    return QStringLiteral("<w:r><w:rPr><w:sz w:val=\"18\"/></w:rPr><w:t xml:space=\"preserve\">%1</w:t></w:r>").arg(text);
}

// Start and end of a bookmark are paired by w:id, so one counter passes by reference through the
// whole template and gives each mark its own number. Name and content are put in by one arg call,
// so a "%1" inside the name would not be replaced by the content. Without content the bookmark is
// empty.
QString mark(int& id, const QString& name, const QString& content = QString())
{
    ++id;
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>%3<w:bookmarkEnd w:id=\"%1\"/>")
        .arg(id)
        .arg(name, content);
}

// A template of text fields, one long table and graph places.
QByteArray makeTemplate()
{
    int id = 0;
    QString body;
    // The names here start with "Txt" while the fill asks for "txt", so these marks are found only
    // if the lookup ignores case. They count from 0; cells and pictures count from 1.
    for (int k = 0; k < kTextMarks; ++k)
        body += QStringLiteral("<w:p>%1%2</w:p>").arg(run(QStringLiteral("Field %1: ").arg(k)),
                                                     mark(id, QStringLiteral("Txt%1").arg(k), run("placeholder")));
    // The widths must agree: 6 grid columns of 1600 make the table's 9600.
    body += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"9600\" w:type=\"dxa\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < 6; ++c)
        body += QStringLiteral("<w:gridCol w:w=\"1600\"/>");
    body += QStringLiteral("</w:tblGrid>");
    // Gives bkc1_1 to bkc130_6, row first, each an empty bookmark in the only paragraph of its
    // cell.
    for (int r = 1; r <= kTableRows; ++r) {
        body += QStringLiteral("<w:tr>");
        for (int c = 1; c <= 6; ++c)
            body += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"1600\" w:type=\"dxa\"/></w:tcPr><w:p>%1</w:p></w:tc>")
                        .arg(mark(id, QStringLiteral("bkc%1_%2").arg(r).arg(c)));
        body += QStringLiteral("</w:tr>");
    }
    body += QStringLiteral("</w:tbl>");
    for (int g = 1; g <= kPictures; ++g)
        body += QStringLiteral("<w:p>%1</w:p>").arg(mark(id, QStringLiteral("gbk%1").arg(g)));
    // rId2 and rId3 must match the ids in word/_rels/document.xml.rels below, or the section loses
    // its header and footer. The page is A4 in twentieths of a point.
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                       "<w:document xmlns:w=\"%1\" xmlns:r=\"%2\"><w:body>%3<w:sectPr>"
                                       "<w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
                                       "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>"
                                       "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>")
                            .arg(kW, kR, body);
    // Ends with a dot, since the part kinds "document.main+xml", "header+xml" and "footer+xml"
    // follow it directly.
    const QString ct = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    ZipWriter z;
    z.add("[Content_Types].xml",
          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                         "package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                         "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType="
                         "\"application/xml\"/><Override PartName=\"/word/document.xml\" ContentType=\"%1document.main+xml\"/>"
                         "<Override PartName=\"/word/header1.xml\" ContentType=\"%1header+xml\"/>"
                         "<Override PartName=\"/word/footer1.xml\" ContentType=\"%1footer+xml\"/></Types>")
              .arg(ct)
              .toUtf8());
    z.add("_rels/.rels", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://"
                                        "schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                                        "Type=\"%1/officeDocument\" Target=\"word/document.xml\"/></Relationships>")
                             .arg(kR)
                             .toUtf8());
    z.add("word/document.xml", doc.toUtf8());
    z.add("word/_rels/document.xml.rels",
          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
                         "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId2\" Type=\"%1/header\" "
                         "Target=\"header1.xml\"/><Relationship Id=\"rId3\" Type=\"%1/footer\" Target=\"footer1.xml\"/>"
                         "</Relationships>")
              .arg(kR)
              .toUtf8());
    // Header and footer hold one empty paragraph each, so the lines the fill adds have existing
    // parts to go to.
    z.add("word/header1.xml",
          QStringLiteral("<w:hdr xmlns:w=\"%1\" xmlns:r=\"%2\"><w:p/></w:hdr>").arg(kW, kR).toUtf8());
    z.add("word/footer1.xml",
          QStringLiteral("<w:ftr xmlns:w=\"%1\" xmlns:r=\"%2\"><w:p/></w:ftr>").arg(kW, kR).toUtf8());
    // A failed pack gives an empty array, not an error.
    return z.finish().value_or(QByteArray());
}

// Six graphs as the windows show them; the report encodes each as a PNG
// picture (6 x 3 inches at 150 dpi) while the user waits.
std::vector<std::unique_ptr<PlotView>> makeGraphs()
{
    // The graphs are built once, before any timing, so the fill is charged for drawing and
    // encoding them but not for making their data.
    std::vector<std::unique_ptr<PlotView>> out;
    for (int g = 0; g < kPictures; ++g) {
        auto plot = std::make_unique<PlotView>();
        plot->setSeries(2, 256);
        QVector<double> a, b;
        for (int i = 0; i < 256; ++i) {
            // The first curve moves by 10 points, 0.5 rad, from graph to graph, so the six
            // pictures differ; the second curve is the same in all of them.
            a << std::sin((i + g * 10) * 0.05) * 100;
            b << std::cos(i * 0.07) * 20;
        }
        plot->setSeriesValues(0, a);
        plot->setSeriesValues(1, b);
        plot->setTitle(QStringLiteral("Graph %1").arg(g + 1));
        plot->redraw();
        out.push_back(std::move(plot));
    }
    return out;
}

// As the reports draw and encode their graphs.
QByteArray encodePicture(PlotView& plot) { return GraphPicturePng(plot, QSize(900, 450), PrintColours::WhiteGround); }

// Sorts its own copy, so the caller's list keeps its order. With 50 rounds it gives the mean of
// the 25th and 26th values. The list must not be empty, which main ensures by running at least one
// round.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
}  // namespace

// The first argument is the number of rounds; text that is no number reads as 0 and so runs one
// round.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Fewer rounds give a ratio that wanders by a third from run to run.
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    // Removed with everything in it when main returns, so it must outlive each document written
    // below.
    QTemporaryDir dir;
    const QString tpl = dir.filePath("template.docx");
    {
        // The inner block closes the file, which writes out what is still buffered, before the
        // first openTemplate reads it.
        QFile f(tpl);
        f.open(QIODevice::WriteOnly);
        f.write(makeTemplate());
    }
    const std::vector<std::unique_ptr<PlotView>> graphs = makeGraphs();
    // Set back to 0 by each fill, so the figure printed is that of the last round and not a sum.
    int marks = 0;

    auto floor = [&] {
        WordDocument d;
        d.openTemplate(tpl);
        d.saveAs(dir.filePath("same.docx"));
    };
    // A new document each time, so no round starts from an already filled template. All of this is
    // timed, encodePicture included.
    auto fill = [&] {
        WordDocument d;
        d.openTemplate(tpl);
        d.addHeaderLines(QStringLiteral("Norvane"), QStringLiteral("Power Source Test System"));
        d.addPrintedFooter(QDateTime::currentDateTime());
        marks = 0;
        // Each value holds a tab and a line end, so the fill has more than plain text to place.
        for (int k = 0; k < kTextMarks; ++k)
            marks += d.setBookmarkText(QStringLiteral("txt%1").arg(k), QStringLiteral("Value %1\tunit\r\nsecond line").arg(k));
        // Row 2, column 3 gets 2 * 10.5 + 3 = "24.00".
        for (int r = 1; r <= kTableRows; ++r)
            for (int c = 1; c <= 6; ++c)
                marks += d.setBookmarkText(QStringLiteral("bkc%1_%2").arg(r).arg(c), QString::number(r * 10.5 + c, 'f', 2));
        // Graph 0 goes to gbk1. 152.4 x 76.2 mm is the 6 x 3 inches for which encodePicture draws
        // 900 x 450 pixels.
        for (int g = 0; g < kPictures; ++g)
            marks += d.insertPicture(QStringLiteral("gbk%1").arg(g + 1), encodePicture(*graphs[size_t(g)]),
                                     QSizeF(152.4, 76.2));
        d.saveAs(dir.filePath("filled.docx"));
    };

    floor();  // first use: caches and libraries
    fill();
    QElapsedTimer t;
    std::vector<double> floorMs, fillMs;
    // The two measurements alternate, so a slow change in the machine's load falls on both and
    // hardly moves the ratio.
    for (int i = 0; i < rounds; ++i) {
        t.start();
        floor();
        floorMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        fill();
        fillMs.push_back(t.nsecsElapsed() / 1e6);
    }
    // A single slow round would pull a mean upwards but leaves the median nearly where it was.
    const double fillMedian = median(fillMs), floorMedian = median(floorMs);
    std::printf("word report: %d rounds (median of each)\n", rounds);
    std::printf("word report: %d bookmarks and pictures filled, pictures encoded, header and footer, saved: %.2f ms\n",
                marks, fillMedian);
    std::printf("word report: same template read and written unchanged: %.2f ms\n", floorMedian);
    std::printf("word report: ratio %.2f (target at most 3)\n", fillMedian / floorMedian);
    return 0;
}

#pragma once
#include <platform/XmlTree.h>
#include <platform/ZipArchive.h>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Reads a produced word-processing document back for the tests: its parts
// as XML trees and its paragraphs as plain text, where a tab reads "<TAB>",
// a line break "<BR>", a field "{PAGE}" (its shown result left out) and a
// picture "[picture rIdN cx x cy]".
class DocxReader {
public:
    bool open(const QString& path) { return zip.openFile(path); }
    bool openData(const QByteArray& data) { return zip.openData(data); }

    std::unique_ptr<XmlDocument> part(const QString& name) const
    {
        const auto data = zip.read(name);
        if (!data)
            return nullptr;
        auto x = std::make_unique<XmlDocument>();
        return x->parse(*data) ? std::move(x) : nullptr;
    }

    // The text of one paragraph.
    static QString text(const XmlNode* p)
    {
        QString out;
        bool inFieldResult = false;
        std::function<void(const XmlNode*)> walk = [&](const XmlNode* n) {
            if (n->isElement("w:fldChar")) {
                const QString t = n->attribute("w:fldCharType");
                inFieldResult = t == "separate";
                if (t == "end")
                    inFieldResult = false;
                return;
            }
            if (n->isElement("w:instrText")) {
                out += "{" + n->innerText().trimmed() + "}";
                return;
            }
            if (n->isElement("w:t")) {
                if (!inFieldResult)
                    out += n->innerText();
                return;
            }
            if (n->isElement("w:tab") && n->parent() && n->parent()->isElement("w:r")) {
                out += "<TAB>";
                return;
            }
            if (n->isElement("w:br")) {
                out += "<BR>";
                return;
            }
            if (n->isElement("w:drawing")) {
                QList<XmlNode*> ext, blip;
                n->collect("wp:extent", ext);
                n->collect("a:blip", blip);
                out += QString("[picture %1 %2 x %3]")
                           .arg(blip.isEmpty() ? QString() : blip.first()->attribute("r:embed"),
                                ext.isEmpty() ? QString() : ext.first()->attribute("cx"),
                                ext.isEmpty() ? QString() : ext.first()->attribute("cy"));
                return;
            }
            for (int i = 0; i < n->childCount(); ++i)
                walk(n->child(i));
        };
        walk(p);
        return out;
    }

    // The text of every paragraph below a node, in order.
    static QStringList paragraphs(const XmlNode* root)
    {
        QList<XmlNode*> ps;
        root->collect("w:p", ps);
        QStringList out;
        for (const XmlNode* p : ps)
            out << text(p);
        return out;
    }

    // The texts of the cells of a table (rows of cells).
    static QList<QStringList> tableCells(const XmlNode* tbl)
    {
        QList<QStringList> rows;
        for (int r = 0; r < tbl->childCount(); ++r) {
            if (!tbl->child(r)->isElement("w:tr"))
                continue;
            QStringList cells;
            const XmlNode* tr = tbl->child(r);
            for (int c = 0; c < tr->childCount(); ++c)
                if (tr->child(c)->isElement("w:tc"))
                    cells << paragraphs(tr->child(c)).join("\n");
            rows << cells;
        }
        return rows;
    }

    ZipReader zip;
};

// Converts a document to PDF with the office suite when it is installed;
// returns the PDF's path, or an empty text (with why) when it could not.
inline QString ConvertWithOffice(const QString& document, const QString& outDir, QString* why)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        *why = "soffice is not installed";
        return {};
    }
    // A profile of its own, so parallel conversions do not share one.
    QProcess p;
    p.setProgram(soffice);
    p.setArguments({"-env:UserInstallation=file://" + outDir + "/profile", "--headless", "--convert-to", "pdf",
                    "--outdir", outDir, document});
    p.start();
    if (!p.waitForFinished(180000)) {
        p.kill();
        *why = "soffice did not finish";
        return {};
    }
    const QString pdf = outDir + "/" + QFileInfo(document).completeBaseName() + ".pdf";
    if (!QFile::exists(pdf)) {
        *why = "soffice wrote no PDF: " + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return pdf;
}

// The text of a PDF through pdftotext (poppler), or empty when it is missing.
inline QString PdfText(const QString& pdf)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000))
        return {};
    // Ligatures the renderer formed read as their letters.
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB01), QLatin1String("fi"))
        .replace(QChar(0xFB02), QLatin1String("fl"));
}

// Each bookmark of a document with the text it encloses and the number of
// pictures in it, read straight from word/document.xml.
struct BookmarkContent {
    QString text;
    int pictures = 0;
};

inline QMap<QString, BookmarkContent> BookmarkContents(const QString& path)
{
    DocxReader r;
    QMap<QString, BookmarkContent> out;
    if (!r.open(path))
        return out;
    const auto doc = r.part("word/document.xml");
    if (!doc)
        return out;
    QMap<QString, QString> open;  // id -> name
    std::function<void(const XmlNode*)> walk = [&](const XmlNode* n) {
        if (n->isElement("w:bookmarkStart")) {
            open.insert(n->attribute("w:id"), n->attribute("w:name"));
            out[n->attribute("w:name")];
            return;
        }
        if (n->isElement("w:bookmarkEnd")) {
            open.remove(n->attribute("w:id"));
            return;
        }
        if (n->isElement("w:t")) {
            for (const QString& name : open)
                out[name].text += n->innerText();
            return;
        }
        if (n->isElement("w:drawing")) {
            for (const QString& name : open)
                ++out[name].pictures;
            return;
        }
        for (int i = 0; i < n->childCount(); ++i)
            walk(n->child(i));
    };
    walk(doc->root());
    return out;
}

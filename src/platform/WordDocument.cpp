/*
 * Fills Word templates by editing the package's XML in memory. Opening, from a template file or
 * from a tiny package built on the spot, reads the archive, follows its relationships to the main
 * part and indexes the bookmarks; until that succeeds isOpen() is false. Edits then change parsed
 * XML trees held in Impl, and headers, footers and pictures also register new parts, relationships
 * and content types there. Saving writes parsed and new parts from memory and copies the other
 * entries straight from the source archive, so the archive reader has to live as long as the
 * document.
 */
#include "WordDocument.h"
#include "XmlTree.h"
#include "ZipArchive.h"
#include "WholeFile.h"
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <functional>
#include <map>

namespace {
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// Built from kRelNs, which has to stay defined above it: constants in one source file are
// initialised from top to bottom.
const QString kRelOfficeDocument = kRelNs + QStringLiteral("/officeDocument");
const QString kRelHeader = kRelNs + QStringLiteral("/header");
const QString kRelFooter = kRelNs + QStringLiteral("/footer");
const QString kRelImage = kRelNs + QStringLiteral("/image");
const QString kPkgRelNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
// A prefix only; headerFooter() completes it, for example with "header" and "+xml".
const QString kCtWml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
const QString kDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString kMainDrawingNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString kPictureNs = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
// Drawing sizes are whole English Metric Units: 914400 to the inch, and 914400 / 25.4 = 36000 to
// the millimetre.
constexpr double kEmuPerMm = 36000.0;

// Keeps the trailing slash so that callers can append a name directly: "word/document.xml" gives
// "word/", and a part at the top level gives an empty string.
QString folderOf(const QString& part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Relationships of a part lie in a _rels folder beside it: "word/document.xml" gives
// "word/_rels/document.xml.rels".
QString relsPathOf(const QString& part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
}

// A relationship target resolved against the folder of its source part.
QString resolveTarget(const QString& sourceFolder, const QString& target)
{
    // Works on path segments, so "word/" with "../media/a.png" gives "media/a.png". A target with
    // a leading slash counts from the package root and ignores the source folder; the result never
    // starts with a slash, because archive entry names don't.
    QStringList out;
    const QString full = target.startsWith(QLatin1Char('/')) ? target.mid(1) : sourceFolder + target;
    for (const QString& seg : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A ".." with nothing left to remove is dropped, so the path cannot climb above the
        // package root.
        if (seg == QLatin1String(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (seg != QLatin1String("."))
            out << seg;
    }
    return out.join(QLatin1Char('/'));
}

// Range markers (bookmarks, comments, permissions, moves) stay where they are
// when content around them is replaced, so no range loses one of its ends.
bool isMarker(const XmlNode* n)
{
    // Goes by the ending of the name, which covers pairs such as w:bookmarkStart and w:bookmarkEnd
    // or w:commentRangeStart and w:commentRangeEnd without listing them.
    return n->isElement() && (n->name().endsWith(QLatin1String("Start")) || n->name().endsWith(QLatin1String("End")));
}

// Reads an on/off element the way the format defines it: a missing element is off, while an
// element without w:val is on.
bool isTrue(const XmlNode* onOff)
{
    if (!onOff)
        return false;
    const QString v = onOff->attribute(QStringLiteral("w:val"), QStringLiteral("true")).toLower();
    return v != QLatin1String("0") && v != QLatin1String("false") && v != QLatin1String("off");
}

// True when the children of the element are paragraphs and tables rather
// than runs.
bool isBlockContainer(const XmlNode* p)
{
    // These elements hold blocks by definition, so they count even when empty.
    static const QStringList blocks = {"w:body", "w:tc", "w:txbxContent", "w:hdr", "w:ftr", "w:footnote",
                                       "w:endnote", "w:comment", "w:docPartBody"};
    if (blocks.contains(p->name()))
        return true;
    // These two wrappers may stand around blocks or around runs, so their children decide. An
    // empty one counts as a run container.
    if (p->name() == QLatin1String("w:sdtContent") || p->name() == QLatin1String("w:customXml")) {
        for (int i = 0; i < p->childCount(); ++i)
            if (p->child(i)->isElement(QStringLiteral("w:p")) || p->child(i)->isElement(QStringLiteral("w:tbl")))
                return true;
    }
    return false;
}

// One run holding the text; TAB and line ends become tab and break elements.
std::unique_ptr<XmlNode> textRun(const QString& text, const XmlNode* rPr)
{
    // Text collects in buf and is flushed before each tab or break, which keeps the pieces in
    // order: "a\tb\r\nc" becomes text a, tab, text b, break, text c. An empty text gives a run
    // without any text element.
    auto r = XmlNode::element(QStringLiteral("w:r"));
    // The format is cloned because the caller may use it for several runs, and it goes in first
    // because w:rPr has to lead the run's content.
    if (rPr)
        r->append(rPr->clone());
    QString buf;
    auto flush = [&] {
        if (buf.isEmpty())
            return;
        XmlNode* t = r->appendElement(QStringLiteral("w:t"));
        // Without this attribute a word processor may drop spaces at either end of the text, such
        // as those in " of ".
        t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        t->append(XmlNode::text(buf));
        buf.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            r->appendElement(QStringLiteral("w:tab"));
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            // A CR LF pair makes one break, so the LF is skipped here; a lone CR or a lone LF
            // makes one break too.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            r->appendElement(QStringLiteral("w:br"));
        } else {
            buf += c;
        }
    }
    flush();
    return r;
}

// The runs of a complex field ("PAGE", "NUMPAGES") showing a placeholder
// result until the word processor updates it.
void appendField(XmlNode* p, int at, const QString& instruction, const QString& shown, const XmlNode* rPr)
{
    // Each call puts one run at the next index. The field takes exactly five: begin, instruction,
    // separate, shown result, end. Since `at` is a copy, the caller has to move its own index on
    // by 5; a change in the number of runs here must be matched there.
    auto run = [&](const std::function<void(XmlNode*)>& fill) {
        auto r = XmlNode::element(QStringLiteral("w:r"));
        if (rPr)
            r->append(rPr->clone());
        fill(r.get());
        p->insert(at++, std::move(r));
    };
    run([](XmlNode* r) { r->appendElement("w:fldChar")->setAttribute("w:fldCharType", "begin"); });
    run([&](XmlNode* r) {
        XmlNode* t = r->appendElement(QStringLiteral("w:instrText"));
        t->setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        t->append(XmlNode::text(QLatin1Char(' ') + instruction + QLatin1Char(' ')));
    });
    run([](XmlNode* r) { r->appendElement("w:fldChar")->setAttribute("w:fldCharType", "separate"); });
    run([&](XmlNode* r) {
        XmlNode* t = r->appendElement(QStringLiteral("w:t"));
        t->append(XmlNode::text(shown));
    });
    run([](XmlNode* r) { r->appendElement("w:fldChar")->setAttribute("w:fldCharType", "end"); });
}

// The character format a paragraph mark carries, usable for a run.
std::unique_ptr<XmlNode> markFormat(const XmlNode* paragraph)
{
    // Tolerates a null paragraph or missing properties and then gives null, meaning that the run
    // gets no format of its own.
    const XmlNode* pPr = paragraph ? paragraph->firstChild(QStringLiteral("w:pPr")) : nullptr;
    const XmlNode* rPr = pPr ? pPr->firstChild(QStringLiteral("w:rPr")) : nullptr;
    if (!rPr)
        return nullptr;
    auto out = rPr->clone();
    // Entries that record tracked changes to the mark are left out, or the new run would carry
    // someone's revision. The loop goes backwards so that a removal does not shift the children
    // still to be looked at.
    for (int i = out->childCount() - 1; i >= 0; --i) {
        const QString& n = out->child(i)->name();
        if (n == QLatin1String("w:ins") || n == QLatin1String("w:del") || n == QLatin1String("w:moveFrom") ||
            n == QLatin1String("w:moveTo") || n == QLatin1String("w:rPrChange"))
            out->remove(i);
    }
    return out;
}

// Gives an independent copy, which stays usable after the run itself has been removed from the
// tree. Null when there is no run or it has no w:rPr.
std::unique_ptr<XmlNode> runFormat(const XmlNode* run)
{
    const XmlNode* rPr = run ? run->firstChild(QStringLiteral("w:rPr")) : nullptr;
    return rPr ? rPr->clone() : nullptr;
}

// The first paragraph directly in a header or footer; made when there is none.
XmlNode* firstParagraph(XmlNode* root)
{
    if (XmlNode* p = root->firstChild(QStringLiteral("w:p")))
        return p;
    return root->appendElement(QStringLiteral("w:p"));
}

// The index where a paragraph's content may begin: w:pPr, when present, has to remain the first
// child, so new runs go in at 1 instead of 0.
int afterParagraphProperties(const XmlNode* p)
{
    return (p->childCount() > 0 && p->child(0)->isElement(QStringLiteral("w:pPr"))) ? 1 : 0;
}
}  // namespace

// The state of one open document. Each opening starts with a fresh Impl and a failed one ends with
// a fresh Impl, so pointers, index and counters from different documents never mix.
struct WordDocument::Impl {
    // Still needed after opening: parts are parsed on demand from it, and toBytes() copies
    // unparsed entries out of it.
    ZipReader zip;
    QStringList entries;                                    // entry names in archive order
    // Owns the trees. Since each document is held by its own pointer, adding parts to the map does
    // not move those already handed out.
    std::map<QString, std::unique_ptr<XmlDocument>> parts;  // parsed parts, written back on save
    QMap<QString, QByteArray> binaries;                     // new binary entries (pictures)
    QString mainPart;
    // doc, rels and types point into `parts` and own nothing. doc doubles as the sign that a
    // document is open; openPackage() leaves all three set when it succeeds.
    XmlDocument* doc = nullptr;
    XmlDocument* rels = nullptr;
    XmlDocument* types = nullptr;
    // The nodes in both tables belong to the main part's tree. Code that rearranges content has to
    // move the bookmark nodes rather than delete and remake them, or these pointers dangle.
    QHash<QString, XmlNode*> starts;  // lower-case name -> bookmarkStart
    QHash<QString, XmlNode*> ends;    // id -> bookmarkEnd
    // Bookmark names in their original spelling, as bookmarkNames() reports them; lookups use the
    // lower-case keys instead.
    QStringList names;
    // Negative until takeDocPrId() has searched the document for the highest number in use.
    int nextDocPrId = -1;
    int pictureCount = 0;

    // Parses a part at its first use and returns the same tree afterwards, so edits made through
    // different callers add up. Gives null when the entry is missing or is not readable XML, and
    // stores nothing in that case. `error` may be null.
    XmlDocument* part(const QString& name, QString* error)
    {
        auto it = parts.find(name);
        if (it != parts.end())
            return it->second.get();
        const std::optional<QByteArray> data = zip.read(name);
        if (!data) {
            if (error)
                *error = QStringLiteral("The document has no part %1.").arg(name);
            return nullptr;
        }
        auto x = std::make_unique<XmlDocument>();
        QString e;
        if (!x->parse(*data, &e)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(name, e);
            return nullptr;
        }
        return (parts[name] = std::move(x)).get();
    }

    // Takes over the root and registers the part under its name, in place of any tree already
    // there, so callers first make sure that the name is free.
    XmlDocument* newPart(const QString& name, std::unique_ptr<XmlNode> root)
    {
        auto x = std::make_unique<XmlDocument>();
        x->setRoot(std::move(root));
        return (parts[name] = std::move(x)).get();
    }

    // Checks all three places a name can come from: the source archive, the parts made or parsed
    // since, and the new pictures. With one left out, a new entry could take a name already in
    // use.
    bool exists(const QString& name) const
    {
        return entries.contains(name) || parts.count(name) || binaries.contains(name);
    }

    // Runs once the main part is known to be sound. Names are matched without regard to case, so
    // "Total" and "TOTAL" are one bookmark, and unnamed starts are passed over. Ends carry no name
    // and are found by the w:id they share with their start; the first end of an id counts.
    void indexBookmarks()
    {
        starts.clear();
        ends.clear();
        names.clear();
        QList<XmlNode*> list;
        doc->root()->collect(QStringLiteral("w:bookmarkStart"), list);
        for (XmlNode* s : list) {
            const QString name = s->attribute(QStringLiteral("w:name"));
            const QString key = name.toLower();
            if (name.isEmpty() || starts.contains(key))
                continue;  // the first of two equal names counts
            starts.insert(key, s);
            names << name;
        }
        list.clear();
        doc->root()->collect(QStringLiteral("w:bookmarkEnd"), list);
        for (XmlNode* e : list)
            if (!ends.contains(e->attribute(QStringLiteral("w:id"))))
                ends.insert(e->attribute(QStringLiteral("w:id")), e);
    }

    // Goes one past the highest rId number: with rId1 and rId7 present the result is rId8, and
    // with none it is rId1. A tail that is not a number counts as 0.
    QString newRelationshipId() const
    {
        int n = 0;
        QSet<QString> used;
        for (int i = 0; i < rels->root()->childCount(); ++i) {
            const QString id = rels->root()->child(i)->attribute(QStringLiteral("Id"));
            used.insert(id);
            if (id.startsWith(QLatin1String("rId")))
                n = qMax(n, id.mid(3).toInt());
        }
        QString id;
        // Checks the whole id as well, since the highest number alone does not rule out every id
        // that the number parsing could not read.
        do
            id = QStringLiteral("rId%1").arg(++n);
        while (used.contains(id));
        return id;
    }

    // Adds an entry to the main part's relationships and returns its id for use in r:id or
    // r:embed. The target is given relative to the main part's folder, as relationshipTarget()
    // resolves it.
    QString addRelationship(const QString& type, const QString& target)
    {
        const QString id = newRelationshipId();
        XmlNode* r = rels->root()->appendElement(QStringLiteral("Relationship"));
        r->setAttribute(QStringLiteral("Id"), id);
        r->setAttribute(QStringLiteral("Type"), type);
        r->setAttribute(QStringLiteral("Target"), target);
        return id;
    }

    // The archive name of the part an id points to, or an empty string when no relationship has
    // that id.
    QString relationshipTarget(const QString& id) const
    {
        for (int i = 0; i < rels->root()->childCount(); ++i) {
            const XmlNode* r = rels->root()->child(i);
            if (r->attribute(QStringLiteral("Id")) == id)
                return resolveTarget(folderOf(mainPart), r->attribute(QStringLiteral("Target")));
        }
        return QString();
    }

    // PartName starts with a slash in the content types although archive names do not, hence the
    // added one.
    void addOverride(const QString& partName, const QString& contentType)
    {
        XmlNode* o = types->root()->appendElement(QStringLiteral("Override"));
        o->setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + partName);
        o->setAttribute(QStringLiteral("ContentType"), contentType);
    }

    // Declares the content type for a file extension once. Extensions compare without case, so an
    // entry for "PNG" serves "png" too, and an entry already there is left as it is.
    void ensureDefault(const QString& ext, const QString& contentType)
    {
        for (int i = 0; i < types->root()->childCount(); ++i) {
            const XmlNode* n = types->root()->child(i);
            if (n->isElement(QStringLiteral("Default")) &&
                n->attribute(QStringLiteral("Extension")).compare(ext, Qt::CaseInsensitive) == 0)
                return;
        }
        // Inserted at the front so that the defaults stay ahead of the overrides.
        XmlNode* d = types->root()->insert(0, XmlNode::element(QStringLiteral("Default")));
        d->setAttribute(QStringLiteral("Extension"), ext);
        d->setAttribute(QStringLiteral("ContentType"), contentType);
    }

    // The section properties of the first section (made when the document has none).
    XmlNode* firstSection()
    {
        QList<XmlNode*> list;
        doc->root()->collect(QStringLiteral("w:sectPr"), list);
        // A w:sectPr inside w:sectPrChange records the properties before a tracked change and no
        // longer governs the page, so it is skipped.
        for (XmlNode* s : list)
            if (!s->parent()->isElement(QStringLiteral("w:sectPrChange")))
                return s;
        XmlNode* body = doc->root()->firstChild(QStringLiteral("w:body"));
        if (!body)
            body = doc->root()->appendElement(QStringLiteral("w:body"));
        // Appended last, because the body's own section properties have to close it.
        return body->appendElement(QStringLiteral("w:sectPr"));
    }

    // The root of the first page's header (or footer) part.
    XmlNode* headerFooter(bool header)
    {
        XmlNode* sect = firstSection();
        // With w:titlePg on, the first page shows the "first" header or footer; otherwise it shows
        // the "default" one. Looking for the other type would put the text where page one doesn't
        // show it.
        const QString type = isTrue(sect->firstChild(QStringLiteral("w:titlePg"))) ? QStringLiteral("first")
                                                                                    : QStringLiteral("default");
        const QString refName = header ? QStringLiteral("w:headerReference") : QStringLiteral("w:footerReference");
        for (int i = 0; i < sect->childCount(); ++i) {
            const XmlNode* ref = sect->child(i);
            // A reference without w:type counts as the default one.
            if (!ref->isElement(refName) || ref->attribute(QStringLiteral("w:type"), QStringLiteral("default")) != type)
                continue;
            const QString target = relationshipTarget(ref->attribute(QStringLiteral("r:id")));
            if (XmlDocument* x = target.isEmpty() ? nullptr : part(target, nullptr))
                return x->root();
        }
        // None yet: a new part, referenced from the section.
        const QString base = header ? QStringLiteral("header") : QStringLiteral("footer");
        QString name;
        int n = 0;
        // Takes the first free number: with word/header1.xml present, the new part is
        // word/header2.xml.
        do
            name = folderOf(mainPart) + base + QString::number(++n) + QStringLiteral(".xml");
        while (exists(name));
        // The new root declares its own prefixes, since each part is a separate XML document, and
        // gets one empty paragraph, which firstParagraph() then finds.
        auto root = XmlNode::element(header ? QStringLiteral("w:hdr") : QStringLiteral("w:ftr"));
        root->setAttribute(QStringLiteral("xmlns:w"), kMainNs);
        root->setAttribute(QStringLiteral("xmlns:r"), kRelNs);
        root->appendElement(QStringLiteral("w:p"));
        XmlDocument* x = newPart(name, std::move(root));
        // A new part needs all three of these: a relationship, a content type and a reference in
        // the section. Without any one of them the word processor will not show it or may call the
        // file damaged. The target is cut to "header2.xml" because it is relative to the main
        // part's folder.
        const QString id = addRelationship(header ? kRelHeader : kRelFooter, name.mid(folderOf(mainPart).size()));
        addOverride(name, kCtWml + base + QStringLiteral("+xml"));
        // Header and footer references have to come before the other section properties, hence
        // index 0.
        XmlNode* ref = sect->insert(0, XmlNode::element(refName));
        ref->setAttribute(QStringLiteral("w:type"), type);
        ref->setAttribute(QStringLiteral("r:id"), id);
        return x->root();
    }

    // Replaces what the bookmark holds with the run makeRun gives (called
    // with the character format the run is to take).
    bool replaceAt(const QString& bookmark,
                   const std::function<std::unique_ptr<XmlNode>(const XmlNode* rPr)>& makeRun)
    {
        // False means only that no such bookmark exists. Once it is found the result is true, even
        // when makeRun gives no run and the bookmark is merely emptied.
        XmlNode* s = starts.value(bookmark.toLower());
        if (!s)
            return false;
        XmlNode* e = ends.value(s->attribute(QStringLiteral("w:id")));
        XmlNode* p1 = s->parent();
        std::unique_ptr<XmlNode> format;
        // Keeps the format of the first removed run that has one; runs without w:rPr are passed
        // over. Only direct children are offered, so a run nested in a hyperlink does not count.
        auto takeFormat = [&](const XmlNode* n) {
            if (!format && n->isElement(QStringLiteral("w:r")))
                format = runFormat(n);
        };
        // Removes the content (not the markers) after index `from` up to `stop`.
        auto clearAfter = [&](XmlNode* parent, int from, const XmlNode* stop) {
            // The index moves on only past children that stay, because a removal brings the next
            // child to the same place. With a null `stop` everything to the end of the parent is
            // cleared.
            int i = from;
            while (i < parent->childCount() && parent->child(i) != stop) {
                XmlNode* c = parent->child(i);
                if (isMarker(c) || c->isElement(QStringLiteral("w:pPr"))) {
                    ++i;
                    continue;
                }
                takeFormat(c);
                parent->remove(i);
            }
        };

        // Both ends in one parent: [a, start, b, c, end, d] becomes [a, start, end, d]. When the
        // end is missing, or lies somewhere neither branch covers, nothing is removed and the new
        // run simply goes in after the start.
        if (e && e->parent() == p1) {
            clearAfter(p1, p1->indexOf(s) + 1, e);
        } else if (e && p1->isElement(QStringLiteral("w:p")) && e->parent()->isElement(QStringLiteral("w:p")) &&
                   p1->parent() && p1->parent() == e->parent()->parent() &&
                   p1->parent()->indexOf(p1) < p1->parent()->indexOf(e->parent())) {
            // The bookmark runs over paragraphs: as typing over such a
            // selection, its paragraphs become one.
            XmlNode* p2 = e->parent();
            // Three paragraphs [start, r1], [r2] and [r3, end, r4] become the one paragraph
            // [start, end, r4], and the new run later goes in after start. The merged paragraph
            // keeps the properties of the first.
            XmlNode* g = p1->parent();
            clearAfter(p1, p1->indexOf(s) + 1, nullptr);
            // Both indexes are looked up again on each turn because taking a block out shifts
            // them. The loop ends when the two paragraphs are neighbours.
            while (g->indexOf(p1) + 1 < g->indexOf(p2)) {
                // The block is taken out alive so that bookmark ends inside it can be moved to the
                // first paragraph before it is destroyed; the index tables and other bookmarks
                // still rely on those nodes.
                std::unique_ptr<XmlNode> block = g->take(g->indexOf(p1) + 1);
                QList<XmlNode*> found;
                for (const QString& m : {QStringLiteral("w:bookmarkStart"), QStringLiteral("w:bookmarkEnd")})
                    block->collect(m, found);
                for (XmlNode* m : found)
                    p1->append(m->parent()->take(m->parent()->indexOf(m)));
                // A marker may also stand directly between paragraphs; it is then kept whole
                // instead of being dropped with the block.
                if (isMarker(block.get()))
                    p1->append(std::move(block));
            }
            // Clears what the bookmark covered in the last paragraph, then moves over the markers
            // and the text behind the end. The paragraph goes only after that, since the end node
            // has to leave it first.
            clearAfter(p2, 0, e);
            while (p2->childCount() > 0) {
                std::unique_ptr<XmlNode> c = p2->take(0);
                if (!c->isElement(QStringLiteral("w:pPr")))
                    p1->append(std::move(c));
            }
            g->remove(g->indexOf(p2));
        }
        // Without a format of its own, the new text takes that of the text
        // before the bookmark, then after it, then the paragraph mark's.
        if (!format) {
            // Searches backwards, so the nearest run that has a format wins.
            for (int i = p1->indexOf(s) - 1; i >= 0 && !format; --i)
                if (p1->child(i)->isElement(QStringLiteral("w:r")))
                    format = runFormat(p1->child(i));
        }
        if (!format && p1->isElement(QStringLiteral("w:p")))
            format = markFormat(p1);
        std::unique_ptr<XmlNode> run = makeRun(format.get());
        if (!run)
            return true;
        // Looked up only now, because the clearing above may have changed positions. Right after
        // the start marker means inside the bookmark, so a second replacement finds this run and
        // replaces it.
        const int at = p1->indexOf(s) + 1;
        // A bookmark can stand between paragraphs, for example directly in w:body or in a table
        // cell. A bare run is not allowed there, so it gets a paragraph around it.
        if (isBlockContainer(p1)) {
            auto p = XmlNode::element(QStringLiteral("w:p"));
            p->append(std::move(run));
            p1->insert(at, std::move(p));
        } else {
            p1->insert(at, std::move(run));
        }
        return true;
    }

    // Drawing ids should differ within the document. The first call walks the main part for the
    // highest one and later calls just count on: with 3 and 7 present, the pictures get 8, 9 and
    // so on.
    int takeDocPrId()
    {
        if (nextDocPrId < 0) {
            int top = 0;
            std::function<void(const XmlNode*)> walk = [&](const XmlNode* n) {
                // Matched by the local name, so the prefix the template binds to the drawing
                // namespace doesn't matter. An id that is not a number counts as 0.
                if (n->isElement() && n->name().endsWith(QLatin1String(":docPr")))
                    top = qMax(top, n->attribute(QStringLiteral("id")).toInt());
                for (int i = 0; i < n->childCount(); ++i)
                    walk(n->child(i));
            };
            walk(doc->root());
            nextDocPrId = top + 1;
        }
        return nextDocPrId++;
    }
};

WordDocument::WordDocument() : d(std::make_unique<Impl>()) {}
WordDocument::~WordDocument() = default;

bool WordDocument::isOpen() const { return d->doc != nullptr; }

// Drops the document that was open before, even when the new one fails to open. After a failure
// nothing is open and `error`, if given, holds the reason.
bool WordDocument::openTemplate(const QString& path, QString* error)
{
    d = std::make_unique<Impl>();
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        d = std::make_unique<Impl>();
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("The template %1 does not exist.").arg(path));
    QString e;
    if (!d->zip.openFile(path, &e))
        return fail(e);
    return openPackage(path, error);
}

bool WordDocument::openBlank(QString* error)
{
    // The smallest word-processing package: one empty paragraph.
    ZipWriter w;
    // The && chain stops at the first entry that fails. There are no relationships for the main
    // part here; openPackage() makes an empty set for it.
    const bool added =
        w.add(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
              "</Types>") &&
        w.add(QStringLiteral("_rels/.rels"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/></Relationships>") &&
        w.add(QStringLiteral("word/document.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
              "<w:body><w:p/><w:sectPr/></w:body></w:document>");
    QString e;
    const std::optional<QByteArray> bytes = added ? w.finish(&e) : std::nullopt;
    d = std::make_unique<Impl>();
    if (!bytes || !d->zip.openData(*bytes, &e)) {
        if (error)
            *error = e.isEmpty() ? QStringLiteral("An empty document could not be made.") : e;
        d = std::make_unique<Impl>();
        return false;
    }
    // The finished archive goes through the same opening as a template, so later edits find the
    // same state whichever way the document came about.
    return openPackage(QStringLiteral("An empty document"), error);
}

void WordDocument::appendParagraph(const QString& text)
{
    if (!isOpen())
        return;
    // Not checked for null: openPackage() refuses a document without a w:body.
    XmlNode* body = d->doc->root()->firstChild(QStringLiteral("w:body"));
    auto p = XmlNode::element(QStringLiteral("w:p"));
    // Line ends in the text become breaks within this one paragraph, not further paragraphs.
    p->append(textRun(text, nullptr));
    // Before the section properties, which close the body.
    XmlNode* sect = body->firstChild(QStringLiteral("w:sectPr"));
    body->insert(sect ? body->indexOf(sect) : body->childCount(), std::move(p));
}

// Expects d->zip to be open already. The order matters: the package relationships name the main
// part, whose name in turn leads to its own relationships and its content type. Any failure resets
// to an empty Impl, so no half-opened document is left.
bool WordDocument::openPackage(const QString& path, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        d = std::make_unique<Impl>();
        return false;
    };
    QString e;
    d->entries = d->zip.names();
    XmlDocument* pkgRels = d->part(QStringLiteral("_rels/.rels"), &e);
    if (!pkgRels)
        return fail(QStringLiteral("%1 is not a word-processing document (%2)").arg(path, e));
    for (int i = 0; i < pkgRels->root()->childCount(); ++i) {
        const XmlNode* r = pkgRels->root()->child(i);
        if (r->attribute(QStringLiteral("Type")) == kRelOfficeDocument)
            d->mainPart = resolveTarget(QString(), r->attribute(QStringLiteral("Target")));
    }
    if (d->mainPart.isEmpty())
        return fail(QStringLiteral("%1 is not a word-processing document (no main part).").arg(path));
    d->types = d->part(QStringLiteral("[Content_Types].xml"), &e);
    // The main part is tried only when the content types were read, so that `e` still holds the
    // first failure.
    d->doc = d->types ? d->part(d->mainPart, &e) : nullptr;
    if (!d->types || !d->doc)
        return fail(QStringLiteral("%1 cannot be read: %2").arg(path, e));
    // The rest of the code finds elements by literal names such as "w:p". A document that binds
    // the namespace to another prefix would match none of them, so it is refused here.
    if (d->doc->root()->attribute(QStringLiteral("xmlns:w")) != kMainNs ||
        !d->doc->root()->firstChild(QStringLiteral("w:body")))
        return fail(QStringLiteral("%1 is not a word-processing document.").arg(path));
    const QString relsPath = relsPathOf(d->mainPart);
    // Missing relationships are allowed and replaced by an empty set, while a present but
    // unreadable part is a failure: replacing it would cut the links to existing pictures and
    // headers.
    d->rels = d->zip.indexOf(relsPath) >= 0 ? d->part(relsPath, &e) : nullptr;
    if (!d->rels) {
        if (d->zip.indexOf(relsPath) >= 0)
            return fail(QStringLiteral("%1 cannot be read: %2").arg(path, e));
        auto root = XmlNode::element(QStringLiteral("Relationships"));
        root->setAttribute(QStringLiteral("xmlns"), kPkgRelNs);
        d->rels = d->newPart(relsPath, std::move(root));
    }
    // A template becomes an ordinary document.
    for (int i = 0; i < d->types->root()->childCount(); ++i) {
        XmlNode* o = d->types->root()->child(i);
        if (o->attribute(QStringLiteral("PartName")) != QLatin1Char('/') + d->mainPart)
            continue;
        // Only the main part's entry changes, from "template" to "document" and likewise for the
        // macro-enabled kind; other content types pass through unchanged. Without this a saved
        // .docx would still declare itself a template.
        QString ct = o->attribute(QStringLiteral("ContentType"));
        ct.replace(QLatin1String("wordprocessingml.template.main+xml"), QLatin1String("wordprocessingml.document.main+xml"));
        ct.replace(QLatin1String("template.macroEnabledTemplate.main+xml"), QLatin1String("document.macroEnabled.main+xml"));
        o->setAttribute(QStringLiteral("ContentType"), ct);
    }
    d->indexBookmarks();
    return true;
}

QStringList WordDocument::bookmarkNames() const { return d->names; }

bool WordDocument::hasBookmark(const QString& name) const { return d->starts.contains(name.toLower()); }

// An empty text empties the bookmark and still returns true. The markers stay, so the same
// bookmark can be filled again. False means that no document is open or the name is unknown.
bool WordDocument::setBookmarkText(const QString& bookmark, const QString& text)
{
    if (!isOpen())
        return false;
    return d->replaceAt(bookmark, [&](const XmlNode* rPr) -> std::unique_ptr<XmlNode> {
        return text.isEmpty() ? nullptr : textRun(text, rPr);
    });
}

bool WordDocument::insertPicture(const QString& bookmark, const QByteArray& png, const QSizeF& sizeMm, QString* error)
{
    // All checks come before the first change, so a refused picture leaves no stray entry,
    // relationship or content type behind.
    if (!isOpen() || !hasBookmark(bookmark)) {
        if (error)
            *error = QStringLiteral("The document has no bookmark %1.").arg(bookmark);
        return false;
    }
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || sizeMm.width() <= 0 || sizeMm.height() <= 0) {
        if (error)
            *error = QStringLiteral("The picture for %1 is not a PNG picture of a positive size.").arg(bookmark);
        return false;
    }
    QString media;
    // Counts on until the name is free: a template that already holds report_picture1.png gets
    // report_picture2.png. The counter keeps its value between calls.
    do
        media = folderOf(d->mainPart) + QStringLiteral("media/report_picture%1.png").arg(++d->pictureCount);
    while (d->exists(media));
    d->binaries.insert(media, png);
    d->ensureDefault(QStringLiteral("png"), QStringLiteral("image/png"));
    const QString rid = d->addRelationship(kRelImage, media.mid(folderOf(d->mainPart).size()));
    const int docPr = d->takeDocPrId();
    // Adding 0.5 before cutting to a whole number rounds to the nearest unit: 12.5 mm gives
    // 450000.
    const QString cx = QString::number(qint64(sizeMm.width() * kEmuPerMm + 0.5));
    const QString cy = QString::number(qint64(sizeMm.height() * kEmuPerMm + 0.5));
    // The picture refers to its data by r:embed. If the root does not bind the r prefix to this
    // namespace, the blip declares it itself, or the attribute would have an unbound prefix.
    const bool rDeclared = d->doc->root()->attribute(QStringLiteral("xmlns:r")) == kRelNs;

    // The run format is ignored, as a picture needs none. The children below are in the order the
    // drawing schema prescribes, so they should not be rearranged.
    return d->replaceAt(bookmark, [&](const XmlNode*) {
        auto r = XmlNode::element(QStringLiteral("w:r"));
        XmlNode* inl = r->appendElement(QStringLiteral("w:drawing"))->appendElement(QStringLiteral("wp:inline"));
        inl->setAttribute(QStringLiteral("xmlns:wp"), kDrawingNs);
        inl->setAttribute(QStringLiteral("xmlns:a"), kMainDrawingNs);
        for (const char* a : {"distT", "distB", "distL", "distR"})
            inl->setAttribute(QString::fromLatin1(a), QStringLiteral("0"));
        XmlNode* ext = inl->appendElement(QStringLiteral("wp:extent"));
        ext->setAttribute(QStringLiteral("cx"), cx);
        ext->setAttribute(QStringLiteral("cy"), cy);
        XmlNode* dp = inl->appendElement(QStringLiteral("wp:docPr"));
        // The number that has to be unique is this one; the pic:cNvPr further down can keep 0.
        dp->setAttribute(QStringLiteral("id"), QString::number(docPr));
        dp->setAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(docPr));
        inl->appendElement(QStringLiteral("wp:cNvGraphicFramePr"))
            ->appendElement(QStringLiteral("a:graphicFrameLocks"))
            ->setAttribute(QStringLiteral("noChangeAspect"), QStringLiteral("1"));
        XmlNode* gd = inl->appendElement(QStringLiteral("a:graphic"))->appendElement(QStringLiteral("a:graphicData"));
        gd->setAttribute(QStringLiteral("uri"), kPictureNs);
        XmlNode* pic = gd->appendElement(QStringLiteral("pic:pic"));
        pic->setAttribute(QStringLiteral("xmlns:pic"), kPictureNs);
        XmlNode* nv = pic->appendElement(QStringLiteral("pic:nvPicPr"));
        XmlNode* cnv = nv->appendElement(QStringLiteral("pic:cNvPr"));
        cnv->setAttribute(QStringLiteral("id"), QStringLiteral("0"));
        cnv->setAttribute(QStringLiteral("name"), media.section(QLatin1Char('/'), -1));
        nv->appendElement(QStringLiteral("pic:cNvPicPr"));
        XmlNode* fill = pic->appendElement(QStringLiteral("pic:blipFill"));
        XmlNode* blip = fill->appendElement(QStringLiteral("a:blip"));
        if (!rDeclared)
            blip->setAttribute(QStringLiteral("xmlns:r"), kRelNs);
        // The link to the image: this id leads through the main part's relationships to the entry
        // stored in `binaries`.
        blip->setAttribute(QStringLiteral("r:embed"), rid);
        fill->appendElement(QStringLiteral("a:stretch"))->appendElement(QStringLiteral("a:fillRect"));
        XmlNode* sp = pic->appendElement(QStringLiteral("pic:spPr"));
        XmlNode* xfrm = sp->appendElement(QStringLiteral("a:xfrm"));
        XmlNode* off = xfrm->appendElement(QStringLiteral("a:off"));
        off->setAttribute(QStringLiteral("x"), QStringLiteral("0"));
        off->setAttribute(QStringLiteral("y"), QStringLiteral("0"));
        XmlNode* aext = xfrm->appendElement(QStringLiteral("a:ext"));
        // The same size as in wp:extent: one is the room kept in the text, the other the size of
        // the picture itself, and if they differ it no longer fits its frame.
        aext->setAttribute(QStringLiteral("cx"), cx);
        aext->setAttribute(QStringLiteral("cy"), cy);
        XmlNode* geom = sp->appendElement(QStringLiteral("a:prstGeom"));
        geom->setAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        geom->appendElement(QStringLiteral("a:avLst"));
        return r;
    });
}

void WordDocument::addHeaderLines(const QString& line1, const QString& line2)
{
    if (!isOpen())
        return;
    XmlNode* root = d->headerFooter(true);
    XmlNode* p = firstParagraph(root);
    // The first run sets the look even when it has no format; the paragraph mark's format serves
    // only where there is no run directly in the paragraph.
    const XmlNode* firstRun = p->firstChild(QStringLiteral("w:r"));
    std::unique_ptr<XmlNode> format = firstRun ? runFormat(firstRun) : markFormat(p);
    // Line 1 in a paragraph of its own before the first one, line 2 at the
    // start of the first one: as typing both lines there does.
    auto first = XmlNode::element(QStringLiteral("w:p"));
    if (const XmlNode* pPr = p->firstChild(QStringLiteral("w:pPr")))
        first->append(pPr->clone());
    first->append(textRun(line1, format.get()));
    p->insert(afterParagraphProperties(p), textRun(line2, format.get()));
    root->insert(root->indexOf(p), std::move(first));
}

void WordDocument::addPrintedFooter(const QDateTime& printed, FooterPages pages)
{
    if (!isOpen())
        return;
    XmlNode* root = d->headerFooter(false);
    XmlNode* p = firstParagraph(root);
    const XmlNode* firstRun = p->firstChild(QStringLiteral("w:r"));
    std::unique_ptr<XmlNode> format = firstRun ? runFormat(firstRun) : markFormat(p);
    // With paragraph properties present this is 1: the stamp goes to 1, the PAGE field to 2-6, "
    // of " to 7 and NUMPAGES to 8-12. Text already in the footer follows behind.
    int at = afterParagraphProperties(p);
    // The tabs split the line at the footer's tab stops: "Printed:", the time, then the page
    // numbers when they are wanted.
    const QString stamp = QStringLiteral("Printed:\t") + printed.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) +
                          QLatin1Char('\t');
    p->insert(at++, textRun(stamp, format.get()));
    if (pages == FooterPages::None)
        return;
    appendField(p, at, QStringLiteral("PAGE"), QStringLiteral("1"), format.get());
    // appendField() inserts five runs and works on its own copy of the index.
    at += 5;
    p->insert(at++, textRun(QStringLiteral(" of "), format.get()));
    appendField(p, at, QStringLiteral("NUMPAGES"), QStringLiteral("1"), format.get());
}

// Packs the current state without changing the document, so it can be edited further and packed
// again.
std::optional<QByteArray> WordDocument::toBytes(QString* error)
{
    if (!isOpen()) {
        if (error)
            *error = QStringLiteral("No document is open.");
        return std::nullopt;
    }
    ZipWriter w;
    auto addEntry = [&](const QString& name) {
        // Trees come first because they hold the edits; an entry that was parsed is written from
        // its tree even if nothing changed in it. What is neither parsed nor new is copied from
        // the source archive.
        auto it = d->parts.find(name);
        if (it != d->parts.end())
            return w.add(name, it->second->serialize());
        if (d->binaries.contains(name))
            return w.add(name, d->binaries.value(name), true);
        return w.copy(d->zip, d->zip.indexOf(name));
    };
    // The content types first, as packages usually have them; then the
    // template's entries in their order, then the new ones.
    const QString typesName = QStringLiteral("[Content_Types].xml");
    bool ok = addEntry(typesName);
    for (const QString& n : d->entries)
        if (n != typesName)
            ok = ok && addEntry(n);
    // Adds parts the archive did not have, such as a new footer or the relationships made at
    // opening. The check keeps parsed entries from being written twice.
    for (const auto& p : d->parts)
        if (!d->entries.contains(p.first))
            ok = ok && addEntry(p.first);
    for (auto it = d->binaries.cbegin(); it != d->binaries.cend(); ++it)
        if (!d->entries.contains(it.key()))
            ok = ok && addEntry(it.key());
    if (!ok) {
        if (error)
            *error = QStringLiteral("The document could not be packed.");
        return std::nullopt;
    }
    return w.finish(error);
}

// The whole package is built in memory before the target is touched, so a packing failure leaves
// an existing file alone. The document stays open afterwards.
bool WordDocument::saveAs(const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = toBytes(error);
    if (!bytes)
        return false;
    if (const auto why = WriteWholeFile(path, *bytes)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, *why);
        return false;
    }
    return true;
}

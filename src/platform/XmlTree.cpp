/*
 * Keeps an XML document as a tree of owned nodes, so that it can be read, edited in place and
 * written back with its names, attribute order and blanks intact. The parser feeds stream tokens
 * into the tree and follows the open element through the parent pointers; nodes met before the
 * root go to a separate prolog list. Each node owns its children, and the parent pointer is set on
 * insertion and cleared on removal, so children must be moved through those methods alone. Writing
 * walks the same tree recursively and escapes text and attribute values on the way out, since the
 * nodes hold them unescaped.
 */
#include "XmlTree.h"
#include <QXmlStreamReader>

std::unique_ptr<XmlNode> XmlNode::make(Kind kind, const QString& name, const QString& value)
{
    auto n = std::make_unique<XmlNode>();
    n->m_kind = kind;
    n->m_name = name;
    n->m_value = value;
    return n;
}

std::unique_ptr<XmlNode> XmlNode::element(const QString& name) { return make(Kind::Element, name, QString()); }

std::unique_ptr<XmlNode> XmlNode::text(const QString& text) { return make(Kind::Text, QString(), text); }

bool XmlNode::hasAttribute(const QString& name) const
{
    for (const auto& a : m_attrs)
        if (a.first == name)
            return true;
    return false;
}

QString XmlNode::attribute(const QString& name, const QString& fallback) const
{
    for (const auto& a : m_attrs)
        if (a.first == name)
            return a.second;
    return fallback;
}

// A known name keeps its place in the list and only its value changes; a new name goes to the end.
// That keeps the written attribute order stable and a name from occurring twice.
void XmlNode::setAttribute(const QString& name, const QString& value)
{
    for (auto& a : m_attrs) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attrs.append({name, value});
}

// Compares addresses, not content, and looks at direct children only; -1 means the node is not a
// child of this one.
int XmlNode::indexOf(const XmlNode* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return int(i);
    return -1;
}

XmlNode* XmlNode::firstChild(const QString& name) const
{
    for (const auto& c : m_children)
        if (c->isElement(name))
            return c.get();
    return nullptr;
}

// Goes depth first and adds a match before searching inside it, so nested elements of the same
// name are found too, outer before inner. The list is added to, not cleared, and this node itself
// is not tested.
void XmlNode::collect(const QString& name, QList<XmlNode*>& out) const
{
    for (const auto& c : m_children) {
        if (!c->isElement())
            continue;
        if (c->m_name == name)
            out.append(c.get());
        c->collect(name, out);
    }
}

XmlNode* XmlNode::append(std::unique_ptr<XmlNode> child)
{
    return insert(childCount(), std::move(child));
}

// Takes ownership of the child, which must not be null. An index out of range is clamped: with 3
// children, 7 inserts at 3 (the end) and -2 at 0. The returned pointer stays valid as long as the
// node lives, even when its siblings move.
XmlNode* XmlNode::insert(int index, std::unique_ptr<XmlNode> child)
{
    child->m_parent = this;
    XmlNode* raw = child.get();
    m_children.insert(m_children.begin() + qBound(0, index, childCount()), std::move(child));
    return raw;
}

XmlNode* XmlNode::appendElement(const QString& name) { return append(element(name)); }

// Unlike insert(), the index is not clamped and must name an existing child. The pointer is moved
// out before the slot is erased, or the erase would destroy the node; the caller then owns a node
// without a parent.
std::unique_ptr<XmlNode> XmlNode::take(int index)
{
    std::unique_ptr<XmlNode> c = std::move(m_children[size_t(index)]);
    m_children.erase(m_children.begin() + index);
    c->m_parent = nullptr;
    return c;
}

// A deep copy without a parent. The children go through append(), so that their parent pointers
// lead to the copies and not into the original tree.
std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto n = std::make_unique<XmlNode>();
    n->m_kind = m_kind;
    n->m_name = m_name;
    n->m_value = m_value;
    n->m_attrs = m_attrs;
    n->m_children.reserve(m_children.size());
    for (const auto& c : m_children)
        n->append(c->clone());
    return n;
}

// Comments and processing instructions add nothing: their value is not returned here and the
// parser gives them no children.
QString XmlNode::innerText() const
{
    if (m_kind == Kind::Text || m_kind == Kind::CData)
        return m_value;
    QString s;
    for (const auto& c : m_children)
        s += c->innerText();
    return s;
}

// ---------------------------------------------------------------------------

bool XmlDocument::parse(const QByteArray& data, QString* error)
{
    // The old tree goes first, so pointers into it are invalid after this call even when the new
    // data turns out to be bad.
    m_prolog.clear();
    m_root.reset();
    QXmlStreamReader r(data);
    r.setNamespaceProcessing(false);
    XmlNode* cur = nullptr;
    int depth = 0;
    // Finds the place of a new node: inside the open element, else as the root, else in the
    // prolog. The returned raw pointer becomes the open element when the node is an element.
    auto add = [&](std::unique_ptr<XmlNode> n) -> XmlNode* {
        if (cur)
            return cur->append(std::move(n));
        if (n->isElement() && !m_root) {
            m_root = std::move(n);
            return m_root.get();
        }
        if (!m_root) {
            m_prolog.push_back(std::move(n));
            return m_prolog.back().get();
        }
        return nullptr;  // after the root element: dropped
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            // A declaration that does not say standalone="yes" clears the flag, so that
            // serialize() leaves the attribute out. Data with no declaration at all has an empty
            // version and keeps the flag.
            if (!r.isStandaloneDocument() && !r.documentVersion().isEmpty())
                m_standalone.clear();
            break;
        case QXmlStreamReader::StartElement: {
            // The root is level 1, so level 256 is still read and level 257 is refused.
            // raiseError() makes atEnd() true, which ends the loop; the break only leaves the
            // switch.
            if (++depth > MaxDepth) {
                r.raiseError(QStringLiteral("The elements are nested deeper than %1 levels.").arg(MaxDepth));
                break;
            }
            auto e = XmlNode::element(r.qualifiedName().toString());
            for (const QXmlStreamAttribute& a : r.attributes())
                e->setAttribute(a.qualifiedName().toString(), a.value().toString());
            // With namespace processing off the declarations come as
            // attributes already; they are kept where they were written.
            cur = add(std::move(e));
            break;
        }
        case QXmlStreamReader::EndElement:
            // Closing the root sets cur to its null parent, which is how add() knows that later
            // nodes stand outside the root.
            --depth;
            if (cur)
                cur = cur->parent();
            break;
        case QXmlStreamReader::Characters:
            if (cur)  // blanks between prolog items are not kept
                add(XmlNode::make(r.isCDATA() ? XmlNode::Kind::CData : XmlNode::Kind::Text, QString(),
                                  r.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            add(XmlNode::make(XmlNode::Kind::Comment, QString(), r.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            add(XmlNode::make(XmlNode::Kind::ProcessingInstruction, r.processingInstructionTarget().toString(),
                              r.processingInstructionData().toString()));
            break;
        // A DOCTYPE ends here and is dropped. A token that reports an error needs no case, as
        // hasError() is asked after the loop.
        default:
            break;
        }
    }
    // An error may come after much of the tree has been built; the root is thrown away so that a
    // caller never sees half a document.
    if (r.hasError() || !m_root) {
        if (error)
            *error = r.hasError() ? QStringLiteral("XML error at line %1: %2").arg(r.lineNumber()).arg(r.errorString())
                                  : QStringLiteral("The XML document has no root element.");
        m_root.reset();
        return false;
    }
    return true;
}

namespace {
// A bare CR would be read back as LF by an XML parser, so it is written as a character reference.
// Escaping ">" keeps "]]>" from appearing in plain text, where XML forbids it.
void escapeText(const QString& s, QString& out)
{
    out.reserve(out.size() + s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
}

// Parsers turn a bare tab or line break in an attribute into a blank, so these are written as
// references to survive the next read. The double quote must be escaped because write() puts
// values between double quotes.
void escapeAttribute(const QString& s, QString& out)
{
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default: out += c;
        }
    }
}

// Adds no indentation or line breaks, because blanks between elements would be read back as text
// nodes. CDATA and comment values go out unescaped, so a value set by code must not contain their
// end marks.
void write(const XmlNode& n, QString& out)
{
    switch (n.kind()) {
    case XmlNode::Kind::Text:
        escapeText(n.value(), out);
        return;
    case XmlNode::Kind::CData:
        out += QLatin1String("<![CDATA[");
        out += n.value();
        out += QLatin1String("]]>");
        return;
    case XmlNode::Kind::Comment:
        out += QLatin1String("<!--");
        out += n.value();
        out += QLatin1String("-->");
        return;
    case XmlNode::Kind::ProcessingInstruction:
        out += QLatin1String("<?");
        out += n.name();
        if (!n.value().isEmpty()) {
            out += QLatin1Char(' ');
            out += n.value();
        }
        out += QLatin1String("?>");
        return;
    case XmlNode::Kind::Element:
        break;
    }
    out += QLatin1Char('<');
    out += n.name();
    for (const auto& a : n.attributes()) {
        out += QLatin1Char(' ');
        out += a.first;
        out += QLatin1String("=\"");
        escapeAttribute(a.second, out);
        out += QLatin1Char('"');
    }
    // An element read as a start and end tag with nothing between them is written in the short
    // form, which means the same in XML.
    if (n.childCount() == 0) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    for (int i = 0; i < n.childCount(); ++i)
        write(*n.child(i), out);
    out += QLatin1String("</");
    out += n.name();
    out += QLatin1Char('>');
}
}  // namespace

// The output is UTF-8 whatever encoding was read, and the declaration is built anew. Of
// m_standalone only whether it is empty counts; its text is not written.
QByteArray XmlDocument::serialize() const
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"");
    if (!m_standalone.isEmpty())
        out += QLatin1String(" standalone=\"yes\"");
    out += QLatin1String("?>\r\n");
    for (const auto& p : m_prolog)
        write(*p, out);
    if (m_root)
        write(*m_root, out);
    return out.toUtf8();
}

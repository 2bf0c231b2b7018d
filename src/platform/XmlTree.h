#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

// A small editable XML tree that keeps a document as it was read: names as
// written (prefixes included, no namespace processing), attributes in their
// order, and every text node, also those made only of blanks (a word
// processor's " " run must survive a read and a write). Comments, processing
// instructions and CDATA sections are kept; the DOCTYPE is not (the document
// parts this is used for have none).
class XmlNode {
public:
    enum class Kind { Element, Text, Comment, ProcessingInstruction, CData };

    static std::unique_ptr<XmlNode> make(Kind kind, const QString& name, const QString& value);
    static std::unique_ptr<XmlNode> element(const QString& name);
    static std::unique_ptr<XmlNode> text(const QString& text);

    Kind kind() const { return m_kind; }
    bool isElement() const { return m_kind == Kind::Element; }
    bool isElement(const QString& name) const { return m_kind == Kind::Element && m_name == name; }
    // Element name or processing-instruction target.
    const QString& name() const { return m_name; }
    // Text, comment, CDATA or processing-instruction data.
    const QString& value() const { return m_value; }
    void setValue(const QString& v) { m_value = v; }

    // Attributes, in document order.
    const QList<QPair<QString, QString>>& attributes() const { return m_attrs; }
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name, const QString& fallback = QString()) const;
    void setAttribute(const QString& name, const QString& value);

    XmlNode* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    XmlNode* child(int i) const { return m_children[size_t(i)].get(); }
    int indexOf(const XmlNode* child) const;
    // The first child element of that name; nullptr when none.
    XmlNode* firstChild(const QString& name) const;
    // Every descendant element of that name, in document order.
    void collect(const QString& name, QList<XmlNode*>& out) const;

    XmlNode* append(std::unique_ptr<XmlNode> child);
    XmlNode* insert(int index, std::unique_ptr<XmlNode> child);
    // Convenience: appends a new element of that name.
    XmlNode* appendElement(const QString& name);
    std::unique_ptr<XmlNode> take(int index);
    void remove(int index) { take(index); }
    std::unique_ptr<XmlNode> clone() const;
    // The text of every text and CDATA node below, in order.
    QString innerText() const;

private:
    Kind m_kind = Kind::Element;
    QString m_name;
    QString m_value;
    QList<QPair<QString, QString>> m_attrs;
    XmlNode* m_parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> m_children;
};

class XmlDocument {
public:
    // The deepest nesting of elements read. The tree's walks go down the
    // levels one call each, so a document nested deeper (no word processor
    // writes one) is refused rather than run out of stack.
    static constexpr int MaxDepth = 256;

    // Reads a document; false and a message (with the line) when it is not
    // well-formed XML, nests elements deeper than MaxDepth or has no root
    // element.
    bool parse(const QByteArray& data, QString* error = nullptr);
    // The document as UTF-8 with a standalone XML declaration.
    QByteArray serialize() const;

    XmlNode* root() const { return m_root.get(); }
    void setRoot(std::unique_ptr<XmlNode> root) { m_root = std::move(root); }

private:
    // Nodes before the root element (comments, processing instructions).
    std::vector<std::unique_ptr<XmlNode>> m_prolog;
    std::unique_ptr<XmlNode> m_root;
    QString m_standalone = QStringLiteral("yes");
};

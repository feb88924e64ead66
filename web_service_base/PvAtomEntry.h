#pragma once
// Views over the elements of an Atom feed document, and the feed document of the photo albums
// service. Element names are matched with their prefixes as written ("gphoto:id"), without regard
// to case; namespaces are not resolved. Views never own elements.
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <memory>
#include <mutex>

namespace PvAtom {
// Taken while reply text is parsed or a document is written as text.
std::mutex& Lock();
// The first direct child element of that name; null when none.
QDomElement Child(const QDomElement& parent, const QString& name);
// Every direct child element of that name, in document order.
QList<QDomElement> Children(const QDomElement& parent, const QString& name);
// The element's text: a CDATA section as it stands, other text with the entities resolved.
QString Text(const QDomElement& e);
// The text of the child of that name ("" when missing).
QString ChildText(const QDomElement& parent, const QString& name);
// Appends a child element holding text (nothing for an empty name).
QDomElement AppendText(QDomElement parent, const QString& name, const QString& text);
// Replaces the element's content with one text node (nothing for a null element).
void SetText(QDomElement e, const QString& text);
} // namespace PvAtom

class TPvAtomBase {
public:
    explicit TPvAtomBase(const QDomElement& e = QDomElement()) : m_node(e) {}
    virtual ~TPvAtomBase() = default;
    bool Attached() const { return !m_node.isNull(); }
    const QDomElement& Node() const { return m_node; }
    void SetNode(const QDomElement& e)
    {
        if (Attached())
            Unload();
        m_node = e;
        if (Attached())
            Load();
    }
    QString Attribute(const QString& name) const { return Attached() ? m_node.attribute(name) : QString(); }
    void SetAttribute(const QString& name, const QString& value)
    {
        if (Attached())
            m_node.setAttribute(name, value);
    }

protected:
    virtual void Load() {}
    virtual void Unload() {}
    QDomElement m_node;
};

class TPvAtomNode : public TPvAtomBase {
public:
    using TPvAtomBase::TPvAtomBase;
    QString GetValue() const { return PvAtom::Text(m_node); }
    void SetValue(const QString& text);
};

class TPvAtomText : public TPvAtomNode {
public:
    using TPvAtomNode::TPvAtomNode;
    QString GetSrc() const { return Attribute(QStringLiteral("src")); }
    void SetType(const QString& type) { SetAttribute(QStringLiteral("type"), type); }
};

class TPvAtomAuthor : public TPvAtomBase {
public:
    using TPvAtomBase::TPvAtomBase;
    QString GetName() const { return PvAtom::ChildText(m_node, QStringLiteral("name")); }
    QString GetURI() const { return PvAtom::ChildText(m_node, QStringLiteral("uri")); }
};

class TPvAtomGenerator : public TPvAtomNode {
public:
    using TPvAtomNode::TPvAtomNode;
    QString GetURI() const { return Attribute(QStringLiteral("uri")); }
    void SetURI(const QString& v) { SetAttribute(QStringLiteral("uri"), v); }
    void SetVersion(const QString& v) { SetAttribute(QStringLiteral("version"), v); }
};

class TPvAtomLink : public TPvAtomBase {
public:
    using TPvAtomBase::TPvAtomBase;
    QString GetHref() const { return Attribute(QStringLiteral("href")); }
    QString GetRel() const { return Attribute(QStringLiteral("rel")); }
};

class TPvAtomEntry : public TPvAtomBase {
public:
    explicit TPvAtomEntry(const QDomElement& e = QDomElement()) { SetNode(e); }
    ~TPvAtomEntry() override { m_links.clear(); }
    const QList<TPvAtomLink>& GetLinks() const { return m_links; }
    // The href of the first link with that rel ("" when none).
    QString LinkHref(const QString& rel, bool last = false) const;
    QString Value(const QString& child) const { return PvAtom::ChildText(m_node, child); }
    QDomElement ChildNode(const QString& name) const { return PvAtom::Child(m_node, name); }
    // Writers: a new child, nothing on a detached entry.
    TPvAtomNode NewNode(const QString& name, const QString& text);
    TPvAtomText NewTitle(const QString& text);
    TPvAtomText NewSummary(const QString& text);
    TPvAtomGenerator NewGenerator(const QString& version);
    void NewCategory(const QString& scheme, const QString& term);

    // Where the generator element points; the maker's web address.
    static QString MakerURL();

protected:
    void Load() override;
    void Unload() override { m_links.clear(); }
    QList<TPvAtomLink> m_links;
};

// The photo albums feed document: owns the XML document, the feed view is its root.
class TPvLkPicasaXML : public TPvAtomEntry {
public:
    TPvLkPicasaXML() { Clear(); }
    void Clear();
    // False with the parser's message when the text is not XML.
    bool LoadText(const QString& text, QString* error = nullptr);
    void NewRoot(const QString& name);
    void AddRootAttribute(const QString& name, const QString& value) { SetAttribute(name, value); }
    QString SaveText() const;
    QString SaveRootText() const;
    const QList<TPvAtomEntry>& GetEntries() const { return m_entries; }

protected:
    void Load() override;
    void Unload() override;

private:
    QDomDocument m_doc;
    QList<TPvAtomEntry> m_entries;
};

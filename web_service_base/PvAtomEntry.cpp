/*
 * Reads and writes Atom XML through light views over shared QDom nodes. The PvAtom helpers find,
 * read and append elements, and the entry classes keep lists derived from the node they hold.
 * SetNode drives this: it calls Unload for the old node and Load for the new one, so the link and
 * entry lists are snapshots, and elements appended later are not in them. The feed class owns the
 * document but is detached after Clear, so NewRoot or a successful LoadText must come before the
 * writers have any effect.
 */
#include "web_service_base/PvAtomEntry.h"

#include "foundation/PvInputLimits.h"

#include <QTextStream>

namespace PvAtom {

// The local static is created once, thread-safely, on first use, so all callers share one mutex.
// It is not recursive: code that holds it must not call LoadText, SaveText or SaveRootText.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

QDomElement Child(const QDomElement& parent, const QString& name)
{
    // Names are compared here because firstChildElement(name) is case-sensitive, and "Link" must
    // also find "link". A null parent has no children, so the loop ends at once.
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (c.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return {};
}

QList<QDomElement> Children(const QDomElement& parent, const QString& name)
{
    QList<QDomElement> out;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (c.tagName().compare(name, Qt::CaseInsensitive) == 0)
            out.append(c);
    return out;
}

// The parser resolves entities once; the text is returned as the reply meant it.
QString Text(const QDomElement& e)
{
    if (e.isNull())
        return {};
    const QDomNode first = e.firstChild();
    if (first.isNull())
        return {};
    for (QDomNode n = first; !n.isNull(); n = n.nextSibling())
        if (n.nodeType() == first.nodeType())
            return n.isCDATASection() ? n.toCDATASection().data() : n.isText() ? n.toText().data() : QString();
    return {};
}

QString ChildText(const QDomElement& parent, const QString& name)
{
    // A missing child arrives in Text as a null element and comes back as an empty string, so
    // callers need no check of their own.
    return Text(Child(parent, name));
}

QDomElement AppendText(QDomElement parent, const QString& name, const QString& text)
{
    if (parent.isNull() || name.isEmpty())
        return {};
    QDomElement e = parent.ownerDocument().createElement(name);
    if (!text.isEmpty())
        e.appendChild(parent.ownerDocument().createTextNode(text));
    parent.appendChild(e);
    return e;
}

void SetText(QDomElement e, const QString& text)
{
    if (e.isNull())
        return;
    // QDomElement is a handle to a shared node, so emptying this copy changes the document itself.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    // The writer escapes "&", "<", ">" and quotes when the document is saved.
    e.appendChild(e.ownerDocument().createTextNode(text));
}

} // namespace PvAtom

void TPvAtomNode::SetValue(const QString& text)
{
    PvAtom::SetText(m_node, text);
}

QString TPvAtomEntry::MakerURL()
{
    return QStringLiteral("https://www.parvanelarkspan.com");
}

void TPvAtomEntry::Load()
{
    // SetNode has run Unload on a previously attached view, so appending here does not duplicate
    // links.
    for (const QDomElement& e : PvAtom::Children(m_node, QStringLiteral("link")))
        m_links.append(TPvAtomLink(e));
}

QString TPvAtomEntry::LinkHref(const QString& rel, bool last) const
{
    // With two "edit" links, a then b, the default call stops at a; with last set the loop runs on
    // and b replaces it. The rel is compared case-sensitively.
    QString found;
    for (const TPvAtomLink& l : m_links)
        if (l.GetRel() == rel) {
            found = l.GetHref();
            if (!last)
                break;
        }
    return found;
}

TPvAtomNode TPvAtomEntry::NewNode(const QString& name, const QString& text)
{
    return TPvAtomNode(PvAtom::AppendText(m_node, name, text));
}

TPvAtomText TPvAtomEntry::NewTitle(const QString& text)
{
    // On a detached entry AppendText returns a null element, and the two setters below then do
    // nothing.
    TPvAtomText t(PvAtom::AppendText(m_node, QStringLiteral("title"), QString()));
    t.SetType(QStringLiteral("text"));
    t.SetValue(text);
    return t;
}

TPvAtomText TPvAtomEntry::NewSummary(const QString& text)
{
    TPvAtomText t(PvAtom::AppendText(m_node, QStringLiteral("summary"), QString()));
    // The markup goes in as plain text and is escaped on saving: "<b>" is written with "&lt;",
    // which is how Atom carries html content.
    t.SetType(QStringLiteral("html"));
    t.SetValue(text);
    return t;
}

TPvAtomGenerator TPvAtomEntry::NewGenerator(const QString& version)
{
    TPvAtomGenerator g(PvAtom::AppendText(m_node, QStringLiteral("generator"), QString()));
    g.SetURI(MakerURL());
    g.SetVersion(version);
    g.SetValue(QStringLiteral("Parvane Larkspan"));
    return g;
}

void TPvAtomEntry::NewCategory(const QString& scheme, const QString& term)
{
    QDomElement c = PvAtom::AppendText(m_node, QStringLiteral("category"), QString());
    if (c.isNull())
        return;
    c.setAttribute(QStringLiteral("scheme"), scheme);
    c.setAttribute(QStringLiteral("term"), term);
}

void TPvLkPicasaXML::Clear()
{
    // Detaching first empties the link and entry lists, so no view of the old document stays in
    // them.
    SetNode(QDomElement());
    m_doc = QDomDocument();
    m_doc.appendChild(m_doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    // A placeholder root that NewRoot renames. The view is not attached to it here.
    m_doc.appendChild(m_doc.createElement(QStringLiteral("feed")));
}

bool TPvLkPicasaXML::LoadText(const QString& text, QString* error)
{
    SetNode(QDomElement());
    QDomDocument doc;
    QString message;
    int line = 0;
    bool ok;
    try {
        // Covers the limit check and the parse, and is released when the try block ends, before
        // either failure path calls Clear.
        std::lock_guard<std::mutex> lock(PvAtom::Lock());
        pv::CheckXmlReply(text);
        ok = static_cast<bool>(doc.setContent(text, &message, &line));
    } catch (const pv::EInputLimit& e) {
        if (error)
            *error = e.message();
        Clear();
        return false;
    }
    if (!ok || doc.documentElement().isNull()) {
        if (error)
            *error = QStringLiteral("The reply is not a feed: %1 (line %2).").arg(message).arg(line);
        // A failed load leaves the fresh, detached document of Clear, so Attached() is false and
        // the old feed is gone.
        Clear();
        return false;
    }
    m_doc = doc;
    SetNode(m_doc.documentElement());
    return true;
}

void TPvLkPicasaXML::NewRoot(const QString& name)
{
    // Renames the existing root instead of adding one, because an XML document has a single root
    // element; attaching it enables the writers.
    QDomElement root = m_doc.documentElement();
    root.setTagName(name);
    SetNode(root);
}

QString TPvLkPicasaXML::SaveText() const
{
    std::lock_guard<std::mutex> lock(PvAtom::Lock());
    return m_doc.toString(-1);
}

QString TPvLkPicasaXML::SaveRootText() const
{
    std::lock_guard<std::mutex> lock(PvAtom::Lock());
    QString out;
    QTextStream s(&out);
    // Saves the root element alone, without the xml instruction that SaveText includes; -1 adds no
    // whitespace.
    m_doc.documentElement().save(s, -1);
    return out;
}

void TPvLkPicasaXML::Load()
{
    TPvAtomEntry::Load();
    // Each entry loads its own links as it is constructed. Children looks at direct children only,
    // so those links do not mix with the feed's.
    for (const QDomElement& e : PvAtom::Children(m_node, QStringLiteral("entry")))
        m_entries.append(TPvAtomEntry(e));
}

void TPvLkPicasaXML::Unload()
{
    m_entries.clear();
    TPvAtomEntry::Unload();
}

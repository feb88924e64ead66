/*
 * Turns article markup into a tree of nodes and writes that tree back as editor content, published
 * HTML or plain text. ParseUtf8 lets tidy read the input, and CopyTree rebuilds what lies below
 * body as THtmlNode objects, each owned by its parent. The root stands for body and is never
 * written or visited itself: queries and edits walk its descendants. Writer serializes the tree,
 * whole or one side of the read-more marker, while TextWriter reduces it to lines. Pictures live
 * in the attributes of their img elements; ReadPicture turns these into records, and the address
 * built from a record's id ties published markup, links and records together.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"

#include "editor/PvQjEditorTagUtils.h"

#include <QSet>
#include <QStringList>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

namespace pvhtml {

namespace {

const QString kHref = QStringLiteral("href");
const QString kSrc = QStringLiteral("src");

// Elements written without an end tag; Writer also ignores children of such a node. Names are
// compared as they stand, so they must be lower case, which CopyTree sees to.
bool IsVoid(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),   QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),
    };
    return names.contains(name);
}

// Text directly inside these is written unescaped, because HTML does not decode entities there: a
// script holding a<b would break if it came out as a&lt;b.
bool IsRawText(const QString& name)
{
    return name == QLatin1String("script") || name == QLatin1String("style");
}

// Elements that start and end a line of their own in TextWriter.
bool IsBlock(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("p"),          QStringLiteral("div"),     QStringLiteral("h1"),      QStringLiteral("h2"),
        QStringLiteral("h3"),         QStringLiteral("h4"),      QStringLiteral("h5"),      QStringLiteral("h6"),
        QStringLiteral("li"),         QStringLiteral("td"),      QStringLiteral("th"),      QStringLiteral("tr"),
        QStringLiteral("table"),      QStringLiteral("blockquote"), QStringLiteral("pre"),  QStringLiteral("ul"),
        QStringLiteral("ol"),         QStringLiteral("dl"),      QStringLiteral("dt"),      QStringLiteral("dd"),
        QStringLiteral("hr"),         QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("header"),
        QStringLiteral("footer"),     QStringLiteral("nav"),     QStringLiteral("aside"),   QStringLiteral("figure"),
        QStringLiteral("figcaption"), QStringLiteral("address"), QStringLiteral("center"),  QStringLiteral("caption"),
        QStringLiteral("main"),       QStringLiteral("form"),    QStringLiteral("fieldset"), QStringLiteral("details"),
        QStringLiteral("summary"),
    };
    return names.contains(name);
}

// Elements whose content is no text of the article.
bool IsHiddenText(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("script"), QStringLiteral("style"),  QStringLiteral("template"), QStringLiteral("title"),
        QStringLiteral("head"),   QStringLiteral("noscript"), QStringLiteral("iframe"), QStringLiteral("object"),
        QStringLiteral("video"),  QStringLiteral("audio"),  QStringLiteral("select"),
    };
    return names.contains(name);
}

// Tests for presence, not value, since attr() gives a null string both for a missing attribute and
// for one without a value.
bool IsReadMore(const THtmlNode& n)
{
    return n.kind == THtmlNode::Element && n.hasAttr(ReadMoreAttr);
}

// A null pointer becomes a null QString rather than an empty one. WriteAttrs relies on the
// difference to tell a bare attribute from one with an empty value.
QString FromTidy(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The buffer is freed on both paths; a node without a value gives a null string, which CopyTree
// drops for text nodes.
QString NodeValue(TidyDoc doc, TidyNode node)
{
    TidyBuffer buf;
    tidyBufInit(&buf);
    QString text;
    if (tidyNodeGetValue(doc, node, &buf) && buf.bp)
        text = QString::fromUtf8(reinterpret_cast<const char*>(buf.bp), int(buf.size));
    tidyBufFree(&buf);
    return text;
}

// Returning no tells tidy to suppress the message.
Bool TidyQuietFilter(TidyDoc, TidyReportLevel, uint, uint, ctmbstr)
{
    return no;
}

// The tree of a tidy document below body, walked without recursion so deep markup cannot exhaust a
// worker's stack.
void CopyTree(TidyDoc doc, TidyNode body, THtmlNode* root)
{
    // One run of siblings still to be copied: the next tidy node, the node that receives the
    // copies, and the level they get there. Children of the root are at level 1.
    struct Frame {
        TidyNode next;
        THtmlNode* parent;
        int depth;
    };
    std::vector<Frame> stack;
    stack.push_back({tidyGetChild(body), root, 1});
    while (!stack.empty()) {
        Frame& top = stack.back();
        const TidyNode cur = top.next;
        // The run is used up, so the walk goes back to the siblings waiting one level up.
        if (!cur) {
            stack.pop_back();
            continue;
        }
        // Advance the frame before anything is pushed: push_back may move the vector's storage and
        // leave top dangling. Parent and depth are copied out for the same reason.
        top.next = tidyGetNext(cur);
        THtmlNode* parent = top.parent;
        const int depth = top.depth;
        auto node = std::make_unique<THtmlNode>();
        switch (tidyNodeGetType(cur)) {
        case TidyNode_Text:
            node->kind = THtmlNode::Text;
            node->text = NodeValue(doc, cur);
            if (node->text.isEmpty())
                continue;
            parent->append(std::move(node));
            continue;
        case TidyNode_Comment:
            node->kind = THtmlNode::Comment;
            node->text = NodeValue(doc, cur);
            parent->append(std::move(node));
            continue;
        case TidyNode_Start:
        // Kind is not set for elements, so this branch relies on the default of THtmlNode.
        case TidyNode_StartEnd: {
            const char* name = tidyNodeGetName(cur);
            if (!name)
                continue;
            // Lower-casing here lets the name sets and the plain == comparisons elsewhere work.
            node->name = QString::fromUtf8(name).toLower();
            for (TidyAttr a = tidyAttrFirst(cur); a; a = tidyAttrNext(a)) {
                const char* an = tidyAttrName(a);
                if (an)
                    node->attrs.append({QString::fromUtf8(an).toLower(), FromTidy(tidyAttrValue(a))});
            }
            THtmlNode* added = parent->append(std::move(node));
            // At MaxDepth the element is kept but stays empty, and its children become its
            // following siblings at the same level. No content is lost, and the depth stays
            // bounded for the writers and walkers, which do recurse.
            if (const TidyNode child = tidyGetChild(cur)) {
                if (depth < MaxDepth)
                    stack.push_back({child, added, depth + 1});
                else
                    stack.push_back({child, parent, depth});
            }
            continue;
        }
        default:
            continue; // doctype, processing instructions, CDATA and server-side sections
        }
    }
}

// Publishing drops the library's own data-pv attributes and contenteditable, which only serve
// editing. A null value writes the bare name, as in disabled; an empty one writes alt="".
void WriteAttrs(QString& out, const THtmlNode& n, bool publish)
{
    for (const auto& a : n.attrs) {
        if (publish && (IsOurAttribute(a.first) || a.first == QLatin1String("contenteditable")))
            continue;
        out += u' ';
        out += a.first;
        if (!a.second.isNull()) {
            out += QLatin1String("=\"");
            out += EscapeAttribute(a.second);
            out += u'"';
        }
    }
}

// Searches upwards only, so a link counts when it encloses the node at whatever distance.
const THtmlNode* NearestLink(const THtmlNode& n)
{
    for (const THtmlNode* p = n.parent; p; p = p->parent)
        if (p->is("a"))
            return p;
    return nullptr;
}

// Serializes a tree, whole or one side of a marker.
class Writer {
public:
    enum Part { All, Before, After };

    // The collected array is not owned and may be null, in which case pictures are still rewritten
    // but not gathered.
    Writer(THtmlForm form, TPvQjArticlePictureArray* collected) : m_publish(form == THtmlForm::Publish), m_collected(collected) {}

    // State is reset on each call, so one Writer can produce both halves in turn. With lines set,
    // a newline goes only between two neighbouring top-level elements; next to text it could show
    // up as a space.
    QString Write(const THtmlNode& root, Part part, const THtmlNode* marker, bool lines = false)
    {
        m_part = part;
        m_marker = marker;
        m_passed = false;
        m_ancestors.clear();
        for (const THtmlNode* p = marker ? marker->parent : nullptr; p; p = p->parent)
            m_ancestors.insert(p);
        QString out;
        const THtmlNode* previous = nullptr;
        for (const auto& c : root.children) {
            if (lines && previous && previous->kind == THtmlNode::Element && c->kind == THtmlNode::Element)
                out += u'\n';
            Node(out, *c);
            previous = c.get();
        }
        return out;
    }

private:
    // Writes one node and its subtree. For a half, nodes on the wrong side are skipped with all
    // they contain, but ancestors of the marker are written in both halves so that each has
    // balanced tags. With the marker between a and b in one div, Before gives <div>a</div> and
    // After gives <div>b</div>.
    void Node(QString& out, const THtmlNode& n)
    {
        if (m_part != All) {
            if (&n == m_marker) {
                m_passed = true;
                return;
            }
            // For Before this skips once the marker has been passed, for After as long as it has
            // not.
            if (!m_ancestors.contains(&n) && ((m_part == Before) == m_passed))
                return;
        }
        switch (n.kind) {
        case THtmlNode::Text:
            out += (n.parent && IsRawText(n.parent->name)) ? n.text : EscapeText(n.text);
            return;
        case THtmlNode::Comment:
            if (!m_publish) {
                out += QLatin1String("<!--");
                out += n.text;
                out += QLatin1String("-->");
            }
            return;
        case THtmlNode::Element:
            break;
        }
        // The chosen marker was already handled above. This drops further markers from a half, and
        // all of them when publishing; only whole, unpublished output keeps them.
        if (IsReadMore(n) && (m_publish || m_part != All))
            return;
        out += u'<';
        out += n.name;
        if (m_publish && n.name == QLatin1String("img"))
            PublishedPicture(out, n);
        else if (m_publish && n.name == QLatin1String("a"))
            PublishedLink(out, n);
        else
            WriteAttrs(out, n, m_publish);
        out += u'>';
        if (IsVoid(n.name))
            return;
        for (const auto& c : n.children)
            Node(out, *c);
        out += QLatin1String("</");
        out += n.name;
        out += u'>';
    }

    void PublishedPicture(QString& out, const THtmlNode& n)
    {
        TPvQjArticlePictureRec rec;
        if (!ReadPicture(n, rec) || (rec.Info.Kind != 0 && rec.Info.Kind != 4)) {
            WriteAttrs(out, n, true);
            return;
        }
        // A scratch node holds the changed attributes, since writing must leave the document
        // itself untouched.
        THtmlNode copy;
        copy.attrs = n.attrs;
        copy.setAttr(kSrc, PlaceholderAddress(rec.Id));
        WriteAttrs(out, copy, true);
        if (!m_collected)
            return;
        // A picture used twice is rewritten both times but collected once; the first record with
        // an id stays.
        for (const auto& p : *m_collected)
            if (p.Id == rec.Id)
                return;
        m_collected->append(rec);
    }

    // Strips the origin marker from the front of an href, leaving the address behind it. The match
    // is case-sensitive, and links without the marker keep their href.
    void PublishedLink(QString& out, const THtmlNode& n)
    {
        const QString href = n.attr(kHref);
        if (!href.startsWith(PvQjOriginLinkMarker)) {
            WriteAttrs(out, n, true);
            return;
        }
        THtmlNode copy;
        copy.attrs = n.attrs;
        copy.setAttr(kHref, href.mid(PvQjOriginLinkMarker.size()));
        WriteAttrs(out, copy, true);
    }

    bool m_publish;
    TPvQjArticlePictureArray* m_collected;
    Part m_part = All;
    const THtmlNode* m_marker = nullptr;
    // Set when the walk reaches the marker. It works because nodes are visited in document order.
    bool m_passed = false;
    QSet<const THtmlNode*> m_ancestors;
};

// Lines of plain text, as a reader sees the page.
class TextWriter {
public:
    QString Write(const THtmlNode& root)
    {
        for (const auto& c : root.children)
            Node(*c, false);
        // Flushes text that no block or break has ended yet. Blank lines at the end are then
        // removed, while those at the start or in the middle stay.
        EndLine(false);
        while (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
        return m_lines.join(u'\n');
    }

private:
    void Node(const THtmlNode& n, bool pre)
    {
        if (n.kind == THtmlNode::Comment)
            return;
        if (n.kind == THtmlNode::Text) {
            Text(n.text, pre);
            return;
        }
        if (IsHiddenText(n.name) || IsReadMore(n))
            return;
        if (n.name == QLatin1String("br")) {
            EndLine(true);
            return;
        }
        // A block closes the line before it and its own last line. In <p>a<br></p>b the break ends
        // the line with a, the end of p finds nothing to end, and the result is two lines without
        // a blank one between.
        const bool block = IsBlock(n.name);
        if (block)
            EndLine(false);
        const bool inPre = pre || n.name == QLatin1String("pre") || n.name == QLatin1String("textarea");
        for (const auto& c : n.children)
            Node(*c, inPre);
        if (block)
            EndLine(false);
    }

    // Collapses white space as a browser does, except inside pre and textarea. A no-break space is
    // not collapsed but comes out as an ordinary space.
    void Text(const QString& text, bool pre)
    {
        for (const QChar ch : text) {
            if (pre) {
                if (ch == u'\n')
                    EndLine(true);
                else if (ch != u'\r')
                    m_line += ch == QChar::Nbsp ? QChar(u' ') : ch;
                continue;
            }
            if (ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\f') {
                // The space is only noted here and written before the next visible character. So
                // none appears at the start or end of a line, and a space at the end of one text
                // node still separates it from the next: "a " followed by " b" gives "a b".
                m_space = !m_line.isEmpty();
                continue;
            }
            if (m_space) {
                m_line += u' ';
                m_space = false;
            }
            m_line += ch == QChar::Nbsp ? QChar(u' ') : ch;
        }
    }

    // A line break always ends a line; a block boundary only one that holds text.
    void EndLine(bool always)
    {
        if (m_line.isEmpty() && !always)
            return;
        m_lines.append(m_line);
        m_line.clear();
        m_space = false;
    }

    QStringList m_lines;
    QString m_line;
    bool m_space = false;
};

// Visits descendants in document order, a node before its children. The node passed in is not
// visited.
template <class Visit>
void Walk(const THtmlNode& n, Visit&& visit)
{
    for (const auto& c : n.children) {
        visit(*c);
        Walk(*c, visit);
    }
}

// The visitor may change attributes, also those of ancestors, but must not add to or erase from
// the child list being walked, which would invalidate the loop.
template <class Visit>
void WalkMutable(THtmlNode& n, Visit&& visit)
{
    for (auto& c : n.children) {
        visit(*c);
        WalkMutable(*c, visit);
    }
}

const THtmlNode* FirstReadMore(const THtmlNode& root)
{
    const THtmlNode* found = nullptr;
    // The walk cannot be stopped early, so the check on found keeps the first marker in document
    // order.
    Walk(root, [&](const THtmlNode& n) {
        if (!found && IsReadMore(n))
            found = &n;
    });
    return found;
}

} // namespace

bool THtmlNode::hasAttr(const QString& n) const
{
    for (const auto& a : attrs)
        if (a.first.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Gives a null string when the attribute is missing as well as when it has no value; use hasAttr
// to tell these apart.
QString THtmlNode::attr(const QString& n) const
{
    for (const auto& a : attrs)
        if (a.first.compare(n, Qt::CaseInsensitive) == 0)
            return a.second;
    return QString();
}

// Overwrites the first match and keeps its place and spelling, so the order of attributes survives
// an edit. A new one goes last.
void THtmlNode::setAttr(const QString& n, const QString& value)
{
    for (auto& a : attrs)
        if (a.first.compare(n, Qt::CaseInsensitive) == 0) {
            a.second = value;
            return;
        }
    attrs.append({n, value});
}

void THtmlNode::removeAttr(const QString& n)
{
    attrs.removeIf([&](const QPair<QString, QString>& a) { return a.first.compare(n, Qt::CaseInsensitive) == 0; });
}

// Takes ownership and sets the back link. The returned pointer stays valid when the child list
// grows, because the list holds pointers to nodes and not the nodes; CopyTree depends on this.
THtmlNode* THtmlNode::append(std::unique_ptr<THtmlNode> child)
{
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

bool IsOurAttribute(const QString& name)
{
    return name.startsWith(QLatin1String("data-pv"), Qt::CaseInsensitive);
}

QString PlaceholderAddress(std::int32_t id)
{
    return QStringLiteral("pvhttp://P:%1").arg(id);
}

// No-break spaces are written as entities, so they remain visible in the source and cannot be
// mistaken for plain ones.
QString EscapeText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case 0xA0: out += QLatin1String("&nbsp;"); break;
        default: out += ch;
        }
    }
    return out;
}

// Values are written between double quotes, so the quote and the ampersand need escaping while <
// and > may stay.
QString EscapeAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case 0xA0: out += QLatin1String("&nbsp;"); break;
        default: out += ch;
        }
    }
    return out;
}

// Fills rec from the img element, its tag and the nearest enclosing link. It is reset first, so
// nothing from an earlier picture lingers. Returns false for other nodes and when the tag helper
// cannot read the item.
bool ReadPicture(const THtmlNode& img, TPvQjArticlePictureRec& rec)
{
    rec = TPvQjArticlePictureRec();
    if (!img.is("img"))
        return false;
    // The markup's own size, address and link address win over the tag's: the source view edits them.
    TPvQjPictureItemView item;
    item.Tag = img.attr(PictureTagAttr);
    // toInt gives 0 for a missing or non-numeric size, so "50%" and "100px" both count as 0.
    item.Height = item.OriginalHeight = img.attr(QStringLiteral("height")).toInt();
    item.Width = item.OriginalWidth = img.attr(QStringLiteral("width")).toInt();
    item.Source = img.attr(kSrc);
    const THtmlNode* a = NearestLink(img);
    if (a) {
        item.Linked = true;
        item.LinkTag = a->attr(LinkTagAttr);
        item.LinkHref = a->attr(kHref);
    }
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    if (!tags->ReadPictureItem(item, rec))
        return false;
    // If reading the tag yielded no link properties, they are taken from the attributes of the
    // link element, without the library's own.
    if (a && rec.Info.Link.Properties.isEmpty())
        for (const auto& p : a->attrs)
            if (!IsOurAttribute(p.first))
                rec.Info.Link.Properties.append({p.first, p.second});
    return true;
}

TPvLkHTMLDocument::TPvLkHTMLDocument() : m_root(std::make_unique<THtmlNode>())
{
    m_root->name = QStringLiteral("body");
}

TPvLkHTMLDocument::~TPvLkHTMLDocument() = default;
// A move hands over the root pointer, so nodes keep their addresses and their parent links stay
// valid. The source is left without a root and needs a new value before further use.
TPvLkHTMLDocument::TPvLkHTMLDocument(TPvLkHTMLDocument&&) noexcept = default;
TPvLkHTMLDocument& TPvLkHTMLDocument::operator=(TPvLkHTMLDocument&&) noexcept = default;

void TPvLkHTMLDocument::Clear()
{
    m_root->children.clear();
}

bool TPvLkHTMLDocument::IsEmpty() const
{
    return m_root->children.empty();
}

void TPvLkHTMLDocument::Parse(const QString& html)
{
    ParseUtf8(html.toUtf8());
}

// Replaces the whole content. The old tree goes first, so blank input leaves an empty document.
// Only what tidy places in body is taken over; the head is not kept.
void TPvLkHTMLDocument::ParseUtf8(const QByteArray& input)
{
    Clear();
    QByteArray bytes = input;
    // Names and attribute values come back from tidy as C strings, which end at the first zero
    // byte.
    bytes.removeIf([](char c) { return c == '\0'; });
    if (bytes.trimmed().isEmpty())
        return;
    const TidyDoc doc = tidyCreate();
    tidySetReportFilter(doc, TidyQuietFilter);
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    tidySetCharEncoding(doc, "utf8");
    // Keep the markup as written: no cleaning, merging, moving or rewriting of values.
    tidyOptSetBool(doc, TidyForceOutput, yes);
    tidyOptSetBool(doc, TidyShowWarnings, no);
    tidyOptSetInt(doc, TidyShowErrors, 0);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowInfo, no);
    // Empty elements can matter through their attributes alone, as the marker made by
    // AppendReadMore does.
    tidyOptSetBool(doc, TidyDropEmptyElems, no);
    tidyOptSetBool(doc, TidyDropEmptyParas, no);
    // These two options have three states, hence the integer setter with TidyNoState for off.
    tidyOptSetInt(doc, TidyMergeDivs, TidyNoState);
    tidyOptSetInt(doc, TidyMergeSpans, TidyNoState);
    tidyOptSetBool(doc, TidyMergeEmphasis, no);
    tidyOptSetBool(doc, TidyCoerceEndTags, no);
    tidyOptSetBool(doc, TidyLiteralAttribs, yes);
    tidyOptSetBool(doc, TidyAnchorAsName, no);
    tidyOptSetBool(doc, TidyFixUri, no);
    tidyOptSetBool(doc, TidyFixBackslash, no);
    tidyOptSetBool(doc, TidyLowerLiterals, no);
    tidyOptSetBool(doc, TidyStyleTags, no);
    // Accepts custom elements, those with a hyphen in the name, and treats them as inline.
    tidyOptSetInt(doc, TidyUseCustomTags, TidyCustomInline);
    TidyBuffer in;
    tidyBufInit(&in);
    tidyBufAppend(&in, bytes.data(), uint(bytes.size()));
    tidyParseBuffer(doc, &in);
    // The copy must be made before tidyRelease, as the tidy nodes belong to the document.
    if (const TidyNode body = tidyGetBody(doc))
        CopyTree(doc, body, m_root.get());
    tidyBufFree(&in);
    tidyBufFree(&errors);
    tidyRelease(doc);
}

// Moves the nodes over and leaves other empty; append points each one at its new parent. The list
// is cleared because it holds only null pointers afterwards. The argument must be a different
// document, since this one's list grows during the loop.
void TPvLkHTMLDocument::Append(TPvLkHTMLDocument&& other)
{
    for (auto& c : other.m_root->children)
        m_root->append(std::move(c));
    other.m_root->children.clear();
}

QString TPvLkHTMLDocument::PlainText() const
{
    return TextWriter().Write(*m_root);
}

QString TPvLkHTMLDocument::Html(THtmlForm form, TPvQjArticlePictureArray* collected) const
{
    return Writer(form, collected).Write(*m_root, Writer::All, nullptr);
}

// Unpublished form with each run of top-level elements spread over lines, for reading as source.
QString TPvLkHTMLDocument::SourceText() const
{
    return Writer(THtmlForm::Content, nullptr).Write(*m_root, Writer::All, nullptr, true);
}

// Joined with + and not with arg(), so a %1 in the body is left alone. The body is inserted as it
// is and must already be escaped.
QString TPvLkHTMLDocument::PageAround(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n</head>\n<body>\n")
           + body + QStringLiteral("\n</body>\n</html>\n");
}

QString TPvLkHTMLDocument::Page(THtmlForm form, TPvQjArticlePictureArray* collected) const
{
    return PageAround(Html(form, collected));
}

// Lists pictures in document order, including repeated ones; kinds of 5 and above are left out, as
// in RenumberPictures.
TPvQjArticlePictureArray TPvLkHTMLDocument::Pictures() const
{
    TPvQjArticlePictureArray list;
    Walk(*m_root, [&](const THtmlNode& n) {
        TPvQjArticlePictureRec rec;
        if (ReadPicture(n, rec) && rec.Info.Kind < 5)
            list.append(rec);
    });
    return list;
}

// Gives each picture the id that the keeper returns for its present one, writes it into the tag,
// and returns the updated records in document order. For kinds 0 and 4 with link kind 4, the link
// points at the picture's own placeholder address, so it has to follow the new id.
TPvQjArticlePictureArray TPvLkHTMLDocument::RenumberPictures(const std::function<std::int32_t()>& nextId,
                                                              const TPvQjArticlePictureArray& held)
{
    TPvQjArticlePictureArray list;
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    TPvQjPictureIdKeeper ids(held, nextId);
    WalkMutable(*m_root, [&](THtmlNode& n) {
        TPvQjArticlePictureRec rec;
        if (!ReadPicture(n, rec) || rec.Info.Kind >= 5)
            return;
        rec.Id = ids.IdFor(rec.Id);
        // Only the id changes: the tag keeps its other pairs as written.
        tags->AssignTagText(n.attr(PictureTagAttr));
        tags->SetInteger(QStringLiteral("pvtpid"), rec.Id);
        n.setAttr(PictureTagAttr, tags->GetTagText());
        // Searched here again because NearestLink returns a const node and this one is changed.
        THtmlNode* a = nullptr;
        for (THtmlNode* p = n.parent; p && !a; p = p->parent)
            if (p->is("a"))
                a = p;
        if (a && (rec.Info.Kind == 0 || rec.Info.Kind == 4) && rec.Info.Link.LinkKind == 4) {
            const QString address = PlaceholderAddress(rec.Id);
            bool found = false;
            // The href property, the target, the link tag and the element's href must all carry
            // the same address, or a later ReadPicture would see conflicting values.
            for (auto& p : rec.Info.Link.Properties)
                if (p.Name.compare(kHref, Qt::CaseInsensitive) == 0) {
                    p.Value = address;
                    found = true;
                }
            if (!found)
                rec.Info.Link.Properties.append({kHref, address});
            rec.Info.Link.Target = address;
            a->setAttr(LinkTagAttr, tags->BuildHyperlinkTag(rec.Info.Link));
            a->setAttr(kHref, address);
        }
        // Appended last so the returned copy includes the new link address.
        list.append(rec);
    });
    return list;
}

// Gives untagged images their tag back. An image matches a record by placeholder address or by
// source, and the first match wins; images that already carry a tag are left alone.
void TPvLkHTMLDocument::AttachPictures(const TPvQjArticlePictureArray& pictures)
{
    if (pictures.isEmpty())
        return;
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    WalkMutable(*m_root, [&](THtmlNode& n) {
        if (!n.is("img") || n.hasAttr(PictureTagAttr))
            return;
        const QString src = n.attr(kSrc);
        for (const auto& rec : pictures) {
            // An empty source must not match, or an img without src would take the first record
            // that has none.
            if (src != PlaceholderAddress(rec.Id) && (rec.Info.Source.isEmpty() || src != rec.Info.Source))
                continue;
            n.setAttr(PictureTagAttr, tags->BuildPictureTag(rec));
            // Prefers the local file to show the picture. With neither file nor source known, src
            // keeps its present value.
            const QString shown = !rec.Info.LocalFile.isEmpty() ? rec.Info.LocalFile : rec.Info.Source;
            if (!shown.isEmpty())
                n.setAttr(kSrc, shown);
            return;
        }
    });
}

// Points images whose src equals oldSource exactly at newFile and returns how many changed. An
// empty oldSource matches nothing, so images without src are not touched.
int TPvLkHTMLDocument::ReplacePictureFile(const QString& oldSource, const QString& newFile)
{
    int count = 0;
    const auto tags = pv::makeIntf<TPvQjEditorTagUtilsClass>();
    WalkMutable(*m_root, [&](THtmlNode& n) {
        if (!n.is("img") || oldSource.isEmpty() || n.attr(kSrc) != oldSource)
            return;
        n.setAttr(kSrc, newFile);
        const QString tag = n.attr(PictureTagAttr);
        if (!tag.isEmpty()) {
            tags->AssignTagText(tag);
            // Only a tag that already names a source gets the new one, so no pair is added to the
            // others.
            if (!tags->GetString(kSrc).isEmpty())
                tags->SetString(kSrc, newFile);
            n.setAttr(PictureTagAttr, tags->GetTagText());
        }
        ++count;
    });
    return count;
}

bool TPvLkHTMLDocument::HasReadMore() const
{
    return FirstReadMore(*m_root) != nullptr;
}

bool TPvLkHTMLDocument::RemoveReadMore()
{
    bool removed = false;
    std::vector<THtmlNode*> parents;
    WalkMutable(*m_root, [&](THtmlNode& n) {
        if (n.kind == THtmlNode::Element && !n.children.empty())
            parents.push_back(&n);
    });
    // The walk does not visit the root, so it is added by hand; markers at the top level are its
    // children.
    parents.push_back(m_root.get());
    for (THtmlNode* p : parents) {
        auto& ch = p->children;
        const auto old = ch.size();
        ch.erase(std::remove_if(ch.begin(), ch.end(), [](const std::unique_ptr<THtmlNode>& c) { return IsReadMore(*c); }),
                 ch.end());
        removed = removed || ch.size() != old;
    }
    return removed;
}

// Existing markers are removed first so that the new one, at the very end, is the only one.
// contenteditable keeps the editor from placing text inside it.
void TPvLkHTMLDocument::AppendReadMore()
{
    RemoveReadMore();
    auto marker = std::make_unique<THtmlNode>();
    marker->name = QStringLiteral("div");
    marker->attrs = {{ReadMoreAttr, QStringLiteral("1")}, {QStringLiteral("contenteditable"), QStringLiteral("false")}};
    m_root->append(std::move(marker));
}

// Cuts at the first marker. Without one it returns false and leaves both strings as they were. One
// Writer makes both halves, so pictures from either side land in the same array, without repeated
// ids.
bool TPvLkHTMLDocument::Split(THtmlForm form, QString& before, QString& after, TPvQjArticlePictureArray* collected) const
{
    const THtmlNode* marker = FirstReadMore(*m_root);
    if (!marker)
        return false;
    Writer w(form, collected);
    before = w.Write(*m_root, Writer::Before, marker);
    after = w.Write(*m_root, Writer::After, marker);
    return true;
}

} // namespace pvhtml

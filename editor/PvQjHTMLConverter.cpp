#include "editor/PvQjHTMLConverter.h"

#include "editor/PvQjEditorContent.h"
#include "editor/PvQjEditorTextIO.h"
#include "editor/PvQjTableLimits.h"
#include "foundation/PvInputLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace {

// Loads nothing by itself: style sheets and pictures named by the page never reach the disk this way.
class TAsideDocument final : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

bool IsNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'.' || c == u':';
}

// The charset a page names for itself in its first bytes: an XML declaration's encoding or a meta
// element's charset (attribute or content type); empty when none.
QByteArray DeclaredCharset(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(4096).toLower();
    const auto valueAfter = [&](qsizetype at) {
        while (at < head.size() && (head[at] == ' ' || head[at] == '"' || head[at] == '\''))
            ++at;
        qsizetype end = at;
        while (end < head.size() && end - at < 40 && IsNameChar(QChar(head[end])))
            ++end;
        return head.mid(at, end - at);
    };
    if (head.startsWith("<?xml")) {
        const qsizetype close = head.indexOf("?>");
        const qsizetype enc = head.indexOf("encoding=");
        if (enc > 0 && (close < 0 || enc < close))
            return valueAfter(enc + 9);
    }
    for (qsizetype meta = head.indexOf("<meta"); meta >= 0; meta = head.indexOf("<meta", meta + 5)) {
        const qsizetype close = head.indexOf('>', meta);
        const qsizetype cs = head.indexOf("charset=", meta);
        if (cs > 0 && (close < 0 || cs < close))
            return valueAfter(cs + 8);
    }
    return QByteArray();
}

// Qt's HTML reader nests every element it reads but these (and one closed by "/>").
bool IsLeafElement(const QString& name)
{
    return name == QLatin1String("img") || name == QLatin1String("hr") || name == QLatin1String("br") ||
           name == QLatin1String("meta");
}

// Elements that may be displayed as blocks: the reader's own and the usual HTML ones.
bool MayBeBlock(const QString& name)
{
    static const QSet<QString> names{
        "address", "article", "aside",  "blockquote", "body",   "caption", "center",   "dd",       "details",
        "dialog",  "dir",     "div",    "dl",         "dt",     "fieldset", "figcaption", "figure", "footer",
        "form",    "frame",   "frameset", "h1",       "h2",     "h3",      "h4",       "h5",       "h6",
        "head",    "header",  "hgroup", "hr",         "html",   "iframe",  "legend",   "li",       "listing",
        "main",    "menu",    "nav",    "noscript",   "ol",     "p",       "plaintext", "pre",     "qt",
        "script",  "section", "style",  "summary",    "table",  "tbody",   "td",       "tfoot",    "th",
        "thead",   "title",   "tr",     "ul",         "xmp"};
    return names.contains(name);
}

// Where Qt's HTML reader attaches an element it opens, as a path of open element names from the
// page down: it closes what the element may not stand in and opens the table and row a lone cell
// lacks. Elements it reads as inline are passed over by a paragraph only while no style can make
// them blocks (displayStyled). Returns where the elements it opened start in the path.
std::size_t OpenAsQtDoes(std::vector<QString>& path, const QString& name, bool displayStyled)
{
    const auto find = [&](std::size_t from, auto&& match) {
        for (std::size_t i = from; i-- > 0;)
            if (match(path[i]))
                return i + 1;
        return std::size_t(0);
    };
    std::size_t p = path.size(); // the parent is path[p - 1]; 0 is the page itself
    const std::size_t before = p;
    if (name == QLatin1String("td") && !find(p, [](const QString& n) { return n == QLatin1String("tr"); })) {
        path.resize(p);
        path.push_back(QStringLiteral("table"));
        path.push_back(QStringLiteral("tr"));
        p = path.size();
    } else if (name == QLatin1String("tr") && !find(p, [](const QString& n) { return n == QLatin1String("table"); })) {
        path.resize(p);
        path.push_back(QStringLiteral("table"));
        p = path.size();
    }
    if (name == QLatin1String("p") && !displayStyled) {
        std::size_t q = p;
        while (q > 0 && !MayBeBlock(path[q - 1]))
            --q;
        if (q > 0 && path[q - 1] == QLatin1String("p"))
            p = q;
    }
    if (p > 0 && (name == QLatin1String("p") || name == QLatin1String("li")) && path[p - 1] == name)
        --p;
    const auto allowedIn = [&](const QString& parent) {
        if (name == QLatin1String("dd"))
            return parent == QLatin1String("dt") || parent == QLatin1String("dl");
        if (name == QLatin1String("dt"))
            return parent == QLatin1String("dl");
        if (name == QLatin1String("tr"))
            return parent == QLatin1String("table") || parent == QLatin1String("thead") ||
                   parent == QLatin1String("tbody") || parent == QLatin1String("tfoot");
        if (name == QLatin1String("td") || name == QLatin1String("th"))
            return parent == QLatin1String("tr");
        if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot") ||
            name == QLatin1String("caption"))
            return parent == QLatin1String("table");
        if (name == QLatin1String("body"))
            return parent != QLatin1String("head");
        return true;
    };
    while (p > 0 && !allowedIn(path[p - 1]))
        --p;
    path.resize(p);
    path.push_back(name);
    return std::min(p, before);
}

// A span attribute of a cell, as an upper bound of what Qt reads: 1 when none.
std::int64_t SpanAttribute(QStringView tag, QLatin1String attribute, std::int64_t cap)
{
    std::int64_t span = 1;
    for (qsizetype at = tag.indexOf(attribute, 0, Qt::CaseInsensitive); at >= 0;
         at = tag.indexOf(attribute, at + 1, Qt::CaseInsensitive)) {
        qsizetype k = at + attribute.size();
        while (k < tag.size() && (tag[k].isSpace() || tag[k] == u'=' || tag[k] == u'"' || tag[k] == u'\'' || tag[k] == u'+'))
            ++k;
        std::int64_t value = 0;
        for (; k < tag.size() && tag[k] >= u'0' && tag[k] <= u'9'; ++k)
            value = std::min(cap, value * 10 + (tag[k].unicode() - u'0'));
        span = std::max(span, value);
    }
    return span;
}

// The cells of the tables Qt's importer makes: every table is a full grid of its rows times its
// widest row, a cell taking its column span and the columns rows above still span.
class TTableCells {
public:
    explicit TTableCells(std::int64_t limit) : m_limit(limit) {}

    // The path was cut to size: the tables past it are closed.
    void CutTo(std::size_t size)
    {
        while (!m_open.empty() && m_open.back().At >= size) {
            m_done += Grid(m_open.back());
            m_open.pop_back();
        }
    }

    // path[at] was opened, with the attributes of its tag.
    void Opened(const std::vector<QString>& path, std::size_t at, QStringView tag)
    {
        const QString& name = path[at];
        if (name == QLatin1String("table")) {
            m_open.emplace_back().At = at;
        } else if (name == QLatin1String("tr") && at > 0) {
            std::size_t table = at - 1;
            if (path[table] == QLatin1String("thead") || path[table] == QLatin1String("tbody") ||
                path[table] == QLatin1String("tfoot"))
                --table;
            if (m_open.empty() || m_open.back().At != table || path[table] != QLatin1String("table"))
                return;
            TTable& t = m_open.back();
            t.RowAt = at;
            t.InRow = 0;
            ++t.Rows;
            Check();
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            // Whatever table Qt puts it in, that table is at least this wide.
            const std::int64_t columns = SpanAttribute(tag, QLatin1String("colspan"), m_limit + 1);
            if (columns > m_limit)
                Refuse();
            if (at == 0)
                return;
            auto t = std::find_if(m_open.rbegin(), m_open.rend(), [&](const TTable& o) { return o.RowAt == at - 1; });
            if (t == m_open.rend())
                return;
            // Qt passes over a cell still spanning from a row above by that cell's whole width, even
            // from the middle of it.
            const std::int64_t row = t->Rows - 1;
            while (t->InRow < std::int64_t(t->Spans.size()) && t->Spans[t->InRow].EndRow > row)
                t->InRow = std::min(t->InRow + t->Spans[t->InRow].Columns, m_limit + 1);
            const std::int64_t first = t->InRow;
            const std::int64_t rows = SpanAttribute(tag, QLatin1String("rowspan"), m_limit + 1);
            t->InRow = std::min(first + columns, m_limit + 1);
            t->Columns = std::max(t->Columns, t->InRow);
            Check();
            if (std::int64_t(t->Spans.size()) < t->InRow)
                t->Spans.resize(t->InRow);
            for (std::int64_t i = first; i < t->InRow; ++i)
                t->Spans[i] = {row + rows, columns};
        }
    }

private:
    struct TTable {
        std::size_t At = 0;
        std::size_t RowAt = std::size_t(-1);
        std::int64_t Rows = 0;
        std::int64_t Columns = 0;
        std::int64_t InRow = 0;
        // The last cell over each column: the row it spans to (exclusive) and its width.
        struct TSpan {
            std::int64_t EndRow = 0;
            std::int64_t Columns = 1;
        };
        std::vector<TSpan> Spans;
    };

    static std::int64_t Grid(const TTable& t) { return t.Rows * t.Columns; }

    void Check() const
    {
        std::int64_t cells = m_done;
        for (const TTable& t : m_open)
            cells += Grid(t);
        if (cells > m_limit)
            Refuse();
    }

    [[noreturn]] void Refuse() const
    {
        throw EPvQjHTMLLimitError(pv::InputLimitMessage(QStringLiteral("The number of the HTML's table cells"),
                                                        QStringLiteral("Table Cells"), m_limit));
    }

    std::int64_t m_limit;
    std::int64_t m_done = 0;
    std::vector<TTable> m_open;
};

QString Truncated()
{
    return QStringLiteral("The HTML ends inside a tag or comment: the file is incomplete.");
}

// The picture tag, file and image of every distinct source, and the format edits of one walk.
struct TEdit {
    int Position;
    int Length;
    QTextCharFormat Format;
};

void ClearBackgroundImage(QTextFormat& f, bool& changed)
{
    if (f.hasProperty(QTextFormat::BackgroundImageUrl)) {
        f.clearProperty(QTextFormat::BackgroundImageUrl);
        changed = true;
    }
}

// Background pictures of blocks, frames, tables and cells would be loaded by name when drawn.
void ClearFrameBackgrounds(QTextFrame* frame)
{
    QTextFrameFormat ff = frame->frameFormat();
    bool changed = false;
    ClearBackgroundImage(ff, changed);
    if (changed)
        frame->setFrameFormat(ff);
    if (auto* table = qobject_cast<QTextTable*>(frame))
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QTextCharFormat cf = cell.format();
                bool cellChanged = false;
                ClearBackgroundImage(cf, cellChanged);
                if (cellChanged)
                    table->cellAt(r, c).setFormat(cf);
            }
    for (QTextFrame* child : frame->childFrames())
        ClearFrameBackgrounds(child);
}

// Qt's layout of what it read, not the markup, says what the tables cost.
void CheckTables(const QTextDocument& doc)
{
    try {
        PvQjCheckTables(doc, pv::InputLimits());
    } catch (const pv::EInputLimit& e) {
        throw EPvQjHTMLLimitError(e.message());
    }
}

} // namespace

void TPvQjHTMLConverter::CheckPastedMarkup(const QString& html)
{
    try {
        PrepareMarkup(html);
    } catch (const EPvQjHTMLLimitError&) {
        throw;
    } catch (const EPvQjHTMLError&) {
        // A fragment without the end of its page is still Qt's to read.
    }
    TAsideDocument aside;
    aside.setUndoRedoEnabled(false);
    aside.setHtml(html);
    CheckTables(aside);
}

QString TPvQjHTMLConverter::DecodeHTML(const QByteArray& bytes)
{
    QString text;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
                     bytes.startsWith(QByteArray("\0\0\xFE\xFF", 4));
    QByteArray charset = bom ? QByteArray() : DeclaredCharset(bytes);
    // A page in UTF-16 cannot name itself in single bytes; such a name means UTF-8 as browsers read it.
    if (charset.startsWith("utf-16") || charset.startsWith("utf-32") || charset == "utf8" || charset == "utf-8" ||
        charset == "unicode")
        charset.clear();
    if (!charset.isEmpty() && pvtextio::DecodeTextAs(bytes, charset, text))
        return text;
    // An unknown or wrong charset falls back like a page naming none.
    if (!pvtextio::DecodeText(bytes, text))
        throw EPvQjHTMLError(QStringLiteral("The file holds no HTML text: it is binary or its encoding is unknown."));
    return text;
}

QString TPvQjHTMLConverter::PrepareMarkup(const QString& html)
{
    const qsizetype n = html.size();
    QString out;
    out.reserve(n + n / 16);
    const std::int32_t maxDepth = pv::InputLimits().DocumentDepth;
    const std::int32_t maxTables = pv::InputLimits().TableDepth;
    // A style may make any element a block, which changes how paragraphs nest.
    const bool displayStyled = html.contains(QLatin1String("display"), Qt::CaseInsensitive);
    std::vector<QString> stack;
    TTableCells cells(pv::InputLimits().TableCells);
    bool pageOpened = false, pageClosed = false;
    qsizetype i = 0, copied = 0; // html[copied, i) is still to be copied
    const auto copyTo = [&](qsizetype end) {
        out.append(QStringView(html).mid(copied, end - copied));
        copied = end;
    };
    while (i < n) {
        if (html[i] != u'<') {
            ++i;
            continue;
        }
        if (QStringView(html).mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                throw EPvQjHTMLError(Truncated());
            i = end + 3;
            continue;
        }
        if (i + 1 < n && (html[i + 1] == u'!' || html[i + 1] == u'?')) {
            const qsizetype end = html.indexOf(u'>', i);
            if (end < 0)
                throw EPvQjHTMLError(Truncated());
            i = end + 1;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == u'/';
        qsizetype k = i + 1 + (closing ? 1 : 0);
        const qsizetype nameStart = k;
        while (k < n && IsNameChar(html[k]))
            ++k;
        if (k == nameStart || !html[nameStart].isLetter()) {
            // A "<" of the text, which Qt's importer would take for a tag and drop the text after it.
            copyTo(i);
            out.append(QLatin1String("&lt;"));
            copied = ++i;
            continue;
        }
        // The name as Qt's reader takes it: up to a space, "=", "<", ">" or "/>".
        qsizetype nameEnd = k;
        while (nameEnd < n && !html[nameEnd].isSpace() && html[nameEnd] != u'=' && html[nameEnd] != u'<' &&
               html[nameEnd] != u'>' && !(html[nameEnd] == u'/' && nameEnd + 1 < n && html[nameEnd + 1] == u'>'))
            ++nameEnd;
        const QString name = html.mid(nameStart, nameEnd - nameStart).toLower();
        // The tag's end, skipping quoted attribute values.
        QChar quote;
        QChar last;
        qsizetype j = k;
        for (; j < n; ++j) {
            const QChar c = html[j];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if ((c == u'"' || c == u'\'') && last == u'=')
                quote = c;
            else if (c == u'>')
                break;
            if (!c.isSpace())
                last = c;
        }
        if (j >= n)
            throw EPvQjHTMLError(Truncated());
        const bool selfClosed = html[j - 1] == u'/';
        if (name == QLatin1String("strike") || name == QLatin1String("del")) {
            // Struck text as Qt's importer knows it.
            copyTo(nameStart);
            out.append(u's');
            copied = k;
        }
        i = j + 1;
        if (closing) {
            if (name == QLatin1String("html") || name == QLatin1String("body"))
                pageClosed = true;
            const QString closed = name == QLatin1String("strike") || name == QLatin1String("del") ? QStringLiteral("s") : name;
            for (auto s = stack.size(); s-- > 0;)
                if (stack[s] == closed) {
                    stack.resize(s);
                    cells.CutTo(s);
                    break;
                }
            continue;
        }
        if (name == QLatin1String("html"))
            pageOpened = true;
        if (name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea") ||
            name == QLatin1String("title")) {
            // Raw text up to its own end tag; scripts are left out, the others keep their "<" as text.
            const qsizetype end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            if (end < 0)
                throw EPvQjHTMLError(Truncated());
            if (name == QLatin1String("script")) {
                copyTo(i);
                copied = end;
            } else if (name != QLatin1String("style")) {
                copyTo(i);
                out.append(html.mid(i, end - i).replace(u'<', QLatin1String("&lt;")));
                copied = end;
            }
            i = end;
            continue;
        }
        // Qt's reader knows struck text by the name it is given above.
        const bool struck = name == QLatin1String("strike") || name == QLatin1String("del");
        const std::size_t opened = OpenAsQtDoes(stack, struck ? QStringLiteral("s") : name, displayStyled);
        cells.CutTo(opened);
        for (std::size_t at = opened; at < stack.size(); ++at)
            cells.Opened(stack, at, at + 1 == stack.size() ? QStringView(html).mid(k, j - k) : QStringView());
        if (IsLeafElement(name) || selfClosed) {
            stack.pop_back();
            cells.CutTo(stack.size());
        }
        if (std::int64_t(stack.size()) > maxDepth)
            throw EPvQjHTMLLimitError(pv::InputLimitMessage(QStringLiteral("The nesting of the HTML"),
                                                       QStringLiteral("Document Depth"), maxDepth));
        // Only these open tables, their own or implied ones.
        if ((name == QLatin1String("table") || name == QLatin1String("tr") || name == QLatin1String("td")) &&
            std::count(stack.begin(), stack.end(), QStringLiteral("table")) > maxTables)
            throw EPvQjHTMLLimitError(pv::InputLimitMessage(QStringLiteral("The nesting of the HTML's tables"),
                                                       QStringLiteral("Table Depth"), maxTables));
    }
    if (pageOpened && !pageClosed)
        throw EPvQjHTMLError(QStringLiteral("The HTML page is incomplete: it has no end of its body or page."));
    copyTo(n);
    return out;
}

TPvQjHTMLConverter::TPvQjHTMLConverter() = default;
TPvQjHTMLConverter::~TPvQjHTMLConverter() = default;

void TPvQjHTMLConverter::ConvertHTMLFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPvQjHTMLError(QStringLiteral("The HTML file \"%1\" cannot be read: %2").arg(fileName, file.errorString()));
    if (file.size() > MaxBytes)
        throw EPvQjHTMLError(
            QStringLiteral("The HTML file \"%1\" is larger than %2 MB.").arg(fileName).arg(MaxBytes / (1024 * 1024)));
    const QByteArray bytes = file.read(MaxBytes + 1);
    if (bytes.size() > MaxBytes)
        throw EPvQjHTMLError(
            QStringLiteral("The HTML file \"%1\" is larger than %2 MB.").arg(fileName).arg(MaxBytes / (1024 * 1024)));
    ConvertHTMLText(DecodeHTML(bytes), QFileInfo(fileName).absolutePath());
}

void TPvQjHTMLConverter::ConvertHTMLText(const QString& html, const QString& folder)
{
    if (html.size() > MaxBytes)
        throw EPvQjHTMLError(QStringLiteral("The HTML text is larger than %1 MB.").arg(MaxBytes / (1024 * 1024)));
    for (const QChar ch : html) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            throw EPvQjHTMLError(QStringLiteral("The HTML text holds binary data."));
    }
    if (html.trimmed().isEmpty())
        throw EPvQjHTMLError(QStringLiteral("The HTML text is empty."));
    const QString markup = PrepareMarkup(html);
    m_pictures.clear();
    m_doc = std::make_unique<TAsideDocument>();
    QTextDocument& aside = *m_doc;
    aside.setUndoRedoEnabled(false);
    aside.setDefaultFont(m_font);
    aside.setHtml(markup);
    CheckTables(aside);

    // One walk over the runs: pictures through the import step, links through the link-reading step,
    // anchors by name become bookmarks.
    std::vector<TEdit> edits;
    struct TBookmark {
        int Position;
        int Order;
        QString Name;
    };
    std::vector<TBookmark> bookmarks;
    QSet<QString> bookmarkNames;
    QStringList sources;
    QHash<QString, int> indexOf;
    for (QTextBlock b = aside.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        QTextCharFormat bcf = b.charFormat();
        bool changed = false, charChanged = false;
        ClearBackgroundImage(bf, changed);
        ClearBackgroundImage(bcf, charChanged);
        if (changed || charChanged) {
            QTextCursor c(b);
            if (changed)
                c.setBlockFormat(bf);
            if (charChanged)
                c.setBlockCharFormat(bcf);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QTextCharFormat f = frag.charFormat();
            bool edited = false;
            ClearBackgroundImage(f, edited);
            if (f.isAnchor() || !f.anchorNames().isEmpty()) {
                const QStringList names = f.anchorNames();
                for (const QString& name : names)
                    if (!name.isEmpty() && !bookmarkNames.contains(name)) {
                        bookmarkNames.insert(name);
                        bookmarks.push_back({frag.position(), int(bookmarks.size()), name});
                    }
                const QString href = f.anchorHref();
                f.clearProperty(QTextFormat::AnchorName);
                f.clearProperty(QTextFormat::IsAnchor);
                f.clearProperty(QTextFormat::AnchorHref);
                if (!href.isEmpty() && ReadHyperlink)
                    ReadHyperlink(href, f);
                edited = true;
            }
            if (f.isImageFormat()) {
                const QString source = f.toImageFormat().name();
                if (!indexOf.contains(source)) {
                    indexOf.insert(source, int(sources.size()));
                    sources << source;
                }
                edited = true;
            }
            if (edited)
                edits.push_back({frag.position(), frag.length(), f});
        }
    }
    // All pictures at once, so their files can be decoded side by side.
    QList<TPvQjHTMLPicture> pictures = ImportPictures ? ImportPictures(sources, folder) : QList<TPvQjHTMLPicture>();
    pictures.resize(sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        pictures[i].Source = sources[i];
        const QString name = QStringLiteral("pvhtml:%1").arg(i + 1);
        aside.addResource(QTextDocument::ImageResource, QUrl(name), pictures[i].Image);
        m_pictures.insert(name, pictures[i]);
    }
    for (TEdit& e : edits)
        if (e.Format.isImageFormat()) {
            QTextImageFormat img = e.Format.toImageFormat();
            const int index = indexOf.value(img.name());
            img.setName(QStringLiteral("pvhtml:%1").arg(index + 1));
            img.setProperty(PvPropItemName, pictures[index].Tag);
            img.setProperty(PvPropItemKind, int(ikPicture));
            e.Format = img;
        }
    ClearFrameBackgrounds(aside.rootFrame());
    for (const TEdit& e : edits) {
        QTextCursor c(&aside);
        c.setPosition(e.Position);
        c.setPosition(e.Position + e.Length, QTextCursor::KeepAnchor);
        c.setCharFormat(e.Format);
    }
    // From the end, so the earlier positions stay put; names at one place keep their order.
    std::sort(bookmarks.begin(), bookmarks.end(), [](const TBookmark& a, const TBookmark& b) {
        return a.Position != b.Position ? a.Position > b.Position : a.Order > b.Order;
    });
    for (const auto& [pos, order, name] : bookmarks) {
        QTextCharFormat f;
        f.setObjectType(PvObjBookmark);
        f.setProperty(PvPropItemName, name);
        f.setProperty(PvPropItemKind, int(ikBookmark));
        QTextCursor c(&aside);
        c.setPosition(pos);
        c.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }
}

/*
 * Writes picture attributes into the img tags of an HTML file while leaving the text around those
 * tags as it was. Tidy serves as a parser only: it finds the img elements with their attributes
 * and their line and column, and its own output is never used. Those positions are turned into
 * offsets in the decoded text, each matching tag is rebuilt there, and the pieces are joined in
 * order and saved. Line and column counting here must therefore agree with the parser's, tab size
 * included. A tag that cannot be located is left alone rather than guessed at.
 */
#include "companion/PvLkHTMLTask/PvLkHTMLExtendedProperties.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <memory>

namespace {

// Releases the parser's document on every way out of Apply, early returns and exceptions included.
struct TidyDocCloser {
    void operator()(TidyDoc doc) const { tidyRelease(doc); }
};
using TidyDocPtr = std::unique_ptr<std::remove_pointer_t<TidyDoc>, TidyDocCloser>;

// Used both for the parser's option and in OffsetOf; if the two differed, columns after a tab
// would point to the wrong place.
constexpr int kTidyTabSize = 8;

// Makes value fit for double quotes. Each character is handled once, so an ampersand produced here
// is not escaped again: a"b&c becomes a&quot;b&amp;c. Control characters other than tab and line
// breaks are dropped.
QString AttrEscape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        if (ch == u'&')
            out += QLatin1String("&amp;");
        else if (ch == u'<')
            out += QLatin1String("&lt;");
        else if (ch == u'>')
            out += QLatin1String("&gt;");
        else if (ch == u'"')
            out += QLatin1String("&quot;");
        else if (ch.unicode() >= 0x20 || ch == u'\t' || ch == u'\n' || ch == u'\r')
            out += ch;
    }
    return out;
}

// Accepts ASCII letters, underscore and colon at the start, then also digits, hyphen and dot.
// "data-id" passes, while "1a", "a b" and an empty name do not. Names go into the tag unescaped,
// so this check keeps a name from breaking out of its place.
bool ValidName(const QString& name)
{
    static const QString first = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_:");
    if (name.isEmpty() || !first.contains(name[0]))
        return false;
    for (const QChar ch : name)
        if (!first.contains(ch) && !(ch >= u'0' && ch <= u'9') && ch != u'-' && ch != u'.')
            return false;
    return true;
}

// An img element as parsed: position counted from 1, and attributes copied into strings of their
// own in source order.
struct ImgNode {
    uint line = 0;
    uint column = 0;
    QList<QPair<QString, QString>> attrs;
    int picture = -1;
};

void CollectImages(TidyNode node, QList<ImgNode>& found)
{
    for (TidyNode child = tidyGetChild(node); child; child = tidyGetNext(child)) {
        const ctmbstr name = tidyNodeGetName(child);
        // A node without a line has no place in the source, so it could not be edited there.
        if (name && qstricmp(name, "img") == 0 && tidyNodeLine(child) > 0) {
            ImgNode img{tidyNodeLine(child), tidyNodeColumn(child), {}, -1};
            for (TidyAttr a = tidyAttrFirst(child); a; a = tidyAttrNext(a))
                img.attrs.append({QString::fromUtf8(tidyAttrName(a)),
                                  tidyAttrValue(a) ? QString::fromUtf8(tidyAttrValue(a)) : QString()});
            found.append(img);
        }
        // Descends into every child, images or not, so nested images are found in document order.
        CollectImages(child, found);
    }
}

// The offset of a parser position (lines from 1, columns from 1 with tabs expanded, one per
// character) in text; -1 when past its end.
qsizetype OffsetOf(const QString& text, const QList<qsizetype>& lineStarts, uint line, uint column)
{
    if (line == 0 || line > uint(lineStarts.size()))
        return -1;
    qsizetype i = lineStarts[line - 1];
    uint col = 1;
    while (i < text.size() && col < column) {
        const QChar ch = text[i];
        if (ch == u'\n' || ch == u'\r')
            return -1;
        // A tab moves to the next stop: from column 1 to 9, from column 10 to 17.
        col = ch == u'\t' ? ((col - 1) / kTidyTabSize + 1) * kTidyTabSize + 1 : col + 1;
        // A character outside the basic plane takes two QChars but one column.
        i += ch.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    }
    // A column that falls inside a tab's span is stepped over, and the mismatch gives -1.
    return col == column ? i : -1;
}

// The end (after ">") of the start tag at offset, quotes respected; -1 when it does not close.
qsizetype TagEnd(const QString& text, qsizetype at)
{
    // Null outside a quoted value, otherwise the quote that must close it. So the ">" in alt="a>b"
    // does not end the tag, nor does an apostrophe within double quotes.
    QChar quote;
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'>') {
            return i + 1;
        } else if (ch == u'<') {
            return -1;
        }
    }
    return -1;
}

} // namespace

bool TPvLkHTMLExtendedProperties::ApplyExtendedProperties(const QString& fileName,
                                                          const TPvLkHTMLExtendedPropertiesRec& info, QString& error)
{
    // Nothing may leave the library as an exception.
    try {
        return Apply(fileName, info, error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("The HTML file \"%1\" could not be processed.").arg(fileName);
    }
    return false;
}

// Success also covers having nothing to do: with no pictures, or none of them matched, the file is
// not written at all.
bool TPvLkHTMLExtendedProperties::Apply(const QString& fileName, const TPvLkHTMLExtendedPropertiesRec& info,
                                        QString& error)
{
    error.clear();
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The HTML file \"%1\" cannot be read: %2").arg(fileName, in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    QHash<QString, int> bySource;
    for (int i = 0; i < info.Pictures.size(); ++i) {
        const QString placeholder = QStringLiteral("pvhttp://P:%1").arg(info.Pictures[i].Id);
        // When an Id occurs twice, the first picture with it wins.
        if (!bySource.contains(placeholder))
            bySource.insert(placeholder, i);
    }
    if (bySource.isEmpty())
        return true;

    TidyDocPtr doc(tidyCreate());
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc.get(), &errors);
    // Keeps the parser from altering addresses, since src is compared with the placeholders
    // character by character.
    tidyOptSetBool(doc.get(), TidyFixUri, no);
    tidyOptSetBool(doc.get(), TidyShowWarnings, no);
    tidyOptSetBool(doc.get(), TidyQuiet, yes);
    tidyOptSetInt(doc.get(), TidyTabSize, kTidyTabSize);
    tidySetCharEncoding(doc.get(), "utf8");
    const QByteArray source = bytes + '\0';
    const int rc = tidyParseString(doc.get(), source.constData());
    tidyBufFree(&errors);
    // Only a negative result is a failure; warnings and errors in the markup give positive values,
    // and the parsed tree is still used.
    if (rc < 0) {
        error = QStringLiteral("The HTML file \"%1\" cannot be parsed.").arg(fileName);
        return false;
    }
    QList<ImgNode> images;
    CollectImages(tidyGetRoot(doc.get()), images);

    // Decoding drops a byte-order mark, which the parser does not count either; the page keeps it.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    const QString text = QString::fromUtf8(bytes);
    QList<qsizetype> lineStarts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A CR LF pair ends one line, not two; a lone CR or LF ends one as well.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (text[i] == u'\n' || text[i] == u'\r')
            lineStarts.append(i + 1);
    }
    // Each matched img start tag is written anew from the parsed attributes; the rest stays as it was.
    struct Edit {
        qsizetype from, to;
        QString tag;
    };
    QList<Edit> edits;
    for (ImgNode& img : images) {
        QString src;
        for (const auto& [name, value] : img.attrs)
            if (name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0)
                src = value;
        const auto it = bySource.constFind(src);
        if (it == bySource.constEnd())
            continue;
        const qsizetype at = OffsetOf(text, lineStarts, img.line, img.column);
        // Confirms that the position really holds an img tag before anything is replaced there.
        if (at < 0 || text.mid(at, 4).compare(QLatin1String("<img"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype end = TagEnd(text, at);
        if (end < 0)
            continue;
        QList<QPair<QString, QString>> attrs = img.attrs;
        for (const TPvQjHTMLPropertiesRec& p : info.Pictures[*it].Info.Properties) {
            // The address stays the placeholder: the tag's src is a local path.
            if (!ValidName(p.Name) || p.Name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0)
                continue;
            // A property overrides the attribute of the same name regardless of case and keeps its
            // place and spelling: ALT with value "b" turns alt="a" into alt="b". A new name goes
            // to the end.
            bool replaced = false;
            for (auto& a : attrs)
                if (a.first.compare(p.Name, Qt::CaseInsensitive) == 0) {
                    a.second = p.Value;
                    replaced = true;
                }
            if (!replaced)
                attrs.append({p.Name, p.Value});
        }
        QString tag = QStringLiteral("<img");
        for (const auto& [name, value] : attrs)
            if (ValidName(name))
                tag += QStringLiteral(" %1=\"%2\"").arg(name, AttrEscape(value));
        // Keeps the tag's closing style, so a page written as XHTML stays so.
        tag += text.mid(end - 2, 2) == QLatin1String("/>") ? QStringLiteral(" />") : QStringLiteral(">");
        edits.append({at, end, tag});
    }
    if (edits.isEmpty())
        return true;
    // The joining below moves forward only and needs the edits in ascending order.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
    QString result;
    result.reserve(text.size() + edits.size() * 64);
    qsizetype pos = 0;
    for (const Edit& e : edits) {
        // Skips an edit that starts inside text already replaced, such as a second one for the
        // same tag.
        if (e.from < pos)
            continue;
        // With edits at 10 to 20 and 50 to 60, this copies 0 to 10, then 20 to 50; the remainder
        // from 60 follows the loop.
        result += QStringView(text).mid(pos, e.from - pos);
        result += e.tag;
        pos = e.to;
    }
    result += QStringView(text).mid(pos);

    // A temporary file beside the page replaces it whole, so a failure leaves the old page.
    QSaveFile out(fileName);
    const QByteArray utf8 = (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + result.toUtf8();
    // The short-circuit order matters: commit, which puts the new file in place, is reached only
    // after a complete write.
    if (!out.open(QIODevice::WriteOnly) || out.write(utf8) != utf8.size() || !out.commit()) {
        error = QStringLiteral("The HTML file \"%1\" cannot be written: %2").arg(fileName, out.errorString());
        return false;
    }
    return true;
}

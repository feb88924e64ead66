/*
 * Turns a QTextDocument into XHTML, as a whole page or as the body's content alone. Write makes
 * one State and walks the root frame through Items, which hands tables to Table and paragraphs to
 * Block; Block passes the text on to Content, and that to Run and Picture. They all append to the
 * same output string, so the order of calls is the order of the markup. Formats become CSS
 * declarations, written inline or gathered as numbered classes whose rules are complete only after
 * the walk. Optional hooks supply or replace markup for links, pictures, videos, highlights and
 * paragraphs.
 */
#include "editor/PvQjHTMLWriter.h"

#include "editor/PvQjEditorContent.h"

#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>

QString TPvQjHTMLWriter::ColorText(const QColor& c)
{
    // Each channel is padded to two hex digits, so 255, 128, 0 gives #FF8000. Alpha is not
    // written.
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

// A CSS string literal that can neither end early nor close the style element around it.
QString CssString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar ch : text) {
        // The space after the hex code ends the escape in CSS and is swallowed with it. Without it
        // a following "a" would be read as one more digit: an apostrophe, code 27, before "a"
        // would turn into code 27a.
        if (ch == u'\\' || ch == u'\'' || ch == u'"' || ch == u'<' || ch == u'>' || ch == u'&' || ch.unicode() < 0x20)
            out += QStringLiteral("\\%1 ").arg(ch.unicode(), 0, 16);
        else
            out += ch;
    }
    return out + QLatin1Char('\'');
}

QString FamilyOf(const QTextCharFormat& f)
{
    // The family list goes before the single-family property, and only its first entry counts. The
    // result is empty when the format sets neither.
    const QVariant fams = f.property(QTextFormat::FontFamilies);
    if (fams.isValid() && !fams.toStringList().isEmpty())
        return fams.toStringList().first();
    return f.stringProperty(QTextFormat::FontFamily);
}

QString Number(qreal v)
{
    // Six significant digits without trailing zeros: 12.0 gives "12" and 10.5 gives "10.5".
    return QString::number(v, 'g', 6);
}

bool HasBrush(const QTextFormat& f, int property)
{
    // A property that is present but holds NoBrush counts as unset, so no colour is written for
    // it.
    return f.hasProperty(property) && f.brushProperty(property).style() != Qt::NoBrush;
}

} // namespace

QString TPvQjHTMLWriter::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        // A surrogate pair is copied whole, with the index moved past its second half. A high
        // surrogate without its partner is dropped, as it has no valid UTF-8 form.
        if (ch.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                out += ch;
                out += text[++i];
            }
            continue;
        }
        // A low surrogate that gets here has no partner. The other characters dropped are ones XML
        // 1.0 does not allow even as character references; one of them would make the page
        // ill-formed.
        if (ch.isLowSurrogate() || (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        // Escaping the quote lets the same function serve text and double-quoted attribute values.
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += ch;
        }
    }
    return out;
}

bool TPvQjHTMLWriter::IsAttributeName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // ASCII names only: "data-x1" passes, while "1x", "-x" and the empty name fail. Attr
        // writes names unescaped, so this test is what keeps a hook's name from breaking the tag.
        const bool first = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':';
        const bool later = first || (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!(i == 0 ? first : later))
            return false;
    }
    return true;
}

QString TPvQjHTMLWriter::IndentStyle(qreal leftMargin)
{
    // A step of 24 in the document becomes 36pt on the page, rounded to the nearest step: 50 / 24
    // is about 2.08, so level 2 and "margin-left:72.0pt". Margins below 12 and negative ones give
    // an empty string.
    const long level = std::lrint(leftMargin / 24.0);
    return level > 0 ? QStringLiteral("margin-left:%1.0pt").arg(level * 36) : QString();
}

QString TPvQjHTMLWriter::RelativeAddress(const QString& path)
{
    // The parts are encoded one by one so that the slashes between them survive: "my pics\a#1.png"
    // gives "my%20pics/a%231.png".
    QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    for (QString& p : parts)
        p = QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(u'/');
}

// What one Write call gathers. The references must outlive it, and Write fills the fields by
// position, so a field added or moved here has to be matched there.
struct TPvQjHTMLWriter::State {
    const TPvQjHTMLWriterOptions& o;
    const TPvQjHTMLWriterHooks& h;
    const QTextDocument& doc;
    QString out;
    // One CSS rule per class, in the order the classes were first needed.
    QString rules;
    // Declaration text to class number; spans and paragraphs count separately.
    QHash<QString, int> spanClasses;
    QHash<QString, int> paraClasses;
    struct OpenList {
        QTextList* list;
        int indent;
    };
    // The lists still open in the output, innermost last. Block keeps their indents strictly
    // rising from first to last.
    QList<OpenList> lists;
    bool spaceBefore = true; // at a line start or after a space

    void Attr(const QString& name, const QString& value)
    {
        // A name that fails the test drops the whole attribute. Values are escaped here, so
        // callers pass them raw.
        if (!IsAttributeName(name))
            return;
        out += u' ';
        out += name;
        out += QLatin1String("=\"");
        out += Escape(value);
        out += u'"';
    }

    QString ClassFor(QHash<QString, int>& classes, const char* prefix, const QString& decls)
    {
        // Equal declarations share a class: the first new text for prefix "ts" gets ts1, the next
        // different one ts2, and a repeat of the first gets ts1 again without a second rule.
        auto it = classes.constFind(decls);
        if (it == classes.constEnd()) {
            it = classes.insert(decls, int(classes.size()) + 1);
            // The declarations go in last, so a "%1" inside a font name is not taken for a place
            // marker by a later arg.
            rules += QStringLiteral(".%1%2 { %3 }\n").arg(QLatin1String(prefix)).arg(*it).arg(decls);
        }
        return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(*it);
    }

    QString SpanDecls(const QTextCharFormat& f, bool inLink, bool withBackground) const
    {
        QStringList d;
        // The document font is the page's own: only what differs from it is written.
        const QString family = FamilyOf(f);
        if (!family.isEmpty() && family.compare(o.FontName, Qt::CaseInsensitive) != 0)
            d << QStringLiteral("font-family: %1").arg(CssString(family));
        if (f.hasProperty(QTextFormat::FontPointSize) && !qFuzzyCompare(f.fontPointSize(), qreal(o.FontSize)))
            d << QStringLiteral("font-size: %1pt").arg(Number(f.fontPointSize()));
        // CSS gets only plain bold: DemiBold and heavier count as bold, lighter weights write
        // nothing.
        if (f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold)
            d << QStringLiteral("font-weight: bold");
        if (f.fontItalic())
            d << QStringLiteral("font-style: italic");
        // With PlainLinks a link's underline and colour are left to the browser; its other
        // formatting is still written.
        const bool plainLink = inLink && o.PlainLinks;
        // Both lines must share one declaration, because a second text-decoration would override
        // the first instead of adding to it.
        QStringList deco;
        if (f.fontUnderline() && !plainLink)
            deco << QStringLiteral("underline");
        if (f.fontStrikeOut())
            deco << QStringLiteral("line-through");
        if (!deco.isEmpty())
            d << QStringLiteral("text-decoration: %1").arg(deco.join(u' '));
        if (HasBrush(f, QTextFormat::ForegroundBrush) && !plainLink)
            d << QStringLiteral("color: %1").arg(TPvQjHTMLWriter::ColorText(f.foreground().color()));
        // Run passes false when a Highlight hook is set, since the background is then the hook's
        // to express.
        if (withBackground && HasBrush(f, QTextFormat::BackgroundBrush))
            d << QStringLiteral("background-color: %1").arg(TPvQjHTMLWriter::ColorText(f.background().color()));
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            d << QStringLiteral("vertical-align: super");
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            d << QStringLiteral("vertical-align: sub");
        if (f.fontCapitalization() == QFont::AllUppercase)
            d << QStringLiteral("text-transform: uppercase");
        return d.join(QLatin1String("; "));
    }

    QString BlockDecls(const QTextBlockFormat& f) const
    {
        QStringList d;
        // Left alignment is the default and writes nothing. The left margin is not part of these
        // declarations either.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            d << QStringLiteral("text-align: center");
        else if (a & Qt::AlignRight)
            d << QStringLiteral("text-align: right");
        else if (a & Qt::AlignJustify)
            d << QStringLiteral("text-align: justify");
        if (f.topMargin() > 0)
            d << QStringLiteral("margin-top: %1px").arg(Number(f.topMargin()));
        if (f.bottomMargin() > 0)
            d << QStringLiteral("margin-bottom: %1px").arg(Number(f.bottomMargin()));
        if (f.rightMargin() > 0)
            d << QStringLiteral("margin-right: %1px").arg(Number(f.rightMargin()));
        if (HasBrush(f, QTextFormat::BackgroundBrush))
            d << QStringLiteral("background-color: %1").arg(TPvQjHTMLWriter::ColorText(f.background().color()));
        // The policy is a set of flags, so a break before is found even when a break after is set
        // too.
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            d << QStringLiteral("page-break-before: always");
        return d.join(QLatin1String("; "));
    }

    // Class and style of an element: the hook's declarations join the element's own style.
    void ElementAttrs(const QString& own, const QString& extra)
    {
        // The paragraph's own declarations come first and the hook's after them, so the hook wins
        // where both set the same property. With a style sheet the own part moves to a class, and
        // the hook's inline style still overrides it.
        QString style = extra;
        if (!own.isEmpty()) {
            if (o.StyleSheet)
                Attr(QStringLiteral("class"), ClassFor(paraClasses, "ps", own));
            else
                style = style.isEmpty() ? own : own + QLatin1String("; ") + style;
        }
        if (!style.isEmpty())
            Attr(QStringLiteral("style"), style);
    }

    // Spaces after a space or at a line start would collapse: those become no-break spaces.
    void Text(const QString& text)
    {
        // Ordinary characters are not copied singly: start marks the first one not yet written,
        // and the stretch is escaped and flushed at a space or line separator. Cutting only there
        // never splits a surrogate pair.
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch != QChar::LineSeparator && ch != u' ') {
                spaceBefore = false;
                continue;
            }
            out += Escape(text.mid(start, i - start));
            if (ch == QChar::LineSeparator) {
                out += QLatin1String("<br />");
                spaceBefore = true;
            } else {
                // Of two spaces between "a" and "b" the first stays ordinary and the second
                // becomes a no-break space. spaceBefore lives in State, so this also holds when
                // the two spaces fall in different runs.
                out += spaceBefore ? QLatin1String("&#160;") : QLatin1String(" ");
                spaceBefore = true;
            }
            start = i + 1;
        }
        out += Escape(text.mid(start));
    }

    void Picture(const QTextImageFormat& img)
    {
        // A video is written only through its hook; without one, or when the hook returns false,
        // it leaves nothing in the page.
        if (img.intProperty(PvPropItemKind) == ikVideo) {
            QString markup;
            if (h.Video && h.Video(img, markup))
                out += markup;
            return;
        }
        TPvQjHTMLAttributeList extras;
        // The hook gives the address and may add attributes; without it the image's name serves as
        // the address.
        const QString src = h.PictureAddress ? h.PictureAddress(img, extras) : img.name();
        out += QLatin1String("<img");
        Attr(QStringLiteral("src"), src);
        bool hasW = false, hasH = false, hasAlt = false;
        for (const auto& [name, value] : extras) {
            const QString lname = name.toLower();
            // The address is already written, and XML forbids the same attribute twice in a tag.
            if (lname == QLatin1String("src") || !IsAttributeName(name))
                continue;
            hasW |= lname == QLatin1String("width");
            hasH |= lname == QLatin1String("height");
            hasAlt |= lname == QLatin1String("alt");
            Attr(name, value);
        }
        // A width or height from the hook stands. Otherwise the format's size is used, and the
        // image resource fills in what the format lacks; a missing resource gives a null image of
        // size 0, and the attribute is left out.
        if (!hasW || !hasH) {
            int w = int(img.width()), hgt = int(img.height());
            if (w <= 0 || hgt <= 0) {
                const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
                if (w <= 0)
                    w = image.width();
                if (hgt <= 0)
                    hgt = image.height();
            }
            if (!hasW && w > 0)
                Attr(QStringLiteral("width"), QString::number(w));
            if (!hasH && hgt > 0)
                Attr(QStringLiteral("height"), QString::number(hgt));
        }
        // XHTML requires alt on a picture, so an empty one is written when the hook gave none.
        if (!hasAlt)
            Attr(QStringLiteral("alt"), QString());
        out += QLatin1String(" />");
    }

    void Run(const QTextFragment& frag, bool inLink)
    {
        const QTextCharFormat f = frag.charFormat();
        const QString decls = SpanDecls(f, inLink, !h.Highlight);
        // Remembers where this run's markup starts, so that the Highlight hook can be given just
        // that part.
        const int mark = int(out.size());
        if (!decls.isEmpty()) {
            out += QLatin1String("<span");
            if (o.StyleSheet)
                Attr(QStringLiteral("class"), ClassFor(spanClasses, "ts", decls));
            else
                Attr(QStringLiteral("style"), decls);
            out += u'>';
        }
        Text(frag.text());
        if (!decls.isEmpty())
            out += QLatin1String("</span>");
        if (h.Highlight) {
            // The hook works on a copy of the finished run, span included. Only when it returns
            // true is the output cut back to mark and the copy put in its place.
            QString markup = out.mid(mark);
            if (h.Highlight(f, markup)) {
                out.truncate(mark);
                out += markup;
            }
        }
    }

    void Content(const QTextBlock& b)
    {
        // Each paragraph starts a line, so a leading space has to become a no-break space.
        spaceBefore = true;
        QString openLink;
        bool linkOpen = false;
        const auto closeLink = [&] {
            if (linkOpen)
                out += QLatin1String("</a>");
            linkOpen = false;
            openLink.clear();
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const bool isLink = f.boolProperty(PvPropIsLink) || (f.isAnchor() && !f.anchorHref().isEmpty());
            // The null character keeps the two parts apart: tag "a" with address "bc" must not
            // equal tag "ab" with address "c".
            const QString key = f.stringProperty(PvPropLinkTag) + QChar(0) + f.anchorHref();
            // Neighbouring fragments with the same key stay inside one link element, even where
            // their formatting differs; a new key or plain text ends it.
            if (linkOpen && (!isLink || key != openLink))
                closeLink();
            if (f.objectType() == PvObjBookmark) {
                // A bookmark is an anchor element too, and anchors may not nest. If the same link
                // goes on after it, the next fragment opens it again.
                closeLink();
                for (int i = 0; i < frag.length(); ++i) {
                    out += QLatin1String("<a");
                    Attr(QStringLiteral("id"), f.stringProperty(PvPropItemName));
                    out += QLatin1String("></a>");
                }
                continue;
            }
            if (!f.isImageFormat() && f.objectType() != 0)
                continue; // markers and other objects have no HTML form
            if (isLink && !linkOpen) {
                QString target = f.anchorHref();
                TPvQjHTMLAttributeList extras;
                // The hook may change the target. The key was made from the format, so a changed
                // target does not split the link at the next fragment.
                if (h.Link)
                    h.Link(f, target, extras);
                out += QLatin1String("<a");
                Attr(QStringLiteral("href"), target);
                for (const auto& [name, value] : extras)
                    if (name.compare(QLatin1String("href"), Qt::CaseInsensitive) != 0)
                        Attr(name, value);
                out += u'>';
                linkOpen = true;
                openLink = key;
            }
            if (f.isImageFormat()) {
                const QTextImageFormat img = f.toImageFormat();
                // Qt joins neighbouring characters of equal format into one fragment, so two
                // identical pictures in a row arrive as one fragment of length 2.
                for (int i = 0; i < frag.length(); ++i)
                    Picture(img);
                // A picture is visible content, so a single space after it can stay ordinary.
                spaceBefore = false;
            } else {
                Run(frag, isLink);
            }
        }
        closeLink();
    }

    void CloseLists(int keep)
    {
        // Closes from the innermost list outwards until keep lists remain, ending the last item of
        // each along with its list.
        while (lists.size() > keep) {
            // Qt's list styles are negative numbers: disc, circle and square are -1 to -3, decimal
            // is -4, letters and Roman numerals lie below. Block must use the same test when it
            // opens the list, or the end tag would not match.
            const bool numbered = lists.last().list->format().style() <= QTextListFormat::ListDecimal &&
                                  lists.last().list->format().style() != QTextListFormat::ListStyleUndefined;
            out += numbered ? QLatin1String("</li></ol>\n") : QLatin1String("</li></ul>\n");
            lists.removeLast();
        }
    }

    void Block(const QTextBlock& b)
    {
        const QTextBlockFormat bf = b.blockFormat();
        QString extra;
        // Called before any markup of the block, list closing included, for list items and rulers
        // as well.
        if (h.ParagraphStart)
            h.ParagraphStart(b, extra);
        const QString own = BlockDecls(bf);
        if (QTextList* list = b.textList()) {
            const int indent = list->format().indent();
            // Ends the lists that lie deeper than this item, and a different list at the same
            // indent. For indents 1, 2, 1 with the first list resumed, the third item closes the
            // inner list and then finds its own list on top.
            while (!lists.isEmpty() && (lists.last().indent > indent ||
                                        (lists.last().indent == indent && lists.last().list != list)))
                CloseLists(int(lists.size()) - 1);
            if (!lists.isEmpty() && lists.last().list == list) {
                // An item's end tag is not written with its content but here or in CloseLists.
                // That keeps the item open, so a deeper list that follows is nested inside it, as
                // HTML requires.
                out += QLatin1String("</li>\n<li");
            } else {
                const QTextListFormat::Style style = list->format().style();
                const bool numbered = style <= QTextListFormat::ListDecimal && style != QTextListFormat::ListStyleUndefined;
                out += numbered ? QLatin1String("<ol>\n<li") : QLatin1String("<ul>\n<li");
                lists.append({list, indent});
            }
            ElementAttrs(own, extra);
            out += u'>';
            Content(b);
            return;
        }
        CloseLists(0);
        // Qt marks a horizontal rule as a block with this property; its presence decides, not its
        // value.
        if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            out += QLatin1String("<hr />\n");
            return;
        }
        const QLatin1String tag = o.ParagraphTags ? QLatin1String("p") : QLatin1String("div");
        out += u'<';
        out += tag;
        ElementAttrs(own, extra);
        out += u'>';
        const int mark = int(out.size());
        Content(b);
        if (out.size() == mark)
            out += QLatin1String("&#160;"); // an empty paragraph keeps its line
        out += QLatin1String("</");
        out += tag;
        out += QLatin1String(">\n");
    }

    void Table(QTextTable* t, int depth)
    {
        // Ends open lists before the table, so the cells start with an empty stack and cannot
        // close a list opened outside them.
        CloseLists(0);
        const QTextTableFormat tf = t->format();
        out += QLatin1String("<table");
        if (tf.border() > 0)
            Attr(QStringLiteral("border"), Number(tf.border()));
        // Padding and spacing are written even when 0, because browsers otherwise apply defaults
        // of their own. Negative values become 0.
        Attr(QStringLiteral("cellpadding"), Number(qMax<qreal>(0, tf.cellPadding())));
        Attr(QStringLiteral("cellspacing"), Number(qMax<qreal>(0, tf.cellSpacing())));
        out += QLatin1String(">\n");
        for (int r = 0; r < t->rows(); ++r) {
            out += QLatin1String("<tr>");
            for (int c = 0; c < t->columns(); ++c) {
                // cellAt returns a merged cell for each position it covers, but row() and column()
                // name its top left one. A cell at 0, 0 spanning two columns is written at column
                // 0 and skipped at column 1.
                const QTextTableCell cell = t->cellAt(r, c);
                if (!cell.isValid() || cell.row() != r || cell.column() != c)
                    continue; // covered by a merged cell
                out += QLatin1String("<td");
                if (cell.rowSpan() > 1)
                    Attr(QStringLiteral("rowspan"), QString::number(cell.rowSpan()));
                if (cell.columnSpan() > 1)
                    Attr(QStringLiteral("colspan"), QString::number(cell.columnSpan()));
                const QTextCharFormat cf = cell.format();
                if (HasBrush(cf, QTextFormat::BackgroundBrush))
                    Attr(QStringLiteral("style"),
                         QStringLiteral("background-color: %1").arg(ColorText(cf.background().color())));
                out += u'>';
                // The cell's content goes back through Items, which handles nested tables and
                // closes the cell's lists before the end tag below.
                Items(cell.begin(), cell.end(), depth + 1);
                out += QLatin1String("</td>");
            }
            out += QLatin1String("</tr>\n");
        }
        out += QLatin1String("</table>\n");
    }

    void Items(QTextFrame::iterator it, QTextFrame::iterator end, int depth)
    {
        for (; it != end; ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child))
                    Table(table, depth);
                else {
                    // Other frames get no element of their own; their content is written in place.
                    CloseLists(0);
                    Items(child->begin(), child->end(), depth + 1);
                }
            } else if (it.currentBlock().isValid()) {
                Block(it.currentBlock());
            }
        }
        // A list's end tags are otherwise written only when a later block calls for them, so a
        // list at the end of a frame or cell is closed here.
        CloseLists(0);
    }
};

TPvQjHTMLWriter::TPvQjHTMLWriter(const TPvQjHTMLWriterOptions& options, TPvQjHTMLWriterHooks hooks)
    : m_options(options), m_hooks(std::move(hooks))
{
}

QByteArray TPvQjHTMLWriter::Write(const QTextDocument& doc)
{
    State s{m_options, m_hooks, doc, {}, {}, {}, {}, {}};
    // Room for about two characters of markup per character of text; a longer result just grows
    // the string.
    s.out.reserve(doc.characterCount() * 2 + 1024);
    QTextFrame* root = doc.rootFrame();
    s.Items(root->begin(), root->end(), 0);

    // Emptied on each call, so that a run without a style sheet does not keep the rules of the one
    // before.
    m_css.clear();
    if (m_options.StyleSheet) {
        QStringList body;
        if (!m_options.FontName.isEmpty())
            body << QStringLiteral("font-family: %1").arg(CssString(m_options.FontName));
        if (m_options.FontSize > 0)
            body << QStringLiteral("font-size: %1pt").arg(m_options.FontSize);
        body << QStringLiteral("color: %1").arg(TPvQjHTMLWriter::ColorText(m_options.FontColor));
        // Must come after the walk, since s.rules grows with each new class found on the way.
        m_css = QStringLiteral("body { %1 }\n").arg(body.join(QLatin1String("; "))) + s.rules;
    }
    // The content alone carries no rules for its classes, but m_css has already been set and holds
    // them.
    if (m_options.MiddleOnly)
        return s.out.toUtf8();

    QString page;
    page.reserve(s.out.size() + m_css.size() + 512);
    // The XML declaration has to be the very first text of the page.
    page += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                          "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n<title>");
    page += Escape(m_options.Title);
    page += QLatin1String("</title>\n");
    // With a link the rules are not embedded: the page relies on the linked sheet for its classes,
    // and the rules themselves are in m_css.
    if (m_options.StyleSheet && !m_options.StyleSheetLink.isEmpty()) {
        page += QLatin1String("<link type=\"text/css\" rel=\"stylesheet\" href=\"");
        page += Escape(m_options.StyleSheetLink);
        page += QLatin1String("\" />\n");
    }
    page += QLatin1String("</head>\n<body>\n");
    // The sheet right after the body start, so it stays with the content when the body is taken out.
    if (m_options.StyleSheet && m_options.StyleSheetLink.isEmpty()) {
        page += QLatin1String("<style type=\"text/css\">\n");
        page += m_css;
        page += QLatin1String("</style>\n");
    }
    page += s.out;
    page += QLatin1String("</body>\n</html>\n");
    // The encoding must match the UTF-8 named in both the XML declaration and the meta element.
    return page.toUtf8();
}

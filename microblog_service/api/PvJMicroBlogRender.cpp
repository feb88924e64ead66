// Rendering of status texts into HTML: links, pictures, emoticons, the services' own markup.
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"
#include "microblog_service/api/PvMicroBlogEmoticons.h"

#include <QRegularExpression>

namespace {

// The %1 takes the complete address. arg() inserts it verbatim, so tableImage escapes it
// beforehand.
const QString kEmoticonImage = QStringLiteral("<img style=\"border: none; vertical-align: text-bottom;\" src=\"%1\" />");

bool isWebAddress(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// toHtmlEscaped turns the double quote, the ampersand and both angle brackets into entities but
// leaves the single quote alone. A value passed through here must therefore stand between double
// quotes in the markup.
QString attr(const QString& value)
{
    return value.toHtmlEscaped();
}

// Replaces every match by the answer of fn for it.
template <class Fn>
QString replaceMatches(const QString& text, const QRegularExpression& re, Fn fn)
{
    // Copies the gap before each match, then the answer of fn, and keeps in last the end of what
    // has been consumed. Answers go straight to out and are not searched again, so fn may return
    // markup that would itself match the pattern.
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += fn(m);
        last = m.capturedEnd();
    }
    // The patterns used here consume at least one character, so last is still 0 only when nothing
    // matched, and the text goes back unchanged.
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// Turns a table row into markup. The row comes from FindCode or FindPrefix and must not be
// negative; callers test for that first.
QString tableImage(const TPvJMicroBlogCommonApi& api, TPvMicroBlogEmoticonTable table, int row)
{
    // int(table) is the index into this array, so the order must follow the enumerators of
    // TPvMicroBlogEmoticonTable. A new table needs its settings key at the matching position.
    static const char* const kBases[] = {"SinaEmoticonBase", "TencentEmoticonBase", "NetEaseEmoticonBase",
                                         "SohuEmoticonBase", "DiguEmoticonBase"};
    const QString image = QString::fromUtf8(TPvMicroBlogEmoticons::Row(table, row).Image);
    // Such a row holds a CSS position instead of a file name. The picture is then a 20 by 20 pixel
    // window onto one shared sprite, and the row's text goes into the style as it is. Sohu rows
    // without a position take the ordinary path below.
    if (table == TPvMicroBlogEmoticonTable::Sohu && image.contains(QLatin1String("background-position:"))) {
        return QStringLiteral("<span style=\"overflow: hidden; display: inline-block; width: 20px; height: 20px; "
                              "margin-bottom: .3em; line-height: 0!important; text-decoration: none!important; "
                              "vertical-align: middle; background: url(%1) no-repeat; %2;\"></span>")
            .arg(attr(api.settings().Value(QStringLiteral("SohuEmoticonSprite"))), image);
    }
    // Base address and file name are joined first and escaped together, as the format expects a
    // finished attribute value.
    return kEmoticonImage.arg(attr(api.settings().Value(QString::fromLatin1(kBases[int(table)])) + image));
}

// Shared by the services whose codes stand in square brackets. The text is already HTML, so a code
// the table does not know is put back exactly as it was, brackets included.
QString renderBracketed(const TPvJMicroBlogCommonApi& api, const QString& text, TPvMicroBlogEmoticonTable table)
{
    if (!text.contains(u'['))
        return text;
    // The lazy quantifier ends a code at the nearest closing bracket: [a][b] gives the two keys
    // [a] and [b], not one key reaching from the first bracket to the last.
    static const QRegularExpression re(QStringLiteral("[\\[](.+?)[\\]]"));
    return replaceMatches(text, re, [&](const QRegularExpressionMatch& m) {
        const QString key = u'[' + m.captured(1) + u']';
        const int row = TPvMicroBlogEmoticons::FindCode(table, key);
        return row < 0 ? key : tableImage(api, table, row);
    });
}

} // namespace

// Plain status text passes through here before any markup is added. Later steps work on the
// escaped form, so a name or address to be found in the HTML must be escaped the same way before
// searching.
QString TPvJMicroBlogCommonApi::EscapeText(const QString& text)
{
    return text.toHtmlEscaped();
}

// Rebuilds the markup instead of filtering it. Links, pictures and line breaks are written anew
// with at most one attribute, taken from the original; other tags become visible text. Whatever
// else a kept tag carried, such as a style or an event handler, is lost because it is not copied.
QString TPvJMicroBlogCommonApi::SanitizeServiceMarkup(const QString& text)
{
    // Quoted values are matched as units, so a closing angle bracket inside quotes does not end
    // the tag. The captures are the slash of a closing tag, the name, and the raw attributes.
    static const QRegularExpression tag(QStringLiteral("<(/?)([A-Za-z]+)((?:[^>\"']|\"[^\"]*\"|'[^']*')*)>"));
    static const QRegularExpression hrefRe(QStringLiteral("\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression srcRe(QStringLiteral("\\bsrc\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto attrValue = [](const QRegularExpression& re, const QString& attrs) {
        const auto m = re.match(attrs);
        if (!m.hasMatch())
            return QString();
        // Only one of the three alternatives (double quotes, single quotes, bare) takes part in a
        // match. Testing the start position instead of the text tells an empty quoted value from a
        // group that did not take part.
        for (int g = 1; g <= 3; ++g)
            if (m.capturedStart(g) >= 0)
                return TPvLibUtils::DecodeHTMLEntities(m.captured(g), true).trimmed();
        return QString();
    };
    QString out;
    qsizetype last = 0;
    // Counts the links written and not yet closed. A link with a refused address writes nothing,
    // and its closing tag then finds the count at 0 and is dropped too, so only the link text
    // remains.
    int openAnchors = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Text between tags is escaped here, which also covers a stray angle bracket that does not
        // form a tag.
        out += EscapeText(text.mid(last, m.capturedStart() - last));
        last = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        if (name == u"a" && closing) {
            if (openAnchors > 0) {
                --openAnchors;
                out += QStringLiteral("</a>");
            }
        } else if (name == u"a") {
            const QString href = attrValue(hrefRe, m.captured(3));
            // The address is tested after decoding, so a scheme spelled with entities is judged by
            // its real characters; attr then escapes it again for output.
            if (isWebAddress(href)) {
                ++openAnchors;
                out += QStringLiteral("<a href=\"%1\">").arg(attr(href));
            }
        } else if (name == u"img" && !closing) {
            // A picture without a web address vanishes, as it has no inner text to keep. A closing
            // img tag does not enter this branch and ends up as escaped text.
            const QString src = attrValue(srcRe, m.captured(3));
            if (isWebAddress(src))
                out += QStringLiteral("<img src=\"%1\" />").arg(attr(src));
        } else if (name == u"br") {
            out += QStringLiteral("<br />");
        } else {
            out += EscapeText(m.captured(0));
        }
    }
    out += EscapeText(text.mid(last));
    // Closes links the service left open. Otherwise pictures or a video link appended later would
    // become part of the last link.
    for (; openAnchors > 0; --openAnchors)
        out += QStringLiteral("</a>");
    return out;
}

QString TPvJMicroBlogCommonApi::LinkifyUrls(const QString& text) const
{
    // Text of this type comes from SanitizeServiceMarkup with its links in place. Searching it for
    // addresses would also hit those inside href values and put anchors into attributes.
    if (MicroBlogType == 10) {
        QString out = text;
        return out.remove(QStringLiteral("target=\"_blank\""));
    }
    // The escaped forms of quotes and angle brackets end an address, as the characters themselves would.
    static const QRegularExpression re(
        QStringLiteral("http://((?:(?!&quot;|&lt;|&gt;|&#39;)[A-Za-z0-9./?=%&;:#-])+)"));
    // The input is already escaped, so the address goes into both places without a second
    // escaping. An ampersand in a query stays as its entity, while the entity of a quote or angle
    // bracket ends the match.
    return replaceMatches(text, re, [](const QRegularExpressionMatch& m) {
        const QString url = QStringLiteral("http://") + m.captured(1);
        return QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
    });
}

// The large address decides whether there is a picture at all. With a valid middle address that
// one is shown and links to the large one; without it the large one is shown directly, with no
// link.
QString TPvJMicroBlogCommonApi::AppendPictureMarkup(const QString& text, const QString& large, const QString& middle)
{
    if (large.isEmpty() || !isWebAddress(large))
        return text;
    const QString markup = !middle.isEmpty() && isWebAddress(middle)
                               ? QStringLiteral("<a href=\"%1\"><img src=\"%2\" /></a>").arg(attr(large), attr(middle))
                               : QStringLiteral("<img src=\"%1\" />").arg(attr(large));
    // The line break is only a separator, so a post consisting of just a picture does not begin
    // with an empty line.
    return text.isEmpty() ? markup : text + QStringLiteral("<br />") + markup;
}

// Escaping leaves square brackets alone, so the codes can still be found in text that has been
// through EscapeText.
QString TPvJMicroBlogCommonApi::RenderSinaEmoticons(const QString& text) const
{
    return renderBracketed(*this, text, TPvMicroBlogEmoticonTable::Sina);
}

QString TPvJMicroBlogCommonApi::RenderNetEaseEmoticons(const QString& text) const
{
    return renderBracketed(*this, text, TPvMicroBlogEmoticonTable::NetEase);
}

QString TPvJMicroBlogCommonApi::RenderSohuEmoticons(const QString& text) const
{
    return renderBracketed(*this, text, TPvMicroBlogEmoticonTable::Sohu);
}

QString TPvJMicroBlogCommonApi::RenderDiguEmoticons(const QString& text) const
{
    if (!text.contains(u'[') && !text.contains(u'{'))
        return text;
    // Codes come in square or curly brackets. The opening bracket alone decides the form of the
    // key below, so the table must list a code with the brackets it is written in.
    static const QRegularExpression re(QStringLiteral("[\\[{](.+?)[\\]}]"));
    return replaceMatches(text, re, [&](const QRegularExpressionMatch& m) {
        const QString key = m.captured(0).startsWith(u'{') ? u'{' + m.captured(1) + u'}' : u'[' + m.captured(1) + u']';
        const int row = TPvMicroBlogEmoticons::FindCode(TPvMicroBlogEmoticonTable::Digu, key);
        return row < 0 ? key : tableImage(*this, TPvMicroBlogEmoticonTable::Digu, row);
    });
}

// Codes here start with a slash and have no closing mark, so a code ends at a space, at the next
// slash or at the end of the text.
QString TPvJMicroBlogCommonApi::RenderTencentEmoticons(const QString& source) const
{
    if (!source.contains(u'/'))
        return source;
    QString text = source;
    // The dot in the pattern does not cross a line break. One left inside a token could keep it
    // from matching, and its doubled slash would then remain in the result.
    text.remove(u'\r');
    text.remove(u'\n');
    // With each slash doubled, one half can end a token while the other starts the next. For /a/b
    // the text becomes //a//b: the first match takes //a/ and yields /a, the second takes /b, and
    // the result is /a/b again.
    text.replace(QStringLiteral("/"), QStringLiteral("//"));
    static const QRegularExpression re(QStringLiteral("/(.+?)([ /]|$)"));
    return replaceMatches(text, re, [&](const QRegularExpressionMatch& m) {
        const QString group = m.captured(1);
        // The first token of a run still holds the second half of its doubled slash. A token that
        // follows directly has lost it to the pattern, so it is put back here before the lookup.
        QString token = group.contains(u'/') ? group : u'/' + group;
        const int row = TPvMicroBlogEmoticons::FindPrefix(TPvMicroBlogEmoticonTable::Tencent, token);
        if (row >= 0) {
            const QString code = QString::fromUtf16(TPvMicroBlogEmoticons::Row(TPvMicroBlogEmoticonTable::Tencent, row).Code);
            // A code need not fill the whole token: with a code /x, the token /xyz becomes the
            // picture followed by yz.
            token = tableImage(*this, TPvMicroBlogEmoticonTable::Tencent, row) + token.mid(code.size());
        }
        // A slash here is the extra half made by the doubling and must go, whereas a space belongs
        // to the text and is kept.
        const QString lastChar = m.captured(2);
        return lastChar == u"/" ? token : token + lastChar;
    });
}

// Derives a picture address from a page address on one of three configured hosts. An address that
// cannot be split, or any other host, gives an empty string, so callers can append the result
// without testing it.
QString TPvJMicroBlogCommonApi::GetPicturePreview(const QString& url, const QString&) const
{
    QString host, path;
    bool https = false;
    int port = 0;
    if (!TPvLibUtils::SplitURL(url, host, https, port, path))
        return {};
    QString shown;
    // Drops everything up to and including the first slash, so /abc gives abc. Without a slash
    // indexOf answers -1, the offset becomes 0 and the whole path is kept.
    const QString afterSlash = path.mid(path.indexOf(u'/') + 1);
    if (host == Settings.Value(QStringLiteral("PictureHost1")))
        shown = QStringLiteral("/%1:iphone").arg(afterSlash);
    else if (host == Settings.Value(QStringLiteral("PictureHost2")))
        shown = QStringLiteral("/show/large/%1").arg(afterSlash);
    else if (host == Settings.Value(QStringLiteral("PictureHost3")))
        shown = QStringLiteral("/p/%1/media/?size=l").arg(TPvLibUtils::GetTextBetween(path, QStringLiteral("/p/"), QStringLiteral("/"), false));
    else
        return {};
    return QStringLiteral("<BR /><img src=\"https://%1\" />").arg(attr(host + shown));
}

QString TPvJMicroBlogCommonApi::StripLinks(const QString& source) const
{
    // These types write links as [url=A]B[/url], where A and B are http addresses; B, the shown
    // one, is kept. The entity decoding at the end is not applied to them.
    if (MicroBlogType == 5 || MicroBlogType == 6) {
        static const QRegularExpression re(QStringLiteral(
            "(\\[)url=http://([A-Za-z0-9./?=%&;:#-]+)(\\])http://([A-Za-z0-9./?=%&;:#-]+)(\\[)/url(\\])"));
        return replaceMatches(source, re, [](const QRegularExpressionMatch& m) { return QStringLiteral("http://") + m.captured(4); });
    }
    QString text = source;
    for (;;) {
        const qsizetype start = text.indexOf(QLatin1String("<a "));
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1String("</a>"), start);
        if (end < 0)
            break;
        // The 4 is the length of the closing tag. Each pass removes one closing tag, and the loop
        // ends when no complete anchor is left; an unclosed one stays in the text.
        const QString anchor = text.mid(start, end + 4 - start);
        const qsizetype gt = anchor.indexOf(u'>');
        const QString linkText = gt < 0 ? QString() : anchor.mid(gt + 1, anchor.size() - 4 - gt - 1);
        // The space keeps the link text from running into the word before it, since the tag may
        // have been the only separator.
        text.replace(text.indexOf(anchor), anchor.size(), u' ' + linkText);
    }
    return TPvLibUtils::HTMLDecodeText(text);
}

// Finds the name a reply is addressed to. For "@bob: hi" the answer is bob; a name with nothing
// after it has no terminator and gives an empty result.
QString TPvJMicroBlogCommonApi::ExtractReplyName(const QString& text) const
{
    if (text.isEmpty())
        return {};
    QString name;
    if (text.startsWith(u'@')) {
        static const QRegularExpression re(QStringLiteral("@(.+?)[:：,， @]"));
        name = re.match(text).captured(1);
    }
    // The other reply form of this type: "对 @amy 说：hi" gives amy. It is tried only when the
    // leading @ form found nothing.
    if (MicroBlogType == 12 && name.isEmpty() && text.startsWith(u'对') && text.contains(QStringLiteral("说：")))
        name = TPvLibUtils::GetTextBetween(text, QStringLiteral("对 @"), QStringLiteral("说："), false).trimmed();
    // A mention of the own account wins over the name found first: with OwnName me, "@bob @me hi"
    // gives me.
    if (!OwnName.isEmpty() && OwnName != name && text.contains(u'@' + OwnName))
        name = OwnName;
    return name;
}

// Escaping or sanitizing comes first, then links, then pictures, then emoticons, since each step
// adds markup that an earlier one would damage. The result depends on more than Text: types 8 to
// 12 also read picture fields, and 8 and 9 the user's id and name, so these must be filled before
// the call.
QString TPvJMicroBlogCommonApi::RenderStatusHtml(const TPvMBMicroBlogRetweetStatusRec& status, const QString& video) const
{
    const QString text = MicroBlogType == 10 ? SanitizeServiceMarkup(status.Text) : EscapeText(status.Text);
    switch (MicroBlogType) {
    case 2: case 3: case 4: case 7: case 13: case 15:
        return LinkifyUrls(text);
    case 5: case 6:
        return RenderDiguEmoticons(LinkifyUrls(text));
    case 8: case 9: {
        QString html = AppendPictureMarkup(LinkifyUrls(text), status.OriginalPic, status.MiddlePic);
        const QString userName = EscapeText(status.User.UserName);
        // An empty name would leave an empty alternative in the pattern, which matches at every
        // position and would scatter links through the text.
        if (!userName.isEmpty()) {
            const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                                     .arg(attr(QStringLiteral("http://") + Settings.Value(QStringLiteral("SinaWebHost"))
                                               + u'/' + status.User.Id),
                                          userName);
            // Only in the text between tags: a name inside an address stays as it is.
            const QRegularExpression re(QStringLiteral("(<[^>]*>)|") + QRegularExpression::escape(userName));
            // The first alternative consumes a whole tag and returns it unchanged, so the name is
            // replaced only where no tag was matched.
            html = replaceMatches(html, re, [&](const QRegularExpressionMatch& m) {
                return m.capturedStart(1) >= 0 ? m.captured(1) : link;
            });
        }
        return RenderSinaEmoticons(html);
    }
    case 10: {
        QString html = RenderTencentEmoticons(AppendPictureMarkup(LinkifyUrls(text), status.OriginalPic, status.MiddlePic));
        // A video shows as a link to its player, never as an active embed.
        const QString player = TPvLibUtils::HTMLDecodeText(video);
        if (isWebAddress(player))
            html += QStringLiteral("<br /><a href=\"%1\">%1</a>").arg(attr(player));
        return html;
    }
    // No middle address is passed, so the original picture is shown directly instead of a linked
    // preview.
    case 11:
        return RenderNetEaseEmoticons(AppendPictureMarkup(LinkifyUrls(text), status.OriginalPic, QString()));
    case 12:
        return RenderSohuEmoticons(AppendPictureMarkup(LinkifyUrls(text), status.OriginalPic, status.MiddlePic));
    // Types without a rule get escaped text only. Type 1 is among them; its links come from
    // renderTwitterEntities.
    default:
        return text;
    }
}

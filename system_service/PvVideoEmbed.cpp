/*
 * Turns a pasted video address or HTML snippet into a provider, a player address, a size and embed
 * HTML. The input is first reduced to one source address, which is split into host and path. The
 * host picks a row of a fixed site table, and that row's functions cut out the video id and check
 * its length. The row's templates are then filled with the id, and its form decides which markup
 * is written. A snippet from an unlisted site is passed through; other unrecognised input ends
 * with InputKind 0.
 */
#include "system_service/PvVideoEmbed.h"

#include "foundation/PvLibUtils.h"

#include <QRegularExpression>

#include <functional>

namespace {

// The shape of the markup, mapped to a builder call in buildEmbed. Object and ObjectFlashVars take
// the same call there; their output differs only through the query in the player address.
enum class Form { YouTubeFrame, VimeoFrame, Object, ObjectFlashVars, ObjectWithEmbed, AolObject, EmbedOpaque,
                  EmbedHigh, DivObject, Embed, ClassIdObject };

// One supported site. matches picks the row by host, id cuts the video id out of the path or
// returns empty text, and validLength must accept that id before it goes into player and page. The
// width and height here are a fallback for when the caller's width ends up 0. The texts are UTF-8,
// so name has to be read with fromUtf8.
struct Site {
    int code;
    const char* name;
    const char* home;
    std::function<bool(const QString& host)> matches;
    std::function<QString(const QString& host, const QString& path)> id;
    std::function<bool(qsizetype length)> validLength;
    int width;
    int height;
    const char* player; // %1 is the id
    const char* page;   // %1 is the id; nullptr: the player address stands for the page
    Form form;
};

QString between(const QString& text, const char* start, const char* end = "")
{
    return TPvLibUtils::GetTextBetween(text, QLatin1String(start), QLatin1String(end), true);
}

QString lastBetween(const QString& text, const char* start, const char* end)
{
    return TPvLibUtils::GetTextBetweenFromEnd(text, QLatin1String(start), QLatin1String(end), true);
}

QString firstOf(std::initializer_list<QString> candidates)
{
    // All candidates are already computed when this runs, so only their order matters. The site
    // rows list a pattern with an end mark ahead of the same pattern without one, so the tighter
    // cut wins when it finds something.
    for (const QString& c : candidates)
        if (!c.isEmpty())
            return c;
    return {};
}

auto hostIs(std::initializer_list<const char*> hosts)
{
    // The names are copied into a list that the lambda owns, because the initializer list is gone
    // by the time the predicate runs. The comparison is case-sensitive and the host arrives in
    // lower case, so names must be written in lower case.
    QStringList list;
    for (const char* h : hosts)
        list << QLatin1String(h);
    return [list](const QString& host) { return list.contains(host); };
}

auto hostContains(const char* domain)
{
    // A substring test, so that subdomains such as player.vimeo.com fall under vimeo.com.
    const QString d = QLatin1String(domain);
    return [d](const QString& host) { return host.contains(d); };
}

auto exactly(qsizetype n)
{
    return [n](qsizetype len) { return len == n; };
}

auto under(qsizetype n)
{
    // The bound itself is excluded and so is an empty id: under(11) accepts 1 to 10 characters.
    return [n](qsizetype len) { return len > 0 && len < n; };
}

const QList<Site>& sites()
{
    // Built once, on first use. The first row whose host matches wins, so a new row with a broad
    // host test belongs after the narrower ones. The codes are handed out as SiteCode, and
    // GetVideoEmbedInfo also tests for 14, so renumbering a row changes results.
    static const QList<Site> table = {
        {1, "YouTube", "https://www.youtube.com/",
         hostIs({"www.youtube.com", "youtube.com", "m.youtube.com", "youtu.be", "www.youtube-nocookie.com",
                 "youtube-nocookie.com"}),
         [](const QString& host, const QString& path) {
             // The short host has the id directly after the slash: /abcdefghijk gives 11
             // characters, which exactly(11) accepts.
             if (host == QLatin1String("youtu.be")) {
                 const qsizetype slash = path.indexOf(QLatin1Char('/'));
                 return slash < 0 ? QString() : path.mid(slash + 1);
             }
             // Covers the watch page, the iframe player and the older /v/ player, each first with
             // an end mark and then without.
             return firstOf({between(path, "?v=", "&"), between(path, "?v="), between(path, "/embed/", "?"),
                             between(path, "/embed/"), between(path, "/v/", "?"), between(path, "/v/")});
         },
         exactly(11), 420, 315, "https://www.youtube.com/embed/%1", "https://www.youtube.com/watch?v=%1",
         Form::YouTubeFrame},
        {2, "Vimeo", "https://vimeo.com/", hostContains("vimeo.com"),
         [](const QString&, const QString& path) {
             const qsizetype slash = path.indexOf(QLatin1Char('/'));
             // The last candidate takes everything after the first slash and leaves the decision
             // to the length rule: /12345678 passes with 8 characters, /channels/staffpicks fails
             // with 20.
             return firstOf({between(path, "/video/", "?"), between(path, "clip_id=", "&"),
                             slash < 0 ? QString() : path.mid(slash + 1)});
         },
         under(11), 400, 225, "https://player.vimeo.com/video/%1", "https://vimeo.com/%1", Form::VimeoFrame},
        {5, "MySpace Video", "http://vids.myspace.com/", hostIs({"vids.myspace.com", "mediaservices.myspace.com"}),
         [](const QString&, const QString& path) {
             // The /m= pattern up to the comma reads the id back out of this row's own player
             // address.
             return firstOf({between(path, "/vid/"), between(path, "/m=", ","), lastBetween(path, "/", "?"),
                             TPvLibUtils::GetTextAfterLast(path, QStringLiteral("/"))});
         },
         under(12), 425, 360, "http://mediaservices.myspace.com/services/media/embed.aspx/m=%1,t=1,mt=video",
         "http://vids.myspace.com/index.cfm?fuseaction=vids.individual&videoid=%1", Form::Object},
        {6, "Yahoo!Video", "http://video.yahoo.com/", hostIs({"video.yahoo.com", "d.yimg.com"}),
         [](const QString&, const QString& path) { return firstOf({between(path, "?vid=", "&"), between(path, "?vid=")}); },
         under(11), 576, 324, "http://d.yimg.com/static.video.yahoo.com/yep/YV_YEP.swf?vid=%1",
         "http://video.yahoo.com/watch/%1", Form::ObjectFlashVars},
        {7, "muveeMix", "http://www.muveemix.com/", hostIs({"www.muveemix.com", "muveemix.com"}),
         [](const QString&, const QString& path) {
             return firstOf({between(path, "/player.php/", "-"), between(path, "muveeid=", "&")});
         },
         under(12), 332, 312, "http://www.muveemix.com/player.php/%1", nullptr, Form::ObjectFlashVars},
        {8, "MyVideo", "http://www.myvideo.de/", hostIs({"www.myvideo.de", "myvideo.de"}),
         [](const QString&, const QString& path) {
             return firstOf({between(path, "/movie/"), between(path, "/watch/", "/")});
         },
         under(11), 425, 260, "http://www.myvideo.de/movie/%1", "http://www.myvideo.de/watch/%1/", Form::ObjectWithEmbed},
        {10, "AOL Video", "http://video.aol.com/", hostIs({"o.aolcdn.com"}),
         [](const QString&, const QString& path) {
             return firstOf({between(path, "/aol-video/spooky-shower/"), between(path, "?videoid=", "&")});
         },
         under(15), 623, 352, "http://o.aolcdn.com/x_video/aol-video/spooky-shower/%1", "http://video.aol.com/video/%1",
         Form::AolObject},
        {11, "土豆", "http://www.tudou.com/", hostIs({"www.tudou.com", "tudou.com"}),
         [](const QString&, const QString& path) {
             // The first pattern fits this row's page address and the second its player address,
             // so both results can be pasted in again.
             return firstOf({between(path, "/view/", "/"), between(path, "/v/", "/v.swf"), between(path, "/l/", "/")});
         },
         exactly(11), 480, 400, "http://www.tudou.com/v/%1/v.swf", "http://www.tudou.com/programs/view/%1/",
         Form::EmbedOpaque},
        {12, "优酷", "http://www.youku.com/", hostContains("youku.com"),
         [](const QString&, const QString& path) {
             return firstOf({between(path, "/v_show/id_", ".html"), between(path, "/sid/", "/v.swf")});
         },
         exactly(13), 480, 400, "http://player.youku.com/player.php/sid/%1/v.swf", "http://v.youku.com/v_show/id_%1.html",
         Form::EmbedHigh},
        {13, "新浪视频", "http://video.sina.com.cn/", hostIs({"you.video.sina.com.cn"}),
         [](const QString& host, const QString& path) {
             // Here the id is the whole address, rebuilt from host and path, and the player
             // template is just %1. That is why the length rule asks only for something non-empty.
             return path.contains(QLatin1String("/outplayrefer.php/vid="), Qt::CaseInsensitive)
                        ? QStringLiteral("http://") + host + path
                        : QString();
         },
         [](qsizetype len) { return len > 0; }, 480, 370, "%1", nullptr, Form::DivObject},
        {14, "搜狐视频", "http://tv.sohu.com/", hostContains("sohu.com"),
         [](const QString&, const QString& path) {
             // The /u/vw/ pattern fits user videos, the only ones that later get a page address;
             // the last pattern fits the player address.
             return firstOf({between(path, "&vid="), between(path, "&id=", "&"), lastBetween(path, "/u/vw/", ""),
                             lastBetween(path, "/", "/v.swf")});
         },
         under(12), 640, 506, "http://share.vrs.sohu.com/%1/v.swf", "http://my.tv.sohu.com/u/vw/%1",
         Form::ObjectWithEmbed},
        {15, "我乐", "http://www.56.com/", hostContains("56.com"),
         [](const QString&, const QString& path) {
             // The v_ prefix is put back because the player address needs it. It counts in the
             // length, so under(13) leaves at most 10 characters after it.
             const QString id = firstOf({between(path, "/v_", ".html"), between(path, "/v_", ".swf")});
             return id.isEmpty() ? id : QStringLiteral("v_") + id;
         },
         under(13), 480, 405, "http://player.56.com/%1.swf", nullptr, Form::Embed},
        {16, "酷6视频", "http://www.ku6.com/", hostContains("ku6.com"),
         [](const QString&, const QString& path) {
             // The last candidate takes whatever follows the question mark; the fixed length of 16
             // decides whether it can be an id.
             return firstOf({between(path, "/refer/", "/v.swf"), lastBetween(path, "/", ".html"), between(path, "?")});
         },
         exactly(16), 480, 400, "http://player.ku6.com/refer/%1/v.swf", nullptr, Form::Embed},
        {17, "凤凰网(宽频)", "http://v.ifeng.com/", hostIs({"v.ifeng.com"}),
         [](const QString&, const QString& path) {
             // The page address carries the id after the #, the player address as guid= followed
             // by another parameter.
             return firstOf({between(path, "/index.shtml#"), between(path, "guid=", "&")});
         },
         exactly(36), 400, 325, "http://v.ifeng.com/include/exterior.swf?guid=%1&AutoPlay=false",
         "http://v.ifeng.com/index.shtml#%1", Form::ClassIdObject},
    };
    return table;
}

// The value of the first attribute name= in double or single quotes.
QString quotedAttribute(const QString& text, const QString& name)
{
    const qsizetype at = text.indexOf(name + QLatin1Char('='), 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // Position of the opening quote: for src="a" found at 0 it is 0 + 3 + 1 = 4. The value must
    // end with the same kind of quote, so the other kind may occur inside it. An unquoted or
    // unclosed value gives empty text.
    const qsizetype q = at + name.size() + 1;
    if (q >= text.size() || (text[q] != QLatin1Char('"') && text[q] != QLatin1Char('\'')))
        return {};
    const qsizetype end = text.indexOf(text[q], q + 1);
    return end < 0 ? QString() : text.mid(q + 1, end - q - 1);
}

int sizeAttribute(const QString& text, const char* name, int fallback)
{
    // The number must be followed by an optional quote and then a space or >, so width="425"
    // followed by a space gives 425, while width="100%" does not match and the fallback is used. A
    // number too large for int also gives the fallback.
    const QRegularExpression re(QStringLiteral("%1=[\"']?(\\d+)[\"']?[\\s>]").arg(QLatin1String(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    bool ok = false;
    const int v = m.hasMatch() ? m.captured(1).toInt(&ok) : 0;
    return ok ? v : fallback;
}

// Attribute values are written in double quotes; nothing in them may end the attribute.
QString attr(const QString& value)
{
    // An ampersand is left alone, so query separators and entities already in the address pass
    // through unchanged.
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    v.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    v.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return v;
}

QString flashEmbed(const QString& src, int w, int h, const QString& extra)
{
    // src and extra go into a single arg call, so percent signs in the address are not taken for
    // place markers.
    return QStringLiteral("<embed width=\"%1\" height=\"%2\" src=\"%3\" type=\"application/x-shockwave-flash\" "
                          "allowscriptaccess=\"always\" allowfullscreen=\"true\"%4></embed>")
        .arg(w)
        .arg(h)
        .arg(attr(src), extra);
}

QString flashObject(const QString& src, int w, int h, const QString& objectExtra, bool withEmbed)
{
    QString movie = src, vars;
    // Without an inner embed tag, the address is split at the first question mark:
    // player.swf?vid=12 gives the movie player.swf and the flashvars vid=12. With one, the movie
    // parameter and the embed tag both keep the full address.
    const qsizetype q = src.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        movie = src.left(q);
        vars = src.mid(q + 1);
    }
    QString html = QStringLiteral("<object width=\"%1\" height=\"%2\"%3>").arg(w).arg(h).arg(objectExtra);
    html += QStringLiteral("<param name=\"movie\" value=\"%1\"></param>").arg(attr(withEmbed ? src : movie));
    if (!withEmbed && !vars.isEmpty())
        html += QStringLiteral("<param name=\"flashvars\" value=\"%1\"></param>").arg(attr(vars));
    html += QStringLiteral("<param name=\"allowFullScreen\" value=\"true\"></param>"
                           "<param name=\"allowscriptaccess\" value=\"always\"></param>");
    if (withEmbed)
        html += flashEmbed(src, w, h, QString());
    html += QStringLiteral("</object>");
    return html;
}

QString buildEmbed(const Site& site, const QString& src, int w, int h, const QString& id)
{
    // src is the filled player address, not the text the user entered. The id is needed separately
    // only for the element id in the AolObject form.
    switch (site.form) {
    case Form::YouTubeFrame:
        return QStringLiteral("<iframe width=\"%1\" height=\"%2\" src=\"%3\" frameborder=\"0\" allowfullscreen></iframe>")
            .arg(w)
            .arg(h)
            .arg(attr(src));
    case Form::VimeoFrame:
        return QStringLiteral("<iframe src=\"%1\" width=\"%2\" height=\"%3\" frameborder=\"0\" webkitAllowFullScreen "
                              "allowFullScreen></iframe>")
            .arg(attr(src))
            .arg(w)
            .arg(h);
    // The one site with this form has commas instead of a query in its player address, so no
    // flashvars parameter is written.
    case Form::Object:
        return flashObject(src, w, h, QString(), false);
    case Form::ObjectFlashVars:
        return flashObject(src, w, h, QString(), false);
    case Form::ObjectWithEmbed:
        return flashObject(src, w, h, QString(), true);
    case Form::AolObject:
        return flashObject(src, w, h, QStringLiteral(" id=\"AOLVP_us_%1\"").arg(attr(id)), false);
    case Form::EmbedOpaque:
        return flashEmbed(src, w, h, QStringLiteral(" wmode=\"opaque\""));
    case Form::EmbedHigh:
        return flashEmbed(src, w, h, QStringLiteral(" quality=\"high\""));
    case Form::DivObject:
        return QStringLiteral("<div>") + flashObject(src, w, h, QString(), true) + QStringLiteral("</div>");
    case Form::Embed:
        return flashEmbed(src, w, h, QString());
    case Form::ClassIdObject:
        return flashObject(src, w, h, QStringLiteral(" classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\""), false);
    }
    return {};
}

} // namespace

void TPvVideoEmbed::GetVideoEmbedInfo(const QString& text, std::int32_t defaultHeight,
                                      TPvJValidateVideoResultRec& result, std::int32_t defaultWidth)
{
    // Starts from a fresh record, so nothing from an earlier call survives. InputKind stays 0
    // until a source address is found; then 1 means a plain address and 2 an HTML snippet.
    result = TPvJValidateVideoResultRec();
    result.Width = defaultWidth;
    result.Height = defaultHeight;
    result.InputKind = 0;
    if (text.isEmpty())
        return;

    QString source;
    int inputKind = 1;
    if (text.contains(QLatin1Char('<'))) {
        // The lower-case copy serves only the tag tests. Values are cut from the original text,
        // because video ids can depend on case.
        const QString lower = text.toLower();
        if (!lower.contains(QLatin1String("<iframe ")) && !lower.contains(QLatin1String("<embed "))) {
            if (lower.contains(QLatin1String("<script "))) {
                // A script snippet names its player in src and the video in id; joined with a
                // question mark they form one address that can be split like any other.
                const QString src = between(text, "src=\"", "\"");
                const QString id = between(text, "id=\"", "\"");
                if (!src.isEmpty())
                    source = src + QLatin1Char('?') + id;
            } else {
                source = between(between(text, "<embed "), "src=\"", "\"");
            }
        } else {
            source = quotedAttribute(text, QStringLiteral("src"));
        }
        // Flash snippets may keep the id in flashvars rather than in src. Appending them as a
        // query lets the site patterns find it: flashvars vid=12&x=1 becomes ?vid=12&x=1.
        const QString flashVars = between(text, "flashvars=\"", "\"");
        if (!source.isEmpty() && !flashVars.isEmpty())
            source += QLatin1Char('?') + flashVars;
        if (source.isEmpty())
            return;
        // An address without a scheme, as in //host/path, gets one before it is split.
        if (source.startsWith(QLatin1String("//")))
            source.prepend(QLatin1String("http:"));
        result.Width = sizeAttribute(text, "width", defaultWidth);
        result.Height = sizeAttribute(text, "height", defaultHeight);
        inputKind = 2;
    } else {
        source = text.trimmed();
    }
    result.InputKind = inputKind;

    QString host, path;
    bool https = false;
    int port = 0;
    TPvLibUtils::SplitURL(source, host, https, port, path);
    // Only the host is lowered, for the table comparison; the path keeps its case because the id
    // comes from it.
    host = host.toLower();

    const Site* found = nullptr;
    QString id;
    for (const Site& site : sites()) {
        if (!site.matches(host))
            continue;
        // The search ends at the first host match even if the id is empty. A known site with a bad
        // id is thus told apart from an unknown site, where found stays null.
        id = site.id(host, path);
        found = &site;
        break;
    }
    if (found && found->validLength(id.size())) {
        result.Provider.SiteCode = found->code;
        result.Provider.SiteName = QString::fromUtf8(found->name);
        result.Provider.SiteURL = QString::fromUtf8(found->home);
        // From here on source is the player address built from the template, which also normalises
        // old or page-style input.
        source = QString::fromUtf8(found->player).arg(id);
        // For code 14 the page address is valid only for user videos, so other videos of that site
        // fall back to the player address, as do rows without a page.
        const bool sohuUserVideo = found->code == 14 && path.contains(QLatin1String("/u/vw/"), Qt::CaseInsensitive);
        if (found->page && (found->code != 14 || sohuUserVideo))
            result.PlayerURL = QString::fromUtf8(found->page).arg(id);
        else
            result.PlayerURL = source;
    } else if (!found && inputKind == 2) {
        result.Provider = TPvJVideServiceProviderInfoRec();
        result.PlayerURL = source;
    }
    // Still empty for a plain address of an unlisted site and for a listed site whose id failed
    // the length rule, in either input kind. Both count as not recognised, though the size fields
    // stay filled.
    if (result.PlayerURL.isEmpty()) {
        result.InputKind = 0;
        return;
    }
    // Only a snippet from an unlisted site gets this far without a usable id.
    if (!found || !found->validLength(id.size())) {
        result.EmbedHTML = text; // the caller's own snippet
        return;
    }
    // A width of 0 means no size was given, and both values are replaced so that they fit
    // together: a YouTube video becomes 420 by 315 even if a height was set. With a non-zero width
    // the height is used as it is.
    if (result.Width == 0) {
        result.Width = found->width;
        result.Height = found->height;
    }
    result.EmbedHTML = buildEmbed(*found, source, result.Width, result.Height, id);
}
